// The Browse screen's CSV export, through its menu as a user would: the file handed to another app
// byte for byte, the mail with its subject and attachment, the progress lines, a filtered export and
// its row order, a write that fails, a workspace larger than the grid shows, and the private folder.
#include "BrowseFixture.h"

#include "app/BrowseExport.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Environment.h"
#include "platform/ui/TextField.h"
#include "tests/DiskFaults.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    return out;
}

// A column numbered 0 to n - 1 holding its row numbers.
ColumnSpec numbered(const std::string& name, int rows) {
    ColumnSpec c{name, {}, VariableType::Numeric};
    for (int r = 1; r <= rows; ++r)
        c.texts.push_back(std::to_string(r));
    return c;
}

class BrowseExportTest : public BrowseTest {
  protected:
    // The export menu from the share item, and the titles of its actions.
    std::vector<std::string> openMenu() {
        driver->tap(browse->shareButton().view().get());
        host->drain();
        auto* sheet = dynamic_cast<ui::AlertController*>(browse->presentedViewController());
        if (!sheet)
            return {};
        EXPECT_EQ(sheet->title(), "Export dataset as text file.");
        EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
        std::vector<std::string> titles;
        for (const auto& a : sheet->actions())
            titles.push_back(a.title);
        return titles;
    }
    void exportBy(const std::string& action) {
        openMenu();
        ASSERT_NE(driver->tapText(action), nullptr) << action;
        // A long export under the sanitizers takes more than the usual wait.
        ASSERT_TRUE(host->runUntil([&] { return !browse->isBusy(); }, 120));
        host->drain();
    }
};

TEST_F(BrowseExportTest, OpenInHandsOverTheFileAsAnOutsideCsvWriterWritesIt) {
    // Expected bytes: tests/fixtures/csv/browse-export.py (Python's csv module).
    openWorkspace({{"Name", {"Ann", "Bob, Jr.", ""}, VariableType::Categorical},
                   {"Note, with comma", {"said \"hi\"", "line one\nline two", ""}, VariableType::Categorical},
                   {"Dropped", {"x", "y", "z"}, VariableType::Categorical},
                   {"Qty", {"3", "", "4.5"}, VariableType::Numeric},
                   {"Said", {"yes", "no", "a \"quoted\", text"}, VariableType::Categorical}},
                  "people.ov");
    // A removed column leaves a gap in the numbers: each field still lands under its own name.
    model().removeColumn(*columnNamed("Dropped"));
    show();
    exportBy("Open full data in...");
    ASSERT_EQ(launcher.opened.size(), 1u);
    const fs::path file = launcher.opened[0];
    EXPECT_EQ(file.filename(), "people.csv");
    // In a folder of its own in the hand-over folder, which outlives the app: the other program may read
    // it late. Private, as the data is.
    const fs::path handOver = ui::Environment::shared().handOverFolder;
    EXPECT_EQ(file.parent_path().parent_path(), handOver);
    EXPECT_EQ(file.parent_path().filename().string().rfind("open-", 0), 0u);
    for (const fs::path& folder : {handOver, file.parent_path()})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(file), readFile("tests/fixtures/csv/browse-export.csv"));
    EXPECT_TRUE(mail.sent.empty());
    EXPECT_EQ(tabsEnabled(), std::vector<bool>(5, true));
    EXPECT_TRUE(browse->shareButton().isEnabled());
    EXPECT_TRUE(browse->editButton().isEnabled());
    EXPECT_EQ(browse->overlay(), nullptr);
}

TEST_F(BrowseExportTest, MailCarriesTheFileNamedAfterTheWorkspace) {
    openWorkspace({{"Region", {"North", "South"}, VariableType::Categorical},
                   {"Total", {"10", "12"}, VariableType::Numeric}},
                  "sales.ov");
    show();
    exportBy("Email full data");
    ASSERT_EQ(mail.sent.size(), 1u);
    const host::MailMessage& m = mail.sent[0];
    EXPECT_EQ(m.subject, "Ovrida: sales");
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(fs::path(m.attachments[0]).filename(), "sales.csv");
    EXPECT_EQ(readFile(m.attachments[0]), "Region,Total\nNorth,10\nSouth,12\n");
    std::string error;
    const std::string eml = host::EmlMailService::compose(m, error);
    EXPECT_NE(eml.find("Content-Type: text/csv; name=\"sales.csv\""), std::string::npos);
    // No mail program took it (the recording service hands nothing over): the user is told where it is.
    EXPECT_EQ(driver->text("alertTitle"), "Message Saved");
    EXPECT_TRUE(launcher.opened.empty());
}

