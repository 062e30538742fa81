// Animation periods: which starts count as none, reading and comparing the property, tweening in
// doubles and in decimals, the abstract operations of the public class, and the descriptions.
#include "plot/foundation/CPTAnimationPeriod.h"

#include "AnimatedObject.h"
#include "tests/plot/SpecialNumbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using foundation::Decimal;
using foundation::Value;

namespace {

// A period without a start holds std::monostate as its start value; that is what "none" means in
// these tests.
bool hasStart(const std::shared_ptr<CPTAnimationPeriod>& period) {
    return !std::holds_alternative<std::monostate>(period->startValue());
}

std::shared_ptr<CPTPlotRange> rangeOf(double location, double length) {
    return CPTPlotRange::plotRangeWithLocation(location, length);
}
} // namespace

// The two trailing arguments of every factory are the duration and the delay, as the description
// test shows: 1.5 and 0.25 print as "duration: 1.5, delay: 0.25".
TEST(CPTAnimationPeriod, StartsThatAreNoValueBecomeNone) {
    struct Case {
        const char* name;
        std::shared_ptr<CPTAnimationPeriod> period;
        bool startKept;
    };
    // Any NaN component drops the start. So do a null rectangle, an empty Value and a null range.
    // A finite start is kept, including the zero point, size and rectangle.
    const Case cases[] = {
        {"NaN", CPTAnimationPeriod::periodWithStart(kNaN, 10, 1, 0), false},
        {"number", CPTAnimationPeriod::periodWithStart(0, 10, 1, 0), true},
        {"point with NaN y", CPTAnimationPeriod::periodWithStartPoint({1, kNaN}, {2, 2}, 1, 0), false},
        {"point", CPTAnimationPeriod::periodWithStartPoint({1, 1}, {2, 2}, 1, 0), true},
        {"size with NaN width", CPTAnimationPeriod::periodWithStartSize({kNaN, 1}, {2, 2}, 1, 0), false},
        {"null rectangle", CPTAnimationPeriod::periodWithStartRect(CGRect::null(), CGRect(0, 0, 1, 1), 1, 0),
         false},
        {"rectangle with NaN width",
         CPTAnimationPeriod::periodWithStartRect(CGRect(0, 0, kNaN, 1), CGRect(0, 0, 1, 1), 1, 0), false},
        {"rectangle", CPTAnimationPeriod::periodWithStartRect(CGRect(0, 0, 2, 1), CGRect(0, 0, 1, 1), 1, 0),
         true},
        {"decimal NaN",
         CPTAnimationPeriod::periodWithStartDecimal(Decimal::notANumber(), Decimal::fromInt64(1), 1, 0),
         false},
        {"decimal",
         CPTAnimationPeriod::periodWithStartDecimal(Decimal::fromInt64(0), Decimal::fromInt64(1), 1, 0),
         true},
        {"null number", CPTAnimationPeriod::periodWithStartNumber(Value(), 1.0, 1, 0), false},
        {"number object", CPTAnimationPeriod::periodWithStartNumber(2.0, 1.0, 1, 0), true},
        {"range with NaN location",
         CPTAnimationPeriod::periodWithStartPlotRange(rangeOf(kNaN, 1), rangeOf(0, 1), 1, 0), false},
        {"range with NaN length",
         CPTAnimationPeriod::periodWithStartPlotRange(rangeOf(0, kNaN), rangeOf(0, 1), 1, 0), false},
        {"no range", CPTAnimationPeriod::periodWithStartPlotRange(nullptr, rangeOf(0, 1), 1, 0), false},
        {"range", CPTAnimationPeriod::periodWithStartPlotRange(rangeOf(0, 2), rangeOf(0, 1), 1, 0), true},
    };
    // Only the start is ever dropped. The end of every case must stay present.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasStart(c.period), c.startKept);
        EXPECT_FALSE(std::holds_alternative<std::monostate>(c.period->endValue()));
    }
}

