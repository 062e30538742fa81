// The regression screen opened on a workspace: validation's corrections, the logistic level set-up and
// level list, the table's actions (swipe-delete, "Add All", scrolling together), the charts, and what
// it shows for unusable choices and data.
#include "common/ColumnPickerViewController.h"
#include "plot/axes_plots/CPTTimeFormatter.h"
#include "plot/axes_plots/CPTXYAxisSet.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "tests/analysis/RegressionFixture.h"

#include <cmath>
#include <cstdlib>
#include <set>

using namespace regressionTest;

namespace {

// Tests the regression screen opened directly on a workspace built in memory. The RegressionTest
// fixture's open takes the columns, the dependent, the independents and an optional stored model
// kind; show displays the screen in a layout idiom, and the tests then read the controller's
// views, table rows and chart plot spaces. The tests cover validation of stored choices, the
// logistic level set-up, editing and synchronised scrolling of the table, chart ranges, titles and
// pixels, and the texts for unusable data. Several tests end by checking that the managed object
// context has no pending changes, so every change the screen makes has been saved. kChoose is the
// prompt the equation view shows while no dependent is set.
const std::string kChoose = "Choose a dependent variable.";

// Twelve rows per column. y, x1 and x2 are numeric; yn is yes/no text; words has three text
// values; three has three numbers; bits is 0/1; sex is F/M. Each kind of dependent triggers a
// different validation case.
const std::vector<ColumnSpec> kRegressionColumns{
    {"y", {"3.1", "4.2", "2.0", "6.3", "5.1", "7.7", "4.4", "8.9", "6.1", "9.5", "3.3", "7.2"}},
    {"x1", {"1", "2", "1.5", "4", "3", "5", "2.5", "6", "4.5", "7", "2", "5.5"}},
    {"x2", {"0.5", "0.1", "0.9", "0.3", "0.7", "0.2", "0.8", "0.6", "0.4", "0.3", "0.9", "0.1"}},
    {"yn", {"yes", "no", "no", "yes", "no", "yes", "no", "yes", "yes", "yes", "no", "no"}},
    {"words",
     {"red", "blue", "green", "red", "blue", "green", "red", "blue", "green", "red", "blue", "green"}},
    {"three", {"1", "2", "3", "1", "2", "3", "1", "2", "3", "1", "2", "3"}},
    {"bits", {"0", "1", "0", "1", "1", "0", "0", "1", "1", "0", "1", "0"}},
    {"sex", {"F", "M", "M", "F", "F", "M", "M", "F", "M", "F", "M", "F"}},
};

// The ranges of both charts, the histogram and the residual or ROC chart, are read through this
// cast of the graph's default plot space.
CPTXYPlotSpace& spaceOf(CPTXYGraph& graph) {
    return *std::dynamic_pointer_cast<CPTXYPlotSpace>(graph.defaultPlotSpace());
}

} // namespace

