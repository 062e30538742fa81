// Ascending order of doubles, and the percentiles of values already in that order: the column
// statistics sort every column's numbers, and a radix sort does that in a few passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sorteddoubles {

// Sorts as std::sort does. By radix when no value is NaN and zero does not come with both signs (the
// only values that compare equal without being the same), so the result is the same bit for bit;
// otherwise by std::sort. True when the order is the only ascending one (no NaN, no zeros of both
// signs). `scratch` is working memory, kept by the caller for reuse.
bool sort(std::vector<double>& values, std::vector<std::uint64_t>& scratch);

// The percentiles (0-100) of values sorted in ascending order (NaN, if any, last), as
// QVStatistics::percentiles gives them for the same values in any order.
std::map<double, double> percentilesOfSorted(const std::vector<double>& requested,
                                             const std::vector<double>& sorted);

} // namespace sorteddoubles
