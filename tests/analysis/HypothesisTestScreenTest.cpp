// The hypothesis-test screen opened on a workspace: what each control stores, the validation messages, the
// test a run uses, the result text against R (tests/fixtures/analyses/screen-hypothesis.R and .out), the
// success levels of proportions, level names kept as plain text, and what unusable data shows.
#include "tests/analysis/HypothesisTestFixture.h"

#include "platform/ui/Control.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <cmath>

using namespace hypothesisTest;

namespace {

// Each column has five rows. x has mean 3 against an expected 2. g holds three "yes" of five for
// the binomial case. g and h pair up for McNemar's test, and day gives a date column for the
// expected-date test.
const std::vector<ColumnSpec> kScreenColumns{
    {"x", {"1", "2", "3", "4", "5"}},
    {"y", {"2", "4", "4", "5", "7"}},
    {"g", {"yes", "no", "yes", "yes", "no"}},
    {"h", {"no", "no", "yes", "yes", "yes"}},
    {"cat", {"a", "b", "c", "a", "b"}},
    {"day", {"2024-03-01", "2024-03-04", "2024-03-05", "2024-03-09", "2024-03-12"}},
};

} // namespace

TEST_F(HypothesisTest, OneSampleMeanReadsAsAReportAgainstR) {
    // One-sample design on x with expected value "2" and tails code 0, which the report words as
    // two tail. A design reads in order as left and right variable, number of samples, paired,
    // distribution, tails code, expected value text and stored test. An empty name leaves that
    // side without a variable.
    open(kScreenColumns, {"x", "", 1, false, Distribution::MeansTTest, 0, "2", std::nullopt});
    // show() opens the screen and runs the analysis. lines() then gives the result text line by
    // line, so a heading, a tab-separated table row and the wrapped conclusion each compare as one
    // entry.
    show();
    // R: t.test(1:5, mu = 2): t = 1.414214, df = 4, p-value = 0.2302; sd(1:5) / sqrt(5) = 0.7071068
    const std::vector<std::string> expected{
        "Hypothesis Statement",
        "Null hypothesis, H₀: x = 2 (The true mean of x is equal to 2)",
        "Alternative hypothesis, H₁: x ≠ 2 (The true mean of x is not equal to 2)",
        "One sample two tail t-test",
        "Significance level to reject the null hypothesis: 0.05",
        "Test statistics",
        "Sample\tSample",
        "Obs.\t5",
        "Mean\t3",
        "Std Err\t0.7071068",
        "",
        "t = 1.414214, degrees of freedom = 4, p = 0.2302",
        "Fail to reject the null hypothesis",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one long sentence wrapped over three lines
        "p-value (p = 0.2302) > significance criteria (0.05). We conclude that not enough evidence is "
        "available to "
        "reject the null hypothesis at the 95% confidence level.",
    };
    EXPECT_EQ(lines(), expected);
    // The four chart captions and the legend names follow from a one-sample means design: the
    // second box-plot entry is the expected value, and the difference chart sets Sample - Expected
    // against the null.
    EXPECT_EQ(screen->labelGraph(0).text(), "Box Plot");
    EXPECT_EQ(screen->labelGraph(1).text(), "Kernal Density Plot");
    EXPECT_EQ(screen->labelGraph(2).text(), "t Distribution");
    EXPECT_EQ(screen->labelGraph(3).text(), "Difference");
    EXPECT_EQ(screen->legendSample1().text(), "—Sample");
    EXPECT_EQ(screen->labelLegendBoxSample2().text(), "—Expected");
    EXPECT_EQ(screen->labelLegendDiffAlt().text(), "—Sample - Expected");
    EXPECT_EQ(screen->labelLegendDiffNull().text(), "—Null");
    EXPECT_EQ(screen->labelType()->text(), "Hypothesis Test of Means: t-test");
    // A one-sample design reads as a comparison with a value, so the expected field is visible and
    // the right-variable button is hidden; the field shows the stored text "2".
    EXPECT_EQ(screen->labelLeftVar().text(), "compare sample");
    EXPECT_EQ(screen->labelRightVar()->text(), "to value");
    EXPECT_FALSE(screen->fieldExpected().isHidden());
    EXPECT_TRUE(screen->buttonRight().isHidden());
    EXPECT_EQ(screen->fieldExpected().text(), "2");
}

