// The program as a child process: its arguments, headless scripts and their failures, the end on a
// signal (edits kept, nothing written without changes, the temporary folder gone), and the desktop
// entry's installer.
#include "program/Program.h"
#include "ProgramChild.h"
#include "WorkspaceFile.h"
#include "model/Model.h"
#include "platform/foundation/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/host/SingleInstance.h"
#include "platform/store/FaultLayer.h"
#include "tests/EndedProcess.h"
#include "tests/ForeignListener.h"
#include "tests/RenderChecks.h"
#include "tests/app/FileBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

extern char** environ;

namespace {

using programs::Child;
using programs::eventually;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ovrida-program-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        documents = path("Documents");
        fs::create_directories(documents);
        fs::create_directories(path("home"));
        fs::create_directories(path("tmp"));
        // The folder of the single-instance sockets, the user's alone as a login makes it.
        fs::create_directories(path("run"));
        fs::permissions(path("run"), fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string path(const std::string& name) const { return (fs::path(folder) / name).string(); }
    std::string doc(const std::string& name) const { return (fs::path(documents) / name).string(); }
    // The environment of the desktop mode of the program, drawing off screen.
    std::map<std::string, std::string> desktop() const {
        return {{"HOME", path("home")},
                {"TMPDIR", path("tmp")},
                {"XDG_CONFIG_HOME", path("home/.config")},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"DISPLAY", ":0"},
                {"XDG_RUNTIME_DIR", path("run")}};
    }
    // Where a window of the app listens for later starts on the documents folder.
    std::string socketOf(const std::string& documentsFolder) const {
        return path("run") + "/" + host::SingleInstance::socketName(documentsFolder);
    }

    // A headless run over the scratch documents folder, with a home and a temporary folder of its own.
    std::unique_ptr<Child> start(const std::vector<std::string>& arguments,
                                 std::map<std::string, std::string> env = {}) {
        env.emplace("HOME", path("home"));
        env.emplace("TMPDIR", path("tmp"));
        env.emplace("XDG_CONFIG_HOME", path("home/.config"));
        env.emplace("XDG_CACHE_HOME", path("home/.cache"));
        env.emplace("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<Child>(arguments, env, path("errors.txt"));
    }
    std::unique_ptr<Child> headless(const std::string& script, std::vector<std::string> more = {},
                                    std::map<std::string, std::string> env = {}) {
        writeFile(path("script.txt"), script);
        std::vector<std::string> arguments{"--headless", "--documents", documents, "--script",
                                           path("script.txt")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return start(arguments, std::move(env));
    }
    // The temporary folders the program left behind in its TMPDIR.
    std::vector<std::string> leftInTmp() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path("tmp")))
            if (e.path().filename().string().rfind("ovrida-", 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }

    std::string folder, documents;
};

TEST_F(ProgramTest, ArgumentsThatCannotRun) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> env;
        int status;
        std::string says;
    } cases[] = {
        {"no display",
         {},
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         1,
         "No display found. For scripted use, run: ./run --headless (see README)."},
        {"an unknown option", {"--colour"}, {}, 2, "Usage: ovrida"},
        {"a size that is none", {"--headless", "--size", "wide"}, {}, 2, "--size takes WIDTHxHEIGHT"},
        {"an option without its value", {"--headless", "--script"}, {}, 2, "--script needs a value"},
        {"failures to make that cannot be read",
         {"--headless"},
         {{"OVRIDA_FAULTS", "write:1:FULL"}},
         2,
         "ovrida: OVRIDA_FAULTS: unknown error \"FULL\" (ENOSPC, EIO, EROFS, EACCES or KILL)"},
        // A script that is no file of steps: a folder ran no step and ended well; the zero device was
        // read without end.
        {"a script that is a folder",
         {"--headless", "--script", path("home")},
         {},
         1,
         "Cannot read the script " + path("home") + ": it is not a regular file"},
        {"a script that is a device",
         {"--headless", "--script", "/dev/zero"},
         {},
         1,
         "Cannot read the script /dev/zero: it is not a regular file"},
        {"a script that is not there",
         {"--headless", "--script", path("none.txt")},
         {},
         1,
         "Cannot read the script " + path("none.txt") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = start(c.arguments, c.env);
        EXPECT_EQ(child->wait(), c.status);
        EXPECT_NE(child->errors.find(c.says), std::string::npos) << child->errors;
    }
}

TEST_F(ProgramTest, AScriptRunsItsStepsAndStopsAtTheFirstThatDoesNotHold) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        std::string says; // on standard error
    } cases[] = {
        {"every step holds",
         "# the Workspaces screen\n\nexpect-text labelOpen Open Existing Workspace\ndump " +
             path("tree.txt") + "\ntap Variables\nwait-idle\nscreenshot " + path("shot.png") + "\n",
         0, ""},
        {"a failed expectation", "wait-idle\nexpect-text labelOpen Something Else\n", 1,
         "script.txt:2: expect-text"},
        {"a step that finds nothing", "# first\ntap No Such Button\n", 1, "script.txt:2: tap No Such Button"},
        {"an unknown step", "wait-idle\n\nfly away\n", 1, "script.txt:3: fly away"},
        {"a line longer than a megabyte", "wait-idle\n" + std::string((1 << 20) + 1, 'x') + "\nfly away\n", 1,
         "script.txt:2: " + std::string(40, 'x') + "…\n    the line is longer than 1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = headless(c.script, {"--size", "800x600"});
        EXPECT_EQ(child->wait(), c.status) << child->errors;
        EXPECT_NE(child->errors.find(c.says), std::string::npos) << child->errors;
        EXPECT_TRUE(leftInTmp().empty());
    }
    auto shot = gfx::Image::loadPNG(path("shot.png"));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 800);
    EXPECT_EQ(shot->pixelHeight(), 600);
    EXPECT_NE(readAll(path("tree.txt")).find("labelOpen"), std::string::npos);
}

