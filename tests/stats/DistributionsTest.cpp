// The special functions and distributions: their own edge cases, the closed-form approximations
// pinned to an independent re-implementation, and the exact routines against R.
#include "stats/Distributions.h"
#include "ReferenceTable.h"
#include "platform/foundation/Log.h"
#include "stats/QVStatistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

namespace {

struct Case {
    const char* what;
    double actual;
    double expected;
    double tolerance; // absolute
};

void checkCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(c.actual)) << c.actual;
        else
            EXPECT_NEAR(c.actual, c.expected, c.tolerance);
    }
}

} // namespace

TEST(Distributions, EdgeCasesOfTheFunctions) {
    QVStatistics s;
    checkCases({
        {"round_nearest(2.5)", round_nearest(2.5), 3, 0},
        {"round_nearest(-2.5)", round_nearest(-2.5), -2, 0},
        {"round_nearest(-2.6)", round_nearest(-2.6), -3, 0},
        {"p_gamma(3, 0)", p_gamma(3, 0), 0, 0},
        {"p_gamma(1, 1)", p_gamma(1, 1), 0.6321205588285577, 1e-15},
        {"chicdf(3.841, 1)", s.chicdf(3.841, 1), 0.05, 1e-4},
        {"incbeta(0, 2, 3)", incbeta(0, 2, 3), 0, 0},
        {"incbeta(1, 2, 3)", incbeta(1, 2, 3), 1, 0},
        {"incbeta(1, 0.5, 7)", incbeta(1, 0.5, 7), 1, 0},
        {"t_cdf(0, 1)", t_cdf(0, 1), 0.5, 1e-15},
        {"t_cdf(0, 7.5)", t_cdf(0, 7.5), 0.5, 1e-13},
        {"t_cdf(0, 1000)", t_cdf(0, 1000), 0.5, 1e-12},
        {"t_cdf(0, 1001)", t_cdf(0, 1001), 0.5, 0},
        // Above 1000 df the normal formula, (erf(t / sqrt 2) + 1) / 2 written as erfc(-t / sqrt 2) / 2.
        {"t_cdf(2, 1001)", t_cdf(2, 1001), (std::erf(2 * 0.7071067811865476) + 1) / 2, 1e-16},
        {"t_cdf(-2, 1001)", t_cdf(-2, 1001), std::erfc(2 * 0.7071067811865476) / 2, 0},
        {"t_quantile(0.025, 1)", t_quantile(0.025, 1), 12.706, 5e-4},
        {"t_quantile(0.025, 2)", t_quantile(0.025, 2), 4.3027, 5e-5},
        {"t_quantile(0.975, 2)", t_quantile(0.975, 2), 4.3027, 5e-5},
        {"t_quantile(0.025, 3)", t_quantile(0.025, 3), 3.1824, 5e-5},
        {"t_quantile(0.025, 10)", t_quantile(0.025, 10), 2.2243, 5e-5},
        {"t_quantile(0.025, 30)", t_quantile(0.025, 30), 2.0392, 5e-5},
        {"norm_quantile_approx(0.5)", norm_quantile_approx(0.5), 0, 0},
        {"norm_quantile_approx(0.025)", norm_quantile_approx(0.025), -1.9572, 5e-5},
        {"norm_quantile_approx(0.975)", norm_quantile_approx(0.975), 1.9572, 5e-5},
        {"normZForConfidence(0.975)", s.normZForConfidence(0.975), 1.9572, 5e-5},
        {"binom_exact_tail(10, 5, 0.5)", binom_exact_tail(10, 5, 0.5), 0.5, 1e-15},
        {"binom_exact_tail(20, 6, 0.3)", binom_exact_tail(20, 6, 0.3), 0.5, 1e-15},
        {"binom_exact_tail(-1, 0, 0.5)", binom_exact_tail(-1, 0, 0.5), 1, 0},
        {"normpdf(1, 1, 0)", s.normpdf(1, 1, 0), NAN, 0},
        {"binom_pmf(5, 6, 0.5)", binom_pmf(5, 6, 0.5), 0, 0},
        {"binom_pmf(10, 3, 0.5)", binom_pmf(10, 3, 0.5), 120.0 / 1024, 0},
        // Wilson-Hilferty at one degree: 3.7419 where the exact 95 % point is 3.8415.
        {"chiXForConfidence(0.975)", s.chiXForConfidence(0.975), 3.7419, 1e-4},
        {"incbeta_inverse(0.5, 2, 2)", incbeta_inverse(0.5, 2, 2), 0.5, 0},
    });
}

