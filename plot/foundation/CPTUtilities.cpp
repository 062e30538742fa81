// Decimal conversions and arithmetic for plot coordinates, and small numeric helpers.
#include "plot/foundation/CPTUtilities.h"

#include "platform/foundation/Rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

using foundation::CalculationError;
using foundation::ComparisonResult;
using foundation::Decimal;
using foundation::RoundingMode;
using foundation::Value;

namespace {

// The floor of a decimal, as the wider integer conversions want it.
Decimal floorOf(const Decimal& value) {
    // Rounds to zero decimal places with RoundingMode::Down into a fresh decimal; for 2.7 the
    // result is 2, which the wider integer conversions then hand to toInt64 or toUInt64.
    Decimal r;
    foundation::decimalRound(r, value, 0, RoundingMode::Down);
    return r;
}

// Clamps a 64-bit signed value into T's range before the narrowing cast, so CPTDecimalToInt8 maps
// 300 to 127 and -300 to -128 instead of wrapping.
template <class T> T saturate(std::int64_t v) {
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Only the upper bound needs clamping because the input is already unsigned: 70000 becomes 65535
// for std::uint16_t.
template <class T> T saturateUnsigned(std::uint64_t v) {
    return v > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : static_cast<T>(v);
}

} // namespace

NSDecimal CPTDecimalFromInt8(std::int8_t value) {
    // Every signed width widens to int64 first, so fromInt64 sees the exact value; the unsigned
    // forms below do the same through fromUInt64.
    return Decimal::fromInt64(value);
}
NSDecimal CPTDecimalFromInt16(std::int16_t value) {
    return Decimal::fromInt64(value);
}
NSDecimal CPTDecimalFromInt32(std::int32_t value) {
    return Decimal::fromInt64(value);
}
NSDecimal CPTDecimalFromLongLong(long long value) {
    return Decimal::fromInt64(value);
}
NSDecimal CPTDecimalFromInteger(std::int64_t value) {
    return Decimal::fromInt64(value);
}
NSDecimal CPTDecimalFromUInt8(std::uint8_t value) {
    return Decimal::fromUInt64(value);
}
NSDecimal CPTDecimalFromUInt16(std::uint16_t value) {
    return Decimal::fromUInt64(value);
}
NSDecimal CPTDecimalFromUInt32(std::uint32_t value) {
    return Decimal::fromUInt64(value);
}
NSDecimal CPTDecimalFromUnsignedLongLong(unsigned long long value) {
    return Decimal::fromUInt64(value);
}
NSDecimal CPTDecimalFromUnsignedInteger(std::uint64_t value) {
    return Decimal::fromUInt64(value);
}

NSDecimal CPTDecimalFromFloat(float value) {
    // NaN and infinities are caught here because to_chars would write text such as inf or nan for
    // them; they become the NaN decimal directly.
    if (!std::isfinite(value))
        return Decimal::notANumber();
    // The float's own shortest digits: 0.1f is 0.1, not the 0.10000000149011612 of its widened double.
    char buf[32];
    // Scientific format with no precision argument gives the shortest digits that round-trip the
    // float, and the 32-byte buffer comfortably holds such text.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    // to_chars writes no terminator, so the length is taken from res.ptr.
    return Decimal::fromString(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

NSDecimal CPTDecimalFromDouble(double value) {
    return Decimal::fromDouble(value);
}
NSDecimal CPTDecimalFromCGFloat(CGFloat value) {
    return Decimal::fromDouble(value);
}
NSDecimal CPTDecimalFromString(std::string_view text) {
    return Decimal::fromString(text);
}
NSDecimal CPTDecimalNotANumber() {
    return Decimal::notANumber();
}

std::int8_t CPTDecimalToInt8(NSDecimal value) {
    // toInt64 is applied here without floorOf, and its 64-bit result is then clamped to the 8-bit
    // range; the 16-bit form works the same way.
    return saturate<std::int8_t>(value.toInt64());
}
std::int16_t CPTDecimalToInt16(NSDecimal value) {
    return saturate<std::int16_t>(value.toInt64());
}
long CPTDecimalToLong(NSDecimal value) {
    // floorOf runs before toInt64, so 2.7 gives 2; long, long long and std::int64_t all share this
    // path.
    return floorOf(value).toInt64();
}
long long CPTDecimalToLongLong(NSDecimal value) {
    return floorOf(value).toInt64();
}
std::int64_t CPTDecimalToInteger(NSDecimal value) {
    return floorOf(value).toInt64();
}
std::uint8_t CPTDecimalToUInt8(NSDecimal value) {
    // As with the short signed forms, there is no floorOf first; the unsigned 64-bit result is
    // clamped, so 300 gives 255.
    return saturateUnsigned<std::uint8_t>(value.toUInt64());
}
std::uint16_t CPTDecimalToUInt16(NSDecimal value) {
    return saturateUnsigned<std::uint16_t>(value.toUInt64());
}
unsigned long CPTDecimalToUnsignedLong(NSDecimal value) {
    // The wider unsigned forms take floorOf first and then toUInt64, like their signed
    // counterparts.
    return floorOf(value).toUInt64();
}
unsigned long long CPTDecimalToUnsignedLongLong(NSDecimal value) {
    return floorOf(value).toUInt64();
}
float CPTDecimalToFloat(NSDecimal value) {
    // Goes through the double conversion and then narrows, so the result is that double rounded to
    // float precision.
    return static_cast<float>(value.toDouble());
}
double CPTDecimalToDouble(NSDecimal value) {
    return value.toDouble();
}
CGFloat CPTDecimalToCGFloat(NSDecimal value) {
    return value.toDouble();
}

NSDecimal CPTDecimalPlus(NSDecimal a, NSDecimal b) {
    // The CalculationError from decimalAdd is dropped, so r is returned however the addition left
    // it; minus and times below do the same.
    Decimal r;
    foundation::decimalAdd(r, a, b, RoundingMode::Bankers);
    return r;
}

NSDecimal CPTDecimalMinus(NSDecimal a, NSDecimal b) {
    Decimal r;
    foundation::decimalSubtract(r, a, b, RoundingMode::Bankers);
    return r;
}

NSDecimal CPTDecimalTimes(NSDecimal a, NSDecimal b) {
    Decimal r;
    foundation::decimalMultiply(r, a, b, RoundingMode::Bankers);
    return r;
}

NSDecimal CPTDecimalDividedBy(NSDecimal a, NSDecimal b) {
    Decimal r;
    // Only DivideByZero and Underflow replace the result, with a default-constructed decimal; any
    // other error keeps whatever decimalDivide wrote into r.
    const CalculationError err = foundation::decimalDivide(r, a, b, RoundingMode::Bankers);
    if (err == CalculationError::DivideByZero || err == CalculationError::Underflow)
        return Decimal{};
    return r;
}

NSDecimal CPTDecimalAbsolute(NSDecimal a) {
    // A value not below zero, zero included, is returned unchanged; a negative one is multiplied
    // by -1, so -2.5 becomes 2.5.
    if (!CPTDecimalIsLess(a, Decimal{}))
        return a;
    return CPTDecimalTimes(a, Decimal::fromInt64(-1));
}

bool CPTDecimalIsGreater(NSDecimal a, NSDecimal b) {
    return foundation::decimalCompare(a, b) == ComparisonResult::Descending;
}
bool CPTDecimalIsGreaterOrEqual(NSDecimal a, NSDecimal b) {
    // Each predicate reads the one three-way compare; the OrEqual forms accept Same by excluding
    // only the opposite order.
    return foundation::decimalCompare(a, b) != ComparisonResult::Ascending;
}
bool CPTDecimalIsLess(NSDecimal a, NSDecimal b) {
    return foundation::decimalCompare(a, b) == ComparisonResult::Ascending;
}
bool CPTDecimalIsLessOrEqual(NSDecimal a, NSDecimal b) {
    return foundation::decimalCompare(a, b) != ComparisonResult::Descending;
}
bool CPTDecimalIsEqual(NSDecimal a, NSDecimal b) {
    return foundation::decimalCompare(a, b) == ComparisonResult::Same;
}

NSDecimal CPTDecimalMinimum(NSDecimal a, NSDecimal b) {
    // A NaN operand is skipped by returning the other one, so the minimum of NaN and 3 is 3, and
    // two NaNs give b. Otherwise a wins only when strictly less, so a tie gives b.
    if (a.isNaN())
        return b;
    if (b.isNaN())
        return a;
    return CPTDecimalIsLess(a, b) ? a : b;
}

NSDecimal CPTDecimalMaximum(NSDecimal a, NSDecimal b) {
    // Mirrors CPTDecimalMinimum: NaN is skipped, and a wins only when strictly greater.
    if (a.isNaN())
        return b;
    if (b.isNaN())
        return a;
    return CPTDecimalIsGreater(a, b) ? a : b;
}

CPTCoordinate CPTOtherCoordinate(CPTCoordinate coordinate) {
    // Only CPTCoordinateX maps to Y; Y and any other value map to X.
    return coordinate == CPTCoordinateX ? CPTCoordinateY : CPTCoordinateX;
}

double CPTLogModulus(double x) {
    // The explicit zero case also catches -0.0 and returns +0 rather than the -0 copysign would
    // give. For x = 99 the result is log10(100) = 2, for x = -9 it is -1.
    if (x == 0)
        return 0;
    return std::copysign(std::log10(std::fabs(x) + 1.0), x);
}

double CPTInverseLogModulus(double y) {
    // Undoes CPTLogModulus: y = 2 gives 10^2 - 1 = 99 and y = -1 gives -9; zero, including -0.0,
    // returns 0.
    if (y == 0)
        return 0;
    return std::copysign(std::pow(10.0, std::fabs(y)) - 1.0, y);
}

namespace {
// The aligning of one point, visible to the loops over many below.
inline CGPoint alignedToPixelCenter(const gfx::AffineTransform& toDevice, const gfx::AffineTransform& toUser,
                                    CGPoint point) {
    // Rounding happens in device space, where one unit is one pixel, and toUser maps the result
    // back, so toUser has to be the inverse of toDevice.
    CGPoint p = toDevice.apply(point);
    // x lands on the nearest pixel centre: 3.2 goes to round(2.7) + 0.5 = 3.5, and 3.0, halfway
    // between centres, also goes to 3.5 because ties round away from zero.
    p.x = foundation::roundHalfAway(p.x - 0.5) + 0.5;
    // y goes to the centre of the pixel at or above it: 3.2 gives ceil(3.2) - 0.5 = 3.5, while 3.0
    // gives 2.5.
    p.y = std::ceil(p.y) - 0.5;
    return toUser.apply(p);
}

inline CGPoint alignedToPixelEdge(const gfx::AffineTransform& toDevice, const gfx::AffineTransform& toUser,
                                  CGPoint point) {
    CGPoint p = toDevice.apply(point);
    // x snaps to the nearest whole pixel with ties away from zero, so 3.5 gives 4.
    p.x = foundation::roundHalfAway(p.x);
    // y snaps to the nearest whole pixel with ties going down: 3.2 and 3.5 both give 3, and 3.6
    // gives 4.
    p.y = std::ceil(p.y - 0.5);
    return toUser.apply(p);
}
} // namespace

CGPoint CPTPointAlignedToPixelCenter(const gfx::AffineTransform& toDevice, const gfx::AffineTransform& toUser,
                                     CGPoint point) {
    return alignedToPixelCenter(toDevice, toUser, point);
}

CGPoint CPTPointAlignedToPixelEdge(const gfx::AffineTransform& toDevice, const gfx::AffineTransform& toUser,
                                   CGPoint point) {
    return alignedToPixelEdge(toDevice, toUser, point);
}

namespace {
template <class Align>
void alignPoints(std::span<CGPoint> points, std::span<const std::uint8_t> wanted, Align align) {
    // Only the first n points are visited, n being the shorter span's length. A point is rewritten
    // only when its wanted byte is non-zero and neither coordinate is NaN, so NaN gaps stay in
    // place.
    const std::size_t n = std::min(points.size(), wanted.size());
    for (std::size_t i = 0; i < n; ++i)
        if (wanted[i] && !std::isnan(points[i].x) && !std::isnan(points[i].y))
            points[i] = align(points[i]);
}
} // namespace

void CPTAlignPointsToPixelCenter(const gfx::AffineTransform& toDevice, const gfx::AffineTransform& toUser,
                                 std::span<CGPoint> points, std::span<const std::uint8_t> wanted) {
    // The lambda captures both transforms by reference, so they only need to outlive this call.
    alignPoints(points, wanted, [&](CGPoint p) { return alignedToPixelCenter(toDevice, toUser, p); });
}

void CPTAlignPointsToPixelEdge(const gfx::AffineTransform& toDevice, const gfx::AffineTransform& toUser,
                               std::span<CGPoint> points, std::span<const std::uint8_t> wanted) {
    alignPoints(points, wanted, [&](CGPoint p) { return alignedToPixelEdge(toDevice, toUser, p); });
}

namespace {
// The context's user space as seen from the device (the identity for a singular transform, as the
// context converts).
gfx::AffineTransform userSpaceOf(const gfx::Context& context) {
    // inverted() yields an empty optional for a singular transform, and the identity stands in, so
    // the aligned point comes back in device coordinates.
    return context.ctm().inverted().value_or(gfx::AffineTransform::identity());
}
} // namespace

CGPoint CPTPointAlignedToPixelCenter(const gfx::Context& context, CGPoint point) {
    // The context's transform maps to device space and its inverse maps back; the inverse is
    // recomputed on every call.
    return CPTPointAlignedToPixelCenter(context.ctm(), userSpaceOf(context), point);
}

CGPoint CPTPointAlignedToPixelEdge(const gfx::Context& context, CGPoint point) {
    return CPTPointAlignedToPixelEdge(context.ctm(), userSpaceOf(context), point);
}

CGRect CPTRectAlignedToPixelCenter(const gfx::Context& context, CGRect rect) {
    // Rounding happens on the device-space rect, so edges move by whole pixels, and the result is
    // converted back to user space.
    const CGRect r = context.convertRectToDeviceSpace(rect);
    // Both x edges move to the nearest pixel centre, with the +0.5 added below: a device rect at x
    // = 1.2 with width 4 gives left = 1, right = round(4.7) = 5 and an aligned width of 4.
    const double left = std::round(r.origin.x - 0.5);
    const double right = std::round(r.origin.x + r.size.width - 0.5);
    // maxY is the larger y edge whatever the sign of the height. The aligned rect starts at the
    // centre just below ceil(maxY), and its height runs from there to origin.y, so it is negative
    // when the rect rises from origin.y. With y = 2.3 and height 5: top = 8, origin y 7.5, height
    // ceil(1.8 - 7.5) = -5.
    const double maxY = std::fmax(r.origin.y, r.origin.y + r.size.height);
    const double top = std::ceil(maxY);
    const CGRect aligned(left + 0.5, top - 0.5, right - left, std::ceil((r.origin.y - 0.5) - (top - 0.5)));
    return context.convertRectToUserSpace(aligned);
}

CGRect CPTRectAlignedToPixelEdge(const gfx::Context& context, CGRect rect) {
    const CGRect r = context.convertRectToDeviceSpace(rect);
    // Same scheme on pixel edges: x = 1.2 with width 4 gives x = 1 and width round(5.2) - 1 = 4; y
    // = 2.3 with height 5 gives y = ceil(6.8) = 7 and height ceil(1.8 - 7) = -5.
    const double x = std::round(r.origin.x);
    const double width = std::round(r.origin.x + r.size.width) - x;
    const double maxY = std::fmax(r.origin.y, r.origin.y + r.size.height);
    const double y = std::ceil(maxY - 0.5);
    const CGRect aligned(x, y, width, std::ceil((r.origin.y - 0.5) - y));
    return context.convertRectToUserSpace(aligned);
}

namespace {
// "%g" without the locale: six significant digits, the shorter of fixed and exponent notation.
std::string general(double value) {
    char buf[40];
    // Six significant digits in general format: 1234567 gives 1.23457e+06 and 0.5 gives 0.5.
    // to_chars uses no locale and writes no terminator, so the string is cut at res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}
} // namespace

std::string CPTFormatGeneral(double value) {
    return general(value);
}

std::string CPTStringFromPoint(CGPoint point) {
    return "{" + general(point.x) + ", " + general(point.y) + "}";
}

std::string CPTStringFromRect(CGRect rect) {
    return "{{" + general(rect.origin.x) + ", " + general(rect.origin.y) + "}, {" + general(rect.size.width) +
           ", " + general(rect.size.height) + "}}";
}

CGFloat CPTPointDistanceSquared(CGPoint p1, CGPoint p2) {
    const double dx = p1.x - p2.x;
    const double dy = p1.y - p2.y;
    // dx*dx is added to dy*dy with one rounding through fma; the points (0, 0) and (3, 4) give 25.
    return std::fma(dx, dx, dy * dy);
}

CPTRGBAColor CPTColorGetRGBA(const gfx::Color& color) {
    return {color.red, color.green, color.blue, color.alpha};
}

CPTEdgeInsets CPTInsetsFromNativeInsets(gfx::EdgeInsets insets) {
    return {insets.top, insets.left, insets.bottom, insets.right};
}

bool CPTInsetsEqual(CPTEdgeInsets a, CPTEdgeInsets b) {
    // Exact floating-point equality on each of the four edges, with no tolerance.
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

Value decimalNumber(const Value& number) {
    // A value already holding a decimal is returned as it is; any other kind is converted through
    // toDecimal.
    if (number.kind() == Value::Kind::Decimal)
        return number;
    return Value(number.toDecimal());
}

ComparisonResult compareNumbers(const Value& a, const Value& b) {
    auto order = [](auto x, auto y) {
        return x < y ? ComparisonResult::Ascending
                     : (y < x ? ComparisonResult::Descending : ComparisonResult::Same);
    };
    // Bools join the signed integers, so they take the exact integer path against other whole
    // numbers.
    const bool aWhole = a.kind() == Value::Kind::Integer || a.kind() == Value::Kind::Bool;
    const bool bWhole = b.kind() == Value::Kind::Integer || b.kind() == Value::Kind::Bool;
    const bool aUnsigned = a.kind() == Value::Kind::Unsigned, bUnsigned = b.kind() == Value::Kind::Unsigned;
    if ((aWhole || aUnsigned) && (bWhole || bUnsigned)) {
        if (aUnsigned && bUnsigned)
            return order(a.toUInt64(), b.toUInt64());
        // A negative signed value sorts below every unsigned one, settled before any conversion to
        // uint64 could wrap it, so Unsigned 0 against Integer -1 is Descending. Past these checks
        // the signed side is non-negative, and comparing both as uint64 is exact: Integer 5
        // against Unsigned 7 is Ascending.
        if (aUnsigned && b.toInt64() < 0)
            return ComparisonResult::Descending;
        if (bUnsigned && a.toInt64() < 0)
            return ComparisonResult::Ascending;
        if (aUnsigned || bUnsigned)
            return order(a.toUInt64(), b.toUInt64());
        return order(a.toInt64(), b.toInt64());
    }
    const double da = a.toDouble(), db = b.toDouble();
    // Infinities have no decimal; they order by themselves.
    const bool decimals = (a.kind() == Value::Kind::Decimal || b.kind() == Value::Kind::Decimal) &&
                          !std::isinf(da) && !std::isinf(db);
    // When either side holds a decimal and neither double is infinite, both are converted to
    // decimals and the decimal comparison decides, keeping digits a double would lose.
    if (decimals)
        return foundation::decimalCompare(a.toDecimal(), b.toDecimal());
    // For doubles, NaN orders below every number and two NaNs are Same, matching how the decimal
    // comparison treats NaN.
    if (std::isnan(da) || std::isnan(db))
        return std::isnan(da) && std::isnan(db) ? ComparisonResult::Same
               : std::isnan(da)                 ? ComparisonResult::Ascending
                                                : ComparisonResult::Descending;
    return order(da, db);
}

bool isLessThan(const Value& a, const Value& b) {
    return compareNumbers(a, b) == ComparisonResult::Ascending;
}
bool isLessThanOrEqualTo(const Value& a, const Value& b) {
    return compareNumbers(a, b) != ComparisonResult::Descending;
}
bool isGreaterThan(const Value& a, const Value& b) {
    return compareNumbers(a, b) == ComparisonResult::Descending;
}
bool isGreaterThanOrEqualTo(const Value& a, const Value& b) {
    return compareNumbers(a, b) != ComparisonResult::Ascending;
}

std::string CPTObjectDescription(std::string_view className, const void* object) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", object); // no locale enters a pointer's text
    return "<" + std::string(className) + ": " + address + ">";
}
