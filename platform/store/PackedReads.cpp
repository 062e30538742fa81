// Reads straight from the packed records, without SQL rows: a group's objects, the groups at a run of
// positions, the rows of a window in (position, group) order, and the largest id.
#include "platform/store/PackedTable.h"
#include "platform/store/PackedTableParts.h"
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

int packedMaxId(sqlite3* db, const Entity& entity, int64_t& out) {
    out = 0;
    if (int rc = flushPackedRecords(db); rc != SQLITE_OK)
        return rc;
    StatementHandle s;
    int rc = prepareStatement(db, "SELECT max(\"id\") FROM " + quotedIdentifier(packedLooseTable(entity)), s);
    if (rc == SQLITE_OK && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        out = sqlite3_column_int64(s.get(), 0);
        rc = SQLITE_OK;
    }
    s.reset();
    if (rc != SQLITE_OK)
        return rc;
    rc = prepareStatement(db, "SELECT \"ids\" FROM " + quotedIdentifier(packedRecordsTable(entity)), s);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const bool whole =
            walkIdRuns(columnBytes(s.get(), 0), std::max(1, entity.packed->runLength), [&](const IdRun& r) {
                out = std::max({out, r.firstId, r.firstId + (r.count - 1) * r.step});
                return true;
            });
        if (!whole)
            rc = SQLITE_CORRUPT;
    }
    s.reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

namespace {

// A pass over a whole group reads each of its pages once. On a connection whose page cache holds little
// (a worker's, or any at its first read) the pass keeps that cache small, so that the pages it goes
// through do not each take fresh memory: an analysis of eleven 100,000-row columns goes through 7 MB of
// pages, which a new process would take a page fault at a time. A cache that already holds much (a grid's
// pages, read again as it scrolls) is left as it is.
class OnePassCache {
  public:
    explicit OnePassCache(sqlite3* db) : db_(db) {
        int used = 0, highwater = 0;
        if (sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0) != SQLITE_OK ||
            used > kLittle)
            return;
        StatementHandle s;
        if (prepareStatement(db, "PRAGMA cache_size", s) != SQLITE_OK || sqlite3_step(s.get()) != SQLITE_ROW)
            return;
        const int64_t size = sqlite3_column_int64(s.get(), 0);
        s.reset();
        if (size < 0 && -size <= kPassKiB)
            return;
        if (sqlite3_exec(db, ("PRAGMA cache_size = -" + std::to_string(kPassKiB)).c_str(), nullptr, nullptr,
                         nullptr) == SQLITE_OK)
            size_ = size;
    }
    ~OnePassCache() {
        if (size_)
            sqlite3_exec(db_, ("PRAGMA cache_size = " + std::to_string(*size_)).c_str(), nullptr, nullptr,
                         nullptr);
    }
    OnePassCache(const OnePassCache&) = delete;
    OnePassCache& operator=(const OnePassCache&) = delete;

  private:
    static constexpr int kLittle = 1 << 20;
    static constexpr int64_t kPassKiB = 256;
    sqlite3* db_;
    std::optional<int64_t> size_; // the cache's size before the pass, when the pass changed it
};

