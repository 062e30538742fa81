/*
 * Reads and writes number formatters, date formatters and calendars in keyed archives, and keeps a
 * process-wide registry of formatter kinds from other libraries. Encoding tries the calendar
 * formatter first, then each registered kind in registration order, and falls back to the plain
 * number formatter's settings. Decoding dispatches on the archived class name the same way.
 * Decoders report bad values through the coder's failure state, keep reading, and return null at
 * the end if anything failed. Registration and lookup share one mutex-guarded list.
 */
#include "plot/graph/CPTFormatterArchive.h"

#include "plot/foundation/CPTCalendarFormatter.h"

#include <cmath>
#include <mutex>
#include <vector>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::NumberFormatter;

namespace {

// One list of kinds behind a mutex, so registration from several threads cannot race a lookup.
struct FormatterRegistry {
    std::mutex mutex;
    std::vector<CPTFormatterClass> classes;
};

// A function-local static, built on first use, so registration from other libraries' static
// initializers never sees an unconstructed registry.
FormatterRegistry& formatterRegistry() {
    static FormatterRegistry registry;
    return registry;
}

// Returns a copy taken under the lock, so callers iterate and run a kind's callbacks without
// holding the mutex.
std::vector<CPTFormatterClass> registeredFormatters() {
    FormatterRegistry& r = formatterRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.classes;
}

// An absent key yields `missing` without failing. A present value must lie in -1...340, where -1
// means "not given"; 341 or -2 fails the coder and also yields `missing`.
int decodeDigits(KeyedUnarchiver& coder, std::string_view key, int missing) {
    if (!coder.containsValueForKey(key))
        return missing;
    const std::int64_t digits = coder.decodeIntegerForKey(key);
    if (digits < -1 || digits > 340) {
        coder.failWithError("\"" + std::string(key) + "\" is not a number of digits.");
        return missing;
    }
    return static_cast<int>(digits);
}

// A setting that reads -1 has not been given: it stays as the formatter's style makes it.
void setDigits(NumberFormatter& formatter, void (NumberFormatter::*set)(int), int digits) {
    // Zero is a real setting and is applied; only negative values are skipped.
    if (digits >= 0)
        (formatter.*set)(digits);
}

// The plain formatter's settings onto a formatter made with the archived style and locale.
void decodeSettings(KeyedUnarchiver& coder, NumberFormatter& formatter) {
    setDigits(
        formatter, &NumberFormatter::setMinimumIntegerDigits,
        decodeDigits(coder, "NSNumberFormatter.minimumIntegerDigits", formatter.minimumIntegerDigits()));
    setDigits(
        formatter, &NumberFormatter::setMinimumFractionDigits,
        decodeDigits(coder, "NSNumberFormatter.minimumFractionDigits", formatter.minimumFractionDigits()));
    setDigits(
        formatter, &NumberFormatter::setMaximumFractionDigits,
        decodeDigits(coder, "NSNumberFormatter.maximumFractionDigits", formatter.maximumFractionDigits()));
    // Significant digits only when they are used: setting them turns them on.
    const bool significant = coder.decodeBoolForKey("NSNumberFormatter.usesSignificantDigits");
    // When the flag is false or absent, the significant-digit keys are not read at all, even if
    // they were archived.
    if (significant) {
        // These default to -1 rather than the formatter's current value, so a missing key leaves
        // the style's own setting in place.
        setDigits(formatter, &NumberFormatter::setMinimumSignificantDigits,
                  decodeDigits(coder, "NSNumberFormatter.minimumSignificantDigits", -1));
        setDigits(formatter, &NumberFormatter::setMaximumSignificantDigits,
                  decodeDigits(coder, "NSNumberFormatter.maximumSignificantDigits", -1));
    }
    // This comes after the two setters above because setting a significant-digit count turns the
    // flag on; the last word here restores the archived flag.
    formatter.setUsesSignificantDigits(significant);
    if (coder.containsValueForKey("NSNumberFormatter.roundingMode")) {
        const std::int64_t mode = coder.decodeIntegerForKey("NSNumberFormatter.roundingMode");
        // Seven rounding modes, 0...6; an out-of-range value fails the coder and leaves the
        // formatter's rounding mode as it was.
        if (mode < 0 || mode > 6)
            coder.failWithError("\"NSNumberFormatter.roundingMode\" is not a rounding mode.");
        else
            formatter.setRoundingMode(static_cast<NumberFormatter::RoundingMode>(mode));
    }
}

std::shared_ptr<NumberFormatter> decodePlain(KeyedUnarchiver& coder) {
    const std::int64_t style = coder.decodeIntegerForKey("NSNumberFormatter.style");
    // Number styles 0...3 are accepted; anything else fails before a formatter is made.
    if (style < 0 || style > 3) {
        coder.failWithError("\"NSNumberFormatter.style\" is not a number style.");
        return nullptr;
    }
    std::shared_ptr<NumberFormatter> formatter;
    // With no archived locale, a default-constructed formatter is used instead of one built from
    // the style and locale.
    if (coder.containsValueForKey("NSNumberFormatter.locale"))
        formatter = std::make_shared<NumberFormatter>(static_cast<NumberFormatter::Style>(style),
                                                      coder.decodeStringForKey("NSNumberFormatter.locale"));
    else
        formatter = std::make_shared<NumberFormatter>();
    decodeSettings(coder, *formatter);
    // `failed()` covers every earlier read on this coder, so a bad digit count or rounding mode
    // also yields null here.
    return coder.failed() ? nullptr : formatter;
}

double decodeDate(KeyedUnarchiver& coder, std::string_view key) {
    const double date = coder.decodeDoubleForKey(key);
    // NaN or an infinity fails the coder, but the value is still returned; the caller's final
    // `failed()` check discards the formatter.
    if (!std::isfinite(date))
        coder.failWithError("\"" + std::string(key) + "\" is not a date.");
    return date;
}

std::shared_ptr<NumberFormatter> decodeCalendarFormatter(KeyedUnarchiver& coder) {
    // A plain start: the base formatter's archived settings are not read back.
    auto formatter = std::make_shared<CPTCalendarFormatter>(nullptr);
    formatter->setDateFormatter(CPTDecodeDateFormatter(coder, "CPTCalendarFormatter.dateFormatter"));
    if (coder.containsValueForKey("CPTCalendarFormatter.referenceDate"))
        formatter->setReferenceDate(decodeDate(coder, "CPTCalendarFormatter.referenceDate"));
    formatter->setReferenceCalendar(CPTDecodeCalendar(coder, "CPTCalendarFormatter.referenceCalendar"));
    const std::int64_t unit = coder.decodeIntegerForKey("CPTCalendarFormatter.referenceCalendarUnit");
    // A negative unit fails the coder yet is still cast and set; the null return below is what
    // keeps the formatter from being used.
    if (unit < 0)
        coder.failWithError("\"CPTCalendarFormatter.referenceCalendarUnit\" is not a calendar unit.");
    formatter->setReferenceCalendarUnit(static_cast<std::uint64_t>(unit));
    return coder.failed() ? nullptr : formatter;
}

} // namespace

