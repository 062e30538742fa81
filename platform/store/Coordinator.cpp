// Store checks before SQLite touches the file, table creation and the additive upgrade of older files.
#include "platform/store/Coordinator.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/TemporaryNames.h"
#include "platform/store/Connection.h"
#include "platform/store/FaultLayer.h"
#include "platform/store/PackedTable.h"
#include "platform/store/PackedTableParts.h"
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace store {

namespace {

// The hidden name of a workspace being rewritten in the current layout, beside it.
constexpr const char* kConversionPrefix = ".ovrida-convert-";

struct LinkTable {
    std::string name, left, right;
};

// The table that holds an entity's rows one each: the loose table of a packed entity.
std::string rowTable(const Entity& e) {
    return e.packed ? packedLooseTable(e) : e.name;
}

std::vector<LinkTable> linkTables(const Schema& schema) {
    std::vector<LinkTable> out;
    std::set<std::string> seen;
    for (const auto& e : schema.entities)
        for (const auto& r : e.toMany)
            if (!r.linkTable.empty() && seen.insert(r.linkTable).second)
                out.push_back({r.linkTable, e.name, r.target});
    return out;
}

uint32_t bigEndian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

Error failure(const std::string& path, int code, std::string message, std::string reason = {},
              int systemError = 0) {
    Error e;
    e.code = code;
    e.message = std::move(message);
    e.path = path;
    e.reason = std::move(reason);
    e.systemError = systemError;
    return e;
}

// What is at the path before SQLite is let near it: nothing (a workspace to make: `missing`), a
// regular file, or something that is refused (a link to nothing or to itself, a folder, a device).
std::optional<Error> inspectPath(const std::string& path, bool& missing) {
    missing = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            missing = true;
            return std::nullopt;
        }
        return failure(path, SQLITE_CANTOPEN, "Cannot open the workspace file", std::strerror(errno), errno);
    }
    // A link is followed only to a file that is there: SQLite would make the file a link to nothing
    // points at, somewhere else.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ELOOP)
            return failure(path, Error::loopingLink, "The workspace is a link that leads back to itself",
                           std::strerror(err), err);
        if (err == ENOENT)
            return failure(path, Error::brokenLink, "The workspace is a link to a file that does not exist",
                           std::strerror(err), err);
        return failure(path, SQLITE_CANTOPEN, "Cannot open the workspace file", std::strerror(err), err);
    }
    if (!S_ISREG(st.st_mode))
        return failure(path, Error::notAWorkspace, "The file is not a workspace", "not a regular file");
    return std::nullopt;
}

// How long a look at a file waits for another connection's lock.
constexpr int kLookWaitMs = 5000;

// A read-only connection that reads the file's first bytes through SQLite's own file: a handle of
// ours opened and closed on the file would drop the locks SQLite holds on it in this process.
struct ReadOnlyFile {
    DatabaseHandle db;
    // SQLite's code; the header is zero-filled past the end of a short file.
    int header(unsigned char (&h)[100], sqlite3_int64& size) const {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods)
            return SQLITE_CANTOPEN;
        if (int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
            return rc;
        const int rc = file->pMethods->xRead(file, h, sizeof h, 0);
        return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_OK : rc;
    }
};

// The URI of a file opened as it lies, its journal and locks ignored.
std::string immutableUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?immutable=1";
}

// An entry of a database's schema, as sqlite_schema lists it.
struct SchemaObject {
    std::string type, name, table;
    std::optional<std::string> sql; // none for the indexes SQLite makes for a table's constraints
};

// What a read-only look at a database found.
struct Contents {
    std::vector<SchemaObject> objects;
    std::map<std::string, std::set<std::string>> tables; // name -> columns
    int64_t userVersion = 0;
    bool empty = false;      // no byte yet: a workspace not begun
    bool hotJournal = false; // an interrupted save waits to be rolled back
};

