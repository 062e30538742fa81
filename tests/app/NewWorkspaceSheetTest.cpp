// The create-workspace sheet driven as a user would: its texts by source, the workbook inspection in the
// background (held, reported, dropped after the sheet has closed), the chooser, the decimal option by
// locale, the name check, the confirmation of a replacement, and blank, example and imported workspaces
// made through it.
#include "WorkspacesFixture.h"

#include "app/BrowseViewController.h"
#include "app/FileImportViewController.h"
#include "app/NewFileViewController.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/Log.h"
#include "platform/ui/TableViewController.h"
#include "tests/RenderChecks.h"

#include <cerrno>

namespace {

// Directory of the checked-in test fixtures, ending in a slash so that copyFixture can append a
// relative path such as "xlsx/openpyxl_basic.xlsx" to it.
const std::string kFixtures = std::string(OVRIDA_SOURCE_DIR) + "/tests/fixtures/";

// Holds every worker thread of the global queues until opened, so that work queued meanwhile waits.
class PoolLatch {
  public:
    // Queues one blocking task for each worker thread that dispatch reports, then pumps the host
    // until every task has started. At that point no thread is free, so background work queued
    // later, such as the sheet's inspection, cannot start before release. If fewer tasks start
    // within the runUntil limit of 30, the EXPECT fails but the latch is still built.
    explicit PoolLatch(host::HeadlessHost& host) {
        const size_t threads = dispatch::threadCount();
        for (size_t i = 0; i < threads; ++i)
            dispatch::globalQueue(dispatch::Priority::high).async([running = running_, open = open_] {
                ++*running;
                // std::atomic::wait blocks while the flag still holds false, and returns only
                // after release stores true and notifies.
                open->wait(false);
            });
        EXPECT_TRUE(host.runUntil([&] { return running_->load() == threads; }, 30));
    }
    // The latch opens the pool when it leaves scope. Tests therefore hold work only inside a
    // block, and the work runs once that block ends.
    ~PoolLatch() { release(); }
    void release() {
        *open_ = true;
        open_->notify_all();
    }

  private:
    // Counts the tasks that have entered their wait. The constructor compares it with the thread
    // count.
    std::shared_ptr<std::atomic<size_t>> running_ = std::make_shared<std::atomic<size_t>>(0);
    // The gate that every queued task waits on. It stays false until release.
    std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(false);
};

// Adds helpers that drive the create-workspace sheet through the files screen, as a user would.
class NewWorkspaceSheetTest : public WorkspacesTest {
  protected:
    // Opens the sheet by a segue ("newBlank", "example", or "import" of `source`), drained.
    NewFileViewController* openSheet(const std::string& segue, const std::string& source = "") {
        // The URL is set only for an import, before the segue that reads it. Blank and example
        // segues pass no source.
        if (!source.empty())
            files->setUrlToOpen(source);
        files->performSegueWithIdentifier(segue);
        // Draining lets the presentation finish, so presentedViewController is in place when read.
        host->drain();
        auto* nav = dynamic_cast<ui::NavigationController*>(files->presentedViewController());
        // With nothing presented, or an empty navigation stack, this returns null, which each
        // caller rejects with ASSERT_NE.
        if (!nav || nav->viewControllers().empty())
            return nullptr;
        // The sheet is the root of the presented navigation controller. The cast yields null if
        // the root is another kind. Storing the sheet in sheetHeld keeps it alive after it is
        // dismissed, and drops the previous sheet.
        sheetHeld = std::dynamic_pointer_cast<NewFileViewController>(nav->viewControllers().front());
        return sheetHeld.get();
    }
    bool waitInspected(NewFileViewController& sheet) {
        // The advanced button becomes enabled only once the background inspection has reported.
        // Returns false if that does not happen before runUntil gives up.
        return runUntil([&] { return sheet.buttonAdvanced().isEnabled(); });
    }
    // Replaces the name field's text as typing would.
    void rename(NewFileViewController& sheet, const std::string& name) {
        ui::TextField& field = sheet.fieldOutput();
        // The tap gives the field focus, and selecting the whole text makes the typing that
        // follows replace it rather than append to it.
        driver->tap(&field);
        field.setSelectedRange({0, field.text().size()});
        // An empty name cannot be typed, so a single backspace deletes the selected text instead.
        if (name.empty())
            driver->deleteBackward();
        else
            driver->type(name);
    }
    std::string copyFixture(const std::string& relative, const std::string& name) {
        // Overwriting lets a later case or rerun copy a fixture to a name that already exists in
        // the documents folder.
        fs::copy_file(kFixtures + relative, doc(name), fs::copy_options::overwrite_existing);
        return doc(name);
    }
    bool shown(ui::View& v) {
        // A view counts as shown only if neither it nor any ancestor is hidden and it sits in a
        // window. Checking isHidden on the view alone would miss a hidden container.
        for (ui::View* p = &v; p; p = p->superview())
            if (p->isHidden())
                return false;
        return v.window() != nullptr;
    }

