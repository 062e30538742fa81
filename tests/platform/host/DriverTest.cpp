// The headless host driven like a user: taps through hit testing and recognizers, typing, gestures,
// scrolling, animations on the virtual clock, a worker's hop to main, the tree dump and screenshots.
#include "platform/ui/Driver.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Output.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "tests/RenderChecks.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using namespace ui;

// A small form: a panel with a tap recognizer holding a button, a label, a field, a switch and a
// segmented control.
struct Form : ::testing::Test {
    host::HeadlessHost host{{320, 480}};
    Driver driver{host.window(), host};
    // The panel covers the top 300 points of the 320 × 480 window. Points below y = 300, or to the
    // right of the controls, land on the panel or the window.
    std::shared_ptr<View> panel = View::make(Rect{0, 0, 320, 300});
    std::shared_ptr<Button> button = std::make_shared<Button>(Rect{20, 20, 120, 40});
    std::shared_ptr<Label> label = std::make_shared<Label>(Rect{20, 70, 200, 30});
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect{20, 110, 200, 30});
    std::shared_ptr<Switch> toggle = std::make_shared<Switch>(Rect{20, 150, 0, 0});
    std::shared_ptr<SegmentedControl> segments = std::make_shared<SegmentedControl>(
        std::vector<std::string>{"One", "Two", "Three"}, Rect{20, 200, 240, 30});
    std::shared_ptr<TapGestureRecognizer> panelTap;
    int buttonTaps = 0;
    int panelTaps = 0;

    // Each control is added to the panel before identifiers, texts and targets are set. The
    // button's handler both counts the tap and rewrites the label, so tests can check the effect
    // through the driver's text lookup.
    void SetUp() override {
        host.window().addSubview(panel);
        // shared_from_this hands the panel the owning pointer of each control already held by the
        // fixture.
        for (View* v : std::initializer_list<View*>{button.get(), label.get(), field.get(), toggle.get(),
                                                    segments.get()})
            panel->addSubview(v->shared_from_this());
        panel->setIdentifier("panel");
        button->setIdentifier("okButton");
        button->setTitle("OK");
        label->setIdentifier("statusLabel");
        label->setText("Ready");
        field->setIdentifier("nameField");
        field->setPlaceholder("Name");
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        toggle->setIdentifier("toggle");
        segments->setIdentifier("segments");
        button->addTarget(TouchUpInside, [this](Control&) {
            ++buttonTaps;
            label->setText("Tapped " + std::to_string(buttonTaps));
        });
        // The tap recognizer sits on the panel, an ancestor of every control. It lets the tests
        // see whether a touch went to a control or fell through to the panel.
        panelTap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { ++panelTaps; });
        panel->addGestureRecognizer(panelTap);
    }
};

TEST_F(Form, AControlUnderTheFingerWinsOverARecognizerOnAnAncestor) {
    // tap returns the view that took the touch. Here that is the button, whose TouchUpInside runs
    // once while the panel's recognizer stays silent.
    EXPECT_EQ(driver.tap("okButton"), button.get());
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(panelTaps, 0);
    EXPECT_EQ(driver.text("statusLabel"), "Tapped 1");

    // The label takes no touches: the panel's recognizer gets them.
    EXPECT_EQ(driver.tap("statusLabel"), panel.get());
    EXPECT_EQ(panelTaps, 1);
    EXPECT_EQ(buttonTaps, 1);

    // A disabled button still takes the touch (nothing behind it fires) but sends nothing.
    button->setEnabled(false);
    // A disabled button still takes the touch, so the panel's tap count stays at 1 and no
    // TouchUpInside fires.
    driver.tap(button.get());
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(panelTaps, 1);
}

// The delegate refuses any touch whose window y is 250 or more. Both taps are at x = 300, clear of
// every control, so only the one at y = 100 reaches the recognizer.
TEST_F(Form, ARecognizerDelegateCanRefuseATouch) {
    struct Refuser : GestureRecognizerDelegate {
        bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& t) override {
            return t.locationInWindow.y < 250;
        }
    } refuser;
    panelTap->setDelegate(&refuser);
    driver.tapAt({300, 100});
    driver.tapAt({300, 280});
    EXPECT_EQ(panelTaps, 1);
}

