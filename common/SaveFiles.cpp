// The save dialog's road: the folder used last, the question before a replace, new files put in place
// once all are whole, and the message of a save that failed.
#include "common/SaveFiles.h"

#include "common/TextFormat.h"
#include "platform/foundation/FileWriting.h"
#include "platform/foundation/HomeFolder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Tr.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/FileDialogs.h"
#include "platform/ui/Environment.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using foundation::tr;

namespace savefiles {

namespace {

std::string curlyQuoted(const std::string& text) {
    return "\u201c" + text + "\u201d";
}

// Works byte by byte. The unsigned char parameter keeps bytes above 127 from reaching std::tolower
// as negative values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

void presentAlert(ui::ViewController& presenter, const std::string& title, const std::string& message) {
    auto alert = std::make_shared<ui::AlertController>(title, message, ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Default, {}});
    presenter.presentViewController(alert, true);
}

} // namespace

// Tries the remembered folder if it is still a directory, then the user's documents folder, then
// the home folder, and finally "/". Errors go into ec and are treated as "not a directory".
std::string startFolder(const char* key) {
    std::error_code ec;
    if (auto kept = foundation::UserDefaults::standard().object(key)) {
        const std::string& folder = kept->string();
        if (!folder.empty() && fs::is_directory(folder, ec))
            return folder;
    }
    std::string documents = ui::Environment::userDocumentsFolder();
    if (fs::is_directory(documents, ec))
        return documents;
    const std::string home = foundation::homeFolder();
    return home.empty() ? "/" : home;
}

void rememberFolder(const char* key, const std::string& folder) {
    foundation::UserDefaults::standard().set(key, foundation::Value(folder));
}

std::string failureMessage(const std::string& path, const std::error_code& ec) {
    return failureMessage(path, foundation::files::reasonOf(ec));
}

// For "/tmp/out/report.csv", the message names “report.csv” in “/tmp/out” and then the reason.
std::string failureMessage(const std::string& path, const std::string& reason) {
    const fs::path p(path);
    return formatText(tr("%@ could not be saved in %@: %@."),
                      {curlyQuoted(p.filename().string()), curlyQuoted(p.parent_path().string()), reason});
}

// Works in three passes: open every new file, then write every file, then commit every file. It
// returns the message of the first failure, or nothing if all succeed. If a commit fails after
// earlier commits have succeeded, those earlier files stay in place.
std::optional<std::string> writeAll(const std::vector<std::pair<std::string, Writer>>& files) {
    // Every new file first: a folder that takes no file, or a place taken by something that is not a
    // file, fails before anything is written.
    std::vector<std::unique_ptr<foundation::files::NewFile>> made;
    for (const auto& [path, write] : files) {
        std::error_code ec;
        // symlink_status lets a dangling link count as existing. is_regular_file then follows the
        // link, so only a link to a regular file gets through. A directory reports is_a_directory,
        // and anything else reports file_exists.
        if (fs::exists(fs::symlink_status(path, ec)) && !fs::is_regular_file(path, ec))
            return failureMessage(path,
                                  std::make_error_code(fs::is_directory(path, ec) ? std::errc::is_a_directory
                                                                                  : std::errc::file_exists));
        made.push_back(std::make_unique<foundation::files::NewFile>(path));
        if (!made.back()->isOpen())
            return failureMessage(path, made.back()->error());
    }
    for (size_t i = 0; i < files.size(); ++i) {
        std::error_code cause;
        // The writer gets the new file's write path, not the final path, and fills in cause.
        // isWritten judges its result.
        if (!made[i]->isWritten(files[i].second(made[i]->writePath(), cause), cause))
            return failureMessage(files[i].first, cause);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        if (!made[i]->commit(true, ec))
            return failureMessage(files[i].first, ec);
    }
    return std::nullopt;
}

