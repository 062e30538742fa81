// A whole file's bytes read or written in one call, for the tests that prepare and inspect files.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes = "") {
    std::ofstream(path, std::ios::binary) << bytes;
}
