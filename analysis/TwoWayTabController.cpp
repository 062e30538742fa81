// The two-way table screen's layout, run, texts, grid, compact table, chart and exports.
#include "analysis/TwoWayTabController.h"
#include "platform/foundation/DisplayFormatters.h"

#include "analysis/FitScreenParts.h"
#include "analysis/QVPDFWriter.h"
#include "analysis/ResultTable.h"
#include "analysis/ResultsScrollView.h"
#include "analysis/ScreenParts.h"

#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/graphics/Text.h"
#include "plot/axes_plots/CPTXYAxisSet.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAxisLabel.h"
#include "plot/graph/CPTLegend.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using fitparts::axesOf;
using fitparts::blackText;
using fitparts::fittingFont;
using fitparts::lineOf;
using fitparts::range;
using fitparts::textWidth;
using foundation::tr;
using foundation::Value;
using screenparts::kDarkGray;
using screenparts::kHeaderColor;
using screenparts::kLegendGap;
using screenparts::kLevelColor;
using screenparts::kMargin;
using screenparts::makeFlexibleLabel;
using screenparts::makeWrappingLabel;
using screenparts::setBorder;
using ui::Rect;

namespace {

// The most levels of each variable the table shows; the others are merged into one.
constexpr int64_t kMostLevels = 10;
// A level's name on the chart: cut to this many characters.
constexpr size_t kLevelNameCharacters = 16;
// The bar chart's plot area inset from the chart's top (the title's band) and right.
constexpr double kBarChartTop = 20, kBarChartRight = 10;
// The least height of the chart on a report page.
constexpr double kLeastReportChart = 170;
// The least width of a chart standing beside the grid.
constexpr double kChartBesideWidth = 420;
// The compact table's column of level names, and each of its columns of counts.
constexpr double kCompactRowHeaderWidth = 76, kCompactColumnWidth = 50;
// The room above the grid in its scroll view.
constexpr double kGridTop = 6;

// A title cut, by whole characters, to what fits the width in the font.
std::string fittedTitle(const std::string& text, double width, const gfx::Font& font) {
    // The whole text is kept when it already fits.
    if (textWidth(text, font) <= width)
        return text;
    // Cuts are tried longest first, one character fewer each turn, so the first cut that fits is
    // the longest one; when none fits, the ellipsis stands alone.
    for (size_t n = text.size(); n > 0; --n) {
        std::string cut = foundation::truncatedToCharacters(text, n - 1);
        if (textWidth(cut, font) <= width)
            return cut;
    }
    return "…";
}

std::string countText(int64_t count) {
    return std::to_string(count);
}

// Whole percentages in the user's locale (the grid asks for one a cell, the chart's percent axis for
// its labels at every display).
std::shared_ptr<foundation::NumberFormatter> percentFormatter() {
    return foundation::display::wholePercentFormatter();
}

// The value at i, zero past the end.
template <class T> T entryOrZero(const std::vector<T>& values, size_t i) {
    // For a number type, T{} is zero, so a short row or margin reads as an empty count or share.
    return i < values.size() ? values[i] : T{};
}

} // namespace

// --- The stacked bars

const std::vector<std::string>& TwoWayStackedBars::categories() const {
    // In row mode (1) there is a bar for each level of the left variable, stacked by the right
    // one's levels; in column mode (2) it is the other way round. Any other mode has no bars. The
    // static empty list keeps the returned reference valid.
    static const std::vector<std::string> none;
    return mode_ == 1 ? result_.arrayA.levels : mode_ == 2 ? result_.arrayB.levels : none;
}

const std::vector<std::string>& TwoWayStackedBars::series() const {
    static const std::vector<std::string> none;
    return mode_ == 1 ? result_.arrayB.levels : mode_ == 2 ? result_.arrayA.levels : none;
}

size_t TwoWayStackedBars::records() const {
    // One record more than the categories, for the "Total" bar at index categories().size(): three
    // left levels in row mode give four bars.
    return mode_ == 1 || mode_ == 2 ? categories().size() + 1 : 0;
}

double TwoWayStackedBars::share(size_t s, size_t r) const {
    const size_t nCategories = categories().size();
    // The total bar stacks the margins: in row mode percsB, each right level's share of all
    // values, indexed by the series s.
    if (r == nCategories)
        return mode_ == 1 ? entryOrZero(result_.percsB, s) : entryOrZero(result_.percsA, s);
    // Row mode: category r is a row, series s a column; column mode the other way round.
    const size_t row = mode_ == 1 ? r : s, column = mode_ == 1 ? s : r;
    return row < result_.percs.size() ? entryOrZero(result_.percs[row], column) : 0.0;
}

double TwoWayStackedBars::base(size_t s, size_t r) const {
    double sum = 0;
    for (size_t k = 0; k < s; ++k)
        sum += share(k, r);
    return sum;
}

double TwoWayStackedBars::tip(size_t s, size_t r) const {
    return base(s, r) + share(s, r);
}

gfx::Color TwoWayStackedBars::colorOfSeries(size_t s) {
    static const gfx::Color palette[] = {{1, 0, 127.0 / 255, 1}, {1, 0, 1, 1},
                                         {127.0 / 255, 0, 1, 1}, {0, 128.0 / 255, 1, 1},
                                         {0, 1, 1, 1},           {0, 1, 128.0 / 255, 1},
                                         {1, 1, 0, 1},           {1, 128.0 / 255, 0, 1},
                                         {1, 0, 0, 1},           {128.0 / 255, 128.0 / 255, 127.0 / 255, 1}};
    // Ten colours that repeat: series 10 has series 0's colour.
    return palette[s % std::size(palette)];
}

std::string TwoWayStackedBars::chartLabel(const std::string& level) {
    return foundation::truncatedToCharacters(levelName(level), kLevelNameCharacters);
}

std::string TwoWayStackedBars::levelName(const std::string& level) {
    // An empty level stands for the missing values and is shown by that name.
    return level.empty() ? tr("(missing)") : level;
}

void TwoWayStackedBars::Source::setTable(std::optional<TwoWayTableResult> result, int64_t mode) {
    // The source keeps its own result and mode; each data callback builds a TwoWayStackedBars over
    // them.
    result_ = std::move(result);
    mode_ = mode;
}

uint64_t TwoWayStackedBars::Source::numberOfRecordsForPlot(CPTPlot&) {
    return result_ ? TwoWayStackedBars(*result_, mode_).records() : 0;
}

