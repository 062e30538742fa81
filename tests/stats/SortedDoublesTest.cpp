// The radix sort of the column statistics orders doubles exactly as std::sort does, bit for bit, and
// the percentiles of values it sorted are those QVStatistics::percentiles gives for the same values.
#include "stats/SortedDoubles.h"
#include "stats/QVStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
    return bits;
}

std::vector<double> sample(std::size_t n, std::uint64_t seed, double scale, int decimals) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-scale, scale);
    std::vector<double> v(n);
    const double unit = std::pow(10.0, decimals);
    for (auto& x : v)
        x = std::round(u(rng) * unit) / unit;
    return v;
}

TEST(SortedDoubles, SortsAsStdSortDoesBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        std::vector<double> values;
        bool onlyOrder;
    };
    std::vector<double> ties(5000);
    for (std::size_t i = 0; i < ties.size(); ++i)
        ties[i] = static_cast<double>(i % 7) - 3;
    std::vector<double> mixed = sample(3000, 3, 1e6, 2);
    mixed.insert(mixed.end(), {inf, -inf, tiny, -tiny, 0.0, 1e308, -1e308, 5e-324});
    std::vector<double> negativeZero = sample(1000, 4, 10, 1);
    std::replace(negativeZero.begin(), negativeZero.end(), 0.0, 1.5); // zeros of either sign
    negativeZero.push_back(-0.0);
    std::vector<double> bothZeros = negativeZero;
    bothZeros.push_back(0.0);
    std::vector<double> withNaN = sample(1000, 5, 10, 3);
    withNaN.insert(withNaN.begin() + 10, std::nan(""));
    const Case cases[] = {
        {"one value", {42.5}, true},
        {"a few values", {3, -1, 2.5, 2.5, -7}, true},
        {"100,000 values of two decimals", sample(100000, 1, 1e4, 2), true},
        {"values far apart", sample(20000, 2, 1e300, -290), true},
        {"many ties", ties, true},
        {"infinities, denormals and extremes", mixed, true},
        {"a negative zero among others", negativeZero, true},
        {"zeros of both signs", bothZeros, false},
        {"a NaN", withNaN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> expected = c.values;
        std::sort(expected.begin(), expected.end());
        std::vector<double> got = c.values;
        std::vector<std::uint64_t> scratch;
        EXPECT_EQ(sorteddoubles::sort(got, scratch), c.onlyOrder);
        if (c.onlyOrder) {
            EXPECT_EQ(bitsOf(got), bitsOf(expected));
        }
    }
}

TEST(SortedDoubles, PercentilesOfRadixSortedValuesAreThoseOfTheUnsortedOnes) {
    QVStatistics statistics;
    const std::vector<double> requested{0, 0.5, 1, 25, 33.3, 50, 75, 99.9, 100, 101, -2};
    for (std::size_t n : {1, 2, 3, 10, 257, 100000}) {
        SCOPED_TRACE(n);
        const std::vector<double> values = sample(n, n, 1e5, 3);
        std::vector<double> sorted = values;
        std::vector<std::uint64_t> scratch;
        ASSERT_TRUE(sorteddoubles::sort(sorted, scratch));
        const auto expected = statistics.percentiles(requested, values);
        const auto got = statistics.percentilesOfSorted(requested, sorted);
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [q, v] : expected) {
            SCOPED_TRACE(q);
            ASSERT_TRUE(got.count(q));
            if (std::isnan(v)) {
                EXPECT_TRUE(std::isnan(got.at(q)));
            } else {
                EXPECT_EQ(got.at(q), v);
            }
        }
    }
}

} // namespace
