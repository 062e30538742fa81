// The regression screen as a user reaches it: the regression fixture imported, "New Analysis", a
// regression kind, the dependent and the independents chosen, the rows of site north kept for the
// linear fit; texts, table, CSV and report against R (tests/fixtures/analyses/screen-regression.R and
// .out).
#include "analysis/RegressionViewController.h"
#include "tests/analysis/AnalysisRoad.h"
#include "tests/analysis/PublicData.h"
#include "tests/analysis/RegressionFixture.h"

#include <cmath>

namespace {

using regressionTest::tableRows;

using analysisRoad::numberText;
// Drives the regression screen the way a user reaches it and compares what it shows and exports
// with reference fits from R. Each test opens the app, imports a CSV fixture, creates an analysis
// through New Analysis, and picks the dependent and the independents with the two picker buttons,
// waiting on the equation text after each choice. It then reads the statistics, equation,
// interpretation and coefficient table, emails a report, and checks the CSV twice: expectLines
// checks its shape line by line and expectCoefficientLines checks the numbers. Key phrases are
// also searched for in the PDF's text. s8 formats a number as the statistics text does, and
// numberText formats it as the table does.
std::string s8(double x) {
    return Model::stringFromNumberOfTypeWithSigDigits(x, 3, 8);
}

// One coefficient of R's fit: estimate, standard error, t (or z), p.
struct Coefficient {
    // row is the table's row name, which carries a leading space; csvName is the CSV's first
    // field, the same name without that space.
    std::string row, csvName;
    // For logistic fits, t holds R's z value; se is the standard error.
    double estimate, se, t, p;
};

// R: lm(y ~ x1 + x2 + gM + smoker1) over site north.
const std::vector<Coefficient> kLinear = {
    {" x1", "x1", 0.865565565996413, 0.108371538576675, 7.98701926137189, 1.71685526337729e-07},
    {" x2", "x2", -0.366775898289877, 0.134300260102297, -2.73101405768314, 0.0132696073075972},
    {" (g=M)", "(g=M)", 0.563142245779399, 0.554153416233348, 1.01622083214275, 0.322290974934092},
    {" smoker", "smoker", 0.24632772847103, 0.557942784732852, 0.4414928111114, 0.663839695883959},
    {" Constant", "Constant", 1.22053195988055, 1.01632266539044, 1.20092958805722, 0.244536547249061}};

// R: glm(gM ~ x1 + x2, family = binomial) over every row with all three.
const std::vector<Coefficient> kLogistic = {
    {" x1", "x1", 0.165430987556185, 0.14543859557849, 1.13746276838122, 0.255344880415992},
    {" x2", "x2", -0.173885610098479, 0.158669031386382, -1.09590137772407, 0.273121936101715},
    {" Constant", "Constant", -0.010743643053417, 1.02693104118442, -0.0104618933721448, 0.991652769070969}};

// The thresholds are inclusive, so a p of exactly 0.01 gets "** ". The trailing space is part of
// the expected cell text; for example, x2's p of 0.0133 in the linear fit gives "* ".
std::string starsOf(double p) {
    return p <= 0.001 ? "*** " : p <= 0.01 ? "** " : p <= 0.05 ? "* " : "";
}

// The row count is asserted before the loop so the indexing below stays in range. The cells are
// compared as text in the screen's column order (estimate, t, p, stars, standard error), which
// puts the standard error last, unlike the CSV. No row may show a dropped-variable note.
void expectTable(RegressionViewController& screen, const std::vector<Coefficient>& expected) {
    const auto rows = tableRows(screen);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].row);
        EXPECT_EQ(rows[i].name, expected[i].row);
        EXPECT_FALSE(rows[i].noteShown);
        EXPECT_EQ(rows[i].cells,
                  (std::vector<std::string>{numberText(expected[i].estimate), numberText(expected[i].t),
                                            numberText(expected[i].p), starsOf(expected[i].p),
                                            numberText(expected[i].se)}));
    }
}