TEST_F(Form, AButtonTracksTheFingerAndFiresOnlyOnTouchUpInside) {
    int downs = 0, outside = 0;
    button->addTarget(TouchDown, [&](Control&) { ++downs; });
    button->addTarget(TouchUpOutside, [&](Control&) { ++outside; });
    Window& w = host.window();
    // Raw touch calls are used in place of the driver so the finger can leave the button between
    // down and up. The move to (80, 45) stays inside the button (20…140, 20…60). The move to (300,
    // 45) leaves it, which clears the highlight.
    w.touchBegan(1, {80, 40});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->state(), StateHighlighted);
    w.touchMoved(1, {80, 45});
    w.touchMoved(1, {300, 45});
    EXPECT_FALSE(button->isHighlighted());
    // Lifting the finger outside sends TouchUpOutside, not TouchUpInside. Because the touch began
    // on a control, the panel's recognizer does not fire either.
    w.touchEnded(1, {300, 45});
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(buttonTaps, 0);
    EXPECT_EQ(panelTaps, 0);
}

TEST_F(Form, TypingChangesTheFieldAndReportsEveryEdit) {
    struct Delegate : TextFieldDelegate {
        int returns = 0, ended = 0;
        // Refuses any replacement text that contains '#', so that edit leaves the field's text
        // unchanged.
        bool shouldChangeCharactersInRange(TextField&, TextRange, const std::string& s) override {
            return s.find('#') == std::string::npos;
        }
        // Return resigns first responder from inside the delegate. That resignation is what
        // produces the single didEndEditing and EditingDidEnd counted below.
        bool textFieldShouldReturn(TextField& f) override {
            ++returns;
            f.resignFirstResponder();
            return true;
        }
        void textFieldDidEndEditing(TextField&) override { ++ended; }
    } delegate;
    field->setDelegate(&delegate);
    int changes = 0, notified = 0, endEvents = 0;
    field->addTarget(EditingChanged, [&](Control&) { ++changes; });
    field->addTarget(EditingDidEnd, [&](Control&) { ++endEvents; });
    auto token = foundation::NotificationCenter::defaultCenter().observe(
        TextFieldTextDidChangeNotification, field.get(),
        [&](const foundation::Notification&) { ++notified; });

    // With no first responder, typing has nowhere to go and returns false.
    EXPECT_FALSE(driver.type("x")); // nothing is first responder yet
    ASSERT_TRUE(driver.typeInto(field.get(), "Gr"));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(panelTaps, 0);
    EXPECT_TRUE(driver.type("ü"));
    // type still returns true because the field took the key, even though the delegate refused the
    // change.
    EXPECT_TRUE(driver.type("#")); // refused by the delegate
    EXPECT_TRUE(driver.type("n"));
    EXPECT_EQ(field->text(), "Grün");
    // There are three edits: "Gr" from typeInto counts as one, then "ü" and "n". The refused "#"
    // raises neither the control event nor the notification.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(notified, 3);
    // Deleting backwards removes whole characters, not bytes.
    driver.deleteBackward(2);
    // Two backward deletions remove "n" and the two-byte "ü", leaving "Gr".
    EXPECT_EQ(field->text(), "Gr");
    // Selecting the range starting at 0 with length 1 covers "G", so typing "K" replaces it and
    // gives "Kr".
    field->setSelectedRange({0, 1});
    driver.type("K");
    EXPECT_EQ(field->text(), "Kr");

    EXPECT_TRUE(driver.pressReturn());
    EXPECT_EQ(delegate.returns, 1);
    EXPECT_EQ(delegate.ended, 1);
    EXPECT_EQ(endEvents, 1);
    EXPECT_FALSE(field->isFirstResponder());
    // After editing ends, the field is still found by its text.
    EXPECT_EQ(driver.findByText("Kr"), field.get());
}

TEST_F(Form, EndEditingResignsTheFirstResponderInside) {
    driver.tap(field.get());
    ASSERT_TRUE(field->isFirstResponder());
    // The tap made the field first responder. endEditing returns true because it resigned it, and
    // the window is left with no first responder.
    EXPECT_TRUE(host.window().endEditing(false));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(host.window().firstResponder(), nullptr);
}

