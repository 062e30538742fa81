// The XY plot space: mapping of every scale type in every point form, the range-change procedure
// and its notification, fitting to plots, and the categories of the plot-space base.
#include "GraphFixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using foundation::Value;

namespace {

// Builds an exact decimal from text, so decimal results compare digit for digit rather than
// through a double.
NSDecimal dec(const char* text) {
    return CPTDecimalFromString(text);
}

// One coordinate mapped on a plot area 200 wide (x) and 100 high (y, range -10..10, linear).
struct MappingCase {
    const char* name;
    CPTScaleType scale;
    // The x range handed to rangeOf; a negative length runs the range backwards, so 10 with -10
    // covers 10 down to 0.
    double location, length;
    double plot; // the x of the plot point
    double view; // where it lands
    double back; // what the view point maps back to (doubles)
};

} // namespace

TEST(CPTXYPlotSpaceMapping, EveryScaleTypeInEveryPointForm) {
    // log-modulus: M(x) = sign(x) log10(|x| + 1); on -100..100, 9 lands at (1 + M(100)) / (2 M(100)) x 200.
    double m100 = std::log10(101.0);
    // Traced on width 200: linear 2.5 of 0..10 is 2.5/10 × 200 = 50; reversed it is (10 - 2.5)/10
    // × 200 = 150; category 1 of 0..4 is 1/4 × 200 = 50; log 10 on 1..100 is log10(10)/log10(100)
    // × 200 = 100; log-modulus 9 gives M(9) = 1, so the fraction is (1 - M(-100)) / (2 M(100)). A
    // log value of 0 lands at 0, and view 0 maps back to the range start 1.
    const MappingCase cases[] = {
        {"linear", CPTScaleTypeLinear, 0, 10, 2.5, 50, 2.5},
        {"linear reversed", CPTScaleTypeLinear, 10, -10, 2.5, 150, 2.5},
        {"category", CPTScaleTypeCategory, 0, 4, 1, 50, 1},
        {"log", CPTScaleTypeLog, 1, 99, 10, 100, 10},
        {"log of zero", CPTScaleTypeLog, 1, 99, 0, 0, 1},
        {"log-modulus", CPTScaleTypeLogModulus, -100, 200, 9, (1 + m100) / (2 * m100) * 200, 9},
    };
    auto graph = graphWithPlotArea(200, 100);
    auto space = graph->xySpace();
    // A y range of -10..10 on height 100 puts y = 0 at 50, the y every case expects.
    space->setYRange(rangeOf(-10, 20));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        space->setXScaleType(c.scale);
        space->setXRange(rangeOf(c.location, c.length));

        // The same point in all three forms (boxed values, decimals, doubles); each form must land
        // at the same view point.
        std::vector<Value> objects{Value(c.plot), Value(0.0)};
        NSDecimal decimals[2] = {CPTDecimalFromDouble(c.plot), NSDecimal()};
        double doubles[2] = {c.plot, 0};
        for (CGPoint p : {space->plotAreaViewPointForPlotPoint(objects),
                          space->plotAreaViewPointForPlotPoint(std::span<const NSDecimal>(decimals)),
                          space->plotAreaViewPointForDoublePrecisionPlotPoint(doubles)}) {
            EXPECT_NEAR(p.x, c.view, 1e-9);
            EXPECT_NEAR(p.y, 50, 1e-9);
        }

        CGPoint view{c.view, 50};
        // Seeded with -1 so that a coordinate the inverse failed to write shows up as a wrong
        // value.
        double backDoubles[2] = {-1, -1};
        space->doublePrecisionPlotPoint(backDoubles, view);
        EXPECT_NEAR(backDoubles[0], c.back, 1e-9);
        // View y 50 is the middle of -10..10, so it must come back as 0.
        EXPECT_NEAR(backDoubles[1], 0, 1e-12);
        NSDecimal backDecimals[2];
        space->plotPoint(backDecimals, view);
        EXPECT_NEAR(CPTDecimalToDouble(backDecimals[0]), c.back, 1e-9);
        auto backObjects = space->plotPointForPlotAreaViewPoint(view);
        ASSERT_EQ(backObjects.size(), 2u);
        EXPECT_NEAR(backObjects[0].toDouble(), c.back, 1e-9);
        // Linear scales answer exact decimals, logarithmic ones doubles.
        bool linear = c.scale == CPTScaleTypeLinear || c.scale == CPTScaleTypeCategory;
        // The kind tells which arithmetic produced the inverse: a decimal result means the linear
        // path kept exact digits.
        EXPECT_EQ(backObjects[0].kind(), linear ? Value::Kind::Decimal : Value::Kind::Double);
    }
}

