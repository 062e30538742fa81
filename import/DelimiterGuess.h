// Proposes the delimiter of a delimited text file from its first lines: the one that splits every one
// of them into the same number of fields, more than one. A file written with semicolons and decimal
// commas thus proposes the semicolon, not the comma that would cut each number in two, and its numbers
// then propose the decimal comma.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What a file's first lines propose: a delimiter, and whether their numbers are written with a decimal
// comma (never with the comma as delimiter).
struct TextProposal {
    std::optional<char32_t> delimiter;
    bool decimalComma = false;
};

// The first of `candidates` (in order of preference) that splits each of the file's first lines into
// the same number of fields, above one; nothing when none does or the file cannot be read. Lines are
// read as the importer reads them (quotes, the text encoding); at most the first 64 KB are looked at.
// The numbers are judged among the fields as that delimiter splits them, or with none the first
// candidate: a decimal comma where more of them are written as 1,5 (or 1.234,5) than as 1.5.
TextProposal proposeTextOptions(const std::string& path, const std::vector<char32_t>& candidates);
