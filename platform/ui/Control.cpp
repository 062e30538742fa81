// Target-action, tracking of touches inside a control, and the drawing of the simple controls.
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

int Control::addTarget(unsigned events, Action action) {
    // Ids come from nextId_ in increasing order, so each addTarget on one control gets a new id.
    int id = nextId_++;
    targets_.push_back({id, events, std::move(action)});
    return id;
}

void Control::removeTarget(int id) {
    // An unknown id removes nothing.
    std::erase_if(targets_, [&](const Target& t) { return t.id == id; });
}

void Control::sendActionsForControlEvents(unsigned events) {
    // A copy, and the control kept alive: an action may remove targets or the control itself.
    auto keep = shared_from_this();
    auto targets = targets_;
    // The masks are compared bitwise: a target for TouchDown|TouchUpInside runs on either event.
    // Targets with an empty action are skipped.
    for (auto& t : targets)
        if ((t.events & events) && t.action)
            t.action(*this);
}

void Control::setEnabled(bool on) {
    // Disabling also drops the highlight, so a disabled control never draws highlighted.
    enabled_ = on;
    if (!on)
        highlighted_ = false;
    setNeedsDisplay();
}

void Control::setHighlighted(bool on) {
    highlighted_ = on;
    setNeedsDisplay();
}

void Control::setSelected(bool on) {
    selected_ = on;
    setNeedsDisplay();
}

unsigned Control::state() const {
    // The flags combine. For example, a highlighted, selected control gives
    // StateHighlighted|StateSelected, which lookup below resolves.
    unsigned s = StateNormal;
    if (highlighted_)
        s |= StateHighlighted;
    if (!enabled_)
        s |= StateDisabled;
    if (selected_)
        s |= StateSelected;
    return s;
}

// The bounds grow by 30 on each side. For example, a 44×44 control tracks from −30 to 74 on both
// axes.
bool Control::isInsideForTracking(Point p) const {
    // A finger may stray a little outside and still count as inside, as on a touch screen.
    return bounds().insetBy(-30, -30).contains(p);
}

void Control::touchesBegan(const Touches& touches, const Event& event) {
    // A disabled control never starts tracking, so it sends none of the later touch events.
    if (!enabled_ || touches.empty())
        return;
    tracking_ = true;
    setHighlighted(true);
    sendActionsForControlEvents(TouchDown);
}

void Control::touchesMoved(const Touches& touches, const Event& event) {
    if (!tracking_ || touches.empty())
        return;
    bool inside = isInsideForTracking(touches.front()->locationInView(this));
    // The highlight follows the finger in and out of the tracking area.
    if (inside != highlighted_)
        setHighlighted(inside);
    // TouchDragInside goes out on each move inside; moves outside send nothing.
    if (inside)
        sendActionsForControlEvents(TouchDragInside);
}

void Control::touchesEnded(const Touches& touches, const Event& event) {
    if (!tracking_ || touches.empty())
        return;
    auto keep = shared_from_this();
    // Tracking and highlight end before any action runs, so actions see the control at rest.
    tracking_ = false;
    setHighlighted(false);
    Point p = touches.front()->locationInView(this);
    // A control disabled during the touch gets no up event at all.
    if (!enabled_)
        return;
    if (!isInsideForTracking(p)) {
        sendActionsForControlEvents(TouchUpOutside);
        return;
    }
    // tapped runs first, so a Switch or SegmentedControl has changed its value before
    // TouchUpInside targets see it.
    tapped(p);
    sendActionsForControlEvents(TouchUpInside);
}

void Control::touchesCancelled(const Touches& touches, const Event& event) {
    if (!tracking_)
        return;
    // A cancel ends tracking, and TouchCancel goes out even when the control is disabled.
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(TouchCancel);
}

// --- Button

Button::Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {
    // The title label gives the font and alignment that drawRect and sizeThatFits use.
    titleLabel_.setFont(gfx::Font::system(15));
    titleLabel_.setTextAlignment(gfx::TextAlignment::Center);
}

namespace {
// The entry for a state, else the normal state's.
template <class Map> auto lookup(const Map& map, unsigned state) -> const typename Map::mapped_type* {
    // The exact state wins. StateSelected|StateHighlighted with no entry of its own falls to
    // StateSelected, then StateNormal; StateDisabled|StateHighlighted goes straight to
    // StateNormal.
    if (auto it = map.find(state); it != map.end())
        return &it->second;
    // Selected and highlighted fall back to selected, then to normal.
    if (state & StateSelected)
        if (auto it = map.find(StateSelected); it != map.end())
            return &it->second;
    if (auto it = map.find(StateNormal); it != map.end())
        return &it->second;
    return nullptr;
}
} // namespace

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    // Passing nothing removes the state's entry, so lookups fall back again.
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
    setNeedsDisplay();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    if (auto* t = lookup(titles_, state))
        return *t;
    return std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    setNeedsDisplay();
}

