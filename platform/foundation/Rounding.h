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
    double whole = static_cast<double>(static_cast<std::int64_t>(x)); // towards zero
    const double rest = x - whole;                                    // exact
    if (rest >= 0.5)
        whole += 1;
    else if (rest <= -0.5)
        whole -= 1;
    return std::copysign(whole, x);
}

} // namespace foundation
