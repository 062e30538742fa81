// The coefficient table, residual chart and helpers the fitted-model screens share.
#include "analysis/FitScreenParts.h"

#include "analysis/ChartRanges.h"
#include "analysis/ScreenParts.h"
#include "model/Model.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Tr.h"
#include "platform/graphics/Text.h"
#include "plot/axes_plots/CPTBarPlot.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTPlotSymbol.h"
#include "plot/graph/CPTPlotAreaFrame.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <numbers>

using foundation::tr;
using foundation::Value;
using resulttable::kTagCellLabel;
using resulttable::kTagNote;
using resulttable::kTagNoteLabel;
using resulttable::kTagRow;
using screenparts::setBorder;
using screenparts::valueAt;
using ui::Rect;

namespace fitparts {

namespace {

// Text colour of the orange note that registerRows puts on a dropped variable's row.
const gfx::Color kOrange{1.0, 0.5, 0.0, 1.0};

// Passes a plot range's location and length through chartRange, so the fitting code below can work
// on plain doubles.
ChartRange chartRangeOf(const CPTPlotRange& r) {
    return chartRange(r.locationDouble(), r.lengthDouble());
}

// Formatter that writes a number only when it is whole, using no fraction digits; a number with a
// fractional part gets no string at all. Values that are not numbers go straight to the base
// formatter.
class WholeCountFormatter : public foundation::NumberFormatter {
  public:
    WholeCountFormatter() { setMaximumFractionDigits(0); }
    std::optional<std::string> stringForObjectValue(const Value& value) const override {
        // For example 3.0 is formatted by the base class as "3", while 2.5 answers std::nullopt.
        if (value.isNumber() && std::floor(value.toDouble()) != value.toDouble())
            return std::nullopt;
        return foundation::NumberFormatter::stringForObjectValue(value);
    }
};

} // namespace

double textWidth(const std::string& text, const gfx::Font& font) {
    gfx::TextStyle style;
    style.font = font;
    return gfx::measureText(text, style).width;
}

// Steps the font size down by 0.5 until the text fits the width or the size is no longer above
// least. For example, a 13-point font with least 9 whose text first fits at 10.5 gives 10.5. A
// font already at or below least comes back at its own size, and the result may still be too wide.
gfx::Font fittingFont(const std::string& text, const gfx::Font& font, double width, double least) {
    double size = font.size();
    while (size > least && textWidth(text, font.withSize(size)) > width)
        size -= 0.5;
    return font.withSize(size);
}

std::shared_ptr<CPTPlotRange> range(double location, double length) {
    return CPTPlotRange::plotRangeWithLocation(Value(location), Value(length));
}

std::shared_ptr<CPTLineStyle> lineOf(const gfx::Color& color, double width) {
    auto style = CPTMutableLineStyle::lineStyle();
    style->setLineColor(CPTColor::colorWithCGColor(color));
    style->setLineWidth(width);
    return style;
}

std::shared_ptr<CPTLineStyle> redDashed() {
    auto dashed = CPTMutableLineStyle::lineStyle();
    dashed->setLineColor(CPTColor::redColor());
    dashed->setLineWidth(1.0);
    dashed->setDashPattern({3, 3});
    return dashed;
}

std::shared_ptr<CPTTextStyle> blackText(double size) {
    auto style = CPTMutableTextStyle::textStyle();
    style->setFontSize(size);
    style->setColor(CPTColor::blackColor());
    return style;
}

// The graph's own padding is zeroed, so the plot area frame's insets alone set the margins around
// the plot.
std::shared_ptr<CPTXYGraph> makeGraph(gfx::Size size, const PlotInsets& plotArea) {
    auto graph = CPTXYGraph::graphWithFrame(CGRect(0, 0, size.width, size.height));
    graph->setPaddingLeft(0);
    graph->setPaddingRight(0);
    graph->setPaddingTop(0);
    graph->setPaddingBottom(0);
    auto frame = graph->plotAreaFrame();
    frame->setPaddingTop(plotArea.top);
    frame->setPaddingRight(plotArea.right);
    frame->setPaddingBottom(plotArea.bottom);
    frame->setPaddingLeft(plotArea.left);
    return graph;
}

// Both axes get the same black 1-point line for the axis and its major ticks, automatic labels and
// black label text. The title style is replaced only when a title size is given; otherwise the
// axes keep the title style they already had.
void useBlackAxes(CPTXYGraph& graph, double labelSize, std::optional<double> titleSize) {
    auto axisLine = lineOf(gfx::Color::black(), 1.0);
    for (const auto& axis : {axesOf(graph).xAxis(), axesOf(graph).yAxis()}) {
        axis->setAxisLineStyle(axisLine);
        axis->setMajorTickLineStyle(axisLine);
        axis->setLabelingPolicy(CPTAxisLabelingPolicyAutomatic);
        axis->setLabelTextStyle(blackText(labelSize));
        if (titleSize)
            axis->setTitleTextStyle(blackText(*titleSize));
    }
}

// Requires the graph's default plot space to be a CPTXYPlotSpace, because the cast result is
// dereferenced directly.
CPTXYPlotSpace& spaceOf(CPTXYGraph& graph) {
    return *std::dynamic_pointer_cast<CPTXYPlotSpace>(graph.defaultPlotSpace());
}

// Requires the graph's axis set to be a CPTXYAxisSet, for the same reason.
CPTXYAxisSet& axesOf(CPTXYGraph& graph) {
    return *std::dynamic_pointer_cast<CPTXYAxisSet>(graph.axisSet());
}

// Model picks the date and time styles from the length of the interval. A reference date of 0
// makes the formatter read an axis value as the same seconds count that dateTicks passes to
// localtime_r.
std::shared_ptr<CPTTimeFormatter> timeFormatterFor(double seconds) {
    const auto styles = Model::dateTimeStylesForInterval(seconds);
    auto dates = std::make_shared<foundation::DateFormatter>(
        static_cast<foundation::DateFormatter::Style>(styles.dateStyle),
        static_cast<foundation::DateFormatter::Style>(styles.timeStyle));
    auto formatter = std::make_shared<CPTTimeFormatter>(dates);
    formatter->setReferenceDate(0.0);
    return formatter;
}

// Answers major tick positions between minimum and maximum that fall on round calendar boundaries
// in local time, in ascending order.
std::vector<double> dateTicks(double minimum, double maximum) {
    std::vector<double> ticks;
    // A reversed, empty, NaN or infinite range gives no ticks.
    if (!(maximum > minimum) || !std::isfinite(minimum) || !std::isfinite(maximum))
        return ticks;
    enum Unit { Second, Day, Month, Year };
    struct Step {
        Unit unit;
        int64_t amount;
        double seconds; // about
    };
    // Built once, in ascending order of length: 17 second steps from 1 second to 12 hours, 5 day
    // steps, 4 month steps of about 30.44 days, then years 1, 2 and 5 times each power of ten up
    // to 100000.
    static const std::vector<Step> steps = [] {
        std::vector<Step> out;
        for (int64_t s : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200})
            out.push_back({Second, s, double(s)});
        for (int64_t d : {1, 2, 3, 7, 14})
            out.push_back({Day, d, 86400.0 * double(d)});
        for (int64_t m : {1, 2, 3, 6})
            out.push_back({Month, m, 86400.0 * 30.44 * double(m)});
        for (int64_t y = 1; y <= 100000; y *= 10)
            for (int64_t k : {1, 2, 5})
                out.push_back({Year, y * k, 86400.0 * 365.25 * double(y * k)});
        return out;
    }();
    // The step that gives the nearest to four intervals (the larger one of two as near).
    auto step = steps.end();
    double best = HUGE_VAL;
    // With `<=` a later, longer step replaces an earlier one that is just as near. For example, a
    // range of 3600 s gives 900 s (3600/900 = 4 exactly), and a range of three days gives one day.
    for (auto s = steps.begin(); s != steps.end(); ++s) {
        const double off = std::fabs((maximum - minimum) / s->seconds - 4);
        if (off <= best) {
            best = off;
            step = s;
        }
    }
    if (step == steps.end())
        return ticks;
    // The calendar of the local time zone, which the axis's date formatter writes in.
    const auto first = static_cast<std::time_t>(std::floor(minimum));
    std::tm start{};
    // If the minimum cannot be converted to local time, no ticks are given.
    if (!localtime_r(&first, &start))
        return ticks;
    // Every unit starts from local midnight of the minimum's day.
    start.tm_sec = 0;
    start.tm_min = 0;
    start.tm_hour = 0;
    if (step->unit == Day) {
        // Counted from the first day of 1970, so the same days carry ticks whatever the range.
        std::tm copy = start;
        copy.tm_isdst = -1;
        const std::time_t midnight = std::mktime(&copy);
        const auto dayNumber =
            int64_t(std::floor((double(midnight) + double(copy.tm_gmtoff)) / 86400.0 + 0.5));
        start.tm_mday -= int(((dayNumber % step->amount) + step->amount) % step->amount);
    } else if (step->unit == Month || step->unit == Year) {
        // Months go back to the first of a month whose index is a multiple of the step: with a
        // 3-month step, May (index 4) becomes April (3). Years go to January, and the year is
        // brought down to a multiple of the step, so 2023 with a 5-year step becomes 2020.
        start.tm_mday = 1;
        start.tm_mon -= start.tm_mon % int(step->unit == Month ? step->amount : 12);
        if (step->unit == Year)
            start.tm_year -= int((start.tm_year + 1900) % step->amount);
    }
    // A value of -1 lets mktime decide daylight saving. mktime also normalizes the negative or
    // overflowing day, month and year fields set above and in the loop.
    start.tm_isdst = -1;
    std::tm day = start;
    const double midnight = double(std::mktime(&day));
    // Steps within a day count from its midnight, beginning at the last one before the minimum.
    const int64_t k0 =
        step->unit == Second ? int64_t(std::floor((minimum - midnight) / double(step->amount))) : 0;
    // Stops after 64 ticks or 1000 candidates, whichever comes first.
    for (int64_t k = k0; ticks.size() < 64 && k < k0 + 1000; ++k) {
        std::tm t = start;
        double at = 0;
        if (step->unit == Second) {
            at = midnight + double(k * step->amount);
        } else {
            if (step->unit == Day)
                t.tm_mday += int(k * step->amount);
            else if (step->unit == Month)
                t.tm_mon += int(k * step->amount);
            else
                t.tm_year += int(k * step->amount);
            at = double(std::mktime(&t));
        }
        // Candidates rise with k, so the first one past the maximum ends the loop.
        if (at > maximum)
            break;
        if (at >= minimum)
            ticks.push_back(at);
    }
    return ticks;
}

