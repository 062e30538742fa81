// One SQLite connection with its prepared statements, and the lock discipline every connection follows:
// a lock held in this process is waited out, one held by another process for a few seconds at most
// (then the busy code is answered); statements are reset as soon as their rows are read.
#pragma once

#include "platform/store/Error.h"
#include "platform/store/Value.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Connection {
  public:
    // Opens the file read-write (and creates it when asked). Nothing is read or written yet.
    static std::unique_ptr<Connection> open(const std::string& path, bool create, Error& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& path() const { return path_; }
    // How many transactions the connections of this process have committed, of any file: while it
    // stays the same, no other connection here has changed what this one reads.
    static uint64_t commitsInProcess();
    sqlite3* handle() const { return db_; }

    // A cached statement for this SQL text, reset and with its bindings cleared.
    sqlite3_stmt* prepare(const std::string& sql, Error& error);
    // sqlite3_step that waits for busy locks as above; SQLITE_ROW, SQLITE_DONE or an error code.
    int step(sqlite3_stmt* statement);
    // Runs SQL without results (several statements allowed); 0 on success, else the error code.
    int exec(std::string_view sql);
    // Runs one statement and returns the first column of its first row (null when none).
    Value scalar(const std::string& sql, Error& error);

    bool inTransaction() const;
    // Ends whatever this connection still has under way (an open transaction, a statement not read to
    // its end) so that it holds no lock while it waits for its next user; false when it cannot.
    bool settle();
    int lastErrorCode() const;
    Error error(std::string message) const;

    // Pauses before the next attempt at a lock (attempt 0 starts the wait at `since`); false, once the
    // wait has gone on for a few seconds and another process holds a lock on the file, to give up.
    bool waitForLock(int attempt, double& since);
    double busySince_ = 0; // the wait SQLite's busy handler is in

    static void bind(sqlite3_stmt* statement, int index, const Value& value);
    static Value column(sqlite3_stmt* statement, int index);
    // The same, written into an existing value (a text reuses the value's storage).
    static void columnInto(sqlite3_stmt* statement, int index, Value& out);

  private:
    Connection() = default;
    sqlite3* db_ = nullptr;
    std::string path_;
    bool gaveUp_ = false;
    bool haveFileId_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

} // namespace store
