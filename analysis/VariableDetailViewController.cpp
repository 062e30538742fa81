// The variable's detail page: its layout, run, statistic texts, frequency table, charts and exports.
#include "analysis/VariableDetailViewController.h"

#include "analysis/AnalysisDetailViewController.h"
#include "analysis/ChartRanges.h"
#include "analysis/FitScreenParts.h"
#include "analysis/QVPDFWriter.h"
#include "analysis/ReportFiles.h"
#include "analysis/ResultsScrollView.h"
#include "analysis/ScreenParts.h"
#include "analysis/TextCellsRow.h"
#include "analysis/VariableDetailCharts.h"
#include "common/DesktopServices.h"
#include "common/FilterNavigationController.h"
#include "common/GlossaryViewController.h"
#include "common/Presentation.h"
#include "common/SaveFiles.h"
#include "common/ShareAlerts.h"
#include "common/UnreadableValues.h"
#include "common/VariableTypeText.h"
#include "model/CellReading.h"
#include "model/Codes.h"
#include "platform/foundation/DisplayFormatters.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/graphics/Text.h"
#include "platform/host/PrintSheetViewController.h"
#include "platform/ui/Environment.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/TableViewController.h"
#include "plot/axes_plots/CPTTimeFormatter.h"
#include "plot/axes_plots/CPTXYAxisSet.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTPlotSymbol.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAxisLabel.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTTextLayer.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <span>
#include <unistd.h>

using foundation::tr;
using foundation::Value;
using screenparts::kMargin;
using screenparts::makeLabel;
using screenparts::setBorder;
using screenparts::valueAt;
using ui::Rect;
namespace fs = std::filesystem;

namespace {

// The most frequent values a result holds (the model keeps twenty).
constexpr int64_t kTopValues = 20;
// In the locale's decimal style without fraction digits, by the count axes' shared formatter.
std::string countInLocale(int64_t n) {
    return fitparts::wholeCounts()->format(static_cast<double>(n));
}

// The count the page shows: of a number or date variable the cells that gave a value, which its frequency
// table counts too; of any other all its non-empty cells.
int64_t shownObservations(const VariableDetailResult& r) {
    return r.obsNumeric.value_or(r.obsDate.value_or(r.obs.value_or(0)));
}

// A table of levels asks for two percents a row, whole percents in the locale's form: each whole percent
// is formatted once by the formatter of the locale (a new one after a change) and taken from there for
// a fraction no rounding could carry to another (a quarter of a percent or more from a half). Formatting
// the table's forty was a seventh of the main thread's work from a run's result to the page laid out.
std::string percentText(double fraction) {
    auto formatter = foundation::display::wholePercentFormatter();
    const double hundredths = fraction * 100;
    const double whole = std::nearbyint(hundredths);
    if (std::signbit(fraction) || !(whole <= 100) || !(std::fabs(hundredths - whole) < 0.25))
        return formatter->format(fraction);
    thread_local std::shared_ptr<foundation::NumberFormatter> formattedBy;
    thread_local std::array<std::optional<std::string>, 101> texts;
    if (formattedBy != formatter) {
        texts = {};
        formattedBy = formatter;
    }
    auto& text = texts[size_t(whole)];
    if (!text)
        text = formatter->format(whole / 100);
    return *text;
}

std::string joinLines(const std::vector<const std::string*>& lines, bool dropEmpty) {
    std::string text;
    bool first = true;
    for (const std::string* line : lines) {
        if (dropEmpty && line->empty())
            continue;
        if (!first)
            text += "\n";
        text += *line;
        first = false;
    }
    return text;
}

} // namespace

// --- Chart records

bool VariableDetailViewController::ChartData::numericLike() const {
    return (type == VariableType::Numeric || type == VariableType::Date) && graph &&
           std::holds_alternative<HistogramBins>(*graph);
}

std::vector<std::string> VariableDetailViewController::ChartData::levels() const {
    if (graph && std::holds_alternative<TopFrequencies>(*graph))
        return std::get<TopFrequencies>(*graph).levels;
    return {};
}

uint64_t VariableDetailViewController::ChartData::count(const std::string& plot) const {
    if (plot == "barPlot" || plot == "piePlot") {
        if (!graph)
            return 0;
        if (const auto* bins = std::get_if<HistogramBins>(&*graph))
            return plot == "piePlot" ? 0 : bins->edges.size();
        return std::get<TopFrequencies>(*graph).levels.size();
    }
    if (!results || !numericLike())
        return 0;
    if (plot == "outliers")
        return results->outliers ? results->outliers->size() : 0;
    if (plot == "qqplot")
        return results->sorted && results->qnorm ? std::min(results->sorted->size(), results->qnorm->size())
                                                 : 0;
    if (plot == "qqline")
        return results->qqline ? 2 : 0;
    if (plot == "topBox" || plot == "bottomBox" || plot == "topWhisker" || plot == "bottomWhisker" ||
        plot == "topWhiskerTip" || plot == "bottomWhiskerTip")
        return results->sorted && !results->sorted->empty() ? 1 : 0;
    return 0;
}

std::optional<double> VariableDetailViewController::ChartData::number(const std::string& plot, uint64_t field,
                                                                      uint64_t index) const {
    if (plot == "barPlot") {
        if (!graph)
            return std::nullopt;
        if (const auto* bins = std::get_if<HistogramBins>(&*graph)) {
            if (field == CPTBarPlotFieldBarLocation)
                return valueAt(bins->edges, index);
            if (field == CPTBarPlotFieldBarTip)
                return valueAt(bins->contents, index);
            return std::nullopt;
        }
        const auto& top = std::get<TopFrequencies>(*graph);
        if (field == CPTBarPlotFieldBarLocation)
            return static_cast<double>(index);
        if (field == CPTBarPlotFieldBarTip && index < top.counts.size())
            return static_cast<double>(top.counts[index]);
        return std::nullopt;
    }
    if (plot == "piePlot") {
        if (field != CPTPieChartFieldSliceWidth || !graph || !std::holds_alternative<TopFrequencies>(*graph))
            return std::nullopt;
        const auto& top = std::get<TopFrequencies>(*graph);
        return index < top.counts.size() ? std::optional<double>(static_cast<double>(top.counts[index]))
                                         : std::nullopt;
    }
    if (!results)
        return std::nullopt;
    const VariableDetailResult& r = *results;
    auto value = [](const std::optional<double>& v) { return v.value_or(NAN); };
    if (plot == "outliers") {
        if (field == CPTScatterPlotFieldX && r.outliers)
            return valueAt(*r.outliers, index);
        return field == CPTScatterPlotFieldY ? std::optional<double>(0.5) : std::nullopt;
    }
    if (plot == "qqplot") {
        if (field == CPTScatterPlotFieldX && r.qnorm)
            return valueAt(*r.qnorm, index);
        if (field == CPTScatterPlotFieldY && r.sorted)
            return valueAt(*r.sorted, index);
        return std::nullopt;
    }
    if (plot == "qqline") {
        if (!r.qqline || field > 1 || index > 1)
            return std::nullopt;
        return (*r.qqline)[field][index];
    }
    // The box plot's horizontal bars: one record each, standing at 0.
    struct Box {
        const char* id;
        std::optional<double> tip, base;
    };
    const Box boxes[] = {{"topBox", r.pc75, r.pc50},
                         {"bottomBox", r.pc50, r.pc25},
                         {"topWhisker", r.upper_fence, r.pc75},
                         {"bottomWhisker", r.pc25, r.lower_fence},
                         {"topWhiskerTip", r.upper_fence, r.upper_fence},
                         {"bottomWhiskerTip", r.lower_fence, r.lower_fence}};
    for (const Box& box : boxes) {
        if (plot != box.id)
            continue;
        if (field == CPTBarPlotFieldBarLocation)
            return 0.0;
        if (field == CPTBarPlotFieldBarTip)
            return value(box.tip);
        if (field == CPTBarPlotFieldBarBase)
            return value(box.base);
    }
    return std::nullopt;
}

