// The window's input routing: hit testing, gesture recognizers, scroll dragging, the wheel, key input
// and right-click menus.
#include "platform/ui/Window.h"

#include "platform/foundation/Tr.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

Application& Application::shared() {
    static Application app;
    return app;
}

void Application::windowGone(Window* window) {
    if (keyWindow_ == window)
        keyWindow_ = nullptr;
}

Window::Window(const Rect& frame) : View(frame) {
    if (auto clock = Application::shared().clock())
        layer().setClock(clock);
}

Window::~Window() {
    Application::shared().windowGone(this);
}

void Window::makeKeyAndVisible() {
    if (auto clock = Application::shared().clock())
        layer().setClock(clock);
    setHidden(false);
    Application::shared().setKeyWindow(this);
}

void Window::setTitle(std::string title) {
    if (title == title_)
        return;
    title_ = std::move(title);
    if (onTitleChanged)
        onTitleChanged(title_);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (root_)
        root_->hideFromSuperview(false);
    root_ = std::move(controller);
    if (root_)
        root_->showIn(*this, bounds(), false);
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow() == this;
}

namespace {
double now() {
    return dispatch::now();
}
double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

Event Window::eventFor(TouchState& state) {
    Event e;
    e.timestamp = state.touch.timestamp;
    for (auto& [finger, s] : touches_)
        e.allTouches.push_back(&s.touch);
    return e;
}

// A new begin for a finger that is still tracked first cancels the old touch. Layout runs before
// the hit test so the test sees current frames. When nothing is hit, the finger is never stored,
// so its later move, end and cancel calls find no state and do nothing.
void Window::touchBegan(int finger, Point p) {
    if (touches_.count(finger))
        touchCancelled(finger);
    layoutIfNeeded();
    Event probe;
    View* hit = hitTest(p, &probe);
    if (!hit)
        return;
    TouchState& state = touches_[finger];
    state.view = hit->shared_from_this();
    state.start = p;
    Touch& t = state.touch;
    t.view = state.view;
    t.locationInWindow = p;
    t.previousLocationInWindow = p;
    t.phase = TouchPhase::Began;
    t.timestamp = now();
    t.window = this;
    // A touch repeats the last one when it begins under 0.35 s after that touch ended and less
    // than 20 points from where it ended. Example: an end at 10.00 s at (100,100) with count 1,
    // then a begin at 10.20 s at (105,103), is about 5.8 points away, so tapCount becomes 2. A
    // secondary click sets lastTapTime_ to -1, which breaks the chain.
    bool repeated = lastTapTime_ >= 0 && t.timestamp - lastTapTime_ < 0.35 && distance(p, lastTapPoint_) < 20;
    t.tapCount = repeated ? lastTapCount_ + 1 : 1;
    // The second click of a double-click whose first click changed what is under the pointer (it opened
    // a workspace, or a sheet) belongs to the first: it would act on the new screen by chance.
    if (mouseInput_ && repeated && lastTapView_.lock() != state.view) {
        // Erasing the state drops the whole touch, so its moves and its end are ignored as well.
        touches_.erase(finger);
        return;
    }

    // A control under the finger keeps the touch from recognizers on its ancestors.
    bool passedControl = false;
    // The walk goes from the hit view out to the root, so recognizers are listed innermost first.
    // That order decides which one wins in afterRecognizers. A Control's own recognizers are still
    // collected, because passedControl is only set after its view's list is read.
    for (View* v = hit; v; v = v->superview()) {
        if (!passedControl) {
            for (const auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled())
                    continue;
                if (r->delegate() && !r->delegate()->gestureRecognizerShouldReceiveTouch(*r, t))
                    continue;
                state.recognizers.push_back(r);
            }
        }
        if (dynamic_cast<Control*>(v))
            passedControl = true;
    }
    // Each recognizer is reset before it sees the begin, so state left from an earlier touch does
    // not carry over.
    for (auto& r : state.recognizers) {
        r->reset();
        r->touchesBegan(t);
    }
    Event e = eventFor(state);
    // The view hears of the begin after the recognizers. afterRecognizers may then cancel the view
    // at once if a recognizer already recognized on the begin.
    state.view->touchesBegan({&t}, e);
    afterRecognizers(state);
}

