// The derived-variable editor driven as a user would: categories, slots, the variable chooser, the name
// and constant fields, and Create, on real workspace files; values against tests/fixtures/derived.
#include "ScreenFixture.h"

#include "app/EditVariableViewController.h"
#include "app/TransformEquations.h"
#include "platform/foundation/FaultInjection.h"
#include "platform/ui/TableViewController.h"
#include "program/OvridaAppDelegate.h"

#include "tests/RenderChecks.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

namespace {

// The values fixture: x 4, "", 9, "abc", -1; y 2, 0, 3, 1, ""; w a divisor with a 0 where x is present;
// k a constant column.
const std::vector<ColumnSpec> kValuesFixture = {
    {"x", {"4", "", "9", "abc", "-1"}, VariableType::Numeric},
    {"y", {"2", "0", "3", "1", ""}, VariableType::Numeric},
    {"w", {"0", "5", "2", "1", "4"}, VariableType::Numeric},
    {"k", {"3", "3", "3", "3", "3"}, VariableType::Numeric},
};

// This fixture drives one editor at a time, pushed onto a navigation stack that persists for the
// whole test.
class EditVariableTest : public ScreenTest {
  protected:
    void showEditor() {
        // The host and root are built only once per test, so the loops can call showEditor again
        // and again and push each new editor onto the same stack.
        if (!host) {
            makeHost();
            nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
            host->window().setRootViewController(nav);
            host->drain();
        }
        editor = std::make_shared<EditVariableViewController>();
        // Each editor works on the test's model.
        editor->setModel(&model());
        nav->pushViewController(editor, false);
        host->drain();
    }
    // This returns the slot button whose tag is the code, or nullptr when the current category
    // does not show that code.
    ui::Button* slotWithCode(unsigned code) {
        for (size_t i = 0; i < kTransformSlotCount; ++i)
            if (editor->slotButton(i).tag() == static_cast<int>(code))
                return &editor->slotButton(i);
        return nullptr;
    }
    // The category that offers the code (none for the codes only the first slots offer), then its slot.
    void chooseCode(unsigned code) {
        // The check for whether any slot already shows the code runs again on every pass. Once a
        // category tap has shown the code, no later category is tapped.
        for (unsigned category = 0; category < kTransformCategoryCount; ++category)
            for (const auto& slot : slotsOfCategory(category))
                if (slot.code == code && !slotWithCode(code)) {
                    driver->tap(&editor->categoryButton(category));
                    host->drain();
                }
        ui::Button* slot = slotWithCode(code);
        // This ASSERT leaves only chooseCode, not the test, and streams the code into the failure
        // message.
        ASSERT_NE(slot, nullptr) << code;
        driver->tap(slot);
        host->drain();
    }
    // The chooser shown, bare in a popover (pad) or in a navigation controller (phone).
    ui::TableViewController* chooser() {
        // This is nullptr when nothing is presented or when what is presented is not a table view
        // controller.
        ui::ViewController* shown = editor->presentedViewController();
        if (auto* nav = dynamic_cast<ui::NavigationController*>(shown))
            shown = nav->topViewController();
        return dynamic_cast<ui::TableViewController*>(shown);
    }
    // This gives the texts of section 0 in row order, or nothing when no chooser is shown.
    std::vector<std::string> chooserRows() {
        std::vector<std::string> out;
        auto* list = chooser();
        if (!list)
            return out;
        for (int r = 0; r < list->tableView().numberOfRowsInSection(0); ++r)
            out.push_back(list->tableView().cellForRowAtIndexPath({0, r})->textLabel().text());
        return out;
    }
    // The button is tapped to open the chooser, the row with that name is tapped, and the chooser
    // is expected to close. If no row has that name, the failure is recorded and the chooser is
    // left open.
    void chooseVariable(ui::Button& button, const std::string& name) {
        driver->tap(&button);
        host->drain();
        ASSERT_NE(chooser(), nullptr);
        ui::TableView& table = chooser()->tableView();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            if (auto* cell = table.cellForRowAtIndexPath({0, r}); cell && cell->textLabel().text() == name) {
                driver->tap(cell);
                host->drain();
                EXPECT_EQ(editor->presentedViewController(), nullptr);
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    // The field is focused, every character it holds is deleted, the text is typed, and Return is
    // pressed so the editor reacts to the change; the drain lets the screen update.
    void retype(ui::TextField& field, const std::string& text) {
        ASSERT_TRUE(driver->tap(&field));
        driver->deleteBackward(static_cast<int>(field.text().size()));
        driver->type(text);
        driver->pressReturn();
        host->drain();
    }
    // A successful Create pops the editor off the stack, so waiting for it to leave the top stands
    // for waiting until the column is made.
    void createAndWait() {
        driver->tap(&editor->buttonCreate());
        ASSERT_TRUE(runUntil([&] { return nav->topViewController() != editor.get(); }));
    }

    std::shared_ptr<EditVariableViewController> editor;
};

struct ValueCase {
    // The transformation code whose values are checked.
    unsigned code;
    // These are the names of the columns chosen as x and y, and the typed constant; "none" means
    // that input is left unset.
    std::string x, y, c;
    std::vector<std::string> expected; // "-" for a missing value
};

std::vector<ValueCase> readValueCases() {
    // The path is relative, so the test must run from the directory that contains tests/fixtures.
    std::ifstream in("tests/fixtures/derived/derived_values.txt");
    std::vector<ValueCase> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ValueCase c;
        // Each line gives the code, x, y and c, followed by one expected value per row of the
        // workspace.
        fields >> c.code >> c.x >> c.y >> c.c;
        for (std::string v; fields >> v;)
            c.expected.push_back(v);
        out.push_back(c);
    }
    return out;
}

TEST_F(EditVariableTest, EveryTransformationGivesTheReferenceValues) {
    openWorkspace(kValuesFixture);
    const auto cases = readValueCases();
    ASSERT_FALSE(cases.empty());
    // Every case gets a fresh editor, pushed over the previous one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " x=" + c.x + " y=" + c.y + " c=" + c.c);
        showEditor();
        chooseCode(c.code);
        if (c.x != "none")
            chooseVariable(editor->buttonVariable(), c.x);
        if (c.y != "none")
            chooseVariable(editor->buttonVariableY(), c.y);
        if (c.c != "none")
            retype(editor->fieldConstantC(), c.c);
        const std::string name = editor->nameNewVar();
        ASSERT_TRUE(editor->buttonCreate().isEnabled()) << editor->labelStatusMessage().text();
        createAndWait();
        auto column = columnNamed(name);
        ASSERT_NE(column, nullptr);
        const auto stored = texts(*column);
        ASSERT_EQ(stored.size(), c.expected.size());
        for (size_t row = 0; row < stored.size(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row + 1));
            if (c.expected[row] == "-") {
                EXPECT_EQ(stored[row], "");
                continue;
            }
            const double want = std::stod(c.expected[row]);
            ASSERT_FALSE(stored[row].empty());
            // The tolerance is relative, with a floor of 1: an expected 4.5 allows 4.5e-12, and an
            // expected 0.25 allows 1e-12.
            EXPECT_NEAR(std::stod(stored[row]), want, 1e-12 * std::max(1.0, std::fabs(want)));
        }
        // Statistics and a guessed type are stored with the new column.
        const auto present = std::count_if(c.expected.begin(), c.expected.end(),
                                           [](const std::string& v) { return v != "-"; });
        // obs must count only the rows that have a value, which is the expected values other than
        // "-".
        EXPECT_EQ(column->obs(), present);
        EXPECT_EQ(column->variableType(), Model::guessTypeOfColumn(*column));
    }
}

