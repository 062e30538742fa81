// The grouped-summary screen as a user reaches it: groups.csv (R's mtcars with a few derived columns)
// imported, "New Analysis", "Summaries by Group", both variables chosen, filters set through the editor,
// the chart switched, and the report mailed; the table, the test and the CSV against R's aov, tapply and
// quantile (tests/fixtures/analyses/screen-group-summary.R and .out), and the analysis reopened from the
// list with its chart.
#include "analysis/FitScreenParts.h"
#include "analysis/TabSummarizeViewController.h"
#include "plot/graph/CPTTextLayer.h"
#include "tests/analysis/AnalysisRoad.h"
#include "tests/analysis/GroupSummaryReference.h"
#include "tests/analysis/ReportReading.h"

#include <cmath>

namespace {

using groupSummaryReference::Summary;

using analysisRoad::numberText;

// A number as the table writes it.
std::string seven(double x) {
    return std::isfinite(x) ? Model::stringFromNumber(x, 7) : std::string();
}

class TabSummarizeRoad : public AnalysisRoad {
  protected:
    bool waitForSummary() { return waitForResult("labelInterpret"); }

    TabSummarizeViewController* screen() { return dynamic_cast<TabSummarizeViewController*>(shownScreen()); }

    // The table's rows as they show, band after band: the level (or "Level"), then each column's text.
    std::vector<Fields> tableRows() {
        std::vector<Fields> rows;
        ui::TableView& table = screen()->tableResults();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
            ui::TableViewCell* cell = table.cellForRowAtIndexPath({0, r});
            if (!cell)
                continue;
            Fields row;
            for (int i = 0; i <= 8; ++i) {
                auto* label = dynamic_cast<ui::Label*>(
                    cell->contentView().viewWithTag(TabSummarizeViewController::kTagCell + i));
                if (!label || label->isHidden())
                    break;
                std::string text = driver->text(label);
                // The level keeps a blank from its border, the numbers one from theirs.
                if (!text.empty() && text.front() == ' ')
                    text.erase(0, 1);
                if (!text.empty() && text.back() == ' ')
                    text.pop_back();
                row.push_back(text);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The rows of the one band a pad shows, from R's figures: the header, then per group its level, count,
    // mean, sd and five numbers as the table writes them.
    static std::vector<Fields> expectedRows(const Summary& r) {
        std::vector<Fields> rows{
            {"Level", "Obs", "Mean", "Std Dev", "Minimum", "25%", "Median", "75%", "Maximum"}};
        for (const auto& g : r.groups) {
            Fields row{g.level, std::to_string(int(g.values[0]))};
            for (size_t i = 1; i < 8; ++i)
                row.push_back(i < g.values.size() ? seven(g.values[i]) : "");
            rows.push_back(row);
        }
        return rows;
    }

    void tapSegment(ui::SegmentedControl& segment, int index) {
        const ui::Rect r = segment.convertRectToView(segment.rectForSegment(size_t(index)), nullptr);
        driver->tapAt({r.midX(), r.midY()});
        host->drain();
    }

    // The significant digits of a number's text ("0.0455" has 3, "4.550000000000001" 16).
    static size_t significantDigits(const std::string& text) {
        std::string digits;
        for (char c : text.substr(0, text.find_first_of("eE")))
            if (c >= '0' && c <= '9')
                digits += c;
        digits.erase(0, digits.find_first_not_of('0'));
        return digits.size();
    }

    // The CSV's table against R: each group's level and count exactly, its numbers to 1e-9 relative, with
    // no more than 15 significant digits (the last bits of the arithmetic are noise; R's write.csv writes
    // 15); where `asR`, the very texts R writes. Then F, both degrees of freedom and p.
    void expectCSVAgainstR(const Report& report, const Summary& r, bool asR = false) {
        const auto& csv = report.csv;
        auto head = std::find(
            csv.begin(), csv.end(),
            Fields{"Level", "Obs", "Mean", "Std Dev", "Minimum", "25%", "Median", "75%", "Maximum"});
        ASSERT_NE(head, csv.end());
        for (size_t k = 0; k < r.groups.size(); ++k) {
            const auto& line = *(head + 1 + std::ptrdiff_t(k));
            const auto& g = r.groups[k];
            SCOPED_TRACE(g.level);
            ASSERT_EQ(line.size(), 9u);
            EXPECT_EQ(line[0], g.level);
            EXPECT_EQ(line[1], std::to_string(int(g.values[0])));
            for (size_t i = 1; i < 8; ++i) {
                if (i >= g.values.size() || std::isnan(g.values[i])) {
                    EXPECT_EQ(line[i + 1], "") << i;
                    continue;
                }
                EXPECT_NEAR(std::stod(line[i + 1]), g.values[i], 1e-9 * std::max(1.0, std::fabs(g.values[i])))
                    << i;
                EXPECT_LE(significantDigits(line[i + 1]), 15u) << line[i + 1];
                if (asR) {
                    EXPECT_EQ(line[i + 1], g.texts[i]) << i;
                }
            }
        }
        auto number = [&](const std::string& name) {
            auto line = std::find_if(csv.begin(), csv.end(),
                                     [&](const Fields& f) { return f.size() == 2 && f[0] == name; });
            return line == csv.end() ? NAN : std::stod((*line)[1]);
        };
        EXPECT_NEAR(number("F") / r.F, 1, 1e-9);
        EXPECT_EQ(number("Degrees of freedom between groups"), r.dfBetween);
        EXPECT_EQ(number("Degrees of freedom within groups"), r.dfWithin);
        EXPECT_NEAR(number("p") / r.p, 1, 1e-6);
    }

    const std::map<std::string, Summary> reference = groupSummaryReference::read();
};

TEST_F(TabSummarizeRoad, FromNewAnalysisToTheMailedReportAgainstR) {
    openApp();
    importFixture("groups.csv");
    // The chooser offers the grouped summary after the two-way table.
    showAnalysisTab();
    driver->tap(analysesList()->newAnalysisItem()->view().get());
    host->advance(1);
    auto* chooser = dynamic_cast<NewAnalysisViewController*>(analysisTab().topViewController());
    ASSERT_NE(chooser, nullptr);
    std::vector<std::string> kinds;
    for (const auto& kind : chooser->kinds())
        kinds.push_back(kind.title);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"Two way table", "Summaries by Group", "Correlation",
                                        "Linear Regression Model", "Logistic Regression Model",
                                        "Hypothesis Test of Means", "Hypothesis Test of Proportions"}));

