// Touches on a plot's data labels: the delegate hears a press, a release and a selection, the last
// only when the release lands on the label that took the press.
#include "plot/graph/CPTPlot.h"

#include "plot/graph/CPTGraph.h"
#include "plot/graph/CPTPlotSpaceAnnotation.h"

namespace {

// Offers every shown label under the point to visit, in order, until visit takes one.
template <class Visit> bool visitLabelsUnder(const CPTPlot& plot, CGPoint interactionPoint, Visit visit) {
    // Nothing is offered when the plot has no label list or no graph, because the hit test
    // converts the point through the graph.
    const auto& labels = plot.labelAnnotations();
    CPTGraph* graph = plot.graph();
    if (!labels || !graph)
        return false;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a visit may change the labels.
    const auto snapshot = *labels;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const auto& annotation = snapshot[i];
        // A missing annotation, one without content or one whose content is hidden is passed over.
        const auto& content = annotation ? annotation->contentLayer() : nullptr;
        if (!content || content->isHidden())
            continue;
        // The point is moved from the graph's space into the label's own layer before the hit
        // test; the label's place in the list is the record index handed to visit.
        const CGPoint point = graph->convertPointToLayer(interactionPoint, content.get());
        if (content->containsPoint(point) && visit(static_cast<std::uint64_t>(i)))
            return true;
    }
    return false;
}

} // namespace

bool CPTPlot::pointingDeviceDownEvent(const CPTEvent& event, CGPoint point) {
    // The pressed label is cleared first, so a press that hits no label, or that is refused
    // because the plot is hidden or has no graph, leaves nothing for the next release to select.
    pointingDeviceDownLabelIndex_ = foundation::notFound;
    if (!graph() || isHidden())
        return false;
    if (auto d = delegate()) {
        const bool handled = visitLabelsUnder(*this, point, [&](std::uint64_t idx) {
            pointingDeviceDownLabelIndex_ = idx;
            // Both forms are called before they are combined, so neither is skipped; the index
            // stays recorded even when neither answers true.
            const bool down = d->plotDataLabelTouchDownAtRecordIndex(*this, idx);
            const bool downWithEvent = d->plotDataLabelTouchDownAtRecordIndexWithEvent(*this, idx, event);
            return down || downWithEvent;
        });
        if (handled)
            return true;
    }
    // With no delegate, or no label taking the press, the annotation host layer handles the event.
    return CPTAnnotationHostLayer::pointingDeviceDownEvent(event, point);
}

bool CPTPlot::pointingDeviceUpEvent(const CPTEvent& event, CGPoint point) {
    // The press's label is read and cleared at once, so each press can lead to at most one
    // selection.
    const std::uint64_t downIndex = pointingDeviceDownLabelIndex_;
    pointingDeviceDownLabelIndex_ = foundation::notFound;
    if (!graph() || isHidden())
        return false;
    if (auto d = delegate()) {
        const bool handled = visitLabelsUnder(*this, point, [&](std::uint64_t idx) {
            bool sent = d->plotDataLabelTouchUpAtRecordIndex(*this, idx);
            sent = d->plotDataLabelTouchUpAtRecordIndexWithEvent(*this, idx, event) || sent;
            // For example, a press on label 2 and a release on label 2 also reports a selection; a
            // release on label 3 reports only the touch-up.
            if (idx == downIndex) {
                sent = d->plotDataLabelWasSelectedAtRecordIndex(*this, idx) || sent;
                sent = d->plotDataLabelWasSelectedAtRecordIndexWithEvent(*this, idx, event) || sent;
            }
            return sent;
        });
        if (handled)
            return true;
    }
    return CPTAnnotationHostLayer::pointingDeviceUpEvent(event, point);
}

// Drags and cancels never reach the label delegate; they only pass the hidden and graph checks.
bool CPTPlot::pointingDeviceDraggedEvent(const CPTEvent& event, CGPoint point) {
    if (!graph() || isHidden())
        return false;
    return CPTAnnotationHostLayer::pointingDeviceDraggedEvent(event, point);
}

bool CPTPlot::pointingDeviceCancelledEvent(const CPTEvent& event) {
    if (!graph() || isHidden())
        return false;
    return CPTAnnotationHostLayer::pointingDeviceCancelledEvent(event);
}