TEST_F(EditVariableTest, RandomCodesDrawAFreshNumberPerRowAndPerCreation) {
    openWorkspace(kValuesFixture);
    auto create = [&](unsigned code) {
        showEditor();
        chooseCode(code);
        const std::string name = editor->nameNewVar();
        createAndWait();
        auto column = columnNamed(name);
        std::vector<double> values;
        for (const auto& text : texts(*column)) {
            // Nothing is chosen as an input, so every row has a value; a NAN is kept in place only
            // so that the counts still line up.
            EXPECT_FALSE(text.empty()) << code; // no input, so no row is missing
            values.push_back(text.empty() ? NAN : std::stod(text));
        }
        return values;
    };
    // Code 335 is rand(0,1); it is created twice, giving two separate columns.
    const auto first = create(335), second = create(335);
    for (double u : first) {
        EXPECT_GE(u, 0);
        EXPECT_LT(u, 1);
    }
    // No value repeats within a column, and the second creation does not repeat the first.
    EXPECT_EQ(std::set<double>(first.begin(), first.end()).size(), first.size());
    EXPECT_NE(first, second);
    // Every value of the other random code is finite.
    for (double z : create(337))
        EXPECT_TRUE(std::isfinite(z));
}

TEST_F(EditVariableTest, ZOfAColumnWhoseCacheWasClearedIsStillStandardised) {
    openWorkspace(kValuesFixture);
    auto x = columnNamed("x");
    // The cached statistics are cleared and saved, so the editor must work them out from the
    // values instead of reading them.
    x->setMean(std::nullopt);
    x->setSd(std::nullopt);
    x->setMin(std::nullopt);
    x->setMax(std::nullopt);
    model().saveContext();
    for (unsigned code : {327u, 339u}) {
        showEditor();
        chooseCode(code);
        chooseVariable(editor->buttonVariable(), "x");
        const std::string name = editor->nameNewVar();
        createAndWait();
        // x = 4, 9, -1: mean 4, sd 5, min -1, max 9.
        const std::vector<std::string> expected = code == 327
                                                      ? std::vector<std::string>{"0", "", "1", "", "-1"}
                                                      : std::vector<std::string>{"0.5", "", "1", "", "0"};
        EXPECT_EQ(texts(*columnNamed(name)), expected) << code;
    }
}