// Reads the tables, their columns and the schema version through a read-only connection, in one read
// transaction; the file's length is checked against its header under the same lock. `immutable`
// reads the file as it lies (an interrupted save not rolled back), for a first look only.
std::optional<Error> readContents(const std::string& path, bool immutable, Contents& out) {
    ReadOnlyFile ro;
    // SQLite knows no errno of a read of the header, which is made here, nor of a failure of the file
    // layer's.
    clearFailedErrno();
    const auto systemErrno = [&] {
        return lastFailedErrno() ? lastFailedErrno() : ro.db ? sqlite3_system_errno(ro.db.get()) : 0;
    };
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0);
    if (openDatabase(immutable ? immutableUri(path).c_str() : path.c_str(), flags, ro.db) != SQLITE_OK)
        return failure(path, ro.db ? sqlite3_extended_errcode(ro.db.get()) : SQLITE_CANTOPEN,
                       "Cannot open the workspace file", ro.db ? sqlite3_errmsg(ro.db.get()) : "",
                       systemErrno());
    // A save under way elsewhere ends soon; one that does not is another process's business.
    sqlite3_busy_timeout(ro.db.get(), kLookWaitMs);
    sqlite3_extended_result_codes(ro.db.get(), 1);
    unsigned char h[100] = {};
    sqlite3_int64 size = 0;
    if (int rc = ro.header(h, size); rc != SQLITE_OK)
        return failure(path, rc, "Cannot read the workspace file", sqlite3_errstr(rc), systemErrno());
    if (size == 0) {
        out.empty = true;
        return std::nullopt;
    }
    if (size < static_cast<sqlite3_int64>(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0)
        return failure(path, Error::notAWorkspace, "The file is not a workspace", "no database header");
    auto readError = [&](const char* message) {
        return failure(path, sqlite3_extended_errcode(ro.db.get()), message, sqlite3_errmsg(ro.db.get()),
                       systemErrno());
    };
    if (sqlite3_exec(ro.db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return readError("Cannot read the workspace file");
    // The first read takes the read lock: a save that was interrupted (its journal beside the file)
    // must be rolled back first, which a read-only connection cannot do.
    StatementHandle s;
    int rc = prepareStatement(ro.db.get(), "SELECT type, name, tbl_name, sql FROM sqlite_schema", s);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        auto text = [&](int i) {
            const auto* t = sqlite3_column_text(s.get(), i);
            return t ? std::optional<std::string>(reinterpret_cast<const char*>(t)) : std::nullopt;
        };
        out.objects.push_back({text(0).value_or(""), text(1).value_or(""), text(2).value_or(""), text(3)});
        rc = SQLITE_OK;
    }
    s.reset();
    if (rc == SQLITE_READONLY_ROLLBACK) {
        out.hotJournal = true;
        return std::nullopt;
    }
    if (rc != SQLITE_DONE)
        return readError("The file is not a workspace");
    // The columns of plain tables only: a virtual table's would be asked of its module, which is refused
    // before it is ever reached.
    for (const auto& object : out.objects)
        if (object.type == "table" && object.sql && object.sql->rfind("CREATE TABLE ", 0) == 0)
            out.tables[object.name];
    for (auto& [name, columns] : out.tables) {
        if (prepareStatement(ro.db.get(), "SELECT name FROM pragma_table_info(?)", s) != SQLITE_OK)
            return readError("Cannot read the workspace file");
        sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        s.reset();
        if (rc != SQLITE_DONE)
            return readError("Cannot read the workspace file");
    }
    if (prepareStatement(ro.db.get(), "PRAGMA user_version", s) != SQLITE_OK)
        return readError("Cannot read the workspace file");
    if (sqlite3_step(s.get()) == SQLITE_ROW)
        out.userVersion = sqlite3_column_int64(s.get(), 0);
    s.reset();
    if (immutable)
        return std::nullopt;
    // Under the read lock, with any interrupted save rolled back: a file shorter than its header says
    // was cut off (SQLite would read the missing pages as empty ones, or fail at some later read).
    if (ro.header(h, size) == SQLITE_OK) {
        uint64_t pageSize = bigEndian(h + 16, 2);
        if (pageSize == 1)
            pageSize = 65536;
        const uint32_t changeCounter = bigEndian(h + 24, 4), pages = bigEndian(h + 28, 4),
                       validFor = bigEndian(h + 92, 4);
        if (changeCounter == validFor && pages > 0 && pageSize * pages > static_cast<uint64_t>(size))
            return failure(path, SQLITE_CORRUPT, "The workspace file is damaged",
                           "the file is shorter than its header says (truncated)");
    }
    return std::nullopt;
}

// The tables a workspace of this schema (or of an earlier version, which had fewer columns) may
// hold, with the columns each may have.
std::map<std::string, std::set<std::string>> workspaceTables(const Schema& schema) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& e : schema.entities) {
        std::set<std::string> columns{"id"};
        for (int slot = 0; slot < e.slotCount(); ++slot)
            columns.insert(e.slotName(slot));
        out[e.name] = columns; // a packed entity's earlier layout had it as a table of its own
        if (e.packed) {
            out[packedLooseTable(e)] = columns;
            out[packedRecordsTable(e)] = {"key", "first", "ids", "texts"};
        }
        for (const auto& r : e.toMany)
            if (!r.linkTable.empty())
                out[r.linkTable] = {e.name, r.target};
    }
    return out;
}

// The words a table of a workspace is declared with, beside the names of the schema: its columns' types
// and the key constraints. None of them begins an expression (a default, a check, a generated column, a
// collation), so a table declared with them alone runs nothing of the file's when it is read or written.
bool isTableWord(std::string_view word) {
    static const char* const words[] = {"CREATE", "TABLE", "INTEGER", "REAL",   "TEXT",    "BLOB", "PRIMARY",
                                        "KEY",    "NOT",   "NULL",    "UNIQUE", "WITHOUT", "ROWID"};
    for (const char* w : words)
        if (word.size() == std::strlen(w) &&
            std::equal(word.begin(), word.end(), w, [](char a, char b) { return std::toupper(a) == b; }))
            return true;
    return false;
}