gfx::Color VariableDetailViewController::barColor() {
    return {0.6, 0.6, 0.9, 1.0};
}

std::optional<gfx::Color> VariableDetailViewController::sliceColor(uint64_t index) {
    static const gfx::Color colors[] = {
        {0.9, 0.8, 0.8, 1}, {0.8, 0.9, 0.8, 1}, {0.8, 0.8, 0.9, 1}, {0.7, 0.6, 0.6, 1}, {0.6, 0.7, 0.6, 1},
        {0.6, 0.6, 0.7, 1}, {0.5, 0.4, 0.4, 1}, {0.4, 0.5, 0.4, 1}, {0.4, 0.4, 0.5, 1}, {1.0, 1.0, 0.0, 1}};
    if (index >= std::size(colors))
        return std::nullopt;
    return colors[index];
}

double VariableDetailViewController::percentCellWidth() const {
    if (!percentCellWidth_) {
        gfx::TextStyle style;
        style.font = gfx::Font::system(tableFontSize());
        // Beside the text, the cell's border and a little air.
        const double text = std::ceil(gfx::measureText(percentText(1.0), style).width) + 6;
        percentCellWidth_ = std::max(isForOutput() ? 40.0 : 50.0, text);
    }
    return *percentCellWidth_;
}

// The charts' records, read from the page's last result in place.
class VariableDetailViewController::BarSource : public variableDetailCharts::BarRecords {
  public:
    using BarRecords::BarRecords;
};

class VariableDetailViewController::PieSource : public variableDetailCharts::PieRecords {
  public:
    using PieRecords::PieRecords;
};

// --- Life cycle

// The title is given before the pager holds the page: the bar shows the pager's item, which the page
// fills when it appears, and a title given later would have the bar made again for nothing.
VariableDetailViewController::VariableDetailViewController()
    : barSource_(std::make_shared<BarSource>(&charts_)),
      pieSource_(std::make_shared<PieSource>(&charts_, 11.0)) {
    setTitle(tr("Variable Detail Page"));
}

VariableDetailViewController::~VariableDetailViewController() = default;

VariableType VariableDetailViewController::type() const {
    return column_ ? column_->variableType() : VariableType::Unknown;
}

std::vector<WhereClauseObj> VariableDetailViewController::whereClauses() const {
    std::vector<WhereClauseObj> clauses;
    if (wheres_)
        for (const auto& clause : *wheres_)
            if (clause)
                clauses.push_back(*clause);
    return clauses;
}

void VariableDetailViewController::loadView() {
    // A page given its column begins its run before its views are made: the worker computes meanwhile,
    // and the page's first appearance takes that run rather than beginning another. Making the views
    // took about half of the time from a tap on a level column to the run's beginning.
    if (!isForOutput() && model_ && model_->managedObjectContext() && objectIDColumn_)
        column_ = model_->managedObjectContext()->existingObject<Column>(objectIDColumn_);
    if (column_) {
        startRun();
        runBegunAtLoad_ = objectIDColumn_;
    }
    ui::ViewController::loadView();
    auto& root = view();
    if (isForOutput())
        root.setFrame({0, 0, QVPDFWriter::kPageWidth, QVPDFWriter::kPageHeight});
    root.setBackgroundColor(ui::Color::white());
    makeLabels();
    makeTextsAndButtons();
    makeTableAndCharts();
    placeViews();
    makeArrows();
    layoutResults();
}

// The page's headings, the filters' lines and the frequency table's column titles; the report's smaller.
void VariableDetailViewController::makeLabels() {
    const bool report = isForOutput();
    labelName_ = makeLabel("labelName", report ? 16 : 20, true);
    labelName_->setNumberOfLines(2);
    labelName_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelType_ = makeLabel("labelType", report ? 12 : 17);
    labelWhere_ = makeLabel("labelWhere", report ? 10 : 14);
    labelWhere_->setNumberOfLines(2);
    labelWhere_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelWhereWithPrompt_ = makeLabel("labelWhereWithPrompt", report ? 10 : 14);
    labelWhereWithPrompt_->setNumberOfLines(2);
    labelWhereWithPrompt_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelFreqTable_ = makeLabel("labelFreqTable", report ? 12 : 17, true);
    labelHistogram_ = makeLabel("labelHistogram", report ? 11 : 17, true);
    labelHistogram_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelQQPlot_ = makeLabel("labelQQPlot", report ? 11 : 17, true);
    labelQQPlot_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    labelValue_ = makeLabel("labelValue", tableFontSize(), true);
    labelObs_ = makeLabel("labelObs", tableFontSize(), true);
    labelPerc_ = makeLabel("labelPerc", tableFontSize(), true);
    labelCumPerc_ = makeLabel("labelCumPerc", tableFontSize(), true);
    for (auto* label : {labelObs_.get(), labelPerc_.get(), labelCumPerc_.get()})
        label->setTextAlignment(gfx::TextAlignment::Right);
}

// The three statistics columns, and the buttons that change the type and the filters (not in the report).
void VariableDetailViewController::makeTextsAndButtons() {
    const bool report = isForOutput();
    const double body = report ? 10 : 15;
    auto textView = [&](const char* id) {
        auto view = std::make_shared<ui::TextView>(Rect{0, 0, 10, 10});
        view->setIdentifier(id);
        view->setFont(gfx::Font::system(body - (report ? 1 : 2)));
        view->setEditable(false);
        view->setScrollEnabled(false);
        return view;
    };
    textViewLeft_ = textView("textViewLeft");
    textViewCenter_ = textView("textViewCenter");
    textViewRight_ = textView("textViewRight");

    buttonChangeType_ = std::make_shared<ui::Button>(Rect{0, 0, 10, 10});
    buttonChangeType_->setIdentifier("buttonChangeType");
    buttonChangeType_->addTarget(ui::TouchUpInside,
                                 [this](ui::Control& sender) { actionChangeType(sender); });
    buttonChangeType_->setHidden(report);
    buttonWhere_ = std::make_shared<ui::Button>(Rect{0, 0, 10, 10});
    buttonWhere_->setIdentifier("buttonWhere");
    buttonWhere_->titleLabel().setTextAlignment(gfx::TextAlignment::Left);
    buttonWhere_->addTarget(ui::TouchUpInside, [this](ui::Control&) { actionChangeFilter(); });
    buttonWhere_->setHidden(report);
    labelWhere_->setHidden(report);
    labelWhereWithPrompt_->setHidden(!report);
}

void VariableDetailViewController::makeTableAndCharts() {
    tableTopValues_ = std::make_shared<ui::TableView>(Rect{0, 0, 10, 10}, ui::TableViewStyle::Plain);
    tableTopValues_->setIdentifier("tableTopValues");
    tableTopValues_->setScrollEnabled(false);
    tableTopValues_->setShowsVerticalScrollIndicator(false);

    auto host = [](const char* id) {
        auto view = std::make_shared<CPTGraphHostingView>(Rect{0, 0, 100, 100});
        view->setIdentifier(id);
        // Each chart keeps within its frame, so clipping it there hides nothing, and a chart scrolled
        // out of sight is not drawn at all.
        view->setClipsToBounds(true);
        return view;
    };
    graphView_ = host("graphView");
    graphViewBox_ = host("graphViewBox");
    graphViewQQ_ = host("graphViewQQ");
}

