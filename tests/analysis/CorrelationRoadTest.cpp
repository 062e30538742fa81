// The correlation screen as a user reaches it: the regression fixture imported, "New Analysis",
// "Correlation", both variables chosen and the rows of site north kept; its texts, table, CSV and report
// against R (tests/fixtures/analyses/screen-correlation.R and .out).
#include "analysis/AnalysisCell.h"
#include "analysis/CorrelationViewController.h"
#include "tests/analysis/AnalysisRoad.h"
#include "tests/analysis/CorrelationFixture.h"
#include "tests/analysis/PublicData.h"

#include <cmath>

namespace {

using analysisRoad::numberText;

class CorrelationRoad : public AnalysisRoad {
  protected:
    // Until the run started last has shown its result or its message.
    bool waitForCorrelation(CorrelationViewController& screen) {
        host->drain();
        const bool done = runUntil(
            [&] { return screen.labelError().isHidden() || screen.labelError().text() != "Calculating..."; });
        waitForBackgroundWork();
        host->drain();
        return done;
    }
};

// R, regression.csv, site north, y on x1 (screen-correlation.out), written as the screen writes numbers.
std::vector<std::pair<std::string, std::string>> expectedTexts() {
    return {
        {"labelCorrelation", "Correlation: 0.8252"},
        {"labelConf",
         "t = " + numberText(7.00635534013165) + ", df = 23, p = " + numberText(3.76895508136244e-08)},
        {"labelConfInterval",
         "95% Conf Interval: " + numberText(0.638486953090839) + " to " + numberText(0.920175097600703)},
        {"labelObs", "Obs = 25"},
        {"labelR2", "Adjusted R² = " + numberText(0.667078264984864)},
        {"labelRMSE", "RMSE = " + numberText(1.50156027659606)},
        {"labelR2Unadj", "R² = " + numberText(0.680950003943828)},
        {"labelRegression",
         "y =  " + numberText(0.828782929033155) + " * x1 " + numberText(-0.398140293320358) + " + ϵ"},
        {"labelInterpret", "Correlation is significantly different than zero (p<0.05). Variables have strong "
                           "positive correlation."},
    };
}

} // namespace

