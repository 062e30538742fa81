// The keyboard on sheets, alerts, popovers and scroll views in the real window: Escape closes the front
// one as its Cancel does, Return presses its default control ("Create", "OK"), Tab and Shift+Tab walk its
// fields and buttons, a popover's search field has the keys at once, PageUp, PageDown, Home, End and
// the arrows scroll, and Right and Left turn a variable's page.
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include "app/NewFileViewController.h"
#include "app/VariablesViewController.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchController.h"

#include <filesystem>

namespace {

using namespace window_test;

using Keyboard = AppWindow;

const std::string kTable = "Age,Group\n34,a\n51,b\n28,a\n";

bool sheetShown(AppWindow& w) {
    auto* nav = dynamic_cast<ui::NavigationController*>(w.front());
    return nav && !nav->viewControllers().empty() &&
           dynamic_cast<NewFileViewController*>(nav->viewControllers().front().get());
}

TEST_F(Keyboard, EscapeCancelsTheNewWorkspaceSheetAndReturnCreates) {
    const std::string table = (std::filesystem::path(folder) / "survey.csv").string();
    writeFile(table, kTable);
    start();
    delegate().handOver(table, "drop");
    ASSERT_TRUE(until([&] { return sheetShown(*this); }, 30));
    settle();
    press(Qt::Key_Escape);
    EXPECT_EQ(front(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(doc("survey.ov")));
    // The copy made for the sheet went with it.
    EXPECT_FALSE(std::filesystem::exists(doc("Inbox")));

    delegate().handOver(table, "drop");
    ASSERT_TRUE(until([&] { return sheetShown(*this); }, 30));
    settle();
    press(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return tabs().selectedIndex() == 1 && front() == nullptr; }, 60));
    stop();
    EXPECT_EQ(columnTexts(doc("survey.ov"), "Age"), (std::vector<std::string>{"34", "51", "28"}));
}

TEST_F(Keyboard, TabWalksTheSheetsFieldsAndButtonsAndReturnPressesTheOneFocused) {
    start();
    click(*find("buttonEnter"));
    ASSERT_TRUE(until([&] { return sheetShown(*this); }));
    settle();
    ui::View& sheet = front()->view();
    std::vector<ui::View*> walked;
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        ui::View* focused = host().window().firstResponder();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(focused->isDescendantOfView(&sheet)) << "the focus left the sheet";
        walked.push_back(focused);
    }
    auto reached = [&](const std::string& identifier) {
        return std::find(walked.begin(), walked.end(), find(identifier)) != walked.end();
    };
    EXPECT_TRUE(reached("fieldOutput"));
    EXPECT_TRUE(reached("buttonCreate"));
    // Shift+Tab goes back the same way.
    ui::View* now = host().window().firstResponder();
    press(Qt::Key_Tab);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(host().window().firstResponder(), now);
    // Cancel is among the stops: Return on it presses it.
    for (int i = 0; i < 12 && host().window().firstResponder()->displayedText() != "Cancel"; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(host().window().firstResponder()->displayedText(), "Cancel");
    press(Qt::Key_Return);
    EXPECT_EQ(front(), nullptr);
}

TEST_F(Keyboard, ReturnOrEscapeAnswersAnAlertWithOneWayOut) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        start();
        bool answered = false;
        auto alert = std::make_shared<ui::AlertController>("Note", "Something to read.",
                                                           ui::AlertControllerStyle::Alert);
        alert->addAction(
            {"OK", ui::AlertActionStyle::Default, [&](const ui::AlertAction&) { answered = true; }});
        tabs().selectedViewController()->presentViewController(alert, false);
        settle();
        press(key);
        EXPECT_TRUE(until([&] { return answered && front() == nullptr; }))
            << (key == Qt::Key_Return ? "Return" : "Escape");
        stop();
    }
}

