// Least squares through a QR factorisation and logistic regression by iteratively reweighted least
// squares. The numbers are read once into plain column-major buffers handed to BLAS and LAPACK.
#include "stats/LeastSquares.h"
#include "stats/QVStatistics.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// The single-threaded BLAS and LAPACK share their buffers between callers without a lock, so two
// fits on two analysis workers at once could read each other's numbers: one fit at a time.
std::mutex& linearAlgebraMutex() {
    static std::mutex mutex;
    return mutex;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kMaxLogitUpdates = 200;
// A fitted probability closer than this to 0 or 1 counts as a perfect prediction.
constexpr double kSaturatedProbability = 1e-8;

// BLAS runs on the calling thread alone: the build links the serial library (see stats/CMakeLists.txt).
// The fits are tall and narrow (many rows, a few regressors), where helper threads gain little; a single
// thread also gives the same digits whatever the number of cores.

// dgels for a tall matrix (no transpose, m >= n) and one right-hand side, with the workspace of its
// query: the QR factorisation by dgeqrf, Qᵀb by dormqr and the triangular solve by dtrtrs, the routines
// dgels calls, each given the workspace dgels gives it, so the numbers are dgels's own. dgels first finds
// the largest magnitude in the matrix and in b, to scale either should it lie outside the safe range; its
// routine makes a call per element to test for NaN, a quarter of a simple regression's time. Here a
// plain loop finds them, and dgels itself runs wherever it would scale, or meets a zero matrix or a NaN.
void solveLeastSquares(int m, int n, double* a, double* b, double* work, int lwork, int& info) {
    static const double small = dlamch_("S", 1) / dlamch_("P", 1);
    const double big = 1 / small;
    // Whether the largest magnitude of the values is one dgels leaves unscaled (zero too, where allowed).
    // Four lanes of comparisons run side by side rather than as one chain; the largest is the same.
    auto inRange = [&](const double* v, std::size_t count, bool zeroTaken) {
        constexpr std::size_t kLanes = 4;
        double top[kLanes] = {};
        bool nan = false;
        std::size_t i = 0;
        for (; i + kLanes <= count; i += kLanes) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                const double x = std::fabs(v[i + k]);
                nan |= x != x;
                top[k] = x > top[k] ? x : top[k];
            }
        }
        for (; i < count; ++i) {
            const double x = std::fabs(v[i]);
            nan |= x != x;
            top[0] = x > top[0] ? x : top[0];
        }
        const double largest = std::max(std::max(top[0], top[1]), std::max(top[2], top[3]));
        return !nan && ((largest >= small && largest <= big) || (zeroTaken && largest == 0));
    };
    const int one = 1, mn = std::min(m, n), rest = lwork - mn;
    if (!inRange(a, std::size_t(m) * std::size_t(n), false) || !inRange(b, std::size_t(m), true) ||
        rest < 1) {
        dgels_("N", &m, &n, &one, a, &m, b, &m, work, &lwork, &info, 1);
        return;
    }
    dgeqrf_(&m, &n, a, &m, work, work + mn, &rest, &info);
    dormqr_("L", "T", &m, &one, &n, a, &m, work, b, &m, work + mn, &rest, &info, 1, 1);
    dtrtrs_("U", "N", "N", &n, &one, a, &m, b, &m, &info, 1, 1, 1);
}

// Views of columns held by the caller.
QVStatistics::Columns viewsOf(const std::vector<std::vector<double>>& columns) {
    return QVStatistics::Columns(columns.begin(), columns.end());
}

bool columnsMatch(const QVStatistics::Columns& columns, std::size_t n) {
    return std::all_of(columns.begin(), columns.end(), [n](const auto& c) { return c.size() == n; });
}

void logInfo(const char* format, int value) {
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    foundation::log(line);
}

// No rows, fewer rows than regressors, or columns of unequal length: LAPACK is never asked (its
// argument checks would fail and the buffers would hold garbage). Coefficient arrays keep one
// NaN per regressor so that the caller's names and drop labels still line up with them.
OLSResult undefinedOLS(std::size_t n, std::size_t k) {
    OLSResult r;
    r.N = static_cast<std::int64_t>(n);
    r.coeffs.assign(k, kNaN);
    r.variance.assign(k, kNaN);
    r.t.assign(k, kNaN);
    r.p.assign(k, kNaN);
    if (n == 0)
        return r; // the empty sample's reduced shape: no "yhat", zero fit measures
    r.residuals.assign(n, kNaN);
    r.yhat = std::vector<double>(n, kNaN);
    r.r2 = r.r2adj = r.rmse = kNaN;
    return r;
}