TEST_F(Form, AFieldTakenOutOfTheWindowWhileEditedEndsItsEditing) {
    std::vector<std::string> ended;
    field->addTarget(EditingDidEnd, [&](Control& c) { ended.push_back(static_cast<TextField&>(c).text()); });
    // Removed with the panel it is in, as a reused cell's field is.
    ASSERT_TRUE(driver.typeInto(field.get(), "typed"));
    // Removing an ancestor, not the field itself, must still end editing. The EditingDidEnd
    // handler sees the text as it was at removal.
    panel->removeFromSuperview();
    EXPECT_EQ(ended, std::vector<std::string>{"typed"});
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(host.window().firstResponder(), nullptr);
    // Removing what holds no first responder ends nothing.
    host.window().addSubview(panel);
    // The label never held first responder, so removing it adds no entry.
    label->removeFromSuperview();
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(Form, ATextWiderThanItsFieldShowsItsStartAndWhileEditingItsCaret) {
    const std::string text = "the beginning of a text far too long for the field, and its end";
    field->setText(text);
    // The field's pixels, and the last dark (text) and blue (caret) columns along its middle line.
    auto fieldPixels = [&] {
        Rect f = field->frame();
        // Crops the screenshot to the field's frame, so two renders of the field alone can be
        // compared pixel for pixel.
        return driver.screenshot().cropped({f.minX(), f.minY(), f.width(), f.height()});
    };
    auto columns = [&] {
        auto image = driver.screenshot();
        Rect f = field->frame();
        int text = -1, caret = -1;
        // Scans columns 3 points inside each edge of the field, over 9 rows around its middle.
        // Because x rises, the last blue-ish column seen is the caret's and the last dark column
        // is the end of the text.
        for (int x = int(f.minX()) + 3; x < int(f.maxX()) - 3; ++x)
            for (int y = int(f.midY()) - 4; y <= int(f.midY()) + 4; ++y) {
                Color c = image.pixel(x, y);
                if (c.blue > 0.6 && c.red < 0.4)
                    caret = x;
                else if (c.red < 0.5)
                    text = x;
            }
        return std::pair{text, caret};
    };
    // Not editing: centred or right-aligned, it shows its start as if left-aligned, rather than its middle.
    auto left = fieldPixels();
    for (auto alignment : {gfx::TextAlignment::Center, gfx::TextAlignment::Right}) {
        field->setTextAlignment(alignment);
        // A tolerance of 0 means a centred or right-aligned long text must render exactly as the
        // left-aligned one did.
        EXPECT_EQ(renderChecks::compareImages(fieldPixels(), left, 0).off, 0);
    }
    // Editing with the caret at the end: the text moves left so that its end shows, the caret after it.
    driver.tap(field.get());
    ASSERT_TRUE(field->isFirstResponder());
    auto [lastText, caret] = columns();
    ASSERT_GT(caret, 0);
    EXPECT_LE(lastText, caret);
    EXPECT_GE(lastText, caret - 5);
    // The caret must sit at most 12 points from the field's right edge, with the last text column
    // no more than 5 points before it. Together these show the text was shifted so its end is
    // visible.
    EXPECT_GE(caret, field->frame().maxX() - 12);
    // A short text keeps its alignment.
    field->setText("mid");
    // Ends editing so that the short text is drawn without a caret. The alignment is still Right,
    // the last one the loop set.
    host.window().endEditing(true);
    auto image = driver.screenshot();
    Rect f = field->frame();
    int first = -1, last = -1;
    for (int x = int(f.minX()) + 3; x < int(f.maxX()) - 3; ++x)
        if (image.pixel(x, int(f.midY())).red < 0.5 || image.pixel(x, int(f.midY()) + 2).red < 0.5) {
            if (first < 0)
                first = x;
            last = x;
        }
    // The text's centre is taken midway between its first and last dark columns on two rows. It is
    // expected within 3 points of the field's right edge minus 7 minus half the width of "mid".
    EXPECT_NEAR((first + last) / 2.0, f.maxX() - 7 - field->font().widthOf("mid") / 2, 3) << "right-aligned";
}

TEST_F(Form, SwitchAndSegmentsChangeOnTaps) {
    int switchChanges = 0, segmentChanges = 0;
    toggle->addTarget(ValueChanged, [&](Control&) { ++switchChanges; });
    segments->addTarget(ValueChanged, [&](Control&) { ++segmentChanges; });
    driver.tap(toggle.get());
    EXPECT_TRUE(toggle->isOn());
    // The 240-wide control has three segments of 80 points each. The local x = 200 falls in
    // 160…240, which is index 2. The local point is converted to window coordinates for tapAt.
    driver.tapAt(segments->convertPointToView({200, 15}, nullptr));
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    driver.tapAt(segments->convertPointToView({200, 15}, nullptr)); // the same segment again: no change
    // With segment 0 disabled, the tap at local x = 10 changes nothing. So, across all three taps
    // on the segments, only the first sends ValueChanged.
    segments->setEnabledForSegmentAtIndex(false, 0);
    driver.tapAt(segments->convertPointToView({10, 15}, nullptr));
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    EXPECT_EQ(switchChanges, 1);
    EXPECT_EQ(segmentChanges, 1);
    EXPECT_EQ(driver.text(segments.get()), "Three");
}

TEST_F(Form, LongPressBeginsAfterItsTimeOnTheVirtualClockAndBeatsTheTap) {
    std::vector<GestureState> states;
    Point where;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        states.push_back(g.state());
        where = g.locationInView(panel.get());
    });
    panel->addGestureRecognizer(press);
    Window& w = host.window();
    // The touch at (300, 250) is on the panel, clear of every control. Time moves only when
    // advance is called.
    w.touchBegan(1, {300, 250});
    host.advance(0.4);
    EXPECT_TRUE(states.empty());
    // It has not begun after 0.4 seconds but has after 0.6, so the threshold lies between the two.
    // The location is in panel coordinates, which match the window's because the panel sits at the
    // origin.
    host.advance(0.2);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], GestureState::Began);
    EXPECT_EQ(where, (Point{300, 250}));
    w.touchEnded(1, {300, 250});
    EXPECT_EQ(states.back(), GestureState::Ended);
    // Once the long press has begun, the panel's tap recognizer does not fire when the finger
    // lifts.
    EXPECT_EQ(panelTaps, 0);

    // A short press is a tap.
    states.clear();
    driver.tapAt({300, 250});
    host.advance(1);
    // A tap lifts before the threshold, so advancing a whole second afterwards starts no long
    // press.
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(panelTaps, 1);
}