// Each case stores a dependent and a model kind, then checks what validation keeps and which kind
// the screen runs.
TEST_F(RegressionTest, ValidationCorrectsTheDependentAndTheModelKind) {
    struct Case {
        std::string dependent;
        Distribution distribution;
        bool kept;
        Distribution distributionAfter;
    };
    constexpr Distribution normal = Distribution::Normal, binomial = Distribution::Binomial;
    const Case cases[] = {
        {"words", normal, false, normal}, // words only: neither model can use it
        {"words", binomial, false, binomial},
        {"three", binomial, true, normal},                      // three values: no logistic model
        {"yn", normal, true, binomial},                         // yes/no without numbers: no linear model
        {"yn", Distribution::Means, true, Distribution::Means}, // any other stored kind stays
        {"bits", normal, true, normal},                         // two numeric values fit either model
        {"bits", binomial, true, binomial},
        {"y", normal, true, normal},
    };
    for (const auto& c : cases) {
        // storedCode gives the integer the analysis stores for a kind; the trace names the case by
        // that integer.
        SCOPED_TRACE(c.dependent + " stored as " + std::to_string(storedCode(c.distribution)));
        open(kRegressionColumns, c.dependent, {"x1"}, c.distribution);
        show();
        // kept tells whether the dependent survives validation. When it does not, the dependent is
        // cleared and the equation view falls back to the prompt.
        EXPECT_EQ(analysis->left() != nullptr, c.kept);
        EXPECT_EQ(analysis->distribution(), storedCode(c.distributionAfter));
        // isLogit must follow the corrected kind, not the stored one.
        EXPECT_EQ(screen->isLogit(), c.distributionAfter == Distribution::Binomial);
        if (!c.kept) {
            EXPECT_EQ(screen->textViewEquation().text(), kChoose);
        } else {
            EXPECT_NE(screen->textViewEquation().text(), kChoose);
        }
        // What validation changed is stored: the workspace holds no unsaved change.
        EXPECT_FALSE(model().managedObjectContext()->hasChanges());
    }
}

// With yn the levels sort as no, yes, so yes (the last) is the counted level. A new dependent
// brings its own levels, and choosing from the level list stores the choice and refits.
TEST_F(RegressionTest, LogisticCountsTheLastLevelAndFollowsANewDependent) {
    open(kRegressionColumns, "yn", {"x1"}, Distribution::Binomial);
    show();
    EXPECT_EQ(analysis->leftLevel1(), "yes");
    EXPECT_EQ(driver->text("buttonLevel1"), "yes");
    EXPECT_FALSE(screen->buttonLevel1().isHidden());
    EXPECT_FALSE(screen->labelLevel1().isHidden());
    EXPECT_EQ(screen->levelsLeft(), (std::vector<std::string>{"no", "yes"}));
    // The constant's row comes after all regressor rows.
    EXPECT_EQ(rows().back().name, " Constant");

    // A new dependent through the picker: its own levels, the last counted.
    ColumnPickerViewController picker(ui::TableViewStyle::Plain, {columnNamed("sex")}, {},
                                      PickerPositionLeft);
    // The picker callback is called directly, as a selection of sex at the left position would be;
    // the picker is built only to pass in.
    screen->picker(picker, {columnNamed("sex")}, PickerPositionLeft);
    waitShown();
    EXPECT_EQ(analysis->left()->name(), "sex");
    EXPECT_EQ(screen->levelsLeft(), (std::vector<std::string>{"F", "M"}));
    // sex sorts as F, M, so M becomes the counted level and names the response "(sex=M)".
    EXPECT_EQ(analysis->leftLevel1(), "M");
    EXPECT_EQ(driver->text("buttonLevel1"), "M");
    EXPECT_EQ(screen->graphData().result->nameLHS, "(sex=M)");

    // The level list: one row per level; a choice is stored and the fit runs again.
    screen->chooseLevel1(screen->buttonLevel1());
    host->drain();
    ASSERT_NE(screen->levelList(), nullptr);
    ASSERT_EQ(screen->levelList()->numberOfRowsInSection(0), 2);
    // Row 0 is F, the first of the sorted levels.
    screen->didSelectRowAtIndexPath(*screen->levelList(), ui::IndexPath{0, 0});
    waitShown();
    EXPECT_EQ(analysis->leftLevel1(), "F");
    EXPECT_FALSE(model().managedObjectContext()->hasChanges());
    EXPECT_EQ(driver->text("buttonLevel1"), "F");
    EXPECT_EQ(screen->graphData().result->nameLHS, "(sex=F)");
    // Picking a level dismisses the list.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(RegressionTest, LogisticWithoutADependentAsksForOne) {
    // An empty dependent name leaves the analysis without a dependent even though the kind is
    // logistic.
    open(kRegressionColumns, "", {"x1"}, Distribution::Binomial);
    show();
    EXPECT_EQ(screen->textViewEquation().text(), kChoose);
    EXPECT_FALSE(analysis->leftLevel1().has_value());
    EXPECT_FALSE(screen->levelsLeft().has_value());
    // Without a dependent there is no level and no level list, and the table is hidden.
    EXPECT_TRUE(screen->tableResults().isHidden());
}

