// The Analysis tab's list of saved analyses, made through the controller registry as the tab assembly
// makes it, on real workspace files.
#include "tests/app/ScreenFixture.h"

#include "analysis/AnalysesViewController.h"
#include "analysis/AnalysisCell.h"
#include "common/WheresViewController.h"

#include "app/VariablesViewController.h"
#include "platform/graphics/Recorder.h"
#include "platform/ui/TextField.h"
#include "tests/RenderChecks.h"
#include <map>

namespace {

// Builds the list as the tab assembly does, by asking the shared controller registry for
// "AnalysesViewController", and keeps it in `list`. `show` must run before `rows`, `reappear` or
// the subclass's `cell`, since all of them read through `list`.
class AnalysesTest : public ScreenTest {
  protected:
    // Each call runs makeHost again and replaces `list`. That lets one test show the list first on
    // the 1024×768 pad default and then on a 375×667 phone.
    void show(gfx::Size screen = {1024, 768}, ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad) {
        makeHost(screen, idiom);
        auto root = ui::ControllerRegistry::shared().instantiateViewControllerWithIdentifier(
            "AnalysesViewController");
        // The cast gives null when the registry returns another controller type. ASSERT_NE inside
        // a void helper only returns from `show`, so the calling test goes on and fails at its
        // first use of `list`.
        list = std::dynamic_pointer_cast<AnalysesViewController>(root);
        ASSERT_NE(list, nullptr);
        showInTab(list);
    }
    // Appearing again after a visit to another tab.
    void reappear() {
        // Index 0 is selected first and index 1 last, with a drain after each. The list therefore
        // appears again and re-reads what changed in the model or the store meanwhile.
        tabs->setSelectedIndex(0);
        host->drain();
        tabs->setSelectedIndex(1);
        host->drain();
    }
    // The three labels of one row as text. The defaulted == lets EXPECT_EQ compare whole vectors
    // of rows, and operator<< prints a row as "type | description | where" when they differ.
    struct Shown {
        std::string type, description, where;
        friend bool operator==(const Shown&, const Shown&) = default;
        friend std::ostream& operator<<(std::ostream& o, const Shown& s) {
            return o << s.type << " | " << s.description << " | " << s.where;
        }
    };
    // Reads section 0 row by row through cellForRowAtIndexPath. A row whose cell is not an
    // AnalysisCell (or is null) ends the loop early, so the test sees a shorter vector and a
    // failed comparison instead of a crash.
    std::vector<Shown> rows() {
        std::vector<Shown> out;
        ui::TableView& table = list->tableView();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
            auto* cell = dynamic_cast<AnalysisCell*>(table.cellForRowAtIndexPath({0, r}));
            if (!cell)
                return out;
            // Texts are read through the driver, as a user would see them, rather than from the
            // analysis objects.
            out.push_back({driver->text(&cell->labelType()), driver->text(&cell->labelDescription()),
                           driver->text(&cell->labelWhere())});
        }
        return out;
    }
    // Two analyses of the open workspace, the second opened last; the first filtered on Weight.
    std::string addAnalyses(const std::string& first, const std::string& second) {
        // The first analysis gets Weight and Sex and is opened at 1000. The second gets only Age
        // as left and is opened at 2000, so it is the newer one and lists first.
        Model& m = model();
        auto weight = columnNamed("Weight"), sex = columnNamed("Sex"), age = columnNamed("Age");
        auto a = m.addAnalysis(first, *weight, *sex);
        a->setLastOpened(1000);
        // A single clause on Weight with op code 2 and constant "60". Its text, returned below,
        // lets the tests build the expected "Filters: ..." string.
        auto clause = m.managedObjectContext()->insertNewObject<WhereClause>();
        clause->setX(weight.get());
        clause->setOp(2);
        clause->setC("60");
        a->addWheresObject(*clause);
        auto b = m.addAnalysis(second);
        b->setLeft(age.get());
        b->setLastOpened(2000);
        // Saved before `show`, so the list finds both analyses in the store when it first reads.
        m.saveContext();
        return m.stringForWhereClauses(a->wheres());
    }

