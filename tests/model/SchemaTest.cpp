// The workspace file's layout: slot numbers of the entity classes, the tables a user sees in any
// SQLite tool, and a column's cells read as its own records, already in row order.
#include "StoreFixture.h"

// Each case checks one field's slot in its entity and that entity's slot count, which repeats so
// that every row of an entity must agree; a count that changes must be changed in all of that
// entity's rows.
TEST(WorkspaceSchema, EntitySlotsMatchTheirColumns) {
    auto schema = workspaceSchema();
    struct Case {
        const char* entity;
        const char* column;
        int slot;
        int count;
    };
    const Case cases[] = {
        {"Row", "num", Row::kNum, 1},
        {"Column", "name", Column::kName, 23},
        {"Column", "order", Column::kOrder, 23},
        {"Column", "levelsDate", Column::kLevelsDate, 23},
        {"Column", "min", Column::kMin, 23},
        {"Column", "pc75", Column::kPc75, 23},
        {"Column", "pc75Date", Column::kPc75Date, 23},
        {"Cell", "data", Cell::kData, 5},
        {"Cell", "rowNum", Cell::kRowNum, 5},
        {"Cell", "column", Cell::kColumn, 5},
        {"Analysis", "expected", Analysis::kExpected, 16},
        {"Analysis", "twoWayPercDisplay", Analysis::kTwoWayPercDisplay, 16},
        {"Analysis", "right", Analysis::kRight, 16},
        {"WhereClause", "levels", WhereClause::kLevels, 6},
        {"WhereClause", "where2OfAnalysis", WhereClause::kWhere2OfAnalysis, 6},
        {"Metadata", "value", Metadata::kValue, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + "." + c.column);
        // ASSERT_TRUE returns from the whole test, so an unknown entity name leaves the later
        // cases unchecked.
        const auto* e = schema->entity(c.entity);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->slot(c.column), c.slot);
        EXPECT_EQ(e->slotCount(), c.count);
    }
}

TEST_F(StoreTest, ColumnScanReadsTheColumnsRecordsInRowOrder) {
    auto m = mainModel();
    m->openStore(path("Plan.ov"));
    fill(*m, 3);
    // A second, raw SQLite connection on the file, opened while the Model's store is still open.
    sqlite3* db = nullptr;
    sqlite3_open(path("Plan.ov").c_str(), &db);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db, "EXPLAIN QUERY PLAN SELECT * FROM \"Cell\" WHERE \"colNum\" = 1 ORDER BY \"rowNum\"",
                  -1, &s, nullptr),
              SQLITE_OK);
    std::string plan;
    // Column 3 of an EXPLAIN QUERY PLAN row is its detail text; the lines are joined so that each
    // check below can search the whole plan.
    while (sqlite3_step(s) == SQLITE_ROW)
        plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))) + "\n";
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_NE(plan.find("VIRTUAL TABLE INDEX"), std::string::npos) << plan;
    EXPECT_NE(plan.find(":k"), std::string::npos) << plan << "the column's records by key";
    // No temporary B-tree means SQLite does no sort of its own: the virtual table hands the cells
    // over already in rowNum order.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    // All of column 1's cells are packed into a single record under key 1, and none are left
    // loose.
    EXPECT_EQ(rawInt(path("Plan.ov"), "SELECT count(*) FROM \"CellRecords\" WHERE \"key\" = 1"), 1);
    EXPECT_EQ(rawInt(path("Plan.ov"), "SELECT count(*) FROM \"CellLoose\""), 0);

    // These checks only ask that each table answers a plain count query.
    for (const char* table : {"Row", "Column", "Cell", "CellRecords", "CellLoose", "Analysis", "WhereClause",
                              "Metadata", "AnalysisColumns"})
        EXPECT_GE(rawInt(path("Plan.ov"), std::string("SELECT count(*) FROM \"") + table + "\""), 0) << table;
    // Column 2's cells, read through the Cell table, come to three.
    EXPECT_EQ(rawInt(path("Plan.ov"), "SELECT count(*) FROM \"Cell\" WHERE \"colNum\" = 2"), 3);
}