// The Email through the desktop's kind of mail service (the message written as a file, then handed over),
// on a disk that fails one write, flush or name of it, each in turn. A failure of the data's file is told
// as the export's and sends nothing; one of the message's is told as the message's, with the data's file
// in place; a folder's flush, only logged, lets it through. The file is flushed with the message, before
// any folder: every failure of the file comes before the message's, and those before any that lets it
// through. Every file left is whole and private, nothing hidden is left, and the workspace is untouched.
TEST_F(BrowseExportTest, AFaultAnywhereInTheEmailIsToldForItsFileAndLeavesWholeFilesOrNone) {
    using foundation::faults::Kind;
    openWorkspace({{"Region", {"North", "South"}, VariableType::Categorical},
                   {"Total", {"10", "12"}, VariableType::Numeric}},
                  "sales.ov");
    const std::string workspace = path("sales.ov");
    const std::string stored = readFile(workspace);
    const auto workspaceMode = fs::status(workspace).permissions();
    host::RecordingLauncher handOver;
    const std::string outbox = path("Outbox");
    host::EmlMailService eml(outbox, handOver);
    mailService = &eml;
    show();
    const std::string temporary = ui::Environment::shared().temporaryFolder;
    const std::string data = temporary + "/sales.csv";
    auto names = [](const std::string& folder) {
        std::vector<std::string> found;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto owner = fs::perms::owner_read | fs::perms::owner_write;
    std::uint64_t calls = 0;
    // The Email with the n-th call of `kind` failing; the alert's title ("" for none).
    auto email = [&](Kind kind, std::uint64_t nth) {
        {
            foundation::faults::Armed armed(kind, nth, EIO);
            exportBy("Email full data");
            calls = foundation::faults::callsSinceArmed(kind);
        }
        auto* alert = dynamic_cast<ui::AlertController*>(browse->presentedViewController());
        return alert ? alert->title() : std::string();
    };
    ASSERT_EQ(email(Kind::write, 1000000), "");
    ASSERT_EQ(names(outbox).size(), 1u);
    ASSERT_EQ(handOver.opened.size(), 1u);
    const std::string csv = "Region,Total\nNorth,10\nSouth,12\n";
    ASSERT_EQ(readFile(data), csv);

    const std::string exportFailed = "The data could not be written in \u201c" + temporary +
                                     "\u201d: the disk reported an input/output error.";
    const std::string mailFailed = "The message could not be written in \u201c" + outbox +
                                   "\u201d: the disk reported an input/output error.";
    for (const Kind kind : {Kind::write, Kind::sync, Kind::rename}) {
        ASSERT_EQ(email(kind, 1000000), "");
        const std::uint64_t count = calls;
        std::vector<std::string> outcomes;
        for (std::uint64_t nth = 1; nth <= count; ++nth) {
            SCOPED_TRACE(std::to_string(int(kind)) + ": call " + std::to_string(nth) + " of " +
                         std::to_string(count));
            const auto messagesBefore = names(outbox);
            handOver.opened.clear();
            outcomes.push_back(email(kind, nth));
            if (!outcomes.back().empty()) {
                EXPECT_EQ(driver->text("alertMessage"),
                          outcomes.back() == "Export Failed" ? exportFailed : mailFailed);
                driver->tapText("OK");
                host->drain();
                EXPECT_EQ(names(outbox), messagesBefore);
                EXPECT_TRUE(handOver.opened.empty());
            } else {
                EXPECT_EQ(names(outbox).size(), messagesBefore.size() + 1);
                EXPECT_EQ(handOver.opened.size(), 1u);
            }
            // The data's file: the earlier one where the export failed, else this one; whole either way.
            EXPECT_EQ(readFile(data), csv);
            EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, owner);
            for (const auto& name : names(temporary))
                EXPECT_NE(name.front(), '.') << name;
            for (const auto& name : names(outbox)) {
                EXPECT_NE(name.front(), '.') << name;
                const std::string message = readFile(outbox + "/" + name);
                EXPECT_TRUE(message.ends_with("--ovrida-part-boundary-7f3a9c--\r\n")) << name;
                EXPECT_NE(message.find("Content-Type: text/csv; name=\"sales.csv\""), std::string::npos);
                EXPECT_EQ(fs::status(outbox + "/" + name).permissions() & fs::perms::all, owner) << name;
            }
            EXPECT_EQ(readFile(workspace), stored);
            EXPECT_EQ(fs::status(workspace).permissions(), workspaceMode);
            EXPECT_EQ(tabsEnabled(), std::vector<bool>(5, true));
        }
        SCOPED_TRACE(int(kind));
        expectFilesThenMessageThenThrough(outcomes, kind == Kind::sync);
    }
}