void Window::afterRecognizers(TouchState& state) {
    // The winner is the first in list order that has recognized, which means the innermost view's
    // recognizer wins over an ancestor's. When none has recognized, the call changes nothing and
    // can safely run on every event.
    auto winner = std::find_if(state.recognizers.begin(), state.recognizers.end(),
                               [](const auto& r) { return r->hasRecognized(); });
    if (winner == state.recognizers.end())
        return;
    // The first to recognize takes the touch; the others fail.
    auto keep = *winner;
    for (auto& r : state.recognizers)
        if (r != keep && r->state() == GestureState::Possible)
            r->touchesCancelled(state.touch);
    // From here on only the winner hears of this touch.
    state.recognizers = {keep};
    // The view gets a cancel at most once, because deliveredToView is cleared first. The phase is
    // set to Cancelled only for that call and then restored, so the recognizer and the caller keep
    // seeing the real phase.
    if (keep->cancelsTouchesInView() && state.deliveredToView) {
        state.deliveredToView = false;
        Touch& t = state.touch;
        TouchPhase phase = t.phase;
        t.phase = TouchPhase::Cancelled;
        Event e = eventFor(state);
        state.view->touchesCancelled({&t}, e);
        t.phase = phase;
    }
}

void Window::panIfNeeded(TouchState& state) {
    Touch& t = state.touch;
    // Once a pan has started, each move drags by the whole offset from the start point, not by the
    // step since the last event. The weak reference keeps a scroll view that has been destroyed
    // from being called.
    if (state.panning) {
        if (!state.panningRef.expired())
            state.panning->dragBy(
                {t.locationInWindow.x - state.start.x, t.locationInWindow.y - state.start.y});
        return;
    }
    // A recognized gesture owns the touch, so it never turns into a scroll.
    for (const auto& r : state.recognizers)
        if (r->hasRecognized())
            return;
    // There is a 10-point slop. A start at (0,0) that reaches (6,8) is exactly 10 points away and
    // is still a tap. Reaching (6,9) is about 10.8 points away and starts the pan.
    if (distance(t.locationInWindow, state.start) <= 10)
        return;
    // A scroll bar's drag moves its thumb, not a scroll view it lies in.
    if (dynamic_cast<ScrollBar*>(state.view.get()))
        return;
    // The search takes the innermost scroll-enabled ScrollView, beginning with the touched view
    // itself.
    ScrollView* sv = nullptr;
    for (View* v = state.view.get(); v; v = v->superview())
        if (auto* s = dynamic_cast<ScrollView*>(v); s && s->isScrollEnabled()) {
            sv = s;
            break;
        }
    if (!sv)
        return;
    state.panning = sv;
    state.panningRef = sv->shared_from_this();
    // The touched view loses the touch to the scroll. The phase goes back to Moved because this
    // only runs from touchMoved, and deliveredToView being false keeps touchMoved from sending the
    // view this move.
    if (state.deliveredToView) {
        state.deliveredToView = false;
        t.phase = TouchPhase::Cancelled;
        Event e = eventFor(state);
        state.view->touchesCancelled({&t}, e);
        t.phase = TouchPhase::Moved;
    }
    // The first dragBy uses the whole offset, so the content catches up with the distance already
    // covered inside the slop.
    sv->beginDrag();
    sv->dragBy({t.locationInWindow.x - state.start.x, t.locationInWindow.y - state.start.y});
}

