// Editing a workspace's structure: empty rows and columns, derived columns, column removal with
// filters and analyses attached, analyses and their slots.
#include "StoreFixture.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// The cell texts of a column by row number.
std::map<int64_t, std::string> texts(Model& m, const Column& c) {
    // Each cell is keyed by its row number; cells with no row number all fall under -1, and with
    // any duplicate key the last cell's text wins.
    std::map<int64_t, std::string> out;
    for (const auto& cell : m.cellsForColumn(c))
        out[cell->rowNum().value_or(-1)] = cell->data();
    return out;
}

// Returns the column names in the vector's own order, so assertions check both which columns there
// are and their order.
std::vector<std::string> names(const std::vector<std::shared_ptr<Column>>& columns) {
    std::vector<std::string> out;
    out.reserve(columns.size());
    for (const auto& c : columns)
        out.push_back(c->name());
    return out;
}

class EditingTest : public StoreTest {
  protected:
    // Each test starts from the main Model with Edit.ov opened under the fixture's path, and
    // reaches the store only through m.
    void SetUp() override {
        StoreTest::SetUp();
        m = mainModel();
        m->openStore(path("Edit.ov"));
    }
    // Columns x and y from the given rows; rows are added in the given order of row numbers.
    void workspace(const std::vector<std::pair<int64_t, std::pair<std::string, std::string>>>& rows,
                   const std::string& separator = ".") {
        // The separator goes into the metadata before any row is written; the comma test depends
        // on it to write and read "1,5"-style decimals.
        m->setMetadataValue(separator, "decimalSeparator");
        m->setReadDecimal(nullptr);
        m->setReadPercent(nullptr);
        m->setReadCurrency(nullptr);
        m->addColumns({"x", "y"});
        // The column list is taken once, right after x and y are added, so every row writes only
        // to nums 0 and 1.
        auto columns = m->columns();
        for (const auto& [row, values] : rows)
            m->addRow(static_cast<uint64_t>(row), {values.first, values.second}, columns);
        // Rows are saved here, so the hasChanges checks that tests make later see only what their
        // own calls left pending.
        m->saveContext();
    }
    std::unique_ptr<Model> m;
};

} // namespace