Color Button::titleColorForState(unsigned state) const {
    if (auto* c = lookup(titleColors_, state))
        return *c;
    // The map's fallbacks come first; only with no normal colour set does a disabled state turn
    // gray.
    if (state & StateDisabled)
        return Color::gray(0.6);
    // Custom buttons default to white, others to the tint or black; highlighted draws at alpha
    // 0.3.
    Color tint = type_ == ButtonType::Custom ? Color::white() : tintColor().value_or(Color::black());
    return (state & StateHighlighted) ? tint.withAlpha(0.3) : tint;
}

void Button::setImage(std::optional<gfx::Image> image, unsigned state) {
    if (image)
        images_[state] = std::move(*image);
    else
        images_.erase(state);
    setNeedsDisplay();
}

std::optional<gfx::Image> Button::imageForState(unsigned state) const {
    if (auto* i = lookup(images_, state))
        return *i;
    return std::nullopt;
}

void Button::setEnabled(bool on) {
    Control::setEnabled(on);
}

void Button::setHighlighted(bool on) {
    Control::setHighlighted(on);
}

void Button::setSelected(bool on) {
    Control::setSelected(on);
}

const gfx::TextLayout& TitleLayout::within(const std::string& text, const gfx::TextStyle& style, Size limit) {
    // The text layout is rebuilt only when the text, the limit, or one of these four style fields
    // changes.
    const bool same = layout_ && text_ == text && style_.font == style.font && style_.color == style.color &&
                      style_.alignment == style.alignment && style_.lineBreak == style.lineBreak &&
                      limit_ == limit;
    if (!same) {
        layout_ = gfx::TextLayout::plain(text, style, limit);
        text_ = text;
        style_ = style;
        limit_ = limit;
    }
    return *layout_;
}

bool Button::takeKeyboardFocus() {
    // A redraw follows to show the focus ring.
    if (!canTakeKeyboardFocus() || !takeFirstResponder())
        return false;
    setNeedsDisplay();
    return true;
}

bool Button::resignFirstResponder() {
    // Checked before resigning, so only a button that had focus redraws to drop its ring.
    const bool focused = isFirstResponder();
    const bool resigned = Control::resignFirstResponder();
    if (focused)
        setNeedsDisplay();
    return resigned;
}

bool Button::keyDown(const KeyPress& press) {
    // Space or Return press the focused button, as a click would.
    const bool presses = press.modifiers == ModifierNone &&
                         (press.key == Key::Return || (press.key == Key::Character && press.text == " "));
    // A disabled button, or any other key, returns false so the press goes elsewhere.
    if (!presses || !isEnabled())
        return false;
    auto keep = shared_from_this();
    // Only the action is sent; there is no highlight, tracking or tapped call.
    sendActionsForControlEvents(TouchUpInside);
    return true;
}

void Button::drawRect(gfx::Context& ctx, const Rect& rect) {
    Rect b = bounds();
    if (isFirstResponder()) {
        // The keyboard's focus: a ring in the tint colour just inside the frame.
        ctx.setStrokeColor(tintColor().value_or(Color{0, 0.48, 1, 1}));
        ctx.setLineWidth(2);
        ctx.addRoundedRect(b.insetBy(1, 1), 4, 4);
        ctx.strokePath();
    }
    unsigned s = state();
    auto image = imageForState(s);
    std::string title = currentTitle();
    double x = b.origin.x;
    double width = b.width();
    // The image and title are centred as one group with a 4-point gap. For example, width 200, a
    // 20-wide image and a 60-wide title give total 84, image at 58, title at 82 with width 118.
    if (image && !image->isNull()) {
        Size is = image->size();
        double total = is.width + (title.empty() ? 0 : 4 + titleLabel_.font().widthOf(title));
        double ix = title.empty() ? b.midX() - is.width / 2 : b.midX() - total / 2;
        ctx.drawImage({ix, b.midY() - is.height / 2, is.width, is.height}, *image);
        if (!title.empty()) {
            x = ix + is.width + 4;
            width = b.maxX() - x;
        }
    }
    if (title.empty())
        return;
    gfx::TextStyle style;
    style.font = titleLabel_.font();
    style.color = titleColorForState(s);
    // Beside an image, the title is left-aligned so it starts right after the gap.
    style.alignment = image ? gfx::TextAlignment::Left : titleLabel_.textAlignment();
    style.lineBreak = gfx::LineBreakMode::TruncateMiddle;
    const gfx::TextLayout& layout = titleLayout_.within(title, style, {width, b.height()});
    // The title is centred vertically on the bounds.
    ctx.drawTextLayout(layout, {x, b.midY() - layout.size().height / 2});
}

Size Button::sizeThatFits(Size size) const {
    Size text = gfx::measureText(currentTitle(), {titleLabel_.font()});
    // 12 points of padding around the text, and at least 30 high.
    Size s{text.width + 12, std::max(text.height + 12, 30.0)};
    if (auto image = imageForState(state()); image && !image->isNull()) {
        // An image adds its width and the 4-point gap, and at least its height.
        s.width += image->size().width + 4;
        s.height = std::max(s.height, image->size().height);
    }
    return s;
}

// --- Switch

Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, {51, 31}}) {}

