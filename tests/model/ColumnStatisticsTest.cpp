// The statistics cache of columns on a real workspace: counts, the type guess and the types offered,
// numbers and dates, staleness per type, the display summary, value vectors and category codes.
#include "StoreFixture.h"

#include "model/ColumnsSideBySide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

// The fixture opens the store Stats.ov on the main model, stores the workspace's decimal separator
// as metadata, and sets the decimal, percent and currency readers to null before returning the
// model.
class ColumnStatisticsTest : public StoreTest {
  protected:
    std::unique_ptr<Model> open(const std::string& separator = ".") {
        auto m = mainModel();
        m->openStore(path("Stats.ov"));
        m->setMetadataValue(separator, "decimalSeparator");
        m->setReadDecimal(nullptr);
        m->setReadPercent(nullptr);
        m->setReadCurrency(nullptr);
        return m;
    }
};

// Each case becomes one column of a single workspace. After basicStatsForColumn writes its figures
// onto the column, the test checks the counts, the guessed type and the offered types by their
// stored codes.
TEST_F(ColumnStatisticsTest, CountsTypeGuessAndOfferedTypes) {
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        // obs counts non-empty texts: "1", "2", "x", "" gives 3. levels counts distinct exact
        // texts, so "1" and "1.0" are two levels even though they are one number.
        int64_t obs, obsNumeric, obsDate, levels;
        int64_t guess;
        std::vector<int64_t> offered;
    };
    const Case cases[] = {
        {"numbers win over one word", {"1", "2", "x", ""}, 3, 2, 0, 3, 3, {3, 1}},
        {"one number among words", {"1", "x", "y"}, 3, 1, 0, 3, 1, {3, 1}},
        {"two words", {"yes", "no", "yes"}, 3, 0, 0, 2, 2, {2, 1}},
        {"numbers tie with dates",
         {"1", "2", "5 January 2020", "6 January 2020", "x"},
         5,
         2,
         2,
         5,
         3,
         {3, 4, 1}},
        {"dates tie with words", {"5 January 2020", "x"}, 2, 0, 1, 2, 4, {4, 2, 1}},
        {"no values at all", {"", ""}, 0, 0, 0, 0, 3, {1}},
        {"levels are exact texts", {"1", "1.0", "a", "A"}, 4, 2, 0, 4, 3, {3, 1}},
        {"a number is never a date", {"2020", "12%", "$5"}, 3, 3, 0, 3, 3, {3, 1}},
        {"two levels, numbers", {"0", "1", "1", "0"}, 4, 4, 0, 2, 3, {3, 2, 1}},
        {"relative dates", {"today", "next Friday", "word", "due 3 May"}, 4, 0, 3, 4, 4, {4, 1}},
    };
    std::vector<std::vector<std::string>> texts;
    for (const auto& c : cases)
        texts.push_back(c.texts);
    auto m = open();
    auto columns = workspaceOf(*m, texts);
    // Columns come back in case order, so columns[k] belongs to cases[k]. A wrong count would make
    // that pairing meaningless.
    ASSERT_EQ(columns.size(), std::size(cases));
    for (size_t k = 0; k < columns.size(); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.what);
        Column& column = *columns[k];
        m->basicStatsForColumn(column);
        EXPECT_EQ(column.obs(), c.obs);
        EXPECT_EQ(column.obsNumeric(), c.obsNumeric);
        EXPECT_EQ(column.obsDate(), c.obsDate);
        EXPECT_EQ(column.levels(), c.levels);
        EXPECT_EQ(storedCode(Model::guessTypeOfColumn(column)), c.guess);
        std::vector<int64_t> offered;
        for (const VariableType type : Model::variableTypesForColumn(column))
            offered.push_back(storedCode(type));
        EXPECT_EQ(offered, c.offered);
    }
}

