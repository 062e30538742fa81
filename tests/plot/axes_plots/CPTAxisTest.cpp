// The axis's settings and what each change asks for, the delegate, and the labels: reuse, formatting,
// categories, placement and their layers in the plot area.
#include "AxisFixtures.h"

#include "plot/foundation/CPTAttributedFormatting.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTGridLines.h"
#include "plot/graph/CPTLimitBand.h"

#include <gtest/gtest.h>

using axistest::labelAt;
using axistest::labelTexts;
using axistest::range;
using axistest::texts;
using foundation::Value;
using Texts = std::vector<std::string>;

// The locale is pinned before anything is read, because the default formatter's texts ("3.0",
// "0.2") depend on it. A freshly made axis already asks for a relabel, so its first layout builds
// the ticks and labels without being prompted.
TEST(CPTAxis, Defaults) {
    axistest::pinLocale();
    CPTXYAxis axis;
    EXPECT_EQ(axis.labelingPolicy(), CPTAxisLabelingPolicyFixedInterval);
    EXPECT_EQ(axis.majorIntervalLength(), Value(1.0));
    EXPECT_EQ(axis.labelingOrigin(), Value(0.0));
    EXPECT_EQ(axis.minorTicksPerInterval(), 1u);
    EXPECT_EQ(axis.majorTickLength(), 5.0);
    EXPECT_EQ(axis.minorTickLength(), 3.0);
    EXPECT_EQ(axis.labelOffset(), 2.0);
    EXPECT_EQ(axis.titleOffset(), 30.0);
    // The title rotation starts as NaN, which never compares equal to itself, so the check has to
    // go through isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(axis.titleRotation()));
    EXPECT_EQ(axis.tickDirection(), CPTSignNone);
    EXPECT_EQ(axis.orthogonalPosition(), Value(0.0));
    EXPECT_TRUE(axis.needsRelabel());
    EXPECT_NE(axis.axisLineStyle(), nullptr);
    EXPECT_EQ(axis.majorGridLineStyle(), nullptr);
    EXPECT_EQ(axis.minorTickLabelFormatter(), nullptr);
    ASSERT_NE(axis.labelFormatter(), nullptr);
    // The default formatter gives exactly one fraction digit. So 3 reads "3.0", and 0.25, which
    // lies halfway between 0.2 and 0.3, rounds to the even digit and reads "0.2".
    EXPECT_EQ(axis.labelFormatter()->stringForObjectValue(Value(3)), "3.0");
    EXPECT_EQ(axis.labelFormatter()->stringForObjectValue(Value(0.25)), "0.2") << "half even";
    EXPECT_EQ(axis.axisTitle(), nullptr);
}

