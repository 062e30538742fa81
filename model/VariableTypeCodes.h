#pragma once
// The codes a column's type is stored as (the Column entity's type); a column not typed yet has no code,
// which counts as 0.
#include <cstdint>

namespace variable_type {
inline constexpr int64_t kUnknown = 0;
inline constexpr int64_t kCategorical = 1;
inline constexpr int64_t kBinary = 2;
inline constexpr int64_t kNumeric = 3;
inline constexpr int64_t kDate = 4;
} // namespace variable_type
