// The one rule by which both workbook readers decide that a cell's number format shows a date.
#include "import/DateFormats.h"

#include <algorithm>

namespace workbook {
namespace {

// The text inside brackets that counts elapsed hours, minutes or seconds: one letter, repeated.
bool isElapsedTime(std::string_view inside) {
    if (inside.empty())
        return false;
    const char unit = static_cast<char>(inside.front() | 0x20);
    if (unit != 'h' && unit != 'm' && unit != 's')
        return false;
    return std::all_of(inside.begin(), inside.end(), [unit](char c) { return (c | 0x20) == unit; });
}

} // namespace

bool isBuiltInDateFormatId(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

bool isDateFormatCode(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        switch (code[i]) {
        case '"': // a literal text, to its closing quote
            i = std::min(code.find('"', i + 1), code.size());
            break;
        case '[': { // a colour, a condition, a locale, or an elapsed time ("[h]", "[mm]", "[ss]")
            const std::size_t close = std::min(code.find(']', i + 1), code.size());
            if (isElapsedTime(code.substr(i + 1, close - i - 1)))
                return true;
            i = close;
            break;
        }
        case '\\': // the next character is literal
        case '_':  // a space as wide as the next character
        case '*':  // the next character repeated to fill the cell
            ++i;
            break;
        case 'y':
        case 'Y':
        case 'm':
        case 'M':
        case 'd':
        case 'D':
        case 'h':
        case 'H':
        case 's':
        case 'S':
            return true;
        default:
            break;
        }
    }
    return false;
}

std::optional<int> formatIdForStyle(std::size_t styleIndex, const std::vector<int>& formatIdOfStyle) {
    if (styleIndex >= formatIdOfStyle.size())
        return std::nullopt;
    return formatIdOfStyle[styleIndex];
}

bool isDateFormatId(int id, const std::set<int>& customDateIds) {
    return isBuiltInDateFormatId(id) || customDateIds.count(id) > 0;
}

} // namespace workbook
