// Reads of packed cells by row and by runs of rows, which keep the records they decode: the texts
// equal the ones written whatever the order of reads, and every change made after a read (unsaved,
// saved, rolled back, written by another connection) is seen by the next read.
#include "StoreFixture.h"

#include "model/CellReading.h"
#include "model/CellTexts.h"
#include "model/ColumnValues.h"
#include "model/RowSetTexts.h"
#include "platform/store/FetchedResultsController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

std::string cellText(int row, int column) {
    return "r" + std::to_string(row) + "c" + std::to_string(column);
}

store::FetchRequest rowRequest(int64_t row) {
    return {Cell::entityName, "\"rowNum\" = ?", {store::Value(row)}, {{"colNum", true}}, 0};
}

// One row's texts in column order, read as values (not objects), as the CSV export reads them.
std::vector<std::string> rowTexts(Model& m, int64_t row) {
    std::vector<std::string> out;
    for (const auto& v : fetchedValues(*m.managedObjectContext(), rowRequest(row), "data"))
        out.push_back(std::get_if<std::string>(&v) ? std::get<std::string>(v) : "∅");
    return out;
}

std::vector<std::string> expectedRow(int row, int columns) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        out.push_back(cellText(row, c));
    return out;
}

} // namespace

class PackedReadsTest : public StoreTest {
  protected:
    static constexpr int kColumns = 3;

    // A saved workspace of `rows` rows of `width` columns named "a", "b", … (at most six).
    std::unique_ptr<Model> filled(const std::string& name, int rows, int width = kColumns) {
        auto m = mainModel();
        m->openStore(path(name));
        const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
        m->addColumns(std::vector<std::string>(names.begin(), names.begin() + width));
        auto columns = m->columns();
        for (int r = 1; r <= rows; ++r)
            m->addRow(static_cast<uint64_t>(r), expectedRow(r, width), columns);
        m->saveContext();
        return m;
    }
};

TEST_F(PackedReadsTest, RowsReadOneByOneInAnyOrderGiveTheWrittenTexts) {
    constexpr int kRows = 9000; // three records per column
    auto m = filled("Rows.ov", kRows);
    struct Case {
        const char* name;
        std::vector<int> rows;
    };
    std::vector<int> forward, backward, hopping;
    for (int r = 1; r <= kRows; ++r)
        forward.push_back(r);
    backward.assign(forward.rbegin(), forward.rend());
    for (int r = 1; r <= kRows; r += 1237)
        for (int s : {r, kRows + 1 - r, 4095, 4096, 8192})
            hopping.push_back(s);
    const Case cases[] = {{"forward", forward}, {"backward", backward}, {"hopping across records", hopping}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int r : c.rows)
            ASSERT_EQ(rowTexts(*m, r), expectedRow(r, kColumns)) << r;
        EXPECT_TRUE(rowTexts(*m, 0).empty());
        EXPECT_TRUE(rowTexts(*m, kRows + 1).empty());
    }
    // The column numbers alone, then the texts, as the export asks them.
    const auto numbers = fetchedValues(*m->managedObjectContext(), rowRequest(4096), "colNum");
    ASSERT_EQ(numbers.size(), size_t(kColumns));
    for (int c = 0; c < kColumns; ++c)
        EXPECT_EQ(store::asInt(numbers[size_t(c)]), c);
    EXPECT_EQ(alerts, 0);
}

TEST_F(PackedReadsTest, WindowsOfRowsAcrossRecordBoundariesComeInRowThenColumnOrder) {
    constexpr int kRows = 9000;
    auto m = filled("Windows.ov", kRows);
    struct Case {
        const char* predicate;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"\"rowNum\" BETWEEN 4090 AND 4100",
         {4090, 4091, 4092, 4093, 4094, 4095, 4096, 4097, 4098, 4099, 4100}},
        {"\"rowNum\" >= 8190 AND \"rowNum\" < 8194", {8190, 8191, 8192, 8193}},
        {"\"rowNum\" IN (SELECT value FROM json_each('[8999, 1, 4096, 4095, 9000]'))",
         {1, 4095, 4096, 8999, 9000}},
        {"\"rowNum\" IN (4095, 4096) AND \"colNum\" = 2", {4095, 4096}},
        {"\"rowNum\" > 8998", {8999, 9000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.predicate);
        // Twice: the second read finds the records the first one decoded.
        for (int round = 0; round < 2; ++round) {
            store::FetchRequest request{
                Cell::entityName, c.predicate, {}, {{"rowNum", true}, {"colNum", true}}, 0};
            store::FetchedResultsController controller(request, m->managedObjectContext(), "rowNum");
            ASSERT_FALSE(controller.performFetch());
            std::vector<std::string> got, expected;
            for (size_t s = 0; s < controller.sectionCount(); ++s)
                for (const auto& o : controller.sectionObjects(s)) {
                    auto cell = std::static_pointer_cast<Cell>(o);
                    got.push_back(std::to_string(*cell->rowNum()) + ":" + cell->data());
                }
            const bool oneColumn = std::string(c.predicate).find("colNum") != std::string::npos;
            for (int r : c.rows)
                for (int col = oneColumn ? 2 : 0; col < kColumns; ++col)
                    expected.push_back(std::to_string(r) + ":" + cellText(r, col));
            EXPECT_EQ(got, expected);
            m->managedObjectContext()->reset();
        }
    }
    EXPECT_EQ(alerts, 0);
}

