// The column picker (single and multi choice, search, Save, Add All) and the level chooser (levels read
// in the background, ticks, a closed chooser dropping its answer), through the driver on real workspaces.
#include "FilterFixture.h"

#include <future>

namespace {

class ColumnPickerTest : public FilterScreenTest {
  protected:
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ColumnPickerViewController> picker;
    // The delegate is handed to the picker by raw address, so it is kept as a fixture member and
    // lives as long as the test; its picks record each hand-over as the chosen names and the
    // position.
    RecordingPickerDelegate delegate;

    // The picker pushed over a root screen, as a list pushes it.
    void showPicker(std::optional<std::vector<std::string>> preselected, uint64_t position) {
        // Each call builds a fresh host, so showPicker can be used once per test and always starts
        // from an empty window.
        makeHost();
        // A plain root screen sits under the picker, so the picker has somewhere to go back to
        // when the back button is tapped.
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        nav->viewControllers().front()->setTitle("Analysis");
        host->window().setRootViewController(nav);
        // A nullopt preselection stays nullopt. An engaged list, even an empty one, is passed on
        // as a choice. Each name is resolved to its column through columnNamed.
        std::optional<std::vector<std::shared_ptr<Column>>> selected;
        if (preselected) {
            selected.emplace();
            for (const auto& name : *preselected)
                selected->push_back(columnNamed(name));
        }
        // The picker gets every column of the model, the starting choice and the position. In
        // these tests, PickerPositionFilterColumn gives a single choice and PickerPositionFurther
        // gives a multiple choice with an editing table and Save.
        picker = std::make_shared<ColumnPickerViewController>(ui::TableViewStyle::Plain, model().columns(),
                                                              selected, position);
        picker->setDelegate(&delegate);
        // The picker is pushed without animation and then drained, so its cells are laid out
        // before any test reads visibleCells.
        nav->pushViewController(picker, false);
        host->drain();
    }
    ui::TableView& table() { return picker->tableView(); }
    // Only visible cells are searched, so a row that is scrolled off screen gives nullptr; the
    // preselection test relies on this.
    ui::TableViewCell* rowNamed(const std::string& name) {
        for (auto* cell : table().visibleCells())
            if (cell->textLabel().text() == name)
                return cell;
        return nullptr;
    }
    // The field is tapped only when it does not already have focus. Then as many characters are
    // deleted as the field holds before the new text is typed, so each call replaces the query
    // rather than adding to it.
    void search(const std::string& text) {
        auto& field = picker->mySearchDisplayController().searchBar().searchField();
        if (!field.isFirstResponder())
            driver->tap(&field);
        driver->deleteBackward(int(field.text().size()));
        driver->type(text);
    }
    // This reads the picker's filtered list in display order, not the cells, so it also counts
    // rows that are not visible.
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (const auto& c : picker->searchColumns())
            out.push_back(c->name());
        return out;
    }
    // A set is used because these checks care about which columns are ticked, not in what order.
    std::set<std::string> selectedNames() {
        std::set<std::string> out;
        for (const auto& c : picker->selected())
            out.insert(c->name());
        return out;
    }
};

TEST_F(ColumnPickerTest, OneTapHandsOverOneColumnAndThePickerStays) {
    openWorkspace({{"Age", {"1"}}, {"Stage", {"2"}}, {"Name", {"x"}}});
    showPicker(std::nullopt, PickerPositionFilterColumn);
    // The search bar is the table's header and leaves the list undimmed while a search is active.
    EXPECT_EQ(picker->mySearchDisplayController().searchBar().placeholder(), "Search variables");
    EXPECT_EQ(table().tableHeaderView(), &picker->mySearchDisplayController().searchBar());
    EXPECT_FALSE(picker->mySearchDisplayController().obscuresBackgroundDuringPresentation);
    // In a single-choice position one tap hands over at once: one pick, with the position echoed
    // back, and no Save is needed.
    driver->tap(rowNamed("Stage"));
    ASSERT_EQ(delegate.picks.size(), 1u);
    EXPECT_EQ(delegate.picks[0].first, std::vector<std::string>{"Stage"});
    EXPECT_EQ(delegate.picks[0].second, uint64_t(PickerPositionFilterColumn));
    EXPECT_EQ(nav->topViewController(), picker.get());
    // In a single-choice position the picker's navigation is its own.
    EXPECT_EQ(picker->navigationController(), nav.get());
    // No Save and no Add All here.
    EXPECT_TRUE(picker->navigationItem().rightBarButtonItems.empty());
}

