// The variable detail page shown on a workspace's column: its statistic columns, frequency table and
// chart records by type, its actions (type chooser, filters, glossary, share), and what it shows for
// data that holds nothing, one value, or a column that is gone.
#include "analysis/VariableDetailCharts.h"
#include "common/GlossaryViewController.h"
#include "common/WhereColumnViewController.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/TextField.h"
#include "plot/axes_plots/CPTPieChart.h"
#include "plot/axes_plots/CPTTimeFormatter.h"
#include "plot/foundation/CPTFill.h"
#include "plot/graph/CPTAxisLabel.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTPlotSpaceAnnotation.h"
#include "plot/graph/CPTTextLayer.h"
#include "tests/RenderChecks.h"
#include "tests/analysis/FilterEditor.h"
#include "tests/analysis/VariableDetailFixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <regex>
#include <utility>

using namespace variableDetailTest;

namespace {

const ColumnSpec kNumbers{"x", {"1", "2", "3", "4", "100"}};

// "95% CI of Mean: [a,b]" with its bounds read back (the grouping commas of the numbers inside are
// told apart from the separating one by the digits that follow a grouping comma).
struct Interval {
    std::string prefix;
    double low = NAN, high = NAN;
};
Interval intervalOf(const std::string& line) {
    static const std::regex form(R"((.*): \[(-?[0-9,.]+),(-?[0-9,.]+)\])");
    std::smatch m;
    if (!std::regex_match(line, m, form))
        return {line, NAN, NAN};
    auto number = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        return std::stod(text);
    };
    // Greedy matching puts grouping commas of the upper bound into the lower one: split again at the
    // comma that leaves well-formed groups on both sides.
    const std::string both = std::string(m[2]) + "," + std::string(m[3]);
    static const std::regex grouped(
        R"((-?[0-9]{1,3}(?:,[0-9]{3})*(?:\.[0-9]+)?),(-?[0-9]{1,3}(?:,[0-9]{3})*(?:\.[0-9]+)?))");
    std::smatch g;
    if (std::regex_match(both, g, grouped))
        return {m[1], number(g[1]), number(g[2])};
    return {m[1], number(m[2]), number(m[3])};
}

double recordOf(const VariableDetailViewController::ChartData& data, const std::string& plot, uint64_t field,
                uint64_t index) {
    return data.number(plot, field, index).value_or(NAN);
}

// Four levels, two of them named too long for any chart, most frequent first, and their cells.
struct LongLevelNames {
    std::string longest = "a very long group name indeed";
    std::string endless = "another level whose name runs on and on, well past any bar or slice at all";
    std::vector<std::string> levels{longest, "short", endless, "b"};
    std::vector<std::string> cells() const {
        std::vector<std::string> out;
        for (size_t k = 0; k < levels.size(); ++k)
            out.insert(out.end(), 5 - k, levels[k]);
        return out;
    }
};

// Every window the page is drawn for: each idiom's usual one and its least.
const Idiom kEveryWindow[] = {kIdioms[0],
                              {"pad, least window", {800, 600}, ui::UserInterfaceIdiom::Pad},
                              kIdioms[1],
                              {"phone, least window", {375, 560}, ui::UserInterfaceIdiom::Phone}};

// A chart's label of a level: the level's name whole, or a start of it followed by "…", drawn wholly
// within `bounds` (in the graph's coordinates). Answers what it shows.
std::string expectNameWithin(CPTXYGraph& graph, const gfx::Rect& bounds, const CPTTextLayer& text,
                             const std::string& name) {
    const std::string shown = text.text().value_or("");
    SCOPED_TRACE(shown);
    if (shown != name) {
        const std::string ellipsis = "…";
        EXPECT_GT(shown.size(), ellipsis.size());
        const std::string start = shown.substr(0, shown.size() - std::min(shown.size(), ellipsis.size()));
        EXPECT_EQ(shown.substr(start.size()), ellipsis);
        EXPECT_EQ(name.substr(0, start.size()), start);
    }
    const gfx::Rect drawn = graph.convertRectFromLayer(text.bounds(), &text);
    EXPECT_GE(drawn.minX(), bounds.minX());
    EXPECT_GE(drawn.minY(), bounds.minY());
    EXPECT_LE(drawn.maxX(), bounds.maxX());
    EXPECT_LE(drawn.maxY(), bounds.maxY());
    return shown;
}

// A column's cells: each level's name as many times as its count.
std::vector<std::string> cellsOf(const std::vector<std::pair<std::string, size_t>>& levels) {
    std::vector<std::string> cells;
    for (const auto& [name, count] : levels)
        cells.insert(cells.end(), count, name);
    return cells;
}

// The pie's slice labels (one per slice of `levels`) as drawn: each shown one a whole name or a start
// of it and "…", within the pie plot and off the pie, none over another, and on each side of the pie,
// no slice whose label is left out larger than one whose label is shown. Answers how many are shown.
size_t expectSliceLabelsApart(CPTXYGraph& graph, const std::vector<std::string>& levels,
                              const std::string& picture) {
    // Drawn (which places the labels) into a picture to look at.
    EXPECT_TRUE(graph.imageOfLayer().writePNG(renderChecks::scratchPath(picture + ".png")));
    auto pie = std::dynamic_pointer_cast<CPTPieChart>(graph.plotWithIdentifier(foundation::Value("piePlot")));
    if (!pie || !pie->labelAnnotations()) {
        ADD_FAILURE() << "no pie or no labels";
        return 0;
    }
    const auto& annotations = *pie->labelAnnotations();
    EXPECT_EQ(annotations.size(), levels.size());
    const gfx::Rect plot = graph.convertRectFromLayer(pie->bounds(), pie.get());
    const auto& area = *graph.plotAreaFrame()->plotArea();
    const gfx::Rect box = graph.convertRectFromLayer(area.bounds(), &area);
    const gfx::Point centre{box.midX(), box.midY()};
    // By side of the pie (left, right): the smallest slice whose label is shown, the largest whose
    // label is left out.
    double smallestShown[2] = {INFINITY, INFINITY}, largestLeftOut[2] = {0, 0};
    std::vector<std::pair<std::string, gfx::Rect>> shown;
    for (size_t i = 0; i < annotations.size() && i < levels.size(); ++i) {
        const auto* text = annotations[i]
                               ? dynamic_cast<const CPTTextLayer*>(annotations[i]->contentLayer().get())
                               : nullptr;
        if (!text) {
            ADD_FAILURE() << "no label for " << levels[i];
            continue;
        }
        const double value = pie->cachedDoubleForField(CPTPieChartFieldSliceWidth, i);
        const int side = std::cos(pie->medianAngleForPieSliceIndex(i)) >= 0 ? 1 : 0;
        if (text->isHidden()) {
            largestLeftOut[side] = std::max(largestLeftOut[side], value);
            continue;
        }
        smallestShown[side] = std::min(smallestShown[side], value);
        shown.emplace_back(expectNameWithin(graph, plot, *text, levels[i]),
                           graph.convertRectFromLayer(text->bounds(), text));
        // Off the pie: the label's point nearest the pie's centre lies beyond its radius.
        const gfx::Rect& drawn = shown.back().second;
        const double dx = std::clamp(centre.x, drawn.minX(), drawn.maxX()) - centre.x;
        const double dy = std::clamp(centre.y, drawn.minY(), drawn.maxY()) - centre.y;
        EXPECT_GE(std::hypot(dx, dy), pie->pieRadius()) << shown.back().first;
    }
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE(shown[a].second.intersects(shown[b].second))
                << shown[a].first << " over " << shown[b].first;
    for (int side : {0, 1})
        EXPECT_LE(largestLeftOut[side], smallestShown[side]) << "side " << side;
    return shown.size();
}

} // namespace

TEST_F(VariableDetailTest, NumericColumnsLineByLine) {
    open({kNumbers});
    show("x");
    EXPECT_EQ(page->labelName().text(), "Variable: x");
    EXPECT_EQ(page->labelType().text(), "Type: Numeric");
    // R: x <- c(1, 2, 3, 4, 100): mean, quantile (type 7), sqrt(mean(x^2)), var, sd, mean(abs(x - mean(x))),
    // sd / mean, the moment skew m3 / m2^1.5 and excess kurtosis m4 / m2^2 - 3.
    const Lines l = left(), c = center(), r = right();
    ASSERT_EQ(l.size(), 8u) << page->textViewLeft().text();
    EXPECT_EQ(l[0], "Observations: 5");
    EXPECT_EQ(l[1], "Unique Values: 5");
    EXPECT_EQ(l[2], "Mean: 22");
    EXPECT_EQ(l[4], "Median: 3");
    EXPECT_EQ(l[5], "Root Mean Square: 44.78839");
    EXPECT_EQ(l[6], "Mode: 1");
    EXPECT_EQ(l[7], "Sum: 110");
    EXPECT_EQ(c, (Lines{"Minimum: 1", "1st Quartile: 2", "Median: 3", "3rd Quartile: 4", "Maximum: 100", "",
                        "Range: 99", "Mid-Range: 50.5"}));
    ASSERT_EQ(r.size(), 8u) << page->textViewRight().text();
    EXPECT_EQ(r[0], "Variance: 1,902.5");
    EXPECT_EQ(r[2], "Standard Deviation: 43.61766");
    EXPECT_EQ(r[4], "Mean Abs Dev: 31.2");
    EXPECT_EQ(r[5], "Coeff. Variation: 1.982621");
    EXPECT_EQ(r[6], "Skew: 1.497537");
    EXPECT_EQ(r[7], "Excess Kurtosis: 0.2467165");
    // The intervals by shape: the library's quantiles are approximations of its own.
    struct Case {
        std::string line, prefix;
        double estimate;
    };
    const Case intervals[] = {{l[3], "95% CI of Mean", 22},
                              {r[1], "95% CI of Variance", 1902.5},
                              {r[3], "95% CI of Std Dev", 43.61766}};
    for (const Case& k : intervals) {
        SCOPED_TRACE(k.line);
        const Interval i = intervalOf(k.line);
        EXPECT_EQ(i.prefix, k.prefix);
        EXPECT_LT(i.low, k.estimate);
        EXPECT_GT(i.high, k.estimate);
    }
    EXPECT_FALSE(page->textViewCenter().isHidden());
    EXPECT_FALSE(page->textViewRight().isHidden());
    EXPECT_FALSE(page->graphViewBox().isHidden());
    EXPECT_EQ(page->labelHistogram().text(), "Histogram and Box Plot of x");
    EXPECT_EQ(page->labelQQPlot().text(), "QQ Plot");
    EXPECT_EQ(page->labelWhere().text(), "No filters");
}

