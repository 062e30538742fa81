// Ascending order of doubles: the column statistics sort every column's numbers, and a radix sort does
// that in a few passes (QVStatistics::percentilesOfSorted then reads their percentiles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sorteddoubles {

// Sorts as std::sort does. By radix when no value is NaN and zero does not come with both signs (the
// only values that compare equal without being the same), so the result is the same bit for bit;
// otherwise by std::sort. True when the order is the only ascending one (no NaN, no zeros of both
// signs). `scratch` is working memory, kept by the caller for reuse.
bool sort(std::vector<double>& values, std::vector<std::uint64_t>& scratch);

// Sorts values with a weight each (how often a value comes, say) as `sort` orders the values, each
// weight staying with its value; for values that compare equal only when their bits are the same (no
// NaN, not zeros of both signs), where the order of equal values does not show. `scratch` as above.
void sortWeighted(std::vector<std::pair<double, std::uint32_t>>& values,
                  std::vector<std::pair<std::uint64_t, std::uint32_t>>& scratch);

} // namespace sorteddoubles
