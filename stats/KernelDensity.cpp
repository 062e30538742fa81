// Gaussian kernel sums on a grid. The values are put in buckets a quarter of a grid step wide (one pass
// to count, one to place); a grid point's sum takes the buckets that can hold a value whose term counts
// there. Within a bucket, walking from grid point to grid point multiplies each value's term by a factor
// of its own (the exponent is a square, so consecutive terms differ by exp(2 u step - step^2)), which
// costs a multiplication instead of an exponential per term.
#include "stats/KernelDensity.h"
#include "stats/DoublePairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kerneldensity {

namespace {

using doublepairs::load;
using doublepairs::Pair;
using doublepairs::store;

constexpr size_t kPerStep = 4;
// exp(-t) is 0 in double arithmetic from here on (and 1 / (exp(t) c) for any c the caller can have).
constexpr double kZeroExponent = 746;
// The walk's products stay far from overflow, and its rounding (about this many ulps) far below 1e-13.
constexpr double kLargestWalkExponent = 60;
// A grid point off its ideal place by eta (in units of the scale) changes a term by exp(2 u eta): its first
// order is taken into the walk, the second must stay below 2^-53.
constexpr double kLargestGridCorrection = 1e-8;

struct Bucket {
    size_t begin = 0, end = 0; // into the bucketed values
    double min = 0, max = 0;
};

// The terms of the values [first, last) at the grid points [from, to], one exponential each.
void directTerms(const double* first, const double* last, double scale, const std::vector<double>& x,
                 size_t from, size_t to, std::vector<double>& sums) {
    for (size_t i = from; i <= to; ++i) {
        double s = 0;
        for (const double* d = first; d != last; ++d) {
            double t = (*d - x[i]) / scale;
            s += std::exp(-(t * t));
        }
        sums[i] += s;
    }
}

// Scratch arrays of one bucket's walk, kept between buckets.
struct Walk {
    std::vector<double> u, a, b, p;

    // Sum of p and of p * u, then p *= factor.
    void step(const std::vector<double>& factor, double& s0, double& s1) {
        const size_t n = p.size();
        Pair p0 = {}, p1 = {}, q0 = {}, q1 = {};
        size_t j = 0;
        for (; j + 4 <= n; j += 4) {
            const Pair v0 = load(&p[j]), v1 = load(&p[j + 2]);
            p0 += v0;
            p1 += v1;
            q0 += v0 * load(&u[j]);
            q1 += v1 * load(&u[j + 2]);
            store(&p[j], v0 * load(&factor[j]));
            store(&p[j + 2], v1 * load(&factor[j + 2]));
        }
        const Pair ps = p0 + p1, qs = q0 + q1;
        s0 = ps[0] + ps[1];
        s1 = qs[0] + qs[1];
        for (; j < n; ++j) {
            s0 += p[j];
            s1 += p[j] * u[j];
            p[j] *= factor[j];
        }
    }
};

// The terms of one bucket's values at the grid points [from, to] by walking from the point m both ways;
// false, with nothing added, when the walk's guards do not hold (see the constants above).
bool walkTerms(const double* first, const double* last, double scale, const std::vector<double>& x,
               double delta, size_t from, size_t to, size_t m, double spread, Walk& w,
               std::vector<double>& sums) {
    const double xm = x[m];
    const double reach = static_cast<double>(std::max(to - m, m - from));
    if (spread * spread + 2 * spread * reach * delta > kLargestWalkExponent)
        return false;
    // Each grid point's own offset from x[m], and how far that is from k steps.
    double largestEta = 0;
    for (size_t i = from; i <= to; ++i) {
        const double k = static_cast<double>(i) - static_cast<double>(m);
        largestEta = std::max(largestEta, std::fabs((x[i] - xm) / scale - k * delta));
    }
    if (2 * spread * largestEta > kLargestGridCorrection)
        return false;

    const size_t n = static_cast<size_t>(last - first);
    w.u.resize(n);
    w.a.resize(n);
    w.b.resize(n);
    w.p.resize(n);
    for (size_t j = 0; j < n; ++j) {
        const double u = (first[j] - xm) / scale;
        w.u[j] = u;
        w.a[j] = std::exp(-(u * u));
        w.b[j] = std::exp(2 * u * delta);
    }
    auto add = [&](size_t i, double s0, double s1) {
        const double offset = (x[i] - xm) / scale;
        const double eta = offset - (static_cast<double>(i) - static_cast<double>(m)) * delta;
        sums[i] += std::exp(-(offset * offset)) * (s0 + 2 * eta * s1);
    };
    double s0 = 0, s1 = 0;
    // Rightwards from m: the term of u at m + k is a(u) b(u)^k exp(-offset^2).
    w.p = w.a;
    for (size_t i = m; i <= to; ++i) {
        w.step(w.b, s0, s1);
        add(i, s0, s1);
    }
    if (m == from)
        return true;
    // Leftwards: b(u)^-k.
    for (size_t j = 0; j < n; ++j) {
        w.b[j] = 1 / w.b[j];
        w.p[j] = w.a[j] * w.b[j];
    }
    for (size_t i = m; i-- > from;) {
        w.step(w.b, s0, s1);
        add(i, s0, s1);
    }
    return true;
}

} // namespace