TEST_F(HypothesisTest, ResultTextTableIsPlainCellsWithHeaderRowAndColumn) {
    // Two unpaired samples x and y with tails code 2, which the statements word with Sample 1 <=
    // Sample 2 under the null.
    open(kScreenColumns, {"x", "y", 2, false, Distribution::MeansTTest, 2, std::nullopt, std::nullopt});
    show();
    const auto& items = screen->textViewResults().attributedText().items();
    const gfx::TableBlock* table = nullptr;
    // The loop keeps overwriting table, so it ends on the last table among the items; the
    // assertion below needs at least one.
    for (const auto& item : items)
        if (item.kind == gfx::RichText::Item::Kind::Table)
            table = &item.table.table;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows[0], (std::vector<std::string>{"Sample", "Sample 1", "Sample 2", "Diff"}));
    EXPECT_EQ(table->rows[1], (std::vector<std::string>{"Obs.", "5", "5", ""}));
    EXPECT_EQ(table->headerRows, 1);
    EXPECT_EQ(table->headerColumns, 1);
    // At least 300 points wide, and no number broken over two lines.
    ASSERT_TRUE(table->width);
    // width is optional, so it is asserted present before it is dereferenced here and used as the
    // layout width below.
    EXPECT_GE(*table->width, 300.0);
    // The text is laid out 40 points wider than the table, and each body cell is then looked for
    // as a whole laid-out line; a number split over two lines would match no line and fail.
    const auto layout =
        gfx::TextLayout::rich(screen->textViewResults().attributedText(), {*table->width + 40, 0});
    std::vector<std::string> laidOut;
    for (const auto& line : layout.lines())
        laidOut.push_back(line.text);
    // Row 0 and column 0 are the header row and column, so r and c start at 1. Blank cells such as
    // the Diff of the Obs. row are skipped, since they would only match a blank line.
    for (size_t r = 1; r < table->rows.size(); ++r)
        for (size_t c = 1; c < table->rows[r].size(); ++c)
            if (!table->rows[r][c].empty()) {
                EXPECT_NE(std::find(laidOut.begin(), laidOut.end(), table->rows[r][c]), laidOut.end())
                    << table->rows[r][c];
            }
    // Table styling: a one-point border, a filled, bold and centred header, 14-point body text and
    // right-aligned body columns.
    EXPECT_EQ(table->borderWidth, 1.0);
    EXPECT_EQ(table->headerBackground, (gfx::Color{1, 1, 0, 1}));
    EXPECT_EQ(table->headerAlignment, gfx::TextAlignment::Center);
    EXPECT_TRUE(table->headerAttributes.bold);
    EXPECT_EQ(table->attributes.size, 14);
    for (auto alignment : table->columnAlignments)
        EXPECT_EQ(alignment, gfx::TextAlignment::Right);
    // Headings bold with their spacing; body lines indented with tab stops every 100 points.
    bool sawHeading = false, sawBody = false;
    // Only text runs are checked. The heading run carries its trailing newline, and rfind at
    // position 0 matches the body run only when its text starts with the prefix.
    for (const auto& item : items) {
        if (item.kind != gfx::RichText::Item::Kind::Run)
            continue;
        if (item.run.text == "Hypothesis Statement\n") {
            sawHeading = true;
            EXPECT_TRUE(item.run.attributes.bold);
            EXPECT_EQ(item.run.paragraph.spacingBefore, 10);
            EXPECT_EQ(item.run.paragraph.spacingAfter, 2);
        }
        if (item.run.text.rfind("Significance level", 0) == 0) {
            sawBody = true;
            EXPECT_FALSE(item.run.attributes.bold);
            EXPECT_EQ(item.run.paragraph.firstLineHeadIndent, 10);
            EXPECT_EQ(item.run.paragraph.headIndent, 10);
            EXPECT_EQ(item.run.paragraph.defaultTabInterval, 100);
            // The count and the last location pin the explicit stop list: twelve stops ending at
            // 1200.
            ASSERT_EQ(item.run.paragraph.tabStops.size(), 12u);
            EXPECT_EQ(item.run.paragraph.tabStops.back().location, 1200);
        }
    }
    // Both flags fail the test if no run matched, so the checks inside the loop cannot pass
    // vacuously.
    EXPECT_TRUE(sawHeading);
    EXPECT_TRUE(sawBody);
    // Two samples greater: the statements name the samples.
    EXPECT_EQ(lines()[1],
              "Null hypothesis, H₀: Sample 1 <= Sample 2 (The true mean of Sample 1 is less than or "
              "equal to the true mean of Sample 2)");
    // With two samples, the difference legend names both samples instead of Sample - Expected.
    EXPECT_EQ(screen->labelLegendDiffAlt().text(), "—Sample 1 - Sample 2");
}