// One-tailed and paired tests are chosen in segmented controls: a script reaches a segment by its title
// or by NAME:INDEX (a tap on the control itself lands in its middle segment).
TEST_F(ProgramTest, AScriptChoosesSegmentsByTitleAndByIndex) {
    writeFile(path("sleep.csv"), "ID,drug1,drug2\n1,0.7,1.9\n2,-1.6,0.8\n3,-0.2,1.1\n");
    const std::string open = "tap Create\nwait-idle\ntap Analysis\nwait-idle\ntap New Analysis\n"
                             "tap Hypothesis Test of Means\nwait-idle\n";
    struct Case {
        const char* name;
        std::string steps;
        int status;
        const char* says;
    } cases[] = {
        {"by title and by index",
         "tap One tail less\nwait-idle\nexpect-text segmentTails One tail less\ntap-id "
         "segmentSamples:2\nwait-idle\n"
         "expect-text segmentSamples Paired samples\nexpect-text segmentTails One tail less\ntap-id "
         "segmentTails:2\n"
         "expect-text segmentTails One tail greater\n",
         0, ""},
        {"a segment past the last", "tap-id segmentSamples:3\n", 1,
         "script.txt:8: tap-id segmentSamples:3\n    \"segmentSamples\" has no segment 3"},
        {"no segmented control", "tap-id buttonLeft:0\n", 1, "\"buttonLeft\" has no segment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        fs::create_directories(documents);
        auto child = headless(open + c.steps, {path("sleep.csv")});
        EXPECT_EQ(child->wait(), c.status) << child->errors;
        EXPECT_NE(child->errors.find(c.says), std::string::npos) << child->errors;
    }
}

TEST_F(ProgramTest, AHandedOverFileIsImportedByScriptAndPicturedOnPadAndPhone) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int width, height;
        const char* filterLine; // a mouse's wording in the desktop layout, a finger's on the phone
    } cases[] = {
        {"pad", {}, 1024, 768, "No filter. Click filter icons in column headers"},
        {"phone", {"--phone"}, 375, 667, "No filter. Tap filter icons in column headers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        fs::create_directories(documents);
        writeFile(path("data.csv"), "Name,Score\nAda,3\nBo,4\n");
        const std::string shot = renderChecks::scratchPath(std::string("program-browse-") + c.name + ".png");
        fs::remove(shot);
        std::vector<std::string> more = c.options;
        more.push_back(path("data.csv"));
        auto child = headless("tap Create\nwait-idle\nexpect-text labelFilter " + std::string(c.filterLine) +
                                  "\nscreenshot " + shot + "\n",
                              more);
        EXPECT_EQ(child->wait(), 0) << child->errors;
        auto image = gfx::Image::loadPNG(shot);
        ASSERT_TRUE(image) << shot;
        std::cout << c.name << ": " << shot << "\n";
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        // The tab bar's white 0.95 along the bottom edge.
        const gfx::Color bar = image->pixel(3, c.height - 3);
        EXPECT_NEAR(bar.red, 0.95, 0.01);
        EXPECT_NEAR(bar.blue, 0.95, 0.01);
        EXPECT_TRUE(fs::exists(doc("data.ov")));
        EXPECT_EQ(readAll(path("data.csv")), "Name,Score\nAda,3\nBo,4\n");
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// On a desktop with no program for a CSV file nor a mail program (xdg-mime knows none; xdg-open would
// open anything), the data handed to another app and the message are said to be where they were
// written, and "Save…" keeps the data where the user types.
TEST_F(ProgramTest, WithNoProgramToTakeAFileTheAppSaysWhereItIsAndSavesIt) {
    const std::string bin = path("bin");
    fs::create_directories(bin);
    writeFile(bin + "/xdg-mime", "#!/bin/sh\nexit 0\n");
    writeFile(bin + "/xdg-open", "#!/bin/sh\necho \"$*\" >> '" + path("opened.txt") + "'\n");
    fs::permissions(bin + "/xdg-mime", fs::perms::owner_all);
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    writeFile(path("data.csv"), "Name,Score\nAda,3\nBo,4\n");
    const std::string shot = renderChecks::scratchPath("program-not-opened.png");
    const std::string script = "tap Create\nwait-idle\n"
                               "tap Share\ntap Open full data in...\nwait-idle\n"
                               "expect-text alertTitle Not Opened\nscreenshot " +
                               shot +
                               "\n"
                               "tap Save\u2026\nwait-idle\ntype " +
                               path("kept.csv") +
                               "\nreturn\nwait-idle\n"
                               "tap Share\ntap Email full data\nwait-idle\n"
                               "expect-text alertTitle Message Saved\n"
                               "tap Save\u2026\nwait-idle\ntype " +
                               path("mailed.csv") + "\nreturn\nwait-idle\n";
    const char* pathBefore = std::getenv("PATH");
    auto child = headless(script, {path("data.csv")},
                          {{"PATH", bin + ":" + (pathBefore ? pathBefore : "/usr/bin:/bin")}});
    EXPECT_EQ(child->wait(), 0) << child->errors;
    std::cout << "picture: " << shot << "\n";
    EXPECT_EQ(readAll(path("kept.csv")), "Name,Score\nAda,3\nBo,4\n");
    EXPECT_EQ(readAll(path("mailed.csv")), "Name,Score\nAda,3\nBo,4\n");
    // Nothing was started that no program would have taken.
    EXPECT_FALSE(fs::exists(path("opened.txt")));
    EXPECT_TRUE(leftInTmp().empty());
}

// Cells and statistics of a workspace file, read with SQLite itself.
struct StoredCell {
    std::string data;
    bool statisticsCleared = false;
};

std::optional<StoredCell> cellHolding(const std::string& file, const std::string& text) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_stmt* st = nullptr;
    std::optional<StoredCell> out;
    const char* sql =
        "SELECT Cell.data, \"Column\".obs IS NULL FROM Cell JOIN \"Column\" ON \"Column\".num = Cell.colNum "
        "WHERE Cell.data = ?";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            out = StoredCell{reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                             sqlite3_column_int(st, 1) != 0};
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

TEST_F(ProgramTest, ASignalEndsTheAppWithItsEditsKeptAndNothingWrittenWithoutChanges) {
    const std::string file = doc("w.ov");
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 5; ++r)
        rows.push_back({std::to_string(20 + r), "n" + std::to_string(r)});
    makeWorkspaceFile(file, {"Age", "Name"}, rows);
    struct Case {
        const char* name;
        std::string script;
        bool edits;
    } cases[] = {
        {"opened and left alone", "wait-idle\ndump " + path("ready.txt") + "\nhold\n", false},
        {"a value typed in edit mode and left open",
         // The first tap on the grid puts the edit tip away, the second reaches the field.
         "wait-idle\ntap Edit\nwait-idle\ntap n3\ntap n3\ntype n3zz-typed\ndump " + path("ready.txt") +
             "\nhold\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path("ready.txt"));
        const std::string bytes = readAll(file);
        const auto modified = fs::last_write_time(file);
        auto child = headless(c.script, {file});
        ASSERT_TRUE(eventually([&] { return fs::exists(path("ready.txt")); }, 120))
            << readAll(path("errors.txt"));
        ::kill(child->pid, SIGTERM);
        EXPECT_EQ(child->wait(), 0) << child->errors;
        EXPECT_TRUE(leftInTmp().empty());
        if (!c.edits) {
            EXPECT_EQ(readAll(file), bytes);
            EXPECT_EQ(fs::last_write_time(file), modified);
            continue;
        }
        auto typed = cellHolding(file, "n3zz-typed"); // typed over the field's text, which entering selects
        ASSERT_TRUE(typed) << "the open field's text is stored";
        EXPECT_TRUE(typed->statisticsCleared)
            << "its column's statistics are computed again on their next use";
    }
}

// The names of a workspace file's columns in order, read with SQLite itself; nothing when it is no
// sound workspace.
std::optional<std::vector<std::string>> columnsOf(const std::string& file) {
    // The store's file layer, which takes paths as long as the file system does.
    store::installFaultLayer();
    sqlite3* db = nullptr;
    std::optional<std::vector<std::string>> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok") {
            sqlite3_finalize(st);
            st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT name FROM \"Column\" ORDER BY \"order\"", -1, &st, nullptr) ==
                SQLITE_OK) {
                out.emplace();
                while (sqlite3_step(st) == SQLITE_ROW)
                    out->push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The documents folder's entries that are no workspace, data file or folder of the user's: hidden files
// of the app's own, journals, partial copies.
std::vector<std::string> litterIn(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.front() == '.' || name.ends_with("-journal") || name == "Inbox")
            out.push_back(name);
    }
    return out;
}