void Window::touchMoved(int finger, Point p) {
    auto it = touches_.find(finger);
    if (it == touches_.end())
        return;
    TouchState& state = it->second;
    Touch& t = state.touch;
    t.previousLocationInWindow = t.locationInWindow;
    t.locationInWindow = p;
    t.phase = TouchPhase::Moved;
    t.timestamp = now();
    // A recognizer may have recognized between events (a long press on its timer).
    afterRecognizers(state);
    // The loop runs over a copy of the list, so it keeps the recognizers it started with even if
    // the list changes during a callback.
    for (auto& r : std::vector(state.recognizers))
        r->touchesMoved(t);
    // The second pass picks a winner from this very move. panIfNeeded then only scrolls when no
    // recognizer took the touch.
    afterRecognizers(state);
    panIfNeeded(state);
    if (state.deliveredToView) {
        Event e = eventFor(state);
        state.view->touchesMoved({&t}, e);
    }
}

void Window::touchEnded(int finger, Point p) {
    auto it = touches_.find(finger);
    if (it == touches_.end())
        return;
    TouchState& state = it->second;
    Touch& t = state.touch;
    // When the end point differs from the last known point, a move is sent first so recognizers
    // and pans see the final position. The finger is looked up again after that move, and the end
    // is dropped if it is no longer tracked.
    if (t.locationInWindow != p) {
        touchMoved(finger, p);
        it = touches_.find(finger);
        if (it == touches_.end())
            return;
    }
    t.phase = TouchPhase::Ended;
    t.timestamp = now();
    afterRecognizers(state);
    for (auto& r : std::vector(state.recognizers))
        r->touchesEnded(t);
    afterRecognizers(state);
    if (state.panning && !state.panningRef.expired())
        state.panning->endDrag();
    if (state.deliveredToView) {
        Event e = eventFor(state);
        state.view->touchesEnded({&t}, e);
    }
    // The end is recorded for the next touchBegan's double-tap test. The view is held weakly, so
    // the record does not keep it alive.
    lastTapTime_ = t.timestamp;
    lastTapPoint_ = p;
    lastTapCount_ = t.tapCount;
    lastTapView_ = state.view;
    touches_.erase(finger);
}

// Unlike touchEnded, this records no tap, so a cancelled touch never counts toward a double tap.
void Window::touchCancelled(int finger) {
    auto it = touches_.find(finger);
    if (it == touches_.end())
        return;
    TouchState& state = it->second;
    Touch& t = state.touch;
    t.phase = TouchPhase::Cancelled;
    for (auto& r : state.recognizers)
        r->touchesCancelled(t);
    if (state.panning && !state.panningRef.expired())
        state.panning->endDrag();
    if (state.deliveredToView) {
        Event e = eventFor(state);
        state.view->touchesCancelled({&t}, e);
    }
    touches_.erase(finger);
}

View* Window::touchedView(int finger) const {
    auto it = touches_.find(finger);
    return it == touches_.end() ? nullptr : it->second.view.get();
}

bool Window::scrollWheel(Point p, Size delta) {
    layoutIfNeeded();
    Event probe;
    // A view that cannot scroll further the wheel's way passes it on to the one it sits in.
    for (View* v = hitTest(p, &probe); v; v = v->superview())
        if (auto* sv = dynamic_cast<ScrollView*>(v); sv && sv->isScrollEnabled() && sv->scrollByWheel(delta))
            return true;
    return false;
}

bool Window::secondaryClick(Point p) {
    // The next click starts a new sequence: it is no second click of the one before.
    lastTapTime_ = -1;
    layoutIfNeeded();
    Event probe;
    View* hit = hitTest(p, &probe);
    for (View* v = hit; v; v = v->superview()) {
        // p is in window coordinates, hence the null source view. Each view receives the point in
        // its own coordinates.
        std::vector<MenuAction> actions = v->contextMenuActions(v->convertPointFromView(p, nullptr));
        if (actions.empty())
            continue;
        // The menu is presented by the frontmost presented controller, or else by the root.
        // Without a root the click is refused even though a view offered actions.
        ViewController* presenter = root_ ? root_->frontmostPresentedViewController() : nullptr;
        if (!presenter)
            presenter = root_.get();
        if (!presenter)
            return false;
        // The action sheet has no title and no message. Each handler is moved into its alert
        // action, and a null handler makes its item do nothing.
        auto menu = std::make_shared<AlertController>("", "", AlertControllerStyle::ActionSheet);
        for (auto& action : actions)
            menu->addAction({action.title,
                             action.destructive ? AlertActionStyle::Destructive : AlertActionStyle::Default,
                             [handler = std::move(action.handler)](const AlertAction&) {
                                 if (handler)
                                     handler();
                             }});
        const bool pad = presenter->traitCollection().idiom == UserInterfaceIdiom::Pad;
        if (pad) {
            // Beside the pointer, as a desktop's menus open.
            menu->setModalPresentationStyle(ModalPresentationStyle::Popover);
            PopoverPresentation& popover = menu->popoverPresentationController();
            popover.sourceView = hit;
            popover.sourceRect = {hit->convertPointFromView(p, nullptr), {1, 1}};
        } else {
            // Outside the Pad idiom the sheet gets a trailing Cancel item.
            menu->addAction({foundation::tr("Cancel"), AlertActionStyle::Cancel, {}});
        }
        presenter->presentViewController(menu, false);
        return true;
    }
    return false;
}