void CPTRegisterFormatterClass(const CPTFormatterClass& formatterClass) {
    FormatterRegistry& r = formatterRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Names are compared exactly; the first registration of a name wins and later ones with the
    // same name are dropped.
    for (const CPTFormatterClass& known : r.classes)
        if (known.className == formatterClass.className)
            return;
    r.classes.push_back(formatterClass);
}

// All nine settings are written every time, including significant-digit counts when they are
// unused; the decoder only reads those back when the flag is true.
void CPTEncodeNumberFormatterSettings(KeyedArchiver& coder, const NumberFormatter& formatter) {
    coder.encodeInteger(static_cast<std::int64_t>(formatter.style()), "NSNumberFormatter.style");
    coder.encodeString(formatter.locale(), "NSNumberFormatter.locale");
    coder.encodeBool(formatter.usesSignificantDigits(), "NSNumberFormatter.usesSignificantDigits");
    coder.encodeInteger(formatter.minimumSignificantDigits(), "NSNumberFormatter.minimumSignificantDigits");
    coder.encodeInteger(formatter.maximumSignificantDigits(), "NSNumberFormatter.maximumSignificantDigits");
    coder.encodeInteger(formatter.minimumIntegerDigits(), "NSNumberFormatter.minimumIntegerDigits");
    coder.encodeInteger(formatter.minimumFractionDigits(), "NSNumberFormatter.minimumFractionDigits");
    coder.encodeInteger(formatter.maximumFractionDigits(), "NSNumberFormatter.maximumFractionDigits");
    coder.encodeInteger(static_cast<std::int64_t>(formatter.roundingMode()),
                        "NSNumberFormatter.roundingMode");
}

