// The packed entities' virtual table: the registry of their shapes, the objects a connection changes,
// kept decoded until they are written back, and the module that shows the records to SQL as rows.
#include "platform/store/PackedTable.h"
#include "platform/store/PackedTableParts.h"
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace store {

// Each packed entity E keeps its records in "ERecords" and its unpackable objects in "ELoose".
std::string packedRecordsTable(const Entity& entity) {
    return entity.name + "Records";
}

std::string packedLooseTable(const Entity& entity) {
    return entity.name + "Loose";
}

// ---------------------------------------------------------------------------------------------------
// Registry

namespace {

// The shapes and their lock live as long as the process: a connection opened by a worker thread
// while the program exits still registers its tables, after static objects would have been destroyed.
std::mutex& registryLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<std::unique_ptr<Shape>>& registry() {
    static auto* shapes = new std::vector<std::unique_ptr<Shape>>;
    return *shapes;
}

} // namespace

// Scans every shape under the registry lock, and a null name finds none. registerPackedEntities
// never adds a second shape with the same name, so at most one matches.
const Shape* shapeNamed(const char* name) {
    std::lock_guard lock(registryLock());
    const Shape* shape = nullptr;
    for (const auto& s : registry())
        if (name && s->name == name)
            shape = s.get();
    return shape;
}

// Binds the record's key and first as ?1 and ?2 and steps once. On SQLITE_ROW the views come from
// the statement's current row, so callers finish with them before they reset it; `texts` stays
// empty when the statement selects the ids alone.
int stepRecord(sqlite3_stmt* s, int64_t key, int64_t first, std::string_view& ids, std::string_view& texts) {
    sqlite3_bind_int64(s, 1, key);
    sqlite3_bind_int64(s, 2, first);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        ids = columnBytes(s, 0);
        texts = sqlite3_column_count(s) > 1 ? columnBytes(s, 1) : std::string_view();
    }
    return rc;
}

// ---------------------------------------------------------------------------------------------------
// The virtual table

namespace {

// The records read stay decoded, up to this size, while the file is unchanged, so that reads by row
// (each asking one position of every group) decode each record once.
constexpr size_t kReadCacheBytes = size_t(64) << 20;

} // namespace

bool Vtab::packable(sqlite3_value** values) const {
    return packableValues(*shape, values);
}

std::mutex openMutex;
// The Vtabs that xConnect made, by connection, guarded by openMutex; the rollback hook and
// flushPackedRecords find a connection's tables here.
std::unordered_multimap<sqlite3*, Vtab*>& openTables() {
    static std::unordered_multimap<sqlite3*, Vtab*> tables;
    return tables;
}

// The write cache holds each record a connection changes, decoded into arrays indexed by position
// - first, until flush writes it back. `out` points at the cache's entry, which a later load may
// drop when it clears the cache.
int Vtab::load(int64_t key, int64_t first, Decoded*& out) {
    auto it = cache.find({key, first});
    if (it != cache.end()) {
        out = &it->second;
        return SQLITE_OK;
    }
    // The bound counts cells: 2^21 of them, or 2,097,152. flush writes every dirty record first,
    // so clearing loses no change.
    if (cachedCells > 1u << 21) {
        // Bounded memory: write back what is held and start again.
        if (int rc = flush(); rc != SQLITE_OK)
            return rc;
        cache.clear();
        cachedCells = 0;
    }
    Decoded d;
    sqlite3_stmt* s = statement("SELECT \"ids\", \"texts\" FROM " + quotedIdentifier(shape->records) +
                                " WHERE \"key\" = ?1 AND \"first\" = ?2");
    if (!s)
        return SQLITE_ERROR;
    std::string_view ids, texts;
    int rc = stepRecord(s, key, first, ids, texts);
    if (rc == SQLITE_ROW) {
        std::vector<PackedCell> cells;
        // Decoding from position 0 makes each cell's position its index in the Decoded arrays.
        if (!decodePackedRecord(0, ids, texts, shape->runLength, cells)) {
            sqlite3_reset(s);
            setError("a packed record is damaged");
            return SQLITE_CORRUPT;
        }
        // Cells come in position order, so the last one sizes the arrays.
        if (!cells.empty())
            d.ensure(static_cast<size_t>(cells.back().position + 1));
        for (const auto& c : cells) {
            auto i = static_cast<size_t>(c.position);
            d.ids[i] = c.id;
            d.nulls[i] = c.null;
            d.texts[i].assign(c.text);
        }
        cachedCells += cells.size();
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    } else {
        rc = sqlite3_errcode(db);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_OK)
        return rc;
    out = &cache.emplace(std::make_pair(key, first), std::move(d)).first->second;
    return SQLITE_OK;
}

