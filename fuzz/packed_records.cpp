// Fuzz target: a workspace's packed cell records as a file from elsewhere may hold them. One record
// (key, first, ids, texts) taken from the input is decoded, then stored beside a whole one in an
// in-memory workspace and read and changed through every road the store has: SQL on the cells' table
// (by id, by column, by rows, everything), the direct readers, and the writes that merge into records.
// A damaged record may only ever be refused.
#include "model/Entities.h"
#include "platform/store/Coordinator.h"
#include "platform/store/PackedTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    uint64_t bytes(int k) {
        uint64_t v = 0;
        for (int i = 0; i < k; ++i)
            v = (v << 8) | byte();
        return v;
    }
    std::string_view take(size_t k) {
        k = std::min(k, n);
        std::string_view out(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        return out;
    }
};

const store::Entity& cellEntity() {
    static const auto schema = workspaceSchema();
    // The packed tables are made known to every connection opened from now on.
    static const store::Coordinator coordinator(schema);
    return *schema->entity("Cell");
}

sqlite3* openWorkspace() {
    static const auto schema = workspaceSchema();
    cellEntity();
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        __builtin_trap();
    for (const auto& sql : store::createStatements(*schema))
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            __builtin_trap();
    return db;
}

void run(sqlite3* db, const char* sql, const std::vector<int64_t>& arguments) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        __builtin_trap(); // every statement here is valid SQL on the workspace
    for (size_t i = 0; i < arguments.size(); ++i)
        sqlite3_bind_int64(s, static_cast<int>(i + 1), arguments[i]);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            (void)sqlite3_column_bytes(s, c);
    sqlite3_finalize(s);
}

void putRecord(sqlite3* db, int64_t key, int64_t first, std::string_view ids, std::string_view texts) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT OR REPLACE INTO \"CellRecords\" (\"key\", \"first\", \"ids\", \"texts\") VALUES (?, ?, ?, ?)",
        -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, key);
    sqlite3_bind_int64(s, 2, first);
    sqlite3_bind_blob(s, 3, ids.data(), static_cast<int>(ids.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 4, texts.data(), static_cast<int>(texts.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_finalize(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const uint8_t flags = in.byte();
    // Mostly a key and a first position as the store writes them; now and then any integers at all.
    int64_t key = static_cast<int64_t>(in.bytes(1));
    int64_t first = static_cast<int64_t>(in.bytes(1) % 4) * 4096;
    if (flags & 0x80) {
        key = static_cast<int64_t>(in.bytes(8));
        first = static_cast<int64_t>(in.bytes(8));
    }
    const size_t idsLength = static_cast<size_t>(in.bytes(2));
    const std::string_view ids = in.take(idsLength);
    const std::string_view texts = in.take(in.n);

    const store::Entity& cell = cellEntity();
    const int64_t runLength = cell.packed->runLength;
    std::vector<store::PackedCell> cells;
    const bool whole = store::decodePackedRecord(first, ids, texts, runLength, cells);
    if (whole)
        for (const auto& c : cells)
            if (c.position < first || c.position >= first + runLength || c.id <= 0)
                __builtin_trap(); // a record that decodes holds only its own positions and real ids

    sqlite3* db = openWorkspace();
    // A whole record of another column beside it, as every workspace has.
    store::PackedRecordWriter neighbour;
    const std::string_view a = "a", b = "bb";
    neighbour.add(0, 1000001, &a);
    neighbour.add(1, 1000002, nullptr);
    neighbour.add(5, 1000003, &b);
    putRecord(db, key == 7 ? 8 : 7, 0, neighbour.ids(), neighbour.texts());
    putRecord(db, key, first, ids, texts);

    const int64_t someId = whole && !cells.empty() ? cells.back().id : 1;
    const int64_t somePosition = whole && !cells.empty() ? cells.front().position : first;
    run(db, "SELECT \"id\", \"data\", \"colNum\", \"rowNum\" FROM \"Cell\"", {});
    for (int64_t id : {int64_t(1), someId, int64_t(1000002), INT64_MAX})
        run(db, "SELECT \"data\", \"colNum\", \"rowNum\" FROM \"Cell\" WHERE \"id\" = ?", {id});
    run(db, "SELECT \"id\", \"data\" FROM \"Cell\" WHERE \"colNum\" = ? ORDER BY \"rowNum\"", {key});
    // Positions past the record's, short of overflowing: a record may claim any first position.
    const auto after = [&](int64_t k) { return somePosition > INT64_MAX - k ? INT64_MAX : somePosition + k; };
    run(db,
        "SELECT \"id\", \"data\" FROM \"Cell\" WHERE \"rowNum\" BETWEEN ? AND ? ORDER BY \"rowNum\", "
        "\"colNum\"",
        {somePosition, after(300)});
    run(db,
        "SELECT count(*) FROM \"Cell\" WHERE \"colNum\" = ? AND \"rowNum\" IN (SELECT value FROM "
        "json_each('[0,1,5,4095,4096]'))",
        {key});
    run(db, "SELECT DISTINCT \"data\" FROM \"Cell\" WHERE \"colNum\" = ? AND \"data\" != ''", {key});

    store::readPackedGroup(db, cell, key, [](int64_t, std::optional<std::string_view>) {});
    store::PackedGroupTexts groupTexts;
    store::readPackedGroupTexts(db, cell, key, true, groupTexts);
    store::readPackedRun(db, cell, somePosition, [](int64_t, const std::vector<store::PackedCell>&) {});
    store::PackedRows rows;
    store::readPackedRows(db, cell, nullptr, 500, rows);
    const std::vector<int64_t> positions{0, 1, 2, somePosition < 0 ? 3 : somePosition};
    std::vector<int64_t> sorted(positions);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    store::readPackedRows(db, cell, &sorted, 0, rows);
    int64_t maxId = 0;
    store::packedMaxId(db, cell, maxId);

    // Changes merge into the records: each may be refused, none may go wrong.
    if (flags & 1) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        run(db, "UPDATE \"Cell\" SET \"data\" = 'changed' WHERE \"id\" = ?", {someId});
        run(db, "UPDATE \"Cell\" SET \"data\" = 'moved' WHERE \"colNum\" = ? AND \"rowNum\" = ?",
            {key, somePosition});
        run(db, "DELETE FROM \"Cell\" WHERE \"id\" = ?", {1000003});
        run(db, "INSERT INTO \"Cell\" (\"id\", \"data\", \"colNum\", \"rowNum\") VALUES (?, 'new', ?, ?)",
            {2000000, key, after(1)});
        store::PackedTexts more;
        more.add("x");
        more.addNull();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, store::packedAppendSql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, "Cell", -1, SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, key);
        sqlite3_bind_int64(s, 3, somePosition < 0 ? 0 : somePosition);
        sqlite3_bind_int64(s, 4, 3000000);
        sqlite3_bind_int64(s, 5, 1);
        sqlite3_bind_blob(s, 6, more.bytes().data(), static_cast<int>(more.bytes().size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
        store::flushPackedRecords(db);
        run(db, "SELECT \"id\", \"data\" FROM \"Cell\" WHERE \"colNum\" = ? ORDER BY \"rowNum\"", {key});
        sqlite3_exec(db, (flags & 2) ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        run(db, "SELECT \"id\", \"data\", \"colNum\", \"rowNum\" FROM \"Cell\"", {});
    }
    sqlite3_close(db);
    return 0;
}