TEST_F(BrowseExportTest, TheMenuOffersTheFilteredExportsOnlyWithAFilter) {
    openWorkspace({numbered("n", 5)});
    show();
    EXPECT_EQ(openMenu(), (std::vector<std::string>{"Cancel", "Email full data", "Open full data in...",
                                                    "Save full data\u2026"}));
    driver->tapText("Cancel");
    host->drain();
    EXPECT_EQ(browse->presentedViewController(), nullptr);
    browse->where(WhereClauseObj(0, FilterGreater, "2"));
    host->drain();
    EXPECT_EQ(openMenu(), (std::vector<std::string>{"Cancel", "Email full data", "Email filtered data",
                                                    "Open full data in...", "Open filtered data in...",
                                                    "Save full data\u2026", "Save filtered data\u2026"}));
    driver->tapText("Cancel");
    host->drain();
    // Nothing is offered while editing: the export writes what is stored, not what is typed.
    tapEdit();
    EXPECT_FALSE(browse->shareButton().isEnabled());
}

TEST_F(BrowseExportTest, ProgressEveryHundredLinesAndAFilteredExportWritesItsRowsAscending) {
    openWorkspace({numbered("n", 300), {"half", {}, VariableType::Categorical}});
    show();
    std::vector<std::string> shown;
    browse->setProgressHook([&](const std::string& text) { shown.push_back(text); });

    // Unfiltered, 250 of the rows: two progress lines.
    model().managedObjectContext()->deleteObjects("Cell", "\"rowNum\" > 250");
    model().managedObjectContext()->deleteObjects("Row", "\"num\" > 250");
    model().saveContext();
    exportBy("Open full data in...");
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Exporting dataset...", "Exporting dataset...\nLine 100 of 250",
                                        "Exporting dataset...\nLine 200 of 250"}));
    EXPECT_EQ(linesOf(readFile(launcher.opened.back())).size(), 251u);

    // Filtered to three rows: three data lines and no progress line.
    shown.clear();
    browse->where(WhereClauseObj(0, FilterIn, std::nullopt, {"7", "150", "250"}));
    host->drain();
    exportBy("Open filtered data in...");
    EXPECT_EQ(shown, std::vector<std::string>{"Exporting dataset..."});
    EXPECT_EQ(linesOf(readFile(launcher.opened.back())),
              (std::vector<std::string>{"n,half", "7,", "150,", "250,"}));

    // The writing step puts rows given out of order in ascending order.
    Model background;
    background.setPersistentStoreCoordinator(model().persistentStoreCoordinator());
    background.setManagedObjectContext(
        std::make_shared<store::Context>(model().persistentStoreCoordinator()));
    const std::string out = path("order.csv");
    int progress = 0;
    EXPECT_FALSE(writeWorkspaceCSV(background, out, std::vector<int64_t>{250, 7, 150},
                                   [&](int64_t, int64_t) { ++progress; }));
    EXPECT_EQ(linesOf(readFile(out)), (std::vector<std::string>{"n,half", "7,", "150,", "250,"}));
    EXPECT_EQ(progress, 0);
}