// The read cache is separate from the write cache. It shares its records by pointer, so a caller
// keeps its record after the cache drops it. An entry read without texts cannot serve a read that
// needs them, and that read replaces it.
int Vtab::readRecord(int64_t key, int64_t first, bool needText, std::shared_ptr<ReadRecord>& out) {
    if (auto it = readCache.find({key, first});
        it != readCache.end() && (it->second->withTexts() || !needText)) {
        out = it->second;
        return SQLITE_OK;
    }
    sqlite3_stmt* s = statement(std::string("SELECT \"ids\"") + (needText ? ", \"texts\"" : "") + " FROM " +
                                quotedIdentifier(shape->records) + " WHERE \"key\" = ?1 AND \"first\" = ?2");
    if (!s)
        return SQLITE_ERROR;
    auto record = std::make_shared<ReadRecord>();
    std::string_view ids, texts;
    int rc = stepRecord(s, key, first, ids, texts);
    if (rc == SQLITE_ROW) {
        rc = record->read(first, ids, texts, shape->runLength, needText) ? SQLITE_OK : SQLITE_CORRUPT;
        if (rc != SQLITE_OK)
            setError("a packed record is damaged");
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK; // gone since the run's records were listed: no cells
    } else {
        rc = sqlite3_errcode(db);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_OK)
        return rc;
    // A record larger than the whole bound is returned without being cached.
    if (record->bytes() <= kReadCacheBytes) {
        // The entry being replaced, such as one read without texts, leaves first so that its bytes
        // are not counted twice.
        if (auto it = readCache.find({key, first}); it != readCache.end()) {
            readBytes -= it->second->bytes();
            readCache.erase(it);
        }
        // Full: the records of other runs of positions go first, since reads by row ask every group
        // of one run in turn; then, if that is not room enough, all of them.
        if (readBytes + record->bytes() > kReadCacheBytes) {
            for (auto it = readCache.begin(); it != readCache.end();) {
                // Keys are (key, first); the entries with the same first as the run being read
                // stay.
                if (it->first.second != first) {
                    readBytes -= it->second->bytes();
                    it = readCache.erase(it);
                } else {
                    ++it;
                }
            }
            if (readBytes + record->bytes() > kReadCacheBytes)
                clearReadCache();
        }
        readCache[{key, first}] = record;
        readBytes += record->bytes();
        // This holds because the record fits within the bound, and the cache was emptied when the
        // record did not fit beside the rest.
        assert(readBytes <= kReadCacheBytes);
    }
    out = std::move(record);
    return SQLITE_OK;
}

