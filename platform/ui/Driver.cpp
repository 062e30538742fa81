// Driving the window's input path as a user would, for headless tests.
#include "platform/ui/Driver.h"

#include "platform/graphics/Output.h"

#include <cmath>
#include <functional>
#include <optional>

namespace ui {

namespace {
// Searches in preorder: a matching view is answered before its subviews are looked at. A hidden
// view hides its whole subtree, because the check comes before any recursion.
View* search(View* v, const std::function<bool(View*)>& match) {
    if (!v || v->isHidden())
        return nullptr;
    if (match(v))
        return v;
    // Front to back, so what covers the screen (an alert) is found before what it covers.
    const auto& subs = v->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (View* found = search(it->get(), match))
            return found;
    return nullptr;
}

// Unlike search, this lists hidden views too. Each level indents two more spaces, so a view three
// levels down starts with six.
void dump(const View* v, int depth, std::string& out) {
    out.append(size_t(depth) * 2, ' ');
    out += v->describe();
    out += '\n';
    for (const auto& sub : v->subviews())
        dump(sub.get(), depth + 1, out);
}

// Every gesture below uses this one touch id and ends its touch before returning, so gestures
// never overlap.
constexpr int kFinger = 1;
} // namespace

View* Driver::find(const std::string& identifier) const {
    return search(&window_, [&](View* v) { return v->identifier() == identifier; });
}

View* Driver::findByText(const std::string& text) const {
    return search(&window_, [&](View* v) { return v->showsText(text); });
}

View* Driver::findByTag(int tag) const {
    return search(&window_, [&](View* v) { return v->tag() == tag; });
}

// Takes the middle of the bounds in the view's own coordinates and converts it to window
// coordinates (nullptr). For bounds of 100 by 40 at the origin, that is (50, 20) before
// conversion.
Point Driver::middleOf(const View* view) const {
    Rect b = view->bounds();
    return view->convertPointToView({b.midX(), b.midY()}, nullptr);
}

// The first drain lets queued work settle before hit testing. touchedView is read while the finger
// is still down, and the last drain runs what the tap queued.
View* Driver::tapAt(Point p) {
    host_.drain();
    window_.touchBegan(kFinger, p);
    View* reached = window_.touchedView(kFinger);
    window_.touchEnded(kFinger, p);
    host_.drain();
    return reached;
}

namespace {
// The index of the segment titled `text`, if the view is a segmented control with one.
std::optional<size_t> segmentTitled(View* v, const std::string& text) {
    // A null view fails the cast too, so tapText with no match falls through to tap(nullptr),
    // which answers null.
    auto* control = dynamic_cast<SegmentedControl*>(v);
    if (!control)
        return std::nullopt;
    for (size_t i = 0; i < control->numberOfSegments(); ++i)
        if (control->titleForSegmentAtIndex(i) == text)
            return i;
    return std::nullopt;
}
} // namespace

// For example, take a control with segments "A" and "B" showing "A": tapText("B") finds it through
// segmentTitled and taps the middle of segment 1, not the middle of the control.
View* Driver::tapText(const std::string& text) {
    // A segmented control shows its selected title: any of its segments is found by its own.
    View* found = search(&window_, [&](View* v) { return v->showsText(text) || segmentTitled(v, text); });
    if (auto segment = segmentTitled(found, text))
        return tapSegment(static_cast<SegmentedControl*>(found), *segment);
    return tap(found);
}

View* Driver::tapSegment(SegmentedControl* control, size_t index) {
    // An index past the end answers null without sending any touch.
    if (!control || index >= control->numberOfSegments())
        return nullptr;
    host_.drain();
    const Rect r = control->convertRectToView(control->rectForSegment(index), nullptr);
    return tapAt({r.midX(), r.midY()});
}

View* Driver::tap(View* view) {
    if (!view)
        return nullptr;
    host_.drain();
    return tapAt(middleOf(view));
}

// Advancing the host's clock between touch-down and touch-up is what lets time-based recognizers
// see a hold of `seconds`.
View* Driver::longPress(View* view, double seconds) {
    if (!view)
        return nullptr;
    host_.drain();
    Point p = middleOf(view);
    window_.touchBegan(kFinger, p);
    View* reached = window_.touchedView(kFinger);
    host_.advance(seconds);
    window_.touchEnded(kFinger, p);
    host_.drain();
    return reached;
}

View* Driver::swipe(View* view, SwipeDirection direction) {
    if (!view)
        return nullptr;
    host_.drain();
    Rect b = view->bounds();
    Point from{b.midX(), b.midY()};
    Point to = from;
    const double length = 120;
    // The direction is tested as a mask in the order right, left, down, and otherwise up. So a
    // mask holding both right and left swipes right, and an empty one swipes up.
    if (direction & SwipeRight)
        to.x += length;
    else if (direction & SwipeLeft)
        to.x -= length;
    else if (direction & SwipeDown)
        to.y += length;
    else
        to.y -= length;
    // Both ends go through the view's conversion, so their difference is the window translation
    // that drag expects.
    Point a = view->convertPointToView(from, nullptr);
    Point z = view->convertPointToView(to, nullptr);
    return drag(view, {z.x - a.x, z.y - a.y}, 6);
}

View* Driver::drag(View* view, Size translation, int steps) {
    if (!view)
        return nullptr;
    host_.drain();
    Point p = middleOf(view);
    window_.touchBegan(kFinger, p);
    View* reached = window_.touchedView(kFinger);
    // At least one move is made. With a translation of (120, 0) and 6 steps, the moves reach x
    // offsets 20, 40, … 120, each 0.01 seconds after the last; touch-up then lands on the full
    // translation.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        host_.advance(0.01);
        window_.touchMoved(kFinger,
                           {p.x + translation.width * i / steps, p.y + translation.height * i / steps});
    }
    window_.touchEnded(kFinger, {p.x + translation.width, p.y + translation.height});
    host_.drain();
    return reached;
}