// A plot's numeric identifier is its series index, set in draw; a plot without one gets no values.
std::optional<double> TwoWayStackedBars::Source::doubleForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) {
    if (!result_ || !plot.identifier().isNumber())
        return std::nullopt;
    const TwoWayStackedBars bars(*result_, mode_);
    const auto s = size_t(plot.identifier().toInt64());
    // Bar idx stands at x = idx, where draw puts the tick and label of the same category.
    if (field == CPTBarPlotFieldBarLocation)
        return double(idx);
    if (field == CPTBarPlotFieldBarBase)
        return bars.base(s, size_t(idx));
    return bars.tip(s, size_t(idx));
}

std::shared_ptr<CPTXYGraph> TwoWayStackedBars::makeGraph(gfx::Size size, bool report) {
    // The bottom and left insets leave room for the turned category labels and the y axis title.
    auto graph =
        fitparts::makeGraph(size, {.top = kBarChartTop, .right = kBarChartRight, .bottom = 50, .left = 60});
    const double labelSize = report ? 8 : 11, titleSize = report ? 9 : 13;
    auto axisLine = lineOf(gfx::Color::black(), 1.0);
    for (const auto& axis : {axesOf(*graph).xAxis(), axesOf(*graph).yAxis()}) {
        axis->setAxisLineStyle(axisLine);
        axis->setMajorTickLineStyle(axisLine);
        axis->setMinorTickLineStyle(axisLine);
        axis->setLabelTextStyle(blackText(labelSize));
        axis->setTitleTextStyle(blackText(titleSize));
    }
    // The y title stands 40 points off the axis, inside the 60-point left inset.
    axesOf(*graph).yAxis()->setTitleOffset(40);
    graph->setTitleTextStyle(blackText(titleSize));
    return graph;
}

double TwoWayStackedBars::draw(CPTXYGraph& graph, const std::shared_ptr<CPTBarPlotDataSource>& source,
                               const std::string& xTitle, bool report) const {
    // The last draw's plots go first, so that a redraw with fewer series leaves none of the old
    // ones behind.
    for (const auto& plot : graph.allPlots())
        graph.removePlot(plot);
    graph.setTitle(tr("Stacked Bar Plot"));
    auto& axes = axesOf(graph);
    auto x = axes.xAxis();
    auto y = axes.yAxis();
    y->setTitle(tr("Percent"));
    x->setTitle(xTitle);

    // The categories' labels, "Total" last, each turned a quarter of a half turn.
    std::vector<std::string> labels = categories();
    // "Total" is added only where the source gives a total record, so that labels and bars stay
    // equal in number.
    if (mode_ == 1 || mode_ == 2)
        labels.push_back(tr("Total"));
    // With this policy the axis shows only the labels and ticks given here, one per bar at each
    // whole number.
    x->setLabelingPolicy(CPTAxisLabelingPolicyNone);
    CPTAxis::AxisLabels axisLabels;
    CPTAxis::TickLocations ticks;
    const double labelSize = report ? 8 : 11;
    for (size_t i = 0; i < labels.size(); ++i) {
        auto label = std::make_shared<CPTAxisLabel>(chartLabel(labels[i]), blackText(labelSize));
        label->setTickLocation(Value(double(i)));
        label->setOffset(x->labelOffset() + x->majorTickLength());
        label->setRotation(std::numbers::pi / 4);
        axisLabels.push_back(label);
        ticks.push_back(label->tickLocation());
    }
    x->setAxisLabels(axisLabels);
    x->setMajorTickLocations(ticks);
    x->setLabelRotation(std::numbers::pi / 8);

    const auto& names = series();
    for (size_t s = 0; s < names.size(); ++s) {
        auto plot = std::make_shared<CPTBarPlot>();
        // The identifier is the series index that doubleForPlot reads back.
        plot->setIdentifier(Value(int64_t(s)));
        // With varying bases the plot asks the source for each bar's base, which stacks the
        // series.
        plot->setBarBasesVary(true);
        plot->setDataSource(source);
        plot->setTitle(chartLabel(names[s]));
        plot->setFill(CPTFill::fillWithColor(CPTColor::colorWithCGColor(colorOfSeries(s))));
        // Bars 0.8 wide at a step of 1 leave a gap of 0.2 between neighbours.
        plot->setBarWidth(Value(0.8));
        graph.addPlot(plot);
    }
    auto legend = CPTLegend::legendWithGraph(graph);
    // One row per series puts the legend in a single column; the count never drops to zero rows.
    legend->setNumberOfRows(std::max<size_t>(names.size(), 1));
    legend->setTextStyle(blackText(labelSize));
    legend->setFill(CPTFill::fillWithColor(CPTColor::whiteColor()));
    legend->setBorderLineStyle(lineOf(kDarkGray, 0.5));
    graph.setLegend(legend);
    graph.setLegendAnchor(CPTRectAnchorTopLeft);
    // Every bar reaches the top of the plot area, so the legend stands clear of it: on screen above it,
    // at its left under the graph's title, the plot area's top making room for it; on a report page,
    // whose height is short, beside the bars at the right, the plot area's right making room.
    if (report) {
        // Ten rows fit beside the shortest chart of a page.
        legend->setSwatchSize({8, 8});
        for (auto set : {&CPTLegend::setPaddingTop, &CPTLegend::setPaddingBottom, &CPTLegend::setPaddingLeft,
                         &CPTLegend::setPaddingRight})
            ((*legend).*set)(3);
        legend->setRowMargin(1);
    }
    legend->recalculateLayout();
    // Without series the legend takes no room.
    const gfx::Size legendSize = names.empty() ? gfx::Size{0, 0} : legend->bounds().size;
    auto frame = graph.plotAreaFrame();
    double room = 0;
    if (report) {
        frame->setPaddingTop(kBarChartTop);
        frame->setPaddingRight(kBarChartRight + (names.empty() ? 0.0 : legendSize.width + kLegendGap));
        // The legend's left edge stands its width plus the right inset from the graph's right
        // edge: on a graph 440 wide with a legend 90 wide that is x = 340, so the legend ends 10
        // points short of the edge, under the title's band.
        graph.setLegendDisplacement(
            {graph.bounds().size.width - legendSize.width - kBarChartRight, -kBarChartTop});
    } else {
        // The legend's height, plus the gap, pushes the plot area down; it is returned so that
        // showChart can make the chart that much taller.
        room = names.empty() ? 0.0 : legendSize.height + kLegendGap;
        frame->setPaddingTop(kBarChartTop + room);
        graph.setLegendDisplacement({frame->paddingLeft(), -kBarChartTop});
    }
    graph.reloadData();

    auto space = std::dynamic_pointer_cast<CPTXYPlotSpace>(graph.defaultPlotSpace());
    // The plots are scaled first for the y range; the x range is then fixed to start half a step
    // before bar 0, where the y axis stands, so the first bar is not cut.
    space->scaleToFitPlots(graph.allPlots());
    space->setXRange(range(-0.5, double(labels.size())));
    // An empty or all-zero table gives no y length (or NaN), and the range falls back to 0–1.
    if (!(space->yRange()->lengthDouble() > 0))
        space->setYRange(range(0, 1));
    y->setOrthogonalPosition(Value(-0.5));
    y->setMinorTicksPerInterval(3);
    // Shares are fractions from 0 to 1; the formatter writes them as whole percentages.
    y->setLabelFormatter(percentFormatter());
    return room;
}

