// The public period class and its seven private kinds, one per value kind.
#include "plot/foundation/CPTAnimationPeriod.h"

#include "plot/foundation/CPTAnimation.h"

#include <cmath>

using foundation::Value;

namespace {

// The fallback wherever a decimal kind reads a missing value, so an absent start or end counts as
// decimal zero, just as the floating kinds read a missing value as 0.
NSDecimal zeroDecimal() {
    return CPTDecimalFromInteger(0);
}

// start + p * (end - start) in one rounding.
double tween(double start, double end, double progress) {
    // Progress is not clamped: tween(10, 20, 0.25) = 0.25 * 10 + 10 = 12.5, and a progress of 1.5
    // gives 25.
    return std::fma(progress, end - start, start);
}

// The same in decimals, the factor made from the progress's shortest digits.
NSDecimal tweenDecimal(NSDecimal start, NSDecimal end, double progress) {
    return CPTDecimalPlus(start,
                          CPTDecimalTimes(CPTDecimalFromCGFloat(progress), CPTDecimalMinus(end, start)));
}

// The ends may come in either order and are included: between(5, 10, 0) is true through the second
// clause. If any argument is NaN, every comparison is false, so the result is false.
bool between(double value, double start, double end) {
    return (value >= start && value <= end) || (value >= end && value <= start);
}

// The decimal form of between, with the same closed interval accepted in either direction.
bool betweenDecimals(NSDecimal value, NSDecimal start, NSDecimal end) {
    return (CPTDecimalIsGreaterOrEqual(value, start) && CPTDecimalIsLessOrEqual(value, end)) ||
           (CPTDecimalIsGreaterOrEqual(value, end) && CPTDecimalIsLessOrEqual(value, start));
}

// Gives the held T only when the variant holds exactly that alternative. A none start or a value
// of another kind reads as the fallback, for example 0 or a zero point.
template <class T> T valueOr(const CPTAnimationValue& value, T fallback) {
    const T* typed = std::get_if<T>(&value);
    return typed ? *typed : fallback;
}

// Shared base for the seven kinds. It supplies both operations that read the animated object, and
// passes the interval test to Derived::lies without a virtual call; every kind below defines lies.
template <class Derived> class KindPeriod : public CPTAnimationPeriod {
  public:
    using CPTAnimationPeriod::CPTAnimationPeriod;
    void setStartValueFromObject(CPTAnimatable& object, std::string_view property) override {
        // currentValue raises for a property the object does not offer, or for one whose kind
        // differs from the end value's, so nothing is stored in either case.
        setStartValue(currentValue(object, property));
    }
    bool canStartWithValueFromObject(CPTAnimatable& object, std::string_view property) override {
        // A start that the factory turned into none is filled from the property first. The test
        // that follows then compares the current value against a start just read from that same
        // value.
        if (std::holds_alternative<std::monostate>(startValue()))
            setStartValueFromObject(object, property);
        // Valid because each kind passes itself as Derived; lies then tests the current value
        // against the start and end.
        return static_cast<const Derived*>(this)->lies(currentValue(object, property));
    }
};

class CGFloatPeriod : public KindPeriod<CGFloatPeriod> {
  public:
    using KindPeriod::KindPeriod;
    const char* className() const override { return "_CPTAnimationCGFloatPeriod"; }
    CPTAnimationValue tweenedValueForProgress(double p) const override {
        // A missing start or end reads as 0.
        return tween(valueOr<CGFloat>(startValue(), 0), valueOr<CGFloat>(endValue(), 0), p);
    }
    bool lies(const CPTAnimationValue& current) const {
        // True when the current value lies in the closed interval between start and end, in either
        // order.
        return between(valueOr<CGFloat>(current, 0), valueOr<CGFloat>(startValue(), 0),
                       valueOr<CGFloat>(endValue(), 0));
    }
};

class CGPointPeriod : public KindPeriod<CGPointPeriod> {
  public:
    using KindPeriod::KindPeriod;
    const char* className() const override { return "_CPTAnimationCGPointPeriod"; }
    // Each axis is tweened on its own: from (0, 0) to (10, 20) at progress 0.5 gives (5, 10).
    CPTAnimationValue tweenedValueForProgress(double p) const override {
        const CGPoint s = valueOr<CGPoint>(startValue(), {}), e = valueOr<CGPoint>(endValue(), {});
        return CGPoint{tween(s.x, e.x, p), tween(s.y, e.y, p)};
    }
    bool lies(const CPTAnimationValue& current) const {
        const CGPoint c = valueOr<CGPoint>(current, {});
        const CGPoint s = valueOr<CGPoint>(startValue(), {}), e = valueOr<CGPoint>(endValue(), {});
        // Both coordinates must pass, so the current point must lie in the box spanned by start
        // and end.
        return between(c.x, s.x, e.x) && between(c.y, s.y, e.y);
    }
};

class CGSizePeriod : public KindPeriod<CGSizePeriod> {
  public:
    using KindPeriod::KindPeriod;
    const char* className() const override { return "_CPTAnimationCGSizePeriod"; }
    CPTAnimationValue tweenedValueForProgress(double p) const override {
        const CGSize s = valueOr<CGSize>(startValue(), {}), e = valueOr<CGSize>(endValue(), {});
        // Width and height are tweened independently, like a point's coordinates.
        return CGSize{tween(s.width, e.width, p), tween(s.height, e.height, p)};
    }
    bool lies(const CPTAnimationValue& current) const {
        const CGSize c = valueOr<CGSize>(current, {});
        const CGSize s = valueOr<CGSize>(startValue(), {}), e = valueOr<CGSize>(endValue(), {});
        // The size passes only when width and height each lie between their ends.
        return between(c.width, s.width, e.width) && between(c.height, s.height, e.height);
    }
};

class CGRectPeriod : public KindPeriod<CGRectPeriod> {
  public:
    using KindPeriod::KindPeriod;
    const char* className() const override { return "_CPTAnimationCGRectPeriod"; }
    CPTAnimationValue tweenedValueForProgress(double p) const override {
        const CGRect s = valueOr<CGRect>(startValue(), {}), e = valueOr<CGRect>(endValue(), {});
        // All four fields move independently, so origin and size change together at the same
        // progress.
        return CGRect(tween(s.origin.x, e.origin.x, p), tween(s.origin.y, e.origin.y, p),
                      tween(s.size.width, e.size.width, p), tween(s.size.height, e.size.height, p));
    }
    bool lies(const CPTAnimationValue& current) const {
        const CGRect c = valueOr<CGRect>(current, {});
        const CGRect s = valueOr<CGRect>(startValue(), {}), e = valueOr<CGRect>(endValue(), {});
        // Every one of the four fields must lie within its own interval for the rectangle to pass.
        return between(c.origin.x, s.origin.x, e.origin.x) && between(c.origin.y, s.origin.y, e.origin.y) &&
               between(c.size.width, s.size.width, e.size.width) &&
               between(c.size.height, s.size.height, e.size.height);
    }
};

class DecimalPeriod : public KindPeriod<DecimalPeriod> {
  public:
    using KindPeriod::KindPeriod;
    const char* className() const override { return "_CPTAnimationNSDecimalPeriod"; }
    CPTAnimationValue tweenedValueForProgress(double p) const override {
        // Interpolates in decimal arithmetic, so decimal start and end values are kept exact
        // instead of being converted to doubles.
        return tweenDecimal(valueOr<NSDecimal>(startValue(), zeroDecimal()),
                            valueOr<NSDecimal>(endValue(), zeroDecimal()), p);
    }
    bool lies(const CPTAnimationValue& current) const {
        // A missing current value, start or end reads as decimal zero before the comparison.
        return betweenDecimals(valueOr<NSDecimal>(current, zeroDecimal()),
                               valueOr<NSDecimal>(startValue(), zeroDecimal()),
                               valueOr<NSDecimal>(endValue(), zeroDecimal()));
    }
};

class NumberPeriod : public KindPeriod<NumberPeriod> {
  public:
    using KindPeriod::KindPeriod;
    const char* className() const override { return "_CPTAnimationNSNumberPeriod"; }
    CPTAnimationValue tweenedValueForProgress(double p) const override {
        const Value s = number(startValue()), e = number(endValue());
        // Doubles are used unless either end holds a decimal. With a start of Decimal 1 and an end
        // that holds a double 3, the decimal path runs and the end is converted through toDecimal.
        if (!inDecimals())
            return Value(tween(s.toDouble(), e.toDouble(), p));
        // The result is a boxed Value, the same alternative the ends hold, so the property setter
        // receives the kind it expects.
        return Value(tweenDecimal(decimal(s), decimal(e), p));
    }
    bool lies(const CPTAnimationValue& current) const {
        const Value c = number(current), s = number(startValue()), e = number(endValue());
        // The current value is converted to the same arithmetic as the ends, chosen only from the
        // start and end kinds.
        if (!inDecimals())
            return between(c.toDouble(), s.toDouble(), e.toDouble());
        return betweenDecimals(decimal(c), decimal(s), decimal(e));
    }

