// The grouped-summary screen's layout, run, texts, table, charts and exports.
#include "analysis/TabSummarizeViewController.h"

#include "analysis/ChartRanges.h"
#include "analysis/FitScreenParts.h"
#include "analysis/QVPDFWriter.h"
#include "analysis/ResultTable.h"
#include "analysis/ResultsScrollView.h"
#include "analysis/ScreenParts.h"
#include "analysis/TwoWayTabController.h"
#include "analysis/VariableDetailCharts.h"
#include "model/Codes.h"
#include "platform/foundation/IcuText.h"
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
#include <limits>
#include <numbers>

using fitparts::axesOf;
using fitparts::blackText;
using fitparts::fittingFont;
using fitparts::lineOf;
using fitparts::range;
using fitparts::spaceOf;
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

// The most groups a summary shows; the others are merged into one.
constexpr uint64_t kMostGroups = 20;
constexpr size_t kValueColumns = 8;
// A level's name on the chart: whole up to this many characters, otherwise cut in the middle with "…"
// (levels often differ only at their end, as "district number 1" and "district number 2" do).
constexpr size_t kGroupNameCharacters = 18;
// The box chart's plot area below its legend.
constexpr double kBoxChartTop = 12;

// The pieces of a box plot, each a bar between two of a group's percentiles: the box in two halves
// meeting at the median, the whiskers out to the extremes, and their end marks (bars of no length whose
// outline draws the mark). Widths in groups (one apart).
struct BoxPiece {
    const char* id;
    double tip, base, width;
};
constexpr BoxPiece kBoxPieces[] = {{"topBox", 75, 50, 0.6},          {"bottomBox", 50, 25, 0.6},
                                   {"topWhisker", 100, 75, 0.004},   {"bottomWhisker", 25, 0, 0.004},
                                   {"topWhiskerTip", 100, 100, 0.3}, {"bottomWhiskerTip", 0, 0, 0.3}};

const BoxPiece* boxPiece(const Value& id) {
    if (id.kind() != Value::Kind::String)
        return nullptr;
    for (const BoxPiece& piece : kBoxPieces)
        if (id.string() == piece.id)
            return &piece;
    return nullptr;
}

bool isBoxBody(const BoxPiece& piece) {
    return piece.width > 0.5;
}

std::string chartLabel(const std::string& level) {
    return foundation::truncatedInMiddle(level, kGroupNameCharacters);
}

} // namespace

// --- Chart records: the box plots' pieces by name, one record per group; the density curves by the
// group's index, one record per point.

class TabSummarizeViewController::ChartSource : public CPTBarPlotDataSource {
  public:
    void setResult(std::optional<GroupSummaryResult> result, bool report) {
        result_ = std::move(result);
        report_ = report;
    }

    uint64_t numberOfRecordsForPlot(CPTPlot& plot) override {
        if (!result_)
            return 0;
        const Value& id = plot.identifier();
        if (boxPiece(id))
            return result_->summary.size();
        if (const auto* group = groupOf(id))
            return group->density.size();
        return 0;
    }

    std::optional<double> doubleForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override {
        if (!result_)
            return std::nullopt;
        const Value& id = plot.identifier();
        if (const BoxPiece* piece = boxPiece(id)) {
            if (idx >= result_->summary.size())
                return std::nullopt;
            if (field == CPTBarPlotFieldBarLocation)
                return double(idx);
            const GroupSummaryEntry& entry = result_->summary[idx];
            // A group without values has no box.
            const double percentile = field == CPTBarPlotFieldBarTip ? piece->tip : piece->base;
            const auto at = entry.median.find(percentile);
            return entry.obs > 0 && at != entry.median.end() ? at->second : NAN;
        }
        if (const auto* group = groupOf(id)) {
            if (idx >= group->density.size())
                return std::nullopt;
            return field == CPTScatterPlotFieldX ? group->density[idx].x : group->density[idx].y;
        }
        return std::nullopt;
    }

    std::optional<Value> numberForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override {
        if (auto v = doubleForPlot(plot, field, idx); v && std::isfinite(*v))
            return Value(*v);
        return std::nullopt;
    }

    // Each group's box in its own colour: a light fill and the colour's outline.
    std::optional<std::shared_ptr<CPTFill>> barFillForBarPlot(CPTBarPlot& plot, uint64_t idx) override {
        const BoxPiece* piece = boxPiece(plot.identifier());
        if (!piece || !isBoxBody(*piece))
            return CPTFill::fillWithColor(CPTColor::clearColor());
        return CPTFill::fillWithColor(
            CPTColor::colorWithCGColor(colorOfGroup(size_t(idx)))->colorWithAlphaComponent(0.25));
    }

    std::optional<std::shared_ptr<CPTLineStyle>> barLineStyleForBarPlot(CPTBarPlot&, uint64_t idx) override {
        return lineOf(colorOfGroup(size_t(idx)), report_ ? 1.0 : 1.5);
    }

  private:
    const GroupSummaryEntry* groupOf(const Value& id) const {
        if (!id.isNumber())
            return nullptr;
        const int64_t k = id.toInt64();
        return k >= 0 && size_t(k) < result_->summary.size() ? &result_->summary[size_t(k)] : nullptr;
    }