// One source serves the controller's life; draw hands it to each new plot.
TwoWayTabController::TwoWayTabController() : source_(std::make_shared<TwoWayStackedBars::Source>()) {}
TwoWayTabController::~TwoWayTabController() = default;

// --- Texts

std::string TwoWayTabController::stars(double p) {
    // The bounds are inclusive: p = 0.01 gets two stars, p = 0.05 one. NaN fails every test and
    // gets none.
    if (p <= 0.001)
        return " ***";
    if (p <= 0.01)
        return " **";
    if (p <= 0.05)
        return " *";
    return "";
}

std::string TwoWayTabController::testNumberText(double x) {
    return std::isnan(x) ? tr("not available") : Model::stringFromNumber(x);
}

// Only p below 0.001 gets the fixed text; p = 0.001 itself is formatted with three stars. A NaN p
// reads "p = not available", without stars.
std::string TwoWayTabController::pText(double p) {
    if (p < 0.001)
        return tr("p < 0.001***");
    return foundation::formatText(tr("p = %@%@"), {testNumberText(p), stars(p)});
}

bool TwoWayTabController::isTwoByTwo(const TwoWayTableResult& result) {
    return result.arrayA.levels.size() == 2 && result.arrayB.levels.size() == 2;
}

std::string TwoWayTabController::associationText(const TwoWayTableResult& result) {
    // A two-by-two table reports phi, any other table Cramér's V.
    if (isTwoByTwo(result))
        return foundation::formatText(tr("Phi = %@"), {testNumberText(result.phi)});
    return foundation::formatText(tr("Cramer's V = %@"), {testNumberText(result.v)});
}

std::string TwoWayTabController::interpretation(double p, const std::string& left, const std::string& right) {
    // A NaN p means that no test could be made. The test is strict: p = 0.05 reads as not
    // significant.
    if (std::isnan(p))
        return tr("The chi-squared test is not available: each variable needs at least two levels under the "
                  "filters.");
    if (p < 0.05)
        return foundation::formatText(tr("Distribution of %@ is significantly different by %@"),
                                      {left, right});
    return foundation::formatText(tr("Distribution of %@ is not significantly different by %@"),
                                  {left, right});
}

std::string TwoWayTabController::percentText(double fraction) {
    return percentFormatter()->format(fraction);
}

// --- Metrics and choices

bool TwoWayTabController::isCompact() const {
    // A report page never takes the compact layout.
    return !isForOutput() && traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
}

bool TwoWayTabController::showsPercentages() const {
    // Without an analysis no percentages are shown.
    return analysis() && analysis()->twoWayPercDisplay() != 0;
}

// The aggregation follows the segment order set in viewDidLoad: 0 cell, 1 row, 2 column.
int64_t TwoWayTabController::mode() const {
    return analysis() ? analysis()->twoWayPercAgg() : 0;
}

void TwoWayTabController::changePerc(ui::SegmentedControl& sender) {
    if (!analysis())
        return;
    const int index = sender.selectedSegmentIndex();
    // "None" (index 3), or no selection (-1), turns the percentages off and resets the aggregation
    // to cell.
    if (index > 2 || index < 0) {
        analysis()->setTwoWayPercAgg(0);
        analysis()->setTwoWayPercDisplay(0);
    } else {
        analysis()->setTwoWayPercAgg(index);
        analysis()->setTwoWayPercDisplay(1);
    }
    // The choice is saved, and the appearance is gone through again so that the new setting takes
    // effect.
    if (model())
        model()->saveContext();
    viewWillAppear(true);
}

void TwoWayTabController::changeIncludeMissing(ui::Switch& sender) {
    if (!analysis())
        return;
    analysis()->setIncludeMissing(sender.isOn());
    if (model())
        model()->saveContext();
    viewWillAppear(true);
}

// --- Views

void TwoWayTabController::loadView() {
    AnalysisDetailViewController::loadView();
    auto& root = view();
    // The width at load time only sizes the chart and the scroll view; layoutResults places
    // everything again later.
    const double w = root.bounds().width();
    const bool report = isForOutput();
    const double body = report ? 12 : 15, heading = report ? 14 : 17;

    // The variable choosers sit on the frame's caption line, "And:" between them.
    addChooserPair(buttonLeft_, buttonRight_, 44);

    labelRowCol_ = makeFlexibleLabel("labelRowCol", body);
    segmentPerc_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{}, Rect{0, 0, 280, 30});
    segmentPerc_->setIdentifier("segmentPerc");
    labelIncludeMissing_ = makeFlexibleLabel("labelIncludeMissing", body);
    switchIncludeMissing_ = std::make_shared<ui::Switch>(Rect{0, 0, 51, 31});
    switchIncludeMissing_->setIdentifier("switchIncludeMissing");
    labelChiHeadline_ = makeFlexibleLabel("labelChiHeadline", heading, true);
    labelChi_ = makeFlexibleLabel("labelChi", body);
    labelP_ = makeFlexibleLabel("labelP", body);
    labelV_ = makeFlexibleLabel("labelV", body);
    labelInterpret_ = makeWrappingLabel("labelInterpret", body);
    labelSigLegend_ = makeWrappingLabel("labelSigLegend", report ? 9 : 12);

    viewTable_ = std::make_shared<ui::View>(Rect{0, 0, 100, 100});
    viewTable_->setIdentifier("viewTable");
    // The chart is no wider than the content, and at most 440 points on a report or 640 on screen.
    viewGraph_ = std::make_shared<CPTGraphHostingView>(
        Rect{0, 0, std::min(w - 2 * kMargin, report ? 440.0 : 640.0), chartHeight()});
    viewGraph_->setIdentifier("viewGraph");

    // The compact layout: the right variable's name over the header strip, then a sideways row per level.
    stackCompactTable_ = std::make_shared<ui::View>(Rect{0, 0, 100, 100});
    stackCompactTable_->setIdentifier("stackCompactTable");
    labelHeaderRight_ = makeFlexibleLabel("labelHeaderRight", 14);
    labelHeaderRight_->setTextAlignment(gfx::TextAlignment::Center);
    // The strip's row-header column has the compact rows' width, so the header's columns stand
    // over theirs.
    header_ = resulttable::makeHeaderStrip({0, 0, 100, 50}, kCompactRowHeaderWidth);
    tableResults_ = resulttable::makeTable();
    for (const auto& part : std::initializer_list<ui::View::Ptr>{labelHeaderRight_, header_, tableResults_})
        stackCompactTable_->addSubview(part);

    // On screen the results scroll under the fixed title lines, and a wide grid scrolls on its own; the
    // report, whose writer leaves scroll views out, holds them on its page directly.
    ui::View* parent = &root;
    ui::View* gridParent = &root;
    if (!report) {
        // The scroll view calls layoutResults back when it lays out, so the frames follow its
        // width.
        scrollMain_ = ResultsScrollView::addTo(
            root, Rect{0, contentTop(), w, std::max(0.0, root.bounds().height() - contentTop())},
            "scrollMain", [this] { layoutResults(); });
        parent = scrollMain_.get();
        scrollTable_ = std::make_shared<ui::ScrollView>(Rect{0, 0, 100, 100});
        scrollTable_->setIdentifier("scrollTable");
        parent->addSubview(scrollTable_);
        gridParent = scrollTable_.get();
    }
    gridParent->addSubview(viewTable_);
    for (const auto& v : std::initializer_list<ui::View::Ptr>{
             labelRowCol_, segmentPerc_, labelIncludeMissing_, switchIncludeMissing_, labelChiHeadline_,
             labelChi_, labelP_, labelV_, labelInterpret_, labelSigLegend_, viewGraph_, stackCompactTable_})
        parent->addSubview(v);
    // hideResults hides the caption again on a report each time it shows the results.
    if (report) {
        // The report shows results, not the controls that chose them.
        labelRowCol_->setHidden(true);
        labelIncludeMissing_->setHidden(true);
    }
    // A first layout before any result, so the placeholders have frames.
    layoutResults();
}

