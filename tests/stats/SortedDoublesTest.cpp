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

// Compares raw bit patterns rather than doubles, so that -0.0 and 0.0 count as different and a
// wrong sign of zero fails the test; EXPECT_EQ on the doubles would treat them as equal.
std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
    return bits;
}

// Gives n values drawn from [-scale, scale], rounded to `decimals` places; with decimals -290 the
// unit is 1e-290, so each value becomes a multiple of 1e290. The seed fixes the sequence, so each
// case is the same on every run.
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
        // The result sort must return; only cases where it is true are compared bit for bit, since
        // std::sort may place equal-comparing zeros either way and has no fixed order for a NaN.
        bool onlyOrder;
    };
    std::vector<double> ties(5000);
    for (std::size_t i = 0; i < ties.size(); ++i)
        ties[i] = static_cast<double>(i % 7) - 3;
    std::vector<double> mixed = sample(3000, 3, 1e6, 2);
    // 5e-324 rounds to the same smallest denormal as `tiny`, so these add a tie among the
    // denormals.
    mixed.insert(mixed.end(), {inf, -inf, tiny, -tiny, 0.0, 1e308, -1e308, 5e-324});
    std::vector<double> negativeZero = sample(1000, 4, 10, 1);
    // -0.0 == 0.0, so this replaces zeros of either sign; after it the pushed -0.0 is the only
    // zero, and its place in std::sort's result is fixed.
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
        // `scratch` starts empty, and sort's return value must match onlyOrder.
        EXPECT_EQ(sorteddoubles::sort(got, scratch), c.onlyOrder);
        if (c.onlyOrder) {
            EXPECT_EQ(bitsOf(got), bitsOf(expected));
        }
    }
}

TEST(SortedDoubles, WeightsStayWithTheirValues) {
    // Sizes from 5 to 20000, with 255 and 256 on either side of 256.
    for (std::size_t n : {5, 255, 256, 20000}) {
        SCOPED_TRACE(n);
        // Distinct values with a weight each that tells the value it came with; the values far apart, with
        // negatives, a negative zero and infinities among them.
        std::vector<double> values = sample(n, n + 7, 1e300, -290);
        values[0] = -0.0;
        values[n / 2] = std::numeric_limits<double>::infinity();
        values[n - 1] = -std::numeric_limits<double>::infinity();
        std::sort(values.begin(), values.end());
        // std::unique drops equal neighbours, so each value, and with it each weight, is distinct.
        values.erase(std::unique(values.begin(), values.end()), values.end());
        std::vector<double> expected = values;
        std::vector<std::pair<double, std::uint32_t>> weighted;
        std::mt19937_64 rng(n);
        // Shuffled so that sortWeighted has to move every pair.
        std::shuffle(values.begin(), values.end(), rng);
        weighted.reserve(values.size());
        // Each weight is its value's rank in `expected`: -infinity, the smallest, gets 0.
        for (double v : values)
            weighted.emplace_back(
                v, static_cast<std::uint32_t>(std::lower_bound(expected.begin(), expected.end(), v) -
                                              expected.begin()));
        std::vector<std::pair<std::uint64_t, std::uint32_t>> scratch;
        sorteddoubles::sortWeighted(weighted, scratch);
        std::vector<double> got;
        for (std::size_t i = 0; i < weighted.size(); ++i) {
            got.push_back(weighted[i].first);
            // Weight i at position i shows that each weight moved with its value.
            ASSERT_EQ(weighted[i].second, i) << weighted[i].first;
        }
        EXPECT_EQ(bitsOf(got), bitsOf(expected));
    }
}

TEST(SortedDoubles, PercentilesOfRadixSortedValuesAreThoseOfTheUnsortedOnes) {
    QVStatistics statistics;
    // Includes fractional ranks and the out-of-range 101 and -2, so whatever percentiles gives for
    // these must match as well.
    const std::vector<double> requested{0, 0.5, 1, 25, 33.3, 50, 75, 99.9, 100, 101, -2};
    // n of 1, 2 and 3 exercise percentiles with hardly any values to choose between.
    for (std::size_t n : {1, 2, 3, 10, 257, 100000}) {
        SCOPED_TRACE(n);
        const std::vector<double> values = sample(n, n, 1e5, 3);
        std::vector<double> sorted = values;
        std::vector<std::uint64_t> scratch;
        ASSERT_TRUE(sorteddoubles::sort(sorted, scratch));
        const auto expected = statistics.percentiles(requested, values);
        const auto got = statistics.percentilesOfSorted(requested, sorted);
        // Read by rank, as from values held otherwise than one by one: the same.
        const auto byRank = statistics.percentilesOfSorted(requested, sorted.size(),
                                                           [&](std::size_t r) { return sorted[r]; });
        ASSERT_EQ(got.size(), expected.size());
        ASSERT_EQ(byRank.size(), expected.size());
        for (const auto& [q, v] : expected) {
            SCOPED_TRACE(q);
            ASSERT_TRUE(got.count(q));
            // NaN never equals itself, so a NaN is checked with isnan on both results.
            if (std::isnan(v)) {
                EXPECT_TRUE(std::isnan(got.at(q)));
                EXPECT_TRUE(std::isnan(byRank.at(q)));
            } else {
                EXPECT_EQ(got.at(q), v);
                EXPECT_EQ(byRank.at(q), v);
            }
        }
    }
}

} // namespace
