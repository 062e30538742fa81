// Files that are not workspaces, or not whole, met where the user meets them: a tap on the file in the
// Workspaces grid of the app, whose alert names the file and the cause. The file is left byte for byte
// as it was, nothing is made beside it, and the app goes on with the workspace it had.
#include "WorkspacesFixture.h"

#include "app/BrowseGridCells.h"
#include "app/BrowseViewController.h"
#include "model/Model.h"
#include "platform/foundation/FaultInjection.h"
#include "program/OvridaAppDelegate.h"
#include "tests/EndedProcess.h"
#include "tests/SaveInterruption.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

namespace {

// What the documents folder holds: each entry's name and what it is (its bytes, or where it links).
std::map<std::string, std::string> folderState(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            out[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            out[name] = "(folder)";
        else
            out[name] = readAll(entry.path().string());
    }
    return out;
}

void rawSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Another program's database with tables named as a workspace's, of another shape, and some rows.
const char* kOtherProgram = R"(
    CREATE TABLE "Row" ("key" TEXT PRIMARY KEY, "label" TEXT, "weight" REAL);
    CREATE TABLE "Column" ("a" INTEGER, "b" BLOB);
    INSERT INTO "Row" VALUES ('k1', 'first', 1.5), ('k2', 'second', 2.5);
    INSERT INTO "Column" VALUES (1, x'00ff'), (2, x'ff00');)";

} // namespace

class StoreFailuresTest : public WorkspacesTest {
  protected:
    void showApp() {
        show();
        delegate = std::make_unique<OvridaAppDelegate>();
        delegate->setWindow(&host->window());
        delegate->installStoreErrorHandler();
    }
    void TearDown() override {
        delegate.reset();
        WorkspacesTest::TearDown();
    }
    // Taps the workspace of that name in the grid, as the user opens one.
    void tapWorkspace(const std::string& name) {
        tabs->setSelectedIndex(0);
        host->drain();
        const auto names = shownNames(files->collectionWorkspaces());
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end()) << name << " is not listed";
        driver->tap(cellAt(files->collectionWorkspaces(), int(at - names.begin())));
        host->drain();
    }
    // The message of the alert shown, which is then dismissed; empty when none shows.
    std::string alertShown() {
        host->drain();
        if (!alert())
            return "";
        std::string message = driver->text("alertMessage");
        EXPECT_EQ(driver->text("alertTitle"), "Error!");
        driver->tapText("OK");
        host->drain();
        return message;
    }

    // In Browse of the open workspace, turns editing on, runs `meanwhile`, then types "2-new" over row 2
    // of x, saved as the field is left.
    void editRowTwoAfter(const std::function<void()>& meanwhile) {
        auto* browse = dynamic_cast<BrowseViewController*>(navAt(1).topViewController());
        ASSERT_NE(browse, nullptr);
        browse->editButton().trigger();
        host->drain();
        meanwhile();
        auto* cell = dynamic_cast<EditCell*>(browse->collectionView().cellForItemAtIndexPath({2, 1}));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(driver->tap(&cell->field()), nullptr);
        driver->deleteBackward(int(cell->field().text().size()));
        driver->type("2-new");
        host->window().endEditing(true);
        host->drain();
    }

    // A save of some 3,000 new rows into the workspace of that name, in a child killed where it starts
    // writing the workspace file: its journal is left beside it, whole and on disk.
    void killSavingRows(const std::string& name) {
        const auto outcome = saveinterruption::runChild(
            {false, 0, true, 0}, [] {},
            [&] {
                Model m;
                m.setPersistentStoreCoordinator(
                    std::make_shared<store::Coordinator>(Model::managedObjectModel()));
                m.setManagedObjectContext(std::make_shared<store::Context>(m.persistentStoreCoordinator()));
                m.openStore(doc(name));
                auto columns = m.columns();
                for (int r = 3; r < 3000; ++r)
                    m.addRow(uint64_t(r), {std::string(50, 'n')}, columns);
                m.saveContext();
            });
        ASSERT_TRUE(outcome.killed);
        ASSERT_TRUE(fs::exists(doc(name + "-journal")));
    }

    std::unique_ptr<OvridaAppDelegate> delegate;
};