// Each case builds a fresh chart, applies its setUp, then relabels and displays the axis so that
// every flag starts clear. It then applies one change and checks four separate effects: whether a
// relabel was asked for, whether the label at 4 changed its offset, whether its layer moved, and
// whether the axis needs display.
TEST(CPTAxis, EachChangeAsksForExactlyItsEffect) {
    struct Effect {
        bool relabel;
        bool offsets;
        bool moves;
        bool redraw;
    };
    // When repeatIsNoChange is true, the same change is applied a second time after the flags are
    // cleared again. That second application must ask for no relabel and must leave the display
    // flag where it was.
    struct Case {
        const char* name;
        std::function<void(CPTXYAxis&)> setUp;
        std::function<void(CPTXYAxis&)> change;
        Effect effect;
        bool repeatIsNoChange = true;
    };
    auto nothing = [](CPTXYAxis&) {};
    // This builds a setUp lambda that sets a labeling policy, so the same preferred-ticks change
    // can be checked under the fixed-interval, automatic and equal-divisions policies.
    auto policy = [](CPTAxisLabelingPolicy p) { return [p](CPTXYAxis& a) { a.setLabelingPolicy(p); }; };
    const Case cases[] = {
        {"preferred ticks under the fixed interval",
         nothing,
         [](CPTXYAxis& a) { a.setPreferredNumberOfMajorTicks(7); },
         {false, false, false, false}},
        {"preferred ticks under automatic",
         policy(CPTAxisLabelingPolicyAutomatic),
         [](CPTXYAxis& a) { a.setPreferredNumberOfMajorTicks(7); },
         {true, false, false, true}},
        {"preferred ticks under equal divisions stay stale",
         policy(CPTAxisLabelingPolicyEqualDivisions),
         [](CPTXYAxis& a) { a.setPreferredNumberOfMajorTicks(7); },
         {false, false, false, false}},
        {"the same interval in a new number",
         nothing,
         [](CPTXYAxis& a) { a.setMajorIntervalLength(Value(std::int64_t{1})); },
         {false, false, false, false}},
        {"no interval",
         nothing,
         [](CPTXYAxis& a) { a.setMajorIntervalLength(Value()); },
         {true, false, false, true},
         false},
        {"the same origin as a decimal",
         nothing,
         [](CPTXYAxis& a) { a.setLabelingOrigin(Value(foundation::Decimal::fromString("0.00"))); },
         {false, false, false, false}},
        {"a longer major tick",
         nothing,
         [](CPTXYAxis& a) { a.setMajorTickLength(10); },
         {false, true, true, true}},
        {"a longer minor tick",
         nothing,
         [](CPTXYAxis& a) { a.setMinorTickLength(10); },
         {false, false, false, true}},
        {"ticks the other way",
         nothing,
         [](CPTXYAxis& a) { a.setTickDirection(CPTSignPositive); },
         {false, false, true, true}},
        {"a label offset", nothing, [](CPTXYAxis& a) { a.setLabelOffset(9); }, {false, true, true, false}},
        {"left alignment reaches the labels",
         nothing,
         [](CPTXYAxis& a) { a.setLabelAlignment(CPTAlignmentLeft); },
         {false, false, true, false}},
        {"hidden", nothing, [](CPTXYAxis& a) { a.setHidden(true); }, {true, false, false, true}},
        {"shown again",
         [](CPTXYAxis& a) { a.setHidden(true); },
         [](CPTXYAxis& a) { a.setHidden(false); },
         {true, false, false, true}},
        // Ranges are stored as copies and compared by value: the repeat gives an equal range in a new
        // object, which is no change.
        {"a visible range",
         nothing,
         [](CPTXYAxis& a) { a.setVisibleRange(range(0, 2)); },
         {true, false, false, true}},
        {"a visible axis range",
         nothing,
         [](CPTXYAxis& a) { a.setVisibleAxisRange(range(1, 2)); },
         {true, false, false, true}},
        {"another visible range",
         [](CPTXYAxis& a) { a.setVisibleRange(range(0, 4)); },
         [](CPTXYAxis& a) { a.setVisibleRange(range(0, 5)); },
         {true, false, false, true}},
        {"no visible range",
         [](CPTXYAxis& a) { a.setVisibleRange(range(0, 4)); },
         [](CPTXYAxis& a) { a.setVisibleRange(nullptr); },
         {true, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The x range 0 to 4, with the default interval 1 from origin 0, puts labels at 0, 1, 2, 3
        // and 4. The label at 4 therefore always exists for the checks below.
        auto chart = axistest::chart(400, 300, range(0, 4), range(0, 1));
        auto& x = *chart.x;
        c.setUp(x);
        // relabelNow both sets the flag and runs the relabel. This leaves labels in place and
        // needsRelabel false, so any true value after the change comes from the change alone.
        axistest::relabelNow(x);
        auto label = labelAt(x.axisLabels(), 4);
        ASSERT_NE(label, nullptr);
        // Displaying here clears needsDisplay, so that the redraw check afterwards reflects only
        // the change.
        x.display();
        // The offset and position are captured now, and afterwards they are compared only for
        // inequality, not for their new values.
        const double offset = label->offset();
        const CGPoint position = label->contentLayer()->position();
        c.change(x);
        EXPECT_EQ(x.needsRelabel(), c.effect.relabel);
        EXPECT_EQ(label->offset() != offset, c.effect.offsets);
        EXPECT_EQ(label->contentLayer()->position() != position, c.effect.moves);
        EXPECT_EQ(x.needsDisplay(), c.effect.redraw);
        // Cases that set repeatIsNoChange to false skip the second application entirely.
        if (!c.repeatIsNoChange)
            continue;
        // The same value again changes nothing.
        x.relabel();
        // The relabel and the display clear both flags again before the same value is given a
        // second time.
        x.display();
        const bool drawn = x.needsDisplay(); // a hidden layer is not displayed
        // This second call passes a value equal to the one already held. For ranges, the lambda
        // builds a new object with equal bounds each time it runs.
        c.change(x);
        EXPECT_FALSE(x.needsRelabel());
        EXPECT_EQ(x.needsDisplay(), drawn);
    }
}

// Under equal divisions, the range is split into one fewer parts than the tick count. Over 0 to
// 12, three ticks give a step of 12 / 2 = 6, i.e. 0, 6, 12. Five ticks give 12 / 4 = 3, i.e. 0, 3,
// 6, 9, 12.
TEST(CPTAxis, EqualDivisionsTakeANewPreferredNumberOfTicksAtTheirNextRelabel) {
    auto chart = axistest::chart(400, 300, range(0, 12), range(0, 1));
    auto& x = *chart.x;
    x.setLabelingPolicy(CPTAxisLabelingPolicyEqualDivisions);
    x.setPreferredNumberOfMajorTicks(3);
    axistest::relabelNow(x);
    EXPECT_EQ(texts(x.majorTickLocations()), (Texts{"0", "6", "12"}));
    EXPECT_EQ(labelTexts(x.axisLabels()), (Texts{"0.0", "6.0", "12.0"}));

    // The change alone asks for nothing; the next relabel, asked for by anything, uses the new count.
    x.setPreferredNumberOfMajorTicks(5);
    // The new count of 5 is stored without asking for a relabel, so the old ticks at 0, 6 and 12
    // remain until something else asks for one.
    EXPECT_FALSE(x.needsRelabel());
    EXPECT_EQ(texts(x.majorTickLocations()), (Texts{"0", "6", "12"}));
    // Any source of a relabel request will do here; this plain setNeedsRelabel makes the stored
    // count take effect.
    x.setNeedsRelabel();
    x.relabel();
    EXPECT_EQ(texts(x.majorTickLocations()), (Texts{"0", "3", "6", "9", "12"}));
    EXPECT_EQ(labelTexts(x.axisLabels()), (Texts{"0.0", "3.0", "6.0", "9.0", "12.0"}));
}

// The steps run in order on one axis, so each step is compared with the range the step before it
// set. Equality is by value, and two nulls count as equal.
TEST(CPTAxis, AnEqualGridLinesRangeGivenAnewRedrawsNothing) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 3));
    auto& x = *chart.x;
    // The axis is given both grid line styles so that the plot area has a major and a minor grid
    // line group to watch.
    x.setMajorGridLineStyle(CPTLineStyle::lineStyle());
    x.setMinorGridLineStyle(CPTLineStyle::lineStyle());
    axistest::relabelNow(x);
    auto major = chart.plotArea().majorGridLineGroup();
    auto minor = chart.plotArea().minorGridLineGroup();
    ASSERT_NE(major, nullptr);
    ASSERT_NE(minor, nullptr);
    struct Step {
        const char* name;
        std::shared_ptr<CPTPlotRange> range;
        bool redraw;
    };
    const Step steps[] = {
        {"a range", range(0, 2), true},       {"the same range in a new object", range(0, 2), false},
        {"another range", range(0, 1), true}, {"none", nullptr, true},
        {"none again", nullptr, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Both groups are displayed before each step so that their needsDisplay flags show only
        // what this one setGridLinesRange call asked for.
        major->display();
        minor->display();
        x.setGridLinesRange(step.range);
        EXPECT_EQ(major->needsDisplay(), step.redraw);
        EXPECT_EQ(minor->needsDisplay(), step.redraw);
    }
}

