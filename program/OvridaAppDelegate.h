// The application delegate: styles the bars and titles the tabs at launch, routes files handed over by
// other apps to the Workspaces screen, shows the store-error alert, and saves when the app ends.
#pragma once

#include "app/FileOperations.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

class FilesViewController;
class BrowseViewController;

class OvridaAppDelegate {
  public:
    using Options = std::map<std::string, std::string>;

    explicit OvridaAppDelegate(FileOperations& files = FileOperations::standard());
    ~OvridaAppDelegate();
    OvridaAppDelegate(const OvridaAppDelegate&) = delete;
    OvridaAppDelegate& operator=(const OvridaAppDelegate&) = delete;

    // The window whose root is the tab-bar controller (owned by the host).
    ui::Window* window() const { return window_; }
    void setWindow(ui::Window* window) { window_ = window; }

    // --- the life cycle
    // Styles the tab bar (white 0.95) and every navigation bar (white 0.9), titles the five tabs, and
    // removes the partial copies a crash left in the Inbox; from then on the window's title names the open
    // workspace ("name — Ovrida", "Ovrida" with none).
    bool applicationDidFinishLaunchingWithOptions();
    // Workspaces first; an "ov" file is opened as the workspace, anything else goes to the
    // create-workspace sheet. Never refuses.
    bool applicationOpenURL(const std::string& url, const Options& options);
    // Once: Browse's edits are settled, then the shared Model saves what changed.
    void applicationWillTerminate();
    void applicationWillResignActive() {}
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}
    void applicationDidBecomeActive() {}

    // --- files handed over (named on the command line, dropped on the window, opened with the app)
    // The file is copied into the documents folder's "Inbox" off the main thread, so that the user's
    // original is never moved or changed, then routed through applicationOpenURL once the app is not
    // busy. Hand-overs keep their order.
    void handOver(const std::string& path, const std::string& source);
    // Hand-overs copied or being copied that have not been routed yet.
    size_t pendingHandOvers() const { return pending_.size(); }
    // Whether a hand-over is still being copied.
    bool copyingHandOvers() const;
    // Busy: not launched or the Workspaces screen not loaded yet, something presented anywhere, or a tab
    // disabled (Browse editing, processing or exporting).
    bool isBusy() const;

    // --- the store-error alert
    // Makes showStoreErrorAlert the Model's store-error hook (from any thread; shown on the main thread).
    void installStoreErrorHandler();
    // "Error!" with the failure's message (the generic one when empty) over the front-most presented
    // controller; while one shows, further errors are only logged. After a save that failed because the
    // workspace's file was moved or deleted, it offers "Save Again" where the workspace can be saved
    // again under its name (FilesViewController::saveOpenWorkspaceAgain).
    void showStoreErrorAlert(const std::string& message = {}, bool afterMovedFile = false);

    // --- the tabs
    ui::TabBarController* tabBarController() const;
    FilesViewController* filesViewController() const;
    BrowseViewController* browseViewController() const;

    // Where a handed-over file is routed from: a copy in the documents folder's "Inbox" ("name-N.ext"
    // when the name is taken there), the path itself for a file already directly in the documents
    // folder or for a path that is not a readable regular file. The copy is made under a hidden name
    // (see temporaryCopyName) and takes its own name once whole, with the permission bits of the file
    // it copies. When it fails, or the path names nothing, nothing of it is left, `routed` is empty and
    // `problem` tells the user why.
    struct InboxCopy {
        std::string routed;
        std::string problem;
    };
    static InboxCopy copyIntoInbox(const std::string& path, const std::string& documents,
                                   FileOperations& files);
    // The hidden name of a copy into the Inbox that a process is making.
    static std::string temporaryCopyName(long pid, unsigned counter);
    // Removes from the Inbox the copies that a process which no longer runs left unfinished and the whole
    // copies no hand-over claims (see inboxcopies), then the Inbox itself when they were all it held (or
    // when it is empty and `emptyInboxToo`).
    static void removeStaleCopies(const std::string& documents, FileOperations& files, bool emptyInboxToo);

  private:
    // An alert with one "OK" of that style (or the actions given) over whatever is presented; null when
    // there is no window.
    std::shared_ptr<ui::AlertController>
    presentAlert(const std::string& title, const std::string& message,
                 ui::AlertActionStyle okStyle = ui::AlertActionStyle::Cancel,
                 std::vector<ui::AlertAction> actions = {});
    struct HandOver {
        std::string path;    // as given
        std::string routed;  // what applicationOpenURL gets, once copied
        std::string problem; // why the copy failed
        std::string source;
        bool ready = false;
    };
    void routePending();
    void updatePoll();
    void updateWindowTitle();

    FileOperations& files_;
    ui::Window* window_ = nullptr;
    bool launched_ = false;
    bool terminated_ = false;
    std::deque<std::shared_ptr<HandOver>> pending_;
    std::shared_ptr<dispatch::Queue> copies_;
    std::shared_ptr<dispatch::TimerSource> poll_;
    std::weak_ptr<ui::ViewController> storeAlert_;
    foundation::ObserverToken storeChanged_;
    // Cleared when the delegate goes: work finishing later on the main queue then does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