// Reads packed records straight from the records table in one snapshot, after this connection's
// changes are written back: first asks whether any loose object matches `looseWhere` (then nothing
// is read and the answer is not complete), then hands each record matching `recordsWhere` to
// `record` as (key, first, ids, texts), in the order of `order`. Both conditions take the same
// arguments. `record` answers false for a damaged record. A read of a whole group keeps a page cache
// that holds little small (OnePassCache).
PackedGroupRead readPackedRecords(sqlite3* db, const Entity& entity, const std::string& recordsWhere,
                                  const std::string& looseWhere, const std::string& order,
                                  const std::vector<int64_t>& arguments,
                                  const std::function<bool(int64_t key, int64_t first, std::string_view ids,
                                                           std::string_view texts)>& record,
                                  bool wholeGroup = false) {
    PackedGroupRead out;
    if (!entity.packed)
        return out;
    if ((out.rc = flushPackedRecords(db)) != SQLITE_OK)
        return out;
    std::optional<OnePassCache> cache;
    if (wholeGroup)
        cache.emplace(db);
    // One snapshot for both reads, unless a transaction already gives one.
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (own && (out.rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return out;
    auto bind = [&](sqlite3_stmt* s) {
        for (size_t i = 0; i < arguments.size(); ++i)
            sqlite3_bind_int64(s, static_cast<int>(i + 1), arguments[i]);
    };
    bool loose = false;
    StatementHandle s;
    out.rc = prepareStatement(db,
                              "SELECT EXISTS (SELECT 1 FROM " + quotedIdentifier(packedLooseTable(entity)) +
                                  " WHERE " + looseWhere + ")",
                              s);
    if (out.rc == SQLITE_OK) {
        bind(s.get());
        out.rc = sqlite3_step(s.get());
        loose = out.rc == SQLITE_ROW && sqlite3_column_int(s.get(), 0) != 0;
        out.rc = out.rc == SQLITE_ROW ? SQLITE_OK : out.rc;
    }
    s.reset();
    if (out.rc == SQLITE_OK && !loose)
        out.rc = prepareStatement(db,
                                  "SELECT \"key\", \"first\", \"ids\", \"texts\" FROM " +
                                      quotedIdentifier(packedRecordsTable(entity)) + " WHERE " +
                                      recordsWhere + " ORDER BY " + order,
                                  s);
    if (s) {
        bind(s.get());
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const int64_t first = sqlite3_column_int64(s.get(), 1);
            if (!validFirst(first, std::max(1, entity.packed->runLength)) ||
                !record(sqlite3_column_int64(s.get(), 0), first, columnBytes(s.get(), 2),
                        columnBytes(s.get(), 3))) {
                rc = SQLITE_CORRUPT;
                break;
            }
        }
        out.rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        s.reset();
    }
    if (own)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    out.complete = out.rc == SQLITE_OK && !loose;
    return out;
}

} // namespace

namespace {

// Each of `count` texts in the form of a record's "texts" handed to `each` as a view and whether it is
// null (a null value as an empty text). False when the bytes do not hold exactly them.
template <class Each> bool walkTexts(std::string_view bytes, size_t count, const Each& each) {
    auto* t = reinterpret_cast<const unsigned char*>(bytes.data());
    auto* const tend = t + bytes.size();
    for (size_t k = 0; k < count; ++k) {
        uint64_t v;
        if (!readVarint(t, tend, v) || static_cast<uint64_t>(tend - t) < (v == 0 ? 0 : v - 1))
            return false;
        const size_t length = v == 0 ? 0 : static_cast<size_t>(v - 1);
        each(std::string_view(reinterpret_cast<const char*>(t), length), v == 0);
        t += length;
    }
    return t == tend;
}

// Views of `count` texts in the form of a record's "texts" (a null value as an empty text), added to
// `out`, with which of them are null where asked. False when the bytes do not hold exactly them.
bool viewTexts(std::string_view bytes, size_t count, std::vector<std::string_view>& out,
               std::vector<bool>* nulls) {
    return walkTexts(bytes, count, [&](std::string_view text, bool null) {
        out.push_back(text);
        if (nulls)
            nulls->push_back(null);
    });
}

// The group's records gathered into `out`, with a view of each object's text when `views` is set.
PackedGroupRead readGroupTexts(sqlite3* db, const Entity& entity, int64_t group, bool withPositions,
                               bool views, PackedGroupTexts& out) {
    out.clear();
    if (!entity.packed)
        return {};
    // The texts blobs are kept as read, end to end; their views are made once every blob is in, since
    // appending may move the bytes. Each record's object count comes from its ids.
    const std::string key = quotedIdentifier(entity.packed->group) + " = ?1";
    PackedGroupRead read = readPackedRecords(
        db, entity, "\"key\" = ?1", key, "\"first\"", {group},
        [&](int64_t, int64_t first, std::string_view ids, std::string_view texts) {
            size_t count = 0;
            const bool whole = walkIdRuns(ids, std::max(1, entity.packed->runLength), [&](const IdRun& r) {
                count += static_cast<size_t>(r.count);
                if (withPositions)
                    for (int64_t k = 0; k < r.count; ++k)
                        out.positions.push_back(first + r.at + k);
                return true;
            });
            if (!whole)
                return false;
            out.records.push_back({out.bytes.size(), out.bytes.size() + texts.size(), count});
            out.bytes.append(texts);
            return true;
        },
        true);
    if (!read.complete) {
        out.clear();
        return read;
    }
    const std::string_view bytes(out.bytes);
    if (!views) {
        // Checked as the views would be, so that a record that cannot be read fails the read here too.
        for (const auto& record : out.records)
            if (!walkTexts(bytes.substr(record.begin, record.end - record.begin), record.count,
                           [](std::string_view, bool) {})) {
                out.clear();
                return {false, SQLITE_CORRUPT};
            }
        return read;
    }
    size_t total = 0;
    for (const auto& record : out.records)
        total += record.count;
    out.texts.reserve(total);
    if (withPositions)
        out.nulls.reserve(total);
    for (const auto& record : out.records)
        if (!viewTexts(bytes.substr(record.begin, record.end - record.begin), record.count, out.texts,
                       withPositions ? &out.nulls : nullptr)) {
            out.clear();
            return {false, SQLITE_CORRUPT};
        }
    return read;
}

} // namespace

