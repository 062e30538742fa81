// The variable detail page's charts: records read from the page's result, the graphs' set-up, and the
// histogram, box plot, QQ plot, level bars and pie.
#include "analysis/VariableDetailCharts.h"

#include "analysis/ChartRanges.h"
#include "analysis/FitScreenParts.h"
#include "model/Codes.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Tr.h"
#include "plot/axes_plots/CPTScatterPlot.h"
#include "plot/axes_plots/CPTXYAxisSet.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTPlotSymbol.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAxisLabel.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTPlotSpaceAnnotation.h"
#include "plot/graph/CPTTextLayer.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using fitparts::axesOf;
using fitparts::blackText;
using fitparts::lineOf;
using fitparts::range;
using fitparts::spaceOf;
using fitparts::timeFormatterFor;
using foundation::tr;
using foundation::Value;

namespace variableDetailCharts {

namespace {

std::string idOf(CPTPlot& plot) {
    return plot.identifier().string();
}

ChartRange chartRangeOf(const std::shared_ptr<CPTPlotRange>& r) {
    return r ? chartRange(r->locationDouble(), r->lengthDouble()) : ChartRange{};
}

// The least distance of a y axis title from its axis.
constexpr double kTitleOffset = 35;
// Room between the widest y label and the title, and between the title and the graph's edge.
constexpr double kTitleGap = 4, kEdgeGap = 2;

// The widest a level's name stands under its bar, as a share of the graph's width.
constexpr double kLevelLabelShare = 0.25;
// The slant of the level names under the bars (12 degrees), and the characters a shortened name keeps
// at least before its "…": with less room than that, names are left out at a regular step instead.
constexpr double kLevelLabelTurn = 0.20943951023931953;
constexpr size_t kLeastLevelCharacters = 3;
// What placing a label at whole pixels may take from the room between two neighbours.
constexpr double kPixelSlack = 1;

// The start of `text` of `count` whole characters, or all of it.
std::string startOf(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t seen = 0; end < text.size(); ++end)
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count)
            break;
    return text.substr(0, end);
}

// Measures a text as a label lays it out: its width with the label's margins.
using Measure = std::function<double(const std::string&)>;