    // Owns the sheet that openSheet last found. The raw pointers the tests use stay valid after
    // the sheet closes, until the next openSheet or a reset.
    std::shared_ptr<NewFileViewController> sheetHeld;
};

// --- the sheet's texts

TEST_F(NewWorkspaceSheetTest, EachDataFileProposesItsNameAndOptions) {
    // An empty source means the file is written directly into the documents folder under name, not
    // copied from the fixtures.
    struct Case {
        std::string source; // copied into the documents folder under `name`
        std::string name;
        std::string proposed; // the name field
        std::string advanced; // the advanced button once the inspection reported
        bool decimalOffered;
    };
    // Two tiny text files: comma-separated and tab-separated. Each is used through the
    // empty-source path.
    writeFile(doc("report.csv"), "a,b\n1,2\n");
    writeFile(doc("report.txt"), "a\tb\n1\t2\n");
    const Case cases[] = {
        {"", "report.csv", "report", "Delimiter: comma", true},
        {"", "report.txt", "report", "Delimiter: tab", true},
        {"xlsx/openpyxl_basic.xlsx", "basic.xlsx", "basic", "Sheet: Data", false},
        {"xls/xlwt_basic.xls", "old.xls", "old", "Sheet: Data", false},
        {"xls/broken_no_workbook.xls", "broken.xls", "broken", "No sheets found", false},
    };
    // Only text files (csv, txt) offer the decimal option. For workbooks, the advanced button
    // first reads the sheet search and then names a sheet, or "No sheets found".
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fixture cases are copied under the case's name, so the label and proposed name come from
        // that copy, not from the fixture's own file name.
        const std::string source = c.source.empty() ? doc(c.name) : copyFixture(c.source, c.name);
        NewFileViewController* sheet = nullptr;
        {
            // While the latch holds the pool, the inspection cannot report. The checks in this
            // block therefore see the sheet's state before the report: advanced disabled and, for
            // workbooks, "Finding sheets...".
            PoolLatch latch(*host);
            sheet = openSheet("import", source);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->title(), "Create New Workspace");
            EXPECT_EQ(sheet->labelDescribeSource().text(), "Create a workspace with data from:");
            EXPECT_EQ(sheet->labelInput().text(), c.name);
            EXPECT_EQ(sheet->fieldOutput().text(), c.proposed);
            EXPECT_TRUE(sheet->switchHeader().isOn());
            EXPECT_TRUE(sheet->hasHeader());
            EXPECT_FALSE(sheet->buttonAdvanced().isEnabled());
            // The title while searching is checked only for workbooks. Text cases assert nothing
            // about it.
            if (!c.decimalOffered) {
                EXPECT_EQ(sheet->buttonAdvanced().currentTitle(), "Finding sheets...");
            }
            for (ui::View* v : std::initializer_list<ui::View*>{
                     &sheet->labelOptions(), &sheet->labelHeader(), &sheet->switchHeader(),
                     &sheet->horizontalRule(), &sheet->buttonAdvanced()})
                EXPECT_TRUE(shown(*v)) << v->identifier();
            // The advanced-options button is shown exactly for the text files (decimalOffered
            // true).
            EXPECT_EQ(shown(sheet->buttonAdvOptions()), c.decimalOffered);
        }
        // The latch has opened at the end of the block above, so the inspection can now run and
        // report.
        ASSERT_TRUE(waitInspected(*sheet));
        EXPECT_EQ(sheet->buttonAdvanced().currentTitle(), c.advanced);
        // Create is enabled even for the broken workbook, whose report is "No sheets found".
        EXPECT_TRUE(sheet->buttonCreate().isEnabled());
        for (ui::View* v : std::initializer_list<ui::View*>{
                 &sheet->labelDecimal(), &sheet->labelDecimalExplain(), &sheet->segmentDecimal()})
            EXPECT_FALSE(shown(*v)) << v->identifier();
        // The first left bar button closes the sheet. advance(1) lets the dismissal finish before
        // the check.
        driver->tap(sheet->navigationItem().leftBarButtonItems.front()->view().get());
        host->advance(1);
        EXPECT_EQ(files->presentedViewController(), nullptr);
    }
}

TEST_F(NewWorkspaceSheetTest, BlankAndExampleHaveTheirTextsAndNoImportOptions) {
    struct Case {
        const char* segue;
        const char* describe;
        const char* proposed;
    };
    // Blank proposes "Untitled" and example proposes "example". Neither has a source file.
    const Case cases[] = {
        {"newBlank", "Create a new empty workspace.", "Untitled"},
        {"example", "Create a new workspace based on example.", "example"},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segue);
        auto* sheet = openSheet(c.segue);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->labelDescribeSource().text(), c.describe);
        // With no source there is no input name to show.
        EXPECT_EQ(sheet->labelInput().text(), "");
        EXPECT_EQ(sheet->fieldOutput().text(), c.proposed);
        EXPECT_EQ(sheet->labelPromptName().text(), "Name your new workspace:");
        EXPECT_EQ(sheet->buttonCreate().currentTitle(), "Create");
        // Every import option is hidden, and so is the name-problem label, because the proposed
        // names are valid.
        for (ui::View* v : std::initializer_list<ui::View*>{
                 &sheet->labelOptions(), &sheet->labelHeader(), &sheet->buttonAdvanced(),
                 &sheet->switchHeader(), &sheet->horizontalRule(), &sheet->buttonAdvOptions(),
                 &sheet->labelDecimal(), &sheet->segmentDecimal(), &sheet->labelDecimalExplain(),
                 &sheet->labelNameProblem()})
            EXPECT_FALSE(shown(*v)) << v->identifier();
        EXPECT_TRUE(shown(sheet->buttonCreate()));
        // Non-animated dismissal plus drain leaves nothing presented, so the next case's segue
        // presents a fresh sheet.
        files->dismissViewController(false);
        host->drain();
    }
}