void TwoWayTabController::viewDidLoad() {
    AnalysisDetailViewController::viewDidLoad();
    // The insertion order fixes the indexes that changePerc and displayInitial use, "None" being
    // 3.
    for (const char* title : {"Cell", "Row", "Column", "None"})
        segmentPerc_->insertSegmentWithTitle(tr(title), segmentPerc_->numberOfSegments());
    segmentPerc_->addTarget(ui::ValueChanged, [this](ui::Control& sender) {
        changePerc(static_cast<ui::SegmentedControl&>(sender));
    });
    switchIncludeMissing_->addTarget(ui::ValueChanged, [this](ui::Control& sender) {
        changeIncludeMissing(static_cast<ui::Switch&>(sender));
    });
    labelSigLegend_->setText(fitparts::significanceLegend());
    labelRowCol_->setText(tr("Calculate percentages by "));
    labelChiHeadline_->setText(tr("Chi-squared test:"));
    labelIncludeMissing_->setText(tr("Include missing values:"));
    viewTable_->setBackgroundColor(gfx::Color::white());
    buildGraph();

    // Each new compact row cell gets a row view as wide as the table; cellForRowAtIndexPath finds
    // it by kTagRow and fills it.
    tableResults_->registerCellFactory("Cell", [this](const std::string& id) {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
        cell->contentView().addSubview(
            resulttable::makeRow(tableResults_->bounds().width(),
                                 {kCompactRowHeaderWidth, double(cellHeight()), kCompactColumnWidth,
                                  gfx::Font::system(14), gfx::TextAlignment::Right},
                                 this));
        return cell;
    });
    tableResults_->setDataSource(this);
    tableResults_->setTableDelegate(this);

    resulttable::setUpHeaderStrip(*header_, this, kCompactColumnWidth, gfx::Font::system(14));
    // The strip starts empty; displayFinal fills it with the right variable's levels.
    header_->setContentArray({});
    header_->setBackgroundColor(kLevelColor);
    setBorder(*labelHeaderRight_, 0.5);
    labelHeaderRight_->setBackgroundColor(kHeaderColor);
}

void TwoWayTabController::buildGraph() {
    // The graph takes the hosting view's size at the time it is built.
    graph_ = TwoWayStackedBars::makeGraph(viewGraph_->bounds().size, isForOutput());
    viewGraph_->setHostedGraph(graph_);
}

void TwoWayTabController::hideResults(bool hide) {
    for (ui::View* view : std::initializer_list<ui::View*>{
             labelChi_.get(), labelChiHeadline_.get(), labelP_.get(), labelRowCol_.get(),
             labelSigLegend_.get(), labelV_.get(), segmentPerc_.get(), tableResults_.get(), header_.get(),
             labelHeaderRight_.get()})
        view->setHidden(hide);
    // Even when the results show, the percentage caption stays hidden on a report.
    if (isForOutput())
        labelRowCol_->setHidden(true);
}

// Frames of the result views for the width they have, one under another, hidden ones taking no room.
void TwoWayTabController::layoutResults() {
    const bool report = isForOutput();
    // A report lays out on its page's width; the screen on the scroll view's width.
    const double w = report ? view().bounds().width() : scrollMain_->bounds().width();
    const double cw = std::max(0.0, w - 2 * kMargin);
    // On screen the content starts 10 points down inside the scroll view; the report starts a
    // fixed step above contentTop.
    double y = report ? contentTop() - 26 : 10;
    if (!report)
        y = placeChoices(y, cw);
    y = placeTest(y, cw);
    if (isCompact()) {
        y = placeCompactTable(y, cw);
    } else if (report) {
        y = placeReportGrid(y);
    } else if (const auto beside = placeGridBesideChart(y, w, cw)) {
        if (scrollMain_)
            scrollMain_->setContentSize({w, *beside + 20});
        return;
    } else {
        y = placeGrid(y, w);
    }
    // The grid shows, in its scroll view, unless the compact table stands in for it.
    if (scrollTable_)
        scrollTable_->setHidden(isCompact());
    viewTable_->setHidden(isCompact());
    y = placeChart(y, cw);
    if (scrollMain_)
        scrollMain_->setContentSize({w, y + 20});
}

// The choices: the percentage segment beside its caption, or under it where the width is short.
double TwoWayTabController::placeChoices(double y, double cw) {
    // The caption takes at most 230 points, and the 280-point segment stands beside it only when
    // the rest of the width holds it: with cw = 400, 400 − 230 = 170, so the segment drops 34
    // points under the caption.
    const double caption = std::min(cw, 230.0);
    labelRowCol_->setFrame({kMargin, y, caption, 30});
    if (cw - caption >= 280) {
        segmentPerc_->setFrame({kMargin + caption, y, 280, 30});
    } else {
        y += 34;
        segmentPerc_->setFrame({kMargin, y, std::min(cw, 280.0), 30});
    }
    y += 40;
    // The switch stands to the right of its caption, in the same column as the segment.
    labelIncludeMissing_->setFrame({kMargin, y, caption, 31});
    switchIncludeMissing_->setFrame({kMargin + caption, y, 51, 31});
    return y + 42;
}

