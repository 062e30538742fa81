// The Workspaces tab driven as a user would, with the documents folder in a scratch folder: the tab
// assembly, the listing, opening (out of the Inbox), deletion mode with its badges and alerts, the
// segues, icons, the tips, and the resources the build assembles.
#include "WorkspacesFixture.h"

#include "analysis/AnalysesViewController.h"
#include "app/AboutViewController.h"
#include "app/BrowseViewController.h"
#include "app/FileImportViewController.h"
#include "app/FilesViewController.h"
#include "app/NewFileViewController.h"
#include "app/SpringboardLayout.h"
#include "app/VariablesViewController.h"
#include "app/WorkspaceCell.h"
#include "controls/CMPopTipView.h"
#include "import/FileImporter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ScrollBar.h"
#include "program/MainStoryboard.h"
#include "tests/RenderChecks.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

// --- the tabs

TEST_F(WorkspacesTest, TheTabsComeInTheirOrderWithTheRegistrysAnalysisList) {
    show();
    const auto& controllers = tabs->viewControllers();
    // Five tabs in all. Tabs 1 to 3 are navigation controllers, checked through their root
    // controllers, while tabs 0 and 4 are checked as the controllers themselves.
    ASSERT_EQ(controllers.size(), 5u);
    EXPECT_NE(std::dynamic_pointer_cast<FilesViewController>(controllers[0]), nullptr);
    // navAt casts to a reference, so a tab that is not a navigation controller throws
    // std::bad_cast and fails the test rather than yielding null.
    auto rootOf = [&](size_t i) { return navAt(i).viewControllers().front().get(); };
    EXPECT_NE(dynamic_cast<BrowseViewController*>(rootOf(1)), nullptr);
    EXPECT_NE(dynamic_cast<VariablesViewController*>(rootOf(2)), nullptr);
    EXPECT_NE(dynamic_cast<AnalysesViewController*>(rootOf(3)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<AboutViewController>(controllers[4]), nullptr);
    // The app must start on the Workspaces tab, index 0.
    EXPECT_EQ(tabs->selectedIndex(), 0u);
}

// --- the listing

TEST_F(WorkspacesTest, TheListingKeepsExactExtensionsInTheOrderPeopleReadNames) {
    // Of these twenty names, the expected lists below keep only exact lower-case ".csv", ".txt",
    // ".xls", ".xlsx" and ".tsv" for the texts grid and ".ov" for the workspaces grid. So
    // "data.CSV", "beta.OV", the dotted "hidden.csv" and "readme.md" must appear in neither grid.
    for (const char* name : {"Report.csv",  "apple.csv",     "data.CSV",    ".hidden.csv", "b.csv",
                             "B.csv",       "notes.txt",     "sheet.xlsx",  "old.xls",     "Zeta.ov",
                             "alpha.ov",    "beta.OV",       "readme.md",   "tabs.tsv",    "survey10.csv",
                             "survey2.csv", "USArrests.csv", "big100k.csv", "run 10.ov",   "run 9.ov"})
        writeFile(doc(name));
    // A file in the Inbox subfolder must not be listed, even though its extension matches.
    fs::create_directories(doc("Inbox"));
    writeFile(doc("Inbox/waiting.csv"));
    // Case ignored, numbers by their value; names that differ only in case come in byte order ("B"
    // before "b"). The POSIX locale (LANG=C) sorts names the same way, not by character code.
    const std::vector<std::string> texts = {"apple.csv",   "B.csv",        "b.csv",      "big100k.csv",
                                            "notes.txt",   "old.xls",      "Report.csv", "sheet.xlsx",
                                            "survey2.csv", "survey10.csv", "tabs.tsv",   "USArrests.csv"};
    const std::vector<std::string> workspaces = {"alpha.ov", "run 9.ov", "run 10.ov", "Zeta.ov"};
    // The current locale is kept here and put back after the loop, so later tests do not run under
    // "de_DE".
    const std::string saved = foundation::currentLocale();
    // Each of the three locales must give the same two lists, so the order cannot depend on the
    // locale's collation.
    for (const char* locale : {"en_US", "en_US_POSIX", "de_DE"}) {
        SCOPED_TRACE(locale);
        foundation::setCurrentLocale(locale);
        // show() drops and rebuilds the tabs, so each locale gets a fresh listing rather than the
        // previous pass's cells.
        show();
        EXPECT_EQ(shownNames(files->collectionTexts()), texts);
        EXPECT_EQ(shownNames(files->collectionWorkspaces()), workspaces);
    }
    foundation::setCurrentLocale(saved);
    // Whatever the folder holds now: the grids read it again.
    fs::remove(doc("apple.csv"));
    // After "apple.csv" is removed from disk, reloadData alone must bring "B.csv" to the front.
    // This shows the grid re-reads the folder and does not keep a cached list.
    files->collectionTexts().reloadData();
    EXPECT_EQ(shownNames(files->collectionTexts()).front(), "B.csv");
}

TEST_F(WorkspacesTest, AMissingDocumentsFolderIsMadeAndListsNothing) {
    // The whole documents folder is removed before the tabs exist, so showing the screen has to
    // create it again.
    fs::remove_all(documents);
    show();
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_EQ(files->collectionWorkspaces().numberOfItemsInSection(0), 0);
    EXPECT_EQ(files->collectionTexts().numberOfItemsInSection(0), 0);
}

// --- opening

TEST_F(WorkspacesTest, AHandedOverWorkspaceLeavesTheInboxForTheFirstFreeName) {
    // Each case fixes what lies in the documents folder and the Inbox before opening
    // "Inbox/sales.ov", whether the move fails, where the store ends up, and whether the Inbox
    // folder survives.
    struct Case {
        const char* name;
        std::vector<std::string> present; // in the documents folder
        std::vector<std::string> inbox;   // beside sales.ov
        bool failMove;
        const char* opened; // relative to the documents folder
        bool inboxKept;
    };
    // sales.ov plus sales-1.ov to sales-99.ov make 100 taken names. With all of them present, the
    // test expects the workspace to stay and open where it lies in the Inbox.
    std::vector<std::string> allTaken = {"sales.ov"};
    for (int n = 1; n <= 99; ++n)
        allTaken.push_back("sales-" + std::to_string(n) + ".ov");
    // Traced, "the third name" finds sales.ov and sales-1.ov taken and lands on sales-2.ov, and
    // the emptied Inbox goes. A failing move leaves the file and the Inbox in place. A second
    // waiting file lets the move to sales.ov happen but keeps the Inbox.
    const Case cases[] = {
        {"the third name", {"sales.ov", "sales-1.ov"}, {}, false, "sales-2.ov", false},
        {"every name taken", allTaken, {}, false, "Inbox/sales.ov", true},
        {"a failing move", {}, {}, true, "Inbox/sales.ov", true},
        {"another file waiting", {}, {"other.csv"}, false, "sales.ov", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty documents folder, so files from one case cannot take
        // names in the next.
        fs::remove_all(documents);
        fs::create_directories(doc("Inbox"));
        for (const auto& name : c.present)
            writeFile(doc(name), "taken");
        for (const auto& name : c.inbox)
            writeFile(doc("Inbox/" + name), "waiting");
        // The handed-over workspace is made last. Its two rows identify it after opening, wherever
        // it ends up.
        makeWorkspace(doc("Inbox/sales.ov"), {"handed", "over"});
        // failMove only takes effect for this case. It is reset at the end of the loop so the next
        // case's moves go through.
        failing.failMove = c.failMove;
        show();
        files->setUrlToOpen(doc("Inbox/sales.ov"));
        files->buttonOpen(nullptr);
        host->drain();
        // samePath compares weakly canonical paths, so a store path spelled differently from doc()
        // still counts as the same file.
        EXPECT_TRUE(samePath(model().currentStore(), doc(c.opened)));
        EXPECT_EQ(texts(*columnNamed("x")), (std::vector<std::string>{"handed", "over"}));
        EXPECT_EQ(fs::is_directory(doc("Inbox")), c.inboxKept);
        // Every file that was already present must still hold "taken", so the new name never
        // overwrote an existing file.
        for (const auto& name : c.present)
            EXPECT_EQ(readAll(doc(name)), "taken") << name;
        // The store is closed before the next case removes the documents folder under it.
        model().closeStores();
        failing.failMove = false;
    }
}

TEST_F(WorkspacesTest, OpeningAWorkspaceShowsItOnBrowseWithTheOtherTabsReset) {
    makeWorkspace(doc("clinic.ov"), {"4", "5", "6"});
    show();
    for (size_t tab : {size_t(2), size_t(3)}) {
        // An extra controller is pushed on the Variables and Analyses tabs. Their stacks going
        // from 2 back to 1 then shows that opening a workspace pops them to their roots.
        navAt(tab).pushViewController(std::make_shared<ui::ViewController>(), false);
        EXPECT_EQ(navAt(tab).viewControllers().size(), 2u);
    }
    // A Browse filter on a column of whatever was open before.
    auto* browse = dynamic_cast<BrowseViewController*>(navAt(1).viewControllers().front().get());
    ASSERT_NE(browse, nullptr);
    // A Browse filter set before opening must be cleared by the open. Otherwise the new file would
    // be shown through a filter meant for another file.
    browse->setWheres({{0, WhereClauseObj(0, FilterEqual, "5")}});
    // The capture is made before the tap so it records the "Clicked:" line the tap logs.
    foundation::LogCapture log;
    driver->tap(cellAt(files->collectionWorkspaces(), 0));
    EXPECT_TRUE(samePath(model().currentStore(), doc("clinic.ov")));
    EXPECT_TRUE(browse->wheres().empty());
    // Browse must show the opened file's grid, not one narrowed by the old filter.
    EXPECT_EQ(browse->collectionView().numberOfSections(), 4);
    EXPECT_TRUE(log.contains("Clicked: " + doc("clinic.ov")));
    EXPECT_EQ(driver->text(&files->labelFileInfo()), model().statusLine());
    EXPECT_NE(driver->text(&files->labelFileInfo()).find("clinic.ov"), std::string::npos);
    // Opening switches the selection to Browse, tab 1.
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    for (size_t tab : {size_t(2), size_t(3)})
        EXPECT_EQ(navAt(tab).viewControllers().size(), 1u) << tab;

    // The status line follows the open workspace whenever the screen appears.
    makeWorkspace(doc("other.ov"));
    // The store is switched through the model directly, not through this screen. The label can
    // then only follow if it is refreshed when the tab appears again.
    model().openStore(doc("other.ov"));
    tabs->setSelectedIndex(0);
    host->drain();
    EXPECT_NE(driver->text(&files->labelFileInfo()).find("other.ov"), std::string::npos);
}

TEST_F(WorkspacesTest, OpeningAnotherWorkspaceKeepsWhatTheOpenOneHadNotSaved) {
    makeWorkspace(doc("first.ov"), {"1"});
    makeWorkspace(doc("second.ov"), {"2"});
    show();
    files->setUrlToOpen(doc("first.ov"));
    files->buttonOpen(nullptr);
    // The rename is made in the context without saving.
    columnNamed("x")->setName("renamed");
    // The rename must still be pending here; otherwise the round trip below would prove nothing
    // about unsaved changes.
    ASSERT_TRUE(model().managedObjectContext()->hasChanges());
    files->setUrlToOpen(doc("second.ov"));
    files->buttonOpen(nullptr);
    files->setUrlToOpen(doc("first.ov"));
    files->buttonOpen(nullptr);
    // After switching to second.ov and back, the renamed column must be read from first.ov. So the
    // pending change survives the switch away.
    EXPECT_NE(columnNamed("renamed"), nullptr);
}

TEST_F(WorkspacesTest, AFileThatIsNoWorkspaceIsReportedOnceAndLeftAsItWas) {
    // CSV text under a ".ov" name, so the file looks like a workspace by its extension but is not
    // a store.
    const std::string bytes = "Name,Value\nnot,a workspace\n";
    writeFile(doc("notes.ov"), bytes);
    show();
    driver->tap(cellAt(files->collectionWorkspaces(), 0));
    // Exactly one store error is counted for the failed open, not one per attempt inside it.
    EXPECT_EQ(storeErrors, 1);
    // The bytes must be unchanged, so the failed open did not rewrite or turn the file into a
    // store.
    EXPECT_EQ(readAll(doc("notes.ov")), bytes);
    storeErrors = 0;
}

// --- deletion mode

TEST_F(WorkspacesTest, ALongPressOnAnItemStartsDeletionModeForItsGridAndATapOutsideEndsIt) {
    makeWorkspace(doc("a.ov"));
    writeFile(doc("data.csv"));
    show();
    auto& workspaces = files->collectionWorkspaces();
    auto& texts = files->collectionTexts();
    // Empty space at the far end of the grid: nothing.
    const ui::Rect grid = workspaces.convertRectToView(workspaces.bounds(), nullptr);
    // A point 30 points inside the grid's far edge, past its single item, hits no item. A long
    // press there must leave deletion mode off.
    longPressAt({grid.maxX() - 30, grid.midY()});
    EXPECT_FALSE(files->isDeletionModeActiveWorkspace());

    // A long press on an item turns on deletion mode only for the grid that holds it.
    longPressAt(middleOf(*cellAt(workspaces, 0)));
    EXPECT_TRUE(files->isDeletionModeActiveWorkspace());
    EXPECT_FALSE(files->isDeletionModeActiveText());
    host->drain();
    EXPECT_TRUE(badgeShown(*cellAt(workspaces, 0)));
    EXPECT_FALSE(badgeShown(*cellAt(texts, 0)));
    // Only cells of the grid in deletion mode carry the quiver animation; the other grid's cells
    // stay still.
    EXPECT_NE(cellAt(workspaces, 0)->layer().animationForKey(WorkspaceCell::quiverKey), nullptr);
    EXPECT_EQ(cellAt(texts, 0)->layer().animationForKey(WorkspaceCell::quiverKey), nullptr);

    // In deletion mode an item neither opens nor imports.
    longPressAt(middleOf(*cellAt(texts, 0)));
    EXPECT_TRUE(files->isDeletionModeActiveText());
    driver->tap(cellAt(workspaces, 0));
    driver->tap(cellAt(texts, 0));
    // Taps on items in deletion mode must neither open a store nor present the import sheet.
    EXPECT_FALSE(model().currentStore());
    EXPECT_EQ(files->presentedViewController(), nullptr);
    EXPECT_TRUE(files->isDeletionModeActiveWorkspace() && files->isDeletionModeActiveText());

    // One tap outside the items ends it for both grids.
    driver->tap(&files->labelOpen());
    EXPECT_FALSE(files->isDeletionModeActiveWorkspace());
    EXPECT_FALSE(files->isDeletionModeActiveText());
    host->drain();
    EXPECT_FALSE(badgeShown(*cellAt(workspaces, 0)));
    EXPECT_EQ(cellAt(workspaces, 0)->layer().animationForKey(WorkspaceCell::quiverKey), nullptr);
    // Out of deletion mode the item opens again.
    driver->tap(cellAt(workspaces, 0));
    EXPECT_TRUE(samePath(model().currentStore(), doc("a.ov")));
}

TEST_F(WorkspacesTest, TheOpenWorkspaceCannotBeDeletedHoweverItsFolderIsReached) {
    makeWorkspace(doc("open.ov"));
    // The documents folder as a link to the real one: the listing and the open store spell the file
    // differently.
    const std::string link = path("Linked");
    // "Linked" is a directory symlink to the documents folder, so the second pass reaches the same
    // file by a different path.
    fs::create_directory_symlink(documents, link);
    for (const std::string& folder : {documents, link}) {
        SCOPED_TRACE(folder);
        ui::Environment::shared().documentsFolder = folder;
        // The store is opened through the folder of this pass, before the screen is shown.
        model().openStore(doc("open.ov"));
        show();
        longPressAt(middleOf(*cellAt(files->collectionWorkspaces(), 0)));
        driver->tap(&cellAt(files->collectionWorkspaces(), 0)->buttonDelete());
        auto* alert = dynamic_cast<ui::AlertController*>(files->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Confirm Delete");
        // Deleting the open workspace is refused: the alert offers only Cancel and no Delete.
        EXPECT_EQ(alert->message(), "Cannot delete open workspace:");
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0].title, "Cancel");
        driver->tapText("Cancel");
        EXPECT_TRUE(fs::exists(doc("open.ov")));
        // After Cancel no pending deletion may remain, so a later confirmation cannot remove the
        // open file.
        EXPECT_FALSE(files->dictDelete());
    }
}

TEST_F(WorkspacesTest, ConfirmingADeletionRemovesThatFileWithItsCompanionsAndKeepsTheMode) {
    for (const char* name : {"a.ov", "b.ov", "c.ov"})
        makeWorkspace(doc(name));
    // Each companion suffix gets a left-over file beside b.ov. All of them must go with b.ov.
    for (const char* suffix : FileOperations::companionSuffixes)
        writeFile(doc(std::string("b.ov") + suffix), "left over");
    // "a.ov-journal" belongs to a.ov, so deleting b.ov must leave it.
    writeFile(doc("a.ov-journal"), "a's own");
    show();
    auto& grid = files->collectionWorkspaces();
    // Listing order is a, b, c, so item 1 is b.ov.
    longPressAt(middleOf(*cellAt(grid, 1)));
    foundation::LogCapture log;
    driver->tap(&cellAt(grid, 1)->buttonDelete());
    auto* alert = dynamic_cast<ui::AlertController*>(files->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Really delete file\nb.ov? \nCannot be undone.");
    // The badge tap only records the file to delete; nothing is removed until Delete is tapped in
    // the alert.
    ASSERT_TRUE(files->dictDelete());
    EXPECT_EQ(files->dictDelete()->url, doc("b.ov"));
    driver->tapText("Delete");
    host->drain();
    EXPECT_TRUE(log.contains("Delete workspace: " + doc("b.ov")));
    EXPECT_TRUE(log.contains("Delete!"));
    EXPECT_FALSE(fs::exists(doc("b.ov")));
    for (const char* suffix : FileOperations::companionSuffixes)
        EXPECT_FALSE(fs::exists(doc(std::string("b.ov") + suffix))) << suffix;
    EXPECT_TRUE(fs::exists(doc("a.ov")) && fs::exists(doc("c.ov")) && fs::exists(doc("a.ov-journal")));
    // The grid is reloaded after the removal, and deletion mode stays on with badges still shown
    // on the remaining items.
    EXPECT_EQ(shownNames(grid), (std::vector<std::string>{"a.ov", "c.ov"}));
    EXPECT_TRUE(files->isDeletionModeActiveWorkspace());
    EXPECT_TRUE(badgeShown(*cellAt(grid, 0)));
}

TEST_F(WorkspacesTest, ADataFileAndAFailedRemovalAndACancel) {
    for (const char* name : {"a.csv", "b.txt"})
        writeFile(doc(name), "x\n1\n");
    show();
    auto& grid = files->collectionTexts();
    longPressAt(middleOf(*cellAt(grid, 0)));
    foundation::LogCapture log;

    // Cancel leaves everything.
    driver->tap(&cellAt(grid, 0)->buttonDelete());
    // The "Delete text:" line is logged when the badge is tapped, before any confirmation.
    EXPECT_TRUE(log.contains("Delete text: " + doc("a.csv")));
    // Cancel keeps the file, and the grid stays in deletion mode for the next badge.
    driver->tapText("Cancel");
    EXPECT_TRUE(fs::exists(doc("a.csv")));

    // A removal that fails keeps the file listed.
    failing.failRemove = true;
    driver->tap(&cellAt(grid, 1)->buttonDelete());
    driver->tapText("Delete");
    host->drain();
    EXPECT_TRUE(fs::exists(doc("b.txt")));
    EXPECT_EQ(shownNames(grid), (std::vector<std::string>{"a.csv", "b.txt"}));

    failing.failRemove = false;
    // The same badge works again once removal succeeds, and the mode stays on afterwards.
    driver->tap(&cellAt(grid, 1)->buttonDelete());
    driver->tapText("Delete");
    host->drain();
    EXPECT_FALSE(fs::exists(doc("b.txt")));
    EXPECT_EQ(shownNames(grid), (std::vector<std::string>{"a.csv"}));
    EXPECT_TRUE(files->isDeletionModeActiveText());
}

TEST_F(WorkspacesTest, ABadgeOutsideTheGridsOnlyLogs) {
    show();
    auto stray = std::make_shared<WorkspaceCell>(WorkspaceCell::reuseIdentifier);
    // A collection view that is neither of the screen's two grids.
    auto other = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 100, 100}, nullptr);
    other->addSubview(stray);
    foundation::LogCapture log;
    // deleteFile finds the grid from the badge's cell. For an unknown grid it only logs and
    // presents no alert.
    files->deleteFile(stray->buttonDelete());
    EXPECT_TRUE(log.contains("Tried to delete unknown collection view"));
    EXPECT_EQ(files->presentedViewController(), nullptr);
}

