// The hypothesis-test screen's layout, choices, run, result text, charts and exports.
#include "analysis/HypothesisTestViewController.h"

#include "analysis/ChartRanges.h"
#include "analysis/FitScreenParts.h"
#include "analysis/QVPDFWriter.h"
#include "analysis/ResultsScrollView.h"
#include "analysis/ScreenParts.h"
#include "common/WheresViewController.h"
#include "model/Codes.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "plot/axes_plots/CPTTimeFormatter.h"
#include "plot/axes_plots/CPTXYAxis.h"
#include "plot/axes_plots/CPTXYAxisSet.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>

using fitparts::axesOf;
using fitparts::lineOf;
using fitparts::range;
using fitparts::significantDigits;
using fitparts::spaceOf;
using fitparts::timeFormatterFor;
using foundation::tr;
using foundation::Value;
using screenparts::kMargin;
using screenparts::makeLabel;
using ui::Rect;

namespace {

// Turns 0–255 components into the unit fractions the colour holds, always fully opaque; for
// example 116 becomes 116 / 255 ≈ 0.455.
gfx::Color rgb(double r, double g, double b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// The width a table needs for each column's widest cell on one line (the first row and column bold).
double tableWidth(const std::vector<std::vector<std::string>>& rows, double size, double padding) {
    // One width per column, grown as cells are met, so rows of different lengths still work: a
    // column first seen in a later row is added then.
    std::vector<double> widths;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // The first row and the first column are the headers, so they are measured in the bold
            // font, as the table draws them.
            const bool header = r == 0 || c == 0;
            const gfx::Font font = header ? gfx::Font::boldSystem(size) : gfx::Font::system(size);
            // Headers may wrap between words; numbers stay whole.
            double width = 0;
            if (header) {
                // Each space-separated word of a header is measured, and the widest one counts.
                // For example, "Std Err" counts the wider of "Std" and "Err".
                size_t start = 0;
                const std::string& text = rows[r][c];
                // The test uses <= rather than <, so an empty header or one ending in a space
                // still yields a final, empty piece. When find returns npos, min clamps the end to
                // the text's size; start then passes the size and the loop ends.
                while (start <= text.size()) {
                    const size_t end = std::min(text.find(' ', start), text.size());
                    width = std::max(width, font.widthOf(std::string_view(text).substr(start, end - start)));
                    start = end + 1;
                }
            } else {
                // A value cell is measured whole, since a number must never be broken across
                // lines.
                width = font.widthOf(rows[r][c]);
            }
            if (widths.size() <= c)
                widths.resize(c + 1, 0);
            // A column's width is its widest cell plus the padding on both sides plus 4 points of
            // slack.
            widths[c] = std::max(widths[c], width + 2 * padding + 4);
        }
    double total = 0;
    for (double w : widths)
        total += w;
    // Rounded up to whole points, so the caller's comparison with the available column does not
    // undercount by a fraction.
    return std::ceil(total);
}

// The smallest font a result table shrinks to so as to fit its column.
constexpr double kSmallestTableFont = 8;

// A linear search, which is enough for the short level lists this screen handles.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The first level of the list other than the success level, or nothing.
std::string otherLevel(const std::vector<std::string>& levels, const std::optional<std::string>& success) {
    // With no success level, the first level is returned. For example, levels {"no", "yes"} with
    // success "yes" give "no". An empty list, or one that holds only the success level, gives the
    // empty string.
    for (const auto& level : levels)
        if (!success || level != *success)
            return level;
    return std::string();
}

// Statements by case (one sample means, one sample proportions, two samples means, two samples or paired
// proportions, paired means), tails (0 two, 1 less, 2 greater): the null and the alternative.
const char* const kStatements[5][3][2] = {
    {{"Null hypothesis, H₀: %@ = %@ (The true mean of %@ is equal to %@)",
      "Alternative hypothesis, H₁: %@ ≠ %@ (The true mean of %@ is not equal to %@)"},
     {"Null hypothesis, H₀: %@ >= %@ (The true mean of %@ is greater than or equal to %@)",
      "Alternative hypothesis, H₁: %@ < %@ (The true mean of %@ is less than %@)"},
     {"Null hypothesis, H₀: %@ <= %@ (The true mean of %@ is less than or equal to %@)",
      "Alternative hypothesis, H₁: %@ > %@ (The true mean of %@ is greater than %@)"}},
    {{"Null hypothesis, H₀: Pr(%@) = %@ (The true proportion of %@ is equal to %@)",
      "Alternative hypothesis, H₁: Pr(%@) ≠ %@ (The true proportion of %@ is not equal to %@)"},
     {"Null hypothesis, H₀: Pr(%@) >= %@ (The true proportion of %@ is greater than or equal to %@)",
      "Alternative hypothesis, H₁: Pr(%@) < %@ (The true proportion of %@ is less than %@)"},
     {"Null hypothesis, H₀: Pr(%@) <= %@ (The true proportion of %@ is less than or equal to %@)",
      "Alternative hypothesis, H₁: Pr(%@) > %@ (The true proportion of %@ is greater than %@)"}},
    {{"Null hypothesis, H₀: %@ = %@ (The true mean of %@ is equal to the true mean of %@)",
      "Alternative hypothesis, H₁: %@ ≠ %@ (The true mean of %@ is not equal to the true mean of %@)"},
     {"Null hypothesis, H₀: %@ >= %@ (The true mean of %@ is greater than or equal to the true mean of %@)",
      "Alternative hypothesis, H₁: %@ < %@ (The true mean of %@ is less than the true mean of %@)"},
     {"Null hypothesis, H₀: %@ <= %@ (The true mean of %@ is less than or equal to the true mean of %@)",
      "Alternative hypothesis, H₁: %@ > %@ (The true mean of %@ is greater than the true mean of %@)"}},
    {{"Null hypothesis, H₀: Pr(%@) = Pr(%@) (The true proportion of %@ is equal to the true proportion of "
      "%@)",
      "Alternative hypothesis, H₁: Pr(%@) ≠ Pr(%@) (The true proportion of %@ is not equal to the true "
      "proportion of %@)"},
     {"Null hypothesis, H₀: Pr(%@) >= Pr(%@) (The true proportion of %@ is greater than or equal to the true "
      "proportion of %@)",
      "Alternative hypothesis, H₁: Pr(%@) < Pr(%@) (The true proportion of %@ is less than the true "
      "proportion "
      "of %@)"},
     {"Null hypothesis, H₀: Pr(%@) <= Pr(%@) (The true proportion of %@ is less than or equal to the true "
      "proportion of %@)",
      "Alternative hypothesis, H₁: Pr(%@) > Pr(%@) (The true proportion of %@ is greater than the true "
      "proportion of %@)"}},
    {{"Null hypothesis, H₀: %@ - %@ = 0 (The true mean of pairwise differences between %@ and %@ is equal to "
      "zero)",
      "Alternative hypothesis, H₁: %@ - %@ ≠ 0 (The true mean of pairwise differences between %@ and %@ is "
      "not "
      "equal to zero)"},
     {"Null hypothesis, H₀: %@ - %@ >= 0 (The true mean of pairwise differences between %@ and %@ is greater "
      "than or equal to zero)",
      "Alternative hypothesis, H₁: %@ - %@ < 0 (The true mean of pairwise differences between %@ and %@ is "
      "less "
      "than zero)"},
     {"Null hypothesis, H₀: %@ - %@ <= 0 (The true mean of pairwise differences between %@ and %@ is less "
      "than "
      "or equal to zero)",
      "Alternative hypothesis, H₁: %@ - %@ > 0 (The true mean of pairwise differences between %@ and %@ is "
      "greater than zero)"}},
};

// Only the three named tests show their own names in the list. Any other code, including the first
// row's "determined by data" code, gets the generic title.
std::string testTitle(int64_t test) {
    switch (HypothesisTestKind(test)) {
    case HypothesisTestKind::ExactBinomial:
    case HypothesisTestKind::ChiSquare:
    case HypothesisTestKind::McNemar:
        return tr(nameOf(HypothesisTestKind(test)));
    default:
        return tr("Determined by data");
    }
}

// The value of an optional number, NaN when absent.
double valueOf(const std::optional<double>& v) {
    // NaN lets the chart and text code carry an absent statistic through arithmetic, and then test
    // it with isfinite or isnan.
    return v ? *v : NAN;
}

// Where the sample curves and the difference curves are worth drawing: four standard errors around both
// centres.
std::pair<double, double> curveSpan(double c1, double s1, double c2, double s2) {
    // For example, c1 = 10, s1 = 1, c2 = 12, s2 = 0.5 give low = min(6, 10) = 6 and high = max(14,
    // 14) = 14. A NaN standard error makes both ends non-finite.
    double low = std::min(c1 - 4 * s1, c2 - 4 * s2), high = std::max(c1 + 4 * s1, c2 + 4 * s2);
    // Without finite ends, the span collapses to a single point at the first centre, or at 0 when
    // that centre is not finite either. chartRangeOfValues then decides the range.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = std::isfinite(c1) ? c1 : 0;
        high = low;
    }
    const ChartRange range = chartRangeOfValues(low, high);
    // The range helper's location and length are turned back into a start and an end, for the
    // curves' minTheoretical_ and maxTheoretical_ pairs.
    return std::pair{range.location, range.location + range.length};
}

// The list pop-over: this screen answers its rows and selections.
class ListController : public ui::TableViewController {
  public:
    // The controller holds a plain reference to the screen, so the screen must outlive the
    // pop-over it presents.
    ListController(HypothesisTestViewController& screen, int tag) : screen_(screen), tag_(tag) {}
    void loadView() override {
        ui::TableViewController::loadView();
        // The tag is what the screen's table callbacks switch on, to tell the tests list from the
        // two level lists.
        tableView().setTag(tag_);
        // All three reuse identifiers are registered, matching the ones cellForRowAtIndexPath
        // dequeues for each tag.
        for (const char* id : {"Tests", "LevelLeft", "LevelRight"})
            tableView().registerCellFactory(id, [](const std::string& reuse) {
                return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, reuse);
            });
    }
    // Rows, cells and selections are all answered by the screen, so this controller keeps no data
    // of its own.
    int numberOfRowsInSection(ui::TableView& table, int section) override {
        return screen_.numberOfRowsInSection(table, section);
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath path) override {
        return screen_.cellForRowAtIndexPath(table, path);
    }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override {
        screen_.didSelectRowAtIndexPath(table, path);
    }

  private:
    HypothesisTestViewController& screen_;
    int tag_;
};

} // namespace

// The sample colours are shared by the legends, the proportion and theoretical bars, and the
// curves, so a colour always names the same sample.
const gfx::Color HypothesisTestViewController::colorSample1 = rgb(116, 196, 219);
const gfx::Color HypothesisTestViewController::colorSample2 = rgb(219, 139, 116);
const gfx::Color HypothesisTestViewController::colorTheoretical = rgb(96, 96, 252);
const gfx::Color HypothesisTestViewController::colorActual = rgb(96, 252, 190);

// --- Chart data: every plot of the four graphs asks here, by its identifier.

class HypothesisTestViewController::ChartSource : public CPTBarPlotDataSource {
  public:
    // Created by the screen's constructor with *this. The source keeps a plain reference, so it
    // must not be used after the screen is destroyed.
    explicit ChartSource(HypothesisTestViewController& screen) : screen_(screen) {}

    // What a plot shows, by its identifier: looked up once per value asked, the curves' hundred
    // records each among them.
    enum class Part {
        Box,
        Proportions1,
        Proportions2,
        ExpectedBox,
        ExpectedDensity,
        Sample1,
        Sample2,
        BarSample1,
        BarSample2,
        Diff1,
        Diff2,
        Other
    };
    // The map is built once. All six box pieces map to Box. An unknown identifier maps to Other,
    // which value() sends to curvePoint, and curvePoint gives nothing for it because no curve is
    // chosen.
    static Part partOf(const std::string& name) {
        static const std::unordered_map<std::string, Part> parts{
            {"topBox", Part::Box},
            {"bottomBox", Part::Box},
            {"topWhiskerTip", Part::Box},
            {"bottomWhiskerTip", Part::Box},
            {"topWhisker", Part::Box},
            {"bottomWhisker", Part::Box},
            {"barProportions1", Part::Proportions1},
            {"barProportions2", Part::Proportions2},
            {"expectedBox", Part::ExpectedBox},
            {"expectedDensity", Part::ExpectedDensity},
            {"sample1", Part::Sample1},
            {"sample2", Part::Sample2},
            {"barSample1", Part::BarSample1},
            {"barSample2", Part::BarSample2},
            {"diff1", Part::Diff1},
            {"diff2", Part::Diff2},
        };
        const auto it = parts.find(name);
        return it == parts.end() ? Part::Other : it->second;
    }

    // A numbered identifier is a density curve. The record count of any numbered plot is taken
    // from densityX, and densityPoint returns nothing past the end of its own points.
    uint64_t records(const Value& id) {
        const auto& result = screen_.graphData().result;
        if (id.isNumber()) {
            const auto& points = result ? result->densityX : std::nullopt;
            return points ? points->size() : 0;
        }
        switch (partOf(id.string())) {
        case Part::Box:
            // There are two boxes, one per sample at x = 0 and 1, only for two unpaired samples.
            // One sample and paired samples, whose differences form a single sample, get one box.
            return screen_.samples() == 2 && !screen_.paired() ? 2 : 1;
        case Part::Proportions1:
        case Part::Proportions2:
        case Part::ExpectedBox:
        case Part::ExpectedDensity:
            // Two bars per pair of proportions, and two end points for each expected-value mark.
            return 2;
        case Part::BarSample1:
            // These counts are set by showWholeCounts for an exact test. They stay 0, so no bars
            // are drawn, in every other case.
            return screen_.resolutionX_;
        case Part::BarSample2:
            return screen_.resolutionY_;
        default:
            // The theoretical and difference curves, and anything unknown, get 100 records.
            // curvePoint divides the range into 100 steps, so records 0 to 99 run from the start
            // of the range up to one step short of its end.
            return 100;
        }
    }