// On screen everything scrolls under the arrows; the report, whose writer leaves scroll views out, holds
// the same views on its page directly.
void VariableDetailViewController::placeViews() {
    ui::View* parent = &view();
    if (!isForOutput()) {
        auto scroll =
            ResultsScrollView::addTo(view(), view().bounds(), "scrollMain", [this] { layoutResults(); });
        scroll->onLayout = [this] { drawPieIfInSight(); };
        scrollMain_ = scroll;
        parent = scrollMain_.get();
    }
    for (const auto& label :
         {labelName_, labelType_, labelWhere_, labelWhereWithPrompt_, labelFreqTable_, labelValue_, labelObs_,
          labelPerc_, labelCumPerc_, labelHistogram_, labelQQPlot_})
        parent->addSubview(label);
    for (const auto& text : {textViewLeft_, textViewCenter_, textViewRight_})
        parent->addSubview(text);
    parent->addSubview(buttonChangeType_);
    parent->addSubview(buttonWhere_);
    for (const auto& chart : {graphView_, graphViewBox_, graphViewQQ_})
        parent->addSubview(chart);
    parent->addSubview(tableTopValues_);
}

// The arrows sit at the middle of either edge, over the scrolling page. They are buttons, so that the
// mouse and the keyboard's Tab reach them as they reach the page's other buttons.
void VariableDetailViewController::makeArrows() {
    auto& root = view();
    const double h = root.bounds().height(), w = root.bounds().width();
    const unsigned middle = ui::FlexibleTopMargin | ui::FlexibleBottomMargin;
    auto arrow = [&](const char* identifier, const char* glyph, double x, unsigned margin, bool forward) {
        auto button = std::make_shared<ui::Button>(Rect{x, h / 2 - 30, 20, 60});
        button->setIdentifier(identifier);
        button->setAutoresizingMask(middle | margin);
        button->setTitle(std::string(glyph));
        button->titleLabel().setFont(gfx::Font::system(48));
        button->setTitleColor(ui::Color::gray(0.5));
        button->setTitleColor(ui::Color::gray(0.5).withAlpha(0.3), ui::StateHighlighted);
        button->setHidden(isForOutput());
        button->addTarget(ui::TouchUpInside, [this, forward](ui::Control&) { turnPage(forward); });
        root.addSubview(button);
        return button;
    };
    labelLeft_ = arrow("labelLeft", "‹", 2, ui::FlexibleRightMargin, false);
    labelRight_ = arrow("labelRight", "›", w - 22, ui::FlexibleLeftMargin, true);
}

void VariableDetailViewController::turnPage(bool forward) {
    auto* pages = dynamic_cast<ui::PageViewController*>(parentViewController());
    if (!pages)
        return;
    // The pager lets this page go as it turns.
    auto keep = shared_from_this();
    const bool focused = (forward ? labelRight_ : labelLeft_)->isFirstResponder();
    if (!(forward ? pages->turnForward() : pages->turnBack()) || !focused)
        return;
    // Space pressed again on the arrow goes on to the next variable: the new page's arrow has the focus.
    auto* next = dynamic_cast<VariableDetailViewController*>(pages->viewControllers().front().get());
    ui::Button* arrow = next ? (forward ? next->labelRight_ : next->labelLeft_).get() : nullptr;
    if (arrow && !arrow->isHidden())
        arrow->takeKeyboardFocus();
}

// Where layoutResults has come to on the page: the next view goes at `y`, within the margins.
struct VariableDetailViewController::PageFlow {
    bool report = false;
    double margin = 0, cw = 0;
    bool narrow = false;
    double y = 0;
    void place(ui::View& view, double x, double width, double height) const {
        view.setFrame({x, y, width, height});
    }
};

// Frames for the width the page has: on a wide page the three statistics columns side by side and the
// two charts next to each other; on a narrow one everything in one column. The report page puts the
// table on the left and the charts on the right, under the statistics.
void VariableDetailViewController::layoutResults() {
    const bool report = isForOutput();
    const double w = report ? view().bounds().width() : scrollMain_->bounds().width();
    const double margin = report ? 36 : kMargin + 4;
    const double cw = std::max(0.0, w - 2 * margin);
    PageFlow flow{report, margin, cw, !report && cw < 600, report ? 30.0 : 8.0};
    layoutHeading(flow);
    layoutStatistics(flow);
    // Beside the table the charts stand one above the other; on a narrow page they follow the table.
    const double tableTop = flow.y;
    layoutTable(flow);
    const double tableBottom = flow.y;
    if (!flow.narrow)
        flow.y = tableTop;
    layoutCharts(flow);
    if (scrollMain_)
        scrollMain_->setContentSize({w, std::max(flow.y, tableBottom) + 20});
}

// The name, the type with its button, and the filters.
void VariableDetailViewController::layoutHeading(PageFlow& flow) {
    const bool report = flow.report;
    const double margin = flow.margin, cw = flow.cw;
    flow.place(*labelName_, margin, cw, report ? 20 : 52);
    flow.y += report ? 22 : 54;
    const double typeButton = flow.narrow ? 110 : 130;
    flow.place(*labelType_, margin, cw - typeButton - 8, report ? 16 : 24);
    flow.place(*buttonChangeType_, margin + cw - typeButton, typeButton, 28);
    flow.y += report ? 18 : 32;
    flow.place(*labelWhereWithPrompt_, margin, cw, report ? 28 : 36);
    flow.place(*buttonWhere_, margin - 8, 72, 30);
    flow.place(*labelWhere_, margin + 66, std::max(0.0, cw - 66), 36);
    flow.y += report ? 30 : 42;
}

void VariableDetailViewController::layoutStatistics(PageFlow& flow) {
    const bool report = flow.report;
    const double margin = flow.margin, cw = flow.cw;
    const double line = report ? 12 : 17;
    if (flow.narrow) {
        // One above the other; a text a level variable does not show takes no room.
        for (auto* text : {textViewLeft_.get(), textViewCenter_.get(), textViewRight_.get()}) {
            if (text != textViewLeft_.get() && text->isHidden())
                continue;
            flow.place(*text, margin, cw, 9 * line + 12);
            flow.y += 9 * line + 16;
        }
    } else {
        const double gap = report ? 6 : 12, third = std::floor((cw - 2 * gap) / 3);
        for (size_t i = 0; i < 3; ++i) {
            ui::TextView* text = i == 0   ? textViewLeft_.get()
                                 : i == 1 ? textViewCenter_.get()
                                          : textViewRight_.get();
            flow.place(*text, margin + double(i) * (third + gap), third, (report ? 10 : 9) * line + 12);
        }
        flow.y += (report ? 10 : 9) * line + 20;
    }
}

// The frequency table: its heading, the column titles at the cells' places, and its rows.
void VariableDetailViewController::layoutTable(PageFlow& flow) {
    const bool report = flow.report;
    const double x = flow.margin;
    const double tableWidth = cellRectCum().maxX();
    const double rowHeight = report ? 15 : 20;
    const double rows = report ? 20 : std::max<double>(1, double(frequencies_.levels.size()));
    flow.place(*labelFreqTable_, x, std::min(flow.cw, tableWidth + 60), report ? 16 : 24);
    flow.y += report ? 18 : 28;
    const std::pair<ui::Label*, Rect> titles[] = {{labelValue_.get(), cellRectValue()},
                                                  {labelObs_.get(), cellRectObs()},
                                                  {labelPerc_.get(), cellRectPerc()},
                                                  {labelCumPerc_.get(), cellRectCum()}};
    for (const auto& [label, cell] : titles)
        label->setFrame({x + cell.origin.x, flow.y, cell.width(), cell.height()});
    flow.y += cellRectValue().height();
    tableTopValues_->setFrame({x, flow.y, tableWidth, rows * rowHeight});
    flow.y += rows * rowHeight + 16;
}