    std::shared_ptr<AnalysesViewController> list;
};

// Three rows per column: Weight and Age numeric, Sex binary. Most tests of both fixtures open a
// workspace with these.
const std::vector<ColumnSpec> kColumns = {{"Weight", {"70", "81", "64"}, VariableType::Numeric},
                                          {"Sex", {"f", "m", "f"}, VariableType::Binary},
                                          {"Age", {"30", "41", "52"}, VariableType::Numeric}};

// The shown kind comes from the stored type, not from the name given. "Summary", with no type set,
// shows "Type: Unknown", while "Correlation", made with two columns, shows "Summaries by Group".
TEST_F(AnalysesTest, OneRowPerSavedAnalysisNewestFirst) {
    openWorkspace(kColumns);
    const std::string where = addAnalyses("Correlation", "Summary");
    // An empty clause text would make "Filters: " + where match a bare label, so the expectation
    // below would prove nothing.
    ASSERT_NE(where, "");
    show();
    EXPECT_EQ(rows(), (std::vector<Shown>{{"Type: Unknown", "Age", "No filters"},
                                          {"Summaries by Group", "Weight, Sex", "Filters: " + where}}));
    EXPECT_NE(where.find("Weight"), std::string::npos);
}

// After a second workspace is opened, the list must show only that workspace's analysis. After
// closeStores it must show none; each change needs reappear to be read.
TEST_F(AnalysesTest, AnotherWorkspaceShowsItsOwnAnalyses) {
    openWorkspace(kColumns, "First.ov");
    addAnalyses("Correlation", "Summary");
    show();
    ASSERT_EQ(rows().size(), 2u);

    openWorkspace(kColumns, "Second.ov");
    auto table = model().addAnalysis("Two-way table", *columnNamed("Sex"), *columnNamed("Age"));
    model().changeAnalysis(*table, 1);
    reappear();
    EXPECT_EQ(rows(), (std::vector<Shown>{{"Two way table", "Sex, Age", "No filters"}}));

    model().closeStores();
    reappear();
    EXPECT_TRUE(rows().empty());
}

// Resetting the context drops the objects the list held. The rows after reappear can only match if
// the list fetches again instead of keeping the old objects.
TEST_F(AnalysesTest, TheListIsReadAfterTheContextWasReset) {
    openWorkspace(kColumns);
    const std::string where = addAnalyses("Correlation", "Summary");
    show();
    model().managedObjectContext()->reset();
    reappear();
    EXPECT_EQ(rows(), (std::vector<Shown>{{"Type: Unknown", "Age", "No filters"},
                                          {"Summaries by Group", "Weight, Sex", "Filters: " + where}}));
}

// Each label's frame is converted to window coordinates (a nil view) and must lie between 0 and
// the screen width. The screenshots land in the scratch folder as analyses-1024.png and
// analyses-375.png.
TEST_F(AnalysesTest, TheRowsFitOnAPadAndAPhone) {
    openWorkspace(kColumns);
    addAnalyses("Correlation of the first and the second measurement", "Summary");
    for (auto [screen, idiom] : {std::pair{gfx::Size{1024, 768}, ui::UserInterfaceIdiom::Pad},
                                 std::pair{gfx::Size{375, 667}, ui::UserInterfaceIdiom::Phone}}) {
        show(screen, idiom);
        const auto path = renderChecks::scratchPath("analyses-" + std::to_string(int(screen.width)) + ".png");
        ASSERT_TRUE(driver->saveScreenshot(path));
        std::cout << "analyses: " << path << "\n";
        for (int r = 0; r < 2; ++r) {
            auto* cell = dynamic_cast<AnalysisCell*>(list->tableView().cellForRowAtIndexPath({0, r}));
            ASSERT_NE(cell, nullptr);
            for (ui::Label* label : {&cell->labelType(), &cell->labelDescription(), &cell->labelWhere()}) {
                const ui::Rect frame = label->convertRectToView(label->bounds(), nullptr);
                EXPECT_GE(frame.minX(), 0);
                EXPECT_LE(frame.maxX(), screen.width);
            }
        }
    }
}

} // namespace

