// Radix sort of doubles.
#include "stats/SortedDoubles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace sorteddoubles {

namespace {

// The bits of a double as an unsigned key in the same order: negatives flipped whole, positives with
// the sign bit set.
std::uint64_t key(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
}

double value(std::uint64_t key) {
    const std::uint64_t bits = (key >> 63) != 0 ? key & ~(std::uint64_t(1) << 63) : ~key;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

constexpr int kDigitBits = 11;
constexpr std::uint64_t kDigits = std::uint64_t(1) << kDigitBits;

// Least significant digit first, the items go from `from` to `to` and back, by the key `keyOf` gives each;
// answers where they ended, in order.
template <class Item, class KeyOf> Item* radixSort(Item* from, Item* to, std::size_t n, const KeyOf& keyOf) {
    std::vector<std::uint32_t> counts(kDigits);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(counts.begin(), counts.end(), 0u);
        for (std::size_t i = 0; i < n; ++i)
            ++counts[(keyOf(from[i]) >> shift) & (kDigits - 1)];
        // A digit that every key shares moves nothing.
        if (counts[(keyOf(from[0]) >> shift) & (kDigits - 1)] == n)
            continue;
        std::uint32_t sum = 0;
        for (auto& c : counts) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[counts[(keyOf(from[i]) >> shift) & (kDigits - 1)]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

} // namespace

bool sort(std::vector<double>& values, std::vector<std::uint64_t>& scratch) {
    const std::size_t n = values.size();
    bool negativeZero = false, positiveZero = false, nan = false;
    for (double v : values) {
        nan = nan || std::isnan(v);
        if (v == 0)
            (std::signbit(v) ? negativeZero : positiveZero) = true;
    }
    // Small lists, and those where equal values may differ in their bits, go the usual way.
    const bool unique = !nan && !(negativeZero && positiveZero);
    if (n < 256 || !unique) {
        std::sort(values.begin(), values.end());
        return unique;
    }
    scratch.resize(2 * n);
    std::uint64_t* const keys = scratch.data();
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = key(values[i]);
    const std::uint64_t* sorted = radixSort(keys, keys + n, n, [](std::uint64_t k) { return k; });
    for (std::size_t i = 0; i < n; ++i)
        values[i] = value(sorted[i]);
    return true;
}

void sortWeighted(std::vector<std::pair<double, std::uint32_t>>& values,
                  std::vector<std::pair<std::uint64_t, std::uint32_t>>& scratch) {
    const std::size_t n = values.size();
    if (n < 256) {
        std::sort(values.begin(), values.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return;
    }
    scratch.resize(2 * n);
    auto* const keys = scratch.data();
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = {key(values[i].first), values[i].second};
    const auto* sorted = radixSort(keys, keys + n, n, [](const auto& k) { return k.first; });
    for (std::size_t i = 0; i < n; ++i)
        values[i] = {value(sorted[i].first), sorted[i].second};
}

} // namespace sorteddoubles