// Each case derives one column from x, y and the constant c and checks its text in every row. x
// and y hold nums 0 and 1, so the cases take nums 2 to 8, with order equal to num. Row 5 in the
// ratio case shows a division by zero: x = 3 and y = 0 give "", not a text for infinity.
TEST_F(EditingTest, DerivedColumns) {
    using F = std::function<double(double, double, double)>;
    const F plus = [](double x, double, double c) { return x + c; };
    const F ratio = [](double x, double y, double) { return x / y; };
    const F minimum = [](double x, double, double c) { return std::min(x, c); };
    const F equals = [](double x, double, double c) { return x == c ? 1.0 : 0.0; };
    const F twiceY = [](double, double y, double) { return 2 * y; };
    const F difference = [](double x, double y, double) { return x - y; };
    // Passing no input columns feeds NaN for x and y, as the expected 7.25 in every row shows; any
    // real input would make this formula return -1.
    const F constant = [](double x, double y, double c) { return std::isnan(x) && std::isnan(y) ? c : -1; };
    struct Case {
        const char* what;
        bool useX, useY;
        double c;
        F formula;
        std::map<int64_t, std::string> expected;
    };
    // Rows 1..5 with x: 2, "", 5, "abc", 3 and y: 4, 0, "", 1.5, 0 (added in the order 3, 1, 5, 4, 2).
    const Case cases[] = {
        {"x + c; a missing input gives a missing value",
         true,
         false,
         1,
         plus,
         {{1, "3"}, {2, ""}, {3, "6"}, {4, ""}, {5, "4"}}},
        {"x / y; division by 0 is no value",
         true,
         true,
         0,
         ratio,
         {{1, "0.5"}, {2, ""}, {3, ""}, {4, ""}, {5, ""}}},
        {"min(x, c) invents nothing for a missing x",
         true,
         false,
         3,
         minimum,
         {{1, "2"}, {2, ""}, {3, "3"}, {4, ""}, {5, "3"}}},
        {"(x == c) invents nothing for a missing x",
         true,
         false,
         5,
         equals,
         {{1, "0"}, {2, ""}, {3, "1"}, {4, ""}, {5, "0"}}},
        {"from y alone on y's own rows",
         false,
         true,
         0,
         twiceY,
         {{1, "8"}, {2, "0"}, {3, ""}, {4, "3"}, {5, "0"}}},
        {"x - y pairs the cells of one row",
         true,
         true,
         0,
         difference,
         {{1, "-2"}, {2, ""}, {3, ""}, {4, ""}, {5, "3"}}},
        {"no input: the formula of c in every row",
         false,
         false,
         7.25,
         constant,
         {{1, "7.25"}, {2, "7.25"}, {3, "7.25"}, {4, "7.25"}, {5, "7.25"}}},
    };
    // Rows are added in the order 3, 1, 5, 4, 2, so the expected maps check results by row number
    // and not by the order of insertion.
    workspace({{3, {"5", ""}}, {1, {"2", "4"}}, {5, {"3", "0"}}, {4, {"abc", "1.5"}}, {2, {"", "0"}}});
    auto x = m->columnNumber(0), y = m->columnNumber(1);
    // Starts at 2 because x and y already hold nums 0 and 1.
    int64_t num = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto column =
            m->addColumnNamed(c.what, c.useX ? x.get() : nullptr, c.useY ? y.get() : nullptr, c.c, c.formula);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->num(), num);
        EXPECT_EQ(column->order(), num);
        // A derived column is left with no variable type.
        EXPECT_FALSE(column->type());
        EXPECT_EQ(texts(*m, *column), c.expected);
        ++num;
    }
    // addColumnNamed saves after each column, so nothing is left pending after seven derivations.
    EXPECT_FALSE(m->managedObjectContext()->hasChanges()) << "deriving saves";
}

// Row 2 shows the trace: "-0,25" is read as -0.25, plus 0.5 gives 0.25, which is written "0,25".
// Row 3 gives "1000,5", with no grouping of thousands.
TEST_F(EditingTest, DerivedColumnInACommaWorkspaceReadsBackAsNumbers) {
    workspace({{1, {"1,5", ""}}, {2, {"-0,25", ""}}, {3, {"1000", ""}}}, ",");
    auto x = m->columnNumber(0);
    auto column =
        m->addColumnNamed("x + c", x.get(), nullptr, 0.5, [](double x, double, double c) { return x + c; });
    auto got = texts(*m, *column);
    EXPECT_EQ(got, (std::map<int64_t, std::string>{{1, "2"}, {2, "0,25"}, {3, "1000,5"}}));
    const std::map<int64_t, double> values{{1, 2}, {2, 0.25}, {3, 1000.5}};
    // Each written text must parse back, under the comma separator, to exactly the computed
    // double.
    for (const auto& [row, text] : got)
        EXPECT_EQ(m->decimalNumberForString(text), values.at(row)) << text;
}

// Row 2 gives only the first of six values; the other five columns show "" there.
TEST_F(EditingTest, EmptyRowsAndColumns) {
    m->addColumns({"a", "b", "c", "d", "e", "f"});
    m->addRow(1, {"1", "2", "3", "4", "5", "6"}, m->columns());
    m->addRow(2, {"1"}, m->columns());
    m->saveContext();
    // Removing nums 2, 3 and 4 leaves 0, 1 and 5.
    for (int n : {2, 3, 4})
        m->removeColumn(*m->columnNumber(static_cast<uint64_t>(n)));
    // The removed nums 2 to 4 are not reused. The new column takes num 6, one past the highest num
    // 5. Its name is Var7 (num + 1), and its order is 3, right after the three remaining columns
    // at orders 0 to 2.
    auto added = m->addEmptyColumn();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->num(), 6);
    EXPECT_EQ(added->name(), "Var7");
    EXPECT_EQ(added->order(), 3);
    EXPECT_EQ(names(m->columns()), (std::vector<std::string>{"a", "b", "f", "Var7"}));
    // The added column gets an empty cell in each existing row.
    EXPECT_EQ(texts(*m, *added), (std::map<int64_t, std::string>{{1, ""}, {2, ""}}));
    EXPECT_EQ(texts(*m, *m->columnNumber(5)), (std::map<int64_t, std::string>{{1, "6"}, {2, ""}}));

    // The new row takes row number 3, the next after 2, with one empty cell for each of the four
    // current columns.
    m->addEmptyRow();
    EXPECT_EQ(m->countRows(), 3u);
    ASSERT_TRUE(m->rowNumber(3));
    auto cells = m->cellsForRow(*m->rowNumber(3));
    EXPECT_EQ(cells.size(), 4u);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](auto& c) { return c->data().empty(); }));
    // Unlike removing a column or deriving one, adding an empty row leaves its changes unsaved.
    EXPECT_TRUE(m->managedObjectContext()->hasChanges()) << "the caller saves";
}

