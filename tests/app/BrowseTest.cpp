// The Browse screen on real workspace files, driven as a user would: the grid's counts, identifiers and
// labels, edit mode with Return, renaming and the recomputation at Done, rows and columns added, the
// end of the app in edit mode, a failing fetch, the variable limit, the help tip and the keyboard.
#include "BrowseFixture.h"
#include "ProgramChild.h"
#include "WorkspaceFile.h"
#include "app/HelpTip.h"

#include "controls/CMPopTipView.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextView.h"
#include "program/OvridaAppDelegate.h"

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using ui::IndexPath;

// Three variables of two rows each, one of each type. The grid shows them as a header section and
// two row sections, with Age, Sex and Town in items 1 to 3 after the row-number item.
const std::vector<ColumnSpec> kThreeByTwo = {
    {"Age", {"34", "51"}, VariableType::Numeric},
    {"Sex", {"f", "m"}, VariableType::Binary},
    {"Town", {"Ely", "Ware"}, VariableType::Categorical},
};

// Reads the whole file as raw bytes, so a test can compare it before and after an action and see
// that nothing was written.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One value of the stored file, read past every context of the process.
std::optional<std::string> storedValue(const std::string& file, const std::string& sql) {
    // A new read-only connection of its own sees only what is committed to the file on disk, not
    // what the app still holds in memory.
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    // Yields nothing if the file cannot be opened, the query does not prepare, no row comes back
    // or the first column is NULL. The tests rely on the last case to see cleared statistics.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // A statement that failed to prepare is null, and finalizing a null statement is harmless.
        sqlite3_finalize(st);
    }
    // Closed whether or not the open succeeded, as SQLite may hand back a handle even on failure;
    // closing null does nothing.
    sqlite3_close(db);
    return out;
}

