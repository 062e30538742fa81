// The finite extent answers what one pass over the values in order finds, bit for bit (the sign of a zero
// extreme too), and the count of finite values, whatever the length and wherever the extremes, zeros,
// infinities and missing values stand.
#include "platform/foundation/FiniteExtent.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace {

foundation::FiniteExtent inOrder(const std::vector<double>& values) {
    foundation::FiniteExtent out;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        if (out.count == 0)
            out.lo = out.hi = v;
        else if (v < out.lo)
            out.lo = v;
        else if (v > out.hi)
            out.hi = v;
        ++out.count;
    }
    return out;
}

} // namespace

TEST(FiniteExtent, AnswersAPassInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const double kinds[] = {0.0, -0.0, nan, inf, -inf};
    std::mt19937 random(3);
    std::uniform_int_distribution<int> length(0, 40), kind(0, 9);
    std::normal_distribution<double> spread(0, 5);
    for (int trial = 0; trial < 20000; ++trial) {
        std::vector<double> values(static_cast<size_t>(length(random)));
        for (double& v : values) {
            const int k = kind(random);
            v = k < 5 ? kinds[k] : std::round(spread(random));
        }
        const auto want = inOrder(values);
        const auto got = foundation::finiteExtent(values);
        ASSERT_EQ(got.count, want.count) << "trial " << trial;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.lo), std::bit_cast<std::uint64_t>(want.lo))
            << "trial " << trial;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.hi), std::bit_cast<std::uint64_t>(want.hi))
            << "trial " << trial;
    }
}
