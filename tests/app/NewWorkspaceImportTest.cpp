// Imports through the Workspaces screen as the create-workspace sheet asks for them: the status screen's
// reports in order, the completion alerts raised once that screen has gone, the workspace each outcome
// leaves (a failed import leaves the old workspace of that name and the open one as they were), the
// open workspace replaced while it holds unsaved changes or replaced at all (nothing of it left once the
// workers are done), and the temporary files of ended processes.
#include "WorkspacesFixture.h"

#include "app/FileImportViewController.h"
#include "app/StatusLine.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/Log.h"
#include "platform/ui/TextField.h"
#include "tests/EndedProcess.h"
#include "tests/RenderChecks.h"
#include "tests/WorkersIdle.h"
#include "tests/import/XlsxPackage.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A status screen that keeps every report it is given, in order.
class RecordingStatus : public FileImportViewController {
  public:
    void showStatus(const std::string& text) override {
        reports.push_back(text);
        FileImportViewController::showStatus(text);
    }
    void viewDidDisappear(bool animated) override {
        FileImportViewController::viewDidDisappear(animated);
        gone = true;
    }
    std::vector<std::string> reports;
    bool gone = false;
};

// Delimited text of `rows` rows under a header of `columns` names c1, c2, ...; cell (r, c) holds r * c.
std::string table(size_t rows, size_t columns) {
    std::string out;
    for (size_t c = 1; c <= columns; ++c)
        out += (c > 1 ? "," : "") + ("c" + std::to_string(c));
    out += '\n';
    for (size_t r = 1; r <= rows; ++r) {
        for (size_t c = 1; c <= columns; ++c) {
            if (c > 1)
                out += ',';
            out += std::to_string(r * c);
        }
        out += '\n';
    }
    return out;
}

class NewWorkspaceImportTest : public WorkspacesTest {
  protected:
    // The app's tabs with a status screen that records its reports.
    void showRecording() {
        show();
        files->registerSegue("status", [this] {
            status = std::make_shared<RecordingStatus>();
            status->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
            return status;
        });
    }

    // Runs the import the sheet asks for, and waits until the status screen has gone and its alert, when
    // there is one, has been raised, and the workers are done with what it left them (a replaced
    // workspace's removal). The widest import stores fifty million cells: it has minutes.
    void runImport(const std::string& out, const std::string& in) {
        status.reset();
        files->createWorkspace(out, in, true, 0, ',', ".");
        ASSERT_TRUE(
            host->runUntil([&] { return status && status->gone && !files->presentedViewController(); }, 600));
        host->advance(1);
        ASSERT_TRUE(workers::waitIdle(host.get(), 60));
    }

    // The import a user asks for: the sheet of `file` (as from the Workspaces screen), `beforeCreate` while
    // it shows, the name typed over the proposed one, Create (and Replace when the name is taken); then
    // as runImport.
    void importThroughSheet(const std::string& file, const std::string& name,
                            const std::function<void()>& beforeCreate = {}) {
        status.reset();
        files->importURL(file);
        ASSERT_TRUE(host->runUntil([&] { return driver->find("buttonCreate") != nullptr; }, 30));
        host->advance(1);
        if (beforeCreate)
            beforeCreate();
        auto* field = driver->find<ui::TextField>("fieldOutput");
        ASSERT_NE(field, nullptr);
        ASSERT_NE(driver->tap(field), nullptr);
        driver->deleteBackward(int(field->text().size()));
        driver->type(name);
        host->window().endEditing(true);
        ASSERT_TRUE(driver->tapText("Create"));
        host->advance(1);
        if (driver->findByText("Replace")) {
            ASSERT_TRUE(driver->tapText("Replace"));
        }
        ASSERT_TRUE(host->runUntil(
            [&] { return status && status->gone && !files->presentedViewController(); }, 3600));
        host->advance(1);
        ASSERT_TRUE(workers::waitIdle(host.get(), 60));
    }

    std::vector<std::string> columnNames() {
        std::vector<std::string> out;
        for (const auto& c : model().columns())
            out.push_back(c->name());
        return out;
    }

    // The temporary import files left in the documents folder, by name.
    std::vector<std::string> temporaryFiles() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(documents))
            if (entry.path().filename().string().starts_with(".ovrida-import-"))
                out.push_back(entry.path().filename().string());
        return out;
    }

    // The files this process's descriptors are open on whose paths `which` takes.
    static std::vector<std::string> openFiles(const std::function<bool(const std::string&)>& which) {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = fs::read_symlink(entry.path(), ec).string();
            if (!ec && which(target))
                out.push_back(target);
        }
        return out;
    }
    // Those on files that are no longer in any folder.
    static std::vector<std::string> openRemovedFiles() {
        return openFiles([](const std::string& path) { return path.ends_with(" (deleted)"); });
    }
    // Those on temporary import files (removed ones included).
    static std::vector<std::string> openTemporaryFiles() {
        return openFiles(
            [](const std::string& path) { return path.find(".ovrida-import-") != std::string::npos; });
    }

    std::shared_ptr<RecordingStatus> status;
};