// --- the badge, the quiver and the layout

TEST_F(WorkspacesTest, OneBadgeImageServesFortyQuiveringItems) {
    // Forty names, file100 to file139, so their order by name is also their order by number.
    for (int i = 0; i < 40; ++i)
        writeFile(doc("file" + std::to_string(100 + i) + ".csv"));
    show();
    auto& grid = files->collectionTexts();
    longPressAt(middleOf(*cellAt(grid, 0)));
    std::optional<gfx::Image> first;
    // Each item is scrolled into view in turn, so its cell is made and its badge image can be
    // compared with the first.
    for (int i = 0; i < 40; ++i) {
        WorkspaceCell* cell = cellAt(grid, i);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(badgeShown(*cell));
        auto image = cell->buttonDelete().imageForState(ui::StateNormal);
        ASSERT_TRUE(image);
        if (!first)
            first = image;
        EXPECT_TRUE(image->sameBitmap(*first)) << i;
    }
    // All forty items share one image drawn a single time, not one drawing per cell.
    EXPECT_EQ(WorkspaceCell::badgeDrawCount(), 1);

    // The badge: a black disc with a white ring and cross (28 points drawn at twice the scale).
    EXPECT_EQ(first->size(), (gfx::Size{28, 28}));
    EXPECT_EQ(first->pixel(28, 28), gfx::Color::white()); // the crossing of the strokes
    EXPECT_EQ(first->pixel(28, 14).red, 0);               // the disc between the strokes
    EXPECT_EQ(first->pixel(1, 1).alpha, 0);               // outside the disc

    // The animation is looked up by the literal key on a cell other than the first.
    const layers::Animation* quiver = cellAt(grid, 3)->layer().animationForKey("quivering");
    ASSERT_NE(quiver, nullptr);
    EXPECT_EQ(quiver->keyPath, "transform.rotation.z");
    EXPECT_DOUBLE_EQ(std::get<double>(quiver->from), -0.017453292);
    EXPECT_DOUBLE_EQ(std::get<double>(quiver->to), 0.05235988);
    EXPECT_TRUE(quiver->autoreverses);
    EXPECT_DOUBLE_EQ(quiver->duration, 0.2);
    EXPECT_TRUE(std::isinf(quiver->repeatCount));
    // Each item's start offset lies between -0.5 and 0.49 seconds. The 1e-12 allows for 0.49 not
    // being exact in binary floating point.
    EXPECT_GE(quiver->timeOffset, -0.5);
    EXPECT_LE(quiver->timeOffset, 0.49 + 1e-12);
    // In hundredths of a second.
    EXPECT_NEAR(quiver->timeOffset * 100, std::round(quiver->timeOffset * 100), 1e-9);
}

