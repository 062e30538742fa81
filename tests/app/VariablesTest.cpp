// The Variables screen driven as a user would on real workspace files: rows with placeholders and
// figures, search, deletion, the variable limit, the help tip and the pager of detail pages.
#include "ScreenFixture.h"

#include "analysis/VariableDetailViewController.h"
#include "app/EditVariableViewController.h"
#include "app/HelpTip.h"
#include "app/StatusLine.h"
#include "app/VariableTokens.h"
#include "app/VariablesViewController.h"
#include "controls/CMPopTipView.h"
#include "platform/ui/PageViewController.h"

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <set>

namespace {

using G = VariableCell::Grid;

// Figures come back from tasks that the hook can hold.
struct Latch : std::enable_shared_from_this<Latch> {
    // `open()` fulfils `release` once. `released` is a shared future, so any number of held tasks
    // can wait on the same release.
    std::promise<void> release;
    std::shared_future<void> released{release.get_future().share()};
    // Both the tests and TearDown call `open()`. The once flag keeps `set_value` from running
    // twice, which would throw `std::future_error`.
    std::once_flag opened;
    void open() {
        std::call_once(opened, [this] { release.set_value(); });
    }
    std::mutex mutex;
    // Multisets, because one column's task can start more than once, for example when a cell is
    // filled again. Entries are only ever added, so each count is a running total of starts or
    // deliveries.
    std::multiset<int64_t> waiting, delivered;
    // Builds the figures hook. Each call records a start (done false) or a delivery (done true)
    // for the column number. A start for which `hold` returns true then blocks the calling task
    // until `open()`. The lambda captures a shared pointer, so the Latch lives as long as any task
    // still holds the hook.
    std::function<void(int64_t, bool)> holding(std::function<bool(int64_t)> hold) {
        return [self = shared_from_this(), hold = std::move(hold)](int64_t num, bool done) {
            {
                std::lock_guard lock(self->mutex);
                (done ? self->delivered : self->waiting).insert(num);
            }
            // The lock has already been released by the inner block. A task blocked here therefore
            // doesn't stop the test thread from reading the counts.
            if (!done && hold(num))
                self->released.wait();
        };
    }
    size_t deliveries(int64_t num) {
        std::lock_guard lock(mutex);
        return delivered.count(num);
    }
    size_t started(int64_t num) {
        std::lock_guard lock(mutex);
        return waiting.count(num);
    }
    // Counts every start recorded so far, not only the tasks still blocked, since `waiting` never
    // shrinks.
    size_t waitingCount() {
        std::lock_guard lock(mutex);
        return waiting.size();
    }
};

// Builds the Variables screen in a host, optionally with the figures hook, and reads its rows and
// labels through the driver.
class VariablesTest : public ScreenTest {
  protected:
    // The tip has been seen twice already, except where a test asks for it.
    void SetUp() override {
        // With the count already at two, the help tip does not show: in
        // TheTipShowsOnTwoAppearancesOnly no tip appears once the count reaches two.
        ScreenTest::SetUp();
        incrementTimesSeenHelpKey("newVariable");
        incrementTimesSeenHelpKey("newVariable");
    }
    // Held tasks are let go whatever the test did, so that they end before the workspace closes.
    void TearDown() override {
        latch->open();
        ScreenTest::TearDown();
    }
    // Makes a new controller on each call, so a second `show` replaces the screen. `hook` must be
    // set before this call, because it is installed only here.
    void show(gfx::Size screen = {1024, 768}, ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad) {
        makeHost(screen, idiom);
        variables = std::make_shared<VariablesViewController>();
        // An empty hook is left out, so the screen keeps whatever figures behaviour it has without
        // one.
        if (hook)
            variables->setFiguresHook(hook);
        showInTab(variables);
    }
    // Yields null when the table has no VariableCell for the row, so callers only ask for rows the
    // window shows.
    VariableCell* cell(int row) {
        return dynamic_cast<VariableCell*>(variables->tableView().cellForRowAtIndexPath({0, row}));
    }
    std::vector<std::string> shownNames() {
        std::vector<std::string> out;
        // Asks for a cell for every row, so the lists read this way are kept short enough to fit
        // on screen.
        out.reserve(static_cast<std::size_t>(variables->tableView().numberOfRowsInSection(0)));
        for (int r = 0; r < variables->tableView().numberOfRowsInSection(0); ++r)
            out.push_back(driver->text(&cell(r)->labelName()));
        return out;
    }
    // Reads the nine grid labels in Grid order. The expected vectors show it as three rows of
    // three. A categorical row holds header, first level, second level; then "Observations" and
    // the two counts; then "%" and the two percentages. A numeric row holds Min, Median and Max;
    // then "Mean" in the middle of the second row.
    std::vector<std::string> grid(VariableCell& c) {
        std::vector<std::string> out;
        out.reserve(9);
        for (int g = 0; g < 9; ++g)
            out.push_back(driver->text(&c.grid(static_cast<G>(g))));
        return out;
    }
    // Appearing again, as after a visit to another screen.
    void reappear() {
        // The push and the pop are each drained, so the list really disappears and then appears
        // again. Both the tip count and the kept search text depend on that.
        nav->pushViewController(std::make_shared<ui::ViewController>(), false);
        host->drain();
        nav->popViewControllerAnimated(false);
        host->drain();
    }
    // Deleting asks first: the answer to the question that names the variable.
    void answerDelete(const std::string& answer) {
        auto* asked = dynamic_cast<ui::AlertController*>(variables->presentedViewController());
        // Deleting must present a question first; the answer is tapped by its button text.
        ASSERT_NE(asked, nullptr) << "no question before deleting";
        ASSERT_TRUE(driver->tapText(answer));
        host->drain();
    }
    void search(const std::string& text) {
        // Draining after typing lets the filtered list lay out its rows before the caller reads
        // them.
        ASSERT_TRUE(driver->typeInto(driver->find("searchField"), text));
        host->drain();
    }
    // The pager a click on the listed variable at `row` opens (null: none).
    ui::PageViewController* openPager(int row) {
        driver->tap(cell(row));
        host->drain();
        // Null when anything other than a pager ends up on top of the navigation stack.
        return dynamic_cast<ui::PageViewController*>(nav->topViewController());
    }
    static VariableDetailViewController* shownPage(ui::PageViewController& pages) {
        // The pager shows one page at a time; its first view controller is the page on screen.
        return dynamic_cast<VariableDetailViewController*>(pages.viewControllers().front().get());
    }

