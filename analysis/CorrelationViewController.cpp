// The correlation screen's layout, run, texts, charts, coefficient table and exports.
#include "analysis/CorrelationViewController.h"

#include "analysis/ChartRanges.h"
#include "analysis/FitScreenParts.h"
#include "analysis/ResultTable.h"
#include "analysis/ResultsScrollView.h"
#include "analysis/ScreenParts.h"
#include "model/Codes.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/graphics/Text.h"
#include "plot/axes_plots/CPTTimeFormatter.h"
#include "plot/axes_plots/CPTXYAxisSet.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTPlotSymbol.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using fitparts::addZeroLine;
using fitparts::axesOf;
using fitparts::blackText;
using fitparts::CoefficientRows;
using fitparts::configureValueCell;
using fitparts::fillRow;
using fitparts::fitHistogram;
using fitparts::fitted;
using fitparts::fitToPlot;
using fitparts::layoutValueCell;
using fitparts::lineOf;
using fitparts::makeGraph;
using fitparts::plusSymbols;
using fitparts::range;
using fitparts::registerRows;
using fitparts::setUpHeader;
using fitparts::showAsResiduals;
using fitparts::significantDigits;
using fitparts::spaceOf;
using fitparts::timeFormatterFor;
using fitparts::useBlackAxes;
using fitparts::wholeCounts;
using fitparts::writeCoefficientLine;
using foundation::tr;
using foundation::Value;
using resulttable::kTagResults;
using screenparts::kHistogramColor;
using screenparts::kMargin;
using screenparts::makeFlexibleLabel;
using screenparts::makeWrappingLabel;
using screenparts::valueAt;
using ui::Rect;

namespace {

// Blue at full opacity, shared by the fitted line's stroke in buildGraphs and the text of its key
// label in viewDidLoad, so the key matches the line.
const gfx::Color kFitColor{0, 0, 1, 1};

// Copies a plot range's location and length as doubles into the ChartRange that chartRange builds
// from them.
ChartRange chartRangeOf(const CPTPlotRange& r) {
    return chartRange(r.locationDouble(), r.lengthDouble());
}

// The height of a line of text in the system font of this size.
double lineHeightOf(double size) {
    gfx::TextStyle style;
    style.font = gfx::Font::system(size);
    // "Ag" has a letter that rises and one that drops below the baseline, so its measured height
    // spans a full line rather than only capital height.
    return gfx::measureText("Ag", style).height;
}

// The largest bold size up to `size`, in half points down to 8, at which the text fits the width whole.
double fittingSize(const std::string& text, double width, double size) {
    gfx::TextStyle style;
    // Tries sizes from `size` down in half points. If none fits, the loop stops once size reaches
    // 8 and returns 8 without measuring it. A `size` of 8 or less comes back unchanged and is
    // never measured. From 12, a heading that first fits at 10.5 returns 10.5.
    for (; size > 8; size -= 0.5) {
        style.font = gfx::Font::boldSystem(size);
        if (gfx::measureText(text, style).width <= width)
            break;
    }
    return size;
}

// The least room a chart keeps around its plot area.
struct ChartRoom {
    // Left and right are the plot area frame's paddings; yTitleOffset is the y axis title's
    // distance from the axis. makeRoomForLabels only ever raises these values.
    double left, right, yTitleOffset;
};

ChartRoom baseRoom(bool report) {
    // The report's smaller fonts get tighter room (44, 8, 30) than the screen (60, 10, 42).
    // buildGraphs also uses these as the first paddings, before any data is known.
    return report ? ChartRoom{44, 8, 30} : ChartRoom{60, 10, 42};
}

// The width of the widest label an axis may show over its range, in its label style: the range's ends and
// middle as its formatter writes them, with a digit to spare (a rounder tick may take one more).
double widestLabel(const CPTAxis& axis, const CPTPlotRange& range) {
    const auto& formatter = axis.labelFormatter();
    const auto& textStyle = axis.labelTextStyle();
    // An axis with no formatter or label style gives 0. Callers then fall back to the base room
    // and to five x ticks.
    if (!formatter || !textStyle)
        return 0;
    gfx::TextStyle style;
    // Uses the label style's own font when it has one, otherwise a system font of the style's
    // size.
    style.font = textStyle->font().value_or(gfx::Font::system(textStyle->fontSize()));
    const double from = range.locationDouble(), length = range.lengthDouble();
    double most = 0;
    // Samples the low end, the middle and the high end. A value the formatter gives no text for is
    // skipped, and if all three are skipped the width is 0.
    for (double v : {from, from + length / 2, from + length})
        if (auto text = formatter->stringForObjectValue(Value(v)))
            most = std::max(most, gfx::measureText(*text + "0", style).width);
    return most;
}

// Room around a chart's plot area for the labels its axes show over its ranges: left of it the y axis's
// widest label with the axis title beyond it, right of it half of the widest x label (the last one is
// centred on the end of the axis), and no more x labels than fit side by side. Never less than the chart's
// base room. Set before the chart is drawn.
void makeRoomForLabels(CPTXYGraph& graph, const ChartRoom& base, double titleSize) {
    auto& axes = axesOf(graph);
    auto& space = spaceOf(graph);
    CPTAxis& y = *axes.yAxis();
    const double yLabels = widestLabel(y, *space.yRange()),
                 xLabels = widestLabel(*axes.xAxis(), *space.xRange());
    // The title goes past the tick, the gap to the labels, the widest label and 4 points more, but
    // never closer than the base offset.
    const double offset = std::max(base.yTitleOffset, y.majorTickLength() + y.labelOffset() + yLabels + 4);
    y.setTitleOffset(offset);
    auto& frame = *graph.plotAreaFrame();
    // The left padding must hold the title offset plus one line of the title's font and 2 points.
    // Otherwise a long y label would push the rotated title out of the chart.
    frame.setPaddingLeft(std::max(base.left, offset + lineHeightOf(titleSize) + 2));
    frame.setPaddingRight(std::max(base.right, xLabels / 2 + 2));
    // A narrow chart asks for fewer x ticks than the usual five, so that their labels stay apart.
    const double plotWidth = graph.bounds().size.width - frame.paddingLeft() - frame.paddingRight();
    // Each x label needs its own width plus 6 points of gap. A 200-point plot with 44-point labels
    // fits floor(200 / 50) = 4. When there is no label width, five is assumed.
    const double fits = xLabels > 0 ? std::floor(plotWidth / (xLabels + 6)) : 5;
    // Five or more passes 0 rather than a count. Fewer asks for that many, but never under 3: a
    // 100-point plot with 44-point labels fits 2 and still asks for 3.
    axes.xAxis()->setPreferredNumberOfMajorTicks(fits >= 5 ? 0 : uint64_t(std::max(3.0, fits)));
}

} // namespace

