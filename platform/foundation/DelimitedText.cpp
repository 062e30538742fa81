// The reader of delimited text held in memory, and the quoting of fields written.
#include "platform/foundation/DelimitedText.h"

namespace foundation {

// The delimiter is checked only when non-empty, since finding an empty string matches at 0 and
// would quote every field.
bool fieldNeedsQuotes(std::string_view field, std::string_view delimiter) {
    return field.find_first_of("\"\r\n") != std::string_view::npos ||
           (!delimiter.empty() && field.find(delimiter) != std::string_view::npos);
}

void appendQuotedField(std::string& out, std::string_view field) {
    out.reserve(out.size() + field.size() + 2);
    out += kQuote;
    for (std::size_t i = 0;;) {
        const std::size_t quote = nextQuote(field, i);
        out.append(field, i, quote == field.size() ? std::string_view::npos : quote + 1 - i);
        if (quote == field.size())
            break;
        out += kQuote;
        i = quote + 1;
    }
    out += kQuote;
}

std::vector<std::vector<std::string>> readDelimitedText(std::string_view text, char delimiter) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::string field;
    // Whether the current line has read anything, so that text ending in a lone "" or "," still
    // yields its last line.
    bool started = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kQuote && field.empty()) {
            // The quoted text, up to its closing quote or the end of the text.
            started = true;
            for (++i;;) {
                const size_t quote = nextQuote(text, i);
                field.append(text, i, quote - i);
                if (quote == text.size() || !doubledQuoteAt(text, quote)) {
                    // This leaves i on the closing quote, or at the end, and the loop's ++i steps
                    // past it.
                    i = quote;
                    break;
                }
                field += kQuote;
                i = quote + 2;
            }
        } else if (c == delimiter) {
            line.push_back(std::move(field));
            field.clear();
            started = true;
        } else if (c == '\r' || c == '\n') {
            // "\r\n" counts as one line break, not two.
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