TEST_F(WorkspacesTest, SpringboardAttributesCarryTheirBadgeThroughCopiesAndComparisons) {
    // A layout with no collection view has no delegate to ask, so deletion mode reads as off.
    SpringboardLayout layout;
    EXPECT_EQ(layout.itemSize, (ui::Size{144, 144}));
    EXPECT_EQ(layout.minimumInteritemSpacing, 48);
    EXPECT_EQ(layout.minimumLineSpacing, 48);
    EXPECT_EQ(layout.scrollDirection, ui::ScrollDirection::Horizontal);
    EXPECT_EQ(layout.sectionInset, (ui::EdgeInsets{32, 32, 32, 32}));
    EXPECT_FALSE(layout.isDeletionModeOn()); // no grid, no delegate

    SpringboardLayoutAttributes a;
    a.indexPath = {0, 3};
    a.frame = {20, 20, 100, 100};
    a.deleteButtonHidden = true;
    // copy() must return the subclass, so the cast below succeeds and the hidden flag is carried
    // over.
    auto copy = a.copy();
    auto* copied = dynamic_cast<SpringboardLayoutAttributes*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->isDeleteButtonHidden());
    EXPECT_TRUE(a.isEqual(a));
    EXPECT_TRUE(a.isEqual(*copy));
    copied->deleteButtonHidden = false;
    // isEqual compares the badge flag too, so two attributes with the same place differ once the
    // flag differs.
    EXPECT_FALSE(a.isEqual(*copy));
    // The same place in the plain class is another thing.
    ui::CollectionViewLayoutAttributes plain;
    plain.indexPath = a.indexPath;
    plain.frame = a.frame;
    // A plain attribute object with the same index path and frame is not equal, so the comparison
    // takes the type into account.
    EXPECT_FALSE(a.isEqual(plain));
    copied->deleteButtonHidden = true;
    copied->frame.origin.x = 21;
    // With the flags equal again, a one-point shift of the frame alone still makes the two
    // unequal.
    EXPECT_FALSE(a.isEqual(*copy));
}

