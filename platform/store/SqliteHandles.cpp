// The handle owners' deleters and the calls that fill them.
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

namespace store {

namespace {

// Nothing asks how much memory SQLite holds, and counting it takes one lock for every allocation of every
// connection: threads reading side by side, each on a connection of its own, waited in turn for it (and
// slept, a wake-up each). Set as the process starts: once SQLite has been used it can no longer be.
const bool memoryUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

} // namespace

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
    // A workspace may come from anywhere (mail, another machine): whatever its schema holds, no trigger
    // fires and no view is expanded, functions and virtual tables are used only where the SQL is our
    // own, and no statement may write the file's structure directly.
    if (opened) {
        sqlite3_db_config(opened, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(opened, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(opened, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(opened, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    }
    return rc;
}

} // namespace store
