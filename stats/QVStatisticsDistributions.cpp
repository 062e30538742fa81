// QVStatistics' distribution methods: thin wrappers over the plain functions, plus the few
// closed forms (normal interval, one-degree chi-square tail, binomial interval) written out here.
#include "stats/Distributions.h"
#include "stats/QVStatistics.h"

#include <algorithm>
#include <cmath>

namespace {

// v = n (x - p)^2 / (p (1 - p)), the one-degree chi-square statistic of a proportion.
double chiStatistic(int n, double x, double p) {
    // With n = 100, x = 0.6 and p = 0.5 this gives 100 · 0.01 / 0.25 = 4; p of 0 or 1 divides by
    // zero.
    return n * (x - p) * (x - p) / ((1 - p) * p);
}

} // namespace

// (erf(z / sqrt 2) + 1) / 2, written with erfc so that a far lower tail keeps its digits.
double QVStatistics::normcdfz(double z) const {
    return std::erfc(-z / std::sqrt(2.0)) / 2;
}

double QVStatistics::normcdf(double x, double mean, double stdDev) const {
    // Standardises x first and then uses the same erfc form as normcdfz, so stdDev must be
    // nonzero.
    return std::erfc(-((x - mean) / stdDev) / std::sqrt(2.0)) / 2;
}

double QVStatistics::normUpperTail(double z) const {
    return norm_upper_tail(z);
}

double QVStatistics::normpdf(double x, double mean, double stdDev) const {
    return dnormpdf(x, mean, stdDev);
}

double QVStatistics::dnormpdf(double x, double mean, double stdDev) const {
    const double z = (x - mean) / stdDev;
    // Divides by exp(z²/2) rather than multiplying by exp(−z²/2); at x = mean the result is 1 /
    // (stdDev times the constant).
    return 1 / (stdDev * 2.5066282746310002 * std::exp(z * z / 2));
}

double QVStatistics::normZForConfidence(double p) const {
    return norm_quantile_approx(p);
}

std::array<double, 2> QVStatistics::qnorm(double p, double mean, double stdDev) const {
    const double E = erf_inverse_magnitude(2 * p - 1);
    // The bounds are mean ∓ half, placed symmetrically about the mean; p = 0.5 passes 0 to the
    // inverse.
    const double half = stdDev * std::sqrt(2.0) * E;
    return {mean - half, mean + half};
}

double QVStatistics::tcdf(double t, double df) const {
    return t_cdf(t, df);
}

double QVStatistics::tcdf(double x, double mean, double stdDev, double df) const {
    // Standardises x and then makes the same call as the two-argument tcdf.
    return t_cdf((x - mean) / stdDev, df);
}

double QVStatistics::tpdf(double x, double mean, double stdDev, double df) const {
    return t_pdf(x, mean, stdDev, df);
}

double QVStatistics::dtpdf(double x, double mean, double stdDev, double df) const {
    return t_pdf(x, mean, stdDev, df);
}

double QVStatistics::tUpperTail(double t, double df) const {
    return t_upper_tail(t, df);
}

double QVStatistics::tForConfidence(double p, double df) const {
    return t_quantile(p, df);
}

double QVStatistics::chicdf(double x, double df) const {
    return chi2_upper_tail(x, df);
}

double QVStatistics::chiXForConfidence(double p) const {
    return chi2_quantile_df1(p);
}

double QVStatistics::chiXForConfidence(double p, double df) const {
    return chi2_quantile(p, df);
}

// The arguments are reordered for chi1_pdf, which takes the count first; dchipdf does the same.
double QVStatistics::chipdf(double x, double mean, int obs) const {
    return chi1_pdf(obs, x, mean);
}

double QVStatistics::dchipdf(double x, double mean, int obs) const {
    return chi1_pdf(obs, x, mean);
}

double QVStatistics::chicdf(double x, double mean, int obs) const {
    const double v = chiStatistic(obs, x, mean);
    // Wilson-Hilferty: the standard score of the cube root, times the square root of two.
    const double w = 3 * std::pow(v, 1.0 / 3) - 7.0 / 3;
    // Q is the standard normal upper tail at w/√2, since (erf(w/2) + 1)/2 is its lower tail.
    const double Q = 1 - (std::erf(w / 2) + 1) / 2;
    // For the example above (v = 4), w ≈ 2.43 and Q ≈ 0.043, so this returns about 0.978.
    return 1 - Q / 2;
}

double QVStatistics::deltachi(double x, double mean, double obs) const {
    // With x = 4, mean = 0.5 and obs = 100 this is √(4 · 0.25 / 100) = 0.1.
    return std::sqrt(x * mean * (1 - mean) / obs);
}