// Replaces the axis's labeling with the calendar ticks of its range. When dateTicks answers
// nothing, the axis gets an empty set of tick locations.
void useDateTicks(CPTAxis& axis, const CPTPlotRange& range) {
    const std::vector<double> ticks = dateTicks(range.minLimitDouble(), range.maxLimitDouble());
    const CPTAxis::TickLocations locations(ticks.begin(), ticks.end());
    axis.setLabelingPolicy(CPTAxisLabelingPolicyLocationsProvided);
    axis.setMajorTickLocations(locations);
}

// One formatter is cached per digit count on each thread. The whole cache is dropped whenever the
// locale generation changes, so formatters are rebuilt for the new locale. Callers share the
// returned object, so changing its settings changes them for later callers on the same thread.
std::shared_ptr<foundation::NumberFormatter> significantDigits(int digits) {
    // As for wholeCounts: a display's few labels cost less than opening their formatter.
    thread_local uint64_t generation = 0;
    thread_local std::map<int, std::shared_ptr<foundation::NumberFormatter>> formatters;
    if (generation != foundation::localeGeneration()) {
        formatters.clear();
        generation = foundation::localeGeneration();
    }
    // operator[] inserts an empty pointer for a new digit count; the block below then fills it.
    auto& formatter = formatters[digits];
    if (!formatter) {
        formatter = std::make_shared<foundation::NumberFormatter>();
        formatter->setUsesSignificantDigits(true);
        formatter->setMaximumSignificantDigits(digits);
    }
    return formatter;
}

