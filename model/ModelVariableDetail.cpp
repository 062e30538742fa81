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
    // The non-empty texts of the cells and how many cells hold each, in no particular order; and those
    // of them that gave a value, which the frequency table of a number or date variable counts.
    std::vector<std::pair<std::string_view, int64_t>> counts, valuedCounts;
    // The value of the most frequent text among those that gave a value (ties by text, as the
    // frequency table orders them); NaN when none did.
    double mode = NAN;
};

bool byText(VariableType type) {
    return type == VariableType::Categorical || type == VariableType::Binary;
}

// How many cells of the row set (every row for none) hold each of the column's texts.
std::vector<int64_t> cellsPerText(const ColumnLevels& column,
                                  const std::optional<std::vector<int64_t>>& rows) {
    std::vector<int64_t> cellsOf(column.texts.size(), 0);
    if (!rows) {
        for (uint32_t code : column.codes)
            ++cellsOf[code];
        return cellsOf;
    }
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
    return cellsOf;
}

// The value each text gave, NaN for none, from the numbers read beside the texts: the non-empty cells of
// both readings come in the same order (checked). Nothing where they do not.
std::optional<std::vector<double>> valuesOfTexts(const ColumnLevels& column, const ColumnNumbers& numbers) {
    std::vector<double> valueOf(column.texts.size(), NAN);
    size_t j = 0;
    for (size_t i = 0; i < column.rows.size(); ++i) {
        const uint32_t code = column.codes[i];
        if (column.texts[code].empty())
            continue;
        if (j >= numbers.rows.size() || numbers.rows[j] != column.rows[i])
            return std::nullopt;
        valueOf[code] = numbers.values[j];
        ++j;
    }
    if (j != numbers.rows.size())
        return std::nullopt;
    return valueOf;
}

// The value of each text the row set holds, NaN for none. Where the two readings do not line up (the
// file changed between them) the texts are read again.
std::vector<double> valuesOfCountedTexts(Model& model, const ColumnLevels& column,
                                         const ColumnNumbers& numbers, const std::vector<int64_t>& cellsOf,
                                         bool dates) {
    if (auto aligned = valuesOfTexts(column, numbers))
        return std::move(*aligned);
    std::vector<double> valueOf(column.texts.size(), NAN);
    cellreading::NumberReader reader(model);
    for (size_t k = 0; k < column.texts.size(); ++k) {
        if (cellsOf[k] == 0 || column.texts[k].empty())
            continue;
        valueOf[k] =
            (dates ? model.dateForString(column.texts[k]) : reader.number(column.texts[k])).value_or(NAN);
    }
    return valueOf;
}

// The levels are the texts the row set holds that gave a value, counted for the frequency table too; the
// mode is the value of the most frequent of them (ties by text, as the frequency table orders them).
void takeLevelsAndMode(const ColumnLevels& column, const std::vector<int64_t>& cellsOf,
                       const std::vector<double>& valueOf, Pass& out) {
    size_t mode = column.texts.size();
    for (size_t k = 0; k < column.texts.size(); ++k) {
        if (cellsOf[k] == 0 || column.texts[k].empty() || std::isnan(valueOf[k]))
            continue;
        ++out.levels;
        out.valuedCounts.emplace_back(column.texts[k], cellsOf[k]);
        if (mode == column.texts.size() || cellsOf[k] > cellsOf[mode] ||
            (cellsOf[k] == cellsOf[mode] && column.texts[k] < column.texts[mode]))
            mode = k;
    }
    if (mode < column.texts.size())
        out.mode = valueOf[mode];
}

// The extremes, the mean and the standard deviation of the values, which are not empty.
void takeMoments(QVStatistics& f, Pass& out) {
    const auto [lo, hi] = std::minmax_element(out.values.begin(), out.values.end());
    out.min = *lo;
    out.max = *hi;
    // The two-pass forms: a one-pass sum of squares loses every digit of a small spread far from 0.
    out.mean = f.mean(out.values);
    out.sd = f.sdNormal(out.values);
}

// The cells of the row set over the column's values read once: the counts of its texts, its numbers (or
// dates) and, for those, the distinct texts that gave a value. Categorical and binary columns count texts
// alone.
Pass readCells(Model& model, const ColumnLevels& column, const ColumnNumbers* numbers, bool dates,
               const std::optional<std::vector<int64_t>>& rows) {
    Pass out;
    const std::vector<int64_t> cellsOf = cellsPerText(column, rows);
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
    takeLevelsAndMode(column, cellsOf, valuesOfCountedTexts(model, column, *numbers, cellsOf, dates), out);
    if (!out.values.empty())
        takeMoments(model.functions(), out);
    return out;
}