// The three charts' records, read from the screen's last result.
class CorrelationViewController::ChartSource : public CPTBarPlotDataSource {
  public:
    explicit ChartSource(CorrelationViewController& screen) : screen_(screen) {}

    // The histogram's count is the number of its bin edges, even before any result. The fitted
    // line always has two records, its two ends. The points count the first column of
    // arrayResults. Other plots get nothing until a result exists.
    uint64_t numberOfRecordsForPlot(CPTPlot& plot) override {
        const auto& data = screen_.graphData();
        const Value& id = plot.identifier();
        if (id.string() == "barPlot")
            return data.histogram.edges.size();
        if (!data.result)
            return 0;
        if (id.string() == "scatterPlot")
            return data.residuals.size();
        if (!id.isNumber())
            return 0;
        if (id.toInt64() == 1)
            return 2;
        if (id.toInt64() == 0)
            return screen_.arrayResults().empty() ? 0 : screen_.arrayResults()[0].size();
        return 0;
    }

    // Bars take their location from the edges and every other field from the contents. The
    // residual chart puts fitted values on x and residuals on y, and gives 0 for any other field.
    // The line and the points give NaN for a record past their data, which numberForPlot turns
    // into no value.
    std::optional<double> doubleForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override {
        const auto& data = screen_.graphData();
        const Value& id = plot.identifier();
        if (id.string() == "barPlot")
            return field == CPTBarPlotFieldBarLocation ? valueAt(data.histogram.edges, idx)
                                                       : valueAt(data.histogram.contents, idx);
        if (!data.result)
            return std::nullopt;
        if (id.string() == "scatterPlot") {
            if (field == CPTScatterPlotFieldX)
                return valueAt(data.result->yhat, idx);
            if (field == CPTScatterPlotFieldY)
                return valueAt(data.residuals, idx);
            return 0.0;
        }
        if (!id.isNumber())
            return std::nullopt;
        if (id.toInt64() == 1)
            return idx < 2 ? data.result->dataFit[field == CPTScatterPlotFieldY ? 1 : 0][idx] : NAN;
        if (id.toInt64() == 0) {
            const auto& columns = screen_.arrayResults();
            // Column 0 of arrayResults is the x variable and column 1 the y variable.
            const size_t k = field == CPTScatterPlotFieldY ? 1 : 0;
            return k < columns.size() ? valueAt(columns[k], idx) : NAN;
        }
        return std::nullopt;
    }

    std::optional<Value> numberForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override {
        // NaN and a missing value both become no value, so a point with a missing coordinate is
        // left out rather than drawn at NaN.
        if (auto v = doubleForPlot(plot, field, idx); v && !std::isnan(*v))
            return Value(*v);
        return std::nullopt;
    }

    // The points read in one block: 100,000 of them are no reason for 200,000 calls.
    std::optional<std::span<const double>> doublesForPlot(CPTPlot& plot, uint64_t field,
                                                          NSRange range) override {
        const Value& id = plot.identifier();
        const std::vector<double>* column = nullptr;
        // The field is used directly as the column index, 0 for x and 1 for y, only while that
        // column exists.
        if (id.isNumber() && id.toInt64() == 0 && field <= 1 && field < screen_.arrayResults().size())
            column = &screen_.arrayResults()[field];
        else if (id.string() == "scatterPlot" && screen_.graphData().result && field <= 1)
            column = field == 0 ? &screen_.graphData().result->yhat : &screen_.graphData().residuals;
        // A block that would run past the column's end gives no block. The span points into the
        // screen's vector and copies nothing, so it holds only while that vector is unchanged.
        if (!column || range.location + range.length > column->size())
            return std::nullopt;
        return std::span<const double>(column->data() + range.location, range.length);
    }

    // The points' and the residuals' extents as the run measured them, over all of their records.
    std::optional<foundation::FiniteExtent> finiteExtentForPlot(CPTPlot& plot, uint64_t field,
                                                                NSRange range) override {
        const auto& extents = screen_.graphData().extents;
        const Value& id = plot.identifier();
        // Only a request for every record from 0 can use the stored extents. They were measured
        // over the whole columns, so they say nothing about a part. The histogram is never served
        // here.
        if (!extents || field > 1 || range.location != 0 || range.length != extents->records)
            return std::nullopt;
        // The sizes are checked again against the stored record count, so extents from one run
        // never pair with columns of another.
        if (id.isNumber() && id.toInt64() == 0 && screen_.arrayResults().size() == 2 &&
            screen_.arrayResults()[field].size() == extents->records)
            return field == 0 ? extents->x : extents->y;
        const auto& result = screen_.graphData().result;
        if (id.string() == "scatterPlot" && result && result->yhat.size() == extents->records &&
            screen_.graphData().residuals.size() == extents->records)
            return field == 0 ? extents->fitted : extents->residuals;
        return std::nullopt;
    }

    std::optional<std::shared_ptr<CPTFill>> barFillForBarPlot(CPTBarPlot&, uint64_t) override {
        // The bars are filled with the histogram colour at a quarter opacity and outlined in the
        // full colour by barLineStyleForBarPlot.
        return CPTFill::fillWithColor(
            CPTColor::colorWithCGColor(kHistogramColor)->colorWithAlphaComponent(0.25));
    }

    std::optional<std::shared_ptr<CPTLineStyle>> barLineStyleForBarPlot(CPTBarPlot&, uint64_t) override {
        auto style = CPTMutableLineStyle::lineStyle();
        style->setLineColor(CPTColor::colorWithCGColor(kHistogramColor));
        return style;
    }

  private:
    CorrelationViewController& screen_;
};

