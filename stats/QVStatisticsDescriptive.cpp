// QVStatistics' descriptive statistics: moments, percentiles, Gaussian kernel density, correlation.
// Sums run over eight independent accumulators: the loops are then bound by memory rather than by
// the latency of one chain of additions, and the partial sums round less.
#include "platform/foundation/Value.h"
#include "stats/DoublePairs.h"
#include "stats/KernelDensity.h"
#include "stats/QVStatistics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// Four pairs of doubles give eight independent sums.
using doublepairs::load;
using doublepairs::Pair;

inline double total(Pair a0, Pair a1, Pair a2, Pair a3) {
    const Pair a = (a0 + a1) + (a2 + a3);
    return a[0] + a[1];
}

// Mean as x0 + sum(x - x0) / n: the deviations from one of the values are small when the data sit
// far from zero with little spread, so their sum keeps the digits a plain sum would lose.
double accurateMean(std::span<const double> v) {
    const size_t n = v.size();
    if (n == 0)
        return 0;
    const double* x = v.data();
    const double x0 = x[0];
    const Pair shift = {x0, x0};
    Pair s0 = {}, s1 = {}, s2 = {}, s3 = {};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        s0 += load(x + i) - shift;
        s1 += load(x + i + 2) - shift;
        s2 += load(x + i + 4) - shift;
        s3 += load(x + i + 6) - shift;
    }
    double sum = total(s0, s1, s2, s3);
    for (; i < n; ++i)
        sum += x[i] - x0;
    const double mean = x0 + sum / static_cast<double>(n);
    if (std::isfinite(mean))
        return mean;
    // Infinite or NaN values, or a spread beyond the double range: the plain sum says what it is.
    double plain = 0;
    for (double value : v)
        plain += value;
    return plain / static_cast<double>(n);
}

// Sums of the deviations d = x - m: always d^2, and d, d^3 or d^4 as a caller asks.
struct Deviations {
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
};

template <bool First, bool Third, bool Fourth> Deviations deviationSums(std::span<const double> v, double m) {
    const size_t n = v.size();
    const double* x = v.data();
    const Pair mm = {m, m};
    Pair a1[4] = {}, a2[4] = {}, a3[4] = {}, a4[4] = {};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int l = 0; l < 4; ++l) {
            const Pair d = load(x + i + std::size_t(2 * l)) - mm;
            const Pair d2 = d * d;
            if constexpr (First)
                a1[l] += d;
            a2[l] += d2;
            if constexpr (Third)
                a3[l] += d2 * d;
            if constexpr (Fourth)
                a4[l] += d2 * d2;
        }
    }
    Deviations r;
    r.s1 = total(a1[0], a1[1], a1[2], a1[3]);
    r.s2 = total(a2[0], a2[1], a2[2], a2[3]);
    r.s3 = total(a3[0], a3[1], a3[2], a3[3]);
    r.s4 = total(a4[0], a4[1], a4[2], a4[3]);
    for (; i < n; ++i) {
        const double d = x[i] - m;
        const double d2 = d * d;
        r.s1 += d;
        r.s2 += d2;
        r.s3 += d2 * d;
        r.s4 += d2 * d2;
    }
    return r;
}

} // namespace

double QVStatistics::mean(const std::vector<double>& values) const {
    return accurateMean(values);
}

double QVStatistics::mean(std::span<const double> values) const {
    return accurateMean(values);
}

double QVStatistics::variance(const std::vector<double>& values, bool biased) const {
    return variance(std::span<const double>(values), biased);
}

double QVStatistics::variance(std::span<const double> values, bool biased) const {
    if (values.empty())
        return 0;
    const double n = static_cast<double>(values.size());
    const Deviations d = deviationSums<true, false, false>(values, accurateMean(values));
    if (biased)
        return d.s2 / n;
    // The correction term removes what rounding left in the mean.
    return d.s2 / (n - 1) - d.s1 * d.s1 / (n * (n - 1));
}

double QVStatistics::variance(const std::vector<double>& values) const {
    return variance(values, false);
}

double QVStatistics::sdNormal(const std::vector<double>& values) const {
    return std::sqrt(variance(values));
}

double QVStatistics::sdNormal(std::span<const double> values) const {
    return std::sqrt(variance(values, false));
}

double QVStatistics::skewness(const std::vector<double>& values) const {
    if (values.empty())
        return 0;
    const double n = static_cast<double>(values.size());
    const Deviations d = deviationSums<false, true, false>(values, accurateMean(values));
    const double v = d.s2 / n;
    return (d.s3 / n) / std::pow(v, 1.5);
}

double QVStatistics::kurtosis(const std::vector<double>& values) const {
    if (values.empty())
        return 0;
    const double n = static_cast<double>(values.size());
    const Deviations d = deviationSums<false, false, true>(values, accurateMean(values));
    const double v = d.s2 / n;
    return (d.s4 / n) / (v * v);
}

