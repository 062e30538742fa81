// Popovers on the pad and phone idioms, traits per window and per controller, segues and the registry.
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ui;

// Counts the delegate's dismissal callbacks: the phone case expects 0 after a dismissal made in
// code, and the pad case expects 1 after a tap outside.
struct Dismissals : PopoverPresentationControllerDelegate {
    int count = 0;
    void popoverPresentationControllerDidDismissPopover(ViewController&) override { ++count; }
};

// One row per idiom: expectFullScreen chooses between the full-screen checks and the
// anchored-popover checks below.
struct PopoverCase {
    UserInterfaceIdiom idiom;
    Size screen;
    bool expectFullScreen;
};

TEST(Popover, PadShowsItBesideTheAnchorPhoneFullScreenAndATapOutsideDismissesIt) {
    const PopoverCase cases[] = {
        {UserInterfaceIdiom::Pad, {1024, 768}, false},
        {UserInterfaceIdiom::Phone, {375, 667}, true},
    };
    for (const auto& c : cases) {
        // Each case builds its own host, so neither the window nor the presentation state carries
        // over from one idiom to the next.
        host::HeadlessHost host(c.screen, c.idiom);
        Driver driver(host.window(), host);
        auto root = std::make_shared<ViewController>();
        host.window().setRootViewController(root);
        auto anchor = std::make_shared<Button>(Rect{300, 100, 80, 30});
        anchor->setTitle("Filter");
        root->view().addSubview(anchor);
        auto pop = std::make_shared<ViewController>();
        pop->setModalPresentationStyle(ModalPresentationStyle::Popover);
        pop->setPreferredContentSize({300, 200});
        // The tint differs from white, so the screenshot can tell popover pixels from the white
        // expected beside the arrow's tip.
        const Color tint{1, 0.8, 0.4, 1};
        pop->view().setBackgroundColor(tint);
        Dismissals dismissals;
        pop->popoverPresentationController().sourceView = anchor.get();
        pop->popoverPresentationController().delegate = &dismissals;
        root->presentViewController(pop, true);
        host.drain();
        // Bounds converted to a null view give the frame in window coordinates. On the pad the
        // anchor's middle x is 300 + 80/2 = 340, so x is 340 - 300/2 = 190, and y is the anchor's
        // bottom 130 + 13 = 143.
        Rect frame = pop->view().convertRectToView(pop->view().bounds(), nullptr);
        if (c.expectFullScreen) {
            EXPECT_EQ(frame, (Rect{{0, 0}, c.screen}));
            // In full screen the arrow direction is 0, unlike the ArrowUp of the anchored case.
            EXPECT_EQ(pop->popoverPresentationController().arrowDirection, 0u);
            root->dismissViewController(true);
            host.drain();
            EXPECT_EQ(dismissals.count, 0); // dismissed by code: no callback
            continue;
        }
        // Below the anchor (300...380 x 100...130), centred on it, standing off by the arrow's 13 points.
        EXPECT_EQ(frame, (Rect{190, 143, 300, 200}));
        EXPECT_EQ(pop->popoverPresentationController().arrowDirection, unsigned(ArrowUp));
        // The arrow fills the gap, its tip at the anchor's middle, in the popover's colour.
        View* arrow = driver.find("popoverArrow");
        ASSERT_NE(arrow, nullptr);
        // The arrow is 26 wide, centred on x 340, so it spans 327 to 353. It runs from y 130 to
        // 143, exactly the 13-point gap between anchor and popover.
        EXPECT_EQ(arrow->convertRectToView(arrow->bounds(), nullptr), (Rect{327, 130, 26, 13}));
        gfx::Image shot = driver.screenshot();
        // Compares red, green and blue within 0.02 each and ignores alpha, allowing for blending
        // at the triangle's edges.
        auto near = [](Color a, Color b) {
            return std::fabs(a.red - b.red) < 0.02 && std::fabs(a.green - b.green) < 0.02 &&
                   std::fabs(a.blue - b.blue) < 0.02;
        };
        // The point (340, 140) is on the centre line, 3 points above the base at 143. The point
        // (329, 131) is 1 point below the tip's level but 11 points to its side, outside the
        // slanted edge.
        EXPECT_TRUE(near(shot.pixel(340, 140), tint));           // inside the triangle, near its base
        EXPECT_TRUE(near(shot.pixel(329, 131), Color::white())); // beside its tip
        // A tap inside the popover stays; a tap outside dismisses it and tells the delegate.
        driver.tapAt({frame.midX(), frame.midY()});
        EXPECT_EQ(root->presentedViewController(), pop.get());
        // The point (900, 700) is inside the 1024×768 screen but outside the popover's 190…490 ×
        // 143…343.
        driver.tapAt({900, 700});
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(dismissals.count, 1);
        // After the dismissal the backdrop view that caught the outside tap is gone from the
        // hierarchy.
        EXPECT_EQ(driver.find("popoverBackdrop"), nullptr);
    }
}

