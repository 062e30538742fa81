// The Browse grid on tables longer than a few screens: every row, and every row a filter leaves, shows
// with all its cells wherever the grid is scrolled, while the grid holds only the cells around the part
// in view; a row missing a cell leaves only that cell's place empty; a read that fails while scrolling
// is told once and never shows part of a row.
#include "BrowseFixture.h"
#include "FileBytes.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

constexpr int kLongRows = 2000; // 12,000 cells: more than a grid that fetched 10,000 at most could show
const std::vector<std::string> kLongNames = {"Id", "Even", "A", "B", "C", "D"};

std::string longValue(int row, size_t column) {
    if (column == 1)
        return row % 2 == 0 ? "yes" : "no";
    return kLongNames[column] + std::to_string(row);
}

std::vector<ColumnSpec> longColumns(int rows) {
    std::vector<ColumnSpec> columns;
    for (size_t k = 0; k < kLongNames.size(); ++k) {
        ColumnSpec c{kLongNames[k], {}, std::nullopt};
        for (int r = 1; r <= rows; ++r)
            c.texts.push_back(longValue(r, k));
        columns.push_back(std::move(c));
    }
    return columns;
}

class BrowseRowsTest : public BrowseTest {
  protected:
    // Scrolls the grid so that the data row at `index` (from 0) is the first under the names.
    void scrollToRow(int index) {
        grid().setContentOffset(grid().clampedOffset({0, index * BrowseViewController::kRowHeight}));
        host->drain();
        grid().layoutIfNeeded();
    }
    // The sections of the data rows the grid shows in full below the names.
    std::vector<int> sectionsInView() {
        std::vector<int> out;
        const ui::Rect b = grid().bounds();
        for (int s = 1; s < grid().numberOfSections(); ++s) {
            const double top =
                BrowseViewController::kNamesHeight + (s - 1) * BrowseViewController::kRowHeight;
            if (top >= b.minY() + BrowseViewController::kNamesHeight &&
                top + BrowseViewController::kRowHeight <= b.maxY())
                out.push_back(s);
        }
        return out;
    }
};

TEST_F(BrowseRowsTest, EveryRowShowsWithAllItsCellsWhereverTheGridIsScrolled) {
    openWorkspace(longColumns(kLongRows));
    show();
    const int64_t even = columnNamed("Even")->num();
    struct Case {
        const char* what;
        bool filtered;
        int shown;     // data rows the grid has
        int index;     // the data row scrolled to the top, as far as the grid goes (from 0)
        int rowInView; // a row then in view, by number
    };
    const Case cases[] = {
        {"the first rows", false, kLongRows, 0, 1},
        {"the middle", false, kLongRows, 999, 1000},
        {"the last rows", false, kLongRows, kLongRows - 1, kLongRows},
        {"the last rows the filter leaves", true, kLongRows / 2, kLongRows / 2 - 1, kLongRows},
        {"back to the middle of the filter's rows", true, kLongRows / 2, 300, 602},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.filtered != !browse->wheres().empty()) {
            if (c.filtered)
                browse->where(WhereClauseObj(even, FilterEqual, "yes"));
            else
                browse->where(WhereClauseObj(even, FilterEqual, ""));
            host->drain();
        }
        ASSERT_EQ(grid().numberOfSections(), c.shown + 1);
        scrollToRow(c.index);
        const auto inView = sectionsInView();
        ASSERT_FALSE(inView.empty());
        std::vector<std::string> numbers;
        for (int s : inView)
            numbers.push_back(textAt(s, 0));
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), std::to_string(c.rowInView)), numbers.end());
        // Every row in view has every cell, each under its own column's name.
        for (int s : inView) {
            const int row = std::stoi(textAt(s, 0));
            ASSERT_EQ(grid().numberOfItemsInSection(s), int(kLongNames.size()) + 1);
            for (size_t k = 0; k < kLongNames.size(); ++k)
                EXPECT_EQ(textAt(s, int(k) + 1), longValue(row, k)) << "row " << row << ", " << kLongNames[k];
        }
        // The grid holds the cells around the view, not the table.
        ASSERT_NE(browse->fetchedResultsController(), nullptr);
        EXPECT_LT(browse->fetchedResultsController()->fetchedCount(), 100 * kLongNames.size());
    }
}

TEST_F(BrowseRowsTest, ARowMissingACellLeavesOnlyThatCellsPlaceEmpty) {
    openWorkspace(longColumns(3));
    // A workspace made elsewhere may lack a cell: row 2 has none in column A.
    const int64_t a = columnNamed("A")->num();
    model().managedObjectContext()->deleteObjects(Cell::entityName, "\"rowNum\" = 2 AND \"colNum\" = ?",
                                                  {store::Value(a)});
    model().saveContext();
    show();
    ASSERT_EQ(grid().numberOfSections(), 4);
    for (int row = 1; row <= 3; ++row)
        for (size_t k = 0; k < kLongNames.size(); ++k)
            EXPECT_EQ(textAt(row, int(k) + 1), row == 2 && kLongNames[k] == "A" ? "" : longValue(row, k))
                << "row " << row << ", " << kLongNames[k];
}

TEST_F(BrowseRowsTest, AReadThatFailsWhileScrollingIsToldOnceAndShowsNoPartOfARow) {
    // Column A's record of the rows from 4096 on is damaged: the rows above read, those below do not.
    openWorkspace(longColumns(5000));
    model().closeStores();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path("Test.ov").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(
                      db, "UPDATE \"CellRecords\" SET \"ids\" = x'80' WHERE \"key\" = 2 AND \"first\" = 4096",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    const std::string before = readAll(path("Test.ov"));
    model().openStore(path("Test.ov"));
    show();
    ASSERT_EQ(grid().numberOfSections(), 5001);
    EXPECT_EQ(textAt(1, 3), "A1");
    EXPECT_EQ(storeErrors, 0);

    scrollToRow(4990);
    EXPECT_EQ(storeErrors, 1);
    // No row is left showing some of its cells: the grid shows the names alone.
    EXPECT_EQ(grid().numberOfSections(), 1);
    for (auto* cell : grid().visibleCells())
        EXPECT_EQ(grid().indexPathForCell(cell)->section, 0);
    scrollToRow(0);
    EXPECT_EQ(storeErrors, 1);

    // Shown again, the grid reads what it can: the first rows, until the damage is reached again.
    browse->refresh(false);
    host->drain();
    ASSERT_EQ(grid().numberOfSections(), 5001);
    EXPECT_EQ(textAt(1, 3), "A1");
    EXPECT_EQ(storeErrors, 1);
    scrollToRow(4990);
    EXPECT_EQ(storeErrors, 2);
    storeErrors = 0;
    model().closeStores();
    EXPECT_EQ(readAll(path("Test.ov")), before);
}

} // namespace
