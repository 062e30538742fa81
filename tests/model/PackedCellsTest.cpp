// Cells kept by column in records of consecutive rows: record boundaries, edits and deletions within
// and across records, unsaved edits, a failed save, the conversion of a workspace written one SQL row
// per cell, the rewrite of one whose records table had no rowids, and the refusal of a newer workspace.
#include "StoreFixture.h"

#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/Log.h"
#include "platform/store/FetchedResultsController.h"
#include "tests/EndedProcess.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string text(int row, int column) {
    return "r" + std::to_string(row) + "c" + std::to_string(column);
}

} // namespace

class PackedCellsTest : public StoreTest {
  protected:
    // Two columns of `rows` rows, saved.
    std::unique_ptr<Model> filled(const std::string& name, int rows) {
        auto m = mainModel();
        m->openStore(path(name));
        m->addColumns({"a", "b"});
        auto columns = m->columns();
        for (int r = 1; r <= rows; ++r)
            m->addRow(static_cast<uint64_t>(r), {text(r, 0), text(r, 1)}, columns);
        m->saveContext();
        return m;
    }

    // 1 when the records table of cells has no rowids, 0 when it has.
    static long long recordsWithoutRowid(const std::string& file) {
        return rawInt(file, "SELECT \"wr\" FROM pragma_table_list WHERE \"name\" = 'CellRecords'");
    }

    static std::vector<std::string> columnTexts(Model& m, int64_t num) {
        std::vector<std::string> out;
        for (auto& c : m.cellsForColumn(*m.columnNumber(static_cast<uint64_t>(num)), {{"rowNum", true}}))
            out.push_back(std::to_string(*c->rowNum()) + ":" + c->data());
        return out;
    }

    // The hidden files of the test's folder (a rewrite's leftovers).
    std::vector<std::string> hiddenFiles() {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path("")))
            if (entry.path().filename().string().front() == '.')
                out.push_back(entry.path().filename().string());
        return out;
    }
};

