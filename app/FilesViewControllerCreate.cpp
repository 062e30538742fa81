// The Workspaces screen's new workspaces: the blank and example requests, and the import. Each is made in a
// hidden file of its own in the documents folder, flushed, and renamed over the workspace of its name in one
// step, so that a crash at any moment leaves the old workspace or the new one, whole.
#include "app/BrowseViewController.h"
#include "app/FileImportViewController.h"
#include "app/FilesViewController.h"
#include "app/StatusLine.h"
#include "app/WriteFailure.h"
#include "import/CHCSVParser.h"
#include "model/Model.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TemporaryNames.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using foundation::tr;

namespace {

constexpr const char* kTemporaryPrefix = ".ovrida-import-";
std::atomic<unsigned> importCounter{0};

// Removes the file when it is there; false, with the reason, when it is still there afterwards.
bool removeIfThere(FileOperations& files, const std::string& path, std::string& reason) {
    if (!files.fileExists(path))
        return true;
    std::error_code ec;
    if (files.removeItem(path, ec))
        return true;
    reason = ec.message();
    foundation::log(foundation::formatText("Unable to delete file: %@", {path + ": " + reason}));
    return false;
}

// Removes the companions the store may leave beside a workspace ("-journal", "-wal", "-shm"): a journal
// left from the old file of that name would roll a new file of that name back as if it were its own.
bool removeCompanions(FileOperations& files, const std::string& path, std::string& reason) {
    for (const char* suffix : FileOperations::companionSuffixes)
        if (!removeIfThere(files, path + suffix, reason))
            return false;
    return true;
}

// Removes a workspace file and its companions, whichever exist.
bool removeWorkspaceFiles(FileOperations& files, const std::string& path, std::string& reason) {
    return removeIfThere(files, path, reason) && removeCompanions(files, path, reason);
}

// Closes the Model's workspace and its context's connection with it. Closing the stores only takes the file
// from the coordinator: the connection would stay open until the context next looks, still able to write
// under the file's name (a journal of a late write left beside it), and keeping a replaced file until then
// (to be given back to the disk wherever that look happens).
void closeStoresAndConnection(Model& model) {
    model.closeStores();
    if (auto context = model.managedObjectContext())
        context->reset();
}

std::string fileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// Makes the empty file a workspace is then written into, readable by the user alone until it takes its
// name and its own permission bits (putInPlace). Where it cannot be made, the store's open says why.
void makePrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// The permission bits of a new workspace at urlOut: those of the workspace it replaces; else, when made
// from a data file, that file's (the user may still read and write it), less the umask; else a new
// file's. Replacing a workspace with a data file's rows, it is never more readable than either.
unsigned newWorkspacePermissions(const std::string& urlOut, const std::optional<std::string>& source) {
    std::optional<unsigned> fromSource;
    if (source)
        if (const auto bits = FileOperations::permissionsOf(*source))
            fromSource = (*bits & 0666u) | 0600u;
    if (const auto replaced = FileOperations::permissionsOf(urlOut))
        return (*replaced & 0777u) & fromSource.value_or(0777u);
    return FileOperations::lessUmask(fromSource.value_or(0644u));
}

} // namespace

// --- requests

void FilesViewController::importURL(const std::string& url) {
    urlToOpen_ = url;
    // The sheet is shown over this tab: it must be the one on screen.
    if (auto* tabs = tabBarController())
        tabs->setSelectedIndex(0);
    if (presentedViewController()) {
        // A sheet or a running import is shown; the file waits in the list.
        foundation::log("Cannot offer " + url + " for import while another screen is shown");
        return;
    }
    performSegueWithIdentifier("import");
}

std::optional<std::string> FilesViewController::closeOpenWorkspace() {
    auto open = model_->currentStore();
    model_->saveContext();
    // A file replaced later is then given back to the disk on a worker, not where this context next looks.
    closeStoresAndConnection(*model_);
    return open;
}

void FilesViewController::reopenPrevious() {
    if (previousWorkspace_ && files_.fileExists(*previousWorkspace_))
        model_->openStore(*previousWorkspace_, false);
    labelFileInfo_->setText(statusLine::text(*model_));
    refreshTabs();
    // The screen stays: its grids show the folder as the failed request left it (a data file out of the
    // Inbox, say), ready to be tried again.
    collectionWorkspaces_->reloadData();
    collectionTexts_->reloadData();
}

