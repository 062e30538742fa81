// The application delegate's launch, hand-over routing, store-error alert and termination.
#include "program/OvridaAppDelegate.h"

#include "app/BrowseViewController.h"
#include "app/FilesViewController.h"
#include "app/InboxCopies.h"
#include "app/WriteFailure.h"
#include "model/Model.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TemporaryNames.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "platform/ui/Environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <filesystem>

namespace fs = std::filesystem;
using foundation::tr;

namespace {

constexpr double kPollInterval = 0.25;
constexpr const char* kCopyPrefix = ".ovrida-copy-";
std::atomic<unsigned> copyCounter{0};

std::string describe(const OvridaAppDelegate::Options& options) {
    std::string text = "{\n";
    for (const auto& [key, value] : options)
        text += "    " + key + " = \"" + value + "\";\n";
    return text + "}";
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

} // namespace

OvridaAppDelegate::OvridaAppDelegate(FileOperations& files)
    : files_(files), copies_(dispatch::makeSerialQueue("hand-over copies")) {}

OvridaAppDelegate::~OvridaAppDelegate() {
    *alive_ = false;
    if (poll_)
        poll_->cancel();
}

ui::TabBarController* OvridaAppDelegate::tabBarController() const {
    return window_ ? dynamic_cast<ui::TabBarController*>(window_->rootViewController()) : nullptr;
}

FilesViewController* OvridaAppDelegate::filesViewController() const {
    ui::TabBarController* tabs = tabBarController();
    if (!tabs || tabs->viewControllers().empty())
        return nullptr;
    return dynamic_cast<FilesViewController*>(tabs->viewControllers()[0].get());
}

BrowseViewController* OvridaAppDelegate::browseViewController() const {
    ui::TabBarController* tabs = tabBarController();
    if (!tabs || tabs->viewControllers().size() < 2)
        return nullptr;
    auto* nav = dynamic_cast<ui::NavigationController*>(tabs->viewControllers()[1].get());
    if (!nav || nav->viewControllers().empty())
        return nullptr;
    return dynamic_cast<BrowseViewController*>(nav->viewControllers().front().get());
}

bool OvridaAppDelegate::applicationDidFinishLaunchingWithOptions() {
    ui::TabBarController* tabs = tabBarController();
    // There is no OS version to ask: the bars always take the app's opaque colours.
    ui::NavigationController::setDefaultBarBackgroundColor(ui::Color::gray(0.9));
    if (tabs) {
        tabs->tabBar().setBackgroundColor(ui::Color::gray(0.95));
    }
    // Copies into the Inbox that a crash or a kill left unfinished, and an Inbox left empty, unless a
    // hand-over is being copied into it.
    removeStaleCopies(ui::Environment::shared().documentsFolder, files_, pending_.empty());
    // "Open…" hands the chosen file over as another program would.
    if (FilesViewController* files = filesViewController())
        files->setOpenFileHandler([this](const std::string& path) { handOver(path, "open dialog"); });
    launched_ = true;
    storeChanged_ = foundation::NotificationCenter::defaultCenter().observe(
        Model::StoreChangedNotification, &Model::sharedModel(),
        [this](const foundation::Notification&) { updateWindowTitle(); });
    updateWindowTitle();
    updatePoll();
    return true;
}

void OvridaAppDelegate::updateWindowTitle() {
    if (!window_)
        return;
    const auto store = Model::sharedModel().currentStore();
    window_->setTitle(store ? fs::path(*store).stem().string() + " \u2014 Ovrida" : std::string("Ovrida"));
}

bool OvridaAppDelegate::applicationOpenURL(const std::string& url, const Options& options) {
    foundation::trace("Open URL:\tfile://" + url + "\nWith options:\t" + describe(options) + "\n");
    ui::TabBarController* tabs = tabBarController();
    if (tabs)
        tabs->setSelectedIndex(0);
    FilesViewController* files = filesViewController();
    if (!files)
        return true;
    if (fs::path(url).extension() == ".ov") {
        files->setUrlToOpen(url);
        files->buttonOpen(nullptr);
    } else {
        files->importURL(url);
    }
    return true;
}

void OvridaAppDelegate::applicationWillTerminate() {
    if (terminated_)
        return;
    terminated_ = true;
    if (BrowseViewController* browse = browseViewController())
        browse->prepareForTermination();
    Model::sharedModel().saveContext();
    // The copies of hand-overs not yet done with (a sheet still up, a hand-over waiting) were made for
    // this run alone.
    inboxcopies::discardAll();
    removeStaleCopies(ui::Environment::shared().documentsFolder, files_, true);
}

// --- hand-overs

std::string OvridaAppDelegate::temporaryCopyName(long pid, unsigned counter) {
    return foundation::temporaryName(kCopyPrefix, pid, counter, "");
}

OvridaAppDelegate::InboxCopy OvridaAppDelegate::copyIntoInbox(const std::string& path,
                                                              const std::string& documents,
                                                              FileOperations& files) {
    std::error_code ec;
    const fs::path file(path);
    const std::string name = file.filename().string();
    // A path that names nothing (a typo, a file moved since it was listed, a link to nothing) is not
    // opened: a workspace would be made there.
    struct stat st {};
    const int statError = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
    if (statError == ENOENT || statError == ENOTDIR)
        return InboxCopy{{}, foundation::formatText(tr("“%@” does not exist."), {name})};
    const bool inDocuments = sameFolder(fs::absolute(file).parent_path(), documents);
    if (!fs::is_regular_file(file, ec) || ::access(path.c_str(), R_OK) != 0) {
        // A workspace that cannot be copied is not opened where it lies either: nothing of a hand-over
        // is written outside the documents folder.
        if (file.extension() == ".ov" && !inDocuments) {
            const std::string why = statError             ? std::strerror(statError)
                                    : S_ISREG(st.st_mode) ? std::strerror(EACCES)
                                                          : tr("it is not a file");
            return InboxCopy{{}, foundation::formatText(tr("“%@” cannot be opened: %@."), {name, why})};
        }
        return {path, {}};
    }
    if (inDocuments)
        return {path, {}};
    const std::string folder = fs::path(documents).filename().string();
    auto failed = [&](const std::string& what, const std::error_code& error) {
        foundation::log(what + ": " + error.message());
        return InboxCopy{{}, writeFailureMessage(WriteAction::copy, error.value(), name, folder)};
    };
    const fs::path inbox = fs::path(documents) / "Inbox";
    const bool hadInbox = files.isDirectory(inbox.string());
    if (!files.createDirectory(inbox.string(), ec))
        return failed("Unable to create the Inbox", ec);
    // An Inbox made for this copy goes with it when the copy fails.
    auto removeInboxIfMine = [&] {
        std::error_code listed, ignored;
        if (!hadInbox && files.contentsOfDirectory(inbox.string(), listed).empty() && !listed)
            files.removeItem(inbox.string(), ignored);
    };
    const std::string temporary = (inbox / temporaryCopyName(::getpid(), ++copyCounter)).string();
    if (!files.copyItem(path, temporary, ec)) {
        removeInboxIfMine();
        return failed("Unable to copy " + path, ec);
    }
    // Claimed before it takes a name a start could see, until the hand-over is done with it.
    inboxcopies::claim(temporary);
    const std::string stem = file.stem().string(), extension = file.extension().string();
    for (int n = 0;; ++n) {
        const fs::path target = inbox / (n == 0 ? name : stem + "-" + std::to_string(n) + extension);
        if (files.fileExists(target.string()))
            continue;
        if (files.moveItem(temporary, target.string(), ec)) {
            inboxcopies::renamed(temporary, target.string());
            return {target.string(), {}};
        }
        // Taken in the meantime: the next number.
        if (ec == std::errc::file_exists)
            continue;
        inboxcopies::release(temporary);
        std::error_code ignored;
        files.removeItem(temporary, ignored);
        removeInboxIfMine();
        return failed("Unable to name the copy of " + path, ec);
    }
}

void OvridaAppDelegate::removeStaleCopies(const std::string& documents, FileOperations& files,
                                          bool emptyInboxToo) {
    const std::string inbox = (fs::path(documents) / "Inbox").string();
    if (!files.isDirectory(inbox))
        return;
    std::error_code ec;
    bool removed = false;
    for (const auto& path : files.contentsOfDirectory(inbox, ec)) {
        const std::string name = fs::path(path).filename().string();
        const auto pid = foundation::temporaryPid(kCopyPrefix, name);
        std::error_code kind;
        // A whole copy that no hand-over claims any more: its sheet was cancelled, or its app killed.
        const bool givenUp = !pid && name.front() != '.' &&
                             fs::is_regular_file(fs::symlink_status(path, kind)) &&
                             !inboxcopies::isInUse(path);
        if (!givenUp && (!pid || foundation::processRuns(*pid)))
            continue;
        std::error_code removal;
        if (files.removeItem(path, removal))
            removed = true;
        else
            foundation::log("Unable to delete file: " + path + ": " + removal.message());
    }
    // The Inbox goes too when the partial copies were all it held.
    if ((removed || emptyInboxToo) && files.contentsOfDirectory(inbox, ec).empty() && !ec)
        files.removeItem(inbox, ec);
}

void OvridaAppDelegate::handOver(const std::string& path, const std::string& source) {
    auto item = std::make_shared<HandOver>();
    item->path = fs::absolute(path).lexically_normal().string();
    item->source = source;
    pending_.push_back(item);
    const std::string documents = ui::Environment::shared().documentsFolder;
    copies_->async([this, item, documents, alive = std::weak_ptr<bool>(alive_)] {
        InboxCopy copy = copyIntoInbox(item->path, documents, files_);
        dispatch::mainQueue().async([this, item, copy, alive] {
            if (alive.expired())
                return;
            item->routed = copy.routed;
            item->problem = copy.problem;
            item->ready = true;
            routePending();
        });
    });
    updatePoll();
}

bool OvridaAppDelegate::copyingHandOvers() const {
    for (const auto& item : pending_)
        if (!item->ready)
            return true;
    return false;
}

bool OvridaAppDelegate::isBusy() const {
    ui::TabBarController* tabs = tabBarController();
    FilesViewController* files = filesViewController();
    // At the start, until the window shows the tabs and the Workspaces screen has loaded.
    if (!launched_ || !tabs || !tabs->isViewLoaded() || !tabs->view().window() || !files ||
        !files->isViewLoaded())
        return true;
    if (tabs->frontmostPresentedViewController())
        return true;
    for (const auto& controller : tabs->viewControllers())
        if (!controller->tabBarItem().enabled)
            return true;
    return false;
}

void OvridaAppDelegate::routePending() {
    while (!pending_.empty() && pending_.front()->ready && !isBusy()) {
        auto item = pending_.front();
        pending_.pop_front();
        if (item->routed.empty()) {
            // The copy failed: the original is left alone, and the user is told why. The alert makes
            // the app busy, so the next hand-over waits until it is answered.
            if (!item->problem.empty())
                presentAlert(tr("Could Not Open File"), item->problem);
            continue;
        }
        applicationOpenURL(item->routed, {{"source", item->source}});
    }
    updatePoll();
}

// While hand-overs wait for the app, it is asked again at short intervals whether it is free.
void OvridaAppDelegate::updatePoll() {
    if (pending_.empty()) {
        if (poll_)
            poll_->cancel();
        poll_.reset();
        return;
    }
    if (poll_ || !launched_)
        return;
    poll_ = std::make_shared<dispatch::TimerSource>(dispatch::mainQueue(), kPollInterval,
                                                    [this, alive = std::weak_ptr<bool>(alive_)] {
                                                        if (!alive.expired())
                                                            routePending();
                                                    });
    poll_->resume();
}

// --- the store-error alert

void OvridaAppDelegate::installStoreErrorHandler() {
    Model::setStoreErrorHandler([this, alive = std::weak_ptr<bool>(alive_)](const StoreFailure& failure) {
        const bool moved =
            failure.when == StoreFailure::When::saving && failure.error.cause() == store::Error::Cause::moved;
        dispatch::mainQueue().async([this, alive, message = failure.message(), moved] {
            if (!alive.expired())
                showStoreErrorAlert(message, moved);
        });
    });
}

std::shared_ptr<ui::AlertController> OvridaAppDelegate::presentAlert(const std::string& title,
                                                                     const std::string& message,
                                                                     ui::AlertActionStyle okStyle,
                                                                     std::vector<ui::AlertAction> actions) {
    ui::ViewController* root = window_ ? window_->rootViewController() : nullptr;
    if (!root)
        return nullptr;
    // The controller a new modal goes over: the last one presented.
    ui::ViewController* front = root->frontmostPresentedViewController();
    auto alert = std::make_shared<ui::AlertController>(title, message, ui::AlertControllerStyle::Alert);
    if (actions.empty())
        actions.push_back({tr("OK"), okStyle, {}});
    for (auto& action : actions)
        alert->addAction(std::move(action));
    (front ? front : root)->presentViewController(alert, true);
    return alert;
}

void OvridaAppDelegate::showStoreErrorAlert(const std::string& message, bool afterMovedFile) {
    if (auto shown = storeAlert_.lock(); shown && shown->presentingViewController()) {
        foundation::log("Another store error while its alert is shown");
        return;
    }
    std::vector<ui::AlertAction> actions;
    FilesViewController* files = filesViewController();
    if (afterMovedFile && files && files->model() && files->model()->canSaveAgain())
        actions = {{tr("Save Again"), ui::AlertActionStyle::Default,
                    [this, alive = std::weak_ptr<bool>(alive_)](const ui::AlertAction&) {
                        if (FilesViewController* f = alive.expired() ? nullptr : filesViewController())
                            f->saveOpenWorkspaceAgain();
                    }},
                   {tr("Cancel"), ui::AlertActionStyle::Cancel, {}}};
    auto alert = presentAlert(tr("Error!"), message.empty() ? StoreFailure().message() : message,
                              ui::AlertActionStyle::Default, std::move(actions));
    storeAlert_ = alert;
}