TEST_F(PackedCellsTest, RowsAtRecordBoundariesReadBackInPlace) {
    struct Case {
        int rows;
        std::vector<int> probes; // rows read one by one
    };
    const Case cases[] = {
        {1, {1}},
        {4095, {1, 4095}},
        {4096, {4095, 4096}},
        {4097, {4095, 4096, 4097}},
        {8193, {4096, 4097, 8191, 8192, 8193}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::string file = "B" + std::to_string(c.rows) + ".ov";
        auto m = filled(file, c.rows);
        auto texts = columnTexts(*m, 1);
        ASSERT_EQ(texts.size(), static_cast<size_t>(c.rows));
        for (int r = 1; r <= c.rows; ++r)
            ASSERT_EQ(texts[static_cast<size_t>(r - 1)], std::to_string(r) + ":" + text(r, 1));
        for (int r : c.probes) {
            auto row = m->rowNumber(static_cast<uint64_t>(r));
            ASSERT_TRUE(row);
            auto cells = m->cellsForRow(*row, {{"colNum", true}});
            ASSERT_EQ(cells.size(), 2u) << r;
            EXPECT_EQ(cells[0]->data(), text(r, 0));
            EXPECT_EQ(cells[1]->data(), text(r, 1));
        }
        // Rows 1..4095 share the first record with the unused row 0; 4096 starts the next one.
        EXPECT_EQ(rawInt(path(file), "SELECT count(*) FROM \"CellRecords\" WHERE \"key\" = 0"),
                  c.rows / 4096 + 1);
        EXPECT_EQ(rawInt(path(file), "SELECT count(*) FROM \"CellLoose\""), 0);
        EXPECT_EQ(alerts, 0);
    }
}

TEST_F(PackedCellsTest, DeletedRowsInsideAndAcrossRecordsLeaveTheOthers) {
    struct Case {
        const char* name;
        std::vector<int64_t> deleted;
    };
    const Case cases[] = {
        {"inside", {10, 11, 12}},
        {"last and first of two records", {4095, 4096}},
        {"a whole record", {}}, // rows 4096..8191, filled below
        {"every row", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("D") + c.name + ".ov";
        auto m = filled(file, 8200);
        std::vector<int64_t> deleted = c.deleted;
        if (std::string(c.name) == "a whole record")
            for (int64_t r = 4096; r < 8192; ++r)
                deleted.push_back(r);
        if (std::string(c.name) == "every row")
            for (int64_t r = 1; r <= 8200; ++r)
                deleted.push_back(r);
        m->managedObjectContext()->deleteObjects("Cell", "\"rowNum\" IN (SELECT value FROM json_each(?))",
                                                 {store::Value(store::jsonIntegers(deleted))});
        m->saveContext();
        auto again = mainModel();
        again->openStore(path(file));
        auto texts = columnTexts(*again, 0);
        std::vector<std::string> expected;
        std::set<int64_t> gone(deleted.begin(), deleted.end());
        for (int r = 1; r <= 8200; ++r)
            if (!gone.count(r))
                expected.push_back(std::to_string(r) + ":" + text(r, 0));
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(rawInt(path(file), "SELECT count(*) FROM \"Cell\""),
                  static_cast<long long>(2 * expected.size()));
        if (expected.empty()) {
            EXPECT_EQ(rawInt(path(file), "SELECT count(*) FROM \"CellRecords\""), 0) << "empty records go";
        }
        EXPECT_EQ(alerts, 0);
    }
}

TEST_F(PackedCellsTest, AColumnAddedToManyRowsIsWholeAndKeepsTheOthers) {
    constexpr int kRows = 100000;
    auto m = filled("Wide.ov", kRows);
    auto column = m->addEmptyColumn();
    ASSERT_TRUE(column);
    m->saveContext();
    auto cells = m->cellsForColumn(*column, {{"rowNum", true}});
    ASSERT_EQ(cells.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(*cells.front()->rowNum(), 1);
    EXPECT_EQ(*cells.back()->rowNum(), kRows);
    EXPECT_EQ(rawInt(path("Wide.ov"), "SELECT count(*) FROM \"Cell\" WHERE \"colNum\" = 2 AND \"data\" = ''"),
              kRows);
    auto row = m->rowNumber(50000);
    auto across = m->cellsForRow(*row, {{"colNum", true}});
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[0]->data(), text(50000, 0));
    EXPECT_EQ(across[1]->data(), text(50000, 1));
    EXPECT_EQ(across[2]->data(), "");
    EXPECT_EQ(alerts, 0);
}

// A new workspace keeps no index on row numbers (rows are listed in order by a sort); one that an earlier
// release made with that index opens as before, keeps it, and lists and adds rows alike.
TEST_F(PackedCellsTest, RowsAreListedInOrderWithOrWithoutAnIndexOnTheirNumbers) {
    const char* const indexed = "SELECT count(*) FROM sqlite_schema WHERE \"name\" = 'RowNum'";
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "with the index" : "without");
        const std::string file = path(earlier ? "Earlier.ov" : "New.ov");
        {
            auto m = mainModel();
            m->openStore(file);
            m->addColumns({"a"});
            for (const uint64_t r : {3, 1, 2})
                m->addRow(r, {text(int(r), 0)}, m->columns());
            m->saveContext();
        }
        EXPECT_EQ(rawInt(file, indexed), 0);
        if (earlier)
            rawSql(file, "CREATE INDEX \"RowNum\" ON \"Row\" (\"num\")");
        auto m = mainModel();
        m->openStore(file);
        ASSERT_EQ(m->currentStore(), file);
        m->addEmptyRow();
        auto column = m->addEmptyColumn();
        ASSERT_TRUE(column);
        m->saveContext();
        EXPECT_EQ(alerts, 0);
        std::vector<int64_t> nums;
        for (const auto& row : m->rows())
            nums.push_back(row->num());
        EXPECT_EQ(nums, (std::vector<int64_t>{1, 2, 3, 4}));
        EXPECT_EQ(columnTexts(*m, column->num()), (std::vector<std::string>{"1:", "2:", "3:", "4:"}));
        ASSERT_TRUE(m->rowNumber(2));
        EXPECT_EQ(m->cellsForRow(*m->rowNumber(2), {{"colNum", true}}).front()->data(), text(2, 0));
        m->closeStores();
        EXPECT_EQ(rawInt(file, indexed), earlier ? 1 : 0);
        EXPECT_EQ(rawRows(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

TEST_F(PackedCellsTest, AnUnsavedEditIsSeenByItsOwnContextOnlyUntilSaved) {
    auto m = filled("E.ov", 5000);
    auto other = mainModel();
    other->openStore(path("E.ov"));
    auto cell = m->cellsForColumn(*m->columnNumber(1), {}, std::vector<int64_t>{4096})[0];
    cell->setData("changed");
    EXPECT_EQ(m->cellsForColumn(*m->columnNumber(1), {}, std::vector<int64_t>{4096})[0]->data(), "changed");
    EXPECT_EQ(m->cellsForColumn(*m->columnNumber(1), {}, std::vector<int64_t>{4096})[0].get(), cell.get())
        << "one live object per cell";
    EXPECT_EQ(other->cellsForColumn(*other->columnNumber(1), {}, std::vector<int64_t>{4096})[0]->data(),
              text(4096, 1));
    m->saveContext();
    EXPECT_EQ(other->cellsForColumn(*other->columnNumber(1), {}, std::vector<int64_t>{4096})[0]->data(),
              "changed");
    EXPECT_EQ(columnTexts(*other, 1)[4094], "4095:" + text(4095, 1)) << "the record's other rows stay";
    EXPECT_EQ(alerts, 0);
}

TEST_F(PackedCellsTest, AnEditReachesItsCellWhereverItNowIs) {
    // The cell this context holds may have been moved by another one since it was read: to another row
    // of its record, to another record, to another column. The edit still reaches that cell, and only it.
    struct Case {
        const char* name;
        int64_t column, row; // where the other context puts the cell (column 1, row 4096 before)
    };
    const Case cases[] = {
        {"not moved", 1, 4096},
        {"same record", 1, 4100},
        {"another record", 1, 9000},
        {"another column", 0, 9001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("M") + c.name + ".ov";
        auto m = filled(file, 8200);
        auto cell = m->cellsForColumn(*m->columnNumber(1), {}, std::vector<int64_t>{4096})[0];
        auto other = mainModel();
        other->openStore(path(file));
        auto moved = other->cellsForColumn(*other->columnNumber(1), {}, std::vector<int64_t>{4096})[0];
        moved->setColNum(c.column);
        moved->setRowNum(c.row);
        other->saveContext();
        cell->setData("edited");
        m->saveContext();
        EXPECT_EQ(rawRows(path(file),
                          "SELECT \"colNum\" || ':' || \"rowNum\" FROM \"Cell\" WHERE \"data\" = 'edited'"),
                  std::vector<std::string>{std::to_string(c.column) + ":" + std::to_string(c.row)});
        EXPECT_EQ(rawInt(path(file), "SELECT count(*) FROM \"Cell\""), 2 * 8200);
        EXPECT_EQ(alerts, 0);
    }
}

TEST_F(PackedCellsTest, AnEditWhoseSaveFailedIsWrittenByTheNextSave) {
    auto m = filled("F.ov", 3000);
    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1"));
    auto cells = m->cellsForColumn(*m->columnNumber(0), {{"rowNum", true}});
    cells[0]->setData(std::string(20000, 'x')); // the record no longer fits its pages
    cells[2999]->setData("last");
    m->saveContext();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(
        rawRows(path("F.ov"), "SELECT \"data\" FROM \"Cell\" WHERE \"colNum\" = 0 AND \"rowNum\" = 3000"),
        std::vector<std::string>{text(3000, 0)});
    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1073741823"));
    cells[1]->setData("second");
    m->saveContext();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(rawRows(path("F.ov"),
                      "SELECT \"data\" FROM \"Cell\" WHERE \"colNum\" = 0 AND \"rowNum\" IN (1, 2, 3000) "
                      "ORDER BY \"rowNum\""),
              (std::vector<std::string>{std::string(20000, 'x'), "second", "last"}));
}

TEST_F(PackedCellsTest, AWorkspaceOfOneRowPerCellIsConvertedWithEverythingKept) {
    const std::string file = path("Present.ov");
    fs::copy_file("tests/fixtures/workspace/present-layout.ov", file);
    const char* dumps[] = {
        "SELECT \"id\", \"data\", \"colNum\", \"rowNum\", \"row\", \"column\" FROM \"Cell\" ORDER BY \"id\"",
        "SELECT * FROM \"Column\" ORDER BY \"id\"",
        "SELECT * FROM \"Row\" ORDER BY \"id\"",
        "SELECT * FROM \"Analysis\" ORDER BY \"id\"",
        "SELECT * FROM \"WhereClause\" ORDER BY \"id\"",
        "SELECT * FROM \"AnalysisColumns\" ORDER BY 1, 2",
        "SELECT * FROM \"Metadata\" ORDER BY \"id\"",
    };
    std::vector<std::vector<std::string>> before;
    for (const char* sql : dumps)
        before.push_back(rawRows(file, sql));
    ASSERT_EQ(before[0].size(), 60u);
    ASSERT_EQ(rawInt(file, "PRAGMA user_version"), 1);
    // The user's private workspace stays private through its rewriting.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);

    auto m = mainModel();
    m->openStore(file);
    ASSERT_EQ(m->currentStore(), file);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(rawInt(file, "PRAGMA user_version"), 3);
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM sqlite_schema WHERE name = 'Cell'"), 0);
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"CellLoose\""), 0);
    for (size_t i = 0; i < std::size(dumps); ++i)
        EXPECT_EQ(rawRows(file, dumps[i]), before[i]) << dumps[i];

    // Through the model: the edited cell, the analysis and its two filters.
    auto note = m->cellsForColumn(*m->columnNumber(4), {{"rowNum", true}});
    ASSERT_EQ(note.size(), 10u);
    EXPECT_EQ(note[1]->data(), "edited");
    EXPECT_EQ(note[3]->data(), "quote \"q\"");
    auto analyses = m->analyses();
    ASSERT_EQ(analyses.size(), 1u);
    EXPECT_EQ(m->rowsWhereClauses(analyses[0]->wheres()), (std::vector<int64_t>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(m->rowsWhereClauses(analyses[0]->wheres2()), (std::vector<int64_t>{1, 2, 3, 5, 6, 9, 10}));
    m->closeStores();

    // Opened again, nothing is converted twice.
    auto again = mainModel();
    again->openStore(file);
    EXPECT_EQ(rawRows(file, dumps[0]), before[0]);
    EXPECT_EQ(alerts, 0);
}

// Rows no record can hold (a second cell at a taken place, a cell without a row number, one linked to
// its row) are kept loose by the conversion, beside the packed ones, and read back alike.
TEST_F(PackedCellsTest, RowsNoRecordHoldsAreConvertedIntoTheLooseTable) {
    const std::string file = path("Present.ov");
    fs::copy_file("tests/fixtures/workspace/present-layout.ov", file);
    rawSql(file, "INSERT INTO \"Cell\" (\"id\", \"data\", \"colNum\", \"rowNum\", \"row\") VALUES "
                 "(61, 'twin', 2, 1, NULL), (62, 'no row', 2, NULL, NULL), (63, 'linked', 2, 20, 1)");
    const std::string dump =
        "SELECT \"id\", \"data\", \"colNum\", \"rowNum\", \"row\" FROM \"Cell\" ORDER BY \"id\"";
    const auto before = rawRows(file, dump);
    ASSERT_EQ(before.size(), 63u);

    auto m = mainModel();
    m->openStore(file);
    ASSERT_EQ(m->currentStore(), file);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(rawRows(file, dump), before);
    EXPECT_EQ(rawRows(file, "SELECT \"id\" FROM \"CellLoose\" ORDER BY 1"),
              (std::vector<std::string>{"61", "62", "63"}));
}

// The rewrite is made under a hidden name of its own beside the workspace and renamed onto it: the old
// layout's file stays as it was until then. What a killed rewrite left under such a name goes at the next
// open; a file of the user's named like the workspace stays.
TEST_F(PackedCellsTest, AConversionWritesUnderAHiddenNameAndItsLeftoversGoAtTheNextOpen) {
    const std::string file = path("Present.ov");
    fs::copy_file("tests/fixtures/workspace/present-layout.ov", file);
    fs::permissions(file, fs::perms(0640));
    const pid_t child = endedProcessId();
    ASSERT_GT(child, 0);
    const std::string ended = path(".ovrida-convert-" + std::to_string(child) + "-1.ov");
    {
        std::ofstream half(ended, std::ios::binary);
        half << "SQLite format 3" << std::string(200, '\0');
    }
    std::ofstream(file + "-packing") << "the user's";

    auto m = mainModel();
    m->openStore(file);
    EXPECT_EQ(m->currentStore(), file);
    EXPECT_EQ(m->countRows(), 10u);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(rawInt(file, "PRAGMA user_version"), 3);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640)) << "the rewrite keeps the file's mode";
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_EQ(readFile(file + "-packing"), "the user's");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Present.ov", "Present.ov-packing"}));
}

namespace {

// keyed-records-layout.ov: keyed-records-layout.csv (4,200 rows, so two records per column) imported by
// the release whose records table had no rowids (its primary key the group and first position), with
// one cell added loose (a second cell at a taken place) through SQL on its loose table.
const char* const kKeyedFixture = "tests/fixtures/workspace/keyed-records-layout.ov";

// Each column's cells as "row:text", in row order, from the fixture's CSV and its loose cell.
std::vector<std::vector<std::string>> keyedFixtureColumns() {
    std::ifstream in("tests/fixtures/workspace/keyed-records-layout.csv");
    std::string line;
    std::getline(in, line); // the header
    std::vector<std::vector<std::string>> columns(3);
    for (int row = 1; std::getline(in, line); ++row) {
        size_t from = 0;
        for (auto& column : columns) {
            const size_t to = std::min(line.find(',', from), line.size());
            column.push_back(std::to_string(row) + ":" + line.substr(from, to - from));
            from = to + 1;
        }
        if (row == 4100)
            columns[2].push_back("4100:second at a taken place");
    }
    return columns;
}

} // namespace

TEST_F(PackedCellsTest, AWorkspaceOfKeyedRecordsIsRewrittenWithEveryCellInPlace) {
    const std::string file = path("Keyed.ov");
    fs::copy_file(kKeyedFixture, file);
    // Made first: its store makes the packed entities tables of every connection, the raw ones too.
    auto m = mainModel();
    const char* dumps[] = {
        "SELECT \"id\", \"data\", \"colNum\", \"rowNum\", \"row\", \"column\" FROM \"Cell\" ORDER BY \"id\"",
        "SELECT \"key\", \"first\", hex(\"ids\"), hex(\"texts\") FROM \"CellRecords\" ORDER BY 1, 2",
        "SELECT * FROM \"CellLoose\" ORDER BY \"id\"",
        "SELECT * FROM \"Column\" ORDER BY \"id\"",
        "SELECT * FROM \"Row\" ORDER BY \"id\"",
        "SELECT * FROM \"Metadata\" ORDER BY \"id\"",
    };
    std::vector<std::vector<std::string>> before;
    for (const char* sql : dumps)
        before.push_back(rawRows(file, sql));
    ASSERT_EQ(before[0].size(), 3u * 4200 + 1);
    ASSERT_EQ(before[1].size(), 6u);
    ASSERT_EQ(rawInt(file, "PRAGMA user_version"), 2);
    ASSERT_EQ(recordsWithoutRowid(file), 1);

    const auto expected = keyedFixtureColumns();
    m->openStore(file);
    ASSERT_EQ(m->currentStore(), file);
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(rawInt(file, "PRAGMA user_version"), 3);
    EXPECT_EQ(recordsWithoutRowid(file), 0);
    for (size_t i = 0; i < std::size(dumps); ++i)
        EXPECT_EQ(rawRows(file, dumps[i]), before[i]) << dumps[i];
    for (int64_t k = 0; k < 3; ++k)
        EXPECT_EQ(columnTexts(*m, k), expected[static_cast<size_t>(k)]) << "column " << k;

    // An edit replaces its record in the rewritten table: one record per column and run of rows still.
    auto cells = m->cellsForColumn(*m->columnNumber(0), {{"rowNum", true}});
    ASSERT_EQ(cells.size(), 4200u);
    cells[4199]->setData("edited");
    m->saveContext();
    m->closeStores();
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"CellRecords\""), 6);
    EXPECT_EQ(rawRows(file, "SELECT \"data\" FROM \"Cell\" WHERE \"colNum\" = 0 AND \"rowNum\" = 4200"),
              std::vector<std::string>{"edited"});

    // Opened again, nothing is rewritten twice.
    const std::string bytes = readFile(file);
    auto again = mainModel();
    again->openStore(file);
    EXPECT_EQ(again->currentStore(), file);
    EXPECT_EQ(again->countRows(), 4200u);
    again->closeStores();
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(alerts, 0);
}

TEST_F(PackedCellsTest, ARewriteOfKeyedRecordsThatFailsLeavesTheOldFileAsItWas) {
    using foundation::faults::Kind;
    struct Case {
        const char* name;
        Kind kind;
        uint64_t nth;
        int error;
        bool sticky;
    };
    const Case cases[] = {
        {"a full disk from the first write", Kind::write, 1, ENOSPC, true},
        {"one failed write midway", Kind::write, 20, EIO, false},
        {"the new file cannot be synced", Kind::sync, 1, EIO, false},
        {"the new file cannot be renamed into place", Kind::rename, 1, EACCES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("Keyed.ov");
        fs::remove(file);
        fs::copy_file(kKeyedFixture, file);
        const std::string bytes = readFile(file);
        const int alertsBefore = alerts;
        {
            foundation::faults::Armed armed(c.kind, c.nth, c.error, c.sticky);
            auto m = mainModel();
            m->openStore(file);
            EXPECT_FALSE(m->currentStore());
        }
        EXPECT_EQ(alerts, alertsBefore + 1);
        EXPECT_EQ(readFile(file), bytes);
        EXPECT_EQ(hiddenFiles(), std::vector<std::string>{});

        auto m = mainModel();
        m->openStore(file);
        ASSERT_EQ(m->currentStore(), file);
        EXPECT_EQ(recordsWithoutRowid(file), 0);
        EXPECT_EQ(columnTexts(*m, 2), keyedFixtureColumns()[2]);
        m->closeStores();
    }
}

TEST_F(PackedCellsTest, AWorkspaceOfANewerReleaseIsRefusedAndLeftAlone) {
    const std::string file = path("Newer.ov");
    {
        auto m = filled("Newer.ov", 3);
        m->closeStores();
    }
    rawSql(file, "PRAGMA user_version = " + std::to_string(Model::managedObjectModel()->version + 1));
    const std::string bytes = readFile(file);
    auto m = mainModel();
    foundation::LogCapture log;
    m->openStore(file);
    EXPECT_FALSE(m->currentStore());
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(log.contains("newer release"));
    EXPECT_EQ(readFile(file), bytes);
}

namespace {

// A file layer that fails every read of a main database while armed, as a failing disk would.
struct FailingReads {
    static bool& armed() {
        static bool on = false;
        return on;
    }
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool mainDb;
    };
    static sqlite3_vfs*& real() {
        static sqlite3_vfs* v = nullptr;
        return v;
    }
    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static const sqlite3_io_methods* methods() {
        static sqlite3_io_methods m = [] {
            sqlite3_io_methods out{};
            out.iVersion = 1;
            out.xClose = [](sqlite3_file* f) { return of(f)->real->pMethods->xClose(of(f)->real); };
            out.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
                if (armed() && of(f)->mainDb)
                    return SQLITE_IOERR_READ;
                return of(f)->real->pMethods->xRead(of(f)->real, p, n, o);
            };
            out.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
                return of(f)->real->pMethods->xWrite(of(f)->real, p, n, o);
            };
            out.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
                return of(f)->real->pMethods->xTruncate(of(f)->real, n);
            };
            out.xSync = [](sqlite3_file* f, int flags) {
                return of(f)->real->pMethods->xSync(of(f)->real, flags);
            };
            out.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
                return of(f)->real->pMethods->xFileSize(of(f)->real, n);
            };
            out.xLock = [](sqlite3_file* f, int l) { return of(f)->real->pMethods->xLock(of(f)->real, l); };
            out.xUnlock = [](sqlite3_file* f, int l) {
                return of(f)->real->pMethods->xUnlock(of(f)->real, l);
            };
            out.xCheckReservedLock = [](sqlite3_file* f, int* r) {
                return of(f)->real->pMethods->xCheckReservedLock(of(f)->real, r);
            };
            out.xFileControl = [](sqlite3_file* f, int op, void* a) {
                return of(f)->real->pMethods->xFileControl(of(f)->real, op, a);
            };
            out.xSectorSize = [](sqlite3_file* f) { return of(f)->real->pMethods->xSectorSize(of(f)->real); };
            out.xDeviceCharacteristics = [](sqlite3_file* f) {
                return of(f)->real->pMethods->xDeviceCharacteristics(of(f)->real);
            };
            return out;
        }();
        return &m;
    }
    // Registers the layer under its own name (not the default); connections ask for it by name.
    static const char* name() {
        static sqlite3_vfs vfs;
        if (!real()) {
            real() = sqlite3_vfs_find(nullptr);
            vfs = *real();
            vfs.zName = "failing-reads";
            vfs.szOsFile = static_cast<int>(sizeof(File)) + real()->szOsFile;
            vfs.xOpen = [](sqlite3_vfs*, const char* n, sqlite3_file* f, int flags, int* outFlags) {
                File* s = of(f);
                s->real = reinterpret_cast<sqlite3_file*>(s + 1);
                s->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
                const int rc = real()->xOpen(real(), n, s->real, flags, outFlags);
                s->base.pMethods = s->real->pMethods ? methods() : nullptr;
                return rc;
            };
            sqlite3_vfs_register(&vfs, 0);
        }
        return vfs.zName;
    }
};

} // namespace