// A p-value is the upper tail of its statistic: never 0 while the statistic is finite (one below the
// doubles reads as the smallest positive double), 0 for an infinite one, NaN for none.
TEST(Distributions, UpperTailsOfFiniteStatisticsAreNeverZero) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct C {
        const char* what;
        double tail;
        double expected;
    };
    const C cases[] = {
        {"norm_upper_tail(40)", norm_upper_tail(40), tiny},
        {"norm_upper_tail(inf)", norm_upper_tail(INFINITY), 0},
        {"t_upper_tail(1e200, 3)", t_upper_tail(1e200, 3), tiny},
        {"t_upper_tail(inf, 3)", t_upper_tail(INFINITY, 3), 0},
        {"t_upper_tail(80, 1001)", t_upper_tail(80, 1001), tiny},
        {"chi2_upper_tail(1e5, 1)", chi2_upper_tail(1e5, 1), tiny},
        {"chi2_upper_tail(inf, 1)", chi2_upper_tail(INFINITY, 1), 0},
        {"f_upper_tail(1e300, 2, 2000)", f_upper_tail(1e300, 2, 2000), tiny},
        {"binom_two_sided(2000, 0, 0.9)", binom_two_sided(2000, 0, 0.9), tiny},
        {"binom_two_sided(900, 0, 0.9)", binom_two_sided(900, 0, 0.9), tiny},
        // Impossible counts have no probability at all.
        {"binom_two_sided(10, 3, 0)", binom_two_sided(10, 3, 0), 0},
        {"binom_two_sided(10, 11, 0.5)", binom_two_sided(10, 11, 0.5), 0},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tail, c.expected);
    }
    EXPECT_TRUE(std::isnan(t_upper_tail(NAN, 3)));
    EXPECT_TRUE(std::isnan(chi2_upper_tail(NAN, 3)));
}

// The approximate chi-square quantile stays wherever it is positive; where it falls to 0 or below (one
// degree of freedom, a low p) the exact quantile stands in. R: qchisq(0.025, 1) -> 0.00098206911717525
TEST(Distributions, ChiSquareQuantileIsExactWhereTheApproximationIsNotPositive) {
    const double h = 2.0 / 9;
    const double approximate = std::pow(1 - h + norm_quantile_approx(0.025) * std::sqrt(h), 3);
    ASSERT_LT(approximate, 0);
    EXPECT_NEAR(chi2_quantile(0.025, 1), 0.00098206911717525, 1e-17);
    const double base2 = 1 - 1.0 / 9 + norm_quantile_approx(0.025) * std::sqrt(1.0 / 9);
    EXPECT_EQ(chi2_quantile(0.025, 2), 2 * base2 * base2 * base2);
    EXPECT_EQ(chi2_quantile(0, 1), 0);
    EXPECT_TRUE(std::isnan(p_gamma_inverse(-1, 0.5)));
    EXPECT_TRUE(std::isnan(p_gamma_inverse(1, 1.5)));
}

TEST(Distributions, QuantilesAtTheEndsAreInfinite) {
    EXPECT_EQ(norm_quantile_approx(0), -INFINITY);
    EXPECT_EQ(norm_quantile_approx(1), INFINITY);
}

TEST(Distributions, FForPInvertsTheUpperTailWithinItsTolerance) {
    QVStatistics s;
    struct C {
        double p, d1, d2;
    };
    for (const C& c : {C{0.05, 1, 10}, C{0.05, 3, 20}, C{0.01, 5, 5}, C{0.5, 2, 30}, C{0.2, 12, 8}}) {
        SCOPED_TRACE(testing::Message() << c.p << " " << c.d1 << " " << c.d2);
        const double F = s.fForP(c.p, c.d1, c.d2);
        ASSERT_FALSE(std::isnan(F));
        EXPECT_NEAR(s.fcdf(F, c.d1, c.d2), c.p, 0.002);
    }
}