TEST_F(VariableDetailTest, NumericChartRecords) {
    open({kNumbers});
    show("x");
    const auto data = charts();
    ASSERT_TRUE(data.numericLike());
    struct Box {
        const char* plot;
        double tip, base;
    };
    const Box boxes[] = {{"topBox", 4, 3},        {"bottomBox", 3, 2},     {"topWhisker", 4, 4},
                         {"bottomWhisker", 2, 1}, {"topWhiskerTip", 4, 4}, {"bottomWhiskerTip", 1, 1}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.plot);
        EXPECT_EQ(data.count(b.plot), 1u);
        EXPECT_EQ(recordOf(data, b.plot, CPTBarPlotFieldBarLocation, 0), 0);
        EXPECT_EQ(recordOf(data, b.plot, CPTBarPlotFieldBarTip, 0), b.tip);
        EXPECT_EQ(recordOf(data, b.plot, CPTBarPlotFieldBarBase, 0), b.base);
    }
    ASSERT_EQ(data.count("outliers"), 1u);
    EXPECT_EQ(recordOf(data, "outliers", CPTScatterPlotFieldX, 0), 100);
    EXPECT_EQ(recordOf(data, "outliers", CPTScatterPlotFieldY, 0), 0.5);
    ASSERT_EQ(data.count("qqplot"), 5u);
    for (uint64_t i = 1; i < 5; ++i) {
        EXPECT_LT(recordOf(data, "qqplot", CPTScatterPlotFieldX, i - 1),
                  recordOf(data, "qqplot", CPTScatterPlotFieldX, i));
    }
    EXPECT_EQ(recordOf(data, "qqplot", CPTScatterPlotFieldY, 4), 100);
    EXPECT_EQ(data.count("qqline"), 2u);
    EXPECT_EQ(data.count("piePlot"), 0u);
    // The histogram's bins, their starts as bar locations, holding the five values.
    ASSERT_TRUE(page->frequenciesGraph());
    const auto& bins = std::get<HistogramBins>(*page->frequenciesGraph());
    ASSERT_GE(bins.edges.size(), 2u);
    ASSERT_EQ(data.count("barPlot"), bins.edges.size());
    double total = 0;
    for (uint64_t i = 0; i < bins.edges.size(); ++i) {
        EXPECT_EQ(recordOf(data, "barPlot", CPTBarPlotFieldBarLocation, i), bins.edges[i]);
        total += recordOf(data, "barPlot", CPTBarPlotFieldBarTip, i);
    }
    EXPECT_EQ(total, 5);
    EXPECT_FALSE(data.number("barPlot", CPTBarPlotFieldBarBase, 0));
    const double first = bins.edges.front(), width = bins.edges[1] - bins.edges[0];
    const double span = bins.edges.back() + width - first;

    // The box plot shares the histogram's value axis; its bars stand in 0 .. 1.
    auto main = space(page->graph()).xRange();
    auto box = space(page->graphBox()).xRange();
    EXPECT_DOUBLE_EQ(box->locationDouble(), main->locationDouble());
    EXPECT_DOUBLE_EQ(box->lengthDouble(), main->lengthDouble());
    EXPECT_EQ(space(page->graphBox()).yRange()->locationDouble(), 0);
    EXPECT_EQ(space(page->graphBox()).yRange()->lengthDouble(), 1);
    // From the first bin's start to the last one's end, widened 5 % on either side; one bar per bin.
    EXPECT_NEAR(main->locationDouble(), first - 0.05 * span, 1e-9);
    EXPECT_NEAR(main->lengthDouble(), span * 1.1, 1e-9);
    auto histogram =
        std::dynamic_pointer_cast<CPTBarPlot>(page->graph().plotWithIdentifier(foundation::Value("barPlot")));
    ASSERT_NE(histogram, nullptr);
    EXPECT_NEAR(histogram->barWidth().toDouble(), span / double(bins.edges.size()), 1e-9);
    EXPECT_NEAR(histogram->barOffset().toDouble(), 0.5 * span / double(bins.edges.size()), 1e-9);
    EXPECT_EQ(axes(page->graphQQ()).xAxis()->title(), "Theoretical Quantiles");
    EXPECT_EQ(axes(page->graphQQ()).yAxis()->title(), "x");
    EXPECT_EQ(axes(page->graph()).yAxis()->title(), "Frequency");
    for (const char* plot : {"qqplot", "qqline"}) {
        EXPECT_NE(page->graphQQ().plotWithIdentifier(foundation::Value(plot)), nullptr) << plot;
    }
    EXPECT_EQ(page->graphBox().allPlots().size(), 7u);
}

TEST_F(VariableDetailTest, FrequencyTableSharesOfTheCountedRows) {
    open({{"g", {"a", "b", "a", "c", "a", "b"}}});
    show("g");
    EXPECT_EQ(page->labelType().text(), "Type: Categorical");
    EXPECT_EQ(tableRows(),
              (std::vector<TableRow>{
                  {"a", "3 ", "50%", "50%"}, {"b", "2 ", "33%", "83%"}, {"c", "1 ", "17%", "100%"}}));
    EXPECT_EQ(page->labelPerc().text(), "%");
    EXPECT_EQ(page->labelCumPerc().text(), "cum. %");
    EXPECT_EQ(page->labelValue().text(), "Value");
    EXPECT_EQ(page->labelObs().text(), "Observations");
    EXPECT_EQ(page->labelFreqTable().text(), "Most Frequent Values");
}