// dictBasicStatsForColumn returns the figures without writing them onto the column. Column 0 holds
// only the numbers 1 and 2, so its mean is 1.5 and every date figure is absent.
TEST_F(ColumnStatisticsTest, NumberAndDateFigures) {
    auto m = open();
    auto columns =
        workspaceOf(*m, {{"1", "2", "x", ""},
                         {"-2.5", "0.5", "3", "3", "7.25", "100", "n/a"},
                         {"5 January 2020", "7 January 2020", "6 January 2020", "6 January 2020", "4"}});
    auto s = m->dictBasicStatsForColumn(*columns[0]);
    EXPECT_EQ(s.min, 1);
    EXPECT_EQ(s.max, 2);
    EXPECT_EQ(s.mean, 1.5);
    EXPECT_EQ(s.levelsNumeric, 2);
    EXPECT_FALSE(s.levelsDate);
    EXPECT_FALSE(s.minDate);
    EXPECT_FALSE(columns[0]->obs()) << "the dictionary form leaves the column alone";

    // R: y <- c(-2.5, 0.5, 3, 3, 7.25, 100); quantile(y, c(.25, .5, .75), type = 7) -> 1.125 3 6.1875;
    //    sd(y) -> 40.035739242165448; mean(y) -> 18.541666666666668
    s = m->dictBasicStatsForColumn(*columns[1]);
    // In column 1, obs is 7 because "n/a" is a non-empty text. obsNumeric is 6. Of the seven
    // texts, 6 are distinct, and the numbers take 5 distinct values because 3 appears twice.
    EXPECT_EQ(s.obs, 7);
    EXPECT_EQ(s.obsNumeric, 6);
    EXPECT_EQ(s.levels, 6);
    EXPECT_EQ(s.levelsNumeric, 5);
    EXPECT_EQ(s.min, -2.5);
    EXPECT_EQ(s.max, 100);
    // With type 7 quantiles on the sorted values -2.5, 0.5, 3, 3, 7.25, 100, the 25% position is 1
    // + 0.25 × 5 = 2.25. That gives 0.5 + 0.25 × (3 − 0.5) = 1.125. The 75% position is 4.75,
    // giving 3 + 0.75 × 4.25 = 6.1875.
    EXPECT_DOUBLE_EQ(*s.pc25, 1.125);
    EXPECT_DOUBLE_EQ(*s.pc50, 3);
    EXPECT_DOUBLE_EQ(*s.pc75, 6.1875);
    EXPECT_DOUBLE_EQ(*s.mean, 18.541666666666668);
    EXPECT_NEAR(*s.sd, 40.035739242165448, 1e-12);

    // In column 2, "4" reads as a number and not a date. That leaves four dates with three
    // distinct days (5, 6, 6 and 7 January), so the median and the mean both fall on the 6th.
    s = m->dictBasicStatsForColumn(*columns[2]);
    const double day5 = *m->dateForString("5 January 2020");
    EXPECT_EQ(s.obsNumeric, 1);
    EXPECT_EQ(s.obsDate, 4);
    EXPECT_EQ(s.levelsDate, 3);
    EXPECT_EQ(s.minDate, day5);
    EXPECT_EQ(s.maxDate, day5 + 2 * 86400);
    EXPECT_EQ(s.pc50Date, day5 + 86400);
    EXPECT_EQ(s.meanDate, day5 + 86400);
    // R: sd(c(0, 2, 1, 1) * 86400) -> 70545.0211...
    EXPECT_NEAR(*s.sdDate, std::sqrt(2.0 / 3.0) * 86400, 1e-6);

    // The keyed form carries exactly the entries that apply.
    auto keys = [](const foundation::Value& v) {
        std::vector<std::string> out;
        for (const auto& [key, value] : v.dictionary())
            out.push_back(key);
        return out;
    };
    EXPECT_EQ(keys(m->dictBasicStatsForColumn(*columns[0]).toValue()),
              (std::vector<std::string>{"levels", "levelsNumeric", "max", "mean", "min", "obs", "obsDate",
                                        "obsNumeric", "pc25", "pc50", "pc75", "sd"}));
    // An empty BasicStats still carries its four count keys. Only figures that were computed add
    // more keys.
    EXPECT_EQ(keys(BasicStats{}.toValue()),
              (std::vector<std::string>{"levels", "obs", "obsDate", "obsNumeric"}));
}

