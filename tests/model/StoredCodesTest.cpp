// The named codes of a column's type, an analysis's kind, its distribution and its test: a workspace
// written before they had names reads as the same codes, and each code is stored as the number it
// always was.
#include "StoreFixture.h"

#include <filesystem>

// Builds on StoreTest, so each test gets its own temporary folder, a main-thread Model and the
// store-error counter; it adds nothing of its own.
class StoredCodesTest : public StoreTest {};

TEST_F(StoredCodesTest, AnOlderWorkspacesTypesReadAsTheirNames) {
    const std::string file = path("Older.ov");
    // The fixture path is relative, so the test must run from the folder that holds tests/.
    // copy_file throws if the target exists, and the fresh per-test folder keeps it absent.
    std::filesystem::copy_file("tests/fixtures/workspace/present-layout.ov", file);
    auto m = mainModel();
    m->openStore(file);
    // Stops the test unless the store now open is the copy, so the reads below never run on
    // another store.
    ASSERT_EQ(m->currentStore(), file);
    std::vector<VariableType> types;
    for (const auto& column : m->columns())
        types.push_back(column->variableType());
    // id, height, group, when, note, and a column never typed.
    EXPECT_EQ(types, (std::vector<VariableType>{VariableType::Numeric, VariableType::Numeric,
                                                VariableType::Categorical, VariableType::Date,
                                                VariableType::Categorical, VariableType::Unknown}));
    const auto analyses = m->analyses();
    ASSERT_EQ(analyses.size(), 1u);
    // type() and distribution() are compared with storedCode(...), so they hold the stored number
    // rather than the named value.
    EXPECT_EQ(analyses[0]->type(), storedCode(AnalysisType::GroupSummary));
    EXPECT_EQ(analyses[0]->distribution(), storedCode(Distribution::MeansTTest));
}

TEST_F(StoredCodesTest, EachCodeIsStoredAsItsNumber) {
    const std::string file = path("Codes.ov");
    auto m = mainModel();
    m->openStore(file);
    m->addColumns({"u", "c", "b", "n", "d", "other"});
    auto columns = m->columns();
    ASSERT_EQ(columns.size(), 6u);
    // Columns 0 to 4 get the five named types in order; column 5, "other", is left for a number
    // without a name.
    const VariableType types[] = {VariableType::Unknown, VariableType::Categorical, VariableType::Binary,
                                  VariableType::Numeric, VariableType::Date};
    for (size_t k = 0; k < std::size(types); ++k)
        columns[k]->setVariableType(types[k]);
    // setType writes the raw number. The last two checks show it is stored and read back as 9
    // while its name is "Unknown".
    columns[5]->setType(9); // a number without a name keeps its value
    auto analysis = m->addAnalysis("Test");
    ASSERT_NE(analysis, nullptr);
    analysis->setType(storedCode(AnalysisType::HypothesisTest));
    analysis->setDistribution(storedCode(Distribution::Proportions));
    analysis->setTest(storedCode(HypothesisTestKind::McNemar));
    m->saveContext();

    // A raw sqlite connection reads the file directly, outside the store layer. The expected list
    // relies on "num" following the order of addColumns.
    EXPECT_EQ(rawRows(file, "SELECT \"type\" FROM \"Column\" ORDER BY \"num\""),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "9"}));
    // One analysis row: HypothesisTest is stored as 5, Proportions as 2 and McNemar as 4, joined
    // by "|" as rawRowsOn gives them.
    EXPECT_EQ(rawRows(file, "SELECT \"type\", \"distribution\", \"test\" FROM \"Analysis\""),
              (std::vector<std::string>{"5|2|4"}));
    EXPECT_EQ(storedCode(columns[5]->variableType()), 9);
    EXPECT_EQ(nameOf(columns[5]->variableType()), "Unknown");
}

// A plain TEST without the fixture, since nameOf needs no store.
TEST(StoredCodeNames, TheNamesTheAppShows) {
    const std::pair<VariableType, std::string_view> types[] = {
        {VariableType::Unknown, "Unknown"},  {VariableType::Categorical, "Categorical"},
        {VariableType::Binary, "Binary"},    {VariableType::Numeric, "Numeric"},
        {VariableType::Date, "Date / Time"},
    };
    for (const auto& [type, name] : types)
        EXPECT_EQ(nameOf(type), name);
    // HypothesisTestKind(7) is a number without a name and must read "Unknown".
    const std::pair<HypothesisTestKind, std::string_view> tests[] = {
        {HypothesisTestKind::Z, "z-test"},
        {HypothesisTestKind::T, "t-test"},
        {HypothesisTestKind::ExactBinomial, "Exact binomial test"},
        {HypothesisTestKind::ChiSquare, "Chi-squared test"},
        {HypothesisTestKind::McNemar, "McNemar's test"},
        {HypothesisTestKind(7), "Unknown"},
    };
    for (const auto& [test, name] : tests)
        EXPECT_EQ(nameOf(test), name);
    EXPECT_EQ(nameOf(Distribution::MeansTTest), "Means (t-test)");
    EXPECT_EQ(nameOf(Distribution::Means), "Means");
    EXPECT_EQ(nameOf(Distribution::Proportions), "Proportions");
}