    // Nothing is drawn until a result is stored and an analysis exists. This is also what empties
    // every plot once the result is cleared.
    std::optional<double> value(const Value& id, uint64_t field, uint64_t r) {
        const auto& stored = screen_.graphData().result;
        if (!stored || !screen_.analysis())
            return std::nullopt;
        const HypothesisTestResult& result = *stored;
        if (id.isNumber())
            return densityPoint(result, id.toInt64(), field, r);
        const std::string& name = id.string();
        switch (const Part kind = partOf(name)) {
        case Part::Box:
            return boxValue(result, name, field, r);
        case Part::Proportions1:
            return firstProportions(result, field, r);
        case Part::Proportions2:
            return secondProportions(result, field, r);
        case Part::ExpectedBox:
            return expectedBoxMark(field, r);
        case Part::ExpectedDensity:
            return expectedDensityMark(field, r);
        default:
            return curvePoint(result, kind, field, r);
        }
    }

    uint64_t numberOfRecordsForPlot(CPTPlot& plot) override { return records(plot.identifier()); }

    std::optional<double> doubleForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override {
        return value(plot.identifier(), field, idx);
    }

    // Non-finite values are given as absent. For example, the NaN shares of a paired test with no
    // discordant pairs are never handed to the plot as numbers.
    std::optional<Value> numberForPlot(CPTPlot& plot, uint64_t field, uint64_t idx) override {
        if (auto v = value(plot.identifier(), field, idx); v && std::isfinite(*v))
            return Value(*v);
        return std::nullopt;
    }

    // The fill depends only on the plot, not on the record: every bar of a plot has the same
    // colour.
    std::optional<std::shared_ptr<CPTFill>> barFillForBarPlot(CPTBarPlot& plot, uint64_t) override {
        return fillFor(plot.identifier().string());
    }

    std::optional<std::shared_ptr<CPTLineStyle>> barLineStyleForBarPlot(CPTBarPlot& plot,
                                                                        uint64_t idx) override {
        return lineStyleFor(plot.identifier().string(), idx);
    }

    // The proportion bars are filled in full colour, and the exact test's bars in the same colours
    // at a quarter alpha. Every other bar, such as the box pieces, is filled clear, so only its
    // outline shows.
    static std::shared_ptr<CPTFill> fillFor(const std::string& name) {
        if (name == "barProportions1")
            return CPTFill::fillWithColor(CPTColor::colorWithCGColor(colorSample1));
        if (name == "barProportions2")
            return CPTFill::fillWithColor(CPTColor::colorWithCGColor(colorSample2));
        if (name == "barSample1")
            return CPTFill::fillWithColor(
                CPTColor::colorWithCGColor(colorSample1)->colorWithAlphaComponent(0.25));
        if (name == "barSample2")
            return CPTFill::fillWithColor(
                CPTColor::colorWithCGColor(colorSample2)->colorWithAlphaComponent(0.25));
        return CPTFill::fillWithColor(CPTColor::clearColor());
    }

    // Every kind of bar gets a thin black outline. Any other plot, such as the box pieces, is
    // outlined in sample 1's colour for record 0 and sample 2's for the rest; since box record r
    // is sample r, each box takes its sample's colour.
    static std::shared_ptr<CPTLineStyle> lineStyleFor(const std::string& name, uint64_t idx) {
        if (name == "barProportions1" || name == "barProportions2" || name == "barSample1" ||
            name == "barSample2")
            return lineOf(gfx::Color::black(), 1.0);
        return lineOf(idx == 0 ? colorSample1 : colorSample2, 2.0);
    }

  private:
    // The two percentiles, used as keys into a sample's box map, between which a bar piece runs:
    // tip as the bar's value and base as its varying base.
    struct BoxPart {
        double tip, base;
    };
    // For example, topBox runs from the 50th to the 75th percentile and topWhisker from the 75th
    // to the 100th. The tips have tip equal to base, so they are bars of no length.
    static std::optional<BoxPart> boxPart(const std::string& name) {
        if (name == "topBox")
            return BoxPart{75, 50};
        if (name == "bottomBox")
            return BoxPart{50, 25};
        if (name == "topWhiskerTip")
            return BoxPart{100, 100};
        if (name == "bottomWhiskerTip")
            return BoxPart{0, 0};
        if (name == "topWhisker")
            return BoxPart{100, 75};
        if (name == "bottomWhisker")
            return BoxPart{25, 0};
        return std::nullopt;
    }

    // The density curves' points of the numbered plots: sample 1's (plot 1) over sample 2's (plot 0),
    // each scaled down and shifted below its line.
    static std::optional<double> densityPoint(const HypothesisTestResult& result, int64_t n, uint64_t field,
                                              uint64_t r) {
        // Plot 1 reads sample 1's points from densityX. Plot 0, and any other number, reads
        // densityY.
        const auto& points = n == 1 ? result.densityX : result.densityY;
        // Only plots 0 and 1 exist, and a record past the end of a sample's points gives nothing.
        if ((n != 0 && n != 1) || !points || r >= points->size())
            return std::nullopt;
        if (field == 0)
            return (*points)[r].x;
        if (field == 1)
            return 0.4 * (*points)[r].y - double(n);
        return std::nullopt;
    }

    // A piece of a sample's box plot (record r: sample r), between two of its percentiles.
    static std::optional<double> boxValue(const HypothesisTestResult& result, const std::string& name,
                                          uint64_t field, uint64_t r) {
        // A name that is not a box piece gives nothing, so a mislabelled plot draws no bars.
        const auto part = boxPart(name);
        if (!part)
            return std::nullopt;
        // Record 0 reads sample 1's percentiles and record 1 reads sample 2's, matching the box's
        // place on the x axis.
        const auto& box = r == 0 ? result.boxX : result.boxY;
        if (!box || box->empty())
            return std::nullopt;
        auto percentile = [&](double key) -> std::optional<double> {
            auto it = box->find(key);
            return it == box->end() ? std::nullopt : std::optional<double>(it->second);
        };
        // Field 0 is the box's place, the sample's index. Field 1 is the bar's end and field 2 its
        // base, since the box bars are made with varying bases.
        if (field == 0)
            return double(r);
        if (field == 1)
            return percentile(part->tip);
        if (field == 2)
            return percentile(part->base);
        return std::nullopt;
    }

    // The first pair of proportion bars: the first sample's successes and failures (of a paired test, the
    // two kinds of discordant pairs).
    static std::optional<double> firstProportions(const HypothesisTestResult& result, uint64_t field,
                                                  uint64_t r) {
        // The first pair stands at −0.2 and 0.8, and the second pair at 0 and 1. With bars 0.2
        // wide, each bar of the first pair sits just left of its counterpart.
        if (field == 0)
            return r == 0 ? -0.2 : 0.8;
        if (field != 1)
            return std::nullopt;
        if (result.shape == HypothesisTestResult::Shape::PairedProportions) {
            // For a paired test, the shares are of the discordant pairs. For example, b = 3 and c
            // = 1 give 0.75 and 0.25. With no discordant pairs, both shares are NaN and are not
            // drawn.
            const auto b = result.x0y1.value_or(0), c = result.x1y0.value_or(0);
            if (b + c == 0)
                return NAN;
            return double(r == 0 ? b : c) / double(b + c);
        }
        if (!result.meanX)
            return std::nullopt;
        // Record 0 is the share of successes and record 1 its complement. Without a mean there is
        // nothing to draw.
        return r == 0 ? *result.meanX : 1 - *result.meanX;
    }

    // The second pair: the expected proportion of one sample, the even split of a paired test, or the
    // second sample's proportions.
    std::optional<double> secondProportions(const HypothesisTestResult& result, uint64_t field,
                                            uint64_t r) const {
        if (field == 0)
            return double(r);
        if (field != 1)
            return std::nullopt;
        if (screen_.samples() != 2) {
            // One sample: the expected proportion and its complement. For example, an expected
            // value of 0.3 gives bars of 0.3 and 0.7.
            const double expected = expectedMark();
            return r == 0 ? expected : 1 - expected;
        }
        if (screen_.paired())
            return 0.5;
        if (!result.meanY)
            return std::nullopt;
        return r == 0 ? *result.meanY : 1 - *result.meanY;
    }

    // The expected value's marks: a level line across the box chart, an upright one across the densities.
    std::optional<double> expectedBoxMark(uint64_t field, uint64_t r) const {
        // A horizontal line from x = −5 to 5 at the expected value. It reaches well past the box
        // chart's x range, and fitGraph leaves these identifiers out so the ±5 ends do not widen
        // the range.
        if (field == 0)
            return r == 0 ? -5.0 : 5.0;
        return field == 1 ? std::optional<double>(expectedMark()) : std::nullopt;
    }

    // The same mark stood upright: x at the expected value, y from −5 to 5, across both density
    // curves.
    std::optional<double> expectedDensityMark(uint64_t field, uint64_t r) const {
        if (field == 0)
            return expectedMark();
        return field == 1 ? std::optional<double>(r == 0 ? -5.0 : 5.0) : std::nullopt;
    }

    // Read from the analysis only by the few plots that mark it, not for every point of a curve.
    double expectedMark() const {
        // With two samples the mark is 0, the null difference of paired means. With one sample it
        // is the parsed expected value, or NaN when the text does not parse.
        return screen_.samples() == 2 ? 0.0 : valueOf(expectedValue(*screen_.analysis()));
    }

    // A point of a theoretical curve over its chart's range: a hundred steps, or one a count for the bars
    // of an exact test; the difference curves in days for a date variable.
    std::optional<double> curvePoint(const HypothesisTestResult& result, Part kind, uint64_t field,
                                     uint64_t r) const {
        // The range and step count default to the sample curves' 100 steps. A difference curve
        // switches to the difference range.
        const DensityCurve* curve = nullptr;
        double low = screen_.minTheoretical_, high = screen_.maxTheoretical_, steps = 100;
        bool difference = false;
        if (kind == Part::Sample1 || kind == Part::BarSample1)
            curve = &result.pdfSample1;
        else if (kind == Part::Sample2 || kind == Part::BarSample2)
            curve = &result.pdfSample2;
        else if (kind == Part::Diff1 || kind == Part::Diff2) {
            curve = kind == Part::Diff1 ? &result.pdfDiff1 : &result.pdfDiff2;
            low = screen_.minTheoreticalDiff_;
            high = screen_.maxTheoreticalDiff_;
            difference = true;
        }
        // An unknown plot, or a curve the result leaves empty, gives nothing. Fields past y give
        // nothing too.
        if (!curve || !*curve || field > 1)
            return std::nullopt;
        if (kind == Part::BarSample1)
            steps = double(screen_.resolutionX_);
        else if (kind == Part::BarSample2)
            steps = double(screen_.resolutionY_);
        // This also rejects NaN. A zero resolution, meaning no exact-test bars, gives nothing
        // rather than dividing by zero.
        if (!(steps > 0))
            return std::nullopt;
        // For example, an exact test with n = 10 has min 0.2, max 0.6 and 4 steps, so x = 0.2 +
        // 0.4·r/4 gives 0.2, 0.3, 0.4 and 0.5. That is one bar per count, at count/n.
        const double x = low + (high - low) * double(r) / steps;
        if (field == 1)
            return (*curve)(x);
        // Only the x of a difference curve is divided by 86,400, so a date variable's differences
        // in seconds read as days. The density value itself is left unchanged.
        return difference && screen_.differenceInDays_ ? x / 86400.0 : x;
    }

    HypothesisTestViewController& screen_;
};

// The chart source is made before any view exists, so buildGraphs can hand it to every plot.
HypothesisTestViewController::HypothesisTestViewController()
    : source_(std::make_shared<ChartSource>(*this)) {}

HypothesisTestViewController::~HypothesisTestViewController() = default;

CPTBarPlotDataSource& HypothesisTestViewController::chartSource() {
    return *source_;
}

// --- Choices

int64_t HypothesisTestViewController::samples() const {
    // Any sample count other than 2, including the case with no analysis, is treated as one
    // sample.
    return analysis() && analysis()->samples() == 2 ? 2 : 1;
}

bool HypothesisTestViewController::paired() const {
    // paired() calls samples() first, so analysis() is known to exist before isPaired is read.
    return samples() == 2 && analysis()->isPaired();
}

bool HypothesisTestViewController::proportions() const {
    return analysis() && analysis()->distribution() == storedCode(Distribution::Proportions);
}

bool HypothesisTestViewController::marksExpected() const {
    // The expected value is marked for one sample, and for paired means, whose mean difference is
    // tested against zero. Unpaired samples and paired proportions get no mark.
    return samples() != 2 || (paired() && !proportions());
}

bool HypothesisTestViewController::isPad() const {
    return traitCollection().idiom == ui::UserInterfaceIdiom::Pad;
}