// The CSV's coefficient lines against R, to a relative tolerance.
void expectCoefficientLines(const std::vector<analysisRoad::Fields>& csv,
                            const std::vector<Coefficient>& expected, double tolerance) {
    // Each coefficient is searched for by name anywhere in the CSV, so this function does not
    // check order; expectLines does.
    for (const auto& c : expected) {
        SCOPED_TRACE(c.csvName);
        auto line = std::find_if(csv.begin(), csv.end(), [&](const analysisRoad::Fields& f) {
            // A coefficient line has six fields: name, estimate, standard error, t, p and stars.
            // The size test keeps a two-field statistic line with the same first text from
            // matching.
            return f.size() == 6 && f[0] == c.csvName;
        });
        ASSERT_NE(line, csv.end());
        const double reference[] = {c.estimate, c.se, c.t, c.p};
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(std::stod((*line)[k + 1]), reference[k], tolerance * std::fabs(reference[k])) << k;
        // The stars are compared with those derived from R's p, so a p that sits at a threshold
        // must land on the same side in the app.
        EXPECT_EQ((*line)[5], starsOf(c.p));
    }
}

// The CSV's shape line by line: texts as they stand, numbers (a double in the second field) to a relative
// tolerance, coefficient lines by name.
struct Line {
    // Holds the whole line's fields when number is unset; otherwise it holds only the label in the
    // first field.
    std::vector<std::string> texts;
    // When set, the line must have exactly two fields: the label and a number compared to a
    // relative tolerance.
    std::optional<double> number = std::nullopt;
};
// Walks the CSV and the expected lines in step. An expected line is handled in one of three ways:
// as a coefficient line, as a label with a number, or as literal fields.
void expectLines(const std::vector<analysisRoad::Fields>& csv, const std::vector<Line>& expected,
                 const std::vector<Coefficient>& coefficients, double tolerance) {
    // The counts must match exactly, so an extra or missing line fails before any line is
    // compared.
    ASSERT_EQ(csv.size(), expected.size());
    for (size_t i = 0; i < csv.size(); ++i) {
        SCOPED_TRACE(i);
        const Line& want = expected[i];
        // An expected line with a single text that names one of the coefficients counts as a
        // coefficient line; here only its field count and name are checked.
        auto named = std::find_if(coefficients.begin(), coefficients.end(), [&](const Coefficient& c) {
            return want.texts.size() == 1 && c.csvName == want.texts[0];
        });
        if (named != coefficients.end()) {
            EXPECT_EQ(csv[i].size(), 6u);
            EXPECT_EQ(csv[i][0], named->csvName);
            continue; // the numbers: expectCoefficientLines
        }
        if (want.number) {
            ASSERT_EQ(csv[i].size(), 2u);
            EXPECT_EQ(csv[i][0], want.texts[0]);
            EXPECT_NEAR(std::stod(csv[i][1]), *want.number, tolerance * std::fabs(*want.number));
            continue;
        }
        // All other lines are compared whole. A separator {""} must therefore be exactly one empty
        // field, and the Filters line must have exactly its two fields.
        EXPECT_EQ(csv[i], want.texts);
    }
}

} // namespace