TEST(Traits, WindowTraitsReachControllersAndAnOverrideWins) {
    host::HeadlessHost host({375, 667}, UserInterfaceIdiom::Phone);
    auto root = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    host.window().setRootViewController(root);
    ViewController* top = root->topViewController();
    EXPECT_EQ(top->traitCollection().idiom, UserInterfaceIdiom::Phone);
    EXPECT_EQ(top->traitCollection().horizontalSizeClass, SizeClass::Compact);
    // A report drawn off-screen sees the regular size class in every idiom.
    auto report = std::make_shared<ViewController>();
    // forScreen derives traits from the idiom and the screen size. The copy is then changed only
    // in its horizontal size class.
    TraitCollection regular = TraitCollection::forScreen(UserInterfaceIdiom::Phone, {375, 667});
    regular.horizontalSizeClass = SizeClass::Regular;
    // The override takes effect even though report is never placed in a window.
    report->setOverrideTraitCollection(regular);
    EXPECT_EQ(report->traitCollection().horizontalSizeClass, SizeClass::Regular);
    // Turning the phone to landscape (667×375) makes the vertical size class compact.
    EXPECT_EQ(TraitCollection::forScreen(UserInterfaceIdiom::Phone, {667, 375}).verticalSizeClass,
              SizeClass::Compact);
}