// Each control stores its choice, saves, and runs again.
TEST_F(HypothesisTest, ControlsStoreTheirChoicesAndRunAgain) {
    // The stored fields a case checks after its action, in the analysis's own terms.
    struct Expect {
        int64_t samples;
        bool paired;
        Distribution distribution;
        int64_t tails;
        std::optional<HypothesisTestKind> test;
        std::optional<std::string> expected;
    };
    struct Case {
        const char* name;
        Design start;
        std::function<void()> act;
        Expect expect;
    };
    // rectForSegment is in the control's own coordinates, so it is converted with
    // convertRectToView before the driver taps its centre.
    auto tapSegment = [this](ui::SegmentedControl& control, size_t index) {
        const ui::Rect r = control.convertRectToView(control.rectForSegment(index), nullptr);
        driver->tapAt({r.midX(), r.midY()});
    };
    // Builds a deferred action that taps one segment; any name other than "samples" or "tails"
    // selects the distribution control.
    auto segment = [this, tapSegment](const char* which, size_t index) {
        return [this, tapSegment, which, index] {
            const std::string name = which;
            tapSegment(name == "samples" ? screen->segmentSamples()
                       : name == "tails" ? screen->segmentTails()
                                         : screen->segmentDistribution(),
                       index);
        };
    };
    // Builds an action that opens the test list from the test button. It checks the presented list
    // (tag 201, 200 by 200, four rows) and taps the row whose label matches. The list is read only
    // after host->drain().
    auto fromList = [this](const char* row) {
        return [this, row] {
            driver->tap(&screen->buttonTest());
            host->drain();
            auto* list = dynamic_cast<ui::TableViewController*>(screen->presentedViewController());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->tableView().tag(), 201);
            EXPECT_EQ(list->preferredContentSize(), (ui::Size{200, 200}));
            ASSERT_EQ(list->tableView().numberOfRowsInSection(0), 4);
            for (int i = 0; i < 4; ++i) {
                auto* cell = list->tableView().cellForRowAtIndexPath({0, i});
                // A null cell is skipped. If no row matches, nothing is tapped and the case's
                // expectations then fail.
                if (cell && cell->textLabel().text() == row) {
                    driver->tap(cell);
                    break;
                }
            }
        };
    };
    // Replaces the field's text by deleting as many characters as it holds, then typing the new
    // text. Pressing return commits the value.
    auto typeExpected = [this](const char* text) {
        return [this, text] {
            auto& field = screen->fieldExpected();
            driver->tap(&field);
            driver->deleteBackward(int(field.text().size()));
            driver->type(text);
            driver->pressReturn();
        };
    };
    // Baseline designs: means is one sample on x with expected "2"; meansTwo only adds y on the
    // right; props pairs g and h with expected "0.5".
    const Design means{"x", "", 1, false, Distribution::MeansTTest, 0, "2", std::nullopt};
    Design meansTwo = means;
    meansTwo.right = "y";
    Design props{"g", "h", 1, false, Distribution::Proportions, 0, "0.5", std::nullopt};
    // Takes the design by value, so each case gets a modified copy and the baselines stay
    // unchanged.
    auto with = [](Design d, int64_t samples, bool paired, std::optional<HypothesisTestKind> test) {
        d.samples = samples;
        d.paired = paired;
        d.test = test;
        return d;
    };
    // Samples segment: index 0 gives one sample, 1 two unpaired, 2 two paired. Tails segment:
    // index 0 stores code 1, index 1 code 0, index 2 code 2. A stored test survives a samples
    // change only where it fits: chi-square stays for two unpaired and leaves when paired;
    // McNemar's stays when paired and leaves for one sample. From the list, each test sets samples
    // and pairing to suit, and "Determined by data" clears the test.
    const Case cases[] = {
        {"two samples keep a chi-square test",
         with(meansTwo, 1, false, HypothesisTestKind::ChiSquare),
         segment("samples", 1),
         {2, false, Distribution::MeansTTest, 0, HypothesisTestKind::ChiSquare, "2"}},
        {"paired samples drop a chi-square test",
         with(meansTwo, 2, false, HypothesisTestKind::ChiSquare),
         segment("samples", 2),
         {2, true, Distribution::MeansTTest, 0, std::nullopt, "2"}},
        {"paired samples keep McNemar's test",
         with(meansTwo, 2, false, HypothesisTestKind::McNemar),
         segment("samples", 2),
         {2, true, Distribution::MeansTTest, 0, HypothesisTestKind::McNemar, "2"}},
        {"one sample keeps the exact test",
         with(meansTwo, 2, true, HypothesisTestKind::ExactBinomial),
         segment("samples", 0),
         {1, false, Distribution::MeansTTest, 0, HypothesisTestKind::ExactBinomial, "2"}},
        {"one sample drops McNemar's test",
         with(meansTwo, 2, true, HypothesisTestKind::McNemar),
         segment("samples", 0),
         {1, false, Distribution::MeansTTest, 0, std::nullopt, "2"}},
        {"one tail less",
         means,
         segment("tails", 0),
         {1, false, Distribution::MeansTTest, 1, std::nullopt, "2"}},
        {"one tail greater",
         means,
         segment("tails", 2),
         {1, false, Distribution::MeansTTest, 2, std::nullopt, "2"}},
        {"two tails",
         with(means, 1, false, std::nullopt),
         segment("tails", 1),
         {1, false, Distribution::MeansTTest, 0, std::nullopt, "2"}},
        {"proportions",
         means,
         segment("distribution", 2),
         {1, false, Distribution::Proportions, 0, std::nullopt, "2"}},
        {"means", means, segment("distribution", 1), {1, false, Distribution::Means, 0, std::nullopt, "2"}},
        {"McNemar's test from the list",
         props,
         fromList("McNemar's test"),
         {2, true, Distribution::Proportions, 0, HypothesisTestKind::McNemar, "0.5"}},
        {"chi-square from the list",
         props,
         fromList("Chi-squared test"),
         {2, false, Distribution::Proportions, 0, HypothesisTestKind::ChiSquare, "0.5"}},
        {"exact test from the list",
         with(props, 2, true, HypothesisTestKind::McNemar),
         fromList("Exact binomial test"),
         {1, false, Distribution::Proportions, 0, HypothesisTestKind::ExactBinomial, "0.5"}},
        {"determined by data from the list",
         with(props, 1, false, HypothesisTestKind::ExactBinomial),
         fromList("Determined by data"),
         {1, false, Distribution::Proportions, 0, std::nullopt, "0.5"}},
        {"a number typed",
         means,
         typeExpected("3.25"),
         {1, false, Distribution::MeansTTest, 0, std::nullopt, "3.25"}},
        {"a text that is no number",
         means,
         typeExpected("abc"),
         {1, false, Distribution::MeansTTest, 0, std::nullopt, "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh workspace with its start design, so the cases share nothing
        // except the screen left by the last one.
        open(kScreenColumns, c.start);
        show();
        c.act();
        settle();
        // After each action no list is left presented and the context has no unsaved changes, so
        // every control saves its choice at once.
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_FALSE(model().managedObjectContext()->hasChanges());
        EXPECT_EQ(analysis->samples(), c.expect.samples);
        EXPECT_EQ(analysis->isPaired(), c.expect.paired);
        // storedCode and storedTest convert the expected enums to the stored form, so the cases
        // can be written with enum names.
        EXPECT_EQ(analysis->distribution(), storedCode(c.expect.distribution));
        EXPECT_EQ(analysis->tails(), c.expect.tails);
        EXPECT_EQ(analysis->test(), storedTest(c.expect.test));
        // For "abc" the stored expected value stays "2": the rejected text is never saved.
        EXPECT_EQ(analysis->expected(), c.expect.expected);
    }
    // The text that is no number stays in the field, and the screen says why it runs no test.
    EXPECT_EQ(screen->fieldExpected().text(), "abc");
    // This reads the screen left by the loop's final case, so the "abc" case must stay last in the
    // table.
    EXPECT_EQ(text(), "Sample is a numeric variable. Expected value must be numeric.");
}

TEST_F(HypothesisTest, ExpectedDateIsStoredInSecondsAndShownAsADate) {
    // A date column with no expected value: the screen asks for one instead of running.
    open(kScreenColumns, {"day", "", 1, false, Distribution::MeansTTest, 0, std::nullopt, std::nullopt});
    show();
    EXPECT_EQ(text(), "Enter an expected value.");
    auto& field = screen->fieldExpected();
    driver->tap(&field);
    driver->type("2024-03-05");
    driver->pressReturn();
    settle();
    // R: as.numeric(as.POSIXct("2024-03-05", tz = "UTC")) = 1709596800
    EXPECT_EQ(analysis->expected(), std::optional<std::string>("1709596800"));
    // The fourth line names the test, which shows a run took place with the typed date as its
    // expected value.
    EXPECT_EQ(lines()[3], "One sample two tail t-test");
    // A new screen shows the stored date as a date.
    show();
    // show() builds a new screen, which converts the stored seconds back to a date string through
    // Model::stringFromDateNumber.
    EXPECT_EQ(screen->fieldExpected().text(), Model::stringFromDateNumber(1709596800));
}

TEST_F(HypothesisTest, ValidationMessagesInOrder) {
    // Columns chosen so their inferred types differ: two numeric, a text one, a two-valued one, a
    // date one and an all-blank one.
    const std::vector<ColumnSpec> columns{{"num", {"1", "2", "3"}},
                                          {"num2", {"4", "5", "6"}},
                                          {"cat", {"a", "b", "c"}},
                                          {"bin", {"yes", "no", "yes"}},
                                          {"day", {"2024-03-01", "2024-03-02", "2024-03-03"}},
                                          {"empty", {"", "", ""}}};
    open(columns, {"num", "", 1, false, Distribution::MeansTTest, 0, std::nullopt, std::nullopt});
    show();
    // The cases below depend on the types inferred for these columns. Asserting the stored type
    // codes first stops the test early if inference changes.
    ASSERT_EQ(columnNamed("cat")->type(), 1);
    ASSERT_EQ(columnNamed("bin")->type(), 2);
    ASSERT_EQ(columnNamed("day")->type(), 4);
    const std::string numeric = "Sample is a numeric variable. Expected value must be numeric.";
    const std::string date = "Sample is a date variable. Expected value must be a date.";
    const std::string proportion =
        "Sample is a categorical variable. Expected value must be a proportion between 0 and 1.";
    const std::string share =
        "This is a test of proportions. Expected value must be a proportion between 0 and 1.";
    // Here samples and distribution are raw stored codes set straight on the analysis, unlike the
    // enum designs elsewhere.
    struct Case {
        std::string left, right;
        int64_t samples, distribution;
        std::string field, message; // "" valid
    };
    // The rows show which check wins: a missing sample first, then a missing second sample, then
    // mismatched types, then an empty expected value, then an unreadable one. Two samples ignore
    // the field, even "abc". Under distribution code 2, mismatched types pass and the value must
    // lie from 0 to 1 inclusive. A numeric or date variable there gets the share message, so a
    // date text fails while "0" passes.
    const Case cases[] = {
        {"", "", 1, 0, "1", "Choose a variable to sample."},
        {"", "num", 2, 0, "", "Choose a variable to sample."},
        {"num", "", 2, 0, "1", "Please define a second sample to perform a two sample test."},
        {"num", "day", 2, 0, "", "Samples must be of same variable type."},
        {"num", "day", 2, 1, "", "Samples must be of same variable type."},
        {"num", "bin", 2, 2, "", ""},
        {"num", "num2", 2, 0, "abc", ""},
        {"num", "", 1, 0, "", "Enter an expected value."},
        {"num", "", 1, 0, "abc", numeric},
        {"num", "", 1, 0, "3.5", ""},
        {"num", "", 1, 0, "-12", ""},
        {"day", "", 1, 0, "next Friday", ""},
        {"day", "", 1, 0, "2024-03-02", ""},
        {"day", "", 1, 0, "abc", date},
        {"cat", "", 1, 2, "1", ""},
        {"cat", "", 1, 2, "0", ""},
        {"cat", "", 1, 2, "1.01", proportion},
        {"cat", "", 1, 2, "-0.01", proportion},
        {"cat", "", 1, 2, "abc", proportion},
        {"bin", "", 1, 2, "0.5", ""},
        {"empty", "", 1, 2, "0.5", ""},
        // Proportions of a number or a date variable: a mean's expected value is no proportion.
        {"num", "", 1, 2, "20", share},
        {"num", "", 1, 2, "1.5", share},
        {"num", "", 1, 2, "0.25", ""},
        {"num", "", 1, 2, "1", ""},
        {"day", "", 1, 2, "2024-03-02", share},
        {"day", "", 1, 2, "0", ""},
    };
    // Each case sets both variables, samples, distribution and the field text, then asks isValid
    // with no run in between. No case depends on the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left + " " + c.right + " " + std::to_string(c.samples) + " '" + c.field + "'");
        // An empty name clears that side by passing nullptr.
        analysis->setLeft(c.left.empty() ? nullptr : columnNamed(c.left).get());
        analysis->setRight(c.right.empty() ? nullptr : columnNamed(c.right).get());
        analysis->setSamples(c.samples);
        analysis->setDistribution(c.distribution);
        screen->fieldExpected().setText(c.field);
        AnalysisError error;
        const bool valid = screen->isValid(error);
        // An empty message marks a valid case. Every invalid case must also carry code -1 and the
        // screen's error domain.
        EXPECT_EQ(valid, c.message.empty());
        if (!valid) {
            EXPECT_EQ(error.message, c.message);
            EXPECT_EQ(error.code, -1);
            EXPECT_EQ(error.domain, AnalysisDetailViewController::errorDomain);
        }
    }
}