// The table's percents are the locale's whole percents of the shares, rounded as the formatter rounds a
// half (12.5% and 37.5% to the even), in the locale the page shows in, after another page showed others.
TEST_F(VariableDetailTest, PercentsRoundHalvesToEvenInTheShownLocale) {
    // A whole percent in each locale's form: the sign after the number, after a no-break space, before.
    struct Case {
        const char* locale;
        const char *before, *after;
    };
    const Case cases[] = {{"en_US", "", "%"}, {"de_DE", "", "\u00a0%"}, {"tr_TR", "%", ""}};
    // Of 8 rows: 3, 2, 1, 1, 1; each level's percent and the cumulative one.
    const std::pair<std::string, std::array<int, 3>> levels[] = {
        {"a", {3, 38, 38}}, {"b", {2, 25, 62}}, {"c", {1, 12, 75}}, {"d", {1, 12, 88}}, {"e", {1, 12, 100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        auto percent = [&](int n) { return c.before + std::to_string(n) + c.after; };
        std::vector<TableRow> expected;
        for (const auto& [level, figures] : levels)
            expected.push_back(
                {level, std::to_string(figures[0]) + " ", percent(figures[1]), percent(figures[2])});
        foundation::setCurrentLocale(c.locale);
        open({{"g", {"a", "b", "a", "c", "a", "b", "d", "e"}}});
        show("g");
        EXPECT_EQ(tableRows(), expected);
    }
    foundation::setCurrentLocale("en_US");
}

// Every figure of the frequency table stands whole in its cell, "100%" too, on the page at each window
// size (the phone's, the least a window takes, 1024 x 768) and on its report, the table within the page.
TEST_F(VariableDetailTest, PercentsStandWholeInTheirCells) {
    auto expectWholeFigures = [](VariableDetailViewController& shown) {
        auto cell = shown.cellForRowAtIndexPath(shown.tableTopValues(), ui::IndexPath{0, 0});
        const auto* row = dynamic_cast<TextCellsRow*>(
            cell->contentView().viewWithTag(VariableDetailViewController::kTagRow));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->texts(), (std::vector<std::string>{"same", "3 ", "100%", "100%"}));
        gfx::TextStyle style;
        style.font = row->font();
        for (size_t i = 1; i < row->count(); ++i)
            EXPECT_LE(gfx::measureText(row->texts()[i], style).width, row->cell(i).rect.width())
                << row->texts()[i];
    };
    const Idiom least{"pad at its least", {800, 600}, ui::UserInterfaceIdiom::Pad};
    for (const Idiom& idiom : {kIdioms[0], kIdioms[1], least}) {
        SCOPED_TRACE(idiom.name);
        open({{"always", {"same", "same", "same"}, VariableType::Categorical}});
        show("always", idiom);
        expectWholeFigures(*page);
        EXPECT_LE(page->tableTopValues().frame().maxX(), page->scrollMain()->bounds().width());
        expectWholeFigures(*page->makeOutputController());
    }
}

TEST_F(VariableDetailTest, LevelsShowBarsAndPie) {
    struct Case {
        ColumnSpec column;
        std::string type;
        std::vector<std::string> levels;
        std::vector<double> counts;
    };
    const Case cases[] = {
        {{"g", {"a", "b", "a", "c", "a", "b"}}, "Type: Categorical", {"a", "b", "c"}, {3, 2, 1}},
        {{"s", {"yes", "no", "yes", "yes"}, VariableType::Binary}, "Type: Binary", {"yes", "no"}, {3, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column.name);
        open({k.column});
        show(k.column.name);
        EXPECT_EQ(page->labelType().text(), k.type);
        EXPECT_TRUE(page->textViewCenter().isHidden());
        EXPECT_TRUE(page->textViewRight().isHidden());
        EXPECT_TRUE(page->graphViewBox().isHidden());
        EXPECT_EQ(left(), (Lines{"Observations: " + std::to_string(int(k.column.texts.size())),
                                 "Unique Values: " + std::to_string(k.levels.size())}));
        EXPECT_EQ(page->labelHistogram().text(), "Bar Plot of " + k.column.name);
        EXPECT_EQ(page->labelQQPlot().text(), "Pie Chart of " + k.column.name);
        // Pictures of the page, its top and its end, for a reader to look at.
        EXPECT_TRUE(
            driver->saveScreenshot(renderChecks::scratchPath("variable-detail-" + k.column.name + ".png")));
        page->scrollMain()->setContentOffset(
            {0, page->scrollMain()->contentSize().height - page->scrollMain()->bounds().height()}, false);
        host->drain();
        EXPECT_TRUE(driver->saveScreenshot(
            renderChecks::scratchPath("variable-detail-" + k.column.name + "-end.png")));
        const auto data = charts();
        EXPECT_FALSE(data.numericLike());
        ASSERT_EQ(data.count("barPlot"), k.levels.size());
        ASSERT_EQ(data.count("piePlot"), k.levels.size());
        for (size_t i = 0; i < k.levels.size(); ++i) {
            EXPECT_EQ(recordOf(data, "barPlot", CPTBarPlotFieldBarLocation, i), double(i));
            EXPECT_EQ(recordOf(data, "barPlot", CPTBarPlotFieldBarTip, i), k.counts[i]);
            EXPECT_EQ(recordOf(data, "piePlot", CPTPieChartFieldSliceWidth, i), k.counts[i]);
        }
        EXPECT_EQ(data.count("qqplot"), 0u);
        EXPECT_EQ(data.count("topBox"), 0u);
        // One slanted label per level under its bar.
        auto x = axes(page->graph()).xAxis();
        ASSERT_EQ(x->axisLabels().size(), k.levels.size());
        std::map<double, std::shared_ptr<CPTAxisLabel>> byTick;
        for (const auto& label : x->axisLabels())
            byTick[label->tickLocation().toDouble()] = label;
        for (size_t i = 0; i < k.levels.size(); ++i) {
            auto label = byTick[double(i)];
            ASSERT_NE(label, nullptr);
            auto text = std::dynamic_pointer_cast<CPTTextLayer>(label->contentLayer());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), k.levels[i]);
            EXPECT_DOUBLE_EQ(label->rotation(), 0.20943951023931953);
            EXPECT_EQ(label->offset(), 5);
        }
        EXPECT_EQ(x->majorTickLocations().size(), k.levels.size());
        auto& bars = space(page->graph());
        EXPECT_EQ(bars.xRange()->locationDouble(), -0.5);
        EXPECT_EQ(bars.xRange()->lengthDouble(), double(k.levels.size()) + 0.5);
        EXPECT_EQ(bars.yRange()->locationDouble(), 0);
        EXPECT_GE(bars.yRange()->lengthDouble(), 1.05 * k.counts[0] - 1e-9);
        auto pie = std::dynamic_pointer_cast<CPTPieChart>(
            page->graphQQ().plotWithIdentifier(foundation::Value("piePlot")));
        ASSERT_NE(pie, nullptr);
        EXPECT_EQ(pie->pieRadius(), 100);
        EXPECT_DOUBLE_EQ(pie->startAngle(), M_PI / 4);
        EXPECT_EQ(pie->sliceDirection(), CPTPieDirectionClockwise);
        auto source = pie->dataSource();
        auto* pieSource = dynamic_cast<CPTPieChartDataSource*>(source.get());
        ASSERT_NE(pieSource, nullptr);
        for (size_t i = 0; i < k.levels.size(); ++i) {
            auto layer = pieSource->dataLabelForPlot(*pie, i);
            ASSERT_TRUE(layer && *layer);
            auto text = std::dynamic_pointer_cast<CPTTextLayer>(*layer);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), k.levels[i]);
        }
    }
}

TEST(VariableDetailColours, SliceFillsByIndexNoneFromTen) {
    const std::pair<uint64_t, gfx::Color> cases[] = {
        {0, {0.9, 0.8, 0.8, 1}}, {1, {0.8, 0.9, 0.8, 1}}, {2, {0.8, 0.8, 0.9, 1}}, {3, {0.7, 0.6, 0.6, 1}},
        {4, {0.6, 0.7, 0.6, 1}}, {5, {0.6, 0.6, 0.7, 1}}, {6, {0.5, 0.4, 0.4, 1}}, {7, {0.4, 0.5, 0.4, 1}},
        {8, {0.4, 0.4, 0.5, 1}}, {9, {1.0, 1.0, 0.0, 1}}};
    for (const auto& [index, color] : cases) {
        auto got = VariableDetailViewController::sliceColor(index);
        ASSERT_TRUE(got) << index;
        EXPECT_EQ(*got, color) << index;
    }
    EXPECT_FALSE(VariableDetailViewController::sliceColor(10));
    EXPECT_FALSE(VariableDetailViewController::sliceColor(12));
    EXPECT_EQ(VariableDetailViewController::barColor(), (gfx::Color{0.6, 0.6, 0.9, 1}));
}

TEST(VariableDetailRecords, PieOfElevenLevelsBuiltInTheTest) {
    // The engine keeps at most ten levels; a result of eleven still answers every slice.
    VariableDetailViewController::ChartData data;
    data.type = VariableType::Categorical;
    TopFrequencies top;
    for (int i = 0; i < 11; ++i) {
        top.levels.push_back("L" + std::to_string(i));
        top.counts.push_back(11 - i);
    }
    data.graph = top;
    ASSERT_EQ(data.count("piePlot"), 11u);
    EXPECT_EQ(data.number("piePlot", CPTPieChartFieldSliceWidth, 10), 1.0);
    EXPECT_FALSE(data.number("piePlot", CPTPieChartFieldSliceWidth, 11));
    EXPECT_FALSE(data.number("barPlot", CPTBarPlotFieldBarBase, 0));
    EXPECT_EQ(data.levels().back(), "L10");
}

// Below the bars, the pie is out of sight on a pad's usual window: it is drawn once the page scrolls it
// into sight, and shows its slices there.
TEST_F(VariableDetailTest, ThePieIsDrawnOnceItComesIntoSight) {
    open({{"g", cellsOf({{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}})}});
    show("g");
    CPTGraphHostingView* pieView = nullptr;
    for (const auto& sub : page->scrollMain()->subviews())
        if (sub->identifier() == "graphViewQQ")
            pieView = dynamic_cast<CPTGraphHostingView*>(sub.get());
    ASSERT_NE(pieView, nullptr);
    auto pieOf = [&] {
        const auto& graph = pieView->hostedGraph();
        return graph ? graph->plotWithIdentifier(foundation::Value("piePlot")) : nullptr;
    };
    ASSERT_FALSE(page->scrollMain()->bounds().intersects(pieView->frame()));
    EXPECT_EQ(pieOf(), nullptr);

    page->scrollMain()->scrollRectToVisible(pieView->frame(), false);
    host->drain();
    ASSERT_NE(pieOf(), nullptr);
    // Right of the pie's middle, in a slice's fill.
    const gfx::Point inside =
        pieView->convertPointToView({pieView->bounds().midX() + 30, pieView->bounds().midY()}, nullptr);
    const gfx::Image shot = driver->screenshot();
    const gfx::Color shown = shot.pixel(int(inside.x), int(inside.y));
    bool aSlice = false;
    for (uint64_t i = 0; i < 4; ++i) {
        const gfx::Color fill = *VariableDetailViewController::sliceColor(i);
        aSlice =
            aSlice || (std::fabs(shown.red - fill.red) < 0.02 && std::fabs(shown.green - fill.green) < 0.02 &&
                       std::fabs(shown.blue - fill.blue) < 0.02);
    }
    EXPECT_TRUE(aSlice) << shown.red << " " << shown.green << " " << shown.blue;
}