void FilesViewController::presentAlert(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<ui::AlertController>(title, message, ui::AlertControllerStyle::Alert);
    alert->addAction({tr("OK"), ui::AlertActionStyle::Cancel, {}});
    // Over the tab bar, and over whatever it presents, so that the alert shows whichever tab is selected.
    ui::ViewController* from =
        tabBarController() ? static_cast<ui::ViewController*>(tabBarController()) : this;
    while (from->presentedViewController())
        from = from->presentedViewController();
    from->presentViewController(alert, true);
}

void FilesViewController::showOpenedWorkspace() {
    labelFileInfo_->setText(statusLine::text(*model_));
    refreshTabs();
    if (auto* tabs = tabBarController())
        tabs->setSelectedIndex(1);
}

std::string FilesViewController::newTemporaryWorkspace() {
    std::string path = (fs::path(applicationDocumentsDirectory()) /
                        temporaryImportName(static_cast<long>(::getpid()), ++importCounter))
                           .string();
    std::string ignored;
    removeWorkspaceFiles(files_, path, ignored);
    return path;
}

std::optional<std::string> FilesViewController::putInPlace(const std::string& temporary,
                                                           const std::string& urlOut,
                                                           const std::optional<std::string>& source) {
    std::string reason;
    std::error_code ec;
    if (!files_.setPermissions(temporary, newWorkspacePermissions(urlOut, source), ec))
        foundation::log("Unable to set the permissions of " + temporary + ": " + ec.message());
    if (!removeCompanions(files_, urlOut, reason)) {
        std::string ignored;
        removeWorkspaceFiles(files_, temporary, ignored);
        return foundation::formatText(tr("“%@” cannot be created: %@."), {fileNameOf(urlOut), reason});
    }
    // The workspace replaced keeps a hidden name of its own through the rename, and goes on a worker
    // afterwards: giving a large file's blocks back to the disk takes tens of milliseconds, which the
    // screen would otherwise wait for. Where the file system has no second names it goes with the rename.
    // A crash leaves the hidden name to the next start's clearing of ended processes' files.
    std::string replaced;
    if (files_.fileExists(urlOut)) {
        replaced = newTemporaryWorkspace();
        std::error_code noLink;
        if (!files_.linkItem(urlOut, replaced, noLink))
            replaced.clear();
    }
    if (files_.replaceItem(temporary, urlOut, ec)) {
        if (!replaced.empty())
            dispatch::globalQueue(dispatch::Priority::low).async([replaced] {
                std::error_code removal;
                fs::remove(replaced, removal);
                if (removal)
                    foundation::log(foundation::formatText("Unable to delete file: %@",
                                                           {replaced + ": " + removal.message()}));
            });
        return std::nullopt;
    }
    foundation::log("Unable to move " + temporary + " to " + urlOut + ": " + ec.message());
    std::string ignored;
    removeWorkspaceFiles(files_, temporary, ignored);
    if (!replaced.empty())
        removeIfThere(files_, replaced, ignored);
    return writeFailureMessage(WriteAction::create, ec.value(), fileNameOf(urlOut), documentsFolderName());
}

std::string FilesViewController::documentsFolderName() {
    return fs::path(applicationDocumentsDirectory()).filename().string();
}

std::string FilesViewController::storeFailureMessage(const Model& model, const std::string& urlOut) {
    const int error = model.storeFailure() ? errnoOfStoreError(*model.storeFailure()) : EIO;
    return writeFailureMessage(WriteAction::create, error, fileNameOf(urlOut), documentsFolderName());
}

void FilesViewController::failCreation(const std::string& temporary, const std::string& message) {
    std::string ignored;
    removeWorkspaceFiles(files_, temporary, ignored);
    reopenPrevious();
    presentAlert(tr("Could Not Create Workspace"), message);
}

