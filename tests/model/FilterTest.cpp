// Row filters over one small workspace (text, numeric, date and binary columns), stored filters of an
// analysis, a 100,000-row filter, and the descriptions of filters in words.
#include "StoreFixture.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Rows = std::optional<std::vector<int64_t>>;

// Columns by num: 0 name (Categorical), 1 score (Numeric), 2 when (Date / Time), 3 sex (Binary).
const std::vector<std::vector<std::string>> kFixture = {
    {"Élodie", "9", "2020-01-05", "F"},     {"ÉLODIE", "10", "2020-03-01", "M"},
    {"élodie", "11", "15 March 2020", "f"}, {"Banana", "", "", "M"},
    {"Straße", "1", "2021-07-15", "F"},     {"", "1.0", "not a date", ""},
    {"abc", "2", "2019-12-31", "M"},        {"ABC", "abc", "2020-03-01 10:30", "F"},
    {"Ärger", "6.99", "2020-02-29", "M"},   {"ärgerlich", "7", "2022-01-01", "F"},
};

// Row r + 1 holds kFixture[r], so rows 1 to 10 follow the table; the column types are set before
// any row is added.
class FilterTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        m = mainModel();
        m->openStore(path("Filters.ov"));
        m->setMetadataValue(".", "decimalSeparator");
        m->addColumns({"name", "score", "when", "sex"});
        auto columns = m->columns();
        const VariableType types[] = {VariableType::Categorical, VariableType::Numeric, VariableType::Date,
                                      VariableType::Binary};
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i]->setVariableType(types[i]);
        for (size_t r = 0; r < kFixture.size(); ++r)
            m->addRow(r + 1, kFixture[r], columns);
        m->saveContext();
    }

    std::unique_ptr<Model> m;
};

// Builds a condition from a column num, an operator code, a constant and the levels that FilterIn
// compares against.
WhereClauseObj where(int64_t col, uint64_t op, std::string constant, std::vector<std::string> levels = {}) {
    return WhereClauseObj(col, op, std::move(constant), std::move(levels));
}

} // namespace