    std::optional<GroupSummaryResult> result_;
    bool report_ = false;
};

TabSummarizeViewController::TabSummarizeViewController() : source_(std::make_shared<ChartSource>()) {}
TabSummarizeViewController::~TabSummarizeViewController() = default;

// --- Texts

TabSummarizeViewController::DegreesOfFreedom
TabSummarizeViewController::degreesOfFreedom(const GroupSummaryResult& result) {
    DegreesOfFreedom df;
    int64_t values = 0;
    for (const auto& group : result.summary) {
        if (group.obs == 0)
            continue;
        ++df.groups;
        values += int64_t(group.obs);
    }
    df.between = std::max<int64_t>(df.groups - 1, 0);
    df.within = std::max<int64_t>(values - df.groups, 0);
    return df;
}

std::string TabSummarizeViewController::testText(const GroupSummaryResult& result) {
    return foundation::formatText(tr("F = %@, %@"),
                                  {Model::stringFromNumber(result.F), TwoWayTabController::pText(result.p)});
}

std::string TabSummarizeViewController::degreesText(const DegreesOfFreedom& df) {
    return foundation::formatText(tr("Degrees of freedom: %@ between groups, %@ within groups"),
                                  {std::to_string(df.between), std::to_string(df.within)});
}

std::string TabSummarizeViewController::interpretation(const GroupSummaryResult& result,
                                                       const std::string& summarised,
                                                       const std::string& grouping, bool binary) {
    const DegreesOfFreedom df = degreesOfFreedom(result);
    if (df.groups < 2)
        return foundation::formatText(tr("Fewer than two groups of %@ have values of %@ under the filters."),
                                      {grouping, summarised});
    if (std::isnan(result.p)) {
        if (df.within == 0)
            return tr("The test cannot be made: every group has a single value, so there is no spread within "
                      "the groups to compare the means with.");
        return tr("The test cannot be made: all the values are equal, so there is no spread to compare.");
    }
    const bool differ = result.p < 0.05;
    if (binary)
        return foundation::formatText(differ ? tr("Proportion of %@ is significantly different by %@")
                                             : tr("Proportion of %@ is not significantly different by %@"),
                                      {summarised, grouping});
    return foundation::formatText(differ ? tr("Mean of %@ is significantly different by %@")
                                         : tr("Mean of %@ is not significantly different by %@"),
                                  {summarised, grouping});
}

std::vector<std::string> TabSummarizeViewController::columnTitles() {
    return {tr("Level"), tr("Obs"),    tr("Mean"), tr("Std Dev"), tr("Minimum"),
            tr("25%"),   tr("Median"), tr("75%"),  tr("Maximum")};
}

double TabSummarizeViewController::timeScaleOf(const GroupSummaryResult& result) {
    double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
    for (const auto& group : result.summary)
        if (group.obs > 0) {
            low = std::min(low, group.botwhisker);
            high = std::max(high, group.topwhisker);
        }
    return high >= low ? high - low : 0;
}

std::vector<std::string> TabSummarizeViewController::rowTexts(const GroupSummaryEntry& entry,
                                                              VariableType type, double timeScale) {
    std::vector<std::string> texts{std::to_string(entry.obs)};
    constexpr unsigned kDigits = 7;
    auto value = [&](double x) -> std::string {
        if (!std::isfinite(x))
            return "";
        return type == VariableType::Date
                   ? Model::stringFromNumber(x, storedCode(VariableType::Date), kDigits, timeScale)
                   : Model::stringFromNumber(x, kDigits);
    };
    auto percentile = [&](double p) {
        const auto at = entry.median.find(p);
        return at == entry.median.end() ? std::string() : value(at->second);
    };
    if (entry.obs == 0) {
        texts.resize(kValueColumns);
        return texts;
    }
    texts.push_back(value(entry.mean));
    // One value has no spread: a blank, not "NaN".
    texts.push_back(!std::isfinite(entry.sd) ? std::string()
                    : type == VariableType::Date
                        ? Model::stringFromDifferenceNumber(entry.sd, storedCode(VariableType::Date), kDigits)
                        : Model::stringFromNumber(entry.sd, kDigits));
    for (double p : {0.0, 25.0, 50.0, 75.0, 100.0})
        texts.push_back(percentile(p));
    return texts;
}