TEST_F(VariableDetailTest, DatesDaysApartAndMinutesApart) {
    struct Case {
        ColumnSpec column;
        Lines left, center;
        double unit; // the calendar step the histogram's ticks stand a whole number of apart
        Lines tickLabels;
    };
    const Case cases[] = {
        {{"d", {"2021-01-01", "2021-01-03", "2021-01-10"}, VariableType::Date},
         // Days 0, 2 and 9: mean 3.67, t(0.975, 2) * sd / sqrt(3) = 11.74 days either side.
         {"Observations: 3", "Unique Values: 3", "Mean: 1/4/21", "95% CI of Mean: [12/23/20,1/16/21]",
          "Median: 1/3/21", "Root Mean Square: 1/4/21", "Mode: 1/1/21"},
         {"Minimum: 1/1/21", "1st Quartile: 1/2/21", "Median: 1/3/21", "3rd Quartile: 1/6/21",
          "Maximum: 1/10/21", "", "Mid-Range: 1/5/21"},
         // Every third day: ticks 2.3 days apart read as gaps of two and three days.
         86400,
         {"1/3/21", "1/6/21", "1/9/21"}},
        {{"t", {"2021-01-01 10:00", "2021-01-01 10:05", "2021-01-01 10:30"}, VariableType::Date},
         {},
         {"Minimum: 1/1/21, 10:00\u202FAM", "1st Quartile: 1/1/21, 10:02\u202FAM",
          "Median: 1/1/21, 10:05\u202FAM", "3rd Quartile: 1/1/21, 10:17\u202FAM",
          "Maximum: 1/1/21, 10:30\u202FAM", "", "Mid-Range: 10:15\u202FAM"},
         60,
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column.name);
        open({k.column});
        show(k.column.name);
        EXPECT_EQ(page->labelType().text(), "Type: Date / Time");
        if (!k.left.empty()) {
            EXPECT_EQ(left(), k.left);
        }
        EXPECT_EQ(center(), k.center);
        const Lines r = right();
        ASSERT_EQ(r.size(), 2u) << page->textViewRight().text();
        EXPECT_EQ(r[0].rfind("Skew: ", 0), 0u);
        EXPECT_EQ(r[1].rfind("Excess Kurtosis: ", 0), 0u);
        for (const std::string& text :
             {page->textViewLeft().text(), page->textViewCenter().text(), page->textViewRight().text()}) {
            for (const char* absent : {"Standard Deviation", "Variance", "Sum", "Range:", "Coeff"}) {
                if (std::string(absent) == "Range:") {
                    EXPECT_EQ(text.find("\nRange:"), std::string::npos);
                } else {
                    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
                }
            }
        }
        EXPECT_NE(dynamic_cast<CPTTimeFormatter*>(axes(page->graph()).xAxis()->labelFormatter().get()),
                  nullptr);
        EXPECT_FALSE(page->graphViewBox().isHidden());

        // The histogram's ticks stand a whole calendar step apart, counted from midnight, so their dates
        // read as evenly spaced as they stand.
        for (const Idiom& idiom : kIdioms) {
            SCOPED_TRACE(idiom.name);
            show(k.column.name, idiom);
            auto& axis = *axes(page->graph()).xAxis();
            const auto& ticks = axis.majorTickLocations();
            ASSERT_GE(ticks.size(), 3u);
            const double step = ticks[1].toDouble() - ticks[0].toDouble();
            EXPECT_EQ(std::fmod(step, k.unit), 0.0) << step;
            EXPECT_EQ(std::fmod(ticks[0].toDouble(), k.unit), 0.0);
            for (size_t i = 1; i < ticks.size(); ++i)
                EXPECT_EQ(ticks[i].toDouble() - ticks[i - 1].toDouble(), step);
            // Drawn (where the page is scrolled to show it: a chart out of sight is not drawn), so the
            // axis has labelled its ticks.
            const gfx::Image shot = driver->screenshot();
            if (const char* folder = std::getenv("OVRIDA_PICTURES"))
                shot.writePNG(std::string(folder) + "/variable-dates-" + k.column.name + "-" + idiom.name +
                              ".png");
            auto chart = gfx::BitmapContext::pointsContext(page->graphView().bounds().size, 1);
            page->graphView().layer().renderInContext(chart->context());
            if (!k.tickLabels.empty()) {
                std::vector<std::pair<double, std::string>> labels;
                for (const auto& label : axis.axisLabels()) {
                    auto text = std::dynamic_pointer_cast<CPTTextLayer>(label->contentLayer());
                    labels.emplace_back(label->tickLocation().toDouble(),
                                        text && text->text() ? *text->text() : "");
                }
                std::sort(labels.begin(), labels.end());
                Lines texts;
                for (const auto& [at, text] : labels)
                    texts.push_back(text);
                EXPECT_EQ(texts, k.tickLabels);
            }
        }
    }
}

TEST_F(VariableDetailTest, ChangeTypeThroughTheChooserStoresAndReruns) {
    open({{"n", {"1", "2", "2", "3"}}});
    show("n");
    EXPECT_EQ(page->labelType().text(), "Type: Numeric");
    auto* chooser = openTypeChooser();
    ASSERT_NE(chooser, nullptr);
    auto& table = chooser->tableView();
    EXPECT_EQ(table.tag(), 201);
    EXPECT_EQ(chooser->preferredContentSize().width, 200);
    EXPECT_EQ(page->heightForRowAtIndexPath(table, {0, 0}), 50);
    std::vector<std::string> offered;
    offered.reserve(static_cast<std::size_t>(table.numberOfRowsInSection(0)));
    for (int i = 0; i < table.numberOfRowsInSection(0); ++i)
        offered.push_back(page->cellForRowAtIndexPath(table, {0, i})->textLabel().text());
    ASSERT_NE(std::find(offered.begin(), offered.end(), "Categorical"), offered.end());
    const int row = int(std::find(offered.begin(), offered.end(), "Categorical") - offered.begin());
    ui::TableViewCell* cell = table.cellForRowAtIndexPath({0, row});
    ASSERT_NE(cell, nullptr);
    driver->tap(cell);
    host->drain();
    waitShown();
    EXPECT_EQ(page->presentedViewController(), nullptr);
    EXPECT_EQ(columnNamed("n")->type(), 1);
    EXPECT_EQ(page->labelType().text(), "Type: Categorical");
    EXPECT_EQ(left(), (Lines{"Observations: 4", "Unique Values: 3"}));
    EXPECT_TRUE(page->graphViewBox().isHidden());
}

TEST_F(VariableDetailTest, TheTypeChooserShowsEveryTypeOffered) {
    // Numbers, dates and two levels: every type is offered.
    open({{"d", {"2021-03-04", "7", "7", "2021-03-04"}}});
    show("d");
    auto* chooser = openTypeChooser();
    ASSERT_NE(chooser, nullptr);
    auto& table = chooser->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 4);
    // The last one above the pop-over's foot, where two of the four showed.
    EXPECT_GE(table.bounds().height(), table.contentSize().height);
    ui::TableViewCell* last = table.cellForRowAtIndexPath({0, 3});
    ASSERT_NE(last, nullptr);
    EXPECT_LE(last->frame().maxY(), table.bounds().maxY());
}

// A type that cannot read every value asks first, counting them and showing one; Cancel keeps the type.
// Once changed, the page counts the same values everywhere: the observations, the frequency table and its
// shares are of the values that read, as the statistics are.
TEST_F(VariableDetailTest, ChangingToATypeThatCannotReadEveryValueAsksFirst) {
    struct Case {
        ColumnSpec column;
        const char* type;
        const char* title; // "" for no question
        const char* message;
        Lines leftAfter; // the first lines of the left column afterwards (none: not checked)
        std::vector<TableRow> tableAfter;
    };
    const Case cases[] = {
        {{"sepal", {"5,1", "4,9", "5", "6", "5,4", "", "6"}, VariableType::Categorical},
         "Numeric",
         "Change “sepal” to Numeric?",
         "3 of its 6 values cannot be read as numbers with the decimal point “.”, such as “5,1”. They stay "
         "as "
         "they are, but every statistic leaves them out.",
         {"Observations: 3", "Unique Values: 2", "Mean: 5.666667"},
         {{"6", "2 ", "67%", "67%"}, {"5", "1 ", "33%", "100%"}}},
        {{"visit", {"2021-01-05", "soon", "2021-02-01"}, VariableType::Categorical},
         "Date / Time",
         "Change “visit” to Date / Time?",
         "1 of its 3 values cannot be read as a date: “soon”. It stays as it is, but every statistic leaves "
         "it out.",
         {},
         {{"2021-01-05", "1 ", "50%", "50%"}, {"2021-02-01", "1 ", "50%", "100%"}}},
        {{"count", {"1", "2", "2"}, VariableType::Categorical},
         "Numeric",
         "",
         "",
         {},
         {{"2", "2 ", "67%", "67%"}, {"1", "1 ", "33%", "100%"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.name);
        open({c.column});
        model().setMetadataValue(".", "decimalSeparator");
        show(c.column.name);
        const std::string before = page->labelType().text();
        for (const char* answer : {"Cancel", "Change"}) {
            SCOPED_TRACE(answer);
            ASSERT_NE(openTypeChooser(), nullptr);
            ui::View* offered = driver->findByText(c.type);
            ASSERT_NE(offered, nullptr);
            driver->tap(offered);
            host->drain();
            if (*c.title) {
                auto* alert = dynamic_cast<ui::AlertController*>(page->presentedViewController());
                ASSERT_NE(alert, nullptr);
                EXPECT_EQ(alert->title(), c.title);
                EXPECT_EQ(alert->message(), c.message);
                ASSERT_EQ(alert->actions().size(), 2u);
                EXPECT_EQ(alert->actions()[0].style, ui::AlertActionStyle::Cancel);
                ASSERT_TRUE(driver->tapText(answer));
                host->drain();
            }
            waitShown();
            EXPECT_EQ(page->presentedViewController(), nullptr);
            if (*c.title && std::string(answer) == "Cancel") {
                EXPECT_EQ(columnNamed(c.column.name)->variableType(), VariableType::Categorical);
                EXPECT_EQ(page->labelType().text(), before);
                continue;
            }
            EXPECT_EQ(page->labelType().text(), std::string("Type: ") + c.type);
            const Lines shown = left();
            if (!c.leftAfter.empty()) {
                EXPECT_EQ(
                    Lines(shown.begin(), shown.begin() + long(std::min(shown.size(), c.leftAfter.size()))),
                    c.leftAfter);
            }
            EXPECT_EQ(tableRows(), c.tableAfter);
            break;
        }
        // The values themselves are as they were.
        EXPECT_EQ(texts(*columnNamed(c.column.name)), c.column.texts);
    }
}

TEST_F(VariableDetailTest, FilterThroughTheEditorRerunsOverFewerRows) {
    open({kNumbers, {"site", {"north", "south", "north", "south", "north"}}});
    show("x");
    ASSERT_NO_FATAL_FAILURE(
        filterEditor::addFilter(*driver, *host, *page, page->buttonWhere(), "site", "", "north"));
    waitShown();
    EXPECT_EQ(page->presentedViewController(), nullptr);
    ASSERT_EQ(page->wheres()->size(), 1u);
    EXPECT_EQ(page->labelWhere().text(), model().stringForWhereSet(page->whereClauses()));
    EXPECT_NE(page->labelWhere().text(), "No filters");
    // Rows 1, 3 and 5: 1, 3, 100.
    EXPECT_EQ(left()[0], "Observations: 3");
    EXPECT_EQ(center()[0], "Minimum: 1");
    EXPECT_EQ(center()[4], "Maximum: 100");
    // Each level's share is of the three rows counted.
    const auto rows = tableRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].perc, "33%");
    EXPECT_EQ(rows[2].cum, "100%");
}

