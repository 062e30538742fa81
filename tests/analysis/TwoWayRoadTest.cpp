// The two-way table screen as a user reaches it: the regression fixture imported, "New Analysis",
// "Two way table", both variables chosen, "Row" and the missing-values switch; its texts, CSV and
// report against R (tests/fixtures/analyses/screen-two-way.R and .out), and the analysis reopened from
// the list with the same choices.
#include "analysis/TwoWayTabController.h"
#include "tests/analysis/AnalysisRoad.h"
#include "tests/analysis/PublicData.h"

#include <cmath>

namespace {

using analysisRoad::numberText;

// Fixture for the two-way screen reached through the app. It adds a wait for the rerun table, a
// tap on one segment of the percentage control, and a check of a CSV number against a reference
// from R.
class TwoWayRoad : public AnalysisRoad {
  protected:
    // Passes the interpretation label's name to waitForResult. The tests call it after every
    // choice that reruns the analysis, before they read any label.
    bool waitForTable() { return waitForResult("labelInterpret"); }

    // The segment's rectangle is converted to window coordinates (a nullptr target view) so the
    // driver can tap its middle. The drain then lets the tap's effects run before the caller waits
    // for the table.
    void tapSegment(TwoWayTabController& screen, int index) {
        auto& segment = screen.segmentPerc();
        const ui::Rect r = segment.convertRectToView(segment.rectForSegment(size_t(index)), nullptr);
        driver->tapAt({r.midX(), r.midY()});
        host->drain();
    }

    // The CSV's number after `name`, against R to 1e-9 relative.
    void expectNumber(const Report& report, const std::string& name, double reference) {
        // Only two-field lines can match, so the title, the header row and the grid rows, which
        // have other field counts, are passed over; the first match wins.
        auto line = std::find_if(report.csv.begin(), report.csv.end(),
                                 [&](const Fields& f) { return f.size() == 2 && f[0] == name; });
        ASSERT_NE(line, report.csv.end()) << name;
        // The tolerance scales with the reference. For 0.545808966861598 it is about 5.5e-10. A
        // reference of 0 would leave no tolerance, so the parsed value would have to be exactly 0.
        EXPECT_NEAR(std::stod((*line)[1]), reference, 1e-9 * std::fabs(reference)) << name;
    }
};

} // namespace