TEST_F(NewWorkspaceSheetTest, TheDecimalOptionFollowsTheLocaleAndComesOnlyWithAdvancedOptions) {
    struct Case {
        const char* locale;
        const char* separator;
        int segment;
    };
    // de_DE expects the comma, which is segment 1. en_US expects the point, which is segment 0.
    const Case cases[] = {{"de_DE", ",", 1}, {"en_US", ".", 0}};
    writeFile(doc("data.csv"), "a\n1\n");
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale is set before the sheet opens. The separator is checked straight after
        // opening, and data.csv holds only a whole number, so it gives no reason to change it.
        foundation::setCurrentLocale(c.locale);
        auto* sheet = openSheet("import", doc("data.csv"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->decimalSeparator(), c.separator);
        EXPECT_EQ(sheet->segmentDecimal().selectedSegmentIndex(), c.segment);
        EXPECT_FALSE(shown(sheet->segmentDecimal()));
        EXPECT_EQ(sheet->buttonAdvOptions().currentTitle(), "Advanced options");
        driver->tap(&sheet->buttonAdvOptions());
        // Tapping the button reveals the decimal controls and hides the button itself.
        EXPECT_FALSE(shown(sheet->buttonAdvOptions()));
        for (ui::View* v : std::initializer_list<ui::View*>{
                 &sheet->labelDecimal(), &sheet->labelDecimalExplain(), &sheet->segmentDecimal()})
            EXPECT_TRUE(shown(*v)) << v->identifier();
        EXPECT_EQ(sheet->labelDecimal().text(), "Decimal point:");
        EXPECT_EQ(sheet->labelDecimalExplain().text(),
                  "Set decimal point for this dataset. Ovrida defaults to the "
                  "region format of your system settings.");
        // The other separator by a tap on its segment.
        ui::SegmentedControl& segment = sheet->segmentDecimal();
        // 1 - segment picks the other segment: 1 gives 0 for de_DE, and 0 gives 1 for en_US.
        const ui::Rect other = segment.rectForSegment(size_t(1 - c.segment));
        // The segment's midpoint is converted into window coordinates (a null view), which is the
        // space tapAt works in.
        driver->tapAt(segment.convertPointToView({other.midX(), other.midY()}, nullptr));
        EXPECT_EQ(sheet->decimalSeparator(), c.segment == 1 ? "." : ",");
        files->dismissViewController(false);
        host->drain();
    }
    // The locale goes back to en_US so the tests that follow start from the same default.
    foundation::setCurrentLocale("en_US");
}

TEST_F(NewWorkspaceSheetTest, ANameThatCannotNameAFileKeepsCreateOffAndSaysWhy) {
    struct Case {
        std::string name;
        bool accepted;
    };
    // The length limit: 244 bytes of name plus ".ov" (3) plus "-journal" (8) is 255, so 244 passes
    // and 245 fails. "Ünïcode name" is 14 bytes, so only its characters are on trial.
    const Case cases[] = {
        {"", false},
        {"a/b", false},
        {"..", false},
        {".x", false},
        {std::string(300, 'n'), false},
        // The name, ".ov" and the store's "-journal" beside it within 255 bytes.
        {std::string(244, 'n'), true},
        {std::string(245, 'n'), false},
        {"Ünïcode name", true},
    };
    show();
    auto* sheet = openSheet("newBlank");
    ASSERT_NE(sheet, nullptr);
    for (const auto& c : cases) {
        // The trace keeps only the first 20 bytes, so 300-byte names stay readable, and adds the
        // full byte count.
        SCOPED_TRACE(c.name.substr(0, 20) + " (" + std::to_string(c.name.size()) + " bytes)");
        // One sheet serves all cases. Each rename replaces the whole text, so the last case,
        // "Ünïcode name", is what Create uses at the end.
        rename(*sheet, c.name);
        EXPECT_EQ(sheet->fieldOutput().text(), c.name);
        EXPECT_EQ(sheet->buttonCreate().isEnabled(), c.accepted);
        // The problem label appears exactly when a name is refused, and it carries one message for
        // every kind of refusal.
        EXPECT_EQ(shown(sheet->labelNameProblem()), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(sheet->labelNameProblem().text(),
                      "A name cannot be empty, start with a period, contain a "
                      "slash or be longer than 244 bytes.");
        }
        if (!c.accepted) {
            // A tap on a disabled Create does nothing.
            driver->tap(&sheet->buttonCreate());
            // The sheet is still presented, which shows the tap created nothing.
            EXPECT_NE(files->presentedViewController(), nullptr);
        }
    }
    // The accepted name is the file's name.
    driver->tap(&sheet->buttonCreate());
    // An accepted name closes the sheet once the workspace is made.
    ASSERT_TRUE(runUntil([&] { return !files->presentedViewController(); }));
    host->advance(1);
    EXPECT_TRUE(fs::exists(doc("Ünïcode name.ov")));
    // A new blank workspace has 10 rows, the same count checked in the other blank-workspace
    // tests.
    EXPECT_EQ(model().countRows(), 10u);
    // urlOut is the documents path with ".ov" added to the typed name.
    EXPECT_EQ(sheet->urlOut(), doc("Ünïcode name.ov"));
}