TEST(Distributions, MethodsRouteToTheFunctions) {
    QVStatistics s;
    checkCases({
        {"normcdfz(1.96)", s.normcdfz(1.96), 0.9750021048517795, 1e-15},
        {"normcdf(12, 10, 2)", s.normcdf(12, 10, 2), 0.8413447460685429, 1e-15},
        {"normpdf(0, 0, 1)", s.normpdf(0, 0, 1), 0.3989422804014327, 1e-16},
        {"dnormpdf(1.5, 1, 2)", s.dnormpdf(1.5, 1, 2), norm_pdf(1.5, 1, 2), 0},
        {"tcdf(1, 5)", s.tcdf(1.0, 5.0), t_cdf(1, 5), 0},
        {"tcdf(12, 10, 2, 5)", s.tcdf(12, 10, 2, 5), t_cdf(1, 5), 0},
        {"tpdf(2, 1, 2, 10)", s.tpdf(2, 1, 2, 10), t_pdf(2, 1, 2, 10), 0},
        {"dtpdf(2, 1, 2, 10)", s.dtpdf(2, 1, 2, 10), t_pdf(2, 1, 2, 10), 0},
        {"tForConfidence(0.025, 10)", s.tForConfidence(0.025, 10), t_quantile(0.025, 10), 0},
        {"chiXForConfidence(0.95, 4)", s.chiXForConfidence(0.95, 4), chi2_quantile(0.95, 4), 0},
        {"chipdf(0.3, 0.5, 10)", s.chipdf(0.3, 0.5, 10), chi1_pdf(10, 0.3, 0.5), 0},
        {"dchipdf(0.3, 0.5, 10)", s.dchipdf(0.3, 0.5, 10), chi1_pdf(10, 0.3, 0.5), 0},
        {"deltachi(3.84, 0.5, 100)", s.deltachi(3.84, 0.5, 100), std::sqrt(3.84 * 0.25 / 100), 1e-16},
        {"bipdf(3, 0.5, 10)", s.bipdf(3, 0.5, 10), 120.0 / 1024, 0},
        {"dbipdf(3, 0.5, 10)", s.dbipdf(3, 0.5, 10), 120.0 / 1024, 0},
        {"dbipdf(-1, 0.5, 10)", s.dbipdf(-1, 0.5, 10), 0, 0},
        {"dbipdf(3, 0.5, -10)", s.dbipdf(3, 0.5, -10), NAN, 0},
        {"bicdf(3, 0.5, 10)", s.bicdf(3, 0.5, 10), binom_exact_tail(10, 3, 0.5), 0},
        {"fcdf(2, 3, 7)", s.fcdf(2, 3, 7), f_upper_tail(2, 3, 7), 0},
        {"se(2, 16)", s.se(2, 16), 0.5, 0},
        {"seSum(3, 4)", s.seSum(3, 4), 5, 0},
        {"seProduct(10, 1, 2, 3, 4)", s.seProduct(10, 1, 2, 3, 4), 10 * std::sqrt(0.25 + 0.5625), 1e-14},
        {"sdBinomial(0.25)", s.sdBinomial(0.25), std::sqrt(0.1875), 0},
    });
}

TEST(Distributions, BinomialIntervalWalksTheTails) {
    QVStatistics s;
    EXPECT_FALSE(s.biCI(0.95, 0.5, 0, true, true).has_value());
    // n = 10, p = 0.5, alpha = 0.025 per side: cumulative 0.0107 at 1, 0.0547 at 2.
    auto both = s.biCI(0.95, 0.5, 10, true, true);
    ASSERT_TRUE(both.has_value());
    EXPECT_DOUBLE_EQ((*both)[0], 0.2);
    EXPECT_DOUBLE_EQ((*both)[1], 0.8);
    // One side only: alpha = 0.05 on the lower walk; the upper bound stays at n.
    auto lower = s.biCI(0.95, 0.5, 10, false, true);
    ASSERT_TRUE(lower.has_value());
    EXPECT_DOUBLE_EQ((*lower)[0], 0.2);
    EXPECT_DOUBLE_EQ((*lower)[1], 1.0);
    // An alpha the tails never reach: the walks stop one past the centre.
    auto wide = s.biCI(-1, 0.5, 4, true, true); // alpha = 1: reached only by the whole mass
    ASSERT_TRUE(wide.has_value());
    EXPECT_DOUBLE_EQ((*wide)[0], 0.75); // k0 + 1 = 3
    EXPECT_DOUBLE_EQ((*wide)[1], 0.25); // k0 - 1 = 1
    auto none = s.biCI(0.95, NAN, 10, true, true);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(std::isnan((*none)[0]));
}