    // Stays empty unless a test sets it before `show`.
    std::function<void(int64_t, bool)> hook;
    // Made for every test, even those that never hold a task, so TearDown can always open it.
    std::shared_ptr<Latch> latch = std::make_shared<Latch>();
    std::shared_ptr<VariablesViewController> variables;
};

// One column per type. Test rows are checked against type number r (see the strip colour below),
// so this order is also the order of those numbers. Smoker's blank leaves 3 observations and 2
// unique values; Colour has 4 and 3.
const std::vector<ColumnSpec> kTypes = {
    {"Notes", {"x", "", "y", "z"}, VariableType::Unknown},
    {"Colour", {"red", "blue", "red", "green"}, VariableType::Categorical},
    {"Smoker", {"yes", "no", "yes", ""}, VariableType::Binary},
    {"Weight", {"70", "81.5", "64", "92"}, VariableType::Numeric},
    {"Visit", {"2021-03-01", "2021-03-05", "2021-04-01", "2021-03-20"}, VariableType::Date},
};

TEST_F(VariablesTest, PlaceholdersByTypeStandUntilTheFiguresCome) {
    openWorkspace(kTypes);
    // The Numeric and Date / Time caches are incomplete, so those rows wait for their figures too.
    for (const char* name : {"Weight", "Visit"}) {
        // Clearing the cached means makes the cache incomplete. It is saved before `show`, so the
        // screen reads the changed cache.
        columnNamed(name)->setMean(std::nullopt);
        columnNamed(name)->setMeanDate(std::nullopt);
    }
    model().saveContext();
    // Every task is held, so the placeholders stay on screen while they are checked.
    hook = latch->holding([](int64_t) { return true; });
    show();
    // Four of the five columns start a task; the screen does not wait for figures for the Unknown
    // column.
    ASSERT_TRUE(runUntil([&] { return latch->waitingCount() == 4; })); // Notes has no task

    struct Row {
        const char* type;
        const char* obs;
        const char* levels;
        std::vector<std::string> grid;
        // Only Categorical and Binary rows get one-point cell borders, shaded header cells and a
        // right-aligned middle label.
        double border;
        bool shaded;
        gfx::TextAlignment meanAlignment;
    };
    const std::vector<std::string> none(9, "");
    const Row rows[] = {
        {"Type: Unknown", "", "", none, 0, false, gfx::TextAlignment::Left},
        // A complete cache gives the counts at once.
        {"Type: Categorical",
         "Observations: 4",
         "Unique Values: 3",
         {" Frequent Values", "Calculating...", "Calculating...", "Observations", "", "", "%", "", ""},
         1,
         true,
         gfx::TextAlignment::Right},
        {"Type: Binary",
         "Observations: 3",
         "Unique Values: 2",
         {" Values", "Calculating...", "Calculating...", "Observations", "", "", "%", "", ""},
         1,
         true,
         gfx::TextAlignment::Right},
        {"Type: Numeric",
         "Observations: Calculating...",
         "Unique Values: Calculating...",
         {"Min: ...", "Median: ...", "Max: ...", "", "Mean: ...", "", "", "", ""},
         0,
         false,
         gfx::TextAlignment::Left},
        {"Type: Date / Time",
         "Observations: Calculating...",
         "Unique Values: Calculating...",
         {"Min: ...", "Median: ...", "Max: ...", "", "Mean: ...", "", "", "", ""},
         0,
         false,
         gfx::TextAlignment::Left},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(rows[r].type);
        VariableCell& c = *cell(r);
        EXPECT_EQ(driver->text(&c.labelName()), kTypes[size_t(r)].name);
        EXPECT_EQ(driver->text(&c.labelType()), rows[r].type);
        EXPECT_EQ(driver->text(&c.labelObs()), rows[r].obs);
        EXPECT_EQ(driver->text(&c.labelLevels()), rows[r].levels);
        EXPECT_EQ(grid(c), rows[r].grid);
        // The left strip's colour is expected to be that of type number r, the row's position in
        // kTypes.
        EXPECT_EQ(c.viewLeftShaded().backgroundColor(), colorForVariableType(uint64_t(r)));
        for (int g = 0; g < 9; ++g) {
            const auto& label = c.grid(static_cast<G>(g));
            EXPECT_EQ(label.layer().borderWidth(), rows[r].border) << g;
            EXPECT_EQ(label.layer().borderColor(), ui::Color::gray(0.8)) << g;
            // The three header cells are shaded only in rows that are themselves shaded; every
            // other cell stays clear.
            const bool header = g == G::Min || g == G::R3C1 || g == G::R4C1;
            const ui::Color expected =
                rows[r].shaded && header ? ui::Color{1.0, 0.8, 0.4, 1} : ui::Color::clear();
            EXPECT_EQ(label.backgroundColor(), expected) << g;
        }
        EXPECT_EQ(c.label3_2().textAlignment(), rows[r].meanAlignment);
    }
    // Lets the held tasks finish before the test ends; TearDown would do the same.
    latch->open();
}

// Weight counts 4 values once its blank is dropped: 64, 70, 81.5 and 92. The median is (70 + 81.5)
// / 2 = 75.75. The mean is 307.5 / 4 = 76.875, shown as 76.88. Height gives 1.5, 2 and 2.5, so 3
// observations with mean and median 2.
TEST_F(VariablesTest, FiguresFromTheCacheAndFromTheBackground) {
    openWorkspace({
        {"Weight", {"70", "81.5", "64", "92", ""}, VariableType::Numeric},
        {"Height", {"1.5", "2", "2.5", "", ""}, VariableType::Numeric},
        {"Visit", {"2021-03-01", "2021-03-05", "2021-04-01", "2021-03-20"}, VariableType::Date},
        {"Again", {"2021-03-01", "2021-03-05", "2021-04-01", "2021-03-20"}, VariableType::Date},
        {"Site", {"A", "A", "A", "", "A"}, VariableType::Categorical},
        {"Colour", {"red", "blue", "red", "green", "red", "blue", "grey", "pink"}, VariableType::Categorical},
    });
    // Height and Again have lost part of their cache: their figures come from the background.
    columnNamed("Height")->setPc50(std::nullopt);
    columnNamed("Again")->setPc50Date(std::nullopt);
    model().saveContext();
    show();
    // Each wait watches a label that starts as a placeholder, so the checks below read final
    // figures and not "Calculating..." or "...".
    ASSERT_TRUE(runUntil([&] { return driver->text(&cell(5)->labelMax()) != "Calculating..."; }));
    ASSERT_TRUE(runUntil([&] { return driver->text(&cell(1)->labelMin()) != "Min: ..."; }));
    ASSERT_TRUE(runUntil([&] { return driver->text(&cell(3)->labelMin()) != "Min: ..."; }));
    ASSERT_TRUE(runUntil([&] { return driver->text(&cell(4)->label3_2()) != ""; }));

    EXPECT_EQ(driver->text(&cell(0)->labelObs()), "Observations: 4");
    EXPECT_EQ(driver->text(&cell(0)->labelLevels()), "Unique Values: 4");
    EXPECT_EQ(grid(*cell(0)), (std::vector<std::string>{"Min: 64", "Median: 75.75", "Max: 92", "",
                                                        "Mean: 76.88", "", "", "", ""}));
    EXPECT_EQ(driver->text(&cell(1)->labelObs()), "Observations: 3");
    EXPECT_EQ(grid(*cell(1)),
              (std::vector<std::string>{"Min: 1.5", "Median: 2", "Max: 2.5", "", "Mean: 2", "", "", "", ""}));
    // The background task writes its figures back to the column's cache, so the column no longer
    // counts as needing a calculation.
    EXPECT_FALSE(Model::needCalcBasicStatsForColulmn(*columnNamed("Height"))); // cached by the task

    // Dates: the cached row scales its texts by the range, the background row does not.
    auto visit = columnNamed("Visit");
    // `scale` is the date range passed to the scaled formatter. The cached Visit row is expected
    // to use it; the background Again row is not.
    const double lo = *visit->minDate(), hi = *visit->maxDate(), scale = hi - lo;
    EXPECT_EQ(driver->text(&cell(2)->labelObs()), "Observations: 4");
    EXPECT_EQ(driver->text(&cell(2)->labelMin()),
              "Min: " + Model::stringFromNumberOfTypeTimeScale(lo, 4, scale));
    EXPECT_EQ(driver->text(&cell(2)->labelMax()),
              "Max: " + Model::stringFromNumberOfTypeTimeScale(hi, 4, scale));
    EXPECT_EQ(driver->text(&cell(3)->labelObs()), "Observations: 4");
    EXPECT_EQ(driver->text(&cell(3)->labelMin()), "Min: " + Model::stringFromNumberOfType(lo, 4));
    EXPECT_EQ(driver->text(&cell(3)->labelMax()), "Max: " + Model::stringFromNumberOfType(hi, 4));

    // One level: its count and 100% in the middle column, the right column empty.
    EXPECT_EQ(driver->text(&cell(4)->labelObs()), "Observations: 4");
    // Site has four "A" among five values, so 4 observations and one level. It shows as 4 and 100%
    // in the middle column, with the right column empty.
    EXPECT_EQ(grid(*cell(4)), (std::vector<std::string>{" Frequent Values", " A", "", "Observations", "4 ",
                                                        "", "%", "100% ", ""}));
    // Five levels: the two most frequent.
    EXPECT_EQ(driver->text(&cell(5)->labelLevels()), "Unique Values: 5");
    // Colour has 8 values: red 3, blue 2, and green, grey and pink once each. That gives 5 levels,
    // with red at 3/8 = 37.5%, shown as 38%, and blue at 2/8 = 25%.
    EXPECT_EQ(grid(*cell(5)), (std::vector<std::string>{" Frequent Values", " red", " blue", "Observations",
                                                        "3 ", "2 ", "%", "38% ", "25% "}));
}

TEST_F(VariablesTest, AReusedCellOfAnUnknownColumnShowsNoneOfTheFormerFigures) {
    openWorkspace({{"Colour", {"red", "blue", "red"}, VariableType::Categorical},
                   {"Remarks", {"a", "b", ""}, VariableType::Unknown}});
    show();
    // Colour counts red 2 and blue 1, so the third grid label shows " blue" once the figures
    // arrive.
    ASSERT_TRUE(runUntil([&] { return driver->text(&cell(0)->labelMax()) == " blue"; }));
    VariableCell* before = cell(0);
    search("Rem");
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"Remarks"}));
    VariableCell* after = cell(0);
    // Being the same cell object shows that the Unknown column's filling cleared the earlier
    // texts, borders and shading, rather than a fresh cell being used.
    ASSERT_EQ(after, before); // the same cell, used again
    EXPECT_EQ(driver->text(&after->labelType()), "Type: Unknown");
    EXPECT_EQ(driver->text(&after->labelObs()), "");
    EXPECT_EQ(driver->text(&after->labelLevels()), "");
    EXPECT_EQ(grid(*after), std::vector<std::string>(9, ""));
    for (int g = 0; g < 9; ++g) {
        EXPECT_EQ(after->grid(static_cast<G>(g)).layer().borderWidth(), 0);
        EXPECT_EQ(after->grid(static_cast<G>(g)).backgroundColor(), ui::Color::clear());
    }
}