TEST_F(BrowseTest, TheGridHasARowPerFetchedRowAndEditModeAddsTheAddItems) {
    openWorkspace(kThreeByTwo);
    show();
    struct Case {
        bool editing;
        int sections;
        std::vector<int> items; // per section
        std::vector<std::vector<std::string>> identifiers;
    };
    // Browsing has a header section plus one section per row, each with the row-number item and
    // three value items. Editing adds an add-column item to the header (5 items) and a last
    // section holding only the add-row item, so 3 sections become 4.
    const Case cases[] = {
        {false,
         3,
         {4, 4, 4},
         {{"RowHeader", "ColHeader", "ColHeader", "ColHeader"},
          {"RowHeader", "Data", "Data", "Data"},
          {"RowHeader", "Data", "Data", "Data"}}},
        {true,
         4,
         {5, 4, 4, 1},
         {{"RowHeader", "EditColumn", "EditColumn", "EditColumn", "AddColumn"},
          {"RowHeader", "EditData", "EditData", "EditData"},
          {"RowHeader", "EditData", "EditData", "EditData"},
          {"AddRow"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editing ? "editing" : "browsing");
        // The second case enters edit mode after the first has been checked, so both cases run on
        // the same screen.
        if (c.editing)
            tapEdit();
        ASSERT_EQ(grid().numberOfSections(), c.sections);
        for (int s = 0; s < c.sections; ++s) {
            ASSERT_EQ(grid().numberOfItemsInSection(s), c.items[size_t(s)]) << s;
            for (int i = 0; i < c.items[size_t(s)]; ++i) {
                auto* cell = item(s, i);
                ASSERT_NE(cell, nullptr) << s << "," << i;
                EXPECT_EQ(cell->reuseIdentifier(), c.identifiers[size_t(s)][size_t(i)]) << s << "," << i;
                // Every item has the grey border.
                EXPECT_EQ(cell->layer().borderColor(), ui::Color::gray(0.8));
                EXPECT_EQ(cell->layer().borderWidth(), 2);
            }
        }
        // Section 0 is the header and item 0 the row number, so (2, 1) is Age in the second row,
        // "51", and (1, 3) is Town in the first, "Ely". The same texts hold in both modes.
        EXPECT_EQ(textAt(0, 0), "");
        EXPECT_EQ(textAt(1, 0), "1");
        EXPECT_EQ(textAt(2, 0), "2");
        EXPECT_EQ(textAt(0, 1), "Age");
        EXPECT_EQ(textAt(0, 3), "Town");
        EXPECT_EQ(textAt(2, 1), "51");
        EXPECT_EQ(textAt(1, 3), "Ely");
    }
    // Grid path and data index differ by the header section and the row-number item: grid item (2,
    // 3) is data row 1, column 2.
    auto* data = item<EditDataCell>(2, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->dataIndex(), (IndexPath{1, 2}));
    EXPECT_EQ(data->indexPath(), (IndexPath{2, 3}));
    auto* name = item<EditColumnCell>(0, 2);
    ASSERT_NE(name, nullptr);
    // Header item 2 is the second variable, Sex, so its column index is 1.
    EXPECT_EQ(name->columnIndex(), 1u);
}

TEST_F(BrowseTest, AFilterLeavesOnlyItsRowsAndAnUnsavedRowShowsAfterTheRefresh) {
    openWorkspace({{"n", {"1", "2", "3", "4", "5", "6"}, VariableType::Numeric},
                   {"even", {"no", "yes", "no", "no", "yes", "no"}, VariableType::Binary}});
    show();
    // Column 1 is "even" and only rows 2 and 5 say "yes", so a header and two sections remain,
    // each labelled by its own row number; n in the second of them is "5".
    browse->where(WhereClauseObj(1, FilterEqual, "yes"));
    host->drain();
    ASSERT_EQ(grid().numberOfSections(), 3);
    EXPECT_EQ(textAt(1, 0), "2");
    EXPECT_EQ(textAt(2, 0), "5");
    EXPECT_EQ(textAt(2, 1), "5");
    EXPECT_EQ(driver->text(&browse->labelFilter()), "Filters: even = yes");

    // With the filters cleared, an empty row added to the model without saving must appear after
    // the refresh as row 7, with an empty value, and be counted in the file information.
    browse->setWheres({});
    model().addEmptyRow();
    browse->refresh(false);
    host->drain();
    ASSERT_EQ(grid().numberOfSections(), 8);
    EXPECT_EQ(textAt(7, 0), "7");
    EXPECT_EQ(textAt(7, 1), "");
    EXPECT_NE(driver->text(&browse->labelFileInfo()).find("7 Observations"), std::string::npos);
    EXPECT_EQ(driver->text(&browse->labelFilter()), "No filter. Click filter icons in column headers");
}

TEST_F(BrowseTest, ReturnMovesTheEditingOnButNeverIntoTheAddItems) {
    openWorkspace(kThreeByTwo);
    show();
    tapEdit();
    struct Case {
        IndexPath from;                // section, item
        std::optional<IndexPath> next; // nothing: the editing ends
    };
    // The order Return follows: names left to right, then values row by row, skipping the
    // add-column item and stopping before the add-row section.
    const Case cases[] = {
        {{0, 1}, IndexPath{0, 2}},
        // The last name goes to the first value, never to the add-column item.
        {{0, 3}, IndexPath{1, 1}},
        {{1, 1}, IndexPath{1, 2}},
        // A row's last value goes to the next row's first.
        {{1, 3}, IndexPath{2, 1}},
        // The last value of the last row: the next section is the add-row one.
        {{2, 3}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.section) + "," + std::to_string(c.from.row));
        // Each case starts from a tap on the field, which must take the focus before Return is
        // pressed.
        ui::TextField* field = fieldAt(c.from.section, c.from.row);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(driver->tap(field), nullptr);
        ASSERT_TRUE(field->isFirstResponder());
        driver->pressReturn();
        // The first responder is read only once the host is idle, after the move Return starts.
        host->waitUntilIdle();
        ui::View* focused = host->window().firstResponder();
        if (!c.next) {
            EXPECT_EQ(focused, nullptr);
            continue;
        }
        EXPECT_EQ(focused, fieldAt(c.next->section, c.next->row));
        // Ending the editing clears the focus, so the next case starts from its own tap.
        host->window().endEditing(true);
    }
}

TEST_F(BrowseTest, ANameIsTakenUnlessEmptyOrAnyColumnsAndOnlyChangedValuesMarkTheirColumn) {
    openWorkspace(kThreeByTwo);
    show();
    tapEdit();
    struct Rename {
        const char* typed;
        const char* shown;
    };
    // Typed name and the name kept: an empty name and "Sex", another column's name, leave "Age";
    // typing "Age" again changes nothing; "Years" is taken and shown.
    const Rename renames[] = {{"", "Age"}, {"Sex", "Age"}, {"Age", "Age"}, {"Years", "Years"}};
    for (const auto& r : renames) {
        SCOPED_TRACE(r.typed);
        // Each rename ends the editing before the check, so the name is committed, not only typed.
        retype(0, 1, r.typed);
        host->window().endEditing(true);
        EXPECT_EQ(fieldAt(0, 1)->text(), r.shown);
        EXPECT_EQ(browse->columns()[0]->name(), r.shown);
    }
    // The refused "Sex" left the column that owns that name alone.
    EXPECT_EQ(browse->columns()[1]->name(), "Sex");

    // The same text back marks nothing; two different edits of one column mark it once.
    retype(1, 2, "f");
    host->window().endEditing(true);
    EXPECT_TRUE(browse->changedColumns().empty());
    // Row 1's Sex becomes "m" and row 2's becomes "f": two edits in different rows of one column,
    // so the set holds Sex's number once.
    retype(1, 2, "m");
    host->window().endEditing(true);
    retype(2, 2, "f");
    host->window().endEditing(true);
    EXPECT_EQ(browse->changedColumns(), (std::set<int64_t>{columnNamed("Sex")->num()}));
    EXPECT_EQ(textAt(1, 2), "m");
}

// A value typed or pasted into a number or date variable that its type cannot read is kept as entered, and
// told at once: the statistics will leave it out. A text variable reads every value; an empty one is a
// missing value.
TEST_F(BrowseTest, AValueItsNumberOrDateVariableCannotReadIsToldAndKeptAsEntered) {
    openWorkspace({{"Weight", {"70", "81.5"}, VariableType::Numeric},
                   {"Visit", {"2021-03-01", "2021-03-05"}, VariableType::Date},
                   {"Town", {"Ely", "Ware"}, VariableType::Categorical}});
    // With "." as the decimal separator, "5,1" is no number for Weight, while "72.5" is.
    model().setMetadataValue(".", "decimalSeparator");
    show();
    tapEdit();
    struct Typed {
        IndexPath at;
        const char* text;
        const char* message; // "" for no word
    };
    // One cell can be told and then accepted: (1, 1) fails with "5,1" and takes "72.5"; (2, 2)
    // fails with "soon" and takes a date. "5,1" in Town at (1, 3) is no fault for a text variable,
    // and an empty Weight at (2, 1) is a missing value, so neither raises an alert.
    const Typed typed[] = {
        {{1, 1},
         "5,1",
         "“5,1” in “Weight” cannot be read as a number with the decimal point “.”. It is kept as typed, but "
         "every statistic leaves it out."},
        {{1, 1}, "72.5", ""},
        {{2, 2},
         "soon",
         "“soon” in “Visit” cannot be read as a date. It is kept as typed, but every statistic leaves it "
         "out."},
        {{2, 2}, "2021-04-01", ""},
        {{1, 3}, "5,1", ""},
        {{2, 1}, "", ""},
    };
    // The alert, if any, is the frontmost controller presented over the tabs; the cast yields null
    // when nothing, or something else, is presented.
    auto asked = [&]() {
        return dynamic_cast<ui::AlertController*>(tabs->frontmostPresentedViewController());
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(std::string(t.text) + " at " + std::to_string(t.at.section) + "," +
                     std::to_string(t.at.row));
        retype(t.at.section, t.at.row, t.text);
        host->window().endEditing(true);
        host->drain();
        auto* alert = asked();
        if (!*t.message) {
            EXPECT_EQ(alert, nullptr);
        } else {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->title(), "Value Kept as Text");
            EXPECT_EQ(alert->message(), t.message);
            // Dismissing with OK keeps the next case from seeing this alert.
            ASSERT_TRUE(driver->tapText("OK"));
            host->drain();
        }
        // Told or not, the typed text stands both in the grid and in the stored column.
        EXPECT_EQ(textAt(t.at.section, t.at.row), t.text);
        // Grid item 1 is column 0 and grid section 1 is data row 0, hence the minus ones.
        const auto column = browse->columns()[size_t(t.at.row - 1)];
        EXPECT_EQ(texts(*column)[size_t(t.at.section - 1)], t.text);
    }

    // A paste is told once, counting what its variables cannot read.
    struct Pasted {
        const char* text;
        const char* title;
        const char* message;
    };
    // Each paste starts at row 1's Weight and overwrites from there. The first fills two rows and
    // counts "abc" in Weight and "later" in Visit, 2 values, naming the first. The second
    // overwrites row 1 with one unreadable date and gets the singular title. The third overwrites
    // row 1 again with readable values and raises nothing.
    const Pasted pasted[] = {
        {"abc\tlater\tx\n90\t2021-04-01\ty\n", "Values Kept as Text",
         "2 pasted values cannot be read as the numbers or dates of their variables, such as “abc” in "
         "“Weight”, which is not a number with the decimal point “.”. They are kept as pasted, but every "
         "statistic leaves them out."},
        {"65\tnever\n", "Value Kept as Text",
         "“never” in “Visit” cannot be read as a date. It is kept as pasted, but every statistic leaves it "
         "out."},
        {"66\t2021-05-01\tz\n", "", ""},
    };
    for (const auto& p : pasted) {
        SCOPED_TRACE(p.text);
        // Selecting grid cell (1, 1), row 1's Weight, sets where each paste begins.
        browse->selectCell({1, 1}, false);
        ASSERT_TRUE(browse->pasteText(p.text));
        host->drain();
        auto* alert = asked();
        if (!*p.title) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), p.title);
        EXPECT_EQ(alert->message(), p.message);
        ASSERT_TRUE(driver->tapText("OK"));
        host->drain();
    }
    // Row 1 holds the last paste and row 2 the first paste's second line; "72.5", typed earlier,
    // was overwritten.
    EXPECT_EQ(texts(*columnNamed("Weight")), (std::vector<std::string>{"66", "90"}));
    EXPECT_EQ(texts(*columnNamed("Visit")), (std::vector<std::string>{"2021-05-01", "2021-04-01"}));
}

