// Whole records written at once: the SQL function packed_append, through which an import stores a
// column's cells a run at a time, and the packing of an ordinary table's rows into records.
#include "platform/store/PackedTable.h"
#include "platform/store/PackedTableParts.h"
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// ---------------------------------------------------------------------------------------------------
// packed_append(entity, key, firstPosition, firstId, idStep, texts): see PackedTable.h.
// Each step reports its own error on the function's context and answers false when it did.

namespace {

// The function's arguments: the entity, the group, the first object's position and id, the step from
// one id to the next, and the objects' texts.
struct AppendArguments {
    const Shape* shape = nullptr;
    int64_t key = 0, firstPosition = 0, firstId = 0, step = 0;
    std::string_view incoming;
};

bool readAppendArguments(sqlite3_context* context, sqlite3_value** argv, AppendArguments& out) {
    out.shape = shapeNamed(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    if (!out.shape) {
        sqlite3_result_error(context, "packed_append: no packed entity of that name", -1);
        return false;
    }
    for (int i = 1; i <= 4; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_INTEGER) {
            sqlite3_result_error(context, "packed_append: a key, position or id that is not an integer", -1);
            return false;
        }
    out.key = sqlite3_value_int64(argv[1]);
    out.firstPosition = sqlite3_value_int64(argv[2]);
    out.firstId = sqlite3_value_int64(argv[3]);
    out.step = sqlite3_value_int64(argv[4]);
    out.incoming = std::string_view(static_cast<const char*>(sqlite3_value_blob(argv[5])),
                                    static_cast<size_t>(sqlite3_value_bytes(argv[5])));
    return true;
}

// What one walk through the incoming texts found. It checks them and counts the objects, noting only
// where each record's run of them begins: an object's position and id follow from its index, and the
// objects themselves are decoded only where a record must be merged.
struct IncomingRuns {
    std::vector<size_t> starts; // the byte offset of each record's run, then the end
    int64_t count = 0;
    // Whether every length is written in its shortest form, as a record writer writes it: then a run of
    // the incoming texts is already a record's texts, byte for byte.
    bool shortest = true;
};

// Where each record's objects begin among texts declared by this process's code (then the end), when they
// reach no further than the record after the first (of `firstObjects` objects) and their mark tells where
// that one's begin.
std::optional<std::vector<size_t>> declaredStarts(const AppendArguments& a, int64_t firstObjects,
                                                  int64_t& count) {
    const DeclaredPackedTexts* declared = DeclaredPackedTexts::of(a.incoming);
    if (!declared)
        return std::nullopt;
    const auto n = static_cast<int64_t>(declared->count());
    if (n <= firstObjects) {
        count = n;
        return std::vector<size_t>{0, a.incoming.size()};
    }
    const auto& mark = declared->mark();
    if (n > firstObjects + a.shape->runLength || !mark || static_cast<int64_t>(mark->first) != firstObjects)
        return std::nullopt;
    count = n;
    return std::vector<size_t>{0, mark->second, a.incoming.size()};
}

bool walkIncoming(sqlite3_context* context, const AppendArguments& a, IncomingRuns& out) {
    const int64_t runLength = a.shape->runLength;
    out.starts.clear();
    out.starts.push_back(0);
    auto* const begin = reinterpret_cast<const unsigned char*>(a.incoming.data());
    auto* p = begin;
    auto* end = p + a.incoming.size();
    // The index of the next object that starts a record (positions are consecutive from firstPosition).
    const int64_t startRem = a.firstPosition >= 0 ? a.firstPosition % runLength : 0;
    int64_t nextMark = startRem == 0 ? runLength : runLength - startRem;
    int64_t i = 0;
    bool shortest = true, damaged = false;
    int64_t declaredCount = 0;
    const auto declared = declaredStarts(a, nextMark, declaredCount);
#ifdef NDEBUG
    // Builds that check walk through them all the same, and compare.
    if (declared) {
        out.starts = *declared;
        out.starts.pop_back();
        i = declaredCount;
        p = end;
    }
#endif
    // Every cell of an import passes here on the thread that stores: the usual length, below 128, is
    // taken in one step, in a short loop up to the next record's first object.
    while (p < end) {
        if (i == nextMark) {
            out.starts.push_back(static_cast<size_t>(p - begin));
            nextMark += runLength;
        }
        // While 128 bytes are left, no such text can run past the end: no check for it.
        if (end - p >= 128) {
            const unsigned char* q = p;
            const unsigned char* const safe = end - 128;
            int64_t left = nextMark - i;
            while (left > 0 && q < safe) {
                const unsigned v = *q;
                if (v >= 0x80)
                    break;
                q += v + (v == 0);
                --left;
            }
            i = nextMark - left;
            p = q;
        }
        for (; i < nextMark && p < end && *p < 0x80; ++i) {
            const size_t step = *p + (*p == 0);
            if (step > static_cast<size_t>(end - p)) {
                damaged = true;
                break;
            }
            p += step;
        }
        if (damaged)
            break;
        if (p == end || i == nextMark)
            continue;
        uint64_t v = 0;
        if (!readVarint(p, end, v)) {
            damaged = true;
            break;
        }
        shortest = shortest && p[-1] != 0;
        if (v > 0 && static_cast<uint64_t>(end - p) < v - 1) {
            damaged = true;
            break;
        }
        if (v > 0)
            p += v - 1;
        ++i;
    }
    if (damaged) {
        sqlite3_result_error(context, "packed_append: damaged texts", -1);
        return false;
    }
    out.count = i;
    out.shortest = shortest;
    out.starts.push_back(a.incoming.size());
    assert(!declared || (*declared == out.starts && declaredCount == i && shortest));
    // Positions and ids go from the first object's in equal steps: the last object's are the furthest.
    int64_t position, id, offset;
    if (i > 0 &&
        (__builtin_add_overflow(a.firstPosition, i - 1, &position) ||
         __builtin_mul_overflow(i - 1, a.step, &offset) || __builtin_add_overflow(a.firstId, offset, &id))) {
        sqlite3_result_error(context, "packed_append: a position or id out of range", -1);
        return false;
    }
    if (out.count > 0 && (a.firstId <= 0 || a.firstId + (out.count - 1) * a.step <= 0)) {
        sqlite3_result_error(context, "packed_append: an id out of range", -1);
        return false;
    }
    return true;
}

// An incoming object, decoded.
struct Incoming {
    int64_t position, id;
    bool null;
    std::string_view text;
};

// The objects from index i0 whose texts are the bytes [from, to) of the incoming texts (checked by
// walkIncoming), added to `out`.
void decodeIncoming(const AppendArguments& a, int64_t i0, size_t from, size_t to,
                    std::vector<Incoming>& out) {
    auto* p = reinterpret_cast<const unsigned char*>(a.incoming.data()) + from;
    auto* const end = reinterpret_cast<const unsigned char*>(a.incoming.data()) + to;
    for (int64_t i = i0; p < end; ++i) {
        uint64_t v;
        [[maybe_unused]] const bool read = readVarint(p, end, v);
        assert(read && (v == 0 || static_cast<uint64_t>(end - p) >= v - 1));
        Incoming o{a.firstPosition + i, a.firstId + i * a.step, v == 0, {}};
        if (v > 0) {
            o.text = std::string_view(reinterpret_cast<const char*>(p), v - 1);
            p += v - 1;
        }
        out.push_back(o);
    }
}

// Reports the connection's last error as the function's.
void failWithConnection(sqlite3_context* context, sqlite3* db) {
    sqlite3_result_error(context, sqlite3_errmsg(db), -1);
    sqlite3_result_error_code(context,
                              sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : SQLITE_ERROR);
}

// What this connection holds decoded of the entity is written first and forgotten: its records change.
// Answers one of the connection's open tables of the entity in `open` (null when none is open).
bool writeBackHeld(sqlite3_context* context, sqlite3* db, const Shape* shape, Vtab*& open) {
    std::vector<Vtab*> tabs;
    {
        std::lock_guard lock(openMutex);
        auto range = openTables().equal_range(db);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second->shape == shape)
                tabs.push_back(it->second);
    }
    open = tabs.empty() ? nullptr : tabs.front();
    for (auto* tab : tabs) {
        if (int rc = tab->flush(); rc != SQLITE_OK) {
            sqlite3_result_error_code(context, rc);
            return false;
        }
        tab->cache.clear();
        tab->cachedCells = 0;
    }
    return true;
}

// The statements that read and write the entity's records. An import appends to every column's
// records in turn, thousands of calls: the connection's open table of the entity keeps the statements
// from one call to the next (and finalizes them when the connection closes); without one they are made
// for the call.
struct AppendStatements {
    StatementHandle ownRead, ownWrite;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
};

bool prepareAppend(sqlite3_context* context, sqlite3* db, const Shape& shape, Vtab* open,
                   AppendStatements& out) {
    const std::string records = quotedIdentifier(shape.records);
    const std::string readSql =
        "SELECT \"ids\", \"texts\" FROM " + records + " WHERE \"key\" = ?1 AND \"first\" = ?2";
    const std::string writeSql = "INSERT OR REPLACE INTO " + records +
                                 " (\"key\", \"first\", \"ids\", \"texts\") VALUES (?1, ?2, ?3, ?4)";
    if (open) {
        out.read = open->statement(readSql);
        out.write = out.read ? open->statement(writeSql) : nullptr;
    } else if (prepareStatement(db, readSql, out.ownRead) == SQLITE_OK &&
               prepareStatement(db, writeSql, out.ownWrite) == SQLITE_OK) {
        out.read = out.ownRead.get();
        out.write = out.ownWrite.get();
    }
    if (!out.read || !out.write) {
        failWithConnection(context, db);
        return false;
    }
    return true;
}

// What the append reuses from one call to the next on a thread: the walk, the objects of the record at
// hand, the objects to keep loose, and the record written.
struct AppendScratch {
    IncomingRuns runs;
    std::vector<PackedCell> existing;
    std::string oldIds, oldTexts;
    std::vector<Incoming> displaced, merged;
    PackedRecordWriter writer;
};

// One record the incoming objects reach: its group's run from position `first`, and the incoming objects
// of indexes [at, end) in it, whose texts are the bytes [from, to).
struct RecordRun {
    int64_t first, at, end;
    size_t from, to;
};

// Reads the objects the record holds into scratch.existing (none when there is no record).
bool readExistingRecord(sqlite3_context* context, sqlite3* db, const AppendArguments& a,
                        AppendStatements& statements, int64_t first, AppendScratch& scratch) {
    scratch.existing.clear();
    sqlite3_stmt* read = statements.read;
    sqlite3_reset(read);
    std::string_view ids, texts;
    int rc = stepRecord(read, a.key, first, ids, texts);
    if (rc == SQLITE_ROW) {
        // Copied: the cells point into the texts after the statement is reset.
        scratch.oldIds.assign(ids);
        scratch.oldTexts.assign(texts);
        if (!decodePackedRecord(0, scratch.oldIds, scratch.oldTexts, a.shape->runLength, scratch.existing)) {
            sqlite3_result_error(context, "a packed record is damaged", -1);
            sqlite3_result_error_code(context, SQLITE_CORRUPT);
            return false;
        }
    } else if (rc != SQLITE_DONE) {
        failWithConnection(context, db);
        return false;
    }
    sqlite3_reset(read);
    return true;
}

// Puts the record's objects into scratch.writer: those it holds with the incoming ones of its run. An
// object already at a position keeps it; the incoming one goes to scratch.displaced.
void mergeRecord(const AppendArguments& a, const RecordRun& r, AppendScratch& scratch) {
    PackedRecordWriter& w = scratch.writer;
    const std::vector<PackedCell>& existing = scratch.existing;
    w.clear();
    size_t e = 0;
    auto addExisting = [&] {
        const PackedCell& c = existing[e++];
        w.add(c.position, c.id, c.null ? nullptr : &c.text);
    };
    const int64_t firstRel = a.firstPosition + r.at - r.first;
    if (scratch.runs.shortest && (existing.empty() || existing.back().position < firstRel)) {
        // The objects come after every one the record holds (a new record, or an import's next rows
        // of one): its texts are the incoming bytes as they stand after its own, its ids one run more.
        while (e < existing.size())
            addExisting();
        w.addRun(firstRel, r.end - r.at, a.firstId + r.at * a.step, a.step,
                 a.incoming.substr(r.from, r.to - r.from));
        return;
    }
    // Merged by position.
    scratch.merged.clear();
    decodeIncoming(a, r.at, r.from, r.to, scratch.merged);
    for (const Incoming& o : scratch.merged) {
        const int64_t rel = o.position - r.first;
        while (e < existing.size() && existing[e].position < rel)
            addExisting();
        if (e < existing.size() && existing[e].position == rel) {
            scratch.displaced.push_back(o);
            continue;
        }
        w.add(rel, o.id, o.null ? nullptr : &o.text);
    }
    while (e < existing.size())
        addExisting();
}

bool writeRecord(sqlite3_context* context, sqlite3* db, sqlite3_stmt* write, int64_t key, int64_t first,
                 const PackedRecordWriter& w) {
    const std::string ids = w.ids();
    sqlite3_bind_int64(write, 1, key);
    sqlite3_bind_int64(write, 2, first);
    sqlite3_bind_blob(write, 3, ids.data(), static_cast<int>(ids.size()), SQLITE_STATIC);
    sqlite3_bind_blob(write, 4, w.texts().data(), static_cast<int>(w.texts().size()), SQLITE_STATIC);
    const int rc = sqlite3_step(write);
    sqlite3_reset(write);
    // The statement may be kept for later calls: it must not point at the writer's memory.
    sqlite3_clear_bindings(write);
    if (rc != SQLITE_DONE) {
        failWithConnection(context, db);
        return false;
    }
    return true;
}

// Reads, merges and writes each record the incoming objects reach, in position order.
bool packIncoming(sqlite3_context* context, sqlite3* db, const AppendArguments& a,
                  AppendStatements& statements, AppendScratch& scratch) {
    const int64_t runLength = a.shape->runLength;
    const int64_t n = scratch.runs.count;
    size_t run = 0; // the record's run, in scratch.runs.starts
    for (int64_t at = 0; at < n; ++run) {
        const int64_t first = firstOf(a.firstPosition + at, runLength);
        assert(run + 1 < scratch.runs.starts.size());
        const RecordRun r{first, at, std::min(n, first + runLength - a.firstPosition),
                          scratch.runs.starts[run], scratch.runs.starts[run + 1]};
        if (!readExistingRecord(context, db, a, statements, first, scratch))
            return false;
        mergeRecord(a, r, scratch);
        if (!writeRecord(context, db, statements.write, a.key, first, scratch.writer))
            return false;
        at = r.end;
    }
    return true;
}

// Keeps the objects no record took as loose rows.
bool keepLoose(sqlite3_context* context, sqlite3* db, const AppendArguments& a,
               const std::vector<Incoming>& displaced) {
    if (displaced.empty())
        return true;
    const Shape& shape = *a.shape;
    std::string cols, marks;
    for (size_t c = 0; c < shape.columns.size(); ++c) {
        cols += (c ? ", " : "") + quotedIdentifier(shape.columns[c]);
        marks += c ? ", ?" : "?";
    }
    StatementHandle loose;
    if (prepareStatement(
            db, "INSERT INTO " + quotedIdentifier(shape.loose) + " (" + cols + ") VALUES (" + marks + ")",
            loose) != SQLITE_OK) {
        failWithConnection(context, db);
        return false;
    }
    for (const Incoming& o : displaced) {
        sqlite3_reset(loose.get());
        sqlite3_clear_bindings(loose.get());
        sqlite3_bind_int64(loose.get(), 1, o.id);
        sqlite3_bind_int64(loose.get(), shape.group + 1, a.key);
        sqlite3_bind_int64(loose.get(), shape.position + 1, o.position);
        if (!o.null)
            sqlite3_bind_text(loose.get(), shape.value + 1, o.text.data(), static_cast<int>(o.text.size()),
                              SQLITE_STATIC);
        if (sqlite3_step(loose.get()) != SQLITE_DONE) {
            failWithConnection(context, db);
            return false;
        }
    }
    return true;
}

} // namespace