// Unsaved cell edits are counted: row 3 becomes 100 and row 0 becomes empty, leaving 2, 3 and 100.
// Given cells restrict the count to those cells. The column's max is stored as the text "3", and
// an empty cell list gives the empty statistics.
TEST_F(ColumnStatisticsTest, UnsavedEditsAndGivenCellsCount) {
    auto m = open();
    auto columns = workspaceOf(*m, {{"1", "2", "3", "4"}});
    Column& column = *columns[0];
    // Sorting ascending by rowNum makes cells[k] the k-th row.
    auto cells = m->cellsForColumn(column, {{"rowNum", true}});
    cells[3]->setData("100"); // an edit of the grid, not saved yet
    cells[0]->setData("");
    auto s = m->dictBasicStatsForColumn(column);
    EXPECT_EQ(s.obs, 3);
    EXPECT_EQ(s.max, 100);
    EXPECT_EQ(s.min, 2);

    m->basicStatsForColumn(column, {cells[1], cells[2]});
    EXPECT_EQ(column.obs(), 2);
    EXPECT_EQ(column.max(), "3");
    EXPECT_EQ(m->basicStatsForCells({}).toValue(), BasicStats{}.toValue());
}

// dictBasicStatsForColumns must match each column read alone. This covers the forward order, the
// reversed order, a single column, a number with no column (99), a negative one (-1), a repeated
// one and an empty list.
TEST_F(ColumnStatisticsTest, ColumnsReadInOnePassGiveWhatEachColumnGivesAlone) {
    auto m = open();
    // Sums that depend on their order (1e17 + 1 loses the 1), so a pass that added a column's numbers
    // in another order than the column's own reading would show in the mean.
    const std::string big = "100000000000000000";
    workspaceOf(*m, {{big, "1", "-" + big, "1", "", "x"},
                     {"5 January 2020", "yes", "2", "7 January 2020", "", ""},
                     {"a", "b", "a", "", "c", "a"},
                     {big, "", "", "", "", ""}});
    auto columns = m->columns();
    // The last column's rows stored out of their order, as after edits: row 8 before row 7.
    m->addRow(8, {"", "", "", "-" + big}, {columns[3]});
    m->addRow(7, {"", "", "", "1"}, {columns[3]});
    // Saving puts the added rows into the store before the direct SQL updates below.
    m->saveContext();
    auto& context = *m->managedObjectContext();
    // A null text and a blob, which a hand-edited file may hold; an unsaved edit.
    context.executeChange("Cell",
                          "UPDATE \"Cell\" SET \"data\" = NULL WHERE \"colNum\" = 2 AND \"rowNum\" = 2");
    context.executeChange("Cell",
                          "UPDATE \"Cell\" SET \"data\" = X'62' WHERE \"colNum\" = 2 AND \"rowNum\" = 5");
    // This unsaved edit turns the text "2" into a date, so column 1 holds three dates.
    m->cellsForColumn(*columns[1], {{"rowNum", true}})[2]->setData("8 January 2020");

    // The numbers 99 and −1 name no column, and the check below expects empty statistics for both.
    // The repeated 2 must come back twice.
    const std::vector<std::vector<int64_t>> cases = {
        {0, 1, 2, 3}, {3, 2, 1, 0}, {1}, {2, 99, 2, -1}, // one without cells, a repeated one
        {},
    };
    for (const auto& nums : cases) {
        SCOPED_TRACE(::testing::PrintToString(nums));
        const auto together = m->dictBasicStatsForColumns(nums);
        // The pass returns one result per requested number, in request order.
        ASSERT_EQ(together.size(), nums.size());
        for (size_t i = 0; i < nums.size(); ++i) {
            auto column = nums[i] >= 0 ? m->columnNumber(static_cast<uint64_t>(nums[i])) : nullptr;
            const BasicStats alone = column ? m->dictBasicStatsForColumn(*column) : BasicStats{};
            EXPECT_EQ(together[i].toValue(), alone.toValue()) << "column " << nums[i];
        }
    }
    const auto s = m->dictBasicStatsForColumns({0, 1, 2, 3});
    EXPECT_EQ(s[0].mean, 0.25) << "(1e17 + 1 - 1e17 + 1) / 4 in row order";
    EXPECT_EQ(s[3].mean, 0.0) << "(1e17 + 1 - 1e17) / 3 in row order, not storage order";
    EXPECT_EQ(s[1].obsDate, 3);
    EXPECT_EQ(s[2].levels, 2) << "a and the blob's b (the null replaced the other b, the blob c)";
    EXPECT_EQ(s[2].obs, 4);
}