// The source is made with a reference to this screen. The plots get it from source_ in
// buildGraphs.
CorrelationViewController::CorrelationViewController() : source_(std::make_shared<ChartSource>(*this)) {}

CorrelationViewController::~CorrelationViewController() = default;

// --- Texts

std::string CorrelationViewController::interpretation(double p, double r, int64_t df) {
    std::string text;
    // The significance sentence is built first but is thrown away when one of the two early
    // returns below applies. A NaN p reads as an exact correlation.
    if (std::isnan(p))
        text = tr("Correlation is exact.");
    else if (p < 0.05)
        text = tr("Correlation is significantly different than zero (p<0.05).");
    else
        text = tr("Correlation is not significantly different than zero (p>0.05).");
    // A df of -2 means the two variables share no numeric rows. That case takes precedence over
    // every other message.
    if (df == -2)
        return tr("Variables have no numeric rows in common.");
    if (std::isnan(r))
        return tr("Correlation is not defined. This most often happens if one or both of the variables is "
                  "constant on all rows they have in common.");
    // The strength sentence comes from bands of r, checked from the negative side. For example, r
    // = 0.42 with p = 0.01 gives the significant sentence plus "medium positive". An r between
    // -0.1 and 0.1 adds no strength sentence.
    if (r <= -0.5)
        text += tr(" Variables have strong negative correlation.");
    else if (r <= -0.3)
        text += tr(" Variables have medium negative correlation.");
    else if (r <= -0.1)
        text += tr(" Variables have weak negative correlation.");
    else if (r >= 0.5)
        text += tr(" Variables have strong positive correlation.");
    else if (r >= 0.3)
        text += tr(" Variables have medium positive correlation.");
    else if (r >= 0.1)
        text += tr(" Variables have weak positive correlation.");
    return text;
}

std::string CorrelationViewController::equationText(const std::string& responseName,
                                                    const CorrelationResult& result, size_t columnCount) {
    // With no coefficients the text stops at "name = ".
    std::string text = foundation::formatText(tr("%@ = "), {responseName});
    if (result.coeffs.empty())
        return text;
    bool written = false;
    // A term gets " + " only after an earlier term has been written and only when it is not
    // negative. The first term, and any negative one, gets a bare space, so no "+" stands before a
    // negative value.
    auto joiner = [&](double coefficient) { return written && coefficient >= 0 ? " + " : " "; };
    for (size_t i = 0; i < columnCount; ++i) {
        const double coefficient = valueAt(result.coeffs, i);
        // A NaN coefficient is left out of the equation, and the next term is joined as if it had
        // been the first.
        if (std::isnan(coefficient))
            continue;
        // A coefficient without a name is written with an empty name.
        const std::string name = i < result.names.size() ? result.names[i] : std::string();
        text += foundation::formatText("%@%@ * %@",
                                       {joiner(coefficient), Model::stringFromNumber(coefficient), name});
        written = true;
    }
    // The constant sits right after the predictors' coefficients, at index columnCount. It is
    // always written, even after every predictor term has been skipped.
    const double constant = valueAt(result.coeffs, columnCount);
    text += foundation::formatText(tr("%@%@ + ϵ"), {joiner(constant), Model::stringFromNumber(constant)});
    return text;
}

std::string CorrelationViewController::significanceLegend() {
    return fitparts::significanceLegend();
}

std::string CorrelationViewController::stars(double p) {
    return fitparts::stars(p);
}

// --- Metrics

bool CorrelationViewController::isCompact() const {
    return traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
}
double CorrelationViewController::rowHeaderWidth() const {
    return tableMetrics().rowHeaderWidth;
}
double CorrelationViewController::colWidth() const {
    return tableMetrics().colWidth;
}
double CorrelationViewController::rowHeight() const {
    return tableMetrics().rowHeight;
}
double CorrelationViewController::tableFontSize() const {
    return tableMetrics().tableFontSize;
}
double CorrelationViewController::tableRowHeaderFontSize() const {
    return tableMetrics().tableRowHeaderFontSize;
}
// Recomputed on each call from the size class and notesAsLabels, so every accessor above follows a
// change of either.
fitparts::TableMetrics CorrelationViewController::tableMetrics() const {
    return fitparts::fitTableMetrics(isCompact(), notesAsLabels());
}

// --- Views

void CorrelationViewController::loadView() {
    AnalysisDetailViewController::loadView();
    auto& root = view();
    // The root's width at load time sizes the scroll view. layoutResults measures widths again
    // each time it runs.
    const double w = root.bounds().width();
    const bool report = isForOutput();

    // The variable choosers sit on the frame's caption line, "and" between them.
    addChooserPair(buttonLeft_, buttonRight_, 40);
    // The labels are created here, so this call must come before they are added to the parent
    // below.
    makeTexts();

    auto host = [](const char* id) {
        // The 100-by-100 frame is only a start; placeReportCharts or placeScreenCharts gives each
        // chart its real frame.
        auto view = std::make_shared<CPTGraphHostingView>(Rect{0, 0, 100, 100});
        view->setIdentifier(id);
        // A chart draws within its view, so one scrolled out of sight costs nothing to draw.
        view->setClipsToBounds(true);
        return view;
    };
    viewHost_ = host("viewHost");
    viewHistogram_ = host("viewHistogram");
    viewResidualsFitted_ = host("viewResidualsFitted");

    tableResults_ = resulttable::makeTable();

    // On screen the results scroll under the fixed title lines; the report, whose writer leaves scroll
    // views out, holds them on its page directly.
    ui::View* parent = &root;
    if (!report) {
        // The scroll view fills the root below contentTop, clamped to zero height. It is given
        // layoutResults as its callback, so the results are laid out again whenever it calls back.
        scrollMain_ = ResultsScrollView::addTo(
            root, Rect{0, contentTop(), w, std::max(0.0, root.bounds().height() - contentTop())},
            "scrollMain", [this] { layoutResults(); });
        parent = scrollMain_.get();
    }
    for (const auto& label : {labelError_, labelHeaderCorrelation_, labelCorrelation_, labelConf_,
                              labelConfInterval_, labelInterpret_, labelHeaderRegression_, labelRegression_,
                              labelObs_, labelR2Unadj_, labelR2_, labelRMSE_, labelSigLegend_,
                              labelHeaderPlot_, labelFitLine_, labelHistogram_, labelResidualsFitted_})
        parent->addSubview(label);
    for (const auto& chart : {viewHost_, viewHistogram_, viewResidualsFitted_})
        parent->addSubview(chart);
    // The header is built from the same table metrics as the rows, so its cells line up with the
    // body's columns.
    header_ = fitparts::makeHeader(tableMetrics());
    parent->addSubview(header_);
    parent->addSubview(tableResults_);
    // Layout has to come after header_ and, on screen, scrollMain_ exist. placeRegression uses the
    // header, and the screen's width comes from the scroll view.
    layoutResults();
}