TEST_F(BrowseTest, DoneRecomputesTheEditedColumnsInTheBackgroundAndKeepsAnOpenFieldsText) {
    openWorkspace({{"Age", {"34", "51", "27"}, VariableType::Numeric},
                   {"Town", {"Ely", "Ware", "Ely"}, VariableType::Categorical},
                   {"n", {"1", "2", "3"}, VariableType::Numeric}});
    show();
    std::vector<std::string> shown;
    // The hook collects each progress text shown while Done works, so the order of the
    // recomputation can be checked.
    browse->setProgressHook([&](const std::string& text) { shown.push_back(text); });
    tapEdit();
    // In edit mode only the second tab stays enabled, sharing is off and the title reads "Edit";
    // Done must restore all of these.
    EXPECT_EQ(tabsEnabled(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_FALSE(browse->shareButton().isEnabled());
    EXPECT_EQ(driver->text("navigationTitle"), "Edit");
    // Each word entered into the number variable is told as it is entered.
    auto told = [&](const std::string& word) {
        auto* alert = dynamic_cast<ui::AlertController*>(tabs->frontmostPresentedViewController());
        ASSERT_NE(alert, nullptr) << word;
        EXPECT_NE(alert->message().find("“" + word + "” in “Age”"), std::string::npos) << alert->message();
        ASSERT_TRUE(driver->tapText("OK"));
        host->drain();
    };
    // Numbers become three different words; the last is typed and left open when Done is tapped.
    retype(1, 1, "young");
    host->window().endEditing(true);
    told("young");
    retype(2, 1, "old");
    host->window().endEditing(true);
    told("old");
    retype(3, 1, "middle");
    host->window().endEditing(true);
    told("middle");
    // Town row 1, "Ely", becomes "Diss", a third level beside "Ely" and "Ware".
    retype(1, 2, "Diss");
    host->window().endEditing(true);
    // The 20 in row 2 of n stays in an open field. Done must take it, making n's maximum "20"
    // instead of "3".
    retype(2, 3, "20");
    tapDone();
    EXPECT_EQ(tabs->frontmostPresentedViewController(), nullptr);
    // Progress names each changed column after the heading, in column order, and no overlay is
    // left once Done returns.
    EXPECT_EQ(shown, (std::vector<std::string>{"Processing Changed Variables", "Age", "Town", "n"}));
    EXPECT_EQ(browse->overlay(), nullptr);
    EXPECT_EQ(tabsEnabled(), std::vector<bool>(5, true));
    EXPECT_TRUE(browse->shareButton().isEnabled());
    EXPECT_TRUE(browse->editButton().isEnabled());
    EXPECT_EQ(driver->text("navigationTitle"), "Browse");
    EXPECT_EQ(textAt(3, 1), "middle");
    EXPECT_EQ(textAt(2, 3), "20");

    // What the file holds once reopened.
    reopen(path("Test.ov"));
    auto age = columnNamed("Age");
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(texts(*age), (std::vector<std::string>{"young", "old", "middle"}));
    // Age, now all words, has a different type from n, which kept only numbers.
    EXPECT_EQ(age->type(), 1);
    EXPECT_EQ(age->obs(), 3);
    EXPECT_EQ(age->levels(), 3);
    EXPECT_EQ(age->obsNumeric(), 0);
    EXPECT_FALSE(age->mean());
    EXPECT_EQ(columnNamed("Town")->levels(), 3);
    EXPECT_EQ(columnNamed("n")->type(), 3);
    EXPECT_EQ(columnNamed("n")->max(), "20");
}

TEST_F(BrowseTest, AtTheEndOfTheAppEditsAreStoredAndTheEditedColumnsStatisticsCleared) {
    openWorkspace({{"Age", {"34", "51", "27"}, VariableType::Numeric},
                   {"Town", {"Ely", "Ware", "Ely"}, VariableType::Categorical}});
    const std::string file = path("Test.ov");
    show();
    // Outside edit mode nothing is written.
    const std::string before = fileBytes(file);
    browse->prepareForTermination();
    EXPECT_EQ(fileBytes(file), before);

    tapEdit();
    retype(1, 1, "40");
    host->window().endEditing(true);
    // This field is left open, so termination must commit its text along with the ended edit.
    retype(2, 1, "60"); // still open
    browse->prepareForTermination();
    // Rows 2 and 1 of column 0 are read straight from the file, and both edits are there.
    EXPECT_EQ(storedValue(file, "SELECT data FROM Cell WHERE rowNum = 2 AND colNum = 0"), "60");
    EXPECT_EQ(storedValue(file, "SELECT data FROM Cell WHERE rowNum = 1 AND colNum = 0"), "40");
    // Each cached statistic of the edited column is NULL in the file, which storedValue reports as
    // nothing.
    for (const char* attribute : {"obs", "obsNumeric", "levels", "mean", "min", "pc50"}) {
        SCOPED_TRACE(attribute);
        EXPECT_EQ(storedValue(file, std::string("SELECT ") + attribute + " FROM \"Column\" WHERE num = 0"),
                  std::nullopt);
    }
    // The type stays until a Done recomputes it; the other column keeps its statistics.
    EXPECT_EQ(storedValue(file, "SELECT type FROM \"Column\" WHERE num = 0"), "3");
    EXPECT_EQ(storedValue(file, "SELECT obs FROM \"Column\" WHERE num = 1"), "3");
    // The next use computes them again.
    auto age = columnNamed("Age");
    // Asking for the statistics computes them afresh: obs 3 and mean (40 + 60 + 27) / 3, about
    // 42.33. Obs is then stored again.
    const BasicStatsSummary stats = model().retrieveBasicStatsForColumn(*age);
    EXPECT_EQ(stats.obs, 3);
    EXPECT_EQ(stats.mean, (40.0 + 60 + 27) / 3);
    EXPECT_EQ(storedValue(file, "SELECT obs FROM \"Column\" WHERE num = 0"), "3");
}

TEST_F(BrowseTest, TheAddItemsAddARowAndAColumnUpToTheVariableLimit) {
    openWorkspace(kThreeByTwo);
    show();
    tapEdit();
    // In edit mode the add-row item is the only item of the last section, section 3 with two data
    // rows.
    auto* addRow = item<AddCell>(3, 0);
    ASSERT_NE(addRow, nullptr);
    driver->tap(&addRow->button());
    // The new row takes the next number, 3, and a section of its own before the add-row one.
    ASSERT_EQ(grid().numberOfSections(), 5);
    EXPECT_EQ(textAt(3, 0), "3");
    // The add-column item follows Age, Sex and Town at item 4. Tapping it puts Var4 there and
    // moves the add item to 5, so section 0 has 6 items.
    auto* addColumn = item<AddCell>(0, 4);
    ASSERT_NE(addColumn, nullptr);
    driver->tap(&addColumn->button());
    ASSERT_EQ(grid().numberOfItemsInSection(0), 6);
    EXPECT_EQ(textAt(0, 4), "Var4");
    // The new row has no value yet under the new column.
    EXPECT_EQ(textAt(3, 4), "");
    // Unsaved until Done.
    tapDone();
    // After Done the model counts the added row and column.
    EXPECT_EQ(model().countRows(), 3u);
    EXPECT_EQ(model().countColumns(), 4u);
}

TEST_F(BrowseTest, AtFiveHundredColumnsBothPlusesAreRefusedWithTheLimitAlert) {
    std::vector<ColumnSpec> wide;
    // 499 columns of one row each, one below the limit.
    wide.reserve(499);
    for (int k = 0; k < 499; ++k)
        wide.push_back({"c" + std::to_string(k), {"1"}, VariableType::Numeric});
    openWorkspace(wide);
    show();
    tapEdit();
    // At 499 one more is taken.
    browse->addColumn();
    host->drain();
    EXPECT_EQ(model().countColumns(), 500u);
    EXPECT_EQ(browse->presentedViewController(), nullptr);

    struct Plus {
        const char* where;
        std::function<void()> tap;
    };
    // The limit is kept at both places where a plus can be tapped.
    const Plus pluses[] = {
        {"grid",
         [&] {
             // Scrolling far right, clamped to the content, brings the last header items into
             // being. With 500 variables after the row-number item, the add item is item 501.
             grid().setContentOffset(grid().clampedOffset({1e7, 0}));
             auto* add = item<AddCell>(0, 501);
             ASSERT_NE(add, nullptr);
             driver->tap(&add->button());
         }},
        {"header strip",
         [&] {
             // The header strip has no row-number entry, so its 500 variables are rows 0 to 499
             // and the plus is in row 500. It must be visible to be tapped.
             browse->header().setHidden(false);
             ui::TableView& strip = browse->header().horizontalTableView();
             strip.scrollToRowAtIndexPath({0, 500}, ui::TableViewScrollPosition::None, false);
             host->drain();
             auto* cell = strip.cellForRowAtIndexPath({0, 500});
             ASSERT_NE(cell, nullptr);
             auto* plus = cell->contentView().viewWithTag(BrowseHeader::kAddButtonTag);
             ASSERT_NE(plus, nullptr);
             EXPECT_FALSE(plus->isHidden());
             driver->tap(plus);
         }},
    };
    for (const auto& p : pluses) {
        SCOPED_TRACE(p.where);
        p.tap();
        // Each tap must raise the limit alert, keep 500 columns and, after OK, leave nothing
        // presented.
        host->drain();
        EXPECT_EQ(driver->text("alertTitle"), "500 Variable Limit Reached");
        EXPECT_EQ(driver->text("alertMessage"),
                  "To make room for a new variable please delete an existing one.");
        driver->tapText("OK");
        host->drain();
        EXPECT_EQ(model().countColumns(), 500u);
        EXPECT_EQ(browse->presentedViewController(), nullptr);
    }
}

TEST_F(BrowseTest, AFailingFetchIsLoggedAndReportedOnceAndNoWorkspaceIsNoFailure) {
    // With no workspace open, the screen shows and no store error is counted.
    show();
    EXPECT_EQ(storeErrors, 0);
    openWorkspace(kThreeByTwo);
    browse->refresh(false);
    host->drain();
    ASSERT_EQ(grid().numberOfSections(), 3);
    // The cells' table goes from under the screen.
    sqlite3* db = nullptr;
    // A separate connection drops the table outside the app, so the next fetch must fail.
    ASSERT_EQ(sqlite3_open(path("Test.ov").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE CellRecords", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The capture is made before the refresh so it holds what the refresh logs.
    foundation::LogCapture log;
    browse->refresh(false);
    host->drain();
    // One refresh, one failure: the error is counted once and logged, and the grid keeps only its
    // header section.
    EXPECT_EQ(storeErrors, 1);
    EXPECT_TRUE(log.contains("Unresolved error "));
    EXPECT_EQ(grid().numberOfSections(), 1);
    storeErrors = 0;
}

// Counts the keyboard handler's runs.
struct CountingBrowse : BrowseViewController {
    using BrowseViewController::BrowseViewController;
    // Counts every run, then lets the base handler set the inset as usual.
    int keyboardCalls = 0;
    void updateBottomConstraintWithNotification(const foundation::Notification& n) override {
        ++keyboardCalls;
        BrowseViewController::updateBottomConstraintWithNotification(n);
    }
};

TEST_F(BrowseTest, TheKeyboardLeavesRoomUnderTheGridAndIsHeardOnceWhateverTheRefreshes) {
    openWorkspace(kThreeByTwo);
    makeHost();
    // The counting subclass is shown as the browse screen so its runs can be read.
    auto counting = std::make_shared<CountingBrowse>(launcher, mail);
    browse = counting;
    showInTab(browse);
    // Ten refreshes come before any keyboard news; if a refresh registered the handler again, one
    // post would run it more than once.
    for (int i = 0; i < 10; ++i)
        browse->refresh(false);
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The view's frame in window coordinates, for the expected inset.
    const ui::Rect view = browse->view().convertRectToView(browse->view().bounds(), nullptr);
    struct Case {
        const char* name;
        ui::Rect keyboard;
        double inset;
    };
    // A keyboard 300 high at the bottom of a 768-high window has its top at 468, so the inset is
    // how far the view's bottom reaches below that line. Hidden, its top is at 768 and nothing
    // overlaps.
    const Case cases[] = {
        {ui::KeyboardWillShowNotification.c_str(), {0, 768 - 300, 1024, 300}, view.maxY() - (768 - 300)},
        // A keyboard below the view leaves no room to make.
        {ui::KeyboardWillHideNotification.c_str(), {0, 768, 1024, 300}, 0},
    };
    int calls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        center.post(c.name, nullptr, ui::KeyboardNotificationInfo{c.keyboard, 0.25, 7}.userInfo());
        host->waitUntilIdle();
        // Each post runs the handler exactly once more.
        EXPECT_EQ(counting->keyboardCalls, ++calls);
        EXPECT_EQ(grid().contentInset().bottom, c.inset);
    }
}

TEST_F(BrowseTest, TheTipShowsOnTheFirstTwoAppearancesWithAWorkspaceOnly) {
    // Pushing another screen and popping it makes the browse screen disappear and appear again.
    auto reappear = [&] {
        nav->pushViewController(std::make_shared<ui::ViewController>(), false);
        host->drain();
        nav->popViewControllerAnimated(false);
        host->drain();
        host->drain();
    };
    show();
    // Without a workspace no tip appears, and nothing is counted as seen.
    EXPECT_EQ(browse->ptv(), nullptr);
    reappear();
    EXPECT_EQ(browse->ptv(), nullptr);
    EXPECT_EQ(timesSeenHelpKey("browse"), 0);

    openWorkspace(kThreeByTwo);
    // Appearances with a workspace: the first two show the tip, the third does not, and the seen
    // count stops at 2.
    const bool expected[] = {true, true, false};
    for (bool shown : expected) {
        reappear();
        ASSERT_EQ(browse->ptv() != nullptr, shown);
        if (shown) {
            EXPECT_EQ(browse->ptv()->message(), "Click to edit or enter data");
        }
    }
    EXPECT_EQ(timesSeenHelpKey("browse"), 2);

    // A shown tip goes when the screen disappears, and when the window changes size.
    resetTimesSeenHelp();
    // After the reset the tip shows again, so its dismissals can be checked.
    reappear();
    ASSERT_NE(browse->ptv(), nullptr);
    // Pushing over the screen makes it disappear, which removes the tip.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    host->drain();
    EXPECT_EQ(browse->ptv(), nullptr);
    // Popping back shows it again, as the seen count is still below two.
    nav->popViewControllerAnimated(false);
    host->drain();
    host->drain();
    ASSERT_NE(browse->ptv(), nullptr);
    // A change of window size removes it as well.
    host->window().transitionToSize({768, 1024});
    EXPECT_EQ(browse->ptv(), nullptr);
}

TEST_F(BrowseTest, AnInitialEditOpensInEditModeOnce) {
    openWorkspace({{"Var1", {""}, VariableType::Unknown}});
    makeHost();
    browse = std::make_shared<BrowseViewController>(launcher, mail);
    EXPECT_FALSE(browse->isInitialEdit());
    // The flag is set before the screen first appears.
    browse->setIsInitialEdit(true);
    showInTab(browse);
    // The first appearance enters edit mode and clears the flag, so a later appearance does not
    // enter it again.
    EXPECT_TRUE(browse->isEditing());
    EXPECT_FALSE(browse->isInitialEdit());
    // The header's Var1 is now an edit item.
    EXPECT_EQ(item(0, 1)->reuseIdentifier(), "EditColumn");
}

TEST_F(BrowseTest, TheFilterChangesOnlyForADifferentClauseAndColoursItsHeader) {
    openWorkspace({{"Age", {"34", "51", "27"}, VariableType::Numeric},
                   {"Town", {"Ely", "Ware", "Diss"}, VariableType::Categorical}});
    show();
    // Column numbers of Age and Town, as the filter keys them.
    const int64_t age = 0, town = 1;
    struct Step {
        const char* what;
        WhereClauseObj clause;
        bool refreshed;
        std::optional<WhereClauseObj> after; // Age's clause afterwards
    };
    const WhereClauseObj greater(age, FilterGreater, "30"), less(age, FilterLess, "30");
    const WhereClauseObj in(age, FilterIn, std::nullopt, {"34", "27"});
    // The same operator with the same constant, or the same IN levels in another order, change
    // nothing and keep the fetch. An empty constant, an empty level list or no constant remove
    // Age's clause; the removal is a change and refreshes.
    const Step steps[] = {
        {"a new clause", greater, true, greater},
        {"the same operator and constant", WhereClauseObj(age, FilterGreater, "30"), false, greater},
        {"another operator, the same constant", less, true, less},
        {"an empty constant", WhereClauseObj(age, FilterLess, ""), true, std::nullopt},
        {"levels", in, true, in},
        {"the same levels in another order", WhereClauseObj(age, FilterIn, std::nullopt, {"27", "34"}), false,
         in},
        {"no levels", WhereClauseObj(age, FilterIn, std::nullopt, {}), true, std::nullopt},
        {"a cleared condition", WhereClauseObj(age, FilterEqual, std::nullopt), true, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // A refresh shows as a new fetched results controller; the old pointer is kept only for
        // comparison.
        const auto* before = browse->fetchedResultsController();
        browse->where(step.clause);
        host->drain();
        EXPECT_EQ(browse->fetchedResultsController() != before, step.refreshed);
        auto it = browse->wheres().find(age);
        ASSERT_EQ(it != browse->wheres().end(), step.after.has_value());
        if (step.after) {
            EXPECT_EQ(it->second, *step.after);
        }
    }
    // A clause on another column stands beside; the label lists them by column, levels sorted.
    browse->where(in);
    browse->where(WhereClauseObj(town, FilterEqual, "Ely"));
    host->drain();
    EXPECT_EQ(driver->text(&browse->labelFilter()), "Filters: Age IN 27, 34 & Town = Ely");
    EXPECT_EQ(grid().numberOfSections(), 2);

    // Green with a clause, orange again once it is cleared: in the grid and in the header strip.
    const ui::Color green{136 / 255.0, 200 / 255.0, 77 / 255.0, 1}, orange{1.0, 0.8, 0.4, 1};
    // Age's header is grid item 1, after the row number, and row 0 of the header strip.
    auto colours = [&] {
        return std::make_pair(item(0, 1)->backgroundColor(), browse->header().colorForIndexPath({0, 0}));
    };
    EXPECT_EQ(colours(), std::make_pair(std::optional<ui::Color>(green), green));
    // An empty level list clears Age's clause and leaves Town's.
    browse->where(WhereClauseObj(age, FilterIn, std::nullopt, {}));
    host->drain();
    EXPECT_EQ(colours(), std::make_pair(std::optional<ui::Color>(orange), orange));
    EXPECT_EQ(driver->text(&browse->labelFilter()), "Filters: Town = Ely");
}

TEST_F(BrowseTest, ARemovedColumnTakesItsFilterWithIt) {
    openWorkspace(kThreeByTwo);
    show();
    // Only row 2 has Sex "m", so the filter leaves the header and one row.
    browse->where(WhereClauseObj(columnNamed("Sex")->num(), FilterEqual, "m"));
    host->drain();
    ASSERT_EQ(grid().numberOfSections(), 2);
    // The column is removed through the model, not the screen, and its clause must still go, with
    // a refresh.
    model().removeColumn(*columnNamed("Sex"));
    host->drain();
    EXPECT_TRUE(browse->wheres().empty());
    EXPECT_EQ(driver->text(&browse->labelFilter()), "No filter. Click filter icons in column headers");
    EXPECT_EQ(grid().numberOfSections(), 3);
    // Header section: row number, Age and Town.
    EXPECT_EQ(grid().numberOfItemsInSection(0), 3);
}

// Row numbers are shown whole, however large: the column of row numbers is as wide as the largest
// number shown needs, and the columns of values start after it; a small workspace keeps the narrow one.
TEST_F(BrowseTest, TheRowNumbersColumnFitsTheLargestRowNumber) {
    openWorkspace(kThreeByTwo);
    const auto columns = model().columns();
    // Two rows numbered far beyond the workspace's two, saved before the screen shows. They come
    // after rows 1 and 2, as sections 3 and 4.
    model().addRow(1000000, {"60", "f", "Ely"}, columns);
    model().addRow(12345678, {"61", "m", "Ware"}, columns);
    model().saveContext();
    show();
    EXPECT_EQ(textAt(3, 0), "1000000");
    EXPECT_EQ(textAt(4, 0), "12345678");
    // The width needed by "12345678" is more than the default.
    const double numbers = browse->rowNumbersWidth();
    EXPECT_GT(numbers, BrowseViewController::kRowNumbersWidth);
    ASSERT_NE(item(4, 0), nullptr);
    EXPECT_EQ(item(4, 0)->frame().width(), numbers);
    ASSERT_NE(item(4, 1), nullptr);
    // The first value item starts no earlier than the widened row-number item ends.
    EXPECT_GE(item(4, 1)->frame().minX(), numbers);
    EXPECT_EQ(textAt(4, 1), "61");

    // The screen is released and the stores closed before another file is opened, so the next show
    // starts afresh.
    browse.reset();
    model().closeStores();
    openWorkspace(kThreeByTwo, "Small.ov");
    show();
    // With row numbers 1 and 2, the default width is kept.
    EXPECT_EQ(browse->rowNumbersWidth(), BrowseViewController::kRowNumbersWidth);
    EXPECT_EQ(textAt(2, 0), "2");
}

TEST_F(BrowseTest, TheRowTableShowsEachFetchedRowAndScrollsSidewaysWithItsHeader) {
    openWorkspace({{"n", {"1", "2", "3", "4", "5"}, VariableType::Numeric},
                   {"even", {"no", "yes", "no", "no", "yes"}, VariableType::Binary},
                   {"t", {"a", "b", "c", "d", "e"}, VariableType::Categorical}});
    show();
    // The row table and the header strip are shown so their cells are laid out for the checks.
    ui::TableView& rows = browse->tableView();
    rows.setHidden(false);
    browse->header().setHidden(false);
    // The rows a filter keeps are labelled by their own numbers.
    browse->where(WhereClauseObj(1, FilterEqual, "yes"));
    host->drain();
    ASSERT_EQ(rows.numberOfRowsInSection(0), 2);
    // Table rows are BrowseCell; the cast gives null for a row not laid out.
    auto row = [&](int i) { return dynamic_cast<BrowseCell*>(rows.cellForRowAtIndexPath({0, i})); };
    ASSERT_TRUE(row(0) && row(1));
    EXPECT_EQ(row(0)->labelRow().text(), "2");
    EXPECT_EQ(row(1)->labelRow().text(), "5");
    // The inner table has one row per variable, n, even and t; row 5's t is "e" at index 2.
    EXPECT_EQ(row(1)->horizontalTableView().numberOfRowsInSection(0), 3);
    EXPECT_EQ(row(1)->textForIndexPath({0, 2}), "e");
    EXPECT_EQ(rows.rectForRowAtIndexPath({0, 1}).height(), 40);

    // Sideways: one row's inner table moves the header's and the other row's.
    row(0)->horizontalTableView().setContentOffset({0, 120});
    host->drain();
    EXPECT_EQ(browse->header().horizontalTableView().bounds().minY(), 120);
    EXPECT_EQ(row(1)->horizontalTableView().bounds().minY(), 120);

    // With the filter gone and edit mode on, the table has five rows plus an insertion row at
    // index 5.
    browse->setWheres({});
    browse->refresh(false);
    tapEdit();
    ASSERT_EQ(rows.numberOfRowsInSection(0), 6);
    // Only the insertion row inserts; data rows get no editing style.
    EXPECT_EQ(browse->editingStyleForRowAtIndexPath(rows, {0, 5}), ui::TableViewCellEditingStyle::Insert);
    EXPECT_EQ(browse->editingStyleForRowAtIndexPath(rows, {0, 0}), ui::TableViewCellEditingStyle::None);
    ASSERT_TRUE(row(0));
    ui::TableView& inner = row(0)->horizontalTableView();
    // In edit mode each row's inner table gains a fourth entry after the three variables, with its
    // plus hidden; the header strip's fourth entry shows its plus.
    ASSERT_EQ(inner.numberOfRowsInSection(0), 4);
    inner.scrollToRowAtIndexPath({0, 3}, ui::TableViewScrollPosition::None, false);
    host->drain();
    auto* plus = inner.cellForRowAtIndexPath({0, 3})->contentView().viewWithTag(BrowseCell::kAddButtonTag);
    ASSERT_NE(plus, nullptr);
    EXPECT_TRUE(plus->isHidden());
    ui::TableView& strip = browse->header().horizontalTableView();
    ASSERT_EQ(strip.numberOfRowsInSection(0), 4);
    strip.scrollToRowAtIndexPath({0, 3}, ui::TableViewScrollPosition::None, false);
    host->drain();
    auto* stripPlus =
        strip.cellForRowAtIndexPath({0, 3})->contentView().viewWithTag(BrowseHeader::kAddButtonTag);
    ASSERT_NE(stripPlus, nullptr);
    EXPECT_FALSE(stripPlus->isHidden());
    // The insertion row adds a row.
    browse->commitEditingStyle(rows, ui::TableViewCellEditingStyle::Insert, {0, 5});
    host->drain();
    EXPECT_EQ(rows.numberOfRowsInSection(0), 7);
    EXPECT_EQ(grid().numberOfSections(), 8);
}

} // namespace

namespace {

// Another window on the test's workspace "Test.ov": the app in a process of its own, in edit mode, retypes
// the cell that shows `text` and is done.
void otherWindowRetypes(const std::string& folder, const std::string& text, const std::string& typed) {
    // The child runs headless on the same folder and Test.ov, with an offscreen display and its
    // own HOME and TMPDIR inside the test folder.
    const std::filesystem::path at(folder);
    std::filesystem::create_directories(at / "home");
    std::filesystem::create_directories(at / "tmp");
    // The script enters edit mode, taps the cell showing `text` twice, types the new text, presses
    // Return and taps Done, waiting for idle between steps.
    std::ofstream(at / "other.txt") << "wait-idle\ntap Edit\nwait-idle\ntap " + text + "\ntap " + text +
                                           "\ntype " + typed + "\nreturn\nwait-idle\ntap Done\nwait-idle\n";
    programs::Child other({"--headless", "--documents", folder, "--script", (at / "other.txt").string(),
                           (at / "Test.ov").string()},
                          {{"HOME", (at / "home").string()},
                           {"TMPDIR", (at / "tmp").string()},
                           {"QT_QPA_PLATFORM", "offscreen"}},
                          (at / "other-errors.txt").string());
    // The child must exit with 0; otherwise the failure message carries its errors.
    ASSERT_EQ(other.wait(), 0) << other.errors;
}

} // namespace

// Two windows on one workspace, this one and the app in a process of its own: a cell that the other
// window changed after this one read it is not overwritten. The edit is refused with a message and the
// grid shows what the other window saved; an edit of a cell the other left alone is saved.
TEST_F(BrowseTest, AnEditOfACellThatAnotherWindowChangedSinceItWasReadIsRefused) {
    OvridaAppDelegate delegate;
    // The workspace's Name values are ann, bob and cy and its Town values ely, ware and york, as
    // the last checks show.
    const std::string file = openTwoColumnsForEditing(delegate);
    ASSERT_EQ(textAt(2, 1), "bob");

    // The other window edits "bob" and is done.
    otherWindowRetypes(folder, "bob", "bob-other");
    ASSERT_EQ(textAt(2, 1), "bob") << "this window still shows what it read";

    // This window still holds "bob" as read, so its save finds the cell changed and refuses it.
    retype(2, 1, "bob-mine");
    host->window().endEditing(true);
    host->drain();
    EXPECT_EQ(driver->text("alertMessage"),
              "Ovrida did not save your change to “Test.ov”: the cell was changed in "
              "another window. It now shows what that window saved.\nNot saved: “Name” in row 2.");
    driver->tapText("OK");
    host->drain();
    // After OK, the refused cell shows the other window's text.
    EXPECT_EQ(textAt(2, 1), "bob-other");

    // The other window left row 1 alone, so this edit saves with no alert; empty alert text means
    // none is shown.
    retype(1, 1, "ann-mine");
    host->window().endEditing(true);
    host->drain();
    EXPECT_EQ(driver->text("alertMessage"), "") << "no alert";
    tapDone();

    reopen(file);
    EXPECT_EQ(texts(*columnNamed("Name")), (std::vector<std::string>{"ann-mine", "bob-other", "cy"}));
    EXPECT_EQ(texts(*columnNamed("Town")), (std::vector<std::string>{"ely", "ware", "york"}));
    model().closeStores();
    // After closing, the file passes the integrity check and no rollback journal is left.
    EXPECT_EQ(integrityOf(file), "ok");
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

// A save that fails (a full disk, a read-only file, a failing disk) is told with its cause,
// naming the file; the edit stays on screen and is saved by the next edit once the disk takes it.
TEST_F(BrowseTest, AnEditThatCannotBeSavedStaysOnScreenWithTheCauseAndIsSavedLater) {
    struct Case {
        const char* name;
        int error;
        std::string message;
    };
    const std::string unsaved = "Still shown as typed, not saved: “Name” in row 1.";
    const Case cases[] = {
        {"full disk", ENOSPC,
         "Ovrida cannot save “Test.ov”: the disk is full.\nYour last changes were not saved.\n" + unsaved},
        {"read-only file", EROFS,
         "Ovrida cannot save “Test.ov”: the file is read-only.\nYour last changes were not saved.\n" +
             unsaved},
        {"failing disk", EIO,
         "Ovrida cannot save “Test.ov”: the disk reported an input/output error.\nYour last changes were not "
         "saved.\n" +
             unsaved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new workspace file.
        std::filesystem::remove(path("Test.ov"));
        OvridaAppDelegate delegate;
        const std::string file = openTwoColumnsForEditing(delegate);
        const std::string before = fileBytes(file);
        {
            // The armed fault's lifetime ends with this block: the edit inside it fails with the
            // case's error, and the later edit runs after it.
            foundation::faults::Armed failing(foundation::faults::Kind::write, 1, c.error, true);
            retype(1, 1, "ann-1");
            host->window().endEditing(true);
            host->drain();
        }
        EXPECT_EQ(driver->text("alertMessage"), c.message);
        driver->tapText("OK");
        host->drain();
        EXPECT_EQ(textAt(1, 1), "ann-1") << "the edit stays on screen";
        // The failed save leaves the file byte for byte as before and still whole.
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_EQ(integrityOf(file), "ok");

        // By the reopen, both this edit and the earlier unsaved "ann-1" are in the file.
        retype(2, 2, "ware-2");
        host->window().endEditing(true);
        host->drain();
        EXPECT_EQ(driver->text("alertMessage"), "") << "no alert";
        tapDone();
        reopen(file);
        EXPECT_EQ(texts(*columnNamed("Name")), (std::vector<std::string>{"ann-1", "bob", "cy"}));
        EXPECT_EQ(texts(*columnNamed("Town")), (std::vector<std::string>{"ely", "ware-2", "york"}));
        model().closeStores();
        EXPECT_EQ(integrityOf(file), "ok");
        EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    }
}

// Two problems in one save: an edit refused because another window changed its cell first, and a later
// edit the full disk did not take. One alert tells both, naming each cell; the refused one shows what the
// other window saved, the other stays as typed and is saved once the disk takes it.
TEST_F(BrowseTest, ASaveTellsEveryEditItDidNotSaveWhateverTheCause) {
    OvridaAppDelegate delegate;
    const std::string file = openTwoColumnsForEditing(delegate);
    ASSERT_EQ(textAt(1, 1), "ann");
    {
        // The full-disk fault stays armed across both edits in this block.
        foundation::faults::Armed full(foundation::faults::Kind::write, 1, ENOSPC, true);
        retype(2, 1, "bob-1");
        host->window().endEditing(true);
        host->drain();
        EXPECT_EQ(driver->text("alertMessage"),
                  "Ovrida cannot save “Test.ov”: the disk is full.\nYour last changes were not saved.\n"
                  "Still shown as typed, not saved: “Name” in row 2.");
        driver->tapText("OK");
        host->drain();

        // Meanwhile another window changes "ann", which this one then edits too.
        otherWindowRetypes(folder, "ann", "ann-other");
        const std::string before = fileBytes(file);
        retype(1, 1, "ann-mine");
        host->window().endEditing(true);
        host->drain();
        // The second save fails on the full disk and also finds row 1 changed. One alert names row
        // 2 as still unsaved and row 1 as refused.
        EXPECT_EQ(driver->text("alertMessage"),
                  "Ovrida cannot save “Test.ov”: the disk is full.\nYour last changes were not saved.\n"
                  "Still shown as typed, not saved: “Name” in row 2.\n"
                  "Not saved, changed in another window first: “Name” in row 1.");
        driver->tapText("OK");
        host->drain();
        // Row 1 takes the other window's text and row 2 keeps what was typed, while the file stays
        // untouched.
        EXPECT_EQ(textAt(1, 1), "ann-other");
        EXPECT_EQ(textAt(2, 1), "bob-1");
        EXPECT_EQ(fileBytes(file), before);
    }
    // After the fault's block, this edit and Done leave the pending "bob-1" saved, and row 1 keeps
    // the other window's text.
    retype(3, 2, "york-2");
    host->window().endEditing(true);
    host->drain();
    EXPECT_EQ(driver->text("alertMessage"), "") << "no alert";
    tapDone();
    reopen(file);
    EXPECT_EQ(texts(*columnNamed("Name")), (std::vector<std::string>{"ann-other", "bob-1", "cy"}));
    EXPECT_EQ(texts(*columnNamed("Town")), (std::vector<std::string>{"ely", "ware", "york-2"}));
    model().closeStores();
    EXPECT_EQ(integrityOf(file), "ok");
}