// A crash at any moment of making a workspace over one of the same name (the import's "Replace", a blank
// workspace over "Untitled", the example over "example") leaves the old workspace or the new one, whole;
// the next start clears what the crash left.
TEST_F(ProgramTest, ACrashWhileAWorkspaceIsReplacedLeavesTheOldOrTheNewOneWhole) {
    struct Request {
        const char* name;
        const char* workspace; // the one replaced
        std::string script;
        std::vector<std::string> made; // the new one's columns
        const char* atRename;          // the fault that kills the app as the new file takes the name
    };
    const Request requests[] = {
        // Renamed before: the copy into the Inbox as it takes its name, the move out of the Inbox.
        {"an import", "small.ov", "tap Create\ntap Replace\nwait-idle\n", {"a", "b"}, "rename:3:KILL"},
        {"a blank workspace",
         "Untitled.ov",
         "tap-id buttonEnter\nwait-idle\ntap Create\ntap Replace\nwait-idle\n",
         {"Var1", "Var2", "Var3"},
         "rename:1:KILL"},
        {"the example",
         "example.ov",
         "tap-id buttonExample\nwait-idle\ntap Create\ntap Replace\nwait-idle\n",
         {},
         "rename:1:KILL"},
    };
    struct Fault {
        const char* name;
        const char* faults; // "" for none, nullptr for the request's rename
        bool killed;
    };
    const Fault faults[] = {
        {"killed at the rename", nullptr, true},
        {"killed at a flush", "sync:1:KILL", true},
        {"killed while writing", "write:2:KILL", true},
        {"not interrupted", "", false},
    };
    for (const auto& r : requests) {
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(r.name) + ", " + f.name);
            fs::remove_all(documents);
            fs::create_directories(documents);
            makeWorkspaceFile(doc(r.workspace), {"old"}, {{"1"}, {"2"}});
            writeFile(path("small.csv"), "a,b\n5,6\n");
            writeFile(path("script.txt"), r.script);
            std::vector<std::string> arguments{"--headless", "--documents", documents, "--script",
                                               path("script.txt")};
            if (std::string(r.name) == "an import")
                arguments.push_back(path("small.csv"));
            std::map<std::string, std::string> env;
            const char* armed = f.faults ? f.faults : r.atRename;
            if (*armed)
                env["OVRIDA_FAULTS"] = armed;
            auto child = start(arguments, env);
            const int status = child->wait();
            if (f.killed)
                EXPECT_EQ(status, -2) << "killed by the armed fault; " << child->errors;
            else
                EXPECT_EQ(status, 0) << child->errors;
            const auto columns = columnsOf(doc(r.workspace));
            ASSERT_TRUE(columns) << "a sound workspace under its name";
            if (f.killed) {
                EXPECT_EQ(*columns, std::vector<std::string>{"old"});
            } else if (!r.made.empty()) {
                EXPECT_EQ(*columns, r.made);
            } else {
                EXPECT_NE(*columns, std::vector<std::string>{"old"});
            }
            // The next start clears what was left; the workspace is as the crash left it.
            auto next = headless("wait-idle\n");
            EXPECT_EQ(next->wait(), 0) << next->errors;
            EXPECT_EQ(litterIn(documents), std::vector<std::string>{});
            EXPECT_EQ(columnsOf(doc(r.workspace)), columns);
        }
    }
}

// A handed-over file that cannot be copied into the documents folder: the first failed copy stops, leaves
// nothing behind and says why; the app goes on (it used to try the next free name without end).
TEST_F(ProgramTest, AHandedOverFileThatCannotBeCopiedSaysWhyAndLeavesNothing) {
    struct Case {
        const char* faults;
        const char* message;
    };
    const Case cases[] = {
        {"write:2+:ENOSPC", "There is not enough free space to copy “big.csv” into the folder “Documents”."},
        {"write:1+:EROFS", "“big.csv” cannot be copied: the folder “Documents” cannot be written to."},
        {"sync:1:EIO", "“big.csv” cannot be copied: Input/output error."},
        {"rename:1:EIO", "“big.csv” cannot be copied: Input/output error."},
    };
    std::string big = "n,text\n";
    for (int r = 0; r < 20000; ++r)
        big += std::to_string(r) + ",some words of text\n";
    writeFile(path("big.csv"), big);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        fs::remove_all(documents);
        fs::create_directories(documents);
        fs::remove(path("tree.txt"));
        writeFile(path("script.txt"), "wait-idle\ndump " + path("tree.txt") + "\n");
        auto child =
            start({"--headless", "--documents", documents, "--script", path("script.txt"), path("big.csv")},
                  {{"OVRIDA_FAULTS", c.faults}});
        EXPECT_EQ(child->wait(60), 0) << child->errors;
        const std::string tree = readAll(path("tree.txt"));
        EXPECT_NE(tree.find("\"Could Not Open File\""), std::string::npos) << tree;
        EXPECT_NE(tree.find(std::string("\"") + c.message + "\""), std::string::npos) << tree;
        EXPECT_EQ(tree.find("Create New Workspace"), std::string::npos) << "no sheet for a file not copied";
        EXPECT_TRUE(fs::is_empty(documents));
        EXPECT_EQ(readAll(path("big.csv")), big);
    }
}

// Partial copies a killed process left in the Inbox go at the next start; a copy another running
// process is making stays.
TEST_F(ProgramTest, PartialCopiesOfEndedProcessesLeaveTheInboxAtTheNextStart) {
    fs::create_directories(doc("Inbox"));
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    const std::string partial = ".ovrida-copy-" + std::to_string(ended) + "-1";
    writeFile(doc("Inbox/" + partial), "half a fi");
    auto child = headless("wait-idle\n");
    EXPECT_EQ(child->wait(), 0) << child->errors;
    EXPECT_FALSE(fs::exists(doc("Inbox")));

    const std::string running = ".ovrida-copy-" + std::to_string(::getpid()) + "-1";
    fs::create_directories(doc("Inbox"));
    writeFile(doc("Inbox/" + partial), "half a fi");
    writeFile(doc("Inbox/" + running), "being cop");
    auto again = headless("wait-idle\n");
    EXPECT_EQ(again->wait(), 0) << again->errors;
    EXPECT_FALSE(fs::exists(doc("Inbox/" + partial)));
    EXPECT_TRUE(fs::exists(doc("Inbox/" + running)));
}

