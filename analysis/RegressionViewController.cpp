// The regression screen's layout, validation, run, texts, coefficient table, charts and exports.
#include "analysis/RegressionViewController.h"

#include "analysis/AnalysisKinds.h"
#include "analysis/ResultTable.h"
#include "analysis/ResultsScrollView.h"
#include "analysis/ScreenParts.h"
#include "common/PointerWording.h"
#include "model/Codes.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/graphics/Text.h"
#include "platform/ui/TableViewController.h"
#include "plot/axes_plots/CPTXYAxisSet.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotSymbol.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTPlotAreaFrame.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

using fitparts::addFitPlots;
using fitparts::axesOf;
using fitparts::CoefficientRows;
using fitparts::configureValueCell;
using fitparts::fillRow;
using fitparts::fitHistogram;
using fitparts::fitted;
using fitparts::fitToPlot;
using fitparts::layoutValueCell;
using fitparts::makeGraph;
using fitparts::range;
using fitparts::registerRows;
using fitparts::setUpHeader;
using fitparts::showAsResiduals;
using fitparts::showAsRoc;
using fitparts::significanceLegend;
using fitparts::significantDigits;
using fitparts::spaceOf;
using fitparts::timeFormatterFor;
using fitparts::useBlackAxes;
using fitparts::wholeCounts;
using fitparts::writeCoefficientLine;
using foundation::tr;
using foundation::Value;
using resulttable::kTagResults;
using screenparts::kDarkGray;
using screenparts::kHistogramColor;
using screenparts::kMargin;
using screenparts::makeFlexibleLabel;
using screenparts::makeWrappingLabel;
using screenparts::valueAt;
using ui::Rect;

namespace {

// Opaque red, the colour `coloured` gives an interpretation whose `warning` flag is set; every
// other reading is drawn in black.
const gfx::Color kWarning{1, 0, 0, 1};

// Formats a statistic as a numeric value with eight significant digits. `statisticsText` passes
// NAN for any statistic the result does not carry.
std::string eightDigits(double x) {
    return Model::stringFromNumberOfTypeWithSigDigits(x, unsigned(VariableType::Numeric), 8);
}

// The independent columns in the order of the fit.
std::vector<std::shared_ptr<Column>> byNum(std::vector<std::shared_ptr<Column>> columns) {
    // Ascending by `num()`. The vector is taken by value, so the caller's list keeps its order.
    // `std::sort` is not stable, so columns with equal numbers may come out in either order.
    std::sort(columns.begin(), columns.end(),
              [](const auto& a, const auto& b) { return a->num() < b->num(); });
    return columns;
}

} // namespace

// The charts' records, read from the screen's last result.
class RegressionViewController::ChartSource : public CPTBarPlotDataSource {
  public:
    // Keeps only a reference to the screen and reads its current `graphData()` and
    // `arrayResults()` on every call, so a reload of the graphs picks up a new result without the
    // source changing.
    explicit ChartSource(RegressionViewController& screen) : screen_(screen) {}

    // Record counts by plot identifier. "barPlot" has one record per histogram bin edge.
    // "scatterPlot" has none until a result exists, then one per ROC point (logistic) or one per
    // residual (linear). Any other identifier has two records in a logistic model and none
    // otherwise.
    uint64_t numberOfRecordsForPlot(CPTPlot& plot) override {
        const std::string id = plot.identifier().string();
        if (id == "barPlot")
            return screen_.arrayResults().edges.size();
        const auto& result = screen_.graphData().result;
        if (id == "scatterPlot") {
            if (!result)
                return 0;
            if (screen_.isLogit())
                return result->roc ? result->roc->size() : 0;
            return screen_.graphData().residuals.size();
        }
        // The remaining plot is the two-point diagonal drawn under a ROC curve, so it only has
        // records when the model is logistic.
        return screen_.isLogit() ? 2 : 0;
    }

    std::optional<double> doubleForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override {
        const std::string id = plot.identifier().string();
        if (id == "barPlot") {
            const auto& bins = screen_.arrayResults();
            // A bar's location comes from the bin edges and its height from the bin contents, both
            // at the same index.
            return field == CPTBarPlotFieldBarLocation ? valueAt(bins.edges, idx)
                                                       : valueAt(bins.contents, idx);
        }
        if (id == "scatterPlot") {
            const auto& result = screen_.graphData().result;
            if (!result)
                return std::nullopt;
            // Fields other than the point's x and y get 0 rather than no value.
            if (field != CPTScatterPlotFieldX && field != CPTScatterPlotFieldY)
                return 0.0;
            if (screen_.isLogit()) {
                if (!result->roc || idx >= result->roc->size())
                    return std::nullopt;
                // Each point holds the true-positive rate, then the false-positive rate.
                return (*result->roc)[idx][field == CPTScatterPlotFieldX ? 1 : 0];
            }
            // For a linear model each point is a fitted value on x against its
            // observed-minus-fitted residual on y, taken at the same index.
            return field == CPTScatterPlotFieldX ? valueAt(result->yhat, idx)
                                                 : valueAt(screen_.graphData().residuals, idx);
        }
        // The no-discrimination diagonal: (0, 0) and (1, 1).
        return double(idx);
    }

    // The residual points read in one block, straight from the result: 100,000 of them are no reason for
    // 200,000 calls. The ROC curve's pairs and the other plots go record by record.
    std::optional<std::span<const double>> doublesForPlot(CPTPlot& plot, uint64_t field,
                                                          NSRange range) override {
        // Only a linear model's scatter x or y is served in a block. Returning nullopt in every
        // other case leaves those plots to `doubleForPlot`, one record at a time.
        const auto& result = screen_.graphData().result;
        const bool point = field == CPTScatterPlotFieldX || field == CPTScatterPlotFieldY;
        if (screen_.isLogit() || !result || !point || plot.identifier().string() != "scatterPlot")
            return std::nullopt;
        const std::vector<double>& column =
            field == CPTScatterPlotFieldX ? result->yhat : screen_.graphData().residuals;
        // A range that runs past the end of the column is refused as a whole, not clipped.
        if (range.location + range.length > column.size())
            return std::nullopt;
        // The span aliases the vectors held in `graphData()`. It is only valid while that result
        // and those residuals are not replaced.
        return std::span<const double>(column.data() + range.location, range.length);
    }

    // Every bar gets the same fill, the histogram colour at 25% opacity. The bar index is ignored.
    std::optional<std::shared_ptr<CPTFill>> barFillForBarPlot(CPTBarPlot&, uint64_t) override {
        return CPTFill::fillWithColor(
            CPTColor::colorWithCGColor(kHistogramColor)->colorWithAlphaComponent(0.25));
    }

    // The bar outlines use the histogram colour at full opacity, so each bar reads as a solid edge
    // around a pale fill.
    std::optional<std::shared_ptr<CPTLineStyle>> barLineStyleForBarPlot(CPTBarPlot&, uint64_t) override {
        auto style = CPTMutableLineStyle::lineStyle();
        style->setLineColor(CPTColor::colorWithCGColor(kHistogramColor));
        return style;
    }

