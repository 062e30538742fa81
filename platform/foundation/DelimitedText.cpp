// The reader of delimited text held in memory.
#include "platform/foundation/DelimitedText.h"

namespace foundation {

std::vector<std::vector<std::string>> readDelimitedText(std::string_view text, char delimiter) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::string field;
    bool quoted = false, started = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = true;
            started = true;
        } else if (c == delimiter) {
            line.push_back(std::move(field));
            field.clear();
            started = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            line.push_back(std::move(field));
            field.clear();
            lines.push_back(std::move(line));
            line.clear();
            started = false;
        } else {
            field += c;
            started = true;
        }
    }
    // The last line needs no line break after it.
    if (started || !field.empty()) {
        line.push_back(std::move(field));
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace foundation
