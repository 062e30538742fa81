// The autocomplete field on the headless host's virtual clock: the fetch cycle, the drop-down's size,
// place and style, the two-font cells, selection, and the keyboard-accessory flag that stays off.
#include "controls/MLPAutoCompleteTextField.h"
#include "platform/foundation/Log.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

using namespace ui;

// Answers the synchronous form with a fixed list and records what it was asked.
struct ListSource : MLPAutoCompleteTextFieldDataSource {
    // The source answers on the fetch queue's thread while the test calls set and questions, so
    // every access to list and asked takes this lock.
    std::mutex mutex;
    std::vector<std::string> list;
    // The strings the field asked about, one entry per fetch, in order.
    std::vector<std::string> asked;
    bool
    autoCompleteTextFieldPossibleCompletionsForString(MLPAutoCompleteTextField&, const std::string& string,
                                                      std::optional<AutoCompleteSuggestions>& out) override {
        std::lock_guard lock(mutex);
        asked.push_back(string);
        // Each call answers with a copy of the current list, so a set() between fetches changes
        // only later answers.
        out = AutoCompleteSuggestions(list.begin(), list.end());
        return true;
    }
    void set(std::vector<std::string> l) {
        std::lock_guard lock(mutex);
        list = std::move(l);
    }
    // Returns a copy taken under the lock, so the caller never reads asked while a fetch appends
    // to it.
    std::vector<std::string> questions() {
        std::lock_guard lock(mutex);
        return asked;
    }
};

struct Listener : MLPAutoCompleteTextFieldDelegate {
    // nullopt stands for a delegate that does not implement the style question; false declines it,
    // as the border-style test shows.
    std::optional<bool> styleAnswer;
    int willShow = 0;
    std::vector<std::pair<std::string, int>> selected;
    std::optional<bool> autoCompleteTextFieldShouldStyleAutoCompleteTableView(MLPAutoCompleteTextField&,
                                                                              TableView&,
                                                                              TextBorderStyle) override {
        return styleAnswer;
    }
    bool autoCompleteTextFieldWillShowAutoCompleteTableView(MLPAutoCompleteTextField&, TableView&) override {
        ++willShow;
        return true;
    }
    bool autoCompleteTextFieldDidSelectAutoCompleteString(MLPAutoCompleteTextField& field,
                                                          const std::string& string,
                                                          const MLPAutoCompletionObject*,
                                                          IndexPath ip) override {
        // Records the string and row in order; the selection test expects {"north", 1}.
        selected.emplace_back(string, ip.row);
        // Told before editing ends.
        EXPECT_TRUE(field.isFirstResponder());
        return true;
    }
};

class AutoCompleteField : public ::testing::Test {
  protected:
    host::HeadlessHost host;
    // Drives taps and typing through the host's window, on the host's virtual clock.
    Driver driver{host.window(), host};
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>();
    std::shared_ptr<MLPAutoCompleteTextField> field;
    std::shared_ptr<Button> other;

    void SetUp() override {
        host.window().setRootViewController(root);
        root->view().setFrame(host.window().bounds());
        // The field spans x 100 to 300 and y 100 to 130; the drop-down frames checked below follow
        // from these numbers.
        field = View::make<MLPAutoCompleteTextField>(Rect{100, 100, 200, 30});
        field->setIdentifier("field");
        field->setAutoCompleteDataSource(source);
        root->view().addSubview(field);
        // Something in front of the field, to show that the field comes to the front when its list opens.
        other = std::make_shared<Button>(Rect{600, 100, 80, 30});
        root->view().addSubview(other);
    }

    // Types, lets the quiet time pass and waits for the answer to reach the list.
    void typeAndSettle(const std::string& text) {
        // 0.2 s of virtual time exceeds the quiet period, which the burst test places above 0.05 s
        // and at most 0.15 s after the last key.
        driver.typeInto(field.get(), text);
        host.advance(0.2);
        settle();
    }
    void settle() {
        // The fetch and sort run on their queues; their answers come back through the main queue.
        for (int i = 0; i < 3; ++i) {
            field->autoCompleteFetchQueue().waitUntilAllOperationsAreFinished();
            field->autoCompleteSortQueue().waitUntilAllOperationsAreFinished();
            host.drain();
        }
    }
    // The list counts as shown only while it is a sibling of the field; hiding or closing it takes
    // it out of the field's superview.
    bool listShown() const { return field->autoCompleteTableView().superview() == field->superview(); }
};