bool Window::pinch(Point p, double factor) {
    // While a pinch is in progress, every step goes to the same recognizer, wherever p now is.
    // pinching_ is only set from a recognizer that passed the dynamic_cast below, so the
    // static_cast holds.
    if (auto current = pinching_.lock()) {
        static_cast<PinchGestureRecognizer&>(*current).pinchStep(p, factor);
        return true;
    }
    layoutIfNeeded();
    Event probe;
    // Views are searched innermost first, and each view's recognizers in list order. The first
    // enabled pinch recognizer is remembered weakly, so a removed recognizer ends the pinch
    // quietly.
    for (View* v = hitTest(p, &probe); v; v = v->superview())
        for (const auto& r : v->gestureRecognizers())
            if (auto* pinch = dynamic_cast<PinchGestureRecognizer*>(r.get()); pinch && pinch->isEnabled()) {
                pinching_ = r;
                pinch->pinchStep(p, factor);
                return true;
            }
    return false;
}

void Window::endPinch() {
    // Ending when no pinch is active, or when its recognizer is gone, only clears the reference.
    if (auto current = pinching_.lock())
        static_cast<PinchGestureRecognizer&>(*current).pinchEnded();
    pinching_.reset();
}

void Window::transitionToSize(Size size) {
    if (root_)
        root_->transitionToSize(size);
    // The traits are rebuilt for the new size but keep the current idiom.
    traits_ = TraitCollection::forScreen(traits_.idiom, size);
    setFrame({frame().origin, size});
}

bool Window::insertText(const std::string& text) {
    // The first responder takes text only if it implements KeyInput. Otherwise the call reports
    // false and nothing changes. The same holds for deleteBackward and pressReturn.
    auto* input = dynamic_cast<KeyInput*>(firstResponder_);
    if (!input)
        return false;
    input->insertText(text);
    return true;
}

bool Window::deleteBackward() {
    auto* input = dynamic_cast<KeyInput*>(firstResponder_);
    if (!input)
        return false;
    input->deleteBackward();
    return true;
}

bool Window::pressReturn() {
    auto* input = dynamic_cast<KeyInput*>(firstResponder_);
    if (!input)
        return false;
    input->insertNewline();
    return true;
}

// --- keys

void Window::addKeyCommand(KeyCommand command) {
    // Commands are only appended, never replaced. Since pressKey stops at the first match, the
    // earliest command added for a press wins.
    keyCommands_.push_back(std::move(command));
}