TEST_F(StoreFailuresTest, AFileThatCannotBeOpenedIsNamedWithItsCauseAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        const char* message;
    };
    const auto workspace = [&](const std::string& file) { makeWorkspace(file, {"a", "b", "c"}); };
    const Case cases[] = {
        {"text.ov", [](const std::string& f) { writeFile(f, "Name,Value\nnot,a workspace\n"); },
         "“text.ov” is not an Ovrida workspace."},
        {"short.ov", [](const std::string& f) { writeFile(f, "SQLite format 3"); },
         "“short.ov” is not an Ovrida workspace."},
        {"other-program.ov", [](const std::string& f) { rawSql(f, kOtherProgram); },
         "“other-program.ov” is not an Ovrida workspace."},
        // The file that was written into before it was refused: a schema version of its own.
        {"other-program-versioned.ov",
         [](const std::string& f) { rawSql(f, std::string(kOtherProgram) + "PRAGMA user_version = 1;"); },
         "“other-program-versioned.ov” is not an Ovrida workspace."},
        {"other-program-later.ov",
         [](const std::string& f) { rawSql(f, "CREATE TABLE notes (body TEXT); PRAGMA user_version = 9;"); },
         "“other-program-later.ov” is not an Ovrida workspace."},
        {"empty-database.ov", [](const std::string& f) { rawSql(f, "CREATE TABLE t (x); DROP TABLE t;"); },
         "“empty-database.ov” is not an Ovrida workspace."},
        // A journal beside a file that is no database: nothing is rolled back into it.
        {"journaled.ov",
         [](const std::string& f) {
             writeFile(f, std::string(3000, 'z'));
             writeFile(f + "-journal", std::string(4096, '\xd9'));
         },
         "“journaled.ov” is not an Ovrida workspace."},
        {"folder.ov", [](const std::string& f) { fs::create_directories(f + "/inside"); },
         "“folder.ov” is not an Ovrida workspace."},
        {"newer.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "PRAGMA user_version = " + std::to_string(Model::managedObjectModel()->version + 1));
         },
         "“newer.ov” was made by a newer version of Ovrida."},
        {"cut.ov",
         [&](const std::string& f) {
             makeWorkspace(f, std::vector<std::string>(2000, std::string(30, 'v')));
             fs::resize_file(f, fs::file_size(f) / 2);
         },
         "“cut.ov” is damaged and cannot be opened."},
        {"bad-pages.ov",
         [&](const std::string& f) {
             workspace(f);
             // The list of tables is garbage from its second byte on.
             std::string bytes = readAll(f);
             for (size_t i = 101; i < 4096 && i < bytes.size(); ++i)
                 bytes[i] = char(0xa5);
             writeFile(f, bytes);
         },
         "“bad-pages.ov” is damaged and cannot be opened."},
        // A workspace received from elsewhere with more in it than a workspace holds: nothing of it runs
        // (the trigger fired on the open's own writes, again and again, and the app hung).
        {"trigger.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "DELETE FROM \"Metadata\"; PRAGMA recursive_triggers = ON; CREATE TRIGGER \"loop\" "
                       "AFTER INSERT ON \"Metadata\" BEGIN INSERT INTO \"Metadata\" (\"key\") VALUES "
                       "(new.\"key\"); END;");
         },
         "“trigger.ov” was not opened: it holds a trigger “loop”, which no Ovrida workspace has."},
        {"view.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "CREATE VIEW \"Everything\" AS SELECT * FROM \"Metadata\";");
         },
         "“view.ov” was not opened: it holds a view “Everything”, which no Ovrida workspace has."},
        {"other-table.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "CREATE TABLE \"Extra\" (\"id\" INTEGER PRIMARY KEY);");
         },
         "“other-table.ov” was not opened: it holds a table “Extra”, which no Ovrida workspace has."},
        {"virtual-table.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "CREATE VIRTUAL TABLE \"Notes\" USING fts5(\"text\");");
         },
         "“virtual-table.ov” was not opened: it holds a table “Notes”, which no Ovrida workspace has."},
        // A workspace's own table declared with an expression, run at each write.
        {"default.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "DROP TABLE \"Metadata\"; CREATE TABLE \"Metadata\" (\"id\" INTEGER PRIMARY KEY, "
                       "\"key\" TEXT, \"value\" TEXT DEFAULT (hex(zeroblob(1000000))));");
         },
         "“default.ov” was not opened: it holds a table “Metadata”, which no Ovrida workspace has."},
        {"index.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "DROP INDEX \"MetadataKey\"; CREATE INDEX \"MetadataKey\" ON \"Metadata\" "
                       "(\"key\") WHERE length(hex(zeroblob(1000000))) > 0;");
         },
         "“index.ov” was not opened: it holds an index “MetadataKey”, which no Ovrida workspace has."},
        // A record of cells whose column lies outside those a record can have: its cells would share their
        // rows with another column's, and a change through them would reach that column.
        {"column-beyond.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "UPDATE \"CellRecords\" SET \"key\" = \"key\" + 8589934592");
         },
         "“column-beyond.ov” is damaged and cannot be opened."},
        {"column-negative.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "UPDATE \"CellRecords\" SET \"key\" = -1 - \"key\"");
         },
         "“column-negative.ov” is damaged and cannot be opened."},
        {"column-fraction.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "UPDATE \"CellRecords\" SET \"key\" = \"key\" + 0.5");
         },
         "“column-fraction.ov” is damaged and cannot be opened."},
        {"column-text.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "UPDATE \"CellRecords\" SET \"key\" = 'x' || \"key\"");
         },
         "“column-text.ov” is damaged and cannot be opened."},
        {"first-text.ov",
         [&](const std::string& f) {
             workspace(f);
             rawSql(f, "UPDATE \"CellRecords\" SET \"first\" = 'x' || \"first\"");
         },
         "“first-text.ov” is damaged and cannot be opened."},
        {"link-to-nothing.ov", [&](const std::string& f) { fs::create_symlink(path("gone/away.ov"), f); },
         "“link-to-nothing.ov” is a link to a file that does not exist."},
        {"loop.ov", [](const std::string& f) { fs::create_symlink(f, f); },
         "“loop.ov” is a link that leads back to itself."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        fs::create_directories(documents);
        fs::remove_all(path("gone"));
        makeWorkspace(doc("kept.ov"), {"kept-1", "kept-2"});
        c.make(doc(c.name));
        showApp();
        tapWorkspace("kept.ov");
        ASSERT_EQ(alertShown(), "");
        const auto before = folderState(documents);

        tapWorkspace(c.name);
        EXPECT_EQ(alertShown(), c.message);
        EXPECT_EQ(folderState(documents), before) << "the file and what lies beside it are as they were";
        EXPECT_FALSE(fs::exists(path("gone"))) << "nothing is made where a link points";
        // The app goes on with the workspace it had.
        EXPECT_TRUE(samePath(model().currentStore(), doc("kept.ov")));
        auto x = columnNamed("x");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(texts(*x), (std::vector<std::string>{"kept-1", "kept-2"}));
        EXPECT_NE(driver->text(&files->labelFileInfo()).find("kept.ov"), std::string::npos);
        model().closeStores();
        EXPECT_EQ(integrityOf(doc("kept.ov")), "ok");
    }
}