// The bar plot or histogram with the box plot under it, then the QQ plot or the pie.
void VariableDetailViewController::layoutCharts(PageFlow& flow) {
    const bool report = flow.report;
    const double tableWidth = cellRectCum().maxX();
    const double chartLeft = flow.narrow ? flow.margin : flow.margin + tableWidth + 24;
    const double chartWidth =
        flow.narrow ? flow.cw : std::min(600.0, std::max(0.0, flow.cw - tableWidth - 24));
    const double chartHeight = report ? 170 : std::clamp(std::round(chartWidth * 0.55), 200.0, 330.0);
    const double boxHeight = report ? 40 : 60;
    const double heading = report ? 16 : 26;
    flow.place(*labelHistogram_, chartLeft, chartWidth, heading);
    flow.y += heading + 2;
    flow.place(*graphView_, chartLeft, chartWidth, chartHeight);
    flow.y += chartHeight;
    // The level names under the bars fit the graph's width: another width fits them again.
    if (graph_ && levelLabelsWidth_ > 0 && chartWidth != levelLabelsWidth_ && charts_.results &&
        !chartData().numericLike()) {
        levelLabelsWidth_ = chartWidth;
        variableDetailCharts::makeRoomForYTitle(*graph_);
        variableDetailCharts::fitLevelLabels(*graph_, chartData().levels());
    }
    flow.place(*graphViewBox_, chartLeft, chartWidth, boxHeight);
    flow.y += boxHeight + 12;
    flow.place(*labelQQPlot_, chartLeft, chartWidth, heading);
    flow.y += heading + 2;
    flow.place(*graphViewQQ_, chartLeft, chartWidth, chartHeight);
    flow.y += chartHeight + 12;
    // So do the pie's labels.
    if (graphQQ_ && sliceLabelsWidth_ > 0 && chartWidth != sliceLabelsWidth_ && charts_.results &&
        !chartData().numericLike()) {
        sliceLabelsWidth_ = chartWidth;
        variableDetailCharts::fitSliceLabels(*graphQQ_, chartData().levels(), pieRadius());
    }
}

void VariableDetailViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    tableTopValues_->setDataSource(this);
    tableTopValues_->setTableDelegate(this);
    tableTopValues_->setAllowsSelection(false);
    tableTopValues_->registerCellFactory("Levels", [this](const std::string& id) {
        if (spareCells_.empty())
            return makeLevelsCell(id);
        auto cell = std::move(spareCells_.back());
        spareCells_.pop_back();
        return cell;
    });
    buttonChangeType_->setTitle(tr("Change Type"));
    labelValue_->setText(tr("Value"));
    labelObs_->setText(tr("Observations"));
    labelPerc_->setText(tr("%"));
    labelCumPerc_->setText(tr("cum. %"));
    // The column titles in the table's type, smaller where a title would not fit its cell.
    for (auto* label : {labelValue_.get(), labelObs_.get(), labelPerc_.get(), labelCumPerc_.get()}) {
        setBorder(*label);
        double size = tableFontSize();
        gfx::TextStyle style;
        style.font = gfx::Font::boldSystem(size);
        while (size > 6 && gfx::measureText(label->text(), style).width > label->bounds().width() - 3) {
            size -= 0.5;
            style.font = gfx::Font::boldSystem(size);
        }
        label->setFont(style.font);
    }
    labelFreqTable_->setText(tr("Most Frequent Values"));
    buttonWhere_->setTitle(tr("Filters:"));
    digits_ = 7;
    if (!wheres_)
        wheres_ = std::make_shared<WhereClauseSet>();

    shareItem_ = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Action,
                                                     [this](ui::BarButtonItem& item) { share(item); });
    glossaryItem_ = std::make_shared<ui::BarButtonItem>(ui::BarButtonItem::SystemItem::Bookmarks,
                                                        [this](ui::BarButtonItem& item) { glossary(item); });
    registerSegue("where", [] {
        auto editor = std::make_shared<WheresViewController>(ui::TableViewStyle::Plain);
        auto nav = std::make_shared<FilterNavigationController>(editor);
        nav->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
        return nav;
    });
}

// Shown with the first result: the chart views stand empty until then, rather than showing empty axes
// laid out once for nothing and again for the result.
void VariableDetailViewController::buildGraphs() {
    makeMainGraph();
    graphView_->setHostedGraph(graph_);
}

// Once, with its bar plot. The page's first run computes meanwhile and the main thread waits for it: the
// graph is made then, out of sight, and the result's display only shows it.
void VariableDetailViewController::makeMainGraph() {
    if (graph_)
        return;
    const bool report = isForOutput();
    pieSource_->setLabelSize(report ? 8 : 11);
    graph_ =
        variableDetailCharts::makeGraph(graphView_->bounds().size, variableDetailCharts::kMainBottomPadding,
                                        variableDetailCharts::kLeftPadding, 8, report);
    variableDetailCharts::drawMain(*graph_, barSource_);
}

// With the first QQ plot, or with the first pie drawn.
void VariableDetailViewController::buildQQGraph() {
    if (graphQQ_)
        return;
    graphQQ_ = variableDetailCharts::makeGraph(graphViewQQ_->bounds().size, 50,
                                               variableDetailCharts::kLeftPadding, 8, isForOutput());
    graphViewQQ_->setHostedGraph(graphQQ_);
    setChartPaddings();
}

// Making the pie and fitting its labels was a tenth of the time from a tap on a level column to its page,
// for a chart out of sight below the bars on most windows.
void VariableDetailViewController::drawPieIfInSight(bool anyway) {
    if (!pieDue_ || !graph_ || !charts_.results)
        return;
    if (!anyway && scrollMain_ && !scrollMain_->bounds().intersects(graphViewQQ_->frame()))
        return;
    pieDue_ = false;
    buildQQGraph();
    variableDetailCharts::drawPie(*graphQQ_, chartData(), pieSource_, pieRadius());
    sliceLabelsWidth_ = graphViewQQ_->bounds().width();
}

CPTXYGraph& VariableDetailViewController::graphQQ() {
    drawPieIfInSight(true);
    buildQQGraph();
    return *graphQQ_;
}

CPTGraphHostingView& VariableDetailViewController::graphViewQQ() {
    drawPieIfInSight(true);
    return *graphViewQQ_;
}

// The plot areas' paddings by the column's type: the QQ plot's room for its axes, or none around the pie.
void VariableDetailViewController::setChartPaddings() {
    if (!graph_)
        return;
    const VariableType t = type();
    if (t == VariableType::Numeric || t == VariableType::Date) {
        if (graphQQ_) {
            graphQQ_->plotAreaFrame()->setPaddingBottom(50);
            graphQQ_->plotAreaFrame()->setPaddingLeft(variableDetailCharts::kLeftPadding);
        }
        // Level names may have made more room under the bars.
        graph_->plotAreaFrame()->setPaddingBottom(variableDetailCharts::kMainBottomPadding);
    } else if (graphQQ_) {
        graphQQ_->plotAreaFrame()->setPaddingBottom(0);
        graphQQ_->plotAreaFrame()->setPaddingLeft(0);
    }
}

