// The hosting view turns one-finger touches into the graph's pointing-device events and pinches into
// scaling of the interactive plot spaces.
#include "plot/hosting/CPTGraphHostingView.h"

#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTPlotSpace.h"

#include <algorithm>
#include <cmath>

namespace {
// A location with a NaN or infinite coordinate fails this test. Each handler below runs it before
// converting a point, so such a point is never turned into graph coordinates or sent as a down,
// drag or up event.
bool isFinitePoint(ui::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
} // namespace

// The graph's frame is reset to the view's bounds and laid out before converting, so the
// conversion uses the current geometry. For example, a collapsed view 300 high maps the point (10,
// 40) to (10, 260).
CGPoint CPTGraphHostingView::graphPointForViewPoint(ui::Point point) {
    hostedGraph_->setFrame(bounds());
    hostedGraph_->layoutIfNeeded();
    // Collapsed, graph and view share their origin and the graph grows upward; expanded, the
    // view's layer flips it.
    if (collapsesLayers_)
        return CGPoint{point.x, frame().size.height - point.y};
    return hostedGraph_->convertPointFromLayer(point, &layer());
}

// The event stores the address of `event` rather than a copy, together with its timestamp and the
// touch's location in this view.
CPTEvent CPTGraphHostingView::graphEvent(const ui::Touch& touch, const ui::Event& event) const {
    CPTEvent graphEvent;
    graphEvent.timestamp = event.timestamp;
    graphEvent.locationInHostingView = touch.locationInView(this);
    graphEvent.uiEvent = &event;
    return graphEvent;
}

// The touch of this view that the event is about, if it is the one whose begin the graph saw.
ui::Touch* CPTGraphHostingView::forwardedTouchIn(const ui::Touches& touches) const {
    if (!forwardedTouch_)
        return nullptr;
    // Touches are matched by pointer identity, so events about other fingers yield null and go to
    // the base view.
    auto it = std::find(touches.begin(), touches.end(), forwardedTouch_);
    return it == touches.end() ? nullptr : *it;
}

void CPTGraphHostingView::touchesBegan(const ui::Touches& touches, const ui::Event& event) {
    if (forwardedTouch_ && hostedGraph_) {
        // A second finger turns the gesture into a pinch: the graph's drag ends here.
        CPTEvent cancel = graphEvent(*forwardedTouch_, event);
        forwardedTouch_ = nullptr;
        hostedGraph_->pointingDeviceCancelledEvent(cancel);
    }
    // The touch is also forgotten when there is no graph, so a stale pointer is never matched by a
    // later move or end.
    forwardedTouch_ = nullptr;
    // Only a touch that is the single finger on the screen is forwarded. Two fingers landing
    // together go straight to the base view, where the pinch recognizer sees them.
    if (hostedGraph_ && event.allTouches.size() == 1 && touches.size() == 1) {
        ui::Touch* touch = touches.front();
        const CPTEvent graphEvent = this->graphEvent(*touch, event);
        // A non-finite start is not forwarded and `forwardedTouch_` stays null, so every later
        // event of this touch goes to the base view.
        if (!isFinitePoint(graphEvent.locationInHostingView))
            return ui::View::touchesBegan(touches, event);
        // The touch is recorded even if the graph declines the down event, so its moves and end
        // are still offered to the graph. In that case the base view also gets the begin.
        forwardedTouch_ = touch;
        if (hostedGraph_->pointingDeviceDownEvent(graphEvent,
                                                  graphPointForViewPoint(graphEvent.locationInHostingView)))
            return;
    }
    ui::View::touchesBegan(touches, event);
}

void CPTGraphHostingView::touchesMoved(const ui::Touches& touches, const ui::Event& event) {
    ui::Touch* touch = hostedGraph_ ? forwardedTouchIn(touches) : nullptr;
    if (touch) {
        const CPTEvent graphEvent = this->graphEvent(*touch, event);
        // A non-finite drag point is not sent, but the touch stays forwarded and this move falls
        // through to the base view.
        if (isFinitePoint(graphEvent.locationInHostingView) &&
            hostedGraph_->pointingDeviceDraggedEvent(
                graphEvent, graphPointForViewPoint(graphEvent.locationInHostingView)))
            return;
    }
    ui::View::touchesMoved(touches, event);
}

void CPTGraphHostingView::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
    ui::Touch* touch = hostedGraph_ ? forwardedTouchIn(touches) : nullptr;
    if (touch) {
        // The touch is cleared before calling the graph, so it is forgotten whether or not the
        // graph handles the end.
        forwardedTouch_ = nullptr;
        const CPTEvent graphEvent = this->graphEvent(*touch, event);
        if (isFinitePoint(graphEvent.locationInHostingView) &&
            hostedGraph_->pointingDeviceUpEvent(graphEvent,
                                                graphPointForViewPoint(graphEvent.locationInHostingView)))
            return;
        // An end at a non-finite point is reported as a cancellation, so the graph's gesture still
        // ends.
        if (!isFinitePoint(graphEvent.locationInHostingView) &&
            hostedGraph_->pointingDeviceCancelledEvent(graphEvent))
            return;
    }
    ui::View::touchesEnded(touches, event);
}