TEST_F(WorkspacesTest, ItemsAreSizedByIdiomWithInsetsOfTwenty) {
    writeFile(doc("a.csv"));
    // Pad items are 100 points square and phone items 80. In both idioms the first item sits at
    // (20, 20), which gives the insets of twenty.
    for (const auto& [screen, side] : {std::pair{kIdioms[0], 100.0}, std::pair{kIdioms[1], 80.0}}) {
        SCOPED_TRACE(screen.name);
        show(screen.screen, screen.idiom);
        EXPECT_EQ(files->sizeCollectionCell(), (ui::Size{side, side}));
        EXPECT_EQ(cellAt(files->collectionTexts(), 0)->frame(), (ui::Rect{20, 20, side, side}));
        // The test expects the same scroll content size for the pad and the phone.
        EXPECT_EQ(files->scrollMain().contentSize(), (ui::Size{320, 474}));
        EXPECT_EQ(driver->text("labelExampleFilename"), "example.ov");
    }
}

// --- segues

TEST_F(WorkspacesTest, EachSegueSetsUpItsDestination) {
    writeFile(doc("report.csv"), "a,b\n1,2\n");
    struct Case {
        const char* identifier;
        std::function<void()> start;
        // The "status" case has no sheet URL; it presents the import status screen instead of a
        // navigation controller.
        std::string url; // of the sheet; empty for the status screen
        bool isBlank, isExample;
    };
    // The path is made absolute because the sheets are expected to hold absolute paths to the
    // resources.
    const std::string resources = fs::absolute(ui::Environment::shared().resourcesFolder).string();
    show();
    const Case cases[] = {
        {"newBlank", [&] { driver->tap(&files->buttonEnter()); }, resources + "/blank.txt", true, false},
        {"example", [&] { driver->tap(&files->buttonExample()); }, resources + "/example.ov", false, true},
        {"import", [&] { driver->tap(cellAt(files->collectionTexts(), 0)); }, doc("report.csv"), false,
         false},
        {"status", [&] { files->performSegueWithIdentifier("status"); }, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        // Each case starts its presentation the way the user would: through a button, an item tap
        // or the segue identifier.
        c.start();
        host->drain();
        ui::ViewController* shown = files->presentedViewController();
        ASSERT_NE(shown, nullptr);
        if (c.url.empty()) {
            auto* status = dynamic_cast<FileImportViewController*>(shown);
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->filesViewController(), files.get());
        } else {
            auto* nav = dynamic_cast<ui::NavigationController*>(shown);
            ASSERT_NE(nav, nullptr);
            auto* sheet = dynamic_cast<NewFileViewController*>(nav->viewControllers().front().get());
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->url(), c.url);
            // The sheet's file must exist, so the blank and example files come from the assembled
            // resources folder.
            EXPECT_TRUE(fs::exists(sheet->url()));
            EXPECT_EQ(sheet->model(), &model());
            EXPECT_EQ(sheet->filesViewController(), files.get());
            EXPECT_EQ(sheet->isBlank(), c.isBlank);
            EXPECT_EQ(sheet->isExample(), c.isExample);
        }
        // The sheet is dismissed before the next case, so presentedViewController then refers to
        // that case's presentation.
        files->dismissViewController(false);
        host->drain();
    }
    // Tapping the data file for import leaves it as the URL to open.
    EXPECT_EQ(files->urlToOpen(), doc("report.csv"));
}