int Vtab::flush() {
    // When nothing is dirty, the read cache and its stamp are left untouched.
    bool any = false;
    for (const auto& [k, d] : cache)
        any = any || d.dirty;
    if (!any)
        return SQLITE_OK;
    // The records written here leave the read cache; the others stay as they were read.
    checkReadCache();
    // On every exit from here on, error returns included, readStamp takes the current stamp.
    struct Restamp {
        Vtab& tab;
        ~Restamp() { tab.readStamp = tab.currentStamp(); }
    } restamp{*this};
    PackedRecordWriter w;
    for (auto& [k, d] : cache) {
        if (!d.dirty)
            continue;
        // The record about to be rewritten leaves the read cache, because its stored blobs are
        // being replaced.
        if (auto it = readCache.find(k); it != readCache.end()) {
            readBytes -= it->second->bytes();
            readCache.erase(it);
        }
        w.clear();
        // Id 0 marks an empty position. Going by index keeps the writer's positions increasing, as
        // add asserts.
        for (size_t i = 0; i < d.ids.size(); ++i)
            if (d.ids[i]) {
                std::string_view t(d.texts[i]);
                w.add(static_cast<int64_t>(i), d.ids[i], d.nulls[i] ? nullptr : &t);
            }
        sqlite3_stmt* s;
        // A record left with no object is deleted, as the format requires.
        if (w.empty()) {
            s = statement("DELETE FROM " + quotedIdentifier(shape->records) +
                          " WHERE \"key\" = ?1 AND \"first\" = ?2");
        } else {
            s = statement("INSERT OR REPLACE INTO " + quotedIdentifier(shape->records) +
                          " (\"key\", \"first\", \"ids\", \"texts\") VALUES (?1, ?2, ?3, ?4)");
        }
        if (!s)
            return SQLITE_ERROR;
        sqlite3_bind_int64(s, 1, k.first);
        sqlite3_bind_int64(s, 2, k.second);
        if (!w.empty()) {
            std::string ids = w.ids();
            // The ids string is local, so SQLite copies it (SQLITE_TRANSIENT). The texts belong to
            // w, which stays unchanged until after the step and reset.
            sqlite3_bind_blob(s, 3, ids.data(), static_cast<int>(ids.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(s, 4, w.texts().data(), static_cast<int>(w.texts().size()), SQLITE_STATIC);
        }
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        // A failure stops the flush: the records written before it are clean, while this one and
        // those after it stay dirty. A zero error code still returns SQLITE_ERROR.
        if (rc != SQLITE_DONE) {
            rc = sqlite3_errcode(db);
            setError(sqlite3_errmsg(db));
            return rc ? rc : SQLITE_ERROR;
        }
        d.dirty = false;
    }
    return SQLITE_OK;
}

// Column 0 (the id) must be a positive integer, the group and position integers from 0 to kMaxKey,
// the value a text or null, and every other column null. A row with position -1, or with any other
// attribute set, goes to the loose table.
bool packableValues(const Shape& shape, sqlite3_value** values) {
    const size_t n = shape.columns.size();
    for (size_t c = 0; c < n; ++c) {
        sqlite3_value* v = values[c];
        const int type = sqlite3_value_type(v);
        if (static_cast<int>(c) == 0 || static_cast<int>(c) == shape.group ||
            static_cast<int>(c) == shape.position) {
            if (type != SQLITE_INTEGER)
                return false;
            int64_t i = sqlite3_value_int64(v);
            if (c == 0 ? i <= 0 : (i < 0 || i > kMaxKey))
                return false;
        } else if (static_cast<int>(c) == shape.value) {
            if (type != SQLITE_NULL && type != SQLITE_TEXT)
                return false;
        } else if (type != SQLITE_NULL) {
            return false;
        }
    }
    return true;
}

int Vtab::stepLooseWrite(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE)
        return SQLITE_OK;
    setError(sqlite3_errmsg(db));
    return sqlite3_extended_errcode(db);
}

int Vtab::looseInsert(sqlite3_value** values, sqlite3_int64* rowid) {
    std::string cols, marks;
    for (size_t c = 0; c < shape->columns.size(); ++c) {
        cols += (c ? ", " : "") + quotedIdentifier(shape->columns[c]);
        marks += c ? ", ?" : "?";
    }
    sqlite3_stmt* s =
        statement("INSERT INTO " + quotedIdentifier(shape->loose) + " (" + cols + ") VALUES (" + marks + ")");
    if (!s)
        return SQLITE_ERROR;
    for (size_t c = 0; c < shape->columns.size(); ++c)
        sqlite3_bind_value(s, static_cast<int>(c + 1), values[c]);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        rc = sqlite3_extended_errcode(db);
        setError(sqlite3_errmsg(db));
        return rc ? rc : SQLITE_ERROR;
    }
    *rowid = -1 - sqlite3_last_insert_rowid(db);
    return SQLITE_OK;
}

