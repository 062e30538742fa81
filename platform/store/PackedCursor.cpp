// The packed tables' reads through SQL: a query's plan from its constraints and order, and the cursor
// that merges the packed objects with the loose rows in that order.
#include "platform/store/PackedTableParts.h"
#include "platform/store/SqliteHandles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store {

namespace {

// ---------------------------------------------------------------------------------------------------
// Cursor: the packed objects and the loose rows, merged in the order asked for.

enum Order { kAnyOrder, kGroupMajor, kPositionMajor };

struct Plan {
    bool haveKey = false;
    int64_t key = 0;
    int64_t keyLo = 0, keyHi = INT64_MAX; // the groups asked for; one group when haveKey
    int64_t posLo = 0, posHi = INT64_MAX;
    bool haveId = false;
    int64_t id = 0;
    bool packedNone = false; // a constraint no packed object meets
    bool needText = true;
    Order order = kAnyOrder;
    // The positions and the groups of an IN list, sorted and without repeats, when one was given
    // (its values that no packed object can hold left out); `firsts` the runs holding the positions.
    std::optional<std::vector<int64_t>> positions, keys;
    std::vector<int64_t> firsts;

    // Whether the record of group key and run first may hold an object asked for.
    bool wants(int64_t key, int64_t first) const {
        return (!keys || std::binary_search(keys->begin(), keys->end(), key)) &&
               (!positions || std::binary_search(firsts.begin(), firsts.end(), first));
    }
};

struct Cursor : sqlite3_vtab_cursor {
    Plan plan;
    // The packed objects of the current record(s).
    struct Item {
        int64_t key, position, id;
        const char* text;
        uint32_t length;
        bool null;
    };
    std::vector<Item> items;
    size_t at = 0;
    std::vector<std::shared_ptr<ReadRecord>> held; // the records items point into
    StatementHandle records;                       // the (key, first) of the records to read
    bool recordsDone = true;
    std::string recordsSql;
    // Position order: the first record of the next run of positions, read ahead, and the records of
    // the present run, each with its next and end cell within the plan, handed out a few positions
    // at a time in (position, group) order.
    bool havePending = false;
    int64_t pendingKey = 0, pendingFirst = 0;
    struct RunRecord {
        int64_t key;
        std::shared_ptr<ReadRecord> record;
        size_t next, end;
    };
    std::vector<RunRecord> run;
    // The loose rows.
    StatementHandle loose;
    std::string looseSql;
    bool looseRow = false;
    bool onLoose = false;
    bool eof = true;
    std::vector<PackedCell> scratch;