TEST_F(ColumnPickerTest, PreselectedColumnsAreTickedWhenTheirRowsShow) {
    std::vector<ColumnSpec> columns;
    // Forty columns are more than one screen shows, so the later preselected row starts off
    // screen.
    columns.reserve(40);
    for (int i = 0; i < 40; ++i)
        columns.push_back({"v" + std::to_string(100 + i), {"1"}});
    openWorkspace(columns);
    showPicker(std::vector<std::string>{"v101", "v135"}, PickerPositionFurther);
    // A further position puts the table into editing mode for a multiple choice, and the picker
    // reports no navigation controller of its own.
    EXPECT_TRUE(table().isEditing());
    EXPECT_EQ(picker->navigationController(), nullptr);
    ASSERT_NE(rowNamed("v101"), nullptr);
    EXPECT_TRUE(rowNamed("v101")->isSelected());
    EXPECT_EQ(rowNamed("v101")->accessoryType(), ui::TableViewCellAccessory::Checkmark);
    EXPECT_FALSE(rowNamed("v100")->isSelected());
    // Row 35 lies below the fold until scrolled to.
    EXPECT_EQ(rowNamed("v135"), nullptr);
    // The scroll creates the cell for row 35, and the drain lets that happen; the tick is applied
    // when the row appears, not when the picker opens.
    table().scrollToRowAtIndexPath({0, 35}, ui::TableViewScrollPosition::Middle, false);
    host->drain();
    ASSERT_NE(rowNamed("v135"), nullptr);
    EXPECT_TRUE(rowNamed("v135")->isSelected());
    // Unticking and ticking change the choice; Save hands it over in the order of the columns.
    driver->tap(rowNamed("v135"));
    driver->tap(rowNamed("v130"));
    driver->tapText("Save");
    ASSERT_EQ(delegate.picks.size(), 1u);
    EXPECT_EQ(delegate.picks[0].first, (std::vector<std::string>{"v101", "v130"}));
    EXPECT_EQ(delegate.picks[0].second, uint64_t(PickerPositionFurther));
}

TEST_F(ColumnPickerTest, SaveHandsOverTickedColumnsTheSearchHides) {
    openWorkspace({{"Weight", {"1"}}, {"Age", {"1"}}, {"Stage", {"x"}}, {"Âge", {"2"}}, {"Name", {"y"}}});
    // "Name" is ticked before the search; the search for "stage" then hides it.
    showPicker(std::vector<std::string>{"Name"}, PickerPositionFurther);
    search("stage");
    EXPECT_EQ(listed(), std::vector<std::string>{"Stage"});
    driver->tap(rowNamed("Stage"));
    EXPECT_TRUE(rowNamed("Stage")->isSelected());
    driver->tapText("Save");
    ASSERT_EQ(delegate.picks.size(), 1u);
    // The hidden "Name" is still handed over, and in column order it comes after "Stage".
    EXPECT_EQ(delegate.picks[0].first, (std::vector<std::string>{"Stage", "Name"}));
}

TEST_F(ColumnPickerTest, SearchIgnoresCaseAndAccentsAndAddAllTicksOnlyWhatIsListed) {
    openWorkspace({{"Weight", {"1"}}, {"Age", {"1"}}, {"Stage", {"x"}}, {"Âge", {"2"}}, {"Name", {"y"}}});
    showPicker(std::nullopt, PickerPositionFurther);
    // "age" matches "Age", "Stage" by substring, and "Âge" by ignoring the accent.
    search("age");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Age", "Stage", "Âge"}));
    // "ÄGE" folds case and accent the other way and gives the same three columns.
    search("ÄGE");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Age", "Stage", "Âge"}));
    driver->tapText("Add All");
    // Add All ticks only the three listed columns; "Weight" and "Name" stay unticked.
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"Age", "Stage", "Âge"}));
    // Cancelling lists every column again, the ticks where their columns are.
    driver->tap(&picker->mySearchDisplayController().searchBar().cancelButton());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Weight", "Age", "Stage", "Âge", "Name"}));
    host->drain();
    EXPECT_FALSE(rowNamed("Weight")->isSelected());
    EXPECT_TRUE(rowNamed("Stage")->isSelected());
    EXPECT_FALSE(rowNamed("Name")->isSelected());
    // The back button stays beside Add All.
    ASSERT_NE(driver->find("navigationBack"), nullptr);
    driver->tap("navigationBack");
    EXPECT_NE(nav->topViewController(), picker.get());
}