TEST_F(NewWorkspaceSheetTest, AnExistingNameAsksBeforeItIsReplacedAndCancelKeepsEverything) {
    // A workspace named "Untitled" already exists, and that is the name a blank sheet proposes, so
    // Create must ask first. A different store, open.ov, is open to show that Cancel leaves it
    // current.
    makeWorkspace(doc("Untitled.ov"), {"kept"});
    makeWorkspace(doc("open.ov"), {"o"});
    show();
    model().openStore(doc("open.ov"));
    auto* sheet = openSheet("newBlank");
    ASSERT_NE(sheet, nullptr);
    driver->tap(&sheet->buttonCreate());
    host->advance(1);
    // The confirmation is presented by the sheet, not by the files screen.
    auto* ask = dynamic_cast<ui::AlertController*>(sheet->presentedViewController());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->title(), "Confirm Replace");
    EXPECT_EQ(ask->message(), "Really replace existing workspace?");
    ASSERT_EQ(ask->actions().size(), 2u);
    EXPECT_EQ(ask->actions()[0].title, "Cancel");
    EXPECT_EQ(ask->actions()[0].style, ui::AlertActionStyle::Cancel);
    EXPECT_EQ(ask->actions()[1].title, "Replace");
    EXPECT_EQ(ask->actions()[1].style, ui::AlertActionStyle::Destructive);
    // Cancel closes only the alert. Neither the sheet nor the open store changes.
    driver->tapText("Cancel");
    host->advance(1);
    EXPECT_EQ(sheet->presentedViewController(), nullptr);
    EXPECT_NE(files->presentedViewController(), nullptr); // the sheet stays
    EXPECT_TRUE(samePath(model().currentStore(), doc("open.ov")));

    // Replace: a blank workspace of that name.
    driver->tap(&sheet->buttonCreate());
    host->advance(1);
    // A second Create asks again. This time Replace makes a blank "Untitled.ov" in place of the
    // one holding "kept", and opens it.
    driver->tapText("Replace");
    ASSERT_TRUE(runUntil([&] { return !files->presentedViewController(); }));
    host->advance(1);
    EXPECT_TRUE(samePath(model().currentStore(), doc("Untitled.ov")));
    // 10 rows is the blank layout, so the old workspace's single row is gone.
    EXPECT_EQ(model().countRows(), 10u);
}

TEST_F(NewWorkspaceSheetTest, AReportOfTheInspectionAfterTheSheetClosedIsDropped) {
    copyFixture("xlsx/openpyxl_basic.xlsx", "late.xlsx");
    show();
    NewFileViewController* sheet = nullptr;
    {
        // Holding the pool keeps the inspection from reporting while the sheet is opened and then
        // cancelled.
        PoolLatch latch(*host);
        sheet = openSheet("import", doc("late.xlsx"));
        ASSERT_NE(sheet, nullptr);
        // Cancel while the inspection is still held, so its report can only arrive after the sheet
        // has closed.
        driver->tap(sheet->navigationItem().leftBarButtonItems.front()->view().get());
        host->advance(1);
        EXPECT_EQ(files->presentedViewController(), nullptr);
    }
    // Waiting for the background work, then draining, delivers the late report to the main thread.
    waitForBackgroundWork();
    host->drain();
    // Still held here: the late report found it closed and left it as it was.
    EXPECT_FALSE(sheet->sheets());
    EXPECT_FALSE(sheet->buttonAdvanced().isEnabled());
    EXPECT_EQ(sheet->buttonAdvanced().currentTitle(), "Finding sheets...");
    // And a sheet already freed is not reached at all.
    std::weak_ptr<NewFileViewController> gone;
    {
        PoolLatch latch(*host);
        ASSERT_NE(openSheet("import", doc("late.xlsx")), nullptr);
        gone = sheetHeld;
        driver->tap(sheetHeld->navigationItem().leftBarButtonItems.front()->view().get());
        host->advance(1);
        // Resetting sheetHeld drops the test's owner. Expiry then shows that nothing else,
        // including the queued inspection, held a strong reference.
        sheetHeld.reset();
        EXPECT_TRUE(gone.expired());
    }
    // The held inspection now finishes and reports after its sheet has been freed. Nothing further
    // is checked.
    waitForBackgroundWork();
    host->drain();
}

TEST_F(NewWorkspaceSheetTest, TheChooserListsDelimitersOrSheetsAndSetsTheChoice) {
    // Tag 102 marks the delimiter chooser and 101 the sheet chooser. choose -1 means there is no
    // row to tap.
    struct Case {
        std::string source, name;
        int tag;
        std::vector<std::string> rows;
        int choose;
        std::string chosen;
    };
    // A space-separated text file. Its chooser lists the four delimiters in index order, and row
    // 2, space, is tapped.
    writeFile(doc("list.txt"), "a b\n1 2\n");
    const Case cases[] = {
        {"", "list.txt", 102, {"comma", "tab", "space", "semicolon"}, 2, "Delimiter: space"},
        {"xlsx/openpyxl_basic.xlsx", "book.xlsx", 101, {"Data", "Second"}, 1, "Sheet: Second"},
        {"xls/broken_no_workbook.xls", "broken.xls", 101, {}, -1, "No sheets found"},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = c.source.empty() ? doc(c.name) : copyFixture(c.source, c.name);
        auto* sheet = openSheet("import", source);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitInspected(*sheet));
        driver->tap(&sheet->buttonAdvanced());
        host->advance(1);
        auto* nav = sheet->navigationController();
        // The chooser is pushed onto the sheet's own navigation controller, above the sheet.
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        auto* chooser = dynamic_cast<ui::TableViewController*>(nav->topViewController());
        ASSERT_NE(chooser, nullptr);
        ui::TableView& table = chooser->tableView();
        EXPECT_EQ(table.tag(), c.tag);
        EXPECT_EQ(chooser->style(), ui::TableViewStyle::Plain);
        std::vector<std::string> rows;
        // The row count is a signed int, hence the cast before reserving.
        rows.reserve(static_cast<std::size_t>(table.numberOfRowsInSection(0)));
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            rows.push_back(driver->text(table.cellForRowAtIndexPath({0, r})));
        EXPECT_EQ(rows, c.rows);
        if (c.choose >= 0) {
            // Choosing a row pops the chooser, leaving the sheet alone on the stack.
            driver->tap(table.cellForRowAtIndexPath({0, c.choose}));
            host->advance(1);
            EXPECT_EQ(nav->viewControllers().size(), 1u);
        } else {
            // The broken workbook's chooser is empty, so it is popped by hand, and the title stays
            // "No sheets found".
            nav->popViewControllerAnimated(false);
            host->drain();
        }
        // The advanced button now names the choice, or keeps the no-sheets text.
        EXPECT_EQ(sheet->buttonAdvanced().currentTitle(), c.chosen);
        // Create stays offered: an unreadable workbook's import says why it failed.
        EXPECT_TRUE(sheet->buttonCreate().isEnabled());
        files->dismissViewController(false);
        host->drain();
    }
}