// Both models read the row (and its neighbour in the same record) before the change, so that each
// holds the record decoded; the change must reach every later read that should see it.
TEST_F(PackedReadsTest, ChangesAfterARowWasReadAreSeenByTheNextRead) {
    constexpr int kRow = 4100, kRows = 5000;
    const auto original = expectedRow(kRow, kColumns);
    auto changed = original;
    changed[1] = "changed";
    struct Case {
        const char* name;
        std::function<void(Model& own, const std::string& file)> change;
        std::vector<std::string> own, other; // the row afterwards, for the changing model and another
    };
    auto edit = [](Model& m) {
        auto cells = m.cellsForRow(*m.rowNumber(kRow), {{"colNum", true}});
        cells[1]->setData("changed");
    };
    const Case cases[] = {
        {"unsaved edit", [&](Model& m, const std::string&) { edit(m); }, changed, original},
        {"saved edit",
         [&](Model& m, const std::string&) {
             edit(m);
             m.saveContext();
         },
         changed, changed},
        {"edit read, then dropped by a reset",
         [&](Model& m, const std::string&) {
             edit(m);
             ASSERT_EQ(rowTexts(m, kRow), changed);
             m.managedObjectContext()->reset();
         },
         original, original},
        {"edit read, rolled back, then a new transaction",
         [&](Model& m, const std::string&) {
             edit(m);
             ASSERT_EQ(rowTexts(m, kRow), changed);
             ASSERT_FALSE(m.managedObjectContext()->execute("ROLLBACK"));
             ASSERT_FALSE(m.managedObjectContext()->execute("BEGIN IMMEDIATE"));
         },
         original, original},
        {"record written directly, read, rolled back, then a new transaction",
         [&](Model& m, const std::string&) {
             // Column 1's record of the row's run takes column 0's texts, bypassing the cells' table.
             ASSERT_FALSE(m.managedObjectContext()->execute("BEGIN IMMEDIATE"));
             ASSERT_FALSE(m.managedObjectContext()->execute(
                 "UPDATE \"CellRecords\" SET \"texts\" = (SELECT \"texts\" FROM \"CellRecords\" WHERE "
                 "\"key\" = 0 "
                 "AND \"first\" = 4096) WHERE \"key\" = 1 AND \"first\" = 4096"));
             auto direct = original;
             direct[1] = cellText(kRow, 0);
             ASSERT_EQ(rowTexts(m, kRow), direct);
             ASSERT_FALSE(m.managedObjectContext()->execute("ROLLBACK"));
             ASSERT_FALSE(m.managedObjectContext()->execute("BEGIN IMMEDIATE"));
         },
         original, original},
        {"update by another connection",
         [&](Model&, const std::string& file) {
             rawSql(file,
                    "UPDATE \"Cell\" SET \"data\" = 'changed' WHERE \"rowNum\" = 4100 AND \"colNum\" = 1");
         },
         changed, changed},
        {"record rewritten by another connection",
         [&](Model&, const std::string& file) {
             rawSql(file, "BEGIN; DELETE FROM \"Cell\" WHERE \"rowNum\" = 4100 AND \"colNum\" = 1; "
                          "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") "
                          "VALUES (1000000, 4100, 1, 'changed'); COMMIT");
         },
         changed, changed},
        {"row deleted and saved",
         [&](Model& m, const std::string&) {
             m.managedObjectContext()->deleteObjects("Cell", "\"rowNum\" = 4100", {});
             m.saveContext();
         },
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("Change ") + c.name + ".ov";
        auto m = filled(file, kRows);
        auto other = mainModel();
        other->openStore(path(file));
        for (Model* reader : {m.get(), other.get()}) {
            ASSERT_EQ(rowTexts(*reader, kRow), original);
            ASSERT_EQ(rowTexts(*reader, kRow + 1), expectedRow(kRow + 1, kColumns));
        }
        c.change(*m, path(file));
        EXPECT_EQ(rowTexts(*m, kRow), c.own);
        EXPECT_EQ(rowTexts(*other, kRow), c.other);
        for (Model* reader : {m.get(), other.get()})
            EXPECT_EQ(rowTexts(*reader, kRow + 1), expectedRow(kRow + 1, kColumns))
                << "the record's other rows";
        EXPECT_EQ(alerts, 0);
    }
}

// The rows were read (and their record kept) before a save that failed; the edit it held reaches the
// reads once a later save writes it.
TEST_F(PackedReadsTest, AnEditWhoseSaveFailedIsReadOnceWritten) {
    auto m = filled("Failed.ov", 3000);
    ASSERT_EQ(rowTexts(*m, 2), expectedRow(2, kColumns));
    ASSERT_EQ(rowTexts(*m, 3), expectedRow(3, kColumns));
    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1"));
    auto cells = m->cellsForRow(*m->rowNumber(2), {{"colNum", true}});
    const std::string wide(20000, 'x'); // the record no longer fits its pages
    cells[0]->setData(wide);
    m->saveContext();
    EXPECT_EQ(alerts, 1);
    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1073741823"));
    m->saveContext();
    EXPECT_EQ(alerts, 1);
    auto again = mainModel();
    again->openStore(path("Failed.ov"));
    for (Model* reader : {m.get(), again.get()}) {
        const auto row = rowTexts(*reader, 2);
        ASSERT_EQ(row.size(), size_t(kColumns));
        EXPECT_TRUE(row[0] == wide) << "the edit, " << row[0].size() << " bytes";
        EXPECT_EQ(row[1], cellText(2, 1));
        EXPECT_EQ(rowTexts(*reader, 3), expectedRow(3, kColumns));
    }
}