// In a comma workspace, "3,5", "-1,25" and "10" are numbers, so min is −1.25 and max is 10.
// numericOfColumn must return exactly obsNumeric values.
TEST_F(ColumnStatisticsTest, CommaWorkspaceReadsItsOwnDecimals) {
    auto m = open(",");
    auto columns = workspaceOf(*m, {{"3,5", "-1,25", "10", "3.5"}});
    auto s = m->dictBasicStatsForColumn(*columns[0]);
    EXPECT_EQ(s.min, -1.25);
    EXPECT_EQ(s.max, 10);
    EXPECT_EQ(m->numericOfColumn(*columns[0]).size(), static_cast<size_t>(s.obsNumeric));
}

// A new column is stale. Once computed and saved, a column stays fresh when its figures cover its
// type. Numeric words or dates have no numbers, so they stay stale. Clearing sd makes a Numeric
// column stale, while Categorical needs only the counts.
TEST_F(ColumnStatisticsTest, StalenessFollowsTheType) {
    auto m = open();
    auto columns = workspaceOf(*m, {{"1", "2", "x"}, {"5 January 2020", "w"}, {"a", "b"}});
    Column& numbers = *columns[0];
    Column& dates = *columns[1];
    Column& words = *columns[2];

    EXPECT_TRUE(Model::needCalcBasicStatsForColulmn(numbers)) << "a new column has no cache";
    for (auto& c : columns)
        m->basicStatsForColumn(*c);
    // Computing leaves unsaved changes in the context, so the save below is what clears
    // hasChanges.
    EXPECT_TRUE(m->managedObjectContext()->hasChanges()) << "computing does not save";
    m->saveContext();
    for (auto& c : columns)
        EXPECT_FALSE(Model::needCalcBasicStatsForColulmn(*c));

    numbers.setVariableType(VariableType::Numeric);
    dates.setVariableType(VariableType::Date);
    words.setVariableType(VariableType::Numeric); // Numeric without a single number: its figures stay missing
    EXPECT_FALSE(Model::needCalcBasicStatsForColulmn(numbers));
    EXPECT_FALSE(Model::needCalcBasicStatsForColulmn(dates));
    EXPECT_TRUE(Model::needCalcBasicStatsForColulmn(words));
    dates.setVariableType(VariableType::Numeric);
    EXPECT_TRUE(Model::needCalcBasicStatsForColulmn(dates)) << "no numbers in a column of dates";
    dates.setVariableType(VariableType::Date);

    numbers.setSd(std::nullopt);
    EXPECT_TRUE(Model::needCalcBasicStatsForColulmn(numbers));
    numbers.setVariableType(VariableType::Categorical);
    EXPECT_FALSE(Model::needCalcBasicStatsForColulmn(numbers)) << "a text column needs the counts only";
    numbers.setVariableType(VariableType::Numeric);
    m->saveContext();

    // retrieveBasicStatsForColumn recomputes the stale cache (sd was cleared above) and saves it.
    // A Numeric summary has 10 keys.
    auto summary = m->retrieveBasicStatsForColumn(numbers);
    EXPECT_FALSE(m->managedObjectContext()->hasChanges()) << "a filled cache is saved";
    EXPECT_TRUE(numbers.sd());
    EXPECT_EQ(summary.toValue().dictionary().size(), 10u);
    EXPECT_EQ(summary.obsNumeric, 2);
    EXPECT_EQ(summary.min, 1);
    EXPECT_EQ(summary.max, 2);

    // A Date column's summary gives its date figures through min and the count of distinct dates
    // through levels. obsNumeric is absent here.
    summary = m->retrieveBasicStatsForColumn(dates);
    EXPECT_EQ(summary.toValue().dictionary().size(), 10u);
    EXPECT_EQ(summary.obsDate, 1);
    EXPECT_FALSE(summary.obsNumeric);
    EXPECT_EQ(summary.levels, 1) << "the number of distinct dates";
    EXPECT_EQ(summary.min, m->dateForString("5 January 2020"));

    // A Numeric column with no numbers yields only obs, obsNumeric and levels.
    summary = m->retrieveBasicStatsForColumn(words);
    EXPECT_EQ(summary.toValue().dictionary().size(), 3u);
    EXPECT_EQ(summary.obs, 2);
    EXPECT_EQ(summary.obsNumeric, 0);
    EXPECT_EQ(summary.levels, 2);
    EXPECT_TRUE(Model::needCalcBasicStatsForColulmn(words)) << "stays stale: every look recomputes";
}