bool Window::pressKey(const KeyPress& press) {
    // The loop runs over a copy, so an action that adds commands does not disturb it.
    for (const KeyCommand& command : std::vector(keyCommands_))
        if (command.press == press && command.action) {
            command.action();
            return true;
        }
    ViewController* front = root_ ? root_->frontmostPresentedViewController() : nullptr;
    // A view under a sheet, alert or popover takes no keys while that is up: they are the front one's.
    const bool responderInFront = !firstResponder_ || !front || !front->isViewLoaded() ||
                                  firstResponder_->isDescendantOfView(&front->view());
    // The first responder, then each view it sits in.
    for (View* v = responderInFront ? firstResponder_ : nullptr; v; v = v->superview())
        if (v->keyDown(press))
            return true;
    auto* input = responderInFront ? dynamic_cast<KeyInput*>(firstResponder_) : nullptr;
    // Text-typing presses end here. They never reach Alt+Left or the switch below.
    if (press.typesText())
        return input && insertText(press.text);
    if (press.key == Key::Left && press.modifiers == ModifierAlt)
        return navigateBack();
    switch (press.key) {
    case Key::Backspace:
        return input && deleteBackward();
    case Key::Escape:
        // Escape first runs the front controller's cancel action, when it offers one.
        if (auto cancel = front ? front->cancelKeyAction() : nullptr) {
            cancel();
            return true;
        }
        // A field being edited keeps its text and the page stays: the key was meant for the field.
        if (input)
            return false;
        return navigateBack();
    case Key::Return:
        // The front sheet or alert takes Return for its default control once the field being edited
        // has ended its editing (and so committed what it holds).
        if (auto action = front ? front->defaultKeyAction() : nullptr) {
            if (firstResponder_ && front->isViewLoaded() &&
                firstResponder_->isDescendantOfView(&front->view()))
                firstResponder_->resignFirstResponder();
            action();
            return true;
        }
        return input && pressReturn();
    case Key::Tab:
        return moveFocus(press.shift());
    case Key::Left:
    case Key::Right:
        // Left and Right without modifiers turn pages of the front controller, or of the root when
        // nothing is presented. Otherwise, or when no page-turn action exists, they scroll.
        if (ViewController* shown = front ? front : root_.get(); shown && press.modifiers == ModifierNone)
            if (auto turn = shown->pageTurnKeyAction(press.key)) {
                turn();
                return true;
            }
        return scrollByKey(press.key);
    case Key::Up:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
        return scrollByKey(press.key);
    default:
        return false;
    }
}

bool Window::navigateBack() {
    ViewController* front = root_ ? root_->frontmostPresentedViewController() : nullptr;
    ViewController* shown = front ? front : root_.get();
    auto back = shown ? shown->backKeyAction() : nullptr;
    if (!back)
        return false;
    back();
    return true;
}

namespace {
void collectFocusable(View& v, const Rect& visible, std::vector<View*>& out) {
    // Alpha below 0.01 counts as invisible. A hidden, invisible or non-interactive view removes
    // its whole subtree from the focus stops.
    if (v.isHidden() || v.alpha() < 0.01 || !v.isUserInteractionEnabled())
        return;
    if (v.canTakeKeyboardFocus()) {
        const Rect r = v.convertRectToView(v.bounds(), nullptr);
        // A focusable view counts only when its window rect has area and meets the visible rect.
        // Either way its subviews are not searched.
        if (r.intersects(visible) && r.width() > 0 && r.height() > 0)
            out.push_back(&v);
        // A field's or button's own parts are not stops of their own.
        return;
    }
    for (const auto& sub : v.subviews())
        collectFocusable(*sub, visible, out);
}
} // namespace

bool Window::moveFocus(bool backwards) {
    // Within the front sheet, alert or popover; else the whole window. Reading order: by line from the
    // top, then from the left.
    ViewController* front = root_ ? root_->frontmostPresentedViewController() : nullptr;
    View& container = front && front->isViewLoaded() ? front->view() : *this;
    std::vector<View*> stops;
    // Stops are gathered against the window's bounds, also when the container is a front
    // controller's view.
    collectFocusable(container, bounds(), stops);
    if (stops.empty())
        return false;
    auto place = [](const View* v) { return v->convertRectToView(v->bounds(), nullptr); };
    std::stable_sort(stops.begin(), stops.end(), [&](const View* a, const View* b) {
        const Rect ra = place(a), rb = place(b);
        // Views whose middles are within a few points of each other stand on one line.
        if (std::fabs(ra.midY() - rb.midY()) > 4)
            return ra.midY() < rb.midY();
        return ra.minX() < rb.minX();
    });
    auto current = std::find(stops.begin(), stops.end(), firstResponder_);
    size_t next = 0;
    if (current != stops.end()) {
        const size_t at = size_t(current - stops.begin());
        // The index wraps around. With 5 stops, forward from index 4 gives 0 and backward from
        // index 0 gives 4. When the first responder is not a stop, forward starts at the first
        // stop and backward at the last.
        next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    } else if (backwards) {
        next = stops.size() - 1;
    }
    View* target = stops[next];
    // The shared_ptr keeps the target alive for the duration of takeKeyboardFocus.
    auto keep = target->shared_from_this();
    return target->takeKeyboardFocus();
}