LogitResult undefinedLogit(std::size_t n, std::size_t k) {
    LogitResult r;
    r.N = static_cast<std::int64_t>(n);
    r.coeffs.assign(k, kNaN);
    r.variance.assign(k, kNaN);
    r.t.assign(k, kNaN);
    r.p.assign(k, kNaN);
    if (n == 0)
        return r; // the empty sample's reduced shape, "converged" as for a fit with nothing to do
    r.residuals.assign(n, kNaN);
    r.yhat = std::vector<double>(n, kNaN);
    r.converged = false;
    r.numIter = 0;
    r.numPerfectPredict = 0;
    r.r2adj = r.LL0 = r.LL = r.AIC = kNaN;
    r.AICc = kNaN;
    r.roc = std::vector<std::array<double, 2>>{};
    r.AUC = kNaN;
    return r;
}

// ROC over 100 probability thresholds j / 99, walked from threshold 0 (every observation called
// positive) upward; repeated points are skipped and the area is summed by trapezoids.
void rocCurve(std::span<const double> y, const std::vector<double>& p, LogitResult& r) {
    const std::size_t n = y.size();
    double counts[100][2] = {};
    // Each observation falls into every bin j <= 99·p: count it at its highest bin, then sum downward.
    for (std::size_t i = 0; i < n; ++i) {
        const double top = 99.0 * p[i];
        if (!(top >= 0))
            continue;
        const int highest = top >= 99 ? 99 : static_cast<int>(top);
        counts[highest][y[i] == 1 ? 0 : 1] += 1;
    }
    for (int j = 98; j >= 0; --j) {
        counts[j][0] += counts[j + 1][0];
        counts[j][1] += counts[j + 1][1];
    }
    const double positives = counts[0][0];
    const double negatives = static_cast<double>(n) - positives;
    std::vector<std::array<double, 2>> roc;
    double auc = 0;
    double prev[2] = {-1, -1};
    for (const auto& bin : counts) {
        if (bin[0] == prev[0] && bin[1] == prev[1])
            continue;
        const double tpr = bin[0] / positives;
        const double fpr = bin[1] / negatives;
        if (prev[0] != -1 || prev[1] != -1) {
            const double tprPrev = prev[0] / positives;
            const double fprPrev = prev[1] / negatives;
            auc += std::fabs(fpr - fprPrev) * (std::min(tpr, tprPrev) + std::fabs(tpr - tprPrev) / 2);
        }
        roc.push_back({tpr, fpr});
        prev[0] = bin[0];
        prev[1] = bin[1];
    }
    r.roc = std::move(roc);
    r.AUC = auc;
}

foundation::Value numbers(const std::vector<double>& values) {
    return foundation::Value::Array(values.begin(), values.end());
}

} // namespace

foundation::Value OLSResult::toValue() const {
    foundation::Value::Dictionary d = {
        {"coeffs", numbers(coeffs)},
        {"variance", numbers(variance)},
        {"t", numbers(t)},
        {"p", numbers(p)},
        {"residuals", numbers(residuals)},
        {"N", N},
        {"r2", r2},
        {"r2adj", r2adj},
        {"rmse", rmse},
    };
    if (yhat)
        d.emplace("yhat", numbers(*yhat));
    return d;
}

foundation::Value LogitResult::toValue() const {
    foundation::Value::Dictionary d = {
        {"coeffs", numbers(coeffs)},
        {"variance", numbers(variance)},
        {"t", numbers(t)},
        {"p", numbers(p)},
        {"residuals", numbers(residuals)},
        {"N", N},
        {"r2adj", r2adj},
        {"LL0", LL0},
        {"LL", LL},
        {"numIter", numIter},
        {"AIC", AIC},
        {"converged", converged},
        {"numPerfectPredict", numPerfectPredict},
    };
    if (yhat)
        d.emplace("yhat", numbers(*yhat));
    if (AICc)
        d.emplace("AICc", *AICc);
    if (roc) {
        foundation::Value::Array points;
        for (const auto& point : *roc)
            points.emplace_back(foundation::Value::Array{point[0], point[1]});
        d.emplace("roc", std::move(points));
    }
    if (AUC)
        d.emplace("AUC", *AUC);
    return d;
}

OLSResult QVStatistics::ols(const std::vector<double>& y,
                            const std::vector<std::vector<double>>& with) const {
    return olsOfColumns(y, viewsOf(with));
}