TEST_F(NewWorkspaceImportTest, AHandedOverFileIsImportedWithEachReportInOrderAndOpensOnBrowse) {
    fs::create_directories(doc("Inbox"));
    writeFile(
        doc("Inbox/visits.csv"), "age,town\n" + [] {
            std::string rows;
            for (int r = 1; r <= 250; ++r)
                rows += std::to_string(20 + r % 50) + ",T" + std::to_string(r % 7) + "\n";
            return rows;
        }());
    showRecording();
    runImport(doc("visits.ov"), doc("Inbox/visits.csv"));

    EXPECT_EQ(status->labelStatus().text(), "Successfully created new workspace.");
    EXPECT_EQ(status->reports,
              (std::vector<std::string>{"Importing file...", "Importing file. 100 rows read.",
                                        "Importing file. 200 rows read.", "Determining Variable Types...",
                                        "Processing variable age", "Processing variable town",
                                        "Successfully created new workspace."}));
    EXPECT_FALSE(status->activityStatus().isAnimating());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(samePath(model().currentStore(), doc("visits.ov")));
    EXPECT_EQ(model().countRows(), 250u);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_FALSE(fs::exists(doc("Inbox")));
    EXPECT_TRUE(fs::exists(doc("visits.csv")));
    EXPECT_EQ(files->labelFileInfo().text(), statusLine::text(model()));
    EXPECT_NE(statusLine::text(model()).find("visits"), std::string::npos);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    // The worker's own Model is done with its file, and holds no connection to it under its old name.
    ASSERT_NE(files->bgModel(), nullptr);
    EXPECT_FALSE(files->bgModel()->currentStore());
    EXPECT_EQ(openTemporaryFiles(), std::vector<std::string>{});
}

TEST_F(NewWorkspaceImportTest, EachOutcomeHasItsAlertOnceTheStatusScreenHasGone) {
    struct Case {
        const char* name;
        std::function<std::string()> source; // writes the data file, answers its path
        const char* label;
        const char* alertTitle; // "" for none
        const char* alertMessage;
        size_t rows, columns;
    };
    const std::string rowLimit =
        "Successfully created new workspace. Importing stopped after 100,000 rows so that "
        "we don't run out of memory.";
    const std::string unclosed =
        "Some rows and columns may be missing, or wrong delimiter may have been used. The import stopped at "
        "line 3: Unexpected end of input inside a quoted field.";
    const std::string tooLong = "The import stopped at line 3 of “long.csv”: a field there is longer than "
                                "1,048,576 characters. What came before that field was imported.";
    const std::string success = "Successfully created new workspace.";
    auto data = [this](const std::string& name, const std::string& text) {
        return [this, name, text] {
            writeFile(doc(name), text);
            return doc(name);
        };
    };
    const Case cases[] = {
        {"100,000 rows", data("full.csv", table(100000, 2)), success.c_str(), "", "", 100000, 2},
        {"100,001 rows", data("over.csv", table(100001, 2)), success.c_str(), "Row Limit Reached",
         rowLimit.c_str(), 100000, 2},
        {"a delimiter error", data("broken.csv", "a,b\n1,2\n\"3,4\n5,6\n"), "Error While Importing",
         "Error While Importing", unclosed.c_str(), 2, 2},
        // The reader's own limit, not the delimiter: the message says so, with the line.
        {"a field too long", data("long.csv", "a,b\n1,2\n3," + std::string(1048577, 'x') + "\n5,6\n"),
         "Error While Importing", "Error While Importing", tooLong.c_str(), 2, 2},
    };
    showRecording();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An old workspace of that name, not the open one.
        model().closeStores();
        fs::remove(doc("out.ov"));
        makeWorkspace(doc("out.ov"), {"old"});
        runImport(doc("out.ov"), c.source());
        EXPECT_EQ(status->labelStatus().text(), c.label);
        auto* shown = alert();
        if (std::string(c.alertTitle).empty()) {
            EXPECT_EQ(shown, nullptr);
        } else {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->title(), c.alertTitle);
            EXPECT_EQ(shown->message(), c.alertMessage);
            ASSERT_EQ(shown->actions().size(), 1u);
            EXPECT_EQ(shown->actions()[0].title, "OK");
            EXPECT_EQ(shown->actions()[0].style, ui::AlertActionStyle::Cancel);
            EXPECT_TRUE(status->gone);
            shown->choose(0);
            host->advance(1);
        }
        EXPECT_TRUE(samePath(model().currentStore(), doc("out.ov")));
        EXPECT_EQ(model().countRows(), c.rows);
        EXPECT_EQ(model().countColumns(), c.columns);
        EXPECT_EQ(tabs->selectedIndex(), 1u);
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        tabs->setSelectedIndex(0);
        host->drain();
    }
    // The rows before the error are kept, and the fields of its line read before it.
    EXPECT_EQ(texts(*columnNamed("a")), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(texts(*columnNamed("b")), (std::vector<std::string>{"2", ""}));
}

