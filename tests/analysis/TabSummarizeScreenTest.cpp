// The grouped-summary screen on workspaces made for each test: its charts with 3 and with 20 groups and
// long level names (what each plot draws, the level names cut and turned to stay readable, the legend and
// the table inside the window), on a pad and a phone, and its report read back with poppler's tools
// (texts, pages, vectors only). The pictures are left in the scratch folder for a reader.
#include "analysis/FitScreenParts.h"
#include "analysis/TabSummarizeViewController.h"
#include "plot/graph/CPTLegend.h"
#include "plot/graph/CPTTextLayer.h"
#include "tests/RenderChecks.h"
#include "tests/analysis/AnalysisScreenFixture.h"
#include "tests/analysis/ReportReading.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>

namespace {

// `groups` levels of long names ("Northern coastal district number 1", ...), each with `per` values
// y = level + row / 10; the last level's rows hold no value of y.
std::vector<ColumnSpec> districts(int groups, int per) {
    std::vector<std::string> names, values;
    for (int g = 0; g < groups; ++g)
        for (int i = 0; i < per + g % 3; ++i) {
            names.push_back("Northern coastal district number " + std::to_string(g + 1));
            values.push_back(g + 1 == groups ? "" : std::to_string(g + 1) + "." + std::to_string(i));
        }
    return {{"district", names, VariableType::Categorical}, {"y", values, VariableType::Numeric}};
}

class TabSummarizeTest : public AnalysisScreenTest<TabSummarizeViewController> {
  protected:
    void open(const std::vector<ColumnSpec>& columns, bool density) {
        openAnalysis(columns, "Summaries by Group", AnalysisType::GroupSummary, "y", "district");
        analysis->setTwoWayPercDisplay(density ? 1 : 0);
        model().saveContext();
    }
    void waitShown() override {
        ASSERT_TRUE(runUntil([&] { return screen->labelInterpret().text() != "Calculating..."; }));
        waitForBackgroundWork();
        host->drain();
    }
    std::string picture(const std::string& name) {
        std::string file = renderChecks::scratchPath(name + ".png");
        EXPECT_TRUE(driver->saveScreenshot(file));
        std::cout << "picture: " << file << "\n";
        return file;
    }
    // The window scrolled to the chart (with the segment above it), then its picture.
    std::string pictureOfChart(const std::string& name) {
        ui::ScrollView& scroll = *screen->scrollMain();
        const double top = screen->segmentChart().frame().origin.y - 8;
        const double most = std::max(0.0, scroll.contentSize().height - scroll.bounds().height());
        scroll.setContentOffset({0, std::clamp(top, 0.0, most)}, false);
        host->drain();
        std::string file = picture(name);
        scroll.setContentOffset({0, 0}, false);
        host->drain();
        return file;
    }
    // The report's pages as PNGs beside the PDF, for a reader.
    void keepReport(const std::string& pdf, const std::string& name) {
        const std::string prefix = renderChecks::scratchPath(name);
        renderChecks::runCommand("pdftoppm -png -r 72 " + renderChecks::shellQuoted(pdf) + " " +
                                 renderChecks::shellQuoted(prefix));
        std::filesystem::copy_file(pdf, prefix + ".pdf", std::filesystem::copy_options::overwrite_existing);
        std::cout << "report: " << prefix << ".pdf and its pages " << prefix << "-N.png\n";
    }
    std::vector<std::string> xLabels() {
        std::vector<std::string> out;
        for (const auto& label : fitparts::axesOf(screen->graph()).xAxis()->axisLabels())
            if (auto* text = dynamic_cast<CPTTextLayer*>(label->contentLayer().get()); text && text->text())
                out.push_back(*text->text());
        return out;
    }
    // A view's frame in the window.
    static ui::Rect inWindow(ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); }
};

TEST_F(TabSummarizeTest, TwentyGroupsOfLongNamesStayReadableOnPadAndPhone) {
    for (const Idiom& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        // 21 districts: 19 kept, "Others" last; the 21st has no values but is merged.
        open(districts(21, 3), false);
        show(idiom);
        ASSERT_TRUE(screen->graphData().result);
        const auto& groups = screen->graphData().result->summary;
        ASSERT_EQ(groups.size(), 20u);
        EXPECT_EQ(groups.back().level, "Others");
        // Every group's name under its box, cut in its middle so that the districts' numbers stay, and
        // turned.
        const auto labels = xLabels();
        ASSERT_EQ(labels.size(), 20u);
        for (size_t k = 0; k + 1 < groups.size(); ++k)
            EXPECT_EQ(labels[k], "Northern…number " + groups[k].level.substr(33));
        EXPECT_EQ(labels.back(), "Others");
        EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), 20u);
        for (const auto& label : fitparts::axesOf(screen->graph()).xAxis()->axisLabels())
            EXPECT_NE(label->rotation(), 0);
        // Six pieces, each with a record per group.
        for (const auto& plot : screen->graph().allPlots())
            EXPECT_EQ(plot->cachedDataCount(), 20u) << plot->identifier().string();
        const ui::Rect chart = inWindow(screen->viewGraph());
        EXPECT_LE(chart.maxX(), idiom.screen.width);
        EXPECT_LE(inWindow(screen->tableResults()).maxX(), idiom.screen.width);
        picture(std::string("group-summary-20-box-table-") + idiom.name);
        pictureOfChart(std::string("group-summary-20-box-") + idiom.name);

        // Density curves: one per group with values (district 21 has none), a legend entry each, the
        // legend within the chart.
        analysis->setTwoWayPercDisplay(1);
        screen->viewWillAppear(false);
        waitShown();
        const auto withValues =
            std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g.obs > 0; });
        EXPECT_EQ(withValues, 19);
        ASSERT_EQ(screen->graph().allPlots().size(), size_t(withValues));
        auto legend = screen->graph().legend();
        ASSERT_NE(legend, nullptr);
        const auto bounds = legend->frame();
        EXPECT_GE(bounds.origin.x, 0);
        EXPECT_LE(bounds.origin.x + bounds.size.width, screen->viewGraph().bounds().width());
        EXPECT_LE(bounds.size.height, screen->viewGraph().bounds().height() / 2);
        pictureOfChart(std::string("group-summary-20-density-") + idiom.name);
        // The legend's room goes with the curves: the box plots again at their own height.
        const double withLegend = screen->viewGraph().bounds().height();
        analysis->setTwoWayPercDisplay(0);
        screen->viewWillAppear(false);
        waitShown();
        EXPECT_LT(screen->viewGraph().bounds().height(), withLegend);
        EXPECT_EQ(screen->viewGraph().bounds().height(), 320);
    }
}