// Closed forms against tests/fixtures/stats/closed_forms.py (an independent re-implementation).
TEST(Distributions, ClosedFormsMatchTheirReimplementation) {
    QVStatistics s;
    const auto rows = readReferenceTable("tests/fixtures/stats/closed_forms.txt");
    ASSERT_GT(rows.size(), 100u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const auto& a = r.args;
        double v = NAN;
        if (r.name == "norm_quantile_approx")
            v = norm_quantile_approx(a[0]);
        else if (r.name == "t_quantile")
            v = t_quantile(a[0], a[1]);
        else if (r.name == "chi2_quantile")
            v = chi2_quantile(a[0], a[1]);
        else if (r.name == "chi2_quantile_df1")
            v = chi2_quantile_df1(a[0]);
        else if (r.name == "chi1_pdf")
            v = chi1_pdf(static_cast<int>(a[0]), a[1], a[2]);
        else if (r.name == "chicdf_mean_obs")
            v = s.chicdf(a[0], a[1], static_cast<int>(a[2]));
        else if (r.name == "qnorm_lower")
            v = s.qnorm(a[0], a[1], a[2])[0];
        else if (r.name == "qnorm_upper")
            v = s.qnorm(a[0], a[1], a[2])[1];
        else if (r.name == "norm_pdf")
            v = norm_pdf(a[0], a[1], a[2]);
        else if (r.name == "t_pdf")
            v = t_pdf(a[0], a[1], a[2], a[3]);
        else if (r.name == "fForP")
            v = s.fForP(a[0], a[1], a[2]);
        else if (r.name == "popForConfidence")
            v = s.popForConfidence(a[0], a[1], a[2]);
        else if (r.name == "popForConfidence2")
            v = s.popForConfidence(a[0], a[1], a[2], a[3], a[4], a[5]);
        else if (r.name == "popForT2")
            v = s.popForT(a[0], a[1], a[2], a[3], a[4], a[5]);
        else if (r.name == "popForTAlpha2")
            v = s.popForTAlpha(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        else
            ADD_FAILURE() << "unknown routine " << r.name;
        // Same formulas, same C library: only the order of a few operations may differ.
        EXPECT_LE(relativeDistance(v, r.value), 1e-12) << v;
    }
}

// Exact routines against R (tests/fixtures/stats/r_reference.R), the far tails included: x^a of
// pbeta(0.01, 200, 300) and pt(-30, 1000) underflows long before the values (1.5e-257, 7.7e-142) do.
TEST(Distributions, ExactRoutinesMatchR) {
    const auto rows = readReferenceTable("tests/fixtures/stats/r_reference.txt");
    ASSERT_GT(rows.size(), 250u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const auto& a = r.args;
        double v = NAN;
        if (r.name == "p_gamma")
            v = p_gamma(a[0], a[1]);
        else if (r.name == "q_gamma")
            v = q_gamma(a[0], a[1]);
        else if (r.name == "incbeta")
            v = incbeta(a[0], a[1], a[2]);
        else if (r.name == "t_cdf")
            v = t_cdf(a[0], a[1]);
        else if (r.name == "f_upper_tail")
            v = f_upper_tail(a[0], a[1], a[2]);
        else if (r.name == "binom_pmf")
            v = binom_pmf(static_cast<uint64_t>(a[0]), static_cast<uint64_t>(a[1]), a[2]);
        else if (r.name == "binom_two_sided")
            v = binom_two_sided(static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), a[2]);
        else if (r.name == "binom_tail")
            v = binom_tail(static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), a[2], a[3] == 1);
        else if (r.name == "t_upper_tail")
            v = t_upper_tail(a[0], a[1]);
        else if (r.name == "norm_upper_tail")
            v = norm_upper_tail(a[0]);
        else if (r.name == "chi2_upper_tail")
            v = chi2_upper_tail(a[0], a[1]);
        else if (r.name == "chi2_quantile_exact")
            v = 2 * p_gamma_inverse(a[1] / 2, a[0]);
        else
            ADD_FAILURE() << "unknown routine " << r.name;
        EXPECT_LE(relativeDistance(v, r.value), 1e-9) << v;
    }
}