TEST_F(VariableDetailTest, ItemsOnThePagersBarDisabledWhileARunWaits) {
    open({kNumbers});
    show("x");
    ASSERT_EQ(nav->topViewController()->navigationItem().rightBarButtonItems.size(), 2u);
    EXPECT_EQ(nav->topViewController()->navigationItem().rightBarButtonItems[0], page->shareItem());
    EXPECT_EQ(nav->topViewController()->navigationItem().rightBarButtonItems[1], page->glossaryItem());
    EXPECT_TRUE(page->buttonChangeType().isEnabled());
    // The main queue is not drained: the run's hop waits, and so do the items.
    page->viewWillAppear(false);
    EXPECT_FALSE(page->buttonChangeType().isEnabled());
    EXPECT_FALSE(page->shareItem()->isEnabled());
    waitShown();
    EXPECT_TRUE(page->buttonChangeType().isEnabled());
}

// The main graph is made while the first run computes, out of sight: its view stands empty until the
// result shows, then holds the graph with one bar plot; an appearance again before that result adds none.
TEST_F(VariableDetailTest, TheMainChartStandsEmptyUntilTheFirstResult) {
    open({kNumbers, {"site", {"north", "south", "north", "south", "north"}}});
    for (const char* name : {"x", "site"}) {
        for (const int appearances : {1, 2}) {
            SCOPED_TRACE(std::string(name) +
                         ", appearances before the result: " + std::to_string(appearances));
            makeHost();
            ASSERT_NO_FATAL_FAILURE(makePage(name));
            // The main queue is not drained: the run's result waits.
            for (int i = 0; i < appearances; ++i)
                page->viewWillAppear(false);
            EXPECT_EQ(page->graphView().hostedGraph(), nullptr);
            ASSERT_TRUE(runUntil([&] { return page->results().has_value(); }));
            ASSERT_NE(page->graphView().hostedGraph(), nullptr);
            size_t bars = 0;
            for (const auto& plot : page->graph().allPlots())
                bars += plot->identifier() == foundation::Value("barPlot");
            EXPECT_EQ(bars, 1u);
            waitForBackgroundWork();
            host->drain();
        }
    }
}