// Whether a table's declaration holds nothing but names (quoted, or bare ones of the schema), the words
// above, parentheses and commas.
bool isPlainTable(const std::string& sql, const std::set<std::string>& names) {
    if (sql.rfind("CREATE TABLE ", 0) != 0)
        return false;
    for (size_t at = 0; at < sql.size();) {
        const char c = sql[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == ',') {
            ++at;
        } else if (c == '"') {
            // A quoted name, its quotes doubled inside.
            for (++at;; at += 2) {
                at = sql.find('"', at);
                if (at == std::string::npos)
                    return false;
                if (at + 1 >= sql.size() || sql[at + 1] != '"')
                    break;
            }
            ++at;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = at;
            while (end < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_'))
                ++end;
            const std::string word = sql.substr(at, end - at);
            if (!isTableWord(word) && !names.count(word))
                return false;
            at = end;
        } else {
            return false;
        }
    }
    return true;
}

// The declarations of the indexes a workspace of this schema may hold, as SQLite keeps them: those this
// store makes, those of a packed entity's earlier layout, on the entity's own table, and those an earlier
// release made.
std::set<std::string> workspaceIndexes(const Schema& schema) {
    std::set<std::string> out;
    auto add = [&out](std::string sql) {
        const std::string ifNotExists = "IF NOT EXISTS ";
        if (const size_t at = sql.find(ifNotExists); at != std::string::npos)
            sql.erase(at, ifNotExists.size());
        out.insert(std::move(sql));
    };
    Schema unpacked = schema, earlier = schema;
    for (auto& e : unpacked.entities)
        e.packed.reset();
    for (auto& e : earlier.entities)
        e.indexes = e.earlierIndexes;
    for (const Schema* s : std::initializer_list<const Schema*>{&schema, &unpacked, &earlier})
        for (const auto& sql : createStatements(*s))
            if (sql.rfind("CREATE INDEX", 0) == 0)
                add(sql);
    return out;
}

// The first entry of the file's schema that no workspace holds, described ("a trigger “t”"): a view, a
// trigger, a virtual table, a table or an index this store never makes, or one of its tables declared
// with more than names, types and keys. Nothing when there is none. SQLite's own tables and the indexes
// it makes for a table's constraints are the file's own business.
std::optional<std::string> foreignObject(const Schema& schema, const std::vector<SchemaObject>& objects) {
    const auto tables = workspaceTables(schema);
    const auto indexes = workspaceIndexes(schema);
    std::set<std::string> names;
    for (const auto& [table, columns] : tables) {
        names.insert(table);
        names.insert(columns.begin(), columns.end());
    }
    static const std::set<std::string> sqliteTables{"sqlite_sequence", "sqlite_stat1", "sqlite_stat2",
                                                    "sqlite_stat3", "sqlite_stat4"};
    for (const auto& o : objects) {
        const std::string named = (o.type == "index" ? "an " : "a ") + o.type + " “" + o.name + "”";
        if (o.type == "table") {
            if (sqliteTables.count(o.name))
                continue;
            if (!tables.count(o.name) || o.table != o.name || !o.sql || !isPlainTable(*o.sql, names))
                return named;
        } else if (o.type == "index") {
            const bool constraint =
                !o.sql && tables.count(o.table) && o.name.rfind("sqlite_autoindex_" + o.table + "_", 0) == 0;
            if (!constraint && !(o.sql && indexes.count(*o.sql)))
                return named;
        } else {
            return named;
        }
    }
    return std::nullopt;
}

// Whether what a database holds is a store of this schema: a schema version, at least one table of its
// entities, and no such table with a column it never had (an earlier version had fewer columns and
// tables, never others). Another program's database, even with tables of the same names, is refused
// here, before anything is written; so is a store of a newer version, whose tables may have more.
std::optional<Error> checkWorkspace(const std::string& path, const Schema& schema, const Contents& c) {
    auto notOurs = [&](std::string reason) {
        return failure(path, Error::notAWorkspace, "The file is not a workspace", std::move(reason));
    };
    if (c.userVersion == 0)
        return notOurs(c.tables.empty() ? "an empty database" : "a database of another program");
    const auto known = workspaceTables(schema);
    size_t ours = 0;
    for (const auto& [name, columns] : c.tables) {
        auto k = known.find(name);
        if (k == known.end())
            continue; // a table of no entity: refused below, unless it is SQLite's own
        ++ours;
        const bool entityTable = k->second.count("id") > 0;
        if (entityTable && !columns.count("id"))
            return notOurs("the table " + name + " has no id");
        if (c.userVersion > schema.version)
            continue;
        for (const auto& column : columns)
            if (!k->second.count(column))
                return notOurs("the table " + name + " has a column " + column + " that no workspace has");
    }
    if (ours == 0)
        return notOurs("none of its tables is a workspace's");
    if (c.userVersion > schema.version)
        return failure(path, Error::newerWorkspace, "The workspace was written by a newer release",
                       "schema version " + std::to_string(c.userVersion));
    if (auto foreign = foreignObject(schema, c.objects))
        return failure(path, Error::foreignObjects, "The file holds what no workspace holds", *foreign);
    return std::nullopt;
}

// Makes sure, reading only, that the file is a workspace this release opens, and whole. A file with an
// interrupted save is first looked at as it lies; one that is not a workspace is not rolled back (the
// write SQLite makes on its first read-write read), and a rolled-back file is looked at again.
std::optional<Error> recognise(const std::string& path, const Schema& schema) {
    Contents contents;
    if (auto e = readContents(path, false, contents))
        return e;
    if (contents.empty)
        return std::nullopt;
    if (!contents.hotJournal)
        return checkWorkspace(path, schema, contents);
    // Read as it lies, a file in the middle of a save may not read at all (its pages half old, half
    // new): it is rolled back then, as any program using SQLite would, and looked at afterwards. One
    // that reads and is not a workspace is left exactly as it is.
    Contents asItLies;
    if (!readContents(path, true, asItLies))
        if (auto e = checkWorkspace(path, schema, asItLies))
            return e;
    DatabaseHandle db;
    clearFailedErrno();
    int rc = openDatabase(path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, db);
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(db.get(), kLookWaitMs);
    if (rc == SQLITE_OK && !sqlite3_db_readonly(db.get(), "main"))
        rc = sqlite3_exec(db.get(), "BEGIN; SELECT count(*) FROM sqlite_schema; ROLLBACK", nullptr, nullptr,
                          nullptr);
    else if (rc == SQLITE_OK)
        rc = SQLITE_READONLY_ROLLBACK;
    Error e;
    if (rc != SQLITE_OK) {
        const int err = lastFailedErrno() ? lastFailedErrno() : db ? sqlite3_system_errno(db.get()) : 0;
        const bool readOnly = (rc & 0xff) == SQLITE_READONLY || err == EROFS || err == EACCES || err == EPERM;
        e = failure(path, readOnly ? SQLITE_READONLY_ROLLBACK : rc, "Cannot roll back an interrupted save",
                    db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc), err);
    }
    db.reset();
    if (rc != SQLITE_OK)
        return e;
    contents = {};
    if (auto again = readContents(path, false, contents))
        return again;
    if (contents.empty)
        return std::nullopt; // the interrupted save was the workspace's first
    return checkWorkspace(path, schema, contents);
}
} // namespace