namespace {

// Analyses of every kind and filter shape, each opened at a past time of its own (the later, the higher
// in the list).
class AnalysesListTest : public AnalysesTest {
  protected:
    // One analysis to save. `variables` fill left, right, then further columns in order; in "c",
    // the empty second name leaves no right variable in the expected description "Weight, Sex,
    // Age".
    struct Saved {
        std::string name;
        int64_t type, distribution;
        std::vector<std::string> variables; // left, right, then further columns
        int filters;                        // 0 none, 2 two clauses, -1 one IN clause
        double lastOpened;
    };
    // The type, distribution, variables and clauses are set first, then lastOpened, and the
    // context is saved once per analysis. Each call therefore leaves a stored analysis whose list
    // position is fixed by `lastOpened` alone.
    std::shared_ptr<Analysis> save(const Saved& s) {
        Model& m = model();
        auto a = m.addAnalysis(s.name);
        a->setType(s.type);
        a->setDistribution(s.distribution);
        for (size_t i = 0; i < s.variables.size(); ++i) {
            auto c = columnNamed(s.variables[i]);
            if (i == 0)
                a->setLeft(c.get());
            else if (i == 1)
                a->setRight(c.get());
            else
                a->addColumnsObject(*c);
        }
        // Inserts one WhereClause on the named column with the given op, optional constant and
        // levels, and attaches it to `a`. Filters 2 gives Weight op 2 "60" and Age op 3 "50"; a
        // negative value gives one FilterIn clause on Sex with levels f and m and no constant.
        auto clause = [&](const char* column, int64_t op, std::optional<std::string> c,
                          const std::vector<std::string>& levels) {
            auto w = m.managedObjectContext()->insertNewObject<WhereClause>();
            w->setX(columnNamed(column).get());
            w->setOp(op);
            w->setC(std::move(c));
            w->setLevels(levels);
            a->addWheresObject(*w);
        };
        if (s.filters == 2) {
            clause("Weight", 2, "60", {});
            clause("Age", 3, "50", {});
        } else if (s.filters < 0) {
            clause("Sex", int64_t(FilterIn), std::nullopt, {"f", "m"});
        }
        a->setLastOpened(s.lastOpened);
        m.saveContext();
        return a;
    }
    void picture(const std::string& prefix, const Idiom& idiom) {
        const std::string file = renderChecks::scratchPath(prefix + idiom.name + ".png");
        EXPECT_TRUE(driver->saveScreenshot(file));
        std::cout << "picture: " << file << "\n";
    }
    // The row is scrolled to the middle without animation and the host drained before asking for
    // its cell. That way a row far from view, such as 29 of 30, has a cell to return.
    AnalysisCell* cell(int row) {
        list->tableView().scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Middle, false);
        host->drain();
        return dynamic_cast<AnalysisCell*>(list->tableView().cellForRowAtIndexPath({0, row}));
    }
};