TEST_F(HypothesisTest, ExpectedValueFollowsTheWorkspaceDecimalSeparator) {
    // A numeric column written with comma decimals, in its own workspace file.
    openWorkspace({{"dose", {"3,5", "4,25", "5"}, VariableType::Numeric}}, "Comma.ov");
    // The separator is stored as workspace metadata before the store is opened. The analysis is
    // then created and saved by hand instead of through open().
    model().setMetadataValue(",", "decimalSeparator");
    model().openStore(path("Comma.ov"));
    analysis = model().addAnalysis("Hypothesis test");
    analysis->setType(storedCode(AnalysisType::HypothesisTest));
    analysis->setLeft(columnNamed("dose").get());
    model().saveContext();
    show();
    auto& field = screen->fieldExpected();
    driver->tap(&field);
    driver->type("3,5");
    driver->pressReturn();
    settle();
    // Typed "3,5" is read with the workspace's comma and stored with a point as "3.5"; the fourth
    // line shows the run used it.
    EXPECT_EQ(analysis->expected(), std::optional<std::string>("3.5"));
    EXPECT_EQ(lines()[3], "One sample two tail t-test");
}

// The test a run uses follows the design; a stored test that does not fit it stays stored.
TEST_F(HypothesisTest, StoredTestUsedOnlyWhereItFitsTheDesign) {
    // Only the workspace is opened: testForAnalysis and testButtonTitle are static and read the
    // analysis alone, so no screen is shown.
    openWorkspace(kScreenColumns, "Choice.ov");
    struct Case {
        int64_t distribution, samples;
        bool paired;
        std::optional<int64_t> stored;
        uint64_t used;
        std::string title;
    };
    // A stored test is used only where it fits the design. Otherwise the design's own test is used
    // and the title reads "Determined by data". With distribution 0, one sample and stored 2, the
    // run uses 1. With distribution 2, one sample and stored 2, it uses 2, titled "Exact Binomial
    // test". Stored 2 also fits two paired samples there. Stored 4 does not fit two unpaired,
    // which use 3. A stored 0 under distribution 0 is used but still titled "Determined by data".
    const Case cases[] = {
        {0, 1, false, 2, 1, "Determined by data"},
        {0, 2, true, 4, 1, "Determined by data"},
        {2, 2, false, 4, 3, "Determined by data"},
        {2, 1, false, 3, 2, "Determined by data"},
        {1, 1, false, std::nullopt, 1, "Determined by data"},
        {2, 1, false, std::nullopt, 2, "Determined by data"},
        {2, 2, true, std::nullopt, 4, "Determined by data"},
        {2, 2, false, std::nullopt, 3, "Determined by data"},
        {2, 1, false, 2, 2, "Exact Binomial test"},
        {2, 2, false, 3, 3, "Chi-squared test"},
        {2, 2, true, 4, 4, "McNemar's test"},
        {2, 2, true, 2, 2, "Exact Binomial test"},
        {0, 1, false, 0, 0, "Determined by data"},
    };
    // One analysis is reused for every row; each row sets all four fields before the lookups.
    auto a = model().addAnalysis("choice");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distribution << " " << c.samples << " " << c.paired << " "
                                        << c.stored.value_or(-1));
        a->setDistribution(c.distribution);
        a->setSamples(c.samples);
        a->setIsPaired(c.paired);
        a->setTest(c.stored);
        EXPECT_EQ(HypothesisTestViewController::testForAnalysis(*a), c.used);
        EXPECT_EQ(HypothesisTestViewController::testButtonTitle(*a), c.title);
        // Neither lookup writes, so the stored test is kept even where it was not used.
        EXPECT_EQ(a->test(), c.stored);
    }
}