// The box plot stands under the histogram of numbers and dates alone: a page of levels keeps its view
// hidden and never makes the graph.
void VariableDetailViewController::buildBoxGraph() {
    if (graphBox_)
        return;
    graphBox_ = variableDetailCharts::makeGraph(graphViewBox_->bounds().size, 0,
                                                variableDetailCharts::kLeftPadding, 0, isForOutput());
    graphViewBox_->setHostedGraph(graphBox_);
}

std::shared_ptr<ui::TableViewCell>
VariableDetailViewController::makeLevelsCell(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    // One view draws the row's four bordered cells: the value on the left, the figures on the right.
    const Rect value = cellRectValue();
    auto row = std::make_shared<TextCellsRow>(
        Rect{0, 0, cellRectCum().maxX(), value.height()},
        std::vector<TextCellsRow::Cell>{{value, gfx::TextAlignment::Left},
                                        {cellRectObs(), gfx::TextAlignment::Right},
                                        {cellRectPerc(), gfx::TextAlignment::Right},
                                        {cellRectCum(), gfx::TextAlignment::Right}},
        gfx::Font::system(tableFontSize()), gfx::Color::gray(0.5));
    row->setTag(kTagRow);
    cell->contentView().addSubview(row);
    return cell;
}

// The table's rows for the first result are made while its run computes, at the size the table gives
// them: a result holds at most kTopValues, and the column's cache says how many levels there are.
// Making twenty rows once the result was in took about 0.06 ms.
void VariableDetailViewController::makeSpareCells() {
    if (spareCellsMade_ || !column_)
        return;
    spareCellsMade_ = true;
    const Column& c = *column_;
    const int64_t levels = type() == VariableType::Date ? c.levelsDate().value_or(0) : c.levels().value_or(0);
    const double width = tableTopValues_->bounds().width();
    for (int64_t i = 0; i < std::min(levels, kTopValues); ++i) {
        auto cell = makeLevelsCell("Levels");
        cell->setFrame({0, 0, width, heightForRowAtIndexPath(*tableTopValues_, {0, int(i)})});
        cell->layoutIfNeeded();
        spareCells_.push_back(std::move(cell));
    }
}

void VariableDetailViewController::setBarItemsEnabled(bool enabled) {
    if (buttonChangeType_)
        buttonChangeType_->setEnabled(enabled);
    if (shareItem_)
        shareItem_->setEnabled(enabled);
}

void VariableDetailViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    view();
    column_ = nullptr;
    if (model_ && model_->managedObjectContext() && objectIDColumn_)
        column_ = model_->managedObjectContext()->existingObject<Column>(objectIDColumn_);
    if (column_) {
        gone_ = false;
        if (!columnRemoved_.isActive())
            columnRemoved_ = foundation::NotificationCenter::defaultCenter().observe(
                Model::ColumnRemovedNotification, nullptr, [this](const foundation::Notification&) {
                    // A run begun before the removal may have read the column; the page asks again.
                    runner_.invalidate();
                    if (isViewLoaded() && view().window())
                        viewWillAppear(false);
                });
        // The run begins first: it computes while the bar's items, the charts and what the column's
        // cache already says are put on the page. The one begun with the views is taken when it is for
        // this column, over every row, and has not shown its result yet.
        const bool begun = runBegunAtLoad_ == objectIDColumn_ && whereClauses().empty();
        runBegunAtLoad_.reset();
        if (begun)
            setBarItemsEnabled(false);
        else
            startRun();
    }
    // The pager holds the page, so the bar shows the pager's item: it carries the page's items.
    if (auto* nav = navigationController(); nav && nav->topViewController()) {
        auto& item = nav->topViewController()->navigationItem();
        item.rightBarButtonItems = {shareItem_, glossaryItem_};
        if (nav->topViewController() != this)
            item.title = title();
        nav->updateBar();
    }
    if (!column_) {
        columnGone();
        return;
    }
    displayInitial();
    makeSpareCells();
    makeMainGraph();
}

void VariableDetailViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    closePrintSheet(animated);
}

void VariableDetailViewController::startRun() {
    if (!model_ || !column_)
        return;
    setBarItemsEnabled(false);
    const store::ObjectId id = objectIDColumn_;
    // The filters as they stand now: the editor may change the set while the worker reads.
    const std::vector<WhereClauseObj> clauses = whereClauses();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto page = [weak] { return std::dynamic_pointer_cast<VariableDetailViewController>(weak.lock()); };
    runner_.begin(
        *model_,
        [id, clauses, page](AnalysisRunner::Run& run) {
            auto column = run.model().managedObjectContext()->existingObject<Column>(id);
            if (!column) {
                run.onMain([&] {
                    if (auto self = page())
                        self->columnGone();
                });
                return;
            }
            const auto rows = run.model().rowsWhere(clauses);
            // The result is handed over without the worker waiting for it: the main thread, once it has shown
            // it, has no one to wake (waking the worker took it as long as a tenth of the page's display).
            auto result =
                std::make_shared<VariableDetailResult>(run.model().varDetailForColumn(*column, rows));
            run.onMainLater([result, page] {
                if (auto self = page())
                    self->runEnded(std::move(*result));
            });
        },
        [page](const StoreFailure& failure) {
            if (auto self = page())
                self->showReadFailure(failure);
        });
}

void VariableDetailViewController::showReadFailure(const StoreFailure& failure) {
    // Nothing worked out from part of the column is shown, and the page makes no report of it.
    showInPlaceOfResults(failure.message());
}

void VariableDetailViewController::showInPlaceOfResults(const std::string& text) {
    runBegunAtLoad_.reset();
    charts_ = {};
    frequencies_ = {};
    pieDue_ = false;
    if (!isViewLoaded())
        return;
    hideResults(true);
    labelName_->setText(text);
    setBarItemsEnabled(false);
    tableTopValues_->reloadData();
}

void VariableDetailViewController::runEnded(VariableDetailResult&& result) {
    runBegunAtLoad_.reset();
    frequencies_ = result.top.value_or(TopFrequencies{});
    charts_.type = type();
    charts_.graph = result.graph;
    charts_.results = std::move(result);
    displayFinal();
}

void VariableDetailViewController::hideResults(bool hide) {
    for (ui::View* v : std::initializer_list<ui::View*>{
             labelType_.get(), textViewLeft_.get(), textViewCenter_.get(), textViewRight_.get(),
             labelFreqTable_.get(), labelValue_.get(), labelObs_.get(), labelPerc_.get(), labelCumPerc_.get(),
             tableTopValues_.get(), labelHistogram_.get(), labelQQPlot_.get(), graphView_.get(),
             graphViewQQ_.get(), graphViewBox_.get(), labelWhere_.get(), buttonWhere_.get(),
             buttonChangeType_.get()})
        v->setHidden(hide);
}

void VariableDetailViewController::columnGone() {
    runner_.invalidate();
    gone_ = true;
    column_ = nullptr;
    showInPlaceOfResults(tr("This variable was deleted."));
}

// --- Displays