gfx::Color TabSummarizeViewController::colorOfGroup(size_t k) {
    // Hues a golden turn apart, so that neighbours differ most; every other one darker. Twenty groups
    // get twenty colours.
    const double hue = std::fmod(double(k) * 0.618033988749895 + 0.6, 1.0) * 6;
    const double value = k % 2 ? 0.62 : 0.85, saturation = 0.8;
    const double c = value * saturation, x = c * (1 - std::fabs(std::fmod(hue, 2) - 1)), m = value - c;
    double r = 0, g = 0, b = 0;
    switch (int(hue)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    return {r + m, g + m, b + m, 1};
}

// --- Metrics and choices

bool TabSummarizeViewController::isCompact() const {
    return !isForOutput() && traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
}
double TabSummarizeViewController::rowHeaderWidth() const {
    if (isCompact())
        return 125;
    // Where the whole table fits in one band the levels' column takes the room to spare, up to twice
    // its width: long level names are cut less.
    constexpr double least = 150;
    const double spare = tableWidth() - double(kValueColumns) * colWidth();
    return spare > least ? std::min(spare, 2 * least) : least;
}
double TabSummarizeViewController::colWidth() const {
    return isCompact() ? 70 : 92;
}
double TabSummarizeViewController::rowHeight() const {
    return isCompact() ? 26 : 30;
}
double TabSummarizeViewController::tableFontSize() const {
    return isCompact() ? 13 : 15;
}

bool TabSummarizeViewController::isBox() const {
    if (isBox_)
        return *isBox_;
    return !analysis() || analysis()->twoWayPercDisplay() == 0;
}

void TabSummarizeViewController::changeChart(ui::SegmentedControl& sender) {
    if (!analysis())
        return;
    const int index = sender.selectedSegmentIndex();
    if (index < 0 || index > 1)
        return;
    analysis()->setTwoWayPercDisplay(index);
    if (model())
        model()->saveContext();
    viewWillAppear(true);
}

// --- Views

void TabSummarizeViewController::loadView() {
    AnalysisDetailViewController::loadView();
    auto& root = view();
    const double w = root.bounds().width();
    const bool report = isForOutput();
    const double body = report ? 12 : 15, heading = report ? 14 : 17;

    // The variable choosers sit on the frame's caption line, "By:" between them.
    addChooserPair(buttonLeft_, buttonRight_, 40);

    segmentChart_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{}, Rect{0, 0, 240, 30});
    segmentChart_->setIdentifier("segmentChart");
    labelTestHeadline_ = makeFlexibleLabel("labelTestHeadline", heading, true);
    labelF_ = makeFlexibleLabel("labelF", body);
    labelDF_ = makeWrappingLabel("labelDF", body);
    labelInterpret_ = makeWrappingLabel("labelInterpret", body);
    labelSigLegend_ = makeWrappingLabel("labelSigLegend", report ? 9 : 12);
    labelChart_ = makeFlexibleLabel("labelChart", heading, true);
    labelChart_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);

    tableResults_ = resulttable::makeTable();

    viewGraph_ =
        std::make_shared<CPTGraphHostingView>(Rect{0, 0, std::min(w - 2 * kMargin, 640.0), chartHeight()});
    viewGraph_->setIdentifier("viewGraph");
    viewGraph_->setClipsToBounds(true);

    // On screen the results scroll under the fixed title lines; the report, whose writer leaves scroll
    // views out, holds them on its page directly.
    ui::View* parent = &root;
    if (!report) {
        scrollMain_ = ResultsScrollView::addTo(
            root, Rect{0, contentTop(), w, std::max(0.0, root.bounds().height() - contentTop())},
            "scrollMain", [this] { layoutResults(); });
        parent = scrollMain_.get();
    }
    for (const auto& v : std::initializer_list<ui::View::Ptr>{tableResults_, labelTestHeadline_, labelF_,
                                                              labelDF_, labelInterpret_, labelSigLegend_,
                                                              segmentChart_, labelChart_, viewGraph_})
        parent->addSubview(v);
    // The report shows the chart chosen, not the control that chose it.
    segmentChart_->setHidden(report);
    layoutResults();
}

void TabSummarizeViewController::viewDidLoad() {
    AnalysisDetailViewController::viewDidLoad();
    for (const char* title : {"Box Plot", "Density"})
        segmentChart_->insertSegmentWithTitle(tr(title), segmentChart_->numberOfSegments());
    segmentChart_->addTarget(ui::ValueChanged, [this](ui::Control& sender) {
        changeChart(static_cast<ui::SegmentedControl&>(sender));
    });
    labelTestHeadline_->setText(tr("One-way analysis of variance:"));
    labelSigLegend_->setText(fitparts::significanceLegend());

    tableResults_->registerCellFactory("Row", [](const std::string& id) {
        return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    });
    tableResults_->setDataSource(this);
    tableResults_->setTableDelegate(this);
    buildGraph();
}

void TabSummarizeViewController::buildGraph() {
    const bool report = isForOutput();
    graph_ = fitparts::makeGraph(
        viewGraph_->bounds().size,
        {.top = kBoxChartTop, .right = 14, .bottom = 40, .left = variableDetailCharts::kLeftPadding});
    fitparts::useBlackAxes(*graph_, report ? 8 : 11, report ? 9 : 13);
    viewGraph_->setHostedGraph(graph_);
}

void TabSummarizeViewController::hideResults(bool hide) {
    for (ui::View* v : std::initializer_list<ui::View*>{
             tableResults_.get(), labelTestHeadline_.get(), labelF_.get(), labelDF_.get(),
             labelSigLegend_.get(), segmentChart_.get(), labelChart_.get(), viewGraph_.get()})
        v->setHidden(hide);
    if (isForOutput())
        segmentChart_->setHidden(true);
}

