// Owners of SQLite's handles: a statement is finalized, and a connection closed, when its owner goes,
// on whichever path the code that made it leaves by. The store frees no handle by hand.
#pragma once

#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const noexcept;
};
struct CloseDatabase {
    void operator()(sqlite3* db) const noexcept;
};

using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

// Prepares `sql` on `db` into `statement` (what it held is finalized first); SQLite's result code.
// `flags` are sqlite3_prepare_v3's (SQLITE_PREPARE_PERSISTENT for a statement kept for reuse).
int prepareStatement(sqlite3* db, std::string_view sql, StatementHandle& statement, unsigned flags = 0);

// Opens the file at `path` into `db` (what it held is closed first); SQLite's result code. On a failure
// `db` may still hold a handle, which tells the error and is closed with its owner. The connection runs
// nothing the file itself holds: defensive mode, no triggers, no views, untrusted schema.
int openDatabase(const char* path, int flags, DatabaseHandle& db);

} // namespace store