// The longest start of `text` that fits `width` with "…" after it, as `widthOf` measures it. `whole` is
// the whole text's width: the first start tried holds the same share of the characters, and the search
// steps a character at a time from there, a few layouts a label instead of a search over every length.
std::string shortened(const std::string& text, double whole, double width, const Measure& widthOf) {
    std::vector<size_t> ends{0}; // the byte length of every start that ends on a whole character
    for (size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ends.push_back(i);
    auto withEllipsis = [&](size_t k) { return text.substr(0, ends[k]) + "…"; };
    auto fits = [&](size_t k) { return widthOf(withEllipsis(k)) <= width; };
    const size_t last = ends.size() - 1;
    size_t k = whole > 0 ? std::min(last, size_t(double(ends.size()) * std::max(0.0, width) / whole)) : 0;
    while (k > 0 && !fits(k))
        --k;
    while (k < last && fits(k + 1))
        ++k;
    return withEllipsis(k);
}

// The same in a label's own layer, which keeps the text that fits.
void shortenToWidth(CPTTextLayer& layer, const std::string& text, double width) {
    layer.setText(text);
    const double whole = layer.bounds().size.width;
    const std::string fitted = shortened(text, whole, width, [&layer](const std::string& t) {
        layer.setText(t);
        return layer.bounds().size.width;
    });
    layer.setText(fitted);
}

// Room between two slice labels, one above the other.
constexpr double kSliceLabelGap = 1;

// A slice's label as separateSliceLabels moves it.
struct SliceLabel {
    CPTPlotSpaceAnnotation* annotation;
    CPTTextLayer* text;
    size_t index;
    bool right;    // on the pie's right
    double value;  // the slice's
    double wanted; // the label's bottom where the plot put it
    double height; // in whole points
    double bottom; // where it stands
};

// The labels of the largest slices whose heights fit one above another in `room`, in their order up
// the pie; the others are hidden.
std::vector<SliceLabel*> keepLargest(std::vector<SliceLabel*> side, double room) {
    std::stable_sort(side.begin(), side.end(),
                     [](const SliceLabel* a, const SliceLabel* b) { return a->value > b->value; });
    double stacked = -kSliceLabelGap;
    size_t kept = 0;
    while (kept < side.size() && stacked + kSliceLabelGap + side[kept]->height <= room)
        stacked += kSliceLabelGap + side[kept++]->height;
    for (size_t k = kept; k < side.size(); ++k)
        side[k]->text->setHidden(true);
    side.resize(kept);
    std::stable_sort(side.begin(), side.end(), [](const SliceLabel* a, const SliceLabel* b) {
        return a->wanted < b->wanted || (a->wanted == b->wanted && a->index < b->index);
    });
    return side;
}

// Sets the bottoms of one side's labels (in their order up the pie, their heights fitting) between
// `low` and `high` (whole points), one above another and each as near as it can stand to where the
// plot put it (the least sum of squared moves: labels that would overlap move together, their middle
// where theirs were on average).
void stackLabels(const std::vector<SliceLabel*>& side, double low, double high) {
    // A label's bottom less the heights of the labels below it may only grow up the side.
    std::vector<double> below(side.size());
    double stacked = 0;
    for (size_t k = 0; k < side.size(); ++k) {
        below[k] = stacked;
        stacked += side[k]->height + kSliceLabelGap;
    }
    const double highest = high - (stacked - kSliceLabelGap);
    struct Block {
        double sum;
        size_t count;
    };
    std::vector<Block> blocks;
    blocks.reserve(side.size());
    for (size_t k = 0; k < side.size(); ++k) {
        blocks.push_back({side[k]->wanted - below[k], 1});
        // A block wanted lower than the one below it joins that one.
        while (blocks.size() > 1) {
            const Block& top = blocks.back();
            Block& under = blocks[blocks.size() - 2];
            if (under.sum * double(top.count) <= top.sum * double(under.count))
                break;
            under.sum += top.sum;
            under.count += top.count;
            blocks.pop_back();
        }
    }
    size_t k = 0;
    for (const Block& block : blocks) {
        const double at = std::clamp(block.sum / double(block.count), low, highest);
        for (size_t j = 0; j < block.count; ++j, ++k)
            side[k]->bottom = at + below[k];
    }
}

// Leaves the pie's slice labels where the plot put them, each shortened with "…" where it would reach
// past a side of `bounds` (about the point the plot holds it by), where that keeps every label within
// `bounds` and off those of the pie's other side. Answers whether it did.
bool shortenWherePlaced(CPTPieChart& pie, const std::vector<SliceLabel>& labels,
                        const std::vector<std::string>& levels, const gfx::Rect& bounds) {
    std::vector<gfx::Rect> drawn[2];
    for (const SliceLabel& label : labels) {
        CPTTextLayer& text = *label.text;
        const std::string& name = levels[label.index];
        text.setText(name);
        // The point of the label that stays where it is (its anchor), and the room from there to either
        // side in the share of the label that stands on that side.
        const gfx::Rect whole = pie.convertRectFromLayer(text.bounds(), &text);
        const double anchor = std::clamp(label.annotation->contentAnchorPoint().x, 0.0, 1.0);
        const double fixed = whole.minX() + anchor * whole.width();
        double room = std::numeric_limits<double>::infinity();
        if (anchor > 0)
            room = std::min(room, (fixed - bounds.minX()) / anchor);
        if (anchor < 1)
            room = std::min(room, (bounds.maxX() - fixed) / (1 - anchor));
        if (whole.width() > room)
            shortenToWidth(text, name, std::max(0.0, room));
        if (text.bounds().size.width > room)
            return false;
        // Drawn at whole pixels: up to half a point off either way.
        drawn[label.right].push_back(pie.convertRectFromLayer(text.bounds(), &text).insetBy(-0.5, -0.5));
    }
    for (const gfx::Rect& left : drawn[0])
        for (const gfx::Rect& right : drawn[1])
            if (left.intersects(right))
                return false;
    return true;
}

// Keeps the pie's slice labels apart and within the pie plot's bounds (given as the plot placed them,
// with their whole names), each shortened with "…" where it would reach past the side. Labels that
// stand clear of each other there stay where the plot put them; otherwise, on each side of the pie, the
// labels stand one above another in their order round it, each as near as it can to where the plot put
// it, off the pie by the label offset, and the labels of the smallest slices are left out (hidden)
// where a side has no room for them all.
void separateSliceLabels(CPTPieChart& pie, const std::vector<std::string>& levels) {
    CPTPlotArea* area = pie.plotArea();
    if (!area)
        return;
    const gfx::Rect box = area->bounds();
    const gfx::Point centre = pie.convertPointFromLayer(
        {box.minX() + box.width() * pie.centerAnchor().x, box.minY() + box.height() * pie.centerAnchor().y},
        area);
    const gfx::Rect bounds = pie.bounds();
    const double low = std::ceil(bounds.minY()), high = std::floor(bounds.maxY());
    const double leftmost = std::ceil(bounds.minX()), rightmost = std::floor(bounds.maxX());
    const double ring = pie.pieRadius() + pie.labelOffset();

    const auto& annotations = *pie.labelAnnotations();
    std::vector<SliceLabel> labels;
    labels.reserve(annotations.size());
    for (size_t i = 0; i < annotations.size() && i < levels.size(); ++i) {
        auto* text =
            annotations[i] ? dynamic_cast<CPTTextLayer*>(annotations[i]->contentLayer().get()) : nullptr;
        if (!text || text->isHidden())
            continue;
        // Where the plot put the label's bottom, before its drawing rounded it to whole pixels: the
        // labels of thin neighbouring slices stand less than a pixel apart there, in their order.
        const CPTPlotSpaceAnnotation& annotation = *annotations[i];
        const double height = text->bounds().size.height;
        const double wanted =
            centre.y + annotation.displacement().y - annotation.contentAnchorPoint().y * height;
        labels.push_back({annotations[i].get(), text, i, annotation.displacement().x >= 0,
                          pie.cachedDoubleForField(CPTPieChartFieldSliceWidth, i), wanted, std::ceil(height),
                          0});
    }
    std::vector<SliceLabel*> sides[2]; // left, right
    for (SliceLabel& label : labels)
        sides[label.right ? 1 : 0].push_back(&label);
    std::vector<SliceLabel*> kept[2];
    bool moved = false;
    for (int right = 0; right < 2; ++right) {
        kept[right] = keepLargest(sides[right], high - low);
        stackLabels(kept[right], low, high);
        moved = moved || kept[right].size() < sides[right].size();
        for (const SliceLabel* label : kept[right])
            moved = moved || std::fabs(label->bottom - label->wanted) > 1e-6;
    }
    // Labels that stand apart as the plot put them stay there.
    if (!moved && shortenWherePlaced(pie, labels, levels, bounds))
        return;

    for (int right = 0; right < 2; ++right) {
        for (SliceLabel* label : kept[right]) {
            label->bottom = std::round(label->bottom);
            // The label's edge nearest the pie's middle stands on or beyond the ring at the label offset.
            const double nearest =
                std::max({0.0, label->bottom - centre.y, centre.y - (label->bottom + label->height)});
            const double out = std::max(1.0, std::sqrt(std::max(0.0, ring * ring - nearest * nearest)));
            const double x = right ? std::ceil(centre.x + out) : std::floor(centre.x - out);
            const double room = right ? rightmost - x : x - leftmost;
            const std::string& name = levels[label->index];
            label->text->setText(name);
            if (label->text->bounds().size.width > room)
                shortenToWidth(*label->text, name, std::max(0.0, room));
            if (label->text->bounds().size.width > room) {
                label->text->setHidden(true);
                continue;
            }
            label->annotation->setContentAnchorPoint({right ? 0.0 : 1.0, 0.0});
            label->annotation->setDisplacement({x - centre.x, label->bottom - centre.y});
        }
    }
}

// Widened by 5 % of its length on either side.
std::shared_ptr<CPTPlotRange> widened(const ChartRange& r) {
    return range(r.location - 0.05 * r.length, r.length * 1.1);
}

} // namespace

