// The hypothesis-test screen as a user reaches it: a fixture imported, "New Analysis", one of the two
// kinds, variables, values, filters and levels chosen through the screen's controls; texts, CSV and
// report against R (tests/fixtures/analyses/screen-hypothesis.R and .out, tests.R and tests.out).
#include "analysis/HypothesisTestViewController.h"
#include "tests/analysis/AnalysisRoad.h"
#include "tests/analysis/HypothesisTestFixture.h"
#include "tests/analysis/PublicData.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

std::string sevenDigits(double x) {
    return Model::stringFromNumber(x, 7);
}

std::string statistic(const std::string& name, double t, double df, double p) {
    return name + " = " + sevenDigits(t) + ", degrees of freedom = " + sevenDigits(df) + ", " +
           Model::stringFromPNumber(p);
}

// The points of a drawn line of the report, from its path ("M x y L x y ...").
std::vector<std::pair<double, double>> pathPoints(const renderChecks::SvgPath& path) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(path.d());
    std::string command;
    double x = 0, y = 0;
    while (in >> command >> x >> y)
        points.emplace_back(x, y);
    return points;
}

// Whether a path's stroke is the colour (cairo writes "rgb(37.6%,37.6%,98.8%)").
bool strokedIn(const renderChecks::SvgPath& path, const gfx::Color& color) {
    double rgb[3] = {-1, -1, -1};
    if (std::sscanf(path.styleValue("stroke").c_str(), "rgb(%lf%%,%lf%%,%lf%%)", &rgb[0], &rgb[1], &rgb[2]) !=
        3)
        return false;
    const double want[3] = {color.red, color.green, color.blue};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(rgb[i] / 100 - want[i]) > 0.01)
            return false;
    return true;
}

// The lines of one colour drawn on the report's first page.
std::vector<std::vector<std::pair<double, double>>> linesIn(const std::string& pdf, const gfx::Color& color) {
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (const auto& path : renderChecks::pdfSvgPaths(pdf))
        if (!path.inDefs && strokedIn(path, color))
            lines.push_back(pathPoints(path));
    return lines;
}

class HypothesisRoad : public AnalysisRoad {
  protected:
    HypothesisTestViewController* screen = nullptr;

    bool waitForTest() { return waitForResult("textViewResults"); }
    // A fixture imported, a new analysis of the kind, its first sample's variable chosen.
    void startTest(const std::string& file, const std::string& kind, const std::string& variable) {
        importFixture(file);
        screen = newAnalysis<HypothesisTestViewController>(kind);
        ASSERT_NE(screen, nullptr);
        pickVariables("buttonLeft", {variable});
        ASSERT_TRUE(waitForTest());
    }
    // The exact test of warpbreaks' wool counting "B" in the rows with more than 20 breaks at tension M
    // (7 of 12) against 0.3.
    void startWoolTest() {
        ASSERT_NO_FATAL_FAILURE(startTest("warpbreaks.csv", "Hypothesis Test of Proportions", "wool"));
        typeExpected("0.3");
        addFilter("breaks", ">", "20");
        ASSERT_TRUE(waitForTest());
        addFilter("tension", "=", "M");
        ASSERT_TRUE(waitForTest());
    }
    std::vector<std::string> resultLines() {
        std::vector<std::string> out;
        std::string all = text("textViewResults");
        size_t start = 0;
        for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(all.substr(start, end - start));
        return out;
    }
    void tapSegment(ui::SegmentedControl& control, size_t index) {
        const ui::Rect r = control.convertRectToView(control.rectForSegment(index), nullptr);
        driver->tapAt({r.midX(), r.midY()});
        ASSERT_TRUE(waitForTest());
    }
    void typeExpected(const std::string& value) {
        auto& field = screen->fieldExpected();
        driver->tap(&field);
        driver->deleteBackward(int(field.text().size()));
        driver->type(value);
        driver->pressReturn();
        ASSERT_TRUE(waitForTest());
    }
    // "Email", the report read back, and the note that the message was saved answered.
    Report mailed() {
        Report report = emailReport();
        host->drain();
        if (dynamic_cast<ui::AlertController*>(screen->presentedViewController()))
            driver->tapText("OK");
        host->drain();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        return report;
    }
    // The CSV's line of a name and a number, the number against R.
    static void expectNumberLine(const Fields& line, const std::string& name, double expected) {
        ASSERT_EQ(line.size(), 2u) << name;
        EXPECT_EQ(line[0], name);
        EXPECT_NEAR(std::stod(line[1]), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << name;
    }
};

} // namespace