// Derived values keep 15 significant digits, the digits a double holds for certain: the last bits of
// the arithmetic's rounding are no data (0.1 * 3 stored "0.30000000000000004").
TEST_F(EditVariableTest, DerivedValuesReadAsUsersWriteThem) {
    openWorkspace({{"x", {"0.1", "0.7", "1", "-0.35"}, VariableType::Numeric}});
    struct Case {
        unsigned code;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {312, {"0.3", "2.1", "3", "-1.05"}}, // x * 3
        {311,
         {"0.0333333333333333", "0.233333333333333", "0.333333333333333", "-0.116666666666667"}}, // x / 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        showEditor();
        chooseCode(c.code);
        chooseVariable(editor->buttonVariable(), "x");
        retype(editor->fieldConstantC(), "3");
        const std::string name = editor->nameNewVar();
        createAndWait();
        EXPECT_EQ(texts(*columnNamed(name)), c.expected);
    }
}

struct PreviewCase {
    // The fields are the case label, the typed name, the code, the chosen x and y, the typed
    // constant, the expected preview and status texts, and whether Create is enabled. An empty
    // string means that input is not given.
    const char* what;
    const char* name;
    unsigned code;
    const char* x;
    const char* y;
    const char* c;
    const char* preview;
    const char* status;
    bool create;
};