TEST(CPTXYPlotSpaceMapping, LinearInverseIsExactInDecimals) {
    auto graph = graphWithPlotArea(200, 100);
    auto space = graph->xySpace();
    space->setXRange(rangeOf(0, 10));
    NSDecimal back[2];
    // View x 50 of 200 on 0..10 is 50/200 × 10 = 2.5 exactly, with no binary rounding.
    space->plotPoint(back, CGPoint{50, 0});
    EXPECT_EQ(back[0], dec("2.5"));
    // A tiny view offset keeps its digits: 1e-7 of 200 points on a span of 10 is 5e-9.
    space->plotPoint(back, CGPoint{1e-7, 0});
    EXPECT_EQ(back[0], dec("5e-9"));
    // A logarithmic inverse stored as a decimal keeps its shortest digits, not six fraction digits.
    space->setXScaleType(CPTScaleTypeLog);
    // A log range from 1e-9 to 1e-8, so view 0 maps back to the start, 1e-9.
    space->setXRange(rangeOf(1e-9, 9e-9));
    space->plotPoint(back, CGPoint{0, 0});
    EXPECT_NEAR(CPTDecimalToDouble(back[0]), 1e-9, 1e-20);
    // A decimal rounded to six fraction digits would become zero here, and that is what this
    // guards against.
    EXPECT_FALSE(back[0].isZero());
}

TEST(CPTXYPlotSpaceMapping, DegenerateAnswers) {
    // Without a graph there is no plot area: forward forms give the zero point, inverse forms zeros.
    CPTXYPlotSpace loose;
    // The range is set, but the space belongs to no graph, so there is no plot area to scale into.
    loose.setXRange(rangeOf(0, 10));
    double one[2] = {5, 5};
    EXPECT_EQ(loose.plotAreaViewPointForDoublePrecisionPlotPoint(one), (CGPoint{0, 0}));
    auto objects = loose.plotPointForPlotAreaViewPoint({10, 10});
    ASSERT_EQ(objects.size(), 2u);
    // The zero answer is boxed as an integer, not a double or decimal.
    EXPECT_EQ(objects[0].kind(), Value::Kind::Integer);
    EXPECT_EQ(objects[0].toInt64(), 0);
    double back[2] = {7, 7};
    loose.doublePrecisionPlotPoint(back, CGPoint{10, 10});
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 0);
    // An unsupported scale type raises only where there is something to map.
    loose.setXScaleType(CPTScaleTypeAngular);
    // Angular is unsupported, yet with no plot area the call returns the zero point instead of
    // raising.
    EXPECT_EQ(loose.plotAreaViewPointForDoublePrecisionPlotPoint(one), (CGPoint{0, 0}));

    auto graph = graphWithPlotArea(200, 100);
    auto space = graph->xySpace();
    struct Case {
        const char* name;
        std::shared_ptr<CPTPlotRange> range;
        double plot;
        double view;
    };
    // Each case maps x to 0: a range with no length, no range at all, or a NaN value that has
    // nothing to scale.
    double nan = std::nan("");
    const Case zeroLength[] = {
        {"zero length", rangeOf(3, 0), 3, 0},
        {"no range", nullptr, 3, 0},
        {"NaN value", rangeOf(0, 10), nan, 0},
    };
    for (const auto& c : zeroLength) {
        SCOPED_TRACE(c.name);
        space->setXRange(c.range);
        // The NaN case goes through CPTDecimalFromDouble, so the decimal path must cope with
        // whatever that conversion yields.
        NSDecimal d[2] = {CPTDecimalFromDouble(c.plot), NSDecimal()};
        EXPECT_EQ(space->plotAreaViewPointForPlotPoint(std::span<const NSDecimal>(d)).x, c.view);
    }
    space->setXRange(rangeOf(0, 10));
    space->setXScaleType(CPTScaleTypeDateTime);
    // DateTime is unsupported here; the call must raise, and ADD_FAILURE fires if it returns
    // instead.
    try {
        space->plotAreaViewPointForDoublePrecisionPlotPoint(one);
        ADD_FAILURE() << "no exception";
    } catch (const CPTException& e) {
        EXPECT_EQ(e.name(), "CPTException");
        // Both the exception name and its exact reason text are part of what callers see.
        EXPECT_EQ(e.reason(), "Scale type not supported in CPTXYPlotSpace");
    }
    // A log range starting at 0 maps everything to the origin.
    space->setXScaleType(CPTScaleTypeLog);
    // A log range that starts at 0 has no finite logarithm at its start, and every value lands at
    // x 0.
    space->setXRange(rangeOf(0, 100));
    EXPECT_EQ(space->plotAreaViewPointForDoublePrecisionPlotPoint(one).x, 0);
}