// Workspace files come from elsewhere: a damaged record of cells is the store's error on every road
// that reads it (a fetch by column, by cell, by id; the direct readers of a column and of rows), never
// a crash, a huge allocation, or an answer that leaves cells out as if they were not there.
TEST_F(PackedCellsTest, ADamagedRecordIsAStoreErrorOnEveryRoadThatReadsIt) {
    struct Damage {
        const char* name;
        const char* sql; // on the record of column 0
    };
    const Damage damages[] = {
        {"ids cut short", "UPDATE \"CellRecords\" SET \"ids\" = x'8380' WHERE \"key\" = 0"},
        // Four thousand million cells in a record of 4096 rows: refused before anything is made for them.
        {"a run longer than its record",
         "UPDATE \"CellRecords\" SET \"ids\" = x'0080808080100102' WHERE \"key\" = 0"},
        {"a run past the record's end",
         "UPDATE \"CellRecords\" SET \"ids\" = x'ff1f050202' WHERE \"key\" = 0"},
        {"ids below one", "UPDATE \"CellRecords\" SET \"ids\" = x'00050001' WHERE \"key\" = 0"},
        {"ids that overflow", "UPDATE \"CellRecords\" SET \"ids\" = "
                              "x'0005feffffffffffffffff01feffffffffffffff7f' WHERE \"key\" = 0"},
        {"texts cut short",
         "UPDATE \"CellRecords\" SET \"texts\" = substr(\"texts\", 1, 7) WHERE \"key\" = 0"},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        const std::string name = std::string("Damaged-") + std::to_string(&d - damages) + ".ov";
        {
            auto m = filled(name, 5);
            m->closeStores();
        }
        rawSql(path(name), d.sql);
        auto m = mainModel();
        m->openStore(path(name));
        ASSERT_TRUE(m->currentStore());
        auto& context = *m->managedObjectContext();
        struct Road {
            const char* name;
            std::function<bool()> fails; // true: the road answered with an error
        };
        auto fetchFails = [&](const store::FetchRequest& request) {
            auto error = context.fetchEach(request, [](std::shared_ptr<store::ManagedObject>&&) {});
            return error && error->cause() == store::Error::Cause::damaged;
        };
        store::PackedRows rows;
        store::PackedGroupTexts texts;
        const Road roads[] = {
            {"fetch of the column",
             [&] {
                 return fetchFails({"Cell", "\"colNum\" = 0", {}, {{"rowNum", true}}, 0});
             }},
            {"fetch of one cell",
             [&] {
                 return fetchFails({"Cell", "\"colNum\" = 0 AND \"rowNum\" = 3", {}, {}, 0});
             }},
            {"fetch of a row",
             [&] {
                 return fetchFails({"Cell", "\"rowNum\" = 2", {}, {{"colNum", true}}, 0});
             }},
            {"fetch by id alone",
             [&] {
                 return fetchFails({"Cell", "\"id\" = 3", {}, {}, 0});
             }},
            {"the column's texts",
             [&] {
                 const auto read = context.readPackedGroupTexts("Cell", 0, true, texts);
                 return !read.complete && read.error && read.error->cause() == store::Error::Cause::damaged;
             }},
            {"rows in order",
             [&] {
                 const auto read = context.readPackedRows("Cell", nullptr, 0, rows);
                 return !read.complete && read.error && read.error->cause() == store::Error::Cause::damaged;
             }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            foundation::LogCapture log;
            EXPECT_TRUE(road.fails());
        }
        m->closeStores();
    }
}

// A read that fails part-way while an id is looked up among the records is a store error too, never
// "there is no cell with that id".
TEST_F(PackedCellsTest, AReadErrorWhileAnIdIsLookedUpIsAnErrorNotAMissingCell) {
    {
        auto m = filled("Disk.ov", 5000);
        m->closeStores();
    }
    ASSERT_EQ(rawInt(path("Disk.ov"), "SELECT count(*) FROM \"Cell\" WHERE \"id\" = 7000"), 1)
        << "the cell is there while the disk reads";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path("Disk.ov").c_str(), &db, SQLITE_OPEN_READWRITE, FailingReads::name()),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT \"data\" FROM \"Cell\" WHERE \"id\" = ?", -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(s, 1, 7000);
    // One read transaction: the loose cells read before the failure stay in its cache, the records are
    // read only once the disk fails.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN; SELECT count(*) FROM \"CellLoose\";", nullptr, nullptr, nullptr),
              SQLITE_OK);
    FailingReads::armed() = true;
    const int rc = sqlite3_step(s);
    FailingReads::armed() = false;
    EXPECT_EQ(rc & 0xff, SQLITE_IOERR) << sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A row of the cells' table is known by its column and row together, the column in the bits above the
