// The mouse in the real window: a right-click offers "Delete" wherever a long press or a swipe deletes
// (a workspace's icon, a variable's row), asking first as the long press's way does, and "Copy" and
// "Paste" on a Browse cell; the Back button goes back as Alt+Left and Escape do; a double-click
// opens a workspace or a data file once; the wheel over a table or text that cannot scroll further
// scrolls the result page it sits in.
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include "app/BrowseViewController.h"
#include "platform/ui/ScrollView.h"

#include <QClipboard>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using namespace window_test;

using Mouse = AppWindow;

ui::View* itemTitled(AppWindow& w, const std::string& name) {
    ui::View* label = w.findText(name);
    return label ? label->superview() : nullptr;
}

TEST_F(Mouse, ARightClickOnAWorkspaceOffersDeleteAndAsksFirst) {
    makeWorkspaceFile(doc("old.ov"), {"a"}, {{"1"}});
    start();
    ui::View* icon = findText("old.ov");
    ASSERT_NE(icon, nullptr);

    rightClick(*icon);
    auto* menu = dynamic_cast<ui::AlertController*>(front());
    ASSERT_NE(menu, nullptr) << "no menu";
    ASSERT_EQ(menu->actions().size(), 1u);
    EXPECT_EQ(menu->actions()[0].title, "Delete");
    // Escape closes the menu; nothing is asked or deleted.
    press(Qt::Key_Escape);
    EXPECT_EQ(front(), nullptr);

    rightClick(*icon);
    click(*findText("Delete"));
    auto* confirm = dynamic_cast<ui::AlertController*>(front());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), "Confirm Delete");
    // Return never chooses a destructive action; Escape cancels.
    press(Qt::Key_Return);
    EXPECT_EQ(front(), confirm);
    press(Qt::Key_Escape);
    EXPECT_EQ(front(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(doc("old.ov")));

    rightClick(*icon);
    click(*findText("Delete"));
    ASSERT_NE(front(), nullptr);
    click(*findText("Delete"));
    EXPECT_EQ(front(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(doc("old.ov")));
    EXPECT_EQ(findText("old.ov"), nullptr);
}

TEST_F(Mouse, ARightClickOnAVariableDeletesItAsASwipeWould) {
    start();
    openWorkspace("vars.ov", {"Age", "Group"}, {{"34", "a"}, {"51", "b"}});
    press(Qt::Key_3, Qt::ControlModifier);
    ui::View* row = findText("Group");
    ASSERT_NE(row, nullptr);
    rightClick(*row);
    ASSERT_NE(dynamic_cast<ui::AlertController*>(front()), nullptr);
    click(*findText("Delete"));
    // As every way to delete a variable, it asks first, naming it.
    auto* asked = dynamic_cast<ui::AlertController*>(front());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->title(), "Delete “Group”?");
    click(*findText("Delete"));
    ASSERT_TRUE(until([&] { return findText("Group") == nullptr && front() == nullptr; }));
    stop();
    EXPECT_EQ(columnNames(doc("vars.ov")), (std::vector<std::string>{"Age"}));
}

TEST_F(Mouse, ADoubleClickOpensADataFileOrAWorkspaceOnce) {
    writeFile(doc("waiting.csv"), "a,b\n1,2\n");
    makeWorkspaceFile(doc("kept.ov"), {"x"}, {{"5"}});
    start();
    // The data file's sheet stays: the second click is not a click outside it.
    doubleClick(*itemTitled(*this, "waiting.csv"));
    ASSERT_TRUE(until([&] { return front() != nullptr; }));
    settle();
    EXPECT_NE(find("buttonCreate"), nullptr);
    press(Qt::Key_Escape);
    ASSERT_EQ(front(), nullptr);
    // The workspace opens on Browse, and the second click selects nothing there.
    doubleClick(*itemTitled(*this, "kept.ov"));
    ASSERT_TRUE(until([&] { return tabs().selectedIndex() == 1; }));
    settle();
    EXPECT_FALSE(delegate().browseViewController()->selectedCell().has_value());
}

