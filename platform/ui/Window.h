// The window: the root view of a screen. It holds the first responder and turns the host's raw input
// (touches by finger id, wheel deltas, typed text) into hit-tested touches, gestures and key input.
#pragma once

#include "platform/ui/Host.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Traits.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class ScrollView;
class ViewController;

// What the first responder implements to take typed text.
class KeyInput {
  public:
    virtual ~KeyInput() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // The return key.
    virtual void insertNewline() = 0;
};

class Window : public View {
  public:
    explicit Window(const Rect& frame = {});
    ~Window() override;

    void makeKeyAndVisible();
    bool isKeyWindow() const;
    const TraitCollection& traitCollection() const { return traits_; }
    void setTraitCollection(const TraitCollection& traits) { traits_ = traits; }
    // The controller whose view fills the window.
    ViewController* rootViewController() const { return root_.get(); }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // The title the desktop shows for the window; the host hears of every change through onTitleChanged.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::function<void(const std::string&)> onTitleChanged;

    View* firstResponder() const { return firstResponder_; }
    // The first responder bookkeeping; views call these through become/resignFirstResponder.
    void setFirstResponder(View* view) { firstResponder_ = view; }
    void clearFirstResponder() { firstResponder_ = nullptr; }

    // --- raw input from the host, in window coordinates
    void touchBegan(int finger, Point p);
    void touchMoved(int finger, Point p);
    void touchEnded(int finger, Point p);
    void touchCancelled(int finger);
    // The touches come from a mouse: the second click of a double-click whose first click changed what
    // is under the pointer is dropped (a finger's second tap is not).
    void setMouseInput(bool on) { mouseInput_ = on; }
    // The view a touch of `finger` reached when it began (null when none or it ended).
    View* touchedView(int finger) const;
    // Scrolls the scroll view under `p` by `delta` window points (positive: towards the content's end);
    // one that cannot move that way passes the wheel to the scroll view it sits in. False: none moved.
    bool scrollWheel(Point p, Size delta);
    // A right-click at `p`: the menu of the innermost view under it that offers actions, beside the
    // pointer; false when none offers any.
    bool secondaryClick(Point p);
    // A pinch step by `factor` at `p` for the nearest pinch recognizer under it; false when none.
    bool pinch(Point p, double factor);
    // Ends the pinch in progress (the desktop host calls this when ctrl is released or the wheel rests).
    void endPinch();
    // A new window size: the root controller hears of it first, then the window takes the size.
    void transitionToSize(Size size);
    // Typed text and keys for the first responder; false when it takes no text.
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool pressReturn();

    // --- keys from a keyboard
    // The window's key commands first; then the first responder and each view it sits in; then typed
    // text for the first responder, and what the window itself does with the key: Escape and Return
    // press the front sheet's, alert's or popover's cancel and default controls, Tab and Shift+Tab move
    // the focus between its fields and buttons, Left and Right turn the pages of a pager shown (never one
    // under a sheet, alert or popover), and the arrows, PageUp, PageDown, Home and End scroll.
    // Alt+Left, and Escape where there is nothing to cancel and no field is being edited, go back.
    // True when something took the key.
    bool pressKey(const KeyPress& press);
    // A click on the back button of the front screen's navigation bar (the mouse's Back button, Alt+Left):
    // of the front sheet, alert or popover when one is shown, never of a screen under it. False where no
    // back button is shown and enabled.
    bool navigateBack();
    void addKeyCommand(KeyCommand command);
    // Where the pointer is over the window (the keys scroll the view under it).
    void pointerMoved(Point p) { pointer_ = p; }
    // The next (or previous) field or button of the front sheet, alert or popover (else of the window)
    // in reading order takes the focus; false when there is none.
    bool moveFocus(bool backwards);
    // Scrolls by a key: the scroll views the first responder is in, then those under the pointer (inner
    // ones first), else the largest one shown; the first one that can move in the key's direction.
    bool scrollByKey(Key key);

  private:
    struct TouchState {
        Touch touch;
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool deliveredToView = true;
        Point start;
        ScrollView* panning = nullptr;
        std::weak_ptr<View> panningRef;
    };
    Event eventFor(TouchState& state);
    void afterRecognizers(TouchState& state);
    void finishTouch(int finger, bool cancelled);
    void panIfNeeded(TouchState& state);

    View* firstResponder_ = nullptr;
    std::string title_;
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<GestureRecognizer> pinching_;
    TraitCollection traits_;
    std::map<int, TouchState> touches_;
    std::vector<KeyCommand> keyCommands_;
    std::optional<Point> pointer_;
    double lastTapTime_ = -1;
    Point lastTapPoint_;
    int lastTapCount_ = 0;
    std::weak_ptr<View> lastTapView_;
    bool mouseInput_ = false;
};

// The application: its windows and the host's clock (once-only shared object; main thread only).
class Application {
  public:
    static Application& shared();

    Window* keyWindow() const { return keyWindow_; }
    void setKeyWindow(Window* window) { keyWindow_ = window; }
    void windowGone(Window* window);

    // The clock of every window's animations, set by the host; null: animations end at once.
    std::shared_ptr<HostClock> clock() const { return clock_; }
    void setClock(std::shared_ptr<HostClock> clock) { clock_ = std::move(clock); }
    Host* host() const { return host_; }
    void setHost(Host* host) { host_ = host; }

  private:
    Window* keyWindow_ = nullptr;
    std::shared_ptr<HostClock> clock_;
    Host* host_ = nullptr;
};

} // namespace ui