TEST_F(Keyboard, APopoversSearchHasTheKeysAndEscapeClosesIt) {
    start();
    openWorkspace("ages.ov", {"Age"}, {{"34"}, {"51"}, {"28"}});
    openVariablePage("Age");
    press(Qt::Key_F1);
    ASSERT_NE(front(), nullptr);
    auto* field = dynamic_cast<ui::TextField*>(host().window().firstResponder());
    ASSERT_NE(field, nullptr) << "the glossary's search has not the keys";
    EXPECT_NE(dynamic_cast<ui::SearchBar*>(field->superview()), nullptr);
    type("median");
    EXPECT_EQ(field->text(), "median");
    press(Qt::Key_Escape);
    EXPECT_EQ(front(), nullptr);
}

// The Variables list by keys: back from a variable's page it keeps that variable selected, the arrows
// move the selection, and Delete asks about the selected variable, naming it: Escape keeps it, Return
// never deletes, a click on Delete does; the status line then counts one variable less. The question is
// drawn whole inside the window at 1024 x 768 and at 800 x 600.
TEST_F(Keyboard, TheDeleteKeyAsksAboutTheSelectedVariable) {
    start();
    openWorkspace("vars.ov", {"Age", "Weight", "Group"}, {{"34", "70", "a"}, {"51", "81.5", "b"}});
    openVariablePage("Age");
    press(Qt::Key_Escape);
    auto& list = dynamic_cast<VariablesViewController&>(
        *dynamic_cast<ui::NavigationController&>(*tabs().viewControllers()[2]).viewControllers().front());
    ASSERT_EQ(list.tableView().indexPathForSelectedRow(), (ui::IndexPath{0, 0}));
    press(Qt::Key_Down);
    EXPECT_EQ(list.tableView().indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
    shot("variables-selected.png");

    press(Qt::Key_Delete);
    auto* asked = dynamic_cast<ui::AlertController*>(front());
    ASSERT_NE(asked, nullptr) << "Delete asked nothing";
    EXPECT_EQ(asked->title(), "Delete “Weight”?");
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{800, 600}}) {
        ASSERT_TRUE(resize(width, height));
        settle();
        shot("variables-delete-" + std::to_string(width) + ".png");
        const ui::Rect panel = inWindow(asked->view());
        EXPECT_GE(panel.minX(), 0);
        EXPECT_GE(panel.minY(), 0);
        EXPECT_LE(panel.maxX(), width);
        EXPECT_LE(panel.maxY(), height);
    }
    // The list under the question has no keys: Return neither deletes nor opens the variable's page.
    press(Qt::Key_Return);
    EXPECT_EQ(front(), asked) << "Return chose to delete";
    press(Qt::Key_Down);
    EXPECT_EQ(list.tableView().indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
    press(Qt::Key_Escape);
    EXPECT_EQ(front(), nullptr);
    EXPECT_EQ(list.navigationController()->viewControllers().size(), 1u) << "a page was opened";
    EXPECT_NE(findText("Weight"), nullptr);

    press(Qt::Key_Backspace);
    ASSERT_NE(front(), nullptr);
    click(*findText("Delete"));
    ASSERT_TRUE(until([&] { return findText("Weight") == nullptr && front() == nullptr; }));
    EXPECT_EQ(list.labelFileInfo().text(), "vars.ov, 2 Variables, 2 Observations");
    stop();
    EXPECT_EQ(columnNames(doc("vars.ov")), (std::vector<std::string>{"Age", "Group"}));
}

