// Calendar over ucal_*.
#include "platform/foundation/Calendar.h"

#include "platform/foundation/IcuText.h"
#include "platform/foundation/Locale.h"

#include <cmath>
#include <limits>
#include <unicode/ucal.h>

namespace foundation {
namespace {

// Quarter has no ICU field of its own, so it maps to the month and dateByAdding triples the
// amount. The final return is reached only by a value outside the enumerators.
UCalendarDateFields icuField(Calendar::Field field) {
    switch (field) {
    case Calendar::Field::Era:
        return UCAL_ERA;
    case Calendar::Field::Year:
        return UCAL_YEAR;
    case Calendar::Field::Month:
    case Calendar::Field::Quarter:
        return UCAL_MONTH;
    case Calendar::Field::Day:
        return UCAL_DATE;
    case Calendar::Field::Hour:
        return UCAL_HOUR_OF_DAY;
    case Calendar::Field::Minute:
        return UCAL_MINUTE;
    case Calendar::Field::Second:
        return UCAL_SECOND;
    case Calendar::Field::Weekday:
        return UCAL_DAY_OF_WEEK;
    case Calendar::Field::WeekdayOrdinal:
        return UCAL_DAY_OF_WEEK_IN_MONTH;
    case Calendar::Field::WeekOfMonth:
        return UCAL_WEEK_OF_MONTH;
    case Calendar::Field::WeekOfYear:
        return UCAL_WEEK_OF_YEAR;
    case Calendar::Field::YearForWeekOfYear:
        return UCAL_YEAR_WOY;
    }
    return UCAL_YEAR;
}

} // namespace

// An empty identifier and zone open the locale's own calendar in the local zone. Storing the type
// that was opened makes copies and reopenings ask for that calendar explicitly.
Calendar Calendar::current() {
    Calendar calendar("", "");
    calendar.identifier_ = calendar.identifier();
    return calendar;
}

// An empty zone is resolved to the local zone here and stored, so copies and later reopenings keep
// the zone as it was resolved.
Calendar::Calendar(const std::string& identifier, const std::string& timeZone)
    : identifier_(identifier), timeZone_(timeZone.empty() ? localTimeZone() : timeZone) {
    open();
}

Calendar::~Calendar() {
    if (calendar_ != nullptr)
        ucal_close(calendar_);
}

// A copy opens its own ICU calendar instead of sharing the handle, because each destructor closes
// its handle.
Calendar::Calendar(const Calendar& other) : identifier_(other.identifier_), timeZone_(other.timeZone_) {
    open();
}

Calendar& Calendar::operator=(const Calendar& other) {
    if (this == &other)
        return *this;
    identifier_ = other.identifier_;
    timeZone_ = other.timeZone_;
    open();
    return *this;
}

// Closes any earlier handle first, so reopening after assignment or setTimeZone does not leak it.
// The calendar type goes in as a locale keyword, e.g. "@calendar=gregorian". On failure the handle
// stays null; dateByAdding then answers nothing and identifier answers the stored name.
void Calendar::open() {
    if (calendar_ != nullptr)
        ucal_close(calendar_);
    std::string locale = currentLocale();
    if (!identifier_.empty())
        locale += "@calendar=" + identifier_;
    const std::u16string zone = icu::toUtf16(timeZone_);
    UErrorCode status = U_ZERO_ERROR;
    calendar_ = ucal_open(reinterpret_cast<const UChar*>(zone.data()), static_cast<int32_t>(zone.size()),
                          locale.c_str(), UCAL_DEFAULT, &status);
    if (U_FAILURE(status))
        calendar_ = nullptr;
}

std::string Calendar::identifier() const {
    if (calendar_ == nullptr)
        return identifier_;
    UErrorCode status = U_ZERO_ERROR;
    const char* type = ucal_getType(calendar_, &status);
    return U_SUCCESS(status) && type ? std::string(type) : identifier_;
}

void Calendar::setTimeZone(const std::string& timeZone) {
    timeZone_ = timeZone.empty() ? localTimeZone() : timeZone;
    open();
}

// seconds are ICU's milliseconds divided by 1000. Each call sets the instant afresh, so nothing
// from an earlier call carries over.
std::optional<double> Calendar::dateByAdding(Field field, std::int64_t amount, double seconds) const {
    if (calendar_ == nullptr || !std::isfinite(seconds))
        return std::nullopt;
    if (field == Field::Quarter) {
        // The quarter check comes before tripling, so the multiplication cannot overflow. After
        // that, ucal_add's 32-bit amount bounds every field: 1 quarter adds 3 months, while an
        // amount of 2^31 days gives nothing.
        if (amount > std::numeric_limits<std::int64_t>::max() / 3 ||
            amount < std::numeric_limits<std::int64_t>::min() / 3)
            return std::nullopt;
        amount *= 3;
    }
    if (amount > std::numeric_limits<int32_t>::max() || amount < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar_, seconds * 1000.0, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    ucal_add(calendar_, icuField(field), static_cast<int32_t>(amount), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    const UDate result = ucal_getMillis(calendar_, &status);
    // A failure at any step gives no date, rather than the unchanged or partly moved instant.
    if (U_FAILURE(status) || !std::isfinite(result))
        return std::nullopt;
    return result / 1000.0;
}

} // namespace foundation