    Vtab& vtab() const { return *static_cast<Vtab*>(pVtab); }
};

// The cells of a record within the plan's positions, as indexes into its cells.
std::pair<size_t, size_t> planned(const Cursor& c, const ReadRecord& record) {
    const size_t from = record.lowerBound(c.plan.posLo);
    return {from, std::max(from, record.upperBound(c.plan.posHi))};
}

// The first cell from index i (below end) at a position the plan asks for: i itself without a list
// of positions; end when there is none.
size_t nextPlanned(const Plan& plan, const ReadRecord& record, size_t i, size_t end) {
    if (!plan.positions)
        return i;
    const auto& wanted = *plan.positions;
    while (i < end) {
        const int64_t p = record.positionAt(i);
        auto w = std::lower_bound(wanted.begin(), wanted.end(), p);
        if (w == wanted.end())
            return end;
        if (*w == p)
            return i;
        i = std::max(i + 1, record.lowerBound(*w));
    }
    return end;
}

// Adds cell i of a record to items when the plan asks for it; SQLITE_CORRUPT when it cannot be decoded.
int addItem(Cursor& c, int64_t key, ReadRecord& record, size_t i) {
    const PackedCell* cell = record.cell(i);
    if (!cell) {
        c.vtab().setError("a packed record is damaged");
        return SQLITE_CORRUPT;
    }
    if (!c.plan.haveId || cell->id == c.plan.id)
        c.items.push_back({key, cell->position, cell->id, cell->text.data(),
                           static_cast<uint32_t>(cell->text.size()), cell->null});
    return SQLITE_OK;
}

// Steps the cursor's list of records to the next one the plan wants; `found` is false at the list's end.
int nextWantedRecord(Cursor& c, int64_t& key, int64_t& first, bool& found) {
    found = false;
    while (!c.recordsDone) {
        const int rc = sqlite3_step(c.records.get());
        if (rc == SQLITE_DONE) {
            c.recordsDone = true;
            break;
        }
        if (rc != SQLITE_ROW)
            return rc;
        key = sqlite3_column_int64(c.records.get(), 0);
        first = sqlite3_column_int64(c.records.get(), 1);
        if (c.plan.wants(key, first)) {
            found = true;
            break;
        }
    }
    return SQLITE_OK;
}

// Group order: adds one record's objects within the plan to items.
int addRecord(Cursor& c, int64_t key, int64_t first) {
    std::shared_ptr<ReadRecord> record;
    if (int rc = c.vtab().readRecord(key, first, c.plan.needText, record); rc != SQLITE_OK)
        return rc;
    const auto [from, to] = planned(c, *record);
    const size_t before = c.items.size();
    for (size_t i = nextPlanned(c.plan, *record, from, to); i < to;
         i = nextPlanned(c.plan, *record, i + 1, to))
        if (int rc = addItem(c, key, *record, i); rc != SQLITE_OK)
            return rc;
    if (c.items.size() > before)
        c.held.push_back(std::move(record));
    return SQLITE_OK;
}

// Position order: reads the records of the next run of positions into run. False at the end.
int loadRun(Cursor& c, bool& loaded) {
    c.run.clear();
    loaded = false;
    int64_t runFirst = -1;
    auto add = [&](int64_t key, int64_t first) {
        std::shared_ptr<ReadRecord> record;
        if (int rc = c.vtab().readRecord(key, first, c.plan.needText, record); rc != SQLITE_OK)
            return rc;
        const auto [from, to] = planned(c, *record);
        const size_t next = nextPlanned(c.plan, *record, from, to);
        if (next < to)
            c.run.push_back({key, std::move(record), next, to});
        return SQLITE_OK;
    };
    if (c.havePending) {
        c.havePending = false;
        runFirst = c.pendingFirst;
        loaded = true;
        if (int rc = add(c.pendingKey, c.pendingFirst); rc != SQLITE_OK)
            return rc;
    }
    for (;;) {
        int64_t key = 0, first = 0;
        bool found = false;
        if (int rc = nextWantedRecord(c, key, first, found); rc != SQLITE_OK)
            return rc;
        if (!found)
            break;
        if (runFirst >= 0 && first != runFirst) {
            c.havePending = true;
            c.pendingKey = key;
            c.pendingFirst = first;
            break;
        }
        runFirst = first;
        loaded = true;
        if (int rc2 = add(key, first); rc2 != SQLITE_OK)
            return rc2;
    }
    return SQLITE_OK;
}

// Reads the next objects into items: one record in group order; in position order, the objects of
// the present run's records at the next few positions, sorted by position then group.
int fillItems(Cursor& c) {
    c.items.clear();
    c.held.clear();
    c.at = 0;
    if (c.plan.order != kPositionMajor) {
        while (c.items.empty()) {
            int64_t key = 0, first = 0;
            bool found = false;
            if (int rc = nextWantedRecord(c, key, first, found); rc != SQLITE_OK)
                return rc;
            if (!found)
                break;
            if (int rc = addRecord(c, key, first); rc != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    }
    constexpr int64_t kPositionsAtOnce = 64;
    constexpr size_t kObjectsAtOnce = 256;
    while (c.items.empty()) {
        int64_t lowest = INT64_MAX;
        for (const auto& r : c.run)
            if (r.next < r.end)
                lowest = std::min(lowest, r.record->positionAt(r.next));
        if (lowest == INT64_MAX) {
            bool loaded = false;
            if (int rc = loadRun(c, loaded); rc != SQLITE_OK)
                return rc;
            if (!loaded)
                return SQLITE_OK;
            continue;
        }
        // The run's records come in group order, each in position order: taking each position from
        // every record in turn gives (position, group) order without a sort. A few hundred objects at
        // a time: a read that stops early (a limit) decodes little beyond what it hands out.
        const int64_t limit = lowest + kPositionsAtOnce;
        for (int64_t p = lowest; p < limit && c.items.size() < kObjectsAtOnce; ++p)
            for (auto& r : c.run)
                for (; r.next < r.end && r.record->positionAt(r.next) == p;
                     r.next = nextPlanned(c.plan, *r.record, r.next + 1, r.end))
                    if (int rc = addItem(c, r.key, *r.record, r.next); rc != SQLITE_OK)
                        return rc;
    }
    assert(std::is_sorted(c.items.begin(), c.items.end(), [](const Cursor::Item& a, const Cursor::Item& b) {
        return a.position != b.position ? a.position < b.position : a.key < b.key;
    }));
    return SQLITE_OK;
}

// Where a loose row's value of a column falls in SQL's order against a packed object's integer:
// negative before, 0 equal, positive after. Null comes before numbers, texts and blobs after them.
int looseAgainst(sqlite3_stmt* loose, int column, int64_t packed) {
    switch (sqlite3_column_type(loose, column)) {
    case SQLITE_NULL:
        return -1;
    case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(loose, column);
        return v < packed ? -1 : v > packed ? 1 : 0;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(loose, column), p = static_cast<double>(packed);
        return v < p ? -1 : v > p ? 1 : 0;
    }
    default:
        return 1;
    }
}

// Compares the current packed item with the current loose row in the cursor's order; true when the
// packed item comes first.
bool packedFirst(Cursor& c) {
    const Shape& shape = *c.vtab().shape;
    const Cursor::Item& i = c.items[c.at];
    const int byGroup = looseAgainst(c.loose.get(), shape.group, i.key);
    const int byPosition = looseAgainst(c.loose.get(), shape.position, i.position);
    if (c.plan.order == kGroupMajor) {
        if (byGroup != 0)
            return byGroup > 0;
        if (byPosition != 0)
            return byPosition > 0;
    } else if (c.plan.order == kPositionMajor) {
        if (byPosition != 0)
            return byPosition > 0;
        if (byGroup != 0)
            return byGroup > 0;
    }
    return looseAgainst(c.loose.get(), 0, i.id) > 0;
}

int settle(Cursor& c) {
    if (c.at >= c.items.size())
        if (int rc = fillItems(c); rc != SQLITE_OK)
            return rc;
    const bool packed = c.at < c.items.size();
    if (!packed && !c.looseRow) {
        c.eof = true;
        return SQLITE_OK;
    }
    c.eof = false;
    if (!packed)
        c.onLoose = true;
    else if (!c.looseRow)
        c.onLoose = false;
    else
        c.onLoose = c.plan.order == kAnyOrder ? false : !packedFirst(c);
    return SQLITE_OK;
}

int stepLoose(Cursor& c) {
    int rc = sqlite3_step(c.loose.get());
    c.looseRow = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return rc;
    return SQLITE_OK;
}

// xBestIndex's plan travels in idxStr: one letter per argument.
//   k group =, p position =, g position >=, G position >, l position <=, L position <, i id =,
//   a group >=, A group >, b group <=, B group <, K group IN, P position IN (a list taken whole)
// and idxNum: bit 0 no packed object can match, bits 1-2 the order, bit 3 the texts are not needed.

// What a plan found among the usable constraints.
struct Constraints {
    bool keyEq = false, keyIn = false, posEq = false, idEq = false, posRange = false, keyRange = false;
    bool keyList = false, posList = false;
};

// The letter of a bound on the group ('a' >=, 'A' >, 'b' <=, 'B' <) or the position ('g', 'G', 'l',
// 'L'), 0 for another operator.
char boundLetter(unsigned char op, bool onGroup) {
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_GE:
        return onGroup ? 'a' : 'g';
    case SQLITE_INDEX_CONSTRAINT_GT:
        return onGroup ? 'A' : 'G';
    case SQLITE_INDEX_CONSTRAINT_LE:
        return onGroup ? 'b' : 'l';
    case SQLITE_INDEX_CONSTRAINT_LT:
        return onGroup ? 'B' : 'L';
    default:
        return 0;
    }
}

// Takes the constraints the cursor meets itself: each one's letter goes into `letters`, in the order of
// the arguments xFilter receives; bit 0 of `flags` is set when no packed object can match.
Constraints takeConstraints(const Shape& shape, sqlite3_index_info* info, std::string& letters, int& flags) {
    Constraints found;
    int argument = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable)
            continue;
        char letter = 0;
        // An IN list on the group or the position is taken whole, its values read in xFilter: the
        // records it needs are then read once each, in the order asked for.
        const bool list =
            c.op == SQLITE_INDEX_CONSTRAINT_EQ && sqlite3_vtab_in(info, i, -1) &&
            (c.iColumn == shape.group ? !found.keyList : c.iColumn == shape.position && !found.posList);
        if (list) {
            letter = c.iColumn == shape.group ? 'K' : 'P';
            (c.iColumn == shape.group ? found.keyList : found.posList) = true;
            sqlite3_vtab_in(info, i, 1);
        } else if (c.iColumn == shape.group && c.op == SQLITE_INDEX_CONSTRAINT_EQ && !found.keyEq) {
            letter = 'k';
            found.keyEq = true;
            found.keyIn = sqlite3_vtab_in(info, i, -1) != 0;
        } else if (c.iColumn == shape.group) {
            letter = boundLetter(c.op, true);
            found.keyRange = found.keyRange || letter != 0;
        } else if (c.iColumn == shape.position && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            letter = 'p';
            found.posEq = true;
        } else if (c.iColumn == shape.position) {
            letter = boundLetter(c.op, false);
            found.posRange = found.posRange || letter != 0;
        } else if (c.iColumn == 0 && c.op == SQLITE_INDEX_CONSTRAINT_EQ && !found.idEq) {
            letter = 'i';
            found.idEq = true;
        } else if (c.iColumn > 0 && c.iColumn != shape.group && c.iColumn != shape.position &&
                   c.iColumn != shape.value && c.op == SQLITE_INDEX_CONSTRAINT_ISNOTNULL) {
            flags |= 1; // only loose rows have other columns set
            info->aConstraintUsage[i].omit = 1;
            continue;
        }
        if (!letter)
            continue;
        letters += letter;
        info->aConstraintUsage[i].argvIndex = ++argument;
        // xFilter meets these exactly, for packed objects and loose rows alike: SQLite need not check
        // them again on every row (an IN list, which SQLite may hand over value by value, excepted).
        if (list || c.op != SQLITE_INDEX_CONSTRAINT_EQ || !sqlite3_vtab_in(info, i, -1))
            info->aConstraintUsage[i].omit = 1;
    }
    return found;
}