TEST_F(Keyboard, PageKeysHomeEndAndArrowsScrollTheViewUnderThePointer) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 200; ++i)
        rows.push_back({std::to_string(i)});
    start();
    openWorkspace("long.ov", {"n"}, rows);
    auto* grid = dynamic_cast<ui::ScrollView*>(find("collectionView"));
    ASSERT_NE(grid, nullptr);
    host().window().pointerMoved(middle(*grid));
    const double page = grid->bounds().height();
    press(Qt::Key_PageDown);
    const double afterPage = grid->contentOffset().y;
    EXPECT_GT(afterPage, page / 2);
    EXPECT_LT(afterPage, page);
    press(Qt::Key_Down);
    EXPECT_GT(grid->contentOffset().y, afterPage);
    press(Qt::Key_End);
    EXPECT_EQ(grid->contentOffset(), grid->clampedOffset({0, 1e9}));
    press(Qt::Key_PageUp);
    EXPECT_LT(grid->contentOffset().y, grid->clampedOffset({0, 1e9}).y);
    press(Qt::Key_Home);
    EXPECT_EQ(grid->contentOffset().y, grid->clampedOffset({0, -1e9}).y);
}

// A variable's page turns by Right and Left to the variable after and before it, no further than the
// last and the first, and by a click on its arrows. Tab reaches the arrows, which show the focus ring of
// the page's other buttons; Space on one turns and the new page's arrow keeps the focus. The glossary's
// search field keeps Left and Right while it has the keys.
TEST_F(Keyboard, RightAndLeftTurnAVariablesPage) {
    start();
    openWorkspace("vars.ov", {"Age", "Weight", "Group"}, {{"34", "70", "a"}, {"51", "81.5", "b"}});
    openVariablePage("Age");
    auto& nav = dynamic_cast<ui::NavigationController&>(*tabs().viewControllers()[2]);
    auto page = [&]() -> VariableDetailViewController& {
        auto* pages = dynamic_cast<ui::PageViewController*>(nav.topViewController());
        EXPECT_NE(pages, nullptr);
        return dynamic_cast<VariableDetailViewController&>(*pages->viewControllers().front());
    };
    auto shown = [&] { return page().labelName().text(); };

    press(Qt::Key_Right);
    EXPECT_EQ(shown(), "Variable: Weight");
    ASSERT_TRUE(until([&] { return variablePageHasFigures(nav); }, 30));
    shot("variable-page-right.png");
    press(Qt::Key_Right);
    EXPECT_EQ(shown(), "Variable: Group");
    press(Qt::Key_Right);
    EXPECT_EQ(shown(), "Variable: Group");
    press(Qt::Key_Left);
    EXPECT_EQ(shown(), "Variable: Weight");
    click(page().labelLeft());
    EXPECT_EQ(shown(), "Variable: Age");
    press(Qt::Key_Left);
    EXPECT_EQ(shown(), "Variable: Age");
    EXPECT_EQ(nav.viewControllers().size(), 2u) << "Left left the page";

    // The ring in the tint colour around the focused arrow, as around any focused button.
    auto ringPixels = [&](const ui::View& arrow) {
        const QImage picture = shot();
        const Box box = boxOf(inWindow(arrow), picture);
        int ring = 0;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x)
                ring += distance(at(picture, x, y), Rgb{0, 122, 255}) < 40;
        return ring;
    };
    EXPECT_EQ(ringPixels(page().labelRight()), 0);
    for (int i = 0; i < 20 && host().window().firstResponder() != &page().labelRight(); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(host().window().firstResponder(), &page().labelRight()) << "Tab never reached the arrow";
    EXPECT_GT(ringPixels(page().labelRight()), 100);
    shot("variable-page-arrow-focused.png");
    press(Qt::Key_Space);
    EXPECT_EQ(shown(), "Variable: Weight");
    EXPECT_EQ(host().window().firstResponder(), &page().labelRight());

    // The glossary's search field moves its caret; the page stays.
    press(Qt::Key_F1);
    auto* field = dynamic_cast<ui::TextField*>(host().window().firstResponder());
    ASSERT_NE(field, nullptr) << "the glossary's search has not the keys";
    type("median");
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_EQ(field->selectedRange(), (ui::TextRange{5, 0}));
    press(Qt::Key_Escape);
    EXPECT_EQ(front(), nullptr);
    EXPECT_EQ(shown(), "Variable: Weight");
}

} // namespace