bool Driver::scrollWheel(View* view, Size delta) {
    if (!view)
        return false;
    host_.drain();
    bool moved = window_.scrollWheel(middleOf(view), delta);
    host_.drain();
    return moved;
}

bool Driver::type(const std::string& text) {
    bool ok = window_.insertText(text);
    host_.drain();
    return ok;
}

// Stops at the first delete the window refuses. A count of 0 or less deletes nothing and answers
// true, though the host is still drained.
bool Driver::deleteBackward(int count) {
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = window_.deleteBackward();
    host_.drain();
    return ok;
}

bool Driver::pressReturn() {
    bool ok = window_.pressReturn();
    host_.drain();
    return ok;
}

// Taps only a field that isn't already first responder, then checks again: false when the tap did
// not make it one.
bool Driver::typeInto(View* field, const std::string& text) {
    if (!field)
        return false;
    if (!field->isFirstResponder())
        tap(field);
    if (!field->isFirstResponder())
        return false;
    return type(text);
}

std::string Driver::dumpTree() const {
    std::string out;
    dump(&window_, 0, out);
    return out;
}

// Drains first so that queued changes show in the image; a scale of zero or below is taken as 1.
gfx::Image Driver::screenshot(double scale) const {
    host_.drain();
    Size size = window_.bounds().size;
    const layers::Layer& root = window_.layer();
    scale = scale > 0 ? scale : 1;
    // A window whose own background paints the whole bitmap opaquely needs no white under it.
    const bool paintsAll = root.rendersBoundsOpaque() && root.presentationBounds() == Rect(Point{}, size) &&
                           std::ceil(size.width * scale) == size.width * scale &&
                           std::ceil(size.height * scale) == size.height * scale;
    // The kept pixels are reused uncleared only when the root layer covers the whole window
    // opaquely and the bitmap is a whole number of pixels each way. At scale 1, a width of 320.5
    // points fails that test and gets a white bitmap.
    auto bitmap =
        paintsAll ? gfx::BitmapContext::pointsContext(size, scale, gfx::BitmapContext::Uncleared{kept_.get()})
                  : gfx::BitmapContext::pointsContext(size, scale, Color::white());
    window_.layer().renderInContext(bitmap->context());
    return bitmap->takeImage();
}

bool Driver::saveScreenshot(const std::string& path, double scale) const {
    // Answers whatever writePNG answers for the path.
    return screenshot(scale).writePNG(path);
}

} // namespace ui
