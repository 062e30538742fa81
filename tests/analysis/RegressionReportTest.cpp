// The regression screen's report and CSV: the page's texts, table rows and colours read back with
// poppler's tools, a dropped regressor's note on the page and its "nan" in the CSV, and a fit without
// coefficients.
#include "tests/RenderChecks.h"
#include "tests/analysis/RegressionFixture.h"
#include "tests/analysis/ReportReading.h"

#include <cmath>

using namespace regressionTest;
using namespace reportReading;

namespace {

// Eight observations: y rises with x1 and x2, while same holds the single value 4 in every row,
// which the dropped-regressor test relies on.
const std::vector<ColumnSpec> kFit{{"y", {"1", "3", "5", "9", "8", "12", "10", "15"}},
                                   {"x1", {"0", "1", "2", "3", "4", "5", "6", "7"}},
                                   {"x2", {"2", "1", "4", "3", "6", "5", "8", "9"}},
                                   {"same", {"4", "4", "4", "4", "4", "4", "4", "4"}}};

} // namespace

// The report is exported once and read back as text, as positioned words and as pixels, so layout,
// content and colour are each checked against the same page.
TEST_F(RegressionTest, ReportHoldsTheResultsOnOneLetterPage) {
    open(kFit, "y", {"x1", "x2"});
    show();
    const std::string pdf = exportPDF();
    ASSERT_TRUE(oneLetterPageOfVectors(pdf));

    const auto& result = *screen->graphData().result;
    const std::string text = squeezed(renderChecks::pdfText(pdf));
    const std::string equation = squeezed(screen->textViewEquation().text());
    const std::string interpretation = squeezed(screen->textViewInterpret().text());
    // RMSE is formatted from the fit's own result rather than a fixed number, so the check follows
    // whatever the screen computed.
    for (const std::string& line :
         {std::string("Linear Regression Model"), std::string("Linear regression model for variable y"),
          std::string("Filters:"), std::string("Obs = 8"),
          "RMSE = " + Model::stringFromNumberOfTypeWithSigDigits(*result.rmse, 3, 8), equation,
          interpretation, std::string("Histogram of Residuals"), std::string("Residuals vs Fitted"),
          std::string("Legend for significance")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin: " << text;
    // Screen-only controls must not reach the report.
    for (const std::string control : {"Choose Variable", "Add / Change", "Add All", "Right-click a variable"})
        EXPECT_EQ(text.find(control), std::string::npos) << control;

    // The five titles on one line over the rows, which lie 20 points apart.
    const auto words = wordsOf(pdf);
    // The titles are found as single words, since the page text is split into words.
    const auto* coefficient = renderChecks::findWord(words, "Coefficient");
    const auto* significance = renderChecks::findWord(words, "Significance");
    const auto* err = renderChecks::findWord(words, "Err");
    ASSERT_TRUE(coefficient && significance && err);
    // A row's name: the word in the row-header column below the titles (the equation names them too).
    auto rowName = [&](const std::string& name) -> const renderChecks::PdfWord* {
        for (const auto& w : words)
            if (w.text == name && w.yMin > coefficient->yMin && w.xMax < coefficient->xMin)
                return &w;
        return nullptr;
    };
    const auto* x1 = rowName("x1");
    const auto* x2 = rowName("x2");
    const auto* constant = rowName("Constant");
    ASSERT_TRUE(x1 && x2 && constant);
    EXPECT_NEAR(coefficient->yMin, significance->yMin, 0.5);
    EXPECT_NEAR(coefficient->yMin, err->yMin, 0.5);
    // Page y grows downward here, so x1, x2 and Constant lie in that order, each 20 points below
    // the one before.
    EXPECT_NEAR(x2->yMin - x1->yMin, 20, 0.5);
    EXPECT_NEAR(constant->yMin - x2->yMin, 20, 0.5);

    // The table: the row header and five columns wide, a direct child of the page, never red.
    auto output = std::dynamic_pointer_cast<RegressionViewController>(screen->makeOutputController());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->tableResults().superview(), &output->view());
    // The row header of 147 plus five columns of 85 gives 572 points, within the 612-point width.
    EXPECT_DOUBLE_EQ(output->tableResults().frame().width(), 147 + 5 * 85);
    EXPECT_DOUBLE_EQ(output->header().frame().width(), 147 + 5 * 85);
    const ui::Rect header = output->header().frame();
    const ui::Rect table = output->tableResults().frame();
    // At 612 pixels wide the page has one pixel per point, so the frames below index pixels
    // directly.
    const gfx::Image page = rasterize(pdf, "regression-page");
    ASSERT_EQ(page.pixelWidth(), 612);
    // The region runs from the header's top to the table's bottom; requiring over 100 drawn pixels
    // makes the zero red count meaningful rather than a blank area.
    const auto inks =
        inksIn(page, int(table.minX()), int(header.minY()), int(table.maxX()), int(table.maxY()));
    EXPECT_EQ(inks.red, 0);
    EXPECT_GT(inks.drawn, 100);
    // Every chart lies on the page.
    for (ui::View* chart :
         {static_cast<ui::View*>(&output->hostGraph()), static_cast<ui::View*>(&output->hostGraphRight())}) {
        // A letter page is 612 by 792 points.
        EXPECT_LE(chart->frame().maxY(), 792);
        EXPECT_LE(chart->frame().maxX(), 612);
    }
}

TEST_F(RegressionTest, DroppedRegressorShowsItsNoteOnThePageAndNanInTheCSV) {
    open(kFit, "y", {"x1", "same"});
    show();
    const std::string text = squeezed(renderChecks::pdfText(exportPDF()));
    EXPECT_NE(text.find("Variable dropped because it has only one value."), std::string::npos) << text;
    EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
    auto output = std::dynamic_pointer_cast<RegressionViewController>(screen->makeOutputController());
    ASSERT_TRUE(output);
    // Rows come in the order x1, same, Constant, so the dropped regressor is row 1: note shown,
    // five cells empty.
    const auto rows = tableRows(*output);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].noteShown);
    EXPECT_EQ(rows[1].cells, std::vector<std::string>(5, ""));

    // seen fails the test if no CSV line starts with same, which the loop alone would let pass.
    bool seen = false;
    for (const auto& line : exportCSVLines()) {
        const auto got = fields(line);
        if (got.empty() || got[0] != "same")
            continue;
        seen = true;
        // The four numbers are written as nan and the significance left empty.
        EXPECT_EQ(got, (std::vector<std::string>{"same", "nan", "nan", "nan", "nan", ""}));
    }
    EXPECT_TRUE(seen);
}