// When ticks and labels point the same way, the label offset grows by the part of the tick on the
// label's side. Here the defaults give labelOffset 2 plus majorTickLength 5.
TEST(CPTAxis, MajorTickLengthGrowsTheOffsetWhenLabelAndTicksPointTheSameWay) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 1));
    auto& x = *chart.x; // ticks below (-1)
    axistest::relabelNow(x);
    auto label = labelAt(x.axisLabels(), 2);
    // 2 + 5 = 7, with the ticks fully on the labels' side.
    EXPECT_EQ(label->offset(), 2.0 + 5.0);
    x.setMajorTickLength(8);
    // The offset follows the tick length at once, without a relabel: 2 + 8 = 10.
    EXPECT_EQ(label->offset(), 2.0 + 8.0);
    x.setTickLabelDirection(CPTSignPositive);
    EXPECT_EQ(label->offset(), 2.0) << "labels above, ticks below: the ticks are not in the way";
    x.setTickDirection(CPTSignNone);
    // With centred ticks, half of the 8-point tick reaches the labels, giving 2 + 4 = 6.
    EXPECT_EQ(label->offset(), 2.0 + 4.0) << "centred ticks reach half their length";
    // A sign value outside the named ones yields a tick offset of zero.
    x.setTickDirection(static_cast<CPTSign>(7));
    EXPECT_EQ(x.tickOffset(), 0.0);
}

namespace {

// This delegate answers both "should" questions from its two flags and counts every didRelabel
// callback it receives.
class VetoingDelegate : public CPTAxisDelegate {
  public:
    // A bool returned here becomes an engaged optional, so the delegate always gives an answer
    // rather than leaving the choice to the axis.
    std::optional<bool> axisShouldRelabel(CPTAxis&) override { return allow; }
    void axisDidRelabel(CPTAxis&) override { ++didRelabel; }
    // This is asked with the new tick locations, before the labels at those locations are rebuilt.
    std::optional<bool> axisShouldUpdateAxisLabelsAtLocations(CPTAxis&,
                                                              const CPTAxis::TickLocations&) override {
        return allowLabels;
    }
    bool allow = true;
    bool allowLabels = true;
    int didRelabel = 0;
};

} // namespace

TEST(CPTAxis, DelegateCanVetoARelabelOrALabelUpdate) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 1));
    auto& x = *chart.x;
    auto delegate = std::make_shared<VetoingDelegate>();
    x.setDelegate(delegate);
    axistest::relabelNow(x);
    EXPECT_EQ(delegate->didRelabel, 1);
    // The tick texts and the label vector are snapshotted here. The labels are shared pointers, so
    // comparing vectors later checks that the same objects are held.
    const auto ticks = texts(x.majorTickLocations());
    const auto labels = x.axisLabels();

    delegate->allow = false;
    // An interval of 2 would move the ticks over 0 to 4 to 0, 2 and 4, if the relabel were
    // allowed.
    x.setMajorIntervalLength(Value(2.0));
    x.relabel();
    EXPECT_FALSE(x.needsRelabel()) << "a veto still clears the flag";
    // After the veto the ticks, the label objects and the callback count are all unchanged, so a
    // vetoed relabel also skips axisDidRelabel.
    EXPECT_EQ(texts(x.majorTickLocations()), ticks);
    EXPECT_EQ(x.axisLabels(), labels);
    EXPECT_EQ(delegate->didRelabel, 1);

    delegate->allow = true;
    delegate->allowLabels = false;
    // This time the relabel is allowed but the label update is refused. The ticks move to 0, 2 and
    // 4, while the old five labels stay and didRelabel still fires, bringing the count to 2.
    axistest::relabelNow(x);
    EXPECT_EQ(texts(x.majorTickLocations()), (Texts{"0", "2", "4"}));
    EXPECT_EQ(x.axisLabels(), labels) << "the labels stay exactly as they were";
    EXPECT_EQ(delegate->didRelabel, 2);
}