TEST_F(Form, SwipesAreRecognizedInTheirDirectionOnly) {
    int lefts = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++lefts; });
    swipe->setDirection(SwipeLeft);
    panel->addGestureRecognizer(swipe);
    // The recognizer only accepts leftward swipes. A right swipe neither fires it nor counts as a
    // tap on the panel.
    driver.swipe(panel.get(), SwipeRight);
    EXPECT_EQ(lefts, 0);
    driver.swipe(panel.get(), SwipeLeft);
    EXPECT_EQ(lefts, 1);
    EXPECT_EQ(panelTaps, 0);
}

TEST_F(Form, TreeDumpShowsIdentifiersAndTexts) {
    std::string tree = driver.dumpTree();
    // Each line of the dump is the view's type, then its frame as "(x y; width height)", then id=
    // and any text in quotes. Each level of depth adds two spaces of indent.
    EXPECT_NE(tree.find("ui::Window (0 0; 320 480)"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  ui::View (0 0; 320 300) id=panel"), std::string::npos) << tree;
    EXPECT_NE(tree.find("    ui::Button (20 20; 120 40) id=okButton \"OK\""), std::string::npos) << tree;
    // The empty field shows its placeholder, so the dump quotes "Name".
    EXPECT_NE(tree.find("id=nameField \"Name\""), std::string::npos) << tree;
}

// A hit-test override seen through the driver: an overlay that lets touches through to the button.
TEST_F(Form, HitTestOverridesDecideWhereATapLands) {
    struct Overlay : View {
        using View::View;
        // Uses the normal hit test, but returns nullptr when the result is the overlay itself. A
        // tap on empty overlay therefore passes on to whatever lies under it, while any subview
        // hit would still be returned.
        View* hitTest(Point p, const Event* e) override {
            View* hit = View::hitTest(p, e);
            return hit == this ? nullptr : hit;
        }
    };
    auto overlay = View::make<Overlay>(Rect{0, 0, 320, 480});
    host.window().addSubview(overlay);
    EXPECT_EQ(driver.tap(button.get()), button.get());
    EXPECT_EQ(buttonTaps, 1);
    // Through the overlay, a tap on bare panel area still reaches the panel's recognizer.
    EXPECT_EQ(driver.tapAt({300, 250}), panel.get());
    EXPECT_EQ(panelTaps, 1);
    // Without the override the overlay takes every touch.
    overlay->setUserInteractionEnabled(false);
    // A plain full-window view on top takes the touch itself. tap(button) then returns that view,
    // and the button does not fire.
    auto plain = View::make(Rect{0, 0, 320, 480});
    host.window().addSubview(plain);
    EXPECT_EQ(driver.tap(button.get()), plain.get());
    EXPECT_EQ(buttonTaps, 1);
}

struct Scrolling : ::testing::Test {
    host::HeadlessHost host{{320, 480}};
    Driver driver{host.window(), host};
    // The view is 400 points high over 2000 points of content, so the largest vertical offset is
    // 1600.
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect{0, 0, 320, 400});
    std::shared_ptr<Button> inside = std::make_shared<Button>(Rect{0, 100, 320, 60});
    // Counts each delegate callback so the tests can check that a drag both starts and ends
    // dragging and scrolls at least once.
    struct Delegate : ScrollViewDelegate {
        int scrolls = 0, began = 0, ended = 0;
        void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
        void scrollViewWillBeginDragging(ScrollView&) override { ++began; }
        void scrollViewDidEndDragging(ScrollView&, bool) override { ++ended; }
    } delegate;
    int taps = 0;
    void SetUp() override {
        scroll->setContentSize({320, 2000});
        scroll->setDelegate(&delegate);
        scroll->addSubview(inside);
        inside->setTitle("Row");
        inside->addTarget(TouchUpInside, [this](Control&) { ++taps; });
        host.window().addSubview(scroll);
    }
};

TEST_F(Scrolling, ADragScrollsTheContentAndCancelsTheControlUnderTheFinger) {
    // The drag starts on the button. Once it turns into a scroll, the button's touch is cancelled:
    // no TouchUpInside fires and no highlight is left.
    driver.drag(inside.get(), {0, -150});
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 150}));
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(inside->isHighlighted());
    EXPECT_EQ(delegate.began, 1);
    EXPECT_EQ(delegate.ended, 1);
    EXPECT_GT(delegate.scrolls, 0);
    // Past the end the offset stops at the content's end.
    driver.drag(scroll.get(), {0, -5000});
    // A 5000-point drag is clamped to the content's end: 2000 minus 400 gives 1600.
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 1600}));
    // A plain tap on the row still reaches it once it is visible again.
    scroll->setContentOffset({0, 0});
    driver.tap(inside.get());
    EXPECT_EQ(taps, 1);
}

