// Page swipes and the keys that turn pages, through a page-view controller driven headless.
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

struct Page : ViewController {
    explicit Page(int n) : number(n) {}
    int number;
    void viewDidLoad() override {
        auto label = std::make_shared<Label>(Rect{10, 10, 200, 30});
        label->setText("Page " + std::to_string(number));
        view().addSubview(label);
    }
};

struct Book : PageViewControllerDataSource, PageViewControllerDelegate {
    int last = 3;
    int turns = 0;
    ViewController::Ptr viewControllerBeforeViewController(PageViewController&,
                                                           ViewController& current) override {
        int n = static_cast<Page&>(current).number;
        return n > 1 ? std::make_shared<Page>(n - 1) : nullptr;
    }
    ViewController::Ptr viewControllerAfterViewController(PageViewController&,
                                                          ViewController& current) override {
        int n = static_cast<Page&>(current).number;
        return n < last ? std::make_shared<Page>(n + 1) : nullptr;
    }
    void didFinishAnimating(PageViewController&, bool, ViewController*, bool completed) override {
        turns += completed;
    }
};

TEST(PageView, SwipesTurnPagesAndStopAtTheEnds) {
    host::HeadlessHost host{{320, 480}};
    Driver driver(host.window(), host);
    Book book;
    auto pages = std::make_shared<PageViewController>();
    pages->setDataSource(&book);
    pages->setDelegate(&book);
    pages->setViewControllers({std::make_shared<Page>(1)}, PageNavigationDirection::Forward, false);
    host.window().setRootViewController(pages);
    host.drain();
    EXPECT_NE(driver.findByText("Page 1"), nullptr);
    driver.swipe(&pages->view(), SwipeRight); // nothing before the first page
    EXPECT_NE(driver.findByText("Page 1"), nullptr);
    driver.swipe(&pages->view(), SwipeLeft);
    driver.swipe(&pages->view(), SwipeLeft);
    EXPECT_NE(driver.findByText("Page 3"), nullptr);
    EXPECT_EQ(driver.findByText("Page 1"), nullptr);
    driver.swipe(&pages->view(), SwipeLeft); // nothing after the last
    EXPECT_NE(driver.findByText("Page 3"), nullptr);
    driver.swipe(&pages->view(), SwipeRight);
    EXPECT_NE(driver.findByText("Page 2"), nullptr);
    EXPECT_EQ(book.turns, 3);
    EXPECT_EQ(pages->childViewControllers().size(), 1u);
}

// Right and Left turn the pages of a pager shown in a navigation stack, as swipes do and no further than
// they go; with a modifier held, while a text field being edited has the keys, or under a sheet the
// page stays. A focused button has no use for the arrows: they still turn.
TEST(PageView, RightAndLeftTurnPagesUnlessTheFocusedViewOrASheetHasThem) {
    host::HeadlessHost host{{320, 480}};
    Book book;
    auto pages = std::make_shared<PageViewController>();
    pages->setDataSource(&book);
    pages->setDelegate(&book);
    pages->setViewControllers({std::make_shared<Page>(1)}, PageNavigationDirection::Forward, false);
    auto nav = std::make_shared<NavigationController>(pages);
    host.window().setRootViewController(nav);
    host.drain();
    auto press = [&](Key key, unsigned modifiers = ModifierNone) {
        const bool took = host.window().pressKey(KeyPress::named(key, modifiers));
        host.drain();
        return took;
    };
    auto shown = [&] { return static_cast<Page&>(*pages->viewControllers().front()).number; };

    struct Step {
        const char* name;
        Key key;
        unsigned modifiers;
        int page;
    };
    const Step steps[] = {
        {"Left on the first", Key::Left, ModifierNone, 1},
        {"Right", Key::Right, ModifierNone, 2},
        {"Shift+Right", Key::Right, ModifierShift, 2},
        {"Ctrl+Right", Key::Right, ModifierControl, 2},
        {"Alt+Left", Key::Left, ModifierAlt, 2},
        {"Right again", Key::Right, ModifierNone, 3},
        {"Right on the last", Key::Right, ModifierNone, 3},
        {"Left", Key::Left, ModifierNone, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        press(step.key, step.modifiers);
        EXPECT_EQ(shown(), step.page);
    }
    EXPECT_EQ(book.turns, 3);

    // A field being edited moves its caret; once it has ended its editing the keys turn again.
    auto field = std::make_shared<TextField>(Rect{10, 60, 200, 30});
    field->setText("abc");
    pages->viewControllers().front()->view().addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(press(Key::Left));
    EXPECT_TRUE(press(Key::Left));
    EXPECT_TRUE(press(Key::Right));
    EXPECT_EQ(field->selectedRange(), (TextRange{2, 0}));
    EXPECT_EQ(shown(), 2);
    field->resignFirstResponder();
    EXPECT_TRUE(press(Key::Right));
    EXPECT_EQ(shown(), 3);

    // A focused button passes the arrows on.
    auto button = std::make_shared<Button>(Rect{10, 100, 100, 30});
    button->setTitle(std::string("Go"));
    pages->viewControllers().front()->view().addSubview(button);
    ASSERT_TRUE(button->takeKeyboardFocus());
    EXPECT_TRUE(press(Key::Left));
    EXPECT_EQ(shown(), 2);

    // Under a sheet the keys are the sheet's.
    nav->presentViewController(std::make_shared<ViewController>(), false);
    host.drain();
    press(Key::Right);
    press(Key::Left);
    EXPECT_EQ(shown(), 2);
    nav->dismissViewController(false);
    host.drain();
    EXPECT_TRUE(press(Key::Left));
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(book.turns, 6);
}

} // namespace
