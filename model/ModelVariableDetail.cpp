// The one-variable summary: counts and levels of any variable; the share of a binary one; moments,
// percentiles, intervals, fences, outliers and the normal Q-Q series of numbers and dates.
#include "model/CellReading.h"
#include "model/Codes.h"
#include "model/ColumnValues.h"
#include "model/Model.h"
#include "model/TextLevels.h"
#include "stats/Distributions.h"
#include "stats/QVStatistics.h"
#include "stats/SortedDoubles.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest finite single-precision value: the fences start from it and its negative.
constexpr double kFenceStart = 3.4028234663852886e38;

struct Pass {
    int64_t obs = 0;
    int64_t levels = 0;
    std::vector<double> values; // in row order
    double min = NAN, max = NAN, mean = NAN, sd = NAN, pc25 = NAN, pc50 = NAN, pc75 = NAN;
    // The non-empty texts of the cells and how many cells hold each, in no particular order.
    std::vector<std::pair<std::string_view, int64_t>> counts;
    // The value of the most frequent text among those that gave a value (ties by text, as the
    // frequency table orders them); NaN when none did.
    double mode = NAN;
};

// The cells of the row set over the column's values read once: the counts of its texts, its numbers (or
// dates) and, for those, the distinct texts that gave a value. Categorical and binary columns count texts
// alone.
Pass readCells(Model& model, const ColumnLevels& column, const ColumnNumbers* numbers, bool dates,
               const std::optional<std::vector<int64_t>>& rows) {
    Pass out;
    std::vector<int64_t> cellsOf(column.texts.size(), 0);
    if (!rows) {
        for (uint32_t code : column.codes)
            ++cellsOf[code];
    } else {
        std::vector<int64_t> wanted(*rows);
        if (!std::is_sorted(wanted.begin(), wanted.end()))
            std::sort(wanted.begin(), wanted.end());
        // Both lists ascend: one merge.
        size_t w = 0;
        for (size_t i = 0; i < column.rows.size() && w < wanted.size(); ++i) {
            while (w < wanted.size() && wanted[w] < column.rows[i])
                ++w;
            if (w < wanted.size() && wanted[w] == column.rows[i])
                ++cellsOf[column.codes[i]];
        }
    }
    for (size_t k = 0; k < column.texts.size(); ++k) {
        if (cellsOf[k] == 0 || column.texts[k].empty())
            continue;
        out.counts.emplace_back(column.texts[k], cellsOf[k]);
        out.obs += cellsOf[k];
    }
    if (!numbers) {
        out.levels = static_cast<int64_t>(out.counts.size());
        return out;
    }
    std::vector<int64_t> valueRows;
    columnvalues::valuesOfRows(*numbers, rows, valueRows, out.values);
    // The value each text gave, NaN for none: the non-empty cells of both readings come in the same order
    // (checked).
    std::vector<double> valueOf(column.texts.size(), NAN);
    bool aligned = true;
    size_t j = 0;
    for (size_t i = 0; i < column.rows.size() && aligned; ++i) {
        const uint32_t code = column.codes[i];
        if (column.texts[code].empty())
            continue;
        aligned = j < numbers->rows.size() && numbers->rows[j] == column.rows[i];
        if (aligned)
            valueOf[code] = numbers->values[j];
        ++j;
    }
    aligned = aligned && j == numbers->rows.size();
    cellreading::NumberReader reader(model);
    size_t mode = column.texts.size();
    for (size_t k = 0; k < column.texts.size(); ++k) {
        if (cellsOf[k] == 0 || column.texts[k].empty())
            continue;
        // Read apart (the file changed between the two readings): the text read again.
        if (!aligned)
            valueOf[k] =
                (dates ? model.dateForString(column.texts[k]) : reader.number(column.texts[k])).value_or(NAN);
        if (std::isnan(valueOf[k]))
            continue;
        ++out.levels;
        if (mode == column.texts.size() || cellsOf[k] > cellsOf[mode] ||
            (cellsOf[k] == cellsOf[mode] && column.texts[k] < column.texts[mode]))
            mode = k;
    }
    if (mode < column.texts.size())
        out.mode = valueOf[mode];
    if (out.values.empty())
        return out;
    auto& f = model.functions();
    const auto [lo, hi] = std::minmax_element(out.values.begin(), out.values.end());
    out.min = *lo;
    out.max = *hi;
    // The two-pass forms: a one-pass sum of squares loses every digit of a small spread far from 0.
    out.mean = f.mean(out.values);
    out.sd = f.sdNormal(out.values);
    return out;
}