// Rounds half up to at most two fraction digits, without padding: 2.345 gives 2.35, and 3.0 gives
// 3 (the separator follows the locale).
std::shared_ptr<foundation::NumberFormatter> twoDecimalsAtMost() {
    // As for wholeCounts: a display's few labels cost less than opening their formatter.
    thread_local uint64_t generation = 0;
    thread_local std::shared_ptr<foundation::NumberFormatter> formatter;
    if (!formatter || generation != foundation::localeGeneration()) {
        formatter = std::make_shared<foundation::NumberFormatter>();
        formatter->setRoundingMode(foundation::NumberFormatter::RoundingMode::HalfUp);
        formatter->setMinimumFractionDigits(0);
        formatter->setMaximumFractionDigits(2);
        generation = foundation::localeGeneration();
    }
    return formatter;
}

std::shared_ptr<foundation::NumberFormatter> wholeCounts() {
    // Opening an ICU formatter costs many times the few labels a display formats with it.
    thread_local uint64_t generation = 0;
    thread_local std::shared_ptr<WholeCountFormatter> formatter;
    if (!formatter || generation != foundation::localeGeneration()) {
        formatter = std::make_shared<WholeCountFormatter>();
        generation = foundation::localeGeneration();
    }
    return formatter;
}

// Shortens text with a trailing ellipsis until it fits the width in the system font of that size;
// text that already fits comes back unchanged.
std::string fitted(const std::string& text, double width, double size) {
    gfx::TextStyle style;
    style.font = gfx::Font::system(size);
    auto fits = [&](const std::string& t) { return gfx::measureText(t, style).width <= width; };
    if (fits(text))
        return text;
    std::string cut = text;
    while (!cut.empty()) {
        // Back by one whole character.
        size_t end = cut.size() - 1;
        // Skips UTF-8 continuation bytes (10xxxxxx), so the cut lands on a character's lead byte
        // and removes the whole character. For example, é (C3 A9) goes as one unit.
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
            --end;
        cut.resize(end);
        if (fits(cut + "…"))
            return cut + "…";
    }
    // Reached when not even the first character with the ellipsis fits; the lone ellipsis is not
    // measured.
    return "…";
}

