// The variable detail page's charts, drawn from the records of its last result: over numbers and dates a
// histogram, the box plot of the same values with its outliers, and the normal QQ plot; over the other
// types one bar per level and a pie of the levels. The page and the plot gallery draw them through these.
#pragma once

#include "analysis/VariableDetailViewController.h"
#include "plot/axes_plots/CPTBarPlot.h"
#include "plot/axes_plots/CPTPieChart.h"
#include "plot/axes_plots/CPTXYGraph.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace variableDetailCharts {

using ChartData = VariableDetailViewController::ChartData;

// The records of the bar and scatter plots (the histogram or the level bars, the box plot's pieces, the
// outliers, the QQ points and line), read in place from a ChartData that outlives the source.
class BarRecords : public CPTBarPlotDataSource {
  public:
    explicit BarRecords(const ChartData* data) : data_(data) {}
    uint64_t numberOfRecordsForPlot(CPTPlot& plot) override;
    std::optional<double> doubleForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override;
    std::optional<foundation::Value> numberForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override;
    // The QQ points read in one block: 100,000 of them are no reason for 200,000 calls.
    std::optional<std::span<const double>> doublesForPlot(CPTPlot& plot, uint64_t field,
                                                          NSRange range) override;
    std::optional<std::shared_ptr<CPTFill>> barFillForBarPlot(CPTBarPlot& plot, uint64_t idx) override;

  private:
    const ChartData* data_;
};

// The pie's slices, labelled with their levels, in the page's ten fills.
class PieRecords : public CPTPieChartDataSource {
  public:
    PieRecords(const ChartData* data, double labelSize) : data_(data), labelSize_(labelSize) {}
    void setLabelSize(double size) { labelSize_ = size; }
    uint64_t numberOfRecordsForPlot(CPTPlot& plot) override;
    std::optional<foundation::Value> numberForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override;
    std::optional<std::shared_ptr<CPTLayer>> dataLabelForPlot(CPTPlot& plot, uint64_t idx) override;
    std::optional<std::shared_ptr<CPTFill>> sliceFillForPieChart(CPTPieChart& pie, uint64_t idx) override;

  private:
    const ChartData* data_;
    double labelSize_;
};

// The plot areas' least left padding: room for short value labels and, left of them, the axis title at
// its least offset of 35, clear of the graph's edge.
constexpr double kLeftPadding = 58;

// A graph with no paddings of its own, its plot area's paddings (12 at the right), and the labels and
// titles of the page (11 and 13 points) or of the report (8 and 9).
std::shared_ptr<CPTXYGraph> makeGraph(gfx::Size size, double bottom, double left, double top, bool report);

// Takes every plot off the graphs, before a new result is drawn (the QQ plot's or pie's and the box
// plot's, where there are such graphs).
void removePlots(CPTXYGraph& main, CPTXYGraph* qq, CPTXYGraph* box);

// The main graph's black axes, its "Frequency" title and whole counts, and its bar plot "barPlot".
void drawMain(CPTXYGraph& main, const std::shared_ptr<CPTPlotDataSource>& bars);

// Over numbers and dates: the histogram's ranges and bar width from the bins (whole-number labels
// over a span above 2, dates from the result's range), and the QQ plot titled with the variable's name.
void drawHistogramAndQQ(CPTXYGraph& main, CPTXYGraph& qq, const ChartData& data,
                        const std::shared_ptr<CPTPlotDataSource>& records, const std::string& name,
                        bool report);

// The box plot's six horizontal bars and its outliers, over the main graph's value range.
void drawBox(CPTXYGraph& box, CPTXYGraph& main, const std::shared_ptr<CPTPlotDataSource>& records,
             bool report);

// Over the other types: one bar per level with its name slanted below (as fitLevelLabels fits them),
// and the pie of the levels (its slice labels as fitSliceLabels fits them); or both, one after the other.
void drawBars(CPTXYGraph& main, const ChartData& data);
void drawPie(CPTXYGraph& pie, const ChartData& data, const std::shared_ptr<CPTPlotDataSource>& slices,
             double pieRadius);
void drawBarsAndPie(CPTXYGraph& main, CPTXYGraph& pie, const ChartData& data,
                    const std::shared_ptr<CPTPlotDataSource>& slices, double pieRadius);

// Labels the y axis for its range now and sets its title beyond the widest label (never nearer than
// 35), the plot area's left padding wide enough for the title (never below kLeftPadding): counts such
// as "40,000" and dates are wider than the least room. The draw functions above end with it; the box
// plot takes the histogram's paddings.
void makeRoomForYTitle(CPTXYGraph& graph);

// The main graph's least bottom padding: room for its x axis labels.
constexpr double kMainBottomPadding = 30;

// Names the bars with their levels (whole names come from `levels`, one per tick from 0), slanted, as the
// graph's width stands: a name is shortened with "…" to the room its neighbours leave it and to a quarter
// of the graph's width; where the bars stand too close for three characters and "…", only every k-th name
// is shown, from the first bar, k the least step that leaves them that room. The plot area's bottom and
// left padding grow to take what the names reach below the axis and left of the graph (never below
// kMainBottomPadding, nor the left padding makeRoomForYTitle left). drawBars ends with it; a page
// calls it again when the graph's width changes.
void fitLevelLabels(CPTXYGraph& graph, const std::vector<std::string>& levels);

// Keeps the pie and its slice labels within the graph, as the graph stands, and no label over another:
// the pie's radius is `pieRadius` or less, so that a label's height is left above and below it; on each
// side of the pie the labels stand one above another in their order round it, as near as they can to
// where the plot puts them; a name that would reach past the side is shortened with "…" (whole names
// come from `levels`, one per slice), and where a side has no room for all its labels, those of its
// smallest slices are left out. drawPie ends with it; a page calls it again when the graph's size
// changes.
void fitSliceLabels(CPTXYGraph& graph, const std::vector<std::string>& levels, double pieRadius);

} // namespace variableDetailCharts