  private:
    // A variant that does not hold a Value, including a none start, reads as a null Value.
    static Value number(const CPTAnimationValue& value) { return valueOr<Value>(value, Value()); }
    static NSDecimal decimal(const Value& number) {
        // A null number becomes decimal zero instead of being passed to toDecimal.
        return number.isNull() ? zeroDecimal() : number.toDecimal();
    }
    bool inDecimals() const {
        // Chooses decimal arithmetic when either end is a decimal, even if the other end is not.
        return number(startValue()).kind() == Value::Kind::Decimal ||
               number(endValue()).kind() == Value::Kind::Decimal;
    }
};

class PlotRangePeriod : public KindPeriod<PlotRangePeriod> {
  public:
    using KindPeriod::KindPeriod;
    const char* className() const override { return "_CPTAnimationPlotRangePeriod"; }
    CPTAnimationValue tweenedValueForProgress(double p) const override {
        const auto s = range(startValue()), e = range(endValue());
        // Location and length are tweened separately. From location 0, length 10 to location 10,
        // length 20, progress 0.5 gives location 5, length 15.
        return CPTPlotRange::plotRangeWithLocationDecimal(
            tweenDecimal(s.locationDecimal(), e.locationDecimal(), p),
            tweenDecimal(s.lengthDecimal(), e.lengthDecimal(), p));
    }
    bool lies(const CPTAnimationValue& current) const {
        // Only the location is tested; the current range's length may lie outside the start and
        // end lengths.
        return betweenDecimals(range(current).locationDecimal(), range(startValue()).locationDecimal(),
                               range(endValue()).locationDecimal());
    }

