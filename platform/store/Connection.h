// One SQLite connection with its prepared statements, and the lock discipline every connection follows:
// a lock held in this process is waited out, one held by another process for a few seconds at most
// (then the busy code is answered); statements are reset as soon as their rows are read.
#pragma once

#include "platform/store/Error.h"
#include "platform/store/SqliteHandles.h"
#include "platform/store/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <typeindex>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Connection {
  public:
    // Opens the file read-write (and creates it when asked). Nothing is read or written yet.
    static std::unique_ptr<Connection> open(const std::string& path, bool create, Error& error);
    // The page cache of a connection, in KiB, and the one it keeps while its writes do not wait for the
    // disk (an import's, whose new pages are not read again).
    static constexpr int cacheKiB = 8192;
    static constexpr int writeAheadCacheKiB = 2048;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& path() const { return path_; }
    // The permission bits the file had when the connection was opened (0644 when they could not be seen).
    unsigned mode() const { return mode_; }
    // How many transactions the connections of this process have committed, of any file: while it
    // stays the same, no other connection here has changed what this one reads.
    static uint64_t commitsInProcess();
    sqlite3* handle() const { return db_.get(); }

    // A cached statement for this SQL text, reset and with its bindings cleared.
    sqlite3_stmt* prepare(const std::string& sql, Error& error);
    // sqlite3_step that waits for busy locks as above; SQLITE_ROW, SQLITE_DONE or an error code.
    int step(sqlite3_stmt* statement);
    // Runs SQL without results (several statements allowed); 0 on success, else the error code.
    int exec(std::string_view sql);
    // Runs one statement and returns the first column of its first row (null when none).
    Value scalar(const std::string& sql, Error& error);

    // --- Values worked out from what this connection reads (a column's cells read as numbers, say) ---
    // Kept by key, each with its type, while nothing could have changed what they were made from: they are
    // dropped as a whole at the next look-up after a commit of this connection or another. Within a bound
    // on their sizes, the least recently used going first.
    struct DerivedStamp {
        int64_t dataVersion = -1;
        uint64_t commits = 0;
        bool operator==(const DerivedStamp& o) const {
            return dataVersion == o.dataVersion && commits == o.commits;
        }
    };
    // The state of the file as this connection sees it now (to be taken before the reads a value is made
    // from).
    DerivedStamp derivedStamp();
    // The value kept under the key with this type, if the file is still as `now` says it was; null otherwise.
    std::shared_ptr<const void> derived(const std::string& key, std::type_index type,
                                        const DerivedStamp& now);
    // Keeps a value made from reads that followed the stamp `madeAt` (not kept if the file changed since).
    void keepDerived(const std::string& key, std::type_index type, std::shared_ptr<const void> value,
                     size_t bytes, const DerivedStamp& madeAt);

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
    // The same without a copy of a text: the value must outlive the statement's steps, and the
    // statement's bindings be cleared before the value goes.
    static void bindInPlace(sqlite3_stmt* statement, int index, const Value& value);
    static Value column(sqlite3_stmt* statement, int index);
    // The same, written into an existing value (a text reuses the value's storage).
    static void columnInto(sqlite3_stmt* statement, int index, Value& out);

  private:
    Connection() = default;
    DatabaseHandle db_;
    std::string path_;
    bool gaveUp_ = false;
    bool haveFileId_ = false;
    dev_t device_ = 0;
    unsigned mode_ = 0644;
    ino_t inode_ = 0;
    // Declared after the connection: they are finalized before it closes.
    std::unordered_map<std::string, StatementHandle> statements_;
    // Commits of this connection (data_version counts only those of others).
    uint64_t ownCommits_ = 0;
    struct Derived {
        std::type_index type;
        std::shared_ptr<const void> value;
        size_t bytes = 0;
        uint64_t used = 0;
    };
    std::unordered_map<std::string, Derived> derived_;
    DerivedStamp derivedStamp_;
    size_t derivedBytes_ = 0;
    uint64_t derivedUses_ = 0;
    void forgetDerived();
    friend int countCommit(void* connection);
};

} // namespace store