// Plain value kinds report ValueClass none. Only the boxed-number and plot-range periods name a
// value class.
TEST(CPTAnimationPeriod, KindsAndValueClasses) {
    using VC = CPTAnimationPeriod::ValueClass;
    struct Case {
        std::shared_ptr<CPTAnimationPeriod> period;
        const char* className;
        VC valueClass;
    };
    const Case cases[] = {
        {CPTAnimationPeriod::periodWithStart(0, 1, 1, 0), "_CPTAnimationCGFloatPeriod", VC::none},
        {CPTAnimationPeriod::periodWithStartPoint({}, {1, 1}, 1, 0), "_CPTAnimationCGPointPeriod", VC::none},
        {CPTAnimationPeriod::periodWithStartSize({}, {1, 1}, 1, 0), "_CPTAnimationCGSizePeriod", VC::none},
        {CPTAnimationPeriod::periodWithStartRect({}, CGRect(0, 0, 1, 1), 1, 0), "_CPTAnimationCGRectPeriod",
         VC::none},
        {CPTAnimationPeriod::periodWithStartDecimal({}, Decimal::fromInt64(1), 1, 0),
         "_CPTAnimationNSDecimalPeriod", VC::none},
        {CPTAnimationPeriod::periodWithStartNumber(0.0, 1.0, 1, 0), "_CPTAnimationNSNumberPeriod",
         VC::number},
        {CPTAnimationPeriod::periodWithStartPlotRange(rangeOf(0, 1), rangeOf(1, 1), 1, 0),
         "_CPTAnimationPlotRangePeriod", VC::plotRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_STREQ(c.period->className(), c.className);
        EXPECT_EQ(c.period->valueClass(), c.valueClass);
    }
}

// Both ends count as inside, and direction does not matter. For 10..0, the values 10, 0 and 5 may
// start, but 10.5 may not.
TEST(CPTAnimationPeriod, CanStartOnlyBetweenStartAndEndWhicheverWayItRuns) {
    struct Case {
        double start, end, current;
        bool canStart;
    };
    const Case cases[] = {
        {0, 10, 0, true}, {0, 10, 10, true}, {0, 10, 10.5, false}, {0, 10, -0.5, false},
        {10, 0, 0, true}, {10, 0, 10, true}, {10, 0, 10.5, false}, {10, 0, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " at " << c.current);
        // Every field is set to current so that each kind is checked against the same value. The
        // point's y is 5, which always lies within 0..10, so x decides. The range's length of 99
        // lies outside both ends' lengths, 1 and 2.
        AnimatedObject object;
        object.number = c.current;
        object.point = {c.current, 5};
        object.decimal = Decimal::fromDouble(c.current);
        object.boxed = c.current;
        object.range = rangeOf(c.current, 99);
        EXPECT_EQ(CPTAnimationPeriod::periodWithStart(c.start, c.end, 1, 0)
                      ->canStartWithValueFromObject(object, "number"),
                  c.canStart);
        EXPECT_EQ(CPTAnimationPeriod::periodWithStartPoint({c.start, 0}, {c.end, 10}, 1, 0)
                      ->canStartWithValueFromObject(object, "point"),
                  c.canStart);
        EXPECT_EQ(CPTAnimationPeriod::periodWithStartDecimal(Decimal::fromDouble(c.start),
                                                             Decimal::fromDouble(c.end), 1, 0)
                      ->canStartWithValueFromObject(object, "decimal"),
                  c.canStart);
        EXPECT_EQ(CPTAnimationPeriod::periodWithStartNumber(c.start, c.end, 1, 0)
                      ->canStartWithValueFromObject(object, "boxed"),
                  c.canStart);
        // Ranges compare their locations only.
        EXPECT_EQ(CPTAnimationPeriod::periodWithStartPlotRange(rangeOf(c.start, 1), rangeOf(c.end, 2), 1, 0)
                      ->canStartWithValueFromObject(object, "range"),
                  c.canStart);
    }
}

// A NaN start counts as missing. canStart first fills it from the property, here 3. Since 3 lies
// within 3..10, the period may start.
TEST(CPTAnimationPeriod, CanStartReadsAMissingStartFirst) {
    AnimatedObject object;
    object.number = 3;
    auto period = CPTAnimationPeriod::periodWithStart(kNaN, 10, 1, 0);
    EXPECT_TRUE(period->canStartWithValueFromObject(object, "number"));
    EXPECT_EQ(std::get<CGFloat>(period->startValue()), 3.0);
}

// Reading from a property of another type, or from an unknown name, throws a CPTException. The
// matching "number" property then reads its default, 0.
TEST(CPTAnimationPeriod, ReadingAPropertyOfAnotherKindOrNameRaises) {
    AnimatedObject object;
    auto period = CPTAnimationPeriod::periodWithStart(kNaN, 10, 1, 0);
    EXPECT_THROW(period->setStartValueFromObject(object, "point"), CPTException);
    EXPECT_THROW(period->setStartValueFromObject(object, "missing"), CPTException);
    period->setStartValueFromObject(object, "number");
    EXPECT_EQ(std::get<CGFloat>(period->startValue()), 0.0);
}

// Each tween is start + progress × (end − start), with no clamping. For 2..10: 0.25 gives 2 + 2 =
// 4, −0.5 gives 2 − 4 = −2, and 1.5 gives 2 + 12 = 14. The rectangle and the range tween every
// component in the same way.
TEST(CPTAnimationPeriod, TweensExtrapolateOutsideZeroToOne) {
    struct Case {
        double progress, value;
    };
    const Case cases[] = {{0, 2}, {0.25, 4}, {1, 10}, {-0.5, -2}, {1.5, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_DOUBLE_EQ(
            std::get<CGFloat>(
                CPTAnimationPeriod::periodWithStart(2, 10, 1, 0)->tweenedValueForProgress(c.progress)),
            c.value);
        const CGRect r = std::get<CGRect>(
            CPTAnimationPeriod::periodWithStartRect(CGRect(2, 2, 2, 2), CGRect(10, 10, 10, 10), 1, 0)
                ->tweenedValueForProgress(c.progress));
        EXPECT_EQ(r, CGRect(c.value, c.value, c.value, c.value));
        const Decimal d = std::get<Decimal>(
            CPTAnimationPeriod::periodWithStartDecimal(Decimal::fromInt64(2), Decimal::fromInt64(10), 1, 0)
                ->tweenedValueForProgress(c.progress));
        EXPECT_TRUE(CPTDecimalIsEqual(d, Decimal::fromDouble(c.value))) << d.toString();
        const auto rng = std::get<std::shared_ptr<CPTPlotRange>>(
            CPTAnimationPeriod::periodWithStartPlotRange(rangeOf(2, 2), rangeOf(10, 10), 1, 0)
                ->tweenedValueForProgress(c.progress));
        EXPECT_EQ(rng->locationDouble(), c.value);
        EXPECT_EQ(rng->lengthDouble(), c.value);
    }
}

// The range's length runs from 0 to 30, so 0.3333333333333333 × 30 gives 9.999999999999999 when
// computed in decimals.
TEST(CPTAnimationPeriod, DecimalTweenTakesTheProgressAtItsShortestDigits) {
    // 0 + 0.3333333333333333 * 3: sixteen threes and a 9, exact in decimals.
    const Decimal d = std::get<Decimal>(
        CPTAnimationPeriod::periodWithStartDecimal(Decimal::fromInt64(0), Decimal::fromInt64(3), 1, 0)
            ->tweenedValueForProgress(1.0 / 3.0));
    EXPECT_EQ(d.toString(), "0.9999999999999999");
    const auto r = std::get<std::shared_ptr<CPTPlotRange>>(
        CPTAnimationPeriod::periodWithStartPlotRange(rangeOf(0, 0), rangeOf(3, 30), 1, 0)
            ->tweenedValueForProgress(1.0 / 3.0));
    EXPECT_EQ(r->locationDecimal().toString(), "0.9999999999999999");
    EXPECT_EQ(r->lengthDecimal().toString(), "9.999999999999999");
}

// In doubles, (1.0 / 3.0) × 3 rounds to exactly 1.0. A decimal end switches the whole tween to
// decimals, which keeps the sixteen-digit product.
TEST(CPTAnimationPeriod, NumberPeriodsTweenInDecimalsWhenAnEndIsADecimal) {
    const Value inDoubles = std::get<Value>(
        CPTAnimationPeriod::periodWithStartNumber(0.0, 3.0, 1, 0)->tweenedValueForProgress(1.0 / 3.0));
    EXPECT_EQ(inDoubles.kind(), Value::Kind::Double);
    EXPECT_EQ(inDoubles.toDouble(), 1.0);
    const Value inDecimals =
        std::get<Value>(CPTAnimationPeriod::periodWithStartNumber(0.0, Decimal::fromInt64(3), 1, 0)
                            ->tweenedValueForProgress(1.0 / 3.0));
    ASSERT_EQ(inDecimals.kind(), Value::Kind::Decimal);
    EXPECT_EQ(inDecimals.toDecimal().toString(), "0.9999999999999999");
}

// With the NaN start read as 0, halfway to 4 is 0 + 0.5 × 4 = 2.
TEST(CPTAnimationPeriod, MissingDecimalValuesReadAsZero) {
    auto period =
        CPTAnimationPeriod::periodWithStartDecimal(Decimal::notANumber(), Decimal::fromInt64(4), 1, 0);
    EXPECT_EQ(std::get<Decimal>(period->tweenedValueForProgress(0.5)).toString(), "2");
}

// A period built with ValueClass none has none of the kind-specific operations. Each call throws
// NSGenericException with a reason that names the missing method.
TEST(CPTAnimationPeriod, ThePublicClassLeavesItsValueOperationsToItsKinds) {
    AnimatedObject object;
    auto period =
        CPTAnimationPeriod::periodWithStartValue(0.0, 1.0, CPTAnimationPeriod::ValueClass::none, 1, 0);
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"The -initializeStartValue method must be implemented by CPTAnimationPeriod subclasses.",
         [&] { period->setStartValueFromObject(object, "number"); }},
        {"The -tweenedValueForProgress: method must be implemented by CPTAnimationPeriod subclasses.",
         [&] { period->tweenedValueForProgress(0.5); }},
        {"The -canStartWithValueFromObject:propertyGetter: method must be implemented by CPTAnimationPeriod "
         "subclasses.",
         [&] { period->canStartWithValueFromObject(object, "number"); }},
    };
    // ADD_FAILURE is reached only if the call returned instead of throwing.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const CPTException& e) {
            EXPECT_EQ(e.name(), NSGenericException);
            EXPECT_EQ(e.reason(), c.text);
        }
    }
}