  private:
    // A missing range reads as location 0, length 0.
    static CPTPlotRange range(const CPTAnimationValue& value) {
        // Covers both a null pointer and a variant holding another alternative.
        const auto r = valueOr<std::shared_ptr<CPTPlotRange>>(value, nullptr);
        return r ? *r : CPTPlotRange();
    }
};

bool isNaNPoint(CGPoint p) {
    // A NaN in either coordinate marks the whole point as no value.
    return std::isnan(p.x) || std::isnan(p.y);
}

bool isNaNRect(const CGRect& r) {
    // The null rectangle, or a NaN in any of the four fields, counts as no value.
    return r == CGRect::null() || std::isnan(r.origin.x) || std::isnan(r.origin.y) ||
           std::isnan(r.size.width) || std::isnan(r.size.height);
}

bool isNaNRange(const std::shared_ptr<CPTPlotRange>& r) {
    // A missing range also counts as no value.
    return !r || std::isnan(r->locationDouble()) || std::isnan(r->lengthDouble());
}

template <class Kind>
std::shared_ptr<CPTAnimationPeriod> make(bool startIsNone, CPTAnimationValue start, CPTAnimationValue end,
                                         CPTAnimationPeriod::ValueClass valueClass, double duration,
                                         double delay) {
    // Only the start is cleared. The end keeps its alternative, and currentValue checks a
    // property's kind against the end, so a period with no start still knows its kind.
    if (startIsNone)
        start = std::monostate();
    return std::make_shared<Kind>(std::move(start), std::move(end), valueClass, duration, delay);
}

// Ranges are held as immutable copies, so a caller changing its range later changes no animation.
CPTAnimationValue copied(CPTAnimationValue value) {
    // A null range pointer stays null, and every other alternative is returned unchanged.
    if (auto* range = std::get_if<std::shared_ptr<CPTPlotRange>>(&value); range && *range)
        *range = (*range)->copy();
    return value;
}

bool equalValues(const CPTAnimationValue& a, const CPTAnimationValue& b) {
    // Values of different kinds are never equal.
    if (a.index() != b.index())
        return false;
    return std::visit(
        [&b](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            // Two none values count as unequal, so a period without a start never reports that its
            // start equals its end. Ranges compare by isEqual, and two null range pointers are
            // also unequal.
            if constexpr (std::is_same_v<T, std::monostate>)
                return false;
            else if constexpr (std::is_same_v<T, NSDecimal>)
                return CPTDecimalIsEqual(x, y);
            else if constexpr (std::is_same_v<T, std::shared_ptr<CPTPlotRange>>)
                return x && y && x->isEqual(y.get());
            else
                return x == y;
        },
        a);
}

} // namespace