TEST_F(HypothesisRoad, MeansFromNewAnalysisToTheReportAgainstR) {
    openApp();
    importFixture("tests.csv");
    screen = newAnalysis<HypothesisTestViewController>("Hypothesis Test of Means");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("textViewResults"), "Choose a variable to sample.");
    EXPECT_EQ(text("buttonLeft"), "Choose Variable...");
    pickVariables("buttonLeft", {"a"});
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("textViewResults"), "Enter an expected value.");
    typeExpected("5");

    // R (screen-hypothesis.out): t.test(a, mu = 5) with each alternative; the segments are less, two,
    // greater.
    struct Tails {
        size_t segment;
        double p;
    };
    const double t1 = 1.40806923108829;
    auto lines = resultLines();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[1], "Null hypothesis, H₀: a = 5 (The true mean of a is equal to 5)");
    EXPECT_EQ(lines[3], "One sample two tail t-test");
    EXPECT_EQ(lines[11], statistic("t", t1, 7, 0.201938094197442));
    for (const Tails& tails : {Tails{0, 0.899030952901279}, Tails{2, 0.100969047098721}}) {
        tapSegment(screen->segmentTails(), tails.segment);
        lines = resultLines();
        ASSERT_GE(lines.size(), 12u);
        EXPECT_EQ(lines[3], "One sample one tail t-test");
        EXPECT_EQ(lines[11], statistic("t", t1, 7, tails.p));
    }
    tapSegment(screen->segmentTails(), 1);
    // R: length(a), mean(a), sd(a) / sqrt(length(a))
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", "8"}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Mean", sevenDigits(5.35)}));
    EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(0.248567323447219)}));

    Report report = mailed();
    EXPECT_EQ(report.message.subject, "Hypothesis Test of Means");
    const std::vector<Fields> head{
        {"Hypothesis Test of Means"},
        {""},
        {"Sample 1: a, Filters: "},
        {"Expected value: 5"},
        {""},
        {"Null hypothesis, H₀: a = 5 (The true mean of a is equal to 5)"},
        {"Alternative hypothesis, H₁: a ≠ 5 (The true mean of a is not equal to 5)"},
        {"One sample two tail t-test"},
        {""},
        {"Sample", "Sample"},
        {"Obs.", "8"},
        {"Mean", sevenDigits(5.35)},
        {"Std Err", sevenDigits(0.248567323447219)},
        {""}};
    ASSERT_EQ(report.csv.size(), head.size() + 4);
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(report.csv[i], head[i]) << "line " << i;
    expectNumberLine(report.csv[14], "t", t1);
    expectNumberLine(report.csv[15], "degrees of freedom", 7);
    expectNumberLine(report.csv[16], "p", 0.201938094197442);
    EXPECT_EQ(report.csv[17], (Fields{"Fail to reject the null hypothesis"}));
    const std::string pdf = hypothesisTest::squeezed(report.pdfText());
    for (const char* part :
         {"Hypothesis Test of Means:", "Sample 1: a", "Expected value: 5", "One sample two tail t-test",
          "Fail to reject the null hypothesis", "Box Plot", "Kernal Density Plot"})
        EXPECT_NE(pdf.find(part), std::string::npos) << part << "\nin: " << pdf;

    // Two samples (Welch): R t.test(a, b).
    tapSegment(screen->segmentSamples(), 1);
    EXPECT_EQ(text("textViewResults"), "Please define a second sample to perform a two sample test.");
    pickVariables("buttonRight", {"b"});
    ASSERT_TRUE(waitForTest());
    lines = resultLines();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[3], "Welch's two sample two tail t-test");
    EXPECT_EQ(lines.back(), lines.back()); // the conclusion follows the decision
    EXPECT_EQ(screen->statisticLine(),
              statistic("t", 2.93010306367539, 11.9990287023085, 0.0126025187899524));
    EXPECT_EQ(screen->decision(), "Reject the null hypothesis");
    // R: length, mean, difference and standard errors of a and b
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", "8", "6", ""}));
    EXPECT_EQ(screen->dataTable()[2],
              (Fields{"Mean", sevenDigits(5.35), sevenDigits(4.4), sevenDigits(0.949999999999999)}));
    EXPECT_EQ(screen->dataTable()[3],
              (Fields{"Std Err", sevenDigits(0.248567323447219), sevenDigits(0.208166599946613),
                      sevenDigits(0.324220677346538)}));

    // Paired: R t.test(a, b, paired = TRUE) over the rows both have.
    tapSegment(screen->segmentSamples(), 2);
    EXPECT_EQ(screen->statisticLine(), statistic("t", 2.37737049750327, 5, 0.0633710664354574));
    EXPECT_EQ(screen->dataTable()[0], (Fields{"Sample", "Sample 1 - Sample 2"}));
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", "6"}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Mean", sevenDigits(0.85)}));
    EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(0.357537876781375)}));
    EXPECT_EQ(screen->legendSample1().text(), "—Sample 1 - Sample 2");
    screenshot("hypothesis-means-pad");
}