TEST_F(Scrolling, WheelDeltasAreMappedThroughTheViewsTransform) {
    // scrollWheel returns whether the scroll view moved. Sideways there is no room, since the
    // content is exactly 320 wide.
    EXPECT_TRUE(driver.scrollWheel(scroll.get(), {0, 40}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));
    EXPECT_FALSE(driver.scrollWheel(scroll.get(), {40, 0})); // no room sideways

    // Turned a quarter, the content's y axis runs along the window's x axis.
    scroll->setContentOffset({0, 0});
    scroll->setTransform(AffineTransform::rotation(-M_PI / 2));
    // Rotated a quarter turn, the 320 × 400 view is recentred at the window's middle, so it covers
    // the point the wheel is sent at.
    scroll->setCenter({160, 240});
    EXPECT_TRUE(driver.scrollWheel(scroll.get(), {30, 0}));
    EXPECT_NEAR(scroll->contentOffset().x, 0, 1e-9);
    // After the -90° turn, a window-x delta of 30 maps to a content-y delta of 30, and x stays at
    // 0.
    EXPECT_NEAR(scroll->contentOffset().y, 30, 1e-9);
}

struct Animations : ::testing::Test {
    host::HeadlessHost host{{200, 200}};
    std::shared_ptr<View> box = View::make(Rect{0, 0, 20, 20});
    void SetUp() override { host.window().addSubview(box); }
};

TEST_F(Animations, ABlockAnimatesOnTheVirtualClockAndCompletesAfterwards) {
    std::vector<double> completedAt;
    // The box starts centred at (10, 10). A linear 1-second block takes its centre to (110, 10)
    // and its alpha to 0.
    View::animate(
        1.0, 0, AnimationOptionCurveLinear,
        [&] {
            box->setAlpha(0);
            box->setCenter({110, 10});
        },
        [&](bool finished) {
            EXPECT_TRUE(finished);
            completedAt.push_back(host.now());
        });
    // The model value is the new one at once; the presentation moves with the clock.
    EXPECT_EQ(box->alpha(), 0);
    host.advance(0.5);
    EXPECT_NEAR(box->layer().presentationOpacity(), 0.5, 0.02);
    // Halfway, the presentation x is midway between 10 and 110, so 60. The opacity is midway
    // between 1 and 0.
    EXPECT_NEAR(box->layer().presentationPosition().x, 60, 1);
    EXPECT_TRUE(completedAt.empty());
    host.advance(0.6);
    ASSERT_EQ(completedAt.size(), 1u);
    // The completion runs once, at the clock time the animation ends, even though the clock was
    // advanced to 1.1.
    EXPECT_NEAR(completedAt[0], 1.0, 0.02);
    EXPECT_EQ(box->layer().presentationOpacity(), 0);
}

