// SQLite connection: busy locks are waited out with a growing pause; a long wait is logged, never failed.
#include "platform/store/Connection.h"

#include "platform/foundation/Log.h"
#include "platform/store/FaultLayer.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace store {

namespace {

// How long a lock that another process holds is waited for. A lock held in this process is waited out
// (a worker's save ends soon); another process may hold one for as long as it likes (an older release
// kept every edit of its grid in an open transaction) or be stopped, and a window that waits for it
// hears neither its user nor an end signal.
constexpr double kOtherProcessWait = 3;

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whether a process other than this one holds a lock on the file: SQLite's locks are POSIX advisory
// locks, which the system lists by process, device and inode. A device that does not match (a
// layered file system numbers it otherwise) falls back to the inode alone.
bool otherProcessLocks(dev_t device, ino_t inode) {
    FILE* f = std::fopen("/proc/locks", "re");
    if (!f)
        return true; // cannot tell: as if it were another process, so the wait ends
    const long self = static_cast<long>(::getpid());
    bool byInode = false, byDevice = false;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // "1: POSIX  ADVISORY  WRITE 1234 fe:00:10953012 1073741824 1073741824" (a waiter has "->").
        char kind[16] = {}, mode[16] = {}, access[16] = {};
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long ino = 0;
        const char* p = std::strchr(line, ':');
        if (!p)
            continue;
        ++p;
        while (*p == ' ')
            ++p;
        if (std::strncmp(p, "->", 2) == 0)
            continue; // waiting for a lock, not holding one
        if (std::sscanf(p, "%15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor, &ino) !=
            7)
            continue;
        if (pid == self || ino != static_cast<unsigned long long>(inode))
            continue;
        byInode = true;
        byDevice = byDevice || (major == ::major(device) && minor == ::minor(device));
    }
    std::fclose(f);
    return byDevice || byInode;
}

} // namespace

bool Connection::waitForLock(int attempt, double& since) {
    if (attempt == 0) {
        since = secondsNow();
        gaveUp_ = false;
    }
    int ms = attempt < 10 ? 1 : attempt < 50 ? 5 : 20;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (secondsNow() - since >= kOtherProcessWait && (!haveFileId_ || otherProcessLocks(device_, inode_))) {
        foundation::log("Workspace store is busy: another process holds its lock; the wait ends");
        gaveUp_ = true;
        return false;
    }
    if (attempt > 0 && attempt % 500 == 0)
        foundation::log("Workspace store is busy; still waiting for another task to save");
    return true;
}

namespace {

int onBusy(void* connection, int attempt) {
    auto* c = static_cast<Connection*>(connection);
    return c->waitForLock(attempt, c->busySince_) ? 1 : 0;
}

bool isBusy(int rc) {
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

std::atomic<uint64_t> commits{0};

// Values worked out from reads are kept up to this many bytes per connection: a column of 100,000 numbers
// takes 1.6 MB, one of a million 16 MB.
constexpr size_t kDerivedBytes = size_t(64) << 20;

} // namespace

int countCommit(void* connection) {
    commits.fetch_add(1, std::memory_order_release);
    ++static_cast<Connection*>(connection)->ownCommits_;
    return 0; // the commit goes on
}

uint64_t Connection::commitsInProcess() {
    return commits.load(std::memory_order_acquire);
}

std::unique_ptr<Connection> Connection::open(const std::string& path, bool create, Error& error) {
    installFaultLayer();
    std::unique_ptr<Connection> c(new Connection());
    c->path_ = path;
    // A connection belongs to one context, used by one thread at a time: no per-call mutex.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = openDatabase(path.c_str(), flags, c->db_);
    if (rc != SQLITE_OK) {
        error = c->error("Cannot open the workspace file");
        // A file it cannot create SQLite tries again read-only, and keeps the errno of that try (no such
        // file): the folder tells why.
        if (create && ::access(path.c_str(), F_OK) != 0) {
            const std::string folder = std::filesystem::path(path).parent_path().string();
            if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
                error.systemError = errno;
        }
        return nullptr;
    }
    sqlite3_extended_result_codes(c->db_.get(), 1);
    sqlite3_busy_handler(c->db_.get(), onBusy, c.get());
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0) {
        c->device_ = st.st_dev;
        c->inode_ = st.st_ino;
        c->mode_ = st.st_mode & 07777;
        c->haveFileId_ = true;
    }
    sqlite3_commit_hook(c->db_.get(), countCommit, c.get());
    // Pages read again and again (a grid's records as it scrolls back and forth, an edited row's) stay in
    // memory; an import's writes keep a smaller cache (Context::beginWrite).
    sqlite3_exec(c->db_.get(), ("PRAGMA cache_size = -" + std::to_string(cacheKiB)).c_str(), nullptr, nullptr,
                 nullptr);
    return c;
}

