// The names in a folder, for tests that check what a write left beside its file.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Every name in the folder, hidden ones included, sorted.
inline std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