// A stored test counts only if it is present, non-negative, the distribution is set, and the test
// is among those valid for the current distribution, sample count and pairing. A test left over
// from another set-up is therefore ignored.
bool HypothesisTestViewController::storedTestFits(const Analysis& analysis) {
    const auto stored = analysis.test();
    if (!stored || *stored < 0 || analysis.distribution() < 0)
        return false;
    const uint64_t samples = analysis.samples() == 2 ? 2 : 1;
    const bool paired = samples == 2 && analysis.isPaired();
    const auto valid = Model::validTestsForDistribution(uint64_t(analysis.distribution()), samples, paired);
    return std::find(valid.begin(), valid.end(), uint64_t(*stored)) != valid.end();
}

// Otherwise the model picks a test for the distribution, clamped to 0 when unset, with the last
// argument 0.
uint64_t HypothesisTestViewController::testForAnalysis(const Analysis& analysis) {
    if (storedTestFits(analysis))
        return uint64_t(*analysis.test());
    const uint64_t samples = analysis.samples() == 2 ? 2 : 1;
    const bool paired = samples == 2 && analysis.isPaired();
    return Model::testForDistribution(uint64_t(std::max<int64_t>(0, analysis.distribution())), samples,
                                      paired, 0);
}

std::string HypothesisTestViewController::typeLine(const Analysis& analysis) {
    const bool props = analysis.distribution() == storedCode(Distribution::Proportions);
    const auto test = HypothesisTestKind(testForAnalysis(analysis));
    // Codes outside the Z to McNemar range get the bare title without a test name.
    if (test < HypothesisTestKind::Z || test > HypothesisTestKind::McNemar)
        return props ? tr("Hypothesis Test of Proportions") : tr("Hypothesis Test of Means");
    return foundation::formatText(props ? tr("Hypothesis Test of Proportions: %@")
                                        : tr("Hypothesis Test of Means: %@"),
                                  {tr(nameOf(test))});
}

std::string HypothesisTestViewController::titleLine(const Analysis& analysis) {
    const bool props = analysis.distribution() == storedCode(Distribution::Proportions);
    auto left = analysis.left();
    auto right = analysis.samples() == 2 ? analysis.right() : nullptr;
    std::string names;
    // Both samples of the same column, compared by pointer, show the name once.
    if (left && right && left.get() != right.get())
        names = foundation::formatText(tr("%@ and %@"), {left->name(), right->name()});
    else if (left)
        names = left->name();
    if (names.empty())
        return props ? tr("Hypothesis Test of Proportions") : tr("Hypothesis Test of Means");
    return foundation::formatText(
        props ? tr("Hypothesis Test of Proportions: %@") : tr("Hypothesis Test of Means: %@"), {names});
}

std::string HypothesisTestViewController::testButtonTitle(const Analysis& analysis) {
    if (!storedTestFits(analysis))
        return tr("Determined by data");
    switch (HypothesisTestKind(*analysis.test())) {
    case HypothesisTestKind::McNemar:
    case HypothesisTestKind::ChiSquare:
        return tr(nameOf(HypothesisTestKind(*analysis.test())));
    case HypothesisTestKind::ExactBinomial:
        // The exact test's button title is spelled out here rather than taken from nameOf.
        return tr("Exact Binomial test"); // the button's own capitals
    default:
        return tr("Determined by data");
    }
}

std::string HypothesisTestViewController::expectedText(double value) {
    char buffer[64];
    // to_chars writes the shortest text that parses back to the same double, with no locale, so
    // expectedValue reads it back exactly. For example, 0.1 is written as "0.1". Sixty-four bytes
    // is more than any double needs.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::optional<double> HypothesisTestViewController::expectedValue(const Analysis& analysis) {
    const auto text = analysis.expected();
    if (!text || text->empty())
        return std::nullopt;
    double value = 0;
    // The whole text must parse. For example, "0.5x" gives nothing, and so do a leading space or a
    // '+', which from_chars does not accept.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

std::vector<std::string> HypothesisTestViewController::sortedLevels(std::vector<std::string> levels) {
    // UTF-8 bytes compare in code-point order.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

// --- Views

void HypothesisTestViewController::loadView() {
    // The order matters: placeViews adds the views made by the two steps before it, and
    // layoutViews uses the scroll view that placeViews creates on screen.
    AnalysisDetailViewController::loadView();
    makeChoices();
    makeResultViews();
    placeViews();
    layoutViews();
}

void HypothesisTestViewController::makeChoices() {
    // Every chooser truncates in the middle, so a long variable name keeps both its start and its
    // end.
    auto button = [&](const char* id, int tag) {
        auto b = std::make_shared<ui::Button>(Rect{0, 0, 100, 30});
        b->setIdentifier(id);
        b->setTag(tag);
        b->titleLabel().setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
        b->titleLabel().setTextAlignment(gfx::TextAlignment::Left);
        return b;
    };
    // The variable buttons carry the picker positions that picker() checks. The level buttons
    // carry 1 and 2, which chooseLevel1 turns into the left or right level list.
    buttonLeft_ = button("buttonLeft", PickerPositionLeft);
    buttonRight_ = button("buttonRight", PickerPositionRight);
    buttonLevel1Left_ = button("buttonLevel1Left", 1);
    buttonLevel1Right_ = button("buttonLevel1Right", 2);
    buttonTest_ = button("buttonTest", 0);
    buttonWhereY_ = button("buttonWhereY", 0);

    // The segment's index is used directly as the stored distribution, both when displayed and
    // when chosen.
    segmentDistribution_ = std::make_shared<ui::SegmentedControl>(
        std::vector<std::string>{tr("Means (t-test)"), tr("Means"), tr("Proportions")}, Rect{0, 0, 300, 30});
    segmentDistribution_->setIdentifier("segmentDistribution");
    // The samples and tails segments start empty; viewDidLoad inserts their translated titles in a
    // fixed order.
    segmentSamples_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{}, Rect{0, 0, 300, 30});
    segmentSamples_->setIdentifier("segmentSamples");
    segmentTails_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{}, Rect{0, 0, 300, 30});
    segmentTails_->setIdentifier("segmentTails");
    fieldExpected_ = std::make_shared<ui::TextField>(Rect{0, 0, 100, 30});
    fieldExpected_->setIdentifier("fieldExpected");
    fieldExpected_->setBorderStyle(ui::TextBorderStyle::RoundedRect);

    const double controlText = controlTextSize();
    labelLeftVar_ = makeLabel("labelLeftVar", controlText);
    labelSamples_ = makeLabel("labelSamples", controlText);
    labelTails_ = makeLabel("labelTails", controlText);
    labelTest_ = makeLabel("labelTest", controlText);
    labelLevel1Left_ = makeLabel("labelLevel1Left", controlText);
    labelLevel1Right_ = makeLabel("labelLevel1Right", controlText);
    labelWhereY_ = makeLabel("labelWhereY", controlText);
    labelWhereY_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
}

void HypothesisTestViewController::makeResultViews() {
    const bool report = isForOutput();
    textViewResults_ = std::make_shared<ui::TextView>(Rect{0, 0, 300, 300});
    textViewResults_->setIdentifier("textViewResults");
    textViewResults_->setEditable(false);

    // The report uses smaller titles and legends, to fit four charts beside the text on one page.
    const double titleSize = report ? 11 : 15, legendSize = report ? 9 : 12;
    const char* graphIds[4] = {"viewGraph1", "viewGraph2", "viewGraph3", "viewGraph4"};
    const char* titleIds[4] = {"labelGraph1", "labelGraph2", "labelGraph3", "labelGraph4"};
    // The index order is fixed: the box or bar chart, the densities, the theoretical distribution,
    // then the difference. buildGraphs and the legends rely on it.
    for (size_t i = 0; i < 4; ++i) {
        viewGraph_[i] = std::make_shared<CPTGraphHostingView>(Rect{0, 0, 200, 150});
        viewGraph_[i]->setIdentifier(graphIds[i]);
        labelGraph_[i] = makeLabel(titleIds[i], titleSize, true);
    }
    legendSample1_ = makeLabel("legendSample1", legendSize);
    legendSample2_ = makeLabel("legendSample2", legendSize);
    labelLegendBoxSample1_ = makeLabel("labelLegendBoxSample1", legendSize);
    labelLegendBoxSample2_ = makeLabel("labelLegendBoxSample2", legendSize);
    labelLegendDensitySample1_ = makeLabel("labelLegendDensitySample1", legendSize);
    labelLegendDensitySample2_ = makeLabel("labelLegendDensitySample2", legendSize);
    labelLegendDiffAlt_ = makeLabel("labelLegendDiffAlt", legendSize);
    labelLegendDiffNull_ = makeLabel("labelLegendDiffNull", legendSize);
    labelPDFSample1_ = makeLabel("labelPDFSample1", 14);
    labelPDFSample2_ = makeLabel("labelPDFSample2", 14);
    // The sample lines are long (a name, a level and filters), so they are cut at the end rather
    // than wrapped.
    for (const auto& label : {labelPDFSample1_, labelPDFSample2_})
        label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
}

void HypothesisTestViewController::placeViews() {
    auto& root = view();
    const bool report = isForOutput();
    // On screen everything below the frame's lines scrolls; the report, whose writer leaves scroll views
    // out, holds its views on the page directly.
    ui::View* parent = &root;
    if (!report) {
        // On screen, the scroll view fills the space below contentTop and calls layoutViews back,
        // as it was given to do.
        scrollView_ = ResultsScrollView::addTo(root,
                                               Rect{0, contentTop(), root.bounds().width(),
                                                    std::max(0.0, root.bounds().height() - contentTop())},
                                               "scrollView", [this] { layoutViews(); });
        parent = scrollView_.get();
        // The frame's "to value" line belongs with the choices.
        labelRightVar()->removeFromSuperview();
        labelRightVar()->setAutoresizingMask(0);
        labelRightVar()->setFont(gfx::Font::system(controlTextSize()));
        parent->addSubview(labelRightVar()->shared_from_this());
    } else {
        // The report shows its own sample lines in place of the frame's prompts.
        labelRightVar()->setHidden(true);
        labelWhereWithPrompt()->setHidden(true);
    }
    for (const auto& control : std::initializer_list<std::shared_ptr<ui::View>>{
             segmentDistribution_, labelLeftVar_, buttonLeft_, labelLevel1Left_, buttonLevel1Left_,
             labelSamples_, segmentSamples_, fieldExpected_, buttonRight_, labelLevel1Right_,
             buttonLevel1Right_, buttonWhereY_, labelWhereY_, labelTails_, segmentTails_, labelTest_,
             buttonTest_}) {
        // Choices are still added on the report but hidden, so layoutChoices, which skips hidden
        // controls, has no effect on the page.
        control->setHidden(report);
        parent->addSubview(control);
    }
    parent->addSubview(textViewResults_);
    for (size_t i = 0; i < 4; ++i) {
        parent->addSubview(labelGraph_[i]);
        parent->addSubview(viewGraph_[i]);
    }
    for (const auto& label : {legendSample1_, legendSample2_, labelLegendBoxSample1_, labelLegendBoxSample2_,
                              labelLegendDensitySample1_, labelLegendDensitySample2_, labelLegendDiffAlt_,
                              labelLegendDiffNull_, labelPDFSample1_, labelPDFSample2_})
        parent->addSubview(label);
    // The sample lines appear only on the report, where the choices that would say the same are
    // hidden.
    labelPDFSample1_->setHidden(!report);
    labelPDFSample2_->setHidden(!report);
}

// Frames for the width there is: on a wide screen the choices two to a line and the text beside the four
// charts; on a narrow one everything in one column; on the report page the text beside the charts.
void HypothesisTestViewController::layoutViews() {
    const bool report = isForOutput();
    // scrollView_ exists only on screen, so the report measures its own view instead.
    const double w = report ? view().bounds().width() : scrollView_->bounds().width();
    // The content width never drops below 100, so frames keep a positive width in a very narrow
    // view.
    const double cw = std::max(100.0, w - 2 * kMargin);
    // For example, a content width of 700 lays out two to a line, while 375 gives a single column.
    const bool wide = report || cw >= 600;
    double y = 8;
    if (!report) {
        y = layoutChoices(y, cw, wide);
    } else {
        // On the report, the sample lines sit at fixed heights below the frame's title, and the
        // results start at 106.
        labelPDFSample1_->setFrame({kMargin, 62, cw, 18});
        labelPDFSample2_->setFrame({kMargin, 82, cw, 18});
        y = 106;
    }
    layoutResultViews(y, w, cw, wide);
}