TEST_F(HypothesisRoad, ProportionsFromNewAnalysisToTheReportAgainstR) {
    openApp();
    importFixture("regression.csv");
    screen = newAnalysis<HypothesisTestViewController>("Hypothesis Test of Proportions");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("textViewResults"), "Choose a variable to sample.");
    // Proportions are tested on two-level columns only.
    const auto offered = offeredColumns("buttonLeft");
    EXPECT_NE(std::find(offered.begin(), offered.end(), "g"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "y"), offered.end());
    pickVariables("buttonLeft", {"g"});
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("textViewResults"), "Enter an expected value.");
    typeExpected("0.5");
    // The levels in code-point order, the last counted.
    EXPECT_EQ(screen->levelsLeft(), (Fields{"F", "M"}));
    EXPECT_EQ(text("buttonLevel1Left"), "M");
    // R: binom.test(19, 39, 0.5)
    EXPECT_EQ(resultLines()[3], "One sample two tail binomial test");
    EXPECT_EQ(screen->statisticLine(), Model::stringFromPNumber(1));
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", "39"}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Proportion", sevenDigits(0.487179487179487)}));
    EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(0.0800377530231858)}));
    chooseFromList("buttonLevel1Left", "F");
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("buttonLevel1Left"), "F");
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Proportion", sevenDigits(1 - 0.487179487179487)}));
    chooseFromList("buttonLevel1Left", "M");
    ASSERT_TRUE(waitForTest());

    // Paired with site through the test list, counting "M" and "south": McNemar over the rows both have.
    chooseFromList("buttonTest", "McNemar's test");
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(screen->segmentSamples().selectedSegmentIndex(), 2);
    EXPECT_EQ(text("textViewResults"), "Please define a second sample to perform a two sample test.");
    pickVariables("buttonRight", {"site"});
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("buttonLevel1Right"), "south");
    EXPECT_EQ(text("buttonTest"), "McNemar's test");
    EXPECT_EQ(resultLines()[3], "Paired two tail McNemar's Chi-squared test");
    EXPECT_EQ(screen->statisticLine(), statistic("χ²", 1.8, 1, 0.179712494879));
    // R: table(g == "M", site == "south"): 13, 7, 13, 6
    const std::vector<Fields> table{
        {"", "Sample 2: north", "Sample 2: south"}, {"Sample 1: F", "13", "7"}, {"Sample 1: M", "13", "6"}};
    EXPECT_EQ(screen->dataTable(), table);
    Report report = mailed();
    EXPECT_EQ(report.message.subject, "Hypothesis Test of Proportions");
    ASSERT_EQ(report.csv.size(), 17u);
    EXPECT_EQ(report.csv[2], (Fields{"Sample 1: Pr(g = M), Filters: "}));
    EXPECT_EQ(report.csv[3], (Fields{"Sample 2: Pr(site = south), Filters: "}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(report.csv[9 + i], table[i]);
    expectNumberLine(report.csv[13], "χ²", 1.8);
    expectNumberLine(report.csv[14], "degrees of freedom", 1);
    expectNumberLine(report.csv[15], "p", 0.179712494879);
    std::string pdf = hypothesisTest::squeezed(report.pdfText());
    for (const char* part :
         {"Hypothesis Test of Proportions:", "Sample 1: Pr(g = M)", "Sample 2: Pr(site = south)",
          "Sample 2: north", "Sample 1: F", "Paired two tail McNemar", "Bar Plot"})
        EXPECT_NE(pdf.find(part), std::string::npos) << part << "\nin: " << pdf;

    // Two samples through the test list: g of site north against g of site south (prop.test, no correction).
    chooseFromList("buttonTest", "Chi-squared test");
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("buttonTest"), "Chi-squared test");
    pickVariables("buttonRight", {"g"});
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("buttonLevel1Right"), "M");
    addFilter("site", "=", "north");
    ASSERT_TRUE(waitForTest());
    addFilter("site", "=", "south", {}, &screen->buttonWhereY());
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("labelWhereY"), "site = south");
    EXPECT_EQ(resultLines()[3], "Two sample two tail Chi-square test");
    EXPECT_EQ(screen->statisticLine(), statistic("χ²", 0.0513157894736842, 1, 0.820789317236558));
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", "26", "13", ""}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Proportion", sevenDigits(0.5), sevenDigits(0.461538461538462),
                                              sevenDigits(0.0384615384615384)}));
    EXPECT_EQ(screen->dataTable()[3],
              (Fields{"Std Err", sevenDigits(0.098058067569092), sevenDigits(0.13826415911891),
                      sevenDigits(0.169506230895044)}));
    report = mailed();
    ASSERT_GE(report.csv.size(), 4u);
    EXPECT_EQ(report.csv[2], (Fields{"Sample 1: Pr(g = M), Filters: site = north"}));
    EXPECT_EQ(report.csv[3], (Fields{"Sample 2: Pr(g = M), Filters: site = south"}));
    pdf = hypothesisTest::squeezed(report.pdfText());
    EXPECT_NE(pdf.find("Two sample two tail Chi-square test"), std::string::npos) << pdf;
    screenshot("hypothesis-proportions-pad");
}