// The first block saves a cache and drops its model. The second opens the same file fresh, so the
// figures come from the store. max reads "12.5" for the text "12.50".
TEST_F(ColumnStatisticsTest, CacheSurvivesReopeningAndApplyClearsAbsentEntries) {
    {
        auto m = open();
        auto columns = workspaceOf(*m, {{"0.1", "12.50", "-3", "x"}});
        m->basicStatsForColumn(*columns[0]);
        m->saveContext();
    }
    auto m = mainModel();
    m->openStore(path("Stats.ov"));
    auto column = m->columnNumber(0);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->min(), "-3");
    EXPECT_EQ(column->max(), "12.5") << "the shortest text of the same number";
    EXPECT_EQ(column->obsNumeric(), 3);

    // These date figures are set by hand so that applyBasicStats visibly clears them when the
    // applied statistics lack them.
    column->setMinDate(1.0);
    column->setSdDate(2.0);
    BasicStats numbersOnly;
    numbersOnly.obs = 1;
    numbersOnly.obsNumeric = 1;
    numbersOnly.levels = 1;
    numbersOnly.min = numbersOnly.max = numbersOnly.mean = 4;
    Model::applyBasicStats(numbersOnly, *column);
    EXPECT_EQ(column->obsDate(), 0);
    EXPECT_FALSE(column->minDate());
    EXPECT_FALSE(column->sdDate());
    EXPECT_FALSE(column->levelsDate());
    EXPECT_FALSE(column->sd());
    EXPECT_EQ(column->min(), "4");
}

// A Numeric column with only empty texts gets a three-key summary with all counts at zero.
TEST_F(ColumnStatisticsTest, EmptyColumnSummary) {
    auto m = open();
    auto columns = workspaceOf(*m, {{"", "", ""}});
    columns[0]->setVariableType(VariableType::Numeric);
    auto summary = m->retrieveBasicStatsForColumn(*columns[0]);
    const auto v = summary.toValue();
    EXPECT_EQ(v.dictionary().size(), 3u);
    EXPECT_EQ(v.find("obs")->toInt64(), 0);
    EXPECT_EQ(v.find("obsNumeric")->toInt64(), 0);
    EXPECT_EQ(v.find("levels")->toInt64(), 0);
    EXPECT_EQ(Model::guessTypeOfColumn(*columns[0]), VariableType::Numeric);
}

// Column 0's only number is 7. Read as Date, "5 January 2020" and "6 January 2020" give two values
// one day apart.
TEST_F(ColumnStatisticsTest, ValueVectorsAndCodes) {
    auto m = open();
    auto columns = workspaceOf(*m, {{"5 January 2020", "abc", "6 January 2020", "7"}, {"b", "a", "b", ""}});
    auto cells = m->cellsForColumn(*columns[0], {{"rowNum", true}});
    EXPECT_EQ(m->numericOfCells(cells), std::vector<double>{7});
    EXPECT_EQ(m->numericOfCells(cells, VariableType::Numeric), std::vector<double>{7});
    auto dates = m->numericOfCells(cells, VariableType::Date);
    ASSERT_EQ(dates.size(), 2u) << "abc and 7 hold no date";
    EXPECT_EQ(dates[1] - dates[0], 86400);
    EXPECT_EQ(dates[0], m->dateForString("2020-01-05"));
    EXPECT_EQ(m->numericOfColumn(*columns[0]), std::vector<double>{7});

    auto words = m->cellsForColumn(*columns[1], {{"rowNum", true}});
    // Without given codes, texts are coded in first-seen order: b 0, a 1, and the empty text 2.
    auto f = m->factorOfCategorical(words, nullptr);
    EXPECT_EQ(f.data, (std::vector<int64_t>{0, 1, 0, 2}));
    EXPECT_EQ(f.code, (FactorCodes{{"b", 0}, {"a", 1}, {"", 2}}));

    const FactorCodes given{{"a", 0}, {"z", 1}};
    // Given codes keep their values, even the unused z. New texts are numbered from the next free
    // code: b 2, then the empty text 3.
    f = m->factorOfCategorical(words, &given);
    EXPECT_EQ(f.data, (std::vector<int64_t>{2, 0, 2, 3}));
    EXPECT_EQ(f.code, (FactorCodes{{"a", 0}, {"z", 1}, {"b", 2}, {"", 3}}));
    EXPECT_EQ(f.toValue().find("data")->array().size(), 4u);
}