std::string CPTAnimationValueDescription(const CPTAnimationValue& value) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return "(null)";
            else if constexpr (std::is_same_v<T, CGFloat>)
                return CPTFormatGeneral(x);
            else if constexpr (std::is_same_v<T, CGPoint>)
                return CPTStringFromPoint(x);
            else if constexpr (std::is_same_v<T, CGSize>)
                return CPTStringFromPoint(CGPoint{x.width, x.height});
            else if constexpr (std::is_same_v<T, CGRect>)
                return CPTStringFromRect(x);
            else if constexpr (std::is_same_v<T, NSDecimal>)
                return x.toString();
            else if constexpr (std::is_same_v<T, Value>) {
                if (x.isNull())
                    return "(null)";
                // A decimal Value prints its digits; any other number is printed in general format
                // after conversion to double.
                return x.kind() == Value::Kind::Decimal ? x.toDecimal().toString()
                                                        : CPTFormatGeneral(x.toDouble());
            } else
                return x ? x->description() : "(null)";
        },
        value);
}

CPTAnimationProperty CPTRequireAnimationProperty(CPTAnimatable& object, std::string_view name) {
    // Returns the entry the object offers under this name, or raises NSInvalidArgumentException
    // with the name in the message.
    auto property = object.animationPropertyNamed(name);
    if (!property)
        throw CPTException(NSInvalidArgumentException,
                           "No animatable property named " + std::string(name) + ".");
    return std::move(*property);
}

CPTAnimationPeriod::CPTAnimationPeriod()
    : CPTAnimationPeriod(std::monostate(), 0.0, ValueClass::none, 0, 0) {}

// Both ends pass through copied. The start offset is read from the shared engine's clock when the
// period is built, not when the animation runs.
CPTAnimationPeriod::CPTAnimationPeriod(CPTAnimationValue startValue, CPTAnimationValue endValue,
                                       ValueClass valueClass, double duration, double delay)
    : startValue_(copied(std::move(startValue))), endValue_(copied(std::move(endValue))),
      valueClass_(valueClass), duration_(duration), delay_(delay),
      startOffset_(CPTAnimation::sharedInstance().timeOffset()) {}

std::shared_ptr<CPTAnimationPeriod> CPTAnimationPeriod::periodWithStartValue(CPTAnimationValue startValue,
                                                                             CPTAnimationValue endValue,
                                                                             ValueClass valueClass,
                                                                             double duration, double delay) {
    // Builds the public class itself, so the three value operations raise unless a caller only
    // stores values in it.
    return std::make_shared<CPTAnimationPeriod>(std::move(startValue), std::move(endValue), valueClass,
                                                duration, delay);
}

std::shared_ptr<CPTAnimationPeriod> CPTAnimationPeriod::periodWithStart(CGFloat start, CGFloat end,
                                                                        double duration, double delay) {
    // A NaN start becomes none and is read from the property later; a NaN end is kept as given.
    return make<CGFloatPeriod>(std::isnan(start), start, end, ValueClass::none, duration, delay);
}

std::shared_ptr<CPTAnimationPeriod> CPTAnimationPeriod::periodWithStartPoint(CGPoint start, CGPoint end,
                                                                             double duration, double delay) {
    return make<CGPointPeriod>(isNaNPoint(start), start, end, ValueClass::none, duration, delay);
}