// Linear fit of y on x1, x2, g and smoker over the rows where site is north, traced from New
// Analysis through the screen and the report to reopening the analysis from the list.
TEST_F(AnalysisRoad, RegressionLinearFromNewAnalysisToTheReportAgainstR) {
    openApp();
    importFixture("regression.csv");
    // The kind is chosen by the name shown in the New Analysis menu; a null result means the
    // screen of the expected type was not reached.
    auto* screen = newAnalysis<RegressionViewController>("Linear Regression Model");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForResult("textViewEquation"));
    EXPECT_EQ(text("textViewEquation"), "Choose a dependent variable.");
    EXPECT_EQ(text("buttonLeft"), "Choose Variable");
    EXPECT_EQ(text("buttonRight"), "Add / Change");
    EXPECT_EQ(text("labelType"), "Linear Regression Model");
    // The level button serves only the logistic kind and stays hidden for a linear model.
    EXPECT_TRUE(screen->buttonLevel1().isHidden());
    pickVariables("buttonLeft", {"y"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    // The categorical g enters the fit as the indicator "(g=M)", while smoker keeps its own name,
    // as the expected rows show.
    pickVariables("buttonRight", {"x1", "x2", "g", "smoker"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    // The filter keeps only the north rows; this accounts for the 24 observations against R's fit
    // over the same subset.
    addFilter("site", "=", "north");
    ASSERT_TRUE(waitForResult("textViewEquation"));

    // The RMSE shown is R's residual standard error (sigma). The statistics use s8's formatting,
    // not numberText's.
    EXPECT_EQ(text("textViewStats"), "Obs = 24\nRMSE = " + s8(1.33834941518738) + "\nR² = " +
                                         s8(0.789072147339199) + "\nAdjusted R² = " + s8(0.744666283621136));
    // The text has two spaces after "=". The negative x2 estimate follows only a space, because
    // its own minus sign stands where " + " would; this gives, for example, "* x1 -0.36… * x2".
    EXPECT_EQ(text("textViewEquation"), "y =  " + numberText(kLinear[0].estimate) + " * x1 " +
                                            numberText(kLinear[1].estimate) + " * x2 + " +
                                            numberText(kLinear[2].estimate) + " * (g=M) + " +
                                            numberText(kLinear[3].estimate) + " * smoker + " +
                                            numberText(kLinear[4].estimate) + " + ϵ");
    // This is the interpretation for a high R² (0.789 here).
    EXPECT_EQ(text("textViewInterpret"), "Model explains most of the variation in y. Try removing variables "
                                         "with insignificant coefficients, or "
                                         "adding in variables that haven't been tried yet.");
    EXPECT_EQ(text("labelSingleTitle"), "Linear regression model for variable y");
    expectTable(*screen, kLinear);
    screenshot("regression-linear-pad");
    // Scrolling to contentSize height minus bounds height brings the bottom of the results into
    // view for the second screenshot.
    ui::ScrollView& results = *screen->scrollMain();
    results.setContentOffset({0, results.contentSize().height - results.bounds().height()});
    screenshot("regression-linear-pad-end");

    // emailReport returns the attached CSV, split into fields per line, and the PDF.
    const Report report = emailReport();
    ASSERT_FALSE(report.csv.empty());
    EXPECT_EQ(report.csv[0], (Fields{"Linear regression model for variable y"}));
    // The legend line is compared whole against the same text the report writer uses.
    const std::string legend = fitparts::significanceLegend();
    expectLines(report.csv,
                {{{"Linear regression model for variable y"}},
                 {{""}},
                 {{"Filters:", "site = north"}},
                 {{"Observations"}, 24},
                 {{"Adjusted R²"}, 0.744666283621136},
                 {{"RMSE"}, 1.33834941518738}, // R's sigma
                 {{""}},
                 {{"Variable", "Coefficient", "Standard Error", "t", "p > | t |", "Significance"}},
                 {{"x1"}},
                 {{"x2"}},
                 {{"(g=M)"}},
                 {{"smoker"}},
                 {{"Constant"}},
                 {{""}},
                 {{legend}}},
                kLinear, 1e-9);
    // With the shape checked, the five coefficient lines are compared against R to 1e-9 relative.
    expectCoefficientLines(report.csv, kLinear, 1e-9);
    const std::string pdfText = report.pdfText();
    // Copying the PDF to a scratch path keeps it for inspection. overwrite_existing stops a rerun
    // from failing on the earlier copy.
    std::filesystem::copy_file(report.pdf, renderChecks::scratchPath("regression-linear-report.pdf"),
                               std::filesystem::copy_options::overwrite_existing);
    // Each phrase only has to occur somewhere in the PDF's extracted text; order and position are
    // not checked.
    for (const std::string expected :
         {"Linear regression model for variable y", "site = north", "Obs = 24",
          "Model explains most of the variation in y", "(g=M)", "Std Err", "Variable", "Constant"})
        EXPECT_NE(pdfText.find(expected), std::string::npos) << expected;

    // Reopened from the list: the same fit. The mail's note is closed first.
    if (driver->tapText("OK"))
        host->advance(1);
    // The object ID is taken before leaving the screen so the list's first entry can be matched to
    // this analysis.
    const auto made = screen->analysis()->objectID();
    // Popping without animation and advancing the host by one step lets the list come back before
    // it is read.
    analysisTab().popViewControllerAnimated(false);
    host->advance(1);
    ASSERT_FALSE(analysesList()->analyses().empty());
    ASSERT_EQ(analysesList()->analyses()[0]->objectID(), made);
    ASSERT_TRUE(tapRow(analysesList()->tableView(), "Linear Regression Model"));
    host->advance(1);
    // The cast fails unless the row opened a regression screen.
    auto* again = dynamic_cast<RegressionViewController*>(shownScreen());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(waitForResult("textViewEquation"));
    // The reopened screen must rebuild the same table from the stored choices and filter.
    expectTable(*again, kLinear);
}

// Logistic fit of g on x1 and x2 with no filter: the last level, M, is the one counted.
TEST_F(AnalysisRoad, RegressionLogisticCountsTheLastLevelAgainstR) {
    openApp();
    importFixture("regression.csv");
    auto* screen = newAnalysis<RegressionViewController>("Logistic Regression Model");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitForResult("textViewEquation"));
    EXPECT_EQ(text("textViewEquation"), "Choose a dependent variable.");
    pickVariables("buttonLeft", {"g"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    // Choosing a categorical dependent shows the level label and button, both defaulting to and
    // storing the last level.
    EXPECT_FALSE(screen->labelLevel1().isHidden());
    EXPECT_EQ(text("labelLevel1"), "proportion of:");
    EXPECT_EQ(text("buttonLevel1"), "M");
    EXPECT_EQ(screen->analysis()->leftLevel1(), "M");
    pickVariables("buttonRight", {"x1", "x2"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    EXPECT_EQ(text("labelType"), "Logistic Regression Model");
    // The logistic header uses z in place of t, with the standard error still last.
    EXPECT_EQ(regressionTest::headerTitles(*screen),
              (std::vector<std::string>{"Coefficient", "z", "p > | z |", "Significance", "Std Err"}));
    expectTable(*screen, kLogistic);
    // On screen the statistics read log-likelihood, pseudo-R², AUC and AIC; the CSV puts pseudo-R²
    // first.
    EXPECT_EQ(text("textViewStats"), "Obs = 38\nLog-likelihood: " + s8(-25.1060835697227) + "\nPseudo-R² = " +
                                         s8(0.0468309931004525) + "\nAUC: " + s8(0.645833333333333) +
                                         "\nAIC: " + s8(56.2121671394454));
    screenshot("regression-logistic-pad");
    ui::ScrollView& results = *screen->scrollMain();
    results.setContentOffset({0, results.contentSize().height - results.bounds().height()});
    screenshot("regression-logistic-pad-end");

    const Report report = emailReport();
    ASSERT_FALSE(report.csv.empty());
    EXPECT_EQ(report.csv[0], (Fields{"Logistic regression model for variable g"}));
    const std::string legend = fitparts::significanceLegend();
    // With no filter, the Filters line still has two fields, the second of them empty. The 38
    // observations are the rows that have g, x1 and x2.
    expectLines(report.csv,
                {{{"Logistic regression model for variable g"}},
                 {{""}},
                 {{"Filters:", ""}},
                 {{"Observations"}, 38},
                 {{"Pseudo-R²"}, 0.0468309931004525}, // 1 - logLik / (n log 0.5)
                 {{"Log-likelihood"}, -25.1060835697227},
                 {{"AUC"}, 0.645833333333333}, // of floor(99 p)
                 {{"AIC"}, 56.2121671394454},
                 {{""}},
                 {{"Variable", "Coefficient", "Standard Error", "z", "p > | z |", "Significance"}},
                 {{"x1"}},
                 {{"x2"}},
                 {{"Constant"}},
                 {{""}},
                 {{legend}}},
                kLogistic, 1e-6);
    // The tolerance here is 1e-6, looser than the linear fit's 1e-9.
    expectCoefficientLines(report.csv, kLogistic, 1e-6);
    std::filesystem::copy_file(report.pdf, renderChecks::scratchPath("regression-logistic-report.pdf"),
                               std::filesystem::copy_options::overwrite_existing);
}

// Public data sets against R (public-data.R, .out): mtcars' mpg on wt (lm; the constant's p 8.2e-19) and
// infert's case on induced and spontaneous (glm, fitted to convergence; the regressors in column order).
// Texts at the screen's digits, the CSV to 1e-9 relative; the pseudo-R² (1 - LL / (n ln 0.5)) and the AUC of
// the app's 100 thresholds by those formulas written in R. The residual chart of the linear fit reads
// observed minus fitted, as R's residuals do: a car 6.9 above its fit is drawn at +6.9.
TEST_F(AnalysisRoad, RegressionPublicDataAgainstR) {
    using publicData::near;
    using publicData::reference;
    // Builds a Coefficient from R's four-number record (estimate, standard error, t, p), adding
    // the leading space that table row names carry.
    auto coefficient = [](const std::string& name, const std::vector<double>& r) {
        return Coefficient{" " + name, name, r[0], r[1], r[2], r[3]};
    };
    openApp();
    importFixture("mtcars.csv");
    auto* screen = newAnalysis<RegressionViewController>("Linear Regression Model");
    ASSERT_NE(screen, nullptr);
    pickVariables("buttonLeft", {"mpg"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    pickVariables("buttonRight", {"wt"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    // Each reference record is read by its name along with the count of numbers it must have.
    const auto fit = reference("regression.mpg.fit", 4); // n, R², adjusted R², sigma
    const std::vector<Coefficient> linear = {
        coefficient("wt", reference("regression.mpg.wt", 4)),
        coefficient("Constant", reference("regression.mpg.constant", 4))};
    // Obs is written as 32 here while the CSV check uses fit[0], so both must agree with R's n.
    EXPECT_EQ(text("textViewStats"),
              "Obs = 32\nRMSE = " + s8(fit[3]) + "\nR² = " + s8(fit[1]) + "\nAdjusted R² = " + s8(fit[2]));
    EXPECT_EQ(text("textViewEquation"), "mpg =  " + numberText(linear[0].estimate) + " * wt + " +
                                            numberText(linear[1].estimate) + " + ϵ");
    expectTable(*screen, linear);
    const auto residuals = reference("regression.mpg.residuals", 32);
    const auto fitted = reference("regression.mpg.fitted", 32);
    // The residual chart's points are read back from the plot: x is each car's fitted value and y
    // its residual, 32 records each.
    const auto across = screen->scatterPlot().cachedDoublesForField(CPTScatterPlotFieldX, 32);
    const auto up = screen->scatterPlot().cachedDoublesForField(CPTScatterPlotFieldY, 32);
    ASSERT_EQ(up.size(), 32u);
    for (size_t i = 0; i < 32; ++i) {
        // x is compared with publicData's near; y is compared to a tolerance of 1e-9 times the
        // fitted value rather than times the residual.
        EXPECT_TRUE(near(across[i], fitted[i], 1e-9)) << i;
        EXPECT_NEAR(up[i], residuals[i], 1e-9 * fitted[i]) << i;
    }
    // The histogram's first edge must not lie above the lowest residual (within 1e-9), so that
    // residual falls inside a bin.
    EXPECT_LE(screen->arrayResults().edges.front(),
              *std::min_element(residuals.begin(), residuals.end()) + 1e-9);
    screenshot("regression-mtcars");
    Report report = emailReport();
    expectLines(report.csv,
                {{{"Linear regression model for variable mpg"}},
                 {{""}},
                 {{"Filters:", ""}},
                 {{"Observations"}, fit[0]},
                 {{"Adjusted R²"}, fit[2]},
                 {{"RMSE"}, fit[3]},
                 {{""}},
                 {{"Variable", "Coefficient", "Standard Error", "t", "p > | t |", "Significance"}},
                 {{"wt"}},
                 {{"Constant"}},
                 {{""}},
                 {{fitparts::significanceLegend()}}},
                linear, 1e-9);
    expectCoefficientLines(report.csv, linear, 1e-9);
    std::filesystem::copy_file(report.pdf, renderChecks::scratchPath("regression-mtcars-report.pdf"),
                               std::filesystem::copy_options::overwrite_existing);
    // Closing the mail's note, if it is shown, clears the way for the next New Analysis.
    if (driver->tapText("OK"))
        host->advance(1);

    // No independent variable: the constant alone (the mean of mpg) explains nothing, R² and its adjusted
    // form are 0 by definition, not the 6.7e-16 that 1 - RSS / TSS leaves.
    screen = newAnalysis<RegressionViewController>("Linear Regression Model");
    // This is a second screen with only the dependent chosen, so the fit has the constant alone.
    ASSERT_NE(screen, nullptr);
    pickVariables("buttonLeft", {"mpg"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    const auto none = reference("regression.mpg.none.fit", 4); // n, R², adjusted R², sigma
    // The reference itself has R² exactly 0, so the screen's exact "0" agrees with R.
    EXPECT_EQ(none[1], 0);
    // R² and adjusted R² are written as a bare "0", not in s8's form, while the RMSE still comes
    // from R's sigma.
    EXPECT_EQ(text("textViewStats"), "Obs = 32\nRMSE = " + s8(none[3]) + "\nR² = 0\nAdjusted R² = 0");
    const std::vector<Coefficient> constant = {
        coefficient("Constant", reference("regression.mpg.none.constant", 4))};
    expectTable(*screen, constant);
    report = emailReport();
    expectCoefficientLines(report.csv, constant, 1e-9);
    // The CSV must hold the exact two fields "Adjusted R²" and "0".
    EXPECT_NE(std::find(report.csv.begin(), report.csv.end(), analysisRoad::Fields{"Adjusted R²", "0"}),
              report.csv.end());
    // The newline after "0" keeps a longer number that merely starts with 0 from matching.
    EXPECT_NE(report.pdfText().find("R² = 0\n"), std::string::npos) << report.pdfText();
    if (driver->tapText("OK"))
        host->advance(1);

    // A second fixture is imported into the same session and used for a logistic fit.
    importFixture("infert.csv");
    screen = newAnalysis<RegressionViewController>("Logistic Regression Model");
    ASSERT_NE(screen, nullptr);
    pickVariables("buttonLeft", {"case"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    // case has the levels 0 and 1; the last, "1", is the level counted.
    EXPECT_EQ(text("buttonLevel1"), "1");
    pickVariables("buttonRight", {"spontaneous", "induced"});
    ASSERT_TRUE(waitForResult("textViewEquation"));
    // n, pseudo-R², LL0, LL, AIC, AICc, AUC
    const auto logit = reference("regression.case.fit", 7);
    // The rows follow the columns' order in the fixture, so induced comes first although
    // spontaneous was picked first.
    const std::vector<Coefficient> logistic = {
        coefficient("induced", reference("regression.case.induced", 4)),
        coefficient("spontaneous", reference("regression.case.spontaneous", 4)),
        coefficient("Constant", reference("regression.case.constant", 4))};
    // Indices into the seven-number record: 3 is the log-likelihood, 1 the pseudo-R², 6 the AUC
    // and 4 the AIC. LL0 and AICc are not checked.
    EXPECT_EQ(text("textViewStats"), "Obs = 248\nLog-likelihood: " + s8(logit[3]) + "\nPseudo-R² = " +
                                         s8(logit[1]) + "\nAUC: " + s8(logit[6]) + "\nAIC: " + s8(logit[4]));
    expectTable(*screen, logistic);
    screenshot("regression-infert");
    report = emailReport();
    expectLines(report.csv,
                {{{"Logistic regression model for variable case"}},
                 {{""}},
                 {{"Filters:", ""}},
                 {{"Observations"}, logit[0]},
                 {{"Pseudo-R²"}, logit[1]},
                 {{"Log-likelihood"}, logit[3]},
                 {{"AUC"}, logit[6]},
                 {{"AIC"}, logit[4]},
                 {{""}},
                 {{"Variable", "Coefficient", "Standard Error", "z", "p > | z |", "Significance"}},
                 {{"induced"}},
                 {{"spontaneous"}},
                 {{"Constant"}},
                 {{""}},
                 {{fitparts::significanceLegend()}}},
                logistic, 1e-9);
    expectCoefficientLines(report.csv, logistic, 1e-9);
}