TEST(CPTAxisLabels, ReusedByLocationUnlessTheFormatterChanged) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 1));
    auto& x = *chart.x;
    axistest::relabelNow(x);
    EXPECT_EQ(labelTexts(x.axisLabels()), (Texts{"0.0", "1.0", "2.0", "3.0", "4.0"}));
    // Each location is mapped to its label object and content layer, so that reuse can be checked
    // by pointer identity after the range changes.
    std::map<double, std::pair<std::shared_ptr<CPTAxisLabel>, std::shared_ptr<CPTLayer>>> before;
    for (const auto& label : x.axisLabels())
        before[label->tickLocation().toDouble()] = {label, label->contentLayer()};

    // range(1, 4) spans 1 to 5, as the labels 1.0 to 5.0 that follow show. Location 0 drops out
    // and location 5 comes in.
    chart.space->setXRange(range(1, 4));
    axistest::relabelNow(x);
    EXPECT_EQ(labelTexts(x.axisLabels()), (Texts{"1.0", "2.0", "3.0", "4.0", "5.0"}));
    // The four locations present before and after keep both their label object and their content
    // layer.
    for (double v : {1.0, 2.0, 3.0, 4.0}) {
        auto label = labelAt(x.axisLabels(), v);
        EXPECT_EQ(label, before[v].first) << v;
        EXPECT_EQ(label->contentLayer(), before[v].second) << v;
    }
    // The label that scrolled away left the plot area's label group.
    auto* group = chart.plotArea().axisLabelGroup().get();
    ASSERT_NE(group, nullptr);
    // The layer of the label at 0, which is now out of range, has been taken out of the label
    // group.
    EXPECT_EQ(before[0].second->superlayer(), nullptr);
    // The new label at 5 gets its layer placed in that same group.
    EXPECT_EQ(labelAt(x.axisLabels(), 5)->contentLayer()->superlayer(), group);

    auto formatter = std::make_shared<foundation::NumberFormatter>();
    formatter->setMaximumFractionDigits(0);
    // A formatter with no fraction digits changes every text, so "1.0" becomes "1".
    x.setLabelFormatter(formatter);
    x.relabel();
    EXPECT_EQ(labelTexts(x.axisLabels()), (Texts{"1", "2", "3", "4", "5"}));
    for (double v : {1.0, 2.0, 3.0, 4.0}) {
        EXPECT_EQ(labelAt(x.axisLabels(), v), before[v].first) << "the label object stays";
        // Each label object is kept, but its content layer is rebuilt from the new text, and the
        // replaced layer leaves the group.
        EXPECT_NE(labelAt(x.axisLabels(), v)->contentLayer(), before[v].second) << v;
        EXPECT_EQ(before[v].second->superlayer(), nullptr) << "the old layer left the group";
    }
}

TEST(CPTAxisLabels, NoTextStyleRemovesThemAndMinorsNeedAFormatter) {
    auto chart = axistest::chart(400, 300, range(0, 2), range(0, 1));
    auto& x = *chart.x;
    axistest::relabelNow(x);
    // One major label at each of 0, 1 and 2.
    EXPECT_EQ(x.axisLabels().size(), 3u);
    EXPECT_TRUE(x.minorTickAxisLabels().empty()) << "no minor formatter, no minor labels";
    // The default of one minor tick per interval puts one minor tick in the middle of each
    // interval, at 0.5 and 1.5.
    EXPECT_EQ(texts(x.minorTickLocations()), (Texts{"0.5", "1.5"}));

    // Setting a minor formatter asks for a relabel by itself, as the next check confirms.
    x.setMinorTickLabelFormatter(std::make_shared<foundation::NumberFormatter>());
    EXPECT_TRUE(x.needsRelabel());
    x.relabel();
    EXPECT_EQ(labelTexts(x.minorTickAxisLabels()), (Texts{"0.5", "1.5"}));

    x.setLabelTextStyle(nullptr);
    EXPECT_EQ(x.axisLabels().size(), 3u) << "kept until the next relabel";
    axistest::relabelNow(x);
    EXPECT_TRUE(x.axisLabels().empty());
    // The major label text style does not govern minor labels, which stay at two after the major
    // labels are gone.
    EXPECT_EQ(x.minorTickAxisLabels().size(), 2u);
}

TEST(CPTAxisLabels, NoMajorFormatterNoMajorLabels) {
    // Taken away before the axis was ever asked for one: the default must not turn up later.
    axistest::pinLocale();
    // This axis is made alone and has its formatter cleared before its formatter was ever read.
    CPTXYAxis alone;
    alone.setLabelFormatter(nullptr);
    EXPECT_EQ(alone.labelFormatter(), nullptr);

    auto chart = axistest::chart(400, 300, range(0, 2), range(0, 1));
    auto& x = *chart.x;
    x.setLabelFormatter(nullptr);
    // Relabelling with no major formatter leaves no major labels, and the relabel does not bring
    // back a default formatter.
    axistest::relabelNow(x);
    EXPECT_TRUE(x.axisLabels().empty());
    EXPECT_EQ(x.labelFormatter(), nullptr);
}

