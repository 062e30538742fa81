// The scroll bar's geometry from its view's offset, size and content, its drawing, and the mouse on it.
#include "platform/ui/ScrollBar.h"

#include <algorithm>

namespace ui {

namespace {

// kMargin insets the track from both ends of the bar and the thumb from its sides; kMinimumThumb
// keeps the thumb long enough to grab on long content, though never longer than the track itself.
constexpr double kMargin = 2, kMinimumThumb = 24;
// The thumb darkens while it is dragged.
const Color kTrack = Color::gray(0.95), kThumb = Color::gray(0.62), kHeldThumb = Color::gray(0.5),
            kEdge = Color::gray(0.85);

} // namespace

ScrollBar::ScrollBar(Axis axis, const std::shared_ptr<ScrollView>& target, const Rect& frame)
    : View(frame), axis_(axis), target_(target) {
    setIdentifier(axis == Axis::Vertical ? "verticalScrollBar" : "horizontalScrollBar");
}

// Gives nothing when the view is gone, when the scrollable range is half a point or less, or when
// the margins leave no track. Example: content 1000 tall with no inset and a view 200 tall gives
// low 0 and range 800; a bar 204 tall gives a track of 200 and a thumb of max(24, 200*200/1000) =
// 40.
std::optional<ScrollBar::Measure> ScrollBar::measure() const {
    auto target = target_.lock();
    if (!target)
        return std::nullopt;
    const bool vertical = axis_ == Axis::Vertical;
    const Rect b = target->bounds();
    const EdgeInsets inset = target->contentInset();
    const Size content = target->contentSize();
    Measure m;
    // The offsets run from -inset.top to content + inset.bottom - visible, as the view clamps them.
    m.low = vertical ? -inset.top : -inset.left;
    m.visible = vertical ? b.height() : b.width();
    // The range is the largest offset minus the smallest, measured from low.
    m.range = (vertical ? content.height + inset.bottom : content.width + inset.right) - m.visible - m.low;
    m.offset = vertical ? b.minY() : b.minX();
    const double length = vertical ? bounds().height() : bounds().width();
    m.trackStart = kMargin;
    m.track = std::max(0.0, length - 2 * kMargin);
    if (m.range <= 0.5 || m.track <= 0)
        return std::nullopt;
    // visible/(visible+range) is the visible part's share of the whole extent; the result is held
    // between kMinimumThumb and the track length.
    m.thumb = std::min(m.track, std::max(kMinimumThumb, m.track * m.visible / (m.visible + m.range)));
    return m;
}

std::optional<Rect> ScrollBar::thumbRect() const {
    const auto m = measure();
    if (!m)
        return std::nullopt;
    // The share is clamped so that an offset beyond the range keeps the thumb inside the track.
    // Continuing the example, offset 400 gives share 0.5 and a thumb start of 2 + (200-40)*0.5 =
    // 82.
    const double share = std::clamp((m->offset - m->low) / m->range, 0.0, 1.0);
    const double start = m->trackStart + (m->track - m->thumb) * share;
    const Rect b = bounds();
    return axis_ == Axis::Vertical ? Rect{b.minX() + kMargin, start, b.width() - 2 * kMargin, m->thumb}
                                   : Rect{start, b.minY() + kMargin, m->thumb, b.height() - 2 * kMargin};
}

void ScrollBar::drawRect(gfx::Context& ctx, const Rect&) {
    const Rect b = bounds();
    ctx.setFillColor(kTrack);
    ctx.fillRect(b);
    // A line between the bar and the content it scrolls.
    ctx.setFillColor(kEdge);
    ctx.fillRect(axis_ == Axis::Vertical ? Rect{b.minX(), b.minY(), 1, b.height()}
                                         : Rect{b.minX(), b.minY(), b.width(), 1});
    // With no thumb, only the track and its edge line are drawn.
    if (const auto thumb = thumbRect()) {
        const double radius = std::min(thumb->width(), thumb->height()) / 2;
        ctx.setFillColor(grab_ ? kHeldThumb : kThumb);
        ctx.addRoundedRect(*thumb, radius, radius);
        ctx.fillPath();
    }
}

// Only this bar's axis changes; the other component of the offset is kept, and the view's own
// clamp keeps the result in range.
void ScrollBar::scrollTo(double offset) {
    auto target = target_.lock();
    if (!target)
        return;
    const Point now = target->contentOffset();
    const Point wanted = axis_ == Axis::Vertical ? Point{now.x, offset} : Point{offset, now.y};
    target->setContentOffset(target->clampedOffset(wanted));
    update();
}

void ScrollBar::touchesBegan(const Touches& touches, const Event&) {
    const auto thumb = thumbRect();
    const auto m = measure();
    if (touches.empty() || !thumb || !m)
        return;
    const double p = along(touches.front()->locationInView(this));
    const double start = axis_ == Axis::Vertical ? thumb->minY() : thumb->minX();
    if (p >= start && p <= start + m->thumb) {
        // Stores the pointer's distance from the thumb's start, so a drag keeps that same point of
        // the thumb under the pointer.
        grab_ = p - start;
        update();
        return;
    }
    // Beside the thumb: a page towards the pointer, with a little of the page before kept in sight.
    const double page = std::max(m->visible * 0.9, 1.0);
    scrollTo(m->offset + (p < start ? -page : page));
}

void ScrollBar::touchesMoved(const Touches& touches, const Event&) {
    const auto m = measure();
    // When the thumb fills the track it has no room to move, and the division below would be by
    // zero.
    if (touches.empty() || !grab_ || !m || m->track <= m->thumb)
        return;
    const double start = along(touches.front()->locationInView(this)) - *grab_;
    // This inverts the mapping in thumbRect. In the example, a pointer at 100 with a grab of 18
    // gives start 82, share (82-2)/160 = 0.5, and offset 400.
    const double share = std::clamp((start - m->trackStart) / (m->track - m->thumb), 0.0, 1.0);
    scrollTo(m->low + share * m->range);
}

void ScrollBar::touchesEnded(const Touches&, const Event&) {
    // Ending or cancelling the touch releases the grab, and the redraw returns the thumb to its
    // normal colour.
    grab_.reset();
    update();
}

void ScrollBar::touchesCancelled(const Touches&, const Event&) {
    grab_.reset();
    update();
}

} // namespace ui
