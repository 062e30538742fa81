// The one-column filter editor through the driver on real workspaces: operators per type, the first
// operator, the condition in words, Apply's validity, the level suggestions, Apply and Clear.
#include "FilterFixture.h"

#include "tests/RenderChecks.h"

namespace {

// Fixture whose workspace has one column of each variable type, so every editor variant can be
// opened from the same data.
class WhereColumnTest : public FilterScreenTest {
  protected:
    void SetUp() override {
        FilterScreenTest::SetUp();
        // Name holds eight values but seven distinct levels, because "Dan" appears twice; its
        // mixed case and its non-ASCII first letter let the tests check level order and
        // case-insensitive matching.
        openWorkspace({{"Age", {"30", "41", "25"}, VariableType::Numeric},
                       {"Visit", {"3 May 2021", "4 May 2021"}, VariableType::Date},
                       {"Name",
                        {"Anna", "Dan", "bob", "Jan", "ANDY", "Ånon", "Dan", "brand"},
                        VariableType::Categorical},
                       {"Smoker", {"yes", "no"}, VariableType::Binary},
                       {"Notes", {"a"}, VariableType::Unknown}});
    }

    // Replaced by each call to open; the tests read the operator, field and levels from whichever
    // editor was opened last.
    std::shared_ptr<WhereColumnViewController> editor;
    std::shared_ptr<ui::NavigationController> nav;
    // Records each result the editor sends on Apply or Clear; open never empties it, so a test
    // that sends more than once reads the last entry.
    RecordingWhereDelegate delegate;

    // The editor for a column, in a popover from the harness button, as the Browse screen shows it.
    void open(const std::string& column, std::optional<uint64_t> op = std::nullopt,
              std::optional<std::string> matches = std::nullopt, std::set<std::string> levels = {}) {
        // The harness is made only when none exists, so a test that builds its own harness first
        // (for example to set a background) keeps it.
        if (!host)
            makeHarness();
        // An editor still shown from an earlier call is dismissed without animation and the host
        // drained, so each call starts with nothing presented on the harness.
        if (harness->presentedViewController()) {
            harness->dismissViewController(false);
            host->drain();
        }
        // A fresh editor each time; the column, operator, constant and levels are all set before
        // it is presented.
        editor = std::make_shared<WhereColumnViewController>();
        editor->setModel(&model());
        editor->setColumn(columnNamed(column));
        editor->setOpType(op);
        editor->setMatches(std::move(matches));
        editor->setMatchMultiple(std::move(levels));
        editor->setDelegate(&delegate);
        // The 320 by 300 size given here is what the first test expects back as the editor's
        // preferred content size.
        nav = present(editor, {320, 300});
    }
    // Looked up by its identifier on every call and dereferenced unchecked, so an editor must be
    // on screen.
    ui::SegmentedControl& segments() { return *driver->find<ui::SegmentedControl>("segmentOperator"); }
    std::vector<std::string> segmentTitles() {
        std::vector<std::string> out;
        for (size_t i = 0; i < segments().numberOfSegments(); ++i)
            out.push_back(segments().titleForSegmentAtIndex(i));
        return out;
    }
    // Taps the centre of the segment with the given title, converted into the window coordinates
    // that tapAt takes; a title not offered records a failure but lets the test go on.
    void tapSegment(const std::string& title) {
        for (size_t i = 0; i < segments().numberOfSegments(); ++i)
            if (segments().titleForSegmentAtIndex(i) == title) {
                ui::Rect r = segments().convertRectToView(segments().rectForSegment(i), nullptr);
                driver->tapAt({r.midX(), r.midY()});
                return;
            }
        ADD_FAILURE() << "no segment " << title;
    }
    // Types into the field and ends editing with a tap beside it, as a user leaves a field.
    void enter(const std::string& text) {
        // Removes as many characters as the field's text currently holds before typing, so the
        // typed text replaces any earlier constant instead of adding to it.
        auto& field = editor->fieldConstant();
        driver->tap(&field);
        driver->deleteBackward(int(field.text().size()));
        driver->type(text);
        tapOutside();
    }
    // The tap lands 5 points in from the headline's right edge and 2 points below it, a spot away
    // from the field, so editing ends as it would for a user.
    void tapOutside() {
        ui::Rect headline =
            editor->viewHeadline().convertRectToView(editor->viewHeadline().bounds(), nullptr);
        driver->tapAt({headline.maxX() - 5, headline.maxY() + 2});
    }
    bool applyEnabled() { return driver->find<ui::Button>("buttonApply")->isEnabled(); }
};

TEST_F(WhereColumnTest, EachTypeOffersItsOperators) {
    struct Case {
        const char* column;
        std::vector<std::string> titles;
        const char* placeholder;
        ui::KeyboardType keyboard;
    };
    // One case per variable type: numbers and dates share the full comparison set, text adds
    // Contains, Binary offers only three operators, and Unknown offers none at all.
    const Case cases[] = {
        {"Age",
         {"=", ">", "≥", "<", "≤", "≠", "IN"},
         "Please enter a number",
         ui::KeyboardType::NumbersAndPunctuation},
        {"Visit",
         {"=", ">", "≥", "<", "≤", "≠", "IN"},
         "Please enter a date",
         ui::KeyboardType::NumbersAndPunctuation},
        {"Name", {"=", "Contains", "≠", "IN"}, "Please enter text to match", ui::KeyboardType::Default},
        {"Smoker", {"=", "≠", "IN"}, "Please enter text to match", ui::KeyboardType::Default},
        {"Notes", {}, "Please enter text to match", ui::KeyboardType::Default},
    };
    // The loop ends on the Notes case, so the checks after it run against the editor for the
    // Unknown column.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        open(c.column);
        EXPECT_EQ(editor->title(), "Filter");
        EXPECT_EQ(editor->preferredContentSize(), (ui::Size{320, 300}));
        EXPECT_EQ(driver->text("labelColumnSmall"), c.column);
        EXPECT_EQ(segmentTitles(), c.titles);
        EXPECT_EQ(editor->fieldConstant().placeholder(), c.placeholder);
        EXPECT_EQ(editor->fieldConstant().keyboardType(), c.keyboard);
        EXPECT_EQ(driver->text("buttonApply"), "Apply");
        EXPECT_EQ(driver->text("buttonClear"), "Clear");
    }
    // An Unknown column offers nothing to apply: no operator is taken for granted.
    EXPECT_EQ(segments().selectedSegmentIndex(), ui::SegmentedControl::NoSegment);
    EXPECT_EQ(editor->opType(), std::nullopt);
    EXPECT_EQ(driver->text("labelPredicate"), "No filter");
    // Typing a constant does not turn this into a condition, since no operator is chosen.
    enter("a");
    EXPECT_EQ(driver->text("labelPredicate"), "No filter");
    EXPECT_FALSE(applyEnabled());
    // Clear still removes the condition.
    driver->tapText("Clear");
    // Clear sends exactly one result naming the column's number, with no constant and no levels,
    // and closes the popover.
    ASSERT_EQ(delegate.received.size(), 1u);
    EXPECT_EQ(delegate.received[0].colNum, columnNamed("Notes")->num());
    EXPECT_EQ(delegate.received[0].constant, std::nullopt);
    EXPECT_TRUE(delegate.received[0].levels.empty());
    EXPECT_EQ(harness->presentedViewController(), nullptr);
}