std::vector<double> gaussianSums(const std::vector<double>& data, double scale, const std::vector<double>& x,
                                 double lo, double step) {
    const size_t points = x.size();
    std::vector<double> sums(points, 0.0);
    const size_t n = data.size();
    if (n == 0 || points == 0)
        return sums;

    // Buckets 1 .. points * kPerStep cover [lo, lo + points * step); 0 and the last take what lies outside.
    const size_t inner = points * kPerStep;
    const size_t count = inner + 2;
    const double width = step / static_cast<double>(kPerStep);
    auto bucketOf = [&](double d) -> size_t {
        const double at = std::floor((d - lo) / width);
        if (!(at >= 0))
            return 0;
        if (at >= static_cast<double>(inner))
            return count - 1;
        return static_cast<size_t>(at) + 1;
    };
    std::vector<uint32_t> index(n);
    std::vector<size_t> starts(count + 1, 0);
    for (size_t j = 0; j < n; ++j) {
        index[j] = static_cast<uint32_t>(bucketOf(data[j]));
        ++starts[index[j] + 1];
    }
    for (size_t b = 0; b < count; ++b)
        starts[b + 1] += starts[b];
    std::vector<Bucket> buckets(count);
    for (size_t b = 0; b < count; ++b) {
        buckets[b].begin = buckets[b].end = starts[b];
        buckets[b].min = std::numeric_limits<double>::infinity();
        buckets[b].max = -std::numeric_limits<double>::infinity();
    }
    std::vector<double> values(n);
    for (size_t j = 0; j < n; ++j) {
        Bucket& b = buckets[index[j]];
        const double d = data[j];
        values[b.end++] = d;
        b.min = std::min(b.min, d);
        b.max = std::max(b.max, d);
    }
    std::vector<uint32_t>().swap(index);

    // Each point's cut: its largest term is at least exp(-nearest) (any value's exponent bounds the
    // nearest one's from above), and n terms each below 2^-53 / (e n) of it do not reach 2^-53 of it.
    const double beyondNearest = std::log(static_cast<double>(n)) + 53 * std::log(2.0) + 1;
    std::vector<double> reach(points); // in data units
    for (size_t i = 0; i < points; ++i) {
        const size_t home = bucketOf(x[i]);
        double nearest = std::numeric_limits<double>::infinity();
        auto consider = [&](const Bucket& b) {
            for (double d : {b.min, b.max}) {
                const double t = (d - x[i]) / scale;
                nearest = std::min(nearest, t * t);
            }
        };
        for (size_t b = home + 1; b-- > 0;)
            if (buckets[b].end > buckets[b].begin) {
                consider(buckets[b]);
                break;
            }
        for (size_t b = home; b < count; ++b)
            if (buckets[b].end > buckets[b].begin) {
                consider(buckets[b]);
                break;
            }
        const double cut = std::min(nearest + beyondNearest, kZeroExponent);
        // A hair wider than the cut, so that no rounding of the test below drops a term that counts.
        reach[i] = scale * std::sqrt(cut) * (1 + 1e-12) + 1e-300;
    }

    const double delta = step / scale;
    Walk walk;
    for (const Bucket& b : buckets) {
        if (b.end == b.begin)
            continue;
        size_t from = points, to = 0;
        for (size_t i = 0; i < points; ++i) {
            const double gap = x[i] < b.min ? b.min - x[i] : (x[i] > b.max ? x[i] - b.max : 0.0);
            if (gap <= reach[i]) {
                from = std::min(from, i);
                to = i;
            }
        }
        if (from > to)
            continue;
        const double* first = values.data() + b.begin;
        const double* last = values.data() + b.end;
        const double centre = b.min + (b.max - b.min) / 2;
        const double near = std::round((centre - lo) / step);
        const size_t m = near <= static_cast<double>(from)
                             ? from
                             : (near >= static_cast<double>(to) ? to : static_cast<size_t>(near));
        const double spread = std::max(std::fabs(b.min - x[m]), std::fabs(b.max - x[m])) / scale;
        // A walk pays for its set-up (three arrays and two exponentials a value) only over a few points.
        const bool worthWalking = to - from >= 3;
        if (!worthWalking || !walkTerms(first, last, scale, x, delta, from, to, m, spread, walk, sums))
            directTerms(first, last, scale, x, from, to, sums);
    }
    return sums;
}

} // namespace kerneldensity