double TabSummarizeViewController::tableWidth() const {
    // The view is loaded before there are rows to lay out.
    auto& self = const_cast<TabSummarizeViewController&>(*this);
    const double w =
        isForOutput() || !scrollMain_ ? self.view().bounds().width() : scrollMain_->bounds().width();
    return std::max(0.0, w - 2 * kMargin);
}

std::vector<std::vector<size_t>> TabSummarizeViewController::bands() const {
    const double room = tableWidth() - rowHeaderWidth();
    const auto fits = size_t(std::max(1.0, std::floor(room / colWidth())));
    std::vector<std::vector<size_t>> out;
    auto band = [&](size_t from, size_t to) {
        std::vector<size_t> columns;
        for (size_t c = from; c < to; ++c)
            columns.push_back(c);
        out.push_back(std::move(columns));
    };
    if (fits >= kValueColumns) {
        band(0, kValueColumns);
        return out;
    }
    // Two bands where they fit: the count, mean and spread, then the five numbers the box plot draws.
    if (fits >= 5) {
        band(0, 3);
        band(3, kValueColumns);
        return out;
    }
    const size_t count = (kValueColumns + fits - 1) / fits;
    const size_t each = (kValueColumns + count - 1) / count;
    for (size_t from = 0; from < kValueColumns; from += each)
        band(from, std::min(kValueColumns, from + each));
    return out;
}

// Frames of the result views for the width they have, one under another, hidden ones taking no room:
// on screen the table, the test and the chart; on the report page the test and the chart above the
// table, which alone runs on over further pages.
void TabSummarizeViewController::layoutResults() {
    const bool report = isForOutput();
    const double w = report ? view().bounds().width() : scrollMain_->bounds().width();
    const double cw = std::max(0.0, w - 2 * kMargin);
    const double line = report ? 17 : 24;
    double y = report ? contentTop() - 26 : 10;
    auto place = [&](ui::View& v, double height) {
        v.setFrame({kMargin, y, cw, height});
        y += height;
    };
    auto table = [&] {
        if (tableResults_->isHidden())
            return;
        const int rows = numberOfRowsInSection(*tableResults_, 0);
        double width = rowHeaderWidth();
        for (const auto& band : bands())
            width = std::max(width, rowHeaderWidth() + double(band.size()) * colWidth());
        const double height = double(rows) * rowHeight() + double(bands().size() - 1) * bandGap();
        tableResults_->setFrame({kMargin, y, std::min(cw, width), height});
        y += height + 12;
    };
    auto test = [&] {
        for (ui::Label* label : {labelTestHeadline_.get(), labelF_.get()})
            if (!label->isHidden())
                place(*label, line);
        if (!labelDF_->isHidden())
            place(*labelDF_, std::max(line, std::ceil(labelDF_->sizeThatFits({cw, 1e6}).height)));
        // The reading, or the message, wraps onto as many lines as long names need.
        place(*labelInterpret_, std::max(line, std::ceil(labelInterpret_->sizeThatFits({cw, 1e6}).height)));
        y += 4;
        if (!labelSigLegend_->isHidden()) {
            place(*labelSigLegend_, std::ceil(labelSigLegend_->sizeThatFits({cw, 1e6}).height));
            y += 10;
        }
    };
    auto chart = [&] {
        if (viewGraph_->isHidden())
            return;
        if (!segmentChart_->isHidden()) {
            segmentChart_->setFrame({kMargin, y, std::min(cw, 240.0), 30});
            y += 38;
        }
        place(*labelChart_, line);
        y += 2;
        const double width = std::min(cw, report ? cw : 720.0);
        viewGraph_->setFrame({kMargin, y, width, viewGraph_->bounds().height()});
        y += viewGraph_->bounds().height() + 16;
    };
    if (report) {
        test();
        chart();
        table();
        return;
    }
    table();
    test();
    chart();
    scrollMain_->setContentSize({w, y + 20});
}

// --- Run

bool TabSummarizeViewController::isValid(AnalysisError& error) const {
    auto left = analysis() ? analysis()->left() : nullptr;
    if (!left) {
        error = {errorDomain, -1, tr("Choose a variable to summarise.")};
        return false;
    }
    if (!analysis()->right()) {
        error = {errorDomain, -1, tr("Choose a variable to group by.")};
        return false;
    }
    // A type changed since the variable was chosen: its texts would be read as what they are not.
    const VariableType type = left->variableType();
    if (type != VariableType::Numeric && type != VariableType::Date && type != VariableType::Binary) {
        error = {
            errorDomain, -1,
            foundation::formatText(tr("%@ is not numeric, a date or binary: choose a variable to summarise."),
                                   {left->name()})};
        return false;
    }
    return true;
}

void TabSummarizeViewController::showMessage(const std::string& text) {
    if (labelInterpret_)
        labelInterpret_->setText(text);
}

TabSummarizeViewController::Computation TabSummarizeViewController::computation() const {
    return [](AnalysisRunner::Run& run, Analysis& analysis, const std::optional<std::vector<int64_t>>& rows,
              bool) {
        Results results;
        auto summarised = analysis.left();
        auto grouping = analysis.right();
        if (summarised && grouping) {
            results.graphData.result = run.model().tabColumn(*grouping, *summarised, kMostGroups, rows);
            results.graphData.type = summarised->variableType();
        }
        return results;
    };
}