// Keys come at 0, 0.03 and 0.06 s; 0.05 s after the last one nothing has been asked, and 0.15 s
// after it one question arrives with the whole text "abc".
TEST_F(AutoCompleteField, ABurstOfTypingFetchesOnceForTheWholeText) {
    source->set({"abc"});
    driver.typeInto(field.get(), "a");
    host.advance(0.03);
    driver.type("b");
    host.advance(0.03);
    driver.type("c");
    host.advance(0.05);
    settle();
    EXPECT_TRUE(source->questions().empty());
    host.advance(0.1);
    settle();
    EXPECT_EQ(source->questions(), (std::vector<std::string>{"abc"}));
    // Only the prefixes are checked, so the queue names may carry any suffix.
    EXPECT_TRUE(field->autoCompleteFetchQueueName().starts_with("Fetch Queue "));
    EXPECT_TRUE(field->autoCompleteSortQueueName().starts_with("Autocomplete Queue "));
}

TEST_F(AutoCompleteField, TheDropDownIsSizedByItsRowsAndSitsJustBelowTheField) {
    field->setBorderStyle(TextBorderStyle::Line);
    struct Case {
        int suggestions;
        double height;
    };
    // Below the maximum of 3 rows n x 40; from it 2.5 rows.
    for (Case c : {Case{5, 100}, Case{2, 80}, Case{3, 100}, Case{1, 40}}) {
        SCOPED_TRACE(c.suggestions);
        std::vector<std::string> list;
        list.reserve(static_cast<std::size_t>(c.suggestions));
        for (int i = 0; i < c.suggestions; ++i)
            list.push_back("x" + std::to_string(i));
        source->set(list);
        typeAndSettle("x");
        ASSERT_TRUE(listShown());
        // x 101 and width 198 inset the list by 1 on each side of the field (100, 200); y 130 is
        // the field's bottom edge, since the line style's origin offset is (0, 0).
        EXPECT_EQ(field->autoCompleteTableView().frame(), (Rect{101, 130, 198, c.height}));
        const auto& subs = root->view().subviews();
        auto fieldAt = std::find(subs.begin(), subs.end(), field);
        ASSERT_NE(fieldAt, subs.end());
        // The field is now the front subview, and the list sits directly behind it.
        EXPECT_EQ(fieldAt + 1, subs.end()); // brought to the front
        EXPECT_EQ(fieldAt[-1].get(), &field->autoCompleteTableView());
        // Deleting the typed "x" empties the field, so the next case types "x" into an empty field
        // again.
        driver.deleteBackward();
    }
}

TEST_F(AutoCompleteField, NoSuggestionsCloseTheListAndRestoreTheShadow) {
    field->layer().setShadowOffset({2, 2});
    source->set({"one", "two"});
    typeAndSettle("o");
    ASSERT_TRUE(listShown());
    // While the list is open, the field's shadow becomes opacity 0.35 with offset (0, 1); closing
    // the list sets opacity 0 and restores the earlier (2, 2) offset.
    EXPECT_DOUBLE_EQ(field->layer().shadowOpacity(), 0.35);
    EXPECT_EQ(field->layer().shadowOffset(), (Size{0, 1}));
    source->set({});
    typeAndSettle("x");
    EXPECT_FALSE(listShown());
    EXPECT_DOUBLE_EQ(field->layer().shadowOpacity(), 0);
    EXPECT_EQ(field->layer().shadowOffset(), (Size{2, 2}));
}

