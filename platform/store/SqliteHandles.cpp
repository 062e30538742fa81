// The handle owners' deleters and the calls that fill them.
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

namespace store {

void FinalizeStatement::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

void CloseDatabase::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}

int prepareStatement(sqlite3* db, std::string_view sql, StatementHandle& statement, unsigned flags) {
    statement.reset();
    sqlite3_stmt* made = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &made, nullptr);
    statement.reset(made);
    return rc;
}

int openDatabase(const char* path, int flags, DatabaseHandle& db) {
    db.reset();
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path, &opened, flags, nullptr);
    db.reset(opened);
    return rc;
}

} // namespace store