TEST(CPTXYPlotSpaceMapping, ManyPointsAtOnceLandWhereEachAloneLands) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Ordinary values, values outside the ranges, edges, infinities and missing coordinates.
    const std::vector<double> xs{2.5, -3, 0.1, 10, 1e300, -inf, nan, 7, 4.2, 0};
    const std::vector<double> ys{1.5, 40, -10, 10, 3, 2, 5, nan, -0.0, 1e-300};
    const std::vector<std::uint8_t> wanted{1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
    // A sentinel far from any real answer, so a point the batch call should skip is seen to stay
    // unwritten.
    const CGPoint untouched{-1234, -5678};
    struct Case {
        const char* name;
        CPTScaleType xScale, yScale;
        std::shared_ptr<CPTPlotRange> x, y;
    };
    const Case cases[] = {
        {"linear", CPTScaleTypeLinear, CPTScaleTypeLinear, rangeOf(0, 10), rangeOf(-10, 20)},
        {"linear reversed", CPTScaleTypeLinear, CPTScaleTypeLinear, rangeOf(10, -10), rangeOf(10, -20)},
        {"zero length and no range", CPTScaleTypeLinear, CPTScaleTypeLinear, rangeOf(3, 0), nullptr},
        {"category and log", CPTScaleTypeCategory, CPTScaleTypeLog, rangeOf(0, 4), rangeOf(1, 99)},
        {"log-modulus", CPTScaleTypeLogModulus, CPTScaleTypeLinear, rangeOf(-100, 200), rangeOf(0, 1)},
    };
    auto graph = graphWithPlotArea(200, 100);
    auto space = graph->xySpace();
    // Compares the bits, so the batch form must match the single form exactly, including the sign
    // of zero and infinities.
    auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        space->setXScaleType(c.xScale);
        space->setYScaleType(c.yScale);
        space->setXRange(c.x);
        space->setYRange(c.y);
        // Every output slot starts as the sentinel.
        std::vector<CGPoint> points(xs.size(), untouched);
        space->plotAreaViewPointsForDoublePrecisionPlotPoints(xs, ys, wanted, points);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            SCOPED_TRACE(i);
            // Unwanted points and points with a NaN coordinate must be left as they were, not
            // written as zero.
            if (!wanted[i] || std::isnan(xs[i]) || std::isnan(ys[i])) {
                EXPECT_EQ(points[i], untouched);
                continue;
            }
            const double one[2] = {xs[i], ys[i]};
            // The single-point form is the reference: each batch result must equal what it answers
            // for that point alone.
            const CGPoint alone = space->plotAreaViewPointForDoublePrecisionPlotPoint(one);
            EXPECT_TRUE(same(points[i].x, alone.x)) << points[i].x << " vs " << alone.x;
            EXPECT_TRUE(same(points[i].y, alone.y)) << points[i].y << " vs " << alone.y;
        }
    }
    // An unsupported scale raises as the single form does, x first; with nothing wanted nothing is mapped.
    space->setXRange(rangeOf(0, 10));
    space->setYRange(rangeOf(0, 10));
    space->setXScaleType(CPTScaleTypeLinear);
    // Only y is unsupported, yet the batch call must still raise.
    space->setYScaleType(CPTScaleTypeAngular);
    std::vector<CGPoint> points(xs.size());
    EXPECT_THROW(space->plotAreaViewPointsForDoublePrecisionPlotPoints(xs, ys, wanted, points), CPTException);
    const std::vector<std::uint8_t> none(xs.size(), 0);
    // With every flag off no point is mapped, so the unsupported y scale is never reached.
    EXPECT_NO_THROW(space->plotAreaViewPointsForDoublePrecisionPlotPoints(xs, ys, none, points));
    // Without a plot area every wanted point is the zero point, as the single form answers.
    CPTXYPlotSpace loose;
    // Seeded with 9, 9 so that skipped entries can be told from the zero answer.
    std::vector<CGPoint> looseMapped(xs.size(), CGPoint{9, 9});
    loose.plotAreaViewPointsForDoublePrecisionPlotPoints(xs, ys, wanted, looseMapped);
    EXPECT_EQ(looseMapped[0], (CGPoint{0, 0}));
    // Entry 6 has a NaN x, so it is skipped even though it is wanted.
    EXPECT_EQ(looseMapped[6], (CGPoint{9, 9})) << "a missing coordinate";
    EXPECT_EQ(looseMapped[8], (CGPoint{9, 9})) << "not wanted";
    // Spans of different lengths: the shortest sets the count.
    std::vector<CGPoint> two(2, untouched);
    space->setYScaleType(CPTScaleTypeLinear);
    // The y span holds one value while x, wanted and the output hold ten, so only point 0 is
    // mapped.
    space->plotAreaViewPointsForDoublePrecisionPlotPoints(xs, std::span<const double>(ys.data(), 1), wanted,
                                                          two);
    EXPECT_EQ(two[0], (CGPoint{50, 15}));
    EXPECT_EQ(two[1], untouched);
}