void TabSummarizeViewController::displayInitial() {
    AnalysisDetailViewController::displayInitial();
    hideResults(true);
    labelType()->setText(tr("Summaries of:"));
    labelRightVar()->setText(tr("By:"));
    titleChooserPair(*buttonLeft_, *buttonRight_);
    labelSingleTitle()->setText(fileNameOutput());
    segmentChart_->setSelectedSegmentIndex(isBox() ? 0 : 1);
    // Without both variables no earlier result stands for the choices.
    if (!analysis() || !analysis()->left() || !analysis()->right()) {
        setGraphData({});
        source_->setResult(std::nullopt, isForOutput());
    }
    tableResults_->reloadData();
    layoutResults();
}

void TabSummarizeViewController::displayFinal() {
    const auto& data = graphData();
    if (!data.result) {
        // Nothing computed (an export before the first run ends): the placeholders stay.
        return;
    }
    const GroupSummaryResult& result = *data.result;
    const DegreesOfFreedom df = degreesOfFreedom(result);
    hideResults(false);
    tableResults_->setHidden(result.summary.empty());
    // Fewer than two groups with values: nothing to test or to draw side by side, but the groups'
    // figures still show.
    const bool tested = df.groups >= 2;
    const bool testable = tested && !std::isnan(result.p);
    for (ui::View* v : {(ui::View*)labelTestHeadline_.get(), (ui::View*)labelDF_.get()})
        v->setHidden(!tested);
    labelF_->setHidden(!testable);
    labelSigLegend_->setHidden(!testable);
    for (ui::View* v : {(ui::View*)viewGraph_.get(), (ui::View*)labelChart_.get()})
        v->setHidden(df.groups == 0);
    segmentChart_->setHidden(isForOutput() || df.groups == 0);
    labelF_->setText(testText(result));
    labelDF_->setText(degreesText(df));
    labelInterpret_->setText(
        interpretation(result, leftName(), rightName(), data.type == VariableType::Binary));
    tableResults_->reloadData();
    // Laid out first: the chart's labels are fitted to the width the chart gets.
    layoutResults();
    if (!viewGraph_->isHidden())
        showChart();
}

// --- The table

int TabSummarizeViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (&tableView != tableResults_.get() || !graphData().result)
        return 0;
    const size_t groups = graphData().result->summary.size();
    return groups == 0 ? 0 : int(bands().size() * (groups + 1));
}

double TabSummarizeViewController::bandGap() const {
    return isForOutput() ? 8 : 12;
}

double TabSummarizeViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // A band after the first stands apart from the one above it.
    const size_t perBand = graphData().result ? graphData().result->summary.size() + 1 : 1;
    const auto row = size_t(std::max(0, indexPath.row));
    return row > 0 && row % perBand == 0 ? rowHeight() + bandGap() : rowHeight();
}

std::shared_ptr<ui::TableViewCell>
TabSummarizeViewController::cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Row", indexPath);
    const auto& data = graphData();
    if (!data.result || indexPath.row < 0)
        return cell;
    const GroupSummaryResult& result = *data.result;
    const auto layout = bands();
    const size_t perBand = result.summary.size() + 1;
    const auto row = size_t(indexPath.row);
    const size_t bandIndex = row / perBand, inBand = row % perBand;
    if (bandIndex >= layout.size())
        return cell;
    const std::vector<size_t>& band = layout[bandIndex];
    const bool header = inBand == 0;

    std::vector<std::string> texts;
    std::string level;
    const auto titles = columnTitles();
    if (header) {
        level = titles[0];
        for (size_t c : band)
            texts.push_back(titles[c + 1]);
    } else {
        const GroupSummaryEntry& entry = result.summary[inBand - 1];
        level = entry.level;
        const auto all = rowTexts(entry, data.type, timeScaleOf(result));
        for (size_t c : band)
            texts.push_back(c < all.size() ? all[c] : std::string());
    }

    // The cell's labels, made once per cell and kept: the level first, then one per column.
    ui::View& content = cell->contentView();
    const double h = rowHeight(), size = tableFontSize();
    const gfx::Font font = header ? gfx::Font::boldSystem(size) : gfx::Font::system(size);
    auto labelAt = [&](size_t i) -> ui::Label& {
        auto* label = dynamic_cast<ui::Label*>(content.viewWithTag(kTagCell + int(i)));
        if (!label) {
            auto made = std::make_shared<ui::Label>();
            made->setTag(kTagCell + int(i));
            setBorder(*made);
            content.addSubview(made);
            label = made.get();
        }
        label->setHidden(false);
        return *label;
    };
    // A band's header after the first has the band's gap above it.
    const double top = header && bandIndex > 0 ? bandGap() : 0;
    ui::Label& levelLabel = labelAt(0);
    levelLabel.setFrame({0, top, rowHeaderWidth(), h});
    levelLabel.setText(" " + level);
    levelLabel.setFont(font);
    levelLabel.setTextAlignment(gfx::TextAlignment::Left);
    levelLabel.setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    levelLabel.setBackgroundColor(header ? kHeaderColor : kLevelColor);
    const double inner = std::max(1.0, colWidth() - 6);
    for (size_t i = 0; i < texts.size(); ++i) {
        ui::Label& label = labelAt(i + 1);
        label.setFrame({rowHeaderWidth() + double(i) * colWidth(), top, colWidth(), h});
        label.setText(texts[i] + (header ? "" : " "));
        label.setFont(fittingFont(texts[i], font, inner, 6));
        resulttable::paintValueCell(label, header);
    }
    // Labels a wider band used stay out of this one.
    for (size_t i = texts.size() + 1; i <= kValueColumns; ++i)
        if (ui::View* spare = content.viewWithTag(kTagCell + int(i)))
            spare->setHidden(true);
    return cell;
}