// The choices from `y` down, one to a line (two when wide); returns where the results begin.
double HypothesisTestViewController::layoutChoices(double y, double cw, bool wide) {
    // When wide, labels take 190 points at the left and controls start 195 points in. When narrow,
    // both span the full width.
    const double labelWidth = wide ? 190 : cw, controlX = wide ? kMargin + 195 : kMargin;
    const double controlWidth = wide ? std::min(380.0, cw - 195) : cw;
    // A variable's chooser grows with a long name, as far as its line goes.
    auto chooserWidth = [&](ui::Button& chooser) {
        // The chooser's own preferred width, rounded up. For example, with a content width of 700,
        // controlWidth is 380; a 450-point title gets 450 and a 600-point title is held to 505.
        const double title = std::ceil(chooser.sizeThatFits({}).width);
        return std::max(controlWidth, std::min(title, wide ? cw - 195 : cw));
    };
    const double line = 32, gap = 8;
    // A label and its control: side by side when wide, else the label above. A hidden control takes
    // no room.
    auto row = [&](ui::View* label, ui::View* control, double width) {
        // A hidden control, together with its label, takes no room, so y moves on only for what is
        // shown.
        if (control->isHidden())
            return;
        if (label)
            label->setFrame({kMargin, y, labelWidth, wide ? line : 20});
        // When narrow, the label stands 22 points above its control.
        if (!wide && label)
            y += 22;
        control->setFrame({controlX, y, width, line});
        y += line + gap;
    };
    // The distribution segment takes the full width, up to 420 points.
    segmentDistribution_->setFrame({kMargin, y, std::min(cw, 420.0), line});
    y += line + gap;
    row(labelLeftVar_.get(), buttonLeft_.get(), chooserWidth(*buttonLeft_));
    // The level controls, when shown, follow their variable.
    auto levels = [&](ui::Label& label, ui::Button& button) {
        if (button.isHidden())
            return;
        label.setFrame({kMargin, y, 110, line});
        button.setFrame({kMargin + 115, y, std::min(260.0, cw - 115), line});
        y += line + gap;
    };
    levels(*labelLevel1Left_, *buttonLevel1Left_);
    row(labelSamples_.get(), segmentSamples_.get(), controlWidth);
    // The expected value and the second sample share their line: one of them shows.
    const double rightY = y;
    row(labelRightVar(), fieldExpected_.get(), std::min(controlWidth, 220.0));
    if (fieldExpected_->isHidden()) {
        y = rightY;
        row(labelRightVar(), buttonRight_.get(), chooserWidth(*buttonRight_));
    }
    levels(*labelLevel1Right_, *buttonLevel1Right_);
    // The second sample's filters are shown only for two unpaired samples, as displayInitial hides
    // them otherwise.
    if (!buttonWhereY_->isHidden()) {
        buttonWhereY_->setFrame({kMargin, y, 80, line});
        labelWhereY_->setFrame({kMargin + 85, y, cw - 85, line});
        y += line + gap;
    }
    row(labelTails_.get(), segmentTails_.get(), controlWidth);
    row(labelTest_.get(), buttonTest_.get(), std::min(controlWidth, 260.0));
    // A little extra space separates the choices from the results.
    y += 6;
    return y;
}

// The result text and the four charts with their titles and legends: beside each other when wide, else
// the text above the charts.
void HypothesisTestViewController::layoutResultViews(double y, double w, double cw, bool wide) {
    const bool report = isForOutput();
    const double titleHeight = report ? 16 : 24, legendHeight = report ? 14 : 20;
    // When wide, the text takes a fixed 400 points on screen or 300 on the report, and the charts
    // take the rest of the width.
    const double textWidth = wide ? (report ? 300 : 400) : cw;
    const double chartX = wide ? kMargin + textWidth + 12 : kMargin;
    const double chartWidth = wide ? cw - textWidth - 12 : cw;
    // For example, a narrow 375-point column gives charts round(375 × 0.75) = 281 points tall.
    const double chartHeight = report ? 128 : (wide ? 200 : std::round(cw * 0.75));
    // One chart's band. For example, a wide screen gives 24 + 200 + 20 + 14 = 258.
    const double block = titleHeight + chartHeight + legendHeight + (report ? 6 : 14);
    double chartY = y;
    if (!wide) {
        // When narrow, the text has a fixed 560 points, and the charts start 16 points below it.
        textViewResults_->setFrame({kMargin, y, cw, 560});
        chartY = y + 560 + 16;
    } else {
        // On the report, the text runs to 16 points above the page's foot. On a wide screen it is
        // as tall as the four chart bands, for example 4 × 258 = 1032.
        textViewResults_->setFrame(
            {kMargin, y, textWidth, report ? QVPDFWriter::kPageHeight - y - 16 : 4 * block});
    }
    // The legend pairs are in the charts' order. Each chart's first legend names sample 1's colour
    // and the second names sample 2's, or the null's.
    ui::Label* legends[4][2] = {{labelLegendBoxSample1_.get(), labelLegendBoxSample2_.get()},
                                {labelLegendDensitySample1_.get(), labelLegendDensitySample2_.get()},
                                {legendSample1_.get(), legendSample2_.get()},
                                {labelLegendDiffAlt_.get(), labelLegendDiffNull_.get()}};
    for (size_t i = 0; i < 4; ++i) {
        labelGraph_[i]->setFrame({chartX, chartY, chartWidth, titleHeight});
        viewGraph_[i]->setFrame({chartX, chartY + titleHeight, chartWidth, chartHeight});
        // The first legend gets the floor of half the width and the second the rest, so together
        // they span the chart exactly.
        const double half = std::floor(chartWidth / 2);
        legends[i][0]->setFrame({chartX, chartY + titleHeight + chartHeight, half, legendHeight});
        legends[i][1]->setFrame(
            {chartX + half, chartY + titleHeight + chartHeight, chartWidth - half, legendHeight});
        chartY += block;
    }
    if (scrollView_) {
        // The content reaches past the taller of the text and the charts by 20 points, and never
        // falls below 1300 on a pad or 1600 elsewhere.
        const double needed = std::max(chartY, textViewResults_->frame().maxY()) + 20;
        scrollView_->setContentSize({w, std::max(needed, isPad() ? 1300.0 : 1600.0)});
    }
}

void HypothesisTestViewController::viewDidLoad() {
    AnalysisDetailViewController::viewDidLoad();
    // digits_ is the number of significant digits used for every number in the statements, tables
    // and statistic line.
    digits_ = 7;
    // These are the test list's rows, in order: the "determined by data" entry, then the three
    // tests of proportions.
    binomialTests_ = {kDeterminedByData, storedCode(HypothesisTestKind::ExactBinomial),
                      storedCode(HypothesisTestKind::ChiSquare), storedCode(HypothesisTestKind::McNemar)};
    sizeBody_ = 14;
    labelSamples_->setText(tr("on"));
    labelTails_->setText(tr("Alternative hypothesis is"));
    labelTest_->setText(tr("Test:"));
    labelLevel1Left_->setText(tr("proportion of"));
    labelLevel1Right_->setText(tr("proportion of"));
    buttonWhereY_->setTitle(tr("Filters:"));
    // The tails segments run less, two, greater, so segment 0 stores tails 1, segment 1 stores 0,
    // and segment 2 stores 2. chooseTails and displayInitial keep this mapping.
    for (const char* title : {"One tail less", "Two tails", "One tail greater"})
        segmentTails_->insertSegmentWithTitle(tr(title), segmentTails_->numberOfSegments());
    // Segment 0 is one sample, 1 is two samples, and 2 is paired samples, as chooseSamples and
    // displayInitial read them.
    for (const char* title : {"One sample", "Two samples", "Paired samples"})
        segmentSamples_->insertSegmentWithTitle(tr(title), segmentSamples_->numberOfSegments());
    for (auto* label : {legendSample1_.get(), labelLegendBoxSample1_.get(), labelLegendDensitySample1_.get()})
        label->setTextColor(colorSample1);
    for (auto* label : {legendSample2_.get(), labelLegendBoxSample2_.get(), labelLegendDensitySample2_.get()})
        label->setTextColor(colorSample2);
    labelLegendDiffAlt_->setTextColor(colorTheoretical);
    labelLegendDiffNull_->setTextColor(colorActual);

    // Both variable buttons share one handler; the sender is passed on so the right side can be
    // told apart.
    for (auto* b : {buttonLeft_.get(), buttonRight_.get()})
        b->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { chooseVariable(sender); });
    for (auto* b : {buttonLevel1Left_.get(), buttonLevel1Right_.get()})
        b->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { chooseLevel1(sender); });
    buttonTest_->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { chooseTest(sender); });
    buttonWhereY_->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { setWhereY(sender); });
    segmentSamples_->addTarget(
        ui::ValueChanged, [this](ui::Control&) { chooseSamples(segmentSamples_->selectedSegmentIndex()); });
    segmentDistribution_->addTarget(ui::ValueChanged, [this](ui::Control&) {
        chooseDistribution(segmentDistribution_->selectedSegmentIndex());
    });
    segmentTails_->addTarget(ui::ValueChanged,
                             [this](ui::Control&) { chooseTails(segmentTails_->selectedSegmentIndex()); });
    // The delegate answers the return key, which ends editing. The EditingDidEnd target then
    // stores and reruns.
    fieldExpected_->setDelegate(this);
    fieldExpected_->addTarget(ui::EditingDidEnd, [this](ui::Control&) { enterExpected(); });

    // The stored number is shown as a date for a date variable's mean, and as plain text
    // otherwise. A proportion is always a plain number.
    if (analysis()) {
        if (auto expected = expectedValue(*analysis()))
            fieldExpected_->setText(leftType() == VariableType::Date && !proportions()
                                        ? Model::stringFromDateNumber(*expected)
                                        : expectedText(*expected));
    }
    // The graphs must exist before the legends and any display, as displayFinal fits them by the
    // identifiers given here.
    buildGraphs();
    applyLegends();
}

void HypothesisTestViewController::buildGraphs() {
    const bool report = isForOutput();
    auto makeGraph = [&](CPTGraphHostingView& host) {
        // The boxes and bars have no labels under their axis: their legend follows the axis closely.
        const bool boxes = &host == viewGraph_[0].get();
        auto graph = fitparts::makeGraph(host.bounds().size,
                                         {.top = report ? 6.0 : 8.0,
                                          .right = report ? 10.0 : 14.0,
                                          .bottom = boxes ? (report ? 4.0 : 6.0) : (report ? 20.0 : 28.0),
                                          .left = report ? 44.0 : 62.0});
        fitparts::useBlackAxes(*graph, report ? 7 : 10, std::nullopt);
        // Five major ticks per axis keep the labels readable in charts this small.
        for (const auto& axis : {axesOf(*graph).xAxis(), axesOf(*graph).yAxis()})
            axis->setPreferredNumberOfMajorTicks(5);
        axesOf(*graph).yAxis()->setTitleOffset(40.0);
        host.setHostedGraph(graph);
        return graph;
    };
    graph_ = makeGraph(*viewGraph_[0]);
    graphDensity_ = makeGraph(*viewGraph_[1]);
    // The boxes' places and the densities' heights (drawn apart, a unit between them) carry no meaning
    // of their own: those axes are drawn without labels.
    for (const auto& axis : {axesOf(*graph_).xAxis(), axesOf(*graphDensity_).yAxis()}) {
        axis->setLabelingPolicy(CPTAxisLabelingPolicyNone);
        axis->setMajorTickLocations({});
        axis->setAxisLabels({});
    }
    graphTheoretical_ = makeGraph(*viewGraph_[2]);
    graphTheoreticalDiff_ = makeGraph(*viewGraph_[3]);

    // The exact test's bars start 0.01 wide, and showWholeCounts resizes them to fit the counts.
    auto bars = [&](const char* id, double width) { return makeBars(Value(id), width, false, source_); };
    boxPlots_ = makeBoxPlots(source_);
    proportionPlots_ = makeProportionBars(source_);
    expectedBox_ = makeCurve(Value("expectedBox"), colorSample2, source_);
    expectedDensity_ = makeCurve(Value("expectedDensity"), colorSample2, source_);
    density1_ = makeCurve(Value(int64_t(1)), colorSample1, source_);
    density0_ = makeCurve(Value(int64_t(0)), colorSample2, source_);
    // The order matters: showWholeCounts casts entries 0 and 1 to bar plots, so the two bar plots
    // must come before the two curves.
    theoreticalPlots_ = {bars("barSample1", 0.01), bars("barSample2", 0.01),
                         makeCurve(Value("sample1"), colorSample1, source_),
                         makeCurve(Value("sample2"), colorSample2, source_)};
    diffPlots_ = {makeCurve(Value("diff1"), colorTheoretical, source_),
                  makeCurve(Value("diff2"), colorActual, source_)};
}

std::shared_ptr<CPTBarPlot>
HypothesisTestViewController::makeBars(const Value& id, double width, bool basesVary,
                                       const std::shared_ptr<CPTPlotDataSource>& source) {
    auto plot = std::make_shared<CPTBarPlot>();
    plot->setIdentifier(id);
    plot->setBarWidth(Value(width));
    plot->setBarBasesVary(basesVary);
    // What a source that gives no fills and outlines of its own draws.
    plot->setFill(ChartSource::fillFor(id.string()));
    plot->setLineStyle(ChartSource::lineStyleFor(id.string(), 0));
    plot->setDataSource(source);
    return plot;
}

std::vector<std::shared_ptr<CPTPlot>>
HypothesisTestViewController::makeBoxPlots(const std::shared_ptr<CPTPlotDataSource>& source) {
    // A box is two stacked bars meeting at the median; a whisker a thin bar out to the extreme, ended by a
    // bar of no length whose outline draws the end mark.
    std::vector<std::shared_ptr<CPTPlot>> plots;
    // With varying bases, each bar runs from field 2's base to field 1's tip. The whiskers are
    // 0.002 wide, drawn as lines, and their tips are zero-length bars 0.2 wide.
    for (const auto& [id, width] : {std::pair{"topBox", 0.4}, std::pair{"bottomBox", 0.4},
                                    std::pair{"topWhisker", 0.002}, std::pair{"bottomWhisker", 0.002},
                                    std::pair{"topWhiskerTip", 0.2}, std::pair{"bottomWhiskerTip", 0.2}})
        plots.push_back(makeBars(Value(id), width, true, source));
    return plots;
}

std::vector<std::shared_ptr<CPTPlot>>
HypothesisTestViewController::makeProportionBars(const std::shared_ptr<CPTPlotDataSource>& source) {
    // The two pairs of bars, 0.2 wide, placed by firstProportions and secondProportions.
    return {makeBars(Value("barProportions1"), 0.2, false, source),
            makeBars(Value("barProportions2"), 0.2, false, source)};
}

