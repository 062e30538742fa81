// NumberFormatter over unum_*: whole-text parsing and formatting in one locale.
#include "platform/foundation/NumberFormatter.h"

#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <unicode/uchar.h>
#include <unicode/unum.h>
#include <unicode/utf16.h>

namespace foundation {
namespace {

// Wraps one ICU UNumberFormat handle per object. The constructor opens it in the requested style
// and locale, and the setters and getters pass straight through to unum attributes. parseWhole,
// format and formatDecimal convert between UTF-8 and ICU's UTF-16 around the unum calls. plainForm
// and localDigitsAreNd check the handle's symbols and a few sample readings to tell when the
// locale reads numbers the way the plain reader does. decimalReadingOf caches one such answer per
// locale id for the life of the process.
UNumberFormatStyle icuStyle(NumberFormatter::Style style) {
    switch (style) {
    case NumberFormatter::Style::Decimal:
        return UNUM_DECIMAL;
    case NumberFormatter::Style::Percent:
        return UNUM_PERCENT;
    case NumberFormatter::Style::Currency:
        return UNUM_CURRENCY;
    case NumberFormatter::Style::Scientific:
        return UNUM_SCIENTIFIC;
    }
    // Reached only for a value outside the four enumerators; it falls back to the decimal style.
    return UNUM_DECIMAL;
}

// Fetches one symbol into a 32-unit buffer. Any ICU failure, including a symbol too long for the
// buffer, yields empty text, and empty text matches no symbol that plainForm or localDigitsAreNd
// expects.
std::u16string symbol(const UNumberFormat* format, UNumberFormatSymbol which) {
    UChar buffer[32];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_getSymbol(format, which, buffer, 32, &status);
    if (U_FAILURE(status))
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length));
}

// Indexed by digit value, so kDigitSymbols[d] names ICU's symbol for digit d.
const UNumberFormatSymbol kDigitSymbols[10] = {
    UNUM_ZERO_DIGIT_SYMBOL,  UNUM_ONE_DIGIT_SYMBOL,  UNUM_TWO_DIGIT_SYMBOL, UNUM_THREE_DIGIT_SYMBOL,
    UNUM_FOUR_DIGIT_SYMBOL,  UNUM_FIVE_DIGIT_SYMBOL, UNUM_SIX_DIGIT_SYMBOL, UNUM_SEVEN_DIGIT_SYMBOL,
    UNUM_EIGHT_DIGIT_SYMBOL, UNUM_NINE_DIGIT_SYMBOL,
};

} // namespace

NumberFormatter::NumberFormatter() : NumberFormatter(Style::Decimal, currentLocale()) {}

NumberFormatter::NumberFormatter(Style style, const std::string& localeId)
    : style_(style), locale_(localeId) {
    UErrorCode status = U_ZERO_ERROR;
    format_ = unum_open(icuStyle(style), nullptr, 0, localeId.c_str(), nullptr, &status);
    if (U_FAILURE(status) || format_ == nullptr) {
        status = U_ZERO_ERROR;
        // The second open uses the empty locale id, which ICU resolves to its root locale data.
        format_ = unum_open(icuStyle(style), nullptr, 0, "", nullptr, &status);
    }
}

NumberFormatter::~NumberFormatter() {
    if (format_ != nullptr)
        unum_close(format_);
}

void NumberFormatter::setLenient(bool lenient) {
    unum_setAttribute(format_, UNUM_LENIENT_PARSE, lenient ? 1 : 0);
}

bool NumberFormatter::usesSignificantDigits() const {
    return unum_getAttribute(format_, UNUM_SIGNIFICANT_DIGITS_USED) != 0;
}

void NumberFormatter::setUsesSignificantDigits(bool on) {
    unum_setAttribute(format_, UNUM_SIGNIFICANT_DIGITS_USED, on ? 1 : 0);
}

int NumberFormatter::minimumSignificantDigits() const {
    return unum_getAttribute(format_, UNUM_MIN_SIGNIFICANT_DIGITS);
}

void NumberFormatter::setMinimumSignificantDigits(int digits) {
    unum_setAttribute(format_, UNUM_MIN_SIGNIFICANT_DIGITS, digits);
}

int NumberFormatter::maximumSignificantDigits() const {
    return unum_getAttribute(format_, UNUM_MAX_SIGNIFICANT_DIGITS);
}

void NumberFormatter::setMaximumSignificantDigits(int digits) {
    unum_setAttribute(format_, UNUM_MAX_SIGNIFICANT_DIGITS, digits);
}

int NumberFormatter::minimumIntegerDigits() const {
    return unum_getAttribute(format_, UNUM_MIN_INTEGER_DIGITS);
}