TEST_F(HypothesisTest, MeansRunAsTTestWhateverProportionTestIsStored) {
    // Paired means with McNemar's stored: the run ignores the proportions test and uses a paired
    // t-test.
    open(kScreenColumns,
         {"x", "y", 2, true, Distribution::MeansTTest, 0, std::nullopt, HypothesisTestKind::McNemar});
    show();
    EXPECT_EQ(lines()[3], "Paired two tail t-test");
    // The button title shows the design's own choice, because the stored test does not fit means.
    EXPECT_EQ(screen->buttonTest().currentTitle(), "Determined by data");
    // Back on proportions the stored test is the one used again, on variables chosen afresh: the means'
    // numbers have no two outcomes to count.
    driver->tap(&screen->segmentDistribution());
    // The driver taps the control first and then the centre of segment 2, converted out of the
    // control's coordinates.
    const ui::Rect r = screen->segmentDistribution().convertRectToView(
        screen->segmentDistribution().rectForSegment(2), nullptr);
    driver->tapAt({r.midX(), r.midY()});
    settle();
    // Switching to proportions brings the stored McNemar's test back into use. Both variables are
    // cleared, so the screen asks for a sample.
    EXPECT_EQ(screen->buttonTest().currentTitle(), "McNemar's test");
    EXPECT_EQ(text(), "Choose a variable to sample.");
    EXPECT_FALSE(analysis->left());
    EXPECT_FALSE(analysis->right());
    // Each side is chosen as a column picker would report it. The picker passed in is built with
    // no columns; only the chosen column and the position differ between the two calls.
    for (const auto& [name, position] :
         {std::pair{"g", PickerPositionLeft}, std::pair{"h", PickerPositionRight}}) {
        auto picker = std::make_shared<ColumnPickerViewController>(
            ui::TableViewStyle::Plain, std::vector<std::shared_ptr<Column>>{}, std::nullopt, position);
        screen->picker(*picker, {columnNamed(name)}, position);
        settle();
    }
    // There must be at least four lines, which shows the run went through after both picks, before
    // the test line is indexed.
    ASSERT_GE(lines().size(), 4u);
    EXPECT_EQ(lines()[3], "Paired two tail McNemar's Chi-squared test");
}

