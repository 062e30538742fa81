// Frequency tables of cell texts, the most frequent levels with the rest merged into "Others", and
// equal-width histograms whose range and bin count snap to round numbers.
#include "model/CellReading.h"
#include "model/Model.h"
#include "model/TextLevels.h"
#include "platform/foundation/FiniteExtent.h"
#include "platform/foundation/Tr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

FrequencyDictionary countTexts(const std::vector<std::string_view>& texts) {
    FrequencyDictionary out;
    for (std::string_view text : texts)
        if (!text.empty())
            ++out[std::string(text)];
    return out;
}

// The bin count and range of the snapping rule: edges on multiples of half a power of ten, widths
// of a tenth, a fifth or a half of it, between 4 and 15 bins depending on the number of values.
struct Snapped {
    double lo, hi, count;
};

Snapped snap(double lo, double hi, size_t n) {
    double unit = std::pow(10.0, std::floor(std::log10(hi - lo)));
    if (hi == lo) {
        const double m = std::floor(hi + 0.5);
        lo = m - 2;
        hi = m + 2;
        unit = 1;
    } else if (std::isfinite(unit) && unit > 0) {
        lo = unit * std::floor(2 * lo / unit) * 0.5;
        hi = unit * std::ceil(2 * hi / unit) * 0.5;
    }
    const double limit = static_cast<double>(std::max<size_t>(std::min<size_t>(n / 4, 15), 4));
    const double r = hi - lo;
    double count = limit;
    // Compared as doubles: a candidate of a tiny unit can be far beyond any integer.
    if (std::isfinite(unit) && unit > 0) {
        const double c10 = std::floor(r / (unit / 10)), c5 = std::floor(r / (unit / 5)),
                     c2 = std::floor(r / (unit * 0.5));
        if (c10 <= limit)
            count = c10;
        else if (c5 <= limit)
            count = c5;
        else if (c2 <= limit)
            count = c2;
    }
    return {lo, hi, std::max(count, 4.0)};
}

// How many finite values fall in each of `binCount` bins of `width` from `lo` (`count` the bin count as a
// double). The quotients are worked out a block at a time, which the processor divides side by side, and
// counted in whole numbers over four lanes, which are summed at the end (a count is a whole number
// whatever the order it was added in).
std::vector<double> binCounts(const std::vector<double>& values, double lo, double width, double count,
                              size_t binCount) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    constexpr size_t kBlock = 8, kLanes = 4;
    // Many bins share one lane rather than take four times their memory.
    const size_t lanes = binCount <= 4096 ? kLanes : 1;
    std::vector<uint64_t> counts(lanes * binCount, 0);
    const auto last = static_cast<size_t>(count - 1);
    // Clamped while still a double: a NaN (a zero width) or a huge quotient never reaches the integer
    // conversion. The quotient's floor is its integer part where it is not negative, and it passes the
    // last bin exactly when the quotient reaches the bin after it.
    auto binOf = [&](double q) -> size_t {
        if (q >= count)
            return last;
        if (q >= 0)
            return static_cast<size_t>(q);
        return 0;
    };
    const double* x = values.data();
    const size_t n = values.size();
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        double q[kBlock];
        for (size_t k = 0; k < kBlock; ++k)
            q[k] = (x[i + k] - lo) / width;
        for (size_t k = 0; k < kBlock; ++k)
            if (std::fabs(x[i + k]) <= kLargest)
                ++counts[(k % lanes) * binCount + binOf(q[k])];
    }
    for (; i < n; ++i)
        if (std::fabs(x[i]) <= kLargest)
            ++counts[binOf((x[i] - lo) / width)];
    std::vector<double> out(binCount);
    for (size_t b = 0; b < binCount; ++b) {
        uint64_t total = 0;
        for (size_t lane = 0; lane < lanes; ++lane)
            total += counts[lane * binCount + b];
        out[b] = static_cast<double>(total);
    }
    return out;
}

} // namespace

FrequencyDictionary Model::frequenciesOfCells(const std::vector<std::shared_ptr<Cell>>& cells) {
    FrequencyDictionary out;
    for (const auto& cell : cells) {
        if (!cell)
            continue;
        const auto& text = cell->data();
        if (!text.empty())
            ++out[text];
    }
    return out;
}