TEST_F(FilterTest, RowsWhereOverEveryKindOfColumn) {
    struct Case {
        const char* what;
        std::vector<WhereClauseObj> wheres;
        Rows rows;
    };
    // With no condition, rowsWhere returns nullopt, but conditions that match nothing give an
    // empty vector. As a trace, score < 10 takes 9, 1, 1.0, 2, 6.99 and 7 (rows 1, 5, 6, 7, 9,
    // 10), skips the empty row 4 and the word in row 8, and rejects 10 and 11. Date ≥ 2020-03-01
    // reads "15 March 2020" and "2020-03-01 10:30" too, but date = keeps only the exact instant,
    // row 2.
    const Case cases[] = {
        {"no condition is every row", {}, std::nullopt},
        {"= ignores case beyond ASCII", {where(0, FilterEqual, "élodie")}, std::vector<int64_t>{1, 2, 3}},
        {"= ignores ASCII case", {where(0, FilterEqual, "abc")}, std::vector<int64_t>{7, 8}},
        {"Contains is a case-insensitive substring",
         {where(0, FilterContains, "an")},
         std::vector<int64_t>{4}},
        {"Contains with non-ASCII capitals",
         {where(0, FilterContains, "ÄRGER")},
         std::vector<int64_t>{9, 10}},
        {"text ≠ keeps the empty cell",
         {where(0, FilterNotEqual, "ÉLODIE")},
         std::vector<int64_t>{4, 5, 6, 7, 8, 9, 10}},
        {"text IN ignores case", {where(0, FilterIn, "", {"banana", "ABC"})}, std::vector<int64_t>{4, 7, 8}},
        {"binary = ignores case", {where(3, FilterEqual, "f")}, std::vector<int64_t>{1, 3, 5, 8, 10}},
        {"numeric < skips the empty cell and the word",
         {where(1, FilterLess, "10")},
         std::vector<int64_t>{1, 5, 6, 7, 9, 10}},
        {"numeric ≠ keeps a word that is no number",
         {where(1, FilterNotEqual, "1")},
         std::vector<int64_t>{1, 2, 3, 7, 8, 9, 10}},
        {"numeric IN reads 1, 1.0 and 2.0 as numbers",
         {where(1, FilterIn, "", {"1", "2.0"})},
         std::vector<int64_t>{5, 6, 7}},
        {"numeric IN skips a level that is no number",
         {where(1, FilterIn, "", {"1", "x"})},
         std::vector<int64_t>{5, 6}},
        {"numeric = of a constant that is no number", {where(1, FilterEqual, "abc")}, std::vector<int64_t>{}},
        {"numeric ≠ of a constant that is no number",
         {where(1, FilterNotEqual, "abc")},
         std::vector<int64_t>{1, 2, 3, 5, 6, 7, 8, 9, 10}},
        {"two conditions on one column intersect",
         {where(1, FilterGreaterOrEqual, "3"), where(1, FilterLess, "7")},
         std::vector<int64_t>{9}},
        {"date ≥ over mixed date forms",
         {where(2, FilterGreaterOrEqual, "2020-03-01")},
         std::vector<int64_t>{2, 3, 5, 8, 10}},
        {"date < with a constant in words",
         {where(2, FilterLess, "1 March 2020")},
         std::vector<int64_t>{1, 7, 9}},
        {"date = is the instant", {where(2, FilterEqual, "2020-03-01")}, std::vector<int64_t>{2}},
        {"clauses on two columns intersect",
         {where(3, FilterEqual, "m"), where(1, FilterGreater, "5")},
         std::vector<int64_t>{2, 9}},
        {"an empty first clause ends the filter",
         {where(0, FilterEqual, "nobody"), where(1, FilterLess, "100")},
         std::vector<int64_t>{}},
        {"a column that does not exist matches nothing",
         {where(42, FilterEqual, "x")},
         std::vector<int64_t>{}},
        {"an unknown operator matches nothing", {where(0, 7, "abc")}, std::vector<int64_t>{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m->rowsWhere(c.wheres), c.rows);
    }
}

// The map is keyed by column num. sex = F gives rows 1, 3, 5, 8, 10, and of these only row 5
// (score 1) is below 5. An empty map means no filter.
TEST_F(FilterTest, BrowseFilterIsKeyedByColumn) {
    std::map<int64_t, WhereClauseObj> browse{{3, where(3, FilterEqual, "F")}, {1, where(1, FilterLess, "5")}};
    EXPECT_EQ(m->rowsWhere(browse), (std::vector<int64_t>{5}));
    EXPECT_EQ(m->rowsWhere(std::map<int64_t, WhereClauseObj>{}), std::nullopt);
}

// The first sample, sex IN M (rows 2, 4, 7, 9) and score ≥ 10 (rows 2, 3), intersects to row 2.
// The description puts score before sex, though the clauses were added the other way round.
TEST_F(FilterTest, StoredFiltersOfBothSamples) {
    auto columns = m->columns();
    auto a = m->addAnalysis("test");
    auto ctx = m->managedObjectContext();
    auto add = [&](int64_t col, uint64_t op, std::string c, const std::vector<std::string>& levels,
                   bool second) {
        auto w = ctx->insertNewObject<WhereClause>();
        w->setX(columns[static_cast<size_t>(col)].get());
        w->setOp(static_cast<int64_t>(op));
        w->setC(std::move(c));
        w->setLevels(levels);
        second ? a->addWheres2Object(*w) : a->addWheresObject(*w);
    };
    add(3, FilterIn, "", {"M"}, false);
    add(1, FilterGreaterOrEqual, "10", {}, false);
    add(3, FilterEqual, "F", {}, true);
    m->saveContext();

    EXPECT_EQ(m->rowsWhereAnalysis(*a), (std::vector<int64_t>{2}));
    EXPECT_EQ(m->rowsWhereClauses(a->wheres2()), (std::vector<int64_t>{1, 3, 5, 8, 10}));
    EXPECT_EQ(m->stringForWhereAnalysis(*a), "score ≥ 10 & sex IN M");
    EXPECT_EQ(m->stringForWhereClauses(a->wheres2()), "sex = F");
    EXPECT_EQ(m->rowsWhereAnalysis(*m->addAnalysis("none")), std::nullopt);

    // A clause read from the store compares equal to one built with where(), taking num 3 from its
    // column.
    auto obj = WhereClauseObj(*a->wheres2().front());
    EXPECT_EQ(obj, where(3, FilterEqual, "F"));
    // A condition that lost its column is no condition on column 0.
    auto orphan = ctx->insertNewObject<WhereClause>();
    orphan->setOp(FilterEqual);
    orphan->setC("Élodie");
    // With colNum -1, the result is an empty vector rather than nullopt: the condition still
    // counts, but it matches no row.
    EXPECT_EQ(WhereClauseObj(*orphan).colNum, -1);
    EXPECT_EQ(m->rowsWhereClauses({orphan}), std::vector<int64_t>{});
}

// Filters and analyses run over a column's values kept from an earlier read while the file is as it was.
// Every change is seen by the next read, from either of two Models on the file: this Model's own edit
// (not yet saved: only it sees that), the edit saved, the other Model's saved edit, another program's.
TEST_F(FilterTest, KeptValuesFollowEveryChangeToTheFile) {
    // other is a second Model on Filters.ov. Each step checks m's rows with score below 5 and the
    // numbers other reads from the score column, where the empty cell and the word are left out,
    // so eight values as written.
    auto other = backgroundModel(*m);
    const std::vector<WhereClauseObj> below5{where(1, FilterLess, "5")};
    auto scoreCell = [](Model& model, int64_t row) {
        // Fetches the one score cell (num 1) of the given row through the given Model.
        return model.cellsForColumn(*model.columnNumber(1), {}, std::vector<int64_t>{row}).front();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int64_t> rowsSeenHere;
        std::vector<double> valuesSeenThere; // the score column through the other Model
    };
    const Step steps[] = {
        {"as written", [] {}, {5, 6, 7}, {9, 10, 11, 1, 1, 2, 6.99, 7}},
        {"read again, nothing changed", [] {}, {5, 6, 7}, {9, 10, 11, 1, 1, 2, 6.99, 7}},
        {"an unsaved edit here",
         [&] { scoreCell(*m, 1)->setData("3"); },
         {1, 5, 6, 7},
         {9, 10, 11, 1, 1, 2, 6.99, 7}},
        {"the edit saved", [&] { m->saveContext(); }, {1, 5, 6, 7}, {3, 10, 11, 1, 1, 2, 6.99, 7}},
        {"the other Model's saved edit",
         [&] {
             scoreCell(*other, 2)->setData("4.5");
             other->saveContext();
         },
         {1, 2, 5, 6, 7},
         {3, 4.5, 11, 1, 1, 2, 6.99, 7}},
        {"another program's write",
         [&] { rawSql(path("Filters.ov"), "UPDATE Cell SET data = '0' WHERE colNum = 1 AND rowNum = 4"); },
         {1, 2, 4, 5, 6, 7},
         {3, 4.5, 11, 0, 1, 1, 2, 6.99, 7}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(m->rowsWhere(below5), step.rowsSeenHere);
        EXPECT_EQ(other->numericOfColumns({other->columnNumber(1)}).Xmat.at(0), step.valuesSeenThere);
        // Clears other's context after each step, before the next change is made.
        other->managedObjectContext()->reset();
    }
}

// stringForWhereSet sorts by column, then operator, then constant, and sorts the IN levels (F, M).
// In the three score clauses, < (code 0) comes before ≥ (code 3), and "5" before "7".
// stringForWheres keeps the caller's order and levels.
TEST_F(FilterTest, DescriptionsReadTheSameInEitherOrder) {
    const auto age = where(1, FilterGreater, "30");
    const auto sex = where(3, FilterIn, "", {"M", "F"});
    const auto sexOtherLevels = where(3, FilterIn, "", {"F", "M"});
    EXPECT_EQ(m->stringForWhereSet({age, sex}), "score > 30 & sex IN F, M");
    EXPECT_EQ(m->stringForWhereSet({sexOtherLevels, age}), "score > 30 & sex IN F, M");
    // Same column and operator: the constant decides.
    EXPECT_EQ(m->stringForWhereSet({where(1, FilterLess, "7"), where(1, FilterGreaterOrEqual, "3"),
                                    where(1, FilterLess, "5")}),
              "score < 5 & score < 7 & score ≥ 3");
    // The ordered form keeps the caller's order.
    EXPECT_EQ(m->stringForWheres({sex, age}), "sex IN M, F & score > 30");
    EXPECT_EQ(m->stringForWheres({}), "");

    // Stored in either order, one analysis's filter reads the same.
    auto columns = m->columns();
    auto ctx = m->managedObjectContext();
    std::vector<std::string> texts;
    // The two analyses store the same two clauses in opposite orders, yet their descriptions must
    // match.
    for (bool ageFirst : {true, false}) {
        auto a = m->addAnalysis(ageFirst ? "age first" : "sex first");
        auto addAge = [&] {
            auto w = ctx->insertNewObject<WhereClause>();
            w->setX(columns[1].get());
            w->setOp(FilterGreater);
            w->setC("30");
            a->addWheresObject(*w);
        };
        auto addSex = [&] {
            auto w = ctx->insertNewObject<WhereClause>();
            w->setX(columns[3].get());
            w->setOp(FilterIn);
            w->setLevels({"M", "F"});
            a->addWheresObject(*w);
        };
        if (ageFirst) {
            addAge();
            addSex();
        } else {
            addSex();
            addAge();
        }
        texts.push_back(m->stringForWhereAnalysis(*a));
    }
    EXPECT_EQ(texts[0], "score > 30 & sex IN F, M");
    EXPECT_EQ(texts[1], texts[0]);
}

// Codes 0 to 5 are the comparisons, 10 is IN and 99 is Contains; each other code listed here, 7
// among them, reads "Unknown op".
TEST(FilterOperators, Symbols) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "<"},
        {1, "≤"},
        {2, ">"},
        {3, "≥"},
        {4, "="},
        {5, "≠"},
        {6, "Unknown op"},
        {7, "Unknown op"},
        {9, "Unknown op"},
        {10, "IN"},
        {11, "Unknown op"},
        {99, "Contains"},
        {100, "Unknown op"},
    };
    for (const auto& [op, text] : cases)
        EXPECT_EQ(Model::stringForOperatorType(op), text) << op;
}