void FilesViewController::createEmptyWorkspace(const std::string& urlOut) {
    previousWorkspace_ = closeOpenWorkspace();
    const std::string temporaryFile = newTemporaryWorkspace();
    {
        // A Model of its own on the shared coordinator, which the shared side no longer uses.
        Model temporary;
        const auto coordinator = model_->persistentStoreCoordinator();
        temporary.setPersistentStoreCoordinator(coordinator);
        temporary.setManagedObjectContext(std::make_shared<store::Context>(coordinator));
        // A failure is told here, naming the workspace.
        temporary.setRaisesStoreErrors(false);
        makePrivateFile(temporaryFile);
        temporary.openStore(temporaryFile);
        if (temporary.currentStore()) {
            FileImporter importer;
            importer.setModel(&temporary);
            importer.createEmptyWorkspaceWithRows(10, 3);
            temporary.saveContext();
        }
        const bool written = temporary.currentStore() && !temporary.storeFailure();
        const std::string problem = written ? std::string() : storeFailureMessage(temporary, urlOut);
        // Its connection goes now, before the file is renamed or removed.
        closeStoresAndConnection(temporary);
        if (!written) {
            failCreation(temporaryFile, problem);
            return;
        }
    }
    if (auto problem = putInPlace(temporaryFile, urlOut, std::nullopt)) {
        failCreation(temporaryFile, *problem);
        return;
    }

    model_->openStore(urlOut);
    // Set before the tab is shown, so that the Browse screen starts in edit mode as it appears.
    if (auto* tabs = tabBarController(); tabs && tabs->viewControllers().size() > 1)
        if (auto* nav = dynamic_cast<ui::NavigationController*>(tabs->viewControllers()[1].get());
            nav && !nav->viewControllers().empty())
            if (auto* browse = dynamic_cast<BrowseViewController*>(nav->viewControllers().front().get()))
                browse->setIsInitialEdit(true);
    showOpenedWorkspace();
}

void FilesViewController::copyExampleWorkspace(const std::string& urlOut) {
    previousWorkspace_ = closeOpenWorkspace();
    const std::string temporaryFile = newTemporaryWorkspace();
    std::error_code ec;
    if (!files_.copyItem(exampleResource(), temporaryFile, ec)) {
        foundation::log(foundation::formatText("%@", {ec.message()}));
        failCreation(temporaryFile, writeFailureMessage(WriteAction::create, ec.value(), fileNameOf(urlOut),
                                                        documentsFolderName()));
        return;
    }
    if (auto problem = putInPlace(temporaryFile, urlOut, std::nullopt)) {
        failCreation(temporaryFile, *problem);
        return;
    }
    model_->openStore(urlOut);
    showOpenedWorkspace();
}

void FilesViewController::createWorkspace(const std::string& urlOut, const std::string& fromText,
                                          bool withHeader, std::uint64_t sheet, std::uint16_t delim,
                                          const std::string& decimal) {
    previousWorkspace_ = closeOpenWorkspace();
    const std::string input = moveFromInbox(fromText);
    importTemporary_ = newTemporaryWorkspace();
    makePrivateFile(importTemporary_);
    importParams_ = ImportParams{urlOut, input, withHeader, sheet, delim, decimal};
    performSegueWithIdentifier("status");
}

// --- the import worker

void FilesViewController::beginImport() {
    if (!importParams_ || importTemporary_.empty())
        return;
    const ImportParams params = *importParams_;
    const std::string out = importTemporary_;
    auto background = std::make_shared<Model>();
    bgModel_ = background;
    dispatch::globalQueue(dispatch::Priority::high).async([this, background, params, out] {
        // Nothing to import, and nothing is made.
        std::error_code ec;
        if (fs::is_regular_file(params.urlIn, ec) && fs::file_size(params.urlIn, ec) == 0 && !ec) {
            foundation::log("The file holds no data: " + params.urlIn);
            ImportOutcome outcome;
            outcome.code = codeNoData;
            dispatch::mainQueue().sync([this, &outcome] { endImport(outcome); });
            return;
        }
        // A coordinator of the import's own: nothing of it is shared with the main side.
        auto coordinator = std::make_shared<store::Coordinator>(Model::managedObjectModel());
        background->setPersistentStoreCoordinator(coordinator);
        background->setManagedObjectContext(std::make_shared<store::Context>(coordinator));
        // A failed write ends the import, which says why itself.
        background->setRaisesStoreErrors(false);
        background->openStore(out);
        if (!background->currentStore()) {
            finishImport(*background, {FileImporter::errorDomain, FileImporter::codeStoreFailure, {}, {}});
            return;
        }
        // The file is not the user's until the import ends: saves need not wait for the disk.
        background->setWritesWithoutSync(true);
        FileImporter importer;
        importer.setModel(background.get());
        importer.setDelegate(this);
        importer.createWorkspaceFromText(params.urlIn, params.hasHeader, params.sheet, params.delim,
                                         params.decimalSeparator);
        // The importer always ends with its completion; should it not, the import still ends. Asked of this
        // import's own importer: the screen may already run the next import.
        if (!importer.hasCompleted())
            finishImport(*background, {FileImporter::errorDomain, FileImporter::codeUnreadableFile, {}, {}});
    });
}