TEST_F(HypothesisTest, SuccessLevelDefaultsToTheLastLevelAndKeepsAStoredOne) {
    // One proportion on g against 0.5, with no success level stored yet.
    open(kScreenColumns, {"g", "", 1, false, Distribution::Proportions, 0, "0.5", std::nullopt});
    show();
    // Levels list as no, yes, although yes comes first in g. The success level defaults to the
    // last one, yes, and is stored on the analysis.
    EXPECT_EQ(screen->levelsLeft(), (std::vector<std::string>{"no", "yes"}));
    EXPECT_EQ(analysis->leftLevel1(), std::optional<std::string>("yes"));
    EXPECT_EQ(screen->buttonLevel1Left().currentTitle(), "yes");
    EXPECT_EQ(screen->labelPDFSample1().text(), "Sample 1: Pr(g = yes), Filters: ");
    // R: binom.test(3, 5, 0.5)$p.value = 1
    EXPECT_EQ(lines()[3], "One sample two tail binomial test");
    // Three successes of five against 0.5 give p = 1; the binomial line carries only the p-value.
    EXPECT_EQ(screen->statisticLine(), "p = 1");
    EXPECT_EQ(screen->labelGraph(2).text(), "Binomial Distribution");
    EXPECT_EQ(screen->labelGraph(0).text(), "Bar Plot");

    // A level chosen from the list is kept by the next run.
    driver->tap(&screen->buttonLevel1Left());
    // The level list (tag 202, 200 by 100, one row per level) is read only after host->drain().
    host->drain();
    auto* list = dynamic_cast<ui::TableViewController*>(screen->presentedViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tableView().tag(), 202);
    EXPECT_EQ(list->preferredContentSize(), (ui::Size{200, 100}));
    ASSERT_EQ(list->tableView().numberOfRowsInSection(0), 2);
    // Row 0 is "no". Tapping it stores "no" as the success level, and the run that follows counts
    // it.
    driver->tap(list->tableView().cellForRowAtIndexPath({0, 0}));
    settle();
    EXPECT_EQ(analysis->leftLevel1(), std::optional<std::string>("no"));
    EXPECT_EQ(screen->buttonLevel1Left().currentTitle(), "no");
    // 2 of 5 are "no".
    EXPECT_EQ(screen->dataTable()[2], (std::vector<std::string>{"Proportion", "0.4"}));

    // Picking the column again forgets the level.
    screen->picker(*std::make_shared<ColumnPickerViewController>(ui::TableViewStyle::Plain,
                                                                 std::vector<std::shared_ptr<Column>>{},
                                                                 std::nullopt, PickerPositionLeft),
                   {columnNamed("h")}, PickerPositionLeft);
    // Picking h replaces the column, so the success level goes back to h's last level, yes,
    // instead of keeping "no".
    settle();
    EXPECT_EQ(analysis->leftLevel1(), std::optional<std::string>("yes"));
    EXPECT_EQ(screen->levelsLeft(), (std::vector<std::string>{"no", "yes"}));
}

TEST_F(HypothesisTest, LevelSetUpWithoutColumnOrValuesRunsWithoutCrash) {
    // g has two levels, none is all blank, and one holds a single level.
    const std::vector<ColumnSpec> columns{
        {"g", {"yes", "no", "yes"}}, {"none", {"", "", ""}}, {"one", {"yes", "yes", "yes"}}};
    // With no left variable nothing runs and no success level is set.
    open(columns, {"", "", 1, false, Distribution::Proportions, 0, "0.5", std::nullopt});
    show();
    EXPECT_EQ(text(), "Choose a variable to sample.");
    EXPECT_FALSE(analysis->leftLevel1());

    // An all-blank column has no levels, so no success level is stored and the table shows zero
    // observations.
    open(columns, {"none", "", 1, false, Distribution::Proportions, 0, "0.5", std::nullopt});
    show();
    EXPECT_FALSE(analysis->leftLevel1());
    EXPECT_TRUE(screen->levelsLeft().empty());
    EXPECT_EQ(screen->dataTable()[1], (std::vector<std::string>{"Obs.", "0"}));
    // No observation, no count to test: no p, and no decision.
    EXPECT_EQ(screen->statisticLine(), "The test cannot be carried out: the sample has no observations.");
    EXPECT_EQ(screen->decision(), "No decision");

    // A one-level list leaves the other level's header without a level.
    open(columns, {"g", "one", 2, true, Distribution::Proportions, 0, std::nullopt, std::nullopt});
    // Paired g against one: one has only yes, so the second column header, for the other level, is
    // left as "Sample 2: " with no level.
    show();
    EXPECT_EQ(screen->levelsRight(), (std::vector<std::string>{"yes"}));
    ASSERT_EQ(screen->dataTable().size(), 3u);
    // Cross counts: g is yes, no, yes and one is all yes. So no pairs with yes once and yes with
    // yes twice, while the column without a level counts 0.
    EXPECT_EQ(screen->dataTable()[0], (std::vector<std::string>{"", "Sample 2: ", "Sample 2: yes"}));
    EXPECT_EQ(screen->dataTable()[1], (std::vector<std::string>{"Sample 1: no", "0", "1"}));
    EXPECT_EQ(screen->dataTable()[2], (std::vector<std::string>{"Sample 1: yes", "0", "2"}));
}