TEST_F(VariablesTest, LateFiguresOfAnotherColumnAreNotShown) {
    openWorkspace({{"Colour", {"red", "blue", "red"}, VariableType::Categorical},
                   {"Shape", {"round", "square", "square"}, VariableType::Categorical}});
    const int64_t colour = columnNamed("Colour")->num();
    // Only Colour's task is held; Shape's runs freely.
    hook = latch->holding([colour](int64_t num) { return num == colour; });
    // A window with room for one row: every row shown is shown in the same cell.
    show({1024, 260});
    ASSERT_TRUE(runUntil([&] { return latch->started(colour) > 0; }));
    VariableCell* reused = cell(0);
    search("Shape");
    // The one visible cell that showed Colour now shows Shape.
    ASSERT_EQ(cell(0), reused);
    // The reused cell's own figures for Shape, then Colour's late ones.
    ASSERT_TRUE(runUntil([&] { return driver->text(&reused->labelMax()) == " round"; }));
    latch->open();
    // Waits until every start of Colour's task has delivered, however many times it started. The
    // drain that follows then runs any update those late figures queued.
    ASSERT_TRUE(runUntil([&] { return latch->deliveries(colour) == latch->started(colour); }));
    host->drain();
    EXPECT_EQ(driver->text(&reused->labelName()), "Shape");
    // Shape's figures are expected to survive: 2 of 3 is 67% and 1 of 3 is 33%.
    EXPECT_EQ(grid(*reused), (std::vector<std::string>{" Frequent Values", " square", " round",
                                                       "Observations", "2 ", "1 ", "%", "67% ", "33% "}));
}