// A hand-over given up leaves nothing: a cancel on its sheet removes the copy made for it, as does an end
// by a signal while the sheet is up; a copy a kill left goes at the next start, unless the sheet of another
// running process is using it.
TEST_F(ProgramTest, AHandOverGivenUpLeavesNoCopyInTheInbox) {
    writeFile(path("data.csv"), "Name,Score\nAda,3\nBo,4\n");
    const std::string ready =
        "wait-idle\nexpect-text labelInput data.csv\ndump " + path("ready.txt") + "\nhold\n";
    auto sheetUp = [&](const std::string& script) {
        fs::remove(path("ready.txt"));
        auto child = headless(script, {path("data.csv")});
        EXPECT_TRUE(eventually([&] { return fs::exists(path("ready.txt")); }, 120))
            << readAll(path("errors.txt"));
        EXPECT_TRUE(fs::exists(doc("Inbox/data.csv")));
        return child;
    };

    auto cancelled =
        headless("wait-idle\nexpect-text labelInput data.csv\ntap Cancel\nwait-idle\n", {path("data.csv")});
    EXPECT_EQ(cancelled->wait(), 0) << cancelled->errors;
    EXPECT_TRUE(fs::is_empty(documents));

    auto ended = sheetUp(ready);
    ::kill(ended->pid, SIGTERM);
    EXPECT_EQ(ended->wait(), 0) << ended->errors;
    EXPECT_TRUE(fs::is_empty(documents));

    auto killed = sheetUp(ready);
    ::kill(killed->pid, SIGKILL);
    killed->wait();
    EXPECT_TRUE(fs::exists(doc("Inbox/data.csv")));
    // The next start removes the copy the killed run left: its own copy takes the name again.
    auto using_ = sheetUp(ready);
    EXPECT_FALSE(fs::exists(doc("Inbox/data-1.csv")));
    // A start while that sheet is up leaves the copy it uses.
    auto next = headless("wait-idle\n");
    EXPECT_EQ(next->wait(), 0) << next->errors;
    EXPECT_TRUE(fs::exists(doc("Inbox/data.csv")));
    ::kill(using_->pid, SIGTERM);
    EXPECT_EQ(using_->wait(), 0) << using_->errors;
    EXPECT_TRUE(fs::is_empty(documents));
    EXPECT_EQ(readAll(path("data.csv")), "Name,Score\nAda,3\nBo,4\n");
}

// A kill while "Save full data…" writes leaves nothing in the folder chosen (the file has no name until
// it is whole), and the file that was there stays as it was.
TEST_F(ProgramTest, AKillWhileDataIsSavedLeavesNothingInTheFolder) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 60000; ++r)
        rows.push_back({std::to_string(r), "some words of text " + std::to_string(r * 7)});
    makeWorkspaceFile(doc("w.ov"), {"n", "text"}, rows);
    const std::string out = path("Out");
    fs::create_directories(out);
    writeFile(out + "/kept.txt", "the user's");
    // Some 2.5 MB of CSV, written 64 KB at a time: the app is killed at its tenth write.
    writeFile(path("script.txt"), "wait-idle\ntap Share\ntap Save full data\u2026\nwait-idle\ntype " + out +
                                      "/w.csv\nreturn\nwait-idle\n");
    auto saving = start({"--headless", "--documents", documents, "--script", path("script.txt"), doc("w.ov")},
                        {{"OVRIDA_FAULTS", "write:10:KILL"}});
    EXPECT_EQ(saving->wait(), -2) << "killed: " << saving->errors;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(readAll(out + "/kept.txt"), "the user's");

    // Where the folder takes no unnamed file, or at the instant a whole one replaces another, it has a
    // hidden name of the app's own: what a kill left under one goes at the next start.
    const std::string left = out + "/.ovrida-new-" + std::to_string(endedProcessId()) + "-1";
    writeFile(left, "half a save");
    writeFile(path("script.txt"), "wait-idle\n");
    auto next = start({"--headless", "--documents", documents, "--script", path("script.txt")});
    EXPECT_EQ(next->wait(), 0) << next->errors;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(readAll(out + "/kept.txt"), "the user's");
}

// What is handed to another program outlives the app: the message "Message Saved" names is where it
// said, readable by the user alone, after the app has ended; what a week has passed over goes at a start.
TEST_F(ProgramTest, FilesHandedToOtherProgramsOutliveTheAppForAWeek) {
    const std::string bin = path("bin");
    fs::create_directories(bin);
    writeFile(bin + "/xdg-mime", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin + "/xdg-mime", fs::perms::owner_all);
    const std::string cache = path("home/.cache/ovrida");
    fs::create_directories(cache + "/open-old");
    writeFile(cache + "/message-7.eml", "a week and a day old");
    writeFile(cache + "/open-old/data.csv", "a week and a day old");
    writeFile(cache + "/message-8.eml", "from yesterday");
    const auto now = fs::file_time_type::clock::now();
    for (const char* old : {"/message-7.eml", "/open-old"})
        fs::last_write_time(cache + old, now - std::chrono::hours(24 * 8));
    fs::last_write_time(cache + "/message-8.eml", now - std::chrono::hours(24));
    writeFile(path("data.csv"), "Name,Score\nAda,3\nBo,4\n");
    const char* pathBefore = std::getenv("PATH");
    auto child =
        headless("tap Create\nwait-idle\ntap Share\ntap Email full data\nwait-idle\n"
                 "expect-text alertTitle Message Saved\ndump " +
                     path("tree.txt") + "\n",
                 {path("data.csv")}, {{"PATH", bin + ":" + (pathBefore ? pathBefore : "/usr/bin:/bin")}});
    EXPECT_EQ(child->wait(), 0) << child->errors;
    const std::string message = cache + "/message-1.eml";
    EXPECT_NE(readAll(path("tree.txt")).find("It was saved as:\n" + message), std::string::npos)
        << readAll(path("tree.txt"));
    ASSERT_TRUE(fs::exists(message));
    EXPECT_NE(readAll(message).find("Subject: Ovrida: data"), std::string::npos);
    EXPECT_EQ(fs::status(message).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(cache).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(cache + "/message-7.eml"));
    EXPECT_FALSE(fs::exists(cache + "/open-old"));
    EXPECT_EQ(readAll(cache + "/message-8.eml"), "from yesterday");
    EXPECT_TRUE(leftInTmp().empty());
}

