// Reads delimited text held in memory (a paste, a file read whole) into lines of fields, as spreadsheets
// write a block of cells: a field that starts with a quote runs to its closing quote and may hold the
// delimiter, line breaks and doubled quotes ("" for one); any other quote is a character of its field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// Lines end at "\n", "\r" or "\r\n"; an empty line is a line of one empty field, and a line break after
// the last line opens no other. Fields are kept as written: nothing is trimmed or read as a number. Text
// after a field's closing quote belongs to the field, and a quote left open runs to the end of the text.
std::vector<std::vector<std::string>> readDelimitedText(std::string_view text, char delimiter);

} // namespace foundation