// 100,000 rows: the running row set passes from clause to clause without ever being bound into SQL
// number by number (SQLite caps the parameters of one statement far below that).
TEST_F(StoreTest, FilterOverOneHundredThousandRows) {
    // Uses the fixture directly with its own Model, so none of FilterTest's rows are present.
    auto m = mainModel();
    m->openStore(path("Big.ov"));
    m->setMetadataValue(".", "decimalSeparator");
    m->addColumns({"x", "parity"});
    auto columns = m->columns();
    columns[0]->setVariableType(VariableType::Numeric);
    columns[1]->setVariableType(VariableType::Categorical);
    constexpr int64_t n = 100000;
    for (int64_t r = 1; r <= n; ++r)
        m->addRow(static_cast<uint64_t>(r), {std::to_string(r), r % 2 ? "odd" : "even"}, columns);
    m->saveContext();

    auto all = m->rowsWhere({where(0, FilterGreater, "0")});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), static_cast<size_t>(n));
    // x > 0 keeps all 100,000 rows. EVEN matches "even" without regard to case, halving them to
    // 50,000, and x ≤ 1000 leaves the 500 even rows from 2 to 1000.
    auto rows = m->rowsWhere(
        {where(0, FilterGreater, "0"), where(1, FilterEqual, "EVEN"), where(0, FilterLessOrEqual, "1000")});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 500u);
    EXPECT_EQ(rows->front(), 2);
    EXPECT_EQ(rows->back(), 1000);
    // The whole set also serves the cell fetch of the computations.
    EXPECT_EQ(m->cellsForColumn(*columns[1], {}, all).size(), static_cast<size_t>(n));
}