// The sheet proposes the delimiter that splits each of the file's first lines into the same number of
// fields, above one, trying the extension's own first; with none, the extension's own stays. Numbers
// written with a decimal comma among the fields (and not as many with a point) propose the decimal comma
// for any delimiter but the comma, and show the decimal option with it; the locale's "." stays otherwise.
TEST_F(NewWorkspaceSheetTest, TheFirstLinesProposeTheDelimiterAndTheDecimalComma) {
    struct Case {
        const char* name;
        std::string text;
        const char* proposed;
        const char* decimal;
    };
    // Worked examples. "semicolons.csv" splits 3/3/3 on ';' but 1/3/3 on ',', so semicolon wins,
    // and "1,62" gives the decimal comma. "uneven.txt" splits 2/3 on ';', so no delimiter is even
    // and tab, the txt default, stays. "one column decimals.csv" falls back to comma, and since
    // comma is then the delimiter, the "1,5" values cannot propose the decimal comma.
    const Case cases[] = {
        {"semicolons.csv", "name;height;weight\nAda;1,62;55,5\nBo;1,80;80,25\n", "Delimiter: semicolon", ","},
        {"commas.csv", "a,b,c\n1,2,3\n", "Delimiter: comma", "."},
        {"tabs.tsv", "a\tb\n1,5\t2,5\n", "Delimiter: tab", ","},
        {"spaced.txt", "x y\n1 2\n3 4\n", "Delimiter: space", "."},
        {"commas.txt", "a,b\n1,2\n", "Delimiter: comma", "."},
        // A quoted field holding the other delimiter counts as one field.
        {"quoted.csv", "\"a;b\",c\n\"1;2\",3\n", "Delimiter: comma", "."},
        {"one column.csv", "a\n1\n2\n", "Delimiter: comma", "."},
        {"one column.tsv", "a\n1\n2\n", "Delimiter: tab", "."},
        {"uneven.txt", "a;b\n1;2;3\n", "Delimiter: tab", "."},
        {"nothing.csv", "", "Delimiter: comma", "."},
        {"points.csv", "a;b\n1.5;2.25\n-0.5;3\n", "Delimiter: semicolon", "."},
        {"grouped.csv", "a;b\n1.234,5;2\n-0,5;3\n", "Delimiter: semicolon", ","},
        {"quoted texts.csv", "\"a\";\"b\"\n1,5;\"x\"\n", "Delimiter: semicolon", ","},
        // Whole numbers tell nothing; "1,234" may be a thousand, so more points than commas keep ".".
        {"whole.csv", "a;b\n1;2\n", "Delimiter: semicolon", "."},
        {"more points.csv", "a;b;c\n1.5;2.5;1,234\n", "Delimiter: semicolon", "."},
        // Under the extension's own delimiter where none splits the lines evenly.
        {"one column decimals.tsv", "x\n1,5\n2,25\n", "Delimiter: tab", ","},
        {"one column decimals.csv", "x\n1,5\n2,25\n", "Delimiter: comma", "."},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, so no two cases share text.
        writeFile(doc(c.name), c.text);
        auto* sheet = openSheet("import", doc(c.name));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitInspected(*sheet));
        EXPECT_EQ(sheet->buttonAdvanced().currentTitle(), c.proposed);
        EXPECT_EQ(sheet->decimalSeparator(), c.decimal);
        const bool comma = std::string(c.decimal) == ",";
        // A proposed comma selects segment 1 and shows the decimal control by itself, without
        // tapping Advanced options.
        EXPECT_EQ(sheet->segmentDecimal().selectedSegmentIndex(), comma ? 1 : 0);
        EXPECT_EQ(shown(sheet->segmentDecimal()), comma);
        // With a proposed comma, the explanation names the file's comma instead of the locale's
        // region format.
        if (comma) {
            EXPECT_EQ(
                sheet->labelDecimalExplain().text(),
                "Set decimal point for this dataset. The numbers of this file are written with a decimal "
                "comma.");
        }
        // The sheet is closed so the next case's import presents a new one.
        files->dismissViewController(false);
        host->drain();
    }
}