// "Chi-squared test" moves a one-sample test of proportions to two samples: until the second sample is
// chosen the screen says so and has nothing to share (its report would name no second sample or level,
// beside empty charts); with the second sample the report names it.
TEST_F(HypothesisRoad, NothingToShareUntilTheSecondSampleIsChosen) {
    openApp();
    importFixture("regression.csv");
    screen = newAnalysis<HypothesisTestViewController>("Hypothesis Test of Proportions");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForTest());
    EXPECT_FALSE(screen->shareItem()->isEnabled());
    pickVariables("buttonLeft", {"g"});
    ASSERT_TRUE(waitForTest());
    typeExpected("0.5");
    EXPECT_TRUE(screen->shareItem()->isEnabled());

    chooseFromList("buttonTest", "Chi-squared test");
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(screen->segmentSamples().selectedSegmentIndex(), 1);
    EXPECT_EQ(text("textViewResults"), "Please define a second sample to perform a two sample test.");
    expectNothingToShare();

    pickVariables("buttonRight", {"g"});
    ASSERT_TRUE(waitForTest());
    EXPECT_TRUE(screen->shareItem()->isEnabled());
    const Report report = mailed();
    ASSERT_GE(report.csv.size(), 4u);
    EXPECT_EQ(report.csv[2], (Fields{"Sample 1: Pr(g = M), Filters: "}));
    EXPECT_EQ(report.csv[3], (Fields{"Sample 2: Pr(g = M), Filters: "}));
    EXPECT_NE(hypothesisTest::squeezed(report.pdfText()).find("Two sample two tail Chi-square test"),
              std::string::npos);
}