PackedGroupRead readPackedGroupTexts(sqlite3* db, const Entity& entity, int64_t group, bool withPositions,
                                     PackedGroupTexts& out) {
    return readGroupTexts(db, entity, group, withPositions, true, out);
}

PackedGroupRead readPackedGroupRecordTexts(sqlite3* db, const Entity& entity, int64_t group,
                                           PackedGroupTexts& out) {
    return readGroupTexts(db, entity, group, false, false, out);
}

void PackedGroupTexts::recordTexts(size_t record, std::vector<std::string_view>& out) const {
    out.clear();
    const Record& r = records[record];
    walkTexts(std::string_view(bytes).substr(r.begin, r.end - r.begin), r.count,
              [&](std::string_view text, bool) { out.push_back(text); });
}

PackedGroupRead
readPackedGroupRecords(sqlite3* db, const Entity& entity, int64_t group,
                       const std::function<void(const std::vector<int64_t>& positions,
                                                const std::vector<std::string_view>& texts)>& each) {
    if (!entity.packed)
        return {};
    const int64_t runLength = std::max(1, entity.packed->runLength);
    std::vector<int64_t> positions;
    std::vector<std::string_view> texts;
    return readPackedRecords(
        db, entity, "\"key\" = ?1", quotedIdentifier(entity.packed->group) + " = ?1", "\"first\"", {group},
        [&](int64_t, int64_t first, std::string_view ids, std::string_view bytes) {
            positions.clear();
            texts.clear();
            const bool whole = walkIdRuns(ids, runLength, [&](const IdRun& r) {
                for (int64_t k = 0; k < r.count; ++k)
                    positions.push_back(first + r.at + k);
                return true;
            });
            if (!whole || !viewTexts(bytes, positions.size(), texts, nullptr))
                return false;
            each(positions, texts);
            return true;
        },
        true);
}

void PackedGroupTexts::clear() {
    bytes.clear();
    records.clear();
    texts.clear();
    positions.clear();
    nulls.clear();
}

PackedGroupRead readPackedGroup(sqlite3* db, const Entity& entity, int64_t group,
                                const std::function<void(int64_t, std::optional<std::string_view>)>& each) {
    PackedGroupTexts read;
    const PackedGroupRead out = readPackedGroupTexts(db, entity, group, true, read);
    // Handed out once the read is over, so that `each` may read the store itself.
    if (out.complete)
        for (size_t k = 0; k < read.texts.size(); ++k)
            each(read.positions[k],
                 read.nulls[k] ? std::nullopt : std::optional<std::string_view>(read.texts[k]));
    return out;
}

PackedGroupRead
readPackedRun(sqlite3* db, const Entity& entity, int64_t position,
              const std::function<void(int64_t group, const std::vector<PackedCell>& cells)>& each) {
    if (!entity.packed || position < 0)
        return {};
    const int64_t runLength = std::max(1, entity.packed->runLength);
    const int64_t first = firstOf(position, runLength);
    std::vector<PackedCell> cells;
    return readPackedRecords(
        db, entity, "\"first\" = ?1",
        quotedIdentifier(entity.packed->position) + " BETWEEN ?1 AND ?1 + " + std::to_string(runLength - 1),
        "\"key\"", {first},
        [&](int64_t key, int64_t recordFirst, std::string_view ids, std::string_view texts) {
            if (!decodePackedRecord(recordFirst, ids, texts, runLength, cells))
                return false;
            each(key, cells);
            return true;
        });
}

