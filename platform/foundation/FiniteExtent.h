// The least and greatest finite values of many, and how many are finite: what a chart's axis spans and
// what a histogram divides into bins.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

namespace foundation {

struct FiniteExtent {
    double lo = std::numeric_limits<double>::infinity(); // +inf and -inf when no value is finite
    double hi = -std::numeric_limits<double>::infinity();
    std::size_t count = 0;
};

// As a pass taking each value in turn keeps them: the first of equal values wins, so a -0.0 met before a
// 0.0 stays. An infinite value counts no more than a missing (NaN) one. The values are taken two to a
// register by four running extremes side by side: eight short chains of comparisons rather than one long
// one. Equal values differ only as zeros of two signs, so only a zero extreme needs the order of the
// values, which a second look finds.
inline FiniteExtent finiteExtent(std::span<const double> values) {
    using Pair = double __attribute__((vector_size(16)));
    using Mask = long long __attribute__((vector_size(16)));
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kLargest = std::numeric_limits<double>::max();
    constexpr std::size_t kRegisters = 4, kStride = 2 * kRegisters;
    const Pair inf = {kInf, kInf}, minusInf = {-kInf, -kInf}, largest = {kLargest, kLargest};
    Pair low[kRegisters] = {inf, inf, inf, inf};
    Pair high[kRegisters] = {minusInf, minusInf, minusInf, minusInf};
    Mask finite = {0, 0}; // less one for each finite value
    const double* v = values.data();
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (; i + kStride <= n; i += kStride) {
        for (std::size_t k = 0; k < kRegisters; ++k) {
            Pair x;
            std::memcpy(&x, v + i + 2 * k, sizeof x);
            const Mask counted = (x < 0 ? -x : x) <= largest; // NaN and infinities not
            finite += counted;
            const Pair forLow = counted ? x : inf, forHigh = counted ? x : minusInf;
            low[k] = forLow < low[k] ? forLow : low[k];
            high[k] = high[k] < forHigh ? forHigh : high[k];
        }
    }
    FiniteExtent out;
    out.count = static_cast<std::size_t>(-(finite[0] + finite[1]));
    for (std::size_t k = 0; k < kRegisters; ++k) {
        for (int j = 0; j < 2; ++j) {
            out.lo = low[k][j] < out.lo ? low[k][j] : out.lo;
            out.hi = out.hi < high[k][j] ? high[k][j] : out.hi;
        }
    }
    for (; i < n; ++i) {
        const double x = v[i];
        if (std::fabs(x) <= kLargest) {
            ++out.count;
            out.lo = x < out.lo ? x : out.lo;
            out.hi = out.hi < x ? x : out.hi;
        }
    }
    auto firstZero = [&] {
        for (std::size_t j = 0; j < n; ++j)
            if (v[j] == 0)
                return v[j];
        return 0.0;
    };
    if (out.lo == 0)
        out.lo = firstZero();
    if (out.hi == 0)
        out.hi = firstZero();
    return out;
}

} // namespace foundation