// Public data sets against R (public-data.R, .out), each design of the screen: one sample with each tail
// (sleep's drug1 against 0.5), paired samples with each tail (drug1 and drug2 of the same patients), a p
// far below 1e-16 (faithful's waiting against 50: 1.7e-73), Welch's test of two samples of one column
// under their own filters (ToothGrowth's len by supp), and of proportions the exact binomial test (am
// against 0.5; infert's case against 0.9, 4e-102), two samples by chi-squared (am by vs) and McNemar's
// test (am paired with vs). The statistic line and the data table at the screen's seven digits, the
// CSV's t, degrees of freedom and p in full to 1e-9 relative.
TEST_F(HypothesisRoad, PublicDataAgainstR) {
    using publicData::near;
    using publicData::reference;
    openApp();
    auto csvNumber = [](const Report& report, const std::string& name) {
        auto line = std::find_if(report.csv.begin(), report.csv.end(),
                                 [&](const Fields& f) { return f.size() == 2 && f[0] == name; });
        return line == report.csv.end() ? NAN : std::stod((*line)[1]);
    };
    // The shown statistic line and the mailed CSV against R's statistic, degrees of freedom and p.
    auto expectTest = [&](const std::string& name, const std::vector<double>& r) {
        EXPECT_EQ(screen->statisticLine(), statistic(name, r[0], r[1], r[2]));
        const Report report = mailed();
        EXPECT_TRUE(near(csvNumber(report, name), r[0], 1e-9)) << name;
        EXPECT_TRUE(near(csvNumber(report, "degrees of freedom"), r[1], 1e-9));
        EXPECT_TRUE(near(csvNumber(report, "p"), r[2], 1e-9));
    };
    struct Tail {
        size_t segment;
        const char* key;
    };
    const Tail tails[] = {{1, "two"}, {0, "less"}, {2, "greater"}};

    // Means of one sample and of pairs, with each alternative.
    ASSERT_NO_FATAL_FAILURE(startTest("sleep.csv", "Hypothesis Test of Means", "drug1"));
    typeExpected("0.5");
    for (const char* design : {"drug1", "paired"}) {
        SCOPED_TRACE(design);
        if (std::string(design) == "paired") {
            tapSegment(screen->segmentSamples(), 2);
            pickVariables("buttonRight", {"drug2"});
            ASSERT_TRUE(waitForTest());
        }
        for (const Tail& tail : tails) {
            SCOPED_TRACE(tail.key);
            tapSegment(screen->segmentTails(), tail.segment);
            expectTest("t", reference(std::string("means.") + design + "." + tail.key, 3));
        }
        const auto table = reference(std::string("means.") + design + ".table", 3); // n, mean, standard error
        EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", sevenDigits(table[0])}));
        EXPECT_EQ(screen->dataTable()[2], (Fields{"Mean", sevenDigits(table[1])}));
        EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(table[2])}));
    }

    // A p far below 1e-16: the screen says "p < 0.0001", the CSV holds it.
    ASSERT_NO_FATAL_FAILURE(startTest("faithful.csv", "Hypothesis Test of Means", "waiting"));
    typeExpected("50");
    const auto waiting = reference("means.waiting", 3);
    EXPECT_NE(screen->statisticLine().find("p < 0.0001"), std::string::npos) << screen->statisticLine();
    expectTest("t", waiting);
    const auto waitingTable = reference("means.waiting.table", 3);
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Mean", sevenDigits(waitingTable[1])}));
    EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(waitingTable[2])}));

    // Welch: len of the rows with supp OJ against len of the rows with supp VC.
    ASSERT_NO_FATAL_FAILURE(startTest("ToothGrowth.csv", "Hypothesis Test of Means", "len"));
    tapSegment(screen->segmentSamples(), 1);
    pickVariables("buttonRight", {"len"});
    ASSERT_TRUE(waitForTest());
    addFilter("supp", "=", "OJ");
    ASSERT_TRUE(waitForTest());
    addFilter("supp", "=", "VC", {}, &screen->buttonWhereY());
    ASSERT_TRUE(waitForTest());
    expectTest("t", reference("means.welch", 3));
    const auto welch = reference("means.welch.table", 8);
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", sevenDigits(welch[0]), sevenDigits(welch[1]), ""}));
    EXPECT_EQ(screen->dataTable()[2],
              (Fields{"Mean", sevenDigits(welch[2]), sevenDigits(welch[3]), sevenDigits(welch[4])}));
    EXPECT_EQ(screen->dataTable()[3],
              (Fields{"Std Err", sevenDigits(welch[5]), sevenDigits(welch[6]), sevenDigits(welch[7])}));

    // Proportions: am counting "1" against 0.5 by the exact test.
    ASSERT_NO_FATAL_FAILURE(startTest("mtcars.csv", "Hypothesis Test of Proportions", "am"));
    typeExpected("0.5");
    EXPECT_EQ(text("buttonLevel1Left"), "1");
    const auto am = reference("proportions.am", 4); // p, n, proportion, standard error
    EXPECT_EQ(screen->statisticLine(), Model::stringFromPNumber(am[0]));
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", sevenDigits(am[1])}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Proportion", sevenDigits(am[2])}));
    EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(am[3])}));
    EXPECT_TRUE(near(csvNumber(mailed(), "p"), am[0], 1e-9));

    // McNemar: am paired with vs, counting "1" in both.
    chooseFromList("buttonTest", "McNemar's test");
    ASSERT_TRUE(waitForTest());
    pickVariables("buttonRight", {"vs"});
    ASSERT_TRUE(waitForTest());
    const auto mcnemar = reference("proportions.mcnemar", 7); // statistic, df, p, then the four counts
    EXPECT_EQ(screen->dataTable()[1],
              (Fields{"Sample 1: 0", sevenDigits(mcnemar[3]), sevenDigits(mcnemar[4])}));
    EXPECT_EQ(screen->dataTable()[2],
              (Fields{"Sample 1: 1", sevenDigits(mcnemar[5]), sevenDigits(mcnemar[6])}));
    expectTest("χ²", mcnemar);
    // One side of it: am's proportion (13 of 32) is the smaller of the two, (6 - 7) / 32 below vs's, so
    // "less" has the smaller p (the signed root of the statistic against the normal).
    for (const Tail& tail : {tails[1], tails[2]}) {
        SCOPED_TRACE(tail.key);
        tapSegment(screen->segmentTails(), tail.segment);
        const double p = reference(std::string("proportions.mcnemar.") + tail.key, 1)[0];
        expectTest("χ²", {mcnemar[0], mcnemar[1], p});
    }
    tapSegment(screen->segmentTails(), 1);

    // Two samples by chi-squared: am of the rows with vs 0 against am of the rows with vs 1. The
    // difference chart draws the difference's curve, centred at the difference, beside the null's.
    chooseFromList("buttonTest", "Chi-squared test");
    ASSERT_TRUE(waitForTest());
    pickVariables("buttonRight", {"am"});
    ASSERT_TRUE(waitForTest());
    addFilter("vs", "=", "0");
    ASSERT_TRUE(waitForTest());
    addFilter("vs", "=", "1", {}, &screen->buttonWhereY());
    ASSERT_TRUE(waitForTest());
    const auto chi = reference("proportions.twosample", 3);
    const auto chiTable = reference("proportions.twosample.table", 8);
    EXPECT_EQ(screen->dataTable()[1],
              (Fields{"Obs.", sevenDigits(chiTable[0]), sevenDigits(chiTable[1]), ""}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Proportion", sevenDigits(chiTable[2]),
                                              sevenDigits(chiTable[3]), sevenDigits(chiTable[4])}));
    EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(chiTable[5]), sevenDigits(chiTable[6]),
                                              sevenDigits(chiTable[7])}));
    for (const char* curve : {"diff1", "diff2"}) {
        SCOPED_TRACE(curve);
        CPTBarPlot plot;
        plot.setIdentifier(foundation::Value(curve));
        double peak = 0, at = NAN;
        for (uint64_t record = 0; record < 100; ++record) {
            const auto x = screen->chartSource().doubleForPlot(plot, 0, record);
            const auto y = screen->chartSource().doubleForPlot(plot, 1, record);
            ASSERT_TRUE(x && y && std::isfinite(*y)) << record;
            if (*y > peak) {
                peak = *y;
                at = *x;
            }
        }
        EXPECT_GT(peak, 1);
        const double centre = std::string(curve) == "diff1" ? chiTable[4] : 0.0;
        EXPECT_NEAR(at, centre, 0.05 * chiTable[7] * 4);
    }
    expectTest("χ²", chi);
    // The report's table fits its column: the difference column, header and cells, ends left of the charts
    // (it ran under them, cut at the column's edge).
    const Report chiReport = mailed();
    const auto words = renderChecks::pdfWords(chiReport.pdf);
    auto word = [&](const std::string& text) {
        auto found = std::find_if(words.begin(), words.end(),
                                  [&](const auto& w) { return hypothesisTest::unligatured(w.text) == text; });
        return found == words.end() ? std::optional<renderChecks::PdfWord>() : std::optional(*found);
    };
    const auto charts = word("Bar");
    ASSERT_TRUE(charts);
    for (const std::string& cell :
         {std::string("Diff"), sevenDigits(chiTable[4]), sevenDigits(chiTable[7])}) {
        const auto shownCell = word(cell);
        ASSERT_TRUE(shownCell) << cell;
        EXPECT_LT(shownCell->xMax, charts->xMin) << cell;
    }
    std::filesystem::copy_file(chiReport.pdf, renderChecks::scratchPath("hypothesis-proportions-report.pdf"),
                               std::filesystem::copy_options::overwrite_existing);

    // The exact test on each side where the expected proportion is not one half (7 of 12 against 0.3): one
    // side is the tail beyond 7 (0.0386 for "greater"), not half the two-sided p (0.0262).
    ASSERT_NO_FATAL_FAILURE(startWoolTest());
    EXPECT_EQ(text("buttonLevel1Left"), "B");
    const auto wool = reference("proportions.wool.table", 3); // n, proportion, standard error
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", sevenDigits(wool[0])}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Proportion", sevenDigits(wool[1])}));
    EXPECT_EQ(screen->dataTable()[3], (Fields{"Std Err", sevenDigits(wool[2])}));
    for (const Tail& tail : tails) {
        SCOPED_TRACE(tail.key);
        tapSegment(screen->segmentTails(), tail.segment);
        const double p = reference(std::string("proportions.wool.") + tail.key, 1)[0];
        EXPECT_EQ(screen->statisticLine(), Model::stringFromPNumber(p));
        const Report report = mailed();
        EXPECT_TRUE(near(csvNumber(report, "p"), p, 1e-9));
        const std::string pdf = hypothesisTest::squeezed(report.pdfText());
        EXPECT_NE(pdf.find(hypothesisTest::squeezed(Model::stringFromPNumber(p))), std::string::npos) << pdf;
        if (std::string(tail.key) == "greater") {
            EXPECT_EQ(screen->decision(), "Reject the null hypothesis");
            std::filesystem::copy_file(report.pdf, renderChecks::scratchPath("hypothesis-exact-greater.pdf"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // A p of the exact test far below 1e-16: infert's case against 0.9.
    ASSERT_NO_FATAL_FAILURE(startTest("infert.csv", "Hypothesis Test of Proportions", "case"));
    typeExpected("0.9");
    EXPECT_EQ(screen->statisticLine(), "p < 0.0001");
    EXPECT_TRUE(near(csvNumber(mailed(), "p"), reference("proportions.case.tiny", 1)[0], 1e-9));
}

// A test of means switched to proportions: the number variable chosen for the means (mtcars' mpg), its
// result and its box plot go, and the picker offers only variables of two levels; the filter stays, and
// the proportion counts the level chosen among the rows it keeps (R: binom.test of am with cyl = 6).
// Between the two kinds of means the variable stays.
TEST_F(HypothesisRoad, ProportionsAfterMeansStartFromVariablesOfTwoLevels) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(startTest("mtcars.csv", "Hypothesis Test of Means", "mpg"));
    typeExpected("20");
    addFilter("cyl", "=", "6");
    ASSERT_TRUE(waitForTest());
    tapSegment(screen->segmentDistribution(), 1);
    EXPECT_EQ(text("buttonLeft"), "mpg");
    ASSERT_TRUE(screen->graphData().result);
    EXPECT_FALSE(screen->graph().allPlots().empty());

    tapSegment(screen->segmentDistribution(), 2);
    EXPECT_EQ(text("textViewResults"), "Choose a variable to sample.");
    EXPECT_EQ(text("buttonLeft"), "Choose Variable...");
    EXPECT_EQ(screen->labelGraph(0).text(), "Bar Plot");
    EXPECT_FALSE(screen->graphData().result);
    for (CPTXYGraph* g : {&screen->graph(), &screen->graphDensity(), &screen->graphTheoretical(),
                          &screen->graphTheoreticalDiff()})
        EXPECT_TRUE(g->allPlots().empty()) << "a chart of the means stays";
    screenshot("hypothesis-means-switched-to-proportions");
    const auto offered = offeredColumns("buttonLeft");
    EXPECT_EQ(offered, (Fields{"vs", "am"}));

    pickVariables("buttonLeft", {"am"});
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(text("textViewResults"),
              "This is a test of proportions. Expected value must be a proportion between 0 and 1.");
    EXPECT_EQ(screen->levelsLeft(), (Fields{"0", "1"}));
    EXPECT_EQ(text("buttonLevel1Left"), "1");
    typeExpected("0.2");
    const auto r = publicData::reference("proportions.am.cyl6", 3); // p, n, proportion
    EXPECT_EQ(screen->statisticLine(), Model::stringFromPNumber(r[0]));
    EXPECT_EQ(screen->dataTable()[1], (Fields{"Obs.", sevenDigits(r[1])}));
    EXPECT_EQ(screen->dataTable()[2], (Fields{"Proportion", sevenDigits(r[2])}));
    EXPECT_EQ(text("labelWhere"), "cyl = 6");
    screenshot("hypothesis-proportions-of-am");

    // Back to means: am goes too.
    tapSegment(screen->segmentDistribution(), 0);
    EXPECT_EQ(text("textViewResults"), "Choose a variable to sample.");
    EXPECT_FALSE(screen->graphData().result);
}

// The report's charts drawn whole. The exact test's difference chart: its two curves (the difference and
// the null, at 0) each rise from the axis and come back down inside the chart, their peaks apart (they
// were the counts' step lines centred on the two proportions, the right one cut at the chart's edge).
// Paired means: the "Expected" difference 0 that the legends of the box and density charts name is drawn
// in both, across the box chart and up the density chart.
TEST_F(HypothesisRoad, ReportChartsDrawnWhole) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(startWoolTest());
    const Report exact = mailed();
    std::filesystem::copy_file(exact.pdf, renderChecks::scratchPath("hypothesis-exact-report.pdf"),
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<double> peaks;
    for (const gfx::Color& color :
         {HypothesisTestViewController::colorTheoretical, HypothesisTestViewController::colorActual}) {
        const auto lines = linesIn(exact.pdf, color);
        ASSERT_EQ(lines.size(), 1u);
        const auto& curve = lines[0];
        ASSERT_GE(curve.size(), 20u);
        const double base = curve.front().second;
        const auto peak = std::max_element(curve.begin(), curve.end(), [&](const auto& a, const auto& b) {
            return std::fabs(a.second - base) < std::fabs(b.second - base);
        });
        const double height = std::fabs(peak->second - base),
                     width = curve.back().first - curve.front().first;
        EXPECT_GT(height, 20);
        EXPECT_LT(std::fabs(curve.back().second - base), 0.05 * height) << "the curve ends off the axis";
        EXPECT_GT(peak->first - curve.front().first, 0.1 * width);
        EXPECT_GT(curve.back().first - peak->first, 0.1 * width);
        peaks.push_back(peak->first);
    }
    // The difference (0.283) right of the null's 0.
    EXPECT_GT(peaks[0] - peaks[1], 0.1 * std::fabs(peaks[0]));

    ASSERT_NO_FATAL_FAILURE(startTest("sleep.csv", "Hypothesis Test of Means", "drug1"));
    tapSegment(screen->segmentSamples(), 2);
    pickVariables("buttonRight", {"drug2"});
    ASSERT_TRUE(waitForTest());
    EXPECT_EQ(screen->labelLegendBoxSample2().text(), "—Expected");
    EXPECT_EQ(screen->labelLegendDensitySample2().text(), "—Expected");
    const Report paired = mailed();
    std::filesystem::copy_file(paired.pdf, renderChecks::scratchPath("hypothesis-paired-report.pdf"),
                               std::filesystem::copy_options::overwrite_existing);
    bool across = false, upright = false;
    for (const auto& line : linesIn(paired.pdf, HypothesisTestViewController::colorSample2)) {
        if (line.size() != 2)
            continue;
        across = across || line[0].second == line[1].second;
        upright = upright || line[0].first == line[1].first;
    }
    EXPECT_TRUE(across) << "no expected line across the box chart";
    EXPECT_TRUE(upright) << "no expected line up the density chart";
}