// The texts of the results: the error line, the headings and figures of the correlation and of the
// fitted line, and the charts' headings.
void CorrelationViewController::makeTexts() {
    const bool report = isForOutput();
    // The report writes body text at 12 and headings at 14; the screen uses 15 and 17.
    const double body = report ? 12 : 15, heading = report ? 14 : 17;
    labelError_ = makeFlexibleLabel("labelError", body);
    // Two lines, in dark red. The error shares its frame with the correlation heading, and
    // hideResults shows only one of them.
    labelError_->setNumberOfLines(2);
    labelError_->setTextColor(gfx::Color{0.75, 0, 0, 1});
    labelHeaderCorrelation_ = makeFlexibleLabel("labelHeaderCorrelation", heading, true);
    labelCorrelation_ = makeFlexibleLabel("labelCorrelation", body);
    labelConf_ = makeFlexibleLabel("labelConf", body);
    labelConfInterval_ = makeFlexibleLabel("labelConfInterval", body);
    labelInterpret_ = makeWrappingLabel("labelInterpret", body);
    labelHeaderPlot_ = makeFlexibleLabel("labelHeaderPlot", heading, true);
    labelFitLine_ = makeFlexibleLabel("labelFitLine", report ? 10 : 14);
    labelHeaderRegression_ = makeFlexibleLabel("labelHeaderRegression", heading, true);
    labelRegression_ = makeFlexibleLabel("labelRegression", body);
    // The equation can wrap onto a second line on screen, where placeRegression gives it two
    // lines. The report gives it one.
    labelRegression_->setNumberOfLines(2);
    labelRegression_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    labelObs_ = makeFlexibleLabel("labelObs", body);
    labelR2Unadj_ = makeFlexibleLabel("labelR2Unadj", body);
    labelR2_ = makeFlexibleLabel("labelR2", body);
    labelRMSE_ = makeFlexibleLabel("labelRMSE", body);
    labelSigLegend_ = makeWrappingLabel("labelSigLegend", report ? 9 : 12);
    labelHistogram_ = makeFlexibleLabel("labelHistogram", heading, true);
    labelResidualsFitted_ = makeFlexibleLabel("labelResidualsFitted", heading, true);
    // Titled before the layout, which fits the report's chart headings to their width.
    labelHeaderPlot_->setText(tr("Scatter Plot"));
    labelHeaderCorrelation_->setText(tr("Correlation"));
    labelHeaderRegression_->setText(tr("Linear Regression"));
    labelHistogram_->setText(tr("Histogram of Residuals"));
    labelResidualsFitted_->setText(tr("Residuals against Fitted Values"));
}

// Frames of the result views for the width they have: one column on screen; on the report page the
// texts and the table above three charts side by side.
void CorrelationViewController::layoutResults() {
    const bool report = isForOutput();
    // The report lays out across its page view, the screen across the scroll view's width. cw is
    // that width less a margin on each side, never negative.
    const double w = report ? view().bounds().width() : scrollMain_->bounds().width();
    const double cw = std::max(0.0, w - 2 * kMargin);
    // The report has no choosers, so its results begin on their line.
    double y = placeCorrelation(report ? contentTop() - 26 : 8, cw);
    if (report) {
        // The report places the regression before the charts, because its charts stand in one row
        // under all the texts.
        placeReportCharts(placeRegression(y, cw), cw);
        return;
    }
    // On screen the regression sits between the scatter plot and the residuals' charts;
    // placeScreenCharts places it.
    y = placeScreenCharts(y, cw);
    // A 20-point tail lets the last chart scroll fully into view.
    scrollMain_->setContentSize({w, y + 20});
    // The titles are fitted again to the charts' new sizes. In the report, displayInitial and
    // displayFinal do this instead.
    applyTitles();
}

double CorrelationViewController::lineHeight() const {
    return isForOutput() ? 17 : 22;
}

double CorrelationViewController::headingHeight() const {
    return isForOutput() ? 20 : 28;
}

// The error line over the heading, then r, its interval and the reading.
double CorrelationViewController::placeCorrelation(double y, double cw) {
    const double line = lineHeight();
    // The error line and the correlation heading take the same top. Only one is ever visible, so
    // they never overlap on screen.
    labelError_->setFrame({kMargin, y, cw, 2 * line});
    labelHeaderCorrelation_->setFrame({kMargin, y, cw, headingHeight() - 4});
    y += headingHeight();
    for (auto* label : {labelCorrelation_.get(), labelConf_.get(), labelConfInterval_.get()}) {
        label->setFrame({kMargin, y, cw, line});
        y += line;
    }
    // A narrow screen, under 500 points, gives the reading four lines because it wraps more there.
    // The report and wider screens give it two.
    const double interpretLines = isForOutput() ? 2 : (cw < 500 ? 4 : 2);
    labelInterpret_->setFrame({kMargin, y, cw, interpretLines * line});
    return y + interpretLines * line + 6;
}