TEST(CPTXYPlotSpaceMapping, ShortPointsNeverReachPastTheirEnd) {
    auto graph = graphWithPlotArea(200, 100);
    auto space = graph->xySpace();
    space->setXRange(rangeOf(0, 10));
    space->setYRange(rangeOf(-10, 20));
    // One coordinate: y reads as 0, which lands mid-height.
    NSDecimal x[1] = {dec("2.5")};
    // x 2.5 of 0..10 lands at 50; the missing y reads as 0, the middle of -10..10, so 50.
    EXPECT_EQ(space->plotAreaViewPointForPlotPoint(std::span<const NSDecimal>(x)), (CGPoint{50, 50}));
    double xd[1] = {2.5};
    EXPECT_EQ(space->plotAreaViewPointForDoublePrecisionPlotPoint(xd), (CGPoint{50, 50}));
    EXPECT_EQ(space->plotAreaViewPointForPlotPoint(std::vector<Value>{Value(2.5)}), (CGPoint{50, 50}));
    // The inverse writes only what the span holds.
    std::vector<double> room{-1, -1, -1};
    // The span covers only the first of three slots, so the other two must keep their -1.
    space->doublePrecisionPlotPoint(std::span<double>(room.data(), 1), CGPoint{50, 50});
    EXPECT_EQ(room, (std::vector<double>{2.5, -1, -1}));
    std::vector<NSDecimal> droom(3, dec("7"));
    // Same rule for decimals: only the first of three entries holding 7 is overwritten.
    space->plotPoint(std::span<NSDecimal>(droom.data(), 1), CGPoint{50, 50});
    EXPECT_EQ(droom[0], dec("2.5"));
    EXPECT_EQ(droom[1], dec("7"));
}