namespace {

std::vector<std::string> statsFields(const BasicStats& s) {
    auto number = [](const std::optional<double>& v) {
        char buffer[32] = "-";
        if (v)
            std::snprintf(buffer, sizeof buffer, "%.17g", *v);
        return std::string(buffer);
    };
    auto count = [](const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "-"; };
    return {std::to_string(s.obs),
            std::to_string(s.obsNumeric),
            std::to_string(s.obsDate),
            std::to_string(s.levels),
            count(s.levelsNumeric),
            number(s.min),
            number(s.max),
            number(s.pc25),
            number(s.pc50),
            number(s.pc75),
            number(s.mean),
            number(s.sd),
            count(s.levelsDate),
            number(s.minDate),
            number(s.maxDate),
            number(s.meanDate),
            number(s.sdDate)};
}

// The column's cells' texts as their objects give them, by row number then id.
CellTexts objectTexts(Model& m, const Column& column) {
    CellTexts out;
    for (const auto& cell : m.cellsForColumn(column, {{"rowNum", true}, {"id", true}})) {
        out.rows.push_back(*cell->rowNum());
        out.texts.push_back(cell->data());
    }
    return out;
}

// The numbers and dates the analyses read of a column whose cells are `objects`: every cell with a text,
// read by the readers.
void expectValuesAsTheReadersReadThem(Model& m, int64_t colNum, const CellTexts& objects) {
    for (const bool dates : {false, true}) {
        SCOPED_TRACE(dates ? "dates" : "numbers");
        const auto numbers = columnvalues::numbers(m, colNum, dates);
        ASSERT_TRUE(numbers);
        cellreading::NumberReader reader(m);
        std::vector<int64_t> rows;
        std::vector<double> values;
        for (size_t i = 0; i < objects.rows.size(); ++i)
            if (!objects.texts[i].empty()) {
                rows.push_back(objects.rows[i]);
                const auto v = dates ? m.dateForString(objects.texts[i]) : reader.number(objects.texts[i]);
                values.push_back(v.value_or(NAN));
            }
        EXPECT_EQ(numbers->rows(), rows);
        ASSERT_EQ(numbers->values.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(numbers->values[i] == values[i] ||
                        (std::isnan(numbers->values[i]) && std::isnan(values[i])))
                << rows[i] << ": " << numbers->values[i] << " against " << values[i];
    }
}

} // namespace

// A long column's numbers are parsed in parts side by side: the cells on either side of a part's end, the
// first and the last, empty, null, unreadable or in a form only the locale's reader takes, are read as
// the readers read them, in their rows.
TEST_F(PackedReadsTest, ALongColumnReadInPartsGivesWhatTheReadersGive) {
    constexpr int kRows = 70000; // parts of at least 16,384 cells: four of them, or fewer threads' worth
    auto m = mainModel();
    m->openStore(path("Long.ov"));
    m->setMetadataValue(".", "decimalSeparator");
    m->addColumns({"x"});
    auto columns = m->columns();
    // Odd texts at the first and last rows and around each quarter, where the parts end.
    const std::vector<std::string> odd{"", "word", "1,234.5", "-0", "7e3", "+5", " 3", "-12.75", "0.1"};
    std::vector<int> oddRows{1, 2, kRows - 1, kRows};
    for (int quarter = 1; quarter < 4; ++quarter)
        for (int d = -4; d <= 4; ++d)
            oddRows.push_back(kRows * quarter / 4 + d);
    for (int r = 1; r <= kRows; ++r) {
        const auto at = std::find(oddRows.begin(), oddRows.end(), r);
        m->addRow(static_cast<uint64_t>(r),
                  {at != oddRows.end() ? odd[static_cast<size_t>(at - oddRows.begin()) % odd.size()]
                                       : std::to_string(r % 1000) + "." + std::to_string(r % 100)},
                  columns);
    }
    m->saveContext();
    rawSql(path("Long.ov"), "UPDATE \"Cell\" SET \"data\" = NULL WHERE \"rowNum\" IN (3, 35001)");
    auto reader = backgroundModel(*m);
    const auto objects = objectTexts(*reader, *reader->columnNumber(0));
    ASSERT_EQ(objects.rows.size(), size_t(kRows));
    expectValuesAsTheReadersReadThem(*reader, 0, objects);
}

// Columns read together give what each column read alone gives, whatever it holds: long columns parsed in
// parts, dates, a cell kept outside the records, texts only the locale's readers take, no text at all; read
// on the context's connection (a column's records read while the texts of the one before are parsed:
// dates among them, or unsaved changes) or side by side on readers beside it (long columns of numbers).
// What they leave kept on the connection is what a read alone then finds, until another connection
// changes the file; a context with unsaved changes reads its own cells and keeps nothing.
TEST_F(PackedReadsTest, ColumnsReadTogetherGiveWhatEachReadAloneGives) {
    constexpr int kRows = 40000; // a long column's texts are parsed in two parts at least
    const std::string file = path("Together.ov");
    auto m = mainModel();
    m->openStore(file);
    m->setMetadataValue(".", "decimalSeparator");
    m->addColumns({"long", "dates", "loose", "odd", "empty"});
    auto columns = m->columns();
    const std::vector<std::string> odd{"", "word", "1,234.5", "-0", "7e3", " 3", "-12.75"};
    for (int r = 1; r <= kRows; ++r)
        m->addRow(static_cast<uint64_t>(r),
                  {std::to_string(r % 1000) + "." + std::to_string(r % 100),
                   r % 5 ? "2021-03-" + std::to_string(1 + r % 28) : "",
                   std::to_string(r % 97) + "." + std::to_string(r % 10),
                   odd[static_cast<size_t>(r) % odd.size()], ""},
                  columns);
    m->saveContext();
    // A second cell at a taken place: the column is read through SQL.
    rawSql(file,
           "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") VALUES (9000000, 5, 2, '77')");
    using Asked = std::vector<std::pair<size_t, bool>>; // (column, as dates)
    const Asked withDates{{0, false}, {1, true}, {2, false}, {3, false}, {4, false}, {0, true}, {3, false}};
    const Asked ofNumbers{{3, false}, {0, false}, {2, false}, {4, false}, {1, false}, {0, false}};
    auto readTogether = [&](Model& reader, const Asked& asked) {
        std::vector<std::shared_ptr<Column>> held;
        std::vector<const Column*> of;
        std::vector<bool> dates;
        for (const auto& [k, date] : asked) {
            held.push_back(reader.columnNumber(k));
            of.push_back(held.back().get());
            dates.push_back(date);
        }
        return columnvalues::numbersOfColumns(reader, of, dates);
    };
    auto expectSame = [](const ColumnNumbers& a, const ColumnNumbers& b) {
        EXPECT_EQ(a.rows(), b.rows());
        EXPECT_EQ(a.repeatedRows, b.repeatedRows);
        ASSERT_EQ(a.values.size(), b.values.size());
        for (size_t i = 0; i < a.values.size(); ++i)
            ASSERT_TRUE(std::memcmp(&a.values[i], &b.values[i], sizeof(double)) == 0 ||
                        (std::isnan(a.values[i]) && std::isnan(b.values[i])))
                << i << ": " << a.values[i] << " against " << b.values[i];
    };
    // Alone, on the connection of another coordinator.
    auto alone = mainModel();
    alone->openStore(file);
    auto readAlone = [&](size_t k, bool date) {
        alone->managedObjectContext()->reset();
        alone->closeStores();
        alone->openStore(file); // nothing kept from before
        return columnvalues::numbers(*alone, *alone->columnNumber(k), date);
    };
    for (const Asked* asked : {&withDates, &ofNumbers}) {
        SCOPED_TRACE(asked == &withDates ? "with dates" : "numbers");
        auto reader = mainModel();
        reader->openStore(file);
        const auto together = readTogether(*reader, *asked);
        ASSERT_EQ(together.size(), asked->size());
        for (size_t i = 0; i < asked->size(); ++i) {
            SCOPED_TRACE(i);
            const auto [k, date] = (*asked)[i];
            const auto own = readAlone(k, date);
            ASSERT_TRUE(together[i] && own);
            expectSame(*together[i], *own);
            // Kept: read alone on the same connection, the same values.
            EXPECT_EQ(columnvalues::numbers(*reader, *reader->columnNumber(k), date), together[i]);
        }
        // Changed by another connection: read anew.
        rawSql(file, "UPDATE \"Cell\" SET \"data\" = '99' WHERE \"rowNum\" = 9 AND \"colNum\" = 3");
        const auto again = readTogether(*reader, *asked);
        for (size_t i = 0; i < asked->size(); ++i) {
            ASSERT_TRUE(again[i]);
            if ((*asked)[i].first == 3) {
                EXPECT_NE(again[i], together[i]);
                EXPECT_EQ(again[i]->values[7], 99.0) << "row 9, the eighth cell with a text";
            }
        }
        rawSql(file, "UPDATE \"Cell\" SET \"data\" = '' WHERE \"rowNum\" = 9 AND \"colNum\" = 3");
    }
    const auto saved = readAlone(0, false);
    EXPECT_EQ(saved->values.size(), size_t(kRows));
    EXPECT_EQ(readAlone(2, false)->values.size(), size_t(kRows) + 1);
    EXPECT_TRUE(readAlone(4, false)->values.empty());
    // Unsaved edits of the user's context: read, and not kept for others.
    auto cells = m->cellsForColumn(*m->columnNumber(0), {{"rowNum", true}});
    cells[1]->setData("12.5");
    cells[kRows - 1]->setData("");
    for (const Asked* asked : {&withDates, &ofNumbers}) {
        const auto edited = readTogether(*m, *asked);
        const size_t at = asked == &withDates ? 0 : 1;
        ASSERT_TRUE(edited[at]);
        EXPECT_EQ(edited[at]->values.size(), size_t(kRows) - 1);
        EXPECT_EQ(edited[at]->values[1], 12.5);
        EXPECT_EQ(edited[at]->values[0], saved->values[0]);
    }
    auto later = backgroundModel(*m);
    EXPECT_EQ(columnvalues::numbers(*later, *later->columnNumber(0), false)->values, saved->values);
    EXPECT_EQ(alerts, 0);
}

// Column reads straight from the records give what the cells' objects give, in every state a column
// can be in; a column with a cell kept outside its records is read through SQL instead.
TEST_F(PackedReadsTest, ColumnReadsFromRecordsEqualTheObjectsReads) {
    constexpr int kRows = 5000;
    struct Case {
        const char* name;
        std::function<void(Model& m, const std::string& file)> change;
        bool fromRecords; // column 1 is read straight from its records
    };
    const Case cases[] = {
        {"saved", [](Model&, const std::string&) {}, true},
        {"unsaved edits and deletions",
         [](Model& m, const std::string&) {
             auto cells = m.cellsForColumn(*m.columnNumber(1), {{"rowNum", true}});
             cells[0]->setData("word");
             cells[4095]->setData("12.5");
             cells[4096]->setData("");
             cells[4999]->setData("-3e2");
             m.managedObjectContext()->deleteObjects("Cell", "\"rowNum\" IN (7, 4097)", {});
         },
         true},
        {"null texts",
         [](Model&, const std::string& file) {
             rawSql(file, "UPDATE \"Cell\" SET \"data\" = NULL WHERE \"rowNum\" IN (3, 4100)");
         },
         true},
        {"a second cell at a taken place",
         [](Model&, const std::string& file) {
             rawSql(file, "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") VALUES (9000000, "
                          "5, 1, '77')");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("Column ") + c.name + ".ov";
        auto m = mainModel();
        m->openStore(path(file));
        m->addColumns({"numbers", "mixed", "words"});
        auto columns = m->columns();
        for (int r = 1; r <= kRows; ++r)
            m->addRow(static_cast<uint64_t>(r),
                      {std::to_string(r * 37 % 1009) + "." + std::to_string(r % 10),
                       r % 11 == 0 ? "" : (r % 3 ? std::to_string(r % 97) : "05/03/2021"),
                       "level " + std::to_string(r % 7)},
                      columns);
        m->saveContext();
        c.change(*m, path(file));
        std::vector<int64_t> nums;
        for (const auto& column : m->columns())
            nums.push_back(column->num());
        const auto together = m->dictBasicStatsForColumns(nums);
        for (size_t k = 0; k < nums.size(); ++k) {
            SCOPED_TRACE(nums[k]);
            const auto column = m->columnNumber(static_cast<uint64_t>(nums[k]));
            ASSERT_TRUE(column);
            std::vector<std::pair<int64_t, std::optional<std::string>>> each;
            const auto straight = m->managedObjectContext()->readPackedGroup(
                Cell::entityName, nums[k],
                [&](int64_t row, std::optional<std::string_view> t) { each.emplace_back(row, t); });
            const bool read = straight.complete;
            EXPECT_FALSE(straight.error);
            EXPECT_EQ(read, nums[k] != 1 || c.fromRecords);
            // Gathered for a pass, the same cells in the same order, nulls told apart from empty texts.
            store::PackedGroupTexts gathered;
            EXPECT_EQ(m->managedObjectContext()
                          ->readPackedGroupTexts(Cell::entityName, nums[k], true, gathered)
                          .complete,
                      read);
            ASSERT_EQ(gathered.texts.size(), each.size());
            ASSERT_EQ(gathered.positions.size(), each.size());
            ASSERT_EQ(gathered.nulls.size(), each.size());
            for (size_t i = 0; i < each.size(); ++i) {
                EXPECT_EQ(gathered.positions[i], each[i].first) << i;
                EXPECT_EQ(gathered.nulls[i], !each[i].second) << i;
                EXPECT_EQ(gathered.texts[i], each[i].second.value_or("")) << i;
            }
            // Handed out a record at a time: the same cells in the same order.
            std::vector<int64_t> byRecordRows;
            std::vector<std::string> byRecordTexts;
            EXPECT_EQ(
                m->managedObjectContext()
                    ->readPackedGroupRecords(
                        Cell::entityName, nums[k],
                        [&](const std::vector<int64_t>& rows, const std::vector<std::string_view>& texts) {
                            ASSERT_EQ(rows.size(), texts.size());
                            byRecordRows.insert(byRecordRows.end(), rows.begin(), rows.end());
                            byRecordTexts.insert(byRecordTexts.end(), texts.begin(), texts.end());
                        })
                    .complete,
                read);
            EXPECT_EQ(byRecordRows, gathered.positions);
            EXPECT_EQ(byRecordTexts, std::vector<std::string>(gathered.texts.begin(), gathered.texts.end()));
            // Gathered without a view per cell, viewed a record at a time: the same texts in the same order.
            store::PackedGroupTexts byRecord;
            EXPECT_EQ(m->managedObjectContext()
                          ->readPackedGroupRecordTexts(Cell::entityName, nums[k], byRecord)
                          .complete,
                      read);
            EXPECT_TRUE(byRecord.texts.empty());
            std::vector<std::string> recordTexts;
            std::vector<std::string_view> views;
            for (size_t r = 0; r < byRecord.records.size(); ++r) {
                byRecord.recordTexts(r, views);
                ASSERT_EQ(views.size(), byRecord.records[r].count);
                recordTexts.insert(recordTexts.end(), views.begin(), views.end());
            }
            EXPECT_EQ(recordTexts, std::vector<std::string>(gathered.texts.begin(), gathered.texts.end()));
            const auto records = columnCellTexts(*m->managedObjectContext(), nums[k]);
            const auto objects = objectTexts(*m, *column);
            EXPECT_EQ(records.rows, objects.rows);
            EXPECT_EQ(records.texts, objects.texts);
            expectValuesAsTheReadersReadThem(*m, nums[k], objects);
            // Viewed in place for an analysis, every row or some rows listed in any order.
            const std::vector<int64_t> some{4097, 3, 4096, 5000, 1, 7};
            for (const auto& wanted : {std::optional<std::vector<int64_t>>(), std::optional(some)}) {
                CellTexts expected;
                for (size_t i = 0; i < objects.rows.size(); ++i)
                    if (!wanted || std::count(some.begin(), some.end(), objects.rows[i])) {
                        expected.rows.push_back(objects.rows[i]);
                        expected.texts.push_back(objects.texts[i]);
                    }
                const RowSetTextViews views(*m->managedObjectContext(), nums[k], wanted);
                EXPECT_EQ(views.rows(), expected.rows);
                EXPECT_EQ(std::vector<std::string>(views.texts().begin(), views.texts().end()),
                          expected.texts);
            }
            const auto cells = m->cellsForColumn(*column);
            EXPECT_EQ(m->numericOfColumn(*column), m->numericOfCells(cells));
            EXPECT_EQ(m->frequenciesOfColumn(*column), m->frequenciesOfCells(cells));
            const auto expected = statsFields(m->basicStatsForCells(cells));
            EXPECT_EQ(statsFields(m->dictBasicStatsForColumn(*column)), expected);
            EXPECT_EQ(statsFields(together[k]), expected);
        }
        EXPECT_EQ(alerts, 0);
    }
}

// A record whose blobs do not hold together is not read from: the column read hands out nothing and
// answers the damage (counted, and told to the Model's user) rather than texts shifted to other rows;
// the other column's records still read.
TEST_F(PackedReadsTest, ADamagedRecordIsNotReadAsTexts) {
    struct Case {
        const char* name;
        const char* damage; // on column 0's first record
    };
    const Case cases[] = {
        {"texts cut short",
         "UPDATE \"CellRecords\" SET \"texts\" = substr(\"texts\", 1, length(\"texts\") - 2)"},
        {"a byte past the last text", "UPDATE \"CellRecords\" SET \"texts\" = \"texts\" || x'00'"},
        {"a text longer than the record",
         "UPDATE \"CellRecords\" SET \"texts\" = x'7f' || substr(\"texts\", 2)"},
        {"ids that do not parse", "UPDATE \"CellRecords\" SET \"ids\" = x'80'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("Damaged ") + c.name + ".ov";
        filled(file, 5000).reset();
        rawSql(path(file), std::string(c.damage) + " WHERE \"key\" = 0 AND \"first\" = 0");
        auto m = mainModel();
        m->openStore(path(file));
        const auto& context = m->managedObjectContext();
        const int alertsBefore = alerts;
        auto damaged = [](const store::Context::RecordsRead& read) {
            return !read.complete && read.error && read.error->cause() == store::Error::Cause::damaged;
        };
        store::PackedGroupTexts gathered;
        gathered.texts.emplace_back("left from before");
        EXPECT_TRUE(damaged(context->readPackedGroupTexts(Cell::entityName, 0, true, gathered)));
        EXPECT_TRUE(gathered.texts.empty());
        EXPECT_TRUE(gathered.positions.empty());
        size_t handed = 0;
        EXPECT_TRUE(damaged(context->readPackedGroup(
            Cell::entityName, 0, [&](int64_t, std::optional<std::string_view>) { ++handed; })));
        EXPECT_EQ(handed, 0u);
        EXPECT_TRUE(damaged(context->readPackedGroupRecords(
            Cell::entityName, 0, [&](const std::vector<int64_t>& rows, const std::vector<std::string_view>&) {
                handed += rows.size();
            })));
        EXPECT_EQ(handed, 0u);
        EXPECT_TRUE(damaged(context->readPackedGroupRecordTexts(Cell::entityName, 0, gathered)));
        EXPECT_TRUE(gathered.records.empty());
        EXPECT_TRUE(gathered.bytes.empty());
        EXPECT_EQ(m->failedReads(), 4u);
        EXPECT_EQ(alerts, alertsBefore + 4);
        ASSERT_TRUE(m->storeFailure());
        EXPECT_EQ(StoreFailure{*m->storeFailure()}.message(),
                  "“" + file + "” is damaged: some of its data cannot be read.");
        ASSERT_TRUE(context->readPackedGroupTexts(Cell::entityName, 1, false, gathered).complete);
        ASSERT_EQ(gathered.texts.size(), 5000u);
        EXPECT_EQ(gathered.texts[4999], cellText(5000, 1));
        ASSERT_TRUE(context->readPackedGroupRecordTexts(Cell::entityName, 1, gathered).complete);
        ASSERT_FALSE(gathered.records.empty());
        std::vector<std::string_view> last;
        gathered.recordTexts(gathered.records.size() - 1, last);
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last.back(), cellText(5000, 1));
    }
}

// Long columns read side by side are parsed a record at a time as they come: a column whose record past
// the first is damaged gives no numbers (none of the cells before the damage either), the damage is told
// once, and the other columns read whole, wherever the damaged one stands among them.
TEST_F(PackedReadsTest, ALongColumnDamagedPastItsFirstRecordGivesNoNumbersAmongOthers) {
    constexpr int kRows = 30000, kWidth = 4; // long enough together to be read side by side
    const std::string file = path("Damaged late.ov");
    {
        auto m = mainModel();
        m->openStore(file);
        m->setMetadataValue(".", "decimalSeparator");
        m->addColumns({"a", "b", "c", "d"});
        auto columns = m->columns();
        for (int r = 1; r <= kRows; ++r)
            m->addRow(static_cast<uint64_t>(r),
                      {std::to_string(r) + ".5", std::to_string(-r), std::to_string(r % 7) + "e1", "0.25"},
                      columns);
        for (const auto& column : columns)
            m->basicStatsForColumn(*column);
        m->saveContext();
    }
    for (int damaged = 0; damaged < kWidth; ++damaged) {
        SCOPED_TRACE(damaged);
        const std::string copy = path("Damaged late " + std::to_string(damaged) + ".ov");
        std::filesystem::copy_file(file, copy);
        rawSql(copy, "UPDATE \"CellRecords\" SET \"texts\" = x'7f' || substr(\"texts\", 2) WHERE \"key\" = " +
                         std::to_string(damaged) +
                         " AND \"first\" = (SELECT min(\"first\") FROM \"CellRecords\" WHERE \"first\" > 0)");
        auto m = mainModel();
        m->openStore(copy);
        std::vector<std::shared_ptr<Column>> held;
        std::vector<const Column*> of;
        for (int k = 0; k < kWidth; ++k) {
            held.push_back(m->columnNumber(k));
            ASSERT_EQ(held.back()->obs(), kRows);
            of.push_back(held.back().get());
        }
        const int alertsBefore = alerts;
        const auto read = columnvalues::numbersOfColumns(*m, of, std::vector<bool>(kWidth, false));
        for (int k = 0; k < kWidth; ++k) {
            SCOPED_TRACE(k);
            if (k == damaged) {
                EXPECT_FALSE(read[static_cast<size_t>(k)]);
                continue;
            }
            ASSERT_TRUE(read[static_cast<size_t>(k)]);
            ASSERT_EQ(read[static_cast<size_t>(k)]->values.size(), size_t(kRows));
        }
        if (damaged != 1) {
            EXPECT_EQ(read[1]->values[kRows - 1], -double(kRows));
        }
        EXPECT_EQ(m->failedReads(), 1u);
        EXPECT_EQ(alerts, alertsBefore + 1);
        ASSERT_TRUE(m->storeFailure());
        EXPECT_EQ(StoreFailure{*m->storeFailure()}.message(),
                  "“" + std::string("Damaged late ") + std::to_string(damaged) +
                      ".ov” is damaged: some of its data cannot be read.");
    }
}

namespace {

// The plain copy of the cells every query of the workspace's cells is checked against.
const std::string kPlainCopy =
    "CREATE TEMP TABLE plain AS SELECT \"id\", \"rowNum\", \"colNum\", \"data\" FROM \"Cell\"";

// Under every condition and in every order, the cells' table gives exactly what the plain copy gives.
// One connection makes the copy, by a read of every cell, and then asks both tables every query.
template <std::size_t P, std::size_t O>
void expectCellsAsPlain(const std::string& file, const char* const (&predicates)[P],
                        const char* const (&orders)[O]) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK) << file;
    EXPECT_EQ(sqlite3_exec(db, kPlainCopy.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    for (const char* predicate : predicates) {
        SCOPED_TRACE(predicate);
        for (const char* order : orders) {
            SCOPED_TRACE(order);
            auto query = [&](const char* table) {
                return std::string("SELECT \"id\", \"rowNum\", \"colNum\", \"data\" FROM ") + table +
                       " WHERE " + predicate + " ORDER BY " + order;
            };
            const auto expected = rawRowsOn(db, query("plain"));
            EXPECT_EQ(rawRowsOn(db, query("\"Cell\"")), expected);
        }
    }
    sqlite3_close(db);
}

} // namespace

// Reads limited to a range of columns (as a window of the grid asks) give exactly the cells an
// unrestricted read does that meet the same conditions, packed and loose alike, in either order.
TEST_F(PackedReadsTest, ReadsOfARangeOfColumnsGiveTheCellsOfThoseColumnsOnly) {
    constexpr int kRows = 9000;
    auto m = filled("Range.ov", kRows, 6);
    m.reset();
    const std::string file = path("Range.ov");
    // A second cell at a taken place and a number instead of a text are kept loose; a null text stays packed.
    rawSql(
        file,
        "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") VALUES (9000000, 4096, 3, 'loose'); "
        "UPDATE \"Cell\" SET \"data\" = 12 WHERE \"rowNum\" = 4095 AND \"colNum\" = 2; "
        "UPDATE \"Cell\" SET \"data\" = NULL WHERE \"rowNum\" = 4097 AND \"colNum\" = 4");
    ASSERT_EQ(rawInt(file, "SELECT count(*) FROM \"CellLoose\""), 2);
    const char* predicates[] = {
        "\"rowNum\" BETWEEN 4090 AND 4100 AND \"colNum\" < 3",
        "\"rowNum\" BETWEEN 4090 AND 4100 AND \"colNum\" >= 2 AND \"colNum\" <= 3",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" > 1 AND \"colNum\" < 5",
        "\"rowNum\" > 8995 AND \"colNum\" >= 5",
        "\"colNum\" > 4 AND \"rowNum\" < 3",
        "\"rowNum\" = 4096 AND \"colNum\" BETWEEN 3 AND 3",
        "\"rowNum\" = 4096 AND \"colNum\" = 3 AND \"colNum\" > 2",
        "\"rowNum\" < 10 AND \"colNum\" = 1 AND \"colNum\" > 2",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" > 1.5 AND \"colNum\" <= 3.5",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" >= -7 AND \"colNum\" < 1",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" < 0",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" > 5",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" > 9e18",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" < 'x'",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" > 'x'",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" < NULL",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" > '3'",
        "\"rowNum\" BETWEEN 4094 AND 4098 AND \"colNum\" <= '2'",
        "\"rowNum\" > '8997' AND \"colNum\" = '1'",
        "\"rowNum\" >= '8997.5' AND \"colNum\" >= ' 4'",
        "\"id\" = 9000000 AND \"colNum\" >= 3",
        "\"id\" = 9000000 AND \"colNum\" < 3",
        "\"id\" = (SELECT \"id\" FROM plain WHERE \"rowNum\" = 4100 AND \"colNum\" = 4) AND \"colNum\" > 3",
        "\"id\" = (SELECT \"id\" FROM plain WHERE \"rowNum\" = 4100 AND \"colNum\" = 4) AND \"colNum\" < 4",
    };
    const char* orders[] = {"\"rowNum\", \"colNum\", \"id\"", "\"colNum\", \"rowNum\", \"id\"", "\"id\""};
    expectCellsAsPlain(file, predicates, orders);
    // The same through the store: a window of rows and columns, as the grid fetches it.
    m = mainModel();
    m->openStore(file);
    store::FetchRequest request{
        Cell::entityName,
        "\"rowNum\" BETWEEN ? AND ? AND \"colNum\" < ?",
        {store::Value(int64_t(4094)), store::Value(int64_t(4097)), store::Value(int64_t(4))},
        {{"rowNum", true}, {"colNum", true}},
        0};
    store::FetchedResultsController controller(request, m->managedObjectContext(), "rowNum");
    ASSERT_FALSE(controller.performFetch());
    std::vector<std::string> got;
    for (const auto& o : controller.fetchedObjects()) {
        auto cell = std::static_pointer_cast<Cell>(o);
        got.push_back(std::to_string(*cell->rowNum()) + ":" + std::to_string(*cell->colNum()) + ":" +
                      cell->data());
    }
    const auto plain = rawRows(
        file,
        "SELECT \"rowNum\" || ':' || \"colNum\" || ':' || ifnull(\"data\", '') FROM plain "
        "WHERE \"rowNum\" BETWEEN 4094 AND 4097 AND \"colNum\" < 4 ORDER BY \"rowNum\", \"colNum\", \"id\"",
        kPlainCopy);
    EXPECT_EQ(got, plain);
    EXPECT_EQ(alerts, 0);
}

namespace {

// The cells a fetch gives, as "row:column:text" lines in its order.
std::vector<std::string> fetchedLines(Model& m, const store::FetchRequest& request) {
    std::vector<std::string> out;
    store::FetchedResultsController controller(request, m.managedObjectContext(), "rowNum");
    EXPECT_FALSE(controller.performFetch());
    for (const auto& o : controller.fetchedObjects()) {
        auto cell = std::static_pointer_cast<Cell>(o);
        out.push_back(std::to_string(cell->rowNum().value_or(-1)) + ":" +
                      std::to_string(cell->colNum().value_or(-1)) + ":" + cell->data());
    }
    return out;
}

} // namespace

// Lists of rows and columns (IN, as the filtered grid asks its rows) give exactly the cells a plain
// table of the same rows gives, packed and loose alike, in every order, with and without a limit.
TEST_F(PackedReadsTest, ListsOfRowsAndColumnsGiveTheCellsOfThoseRowsAndColumnsOnly) {
    constexpr int kRows = 9000;
    auto m = filled("Lists.ov", kRows, 6);
    m.reset();
    const std::string file = path("Lists.ov");
    // Kept loose: a second cell at a taken place, a number instead of a text, rows that are a text, a
    // blob and a negative number; a null text stays packed.
    rawSql(
        file,
        "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") VALUES (9000000, 4096, 3, 'loose'); "
        "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") VALUES (9000001, 'x', 1, 'text "
        "row'); "
        "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") VALUES (9000002, x'41', 2, 'blob "
        "row'); "
        "INSERT INTO \"Cell\" (\"id\", \"rowNum\", \"colNum\", \"data\") VALUES (9000003, -3, 0, "
        "'negative'); "
        "UPDATE \"Cell\" SET \"data\" = 12 WHERE \"rowNum\" = 4095 AND \"colNum\" = 2; "
        "UPDATE \"Cell\" SET \"data\" = NULL WHERE \"rowNum\" = 4097 AND \"colNum\" = 4");
    ASSERT_EQ(rawInt(file, "SELECT count(*) FROM \"CellLoose\""), 5);
    const char* predicates[] = {
        "\"rowNum\" IN (SELECT value FROM json_each('[]'))",
        "\"rowNum\" IN ()",
        "\"rowNum\" IN (SELECT value FROM json_each('[5, 5, 4096, 5, 4096]'))",
        "\"rowNum\" IN (SELECT value FROM json_each('[8999, 1, 4096, 4095, 9000]'))",
        "\"rowNum\" IN (8999, 9000, 9001, 20000, 2147483647, 2147483648, 9223372036854775807)",
        "\"rowNum\" IN (4095, 4096, 8191, 8192, 0, 1, 12288)",
        "\"rowNum\" IN ('4096', ' 4095', '8192.0', '7.5', 'x', 12.0, 4097.5, NULL, -0.0)",
        "\"rowNum\" IN (SELECT value FROM json_each('[\"4096\", \"x\", 4095.0, null, 1e300]'))",
        "\"rowNum\" IN (x'41', 4096, x'')",
        "\"rowNum\" IN (-3, 4096, -9223372036854775808)",
        "\"rowNum\" IN (SELECT value FROM json_each('[1, 4096, 9000]')) AND \"colNum\" BETWEEN 2 AND 3",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one long condition wrapped over two lines
        "\"rowNum\" IN (SELECT value FROM json_each('[1, 4096, 9000]')) AND \"colNum\" > 1.5 AND \"colNum\" "
        "< 'x'",
        "\"colNum\" IN (3, 1, 1) AND \"rowNum\" BETWEEN 4094 AND 4098",
        "\"colNum\" IN (SELECT value FROM json_each('[5, 0, 9]')) AND "
        "\"rowNum\" IN (SELECT value FROM json_each('[4096, 1, 9000]'))",
        "\"colNum\" IN ('2', 4.0, 4.5) AND \"rowNum\" < 3",
        "\"rowNum\" IN (1, 2, 4095, 4096, 8999) AND \"rowNum\" > 4095",
        "\"rowNum\" IN (1, 2, 4095, 4096) AND \"rowNum\" = 4096",
        "\"rowNum\" IN (1, 2, 4096) AND \"rowNum\" IN (2, 4096, 5)",
        "\"rowNum\" IN (2, 4096) AND \"colNum\" = 3",
        "\"id\" = 9000000 AND \"rowNum\" IN (4096, 7)",
        "\"rowNum\" IN (SELECT \"rowNum\" FROM plain WHERE \"colNum\" = 1 AND \"data\" LIKE 'r40%')",
        "\"rowNum\" > 8997 AND \"colNum\" < 3", // texts and blobs come after every number
        "\"colNum\" <= 2 AND \"rowNum\" < 2",
    };
    const char* orders[] = {"\"rowNum\", \"colNum\", \"id\"",
                            "\"colNum\", \"rowNum\", \"id\"",
                            "\"id\"",
                            "\"rowNum\", \"colNum\", \"id\" LIMIT 7",
                            "\"rowNum\", \"colNum\", \"id\" LIMIT 5 OFFSET 4",
                            "\"colNum\", \"rowNum\" LIMIT 3"};
    expectCellsAsPlain(file, predicates, orders);

    // Through the store, with unsaved changes: the list as one JSON argument, as the grid binds it,
    // against the same condition checked on every cell (no list handed to the table).
    m = mainModel();
    m->openStore(file);
    m->addEmptyRow();
    auto cells = m->cellsForRow(*m->rowNumber(4096), {{"colNum", true}});
    cells[1]->setData("edited");
    m->managedObjectContext()->deleteObjects("Cell", "\"rowNum\" = 4095 AND \"colNum\" = 0", {});
    struct Case {
        const char* name;
        std::vector<int64_t> rows;
        int limit;
    };
    const Case cases[] = {
        {"the new row, an edited one, one with a deleted cell", {9001, 4096, 4095, 1}, 0},
        {"unsorted with repeats, cut by the limit", {9001, 8, 4096, 8, 3}, 10},
        {"none", {}, 0},
        {"beyond the last row", {9002, 12288}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store::FetchRequest listed{Cell::entityName,
                                   "\"rowNum\" IN (SELECT value FROM json_each(?))",
                                   {store::Value(store::jsonIntegers(c.rows))},
                                   {{"rowNum", true}, {"colNum", true}},
                                   c.limit};
        store::FetchRequest checked = listed;
        checked.predicate = "+\"rowNum\" IN (SELECT value FROM json_each(?))";
        const auto expected = fetchedLines(*m, checked);
        EXPECT_EQ(fetchedLines(*m, listed), expected);
        if (c.rows.empty()) {
            EXPECT_TRUE(expected.empty());
        }
    }
    const auto edited = fetchedLines(*m, {Cell::entityName,
                                          "\"rowNum\" IN (SELECT value FROM json_each(?))",
                                          {store::Value(store::jsonIntegers({4096, 9001}))},
                                          {{"rowNum", true}, {"colNum", true}},
                                          0});
    const std::vector<std::string> expected{
        "4096:0:r4096c0", "4096:1:edited",  "4096:2:r4096c2", "4096:3:r4096c3", "4096:3:loose",
        "4096:4:r4096c4", "4096:5:r4096c5", "9001:0:",        "9001:1:",        "9001:2:",
        "9001:3:",        "9001:4:",        "9001:5:"};
    EXPECT_EQ(edited, expected);
    EXPECT_EQ(alerts, 0);
}

// A record is decoded only as far as a read needs it: rows before damage to its texts still read as
// written, and every read that reaches the damage fails instead of giving made-up texts.
TEST_F(PackedReadsTest, ReadsThatReachADamagedRecordFailAndReadsBeforeTheDamageDoNot) {
    struct Case {
        const char* name;
        const char* damage; // to column 0's first record
    };
    const Case cases[] = {
        {"texts cut short",
         "UPDATE \"CellRecords\" SET \"texts\" = substr(\"texts\", 1, length(\"texts\") / 2) "
         "WHERE \"key\" = 0 AND \"first\" = 0"},
        {"bytes after the last text", "UPDATE \"CellRecords\" SET \"texts\" = \"texts\" || x'0561626364' "
                                      "WHERE \"key\" = 0 AND \"first\" = 0"},
        {"a length past the end", "UPDATE \"CellRecords\" SET \"texts\" = substr(\"texts\", 1, 200) || x'7f' "
                                  "WHERE \"key\" = 0 AND \"first\" = 0"},
    };
    auto lines = [](Model& m, const std::string& predicate, std::optional<store::Error>& error) {
        store::FetchRequest request{Cell::entityName, predicate, {}, {{"rowNum", true}, {"colNum", true}}, 0};
        store::FetchedResultsController controller(request, m.managedObjectContext(), "rowNum");
        error = controller.performFetch();
        std::vector<std::string> out;
        for (const auto& o : controller.fetchedObjects())
            out.push_back(std::static_pointer_cast<Cell>(o)->data());
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("Damaged ") + c.name + ".ov";
        filled(file, 5000).reset();
        rawSql(path(file), c.damage);
        auto m = mainModel();
        m->openStore(path(file));
        std::optional<store::Error> error;
        // Twice: the second read finds the record the first one began to decode.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(lines(*m, "\"rowNum\" <= 2", error),
                      (std::vector<std::string>{cellText(1, 0), cellText(1, 1), cellText(1, 2),
                                                cellText(2, 0), cellText(2, 1), cellText(2, 2)}));
            EXPECT_FALSE(error);
            lines(*m, "\"colNum\" = 0", error);
            EXPECT_TRUE(error);
            lines(*m, "\"rowNum\" BETWEEN 4094 AND 4095", error); // the record's last row
            EXPECT_TRUE(error);
            EXPECT_EQ(lines(*m, "\"rowNum\" = 4100", error),
                      (std::vector<std::string>{cellText(4100, 0), cellText(4100, 1), cellText(4100, 2)}));
            EXPECT_FALSE(error);
        }
    }
}