namespace {
thread_local DeclaredPackedTexts* declaredTexts = nullptr;
} // namespace

DeclaredPackedTexts::DeclaredPackedTexts(std::string_view bytes, size_t count,
                                         std::optional<std::pair<size_t, size_t>> mark)
    : bytes_(bytes), count_(count), mark_(mark), outer_(std::exchange(declaredTexts, this)) {}

DeclaredPackedTexts::~DeclaredPackedTexts() {
    declaredTexts = outer_;
}

const DeclaredPackedTexts* DeclaredPackedTexts::of(std::string_view bytes) {
    for (const DeclaredPackedTexts* d = declaredTexts; d; d = d->outer_)
        if (!bytes.empty() && d->bytes_.data() == bytes.data() && d->bytes_.size() == bytes.size())
            return d;
    return nullptr;
}

void packedAppend(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(context);
    AppendArguments a;
    if (!readAppendArguments(context, argv, a))
        return;
    thread_local AppendScratch scratch;
    if (!walkIncoming(context, a, scratch.runs))
        return;
    const int64_t n = scratch.runs.count;
    // Objects whose group or positions no record can hold are all kept loose.
    const bool packable =
        a.key >= 0 && a.key <= kMaxKey && a.firstPosition >= 0 && a.firstPosition + n - 1 <= kMaxKey;
    AppendStatements statements;
    Vtab* open = nullptr;
    if (!writeBackHeld(context, db, a.shape, open) || !prepareAppend(context, db, *a.shape, open, statements))
        return;
    scratch.displaced.clear();
    if (!packable)
        decodeIncoming(a, 0, 0, a.incoming.size(), scratch.displaced);
    else if (!packIncoming(context, db, a, statements, scratch))
        return;
    if (!keepLoose(context, db, a, scratch.displaced))
        return;
    sqlite3_result_int64(context, n);
}