TEST_F(RegressionTest, SwipingDeletesARegressorButNeverTheConstant) {
    open(kRegressionColumns, "y", {"x1", "x2"});
    show();
    // The three rows are x1, x2 and the constant, in that order.
    ASSERT_EQ(rows().size(), 3u);
    auto& table = screen->tableResults();
    EXPECT_TRUE(screen->canEditRowAtIndexPath(table, {0, 0}));
    EXPECT_TRUE(screen->canEditRowAtIndexPath(table, {0, 1}));
    // Row 2, the constant, cannot be edited.
    EXPECT_FALSE(screen->canEditRowAtIndexPath(table, {0, 2}));
    // Swipe the second regressor's row (x2) and confirm.
    driver->swipe(table.cellForRowAtIndexPath({0, 1}), ui::SwipeLeft);
    driver->tap("deleteConfirmation");
    waitShown();
    ASSERT_EQ(analysis->columns().size(), 1u);
    EXPECT_EQ(analysis->columns()[0]->name(), "x1");
    ASSERT_EQ(rows().size(), 2u);
    // Committing a delete directly on row 0 removes x1, leaving no regressors.
    screen->commitEditingStyle(table, ui::TableViewCellEditingStyle::Delete, {0, 0});
    waitShown();
    EXPECT_TRUE(analysis->columns().empty());
    const auto left = rows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, " Constant");
    EXPECT_FALSE(model().managedObjectContext()->hasChanges());
    // The constant's row offers no delete.
    EXPECT_FALSE(screen->canEditRowAtIndexPath(table, {0, 0}));
}

// Add All must add exactly the columns the model offers for the further position, and no others.
TEST_F(RegressionTest, AddAllAddsEveryOfferedColumn) {
    open(kRegressionColumns, "y", {});
    show();
    std::set<std::string> offered;
    // The offered set is taken before the tap, while only y is in use.
    for (const auto& column : model().columnsToAddToAnalysis(*analysis, PickerPositionFurther))
        offered.insert(column->name());
    EXPECT_TRUE(offered.count("x1") && offered.count("x2"));
    driver->tap("buttonAll");
    waitShown();
    std::set<std::string> names;
    for (const auto& column : analysis->columns())
        names.insert(column->name());
    EXPECT_EQ(names, offered);
    // There is one row per regressor plus the constant's row.
    EXPECT_EQ(rows().size(), analysis->columns().size() + 1);
}

