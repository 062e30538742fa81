// What the pieces of the packed tables share: the readers of the record format, the shapes of the
// registered entities, and the virtual table with the records it keeps decoded.
#pragma once

#include "platform/store/PackedTable.h"
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace store {

// ---------------------------------------------------------------------------------------------------
// The record format (PackedRecord.cpp)

inline bool readVarint(const unsigned char*& p, const unsigned char* end, uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p == end)
            return false;
        unsigned char b = *p++;
        v |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

inline int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// One run of a record's ids: `count` objects at consecutive positions from `at` (counted from the
// record's first position) with the ids firstId, firstId + step, ...
struct IdRun {
    int64_t at, count, firstId, step;
};

// Walks the runs of a record's ids in order until `visit` returns false; false when the ids are damaged
// before the walk ends. Records come from files made elsewhere: a run is whole only when its positions
// lie within the record's `runLength` and its ids are all positive, so that nothing computed from them
// can overflow and no record can claim more objects than it has room for.
template <class Visit> bool walkIdRuns(std::string_view ids, int64_t runLength, Visit&& visit) {
    auto* p = reinterpret_cast<const unsigned char*>(ids.data());
    auto* end = p + ids.size();
    int64_t at = 0;
    while (p < end) {
        uint64_t gap, count, id, step;
        if (!readVarint(p, end, gap) || !readVarint(p, end, count) || !readVarint(p, end, id) ||
            !readVarint(p, end, step) || count == 0)
            return false;
        if (gap > static_cast<uint64_t>(runLength - at) ||
            count > static_cast<uint64_t>(runLength - at) - gap)
            return false;
        const int64_t firstId = unzigzag(id), idStep = unzigzag(step);
        int64_t span = 0, lastId = 0;
        if (firstId <= 0 || __builtin_mul_overflow(static_cast<int64_t>(count - 1), idStep, &span) ||
            __builtin_add_overflow(firstId, span, &lastId) || lastId <= 0)
            return false;
        at += static_cast<int64_t>(gap);
        if (!visit(IdRun{at, static_cast<int64_t>(count), firstId, idStep}))
            return true;
        at += static_cast<int64_t>(count);
    }
    return true;
}

// Positions are below 2^31 (they share a row id with their group); a record starts at a multiple of
// its run length. The first position a file gives is checked before anything is added to it.
inline bool validFirst(int64_t first, int64_t runLength) {
    return first >= 0 && runLength > 0 && first % runLength == 0 && first <= (int64_t(1) << 31) - runLength;
}

// The position of the object with the given id in a record's ids, found from the runs without listing
// their objects; nothing when the record does not hold it or its ids are damaged.
// Ids and positions are checked as walkIdRuns checks them, so `wanted` (positive) less an id cannot
// overflow. A damaged record is a failure of its own: not a record without that id.
struct PositionOfId {
    bool damaged = false;
    std::optional<int64_t> position;
};
PositionOfId packedPositionOfId(int64_t first, std::string_view ids, int64_t runLength, int64_t wanted);

// ---------------------------------------------------------------------------------------------------
// Registry (PackedTable.cpp)

struct Shape {
    std::string name;
    std::vector<std::string> columns; // "id", then the slots
    std::vector<std::string> types;
    int group = 0, position = 0, value = 0; // column indexes (slot + 1)
    int64_t runLength = 4096;
    std::string records, loose;
    std::string declaration;
};

// The packed entity registered under `name`; null when there is none.
const Shape* shapeNamed(const char* name);

inline int64_t firstOf(int64_t position, int64_t runLength) {
    assert(position >= 0 && runLength > 0);
    return position - position % runLength; // positions of packed objects are never negative
}

constexpr int64_t kMaxKey = (int64_t(1) << 31) - 1;

inline int64_t packedRowid(int64_t key, int64_t position) {
    assert(position >= 0 && position <= kMaxKey); // the group's bits start above
    return (key << 31) | position;
}

// The bytes of a blob column of the statement's row, valid until the statement moves on.
inline std::string_view columnBytes(sqlite3_stmt* s, int column) {
    return {static_cast<const char*>(sqlite3_column_blob(s, column)),
            static_cast<size_t>(sqlite3_column_bytes(s, column))};
}

// Steps `s`, which selects a record's "ids" (and its "texts", when it has a second column) by its group
// ?1 and first position ?2, for the record of `key` and `first`: SQLITE_ROW with the record's bytes in
// `ids` and `texts` (until `s` is reset), SQLITE_DONE when there is no such record, else the error.
int stepRecord(sqlite3_stmt* s, int64_t key, int64_t first, std::string_view& ids, std::string_view& texts);

// ---------------------------------------------------------------------------------------------------
// The virtual table (PackedTable.cpp; its cursors in PackedCursor.cpp)

struct Decoded {
    std::vector<int64_t> ids; // by position - first; 0: empty
    std::vector<std::string> texts;
    std::vector<uint8_t> nulls;
    bool dirty = false;

    void ensure(size_t n) {
        if (ids.size() < n) {
            ids.resize(n, 0);
            texts.resize(n);
            nulls.resize(n, 0);
        }
    }
};

// A record read for reading, shared by the read cache and the cursors holding its cells. Its ids are
// kept as their runs, which place every cell without decoding it; its cells are decoded in position
// order as far as reads have needed them, so that a read of a run's first rows decodes only those.
class ReadRecord {
  public:
    // False when the ids are damaged.
    bool read(int64_t first, std::string_view ids, std::string_view texts, int64_t runLength,
              bool withTexts) {
        withTexts_ = withTexts;
        texts_.assign(texts);
        runs_.clear();
        cells_.clear();
        count_ = textAt_ = 0;
        good_ = SIZE_MAX;
        return validFirst(first, runLength) && walkIdRuns(ids, runLength, [&](const IdRun& r) {
                   // In position order, which lowerBound's search needs.
                   assert(runs_.empty() || first + r.at >= runs_.back().position + runs_.back().count);
                   runs_.push_back({first + r.at, r.count, r.firstId, r.step, count_});
                   count_ += static_cast<size_t>(r.count);
                   return true;
               });
    }
    bool withTexts() const { return withTexts_; }
    size_t count() const { return count_; }
    // What the record holds in the read cache, the same whatever has been decoded of it.
    size_t bytes() const {
        return texts_.size() + count_ * sizeof(PackedCell) + runs_.size() * sizeof(Run) + 64;
    }

    // The index of the first cell at a position at least p (count() when there is none).
    size_t lowerBound(int64_t p) const {
        auto r = std::lower_bound(runs_.begin(), runs_.end(), p,
                                  [](const Run& run, int64_t q) { return run.position + run.count <= q; });
        if (r == runs_.end())
            return count_;
        return r->index + static_cast<size_t>(std::max<int64_t>(0, p - r->position));
    }
    size_t upperBound(int64_t p) const { return p == INT64_MAX ? count_ : lowerBound(p + 1); }
    int64_t positionAt(size_t i) const {
        const Run& r = runOf(i);
        return r.position + static_cast<int64_t>(i - r.index);
    }
    // Cell i (below count()), decoded with those before it when not yet; null when the texts are
    // damaged before its end. Valid until the next call.
    const PackedCell* cell(size_t i) {
        if (i >= cells_.size())
            decodeThrough(i);
        return i < cells_.size() && i < good_ ? &cells_[i] : nullptr;
    }

  private:
    struct Run {
        int64_t position, count, firstId, step;
        size_t index; // of its first cell
    };
    const Run& runOf(size_t i) const {
        assert(i < count_);
        auto r = std::upper_bound(runs_.begin(), runs_.end(), i,
                                  [](size_t k, const Run& run) { return k < run.index; });
        return *(r - 1);
    }
    void decodeThrough(size_t i) {
        if (good_ != SIZE_MAX || i >= count_)
            return;
        // In steps of a few hundred cells, the cells a read of a window of rows needs next.
        const size_t to = std::min(count_, std::max(i + 1, cells_.size() + 256));
        cells_.reserve(to);
        auto* begin = reinterpret_cast<const unsigned char*>(texts_.data());
        auto* t = begin + textAt_;
        auto* tend = begin + texts_.size();
        for (size_t k = cells_.size(); k < to; ++k) {
            const Run& r = runOf(k);
            const auto offset = static_cast<int64_t>(k - r.index);
            PackedCell c{r.position + offset, r.firstId + offset * r.step, false, {}};
            if (!texts_.empty()) { // an empty texts blob gives the ids alone, every text empty
                uint64_t v;
                if (!readVarint(t, tend, v) || (v > 0 && static_cast<uint64_t>(tend - t) < v - 1)) {
                    good_ = cells_.size(); // the cells before the damage stay readable
                    return;
                }
                if (v == 0) {
                    c.null = true;
                } else {
                    c.text = std::string_view(reinterpret_cast<const char*>(t), v - 1);
                    t += v - 1;
                }
            }
            cells_.push_back(c);
        }
        textAt_ = static_cast<size_t>(t - begin);
        // Every cell decoded: the texts must end with the last one's, or that one cannot be trusted.
        if (cells_.size() == count_ && !texts_.empty() && textAt_ != texts_.size())
            good_ = count_ - 1;
    }

    bool withTexts_ = false;
    std::string texts_;
    std::vector<Run> runs_;
    size_t count_ = 0;
    std::vector<PackedCell> cells_; // the first cells, positions absolute, texts into texts_
    size_t textAt_ = 0;             // where the next cell's text begins
    size_t good_ = SIZE_MAX;        // the cells below this index are whole (all, until damage is found)
};

// What the read cache's records were read under: another connection's commit changes the file's
// data version, this connection's own writes its count of changes, and the end of the write
// transaction they were read in (committed or rolled back) its transaction state.
struct ReadStamp {
    unsigned dataVersion = 0;
    int64_t changes = -1;
    bool inWrite = false;
};

struct Vtab : sqlite3_vtab {
    const Shape* shape = nullptr;
    sqlite3* db = nullptr;
    std::map<std::pair<int64_t, int64_t>, Decoded> cache;
    size_t cachedCells = 0;
    std::map<std::pair<int64_t, int64_t>, std::shared_ptr<ReadRecord>> readCache;
    size_t readBytes = 0;
    ReadStamp readStamp;
    std::unordered_map<std::string, StatementHandle> statements;
    // The cursors' statements between their uses, by SQL text: each query opens a cursor of its own,
    // and preparing its statements anew would cost more than a small window's read.
    std::unordered_multimap<std::string, StatementHandle> idle;
    Vtab* nextOpen = nullptr;

    ~Vtab() {
        // A direct reader's error is never handed to the library, which frees only the ones it reports.
        sqlite3_free(zErrMsg);
    }

    // Makes `s` a statement of `sql` for a cursor, reset and with no bindings: the one it holds when
    // its text is the same, else one kept idle, else a new one (what it held is kept idle).
    int borrow(StatementHandle& s, std::string& current, const std::string& sql) {
        if (s && current == sql) {
            sqlite3_reset(s.get());
            sqlite3_clear_bindings(s.get());
            return SQLITE_OK;
        }
        giveBack(s, current);
        current = sql;
        if (auto it = idle.find(sql); it != idle.end()) {
            s = std::move(it->second);
            idle.erase(it);
            return SQLITE_OK;
        }
        return prepareStatement(db, sql, s, SQLITE_PREPARE_PERSISTENT);
    }
    // Keeps `s` idle for a later cursor (or finalizes it when enough are kept); `s` is empty after.
    void giveBack(StatementHandle& s, std::string& sql) {
        if (!s)
            return;
        constexpr size_t kIdleStatements = 32;
        sqlite3_reset(s.get());
        sqlite3_clear_bindings(s.get());
        if (idle.size() < kIdleStatements)
            idle.emplace(std::move(sql), std::move(s));
        s.reset();
        sql.clear();
    }

    sqlite3_stmt* statement(const std::string& sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) {
            sqlite3_reset(it->second.get());
            sqlite3_clear_bindings(it->second.get());
            return it->second.get();
        }
        StatementHandle s;
        if (prepareStatement(db, sql, s, SQLITE_PREPARE_PERSISTENT) != SQLITE_OK) {
            setError(sqlite3_errmsg(db));
            return nullptr;
        }
        return statements.emplace(sql, std::move(s)).first->second.get();
    }

    void setError(const char* message) {
        sqlite3_free(zErrMsg);
        zErrMsg = sqlite3_mprintf("%s", message);
    }

    ReadStamp currentStamp() const {
        ReadStamp stamp;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &stamp.dataVersion);
        stamp.changes = sqlite3_total_changes64(db);
        stamp.inWrite = sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE;
        return stamp;
    }
    // Drops the decoded records when the file may have changed since they were read.
    void checkReadCache() {
        ReadStamp now = currentStamp();
        const bool same = now.dataVersion == readStamp.dataVersion && now.changes == readStamp.changes &&
                          (!readStamp.inWrite || now.inWrite);
        if (!same)
            clearReadCache();
        readStamp = now;
    }
    void clearReadCache() {
        readCache.clear();
        readBytes = 0;
    }
    int readRecord(int64_t key, int64_t first, bool needText, std::shared_ptr<ReadRecord>& out);
    int flush();
    int load(int64_t key, int64_t first, Decoded*& out);
    int removePacked(int64_t key, int64_t position);
    int insert(sqlite3_value** values, sqlite3_int64* rowid);
    int looseInsert(sqlite3_value** values, sqlite3_int64* rowid);
    // Steps a write of the loose table (a deletion or a change of one row); its error is the table's.
    int stepLooseWrite(sqlite3_stmt* s);
    bool packable(sqlite3_value** values) const;
};

// Whether a row's values (the id, then the slots) can be an object of a record; else it is kept loose.
bool packableValues(const Shape& shape, sqlite3_value** values);

// The vtabs open on each connection, so that flushPackedRecords can find them.
extern std::mutex openMutex;
std::unordered_multimap<sqlite3*, Vtab*>& openTables();

// Sets the module's methods that read through cursors (PackedCursor.cpp): a query's plan and its rows.
void addCursorMethods(sqlite3_module& m);

// The SQL function packed_append (PackedWrites.cpp), made on every connection that has the tables.
void packedAppend(sqlite3_context* context, int, sqlite3_value** argv);

} // namespace store