// Column b (cols[1]) is a's left slot, other's right slot and the column of two of the three
// clauses, one in each sample, so its removal touches all of them.
TEST_F(EditingTest, RemovingAColumnTakesItsFiltersAndSlotsWithIt) {
    m->addColumns({"a", "b", "c", "d"});
    auto cols = m->columns();
    for (int64_t r = 1; r <= 3; ++r)
        m->addRow(static_cast<uint64_t>(r), {"1", std::to_string(r), "x", "y"}, cols);
    auto ctx = m->managedObjectContext();
    auto a = m->addAnalysis("summary");
    a->setLeft(cols[1].get());
    a->setRight(cols[2].get());
    for (auto& c : cols)
        a->addColumnsObject(*c);
    auto other = m->addAnalysis("other");
    other->setRight(cols[1].get());
    // Inserts an equality clause on column x with constant c and attaches it to a's first sample
    // (wheres) or second sample (wheres2).
    auto clause = [&](Column& x, bool second, const std::string& c) {
        auto w = ctx->insertNewObject<WhereClause>();
        w->setX(&x);
        w->setOp(FilterEqual);
        w->setC(c);
        second ? a->addWheres2Object(*w) : a->addWheresObject(*w);
    };
    clause(*cols[1], false, "2");
    clause(*cols[2], false, "x");
    clause(*cols[1], true, "3");
    m->saveContext();

    std::vector<foundation::Value> posted;
    // The observer is registered before the removal and collects each notification's userInfo.
    auto token = foundation::NotificationCenter::defaultCenter().observe(
        Model::ColumnRemovedNotification, nullptr,
        [&](const foundation::Notification& n) { posted.push_back(n.userInfo); });
    m->removeColumn(*cols[1]);

    // One removal posts exactly one notification, and it carries the removed column's num.
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_TRUE(posted[0].find("num"));
    EXPECT_EQ(posted[0].find("num")->toInt64(), 1);
    EXPECT_FALSE(ctx->hasChanges()) << "removing saves";
    EXPECT_EQ(names(m->columns()), (std::vector<std::string>{"a", "c", "d"}));
    // Orders close the gap (c goes 2→1, d goes 3→2), but nums stay: d is still num 3.
    EXPECT_EQ(cols[2]->order(), 1);
    EXPECT_EQ(cols[3]->order(), 2);
    EXPECT_EQ(cols[3]->num(), 3);
    // The cells of num 1 are gone, and of the three clauses only the one on c is left.
    EXPECT_EQ(fetchedCount(*ctx, {"Cell", "\"colNum\" = 1", {}, {}, 0}), 0);
    EXPECT_EQ(fetchedCount(*ctx, {"WhereClause", "", {}, {}, 0}), 1);
    // Each slot that held b is emptied in both analyses, while a's right slot keeps c.
    EXPECT_FALSE(a->left());
    ASSERT_TRUE(a->right());
    EXPECT_EQ(a->right()->name(), "c");
    EXPECT_FALSE(other->right());
    EXPECT_EQ(names(a->columns()), (std::vector<std::string>{"a", "c", "d"}));
    // wheres2 held only the clause on b; with no clause left, rowsWhereClauses returns nullopt,
    // the same as a filter with no condition.
    EXPECT_TRUE(a->wheres2().empty());
    EXPECT_EQ(m->stringForWhereAnalysis(*a), "c = x");
    // c holds "x" in every row, so the remaining clause "c = x" keeps rows 1 to 3.
    EXPECT_EQ(m->rowsWhereAnalysis(*a), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(m->rowsWhereClauses(a->wheres2()), std::nullopt);

    // A later column that reuses no number: the next column is num 4.
    EXPECT_EQ(m->addEmptyColumn()->num(), 4);
    m->saveContext();

    // Removed by a background Model, the notification still arrives on the main thread.
    posted.clear();
    // The worker Model shares m's store. The removal runs on a separate thread, and the
    // notification is not delivered there: posted is still empty after join. It arrives only once
    // runUntil lets the main thread process its queue, waiting at most 5.
    auto worker = backgroundModel(*m);
    std::thread([&] {
        // Num 3 still names d, because removing b shifted orders but not nums.
        auto d = worker->columnNumber(3);
        ASSERT_TRUE(d);
        worker->removeColumn(*d);
    }).join();
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(dispatch::runUntil([&] { return !posted.empty(); }, 5));
    EXPECT_EQ(posted[0].find("num")->toInt64(), 3);
}

// The WhereClause belongs to no analysis and has no column, yet dropAll still removes it, along
// with every cell, row, column and analysis.
TEST_F(EditingTest, DropAllTakesTheFilters) {
    m->addColumns({"a"});
    auto a = m->addAnalysis("one");
    auto w = m->managedObjectContext()->insertNewObject<WhereClause>();
    w->setOp(FilterEqual);
    m->saveContext();
    m->dropAll();
    for (const char* entity : {"Cell", "Row", "Column", "Analysis", "WhereClause"})
        EXPECT_EQ(fetchedCount(*m->managedObjectContext(), {entity, "", {}, {}, 0}), 0) << entity;
}

// Names are checked against the existing ones by exact text: "Age" is taken, while "age" passes.
TEST_F(EditingTest, NamesTypesAndAnalyses) {
    m->addColumns({"Age", "Sex", "Weight", "Group"});
    auto cols = m->columns();
    EXPECT_FALSE(m->nameIsValid(""));
    EXPECT_FALSE(m->nameIsValid("Age"));
    EXPECT_TRUE(m->nameIsValid("age"));
    EXPECT_TRUE(m->nameIsValid("Height"));

    // Age and Weight get type 3, Sex and Group type 1; hasChanges being false afterwards shows
    // that changeColumn saves.
    m->changeColumn(*cols[0], 3);
    m->changeColumn(*cols[1], 1);
    m->changeColumn(*cols[2], 3);
    m->changeColumn(*cols[3], 1);
    EXPECT_FALSE(m->managedObjectContext()->hasChanges());
    // The analysis type follows from the two column types: (1,1) gives 1, (3,1) gives 2 and (3,3)
    // gives 3. The bivariate one puts both columns into its list and leaves the left slot empty.
    EXPECT_EQ(m->addAnalysis("t", *cols[1], *cols[3])->type(), 1);
    EXPECT_EQ(m->addAnalysis("t", *cols[0], *cols[1])->type(), 2);
    auto bivariate = m->addAnalysis("t", *cols[0], *cols[2]);
    EXPECT_EQ(bivariate->type(), 3);
    EXPECT_EQ(names(bivariate->columns()), (std::vector<std::string>{"Age", "Weight"}));
    EXPECT_FALSE(bivariate->left());

    auto a = m->addAnalysis("plain");
    EXPECT_EQ(a->type(), 0);
    // A new analysis comes back marked as last opened.
    EXPECT_TRUE(a->lastOpened());
    // Position 3 appends to the column list, while positions 1 and 2 fill the left and right
    // slots. Moving Weight into the left slot takes it out of the list, and position 9 changes
    // nothing the test checks.
    m->addColumn(*cols[0], *a, 3);
    m->addColumn(*cols[2], *a, 3);
    m->addColumn(*cols[2], *a, 1);
    m->addColumn(*cols[1], *a, 2);
    m->addColumn(*cols[1], *a, 9);
    EXPECT_EQ(a->left()->name(), "Weight");
    EXPECT_EQ(a->right()->name(), "Sex");
    EXPECT_EQ(names(a->columns()), (std::vector<std::string>{"Age"}));
    EXPECT_TRUE(Model::analysisCanRun(*a)) << "any type but 4 and 5 runs once both slots are filled";
    EXPECT_TRUE(Model::analysisTypeCanRun(2, cols[0].get(), cols[1].get(), {}));
    // Type 3 fails with only the left slot filled, while types 4 and 5 pass with neither slot.
    EXPECT_FALSE(Model::analysisTypeCanRun(3, cols[0].get(), nullptr, {}));
    EXPECT_TRUE(Model::analysisTypeCanRun(4, nullptr, nullptr, {}));
    EXPECT_TRUE(Model::analysisTypeCanRun(5, nullptr, nullptr, {}));

    // Weight has numbers; Sex is Categorical, so a bivariate analysis cannot keep it on the right.
    cols[2]->setObs(3);
    cols[2]->setObsNumeric(3);
    // Now that Weight has numeric observations, changing the analysis to type 3 keeps Weight on
    // the left and clears the Categorical Sex from the right; with the right slot empty, the
    // analysis cannot run.
    m->changeAnalysis(*a, 3);
    EXPECT_EQ(a->type(), 3);
    ASSERT_TRUE(a->left());
    EXPECT_EQ(a->left()->name(), "Weight");
    EXPECT_FALSE(a->right());
    EXPECT_TRUE(m->analysisCanRun(*a) == false);

    const size_t before = m->analyses().size();
    // Removing an analysis shrinks the list by exactly one.
    m->removeAnalysis(*a);
    EXPECT_EQ(m->analyses().size(), before - 1);
}

// Types and counts are set directly on the column objects and no cells are added; a type of -1
// stands for a column left with no type.
TEST_F(EditingTest, ColumnsOfferedToEachSlot) {
    struct Col {
        const char* name;
        int64_t type;
        int64_t obs, numeric, dates, levels;
    };
    const Col defs[] = {
        {"cat50", 1, 100, 0, 0, 50}, {"num21", 3, 100, 100, 0, 21},  {"num20", 3, 100, 100, 0, 20},
        {"yesno", 2, 100, 0, 0, 2},  {"zeroOne", 2, 100, 100, 0, 2}, {"date", 4, 100, 0, 100, 30},
        {"emptyNum", 3, 0, 0, 0, 0}, {"untyped", -1, 10, 10, 0, 2},
    };
    std::vector<std::string> all;
    for (const auto& d : defs)
        all.push_back(d.name);
    m->addColumns(all);
    auto cols = m->columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        const auto& d = defs[i];
        cols[i]->setType(d.type < 0 ? std::nullopt : std::optional<int64_t>(d.type));
        cols[i]->setObs(d.obs);
        cols[i]->setObsNumeric(d.numeric);
        cols[i]->setObsDate(d.dates);
        cols[i]->setLevels(d.levels);
    }
    using V = std::vector<std::string>;
    struct Case {
        uint64_t type, position;
        V offered;
    };
    // num21 and num20 differ only in their levels (21 vs 20), so (2,2) offering num20 but not
    // num21 shows a cut at 20 levels for numeric columns there. Analysis types 0 and 7 offer
    // nothing, and untyped appears in none of these lists.
    const Case cases[] = {
        {1, 1, {"cat50", "yesno", "zeroOne"}},
        {2, 1, {"num21", "num20", "zeroOne", "date"}},
        {2, 2, {"cat50", "num20", "yesno", "zeroOne", "emptyNum"}},
        {3, 2, {"num21", "num20", "zeroOne", "date"}},
        {4, 3, {"num21", "num20", "yesno", "zeroOne", "emptyNum"}},
        {5, 1, {"num21", "num20", "yesno", "zeroOne", "date", "emptyNum"}},
        {0, 1, {}},
        {7, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.position));
        EXPECT_EQ(names(m->columnsForAnalysisType(c.type, c.position)), c.offered);
    }
    // For (2,1), types {2, 3, 4} match the list offered above: binary, numeric and date columns,
    // with no categorical.
    EXPECT_EQ(Model::variableTypesForAnalysisType(2, 1), (std::set<int64_t>{2, 3, 4}));
    EXPECT_EQ(Model::variableTypesForAnalysisType(2, 3), (std::set<int64_t>{1, 2, 3, 4}));
    // Of the types {2, 0}, only the binary columns match here.
    EXPECT_EQ(names(m->columnsOfTypes({2, 0})), (V{"yesno", "zeroOne"}));

    // A regression's further variables leave out its dependent one.
    EXPECT_EQ(names(m->columnsToAddToAnalysisType(4, 3, cols[1].get(), {})),
              (V{"num20", "yesno", "zeroOne", "emptyNum"}));
    // With num20 as the dependent, position 3 offers the type-4 list minus num20, and position 1
    // offers numeric and date columns. Setting Binomial switches position 1 to the binary columns
    // and also admits the untyped one.
    auto regression = m->addAnalysis("r");
    regression->setType(storedCode(AnalysisType::RegressionModel));
    regression->setLeft(cols[2].get());
    EXPECT_EQ(names(m->columnsToAddToAnalysis(*regression, 3)), (V{"num21", "yesno", "zeroOne", "emptyNum"}));
    EXPECT_EQ(names(m->columnsToAddToAnalysis(*regression, 1)), (V{"num21", "num20", "date", "emptyNum"}));
    regression->setDistribution(storedCode(Distribution::Binomial));
    EXPECT_EQ(names(m->columnsToAddToAnalysis(*regression, 1)), (V{"yesno", "zeroOne", "untyped"}));
    auto test = m->addAnalysis("t");
    test->setType(storedCode(AnalysisType::HypothesisTest));
    EXPECT_EQ(names(m->columnsToAddToAnalysis(*test, 2)), (V{"num21", "num20", "date", "emptyNum"}));
}