// Sorted by lastOpened from high to low, the rows run b (900), h, g, f, e, d, c, i, a (100). For
// example, g is type 5 with distribution 2 and reads "Hypothesis Test of Proportions", while d is
// type 4 with distribution 2 and reads "Logistic Regression Model".
TEST_F(AnalysesListTest, RowsComeNewestFirstWithTheirKindVariablesAndFilters) {
    openWorkspace(kColumns);
    const std::vector<Saved> saved = {
        {"a", 1, 0, {"Sex", "Age"}, 0, 100},
        {"b", 3, 0, {"Weight", "Age"}, 2, 900},
        {"c", 4, 0, {"Weight", "", "Age", "Sex"}, -1, 300},
        {"d", 4, 2, {"Sex"}, 0, 400},
        {"e", 5, 0, {"Weight"}, 0, 500},
        {"f", 5, 1, {"Weight"}, 0, 600},
        {"g", 5, 2, {"Sex"}, 0, 700},
        {"h", 0, 0, {}, 0, 800},
        {"i", 9, 0, {"Age"}, 0, 200},
    };
    std::map<std::string, std::string> where;
    for (const auto& s : saved) {
        auto a = save(s);
        where[s.name] = model().stringForWhereAnalysis(*a);
    }
    ASSERT_NE(where["b"], "");
    ASSERT_NE(where["c"], "");
    show();
    EXPECT_EQ(rows(), (std::vector<Shown>{
                          {"Correlation", "Weight, Age", "Filters: " + where["b"]},
                          {"Type: Unknown", "", "No filters"},
                          {"Hypothesis Test of Proportions", "Sex", "No filters"},
                          // Distribution 1 counts as means.
                          {"Hypothesis Test of Means", "Weight", "No filters"},
                          {"Hypothesis Test of Means", "Weight", "No filters"},
                          {"Logistic Regression Model", "Sex", "No filters"},
                          // The further columns in the workspace's order.
                          {"Linear Regression Model", "Weight, Sex, Age", "Filters: " + where["c"]},
                          {"Type: Unknown", "Age", "No filters"},
                          {"Two way table", "Sex, Age", "No filters"},
                      }));
    // With a workspace open, the new-analysis item is on; the no-workspace test checks the
    // opposite.
    EXPECT_TRUE(list->newAnalysisItem()->isEnabled());
}

// The four analyses are opened at 400, 300, 200 and 100, so rows 0 to 2 are six, none and nine,
// and corr is row 3. Only corr's kind pushes a screen.
TEST_F(AnalysesListTest, OpeningARowMovesItToTheTopAndKindsWithoutAScreenDoNotOpen) {
    openWorkspace(kColumns);
    for (const Saved& s : std::vector<Saved>{{"six", 6, 0, {"Weight", "Sex"}, 0, 400},
                                             {"none", 0, 0, {}, 0, 300},
                                             {"nine", 9, 0, {"Age"}, 0, 200},
                                             {"corr", 3, 0, {"Weight", "Age"}, 0, 100}})
        save(s);
    show();
    // The rows of types without a screen stay where they are, nothing pushed.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        driver->tap(cell(row));
        // advancing one step gives a push a chance to happen before the navigation stack is
        // counted.
        host->advance(1);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
    // Tapping a row that opens nothing must not restamp it: "six" stays first.
    EXPECT_EQ(list->analyses()[0]->name(), "six");
    driver->tap(cell(3));
    host->advance(1);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto* screen = dynamic_cast<AnalysisDetailViewController*>(nav->topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->analysis()->name(), "corr");
    EXPECT_EQ(screen->model(), &model());
    nav->popViewControllerAnimated(false);
    host->drain();
    // After the pop, corr holds row 0. Its lastOpened is now far above the saved 100 to 400, so
    // the tap stamped it anew.
    ASSERT_EQ(list->analyses().size(), 4u);
    EXPECT_EQ(list->analyses()[0]->name(), "corr");
    EXPECT_EQ(driver->text(&cell(0)->labelType()), "Correlation");
    EXPECT_GT(list->analyses()[0]->lastOpened().value_or(0), 1e9);
}