void CPTGraphHostingView::touchesCancelled(const ui::Touches& touches, const ui::Event& event) {
    ui::Touch* touch = hostedGraph_ ? forwardedTouchIn(touches) : nullptr;
    if (touch) {
        forwardedTouch_ = nullptr;
        // No finiteness check is needed here because a cancellation carries no converted point.
        if (hostedGraph_->pointingDeviceCancelledEvent(graphEvent(*touch, event)))
            return;
    }
    ui::View::touchesCancelled(touches, event);
}

// --- the pinch

void CPTGraphHostingView::setAllowPinchScaling(bool allow) {
    // Repeating the current setting does nothing, so a second true never adds a second recognizer.
    if (allow == allowPinchScaling_)
        return;
    allowPinchScaling_ = allow;
    if (allow) {
        auto recognizer = std::make_shared<ui::PinchGestureRecognizer>([this](ui::GestureRecognizer& r) {
            handlePinchGesture(static_cast<ui::PinchGestureRecognizer&>(r));
        });
        // The view keeps the shared pointer. This raw address is held only so the recognizer can
        // be removed later.
        pinchGestureRecognizer_ = recognizer.get();
        addGestureRecognizer(std::move(recognizer));
        return;
    }
    if (pinchGestureRecognizer_) {
        removeGestureRecognizer(pinchGestureRecognizer_);
        pinchGestureRecognizer_ = nullptr;
    }
}

void CPTGraphHostingView::handlePinchGesture(ui::PinchGestureRecognizer& recognizer) {
    const double scale = recognizer.scale();
    // Resetting the scale to 1 makes each callback report the factor since the previous one; 1.2
    // followed by 1.25 totals 1.5. The reset comes before the early returns, so changes made while
    // there is no graph are dropped rather than accumulated.
    recognizer.setScale(1.0);
    if (!hostedGraph_)
        return;
    const ui::Point location = recognizer.locationInView(this);
    if (!isFinitePoint(location))
        return;
    const CGPoint graphPoint = graphPointForViewPoint(location);
    const auto& frame = hostedGraph_->plotAreaFrame();
    const auto area = frame ? frame->plotArea() : nullptr;
    if (!area)
        return;
    // The pinch location is converted from the graph's layer into plot-area coordinates, which is
    // the point each space scales about.
    const CGPoint point = area->convertPointFromLayer(graphPoint, hostedGraph_.get());
    for (const auto& space : hostedGraph_->allPlotSpaces()) {
        // Null spaces and spaces without user interaction are skipped. Every other space is scaled
        // by the same factor about the same point.
        if (space && space->allowsUserInteraction())
            space->scaleBy(scale, point);
    }
}