// The fitted line's heading, equation and figures, the coefficient table and the stars' legend.
double CorrelationViewController::placeRegression(double y, double cw) {
    const bool report = isForOutput();
    const double line = lineHeight();
    labelHeaderRegression_->setFrame({kMargin, y, cw, headingHeight() - 4});
    y += headingHeight();
    const double equationLines = report ? 1 : 2;
    labelRegression_->setFrame({kMargin, y, cw, equationLines * line});
    y += equationLines * line;
    // Observations and R² share one line, adjusted R² and RMSE the next, each pair split at half
    // the width.
    const double half = std::floor(cw / 2);
    labelObs_->setFrame({kMargin, y, half, line});
    labelR2Unadj_->setFrame({kMargin + half, y, half, line});
    y += line;
    labelR2_->setFrame({kMargin, y, half, line});
    labelRMSE_->setFrame({kMargin + half, y, half, line});
    y += line + 6;
    // The table is as wide as its row header plus five value columns, or the content width when
    // that is narrower.
    const double tableWidth = std::min(cw, rowHeaderWidth() + 5 * colWidth());
    y = resulttable::placeUnderHeader(*header_, rowHeight(), *tableResults_, rowHeight(), 2, kMargin, y,
                                      tableWidth);
    y += 4;
    // The legend gets three lines on a narrow screen and two elsewhere, at 11 points a line in the
    // report and 16 on screen.
    const double legendLines = report ? 2 : (cw < 500 ? 3 : 2);
    const double legendLine = report ? 11 : 16;
    labelSigLegend_->setFrame({kMargin, y, cw, legendLines * legendLine});
    return y + legendLines * legendLine + 10;
}

// The report's three charts in a row, each under its heading, the fitted line's key under the first.
void CorrelationViewController::placeReportCharts(double y, double cw) {
    const double headingLine = headingHeight();
    // Three charts and two 16-point gaps share the width, floored to whole points. With cw = 540
    // each chart is floor(508 / 3) = 169 wide, starting every 185 points.
    const double gap = 16, chartWidth = std::floor((cw - 2 * gap) / 3), chartHeight = 190;
    const std::pair<ui::Label*, CPTGraphHostingView*> charts[] = {
        {labelHeaderPlot_.get(), viewHost_.get()},
        {labelHistogram_.get(), viewHistogram_.get()},
        {labelResidualsFitted_.get(), viewResidualsFitted_.get()}};
    for (size_t i = 0; i < 3; ++i) {
        const double x = kMargin + double(i) * (chartWidth + gap);
        // Each heading is shrunk from 12 points until it fits its chart's width. This is why
        // makeTexts sets the titles before any layout.
        charts[i].first->setFont(gfx::Font::boldSystem(fittingSize(charts[i].first->text(), chartWidth, 12)));
        charts[i].first->setFrame({x, y, chartWidth, headingLine - 4});
        charts[i].second->setFrame({x, y + headingLine, chartWidth, chartHeight});
    }
    y += headingLine + chartHeight + 2;
    // The fitted line's key sits under the first chart, the scatter plot, only. No height is
    // returned: nothing is placed after the report's charts.
    labelFitLine_->setFrame({kMargin, y, chartWidth, lineHeight()});
}

// On screen: the scatter plot and its key, the regression, then the residuals' two charts.
double CorrelationViewController::placeScreenCharts(double y, double cw) {
    const double headingLine = headingHeight();
    // The charts are at most 640 wide, with a height of 60% of their width but never under 220. A
    // 350-wide chart is 220 high (0.6 × 350 = 210). A 700-point content width gives 640 by 384.
    const double chartWidth = std::min(cw, 640.0),
                 chartHeight = std::max(220.0, std::round(chartWidth * 0.6));
    labelHeaderPlot_->setFrame({kMargin, y, cw, headingLine - 4});
    y += headingLine;
    viewHost_->setFrame({kMargin, y, chartWidth, chartHeight});
    y += chartHeight + 2;
    labelFitLine_->setFrame({kMargin, y, cw, lineHeight()});
    y += lineHeight() + 10;
    y = placeRegression(y, cw);
    for (const auto& [label, chart] : {std::pair{labelHistogram_.get(), viewHistogram_.get()},
                                       std::pair{labelResidualsFitted_.get(), viewResidualsFitted_.get()}}) {
        label->setFrame({kMargin, y, cw, headingLine - 4});
        y += headingLine;
        chart->setFrame({kMargin, y, chartWidth, chartHeight});
        y += chartHeight + 14;
    }
    return y;
}

void CorrelationViewController::viewDidLoad() {
    AnalysisDetailViewController::viewDidLoad();
    labelFitLine_->setTextColor(kFitColor);
    labelFitLine_->setText(tr("— Best Fit Line"));
    // The charts need the host views from loadView and are built once, here.
    buildGraphs();
    labelSigLegend_->setText(significanceLegend());

    // The header strip: its titles over the body's five cells, in the same order.
    setUpHeader(*header_, this, tableMetrics());
    // The rows read the metrics through a callback, so a later change of size class reaches them
    // without registering again.
    registerRows(*tableResults_, this, [this] { return tableMetrics(); });
    tableResults_->setDataSource(this);
    tableResults_->setTableDelegate(this);
}