std::shared_ptr<CPTPlotSymbol> plusSymbols(bool report) {
    auto plus = CPTPlotSymbol::plusPlotSymbol();
    plus->setSize({report ? 5.0 : 8.0, report ? 5.0 : 8.0});
    plus->setLineStyle(lineOf(gfx::Color::black(), 1.0));
    return plus;
}

// Adds a third axis lying along x at y = 0: red, dashed, with no ticks or labels, sharing the x
// axis's plot space. It starts hidden until showAsResiduals shows it. Afterwards the axis set
// holds exactly x, y and this line.
std::shared_ptr<CPTXYAxis> addZeroLine(CPTXYGraph& graph) {
    auto& axes = axesOf(graph);
    auto zeroLine = std::make_shared<CPTXYAxis>();
    zeroLine->setCoordinate(CPTCoordinateX);
    zeroLine->setOrthogonalPosition(Value(0.0));
    zeroLine->setAxisLineStyle(redDashed());
    zeroLine->setMajorTickLineStyle(nullptr);
    zeroLine->setMinorTickLineStyle(nullptr);
    zeroLine->setPlotSpace(axes.xAxis()->plotSpace());
    zeroLine->setLabelingPolicy(CPTAxisLabelingPolicyNone);
    zeroLine->setHidden(true);
    axes.setAxes({axes.xAxis(), axes.yAxis(), zeroLine});
    return zeroLine;
}

// Changes the sign of each residual, for example 0.4 fitted-minus-observed becomes -0.4.
std::vector<double> observedMinusFitted(const std::vector<double>& fittedMinusObserved) {
    std::vector<double> out(fittedMinusObserved.size());
    std::transform(fittedMinusObserved.begin(), fittedMinusObserved.end(), out.begin(), std::negate<>());
    return out;
}

// Both scatter plots read the same data source, which tells them apart by the identifiers
// "scatterPlot" and "noDiscriminationPlot". The zero line is created hidden and shown only by
// showAsResiduals.
FitChart addFitPlots(CPTXYGraph& graph, const std::shared_ptr<CPTPlotDataSource>& source) {
    FitChart chart;
    chart.zeroLine = addZeroLine(graph);
    chart.scatter = std::make_shared<CPTScatterPlot>();
    chart.scatter->setIdentifier(Value("scatterPlot"));
    chart.scatter->setInterpolation(CPTScatterPlotInterpolationLinear);
    chart.scatter->setDataSource(source);
    chart.diagonal = std::make_shared<CPTScatterPlot>();
    chart.diagonal->setIdentifier(Value("noDiscriminationPlot"));
    chart.diagonal->setInterpolation(CPTScatterPlotInterpolationLinear);
    chart.diagonal->setDataLineStyle(redDashed());
    chart.diagonal->setDataSource(source);
    graph.addPlot(chart.scatter);
    graph.addPlot(chart.diagonal);
    return chart;
}