TEST_F(VariablesTest, SearchIgnoresCaseAndAccentsAndSurvivesADeletion) {
    openWorkspace({{"Age", {"1"}, VariableType::Numeric},
                   {"Stage", {"2"}, VariableType::Numeric},
                   {"Height", {"3"}, VariableType::Numeric},
                   {"Âge", {"4"}, VariableType::Numeric}});
    show();
    EXPECT_EQ(variables->searchController().searchBar().placeholder(), "Search variables");
    // The search matches anywhere in the name regardless of case and accents, so "age" lists Stage
    // and Âge but not Height.
    search("age");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Age", "Stage", "Âge"}));
    driver->tap("searchCancel");
    host->drain();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Age", "Stage", "Height", "Âge"}));

    search("AGE");
    // Under "AGE", row 1 is Stage.
    driver->swipe(cell(1), ui::SwipeLeft);
    ASSERT_TRUE(driver->tap("deleteConfirmation"));
    host->drain();
    answerDelete("Delete");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Age", "Âge"}));
    // After the deletion the controller holds 3 columns, while the search still shows only the 2
    // that match.
    EXPECT_EQ(variables->columns().size(), 3u);
    EXPECT_EQ(columnNamed("Stage"), nullptr);
    EXPECT_EQ(variables->searchController().searchBar().text(), "AGE");
    reappear(); // the search text stands on the next appearance
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Age", "Âge"}));
}