TEST_F(Animations, ATransformAnimatesFromWhereItIsShownAndTheNextBlockTakesOverMidway) {
    box->setTransform(gfx::AffineTransform::scale(0.75, 0.75));
    View::animate(1.0, 0, AnimationOptionCurveLinear,
                  [&] { box->setTransform(gfx::AffineTransform::scale(1.25, 1.25).translated(0, 8)); });
    // The model transform takes the new value at once. The shown one is what moves over time.
    EXPECT_EQ(box->transform().a, 1.25);
    host.advance(0.5);
    auto mid = box->layer().presentationTransform();
    EXPECT_NEAR(mid.a, 1.0, 0.02);
    EXPECT_NEAR(mid.d, 1.0, 0.02);
    // The translation is applied in the scaled space, so the target ty is 8 × 1.25 = 10, and
    // halfway gives 5.
    EXPECT_NEAR(mid.ty, 5.0, 0.2); // the translation is scaled with the transform it is part of
    // A new block starts from the shown transform, not from the model value.
    View::animate(1.0, 0, AnimationOptionCurveLinear,
                  [&] { box->setTransform(gfx::AffineTransform::identity()); });
    host.advance(0.5);
    EXPECT_NEAR(box->layer().presentationTransform().a, 1.0, 0.02);
    // The second block starts from the shown a = 1 and ty = 5 and heads to identity. Halfway that
    // gives a = 1 and ty = 2.5.
    EXPECT_NEAR(box->layer().presentationTransform().ty, 2.5, 0.2);
    host.advance(0.6);
    EXPECT_TRUE(box->layer().presentationTransform().isIdentity());
    // Outside a block the transform changes at once.
    box->setTransform(gfx::AffineTransform::scale(2, 2));
    // A change made outside any block shows up in the presentation right away.
    EXPECT_EQ(box->layer().presentationTransform().a, 2);
}

TEST_F(Animations, ChainedThroughCompletionsWithDelaysAndLayoutInside) {
    struct Parent : View {
        using View::View;
        double childWidth = 10;
        // Lays out the first subview at the width held in childWidth. Changing childWidth inside
        // an animation block therefore animates the child's bounds.
        void layoutSubviews() override {
            if (!subviews().empty())
                subviews()[0]->setFrame({0, 0, childWidth, 10});
        }
    };
    auto parent = View::make<Parent>(Rect{0, 50, 200, 50});
    auto child = View::make();
    parent->addSubview(child);
    host.window().addSubview(parent);
    host.drain();
    std::vector<std::string> steps;
    // The first block's completion starts a second 0.5-second block after a 0.25 delay.
    // waitUntilIdle must wait for both, ending near 0.5 + 0.25 + 0.5 = 1.25.
    View::animate(
        0.5,
        [&] {
            box->setCenter({50, 50});
        },
        [&](bool) {
            steps.push_back("moved");
            View::animate(
                0.5, 0.25, AnimationOptionNone,
                [&] {
                    parent->childWidth = 100;
                    parent->setNeedsLayout();
                    parent->layoutIfNeeded();
                },
                [&](bool) { steps.push_back("laid out"); });
        });
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_EQ(steps, (std::vector<std::string>{"moved", "laid out"}));
    EXPECT_NEAR(host.now(), 1.25, 0.05);
    EXPECT_EQ(child->frame().size.width, 100);

    // The layout inside the block animated: halfway through it the width was between.
    View::animate(1, 0, AnimationOptionCurveLinear, [&] {
        parent->childWidth = 200;
        parent->setNeedsLayout();
        parent->layoutIfNeeded();
    });
    host.advance(0.5);
    // The layout forced inside the linear block animates from 100 to 200, so halfway the shown
    // width is near 150.
    EXPECT_NEAR(child->layer().presentationBounds().size.width, 150, 2);
}

TEST_F(Animations, ARepeatingAnimationDoesNotKeepIdleFromEnding) {
    auto spinner = std::make_shared<ActivityIndicatorView>();
    host.window().addSubview(spinner);
    spinner->startAnimating();
    bool done = false;
    View::animate(
        0.3, [&] { box->setAlpha(0.2); }, [&](bool) { done = true; });
    // The spinner repeats for ever, but waitUntilIdle still returns. It does so once the
    // 0.3-second block completes, well before 1 second on the clock, and the spinner is still
    // running.
    EXPECT_TRUE(host.waitUntilIdle(10));
    EXPECT_TRUE(done);
    EXPECT_LT(host.now(), 1);
    EXPECT_TRUE(spinner->isAnimating());
    spinner->stopAnimating();
    // Stopping the spinner also hides it.
    EXPECT_TRUE(spinner->isHidden());
}