// The usual European CSV (R's iris written by write.csv2: semicolons, decimal commas, quoted texts; made by
// tests/fixtures/csv/iris-semicolon.R) imported as the sheet proposes: every field in its column, the
// measurements numbers. The user can still choose the point, and then has texts.
TEST_F(NewWorkspaceSheetTest, ASemicolonFileWithDecimalCommasImportsWithTheProposedOptions) {
    struct Case {
        const char* choice;
        bool pointChosen;
        const char* separator;
        VariableType type;
        std::optional<int64_t> numbers; // of the 150 values of Sepal.Length
    };
    // Both cases read the same file. Only the decimal point used for the import differs.
    const Case cases[] = {
        // R: mean(iris$Sepal.Length) -> 5.84333333333333
        {"as proposed", false, ",", VariableType::Numeric, 150},
        // Only the 17 whole numbers, written without a comma, read as numbers: they are too few.
        {"the point chosen", true, ".", VariableType::Categorical, 17},
    };
    // The fixture is copied to iris.csv, so each import proposes and creates "iris.ov".
    copyFixture("csv/iris-semicolon.csv", "iris.csv");
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        auto* sheet = openSheet("import", doc("iris.csv"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitInspected(*sheet));
        EXPECT_EQ(sheet->buttonAdvanced().currentTitle(), "Delimiter: semicolon");
        EXPECT_EQ(sheet->decimalSeparator(), ",");
        if (c.pointChosen) {
            ui::SegmentedControl& segment = sheet->segmentDecimal();
            // Segment 0 is the point, and tapping it overrides the proposed comma.
            const ui::Rect point = segment.rectForSegment(0);
            driver->tapAt(segment.convertPointToView({point.midX(), point.midY()}, nullptr));
        }
        driver->tap(&sheet->buttonCreate());
        // The first case's import left iris.ov behind, so the second case's Create asks to replace
        // it. findByText makes the Replace tap conditional.
        if (driver->findByText("Replace")) {
            ASSERT_TRUE(driver->tapText("Replace"));
        }
        // The import status screen takes the sheet's place first. Its going away marks the end of
        // the import.
        ASSERT_TRUE(runUntil([&] {
            return dynamic_cast<FileImportViewController*>(files->presentedViewController()) != nullptr;
        }));
        ASSERT_TRUE(runUntil([&] { return !files->presentedViewController(); }));
        host->advance(1);
        EXPECT_EQ(alert(), nullptr);
        // The decimal separator chosen on the sheet is saved in the workspace metadata.
        EXPECT_EQ(model().metadataValueForKey("decimalSeparator"), c.separator);
        ASSERT_EQ(model().countColumns(), 5u);
        ASSERT_EQ(model().countRows(), 150u);
        auto sepal = columnNamed("Sepal.Length");
        ASSERT_NE(sepal, nullptr);
        // The first Sepal.Length value is kept as the source's text "5,1" in both cases. Only the
        // type and the numeric count differ.
        EXPECT_EQ(texts(*sepal).front(), "5,1");
        EXPECT_EQ(sepal->variableType(), c.type);
        EXPECT_EQ(sepal->obsNumeric(), c.numbers);
        if (c.type == VariableType::Numeric) {
            // value_or(0) turns a missing mean into a failed comparison, and 1e-13 allows for
            // floating-point rounding.
            EXPECT_NEAR(sepal->mean().value_or(0), 5.84333333333333, 1e-13);
            for (const char* name : {"Sepal.Width", "Petal.Length", "Petal.Width"})
                EXPECT_EQ(columnNamed(name)->variableType(), VariableType::Numeric) << name;
        }
        EXPECT_EQ(texts(*columnNamed("Species")).front(), "setosa");
        // An import selects tab 1, so going back to tab 0 lets the next case's segue run from the
        // files screen.
        tabs->setSelectedIndex(0);
        host->drain();
    }
}

TEST_F(NewWorkspaceSheetTest, TheDelimiterIndexGivesItsCharacter) {
    // Indexes 0 to 2 keep the meaning they have always had; semicolon came later as 3.
    const std::pair<size_t, std::uint16_t> cases[] = {{0, ','}, {1, '\t'}, {2, ' '},
                                                      {3, ';'}, {4, '\t'}, {99, '\t'}};
    for (auto [index, delimiter] : cases)
        EXPECT_EQ(NewFileViewController::delimiterForIndex(index), delimiter) << index;
}

// --- workspaces made through the sheet

TEST_F(NewWorkspaceSheetTest, DataFilesOfEachKindBecomeWorkspacesThroughTheStatusScreen) {
    struct Case {
        std::string source, name;
        // Runs on the sheet after the inspection and before Create. An empty function leaves the
        // proposed options.
        std::function<void(NewFileViewController&)> options;
        std::string firstColumn;
        std::vector<std::string> firstTexts;
    };
    // Space-separated, with "1,5" as a decimal comma in a data line.
    writeFile(doc("semi.txt"), "x y\n1,5 2\n3 4\n");
    writeFile(doc("people.csv"), "name,age\nAda,36\nBob,41\n");
    const Case cases[] = {
        {"", "people.csv", {}, "name", {"Ada", "Bob"}},
        // Space-delimited, no header, decimal comma.
        {"",
         "semi.txt",
         [this](NewFileViewController& sheet) {
             // Turning off the header makes the first line data. The first column is then named
             // "Var1" and starts with "x".
             driver->tap(&sheet.switchHeader());
             driver->tap(&sheet.buttonAdvanced());
             host->advance(1);
             auto* chooser =
                 dynamic_cast<ui::TableViewController*>(sheet.navigationController()->topViewController());
             // Row 2 of the delimiter chooser is space, the same order as delimiterForIndex.
             driver->tap(chooser->tableView().cellForRowAtIndexPath({0, 2}));
             host->advance(1);
             // Opens the decimal controls, then taps segment 1, the comma.
             driver->tap(&sheet.buttonAdvOptions());
             ui::SegmentedControl& segment = sheet.segmentDecimal();
             const ui::Rect comma = segment.rectForSegment(1);
             driver->tapAt(segment.convertPointToView({comma.midX(), comma.midY()}, nullptr));
         },
         "Var1",
         {"x", "1,5", "3"}},
        {"xlsx/openpyxl_basic.xlsx", "book.xlsx", {}, "", {}},
        {"xls/xlwt_basic.xls", "old.xls", {}, "", {}},
    };
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = c.source.empty() ? doc(c.name) : copyFixture(c.source, c.name);
        auto* sheet = openSheet("import", source);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitInspected(*sheet));
        if (c.options)
            c.options(*sheet);
        driver->tap(&sheet->buttonCreate());
        // The status screen follows the sheet, and goes once the workspace is open.
        ASSERT_TRUE(runUntil([&] {
            return dynamic_cast<FileImportViewController*>(files->presentedViewController()) != nullptr;
        }));
        ASSERT_TRUE(runUntil([&] { return !files->presentedViewController(); }));
        host->advance(1);
        EXPECT_EQ(alert(), nullptr);
        // The workspace takes the source's stem plus ".ov", so "book.xlsx" becomes "book.ov".
        EXPECT_TRUE(samePath(model().currentStore(), doc(fs::path(c.name).stem().string() + ".ov")));
        EXPECT_GT(model().countRows(), 0u);
        // After an import the app shows tab 1.
        EXPECT_EQ(tabs->selectedIndex(), 1u);
        // The workbook cases give no column name, so only the store, rows and tab are checked for
        // them.
        if (!c.firstColumn.empty()) {
            auto column = columnNamed(c.firstColumn);
            ASSERT_NE(column, nullptr);
            EXPECT_EQ(texts(*column), c.firstTexts);
        }
        tabs->setSelectedIndex(0);
        host->drain();
    }
}