// A documents folder deep in the tree, its path far past SQLite's own limit of 512 bytes: workspaces are
// made, imported and opened there as anywhere.
TEST_F(ProgramTest, AVeryLongDocumentsFolderHoldsWorkspaces) {
    std::string deep = documents;
    while (deep.size() < 1200)
        deep += "/a-folder-with-a-long-name-for-its-contents";
    fs::create_directories(deep);
    writeFile(path("data.csv"), "Name,Score\nAda,3\nBo,4\n");
    writeFile(path("script.txt"),
              "tap Create\nwait-idle\nexpect-text labelFilter No filter. Click filter icons in "
              "column headers\n");
    auto child = start({"--headless", "--documents", deep, "--script", path("script.txt"), path("data.csv")});
    EXPECT_EQ(child->wait(), 0) << child->errors;
    const std::string made = deep + "/data.ov";
    EXPECT_EQ(columnsOf(made), (std::vector<std::string>{"Name", "Score"}));
    EXPECT_EQ(litterIn(deep), std::vector<std::string>{});
    // Opened again from there.
    writeFile(path("script.txt"),
              "wait-idle\nexpect-text labelFilter No filter. Click filter icons in column headers\n");
    auto again = start({"--headless", "--documents", deep, "--script", path("script.txt"), made});
    EXPECT_EQ(again->wait(), 0) << again->errors;
}

