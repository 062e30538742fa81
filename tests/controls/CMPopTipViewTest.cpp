// The help bubble on the headless host: where it goes for a target, what it draws, its shadow switch,
// and every way it is dismissed, on the virtual clock.
#include "controls/CMPopTipView.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Recorder.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "tests/RenderChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ui;

// Counts only the dismissals the tip reports to its delegate: one per user dismissal, none when
// code dismisses it.
struct Counter : CMPopTipViewDelegate {
    int dismissed = 0;
    void popTipViewWasDismissedByUser(CMPopTipView&) override { ++dismissed; }
};

// A tip whose content is a fixed 100 x 40 view: the bubble is 120 x 60, the view 124 x 82.
std::shared_ptr<CMPopTipView> fixedTip() {
    // The content view becomes the tip's only subview and its customView, as the first test
    // checks.
    return CMPopTipView::initWithCustomView(View::make(Rect{0, 0, 100, 40}));
}

// Returns the new view so the test keeps a handle to it while the parent also holds it in its
// subviews.
std::shared_ptr<View> addView(View& parent, Rect frame) {
    auto v = View::make(frame);
    parent.addSubview(v);
    return v;
}

TEST(CMPopTipView, DefaultsAndWhatEachInitialiserAdds) {
    CMPopTipView plain;
    // The bubble fill is kept as a property of the tip, distinct from the view's own background.
    EXPECT_EQ(plain.backgroundColor(), (Color{62.0 / 255, 60.0 / 255, 154.0 / 255, 1}));
    EXPECT_FALSE(plain.View::backgroundColor()); // the view itself stays clear
    EXPECT_EQ(plain.borderColor(), Color::black());
    EXPECT_EQ(plain.borderWidth(), 1);
    EXPECT_EQ(plain.cornerRadius(), 10);
    EXPECT_TRUE(plain.has3DStyle());
    EXPECT_TRUE(plain.hasGradientBackground());
    EXPECT_TRUE(plain.hasShadow());
    EXPECT_EQ(plain.textFont(), gfx::Font::boldSystem(14));
    EXPECT_EQ(plain.textColor(), Color::white());
    EXPECT_EQ(plain.textAlignment(), gfx::TextAlignment::Center);
    EXPECT_FALSE(plain.titleFont());
    EXPECT_FALSE(plain.titleColor());
    EXPECT_EQ(plain.titleAlignment(), gfx::TextAlignment::Left);
    EXPECT_EQ(plain.animation(), 0);
    EXPECT_EQ(plain.preferredPointDirection(), 0);
    EXPECT_EQ(plain.maxWidth(), 0);
    EXPECT_EQ(plain.topMargin(), 2);
    EXPECT_EQ(plain.pointerSize(), 12);
    EXPECT_EQ(plain.sidePadding(), 2);
    EXPECT_EQ(plain.bubblePaddingX(), 0);
    EXPECT_FALSE(plain.dismissTapAnywhere() || plain.disableTapToDismiss() ||
                 plain.dismissAlongWithUserInteraction() || plain.showFromCenter() || plain.isBeingShown());
    // 0.3 is the opacity the shadow switch restores when the shadow is turned back on.
    EXPECT_EQ(plain.layer().shadowOpacity(), 0.3);

    auto titled = CMPopTipView::initWithTitle("Import", "Tap + to import a file");
    // The frame stays empty until the tip is presented against a target.
    EXPECT_EQ(titled->frame(), Rect());
    EXPECT_EQ(titled->titleFont(), gfx::Font::boldSystem(16));
    EXPECT_EQ(titled->titleColor(), Color::white());
    EXPECT_EQ(titled->titleAlignment(), gfx::TextAlignment::Center);
    EXPECT_EQ(titled->textFont(), gfx::Font::system(14));
    // Only the message-only tip is an accessibility element, with its message as the hint.
    EXPECT_FALSE(titled->isAccessibilityElement());

    auto message = CMPopTipView::initWithMessage("Tap a column");
    EXPECT_EQ(message->message(), "Tap a column");
    EXPECT_TRUE(message->isAccessibilityElement());
    EXPECT_EQ(message->accessibilityHint(), "Tap a column");
    // The message-only tip keeps the bold 14 text font; the titled one switches to regular 14 with
    // a bold 16 title.
    EXPECT_EQ(message->textFont(), gfx::Font::boldSystem(14));

    auto custom = fixedTip();
    EXPECT_TRUE(custom->shouldMaskCustomView());
    ASSERT_EQ(custom->subviews().size(), 1u);
    EXPECT_EQ(custom->subviews()[0], custom->customView());
}