FileImportViewController* FilesViewController::statusScreen() const {
    return dynamic_cast<FileImportViewController*>(presentedViewController());
}

void FilesViewController::reportStatus(std::string text) {
    // Posted without waiting: the import goes on while the screen shows it. Reports keep their order, and
    // every one is shown before the import's end, which waits for the main side.
    dispatch::mainQueue().async([weak = weak_from_this(), text = std::move(text)] {
        auto self = std::static_pointer_cast<FilesViewController>(weak.lock());
        if (auto* status = self ? self->statusScreen() : nullptr)
            status->showStatus(text);
    });
}

void FilesViewController::importerDidStartDocument(FileImporter&, const std::string&) {
    foundation::trace("Parser started!");
    dispatch::mainQueue().sync([this] { startImport(); });
}

void FilesViewController::importerDidCompleteLineNumber(FileImporter& importer, std::uint64_t row,
                                                        std::uint64_t) {
    Model& model = *importer.model();
    model.saveContext();
    model.managedObjectContext()->reset();
    reportStatus(foundation::formatText(tr("Importing file. %u rows read."), {std::to_string(row)}));
}

void FilesViewController::importerDidCompleteParsing(FileImporter& importer, const std::string&) {
    importer.model()->saveContext();
    reportStatus(tr("Determining Variable Types..."));
}

void FilesViewController::importerWillAnalyzeColumnNamed(FileImporter& importer, const std::string& name) {
    Model& model = *importer.model();
    model.saveContext();
    model.managedObjectContext()->reset();
    reportStatus(foundation::formatText(tr("Processing variable %@"), {name}));
}

void FilesViewController::importerDidCompleteDocument(FileImporter& importer, const std::string&,
                                                      const ImportError& error) {
    finishImport(*importer.model(), error);
}

void FilesViewController::finishImport(Model& model, const ImportError& error) {
    model.saveContext();
    // One flush of the whole file, now that it is whole: a flush that fails fails the import, as any
    // failed write does, since the disk may lack what was written.
    model.setWritesWithoutSync(false);
    auto info = [&error](const char* key) {
        const auto found = error.userInfo.find(key);
        return found == error.userInfo.end() ? std::string() : found->second;
    };
    ImportOutcome outcome;
    outcome.code = error.code;
    outcome.limit = info("limit");
    outcome.url = model.currentStore().value_or("");
    outcome.message = error.message;
    outcome.extraFields = info("extraFields").empty() ? 0 : std::stoull(info("extraFields"));
    outcome.formulasWithoutValue =
        info("formulasWithoutValue").empty() ? 0 : std::stoull(info("formulasWithoutValue"));
    outcome.line = info("line");
    outcome.fieldTooLong = !info(CHCSVParser::fieldLimitKey).empty();
    // A write that failed at any point, the last save included, fails the import: the file lacks it.
    if (model.storeFailure()) {
        outcome.code = FileImporter::codeStoreFailure;
        outcome.writeError = errnoOfStoreError(*model.storeFailure());
    }
    // Before the main side removes or renames the file, so that nothing of this import can ever write under
    // the temporary name again.
    closeStoresAndConnection(model);
    dispatch::mainQueue().sync([this, &outcome] { endImport(outcome); });
}

void FilesViewController::startImport() {
    auto* status = statusScreen();
    if (!status)
        return;
    status->activityStatus().startAnimating();
    status->showStatus(tr("Importing file..."));
}