TEST_F(VariablesTest, AtTheLimitAddExplainsAndAfterADeletionItAddsAgain) {
    std::vector<ColumnSpec> columns;
    for (int n = 1; n <= 500; ++n)
        columns.push_back({"V" + std::to_string(n), {"1"}, VariableType::Numeric});
    // 500 columns reach the limit that the alert names.
    openWorkspace(columns);
    show();
    // The Add button stays enabled at the limit; the limit is checked when it is tapped.
    ASSERT_TRUE(variables->addButton().isEnabled());
    driver->tapText("Add Variable");
    host->drain();
    auto* alert = dynamic_cast<ui::AlertController*>(variables->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "500 Variable Limit Reached");
    EXPECT_EQ(alert->message(), "To make room for a new variable please delete an existing one.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title, "OK");
    EXPECT_EQ(alert->actions()[0].style, ui::AlertActionStyle::Cancel);
    driver->tapText("OK");
    host->drain();
    EXPECT_EQ(variables->presentedViewController(), nullptr);

    driver->swipe(cell(0), ui::SwipeLeft);
    ASSERT_TRUE(driver->tap("deleteConfirmation"));
    host->drain();
    answerDelete("Delete");
    driver->tapText("Add Variable");
    host->drain();
    auto* editor = dynamic_cast<EditVariableViewController*>(nav->topViewController());
    ASSERT_NE(editor, nullptr);
    // Once a column is gone, Add opens the variable editor, bound to the same model.
    EXPECT_EQ(editor->model(), &model());
}

// Every way to delete a variable asks first, naming it: the confirmed swipe, edit mode's control, the
// right-click menu and the Delete key on the selected row. Cancel keeps the variable and its values;
// Delete removes them, and the status line counts the variables left.
TEST_F(VariablesTest, DeletingAVariableAsksFirstAndTheStatusLineFollows) {
    const std::string ways[] = {"swipe", "edit mode", "right-click", "Delete key"};
    // The question about the variable at `row`, asked one way.
    auto ask = [&](const std::string& way, int row) {
        ui::TableView& table = variables->tableView();
        if (way == "swipe") {
            // Swipe way: swipe the row left, then tap the delete confirmation.
            driver->swipe(cell(row), ui::SwipeLeft);
            ASSERT_TRUE(driver->tap("deleteConfirmation"));
        } else if (way == "edit mode") {
            variables->setEditing(true, false);
            host->drain();
            driver->tap(cell(row)->viewWithIdentifier("editingDelete"));
            ASSERT_TRUE(driver->tap("deleteConfirmation"));
        } else if (way == "right-click") {
            const ui::Rect r = table.rectForRowAtIndexPath({0, row});
            const auto menu = table.contextMenuActions({r.midX(), r.midY()});
            ASSERT_EQ(menu.size(), 1u);
            EXPECT_EQ(menu[0].title, "Delete");
            menu[0].handler();
        } else {
            // The selection is cleared first, so the first Down selects row 0, and row + 1 presses
            // reach `row`.
            ASSERT_TRUE(table.becomeFirstResponder());
            table.selectRowAtIndexPath(std::nullopt, false, ui::TableViewScrollPosition::None);
            // The arrows walk the list from its first row; the key asks for the selected one.
            for (int i = 0; i <= row; ++i)
                ASSERT_TRUE(host->window().pressKey(ui::KeyPress::named(ui::Key::Down)));
            EXPECT_EQ(table.indexPathForSelectedRow(), (ui::IndexPath{0, row}));
            ASSERT_TRUE(host->window().pressKey(ui::KeyPress::named(ui::Key::Delete)));
        }
        host->drain();
    };
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        // Each way opens its own file, so a deletion made in one pass does not carry into the
        // next.
        openWorkspace({{"Age", {"31", "45"}}, {"Weight", {"70", "81.5"}}, {"Group", {"a", "b"}}},
                      way + ".ov");
        show();
        // The status line says how many variables the workspace has, in either idiom's words.
        auto counts = [&](int n) {
            // Must equal `statusLine::text` and hold the count in either wording; comparing only
            // with `statusLine::text` would not check the count.
            const std::string line = driver->text("labelFileInfo");
            return line == statusLine::text(model()) &&
                   (line.find("Variables: " + std::to_string(n)) != std::string::npos ||
                    line.find(std::to_string(n) + " Variables") != std::string::npos);
        };
        EXPECT_TRUE(counts(3)) << driver->text("labelFileInfo");
        // Cancel comes first, on the same row, so the Delete pass finds Weight still there.
        for (const char* answer : {"Cancel", "Delete"}) {
            SCOPED_TRACE(answer);
            ASSERT_NO_FATAL_FAILURE(ask(way, 1));
            auto* asked = dynamic_cast<ui::AlertController*>(variables->presentedViewController());
            ASSERT_NE(asked, nullptr);
            // The title names the variable between curly quotes.
            EXPECT_EQ(asked->title(), "Delete “Weight”?");
            EXPECT_EQ(asked->message(), "The variable and all its values will be removed from the workspace, "
                                        "with its filter, and from the analyses that use it. This cannot be "
                                        "undone.");
            ASSERT_EQ(asked->actions().size(), 2u);
            EXPECT_EQ(asked->actions()[0].title, "Cancel");
            EXPECT_EQ(asked->actions()[0].style, ui::AlertActionStyle::Cancel);
            EXPECT_EQ(asked->actions()[1].title, "Delete");
            EXPECT_EQ(asked->actions()[1].style, ui::AlertActionStyle::Destructive);
            answerDelete(answer);
            EXPECT_EQ(variables->presentedViewController(), nullptr);
            if (std::string(answer) == "Cancel") {
                EXPECT_EQ(shownNames(), (std::vector<std::string>{"Age", "Weight", "Group"}));
                ASSERT_NE(columnNamed("Weight"), nullptr);
                EXPECT_EQ(texts(*columnNamed("Weight")), (std::vector<std::string>{"70", "81.5"}));
                // Leaves edit mode after Cancel, so the next question for the edit-mode way starts
                // from the same state as the first.
                variables->setEditing(false, false);
                host->drain();
            }
        }
        EXPECT_EQ(shownNames(), (std::vector<std::string>{"Age", "Group"}));
        EXPECT_EQ(columnNamed("Weight"), nullptr);
        // `countColumns` counts 2 after deleting one of the three columns.
        EXPECT_EQ(model().countColumns(), 2u);
        EXPECT_TRUE(counts(2)) << driver->text("labelFileInfo");
    }
}