TEST_F(TabSummarizeTest, TwentyColoursAndNoMarkForAGroupWithoutValues) {
    std::set<std::tuple<int, int, int>> colours;
    for (size_t k = 0; k < 20; ++k) {
        const gfx::Color c = TabSummarizeViewController::colorOfGroup(k);
        colours.insert({int(c.red * 20), int(c.green * 20), int(c.blue * 20)});
    }
    EXPECT_EQ(colours.size(), 20u);

    // Three districts, the third without values (and the most rows, so first): listed with its count 0,
    // no box and no curve.
    open(districts(3, 4), true);
    show();
    const auto& groups = screen->graphData().result->summary;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].level, "Northern coastal district number 3");
    EXPECT_EQ(groups[0].obs, 0u);
    EXPECT_EQ(screen->graph().allPlots().size(), 2u) << "a curve for each group with values";
    EXPECT_EQ(screen->graph().legend()->allPlots().size(), 2u);
    pictureOfChart("group-summary-3-density-pad");
    analysis->setTwoWayPercDisplay(0);
    screen->viewWillAppear(false);
    waitShown();
    auto source = screen->graph().allPlots().front()->dataSource();
    ASSERT_NE(source, nullptr);
    auto& box = *screen->graph().allPlots().front();
    ASSERT_EQ(box.identifier().string(), "topBox");
    EXPECT_TRUE(std::isnan(source->doubleForPlot(box, 1, 0).value_or(NAN)));
    EXPECT_TRUE(std::isfinite(source->doubleForPlot(box, 1, 1).value_or(NAN)));
    pictureOfChart("group-summary-3-box-pad");
}

// The report: the test and the chart chosen on the first page, the table under them in 12-point rows of
// 20 points, in two bands (the count, mean and spread, then the five numbers) that fit the page; a long
// table goes on over a second page. Vectors only.
TEST_F(TabSummarizeTest, TheReportRepeatsTheChosenChartAndRunsOnOverPages) {
    struct Case {
        int groups;
        bool density;
        int pages;
    };
    for (const Case c : {Case{3, false, 1}, Case{3, true, 1}, Case{21, false, 2}, Case{21, true, 2}}) {
        const std::string name =
            "group-summary-report-" + std::to_string(c.groups) + (c.density ? "-density" : "-box");
        SCOPED_TRACE(name);
        open(districts(c.groups, 3), c.density);
        show();
        const std::string pdf = exportPDF(name + ".pdf");
        keepReport(pdf, name);
        const auto info = renderChecks::pdfInfo(pdf);
        EXPECT_EQ(info.pages, c.pages);
        EXPECT_TRUE(renderChecks::pdfImages(pdf).empty());
        auto output = std::dynamic_pointer_cast<TabSummarizeViewController>(screen->makeOutputController());
        ASSERT_NE(dynamic_cast<TabSummarizeViewController_PDF*>(output.get()), nullptr);
        EXPECT_EQ(output->isBox(), !c.density);
        const auto bands = output->bands();
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_EQ(bands[0], (std::vector<size_t>{0, 1, 2}));
        EXPECT_EQ(bands[1], (std::vector<size_t>{3, 4, 5, 6, 7}));
        EXPECT_LE(20 + 146 + 5 * 71, 612 - 20);
        const std::string text = reportReading::squeezed(renderChecks::pdfText(pdf));
        for (const std::string expected : {"Summaries of y by district", "Degrees of freedom:"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        // Both bands' headers, each with its "Level".
        const auto words = renderChecks::pdfWords(pdf);
        auto count = [&](const std::string& word) {
            return std::count_if(words.begin(), words.end(), [&](const auto& w) { return w.text == word; });
        };
        EXPECT_EQ(count("Level"), 2);
        for (const std::string title : {"Obs", "Minimum", "25%", "Median", "75%", "Maximum"})
            EXPECT_EQ(count(title), 1) << title;
        EXPECT_NE(text.find(c.density ? "Density Curves of y by district" : "Box Plots of y by district"),
                  std::string::npos);
        // Each group's row in both bands: the last group's level twice in the table (the chart's level
        // names, turned or in the legend, may read otherwise).
        if (c.groups > 20) {
            EXPECT_EQ(screen->graphData().result->summary.size(), 20u);
            EXPECT_GE(count("Others"), 2);
        }
    }
}

} // namespace