TEST(Distributions, BinomialProbabilitiesSurviveLargeN) {
    // The product form overflows from n = 346 at p = 0.5; these are R's values (r_reference.txt).
    EXPECT_GT(binom_pmf(346, 173, 0.5), 0.04);
    // R: binom.test(204, 370, 0.5)$p.value -> 0.054265498775834385 (the product form alone gave 0.0484)
    EXPECT_NEAR(2 * (1 - binom_exact_tail(370, 204, 0.5)), 0.054265498775834385, 1e-12);
    // Mirror terms at p = 0.5 are counted together: k and n - k give the same p-value.
    for (int k : {0, 3, 100, 180, 204, 300}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(binom_exact_tail(370, k, 0.5), binom_exact_tail(370, 370 - k, 0.5), 1e-15);
        EXPECT_NEAR(binom_exact_tail(5001, k * 10, 0.5), binom_exact_tail(5001, 5001 - k * 10, 0.5), 1e-15);
    }
    // The mode has S = 1 also on the linear path.
    EXPECT_NEAR(binom_exact_tail(100000, 50000, 0.5), 0.5, 1e-12);
    EXPECT_NEAR(binom_exact_tail(100000, 30000, 0.3), 0.5, 1e-12);
    // A count outside 0..n is never as likely as any count: S = 0.
    EXPECT_EQ(binom_exact_tail(100000, 100001, 0.5), 1.0);
    EXPECT_EQ(binom_exact_tail(100000, -1, 0.5), 1.0);
    // The degenerate p follow the product form.
    EXPECT_EQ(binom_pmf(2000, 0, 0.0), 1.0);
    EXPECT_EQ(binom_pmf(2000, 1, 0.0), 0.0);
    EXPECT_EQ(binom_exact_tail(2000, 2000, 1.0), 0.5);
    EXPECT_EQ(binom_exact_tail(100000, 0, 0.0), 0.5);
    EXPECT_EQ(binom_exact_tail(100000, 7, 0.0), 1.0);
    // Not a probability: no p-value (the sums would otherwise report 0).
    EXPECT_TRUE(std::isnan(binom_exact_tail(100000, 7, NAN)));
    EXPECT_TRUE(std::isnan(binom_exact_tail(10, 7, 1.5)));
}

TEST(Distributions, NonConvergenceIsLoggedWithItsWording) {
    foundation::LogCapture capture;
    EXPECT_TRUE(std::isnan(p_gamma(1, NAN)));
    EXPECT_TRUE(capture.contains("p_gamma() could not converge."));
    EXPECT_TRUE(std::isnan(q_gamma(1, NAN)));
    EXPECT_TRUE(capture.contains("q_gamma() could not converge."));
}

// Past the doubles the upper incomplete gamma is 0, not the NaN its fraction's overflowing terms gave.
TEST(Distributions, UpperIncompleteGammaBeyondTheDoublesIsZero) {
    foundation::LogCapture capture;
    EXPECT_EQ(q_gamma(1, INFINITY), 0);
    EXPECT_EQ(q_gamma(0.5, 5e4), 0);
    EXPECT_EQ(p_gamma(0.5, 5e4), 1);
    EXPECT_FALSE(capture.contains("q_gamma() could not converge."));
}

TEST(Distributions, UniformDrawsAreInRangeFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    threads.reserve(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&bad, t] {
            for (int i = 0; i < 2000; ++i) {
                const double u = uniform_random();
                if (!(u >= 0 && u < 1))
                    ++bad[t];
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
    seed_random(); // a second seeding is a no-op, so the sequence is not restarted
    const double a = uniform_random();
    const double b = uniform_random();
    EXPECT_NE(a, b);
}