TEST_F(ProgramTest, TheDesktopEntryIsValidClaimsWorkspacesAndIsWrittenOnce) {
    if (renderChecks::runCommand("command -v desktop-file-validate xdg-mime gio >/dev/null").status != 0)
        GTEST_SKIP() << "the desktop's file-type tools are not installed";
    const std::string data = path("data");
    const std::string install = std::string(OVRIDA_SOURCE_DIR) + "/app/desktop/install-desktop-entry";
    const std::string env =
        "XDG_DATA_HOME=" + renderChecks::shellQuoted(data) + " XDG_CURRENT_DESKTOP=GNOME ";
    const std::string program = "/opt/some where/ovrida";
    ASSERT_EQ(renderChecks::runCommand(env + renderChecks::shellQuoted(install) + " " +
                                       renderChecks::shellQuoted(program))
                  .status,
              0);
    const std::string entry = data + "/applications/ovrida.desktop",
                      types = data + "/mime/packages/ovrida.xml";
    auto validated =
        renderChecks::runCommand("desktop-file-validate " + renderChecks::shellQuoted(entry) + " 2>&1");
    EXPECT_EQ(validated.status, 0) << validated.text;
    EXPECT_EQ(validated.text.find("error"), std::string::npos) << validated.text;
    const std::string text = readAll(entry);
    for (const char* line :
         {"Name=Ovrida\n", "Exec=\"/opt/some where/ovrida\" %F\n", "Terminal=false\n",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one long line wrapped over two lines
          "MimeType=text/csv;application/vnd.ms-excel;"
          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;"
          "application/x-ovrida-workspace;\n",
          "Icon=/opt/some where/resources/icons/ovrida@2x.png\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("text/plain"), std::string::npos);

    // A workspace file is of the workspace type.
    makeWorkspaceFile(path("sample.ov"), {"x"}, {{"1"}});
    auto type = renderChecks::runCommand(env + "xdg-mime query filetype " +
                                         renderChecks::shellQuoted(path("sample.ov")));
    EXPECT_EQ(type.text, "application/x-ovrida-workspace\n");

    // A second run rewrites nothing.
    const auto entryTime = fs::last_write_time(entry), typesTime = fs::last_write_time(types);
    const auto cacheTime = fs::last_write_time(data + "/mime/mime.cache");
    ASSERT_EQ(renderChecks::runCommand(env + renderChecks::shellQuoted(install) + " " +
                                       renderChecks::shellQuoted(program))
                  .status,
              0);
    EXPECT_EQ(fs::last_write_time(entry), entryTime);
    EXPECT_EQ(fs::last_write_time(types), typesTime);
    EXPECT_EQ(fs::last_write_time(data + "/mime/mime.cache"), cacheTime);
}

} // namespace

namespace {

// Whether a window of the app listens at the socket.
bool listening(const std::string& socket) {
    const sockaddr_un address = socketAddress(socket);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A process of its own that holds the workspace file's write lock, as another window (or an older
// release, which kept a whole edit session in one transaction) does, until it is told to let go.
struct LockHolder {
    pid_t pid = -1;
    int release = -1;
    explicit LockHolder(const std::string& file) {
        int ready[2], go[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            sqlite3* db = nullptr;
            char byte = 0;
            if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
                byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(go[0], &byte, 1); // until told, or until the test ends
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        release = go[1];
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1 || byte != 1)
            pid = -1;
        ::close(ready[0]);
    }
    void letGo() {
        if (release >= 0)
            ::close(release);
        release = -1;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~LockHolder() { letGo(); }
};

} // namespace

// One window per documents folder: a later start of the app hands its file to the running window and
// ends at once; the window takes the file as any file handed over (a copy in "Inbox", the new-workspace
// sheet). A signal still ends the window.
TEST_F(ProgramTest, ALaterStartHandsItsFileToTheRunningWindowAndEnds) {
    const std::string bytes = "Name,Score\nAda,3\nBo,4\n";
    writeFile(path("later.csv"), bytes);
    Child first({"--documents", documents}, desktop(), path("first-errors.txt"));
    ASSERT_TRUE(eventually([&] { return listening(socketOf(documents)); }, 60))
        << readAll(path("first-errors.txt"));
    EXPECT_FALSE(listening(socketOf(path("elsewhere")))) << "another folder has a socket of its own";

    Child later({"--documents", documents, path("later.csv")}, desktop(), path("later-errors.txt"));
    EXPECT_EQ(later.wait(30), 0) << later.errors;
    EXPECT_EQ(later.errors, "");
    EXPECT_TRUE(eventually([&] { return readAll(doc("Inbox/later.csv")) == bytes; }, 60))
        << "the running window copies the file it was handed";
    EXPECT_EQ(readAll(path("later.csv")), bytes);

    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait(30), 0) << first.errors;
    EXPECT_FALSE(listening(socketOf(documents)));
}

// Another local user listening where the running window would (a process of theirs that got to the
// socket first) hears nothing: the start sees whose the listener is, says so, and runs a window of its
// own with the file, at once.
TEST_F(ProgramTest, AStartHandsItsFileToNoListenerOfAnotherUser) {
    const std::string socket = socketOf(documents);
    ForeignListener foreign(socket, host::SingleInstance::lockPath(socket));
    if (!foreign.made)
        GTEST_SKIP() << foreign.whyNot;
    const std::string bytes = "Name,Salary\nAda,83000\n";
    writeFile(path("private.csv"), bytes);
    Child start({"--documents", documents, path("private.csv")}, desktop(), path("errors.txt"));
    ASSERT_TRUE(eventually([&] { return readAll(doc("Inbox/private.csv")) == bytes; }, 60))
        << "a window of its own takes the file; " << readAll(path("errors.txt"));
    EXPECT_EQ(foreign.bytesHeard(), 0u) << "the other user's process heard nothing";
    ::kill(start.pid, SIGTERM);
    EXPECT_EQ(start.wait(30), 0) << start.errors;
    EXPECT_NE(start.errors.find("Ovrida runs on its own: the socket " + socket + " is held by another user"),
              std::string::npos)
        << start.errors;
}

// Another process holds the workspace's lock for as long as it likes: an edit waits a few seconds for
// it, then says so and stays on screen; once the lock is gone the next edit saves both. A signal ends
// the app within seconds even while the lock is held, and nothing it could not save is lost silently.
TEST_F(ProgramTest, AnotherProcesssLockIsWaitedForAFewSecondsAndTheEditStaysOnScreen) {
    const std::string file = doc("w.ov");
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 5; ++r)
        rows.push_back({std::to_string(20 + r), "n" + std::to_string(r)});
    makeWorkspaceFile(file, {"Age", "Name"}, rows);
    auto holder = std::make_unique<LockHolder>(file);
    ASSERT_GT(holder->pid, 0);
    const auto started = std::chrono::steady_clock::now();
    auto child =
        headless("wait-idle\ntap Edit\nwait-idle\ntap n3\ntap n3\ntype n3zz\nreturn\nwait-idle\ndump " +
                     path("refused.txt") + "\nhold\n",
                 {file});
    ASSERT_TRUE(eventually([&] { return fs::exists(path("refused.txt")); }, 120))
        << readAll(path("errors.txt"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(waited, 60) << "the wait for the lock ends";
    const std::string shown = readAll(path("refused.txt"));
    EXPECT_NE(shown.find("Ovrida cannot save “w.ov”: the workspace is being changed in another window."),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Your last changes were not saved."), std::string::npos);
    EXPECT_NE(shown.find("n3zz"), std::string::npos) << "the edit stays on screen";

    // The end signal while the other process still holds the lock.
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(child->pid, SIGTERM);
    EXPECT_EQ(child->wait(60), 0) << child->errors;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count(), 15)
        << "the app ends within seconds";
    holder.reset();
    EXPECT_FALSE(cellHolding(file, "n3zz")) << "the file was locked: nothing was written";
    EXPECT_TRUE(cellHolding(file, "n3"));
    EXPECT_FALSE(fs::exists(file + "-journal"));

    // Locked while the edit is made, free by the next one: both are saved.
    holder = std::make_unique<LockHolder>(file);
    fs::remove(path("refused.txt"));
    child = headless("wait-idle\ntap Edit\nwait-idle\ntap n3\ntap n3\ntype n3zz\nreturn\nwait-idle\ndump " +
                         path("refused.txt") +
                         "\ntap OK\nwait-idle\ntap n4\ntap n4\ntype n4yy\nreturn\nwait-idle\n"
                         "dump " +
                         path("saved.txt") + "\nhold\n",
                     {file});
    ASSERT_TRUE(eventually([&] { return fs::exists(path("refused.txt")); }, 120))
        << readAll(path("errors.txt"));
    holder->letGo();
    ASSERT_TRUE(eventually([&] { return fs::exists(path("saved.txt")); }, 120))
        << readAll(path("errors.txt"));
    EXPECT_TRUE(cellHolding(file, "n3zz"));
    EXPECT_TRUE(cellHolding(file, "n4yy"));
    ::kill(child->pid, SIGTERM);
    EXPECT_EQ(child->wait(60), 0) << child->errors;
    EXPECT_FALSE(fs::exists(file + "-journal"));
    EXPECT_EQ(integrityOf(file), "ok");
}

// Each value committed in the grid (Return, or leaving its field) is saved at once: an app killed before
// "Done" keeps every one of them, with its column's statistics to be computed again; only the field
// still being typed in is lost.
TEST_F(ProgramTest, EditsCommittedBeforeAKillAreKeptWithTheirStatisticsStale) {
    const std::string file = doc("w.ov");
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 5; ++r)
        rows.push_back({std::to_string(20 + r), "n" + std::to_string(r)});
    makeWorkspaceFile(file, {"Age", "Name"}, rows);
    // Return in a row's last field goes on to the first of the next row.
    auto child =
        headless("wait-idle\ntap Edit\nwait-idle\ntap n2\ntap n2\ntype n2-a\nreturn\ntype 230\nreturn\n"
                 "type n3-typing\ndump " +
                     path("ready.txt") + "\nhold\n",
                 {file});
    ASSERT_TRUE(eventually([&] { return fs::exists(path("ready.txt")); }, 120))
        << readAll(path("errors.txt"));
    ::kill(child->pid, SIGKILL);
    EXPECT_EQ(child->wait(), -2) << "ended by the signal";
    for (const char* kept : {"n2-a", "230"}) {
        SCOPED_TRACE(kept);
        auto cell = cellHolding(file, kept);
        ASSERT_TRUE(cell) << "a committed value is in the file";
        EXPECT_TRUE(cell->statisticsCleared);
    }
    EXPECT_FALSE(cellHolding(file, "n3-typing"));
    EXPECT_TRUE(cellHolding(file, "n3"));
    EXPECT_FALSE(fs::exists(file + "-journal"));
    EXPECT_EQ(integrityOf(file), "ok");
}

// A file handed over that is not there (a typo, a file moved since a file manager listed it) is said to
// be missing, and nothing is made in its place; a workspace that cannot be copied is not opened where it
// lies. Nothing outside the documents folder is written, nor anything beside the file removed.
TEST_F(ProgramTest, AHandOverOfAFileThatIsNotThereSaysSoAndMakesNothing) {
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"a workspace elsewhere", path("elsewhere/gone.ov"), "“gone.ov” does not exist."},
        {"a workspace in the documents folder", doc("gone.ov"), "“gone.ov” does not exist."},
        {"a data file", path("elsewhere/gone.csv"), "“gone.csv” does not exist."},
        {"under a file that is no folder", path("script.txt/gone.ov"), "“gone.ov” does not exist."},
        {"a link to nothing", path("elsewhere/link.ov"), "“link.ov” does not exist."},
        {"a workspace that is a folder", path("elsewhere/folder.ov"),
         "“folder.ov” cannot be opened: it is not a file."},
    };
    // What lies elsewhere: a link to nothing, a folder named as a workspace, and the leftover sibling a
    // workspace's open would remove.
    fs::create_directories(path("elsewhere/folder.ov"));
    fs::create_symlink(path("elsewhere/nothing.ov"), path("elsewhere/link.ov"));
    writeFile(path("elsewhere/folder~.ov"), "the user's");
    writeFile(path("elsewhere/gone~.ov"), "the user's");
    auto elsewhere = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path("elsewhere")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = elsewhere();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        fs::create_directories(documents);
        fs::remove(path("tree.txt"));
        auto child = headless("wait-idle\ndump " + path("tree.txt") + "\n", {c.file});
        EXPECT_EQ(child->wait(), 0) << child->errors;
        const std::string tree = readAll(path("tree.txt"));
        EXPECT_NE(tree.find("\"Could Not Open File\""), std::string::npos) << tree;
        EXPECT_NE(tree.find(std::string("\"") + c.message + "\""), std::string::npos) << tree;
        EXPECT_EQ(elsewhere(), before);
        EXPECT_TRUE(fs::is_empty(documents));
    }
}