std::shared_ptr<CPTScatterPlot>
HypothesisTestViewController::makeCurve(const Value& id, const gfx::Color& color,
                                        const std::shared_ptr<CPTPlotDataSource>& source) {
    auto plot = std::make_shared<CPTScatterPlot>();
    plot->setIdentifier(id);
    plot->setDataLineStyle(lineOf(color, 2.0));
    // No symbols are drawn: each curve is its hundred points joined by straight lines.
    plot->setPlotSymbol(nullptr);
    plot->setInterpolation(CPTScatterPlotInterpolationLinear);
    plot->setDataSource(source);
    return plot;
}

void HypothesisTestViewController::applyLegends() {
    const auto& result = graphData().result;
    // The first chart is a bar chart for proportions and a box chart for means, following
    // setPlots.
    labelGraph_[0]->setText(proportions() ? tr("Bar Plot") : tr("Box Plot"));
    labelGraph_[1]->setText(tr("Kernal Density Plot"));
    // Before a run, the statistic's name comes from the test the analysis would use, or from the
    // t-test's code when there is no analysis.
    std::string stat =
        result ? result->statName
               : Model::statForTest(analysis() ? testForAnalysis(*analysis())
                                               : static_cast<uint64_t>(storedCode(HypothesisTestKind::T)));
    labelGraph_[2]->setText(foundation::formatText(
        tr("%@ Distribution"), {HypothesisTestResult::isExact(stat) ? tr("Binomial") : stat}));
    labelGraph_[3]->setText(tr("Difference"));
    // Each legend starts with a dash in its label's colour, a short sample of the curve it names.
    auto legend = [](const std::string& text) { return foundation::formatText(tr("—%@"), {text}); };
    std::string first = tr("Sample 1"), second = tr("Sample 2"), alternative = tr("Sample 1 - Sample 2");
    // One sample compares the sample with its expected value. Paired means compare the mean
    // difference with the expected zero. All other cases keep sample 1 and sample 2.
    if (samples() != 2) {
        first = tr("Sample");
        second = tr("Expected");
        alternative = tr("Sample - Expected");
    } else if (paired() && !proportions()) {
        first = tr("Sample 1 - Sample 2");
        second = tr("Expected");
    }
    for (auto* label : {legendSample1_.get(), labelLegendBoxSample1_.get(), labelLegendDensitySample1_.get()})
        label->setText(legend(first));
    for (auto* label : {legendSample2_.get(), labelLegendBoxSample2_.get(), labelLegendDensitySample2_.get()})
        label->setText(legend(second));
    labelLegendDiffAlt_->setText(legend(alternative));
    labelLegendDiffNull_->setText(legend(tr("Null")));
}

// --- Display

void HypothesisTestViewController::displayInitial() {
    AnalysisDetailViewController::displayInitial();
    if (!analysis())
        return;
    Analysis& a = *analysis();
    auto left = a.left();
    auto right = a.right();
    buttonLeft_->setTitle(left ? left->name() : tr("Choose Variable..."));
    buttonRight_->setTitle(right ? right->name() : tr("Choose Variable..."));
    const bool two = a.samples() == 2;
    if (!two) {
        segmentSamples_->setSelectedSegmentIndex(0);
        labelLeftVar_->setText(tr("compare sample"));
        labelRightVar()->setText(tr("to value"));
    } else {
        // Two samples select segment 1, or segment 2 when paired, matching chooseSamples.
        segmentSamples_->setSelectedSegmentIndex(a.isPaired() ? 2 : 1);
        labelLeftVar_->setText(tr("compare sample 1"));
        labelRightVar()->setText(tr("to sample 2"));
    }
    const int64_t distribution = a.distribution();
    // A distribution outside the three codes leaves the segment as it is rather than selecting an
    // index that does not exist.
    if (distribution >= storedCode(Distribution::MeansTTest) &&
        distribution <= storedCode(Distribution::Proportions))
        segmentDistribution_->setSelectedSegmentIndex(static_cast<int>(distribution));
    labelType()->setText(typeLine(a));
    const int64_t tails = a.tails();
    // Stored tails 1 selects segment 0 and 2 selects segment 2; 0 or any other value selects
    // segment 1, the two-tailed one.
    segmentTails_->setSelectedSegmentIndex(tails == 2 ? 2 : tails == 1 ? 0 : 1);
    const auto wheres2 = a.wheres2();
    labelWhereY_->setText(wheres2.empty() || !model() ? tr("No filters")
                                                      : model()->stringForWhereClauses(wheres2));

    const bool props = distribution == storedCode(Distribution::Proportions);
    // One sample enters an expected value and two samples choose a second variable. The report
    // hides both.
    fieldExpected_->setHidden(isForOutput() || two);
    buttonRight_->setHidden(isForOutput() || !two);
    // Levels are a matter of proportions only; the list of tests too, as every test it offers is one of
    // proportions.
    labelLevel1Left_->setHidden(isForOutput() || !props);
    buttonLevel1Left_->setHidden(isForOutput() || !props);
    labelLevel1Right_->setHidden(isForOutput() || !two || !props);
    buttonLevel1Right_->setHidden(isForOutput() || !two || !props);
    // Paired samples share sample 1's rows, so only unpaired samples have filters of their own.
    buttonWhereY_->setHidden(isForOutput() || !two || a.isPaired());
    labelWhereY_->setHidden(isForOutput() || !two || a.isPaired());
    labelTest_->setHidden(isForOutput() || !props);
    buttonTest_->setHidden(isForOutput() || !props);
    buttonTest_->setTitle(testButtonTitle(a));
    // The lines of the controls shown.
    if (!isForOutput())
        layoutViews();

    setReportLabels();
    applyLegends();
}

// The report's title and sample lines; the success levels they name may come from a run's level set-up.
void HypothesisTestViewController::setReportLabels() {
    // The analysis is dereferenced without a check, so callers must make sure one exists, as
    // displayInitial, displayPreRun and takeLevels do.
    Analysis& a = *analysis();
    auto left = a.left();
    auto right = a.right();
    const bool two = a.samples() == 2;
    const bool props = a.distribution() == storedCode(Distribution::Proportions);
    const auto wheres2 = a.wheres2();
    const std::string where1 = model() ? model()->stringForWhereAnalysis(a) : std::string();
    const std::string filters1 = foundation::formatText(tr("Filters: %@"), {where1});
    const std::string filters2 = foundation::formatText(
        tr("Filters: %@"), {model() ? model()->stringForWhereClauses(wheres2) : std::string()});
    const std::string leftName = left ? left->name() : std::string();
    const std::string rightName = right ? right->name() : std::string();
    labelSingleTitle()->setText(titleLine(a));
    if (!props) {
        labelPDFSample1_->setText(foundation::formatText(tr("Sample 1: %@, %@"), {leftName, filters1}));
    } else {
        labelPDFSample1_->setText(foundation::formatText(tr("Sample 1: Pr(%@ = %@), %@"),
                                                         {leftName, a.leftLevel1().value_or(""), filters1}));
    }
    // Paired samples are read from the same rows, so sample 2 states sample 1's filters.
    const std::string filtersOf2 = a.isPaired() ? filters1 : filters2;
    if (!two) {
        // The expected value is formatted in the left variable's type with digits_ significant
        // digits; a value that does not parse leaves the line empty.
        const auto expected = expectedValue(a);
        labelPDFSample2_->setText(foundation::formatText(
            tr("Expected value: %@"),
            {expected ? Model::stringFromNumber(*expected, unsigned(leftType()), unsigned(digits_), 0)
                      : ""}));
    } else if (!props) {
        labelPDFSample2_->setText(foundation::formatText(tr("Sample 2: %@, %@"), {rightName, filtersOf2}));
    } else {
        labelPDFSample2_->setText(foundation::formatText(
            tr("Sample 2: Pr(%@ = %@), %@"), {rightName, a.rightLevel1().value_or(""), filtersOf2}));
    }
}

void HypothesisTestViewController::displayPreRun() {
    // With no analysis there is nothing to show, and setReportLabels, which needs one, is not
    // reached.
    if (!analysis())
        return;
    // The buttons show the success levels the run will count; an unset level gives an empty title.
    buttonLevel1Left_->setTitle(analysis()->leftLevel1().value_or(""));
    if (analysis()->samples() == 2)
        buttonLevel1Right_->setTitle(analysis()->rightLevel1().value_or(""));
    // The report names the levels the run counts.
    setReportLabels();
}

void HypothesisTestViewController::showMessage(const std::string& text) {
    // The text view does not exist before loadView, so a message before then is dropped.
    if (textViewResults_)
        textViewResults_->setText(text);
}

bool HypothesisTestViewController::isValid(AnalysisError& error) const {
    // Each failure sets an error in the screen's domain with code −1 and the translated message.
    // Checks run in order, and only the first failure is reported.
    auto fail = [&](const char* message) {
        error = {errorDomain, -1, tr(message)};
        return false;
    };
    if (!analysis() || !analysis()->left())
        return fail("Choose a variable to sample.");
    const Analysis& a = *analysis();
    if (a.samples() == 2) {
        if (!a.right())
            return fail("Please define a second sample to perform a two sample test.");
        // Two samples must be of the same type, except in a test of proportions, where each sample
        // counts its own success level.
        if (a.left()->variableType() == a.right()->variableType() ||
            a.distribution() == storedCode(Distribution::Proportions))
            return true;
        return fail("Samples must be of same variable type.");
    }
    // The field's text is checked, not the stored value, so an entry that enterExpected could not
    // store still fails here.
    const std::string& text = fieldExpected_->text();
    if (text.empty())
        return fail("Enter an expected value.");
    const VariableType type = a.left()->variableType();
    // A test of proportions compares a share, whatever the variable's type: a mean's expected value
    // (say 20) is no proportion.
    if (a.distribution() == storedCode(Distribution::Proportions) &&
        (type == VariableType::Numeric || type == VariableType::Date)) {
        const auto share = model() ? model()->decimalNumberForString(text) : std::nullopt;
        if (share && *share >= 0 && *share <= 1)
            return true;
        return fail("This is a test of proportions. Expected value must be a proportion between 0 and 1.");
    }
    if (type == VariableType::Date) {
        if (model() && model()->dateForString(text))
            return true;
        return fail("Sample is a date variable. Expected value must be a date.");
    }
    const auto number = model() ? model()->decimalNumberForString(text) : std::nullopt;
    if (type == VariableType::Numeric) {
        if (number)
            return true;
        return fail("Sample is a numeric variable. Expected value must be numeric.");
    }
    // A categorical variable can only be tested as a proportion, so its expected value must lie
    // within [0, 1].
    if (number && *number >= 0 && *number <= 1)
        return true;
    return fail("Sample is a categorical variable. Expected value must be a proportion between 0 and 1.");
}

// --- Run

// The success levels a run counts and the lists they come from, each side's where it has a column with
// levels in the rows its filters keep.
struct HypothesisTestViewController::LevelChoice {
    // A level is absent when its side has no column or no levels. A list is absent only when its
    // side has no column; a column without levels gives an empty list.
    std::optional<std::string> left, right;
    std::optional<std::vector<std::string>> listLeft, listRight;
};

namespace {

using LevelChoice = HypothesisTestViewController::LevelChoice;

// The levels offered are those of the rows the filters keep: a level no kept row holds would be tested as
// a proportion of 0. A side without a column, or without a level, is left as it is.
LevelChoice chooseLevels(Model& model, const Analysis& analysis,
                         const std::optional<std::vector<int64_t>>& rows,
                         const std::optional<std::vector<int64_t>>& rows2, bool two) {
    // The list is rebuilt from the kept rows. The stored level is kept if it is still present;
    // otherwise the last level in sorted order is chosen. For example, levels {"no", "yes"} with
    // nothing stored give "yes".
    auto setUp = [&](const std::shared_ptr<Column>& column, const std::optional<std::vector<int64_t>>& kept,
                     const std::optional<std::string>& stored,
                     std::optional<std::vector<std::string>>& list) -> std::optional<std::string> {
        if (!column)
            return std::nullopt;
        list = HypothesisTestViewController::sortedLevels(
            model.distinctValuesForColumn(column.get(), kept).value_or(std::vector<std::string>{}));
        if (list->empty())
            return std::nullopt;
        if (stored && contains(*list, *stored))
            return stored;
        return list->back();
    };
    LevelChoice levels;
    levels.left = setUp(analysis.left(), rows, analysis.leftLevel1(), levels.listLeft);
    // The right side is set up only for two samples; otherwise its level and list stay absent.
    if (two)
        levels.right = setUp(analysis.right(), rows2, analysis.rightLevel1(), levels.listRight);
    return levels;
}

// The test of the choices over the rows each sample's filters keep, its proportions counting `levels`.
std::optional<HypothesisTestResult> runTest(Model& model, const Analysis& analysis,
                                            const std::optional<std::vector<int64_t>>& rows,
                                            const std::optional<std::vector<int64_t>>& rows2,
                                            const LevelChoice& levels) {
    const bool props = analysis.distribution() == storedCode(Distribution::Proportions);
    const bool two = analysis.samples() == 2;
    const bool isPaired = two && analysis.isPaired();
    auto left = analysis.left();
    auto right = two ? analysis.right() : nullptr;
    // The same choice of test the display uses, so the run and the labels agree.
    const uint64_t test = HypothesisTestViewController::testForAnalysis(analysis);
    const auto distribution = uint64_t(std::max<int64_t>(0, analysis.distribution()));
    const auto tails = uint64_t(std::max<int64_t>(0, analysis.tails()));
    // The success level is 1 and every other level of the list 0: a level left out of the codes would
    // take a code of its own and count as missing.
    auto codes = [](const std::optional<std::string>& success,
                    const std::optional<std::vector<std::string>>& all) {
        FactorCodes byLevel;
        for (const auto& level : all.value_or(std::vector<std::string>{}))
            byLevel[level] = 0;
        if (success)
            byLevel[*success] = 1;
        return byLevel;
    };
    const FactorCodes levelsX = codes(levels.left, levels.listLeft),
                      levelsY = codes(levels.right, levels.listRight);
    // Level codes are passed only for proportions; a test of means reads the columns' numbers.
    const FactorCodes* px = props ? &levelsX : nullptr;
    const FactorCodes* py = props ? &levelsY : nullptr;
    // A one-sample test compares with the parsed expected value, which is absent when the text
    // does not parse.
    if (!two)
        return model.hypothesisTestForColumn(*left, HypothesisTestViewController::expectedValue(analysis),
                                             rows, distribution, tails, test, px);
    // A paired test reads both columns over sample 1's rows only.
    if (isPaired)
        return model.hypothesisTestForColumnWithPairedColumn(*left, *right, rows, distribution, tails, test,
                                                             px, py);
    return model.hypothesisTestForColumn(*left, *right, rows, rows2, distribution, tails, test, px, py);
}

} // namespace