TEST_F(HypothesisTest, LevelNamesStayPlainTextInTheTableAndTheReport) {
    // A level containing markup characters, used to show that the table and the report keep it as
    // literal text.
    const std::vector<ColumnSpec> columns{{"m", {"<b>a & b</b>", "z", "<b>a & b</b>", "z", "z"}},
                                          {"n", {"p", "q", "q", "p", "q"}}};
    open(columns, {"m", "n", 2, true, Distribution::Proportions, 0, std::nullopt, std::nullopt});
    // The markup-like level is set as the success level and saved before the screen opens, so the
    // first run uses it.
    analysis->setLeftLevel1("<b>a & b</b>");
    model().saveContext();
    show();
    EXPECT_EQ(analysis->leftLevel1(), std::optional<std::string>("<b>a & b</b>"));
    EXPECT_NE(text().find("Sample 1: <b>a & b</b>"), std::string::npos) << text();
    EXPECT_NE(text().find("Sample 1: z"), std::string::npos) << text();
    // The exported PDF must carry the same literal text, both in the table row and in the
    // probability label.
    const std::string pdf = hypothesisTest::squeezed(renderChecks::pdfText(exportPDF()));
    EXPECT_NE(pdf.find("Sample 1: <b>a & b</b>"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("Pr(m = <b>a & b</b>)"), std::string::npos) << pdf;
}

TEST_F(HypothesisTest, UnusableDataGivesAClearResult) {
    // blank is typed numeric with no values; single has one value; c and d are constant; g and k
    // are all yes.
    const std::vector<ColumnSpec> columns{
        {"x", {"1", "2", "3"}},      {"blank", {"", "", ""}, VariableType::Numeric},
        {"c", {"4", "4", "4"}},      {"d", {"6", "6", "6"}},
        {"single", {"7", "", ""}},   {"g", {"yes", "yes", "yes"}},
        {"k", {"yes", "yes", "yes"}}};
    struct Case {
        std::string what;
        Design design;
        std::string obs;
        std::string reason;
    };
    // R's t.test refuses these ("not enough 'x' observations", "data are essentially constant"): the
    // screen says why there is no test instead of a decision read off a p-value that is not a number.
    const std::string prefix = "The test cannot be carried out: ";
    const Case cases[] = {
        {"no observations",
         {"blank", "", 1, false, Distribution::MeansTTest, 0, "2", std::nullopt},
         "0",
         "the sample has no observations."},
        {"one observation",
         {"single", "", 1, false, Distribution::MeansTTest, 0, "2", std::nullopt},
         "1",
         "the sample has a single observation, too few to estimate its spread."},
        {"constant away from the expected value",
         {"c", "", 1, false, Distribution::MeansTTest, 0, "2", std::nullopt},
         "3",
         "the values of the sample are constant, so the standard error is 0 and the test statistic cannot be "
         "formed."},
        {"constant at the expected value",
         {"c", "", 1, false, Distribution::MeansTTest, 0, "4", std::nullopt},
         "3",
         "the values of the sample are constant, so the standard error is 0 and the test statistic cannot be "
         "formed."},
        {"two constant samples",
         {"c", "d", 2, false, Distribution::MeansTTest, 0, std::nullopt, std::nullopt},
         "3",
         "the values of both samples are constant, so the standard error is 0 and the test statistic cannot "
         "be "
         "formed."},
        {"every pair the same difference",
         {"c", "d", 2, true, Distribution::MeansTTest, 0, std::nullopt, std::nullopt},
         "3",
         "the values of the sample are constant, so the standard error is 0 and the test statistic cannot be "
         "formed."},
        // Every value of both samples a success: the standard error of the difference is 0, so a z-test
        // has no statistic.
        {"all successes, z-test",
         {"g", "k", 2, false, Distribution::Proportions, 0, std::nullopt, HypothesisTestKind::Z},
         "3",
         "the values of both samples are constant, so the standard error is 0 and the test statistic cannot "
         "be "
         "formed."},
    };
    // Each case opens its own design and checks the screen, the report lines, the CSV and the
    // graphs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(columns, c.design);
        show();
        ASSERT_GE(screen->dataTable().size(), 2u);
        // The Obs. cell in the second table row shows how many usable values the sample had.
        EXPECT_EQ(screen->dataTable()[1][1], c.obs);
        EXPECT_EQ(screen->statisticLine(), prefix + c.reason);
        EXPECT_EQ(screen->decision(), "No decision");
        const auto all = lines();
        ASSERT_GE(all.size(), 2u);
        // The second-to-last line holds the decision and the last line explains why no p-value
        // exists.
        EXPECT_EQ(all[all.size() - 2], "No decision");
        EXPECT_EQ(
            all.back(),
            "Without a test statistic there is no p-value to compare with the significance criteria (0.05).");
        // The CSV says the same.
        const auto csv = exportCSV();
        // The CSV's last two rows carry the reason and the decision, each as a single field.
        ASSERT_GE(csv.size(), 2u);
        EXPECT_EQ(csv[csv.size() - 2], (analysisRoad::Fields{prefix + c.reason}));
        EXPECT_EQ(csv.back(), (analysisRoad::Fields{"No decision"}));
        // The charts keep usable ranges.
        for (CPTXYGraph* g : {&screen->graph(), &screen->graphDensity(), &screen->graphTheoretical(),
                              &screen->graphTheoreticalDiff()}) {
            // Each of the four graphs must still get a finite, positive length on both axes from
            // degenerate data such as an empty or constant sample.
            auto space = std::dynamic_pointer_cast<CPTXYPlotSpace>(g->defaultPlotSpace());
            EXPECT_TRUE(std::isfinite(space->xRange()->lengthDouble()) &&
                        space->xRange()->lengthDouble() > 0);
            EXPECT_TRUE(std::isfinite(space->yRange()->lengthDouble()) &&
                        space->yRange()->lengthDouble() > 0);
        }
    }
}