TEST_F(ColumnStatisticsTest, ManyDistinctTextsAndNumbersAreEachCountedOnce) {
    auto m = open();
    // More distinct texts than the counting table starts with, each coming back many times, and numbers
    // written in several ways (1500 and 1500.0 are one value, two texts).
    std::vector<std::string> owned;
    // 3001 is prime and 7919 is not a multiple of it, so k runs through all of 0 to 3000 once
    // every 3001 steps. Over 30000 steps each value comes back nine or ten times. When k % 3 is 1
    // or 2, the same number can be written as both "n" and "n.0".
    for (int i = 0; i < 30000; ++i) {
        const int k = i * 7919 % 3001;
        owned.push_back(k % 3 == 0   ? "w" + std::to_string(k)
                        : k % 3 == 1 ? std::to_string(k % 1700)
                                     : std::to_string(k % 1700) + ".0");
    }
    // The views point into owned, which outlives the call.
    std::vector<std::string_view> texts(owned.begin(), owned.end());
    std::set<std::string> distinct(owned.begin(), owned.end());
    std::set<double> numbers;
    int64_t numeric = 0;
    // Every text that does not start with 'w' is a number.
    for (const auto& t : owned)
        if (t[0] != 'w') {
            numbers.insert(std::stod(t));
            ++numeric;
        }
    const BasicStats s = m->basicStatsForTexts(texts);
    EXPECT_EQ(s.obs, 30000);
    EXPECT_EQ(s.levels, static_cast<int64_t>(distinct.size()));
    EXPECT_EQ(s.obsNumeric, numeric);
    EXPECT_EQ(s.levelsNumeric, static_cast<int64_t>(numbers.size()));
    EXPECT_EQ(s.min, *numbers.begin());
    EXPECT_EQ(s.max, *numbers.rbegin());
}

