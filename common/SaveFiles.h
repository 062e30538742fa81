// Saving where the user chooses: the save dialog in the folder saved into last, a question before
// existing files are replaced, and every file written unnamed in its folder and put in its place once
// whole (foundation::files), so that a failed or killed save never leaves half a file where the user looks.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace savefiles {

// What writes one file whole at the path it is given (a new file's place); false when it could not, with
// the cause in `ec` where the writer knows it.
using Writer = std::function<bool(const std::string& path, std::error_code& ec)>;

struct FileToSave {
    std::string extension; // without the dot: "pdf"
    Writer write;
};

// The user-defaults keys of the folders used last.
inline constexpr const char* kOpenFolderKey = "lastOpenFolder";
inline constexpr const char* kSaveFolderKey = "lastSaveFolder";

// The folder kept under `key` while it is still a folder, else the user's documents folder (else home).
std::string startFolder(const char* key);
void rememberFolder(const char* key, const std::string& folder);

// Asks where to save, proposing `baseName` with the first extension, in the folder saved into last.
// The chosen name loses an extension that is one of `extensions`, and the files get one each, side by
// side. When any of them exists already, an alert asks before they are replaced. `chosen` hears the
// paths in the extensions' order (and the folder is remembered); after a cancel, nothing happens.
void chooseSaveLocation(ui::ViewController& presenter, const std::string& baseName,
                        const std::vector<std::string>& extensions, const std::string& filterName,
                        std::function<void(const std::vector<std::string>& paths)> chosen);

// Writes every file (a path and its writer) as a new unnamed file, then puts them all in place. On a
// failure no file is replaced, nothing is left, and the answer says which file and why.
std::optional<std::string> writeAll(const std::vector<std::pair<std::string, Writer>>& files);

// chooseSaveLocation, then writeAll; a failure is told in an alert ("Not Saved") over the presenter.
// `saved` hears the paths once every file is in place.
void saveWithDialog(ui::ViewController& presenter, const std::string& baseName, const std::string& filterName,
                    std::vector<FileToSave> files,
                    std::function<void(const std::vector<std::string>&)> saved = {});

// Why a file could not be saved, in the words the alerts use: "“name” could not be saved in “folder”:
// reason." (a full disk, a read-only disk or folder, the disk's input/output error said as such).
std::string failureMessage(const std::string& path, const std::error_code& ec);
// The same with the reason in words (a writer's own message).
std::string failureMessage(const std::string& path, const std::string& reason);

} // namespace savefiles