TEST_F(WhereColumnTest, TheFirstOperatorOfferedUnlessOneIsGiven) {
    struct Case {
        const char* column;
        std::optional<uint64_t> given;
        int index;
        uint64_t op;
    };
    // A given operator selects its segment (Less is the fourth segment for numbers, IN the third
    // for Binary); one the column does not offer falls back to the first segment and Equal.
    const Case cases[] = {
        {"Name", std::nullopt, 0, FilterEqual},
        {"Age", FilterLess, 3, FilterLess},
        {"Age", FilterContains, 0, FilterEqual}, // not offered for numbers
        {"Smoker", FilterIn, 2, FilterIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        open(c.column, c.given);
        EXPECT_EQ(segments().selectedSegmentIndex(), c.index);
        EXPECT_EQ(editor->opType(), c.op);
    }
    // Choosing another segment changes the operator, and "IN" swaps the field for the levels button.
    open("Age", FilterLess, "30");
    EXPECT_TRUE(driver->find("buttonLevels") == nullptr);
    tapSegment("IN");
    EXPECT_EQ(editor->opType(), uint64_t(FilterIn));
    EXPECT_EQ(driver->find("fieldConstant"), nullptr);
    EXPECT_NE(driver->find("buttonLevels"), nullptr);
    tapSegment("≥");
    EXPECT_EQ(editor->opType(), uint64_t(FilterGreaterOrEqual));
    EXPECT_EQ(driver->text("labelPredicate"), "Browse filter: Age ≥ 30");
}

TEST_F(WhereColumnTest, TheConditionInWords) {
    // With no operator given, the first one is selected, yet the label says "No filter" because
    // there is no constant yet.
    open("Age");
    EXPECT_EQ(driver->text("labelPredicate"), "No filter");
    tapSegment(">");
    enter("30");
    EXPECT_EQ(driver->text("labelPredicate"), "Browse filter: Age > 30");
    // Levels read in code-point order, whatever order they were chosen in.
    open("Name", FilterIn, std::nullopt, {"b", "B", "a", "10", "9"});
    // By code point, digits sort before capitals and capitals before lower case, so "10" precedes
    // "9" and "B" precedes "a".
    EXPECT_EQ(driver->text("labelPredicate"), "Browse filter: Name IN 10, 9, B, a, b");
    open("Name", FilterIn);
    // IN with an empty set of levels is not a condition.
    EXPECT_EQ(driver->text("labelPredicate"), "No filter");
}

TEST_F(WhereColumnTest, ApplyIsEnabledOnlyForValuesTheColumnCanRead) {
    struct Case {
        const char* column;
        uint64_t op;
        std::optional<std::string> typed; // nothing: levels
        std::set<std::string> levels;
        bool enabled;
    };
    // An empty number is accepted; any date level that cannot be read disables Apply; IN with no
    // levels is accepted; Contains takes any text.
    const Case cases[] = {
        {"Age", FilterGreater, "", {}, true},
        {"Age", FilterGreater, "30", {}, true},
        {"Age", FilterGreater, "abc", {}, false},
        {"Visit", FilterLess, "3 May 2021", {}, true},
        {"Visit", FilterLess, "soon", {}, false},
        {"Visit", FilterIn, std::nullopt, {"3 May 2021", "soon"}, false},
        {"Visit", FilterIn, std::nullopt, {"3 May 2021"}, true},
        {"Age", FilterIn, std::nullopt, {}, true},
        {"Age", FilterIn, std::nullopt, {"30", "x"}, false},
        {"Name", FilterContains, "abc", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed.value_or("(levels)"));
        // The levels are handed to the editor when it opens, and any text is typed only
        // afterwards.
        open(c.column, c.op, std::nullopt, c.levels);
        if (c.typed)
            enter(*c.typed);
        EXPECT_EQ(applyEnabled(), c.enabled);
    }
    // Applying the empty constant sends it as such: an empty text, not no constant.
    open("Age", FilterGreater);
    enter("");
    driver->tapText("Apply");
    ASSERT_FALSE(delegate.received.empty());
    // The constant arrives as an empty string, not std::nullopt.
    EXPECT_EQ(delegate.received.back().constant, std::string());
    EXPECT_EQ(delegate.received.back().op, uint64_t(FilterGreater));
}

TEST_F(WhereColumnTest, NumbersFollowTheWorkspaceDecimalSeparator) {
    // A second workspace in which the decimal separator is set to a comma in its metadata, and the
    // store is then opened again before the editor is shown.
    openWorkspace({{"Dose", {"3,5", "4,25"}, VariableType::Numeric}}, "Comma.ov");
    model().setMetadataValue(",", "decimalSeparator");
    model().openStore(path("Comma.ov"));
    open("Dose", FilterEqual);
    enter("3,5");
    EXPECT_TRUE(applyEnabled());
    // A second separator makes the text unreadable as a number.
    enter("3.5.1");
    EXPECT_FALSE(applyEnabled());
}

TEST_F(WhereColumnTest, SuggestionsAreTheLevelsThatContainTheTypedText) {
    open("Name");
    auto& field = editor->fieldConstant();
    driver->tap(&field);
    // The suggestion list is filled after editing begins, so the test waits for it to settle
    // before reading its cells.
    settleSuggestions(field);
    // Editing begins with every level, in code-point order and unsorted by the field.
    EXPECT_EQ(cellTexts(field.autoCompleteTableView()),
              (std::vector<std::string>{"ANDY", "Anna", "Dan", "Jan", "bob", "brand", "Ånon"}));
    // Matching ignores case: "ANDY" stays while "bob" and "Ånon" drop out, and the kept levels
    // stay in code-point order.
    driver->type("an");
    settleSuggestions(field);
    EXPECT_EQ(cellTexts(field.autoCompleteTableView()),
              (std::vector<std::string>{"ANDY", "Anna", "Dan", "Jan", "brand"}));
    EXPECT_EQ(field.autoCompleteRowHeight(), 25);
    EXPECT_EQ(field.autoCompleteTableBorderColor(), ui::Color::black().withAlpha(0.25));
    // Picking one sets the text and ends editing; Apply sends the picked text.
    ui::TableView& table = field.autoCompleteTableView();
    // Row 2 of the filtered list is "Dan"; it is scrolled into view and the host drained so its
    // cell exists before the tap.
    table.scrollToRowAtIndexPath({0, 2}, ui::TableViewScrollPosition::None, false);
    host->drain();
    driver->tap(table.cellForRowAtIndexPath({0, 2}));
    EXPECT_EQ(field.text(), "Dan");
    EXPECT_FALSE(field.isFirstResponder());
    // No operator was given, so the first one, "=", is in the predicate.
    EXPECT_EQ(driver->text("labelPredicate"), "Browse filter: Name = Dan");
    driver->tapText("Apply");
    ASSERT_EQ(delegate.received.size(), 1u);
    EXPECT_EQ(delegate.received[0].constant, std::string("Dan"));
    EXPECT_EQ(delegate.received[0].op, uint64_t(FilterEqual));
    EXPECT_EQ(delegate.received[0].colNum, columnNamed("Name")->num());
    // The popover is closed.
    EXPECT_EQ(harness->presentedViewController(), nullptr);
}

TEST_F(WhereColumnTest, ClearSendsNoConstantAndNoLevels) {
    // Levels are already set, yet Clear still sends none.
    open("Name", FilterIn, std::nullopt, {"Dan"});
    driver->tapText("Clear");
    ASSERT_EQ(delegate.received.size(), 1u);
    EXPECT_EQ(delegate.received[0].constant, std::nullopt);
    EXPECT_TRUE(delegate.received[0].levels.empty());
    EXPECT_EQ(harness->presentedViewController(), nullptr);
}

TEST_F(WhereColumnTest, LevelsChosenFromTheListComeBackToTheEditor) {
    open("Name", FilterIn);
    // The chooser is pushed onto the same navigation controller that holds the editor.
    driver->tapText("Choose levels...");
    auto* chooser = dynamic_cast<ColumnLevelChooser*>(nav->topViewController());
    ASSERT_NE(chooser, nullptr);
    // The chooser loads its levels asynchronously; seven are expected, because the duplicate "Dan"
    // counts once.
    ASSERT_TRUE(runUntil([&] { return chooser->levels().size() == 7; }));
    host->drain();
    // In the chooser's code-point order, row 2 is "Dan" and row 0 is "ANDY"; they are tapped out
    // of order to show the result comes back sorted.
    for (int row : {2, 0})
        driver->tap(chooser->tableView().cellForRowAtIndexPath({0, row}));
    driver->tapText("Done");
    EXPECT_EQ(nav->topViewController(), editor.get());
    EXPECT_EQ(editor->matchMultiple(), (std::set<std::string>{"ANDY", "Dan"}));
    EXPECT_EQ(driver->text("labelPredicate"), "Browse filter: Name IN ANDY, Dan");
    driver->tapText("Apply");
    ASSERT_EQ(delegate.received.size(), 1u);
    // The levels are sent as a vector sorted by code point.
    EXPECT_EQ(delegate.received[0].levels, (std::vector<std::string>{"ANDY", "Dan"}));
}

TEST_F(WhereColumnTest, ThePopoverArrowPointsAtTheButton) {
    // The harness is made here, so open reuses the one whose background is set below.
    makeHarness();
    // A dark screen behind, so the arrow in the popover's white stands out.
    harness->view().setBackgroundColor(ui::Color{0.45, 0.55, 0.65, 1});
    open("Age", FilterGreater, "30");
    host->drain();
    ui::View* arrow = driver->find("popoverArrow");
    ASSERT_NE(arrow, nullptr);
    ui::Rect a = arrow->convertRectToView(arrow->bounds(), nullptr);
    ui::Rect b = filterButton->convertRectToView(filterButton->bounds(), nullptr);
    // The arrow is centred on the button and starts exactly at the button's bottom edge.
    EXPECT_DOUBLE_EQ(a.midX(), b.midX());
    EXPECT_DOUBLE_EQ(a.minY(), b.maxY());
    // The button, the arrow and the top of the popover: small enough that a missing arrow shows.
    gfx::Image shot = driver->screenshot().cropped({b.midX() - 80, b.minY() - 8, 160, 80});
    EXPECT_TRUE(renderChecks::matchesGolden(shot, "tests/fixtures/ui/where-column-popover.png"));
}

} // namespace