// --- The chart

void TabSummarizeViewController::showChart() {
    const GroupSummaryResult& result = *graphData().result;
    source_->setResult(result, isForOutput());
    for (const auto& plot : graph_->allPlots())
        graph_->removePlot(plot);
    graph_->setLegend(nullptr);
    // The chart's own height; the density curves add their legend's room to it.
    const Rect f = viewGraph_->frame();
    if (std::fabs(f.height() - chartHeight()) > 0.5) {
        viewGraph_->setFrame({f.origin.x, f.origin.y, f.width(), chartHeight()});
        layoutResults();
    }
    graph_->setFrame({0, 0, viewGraph_->bounds().width(), viewGraph_->bounds().height()});
    const std::string name = leftName();
    const std::string title = foundation::formatText(
        isBox() ? tr("Box Plots of %@ by %@") : tr("Density Curves of %@ by %@"), {name, rightName()});
    labelChart_->setText(title);
    if (isBox())
        drawBoxes(result);
    else
        drawDensities(result);
}

void TabSummarizeViewController::drawBoxes(const GroupSummaryResult& result) {
    for (const BoxPiece& piece : kBoxPieces) {
        auto bars = std::make_shared<CPTBarPlot>();
        bars->setIdentifier(Value(piece.id));
        bars->setBarWidth(Value(piece.width));
        bars->setBarBasesVary(true);
        bars->setDataSource(source_);
        graph_->addPlot(bars);
    }
    const GroupNames names = labelGroups(result);
    scaleBoxes(result);
    // A name turned an eighth reaches left of its group: the first one stays inside the chart.
    if (names.turn > 0 && names.turn < std::numbers::pi / 3) {
        auto frame = graph_->plotAreaFrame();
        const double reach = names.widest * std::numbers::sqrt2 / 2 - names.spacing / 2 + 2;
        frame->setPaddingLeft(std::max(frame->paddingLeft(), reach));
    }
}

// The groups' names under their boxes: level where each fits the room a group has, otherwise turned an
// eighth, or, where the groups stand too close for that, a quarter in type small enough for their lines
// not to touch. The variable's name under them, the plot area's bottom making room for both.
TabSummarizeViewController::GroupNames
TabSummarizeViewController::labelGroups(const GroupSummaryResult& result) {
    const bool report = isForOutput();
    auto x = axesOf(*graph_).xAxis();
    const double labelSize = report ? 8 : 11, titleSize = report ? 9 : 13;
    const size_t n = result.summary.size();
    GroupNames names;
    const double plotWidth =
        std::max(40.0, viewGraph_->bounds().width() - variableDetailCharts::kLeftPadding - 14);
    names.spacing = plotWidth / double(std::max<size_t>(n, 1));
    double size = labelSize;
    auto widestAt = [&](double points) {
        double most = 0;
        for (const auto& group : result.summary)
            most = std::max(most, textWidth(chartLabel(group.level), gfx::Font::system(points)));
        return most;
    };
    names.widest = widestAt(size);
    if (names.widest > names.spacing - 4) {
        names.turn = std::numbers::pi / 4;
        if (names.spacing < size * 1.3 * std::numbers::sqrt2 + 2) {
            names.turn = std::numbers::pi / 2;
            size = std::clamp((names.spacing - 1) / 1.3, 6.0, labelSize);
            names.widest = widestAt(size);
        }
    }
    const double lineHeight = size * 1.3;
    x->setLabelingPolicy(CPTAxisLabelingPolicyNone);
    CPTAxis::AxisLabels labels;
    CPTAxis::TickLocations ticks;
    for (size_t k = 0; k < n; ++k) {
        auto label = std::make_shared<CPTAxisLabel>(chartLabel(result.summary[k].level), blackText(size));
        label->setTickLocation(Value(double(k)));
        label->setOffset(x->labelOffset() + x->majorTickLength());
        label->setRotation(names.turn);
        labels.push_back(label);
        ticks.push_back(label->tickLocation());
    }
    x->setAxisLabels(labels);
    x->setMajorTickLocations(ticks);
    x->setMinorTickLocations({});
    x->setTitle(fitparts::fitted(rightName(), plotWidth, titleSize));
    const double labelsHeight = names.turn == 0 ? lineHeight
                                : names.turn < std::numbers::pi / 3
                                    ? (names.widest + lineHeight) * std::numbers::sqrt2 / 2
                                    : names.widest;
    x->setTitleOffset(x->labelOffset() + x->majorTickLength() + labelsHeight + 4);
    graph_->plotAreaFrame()->setPaddingBottom(x->titleOffset() + titleSize * 1.4);
    graph_->plotAreaFrame()->setPaddingTop(kBoxChartTop);
    return names;
}