TEST_F(RegressionTest, AFitWithoutCoefficientsWritesTheHeaderAlone) {
    open(kFit, "y", {"x1"});
    show();
    // The computed fit is replaced by an empty result that still names x1, and displayFinal
    // redraws from it.
    RegressionGraphData empty;
    empty.result = RegressionResult{};
    empty.columnNames = {"x1"};
    screen->setGraphData(empty);
    screen->displayFinal();
    const auto lines = exportCSVLines();
    const std::vector<std::string> header{"Variable", "Coefficient", "Standard Error",
                                          "t",        "p > | t |",   "Significance"};
    auto at =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return fields(l) == header; });
    ASSERT_NE(at, lines.end());
    // After the header exactly two lines remain: an empty line and the legend, so no coefficient
    // row is written.
    ASSERT_EQ(lines.end() - at, 3);
    EXPECT_EQ(fields(*(at + 1)), std::vector<std::string>{""});
    EXPECT_EQ(fields(*(at + 2)), std::vector<std::string>{fitparts::significanceLegend()});
    // The table shows empty cells and the equation its bare start.
    for (const auto& row : rows()) {
        EXPECT_EQ(row.cells, std::vector<std::string>(5, ""));
    }
    // With no coefficients the equation keeps only its start.
    EXPECT_EQ(screen->textViewEquation().text(), "y = ");
}