namespace {

using StatisticTexts = VariableDetailViewController::StatisticTexts;

std::string statLine(const char* format, const std::string& text) {
    return foundation::formatText(tr(format), {text});
}

std::string statInterval(const char* format, const std::string& low, const std::string& high) {
    return foundation::formatText(tr(format), {low, high});
}

double orNaN(const std::optional<double>& v) {
    return v.value_or(NAN);
}

double ciBound(const std::optional<std::array<double, 2>>& ci, size_t i) {
    return ci ? (*ci)[i] : NAN;
}

// What the column's cache already says of a variable of type `t`, before a run ends.
StatisticTexts cachedTexts(const Column& c, VariableType t, unsigned digits) {
    StatisticTexts texts;
    if (t == VariableType::Unknown || t == VariableType::Categorical || t == VariableType::Binary) {
        texts.obs = foundation::formatText(tr("Observations: %@"), {countInLocale(c.obs().value_or(0))});
        texts.levels =
            foundation::formatText(tr("Unique Values: %@"), {countInLocale(c.levels().value_or(0))});
    } else if (t == VariableType::Numeric) {
        texts.obs =
            foundation::formatText(tr("Observations: %@"), {countInLocale(c.obsNumeric().value_or(0))});
        texts.levels =
            foundation::formatText(tr("Unique Values: %@"), {countInLocale(c.levels().value_or(0))});
        // The cache keeps the extremes as the cells' own decimal digits, not in the workspace's
        // notation.
        if (auto v = cellreading::storedNumber(c.min()))
            texts.min = foundation::formatText(tr("Minimum: %@"), {Model::stringFromNumber(*v, digits)});
        if (auto v = cellreading::storedNumber(c.max()))
            texts.max = foundation::formatText(tr("Maximum: %@"), {Model::stringFromNumber(*v, digits)});
    } else {
        texts.obs = foundation::formatText(tr("Observations: %@"), {countInLocale(c.obsDate().value_or(0))});
        texts.levels =
            foundation::formatText(tr("Unique Values: %@"), {countInLocale(c.levelsDate().value_or(0))});
        if (auto v = c.minDate())
            texts.min = foundation::formatText(
                tr("Minimum: %@"), {Model::stringFromNumberOfType(*v, storedCode(VariableType::Date))});
        if (auto v = c.maxDate())
            texts.max = foundation::formatText(
                tr("Maximum: %@"), {Model::stringFromNumberOfType(*v, storedCode(VariableType::Date))});
    }
    return texts;
}

// A run's statistics of a date variable: dates, but for the shape's figures and the counts.
StatisticTexts dateTexts(const VariableDetailResult& r, unsigned digits) {
    StatisticTexts texts;
    const double range = orNaN(r.range);
    auto date = [&](const std::optional<double>& v) {
        return Model::stringFromNumberOfTypeTimeScale(orNaN(v), storedCode(VariableType::Date), range);
    };
    texts.mean = statLine("Mean: %@", date(r.mean));
    texts.rms = statLine("Root Mean Square: %@", date(r.rms));
    texts.midRange = statLine("Mid-Range: %@", date(r.midrange));
    texts.ciMean =
        statInterval("95%% CI of Mean: [%@,%@]", date(ciBound(r.ciMean, 0)), date(ciBound(r.ciMean, 1)));
    texts.mode = statLine("Mode: %@", date(r.mode));
    texts.skew = statLine("Skew: %@", Model::stringFromNumber(orNaN(r.skew), digits));
    texts.kurtosis = statLine("Excess Kurtosis: %@", Model::stringFromNumber(orNaN(r.kurtosis), digits));
    texts.obs = statLine("Observations: %@", countInLocale(r.obsDate.value_or(0)));
    texts.levels = statLine("Unique Values: %@", countInLocale(r.levels.value_or(0)));
    const bool shortTime = Model::dateTimeStylesForInterval(range).timeStyle == 1;
    auto fiveNumber = [&](const std::optional<double>& v) {
        if (shortTime)
            return foundation::display::date(orNaN(v), foundation::DateFormatter::Style::Short,
                                             foundation::DateFormatter::Style::Short);
        return date(v);
    };
    texts.pc25 = statLine("1st Quartile: %@", fiveNumber(r.pc25));
    texts.med = statLine("Median: %@", fiveNumber(r.pc50));
    texts.pc75 = statLine("3rd Quartile: %@", fiveNumber(r.pc75));
    texts.min = statLine("Minimum: %@", fiveNumber(r.min));
    texts.max = statLine("Maximum: %@", fiveNumber(r.max));
    return texts;
}

StatisticTexts numberTexts(const VariableDetailResult& r, unsigned digits) {
    StatisticTexts texts;
    auto number = [&](const std::optional<double>& v) { return Model::stringFromNumber(orNaN(v), digits); };
    auto numberAt = [&](double v) { return Model::stringFromNumber(v, digits); };
    texts.pc25 = statLine("1st Quartile: %@", number(r.pc25));
    texts.med = statLine("Median: %@", number(r.pc50));
    texts.pc75 = statLine("3rd Quartile: %@", number(r.pc75));
    texts.mean = statLine("Mean: %@", number(r.mean));
    texts.std = statLine("Standard Deviation: %@", number(r.sd));
    texts.ciMean = statInterval("95%% CI of Mean: [%@,%@]", numberAt(ciBound(r.ciMean, 0)),
                                numberAt(ciBound(r.ciMean, 1)));
    texts.ciStd = statInterval("95%% CI of Std Dev: [%@,%@]", numberAt(ciBound(r.ciStd, 0)),
                               numberAt(ciBound(r.ciStd, 1)));
    texts.ciVar = statInterval("95%% CI of Variance: [%@,%@]", numberAt(ciBound(r.ciVariance, 0)),
                               numberAt(ciBound(r.ciVariance, 1)));
    texts.coeffVar = statLine("Coeff. Variation: %@", number(r.coeffVar));
    texts.mad = statLine("Mean Abs Dev: %@", number(r.meanAbsDev));
    texts.rms = statLine("Root Mean Square: %@", number(r.rms));
    texts.range = statLine("Range: %@", number(r.range));
    texts.midRange = statLine("Mid-Range: %@", number(r.midrange));
    texts.sum = statLine("Sum: %@", number(r.sum));
    texts.var = statLine("Variance: %@", number(r.variance));
    texts.mode = statLine("Mode: %@", number(r.mode));
    texts.skew = statLine("Skew: %@", number(r.skew));
    texts.kurtosis = statLine("Excess Kurtosis: %@", number(r.kurtosis));
    texts.min = statLine("Minimum: %@", number(r.min));
    texts.max = statLine("Maximum: %@", number(r.max));
    texts.obs = statLine("Observations: %@", countInLocale(r.obsNumeric.value_or(0)));
    texts.levels = statLine("Unique Values: %@", countInLocale(r.levels.value_or(0)));
    return texts;
}

} // namespace