// The values: from the lowest whisker to the highest, a little room beyond, on the y axis under the
// summarised variable's name.
void TabSummarizeViewController::scaleBoxes(const GroupSummaryResult& result) {
    CPTXYGraph& graph = *graph_;
    auto& axes = axesOf(graph);
    auto x = axes.xAxis();
    auto y = axes.yAxis();
    const double titleSize = isForOutput() ? 9 : 13;
    double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
    for (const auto& group : result.summary)
        if (group.obs > 0) {
            low = std::min(low, group.botwhisker);
            high = std::max(high, group.topwhisker);
        }
    const ChartRange values = std::isfinite(low) ? chartRangeOfValues(low, high) : chartRange(0, 1);
    graph.reloadData();
    auto& space = spaceOf(graph);
    space.setXRange(range(-0.5, double(std::max<size_t>(result.summary.size(), 1))));
    space.setYRange(range(values.location - 0.05 * values.length, values.length * 1.1));
    x->setOrthogonalPosition(space.yRange()->location());
    y->setOrthogonalPosition(space.xRange()->location());
    y->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    y->setPreferredNumberOfMajorTicks(0);
    const double upward =
        std::max(40.0, viewGraph_->bounds().height() - graph.plotAreaFrame()->paddingBottom());
    y->setTitle(fitparts::fitted(leftName(), upward, titleSize));
    if (graphData().type == VariableType::Date) {
        y->setLabelFormatter(fitparts::timeFormatterFor(space.yRange()->lengthDouble()));
        fitparts::useDateTicks(*y, *space.yRange());
    } else {
        y->setLabelFormatter(fitparts::significantDigits(4));
    }
    variableDetailCharts::makeRoomForYTitle(graph);
}

void TabSummarizeViewController::drawDensities(const GroupSummaryResult& result) {
    const auto [low, high] = addDensityCurves(result);
    const double room = addDensityLegend();
    labelDensityAxes(room);
    CPTXYGraph& graph = *graph_;
    auto& axes = axesOf(graph);
    const ChartRange values = std::isfinite(low) ? chartRangeOfValues(low, high) : chartRange(0, 1);
    graph.reloadData();
    auto& space = spaceOf(graph);
    space.setXRange(range(values.location - 0.02 * values.length, values.length * 1.04));
    space.setYRange(range(0, 1.08));
    axes.xAxis()->setOrthogonalPosition(space.yRange()->location());
    axes.yAxis()->setOrthogonalPosition(space.xRange()->location());
    if (graphData().type == VariableType::Date) {
        axes.xAxis()->setLabelFormatter(fitparts::timeFormatterFor(space.xRange()->lengthDouble()));
        fitparts::useDateTicks(*axes.xAxis(), *space.xRange());
    } else {
        axes.xAxis()->setLabelFormatter(fitparts::significantDigits(4));
    }
    // The chart keeps its curves' height: the legend's room is added to it.
    const double height = chartHeight() + room;
    if (std::fabs(viewGraph_->bounds().height() - height) > 0.5) {
        const Rect f = viewGraph_->frame();
        viewGraph_->setFrame({f.origin.x, f.origin.y, f.width(), height});
        graph.setFrame({0, 0, f.width(), height});
        layoutResults();
    }
}

// A curve per group with values, in the group's colour; answers the lowest and highest x of them all
// (infinities without any).
std::pair<double, double> TabSummarizeViewController::addDensityCurves(const GroupSummaryResult& result) {
    const bool report = isForOutput();
    double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < result.summary.size(); ++k) {
        const GroupSummaryEntry& group = result.summary[k];
        // A group without values has no curve, and so no legend entry that would name one.
        if (group.density.empty())
            continue;
        auto curve = std::make_shared<CPTScatterPlot>();
        curve->setIdentifier(Value(int64_t(k)));
        curve->setTitle(chartLabel(group.level));
        curve->setDataLineStyle(lineOf(colorOfGroup(k), report ? 1.0 : 1.5));
        curve->setPlotSymbol(nullptr);
        curve->setInterpolation(CPTScatterPlotInterpolationLinear);
        curve->setDataSource(source_);
        graph_->addPlot(curve);
        for (const auto& point : group.density) {
            low = std::min(low, point.x);
            high = std::max(high, point.x);
        }
    }
    return {low, high};
}