  private:
    RegressionViewController& screen_;
};

// The chart source is shared because every plot built in `buildGraphs` holds it as its data
// source. It refers back to this screen.
RegressionViewController::RegressionViewController() : source_(std::make_shared<ChartSource>(*this)) {}

RegressionViewController::~RegressionViewController() = default;

// --- Texts

RegressionViewController::Interpretation
RegressionViewController::interpretation(const RegressionResult& result, bool logistic,
                                         const std::string& dependent, size_t regressors) {
    // The checks run in a fixed order: no observations, a constant dependent, a logistic fit that
    // did not converge, then perfect predictions. Each of these returns with `warning` set. Only a
    // result that passes all four reaches the fit bands below, and those never warn.
    if (result.N == 0)
        return {tr("No observations in model. One or more variables in the model may have no numeric "
                   "observations. "
                   "To improve try removing variables that have none or few numeric observations."),
                true};
    if (result.varianceDep == 0)
        return {foundation::formatText(
                    tr("Dependent variable %@ is constant on all rows in regression. There is no variation "
                       "to explain."),
                    {dependent}),
                true};
    // A result with no convergence flag counts as converged. Only an explicit false gives this
    // warning.
    if (logistic && result.converged.has_value() && !*result.converged)
        return {tr("Model did not converge. Coefficients may not be trustworthy."), true};
    // A missing count reads as zero. The dereference below only runs once the count is known to be
    // at least 1.
    if (logistic && result.numPerfectPredict.value_or(0) >= 1)
        return {foundation::formatText(
                    tr("Predicted probabilities exactly 0 or 1 for %@ observations. Coefficients may not be "
                       "trustworthy. One or more variables may be causing this."),
                    {std::to_string(*result.numPerfectPredict)}),
                true};
    // The bands compare in single precision: 0.9 read as a float lies just below 0.9 as a double.
    const float r = static_cast<float>(result.r2adj);
    const std::string improve = tr("Try removing variables with insignificant coefficients, or adding in "
                                   "variables that haven't been tried "
                                   "yet.");
    // The overfitting note requires a high fit and at most ten more observations than regressors.
    // For example, 3 regressors with N = 13 gives 13 ≥ 13 and the note appears; N = 14 skips it.
    // An r2adj of exactly 0.9 becomes 0.9f, which falls below the double 0.9 here, so it skips
    // this note yet is not below 0.9f further down. It therefore reads as a good fit.
    if (static_cast<double>(r) >= 0.9 && uint64_t(regressors) + 10 >= uint64_t(result.N))
        return {foundation::formatText(
                    tr("The model appears to explain variation in %@ very well. However, the small number of "
                       "observations mean this may be overfitting. Try finding more observations for your "
                       "dataset."),
                    {dependent}),
                false};
    // A number that cannot be formed (no more rows than parameters) tells nothing good about the fit.
    if (std::isnan(r) || r < 0.3f)
        return {foundation::formatText(tr("Model doesn't explain variation in %@ very well."), {dependent}) +
                    " " + improve,
                false};
    // Bands in single precision: [0.3, 0.5) explains some, [0.5, 0.9) explains most. Anything from
    // 0.9f up that escaped the overfitting note is a good fit.
    if (r < 0.5f)
        return {foundation::formatText(tr("Model explains some of the variation in %@."), {dependent}) + " " +
                    improve,
                false};
    if (r < 0.9f)
        return {foundation::formatText(tr("Model explains most of the variation in %@."), {dependent}) + " " +
                    improve,
                false};
    return {foundation::formatText(
                tr("Model does a good job explaining variation in %@. Consider removing variables with "
                   "insignificant coefficients as they may hurt more than they help."),
                {dependent}),
            false};
}

