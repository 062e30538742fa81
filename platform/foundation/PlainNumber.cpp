// Plain numbers read with fast_float, whose results are correctly rounded like the readers', and short
// decimals by one exact division.
#include "platform/foundation/PlainNumber.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fast_float/fast_float.h>
#include <limits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace foundation {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exact powers of ten, the divisors of a short decimal.
constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The characters of a text of one to eight bytes, the first in the lowest byte, zeros above.
uint64_t bytesOf(const char* p, size_t n) {
    if (n >= 4) {
        // Two overlapping loads of four.
        uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return uint64_t{low} | (uint64_t{high} << (8 * (n - 4)));
    }
    const auto at = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
    return at(0) | at(n / 2) | at(n - 1);
}

// The value of a decimal of one to eight characters (after its sign) read at once, without a branch
// that depends on where its separator stands: digits with at most one separator among them and at least
// one digit. NaN for any other characters.
double eightOrFewer(const char* p, size_t n, char separator) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    constexpr uint64_t kZeros = 0x3030303030303030; // '0' in every byte
    uint64_t bytes = bytesOf(p, n);
    // The first separator, dropped by moving the characters after it down by one; a second one stays
    // and fails the test of digits. The bytes above the text are zeros, never a separator.
    const uint64_t marks = bytes ^ (kOnes * static_cast<unsigned char>(separator));
    const uint64_t found = (marks - kOnes) & ~marks & kHighs;
    size_t after = 0;
    if (found != 0) {
        const auto at = static_cast<size_t>(std::countr_zero(found) / 8);
        const uint64_t below = (uint64_t{1} << (8 * at)) - 1;
        bytes = (bytes & below) | ((bytes >> 8) & ~below);
        after = n - 1 - at;
        --n;
    }
    if (n == 0)
        return kNone;
    // Moved up to fill eight characters behind leading '0's, then tested and read eight digits at once.
    const size_t pad = 8 * (8 - n);
    if (pad != 0)
        bytes = (bytes << pad) | (kZeros & ((uint64_t{1} << pad) - 1));
    if ((((bytes + 0x4646464646464646) | (bytes - kZeros)) & kHighs) != 0)
        return kNone;
    bytes -= kZeros;
    bytes = (bytes * 10) + (bytes >> 8);
    bytes = (((bytes & 0x000000FF000000FF) * (100 + (uint64_t{1000000} << 32))) +
             (((bytes >> 16) & 0x000000FF000000FF) * (1 + (uint64_t{10000} << 32)))) >>
            32;
    return static_cast<double>(static_cast<uint32_t>(bytes)) / kPowers[after];
}

// A short decimal ("-12.34"): its digits, at most 15, make a whole number m below 2^53, and it has at most
// 15 digits after the separator; m and 10^f are exact doubles, so m / 10^f is the correctly rounded value,
// the one fast_float gives. NaN for any other text.
double shortDecimal(std::string_view text, char separator, bool minus) {
    const char* p = text.data();
    const char* const last = p + text.size();
    // The sign without a branch on it: in a column of numbers either sign comes as often.
    const bool negative = p != last && *p == '-';
    if (negative & !minus)
        return kNone;
    p += negative;
    const auto n = static_cast<size_t>(last - p);
    double v = kNone;
    if (std::endian::native == std::endian::little && n >= 1 && n <= 8) {
        v = eightOrFewer(p, n, separator);
    } else {
        uint64_t m = 0;
        int digits = 0, after = -1; // digits after the separator; -1 before it
        for (; p != last; ++p) {
            const char c = *p;
            if (isDigit(c)) {
                m = m * 10 + static_cast<uint64_t>(c - '0');
                ++digits;
                if (after >= 0)
                    ++after;
            } else if (c == separator && after < 0) {
                after = 0;
            } else {
                return kNone;
            }
        }
        if (digits == 0 || digits > 15)
            return kNone;
        v = static_cast<double>(m) / kPowers[after > 0 ? after : 0];
    }
    return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ (uint64_t{negative} << 63));
}

// Any other plain text, through fast_float; apart, so that the short way above keeps a small frame.
[[gnu::noinline]] double longerPlainNumber(std::string_view text, const PlainNumberForm& form) {
    const char* const first = text.data();
    const char* const last = first + text.size();
    const char* p = first;
    if (*p == '-') {
        if (!form.minus)
            return kNone;
        ++p;
    }
    // fast_float also reads "inf", "nan" and a second '-': none of them is plain.
    if (p == last || !(isDigit(*p) || *p == form.separator))
        return kNone;
    const fast_float::parse_options options(
        form.exponent ? fast_float::chars_format::general : fast_float::chars_format::fixed, form.separator);
    double value = 0;
    const auto [end, ec] = fast_float::from_chars_advanced(first, last, value, options);
    if (ec != std::errc() || end != last || std::isinf(value))
        return kNone;
    if (value == 0) {
        // "0", "-0,0" are plain zeros; an underflow or a zero with an exponent is the reader's to judge.
        for (const char* c = p; c != last; ++c)
            if ((*c >= '1' && *c <= '9') || *c == 'e' || *c == 'E')
                return kNone;
    }
    return value;
}

} // namespace

double plainNumberOrNaN(std::string_view text, const PlainNumberForm& form) {
    if (text.empty() || form.separator == 0)
        return kNone;
    const double v = shortDecimal(text, form.separator, form.minus);
    return std::isnan(v) ? longerPlainNumber(text, form) : v;
}

std::optional<double> readPlainNumber(std::string_view text, const PlainNumberForm& form) {
    const double v = plainNumberOrNaN(text, form);
    if (std::isnan(v))
        return std::nullopt;
    return v;
}

bool mayHoldDigit(std::string_view text, bool localDigitsAreNd) {
    bool ascii = true;
    for (char c : text) {
        if (isDigit(c))
            return true;
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
    }
    if (ascii)
        return false;
    if (!localDigitsAreNd || text.size() > static_cast<size_t>(INT32_MAX))
        return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isdigit(c))
            return true;
    }
    return false;
}

} // namespace foundation