// "gone", opened at 100, is row 1 under "keep" at 200. After the confirmed delete, the store is
// closed, reset and reopened from its file, which proves the removal was saved.
TEST_F(AnalysesListTest, ASwipeDeletesTheAnalysisForGood) {
    openWorkspace(kColumns);
    save({"keep", 3, 0, {"Weight", "Age"}, 0, 200});
    save({"gone", 1, 0, {"Sex", "Age"}, 0, 100});
    show();
    driver->swipe(cell(1), ui::SwipeLeft);
    driver->tap("deleteConfirmation");
    host->drain();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].type, "Correlation");
    // Reopened from its file, the workspace no longer holds it.
    const auto file = *model().currentStore();
    model().closeStores();
    model().managedObjectContext()->reset();
    model().openStore(file);
    reappear();
    ASSERT_EQ(list->analyses().size(), 1u);
    EXPECT_EQ(list->analyses()[0]->name(), "keep");
}

// The search field at the head of the list keeps the analyses of a variable whose name holds the text
// typed, case and accents aside; Cancel shows them all again.
TEST_F(AnalysesListTest, TheSearchKeepsTheAnalysesOfAVariableNamed) {
    // "Âge" carries an accent and Height shares "eig" with Weight, so the cases can test matching
    // that ignores case and accents.
    openWorkspace({{"Weight", {"70", "81", "64"}, VariableType::Numeric},
                   {"Sex", {"f", "m", "f"}, VariableType::Binary},
                   {"Âge", {"30", "41", "52"}, VariableType::Numeric},
                   {"Height", {"170", "181", "164"}, VariableType::Numeric}});
    save({"w by sex", 2, 0, {"Weight", "Sex"}, 0, 500});
    save({"corr", 3, 0, {"Height", "Âge"}, 0, 400});
    save({"fit", 4, 0, {"Weight", "", "Height", "Sex"}, 0, 300});
    save({"none", 0, 0, {}, 0, 200});
    show();
    EXPECT_EQ(list->searchController().searchBar().placeholder(), "Search by variable name");
    auto shownNames = [&] {
        std::vector<std::string> out;
        for (const auto& a : list->analyses())
            out.push_back(a->name());
        return out;
    };
    // With nothing typed, newest first: 500, 400, 300, 200.
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"w by sex", "corr", "fit", "none"}));
    struct Case {
        std::string typed;
        std::vector<std::string> rows;
    };
    // Each case lists the names that should stay, in their unfiltered order. "x" keeps the
    // analyses with Sex, and "kg" matches no variable, so no rows remain.
    const Case cases[] = {
        {"weight", {"w by sex", "fit"}},
        {"EIG", {"w by sex", "corr", "fit"}}, // Weight and Height
        {"age", {"corr"}},                    // Âge, its accent aside
        {"sex", {"w by sex", "fit"}},         // a further column of the fit counts too
        {"x", {"w by sex", "fit"}},
        {"kg", {}},
        {"", {"w by sex", "corr", "fit", "none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The field is focused empty, the previous case's text is deleted one character at a time,
        // and then the new text is typed. Each case therefore starts from an empty field.
        auto* field = dynamic_cast<ui::TextField*>(driver->find("searchField"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(driver->typeInto(field, ""));
        driver->deleteBackward(int(field->text().size()));
        ASSERT_TRUE(driver->type(c.typed));
        host->drain();
        EXPECT_EQ(shownNames(), c.rows);
        // What the table shows, not only what the list holds.
        ASSERT_EQ(list->tableView().numberOfRowsInSection(0), int(c.rows.size()));
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(driver->text(&cell(int(r))->labelDescription()),
                      AnalysesViewController::descriptionText(*list->analyses()[r]));
    }
    // A row opened under a search, and Cancel: every analysis again.
    driver->typeInto(driver->find("searchField"), "height");
    host->drain();
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"corr", "fit"}));
    driver->tap("searchCancel");
    host->drain();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"w by sex", "corr", "fit", "none"}));
    EXPECT_EQ(list->tableView().numberOfRowsInSection(0), 4);

    // A deletion under a search takes the analysis out of the list for good, the others stay.
    driver->typeInto(driver->find("searchField"), "weight");
    host->drain();
    driver->swipe(cell(1), ui::SwipeLeft);
    ASSERT_TRUE(driver->tap("deleteConfirmation"));
    host->drain();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"w by sex"}));
    driver->tap("searchCancel");
    host->drain();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"w by sex", "corr", "none"}));
    picture("analyses-search-", kIdioms[0]);
}