TEST_F(EditVariableTest, PreviewStatusAndCreateFollowTheInputs) {
    openWorkspace(kValuesFixture);
    const PreviewCase cases[] = {
        {"an empty name shows x", "", 300, "x", "", "", "x = log(x)",
         "Please provide a name for the new variable", false},
        {"x/c with c 0", "New", 311, "x", "", "0", "New = x / 0", "Make constant non-zero for division",
         false},
        {"x/c with c 0.00", "New", 311, "x", "", "0.00", "New = x / 0", "Make constant non-zero for division",
         false},
        {"x/c without c", "New", 311, "x", "", "", "New = x / c", "Please enter a numerical constant", false},
        {"x/c complete", "New", 311, "x", "", "2", "New = x / 2", "", true},
        {"an existing name", "y", 300, "x", "", "", "y = log(x)",
         "Another variable already exists with the name y", false},
        {"no x", "New", 303, "", "", "", "New = sqrt(x)", "Please select a variable to transform", false},
        {"no y", "New", 316, "x", "", "", "New = x + y", "Please select a variable to transform", false},
        {"x and y", "New", 316, "x", "w", "", "New = x + w", "", true},
        {"|x| keeps its letter", "New", 338, "k", "", "", "New = |x|", "", true},
        {"rand needs nothing", "New", 335, "", "", "", "New = rand(0,1)", "", true},
        {"c alone", "New", 334, "", "", "7.5", "New = 7.5", "", true},
        {"the preview rounds c", "New", 309, "x", "", "3.14159", "New = x + 3.142", "", true},
    };
    // Each case types its name first, even an empty one, then picks the code and fills only the
    // inputs it gives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showEditor();
        retype(editor->fieldName(), c.name);
        chooseCode(c.code);
        if (*c.x)
            chooseVariable(editor->buttonVariable(), c.x);
        if (*c.y)
            chooseVariable(editor->buttonVariableY(), c.y);
        if (*c.c)
            retype(editor->fieldConstantC(), c.c);
        // The hidden state of each input must follow what the equation needs, whatever was typed.
        const TransformEquation& eq = transformEquation(c.code);
        EXPECT_EQ(editor->labelPreview().text(), c.preview);
        EXPECT_EQ(editor->labelStatusMessage().text(), c.status);
        EXPECT_EQ(editor->buttonCreate().isEnabled(), c.create);
        EXPECT_EQ(editor->buttonVariable().isHidden(), !eq.needsX);
        EXPECT_EQ(editor->buttonVariableY().isHidden(), !eq.needsY);
        EXPECT_EQ(editor->fieldConstantC().isHidden(), !eq.needsC);
        // A needed x that is not chosen shows the placeholder, and a hidden x button shows no
        // text.
        EXPECT_EQ(driver->text("buttonVariable"), eq.needsX ? (*c.x ? c.x : "Choose variable x...") : "");
        // The editor is popped, so the next case's showEditor pushes onto the root again.
        nav->popViewControllerAnimated(false);
        host->drain();
    }
}