// The cached statistics in place of those of the pass, where the summary over every row takes them
// from the cache it has just refreshed. The levels of numbers and dates stay the pass's, the texts that
// gave a value, as the frequency table beside them counts (the cache counts every text).
void takeCache(const Column& c, VariableType type, Pass& pass) {
    pass.obs = c.obs().value_or(0);
    if (byText(type)) {
        pass.levels = c.levels().value_or(0);
        return;
    }
    auto value = [](const std::optional<double>& v) { return v.value_or(NAN); };
    if (type == VariableType::Numeric) {
        pass.min = cellreading::storedNumber(c.min()).value_or(NAN);
        pass.max = cellreading::storedNumber(c.max()).value_or(NAN);
        pass.mean = value(c.mean());
        pass.sd = value(c.sd());
        return;
    }
    if (type == VariableType::Date) {
        pass.min = value(c.minDate());
        pass.max = value(c.maxDate());
        pass.mean = value(c.meanDate());
        pass.sd = value(c.sdDate());
    }
}

// The values in ascending order, once: the quartiles and the Q-Q plot take them. The radix sort gives
// what std::sort gives, in a few passes.
std::vector<double> ascending(const std::vector<double>& values) {
    std::vector<double> sorted(values);
    std::vector<std::uint64_t> sortScratch;
    sorteddoubles::sort(sorted, sortScratch);
    return sorted;
}

// The quartiles of the sorted values; from the cache, where the summary takes it, those it keeps (from
// the same cells).
void takeQuartiles(QVStatistics& f, const std::vector<double>& sorted, const Column* cache, VariableType type,
                   Pass& pass) {
    if (!sorted.empty()) {
        auto q = f.percentilesOfSorted({25, 50, 75}, sorted);
        pass.pc25 = q[25];
        pass.pc50 = q[50];
        pass.pc75 = q[75];
    }
    if (cache && type == VariableType::Numeric) {
        pass.pc25 = cache->pc25().value_or(pass.pc25);
        pass.pc50 = cache->pc50().value_or(pass.pc50);
        pass.pc75 = cache->pc75().value_or(pass.pc75);
    } else if (cache && type == VariableType::Date) {
        pass.pc25 = cache->pc25Date().value_or(pass.pc25);
        pass.pc50 = cache->pc50Date().value_or(pass.pc50);
        pass.pc75 = cache->pc75Date().value_or(pass.pc75);
    }
}

// The type the summary reads the column as: a Numeric or Date column without a single number or date is
// summarised by its texts.
VariableType summarisedAs(const Column& column, VariableType type) {
    if ((type == VariableType::Numeric && column.obsNumeric().value_or(0) == 0) ||
        (type == VariableType::Date && column.obsDate().value_or(0) == 0))
        return VariableType::Categorical;
    return type;
}

// A variable summarised by its texts: its top levels as bars and, for a binary one, the share of its
// first level with its binomial standard deviation.
void describeLevels(QVStatistics& f, const Pass& pass, const TopFrequencies& top, VariableType type,
                    VariableDetailResult& r) {
    r.graph = textlevels::top(pass.counts, 10);
    if (type == VariableType::Binary && !top.shares.empty()) {
        r.mean = top.shares.front();
        r.sd = f.sdBinomial(*r.mean);
    }
}

// A histogram of the values over their extremes, where these are a range.
HistogramBins histogramOf(const Pass& pass) {
    std::optional<std::array<double, 2>> range;
    if (std::isfinite(pass.min) && std::isfinite(pass.max) && pass.min <= pass.max)
        range = std::array<double, 2>{pass.min, pass.max};
    return Model::histogramOfVector(pass.values, 10, range, false, true);
}

// The normal quantiles of the plotting positions of n sorted values.
std::vector<double> normalQuantiles(size_t n) {
    const double dn = static_cast<double>(n);
    std::vector<double> qnorm(n);
    for (size_t i = 0; i < n; ++i)
        qnorm[i] = norm_quantile_approx((static_cast<double>(i + 1) - 0.3175) / (dn + 0.365));
    return qnorm;
}

// The least-squares line of the sorted values on their normal quantiles, drawn over the quantiles' span
// and half as much again on each side. Quantiles that do not spread (one value) leave a flat line
// through the mean.
std::array<std::array<double, 2>, 2> qqLine(QVStatistics& f, const std::vector<double>& qnorm,
                                            const std::vector<double>& sorted) {
    const size_t n = qnorm.size();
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
    return {{{left, right}, {slope * left + intercept, slope * right + intercept}}};
}