TEST(Popover, AnActionSheetAnchoredAtABarItemIsItsPanelOnAPadAndABottomSheetOnAPhone) {
    for (UserInterfaceIdiom idiom : {UserInterfaceIdiom::Pad, UserInterfaceIdiom::Phone}) {
        // The pad gets a landscape pad screen and the phone a portrait phone screen, matching the
        // idiom under test.
        const Size screen = idiom == UserInterfaceIdiom::Pad ? Size{1024, 768} : Size{375, 667};
        host::HeadlessHost host(screen, idiom);
        Driver driver(host.window(), host);
        auto root = std::make_shared<ViewController>();
        auto nav = std::make_shared<NavigationController>(root);
        auto share =
            std::make_shared<BarButtonItem>(BarButtonItem::SystemItem::Action, [](BarButtonItem&) {});
        root->navigationItem().setRightBarButtonItem(share);
        host.window().setRootViewController(nav);
        host.drain();
        auto sheet = std::make_shared<AlertController>("Export", "", AlertControllerStyle::ActionSheet);
        std::vector<std::string> chosen;
        // Each action appends its own title, so after a single tap chosen should hold exactly that
        // one title.
        for (const char* title : {"Cancel", "Email", "Open"})
            sheet->addAction(
                {title, AlertActionStyle::Default, [&](const AlertAction& a) { chosen.push_back(a.title); }});
        sheet->setModalPresentationStyle(ModalPresentationStyle::Popover);
        // The anchor is the bar item, not a sourceView, so the popover's position comes from the
        // item's view inside the navigation bar.
        sheet->popoverPresentationController().barButtonItem = share.get();
        root->presentViewController(sheet, true);
        host.drain();
        View* panel = driver.find("alert");
        ASSERT_NE(panel, nullptr);
        const Rect frame = panel->convertRectToView(panel->bounds(), nullptr);
        if (idiom == UserInterfaceIdiom::Pad) {
            // The panel is the popover: no dimmed view, just below the item.
            EXPECT_EQ(&sheet->view(), panel);
            EXPECT_EQ(sheet->popoverPresentationController().arrowDirection, unsigned(ArrowUp));
            const Rect item = share->view()->convertRectToView(share->view()->bounds(), nullptr);
            // The same 13-point arrow stand-off applies when the anchor is a bar item.
            EXPECT_EQ(frame.minY(), item.maxY() + 13);
            EXPECT_EQ(frame.size, sheet->preferredContentSize());
        } else {
            EXPECT_EQ(sheet->view().bounds().size, screen);
            // On the phone the sheet's view covers the screen and the panel rests 8 points above
            // the bottom edge, at 667 - 8 = 659.
            EXPECT_EQ(frame.maxY(), screen.height - 8);
        }
        driver.tapText("Email");
        EXPECT_EQ(chosen, std::vector<std::string>{"Email"});
        // Choosing an action also dismisses the sheet on both idioms.
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

// Records which identifier was prepared and retitles the destination. The test sees "Prepared" on
// the pushed controller, so preparation runs on the destination that is shown.
struct Source : ViewController {
    std::string prepared;
    void prepareForSegue(const std::string& identifier, ViewController& destination) override {
        prepared = identifier;
        destination.setTitle("Prepared");
    }
};

TEST(Segues, ARegisteredSegueIsPushedOrPresentedAsItsDestinationAsksAndTheRegistryMakesControllers) {
    host::HeadlessHost host;
    auto source = std::make_shared<Source>();
    auto nav = std::make_shared<NavigationController>(source);
    host.window().setRootViewController(nav);
    source->registerSegue("variableDetail", [] { return std::make_shared<ViewController>(); });
    // An identifier that was never registered makes performSegueWithIdentifier return false, and
    // nothing is shown.
    EXPECT_FALSE(source->performSegueWithIdentifier("nothing"));
    ASSERT_TRUE(source->performSegueWithIdentifier("variableDetail"));
    EXPECT_EQ(source->prepared, "variableDetail");
    EXPECT_EQ(nav->topViewController()->title(), "Prepared");

    // A destination styled as a popover is presented from inside the stack, anchored where the
    // preparation set it, and the stack keeps what it had.
    nav->popViewControllerAnimated(false);
    host.drain();
    auto anchor = std::make_shared<Button>(Rect{300, 100, 80, 30});
    source->view().addSubview(anchor);
    // The factory captures anchor by reference and runs only when the segue is performed, so
    // anchor must still be alive at that point.
    source->registerSegue("where", [&] {
        auto editor = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        editor->setModalPresentationStyle(ModalPresentationStyle::Popover);
        editor->setPreferredContentSize({320, 300});
        editor->popoverPresentationController().sourceView = anchor.get();
        return editor;
    });
    const size_t depth = nav->viewControllers().size();
    ASSERT_TRUE(source->performSegueWithIdentifier("where"));
    host.drain();
    // Presenting the popover leaves the navigation stack at the depth it had before.
    EXPECT_EQ(nav->viewControllers().size(), depth);
    auto* shown = dynamic_cast<NavigationController*>(source->presentedViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->viewControllers().size(), 1u);
    EXPECT_EQ(shown->popoverPresentationController().arrowDirection, unsigned(ArrowUp));
    // Below the anchor, centred on it, standing off by the arrow's height.
    const Rect at = anchor->convertRectToView(anchor->bounds(), nullptr);
    const Rect frame = shown->view().convertRectToView(shown->view().bounds(), nullptr);
    // Half of the 320-point width is 160. For the anchor at 300…380 that gives x 340 - 160 = 180,
    // and y 130 + 13 = 143.
    EXPECT_EQ(frame, (Rect{at.midX() - 160, at.maxY() + 13, 320, 300}));
    source->dismissViewController(false);
    host.drain();

    // The registry is shared, so this registration stays in place for any later lookups in the
    // same process.
    ControllerRegistry::shared().registerController("WhereColumn", [] {
        auto c = std::make_shared<ViewController>();
        c->setTitle("Where");
        return c;
    });
    auto made = ControllerRegistry::shared().instantiateViewControllerWithIdentifier("WhereColumn");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title(), "Where");
    // An identifier with no registered factory yields a null controller.
    EXPECT_EQ(ControllerRegistry::shared().instantiateViewControllerWithIdentifier("missing"), nullptr);
}

} // namespace