TEST_F(BrowseExportTest, AFailedWriteSendsNothingLeavesNoFileAndSaysWhy) {
    openWorkspace({numbered("n", 400), numbered("m", 400)}, "big.ov");
    show();
    // Writes beyond 200 bytes fail (and do not end the process).
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    exportBy("Email full data");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(mail.sent.empty());
    EXPECT_EQ(driver->text("alertTitle"), "Export Failed");
    EXPECT_FALSE(driver->text("alertMessage").empty());
    EXPECT_FALSE(fs::exists(fs::path(ui::Environment::shared().temporaryFolder) / "big.csv"));
    driver->tapText("OK");
    host->drain();
    EXPECT_EQ(tabsEnabled(), std::vector<bool>(5, true));
    EXPECT_TRUE(browse->shareButton().isEnabled());
}

// Save full or filtered data…: the save dialog proposes the workspace's name in the folder saved into
// last; the CSV is written unnamed in the chosen folder and takes its name once whole; an existing file
// is asked about; a write that fails says which file and why, and leaves the file that was there.
TEST_F(BrowseExportTest, SaveWritesTheDataWhereTheUserChoosesAndAsksBeforeReplacing) {
    openWorkspace({{"Region", {"North", "South", "East"}, VariableType::Categorical},
                   {"Total", {"10", "12", "7"}, VariableType::Numeric}},
                  "sales.ov");
    show();
    const std::string out = path("Out");
    fs::create_directories(out);
    const std::string csv = out + "/sales.csv";
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(out))
            found.push_back(entry.path().filename().string());
        return found;
    };
    auto field = [&]() -> ui::TextField* {
        auto* f = dynamic_cast<ui::TextField*>(driver->find("fieldPath"));
        return f && f->isFirstResponder() ? f : nullptr;
    };
    // The menu's action, then the dialog answered: a typed path, Return on the proposed one, or Cancel.
    enum class Answer { Typed, Proposed, Cancel };
    auto saveBy = [&](const std::string& action, Answer answer, const std::string& typed = {}) {
        openMenu();
        ASSERT_NE(driver->tapText(action), nullptr) << action;
        ASSERT_TRUE(host->runUntil([&] { return field() != nullptr; }, 20));
        if (answer == Answer::Cancel) {
            ASSERT_NE(driver->tapText("Cancel"), nullptr);
        } else {
            if (answer == Answer::Typed) {
                ASSERT_TRUE(driver->type(typed));
            }
            ASSERT_TRUE(driver->pressReturn());
        }
        ASSERT_TRUE(host->runUntil([&] { return !browse->isBusy(); }, 120));
        host->drain();
    };
    auto replace = [&](const char* choice) {
        ASSERT_EQ(driver->text("alertTitle"), "Replace Existing File?");
        EXPECT_EQ(driver->text("alertMessage"), "\u201csales.csv\u201d already exists in \u201c" + out +
                                                    "\u201d. Replacing it overwrites its contents.");
        ASSERT_NE(driver->tapText(choice), nullptr);
        ASSERT_TRUE(host->runUntil([&] { return !browse->isBusy(); }, 120));
        host->drain();
    };

    saveBy("Save full data\u2026", Answer::Typed, csv);
    EXPECT_EQ(readFile(csv), "Region,Total\nNorth,10\nSouth,12\nEast,7\n");
    EXPECT_EQ(names(), std::vector<std::string>{"sales.csv"});
    EXPECT_EQ(foundation::UserDefaults::standard().object("lastSaveFolder")->string(), out);
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(mail.sent.empty());
    EXPECT_EQ(tabsEnabled(), std::vector<bool>(5, true));

    // Filtered, into the proposed place (the folder used last): it asks, and Cancel keeps the file.
    browse->where(WhereClauseObj(columnNamed("Total")->num(), FilterGreater, "9"));
    host->drain();
    saveBy("Save filtered data\u2026", Answer::Proposed);
    replace("Cancel");
    EXPECT_EQ(readFile(csv), "Region,Total\nNorth,10\nSouth,12\nEast,7\n");
    saveBy("Save filtered data\u2026", Answer::Proposed);
    replace("Replace");
    EXPECT_EQ(readFile(csv), "Region,Total\nNorth,10\nSouth,12\n");
    EXPECT_EQ(names(), std::vector<std::string>{"sales.csv"});

    // Cancel in the dialog writes nothing.
    saveBy("Save full data\u2026", Answer::Cancel);
    EXPECT_EQ(browse->presentedViewController(), nullptr);
    EXPECT_EQ(readFile(csv), "Region,Total\nNorth,10\nSouth,12\n");

    // Writes beyond 20 bytes fail (and do not end the process): the file there stays whole.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    saveBy("Save full data\u2026", Answer::Proposed);
    replace("Replace");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(driver->text("alertTitle"), "Export Failed");
    EXPECT_EQ(driver->text("alertMessage")
                  .rfind("\u201csales.csv\u201d could not be saved in \u201c" + out + "\u201d: ", 0),
              0u)
        << driver->text("alertMessage");
    EXPECT_EQ(readFile(csv), "Region,Total\nNorth,10\nSouth,12\n");
    EXPECT_EQ(names(), std::vector<std::string>{"sales.csv"});
    driver->tapText("OK");
    host->drain();
    EXPECT_EQ(tabsEnabled(), std::vector<bool>(5, true));
    EXPECT_TRUE(browse->shareButton().isEnabled());
}