// Builds the statistics as lines joined by newlines, with no trailing newline. "Obs" always comes
// first. A logistic model follows it with log-likelihood, pseudo-R² (read from `r2adj`), AUC and
// AIC. A linear model follows it with RMSE, R² and adjusted R². Missing statistics are formatted
// as NAN.
std::string RegressionViewController::statisticsText(const RegressionResult& result, bool logistic) {
    std::vector<std::string> lines{foundation::formatText(tr("Obs = %@"), {std::to_string(result.N)})};
    if (logistic) {
        lines.push_back(
            foundation::formatText(tr("Log-likelihood: %@"), {eightDigits(result.LL.value_or(NAN))}));
        lines.push_back(foundation::formatText(tr("Pseudo-R² = %@"), {eightDigits(result.r2adj)}));
        lines.push_back(foundation::formatText(tr("AUC: %@"), {eightDigits(result.AUC.value_or(NAN))}));
        lines.push_back(foundation::formatText(tr("AIC: %@"), {eightDigits(result.AIC.value_or(NAN))}));
    } else {
        lines.push_back(foundation::formatText(tr("RMSE = %@"), {eightDigits(result.rmse.value_or(NAN))}));
        lines.push_back(foundation::formatText(tr("R² = %@"), {eightDigits(result.r2.value_or(NAN))}));
        lines.push_back(foundation::formatText(tr("Adjusted R² = %@"), {eightDigits(result.r2adj)}));
    }
    std::string text;
    // The separator goes before every line except the first.
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// The left side is the result's own `nameLHS` for a logistic model and the given dependent name
// for a linear one. With no coefficients only that prefix is returned. Otherwise each of the first
// `regressors` coefficients is written with its name, and the constant, read at index
// `regressors`, comes last with the error term.
std::string RegressionViewController::equationText(const RegressionResult& result, bool logistic,
                                                   const std::string& dependent, size_t regressors) {
    std::string text = logistic ? foundation::formatText(tr("%@ ~ "), {result.nameLHS})
                                : foundation::formatText(tr("%@ = "), {dependent});
    if (result.coeffs.empty())
        return text;
    bool written = false;
    // A negative coefficient brings its own minus sign.
    auto joiner = [&](double coefficient) { return written && coefficient >= 0 ? " + " : " "; };
    // For example, coefficients {2, -1.5, 3} with names {a, b} append " 2 * a", then " -1.5 * b",
    // then " + 3 + ϵ".
    for (size_t i = 0; i < regressors; ++i) {
        const double coefficient = valueAt(result.coeffs, i);
        // A NaN coefficient and its name are left out of the equation. The constant below has no
        // such check.
        if (std::isnan(coefficient))
            continue;
        // A regressor without a name is written with an empty name.
        const std::string name = i < result.names.size() ? result.names[i] : std::string();
        text += foundation::formatText("%@%@ * %@",
                                       {joiner(coefficient), Model::stringFromNumber(coefficient), name});
        written = true;
    }
    const double constant = valueAt(result.coeffs, regressors);
    text += foundation::formatText(tr("%@%@ + ϵ"), {joiner(constant), Model::stringFromNumber(constant)});
    return text;
}

// Makes one run of text at the given size, red for a warning and black otherwise. `displayFinal`
// passes the statistics font's size so that both texts match.
gfx::RichText RegressionViewController::coloured(const Interpretation& interpretation, double size) {
    gfx::TextAttributes attributes;
    attributes.size = size;
    attributes.color = interpretation.warning ? kWarning : gfx::Color::black();
    gfx::RichText text;
    text.append(interpretation.text, attributes);
    return text;
}

// --- Metrics

bool RegressionViewController::isCompact() const {
    // Compact means the horizontal size class is compact; it is one of the two inputs to
    // `fitTableMetrics`.
    return traitCollection().horizontalSizeClass == ui::SizeClass::Compact;
}
// This and the other metric getters below each recompute the whole metrics from the current size
// class on every call.
double RegressionViewController::rowHeaderWidth() const {
    return tableMetrics().rowHeaderWidth;
}
double RegressionViewController::colWidth() const {
    return tableMetrics().colWidth;
}
double RegressionViewController::rowHeight() const {
    return tableMetrics().rowHeight;
}
double RegressionViewController::tableFontSize() const {
    return tableMetrics().tableFontSize;
}
double RegressionViewController::tableRowHeaderFontSize() const {
    return tableMetrics().tableRowHeaderFontSize;
}
// The metrics depend on compactness and `notesAsLabels()`, so a change in either shows up the next
// time any metric is read.
fitparts::TableMetrics RegressionViewController::tableMetrics() const {
    return fitparts::fitTableMetrics(isCompact(), notesAsLabels());
}

// --- Views

void RegressionViewController::loadView() {
    // The steps must run in this order: the base view first, then the choosers on the root, then
    // the result views created, and only then added to their parent. The header needs the table
    // metrics, and the closing layout gives every frame its first size.
    AnalysisDetailViewController::loadView();
    auto& root = view();
    const bool report = isForOutput();
    addChoosers();
    makeResultViews();

    // On screen the results scroll under the fixed choosers; the report, whose writer leaves scroll
    // views out, holds them on its page directly.
    ui::View* parent = &root;
    // On screen the scroll view starts 100 points tall. `placeChoosers` later sets its real frame
    // under the choosers, and the scroll view calls `layoutResults` back through the callback.
    if (!report) {
        scrollMain_ = ResultsScrollView::addTo(root, Rect{0, 0, root.bounds().width(), 100}, "scrollMain",
                                               [this] { layoutResults(); });
        parent = scrollMain_.get();
    }
    // The hidden captions are added too. Hidden views are skipped by the report writer and by the
    // screen, so they take no space on either.
    for (const auto& label : {labelDelete_, labelRegression_, labelResults_, labelObs_, labelR2_, labelRMSE_,
                              labelInterpret_, labelSigLegend_, labelHistogram_, labelROC_})
        parent->addSubview(label);
    for (const auto& text : {textViewEquation_, textViewStats_, textViewInterpret_})
        parent->addSubview(text);
    for (const auto& chart : {hostGraph_, hostGraphRight_})
        parent->addSubview(chart);
    // The header is created here with the current metrics. `viewDidLoad` sets it up afterwards
    // with `setUpHeader`.
    header_ = fitparts::makeHeader(tableMetrics());
    parent->addSubview(header_);
    parent->addSubview(tableResults_);
    // This first layout runs with empty texts and no result, so the text views take their minimum
    // line counts.
    layoutResults();
}

// The choosers of the dependent, its counted level and the independents, on the screen only.
void RegressionViewController::addChoosers() {
    // Every chooser is added to the root, above the scroll view, so it does not scroll with the
    // results. For a report, the level and "Add All" buttons and both labels are hidden here.
    auto& root = view();
    const bool report = isForOutput();
    // Both frames are placeholders; `placeChoosers` sets the real ones.
    buttonLeft_ = addVariableChooser("buttonLeft", PickerPositionLeft, {0, 0, 100, 28});
    buttonLeft_->titleLabel().setTextAlignment(gfx::TextAlignment::Left);
    buttonRight_ = addVariableChooser("buttonRight", PickerPositionFurther, {0, 0, 100, 28});
    buttonRight_->setTitle(tr("Add / Change"));
    auto button = [&](const char* id) {
        auto b = std::make_shared<ui::Button>(Rect{0, 0, 100, 28});
        b->setIdentifier(id);
        // A long level name is shortened in the middle, which keeps both its start and its end
        // visible.
        b->titleLabel().setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
        b->setHidden(report);
        root.addSubview(b);
        return b;
    };
    buttonAll_ = button("buttonAll");
    buttonLevel1_ = button("buttonLevel1");
    labelLeftVar_ = makeFlexibleLabel("labelLeftVar", 14);
    labelLevel1_ = makeFlexibleLabel("labelLevel1", 14);
    for (const auto& label : {labelLeftVar_, labelLevel1_}) {
        label->setHidden(report);
        root.addSubview(label);
    }
    // The mask is cleared because `placeChoosers` sets this label's frame itself.
    labelRightVar()->setFont(gfx::Font::system(14));
    labelRightVar()->setAutoresizingMask(0);
    labelRightVar()->setHidden(report);
}

// The results' texts, charts and table, not yet placed.
void RegressionViewController::makeResultViews() {
    // A report uses 11-point body text and 13-point headings; the screen uses 15 and 17.
    const bool report = isForOutput();
    const double body = report ? 11 : 15, heading = report ? 13 : 17;
    auto textView = [&](const char* id, double size) {
        auto t = std::make_shared<ui::TextView>(Rect{0, 0, 100, 40});
        t->setIdentifier(id);
        t->setFont(gfx::Font::system(size));
        // With scrolling off, the text views show all their text within their frames.
        // `fittedHeight` sizes them using these 2-point top and bottom insets.
        t->setScrollEnabled(false);
        t->setTextContainerInset({2, 0, 2, 0});
        return t;
    };
    textViewEquation_ = textView("textViewEquation", body);
    textViewStats_ = textView("textViewStats", body);
    textViewInterpret_ = textView("textViewInterpret", body);
    // The hint on deleting is never shown on a report; `hideResults` keeps it hidden there as
    // well.
    labelDelete_ = makeFlexibleLabel("labelDelete", report ? 9 : 12);
    labelDelete_->setHidden(report);
    labelRegression_ = makeFlexibleLabel("labelRegression", heading, true);
    labelResults_ = makeFlexibleLabel("labelResults", heading, true);
    labelObs_ = makeFlexibleLabel("labelObs", body);
    labelR2_ = makeFlexibleLabel("labelR2", body);
    labelRMSE_ = makeFlexibleLabel("labelRMSE", body);
    labelInterpret_ = makeFlexibleLabel("labelInterpret", body);
    // The statistics text carries the values; these captions are not shown.
    for (const auto& label : {labelObs_, labelR2_, labelRMSE_, labelInterpret_})
        label->setHidden(true);
    // The legend wraps because `placeCoefficients` gives it two or three lines of a fixed height.
    labelSigLegend_ = makeWrappingLabel("labelSigLegend", report ? 9 : 12);
    labelHistogram_ = makeFlexibleLabel("labelHistogram", heading, true);
    labelROC_ = makeFlexibleLabel("labelROC", heading, true);

    // The hosts start at 100×100. `buildGraphs` sizes each graph from its host's bounds at the
    // time it runs.
    auto host = [](const char* id) {
        auto view = std::make_shared<CPTGraphHostingView>(Rect{0, 0, 100, 100});
        view->setIdentifier(id);
        return view;
    };
    hostGraph_ = host("hostGraph");
    hostGraphRight_ = host("hostGraphRight");

    // The results table gets a 2-point dark-gray border; the table and header are placed by
    // `resulttable::placeUnderHeader`.
    tableResults_ = resulttable::makeTable();
    tableResults_->layer().setBorderWidth(2.0);
    tableResults_->layer().setBorderColor(kDarkGray);
}

// Frames for the width the screen has: the choosers on fixed lines, the results in one column (the two
// charts side by side where there is room); on the report page the texts and table above the charts.
void RegressionViewController::layoutResults() {
    // A screen is narrow when the width left after both margins is under 560 points. Narrow
    // screens stack the level line, the statistics and the charts. On screen the choosers are
    // placed first, because their layout sets the scroll view's frame and hence the width read
    // next.
    const bool report = isForOutput();
    const double rootWidth = view().bounds().width();
    const bool narrow = std::max(0.0, rootWidth - 2 * kMargin) < 560;
    if (!report)
        placeChoosers(narrow);
    // On screen the results fill the scroll view's width; on a report they fill the root's width.
    const double w = report ? rootWidth : scrollMain_->bounds().width();
    const double width = std::max(0.0, w - 2 * kMargin);
    // On a report the results start 100 points down the page; on screen they start 4 points into
    // the scroll content.
    double y = report ? 100 : 4;
    y = placeTexts(y, width, narrow);
    y = placeCoefficients(y, width, narrow);
    y = placeCharts(y, width, narrow);
    // On a report there is no scroll view. On screen the content ends 20 points below the last
    // chart.
    if (scrollMain_)
        scrollMain_->setContentSize({w, y + 20});
}

// Dependent, its counted level, then the independents; the results scroll under them.
void RegressionViewController::placeChoosers(bool narrow) {
    auto& root = view();
    const double rootWidth = root.bounds().width();
    const double cw = std::max(0.0, rootWidth - 2 * kMargin);
    // The choosers sit on 30-point lines starting 100 points down the root.
    double top = 100;
    const double labelWidth = narrow ? 152 : 172, rowHeight = 30;
    for (auto* label : {labelLeftVar_.get(), labelLevel1_.get(), labelRightVar()})
        label->setFont(gfx::Font::system(narrow ? 13 : 14));
    labelLeftVar_->setFrame({kMargin, top, labelWidth, 28});
    // The dependent's chooser as wide as its name, from 240 up to what the line leaves beside the
    // level's label and chooser (a logistic model's, on the same line when the screen is wide).
    const double besideLevel = narrow || labelLevel1_->isHidden() ? 0 : 12 + 104 + 140;
    const double room = std::max(0.0, cw - labelWidth - besideLevel);
    // The name's width is raised to at least 240 and then capped by the room left. For example,
    // with cw 700 and a 172-point label beside the level line, room is 272: a name 180 wide gets
    // 240, and one 400 wide gets 272.
    const double leftWidth = std::min(room, std::max(240.0, std::ceil(buttonLeft_->sizeThatFits({}).width)));
    buttonLeft_->setFrame({kMargin + labelWidth, top, leftWidth, 28});
    double levelX = kMargin + labelWidth + leftWidth + 12;
    // On a narrow screen the level label and button move to their own line at the margin.
    if (narrow) {
        top += rowHeight;
        levelX = kMargin;
    }
    labelLevel1_->setFrame({levelX, top, 104, 28});
    buttonLevel1_->setFrame({levelX + 104, top, 140, 28});
    // On a narrow screen with no level chooser, the extra line is taken back, so the independents
    // follow the dependent directly. On a wide screen the hidden level views stay placed beside
    // it.
    if (narrow && labelLevel1_->isHidden())
        top -= rowHeight;
    top += rowHeight;
    labelRightVar()->setFrame({kMargin, top, labelWidth, 28});
    const double rest = std::max(0.0, cw - labelWidth);
    // "Add All" is 66 points wide and grows by whatever of `rest` exceeds 196, up to 90. For
    // example, rest 200 gives 70 and rest 250 gives 90. The change button takes up to 130 of what
    // remains: rest 150 gives 66 and 84.
    const double allWidth = std::min(90.0, 66.0 + std::max(0.0, rest - 196));
    const double changeWidth = std::max(0.0, std::min(130.0, rest - allWidth));
    buttonRight_->setFrame({kMargin + labelWidth, top, changeWidth, 28});
    buttonAll_->setFrame({kMargin + labelWidth + changeWidth, top, allWidth, 28});
    top += rowHeight + 4;
    // The scroll view fills the root from 4 points below the last chooser line to the bottom.
    scrollMain_->setFrame({0, top, rootWidth, std::max(0.0, root.bounds().height() - top)});
}

double RegressionViewController::lineHeight() const {
    return isForOutput() ? 15 : 21;
}

double RegressionViewController::headingHeight() const {
    return isForOutput() ? 18 : 26;
}

// A text view as tall as its text at this width, at least `lines` lines.
double RegressionViewController::fittedHeight(ui::TextView& text, double wide, double lines) const {
    // The text is measured at the width inside the side insets with a practically unlimited
    // height; empty text needs 0. For example, on screen with 2 lines the minimum is 42, so a text
    // needing 30 gives ceil(42 + 4) = 46.
    const ui::EdgeInsets inset = text.textContainerInset();
    const double needed =
        text.attributedText().isEmpty()
            ? 0
            : gfx::measureRichText(text.attributedText(), {wide - inset.left - inset.right, 1e6}).height;
    return std::ceil(std::max(lines * lineHeight(), needed) + inset.top + inset.bottom);
}

// The hint on deleting, the heading, the equation, then the statistics with the reading beside them
// (under them where the screen is narrow).
double RegressionViewController::placeTexts(double y, double width, bool narrow) {
    // Each place step returns the y below what it placed, and `layoutResults` feeds that into the
    // next step.
    const bool report = isForOutput();
    if (!report) {
        labelDelete_->setFrame({kMargin, y, width, 18});
        y += 22;
    }
    labelRegression_->setFrame({kMargin, y, width, headingHeight() - 4});
    y += headingHeight();
    // The equation gets at least one line on a report and two on screen.
    const double equationHeight = fittedHeight(*textViewEquation_, width, report ? 1 : 2);
    textViewEquation_->setFrame({kMargin, y, width, equationHeight});
    y += equationHeight + 6;
    // Wide screens give the statistics 40% of the width, up to 300 points. For example, a width of
    // 600 gives 240, and 1000 gives 300.
    const double statsWidth = narrow ? width : std::min(300.0, width * 0.4);
    const double statsHeight = fittedHeight(*textViewStats_, statsWidth, 4);
    textViewStats_->setFrame({kMargin, y, statsWidth, statsHeight});
    if (narrow) {
        y += statsHeight + 4;
        const double interpretHeight = fittedHeight(*textViewInterpret_, width, 2);
        textViewInterpret_->setFrame({kMargin, y, width, interpretHeight});
        return y + interpretHeight + 8;
    }
    // The reading goes 12 points to the right of the statistics. Both views take the taller of
    // their two heights, so they end level.
    const double interpretWidth = width - statsWidth - 12;
    const double height = std::max(statsHeight, fittedHeight(*textViewInterpret_, interpretWidth, 2));
    textViewInterpret_->setFrame({kMargin + statsWidth + 12, y, interpretWidth, height});
    return y + height + 8;
}

// The heading, the header strip and a row per regressor and the constant, then the stars' legend.
double RegressionViewController::placeCoefficients(double y, double width, bool narrow) {
    // The table is no wider than its row header plus five value columns, one per header title set
    // in `displayInitial`.
    const bool report = isForOutput();
    labelResults_->setFrame({kMargin, y, width, headingHeight() - 4});
    y += headingHeight();
    const double tableWidth = std::min(width, rowHeaderWidth() + 5 * colWidth());
    // There is one row per regressor plus the constant, the same count `numberOfRowsInSection`
    // gives. The table's y comes back from `placeUnderHeader`.
    y = resulttable::placeUnderHeader(*header_, rowHeight(), *tableResults_, rowHeight(),
                                      graphData().columnNames.size() + 1, kMargin, y, tableWidth);
    y += 4;
    const double legendLines = report ? 2 : (narrow ? 3 : 2);
    const double legendLine = report ? 11 : 16;
    labelSigLegend_->setFrame({kMargin, y, width, legendLines * legendLine});
    return y + legendLines * legendLine + 10;
}

// The two charts under their headings: side by side, or one under the other where the screen is narrow.
double RegressionViewController::placeCharts(double y, double width, bool narrow) {
    // A report always puts the charts side by side; the screen does so only when it is not narrow.
    const bool report = isForOutput();
    const double gap = 20;
    const bool sideBySide = report || !narrow;
    // Side by side, each chart gets half of what the 20-point gap leaves, rounded down.
    const double chartWidth = sideBySide ? std::floor((width - gap) / 2) : width;
    // On screen, the height is 0.7 of the width (capped at 480), with a floor of 220. For example,
    // a 300-wide chart gives 210, raised to 220; 480 or wider gives 336. A report chart is always
    // 200 tall.
    const double chartHeight = report ? 200 : std::max(220.0, std::round(std::min(chartWidth, 480.0) * 0.7));
    const std::pair<ui::Label*, CPTGraphHostingView*> charts[] = {{labelHistogram_.get(), hostGraph_.get()},
                                                                  {labelROC_.get(), hostGraphRight_.get()}};
    for (size_t i = 0; i < 2; ++i) {
        const double x = sideBySide ? kMargin + double(i) * (chartWidth + gap) : kMargin;
        charts[i].first->setFrame({x, y, chartWidth, headingHeight() - 4});
        charts[i].second->setFrame({x, y + headingHeight(), chartWidth, chartHeight});
        // Stacked charts each advance y by their own heading and height. Charts side by side
        // advance it once, after the loop.
        if (!sideBySide)
            y += headingHeight() + chartHeight + 14;
    }
    if (sideBySide)
        y += headingHeight() + chartHeight + 14;
    return y;
}

// Wires the controls, texts and tables after the views exist, and builds the graphs last.
void RegressionViewController::viewDidLoad() {
    AnalysisDetailViewController::viewDidLoad();
    buttonAll_->setTitle(tr("Add All"));
    buttonAll_->addTarget(ui::TouchUpInside, [this](ui::Control&) { addAll(); });
    buttonLevel1_->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { chooseLevel1(sender); });
    labelDelete_->setText(pointerWording(*this, "Right-click a variable to delete it.",
                                         "Swipe a variable in the table to delete it."));
    labelSigLegend_->setText(significanceLegend());
    labelLeftVar_->setText(tr("Dependent Variable:"));
    labelRightVar()->setText(tr("Independent Variables:"));
    labelLevel1_->setText(tr("proportion of:"));
    labelResults_->setText(tr("Coefficients"));

    setUpHeader(*header_, this, tableMetrics());
    // The rows get a function rather than a fixed copy of the metrics, so they read the current
    // metrics each time.
    registerRows(*tableResults_, this, [this] { return tableMetrics(); });
    // The same screen also serves the level list, and the table callbacks tell the two tables
    // apart by tag.
    tableResults_->setDataSource(this);
    tableResults_->setTableDelegate(this);
    buildGraphs();
}