TEST_F(NewWorkspaceImportTest, LimitsOfColumnsAndRowsAreNamedInTheirAlert) {
    struct Case {
        const char* name;
        std::function<void()> run; // an import, or its end as the worker hands it over
        const char* title;
        const char* message;
    };
    showRecording();
    writeFile(doc("wide.csv"), table(3, 600));
    const Case cases[] = {
        {"600 columns", [&] { runImport(doc("wide.ov"), doc("wide.csv")); }, "Column Limit Reached",
         "Successfully created new workspace. Only the first 500 columns were imported so that we don't run "
         "out "
         "of memory."},
        // Both limits take fifty million cells to reach: the end the worker hands over, as the importer
        // reports it.
        {"both limits",
         [&] {
             files->endImport({FileImporter::codeLimitReached, "columns,rows", ""});
             host->advance(1);
         },
         "Row and Column Limits Reached",
         "Successfully created new workspace. Only the first 500 columns were imported, and importing "
         "stopped "
         "after 100,000 rows, so that we don't run out of memory."},
        {"rows, named",
         [&] {
             files->endImport({FileImporter::codeLimitReached, "rows", ""});
             host->advance(1);
         },
         "Row Limit Reached",
         "Successfully created new workspace. Importing stopped after 100,000 rows so that we don't run out "
         "of "
         "memory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        auto* shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), c.title);
        EXPECT_EQ(shown->message(), c.message);
        shown->choose(0);
        host->advance(1);
    }
    model().closeStores();
    model().openStore(doc("wide.ov"));
    EXPECT_EQ(model().countColumns(), 500u);
    EXPECT_EQ(model().countRows(), 3u);
}

// Both limits at once, through the sheet, the status screen and the worker: the widest import there is.
TEST_F(NewWorkspaceImportTest, AnImportPastBothLimitsKeepsTheFirst500ColumnsOf100000RowsAndSaysSo) {
    // Fifty million cells take the importer a quarter of an hour and more: too long for every run.
    if (!std::getenv("OVRIDA_LONG_TESTS"))
        GTEST_SKIP() << "fifty million cells: set OVRIDA_LONG_TESTS=1 to run this import";
    {
        // 600 columns of one-digit cells: column c holds c % 10, so each kept column can be told apart.
        std::string row;
        for (size_t c = 1; c <= 600; ++c)
            row += (c > 1 ? "," : "") + std::to_string(c % 10);
        row += '\n';
        std::ofstream out(doc("widest.csv"), std::ios::binary);
        for (size_t c = 1; c <= 600; ++c)
            out << (c > 1 ? "," : "") << "c" << c;
        out << '\n';
        for (size_t r = 0; r < 100001; ++r)
            out << row;
    }
    showRecording();
    foundation::LogCapture log;
    importThroughSheet(doc("widest.csv"), "widest");
    EXPECT_TRUE(log.contains("Import ended with code 3 (limit: columns,rows)"));
    EXPECT_EQ(status->labelStatus().text(), "Successfully created new workspace.");
    auto* shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(status->gone);
    EXPECT_EQ(shown->title(), "Row and Column Limits Reached");
    EXPECT_EQ(shown->message(),
              "Successfully created new workspace. Only the first 500 columns were imported, and "
              "importing stopped after 100,000 rows, so that we don't run out of memory.");
    shown->choose(0);
    host->advance(1);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_TRUE(samePath(model().currentStore(), doc("widest.ov")));
    EXPECT_EQ(model().countColumns(), 500u);
    EXPECT_EQ(model().countRows(), 100000u);
    const auto names = columnNames();
    ASSERT_EQ(names.size(), 500u);
    EXPECT_EQ(names.front(), "c1");
    EXPECT_EQ(names.back(), "c500");
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    fs::remove(doc("widest.csv"));
}

TEST_F(NewWorkspaceImportTest, AFailedImportLeavesTheOldWorkspaceAndReopensThePreviousOne) {
    struct Case {
        const char* name;
        std::function<void()> run; // the import into target.ov
        int code;                  // the importer's
        std::string message;       // the alert's
    };
    const std::string gone =
        "The file \"" + doc("gone.csv") + "\" could not be opened: No such file or directory";
    const Case cases[] = {
        {"a corrupt xlsx",
         [this] {
             writeFile(doc("bad.xlsx"), "this is no zip archive");
             importThroughSheet(doc("bad.xlsx"), "target");
         },
         FileImporter::codeUnsupportedFormat, "The workbook “bad.xlsx” cannot be read."},
        {"a file removed while its sheet shows",
         [this] {
             writeFile(doc("gone.csv"), "a,b\n1,2\n");
             importThroughSheet(doc("gone.csv"), "target", [this] { fs::remove(doc("gone.csv")); });
         },
         FileImporter::codeUnreadableFile, gone},
        {"a file gone by the time the import is asked for",
         [this] { runImport(doc("target.ov"), doc("gone.csv")); }, FileImporter::codeUnreadableFile, gone},
    };
    makeWorkspace(doc("previous.ov"), {"p1", "p2", "p3"});
    showRecording();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(doc("target.ov"));
        makeWorkspace(doc("target.ov"), {"7", "8"});
        model().openStore(doc("previous.ov"));
        tabs->setSelectedIndex(0);
        host->drain();
        foundation::LogCapture log;
        c.run();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->labelStatus().text(), "Error While Importing");
        EXPECT_TRUE(log.contains("Import ended with code " + std::to_string(c.code)));
        auto* shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), "Error While Importing");
        EXPECT_EQ(shown->message(), c.message);
        EXPECT_TRUE(status->gone);
        shown->choose(0);
        host->advance(1);
        EXPECT_EQ(tabs->selectedIndex(), 0u);
        EXPECT_TRUE(samePath(model().currentStore(), doc("previous.ov")));
        EXPECT_EQ(texts(*columnNamed("x")), (std::vector<std::string>{"p1", "p2", "p3"}));
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        // The worker let go of its file before it was removed: nothing can write there again.
        EXPECT_EQ(openTemporaryFiles(), std::vector<std::string>{});
        model().closeStores();
        model().openStore(doc("target.ov"));
        EXPECT_EQ(texts(*columnNamed("x")), (std::vector<std::string>{"7", "8"}));
        model().closeStores();
    }
}