// A column read anew takes only the memory it fills: its pages go through a small page cache on a
// connection whose cache held little, and its values are first given the column's recorded count. Neither
// may change what is read, nor leave the connection's cache smaller than it was (a grid's pages stay).
TEST_F(PackedReadsTest, AColumnReadAnewLeavesTheCacheAsItWasWhateverTheRecordedCount) {
    constexpr int kRows = 9000; // three records a column
    auto m = mainModel();
    m->openStore(path("w.ov"));
    m->addColumns({"a", "x"});
    auto columns = m->columns();
    for (int r = 1; r <= kRows; ++r) // every seventh cell of x empty
        m->addRow(static_cast<uint64_t>(r), {cellText(r, 0), r % 7 ? std::to_string(r * 0.25 - 1000) : ""},
                  columns);
    m->saveContext();
    const auto expected = columnvalues::numbers(*m, 1, false);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->rows().size(), size_t(kRows - kRows / 7));
    EXPECT_EQ(expected->values[1], 2 * 0.25 - 1000);
    // The connection's own cache size, asked through the store's fetch (a column of the workspace's
    // exists exactly when the predicate holds).
    auto hasCacheSize = [](Model& model, int64_t size) {
        return fetchedCount(*model.managedObjectContext(),
                            {"Column",
                             "(SELECT \"cache_size\" FROM pragma_cache_size) = ?",
                             {store::Value(size)},
                             {},
                             0}) > 0;
    };
    const int64_t configured = -int64_t(store::Connection::cacheKiB);
    ASSERT_TRUE(hasCacheSize(*m, configured));
    // The recorded count as a workspace from elsewhere may give it: right, none, too few, far too many.
    for (const int64_t obs : {int64_t(kRows), int64_t(0), int64_t(-5), int64_t(10), int64_t(1) << 40}) {
        SCOPED_TRACE(obs);
        auto reader = backgroundModel(*m);
        auto own = reader->columnNumber(1);
        ASSERT_TRUE(own);
        own->setObs(obs);
        const auto numbers = columnvalues::numbers(*reader, *own, false);
        ASSERT_TRUE(numbers);
        EXPECT_EQ(numbers->rows(), expected->rows());
        EXPECT_EQ(numbers->values, expected->values);
        EXPECT_TRUE(hasCacheSize(*reader, configured));
    }
    // A cache of another size (set by hand, as the import's writes and the side-by-side readers set
    // theirs) is given back as it was, in pages or in KiB.
    for (const int64_t size : {int64_t(-4096), int64_t(3000)}) {
        auto reader = backgroundModel(*m);
        ASSERT_FALSE(reader->managedObjectContext()->execute("PRAGMA cache_size = " + std::to_string(size)));
        store::PackedGroupTexts texts;
        ASSERT_TRUE(
            reader->managedObjectContext()->readPackedGroupTexts(Cell::entityName, 0, false, texts).complete);
        EXPECT_EQ(texts.texts.size(), size_t(kRows));
        EXPECT_TRUE(hasCacheSize(*reader, size));
    }
}