Connection::~Connection() {
    statements_.clear();
    if (db_ && !sqlite3_get_autocommit(db_.get()))
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

sqlite3_stmt* Connection::prepare(const std::string& sql, Error& error) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        sqlite3_reset(it->second.get());
        sqlite3_clear_bindings(it->second.get());
        return it->second.get();
    }
    StatementHandle statement;
    double since = 0;
    for (int attempt = 0;; ++attempt) {
        gaveUp_ = false;
        int rc = prepareStatement(db_.get(), sql, statement, SQLITE_PREPARE_PERSISTENT);
        if (rc == SQLITE_OK)
            break;
        if (!isBusy(rc) || gaveUp_ || !waitForLock(attempt, since)) {
            error = this->error("Cannot prepare a statement");
            error.reason += " [" + sql + "]";
            return nullptr;
        }
    }
    return statements_.emplace(sql, std::move(statement)).first->second.get();
}

int Connection::step(sqlite3_stmt* statement) {
    clearFailedErrno();
    double since = 0;
    for (int attempt = 0;; ++attempt) {
        gaveUp_ = false;
        int rc = sqlite3_step(statement);
        if (!isBusy(rc) || gaveUp_)
            return rc;
        // The busy handler declined (a possible deadlock) or a shared-cache lock: start over later.
        sqlite3_reset(statement);
        if (!waitForLock(attempt, since))
            return rc;
    }
}

int Connection::exec(std::string_view sql) {
    std::string text(sql);
    clearFailedErrno();
    double since = 0;
    for (int attempt = 0;; ++attempt) {
        gaveUp_ = false;
        int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, nullptr);
        if (!isBusy(rc) || gaveUp_ || !waitForLock(attempt, since))
            return rc == SQLITE_OK ? 0 : sqlite3_extended_errcode(db_.get());
    }
}

Value Connection::scalar(const std::string& sql, Error& error) {
    sqlite3_stmt* statement = prepare(sql, error);
    if (!statement)
        return {};
    int rc = step(statement);
    Value v;
    if (rc == SQLITE_ROW)
        v = column(statement, 0);
    else if (rc != SQLITE_DONE)
        error = this->error("Cannot read the workspace file");
    sqlite3_reset(statement);
    return v;
}

Connection::DerivedStamp Connection::derivedStamp() {
    DerivedStamp stamp;
    stamp.commits = ownCommits_;
    Error error;
    // Asked of the file each time: another process may have committed.
    stamp.dataVersion = asInt(scalar("PRAGMA data_version", error)).value_or(-1);
    return stamp;
}

void Connection::forgetDerived() {
    derived_.clear();
    derivedBytes_ = 0;
}

std::shared_ptr<const void> Connection::derived(const std::string& key, std::type_index type,
                                                const DerivedStamp& now) {
    if (!(now == derivedStamp_) || now.dataVersion < 0) {
        forgetDerived();
        derivedStamp_ = now;
        return nullptr;
    }
    auto it = derived_.find(key);
    if (it == derived_.end() || it->second.type != type)
        return nullptr;
    it->second.used = ++derivedUses_;
    return it->second.value;
}

void Connection::keepDerived(const std::string& key, std::type_index type, std::shared_ptr<const void> value,
                             size_t bytes, const DerivedStamp& madeAt) {
    if (!value || !(madeAt == derivedStamp_) || madeAt.dataVersion < 0 || bytes > kDerivedBytes)
        return;
    if (auto it = derived_.find(key); it != derived_.end()) {
        derivedBytes_ -= it->second.bytes;
        derived_.erase(it);
    }
    while (derivedBytes_ + bytes > kDerivedBytes && !derived_.empty()) {
        auto oldest = std::min_element(derived_.begin(), derived_.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        derivedBytes_ -= oldest->second.bytes;
        derived_.erase(oldest);
    }
    derived_.emplace(key, Derived{type, std::move(value), bytes, ++derivedUses_});
    derivedBytes_ += bytes;
}

bool Connection::inTransaction() const {
    return db_ && !sqlite3_get_autocommit(db_.get());
}

bool Connection::settle() {
    for (auto& [sql, statement] : statements_)
        sqlite3_reset(statement.get());
    if (!db_ || (inTransaction() && exec("ROLLBACK") != 0) || inTransaction())
        return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_.get(), nullptr); s; s = sqlite3_next_stmt(db_.get(), s))
        if (sqlite3_stmt_busy(s))
            return false;
    return true;
}

int Connection::lastErrorCode() const {
    return sqlite3_extended_errcode(db_.get());
}