// --- icons and tips

TEST_F(WorkspacesTest, IconsAreLookedUpOncePerExtension) {
    for (int i = 0; i < 20; ++i)
        writeFile(doc("f" + std::to_string(i) + (i % 3 == 0 ? ".csv" : i % 3 == 1 ? ".txt" : ".ov")));
    show();
    // shownNames scrolls every item into view, so each cell asks for its icon at least once.
    shownNames(files->collectionWorkspaces());
    shownNames(files->collectionTexts());
    // A multiset keeps repeats, so a second lookup of any extension would make the comparison
    // fail.
    std::multiset<std::string> asked(icons.asked.begin(), icons.asked.end());
    EXPECT_EQ(asked, (std::multiset<std::string>{"csv", "ov", "txt"}));
}

TEST_F(WorkspacesTest, TheTipsShowOnTheFirstTwoVisitsAndTheHelpControlTogglesThem) {
    seenTips(0);
    show();
    auto shown = [&](CMPopTipView* tip) { return tip && tip->superview() == &files->view(); };
    // Each visit leaves for the About tab, checks that both tips are gone there, and then returns
    // to the Workspaces tab.
    auto visit = [&] {
        tabs->setSelectedIndex(4);
        host->advance(1);
        EXPECT_FALSE(shown(files->ptv()));
        EXPECT_FALSE(shown(files->ptExample()));
        tabs->setSelectedIndex(0);
        host->advance(1);
    };
    host->advance(1);
    EXPECT_TRUE(shown(files->ptv()));
    EXPECT_TRUE(shown(files->ptExample()));
    EXPECT_EQ(files->ptv()->title(), "How to import data");
    EXPECT_EQ(files->ptExample()->message(), "Get started with these sample data and analyses");
    // After the first appearance and one visit back, the tips still show. On the third appearance
    // they do not, and the count for "import" stops at 2.
    visit();
    EXPECT_TRUE(shown(files->ptv()));
    visit();
    EXPECT_FALSE(shown(files->ptv()));
    EXPECT_EQ(Model::timesSeenHelpKey("import"), 2);

    driver->tap(&files->buttonHowToImport());
    host->advance(1);
    EXPECT_TRUE(shown(files->ptv()) && shown(files->ptExample()));
    // A second tap on the help control takes both tips away again.
    driver->tap(&files->buttonHowToImport());
    host->advance(1);
    EXPECT_FALSE(shown(files->ptv()) || shown(files->ptExample()));

    // A size change takes the import tip away and leaves the other.
    driver->tap(&files->buttonHowToImport());
    host->advance(1);
    // A size change on the window with both tips up.
    host->window().transitionToSize({768, 1024});
    host->advance(1);
    EXPECT_FALSE(shown(files->ptv()));
    EXPECT_TRUE(shown(files->ptExample()));
    // The help control shows both again, the example tip once.
    driver->tap(&files->buttonHowToImport());
    host->advance(1);
    // Tips are counted among the view's subviews, so a second example tip added beside the old one
    // would show here as 2.
    int exampleTips = 0;
    for (const auto& v : files->view().subviews())
        if (auto* tip = dynamic_cast<CMPopTipView*>(v.get());
            tip && tip->message() == files->ptExample()->message())
            ++exampleTips;
    EXPECT_EQ(exampleTips, 1);
}