// A write that fails while the import writes (a full disk, failing media, a folder that became read-only)
// or while the new file takes its name ends the import as a failure that says why: the old workspace of
// that name stays as it was, the previous one opens again, and nothing of the import is left behind.
TEST_F(NewWorkspaceImportTest, AFailedWriteEndsTheImportWithItsCauseAndTheOldWorkspaceStays) {
    using foundation::faults::Kind;
    struct Case {
        const char* name;
        Kind kind;
        std::uint64_t nth;
        int error;
        bool sticky;
        const char* message;
        const char* file = "many.csv";
    };
    const Case cases[] = {
        {"the disk fills while rows are written", Kind::write, 40, ENOSPC, true,
         "There is not enough free space to create “out.ov”."},
        {"the disk fails while rows are written", Kind::write, 40, EIO, true,
         "“out.ov” cannot be created: Input/output error."},
        {"the folder becomes read-only", Kind::write, 1, EROFS, true,
         "“out.ov” cannot be created: the folder “Documents” cannot be written to."},
        {"a flush fails as the file is made", Kind::sync, 1, EIO, false,
         "“out.ov” cannot be created: Input/output error."},
        // The file's own flushes as it is made come first (six); then the rows go to the disk while the
        // columns are analysed, and the rest at the end: a failure of either leaves the disk without what
        // the import wrote.
        {"the rows cannot be flushed", Kind::sync, 7, EIO, false,
         "“out.ov” cannot be created: Input/output error."},
        {"the last flush fails", Kind::sync, 8, EIO, false,
         "“out.ov” cannot be created: Input/output error."},
        // Past a record of rows, the rows saved go to the disk while the next ones are read: the first of
        // those flushes fails, and the later ones must not hide it.
        {"the first rows cannot be flushed", Kind::sync, 7, EIO, false,
         "“out.ov” cannot be created: Input/output error.", "longer.csv"},
        {"the finished file cannot take its name", Kind::rename, 1, EIO, false,
         "“out.ov” cannot be created: Input/output error."},
    };
    writeFile(doc("many.csv"), table(3000, 4));
    writeFile(doc("longer.csv"), table(3 * Model::rowsPerCellRecord(), 4));
    makeWorkspace(doc("previous.ov"), {"p1", "p2"});
    showRecording();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(doc("out.ov"));
        makeWorkspace(doc("out.ov"), {"old"});
        const std::string oldBytes = readAll(doc("out.ov"));
        model().openStore(doc("previous.ov"));
        tabs->setSelectedIndex(0);
        host->drain();
        {
            foundation::faults::Armed armed(c.kind, c.nth, c.error, c.sticky);
            runImport(doc("out.ov"), doc(c.file));
        }
        EXPECT_EQ(status->labelStatus().text(), "Error While Importing");
        auto* shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), "Could Not Create Workspace");
        EXPECT_EQ(shown->message(), c.message);
        shown->choose(0);
        host->advance(1);
        EXPECT_EQ(tabs->selectedIndex(), 0u);
        EXPECT_TRUE(samePath(model().currentStore(), doc("previous.ov")));
        EXPECT_EQ(texts(*columnNamed("x")), (std::vector<std::string>{"p1", "p2"}));
        EXPECT_EQ(readAll(doc("out.ov")), oldBytes);
        EXPECT_EQ(integrityOf(doc("out.ov")), "ok");
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(doc("out.ov-journal")));
        EXPECT_EQ(openTemporaryFiles(), std::vector<std::string>{});
        model().closeStores();
    }
    // With the disk sound again, the same import replaces the old workspace.
    runImport(doc("out.ov"), doc("many.csv"));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(samePath(model().currentStore(), doc("out.ov")));
    EXPECT_EQ(model().countRows(), 3000u);
    EXPECT_EQ(model().countColumns(), 4u);
}