TEST_F(CorrelationRoad, FromNewAnalysisToTheReportAgainstR) {
    openApp();
    importFixture("regression.csv");
    auto* screen = newAnalysis<CorrelationViewController>("Correlation");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text("labelError"), "Please choose two variables to analyze.");
    EXPECT_EQ(text("buttonLeft"), "Choose Variable");
    EXPECT_EQ(text("buttonRight"), "Choose Variable");
    pickVariables("buttonLeft", {"x1"});
    ASSERT_TRUE(waitForCorrelation(*screen));
    EXPECT_EQ(text("labelError"), "Please choose two variables to analyze.");
    pickVariables("buttonRight", {"y"});
    ASSERT_TRUE(waitForCorrelation(*screen));
    addFilter("site", "=", "north");
    ASSERT_TRUE(waitForCorrelation(*screen));
    ASSERT_TRUE(screen->labelError().isHidden()) << text("labelError");
    for (const auto& [outlet, expected] : expectedTexts())
        EXPECT_EQ(text(outlet), expected) << outlet;
    screenshot("correlation-road-pad");

    // The CSV's numbers against R to 1e-9, relative.
    const Report report = emailReport();
    ASSERT_FALSE(report.csv.empty());
    EXPECT_EQ(report.csv[0], (Fields{"Analysis of variables y and x1"}));
    const std::vector<std::pair<std::string, double>> numbers = {
        {"r", 0.825196948578839},   {"t", 7.00635534013165},   {"p", 3.76895508136244e-08},
        {"Observations", 25},       {"R²", 0.680950003943828}, {"Adjusted R²", 0.667078264984864},
        {"RMSE", 1.50156027659606}, {"Degrees of Freedom", 23}};
    for (const auto& [name, reference] : numbers) {
        SCOPED_TRACE(name);
        auto line = std::find_if(report.csv.begin(), report.csv.end(),
                                 [&name = name](const Fields& f) { return f.size() == 2 && f[0] == name; });
        ASSERT_NE(line, report.csv.end());
        // The p of a normal tail is 1 - Phi(z) in R and the engine alike: good to 1e-15 absolute at best.
        EXPECT_NEAR(std::stod((*line)[1]), reference, std::max(1e-9 * std::fabs(reference), 1e-15));
    }
    // R: coef(summary(lm(y ~ x1))): estimate, std. error, t, p; x1 then the intercept.
    const std::vector<std::pair<std::string, std::vector<double>>> coefficients = {
        {"x1", {0.828782929033155, 0.118290164971505, 7.00635534013165, 3.85796651990699e-07}},
        {"Constant", {-0.398140293320358, 0.633554349428765, -0.628423265785067, 0.535917954143921}}};
    for (const auto& [name, reference] : coefficients) {
        SCOPED_TRACE(name);
        auto line = std::find_if(report.csv.begin(), report.csv.end(),
                                 [&name = name](const Fields& f) { return f.size() == 6 && f[0] == name; });
        ASSERT_NE(line, report.csv.end());
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(std::stod((*line)[k + 1]), reference[k], 1e-9 * std::fabs(reference[k])) << k;
    }
    const std::string pdfText = report.pdfText();
    for (const std::string expected : {"Correlation: 0.8252", "Obs = 25", "site = north"})
        EXPECT_NE(pdfText.find(expected), std::string::npos) << expected;

    // Back on the list, the saved analysis heads it; opened again, it computes afresh to the same texts.
    analysisTab().popViewControllerAnimated(false);
    host->drain();
    AnalysesViewController* list = analysesList();
    ASSERT_NE(list, nullptr);
    auto* row = dynamic_cast<AnalysisCell*>(list->tableView().cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(driver->text(&row->labelType()), "Correlation");
    EXPECT_EQ(driver->text(&row->labelDescription()), "x1, y");
    EXPECT_EQ(driver->text(&row->labelWhere()),
              "Filters: " + model().stringForWhereAnalysis(*list->analyses()[0]));
    driver->tap(row);
    host->advance(1);
    auto* reopened = dynamic_cast<CorrelationViewController*>(analysisTab().topViewController());
    ASSERT_NE(reopened, nullptr) << "the row opened no correlation screen";
    ASSERT_TRUE(waitForCorrelation(*reopened));
    ASSERT_TRUE(reopened->labelError().isHidden()) << text("labelError");
    for (const auto& [outlet, expected] : expectedTexts())
        EXPECT_EQ(text(outlet), expected) << outlet;
}