// Both graphs get tighter padding and smaller axis text on a report.
void RegressionViewController::buildGraphs() {
    const bool report = isForOutput();
    // This lambda's name hides `fitparts::makeGraph`, which is why the call inside it is written
    // with its namespace.
    auto makeGraph = [&](CPTGraphHostingView& host) {
        auto graph = fitparts::makeGraph(host.bounds().size, {.top = report ? 6.0 : 10.0,
                                                              .right = report ? 10.0 : 14.0,
                                                              .bottom = report ? 34.0 : 50.0,
                                                              .left = report ? 44.0 : 60.0});
        useBlackAxes(*graph, report ? 8 : 11, report ? 9 : 13);
        axesOf(*graph).xAxis()->setTitleOffset(report ? 20 : 30);
        axesOf(*graph).yAxis()->setTitleOffset(report ? 30 : 42);
        host.setHostedGraph(graph);
        return graph;
    };

    graph_ = makeGraph(*hostGraph_);
    axesOf(*graph_).xAxis()->setTitle(tr("Residual"));
    axesOf(*graph_).yAxis()->setTitle(tr("Frequency"));
    barPlot_ = std::make_shared<CPTBarPlot>();
    // This identifier is what `ChartSource` checks for the histogram's records.
    barPlot_->setIdentifier(Value("barPlot"));
    barPlot_->setDataSource(source_);
    graph_->addPlot(barPlot_);

    graphRight_ = makeGraph(*hostGraphRight_);
    // This title is set once here and replaced by `showRight` after each result.
    axesOf(*graphRight_).xAxis()->setTitle(leftName());
    axesOf(*graphRight_).yAxis()->setTitle(tr("Residual"));
    // The right graph's plots come from `addFitPlots`, fed by the same chart source, and are
    // switched between ROC and residuals in `showRight`.
    fitChart_ = addFitPlots(*graphRight_, source_);
}