namespace {

// The statements that pack an entity's table: its rows read from the source in group, position and id
// order (a column the source lacks read as null), and a record or a loose row written.
struct PackingStatements {
    StatementHandle read, record, loose;
};

int preparePacking(sqlite3* db, const Shape& shape, const Entity& entity, const std::string& source,
                   const std::set<std::string>& present, PackingStatements& out) {
    std::string cols, names, marks;
    for (size_t c = 0; c < shape.columns.size(); ++c) {
        const std::string& name = shape.columns[c];
        cols += std::string(c ? ", " : "") + (present.count(name) ? quotedIdentifier(name) : "NULL");
        names += (c ? ", " : "") + quotedIdentifier(name);
        marks += c ? ", ?" : "?";
    }
    const std::string g = shape.columns[static_cast<size_t>(shape.group)],
                      p = shape.columns[static_cast<size_t>(shape.position)];
    std::string order = " ORDER BY " + (present.count(g) ? quotedIdentifier(g) : "NULL") + ", " +
                        (present.count(p) ? quotedIdentifier(p) : "NULL") + ", \"id\"";
    if (prepareStatement(db,
                         "SELECT " + cols + " FROM " + quotedIdentifier(source) + "." +
                             quotedIdentifier(entity.name) + order,
                         out.read) != SQLITE_OK ||
        prepareStatement(db,
                         "INSERT INTO main." + quotedIdentifier(shape.records) +
                             " (\"key\", \"first\", \"ids\", \"texts\") VALUES (?, ?, ?, ?)",
                         out.record) != SQLITE_OK ||
        prepareStatement(db,
                         "INSERT INTO main." + quotedIdentifier(shape.loose) + " (" + names + ") VALUES (" +
                             marks + ")",
                         out.loose) != SQLITE_OK)
        return sqlite3_errcode(db) ? sqlite3_errcode(db) : SQLITE_ERROR;
    return SQLITE_OK;
}

// The record being filled as the rows come in group and position order: written when a row of another
// record comes, and after the last row.
struct RecordPacker {
    PackedRecordWriter w;
    int64_t key = -1, first = -1, last = -1;