// Back from a variable's page the list keeps that variable selected and takes the keys: the arrows move
// on, Return opens the selected variable's page.
TEST_F(VariablesTest, TheListWalkedByKeys) {
    openWorkspace({{"a", {"1"}}, {"b", {"x"}}, {"c", {"2"}}});
    show();
    driver->tap(cell(1));
    host->drain();
    // Tapping row 1 opens its pager; popping it brings back the list with row 1 still selected.
    ASSERT_NE(dynamic_cast<ui::PageViewController*>(nav->topViewController()), nullptr);
    nav->popViewControllerAnimated(false);
    host->drain();
    ui::TableView& table = variables->tableView();
    EXPECT_EQ(table.indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
    EXPECT_TRUE(table.isFirstResponder());
    ASSERT_TRUE(host->window().pressKey(ui::KeyPress::named(ui::Key::Down)));
    EXPECT_EQ(table.indexPathForSelectedRow(), (ui::IndexPath{0, 2}));
    // Down on the last row leaves it selected.
    ASSERT_TRUE(host->window().pressKey(ui::KeyPress::named(ui::Key::Down))); // the last stays
    EXPECT_EQ(table.indexPathForSelectedRow(), (ui::IndexPath{0, 2}));
    ASSERT_TRUE(host->window().pressKey(ui::KeyPress::named(ui::Key::Up)));
    EXPECT_EQ(table.indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
    ASSERT_TRUE(host->window().pressKey(ui::KeyPress::named(ui::Key::Return)));
    host->drain();
    auto* pages = dynamic_cast<ui::PageViewController*>(nav->topViewController());
    ASSERT_NE(pages, nullptr);
    auto* page = dynamic_cast<VariableDetailViewController*>(pages->viewControllers().front().get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->column()->name(), "b");
}

TEST_F(VariablesTest, WithoutAWorkspaceTheListIsEmptyAndAddDisabled) {
    // Clears the count set in SetUp. It is still 0 at the end, which shows that without a
    // workspace the tip was never counted as seen.
    resetTimesSeenHelp();
    show();
    EXPECT_FALSE(variables->addButton().isEnabled());
    EXPECT_EQ(variables->tableView().numberOfRowsInSection(0), 0);
    EXPECT_EQ(variables->ptv(), nullptr);
    EXPECT_EQ(timesSeenHelpKey("newVariable"), 0);
}

TEST_F(VariablesTest, TheTipShowsOnTwoAppearancesOnly) {
    // Count at 0, so the tip shows on the first appearance.
    resetTimesSeenHelp();
    openWorkspace({{"a", {"1"}, VariableType::Numeric}});
    show();
    for (int appearance = 1; appearance <= 3; ++appearance) {
        SCOPED_TRACE(appearance);
        CMPopTipView* tip = variables->ptv();
        if (appearance == 3) {
            EXPECT_EQ(tip, nullptr);
            break;
        }
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->message(), "Click to create a new variable");
        EXPECT_FALSE(tip->has3DStyle());
        EXPECT_FALSE(tip->hasShadow());
        EXPECT_FALSE(tip->hasGradientBackground());
        EXPECT_EQ(tip->backgroundColor(), (ui::Color{0.6, 0.8, 1.0, 1}));
        EXPECT_EQ(tip->textColor(), ui::Color::black());
        EXPECT_EQ(tip->borderWidth(), 0);
        // The tip is expected among the window's first subview, pointing at the Add button's view.
        EXPECT_EQ(tip->superview(), host->window().subviews().front().get());
        EXPECT_TRUE(std::holds_alternative<ui::View*>(tip->targetObject()));
        EXPECT_EQ(std::get<ui::View*>(tip->targetObject()), variables->addButton().view().get());
        // Each appearance that shows the tip raises the count by one; once it reaches 2, the third
        // appearance shows none.
        EXPECT_EQ(timesSeenHelpKey("newVariable"), appearance);
        reappear();
    }
}

// Column b is Categorical, so the pager passes through more than one type.
const std::vector<ColumnSpec> kFourVariables = {{"a", {"1"}, VariableType::Numeric},
                                                {"b", {"x"}, VariableType::Categorical},
                                                {"c", {"2"}, VariableType::Numeric},
                                                {"d", {"3"}, VariableType::Numeric}};

TEST_F(VariablesTest, ThePagerFollowsTheListedVariables) {
    openWorkspace(kFourVariables);
    show();
    // An empty search lists every variable, so the pager covers all four.
    search("");
    auto* pages = openPager(0);
    ASSERT_NE(pages, nullptr);
    auto page = [&] { return shownPage(*pages); };
    auto names = std::vector<std::string>{"a", "b", "c", "d"};
    EXPECT_EQ(driver->text(&page()->labelName()), "Variable: a");
    EXPECT_EQ(driver->text(&page()->labelType()), "Type: Numeric");
    // The first page hides its left arrow, and the last page hides its right one.
    EXPECT_TRUE(page()->labelLeft().isHidden());
    EXPECT_FALSE(page()->labelRight().isHidden());
    driver->swipe(&pages->view(), ui::SwipeRight); // nothing before the first
    EXPECT_EQ(page()->column()->name(), "a");
    for (size_t i = 1; i < names.size(); ++i) {
        driver->swipe(&pages->view(), ui::SwipeLeft);
        host->drain();
        ASSERT_EQ(page()->column()->name(), names[i]);
        // Each page is the column at the same position in `searchColumns`.
        EXPECT_EQ(page()->column()->objectID(), variables->searchColumns()[i]->objectID());
        EXPECT_FALSE(page()->labelLeft().isHidden());
        EXPECT_EQ(page()->labelRight().isHidden(), i + 1 == names.size());
    }
    EXPECT_EQ(driver->text(&page()->labelType()), "Type: Numeric");
    driver->swipe(&pages->view(), ui::SwipeLeft); // nothing after the last
    EXPECT_EQ(page()->column()->name(), "d");
    driver->swipe(&pages->view(), ui::SwipeRight);
    host->drain();
    EXPECT_EQ(page()->column()->name(), "c");

    // Under a search the pages are the listed variables only.
    nav->popViewControllerAnimated(false);
    host->drain();
    search("c");
    // Under the search "c" the pager holds one page, so both arrows are hidden and swipes stay on
    // it.
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"c"}));
    pages = openPager(0);
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(page()->labelLeft().isHidden());
    EXPECT_TRUE(page()->labelRight().isHidden());
    driver->swipe(&pages->view(), ui::SwipeLeft);
    driver->swipe(&pages->view(), ui::SwipeRight);
    EXPECT_EQ(page()->column()->name(), "c");
}