namespace {

// Where a requested percentile sits among n values: the rank below it (or the only one) and how far towards
// the next.
struct Place {
    double q;
    size_t rank = 0;
    double fraction = 0;
    bool missing = false;
};

std::vector<Place> placesOf(const std::vector<double>& requested, size_t n) {
    std::vector<Place> places;
    for (double q : requested) {
        if (std::isnan(q))
            continue;
        Place p{q};
        if (n == 0) {
            p.missing = true;
        } else if (n > 1) {
            // The integer part decides the ends: a request below 1 (0.5, say) takes the smallest value.
            const int whole = (q > -1 && q < 101) ? static_cast<int>(q) : INT_MIN;
            if (whole == 100) {
                p.rank = n - 1;
            } else if (whole != 0) {
                if (!(q > 0 && q < 100)) {
                    p.missing = true; // outside 0-100 there is no such percentile
                } else {
                    const double pos = static_cast<double>(n - 1) * q / 100;
                    p.rank = static_cast<size_t>(std::floor(pos));
                    p.fraction = pos - static_cast<double>(p.rank);
                    if (p.rank >= n - 1)
                        p.fraction = 0;
                }
            }
        }
        places.push_back(p);
    }
    return places;
}

// The percentiles from the values at the ranks asked for, as a sort would place them: `at(rank)`.
template <class At> std::map<double, double> percentilesAt(const std::vector<Place>& places, const At& at) {
    std::map<double, double> result;
    for (const auto& p : places) {
        if (p.missing) {
            result[p.q] = NAN;
            continue;
        }
        double v = at(p.rank);
        if (p.fraction > 0)
            v = v + p.fraction * (at(p.rank + 1) - v);
        result[p.q] = v;
    }
    return result;
}

std::map<double, double> percentilesAt(const std::vector<Place>& places, const std::vector<double>& ordered) {
    return percentilesAt(places, [&](size_t rank) { return ordered[rank]; });
}

// The percentiles of many finite numbers found without ordering them all: the numbers are counted into
// buckets of equal width from the smallest to the largest (a number never lands in a bucket after one of a
// larger number), and only the buckets that hold the ranks asked for are ordered. A rank's value is then
// the one any ordering of the numbers puts there, to the bit, but for a zero where a negative zero is
// among them (the two zeros compare equal: which one an ordering puts at a rank is the ordering's own).
// Nothing then, for other data, and for too few numbers for the counting to pay.
std::optional<std::map<double, double>> percentilesByBuckets(const std::vector<Place>& places,
                                                             const std::vector<double>& data) {
    constexpr size_t kFewest = 4096;
    constexpr size_t kPerBucket = 8; // on average
    const size_t n = data.size();
    if (n < kFewest || n > UINT32_MAX)
        return std::nullopt;
    double lo = data[0], hi = data[0];
    bool finite = true, negativeZero = false;
    for (double v : data) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        finite = finite && std::isfinite(v);
        negativeZero = negativeZero || (v == 0 && std::signbit(v));
    }
    if (!finite)
        return std::nullopt;
    const size_t buckets = n / kPerBucket;
    const double scale = static_cast<double>(buckets) / (hi - lo);
    if (!(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    auto bucketOf = [&](double v) { return std::min(static_cast<size_t>((v - lo) * scale), buckets - 1); };
    std::vector<uint32_t> starts(buckets + 1, 0); // then each bucket's first rank
    for (double v : data)
        ++starts[bucketOf(v) + 1];
    for (size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    auto bucketOfRank = [&](size_t rank) {
        return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), rank) - starts.begin()) - 1;
    };
    // The buckets holding a rank asked for, each with its numbers.
    std::vector<int32_t> slot(buckets, -1);
    std::vector<std::vector<double>> held;
    std::map<size_t, double> atRank;
    for (const auto& p : places)
        if (!p.missing)
            for (size_t rank : {p.rank, p.fraction > 0 ? p.rank + 1 : p.rank}) {
                atRank[rank] = 0;
                if (const size_t b = bucketOfRank(rank); slot[b] < 0) {
                    slot[b] = static_cast<int32_t>(held.size());
                    held.emplace_back().reserve(starts[b + 1] - starts[b]);
                }
            }
    for (double v : data)
        if (const int32_t s = slot[bucketOf(v)]; s >= 0)
            held[static_cast<size_t>(s)].push_back(v);
    for (auto& [rank, value] : atRank) {
        const size_t b = bucketOfRank(rank);
        auto& numbers = held[static_cast<size_t>(slot[b])];
        const auto at = numbers.begin() + static_cast<std::ptrdiff_t>(rank - starts[b]);
        std::nth_element(numbers.begin(), at, numbers.end());
        value = *at;
        if (value == 0 && negativeZero)
            return std::nullopt;
    }
    return percentilesAt(places, [&](size_t rank) { return atRank.at(rank); });
}

} // namespace