TEST_F(AutoCompleteField, TheTypedPartIsRegularAndTheRestBold) {
    source->set({"Alpha Beta", "Gamma"});
    // "al" matches "Al" regardless of case, so the cell has two runs: the matched "Al" in the
    // regular 13-point system font, then "pha Beta" in bold.
    typeAndSettle("al");
    TableViewCell* cell = field->autoCompleteTableView().cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    const auto& rich = cell->textLabel().attributedText();
    ASSERT_TRUE(rich);
    ASSERT_EQ(rich->items().size(), 2u);
    EXPECT_EQ(rich->items()[0].run.text, "Al");
    EXPECT_EQ(rich->items()[0].run.attributes.family, gfx::Font::system(13).name());
    EXPECT_EQ(rich->items()[1].run.text, "pha Beta");
    EXPECT_EQ(rich->items()[1].run.attributes.family, gfx::Font::boldSystem(13).name());
    EXPECT_EQ(rich->items()[1].run.attributes.size, 13);
    // Without the typed text inside, the whole suggestion keeps the bold base.
    gfx::RichText gamma = field->boldedString("Gamma", "al", Color::black());
    ASSERT_EQ(gamma.items().size(), 1u);
    EXPECT_EQ(gamma.items()[0].run.attributes.family, gfx::Font::boldSystem(13).name());
    // With the reverse effect, the match becomes the bold part: "BET" finds "Bet", which gives
    // three runs — before, match, after — with the match in bold.
    field->setReverseAutoCompleteSuggestionsBoldEffect(true);
    gfx::RichText reversed = field->boldedString("Alpha Beta", "BET", Color::black());
    ASSERT_EQ(reversed.items().size(), 3u);
    EXPECT_EQ(reversed.items()[1].run.text, "Bet");
    EXPECT_EQ(reversed.items()[1].run.attributes.family, gfx::Font::boldSystem(13).name());
}

TEST_F(AutoCompleteField, EachBorderStyleStylesTheList) {
    // Colour components are in the 0 to 1 range, so the byte values are divided by 255.
    const Color lightBlue{181 / 255.0, 204 / 255.0, 1, 1}, blue{23 / 255.0, 119 / 255.0, 206 / 255.0, 1};
    struct Case {
        TextBorderStyle style;
        double radius;
        Size offset;
        double topInset;
        Color border;
    };
    // A new field starts in the "none" style, so its border and cell text colour are what the styles that
    // leave them unchanged keep.
    const Case cases[] = {
        {TextBorderStyle::Line, 0, {0, 0}, 0, Color::black().withAlpha(0.5)},
        {TextBorderStyle::Bezel, 0, {0, 0}, 0, Color::black().withAlpha(0.5)},
        {TextBorderStyle::None, 8, {0, 7}, 0, lightBlue},
        {TextBorderStyle::RoundedRect, 8, {0, -18}, 18, lightBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        // Each case builds a fresh field, so no case inherits styling from an earlier one.
        auto f = View::make<MLPAutoCompleteTextField>(Rect{0, 0, 200, 30});
        f->setBorderStyle(c.style);
        // Line and Bezel give radius 0 and no offset; None gives radius 8 and offset (0, 7);
        // RoundedRect gives radius 8 and shifts the list up by 18, with matching top insets of 18.
        EXPECT_EQ(f->autoCompleteTableCornerRadius(), c.radius);
        EXPECT_EQ(f->autoCompleteTableOriginOffset(), c.offset);
        EXPECT_EQ(f->autoCompleteContentInsets().top, c.topInset);
        EXPECT_EQ(f->autoCompleteTableView().contentInset().top, c.topInset);
        EXPECT_EQ(f->autoCompleteScrollIndicatorInsets().top, c.topInset);
        EXPECT_EQ(f->autoCompleteTableBorderWidth(), 1);
        EXPECT_EQ(f->autoCompleteTableBorderColor(), c.border);
        EXPECT_EQ(f->autoCompleteTableCellTextColor(), blue);
        // A field without a background colour gives the list none either.
        EXPECT_EQ(f->autoCompleteTableBackgroundColor(), std::nullopt);
    }
    // The clear colour gives a white list, any other colour its own; each change restyles.
    auto f = View::make<MLPAutoCompleteTextField>(Rect{0, 0, 200, 30});
    // The clear colour gives a white list; the next setter shows that any other colour is used as
    // it is.
    f->setBackgroundColor(Color::clear());
    EXPECT_EQ(f->autoCompleteTableBackgroundColor(), Color::white());
    f->setBackgroundColor(Color{1, 0.9, 0.8, 1});
    EXPECT_EQ(f->autoCompleteTableBackgroundColor(), (Color{1, 0.9, 0.8, 1}));
    // A delegate that declines keeps the list as it is.
    Listener listener;
    listener.styleAnswer = false;
    f->setAutoCompleteDelegate(&listener);
    // f is still in the None style with radius 8; because the delegate declines, switching to Line
    // leaves the radius at 8.
    f->setBorderStyle(TextBorderStyle::Line);
    EXPECT_EQ(f->autoCompleteTableCornerRadius(), 8);
    listener.styleAnswer = std::nullopt; // not implemented: styled as usual
    f->setBorderStyle(TextBorderStyle::Line);
    // With no answer from the delegate, the Line style applies as usual and the radius becomes 0.
    EXPECT_EQ(f->autoCompleteTableCornerRadius(), 0);
}

TEST_F(AutoCompleteField, SelectingASuggestionSetsTheTextTellsTheDelegateAndEndsEditing) {
    Listener listener;
    field->setAutoCompleteDelegate(&listener);
    std::vector<std::string> ended;
    // Records the field's text each time editing ends; the test expects this exactly once, with
    // the chosen text.
    field->addTarget(EditingDidEnd, [&](Control& c) { ended.push_back(static_cast<TextField&>(c).text()); });
    source->set({"north", "south"});
    typeAndSettle("s");
    ASSERT_TRUE(listShown());
    EXPECT_EQ(listener.willShow, 1);
    // Sorted: "south" starts with the typed text.
    TableViewCell* cell = field->autoCompleteTableView().cellForRowAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel().text(), "north");
    driver.tap(cell);
    EXPECT_EQ(field->text(), "north");
    // The Listener also checks, inside the callback, that the field was still first responder when
    // it was told.
    EXPECT_EQ(listener.selected, (std::vector<std::pair<std::string, int>>{{"north", 1}}));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(listShown());
    EXPECT_EQ(ended, std::vector<std::string>{"north"});
}