namespace {

// A number formatter that also gives rich text: its own digits in red, bold, at the size of the label
// style. It answers none for the locations in `none`, and for zero unless `answersZero`.
class RedDigits : public foundation::NumberFormatter, public CPTAttributedFormatting {
  public:
    // This returns no rich text for a non-number, for zero unless answersZero is set, and for any
    // value listed in none. Otherwise it builds the base formatter's digits in red bold, taking
    // the size from the label style's font when one is given.
    std::optional<gfx::RichText>
    attributedStringForObjectValue(const Value& value, const CPTTextAttributes& defaults) const override {
        if (!value.isNumber())
            return std::nullopt;
        const double v = value.toDouble();
        // Exact double comparison is enough here, because the test passes only whole-number
        // locations.
        if ((v == 0 && !answersZero) || std::find(none.begin(), none.end(), v) != none.end())
            return std::nullopt;
        gfx::TextAttributes attributes;
        attributes.color = gfx::Color{1, 0, 0, 1};
        attributes.bold = true;
        // With no font in the defaults, the size is left as TextAttributes sets it.
        if (defaults.font)
            attributes.size = defaults.font->size();
        gfx::RichText text;
        // If the base formatter gives no text, the rich text reads "?".
        text.append(stringForObjectValue(value).value_or("?"), attributes);
        return text;
    }
    bool answersZero = true;
    std::vector<double> none;
};

// The label's rich text, or none when its layer has plain text only.
std::optional<gfx::RichText> richTextAt(const CPTAxis::AxisLabels& labels, double location) {
    // This yields none when there is no label at the location, when the label's layer is not a
    // text layer, or when that layer holds plain text only.
    auto label = labelAt(labels, location);
    auto* layer = label ? dynamic_cast<CPTTextLayer*>(label->contentLayer().get()) : nullptr;
    return layer ? layer->attributedText() : std::nullopt;
}

} // namespace