TEST_F(EditVariableTest, LoadingShowsTheTextsAndTheLowestFreeDefaultName) {
    // Var3 is the gap: the default name is the lowest free VarN, not the next one after the
    // highest.
    openWorkspace({{"Var1", {"1"}, VariableType::Numeric},
                   {"Var2", {"2"}, VariableType::Numeric},
                   {"Var4", {"4"}, VariableType::Numeric}});
    showEditor();
    EXPECT_EQ(editor->title(), "Add Variable");
    EXPECT_EQ(editor->fieldName().text(), "Var3");
    // A new editor starts on the first category and code 300, whose formula is log(x).
    EXPECT_EQ(editor->equation(), 300u);
    EXPECT_EQ(editor->category(), 0u);
    const std::pair<const char*, const char*> texts[] = {
        {"buttonCreate", "Create Variable"},
        {"labelNewName", "Create new variable named:"},
        {"labelChooseVariable", "x:"},
        {"labelChooseTransform", "Choose transformation:"},
        {"labelCurrentTransform", "Current transformation:"},
        {"buttonCatSingle", "Derive from one variable"},
        {"buttonCatConstant", "Derive from variable and constant"},
        {"buttonCatTwoVar", "Derive from two variables"},
        {"buttonCatRecode", "Recode variable's distribution"},
        {"buttonCatLogical", "Logical"},
        {"buttonCatGenerate", "Generate"},
        {"buttonTransformLog", "log(x)"},
        {"buttonTransformSquare", "x²"},
        {"buttonTransformCube", "x³"},
        {"labelNote", "Note: log(x) produces missing values for x <= 0"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(driver->text(id), text) << id;
    EXPECT_EQ(editor->fieldConstantC().placeholder(), "Enter constant c");
    EXPECT_TRUE(editor->slotButton(0).isHighlighted());
    EXPECT_TRUE(editor->categoryButton(0).isHighlighted());
    // All four panels must share the same rounded, bordered white look.
    for (auto* id : {"viewChooseVariables", "viewCats", "viewChooseTransformations", "viewOutput"}) {
        const auto& layer = driver->find(id)->layer();
        EXPECT_EQ(layer.cornerRadius(), 20) << id;
        EXPECT_EQ(layer.borderWidth(), 2) << id;
        EXPECT_EQ(driver->find(id)->backgroundColor(), ui::Color::white()) << id;
    }
}

TEST_F(EditVariableTest, WithEveryDefaultNameTakenTheLastOneStandsAndCreateIsDisabled) {
    std::vector<ColumnSpec> columns;
    // Every name from Var1 to Var500 is taken.
    for (int n = 1; n <= 500; ++n)
        columns.push_back({"Var" + std::to_string(n), {"1"}, VariableType::Numeric});
    openWorkspace(columns);
    showEditor();
    EXPECT_EQ(editor->fieldName().text(), "Var500");
    chooseVariable(editor->buttonVariable(), "Var1");
    // With no free name left, Var500 stays in the field, and choosing x brings up the
    // duplicate-name status.
    EXPECT_EQ(editor->labelStatusMessage().text(), "Another variable already exists with the name Var500");
    EXPECT_FALSE(editor->buttonCreate().isEnabled());
}

TEST_F(EditVariableTest, ACategoryChangeKeepsTheCodeAndTheInputs) {
    openWorkspace(kValuesFixture);
    showEditor();
    // x + y is chosen first, so that y gets set; then the code changes to x / c with c = 2.
    chooseCode(316);
    chooseVariable(editor->buttonVariable(), "x");
    chooseVariable(editor->buttonVariableY(), "y");
    chooseCode(311);
    retype(editor->fieldConstantC(), "2");
    EXPECT_TRUE(slotWithCode(311)->isHighlighted());
    EXPECT_FALSE(editor->labelNote().isHidden());
    EXPECT_EQ(editor->labelNote().text(), "Constant must not be zero");

    // These categories do not offer code 311. Tapping them changes only the highlight: the code,
    // x, y and c stay, the preview still uses the default name Var1, and the note is hidden.
    for (unsigned category : {0u, 4u, 5u}) {
        driver->tap(&editor->categoryButton(category));
        host->drain();
        EXPECT_EQ(editor->category(), category);
        EXPECT_TRUE(editor->categoryButton(category).isHighlighted());
        EXPECT_EQ(editor->equation(), 311u);
        EXPECT_EQ(editor->labelPreview().text(), "Var1 = x / 2");
        for (size_t i = 0; i < kTransformSlotCount; ++i)
            EXPECT_FALSE(editor->slotButton(i).isHighlighted()) << category << " " << i;
        EXPECT_TRUE(editor->labelNote().isHidden());
        EXPECT_EQ(editor->column()->name(), "x");
        EXPECT_EQ(editor->columnY()->name(), "y");
        ASSERT_TRUE(editor->scalarC());
        EXPECT_EQ(editor->scalarC()->toString(), "2");
    }
    // The unused slots of "Generate" are hidden, its first two never.
    EXPECT_FALSE(editor->slotButton(1).isHidden());
    EXPECT_TRUE(editor->slotButton(4).isHidden());
    // Returning to a category that offers 311 highlights its slot again.
    driver->tap(&editor->categoryButton(1));
    host->drain();
    EXPECT_TRUE(slotWithCode(311)->isHighlighted());
}

TEST_F(EditVariableTest, TheChooserListsOnlyNumericVariables) {
    openWorkspace({{"a", {"1", "2"}, VariableType::Numeric},
                   {"b", {"u", "v"}, VariableType::Categorical},
                   {"c", {"5", "6"}, VariableType::Numeric},
                   {"d", {"7", "8"}, VariableType::Binary}});
    showEditor();
    // Only the numeric columns a and c are listed; categorical b and binary d are left out.
    driver->tap(&editor->buttonVariable());
    host->drain();
    ASSERT_NE(chooser(), nullptr);
    EXPECT_EQ(chooser()->title(), "Choose Variable:");
    EXPECT_EQ(chooser()->preferredContentSize(), (ui::Size{400, 200}));
    // The table's tag tells the x chooser (0) from the y chooser (1).
    EXPECT_EQ(chooser()->tableView().tag(), 0);
    EXPECT_EQ(chooserRows(), (std::vector<std::string>{"a", "c"}));
    editor->dismissViewController(false);
    host->drain();
    chooseCode(316);
    driver->tap(&editor->buttonVariableY());
    host->drain();
    ASSERT_NE(chooser(), nullptr);
    EXPECT_EQ(chooser()->tableView().tag(), 1);
    EXPECT_EQ(chooserRows(), (std::vector<std::string>{"a", "c"}));
    editor->dismissViewController(false);
    host->drain();

    // The second workspace has no numeric column, so the chooser is empty and Create stays
    // disabled with the select status.
    openWorkspace({{"b", {"u", "v"}, VariableType::Categorical}}, "NoNumbers.ov");
    showEditor();
    driver->tap(&editor->buttonVariable());
    host->drain();
    EXPECT_TRUE(chooserRows().empty());
    editor->dismissViewController(false);
    host->drain();
    EXPECT_FALSE(editor->buttonCreate().isEnabled());
    EXPECT_EQ(editor->labelStatusMessage().text(), "Please select a variable to transform");
}

TEST_F(EditVariableTest, TheConstantIsReadFromTheWholeText) {
    openWorkspace(kValuesFixture);
    showEditor();
    chooseCode(309);
    // Each pair is the typed text and what the field keeps. A text that does not parse as a whole
    // number is rejected and brings back the last value kept, so "1,5", "2x", "abc" and "" leave
    // 2.5, while " 3 " is accepted as 3.
    const std::pair<const char*, const char*> typed[] = {
        {"2.5", "2.5"}, {"1,5", "2.5"}, {"2x", "2.5"},      {"abc", "2.5"},
        {"", "2.5"},    {" 3 ", "3"},   {"-0.25", "-0.25"},
    };
    for (const auto& [text, kept] : typed) {
        SCOPED_TRACE(text);
        retype(editor->fieldConstantC(), text);
        EXPECT_EQ(editor->fieldConstantC().text(), kept);
        ASSERT_TRUE(editor->scalarC());
        EXPECT_EQ(editor->scalarC()->toString(), kept);
    }
}

TEST_F(EditVariableTest, InputsStayDisabledWhileTheColumnIsComputed) {
    openWorkspace(kValuesFixture);
    showEditor();
    chooseCode(311);
    chooseVariable(editor->buttonVariable(), "x");
    retype(editor->fieldConstantC(), "2");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    // The hook blocks the computation on this test's thread, so the screen can be checked while
    // the work is in progress.
    editor->setComputationWillStart([&] {
        started = true;
        released.wait();
    });
    driver->tap(&editor->buttonCreate());
    ASSERT_TRUE(runUntil([&] { return started.load(); }));
    EXPECT_TRUE(editor->isComputing());
    EXPECT_TRUE(editor->activityIndicator().isAnimating());

    // What a user can still reach does nothing, and a refresh that runs anyway keeps Create disabled.
    driver->tap(&editor->categoryButton(2));
    EXPECT_FALSE(driver->typeInto(&editor->fieldConstantC(), "5"));
    // These are called directly, so the guard in the editor is tested and not only the disabled
    // controls.
    editor->showTransformCat(editor->categoryButton(2));
    editor->changeConstant(editor->fieldConstantC());
    host->drain();
    EXPECT_FALSE(editor->buttonCreate().isEnabled());
    for (auto* control : std::initializer_list<ui::Control*>{
             &editor->categoryButton(0), &editor->slotButton(0), &editor->buttonVariable(),
             &editor->buttonVariableY(), &editor->fieldName(), &editor->fieldConstantC()})
        EXPECT_FALSE(control->isEnabled());
    // The second tap on Create must not start a second computation.
    driver->tap(&editor->buttonCreate());

    release.set_value();
    ASSERT_TRUE(runUntil([&] { return nav->topViewController() != editor.get(); }));
    EXPECT_FALSE(editor->activityIndicator().isAnimating());
    int created = 0;
    for (const auto& column : model().columns())
        created += column->name() == "Var1";
    // Exactly one Var1 shows that the second tap made nothing.
    EXPECT_EQ(created, 1);
}

TEST_F(EditVariableTest, OnlyTheInputsTheTransformationNeedsAreRead) {
    openWorkspace(kValuesFixture);
    showEditor();
    // y is chosen for x+y and stays chosen; |x| must not lose the rows where y is missing.
    chooseCode(316);
    chooseVariable(editor->buttonVariable(), "x");
    chooseVariable(editor->buttonVariableY(), "y");
    chooseCode(338);
    const std::string name = editor->nameNewVar();
    createAndWait();
    // |x| leaves a row missing only where x is missing or not a number: row 5 has no y and still
    // gets |-1| = 1.
    EXPECT_EQ(texts(*columnNamed(name)), (std::vector<std::string>{"4", "", "9", "", "1"}));
    // And a generated column ignores a chosen x.
    showEditor();
    chooseCode(309);
    chooseVariable(editor->buttonVariable(), "x");
    // Code 334 makes the constant column c; the x that was chosen before must be ignored.
    chooseCode(334);
    retype(editor->fieldConstantC(), "2");
    const std::string constant = editor->nameNewVar();
    createAndWait();
    // All five rows get 2, even the rows where x is missing.
    EXPECT_EQ(texts(*columnNamed(constant)), std::vector<std::string>(5, "2"));
}

TEST_F(EditVariableTest, AScreenClosedDuringTheComputationStillGetsItsColumnAndPopsNothingElse) {
    openWorkspace(kValuesFixture);
    showEditor();
    chooseCode(338);
    chooseVariable(editor->buttonVariable(), "x");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    editor->setComputationWillStart([&started, released] {
        started = true;
        released.wait();
    });
    driver->tap(&editor->buttonCreate());
    ASSERT_TRUE(runUntil([&] { return started.load(); }));
    // Going back while the work is blocked removes the editor, and the reset drops the last
    // reference.
    driver->tap("navigationBack");
    host->drain();
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    std::weak_ptr<EditVariableViewController> gone = editor;
    editor.reset();
    EXPECT_TRUE(gone.expired());
    release.set_value();
    // The column is still created after the editor is gone, and waitForBackgroundWork lets any
    // leftover completion run.
    ASSERT_TRUE(runUntil([&] { return columnNamed("Var1") != nullptr; }));
    waitForBackgroundWork();
    // The completion must not pop the root screen when the editor has already gone.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(texts(*columnNamed("Var1")), (std::vector<std::string>{"4", "", "9", "", "1"}));
}

TEST_F(EditVariableTest, ACategoryTagBeyondTheTableChangesOnlyTheCategory) {
    openWorkspace(kValuesFixture);
    showEditor();
    ui::Button stray;
    // The tag 6 names no category button.
    stray.setTag(6);
    editor->showTransformCat(stray);
    host->drain();
    // The stray tag is stored as the category, but no category button is highlighted and the slots
    // keep their previous texts and highlight.
    EXPECT_EQ(editor->category(), 6u);
    for (size_t i = 0; i < kTransformCategoryCount; ++i)
        EXPECT_FALSE(editor->categoryButton(i).isHighlighted());
    EXPECT_EQ(driver->text("buttonTransformSquare"), "x²"); // the slots as they were
    EXPECT_TRUE(editor->slotButton(0).isHighlighted());
}

} // namespace

// A new variable that cannot be saved (the disk is full) is told with the cause and the file; the
// editor stays with the user's choices, and Create makes it once the disk takes it.
TEST_F(EditVariableTest, ANewVariableThatCannotBeSavedIsToldAndTheEditorStays) {
    openWorkspace(kValuesFixture);
    // The workspace file is read before the failed Create, so it can be checked byte for byte
    // afterwards.
    const std::string file = path("Test.ov");
    showEditor();
    OvridaAppDelegate delegate;
    delegate.setWindow(&host->window());
    // The store error handler shows its alert in this window.
    delegate.installStoreErrorHandler();
    retype(editor->fieldName(), "half");
    chooseCode(311);
    chooseVariable(editor->buttonVariable(), "x");
    retype(editor->fieldConstantC(), "2");
    ASSERT_TRUE(editor->buttonCreate().isEnabled());
    const std::string before = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    {
        // For this block only, writes fail with ENOSPC.
        foundation::faults::Armed full(foundation::faults::Kind::write, 1, ENOSPC, true);
        driver->tap(&editor->buttonCreate());
        // Create becoming enabled again marks that the failed save has ended.
        // waitForBackgroundWork then lets background work finish before the fault is disarmed when
        // the block ends.
        ASSERT_TRUE(runUntil([&] { return editor->buttonCreate().isEnabled(); }));
        waitForBackgroundWork();
    }
    host->drain();
    EXPECT_EQ(driver->text("alertMessage"),
              "Ovrida cannot save “Test.ov”: the disk is full.\nYour last changes were "
              "not saved.");
    driver->tapText("OK");
    host->drain();
    // After the alert the editor keeps its name and inputs, no "half" column exists, and the file
    // is unchanged.
    EXPECT_EQ(nav->topViewController(), editor.get()) << "the editor stays";
    EXPECT_EQ(editor->nameNewVar(), "half");
    EXPECT_EQ(columnNamed("half"), nullptr);
    {
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }
    // With the disk writable again, the same Create succeeds: x / 2 gives 4 → 2, 9 → 4.5 and -1 →
    // -0.5.
    createAndWait();
    auto half = columnNamed("half");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(texts(*half), (std::vector<std::string>{"2", "", "4.5", "", "-0.5"}));
}

// A long name and a long variable show whole in the formula's preview, which takes more lines; the status
// and Create move down under it, within the panel, on the pad and on the phone.
TEST_F(EditVariableTest, ALongFormulaShowsWholeAndPushesTheRestDown) {
    const std::string name = "Logarithm of the systolic blood pressure at the second visit";
    for (const auto& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        // Each device idiom gets a fresh host of its own size and a fresh root.
        host.reset();
        makeHost(idiom.screen, idiom.idiom);
        nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        host->window().setRootViewController(nav);
        host->drain();
        // Each idiom opens its own workspace file.
        openWorkspace(kValuesFixture, std::string(idiom.name) + ".ov");
        showEditor();
        chooseCode(300);
        retype(editor->fieldName(), name);
        chooseVariable(editor->buttonVariable(), "x");
        // The layout is forced so that the frames reflect the long texts before they are measured.
        editor->view().layoutIfNeeded();
        ui::Label& preview = editor->labelPreview();
        EXPECT_EQ(preview.text(), name + " = log(x)");
        EXPECT_EQ(preview.displayedText(), preview.text()) << "nothing of it is cut";
        // A height over 30 means the preview has wrapped onto more than one line.
        EXPECT_GT(preview.frame().height(), 30);
        EXPECT_GE(editor->labelStatusMessage().frame().minY(), preview.frame().maxY());
        EXPECT_GE(editor->buttonCreate().frame().minY(), editor->labelStatusMessage().frame().maxY());
        // Create must still end within its superview's bounds.
        EXPECT_LE(editor->buttonCreate().frame().maxY(),
                  editor->buttonCreate().superview()->bounds().height());
        ASSERT_TRUE(driver->saveScreenshot(
            renderChecks::scratchPath(std::string("add-variable-long-") + idiom.name + ".png")));
        // The stores are closed before the next idiom opens another workspace.
        model().closeStores();
    }
}