// Walks the whole road: import, choose both variables one at a time, switch to row percentages,
// include missing values, mail the report, then reopen the stored analysis from the list.
TEST_F(TwoWayRoad, FromNewAnalysisToTheReportAgainstR) {
    openApp();
    importFixture("regression.csv");
    auto* screen = newAnalysis<TwoWayTabController>("Two way table");
    ASSERT_NE(screen, nullptr);
    // Before any choice, the screen prompts for two variables and both buttons show the same
    // placeholder.
    EXPECT_EQ(text("labelInterpret"), "Please choose two variables to analyze.");
    EXPECT_EQ(text("buttonLeft"), "Choose Variable");
    EXPECT_EQ(text("buttonRight"), "Choose Variable");
    // "ok" is offered as well, though this test only pairs g with site; the phone test below uses
    // it.
    const auto offered = offeredColumns("buttonLeft");
    for (const std::string name : {"g", "site", "ok"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), name), offered.end()) << name << " not offered";
    pickVariables("buttonLeft", {"g"});
    ASSERT_TRUE(waitForTable());
    // With only the left variable chosen, the table still reports the prompt instead of a result.
    EXPECT_EQ(text("labelInterpret"), "Please choose two variables to analyze.");
    pickVariables("buttonRight", {"site"});
    ASSERT_TRUE(waitForTable());

    // g by site, the row with an empty g left out (R: F 13 7, M 13 6).
    EXPECT_EQ(text("labelChi"), "Chi-squared = " + numberText(0.0513157894736842));
    // Expected texts go through numberText, so the comparison holds whatever format the app gives
    // a number.
    EXPECT_EQ(text("labelP"), "p = " + numberText(0.820789317236558));
    // g and site each have two levels here (F/M, north/south), so the association is reported as
    // Phi.
    EXPECT_EQ(text("labelV"), "Phi = " + numberText(-0.0362738125055006));
    // p = 0.82 is above 0.05, so the sentence says "not significantly different".
    EXPECT_EQ(text("labelInterpret"), "Distribution of g is not significantly different by site");
    screenshot("two-way-road-pad");

    // "Row" reruns with percentages and the chart; the switch reruns with the empty g as a level.
    tapSegment(*screen, 1);
    // After the "Row" segment the stored mode is 1 and the chart is shown.
    ASSERT_TRUE(waitForTable());
    EXPECT_EQ(screen->analysis()->twoWayPercAgg(), 1);
    EXPECT_FALSE(screen->viewGraph().isHidden());
    // With the switch on, the empty g becomes a third level. The table is then 3 x 2, so Cramer's
    // V replaces Phi and all three statistics change.
    driver->tap(&screen->switchIncludeMissing());
    ASSERT_TRUE(waitForTable());
    EXPECT_TRUE(screen->analysis()->includeMissing());
    EXPECT_EQ(text("labelChi"), "Chi-squared = " + numberText(0.545808966861598));
    EXPECT_EQ(text("labelP"), "p = " + numberText(0.761165488072845));
    EXPECT_EQ(text("labelV"), "Cramer's V = " + numberText(0.11681277400841));
    screenshot("two-way-road-row-pad");

    Report report = emailReport();
    ASSERT_GE(report.csv.size(), 13u);
    EXPECT_EQ(report.csv[0], (Fields{"Two way table of frequencies for g and site"}));
    expectNumber(report, "Chi-squared", 0.545808966861598);
    expectNumber(report, "p", 0.761165488072845);
    // Cramer's V is compared as text in numberText's format, while chi-squared and p above are
    // compared as numbers.
    EXPECT_EQ(report.csv[5], (Fields{"Cramer's V", numberText(0.11681277400841)}));
    EXPECT_EQ(report.csv[7], (Fields{"site"}));
    EXPECT_EQ(report.csv[8], (Fields{"g", "north", "south", "Total"}));
    EXPECT_EQ(report.csv[9], (Fields{"F", "13", "7", "20"}));
    EXPECT_EQ(report.csv[10], (Fields{"M", "13", "6", "19"}));
    // The one row with an empty g lies at north, so the missing level counts 1, 0, 1 and the grand
    // total grows from 39 to 40.
    EXPECT_EQ(report.csv[11], (Fields{"(missing)", "1", "0", "1"}));
    EXPECT_EQ(report.csv[12], (Fields{"Total", "27", "13", "40"}));
    // The mail's subject repeats the report's title.
    EXPECT_EQ(report.message.subject, "Two way table of frequencies for g and site");
    const std::string pdfText = report.pdfText();
    for (const std::string& expected :
         {"Chi-squared = " + numberText(0.545808966861598), "Cramer's V = " + numberText(0.11681277400841),
          std::string("Stacked Bar Plot"), std::string("north"), std::string("Total")})
        EXPECT_NE(pdfText.find(expected), std::string::npos) << expected;

    // Reopened from the list: the same choices.
    host->advance(1);
    // Popping the tab to its root brings back the analyses list, whose rows are named by the two
    // variables.
    showAnalysisTab();
    analysisTab().popToRootViewControllerAnimated(false);
    host->drain();
    auto* list = analysesList();
    ASSERT_NE(list, nullptr);
    // Prints the list's size and whether it accepts taps, so a failing tapRow can be read from the
    // log.
    std::cout << "rows " << list->tableView().numberOfRowsInSection(0) << " sel "
              << list->tableView().allowsSelection() << "\n";
    ASSERT_TRUE(tapRow(list->tableView(), "g, site"));
    host->advance(1);
    auto* reopened = dynamic_cast<TwoWayTabController*>(analysisTab().topViewController());
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(waitForTable());
    // The reopened screen restores the row segment, the switch and the result computed with the
    // missing level.
    EXPECT_EQ(reopened->segmentPerc().selectedSegmentIndex(), 1);
    EXPECT_TRUE(reopened->switchIncludeMissing().isOn());
    EXPECT_EQ(text("labelChi"), "Chi-squared = " + numberText(0.545808966861598));
}