    // Writes the record filled so far (nothing when it holds no object); SQLite's result code.
    int write(sqlite3* db, sqlite3_stmt* record) {
        if (w.empty())
            return SQLITE_OK;
        std::string ids = w.ids();
        sqlite3_bind_int64(record, 1, key);
        sqlite3_bind_int64(record, 2, first);
        sqlite3_bind_blob(record, 3, ids.data(), static_cast<int>(ids.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(record, 4, w.texts().data(), static_cast<int>(w.texts().size()), SQLITE_STATIC);
        int rc = sqlite3_step(record);
        sqlite3_reset(record);
        w.clear();
        return rc == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }

    // Adds a packable row to its record, writing the record before when the row starts another one.
    // `taken` when an object holds the row's position already: the row is then to be kept loose.
    int add(sqlite3* db, sqlite3_stmt* record, const Shape& shape, sqlite3_value** values, bool& taken) {
        const int64_t k = sqlite3_value_int64(values[shape.group]);
        const int64_t pos = sqlite3_value_int64(values[shape.position]);
        const int64_t f = firstOf(pos, shape.runLength);
        if (k != key || f != first) {
            if (int rc = write(db, record); rc != SQLITE_OK)
                return rc;
            key = k;
            first = f;
            last = -1;
        }
        taken = pos == last;
        if (taken)
            return SQLITE_OK;
        sqlite3_value* v = values[shape.value];
        std::string_view text;
        if (sqlite3_value_type(v) != SQLITE_NULL)
            text = std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                    static_cast<size_t>(sqlite3_value_bytes(v)));
        w.add(pos - f, sqlite3_value_int64(values[0]),
              sqlite3_value_type(v) == SQLITE_NULL ? nullptr : &text);
        last = pos;
        return SQLITE_OK;
    }
};

// Writes a row as it is into the loose table; SQLite's result code.
int insertLoose(sqlite3* db, sqlite3_stmt* loose, const std::vector<sqlite3_value*>& values) {
    for (size_t c = 0; c < values.size(); ++c)
        sqlite3_bind_value(loose, static_cast<int>(c + 1), values[c]);
    const int rc = sqlite3_step(loose);
    sqlite3_reset(loose);
    if (rc == SQLITE_DONE)
        return SQLITE_OK;
    return sqlite3_errcode(db) ? sqlite3_errcode(db) : SQLITE_ERROR;
}

} // namespace

int packTable(sqlite3* db, const Entity& entity, const std::string& source,
              const std::set<std::string>& present, std::string& message) {
    const Shape* shape = shapeNamed(entity.name.c_str());
    if (!shape) {
        message = "the entity is not packed";
        return SQLITE_ERROR;
    }
    auto fail = [&](int rc) {
        message = sqlite3_errmsg(db);
        return rc ? rc : SQLITE_ERROR;
    };
    PackingStatements statements;
    if (int rc = preparePacking(db, *shape, entity, source, present, statements); rc != SQLITE_OK)
        return fail(rc);
    sqlite3_stmt* read = statements.read.get();
    RecordPacker packer;
    std::vector<sqlite3_value*> values(shape->columns.size());
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = sqlite3_column_value(read, static_cast<int>(c));
        if (packableValues(*shape, values.data())) {
            bool taken = false;
            if (int e = packer.add(db, statements.record.get(), *shape, values.data(), taken); e != SQLITE_OK)
                return fail(e);
            if (!taken)
                continue;
        }
        if (int e = insertLoose(db, statements.loose.get(), values); e != SQLITE_OK)
            return fail(e);
    }
    if (rc != SQLITE_DONE)
        return fail(rc);
    if (int e = packer.write(db, statements.record.get()); e != SQLITE_OK)
        return fail(e);
    return SQLITE_OK;
}

} // namespace store
