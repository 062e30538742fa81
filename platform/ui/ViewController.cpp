// Controller life cycle, containment and presentation; navigation and tab containers; alerts.
#include "platform/ui/ViewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Tr.h"
#include "platform/graphics/Output.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Gives the untranslated text for each system item; the constructor passes it through tr.
// Bookmarks gets an empty title because view() gives that item a drawn glyph instead; the return
// after the switch covers any value outside the listed enumerators.
const char* systemTitle(BarButtonItem::SystemItem item) {
    switch (item) {
    case BarButtonItem::SystemItem::Done:
        return "Done";
    case BarButtonItem::SystemItem::Cancel:
        return "Cancel";
    case BarButtonItem::SystemItem::Edit:
        return "Edit";
    case BarButtonItem::SystemItem::Save:
        return "Save";
    case BarButtonItem::SystemItem::Add:
        return "+";
    case BarButtonItem::SystemItem::Action:
        return "Share";
    case BarButtonItem::SystemItem::Bookmarks:
        return "";
    }
    return "";
}

// An open book, drawn in the bar's tint at twice the point size so it stays sharp on a dense screen.
gfx::Image bookGlyph() {
    // The bitmap is 24 by 20 points at scale 2, and the page curves below use the same point
    // coordinates.
    auto bitmap = gfx::BitmapContext::pointsContext({24, 20}, 2);
    gfx::Context& ctx = bitmap->context();
    ctx.setStrokeColor(Color{0, 0.48, 1, 1});
    ctx.setLineWidth(1.6);
    // Each pass strokes one page. A side of -1 mirrors the right page about the spine at x = 12,
    // so the left page's outer edge lands at 12 - 10 = 2 and the right page's at 22, inside the
    // 24-point width.
    for (double side : {-1.0, 1.0}) {
        ctx.beginPath();
        ctx.moveToPoint(12, 5);
        ctx.addCurveToPoint(12 + side * 3, 3, 12 + side * 7, 3, 12 + side * 10, 4);
        ctx.addLineToPoint(12 + side * 10, 17);
        ctx.addCurveToPoint(12 + side * 7, 16, 12 + side * 3, 16, 12, 18);
        ctx.closePath();
        ctx.strokePath();
    }
    // The spine is a separate straight stroke from the pages' shared top point (12, 5) to their
    // shared bottom point (12, 18).
    ctx.beginPath();
    ctx.moveToPoint(12, 5);
    ctx.addLineToPoint(12, 18);
    ctx.strokePath();
    return bitmap->image();
}

// Queues the block with async on the main queue, so a completion runs only after the current call
// has returned and its state changes are done. An empty function is dropped rather than queued.
void later(std::function<void()> block) {
    if (block)
        dispatch::mainQueue().async(std::move(block));
}
} // namespace

// system_ is kept for the Bookmarks glyph in view() and for the key lookups that match items by
// kind.
BarButtonItem::BarButtonItem(SystemItem item, Action action)
    : title_(foundation::tr(systemTitle(item))), system_(item), action_(std::move(action)) {}

// Before view() has made the button there is nothing to update, because view() reads title_ when
// it creates the button.
void BarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    if (button_)
        button_->setTitle(title_);
}

// enabled_ is what trigger() checks, so a disabled item ignores both taps and key presses.
void BarButtonItem::setEnabled(bool on) {
    enabled_ = on;
    if (button_)
        button_->setEnabled(on);
}

// Makes the button on the first call and returns that same cached button on every later call. That
// is why updateBar can take an item's view again each time it rebuilds the bar. Taps go through
// trigger(), so the enabled_ check applies to them too.
std::shared_ptr<Button> BarButtonItem::view() {
    if (button_)
        return button_;
    button_ = std::make_shared<Button>();
    button_->setTitle(title_);
    if (system_ == SystemItem::Bookmarks) {
        // Drawn once: every screen with a glossary makes this item again, and stroking the glyph's
        // curves took a tenth of a millisecond each time.
        static const gfx::Image book = bookGlyph();
        button_->setImage(book);
    }
    button_->setEnabled(enabled_);
    button_->addTarget(TouchUpInside, [this](Control&) { trigger(); });
    return button_;
}

// This is the single entry point for taps and for key actions built by pressing(). It does nothing
// while the item is disabled or has no action.
void BarButtonItem::trigger() {
    if (enabled_ && action_)
        action_(*this);
}

// --- ViewController

ViewController::~ViewController() {
    // Clears the back pointers of children and of the presented controller, but only where they
    // still name this controller. A child that has since moved to another parent keeps its new
    // parent.
    for (const Ptr& child : children_)
        if (child->parent_ == this)
            child->parent_ = nullptr;
    if (presented_ && presented_->presenting_ == this)
        presented_->presenting_ = nullptr;
}

View& ViewController::view() {
    return *viewPtr();
}

// Loads the view on first access. If loadView does not set view_, a plain view is made instead.
// viewDidLoad runs once, after a view exists; later calls just return the cached view.
std::shared_ptr<View> ViewController::viewPtr() {
    if (!view_) {
        loadView();
        if (!view_)
            view_ = View::make();
        viewDidLoad();
    }
    return view_;
}

// Gives a 320 by 480 white view. The containers call this first and then add their own subviews,
// and showIn later sets the real frame.
void ViewController::loadView() {
    view_ = View::make(Rect{0, 0, 320, 480});
    view_->setBackgroundColor(Color::white());
}

// The navigation title follows the controller title only while it is empty or still equal to the
// old title. For example, with title "A" and bar title "A", setTitle("B") makes both "B"; a bar
// title of "Custom" is kept. The tab item takes only its first title and does not follow later
// ones.
void ViewController::setTitle(std::string title) {
    // The bar's title follows unless it was given one of its own.
    if (navigationItem_.title.empty() || navigationItem_.title == title_)
        navigationItem_.title = title;
    if (tabBarItem_.title.empty())
        tabBarItem_.title = title;
    title_ = std::move(title);
    // The bar is refreshed only when the navigation controller's view is already loaded, so
    // setting a title never forces that view to load.
    if (auto* nav = navigationController(); nav && nav->isViewLoaded())
        nav->updateBar();
}

// Walks the whole parent chain and returns the nearest navigation controller, not only a direct
// parent.
NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

// Walks the whole parent chain and returns the nearest tab bar controller, or null when there is
// none.
TabBarController* ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* tabs = dynamic_cast<TabBarController*>(p))
            return tabs;
    return nullptr;
}

// Null and already-attached children are ignored. A child is detached from any former parent
// first, so it sits in one children_ list at a time. Only ownership is recorded here; showIn is
// what puts the view on screen.
void ViewController::addChildViewController(const Ptr& child) {
    if (!child || child->parent_ == this)
        return;
    child->removeFromParentViewController();
    child->parent_ = this;
    children_.push_back(child);
}