// The order this cursor can give for the query's ORDER BY: by group then position, or by position then
// group, ids last; kAnyOrder when it cannot give the one asked for.
Order orderGiven(const Shape& shape, const sqlite3_index_info* info, const Constraints& found) {
    int n = info->nOrderBy;
    while (n > 0 && info->aOrderBy[n - 1].iColumn == 0 && !info->aOrderBy[n - 1].desc)
        --n;
    bool ascending = true;
    for (int i = 0; i < n; ++i)
        ascending = ascending && !info->aOrderBy[i].desc;
    if (!ascending || n == 0)
        return kAnyOrder;
    const int first = info->aOrderBy[0].iColumn, second = n > 1 ? info->aOrderBy[1].iColumn : -1;
    if (n == 2 && first == shape.group && second == shape.position)
        return kGroupMajor;
    if (n == 1 && first == shape.position && found.keyEq && !found.keyIn)
        return kGroupMajor;
    if (n == 2 && first == shape.position && second == shape.group)
        return kPositionMajor;
    if (n == 1 && first == shape.group)
        return kGroupMajor;
    return kAnyOrder;
}

// The plan's cost for SQLite to weigh against its other plans; only the ranks matter. From the
// cheapest: one cell by group and position; a run of positions of one group; an id (found through the
// ids of its column's records); a position in every group; one whole group, or a list of positions; a
// range of positions; every record.
constexpr double kCostOneCell = 20;
constexpr double kCostGroupPositions = 1000;
constexpr double kCostById = 2000;
constexpr double kCostPositionInEveryGroup = 5000;
constexpr double kCostWholeGroup = 1e5;
constexpr double kCostPositionList = 1e5;
constexpr double kCostPositionRange = 1e6;
constexpr double kCostEveryRecord = 1e7;
// When no packed object can match, only the loose table is read, which is small.
constexpr double kCostLooseOnly = 100;