// The cases show that the axis asks the formatter about zero to decide between rich and plain
// labels. Refusing zero makes every label plain, even where rich text would be given. Refusing
// only 1 leaves a text layer with no text at 1.
TEST(CPTAxisLabels, AFormatterWithRichTextForZeroGivesRichLabels) {
    struct Case {
        const char* name;
        bool answersZero;
        std::vector<double> none;
        Texts texts;
        std::vector<bool> rich; // at 0, 1, 2
    };
    const Case cases[] = {
        {"rich text for every location", true, {}, {"0", "1", "2"}, {true, true, true}},
        {"no rich text for zero: plain labels throughout", false, {}, {"0", "1", "2"}, {false, false, false}},
        {"no rich text for one location: a label without text",
         true,
         {1},
         {"0", "", "2"},
         {true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chart = axistest::chart(400, 300, range(0, 2), range(0, 1));
        auto& x = *chart.x;
        auto formatter = std::make_shared<RedDigits>();
        // No fraction digits, so the texts read "0", "1" and "2".
        formatter->setMaximumFractionDigits(0);
        formatter->answersZero = c.answersZero;
        formatter->none = c.none;
        x.setLabelFormatter(formatter);
        axistest::relabelNow(x);
        EXPECT_EQ(labelTexts(x.axisLabels()), c.texts);
        for (double v : {0.0, 1.0, 2.0}) {
            const auto rich = richTextAt(x.axisLabels(), v);
            // c.rich is indexed by the location itself, since the locations checked are exactly 0,
            // 1 and 2.
            EXPECT_EQ(rich.has_value(), c.rich[std::size_t(v)]) << v;
            if (!rich) {
                continue;
            }
            // The formatter's own attributes reach the layer, not the label text style's.
            const auto attributes = attributesOfFirstCharacter(*rich);
            ASSERT_TRUE(attributes.foregroundColor.has_value());
            // The red colour and bold font come from RedDigits, which confirms the layer keeps the
            // formatter's attributes.
            EXPECT_EQ(*attributes.foregroundColor, (gfx::Color{1, 0, 0, 1}));
            ASSERT_TRUE(attributes.font.has_value());
            EXPECT_TRUE(attributes.font->isBold());
        }
    }
}

TEST(CPTAxisLabels, CategoryNamesOnlyWhereACategoryIs) {
    // range(-1, 5) spans -1 to 4, which reaches past the three categories on both sides.
    auto chart = axistest::chart(400, 300, range(-1, 5), range(0, 1), CPTScaleTypeCategory);
    // The categories a, b and c sit at indices 0, 1 and 2 along x.
    chart.space->setCategories(std::vector<std::string>{"a", "b", "c"}, CPTCoordinateX);
    auto& x = *chart.x;
    x.setLabelingPolicy(CPTAxisLabelingPolicyLocationsProvided);
    // NaN is passed among the locations but never looked up, because labelAt compares with == and
    // NaN equals nothing.
    x.setMajorTickLocations({Value(-1.0), Value(0.0), Value(1.5), Value(2.0), Value(3.0),
                             Value(std::numeric_limits<double>::quiet_NaN())});
    axistest::relabelNow(x);
    // Like labelTexts, but for one location. It reads "-" when there is no label or the label has
    // no text layer.
    auto byLocation = [&](double v) {
        auto label = labelAt(x.axisLabels(), v);
        auto* layer = label ? dynamic_cast<CPTTextLayer*>(label->contentLayer().get()) : nullptr;
        return layer ? layer->text().value_or("") : std::string("-");
    };
    // -1 and 3 fall outside the indices 0 to 2, so no text label is found there.
    EXPECT_EQ(byLocation(-1), "-");
    EXPECT_EQ(byLocation(0), "a");
    // 1.5 reads "b", the category at index 1, which is the whole part of 1.5. It is not rounded up
    // to "c".
    EXPECT_EQ(byLocation(1.5), "b");
    EXPECT_EQ(byLocation(2), "c");
    EXPECT_EQ(byLocation(3), "-");
}

TEST(CPTAxisLabels, TextsForTheFormatterSettings) {
    struct Case {
        const char* name;
        std::function<void(foundation::NumberFormatter&)> setUp;
        foundation::NumberFormatter::Style style;
        Value location;
        const char* text;
    };
    using Style = foundation::NumberFormatter::Style;
    // These settings repeat the axis default: at least one integer digit and exactly one fraction
    // digit.
    auto axisDefault = [](foundation::NumberFormatter& f) {
        f.setMinimumIntegerDigits(1);
        f.setMinimumFractionDigits(1);
        f.setMaximumFractionDigits(1);
    };
    const Case cases[] = {
        {"one fraction digit", axisDefault, Style::Decimal, Value(3.0), "3.0"},
        {"half even", axisDefault, Style::Decimal, Value(0.25), "0.2"},
        {"half up",
         [&](foundation::NumberFormatter& f) {
             // Starting from the default settings, only the rounding mode changes, so 0.25 rounds
             // up to "0.3".
             axisDefault(f);
             f.setRoundingMode(foundation::NumberFormatter::RoundingMode::HalfUp);
         },
         Style::Decimal, Value(0.25), "0.3"},
        {"percent", [](foundation::NumberFormatter&) {}, Style::Percent, Value(0.25), "25%"},
        {"three significant digits",
         [](foundation::NumberFormatter& f) {
             // Three significant digits turn 1234.5678 into 1230, printed with en_US grouping as
             // "1,230". For 0.012345 they give "0.0123".
             f.setUsesSignificantDigits(true);
             f.setMaximumSignificantDigits(3);
         },
         Style::Decimal, Value(1234.5678), "1,230"},
        {"three significant digits, small",
         [](foundation::NumberFormatter& f) {
             f.setUsesSignificantDigits(true);
             f.setMaximumSignificantDigits(3);
         },
         Style::Decimal, Value(0.012345), "0.0123"},
        // Read as a double the value is 0.25 and would round to "0.2".
        {"a decimal from its digits", axisDefault, Style::Decimal,
         Value(foundation::Decimal::fromString("0.25000000000000000001")), "0.3"},
        {"integers exactly", [](foundation::NumberFormatter&) {}, Style::Decimal,
         Value(std::int64_t{9007199254740993}), "9,007,199,254,740,993"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // range(-1e20, 2e20) spans -1e20 to 1e20, wide enough to hold every location in the cases,
        // including the integer near 9e15.
        auto chart = axistest::chart(400, 300, range(-1e20, 2e20), range(0, 1));
        auto& x = *chart.x;
        // Each formatter gets its style and en_US directly, which fixes the grouping comma and the
        // percent sign whatever the current locale is.
        auto formatter = std::make_shared<foundation::NumberFormatter>(c.style, "en_US");
        c.setUp(*formatter);
        x.setLabelFormatter(formatter);
        x.setLabelingPolicy(CPTAxisLabelingPolicyLocationsProvided);
        // A single provided location gives exactly one label, so the whole label list can be
        // compared with one text.
        x.setMajorTickLocations({c.location});
        axistest::relabelNow(x);
        EXPECT_EQ(labelTexts(x.axisLabels()), Texts{c.text});
    }
    // The locale is pinned again before a formatter is made without an explicit locale.
    axistest::pinLocale();
    foundation::NumberFormatter plain;
    // A non-number or an empty value gives no text at all, not an empty string.
    EXPECT_EQ(plain.stringForObjectValue(Value("text")), std::nullopt);
    EXPECT_EQ(plain.stringForObjectValue(Value()), std::nullopt);
}

TEST(CPTAxisLabels, PlacedBesideTheirTicksInThePlotAreasGroup) {
    // At 400 by 300 over 0 to 4 and 0 to 3, both axes map 100 points to one unit.
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 3));
    auto& x = *chart.x;
    auto& y = *chart.y;
    axistest::relabelNow(x);
    axistest::relabelNow(y);
    auto label = labelAt(x.axisLabels(), 2);
    ASSERT_NE(label, nullptr);
    // Ticks below: the label's top centre sits the label offset plus the tick length under the line.
    EXPECT_NEAR(label->contentLayer()->anchorPoint().x, 0.5, 1e-12);
    EXPECT_NEAR(label->contentLayer()->anchorPoint().y, 1, 1e-12);
    // Location 2 on x lies at 2 × 100 = 200. Its y of -7 is the offset 2 + 5 below the line at 0.
    EXPECT_NEAR(label->contentLayer()->position().x, 200, 0.5);
    EXPECT_NEAR(label->contentLayer()->position().y, -7, 0.5);
    auto yLabel = labelAt(y.axisLabels(), 1);
    // The y labels hang to the left of their ticks, so each one anchors at its right middle.
    EXPECT_NEAR(yLabel->contentLayer()->anchorPoint().x, 1, 1e-12);
    EXPECT_NEAR(yLabel->contentLayer()->anchorPoint().y, 0.5, 1e-12);
    EXPECT_NEAR(yLabel->contentLayer()->position().x, -7, 0.5);
    // Location 1 on y lies at 1 × 100 = 100, and the label's x is the same offset of 7, taken to
    // the left.
    EXPECT_NEAR(yLabel->contentLayer()->position().y, 100, 0.5);
    EXPECT_EQ(label->contentLayer()->superlayer(), chart.plotArea().axisLabelGroup().get());

    // A caller's labels (policy 0) are shown inside the range and hidden outside it.
    x.setLabelingPolicy(CPTAxisLabelingPolicyNone);
    auto inside = std::make_shared<CPTAxisLabel>(std::string("in"), CPTTextStyle::textStyle());
    inside->setTickLocation(Value(1.0));
    auto outside = std::make_shared<CPTAxisLabel>(std::string("out"), CPTTextStyle::textStyle());
    outside->setTickLocation(Value(9.0));
    // Caller labels are placed at once: they join the plot area's label group, and their
    // visibility follows the range 0 to 4.
    x.setAxisLabels({inside, outside});
    EXPECT_EQ(inside->contentLayer()->superlayer(), chart.plotArea().axisLabelGroup().get());
    EXPECT_FALSE(inside->contentLayer()->isHidden());
    EXPECT_TRUE(outside->contentLayer()->isHidden());
    // The inside label at location 1 sits at 1 × 100 = 100.
    EXPECT_NEAR(inside->contentLayer()->position().x, 100, 0.5);
}

TEST(CPTAxisTitle, BuiltFromTheTitleAndPlacedAtTheMiddle) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 3));
    auto& x = *chart.x;
    auto& y = *chart.y;
    x.setTitle(std::string("Days"));
    y.setTitle(std::string("Amount"));
    ASSERT_NE(x.axisTitle(), nullptr);
    // The layer is held as a shared pointer so it can still be checked after the title has been
    // removed.
    const auto layer = x.axisTitle()->contentLayer(); // held past the title's end
    EXPECT_EQ(layer->superlayer(), chart.plotArea().axisTitleGroup().get());
    // The title sits at the middle of 0 to 4, which is 2 × 100 = 200. It sits 30 below the line,
    // the default title offset.
    EXPECT_NEAR(layer->position().x, 200, 0.5);
    EXPECT_NEAR(layer->position().y, -30, 0.5);
    // A transform b of 1 is the sine of a quarter turn, so the y axis title is rotated upright
    // beside its axis.
    EXPECT_NEAR(y.axisTitle()->contentLayer()->transform().b, 1.0, 1e-9) << "turned beside a y axis";
    // Title location 1 moves the layer to 1 × 100 = 100 straight away.
    x.setTitleLocation(Value(1.0));
    EXPECT_NEAR(layer->position().x, 100, 0.5);
    // The new offset of 40 moves it to -40, again without a relabel.
    x.setTitleOffset(40);
    EXPECT_NEAR(layer->position().y, -40, 0.5);

    // Without a title the layer leaves the plot area.
    x.setTitle(std::nullopt);
    EXPECT_EQ(x.axisTitle(), nullptr);
    EXPECT_EQ(layer->superlayer(), nullptr);

    // An attributed title gives the plain title and the text style of its first character.
    gfx::RichText rich;
    rich.append("Rich");
    // The attributed title sets the plain title as well, and supplies a text style.
    x.setAttributedTitle(rich);
    EXPECT_EQ(x.title(), std::optional<std::string>("Rich"));
    EXPECT_NE(x.titleTextStyle(), nullptr);
    ASSERT_NE(x.axisTitle(), nullptr);
}