FrequencyDictionary Model::frequenciesOfColumn(const Column& column) {
    if (!context_)
        return {};
    // A read that fails counts nothing (the context counts the failure: see failedReads).
    {
        // Straight from the column's records, when it has no cell kept otherwise.
        store::PackedGroupTexts read;
        const auto straight = context_->readPackedGroupTexts(Cell::entityName, column.num(), false, read);
        if (straight.complete)
            return countTexts(read.texts);
        if (straight.error)
            return {};
    }
    store::FetchRequest r{"Cell", "\"colNum\" = ?", {store::Value(column.num())}, {}, 0};
    std::vector<store::Value> values;
    if (context_->fetchValues(r, "data", false, values))
        return {};
    std::vector<std::string_view> texts;
    texts.reserve(values.size());
    for (const auto& v : values)
        if (const auto* s = std::get_if<std::string>(&v))
            texts.emplace_back(*s);
    return countTexts(texts);
}

LevelLists Model::dictionary(const FrequencyDictionary& frequencies, uint64_t top) {
    return textlevels::kept(frequencies, top);
}

TopFrequencies Model::frequenciesOfCells(const std::vector<std::shared_ptr<Cell>>& cells, uint64_t top) {
    return textlevels::top(frequenciesOfCells(cells), top);
}

TopFrequencies Model::frequenciesOfColumn(const Column& column, uint64_t top) {
    return textlevels::top(frequenciesOfColumn(column), top);
}

namespace {

HistogramBins histogramOfExtent(const std::vector<double>& values, const foundation::FiniteExtent& extent,
                                uint64_t bins, const std::optional<std::array<double, 2>>& range,
                                bool percent, bool optimize) {
    HistogramBins out;
    out.fractions = percent;
    const size_t n = extent.count;
    if (n == 0)
        return out;
    double lo = extent.lo, hi = extent.hi;
    if (range) {
        lo = (*range)[0];
        hi = (*range)[1];
    }
    // A range that is not finite, or reversed, has no bins to divide; the values' own extremes do.
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) {
        lo = extent.lo;
        hi = extent.hi;
    }
    double count = static_cast<double>(std::max<uint64_t>(bins, 1));
    if (optimize) {
        const Snapped s = snap(lo, hi, n);
        lo = s.lo;
        hi = s.hi;
        count = s.count;
    }
    double width = (hi - lo) / count;
    if (!std::isfinite(width)) // the span itself overflows: divide the ends first
        width = hi / count - lo / count;
    const auto binCount = static_cast<size_t>(count);
    out.edges.reserve(binCount);
    for (size_t i = 0; i < binCount; ++i)
        out.edges.push_back(lo + static_cast<double>(i) * width);
    out.contents = binCounts(values, lo, width, count, binCount);
    if (percent)
        for (double& c : out.contents)
            c /= static_cast<double>(n);
    return out;
}

} // namespace

HistogramBins Model::histogramOfVector(const std::vector<double>& values, uint64_t bins,
                                       const std::optional<std::array<double, 2>>& range, bool percent,
                                       bool optimize) {
    return histogramOfExtent(values, foundation::finiteExtent(values), bins, range, percent, optimize);
}

HistogramBins Model::histogramOfVector(const std::vector<double>& values, uint64_t bins) {
    return histogramOfVector(values, bins, std::nullopt, false, true);
}

HistogramBins Model::histogramOfVector(const std::vector<double>& values, uint64_t bins,
                                       const foundation::FiniteExtent& extent) {
    return histogramOfExtent(values, extent, bins, std::nullopt, false, true);
}

std::variant<TopFrequencies, HistogramBins> Model::frequenciesOfColumnBuckets(const Column& column,
                                                                              uint64_t buckets) {
    const VariableType type = column.variableType();
    if (type == VariableType::Categorical || type == VariableType::Binary)
        return frequenciesOfColumn(column, buckets);
    std::optional<std::array<double, 2>> range;
    auto lo = cellreading::storedNumber(column.min()), hi = cellreading::storedNumber(column.max());
    if (lo && hi)
        range = std::array<double, 2>{*lo, *hi};
    return histogramOfVector(numericOfColumn(column), buckets, range, false, true);
}