double planCost(const Constraints& found, int flags) {
    double cost = kCostEveryRecord;
    if (found.keyEq && found.posEq)
        cost = kCostOneCell;
    else if (found.idEq)
        cost = kCostById;
    else if ((found.keyEq && found.posRange) || ((found.keyEq || found.keyList) && found.posList))
        cost = kCostGroupPositions;
    else if (found.keyEq)
        cost = kCostWholeGroup;
    else if (found.posEq)
        cost = kCostPositionInEveryGroup;
    else if (found.posList)
        cost = kCostPositionList;
    else if (found.posRange)
        cost = kCostPositionRange;
    if ((found.keyRange || found.keyList) && !found.keyEq)
        cost *= 0.5; // fewer groups than all of them
    if (flags & 1)
        cost = std::min(cost, kCostLooseOnly);
    return cost;
}

int xBestIndex(sqlite3_vtab* tab, sqlite3_index_info* info) {
    const Shape& shape = *static_cast<Vtab*>(tab)->shape;
    std::string letters;
    int flags = 0;
    const Constraints found = takeConstraints(shape, info, letters, flags);
    const Order order = orderGiven(shape, info, found);
    if (order != kAnyOrder)
        info->orderByConsumed = 1;
    flags |= order << 1;
    const uint64_t textColumn = shape.value < 63 ? uint64_t(1) << shape.value : 0;
    if (textColumn && !(info->colUsed & textColumn))
        flags |= 8;
    info->idxNum = flags;
    info->idxStr = sqlite3_mprintf("%s", letters.c_str());
    info->needToFreeIdxStr = 1;
    const double cost = planCost(found, flags);
    info->estimatedCost = cost;
    info->estimatedRows = static_cast<sqlite3_int64>(cost);
    return SQLITE_OK;
}

bool integerArgument(sqlite3_value* v, int64_t& out);

// The values of an IN list: the whole numbers a packed object can hold, sorted and without repeats,
// and, when asked for the loose rows, every value as a JSON array, blobs apart in hex (JSON has none).
struct InList {
    std::vector<int64_t> whole;
    std::string json, blobs;
};