// A packable row goes into its decoded record unless its position there is already taken. A taken
// position, or an unpackable row, is inserted loose.
int Vtab::insert(sqlite3_value** values, sqlite3_int64* rowid) {
    if (packable(values)) {
        const int64_t key = sqlite3_value_int64(values[shape->group]);
        const int64_t position = sqlite3_value_int64(values[shape->position]);
        const int64_t first = firstOf(position, shape->runLength);
        Decoded* d = nullptr;
        if (int rc = load(key, first, d); rc != SQLITE_OK)
            return rc;
        const auto i = static_cast<size_t>(position - first);
        d->ensure(i + 1);
        if (!d->ids[i]) {
            d->ids[i] = sqlite3_value_int64(values[0]);
            sqlite3_value* v = values[shape->value];
            d->nulls[i] = sqlite3_value_type(v) == SQLITE_NULL;
            // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that
            // of the UTF-8 text; a null value stores an empty text.
            d->texts[i].assign(reinterpret_cast<const char*>(
                                   sqlite3_value_text(v) ? sqlite3_value_text(v)
                                                         : reinterpret_cast<const unsigned char*>("")),
                               static_cast<size_t>(sqlite3_value_bytes(v)));
            d->dirty = true;
            // The new cell counts toward load's bound.
            ++cachedCells;
            *rowid = packedRowid(key, position);
            return SQLITE_OK;
        }
    }
    return looseInsert(values, rowid);
}

// Clears one packed position: id 0 marks it empty and the text's memory is released. A position
// that holds nothing is left alone, but its record is still loaded and cached.
int Vtab::removePacked(int64_t key, int64_t position) {
    Decoded* d = nullptr;
    if (int rc = load(key, firstOf(position, shape->runLength), d); rc != SQLITE_OK)
        return rc;
    const auto i = static_cast<size_t>(position - firstOf(position, shape->runLength));
    if (i < d->ids.size() && d->ids[i]) {
        d->ids[i] = 0;
        d->texts[i].clear();
        d->texts[i].shrink_to_fit();
        d->nulls[i] = 0;
        d->dirty = true;
    }
    return SQLITE_OK;
}

namespace {

// A rollback also undoes what this connection wrote to the records directly, beside the tables (its
// own writes through them reach xRollback): the records it read since may hold such writes, and a
// later read must not find them, even when a new transaction has begun before it.
void dropReadsOnRollback(void* db) {
    // Called with the connection that xConnect passed to sqlite3_rollback_hook; empties the read
    // cache of each of that connection's Vtabs.
    std::lock_guard lock(openMutex);
    auto range = openTables().equal_range(static_cast<sqlite3*>(db));
    for (auto it = range.first; it != range.second; ++it)
        it->second->clearReadCache();
}

// Makes one Vtab per connect of a shape's module; aux is the Shape that registerOn gave the
// module. Each connect sets the rollback hook again with the same function and connection,
// replacing any hook the connection had.
int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    const auto* shape = static_cast<const Shape*>(aux);
    if (int rc = sqlite3_declare_vtab(db, shape->declaration.c_str()); rc != SQLITE_OK)
        return rc;
    auto* tab = new Vtab();
    tab->shape = shape;
    tab->db = db;
    {
        std::lock_guard lock(openMutex);
        openTables().emplace(db, tab);
    }
    sqlite3_rollback_hook(db, dropReadsOnRollback, db);
    *out = tab;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* t) {
    // This also serves as xDestroy. Only this Vtab's entry leaves openTables, and its caches go
    // with it.
    auto* tab = static_cast<Vtab*>(t);
    {
        std::lock_guard lock(openMutex);
        auto range = openTables().equal_range(tab->db);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == tab) {
                openTables().erase(it);
                break;
            }
    }
    delete tab;
    return SQLITE_OK;
}

