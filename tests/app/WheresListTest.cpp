// The filter list through the driver, as the analysis and variable-detail screens show it: an analysis's
// stored clauses checked in the file after each step, and a free set of clauses in memory.
#include "FilterFixture.h"

namespace {

// Fixture with three columns, so a test can work with clauses on more than one column.
class WheresListTest : public FilterScreenTest {
  protected:
    void SetUp() override {
        FilterScreenTest::SetUp();
        openWorkspace({{"Age", {"30", "41", "25"}, VariableType::Numeric},
                       {"Name", {"Anna", "Dan", "Jan"}, VariableType::Categorical},
                       {"Code", {"a", "b", "c"}, VariableType::Categorical}});
    }

    std::shared_ptr<WheresViewController> list;
    std::shared_ptr<ui::NavigationController> nav;

    // The list in a popover from the harness button (pad), or full screen (phone).
    void openList(std::shared_ptr<Analysis> analysis, std::shared_ptr<WhereClauseSet> free = nullptr,
                  bool second = false) {
        if (!host)
            makeHarness();
        list = std::make_shared<WheresViewController>(ui::TableViewStyle::Plain);
        list->setModel(&model());
        list->setAnalysis(std::move(analysis));
        // A null analysis together with a set gives the in-memory list; the flag chooses the
        // second sample's clauses.
        list->setSetWheres(std::move(free));
        list->setIsSecondayWhere(second);
        nav = present(list, {320, 480});
    }
    std::vector<std::string> rows() { return cellTexts(list->tableView()); }
    // Null whenever the top of the stack is not the filter editor.
    WhereColumnViewController* editor() {
        return dynamic_cast<WhereColumnViewController*>(nav->topViewController());
    }

    // Add, pick the column, and the editor is on top.
    WhereColumnViewController* addFor(const std::string& column) {
        // The picker checks are non-fatal, so on failure this returns null and the caller's
        // assertion stops the test.
        driver->tapText("+");
        auto* picker = dynamic_cast<ColumnPickerViewController*>(nav->topViewController());
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return nullptr;
        EXPECT_EQ(picker->position(), uint64_t(PickerPositionFilterColumn));
        EXPECT_EQ(picker->preferredContentSize(), (ui::Size{320, 480}));
        EXPECT_TRUE(picker->selected().empty());
        // Only visible cells are searched, so a column whose cell is off screen is never tapped
        // and the editor check below fails.
        for (auto* cell : picker->tableView().visibleCells())
            if (cell->textLabel().text() == column) {
                driver->tap(cell);
                break;
            }
        auto* e = editor();
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_EQ(e->column(), columnNamed(column));
        }
        return e;
    }
    // Taps every segment whose title matches; a title not offered taps nothing and reports
    // nothing.
    void tapSegment(WhereColumnViewController& e, const std::string& title) {
        auto& s = e.segmentOperator();
        for (size_t i = 0; i < s.numberOfSegments(); ++i)
            if (s.titleForSegmentAtIndex(i) == title) {
                ui::Rect r = s.convertRectToView(s.rectForSegment(i), nullptr);
                driver->tapAt({r.midX(), r.midY()});
            }
    }
    void enter(WhereColumnViewController& e, const std::string& text) {
        auto& field = e.fieldConstant();
        driver->tap(&field);
        driver->deleteBackward(int(field.text().size()));
        driver->type(text);
        ui::Rect headline = e.viewHeadline().convertRectToView(e.viewHeadline().bounds(), nullptr);
        // Tapping just below the headline ends editing, as the editor fixture does.
        driver->tapAt({headline.maxX() - 5, headline.maxY() + 2});
    }
    // Builds a clause held only in memory, naming its column by number.
    std::shared_ptr<WhereClauseObj> freeClause(const std::string& column, uint64_t op, std::string constant) {
        return std::make_shared<WhereClauseObj>(columnNamed(column)->num(), op, std::move(constant));
    }
};

