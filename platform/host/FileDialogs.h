// The file dialogs: choosing a file to open and a place to save one. The desktop window asks through
// Qt's file dialog (the desktop's own where a portal or platform theme offers one); the headless host
// shows a sheet where the path is typed; tests record the requests and answer them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}

namespace host {

struct FileTypeFilter {
    std::string name;                    // "Workspaces and data files"
    std::vector<std::string> extensions; // without the dot, lower case: "ov", "csv"
};

struct FileDialogRequest {
    std::string title;
    std::string folder;       // where the dialog starts
    std::string proposedName; // for a save: the file name offered, extension included
    std::vector<FileTypeFilter> filters;
};

// Called once on the main thread with the chosen file's absolute path, or nothing when the dialog was
// cancelled. A save dialog does not ask about replacing a file: its caller does, since it may write
// further files beside the chosen one.
using FileDialogAnswer = std::function<void(std::optional<std::string> path)>;

class FileDialogService {
  public:
    virtual ~FileDialogService() = default;
    // An existing file, among the filters' types.
    virtual void chooseFileToOpen(const FileDialogRequest& request, FileDialogAnswer answer) = 0;
    virtual void chooseFileToSave(const FileDialogRequest& request, FileDialogAnswer answer) = 0;

    // The dialogs of the host the app runs in: the desktop window installs Qt's; otherwise (headless)
    // the typed-path sheet. Tests put a fake in place. Main thread only.
    static FileDialogService& shared();
    // Null puts the typed-path sheet back.
    static void setShared(FileDialogService* service);
};

// Headless: a sheet over the front-most screen with the path in a text field, the proposed one (for a
// save) selected so that typing replaces it; a name without a folder is taken in the request's folder.
// Return or the bar's "Open" / "Save" answers; a path that cannot be the answer (no such file to open,
// no such folder to save in) is said on the sheet, which stays.
class TypedPathFileDialogService : public FileDialogService {
  public:
    void chooseFileToOpen(const FileDialogRequest& request, FileDialogAnswer answer) override;
    void chooseFileToSave(const FileDialogRequest& request, FileDialogAnswer answer) override;

  private:
    void present(const FileDialogRequest& request, bool save, FileDialogAnswer answer);
};

class RecordingFileDialogService : public FileDialogService {
  public:
    struct Asked {
        bool save = false;
        FileDialogRequest request;
    };
    std::vector<Asked> asked;
    // What every request is answered with (nothing: cancelled), at once.
    std::optional<std::string> answer;
    void chooseFileToOpen(const FileDialogRequest& request, FileDialogAnswer done) override {
        asked.push_back({false, request});
        done(answer);
    }
    void chooseFileToSave(const FileDialogRequest& request, FileDialogAnswer done) override {
        asked.push_back({true, request});
        done(answer);
    }
};

// Qt's file dialog, window-modal over the desktop window (a QWindow*); one at a time: a request while
// one is open is answered as cancelled. Needs a QApplication (Qt's widgets).
class QtFileDialogService : public FileDialogService {
  public:
    explicit QtFileDialogService(void* parentWindow);
    ~QtFileDialogService() override;
    void chooseFileToOpen(const FileDialogRequest& request, FileDialogAnswer answer) override;
    void chooseFileToSave(const FileDialogRequest& request, FileDialogAnswer answer) override;
    // The dialog while it is open (a QFileDialog*), for tests that type into it.
    void* openDialog() const;

  private:
    void ask(const FileDialogRequest& request, bool save, FileDialogAnswer answer);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Puts a dialog service in place for a scope, and the one before back after it.
class ScopedFileDialogService {
  public:
    explicit ScopedFileDialogService(FileDialogService& service);
    ~ScopedFileDialogService();
    ScopedFileDialogService(const ScopedFileDialogService&) = delete;
    ScopedFileDialogService& operator=(const ScopedFileDialogService&) = delete;

  private:
    FileDialogService* previous_;
};

} // namespace host
