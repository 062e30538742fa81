// The detail page of one variable as the Variables screen's pager shows it: its statistics in three text
// columns, its most frequent values, and charts by its type (a histogram with a box plot and a normal QQ
// plot for numbers and dates, a bar chart and a pie chart for the others), computed on a worker over the
// rows the page's own filters pass; with its type chooser, glossary, and a PDF and CSV summary.
#pragma once

#include "analysis/AnalysisRunner.h"
#include "analysis/ReportFiles.h"
#include "common/PrintableResult.h"
#include "common/SaveFiles.h"
#include "common/VariableDetailPage.h"
#include "common/WheresViewController.h"
#include "import/CHCSVWriter.h"
#include "model/Codes.h"
#include "model/SummaryResults.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/host/Services.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "plot/axes_plots/CPTBarPlot.h"
#include "plot/axes_plots/CPTPieChart.h"
#include "plot/axes_plots/CPTScatterPlot.h"
#include "plot/axes_plots/CPTXYGraph.h"
#include "plot/hosting/CPTGraphHostingView.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VariableDetailViewController : public ui::ViewController,
                                     public PrintableResult,
                                     public reportfiles::SharedReport,
                                     public VariableDetailPage,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
  public:
    VariableDetailViewController();
    ~VariableDetailViewController() override;

    // --- Set by the pager
    void setModel(Model* model) override { model_ = model; }
    void setObjectIDColumn(store::ObjectId id) override { objectIDColumn_ = id; }
    void setHideLeftArrow(bool hide) override { hideLeftArrow_ = hide; }
    void setHideRightArrow(bool hide) override { hideRightArrow_ = hide; }
    std::shared_ptr<Column> column() const override { return column_; }
    Model* model() const { return model_; }
    store::ObjectId objectIDColumn() const { return objectIDColumn_; }
    bool hideLeftArrow() const { return hideLeftArrow_; }
    bool hideRightArrow() const { return hideRightArrow_; }

    // --- What the last run found (empty before it ends)
    const std::optional<VariableDetailResult>& results() const { return charts_.results; }
    const TopFrequencies& frequencies() const { return frequencies_; }
    const std::optional<std::variant<HistogramBins, TopFrequencies>>& frequenciesGraph() const {
        return charts_.graph;
    }
    // The page's own filters, shared with the filter editor while it shows; never stored.
    const std::shared_ptr<WhereClauseSet>& wheres() const { return wheres_; }
    std::vector<WhereClauseObj> whereClauses() const;
    int digits() const { return digits_; }

    // --- Life cycle
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(const std::string& identifier, ui::ViewController& destination) override;
    // Everything from the column's cached statistics, before a run ends.
    virtual void displayInitial();
    // Everything from the run's result.
    virtual void displayFinal();

    // --- Actions
    void actionChangeType(ui::View& sender);
    // The type chosen: changed at once where it reads every value, else after a question that says how
    // many it cannot read (Cancel keeps the type).
    void askToChangeType(VariableType type);
    void changeType(VariableType type);
    void actionChangeFilter();
    void glossary(ui::BarButtonItem& sender);
    bool printResult() override { return printWhenShareable(); }
    static const std::vector<std::string>& glossaryTerms();

    // --- Exports (main thread; the whole files and their bytes: reportfiles::ReportSource)
    // The report and the results straight into a new file's place (see reportfiles).
    bool writePDFReport(const std::string& path, std::error_code& ec) override;
    bool writeCSVReport(const std::string& path, std::error_code& ec) override;
    void writeCSVLines(CHCSVWriter& writer);
    // "Summary of <name>": the mail's subject and the attachments' names.
    std::string fileNameOutput() const override;
    // The report's page-layout controller, given this page's column, model, results and filters, laid
    // out and filled, never appeared.
    std::shared_ptr<VariableDetailViewController> makeOutputController() const;

    // --- Layout metrics; the report's page layout makes them smaller
    virtual double pieRadius() const { return 100.0; }
    virtual ui::Rect cellRectValue() const { return {0, 0, 150, 20}; }
    virtual ui::Rect cellRectObs() const { return {150, 0, 75, 20}; }
    virtual ui::Rect cellRectPerc() const { return {225, 0, percentCellWidth(), 20}; }
    virtual ui::Rect cellRectCum() const { return {225 + percentCellWidth(), 0, percentCellWidth(), 20}; }
    virtual double tableFontSize() const { return 14.0; }
    virtual bool isForOutput() const { return false; }
    // The width of either percent column: its widest value ("100%" in the locale's form) whole in the
    // table's type, and no narrower than the cumulative column always was.
    double percentCellWidth() const;

    // --- Tables: the frequency table and the type chooser (tag 201)
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             ui::IndexPath indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    static constexpr int kTagTypes = 201;
    // A row of the frequency table: one view of four cells (value, observations, percent, cumulative).
    static constexpr int kTagRow = 99;

    // --- Outlets (each carries its name as identifier)
    ui::Label& labelName() { return *labelName_; }
    ui::Label& labelType() { return *labelType_; }
    // The arrows to the variable before and after: a click, or Space or Return on one, turns the pager.
    ui::Button& labelLeft() { return *labelLeft_; }
    ui::Button& labelRight() { return *labelRight_; }
    ui::Label& labelValue() { return *labelValue_; }
    ui::Label& labelObs() { return *labelObs_; }
    ui::Label& labelPerc() { return *labelPerc_; }
    ui::Label& labelCumPerc() { return *labelCumPerc_; }
    ui::Label& labelFreqTable() { return *labelFreqTable_; }
    ui::Label& labelHistogram() { return *labelHistogram_; }
    ui::Label& labelQQPlot() { return *labelQQPlot_; }
    ui::Label& labelWhere() { return *labelWhere_; }
    ui::Label& labelWhereWithPrompt() { return *labelWhereWithPrompt_; }
    ui::TextView& textViewLeft() { return *textViewLeft_; }
    ui::TextView& textViewCenter() { return *textViewCenter_; }
    ui::TextView& textViewRight() { return *textViewRight_; }
    ui::Button& buttonChangeType() { return *buttonChangeType_; }
    ui::Button& buttonWhere() { return *buttonWhere_; }
    ui::ScrollView* scrollMain() { return scrollMain_.get(); }
    ui::TableView& tableTopValues() { return *tableTopValues_; }
    CPTGraphHostingView& graphView() { return *graphView_; }
    // The view of the QQ plot or the pie, the pie drawn in it (see graphQQ()).
    CPTGraphHostingView& graphViewQQ();
    CPTGraphHostingView& graphViewBox() { return *graphViewBox_; }
    // The graphs show with the page's first result (the main one is made while that run computes), the box
    // plot's with the first of numbers or dates.
    // A level column's pie is drawn once its view comes into sight on the page, or when it is asked for
    // here: below the bars, it is out of sight on most windows.
    CPTXYGraph& graph() { return *graph_; }
    CPTXYGraph& graphQQ();
    CPTXYGraph& graphBox() { return *graphBox_; }
    // The pager's items while this page shows: share first, then the glossary.
    const std::shared_ptr<ui::BarButtonItem>& shareItem() const override { return shareItem_; }
    const std::shared_ptr<ui::BarButtonItem>& glossaryItem() const { return glossaryItem_; }

    // The statistic lines, each a whole line or "".
    struct StatisticTexts {
        std::string obs, levels, min, pc25, med, pc75, max, mean, std, rms, mode, var, mad, range, midRange,
            coeffVar, skew, kurtosis, sum, ciMean, ciStd, ciVar;
    };
    const StatisticTexts& statisticTexts() const { return texts_; }

    // The charts' records (fields: bar 0 location, 1 tip, 2 base; scatter 0 x, 1 y; pie 0 slice width),
    // read from a result and its graph; nothing where a plot has no such field.
    struct ChartData {
        VariableType type = VariableType::Unknown;
        std::optional<VariableDetailResult> results;
        std::optional<std::variant<HistogramBins, TopFrequencies>> graph;
        bool numericLike() const;
        uint64_t count(const std::string& plot) const;
        std::optional<double> number(const std::string& plot, uint64_t field, uint64_t index) const;
        std::vector<std::string> levels() const;
    };
    // The fill of every bar, and of the pie's slices by index (none from index 10 on).
    static gfx::Color barColor();
    static std::optional<gfx::Color> sliceColor(uint64_t index);

  protected:
    // Gives the report's controller what this page shows.
    void passResultsTo(VariableDetailViewController& output) const;
    // Hides or shows the statistics, table and charts (a column that is gone shows only its message).
    void hideResults(bool hide);
    std::shared_ptr<ui::ViewController> outputForPrint() const override { return makeOutputController(); }

  private:
    class BarSource;
    class PieSource;
    // The views loadView makes, in its steps: the labels, the statistics' texts and the buttons, the
    // frequency table and the charts' views, each put on the page or in its scroll view, then the arrows.
    void makeLabels();
    void makeTextsAndButtons();
    void makeTableAndCharts();
    void placeViews();
    void makeArrows();
    // The pager's turn by an arrow: to the variable after this one when `forward`, else before it.
    void turnPage(bool forward);
    void layoutResults();
    // The steps of layoutResults, each placing its views from where the last one ended.
    struct PageFlow;
    void layoutHeading(PageFlow& flow);
    void layoutStatistics(PageFlow& flow);
    void layoutTable(PageFlow& flow);
    void layoutCharts(PageFlow& flow);
    void showChartHeadings(const std::string& name, bool numericLike);
    void drawFinalCharts(bool numericLike);
    // Once.
    void buildGraphs();
    void makeMainGraph();
    void buildQQGraph();
    void buildBoxGraph();
    // Draws the result's pie when it is due and its view is in sight (or `anyway`).
    void drawPieIfInSight(bool anyway = false);
    void setChartPaddings();
    std::shared_ptr<ui::TableViewCell> makeLevelsCell(const std::string& reuseIdentifier);
    void makeSpareCells();
    void startRun();
    void runEnded(VariableDetailResult&& result);
    // A run whose reads failed: the page shows why in place of its results, and no report.
    void showReadFailure(const StoreFailure& failure);
    void columnGone();
    // No results, no charts and no report: `text` where the column's name was.
    void showInPlaceOfResults(const std::string& text);
    void setBarItemsEnabled(bool enabled);
    VariableType type() const;
    // What the charts draw: the last result with the type it was computed for, read in place.
    const ChartData& chartData() const { return charts_; }

    Model* model_ = nullptr;
    store::ObjectId objectIDColumn_;
    bool hideLeftArrow_ = false;
    bool hideRightArrow_ = false;
    std::shared_ptr<Column> column_;

    ChartData charts_;
    TopFrequencies frequencies_;
    std::shared_ptr<WhereClauseSet> wheres_;
    int digits_ = 7;
    StatisticTexts texts_;
    AnalysisRunner runner_;

    std::shared_ptr<BarSource> barSource_;
    std::shared_ptr<PieSource> pieSource_;
    std::shared_ptr<ui::Label> labelName_, labelType_, labelValue_, labelObs_, labelPerc_, labelCumPerc_,
        labelFreqTable_, labelHistogram_, labelQQPlot_, labelWhere_, labelWhereWithPrompt_;
    std::shared_ptr<ui::TextView> textViewLeft_, textViewCenter_, textViewRight_;
    std::shared_ptr<ui::Button> buttonChangeType_, buttonWhere_, labelLeft_, labelRight_;
    std::shared_ptr<ui::ScrollView> scrollMain_;
    std::shared_ptr<ui::TableView> tableTopValues_;
    // Rows of the frequency table made before the table asks for them; it takes these first.
    std::vector<std::shared_ptr<ui::TableViewCell>> spareCells_;
    bool spareCellsMade_ = false;
    std::shared_ptr<CPTGraphHostingView> graphView_, graphViewQQ_, graphViewBox_;
    std::shared_ptr<CPTXYGraph> graph_, graphQQ_, graphBox_;
    // The main graph's width when its level names were last fitted (0: it shows none).
    double levelLabelsWidth_ = 0;
    // The pie's graph's width when its slice labels were last fitted (0: it shows none).
    double sliceLabelsWidth_ = 0;
    // The last result's pie is yet to be drawn.
    bool pieDue_ = false;
    // percentCellWidth(), measured once.
    mutable std::optional<double> percentCellWidth_;
    std::shared_ptr<ui::BarButtonItem> shareItem_, glossaryItem_;
    bool gone_ = false;
    // The column of the run begun as the views were made, until an appearance takes it or it ends.
    std::optional<store::ObjectId> runBegunAtLoad_;
    foundation::ObserverToken columnRemoved_;
};

// The report's page layout: smaller cells, type and pie, every table row 15 points high.
class VariableDetailViewController_PDF : public VariableDetailViewController {
  public:
    double pieRadius() const override { return 80.0; }
    ui::Rect cellRectValue() const override { return {0, 0, 120, 15}; }
    ui::Rect cellRectObs() const override { return {120, 0, 60, 15}; }
    ui::Rect cellRectPerc() const override { return {180, 0, percentCellWidth(), 15}; }
    ui::Rect cellRectCum() const override { return {180 + percentCellWidth(), 0, percentCellWidth(), 15}; }
    double tableFontSize() const override { return 10.0; }
    bool isForOutput() const override { return true; }
    double heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override {
        return 15.0;
    }
};