// The permission bits of what the app makes for the user: a copy is never more readable than the file
// it copies, a workspace made from a data file gets that file's bits, and one that replaces another
// keeps the bits of the one replaced (never more readable than the data file either). The user may
// always read and write what the app made.
TEST_F(ProgramTest, FilesMadeFromTheUsersFilesAreNoMoreReadableThanThem) {
    struct Case {
        const char* name;
        unsigned data;                    // the data file's bits
        std::optional<unsigned> replaced; // the bits of the workspace of the same name, if there is one
        unsigned copy, workspace;         // the bits of the copy of the data file and of the workspace
    };
    const Case cases[] = {
        {"a private data file", 0600, std::nullopt, 0600, 0600},
        {"a data file the group may read", 0640, std::nullopt, 0640, 0640},
        {"a read-only data file", 0444, std::nullopt, 0644, 0644},
        {"over a private workspace", 0644, 0600, 0644, 0600},
        {"a private data file over a workspace others may read", 0600, 0644, 0600, 0600},
    };
    const mode_t umaskBefore = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        fs::create_directories(documents);
        writeFile(path("survey.csv"), "Name,Score\nAda,3\nBo,4\n");
        ::chmod(path("survey.csv").c_str(), c.data);
        std::string script = "tap Create\n";
        if (c.replaced) {
            makeWorkspaceFile(doc("survey.ov"), {"old"}, {{"1"}});
            ::chmod(doc("survey.ov").c_str(), *c.replaced);
            script += "tap Replace\n";
        }
        auto child = headless(script + "wait-idle\n", {path("survey.csv")});
        EXPECT_EQ(child->wait(), 0) << child->errors;
        EXPECT_EQ(columnsOf(doc("survey.ov")), (std::vector<std::string>{"Name", "Score"}));
        auto bits = [](const std::string& file) {
            struct stat st {};
            return ::stat(file.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 01000u;
        };
        // The copy handed over lies in the documents folder once the import has taken it from the Inbox.
        EXPECT_EQ(bits(doc("survey.csv")), c.copy);
        EXPECT_EQ(bits(doc("survey.ov")), c.workspace);
        EXPECT_EQ(bits(path("survey.csv")), c.data) << "the user's file is as it was";
        EXPECT_EQ(litterIn(documents), std::vector<std::string>{});
    }
    ::umask(umaskBefore);
}

// No HOME (a service manager, `env -i`) and a documents folder another user owns: the home folder comes
// from the password database, and a folder of someone else's is never taken as the documents folder
// (they could read and remove every workspace in it), nor a fixed folder in a shared place. Run as the
// user nobody, whose home is not there to make folders in.
TEST_F(ProgramTest, TheDocumentsFolderIsTheUsersOwnOrTheAppDoesNotStart) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "another user's process can only be made by root, with a user nobody";
    const std::string nobodysHome = nobody->pw_dir;
    if (fs::exists(nobodysHome))
        GTEST_SKIP() << "the home of nobody, " << nobodysHome << ", exists here";
    // The program is started as nobody, who must be able to reach it.
    for (fs::path p = OVRIDA_PROGRAM; p != p.root_path(); p = p.parent_path())
        if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << p << " is closed to other users";
    const std::string theirs = path("theirs");
    fs::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const bool sharedBefore = fs::exists("/tmp/Documents");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> env;
        programs::Conditions conditions;
        std::string says;
    };
    const Case cases[] = {
        {"no HOME",
         {"--headless"},
         {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"XDG_DOCUMENTS_DIR", ""}},
         {std::nullopt, nobody->pw_uid, nobody->pw_gid},
         "Cannot make the documents folder " + nobodysHome + "/Documents/Ovrida"},
        {"a folder of another user",
         {"--headless", "--documents", theirs},
         {},
         {},
         "The documents folder " + theirs + " belongs to another user"},
        {"the user's documents folder another user's",
         {"--headless"},
         {{"XDG_DOCUMENTS_DIR", path("shared")}},
         {},
         "The documents folder " + path("shared") + "/Ovrida belongs to another user"},
    };
    fs::create_directories(path("shared/Ovrida"));
    ASSERT_EQ(::chown(path("shared/Ovrida").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> env = c.env;
        env.emplace("HOME", path("home"));
        env.emplace("TMPDIR", path("tmp"));
        env.emplace("QT_QPA_PLATFORM", "offscreen");
        Child child(c.arguments, env, path("errors.txt"), c.conditions);
        EXPECT_EQ(child.wait(), 1) << child.errors;
        EXPECT_NE(child.errors.find(c.says), std::string::npos) << child.errors;
        EXPECT_TRUE(fs::is_empty(theirs));
        EXPECT_EQ(fs::exists("/tmp/Documents"), sharedBefore) << "nothing made in the shared folder";
    }
}

// Under a limit on its address space (`ulimit -v`, which a login or a container may set) the app runs as
// it does without one: no thread of the linear algebra library retries its memory for ever (a start hung
// before main at 512 MB), and the largest table it imports (500 columns, 100,000 rows) is stored within
// 512 MB. Where there is too little to start, it says so and ends with status 1, never a hang or a crash.
TEST_F(ProgramTest, UnderAnAddressSpaceLimitTheAppRunsOrSaysItRanOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space: no limit can be set under them";
#endif
    constexpr rlim_t MB = rlim_t(1) << 20;
    programs::Conditions limited;
    limited.addressSpace = 512 * MB;
    {
        SCOPED_TRACE("--help");
        Child help({"--help"}, {}, path("errors.txt"), limited);
        // Whatever --help does (usage, on one stream or the other), it does it and ends.
        const int status = help.wait(60);
        EXPECT_TRUE(status == 0 || status == 2) << status << " " << help.errors;
    }
    {
        SCOPED_TRACE("an import at the limits");
        std::string table;
        for (int c = 1; c <= 500; ++c)
            table += (c > 1 ? ",v" : "v") + std::to_string(c);
        table += '\n';
        std::string row;
        for (int c = 0; c < 500; ++c)
            row += (c ? "," : "") + std::to_string(c % 10);
        row += '\n';
        {
            std::ofstream out(path("wide.csv"), std::ios::binary);
            out << table;
            for (int r = 0; r < 100000; ++r)
                out << row;
        }
        writeFile(path("script.txt"), "tap Create\nwait-idle\n");
        Child import(
            {"--headless", "--documents", documents, "--script", path("script.txt"), path("wide.csv")},
            {{"HOME", path("home")}, {"TMPDIR", path("tmp")}, {"QT_QPA_PLATFORM", "offscreen"}},
            path("errors.txt"), limited);
        EXPECT_EQ(import.wait(600), 0) << import.errors;
        const auto columns = columnsOf(doc("wide.ov"));
        ASSERT_TRUE(columns);
        EXPECT_EQ(columns->size(), 500u);
        fs::remove_all(documents);
        fs::remove(path("wide.csv"));
    }
    {
        SCOPED_TRACE("too little to start");
        programs::Conditions tight;
        tight.addressSpace = 160 * MB;
        Child start({"--headless", "--documents", documents}, {{"QT_QPA_PLATFORM", "offscreen"}},
                    path("errors.txt"), tight);
        EXPECT_EQ(start.wait(60), 1);
        EXPECT_NE(start.errors.find("Ovrida needs at least 384 MB of address space to run; this session "
                                    "allows 160 MB (ulimit -v)."),
                  std::string::npos)
            << start.errors;
    }
}