void CorrelationViewController::buildGraphs() {
    const bool report = isForOutput();
    // This lambda shadows the imported makeGraph, so the call inside names the fitparts version in
    // full. Every chart starts from the base room; makeRoomForLabels widens it once data is shown.
    auto makeGraph = [&](CPTGraphHostingView& host) {
        auto graph = fitparts::makeGraph(host.bounds().size, {.top = report ? 6.0 : 10.0,
                                                              .right = baseRoom(report).right,
                                                              .bottom = report ? 34.0 : 50.0,
                                                              .left = baseRoom(report).left});
        useBlackAxes(*graph, report ? 8 : 11, titleSize());
        axesOf(*graph).xAxis()->setTitleOffset(report ? 20 : 30);
        axesOf(*graph).yAxis()->setTitleOffset(baseRoom(report).yTitleOffset);
        host.setHostedGraph(graph);
        return graph;
    };

    // The points and the fitted line, told apart by their identifiers 0 and 1.
    graph_ = makeGraph(*viewHost_);
    graph_->setPaddingTop(10);
    graph_->setTitleTextStyle(blackText(titleSize()));
    // The title has a band of its own above the plot area, clear of the axis line and the points.
    graph_->plotAreaFrame()->setPaddingTop(lineHeightOf(titleSize()) + (isForOutput() ? 4 : 6));
    pointsPlot_ = std::make_shared<CPTScatterPlot>();
    pointsPlot_->setIdentifier(Value(int64_t(0)));
    // The points have no connecting line, only plus symbols. The fitted line below is the reverse:
    // a 2-point blue stroke with no symbols.
    pointsPlot_->setDataLineStyle(nullptr);
    pointsPlot_->setPlotSymbol(plusSymbols(isForOutput()));
    fitPlot_ = std::make_shared<CPTScatterPlot>();
    fitPlot_->setIdentifier(Value(int64_t(1)));
    fitPlot_->setDataLineStyle(lineOf(kFitColor, 2.0));
    fitPlot_->setPlotSymbol(nullptr);
    for (const auto& plot : {pointsPlot_, fitPlot_}) {
        plot->setDataSource(source_);
        graph_->addPlot(plot);
    }

    graphHistogram_ = makeGraph(*viewHistogram_);
    axesOf(*graphHistogram_).xAxis()->setTitle(tr("Residual"));
    axesOf(*graphHistogram_).yAxis()->setTitle(tr("Frequency"));
    barPlot_ = std::make_shared<CPTBarPlot>();
    // The string "barPlot" is the identifier ChartSource answers bin edges and counts for.
    barPlot_->setIdentifier(Value("barPlot"));
    barPlot_->setDataSource(source_);
    graphHistogram_->addPlot(barPlot_);

    // Residuals against fitted values, over a dashed red line at zero.
    graphResidualsFitted_ = makeGraph(*viewResidualsFitted_);
    auto& axes = axesOf(*graphResidualsFitted_);
    axes.yAxis()->setTitle(tr("Residual"));
    zeroLine_ = addZeroLine(*graphResidualsFitted_);
    residualsPlot_ = std::make_shared<CPTScatterPlot>();
    // "scatterPlot" is the identifier ChartSource answers fitted values and residuals for, and
    // also the precomputed extents.
    residualsPlot_->setIdentifier(Value("scatterPlot"));
    residualsPlot_->setInterpolation(CPTScatterPlotInterpolationLinear);
    residualsPlot_->setDataSource(source_);
    graphResidualsFitted_->addPlot(residualsPlot_);
}

void CorrelationViewController::hideResults(bool hide) {
    for (ui::View* view : std::initializer_list<ui::View*>{labelConf_.get(),
                                                           labelConfInterval_.get(),
                                                           labelCorrelation_.get(),
                                                           labelFitLine_.get(),
                                                           labelHeaderCorrelation_.get(),
                                                           labelHeaderPlot_.get(),
                                                           labelInterpret_.get(),
                                                           labelHeaderRegression_.get(),
                                                           labelObs_.get(),
                                                           labelR2_.get(),
                                                           labelR2Unadj_.get(),
                                                           labelRegression_.get(),
                                                           labelRMSE_.get(),
                                                           labelSigLegend_.get(),
                                                           viewHost_.get(),
                                                           tableResults_.get(),
                                                           header_.get(),
                                                           labelHistogram_.get(),
                                                           viewHistogram_.get(),
                                                           labelResidualsFitted_.get(),
                                                           viewResidualsFitted_.get()})
        view->setHidden(hide);
    // The error line is shown exactly when the results are hidden, since both take the same place
    // at the top.
    labelError_->setHidden(!hide);
}

// --- Run

bool CorrelationViewController::isValid(AnalysisError& error) const {
    return hasVariablePair(error);
}

void CorrelationViewController::showMessage(const std::string& text) {
    // Messages can come before loadView has made the label; without a label the text is dropped.
    if (labelError_)
        labelError_->setText(text);
}

CorrelationViewController::Computation CorrelationViewController::computation() const {
    // The computation captures nothing of the screen, and works only through the run and the
    // analysis it is handed. Its Results are shown later through graphData and arrayResults.
    return [](AnalysisRunner::Run& run, Analysis& analysis, const std::optional<std::vector<int64_t>>& rows,
              bool) {
        Results results;
        auto left = analysis.left();
        auto right = analysis.right();
        auto& data = results.graphData;
        data.result = run.model().correlationResultsForColumn(left.get(), right.get(), rows);
        if (data.result) {
            // The residuals as the charts show them with their histogram, and the extents of the charts'
            // columns, which the charts would otherwise measure on the main thread: the data's from the
            // Model, which measured them beside its fit, the others here (on this thread alone: a helper
            // that a busy machine stops midway would hold the result back longer than these passes take).
            const CorrelationResult& result = *data.result;
            CorrelationChartExtents extents;
            // Residuals are charted as observed minus fitted. Their extent is measured once and
            // serves both the histogram's bins and the residual chart's y range.
            data.residuals = fitparts::observedMinusFitted(result.residuals);
            extents.residuals = foundation::finiteExtent(data.residuals);
            data.histogram = Model::histogramOfVector(data.residuals, 10, extents.residuals);
            extents.x = result.dataExtents[0];
            extents.y = result.dataExtents[1];
            extents.fitted = foundation::finiteExtent(result.yhat);
            const size_t records = result.residuals.size();
            // Extents are kept only when both data columns, the residuals and the fitted values
            // all have the same length. Otherwise data.extents stays empty and ChartSource returns
            // no extents.
            if (result.data.size() == 2 && result.data[0].size() == records &&
                result.data[1].size() == records && result.yhat.size() == records) {
                extents.records = records;
                data.extents = extents;
            }
            // The charts read the columns from here alone: they move rather than being copied.
            results.arrayResults = std::move(data.result->data);
        }
        // The single predictor's name is the only column. Without a right variable the list is
        // empty, and the table and CSV show only the constant.
        if (right)
            data.columns = {right->name()};
        return results;
    };
}

void CorrelationViewController::displayInitial() {
    AnalysisDetailViewController::displayInitial();
    // Hiding the results brings up the error line. The placeholders below are set so that the
    // labels already read sensibly when displayFinal shows them.
    hideResults(true);
    labelType()->setText(tr("Bivariate analysis of:"));
    labelRightVar()->setText(tr("and"));
    titleChooserPair(*buttonLeft_, *buttonRight_);
    labelSingleTitle()->setText(
        foundation::formatText(tr("Analysis of variables %@ and %@"), {leftName(), rightName()}));
    labelCorrelation_->setText(tr("Correlation:"));
    labelConf_->setText(tr("t =     , df =     , p ="));
    labelConfInterval_->setText(tr("95% Conf Interval:    to"));
    labelInterpret_->setText(tr("Calculating..."));
    applyTitles();
}