TEST_F(WheresListTest, AStoredClauseIsCreatedChangedAndDeleted) {
    auto analysis = model().addAnalysis("Blood");
    openList(analysis);
    EXPECT_EQ(list->title(), "Set Filters");
    EXPECT_TRUE(rows().empty());
    auto* e = addFor("Age");
    ASSERT_NE(e, nullptr);
    tapSegment(*e, ">");
    enter(*e, "30");
    driver->tapText("Apply");
    // The whole popover closes, the list included.
    EXPECT_EQ(harness->presentedViewController(), nullptr);
    // storedClauses reads the analysis's clauses back from the file, so this checks what was
    // saved, not what is on screen.
    EXPECT_EQ(storedClauses("Blood"), (std::vector<StoredClause>{{"Age", FilterGreater, "30", {}}}));

    // The list is opened again because Apply closed it.
    openList(analysis);
    EXPECT_EQ(rows(), std::vector<std::string>{"Age > 30"});
    // Tapping the row opens the editor already filled with the clause's operator and constant.
    driver->tap(list->tableView().cellForRowAtIndexPath({0, 0}));
    e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->fieldConstant().text(), "30");
    EXPECT_EQ(
        e->segmentOperator().titleForSegmentAtIndex(size_t(e->segmentOperator().selectedSegmentIndex())),
        ">");
    enter(*e, "40");
    driver->tapText("Apply");
    // Editing replaces the stored clause; there is still only one.
    EXPECT_EQ(storedClauses("Blood"), (std::vector<StoredClause>{{"Age", FilterGreater, "40", {}}}));

    openList(analysis);
    driver->swipe(list->tableView().cellForRowAtIndexPath({0, 0}), ui::SwipeLeft);
    driver->tap("deleteConfirmation");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(storedClauses("Blood").empty());
}

TEST_F(WheresListTest, AnEmptyEqualsIsStoredForAnAnalysisAndDroppedFromAFreeSet) {
    auto analysis = model().addAnalysis("Names");
    openList(analysis);
    auto* e = addFor("Name");
    ASSERT_NE(e, nullptr);
    // Deleting into an empty field gives an empty constant, which differs from never typing.
    enter(*e, "");
    driver->tapText("Apply");
    EXPECT_EQ(storedClauses("Names"), (std::vector<StoredClause>{{"Name", FilterEqual, "", {}}}));

    auto free = std::make_shared<WhereClauseSet>();
    openList(nullptr, free);
    e = addFor("Name");
    ASSERT_NE(e, nullptr);
    enter(*e, "");
    driver->tapText("Apply");
    EXPECT_TRUE(free->empty());
    // Without typing, no constant at all: incomplete for an analysis too.
    openList(analysis);
    e = addFor("Code");
    ASSERT_NE(e, nullptr);
    // Nothing is typed, so the constant is absent and no clause on Code is stored.
    driver->tapText("Apply");
    EXPECT_EQ(storedClauses("Names"), (std::vector<StoredClause>{{"Name", FilterEqual, "", {}}}));
}

TEST_F(WheresListTest, ClearOnAStoredClauseDeletesItsRecord) {
    auto analysis = model().addAnalysis("Cleared");
    // The clause is built straight in the managed object context, with its levels out of order,
    // and saved so the store holds exactly one record.
    auto w = model().managedObjectContext()->insertNewObject<WhereClause>();
    w->setX(columnNamed("Code").get());
    w->setOp(FilterIn);
    w->setLevels({"b", "a"});
    analysis->addWheres2Object(*w);
    model().saveContext();
    ASSERT_EQ(countRows(*model().currentStore(), "WhereClause"), 1);

    // The second sample's list shows only its own clauses.
    openList(analysis);
    EXPECT_TRUE(rows().empty());
    // Dismissed by hand because nothing else has closed the first list.
    harness->dismissViewController(false);
    openList(analysis, nullptr, true);
    // The row lists the levels sorted, not in the order they were stored.
    EXPECT_EQ(rows(), std::vector<std::string>{"Code IN a, b"});
    driver->tap(list->tableView().cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->matchMultiple(), (std::set<std::string>{"a", "b"}));
    driver->tapText("Clear");
    EXPECT_EQ(harness->presentedViewController(), nullptr);
    // Passing true reads the second sample's clauses.
    EXPECT_TRUE(storedClauses("Cleared", true).empty());
    // The record is removed from the store, not only unlinked from the analysis.
    EXPECT_EQ(countRows(*model().currentStore(), "WhereClause"), 0);
}

