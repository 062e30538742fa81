// The inline rounding answers std::round's double, bit for bit, at the halves, the edges of the whole
// doubles, zeros, infinities, NaN, and a spread of ordinary values.
#include "platform/foundation/Rounding.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

// Comparing bit patterns tells 0.0 from -0.0, which EXPECT_EQ on doubles would treat as equal.
std::uint64_t bitsOf(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

} // namespace

TEST(Rounding, AnswersStdRoundBitForBit) {
    const double below = std::nextafter(0.5, 0.0); // 0.49999999999999994: x + 0.5 would round it up
    // 2^52: below it doubles have halves (2^52 - 0.5 must round away to 2^52); from here on every
    // double is whole and must come back unchanged, and 2^53 + 2 sits where the spacing is 2.
    const double twoTo52 = 4503599627370496.0;
    std::vector<double> values{0.0,
                               -0.0,
                               0.3,
                               -0.3,
                               0.5,
                               -0.5,
                               below,
                               -below,
                               1.5,
                               -1.5,
                               2.5,
                               -2.5,
                               std::nextafter(2.5, 0.0),
                               std::nextafter(2.5, 3.0),
                               twoTo52 - 0.5,
                               -(twoTo52 - 0.5),
                               twoTo52,
                               twoTo52 + 1,
                               twoTo52 * 2 + 2,
                               -twoTo52 * 4,
                               9.3e18,
                               -9.3e18,
                               1e300,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    // The fixed seed makes the 20000 drawn values the same on every run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> pixels(-5000, 5000);
    for (int i = 0; i < 10000; ++i) {
        const double x = pixels(random);
        values.push_back(x);
        // For |x| up to 5000 this sum is exact, so each is a true half: x = -3.2 gives -3.5, which
        // must round away to -4.
        values.push_back(std::floor(x) + 0.5); // a half
    }
    for (double x : values)
        EXPECT_EQ(bitsOf(foundation::roundHalfAway(x)), bitsOf(std::round(x))) << x;
    // NaN is checked apart: only that the answer is NaN, not its bits.
    EXPECT_TRUE(std::isnan(foundation::roundHalfAway(std::numeric_limits<double>::quiet_NaN())));
}