HypothesisTestViewController::Computation HypothesisTestViewController::computation() const {
    // The closure holds only a weak reference, so the posted block does nothing once the screen is
    // gone.
    std::weak_ptr<const ui::ViewController> weak = weak_from_this();
    return [weak](AnalysisRunner::Run& run, Analysis& analysis,
                  const std::optional<std::vector<int64_t>>& rows, bool valid) {
        Results results;
        Model& model = run.model();
        const bool props = analysis.distribution() == storedCode(Distribution::Proportions);
        const bool two = analysis.samples() == 2;
        const bool isPaired = two && analysis.isPaired();
        auto left = analysis.left();
        auto right = two ? analysis.right() : nullptr;

        // Sample 2 has filters of its own unless it pairs with sample 1.
        const std::optional<std::vector<int64_t>> rows2 =
            two && !isPaired ? model.rowsWhereClauses(analysis.wheres2()) : rows;
        LevelChoice levels;
        if (props) {
            // Levels are chosen even when the choices are not yet valid, so the level lists are
            // ready for the level buttons before a test can run.
            levels = chooseLevels(model, analysis, rows, rows2, two);
            // Shown while the run goes on: the rest of it needs nothing the hop does.
            run.onMainLater([weak, levels] {
                auto self = std::const_pointer_cast<HypothesisTestViewController>(
                    std::dynamic_pointer_cast<const HypothesisTestViewController>(weak.lock()));
                if (self && self->analysis())
                    self->takeLevels(levels);
            });
        }
        // Invalid choices, or a missing variable, give empty results, which leave no stored result
        // for displayFinal to show.
        if (!valid || !left || (two && !right))
            return results;
        // runTest uses the levels chosen above, so the run counts exactly the levels posted to the
        // screen.
        results.graphData.result = runTest(model, analysis, rows, rows2, levels);
        return results;
    };
}

// The lists of levels a run found, and the success levels it counts, stored and saved when they changed.
void HypothesisTestViewController::takeLevels(const LevelChoice& levels) {
    // A list is replaced only when the run found one; a side without a column keeps its earlier
    // list.
    if (levels.listLeft)
        levelsLeft_ = *levels.listLeft;
    if (levels.listRight)
        levelsRight_ = *levels.listRight;
    // Stored, and saved, only when they change: a save writes the workspace file.
    bool changed = false;
    // Comparing the optionals also catches the change from no level to a first one.
    if (levels.left && analysis()->leftLevel1() != levels.left) {
        analysis()->setLeftLevel1(levels.left);
        changed = true;
    }
    if (levels.right && analysis()->rightLevel1() != levels.right) {
        analysis()->setRightLevel1(levels.right);
        changed = true;
    }
    if (model() && changed)
        model()->saveContext();
    // The buttons and report lines are updated to the levels now stored.
    displayPreRun();
}

// --- Result text

std::vector<std::string> HypothesisTestViewController::makeStatements() const {
    if (!analysis())
        return {};
    const Analysis& a = *analysis();
    const int64_t distribution = a.distribution(), tails = a.tails();
    // An unset or unknown distribution, or tails outside 0 to 2, produces no statement rather than
    // an out-of-range index into the table.
    if (distribution < storedCode(Distribution::MeansTTest) ||
        distribution > storedCode(Distribution::Proportions) || tails < 0 || tails > 2)
        return {};
    const bool props = distribution == storedCode(Distribution::Proportions);
    // For example, two samples of proportions, paired or not, use case 3, and one sample of means
    // uses case 0.
    int kind = 0;
    if (samples() != 2)
        kind = props ? 1 : 0;
    else if (props)
        kind = 3;
    else
        kind = paired() ? 4 : 2;
    std::string first, second;
    // One sample is named by its variable and compared with its formatted expected value. Two
    // samples are named "Sample 1" and "Sample 2".
    if (kind <= 1) {
        auto left = a.left();
        first = left ? left->name() : std::string();
        const auto expected = expectedValue(a);
        second =
            expected ? Model::stringFromNumber(*expected, unsigned(leftType()), unsigned(digits_), 0) : "";
    } else {
        first = tr("Sample 1");
        second = tr("Sample 2");
    }
    std::vector<std::string> out;
    // Stored tails index the templates directly: 0 is two-tailed, 1 is less, 2 is greater. Each
    // template takes the pair of names twice.
    for (const char* format : kStatements[kind][tails])
        out.push_back(foundation::formatText(tr(format), {first, second, first, second}));
    return out;
}

std::vector<std::vector<std::string>>
HypothesisTestViewController::makeDataTable(const HypothesisTestResult& r) const {
    const auto type = unsigned(leftType());
    const auto sig = unsigned(digits_);
    // A missing count is shown as 0.
    auto count = [](const std::optional<uint64_t>& n) { return std::to_string(n.value_or(0)); };
    auto difference = [&](const std::optional<double>& v) {
        return Model::stringFromDifferenceNumber(valueOf(v), type, sig);
    };
    const bool props = proportions();
    const double sdY = r.sdY.value_or(0), sdX = valueOf(r.sdX);
    // The scale for date formatting is the larger of |diff| and the combined spread √(sdX² +
    // sdY²). For example, diff 3, sdX 3, sdY 4 give max(3, 5) = 5. sdY counts as 0 for one sample.
    const double timeScale = std::max(std::fabs(valueOf(r.diff)), std::sqrt(sdX * sdX + sdY * sdY));
    auto mean = [&](const std::optional<double>& v) {
        // Proportions are shown as plain numbers whatever the variable's type; means are shown in
        // the variable's type.
        return props ? Model::stringFromNumber(valueOf(v), storedCode(VariableType::Numeric), sig, 0)
                     : Model::stringFromNumber(valueOf(v), type, sig, timeScale);
    };
    // A paired test of proportions gets a 2×2 table. Rows are sample 1's other level, then its
    // success level; columns are sample 2's, in the same order. Cell x0y1 means sample 1 failed
    // and sample 2 succeeded.
    if (r.shape == HypothesisTestResult::Shape::PairedProportions) {
        const auto& a = *analysis();
        const std::string otherRight = otherLevel(levelsRight_, a.rightLevel1());
        const std::string otherLeft = otherLevel(levelsLeft_, a.leftLevel1());
        auto n = [](const std::optional<int64_t>& v) { return std::to_string(v.value_or(0)); };
        return {{"", foundation::formatText(tr("Sample 2: %@"), {otherRight}),
                 foundation::formatText(tr("Sample 2: %@"), {a.rightLevel1().value_or("")})},
                {foundation::formatText(tr("Sample 1: %@"), {otherLeft}), n(r.x0y0), n(r.x0y1)},
                {foundation::formatText(tr("Sample 1: %@"), {a.leftLevel1().value_or("")}), n(r.x1y0),
                 n(r.x1y1)}};
    }
    // One sample: a header column and one column of values.
    if (samples() != 2)
        return {{tr("Sample"), tr("Sample")},
                {tr("Obs."), count(r.obsX)},
                {props ? tr("Proportion") : tr("Mean"), mean(r.meanX)},
                {tr("Std Err"), difference(r.seX)}};
    if (paired())
        return {{tr("Sample"), tr("Sample 1 - Sample 2")},
                {tr("Obs."), count(r.obsX)},
                {tr("Mean"), difference(r.meanX)},
                {tr("Std Err"), difference(r.seX)}};
    // The difference of proportions is a plain number; that of means takes the variable's type.
    const std::string diff =
        props ? Model::stringFromNumber(valueOf(r.diff), storedCode(VariableType::Numeric), sig, 0)
              : difference(r.diff);
    // The difference column has no observation count, so that cell is empty.
    return {{tr("Sample"), tr("Sample 1"), tr("Sample 2"), tr("Diff")},
            {tr("Obs."), count(r.obsX), count(r.obsY), ""},
            {props ? tr("Proportion") : tr("Mean"), mean(r.meanX), mean(r.meanY), diff},
            {tr("Std Err"), difference(r.seX), difference(r.seY), difference(r.seDiff)}};
}

gfx::RichText HypothesisTestViewController::resultText() {
    // A stored result is required; displayFinal calls this only after checking that one exists.
    const HypothesisTestResult& r = *graphData().result;
    gfx::ParagraphStyle body;
    body.defaultTabInterval = 100;
    body.firstLineHeadIndent = 10;
    body.headIndent = 10;
    // Tab stops every 100 points up to 1200, with the body indented 10 points.
    for (int i = 1; i <= 12; ++i)
        body.tabStops.push_back({100.0 * i, gfx::TextAlignment::Left});
    gfx::ParagraphStyle heading;
    heading.spacingAfter = 2;
    heading.spacingBefore = 10;
    gfx::TextAttributes plain;
    plain.family = gfx::Font::system(sizeBody_).name();
    plain.size = sizeBody_;
    gfx::TextAttributes bold = plain;
    bold.bold = true;

    gfx::RichText text;
    // Each line sets its paragraph style before appending, so headings and body lines keep their
    // own spacing.
    auto headingLine = [&](const std::string& line) {
        text.setParagraphStyle(heading);
        text.append(line + "\n", bold);
    };
    auto bodyLine = [&](const std::string& line) {
        text.setParagraphStyle(body);
        text.append(line + "\n", plain);
    };
    // The sections are the statements, the test's name with the significance level, the data
    // table, the statistic line, and then the decision as a heading over its conclusion.
    headingLine(tr("Hypothesis Statement"));
    for (const auto& statement : statements_)
        bodyLine(statement);
    headingLine(r.testName.value_or(""));
    bodyLine(tr("Significance level to reject the null hypothesis: 0.05"));
    headingLine(tr("Test statistics"));
    text.setParagraphStyle(body);
    // The table is indented like the body text, and dataTableBlock sizes it to the width left
    // after that indent.
    text.appendTable(dataTableBlock(plain, body.headIndent));
    bodyLine("");
    bodyLine(statisticLine_);
    headingLine(decision_);
    bodyLine(conclusion(r));
    return text;
}

// The data table in the text's type, bordered, its first row and column headers.
gfx::TableBlock HypothesisTestViewController::dataTableBlock(const gfx::TextAttributes& plain,
                                                             double indent) const {
    gfx::TableBlock table;
    table.rows = dataTable_;
    table.headerRows = 1;
    table.headerColumns = 1;
    // At least 300 points wide, and wide enough that no number breaks; in a column narrower than that
    // (a report's, a phone's) the table takes a smaller font until it fits.
    const double column = textViewResults_ ? textViewResults_->bounds().width() - indent - 2 : 0;
    double tableSize = sizeBody_;
    double natural = tableWidth(dataTable_, tableSize, table.cellPadding);
    // The font shrinks in half points until the table fits or reaches 8. For example, at 14 points
    // a 420-point table in a 380-point column tries 13.5, then 13, and so on.
    while (column > 0 && natural > column && tableSize > kSmallestTableFont) {
        tableSize = std::max(kSmallestTableFont, tableSize - 0.5);
        natural = tableWidth(dataTable_, tableSize, table.cellPadding);
    }
    // The width is at least min(300, column) and at least the natural width. For example, a
    // 250-point column with a natural width of 200 gives 250, and a 500-point column with a
    // natural width of 340 gives 340.
    table.width = std::max(column > 0 ? std::min(300.0, column) : 300.0, natural);
    table.borderWidth = 1;
    // The header row and header column have a yellow background.
    table.headerBackground = gfx::Color{1, 1, 0, 1};
    table.headerAlignment = gfx::TextAlignment::Center;
    table.attributes = plain;
    table.attributes.size = tableSize;
    table.attributes.family = "Helvetica";
    table.headerAttributes = table.attributes;
    table.headerAttributes.bold = true;
    size_t columns = 0;
    for (const auto& row : dataTable_)
        columns = std::max(columns, row.size());
    // Every column is right-aligned, so numbers line up by their last digit. The count comes from
    // the longest row.
    table.columnAlignments.assign(columns, gfx::TextAlignment::Right);
    return table;
}