// Presentation inputs -> direction, frame and tip, with the fixed 100 x 40 content.
TEST(CMPopTipView, PlacementForTargetsAroundTheContainer) {
    // One placement: the target, an optional preferred direction, and the expected direction,
    // frame and tip point.
    struct Case {
        const char* name;
        Rect target;                  // in the container (or the window when `besideContainer`)
        bool besideContainer = false; // the target is the container's sibling, the container 200 down
        int preferred = 0;
        int direction;
        Rect frame;
        Point tip;
        bool fromCenter = false;
    };
    // Worked case, lower half: the target's middle is x 520, so a 124-wide frame starts at 520 -
    // 62 = 458 and ends at the target's top, 600, giving y 518. The tip point is 520 - 458 - 2
    // (the side padding) = 60 across and 82 - 2 = 80 down. Upper half: y 132 is the target's
    // bottom 130 plus the top margin 2. Left edge: the target's middle at x 10 is pushed to 22,
    // the corner radius 10 plus the pointer 12. Right edge: the frame is 1024 - 124 = 900 and the
    // tip 120 - 22 = 98.
    const Case cases[] = {
        {"lower half: pointing down, bubble above",
         {500, 600, 40, 30},
         false,
         0,
         2,
         {458, 518, 124, 82},
         {60, 80}},
        {"upper half: pointing up, bubble below",
         {500, 100, 40, 30},
         false,
         0,
         1,
         {458, 132, 124, 82},
         {60, 0}},
        {"preferred down in the upper half", {500, 100, 40, 30}, false, 2, 2, {458, 18, 124, 82}, {60, 80}},
        {"preferred up in the lower half", {500, 600, 40, 30}, false, 1, 1, {458, 632, 124, 82}, {60, 0}},
        {"wholly above the container", {500, 50, 40, 30}, true, 0, 1, {458, 2, 124, 82}, {60, 0}},
        // 800 down in the container's terms, past its frame's 200 + 568: the bubble rises from its bottom.
        {"wholly below the container", {500, 1000, 40, 30}, true, 0, 2, {458, 486, 124, 82}, {60, 80}},
        // From the target's centre (y 115), the bubble still starts a target height lower.
        {"from the centre", {500, 100, 40, 30}, false, 0, 1, {458, 147, 124, 82}, {60, 0}, true},
        {"left edge", {0, 600, 20, 30}, false, 0, 2, {0, 518, 124, 82}, {22, 80}},
        {"right edge", {1004, 600, 20, 30}, false, 0, 2, {900, 518, 124, 82}, {98, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh 1024 x 768 host for each case, so no tip or view carries over between cases.
        host::HeadlessHost host{{1024, 768}};
        // Beside the container, the target lives in the window and the container starts 200 down
        // with height 568.
        auto container =
            addView(host.window(), c.besideContainer ? Rect{0, 200, 1024, 568} : Rect{0, 0, 1024, 768});
        auto target = addView(c.besideContainer ? host.window() : *container, c.target);
        auto tip = fixedTip();
        tip->setPreferredPointDirection(c.preferred);
        tip->setShowFromCenter(c.fromCenter);
        tip->presentPointingAtView(*target, *container, false);
        EXPECT_EQ(tip->getPointDirection(), c.direction);
        EXPECT_EQ(tip->frame(), c.frame);
        EXPECT_EQ(tip->targetPoint(), c.tip);
        // Whatever the direction, the bubble keeps the content's 100 x 40 plus 10 on each side.
        EXPECT_EQ(tip->bubbleSize(), (Size{120, 60}));
        EXPECT_EQ(tip->superview(), container.get());
        EXPECT_TRUE(std::holds_alternative<View*>(tip->targetObject()));
        // The content view sits in the bubble, inside the corners.
        host.drain();
        EXPECT_EQ(tip->customView()->frame(), tip->contentFrame());
        // The bubble never leaves the container and the tip keeps clear of the rounded corners.
        double x0 = tip->frame().origin.x + tip->sidePadding();
        EXPECT_GE(x0, tip->sidePadding());
        EXPECT_LE(x0 + 120 + tip->sidePadding(), 1024);
        // With a 120-wide bubble, radius 10 and pointer 12, the tip point stays within 22 and 98.
        EXPECT_GE(tip->targetPoint().x, 10 + 12);
        EXPECT_LE(tip->targetPoint().x, 120 - 10 - 12);
    }
}

// Beside the target, with the fixed 100 x 40 content (a 120 x 60 bubble): the pointer on the side that
// faces the target, at its middle, clear of the corners; the bubble centred on the target as far as the
// container's height allows.
TEST(CMPopTipView, PlacementBesideTheTarget) {
    // Pointer to the side: direction 3 means the pointer sits on the left, facing a target on the
    // left; direction 4 means the pointer sits on the right.
    struct Case {
        const char* name;
        Rect target;
        int direction;
        Rect frame;
        Point tip;
    };
    // Worked case, to the right: the frame starts 2 past the target's right edge, at 540 + 2 =
    // 542, and is 120 + 12 = 132 wide. Its y is the target's middle 615 minus half the 60 height,
    // 585. At the top, 15 - 30 is clamped to 0 and the tip to 22. At the bottom, 758 - 30 = 728 is
    // clamped to 768 - 60 = 708, and the tip, which would be at 50, is clamped to 60 - 22 = 38.
    const Case cases[] = {
        {"to the right", {500, 600, 40, 30}, 3, {542, 585, 132, 60}, {0, 30}},
        {"to the left", {500, 600, 40, 30}, 4, {366, 585, 132, 60}, {132, 30}},
        // At the top the bubble keeps inside; the tip stays clear of the rounded corner.
        {"right, at the top", {500, 0, 40, 30}, 3, {542, 0, 132, 60}, {0, 22}},
        {"left, at the bottom", {500, 748, 40, 20}, 4, {366, 708, 132, 60}, {132, 38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::HeadlessHost host{{1024, 768}};
        Driver driver{host.window(), host};
        auto container = addView(host.window(), {0, 0, 1024, 768});
        // A white container lets the pixels outside the bubble be compared against exact white.
        container->setBackgroundColor(Color::white());
        auto target = addView(*container, c.target);
        auto tip = fixedTip();
        // Without the shadow, the clear corner reads exactly as the white behind it.
        tip->setHasShadow(false);
        tip->setPreferredPointDirection(c.direction);
        tip->presentPointingAtView(*target, *container, false);
        EXPECT_EQ(tip->getPointDirection(), c.direction);
        EXPECT_EQ(tip->frame(), c.frame);
        EXPECT_EQ(tip->targetPoint(), c.tip);
        const Rect bubble = tip->bubbleFrame();
        EXPECT_EQ(bubble.size, (Size{120, 60}));
        host.drain();
        EXPECT_EQ(tip->customView()->frame(), tip->contentFrame());
        // Drawn: the pointer's middle and the bubble are filled, the corner beyond the pointer is clear.
        const gfx::Image shot = driver.screenshot();
        // Four points in from the tip towards the bubble, so the sample lands inside the pointer's
        // filled triangle.
        const double towards = c.direction == 3 ? 4 : -4;
        const Point pointer{c.frame.minX() + c.tip.x + towards, c.frame.minY() + c.tip.y};
        // The fill's red is 62/255, about 0.24, so anything under 0.6 is the bubble and not the
        // white.
        EXPECT_LT(shot.pixel(int(pointer.x), int(pointer.y)).red, 0.6);
        EXPECT_LT(shot.pixel(int(c.frame.minX() + bubble.midX()), int(c.frame.minY() + bubble.midY())).red,
                  0.6);
        // Near the top row, beside the pointer's side, the 12-point gap between the frame edge and
        // the bubble shows the white behind.
        const double besideX = c.direction == 3 ? c.frame.minX() + 2 : c.frame.maxX() - 3;
        EXPECT_EQ(shot.pixel(int(besideX), int(c.frame.minY() + 1)), Color::white());
    }
}

TEST(CMPopTipView, PointingDownLeavesEightAboveAndPointingUpTenBelow) {
    host::HeadlessHost host;
    auto container = addView(host.window(), {0, 0, 1024, 768});
    auto low = addView(*container, {500, 600, 40, 30});
    auto high = addView(*container, {500, 100, 40, 30});
    auto tip = fixedTip();
    tip->presentPointingAtView(*low, *container, false);
    // Pointing down, the 60-high bubble in the 82-high view leaves 8 above it and 14 (the pointer
    // 12 plus 2) below.
    EXPECT_EQ(tip->bubbleFrame().origin.y, 8);
    // The tip is 2 above the view's bottom edge.
    EXPECT_EQ(tip->targetPoint().y, tip->bounds().size.height - 2);
    EXPECT_EQ(tip->frame().maxY(), 600); // the view ends at the target's top, the tip just above it
    tip->presentPointingAtView(*high, *container, false);
    EXPECT_EQ(tip->targetPoint().y, 0);
    // Pointing up, the bubble starts 12 down, below the pointer, and ends 10 above the view's
    // bottom: 82 - 72 = 10.
    EXPECT_EQ(tip->bounds().size.height - tip->bubbleFrame().maxY(), 10);
    // 130 is the target's bottom edge.
    EXPECT_EQ(tip->frame().origin.y, 130 + tip->topMargin());
}

// The text width W rule, read back through the measured message.
TEST(CMPopTipView, TheMessageIsMeasuredAtTheWidthOfItsDevice) {
    const std::string words =
        "Tap the plus button to import a data file from the documents folder, or open the example workspace "
        "to see what each screen does with real data before you bring your own. Every column can be renamed.";
    struct Case {
        const char* name;
        UserInterfaceIdiom idiom;
        Size screen;
        double maxWidth;
        double width;
    };
    // The expected widths: the phone and pad cases with maxWidth 0 give 213 and 341, which are 320
    // x 2/3 and 1024 / 3 rounded down. A maxWidth past the container gives 310 on the phone and
    // 1004 on the pad. A maxWidth of 150 is used as it stands.
    const Case cases[] = {
        {"phone, maxWidth beyond the container", UserInterfaceIdiom::Phone, {320, 480}, 1000, 310},
        {"pad, maxWidth beyond the container", UserInterfaceIdiom::Pad, {1024, 768}, 2000, 1004},
        {"pad, maxWidth 0", UserInterfaceIdiom::Pad, {1024, 768}, 0, 341},
        {"phone, maxWidth 0", UserInterfaceIdiom::Phone, {320, 480}, 0, 213},
        {"phone, maxWidth within", UserInterfaceIdiom::Phone, {320, 480}, 150, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The idiom given to the host chooses which width rule applies.
        host::HeadlessHost host{c.screen, c.idiom};
        auto container = addView(host.window(), {{0, 0}, c.screen});
        auto target = addView(*container, {10, 10, 20, 20});
        auto tip = CMPopTipView::initWithMessage(words);
        tip->setMaxWidth(c.maxWidth);
        tip->presentPointingAtView(*target, *container, false);
        gfx::TextStyle style;
        style.font = tip->textFont();
        style.alignment = gfx::TextAlignment::Center;
        // The height is left practically unbounded, so only the width limit makes the text wrap.
        Size expected = gfx::TextLayout::plain(words, style, {c.width, 99999}).size();
        // The bubble is the measured text plus 10 padding on each side.
        EXPECT_EQ(tip->bubbleSize(), (Size{expected.width + 20, expected.height + 20}));
        EXPECT_LE(expected.width, c.width);
    }
}

TEST(CMPopTipView, TitleAndMessageStackAndTheWiderSets) {
    host::HeadlessHost host;
    auto container = addView(host.window(), {0, 0, 1024, 768});
    auto target = addView(*container, {500, 100, 40, 30});
    // The long title is wider than "Short", so the bubble takes the title's width.
    auto tip = CMPopTipView::initWithTitle("A rather long title for a tip", "Short");
    tip->presentPointingAtView(*target, *container, false);
    gfx::TextStyle title;
    title.font = gfx::Font::boldSystem(16);
    gfx::TextStyle message;
    message.font = gfx::Font::system(14);
    // Both lines are measured at 341, the width the previous test expects for a 1024-wide pad with
    // maxWidth 0.
    Size t = gfx::TextLayout::plain("A rather long title for a tip", title, {341, 99999}).size();
    Size m = gfx::TextLayout::plain("Short", message, {341, 99999}).size();
    // The title and message heights add up; the widths take the larger of the two.
    EXPECT_EQ(tip->bubbleSize(), (Size{std::max(t.width, m.width) + 20, t.height + m.height + 20}));
}

// ---- drawing

struct Drawn : ::testing::Test {
    // The target is in the upper half, so every tip drawn here points up.
    host::HeadlessHost host;
    Driver driver{host.window(), host};
    std::shared_ptr<View> container = addView(host.window(), {0, 0, 1024, 768});
    std::shared_ptr<View> target = addView(*container, {500, 100, 40, 30});

    // Records drawRect into a context the size of the tip's bounds, so drawing calls can be
    // inspected without a screen.
    static std::vector<gfx::Recorder::Record> draw(CMPopTipView& tip) {
        auto rc = gfx::makeRecordingContext(Rect{{0, 0}, tip.bounds().size});
        tip.drawRect(*rc.context, tip.bounds());
        return rc.recorder->records();
    }
    // Keeps the records of one operation in their drawing order, so index 0 is the first such
    // call.
    static std::vector<gfx::Recorder::Record> of(const std::vector<gfx::Recorder::Record>& all,
                                                 gfx::Recorder::Op op) {
        std::vector<gfx::Recorder::Record> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                     [&](const auto& r) { return r.op == op; });
        return out;
    }
};

TEST_F(Drawn, ThePathStartsAtTheTipAndTheGradientHasFiveStops) {
    auto tip = CMPopTipView::initWithTitle("Title", "Message");
    tip->presentPointingAtView(*target, *container, false);
    for (bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted);
        if (highlighted) // a tap redraws brighter while the tip fades
            driver.tap(tip.get());
        EXPECT_EQ(tip->isHighlighted(), highlighted);
        auto records = draw(*tip);
        auto clips = of(records, gfx::Recorder::Op::Clip);
        ASSERT_FALSE(clips.empty());
        const auto& first = clips[0].path.elements().front();
        EXPECT_EQ(first.kind, gfx::Path::Kind::Move);
        // Pointing up, the outline begins at the top edge, at the tip's x shifted by the side
        // padding 2.
        EXPECT_EQ(first.points[0], (Point{tip->targetPoint().x + 2, 0}));

        auto shadings = of(records, gfx::Recorder::Op::Shading);
        ASSERT_EQ(shadings.size(), 1u);
        const gfx::Shading& s = shadings[0].shading;
        Rect bubble = tip->bubbleFrame();
        // L is the bubble's vertical middle as a fraction of the view's height. For example, a
        // 60-high bubble 12 down in an 82-high view gives L = 42 / 82, about 0.51.
        double L = (bubble.origin.y + bubble.size.height / 2) / tip->bounds().size.height;
        ASSERT_EQ(s.stops.size(), 5u);
        double locations[] = {0, L - 0.03, L, L + 0.03, 1};
        // The top of the fill is brightened by 16%, easing to the plain colour at the middle and
        // below.
        double factors[] = {1.16, 1.16, 1.08, 1, 1};
        // Highlighting adds 0.25 to each channel. For example, the top red of 62/255 x 1.16, about
        // 0.282, becomes about 0.532.
        double h = highlighted ? 0.25 : 0;
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(s.stops[i].location, locations[i], 1e-12);
            EXPECT_NEAR(s.stops[i].color.red, 62.0 / 255 * factors[i] + h, 1e-12);
            EXPECT_NEAR(s.stops[i].color.green, 60.0 / 255 * factors[i] + h, 1e-12);
            EXPECT_NEAR(s.stops[i].color.blue, 154.0 / 255 * factors[i] + h, 1e-12);
            EXPECT_EQ(s.stops[i].color.alpha, 1);
        }
        EXPECT_EQ(s.start, (Point{0, 0}));
        EXPECT_EQ(s.end, (Point{0, tip->bounds().size.height}));
        // The gradient is not extended past its start or end points.
        EXPECT_FALSE(s.extendStart || s.extendEnd);

        // The 3-D edges: two even-odd fills, white then black, with opposite shadows.
        auto fills = of(records, gfx::Recorder::Op::Fill);
        // Exactly two fills means the flat fill is replaced by the gradient, leaving only the edge
        // fills.
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[0].rule, gfx::FillRule::EvenOdd);
        EXPECT_EQ(fills[0].state.shadow.offset, (Size{0, 4}));
        EXPECT_EQ(fills[0].state.shadow.color, Color::white().withAlpha(0.75));
        EXPECT_EQ(fills[1].state.shadow.offset, (Size{0, -4}));
        EXPECT_EQ(fills[1].state.shadow.color, Color::black().withAlpha(0.4));

        auto strokes = of(records, gfx::Recorder::Op::Stroke);
        ASSERT_EQ(strokes.size(), 1u);
        // The outline uses the default border width of 1.
        EXPECT_EQ(strokes[0].state.stroke.width, 1);

        auto texts = of(records, gfx::Recorder::Op::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text->text(), "Title");
        EXPECT_EQ(texts[1].text->text(), "Message");
        EXPECT_LT(texts[0].origin.y, texts[1].origin.y);
        // The title is drawn at the top of the content frame, rounded to whole points.
        EXPECT_EQ(texts[0].origin.y, tip->contentFrame().integral().origin.y);
    }
}

TEST_F(Drawn, NoOutlineAtBorderWidthZeroAndAFlatFillWithoutGradient) {
    auto tip = CMPopTipView::initWithMessage("Flat");
    tip->setBorderWidth(0);
    tip->setHasGradientBackground(false);
    tip->setHas3DStyle(false);
    tip->setBackgroundColor(Color::gray(0.5));
    tip->presentPointingAtView(*target, *container, false);
    auto records = draw(*tip);
    EXPECT_TRUE(of(records, gfx::Recorder::Op::Stroke).empty());
    EXPECT_TRUE(of(records, gfx::Recorder::Op::Shading).empty());
    auto fills = of(records, gfx::Recorder::Op::Fill);
    ASSERT_EQ(fills.size(), 1u);
    // With no gradient and no 3-D edges, the one fill is the background colour set on the tip.
    EXPECT_EQ(fills[0].state.fillColor, Color::gray(0.5));
}

TEST_F(Drawn, OnScreenTheBubbleIsFilledAndTheViewAroundItClear) {
    auto tip = CMPopTipView::initWithMessage("Tap + to import a file");
    tip->setHasShadow(false);
    container->setBackgroundColor(Color::white());
    tip->presentPointingAtView(*target, *container, false);
    host.drain();
    gfx::Image shot = driver.screenshot();
    Rect f = tip->frame();
    Rect b = tip->bubbleFrame();
    // Middle of the bubble: the blue fill; beside the pointer, above the bubble: the white behind.
    gfx::Color middle =
        shot.pixel(int(f.origin.x + b.midX()), int(f.origin.y + b.origin.y + b.size.height * 0.75));
    // The gradient factors shift the blue a little, so it is checked within 0.1 of 154/255.
    EXPECT_NEAR(middle.blue, 154.0 / 255, 0.1);
    EXPECT_LT(middle.red, 0.4);
    // Pointing up, (3, 3) inside the frame is above the bubble, which starts 12 down, and left of
    // the pointer.
    gfx::Color outside = shot.pixel(int(f.origin.x + 3), int(f.origin.y + 3));
    EXPECT_EQ(outside, Color::white());
    // The pointer reaches up to the target's bottom.
    gfx::Color pointer = shot.pixel(int(f.origin.x + 2 + tip->targetPoint().x), int(f.origin.y + 6));
    EXPECT_LT(pointer.red, 0.6);
    // The cropped picture, with 20 points of margin around the frame, is written only when goldens
    // are being updated.
    if (renderChecks::updatingGoldens())
        shot.cropped(f.insetBy(-20, -20)).writePNG(renderChecks::scratchPath("bubble.png"));
}

// ---- the shadow switch

TEST(CMPopTipView, TheShadowSwitchActsOnlyOnAChange) {
    CMPopTipView tip;
    // The shadow's offset, radius and colour are set on the layer before any switch is made.
    EXPECT_EQ(tip.layer().shadowOffset(), (Size{0, 3}));
    EXPECT_EQ(tip.layer().shadowRadius(), 2);
    EXPECT_EQ(tip.layer().shadowColor(), Color::black());
    tip.layer().setShadowOpacity(0.7);
    // Turning it on while it is already on leaves a hand-set opacity untouched.
    tip.setHasShadow(true);
    EXPECT_EQ(tip.layer().shadowOpacity(), 0.7);
    tip.setHasShadow(false);
    // Turning it off zeroes only the opacity; the offset and radius stay.
    EXPECT_EQ(tip.layer().shadowOpacity(), 0);
    EXPECT_EQ(tip.layer().shadowOffset(), (Size{0, 3}));
    EXPECT_EQ(tip.layer().shadowRadius(), 2);
    tip.setHasShadow(false);
    tip.layer().setShadowOpacity(0.5);
    // Turning it off again is no change, so an opacity set in between survives.
    tip.setHasShadow(false);
    EXPECT_EQ(tip.layer().shadowOpacity(), 0.5);
    tip.setHasShadow(true);
    // Turning it back on restores 0.3, not the 0.5 set by hand.
    EXPECT_EQ(tip.layer().shadowOpacity(), 0.3);
}

// ---- presenting animated

TEST(CMPopTipView, EveryAnimationEndsAtTheFinalFrame) {
    // 7 is not one of the other styles, and it behaves like 0.
    for (int animation : {0, 1, 2, 7}) {
        SCOPED_TRACE(animation);
        host::HeadlessHost host;
        auto container = addView(host.window(), {0, 0, 1024, 768});
        auto target = addView(*container, {500, 600, 40, 30});
        auto tip = fixedTip();
        tip->setAnimation(animation);
        tip->presentPointingAtView(*target, *container, true);
        if (animation == 0 || animation == 7) { // slid up from 10 points below
            // The layer starts 10 below its final position, while the model position is already
            // final.
            EXPECT_EQ(tip->layer().presentationPosition().y, tip->layer().position().y + 10);
        }
        if (animation == 1) { // popped: shown at 0.75, growing past 1 before it settles
            // The model transform holds the overshoot scale while the presentation layer starts at
            // 0.75.
            EXPECT_EQ(tip->transform(), AffineTransform::scale(1.1, 1.1));
            EXPECT_DOUBLE_EQ(tip->layer().presentationTransform().a, 0.75);
        }
        EXPECT_LT(tip->layer().presentationOpacity(), 1);
        // 0.1 s on the virtual clock, partway through each animation.
        host.advance(0.1);
        if (animation == 1) {
            double scale = tip->layer().presentationTransform().a;
            EXPECT_GT(scale, 0.75);
            EXPECT_LT(scale, 1.1);
        }
        // Runs the virtual clock until every animation has finished.
        EXPECT_TRUE(host.waitUntilIdle());
        // This is the same frame as the lower-half placement case; animating does not change where
        // the tip ends up.
        EXPECT_EQ(tip->frame(), (Rect{458, 518, 124, 82}));
        EXPECT_EQ(tip->alpha(), 1);
        EXPECT_EQ(tip->layer().presentationOpacity(), 1);
        EXPECT_EQ(tip->transform(), AffineTransform::identity());
        EXPECT_TRUE(tip->layer().presentationTransform().isIdentity());
    }
}

// ---- dismissing

struct Shown : ::testing::Test {
    host::HeadlessHost host;
    Driver driver{host.window(), host};
    std::shared_ptr<View> container = addView(host.window(), {0, 0, 1024, 768});
    // The target is in the lower half, so the tip shown here points down.
    std::shared_ptr<View> target = addView(*container, {500, 600, 40, 30});
    std::shared_ptr<CMPopTipView> tip = CMPopTipView::initWithMessage("Help");
    Counter counter;
    // The delegate is set before each test, so every user dismissal reaches the counter.
    void SetUp() override { tip->setDelegate(&counter); }
    // Drains after presenting, so layout and any button setup are done before the test acts.
    void present(bool animated = false) {
        tip->presentPointingAtView(*target, *container, animated);
        host.drain();
    }
    // Gone means the tip is removed from its superview and no longer marked as shown.
    bool gone() const { return !tip->superview() && !tip->isBeingShown(); }
};

TEST_F(Shown, ATapDismissesAndTellsTheDelegateOnce) {
    present();
    driver.tap(tip.get());
    EXPECT_TRUE(tip->isBeingShown()); // fading
    driver.tap(tip.get());            // a second tap while it fades counts for nothing
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_TRUE(gone());
    EXPECT_EQ(counter.dismissed, 1);
    // The highlight drawn during the fade is cleared once the tip is gone.
    EXPECT_FALSE(tip->isHighlighted());
}

TEST_F(Shown, WithTapToDismissDisabledATapPassesOn) {
    struct Panel : View {
        using View::View;
        int touches = 0;
        // Counts the touches that reach the tip's superview.
        void touchesBegan(const Touches&, const Event&) override { ++touches; }
    };
    auto panel = std::make_shared<Panel>(Rect{0, 0, 1024, 768});
    host.window().addSubview(panel);
    tip->setDisableTapToDismiss(true);
    // The panel is the container here, so a touch the tip passes on lands on the panel.
    tip->presentPointingAtView(*target, *panel, false);
    driver.tap(tip.get());
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_TRUE(tip->isBeingShown());
    EXPECT_EQ(counter.dismissed, 0);
    // The tip stays shown and the panel receives the tap.
    EXPECT_EQ(panel->touches, 1);
}

TEST_F(Shown, DismissTapAnywhereUsesOneContainerButtonThatGoesAway) {
    tip->setDismissTapAnywhere(true);
    present();
    present(); // again while shown: laid out again, the same button
    // Counts Button subviews of the container; the dismiss target is one of them.
    auto buttons = std::count_if(container->subviews().begin(), container->subviews().end(),
                                 [](const View::Ptr& v) { return dynamic_cast<Button*>(v.get()); });
    EXPECT_EQ(buttons, 1);
    ASSERT_TRUE(tip->dismissTarget());
    // The dismiss button covers the whole container.
    EXPECT_EQ(tip->dismissTarget()->frame(), container->bounds());
    EXPECT_EQ(container->subviews().back(), tip); // above the button
    // (50, 50) is outside the tip's frame, so the tap lands on the dismiss button.
    driver.tapAt({50, 50});
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_TRUE(gone());
    EXPECT_EQ(counter.dismissed, 1);
    EXPECT_FALSE(tip->dismissTarget());
    // The button is removed along with the tip, leaving only the target.
    EXPECT_EQ(container->subviews().size(), 1u); // only the target is left
}

TEST_F(Shown, DismissAlongWithUserInteractionLetsTheTouchThrough) {
    auto button = std::make_shared<Button>(Rect{440, 500, 160, 60});
    int pressed = 0;
    button->addTarget(TouchUpInside, [&](Control&) { ++pressed; });
    // Index 0 puts the button behind both the target and the tip.
    container->insertSubviewAtIndex(button, 0);
    tip->setDismissAlongWithUserInteraction(true);
    present();
    ASSERT_TRUE(tip->frame().intersects(button->frame())); // the tip covers part of the button
    // (520, 540) lies inside both the tip (458 to 582, 518 to 600) and the button (440 to 600, 500
    // to 560).
    driver.tapAt({520, 540});
    // The button underneath still gets the tap, and the same tap dismisses the tip.
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_TRUE(gone());
    EXPECT_EQ(counter.dismissed, 1);
}

TEST_F(Shown, AutoDismissFiresOnceAndALaterCallReplacesTheFirst) {
    present();
    tip->autoDismissAnimated(false, 2);
    // The timer's user info carries the animated flag passed in.
    EXPECT_EQ(tip->autoDismissUserInfo().find("animated")->toBool(), false);
    host.advance(1.9);
    EXPECT_TRUE(tip->isBeingShown());
    host.advance(0.2);
    // With a 2 s delay, the tip is still shown at 1.9 s and gone at 2.1 s.
    EXPECT_TRUE(gone());
    EXPECT_EQ(counter.dismissed, 1);
    // The timer is cleared once it fires.
    EXPECT_FALSE(tip->autoDismissTimer());

    present();
    tip->autoDismissAnimated(true, 1);
    host.advance(0.5);
    // Replacing the timer at 0.5 s with a 3 s delay moves the dismissal from 1 s to 3.5 s. At 1.5
    // s the tip is still shown; at 3.6 s it is gone.
    tip->autoDismissAnimated(true, 3);
    host.advance(1);
    EXPECT_TRUE(tip->isBeingShown()); // the first timer no longer fires
    host.advance(2.1);
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_TRUE(gone());
    EXPECT_EQ(counter.dismissed, 2);
    // No timer is left to fire a third dismissal.
    host.advance(10);
    EXPECT_EQ(counter.dismissed, 2);
}

TEST_F(Shown, PresentingAgainDuringOrAfterADismissalShowsTheTip) {
    present();
    tip->dismissAnimated(true);
    present(); // before the fade ended: the late end of the fade must not take the tip away
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_TRUE(tip->isBeingShown());
    EXPECT_EQ(tip->superview(), container.get());
    EXPECT_EQ(tip->alpha(), 1);
    tip->dismissAnimated(false);
    EXPECT_TRUE(gone());
    present(true);
    EXPECT_TRUE(host.waitUntilIdle());
    EXPECT_TRUE(tip->isBeingShown());
    // Pointing down, the view adds 8 above the bubble and 14 below it, 22 in all.
    EXPECT_EQ(tip->frame().size.height, tip->bubbleSize().height + 22);
    EXPECT_EQ(counter.dismissed, 0); // dismissals by code tell nobody
}

TEST_F(Shown, ABarItemWithoutAWindowShowsNothing) {
    BarButtonItem item("Help", {});
    foundation::LogCapture log;
    tip->presentPointingAtBarButtonItem(item, true);
    // The log names the container that could not be found.
    EXPECT_TRUE(log.contains("Cannot determine container view from UIBarButtonItem: "));
    EXPECT_TRUE(gone());
}

TEST_F(Shown, ABarItemOnABarPointsFromItsWindow) {
    auto screen = std::make_shared<ViewController>();
    auto item = std::make_shared<BarButtonItem>("Help", BarButtonItem::Action{});
    screen->navigationItem().setRightBarButtonItem(item);
    host.window().setRootViewController(std::make_shared<NavigationController>(screen));
    // Laying out the navigation bar gives the item a view to point at.
    host.drain();
    tip->presentPointingAtBarButtonItem(*item, false);
    ASSERT_TRUE(std::holds_alternative<BarButtonItem*>(tip->targetObject()));
    EXPECT_EQ(std::get<BarButtonItem*>(tip->targetObject()), item.get());
    EXPECT_EQ(tip->superview(), &host.window());
    EXPECT_EQ(tip->getPointDirection(), 1); // the bar is at the top
    // The button's rect in window coordinates; nullptr here stands for the window.
    Rect button = item->view()->convertRectToView(item->view()->bounds(), nullptr);
    // The tip's window x matches the button's middle, clamped to 1024 - 2 - 10 - 12 = 1000 near
    // the right edge, within 1 point.
    EXPECT_NEAR(tip->frame().origin.x + 2 + tip->targetPoint().x,
                std::min(button.midX(), 1024 - 2 - 10 - 12.0), 1);
}

} // namespace