namespace {

// The table of the entity on this connection, connected first when no statement has named it yet.
Vtab* openTable(sqlite3* db, const Entity& entity) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            std::lock_guard lock(openMutex);
            auto range = openTables().equal_range(db);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second->shape->name == entity.name)
                    return it->second;
        }
        StatementHandle s;
        prepareStatement(db, "SELECT 1 FROM " + quotedIdentifier(entity.name) + " LIMIT 0", s);
        s.reset();
    }
    return nullptr;
}

// Adds the objects of one run's records (in group order) at the wanted positions to out, in
// (position, group) order, until it holds limit objects.
int addRunRows(std::vector<std::pair<int64_t, std::shared_ptr<ReadRecord>>>& records, int64_t first,
               int64_t runLength, const std::vector<int64_t>* positions, size_t limit,
               const PackedBounds& bounds, PackedRows& out) {
    std::vector<size_t> next(records.size(), 0);
    if (!positions && bounds.positionLow > first)
        for (size_t k = 0; k < records.size(); ++k)
            next[k] = records[k].second->lowerBound(bounds.positionLow);
    const int64_t end = first > INT64_MAX - runLength ? INT64_MAX : first + runLength;
    auto wanted = positions ? std::lower_bound(positions->begin(), positions->end(),
                                               std::max(first, bounds.positionLow))
                            : std::vector<int64_t>::const_iterator{};
    while (out.items.size() < limit) {
        int64_t p = INT64_MAX;
        if (positions) {
            if (wanted == positions->end() || *wanted >= end)
                break;
            p = *wanted++;
        } else {
            for (size_t k = 0; k < records.size(); ++k)
                if (next[k] < records[k].second->count())
                    p = std::min(p, records[k].second->positionAt(next[k]));
            if (p == INT64_MAX)
                break;
        }
        if (p > bounds.positionHigh)
            break;
        for (size_t k = 0; k < records.size() && out.items.size() < limit; ++k) {
            ReadRecord& record = *records[k].second;
            if (positions)
                next[k] = std::max(next[k], record.lowerBound(p));
            if (next[k] >= record.count() || record.positionAt(next[k]) != p)
                continue;
            const PackedCell* cell = record.cell(next[k]++);
            if (!cell)
                return SQLITE_CORRUPT;
            // In (position, group) order: the runs come by first position, their records by group.
            assert(out.items.empty() || out.items.back().position < p ||
                   (out.items.back().position == p && out.items.back().group <= records[k].first));
            out.items.push_back({records[k].first, p, cell->id, static_cast<uint32_t>(out.bytes.size()),
                                 static_cast<uint32_t>(cell->text.size()), cell->null});
            out.bytes.append(cell->text);
        }
    }
    return SQLITE_OK;
}

// The first position of the first run that may hold a wanted row; INT64_MAX when none can.
int64_t firstWantedRun(const std::vector<int64_t>* positions, const PackedBounds& bounds, int64_t runLength) {
    if (bounds.empty())
        return INT64_MAX;
    int64_t from =
        positions
            ? (positions->empty() ? INT64_MAX : firstOf(std::max<int64_t>(0, positions->front()), runLength))
            : 0;
    if (from != INT64_MAX && bounds.positionLow > from)
        from = firstOf(bounds.positionLow, runLength);
    return from;
}