// A read of the file being made that fails once, wherever it falls (on the import's own connection, on one
// opened ahead for the statistics of the columns, or on a worker's as it reads a column for them): the
// import ends as a failure that says why and leaves nothing, or the workspace is whole, with the cells and
// the statistics of an import that met no failure (a column a worker could not read whole is read again).
TEST_F(NewWorkspaceImportTest, AReadThatFailsOnceEndsTheImportWithItsCauseOrLeavesTheWorkspaceWhole) {
    // Numbers, words, dates and a mix: every kind of statistics, on enough columns for side-by-side reads.
    std::string text = "n,w,d,m,i\n";
    for (int r = 1; r <= 300; ++r)
        text += std::to_string(r % 37) + "." + std::to_string(r % 10) + ",w" + std::to_string(r % 5) +
                ",2021-05-" + std::to_string(10 + r % 19) + "," + (r % 3 ? std::to_string(r) : "x") + "," +
                std::to_string(r * 7 % 11) + "\n";
    writeFile(doc("mixed.csv"), text);
    // Each column's name, type, cached statistics and cells, as the workspace on the disk holds them. Every
    // other read is failed in turn (each a whole import): some seconds.
    const auto held = [&] {
        model().closeStores();
        model().openStore(doc("out.ov"), false);
        std::ostringstream out;
        const auto put = [&](const auto& v) {
            if (v)
                out << std::setprecision(17) << *v;
            out << ";";
        };
        for (const auto& c : model().columns()) {
            out << c->name() << ":" << static_cast<int>(c->variableType()) << ":";
            for (const auto& v : {c->obs(), c->obsNumeric(), c->obsDate(), c->levels(), c->levelsDate()})
                put(v);
            put(c->min());
            put(c->max());
            for (const auto& v :
                 {c->mean(), c->sd(), c->pc25(), c->pc50(), c->pc75(), c->minDate(), c->maxDate(),
                  c->meanDate(), c->sdDate(), c->pc25Date(), c->pc50Date(), c->pc75Date()})
                put(v);
            // The cells by a digest of their texts in row order: a failure then prints a line per column.
            std::string cells;
            for (const auto& t : texts(*c))
                cells += t + '\n';
            out << std::hash<std::string>{}(cells) << "\n";
        }
        model().closeStores();
        return out.str();
    };
    showRecording();
    runImport(doc("out.ov"), doc("mixed.csv"));
    ASSERT_EQ(alert(), nullptr);
    const std::string sound = held();
    // The dates are read as dates: 300 of them, 19 distinct.
    ASSERT_NE(sound.find("\nd:" + std::to_string(static_cast<int>(VariableType::Date)) + ":300;0;300;19;19;"),
              std::string::npos)
        << sound;
    using foundation::faults::Kind;
    bool fired = true;
    int failures = 0;
    for (std::uint64_t n = 1; fired; n += 2) {
        SCOPED_TRACE("read " + std::to_string(n) + " fails");
        fs::remove(doc("out.ov"));
        tabs->setSelectedIndex(0);
        host->drain();
        {
            foundation::faults::Armed armed(Kind::read, n, EIO, false);
            runImport(doc("out.ov"), doc("mixed.csv"));
            fired = foundation::faults::callsSinceArmed(Kind::read) >= n;
        }
        EXPECT_EQ(readAll(doc("mixed.csv")), text);
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        EXPECT_EQ(openTemporaryFiles(), std::vector<std::string>{});
        auto* shown = alert();
        if (shown && shown->title() == "Could Not Create Workspace") {
            ++failures;
            EXPECT_EQ(shown->message(), "“out.ov” cannot be created: Input/output error.");
            EXPECT_FALSE(fs::exists(doc("out.ov")));
            shown->choose(0);
            host->advance(1);
            continue;
        }
        // Made whole; a read after the import (as the workspace opens) may fail, and is told as such.
        EXPECT_EQ(shown, nullptr);
        storeErrors = 0;
        ASSERT_TRUE(fs::exists(doc("out.ov")));
        EXPECT_EQ(integrityOf(doc("out.ov")), "ok");
        EXPECT_EQ(held(), sound);
    }
    EXPECT_GT(failures, 0) << "some read of the import failed it";
}