// keep holds a strong reference because erasing this controller from its parent's list may drop
// its last owner while this method is still running.
void ViewController::removeFromParentViewController() {
    if (!parent_)
        return;
    auto keep = shared_from_this();
    auto& siblings = parent_->children_;
    std::erase_if(siblings, [&](const Ptr& p) { return p.get() == this; });
    parent_ = nullptr;
}

// Returns only children whose loaded view is currently inside this controller's view hierarchy,
// such as the selected tab or the top of a stack. Appearance, size and key calls reach only these
// children.
std::vector<ViewController*> ViewController::shownChildren() const {
    std::vector<ViewController*> out;
    for (const Ptr& c : children_)
        if (c->isViewLoaded() && view_ && c->view_->isDescendantOfView(view_.get()))
            out.push_back(c.get());
    return out;
}

// The new size reaches shown children and then the presented chain; children whose views are off
// screen are not told.
void ViewController::transitionToSize(Size size) {
    viewWillTransitionToSize(size);
    for (ViewController* c : shownChildren())
        c->transitionToSize(size);
    if (presented_)
        presented_->transitionToSize(size);
}

// Appearance moves through four states: Disappeared, Appearing, Appeared and Disappearing. A call
// that does not fit the current state is ignored and does not reach the children, so repeated
// calls never send viewWillAppear twice. The animated flag is kept for endAppearance.
void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing && appearance_ == Appearance::Disappeared) {
        appearanceAnimated_ = animated;
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
    } else if (!appearing && appearance_ == Appearance::Appeared) {
        appearanceAnimated_ = animated;
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    } else {
        return;
    }
    for (ViewController* c : shownChildren())
        c->beginAppearance(appearing, animated);
}

// Finishes whichever transition is pending, using the animated flag stored when it began. The
// parent's did-callback runs before its children's.
void ViewController::endAppearance() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (ViewController* c : shownChildren())
        c->endAppearance();
}

// beginAppearance runs before the view joins the container and endAppearance after it, so
// viewWillAppear runs while the view is still outside the container and viewDidAppear once it is
// inside. The resizing mask makes the view follow the container's size.
void ViewController::showIn(View& container, const Rect& frame, bool animated) {
    // Loading may show children already: they have appeared and are not told twice.
    auto v = viewPtr();
    beginAppearance(true, animated);
    v->setFrame(frame);
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container.addSubview(v);
    endAppearance();
}

// Does nothing when the view is not loaded or has no superview. Otherwise it mirrors showIn:
// will-disappear, removal, then did-disappear.
void ViewController::hideFromSuperview(bool animated) {
    if (!view_ || !view_->superview())
        return;
    beginAppearance(false, animated);
    view_->removeFromSuperview();
    endAppearance();
}

namespace {
// Under a pad popover: takes the taps outside it.
class PopoverBackdrop : public View {
  public:
    using View::View;
    // Set by presentViewController to dismiss the popover.
    std::function<void()> onTap;
    // Places the popover and its arrow for the backdrop's present size (the window's).
    std::function<void()> onLayout;
    // Placement runs on every layout pass, so the popover follows the backdrop whenever the window
    // resizes it.
    void layoutSubviews() override {
        if (onLayout)
            onLayout();
    }
    // A touch that begins here does nothing; only the end of a touch can dismiss the popover.
    void touchesBegan(const Touches&, const Event&) override {}
    void touchesEnded(const Touches& touches, const Event&) override {
        // Touches inside the popover pass up to here too: only a tap on the backdrop itself counts.
        if (onTap && !touches.empty() && touches.front()->view.lock().get() == this)
            onTap();
    }
};

// The largest gap kept between a popover and the screen's edges; placePopover reduces it on very
// small screens.
constexpr double kPopoverMargin = 10;

// Searches depth-first in subview order and skips any hidden view along with everything beneath
// it. It returns the first search bar found, or null.
SearchBar* firstSearchBar(View& v) {
    if (v.isHidden())
        return nullptr;
    if (auto* bar = dynamic_cast<SearchBar*>(&v))
        return bar;
    for (const auto& sub : v.subviews())
        if (auto* bar = firstSearchBar(*sub))
            return bar;
    return nullptr;
}

// Places `size` beside `anchor` within `screen`, trying the permitted directions in the platform's
// order (below, above, right, left); answers the frame and the arrow's direction. Where it fits on
// no side whole, it goes on the permitted side with the most room, made as small as that room (never
// past the screen's edge).
std::pair<Rect, unsigned> placePopover(Size size, Rect anchor, Rect screen, unsigned permitted) {
    // The margin is the smaller of 10 and a quarter of each side. For example, a screen 30 points
    // wide is inset by 7.5 on each side.
    screen = screen.insetBy(std::min(kPopoverMargin, screen.width() / 4),
                            std::min(kPopoverMargin, screen.height() / 4));
    // A size larger than the inset screen is cut down to it, so the clamps below always have room
    // to work.
    size = {std::min(size.width, screen.width()), std::min(size.height, screen.height())};
    // These are the free distances on each side of the anchor. An upward arrow means the popover
    // sits below the anchor, which is why ArrowUp is tested against the room below.
    const double below = screen.maxY() - anchor.maxY(), above = anchor.minY() - screen.minY();
    const double right = screen.maxX() - anchor.maxX(), left = anchor.minX() - screen.minX();
    // fits is true when the whole size fits on at least one permitted side.
    const bool fits = ((permitted & ArrowUp) && size.height <= below) ||
                      ((permitted & ArrowDown) && size.height <= above) ||
                      ((permitted & ArrowLeft) && size.width <= right) ||
                      ((permitted & ArrowRight) && size.width <= left);
    // When no side fits, the permitted side with the most room wins, and the earlier side wins a
    // tie. The matching dimension shrinks to that room, and permitted narrows to that direction
    // only. For example, with screen y 10 to 758, anchor y 300 to 340, a height of 600 and up or
    // down permitted: below is 418 and above is 290, so the height becomes 418 and the frame sits
    // at y 340.
    if (!fits) {
        struct Side {
            unsigned direction;
            double room;
            bool vertical;
        };
        const Side sides[] = {{ArrowUp, below, true},
                              {ArrowDown, above, true},
                              {ArrowLeft, right, false},
                              {ArrowRight, left, false}};
        const Side* best = nullptr;
        for (const Side& side : sides)
            if ((permitted & side.direction) && (!best || side.room > best->room))
                best = &side;
        if (best && best->room > 0) {
            (best->vertical ? size.height : size.width) = best->room;
            permitted = best->direction;
        }
    }
    // The upper bound never goes below the lower one, because std::clamp requires lo <= hi; a size
    // as wide as the screen then clamps to the screen's left edge.
    auto clampX = [&](double x) {
        return std::clamp(x, screen.minX(), std::max(screen.minX(), screen.maxX() - size.width));
    };
    auto clampY = [&](double y) {
        return std::clamp(y, screen.minY(), std::max(screen.minY(), screen.maxY() - size.height));
    };
    // Tries the directions in order and takes the first permitted one whose side holds the size.
    // The frame is centred on the anchor across the other axis and clamped into the screen.
    if ((permitted & ArrowUp) && anchor.maxY() + size.height <= screen.maxY())
        return {{clampX(anchor.midX() - size.width / 2), anchor.maxY(), size.width, size.height}, ArrowUp};
    if ((permitted & ArrowDown) && anchor.minY() - size.height >= screen.minY())
        return {
            {clampX(anchor.midX() - size.width / 2), anchor.minY() - size.height, size.width, size.height},
            ArrowDown};
    if ((permitted & ArrowLeft) && anchor.maxX() + size.width <= screen.maxX())
        return {{anchor.maxX(), clampY(anchor.midY() - size.height / 2), size.width, size.height}, ArrowLeft};
    if ((permitted & ArrowRight) && anchor.minX() - size.width >= screen.minX())
        return {
            {anchor.minX() - size.width, clampY(anchor.midY() - size.height / 2), size.width, size.height},
            ArrowRight};
    // Used when no permitted side works, for example when permitted is 0 or every side has no
    // room. The popover goes below the anchor with its y clamped into the screen, and the arrow is
    // reported as ArrowUp.
    return {{clampX(anchor.midX() - size.width / 2), clampY(anchor.maxY()), size.width, size.height},
            ArrowUp};
}

// Also used as the arrow's half-width, so an arrow is 26 points across and 13 deep.
constexpr double kArrowHeight = 13;

// The popover's arrow: a triangle in the popover's colour whose tip touches the anchor's middle on the
// side the arrow direction names; its base lies on the popover's edge.
class PopoverArrow : public View {
  public:
    // The arrow takes no touches of its own.
    PopoverArrow(const Rect& frame, unsigned direction, Color color)
        : View(frame), direction_(direction), color_(color) {
        setUserInteractionEnabled(false);
    }
    // Draws a filled triangle whose tip is at the middle of the bounds' side facing the anchor.
    // The default case covers ArrowRight and any other value.
    void drawRect(gfx::Context& ctx, const Rect&) override {
        Rect b = bounds();
        std::vector<Point> points;
        switch (direction_) {
        case ArrowUp:
            points = {{b.midX(), b.minY()}, {b.maxX(), b.maxY()}, {b.minX(), b.maxY()}};
            break;
        case ArrowDown:
            points = {{b.midX(), b.maxY()}, {b.minX(), b.minY()}, {b.maxX(), b.minY()}};
            break;
        case ArrowLeft:
            points = {{b.minX(), b.midY()}, {b.maxX(), b.minY()}, {b.maxX(), b.maxY()}};
            break;
        default:
            points = {{b.maxX(), b.midY()}, {b.minX(), b.maxY()}, {b.minX(), b.minY()}};
            break;
        }
        ctx.setFillColor(color_);
        ctx.addLines(points);
        ctx.closePath();
        ctx.fillPath();
    }