// The values of a row set, over a column with a cell in each row from the first (whose rows are shared)
// and over one with an empty and an unreadable cell: the cells of the rows asked for, in row order, each
// once, without the rows that have no value and those that are not there.
TEST_F(PackedReadsTest, TheValuesOfRowSetsAreTheCellsOfThoseRowsInRowOrder) {
    auto m = mainModel();
    m->openStore(path("Sets.ov"));
    m->addColumns({"full", "gaps"});
    const auto columns = m->columns();
    const std::vector<std::vector<std::string>> rows = {{"1.5", "10"}, {"2.5", ""},   {"3.5", "30"},
                                                        {"4.5", "x"},  {"5.5", "50"}, {"6.5", "60"}};
    for (size_t r = 0; r < rows.size(); ++r)
        m->addRow(r + 1, rows[r], columns);
    m->saveContext();
    const auto full = columnvalues::numbers(*m, 0, false);
    const auto gaps = columnvalues::numbers(*m, 1, false);
    ASSERT_TRUE(full && gaps);
    EXPECT_EQ(full->rows(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(gaps->rows(), (std::vector<int64_t>{1, 3, 4, 5, 6}));
    struct Case {
        const char* name;
        std::optional<std::vector<int64_t>> wanted;
        std::vector<double> full, gaps;
    };
    const Case cases[] = {
        {"every row", std::nullopt, {1.5, 2.5, 3.5, 4.5, 5.5, 6.5}, {10, 30, 50, 60}},
        {"ascending", std::vector<int64_t>{2, 3, 4, 6}, {2.5, 3.5, 4.5, 6.5}, {30, 60}},
        {"any order", std::vector<int64_t>{6, 1, 3}, {1.5, 3.5, 6.5}, {10, 30, 60}},
        {"twice", std::vector<int64_t>{1, 1, 5, 5}, {1.5, 5.5}, {10, 50}},
        {"not there", std::vector<int64_t>{-1, 0, 7, 100}, {}, {}},
        {"none", std::vector<int64_t>{}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(columnvalues::valuesOfRows(*full, c.wanted), c.full);
        EXPECT_EQ(columnvalues::valuesOfRows(*gaps, c.wanted), c.gaps);
        std::vector<int64_t> outRows;
        std::vector<double> outValues;
        columnvalues::valuesOfRows(*full, c.wanted, outRows, outValues);
        EXPECT_EQ(outValues, c.full);
        std::vector<int64_t> expectedRows;
        for (double v : c.full)
            expectedRows.push_back(static_cast<int64_t>(v)); // 1.5 is row 1, 2.5 row 2, ...
        EXPECT_EQ(outRows, expectedRows);
    }
    EXPECT_EQ(alerts, 0);
}