TEST_F(NewWorkspaceImportTest, RowsLongerThanTheHeaderAreCountedInTheCompletionAlert) {
    struct Case {
        const char* name;
        std::string text;
        const char* title; // "" for no alert
        const char* message;
        std::vector<std::string> lastRow;
    };
    const Case cases[] = {
        {"two rows longer",
         "a,b,c\n1,2,3\n6,7,8,9,10\n4,5,6,7\n",
         "Some Fields Not Imported",
         "Successfully created new workspace. 2 rows had more fields than the header: their extra fields "
         "were not "
         "imported.",
         {"4", "5", "6"}},
        {"one row longer",
         "a,b\n1,2,3\n4,5\n",
         "Some Fields Not Imported",
         "Successfully created new workspace. 1 row had more fields than the header: its extra fields were "
         "not "
         "imported.",
         {"4", "5"}},
        {"shorter rows are no loss", "a,b,c\n1\n2,3\n", "", "", {"2", "3", ""}},
        {"with a delimiter error after them",
         "a,b\n1,2,3\n\"4,5\n",
         "Error While Importing",
         "Some rows and columns may be missing, or wrong delimiter may have been used. The import stopped at "
         "line 3: Unexpected end of input inside a quoted field. 1 row had more fields than the header: its "
         "extra fields were not imported.",
         // The line of the error is kept with the fields read before it: none.
         {"", ""}},
    };
    showRecording();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(doc("rows.csv"), c.text);
        runImport(doc("rows.ov"), doc("rows.csv"));
        auto* shown = alert();
        if (std::string(c.title).empty()) {
            EXPECT_EQ(shown, nullptr);
        } else {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->title(), c.title);
            EXPECT_EQ(shown->message(), c.message);
            shown->choose(0);
            host->advance(1);
        }
        ASSERT_TRUE(samePath(model().currentStore(), doc("rows.ov")));
        std::vector<std::string> last;
        for (const auto& column : model().columns())
            last.push_back(texts(*column).back());
        EXPECT_EQ(last, c.lastRow);
        tabs->setSelectedIndex(0);
        host->drain();
    }
}

// A workbook from a writer that computes no formula leaves its formula cells without values: they arrive
// empty and the completion alert counts them, after any other news of the import. The workbook comes
// from tests/fixtures/xlsx/make_dates_formulas.py.
TEST_F(NewWorkspaceImportTest, FormulaCellsWithoutStoredValuesAreCountedInTheCompletionAlert) {
    showRecording();
    writeFile(doc("visits.xlsx"),
              readAll(std::string(OVRIDA_SOURCE_DIR) + "/tests/fixtures/xlsx/openpyxl_dates_formulas.xlsx"));
    runImport(doc("visits.ov"), doc("visits.xlsx"));
    auto* shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Some Formulas Without Values");
    EXPECT_EQ(
        shown->message(),
        "Successfully created new workspace. 3 formula cells had no values stored in the file: they were "
        "imported empty. Open and save the workbook in a spreadsheet program to store the values of its "
        "formulas, then import it again.");
    shown->choose(0);
    host->advance(1);
    ASSERT_NE(columnNamed("twice"), nullptr);
    EXPECT_EQ(texts(*columnNamed("twice")), (std::vector<std::string>{"", "", ""}));
    tabs->setSelectedIndex(0);
    host->drain();

    // One such cell, written without any value element, beside a formula whose value is stored.
    const std::string sheet = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c>)"
                              R"(<c r="B1" t="inlineStr"><is><t>b</t></is></c></row>)"
                              R"(<row r="2"><c r="A2"><f>1+3</f><v>4</v></c><c r="B2"><f>A2*2</f></c></row>)";
    xlsxpackage::writePackage(doc("one.xlsx"), xlsxpackage::oneSheet(xlsxpackage::sheetXml(sheet)));
    runImport(doc("one.ov"), doc("one.xlsx"));
    shown = alert();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), "Some Formulas Without Values");
    EXPECT_EQ(
        shown->message(),
        "Successfully created new workspace. 1 formula cell had no value stored in the file: it was "
        "imported empty. Open and save the workbook in a spreadsheet program to store the values of its "
        "formulas, then import it again.");
    shown->choose(0);
    host->advance(1);
    EXPECT_EQ(texts(*columnNamed("a")), (std::vector<std::string>{"4"}));
    EXPECT_EQ(texts(*columnNamed("b")), (std::vector<std::string>{""}));
}