void appendJsonValue(std::string& out, sqlite3_value* v) {
    out += out.size() > 1 ? "," : "";
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out += std::to_string(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        char buf[32];
        if (std::isinf(d))
            std::snprintf(buf, sizeof buf, "%s", d > 0 ? "9e999" : "-9e999");
        else
            std::snprintf(buf, sizeof buf, "%.17g", d);
        out += buf;
        break;
    }
    default: { // a text
        const auto* t = reinterpret_cast<const unsigned char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        out += '"';
        for (int k = 0; k < n; ++k) {
            const unsigned char ch = t[k];
            if (ch == '"' || ch == '\\') {
                out += '\\';
                out += static_cast<char>(ch);
            } else if (ch < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                out += buf;
            } else {
                out += static_cast<char>(ch);
            }
        }
        out += '"';
        break;
    }
    }
}

int readInList(sqlite3_value* handle, bool forLoose, InList& out) {
    out.json = "[";
    out.blobs = "[";
    sqlite3_value* v = nullptr;
    int rc;
    for (rc = sqlite3_vtab_in_first(handle, &v); rc == SQLITE_OK && v;
         rc = sqlite3_vtab_in_next(handle, &v)) {
        int type = sqlite3_value_type(v);
        // The columns are integers: SQL compares a text that reads as a number with them as that number.
        if (type == SQLITE_TEXT)
            type = sqlite3_value_numeric_type(v);
        int64_t n = 0;
        if (type == SQLITE_INTEGER) {
            n = sqlite3_value_int64(v);
            if (n >= 0 && n <= kMaxKey)
                out.whole.push_back(n);
        } else if (type == SQLITE_FLOAT && integerArgument(v, n) && n >= 0 && n <= kMaxKey) {
            out.whole.push_back(n);
        }
        if (!forLoose)
            continue;
        if (type == SQLITE_BLOB) {
            static const char digits[] = "0123456789ABCDEF";
            const auto* b = static_cast<const unsigned char*>(sqlite3_value_blob(v));
            out.blobs += out.blobs.size() > 1 ? ",\"" : "\"";
            for (int k = 0; k < sqlite3_value_bytes(v); ++k) {
                out.blobs += digits[b[k] >> 4];
                out.blobs += digits[b[k] & 15];
            }
            out.blobs += '"';
        } else if (type != SQLITE_NULL) { // null equals nothing
            appendJsonValue(out.json, v);
        }
    }
    out.json += "]";
    out.blobs += "]";
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        return rc;
    if (!std::is_sorted(out.whole.begin(), out.whole.end())) // SQLite hands most lists over sorted
        std::sort(out.whole.begin(), out.whole.end());
    out.whole.erase(std::unique(out.whole.begin(), out.whole.end()), out.whole.end());
    return SQLITE_OK;
}

bool integerArgument(sqlite3_value* v, int64_t& out) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        out = sqlite3_value_int64(v);
        return true;
    }
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        double d = sqlite3_value_double(v);
        if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<int64_t>(d))) {
            out = static_cast<int64_t>(d);
            return true;
        }
    }
    return false;
}

// Whether the loose table holds any row: most workspaces keep none, and their reads then skip its query.
int anyLooseRows(Vtab& tab, bool& any) {
    sqlite3_stmt* s =
        tab.statement("SELECT EXISTS (SELECT 1 FROM " + quotedIdentifier(tab.shape->loose) + ")");
    if (!s)
        return SQLITE_ERROR;
    const int rc = sqlite3_step(s);
    any = rc != SQLITE_ROW || sqlite3_column_int(s, 0) != 0;
    sqlite3_reset(s);
    if (rc != SQLITE_ROW)
        return sqlite3_errcode(tab.db) ? sqlite3_errcode(tab.db) : SQLITE_ERROR;
    return SQLITE_OK;
}

// The loose rows' query conditions, with the same arguments as the plan: each a value of the query or,
// for an IN list, a JSON array of its values.
struct LooseConditions {
    struct Argument {
        sqlite3_value* value;
        std::string json;
    };
    std::string where;
    std::vector<Argument> arguments;

    void add(const std::string& sql, sqlite3_value* value) {
        where += (where.empty() ? " WHERE " : " AND ") + sql;
        arguments.push_back({value, {}});
    }
    // `column` among an IN list's values; a list with blobs also compares the column's blobs in hex.
    void addList(const std::string& column, InList& list) {
        std::string sql = column + " IN (SELECT value FROM json_each(?))";
        const bool blobs = list.blobs != "[]";
        if (blobs)
            sql = "(" + sql + " OR (typeof(" + column + ") = 'blob' AND hex(" + column +
                  ") IN (SELECT value FROM json_each(?))))";
        where += (where.empty() ? " WHERE " : " AND ") + sql;
        arguments.push_back({nullptr, std::move(list.json)});
        if (blobs)
            arguments.push_back({nullptr, std::move(list.blobs)});
    }
};

// A bound letter read: on the group or the position, a lower or upper bound, strict or not.
struct Bound {
    bool onGroup, lower, strict;
};
Bound boundOf(char letter) {
    return {letter == 'a' || letter == 'A' || letter == 'b' || letter == 'B',
            letter == 'g' || letter == 'G' || letter == 'a' || letter == 'A',
            letter == 'G' || letter == 'L' || letter == 'A' || letter == 'B'};
}