    auto* shown = newAnalysis<TabSummarizeViewController>("Summaries by Group");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(text("labelInterpret"), "Choose a variable to summarise.");
    // What can be summarised: numbers, dates and 0/1 variables; grouped by: any variable.
    const auto summarisable = offeredColumns("buttonLeft");
    for (const std::string name : {"mpg", "serviced", "tested mpg"})
        EXPECT_NE(std::find(summarisable.begin(), summarisable.end(), name), summarisable.end()) << name;
    for (const std::string name : {"trans", "make"})
        EXPECT_EQ(std::find(summarisable.begin(), summarisable.end(), name), summarisable.end()) << name;
    pickVariables("buttonLeft", {"mpg"});
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(text("labelInterpret"), "Choose a variable to group by.");
    pickVariables("buttonRight", {"trans"});
    ASSERT_TRUE(waitForSummary());

    const Summary& r = reference.at("mpg by trans");
    EXPECT_EQ(text("labelSingleTitle"), "Summaries of mpg by trans");
    EXPECT_EQ(tableRows(), expectedRows(r));
    EXPECT_EQ(text("labelF"), "F = " + numberText(r.F) + ", p < 0.001***");
    EXPECT_EQ(text("labelDF"), "Degrees of freedom: 1 between groups, 30 within groups");
    EXPECT_EQ(text("labelInterpret"), "Mean of mpg is significantly different by trans");
    // Box plots by default: six pieces, a box per group.
    auto* summary = screen();
    EXPECT_EQ(summary->segmentChart().selectedSegmentIndex(), 0);
    EXPECT_EQ(text("labelChart"), "Box Plots of mpg by trans");
    EXPECT_EQ(summary->graph().allPlots().size(), 6u);
    screenshot("group-summary-road-box-pad");