// The equation text view and the regression heading are not in this list, so messages written by
// `showMessage` stay visible while results are hidden.
void RegressionViewController::hideResults(bool hide) {
    for (ui::View* view : std::initializer_list<ui::View*>{
             textViewStats_.get(), textViewInterpret_.get(), labelResults_.get(), header_.get(),
             tableResults_.get(), labelSigLegend_.get(), labelHistogram_.get(), hostGraph_.get(),
             labelROC_.get(), hostGraphRight_.get()})
        view->setHidden(hide);
    // The delete hint follows the results on screen but is always hidden on a report.
    labelDelete_->setHidden(hide || isForOutput());
}

// --- Validation and run

bool RegressionViewController::isValid(AnalysisError& error) const {
    // Validation can change the analysis: it makes at most one of three changes per call, saving
    // after each. It drops a dependent that is neither numeric-like nor two-valued. It switches a
    // binomial model to normal when the dependent is not two-valued. It switches a normal model to
    // binomial when the dependent is not numeric-like.
    const std::shared_ptr<Analysis>& a = analysis();
    auto left = a ? a->left() : nullptr;
    if (left) {
        const VariableType type = left->variableType();
        // Two-valued means binary by type or having exactly two levels. For example, a text column
        // holding only "yes" and "no" is two-valued, so under a normal model it is moved to
        // binomial.
        const bool twoValued = type == VariableType::Binary || left->levels().value_or(0) == 2;
        const bool numericLike = type == VariableType::Numeric || type == VariableType::Date ||
                                 left->obsNumeric().value_or(0) > 0 || left->obsDate().value_or(0) > 0;
        const int64_t d = a->distribution();
        if (type != VariableType::Numeric && type != VariableType::Date && !numericLike && !twoValued) {
            a->setLeft(nullptr);
            left = nullptr;
            if (model())
                model()->saveContext();
        } else if (d == storedCode(Distribution::Binomial) && !twoValued) {
            a->setDistribution(storedCode(Distribution::Normal));
            if (model())
                model()->saveContext();
        } else if (d == storedCode(Distribution::Normal) && !numericLike) {
            a->setDistribution(storedCode(Distribution::Binomial));
            if (model())
                model()->saveContext();
        }
    }
    if (left)
        return true;
    // The only error this gives is for a missing dependent, with code -1.
    error = {errorDomain, -1, tr("Choose a dependent variable.")};
    return false;
}

