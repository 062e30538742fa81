// Touches on legend entries: the delegate hears a press, a release and a selection, the last only when
// the release lands on the entry that took the press.
#include "plot/graph/CPTLegend.h"

#include "plot/graph/CPTPlot.h"

// The first entry in the cell under the point; null when none.
std::shared_ptr<CPTLegendEntry> CPTLegend::legendEntryAtInteractionPoint(CGPoint point) {
    std::uint64_t row = 0, col = 0;
    if (!legendEntryForInteractionPoint(point, row, col))
        return nullptr;
    // Scans a copy of the entry list and returns the first entry whose cell matches, so when
    // several entries share a cell the earliest in list order wins.
    for (const auto& entry : Entries(legendEntries_)) {
        if (entry && entry->row() == row && entry->column() == col)
            return entry;
    }
    return nullptr;
}

bool CPTLegend::pointingDeviceDownEvent(const CPTEvent& event, CGPoint point) {
    // A hidden legend or one without plots answers false without passing the press to the base
    // layer.
    if (isHidden() || plots_.empty())
        return false;
    if (auto d = delegate()) {
        if (auto entry = legendEntryAtInteractionPoint(point)) {
            // The entry is remembered before the delegate is asked, even when neither callback
            // claims the press, so that the release can test whether it lands on the same entry.
            pointingDeviceDownEntry_ = entry;
            if (auto plot = entry->plot()) {
                const bool down = d->legendLegendEntryForPlotTouchDownAtIndex(*this, *plot, entry->index());
                const bool downWithEvent =
                    d->legendLegendEntryForPlotTouchDownAtIndexWithEvent(*this, *plot, entry->index(), event);
                // Both delegate variants are always called; either answering true consumes the
                // press, otherwise it falls through to the base layer.
                if (down || downWithEvent)
                    return true;
            }
        }
    }
    return CPTBorderedLayer::pointingDeviceDownEvent(event, point);
}

bool CPTLegend::pointingDeviceUpEvent(const CPTEvent& event, CGPoint point) {
    // The pending press is read and cleared before the hidden check, so every release ends it,
    // even one the legend then refuses.
    const auto downEntry = pointingDeviceDownEntry_.lock();
    pointingDeviceDownEntry_.reset();
    if (isHidden() || plots_.empty())
        return false;
    if (auto d = delegate()) {
        auto entry = legendEntryAtInteractionPoint(point);
        auto plot = entry ? entry->plot() : nullptr;
        if (plot) {
            bool sent = d->legendLegendEntryForPlotTouchUpAtIndex(*this, *plot, entry->index());
            // Each call comes before "|| sent" so that a true from an earlier callback does not
            // short-circuit the later ones.
            sent = d->legendLegendEntryForPlotTouchUpAtIndexWithEvent(*this, *plot, entry->index(), event) ||
                   sent;
            // A release on an entry other than the pressed one, or after a press that hit no entry
            // (null), gives no selection.
            if (entry == downEntry) {
                sent = d->legendLegendEntryForPlotWasSelectedAtIndex(*this, *plot, entry->index()) || sent;
                sent = d->legendLegendEntryForPlotWasSelectedAtIndexWithEvent(*this, *plot, entry->index(),
                                                                              event) ||
                       sent;
            }
            if (sent)
                return true;
        }
    }
    return CPTBorderedLayer::pointingDeviceUpEvent(event, point);
}