// Same road on a phone idiom, with a 2 x 3 table.
TEST_F(TwoWayRoad, SiteByOkOnAPhoneAgainstR) {
    openApp(kIdioms[1]);
    importFixture("regression.csv");
    auto* screen = newAnalysis<TwoWayTabController>("Two way table");
    ASSERT_NE(screen, nullptr);
    pickVariables("buttonLeft", {"site"});
    ASSERT_TRUE(waitForTable());
    pickVariables("buttonRight", {"ok"});
    ASSERT_TRUE(waitForTable());
    // site by ok, the empty answers left out (R: north 12 13 1, south 8 5 0).
    EXPECT_EQ(text("labelChi"), "Chi-squared = " + numberText(1.15));
    EXPECT_EQ(text("labelP"), "p = " + numberText(0.562704868806956));
    EXPECT_EQ(text("labelV"), "Cramer's V = " + numberText(0.171718314361571));
    // The phone shows the compact rows instead of the grid.
    EXPECT_FALSE(screen->stackCompactTable().isHidden());
    screenshot("two-way-road-phone");

    Report report = emailReport();
    // For this 2 x 3 table the CSV header has five fields: the row variable, three levels and
    // Total.
    ASSERT_GE(report.csv.size(), 12u);
    expectNumber(report, "Chi-squared", 1.15);
    expectNumber(report, "p", 0.562704868806956);
    EXPECT_EQ(report.csv[8], (Fields{"site", "yes", "no", "maybe", "Total"}));
    EXPECT_EQ(report.csv[9], (Fields{"north", "12", "13", "1", "26"}));
    EXPECT_EQ(report.csv[10], (Fields{"south", "8", "5", "0", "13"}));
    EXPECT_EQ(report.csv[11], (Fields{"Total", "20", "18", "1", "39"}));
    // The report of a phone is the wide grid all the same.
    const std::string pdfText = report.pdfText();
    // The PDF still carries the grid's counts and level names, not the compact rows.
    for (const std::string& expected : {"Chi-squared = " + numberText(1.15), std::string("north"),
                                        std::string("south"), std::string("12"), std::string("Total")})
        EXPECT_NE(pdfText.find(expected), std::string::npos) << expected;
}