TEST_F(WheresListTest, LevelsForTheSecondSampleAreStoredThere) {
    auto analysis = model().addAnalysis("Two samples");
    openList(analysis, nullptr, true);
    auto* e = addFor("Code");
    ASSERT_NE(e, nullptr);
    tapSegment(*e, "IN");
    driver->tapText("Choose levels...");
    auto* chooser = dynamic_cast<ColumnLevelChooser*>(nav->topViewController());
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(runUntil([&] { return chooser->levels().size() == 3; }));
    host->drain();
    // Of the levels a, b and c, rows 2 and 0 are "c" and "a"; they are stored as {"a", "c"}.
    driver->tap(chooser->tableView().cellForRowAtIndexPath({0, 2}));
    driver->tap(chooser->tableView().cellForRowAtIndexPath({0, 0}));
    driver->tapText("Done");
    driver->tapText("Apply");
    // Nothing lands in the first sample's clauses.
    EXPECT_TRUE(storedClauses("Two samples").empty());
    EXPECT_EQ(storedClauses("Two samples", true),
              (std::vector<StoredClause>{{"Code", FilterIn, std::nullopt, {"a", "c"}}}));
}

TEST_F(WheresListTest, FreeClausesAreHeldByIdentity) {
    auto free = std::make_shared<WhereClauseSet>();
    auto first = freeClause("Age", FilterGreater, "30");
    // Equal in column, operator and constant, yet a separate object, so the set keeps both.
    auto twin = freeClause("Age", FilterGreater, "30");
    free->insert(first);
    free->insert(twin);
    free->insert(freeClause("Name", FilterEqual, "Dan"));
    free->insert(freeClause("Age", FilterLess, "50"));
    openList(nullptr, free);
    // Sorted by column name, operator code, constant; equal clauses both stay.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Age < 50", "Age > 30", "Age > 30", "Name = Dan"}));
    // Editing one of the twins replaces it alone.
    driver->tap(list->tableView().cellForRowAtIndexPath({0, 1}));
    auto* e = editor();
    ASSERT_NE(e, nullptr);
    enter(*e, "35");
    driver->tapText("Apply");
    // Still four clauses: the edit replaced the twin rather than adding one.
    EXPECT_EQ(free->size(), 4u);
    openList(nullptr, free);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Age < 50", "Age > 30", "Age > 35", "Name = Dan"}));
    // Clear removes the clause being edited.
    driver->tap(list->tableView().cellForRowAtIndexPath({0, 3}));
    driver->tapText("Clear");
    EXPECT_EQ(free->size(), 3u);
    // A swipe removes one from the set.
    openList(nullptr, free);
    // Row 0 is "Age < 50".
    driver->swipe(list->tableView().cellForRowAtIndexPath({0, 0}), ui::SwipeLeft);
    driver->tap("deleteConfirmation");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Age > 30", "Age > 35"}));
    EXPECT_EQ(free->size(), 2u);
}

TEST_F(WheresListTest, AFreeClauseOnARemovedColumnLeavesTheListAndTheSet) {
    auto free = std::make_shared<WhereClauseSet>();
    free->insert(freeClause("Age", FilterGreater, "30"));
    free->insert(freeClause("Name", FilterEqual, "Dan"));
    openList(nullptr, free);
    EXPECT_EQ(rows().size(), 2u);
    // The column is removed from the model while the list is showing; the host is drained so the
    // list can respond.
    model().removeColumn(*columnNamed("Age"));
    host->drain();
    EXPECT_EQ(rows(), std::vector<std::string>{"Name = Dan"});
    EXPECT_EQ(free->size(), 1u);
}

TEST_F(WheresListTest, DoneOnlyWhenTheListFillsTheScreen) {
    openList(model().addAnalysis("Pad"));
    // On the default pad harness the list sits in a popover, with no left bar items and no Done
    // button.
    EXPECT_TRUE(list->navigationItem().leftBarButtonItems.empty());
    EXPECT_EQ(driver->findByText("Done"), nullptr);
    harness->dismissViewController(false);

    makeHarness({375, 667}, ui::UserInterfaceIdiom::Phone);
    openList(model().addAnalysis("Phone"));
    // On a phone the arrow direction is zero and the list is shown full screen, so only there does
    // it offer Done to close it.
    EXPECT_EQ(nav->popoverPresentationController().arrowDirection, 0u);
    ASSERT_NE(driver->findByText("Done"), nullptr);
    driver->tapText("Done");
    EXPECT_EQ(harness->presentedViewController(), nullptr);
}

} // namespace