// Titles that carry column names, cut to the room their chart gives them.
void CorrelationViewController::applyTitles() {
    // Before buildGraphs there are no charts to title.
    if (!graph_)
        return;
    const std::string leftName = this->leftName(), rightName = this->rightName();
    const double size = titleSize();
    // An x title gets its chart's width less 70 points, a y title its height less 60, each at
    // least 40. A 300-wide chart leaves 230 points for its x title.
    auto across = [](CPTGraphHostingView& host) { return std::max(40.0, host.bounds().width() - 70); };
    auto upward = [](CPTGraphHostingView& host) { return std::max(40.0, host.bounds().height() - 60); };
    auto& scatter = axesOf(*graph_);
    scatter.xAxis()->setTitle(fitted(leftName, across(*viewHost_), size));
    scatter.yAxis()->setTitle(fitted(rightName, upward(*viewHost_), size));
    auto& residuals = axesOf(*graphResidualsFitted_);
    // Before a result, the residual chart's x axis carries the left variable's name. After one, it
    // carries "Predicted" and the right variable's name.
    if (!graphData().result) {
        residuals.xAxis()->setTitle(fitted(leftName, across(*viewResidualsFitted_), size));
        return;
    }
    residuals.xAxis()->setTitle(
        fitted(foundation::formatText(tr("Predicted %@"), {rightName}), across(*viewResidualsFitted_), size));
    // Each name gets half of what the title's own words leave.
    const std::string format = tr("Scatter Plot of %@ and %@");
    gfx::TextStyle style;
    style.font = gfx::Font::system(size);
    // The title's own words are measured with both names empty. Each name then gets half of what
    // is left of the chart's width.
    const double room = (viewHost_->bounds().width() -
                         gfx::measureText(foundation::formatText(format, {"", ""}), style).width) /
                        2;
    graph_->setTitle(
        foundation::formatText(format, {fitted(leftName, room, size), fitted(rightName, room, size)}));
}

void CorrelationViewController::displayFinal() {
    const auto& data = graphData();
    // Before the first run ends, for example during an export, there is no result and the
    // placeholders stay.
    if (!data.result) {
        // Nothing computed (an export before the first run ends): the placeholders stay.
        return;
    }
    const CorrelationResult& result = *data.result;
    hideResults(false);
    labelCorrelation_->setText(
        foundation::formatText(tr("Correlation: %@"), {Model::stringFromNumber(result.r)}));
    labelConf_->setText(foundation::formatText(
        tr("t = %@, df = %@, p = %@"), {Model::stringFromNumber(result.t), Model::stringFromNumber(result.df),
                                        Model::stringFromNumber(result.p)}));
    labelConfInterval_->setText(
        foundation::formatText(tr("95%% Conf Interval: %@ to %@"), {Model::stringFromNumber(result.ci[0]),
                                                                    Model::stringFromNumber(result.ci[1])}));
    // df is cast to a whole number so that the -2 of "no rows in common" compares exactly.
    labelInterpret_->setText(interpretation(result.p, result.r, static_cast<int64_t>(result.df)));

    // The plots are reloaded before their ranges are fitted below, so the fitting measures the new
    // records rather than the old ones.
    for (const auto& graph : {graph_, graphHistogram_, graphResidualsFitted_})
        graph->reloadData();
    showScatter(result);
    showHistogram();
    showResiduals(result);

    labelObs_->setText(foundation::formatText(tr("Obs = %@"), {std::to_string(result.N)}));
    labelR2_->setText(
        foundation::formatText(tr("Adjusted R² = %@"), {Model::stringFromNumber(result.r2adj)}));
    labelRMSE_->setText(foundation::formatText(tr("RMSE = %@"), {Model::stringFromNumber(result.rmse)}));

    tableResults_->reloadData();
    // The response is the right variable. The column count tells equationText where the constant
    // sits among the coefficients.
    labelRegression_->setText(equationText(rightName(), result, data.columns.size()));
    labelR2Unadj_->setText(foundation::formatText(tr("R² = %@"), {Model::stringFromNumber(result.r2)}));
    // The residual chart's x title and the scatter title depend on a result existing, so they are
    // set again now that one does.
    applyTitles();
}

void CorrelationViewController::showScatter(const CorrelationResult&) {
    auto& space = spaceOf(*graph_);
    // Only the points are fitted; the fitted line is not passed, so it does not widen the chart's
    // range.
    space.scaleToFitPlots({pointsPlot_});
    // A column of one value has points of no extent, which the fit would join with the old range and
    // so push to an edge: it gets the charts' unit range around its value instead.
    auto fitted = [&](CPTCoordinate coordinate, const CPTPlotRange& range) {
        auto own = pointsPlot_->plotRangeForCoordinate(coordinate);
        // A range whose length is zero, or NaN, counts as no extent.
        if (own && !(std::fabs(own->lengthDouble()) > 0))
            return chartRange(own->locationDouble(), 0);
        return chartRangeOf(range);
    };
    const ChartRange y = fitted(CPTCoordinateY, *space.yRange()), x = fitted(CPTCoordinateX, *space.xRange());
    // Each axis gets 10% of its span added on both sides. Points from 2 to 12 have a span of 10,
    // so the axis runs from 1 over a length of 12, ending at 13.
    space.setYRange(range(y.location - 0.1 * y.length, y.length * 1.2));
    space.setXRange(range(x.location - 0.1 * x.length, x.length * 1.2));
    auto& axes = axesOf(*graph_);
    // Each axis crosses the other at the start of its range, so the axes sit at the plot's bottom
    // and left edges whatever the data's values.
    axes.xAxis()->setOrthogonalPosition(space.yRange()->location());
    axes.yAxis()->setOrthogonalPosition(space.xRange()->location());

    const auto numbers = fitparts::twoDecimalsAtMost();
    axes.xAxis()->setLabelFormatter(
        leftType() == VariableType::Date ? timeFormatterFor(space.xRange()->lengthDouble()) : numbers);
    axes.yAxis()->setLabelFormatter(
        rightType() == VariableType::Date ? timeFormatterFor(space.yRange()->lengthDouble()) : numbers);
    // Room is made after the formatters are set, since it measures labels as those formatters
    // write them.
    makeRoomForLabels(*graph_, baseRoom(isForOutput()), titleSize());
}