// Messages go into the equation's text view, which stays shown while the results are hidden.
void RegressionViewController::showMessage(const std::string& text) {
    if (textViewEquation_)
        textViewEquation_->setText(text);
}

// The closure captures the logistic flag, a copy of the known levels and a weak pointer.
// Everything else it reads comes from the run and the analysis it is given.
RegressionViewController::Computation RegressionViewController::computation() const {
    // Read from the analysis, as validation left it: the screen's own flag follows at displayInitial.
    const bool logistic = analysis() && Model::regressionTypeOfAnalysis(*analysis());
    const std::optional<std::vector<std::string>> known = levelsLeft_;
    // The level set-up hops to the screen through this, never keeping it alive.
    std::weak_ptr<const ui::ViewController> weak = weak_from_this();
    return [logistic, known, weak](AnalysisRunner::Run& run, Analysis& analysis,
                                   const std::optional<std::vector<int64_t>>& rows, bool valid) {
        Results results;
        auto left = analysis.left();
        std::optional<FactorCodes> levels;
        // The counted level is worked out for any binomial model with a dependent, even when the
        // choices are not valid, so the level button still gets its title.
        if (isBinomial(analysis.distribution()) && left) {
            // The counted level: the stored one while the dependent has it, else the last in code-point
            // order (so "yes" over "no", "1" over "0").
            std::vector<std::string> list;
            if (known) {
                list = *known;
            } else {
                // Without a stored list, the dependent's distinct values are read from the model
                // and sorted. A model that gives none leaves the list empty.
                list = run.model().distinctValuesForColumn(left.get()).value_or(std::vector<std::string>{});
                std::sort(list.begin(), list.end());
            }
            const std::optional<std::string> stored = analysis.leftLevel1();
            std::optional<std::string> counted = stored;
            // A stored level missing from the list is replaced by the last value. An empty list
            // leaves no counted level.
            if (!counted || std::find(list.begin(), list.end(), *counted) == list.end())
                counted = list.empty() ? std::nullopt : std::optional<std::string>(list.back());
            // With the screen's own list and its stored level kept, the hop would change nothing (the
            // list is the screen's, nothing is to be saved, the button shows the level): none is queued.
            // Otherwise it is shown while the run goes on, which needs nothing of it.
            const bool unchanged = known && counted == stored;
            if (!unchanged)
                run.onMainLater([weak, list, counted] {
                    // The screen is only reached if it is still alive and its analysis is neither
                    // deleted nor detached; otherwise the hop does nothing.
                    auto self = std::dynamic_pointer_cast<RegressionViewController>(
                        std::const_pointer_cast<ui::ViewController>(weak.lock()));
                    if (!self || !self->analysis() || self->analysis()->isDeleted() ||
                        self->analysis()->isDetached())
                        return;
                    self->levelsLeft_ = list;
                    // The level is stored and saved only when it differs from what the analysis
                    // holds.
                    if (self->analysis()->leftLevel1() != counted) {
                        self->analysis()->setLeftLevel1(counted);
                        if (self->model())
                            self->model()->saveContext();
                    }
                    self->buttonLevel1_->setTitle(counted.value_or(std::string()));
                    // An open level list is reloaded so it shows the new levels.
                    if (self->levelList_)
                        self->levelList_->reloadData();
                });
            // The dependent's codes map the counted level to 1 and every other level to 0. With no
            // counted level, all entries are 0, and an empty list gives an empty map.
            if (valid) {
                levels.emplace();
                for (const auto& level : list)
                    (*levels)[level] = level == counted ? 1 : 0;
            }
        }
        // Invalid choices or a missing dependent give empty results, so `displayFinal` finds no
        // result and leaves the screen as it is.
        if (!valid || !left)
            return results;
        const auto columns = byNum(analysis.columns());
        // Numbers and names are kept in the same order as the fit's columns. The table's rows and
        // `commitEditingStyle` both rely on that order.
        for (const auto& column : columns) {
            results.graphData.columnNums.push_back(column->num());
            results.graphData.columnNames.push_back(column->name());
        }
        results.graphData.result =
            run.model().ols(*left, columns, rows, logistic, levels ? &*levels : nullptr);
        // The fit's residuals are turned into observed minus fitted before both charts use them.
        results.graphData.residuals = fitparts::observedMinusFitted(results.graphData.result->residuals);
        // The residuals are binned into 10 bins for the histogram.
        results.arrayResults = Model::histogramOfVector(results.graphData.residuals, 10);
        return results;
    };
}

void RegressionViewController::picker(ColumnPickerViewController& picker,
                                      const std::vector<std::shared_ptr<Column>>& pickedColumns,
                                      uint64_t position) {
    // A new dependent drops the known levels and the stored counted level before the base class
    // applies the choice, so the next run reads fresh levels.
    if (position == PickerPositionLeft) {
        // A new dependent brings its own levels.
        levelsLeft_.reset();
        if (analysis())
            analysis()->setLeftLevel1(std::nullopt);
    }
    AnalysisDetailViewController::picker(picker, pickedColumns, position);
}