void VariableDetailViewController::displayInitial() {
    if (!column_)
        return;
    const bool report = isForOutput();
    for (ui::View* v : std::initializer_list<ui::View*>{
             labelType_.get(), textViewLeft_.get(), labelFreqTable_.get(), labelValue_.get(), labelObs_.get(),
             labelPerc_.get(), labelCumPerc_.get(), tableTopValues_.get(), labelHistogram_.get(),
             labelQQPlot_.get(), graphView_.get(), graphViewQQ_.get()})
        v->setHidden(false);
    buttonChangeType_->setHidden(report);
    buttonWhere_->setHidden(report);
    labelWhere_->setHidden(report);
    const Column& c = *column_;
    const VariableType t = type();
    labelName_->setText(foundation::formatText(tr("Variable: %@"), {c.name()}));

    const bool numericLike = t == VariableType::Numeric || t == VariableType::Date;
    if (graph_)
        variableDetailCharts::removePlots(*graph_, graphQQ_.get(), graphBox_.get());
    pieDue_ = false;
    texts_ = {};
    showChartHeadings(c.name(), numericLike);

    if (auto text = variableTypeText(t)) {
        labelType_->setText(*text);
        texts_ = cachedTexts(c, t, unsigned(digits_));
        const std::string empty;
        textViewLeft_->setText(
            joinLines({&texts_.obs, &texts_.levels, &empty, &texts_.mean, &texts_.med, &texts_.rms, &empty,
                       &texts_.var, &texts_.std, &texts_.mad, &texts_.range, &texts_.coeffVar},
                      false));
        textViewCenter_->setText(joinLines(
            {&texts_.min, &texts_.pc25, &texts_.med, &texts_.pc75, &texts_.max, &empty, &texts_.sum}, false));
        textViewRight_->setText(joinLines({&texts_.ciMean, &texts_.ciStd, &texts_.ciVar}, false));
    }
    setBarItemsEnabled(false);
    const std::string where = model_ ? model_->stringForWhereSet(whereClauses()) : std::string();
    const std::string filters = where.empty() ? tr("No filters") : where;
    labelWhere_->setText(filters);
    labelWhereWithPrompt_->setText(foundation::formatText(tr("Filters: %@"), {filters}));
    labelLeft_->setHidden(hideLeftArrow_ || report);
    labelRight_->setHidden(hideRightArrow_ || report);
    layoutResults();
}

// The charts' headings by the type, and the views a number or date variable alone shows.
void VariableDetailViewController::showChartHeadings(const std::string& name, bool numericLike) {
    if (numericLike) {
        labelHistogram_->setText(foundation::formatText(tr("Histogram and Box Plot of %@"), {name}));
        labelQQPlot_->setText(tr("QQ Plot"));
    } else {
        labelHistogram_->setText(foundation::formatText(tr("Bar Plot of %@"), {name}));
        labelQQPlot_->setText(foundation::formatText(tr("Pie Chart of %@"), {name}));
    }
    setChartPaddings();
    graphViewBox_->setHidden(!numericLike);
    textViewCenter_->setHidden(!numericLike);
    textViewRight_->setHidden(!numericLike);
}

void VariableDetailViewController::displayFinal() {
    if (!column_ || !charts_.results)
        return;
    buildGraphs();
    setChartPaddings();
    const VariableDetailResult& r = *charts_.results;
    const VariableType t = type();
    // A number or date column whose cells held no number or date is summarised by its texts.
    const bool summarised = r.sorted.has_value();
    if (t == VariableType::Date && summarised) {
        texts_ = dateTexts(r, unsigned(digits_));
    } else if (t == VariableType::Numeric && summarised) {
        texts_ = numberTexts(r, unsigned(digits_));
    } else {
        texts_ = {};
        texts_.obs = statLine("Observations: %@", countInLocale(r.obs.value_or(0)));
        texts_.levels = statLine("Unique Values: %@", countInLocale(r.levels.value_or(0)));
    }
    textViewLeft_->setText(joinLines({&texts_.obs, &texts_.levels, &texts_.mean, &texts_.ciMean, &texts_.med,
                                      &texts_.rms, &texts_.mode, &texts_.sum},
                                     true));
    std::string center =
        joinLines({&texts_.min, &texts_.pc25, &texts_.med, &texts_.pc75, &texts_.max}, true) + "\n\n" +
        joinLines({&texts_.range, &texts_.midRange}, true);
    textViewCenter_->setText(center);
    textViewRight_->setText(joinLines({&texts_.var, &texts_.ciVar, &texts_.std, &texts_.ciStd, &texts_.mad,
                                       &texts_.coeffVar, &texts_.skew, &texts_.kurtosis},
                                      true));
    const bool numericLike = chartData().numericLike();
    graphViewBox_->setHidden(!numericLike);
    textViewCenter_->setHidden(!numericLike);
    textViewRight_->setHidden(!numericLike);

    layoutResults();
    tableTopValues_->reloadData();
    drawFinalCharts(numericLike);
    setBarItemsEnabled(true);
}

// The charts. The bar plot goes with every new display and comes again here, but for a graph just made
// with it.
void VariableDetailViewController::drawFinalCharts(bool numericLike) {
    if (!graph_->plotWithIdentifier(Value("barPlot")))
        variableDetailCharts::drawMain(*graph_, barSource_);
    if (numericLike) {
        pieDue_ = false;
        buildQQGraph();
        variableDetailCharts::drawHistogramAndQQ(*graph_, *graphQQ_, charts_, barSource_,
                                                 column_ ? column_->name() : std::string(), isForOutput());
        buildBoxGraph();
        variableDetailCharts::drawBox(*graphBox_, *graph_, barSource_, isForOutput());
        levelLabelsWidth_ = 0;
        sliceLabelsWidth_ = 0;
    } else {
        variableDetailCharts::drawBars(*graph_, charts_);
        levelLabelsWidth_ = graphView_->bounds().width();
        // A pie of an earlier result goes; this result's is drawn once its view is in sight.
        if (graphQQ_)
            graphQQ_->removePlotWithIdentifier(foundation::Value("piePlot"));
        sliceLabelsWidth_ = 0;
        pieDue_ = true;
        drawPieIfInSight();
    }
}

// --- Tables

int VariableDetailViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    if (tableView.tag() == kTagTypes)
        return column_ ? int(Model::variableTypesForColumn(*column_).size()) : 0;
    return int(frequencies_.levels.size());
}

double VariableDetailViewController::heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath) {
    return tableView.tag() == kTagTypes ? 50.0 : 20.0;
}

std::shared_ptr<ui::TableViewCell>
VariableDetailViewController::cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    const auto row = size_t(indexPath.row);
    if (tableView.tag() == kTagTypes) {
        auto cell = tableView.dequeueReusableCellWithIdentifier("Types", indexPath);
        const auto types = column_ ? Model::variableTypesForColumn(*column_) : std::vector<VariableType>{};
        cell->textLabel().setText(row < types.size() ? tr(nameOf(types[row])) : std::string());
        return cell;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier("Levels", indexPath);
    if (row >= frequencies_.levels.size())
        return cell;
    auto& content = cell->contentView();
    const int64_t count = row < frequencies_.counts.size() ? frequencies_.counts[row] : 0;
    // The share of the rows the page counts, the denominator of the cumulative column too.
    const int64_t obs = charts_.results ? shownObservations(*charts_.results) : 0;
    if (auto* cells = dynamic_cast<TextCellsRow*>(content.viewWithTag(kTagRow))) {
        // Over the cell's own labels: it stands there from the start, and moving it again took as long
        // as filling it.
        if (content.subviews().back().get() != cells)
            content.bringSubviewToFront(cells);
        cells->setTexts(
            {frequencies_.levels[row], foundation::formatText("%@ ", {std::to_string(count)}),
             obs > 0 ? percentText(double(count) / double(obs)) : std::string(),
             row < frequencies_.shares.size() ? percentText(frequencies_.shares[row]) : std::string()});
    }
    return cell;
}

void VariableDetailViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                           ui::IndexPath indexPath) {
    if (tableView.tag() != kTagTypes || !column_ || !model_)
        return;
    const auto types = Model::variableTypesForColumn(*column_);
    if (size_t(indexPath.row) >= types.size())
        return;
    const VariableType chosen = types[size_t(indexPath.row)];
    // Once the chooser has gone: the question, where values would be left out, takes its place.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    dismissViewController(true, [weak, chosen] {
        if (auto page = std::static_pointer_cast<VariableDetailViewController>(weak.lock()))
            page->askToChangeType(chosen);
    });
}