double QVStatistics::bipdf(int k, double mean, int obs) const {
    // Unlike dbipdf there is no range check: each int is widened to int64_t and then converted
    // modulo 2⁶⁴.
    return binom_pmf(static_cast<uint64_t>(static_cast<int64_t>(obs)),
                     static_cast<uint64_t>(static_cast<int64_t>(k)), mean);
}

double QVStatistics::dbipdf(double k, double mean, double obs) const {
    // A negative or non-numeric count has no unsigned form; converting it would be undefined.
    if (!(obs >= 0) || !(obs < 1.8446744073709552e19))
        return NAN;
    // A NaN k fails both tests and gives NaN; a negative k gives probability 0.
    if (!(k >= 0))
        return k < 0 ? 0 : NAN;
    if (k >= 1.8446744073709552e19)
        return 0;
    // The casts truncate toward zero, so k = 2.7 is read as 2.
    return binom_pmf(static_cast<uint64_t>(obs), static_cast<uint64_t>(k), mean);
}

double QVStatistics::bicdf(int k, double mean, int obs) const {
    // The binomial helpers here and below take obs before k, the reverse of these methods.
    return binom_exact_tail(obs, k, mean);
}

double QVStatistics::biTwoSided(int k, double mean, int obs) const {
    return binom_two_sided(obs, k, mean);
}

double QVStatistics::biOneSided(int k, double mean, int obs, bool upper) const {
    return binom_tail(obs, k, mean, upper);
}

std::optional<std::array<double, 2>> QVStatistics::biCI(double confidence, double mean, int obs,
                                                        bool leftTail, bool rightTail) const {
    // Without a single observation there is no interval, and the result is empty rather than a NaN
    // pair.
    if (obs < 1)
        return std::nullopt;
    // With confidence 0.95 and both tails, each tail gets 0.025; with one tail, 0.05.
    const double alpha = (leftTail && rightTail) ? (1 - confidence) / 2 : 1 - confidence;
    const double center = std::round(mean * obs);
    // The test also catches NaN and keeps the conversion to int64_t in range.
    if (!(std::fabs(center) < 1e15))
        return std::array<double, 2>{NAN, NAN};
    const auto k0 = static_cast<int64_t>(center);
    const auto n = static_cast<uint64_t>(obs);
    // Terms outside 0..n are zero and cannot move the running sum, so the walks stop at the ends.
    int64_t lower = 0;
    // Sums the pmf upward from 0; the first count whose running sum reaches alpha is the lower
    // bound, or k0 + 1 if none does.
    if (rightTail && k0 >= 0 && alpha > 0) {
        lower = k0 + 1;
        double sum = 0;
        for (int64_t i = 0; i <= std::min<int64_t>(k0, obs); ++i) {
            sum += binom_pmf(n, static_cast<uint64_t>(i), mean);
            if (sum >= alpha) {
                lower = i;
                break;
            }
        }
    }
    int64_t upper = obs;
    // Mirrors the lower walk, summing down from obs toward k0; if alpha is never reached, the
    // bound is k0 − 1.
    if (leftTail && obs >= k0 && alpha > 0) {
        upper = k0 - 1;
        double sum = 0;
        for (int64_t i = obs; i >= std::max<int64_t>(k0, 0); --i) {
            sum += binom_pmf(n, static_cast<uint64_t>(i), mean);
            if (sum >= alpha) {
                upper = i;
                break;
            }
        }
    }
    // Turns counts into proportions: with obs = 10, bounds 1 and 6 give [0.1, 0.6].
    return std::array<double, 2>{static_cast<double>(lower) / obs, static_cast<double>(upper) / obs};
}

double QVStatistics::fcdf(double F, double df1, double df2) const {
    return f_upper_tail(F, df1, df2);
}

double QVStatistics::fForP(double p, double df1, double df2) const {
    const double x = incbeta_inverse(p, df2 / 2, df1 / 2);
    // When df1 equals df2 and x = 0.5, F = 1; x = 1 gives 0.
    return (1 / x - 1) * df2 / df1;
}

double QVStatistics::se(double sd, double size) const {
    // With sd = 2 and size = 16 this gives 0.5.
    return sd / std::sqrt(size);
}

double QVStatistics::seSum(double a, double with) const {
    // Adds in quadrature: 3 and 4 give 5.
    return std::sqrt(a * a + with * with);
}

double QVStatistics::seProduct(double v, double seA, double a, double seB, double b) const {
    // Scales v by the root-summed relative errors: v = 10 with relative errors 0.03 and 0.04 gives
    // 0.5.
    return v * std::sqrt((seA / a) * (seA / a) + (seB / b) * (seB / b));
}

double QVStatistics::sdBinomial(double p) const {
    // The maximum is 0.5, at p = 0.5; a p outside [0, 1] takes the root of a negative number and
    // gives NaN.
    return std::sqrt(p * (1 - p));
}