// The dark pixels (texts, icons, outlines: anything darker than the screen's fills and borders) that the
// screen draws inside the tip's bubble, read from the screen drawn without the tip.
int inkUnder(ui::Driver& driver, CMPopTipView& tip) {
    // The bubble is shrunk by one point on each side so its own border is not counted as ink
    // beneath it.
    const ui::Rect bubble = tip.convertRectToView(tip.bubbleFrame(), nullptr).insetBy(1, 1);
    // The tip is hidden only for the screenshot and shown again, so the picture shows just what
    // the screen draws under the bubble.
    tip.setHidden(true);
    const gfx::Image shot = driver.screenshot();
    tip.setHidden(false);
    int ink = 0;
    // Whole pixels inside the bubble only: a left edge at 10.4 starts the scan at 11, and the
    // right end is exclusive.
    for (int y = int(std::ceil(bubble.minY())); y < int(bubble.maxY()); ++y)
        for (int x = int(std::ceil(bubble.minX())); x < int(bubble.maxX()); ++x) {
            const gfx::Color c = shot.pixel(x, y);
            // The Rec. 709 luma weights. A pixel below 0.6 counts as ink.
            if (0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue < 0.6)
                ++ink;
        }
    return ink;
}

TEST_F(WorkspacesTest, TheHelpTipsStandBesideTheirControlsOverNoText) {
    // Data files to import but no workspace yet, as on a first start; then a workspace whose columns
    // fill the grid's width, with long names.
    for (const char* name : {"USArrests.csv", "big100k.csv", "survey 2.csv", "survey 10.csv", "weights.xlsx"})
        writeFile(doc(name));
    std::vector<std::string> columns;
    for (int i = 1; i <= 9; ++i)
        columns.push_back("Measurement number " + std::to_string(i) + " of the second season");
    for (gfx::Size screen : {gfx::Size{1024, 768}, gfx::Size{800, 600}}) {
        SCOPED_TRACE(std::to_string(int(screen.width)) + " x " + std::to_string(int(screen.height)));
        fs::remove(doc("wide.ov"));
        seenTips(0);
        // Both seen-tips records are cleared for each screen size, so the tips show again on every
        // pass.
        Model::resetTimesSeenHelp();
        // Real icons are drawn, so a tip covering an icon is counted as ink.
        show(screen, ui::UserInterfaceIdiom::Pad, true);
        host->advance(1);
        ASSERT_TRUE(files->ptv() && files->ptExample());
        for (CMPopTipView* tip : {files->ptv(), files->ptExample()})
            EXPECT_EQ(inkUnder(*driver, *tip), 0) << (tip->title() ? *tip->title() : *tip->message());
        // The two tips must not overlap each other either.
        EXPECT_FALSE(files->ptv()->frame().intersects(files->ptExample()->frame()));

        // Thirty rows of a seven-digit text in every one of the nine long-named columns, so the
        // grid is filled out to its width.
        makeWorkspaceFile(
            doc("wide.ov"), columns,
            std::vector<std::vector<std::string>>(30, std::vector<std::string>(columns.size(), "1234567")));
        files->setUrlToOpen(doc("wide.ov"));
        files->buttonOpen(nullptr);
        // Opening switches to Browse, whose tip is then checked against the grid drawn under it.
        host->advance(1);
        auto* browse = dynamic_cast<BrowseViewController*>(navAt(1).viewControllers().front().get());
        ASSERT_TRUE(browse && browse->ptv());
        EXPECT_EQ(inkUnder(*driver, *browse->ptv()), 0) << "Browse";
        tabs->setSelectedIndex(2);
        host->advance(1);
        auto* variables = dynamic_cast<VariablesViewController*>(navAt(2).viewControllers().front().get());
        ASSERT_TRUE(variables && variables->ptv());
        EXPECT_EQ(inkUnder(*driver, *variables->ptv()), 0) << "Variables";
        ASSERT_TRUE(driver->saveScreenshot(
            renderChecks::scratchPath("tip-variables-" + std::to_string(int(screen.width)) + ".png")));
        // The store is closed before the next size's pass removes and remakes wide.ov.
        model().closeStores();
    }
}

// --- resources