// The type line names the test a run uses: a stored test where it fits the design, otherwise the
// design's own. The subtitle, the report's title, names the sampled variables.
TEST_F(HypothesisTest, TypeLineNamesTheTestUsedAndTheTitleTheVariables) {
    struct Case {
        std::string what;
        Design design;
        std::string line, title;
    };
    // A stored z-test is used for means under either means distribution, while a stored McNemar's
    // test is ignored for means. Proportions name the exact binomial, chi-squared, z or McNemar's
    // test by design. The title joins two variables with "and", names a column once when both
    // sides use it, and drops the colon when no variable is chosen.
    const Case cases[] = {
        {"means (t-test)",
         {"x", "", 1, false, Distribution::MeansTTest, 0, "2", std::nullopt},
         "Hypothesis Test of Means: t-test",
         "Hypothesis Test of Means: x"},
        {"means, nothing stored",
         {"x", "", 1, false, Distribution::Means, 0, "2", std::nullopt},
         "Hypothesis Test of Means: t-test",
         "Hypothesis Test of Means: x"},
        {"means with the z-test stored",
         {"x", "", 1, false, Distribution::Means, 0, "2", HypothesisTestKind::Z},
         "Hypothesis Test of Means: z-test",
         "Hypothesis Test of Means: x"},
        {"means (t-test) with a z-test stored",
         {"x", "y", 2, false, Distribution::MeansTTest, 0, std::nullopt, HypothesisTestKind::Z},
         "Hypothesis Test of Means: z-test",
         "Hypothesis Test of Means: x and y"},
        {"means with a proportions' test stored",
         {"x", "y", 2, true, Distribution::Means, 0, std::nullopt, HypothesisTestKind::McNemar},
         "Hypothesis Test of Means: t-test",
         "Hypothesis Test of Means: x and y"},
        {"one column under two filters",
         {"x", "x", 2, false, Distribution::MeansTTest, 0, std::nullopt, std::nullopt},
         "Hypothesis Test of Means: t-test",
         "Hypothesis Test of Means: x"},
        {"one proportion",
         {"g", "", 1, false, Distribution::Proportions, 0, "0.5", std::nullopt},
         "Hypothesis Test of Proportions: Exact binomial test",
         "Hypothesis Test of Proportions: g"},
        {"two proportions",
         {"g", "cat", 2, false, Distribution::Proportions, 0, std::nullopt, std::nullopt},
         "Hypothesis Test of Proportions: Chi-squared test",
         "Hypothesis Test of Proportions: g and cat"},
        {"two proportions, z-test",
         {"g", "cat", 2, false, Distribution::Proportions, 0, std::nullopt, HypothesisTestKind::Z},
         "Hypothesis Test of Proportions: z-test",
         "Hypothesis Test of Proportions: g and cat"},
        {"paired proportions",
         {"g", "h", 2, true, Distribution::Proportions, 0, std::nullopt, std::nullopt},
         "Hypothesis Test of Proportions: McNemar's test",
         "Hypothesis Test of Proportions: g and h"},
        {"no variable",
         {"", "", 1, false, Distribution::MeansTTest, 0, std::nullopt, std::nullopt},
         "Hypothesis Test of Means: t-test",
         "Hypothesis Test of Means"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kScreenColumns, c.design);
        show();
        EXPECT_EQ(screen->labelType()->text(), c.line);
        EXPECT_EQ(screen->labelSingleTitle()->text(), c.title);
        // The PDF's title must match the subtitle shown on screen.
        const std::string pdf = hypothesisTest::squeezed(renderChecks::pdfText(exportPDF()));
        EXPECT_NE(pdf.find(c.title), std::string::npos) << pdf;
    }
    // Choosing "Means" with the z-test stored shows it at once.
    open(kScreenColumns, {"x", "", 1, false, Distribution::MeansTTest, 0, "2", HypothesisTestKind::Z});
    // One-sample means with a z-test stored, then segment 1 of the distribution control is tapped
    // to select Means.
    show();
    const ui::Rect r = screen->segmentDistribution().convertRectToView(
        screen->segmentDistribution().rectForSegment(1), nullptr);
    driver->tapAt({r.midX(), r.midY()});
    settle();
    // The type label updates right after the tap, and the run names the z-test in its fourth line.
    EXPECT_EQ(analysis->distribution(), storedCode(Distribution::Means));
    EXPECT_EQ(screen->labelType()->text(), "Hypothesis Test of Means: z-test");
    EXPECT_EQ(lines()[3], "One sample two tail z-test");
}

// A z-test's statistic follows the standard normal distribution: its line and CSV carry no degrees of
// freedom. R: z <- (3/4 - 1/4) / sqrt(3/4 * 1/4 / 4 + 1/4 * 3/4 / 4); 2 * pnorm(-z) gives z = 1.632993,
// p = 0.1025 (each sample's own standard error).
TEST_F(HypothesisTest, ZTestShowsNoDegreesOfFreedom) {
    // p has 3 of 4 yes and q has 1 of 4, the proportions 3/4 and 1/4 in the R check above.
    const std::vector<ColumnSpec> columns{{"p", {"yes", "yes", "yes", "no"}},
                                          {"q", {"yes", "no", "no", "no"}}};
    open(columns, {"p", "q", 2, false, Distribution::Proportions, 0, std::nullopt, HypothesisTestKind::Z});
    show();
    EXPECT_EQ(lines()[3], "Two sample two tail z-test");
    EXPECT_EQ(screen->statisticLine(), "Z = 1.632993, p = 0.1025");
    const auto csv = exportCSV();
    bool z = false;
    // No CSV row may start with "degrees of freedom", and at least one row must start with "Z".
    for (const auto& line : csv) {
        EXPECT_TRUE(line.empty() || line[0] != "degrees of freedom");
        z = z || (!line.empty() && line[0] == "Z");
    }
    EXPECT_TRUE(z);
}

TEST_F(HypothesisTest, RemovedColumnRunsAgainWithItsMessage) {
    // Two unpaired samples with no stored test run Welch's t-test.
    open(kScreenColumns, {"x", "y", 2, false, Distribution::MeansTTest, 0, std::nullopt, std::nullopt});
    show();
    EXPECT_EQ(lines()[3], "Welch's two sample two tail t-test");
    // Removing y runs again and reports the missing second sample, since the design still asks for
    // two.
    model().removeColumn(*columnNamed("y"));
    settle();
    EXPECT_EQ(text(), "Please define a second sample to perform a two sample test.");
    // With x gone too, the missing first sample takes precedence over the missing second one.
    model().removeColumn(*columnNamed("x"));
    settle();
    EXPECT_EQ(text(), "Choose a variable to sample.");
}