// Public data sets against R (public-data.R, .out): airquality's Ozone on Temp and faithful's eruptions
// on waiting, whose p-values lie far below 1e-16 (the correlation's from Fisher's z, 4e-20 and 1e-129;
// the slopes' from t, 2.9e-18 and 8.1e-100). The texts at the screen's four digits; the CSV in full, to
// 1e-9 relative where the computation is exact and to 1e-11 where it follows the app's approximations
// (Fisher's p, the interval with the closed-form normal quantile). The residual chart and its histogram
// read observed minus fitted, as R's residuals do.
TEST_F(CorrelationRoad, PublicDataAgainstR) {
    using publicData::near;
    using publicData::reference;
    using publicData::shown;
    struct Case {
        const char *file, *left, *right, *key;
    };
    const Case cases[] = {
        {"airquality.csv", "Temp", "Ozone", "correlation.temp.ozone"},
        {"faithful.csv", "waiting", "eruptions", "correlation.waiting.eruptions"},
    };
    openApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        importFixture(c.file);
        auto* screen = newAnalysis<CorrelationViewController>("Correlation");
        ASSERT_NE(screen, nullptr);
        pickVariables("buttonLeft", {c.left});
        ASSERT_TRUE(waitForCorrelation(*screen));
        pickVariables("buttonRight", {c.right});
        ASSERT_TRUE(waitForCorrelation(*screen));
        ASSERT_TRUE(screen->labelError().isHidden()) << text("labelError");
        const std::string key = c.key;
        const auto r = reference(key + ".r", 6);         // r, t, df, p (Fisher), interval
        const auto fit = reference(key + ".fit", 4);     // n, R², adjusted R², sigma
        const auto slope = reference(key + ".slope", 4); // estimate, standard error, t, p
        const auto constant = reference(key + ".constant", 4);
        const std::string right = c.right, left = c.left;
        const std::pair<std::string, std::string> texts[] = {
            {"labelCorrelation", "Correlation: " + shown(r[0])},
            {"labelConf", "t = " + shown(r[1]) + ", df = " + shown(r[2]) + ", p = " + shown(r[3])},
            {"labelConfInterval", "95% Conf Interval: " + shown(r[4]) + " to " + shown(r[5])},
            {"labelObs", "Obs = " + shown(fit[0])},
            {"labelR2", "Adjusted R² = " + shown(fit[2])},
            {"labelRMSE", "RMSE = " + shown(fit[3])},
            {"labelR2Unadj", "R² = " + shown(fit[1])},
            {"labelRegression", right + " =  " + shown(slope[0]) + " * " + left +
                                    (constant[0] < 0 ? " " : " + ") + shown(constant[0]) + " + ϵ"},
            {"labelInterpret",
             "Correlation is significantly different than zero (p<0.05). Variables have strong "
             "positive correlation."},
        };
        for (const auto& [outlet, expected] : texts)
            EXPECT_EQ(text(outlet), expected) << outlet;
        const auto rows = correlationTest::tableRows(*screen);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].cells, (std::vector<std::string>{shown(slope[0]), shown(slope[2]), shown(slope[3]),
                                                           "*** ", shown(slope[1])}));
        EXPECT_EQ(rows[1].cells, (std::vector<std::string>{shown(constant[0]), shown(constant[2]),
                                                           shown(constant[3]), "*** ", shown(constant[1])}));

        // Residuals up against fitted values across, each as R gives them.
        const auto residuals = reference(key + ".residuals", size_t(fit[0]));
        const auto fitted = reference(key + ".fitted", size_t(fit[0]));
        auto* points = dynamic_cast<CPTScatterPlot*>(
            screen->graphResidualsFitted().plotWithIdentifier(foundation::Value("scatterPlot")).get());
        ASSERT_NE(points, nullptr);
        const auto n = size_t(fit[0]);
        ASSERT_EQ(points->numberOfRecords(), n);
        const auto across = points->cachedDoublesForField(CPTScatterPlotFieldX, n);
        const auto up = points->cachedDoublesForField(CPTScatterPlotFieldY, n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_TRUE(near(across[i], fitted[i], 1e-9)) << i;
            EXPECT_NEAR(up[i], residuals[i], 1e-9 * std::max(1.0, std::fabs(fitted[i]))) << i;
        }
        // The histogram's bins start at the smallest residual, below 0.
        const auto& edges = screen->graphData().histogram.edges;
        ASSERT_FALSE(edges.empty());
        EXPECT_LE(edges.front(), *std::min_element(residuals.begin(), residuals.end()) + 1e-9);

        const Report report = emailReport();
        auto number = [&](const std::string& name) {
            auto line = std::find_if(report.csv.begin(), report.csv.end(), [&name = name](const Fields& f) {
                return f.size() == 2 && f[0] == name;
            });
            return line == report.csv.end() ? NAN : std::stod((*line)[1]);
        };
        const std::pair<const char*, double> exact[] = {
            {"r", r[0]},    {"Degrees of Freedom", r[2]}, {"t", r[1]},     {"Observations", fit[0]},
            {"R²", fit[1]}, {"Adjusted R²", fit[2]},      {"RMSE", fit[3]}};
        for (const auto& [name, value] : exact)
            EXPECT_TRUE(near(number(name), value, 1e-9)) << name;
        const std::pair<const char*, double> approximated[] = {
            {"p", r[3]}, {"95% conf lower bound", r[4]}, {"95% conf upper bound", r[5]}};
        for (const auto& [name, value] : approximated)
            EXPECT_TRUE(near(number(name), value, 1e-11)) << name;
        for (const auto& [name, coefficient] :
             {std::pair{left, slope}, std::pair{std::string("Constant"), constant}}) {
            auto line = std::find_if(report.csv.begin(), report.csv.end(), [&name = name](const Fields& f) {
                return f.size() == 6 && f[0] == name;
            });
            ASSERT_NE(line, report.csv.end()) << name;
            for (size_t k = 0; k < 4; ++k)
                EXPECT_TRUE(near(std::stod((*line)[k + 1]), coefficient[k], 1e-9)) << name << " " << k;
        }
        screenshot(std::string("correlation-") + c.key);
        std::filesystem::copy_file(
            report.pdf, renderChecks::scratchPath(std::string("correlation-report-") + c.key + ".pdf"),
            std::filesystem::copy_options::overwrite_existing);
    }
}