// With no workspace, tapping the disabled item pushes nothing. Opening a workspace and coming back
// turns the item on, with still no rows.
TEST_F(AnalysesListTest, WithoutAWorkspaceTheListIsEmptyAndNewAnalysisIsOff) {
    show();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(list->newAnalysisItem()->isEnabled());
    driver->tap(list->newAnalysisItem()->view().get());
    host->advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    openWorkspace(kColumns);
    reappear();
    EXPECT_TRUE(list->newAnalysisItem()->isEnabled());
    EXPECT_TRUE(rows().empty());
}

// The 1000 analyses are inserted directly with lastOpened equal to their index, so "a999" is
// first. The first column's name holds a newline and a comma.
TEST_F(AnalysesListTest, ThousandAnalysesMakeOnlyTheVisibleRowsAndLongTextsStayOnOneLine) {
    openWorkspace({{"Weight, in kg\nat visit", {"70", "81"}, VariableType::Numeric},
                   {"Sex", {"f", "m"}, VariableType::Binary},
                   {"Age", {"30", "41"}, VariableType::Numeric}});
    for (int i = 0; i < 1000; ++i) {
        auto a = model().managedObjectContext()->insertNewObject<Analysis>();
        a->setName("a" + std::to_string(i));
        a->setType(storedCode(AnalysisType::Correlation));
        a->setLastOpened(double(i));
        a->setLeft(columnNamed("Weight, in kg\nat visit").get());
        a->setRight(columnNamed("Age").get());
    }
    model().saveContext();
    show();
    EXPECT_EQ(list->tableView().numberOfRowsInSection(0), 1000);
    // Fewer than 20 cells for 1000 rows shows that cells are made only for rows in view.
    EXPECT_LT(list->tableView().visibleCells().size(), 20u);
    auto* first = cell(0);
    ASSERT_NE(first, nullptr);
    // The newline in the column name is drawn as a space, and the label keeps one line.
    EXPECT_EQ(driver->text(&first->labelDescription()), "Weight, in kg at visit, Age");
    EXPECT_EQ(first->labelDescription().numberOfLines(), 1);
    EXPECT_EQ(list->analyses()[0]->name(), "a999");
}

// What a row's labels draw (not only the texts they hold): labels keep their laid-out text between
// frames and a reload gives each row back the cell that showed it, so a stale layout would show here.
TEST_F(AnalysesListTest, RowsDrawTheirAnalysisAfterAnEditAReloadAndScrolling) {
    // a0 to a29 are opened at their index, so row r is a(29 − r). Analyses with an index divisible
    // by 3 get the two clauses; row 0 is a29, which has none and shows "No filters".
    openWorkspace(kColumns);
    for (int i = 0; i < 30; ++i)
        save({"a" + std::to_string(i), 3, 0, {"Weight", "Age"}, i % 3 == 0 ? 2 : 0, double(i)});
    show();
    // Renders each label into a recording context and joins the text of its Text records. This is
    // what the label actually draws, which may differ from what its text property holds.
    auto drawn = [&](int row) {
        std::vector<std::string> out;
        auto* shown = cell(row);
        if (!shown)
            return out;
        for (ui::Label* label : {&shown->labelType(), &shown->labelDescription(), &shown->labelWhere()}) {
            auto rc = gfx::makeRecordingContext(label->bounds());
            label->drawRect(*rc.context, label->bounds());
            std::string text;
            for (const auto& r : rc.recorder->records())
                if (r.op == gfx::Recorder::Op::Text && r.text)
                    text += r.text->text();
            out.push_back(text);
        }
        return out;
    };
    auto expected = [&](int row) {
        const Analysis& a = *list->analyses()[size_t(row)];
        return std::vector<std::string>{AnalysesViewController::typeText(a),
                                        AnalysesViewController::descriptionText(a), list->whereText(a)};
    };
    EXPECT_EQ(drawn(0), (std::vector<std::string>{"Correlation", "Weight, Age", "No filters"}));
    // The analysis of the top row edited: its variables and filters change, and it shows so on return.
    auto top = list->analyses()[0];
    top->setRight(columnNamed("Sex").get());
    auto w = model().managedObjectContext()->insertNewObject<WhereClause>();
    w->setX(columnNamed("Weight").get());
    w->setOp(2);
    w->setC("60");
    top->addWheresObject(*w);
    model().saveContext();
    reappear();
    ASSERT_EQ(list->analyses()[0]->objectID(), top->objectID());
    EXPECT_EQ(drawn(0)[1], "Weight, Sex");
    EXPECT_EQ(drawn(0)[2], "Filters: " + model().stringForWhereAnalysis(*top));
    // Rows that come into view reuse cells of rows that left it, and draw their own analysis.
    for (int row : {29, 27, 13, 1, 0}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(drawn(row), expected(row));
    }
}

