// The desktop window on Qt's offscreen platform: clicks, wheel, keys and input-method text, a dropped
// file, a resize, a worker's hop to main through Qt's loop, and quitting.
#include "platform/host/DesktopHost.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <thread>

namespace {

using namespace ui;

// Builds the one QGuiApplication for the test binary on first use and returns the same one on
// every later call. Qt must have an application object before any window or event exists. The
// argument count and vector are static because QGuiApplication keeps a reference to argc, which
// must stay valid for the application's whole life.
QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "desktop_host_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: other statics (fonts, the drawing backend) outlive it at exit.
    static auto* application = new QGuiApplication(argc, argv);
    return *application;
}

// Sends a left-button press and then its release straight to the window with sendEvent, so the
// click is handled before the call returns. The point is in window coordinates; the global
// position is mapped from it.
void click(QWindow* w, QPointF p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Every test in this fixture calls app() first, so the application exists before any DesktopHost
// is built.
struct Desktop : ::testing::Test {
    void SetUp() override { app(); }
};

TEST_F(Desktop, ClicksTypingWheelDropAndQuit) {
    // The window is 400 × 300 points. The later click positions are chosen against that size.
    host::DesktopHost host({{400, 300}, false, "test", std::nullopt});
    auto* qw = static_cast<QWindow*>(host.nativeWindow());
    // A fixture-free test built by hand: tabs need a shown window to receive the native events
    // below.
    host.show();

    auto first = std::make_shared<ViewController>();
    first->setTitle("First");
    auto second = std::make_shared<ViewController>();
    second->setTitle("Second");
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({first, second});
    host.window().setRootViewController(tabs);
    // Draining lets the new root lay out. Without it, the click on the tab bar could land before
    // the bar has a frame.
    host.drain();

    // A click on the second tab (the right half of the bar at the bottom).
    click(qw, {300, 300 - 20});
    // With two tabs, a click at x = 300 lies in the right half of the 400-wide bar, and y = 280
    // lies 20 points above the bottom edge.
    EXPECT_EQ(tabs->selectedIndex(), 1u);

    // Keys and input-method text go to the first responder.
    auto field = std::make_shared<TextField>(Rect{10, 10, 200, 30});
    second->view().addSubview(field);
    // The point (50, 25) lies inside the field's frame (10…210, 10…40). A click there is what
    // makes the field first responder.
    click(qw, {50, 25});
    ASSERT_TRUE(field->isFirstResponder());
    // The key sequence is "a", then committed input-method text "ñu", then one Backspace.
    // Backspace removes the whole last character "u", so the text becomes "añ".
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(qw, &a);
    QInputMethodEvent im;
    im.setCommitString("ñu");
    QCoreApplication::sendEvent(qw, &im);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(qw, &back);
    EXPECT_EQ(field->text(), "añ");
    // The input-method query asks the window what the focused field reports. The test expects
    // input to be enabled and the surrounding text to be the field's current text.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText);
    QCoreApplication::sendEvent(qw, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString().toStdString(), "añ");

    // The wheel scrolls the scroll view under the pointer.
    auto scroll = std::make_shared<ScrollView>(Rect{0, 50, 400, 150});
    scroll->setContentSize({400, 1000});
    second->view().addSubview(scroll);
    // A vertical angle delta of -120 (one notch, by Qt's convention) at a point over the scroll
    // view is expected to move the content offset down by 40 points.
    QWheelEvent wheel({100, 100}, qw->mapToGlobal(QPointF{100, 100}), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(qw, &wheel);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));

    // A dropped file is handed over.
    std::vector<std::string> handed;
    // The handler is set before the drop is sent. The dropped file URL is expected to arrive as
    // the plain local path.
    host.onFileHandedOver = [&](const std::string& path) { handed.push_back(path); };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/table.csv")});
    QDropEvent drop({100, 100}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(qw, &drop);
    EXPECT_EQ(handed, (std::vector<std::string>{"/tmp/table.csv"}));

    // A resize reaches the root view.
    qw->resize(500, 320);
    // The new size reaches the window through Qt's event loop, not at once. For that reason the
    // test pumps the loop with runUntil until the bounds change, instead of checking right away.
    EXPECT_TRUE(host.runUntil([&] { return host.window().bounds().size == Size{500, 320}; }, 5));
    EXPECT_EQ(tabs->view().frame().size, (Size{500, 320}));

    // Quitting ends the loop.
    QTimer::singleShot(0, [&] { host.quit(); });
    // exec blocks until the loop ends. The quit is queued with a zero-delay single shot so that it
    // runs only once the loop is going. exec is then expected to return 0.
    EXPECT_EQ(host.exec(), 0);
}

TEST_F(Desktop, AWorkersSyncHopAndTimersRunThroughQtsLoop) {
    host::DesktopHost host;
    std::atomic<bool> done{false};
    bool onMain = false;
    // The worker blocks inside sync until the main queue runs its block. Only runUntil pumping
    // Qt's loop lets that happen. Without it, done never turns true and join would wait forever.
    std::thread worker([&] {
        dispatch::mainQueue().sync([&] { onMain = dispatch::isMainThread(); });
        done = true;
    });
    EXPECT_TRUE(host.runUntil([&] { return done.load(); }, 20));
    worker.join();
    EXPECT_TRUE(onMain);
    bool fired = false;
    auto timer = dispatch::after(0.05, dispatch::mainQueue(), [&] { fired = true; });
    // A 0.05 delay on the main queue must also fire through Qt's loop. The returned handle is held
    // in a local while the loop runs.
    EXPECT_TRUE(host.runUntil([&] { return fired; }, 5));
}

} // namespace

namespace {

TEST_F(Desktop, CtrlWheelPinchesAndAResizeIsASizeTransition) {
    host::DesktopHost host({{400, 300}, false, "test", std::nullopt});
    auto* qw = static_cast<QWindow*>(host.nativeWindow());
    // Records each size passed to viewWillTransitionToSize, so the resize below can be checked
    // against it.
    struct Root : ViewController {
        std::vector<Size> sizes;
        void viewWillTransitionToSize(Size s) override { sizes.push_back(s); }
    };
    auto root = std::make_shared<Root>();
    host.window().setRootViewController(root);
    host.show();
    std::vector<std::pair<GestureState, double>> steps;
    auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) {
        steps.push_back({g.state(), static_cast<PinchGestureRecognizer&>(g).scale()});
    });
    root->view().addGestureRecognizer(pinch);
    // Two upward wheel notches with Control held are taken as a pinch, not a scroll. After two
    // notches the test expects a scale of 1.21, that is 1.1 × 1.1.
    for (int i = 0; i < 2; ++i) {
        QWheelEvent wheel({100, 100}, qw->mapToGlobal(QPointF{100, 100}), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(qw, &wheel);
    }
    // Releasing the Control key is what ends the pinch. It produces the third, Ended, step.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(qw, &release);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].first, GestureState::Began);
    EXPECT_EQ(steps[1].first, GestureState::Changed);
    EXPECT_NEAR(steps[1].second, 1.21, 1e-9);
    EXPECT_EQ(steps[2].first, GestureState::Ended);

    qw->resize(640, 480);
    // The size transition is delivered through Qt's loop, hence the wait. Both the controller and
    // the window's trait collection are expected to carry the new size.
    EXPECT_TRUE(host.runUntil([&] { return !root->sizes.empty(); }, 5));
    EXPECT_EQ(root->sizes.back(), (Size{640, 480}));
    EXPECT_EQ(host.window().traitCollection().screenSize, (Size{640, 480}));
}

} // namespace