TEST_F(WorkspacesTest, TheExampleWorkspaceHoldsTheExampleDataAndCountsAsTheExample) {
    const std::string resources = std::string(OVRIDA_BUILD_DIR) + "/resources";
    ASSERT_TRUE(fs::exists(resources + "/blank.txt"));
    EXPECT_EQ(fs::file_size(resources + "/blank.txt"), 0u);
    ASSERT_TRUE(fs::exists(resources + "/README.md"));
    // The resources folder is given to the Model here and cleared at the end, so the example check
    // does not leak into other tests.
    Model::setResourcesFolder(resources);

    // A copy, as the example request makes one.
    fs::copy_file(resources + "/example.ov", doc("example.ov"));
    // The example is opened from a copy in the documents folder, not from the resources folder.
    model().openStore(doc("example.ov"));
    EXPECT_EQ(model().countRows(), 200u);
    std::vector<std::string> names;
    std::set<int64_t> types;
    for (const auto& c : model().columns()) {
        names.push_back(c->name());
        types.insert(c->type().value_or(0));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Visit", "Visit date", "Clinic", "Sex", "Age", "Smoker",
                                               "Activity", "Height (cm)", "Weight (kg)", "Systolic BP",
                                               "Resting pulse", "Sleep (hours)"}));
    EXPECT_EQ(types, (std::set<int64_t>{1, 2, 3, 4})); // Categorical, Binary, Numeric, Date / Time
    // It comes with saved analyses (the Analysis tab's tests open each).
    EXPECT_FALSE(model().analyses().empty());
    EXPECT_TRUE(model().isDemo());
    model().closeStores();

    // The same data imported from elsewhere is the user's own.
    fs::copy_file(resources + "/example.csv", doc("example.csv"));
    // The same 200 rows imported into a new store are not counted as the example.
    model().openStore(doc("mine.ov"));
    FileImporter importer;
    importer.setModel(&model());
    importer.createWorkspaceFromText(doc("example.csv"), true, 0, U',', ".");
    EXPECT_EQ(model().countRows(), 200u);
    EXPECT_FALSE(model().isDemo());
    Model::setResourcesFolder("");
}

// --- the screen rendered

// The fixture's pad and phone, and the narrowest and shortest phones.
const Idiom kScreens[] = {
    kIdioms[0],
    kIdioms[1],
    {"small-phone", {320, 568}, ui::UserInterfaceIdiom::Phone},
    {"phone-landscape", {667, 375}, ui::UserInterfaceIdiom::Phone},
};

// The screen's own parts lie across the window, clear of each other, and within the content the
// scroll view can reach; each item's name and badge lie inside its item.
void expectTidyLayout(FilesViewController& files, gfx::Size screen) {
    // Each part is measured in window coordinates for the width checks. Its frame is checked
    // against the scroll view's content height, except for the file info label.
    std::vector<std::pair<std::string, ui::Rect>> parts;
    for (ui::View* v : std::initializer_list<ui::View*>{
             &files.labelFileInfo(), &files.labelEnter(), &files.buttonEnter(), &files.labelExample(),
             &files.imageExample(), &files.labelOpen(), &files.collectionWorkspaces(), &files.labelImport(),
             &files.buttonHowToImport(), &files.collectionTexts()}) {
        const ui::Rect r = v->convertRectToView(v->bounds(), nullptr);
        EXPECT_GE(r.minX(), 0) << v->identifier();
        EXPECT_LE(r.maxX(), screen.width) << v->identifier();
        if (v != &files.labelFileInfo()) {
            EXPECT_LE(v->frame().maxY(), files.scrollMain().contentSize().height) << v->identifier();
        }
        parts.emplace_back(v->identifier(), r);
    }
    // Every pair of parts must be clear: for the ten parts that is 45 pairs.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_TRUE(parts[i].second.intersection(parts[j].second).isEmpty())
                << parts[i].first << " and " << parts[j].first;
    for (auto* grid : {&files.collectionWorkspaces(), &files.collectionTexts()})
        for (auto* cell : grid->visibleCells()) {
            auto* item = dynamic_cast<WorkspaceCell*>(cell);
            ASSERT_NE(item, nullptr);
            // The title, badge and icon frames must lie wholly within their item's bounds.
            for (ui::View* part :
                 {static_cast<ui::View*>(&item->labelTitle()), static_cast<ui::View*>(&item->buttonDelete()),
                  static_cast<ui::View*>(&item->imageIcon())})
                EXPECT_EQ(item->bounds().intersection(part->frame()), part->frame()) << part->identifier();
            // A long name keeps to its two lines.
            EXPECT_LE(item->labelTitle().sizeThatFits({item->bounds().width(), 0}).height,
                      item->labelTitle().frame().height() + 0.5);
        }
}

TEST_F(WorkspacesTest, TheScreenFitsWithFilesLongNamesAndBadges) {
    makeWorkspace(doc("Clinic visits.ov"));
    makeWorkspace(doc("A workspace with a rather long name for its small icon.ov"));
    for (const char* name : {"survey.csv", "measurements_from_the_second_field_season_2023.xlsx", "notes.txt",
                             "old.xls", "Report.csv", "weights.csv", "z.csv", "zz.csv"})
        writeFile(doc(name));
    for (const auto& idiom : kScreens) {
        SCOPED_TRACE(idiom.name);
        // Real icons are drawn so the screenshot shows the pictures from the resources folder.
        show(idiom.screen, idiom.idiom, true);
        const std::string shot = renderChecks::scratchPath(std::string("workspaces-") + idiom.name + ".png");
        ASSERT_TRUE(driver->saveScreenshot(shot));
        std::cout << "workspaces: " << shot << "\n";
        expectTidyLayout(*files, idiom.screen);
        // The icons drawn: the ov band of a workspace's icon is blue.
        const ui::Rect icon =
            cellAt(files->collectionWorkspaces(), 0)
                ->imageIcon()
                .convertRectToView(cellAt(files->collectionWorkspaces(), 0)->imageIcon().bounds(), nullptr);
        // The pixel is sampled at the icon's horizontal middle and 72 percent of the way down the
        // icon.
        const gfx::Color band = driver->screenshot().pixel(
            static_cast<int>(icon.midX()), static_cast<int>(icon.minY() + icon.height() * 0.72));
        EXPECT_GT(band.blue, 0.6);
        EXPECT_LT(band.red, 0.4);
        // The same layout is checked again with the texts grid in deletion mode, badges shown.
        longPressAt(middleOf(*cellAt(files->collectionTexts(), 0)));
        const std::string deleting =
            renderChecks::scratchPath(std::string("workspaces-deleting-") + idiom.name + ".png");
        // This screenshot is saved at scale 2.
        ASSERT_TRUE(driver->saveScreenshot(deleting, 2));
        std::cout << "deleting: " << deleting << "\n";
        expectTidyLayout(*files, idiom.screen);
    }
}