// Damage inside a workspace that opens is met where its cells are read: the Browse grid says so and
// shows what it can; the file is not written.
TEST_F(StoreFailuresTest, DamagedCellRecordsAreNamedWhenTheGridReadsThem) {
    makeWorkspace(doc("records.ov"), {"1", "2", "3"});
    rawSql(doc("records.ov"), "UPDATE \"CellRecords\" SET \"ids\" = x'0080808080100102'");
    const auto before = folderState(documents);
    showApp();
    tapWorkspace("records.ov");
    EXPECT_EQ(alertShown(), "“records.ov” is damaged: some of its data cannot be read.");
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    model().closeStores();
    EXPECT_EQ(folderState(documents), before);
}

// A save interrupted by a kill where it starts writing the workspace file leaves a journal beside it
// (whole and on disk by then); opened again, the save is rolled back and the workspace opens in the
// state before it, without a word.
TEST_F(StoreFailuresTest, AnInterruptedSaveIsRolledBackWhenTheWorkspaceOpens) {
    makeWorkspace(doc("saved.ov"), {"old-1", "old-2"});
    ASSERT_NO_FATAL_FAILURE(killSavingRows("saved.ov"));
    showApp();
    tapWorkspace("saved.ov");
    EXPECT_EQ(alertShown(), "");
    auto x = columnNamed("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(texts(*x), (std::vector<std::string>{"old-1", "old-2"}));
    model().closeStores();
    EXPECT_FALSE(fs::exists(doc("saved.ov-journal")));
    EXPECT_EQ(integrityOf(doc("saved.ov")), "ok");
}

// The same interrupted save on a disk that cannot be written (read-only media): it cannot be rolled
// back, so the workspace is not opened; both files stay as they were.
TEST_F(StoreFailuresTest, AnInterruptedSaveOnADiskThatCannotBeWrittenIsNamedAndLeftAlone) {
    makeWorkspace(doc("kept.ov"), {"kept-1"});
    makeWorkspace(doc("saved.ov"), {"old-1", "old-2"});
    ASSERT_NO_FATAL_FAILURE(killSavingRows("saved.ov"));
    showApp();
    tapWorkspace("kept.ov");
    const auto before = folderState(documents);
    {
        foundation::faults::Armed readOnly(foundation::faults::Kind::write, 1, EROFS, true);
        tapWorkspace("saved.ov");
    }
    EXPECT_EQ(alertShown(),
              "“saved.ov” cannot be opened: its last save was interrupted and the file is read-only.");
    EXPECT_EQ(folderState(documents), before);
    EXPECT_TRUE(samePath(model().currentStore(), doc("kept.ov")));
    model().closeStores();

    // Once the disk can be written, the save is rolled back and the workspace opens as it was.
    tapWorkspace("saved.ov");
    EXPECT_EQ(alertShown(), "");
    auto x = columnNamed("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(texts(*x), (std::vector<std::string>{"old-1", "old-2"}));
}

// A workspace whose file goes while it is open (deleted, moved, its folder removed, or another file put
// in its place): the next edit says so, and where nothing has taken the name and the app still reads the
// old file, "Save Again" writes it anew under its name with the edit in it. Another file that took the
// name is never written over; nothing is left beside the workspace.
TEST_F(StoreFailuresTest, AWorkspaceMovedOrDeletedWhileOpenIsSavedAgainWithTheEdit) {
    const std::string moved = path("elsewhere.ov");
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> take;
        bool offered;
        const char* answer; // the action tapped
    };
    const Case cases[] = {
        {"deleted", [](const std::string& file) { fs::remove(file); }, true, "Save Again"},
        {"moved to another folder", [&](const std::string& file) { fs::rename(file, moved); }, true,
         "Save Again"},
        {"its folder removed", [&](const std::string&) { fs::remove_all(documents); }, true, "Save Again"},
        {"deleted, and not saved again", [](const std::string& file) { fs::remove(file); }, true, "Cancel"},
        {"replaced by another file",
         [&](const std::string& file) {
             fs::remove(file);
             makeWorkspace(file, {"theirs"});
         },
         false, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(documents);
        fs::create_directories(documents);
        fs::remove(moved);
        const std::string file = doc("w.ov");
        makeWorkspace(file, {"1", "2", "3"});
        // Readable by its owner only: a copy made again is no more readable.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        showApp();
        tapWorkspace("w.ov");
        ASSERT_EQ(alertShown(), "");
        editRowTwoAfter([&] { c.take(file); });
        const auto taken = fs::exists(file) ? std::optional(readAll(file)) : std::nullopt;
        const auto movedBytes = fs::exists(moved) ? std::optional(readAll(moved)) : std::nullopt;
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(driver->text("alertTitle"), "Error!");
        EXPECT_EQ(driver->text("alertMessage"),
                  "“w.ov” was moved or deleted while it was open.\nYour last changes were not saved.\n"
                  "Still shown as typed, not saved: “x” in row 2.");
        EXPECT_EQ(driver->findByText("Save Again") != nullptr, c.offered);
        driver->tapText(c.answer);
        host->drain();
        EXPECT_EQ(alertShown(), "");
        if (movedBytes) {
            EXPECT_TRUE(readAll(moved) == *movedBytes) << "the moved file is left as it was";
        }
        if (!c.offered) {
            EXPECT_TRUE(taken && readAll(file) == *taken) << "the file that took the name is left as it was";
        } else if (std::string(c.answer) == "Cancel") {
            EXPECT_FALSE(fs::exists(file));
        } else {
            // The workspace under its name again, open, with the edit and the edited column's statistics
            // to be computed anew.
            EXPECT_TRUE(samePath(model().currentStore(), file));
            auto x = columnNamed("x");
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(texts(*x), (std::vector<std::string>{"1", "2-new", "3"}));
            EXPECT_FALSE(x->obs());
            model().closeStores();
            EXPECT_EQ(integrityOf(file), "ok");
            EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(columnTexts(file, "x"), (std::vector<std::string>{"1", "2-new", "3"}));
            std::vector<std::string> held;
            for (const auto& e : fs::directory_iterator(documents))
                held.push_back(e.path().filename().string());
            EXPECT_EQ(held, std::vector<std::string>{"w.ov"}) << "nothing beside the workspace";
        }
        model().closeStores();
    }
}

// "Save Again" writes its copy under a hidden name beside the workspace, which may lie outside the
// documents folder; a kill before the copy took the name leaves it there. The next save again into that
// folder removes what an ended process left, and nothing else: a copy a running process is writing and
// the user's own files stay.
TEST_F(StoreFailuresTest, SavingAgainRemovesTheCopyAKilledSaveLeftInTheWorkspacesFolder) {
    const std::string folder = doc("Elsewhere");
    fs::create_directories(folder);
    const std::string file = folder + "/w.ov";
    makeWorkspace(file, {"1", "2", "3"});
    showApp();
    files->setUrlToOpen(file);
    files->buttonOpen(nullptr);
    ASSERT_EQ(alertShown(), "");
    ASSERT_TRUE(samePath(model().currentStore(), file));
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    const std::string left = folder + "/" + FilesViewController::temporaryImportName(ended, 1);
    const std::string running = folder + "/" + FilesViewController::temporaryImportName(::getpid(), 999);
    const std::map<std::string, std::string> kept{{running, "being written"},
                                                  {folder + "/.ovrida-import-notes.txt", "the user's"},
                                                  {folder + "/w.ov~", "the user's"}};
    for (const auto& [path, bytes] : kept)
        writeFile(path, bytes);

    editRowTwoAfter([&] {
        fs::remove(file);
        writeFile(left, "half a copy");
        writeFile(left + "-journal", "its journal");
    });
    ASSERT_NE(driver->findByText("Save Again"), nullptr);
    driver->tapText("Save Again");
    host->drain();
    EXPECT_EQ(alertShown(), "");
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(left + "-journal"));
    for (const auto& [path, bytes] : kept)
        EXPECT_EQ(readAll(path), bytes) << path;
    ASSERT_TRUE(samePath(model().currentStore(), file));
    model().closeStores();
    EXPECT_EQ(columnTexts(file, "x"), (std::vector<std::string>{"1", "2-new", "3"}));
    std::set<std::string> held;
    for (const auto& e : fs::directory_iterator(folder))
        held.insert(e.path().string());
    EXPECT_EQ(held, (std::set<std::string>{file, running, folder + "/.ovrida-import-notes.txt",
                                           folder + "/w.ov~"}));
}