// The page begins its run as its views are made, and its first appearance takes that run. One that has
// shown its result already, or that was for another column than the page has when it appears, is not
// taken: the page runs again and shows what its column holds.
TEST_F(VariableDetailTest, TheRunBegunWithTheViewsServesOnlyTheFirstAppearanceOfItsColumn) {
    open({kNumbers, {"site", {"north", "south", "north", "south", "north"}}});
    struct Case {
        const char* name;
        bool resultShownFirst;
        const char* columnWhenShown;
        Lines left;
    };
    const Case cases[] = {
        {"result shown before the page appears", true, "x", {"Observations: 5"}},
        {"column changed before the page appears", false, "site", {"Observations: 5", "Unique Values: 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.reset();
        tabs.reset();
        nav.reset();
        makeHost();
        ASSERT_NO_FATAL_FAILURE(makePage("x"));
        page->view();
        if (c.resultShownFirst) {
            waitForBackgroundWork();
            host->drain();
            ASSERT_TRUE(page->results());
        }
        page->setObjectIDColumn(columnNamed(c.columnWhenShown)->objectID());
        showInTab(page);
        ASSERT_NO_FATAL_FAILURE(waitShown());
        EXPECT_EQ(page->column()->name(), c.columnWhenShown);
        const Lines shown = left();
        ASSERT_GE(shown.size(), c.left.size());
        EXPECT_EQ(Lines(shown.begin(), shown.begin() + std::ptrdiff_t(c.left.size())), c.left);
        EXPECT_TRUE(page->buttonChangeType().isEnabled());
    }
}

TEST_F(VariableDetailTest, PageReleasedMidRunTakesNoResult) {
    open({kNumbers});
    show("x");
    auto other = std::make_shared<VariableDetailViewController>();
    other->setModel(&model());
    other->setObjectIDColumn(columnNamed("x")->objectID());
    other->view();
    other->viewWillAppear(false);
    std::weak_ptr<VariableDetailViewController> weak = other;
    other.reset();
    EXPECT_TRUE(weak.expired());
    waitForBackgroundWork();
    host->drain();
}

TEST_F(VariableDetailTest, GlossaryTermsInOrder) {
    open({kNumbers});
    show("x");
    EXPECT_EQ(
        VariableDetailViewController::glossaryTerms(),
        (std::vector<std::string>{"observations", "levels",   "mean",     "meanCI",     "median", "rms",
                                  "mode",         "sum",      "minimum",  "pc25",       "pc75",   "maximum",
                                  "range",        "midrange", "variance", "varianceCI", "sd",     "sdCI",
                                  "mad",          "coeffvar", "skew",     "kurtosis",   "qqplot"}));
    driver->tap(page->glossaryItem()->view().get());
    host->drain();
    auto* nav = dynamic_cast<ui::NavigationController*>(page->presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto* glossary = dynamic_cast<GlossaryViewController*>(nav->topViewController());
    ASSERT_NE(glossary, nullptr);
    EXPECT_EQ(glossary->terms(), VariableDetailViewController::glossaryTerms());
}

TEST_F(VariableDetailTest, MailSubjectAndAttachmentsNamedAfterTheColumn) {
    open({kNumbers});
    show("x");
    driver->tap(page->shareItem()->view().get());
    host->drain();
    ASSERT_NE(driver->tapText("Email"), nullptr);
    host->drain();
    ASSERT_EQ(mail.sent.size(), 1u);
    EXPECT_EQ(mail.sent[0].subject, "Summary of x");
    ASSERT_EQ(mail.sent[0].attachments.size(), 2u);
    EXPECT_EQ(std::filesystem::path(mail.sent[0].attachments[0]).filename(), "Summary of x.pdf");
    EXPECT_EQ(std::filesystem::path(mail.sent[0].attachments[1]).filename(), "Summary of x.csv");
}

// Save… from the page's share: the summary's PDF and CSV side by side under the name the dialog
// proposes (the summary's own), each the same as the page's export.
TEST_F(VariableDetailTest, SaveWritesTheSummaryAndItsCSVSideBySide) {
    open({kNumbers});
    show("x");
    driver->tap(page->shareItem()->view().get());
    host->drain();
    ASSERT_NE(driver->tapText("Save\u2026"), nullptr);
    ui::TextField* field = nullptr;
    ASSERT_TRUE(runUntil([&] {
        field = dynamic_cast<ui::TextField*>(driver->find("fieldPath"));
        return field && field->isFirstResponder();
    }));
    EXPECT_EQ(std::filesystem::path(field->text()).filename(), "Summary of x.pdf");
    const std::string folder = path("Saved");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(driver->type(folder + "/Summary of x.pdf"));
    ASSERT_TRUE(driver->pressReturn());
    host->drain();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Summary of x.csv", "Summary of x.pdf"}));
    ASSERT_TRUE(page->writeCSVOutputAtPath(path("export.csv")));
    auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(folder + "/Summary of x.csv"), bytes(path("export.csv")));
    EXPECT_NE(renderChecks::pdfText(folder + "/Summary of x.pdf").find("Observations"), std::string::npos);
    EXPECT_EQ(page->presentedViewController(), nullptr);
}

// A disk that takes neither file: the alert says which and why, as a workspace's failure does, and
// the folder holds what it held; mail says why it has nothing to send.
TEST_F(VariableDetailTest, ASummaryTheDiskRefusesIsToldWithItsCause) {
    open({kNumbers});
    show("x");
    const std::string folder = path("Saved");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Summary of x.csv") << "kept";
    auto share = [&](const char* action) {
        driver->tap(page->shareItem()->view().get());
        host->drain();
        ASSERT_NE(driver->tapText(action), nullptr);
        host->drain();
    };
    {
        foundation::faults::Armed full(foundation::faults::Kind::write, 1, EIO, true);
        share("Save\u2026");
        ASSERT_TRUE(runUntil([&] {
            auto* field = dynamic_cast<ui::TextField*>(driver->find("fieldPath"));
            return field && field->isFirstResponder();
        }));
        ASSERT_TRUE(driver->type(folder + "/Summary of x.pdf"));
        ASSERT_TRUE(driver->pressReturn());
        host->drain();
        ASSERT_NE(driver->tapText("Replace"), nullptr);
        host->drain();
        EXPECT_EQ(driver->text("alertTitle"), "Not Saved");
        EXPECT_EQ(driver->text("alertMessage"), "\u201cSummary of x.pdf\u201d could not be saved in \u201c" +
                                                    folder +
                                                    "\u201d: the disk reported an input/output error.");
        ASSERT_NE(driver->tapText("OK"), nullptr);
        host->drain();
        share("Email");
        EXPECT_EQ(driver->text("alertTitle"), "Export Failed");
        EXPECT_EQ(driver->text("alertMessage"),
                  "The report could not be written: the disk reported an input/output error.");
        ASSERT_NE(driver->tapText("OK"), nullptr);
        host->drain();
    }
    EXPECT_TRUE(mail.sent.empty());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Summary of x.csv"});
    std::ifstream kept(folder + "/Summary of x.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "kept");
}

TEST_F(VariableDetailTest, ColumnRemovedWhileShownSaysSo) {
    open({kNumbers, {"y", {"5", "6"}}});
    show("x");
    model().removeColumn(*columnNamed("x"));
    model().saveContext();
    host->drain();
    waitForBackgroundWork();
    host->drain();
    EXPECT_EQ(page->labelName().text(), "This variable was deleted.");
    EXPECT_TRUE(page->tableTopValues().isHidden());
    EXPECT_TRUE(page->graphView().isHidden());
    EXPECT_TRUE(page->textViewLeft().isHidden());
    EXPECT_FALSE(page->shareItem()->isEnabled());
    EXPECT_FALSE(page->buttonChangeType().isEnabled() && !page->buttonChangeType().isHidden());
}

TEST_F(VariableDetailTest, DataThatHoldsLittleEndsNoPage) {
    std::string longLevel(500, 'w');
    struct Case {
        ColumnSpec column;
        std::string firstLine;
        std::optional<std::string> std;
        int bars;
    };
    const Case cases[] = {
        {{"empty", {"", "", ""}, VariableType::Numeric}, "Observations: 0", std::nullopt, 0},
        {{"constant", {"7", "7", "7"}}, "Observations: 3", "Standard Deviation: 0", -1},
        {{"one", {"7"}}, "Observations: 1", "Standard Deviation: NaN", -1},
        {{"long", {longLevel, "b"}, VariableType::Categorical}, "Observations: 2", std::nullopt, 2},
        // Texts typed as dates are summarised as texts: three cells, three bars.
        {{"notdates", {"a", "b", "c"}, VariableType::Date}, "Observations: 3", std::nullopt, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column.name);
        open({k.column});
        show(k.column.name);
        ASSERT_FALSE(left().empty());
        EXPECT_EQ(left()[0], k.firstLine);
        if (k.std) {
            EXPECT_EQ(right()[2], *k.std);
        }
        const auto data = charts();
        if (k.bars >= 0) {
            EXPECT_EQ(data.count("barPlot"), uint64_t(k.bars));
        }
        // A picture of it is drawn, and so is its report.
        EXPECT_TRUE(driver->screenshot().size().width > 0);
        const auto csv = exportCSVLines();
        EXPECT_FALSE(csv.empty());
        exportPDF();
        if (data.numericLike()) {
            auto x = space(page->graph()).xRange();
            EXPECT_GT(x->lengthDouble(), 0);
            EXPECT_TRUE(std::isfinite(x->locationDouble()));
            auto qq = space(page->graphQQ()).yRange();
            EXPECT_GT(qq->lengthDouble(), 0);
        }
    }
}

TEST_F(VariableDetailTest, LongLevelCutInItsCellWholeInTheCSV) {
    const std::string longLevel(500, 'w');
    open({{"g", {longLevel, "b", "b"}, VariableType::Categorical}});
    show("g");
    const auto rows = tableRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value, longLevel);
    const auto csv = exportCSVLines();
    EXPECT_NE(std::find(csv.begin(), csv.end(), longLevel + ",1,0.333333333333333,1"), csv.end());
}

// The slanted names under the bars stand wholly inside the main graph, on the page and on its report,
// at every window size: a long name is shortened with "…" (from its start), a short one stays whole.
TEST_F(VariableDetailTest, LevelNamesUnderTheBarsStayInsideTheGraph) {
    const LongLevelNames names;
    const auto& levels = names.levels;
    open({{"group", names.cells(), VariableType::Categorical}});
    // The graph drawn (which places its labels) into a picture to look at.
    auto expectInside = [&](CPTXYGraph& graph, const std::string& picture) {
        ASSERT_TRUE(graph.imageOfLayer().writePNG(renderChecks::scratchPath(picture + ".png")));
        auto& x = *axes(graph).xAxis();
        ASSERT_EQ(x.axisLabels().size(), levels.size());
        for (const auto& label : x.axisLabels()) {
            const auto* text = dynamic_cast<const CPTTextLayer*>(label->contentLayer().get());
            ASSERT_NE(text, nullptr);
            expectNameWithin(graph, graph.bounds(), *text,
                             levels.at(size_t(label->tickLocation().toDouble())));
        }
        const auto shownOf = [&](size_t tick) {
            for (const auto& label : x.axisLabels())
                if (label->tickLocation().toDouble() == double(tick))
                    return dynamic_cast<const CPTTextLayer&>(*label->contentLayer()).text().value_or("");
            return std::string();
        };
        EXPECT_EQ(shownOf(1), "short");
        EXPECT_EQ(shownOf(3), "b");
        EXPECT_NE(shownOf(2), names.endless);
    };
    for (const Idiom& screen : kEveryWindow) {
        SCOPED_TRACE(screen.name);
        show("group", screen);
        const std::string picture = std::string("variable-detail-level-names-") + screen.name;
        // The bars in sight (a phone shows them under the table).
        page->scrollMain()->setContentOffset({0, page->graphView().frame().minY() - 40}, false);
        host->drain();
        ASSERT_TRUE(driver->saveScreenshot(renderChecks::scratchPath(picture + ".png")));
        {
            SCOPED_TRACE("page");
            expectInside(page->graph(), picture + "-bars");
        }
        SCOPED_TRACE("report");
        expectInside(page->makeOutputController()->graph(), picture + "-report-bars");
    }
}

namespace {

// Twelve levels, most frequent first, named as answers are: some long, some short.
struct ManyLevelNames {
    std::vector<std::string> levels{"the first answer",
                                    "gamma",
                                    "a very long answer indeed",
                                    "delta",
                                    "epsilon one",
                                    "zeta",
                                    "the seventh",
                                    "theta and more",
                                    "iota",
                                    "kappa kappa",
                                    "lambda",
                                    "mu and nu"};
    std::vector<std::string> cells() const {
        std::vector<std::string> out;
        for (size_t k = 0; k < levels.size(); ++k)
            out.insert(out.end(), levels.size() + 1 - k, levels[k]);
        return out;
    }
};

// A text layer's corners in the graph's coordinates: a slanted label's box is no upright rectangle.
std::vector<gfx::Point> cornersIn(CPTXYGraph& graph, const CPTTextLayer& text) {
    const gfx::Rect b = text.bounds();
    std::vector<gfx::Point> corners;
    for (const gfx::Point p : {gfx::Point{b.minX(), b.minY()}, gfx::Point{b.maxX(), b.minY()},
                               gfx::Point{b.maxX(), b.maxY()}, gfx::Point{b.minX(), b.maxY()}})
        corners.push_back(graph.convertPointFromLayer(p, &text));
    return corners;
}

// Whether two convex outlines share more than an edge: no side of either separates them.
bool outlinesOverlap(const std::vector<gfx::Point>& a, const std::vector<gfx::Point>& b) {
    for (const auto* outline : {&a, &b}) {
        for (size_t i = 0; i < outline->size(); ++i) {
            const gfx::Point p = (*outline)[i], q = (*outline)[(i + 1) % outline->size()];
            const double nx = q.y - p.y, ny = p.x - q.x;
            auto extent = [&](const std::vector<gfx::Point>& points) {
                auto [low, high] = std::minmax_element(points.begin(), points.end(), [&](auto u, auto v) {
                    return u.x * nx + u.y * ny < v.x * nx + v.y * ny;
                });
                return std::pair{low->x * nx + low->y * ny, high->x * nx + high->y * ny};
            };
            const auto [aLow, aHigh] = extent(a);
            const auto [bLow, bHigh] = extent(b);
            const double slack = 1e-6 * std::hypot(nx, ny);
            if (aHigh <= bLow + slack || bHigh <= aLow + slack)
                return false;
        }
    }
    return true;
}

} // namespace

// Where the bars stand close (a phone's page, the least windows, the report) the slanted names under
// them never cross: each is shortened with "…" to the room its neighbours leave, keeping at least three
// characters, and where even that has no room only every k-th name shows, from the first bar. A wide
// page shows them all, again after its window was narrower. Each window is drawn into a picture to look at.
TEST_F(VariableDetailTest, LevelNamesUnderTheBarsNeverCross) {
    const ManyLevelNames names;
    open({{"answer", names.cells(), VariableType::Categorical}});
    std::vector<std::string> levels; // the bars' levels: the most frequent, then the others together
    // Answers the step between two shown names, in bars.
    auto expectApart = [&](CPTXYGraph& graph, const std::string& picture) -> size_t {
        EXPECT_TRUE(graph.imageOfLayer().writePNG(renderChecks::scratchPath(picture + ".png")));
        std::map<size_t, const CPTTextLayer*> shown;
        for (const auto& label : axes(graph).xAxis()->axisLabels()) {
            const auto* text = dynamic_cast<const CPTTextLayer*>(label->contentLayer().get());
            EXPECT_NE(text, nullptr);
            if (text)
                shown[size_t(label->tickLocation().toDouble())] = text;
        }
        EXPECT_FALSE(shown.empty());
        if (shown.empty())
            return size_t(0);
        // The first bar named, then every k-th to the last that steps reach.
        const size_t k = shown.size() > 1 ? std::next(shown.begin())->first : levels.size();
        EXPECT_EQ(shown.begin()->first, 0u);
        for (size_t tick = 0; tick < levels.size(); tick += k)
            EXPECT_EQ(shown.count(tick), 1u) << "tick " << tick;
        EXPECT_EQ(shown.size(), (levels.size() + k - 1) / k);
        std::vector<std::vector<gfx::Point>> outlines;
        for (const auto& [tick, text] : shown) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            const std::string name = levels.at(tick);
            const std::string drawn = expectNameWithin(graph, graph.bounds(), *text, name);
            if (drawn != name) {
                // At least three characters before the "…".
                EXPECT_GE(drawn.size(), 3 + std::string("…").size());
            }
            outlines.push_back(cornersIn(graph, *text));
            if (outlines.size() > 1) {
                EXPECT_FALSE(outlinesOverlap(outlines[outlines.size() - 2], outlines.back()));
            }
        }
        return k;
    };
    struct Case {
        Idiom window;
        bool everyName; // every bar named on the page
    };
    const Case cases[] = {{kEveryWindow[0], true},
                          {kEveryWindow[1], false},
                          {kEveryWindow[2], false},
                          {kEveryWindow[3], false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.name);
        show("answer", c.window);
        levels = charts().levels();
        ASSERT_GT(levels.size(), 6u);
        const std::string picture = std::string("variable-detail-many-levels-") + c.window.name;
        page->scrollMain()->setContentOffset({0, page->graphView().frame().minY() - 40}, false);
        host->drain();
        ASSERT_TRUE(driver->saveScreenshot(renderChecks::scratchPath(picture + ".png")));
        {
            SCOPED_TRACE("page");
            const size_t k = expectApart(page->graph(), picture + "-bars");
            EXPECT_EQ(k == 1, c.everyName) << "every " << k << "th name";
        }
        SCOPED_TRACE("report");
        expectApart(page->makeOutputController()->graph(), picture + "-report-bars");
    }
    // The wide page's window made narrow, then wide again: the names are fitted again each time, and
    // those left out come back whole.
    show("answer", kEveryWindow[0]);
    levels = charts().levels();
    host->window().setFrame({0, 0, 375, 667});
    host->drain();
    {
        SCOPED_TRACE("narrowed");
        EXPECT_GT(expectApart(page->graph(), "variable-detail-many-levels-narrowed"), 1u);
    }
    host->window().setFrame({0, 0, 1024, 768});
    host->drain();
    SCOPED_TRACE("widened again");
    EXPECT_EQ(expectApart(page->graph(), "variable-detail-many-levels-widened"), 1u);
}

// The pie and its slice labels stand wholly within the pie's graph, on the page and on its report, at
// every window size: a name that would reach past the graph's side is shortened with "…" (from its
// start), a short one stays whole, and a graph too low for the pie and its labels has a smaller pie.
TEST_F(VariableDetailTest, SliceLabelsStayWithinTheGraphsWidth) {
    const LongLevelNames names;
    const auto& levels = names.levels;
    open({{"group", names.cells(), VariableType::Categorical}});
    auto expectWithin = [&](CPTXYGraph& graph, double pieRadius, const std::string& picture) {
        // Drawn (which places the labels) into a picture to look at.
        ASSERT_TRUE(graph.imageOfLayer().writePNG(renderChecks::scratchPath(picture + ".png")));
        auto pie =
            std::dynamic_pointer_cast<CPTPieChart>(graph.plotWithIdentifier(foundation::Value("piePlot")));
        ASSERT_NE(pie, nullptr);
        ASSERT_TRUE(pie->labelAnnotations());
        const auto& annotations = *pie->labelAnnotations();
        ASSERT_EQ(annotations.size(), levels.size());
        std::vector<std::string> shown;
        for (size_t i = 0; i < annotations.size(); ++i) {
            ASSERT_NE(annotations[i], nullptr);
            const auto* text = dynamic_cast<const CPTTextLayer*>(annotations[i]->contentLayer().get());
            ASSERT_NE(text, nullptr);
            // Within the pie plot, which draws only inside its own bounds, labels included.
            shown.push_back(expectNameWithin(graph, graph.convertRectFromLayer(pie->bounds(), pie.get()),
                                             *text, levels[i]));
        }
        // The pie itself within the plot area, as large as the page asks where that fits.
        const gfx::Rect area = graph.convertRectFromLayer(graph.plotAreaFrame()->plotArea()->bounds(),
                                                          graph.plotAreaFrame()->plotArea().get());
        EXPECT_LE(2 * pie->pieRadius(), std::min(area.width(), area.height()));
        EXPECT_GT(pie->pieRadius(), 0);
        if (area.height() >= 2 * (pieRadius + 40)) {
            EXPECT_EQ(pie->pieRadius(), pieRadius);
        }
        EXPECT_EQ(shown[1], "short");
        EXPECT_EQ(shown[3], "b");
        EXPECT_NE(shown[2], names.endless);
    };
    for (const Idiom& screen : kEveryWindow) {
        SCOPED_TRACE(screen.name);
        show("group", screen);
        const std::string picture = std::string("variable-detail-slice-labels-") + screen.name;
        {
            SCOPED_TRACE("page");
            expectWithin(page->graphQQ(), page->pieRadius(), picture);
        }
        SCOPED_TRACE("report");
        auto report = page->makeOutputController();
        expectWithin(report->graphQQ(), report->pieRadius(), picture + "-report");
    }
}

// The slice labels stand apart, off the pie and within the pie plot, on the page and on its report, at
// every window size: thin neighbouring slices' labels stand one above another on their side of the pie.
TEST_F(VariableDetailTest, SliceLabelsNeitherOverlapNorLeaveThePlot) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, size_t>> levels; // each level's name and count
    };
    std::vector<std::pair<std::string, size_t>> many{{"level 0", 400}, {"level 1", 250}, {"level 2", 150}};
    for (size_t k = 3; k < 50; ++k)
        many.push_back({"level " + std::to_string(k), k < 20 ? 3 : 1});
    const LongLevelNames names;
    std::vector<std::pair<std::string, size_t>> longNames;
    for (size_t k = 0; k < names.levels.size(); ++k)
        longNames.push_back({names.levels[k], 5 - k});
    const Case cases[] = {
        {"a few big slices and many thin ones", many},
        {"two levels", {{"yes", 3}, {"no", 2}}},
        {"one level", {{"only", 4}}},
        {"long names", longNames},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        open({{"group", cellsOf(k.levels), VariableType::Categorical}});
        for (const Idiom& screen : kEveryWindow) {
            SCOPED_TRACE(screen.name);
            show("group", screen);
            // The pie's slices: the most frequent levels, the tenth "Others" where there are more.
            const std::vector<std::string> levels = charts().levels();
            ASSERT_EQ(levels.size(), std::min<size_t>(k.levels.size(), 10));
            std::string picture = "variable-detail-slice-labels-apart-" + k.name + "-" + screen.name;
            std::replace(picture.begin(), picture.end(), ' ', '-');
            {
                SCOPED_TRACE("page");
                EXPECT_EQ(expectSliceLabelsApart(page->graphQQ(), levels, picture), levels.size());
            }
            SCOPED_TRACE("report");
            EXPECT_EQ(
                expectSliceLabelsApart(page->makeOutputController()->graphQQ(), levels, picture + "-report"),
                levels.size());
        }
        // The report's file: the words drawn over the pie's graph, its labels' words, stand apart.
        auto report = page->makeOutputController();
        auto& pieView = report->graphViewQQ();
        const gfx::Rect pieRect = report->view().convertRectFromView(pieView.bounds(), &pieView);
        const auto words = renderChecks::pdfWords(exportPDF());
        std::vector<renderChecks::PdfWord> overPie;
        for (const auto& word : words)
            if (pieRect.contains(gfx::Point{word.box().midX(), word.box().midY()}))
                overPie.push_back(word);
        EXPECT_GE(overPie.size(), charts().levels().size());
        for (size_t a = 0; a < overPie.size(); ++a)
            for (size_t b = a + 1; b < overPie.size(); ++b)
                EXPECT_FALSE(overPie[a].box().intersects(overPie[b].box()))
                    << overPie[a].text << " over " << overPie[b].text;
    }
}