// The test's lines, its reading and the stars' legend.
double TwoWayTabController::placeTest(double y, double cw) {
    const bool report = isForOutput();
    const double line = report ? 17 : 24;
    // Hidden lines are skipped and take no room.
    for (ui::Label* label : {labelChiHeadline_.get(), labelChi_.get(), labelP_.get(), labelV_.get()}) {
        if (label->isHidden())
            continue;
        label->setFrame({kMargin, y, cw, line});
        y += line;
    }
    // The reading wraps onto as many lines as long variable names need.
    const double interpretHeight = std::max(line, std::ceil(labelInterpret_->sizeThatFits({cw, 1e6}).height));
    labelInterpret_->setFrame({kMargin, y, cw, interpretHeight});
    y += interpretHeight + 4;
    if (!labelSigLegend_->isHidden()) {
        // On a narrow screen the stars' legend wraps onto a third line.
        const double legendLines = report ? 2 : (cw < 500 ? 3 : 2);
        const double legendLine = report ? 11 : 16;
        labelSigLegend_->setFrame({kMargin, y, cw, legendLines * legendLine});
        y += legendLines * legendLine + 8;
    }
    return y;
}

// The right variable's name, the header strip, then one row per level and the totals.
double TwoWayTabController::placeCompactTable(double y, double cw) {
    stackCompactTable_->setHidden(false);
    // One row per left level and one for the totals.
    const int rows = numberOfRowsInSection(*tableResults_, 0);
    const double headerHeight = 50, nameHeight = 28;
    // The stack holds a 28-point name, a 50-point header strip and the rows: three levels give 28
    // + 50 + 4 × cellHeight().
    stackCompactTable_->setFrame({kMargin, y, cw, nameHeight + headerHeight + rows * cellHeight()});
    labelHeaderRight_->setFrame(
        {kCompactRowHeaderWidth, 0, std::max(0.0, cw - kCompactRowHeaderWidth), nameHeight});
    resulttable::placeUnderHeader(*header_, headerHeight, *tableResults_, cellHeight(), size_t(rows), 0,
                                  nameHeight, cw);
    return y + stackCompactTable_->frame().height() + 16;
}

double TwoWayTabController::placeReportGrid(double y) {
    stackCompactTable_->setHidden(true);
    const gfx::Size grid = viewTable_->bounds().size;
    // The turned headers reach a little above the grid's own top.
    y += 12;
    viewTable_->setFrame({kMargin, y, grid.width, grid.height});
    return y + grid.height + 12;
}

// Where the grid leaves room at its right for the chart, the chart stands beside it, in the first
// screenful with the grid; a wider grid has the chart under it (nothing placed here).
std::optional<double> TwoWayTabController::placeGridBesideChart(double y, double w, double cw) {
    stackCompactTable_->setHidden(true);
    const gfx::Size grid = viewTable_->bounds().size;
    // The room right of the grid, less a margin, must reach kChartBesideWidth: with cw = 1000 and
    // a grid 500 wide, it is 500 − kMargin.
    const double beside = cw - grid.width - kMargin;
    if (viewGraph_->isHidden() || beside < kChartBesideWidth)
        return std::nullopt;
    // The chart takes the room, but no more than 640 points.
    const double chartWidth = std::min(beside, 640.0);
    const double gridHeight = grid.height + kGridTop;
    // The grid's scroll view is exactly as large as its content, so here it does not scroll.
    scrollTable_->setFrame({0, y, grid.width + 2 * kMargin, gridHeight});
    viewTable_->setFrame({kMargin, kGridTop, grid.width, grid.height});
    scrollTable_->setContentSize({grid.width + 2 * kMargin, gridHeight});
    // The chart's top meets the grid's, level with the turned headers.
    const double chartTop = y + kGridTop;
    viewGraph_->setFrame({w - kMargin - chartWidth, chartTop, chartWidth, viewGraph_->bounds().height()});
    scrollTable_->setHidden(false);
    viewTable_->setHidden(false);
    // Whichever of grid and chart reaches lower sets the bottom.
    return std::max(y + gridHeight, chartTop + viewGraph_->frame().height()) + 16;
}

// The grid in its own scroll view across the screen, at most 620 points tall.
double TwoWayTabController::placeGrid(double y, double w) {
    const gfx::Size grid = viewTable_->bounds().size;
    // The grid's scroll view is at most 620 points tall; a taller grid scrolls up and down inside
    // it, a wider one sideways.
    scrollTable_->setFrame({0, y, w, std::min(grid.height + kGridTop, 620.0)});
    viewTable_->setFrame({kMargin, kGridTop, grid.width, grid.height});
    scrollTable_->setContentSize({grid.width + 2 * kMargin, grid.height + kGridTop});
    return y + scrollTable_->frame().height() + 16;
}

double TwoWayTabController::placeChart(double y, double cw) {
    if (viewGraph_->isHidden())
        return y;
    const bool report = isForOutput();
    // A report page has one height: under a tall grid the chart takes what is left of it, down to a least
    // height its ten legend rows still fit.
    const double height =
        report ? std::clamp(QVPDFWriter::kPageHeight - kMargin - y, kLeastReportChart, chartHeight())
               : viewGraph_->bounds().height();
    const double chartWidth = std::min(cw, report ? 440.0 : 640.0);
    viewGraph_->setFrame({kMargin, y, chartWidth, height});
    return y + height + 16;
}

// --- Run

bool TwoWayTabController::isValid(AnalysisError& error) const {
    // Valid only once both variables are chosen.
    return hasVariablePair(error);
}

void TwoWayTabController::showMessage(const std::string& text) {
    if (labelInterpret_)
        labelInterpret_->setText(text);
}

TwoWayTabController::Computation TwoWayTabController::computation() const {
    // The computation reads the variables and the aggregation and missing-value settings from the
    // analysis at run time, and keeps the variables' names with the result so the display shows
    // the names the run used. rows, when given, limits the table to those rows.
    return [](AnalysisRunner::Run& run, Analysis& analysis, const std::optional<std::vector<int64_t>>& rows,
              bool) {
        Results results;
        auto left = analysis.left();
        auto right = analysis.right();
        if (left && right) {
            results.graphData.result = run.model().twoWayTabOfColumn(
                *left, *right, kMostLevels, analysis.twoWayPercAgg(), analysis.includeMissing(), rows);
            results.graphData.leftName = left->name();
            results.graphData.rightName = right->name();
        }
        return results;
    };
}