void VariableDetailViewController::askToChangeType(VariableType type) {
    if (!column_ || !model_)
        return;
    const Model::UnreadableValues unread = type == column_->variableType()
                                               ? Model::UnreadableValues{}
                                               : model_->unreadableValuesForType(*column_, type);
    if (unread.count == 0) {
        changeType(type);
        return;
    }
    auto alert = std::make_shared<ui::AlertController>(
        foundation::formatText(tr("Change “%@” to %@?"), {column_->name(), tr(nameOf(type))}),
        unreadable::typeChangeMessage(unread.count, unread.values, unread.first, type,
                                      model_->readDecimal().decimalSeparator()),
        ui::AlertControllerStyle::Alert);
    alert->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    alert->addAction({tr("Change"), ui::AlertActionStyle::Default, [weak, type](const ui::AlertAction&) {
                          if (auto page = std::static_pointer_cast<VariableDetailViewController>(weak.lock()))
                              page->changeType(type);
                      }});
    presentViewController(alert, true);
}

void VariableDetailViewController::changeType(VariableType type) {
    if (!column_ || !model_)
        return;
    model_->changeColumn(*column_, storedCode(type));
    viewWillAppear(true);
}

// --- Actions

void VariableDetailViewController::actionChangeType(ui::View& sender) {
    if (!column_)
        return;
    auto chooser = std::make_shared<ui::TableViewController>(ui::TableViewStyle::Plain);
    auto& table = chooser->tableView();
    table.setTag(kTagTypes);
    table.setDataSource(this);
    table.setTableDelegate(this);
    const ui::Size size = listPopoverSize(*chooser, 200, 100);
    chooser->setPreferredContentSize(size);
    auto nav = std::make_shared<ui::NavigationController>(chooser);
    nav->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    nav->setPreferredContentSize({size.width, size.height + ui::NavigationController::BarHeight});
    nav->popoverPresentationController().sourceView = &sender;
    presentViewController(nav, true);
}

void VariableDetailViewController::actionChangeFilter() {
    performSegueWithIdentifier("where");
}

void VariableDetailViewController::prepareForSegue(const std::string& identifier,
                                                   ui::ViewController& destination) {
    if (identifier != "where")
        return;
    auto* nav = dynamic_cast<FilterNavigationController*>(&destination);
    if (!nav)
        return;
    nav->popoverPresentationController().sourceView = buttonWhere_.get();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    nav->onClosed = [weak] {
        if (auto self = weak.lock())
            self->viewWillAppear(false);
    };
    if (auto* editor = dynamic_cast<WheresViewController*>(nav->viewControllers().back().get())) {
        editor->setSetWheres(wheres_);
        editor->setModel(model_);
        editor->view();
        ui::Size size = editor->preferredContentSize();
        nav->setPreferredContentSize({size.width, size.height + ui::NavigationController::BarHeight});
    }
}

const std::vector<std::string>& VariableDetailViewController::glossaryTerms() {
    static const std::vector<std::string> terms{
        "observations", "levels", "mean", "meanCI",   "median", "rms",      "mode",     "sum",
        "minimum",      "pc25",   "pc75", "maximum",  "range",  "midrange", "variance", "varianceCI",
        "sd",           "sdCI",   "mad",  "coeffvar", "skew",   "kurtosis", "qqplot"};
    return terms;
}

void VariableDetailViewController::glossary(ui::BarButtonItem& sender) {
    GlossaryViewController::presentFromBarButtonItem(*this, sender, glossaryTerms());
}

std::string VariableDetailViewController::fileNameOutput() const {
    return foundation::formatText(tr("Summary of %@"), {column_ ? column_->name() : std::string()});
}

// --- Exports

void VariableDetailViewController::passResultsTo(VariableDetailViewController& output) const {
    output.model_ = model_;
    output.column_ = column_;
    output.objectIDColumn_ = objectIDColumn_;
    output.charts_ = charts_;
    output.frequencies_ = frequencies_;
    output.wheres_ = wheres_;
}

std::shared_ptr<VariableDetailViewController> VariableDetailViewController::makeOutputController() const {
    auto output = std::make_shared<VariableDetailViewController_PDF>();
    passResultsTo(*output);
    output->view();
    output->displayInitial();
    output->displayFinal();
    return output;
}

bool VariableDetailViewController::writePDFReport(const std::string& path, std::error_code& ec) {
    auto output = makeOutputController();
    return QVPDFWriter().pdfOfView(output->view(), path, ec);
}

bool VariableDetailViewController::writeCSVReport(const std::string& path, std::error_code& ec) {
    return reportfiles::writeCSV(
        path, [this](CHCSVWriter& writer) { writeCSVLines(writer); }, ec);
}

void VariableDetailViewController::writeCSVLines(CHCSVWriter& writer) {
    using Field = CHCSVWriter::Field;
    const VariableType t = type();
    writer.writeLineOfFields({Field(tr("Variable")), Field(column_ ? column_->name() : std::string())});
    writer.writeLineOfFields(
        {Field(tr("Filters:")), Field(model_ ? model_->stringForWhereSet(whereClauses()) : std::string())});
    writer.finishLine();
    writer.writeLineOfFields({Field(tr("Type")), Field(tr(nameOf(t)))});
    const VariableDetailResult empty;
    const VariableDetailResult& r = charts_.results ? *charts_.results : empty;
    const int64_t shownObs = shownObservations(r);
    writer.writeLineOfFields({Field(tr("Observations")), Field(shownObs)});
    writer.writeLineOfFields({Field(tr("Unique Values")), Field(r.levels.value_or(0))});
    auto value = [](const std::optional<double>& v) { return v.value_or(NAN); };
    if (t == VariableType::Date && r.sorted) {
        const std::pair<const char*, std::optional<double>> lines[] = {
            {"Mean", r.mean},   {"Minimum", r.min},       {"1st Quartile", r.pc25},
            {"Median", r.pc50}, {"3rd Quartile", r.pc75}, {"Maximum", r.max}};
        // With the time of day always: the date alone would write one text for values minutes apart.
        for (const auto& [name, v] : lines)
            writer.writeLineOfFields({Field(tr(name)), Field(foundation::display::date(
                                                           value(v), foundation::DateFormatter::Style::Short,
                                                           foundation::DateFormatter::Style::Short))});
    } else if (t == VariableType::Numeric && r.sorted) {
        const std::pair<const char*, std::optional<double>> lines[] = {
            {"Mean", r.mean},   {"Standard Deviation", r.sd}, {"Minimum", r.min}, {"1st Quartile", r.pc25},
            {"Median", r.pc50}, {"3rd Quartile", r.pc75},     {"Maximum", r.max}};
        for (const auto& [name, v] : lines)
            writer.writeLineOfFields({Field(tr(name)), Field(value(v))});
    } else if (t == VariableType::Binary && r.mean) {
        writer.writeLineOfFields({Field(tr("Mean")), Field(value(r.mean))});
        writer.writeLineOfFields({Field(tr("Standard Deviation")), Field(value(r.sd))});
    }
    writer.finishLine();
    writer.writeLineOfFields(
        {Field(tr("Value")), Field(tr("Observations")), Field(tr("%")), Field(tr("cum. %"))});
    for (size_t i = 0; i < frequencies_.levels.size(); ++i) {
        const int64_t count = i < frequencies_.counts.size() ? frequencies_.counts[i] : 0;
        writer.writeLineOfFields({Field(frequencies_.levels[i]), Field(count),
                                  shownObs > 0 ? Field(double(count) / double(shownObs)) : Field(),
                                  Field(valueAt(frequencies_.shares, i))});
    }
}