    // "Density" is stored and draws one curve per group with a legend.
    tapSegment(summary->segmentChart(), 1);
    ASSERT_TRUE(waitForSummary());
    summary = screen();
    EXPECT_EQ(summary->analysis()->twoWayPercDisplay(), 1);
    EXPECT_EQ(text("labelChart"), "Density Curves of mpg by trans");
    ASSERT_EQ(summary->graph().allPlots().size(), 2u);
    EXPECT_NE(summary->graph().legend(), nullptr);
    screenshot("group-summary-road-density-pad");

    Report report = emailReport();
    EXPECT_EQ(report.message.subject, "Summaries of mpg by trans");
    ASSERT_GE(report.csv.size(), 12u);
    EXPECT_EQ(report.csv[0], (Fields{"Summaries of mpg by trans"}));
    EXPECT_EQ(report.csv[2], (Fields{"Filters:", ""}));
    expectCSVAgainstR(report, r);
    const std::string pdfText = reportReading::squeezed(report.pdfText());
    for (const std::string& expected :
         {std::string("Summaries of mpg by trans"), "F = " + numberText(r.F) + ", p < 0.001***",
          std::string("Degrees of freedom: 1 between groups, 30 within groups"),
          std::string("Density Curves of mpg by trans"),
          std::string("automatic 19 " + seven(r.groups[0].values[1])), std::string("Maximum")})
        EXPECT_NE(pdfText.find(expected), std::string::npos) << expected;
    // The chart is drawn in vectors: the page holds no image.
    EXPECT_TRUE(renderChecks::pdfImages(report.pdf).empty());
    EXPECT_EQ(renderChecks::pdfInfo(report.pdf).pages, 1);
    std::cout << "report: " << report.pdf << "\n";

    // Reopened from the list: the density curves again.
    host->advance(1);
    showAnalysisTab();
    analysisTab().popToRootViewControllerAnimated(false);
    host->drain();
    ASSERT_TRUE(tapRow(analysesList()->tableView(), "mpg, trans"));
    host->advance(1);
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(screen()->segmentChart().selectedSegmentIndex(), 1);
    EXPECT_EQ(screen()->graph().allPlots().size(), 2u);
    EXPECT_EQ(text("labelF"), "F = " + numberText(r.F) + ", p < 0.001***");
}

// Each kind of summary the screen makes, against R through the mailed CSV: the groups' order, counts and
// figures, F, both degrees of freedom and p.
TEST_F(TabSummarizeRoad, SummariesOfEveryKindAgainstR) {
    struct Filter {
        std::string column, op, constant;
    };
    struct Case {
        std::string reference, left, right;
        std::vector<Filter> filters;
        std::string interpretation;
        std::string file = "groups.csv";
        bool asR = false; // the CSV's texts are R's own (no last digit falls either way between the two)
    };
    const Case cases[] = {
        // Numeric levels in numeric order (50, 100, ..., 300); two groups of one value have no sd.
        {"mpg by hp band (numeric levels)",
         "mpg",
         "hp band",
         {},
         "Mean of mpg is significantly different by hp band"},
        // 0/1 values: the means are the proportions of 1, the sds sqrt(m (1 - m)), F is aov's.
        {"am by cyl (binary)", "am", "cyl", {}, "Proportion of am is significantly different by cyl"},
        // One car in each of the two highest bands: one value has no sd, 0/1 or not.
        {"am by hp band (binary, groups of one car)",
         "am",
         "hp band",
         {},
         "Proportion of am is significantly different by hp band"},
        // 22 makes: the 19 most frequent (ties by name), then "Others".
        {"mpg by make (more than 20 levels)",
         "mpg",
         "make",
         {},
         "Mean of mpg is significantly different by make"},
        {"mpg by trans where cyl is not 6",
         "mpg",
         "trans",
         {{"cyl", "≠", "6"}},
         "Mean of mpg is significantly different by trans"},
        // The six-cylinder cars have no tested mpg: their group shows its count 0 and blanks.
        {"tested mpg by cyl (six-cylinder cars without values)",
         "tested mpg",
         "cyl",
         {},
         "Mean of tested mpg is significantly different by cyl"},
        // R's PlantGrowth: the medians of trt1 and ctrl are 4.55 and 5.155 in the CSV, where the doubles
        // are 4.550000000000001 and 5.154999999999999.
        {"weight by group (medians 4.55 and 5.155)",
         "weight",
         "group",
         {},
         "Mean of weight is significantly different by group",
         "PlantGrowth.csv",
         true},
    };
    openApp();
    std::string imported;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        if (c.file != imported) {
            importFixture(c.file);
            imported = c.file;
            // The variable editor's choice: am holds 0 and 1, which the import takes for numbers.
            if (c.file == "groups.csv")
                setColumnType("am", VariableType::Binary);
        }
        ASSERT_NE(newAnalysis<TabSummarizeViewController>("Summaries by Group"), nullptr);
        pickVariables("buttonLeft", {c.left});
        pickVariables("buttonRight", {c.right});
        for (const auto& f : c.filters)
            addFilter(f.column, f.op, f.constant);
        ASSERT_TRUE(waitForSummary());
        const Summary& r = reference.at(c.reference);
        EXPECT_EQ(tableRows(), expectedRows(r));
        EXPECT_EQ(text("labelInterpret"), c.interpretation);
        EXPECT_EQ(text("labelDF"), "Degrees of freedom: " + std::to_string(int(r.dfBetween)) +
                                       " between groups, " + std::to_string(int(r.dfWithin)) +
                                       " within groups");
        Report report = emailReport();
        expectCSVAgainstR(report, r, c.asR);
        if (!c.filters.empty()) {
            ASSERT_GE(report.csv.size(), 3u);
            EXPECT_EQ(report.csv[2][0], "Filters:");
            EXPECT_NE(report.csv[2][1].find("cyl"), std::string::npos);
        }
        screenshot("group-summary-" + c.left + "-by-" + c.right + "-pad");
        std::filesystem::copy_file(
            report.pdf, renderChecks::scratchPath("group-summary-" + c.left + "-by-" + c.right + ".pdf"),
            std::filesystem::copy_options::overwrite_existing);
    }
}

