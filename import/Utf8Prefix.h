// How much of a run of bytes is well-formed UTF-8: the delimited-text reader decodes that much and
// keeps the rest for the next chunk, and the side-by-side import checks its chunks with it.
#pragma once

#include <cstddef>

// Where the leading valid UTF-8 of [s, s + n) ends; `status` is 1 when all of it is valid, 0 when it
// ends in an incomplete sequence, -1 when an invalid sequence starts there.
std::size_t validUTF8Prefix(const unsigned char* s, std::size_t n, int* status);