// A disk that refuses the data at any step: the alert says which file and why, the file that was there
// stays whole and nothing else is left, hidden or not; the same for a file to open in another program.
TEST_F(BrowseExportTest, AnExportTheDiskRefusesSaysWhyAndLeavesNothing) {
    openWorkspace({numbered("n", 400), numbered("m", 400)}, "big.ov");
    show();
    const std::string out = path("Out");
    fs::create_directories(out);
    const std::string csv = out + "/big.csv";
    std::ofstream(csv) << "kept";
    auto names = [](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const auto& c : kDiskFaults) {
        SCOPED_TRACE(c.name);
        {
            foundation::faults::Armed armed(c.kind, 1, c.error, true);
            openMenu();
            ASSERT_NE(driver->tapText("Save full data\u2026"), nullptr);
            ASSERT_TRUE(host->runUntil(
                [&] {
                    auto* f = dynamic_cast<ui::TextField*>(driver->find("fieldPath"));
                    return f && f->isFirstResponder();
                },
                20));
            ASSERT_TRUE(driver->type(csv));
            ASSERT_TRUE(driver->pressReturn());
            host->drain();
            ASSERT_NE(driver->tapText("Replace"), nullptr);
            ASSERT_TRUE(host->runUntil([&] { return !browse->isBusy(); }, 120));
            host->drain();
        }
        EXPECT_EQ(driver->text("alertTitle"), "Export Failed");
        EXPECT_EQ(driver->text("alertMessage"),
                  "\u201cbig.csv\u201d could not be saved in \u201c" + out + "\u201d: " + c.reason + ".");
        driver->tapText("OK");
        host->drain();
        EXPECT_EQ(readFile(csv), "kept");
        EXPECT_EQ(names(out), std::vector<std::string>{"big.csv"});

        {
            foundation::faults::Armed armed(c.kind, 1, c.error, true);
            exportBy("Open full data in...");
        }
        EXPECT_EQ(driver->text("alertTitle"), "Export Failed");
        const std::string message = driver->text("alertMessage");
        EXPECT_EQ(message.rfind("The data could not be written in \u201c" +
                                    ui::Environment::shared().handOverFolder + "/open-",
                                0),
                  0u)
            << message;
        EXPECT_TRUE(message.ends_with(std::string("\u201d: ") + c.reason + ".")) << message;
        driver->tapText("OK");
        host->drain();
        EXPECT_TRUE(launcher.opened.empty());
        EXPECT_EQ(names(ui::Environment::shared().handOverFolder), std::vector<std::string>{});
    }
    EXPECT_EQ(tabsEnabled(), std::vector<bool>(5, true));
}

TEST_F(BrowseExportTest, TheExportWritesEveryRowAsTheGridHasThem) {
    openWorkspace({numbered("a", 4000), numbered("b", 4000), numbered("c", 4000)});
    show();
    // 12,000 cells: every row in the grid, the last one whole.
    ASSERT_EQ(grid().numberOfSections(), 4001);
    EXPECT_EQ(grid().numberOfItemsInSection(4000), 4);
    exportBy("Open full data in...");
    const auto lines = linesOf(readFile(launcher.opened.back()));
    ASSERT_EQ(lines.size(), 4001u);
    EXPECT_EQ(lines.back(), "4000,4000,4000");
}