TEST_F(Animations, WithNoClockChangesHappenAtOnceAndTheCompletionStillRuns) {
    // This view is in no window and so has no clock. The block's change shows at once, and its
    // completion runs when the loop drains, with finished true.
    auto loose = View::make(Rect{0, 0, 10, 10}); // in no window: no clock
    bool finished = false;
    View::animate(
        1, [&] { loose->setAlpha(0.5); }, [&](bool f) { finished = f; });
    EXPECT_EQ(loose->layer().presentationOpacity(), 0.5);
    host.drain();
    EXPECT_TRUE(finished);
}

TEST(HeadlessLoop, AWorkersSyncHopRunsOnMainWhileTheLoopRuns) {
    host::HeadlessHost host;
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> workerDone{false};
    int value = 0;
    std::thread worker([&] {
        // The worker blocks in sync until the host's loop runs the block on the main thread.
        // runUntil is what pumps that loop. The block writes value and ranOnMain before the worker
        // sets workerDone.
        dispatch::mainQueue().sync([&] {
            ranOnMain = dispatch::isMainThread();
            value = 42;
        });
        workerDone = true;
        dispatch::mainQueue().async([] {});
    });
    EXPECT_TRUE(host.runUntil([&] { return workerDone.load(); }, 20));
    // The join comes only after runUntil has seen workerDone, so the worker has already left sync.
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(value, 42);
}

TEST(HeadlessLoop, TimersFireOnTheVirtualClockOnly) {
    host::HeadlessHost host;
    std::vector<double> firedAt;
    auto timer = dispatch::after(2, dispatch::mainQueue(), [&] { firedAt.push_back(host.now()); });
    // Draining runs pending work but does not move the virtual clock, so a 2-second timer cannot
    // fire here.
    host.drain();
    EXPECT_TRUE(firedAt.empty());
    host.advance(1.99);
    EXPECT_TRUE(firedAt.empty());
    host.advance(0.02);
    ASSERT_EQ(firedAt.size(), 1u);
    // The clock passes 2.01, but the timer sees now() equal to its due time of exactly 2.
    EXPECT_NEAR(firedAt[0], 2, 1e-9);
}

TEST_F(Form, ScreenshotMatchesTheGoldenWithinATolerance) {
    panel->setBackgroundColor(gfx::Color{0.9, 0.95, 1, 1});
    button->layer().setBorderWidth(1);
    button->layer().setCornerRadius(6);
    button->layer().setBorderColor(gfx::Color{0, 0.478, 1, 1});
    toggle->setOn(true);
    segments->setSelectedSegmentIndex(1);
    field->setText("Ada");
    auto badge = View::make(Rect{250, 20, 40, 40});
    badge->setBackgroundColor(gfx::Color{1, 0.3, 0.2, 1});
    badge->layer().setCornerRadius(20);
    badge->layer().setShadowOpacity(0.5);
    panel->addSubview(badge);

    gfx::Image shot = driver.screenshot();
    ASSERT_EQ(shot.pixelWidth(), 320);
    ASSERT_EQ(shot.pixelHeight(), 480);
    const std::string golden = "tests/fixtures/ui/form.png";
    // matchesGolden compares the shot against the stored PNG within its own tolerance, not pixel
    // for pixel.
    EXPECT_TRUE(renderChecks::matchesGolden(shot, golden));

    // A changed screen does not match: the comparison is not blind.
    label->setText("Something else entirely, written across the label");
    button->setTitle("Cancel");
    badge->setBackgroundColor(gfx::Color{0, 0, 1, 1});
    auto expected = gfx::Image::loadPNG(golden);
    ASSERT_TRUE(expected);
    // The test expects the changed texts and the badge colour to make more than 0.005 of the image
    // differ from the golden.
    EXPECT_GT(renderChecks::compareImages(driver.screenshot(), *expected).share(), 0.005);
    // A saved screenshot reads back as a PNG of the window's size.
    const std::string path = scratchfolder::path("form-shot.png");
    // The PNG is written to the scratch folder, then read back to check its width matches the
    // 320-point window at scale 1.
    ASSERT_TRUE(driver.saveScreenshot(path));
    auto back = gfx::Image::loadPNG(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 320);
}