void CPTEncodeFormatter(KeyedArchiver& coder, const NumberFormatter* formatter, std::string_view key) {
    // A null formatter writes nothing under the key, so the decoder finds no object there.
    if (formatter == nullptr)
        return;
    // Checked before the registry, so a registered kind whose `matches` would accept a calendar
    // formatter never sees one.
    if (const auto* calendar = dynamic_cast<const CPTCalendarFormatter*>(formatter)) {
        // The formatter's address is passed as the shared object's identity; the writer lambda
        // runs only for an object not written before.
        coder.encodeSharedObject(formatter, "CPTCalendarFormatter", key, [calendar](KeyedArchiver& c) {
            CPTEncodeNumberFormatterSettings(c, *calendar);
            CPTEncodeDateFormatter(c, calendar->dateFormatter().get(), "CPTCalendarFormatter.dateFormatter");
            if (calendar->referenceDate())
                c.encodeDouble(*calendar->referenceDate(), "CPTCalendarFormatter.referenceDate");
            CPTEncodeCalendar(c, calendar->referenceCalendar(), "CPTCalendarFormatter.referenceCalendar");
            c.encodeInteger(static_cast<std::int64_t>(calendar->referenceCalendarUnit()),
                            "CPTCalendarFormatter.referenceCalendarUnit");
        });
        return;
    }
    // The first registered kind whose `matches` accepts the formatter writes it; the loop iterates
    // a copy, so registrations made meanwhile are not seen.
    for (const CPTFormatterClass& kind : registeredFormatters())
        if (kind.matches(*formatter)) {
            coder.encodeSharedObject(formatter, kind.className, key,
                                     [&kind, formatter](KeyedArchiver& c) { kind.encode(c, *formatter); });
            return;
        }
    coder.encodeSharedObject(formatter, "NSNumberFormatter", key, [formatter](KeyedArchiver& c) {
        CPTEncodeNumberFormatterSettings(c, *formatter);
    });
}

std::shared_ptr<NumberFormatter> CPTDecodeFormatter(KeyedUnarchiver& coder, std::string_view key) {
    return coder.decodeSharedObject<NumberFormatter>(
        key, {"NSNumberFormatter", "CPTCalendarFormatter", "CPTTimeFormatter"},
        [](KeyedUnarchiver& c) -> std::shared_ptr<NumberFormatter> {
            // The two built-in names are tried before the registry, so registering either name has
            // no effect on decoding.
            if (c.className() == "NSNumberFormatter")
                return decodePlain(c);
            if (c.className() == "CPTCalendarFormatter")
                return decodeCalendarFormatter(c);
            for (const CPTFormatterClass& kind : registeredFormatters())
                if (kind.className == c.className())
                    return kind.decode(c);
            // A name that passed the allowed-class list but has no decoder here fails the coder
            // and decodes as null.
            c.failWithError("The formatter class \"" + c.className() + "\" is not known here.");
            return nullptr;
        });
}