TEST_F(NewWorkspaceSheetTest, ABlankWorkspaceOpensOnBrowseInEditModeWithTheOtherTabsAtTheirRoots) {
    // before.ov is opened first, and extra controllers are pushed on tabs 2 and 3. The checks
    // below then show that creating the workspace leaves those tabs at their roots.
    makeWorkspace(doc("before.ov"));
    show();
    model().openStore(doc("before.ov"));
    for (size_t tab : {size_t(2), size_t(3)})
        navAt(tab).pushViewController(std::make_shared<ui::ViewController>(), false);
    auto* sheet = openSheet("newBlank");
    ASSERT_NE(sheet, nullptr);
    rename(*sheet, "Survey");
    driver->tap(&sheet->buttonCreate());
    // Both conditions are needed: the sheet has gone and the app has switched to tab 1.
    ASSERT_TRUE(runUntil([&] { return !files->presentedViewController() && tabs->selectedIndex() == 1; }));
    host->advance(1);
    EXPECT_TRUE(samePath(model().currentStore(), doc("Survey.ov")));
    // A blank workspace is 10 rows by 3 columns.
    EXPECT_EQ(model().countRows(), 10u);
    EXPECT_EQ(model().countColumns(), 3u);
    EXPECT_NE(model().statusLine().find("Source File: Entered Manually"), std::string::npos);
    auto* browse = dynamic_cast<BrowseViewController*>(navAt(1).viewControllers().front().get());
    ASSERT_NE(browse, nullptr);
    // The browse root on tab 1 opens in edit mode, ready for typing into the blank rows.
    EXPECT_TRUE(browse->isEditing());
    EXPECT_EQ(navAt(2).viewControllers().size(), 1u);
    EXPECT_EQ(navAt(3).viewControllers().size(), 1u);
    // The files screen's info label repeats the model's status line.
    EXPECT_EQ(files->labelFileInfo().text(), model().statusLine());
}

// A blank or example workspace that cannot be written or cannot take its name: the request stops with its
// cause, the old workspace of that name stays whole, the previous one opens again, nothing is left over.
TEST_F(NewWorkspaceSheetTest, AFailedWriteStopsTheBlankAndExampleRequestsAndReopensThePrevious) {
    using foundation::faults::Kind;
    struct Case {
        const char* segue;
        const char* name;
        Kind kind;
        int error;
        const char* message;
    };
    // Two failure kinds for each source. A write failure reports the lack of space. A rename
    // failure reports its cause, the unwritable folder or the I/O error text.
    const Case cases[] = {
        {"newBlank", "Untitled", Kind::write, ENOSPC,
         "There is not enough free space to create “Untitled.ov”."},
        {"example", "example", Kind::write, ENOSPC, "There is not enough free space to create “example.ov”."},
        {"newBlank", "Untitled", Kind::rename, EACCES,
         "“Untitled.ov” cannot be created: the folder “Documents” cannot be written to."},
        {"example", "example", Kind::rename, EIO, "“example.ov” cannot be created: Input/output error."},
    };
    // before.ov is the workspace that must open again after each failure. Its column x holds "b1".
    makeWorkspace(doc("before.ov"), {"b1"});
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.segue) + ", " + c.message);
        const std::string old = doc(std::string(c.name) + ".ov");
        // An existing workspace of the target name, with its bytes saved, so the checks can prove
        // it was not touched.
        makeWorkspace(old, {"old1", "old2"});
        const std::string oldBytes = readAll(old);
        // Reopened in each case, because the end of the case closes every store.
        model().openStore(doc("before.ov"));
        auto* sheet = openSheet(c.segue);
        ASSERT_NE(sheet, nullptr);
        {
            // Arms the case's fault kind and errno only within this block. It is disarmed once the
            // alert has appeared.
            foundation::faults::Armed armed(c.kind, 1, c.error, true);
            driver->tap(&sheet->buttonCreate());
            host->advance(1);
            // Replace is needed because the old workspace of that name exists. The failure comes
            // while the replacement is made.
            driver->tapText("Replace");
            ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
        }
        EXPECT_EQ(alert()->title(), "Could Not Create Workspace");
        EXPECT_EQ(alert()->message(), c.message);
        // The first action dismisses the alert.
        alert()->choose(0);
        host->advance(1);
        // The failed request leaves the app on tab 0 with the previous workspace open and its data
        // whole.
        EXPECT_EQ(tabs->selectedIndex(), 0u);
        EXPECT_TRUE(samePath(model().currentStore(), doc("before.ov")));
        EXPECT_EQ(texts(*columnNamed("x")), (std::vector<std::string>{"b1"}));
        EXPECT_EQ(readAll(old), oldBytes);
        EXPECT_EQ(integrityOf(old), "ok");
        // No entry whose name begins with a period is left in the documents folder.
        for (const auto& e : fs::directory_iterator(documents))
            EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
        // Closes the stores so the next case can rewrite its target file and reopen before.ov.
        model().closeStores();
    }
}