    // Redraws only when the direction actually changes, because the layout closure sets it on
    // every pass.
    void setDirection(unsigned direction) {
        if (direction == direction_)
            return;
        direction_ = direction;
        setNeedsDisplay();
    }

  private:
    unsigned direction_;
    Color color_;
};

// Where the arrow of a popover at `frame` stands: its tip at the anchor's middle, kept within the
// popover's straight edge (clear of the rounded corners).
Rect arrowFrame(const Rect& frame, const Rect& anchor, unsigned direction, double corner) {
    const double h = kArrowHeight, half = kArrowHeight;
    if (direction == ArrowUp || direction == ArrowDown) {
        double x = std::clamp(anchor.midX(), frame.minX() + corner + half,
                              std::max(frame.minX() + corner + half, frame.maxX() - corner - half));
        double y = direction == ArrowUp ? frame.minY() - h : frame.maxY();
        return {x - half, y, 2 * half, h};
    }
    double y = std::clamp(anchor.midY(), frame.minY() + corner + half,
                          std::max(frame.minY() + corner + half, frame.maxY() - corner - half));
    double x = direction == ArrowLeft ? frame.minX() - h : frame.maxX();
    return {x, y - half, h, 2 * half};
}
} // namespace

// Traits come from the first source present, in this order: an override, the parent, the
// presenter, the view's window, the key window, and finally default traits. So presented
// controllers inherit their presenter's traits.
TraitCollection ViewController::traitCollection() const {
    if (traitOverride_)
        return *traitOverride_;
    if (parent_)
        return parent_->traitCollection();
    if (presenting_)
        return presenting_->traitCollection();
    if (view_)
        if (Window* w = view_->window())
            return w->traitCollection();
    if (Window* key = Application::shared().keyWindow())
        return key->traitCollection();
    return {};
}

// Returns false when there is no factory, the factory is empty, or it returns null.
// prepareForSegue runs before the push or presentation, so the destination is set up before its
// view loads.
bool ViewController::performSegueWithIdentifier(const std::string& identifier) {
    auto it = segues_.find(identifier);
    if (it == segues_.end() || !it->second)
        return false;
    Ptr destination = it->second();
    if (!destination)
        return false;
    prepareForSegue(identifier, *destination);
    // A destination that asks to be presented (a popover, a form sheet) is presented even from inside a
    // navigation stack: pushing it would put a container into the stack of another.
    const bool presents = destination->modalPresentationStyle() != ModalPresentationStyle::FullScreen;
    if (auto* nav = navigationController(); nav && !presents)
        nav->pushViewController(destination, true);
    else
        presentViewController(destination, true);
    return true;
}

// A single registry, created on first use.
ControllerRegistry& ControllerRegistry::shared() {
    static ControllerRegistry registry;
    return registry;
}

// Returns null for an unknown identifier or an empty factory; otherwise it returns whatever the
// factory gives.
ViewController::Ptr
ControllerRegistry::instantiateViewControllerWithIdentifier(const std::string& identifier) const {
    auto it = factories_.find(identifier);
    return it == factories_.end() || !it->second ? nullptr : it->second();
}