// What nothing catches ends the program with one line that says what happened, and status 1: memory
// that cannot be had above all, on whatever thread.
TEST(ProgramEnd, AFailureNothingCatchesEndsWithALineThatSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            endOnUncaughtFailure();
            std::thread([] { throw std::bad_alloc(); }).join();
        },
        ::testing::ExitedWithCode(1), "^Ovrida ran out of memory and has stopped.\n$");
    EXPECT_EXIT(
        {
            endOnUncaughtFailure();
            std::thread([] { throw std::runtime_error("a broken promise"); }).join();
        },
        ::testing::ExitedWithCode(1),
        "^Ovrida has stopped on an error it cannot recover from: a broken promise.\n$");
}

// What a workspace file holds that no screen may change by reading it: its cells' records, as they lie,
// and its columns with their statistics.
std::vector<std::string> cellsAndColumnsOf(const std::string& file) {
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    for (const char* sql :
         {"SELECT \"key\", \"first\", hex(\"ids\"), hex(\"texts\") FROM \"CellRecords\" ORDER BY 1, 2",
          "SELECT \"num\", \"name\", \"type\", \"obs\", \"mean\", \"sd\" FROM \"Column\" ORDER BY 1"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            out.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row += std::string(c ? "|" : "") + (text ? text : "null");
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A workspace with one damaged record of cells (the first rows of its first column), met where the
// user meets it: the variable page, an analysis and "Save full data…" each say that the file is
// damaged and show or write nothing worked out from the rest of it. The cells and the columns'
// statistics are left as they were, and nothing is left beside the workspace or the export's target.
TEST_F(ProgramTest, ADamagedWorkspaceIsToldOfAndNothingIsMadeFromPartOfIt) {
    const std::string file = doc("w.ov");
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 5000; ++r)
        rows.push_back({std::to_string(r % 97) + ".5", std::string(1, char('a' + r % 3))});
    makeWorkspaceFile(file, {"x", "g"}, rows);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db,
                         "UPDATE \"CellRecords\" SET \"texts\" = substr(\"texts\", 1, length(\"texts\") - "
                         "2) WHERE \"key\" = 0 AND \"first\" = 0",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    const auto held = cellsAndColumnsOf(file);
    const std::string damaged = "“w.ov” is damaged: some of its data cannot be read.";
    const std::string target = path("export");
    fs::create_directories(target);
    struct Road {
        const char* name;
        std::string steps;
        bool writesTheWorkspace; // an analysis is stored in the workspace as it is made
    };
    const Road roads[] = {
        {"the variable page",
         "tap Variables\nwait-idle\ntap x\nwait-idle\nexpect-text alertMessage " + damaged +
             "\ntap OK\nwait-idle\nexpect-text labelName " + damaged + "\n",
         false},
        {"a test of means",
         "tap Analysis\nwait-idle\ntap New Analysis\ntap Hypothesis Test of Means\nwait-idle\n"
         "tap-id buttonLeft\nwait-idle\ntap x\nwait-idle\ntap-id fieldExpected\ntype 10\nreturn\nwait-idle\n"
         "expect-text alertMessage " +
             damaged + "\ntap OK\nwait-idle\nexpect-text textViewResults " + damaged + "\n",
         true},
        {"Save full data…",
         "tap Share\ntap Save full data\u2026\nwait-idle\ntype " + target +
             "/w.csv\nreturn\nwait-idle\nexpect-text alertTitle Export Failed\nexpect-text alertMessage " +
             damaged + "\ntap OK\n",
         false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string before = readAll(file);
        // Browse shows the first rows as the workspace opens, which the damage at the record's end
        // leaves whole.
        auto child = headless("wait-idle\n" + road.steps + "wait-idle\n", {file});
        EXPECT_EQ(child->wait(), 0) << readAll(path("errors.txt"));
        EXPECT_TRUE(road.writesTheWorkspace || readAll(file) == before)
            << "the workspace is left byte for byte";
        EXPECT_EQ(cellsAndColumnsOf(file), held);
        EXPECT_EQ(integrityOf(file), "ok");
        EXPECT_FALSE(fs::exists(file + "-journal"));
        std::vector<std::string> documentsHold, targetHolds;
        for (const auto& e : fs::directory_iterator(documents))
            documentsHold.push_back(e.path().filename().string());
        for (const auto& e : fs::directory_iterator(target))
            targetHolds.push_back(e.path().filename().string());
        EXPECT_EQ(documentsHold, std::vector<std::string>{"w.ov"});
        EXPECT_TRUE(targetHolds.empty()) << targetHolds.front();
        EXPECT_TRUE(leftInTmp().empty());
    }
}

// A disk that fails to read the workspace as it opens: the alert names the file and the cause, and the
// file is left as it was.
TEST_F(ProgramTest, AWorkspaceTheDiskCannotReadIsNamedWithTheCause) {
    const std::string file = doc("w.ov");
    makeWorkspaceFile(file, {"x"}, {{"1"}, {"2"}});
    const std::string before = readAll(file);
    auto child =
        headless("wait-idle\nexpect-text alertTitle Error!\n"
                 "expect-text alertMessage “w.ov” cannot be read: the disk reported an input/output error.\n",
                 {file}, {{"OVRIDA_FAULTS", "read:1+:EIO"}});
    EXPECT_EQ(child->wait(), 0) << readAll(path("errors.txt"));
    EXPECT_TRUE(readAll(file) == before) << "the workspace is left byte for byte";
    EXPECT_TRUE(leftInTmp().empty());
}