// --- Records

uint64_t BarRecords::numberOfRecordsForPlot(CPTPlot& plot) {
    return data_->count(idOf(plot));
}

std::optional<double> BarRecords::doubleForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) {
    return data_->number(idOf(plot), field, idx);
}

std::optional<Value> BarRecords::numberForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) {
    if (auto v = data_->number(idOf(plot), field, idx); v && !std::isnan(*v))
        return Value(*v);
    return std::nullopt;
}

std::optional<std::span<const double>> BarRecords::doublesForPlot(CPTPlot& plot, uint64_t field,
                                                                  NSRange range) {
    const auto& results = data_->results;
    if (idOf(plot) != "qqplot" || !results || !results->sorted || !results->qnorm || field > 1)
        return std::nullopt;
    const std::vector<double>& column = field == CPTScatterPlotFieldX ? *results->qnorm : *results->sorted;
    if (range.location + range.length > column.size())
        return std::nullopt;
    return std::span<const double>(column.data() + range.location, range.length);
}

std::optional<std::shared_ptr<CPTFill>> BarRecords::barFillForBarPlot(CPTBarPlot&, uint64_t) {
    return CPTFill::fillWithColor(CPTColor::colorWithCGColor(VariableDetailViewController::barColor()));
}

uint64_t PieRecords::numberOfRecordsForPlot(CPTPlot& plot) {
    return data_->count(idOf(plot));
}

std::optional<Value> PieRecords::numberForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) {
    if (auto v = data_->number(idOf(plot), field, idx))
        return Value(*v);
    return std::nullopt;
}