// The extremes, the quartiles, the moments and the figures formed from them.
void describeValues(QVStatistics& f, const Pass& pass, VariableDetailResult& r) {
    const std::vector<double>& values = pass.values;
    const size_t n = values.size();
    const double dn = static_cast<double>(n);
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
}

// The 95% intervals of the mean and, for numbers, of the variance and the standard deviation.
void describeIntervals(QVStatistics& f, const Pass& pass, bool numeric, VariableDetailResult& r) {
    const double dn = static_cast<double>(pass.values.size());
    const double m = pass.mean, s = pass.sd;
    std::array<double, 2> ciMean{NAN, NAN}, ciVariance{NAN, NAN}, ciStd{NAN, NAN};
    // One value has no spread and no degrees of freedom: the quantiles are not even asked for.
    if (pass.values.size() >= 2) {
        const double t = f.tForConfidence(0.025, dn - 1), se = f.se(s, dn);
        ciMean = {m - t * se, m + t * se};
        const double chiLow = f.chiXForConfidence(0.025, dn - 1),
                     chiHigh = f.chiXForConfidence(0.975, dn - 1);
        ciVariance = {(dn - 1) * s * s / chiHigh, (dn - 1) * s * s / chiLow};
        ciStd = {std::sqrt(ciVariance[0]), std::sqrt(ciVariance[1])};
    }
    r.ciMean = ciMean;
    if (numeric) {
        r.ciStd = ciStd;
        r.ciVariance = ciVariance;
    }
}

// The fences are the extreme values within one and a half interquartile ranges of the quartiles; the
// outliers, in row order, lie beyond them.
void describeFences(const Pass& pass, VariableDetailResult& r) {
    const double iqr = pass.pc75 - pass.pc25;
    const double low = pass.pc25 - 1.5 * iqr, high = pass.pc75 + 1.5 * iqr;
    double lowerFence = kFenceStart, upperFence = -kFenceStart;
    for (double v : pass.values) {
        if (v < low || v > high)
            continue;
        lowerFence = std::min(lowerFence, v);
        upperFence = std::max(upperFence, v);
    }
    std::vector<double> outliers;
    for (double v : pass.values)
        if (v < lowerFence || v > upperFence)
            outliers.push_back(v);
    r.lower_fence = lowerFence;
    r.upper_fence = upperFence;
    r.outliers = std::move(outliers);
}

} // namespace

VariableDetailResult Model::varDetailForColumn(Column& column,
                                               const std::optional<std::vector<int64_t>>& rows) {
    const VariableType type = column.variableType();
    const auto levels = context_ ? columnvalues::levels(*this, column.num()) : nullptr;
    const auto numbers = context_ && !byText(type)
                             ? columnvalues::numbers(*this, column, type == VariableType::Date)
                             : nullptr;
    Pass pass = levels ? readCells(*this, *levels, numbers.get(), type == VariableType::Date, rows) : Pass{};

    // Over every row the statistics are the column's cached ones, refreshed first where they are stale.
    const bool fromCache = !rows && needCalcBasicStatsForColulmn(column);
    if (fromCache) {
        basicStatsForColumn(column);
        saveContext();
        takeCache(column, type, pass);
    }
    const VariableType effective = summarisedAs(column, type);
    // The frequency table counts what the statistics beside it count: of numbers and dates, the cells
    // that gave one.
    const bool byValues = effective == VariableType::Numeric || effective == VariableType::Date;
    const TopFrequencies top = textlevels::top(byValues ? pass.valuedCounts : pass.counts, 20);
    std::vector<double> sorted = ascending(pass.values);
    takeQuartiles(functions(), sorted, fromCache ? &column : nullptr, type, pass);

    VariableDetailResult r;
    r.top = top;
    r.obs = pass.obs;
    // As many as the frequency table has levels.
    r.levels = byValues ? pass.levels : static_cast<int64_t>(pass.counts.size());
    if (byText(effective)) {
        describeLevels(functions(), pass, top, effective, r);
        return r;
    }
    r.graph = histogramOf(pass);
    if (effective != VariableType::Numeric && effective != VariableType::Date)
        return r;

    const bool numeric = effective == VariableType::Numeric;
    std::vector<double> qnorm = normalQuantiles(pass.values.size());
    r.qqline = qqLine(functions(), qnorm, sorted);
    describeValues(functions(), pass, r);
    describeIntervals(functions(), pass, numeric, r);
    // The mode is a value the statistics use: a text that reads as no number ("NA") is never it.
    r.mode = pass.mode;
    describeFences(pass, r);
    (numeric ? r.obsNumeric : r.obsDate) = static_cast<int64_t>(pass.values.size());
    r.sorted = std::move(sorted);
    r.qnorm = std::move(qnorm);
    return r;
}