// With argc 1, the call deletes rowid argv[0]; a null argv[0] means an insert; otherwise argv[0]
// is the old rowid and argv + 2 holds the new columns. A packed row that stays at its key and
// position is rewritten in its record, and a loose row that stays unpackable is updated in place.
// Anything else is deleted and inserted again, so a row may move between packed and loose.
int xUpdate(sqlite3_vtab* t, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* tab = static_cast<Vtab*>(t);
    const Shape& shape = *tab->shape;
    auto removeOld = [&](sqlite3_int64 old) -> int {
        if (old >= 0)
            return tab->removePacked(old >> 31, old & kMaxKey);
        sqlite3_stmt* s =
            tab->statement("DELETE FROM " + quotedIdentifier(shape.loose) + " WHERE \"id\" = ?1");
        if (!s)
            return SQLITE_ERROR;
        // Rowid -6 is loose id 5.
        sqlite3_bind_int64(s, 1, -1 - old);
        return tab->stepLooseWrite(s);
    };
    if (argc == 1)
        return removeOld(sqlite3_value_int64(argv[0]));
    sqlite3_value** values = argv + 2;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return tab->insert(values, rowid);
    const sqlite3_int64 old = sqlite3_value_int64(argv[0]);
    if (old >= 0 && tab->packable(values)) {
        const int64_t key = sqlite3_value_int64(values[shape.group]),
                      position = sqlite3_value_int64(values[shape.position]);
        // Only a row whose new key and position give back its old rowid is changed in place, and
        // its id and value overwrite the cell.
        if (packedRowid(key, position) == old) {
            Decoded* d = nullptr;
            const int64_t first = firstOf(position, shape.runLength);
            if (int rc = tab->load(key, first, d); rc != SQLITE_OK)
                return rc;
            const auto i = static_cast<size_t>(position - first);
            d->ensure(i + 1);
            sqlite3_value* v = values[shape.value];
            d->ids[i] = sqlite3_value_int64(values[0]);
            d->nulls[i] = sqlite3_value_type(v) == SQLITE_NULL;
            const unsigned char* text = sqlite3_value_text(v);
            d->texts[i].assign(text ? reinterpret_cast<const char*>(text) : "",
                               static_cast<size_t>(sqlite3_value_bytes(v)));
            d->dirty = true;
            return SQLITE_OK;
        }
    }
    if (old < 0 && !tab->packable(values)) {
        // A loose row stays loose: rewrite it in place (its id may change).
        std::string sets;
        for (size_t c = 0; c < shape.columns.size(); ++c)
            sets += (c ? ", " : "") + quotedIdentifier(shape.columns[c]) + " = ?" + std::to_string(c + 1);
        sqlite3_stmt* s = tab->statement("UPDATE " + quotedIdentifier(shape.loose) + " SET " + sets +
                                         " WHERE \"id\" = ?" + std::to_string(shape.columns.size() + 1));
        if (!s)
            return SQLITE_ERROR;
        for (size_t c = 0; c < shape.columns.size(); ++c)
            sqlite3_bind_value(s, static_cast<int>(c + 1), values[c]);
        // The last parameter, after one per column, is the loose id.
        sqlite3_bind_int64(s, static_cast<int>(shape.columns.size() + 1), -1 - old);
        return tab->stepLooseWrite(s);
    }
    if (int rc = removeOld(old); rc != SQLITE_OK)
        return rc;
    sqlite3_int64 ignored = 0;
    return tab->insert(values, &ignored);
}

int xBegin(sqlite3_vtab*) {
    // There is nothing to start: changes are held decoded and are written only by flush.
    return SQLITE_OK;
}