Error Connection::error(std::string message) const {
    Error e;
    e.message = std::move(message);
    e.path = path_;
    if (db_) {
        e.code = sqlite3_extended_errcode(db_.get());
        e.reason = sqlite3_errmsg(db_.get());
        // SQLite records the errno of a failed open, not of a write that fails inside a commit.
        const int primary = e.code & 0xff;
        e.systemError = sqlite3_system_errno(db_.get());
        if ((primary == SQLITE_IOERR || primary == SQLITE_FULL) && lastFailedErrno() != 0)
            e.systemError = lastFailedErrno();
    } else {
        e.code = SQLITE_NOMEM;
    }
    return e;
}

void Connection::bindInPlace(sqlite3_stmt* statement, int index, const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        sqlite3_bind_text(statement, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        return;
    }
    bind(statement, index, value);
}

void Connection::bind(sqlite3_stmt* statement, int index, const Value& value) {
    switch (value.index()) {
    case 1:
        sqlite3_bind_int64(statement, index, std::get<int64_t>(value));
        break;
    case 2:
        sqlite3_bind_double(statement, index, std::get<double>(value));
        break;
    case 3: {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(statement, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_null(statement, index);
    }
}

namespace {

// A text or blob value's bytes (UTF-8 for a text). A UTF-8 text is taken as its bytes: asked as a
// text it would first get room for a terminator, which reallocates the value of every row.
std::string_view valueBytes(sqlite3_value* v, int type) {
    const bool asBytes = type == SQLITE_BLOB || sqlite3_value_encoding(v) == SQLITE_UTF8;
    const void* p = asBytes ? sqlite3_value_blob(v) : static_cast<const void*>(sqlite3_value_text(v));
    const auto n = static_cast<size_t>(sqlite3_value_bytes(v));
    return p ? std::string_view(static_cast<const char*>(p), n) : std::string_view();
}

} // namespace

// A row's values are read through the column's value object: one call to find the column instead
// of one per question asked of it. A connection is used by one thread at a time.
Value Connection::column(sqlite3_stmt* statement, int index) {
    sqlite3_value* v = sqlite3_column_value(statement, index);
    const int type = sqlite3_value_type(v);
    switch (type) {
    case SQLITE_INTEGER:
        return Value(static_cast<int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(v));
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        return Value(std::string(valueBytes(v, type)));
    default:
        return Value();
    }
}

void Connection::columnInto(sqlite3_stmt* statement, int index, Value& out) {
    sqlite3_value* v = sqlite3_column_value(statement, index);
    const int type = sqlite3_value_type(v);
    switch (type) {
    case SQLITE_INTEGER:
        out.emplace<int64_t>(sqlite3_value_int64(v));
        return;
    case SQLITE_FLOAT:
        out.emplace<double>(sqlite3_value_double(v));
        return;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const std::string_view bytes = valueBytes(v, type);
        if (auto* s = std::get_if<std::string>(&out))
            s->assign(bytes);
        else
            out.emplace<std::string>(bytes);
        return;
    }
    default:
        out.emplace<std::monostate>();
    }
}

std::string Error::description() const {
    std::string out = "store error " + std::to_string(code);
    if (!message.empty())
        out += ": " + message;
    return out;
}

std::string Error::userInfo() const {
    std::string out = "{";
    if (!path.empty())
        out += "path = " + path;
    if (!reason.empty())
        out += std::string(out.size() > 1 ? "; " : "") + "reason = " + reason;
    if (systemError)
        out += std::string(out.size() > 1 ? "; " : "") + "errno = " + std::to_string(systemError) + " (" +
               std::strerror(systemError) + ")";
    return out + "}";
}

Error::Cause Error::cause() const {
    switch (code) {
    case notAWorkspace:
        return Cause::notAWorkspace;
    case newerWorkspace:
        return Cause::newerWorkspace;
    case brokenLink:
        return Cause::brokenLink;
    case loopingLink:
        return Cause::loopingLink;
    case foreignObjects:
        return Cause::foreignObjects;
    case missingFile:
        return Cause::missingFile;
    case changedElsewhere:
        return Cause::changedElsewhere;
    case SQLITE_READONLY_ROLLBACK:
        return Cause::interruptedReadOnly;
    case SQLITE_READONLY_DBMOVED:
        return Cause::moved;
    default:
        break;
    }
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Cause::damaged;
    case SQLITE_FULL:
        return Cause::diskFull;
    case SQLITE_READONLY:
        return Cause::readOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Cause::busy;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        break;
    default:
        return Cause::unknown;
    }
    // A write, a sync or an open that the system refused: its error says why.
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return Cause::diskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return Cause::readOnly;
    case EIO:
        return Cause::ioError;
    default:
        return Cause::unknown;
    }
}

} // namespace store