// Rows spanning two runs of rows (whose cells share records), a column with gaps, and a second cell
// at a taken place (kept apart from the records): every way of choosing rows writes each line as the
// row reads on its own, whether its run is read straight from the records or through a query.
TEST_F(BrowseExportTest, EachLineIsTheRowAsReadAloneWhateverRunsTheRowsFallIn) {
    constexpr int kRows = 5000;
    ColumnSpec gaps{"gaps", {}, VariableType::Categorical};
    for (int r = 1; r <= kRows; ++r)
        gaps.texts.push_back(r % 3 ? "g" + std::to_string(r) : "");
    openWorkspace(
        {numbered("n", kRows),
         gaps,
         {"word, quoted", std::vector<std::string>(kRows, "a \"b\", c"), VariableType::Categorical}});
    show();
    Model background;
    background.setPersistentStoreCoordinator(model().persistentStoreCoordinator());
    background.setManagedObjectContext(
        std::make_shared<store::Context>(model().persistentStoreCoordinator()));

    // The row as read alone, one query for the row, its fields as the writer quotes them.
    auto rowAlone = [&](int64_t row) {
        store::FetchRequest request{
            Cell::entityName, "\"rowNum\" = ?", {store::Value(row)}, {{"colNum", true}}, 0};
        std::vector<std::string> fields(3);
        const auto& context = background.managedObjectContext();
        std::vector<store::Value> colNums, texts;
        EXPECT_FALSE(context->fetchValues(request, "colNum", false, colNums));
        EXPECT_FALSE(context->fetchValues(request, "data", false, texts));
        for (size_t i = 0; i < colNums.size(); ++i) {
            const auto k = static_cast<size_t>(store::asInt(colNums[i]).value_or(-1));
            if (k < fields.size() && std::get_if<std::string>(&texts[i]))
                fields[k] = std::get<std::string>(texts[i]);
        }
        std::string line;
        for (size_t k = 0; k < fields.size(); ++k) {
            std::string field = fields[k];
            if (field.find_first_of(",\"") != std::string::npos) {
                std::string q = "\"";
                for (char c : field)
                    q += c == '"' ? std::string("\"\"") : std::string(1, c);
                field = q + "\"";
            }
            line += (k ? "," : "") + field;
        }
        return line;
    };
    struct Case {
        const char* name;
        std::optional<std::vector<int64_t>> rows;
        std::vector<int64_t> expected; // the rows written, in order
    };
    const Case cases[] = {
        {"every row", std::nullopt, {}},
        {"both sides of the runs' border, unsorted, twice",
         std::vector<int64_t>{5000, 4096, 1, 4095, 7, 4096},
         {1, 7, 4095, 4096, 5000}},
        {"the second run only", std::vector<int64_t>{4100, 4097}, {4097, 4100}},
        {"a row past the last", std::vector<int64_t>{6, 9000}, {6, 9000}},
        {"no row", std::vector<int64_t>{}, {}},
    };
    auto check = [&](const char* when) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(when) + ": " + c.name);
            const std::string out = path("runs.csv");
            ASSERT_FALSE(writeWorkspaceCSV(background, out, c.rows, nullptr));
            std::vector<std::string> expected{"n,gaps,\"word, quoted\""};
            // Every row: as many as the workspace counts (the second cell's row is counted too).
            std::vector<int64_t> rows = c.expected;
            for (auto r = static_cast<int64_t>(rows.size()) + 1;
                 !c.rows && r <= int64_t(background.countRows()); ++r)
                rows.push_back(r);
            for (int64_t r : rows)
                expected.push_back(rowAlone(r));
            const auto lines = linesOf(readFile(out));
            EXPECT_EQ(lines.size(), expected.size());
            // The first line that differs, rather than thousands.
            const auto part = std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end());
            if (part.first != lines.end() && part.second != expected.end()) {
                ADD_FAILURE() << "line " << (part.first - lines.begin()) << ": " << *part.first
                              << " instead of " << *part.second;
            }
        }
    };
    check("all cells in records");
    EXPECT_EQ(rowAlone(9), "9,,\"a \"\"b\"\", c\"");
    EXPECT_EQ(rowAlone(9000), ",,");

    // A second cell at row 7's first column is kept apart: the first run is read by a query now.
    model().addRow(7, {"again"}, {model().columns()[0]});
    model().saveContext();
    background.managedObjectContext()->reset();
    check("a cell kept apart in the first run");
}

} // namespace
