// Rounding to whole numbers in the loops that place many points on pixels: std::round is a library call
// on the instruction set the app is built for, and those loops make one per point and coordinate.
#pragma once

#include <cmath>
#include <cstdint>

namespace foundation {

// What std::round answers, to the bit (halves away from zero, the sign of a zero kept, infinities and
// NaN as they are), without the call.
inline double roundHalfAway(double x) {
    // From 2^52 on every double is whole.
    if (!(std::fabs(x) < 4503599627370496.0))
        return x;
    const double whole = static_cast<double>(static_cast<std::int64_t>(x)); // towards zero
    // The step away from zero is a mask, not a branch: the points of a chart fall on either side of a
    // half at random, so a branch would be guessed wrong every other point.
    const double away = std::fabs(x - whole) >= 0.5 ? 1.0 : 0.0; // x - whole is exact
    return std::copysign(std::fabs(whole) + away, x);
}

} // namespace foundation