// Reads the wanted rows of the records whose runs (of `runLength` positions) start from `from` up to
// `last` into `out`, one run at a time, until it holds `limit` rows.
int readRunsFrom(Vtab& tab, int64_t runLength, int64_t from, int64_t last,
                 const std::vector<int64_t>* positions, size_t limit, const PackedBounds& bounds,
                 PackedRows& out) {
    sqlite3_stmt* s = tab.statement("SELECT \"key\", \"first\" FROM " + quotedIdentifier(tab.shape->records) +
                                    " WHERE \"first\" >= ?1 ORDER BY \"first\", \"key\"");
    if (!s)
        return SQLITE_ERROR;
    sqlite3_bind_int64(s, 1, from);
    std::vector<std::pair<int64_t, std::shared_ptr<ReadRecord>>> run;
    int64_t runFirst = -1;
    bool checked = false;
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK && out.items.size() < limit) {
        const int step = sqlite3_step(s);
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            rc = step;
            break;
        }
        if (!checked) {
            // The read has begun: the records kept decoded hold only while the file is unchanged.
            tab.checkReadCache();
            checked = true;
        }
        int64_t first = step == SQLITE_ROW ? sqlite3_column_int64(s, 1) : INT64_MAX;
        if (first > last)
            first = INT64_MAX;
        if (first != runFirst && !run.empty()) {
            rc = addRunRows(run, runFirst, runLength, positions, limit, bounds, out);
            run.clear();
        }
        if (first == INT64_MAX || rc != SQLITE_OK)
            break;
        runFirst = first;
        if (positions) {
            auto w = std::lower_bound(positions->begin(), positions->end(), first);
            // As a distance: a damaged record's first position may lie anywhere, even next to the
            // largest integer.
            if (w == positions->end() || uint64_t(*w) - uint64_t(first) >= uint64_t(runLength))
                continue; // no wanted position in this run
        }
        if (const int64_t group = sqlite3_column_int64(s, 0);
            group < bounds.groupLow || group > bounds.groupHigh)
            continue;
        std::shared_ptr<ReadRecord> record;
        rc = tab.readRecord(sqlite3_column_int64(s, 0), first, true, record);
        if (rc == SQLITE_OK && record->count() > 0)
            run.emplace_back(sqlite3_column_int64(s, 0), std::move(record));
    }
    sqlite3_reset(s);
    return rc;
}

// Whether loose objects come into the order among the rows read (or after them, when all `limit` were
// taken): the read cannot stand for the fetch then.
int looseAmongRows(Vtab& tab, const PackedRows& out, size_t limit, bool& loose) {
    const bool full = out.items.size() >= limit;
    const std::string position =
        quotedIdentifier(tab.shape->columns[static_cast<size_t>(tab.shape->position)]);
    sqlite3_stmt* s =
        tab.statement("SELECT EXISTS (SELECT 1 FROM " + quotedIdentifier(tab.shape->loose) +
                      (full ? " WHERE " + position + " IS NULL OR " + position + " <= ?1)" : ")"));
    if (!s)
        return SQLITE_ERROR;
    if (full)
        sqlite3_bind_int64(s, 1, out.items.back().position);
    const int step = sqlite3_step(s);
    loose = step != SQLITE_ROW || sqlite3_column_int(s, 0) != 0;
    sqlite3_reset(s);
    return step == SQLITE_ROW ? SQLITE_OK : step;
}

} // namespace

PackedGroupRead readPackedRows(sqlite3* db, const Entity& entity, const std::vector<int64_t>* positions,
                               size_t limit, PackedRows& out, const PackedBounds& bounds) {
    out.clear();
    PackedGroupRead read;
    if (!entity.packed)
        return read;
    if (limit == 0)
        limit = SIZE_MAX;
    Vtab* tab = openTable(db, entity);
    if (!tab)
        return {false, SQLITE_ERROR};
    if ((read.rc = flushPackedRecords(db)) != SQLITE_OK)
        return read;
    // One snapshot for every read, unless a transaction already gives one.
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (own && (read.rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return read;
    const int64_t runLength = std::max(1, entity.packed->runLength);
    const int64_t from = firstWantedRun(positions, bounds, runLength);
    // No record starting past this holds a wanted position.
    const int64_t last = positions && !positions->empty() ? std::min(positions->back(), bounds.positionHigh)
                                                          : bounds.positionHigh;
    int rc = SQLITE_OK;
    if (from != INT64_MAX)
        rc = readRunsFrom(*tab, runLength, from, last, positions, limit, bounds, out);
    bool loose = false;
    if (rc == SQLITE_OK)
        rc = looseAmongRows(*tab, out, limit, loose);
    if (own)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    read.rc = rc;
    read.complete = rc == SQLITE_OK && !loose;
    if (!read.complete)
        out.clear();
    return read;
}

} // namespace store