// Ignored when the controller is null or something is already presented, so a presenter holds one
// presentation at a time; deeper ones chain through the presented controller. The links are made
// before the window check, so an off-screen presenter still records the presentation. The arrow
// direction is reset so non-popover presentations report none.
void ViewController::presentViewController(const Ptr& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller || presented_)
        return;
    presented_ = controller;
    controller->presenting_ = this;
    controller->popover_.arrowDirection = 0;
    // Shown over the whole window; a controller off-screen presents without showing.
    Window* w = isViewLoaded() ? view_->window() : nullptr;
    if (!w) {
        later(std::move(completion));
        return;
    }
    // The popover style applies only on a pad; anywhere else a popover is shown over the whole
    // window like any other presentation.
    bool pad = traitCollection().idiom == UserInterfaceIdiom::Pad;
    if (controller->presentationStyle_ == ModalPresentationStyle::Popover && pad) {
        PopoverPresentation& p = controller->popover_;
        // The anchor is taken in window coordinates, and a bar item takes precedence over a source
        // view. An empty sourceRect means the source view's whole bounds. With neither set, the
        // anchor is the whole window.
        Rect anchor = w->bounds();
        if (p.barButtonItem) {
            auto v = p.barButtonItem->view();
            anchor = v->convertRectToView(v->bounds(), nullptr);
        } else if (p.sourceView) {
            Rect r = p.sourceRect.isEmpty() ? p.sourceView->bounds() : p.sourceRect;
            anchor = p.sourceView->convertRectToView(r, nullptr);
        }
        // Any size with a zero or negative side falls back to 320 by 480.
        Size size = controller->preferredContentSize_;
        if (size.width <= 0 || size.height <= 0)
            size = {320, 480};
        // The popover stands off its anchor by the arrow's height.
        Rect reach = anchor.insetBy(-kArrowHeight, -kArrowHeight);
        auto [frame, arrow] = placePopover(size, reach, w->bounds(), p.permittedArrowDirections);
        p.arrowDirection = arrow;
        // The lambda holds the controller weakly because the controller owns the backdrop, so a
        // strong capture would keep both alive.
        auto backdrop = View::make<PopoverBackdrop>(w->bounds());
        backdrop->setIdentifier("popoverBackdrop");
        backdrop->onTap = [weak = controller->weak_from_this()] {
            if (auto c = weak.lock())
                c->dismissPopoverByUser();
        };
        w->addSubview(backdrop);
        controller->popoverBackdrop_ = backdrop;
        // The backdrop joins the window before showIn, so the popover's appearance callbacks run
        // while it is in a window.
        controller->showIn(*backdrop, frame, animated);
        controller->view().layer().setShadowOpacity(0.3);
        const double corner = 8;
        controller->view().layer().setCornerRadius(corner);
        // The arrow takes the popover view's background colour, or white when there is none, so
        // the two read as one shape.
        auto pointer =
            View::make<PopoverArrow>(arrowFrame(frame, anchor, arrow, corner), arrow,
                                     controller->view().backgroundColor().value_or(Color::white()));
        pointer->setIdentifier("popoverArrow");
        backdrop->addSubview(pointer);
        // A picker's search field takes the keys at once.
        if (auto* search = firstSearchBar(controller->view()))
            search->becomeFirstResponder();
        // A window that changes size keeps the popover inside it, beside where it was anchored.
        controller->view().setAutoresizingMask(AutoresizingNone);
        backdrop->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        // The anchor is found again where it is then (a bar's item moves with the window's right edge).
        std::weak_ptr<View> anchorView;
        Rect anchorRect;
        if (p.barButtonItem) {
            anchorView = p.barButtonItem->view();
        } else if (p.sourceView) {
            anchorView = p.sourceView->weak_from_this();
            anchorRect = p.sourceRect;
        }
        // The closure keeps the size originally asked for, not the possibly shrunk one, so a
        // larger window can give the popover back its full size. The backdrop is found through the
        // arrow's superview rather than captured, so the closure never owns the backdrop that
        // holds it.
        backdrop->onLayout = [weak = controller->weak_from_this(),
                              arrowView = std::weak_ptr<PopoverArrow>(pointer), size, anchor, anchorView,
                              anchorRect, permitted = p.permittedArrowDirections, corner] {
            auto c = weak.lock();
            auto pointer = arrowView.lock();
            View* backdrop = pointer ? pointer->superview() : nullptr;
            // Stops when the controller is gone, the arrow has left its backdrop, or the view is
            // unloaded.
            if (!c || !backdrop || !c->isViewLoaded())
                return;
            Rect now = anchor;
            // The anchor is measured again only while its view is still in a window; otherwise the
            // rectangle from presentation time is used.
            if (auto v = anchorView.lock(); v && v->window())
                now = v->convertRectToView(anchorRect.isEmpty() ? v->bounds() : anchorRect, nullptr);
            auto [frame, arrow] =
                placePopover(size, now.insetBy(-kArrowHeight, -kArrowHeight), backdrop->bounds(), permitted);
            c->popover_.arrowDirection = arrow;
            c->view().setFrame(frame);
            pointer->setDirection(arrow);
            pointer->setFrame(arrowFrame(frame, now, arrow, corner));
        };
    } else {
        controller->showIn(*w, w->bounds(), animated);
    }
    later(std::move(completion));
}

// Does nothing unless the controller is presented. keep holds it until the delegate has been told.
// The delegate is read now, and it is told from the dismissal's completion, which runs after the
// popover has left the screen.
void ViewController::dismissPopoverByUser() {
    if (!presenting_)
        return;
    auto keep = shared_from_this();
    PopoverPresentationControllerDelegate* d = popover_.delegate;
    presenting_->dismissViewController(true, [keep, d] {
        if (d)
            d->popoverPresentationControllerDidDismissPopover(*keep);
    });
}

// The presented controller itself is held in gone for the whole teardown. Anything it presents is
// dismissed first, without animation. The popover backdrop is then removed so that no leftover
// layer blocks taps on the window, and the completion is queued only after both links are cleared.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // Asked of the presented controller, the presenter dismisses it.
    if (!presented_ && presenting_) {
        presenting_->dismissViewController(animated, std::move(completion));
        return;
    }
    if (!presented_)
        return;
    Ptr gone = presented_;
    if (gone->presented_)
        gone->dismissViewController(false);
    gone->hideFromSuperview(animated);
    if (gone->popoverBackdrop_) {
        gone->popoverBackdrop_->removeFromSuperview();
        gone->popoverBackdrop_.reset();
    }
    gone->presenting_ = nullptr;
    presented_.reset();
    later(std::move(completion));
}

// --- keys

ViewController* ViewController::frontmostPresentedViewController() {
    if (presented_) {
        ViewController* deeper = presented_->frontmostPresentedViewController();
        return deeper ? deeper : presented_.get();
    }
    for (const auto& child : children_)
        if (ViewController* found = child->frontmostPresentedViewController())
            return found;
    return nullptr;
}