// Each of the two display modes sets the line, the symbol and the zero line's visibility, so
// switching between them in either order leaves no setting behind. Residuals appear as plus marks
// with no connecting line, with the zero line shown.
void showAsResiduals(const FitChart& chart, bool report) {
    chart.scatter->setDataLineStyle(nullptr);
    chart.scatter->setPlotSymbol(plusSymbols(report));
    chart.zeroLine->setHidden(false);
}

// The ROC display is a solid blue line without symbols, with the zero line hidden.
void showAsRoc(const FitChart& chart) {
    chart.scatter->setDataLineStyle(lineOf(gfx::Color{0, 0, 1, 1}, 1.0));
    chart.scatter->setPlotSymbol(nullptr);
    chart.zeroLine->setHidden(true);
}

void fitToPlot(CPTXYGraph& graph, CPTScatterPlot& plot) {
    // The smallest values lie on the axes, at the plot's edges: their symbols are drawn whole, over the
    // axis lines, rather than cut in half at the plot's bounds.
    plot.setMasksToBounds(false);
    auto& space = spaceOf(graph);
    // Starts from the plot's own range on the coordinate. When the plot has none, or its length is
    // under 1e-7 (for example a column of one value), the current plot-space range is joined in so
    // the axis still has some spread. The length that chartRange answers is then stretched by 5%
    // from the same location, so a length of 8 becomes 8.4.
    auto unionOf = [&](CPTCoordinate coordinate, const std::shared_ptr<CPTPlotRange>& current) {
        auto joined = CPTMutablePlotRange::plotRangeWithLocation(Value(0.0), Value(0.0));
        bool first = true;
        if (auto own = plot.plotRangeForCoordinate(coordinate)) {
            joined = CPTMutablePlotRange::plotRangeWithLocation(own->location(), own->length());
            first = false;
        }
        if (first || std::fabs(joined->lengthDouble()) < 1e-7)
            joined->unionPlotRange(current.get());
        const ChartRange r = chartRangeOf(*joined);
        return range(r.location, r.length * 1.05);
    };
    space.setXRange(unionOf(CPTCoordinateX, space.xRange()));
    space.setYRange(unionOf(CPTCoordinateY, space.yRange()));
    auto& axes = axesOf(graph);
    // This must follow setting the ranges: each axis crosses the other at the new range's start,
    // so the axes run along the plot's lower and left edges.
    axes.xAxis()->setOrthogonalPosition(space.yRange()->location());
    axes.yAxis()->setOrthogonalPosition(space.xRange()->location());
}

// `edges` are the bins' left edges in ascending order. The y range is made to start at 0, and the
// x range covers from the first edge to one step past the last.
void fitHistogram(CPTXYGraph& graph, const std::shared_ptr<CPTBarPlot>& bars,
                  const std::vector<double>& edges) {
    auto& space = spaceOf(graph);
    space.scaleToFitPlots({bars});
    const double first = edges.empty() ? 0 : edges.front();
    const double last = edges.empty() ? 0 : edges.back();
    // Fewer than two bins have no step between them: the charts' unit width stands in.
    const double step = chartBinWidth(edges);
    const ChartRange oldY = chartRangeOf(*space.yRange());
    // Keeps the scaled top but starts the range at zero, so a scaled range with location -2 and
    // length 12 becomes 0 to 10.
    const ChartRange yr = chartRange(0, oldY.length + oldY.location);
    const ChartRange xr = chartRange(space.xRange()->locationDouble(), last + step - first);
    const auto n = double(edges.size());
    if (!edges.empty()) {
        // Example: ten edges 0 to 9 with step 1 give an x length of 10, a bar width of 1 and an
        // offset of 0.5, so each bar starts at its own edge. With no edges the bar settings are
        // left unchanged.
        bars->setBarWidth(Value(xr.length / n));
        bars->setBarOffset(Value(xr.length * 0.5 / n));
    }
    // Adds 5% of the length on each side, so 0 to 10 is shown as -0.5 to 10.5, and the y axis is
    // then moved to that new left edge.
    space.setXRange(range(xr.location - 0.05 * xr.length, xr.length * 1.1));
    space.setYRange(range(yr.location, yr.length * 1.05));
    axesOf(graph).yAxis()->setOrthogonalPosition(space.xRange()->location());
}

// --- The coefficient table