// What the p-value says against the significance criteria, or why there is none.
std::string HypothesisTestViewController::conclusion(const HypothesisTestResult& r) const {
    // An untestable result says why there is no p-value instead of comparing with 0.05.
    if (untestable_)
        return tr("Without a test statistic there is no p-value to compare with the significance criteria "
                  "(0.05).");
    const std::string p = Model::stringFromPNumber(r.p);
    // The comparison is inclusive: a p of exactly 0.05 counts as significant, matching decision_.
    return r.p <= 0.05
               ? foundation::formatText(
                     tr("p-value (%@) ≤ significance criteria (0.05). We conclude that the alternative "
                        "hypothis is true at the 95%% confidence level."),
                     {p})
               : foundation::formatText(
                     tr("p-value (%@) > significance criteria (0.05). We conclude that not enough "
                        "evidence is available to reject the null hypothesis at the 95%% confidence "
                        "level."),
                     {p});
}

std::optional<std::string> HypothesisTestViewController::untestableReason(const HypothesisTestResult& r) {
    // The exact test has no statistic; it needs observations only.
    const bool statistic = !r.isExact();
    if (!std::isnan(r.p) && (!statistic || std::isfinite(r.t)))
        return std::nullopt;
    // A paired test of proportions can only fail for want of discordant pairs, so that is the
    // reason given.
    if (r.shape == HypothesisTestResult::Shape::PairedProportions)
        return tr("no pair of values differs in its outcome, so there is nothing to compare.");
    const bool two = r.shape == HypothesisTestResult::Shape::TwoSample;
    // For two samples, the smaller sample decides. For example, 5 and 0 observations give 0.
    const uint64_t fewest = two ? std::min(r.obsX.value_or(0), r.obsY.value_or(0)) : r.obsX.value_or(0);
    if (fewest == 0)
        return two ? tr("a sample has no observations.") : tr("the sample has no observations.");
    // An absent standard error is NaN, which never equals 0, so it falls through to the later
    // reasons.
    const double se = two ? r.seDiff.value_or(NAN) : r.seX.value_or(NAN);
    if (se == 0)
        return two ? tr("the values of both samples are constant, so the standard error is 0 and the test "
                        "statistic "
                        "cannot be formed.")
                   : tr("the values of the sample are constant, so the standard error is 0 and the test "
                        "statistic "
                        "cannot be formed.");
    // With a single observation, no spread can be estimated even when the standard error is not
    // exactly 0.
    if (fewest < 2)
        return two ? tr("a sample has a single observation, too few to estimate its spread.")
                   : tr("the sample has a single observation, too few to estimate its spread.");
    return tr("the test statistic cannot be formed from these data.");
}

void HypothesisTestViewController::displayFinal() {
    // The legends are refreshed first, so the chart titles follow the result's statistic even when
    // nothing was computed.
    applyLegends();
    const auto& stored = graphData().result;
    if (!stored || !analysis()) {
        // Nothing computed: the message stays, and no chart of an earlier run stands beside it.
        clearCharts();
        return;
    }
    const HypothesisTestResult& r = *stored;
    statements_ = makeStatements();
    dataTable_ = makeDataTable(r);
    untestable_ = untestableReason(r);
    // The statistic line has four forms: a reason, the p-value alone for the exact test, the z
    // form without degrees of freedom, and the full form with degrees of freedom.
    if (untestable_)
        statisticLine_ = foundation::formatText(tr("The test cannot be carried out: %@"), {*untestable_});
    else if (r.isExact())
        statisticLine_ = Model::stringFromPNumber(r.p);
    else if (r.statName == "Z")
        // A z-test's statistic follows the standard normal distribution: it has no degrees of freedom.
        statisticLine_ = foundation::formatText(
            tr("%@ = %@, %@"),
            {r.statName, Model::stringFromNumber(r.t, unsigned(digits_)), Model::stringFromPNumber(r.p)});
    else
        statisticLine_ = foundation::formatText(tr("%@ = %@, degrees of freedom = %@, %@"),
                                                {r.statName, Model::stringFromNumber(r.t, unsigned(digits_)),
                                                 Model::stringFromNumber(r.df, unsigned(digits_)),
                                                 Model::stringFromPNumber(r.p)});
    // The decision follows the same inclusive 0.05 cut as the conclusion, unless no test could be
    // made.
    if (untestable_)
        decision_ = tr("No decision");
    else
        decision_ = r.p <= 0.05 ? tr("Reject the null hypothesis") : tr("Fail to reject the null hypothesis");
    // The text is built from the members just set: statements_, dataTable_, untestable_,
    // statisticLine_ and decision_.
    textViewResults_->setAttributedText(resultText());
    showCharts();
}

// --- Charts

void HypothesisTestViewController::setPlots() {
    // Every plot is removed before the new set is added, so switching between means and
    // proportions leaves none of the other chart's plots behind.
    auto place = [](CPTXYGraph& graph, const std::vector<std::shared_ptr<CPTPlot>>& plots) {
        for (const auto& plot : graph.allPlots())
            graph.removePlot(plot);
        for (const auto& plot : plots)
            graph.addPlot(plot);
    };
    const bool marked = marksExpected();
    std::vector<std::shared_ptr<CPTPlot>> first = proportions() ? proportionPlots_ : boxPlots_;
    // Only the means' box chart gets the expected line; the proportion bars show the expected
    // share as their second pair instead.
    if (marked && !proportions())
        first.push_back(expectedBox_);
    place(*graph_, first);
    std::vector<std::shared_ptr<CPTPlot>> densities{density1_};
    // The second density curve is added only when the result has a second sample's points.
    if (graphData().result && graphData().result->densityY)
        densities.push_back(density0_);
    if (marked)
        densities.push_back(expectedDensity_);
    place(*graphDensity_, densities);
    // The exact test's bars are always on the graph but draw nothing while their resolution is 0.
    place(*graphTheoretical_, theoreticalPlots_);
    place(*graphTheoreticalDiff_, diffPlots_);
}

void HypothesisTestViewController::clearCharts() {
    // The label formatter must exist before fitGraph hands it to the axes.
    useCurrentAxisLabels();
    for (const auto& graph : {graph_, graphDensity_, graphTheoretical_, graphTheoreticalDiff_}) {
        if (!graph)
            continue;
        for (const auto& plot : graph->allPlots())
            graph->removePlot(plot);
        // The axes of an empty chart, not those of the values gone.
        fitGraph(*graph, false, {}, {}, std::nullopt);
    }
}

void HypothesisTestViewController::showCharts() {
    // A stored result and an analysis are required, as displayFinal checks before calling.
    const HypothesisTestResult& r = *graphData().result;
    const bool one = samples() != 2;
    const double expected = one ? valueOf(expectedValue(*analysis())) : 0.0;
    // Fetched once: the column behind the analysis is read from the store each time it is asked for.
    const VariableType type = leftType();
    differenceInDays_ = type == VariableType::Date;
    // The ranges and bar resolutions are set before the plots reload, because the chart source
    // reads them for every record.
    setTheoreticalRanges(r, one, expected);
    setPlots();
    useCurrentAxisLabels();
    // Reloading comes before fitting, because fitGraph reads the same source values the plots now
    // show.
    for (const auto& g : {graph_, graphDensity_, graphTheoretical_, graphTheoreticalDiff_})
        g->reloadData();
    const bool dates = type == VariableType::Date && !proportions();
    fitSampleChart(marksExpected(), expected, dates);
    fitDensityChart(marksExpected(), expected, dates);
    fitTheoreticalChart(dates);
    // The difference chart's y range always includes zero, so the curves rise from a visible base.
    fitGraph(*graphTheoreticalDiff_, false, {}, {0.0}, std::nullopt);
}

void HypothesisTestViewController::setTheoreticalRanges(const HypothesisTestResult& r, bool one,
                                                        double expected) {
    const double mX = valueOf(r.meanX), seX = valueOf(r.seX);
    // The second curve is centred on the expected value for one sample, on 0 for paired means, and
    // on the second mean otherwise.
    const double c2 = one ? expected : (paired() ? 0.0 : valueOf(r.meanY));
    const double s2 = one || paired() ? seX : valueOf(r.seY);
    // The resolutions are reset on every run, so exact-test bars appear only when showWholeCounts
    // sets them again.
    resolutionX_ = resolutionY_ = 0;
    if (r.shape == HypothesisTestResult::Shape::PairedProportions) {
        // Proportions of discordant pairs lie in [0, 1], so both ranges are fixed to that span.
        minTheoretical_ = minTheoreticalDiff_ = 0;
        maxTheoretical_ = maxTheoreticalDiff_ = 1;
    } else {
        std::tie(minTheoretical_, maxTheoretical_) = curveSpan(mX, seX, c2, s2);
        // The difference curves are centred on the observed difference and on 0, both with the
        // difference's standard error.
        std::tie(minTheoreticalDiff_, maxTheoreticalDiff_) =
            curveSpan(valueOf(r.diff), valueOf(r.seDiff), 0, valueOf(r.seDiff));
    }
    // Whole counts are used only for an exact test of proportions with at least one observation.
    if (proportions() && r.isExact() && r.obsX && *r.obsX > 0)
        showWholeCounts(double(*r.obsX));
}

// The exact test's distribution is one of whole counts (of n): a bar for each count in the range, when they
// are few enough to see.
void HypothesisTestViewController::showWholeCounts(double n) {
    // For example, n = 20 with a range of 0.12 to 0.58 gives first = floor(2.4) = 2 and last =
    // ceil(11.6) = 12.
    const double first = std::floor(std::max(0.0, minTheoretical_) * n);
    const double last = std::ceil(std::min(1.0, maxTheoretical_) * n);
    const double bars = last - first + 1;
    // With no counts, or more than 100, the resolutions stay 0, so no bars are drawn and the
    // curves keep their 100 steps.
    if (bars < 1 || bars > 100)
        return;
    // Continuing the example: the range becomes 2/20 = 0.1 to 13/20 = 0.65, with 11 bars. Each bar
    // is 0.8/20 = 0.04 wide, leaving gaps between neighbouring counts.
    minTheoretical_ = first / n;
    maxTheoretical_ = (last + 1) / n;
    resolutionX_ = resolutionY_ = uint64_t(bars);
    for (size_t i = 0; i < 2; ++i)
        std::static_pointer_cast<CPTBarPlot>(theoreticalPlots_[i])->setBarWidth(Value(0.8 / n));
}

void HypothesisTestViewController::useCurrentAxisLabels() {
    // The formatter is reused until the locale generation changes; a new one is then taken so
    // labels follow the new locale.
    if (axisLabels_ && axisLabelsLocale_ == foundation::localeGeneration())
        return;
    axisLabels_ = significantDigits(4);
    axisLabelsLocale_ = foundation::localeGeneration();
}

// Every graph shows all of its records: the ranges are the extent of what the source gives, widened a
// little. The expected-value marks run across their graph, so only their position counts.
std::pair<double, double>
HypothesisTestViewController::fitGraph(CPTXYGraph& graph, bool barsOnX, const std::vector<double>& extraX,
                                       const std::vector<double>& extraY,
                                       std::optional<std::pair<double, double>> fixedY) {
    // The bounds start at ±infinity, so the first finite value sets both ends, and a graph with no
    // finite value is detected below.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -std::numeric_limits<double>::infinity(),
           y0 = std::numeric_limits<double>::infinity(), y1 = -std::numeric_limits<double>::infinity();
    auto addX = [&](double v, double half) {
        if (std::isfinite(v)) {
            x0 = std::min(x0, v - half);
            x1 = std::max(x1, v + half);
        }
    };
    auto addY = [&](double v) {
        if (std::isfinite(v)) {
            y0 = std::min(y0, v);
            y1 = std::max(y1, v);
        }
    };
    for (const auto& plot : graph.allPlots()) {
        const Value& id = plot->identifier();
        // The expected marks run from −5 to 5 across their graph and would stretch the range, so
        // only their position, given through the extra values, counts.
        if (!id.isNumber() && (id.string() == "expectedBox" || id.string() == "expectedDensity"))
            continue;
        double half = 0;
        // When the bars stand on x, each one adds half its width on both sides, so the outer bars
        // are drawn whole.
        if (auto bar = std::dynamic_pointer_cast<CPTBarPlot>(plot); bar && barsOnX)
            half = bar->barWidth().toDouble() / 2;
        // The counts and values come from the same source the plots read, so the range matches
        // what is drawn.
        const uint64_t n = source_->records(id);
        for (uint64_t i = 0; i < n; ++i) {
            addX(source_->value(id, 0, i).value_or(NAN), half);
            addY(source_->value(id, 1, i).value_or(NAN));
            // Bars also reach their base, or 0 when the source gives none, so a bar is never cut
            // off at its foot.
            if (std::dynamic_pointer_cast<CPTBarPlot>(plot)) {
                // A bar reaches down to its base (or to zero).
                auto base = source_->value(id, 2, i);
                addY(base ? *base : 0.0);
            }
        }
    }
    for (double v : extraX)
        addX(v, 0);
    for (double v : extraY)
        addY(v);
    // With no finite value, an axis falls back to a range of 0 to 1.
    ChartRange xr = std::isfinite(x0) ? chartRangeOfValues(x0, x1) : chartRange(0, 1);
    ChartRange yr = std::isfinite(y0) ? chartRangeOfValues(y0, y1) : chartRange(0, 1);
    // A fixed y range is used as given, for example 0 to 1 for proportions.
    if (fixedY)
        yr = {fixedY->first, fixedY->second - fixedY->first};
    auto& space = spaceOf(graph);
    // Each range starts 5% of its length early and is 1.1 times as long. For example, 0 to 10
    // becomes −0.5 to 10.5.
    space.setXRange(range(xr.location - 0.05 * xr.length, xr.length * 1.1));
    space.setYRange(range(yr.location - 0.05 * yr.length, yr.length * 1.1));
    auto& axes = axesOf(graph);
    // The axes cross at the start of each range, at the lower-left corner of the plot area.
    axes.xAxis()->setOrthogonalPosition(space.yRange()->location());
    axes.yAxis()->setOrthogonalPosition(space.xRange()->location());
    axes.xAxis()->setLabelFormatter(axisLabels_);
    axes.yAxis()->setLabelFormatter(axisLabels_);
    // The padded lengths are returned so the caller can choose date formatters that fit them.
    return std::pair{space.xRange()->lengthDouble(), space.yRange()->lengthDouble()};
}