void NumberFormatter::setMinimumIntegerDigits(int digits) {
    unum_setAttribute(format_, UNUM_MIN_INTEGER_DIGITS, digits);
}

int NumberFormatter::minimumFractionDigits() const {
    return unum_getAttribute(format_, UNUM_MIN_FRACTION_DIGITS);
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
    unum_setAttribute(format_, UNUM_MIN_FRACTION_DIGITS, digits);
}

int NumberFormatter::maximumFractionDigits() const {
    return unum_getAttribute(format_, UNUM_MAX_FRACTION_DIGITS);
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    unum_setAttribute(format_, UNUM_MAX_FRACTION_DIGITS, digits);
}

NumberFormatter::RoundingMode NumberFormatter::roundingMode() const {
    return static_cast<RoundingMode>(unum_getAttribute(format_, UNUM_ROUNDING_MODE));
}

void NumberFormatter::setRoundingMode(RoundingMode mode) {
    // The platform's numbers are ICU's (UNUM_ROUND_CEILING 0 ... UNUM_ROUND_HALFUP 6).
    unum_setAttribute(format_, UNUM_ROUNDING_MODE, static_cast<int32_t>(mode));
}

std::optional<double> NumberFormatter::parseWhole(std::string_view text) const {
    if (text.empty())
        return std::nullopt;
    // Cells are short; a thread-local buffer keeps the per-cell conversion free of allocation.
    thread_local std::u16string buffer;
    icu::toUtf16(text, buffer);
    return parseWhole(std::u16string_view(buffer));
}