// A date variable: its figures as dates (the spread in days) on screen and in the CSV, and the value axis
// of both charts labelled with dates.
TEST_F(TabSummarizeRoad, DatesShowAsDates) {
    openApp();
    importFixture("groups.csv");
    ASSERT_NE(newAnalysis<TabSummarizeViewController>("Summaries by Group"), nullptr);
    pickVariables("buttonLeft", {"serviced"});
    pickVariables("buttonRight", {"trans"});
    ASSERT_TRUE(waitForSummary());
    const Summary& r = reference.at("serviced by trans (seconds since 1970, UTC)");
    // R: as.POSIXct of the means and quantiles (UTC): automatic 2022-11-15 08:50, 2022-07-27, 2022-10-06,
    // 2022-11-01, 2022-12-25, 2023-05-23, sd 70.04 days; manual 2022-10-13 09:13, 2022-06-21, 2022-09-07,
    // 2022-09-30, 2022-12-02, 2023-01-23, sd 71.72 days (three digits of days: 70 and 71.7).
    const std::vector<Fields> rows{
        {"Level", "Obs", "Mean", "Std Dev", "Minimum", "25%", "Median", "75%", "Maximum"},
        {"automatic", "19", "11/15/22", "70 days", "7/27/22", "10/6/22", "11/1/22", "12/25/22", "5/23/23"},
        {"manual", "13", "10/13/22", "71.7 days", "6/21/22", "9/7/22", "9/30/22", "12/2/22", "1/23/23"}};
    EXPECT_EQ(tableRows(), rows);
    EXPECT_EQ(text("labelF"), "F = " + numberText(r.F) + ", p = " + numberText(r.p));
    EXPECT_EQ(text("labelInterpret"), "Mean of serviced is not significantly different by trans");
    auto dateLabels = [&](CPTAxis& axis) {
        std::vector<std::string> texts;
        axis.relabel();
        for (const auto& label : axis.axisLabels())
            if (auto* layer = dynamic_cast<CPTTextLayer*>(label->contentLayer().get());
                layer && layer->text())
                texts.push_back(*layer->text());
        return texts;
    };
    auto isDate = [](const std::string& t) { return std::count(t.begin(), t.end(), '/') == 2; };
    const auto boxLabels = dateLabels(*fitparts::axesOf(screen()->graph()).yAxis());
    ASSERT_FALSE(boxLabels.empty());
    for (const auto& t : boxLabels)
        EXPECT_TRUE(isDate(t)) << t;
    screenshot("group-summary-dates-box-pad");
    Report report = emailReport();
    auto automatic = std::find_if(report.csv.begin(), report.csv.end(),
                                  [](const Fields& f) { return !f.empty() && f[0] == "automatic"; });
    ASSERT_NE(automatic, report.csv.end());
    EXPECT_EQ(*automatic, rows[1]);
    EXPECT_NEAR(std::stod(std::find_if(report.csv.begin(), report.csv.end(),
                                       [](const Fields& f) { return f.size() == 2 && f[0] == "F"; })
                              ->at(1)) /
                    r.F,
                1, 1e-9);

    tapSegment(screen()->segmentChart(), 1);
    ASSERT_TRUE(waitForSummary());
    const auto densityLabels = dateLabels(*fitparts::axesOf(screen()->graph()).xAxis());
    ASSERT_FALSE(densityLabels.empty());
    for (const auto& t : densityLabels)
        EXPECT_TRUE(isDate(t)) << t;
    screenshot("group-summary-dates-density-pad");
}