TEST(CPTAxis, LimitBandsAndBandFills) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 3));
    auto& x = *chart.x;
    // range(1, 1) spans 1 to 2, filled in red.
    auto band = CPTLimitBand::limitBandWithRange(range(1, 1), CPTFill::fillWithColor(CPTColor::redColor()));
    // The plot area is displayed first so that the next check shows the band's addition asked for
    // a redraw.
    chart.plotArea().display();
    x.addBackgroundLimitBand(band);
    // Adding null is ignored, so exactly one band remains.
    x.addBackgroundLimitBand(nullptr);
    EXPECT_EQ(x.backgroundLimitBands().size(), 1u);
    EXPECT_TRUE(chart.plotArea().needsDisplay());
    x.removeBackgroundLimitBand(band);
    EXPECT_TRUE(x.backgroundLimitBands().empty());

    // Colours become fills; a null entry stays a gap.
    x.setAlternatingBandFills(
        {CPTColor::blueColor(), nullptr, CPTFill::fillWithColor(CPTColor::greenColor())});
    ASSERT_EQ(x.alternatingBandFills().size(), 3u);
    EXPECT_NE(x.alternatingBandFills()[0], nullptr);
    EXPECT_EQ(x.alternatingBandFills()[1], nullptr);
}

TEST(CPTAxisSet, RemovedAxesTakeTheirLayersAlong) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 3));
    // The test holds its own reference to the axis, so it can still be queried after the set drops
    // it.
    auto x = chart.x;
    x->setTitle(std::string("Days"));
    axistest::relabelNow(*x);
    // Raw pointers are enough here, because the axis still holds its label and its title.
    auto* labelLayer = labelAt(x->axisLabels(), 1)->contentLayer().get();
    auto* titleLayer = x->axisTitle()->contentLayer().get();
    ASSERT_NE(labelLayer->superlayer(), nullptr);
    chart.axisSet->setAxes({chart.y});
    EXPECT_EQ(labelLayer->superlayer(), nullptr);
    EXPECT_EQ(titleLayer->superlayer(), nullptr);
    EXPECT_EQ(x->plotArea(), nullptr);
    EXPECT_EQ(chart.axisSet->xAxis(), nullptr);
    // There is only one y axis, so index 1 along y finds none, while index 0 returns it.
    EXPECT_EQ(chart.axisSet->axisForCoordinate(CPTCoordinateY, 1), nullptr);
    EXPECT_EQ(chart.axisSet->axisForCoordinate(CPTCoordinateY, 0), chart.y);
}