// Narrows the plan by a bound on the group ('a' >=, 'A' >, 'b' <=, 'B' <) or the position ('g', 'G',
// 'l', 'L') of value `v`.
void narrowByBound(char letter, sqlite3_value* v, Plan& plan) {
    const auto [onGroup, lower, strict] = boundOf(letter);
    int64_t& lo = onGroup ? plan.keyLo : plan.posLo;
    int64_t& hi = onGroup ? plan.keyHi : plan.posHi;
    if (sqlite3_value_type(v) != SQLITE_INTEGER && sqlite3_value_type(v) != SQLITE_FLOAT) {
        // Numbers sort before texts and blobs and after null: a text bound keeps every number (<) or
        // none (>); a null bound matches nothing.
        if (sqlite3_value_type(v) == SQLITE_NULL || lower)
            plan.packedNone = true;
        return;
    }
    const double d = sqlite3_value_double(v);
    if (lower) {
        const double bound = strict ? std::floor(d) + 1 : std::ceil(d);
        if (bound > 9e18)
            plan.packedNone = true;
        else if (bound > static_cast<double>(lo))
            lo = static_cast<int64_t>(bound);
    } else {
        const double bound = strict ? std::ceil(d) - 1 : std::floor(d);
        if (bound < -9e18)
            plan.packedNone = true;
        else if (bound < static_cast<double>(hi))
            hi = static_cast<int64_t>(bound);
    }
}

// The SQL comparison of a bound letter (see narrowByBound) on its column.
std::string boundCondition(char letter, const std::string& group, const std::string& position) {
    const auto [onGroup, lower, strict] = boundOf(letter);
    return (onGroup ? group : position) + (lower ? (strict ? " > ?" : " >= ?") : (strict ? " < ?" : " <= ?"));
}

// Reads xBestIndex's letters and their arguments into the plan and the loose rows' conditions. The IN
// lists' values are read whole; `forLoose` when the loose rows are read too.
int readArguments(const Shape& shape, const char* idxStr, int argc, sqlite3_value** argv, bool forLoose,
                  Plan& plan, LooseConditions& loose) {
    assert(argc == 0 || (idxStr && std::strlen(idxStr) == static_cast<size_t>(argc)));
    const std::string g = quotedIdentifier(shape.columns[static_cast<size_t>(shape.group)]);
    const std::string p = quotedIdentifier(shape.columns[static_cast<size_t>(shape.position)]);
    for (int i = 0; i < argc && idxStr && idxStr[i]; ++i) {
        sqlite3_value* v = argv[i];
        const char letter = idxStr[i];
        if (letter == 'K' || letter == 'P') {
            InList list;
            if (int rc = readInList(v, forLoose, list); rc != SQLITE_OK)
                return rc;
            loose.addList(letter == 'K' ? g : p, list);
            (letter == 'K' ? plan.keys : plan.positions) = std::move(list.whole);
            continue;
        }
        // The columns are integers: SQL compares a text that reads as a number with them as that number.
        if (sqlite3_value_type(v) == SQLITE_TEXT)
            sqlite3_value_numeric_type(v);
        int64_t n = 0;
        const bool whole = integerArgument(v, n);
        // An equality on a column: the plan takes its value when it is a whole number, which is all a
        // packed object holds there; another value matches no packed object.
        auto equal = [&](const std::string& column, auto&& take) {
            loose.add(column + " = ?", v);
            if (whole)
                take();
            else
                plan.packedNone = true;
        };
        switch (letter) {
        case 'k':
            equal(g, [&] {
                plan.haveKey = true;
                plan.key = n;
            });
            break;
        case 'p':
            equal(p, [&] {
                plan.posLo = std::max(plan.posLo, n);
                plan.posHi = std::min(plan.posHi, n);
            });
            break;
        case 'i':
            equal("\"id\"", [&] {
                plan.haveId = true;
                plan.id = n;
            });
            break;
        case 'g':
        case 'G':
        case 'l':
        case 'L':
        case 'a':
        case 'A':
        case 'b':
        case 'B':
            loose.add(boundCondition(letter, g, p), v);
            narrowByBound(letter, v, plan);
            break;
        default:
            break;
        }
    }
    return SQLITE_OK;
}