namespace {
// How far a key scrolls a view `height` points high, in window points (positive: towards the end).
Size keyScroll(Key key, Size visible) {
    constexpr double kLine = 40, kFar = 1e12;
    // One line is 40 points. A page is the visible height less one line, but never less than a
    // line. Example: a height of 600 gives 560, and a height of 60 gives max(40, 20) = 40. Home
    // and End use 1e12 points, far past any real content length.
    const double page = std::max(kLine, visible.height - kLine);
    switch (key) {
    case Key::Up:
        return {0, -kLine};
    case Key::Down:
        return {0, kLine};
    case Key::Left:
        return {-kLine, 0};
    case Key::Right:
        return {kLine, 0};
    case Key::PageUp:
        return {0, -page};
    case Key::PageDown:
        return {0, page};
    case Key::Home:
        return {0, -kFar};
    case Key::End:
        return {0, kFar};
    default:
        return {};
    }
}

void collectScrollViews(View& v, std::vector<ScrollView*>& out) {
    // Unlike focus collection, this ignores userInteractionEnabled and keeps searching inside a
    // scroll view, so nested scroll views are collected too.
    if (v.isHidden() || v.alpha() < 0.01)
        return;
    if (auto* sv = dynamic_cast<ScrollView*>(&v); sv && sv->isScrollEnabled())
        out.push_back(sv);
    for (const auto& sub : v.subviews())
        collectScrollViews(*sub, out);
}
} // namespace

bool Window::scrollByKey(Key key) {
    layoutIfNeeded();
    // The distance is computed from each scroll view's own bounds, so a page differs per view.
    auto tryScroll = [key](ScrollView& sv) { return sv.scrollByKey(keyScroll(key, sv.bounds().size)); };
    // The scroll views the first responder sits in, then those under the pointer, inner first; else the
    // largest one of the front screen.
    for (View* v = firstResponder_; v; v = v->superview())
        if (auto* sv = dynamic_cast<ScrollView*>(v); sv && sv->isScrollEnabled() && tryScroll(*sv))
            return true;
    ViewController* front = root_ ? root_->frontmostPresentedViewController() : nullptr;
    View& container = front && front->isViewLoaded() ? front->view() : *this;
    Event probe;
    // The pointer stage runs only while the pointer is inside the window. The walk stops at the
    // first view outside the front container, so a view under a sheet never scrolls.
    if (pointer_ && bounds().contains(*pointer_))
        for (View* v = hitTest(*pointer_, &probe); v; v = v->superview()) {
            if (!v->isDescendantOfView(&container))
                break;
            if (auto* sv = dynamic_cast<ScrollView*>(v); sv && sv->isScrollEnabled() && tryScroll(*sv))
                return true;
        }
    std::vector<ScrollView*> all;
    collectScrollViews(container, all);
    // The views are ordered by on-screen area, largest first. stable_sort keeps tree order between
    // views of equal area.
    std::stable_sort(all.begin(), all.end(), [](const ScrollView* a, const ScrollView* b) {
        const Rect ra = a->convertRectToView(a->bounds(), nullptr),
                   rb = b->convertRectToView(b->bounds(), nullptr);
        return ra.width() * ra.height() > rb.width() * rb.height();
    });
    for (ScrollView* sv : all)
        if (tryScroll(*sv))
            return true;
    return false;
}

} // namespace ui