// By keyboard and mouse the pager turns as the swipes do: Right and Left, a click on an arrow, and Space
// or Return on an arrow that Tab reached, after which the new page's arrow has the focus so that the
// next press goes on. Nothing goes before the first variable or after the last.
TEST_F(VariablesTest, KeysAndArrowsTurnThePager) {
    openWorkspace(kFourVariables);
    show();
    auto* pages = openPager(0);
    ASSERT_NE(pages, nullptr);
    auto page = [&] { return shownPage(*pages); };
    auto shown = [&] { return driver->text(&page()->labelName()); };
    ui::Window& window = host->window();
    auto press = [&](const ui::KeyPress& key) {
        window.pressKey(key);
        host->drain();
    };
    // The arrow keys turn the pager the way the swipes do.
    const ui::KeyPress left = ui::KeyPress::named(ui::Key::Left), right = ui::KeyPress::named(ui::Key::Right);

    struct Step {
        const char* how;
        std::function<void()> go;
        const char* shows;
    };
    const Step steps[] = {
        {"Left on the first", [&] { press(left); }, "Variable: a"},
        {"Right", [&] { press(right); }, "Variable: b"},
        {"Right", [&] { press(right); }, "Variable: c"},
        {"Right", [&] { press(right); }, "Variable: d"},
        {"Right on the last", [&] { press(right); }, "Variable: d"},
        {"Left", [&] { press(left); }, "Variable: c"},
        {"a click on the left arrow", [&] { driver->tap(&page()->labelLeft()); }, "Variable: b"},
        {"a click on the right arrow", [&] { driver->tap(&page()->labelRight()); }, "Variable: c"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.how);
        step.go();
        // Drained after every step, so key presses, taps and the page turn all finish before the
        // check.
        host->drain();
        EXPECT_EQ(shown(), step.shows);
    }

    // Tab reaches both arrows among the page's buttons.
    press(left);
    ASSERT_EQ(shown(), "Variable: b");
    // Presses Tab up to 30 times and reports whether the target got the focus. The limit makes a
    // target that can't be reached fail the test instead of looping.
    auto tabTo = [&](ui::View& target) {
        for (int i = 0; i < 30 && window.firstResponder() != &target; ++i)
            press(ui::KeyPress::named(ui::Key::Tab));
        return window.firstResponder() == &target;
    };
    ASSERT_TRUE(tabTo(page()->labelLeft()));
    ASSERT_TRUE(tabTo(page()->labelRight()));
    // Space on the focused right arrow turns to c, and the focus moves to the new page's right
    // arrow.
    press(ui::KeyPress::character(" "));
    EXPECT_EQ(shown(), "Variable: c");
    EXPECT_EQ(window.firstResponder(), &page()->labelRight());
    press(ui::KeyPress::named(ui::Key::Return));
    EXPECT_EQ(shown(), "Variable: d");
    // The last page shows no right arrow to keep the focus.
    EXPECT_EQ(window.firstResponder(), nullptr);
    ASSERT_TRUE(tabTo(page()->labelLeft()));
    press(ui::KeyPress::character(" "));
    EXPECT_EQ(shown(), "Variable: c");
    EXPECT_EQ(window.firstResponder(), &page()->labelLeft());
}