TEST(CPTAxisSet, AxesLetGoOrEndedLeaveNoLayerInThePlotArea) {
    // Removed from the set, or ended while still placed in the plot area, an axis takes its grid-line,
    // label and title layers out of the plot area's groups.
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "ended" : "removed");
        auto chart = axistest::chart(400, 300, range(0, 4), range(0, 3));
        // The axes of the set give the plot area its groups for grid lines and titles.
        chart.x->setMajorGridLineStyle(std::make_shared<CPTLineStyle>());
        chart.x->setMinorGridLineStyle(std::make_shared<CPTLineStyle>());
        chart.y->setTitle(std::string("Amount"));
        // The extra axis shares the chart's plot space, so it produces a label at 1.
        auto x = std::make_shared<CPTXYAxis>();
        x->setPlotSpace(chart.x->plotSpace());
        x->setMajorGridLineStyle(std::make_shared<CPTLineStyle>());
        x->setMinorGridLineStyle(std::make_shared<CPTLineStyle>());
        // Separate layers give this axis grid line layers of its own, which are added to the plot
        // area's groups.
        x->setSeparateLayers(true);
        x->setTitle(std::string("Days"));
        if (ended)
            x->setPlotArea(&chart.plotArea());
        else
            chart.axisSet->setAxes({chart.x, chart.y, x});
        axistest::relabelNow(*x);
        // The layers are held as shared pointers so they can be checked after the axis is removed
        // or gone.
        const std::vector<std::shared_ptr<layers::Layer>> layers = {
            x->majorGridLines(), x->minorGridLines(), labelAt(x->axisLabels(), 1)->contentLayer(),
            x->axisTitle()->contentLayer()};
        const char* names[] = {"major grid lines", "minor grid lines", "label", "title"};
        for (std::size_t i = 0; i < layers.size(); ++i) {
            ASSERT_NE(layers[i], nullptr) << names[i];
            ASSERT_NE(layers[i]->superlayer(), nullptr) << names[i];
        }
        if (ended)
            x.reset();
        else
            chart.axisSet->setAxes({chart.x, chart.y});
        for (std::size_t i = 0; i < layers.size(); ++i)
            EXPECT_EQ(layers[i]->superlayer(), nullptr) << names[i];
    }
}

TEST(CPTAxis, SeparateGridLineLayersLiveInThePlotAreasGroups) {
    auto chart = axistest::chart(400, 300, range(0, 4), range(0, 3));
    auto& x = *chart.x;
    x.setMajorGridLineStyle(std::make_shared<CPTLineStyle>());
    // Without separate layers the lines are drawn in the plot area's shared groups, so the axis
    // has no layer of its own.
    EXPECT_EQ(x.majorGridLines(), nullptr) << "shared groups by default";
    ASSERT_NE(chart.plotArea().majorGridLineGroup(), nullptr);
    x.setSeparateLayers(true);
    ASSERT_NE(x.majorGridLines(), nullptr);
    // The separate layer points back to the chart's x axis and marks itself as the major one.
    EXPECT_EQ(x.majorGridLines()->axis(), chart.x);
    EXPECT_TRUE(x.majorGridLines()->major());
    EXPECT_EQ(x.majorGridLines()->superlayer(), chart.plotArea().majorGridLineGroup().get());
    EXPECT_EQ(x.minorGridLines(), nullptr) << "no minor style, no minor layer";
    const auto own = x.majorGridLines(); // held past the axis letting it go
    // Turning separate layers off drops the axis's layer and takes it out of the group.
    x.setSeparateLayers(false);
    EXPECT_EQ(x.majorGridLines(), nullptr);
    EXPECT_EQ(own->superlayer(), nullptr);

    // An axis made on the stack can still keep separate layers; they have no axis to draw.
    CPTXYAxis loose;
    loose.setMajorGridLineStyle(std::make_shared<CPTLineStyle>());
    EXPECT_NO_THROW(loose.setSeparateLayers(true));
    EXPECT_EQ(loose.majorGridLines()->axis(), nullptr);
}