void TwoWayTabController::displayInitial() {
    AnalysisDetailViewController::displayInitial();
    hideResults(true);
    labelType()->setText(tr("Two way table of:"));
    labelRightVar()->setText(tr("And:"));
    titleChooserPair(*buttonLeft_, *buttonRight_);
    labelSingleTitle()->setText(fileNameOutput());
    // With the percentages off, "None" (3) is selected.
    segmentPerc_->setSelectedSegmentIndex(showsPercentages() ? int(mode()) : 3);
    switchIncludeMissing_->setOn(analysis() && analysis()->includeMissing());
    // The chart shows only for row or column percentages; in cell mode (0) the stacked bars have
    // no records.
    viewGraph_->setHidden(!(showsPercentages() && mode() != 0));
    header_->labelRowHeader().setText(leftName());
    labelHeaderRight_->setText(rightName());
    // Without both variables no earlier table stands for the choices.
    AnalysisError unchosen;
    // A variable left unchosen clears the earlier grid, chart and compact table.
    if (!hasVariablePair(unchosen)) {
        setGraphData({});
        clearGrid();
        viewGraph_->setHidden(true);
        tableResults_->reloadData();
    }
    layoutResults();
}

void TwoWayTabController::displayFinal() {
    const auto& data = graphData();
    if (!data.result) {
        // Nothing computed (an export before the first run ends): the placeholders stay.
        return;
    }
    const TwoWayTableResult& result = *data.result;
    hideResults(false);
    labelChi_->setText(foundation::formatText(tr("Chi-squared = %@"), {testNumberText(result.chisq)}));
    labelP_->setText(pText(result.p));
    labelV_->setText(associationText(result));
    labelInterpret_->setText(interpretation(result.p, data.leftName, data.rightName));
    buildGrid(data);
    // size_t(-1) asks compactItems for the header strip's items.
    header_->setContentArray(compactItems(size_t(-1)));
    tableResults_->reloadData();
    // Laid out first: the chart's title is fitted to the width the chart gets.
    layoutResults();
    showChart(data);
}

// --- The grid

void TwoWayTabController::clearGrid() {
    // The grid views are gathered first and then removed, so the subview list is not changed while
    // being walked. The pooled views stay in their vectors for reuse.
    std::vector<ui::View*> old;
    for (const auto& sub : viewTable_->subviews())
        if (sub->tag() == kTagGrid)
            old.push_back(sub.get());
    for (ui::View* v : old)
        v->removeFromSuperview();
    viewTable_->setFrame({viewTable_->frame().origin.x, viewTable_->frame().origin.y, 0, 0});
    // The counters restart, so the next build takes the pooled views from the start.
    boxesUsed_ = labelsUsed_ = cellsUsed_ = 0;
}

// Each of these hands back the view the grid added at the same turn last time, or a new one; the grid
// sets every property it shows, so a view kept from another table shows nothing of it.
ui::View& TwoWayTabController::nextGridBox(const Rect& frame) {
    // The pool grows only once every kept view is in use.
    if (boxesUsed_ == gridBoxes_.size()) {
        gridBoxes_.push_back(std::make_shared<ui::View>(frame));
        gridBoxes_.back()->setTag(kTagGrid);
    }
    ui::View& box = *gridBoxes_[boxesUsed_++];
    box.setFrame(frame);
    // The box is added again, as clearGrid removed it.
    viewTable_->addSubview(box.shared_from_this());
    return box;
}

ui::Label& TwoWayTabController::nextGridLabel() {
    if (labelsUsed_ == gridLabels_.size()) {
        gridLabels_.push_back(std::make_shared<ui::Label>());
        gridLabels_.back()->setTag(kTagGrid);
    }
    // The label is added to the grid by addHeader, not here.
    return *gridLabels_[labelsUsed_++];
}

TwoWayTabController::GridCell& TwoWayTabController::nextGridCell() {
    if (cellsUsed_ == gridCells_.size()) {
        GridCell cell{std::make_shared<ui::View>(), std::make_shared<ui::Label>(),
                      std::make_shared<ui::Label>()};
        cell.box->setTag(kTagGrid);
        for (ui::Label* line : {cell.count.get(), cell.percent.get()}) {
            line->setTag(kTagGrid);
            line->setTextAlignment(gfx::TextAlignment::Right);
        }
        // The count label always stays in its box; the percent label is added or removed by
        // addCell.
        cell.box->addSubview(cell.count);
        gridCells_.push_back(std::move(cell));
    }
    return gridCells_[cellsUsed_++];
}

void TwoWayTabController::addHeader(const Rect& frame, const std::string& text, const gfx::Color& color,
                                    bool turned, bool bordered, std::optional<gfx::TextAlignment> alignment) {
    ui::Label& label = nextGridLabel();
    // Placed by its bounds and centre under its turn: the frame it stands in before being turned.
    label.setTransform(turned ? gfx::AffineTransform::rotation(-std::numbers::pi / 4)
                              : gfx::AffineTransform::identity());
    label.setBounds({0, 0, frame.width(), frame.height()});
    label.setCenter({frame.midX(), frame.midY()});
    label.setText(text);
    label.setFont(fontTable());
    label.setBackgroundColor(color);
    // Turned headers default to left alignment, plain ones to right alignment.
    label.setTextAlignment(alignment.value_or(turned ? gfx::TextAlignment::Left : gfx::TextAlignment::Right));
    if (bordered)
        setBorder(label, 1.0);
    else
        label.layer().setBorderWidth(0);
    viewTable_->addSubview(label.shared_from_this());
}

void TwoWayTabController::addCell(double x, double y, const std::string& count,
                                  const std::optional<double>& share) {
    const double cw = cellWidth(), ch = cellHeight();
    GridCell& cell = nextGridCell();
    cell.box->setFrame({x, y, cw, ch});
    setBorder(*cell.box, 1.0);
    // The numbers keep clear of the right border.
    const double inner = std::max(1.0, cw - cellPadding());
    auto line = [&](ui::Label& label, const std::string& text, double top) {
        label.setFrame({0, top, inner, ch / 2});
        label.setText(text);
        // A number is never cut: a wide one gets a smaller type.
        label.setFont(fittingFont(text, fontTable(), inner));
    };
    line(*cell.count, count, 0);
    if (share) {
        line(*cell.percent, percentText(*share), ch / 2);
        // The percent label is added only once; a cell reused without a share loses it.
        if (!cell.percent->superview())
            cell.box->addSubview(cell.percent);
    } else {
        cell.percent->removeFromSuperview();
    }
    viewTable_->addSubview(cell.box);
}