std::optional<std::shared_ptr<CPTLayer>> PieRecords::dataLabelForPlot(CPTPlot& plot, uint64_t idx) {
    if (idOf(plot) != "piePlot")
        return std::nullopt;
    const auto levels = data_->levels();
    if (idx >= levels.size())
        return std::nullopt;
    return std::make_shared<CPTTextLayer>(levels[idx], blackText(labelSize_));
}

std::optional<std::shared_ptr<CPTFill>> PieRecords::sliceFillForPieChart(CPTPieChart&, uint64_t idx) {
    auto color = VariableDetailViewController::sliceColor(idx);
    if (!color)
        return std::nullopt;
    return CPTFill::fillWithColor(CPTColor::colorWithCGColor(*color));
}

// --- Graphs

std::shared_ptr<CPTXYGraph> makeGraph(gfx::Size size, double bottom, double left, double top, bool report) {
    const double labelSize = report ? 8 : 11, titleSize = report ? 9 : 13;
    // Room on the right for the last axis label and, on the pie, for its slices' labels.
    auto graph = fitparts::makeGraph(size, {.top = top, .right = 12, .bottom = bottom, .left = left});
    for (const auto& axis : {axesOf(*graph).xAxis(), axesOf(*graph).yAxis()}) {
        axis->setLabelTextStyle(blackText(labelSize));
        axis->setTitleTextStyle(blackText(titleSize));
    }
    return graph;
}

void removePlots(CPTXYGraph& main, CPTXYGraph* qq, CPTXYGraph* box) {
    main.removePlotWithIdentifier(Value("barPlot"));
    if (qq)
        for (const char* id : {"piePlot", "qqplot", "qqline"})
            qq->removePlotWithIdentifier(Value(id));
    if (!box)
        return;
    for (const auto& plot : box->allPlots())
        box->removePlot(plot);
}

void drawMain(CPTXYGraph& main, const std::shared_ptr<CPTPlotDataSource>& bars) {
    // Black axes and minor ticks, counts in whole numbers up the graph.
    auto black = lineOf(gfx::Color::black(), 1);
    auto& axes = axesOf(main);
    for (const auto& axis : {axes.xAxis(), axes.yAxis()}) {
        axis->setAxisLineStyle(black);
        axis->setMinorTickLineStyle(black);
    }
    axes.yAxis()->setTitle(tr("Frequency"));
    axes.yAxis()->setTitleOffset(kTitleOffset);
    axes.yAxis()->setLabelFormatter(fitparts::wholeCounts());
    auto plot = std::make_shared<CPTBarPlot>();
    plot->setIdentifier(Value("barPlot"));
    plot->setDataSource(bars);
    main.addPlot(plot);
}

namespace {

// The histogram's bars side by side over the bins' span, the counts up to a little over the tallest.
void fitBinsToEdges(CPTXYGraph& main, const std::vector<double>& edges) {
    auto& axes = axesOf(main);
    auto bars = std::dynamic_pointer_cast<CPTBarPlot>(main.plotWithIdentifier(Value("barPlot")));
    main.reloadData();
    auto& space = spaceOf(main);
    if (bars)
        space.scaleToFitPlots({bars});
    const double n = double(edges.size());
    const double first = edges.empty() ? 0 : edges.front(), last = edges.empty() ? 0 : edges.back();
    // A single bin, or bins of no span (a constant column), get a unit width rather than 0 / 0.
    const double width = chartBinWidth(edges);
    const ChartRange fittedY = chartRangeOf(space.yRange());
    space.setYRange(range(0, 1.05 * chartRange(0, fittedY.length + fittedY.location).length));
    const ChartRange x =
        chartRange(edges.empty() ? chartRangeOf(space.xRange()).location : first, last + width - first);
    if (n > 0 && bars) {
        bars->setBarWidth(Value(x.length / n));
        bars->setBarOffset(Value(0.5 * x.length / n));
    }
    space.setXRange(widened(x));
    axes.yAxis()->setOrthogonalPosition(space.xRange()->location());
    axes.xAxis()->setOrthogonalPosition(space.yRange()->location());
}

// The QQ plot: the points against the normal quantiles, and the line through their quartiles.
void drawQQ(CPTXYGraph& qq, const std::shared_ptr<CPTPlotDataSource>& records, const std::string& name,
            bool report) {
    auto& qqAxes = axesOf(qq);
    auto black = lineOf(gfx::Color::black(), 1);
    for (const auto& axis : {qqAxes.xAxis(), qqAxes.yAxis()}) {
        axis->setAxisLineStyle(black);
        axis->setMinorTickLineStyle(black);
        axis->setMajorTickLineStyle(black);
        axis->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    }
    qqAxes.xAxis()->setTitle(tr("Theoretical Quantiles"));
    qqAxes.xAxis()->setTitleOffset(report ? 20 : 30);
    qqAxes.yAxis()->setTitle(name);
    qqAxes.yAxis()->setTitleOffset(kTitleOffset);
    auto qqline = std::make_shared<CPTScatterPlot>();
    qqline->setIdentifier(Value("qqline"));
    qqline->setDataLineStyle(lineOf(gfx::Color{0, 0, 1, 1}, 1));
    qqline->setPlotSymbol(nullptr);
    qqline->setDataSource(records);
    auto qqplot = std::make_shared<CPTScatterPlot>();
    qqplot->setIdentifier(Value("qqplot"));
    qqplot->setDataLineStyle(nullptr);
    auto plus = CPTPlotSymbol::plusPlotSymbol();
    plus->setLineStyle(black);
    plus->setSize({report ? 4.0 : 6.0, report ? 4.0 : 6.0});
    qqplot->setPlotSymbol(plus);
    qqplot->setDataSource(records);
    qq.addPlot(qqline);
    qq.addPlot(qqplot);
    qq.reloadData();
    auto& qqSpace = spaceOf(qq);
    qqSpace.scaleToFitPlots({qqplot});
    qqSpace.setXRange(widened(chartRangeOf(qqSpace.xRange())));
    qqSpace.setYRange(widened(chartRangeOf(qqSpace.yRange())));
    qqAxes.yAxis()->setOrthogonalPosition(qqSpace.xRange()->location());
    qqAxes.xAxis()->setOrthogonalPosition(qqSpace.yRange()->location());
}

} // namespace