// A window that paints itself whole is shot without white laid under it first; any other keeps the white.
// Either way the picture is the window drawn over white.
TEST_F(Form, ScreenshotIsTheWindowDrawnOverWhite) {
    struct Case {
        const char* name;
        std::function<void(Window&)> set;
        double scale;
    };
    // The cases cover an opaque background at scale 1, 2 and 1.01, a see-through background, a
    // clear one, a window at half alpha, and rounded corners.
    const Case cases[] = {
        {"opaque",
         [](Window& w) {
             w.setBackgroundColor(gfx::Color{0.2, 0.6, 0.3, 1});
         },
         1},
        {"opaque at 2x",
         [](Window& w) {
             w.setBackgroundColor(gfx::Color{0.2, 0.6, 0.3, 1});
         },
         2},
        // 320 x 1.01 points leave a column of pixels the window only partly covers.
        {"opaque at a fractional size",
         [](Window& w) {
             w.setBackgroundColor(gfx::Color{0.2, 0.6, 0.3, 1});
         },
         1.01},
        {"see-through",
         [](Window& w) {
             w.setBackgroundColor(gfx::Color{0.2, 0.6, 0.3, 0.4});
         },
         1},
        {"clear", [](Window& w) { w.setBackgroundColor(gfx::Color::clear()); }, 1},
        {"half opaque as a whole",
         [](Window& w) {
             w.setBackgroundColor(gfx::Color{0.2, 0.6, 0.3, 1});
             w.setAlpha(0.5);
         },
         1},
        {"rounded",
         [](Window& w) {
             w.setBackgroundColor(gfx::Color{0.2, 0.6, 0.3, 1});
             w.layer().setCornerRadius(30);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window& window = host.window();
        // Alpha and corner radius are reset before each case, because an earlier case may have
        // changed them.
        window.setAlpha(1);
        window.layer().setCornerRadius(0);
        c.set(window);
        host.drain();
        // The expected image renders the window's layer into a fresh white context of the same
        // size and scale. Every case must then equal it exactly, whatever path the screenshot
        // took.
        auto over = gfx::BitmapContext::pointsContext(window.bounds().size, c.scale, gfx::Color::white());
        window.layer().renderInContext(over->context());
        const gfx::Image expected = over->takeImage();
        const gfx::Image shot = driver.screenshot(c.scale);
        ASSERT_EQ(shot.pixelWidth(), expected.pixelWidth());
        ASSERT_EQ(shot.pixelHeight(), expected.pixelHeight());
        EXPECT_EQ(renderChecks::compareImages(shot, expected, 0).off, 0);
    }
}

} // namespace

namespace {

// Screenshots of a window that paints every pixel draw into the pixels of the last one once nothing
// holds it any more: an image still held never changes, and each new one shows the window as it is.
TEST_F(Form, AScreenshotStillHeldNeverChangesAndEachNewOneShowsTheWindowAsItIs) {
    // Samples the point (300, 400), which lies inside the 20 × 20 spot placed at (290, 390).
    auto colourAt = [](const gfx::Image& image) { return image.pixel(300, 400); };
    auto spot = View::make(Rect{290, 390, 20, 20});
    host.window().addSubview(spot);
    const gfx::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    spot->setBackgroundColor(red);
    const gfx::Image first = driver.screenshot();
    spot->setBackgroundColor(blue);
    // second is not const because it is released later. first stays held for the whole test.
    gfx::Image second = driver.screenshot();
    EXPECT_EQ(colourAt(first), red);
    EXPECT_EQ(colourAt(second), blue);
    // Nothing holds the second any more: the next is drawn in its pixels, the first still stays.
    second = {};
    spot->setBackgroundColor(green);
    // With second released, this shot reuses its pixels. Even so, first must still read red.
    EXPECT_EQ(colourAt(driver.screenshot()), green);
    spot->setBackgroundColor(blue);
    const gfx::Image third = driver.screenshot();
    EXPECT_EQ(colourAt(third), blue);
    EXPECT_EQ(colourAt(first), red);
    // At another scale the picture is of another size.
    const gfx::Image doubled = driver.screenshot(2);
    // At scale 2 the 320-point window gives a 640-pixel-wide image. Pixel (600, 800) is the
    // doubled (300, 400), so it must show the spot's blue. third, taken at scale 1, must stay blue
    // too.
    EXPECT_EQ(doubled.pixelWidth(), 640);
    EXPECT_EQ(doubled.pixel(600, 800), blue);
    EXPECT_EQ(colourAt(third), blue);
}

} // namespace