TEST(CPTXYPlotSpaceRanges, ChangesPostTheMappingNotification) {
    auto graph = graphWithPlotArea(200, 100);
    auto space = graph->xySpace();
    space->setXRange(rangeOf(0, 10));
    // One listener for the mapping change posted by the space and one for the redraw posted by the
    // graph.
    NotificationListener mapping(CPTPlotSpaceCoordinateMappingDidChangeNotification, space.get());
    NotificationListener redraw(CPTGraphNeedsRedrawNotification, graph.get());

    space->setXRange(rangeOf(0, 10));
    EXPECT_EQ(mapping.count(), 0u) << "an equal range posts nothing";

    // A shift of 1 with the same length is a scroll; 1 unit of a span of 10 on a width of 200 is
    // 20 points of displacement.
    space->setXRange(rangeOf(1, 10));
    ASSERT_EQ(mapping.count(), 1u);
    const Value& info = mapping.received[0].userInfo;
    // The x change names coordinate 0; the y change below names 1.
    EXPECT_EQ(info.find(CPTPlotSpaceCoordinateKey)->toInt64(), 0);
    EXPECT_TRUE(info.find(CPTPlotSpaceScrollingKey)->toBool());
    EXPECT_DOUBLE_EQ(info.find(CPTPlotSpaceDisplacementKey)->toDouble(), 20);
    // The range change must also ask the graph to redraw, at least once.
    EXPECT_GE(redraw.count(), 1u);

    // A new length is no scroll; no drag happened, so no displacement.
    space->setYRange(rangeOf(0, 5));
    ASSERT_EQ(mapping.count(), 2u);
    const Value& y = mapping.received[1].userInfo;
    EXPECT_EQ(y.find(CPTPlotSpaceCoordinateKey)->toInt64(), 1);
    EXPECT_FALSE(y.find(CPTPlotSpaceScrollingKey)->toBool());
    EXPECT_EQ(y.find(CPTPlotSpaceDisplacementKey)->toDouble(), 0);

    // A scale change names only the coordinate.
    space->setYScaleType(CPTScaleTypeLog);
    ASSERT_EQ(mapping.count(), 3u);
    // The user info of a scale change carries the coordinate key and nothing else.
    EXPECT_EQ(mapping.received[2].userInfo.dictionary().size(), 1u);
    // Setting the scale it already has posts nothing, just as an equal range posts nothing.
    space->setYScaleType(CPTScaleTypeLog);
    EXPECT_EQ(mapping.count(), 3u);
}