TEST_F(AutoCompleteField, SuggestionsOnBeginEditingAndWithoutSorting) {
    field->setShowAutoCompleteTableWhenEditingBegins(true);
    field->setSortAutoCompleteSuggestionsByClosestMatch(false);
    source->set({"zz", "ab"});
    driver.tap(field.get());
    settle();
    ASSERT_TRUE(listShown());
    // The fetch runs for the empty text on the tap alone, with no virtual time advanced, so no
    // quiet period is waited for here.
    EXPECT_EQ(source->questions(), std::vector<std::string>{""});
    // With sorting off, the source's order is kept, so "zz" stays ahead of "ab".
    EXPECT_EQ(field->autoCompleteTableView().cellForRowAtIndexPath({0, 0})->textLabel().text(), "zz");
    // Hiding the list closes it; a tap elsewhere that ends editing closes it too.
    field->setAutoCompleteTableViewHidden(true);
    EXPECT_FALSE(listShown());
    field->setAutoCompleteTableViewHidden(false);
    EXPECT_TRUE(listShown());
    // Ending editing closes the list even though hidden was set back to false.
    field->resignFirstResponder();
    EXPECT_FALSE(listShown());
}

TEST_F(AutoCompleteField, WithoutASourceTheOldSuggestionsStay) {
    source->set({"kept"});
    typeAndSettle("k");
    ASSERT_EQ(field->autoCompleteSuggestions().size(), 1u);
    // Releasing the fixture's pointer: after "e" is typed, the one suggestion from "k" is still
    // present and the list is still shown.
    source.reset();
    typeAndSettle("e");
    EXPECT_EQ(field->autoCompleteSuggestions().size(), 1u);
    EXPECT_TRUE(listShown());
}

TEST_F(AutoCompleteField, TheKeyboardAccessoryFlagStaysOffAndLogsOnce) {
    // Collects the log lines written while it exists; setting the flag writes exactly one.
    foundation::LogCapture log;
    field->setAutoCompleteTableAppearsAsKeyboardAccessory(true);
    EXPECT_FALSE(field->autoCompleteTableAppearsAsKeyboardAccessory());
    EXPECT_EQ(log.lines().size(), 1u);
    source->set({"drop"});
    typeAndSettle("d");
    // With the flag left off, the suggestions still open as the usual drop-down list.
    EXPECT_TRUE(listShown());
}

} // namespace