void CorrelationViewController::showHistogram() {
    auto& axes = axesOf(*graphHistogram_);
    // Counts are whole numbers on the y axis; bin edges are shown to three significant digits.
    axes.yAxis()->setLabelFormatter(wholeCounts());
    axes.xAxis()->setLabelFormatter(significantDigits(3));
    // A date response has residuals measured in seconds, so the title says so.
    axes.xAxis()->setTitle(rightType() == VariableType::Date ? tr("Residual (seconds)") : tr("Residual"));
    fitHistogram(*graphHistogram_, barPlot_, graphData().histogram.edges);
    makeRoomForLabels(*graphHistogram_, baseRoom(isForOutput()), titleSize());
}

void CorrelationViewController::showResiduals(const CorrelationResult&) {
    showAsResiduals({residualsPlot_, nullptr, zeroLine_}, isForOutput());
    fitToPlot(*graphResidualsFitted_, *residualsPlot_);
    auto& space = spaceOf(*graphResidualsFitted_);
    auto& axes = axesOf(*graphResidualsFitted_);
    const bool dates = rightType() == VariableType::Date;
    // The x axis shows fitted values of the response, so it is the right variable's type that
    // picks a time formatter.
    axes.xAxis()->setLabelFormatter(
        dates ? std::shared_ptr<foundation::NumberFormatter>(timeFormatterFor(space.xRange()->lengthDouble()))
              : significantDigits(3));
    axes.yAxis()->setTitle(dates ? tr("Residual (seconds)") : tr("Residual"));
    makeRoomForLabels(*graphResidualsFitted_, baseRoom(isForOutput()), titleSize());
}

// --- The coefficient table

int CorrelationViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    // Only the results table has rows, and only after a result. There is one row per predictor
    // plus one for the constant: two rows for this screen's single predictor.
    if (&tableView != tableResults_.get() || !graphData().result)
        return 0;
    return int(graphData().columns.size()) + 1;
}

double CorrelationViewController::heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath) {
    return tableView.tag() == kTagResults ? rowHeight() : -1;
}

std::shared_ptr<ui::TableViewCell> CorrelationViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                    ui::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell", indexPath);
    // Without a result fillRow gets no rows and fills the cell from the index alone.
    std::optional<CoefficientRows> rows;
    if (const auto& result = graphData().result)
        rows = CoefficientRows{result->names, result->coeffs, result->variance,          result->reg_t,
                               result->reg_p, result->drop,   graphData().columns.size()};
    fillRow(*cell, tableView, rows ? &*rows : nullptr, size_t(indexPath.row), tableMetrics());
    return cell;
}

void CorrelationViewController::layoutCell(ui::TableViewCell& cell, ui::TableView& table) {
    layoutValueCell(cell, table, tableMetrics());
}

void CorrelationViewController::configureCell(ui::TableViewCell& cell, const Value& item, ui::TableView&) {
    configureValueCell(cell, item);
}

void CorrelationViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // The header strip follows the table's scrolling, so the column titles stay over their values.
    resulttable::scrollTogether(scrollView, header_.get(), tableResults_.get());
}

// --- Output

std::shared_ptr<AnalysisDetailViewController> CorrelationViewController::viewControllerForOutput() const {
    // Exports are drawn by the report variant of this screen, which lays its results out as a
    // page.
    return std::make_shared<CorrelationViewController_PDF>();
}

std::string CorrelationViewController::fileNameOutput() const {
    return foundation::formatText(tr("Analysis of variables %@ and %@"), {rightName(), leftName()});
}

void CorrelationViewController::writeCSVLines(CHCSVWriter& writer) {
    using Field = CHCSVWriter::Field;
    writeCSVHeading(writer);
    writer.finishLine();
    const auto& data = graphData();
    // A default result stands in when nothing has been computed, so the correlation and fit lines
    // are still written with its values.
    const CorrelationResult empty;
    const CorrelationResult& result = data.result ? *data.result : empty;
    writer.writeLineOfFields({Field(tr("Correlation"))});
    const std::pair<const char*, double> correlation[] = {
        {"r", result.r}, {"Degrees of Freedom", result.df},      {"t", result.t},
        {"p", result.p}, {"95% conf lower bound", result.ci[0]}, {"95% conf upper bound", result.ci[1]}};
    for (const auto& [name, value] : correlation)
        writer.writeLineOfFields({Field(tr(name)), Field(value)});
    writer.finishLine();
    writer.writeLineOfFields({Field(tr("Linear Regression"))});
    writer.writeLineOfFields({Field(tr("Observations")), Field(result.N)});
    const std::pair<const char*, double> fit[] = {
        {"R²", result.r2}, {"Adjusted R²", result.r2adj}, {"RMSE", result.rmse}};
    for (const auto& [name, value] : fit)
        writer.writeLineOfFields({Field(tr(name)), Field(value)});
    writer.finishLine();
    writer.writeLineOfFields({Field(tr("Variable")), Field(tr("Coefficient")), Field(tr("Standard Error")),
                              Field(tr("t")), Field(tr("p > | t |")), Field(tr("Significance"))});
    // Coefficient rows are written only for a real result. Without one, only the table's heading
    // line appears.
    if (data.result) {
        for (size_t i = 0; i <= data.columns.size(); ++i) {
            // The last row, at index columns.size(), is the constant. Earlier rows take the
            // result's names, or an empty name when a name is missing.
            const std::string name = i == data.columns.size()  ? tr("Constant")
                                     : i < result.names.size() ? result.names[i]
                                                               : std::string();
            writeCoefficientLine(writer, name, valueAt(result.coeffs, i), valueAt(result.variance, i),
                                 valueAt(result.reg_t, i), valueAt(result.reg_p, i));
        }
    }
    writer.finishLine();
    // The legend explains the stars that writeCoefficientLine writes in the significance column.
    writer.writeLineOfFields({Field(significanceLegend())});
}
