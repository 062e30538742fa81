// A text of decimal digits alone, read digit by digit: the short whole numbers of a workbook (a shared
// string's index, a row's number, a date's serial) without the general reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace importdigits {

// The value of `text` when it is 1 to `maxDigits` digits and nothing else (maxDigits at most 18, so the
// value fits); nothing otherwise, for the caller's general reading.
inline std::optional<std::int64_t> plainDigits(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace importdigits
