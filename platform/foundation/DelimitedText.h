// Delimited text and its quoting, as every reader and writer of it here takes it: a field that starts
// with a quote runs to its closing quote and may hold the delimiter, line breaks and doubled quotes ("" for
// one). The readers differ in what they make of the rest (spaces, a stray quote, a quote left open), and
// the writers in what they take for a line break, but the quotes mean the same to all of them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

inline constexpr char kQuote = '"';

// Inside a quoted field: where the next quote lies from `from` on (the text's size when none does).
inline std::size_t nextQuote(std::string_view text, std::size_t from) {
    if (from >= text.size())
        return text.size();
    const void* at = std::memchr(text.data() + from, kQuote, text.size() - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : text.size();
}

// Whether the quote at `at` inside a quoted field is the first of two, which stand for one quote of the
// field's text; any other quote ends the field.
inline bool doubledQuoteAt(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && text[at + 1] == kQuote;
}

// Whether a field must be written between quotes to be read back as one field: it holds the delimiter, a
// quote or a line break ("\r" or "\n").
bool fieldNeedsQuotes(std::string_view field, std::string_view delimiter);

// Appends the field between quotes, each quote in it doubled.
void appendQuotedField(std::string& out, std::string_view field);

// Reads delimited text held in memory (a paste, a file read whole) into lines of fields, as spreadsheets
// write a block of cells: a quote that does not start a field is a character of its field. Lines end at
// "\n", "\r" or "\r\n"; an empty line is a line of one empty field, and a line break after the last line
// opens no other. Fields are kept as written: nothing is trimmed or read as a number. Text after a
// field's closing quote belongs to the field, and a quote left open runs to the end of the text.
std::vector<std::vector<std::string>> readDelimitedText(std::string_view text, char delimiter);

} // namespace foundation