// The mouse's Back button, Alt+Left and Escape leave a variable's page for the list, as its back button
// does; on the list they leave the tab as it is.
TEST_F(Mouse, TheBackButtonAltLeftAndEscapeLeaveAVariablesPage) {
    start();
    openWorkspace("ages.ov", {"Age"}, {{"34"}, {"51"}, {"28"}});
    auto& nav = dynamic_cast<ui::NavigationController&>(*tabs().viewControllers()[2]);
    struct Way {
        const char* name;
        std::function<void(Mouse&)> go;
    };
    const Way ways[] = {
        {"the Back button",
         [](Mouse& t) {
             t.click({512, 400}, Qt::BackButton);
         }},
        {"Alt+Left", [](Mouse& t) { t.press(Qt::Key_Left, Qt::AltModifier); }},
        {"Escape", [](Mouse& t) { t.press(Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        openVariablePage("Age");
        ASSERT_EQ(nav.viewControllers().size(), 2u);
        way.go(*this);
        EXPECT_EQ(nav.viewControllers().size(), 1u);
        way.go(*this);
        EXPECT_EQ(nav.viewControllers().size(), 1u);
        EXPECT_EQ(tabs().selectedIndex(), 2u);
        EXPECT_EQ(front(), nullptr);
    }
}

// A right-click on a Browse cell in edit mode: the menu beside the pointer, its "Copy" and "Paste"
// drawn whole inside the window; Copy puts the cell on the desktop's clipboard, Paste stores another
// program's block from the cell on.
TEST_F(Mouse, ARightClickOnABrowseCellCopiesAndPastesThroughTheClipboard) {
    start();
    openWorkspace("grid.ov", {"Age", "Weight"}, {{"21", "60"}, {"35", "72"}, {"40", "80"}});
    BrowseViewController& browse = *delegate().browseViewController();
    click(*findText("Edit"));
    ASSERT_TRUE(until([&] { return browse.isEditing(); }));
    settle();
    auto cellAt = [&](int section, int item) {
        browse.collectionView().layoutIfNeeded();
        return browse.collectionView().cellForItemAtIndexPath({section, item});
    };
    ASSERT_NE(cellAt(2, 2), nullptr);
    const ui::Point pointer = middle(*cellAt(2, 2));
    QGuiApplication::clipboard()->setText("7\t8\n");
    rightClick(pointer);
    auto* menu = dynamic_cast<ui::AlertController*>(front());
    ASSERT_NE(menu, nullptr) << "no menu";
    EXPECT_EQ(browse.selectedCell(), (ui::IndexPath{2, 2}));
    {
        const QImage picture = shot("grid-menu.png");
        const auto checked = checkTexts(picture, menu->view());
        EXPECT_TRUE(holds(checked, "Copy"));
        EXPECT_TRUE(holds(checked, "Paste"));
        const auto panel = wholeInWindow(menu->view());
        ASSERT_TRUE(panel.has_value());
        EXPECT_EQ(host().window().bounds().intersection(*panel), *panel);
        // Beside the pointer: the panel's nearest edge within a cell's reach of it.
        EXPECT_LT(std::max({panel->minX() - pointer.x, pointer.x - panel->maxX(), 0.0}), 160);
        EXPECT_LT(std::max({panel->minY() - pointer.y, pointer.y - panel->maxY(), 0.0}), 60);
    }
    click(*findText("Copy"));
    EXPECT_EQ(front(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "72\n");

    QGuiApplication::clipboard()->setText("7\t8\n9\t10\n");
    rightClick(middle(*cellAt(1, 1)));
    ASSERT_NE(findText("Paste"), nullptr);
    click(*findText("Paste"));
    EXPECT_EQ(front(), nullptr);
    click(*findText("Done"));
    ASSERT_TRUE(until([&] { return !browse.isEditing() && !browse.isBusy(); }, 30));
    settle();
    stop();
    EXPECT_EQ(columnTexts(doc("grid.ov"), "Age"), (std::vector<std::string>{"7", "9", "40"}));
    EXPECT_EQ(columnTexts(doc("grid.ov"), "Weight"), (std::vector<std::string>{"8", "10", "80"}));
}

TEST_F(Mouse, TheWheelOverATableThatCannotScrollScrollsItsResultPage) {
    start();
    openWorkspace("ages.ov", {"Age"}, {{"34"}, {"51"}, {"28"}, {"40"}, {"33"}});
    openVariablePage("Age");
    auto* page = dynamic_cast<ui::ScrollView*>(find("scrollMain"));
    auto* table = dynamic_cast<ui::ScrollView*>(find("tableTopValues"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(table, nullptr);
    // The page scrolled down until the table stands in its middle: the wheel turned up over the table,
    // which shows all its rows, moves the page.
    const ui::Rect tableOnPage = table->convertRectToView(table->bounds(), page);
    const ui::Point offset = page->clampedOffset({0, tableOnPage.midY() - page->bounds().height() / 2});
    ASSERT_GT(offset.y, 0) << "the page does not scroll to the table at this size";
    page->setContentOffset(offset);
    settle();
    const double before = page->contentOffset().y;
    const ui::Rect shownTable = inWindow(*table).intersection(inWindow(*page));
    ASSERT_FALSE(shownTable.isEmpty()) << "the table is not in sight";
    const ui::Point over{shownTable.midX(), shownTable.midY()};
    wheel(over, -2);
    EXPECT_LT(page->contentOffset().y, before);
    EXPECT_EQ(table->contentOffset().y, 0);
}

} // namespace