OLSResult QVStatistics::olsOfColumns(std::span<const double> y, const Columns& with) const {
    const std::size_t n = y.size();
    const std::size_t k = with.size();
    if (n == 0 || n < k || !columnsMatch(with, n))
        return undefinedOLS(n, k);
    const std::lock_guard<std::mutex> oneFitAtATime(linearAlgebraMutex());

    // The factorisation overwrites its matrix, so it gets a copy; the fitted values are formed
    // afterwards from the caller's columns, which are already doubles and unchanged. The copy is
    // filled before it is read, so it is not zeroed first: at 100,000 rows allocating, clearing and
    // copying a second matrix cost as much as the factorisation itself.
    std::vector<double> b(y.begin(), y.end());
    const auto a = std::make_unique_for_overwrite<double[]>(n * k);
    leastsquares::copyColumnMajor(with, n, a.get());

    const int m = static_cast<int>(n);
    const int cols = static_cast<int>(k);
    const int nrhs = 1;
    int info = 0;
    // With no regressor every value is its own residual; the solver's quick return would zero them.
    if (k > 0) {
        int lwork = -1;
        double workSize = 0;
        dgels_("N", &m, &cols, &nrhs, a.get(), &m, b.data(), &m, &workSize, &lwork, &info, 1);
        if (info != 0)
            logInfo("regression finished with error, info=%d", info);
        lwork = std::max(1, static_cast<int>(workSize));
        std::vector<double> work(static_cast<std::size_t>(lwork));
        solveLeastSquares(m, cols, a.get(), b.data(), work.data(), lwork, info);
        if (info != 0)
            logInfo("regression finished with error, info=%d", info);
    }

    OLSResult r;
    r.N = static_cast<std::int64_t>(n);
    r.coeffs.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(k));
    const double rssRoot = cblas_dnrm2(m - cols, b.data() + k, 1);
    const double rss = rssRoot * rssRoot;
    const double s2 = rss / static_cast<double>(n - k);

    // (R'R)⁻¹ = R⁻¹R⁻ᵀ, so the variance factor of coefficient j is the squared norm of row j of R⁻¹.
    dtrtri_("U", "N", &cols, a.get(), &m, &info, 1, 1);
    const double df = std::max(static_cast<double>(n - k), 1.0);
    r.variance.resize(k);
    r.t.resize(k);
    r.p.resize(k);
    for (std::size_t j = 0; j < k; ++j) {
        const double c = cblas_dnrm2(cols - static_cast<int>(j), a.get() + j + j * n, m);
        const double se = std::sqrt(c * s2 * c);
        const double t = r.coeffs[j] / se;
        r.variance[j] = se;
        r.t[j] = t;
        r.p[j] = 2 * tUpperTail(std::fabs(t), df);
    }

    // The fitted values and residuals a block of rows at a time, the block held in the fastest cache
    // while every column adds its terms: each fitted value is still 0 plus each coefficient times its
    // row's value, in the columns' order. The residuals take the right-hand side's memory, read to its
    // end above, which every row overwrites.
    std::vector<double> yhat(n, 0.0);
    r.residuals = std::move(b);
    double* const fitted = yhat.data();
    double* const residuals = r.residuals.data();
    const double* const observed = y.data();
    constexpr std::size_t kBlock = 512;
    for (std::size_t from = 0; from < n; from += kBlock) {
        const std::size_t to = std::min(n, from + kBlock);
        for (std::size_t j = 0; j < k; ++j) {
            const double bj = r.coeffs[j];
            const double* column = with[j].data();
            for (std::size_t i = from; i < to; ++i)
                fitted[i] += bj * column[i];
        }
        for (std::size_t i = from; i < to; ++i)
            residuals[i] = fitted[i] - observed[i];
    }
    r.yhat = std::move(yhat);

    const double v = variance(y, false);
    const double dn = static_cast<double>(n);
    // A constant y leaves no variation to explain: the share explained is undefined, not the minus
    // infinity that a residual sum off zero by rounding, divided by a variance of 0, would give.
    if (std::adjacent_find(y.begin(), y.end(), std::not_equal_to<>()) == y.end()) {
        r.r2 = r.r2adj = kNaN;
    } else {
        r.r2 = 1 - (rss / dn) / (v * (dn - 1) / dn);
        r.r2adj = 1 - s2 / v;
    }
    r.rmse = std::sqrt(s2);
    return r;
}

LogitResult QVStatistics::logit(const std::vector<double>& y,
                                const std::vector<std::vector<double>>& with) const {
    return logitOfColumns(y, viewsOf(with));
}