namespace {
// Searches left items, then right items, and returns the first enabled item of the given kind.
std::shared_ptr<BarButtonItem> barItem(NavigationItem& item, BarButtonItem::SystemItem kind) {
    for (auto* items : {&item.leftBarButtonItems, &item.rightBarButtonItems})
        for (const auto& i : *items)
            if (i && i->isEnabled() && i->systemItem() == kind)
                return i;
    return nullptr;
}

// Returns an empty function for a missing item, so callers can test the result. The closure holds
// the item strongly and presses it through trigger().
std::function<void()> pressing(std::shared_ptr<BarButtonItem> item) {
    if (!item)
        return {};
    return [item = std::move(item)] { item->trigger(); };
}
} // namespace

// Done is preferred; Save counts only when orSave is set.
std::shared_ptr<BarButtonItem> ViewController::doneItem(bool orSave) {
    if (auto done = barItem(navigationItem_, BarButtonItem::SystemItem::Done))
        return done;
    return orSave ? barItem(navigationItem_, BarButtonItem::SystemItem::Save) : nullptr;
}

// The title is compared with the translated word, so the match holds in any language the tr table
// covers.
std::shared_ptr<BarButtonItem> ViewController::cancelItem() {
    if (auto cancel = barItem(navigationItem_, BarButtonItem::SystemItem::Cancel))
        return cancel;
    // A titled item that reads as the system's Cancel does.
    for (auto* items : {&navigationItem_.leftBarButtonItems, &navigationItem_.rightBarButtonItems})
        for (const auto& i : *items)
            if (i && i->isEnabled() && !i->systemItem() && i->title() == foundation::tr("Cancel"))
                return i;
    return nullptr;
}

// Only a controller shown as a pad popover has a backdrop, so other presentations give an empty
// action.
std::function<void()> ViewController::closePopoverAction() {
    if (!popoverBackdrop_ || !presenting_)
        return {};
    return [self = shared_from_this()] { self->dismissPopoverByUser(); };
}

// The button's state is checked when the action is built. When the action runs, it holds the
// button only weakly and sends touch-up-inside, the same path a tap takes.
std::function<void()> ViewController::pressingButton(const std::shared_ptr<Button>& button) {
    if (!button || !button->isEnabled() || button->isHidden() || !button->window())
        return {};
    return [weak = std::weak_ptr<Button>(button)] {
        if (auto b = weak.lock())
            b->sendActionsForControlEvents(TouchUpInside);
    };
}

// Enter presses the Done item, or Save when there is no Done.
std::function<void()> ViewController::defaultKeyAction() {
    return pressing(doneItem(true));
}

// The order is a Cancel item, then closing a popover, then Done. Done counts only when this
// controller is presented, and Save is never used here.
std::function<void()> ViewController::cancelKeyAction() {
    if (auto cancel = pressing(cancelItem()))
        return cancel;
    if (auto close = closePopoverAction())
        return close;
    return presenting_ ? pressing(doneItem(false)) : nullptr;
}

// The base controller has no back action of its own; it asks its shown children in order and
// returns the first one found.
std::function<void()> ViewController::backKeyAction() {
    for (ViewController* child : shownChildren())
        if (auto back = child->backKeyAction())
            return back;
    return nullptr;
}

// Like the back action, the first shown child that handles the key wins.
std::function<void()> ViewController::pageTurnKeyAction(Key key) {
    for (ViewController* child : shownChildren())
        if (auto turn = child->pageTurnKeyAction(key))
            return turn;
    return nullptr;
}

// The top controller's own items win; otherwise the navigation controller's own navigation item is
// searched.
std::function<void()> NavigationController::defaultKeyAction() {
    ViewController* top = topViewController();
    if (auto action = top ? top->defaultKeyAction() : nullptr)
        return action;
    return ViewController::defaultKeyAction();
}

// The top controller's cancelKeyAction checks only the top controller's own presenter. Here Done
// is also accepted when the navigation controller itself is the presented one, which is the usual
// case for a modal stack.
std::function<void()> NavigationController::cancelKeyAction() {
    ViewController* top = topViewController();
    if (auto action = top ? top->cancelKeyAction() : nullptr)
        return action;
    if (auto close = closePopoverAction())
        return close;
    if (top && presentingViewController())
        if (auto done = top->doneItem(false))
            return pressing(done);
    return nullptr;
}

// Falls back to the bar's back button, found by its identifier, and only while the bar is shown.
// The cast turns the view's shared pointer into the Button that pressingButton expects.
std::function<void()> NavigationController::backKeyAction() {
    // A bar shown inside the top controller is the nearer one.
    if (auto inner = ViewController::backKeyAction())
        return inner;
    if (!bar_ || barHidden_)
        return nullptr;
    auto* back = dynamic_cast<Button*>(bar_->viewWithIdentifier("navigationBack"));
    return back ? pressingButton(std::static_pointer_cast<Button>(back->shared_from_this())) : nullptr;
}

// For example, actions {Cancel, Default} choose index 1, two Default actions choose none, and a
// lone Cancel action chooses 0. A preferred index outside the actions gives no action.
std::function<void()> AlertController::defaultKeyAction() {
    // The preferred action; else the one action of the default style; else a lone acknowledging action
    // ("OK" as the alert's cancel). Never a destructive one unless it is preferred.
    std::optional<size_t> chosen = preferred_;
    if (!chosen) {
        for (size_t i = 0; i < actions_.size(); ++i)
            if (actions_[i].style == AlertActionStyle::Default) {
                if (chosen)
                    return nullptr; // several: none is the default
                chosen = i;
            }
    }
    if (!chosen && actions_.size() == 1 && actions_[0].style == AlertActionStyle::Cancel)
        chosen = 0;
    if (!chosen || *chosen >= actions_.size())
        return nullptr;
    // The closure holds the alert strongly so that pressing the key can still choose after other
    // owners let go.
    return [self = std::static_pointer_cast<AlertController>(shared_from_this()), i = *chosen] {
        self->choose(i);
    };
}

// The first Cancel-style action wins, then closing a popover, then a lone action that is not
// destructive.
std::function<void()> AlertController::cancelKeyAction() {
    auto self = std::static_pointer_cast<AlertController>(shared_from_this());
    for (size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i].style == AlertActionStyle::Cancel)
            return [self, i] { self->choose(i); };
    if (auto close = closePopoverAction())
        return close;
    // An alert with one harmless way out takes it.
    if (actions_.size() == 1 && actions_[0].style != AlertActionStyle::Destructive)
        return [self] { self->choose(0); };
    return nullptr;
}

// --- NavigationController

namespace {
// The bar of a navigation controller: it places its title again whenever its size changes.
class NavigationBarView : public View {
  public:
    using View::View;
    // The title is placed again only when it is a direct subview. leftEnd is the left edge that
    // updateBar last worked out.
    void layoutSubviews() override {
        if (auto* title = viewWithIdentifier("navigationTitle"); title && title->superview() == this)
            NavigationController::placeNavigationTitle(*this, *title, leftEnd);
    }
    double leftEnd = 8;
};
} // namespace