std::map<double, double> QVStatistics::percentiles(const std::vector<double>& requested,
                                                   const std::vector<double>& ofData) const {
    const std::vector<Place> places = placesOf(requested, ofData.size());
    if (auto byBuckets = percentilesByBuckets(places, ofData))
        return std::move(*byBuckets);
    // NaN has no place in an ascending order; it goes last so the order stays well defined. A few ranks are
    // selected one after another (each selection leaves the larger values after it), which costs a few passes
    // instead of a sort.
    std::vector<double> ordered(ofData);
    const auto numbersEnd =
        std::partition(ordered.begin(), ordered.end(), [](double x) { return !std::isnan(x); });
    std::vector<size_t> ranks;
    for (const auto& p : places)
        if (!p.missing) {
            ranks.push_back(p.rank);
            if (p.fraction > 0)
                ranks.push_back(p.rank + 1);
        }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    const auto numbers = static_cast<size_t>(numbersEnd - ordered.begin());
    if (ranks.size() > 8) {
        std::sort(ordered.begin(), numbersEnd);
        return percentilesAt(places, ordered);
    }
    auto from = ordered.begin();
    for (size_t rank : ranks) {
        if (rank >= numbers)
            break;
        const auto at = ordered.begin() + static_cast<std::ptrdiff_t>(rank);
        if (at == from)
            std::iter_swap(from, std::min_element(from, numbersEnd));
        else
            std::nth_element(from, at, numbersEnd);
        from = at + 1;
    }
    return percentilesAt(places, ordered);
}

std::map<double, double> QVStatistics::percentilesOfSorted(const std::vector<double>& requested,
                                                           const std::vector<double>& sorted) const {
    return percentilesAt(placesOf(requested, sorted.size()), sorted);
}

std::map<double, double> QVStatistics::percentilesOfSorted(const std::vector<double>& requested, size_t count,
                                                           const std::function<double(size_t)>& at) const {
    return percentilesAt(placesOf(requested, count), at);
}

std::vector<KDensityPoint> QVStatistics::kdensity(const std::vector<double>& data, double sd, double min,
                                                  double max) const {
    // Bandwidth h = sd / 5, kept as h * sqrt(2 pi) and h * sqrt(2).
    const double hRoot2Pi = sd * 2.5066282746310002 / 5;
    const double hRoot2 = sd * 1.4142135623730951 / 5;
    const double lo = min - sd;
    const double hi = max + sd;
    std::vector<KDensityPoint> points(100);
    std::vector<double> grid(100);
    for (int i = 0; i < 100; ++i)
        grid[i] = points[i].x = lo + (hi - lo) * i / 100;
    const double step = (hi - lo) / 100;
    const bool finite = std::isfinite(hRoot2Pi) && hRoot2Pi > 0 && std::isfinite(hRoot2) && hRoot2 > 0 &&
                        std::isfinite(lo) && std::isfinite(step) && step > 0 &&
                        std::all_of(data.begin(), data.end(), [](double d) { return std::isfinite(d); });
    if (finite) {
        // The same sums without the terms too small to change them.
        const std::vector<double> sums = kerneldensity::gaussianSums(data, hRoot2, grid, lo, step);
        for (int i = 0; i < 100; ++i)
            points[i].y = sums[i] / hRoot2Pi;
    } else {
        // A zero bandwidth, or a value that is not finite: every term as it comes (NaN where it says so).
        for (int i = 0; i < 100; ++i) {
            double y = 0;
            for (double d : data) {
                double t = (d + -grid[i]) / hRoot2;
                t = t * t;
                y += 1 / (std::exp(t) * hRoot2Pi);
            }
            points[i].y = y;
        }
    }
    double peak = 0;
    for (const auto& p : points)
        peak = std::max(peak, std::fabs(p.y)); // a NaN point (sd = 0) stays NaN after the division
    for (auto& p : points)
        p.y = p.y / peak;
    return points;
}

double QVStatistics::correlation(const std::vector<double>& x, const std::vector<double>& with) const {
    return correlation(std::span<const double>(x), std::span<const double>(with));
}

double QVStatistics::correlation(std::span<const double> x, std::span<const double> with) const {
    if (with.size() < x.size())
        return NAN;
    const double mx = mean(x);
    const double my = mean(with);
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double dx = x[i] - mx;
        const double dy = with[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    return sxy / (std::sqrt(syy) * std::sqrt(sxx));
}

foundation::Value KDensityPoint::toValue() const {
    return foundation::Value::Dictionary{{"x", x}, {"y", y}};
}