// Room beside the boxes (at 0 and 1) and the pairs of proportion bars (about 0 and 1).
void HypothesisTestViewController::fitSampleChart(bool marked, double expected, bool dates) {
    if (proportions()) {
        // The proportion bars need x from −0.5 to 1.3 around the two pairs, and y fixed to the
        // full [0, 1].
        fitGraph(*graph_, true, {-0.5, 1.3}, {}, std::pair{0.0, 1.0});
    } else {
        std::vector<double> boxExtra;
        if (marked)
            boxExtra.push_back(expected);
        // The box chart makes room around x = 0, or from 0 to 1 for two boxes. The expected value
        // is added to y so its line stays in view.
        fitGraph(*graph_, true, {-0.6, samples() == 2 && !paired() ? 1.6 : 0.6}, boxExtra, std::nullopt);
    }
    // For a date variable, the box chart's y labels are dates, formatted for the span of its y
    // range.
    if (dates)
        axesOf(*graph_).yAxis()->setLabelFormatter(
            timeFormatterFor(spaceOf(*graph_).yRange()->lengthDouble()));
}

void HypothesisTestViewController::fitDensityChart(bool marked, double expected, bool dates) {
    std::vector<double> densityExtra;
    // The expected mark stands upright here, so its value is added to the x range.
    if (marked)
        densityExtra.push_back(expected);
    const double densityWidth = fitGraph(*graphDensity_, false, densityExtra, {}, std::nullopt).first;
    if (dates)
        axesOf(*graphDensity_).xAxis()->setLabelFormatter(timeFormatterFor(densityWidth));
}

void HypothesisTestViewController::fitTheoreticalChart(bool dates) {
    // The theoretical chart's y range includes zero, so the curves and bars rise from it.
    const double theoreticalWidth = fitGraph(*graphTheoretical_, true, {}, {0.0}, std::nullopt).first;
    if (dates)
        axesOf(*graphTheoretical_).xAxis()->setLabelFormatter(timeFormatterFor(theoreticalWidth));
}

// --- Actions

void HypothesisTestViewController::storeAndRerun() {
    // Each choice is saved first. viewWillAppear is then called again, which is how every choice
    // on this screen is shown and run.
    if (model())
        model()->saveContext();
    viewWillAppear(true);
}

void HypothesisTestViewController::chooseSamples(int index) {
    if (!analysis() || index < 0 || index > 2)
        return;
    Analysis& a = *analysis();
    // The stored test is kept only if it matches the code paired with the new segment: 2, 3 or 4.
    // Any other test is cleared, so testForAnalysis picks one again.
    const int64_t keep = index == 0 ? 2 : index == 1 ? 3 : 4;
    a.setSamples(index == 0 ? 1 : 2);
    a.setIsPaired(index == 2);
    if (a.test() != keep)
        a.setTest(std::nullopt);
    storeAndRerun();
}

void HypothesisTestViewController::enterExpected() {
    if (!analysis())
        return;
    const std::string& text = fieldExpected_->text();
    std::optional<double> value;
    if (model())
        // A proportion is a number whatever the variable's type.
        value = leftType() == VariableType::Date && !proportions() ? model()->dateForString(text)
                                                                   : model()->decimalNumberForString(text);
    // Only a finite parse is stored. Otherwise the previous expected value stays, and isValid
    // reports the text on the rerun.
    if (value && std::isfinite(*value))
        analysis()->setExpected(expectedText(*value));
    storeAndRerun();
}

void HypothesisTestViewController::chooseDistribution(int index) {
    if (!analysis() || index < 0 || index > 2)
        return;
    Analysis& a = *analysis();
    // The kind is read before the distribution changes, so the check below can tell whether it
    // changed.
    const bool wereProportions = proportions();
    a.setDistribution(index);
    // Means and proportions test different variables: a mean's column of numbers has no two outcomes to
    // count. The samples chosen, their levels and the result shown go when the kind of test changes.
    if (proportions() != wereProportions) {
        a.setLeft(nullptr);
        a.setRight(nullptr);
        a.setLeftLevel1(std::nullopt);
        a.setRightLevel1(std::nullopt);
        levelsLeft_.clear();
        levelsRight_.clear();
        setGraphData({});
        clearCharts();
    }
    storeAndRerun();
}

void HypothesisTestViewController::chooseTails(int index) {
    if (!analysis() || index < 0 || index > 2)
        return;
    // The segment maps to stored tails: 0 → 1, 1 → 0 and 2 → 2, the inverse of displayInitial's
    // mapping.
    analysis()->setTails(index == 0 ? 1 : index == 1 ? 0 : 2);
    storeAndRerun();
}

bool HypothesisTestViewController::textFieldShouldReturn(ui::TextField& field) {
    // Resigning ends editing, which fires EditingDidEnd and so stores the entry.
    field.resignFirstResponder();
    return true;
}

void HypothesisTestViewController::setWhereY(ui::View& sender) {
    if (!model() || !analysis())
        return;
    auto wheres = std::make_shared<WheresViewController>(ui::TableViewStyle::Plain);
    wheres->setAnalysis(analysis());
    wheres->setModel(model());
    // The filter list edits the second sample's clauses, the ones read as wheres2.
    wheres->setIsSecondayWhere(true);
    // Reading view() loads the list's view before it is presented.
    wheres->view();
    presentPopover(wheres, &sender, nullptr, true);
}

void HypothesisTestViewController::presentList(ui::View& sender, int tag, ui::Size size) {
    auto list = std::make_shared<ListController>(*this, tag);
    list->setPreferredContentSize(size);
    list->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    list->popoverPresentationController().sourceView = &sender;
    // The screen is the popover's delegate.
    list->popoverPresentationController().delegate = this;
    presentViewController(list, true);
}

void HypothesisTestViewController::chooseLevel1(ui::View& sender) {
    // The level button tagged 1 opens the left levels; any other tag opens the right levels.
    presentList(sender, sender.tag() == 1 ? kTagLevelsLeft : kTagLevelsRight, {200, 100});
}

void HypothesisTestViewController::chooseTest(ui::View& sender) {
    presentList(sender, kTagTests, {200, 200});
}

int HypothesisTestViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    // A table with any other tag gets no rows.
    switch (tableView.tag()) {
    case kTagTests:
        return int(binomialTests_.size());
    case kTagLevelsLeft:
        return int(levelsLeft_.size());
    case kTagLevelsRight:
        return int(levelsRight_.size());
    default:
        return 0;
    }
}

std::shared_ptr<ui::TableViewCell>
HypothesisTestViewController::cellForRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) {
    const int tag = tableView.tag();
    const auto row = size_t(indexPath.row);
    // The reuse identifier follows the tag, matching the three the list controller registered. A
    // new cell is made if none is dequeued.
    const char* id = tag == kTagTests ? "Tests" : tag == kTagLevelsLeft ? "LevelLeft" : "LevelRight";
    auto cell = tableView.dequeueReusableCellWithIdentifier(id, indexPath);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    std::string text;
    // A row past its list's end gets an empty title rather than reading out of bounds.
    if (tag == kTagTests && row < binomialTests_.size())
        text = testTitle(binomialTests_[row]);
    else if (tag == kTagLevelsLeft && row < levelsLeft_.size())
        text = levelsLeft_[row];
    else if (tag == kTagLevelsRight && row < levelsRight_.size())
        text = levelsRight_[row];
    cell->textLabel().setText(text);
    return cell;
}

void HypothesisTestViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                           ui::IndexPath indexPath) {
    selectListRow(tableView.tag(), indexPath.row);
}

void HypothesisTestViewController::selectListRow(int tag, int row) {
    if (!analysis() || row < 0)
        return;
    Analysis& a = *analysis();
    const auto index = size_t(row);
    bool stored = true;
    // Choosing a test also sets the samples and pairing it needs: the exact test has one sample,
    // chi-square two unpaired, McNemar two paired. Choosing "determined by data" clears the stored
    // test.
    if (tag == kTagTests && index < binomialTests_.size()) {
        switch (HypothesisTestKind(binomialTests_[index])) {
        case HypothesisTestKind::ExactBinomial:
            a.setTest(binomialTests_[index]);
            a.setSamples(1);
            a.setIsPaired(false);
            break;
        case HypothesisTestKind::ChiSquare:
            a.setTest(binomialTests_[index]);
            a.setSamples(2);
            a.setIsPaired(false);
            break;
        case HypothesisTestKind::McNemar:
            a.setTest(binomialTests_[index]);
            a.setSamples(2);
            a.setIsPaired(true);
            break;
        default:
            a.setTest(std::nullopt);
            break;
        }
    } else if (tag == kTagLevelsLeft && index < levelsLeft_.size()) {
        a.setLeftLevel1(levelsLeft_[index]);
    } else if (tag == kTagLevelsRight && index < levelsRight_.size()) {
        a.setRightLevel1(levelsRight_[index]);
    } else {
        // An unknown tag or an out-of-range row stores nothing, so nothing is saved; the list
        // still closes and the screen reruns.
        stored = false;
    }
    if (stored && model())
        model()->saveContext();
    // The pop-over closes only if one is shown.
    if (presentedViewController())
        dismissViewController(true);
    viewWillAppear(true);
}

void HypothesisTestViewController::picker(ColumnPickerViewController& picker,
                                          const std::vector<std::shared_ptr<Column>>& pickedColumns,
                                          uint64_t position) {
    // Choosing a new variable for a side clears that side's levels and list, so the next run
    // chooses them from the new column. This happens before the base picker stores the column.
    if (analysis()) {
        if (position == PickerPositionRight) {
            levelsRight_.clear();
            analysis()->setRightLevel1(std::nullopt);
        } else if (position == PickerPositionLeft) {
            levelsLeft_.clear();
            analysis()->setLeftLevel1(std::nullopt);
        }
    }
    AnalysisDetailViewController::picker(picker, pickedColumns, position);
}

// --- Output

std::shared_ptr<AnalysisDetailViewController> HypothesisTestViewController::viewControllerForOutput() const {
    std::shared_ptr<HypothesisTestViewController> output;
    // The report is a separate controller for proportions or for means.
    if (proportions())
        output = std::make_shared<HypothesisTestProportionsViewController_PDF>();
    else
        output = std::make_shared<HypothesisTestMeansViewController_PDF>();
    // The report's table names the levels of paired samples.
    output->setLevels(levelsLeft_, levelsRight_);
    return output;
}

std::string HypothesisTestViewController::fileNameOutput() const {
    return proportions() ? tr("Hypothesis Test of Proportions") : tr("Hypothesis Test of Means");
}

void HypothesisTestViewController::writeCSVLines(CHCSVWriter& writer) {
    using Field = CHCSVWriter::Field;
    // The file's order is the title, then the two sample lines, then the statements with the
    // test's name, then the data table, then the statistic lines and the decision, with blank
    // lines between the groups.
    writer.writeLineOfFields({Field(fileNameOutput())});
    writer.finishLine();
    writer.writeLineOfFields({Field(labelPDFSample1_->text())});
    writer.writeLineOfFields({Field(labelPDFSample2_->text())});
    writer.finishLine();
    const auto& stored = graphData().result;
    for (const auto& statement : statements_)
        writer.writeLineOfFields({Field(statement)});
    if (stored)
        writer.writeLineOfFields({Field(stored->testName.value_or(""))});
    writer.finishLine();
    for (const auto& row : dataTable_) {
        std::vector<Field> fields;
        fields.reserve(row.size());
        for (const auto& cell : row)
            fields.emplace_back(cell);
        writer.writeLineOfFields(fields);
    }
    writer.finishLine();
    // Without a result, the file ends after the table, with no statistic lines or decision.
    if (!stored)
        return;
    if (untestable_) {
        writer.writeLineOfFields({Field(statisticLine_)});
    } else if (stored->isExact()) {
        // The p-value, statistic and degrees of freedom are written as numeric fields, not the
        // formatted text the screen shows.
        writer.writeLineOfFields({Field(tr("p")), Field(stored->p)});
    } else if (stored->statName == "Z") {
        writer.writeLineOfFields({Field(stored->statName), Field(stored->t)});
        writer.writeLineOfFields({Field(tr("p")), Field(stored->p)});
    } else {
        writer.writeLineOfFields({Field(stored->statName), Field(stored->t)});
        writer.writeLineOfFields({Field(tr("degrees of freedom")), Field(stored->df)});
        writer.writeLineOfFields({Field(tr("p")), Field(stored->p)});
    }
    // The decision is the same text as the screen's heading, for example "Reject the null
    // hypothesis".
    writer.writeLineOfFields({Field(decision_)});
}
