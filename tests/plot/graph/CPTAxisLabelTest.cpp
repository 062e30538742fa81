// Axis labels and titles: placement beside a view point in every direction, and identity by tick
// location.
#include "plot/graph/CPTAxisLabel.h"
#include "plot/foundation/CPTException.h"
#include "plot/graph/CPTAxisLabelGroup.h"
#include "plot/graph/CPTLayer.h"
#include "plot/graph/CPTTextLayer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace {

std::shared_ptr<CPTLayer> box(double width, double height) {
    return std::make_shared<CPTLayer>(CGRect(0, 0, width, height));
}

void expectPoint(CGPoint actual, CGPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

// Pins the defaults the placement tests rely on: offset 20, rotation 0 and centre alignment. A
// label built from a string gets a CPTTextLayer even with a null style. Titles start with a NaN
// rotation, which the rotation test treats as automatic. titleWithContentLayer returns null rather
// than a title without a layer.
TEST(CPTAxisLabel, Defaults) {
    CPTAxisLabel label(box(10, 10));
    EXPECT_EQ(label.offset(), 20.0);
    EXPECT_EQ(label.rotation(), 0.0);
    EXPECT_EQ(label.alignment(), CPTAlignmentCenter);
    EXPECT_EQ(label.tickLocation(), foundation::Value(0.0));
    CPTAxisLabel text(std::string("3.0"), nullptr);
    ASSERT_NE(dynamic_cast<CPTTextLayer*>(text.contentLayer().get()), nullptr);
    EXPECT_TRUE(std::isnan(CPTAxisTitle(box(1, 1)).rotation()));
    EXPECT_TRUE(std::isnan(CPTAxisTitle(std::string("T"), nullptr).rotation()));
    EXPECT_EQ(CPTAxisTitle::titleWithContentLayer(nullptr), nullptr) << "no layer, no title";
}

TEST(CPTAxisLabel, PlacesItsLayerBesideThePoint) {
    struct Case {
        const char* name;
        CPTCoordinate coordinate;
        CPTSign direction;
        CPTAlignment alignment;
        CGPoint position;
        CGPoint anchor;
    };
    // A 40 x 10 layer, offset 20, at (100, 50).
    const Case cases[] = {
        {"below an x axis", CPTCoordinateY, CPTSignNegative, CPTAlignmentCenter, {100, 30}, {0.5, 1}},
        {"no direction acts as negative",
         CPTCoordinateY,
         CPTSignNone,
         CPTAlignmentCenter,
         {100, 30},
         {0.5, 1}},
        {"above an x axis", CPTCoordinateY, CPTSignPositive, CPTAlignmentCenter, {100, 70}, {0.5, 0}},
        {"left edge at the tick", CPTCoordinateY, CPTSignNegative, CPTAlignmentLeft, {120, 30}, {0.5, 1}},
        {"right edge at the tick", CPTCoordinateY, CPTSignNegative, CPTAlignmentRight, {80, 30}, {0.5, 1}},
        {"left of a y axis", CPTCoordinateX, CPTSignNegative, CPTAlignmentMiddle, {80, 50}, {1, 0.5}},
        {"right of a y axis", CPTCoordinateX, CPTSignPositive, CPTAlignmentMiddle, {120, 50}, {0, 0.5}},
        {"top edge at the tick", CPTCoordinateX, CPTSignNegative, CPTAlignmentTop, {80, 45}, {1, 0.5}},
        {"bottom edge at the tick", CPTCoordinateX, CPTSignNegative, CPTAlignmentBottom, {80, 55}, {1, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPTAxisLabel label(box(40, 10));
        label.setAlignment(c.alignment);
        // Worked numbers for the table: with offset 20 at (100, 50), placing below gives y = 50 -
        // 20 = 30 with anchor (0.5, 1), so the layer hangs from its top middle. Left alignment
        // moves x by half the 40-point width to 120, which puts the left edge on the tick while
        // the anchor stays 0.5. Beside a y axis, top alignment moves y by half the 10-point height
        // to 45, so the top edge is at 50.
        label.positionRelativeToViewPoint(CGPoint{100, 50}, c.coordinate, c.direction);
        expectPoint(label.contentLayer()->position(), c.position);
        expectPoint(label.contentLayer()->anchorPoint(), c.anchor);
    }
}

TEST(CPTAxisLabel, RotationTurnsTheLayerAndKeepsTheNearestCornerOnThePoint) {
    constexpr double pi = std::numbers::pi;
    CPTAxisLabel label(box(40, 10));
    label.setRotation(pi / 4);
    // The layer is turned by pi/4 and placed below an x axis, so the expected anchor is a corner
    // of the box, not the top middle of the unrotated case.
    label.positionRelativeToViewPoint(CGPoint{100, 50}, CPTCoordinateY, CPTSignNegative);
    // theta = pi/2 - pi/4: the ray leaves the box through its top-right corner.
    expectPoint(label.contentLayer()->anchorPoint(), CGPoint{1, 1});
    const auto t = label.contentLayer()->transform();
    // The transform's a and b are the cosine and sine of the rotation, which shows the layer
    // turned by exactly pi/4.
    EXPECT_NEAR(t.a, std::cos(pi / 4), 1e-12);
    EXPECT_NEAR(t.b, std::sin(pi / 4), 1e-12);

    // Titles: automatic (NaN) rotation reads upwards beside a y axis and stays flat under an x axis.
    CPTAxisTitle beside(box(40, 10));
    beside.positionRelativeToViewPoint(CGPoint{50, 100}, CPTCoordinateX, CPTSignNegative);
    // An automatic rotation beside a y axis becomes pi/2, so b is sin(pi/2) = 1. The 40 x 10 box
    // then has a frame only 10 points wide.
    EXPECT_NEAR(beside.contentLayer()->transform().b, 1.0, 1e-12);
    EXPECT_NEAR(beside.contentLayer()->frame().size.width, 10, 1e-9);
    // Turned upright, the layer's bottom edge faces the axis: anchor on its bottom middle.
    expectPoint(beside.contentLayer()->anchorPoint(), CGPoint{0.5, 0});
    CPTAxisTitle under(box(40, 10));
    // Under an x axis, the automatic rotation resolves to 0, so the transform has no sine part.
    under.positionRelativeToViewPoint(CGPoint{50, 100}, CPTCoordinateY, CPTSignNegative);
    EXPECT_NEAR(under.contentLayer()->transform().b, 0.0, 1e-12);
}

TEST(CPTAxisLabel, ABadCoordinateOrDirectionRaisesAndMovesNothing) {
    struct Case {
        CPTCoordinate coordinate;
        CPTSign direction;
        const char* reason;
    };
    const Case cases[] = {
        {CPTCoordinateY, static_cast<CPTSign>(2),
         "Invalid direction in positionRelativeToViewPoint:forCoordinate:inDirection:"},
        {static_cast<CPTCoordinate>(2), CPTSignNegative,
         "Invalid coordinate in positionRelativeToViewPoint:forCoordinate:inDirection:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        CPTAxisLabel label(box(40, 10));
        // The position is preset to a value placement would never produce. This shows that an
        // invalid argument is rejected before the position or the anchor (still its default 0.5,
        // 0.5) is touched.
        label.contentLayer()->setPosition(CGPoint{7, 8});
        try {
            label.positionRelativeToViewPoint(CGPoint{100, 50}, c.coordinate, c.direction);
            ADD_FAILURE() << "no exception";
        } catch (const CPTException& e) {
            // Both bad inputs raise NSInvalidArgumentException; only the reason text tells a bad
            // direction from a bad coordinate.
            EXPECT_EQ(e.name(), NSInvalidArgumentException);
            EXPECT_EQ(e.reason(), c.reason);
        }
        expectPoint(label.contentLayer()->position(), CGPoint{7, 8});
        expectPoint(label.contentLayer()->anchorPoint(), CGPoint{0.5, 0.5});
    }
    // Without a layer there is nothing to place, and nothing to complain about.
    CPTAxisLabel empty(nullptr);
    // A null content layer returns before the arguments are checked, so even coordinate 5 does not
    // throw.
    EXPECT_NO_THROW(empty.positionRelativeToViewPoint(CGPoint{}, static_cast<CPTCoordinate>(5), CPTSignNone));
}

TEST(CPTAxisLabel, EqualByNumericTickLocation) {
    CPTAxisLabel two(std::string("two"), nullptr);
    two.setTickLocation(foundation::Value(std::int64_t{2}));
    CPTAxisLabel twoDecimal(std::string("2.0"), nullptr);
    twoDecimal.setTickLocation(foundation::Value(foundation::Decimal::fromString("2.0")));
    CPTAxisLabel three(box(1, 1));
    three.setTickLocation(foundation::Value(3.0));
    CPTAxisLabel none(box(1, 1));
    none.setTickLocation(foundation::Value());
    CPTAxisLabel otherNone(box(1, 1));
    otherNone.setTickLocation(foundation::Value());

    // Tick locations compare by numeric value across kinds: the integer 2 and the decimal "2.0"
    // are equal in both directions and hash alike, so a hashed set keeps only one of them.
    EXPECT_TRUE(two.isEqual(twoDecimal));
    EXPECT_TRUE(twoDecimal.isEqual(two));
    EXPECT_EQ(two.hash(), twoDecimal.hash());
    EXPECT_FALSE(two.isEqual(three));
    // An empty tick location equals only the same label object; two labels with empty locations,
    // or an empty one and a number, are unequal either way.
    EXPECT_TRUE(none.isEqual(none));
    EXPECT_FALSE(none.isEqual(otherNone));
    EXPECT_FALSE(two.isEqual(none));
    EXPECT_FALSE(none.isEqual(two));
}

TEST(CPTAxisLabel, HashIsTheRoundedMagnitudeModulo2To64) {
    struct Case {
        double value;
        std::int64_t hash;
    };
    const Case cases[] = {
        {2.6, 3},
        {-2.4, 2},
        {0.5, 1}, // std::round: halves away from zero
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {36893488147419111424.0, 8192},                                     // 2^65 + 8192
        {13835058055282163712.0, std::numeric_limits<std::int64_t>::max()}, // 1.5 x 2^63 saturates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The hash rounds half away from zero and drops the sign, so -2.4 gives 2. NaN and
        // infinity give 0. 2^65 + 8192 wraps to 8192 because 2^65 is 0 modulo 2^64. For 1.5 x
        // 2^63, the value after wrapping still exceeds the int64 maximum and is clamped to it.
        EXPECT_EQ(CPTAxisLabel::hashOfNumber(c.value), c.hash);
    }
}

TEST(CPTAxisTitle, EqualOnlyWithTheSameLookAndPlace) {
    auto layer = box(10, 10);
    CPTAxisTitle a(layer), b(layer);
    a.setTickLocation(foundation::Value(1.0));
    b.setTickLocation(foundation::Value(1.0));
    // Two titles that share a layer and location still differ while their rotation is NaN, since
    // NaN compares unequal. A title compared with itself is equal, so identity is checked before
    // the fields.
    EXPECT_FALSE(a.isEqual(b)) << "a NaN rotation equals nothing";
    EXPECT_TRUE(a.isEqual(a));
    a.setRotation(0);
    b.setRotation(0);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
    b.setOffset(5);
    // The offset is part of a title's equality; it is restored on the next line so the
    // content-layer check that follows varies only the layer.
    EXPECT_FALSE(a.isEqual(b));
    b.setOffset(a.offset());
    CPTAxisTitle c(box(10, 10));
    c.setRotation(0);
    c.setTickLocation(foundation::Value(1.0));
    EXPECT_FALSE(a.isEqual(c)) << "another content layer";

    CPTAxisLabel label(layer);
    label.setTickLocation(foundation::Value(1.0));
    EXPECT_FALSE(a.isEqual(label)) << "a plain label is not a title";
    // Equality is one-sided: a title refuses a plain label, but a label compares only tick
    // locations and so accepts a title.
    EXPECT_TRUE(label.isEqual(a)) << "a title is a label";
}

TEST(CPTAxisLabelGroup, NeverDrawsOrMovesItsSublayers) {
    CPTAxisLabelGroup group(CGRect(0, 0, 100, 100));
    auto child = box(10, 10);
    child->setPosition(CGPoint{33, 44});
    group.addSublayer(child);
    group.layoutSublayers();
    // Layout of a label group leaves each sublayer where it was placed.
    expectPoint(child->position(), CGPoint{33, 44});
}