std::vector<std::string> createStatements(const Schema& schema) {
    std::vector<std::string> out;
    for (const auto& e : schema.entities) {
        std::string sql =
            "CREATE TABLE IF NOT EXISTS " + quotedIdentifier(rowTable(e)) + " (\"id\" INTEGER PRIMARY KEY";
        for (int slot = 0; slot < e.slotCount(); ++slot)
            sql += ", " + quotedIdentifier(e.slotName(slot)) + " " + e.slotSqlType(slot);
        out.push_back(sql + ")");
        if (e.packed) {
            // An ordinary table (with rowids): a record spills over into overflow pages, and a table keyed
            // by the record itself would read the whole of such records at each step of a search.
            const std::string records = packedRecordsTable(e);
            out.push_back("CREATE TABLE IF NOT EXISTS " + quotedIdentifier(records) +
                          " (\"key\" INTEGER NOT NULL, \"first\" INTEGER NOT NULL, \"ids\" BLOB NOT NULL, "
                          "\"texts\" BLOB NOT NULL, UNIQUE (\"key\", \"first\"))");
            out.push_back("CREATE INDEX IF NOT EXISTS " + quotedIdentifier(records + "ByFirst") + " ON " +
                          quotedIdentifier(records) + " (\"first\", \"key\")");
        }
    }
    for (const auto& l : linkTables(schema)) {
        out.push_back("CREATE TABLE IF NOT EXISTS " + quotedIdentifier(l.name) + " (" +
                      quotedIdentifier(l.left) + " INTEGER NOT NULL, " + quotedIdentifier(l.right) +
                      " INTEGER NOT NULL, PRIMARY KEY (" + quotedIdentifier(l.left) + ", " +
                      quotedIdentifier(l.right) + ")) WITHOUT ROWID");
        out.push_back("CREATE INDEX IF NOT EXISTS " + quotedIdentifier(l.name + "_" + l.right) + " ON " +
                      quotedIdentifier(l.name) + " (" + quotedIdentifier(l.right) + ")");
    }
    for (const auto& e : schema.entities)
        for (const auto& i : e.indexes) {
            std::string cols;
            for (const auto& c : i.columns)
                cols += (cols.empty() ? "" : ", ") + quotedIdentifier(c);
            out.push_back("CREATE INDEX IF NOT EXISTS " + quotedIdentifier(i.name) + " ON " +
                          quotedIdentifier(rowTable(e)) + " (" + cols + ")" +
                          (i.where.empty() ? "" : " WHERE " + i.where));
        }
    return out;
}