std::shared_ptr<CPTAnimationPeriod> CPTAnimationPeriod::periodWithStartSize(CGSize start, CGSize end,
                                                                            double duration, double delay) {
    // The size is checked by reusing the point test on its width and height.
    return make<CGSizePeriod>(isNaNPoint(CGPoint{start.width, start.height}), start, end, ValueClass::none,
                              duration, delay);
}

std::shared_ptr<CPTAnimationPeriod> CPTAnimationPeriod::periodWithStartRect(CGRect start, CGRect end,
                                                                            double duration, double delay) {
    return make<CGRectPeriod>(isNaNRect(start), start, end, ValueClass::none, duration, delay);
}

std::shared_ptr<CPTAnimationPeriod>
CPTAnimationPeriod::periodWithStartDecimal(NSDecimal start, NSDecimal end, double duration, double delay) {
    return make<DecimalPeriod>(start.isNaN(), start, end, ValueClass::none, duration, delay);
}

std::shared_ptr<CPTAnimationPeriod> CPTAnimationPeriod::periodWithStartNumber(const Value& start,
                                                                              const Value& end,
                                                                              double duration, double delay) {
    // A null number start becomes none. This kind records the number value class, which the
    // floating and geometric kinds do not.
    return make<NumberPeriod>(start.isNull(), start, end, ValueClass::number, duration, delay);
}

std::shared_ptr<CPTAnimationPeriod>
CPTAnimationPeriod::periodWithStartPlotRange(const std::shared_ptr<CPTPlotRange>& start,
                                             const std::shared_ptr<CPTPlotRange>& end, double duration,
                                             double delay) {
    // A missing range, or one with a NaN location or length, becomes a none start. Both ranges are
    // copied when the period is built.
    return make<PlotRangePeriod>(isNaNRange(start), start, end, ValueClass::plotRange, duration, delay);
}

void CPTAnimationPeriod::setStartValue(CPTAnimationValue value) {
    // Setting a value later also copies a range, so the period keeps its own copy.
    startValue_ = copied(std::move(value));
}

void CPTAnimationPeriod::setEndValue(CPTAnimationValue value) {
    endValue_ = copied(std::move(value));
}

void CPTAnimationPeriod::setStartValueFromObject(CPTAnimatable&, std::string_view) {
    // Each kind overrides this through KindPeriod; only a period of the public class itself
    // reaches it.
    throw CPTException(
        NSGenericException,
        "The -initializeStartValue method must be implemented by CPTAnimationPeriod subclasses.");
}

CPTAnimationValue CPTAnimationPeriod::tweenedValueForProgress(double) const {
    // The kinds supply interpolation; the public class has no arithmetic for any value.
    throw CPTException(
        NSGenericException,
        "The -tweenedValueForProgress: method must be implemented by CPTAnimationPeriod subclasses.");
}

bool CPTAnimationPeriod::canStartWithValueFromObject(CPTAnimatable&, std::string_view) {
    // Raises for the same reason as the other two value operations of the public class.
    throw CPTException(NSGenericException, "The -canStartWithValueFromObject:propertyGetter: method must be "
                                           "implemented by CPTAnimationPeriod subclasses.");
}

bool CPTAnimationPeriod::startEqualsEnd() const {
    // Compared by kind first, then with the kind's own equality.
    return equalValues(startValue_, endValue_);
}

CPTAnimationValue CPTAnimationPeriod::currentValue(CPTAnimatable& object, std::string_view property) const {
    // The kind is checked against the end rather than the start, because the start may still be
    // none.
    CPTAnimationValue value = CPTRequireAnimationProperty(object, property).get();
    if (value.index() != endValue_.index())
        throw CPTException(NSInvalidArgumentException,
                           "The property " + std::string(property) + " is not of the animated value's kind.");
    return value;
}

std::string CPTAnimationPeriod::description() const {
    // The class name comes from the kind, so each private kind labels itself in the description.
    return "<" + CPTObjectDescription(className(), this) +
           " from: " + CPTAnimationValueDescription(startValue_) +
           "; to: " + CPTAnimationValueDescription(endValue_) + "; duration: " + CPTFormatGeneral(duration_) +
           ", delay: " + CPTFormatGeneral(delay_) + ">";
}