void RegressionViewController::addAll() {
    if (!model() || !analysis())
        return;
    // Every column the model offers for the independents is added, then the screen goes through
    // `viewWillAppear(true)`, as the other editing paths here do.
    for (const auto& column : model()->columnsToAddToAnalysis(*analysis(), PickerPositionFurther))
        model()->addColumn(*column, *analysis(), PickerPositionFurther);
    viewWillAppear(true);
}

void RegressionViewController::chooseLevel1(ui::View& sender) {
    // The level list is a plain table in a popover anchored to the button. Its tag routes its rows
    // to `levelsLeft_`, and `levelList_` is kept so the level hop can reload it.
    auto list = std::make_shared<ui::TableViewController>(ui::TableViewStyle::Plain);
    levelList_ = list->tableViewPtr();
    levelList_->setTag(kTagLevelList);
    levelList_->setDataSource(this);
    levelList_->setTableDelegate(this);
    levelList_->reloadData();
    list->setPreferredContentSize({200, 100});
    list->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    list->popoverPresentationController().sourceView = &sender;
    presentViewController(list, true);
}

// --- Display

void RegressionViewController::displayInitial() {
    // `isLogit_` is set here from the analysis, so it is only current after this runs. The texts
    // are cleared, the results hidden and the frames laid out again.
    AnalysisDetailViewController::displayInitial();
    isLogit_ = analysis() && Model::regressionTypeOfAnalysis(*analysis());
    auto left = analysis() ? analysis()->left() : nullptr;
    buttonLeft_->setTitle(left ? left->name() : tr("Choose Variable"));
    textViewInterpret_->setText(std::string());
    textViewStats_->setText(std::string());
    labelObs_->setText(tr("Obs = "));
    labelHistogram_->setText(tr("Histogram of Residuals"));
    const std::string name = leftName();
    if (isLogit_) {
        labelType()->setText(tr("Logistic Regression Model"));
        labelRegression_->setText(foundation::formatText(tr("%@ ~ ..."), {name}));
        labelR2_->setText(tr("Pseudo-R² = "));
        labelRMSE_->setText(tr("Log-likelihood: "));
        labelSingleTitle()->setText(
            foundation::formatText(tr("Logistic regression model for variable %@"), {name}));
        labelROC_->setText(tr("ROC Curve"));
    } else {
        labelType()->setText(tr("Linear Regression Model"));
        labelRegression_->setText(foundation::formatText(tr("%@ = ..."), {name}));
        labelR2_->setText(tr("Adjusted R² = "));
        labelRMSE_->setText(tr("RMSE = "));
        labelSingleTitle()->setText(
            foundation::formatText(tr("Linear regression model for variable %@"), {name}));
        labelROC_->setText(tr("Residuals vs Fitted"));
    }
    // Five titles, one per value column that `placeCoefficients` sizes the table for. The test
    // statistic is z for logistic models and t for linear ones.
    header_->setContentArray({Value(tr("Coefficient")), Value(isLogit_ ? tr("z") : tr("t")),
                              Value(isLogit_ ? tr("p > | z |") : tr("p > | t |")), Value(tr("Significance")),
                              Value(tr("Std Err"))});
    // The level chooser is shown only for a logistic model, and never on a report.
    labelLevel1_->setHidden(!isLogit_ || isForOutput());
    buttonLevel1_->setHidden(!isLogit_ || isForOutput());
    // A stored level becomes the button's title straight away, before the run's hop can set it.
    if (isLogit_ && analysis() && analysis()->leftLevel1())
        buttonLevel1_->setTitle(*analysis()->leftLevel1());
    hideResults(true);
    layoutResults();
}

// Results are shown first, then the texts are set. Layout runs after the texts because their
// heights decide where the table and charts go. The table and both charts are reloaded last.
void RegressionViewController::displayFinal() {
    const auto& data = graphData();
    if (!data.result) {
        // Nothing computed (choices not valid, or an export before the first run ends).
        return;
    }
    const RegressionResult& result = *data.result;
    const size_t regressors = data.columnNames.size();
    // The dependent read once for its name and type: each read of it asks the store again.
    const auto left = analysis() ? analysis()->left() : nullptr;
    const std::string name = left ? left->name() : std::string();
    const bool dates = left && left->variableType() == VariableType::Date;
    hideResults(false);
    // The reading is drawn at the statistics font's size, since the attributed text does not take
    // the view's font.
    const double size = textViewStats_->font().size();
    textViewStats_->setText(statisticsText(result, isLogit_));
    textViewInterpret_->setAttributedText(coloured(interpretation(result, isLogit_, name, regressors), size));
    textViewEquation_->setText(equationText(result, isLogit_, name, regressors));
    layoutResults();
    tableResults_->reloadData();
    showHistogram(dates);
    showRight(name, dates);
}

void RegressionViewController::showHistogram(bool dates) {
    graph_->reloadData();
    auto& axes = axesOf(*graph_);
    // The histogram's y axis shows whole counts and its x axis uses three significant digits.
    axes.yAxis()->setLabelFormatter(wholeCounts());
    axes.xAxis()->setLabelFormatter(significantDigits(3));
    axes.xAxis()->setTitle(dates ? tr("Residual (seconds)") : tr("Residual"));
    // `fitHistogram` fits the graph to the bar plot using the bin edges.
    fitHistogram(*graph_, barPlot_, arrayResults().edges);
}

void RegressionViewController::showRight(const std::string& name, bool dates) {
    graphRight_->reloadData();
    // The same scatter plot is styled as a ROC curve or as residuals. `showAsResiduals` is also
    // told whether this is a report.
    if (isLogit_)
        showAsRoc(fitChart_);
    else
        showAsResiduals(fitChart_, isForOutput());
    fitToPlot(*graphRight_, *fitChart_.scatter);
    auto& space = spaceOf(*graphRight_);
    auto& axes = axesOf(*graphRight_);
    // A linear model with a date dependent labels its x axis with a time formatter based on the
    // length of the x range; every other case uses three significant digits.
    axes.xAxis()->setLabelFormatter(dates && !isLogit_ ? std::shared_ptr<foundation::NumberFormatter>(
                                                             timeFormatterFor(space.xRange()->lengthDouble()))
                                                       : significantDigits(3));
    const double titleSize = isForOutput() ? 9 : 13;
    // The predicted-value title is fitted to the host's width less 70 points, but never to less
    // than 40.
    const double across = std::max(40.0, hostGraphRight_->bounds().width() - 70);
    if (isLogit_) {
        axes.xAxis()->setTitle(tr("False Positive Rate"));
        axes.yAxis()->setTitle(tr("True Positive Rate"));
    } else {
        axes.xAxis()->setTitle(fitted(foundation::formatText(tr("Predicted %@"), {name}), across, titleSize));
        axes.yAxis()->setTitle(dates ? tr("Residual (seconds)") : tr("Residual"));
    }
}