namespace {

// Every field of the statistics, doubles by their bits: -0 and 0 differ here, and so does any last bit.
std::vector<std::string> bitFields(const BasicStats& s) {
    std::vector<std::string> out;
    // %.17g is enough digits to tell any two doubles apart, and the hex bits separate −0 from 0.
    // An absent value prints zero bits beside "absent".
    auto number = [&](const char* name, const std::optional<double>& v) {
        uint64_t bits = 0;
        if (v)
            std::memcpy(&bits, &*v, sizeof bits);
        char text[96];
        std::snprintf(text, sizeof text, "%s %s %.17g %016llx", name, v ? "set" : "absent", v.value_or(0),
                      static_cast<unsigned long long>(bits));
        out.emplace_back(text);
    };
    auto count = [&](const char* name, const std::optional<int64_t>& v) {
        out.push_back(std::string(name) + (v ? " " + std::to_string(*v) : " absent"));
    };
    count("obs", s.obs);
    count("obsNumeric", s.obsNumeric);
    count("obsDate", s.obsDate);
    count("levels", s.levels);
    count("levelsNumeric", s.levelsNumeric);
    count("levelsDate", s.levelsDate);
    for (const auto& [name, v] : {std::pair{"min", s.min},
                                  {"max", s.max},
                                  {"pc25", s.pc25},
                                  {"pc50", s.pc50},
                                  {"pc75", s.pc75},
                                  {"mean", s.mean},
                                  {"sd", s.sd},
                                  {"minDate", s.minDate},
                                  {"maxDate", s.maxDate},
                                  {"pc25Date", s.pc25Date},
                                  {"pc50Date", s.pc50Date},
                                  {"pc75Date", s.pc75Date},
                                  {"meanDate", s.meanDate},
                                  {"sdDate", s.sdDate}})
        number(name, v);
    return out;
}

// The statistics of texts the plain way: every value kept in the column's order, summed in that order,
// sorted in full.
BasicStats plainStats(Model& m, const std::vector<std::string>& texts) {
    BasicStats s;
    std::set<std::string> distinct;
    std::vector<double> numbers, dates;
    // Empty texts add nothing, neither to obs nor to levels.
    for (const auto& text : texts) {
        if (text.empty())
            continue;
        ++s.obs;
        distinct.insert(text);
        // A text read as a number is never also counted as a date.
        if (auto v = m.decimalNumberForString(text))
            numbers.push_back(*v);
        else if (auto d = m.dateForString(text))
            dates.push_back(*d);
    }
    s.levels = static_cast<int64_t>(distinct.size());
    s.obsNumeric = static_cast<int64_t>(numbers.size());
    s.obsDate = static_cast<int64_t>(dates.size());
    auto series = [&](std::vector<double> v, std::optional<int64_t>& levels, std::optional<double>& min,
                      std::optional<double>& max, std::optional<double>& pc25, std::optional<double>& pc50,
                      std::optional<double>& pc75, std::optional<double>& mean, std::optional<double>& sd) {
        if (v.empty())
            return;
        // The values are summed in column order, which the passes must reproduce bit for bit.
        double sum = 0;
        for (double x : v)
            sum += x;
        mean = sum / static_cast<double>(v.size());
        // sd and the percentiles use the model's own functions on the unsorted values.
        sd = m.functions().sdNormal(v);
        auto q = m.functions().percentiles({25, 50, 75}, v);
        pc25 = q[25];
        pc50 = q[50];
        pc75 = q[75];
        // v is a copy, so sorting it leaves the caller's vector as it was.
        std::sort(v.begin(), v.end());
        min = v.front();
        max = v.back();
        levels = 1;
        // Since −0 != 0 is false, −0 and 0 count as one numeric level, while "-0" and "0" stay two
        // text levels.
        for (size_t i = 1; i < v.size(); ++i)
            if (v[i] != v[i - 1])
                ++*levels;
    };
    series(numbers, s.levelsNumeric, s.min, s.max, s.pc25, s.pc50, s.pc75, s.mean, s.sd);
    series(dates, s.levelsDate, s.minDate, s.maxDate, s.pc25Date, s.pc50Date, s.pc75Date, s.meanDate,
           s.sdDate);
    return s;
}

} // namespace