// row's: a record of a column outside those bits, or of one that is not a whole number, would give its
// cells the rows of another column's, and a change or a deletion through them would reach that column.
// Such a workspace is refused as it opens, without a write, naming the cause.
TEST_F(PackedCellsTest, AWorkspaceWithARecordOfAColumnNoRowCanNameIsRefused) {
    const char* damages[] = {
        "UPDATE \"CellRecords\" SET \"key\" = 8589934592 WHERE \"key\" = 1", // 2^33: column 0's rows
        "UPDATE \"CellRecords\" SET \"key\" = -2 WHERE \"key\" = 1",
        "UPDATE \"CellRecords\" SET \"key\" = 2147483648 WHERE \"key\" = 1",
        "UPDATE \"CellRecords\" SET \"key\" = 0.5 WHERE \"key\" = 1",
        "UPDATE \"CellRecords\" SET \"key\" = x'01' WHERE \"key\" = 1",
        "UPDATE \"CellRecords\" SET \"first\" = 'x' || \"first\" WHERE \"key\" = 1",
    };
    for (size_t i = 0; i < std::size(damages); ++i) {
        SCOPED_TRACE(damages[i]);
        const std::string name = "Keys-" + std::to_string(i) + ".ov";
        {
            auto m = filled(name, 3);
            m->closeStores();
        }
        rawSql(path(name), damages[i]);
        const std::string bytes = readFile(path(name));
        auto m = mainModel();
        alerts = 0;
        foundation::LogCapture log;
        m->openStore(path(name));
        EXPECT_FALSE(m->currentStore());
        EXPECT_EQ(alerts, 1);
        EXPECT_TRUE(log.contains("has a group outside 0 to 2147483647"));
        EXPECT_EQ(readFile(path(name)), bytes);
        EXPECT_EQ(hiddenFiles(), std::vector<std::string>{});
    }
    // The bounds themselves are a workspace's.
    {
        auto m = filled("Bounds.ov", 3);
        m->closeStores();
    }
    rawSql(path("Bounds.ov"), "UPDATE \"CellRecords\" SET \"key\" = 2147483647 WHERE \"key\" = 1");
    auto m = mainModel();
    m->openStore(path("Bounds.ov"));
    EXPECT_TRUE(m->currentStore());
}