void drawHistogramAndQQ(CPTXYGraph& main, CPTXYGraph& qq, const ChartData& data,
                        const std::shared_ptr<CPTPlotDataSource>& records, const std::string& name,
                        bool report) {
    const VariableType t = data.type;
    const double timeRange = data.results ? data.results->range.value_or(0) : 0;
    static const std::vector<double> none;
    const auto* bins = data.graph ? std::get_if<HistogramBins>(&*data.graph) : nullptr;
    const std::vector<double>& edges = bins ? bins->edges : none;
    auto& axes = axesOf(main);
    auto& qqAxes = axesOf(qq);
    axes.xAxis()->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    axes.yAxis()->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    if (t == VariableType::Numeric && !edges.empty() && edges.back() - edges.front() > 2.0) {
        axes.xAxis()->setLabelFormatter(fitparts::wholeCounts());
        qqAxes.yAxis()->setLabelFormatter(fitparts::wholeCounts());
    } else if (t == VariableType::Date) {
        axes.xAxis()->setLabelFormatter(timeFormatterFor(timeRange));
        qqAxes.yAxis()->setLabelFormatter(timeFormatterFor(timeRange));
    }
    fitBinsToEdges(main, edges);
    drawQQ(qq, records, name, report);
    // Dates are labelled at whole calendar steps: ticks a fixed number of seconds apart would read as
    // dates some days further apart than others.
    if (t == VariableType::Date) {
        fitparts::useDateTicks(*axes.xAxis(), *spaceOf(main).xRange());
        fitparts::useDateTicks(*qqAxes.yAxis(), *spaceOf(qq).yRange());
    }
    makeRoomForYTitle(main);
    makeRoomForYTitle(qq);
}