TEST_F(ColumnStatisticsTest, ColumnPassesGiveThePlainFiguresBitForBit) {
    // Each column a few distinct texts repeated many times (the pass then works from the distinct values)
    // or mostly distinct ones, in an order where the sums depend on it.
    auto repeat = [](const std::vector<std::string>& pattern, size_t n) {
        std::vector<std::string> out;
        // The index (i + i/3) skips one step in every three: i = 0..5 picks 0, 1, 2, 4, 5, 6. This
        // keeps repeats out of step with the pattern length.
        for (size_t i = 0; i < n; ++i)
            out.push_back(pattern[(i + i / 3) % pattern.size()]);
        return out;
    };
    std::vector<std::string> distinctNumbers, tinyAndHuge;
    for (int i = 0; i < 400; ++i) {
        // 401 is prime and 37 is not a multiple of it, so i·37 % 401 − 200 is distinct for i <
        // 400. Each value also gets a fraction digit of i % 10.
        distinctNumbers.push_back(std::to_string(i * 37 % 401 - 200) + "." + std::to_string(i % 10));
        // The column alternates 1e−300 with values up to 4e296, so the tiny values vanish or
        // survive depending on summing order.
        tinyAndHuge.push_back(i % 2 ? "1e-300" : std::to_string(i % 5) + "e" + std::to_string(280 + i % 17));
    }
    // One value near the lowest double makes overflow in a differently ordered sum show up.
    tinyAndHuge[7] = "-1e308";
    const std::vector<std::vector<std::string>> columns = {
        repeat({"1", "1.0", "1.00", "-2.5", "100000000000000000", "-100000000000000000", "3", "0.1", "7.25"},
               400),
        repeat({"-0", "0", "0.0", "-0.0", "2", "-2", "5"}, 400), // zeros of both signs
        repeat({"-0", "-0.0", "3", "4.5", "8"}, 400),            // zeros of one sign
        distinctNumbers,
        tinyAndHuge,
        repeat({"5 January 2020", "7 January 2020", "5 January 2020", "3 March 1999", "1", "word", ""}, 400),
        repeat({"a1b", "a2b", "12345", "12395", "123456789", "123456780", "1234567890123", "1234567890124",
                "x", "", "ab", "ba", "abcd", "abdc", "bacd", "12.5", "12.50"},
               400),
        {"3", "3", "", "1"},
        {"", "", ""},
        {},
    };
    auto m = open();
    workspaceOf(*m, columns);
    std::vector<int64_t> nums;
    for (size_t k = 0; k < columns.size(); ++k)
        nums.push_back(static_cast<int64_t>(k));
    // The same columns go through three routes: side by side with three workers,
    // dictBasicStatsForColumns, and one at a time. All are compared bit for bit with plainStats.
    const auto sideBySide = basicStatsSideBySide(*m, nums, 3);
    const auto together = m->dictBasicStatsForColumns(nums);
    ASSERT_EQ(sideBySide.size(), columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        SCOPED_TRACE("column " + std::to_string(k));
        const auto column = m->columnNumber(k);
        ASSERT_TRUE(column);
        const auto alone = bitFields(m->dictBasicStatsForColumn(*column));
        EXPECT_EQ(alone, bitFields(plainStats(*m, columns[k])));
        ASSERT_TRUE(sideBySide[k]);
        EXPECT_EQ(bitFields(*sideBySide[k]), alone);
        EXPECT_EQ(bitFields(together[k]), alone);
    }
}

// The texts are 9 to 40 bytes long, built as 2 × (9+15+16+17+24+33) + 1 = 229 distinct texts. The
// rows span three records plus five, so texts met in one record return in later ones.
TEST_F(ColumnStatisticsTest, LongTextsAreToldApartAcrossRecordsAndColumns) {
    // Texts of more than 8 bytes that differ in one byte only, at every place (the last word of a text
    // overlaps the one before it), first met in one record of cells and met again in later ones; the
    // same texts in a second column, read after the first by the same worker.
    std::vector<std::string> texts;
    for (size_t length : {9, 15, 16, 17, 24, 33})
        for (size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text[at] = 'b';
            texts.push_back(text);
            text[at] = '1';
            texts.push_back(text);
        }
    texts.push_back(std::string(40, 'a'));
    const size_t rows = 3 * Model::rowsPerCellRecord() + 5;
    std::vector<std::string> first, second;
    for (size_t i = 0; i < rows; ++i) {
        first.push_back(texts[i * 7 % texts.size()]);
        // Every fifth row of the second column is the number 2.5, and the other rows reuse the
        // first column's texts in another order.
        second.push_back(i % 5 ? texts[(i * 3 + 1) % texts.size()] : "2.5");
    }
    auto m = open();
    workspaceOf(*m, {first, second});
    for (size_t workers : {1, 2}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        const auto sideBySide = basicStatsSideBySide(*m, {0, 1}, workers);
        ASSERT_EQ(sideBySide.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            const auto& column = k == 0 ? first : second;
            ASSERT_TRUE(sideBySide[k]);
            EXPECT_EQ(bitFields(*sideBySide[k]), bitFields(plainStats(*m, column))) << "column " << k;
        }
    }
    // A single column read alone must count exactly as many levels as there are texts in the list,
    // with no two texts merged.
    EXPECT_EQ(basicStatsSideBySide(*m, {0}, 1)[0]->levels, static_cast<int64_t>(texts.size()));
}
