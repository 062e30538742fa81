// Proposes the delimiter of a delimited text file from its first lines: the one that splits every one
// of them into the same number of fields, more than one. A file written with semicolons and decimal
// commas thus proposes the semicolon, not the comma that would cut each number in two.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The first of `candidates` (in order of preference) that splits each of the file's first lines into
// the same number of fields, above one; nothing when none does or the file cannot be read. Lines are
// read as the importer reads them (quotes, the text encoding); at most the first 64 KB are looked at.
std::optional<char32_t> proposeDelimiter(const std::string& path, const std::vector<char32_t>& candidates);
