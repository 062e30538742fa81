// What is said of values that a number or date variable cannot read: before its type is changed to one
// that cannot read some of them, and when such a value is typed or pasted into it.
#pragma once

#include "common/TextFormat.h"
#include "model/Codes.h"
#include "platform/foundation/Tr.h"

#include <cstdint>
#include <string>

namespace unreadable {

// "a number with the decimal point “.”", "dates": what the type reads values as.
inline std::string readAs(VariableType type, const std::string& decimalPoint, bool plural) {
    using foundation::tr;
    if (type == VariableType::Date)
        return plural ? tr("dates") : tr("a date");
    return formatText(plural ? tr("numbers with the decimal point “%@”")
                             : tr("a number with the decimal point “%@”"),
                      {decimalPoint});
}

// The question before a variable of `values` values, `count` of them unreadable (the first `first`),
// becomes of the type.
inline std::string typeChangeMessage(int64_t count, int64_t values, const std::string& first,
                                     VariableType type, const std::string& decimalPoint) {
    using foundation::tr;
    if (count == 1)
        return formatText(tr("1 of its %@ values cannot be read as %@: “%@”. It stays as it is, but every "
                             "statistic leaves it out."),
                          {std::to_string(values), readAs(type, decimalPoint, false), first});
    return formatText(
        tr("%@ of its %@ values cannot be read as %@, such as “%@”. They stay as they are, but "
           "every statistic leaves them out."),
        {std::to_string(count), std::to_string(values), readAs(type, decimalPoint, true), first});
}

// The word after a value typed (or pasted) into the variable `name` that its type cannot read.
inline std::string entryMessage(const std::string& value, const std::string& name, VariableType type,
                                const std::string& decimalPoint, bool pasted) {
    using foundation::tr;
    return formatText(pasted ? tr("“%@” in “%@” cannot be read as %@. It is kept as pasted, but every "
                                  "statistic leaves it out.")
                             : tr("“%@” in “%@” cannot be read as %@. It is kept as typed, but every "
                                  "statistic leaves it out."),
                      {value, name, readAs(type, decimalPoint, false)});
}

// The same after a paste of `count` such values, the first `value` in `name`.
inline std::string pasteMessage(int64_t count, const std::string& value, const std::string& name,
                                VariableType type, const std::string& decimalPoint) {
    using foundation::tr;
    if (count == 1)
        return entryMessage(value, name, type, decimalPoint, true);
    return formatText(
        tr("%@ pasted values cannot be read as the numbers or dates of their variables, such as "
           "“%@” in “%@”, which is not %@. They are kept as pasted, but every statistic leaves "
           "them out."),
        {std::to_string(count), value, name, readAs(type, decimalPoint, false)});
}

} // namespace unreadable