void chooseSaveLocation(ui::ViewController& presenter, const std::string& baseName,
                        const std::vector<std::string>& extensions, const std::string& filterName,
                        std::function<void(const std::vector<std::string>& paths)> chosen) {
    // With no extensions there is no dialog, and chosen is never called.
    if (extensions.empty())
        return;
    host::FileDialogRequest request;
    request.title = tr("Save");
    request.folder = startFolder(kSaveFolderKey);
    request.proposedName = baseName + "." + extensions.front();
    request.filters = {{filterName, extensions}};
    // The presenter is held weakly, so an answer that arrives after the presenter is gone is
    // dropped.
    std::weak_ptr<ui::ViewController> weak = presenter.weak_from_this();
    host::FileDialogService::shared().chooseFileToSave(
        request, [weak, extensions, chosen = std::move(chosen)](std::optional<std::string> answer) {
            auto self = weak.lock();
            if (!answer || !self)
                return;
            fs::path base = fs::path(*answer).lexically_normal();
            // Case-insensitive, so "Report.CSV" with the extensions {csv, png} becomes the base
            // "Report" and the paths "Report.csv" and "Report.png". An extension that is not in
            // the list stays: "data.txt" becomes "data.txt.csv".
            const std::string extension = lower(base.extension().string());
            for (const auto& e : extensions)
                if (extension == "." + e)
                    base.replace_extension();
            std::vector<std::string> paths;
            std::vector<std::string> existing;
            for (const auto& e : extensions) {
                paths.push_back(base.string() + "." + e);
                std::error_code ec;
                if (fs::exists(paths.back(), ec))
                    existing.push_back(curlyQuoted(fs::path(paths.back()).filename().string()));
            }
            // The folder is remembered before the replace question, so it is kept even if the user
            // then cancels.
            rememberFolder(kSaveFolderKey, base.parent_path().string());
            if (existing.empty()) {
                chosen(paths);
                return;
            }
            const std::string folder = curlyQuoted(base.parent_path().string());
            // The plural message has room for two names, so it shows the first two existing files.
            const bool one = existing.size() == 1;
            auto alert = std::make_shared<ui::AlertController>(
                one ? tr("Replace Existing File?") : tr("Replace Existing Files?"),
                one ? formatText(tr("%@ already exists in %@. Replacing it overwrites its contents."),
                                 {existing[0], folder})
                    : formatText(
                          tr("%@ and %@ already exist in %@. Replacing them overwrites their contents."),
                          {existing[0], existing[1], folder}),
                ui::AlertControllerStyle::Alert);
            // Cancel has no handler, so chosen is not called.
            alert->addAction({tr("Cancel"), ui::AlertActionStyle::Cancel, {}});
            alert->addAction({tr("Replace"), ui::AlertActionStyle::Destructive,
                              [chosen, paths](const ui::AlertAction&) { chosen(paths); }});
            self->presentViewController(alert, true);
        });
}

void saveWithDialog(ui::ViewController& presenter, const std::string& baseName, const std::string& filterName,
                    std::vector<FileToSave> files,
                    std::function<void(const std::vector<std::string>&)> saved) {
    std::vector<std::string> extensions;
    // The extensions follow the order of files, so paths[i] from the dialog belongs to files[i].
    extensions.reserve(files.size());
    for (const auto& file : files)
        extensions.push_back(file.extension);
    std::weak_ptr<ui::ViewController> weak = presenter.weak_from_this();
    chooseSaveLocation(
        presenter, baseName, extensions, filterName,
        [weak, files = std::move(files), saved = std::move(saved)](const std::vector<std::string>& paths) {
            std::vector<std::pair<std::string, Writer>> writes;
            // Pairs the files with the paths only as far as the shorter of the two lists.
            for (size_t i = 0; i < files.size() && i < paths.size(); ++i)
                writes.emplace_back(paths[i], files[i].write);
            auto failure = writeAll(writes);
            if (failure) {
                // A failure is always logged. The alert appears only while the presenter still
                // exists, and saved is not called.
                foundation::log("Save failed: " + *failure);
                if (auto self = weak.lock())
                    presentAlert(*self, tr("Not Saved"), *failure);
                return;
            }
            // Only the first path is logged, even when several files were saved.
            foundation::log("Saved " + paths.front());
            if (saved)
                saved(paths);
        });
}

} // namespace savefiles