void TwoWayTabController::buildGrid(const TwoWayGraphData& data) {
    clearGrid();
    const TwoWayTableResult& result = *data.result;
    const size_t nA = result.arrayA.levels.size(), nB = result.arrayB.levels.size();
    // y0 is the top of the first data row; the level strip and the headers stand above it.
    const double y0 = yOffset(), W = rowHeaderWidth(), cw = cellWidth(), ch = cellHeight(),
                 hw = colHeaderWidth(), hh = colHeaderHeight();
    const double turnedTop = y0 - colHeaderWidth() / 2.0;
    const bool percentages = showsPercentages();
    auto percent = [&](double share) { return percentages ? std::optional<double>(share) : std::nullopt; };

    // The level strip spans the value columns and the total column: cw × (nB + 1).
    nextGridBox({W, y0 - 20, cw + cw * double(nB), 20}).setBackgroundColor(kLevelColor);
    // The left variable's name in its box: the turned right name covers the box's right end, from where
    // it stands, so a long name ends (cut) before it rather than running under the other's first letters.
    nextGridBox({0, y0 - ch, W, ch}).setBackgroundColor(kHeaderColor);
    addHeader({0, y0 - ch, W - 0.8 * cw, ch}, data.leftName, kHeaderColor, false, false,
              gfx::TextAlignment::Left);
    addHeader({W - 0.8 * cw, turnedTop, hw, hh}, data.rightName, kHeaderColor, true, false);
    addHeader({0, y0 + double(nA) * ch, W, ch}, tr("Total"), kLevelColor, false, true);
    // The total column's turned header stands 0.2 of a column into its column, as the level
    // headers do.
    addHeader({W + (double(nB) + 0.2) * cw, turnedTop, hw, hh}, tr("Total"), kLevelColor, true, false);
    for (size_t i = 0; i < nA; ++i) {
        for (size_t j = 0; j < nB; ++j) {
            // The column headers and the column totals are added with the first row; a table
            // without left levels gets neither.
            if (i == 0) {
                addHeader({W + (double(j) + 0.2) * cw, turnedTop, hw, hh},
                          TwoWayStackedBars::levelName(result.arrayB.levels[j]), kLevelColor, true, false);
                addCell(W + double(j) * cw, y0 + double(nA) * ch,
                        countText(entryOrZero(result.arrayB.counts, j)) + " ",
                        percent(entryOrZero(result.percsB, j)));
            }
            // A row or column the result lacks counts as zero.
            const int64_t count = i < result.freqs.size() ? entryOrZero(result.freqs[i], j) : 0;
            const double share = i < result.percs.size() ? entryOrZero(result.percs[i], j) : 0.0;
            addCell(W + double(j) * cw, y0 + double(i) * ch, countText(count) + " ", percent(share));
        }
        addHeader({0, y0 + double(i) * ch, W, ch}, TwoWayStackedBars::levelName(result.arrayA.levels[i]),
                  kLevelColor, false, true);
        addCell(W + double(nB) * cw, y0 + double(i) * ch, countText(entryOrZero(result.arrayA.counts, i)),
                percent(entryOrZero(result.percsA, i)));
    }
    // The grand total comes from sumTotal, rounded to a whole count, with a share of 100%.
    addCell(W + double(nB) * cw, y0 + double(nA) * ch, countText(int64_t(std::llround(result.sumTotal))),
            percent(1.0));
    // Views a larger table had and this one does not use go.
    gridBoxes_.resize(boxesUsed_);
    gridLabels_.resize(labelsUsed_);
    gridCells_.resize(cellsUsed_);

    // The grid's extent: the last turned header reaches furthest right, the first ones highest.
    const double reach = (hw + hh) * std::numbers::sqrt2 / 4;
    // The width is the larger of the last turned header's reach and the total column's right edge:
    // with W = 150, cw = 60, nB = 3, hw = 100 and hh = 30, 150 + 192 + 50 + 46 = 438 exceeds 150 +
    // 240 = 390.
    const double width = std::max(W + (double(nB) + 0.2) * cw + hw / 2 + reach, W + (double(nB) + 1) * cw);
    // The height covers the rows above y0, every level's row and the totals row.
    viewTable_->setFrame({viewTable_->frame().origin.x, viewTable_->frame().origin.y, std::ceil(width),
                          y0 + (double(nA) + 1) * ch});
}

// --- The chart

void TwoWayTabController::showChart(const TwoWayGraphData& data) {
    const TwoWayTableResult& result = *data.result;
    const int64_t m = mode();
    source_->setTable(result, m);
    const gfx::Font titleFont = gfx::Font::system(isForOutput() ? 9 : 13);
    // The title may take the chart's width less 80 points, but at least 40.
    const double across = std::max(40.0, viewGraph_->bounds().width() - 80);
    // The x axis is titled by the variable whose levels form the bars; in cell mode it has no
    // title.
    const std::string name = m == 2 ? data.rightName : m == 1 ? data.leftName : std::string();
    const double room = TwoWayStackedBars(result, m).draw(
        *graph_, source_, fittedTitle(name, across, titleFont), isForOutput());
    // The chart grows by its legend's room, so many levels do not squeeze the bars.
    const Rect frame = viewGraph_->frame();
    // Only on screen. A difference of half a point or less is let stand; layoutResults does not
    // draw the chart, so the relayout happens once.
    if (!isForOutput() && std::fabs(frame.height() - (chartHeight() + room)) > 0.5) {
        viewGraph_->setFrame({frame.origin.x, frame.origin.y, frame.width(), chartHeight() + room});
        layoutResults();
    }
}

// --- The compact table

std::vector<Value> TwoWayTabController::compactItems(size_t row) const {
    std::vector<Value> items;
    const auto& data = graphData();
    if (!data.result)
        return items;
    const TwoWayTableResult& r = *data.result;
    const size_t nA = r.arrayA.levels.size(), nB = r.arrayB.levels.size();
    // The header strip: the levels' names and "Total".
    if (row == size_t(-1)) {
        for (const auto& level : r.arrayB.levels)
            items.emplace_back(TwoWayStackedBars::levelName(level));
        items.emplace_back(tr("Total"));
        return items;
    }
    const bool percentages = showsPercentages();
    auto item = [&](const std::string& count, double share) {
        // With percentages on, the count and its percentage share one item on two lines, which
        // configureCell splits at the line break.
        items.emplace_back(percentages ? count + "\n" + percentText(share) : count);
    };
    for (size_t j = 0; j < nB; ++j) {
        // Rows past the levels are the totals row, made from the right variable's margins.
        if (row < nA)
            item(countText(entryOrZero(r.freqs[row], j)) + " ", entryOrZero(r.percs[row], j));
        else
            item(countText(entryOrZero(r.arrayB.counts, j)) + " ", entryOrZero(r.percsB, j));
    }
    if (row < nA)
        item(countText(entryOrZero(r.arrayA.counts, row)), entryOrZero(r.percsA, row));
    else
        item(countText(int64_t(std::llround(r.sumTotal))), 1.0);
    return items;
}