// The legend above the plot area, in as many columns as its widest entry allows: the chart grows by its
// height (the room answered), so twenty groups do not squeeze the curves.
double TabSummarizeViewController::addDensityLegend() {
    const bool report = isForOutput();
    CPTXYGraph& graph = *graph_;
    const double labelSize = report ? 8 : 11;
    auto legend = CPTLegend::legendWithGraph(graph);
    legend->setTextStyle(blackText(labelSize));
    legend->setFill(CPTFill::fillWithColor(CPTColor::whiteColor()));
    legend->setBorderLineStyle(lineOf(kDarkGray, 0.5));
    legend->setSwatchSize({report ? 12.0 : 16.0, report ? 8.0 : 10.0});
    legend->setRowMargin(report ? 1 : 2);
    legend->setColumnMargin(report ? 8 : 12);
    const size_t entries = graph.allPlots().size();
    double widest = 0;
    for (const auto& plot : graph.allPlots())
        widest = std::max(widest, textWidth(plot->title().value_or(""), gfx::Font::system(labelSize)));
    const double entryWidth = widest + (report ? 12.0 : 16.0) + (report ? 8.0 : 12.0) + 6;
    const size_t columns =
        std::clamp<size_t>(size_t(densityAcross() / entryWidth), 1, std::max<size_t>(entries, 1));
    legend->setNumberOfColumns(columns);
    legend->setNumberOfRows((std::max<size_t>(entries, 1) + columns - 1) / columns);
    graph.setLegend(legend);
    graph.setLegendAnchor(CPTRectAnchorTopLeft);
    legend->recalculateLayout();
    return entries == 0 ? 0.0 : legend->bounds().size.height + kLegendGap;
}

// The chart's width inside its margins, which the legend's columns and the x title fit.
double TabSummarizeViewController::densityAcross() const {
    return std::max(60.0, viewGraph_->bounds().width() - 2 * kMargin);
}

// The x axis labelled automatically under the variable's name; the y axis bare: the curves are scaled
// to a peak of 1 each, their heights compare shapes and carry no labels. The plot area below the
// legend's `room`.
void TabSummarizeViewController::labelDensityAxes(double room) {
    const bool report = isForOutput();
    CPTXYGraph& graph = *graph_;
    auto& axes = axesOf(graph);
    auto x = axes.xAxis();
    auto y = axes.yAxis();
    x->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    x->setPreferredNumberOfMajorTicks(0);
    x->setAxisLabels({});
    x->setTitle(fitparts::fitted(leftName(), densityAcross(), report ? 9 : 13));
    x->setTitleOffset(report ? 20 : 28);
    y->setLabelingPolicy(CPTAxisLabelingPolicyNone);
    y->setMajorTickLocations({});
    y->setMinorTickLocations({});
    y->setAxisLabels({});
    y->setTitle("");
    auto frame = graph.plotAreaFrame();
    frame->setPaddingTop(kBoxChartTop + room);
    frame->setPaddingBottom(report ? 36 : 50);
    frame->setPaddingLeft(report ? 16 : 20);
    graph.setLegendDisplacement({frame->paddingLeft(), -kBoxChartTop / 2});
}

// --- Output

std::shared_ptr<AnalysisDetailViewController> TabSummarizeViewController::viewControllerForOutput() const {
    auto output = std::make_shared<TabSummarizeViewController_PDF>();
    output->setIsBox(isBox());
    return output;
}

std::string TabSummarizeViewController::fileNameOutput() const {
    return foundation::formatText(tr("Summaries of %@ by %@"), {leftName(), rightName()});
}

void TabSummarizeViewController::writeCSVLines(CHCSVWriter& writer) {
    using Field = CHCSVWriter::Field;
    writeCSVHeading(writer);
    writer.finishLine();
    const auto& data = graphData();
    const GroupSummaryResult empty;
    const GroupSummaryResult& result = data.result ? *data.result : empty;
    std::vector<Field> head;
    for (const auto& title : columnTitles())
        head.emplace_back(title);
    writer.writeLineOfFields(head);
    const double timeScale = timeScaleOf(result);
    for (const auto& group : result.summary) {
        std::vector<Field> line{Field(group.level), Field(int64_t(group.obs))};
        if (data.type == VariableType::Date || group.obs == 0) {
            // Dates as the screen shows them; a group without values has its count and blanks.
            const auto texts = rowTexts(group, data.type, timeScale);
            for (size_t c = 1; c < texts.size(); ++c)
                line.emplace_back(texts[c]);
        } else {
            // Numbers whole, for a spreadsheet to compute with; one value has no standard deviation.
            line.emplace_back(group.mean);
            line.emplace_back(std::isfinite(group.sd) ? Field(group.sd) : Field(std::string()));
            for (double p : {0.0, 25.0, 50.0, 75.0, 100.0}) {
                const auto at = group.median.find(p);
                line.emplace_back(at == group.median.end() ? Field(std::string()) : Field(at->second));
            }
        }
        writer.writeLineOfFields(line);
    }
    writer.finishLine();
    const DegreesOfFreedom df = degreesOfFreedom(result);
    writer.writeLineOfFields({Field(tr("F")), Field(result.F)});
    writer.writeLineOfFields({Field(tr("Degrees of freedom between groups")), Field(df.between)});
    writer.writeLineOfFields({Field(tr("Degrees of freedom within groups")), Field(df.within)});
    writer.writeLineOfFields({Field(tr("p")), Field(result.p)});
}