void CPTEncodeDateFormatter(KeyedArchiver& coder, const foundation::DateFormatter* formatter,
                            std::string_view key) {
    if (formatter == nullptr)
        return;
    coder.encodeObject("NSDateFormatter", key, [formatter](KeyedArchiver& c) {
        // A formatter with either a date or a time style is archived by its styles; the pattern is
        // written only when both are None.
        const bool styled = formatter->dateStyle() != foundation::DateFormatter::Style::None ||
                            formatter->timeStyle() != foundation::DateFormatter::Style::None;
        if (styled) {
            c.encodeInteger(static_cast<std::int64_t>(formatter->dateStyle()), "NSDateFormatter.dateStyle");
            c.encodeInteger(static_cast<std::int64_t>(formatter->timeStyle()), "NSDateFormatter.timeStyle");
        } else {
            c.encodeString(formatter->pattern(), "NSDateFormatter.pattern");
        }
        c.encodeString(formatter->locale(), "NSDateFormatter.locale");
        c.encodeString(formatter->timeZone(), "NSDateFormatter.timeZone");
    });
}

std::shared_ptr<foundation::DateFormatter> CPTDecodeDateFormatter(KeyedUnarchiver& coder,
                                                                  std::string_view key) {
    auto nested = coder.decodeObjectForKey(key, {"NSDateFormatter"});
    // An absent key, or one holding another class, gives null with no pattern or style read.
    if (!nested)
        return nullptr;
    const std::string locale = nested->decodeStringForKey("NSDateFormatter.locale");
    const std::string zone = nested->decodeStringForKey("NSDateFormatter.timeZone");
    // The presence of a pattern decides the form; the style keys are not read when it is there.
    if (nested->containsValueForKey("NSDateFormatter.pattern"))
        return std::make_shared<foundation::DateFormatter>(foundation::DateFormatter::fromPattern(
            nested->decodeStringForKey("NSDateFormatter.pattern"), locale, zone));
    const std::int64_t date = nested->decodeIntegerForKey("NSDateFormatter.dateStyle");
    const std::int64_t time = nested->decodeIntegerForKey("NSDateFormatter.timeStyle");
    // Styles 0...4 are accepted; the error names the outer key, not the nested one.
    if (date < 0 || date > 4 || time < 0 || time > 4) {
        coder.failWithError("\"" + std::string(key) + "\" has a date style that does not exist.");
        return nullptr;
    }
    if (coder.failed())
        return nullptr;
    return std::make_shared<foundation::DateFormatter>(static_cast<foundation::DateFormatter::Style>(date),
                                                       static_cast<foundation::DateFormatter::Style>(time),
                                                       locale, zone);
}

void CPTEncodeCalendar(KeyedArchiver& coder, const std::optional<foundation::Calendar>& calendar,
                       std::string_view key) {
    // An empty optional writes nothing, which `CPTDecodeCalendar` reads back as an empty optional.
    if (!calendar)
        return;
    coder.encodeObject("NSCalendar", key, [&calendar](KeyedArchiver& c) {
        c.encodeString(calendar->identifier(), "NSCalendar.identifier");
        c.encodeString(calendar->timeZone(), "NSCalendar.timeZone");
    });
}

std::optional<foundation::Calendar> CPTDecodeCalendar(KeyedUnarchiver& coder, std::string_view key) {
    auto nested = coder.decodeObjectForKey(key, {"NSCalendar"});
    if (!nested)
        return std::nullopt;
    const std::string identifier = nested->decodeStringForKey("NSCalendar.identifier");
    const std::string zone = nested->decodeStringForKey("NSCalendar.timeZone");
    // Any failure on the coder so far, not just from these two reads, gives an empty optional.
    if (coder.failed())
        return std::nullopt;
    return foundation::Calendar(identifier, zone);
}