void FilesViewController::endImport(const ImportOutcome& outcome) {
    (outcome.code == FileImporter::codeNormalEnd ? foundation::trace : foundation::log)(
        "Import ended with code " + std::to_string(outcome.code) +
        (outcome.limit.empty() ? std::string() : " (limit: " + outcome.limit + ")"));
    const bool complete =
        outcome.code == FileImporter::codeNormalEnd || outcome.code == FileImporter::codeLimitReached;
    const std::string urlOut = importParams_ ? importParams_->urlOut : std::string();
    const std::string urlIn = importParams_ ? importParams_->urlIn : std::string();
    // A delimiter error ends an import whose rows before it were stored: it is kept too.
    const bool stored = complete || outcome.code == 1;

    std::string title, message;
    if (outcome.code == FileImporter::codeLimitReached && outcome.limit == "columns") {
        title = tr("Column Limit Reached");
        message =
            tr("Successfully created new workspace. Only the first 500 columns were imported so that we "
               "don't run out of memory.");
    } else if (outcome.code == FileImporter::codeLimitReached && outcome.limit == "columns,rows") {
        title = tr("Row and Column Limits Reached");
        message =
            tr("Successfully created new workspace. Only the first 500 columns were imported, and importing "
               "stopped after 100,000 rows, so that we don't run out of memory.");
    } else if (outcome.code == FileImporter::codeLimitReached) {
        title = tr("Row Limit Reached");
        message = tr(
            "Successfully created new workspace. Importing stopped after 100,000 rows so that we don't run "
            "out of memory.");
    } else if (outcome.code == FileImporter::codeStoreFailure) {
        title = tr("Could Not Create Workspace");
        message = writeFailureMessage(WriteAction::create, outcome.writeError ? outcome.writeError : EIO,
                                      fileNameOf(urlOut), documentsFolderName());
    } else if (outcome.code == codeNoData) {
        title = tr("Error While Importing");
        message = foundation::formatText(tr("“%@” holds no data."), {fileNameOf(urlIn)});
    } else if (outcome.code == FileImporter::codeUnsupportedFormat) {
        title = tr("Error While Importing");
        message = foundation::formatText(tr("The workbook “%@” cannot be read."), {fileNameOf(urlIn)});
    } else if (outcome.code == FileImporter::codeUnreadableFile && !outcome.message.empty()) {
        // The reader's message names the file and the reason.
        title = tr("Error While Importing");
        message = outcome.message;
    } else if (outcome.code == 1 && outcome.fieldTooLong && !outcome.line.empty()) {
        // Not the delimiter's fault: the line is one the reader cannot take.
        static_assert(CHCSVParser::maxFieldLength == 1048576, "the message names the limit");
        title = tr("Error While Importing");
        message = foundation::formatText(
            tr("The import stopped at line %@ of “%@”: a field there is longer than 1,048,576 "
               "characters. What came before that field was imported."),
            {outcome.line, fileNameOf(urlIn)});
    } else if (outcome.code != FileImporter::codeNormalEnd) {
        title = tr("Error While Importing");
        message = tr("Some rows and columns may be missing, or wrong delimiter may have been used.");
        if (outcome.code == 1 && !outcome.line.empty())
            message += " " + foundation::formatText(tr("The import stopped at line %@: %@"),
                                                    {outcome.line, outcome.message});
    }
    // What the new workspace lacks of the file is told, after whatever else the alert says.
    auto tell = [&](const std::string& titleAlone, const std::string& what) {
        if (title.empty()) {
            title = titleAlone;
            message = tr("Successfully created new workspace.") + " " + what;
        } else {
            message += " " + what;
        }
    };
    if (stored && outcome.extraFields > 0)
        tell(tr("Some Fields Not Imported"),
             outcome.extraFields == 1
                 ? tr("1 row had more fields than the header: its extra fields were not imported.")
                 : foundation::formatText(
                       tr("%u rows had more fields than the header: their extra fields were not imported."),
                       {std::to_string(outcome.extraFields)}));
    if (stored && outcome.formulasWithoutValue > 0)
        tell(tr("Some Formulas Without Values"),
             (outcome.formulasWithoutValue == 1
                  ? tr("1 formula cell had no value stored in the file: it was imported empty.")
                  : foundation::formatText(
                        tr("%u formula cells had no values stored in the file: they were imported "
                           "empty."),
                        {std::to_string(outcome.formulasWithoutValue)})) +
                 " " +
                 tr("Open and save the workbook in a spreadsheet program to store the values of its "
                    "formulas, then import it again."));

    bool opened = false, placed = false;
    if (stored && !outcome.url.empty() && !urlOut.empty()) {
        // The new file takes the workspace's name in one step, with every store of the old one closed.
        if (auto problem = putInPlace(outcome.url, urlOut, urlIn)) {
            title = tr("Could Not Create Workspace");
            message = *problem;
        } else {
            placed = true;
            model_->openStore(urlOut);
            opened = model_->currentStore().has_value();
        }
    }
    // Whatever the worker left under its hidden name goes (all of it when the import failed).
    std::string ignored;
    removeWorkspaceFiles(files_, importTemporary_, ignored);
    if (auto* status = statusScreen()) {
        status->activityStatus().stopAnimating();
        status->showStatus(placed && complete ? tr("Successfully created new workspace.")
                                              : tr("Error While Importing"));
    }
    if (opened)
        labelFileInfo_->setText(statusLine::text(*model_));
    else
        reopenPrevious();
    removeEmptyInbox();

    // The alert is raised once the status screen has gone, so that it is not taken away with it.
    auto raise = [weak = weak_from_this(), title, message] {
        auto self = std::static_pointer_cast<FilesViewController>(weak.lock());
        if (self && !title.empty())
            self->presentAlert(title, message);
    };
    if (statusScreen())
        dismissViewController(true, raise);
    else
        raise();
    if (opened)
        showOpenedWorkspace();
}