// What a type cannot read of a column: the non-empty values that give no number (under the workspace's
// decimal separator) or no date, and the first of them by row, whatever order the rows were added in.
TEST_F(EditingTest, ValuesATypeCannotRead) {
    struct Case {
        const char* name;
        std::string separator;
        VariableType type;
        int64_t count, values;
        std::string first;
    };
    // values counts the non-empty cells of x (four: 5,1 | 4.5 | 7 | 2,5), and count counts the
    // ones the type cannot read. A point workspace rejects 5,1 and 2,5, and a comma workspace
    // rejects only 4.5. Dates reject all four. Categorical and Binary check nothing, so both
    // counts are 0.
    const Case cases[] = {
        {"decimal commas in a point workspace", ".", VariableType::Numeric, 2, 4, "5,1"},
        {"decimal points in a comma workspace", ",", VariableType::Numeric, 1, 4, "4.5"},
        {"dates", ".", VariableType::Date, 4, 4, "5,1"},
        {"texts read every value", ".", VariableType::Categorical, 0, 0, ""},
        {"two levels too", ".", VariableType::Binary, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh store of its own, so workspace adds x and y again with that
        // case's separator.
        m->openStore(path(std::string(c.name) + ".ov"));
        // x by row: 5,1 | (empty) | 4.5 | 7 | 2,5; the rows come in another order than theirs.
        workspace(
            {{4, {"7", ""}}, {1, {"5,1", ""}}, {3, {"4.5", ""}}, {2, {"", ""}}, {5, {"2,5", "2021-01-05"}}},
            c.separator);
        // Only x is checked; the date that y holds in row 5 plays no part.
        const auto result = m->unreadableValuesForType(*m->columns()[0], c.type);
        EXPECT_EQ(result.count, c.count);
        EXPECT_EQ(result.values, c.values);
        EXPECT_EQ(result.first, c.first);
    }
}