void drawBox(CPTXYGraph& box, CPTXYGraph& main, const std::shared_ptr<CPTPlotDataSource>& records,
             bool report) {
    struct Piece {
        const char* id;
        double width;
    };
    const Piece pieces[] = {{"topBox", 0.5},         {"bottomBox", 0.5},
                            {"topWhiskerTip", 0.25}, {"bottomWhiskerTip", 0.25},
                            {"topWhisker", 0},       {"bottomWhisker", 0}};
    std::vector<std::shared_ptr<CPTPlot>> plots;
    for (const Piece& piece : pieces) {
        auto bar = std::make_shared<CPTBarPlot>();
        bar->setIdentifier(Value(piece.id));
        bar->setBarsAreHorizontal(true);
        bar->setBarBasesVary(true);
        bar->setBarOffset(Value(0.5));
        bar->setBarWidth(Value(piece.width));
        bar->setDataSource(records);
        box.addPlot(bar);
        plots.push_back(bar);
    }
    auto outliers = std::make_shared<CPTScatterPlot>();
    outliers->setIdentifier(Value("outliers"));
    outliers->setDataLineStyle(nullptr);
    auto ellipse = CPTPlotSymbol::ellipsePlotSymbol();
    ellipse->setSize({report ? 4.0 : 6.0, report ? 4.0 : 6.0});
    outliers->setPlotSymbol(ellipse);
    outliers->setDataSource(records);
    box.addPlot(outliers);
    plots.push_back(outliers);
    auto& axes = axesOf(box);
    for (const auto& axis : {axes.xAxis(), axes.yAxis()}) {
        axis->setLabelingPolicy(CPTAxisLabelingPolicyNone);
        axis->setMajorTickLocations({});
        axis->setMinorTickLocations({});
        axis->setLabelTextStyle(nullptr);
        axis->setAxisLineStyle(nullptr);
        axis->setMajorTickLineStyle(nullptr);
        axis->setMinorTickLineStyle(nullptr);
    }
    box.reloadData();
    auto& space = spaceOf(box);
    space.scaleToFitPlots(plots);
    // The box plot and the histogram share their value axis, their plot areas one above the other.
    box.plotAreaFrame()->setPaddingLeft(main.plotAreaFrame()->paddingLeft());
    box.plotAreaFrame()->setPaddingRight(main.plotAreaFrame()->paddingRight());
    auto shared = spaceOf(main).xRange();
    space.setXRange(range(shared->locationDouble(), shared->lengthDouble()));
    space.setYRange(range(0, 1));
    axes.xAxis()->setOrthogonalPosition(space.yRange()->location());
    axes.yAxis()->setOrthogonalPosition(space.xRange()->location());
}

void drawBars(CPTXYGraph& main, const ChartData& data) {
    auto& axes = axesOf(main);
    axes.xAxis()->setLabelingPolicy(CPTAxisLabelingPolicyNone);
    // A tick at each bar and none between: minor ticks a histogram left stand between the bars.
    axes.xAxis()->setMinorTickLocations({});
    axes.yAxis()->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
    auto bars = main.plotWithIdentifier(Value("barPlot"));
    main.reloadData();
    auto& space = spaceOf(main);
    if (bars)
        space.scaleToFitPlots({bars});
    const auto levels = data.levels();
    const double n = double(levels.size());
    const ChartRange fitted = chartRangeOf(space.yRange());
    space.setYRange(range(0, 1.05 * chartRange(0, fitted.location + fitted.length).length));
    space.setXRange(range(-0.5, n + 0.5));
    axes.yAxis()->setOrthogonalPosition(space.xRange()->location());
    axes.xAxis()->setOrthogonalPosition(space.yRange()->location());

    // A tick at each bar; fitLevelLabels makes the names under them for the graph's width.
    CPTAxis::TickLocations ticks;
    for (size_t i = 0; i < levels.size(); ++i)
        ticks.push_back(Value(double(i)));
    axes.xAxis()->setAxisLabels({});
    axes.xAxis()->setMajorTickLocations(ticks);
    makeRoomForYTitle(main);
    fitLevelLabels(main, levels);
}

void drawPie(CPTXYGraph& pie, const ChartData& data, const std::shared_ptr<CPTPlotDataSource>& slices,
             double pieRadius) {
    auto& pieAxes = axesOf(pie);
    for (const auto& axis : {pieAxes.xAxis(), pieAxes.yAxis()}) {
        axis->setAxisLineStyle(nullptr);
        axis->setLabelingPolicy(CPTAxisLabelingPolicyNone);
        axis->setAxisLabels({});
        axis->setMajorTickLocations({});
        axis->setMinorTickLocations({});
        axis->setMinorTickLineStyle(nullptr);
        axis->setTitle("");
    }
    auto piePlot = std::make_shared<CPTPieChart>();
    piePlot->setIdentifier(Value("piePlot"));
    piePlot->setDataSource(slices);
    piePlot->setStartAngle(std::numbers::pi / 4);
    piePlot->setPieRadius(pieRadius);
    piePlot->setSliceDirection(CPTPieDirectionClockwise);
    pie.addPlot(piePlot);
    pie.defaultPlotSpace()->scaleToFitPlots({piePlot});
    pie.reloadData();
    fitSliceLabels(pie, data.levels(), pieRadius);
}

void drawBarsAndPie(CPTXYGraph& main, CPTXYGraph& pie, const ChartData& data,
                    const std::shared_ptr<CPTPlotDataSource>& slices, double pieRadius) {
    drawBars(main, data);
    drawPie(pie, data, slices, pieRadius);
}