TEST_F(NewWorkspaceSheetTest, TheExampleReplacesTheOpenWorkspaceWithUnsavedChangesSoundly) {
    makeWorkspace(doc("example.ov"), {"1", "2"});
    show();
    model().openStore(doc("example.ov"));
    // The unsaved added row creates the "-journal" file beside the store. The assert confirms that
    // before the replacement.
    model().addRow(3, {"unsaved"}, model().columns());
    ASSERT_TRUE(fs::exists(doc("example.ov-journal")));
    auto* sheet = openSheet("example");
    ASSERT_NE(sheet, nullptr);
    driver->tap(&sheet->buttonCreate());
    host->advance(1);
    driver->tapText("Replace");
    ASSERT_TRUE(runUntil([&] { return !files->presentedViewController() && tabs->selectedIndex() == 1; }));
    host->advance(1);
    // isDemo is checked with the resources folder set, and the folder is reset right after, so
    // later tests are unaffected.
    Model::setResourcesFolder(ui::Environment::shared().resourcesFolder);
    EXPECT_TRUE(model().isDemo());
    Model::setResourcesFolder("");
    // 200 rows with "Visit" first: the example's content, not the two old rows or the unsaved one.
    EXPECT_EQ(model().countRows(), 200u);
    EXPECT_EQ(model().columns().front()->name(), "Visit");
    // The store is closed before checking its integrity and comparing its bytes with the shipped
    // example.
    model().closeStores();
    EXPECT_EQ(integrityOf(doc("example.ov")), "ok");
    // Byte for byte the shipped example.
    EXPECT_EQ(readAll(doc("example.ov")), readAll(FilesViewController::exampleResource()));
}

// --- pictures

TEST_F(NewWorkspaceSheetTest, TheSheetFitsOnPadAndPhone) {
    // A long file name checks that the input label wraps inside the sheet without overlapping
    // anything.
    copyFixture("xlsx/openpyxl_basic.xlsx",
                "measurements_from_the_second_field_season_2023_final_version.xlsx");
    writeFile(doc("survey.csv"), "a\n1\n");
    // Each idiom gives its own screen size, so every shot is taken on both layouts.
    for (const auto& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        show(idiom.screen, idiom.idiom);
        struct Shot {
            const char* name;
            std::string segue, source;
            bool advanced;
            std::string typed;
        };
        // The csv shot has advanced options open, the xlsx shot shows the long name, and the blank
        // shot types "a/b" so the name-problem label appears.
        const Shot shots[] = {
            {"csv", "import", doc("survey.csv"), true, ""},
            {"xlsx", "import", doc("measurements_from_the_second_field_season_2023_final_version.xlsx"),
             false, ""},
            {"blank", "newBlank", "", false, "a/b"},
        };
        for (const auto& s : shots) {
            SCOPED_TRACE(s.name);
            auto* sheet = openSheet(s.segue, s.source);
            ASSERT_NE(sheet, nullptr);
            if (s.segue == "import") {
                ASSERT_TRUE(waitInspected(*sheet));
            }
            if (s.advanced)
                driver->tap(&sheet->buttonAdvOptions());
            if (!s.typed.empty())
                rename(*sheet, s.typed);
            // One more step lets the layout settle before the screenshot is taken.
            host->advance(1);
            const std::string shot =
                renderChecks::scratchPath(std::string("new-workspace-") + s.name + "-" + idiom.name + ".png");
            ASSERT_TRUE(driver->saveScreenshot(shot));
            // The path is printed so the picture can be found after the run.
            std::cout << "sheet: " << shot << "\n";
            // Every part shown lies inside the screen and clear of the others.
            std::vector<ui::View*> parts;
            for (ui::View* v : std::initializer_list<ui::View*>{
                     &sheet->labelDescribeSource(), &sheet->labelInput(), &sheet->labelPromptName(),
                     &sheet->fieldOutput(), &sheet->labelNameProblem(), &sheet->buttonCreate(),
                     &sheet->horizontalRule(), &sheet->labelOptions(), &sheet->labelHeader(),
                     &sheet->switchHeader(), &sheet->buttonAdvanced(), &sheet->buttonAdvOptions(),
                     &sheet->labelDecimal(), &sheet->segmentDecimal(), &sheet->labelDecimalExplain()})
                if (shown(*v)) {
                    parts.push_back(v);
                }
            for (size_t i = 0; i < parts.size(); ++i) {
                // The part's bounds in window coordinates, to compare with the screen and with the
                // other parts.
                const ui::Rect r = parts[i]->convertRectToView(parts[i]->bounds(), nullptr);
                // The part must lie within the screen's width and above its bottom edge.
                EXPECT_GE(r.minX(), 0) << parts[i]->identifier();
                EXPECT_LE(r.maxX(), idiom.screen.width) << parts[i]->identifier();
                EXPECT_LE(r.maxY(), idiom.screen.height) << parts[i]->identifier();
                if (auto* label = dynamic_cast<ui::Label*>(parts[i])) {
                    // Given its current width, a label must need no more height than it has, so no
                    // text is cut off. The 0.5 allows for rounding.
                    EXPECT_LE(label->sizeThatFits({label->bounds().width(), 0}).height,
                              label->bounds().height() + 0.5)
                        << parts[i]->identifier();
                }
                // Starting at i + 1 compares each pair once. Shown parts must not overlap.
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_TRUE(
                        parts[j]->convertRectToView(parts[j]->bounds(), nullptr).intersection(r).isEmpty())
                        << parts[i]->identifier() << " and " << parts[j]->identifier();
            }
            // The sheet is closed so the next shot opens its own.
            files->dismissViewController(false);
            host->drain();
        }
    }
}

} // namespace