int xSync(sqlite3_vtab* t) {
    // xSync runs in the first phase of a commit, so the held changes reach the records inside the
    // committing transaction.
    return static_cast<Vtab*>(t)->flush();
}

int xCommit(sqlite3_vtab* t) {
    // By now xSync has written the changes. The decoded records are dropped, while the read cache
    // stays.
    auto* tab = static_cast<Vtab*>(t);
    tab->cache.clear();
    tab->cachedCells = 0;
    return SQLITE_OK;
}

int xRollback(sqlite3_vtab* t) {
    // A rollback also empties the read cache, and then, through xCommit, drops the decoded records
    // without writing them.
    static_cast<Vtab*>(t)->clearReadCache();
    return xCommit(t);
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = nullptr; // eponymous only: the table exists in every connection under the entity's name
    m.xConnect = xConnect;
    addCursorMethods(m);
    m.xDisconnect = xDisconnect;
    // xDestroy is xDisconnect.
    m.xDestroy = xDisconnect;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    return m;
}

const sqlite3_module packedModule = makeModule();

// Runs as an auto extension on every connection opened after registration. It gives each shape a
// module under its entity's name, so the eponymous table bears that name, and adds packed_append
// with six arguments, which SQLITE_DIRECTONLY keeps out of triggers and views. Failures are not
// reported.
int registerOn(sqlite3* db, const char**, const sqlite3_api_routines*) {
    std::lock_guard lock(registryLock());
    for (const auto& shape : registry())
        sqlite3_create_module_v2(db, shape->name.c_str(), &packedModule, shape.get(), nullptr);
    sqlite3_create_function_v2(db, "packed_append", 6, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, packedAppend,
                               nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

} // namespace

// Builds one Shape for each packed entity not yet known. Column 0 is id and the slots follow, so
// group, position and value are slot indices plus 1. The declaration reads CREATE TABLE x("id"
// INTEGER, ...) with each slot's SQL type.
void registerPackedEntities(const Schema& schema) {
    bool added = false;
    {
        std::lock_guard lock(registryLock());
        for (const auto& e : schema.entities) {
            if (!e.packed)
                continue;
            bool known = false;
            for (const auto& s : registry())
                known = known || s->name == e.name;
            if (known)
                continue;
            auto shape = std::make_unique<Shape>();
            shape->name = e.name;
            shape->columns.push_back("id");
            shape->types.push_back("INTEGER");
            for (int slot = 0; slot < e.slotCount(); ++slot) {
                shape->columns.push_back(e.slotName(slot));
                shape->types.push_back(e.slotSqlType(slot));
            }
            shape->group = e.slot(e.packed->group) + 1;
            shape->position = e.slot(e.packed->position) + 1;
            shape->value = e.slot(e.packed->value) + 1;
            // A runLength below 1 becomes 1.
            shape->runLength = std::max(1, e.packed->runLength);
            shape->records = packedRecordsTable(e);
            shape->loose = packedLooseTable(e);
            shape->declaration = "CREATE TABLE x(";
            for (size_t i = 0; i < shape->columns.size(); ++i)
                shape->declaration +=
                    (i ? ", " : "") + quotedIdentifier(shape->columns[i]) + " " + shape->types[i];
            shape->declaration += ")";
            registry().push_back(std::move(shape));
            added = true;
        }
    }
    static std::once_flag once;
    // The auto extension is installed once per process, and only after a shape was added;
    // connections that are already open do not get the tables.
    if (added)
        std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerOn)); });
}

int flushPackedRecords(sqlite3* db) {
    // The Vtab pointers are copied under openMutex and flushed outside it; the first failure stops
    // the rest.
    std::vector<Vtab*> tabs;
    {
        std::lock_guard lock(openMutex);
        auto range = openTables().equal_range(db);
        for (auto it = range.first; it != range.second; ++it)
            tabs.push_back(it->second);
    }
    for (auto* tab : tabs)
        if (int rc = tab->flush(); rc != SQLITE_OK)
            return rc;
    return SQLITE_OK;
}

} // namespace store
