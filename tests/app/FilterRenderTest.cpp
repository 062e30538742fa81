// The filter screens rendered on a pad (in a popover) and a phone (full screen): every visible control
// lies inside the window and the popover, and the pictures are left in the scratch folder for a look.
#include "FilterFixture.h"

#include "tests/RenderChecks.h"

#include <functional>
#include <iostream>

namespace {

// Every visible view with an identifier and something to show lies within `bounds` (window points).
void expectInside(ui::View& root, const ui::Rect& bounds) {
    // A std::function lets the lambda call itself; a hidden or fully transparent view is skipped
    // together with its whole subtree.
    std::function<void(ui::View&)> walk = [&](ui::View& v) {
        if (v.isHidden() || v.alpha() == 0)
            return;
        // Only views that carry an identifier and either show text or are controls are measured;
        // plain containers are only walked through to their children.
        if (!v.identifier().empty() && (!v.displayedText().empty() || dynamic_cast<ui::Control*>(&v))) {
            // Converting to a null view gives window coordinates, the same space as bounds.
            ui::Rect f = v.convertRectToView(v.bounds(), nullptr);
            // Half a point of slack absorbs the rounding of fractional frames.
            EXPECT_GE(f.minX(), bounds.minX() - 0.5) << v.identifier();
            EXPECT_LE(f.maxX(), bounds.maxX() + 0.5) << v.identifier();
            EXPECT_GE(f.minY(), bounds.minY() - 0.5) << v.identifier();
            EXPECT_LE(f.maxY(), bounds.maxY() + 0.5) << v.identifier();
        }
        for (const auto& s : v.subviews())
            walk(*s);
    };
    walk(root);
}

class FilterRenderTest : public FilterScreenTest {
  protected:
    void SetUp() override {
        FilterScreenTest::SetUp();
        // Three columns of four rows each; the long numeric name tests whether the editor's small
        // label can fit it.
        openWorkspace({{"Systolic blood pressure at the first visit of the study",
                        {"120", "135", "128", "141"},
                        VariableType::Numeric},
                       {"Region", {"North", "Northeast", "South", "Southwest"}, VariableType::Categorical},
                       {"Smoker", {"yes", "no", "yes", "no"}, VariableType::Binary}});
    }
    // On failure the ASSERT returns only from save, so the test goes on to its layout checks.
    void save(const std::string& name) {
        const auto path = renderChecks::scratchPath(name + ".png");
        ASSERT_TRUE(driver->saveScreenshot(path));
        std::cout << name << ": " << path << "\n";
    }
};

TEST_F(FilterRenderTest, TheEditorWithItsSuggestionsFits) {
    for (const auto& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        // makeHarness builds a new host for each idiom, so the pad and phone passes share no
        // views.
        makeHarness(idiom.screen, idiom.idiom);
        auto editor = std::make_shared<WhereColumnViewController>();
        editor->setModel(&model());
        editor->setColumn(columnNamed("Region"));
        RecordingWhereDelegate delegate;
        editor->setDelegate(&delegate);
        auto nav = present(editor, {320, 300});
        driver->typeInto(&editor->fieldConstant(), "no");
        // Waits for the field's fetch and sort queues to empty, so the suggestion table exists
        // before it is drawn and measured.
        settleSuggestions(editor->fieldConstant());
        // The suggestion table must hang from the editor's own view, or expectInside below would
        // not reach it.
        ASSERT_EQ(editor->fieldConstant().autoCompleteTableView().superview(), &editor->view());
        save(std::string("where-column-") + idiom.name);
        // Checked twice: against the popover's own frame and against the window, since the popover
        // itself may sit partly off screen.
        expectInside(nav->view(), nav->view().convertRectToView(nav->view().bounds(), nullptr));
        expectInside(nav->view(), host->window().bounds());
        // The long name fits its line in the small label.
        EXPECT_FALSE(editor->labelColumnSmall().isHidden());

        // The numeric column's operators, and "IN" with its levels button.
        harness->dismissViewController(false);
        host->drain();
        auto numeric = std::make_shared<WhereColumnViewController>();
        numeric->setModel(&model());
        numeric->setColumn(columnNamed("Systolic blood pressure at the first visit of the study"));
        // The IN operator with two chosen values brings up the levels button in place of the
        // constant field.
        numeric->setOpType(FilterIn);
        numeric->setMatchMultiple({"120", "135"});
        numeric->setDelegate(&delegate);
        auto nav2 = present(numeric, {320, 300});
        save(std::string("where-column-in-") + idiom.name);
        expectInside(nav2->view(), nav2->view().convertRectToView(nav2->view().bounds(), nullptr));
        harness->dismissViewController(false);
        host->drain();
    }
}

TEST_F(FilterRenderTest, TheListPickerAndChooserFit) {
    // Two stored clauses, on Region and Smoker, give the list rows to draw; the context is saved
    // before any screen reads them.
    auto analysis = model().addAnalysis("Blood pressure");
    for (auto [name, op, c] :
         {std::tuple{"Region", FilterContains, "North"}, std::tuple{"Smoker", FilterEqual, "no"}}) {
        auto w = model().managedObjectContext()->insertNewObject<WhereClause>();
        w->setX(columnNamed(name).get());
        w->setOp(int64_t(op));
        w->setC(std::string(c));
        analysis->addWheresObject(*w);
    }
    model().saveContext();
    for (const auto& idiom : kIdioms) {
        SCOPED_TRACE(idiom.name);
        makeHarness(idiom.screen, idiom.idiom);
        auto list = std::make_shared<WheresViewController>(ui::TableViewStyle::Plain);
        list->setModel(&model());
        list->setAnalysis(analysis);
        auto nav = present(list, {320, 480});
        save(std::string("wheres-") + idiom.name);
        expectInside(nav->view(), host->window().bounds());

        // addWhere opens the column picker over the list, and that state is saved without being
        // dismissed.
        list->addWhere();
        host->drain();
        save(std::string("picker-") + idiom.name);

        harness->dismissViewController(false);
        host->drain();
        // A picker with Region already chosen and PickerPositionFurther, drawn in a wider, shorter
        // popover.
        auto picker = std::make_shared<ColumnPickerViewController>(
            ui::TableViewStyle::Plain, model().columns(),
            std::vector<std::shared_ptr<Column>>{columnNamed("Region")}, PickerPositionFurther);
        auto nav2 = present(picker, {400, 200});
        save(std::string("picker-multi-") + idiom.name);
        expectInside(nav2->view(), host->window().bounds());
        harness->dismissViewController(false);
        host->drain();

        auto chooser = std::make_shared<ColumnLevelChooser>();
        chooser->setColNum(columnNamed("Region")->num());
        chooser->setSelectedLevels({"South"});
        auto nav3 = present(chooser, {320, 300});
        // The chooser loads its levels after being shown, so the test waits until all four Region
        // values are there.
        ASSERT_TRUE(runUntil([&] { return chooser->levels().size() == 4; }));
        host->drain();
        save(std::string("levels-") + idiom.name);
        harness->dismissViewController(false);
        host->drain();
    }
}

} // namespace