std::string stars(double p) {
    // The bounds are inclusive, so p = 0.05 still earns one star. A NaN p fails every comparison
    // and gets no stars.
    if (p <= 0.001)
        return "*** ";
    if (p <= 0.01)
        return "** ";
    if (p <= 0.05)
        return "* ";
    return "";
}

void writeCoefficientLine(CHCSVWriter& writer, const std::string& name, double coefficient,
                          double standardError, double t, double p) {
    using Field = CHCSVWriter::Field;
    // Turns -0.0 into 0.0 (the two compare equal), so the CSV never shows a negative zero.
    auto number = [](double x) { return Field(x == 0 ? 0.0 : x); };
    writer.writeLineOfFields(
        {Field(name), number(coefficient), number(standardError), number(t), number(p), Field(stars(p))});
}

std::string significanceLegend() {
    return tr(
        "Legend for significance: * - significant (p<0.05), ** - high significance (p<0.01), *** - very "
        "high significance (p<0.001)");
}

std::shared_ptr<HorizontalTableView> makeHeader(const TableMetrics& metrics) {
    // The strip is as wide as the row header plus five columns, one for each title in setUpHeader.
    return resulttable::makeHeaderStrip(
        {0, 0, metrics.rowHeaderWidth + 5 * metrics.colWidth, metrics.rowHeight}, metrics.rowHeaderWidth);
}

void setUpHeader(HorizontalTableView& header, ui::TableViewDelegate* delegate, const TableMetrics& metrics) {
    header.changeRowHeaderWidth(metrics.rowHeaderWidth);
    resulttable::setUpHeaderStrip(header, delegate, metrics.colWidth,
                                  gfx::Font::boldSystem(metrics.tableRowHeaderFontSize));
    header.labelRowHeader().setText(tr("Variable"));
    // This column order (coefficient, t, p, stars, then the fifth value) must match the order of
    // the cells that fillRow writes.
    header.setContentArray({Value(tr("Coefficient")), Value(tr("t")), Value(tr("p > | t |")),
                            Value(tr("Significance")), Value(tr("Std Err"))});
}

void registerRows(ui::TableView& table, ui::TableViewDelegate* delegate,
                  std::function<TableMetrics()> metrics) {
    ui::TableView* owner = &table;
    // The factory asks `metrics` again for every new cell, and takes the table's width at that
    // moment. A change of metrics therefore applies to cells made afterwards.
    table.registerCellFactory("Cell", [owner, delegate, metrics = std::move(metrics)](const std::string& id) {
        const TableMetrics m = metrics();
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
        const double width = owner->bounds().width();
        auto row = resulttable::makeRow(
            width, {m.rowHeaderWidth, m.rowHeight, m.colWidth, gfx::Font::system(m.tableFontSize), {}},
            delegate);
        cell->contentView().addSubview(row);
        // The area over the value columns, to the right of the row header: with a 320-point table
        // and an 80-point row header it is 240 points wide.
        const Rect over{m.rowHeaderWidth, 0, std::max(0.0, width - m.rowHeaderWidth), m.rowHeight};
        auto note =
            std::make_shared<ui::Label>(m.notesAsLabels ? over : Rect{0, 0, 5 * m.colWidth, m.rowHeight});
        note->setTag(kTagNoteLabel);
        note->setBackgroundColor(gfx::Color::white());
        note->setTextColor(kOrange);
        note->setTextAlignment(gfx::TextAlignment::Left);
        note->setFont(gfx::Font::system(12));
        setBorder(*note);
        // In the report the label sits directly over the cells. On screen it goes inside a hidden
        // scroll view five columns wide, which scrolls sideways with the row. In both modes
        // fillRow decides whether the note shows.
        if (m.notesAsLabels) {
            note->setHidden(true);
            row->addSubview(note);
            return cell;
        }
        auto overlay = std::make_shared<ui::ScrollView>(over);
        overlay->setTag(kTagNote);
        overlay->setContentSize({5 * m.colWidth, m.rowHeight});
        overlay->setShowsHorizontalScrollIndicator(false);
        overlay->setBounces(false);
        // Sends the overlay's sideways scrolling to the delegate, so it can move the header and
        // the other rows along with it.
        overlay->setDelegate(delegate);
        overlay->addSubview(note);
        overlay->setHidden(true);
        row->addSubview(overlay);
        return cell;
    });
}

