// Rich text laid out to the view's width; the content size follows the text's height.
#include "platform/ui/TextView.h"

#include "platform/graphics/Output.h"

#include <cmath>

namespace ui {

// Nests the frame as its own dictionary, the layout that from() reads back.
foundation::Value KeyboardNotificationInfo::userInfo() const {
    using foundation::Value;
    Value::Dictionary frame{{"x", Value(frameEnd.minX())},
                            {"y", Value(frameEnd.minY())},
                            {"width", Value(frameEnd.width())},
                            {"height", Value(frameEnd.height())}};
    return Value(Value::Dictionary{{KeyboardFrameEndUserInfoKey, Value(std::move(frame))},
                                   {KeyboardAnimationDurationUserInfoKey, Value(duration)},
                                   {KeyboardAnimationCurveUserInfoKey, Value(curve)}});
}

// Each frame entry is read on its own, so a frame missing one entry keeps the other three.
KeyboardNotificationInfo KeyboardNotificationInfo::from(const foundation::Value& userInfo) {
    KeyboardNotificationInfo info;
    if (const auto* frame = userInfo.find(KeyboardFrameEndUserInfoKey)) {
        auto part = [frame](const char* key) {
            const auto* v = frame->find(key);
            return v ? v->toDouble() : 0.0;
        };
        info.frameEnd = Rect{part("x"), part("y"), part("width"), part("height")};
    }
    if (const auto* d = userInfo.find(KeyboardAnimationDurationUserInfoKey))
        info.duration = d->toDouble();
    if (const auto* c = userInfo.find(KeyboardAnimationCurveUserInfoKey))
        info.curve = static_cast<unsigned>(c->toUInt64());
    return info;
}

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::white());
}

void TextView::setAttributedText(gfx::RichText text) {
    // A screen shows its texts again on every run, mostly unchanged: their layouts stay.
    if (text == shown_.text)
        return;
    // Keeps the last two texts with their layouts. Example: A is shown, then B is set. A moves to
    // before_ and B gets a fresh entry. Setting A again swaps A and its layout back, and the check
    // below keeps it.
    std::swap(shown_, before_);
    if (!(text == shown_.text))
        shown_ = {std::move(text), {}, -1};
    setNeedsLayout();
    setNeedsDisplay();
}

// Takes the font and alignment current now. An unchanged string in unchanged font and alignment
// gives an equal text, which setAttributedText ignores.
void TextView::setText(const std::string& text) {
    gfx::RichText rich;
    gfx::ParagraphStyle paragraph;
    paragraph.alignment = alignment_;
    rich.setParagraphStyle(paragraph);
    gfx::TextAttributes a;
    a.family = font_.name();
    a.size = font_.size();
    rich.append(text, a);
    setAttributedText(std::move(rich));
}

void TextView::setTextContainerInset(EdgeInsets inset) {
    inset_ = inset;
    setNeedsLayout();
    setNeedsDisplay();
}

const gfx::TextLayout& TextView::layoutForWidth(double width) {
    if (shown_.layoutWidth != width) {
        shown_.layout = gfx::TextLayout::rich(shown_.text, {width, 0});
        shown_.layoutWidth = width;
    }
    return shown_.layout;
}

void TextView::layoutSubviews() {
    // At least 1 even when the insets fill the view. Example: width 320 with side insets of 5 each
    // gives 310. A height of 101.3 rounds up to 102, and top and bottom insets of 8 make 118.
    double width = std::max(1.0, bounds().width() - inset_.left - inset_.right);
    const double used = std::ceil(layoutForWidth(width).size().height);
    // Content width is the bounds width, so only vertical scrolling arises.
    setContentSize({bounds().width(), used + inset_.top + inset_.bottom});
    ScrollView::layoutSubviews();
}

void TextView::drawRect(gfx::Context& ctx, const Rect& rect) {
    if (shown_.text.isEmpty())
        return;
    // Same width as layoutSubviews, so drawing reuses that pass's layout.
    double width = std::max(1.0, bounds().width() - inset_.left - inset_.right);
    // The bounds origin is the scroll offset: content coordinates start at 0.
    ctx.drawTextLayout(layoutForWidth(width), {inset_.left, inset_.top});
}

gfx::Image drawImage(Size size, double scale, const std::function<void(gfx::Context&)>& draw) {
    auto bitmap = gfx::BitmapContext::pointsContext(size, scale);
    // Without a draw function the untouched bitmap becomes the image.
    if (draw)
        draw(bitmap->context());
    return bitmap->takeImage();
}

} // namespace ui