// Meets the plan's group, positions, lists and bounds with each other: a list keeps what the bounds
// allow and narrows them to its first and last value; bounds that cross leave no packed object.
void settleBounds(const Shape& shape, Plan& plan) {
    if (plan.haveKey) {
        plan.keyLo = std::max(plan.keyLo, plan.key);
        plan.keyHi = std::min(plan.keyHi, plan.key);
    }
    auto narrow = [&](std::optional<std::vector<int64_t>>& list, int64_t& lo, int64_t& hi) {
        if (!list)
            return;
        std::erase_if(*list, [&](int64_t v) { return v < lo || v > hi; });
        if (list->empty()) {
            plan.packedNone = true;
            return;
        }
        lo = list->front();
        hi = list->back();
    };
    narrow(plan.keys, plan.keyLo, plan.keyHi);
    narrow(plan.positions, plan.posLo, plan.posHi);
    if (plan.positions)
        for (int64_t position : *plan.positions)
            if (plan.firsts.empty() || plan.firsts.back() != firstOf(position, shape.runLength))
                plan.firsts.push_back(firstOf(position, shape.runLength));
    if (plan.posLo > plan.posHi || plan.posHi < 0 || plan.keyLo > plan.keyHi || plan.keyHi < 0 ||
        plan.keyLo > kMaxKey || (plan.haveId && plan.id <= 0))
        plan.packedNone = true;
    plan.posLo = std::max<int64_t>(plan.posLo, 0);
    plan.keyLo = std::max<int64_t>(plan.keyLo, 0);
    plan.keyHi = std::min(plan.keyHi, kMaxKey);
}

// An id alone: finds its record from the ids, which are read without the texts, and narrows the plan to
// its group and position (or to no packed object when no record holds it).
int findRecordOfId(Vtab& tab, Plan& plan) {
    const Shape& shape = *tab.shape;
    sqlite3_stmt* s = tab.statement("SELECT \"key\", \"first\", \"ids\" FROM " +
                                    quotedIdentifier(shape.records) + " WHERE \"key\" BETWEEN ?1 AND ?2");
    if (!s)
        return SQLITE_ERROR;
    sqlite3_bind_int64(s, 1, plan.keyLo);
    sqlite3_bind_int64(s, 2, plan.keyHi);
    bool found = false;
    int rc = SQLITE_DONE;
    while (!found && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        const PositionOfId at =
            packedPositionOfId(sqlite3_column_int64(s, 1), columnBytes(s, 2), shape.runLength, plan.id);
        if (at.damaged) {
            rc = SQLITE_CORRUPT;
            tab.setError("a packed record is damaged");
            break;
        }
        if (at.position) {
            plan.haveKey = true;
            plan.key = plan.keyLo = plan.keyHi = sqlite3_column_int64(s, 0);
            plan.posLo = std::max(plan.posLo, *at.position);
            plan.posHi = std::min(plan.posHi, *at.position);
            found = true;
        }
    }
    // A read that stopped (an I/O error, a damaged record) is the store's error, never "no such id".
    if (!found && rc != SQLITE_DONE) {
        if (rc != SQLITE_CORRUPT)
            tab.setError(sqlite3_errmsg(tab.db));
        sqlite3_reset(s);
        return rc;
    }
    sqlite3_reset(s);
    if (!found)
        plan.packedNone = true;
    return SQLITE_OK;
}

// The packed records of the cursor's plan: listed by (key, first) from the keys alone, each then taken
// from the read cache or read and decoded as the cursor moves.
int openRecords(Cursor& c) {
    Vtab& tab = c.vtab();
    const Shape& shape = *tab.shape;
    const Plan& plan = c.plan;
    c.items.clear();
    c.held.clear();
    c.at = 0;
    c.recordsDone = true;
    c.havePending = false;
    c.run.clear();
    if (plan.packedNone)
        return SQLITE_OK;
    const int64_t firstLo = firstOf(plan.posLo, shape.runLength);
    const int64_t firstHi = plan.posHi == INT64_MAX ? INT64_MAX : firstOf(plan.posHi, shape.runLength);
    const bool someKeys = plan.keyLo > 0 || plan.keyHi < kMaxKey;
    std::string sql =
        std::string("SELECT \"key\", \"first\"") + " FROM " + quotedIdentifier(shape.records) +
        " WHERE \"first\" BETWEEN ?1 AND ?2" +
        (plan.haveKey ? " AND \"key\" = ?3"
         : someKeys   ? " AND \"key\" BETWEEN ?3 AND ?4"
                      : "") +
        (plan.order == kPositionMajor ? " ORDER BY \"first\", \"key\"" : " ORDER BY \"key\", \"first\"");
    if (int rc = tab.borrow(c.records, c.recordsSql, sql); rc != SQLITE_OK)
        return rc;
    sqlite3_bind_int64(c.records.get(), 1, firstLo);
    sqlite3_bind_int64(c.records.get(), 2, firstHi);
    if (plan.haveKey) {
        sqlite3_bind_int64(c.records.get(), 3, plan.key);
    } else if (someKeys) {
        sqlite3_bind_int64(c.records.get(), 3, plan.keyLo);
        sqlite3_bind_int64(c.records.get(), 4, plan.keyHi);
    }
    c.recordsDone = false;
    return SQLITE_OK;
}

