// The placeholder filler of every format text.
#include "platform/foundation/TextFormat.h"

namespace foundation {

std::string formatText(std::string_view format, std::initializer_list<std::string_view> texts) {
    std::string out;
    out.reserve(format.size());
    auto next = texts.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' as the very last character has no kind after it and is copied as written.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char kind = format[i + 1];
        if (kind == '%') {
            out += '%';
            ++i;
        } else if (kind == '@' || kind == 'd' || kind == 'u') {
            // A placeholder past the last text still skips both its characters, so "%@" with no
            // texts yields nothing in its place.
            if (next != texts.end())
                out += *next++;
            ++i;
        } else {
            // Only the '%' is written here; the character after it is copied on the next pass.
            out += '%';
        }
    }
    return out;
}

} // namespace foundation