namespace {
// Shared bar state: the colour new bars take, and a list of live controllers so that a colour
// change reaches existing bars too.
struct NavigationBars {
    Color background = Color::gray(0.97);
    // The constructor adds entries and the destructor removes them, so the list holds no destroyed
    // controller.
    std::vector<NavigationController*> live; // every navigation controller in existence
};
NavigationBars& navigationBars() {
    static NavigationBars bars;
    return bars;
}
} // namespace

// With the view not yet loaded, show() does nothing here; loadView puts the root on screen later.
NavigationController::NavigationController(Ptr root) {
    navigationBars().live.push_back(this);
    if (root)
        setViewControllers({std::move(root)}, false);
}

NavigationController::~NavigationController() {
    std::erase(navigationBars().live, this);
}

// Bars already loaded change at once; bars loaded later read the stored colour in loadView.
void NavigationController::setDefaultBarBackgroundColor(Color color) {
    navigationBars().background = color;
    for (NavigationController* controller : navigationBars().live)
        if (controller->bar_)
            controller->bar_->setBackgroundColor(color);
}

Color NavigationController::defaultBarBackgroundColor() {
    return navigationBars().background;
}

// The bar is added after the content so it draws over it. Applying the stored hidden state covers
// a setNavigationBarHidden call made before loading, and show(nullptr) puts the current top view
// in place.
void NavigationController::loadView() {
    ViewController::loadView();
    View& v = view();
    Rect b = v.bounds();
    bar_ = View::make<NavigationBarView>(Rect{0, 0, b.width(), BarHeight});
    bar_->setAutoresizingMask(FlexibleWidth);
    bar_->setBackgroundColor(defaultBarBackgroundColor());
    bar_->setIdentifier("navigationBar");
    content_ = View::make(Rect{0, BarHeight, b.width(), b.height() - BarHeight});
    content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v.addSubview(content_);
    v.addSubview(bar_);
    setNavigationBarHidden(barHidden_, false);
    show(nullptr, false);
}

// Calling view() forces loading, so bar_ is set before it is dereferenced.
View& NavigationController::navigationBar() {
    view();
    return *bar_;
}

// The hidden state is stored even before loading, for loadView to apply. A hidden bar lets the
// content start at y 0.
void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    barHidden_ = hidden;
    if (!bar_)
        return;
    Rect b = view().bounds();
    bar_->setHidden(hidden);
    double top = hidden ? 0 : BarHeight;
    content_->setFrame({0, top, b.width(), b.height() - top});
}

// Does nothing before the view loads. The old top is hidden first. The new top is shown unless its
// view is already in a superview, so a popped-to controller whose view was removed when it was
// covered comes back.
void NavigationController::show(ViewController* from, bool animated) {
    if (!content_)
        return;
    if (from)
        from->hideFromSuperview(animated);
    if (ViewController* top = topViewController(); top && !(top->isViewLoaded() && top->view().superview()))
        top->showIn(*content_, content_->bounds(), animated);
    updateBar();
}

// Each call rebuilds every bar subview. The subview list is copied because removing views changes
// it. The title starts 80 points in from each side, and placeNavigationTitle fixes its final place
// at the end.
void NavigationController::updateBar() {
    if (!bar_)
        return;
    for (const auto& sub : std::vector(bar_->subviews()))
        sub->removeFromSuperview();
    ViewController* top = topViewController();
    if (!top)
        return;
    Rect b = bar_->bounds();
    auto title = std::make_shared<Label>(Rect{80, 0, b.width() - 160, b.height()});
    title->setText(top->navigationItem().title);
    title->setTextAlignment(gfx::TextAlignment::Center);
    title->setFont(gfx::Font::boldSystem(17));
    title->setIdentifier("navigationTitle");
    title->setAutoresizingMask(FlexibleWidth);
    bar_->addSubview(title);
    double left = 8;
    const NavigationItem& item = top->navigationItem();
    // An item is as wide as its title needs, and never narrower than a short word's button.
    auto widthOf = [](Button& button) { return std::max(70.0, std::ceil(button.sizeThatFits({}).width)); };
    bool backShown = item.leftBarButtonItems.empty() || item.leftItemsSupplementBackButton;
    // A back button appears only with at least two controllers, when the top controller has no
    // left items or lets them sit beside the back button, and when it does not hide the back
    // button. It pops one level.
    if (backShown && stack_.size() > 1 && !item.hidesBackButton) {
        const std::string& previous = stack_[stack_.size() - 2]->navigationItem().title;
        auto back = std::make_shared<Button>();
        back->setTitle("< " + previous);
        // A previous title that would crowd the bar's own reads "Back", as the platform's bars do.
        if (previous.empty() || widthOf(*back) > b.width() / 3)
            back->setTitle("< " + foundation::tr("Back"));
        back->setIdentifier("navigationBack");
        back->addTarget(TouchUpInside, [this](Control&) { popViewControllerAnimated(true); });
        const double width = widthOf(*back);
        back->setFrame({left, 7, width, 30});
        left += width + 4;
        bar_->addSubview(back);
    }
    // Left items run rightwards from x 8, each followed by a 4-point gap; left ends at the first
    // free x.
    for (const auto& i : item.leftBarButtonItems) {
        auto button = i->view();
        const double width = widthOf(*button);
        button->setFrame({left, 7, width, 30});
        left += width + 4;
        bar_->addSubview(button);
    }
    double right = b.width() - 8;
    // Right items run leftwards from 8 points before the right end. The flexible left margin keeps
    // them pinned to the right as the bar widens.
    for (const auto& i : item.rightBarButtonItems) {
        auto button = i->view();
        const double width = widthOf(*button);
        right -= width;
        button->setFrame({right, 7, width, 30});
        button->setAutoresizingMask(FlexibleLeftMargin);
        right -= 4;
        bar_->addSubview(button);
    }
    // leftEnd is stored so that later layout passes place the title against the same left end.
    if (auto* bar = dynamic_cast<NavigationBarView*>(bar_.get()))
        bar->leftEnd = left;
    placeNavigationTitle(*bar_, *title, left);
}

// right becomes the leftmost right item's x minus 4. For example, on a 768-wide bar with left 82
// and right 686, inset is 82 and the centred width is 604, so a 200-wide title is centred. With
// left 200 instead, inset is 200 and the width is 368; a 400-wide title then takes x 200 with
// width 486.
void NavigationController::placeNavigationTitle(View& bar, View& title, double left) {
    // The right items keep their distance from the bar's right end as it resizes, so the title is
    // placed again by the bar's layout from where they are then.
    Rect b = bar.bounds();
    double right = b.width() - 8;
    for (const auto& sub : bar.subviews())
        if (sub.get() != &title && sub->autoresizingMask() & FlexibleLeftMargin)
            right = std::min(right, sub->frame().minX() - 4);
    // The title keeps centred between the items on both sides; when that leaves it too little room,
    // it takes all the room between them instead of being cut.
    const double inset = std::max({80.0, left, b.width() - right});
    const double centred = std::max(0.0, b.width() - 2 * inset);
    if (std::ceil(title.sizeThatFits({}).width) <= centred || right - left <= centred)
        title.setFrame({inset, 0, centred, b.height()});
    else
        title.setFrame({left, 0, right - left, b.height()});
}