// Public data sets against R (public-data.R, .out): infert's education by parity (p 3.7e-18, far below
// 1e-16, in full in the CSV) and by induced (chisq.test without correction), and
// ToothGrowth's supp by dose under the filter supp = VC, which leaves supp one level: no test. On a phone,
// whose narrow texts wrap.
TEST_F(TwoWayRoad, PublicDataAgainstR) {
    using publicData::reference;
    // Each case opens an infert.csv analysis on the phone idiom. The right variable is retyped as
    // categorical first, because as a number it would not be offered as a category.
    openApp(kIdioms[1]);
    struct Case {
        const char *file, *left, *right, *key;
    };
    const Case cases[] = {{"infert.csv", "education", "parity", "twoway.education.parity"},
                          {"infert.csv", "education", "induced", "twoway.education.induced"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        importFixture(c.file);
        // Counts are numbers to the type guess; a two-way table takes them as categories.
        setColumnType(c.right, VariableType::Categorical);
        auto* screen = newAnalysis<TwoWayTabController>("Two way table");
        ASSERT_NE(screen, nullptr);
        pickVariables("buttonLeft", {c.left});
        ASSERT_TRUE(waitForTable());
        pickVariables("buttonRight", {c.right});
        ASSERT_TRUE(waitForTable());
        // reference reads five numbers in the order chi-squared, df, p, V, n. Only [0], [2] and
        // [3] are checked here.
        const auto r = reference(c.key, 5); // chi-squared, df, p, V, n
        EXPECT_EQ(text("labelChi"), "Chi-squared = " + numberText(r[0]));
        // The p label is built with pText because a tiny p prints as "p < 0.001***" rather than as
        // "p = " and a number.
        EXPECT_EQ(text("labelP"), TwoWayTabController::pText(r[2]));
        EXPECT_EQ(text("labelV"), "Cramer's V = " + numberText(r[3]));
        // Both infert cases are expected to be significant.
        EXPECT_EQ(text("labelInterpret"),
                  "Distribution of " + std::string(c.left) + " is significantly different by " + c.right);
        const Report report = emailReport();
        expectNumber(report, "Chi-squared", r[0]);
        expectNumber(report, "p", r[2]);
        EXPECT_EQ(report.csv[5], (Fields{"Cramer's V", numberText(r[3])}));
        // Only the induced case has its counts checked. Its rows follow R's order, by frequency:
        // 120, 116, then 12.
        if (std::string(c.key) == "twoway.education.induced") {
            // R's table, the levels by frequency.
            const std::vector<Fields> counts{{"education", "0", "1", "2", "Total"},
                                             {"6-11yrs", "78", "27", "15", "120"},
                                             {"12+ yrs", "61", "39", "16", "116"},
                                             {"0-5yrs", "4", "2", "6", "12"},
                                             {"Total", "143", "68", "37", "248"}};
            ASSERT_GE(report.csv.size(), 13u);
            for (size_t i = 0; i < counts.size(); ++i)
                EXPECT_EQ(report.csv[8 + i], counts[i]);
        }
        // Keeps the screenshot and a copy of the mailed PDF in the scratch folder for inspection.
        screenshot(std::string("two-way-") + c.key);
        std::filesystem::copy_file(report.pdf,
                                   renderChecks::scratchPath(std::string("two-way-report-") + c.key + ".pdf"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    importFixture("ToothGrowth.csv");
    // dose is retyped as categorical so it can serve as the column variable.
    setColumnType("dose", VariableType::Categorical);
    auto* screen = newAnalysis<TwoWayTabController>("Two way table");
    ASSERT_NE(screen, nullptr);
    pickVariables("buttonLeft", {"supp"});
    ASSERT_TRUE(waitForTable());
    pickVariables("buttonRight", {"dose"});
    ASSERT_TRUE(waitForTable());
    // The filter supp = VC leaves supp a single level, so no test is possible. Every statistic
    // then reads "not available", and the sentence explains why.
    addFilter("supp", "=", "VC");
    ASSERT_TRUE(waitForTable());
    EXPECT_EQ(text("labelChi"), "Chi-squared = not available");
    EXPECT_EQ(text("labelP"), "p = not available");
    EXPECT_EQ(text("labelV"), "Cramer's V = not available");
    EXPECT_EQ(
        text("labelInterpret"),
        "The chi-squared test is not available: each variable needs at least two levels under the filters.");
    screenshot("two-way-one-level");
    const Report report = emailReport();
    ASSERT_GE(report.csv.size(), 6u);
    // The CSV keeps the statistic lines, each carrying "not available" in place of a number.
    EXPECT_EQ(report.csv[3], (Fields{"Chi-squared", "not available"}));
    EXPECT_EQ(report.csv[4], (Fields{"p", "not available"}));
    EXPECT_EQ(report.csv[5], (Fields{"Cramer's V", "not available"}));
    const std::string pdf = report.pdfText();
    for (const std::string expected :
         {"Chi-squared = not available", "p = not available", "each variable needs"})
        EXPECT_NE(pdf.find(expected), std::string::npos) << expected << "\n" << pdf;
}
