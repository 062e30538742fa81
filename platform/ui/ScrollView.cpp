// Scrolling: offsets clamped to the content, drags and wheel deltas turned into offsets.
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace ui {

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    // Clipping hides the content that lies outside the window the offset selects.
    setClipsToBounds(true);
}

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    // Layout runs again so that content tied to the size is placed anew.
    setNeedsLayout();
}

Point ScrollView::clampedOffset(Point offset) const {
    Size b = bounds().size;
    // The largest offset is the content plus the far inset minus the view's size, but never less
    // than the smallest, -inset. Content shorter than the view therefore pins the offset: content
    // 300 tall in a view 500 tall with no inset gives maxY = max(0, -200) = 0.
    double maxX = std::max(-inset_.left, contentSize_.width + inset_.right - b.width);
    double maxY = std::max(-inset_.top, contentSize_.height + inset_.bottom - b.height);
    return {std::clamp(offset.x, -inset_.left, maxX), std::clamp(offset.y, -inset_.top, maxY)};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    Rect b = bounds();
    // An unchanged offset returns at once, sending no layout request and no delegate call.
    if (b.origin == offset)
        return;
    auto apply = [this, offset] {
        Rect now = bounds();
        setBounds({offset, now.size});
    };
    if (animated) {
        // The completion may run after the view is gone; the weak pointer keeps the delegate from
        // being told about a destroyed view.
        animate(0.3, apply, [this, keep = weak_from_this()](bool) {
            if (!keep.expired() && delegate_)
                delegate_->scrollViewDidEndScrollingAnimation(*this);
        });
    } else {
        performWithoutAnimation(apply);
    }
    // Content that depends on the offset (visible cells) is laid out again.
    setNeedsLayout();
    // scrollViewDidScroll is sent as soon as the change is applied or started, so an animated
    // scroll reports before it ends.
    if (delegate_)
        delegate_->scrollViewDidScroll(*this);
}

// Scrolls as little as needed. When the rect is larger than the view, the left or top edge wins
// because it is tested first. The result is clamped.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect b = bounds();
    Point o = b.origin;
    if (rect.minX() < o.x)
        o.x = rect.minX();
    else if (rect.maxX() > o.x + b.width())
        o.x = rect.maxX() - b.width();
    if (rect.minY() < o.y)
        o.y = rect.minY();
    else if (rect.maxY() > o.y + b.height())
        o.y = rect.maxY() - b.height();
    setContentOffset(clampedOffset(o), animated);
}

Size ScrollView::toContentVector(Size v) const {
    // The linear part of the window-to-view mapping: translations do not apply to vectors.
    AffineTransform toRoot = layer().transformToRoot();
    // A zero-translation, non-invertible mapping yields an empty vector, so nothing scrolls.
    toRoot.tx = toRoot.ty = 0;
    auto inverse = toRoot.inverted();
    if (!inverse)
        return {};
    return inverse->apply(v);
}

void ScrollView::beginDrag() {
    dragging_ = true;
    // dragBy receives the total translation since the drag began, so it needs the offset from that
    // moment, not the current one.
    dragStartOffset_ = contentOffset();
    if (delegate_)
        delegate_->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragBy(Size windowTranslation) {
    // The content follows the finger: moving down shows what is above.
    Size d = toContentVector(windowTranslation);
    setContentOffset(clampedOffset({dragStartOffset_.x - d.width, dragStartOffset_.y - d.height}));
}

void ScrollView::endDrag() {
    dragging_ = false;
    if (delegate_)
        delegate_->scrollViewDidEndDragging(*this, false);
}

bool ScrollView::scrollByWheel(Size windowDelta) {
    if (wheelSideways_) {
        // The component with the larger magnitude becomes x: (0, 30) becomes (30, 0), and (10, -5)
        // stays along x as (10, 0).
        double along = std::fabs(windowDelta.height) > std::fabs(windowDelta.width) ? windowDelta.height
                                                                                    : windowDelta.width;
        windowDelta = {along, 0};
    }
    return scrollByKey(windowDelta);
}

bool ScrollView::scrollByKey(Size windowDelta) {
    Size d = toContentVector(windowDelta);
    Point before = contentOffset();
    Point after = clampedOffset({before.x + d.width, before.y + d.height});
    // Returns false when the clamp leaves the offset where it was, as happens at the end of the
    // content in that direction.
    if (after == before)
        return false;
    setContentOffset(after);
    return true;
}

} // namespace ui
