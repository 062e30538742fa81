// The Pearson correlation of two columns with its Fisher-z interval and p-value, and the simple
// regression of the second column on the first with the ends of its fitted line.
#include "model/Codes.h"
#include "model/Model.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FiniteExtent.h"
#include "stats/QVStatistics.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {
constexpr double kSecondsPerDay = 86400;

// r, its t and the Fisher-z p-value and interval of two columns; the data left out.
CorrelationOfData correlationFigures(QVStatistics& stats, std::span<const double> x,
                                     std::span<const double> y) {
    CorrelationOfData out;
    const double r = stats.correlation(x, y);
    const double n = static_cast<double>(x.size());
    out.r = r;
    out.t = r * std::sqrt((n - 2) / (1 - r * r));
    out.df = n - 2;
    const double zr = std::atanh(r);
    const double se = 1 / std::sqrt(n - 3);
    // The p-value is Fisher's, not the one of the t beside it; both test r = 0.
    const double z = (zr - std::atanh(0.0)) / se;
    out.p = 2 * stats.normUpperTail(std::fabs(z));
    const double zc = stats.normZForConfidence(0.975);
    out.ci = {std::tanh(zr - se * zc), std::tanh(zr + se * zc)};
    return out;
}

} // namespace

CorrelationOfData Model::correlationOfData(const std::vector<std::vector<double>>& data) {
    CorrelationOfData out;
    if (data.size() >= 2)
        out = correlationFigures(functions(), data[0], data[1]);
    out.data = data;
    return out;
}

CorrelationOfData Model::correlationOfColumn(const Column& x, const Column& y) {
    std::vector<std::shared_ptr<Column>> columns{columnNumber(static_cast<uint64_t>(x.num())),
                                                 columnNumber(static_cast<uint64_t>(y.num()))};
    return correlationOfData(numericOfColumns(columns).Xmat);
}

std::optional<CorrelationResult>
Model::correlationResultsForColumn(const Column* x, const Column* y,
                                   const std::optional<std::vector<int64_t>>& rows) {
    if (!x || !y)
        return std::nullopt;
    const bool xDate = x->variableType() == VariableType::Date;
    const bool yDate = y->variableType() == VariableType::Date;
    // The columns are read where they are kept; the result's own copies are made beside the fit.
    DesignInPlace design = designInPlace(
        {columnNumber(static_cast<uint64_t>(x->num())), columnNumber(static_cast<uint64_t>(y->num()))}, rows);
    const std::span<const double> xs = design.columns[0], ys = design.columns[1];
    // The fit, the longest part, and the correlation with its test, the extents of the columns and the
    // copies read the same columns and neither needs the other: they are worked out side by side, each
    // as on its own. The fit comes first, so that this thread starts on it at once and a helper that is
    // slow to wake only ever delays the shorter part.
    CorrelationOfData c;
    foundation::FiniteExtent extent{}, yExtent{};
    RegressionResult fit;
    std::vector<std::vector<double>> data(2);
    QVStatistics& stats = functions();
    dispatch::apply(2, [&](size_t part) {
        if (part == 0) {
            fit = olsOfColumns(ys, {xs}, false);
        } else {
            c = correlationFigures(stats, xs, ys);
            extent = foundation::finiteExtent(xs);
            yExtent = foundation::finiteExtent(ys);
            for (size_t j = 0; j < data.size(); ++j)
                if (design.isViewed(j))
                    data[j] = design.take(j);
        }
    });
    // Columns made for the design move into the result rather than being copied.
    for (size_t j = 0; j < data.size(); ++j)
        if (!design.isViewed(j))
            data[j] = design.take(j);
    CorrelationResult out;
    out.r = c.r;
    out.t = c.t;
    out.df = c.df;
    out.ci = c.ci;
    out.p = c.p;

    double slope = 0, intercept = 0;
    if (fit.coeffs.size() >= 2) {
        slope = std::isnan(fit.coeffs[0]) ? 0 : fit.coeffs[0];
        intercept = fit.coeffs[1];
    }
    double lo = 0, hi = 0;
    // The extremes as a pass over the values in order finds them. The lanes of the finite extent find
    // the same but where an infinity or a zero (of either sign) is among them.
    const std::vector<double>& xValues = data[0]; // the design's views are no longer used
    if (!xValues.empty() && extent.count == xValues.size() && extent.lo != 0 && extent.hi != 0) {
        lo = extent.lo;
        hi = extent.hi;
    } else if (!xValues.empty()) {
        const auto [mn, mx] = std::minmax_element(xValues.begin(), xValues.end());
        lo = *mn;
        hi = *mx;
    }
    const double w = hi - lo;
    const double xLo = lo - 1.5 * w, xHi = hi + 1.5 * w;
    // The line is drawn in the data's own units, before any conversion to days.
    out.dataFit = {{{xLo, xHi}, {slope * xLo + intercept, slope * xHi + intercept}}};

    out.coeffs = fit.coeffs;
    out.variance = fit.variance;
    if (out.coeffs.size() == 2 && out.variance.size() == 2) {
        if (xDate) {
            out.coeffs[0] *= kSecondsPerDay;
            out.variance[0] *= kSecondsPerDay;
        }
        if (yDate)
            for (auto* v : {&out.coeffs, &out.variance})
                for (double& e : *v)
                    e /= kSecondsPerDay;
    }
    out.reg_t = fit.t;
    out.reg_p = fit.p;
    out.N = fit.N;
    out.r2 = fit.r2.value_or(NAN);
    out.r2adj = fit.r2adj;
    out.rmse = fit.rmse.value_or(NAN);
    out.drop = fit.drop;
    out.yhat = std::move(fit.yhat);
    out.residuals = std::move(fit.residuals);
    out.names = {design.names[0]};
    out.nameLHS = design.names[1];
    out.data = std::move(data);
    out.dataExtents = {extent, yExtent};
    return out;
}