// Files that give no workspace: each says why, naming the file, and the previous workspace stays open.
TEST_F(NewWorkspaceImportTest, AFileThatHoldsNothingOrIsNoWorkbookSaysSoAndMakesNoWorkspace) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty.csv", "", "“empty.csv” holds no data."},
        {"empty.xlsx", "", "“empty.xlsx” holds no data."},
        {"text.xlsx", "name,age\nAda,36\n", "The workbook “text.xlsx” cannot be read."},
        {"zipped.xlsx", readAll(std::string(OVRIDA_SOURCE_DIR) + "/tests/fixtures/zip/good.zip"),
         "The workbook “zipped.xlsx” cannot be read."},
        {"cut.xlsx", readAll(std::string(OVRIDA_SOURCE_DIR) + "/tests/fixtures/zip/truncated.zip"),
         "The workbook “cut.xlsx” cannot be read."},
        {"garbage.xls", std::string(4096, '\x5a'), "The workbook “garbage.xls” cannot be read."},
    };
    makeWorkspace(doc("previous.ov"), {"p1"});
    showRecording();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(doc(c.file), c.bytes);
        model().openStore(doc("previous.ov"));
        runImport(doc("made.ov"), doc(c.file));
        EXPECT_EQ(status->labelStatus().text(), "Error While Importing");
        auto* shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->title(), "Error While Importing");
        EXPECT_EQ(shown->message(), c.message);
        shown->choose(0);
        host->advance(1);
        EXPECT_FALSE(fs::exists(doc("made.ov")));
        EXPECT_TRUE(samePath(model().currentStore(), doc("previous.ov")));
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        EXPECT_EQ(readAll(doc(c.file)), c.bytes);
    }
}

TEST_F(NewWorkspaceImportTest, ReplacingTheOpenWorkspaceWithUnsavedChangesLeavesASoundFile) {
    writeFile(doc("fresh.csv"), "a,b\n1,x\n2,y\n3,z\n");
    makeWorkspace(doc("open.ov"), {"1", "2"});
    showRecording();
    model().openStore(doc("open.ov"));
    model().addRow(3, {"unsaved"}, model().columns());
    ASSERT_TRUE(fs::exists(doc("open.ov-journal")));
    runImport(doc("open.ov"), doc("fresh.csv"));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(columnNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(texts(*columnNamed("a")), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(texts(*columnNamed("b")), (std::vector<std::string>{"x", "y", "z"}));
    model().closeStores();
    EXPECT_EQ(integrityOf(doc("open.ov")), "ok");
    EXPECT_FALSE(fs::exists(doc("open.ov-journal")));
}

// The workspace an import replaces is the open one, its connection live: once the import has ended and the
// workers are done, the folder holds the new workspace and the data file only, and nothing of this process
// holds the old file, whether the file system gives it a second name meanwhile or not.
TEST_F(NewWorkspaceImportTest, AReplacedWorkspaceIsGoneOnceTheWorkersAreDone) {
    writeFile(doc("many.csv"), table(300, 3));
    showRecording();
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "second names" : "no second names");
        failing.failLink = !links;
        fs::remove(doc("out.ov"));
        makeWorkspace(doc("out.ov"), {"old1", "old2"});
        model().openStore(doc("out.ov"));
        ASSERT_EQ(texts(*columnNamed("x")), (std::vector<std::string>{"old1", "old2"}));
        tabs->setSelectedIndex(0);
        host->drain();
        runImport(doc("out.ov"), doc("many.csv"));
        EXPECT_EQ(alert(), nullptr);
        EXPECT_TRUE(samePath(model().currentStore(), doc("out.ov")));
        EXPECT_EQ(model().countRows(), 300u);
        EXPECT_EQ(columnNames(), (std::vector<std::string>{"c1", "c2", "c3"}));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(documents))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"many.csv", "out.ov"}));
        EXPECT_EQ(openRemovedFiles(), std::vector<std::string>{});
        model().closeStores();
        EXPECT_EQ(integrityOf(doc("out.ov")), "ok");
    }
    failing.failLink = false;
}

TEST_F(NewWorkspaceImportTest, TemporaryFilesOfEndedProcessesGoWhenTheScreenLoads) {
    const pid_t child = endedProcessId();
    ASSERT_GT(child, 0);
    const std::string ended = FilesViewController::temporaryImportName(child, 3);
    const std::string running = FilesViewController::temporaryImportName(::getpid(), 9);
    // The documents folder, and the Inbox where a workspace that could not leave it is saved again.
    const std::string folders[] = {"", "Inbox/"};
    fs::create_directories(doc("Inbox"));
    for (const auto& folder : folders)
        for (const std::string& name :
             {ended, ended + "-journal", running, std::string(".ovrida-import-x-1.ov")})
            writeFile(doc(folder + name), "x");
    show();
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(fs::exists(doc(folder + ended)));
        EXPECT_FALSE(fs::exists(doc(folder + ended + "-journal")));
        EXPECT_TRUE(fs::exists(doc(folder + running)));
        EXPECT_TRUE(fs::exists(doc(folder + ".ovrida-import-x-1.ov")));
    }
    EXPECT_EQ(ended, ".ovrida-import-" + std::to_string(child) + "-3.ov");
}