// What keeps the test from being made is said, in place of the reading; the groups' figures still show.
TEST_F(TabSummarizeRoad, MessagesInPlaceOfTheTest) {
    openApp();
    importFixture("groups.csv");
    ASSERT_NE(newAnalysis<TabSummarizeViewController>("Summaries by Group"), nullptr);
    pickVariables("buttonLeft", {"mpg"});
    pickVariables("buttonRight", {"trans"});
    addFilter("trans", "=", "manual");
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(text("labelInterpret"), "Fewer than two groups of trans have values of mpg under the filters.");
    EXPECT_TRUE(screen()->labelF().isHidden());
    ASSERT_EQ(tableRows().size(), 2u);
    EXPECT_EQ(tableRows()[1][0], "manual");
    EXPECT_EQ(tableRows()[1][1], "13");

    // Two groups of one car each (hp 264 and 335): no spread within the groups.
    ASSERT_NE(newAnalysis<TabSummarizeViewController>("Summaries by Group"), nullptr);
    pickVariables("buttonLeft", {"mpg"});
    pickVariables("buttonRight", {"hp band"});
    addFilter("hp band", "≥", "250");
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(text("labelInterpret"),
              "The test cannot be made: every group has a single value, so there is no "
              "spread within the groups to compare the means with.");
    EXPECT_EQ(text("labelDF"), "Degrees of freedom: 1 between groups, 0 within groups");
    EXPECT_TRUE(screen()->labelF().isHidden());

    // A summarised variable whose type changed to one that holds no numbers to summarise.
    setColumnType("mpg", VariableType::Categorical);
    screen()->viewWillAppear(false);
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(text("labelInterpret"),
              "mpg is not numeric, a date or binary: choose a variable to summarise.");
    EXPECT_TRUE(screen()->tableResults().isHidden());
}

TEST_F(TabSummarizeRoad, OnAPhoneTheTableWrapsIntoBands) {
    openApp(kIdioms[1]);
    importFixture("groups.csv");
    ASSERT_NE(newAnalysis<TabSummarizeViewController>("Summaries by Group"), nullptr);
    pickVariables("buttonLeft", {"mpg"});
    pickVariables("buttonRight", {"trans"});
    ASSERT_TRUE(waitForSummary());
    const Summary& r = reference.at("mpg by trans");
    const auto wide = expectedRows(r);
    // Each band repeats the levels; together they hold every column of the wide table.
    const auto rows = tableRows();
    ASSERT_EQ(rows.size() % 3, 0u);
    std::vector<Fields> joined(3);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t c = 0; c < rows[i].size(); ++c)
            if (c > 0 || i < 3)
                joined[i % 3].push_back(rows[i][c]);
    EXPECT_EQ(joined, wide);
    ui::TableView& table = screen()->tableResults();
    const ui::Rect frame = table.convertRectToView(table.bounds(), nullptr);
    EXPECT_LE(frame.maxX(), 375);
    screenshot("group-summary-road-phone");
    Report report = emailReport();
    expectCSVAgainstR(report, r);
}

} // namespace