// --- Tables

int RegressionViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    // The level list has one row per known level, and none until levels are known. Any table other
    // than these two gets no rows.
    if (tableView.tag() == kTagLevelList)
        return levelsLeft_ ? int(levelsLeft_->size()) : 0;
    if (&tableView != tableResults_.get() || !graphData().result)
        return 0;
    return int(graphData().columnNames.size()) + 1;
}

double RegressionViewController::heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath) {
    // Result rows all share the metrics' row height; every other table gets -1.
    return tableView.tag() == kTagResults ? rowHeight() : -1;
}

std::shared_ptr<ui::TableViewCell> RegressionViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                   ui::IndexPath indexPath) {
    if (tableView.tag() == kTagLevelList) {
        // A level row whose index is past the list keeps whatever text the dequeued cell has.
        auto cell = tableView.dequeueReusableCellWithIdentifier("LevelLeft", indexPath);
        if (levelsLeft_ && size_t(indexPath.row) < levelsLeft_->size())
            cell->textLabel().setText((*levelsLeft_)[size_t(indexPath.row)]);
        return cell;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell", indexPath);
    std::optional<CoefficientRows> rows;
    // The coefficient columns are gathered only when a result exists. Otherwise `fillRow` gets
    // null for the rows.
    if (const auto& result = graphData().result)
        rows = CoefficientRows{result->names,
                               result->coeffs,
                               result->variance,
                               result->t,
                               result->p,
                               result->drop,
                               graphData().columnNames.size()};
    fillRow(*cell, tableView, rows ? &*rows : nullptr, size_t(indexPath.row), tableMetrics());
    return cell;
}

bool RegressionViewController::canEditRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    // The constant's row stays.
    return tableView.tag() == kTagResults && size_t(indexPath.row) < graphData().columnNums.size();
}

void RegressionViewController::commitEditingStyle(ui::TableView& tableView,
                                                  ui::TableViewCellEditingStyle style,
                                                  ui::IndexPath indexPath) {
    if (style != ui::TableViewCellEditingStyle::Delete || !canEditRowAtIndexPath(tableView, indexPath) ||
        !analysis())
        return;
    // The row's column number, stored in fit order, finds the analysis column to remove. Only the
    // first match is removed.
    const int64_t num = graphData().columnNums[size_t(indexPath.row)];
    for (const auto& column : analysis()->columns()) {
        if (column->num() == num) {
            analysis()->removeColumnsObject(*column);
            break;
        }
    }
    if (model())
        model()->saveContext();
    // After saving, the screen goes through `viewWillAppear(true)` so it reflects the removed
    // column.
    viewWillAppear(true);
}

void RegressionViewController::didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    // Only a level-list row in range with an analysis stores a new counted level.
    if (tableView.tag() == kTagLevelList && levelsLeft_ && size_t(indexPath.row) < levelsLeft_->size() &&
        analysis()) {
        analysis()->setLeftLevel1((*levelsLeft_)[size_t(indexPath.row)]);
        if (model())
            model()->saveContext();
    }
    // Refreshing, dismissing and releasing the level list happen after a selection in either
    // table.
    viewWillAppear(true);
    dismissViewController(true);
    levelList_.reset();
}

void RegressionViewController::layoutCell(ui::TableViewCell& cell, ui::TableView& table) {
    layoutValueCell(cell, table, tableMetrics());
}

void RegressionViewController::configureCell(ui::TableViewCell& cell, const Value& item, ui::TableView&) {
    configureValueCell(cell, item);
}

void RegressionViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Scrolling keeps the header strip and the results table moving together.
    resulttable::scrollTogether(scrollView, header_.get(), tableResults_.get());
}

// --- Output

std::shared_ptr<AnalysisDetailViewController> RegressionViewController::viewControllerForOutput() const {
    // Output is drawn by a separate `RegressionViewController_PDF` screen.
    return std::make_shared<RegressionViewController_PDF>();
}

std::string RegressionViewController::fileNameOutput() const {
    // The file name reads the model type from the analysis itself, not from `isLogit_`.
    const bool logistic = analysis() && Model::regressionTypeOfAnalysis(*analysis());
    return foundation::formatText(logistic ? tr("Logistic regression model for variable %@")
                                           : tr("Linear regression model for variable %@"),
                                  {leftName()});
}

void RegressionViewController::writeCSVLines(CHCSVWriter& writer) {
    using Field = CHCSVWriter::Field;
    const bool logistic = isLogit_;
    writeCSVHeading(writer);
    const auto& data = graphData();
    const RegressionResult empty;
    // With no result, a default result is written, so the lines appear without computed values.
    const RegressionResult& result = data.result ? *data.result : empty;
    writer.writeLineOfFields({Field(tr("Observations")), Field(result.N)});
    if (logistic) {
        writer.writeLineOfFields({Field(tr("Pseudo-R²")), Field(result.r2adj)});
        writer.writeLineOfFields({Field(tr("Log-likelihood")), Field(result.LL.value_or(NAN))});
        writer.writeLineOfFields({Field(tr("AUC")), Field(result.AUC.value_or(NAN))});
        writer.writeLineOfFields({Field(tr("AIC")), Field(result.AIC.value_or(NAN))});
    } else {
        writer.writeLineOfFields({Field(tr("Adjusted R²")), Field(result.r2adj)});
        writer.writeLineOfFields({Field(tr("RMSE")), Field(result.rmse.value_or(NAN))});
    }
    writer.finishLine();
    writer.writeLineOfFields({Field(tr("Variable")), Field(tr("Coefficient")), Field(tr("Standard Error")),
                              Field(logistic ? tr("z") : tr("t")),
                              Field(logistic ? tr("p > | z |") : tr("p > | t |")),
                              Field(tr("Significance"))});
    // Every coefficient gets a line, including any past `coeffs.size()` of names. The first index
    // without a name is labelled as the constant.
    for (size_t i = 0; i < result.coeffs.size(); ++i) {
        const std::string name = i < result.names.size() ? result.names[i] : tr("Constant");
        writeCoefficientLine(writer, name, result.coeffs[i], valueAt(result.variance, i),
                             valueAt(result.t, i), valueAt(result.p, i));
    }
    writer.finishLine();
    writer.writeLineOfFields({Field(significanceLegend())});
}

// Both kinds share the regression analysis type and the same factory, and differ only in their
// stored distribution: normal for linear, binomial for logistic.
void registerRegressionKinds() {
    auto make = [] { return std::make_shared<RegressionViewController>(); };
    AnalysisKinds::shared().add({"Linear Regression Model", storedCode(AnalysisType::RegressionModel),
                                 storedCode(Distribution::Normal), make});
    AnalysisKinds::shared().add({"Logistic Regression Model", storedCode(AnalysisType::RegressionModel),
                                 storedCode(Distribution::Binomial), make});
}