// The text starts with the class name and an address, and a missing start prints as "(null)". A
// default-constructed period shows an end, duration and delay of 0.
TEST(CPTAnimationPeriod, Description) {
    auto period = CPTAnimationPeriod::periodWithStart(kNaN, 2.5, 1.5, 0.25);
    const std::string text = period->description();
    EXPECT_EQ(text.rfind("<<_CPTAnimationCGFloatPeriod: 0x", 0), 0u) << text;
    EXPECT_NE(text.find("> from: (null); to: 2.5; duration: 1.5, delay: 0.25>"), std::string::npos) << text;
    const std::string plain = CPTAnimationPeriod().description();
    EXPECT_NE(plain.find("> from: (null); to: 0; duration: 0, delay: 0>"), std::string::npos) << plain;
}

// Moving the caller's mutable range after the period is built leaves the period's start at
// location 0.
TEST(CPTAnimationPeriod, PlotRangesAreCopiedIn) {
    auto start = CPTMutablePlotRange::plotRangeWithLocation(0.0, 1.0);
    auto period = CPTAnimationPeriod::periodWithStartPlotRange(start, rangeOf(5, 1), 1, 0);
    start->setLocation(3.0);
    EXPECT_EQ(std::get<std::shared_ptr<CPTPlotRange>>(period->startValue())->locationDouble(), 0.0);
}