TEST_F(VariablesTest, RowsAreTallerOnACompactWidth) {
    openWorkspace({{"a", {"1"}, VariableType::Numeric}});
    // A compact phone size is expected to double the row height, from 100 to 200. The second
    // `show` replaces the screen at the default pad size.
    show({375, 667}, ui::UserInterfaceIdiom::Phone);
    EXPECT_EQ(variables->tableView().rowHeight(), 200);
    show();
    EXPECT_EQ(variables->tableView().rowHeight(), 100);
}

TEST_F(VariablesTest, TheStatusLineAndEditing) {
    openWorkspace({{"a", {"1", "2"}, VariableType::Numeric}, {"b", {"x", "y"}, VariableType::Categorical}});
    show();
    EXPECT_EQ(driver->text("labelFileInfo"), statusLine::text(model()));
    EXPECT_NE(driver->text("labelFileInfo"), "");
    EXPECT_EQ(variables->title(), "Variables");
    // Edit puts both the controller and its table into editing and changes the button to Done.
    driver->tapText("Edit");
    host->drain();
    EXPECT_TRUE(variables->isEditing());
    EXPECT_TRUE(variables->tableView().isEditing());
    ASSERT_NE(driver->findByText("Done"), nullptr);
    driver->tap(variables->tableView().cellForRowAtIndexPath({0, 0})->viewWithIdentifier("editingDelete"));
    ASSERT_TRUE(driver->tap("deleteConfirmation"));
    host->drain();
    answerDelete("Delete");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"b"}));
    driver->tapText("Done");
    host->drain();
    EXPECT_FALSE(variables->tableView().isEditing());

    // A screen that hid the bar finds it again when the list leaves.
    nav->setNavigationBarHidden(true, false);
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    host->drain();
    // Hiding the bar and then pushing another screen leaves the bar shown.
    EXPECT_FALSE(nav->isNavigationBarHidden());
}

} // namespace