LogitResult QVStatistics::logitOfColumns(std::span<const double> y, const Columns& with) const {
    const std::size_t n = y.size();
    const std::size_t k = with.size();
    if (n == 0 || n < k || !columnsMatch(with, n))
        return undefinedLogit(n, k);
    const std::lock_guard<std::mutex> oneFitAtATime(linearAlgebraMutex());

    const int m = static_cast<int>(n);
    const int cols = static_cast<int>(k);
    const int ldc = std::max(cols, 1); // BLAS rejects a leading dimension of 0 even for an empty matrix
    std::vector<double> x(n * k);
    std::vector<double> xw(n * k);
    leastsquares::copyColumnMajor(with, n, x.data());
    std::vector<double> beta(k);
    std::vector<double> eta(n);
    std::vector<double> p(n);
    std::vector<double> w(n);
    std::vector<double> z(n);
    std::vector<double> pPrev(n, -1.0);
    std::vector<double> c(k * k);
    std::vector<double> v(k);

    LogitResult r;
    r.N = static_cast<std::int64_t>(n);
    r.converged = false;
    r.numIter = kMaxLogitUpdates;
    double ll = 0;
    double ll0 = 0;
    for (int iter = 0;; ++iter) {
        cblas_dgemv(CblasColMajor, CblasNoTrans, m, cols, 1.0, x.data(), m, beta.data(), 1, 0.0, eta.data(),
                    1);
        double delta = 0;
        ll = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double pi = 1 / (1 + std::exp(-eta[i]));
            const double qi = 1 - pi;
            const double wi = std::max(pi * qi, 1e-13);
            p[i] = pi;
            w[i] = wi;
            z[i] = wi * eta[i] + (y[i] - pi); // the working response, already weighted
            delta += std::fabs(pi - pPrev[i]);
            ll += y[i] * std::log(std::max(pi, 1e-10)) + (1 - y[i]) * std::log(std::max(qi, 1e-10));
        }
        if (iter == 0)
            ll0 = ll;
        if (delta < static_cast<double>(n) * 1e-10) {
            foundation::trace("logit converged in iteration " + std::to_string(iter));
            r.converged = true;
            r.numIter = iter;
            break;
        }

        // Newton step: β ← (X'WX)⁻¹ X'(Wη + y − p).
        std::copy(p.begin(), p.end(), pPrev.begin());
        cblas_dgemv(CblasColMajor, CblasTrans, m, cols, 1.0, x.data(), m, z.data(), 1, 0.0, v.data(), 1);
        for (std::size_t i = 0; i < n; ++i) {
            const double root = std::sqrt(w[i]);
            for (std::size_t j = 0; j < k; ++j)
                xw[i + j * n] = x[i + j * n] * root;
        }
        cblas_dsyrk(CblasColMajor, CblasUpper, CblasTrans, cols, m, 1.0, xw.data(), m, 0.0, c.data(), ldc);
        int info = 0;
        dpotrf_("U", &cols, c.data(), &ldc, &info, 1);
        dpotri_("U", &cols, c.data(), &ldc, &info, 1);
        cblas_dsymv(CblasColMajor, CblasUpper, cols, 1.0, c.data(), ldc, v.data(), 1, 0.0, beta.data(), 1);
        if (iter == kMaxLogitUpdates - 1) {
            foundation::log("logit did not converge");
            break;
        }
    }

    // Probabilities that are 0 or 1 as far as the fit can tell. On separated data they saturate, and the
    // iterations stop once their changes are below the tolerance, with each still some 1e-10 short of 0
    // or 1 and hardly ever there exactly: counting exact values alone would let such a fit pass as sound.
    r.numPerfectPredict = std::count_if(p.begin(), p.end(), [](double pi) {
        return pi < kSaturatedProbability || pi > 1 - kSaturatedProbability;
    });
    r.coeffs = beta;
    r.variance.resize(k);
    r.t.resize(k);
    r.p.resize(k);
    for (std::size_t j = 0; j < k; ++j) {
        const double se = std::sqrt(c[j + j * k]);
        const double zj = beta[j] / se;
        r.variance[j] = se;
        r.t[j] = zj;
        r.p[j] = 2 * normUpperTail(std::fabs(zj));
    }

    const double dk = static_cast<double>(k);
    r.LL = ll;
    r.LL0 = ll0;
    r.AIC = -2 * ll + 2 * dk;
    r.AICc = r.AIC + 2 * dk * (dk + 1) / (static_cast<double>(n) - dk - 1);
    r.r2adj = 1 - ll / ll0;
    r.residuals.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        r.residuals[i] = p[i] - y[i];
    rocCurve(y, p, r);
    r.yhat = std::move(p);
    return r;
}
