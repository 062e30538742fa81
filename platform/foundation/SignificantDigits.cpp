// Fifteen significant digits: rounding a double there and writing it.
#include "platform/foundation/SignificantDigits.h"

#include <charconv>
#include <cmath>

namespace foundation {

double roundedToFifteenDigits(double v) {
    if (!std::isfinite(v))
        return v;
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
    double rounded = v;
    if (ec == std::errc() && std::from_chars(buffer, end, rounded).ec == std::errc())
        return rounded;
    return v;
}

std::string fifteenDigitText(double v) {
    // Every NaN reads the same: to_chars would write "-nan" for one whose sign bit is set.
    if (std::isnan(v))
        return "nan";
    // A zero is written "0" whatever its sign.
    const double rounded = roundedToFifteenDigits(v) + 0.0;
    char buffer[64];
    // A count or other whole number is written as one, not as "1e+05".
    const bool whole = std::fabs(rounded) < 1e15 && rounded == std::trunc(rounded);
    const auto result = whole
                            ? std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, rounded);
    return std::string(buffer, result.ptr);
}

} // namespace foundation