// A pie graph too low for all the labels of a side of the pie leaves out those of its smallest slices,
// and shows them all again once it is tall enough.
TEST_F(VariableDetailTest, SliceLabelsOfTheSmallestSlicesLeftOutWhereASideHasNoRoom) {
    // One slice takes nearly all the pie; the labels of the nine thin ones stand on its right.
    std::vector<std::pair<std::string, size_t>> counts{{"most", 900}};
    for (size_t k = 1; k <= 9; ++k)
        counts.push_back({"thin " + std::to_string(k), 10 - k});
    open({{"group", cellsOf(counts), VariableType::Categorical}});
    show("group");
    const std::vector<std::string> levels = charts().levels();
    ASSERT_EQ(levels.size(), counts.size());
    CPTXYGraph& graph = page->graphQQ();
    const gfx::Rect tall = graph.frame();
    graph.setFrame({tall.origin, {tall.width(), 120}});
    variableDetailCharts::fitSliceLabels(graph, levels, page->pieRadius());
    const size_t shown = expectSliceLabelsApart(graph, levels, "variable-detail-slice-labels-left-out");
    EXPECT_GE(shown, 3u);
    EXPECT_LT(shown, levels.size());
    graph.setFrame(tall);
    variableDetailCharts::fitSliceLabels(graph, levels, page->pieRadius());
    EXPECT_EQ(expectSliceLabelsApart(graph, levels, "variable-detail-slice-labels-back"), levels.size());
}