// A workspace whose name is another's plus "~" is the user's as much as any: making and opening the
// other one leaves it whole. Only the hidden files of a rewrite that a killed process left go.
TEST_F(NewWorkspaceImportTest, OpeningAWorkspaceLeavesAnotherNamedLikeItPlusATildeAlone) {
    writeFile(doc("small.csv"), table(3, 2));
    showRecording();
    importThroughSheet(doc("small.csv"), "small~");
    ASSERT_EQ(model().currentStore(), doc("small~.ov"));
    const pid_t child = endedProcessId();
    ASSERT_GT(child, 0);
    const std::string ended = ".ovrida-convert-" + std::to_string(child) + "-1.ov";
    const std::string running = ".ovrida-convert-" + std::to_string(::getpid()) + "-1.ov";
    writeFile(doc(ended), "half a rewrite");
    writeFile(doc(running), "a rewrite under way");
    writeFile(doc("small.ov-packing"), "the user's");

    importThroughSheet(doc("small.csv"), "small");
    ASSERT_EQ(model().currentStore(), doc("small.ov"));
    EXPECT_EQ(model().countRows(), 3u);
    EXPECT_FALSE(fs::exists(doc(ended)));
    EXPECT_TRUE(fs::exists(doc(running)));
    EXPECT_TRUE(fs::exists(doc("small.ov-packing")));
    files->setUrlToOpen(doc("small~.ov"));
    files->buttonOpen(nullptr);
    ASSERT_EQ(model().currentStore(), doc("small~.ov"));
    EXPECT_EQ(model().countRows(), 3u);
    model().closeStores();
    EXPECT_EQ(integrityOf(doc("small~.ov")), "ok");
    EXPECT_EQ(integrityOf(doc("small.ov")), "ok");
}

TEST_F(NewWorkspaceImportTest, TheStatusScreenReadsStatusUntilTheImportReports) {
    show();
    files->performSegueWithIdentifier("status");
    host->drain();
    auto* shown = dynamic_cast<FileImportViewController*>(files->presentedViewController());
    ASSERT_NE(shown, nullptr);
    // No import was asked for: the screen only waits.
    EXPECT_EQ(shown->labelStatus().text(), "Status");
    EXPECT_FALSE(shown->activityStatus().isAnimating());
}

TEST_F(NewWorkspaceImportTest, TheStatusScreenAndTheCompletionAlertFitOnPadAndPhone) {
    for (const auto& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        show(idiom.screen, idiom.idiom);
        files->performSegueWithIdentifier("status");
        host->advance(1);
        auto* shown = dynamic_cast<FileImportViewController*>(files->presentedViewController());
        ASSERT_NE(shown, nullptr);
        shown->activityStatus().startAnimating();
        shown->showStatus(
            "Processing variable Systolic blood pressure at the second visit, seated, after five "
            "minutes of rest");
        host->advance(1);
        const std::string status =
            renderChecks::scratchPath(std::string("import-status-") + idiom.name + ".png");
        ASSERT_TRUE(driver->saveScreenshot(status));
        std::cout << "status: " << status << "\n";
        ui::Label& label = shown->labelStatus();
        const ui::Rect text = label.convertRectToView(label.bounds(), nullptr);
        const ui::Rect spinner =
            shown->activityStatus().convertRectToView(shown->activityStatus().bounds(), nullptr);
        for (const ui::Rect& r : {text, spinner}) {
            EXPECT_GE(r.minX(), 0);
            EXPECT_LE(r.maxX(), idiom.screen.width);
            EXPECT_LE(r.maxY(), idiom.screen.height);
        }
        EXPECT_TRUE(text.intersection(spinner).isEmpty());
        EXPECT_LE(label.sizeThatFits({label.bounds().width(), 0}).height, label.bounds().height() + 0.5);

        model().closeStores();
        files->endImport({FileImporter::codeLimitReached, "columns,rows", ""});
        host->advance(1);
        ASSERT_NE(alert(), nullptr);
        const std::string shot =
            renderChecks::scratchPath(std::string("import-alert-") + idiom.name + ".png");
        ASSERT_TRUE(driver->saveScreenshot(shot));
        std::cout << "alert: " << shot << "\n";
        const ui::Rect panel = alert()->view().convertRectToView(alert()->view().bounds(), nullptr);
        EXPECT_GE(panel.minX(), 0);
        EXPECT_LE(panel.maxX(), idiom.screen.width);
        alert()->choose(0);
        host->advance(1);
    }
}

} // namespace
