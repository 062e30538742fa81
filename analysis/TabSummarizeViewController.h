// The grouped-summary screen: one variable (numeric, date or binary) summarised within the levels of
// another, the twenty most frequent at most: a table of each group's count, mean, standard deviation and
// five-number summary, the one-way analysis of variance of the group means with a one-sentence reading,
// and the groups as box plots side by side or as density curves on one value axis.
#pragma once

#include "analysis/AnalysisDetailViewController.h"
#include "model/Codes.h"
#include "model/SummaryResults.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "plot/axes_plots/CPTBarPlot.h"
#include "plot/axes_plots/CPTScatterPlot.h"
#include "plot/axes_plots/CPTXYGraph.h"
#include "plot/hosting/CPTGraphHostingView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What one run found: the groups and the test, and the summarised variable's type as the run read it
// (dates and binary values are shown in their own way). Nothing before the first run ends.
struct TabSummarizeGraphData {
    std::optional<GroupSummaryResult> result;
    VariableType type = VariableType::Unknown;
};

class TabSummarizeViewController : public AnalysisDetailScreen<TabSummarizeGraphData>,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
  public:
    TabSummarizeViewController();
    ~TabSummarizeViewController() override;

    // The degrees of freedom of the test: between groups (groups with values, less one) and within
    // groups (values, less the groups with values).
    struct DegreesOfFreedom {
        int64_t between = 0, within = 0, groups = 0;
    };
    static DegreesOfFreedom degreesOfFreedom(const GroupSummaryResult& result);
    // "F = 4.2, p = 0.0123 *" (the p as the two-way table writes it, with its stars).
    static std::string testText(const GroupSummaryResult& result);
    static std::string degreesText(const DegreesOfFreedom& df);
    // Whether the means (proportions, for a binary variable) differ significantly at 0.05, in one
    // sentence; why no test could be made when the result has no p.
    static std::string interpretation(const GroupSummaryResult& result, const std::string& summarised,
                                      const std::string& grouping, bool binary);
    // The table's column titles: "Level", "Obs", "Mean", "Std Dev", "Minimum", "25%", "Median", "75%",
    // "Maximum".
    static std::vector<std::string> columnTitles();
    // The texts of a group's row after its level, in the columns' order: a group without values has its
    // count and blanks. Dates as dates (the standard deviation in days), binary means as proportions.
    static std::vector<std::string> rowTexts(const GroupSummaryEntry& entry, VariableType type,
                                             double timeScale);
    // The span of every group's values, which decides whether dates show their times.
    static double timeScaleOf(const GroupSummaryResult& result);

    void loadView() override;
    void viewDidLoad() override;
    void displayInitial() override;
    void displayFinal() override;
    bool isValid(AnalysisError& error) const override;
    void showMessage(const std::string& text) override;
    std::shared_ptr<AnalysisDetailViewController> viewControllerForOutput() const override;
    std::string fileNameOutput() const override;
    void writeCSVLines(CHCSVWriter& writer) override;
    // Table metrics: the level column, each value column, a row, the type.
    double rowHeaderWidth() const override;
    double colWidth() const override;
    double rowHeight() const override;
    double tableFontSize() const override;

    // --- The chart's choice: box plots (the default) or density curves, stored in the analysis ---
    bool isBox() const;
    // A report's page repeats the screen's choice.
    void setIsBox(bool box) { isBox_ = box; }
    // The segment: "Box Plot" (0) or "Density" (1); stores the choice, saves and runs again.
    void changeChart(ui::SegmentedControl& sender);

    // --- Outlets (each carries its name as identifier) ---
    ui::Button& buttonLeft() { return *buttonLeft_; }
    ui::Button& buttonRight() { return *buttonRight_; }
    ui::SegmentedControl& segmentChart() { return *segmentChart_; }
    ui::TableView& tableResults() { return *tableResults_; }
    ui::Label& labelTestHeadline() { return *labelTestHeadline_; }
    ui::Label& labelF() { return *labelF_; }
    ui::Label& labelDF() { return *labelDF_; }
    ui::Label& labelInterpret() { return *labelInterpret_; }
    ui::Label& labelSigLegend() { return *labelSigLegend_; }
    ui::Label& labelChart() { return *labelChart_; }
    CPTGraphHostingView& viewGraph() { return *viewGraph_; }
    CPTXYGraph& graph() { return *graph_; }
    ui::ScrollView* scrollMain() { return scrollMain_.get(); }

    // --- The table: per band of columns a header row and one row per group ---
    // The value columns each band shows (indexes into the columns after "Level"): all of them where the
    // width allows, otherwise as few bands of about equal size as fit.
    std::vector<std::vector<size_t>> bands() const;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             ui::IndexPath indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;

    // The chart's colour of group k.
    static gfx::Color colorOfGroup(size_t k);

    static constexpr int kTagCell = 70;

  protected:
    Computation computation() const override;
    bool isCompact() const;

  private:
    class ChartSource;
    void buildGraph();
    void hideResults(bool hide);
    void layoutResults();
    void showChart();
    void drawBoxes(const GroupSummaryResult& result);
    // How the groups' names stand under the boxes: their turn, the widest one's width and the room
    // between two groups' centres.
    struct GroupNames {
        double turn = 0, widest = 0, spacing = 0;
    };
    GroupNames labelGroups(const GroupSummaryResult& result);
    void scaleBoxes(const GroupSummaryResult& result);
    void drawDensities(const GroupSummaryResult& result);
    std::pair<double, double> addDensityCurves(const GroupSummaryResult& result);
    double addDensityLegend();
    double densityAcross() const;
    void labelDensityAxes(double room);
    // The width the table has: the report page's or the scroll view's, less the margins.
    double tableWidth() const;
    // The room between two bands of the table.
    double bandGap() const;
    // The chart's height without a legend.
    double chartHeight() const { return isForOutput() ? 260 : 320; }

    std::optional<bool> isBox_;
    std::shared_ptr<ChartSource> source_;
    std::shared_ptr<ui::Button> buttonLeft_, buttonRight_;
    std::shared_ptr<ui::SegmentedControl> segmentChart_;
    std::shared_ptr<ui::Label> labelTestHeadline_, labelF_, labelDF_, labelInterpret_, labelSigLegend_,
        labelChart_;
    std::shared_ptr<ui::TableView> tableResults_;
    std::shared_ptr<ui::ScrollView> scrollMain_;
    std::shared_ptr<CPTGraphHostingView> viewGraph_;
    std::shared_ptr<CPTXYGraph> graph_;
};

// The report's page layout: a smaller table in 12-point type.
class TabSummarizeViewController_PDF : public TabSummarizeViewController {
  public:
    double rowHeaderWidth() const override { return 146; }
    double colWidth() const override { return 71; }
    double rowHeight() const override { return 20; }
    double tableFontSize() const override { return 12; }
};