// Holds a chooser's background read before it starts, and tells when its answer has reached the main
// queue.
struct LoadLatch {
    // Until set_value is called, the hook blocks the chooser's background read at its start, so
    // the test can look at the chooser before any levels arrive.
    std::promise<void> release;
    // The flag is shared with the hook's copy, so the hook writes to memory it owns even after the
    // chooser is gone.
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    explicit LoadLatch(ColumnLevelChooser& chooser) {
        // The hook is called with false before the read, where it waits on the shared future, and
        // with true once the answer is on the main queue.
        chooser.setLoadHook([released = release.get_future().share(), done = done](bool finished) {
            if (finished)
                *done = true;
            else
                released.wait();
        });
    }
};

class ColumnLevelChooserTest : public FilterScreenTest {
  protected:
    std::shared_ptr<ui::NavigationController> nav;
    RecordingLevelsDelegate delegate;

    // The chooser reads the levels of the "Code" column. The preselected set may name levels that
    // the column does not have.
    std::shared_ptr<ColumnLevelChooser> makeChooser(std::set<std::string> preselected) {
        auto chooser = std::make_shared<ColumnLevelChooser>();
        chooser->setColNum(columnNamed("Code")->num());
        chooser->setDelegate(&delegate);
        chooser->setSelectedLevels(std::move(preselected));
        return chooser;
    }
    // A bare root screen is set up, so pushing the chooser gives it a back button that it can
    // hide.
    void showRoot() {
        makeHost();
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        host->window().setRootViewController(nav);
        host->drain();
    }
};

TEST_F(ColumnLevelChooserTest, LevelsInCodePointOrderAndStaleTicksDropped) {
    // The distinct non-empty values are "2", "1" and "10"; the empty value is not a level.
    openWorkspace({{"Code", {"2", "1", "10", "2", "", "10"}, VariableType::Categorical}});
    showRoot();
    auto chooser = makeChooser({"10", "gone"});
    // Nothing is listed, or ticked, until the background read is in.
    LoadLatch latch(*chooser);
    nav->pushViewController(chooser, false);
    host->drain();
    EXPECT_EQ(chooser->model(), &Model::sharedModel());
    EXPECT_TRUE(chooser->levels().empty());
    EXPECT_EQ(chooser->tableView().numberOfRowsInSection(0), 0);
    EXPECT_TRUE(chooser->tableView().indexPathsForSelectedRows().empty());
    // While the read is held, the back button is hidden and the driver cannot find it.
    EXPECT_TRUE(chooser->navigationItem().hidesBackButton);
    EXPECT_EQ(driver->find("navigationBack"), nullptr);
    // The read is let go; runUntil waits for the done flag, and the drain lets the table reload
    // its rows.
    latch.release.set_value();
    ASSERT_TRUE(runUntil([&] { return latch.done->load(); }));
    host->drain();
    // The order is by code point, not by number: "1" < "10" < "2".
    EXPECT_EQ(chooser->levels(), (std::vector<std::string>{"1", "10", "2"}));
    EXPECT_EQ(cellTexts(chooser->tableView()), (std::vector<std::string>{"1", "10", "2"}));
    // The stale "gone" tick is dropped, and "10" keeps its tick at row 1.
    EXPECT_EQ(chooser->selectedLevels(), std::set<std::string>{"10"});
    EXPECT_TRUE(chooser->tableView().cellForRowAtIndexPath({0, 1})->isSelected());
    // Tick "2", untick "10", and Done hands over the ticks.
    driver->tap(chooser->tableView().cellForRowAtIndexPath({0, 2}));
    driver->tap(chooser->tableView().cellForRowAtIndexPath({0, 1}));
    driver->tapText("Done");
    ASSERT_EQ(delegate.chosen.size(), 1u);
    EXPECT_EQ(delegate.chosen[0], std::set<std::string>{"2"});
}

TEST_F(ColumnLevelChooserTest, AChooserClosedBeforeItsLevelsArriveDropsThem) {
    openWorkspace({{"Code", {"a", "b"}, VariableType::Categorical}});
    showRoot();
    auto chooser = makeChooser({"a"});
    LoadLatch latch(*chooser);
    nav->pushViewController(chooser, false);
    host->drain();
    // Once the chooser is popped and reset, the weak pointer expiring shows that nothing else
    // holds it while its read is still blocked.
    std::weak_ptr<ColumnLevelChooser> weak = chooser;
    nav->popViewControllerAnimated(false);
    chooser.reset();
    host->drain();
    EXPECT_TRUE(weak.expired());
    // The read finishes after the chooser is gone, and the delegate must receive no answer.
    latch.release.set_value();
    ASSERT_TRUE(runUntil([&] { return latch.done->load(); }));
    EXPECT_TRUE(delegate.chosen.empty());
}

} // namespace
