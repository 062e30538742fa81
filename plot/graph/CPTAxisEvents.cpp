// Touches on an axis's labels: major labels first, then minor ones. The delegate hears a press, a
// release and a selection, the last only when the release lands on the label that took the press.
#include "plot/graph/CPTAxis.h"

#include "plot/graph/CPTAxisLabel.h"
#include "plot/graph/CPTGraph.h"

namespace {

// A label counts only when it has a content layer that is not hidden; the point is converted from
// the graph's coordinates into that layer's before the hit test.
bool isUnder(const CPTGraph& graph, const CPTAxisLabel& label, CGPoint interactionPoint) {
    const auto& content = label.contentLayer();
    return content && !content->isHidden() &&
           content->containsPoint(graph.convertPointToLayer(interactionPoint, content.get()));
}

// Offers every label under the point to visit, in order, until visit takes one.
template <class Visit>
bool visitLabelsUnder(const CPTGraph& graph, const CPTAxis::AxisLabels& labels, CGPoint point, Visit visit) {
    // The loop runs over a copy of the labels, so a delegate call made from `visit` that replaces
    // the axis's labels does not disturb this iteration.
    for (const auto& label : CPTAxis::AxisLabels(labels)) {
        if (label && isUnder(graph, *label, point) && visit(label))
            return true;
    }
    return false;
}

} // namespace

bool CPTAxis::pointingDeviceDownEvent(const CPTEvent& event, CGPoint point) {
    CPTGraph* g = graph();
    if (!g || isHidden())
        return false;
    if (auto d = delegate()) {
        const bool major =
            visitLabelsUnder(*g, axisLabels(), point, [&](const std::shared_ptr<CPTAxisLabel>& label) {
                // This is stored before the delegate is asked, so a label that is not taken is
                // overwritten by the next label under the point. The one remembered is the label
                // that took the press, or else the last one offered.
                pointingDeviceDownLabel_ = label;
                const bool down = d->axisLabelTouchDown(*this, *label);
                // Both delegate methods are called before the `||`, so the second is sent even
                // when the first reports that it handled the touch.
                const bool downWithEvent = d->axisLabelTouchDownWithEvent(*this, *label, event);
                return down || downWithEvent;
            });
        if (major)
            return true;
        const bool minor = visitLabelsUnder(
            *g, minorTickAxisLabels(), point, [&](const std::shared_ptr<CPTAxisLabel>& label) {
                pointingDeviceDownTickLabel_ = label;
                const bool down = d->axisMinorTickTouchDown(*this, *label);
                const bool downWithEvent = d->axisMinorTickTouchDownWithEvent(*this, *label, event);
                return down || downWithEvent;
            });
        if (minor)
            return true;
    }
    return CPTLayer::pointingDeviceDownEvent(event, point);
}

bool CPTAxis::pointingDeviceUpEvent(const CPTEvent& event, CGPoint point) {
    // The pressed labels are read and cleared before the hidden and graph checks, so a press never
    // carries over to a later release, even when this release returns early.
    const auto downLabel = pointingDeviceDownLabel_.lock();
    const auto downTickLabel = pointingDeviceDownTickLabel_.lock();
    pointingDeviceDownLabel_.reset();
    pointingDeviceDownTickLabel_.reset();
    CPTGraph* g = graph();
    if (!g || isHidden())
        return false;
    if (auto d = delegate()) {
        const bool major =
            visitLabelsUnder(*g, axisLabels(), point, [&](const std::shared_ptr<CPTAxisLabel>& label) {
                bool sent = d->axisLabelTouchUp(*this, *label);
                // Writing `|| sent` after the call keeps every delegate method called, even once
                // an earlier one returned true.
                sent = d->axisLabelTouchUpWithEvent(*this, *label, event) || sent;
                // Selection needs the very object that took the press. If that label has since
                // been released, `lock` gives null, and no label from the loop equals null.
                if (label == downLabel) {
                    sent = d->axisLabelWasSelected(*this, *label) || sent;
                    sent = d->axisLabelWasSelectedWithEvent(*this, *label, event) || sent;
                }
                return sent;
            });
        if (major)
            return true;
        const bool minor = visitLabelsUnder(
            *g, minorTickAxisLabels(), point, [&](const std::shared_ptr<CPTAxisLabel>& label) {
                bool sent = d->axisMinorTickTouchUp(*this, *label);
                sent = d->axisMinorTickTouchUpWithEvent(*this, *label, event) || sent;
                if (label == downTickLabel) {
                    sent = d->axisMinorTickLabelWasSelected(*this, *label) || sent;
                    sent = d->axisMinorTickLabelWasSelectedWithEvent(*this, *label, event) || sent;
                }
                return sent;
            });
        if (minor)
            return true;
    }
    // The layer's own handling runs only when no label under the point was taken, or when there is
    // no delegate.
    return CPTLayer::pointingDeviceUpEvent(event, point);
}