// Every previous controller is detached before the new ones are attached. The old top is hidden
// only when the top changes; otherwise only the bar is rebuilt, since the titles or back button
// may differ.
void NavigationController::setViewControllers(std::vector<Ptr> controllers, bool animated) {
    ViewController* old = topViewController();
    // The replaced controllers live until the old top has left the screen: it may be held by nothing
    // else (a chooser replaced from its own callback).
    const std::vector<Ptr> previous = std::move(stack_);
    for (auto& c : previous)
        c->removeFromParentViewController();
    stack_ = std::move(controllers);
    for (auto& c : stack_)
        addChildViewController(c);
    if (old != topViewController())
        show(old, animated);
    else
        updateBar();
}

// Null is ignored. The new controller is attached and stacked before show(), so show() sees it as
// the top and hides the old one.
void NavigationController::pushViewController(const Ptr& controller, bool animated) {
    if (!controller)
        return;
    ViewController* old = topViewController();
    addChildViewController(controller);
    stack_.push_back(controller);
    show(old, animated);
}

// The root is never popped, and null is returned instead. The popped controller is hidden while it
// is still a child and detached only afterwards; the returned pointer keeps it alive for the
// caller.
ViewController::Ptr NavigationController::popViewControllerAnimated(bool animated) {
    if (stack_.size() <= 1)
        return nullptr;
    Ptr gone = stack_.back();
    stack_.pop_back();
    show(gone.get(), animated);
    gone->removeFromParentViewController();
    return gone;
}

// An empty stack gives nothing, and a stack holding only the root gives nothing either.
std::vector<ViewController::Ptr> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.empty())
        return {};
    return popToViewController(stack_.front().get(), animated);
}

// Returns nothing when the controller is not in the stack or is already the top. Only the old top
// is hidden, because the others' views were already removed when they were covered. The popped
// controllers come back in stack order.
std::vector<ViewController::Ptr> NavigationController::popToViewController(const ViewController* controller,
                                                                           bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const Ptr& p) { return p.get() == controller; });
    if (it == stack_.end() || it + 1 == stack_.end())
        return {};
    std::vector<Ptr> gone(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    show(gone.back().get(), animated);
    for (auto& g : gone)
        g->removeFromParentViewController();
    return gone;
}

// --- TabBarController

namespace {
// The tab bar: its buttons share its whole width, placed again whenever its width changes.
class TabBarView : public View {
  public:
    using View::View;
    // Button frames and title sizes are worked out again on every layout pass.
    void layoutSubviews() override { TabBarController::layoutTabButtons(*this); }
};
} // namespace

// Every subview counts toward the equal share, but only buttons are placed. The title size shrinks
// in half-point steps down to 9. For example, five tabs on a 320-wide bar give w 64 and room 56; a
// widest title of 80 at 15 points gives 10.5.
void TabBarController::layoutTabButtons(View& bar) {
    const auto& buttons = bar.subviews();
    if (buttons.empty())
        return;
    const Rect b = bar.bounds();
    const double w = b.width() / double(buttons.size());
    // One size for every title, small enough for the widest to fit its tab (a phone's narrow tabs).
    constexpr double kTitleSize = 15, kSmallestTitleSize = 9, kTitleMargin = 4;
    double widest = 0;
    for (const auto& sub : buttons)
        if (auto* button = dynamic_cast<Button*>(sub.get()))
            widest = std::max(widest, gfx::Font::system(kTitleSize).widthOf(button->currentTitle()));
    double titleSize = kTitleSize;
    if (widest > w - 2 * kTitleMargin)
        titleSize =
            std::max(kSmallestTitleSize, std::floor(kTitleSize * (w - 2 * kTitleMargin) / widest * 2) / 2);
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = dynamic_cast<Button*>(buttons[i].get());
        if (!button)
            continue;
        // Whole points, so that the bar's width is shared out without gaps.
        const double left = std::round(w * double(i)), right = std::round(w * double(i + 1));
        button->setFrame({left, 0, right - left, b.height()});
        // The font is set only when the size differs, so repeated layout passes do not trigger
        // redraws.
        if (button->titleLabel().font().size() != titleSize) {
            button->titleLabel().setFont(gfx::Font::system(titleSize));
            button->setNeedsDisplay();
        }
    }
}

// The content sits above the bar. The flexible top margin keeps the bar at the bottom as the view
// grows.
void TabBarController::loadView() {
    ViewController::loadView();
    View& v = view();
    Rect b = v.bounds();
    content_ = View::make(Rect{0, 0, b.width(), b.height() - BarHeight});
    content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    bar_ = View::make<TabBarView>(Rect{0, b.height() - BarHeight, b.width(), BarHeight});
    bar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    bar_->setBackgroundColor(Color::gray(0.97));
    bar_->setIdentifier("tabBar");
    v.addSubview(content_);
    v.addSubview(bar_);
    updateTabBar();
    if (ViewController* selected = selectedViewController())
        selected->showIn(*content_, content_->bounds(), false);
}

// Calling view() forces loading, so bar_ is set before it is dereferenced.
View& TabBarController::tabBar() {
    view();
    return *bar_;
}

// The old selection is hidden and every old tab detached before the new tabs are attached. The
// selection goes back to the first tab, which is shown only when the view is already loaded.
void TabBarController::setViewControllers(std::vector<Ptr> controllers) {
    if (ViewController* old = selectedViewController())
        old->hideFromSuperview(false);
    for (auto& c : tabs_)
        c->removeFromParentViewController();
    tabs_ = std::move(controllers);
    for (auto& c : tabs_)
        addChildViewController(c);
    selected_ = 0;
    updateTabBar();
    if (content_)
        if (ViewController* selected = selectedViewController())
            selected->showIn(*content_, content_->bounds(), false);
}

// An index out of range, or the current one, is ignored. The bar is rebuilt so the highlight
// moves; before loading, only the index changes.
void TabBarController::setSelectedIndex(size_t index) {
    if (index >= tabs_.size() || index == selected_)
        return;
    ViewController* old = selectedViewController();
    selected_ = index;
    if (content_) {
        if (old)
            old->hideFromSuperview(false);
        tabs_[index]->showIn(*content_, content_->bounds(), false);
    }
    updateTabBar();
}