void makeRoomForYTitle(CPTXYGraph& graph) {
    CPTAxis& y = *axesOf(graph).yAxis();
    // The labels of the ranges just set, made now rather than at the next layout, which places them
    // once the padding below is set.
    y.relabelPlacingAtLayout();
    double reach = 0;
    for (const auto& label : y.axisLabels()) {
        const auto& layer = label->contentLayer();
        if (!layer || layer->isHidden())
            continue;
        const gfx::Size size = layer->bounds().size;
        const double turn = std::isnan(label->rotation()) ? 0 : label->rotation();
        const double across =
            std::fabs(std::cos(turn)) * size.width + std::fabs(std::sin(turn)) * size.height;
        reach = std::max(reach, label->offset() + across);
    }
    const double offset = std::max(kTitleOffset, reach + kTitleGap);
    y.setTitleOffset(offset);
    // The title stands turned a quarter beside the axis: its height runs across the graph.
    double title = 0;
    if (const auto& axisTitle = y.axisTitle(); axisTitle && axisTitle->contentLayer())
        title = axisTitle->contentLayer()->bounds().size.height;
    graph.plotAreaFrame()->setPaddingLeft(std::max(kLeftPadding, offset + title + kEdgeGap));
}

namespace {

// What the rounds of fitLevelLabels share: the graph's room, each name's width whole and at its least
// start, the tallest name measured, and the axis's labels by level.
class LevelLabelFit {
  public:
    LevelLabelFit(CPTXYGraph& graph, const std::vector<std::string>& levels)
        : graph_(graph), x_(*axesOf(graph).xAxis()), levels_(levels), range_(spaceOf(graph).xRange()),
          inner_(graph.bounds().size.width - graph.paddingLeft() - graph.paddingRight()),
          right_(graph.plotAreaFrame()->paddingRight()),
          budget_(kLevelLabelShare * graph.bounds().size.width),
          direction_(x_.tickLabelDirection() == CPTSignNone ? x_.tickDirection() : x_.tickLabelDirection()),
          style_(x_.labelTextStyle()), byLevel_(levels.size()) {
        // The labels the axis has, by level: a narrower graph may have left some out.
        for (const auto& label : x_.axisLabels()) {
            const double tick = label->tickLocation().toDouble();
            if (tick >= 0 && tick < double(levels.size()) && tick == std::floor(tick))
                byLevel_[size_t(tick)] = label;
        }
        measureNames();
    }

    // The step between bars where the names' left reach widens the plot area's left padding to `left`.
    double pitchAt(double left) const { return (inner_ - left - right_) / range_->lengthDouble(); }

    // The room along a name that neighbours `step` points apart leave it. The names are slanted alike,
    // one beside the next: they meet only where the step lifts a name by less than a name's height,
    // and then only a name longer than the step along the slant reaches its neighbour.
    double roomAt(double step) const {
        const double along = std::cos(kLevelLabelTurn), lift = std::sin(kLevelLabelTurn);
        if (step * lift - kPixelSlack >= height_)
            return budget_;
        return std::min(budget_, step * along - kPixelSlack);
    }

    // Every k-th name, from the first bar: k the least step at which each shown name has the room of its
    // least start.
    size_t stepAt(double pitch) const {
        auto roomWanted = [&](size_t k) {
            double most = 0;
            for (size_t i = 0; i < levels_.size(); i += k)
                most = std::max(most, least_[i]);
            return most;
        };
        size_t k = 1;
        while (k < levels_.size() && roomAt(double(k) * pitch) < roomWanted(k))
            ++k;
        return k;
    }

    // Labels every k-th name, shortened to `room`; returns how far left the labels need the plot area to
    // begin, at least `leastLeft`.
    double labelEvery(size_t k, double room, double leastLeft) {
        labels_.clear();
        below_ = 0;
        double reachLeft = leastLeft;
        const Measure widthOf = [this](const std::string& text) { return measure(text); };
        for (size_t i = 0; i < levels_.size(); i += k) {
            const std::string& name = levels_[i];
            const std::string text = whole_[i] <= room ? name : shortened(name, whole_[i], room, widthOf);
            auto& label = byLevel_[i];
            if (!label) {
                label = std::make_shared<CPTAxisLabel>(text, style_);
                label->setTickLocation(Value(double(i)));
                label->setRotation(kLevelLabelTurn);
                label->setOffset(5);
            }
            auto* layer = dynamic_cast<CPTTextLayer*>(label->contentLayer().get());
            if (!layer)
                continue;
            layer->setText(text);
            labels_.push_back(label);
            // Where the label stands about its tick, as the axis will place it.
            label->positionRelativeToViewPoint({0, 0}, CPTOtherCoordinate(x_.coordinate()), direction_);
            const gfx::Rect reach = layer->frame();
            below_ = std::max(below_, -reach.minY());
            // The tick's place across the graph: the plot area's left padding, then its share of the
            // plot area's width. The label may reach no further left than the graph's edge: the text's
            // box holds room around its letters, so a box that ends at the edge draws whole.
            const double share = (double(i) - range_->locationDouble()) / range_->lengthDouble();
            if (share >= 1)
                continue;
            const double needed =
                (-reach.minX() - graph_.paddingLeft() - (inner_ - right_) * share) / (1 - share);
            reachLeft = std::max(reachLeft, std::ceil(needed));
        }
        return reachLeft;
    }