std::optional<double> NumberFormatter::parseWhole(std::u16string_view text) const {
    if (text.empty() || format_ == nullptr)
        return std::nullopt;
    int32_t position = 0;
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(text.size());
    double value =
        unum_parseDouble(format_, reinterpret_cast<const UChar*>(text.data()), length, &position, &status);
    // ICU stops at the first character it cannot use and reports its index in position. For "12x",
    // position ends at 2 of 3, so nothing is returned. A NaN or an infinity is also rejected here.
    if (U_FAILURE(status) || position != length || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string NumberFormatter::format(double value) const {
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unum_formatDouble(format_, value, buffer, 128, nullptr, &status);
    // When the first buffer is too small, ICU still returns the full length needed. The retry
    // allocates that length plus one unit for the terminator.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::u16string big(static_cast<size_t>(length) + 1, u'\0');
        status = U_ZERO_ERROR;
        length = unum_formatDouble(format_, value, reinterpret_cast<UChar*>(big.data()),
                                   static_cast<int32_t>(big.size()), nullptr, &status);
        return U_SUCCESS(status) ? icu::toUtf8(reinterpret_cast<const UChar*>(big.data()), length)
                                 : std::string();
    }
    return U_SUCCESS(status) ? icu::toUtf8(buffer, length) : std::string();
}

std::string NumberFormatter::formatDecimal(const Decimal& value) const {
    // A NaN decimal goes through the double path, so it gets the same text as a double NaN.
    if (value.isNaN())
        return format(std::numeric_limits<double>::quiet_NaN());
    // The value reaches ICU as a digit string, so all of its digits take part in rounding rather
    // than a double's nearest value.
    const std::string digits = value.toString();
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unum_formatDecimal(format_, digits.c_str(), static_cast<int32_t>(digits.size()), buffer,
                                        128, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::u16string big(static_cast<size_t>(length) + 1, u'\0');
        status = U_ZERO_ERROR;
        length = unum_formatDecimal(format_, digits.c_str(), static_cast<int32_t>(digits.size()),
                                    reinterpret_cast<UChar*>(big.data()), static_cast<int32_t>(big.size()),
                                    nullptr, &status);
        return U_SUCCESS(status) ? icu::toUtf8(reinterpret_cast<const UChar*>(big.data()), length)
                                 : std::string();
    }
    return U_SUCCESS(status) ? icu::toUtf8(buffer, length) : std::string();
}

std::optional<std::string> NumberFormatter::stringForObjectValue(const Value& value) const {
    switch (value.kind()) {
    case Value::Kind::Decimal:
    case Value::Kind::Integer:
    case Value::Kind::Unsigned:
        // Integer kinds also go through Decimal, so 64-bit values above 2^53 keep every digit that
        // a double would drop.
        return formatDecimal(value.toDecimal());
    case Value::Kind::Double:
        return format(value.toDouble());
    default:
        return std::nullopt;
    }
}

std::string NumberFormatter::decimalSeparator() const {
    UChar buffer[16];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unum_getSymbol(format_, UNUM_DECIMAL_SEPARATOR_SYMBOL, buffer, 16, &status);
    // If ICU cannot report the separator, a period is returned.
    return U_SUCCESS(status) ? icu::toUtf8(buffer, length) : std::string(".");
}

PlainNumberForm NumberFormatter::plainForm() const {
    PlainNumberForm none;
    // Only the decimal style qualifies; percent, currency and scientific readers get the empty
    // form.
    if (format_ == nullptr || style_ != Style::Decimal)
        return none;
    // Each digit symbol must be exactly the ASCII digit: digit 3 must be u"3". Any other digit set
    // disqualifies the whole form.
    for (int d = 0; d < 10; ++d)
        if (symbol(format_, kDigitSymbols[d]) != std::u16string(1, static_cast<char16_t>(u'0' + d)))
            return none;
    const std::u16string separator = symbol(format_, UNUM_DECIMAL_SEPARATOR_SYMBOL);
    if (separator != u"." && separator != u",")
        return none;
    PlainNumberForm form;
    // Taking [0] is sound here because the separator is one of two one-character strings.
    form.separator = static_cast<char>(separator[0]);
    const std::string sep(1, form.separator);
    // The reader must agree with the plain reading on samples of each part it is trusted with.
    auto agrees = [this](const std::string& text, double expected) {
        const auto v = parseWhole(std::string_view(text));
        // The sign check separates -0 from 0, which the "-0" sample below relies on, since -0.0 ==
        // 0.0 compares true.
        return v && *v == expected && std::signbit(*v) == std::signbit(expected);
    };
    // The samples cover a fraction, a leading separator, a trailing separator, leading zeros, a
    // zero, and a 30-digit integer that must read to the same double as the literal. Any
    // disagreement drops the separator along with every other part.
    if (!agrees("1" + sep + "5", 1.5) || !agrees(sep + "25", 0.25) || !agrees("5" + sep, 5) ||
        !agrees("007", 7) || !agrees("0" + sep + "0", 0) ||
        !agrees("123456789012345678901234567890", 123456789012345678901234567890.0))
        return none;
    // The minus part needs both the '-' symbol and correct readings of a signed fraction, negative
    // zero and a bare signed fraction.
    form.minus = symbol(format_, UNUM_MINUS_SIGN_SYMBOL) == u"-" && agrees("-2" + sep + "5", -2.5) &&
                 agrees("-0", -0.0) && agrees("-" + sep + "5", -0.5);
    // The exponent part is accepted only when the minus part was, because the "-1e-5" sample needs
    // a leading minus. Both cases of the exponent letter must read the same way.
    form.exponent = form.minus && symbol(format_, UNUM_EXPONENTIAL_SYMBOL) == u"E" &&
                    symbol(format_, UNUM_PLUS_SIGN_SYMBOL) == u"+" && agrees("1E5", 1e5) &&
                    agrees("1e5", 1e5) && agrees("2" + sep + "5e+3", 2500) && agrees("25e-1", 2.5) &&
                    agrees("-1e-5", -1e-5);
    return form;
}

bool NumberFormatter::localDigitsAreNd() const {
    if (format_ == nullptr)
        return true;
    for (UNumberFormatSymbol which : kDigitSymbols) {
        const std::u16string digit = symbol(format_, which);
        if (digit.empty())
            return false;
        const auto* units = reinterpret_cast<const UChar*>(digit.data());
        const auto length = static_cast<int32_t>(digit.size());
        int32_t i = 0;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        // U16_NEXT joins a surrogate pair, so a digit outside the BMP counts as one character. If
        // i stops short of length, the symbol holds more than one code point.
        if (i != length || !u_isdigit(c))
            return false;
    }
    return true;
}

const NumberFormatter::DecimalReading& NumberFormatter::decimalReadingOf(const std::string& localeId) {
    struct Entry {
        std::once_flag once;
        DecimalReading reading;
    };
    static std::mutex mutex;
    // Never destroyed: a worker may still ask while the process exits.
    static auto* entries = new std::map<std::string, std::unique_ptr<Entry>>();
    Entry* entry = nullptr;
    {
        std::lock_guard lock(mutex);
        // operator[] inserts a null slot the first time an id is asked for. The mutex guards only
        // the map, so different locales are worked out in parallel, while a second caller for the
        // same id waits in call_once.
        auto& slot = (*entries)[localeId];
        if (!slot)
            slot = std::make_unique<Entry>();
        entry = slot.get();
    }
    std::call_once(entry->once, [&] {
        const NumberFormatter reader(Style::Decimal, localeId);
        entry->reading = {reader.decimalSeparator(), reader.plainForm()};
    });
    // The reference stays valid for the process, because each Entry sits behind a unique_ptr in a
    // map that is never erased or destroyed.
    return entry->reading;
}

} // namespace foundation