// --- temporary files

std::string FilesViewController::temporaryImportName(long pid, unsigned counter) {
    return foundation::temporaryName(kTemporaryPrefix, pid, counter, ".ov");
}

void FilesViewController::saveOpenWorkspaceAgain() {
    const auto path = model_ ? model_->currentStore() : std::nullopt;
    if (!path || !model_->canSaveAgain())
        return;
    const fs::path folder = fs::path(*path).parent_path();
    std::error_code ec;
    std::string reason;
    auto fail = [&](const std::string& temporary, const std::string& why) {
        std::string ignored;
        if (!temporary.empty())
            removeWorkspaceFiles(files_, temporary, ignored);
        presentAlert(tr("Error!"), foundation::formatText(tr("Ovrida cannot save “%@” again: %@."),
                                                          {fileNameOf(*path), why}));
    };
    if (!files_.createDirectory(folder.string(), ec))
        return fail("", ec.message());
    removeStaleImports(folder.string());
    const std::string temporary =
        (folder / temporaryImportName(static_cast<long>(::getpid()), ++importCounter)).string();
    if (auto error = model_->writeCopy(temporary)) {
        std::string ignored;
        removeWorkspaceFiles(files_, temporary, ignored);
        error->path = *path; // the user knows the file by its own name
        model_->reportStoreError(*error, StoreFailure::When::saving);
        return;
    }
    // A second name given in one step never replaces a file that took the name meanwhile; a file system
    // without such names gets the checked move.
    if (files_.linkItem(temporary, *path, ec)) {
        removeIfThere(files_, temporary, reason);
    } else if (ec == std::errc::file_exists || !files_.moveItem(temporary, *path, ec)) {
        return fail(temporary, ec.message());
    }
    if (!files_.syncItem(folder.string(), ec))
        foundation::log("Unable to flush the folder of " + *path + ": " + ec.message());
    model_->openStore(*path);
    showOpenedWorkspace();
}

void FilesViewController::removeStaleImports(const std::string& folder) {
    std::error_code ec;
    for (const auto& path : files_.contentsOfDirectory(folder, ec)) {
        const auto pid = foundation::temporaryPid(kTemporaryPrefix, fs::path(path).filename().string());
        if (!pid || foundation::processRuns(*pid))
            continue;
        std::error_code removal;
        if (!files_.removeItem(path, removal))
            foundation::log(
                foundation::formatText("Unable to delete file: %@", {path + ": " + removal.message()}));
    }
}
