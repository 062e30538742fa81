// The window laying itself out: the tab bar's five titles share its whole width at a start and after
// every resize, each title shown whole in its fifth; the window never gets smaller than every screen
// needs; a popover stays inside the window, also when the window shrinks under it.
#include "tests/window/AppWindow.h"
#include "tests/window/WindowPictures.h"

#include "platform/ui/Control.h"

namespace {

using namespace window_test;

using WindowLayout = AppWindow;

// The bar's buttons side by side from its left end to its right, each a fifth wide, and each title's
// ink inside its own fifth of the picture.
void expectTabsSpread(AppWindow& w, const std::string& picture) {
    ui::View& bar = w.tabs().tabBar();
    const double width = w.host().window().bounds().width();
    EXPECT_EQ(bar.bounds().width(), width);
    ASSERT_EQ(bar.subviews().size(), 5u);
    double left = 0;
    for (const auto& sub : bar.subviews()) {
        auto* button = dynamic_cast<ui::Button*>(sub.get());
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->currentTitle());
        EXPECT_EQ(button->frame().minX(), left);
        EXPECT_NEAR(button->frame().width(), width / 5, 1);
        EXPECT_LE(button->titleLabel().font().widthOf(button->currentTitle()), button->frame().width());
        left = button->frame().maxX();
    }
    EXPECT_EQ(left, width);
    const QImage shot = w.shot(picture);
    const auto checked = checkTexts(shot, bar);
    for (const char* title : {"Workspaces", "Browse", "Variables", "Analysis", "About"})
        EXPECT_TRUE(holds(checked, title)) << title << " not shown whole in " << picture;
}

TEST_F(WindowLayout, TheTabBarSpreadsItsTitlesAtStartAndAfterEveryResize) {
    start({1400, 1000});
    expectTabsSpread(*this, "tabs-1400x1000.png");
    ASSERT_TRUE(resize(1024, 768));
    expectTabsSpread(*this, "tabs-1024x768.png");
    ASSERT_TRUE(resize(800, 600));
    expectTabsSpread(*this, "tabs-800x600.png");
}

TEST_F(WindowLayout, TheWindowStopsAtItsMinimumSize) {
    start();
    EXPECT_EQ(window()->minimumSize(), QSize(800, 600));
    window()->resize(640, 480);
    settle();
    host().advance(0.2);
    EXPECT_GE(host().window().bounds().width(), 800);
    EXPECT_GE(host().window().bounds().height(), 600);
}

TEST_F(WindowLayout, APopoverStaysInsideTheWindowAlsoWhenItShrinks) {
    start({1024, 768});
    openWorkspace("ages.ov", {"Age"}, {{"34"}, {"51"}, {"28"}});
    openVariablePage("Age");
    press(Qt::Key_F1);
    ASSERT_NE(front(), nullptr);
    auto inside = [&] {
        const ui::Rect popover = inWindow(front()->view());
        const ui::Rect window = host().window().bounds();
        return popover.minX() >= window.minX() && popover.minY() >= window.minY() &&
               popover.maxX() <= window.maxX() && popover.maxY() <= window.maxY();
    };
    EXPECT_TRUE(inside()) << "at 1024 x 768";
    ASSERT_TRUE(resize(800, 600));
    settle();
    EXPECT_TRUE(inside()) << "at 800 x 600";
    shot("glossary-800x600.png");
}

} // namespace