// The loose rows meeting the conditions, in the plan's order, and the first of them read.
int openLoose(Cursor& c, const LooseConditions& loose) {
    Vtab& tab = c.vtab();
    const Shape& shape = *tab.shape;
    const std::string g = quotedIdentifier(shape.columns[static_cast<size_t>(shape.group)]);
    const std::string p = quotedIdentifier(shape.columns[static_cast<size_t>(shape.position)]);
    std::string cols;
    for (size_t i = 0; i < shape.columns.size(); ++i)
        cols += (i ? ", " : "") + quotedIdentifier(shape.columns[i]);
    std::string order;
    if (c.plan.order == kGroupMajor)
        order = " ORDER BY " + g + ", " + p + ", \"id\"";
    else if (c.plan.order == kPositionMajor)
        order = " ORDER BY " + p + ", " + g + ", \"id\"";
    if (int rc =
            tab.borrow(c.loose, c.looseSql,
                       "SELECT " + cols + " FROM " + quotedIdentifier(shape.loose) + loose.where + order);
        rc != SQLITE_OK)
        return rc;
    for (size_t i = 0; i < loose.arguments.size(); ++i) {
        const LooseConditions::Argument& a = loose.arguments[i];
        if (a.value)
            sqlite3_bind_value(c.loose.get(), static_cast<int>(i + 1), a.value);
        else
            sqlite3_bind_text(c.loose.get(), static_cast<int>(i + 1), a.json.data(),
                              static_cast<int>(a.json.size()), SQLITE_TRANSIENT);
    }
    return stepLoose(c);
}

// Starts a read: the plan from xBestIndex's letters and the arguments, then the packed records it needs
// and the loose rows, merged as the cursor moves.
int xFilter(sqlite3_vtab_cursor* cursor, int idxNum, const char* idxStr, int argc, sqlite3_value** argv) {
    auto& c = *static_cast<Cursor*>(cursor);
    Vtab& tab = c.vtab();
    // Reads see this connection's own changes: write back what is held.
    tab.checkReadCache();
    if (int rc = tab.flush(); rc != SQLITE_OK)
        return rc;
    bool anyLoose = true;
    if (int rc = anyLooseRows(tab, anyLoose); rc != SQLITE_OK)
        return rc;
    Plan plan;
    plan.packedNone = idxNum & 1;
    plan.order = static_cast<Order>((idxNum >> 1) & 3);
    plan.needText = !(idxNum & 8);
    LooseConditions loose;
    if (int rc = readArguments(*tab.shape, idxStr, argc, argv, anyLoose, plan, loose); rc != SQLITE_OK)
        return rc;
    settleBounds(*tab.shape, plan);
    if (plan.haveId && !plan.packedNone && !plan.haveKey)
        if (int rc = findRecordOfId(tab, plan); rc != SQLITE_OK)
            return rc;
    c.plan = std::move(plan);
    if (int rc = openRecords(c); rc != SQLITE_OK)
        return rc;
    if (!anyLoose) {
        c.looseRow = false;
        return settle(c);
    }
    if (int rc = openLoose(c, loose); rc != SQLITE_OK)
        return rc;
    return settle(c);
}

int xNext(sqlite3_vtab_cursor* cursor) {
    auto& c = *static_cast<Cursor*>(cursor);
    if (c.onLoose) {
        if (int rc = stepLoose(c); rc != SQLITE_OK)
            return rc;
    } else {
        ++c.at;
    }
    return settle(c);
}

int xEof(sqlite3_vtab_cursor* cursor) {
    return static_cast<Cursor*>(cursor)->eof;
}

int xColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
    auto& c = *static_cast<Cursor*>(cursor);
    if (c.onLoose) {
        sqlite3_result_value(context, sqlite3_column_value(c.loose.get(), column));
        return SQLITE_OK;
    }
    const Shape& shape = *c.vtab().shape;
    const Cursor::Item& i = c.items[c.at];
    if (column == 0)
        sqlite3_result_int64(context, i.id);
    else if (column == shape.group)
        sqlite3_result_int64(context, i.key);
    else if (column == shape.position)
        sqlite3_result_int64(context, i.position);
    else if (column == shape.value && !i.null)
        sqlite3_result_text(context, i.length ? i.text : "", static_cast<int>(i.length), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(context);
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    auto& c = *static_cast<Cursor*>(cursor);
    if (c.onLoose)
        *rowid = -1 - sqlite3_column_int64(c.loose.get(), 0);
    else
        *rowid = packedRowid(c.items[c.at].key, c.items[c.at].position);
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new Cursor();
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cursor) {
    auto* c = static_cast<Cursor*>(cursor);
    c->vtab().giveBack(c->records, c->recordsSql);
    c->vtab().giveBack(c->loose, c->looseSql);
    delete c;
    return SQLITE_OK;
}

} // namespace

void addCursorMethods(sqlite3_module& m) {
    m.xBestIndex = xBestIndex;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
}

} // namespace store