// Each tab button is rebuilt from its controller's tab item. Tags run from 1, one above each tab's
// index.
void TabBarController::updateTabBar() {
    if (!bar_)
        return;
    for (const auto& sub : std::vector(bar_->subviews()))
        sub->removeFromSuperview();
    if (tabs_.empty())
        return;
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const TabBarItem& item = tabs_[i]->tabBarItem();
        auto button = std::make_shared<Button>();
        button->setTitle(item.title);
        button->setEnabled(item.enabled);
        button->setSelected(i == selected_);
        button->setTitleColor(Color::gray(0.5), StateNormal);
        button->setTitleColor(Color{0, 0.478, 1, 1}, StateSelected);
        button->setTag(int(i) + 1);
        button->addTarget(TouchUpInside, [this, i](Control&) { setSelectedIndex(i); });
        bar_->addSubview(button);
    }
    layoutTabButtons(*bar_);
}

// --- AlertController

namespace {
// The panel width and the height of each action's row.
constexpr double kAlertWidth = 270, kAlertRowHeight = 44;

// An alert's texts: a title or message longer than its usual room takes more lines (a title two, a
// message eight) and the panel grows, rather than the text being cut.
struct AlertTexts {
    std::shared_ptr<Label> title, message;
    double height = 0; // down to where the buttons start
};

// Text is 246 wide. A label grows only when its text needs more than half a line beyond its room:
// with a 36-point room and 16-point lines, 48 grows it by 12 but 40 does not. With no extra lines,
// a title alone ends at 32 and a title with a message at 70. A message with no title still gets an
// empty title label.
AlertTexts alertTexts(const std::string& title, const std::string& message) {
    const double width = kAlertWidth - 24;
    // Only a text that runs onto another line moves anything.
    auto extraFor = [width](const Label& label, double room) {
        const double needed = std::ceil(label.sizeThatFits({width, 0}).height);
        return needed > room + label.font().metrics().lineHeight / 2 ? needed - room : 0.0;
    };
    AlertTexts t;
    // A menu of actions alone (a right-click's) has no text above them.
    if (title.empty() && message.empty())
        return t;
    t.title = std::make_shared<Label>(Rect{12, 8, width, 20});
    t.title->setText(title);
    t.title->setFont(gfx::Font::boldSystem(17));
    t.title->setTextAlignment(gfx::TextAlignment::Center);
    t.title->setIdentifier("alertTitle");
    t.title->setNumberOfLines(2);
    const double titleExtra = extraFor(*t.title, 20);
    t.title->setFrame({12, 8, width, 20 + titleExtra});
    double bottom = t.title->frame().maxY();
    if (!message.empty()) {
        t.message = std::make_shared<Label>(Rect{12, 30 + titleExtra, width, 36});
        t.message->setText(message);
        t.message->setFont(gfx::Font::system(13));
        t.message->setNumberOfLines(8);
        t.message->setTextAlignment(gfx::TextAlignment::Center);
        t.message->setIdentifier("alertMessage");
        t.message->setFrame({12, 30 + titleExtra, width, 36 + extraFor(*t.message, 36)});
        bottom = t.message->frame().maxY();
    }
    // The buttons start a little below the last text.
    t.height = bottom + 4;
    return t;
}
} // namespace

// For example, a title and message with two actions give 70 + 2 × 44 = 158 points of height, at a
// width of 270.
void AlertController::updatePreferredContentSize() {
    // Known before the view is: a popover takes its size when it is presented.
    setPreferredContentSize(
        {kAlertWidth, alertTexts(title(), message_).height + kAlertRowHeight * double(actions_.size())});
}

// The layout is fixed when the view loads, using the traits at that time. Rows follow the texts,
// one per action, in order. Destructive titles are red and Cancel titles bold, and each button
// chooses its action's index.
void AlertController::loadView() {
    // An action sheet shown as a pad popover is its panel alone, sized to it; otherwise the panel sits on
    // a dimmed view over the whole window.
    const bool inPopover = style_ == AlertControllerStyle::ActionSheet &&
                           modalPresentationStyle() == ModalPresentationStyle::Popover &&
                           traitCollection().idiom == UserInterfaceIdiom::Pad;
    const double width = kAlertWidth, rowHeight = kAlertRowHeight;
    AlertTexts texts = alertTexts(title(), message_);
    const double textHeight = texts.height;
    const double height = textHeight + rowHeight * double(actions_.size());
    auto panel = View::make(Rect{0, 0, width, height});
    panel->setBackgroundColor(Color::gray(0.97));
    if (!inPopover)
        panel->layer().setCornerRadius(12);
    panel->setClipsToBounds(true);
    panel->setIdentifier("alert");
    if (texts.title)
        panel->addSubview(texts.title);
    if (texts.message)
        panel->addSubview(texts.message);
    for (size_t i = 0; i < actions_.size(); ++i) {
        auto button = std::make_shared<Button>(Rect{0, textHeight + rowHeight * double(i), width, rowHeight});
        button->setTitle(actions_[i].title);
        if (actions_[i].style == AlertActionStyle::Destructive)
            button->setTitleColor(Color{1, 0.23, 0.19, 1});
        if (actions_[i].style == AlertActionStyle::Cancel)
            button->titleLabel().setFont(gfx::Font::boldSystem(15));
        button->addTarget(TouchUpInside, [this, i](Control&) { choose(i); });
        panel->addSubview(button);
    }
    if (inPopover) {
        setView(panel);
        return;
    }
    // Outside a popover, showIn later resizes the dimming view and the placer grows with it; an
    // action sheet sits 8 points above the bottom.
    auto dim = View::make(Rect{0, 0, 320, 480});
    dim->setBackgroundColor(Color::gray(0, 0.4));
    setView(dim);
    // Centred (an alert) or at the bottom (an action sheet) whatever size the dimming view gets.
    struct Placer : View {
        using View::View;
        AlertControllerStyle style = AlertControllerStyle::Alert;
        void layoutSubviews() override {
            if (subviews().empty())
                return;
            View& p = *subviews()[0];
            Rect b = bounds();
            Size s = p.bounds().size;
            double y =
                style == AlertControllerStyle::Alert ? b.midY() - s.height / 2 : b.maxY() - s.height - 8;
            p.setFrame({b.midX() - s.width / 2, y, s.width, s.height});
        }
    };
    auto placer = View::make<Placer>(Rect{0, 0, 320, 480});
    placer->style = style_;
    placer->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    placer->addSubview(panel);
    dim->addSubview(placer);
}

// An index out of range is ignored. The action is copied so it outlives the controller's list,
// keep holds the alert during dismissal, and the handler runs only after the alert is gone, from
// the dismissal's queued completion.
void AlertController::choose(size_t index) {
    if (index >= actions_.size())
        return;
    AlertAction action = actions_[index];
    auto keep = shared_from_this();
    dismissViewController(true, [action] {
        if (action.handler)
            action.handler(action);
    });
}

} // namespace ui
