// The variable detail page's CSV lines and PDF report: line by line for numbers, dates and a binary
// column, the shares of a filtered page, and the report page's texts, size, table rows and vectors.
#include "tests/RenderChecks.h"
#include "tests/analysis/ReportReading.h"
#include "tests/analysis/VariableDetailFixture.h"

#include <cmath>

using namespace variableDetailTest;

namespace {

// Five values whose sum is 110, so the mean is 22; the one outlier, 100, keeps the mean far from
// the median of 3. Each report test below shares this column.
const ColumnSpec kReportNumbers{"x", {"1", "2", "3", "4", "100"}};

// Whole-line equality: a line that only starts with the text does not count.
bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_F(VariableDetailTest, CSVOfNumbersLineByLine) {
    open({kReportNumbers});
    show("x");
    const Lines csv = exportCSVLines();
    ASSERT_GE(csv.size(), 20u);
    // With no filter, the "Filters:" field is empty and a blank line follows it; Mean is 110 / 5 =
    // 22, written without decimals.
    const Lines head{"Variable,x",     "Filters:,",       "",       "Type,Numeric",
                     "Observations,5", "Unique Values,5", "Mean,22"};
    EXPECT_EQ(Lines(csv.begin(), csv.begin() + long(head.size())), head);
    // R: sprintf("%.17g", sd(c(1, 2, 3, 4, 100)))
    ASSERT_EQ(csv[7].rfind("Standard Deviation,", 0), 0u) << csv[7];
    // The digits written for the deviation are not pinned, so the value is read back and compared
    // at a relative 1e-12.
    const double sd = std::stod(csv[7].substr(std::string("Standard Deviation,").size()));
    EXPECT_NEAR(sd, 43.617656975128774, 43.617656975128774 * 1e-12);
    const Lines rest{"Minimum,1",
                     "1st Quartile,2",
                     "Median,3",
                     "3rd Quartile,4",
                     "Maximum,100",
                     "",
                     "Value,Observations,%,cum. %"};
    // csv[8] to csv[14]: the rest of the statistics, a blank line and the frequency table's
    // header.
    EXPECT_EQ(Lines(csv.begin() + 8, csv.begin() + 15), rest);
    // 15 lines of head and statistics plus one table row for each of the five distinct values.
    EXPECT_EQ(csv.size(), 20u);
    // Each value is 1 of 5 rows, a share of 0.2; a cumulative 0.6 puts 2 in the table's third row,
    // and 1 puts 4 in its last.
    EXPECT_TRUE(contains(csv, "2,1,0.2,0.6"));
    EXPECT_TRUE(contains(csv, "4,1,0.2,1"));
}

TEST_F(VariableDetailTest, CSVOfDatesAndOfABinaryColumn) {
    struct Case {
        ColumnSpec column;
        Lines head;
    };
    const Case cases[] = {
        // Dates are written with their time of day, so days 0, 2 and 9 have a mean of day 3 at 4 PM; the
        // comma between date and time quotes the field.
        {{"d", {"2021-01-01", "2021-01-03", "2021-01-10"}, VariableType::Date},
         {"Variable,d", "Filters:,", "", "Type,Date / Time", "Observations,3", "Unique Values,3",
          "Mean,\"1/4/21, 4:00\u202FPM\"", "Minimum,\"1/1/21, 12:00\u202FAM\"",
          "1st Quartile,\"1/2/21, 12:00\u202FAM\"", "Median,\"1/3/21, 12:00\u202FAM\"",
          "3rd Quartile,\"1/6/21, 12:00\u202FPM\"", "Maximum,\"1/10/21, 12:00\u202FAM\"", "",
          "Value,Observations,%,cum. %"}},
        // Values minutes apart keep their minutes.
        {{"t", {"2021-01-01 10:00", "2021-01-01 10:05", "2021-01-01 10:30"}, VariableType::Date},
         {"Variable,t", "Filters:,", "", "Type,Date / Time", "Observations,3", "Unique Values,3",
          "Mean,\"1/1/21, 10:11\u202FAM\"", "Minimum,\"1/1/21, 10:00\u202FAM\"",
          "1st Quartile,\"1/1/21, 10:02\u202FAM\"", "Median,\"1/1/21, 10:05\u202FAM\"",
          "3rd Quartile,\"1/1/21, 10:17\u202FAM\"", "Maximum,\"1/1/21, 10:30\u202FAM\"", ""}},
        // R: p <- 3/4; sqrt(p * (1 - p))
        {{"s", {"yes", "no", "yes", "yes"}, VariableType::Binary},
         {"Variable,s", "Filters:,", "", "Type,Binary", "Observations,4", "Unique Values,2", "Mean,0.75",
          "Standard Deviation,0.433012701892219", "", "Value,Observations,%,cum. %", "yes,3,0.75,0.75",
          "no,1,0.25,1"}},
    };
    // Each case opens a workspace of its own, since open() names every file after a new count.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column.name);
        open({k.column});
        show(k.column.name);
        const Lines csv = exportCSVLines();
        // Asserted first, so that the slice below stays within the lines read.
        ASSERT_GE(csv.size(), k.head.size());
        EXPECT_EQ(Lines(csv.begin(), csv.begin() + long(k.head.size())), k.head);
    }
}