namespace {

// Flushes the file or folder at `path` to disk: 0, or the errno of the failure.
int syncError(const std::string& path, bool directory) {
    if (const int error = foundation::faults::check(foundation::faults::Kind::sync))
        return error;
    int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return errno ? errno : EIO;
    const int error = ::fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
    ::close(fd);
    return error;
}

// Flushes each file at `paths` to disk: 0, or the errno of the first failure.
int syncFilesError(const std::vector<std::string>& paths) {
    int error = 0;
    for (const auto& path : paths)
        if (const int e = syncError(path, false); e && !error)
            error = e;
    return error;
}

bool syncPath(const std::string& path, bool directory) {
    return syncError(path, directory) == 0;
}

// Opens the new file at `partial`, with the workspace at `path` attached as "old". The new file is private
// until it is renamed into place: its journal stays in memory (the connection's defensive mode refuses
// none at all). False on a failure, told by `db` when it holds a connection.
bool openConversion(const std::string& partial, const std::string& path, DatabaseHandle& db) {
    if (openDatabase(partial.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, db) !=
        SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db.get(), 60000);
    if (sqlite3_exec(db.get(),
                     "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    StatementHandle s;
    if (prepareStatement(db.get(), "ATTACH DATABASE ?1 AS \"old\"", s) != SQLITE_OK)
        return false;
    sqlite3_bind_text(s.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(s.get()) == SQLITE_DONE;
}

// Copies everything of the old file but the packed entities' tables as it is: tables with their rows,
// then indexes, views and triggers. The packed entities' tables of either earlier layout, with their
// indexes, are made anew (packEntities). False on a failure, told by the connection.
bool copyUnpacked(sqlite3* db, const Schema& schema) {
    std::set<std::string> packedNames;
    for (const auto& e : schema.entities)
        if (e.packed) {
            packedNames.insert(e.name);
            packedNames.insert(packedRecordsTable(e));
        }
    struct Item {
        std::string type, name, table, sql;
    };
    std::vector<Item> items;
    {
        StatementHandle s;
        if (prepareStatement(
                db,
                "SELECT type, name, tbl_name, sql FROM \"old\".sqlite_schema WHERE sql IS NOT NULL "
                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type != 'table'",
                s) != SQLITE_OK)
            return false;
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            auto text = [&](int i) {
                auto* t = sqlite3_column_text(s.get(), i);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            items.push_back({text(0), text(1), text(2), text(3)});
        }
    }
    for (const auto& item : items) {
        if (packedNames.count(item.table))
            continue;
        if (sqlite3_exec(db, item.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        if (item.type == "table" && sqlite3_exec(db,
                                                 ("INSERT INTO main." + quotedIdentifier(item.name) +
                                                  " SELECT * FROM \"old\"." + quotedIdentifier(item.name))
                                                     .c_str(),
                                                 nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

// Creates the packed entities' tables and fills them from the old file: its records as they are, its rows
// of one object each packed. False on a failure, with its reason in `reason` (empty when the connection
// tells it).
bool packEntities(sqlite3* db, const Schema& schema,
                  const std::map<std::string, std::set<std::string>>& tables, std::string& reason) {
    Schema packedOnly;
    for (const auto& e : schema.entities)
        if (e.packed)
            packedOnly.entities.push_back(e);
    for (const auto& sql : createStatements(packedOnly))
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    for (const auto& e : packedOnly.entities) {
        const std::string records = quotedIdentifier(packedRecordsTable(e));
        if (tables.count(packedRecordsTable(e)) &&
            sqlite3_exec(db,
                         ("INSERT INTO main." + records +
                          " (\"key\", \"first\", \"ids\", \"texts\") SELECT \"key\", \"first\", \"ids\", "
                          "\"texts\" FROM \"old\"." +
                          records + " ORDER BY \"key\", \"first\"")
                             .c_str(),
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        auto t = tables.find(e.name);
        if (t == tables.end())
            continue;
        if (packTable(db, e, "old", t->second, reason) != SQLITE_OK)
            return false;
    }
    return true;
}

// The folder of a path, with its slash ("./" for a bare name).
std::string folderOf(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" : path.substr(0, path.rfind('/') + 1);
}

// A new empty file under a hidden name of this process beside `path`, with the mode of the file at
// `path`: the conversion's new file, which takes the workspace's place when whole (no one may read it who
// could not read the old one). Empty, with errno set, when the folder takes no new file.
std::string newConversionFile(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    struct stat original {};
    const mode_t mode = ::stat(path.c_str(), &original) == 0 ? (original.st_mode & 07777) : 0600;
    for (;;) {
        const std::string partial =
            folderOf(path) + foundation::temporaryName(kConversionPrefix, ::getpid(), ++counter, ".ov");
        const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // The mode as the original's, whatever the umask took away.
            const bool moded = ::fchmod(fd, mode) == 0;
            ::close(fd);
            if (moded)
                return partial;
            const int error = errno;
            std::remove(partial.c_str());
            errno = error;
            return {};
        }
        // A name left by an earlier process of this id: the next one.
        if (errno != EEXIST)
            return {};
    }
}

// Rewrites a workspace whose packed entities are in an earlier layout (an ordinary table of one row per
// object, or records in a table keyed by group and first position) into a new file beside it, then puts
// that file in its place. The old file is only read until the new one is complete and on disk, so an
// interruption leaves it as it was (and the hidden half-written file is removed at a later open).
std::optional<Error> convertToPacked(const std::string& path, const Schema& schema,
                                     const std::map<std::string, std::set<std::string>>& tables) {
    Error error;
    error.path = path;
    error.message = "Cannot convert the workspace to the current layout";
    const std::string partial = newConversionFile(path);
    if (partial.empty()) {
        error.code = SQLITE_CANTOPEN;
        error.systemError = errno;
        error.reason = std::strerror(errno);
        return error;
    }
    DatabaseHandle db;
    auto fail = [&](std::string reason) {
        if (db) {
            error.code = sqlite3_extended_errcode(db.get());
            if (reason.empty())
                reason = sqlite3_errmsg(db.get());
            db.reset(); // closed before its files go
        }
        if (!error.code)
            error.code = SQLITE_ERROR;
        error.reason = std::move(reason);
        std::remove(partial.c_str());
        std::remove((partial + "-journal").c_str());
        return error;
    };
    if (!openConversion(partial, path, db))
        return fail("");
    if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        !copyUnpacked(db.get(), schema))
        return fail("");
    if (std::string reason; !packEntities(db.get(), schema, tables, reason))
        return fail(reason);
    if (sqlite3_exec(db.get(), ("PRAGMA main.user_version = " + std::to_string(schema.version)).c_str(),
                     nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db.get(), "DETACH DATABASE \"old\"", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("");
    db.reset();
    if (!syncPath(partial, false))
        return fail(std::strerror(errno));
    if (foundation::faults::check(foundation::faults::Kind::rename) != 0 ||
        std::rename(partial.c_str(), path.c_str()) != 0)
        return fail(std::strerror(errno));
    syncPath(folderOf(path), true);
    return std::nullopt;
}

} // namespace

Coordinator::Coordinator(std::shared_ptr<const Schema> schema) : schema_(std::move(schema)) {
    registerPackedEntities(*schema_);
}

Coordinator::~Coordinator() = default;

namespace {
// Idle connections kept per coordinator: the contexts of runs begun one after another need one, and
// each holds a file handle and its page cache.
constexpr size_t kIdleConnections = 2;
} // namespace

std::unique_ptr<Connection> Coordinator::takeIdleConnection(uint64_t generation) {
    std::unique_ptr<Connection> taken;
    std::vector<std::pair<uint64_t, std::unique_ptr<Connection>>> stale;
    {
        std::lock_guard lock(idleMutex_);
        while (!idle_.empty()) {
            auto entry = std::move(idle_.back());
            idle_.pop_back();
            if (entry.first == generation && generation == generation_.load()) {
                taken = std::move(entry.second);
                break;
            }
            stale.push_back(std::move(entry));
        }
        while (!taken && !ahead_.empty()) {
            auto entry = std::move(ahead_.back());
            ahead_.pop_back();
            if (entry.first == generation && generation == generation_.load())
                taken = std::move(entry.second);
            else
                stale.push_back(std::move(entry));
        }
    }
    return taken;
}

bool Coordinator::openConnectionAhead(uint64_t generation) {
    // As many as contexts made at once take: one per worker thread, at most.
    constexpr size_t kAhead = 8;
    std::optional<std::string> path;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_.load() || stores_.empty())
            return false;
        path = stores_.front();
    }
    {
        std::lock_guard lock(idleMutex_);
        if (ahead_.size() >= kAhead)
            return false;
    }
    Error error;
    auto opened = Connection::open(*path, false, error);
    if (!opened || !opened->settle())
        return false;
    std::lock_guard lock(idleMutex_);
    // Opened while the store changed: of the old file, closed as it goes.
    if (ahead_.size() >= kAhead || generation != generation_.load())
        return false;
    ahead_.emplace_back(generation, std::move(opened));
    return true;
}

void Coordinator::keepIdleConnection(std::unique_ptr<Connection> connection, uint64_t generation) {
    if (!connection || generation != generation_.load() || !connection->settle())
        return;
    std::lock_guard lock(idleMutex_);
    if (idle_.size() < kIdleConnections && generation == generation_.load())
        idle_.emplace_back(generation, std::move(connection));
}

void Coordinator::dropIdleConnections() {
    std::vector<std::pair<uint64_t, std::unique_ptr<Connection>>> closing, readers, ahead;
    std::lock_guard lock(idleMutex_);
    closing.swap(idle_);
    readers.swap(readers_);
    ahead.swap(ahead_);
}

std::unique_ptr<Connection> Coordinator::lendReader(uint64_t generation) {
    std::optional<std::string> path;
    {
        std::vector<std::pair<uint64_t, std::unique_ptr<Connection>>> stale; // closed outside the lock
        std::lock_guard lock(idleMutex_);
        while (!readers_.empty()) {
            auto entry = std::move(readers_.back());
            readers_.pop_back();
            if (entry.first == generation && generation == generation_.load())
                return std::move(entry.second);
            stale.push_back(std::move(entry));
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_.load() || stores_.empty())
            return nullptr;
        path = stores_.front();
    }
    Error error;
    auto opened = Connection::open(*path, false, error);
    // Opened while the store changed: of the old file.
    return generation == generation_.load() ? std::move(opened) : nullptr;
}

void Coordinator::takeBackReader(std::unique_ptr<Connection> connection, uint64_t generation) {
    // Readers lent at once for one context's reads: as many as there are workers, at most.
    constexpr size_t kReaders = 8;
    if (!connection || generation != generation_.load() || !connection->settle())
        return;
    std::lock_guard lock(idleMutex_);
    if (readers_.size() < kReaders && generation == generation_.load())
        readers_.emplace_back(generation, std::move(connection));
}

namespace {

// Each table of a workspace file with the names of its columns.
using TableColumns = std::map<std::string, std::set<std::string>>;

// The names in one read transaction, so that they are of one moment; then the columns of each.
std::optional<Error> readTableColumns(Connection& c, TableColumns& tables) {
    Error error;
    if (c.exec("BEGIN") != 0)
        return c.error("Cannot read the workspace file");
    sqlite3_stmt* s = c.prepare("SELECT name FROM sqlite_schema WHERE type = 'table'", error);
    if (!s) {
        c.exec("ROLLBACK");
        return error;
    }
    int rc;
    while ((rc = c.step(s)) == SQLITE_ROW)
        tables[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))];
    sqlite3_reset(s);
    std::optional<Error> failed;
    if (rc != SQLITE_DONE)
        failed = c.error("Cannot read the workspace file");
    c.exec("ROLLBACK");
    if (failed)
        return failed;
    for (auto& [name, columns] : tables) {
        sqlite3_stmt* info = c.prepare("SELECT name FROM pragma_table_info(?)", error);
        if (!info)
            return error;
        sqlite3_bind_text(info, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while ((rc = c.step(info)) == SQLITE_ROW)
            columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
        sqlite3_reset(info);
        // Columns read in part would be taken for columns to add.
        if (rc != SQLITE_DONE)
            return c.error("Cannot read the workspace file");
    }
    return std::nullopt;
}

// Whether a packed entity is kept in an earlier layout: as an ordinary table of its own, or with its
// records in a table without rowids (keyed by group and first position).
std::optional<Error> hasEarlierPackedLayout(Connection& c, const Schema& schema, const TableColumns& tables,
                                            bool& earlier) {
    earlier = false;
    Error error;
    for (const auto& e : schema.entities) {
        if (!e.packed)
            continue;
        if (tables.count(e.name)) {
            earlier = true;
            return std::nullopt;
        }
        if (!tables.count(packedRecordsTable(e)))
            continue;
        sqlite3_stmt* s = c.prepare(
            "SELECT \"wr\" FROM pragma_table_list WHERE \"schema\" = 'main' AND \"name\" = ?", error);
        if (!s)
            return error;
        const std::string records = packedRecordsTable(e);
        sqlite3_bind_text(s, 1, records.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = c.step(s);
        earlier = rc == SQLITE_ROW && sqlite3_column_int(s, 0) != 0;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return c.error("Cannot read the workspace file");
        if (earlier)
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether every record of the packed entities has a group the store can keep and a whole first position.
// A row of a packed table is known by its group and position together, the group in the bits above the
// position's 31: a group outside 0 to 2^31 - 1, or one that is not a whole number, would give its objects
// the row of another object, which a change or a deletion through SQL would then reach instead. A file
// from elsewhere holding such a record is damaged, refused before anything is written.
std::optional<Error> checkPackedKeys(Connection& c, const std::string& path, const Schema& schema,
                                     const TableColumns& tables) {
    Error error;
    for (const auto& e : schema.entities) {
        if (!e.packed)
            continue;
        const std::string records = packedRecordsTable(e);
        auto t = tables.find(records);
        if (t == tables.end() || !t->second.count("key") || !t->second.count("first"))
            continue;
        sqlite3_stmt* s =
            c.prepare("SELECT 1 FROM " + quotedIdentifier(records) +
                          " WHERE typeof(\"key\") != 'integer' OR \"key\" < 0 OR \"key\" > " +
                          std::to_string(kMaxKey) + " OR typeof(\"first\") != 'integer' LIMIT 1",
                      error);
        if (!s)
            return error;
        const int rc = c.step(s);
        sqlite3_reset(s);
        if (rc == SQLITE_ROW)
            return failure(path, SQLITE_CORRUPT, "The workspace file is damaged",
                           "a record of " + records + " has a group outside 0 to " + std::to_string(kMaxKey) +
                               " or a first position that is not a whole number");
        if (rc != SQLITE_DONE)
            return c.error("Cannot read the workspace file");
    }
    return std::nullopt;
}

// The columns that the file's existing tables lack; they come in null in the rows already there.
std::vector<std::string> addedColumns(const Schema& schema, const TableColumns& tables) {
    std::vector<std::string> changes;
    for (const auto& e : schema.entities) {
        auto t = tables.find(rowTable(e));
        if (t == tables.end())
            continue;
        for (int slot = 0; slot < e.slotCount(); ++slot) {
            const auto& name = e.slotName(slot);
            if (t->second.count(name))
                continue;
            changes.push_back("ALTER TABLE " + quotedIdentifier(rowTable(e)) + " ADD COLUMN " +
                              quotedIdentifier(name) + " " + e.slotSqlType(slot));
        }
    }
    return changes;
}

bool hasEveryTable(const Schema& schema, const TableColumns& tables) {
    bool complete = true;
    for (const auto& e : schema.entities)
        complete =
            complete && tables.count(rowTable(e)) && (!e.packed || tables.count(packedRecordsTable(e)));
    for (const auto& l : linkTables(schema))
        complete = complete && tables.count(l.name);
    return complete;
}

// Tables first, then the added columns, then indexes (which may name added columns), then the version.
std::vector<std::string> upgradeStatements(const Schema& schema, const std::vector<std::string>& changes) {
    auto creates = createStatements(schema);
    std::vector<std::string> all;
    for (auto& s : creates)
        if (s.rfind("CREATE TABLE", 0) == 0)
            all.push_back(s);
    all.insert(all.end(), changes.begin(), changes.end());
    for (auto& s : creates)
        if (s.rfind("CREATE INDEX", 0) == 0)
            all.push_back(s);
    all.push_back("PRAGMA user_version = " + std::to_string(schema.version));
    return all;
}

// All of the upgrade in one transaction: a file is either as it was or fully upgraded.
std::optional<Error> runUpgrade(Connection& c, const std::vector<std::string>& statements) {
    if (c.exec("BEGIN IMMEDIATE") != 0)
        return c.error("Cannot write the workspace file");
    for (const auto& s : statements)
        if (c.exec(s) != 0) {
            Error e = c.error("Cannot create the workspace tables");
            c.exec("ROLLBACK");
            return e;
        }
    if (c.exec("COMMIT") != 0) {
        Error e = c.error("Cannot create the workspace tables");
        c.exec("ROLLBACK");
        return e;
    }
    return std::nullopt;
}

} // namespace

std::optional<Error> Coordinator::addStore(const std::string& path, bool create) {
    installFaultLayer();
    // What a rewrite that a crash or a kill ended left beside the workspaces of this folder.
    foundation::removeStaleTemporaries(folderOf(path), kConversionPrefix);
    bool missing = false;
    if (auto e = inspectPath(path, missing))
        return e;
    if (missing && !create)
        return failure(path, Error::missingFile, "The workspace file does not exist", std::strerror(ENOENT),
                       ENOENT);
    if (!missing)
        if (auto e = recognise(path, *schema_))
            return e;
    // From here on the file is a workspace (perhaps of an earlier version), or nothing yet.
    Error error;
    auto c = Connection::open(path, missing, error);
    if (!c)
        return error;

    TableColumns tables;
    if (auto e = readTableColumns(*c, tables))
        return e;
    Value version = c->scalar("PRAGMA user_version", error);
    if (error.code)
        return error;
    int64_t userVersion = asInt(version).value_or(0);
    // Changed since it was recognised (another process wrote it in between): looked at again.
    if ((userVersion == 0 && !tables.empty()) || userVersion > schema_->version) {
        c.reset();
        return recognise(path, *schema_)
            .value_or(failure(path, Error::notAWorkspace, "The file is not a workspace",
                              "it changed while it was opened"));
    }

    if (auto e = checkPackedKeys(*c, path, *schema_, tables))
        return e;
    // An older layout of packed entities: rewritten once into a new file, then opened as usual.
    bool earlierLayout = false;
    if (auto e = hasEarlierPackedLayout(*c, *schema_, tables, earlierLayout))
        return e;
    if (earlierLayout) {
        c.reset();
        if (auto failed = convertToPacked(path, *schema_, tables))
            return failed;
        return addStore(path);
    }

    // The upgrade only adds: tables, columns (null in existing rows) and indexes.
    const auto changes = addedColumns(*schema_, tables);
    if (!changes.empty() || userVersion != schema_->version || !hasEveryTable(*schema_, tables))
        if (auto e = runUpgrade(*c, upgradeStatements(*schema_, changes)))
            return e;
    if (c->exec("PRAGMA journal_mode = DELETE") != 0)
        return c->error("Cannot set the journal mode");

    {
        std::lock_guard lock(mutex_);
        stores_ = {path};
        ++generation_;
    }
    dropIdleConnections();
    return std::nullopt;
}

std::vector<Error> Coordinator::removeStores() {
    {
        std::lock_guard lock(mutex_);
        if (!stores_.empty())
            ++generation_;
        stores_.clear();
    }
    dropIdleConnections();
    return {};
}

std::vector<std::string> Coordinator::stores() const {
    std::lock_guard lock(mutex_);
    return stores_;
}

std::optional<std::string> Coordinator::firstStore() const {
    std::lock_guard lock(mutex_);
    if (stores_.empty())
        return std::nullopt;
    return stores_.front();
}

// A flush of the store files handed to a worker while commits do not wait for the disk. Whoever comes
// first takes it: the worker, or setSynchronous when no worker has begun it (the import itself may run
// on the only free worker), which then flushes in its stead. Asked again while under way, the worker
// flushes once more when it is done, for what was written meanwhile.
struct Coordinator::FlushAhead {
    std::mutex mutex;
    std::condition_variable done;
    bool taken = false, again = false, finished = false;
    int error = 0; // the first failure's errno
};

void Coordinator::flushAhead() {
    if (synchronous_.load())
        return;
    auto flush = std::make_shared<FlushAhead>();
    {
        std::lock_guard lock(flushMutex_);
        if (flushAhead_) {
            std::lock_guard under(flushAhead_->mutex);
            // A failure is kept for setSynchronous to tell: a later flush opens the file anew and might
            // not hear of it.
            if (flushAhead_->error)
                return;
            if (!flushAhead_->finished) {
                if (flushAhead_->taken)
                    flushAhead_->again = true;
                return;
            }
        }
        flushAhead_ = flush;
    }
    dispatch::globalQueue().async([flush, paths = stores()] {
        {
            std::lock_guard lock(flush->mutex);
            if (std::exchange(flush->taken, true))
                return;
        }
        for (;;) {
            const int error = syncFilesError(paths);
            std::lock_guard lock(flush->mutex);
            if (!flush->error)
                flush->error = error;
            if (!std::exchange(flush->again, false) || flush->error) {
                flush->finished = true;
                flush->done.notify_all();
                return;
            }
        }
    });
}

std::optional<Error> Coordinator::setSynchronous(bool on) {
    bool was = synchronous_.exchange(on);
    if (!on || was)
        return std::nullopt;
    // A flush begun ahead is waited for: a failure it met is not told again to a later flush, whose
    // file was opened after it. One not begun is left undone: the flush below does its work.
    int error = 0;
    std::shared_ptr<FlushAhead> ahead;
    {
        std::lock_guard lock(flushMutex_);
        ahead = std::exchange(flushAhead_, nullptr);
    }
    if (ahead) {
        std::unique_lock lock(ahead->mutex);
        // What another round would flush is flushed below.
        ahead->again = false;
        if (std::exchange(ahead->taken, true)) {
            ahead->done.wait(lock, [&] { return ahead->finished; });
            error = ahead->error;
        }
    }
    // Commits made without sync may still sit in the page cache: write them out now.
    const auto paths = stores();
    if (const int e = syncFilesError(paths); e && !error)
        error = e;
    if (!error)
        return std::nullopt;
    return Error{SQLITE_IOERR_FSYNC, "Cannot save the workspace",
                 paths.empty() ? std::string() : paths.front(), std::strerror(error), error};
}

} // namespace store