// The cached statistics in place of those of the pass, where the summary over every row takes them
// from the cache it has just refreshed.
void takeCache(const Column& c, VariableType type, Pass& pass) {
    pass.obs = c.obs().value_or(0);
    if (type == VariableType::Categorical || type == VariableType::Binary) {
        pass.levels = c.levels().value_or(0);
        return;
    }
    auto value = [](const std::optional<double>& v) { return v.value_or(NAN); };
    if (type == VariableType::Numeric) {
        pass.levels = c.levels().value_or(0);
        pass.min = cellreading::storedNumber(c.min()).value_or(NAN);
        pass.max = cellreading::storedNumber(c.max()).value_or(NAN);
        pass.mean = value(c.mean());
        pass.sd = value(c.sd());
        return;
    }
    if (type == VariableType::Date) {
        pass.levels = c.levelsDate().value_or(0);
        pass.min = value(c.minDate());
        pass.max = value(c.maxDate());
        pass.mean = value(c.meanDate());
        pass.sd = value(c.sdDate());
    }
}

} // namespace

VariableDetailResult Model::varDetailForColumn(Column& column,
                                               const std::optional<std::vector<int64_t>>& rows) {
    VariableDetailResult r;
    const VariableType type = column.variableType();
    const bool byText = type == VariableType::Categorical || type == VariableType::Binary;
    auto& f = functions();
    const auto levels = context_ ? columnvalues::levels(*this, column.num()) : nullptr;
    const auto numbers = context_ && !byText
                             ? columnvalues::numbers(*this, column.num(), type == VariableType::Date)
                             : nullptr;
    Pass pass = levels ? readCells(*this, *levels, numbers.get(), type == VariableType::Date, rows) : Pass{};
    const TopFrequencies top = textlevels::top(pass.counts, 20);

    const bool fromCache = !rows && needCalcBasicStatsForColulmn(column);
    if (fromCache) {
        basicStatsForColumn(column);
        saveContext();
        takeCache(column, type, pass);
    }
    // The values in ascending order, once: the quartiles and the Q-Q plot take them. The radix sort gives
    // what std::sort gives, in a few passes.
    std::vector<double> sorted(pass.values);
    std::vector<std::uint64_t> sortScratch;
    sorteddoubles::sort(sorted, sortScratch);
    // The quartiles come from the values in both cases: the cache keeps them from the same cells.
    if (!sorted.empty()) {
        auto q = f.percentilesOfSorted({25, 50, 75}, sorted);
        pass.pc25 = q[25];
        pass.pc50 = q[50];
        pass.pc75 = q[75];
    }
    if (fromCache && type == VariableType::Numeric) {
        pass.pc25 = column.pc25().value_or(pass.pc25);
        pass.pc50 = column.pc50().value_or(pass.pc50);
        pass.pc75 = column.pc75().value_or(pass.pc75);
    } else if (fromCache && type == VariableType::Date) {
        pass.pc25 = column.pc25Date().value_or(pass.pc25);
        pass.pc50 = column.pc50Date().value_or(pass.pc50);
        pass.pc75 = column.pc75Date().value_or(pass.pc75);
    }

    VariableType effective = type;
    if ((type == VariableType::Numeric && column.obsNumeric().value_or(0) == 0) ||
        (type == VariableType::Date && column.obsDate().value_or(0) == 0))
        effective = VariableType::Categorical;

    r.top = top;
    r.obs = pass.obs;
    r.levels = pass.levels;
    if (effective == VariableType::Categorical || effective == VariableType::Binary) {
        r.graph = textlevels::top(pass.counts, 10);
        if (effective == VariableType::Binary && !top.shares.empty()) {
            r.mean = top.shares.front();
            r.sd = f.sdBinomial(*r.mean);
        }
        return r;
    }

    const std::vector<double>& values = pass.values;
    const size_t n = values.size();
    const double dn = static_cast<double>(n);
    std::optional<std::array<double, 2>> range;
    if (std::isfinite(pass.min) && std::isfinite(pass.max) && pass.min <= pass.max)
        range = std::array<double, 2>{pass.min, pass.max};
    r.graph = histogramOfVector(values, 10, range, false, true);
    if (effective != VariableType::Numeric && effective != VariableType::Date)
        return r;

    std::vector<double> qnorm(n);
    for (size_t i = 0; i < n; ++i)
        qnorm[i] = norm_quantile_approx((static_cast<double>(i + 1) - 0.3175) / (dn + 0.365));

    // The least-squares line of the sorted values on their normal quantiles. Quantiles that do not
    // spread (one value) leave a flat line through the mean.
    double slope = 0, intercept = 0;
    if (n > 0) {
        const double qm = f.mean(qnorm), ym = f.mean(sorted);
        double sxy = 0, sxx = 0;
        for (size_t i = 0; i < n; ++i) {
            sxy += (qnorm[i] - qm) * (sorted[i] - ym);
            sxx += (qnorm[i] - qm) * (qnorm[i] - qm);
        }
        slope = sxx > 0 ? sxy / sxx : 0;
        intercept = ym - slope * qm;
    }
    const double q1 = n ? qnorm.front() : 0, qn = n ? qnorm.back() : 0;
    const double left = q1 - 1.5 * (qn - q1), right = qn + 1.5 * (qn - q1);
    r.qqline = {{{left, right}, {slope * left + intercept, slope * right + intercept}}};

    const double m = pass.mean, s = pass.sd;
    double sum = 0, sumsq = 0, absdev = 0;
    for (double v : values) {
        sum += v;
        sumsq += v * v;
        absdev += std::fabs(v - m);
    }
    r.min = pass.min;
    r.max = pass.max;
    r.pc25 = pass.pc25;
    r.pc50 = pass.pc50;
    r.pc75 = pass.pc75;
    r.mean = m;
    r.sd = s;
    r.rms = std::sqrt(sumsq / dn);
    r.variance = s * s;
    r.meanAbsDev = absdev / dn;
    r.range = pass.max - pass.min;
    r.midrange = pass.min + *r.range * 0.5;
    r.coeffVar = s / m;
    // The library's moments centre on an accurately summed mean; none can be formed from no value.
    r.skew = n ? f.skewness(values) : NAN;
    r.kurtosis = n ? f.kurtosis(values) - 3 : NAN;
    r.sum = sum;

    std::array<double, 2> ciMean{NAN, NAN}, ciVariance{NAN, NAN}, ciStd{NAN, NAN};
    // One value has no spread and no degrees of freedom: the quantiles are not even asked for.
    if (n >= 2) {
        const double t = f.tForConfidence(0.025, dn - 1), se = f.se(s, dn);
        ciMean = {m - t * se, m + t * se};
        const double chiLow = f.chiXForConfidence(0.025, dn - 1),
                     chiHigh = f.chiXForConfidence(0.975, dn - 1);
        ciVariance = {(dn - 1) * s * s / chiHigh, (dn - 1) * s * s / chiLow};
        ciStd = {std::sqrt(ciVariance[0]), std::sqrt(ciVariance[1])};
    }
    r.ciMean = ciMean;
    if (effective == VariableType::Numeric) {
        r.ciStd = ciStd;
        r.ciVariance = ciVariance;
    }

    // The mode is a value the statistics use: a text that reads as no number ("NA") is never it.
    r.mode = pass.mode;

    const double iqr = pass.pc75 - pass.pc25;
    const double low = pass.pc25 - 1.5 * iqr, high = pass.pc75 + 1.5 * iqr;
    double lowerFence = kFenceStart, upperFence = -kFenceStart;
    for (double v : values) {
        if (v < low || v > high)
            continue;
        lowerFence = std::min(lowerFence, v);
        upperFence = std::max(upperFence, v);
    }
    std::vector<double> outliers;
    for (double v : values)
        if (v < lowerFence || v > upperFence)
            outliers.push_back(v);
    r.lower_fence = lowerFence;
    r.upper_fence = upperFence;
    r.outliers = std::move(outliers);
    r.sorted = std::move(sorted);
    r.qnorm = std::move(qnorm);
    if (effective == VariableType::Numeric)
        r.obsNumeric = static_cast<int64_t>(n);
    else
        r.obsDate = static_cast<int64_t>(n);
    return r;
}