TEST_F(VariableDetailTest, ProvisionalTextsFromTheColumnsCache) {
    struct Case {
        ColumnSpec column;
        Lines left, center;
    };
    const Case cases[] = {
        // The cache's extremes at seven digits, in the locale's grouping.
        {{"n", {"1234.56789", "-0.5", "3"}},
         {"Observations: 3", "Unique Values: 3", "", "", "", "", "", "", "", "", "", ""},
         {"Minimum: -0.5", "", "", "", "Maximum: 1,234.568", "", ""}},
        {{"d", {"2021-01-01", "2021-01-10"}, VariableType::Date},
         {"Observations: 2", "Unique Values: 2", "", "", "", "", "", "", "", "", "", ""},
         {"Minimum: 1/1/21", "", "", "", "Maximum: 1/10/21", "", ""}},
        {{"g", {"a", "b", "a"}, VariableType::Categorical},
         {"Observations: 3", "Unique Values: 2", "", "", "", "", "", "", "", "", "", ""},
         {"", "", "", "", "", "", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column.name);
        open({k.column});
        show(k.column.name);
        page->displayInitial();
        EXPECT_EQ(left(), k.left);
        EXPECT_EQ(center(), k.center);
        EXPECT_EQ(right(), (Lines{"", "", ""}));
        EXPECT_FALSE(page->buttonChangeType().isEnabled());
        EXPECT_FALSE(page->shareItem()->isEnabled());
    }
}

TEST_F(VariableDetailTest, AHundredThousandDistinctNumbers) {
    std::vector<std::string> texts;
    for (int i = 1; i <= 100000; ++i)
        texts.push_back(std::to_string(i));
    open({{"big", texts}});
    show("big");
    EXPECT_EQ(left()[0], "Observations: 100,000");
    const auto rows = tableRows();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.back().value, "Others");
    EXPECT_EQ(rows.back().cum, "100%");
    const auto data = charts();
    EXPECT_EQ(data.count("qqplot"), 100000u);
    // The engine's histogram of ten bins on rounded bounds: every value in one bar.
    double total = 0;
    for (uint64_t i = 0; i < data.count("barPlot"); ++i)
        total += recordOf(data, "barPlot", CPTBarPlotFieldBarTip, i);
    EXPECT_EQ(total, 100000);
}

// The y axis titles stand beyond the widest y label and inside their graph, and the box plot lines up
// with the histogram above it: counts of tens of thousands, large numbers and dates are wider than the
// charts' least room for their labels.
TEST_F(VariableDetailTest, AxisTitlesStandClearOfTheirLabels) {
    std::vector<std::string> levels(50000, "common");
    std::fill(levels.begin(), levels.begin() + 10000, "rare");
    const ColumnSpec columns[] = {
        {"level", levels, VariableType::Categorical},
        {"d", {"2021-01-01", "2021-01-03", "2021-01-10"}, VariableType::Date},
        {"t", {"2021-01-01 10:00", "2021-01-01 10:05", "2021-01-01 10:30"}, VariableType::Date},
        {"big", {"1500000", "2500000", "3600000", "1200000", "2200000"}, VariableType::Numeric},
        {"small", {"1", "2", "3", "4", "100"}, VariableType::Numeric},
    };
    for (const ColumnSpec& column : columns) {
        SCOPED_TRACE(column.name);
        open({column});
        show(column.name);
        ASSERT_TRUE(driver->saveScreenshot(
            renderChecks::scratchPath("variable-detail-titles-" + column.name + ".png")));
        const bool numbers = charts().numericLike();
        std::vector<CPTXYGraph*> graphs{&page->graph()};
        if (numbers)
            graphs.push_back(&page->graphQQ());
        for (CPTXYGraph* graph : graphs) {
            graph->layoutIfNeeded();
            auto& y = *axes(*graph).yAxis();
            SCOPED_TRACE(y.title().value_or("?"));
            const std::string chart = graph == &page->graph() ? "main" : "qq";
            ASSERT_TRUE(graph->imageOfLayer().writePNG(
                renderChecks::scratchPath("variable-detail-titles-" + column.name + "-" + chart + ".png")));
            ASSERT_NE(y.axisTitle(), nullptr);
            const auto& titleLayer = y.axisTitle()->contentLayer();
            const gfx::Rect title = graph->convertRectFromLayer(titleLayer->bounds(), titleLayer.get());
            EXPECT_GE(title.origin.x, 0) << "inside the graph";
            EXPECT_GE(y.titleOffset(), 35);
            ASSERT_FALSE(y.axisLabels().empty());
            for (const auto& label : y.axisLabels()) {
                const auto& layer = label->contentLayer();
                ASSERT_NE(layer, nullptr);
                const auto* text = dynamic_cast<const CPTTextLayer*>(layer.get());
                SCOPED_TRACE(text ? text->text().value_or("") : "");
                const gfx::Rect frame = graph->convertRectFromLayer(layer->bounds(), layer.get());
                EXPECT_FALSE(frame.intersects(title));
                EXPECT_GT(frame.minX(), title.maxX());
            }
        }
        if (numbers) {
            EXPECT_EQ(page->graphBox().plotAreaFrame()->paddingLeft(),
                      page->graph().plotAreaFrame()->paddingLeft());
            EXPECT_EQ(page->graphBox().plotAreaFrame()->paddingRight(),
                      page->graph().plotAreaFrame()->paddingRight());
        }
    }
}

// The page clips each chart to its frame, so that a chart scrolled out of sight costs nothing to draw:
// that must hide nothing, so each chart of each kind of column, drawn unclipped with room around it,
// leaves that room blank.
// The frequency table follows the statistics the page shows, in every window: on a narrow page the texts
// stand one above the other, and those a level variable does not show leave no gap.
TEST_F(VariableDetailTest, TheFrequencyTableFollowsTheStatisticsShown) {
    const ColumnSpec columns[] = {
        {"number", {"1.5", "2", "2", "7.25", "9"}, VariableType::Numeric},
        {"level", {"a", "b", "b", "c"}, VariableType::Categorical},
    };
    for (const Idiom& idiom : kEveryWindow) {
        SCOPED_TRACE(idiom.name);
        for (const ColumnSpec& column : columns) {
            SCOPED_TRACE(column.name);
            open({column});
            show(column.name, idiom);
            double bottom = 0;
            std::vector<gfx::Rect> shown;
            for (ui::TextView* text :
                 {&page->textViewLeft(), &page->textViewCenter(), &page->textViewRight()})
                if (!text->isHidden()) {
                    for (const gfx::Rect& other : shown)
                        EXPECT_FALSE(other.intersects(text->frame())) << text->text();
                    shown.push_back(text->frame());
                    bottom = std::max(bottom, text->frame().maxY());
                }
            EXPECT_EQ(shown.size(), column.type == VariableType::Numeric ? 3u : 1u);
            const double gap = page->labelFreqTable().frame().minY() - bottom;
            EXPECT_GE(gap, 0);
            EXPECT_LE(gap, 24);
        }
    }
}

TEST_F(VariableDetailTest, EveryChartDrawsWithinItsFrame) {
    std::vector<std::string> numbers, levels, days;
    for (int i = 0; i < 60; ++i) {
        numbers.push_back(std::to_string(i * 1.5 + (i % 7) * 40000.25));
        levels.push_back(std::string(i % 3 ? "a level with a rather long name " : "short ") +
                         std::to_string(i % 13));
        days.push_back(std::to_string(1700000000 + i * 86400 * 3));
    }
    numbers.push_back("-250000");
    const ColumnSpec columns[] = {
        {"number", numbers, VariableType::Numeric},
        {"level", levels, VariableType::Categorical},
        {"binary", {"yes", "no", "yes", "yes"}, VariableType::Binary},
        {"day", days, VariableType::Date},
    };
    constexpr int kRoom = 40;
    for (const Idiom& idiom : kIdioms) {
        for (const ColumnSpec& column : columns) {
            SCOPED_TRACE(column.name);
            open({column});
            show(column.name, idiom);
            for (CPTGraphHostingView* view :
                 {&page->graphView(), &page->graphViewBox(), &page->graphViewQQ()}) {
                SCOPED_TRACE(view->identifier());
                EXPECT_TRUE(view->clipsToBounds());
                if (view->isHidden() || !view->hostedGraph())
                    continue;
                const gfx::Size size = view->bounds().size;
                auto bitmap =
                    gfx::BitmapContext::pointsContext({size.width + 2 * kRoom, size.height + 2 * kRoom}, 1);
                bitmap->context().translateCTM(kRoom, kRoom);
                view->setClipsToBounds(false);
                view->layer().renderInContext(bitmap->context());
                view->setClipsToBounds(true);
                const gfx::Image image = bitmap->takeImage();
                int outside = 0, inside = 0;
                for (int y = 0; y < image.pixelHeight(); ++y)
                    for (int x = 0; x < image.pixelWidth(); ++x) {
                        const bool within = x >= kRoom && y >= kRoom &&
                                            x < kRoom + int(std::ceil(size.width)) &&
                                            y < kRoom + int(std::ceil(size.height));
                        if (image.pixel(x, y).alpha > 0)
                            ++(within ? inside : outside);
                    }
                EXPECT_GT(inside, 0);
                EXPECT_EQ(outside, 0);
            }
        }
    }
}
