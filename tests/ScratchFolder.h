// A folder of this test process for what its cases write and look at (pictures, PDF pages, workbooks),
// made at its first use in the temporary folder and removed as the process ends: ctest runs each case in
// a process of its own, side by side, and a run leaves nothing behind.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace scratchfolder {

// Empty when no folder could be made.
inline const std::string& processFolder() {
    struct Folder {
        std::string path;
        pid_t owner = ::getpid();
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "ovrida-test-XXXXXX").string();
            if (::mkdtemp(pattern.data()))
                path = pattern;
        }
        // Not a forked child's to remove.
        ~Folder() {
            std::error_code ec;
            if (!path.empty() && ::getpid() == owner)
                std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

// A file of that name in the folder.
inline std::string path(const std::string& name) {
    return (std::filesystem::path(processFolder()) / name).string();
}

} // namespace scratchfolder