TEST_F(AnalysesListTest, TheListAndTheChooserFitOnPadAndPhone) {
    for (const auto& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        // Each idiom starts from a fresh "Test.ov": the stores are closed and the file removed
        // before the workspace is opened again.
        model().closeStores();
        std::filesystem::remove(path("Test.ov"));
        openWorkspace({{"Systolic blood pressure at the second visit after treatment",
                        {"120", "130"},
                        VariableType::Numeric},
                       {"Diastolic blood pressure at the second visit after treatment",
                        {"80", "85"},
                        VariableType::Numeric},
                       {"Sex", {"f", "m"}, VariableType::Binary}});
        // Two long column names as left and right stretch the description, and a filter on the
        // systolic column stretches the where label of "filtered".
        save({"long",
              4,
              2,
              {"Systolic blood pressure at the second visit after treatment",
               "Diastolic blood pressure at the second visit after treatment", "Sex"},
              0,
              100});
        auto a = save({"filtered", 5, 0, {"Sex"}, 0, 200});
        auto w = model().managedObjectContext()->insertNewObject<WhereClause>();
        w->setX(columnNamed("Systolic blood pressure at the second visit after treatment").get());
        w->setOp(2);
        w->setC(std::string("140"));
        a->addWheresObject(*w);
        model().saveContext();
        show(idiom.screen, idiom.idiom);
        picture("analyses-list-", idiom);
        for (int r = 0; r < 2; ++r) {
            for (ui::Label* label :
                 {&cell(r)->labelType(), &cell(r)->labelDescription(), &cell(r)->labelWhere()}) {
                const ui::Rect frame = label->convertRectToView(label->bounds(), nullptr);
                EXPECT_GE(frame.minX(), 0);
                EXPECT_LE(frame.maxX(), idiom.screen.width);
            }
        }
        ui::View* item = list->newAnalysisItem()->view().get();
        const ui::Rect itemFrame = item->convertRectToView(item->bounds(), nullptr);
        EXPECT_LE(itemFrame.maxX(), idiom.screen.width);
        // The tap returns the view it reached. Equality shows nothing covers the new-analysis
        // item.
        EXPECT_EQ(driver->tap(item), item);
        host->advance(1);
        auto* chooser = dynamic_cast<NewAnalysisViewController*>(nav->topViewController());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->title(), "New Analysis");
        picture("analyses-chooser-", idiom);
        // Back at the root, the stores are closed and the context reset. After reappear, the list
        // must be empty, and the last picture shows that state.
        nav->popToRootViewControllerAnimated(false);
        model().closeStores();
        model().managedObjectContext()->reset();
        reappear();
        EXPECT_TRUE(rows().empty());
        picture("analyses-empty-", idiom);
    }
}

} // namespace