void Switch::setOn(bool on, bool animated) {
    // The same value returns early, without a redraw.
    if (on == on_)
        return;
    on_ = on;
    setNeedsDisplay();
}

void Switch::tapped(Point) {
    // Toggled before ValueChanged goes out, so targets read the new value.
    setOn(!on_, true);
    sendActionsForControlEvents(ValueChanged);
}

void Switch::drawRect(gfx::Context& ctx, const Rect& rect) {
    Rect b = bounds().insetBy(1, 1);
    // Rounded to half the height. For a 51×31 switch, the inset rect is 49×29 with r 14.5.
    double r = b.height() / 2;
    ctx.setFillColor(on_ ? Color{0.3, 0.85, 0.39, 1} : Color::gray(0.9));
    ctx.addRoundedRect(b, r, r);
    ctx.fillPath();
    // The knob is a circle as tall as the track, at the right end when on.
    double knobX = on_ ? b.maxX() - 2 * r : b.minX();
    ctx.setFillColor(Color::white());
    ctx.fillEllipseInRect(Rect{knobX, b.minY(), 2 * r, 2 * r}.insetBy(1.5, 1.5));
}

// --- SegmentedControl

SegmentedControl::SegmentedControl(std::vector<std::string> items, const Rect& frame)
    : Control(frame), titles_(std::move(items)), enabled_(titles_.size(), true) {}

void SegmentedControl::insertSegmentWithTitle(std::string title, size_t index) {
    // An index past the end appends. A selection at or after the insertion point moves up:
    // selected 2, insert at 1, gives 3.
    index = std::min(index, titles_.size());
    titles_.insert(titles_.begin() + std::ptrdiff_t(index), std::move(title));
    enabled_.insert(enabled_.begin() + std::ptrdiff_t(index), true);
    if (selected_ >= int(index))
        ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    titles_.clear();
    enabled_.clear();
    selected_ = NoSegment;
    setNeedsDisplay();
}

std::string SegmentedControl::titleForSegmentAtIndex(size_t index) const {
    // An out-of-range index answers an empty string.
    return index < titles_.size() ? titles_[index] : std::string();
}

void SegmentedControl::setTitle(std::string title, size_t index) {
    if (index >= titles_.size())
        return;
    titles_[index] = std::move(title);
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(size_t index) const {
    return index < enabled_.size() && enabled_[index];
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool on, size_t index) {
    // An out-of-range index changes nothing but still redraws.
    if (index < enabled_.size())
        enabled_[index] = on;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // Any index outside the titles clears the selection to NoSegment.
    selected_ = index >= 0 && size_t(index) < titles_.size() ? index : NoSegment;
    setNeedsDisplay();
}

Rect SegmentedControl::rectForSegment(size_t index) const {
    Rect b = bounds();
    // Segments share the width equally. For example, 300 wide with 3 titles gives 100 each, with
    // segment 2 at x+200.
    double w = titles_.empty() ? 0 : b.width() / double(titles_.size());
    return {b.origin.x + w * double(index), b.origin.y, w, b.height()};
}

void SegmentedControl::tapped(Point location) {
    for (size_t i = 0; i < titles_.size(); ++i) {
        // Disabled segments ignore taps.
        if (!rectForSegment(i).contains(location) || !enabled_[i])
            continue;
        // Tapping the selected segment sends no ValueChanged.
        if (int(i) == selected_)
            return;
        selected_ = int(i);
        setNeedsDisplay();
        sendActionsForControlEvents(ValueChanged);
        return;
    }
}

void SegmentedControl::drawRect(gfx::Context& ctx, const Rect& rect) {
    Color tint = tintColor().value_or(Color::black());
    ctx.setStrokeColor(tint);
    ctx.setLineWidth(1);
    // One cached text layout per segment, resized as segments come and go.
    titleLayouts_.resize(titles_.size());
    for (size_t i = 0; i < titles_.size(); ++i) {
        // The half-point inset keeps the 1-point stroke inside the segment's rect.
        Rect r = rectForSegment(i).insetBy(0.5, 0.5);
        bool selected = int(i) == selected_;
        if (selected) {
            ctx.setFillColor(tint);
            ctx.fillRect(r);
        }
        ctx.strokeRect(r);
        gfx::TextStyle style;
        style.font = gfx::Font::system(13);
        // Disabled gray comes before the selected white; otherwise the tint.
        style.color = !enabled_[i] ? Color::gray(0.6) : selected ? Color::white() : tint;
        style.alignment = gfx::TextAlignment::Center;
        style.lineBreak = gfx::LineBreakMode::TruncateTail;
        const gfx::TextLayout& layout = titleLayouts_[i].within(titles_[i], style, {r.width(), r.height()});
        ctx.drawTextLayout(layout, {r.origin.x, r.midY() - layout.size().height / 2});
    }
}

std::string SegmentedControl::displayedText() const {
    // The selected segment's title, or empty with no selection.
    return selected_ == NoSegment ? std::string() : titles_[size_t(selected_)];
}

} // namespace ui