TEST_F(VariableDetailTest, CSVOfAFilteredPageSharesOfItsRows) {
    open({kReportNumbers, {"site", {"north", "south", "north", "south", "north"}}});
    show("x");
    // The filter goes straight into the page's where set; viewWillAppear then starts a rerun, and
    // waitShown awaits it.
    page->wheres()->insert(
        std::make_shared<WhereClauseObj>(columnNamed("site")->num(), FilterEqual, "north"));
    page->viewWillAppear(false);
    waitShown();
    const Lines csv = exportCSVLines();
    ASSERT_GE(csv.size(), 2u);
    // The filter line holds the model's own text for the page's where set, and that text is not
    // empty.
    EXPECT_EQ(csv[1], "Filters:," + model().stringForWhereSet(page->whereClauses()));
    EXPECT_NE(csv[1], "Filters:,");
    // Rows 1, 3 and 5 are north, holding 1, 3 and 100; each share, 1/3, is written to 15
    // significant digits.
    EXPECT_TRUE(contains(csv, "Observations,3"));
    // Each of 1, 3 and 100 once among three rows.
    EXPECT_TRUE(contains(csv, "1,1,0.333333333333333,0.333333333333333"));
    // A cumulative 1 puts 3 in the table's last row.
    EXPECT_TRUE(contains(csv, "3,1,0.333333333333333,1"));
}

TEST_F(VariableDetailTest, ReportPageOfNumbers) {
    open({kReportNumbers});
    show("x");
    const std::string pdf = exportPDF();
    // A copy for a reader to look at.
    std::filesystem::copy_file(pdf, renderChecks::scratchPath("variable-detail-report.pdf"),
                               std::filesystem::copy_options::overwrite_existing);
    // One page, its histogram, box and QQ plot vectors.
    EXPECT_TRUE(reportReading::oneLetterPageOfVectors(pdf));
    const std::string text = renderChecks::pdfText(pdf);
    for (const char* shown : {"Variable: x", "Type: Numeric", "Most Frequent Values", "Observations: 5",
                              "Mean: 22", "Maximum: 100", "Range: 99", "Variance: 1,902.5",
                              "Standard Deviation: 43.61766", "Excess Kurtosis: 0.2467165"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
    // The table's rows 15 points apart: the cumulative shares 40 %, 60 % and 80 % of three rows in turn.
    const auto words = renderChecks::pdfWords(pdf);
    // The five distinct values each hold a fifth, so the cumulative shares 40%, 60% and 80% fall
    // on the second, third and fourth rows.
    const auto* forty = renderChecks::findWord(words, "40%");
    const auto* sixty = renderChecks::findWord(words, "60%");
    const auto* eighty = renderChecks::findWord(words, "80%");
    ASSERT_TRUE(forty && sixty && eighty);
    // The later row's yMin is the larger, so y grows down the page in these word boxes.
    EXPECT_NEAR(sixty->yMin - forty->yMin, 15, 0.5);
    EXPECT_NEAR(eighty->yMin - sixty->yMin, 15, 0.5);
}

TEST_F(VariableDetailTest, ReportOfAnEmptyColumnHoldsPlaceholders) {
    // A numeric column of empty cells only; the second column, y, holds numbers.
    open({{"empty", {"", "", ""}, VariableType::Numeric}, {"y", {"1", "2", "3"}}});
    show("empty");
    const Lines csv = exportCSVLines();
    ASSERT_FALSE(csv.empty());
    // With no values the table has no rows, so its header line ends the CSV.
    EXPECT_EQ(csv.back(), "Value,Observations,%,cum. %");
    const std::string text = renderChecks::pdfText(exportPDF());
    EXPECT_NE(text.find("Variable: empty"), std::string::npos);
    EXPECT_NE(text.find("Observations: 0"), std::string::npos);
}

TEST_F(VariableDetailTest, PrintSendsTheReportToTheChosenPrinter) {
    // The default printer is Lab while the test picks Office, so the job's printer must be the one
    // chosen on the sheet, not the default.
    print.names = {"Office", "Lab"};
    print.defaultName = "Lab";
    open({kReportNumbers});
    show("x");
    driver->tap(page->shareItem()->view().get());
    host->drain();
    ASSERT_NE(driver->tapText("Print"), nullptr);
    host->drain();
    driver->tapText("Office");
    driver->tapText("Print");
    host->drain();
    // Printing dismisses whatever the page presented.
    EXPECT_EQ(page->presentedViewController(), nullptr);
    ASSERT_EQ(print.printedJobs.size(), 1u);
    const auto& job = print.printedJobs[0];
    EXPECT_EQ(job.options.documentName, "Ovrida");
    EXPECT_EQ(job.options.printerName, "Office");
    // The job's page box is 612 x 792 points, US Letter.
    EXPECT_EQ(job.pageBox, (gfx::Rect{0, 0, 612, 792}));
    const std::string printed = path("printed.pdf");
    // The recorded job is replayed into a new PDF of the same page box, so its drawn text can be
    // read.
    auto context = gfx::makePDFContext(printed, {0, 0, 612, 792});
    job.draw(*context);
    // The file is complete only once finish succeeds, and pdfText reads it after that.
    ASSERT_TRUE(context->finish());
    const std::string text = renderChecks::pdfText(printed);
    EXPECT_NE(text.find("Variable: x"), std::string::npos) << text;
    EXPECT_NE(text.find("Mean: 22"), std::string::npos) << text;
}