// The dark of a view's pixel at a window point, drawn as the screen shows it.
double luminanceAt(ui::Driver& driver, ui::Point p) {
    const gfx::Color c = driver.screenshot().pixel(int(p.x), int(p.y));
    // The same Rec. 709 luma weights as inkUnder, from 0 for black to 1 for white.
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

TEST_F(WorkspacesTest, AStripThatHoldsMoreThanItShowsHasAScrollBarThatMovesIt) {
    makeWorkspace(doc("Clinic visits.ov"));
    for (int i = 1; i <= 14; ++i)
        writeFile(doc("survey " + std::to_string(i) + ".csv"));
    for (const auto& idiom : kScreens) {
        SCOPED_TRACE(idiom.name);
        show(idiom.screen, idiom.idiom, true);
        ui::CollectionView& strip = files->collectionTexts();
        // A short screen shows the strip once the screen is scrolled to it.
        files->scrollMain().scrollRectToVisible(strip.frame(), false);
        host->drain();
        // One workspace fits its strip: no bar shows. Fourteen files do not: a bar below their items, in
        // the window, its thumb drawn at the start of its track and shorter than it.
        EXPECT_EQ(driver->find("collectionWorkspacesBar"), nullptr);
        auto* bar = driver->find<ui::ScrollBar>("collectionTextsBar");
        ASSERT_NE(bar, nullptr);
        const ui::Rect track = bar->convertRectToView(bar->bounds(), nullptr);
        EXPECT_GE(track.minX(), 0);
        EXPECT_LE(track.maxX(), idiom.screen.width);
        EXPECT_LE(track.maxY(), strip.convertRectToView(strip.bounds(), nullptr).maxY());
        for (auto* cell : strip.visibleCells())
            EXPECT_FALSE(cell->convertRectToView(cell->bounds(), nullptr).intersects(track));
        auto thumb = [&] {
            const auto r = bar->thumbRect();
            return r ? bar->convertRectToView(*r, nullptr) : ui::Rect{};
        };
        ASSERT_FALSE(thumb().isEmpty());
        // The thumb starts within four points of the track's start and is narrower than half the
        // track, since fourteen files are far more than the strip shows.
        EXPECT_LT(thumb().width(), track.width() / 2);
        EXPECT_LT(thumb().minX() - track.minX(), 4);
        // The thumb must be darker than 0.75 luma and the track beside it lighter than 0.9.
        EXPECT_LT(luminanceAt(*driver, {thumb().midX(), thumb().midY()}), 0.75) << "the thumb is drawn";
        EXPECT_GT(luminanceAt(*driver, {track.maxX() - 8, track.midY()}), 0.9)
            << "the track beside it is light";

        // A click on the track beyond the thumb moves the strip on by most of what it shows.
        driver->tapAt({track.maxX() - 8, track.midY()});
        EXPECT_GT(strip.contentOffset().x, strip.bounds().width() * 0.8);
        EXPECT_GT(thumb().minX(), track.minX() + 4);
        // The wheel takes the strip to its end; the thumb follows to the track's end and the last file
        // shows.
        driver->scrollWheel(&strip, {0, 100000});
        EXPECT_GT(thumb().maxX(), track.maxX() - 4);
        EXPECT_NE(strip.cellForItemAtIndexPath({0, 13}), nullptr);
        // Dragging the thumb back to the track's start brings the first files back.
        const ui::Point grip{thumb().midX(), thumb().midY()};
        // The thumb is dragged left in five steps of a fifth of the track width each, 0.01 seconds
        // apart. It ends a whole track width left of the grip, beyond the start, so the offset is
        // held at 0.
        host->window().touchBegan(7, grip);
        for (int step = 1; step <= 5; ++step) {
            host->advance(0.01);
            host->window().touchMoved(7, {grip.x - track.width() * step / 5, grip.y});
        }
        host->window().touchEnded(7, {grip.x - track.width(), grip.y});
        host->drain();
        EXPECT_EQ(strip.contentOffset().x, 0);
        EXPECT_NE(strip.cellForItemAtIndexPath({0, 0}), nullptr);
    }

    // Files gone until the rest fit: the bar goes with the need for it.
    for (int i = 3; i <= 14; ++i)
        fs::remove(doc("survey " + std::to_string(i) + ".csv"));
    files->collectionTexts().reloadData();
    host->drain();
    EXPECT_EQ(driver->find("collectionTextsBar"), nullptr);
}

TEST_F(WorkspacesTest, TheEmptyScreenFitsWithItsTips) {
    for (const auto& idiom : kScreens) {
        SCOPED_TRACE(idiom.name);
        // Tips are marked unseen on every pass, so each screen size shows both tips.
        seenTips(0);
        show(idiom.screen, idiom.idiom, true);
        host->advance(1); // the tips' presentation
        const std::string shot =
            renderChecks::scratchPath(std::string("workspaces-empty-") + idiom.name + ".png");
        ASSERT_TRUE(driver->saveScreenshot(shot));
        std::cout << "empty: " << shot << "\n";
        expectTidyLayout(*files, idiom.screen);
        // Both tips inside the window, their texts clear of each other.
        std::vector<ui::Rect> texts;
        for (CMPopTipView* tip : {files->ptv(), files->ptExample()}) {
            ASSERT_NE(tip, nullptr);
            const ui::Rect r = tip->convertRectToView(tip->bubbleFrame(), nullptr);
            EXPECT_GE(r.minX(), 0);
            EXPECT_LE(r.maxX(), idiom.screen.width);
            EXPECT_GE(r.minY(), 0);
            // Each bubble must lie within the window and above the tab bar.
            EXPECT_LE(r.maxY(), idiom.screen.height - ui::TabBarController::BarHeight);
            texts.push_back(tip->convertRectToView(tip->contentFrame(), nullptr));
        }
        // The two tips' text frames must not overlap, even where their bubbles come close on small
        // screens.
        EXPECT_FALSE(texts[0].intersects(texts[1]));
    }
}

} // namespace