// "same" holds the single value 4, so it is dropped and its row (row 1) shows a note strip.
// Scrolling the header, a row's inner table or a note strip must move all the others.
TEST_F(RegressionTest, HeaderRowsAndNoteStripsScrollTogether) {
    std::vector<ColumnSpec> columns = kRegressionColumns;
    columns.push_back({"same", std::vector<std::string>(12, "4")});
    open(columns, "y", {"x1", "same"});
    // This test uses the second layout idiom.
    show(kIdioms[1]);
    ASSERT_EQ(rows().size(), 3u);
    ASSERT_TRUE(rows()[1].noteShown);
    // A row's inner table and its note strip are found by tag in the cell's content view.
    auto innerOf = [&](int row) {
        return dynamic_cast<ui::TableView*>(
            screen->tableResults().cellForRowAtIndexPath({0, row})->contentView().viewWithTag(
                resulttable::kTagInner));
    };
    auto stripOf = [&](int row) {
        return dynamic_cast<ui::ScrollView*>(
            screen->tableResults().cellForRowAtIndexPath({0, row})->contentView().viewWithTag(
                resulttable::kTagNote));
    };
    struct Case {
        std::string what;
        std::function<void()> scroll;
        ui::Point turnedOffset; // in the turned tables' coordinates
    };
    const Case cases[] = {
        {"the header",
         [&] {
             screen->header().horizontalTable().setContentOffset({0, 40}, false);
         },
         {0, 40}},
        {"a row",
         [&] {
             innerOf(0)->setContentOffset({0, 70}, false);
         },
         {0, 70}},
        {"a note strip",
         [&] {
             // The strip scrolls horizontally, and the turned tables see that as a vertical
             // offset: 25 across becomes {0, 25}.
             stripOf(1)->setContentOffset({25, 0}, false);
         },
         {0, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.scroll();
        EXPECT_EQ(screen->header().horizontalTable().contentOffset(), c.turnedOffset);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(innerOf(row)->contentOffset(), c.turnedOffset) << row;
            // A strip's offset is the tables' offset turned, (y, -x): {0, 40} in the tables gives
            // {40, 0} in each strip.
            EXPECT_EQ(stripOf(row)->contentOffset(), (ui::Point{c.turnedOffset.y, -c.turnedOffset.x})) << row;
        }
        // The tags are back.
        EXPECT_EQ(screen->header().horizontalTable().tag(), resulttable::kTagNote);
    }
}

// Checks the histogram's ranges and bars, the residual chart's data and range, and, in each
// layout, that the lowest residual's plus is drawn across the x axis.
TEST_F(RegressionTest, HistogramAndResidualChartRanges) {
    open(kRegressionColumns, "y", {"x1", "x2"});
    show();
    const auto& edges = screen->arrayResults().edges;
    ASSERT_GE(edges.size(), 2u);
    // The edges are the left edges of equal bins. The step comes from the first two, and the
    // length runs to the end of the last bin: edges {-2, -1, 0, 1} give a step of 1 and a length
    // of 4.
    const double step = edges[1] - edges[0];
    const double length = edges.back() + step - edges.front();
    auto& left = spaceOf(screen->graph());
    // The x range adds 5% of the length on each side; in that example it starts at -2.2 with a
    // length of 4.4.
    EXPECT_NEAR(left.xRange()->lengthDouble(), 1.1 * length, 1e-9);
    EXPECT_NEAR(left.xRange()->locationDouble(), edges.front() - 0.05 * length, 1e-9);
    const auto n = double(edges.size());
    // Each bar is the total length divided by the number of edges, offset by half a width: 4 / 4
    // gives a width of 1 and an offset of 0.5.
    EXPECT_NEAR(screen->barPlot().barWidth().toDouble(), length / n, 1e-9);
    EXPECT_NEAR(screen->barPlot().barOffset().toDouble(), length / n / 2, 1e-9);
    EXPECT_EQ(left.yRange()->locationDouble(), 0.0);
    const double tallest =
        *std::max_element(screen->arrayResults().contents.begin(), screen->arrayResults().contents.end());
    // The y range starts at 0 and reaches at least the tallest bin's count.
    EXPECT_GE(left.yRange()->lengthDouble(), tallest);

    const auto& result = *screen->graphData().result;
    // The chart's residuals read observed minus fitted (the result keeps fitted minus observed).
    std::vector<double> residuals;
    for (size_t i = 0; i < result.yhat.size(); ++i)
        residuals.push_back(result.y[i] - result.yhat[i]);
    // Equality is exact, since the chart's residuals come from the same subtraction.
    EXPECT_EQ(screen->graphData().residuals, residuals);
    auto& right = spaceOf(screen->graphRight());
    const auto [lo, hi] = std::minmax_element(residuals.begin(), residuals.end());
    EXPECT_NEAR(right.yRange()->locationDouble(), *lo, 1e-9);
    // The range starts exactly at the lowest residual and adds 5% of the spread above, so the
    // lowest point sits on the x axis.
    EXPECT_NEAR(right.yRange()->lengthDouble(), (*hi - *lo) * 1.05, 1e-9);
    EXPECT_FALSE(screen->zeroLine().isHidden());
    EXPECT_NE(screen->scatterPlot().plotSymbol(), nullptr);
    EXPECT_EQ(screen->scatterPlot().numberOfRecords(), residuals.size());
    // The diagonal plot is used only for the ROC curve, so it is empty for a linear fit.
    EXPECT_EQ(screen->noDiscriminationPlot().numberOfRecords(), 0u);
    // Each point is a row's fitted value across and its residual up.
    const size_t points = residuals.size();
    EXPECT_EQ(screen->scatterPlot().cachedDoublesForField(CPTScatterPlotFieldX, points), result.yhat);
    EXPECT_EQ(screen->scatterPlot().cachedDoublesForField(CPTScatterPlotFieldY, points), residuals);

    // The lowest residual lies on the x axis: its plus is drawn whole over the axis line, its lower arm
    // below the line rather than cut off at the plot's edge.
    EXPECT_FALSE(screen->scatterPlot().masksToBounds());
    for (const auto& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        show(idiom);
        CPTGraphHostingView& chartView = screen->hostGraphRight();
        ASSERT_NE(screen->scrollMain(), nullptr);
        // The chart is scrolled to 20 points below the top of the view, clamped at 0, so it is on
        // screen for the pixel check.
        screen->scrollMain()->setContentOffset({0, std::max(0.0, chartView.frame().minY() - 20)}, false);
        host->drain();
        // A null target view converts the chart's bounds to window coordinates, matching the
        // screenshot's pixels.
        const ui::Rect chart = chartView.convertRectToView(chartView.bounds(), nullptr);
        auto& space = spaceOf(screen->graphRight());
        const auto frame = screen->graphRight().plotAreaFrame();
        // This run's result (showing the screen again ran the fit again).
        const auto& shown = *screen->graphData().result;
        const auto& charted = screen->graphData().residuals;
        const auto lowest = std::min_element(charted.begin(), charted.end());
        const double fitted = shown.yhat[size_t(lowest - charted.begin())];
        // This is the lowest point's fraction across the x range: a fitted value halfway along the
        // range gives 0.5, the middle of the plot area between its paddings.
        const double across = (fitted - space.xRange()->locationDouble()) / space.xRange()->lengthDouble();
        const double x = chart.minX() + frame->paddingLeft() +
                         across * (chart.width() - frame->paddingLeft() - frame->paddingRight());
        // The bottom of the plot area is where the x axis, and so the lowest residual, lies.
        const double axisY = chart.maxY() - frame->paddingBottom();
        const gfx::Image shot = driver->screenshot();
        // The screenshot is saved only when the environment variable names a folder.
        if (const char* folder = std::getenv("OVRIDA_PICTURES"))
            shot.writePNG(std::string(folder) + "/regression-residuals-" + idiom.name + ".png");
        // The pixel 3 below the axis must lie inside the image before it is read.
        ASSERT_LT(axisY + 3, shot.pixelHeight());
        const gfx::Color arm = shot.pixel(int(std::lround(x)), int(axisY + 3));
        // Components run from 0 to 1, so a sum under 1.5 means a dark pixel: the plus's lower arm
        // is drawn below the axis.
        EXPECT_LT(arm.red + arm.green + arm.blue, 1.5)
            << "the lower arm of the lowest point's plus at " << x << ", " << axisY + 3;
    }
}

// The hint under the table says how a variable leaves it with the layout's pointer: a mouse on the
// desktop, a finger in the phone layout.
TEST_F(RegressionTest, TheDeleteHintSpeaksOfTheLayoutsPointer) {
    // The workspace is opened once and shown in each layout in turn.
    open(kRegressionColumns, "y", {"x1"});
    const std::pair<const Idiom&, const char*> cases[] = {
        {kIdioms[0], "Right-click a variable to delete it."},
        {kIdioms[1], "Swipe a variable in the table to delete it."},
    };
    for (const auto& [idiom, hint] : cases) {
        SCOPED_TRACE(idiom.name);
        show(idiom);
        EXPECT_EQ(driver->text("labelDelete"), hint);
    }
}

// On y = x the fit is exact and all residuals are equal, yet both charts must still get a finite
// range of nonzero length.
TEST_F(RegressionTest, EqualResidualsStillGetARange) {
    open({{"y", {"1", "2", "3", "4", "5"}}, {"x", {"1", "2", "3", "4", "5"}}}, "y", {"x"});
    show();
    auto& right = spaceOf(screen->graphRight());
    EXPECT_GT(right.yRange()->lengthDouble(), 1e-3);
    EXPECT_TRUE(std::isfinite(right.yRange()->locationDouble()));
    auto& left = spaceOf(screen->graph());
    EXPECT_GT(left.xRange()->lengthDouble(), 0.0);
    EXPECT_GT(left.yRange()->lengthDouble(), 0.0);
}

// The axis titles and the right chart's title for linear, logistic and date-dependent fits.
TEST_F(RegressionTest, ChartTitlesPerModelKind) {
    struct Case {
        std::string what;
        std::vector<ColumnSpec> columns;
        std::string dependent;
        Distribution distribution;
        std::string histogramX, rightX, rightY, rightTitle;
        bool timeAxis;
    };
    // With a date dependent, residuals are in seconds and the right chart's x axis gets a time
    // formatter.
    const std::vector<ColumnSpec> dates{
        {"when",
         {"2024-03-01", "2024-03-03", "2024-03-04", "2024-03-09", "2024-03-10", "2024-03-12"},
         VariableType::Date},
        {"x", {"1", "4", "2", "8", "7", "9"}}};
    const Case cases[] = {
        {"linear", kRegressionColumns, "y", Distribution::Normal, "Residual", "Predicted y", "Residual",
         "Residuals vs Fitted", false},
        {"logistic", kRegressionColumns, "yn", Distribution::Binomial, "Residual", "False Positive Rate",
         "True Positive Rate", "ROC Curve", false},
        {"date", dates, "when", Distribution::Normal, "Residual (seconds)", "Predicted when",
         "Residual (seconds)", "Residuals vs Fitted", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The date case regresses on x; the other cases use x1.
        open(c.columns, c.dependent, {c.dependent == "when" ? "x" : "x1"}, c.distribution);
        show();
        ASSERT_TRUE(screen->graphData().result.has_value());
        EXPECT_EQ(axesOf(screen->graph()).xAxis()->title(), c.histogramX);
        EXPECT_EQ(axesOf(screen->graph()).yAxis()->title(), "Frequency");
        EXPECT_EQ(axesOf(screen->graphRight()).xAxis()->title(), c.rightX);
        EXPECT_EQ(axesOf(screen->graphRight()).yAxis()->title(), c.rightY);
        EXPECT_EQ(driver->text("labelROC"), c.rightTitle);
        EXPECT_EQ(driver->text("labelHistogram"), "Histogram of Residuals");
        // The cast's result turned to a bool tells whether the x axis formats time.
        const bool time = dynamic_cast<const CPTTimeFormatter*>(
            axesOf(screen->graphRight()).xAxis()->labelFormatter().get());
        EXPECT_EQ(time, c.timeAxis);
    }
}

// For a logistic fit, the right chart draws the ROC curve from the result's points and a two-point
// diagonal.
TEST_F(RegressionTest, RocCurveAndItsDiagonal) {
    open(kRegressionColumns, "yn", {"x1", "x2"}, Distribution::Binomial);
    show();
    const auto& result = *screen->graphData().result;
    ASSERT_TRUE(result.roc.has_value());
    EXPECT_EQ(screen->scatterPlot().numberOfRecords(), result.roc->size());
    EXPECT_EQ(screen->noDiscriminationPlot().numberOfRecords(), 2u);
    // Each point is a threshold's false-positive rate across and its true-positive rate up.
    const auto across = screen->scatterPlot().cachedDoublesForField(CPTScatterPlotFieldX, result.roc->size());
    const auto up = screen->scatterPlot().cachedDoublesForField(CPTScatterPlotFieldY, result.roc->size());
    ASSERT_EQ(across.size(), result.roc->size());
    for (size_t i = 0; i < across.size(); ++i) {
        // Each ROC entry holds the true-positive rate at index 0 and the false-positive rate at
        // index 1, so the plot swaps them.
        EXPECT_EQ(across[i], (*result.roc)[i][1]);
        EXPECT_EQ(up[i], (*result.roc)[i][0]);
    }
    // The diagonal runs from 0 to 1 across.
    EXPECT_EQ(screen->noDiscriminationPlot().cachedDoublesForField(CPTScatterPlotFieldX, 2),
              (std::vector<double>{0, 1}));
    EXPECT_TRUE(screen->zeroLine().isHidden());
    EXPECT_EQ(screen->scatterPlot().plotSymbol(), nullptr);
    ASSERT_NE(screen->scatterPlot().dataLineStyle(), nullptr);
    EXPECT_EQ(screen->scatterPlot().dataLineStyle()->lineWidth(), 1.0);
}

// Each kind of unusable data must give its own interpretation in every layout, with red text for
// the failures, and still export a CSV and a PDF.
TEST_F(RegressionTest, UnusableDataGivesItsTextNeverACrash) {
    // A 120-character name, with an "x" added for the regressor, tests the layout with long names.
    const std::string longName(120, 'v');
    struct Case {
        std::string what;
        std::vector<ColumnSpec> columns;
        std::string dependent;
        std::vector<std::string> independents;
        Distribution distribution;
        std::string textStart;
        bool red;
    };
    // A perfectly separated logistic fit: the engine's iterations stop with fitted probabilities just
    // short of 0 and 1, which count as perfect predictions.
    const Case cases[] = {
        {"no rows in common",
         {{"y", {"1", "2", "3", "", "", ""}}, {"x", {"", "", "", "4", "5", "6"}}},
         "y",
         {"x"},
         Distribution::Normal,
         "No observations in model.",
         true},
        {"constant dependent",
         {{"y", {"5", "5", "5", "5"}}, {"x", {"1", "2", "3", "4"}}},
         "y",
         {"x"},
         Distribution::Normal,
         "Dependent variable y is constant",
         true},
        {"one row",
         {{"y", {"5", "", "", ""}}, {"x", {"1", "", "", ""}}, {"z", {"", "1", "2", "3"}}},
         "y",
         {"x"},
         Distribution::Normal,
         "Model doesn't explain variation in y very well.",
         false},
        {"perfect separation",
         {{"y", {"0", "0", "0", "0", "0", "1", "1", "1", "1", "1"}},
          {"x", {"1", "2", "3", "4", "5", "10000", "10001", "10002", "10003", "10004"}}},
         "y",
         {"x"},
         Distribution::Binomial,
         "Predicted probabilities exactly 0 or 1 for 10 observations. Coefficients may not be trustworthy.",
         true},
        {"long names",
         {{longName, {"3", "1", "4", "1", "5", "9", "2", "6"}},
          {longName + "x", {"1", "2", "3", "4", "5", "6", "7", "8"}}},
         longName,
         {longName + "x"},
         Distribution::Normal,
         "Model",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.columns, c.dependent, c.independents, c.distribution);
        // Every case is shown in each layout idiom.
        for (const auto& idiom : kIdioms) {
            SCOPED_TRACE(idiom.name);
            show(idiom);
            const std::string text = screen->textViewInterpret().text();
            // No statistic reads as an infinity (a constant dependent's R² is not a number).
            EXPECT_EQ(screen->textViewStats().text().find("inf"), std::string::npos)
                << screen->textViewStats().text();
            if (c.textStart.empty()) {
                // Whatever the fit says, it says something.
                EXPECT_FALSE(text.empty());
                continue;
            }
            // rfind with position 0 tests for a prefix. On failure, the perfect-prediction count
            // and the convergence flag are printed.
            EXPECT_EQ(text.rfind(c.textStart, 0), 0u)
                << text << " perfect " << screen->graphData().result->numPerfectPredict.value_or(-1)
                << " converged " << screen->graphData().result->converged.value_or(false);
            const auto& runs = screen->textViewInterpret().attributedText().items();
            ASSERT_FALSE(runs.empty());
            // The first run of the text is red for the failure texts and black for a fit that only
            // explains little.
            EXPECT_EQ(runs[0].run.attributes.color, (c.red ? gfx::Color{1, 0, 0, 1} : gfx::Color::black()));
            // The report and the CSV are written whatever the fit.
            EXPECT_FALSE(exportCSVLines().empty());
            exportPDF();
            if (const char* folder = std::getenv("OVRIDA_PICTURES")) {
                driver->screenshot().writePNG(std::string(folder) + "/regression-" + c.what + "-" +
                                              idiom.name + ".png");
            }
        }
    }
}

// b is twice a, so a is dropped as collinear while b stays; c holds a single value and is dropped.
// Rows: a, b, c, Constant.
TEST_F(RegressionTest, DroppedRegressorsKeepTheirRowUnderANote) {
    open({{"y", {"3", "1", "4", "1", "5", "9"}},
          {"a", {"1", "2", "3", "4", "5", "6"}},
          {"b", {"2", "4", "6", "8", "10", "12"}},
          {"c", {"7", "7", "7", "7", "7", "7"}}},
         "y", {"a", "b", "c"});
    show();
    const auto got = rows();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].noteShown);
    EXPECT_EQ(got[0].note, " Variable dropped because it is collinear with another variable.");
    EXPECT_FALSE(got[1].noteShown);
    EXPECT_TRUE(got[2].noteShown);
    EXPECT_EQ(got[2].note, " Variable dropped because it has only one value.");
    EXPECT_FALSE(got[3].noteShown);
    const std::string equation = screen->textViewEquation().text();
    // Dropped variables keep their rows but leave the equation.
    EXPECT_EQ(equation.find("* a"), std::string::npos);
    EXPECT_EQ(equation.find("* c"), std::string::npos);
    EXPECT_NE(equation.find("* b"), std::string::npos);
}

// Five rows and 500 regressors: Add All and the fit must cope with more regressors than
// observations.
TEST_F(RegressionTest, MoreRegressorsThanRowsAndARemovedColumn) {
    std::vector<ColumnSpec> columns{{"y", {"3", "1", "4", "1", "5"}}};
    // Each column's values come from i taken modulo small numbers, so many columns repeat or are
    // collinear.
    for (int i = 0; i < 500; ++i)
        columns.push_back({"c" + std::to_string(i),
                           {std::to_string(i % 7), std::to_string(i % 3), std::to_string(i % 5),
                            std::to_string(i), std::to_string(i % 11)}});
    open(columns, "y", {});
    show();
    driver->tap("buttonAll");
    waitShown();
    EXPECT_EQ(analysis->columns().size(), 500u);
    EXPECT_EQ(rows().size(), 501u);

    // A regressor removed from the workspace while the screen shows: the fit runs without it.
    model().removeColumn(*columnNamed("c0"));
    waitShown();
    EXPECT_EQ(rows().size(), 500u);
    // The dependent removed: the screen asks for one.
    model().removeColumn(*columnNamed("y"));
    waitShown();
    EXPECT_EQ(screen->textViewEquation().text(), kChoose);
}