    // The last labels made, and how far they reach below the axis.
    const CPTAxis::AxisLabels& labels() const { return labels_; }
    double below() const { return below_; }

  private:
    // Each name measured once, whole and at the least start it shows ("abc…"), as a label's layer sizes
    // itself to its text (without making one).
    void measureNames() {
        whole_.resize(levels_.size());
        least_.resize(levels_.size());
        for (size_t i = 0; i < levels_.size(); ++i) {
            whole_[i] = measure(levels_[i]);
            const std::string start = startOf(levels_[i], kLeastLevelCharacters);
            least_[i] =
                start.size() < levels_[i].size() ? std::min(whole_[i], measure(start + "…")) : whole_[i];
        }
    }

    // A text's width as its label lays it out; the tallest so far is kept.
    double measure(const std::string& text) {
        if (text.empty())
            return 0.0;
        const gfx::Size size = sizeWithTextStyle(text, style_.get());
        height_ = std::max(height_, std::ceil(size.height + 2 * CPTTextLayer::kTextMargin));
        return std::ceil(size.width + 2 * CPTTextLayer::kTextMargin);
    }

    CPTXYGraph& graph_;
    CPTAxis& x_;
    const std::vector<std::string>& levels_;
    const std::shared_ptr<CPTPlotRange> range_;
    const double inner_, right_, budget_;
    const CPTSign direction_;
    const std::shared_ptr<CPTTextStyle> style_;
    std::vector<std::shared_ptr<CPTAxisLabel>> byLevel_;
    std::vector<double> whole_, least_;
    double height_ = 0;
    CPTAxis::AxisLabels labels_;
    double below_ = 0;
};

} // namespace

void fitLevelLabels(CPTXYGraph& graph, const std::vector<std::string>& levels) {
    const auto range = spaceOf(graph).xRange();
    if (!range || range->lengthDouble() <= 0)
        return;
    LevelLabelFit fit(graph, levels);
    auto& frame = *graph.plotAreaFrame();
    const double leastLeft = frame.paddingLeft();
    double left = leastLeft;
    // The plot area's width gives the step between bars, and the names reaching left of the graph's edge
    // widen its left padding: a second round fits the names to the closer bars.
    for (int round = 0; round < 3; ++round) {
        const double pitch = fit.pitchAt(left);
        const size_t k = fit.stepAt(pitch);
        const double reachLeft = fit.labelEvery(k, fit.roomAt(double(k) * pitch), leastLeft);
        const bool settled = reachLeft <= left;
        left = std::max(left, reachLeft);
        if (settled)
            break;
    }
    // Placed at the next layout, by the plot area the padding below leaves them.
    axesOf(graph).xAxis()->setAxisLabelsPlacingAtLayout(fit.labels());
    frame.setPaddingLeft(left);
    frame.setPaddingBottom(std::max(kMainBottomPadding, std::ceil(fit.below() - graph.paddingBottom())));
}

void fitSliceLabels(CPTXYGraph& graph, const std::vector<std::string>& levels, double pieRadius) {
    auto pie = std::dynamic_pointer_cast<CPTPieChart>(graph.plotWithIdentifier(Value("piePlot")));
    if (!pie)
        return;
    // The pie as large as asked, or as leaves room above and below it for a label's height.
    pie->relabel();
    double tallest = 0;
    if (const auto& annotations = pie->labelAnnotations())
        for (const auto& annotation : *annotations)
            if (annotation && annotation->contentLayer())
                tallest = std::max(tallest, annotation->contentLayer()->bounds().size.height);
    const auto& frame = *graph.plotAreaFrame();
    const double height = graph.bounds().size.height - graph.paddingTop() - graph.paddingBottom() -
                          frame.paddingTop() - frame.paddingBottom();
    pie->setPieRadius(std::clamp(std::floor(height / 2 - pie->labelOffset() - tallest), 0.0, pieRadius));
    // The labels placed about the pie as the graph stands, where the plot puts them: a label a
    // narrower graph moved, shortened or left out comes back first.
    pie->relabel();
    pie->repositionAllLabelAnnotations();
    graph.layoutIfNeeded();
    if (pie->labelAnnotations())
        separateSliceLabels(*pie, levels);
    graph.layoutIfNeeded();
}

} // namespace variableDetailCharts