void fillRow(ui::TableViewCell& cell, ui::TableView& table, const CoefficientRows* rows, size_t index,
             const TableMetrics& m) {
    auto* row = dynamic_cast<HorizontalTableView*>(cell.contentView().viewWithTag(kTagRow));
    // Cells without a row view, or a call without rows, are left untouched.
    if (!row || !rows)
        return;
    // The view to show or hide is the label itself in the report and its scroll view on screen;
    // noteLabel is the label in both modes.
    ui::View* note = row->viewWithTag(m.notesAsLabels ? kTagNoteLabel : kTagNote);
    auto* noteLabel = dynamic_cast<ui::Label*>(row->viewWithTag(kTagNoteLabel));
    // The row spans the table as it is now, whatever width the cell was made at.
    const double width = table.bounds().width();
    row->setFrame({0, 0, width, m.rowHeight});
    if (note) {
        note->setFrame({m.rowHeaderWidth, 0, std::max(0.0, width - m.rowHeaderWidth), m.rowHeight});
        row->bringSubviewToFront(note);
    }
    // The row at index `columns` is the constant; rows before it take the column names. With one
    // column "x", index 0 shows x and index 1 shows Constant. An index past the names that is not
    // the constant gets an empty header.
    row->labelRowHeader().setText(" " + (index == rows->columns       ? tr("Constant")
                                         : index < rows->names.size() ? rows->names[index]
                                                                      : std::string()));
    std::vector<Value> cells;
    // With no coefficients at all, the row shows five empty cells and no note.
    if (rows->coeffs.empty()) {
        if (note)
            note->setHidden(true);
        cells.assign(5, Value(std::string()));
        row->setContentArray(std::move(cells));
        return;
    }
    // Only the codes "constant" and "collinear" show a note; any other code, including none, hides
    // it.
    const std::string drop = index < rows->drop.size() ? rows->drop[index] : std::string();
    if (note && noteLabel) {
        if (drop == "constant") {
            note->setHidden(false);
            noteLabel->setText(tr(" Variable dropped because it has only one value."));
        } else if (drop == "collinear") {
            note->setHidden(false);
            noteLabel->setText(tr(" Variable dropped because it is collinear with another variable."));
        } else {
            note->setHidden(true);
        }
    }
    // The report's note is a label over the cells, and a report keeps the text beneath a label: the
    // dropped variable's cells stay empty there rather than read "NaN" around the note.
    if (m.notesAsLabels && note && !note->isHidden()) {
        cells.assign(5, Value(std::string()));
        row->setContentArray(std::move(cells));
        return;
    }
    const double p = valueAt(rows->p, index);
    // The values go in the same order as the header titles; p is read once and serves both its own
    // cell and the stars.
    cells = {Value(Model::stringFromNumber(valueAt(rows->coeffs, index))),
             Value(Model::stringFromNumber(valueAt(rows->t, index))), Value(Model::stringFromNumber(p)),
             Value(stars(p)), Value(Model::stringFromNumber(valueAt(rows->variance, index)))};
    row->setContentArray(std::move(cells));
}

void layoutValueCell(ui::TableViewCell& cell, ui::TableView& table, const TableMetrics& m) {
    // Builds a one-column label tagged so configureValueCell can find it. paintValueCell styles it
    // differently when the table is the header strip.
    auto label = std::make_shared<ui::Label>(Rect{0, 0, m.colWidth, m.rowHeight});
    label->setTag(kTagCellLabel);
    setBorder(*label);
    label->setFont(gfx::Font::system(m.tableFontSize));
    resulttable::paintValueCell(*label, resulttable::isHeaderStrip(table));
    cell.contentView().addSubview(label);
}

void configureValueCell(ui::TableViewCell& cell, const Value& item) {
    // A cell that has no tagged label is left as it is.
    if (auto* label = dynamic_cast<ui::Label*>(cell.contentView().viewWithTag(kTagCellLabel)))
        label->setText(item.string());
}

TableMetrics fitTableMetrics(bool compact, bool reportPage) {
    // A report page takes precedence over the compact flag, and its metrics are the only ones
    // whose final flag (notes as labels) is true.
    if (reportPage)
        return {147, 85, 20, 12, 13, true};
    return compact ? TableMetrics{80, 72, 25, 12, 14, false} : TableMetrics{153, 111, 40, 17, 18, false};
}

} // namespace fitparts
