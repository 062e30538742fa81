// The numerical floor of the statistics library: incomplete gamma and beta functions, binomial
// probabilities, normal, t, chi-square and F distributions, rounding and a seeded uniform draw.
// The approximations here fix the numbers every screen shows; do not swap in more accurate routines.
#pragma once

#include <cstdint>

// floor(x + 0.5): halves round up, also below zero (-2.5 gives -2).
double round_nearest(double x);

// A double in [0, 1) from drand48, seeded once per process from the clock. Safe from any thread.
double uniform_random();
// Seeds drand48 from the clock; only the first call of the process has an effect.
void seed_random();

// Regularised lower and upper incomplete gamma functions P(a, x) and Q(a, x).
double p_gamma(double a, double x);
double q_gamma(double a, double x);
// x with P(a, x) = p, by Newton steps kept inside a bracket; the exact gamma (and chi-square) quantile.
double p_gamma_inverse(double a, double p);

double log_beta(double a, double b);
double beta_function(double a, double b);

// One level (depth m) of the continued fraction of the incomplete beta; prev is the previous term.
double incbeta_cf(int m, double x, double a, double b, double prev);
// Regularised incomplete beta I_x(a, b).
double incbeta(double x, double a, double b);
// x with I_x(a, b) = p by a damped Newton iteration, or NaN when it does not converge.
double incbeta_inverse(double p, double a, double b);

// Probability of k successes in n trials; 0 when k > n.
double binom_pmf(uint64_t n, uint64_t k, double p);
// The exact two-sided binomial p-value of k: the summed probability of the counts no more likely than k.
double binom_two_sided(int32_t n, int32_t k, double p);
// One tail of the binomial distribution: P(X >= k) when upper, else P(X <= k), for X the successes of n
// trials of probability p; the exact one-sided p-value of k. NaN for no probability or n < 0.
double binom_tail(int32_t n, int32_t k, double p, bool upper);
// One minus half the exact two-sided binomial p-value of k (1 - binom_two_sided / 2): below about
// 1e-16 the p-value no longer survives 2(1 - result), so p-values come from binom_two_sided.
double binom_exact_tail(int32_t n, int32_t k, double p);

double norm_pdf(double x, double mean, double sd);
// Standard normal quantile from a closed-form inverse error function (1.9572 at 0.975, not 1.9600).
double norm_quantile_approx(double p);
// The closed-form inverse error function (a = 0.140012) without its sign: |erfinv(y)|.
double erf_inverse_magnitude(double y);

// Student t density of the standardised value; not divided by the scale.
double t_pdf(double x, double location, double scale, double df);
double t_cdf(double t, double df);
// Positive t whose two-tailed probability is 2p (Hill's algorithm): p = 0.025 gives the 97.5 % point.
double t_quantile(double p, double df);

// One-degree chi-square density at v = n (x - p)^2 / (p (1 - p)).
double chi1_pdf(int n, double x, double p);
// Upper-tail probabilities, each formed directly: one minus a distribution function keeps nothing
// below about 1e-16. The tail of a finite statistic is never 0; one that underflows reads as the
// smallest positive double.
double f_upper_tail(double F, double d1, double d2);
double norm_upper_tail(double z);
double t_upper_tail(double t, double df);
double chi2_upper_tail(double x, double df);
// Chi-square quantiles by Wilson-Hilferty; the one-degree form is taken at probability 2p - 1.
// Where the approximation falls to 0 or below (one degree of freedom, low p), chi2_quantile gives the
// exact quantile instead.
double chi2_quantile(double p, double df);
double chi2_quantile_df1(double p);