TEST(CPTXYPlotSpaceRanges, GlobalRangesMoveAndNeverShrink) {
    CPTXYPlotSpace space;
    space.setGlobalXRange(rangeOf(0, 100));
    struct Case {
        const char* name;
        double location, length;
        double expectedLocation, expectedLength;
    };
    // Global 0..100: 95..105 shifts back to 90..100, -5..5 shifts up to 0..10, and a length of 200
    // is cut to the global 100.
    const Case cases[] = {
        {"inside", 10, 10, 10, 10},
        {"past the end", 95, 10, 90, 10},
        {"before the start", -5, 10, 0, 10},
        {"longer than the global range", 0, 200, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        space.setXRange(rangeOf(c.location, c.length));
        EXPECT_EQ(space.xRange()->locationDouble(), c.expectedLocation);
        EXPECT_EQ(space.xRange()->lengthDouble(), c.expectedLength);
    }
    // With momentum the visible range may leave the global range (an elastic drag).
    space.setAllowsMomentumX(true);
    space.setXRange(rangeOf(95, 10));
    // The range 95..105 runs past the global end and is kept as it is.
    EXPECT_EQ(space.xRange()->locationDouble(), 95);
    // A new global range moves the present one inside.
    space.setAllowsMomentumX(false);
    // The present 95..105 must fit in 0..50, so it moves to 40..50 and keeps its length of 10.
    space.setGlobalXRange(rangeOf(0, 50));
    EXPECT_EQ(space.xRange()->locationDouble(), 40);
}

namespace {

// Logs the location of each proposed range and answers a range at that location with length 42,
// then logs the coordinate of each completed change.
class ReplacingDelegate : public CPTPlotSpaceDelegate {
  public:
    std::optional<std::shared_ptr<CPTPlotRange>>
    plotSpaceWillChangePlotRangeTo(CPTPlotSpace&, const std::shared_ptr<CPTPlotRange>& proposed,
                                   CPTCoordinate coordinate) override {
        proposals.push_back(proposed->locationDouble());
        return rangeOf(proposed->locationDouble(), 42);
    }
    void plotSpaceDidChangePlotRangeForCoordinate(CPTPlotSpace&, CPTCoordinate coordinate) override {
        changed.push_back(coordinate);
    }
    std::vector<double> proposals;
    std::vector<CPTCoordinate> changed;
};

} // namespace

TEST(CPTXYPlotSpaceRanges, TheDelegateReplacesTheProposal) {
    CPTXYPlotSpace space;
    auto delegate = std::make_shared<ReplacingDelegate>();
    space.setDelegate(delegate);
    space.setXRange(rangeOf(3, 5));
    EXPECT_EQ(space.xRange()->lengthDouble(), 42);
    // One range change asks the delegate exactly once.
    EXPECT_EQ(delegate->proposals, std::vector<double>{3});
    EXPECT_EQ(delegate->changed, std::vector<CPTCoordinate>{CPTCoordinateX});
    // A delegate that has gone reads as none.
    delegate.reset();
    space.setXRange(rangeOf(3, 5));
    // With the delegate gone the proposal stands, keeping its length of 5.
    EXPECT_EQ(space.xRange()->lengthDouble(), 5);
}

TEST(CPTXYPlotSpaceRanges, ScaleToFitPlots) {
    CPTXYPlotSpace space;
    space.setXRange(rangeOf(0, 10));
    space.setYRange(rangeOf(0, 1));
    auto a = std::make_shared<RecordingPlot>();
    auto b = std::make_shared<RecordingPlot>();
    // All x at 5: the single value keeps the present span around it.
    a->xRange = rangeOf(5, 0);
    b->xRange = rangeOf(5, 0);
    a->yRange = rangeOf(2, 3);
    // Plot b tells no y range, so the y fit uses a alone: 2..5.
    b->yRange = nullptr;
    space.scaleToFitPlots({a, b});
    EXPECT_EQ(space.xRange()->locationDouble(), 0);
    EXPECT_EQ(space.xRange()->lengthDouble(), 10);
    EXPECT_TRUE(space.xRange()->containsDouble(5));
    EXPECT_EQ(space.yRange()->locationDouble(), 2);
    EXPECT_EQ(space.yRange()->lengthDouble(), 3);
    // The x ranges are now 5..5 and 20..25, whose union 5..25 gives location 5 and length 20.
    b->xRange = rangeOf(20, 5);
    space.scaleToFitPlots({a, b});
    EXPECT_EQ(space.xRange()->locationDouble(), 5);
    EXPECT_EQ(space.xRange()->lengthDouble(), 20);
    // Nothing to fit changes nothing.
    space.scaleToFitPlots({});
    EXPECT_EQ(space.xRange()->lengthDouble(), 20);
    // The base class's one-coordinate fit follows the same rule.
    space.scaleToFitPlotsForCoordinate({a}, CPTCoordinateY);
    EXPECT_EQ(space.yRange()->lengthDouble(), 3);
}

TEST(CPTPlotSpaceCategories, OrderedOncePerCoordinate) {
    CPTXYPlotSpace space;
    // The duplicate "a" is dropped, and the first appearance sets the order.
    space.setCategories(std::vector<std::string>{"a", "b", "a"}, CPTCoordinateX);
    EXPECT_EQ(space.categoriesForCoordinate(CPTCoordinateX), (std::vector<std::string>{"a", "b"}));
    // Adding a category already present changes nothing; "c" goes at the end.
    space.addCategory("a", CPTCoordinateX);
    space.addCategory("c", CPTCoordinateX);
    EXPECT_EQ(space.categoriesForCoordinate(CPTCoordinateX), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(space.indexOfCategory("c", CPTCoordinateX), 2u);
    // No categories were set for y, so any lookup there answers notFound.
    EXPECT_EQ(space.indexOfCategory("z", CPTCoordinateY), foundation::notFound);

    struct Case {
        std::int64_t index;
        std::optional<std::string> expected;
    };
    const Case lookups[] = {
        {0, "a"}, {2, "c"}, {3, std::nullopt}, {-1, std::nullopt}, {1000000, std::nullopt}};
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(space.categoryForCoordinate(CPTCoordinateX, c.index), c.expected);
    }
    // Insertion beyond the count raises and changes nothing.
    EXPECT_THROW(space.insertCategory("d", CPTCoordinateX, 4), CPTException);
    EXPECT_EQ(space.categoriesForCoordinate(CPTCoordinateX).size(), 3u);
    space.insertCategory("d", CPTCoordinateX, 3);
    space.insertCategory("e", CPTCoordinateX, 0);
    EXPECT_EQ(space.categoriesForCoordinate(CPTCoordinateX),
              (std::vector<std::string>{"e", "a", "b", "c", "d"}));
    space.removeCategory("a", CPTCoordinateX);
    // After removal the list is e, b, c, d, so "b" moves to index 1.
    EXPECT_EQ(space.indexOfCategory("b", CPTCoordinateX), 1u);
    // Setting no list clears the x categories.
    space.setCategories(std::nullopt, CPTCoordinateX);
    EXPECT_TRUE(space.categoriesForCoordinate(CPTCoordinateX).empty());
    space.addCategory("q", CPTCoordinateY);
    // Clears the categories of every coordinate, so the y category added above goes too.
    space.removeAllCategories();
    EXPECT_TRUE(space.categoriesForCoordinate(CPTCoordinateY).empty());
}

TEST(CPTPlotSpaceEvents, TheDelegateCanTakeAnEvent) {
    // A delegate that answers false for the pointing-device-down event and overrides nothing else.
    struct Veto : CPTPlotSpaceDelegate {
        std::optional<bool> plotSpaceShouldHandlePointingDeviceDownEvent(CPTPlotSpace&, const CPTEvent&,
                                                                         CGPoint) override {
            return false;
        }
    };
    CPTXYPlotSpace space;
    CPTEvent event;
    // With no delegate and no other behaviour, the down event answers false.
    EXPECT_FALSE(space.pointingDeviceDownEvent(event, {}));
    auto veto = std::make_shared<Veto>();
    space.setDelegate(veto);
    // Once the delegate answers false, the space answers true for the same event.
    EXPECT_TRUE(space.pointingDeviceDownEvent(event, {}));
    // Veto does not override the up event, so the up event still answers false.
    EXPECT_FALSE(space.pointingDeviceUpEvent(event, {}));
}

TEST(CPTXYPlotSpaceDebug, QuickLookText) {
    CPTXYPlotSpace space;
    space.setYScaleType(CPTScaleTypeLogModulus);
    space.setIdentifier(Value("main"));
    std::string text = space.debugQuickLookObject();
    // rfind at position 0 equal to 0 checks that the text starts with this header.
    EXPECT_EQ(text.rfind("Identifier: main\nallowsUserInteraction: NO\n\nX:\nxRange:\n", 0), 0u) << text;
    // A global range that was never set prints as "(null)".
    EXPECT_NE(text.find("globalXRange:\n(null)\nxScaleType: CPTScaleTypeLinear"), std::string::npos);
    EXPECT_NE(text.find("yScaleType: CPTScaleTypeLogModulus"), std::string::npos);
}