int TwoWayTabController::numberOfRowsInSection(ui::TableView& tableView, int) {
    // The header strip and any other table get no rows from here.
    if (&tableView != tableResults_.get() || !graphData().result)
        return 0;
    return int(graphData().result->arrayA.levels.size()) + 1;
}

double TwoWayTabController::heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath) {
    return tableView.tag() == kTagResults ? cellHeight() : -1;
}

std::shared_ptr<ui::TableViewCell> TwoWayTabController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              ui::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell", indexPath);
    auto* row = dynamic_cast<HorizontalTableView*>(cell->contentView().viewWithTag(kTagRow));
    if (!row || !graphData().result)
        return cell;
    const auto& levels = graphData().result->arrayA.levels;
    const auto index = size_t(indexPath.row);
    // The row is sized to the table's current width before it is filled.
    row->setFrame({0, 0, tableView.bounds().width(), double(cellHeight())});
    row->labelRowHeader().setText(index < levels.size() ? TwoWayStackedBars::levelName(levels[index])
                                                        : tr("Total"));
    row->setContentArray(compactItems(index));
    // A new row starts where the others stand.
    row->horizontalTable().setContentOffset(header_->horizontalTable().contentOffset(), false);
    return cell;
}

void TwoWayTabController::layoutCell(ui::TableViewCell& cell, ui::TableView& table) {
    // The header strip gets one centred two-line name per column; a compact row gets a bordered
    // box with the count above the percentage.
    const bool header = resulttable::isHeaderStrip(table);
    const double width = kCompactColumnWidth, height = header ? 50 : double(cellHeight());
    if (header) {
        auto label = std::make_shared<ui::Label>(Rect{0, 0, width, height});
        label->setTag(kTagCount);
        label->setFont(gfx::Font::system(12));
        label->setNumberOfLines(2);
        label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setBackgroundColor(kLevelColor);
        setBorder(*label, 0.5);
        cell.contentView().addSubview(label);
        return;
    }
    auto box = std::make_shared<ui::View>(Rect{0, 0, width, height});
    setBorder(*box, 0.5);
    box->setBackgroundColor(gfx::Color::white());
    for (int tag : {kTagCount, kTagPercent}) {
        auto label = std::make_shared<ui::Label>(
            Rect{0, tag == kTagCount ? 0 : height / 2, width - cellPadding(), height / 2});
        label->setTag(tag);
        label->setFont(gfx::Font::system(14));
        label->setTextAlignment(gfx::TextAlignment::Right);
        box->addSubview(label);
    }
    cell.contentView().addSubview(box);
}

void TwoWayTabController::configureCell(ui::TableViewCell& cell, const Value& item, ui::TableView& table) {
    const std::string& text = item.string();
    auto* count = dynamic_cast<ui::Label*>(cell.contentView().viewWithTag(kTagCount));
    auto* percent = dynamic_cast<ui::Label*>(cell.contentView().viewWithTag(kTagPercent));
    const bool header = resulttable::isHeaderStrip(table);
    // A header cell, or a cell without a percent label, shows the whole item in its one label.
    if (header || !percent) {
        if (count) {
            count->setText(text);
            // A short name of one word a little wider than its cell gets a smaller type rather than a
            // break inside it; a longer one is cut.
            if (header) {
                const gfx::Font fitted =
                    fittingFont(text, gfx::Font::system(12), count->bounds().width() - 2);
                const bool oneWord = text.find(' ') == std::string::npos;
                // The fitted font is used only for one word and only down to 9 points; otherwise
                // the label keeps 12 points and cuts the text.
                count->setFont(oneWord && fitted.size() >= 9 ? fitted : gfx::Font::system(12));
            }
        }
        return;
    }
    // Without a line break the count takes the whole text and the percent label is emptied.
    const size_t split = text.find('\n');
    const std::string first = text.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : text.substr(split + 1);
    if (count) {
        count->setText(first);
        count->setFont(fittingFont(first, gfx::Font::system(14), count->bounds().width()));
    }
    percent->setText(second);
}

void TwoWayTabController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Scrolling the strip or the rows keeps the other at the same sideways offset.
    resulttable::scrollTogether(scrollView, header_.get(), tableResults_.get());
}

// --- Output

std::shared_ptr<AnalysisDetailViewController> TwoWayTabController::viewControllerForOutput() const {
    // Reports use the page subclass and its metrics.
    return std::make_shared<TwoWayTabController_PDF>();
}

std::string TwoWayTabController::fileNameOutput() const {
    return foundation::formatText(tr("Two way table of frequencies for %@ and %@"),
                                  {leftName(), rightName()});
}

void TwoWayTabController::writeCSVLines(CHCSVWriter& writer) {
    using Field = CHCSVWriter::Field;
    writeCSVHeading(writer);
    const TwoWayTableResult empty;
    // Without a result an empty one is written: the test lines read "not available", and only the
    // header and totals lines follow.
    const TwoWayTableResult& r = graphData().result ? *graphData().result : empty;
    // Full values; where the test is not defined, the words the screen shows.
    auto full = [](double x) { return std::isnan(x) ? Field(testNumberText(x)) : Field(x); };
    writer.writeLineOfFields({Field(tr("Chi-squared")), full(r.chisq)});
    writer.writeLineOfFields({Field(tr("p")), full(r.p)});
    if (isTwoByTwo(r))
        writer.writeLineOfFields({Field(tr("Phi")), Field(testNumberText(r.phi))});
    else
        writer.writeLineOfFields({Field(tr("Cramer's V")), Field(testNumberText(r.v))});
    // An empty line divides the test from the table.
    writer.finishLine();
    writer.writeLineOfFields({Field(rightName())});
    std::vector<Field> head{Field(leftName())};
    for (const auto& level : r.arrayB.levels)
        head.emplace_back(TwoWayStackedBars::levelName(level));
    head.emplace_back(tr("Total"));
    writer.writeLineOfFields(head);
    for (size_t i = 0; i < r.arrayA.levels.size(); ++i) {
        std::vector<Field> line{Field(TwoWayStackedBars::levelName(r.arrayA.levels[i]))};
        for (size_t j = 0; j < r.arrayB.levels.size(); ++j)
            line.emplace_back(i < r.freqs.size() ? entryOrZero(r.freqs[i], j) : int64_t(0));
        line.emplace_back(entryOrZero(r.arrayA.counts, i));
        writer.writeLineOfFields(line);
    }
    std::vector<Field> totals{Field(tr("Total"))};
    // Each right level's total, then the rounded grand total.
    for (int64_t c : r.arrayB.counts)
        totals.emplace_back(c);
    totals.emplace_back(int64_t(std::llround(r.sumTotal)));
    writer.writeLineOfFields(totals);
}
