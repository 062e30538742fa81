// The axis base: its settings with what each change asks for, the label and title layers in the plot
// area's groups, the grid-line layers and the bands.
#include "plot/graph/CPTAxis.h"

#include "platform/foundation/Log.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTGradient.h"
#include "plot/foundation/CPTImage.h"
#include "plot/foundation/CPTLineCap.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTShadow.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAxisLabelGroup.h"
#include "plot/graph/CPTGridLines.h"
#include "plot/graph/CPTGuards.h"
#include "plot/graph/CPTLimitBand.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotSpace.h"
#include "plot/graph/CPTTextLayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using foundation::Value;

// The numeric-equality rule of number properties: none is always a change, an equal value never.
bool sameNumber(const Value& current, const Value& proposed) {
    return !proposed.isNull() && !current.isNull() && current == proposed;
}

std::shared_ptr<CPTLineStyle> copied(const std::shared_ptr<CPTLineStyle>& style) {
    return style ? style->copy() : nullptr;
}

std::shared_ptr<CPTTextStyle> copied(const std::shared_ptr<CPTTextStyle>& style) {
    return style ? style->copy() : nullptr;
}

std::shared_ptr<CPTPlotRange> copied(const std::shared_ptr<CPTPlotRange>& range) {
    return range ? range->copy() : nullptr;
}

// Ranges are stored as copies, so a stored range is compared by value: an equal range given anew is
// no change.
bool sameRange(const std::shared_ptr<CPTPlotRange>& current, const std::shared_ptr<CPTPlotRange>& proposed) {
    // When either range is null they count as the same only if both are null, so putting a range
    // where there was none, or clearing a stored one, is always a change.
    if (!current || !proposed)
        return current == proposed;
    // The pointer test skips the value comparison when the same object comes back. Otherwise
    // isEqualToRange decides, so a new range object with equal bounds leaves the stored copy in
    // place and marks no relabel.
    return current == proposed || current->isEqualToRange(proposed.get());
}

} // namespace

// Each constructor wraps its color, gradient or image in a CPTFill. A null input leaves fill null,
// and setAlternatingBandFills keeps that null as an entry of the band list.
CPTBandFill::CPTBandFill(const std::shared_ptr<CPTColor>& color)
    : fill(color ? CPTFill::fillWithColor(color) : nullptr) {}
CPTBandFill::CPTBandFill(const std::shared_ptr<CPTGradient>& gradient)
    : fill(gradient ? CPTFill::fillWithGradient(gradient) : nullptr) {}
CPTBandFill::CPTBandFill(const std::shared_ptr<CPTImage>& image)
    : fill(image ? CPTFill::fillWithImage(image) : nullptr) {}

// Every line and text style starts as a default-constructed object, not null, so ticks and labels
// draw before any style is set. Title rotation and location start as NaN, which the title code
// reads as "not set".
CPTAxis::CPTAxis(const CGRect& frame)
    : CPTLayer(frame), axisLineStyle_(std::make_shared<CPTLineStyle>()),
      majorTickLineStyle_(std::make_shared<CPTLineStyle>()),
      minorTickLineStyle_(std::make_shared<CPTLineStyle>()),
      labelTextStyle_(std::make_shared<CPTTextStyle>()),
      minorTickLabelTextStyle_(std::make_shared<CPTTextStyle>()),
      titleTextStyle_(std::make_shared<CPTTextStyle>()),
      titleRotation_(std::numeric_limits<double>::quiet_NaN()),
      titleLocation_(std::numeric_limits<double>::quiet_NaN()) {
    // A change of bounds marks the axis for redraw as well.
    setNeedsDisplayOnBoundsChange(true);
}

CPTAxis::~CPTAxis() {
    // The label, title and grid-line layers live in the plot area's groups: they go with the axis.
    detachLayers();
}

CPTAxisSet* CPTAxis::axisSet() const {
    // Null until a plot area is linked. The axis set is owned by the plot area, and only a raw
    // pointer is handed out here.
    return plotArea_ ? plotArea_->axisSet().get() : nullptr;
}

// --- what it measures

void CPTAxis::setPlotSpace(const std::shared_ptr<CPTPlotSpace>& space) {
    // Compared by pointer, so giving the same space again marks no relabel.
    if (space == plotSpace_)
        return;
    plotSpace_ = space;
    setNeedsRelabel();
}

void CPTAxis::setCoordinate(CPTCoordinate coordinate) {
    if (coordinate == coordinate_)
        return;
    coordinate_ = coordinate;
    setNeedsRelabel();
}

// The range is stored through copied(), so a null clears it. Changing it afterwards through the
// caller's object cannot skip the relabel check here.
void CPTAxis::setVisibleRange(const std::shared_ptr<CPTPlotRange>& range) {
    if (sameRange(visibleRange_, range))
        return;
    visibleRange_ = copied(range);
    setNeedsRelabel();
}

void CPTAxis::setVisibleAxisRange(const std::shared_ptr<CPTPlotRange>& range) {
    if (sameRange(visibleAxisRange_, range))
        return;
    visibleAxisRange_ = copied(range);
    setNeedsRelabel();
}

// --- ticks

void CPTAxis::setLabelingPolicy(CPTAxisLabelingPolicy policy) {
    if (policy == labelingPolicy_)
        return;
    labelingPolicy_ = policy;
    setNeedsRelabel();
}

void CPTAxis::setLabelingOrigin(const Value& origin) {
    // Because sameNumber never matches a null, setting a null origin while one is already null
    // still stores it and marks another relabel.
    if (sameNumber(labelingOrigin_, origin))
        return;
    labelingOrigin_ = origin;
    setNeedsRelabel();
}

void CPTAxis::setMajorIntervalLength(const Value& length) {
    if (sameNumber(majorIntervalLength_, length))
        return;
    majorIntervalLength_ = length;
    setNeedsRelabel();
}

// A plain integer compare: a repeated count is ignored, and any other count, zero included,
// relabels.
void CPTAxis::setMinorTicksPerInterval(std::uint64_t count) {
    if (count == minorTicksPerInterval_)
        return;
    minorTicksPerInterval_ = count;
    setNeedsRelabel();
}

void CPTAxis::setPreferredNumberOfMajorTicks(std::uint64_t count) {
    if (count == preferredNumberOfMajorTicks_)
        return;
    preferredNumberOfMajorTicks_ = count;
    // Only the automatic policy relabels at once; equal divisions take the new count at their next
    // relabel, whatever asks for it.
    if (labelingPolicy_ == CPTAxisLabelingPolicyAutomatic)
        setNeedsRelabel();
}

void CPTAxis::setMajorTickLocations(const TickLocations& locations) {
    // There is no equality check. Every call, even with the same locations, repaints the matching
    // grid lines and marks a relabel. The minor setter repaints only the minor grid lines.
    majorTickLocations_ = locations;
    majorGridLinesNeedDisplay();
    setNeedsRelabel();
}

void CPTAxis::setMinorTickLocations(const TickLocations& locations) {
    minorTickLocations_ = locations;
    minorGridLinesNeedDisplay();
    setNeedsRelabel();
}

void CPTAxis::setMajorTickLength(CGFloat length) {
    // Both the major and the minor label offsets depend on the major tick length, so both are
    // recomputed before the labels are repositioned.
    if (length == majorTickLength_)
        return;
    majorTickLength_ = length;
    updateMajorTickLabelOffsets();
    updateMinorTickLabelOffsets();
    setNeedsDisplay();
    updateMajorTickLabels();
    updateMinorTickLabels();
}

void CPTAxis::setMinorTickLength(CGFloat length) {
    // The minor tick length feeds no label offset here, so only the axis layer redraws.
    if (length == minorTickLength_)
        return;
    minorTickLength_ = length;
    setNeedsDisplay();
}

void CPTAxis::setTickDirection(CPTSign direction) {
    // The direction decides on which side of the line labels sit, so both offset sets are
    // recomputed, then the labels are moved.
    if (direction == tickDirection_)
        return;
    tickDirection_ = direction;
    updateMajorTickLabelOffsets();
    updateMinorTickLabelOffsets();
    setNeedsDisplay();
    updateMajorTickLabels();
    updateMinorTickLabels();
}

void CPTAxis::setLabelExclusionRanges(const std::vector<std::shared_ptr<CPTPlotRange>>& ranges) {
    // The vectors are compared element by element by pointer, not by range value. The ranges are
    // stored as given, not copied like the visible ranges.
    if (ranges == labelExclusionRanges_)
        return;
    labelExclusionRanges_ = ranges;
    setNeedsRelabel();
}

CGFloat CPTAxis::tickOffset() const {
    // A positive or negative direction puts the whole tick on one side, while none centres it
    // across the line. For majorTickLength_ 10 the offset is 10 for positive or negative and 5 for
    // none.
    switch (tickDirection_) {
    case CPTSignPositive:
    case CPTSignNegative:
        return majorTickLength_;
    case CPTSignNone:
        return majorTickLength_ / 2;
    }
    // Reached only for a direction value outside the three cases above.
    return 0;
}

// --- lines

void CPTAxis::setAxisLineStyle(const std::shared_ptr<CPTLineStyle>& style) {
    // Compared by pointer against the stored copy, so a fresh style equal in value still replaces
    // it and redraws. The same holds for the other line style setters.
    if (style == axisLineStyle_)
        return;
    axisLineStyle_ = copied(style);
    setNeedsDisplay();
}

void CPTAxis::setMajorTickLineStyle(const std::shared_ptr<CPTLineStyle>& style) {
    if (style == majorTickLineStyle_)
        return;
    majorTickLineStyle_ = copied(style);
    setNeedsDisplay();
}

void CPTAxis::setMinorTickLineStyle(const std::shared_ptr<CPTLineStyle>& style) {
    if (style == minorTickLineStyle_)
        return;
    minorTickLineStyle_ = copied(style);
    setNeedsDisplay();
}

void CPTAxis::setAxisLineCapMin(const std::shared_ptr<CPTLineCap>& cap) {
    if (cap == axisLineCapMin_)
        return;
    // A null cap removes the end cap; any other cap is stored as its own copy.
    axisLineCapMin_ = cap ? cap->copy() : nullptr;
    setNeedsDisplay();
}

void CPTAxis::setAxisLineCapMax(const std::shared_ptr<CPTLineCap>& cap) {
    if (cap == axisLineCapMax_)
        return;
    axisLineCapMax_ = cap ? cap->copy() : nullptr;
    setNeedsDisplay();
}

// --- grid lines

void CPTAxis::majorGridLinesNeedDisplay() {
    // With separate layers the axis repaints only its own grid-line layer, which is null while no
    // style is set. Otherwise it repaints the plot area's shared group, which draws the lines of
    // every axis in it.
    if (separateLayers_) {
        if (majorGridLines_)
            majorGridLines_->setNeedsDisplay();
    } else if (plotArea_ && plotArea_->majorGridLineGroup()) {
        plotArea_->majorGridLineGroup()->setNeedsDisplay();
    }
}

void CPTAxis::minorGridLinesNeedDisplay() {
    if (separateLayers_) {
        if (minorGridLines_)
            minorGridLines_->setNeedsDisplay();
    } else if (plotArea_ && plotArea_->minorGridLineGroup()) {
        plotArea_->minorGridLineGroup()->setNeedsDisplay();
    }
}

void CPTAxis::gridLineStyleChanged(bool major) {
    // Shared by both grid-line style setters. The plot area first refreshes its layers of that
    // type, and then the work depends on the mode.
    const auto type = major ? CPTPlotAreaLayerTypeMajorGridLines : CPTPlotAreaLayerTypeMinorGridLines;
    const auto& style = major ? majorGridLineStyle_ : minorGridLineStyle_;
    auto& own = major ? majorGridLines_ : minorGridLines_;
    if (plotArea_)
        plotArea_->updateAxisSetLayersForType(type);
    // In shared mode the axis has no own layer, so repainting the group is all that is needed.
    if (!separateLayers_) {
        if (major)
            majorGridLinesNeedDisplay();
        else
            minorGridLinesNeedDisplay();
        return;
    }
    // A cleared style removes the own layer entirely rather than leaving an empty layer in the
    // group.
    if (!style) {
        installGridLines(own, nullptr, major);
        return;
    }
    // An existing layer only needs repainting with the new style. A new layer is made only the
    // first time a style is set in separate mode.
    if (own) {
        own->setNeedsDisplay();
        return;
    }
    installGridLines(own, std::make_shared<CPTGridLines>(), major);
}

void CPTAxis::setMajorGridLineStyle(const std::shared_ptr<CPTLineStyle>& style) {
    if (style == majorGridLineStyle_)
        return;
    majorGridLineStyle_ = copied(style);
    gridLineStyleChanged(true);
}

void CPTAxis::setMinorGridLineStyle(const std::shared_ptr<CPTLineStyle>& style) {
    if (style == minorGridLineStyle_)
        return;
    minorGridLineStyle_ = copied(style);
    gridLineStyleChanged(false);
}

void CPTAxis::setGridLinesRange(const std::shared_ptr<CPTPlotRange>& range) {
    // One range bounds both major and minor lines, so both kinds repaint.
    if (sameRange(gridLinesRange_, range))
        return;
    gridLinesRange_ = copied(range);
    majorGridLinesNeedDisplay();
    minorGridLinesNeedDisplay();
}

void CPTAxis::installGridLines(std::shared_ptr<CPTGridLines>& slot,
                               const std::shared_ptr<CPTGridLines>& layer, bool major) {
    // Putting the same layer back is a no-op. Otherwise the old layer leaves its superlayer before
    // the slot is overwritten, so no stale layer stays in the group; a null layer stops after the
    // removal.
    if (layer == slot)
        return;
    if (slot)
        slot->removeFromSuperlayer();
    slot = layer;
    if (!layer)
        return;
    layer->setMajor(major);
    // An axis that is not held by a shared pointer gives its layer no axis: it draws nothing.
    layer->setAxis(std::static_pointer_cast<CPTAxis>(weak_from_this().lock()));
    // Without a plot area the layer is kept in the slot unattached; setPlotArea inserts it once a
    // plot area is linked.
    if (!plotArea_)
        return;
    const auto type = major ? CPTPlotAreaLayerTypeMajorGridLines : CPTPlotAreaLayerTypeMinorGridLines;
    CPTLayer* group = major ? static_cast<CPTLayer*>(plotArea_->majorGridLineGroup().get())
                            : static_cast<CPTLayer*>(plotArea_->minorGridLineGroup().get());
    // Inserted at the index the plot area computes for this axis and type, which keeps each axis's
    // grid lines in their own place within the group.
    if (group)
        group->insertSublayerAtIndex(layer, plotArea_->sublayerIndexForAxis(this, type));
}

void CPTAxis::setMajorGridLines(const std::shared_ptr<CPTGridLines>& layer) {
    installGridLines(majorGridLines_, layer, true);
}

void CPTAxis::setMinorGridLines(const std::shared_ptr<CPTGridLines>& layer) {
    installGridLines(minorGridLines_, layer, false);
}

void CPTAxis::setSeparateLayers(bool value) {
    // Turning separate layers on makes own layers only for the kinds that have a style.
    if (value == separateLayers_)
        return;
    separateLayers_ = value;
    if (value) {
        if (minorGridLineStyle_)
            installGridLines(minorGridLines_, std::make_shared<CPTGridLines>(), false);
        if (majorGridLineStyle_)
            installGridLines(majorGridLines_, std::make_shared<CPTGridLines>(), true);
        return;
    }
    // Turning them off removes both own layers, then repaints the shared groups for the styled
    // kinds, so the group draws this axis's lines again.
    installGridLines(minorGridLines_, nullptr, false);
    installGridLines(majorGridLines_, nullptr, true);
    if (plotArea_ && minorGridLineStyle_ && plotArea_->minorGridLineGroup())
        plotArea_->minorGridLineGroup()->setNeedsDisplay();
    if (plotArea_ && majorGridLineStyle_ && plotArea_->majorGridLineGroup())
        plotArea_->majorGridLineGroup()->setNeedsDisplay();
}

// --- bands

void CPTAxis::plotAreaNeedsDisplay() {
    // Bands are drawn by the plot area, so every band change redraws the plot area; with no plot
    // area linked nothing is marked.
    if (plotArea_)
        plotArea_->setNeedsDisplay();
}

void CPTAxis::setAlternatingBandFills(const std::vector<CPTBandFill>& fills) {
    // Each CPTBandFill becomes its CPTFill before the comparison, so equality is by fill pointer,
    // in order. An empty list clears all bands.
    BandFills converted;
    converted.reserve(fills.size());
    for (const auto& entry : fills)
        converted.push_back(entry.fill);
    if (converted == alternatingBandFills_)
        return;
    alternatingBandFills_ = std::move(converted);
    plotAreaNeedsDisplay();
}

void CPTAxis::setAlternatingBandAnchor(const Value& anchor) {
    // The added null test makes null over null a no-op, which sameNumber alone would count as a
    // change.
    if (sameNumber(alternatingBandAnchor_, anchor) || (anchor.isNull() && alternatingBandAnchor_.isNull()))
        return;
    alternatingBandAnchor_ = anchor;
    plotAreaNeedsDisplay();
}

void CPTAxis::addBackgroundLimitBand(const std::shared_ptr<CPTLimitBand>& band) {
    // A null band is ignored. The same band can be added twice and is then stored twice.
    if (!band)
        return;
    backgroundLimitBands_.push_back(band);
    plotAreaNeedsDisplay();
}

void CPTAxis::removeBackgroundLimitBand(const std::shared_ptr<CPTLimitBand>& band) {
    if (!band)
        return;
    // std::erase drops every entry holding that pointer at once. Removing a band that is absent
    // still redraws the plot area.
    std::erase(backgroundLimitBands_, band);
    plotAreaNeedsDisplay();
}

void CPTAxis::removeAllBackgroundLimitBands() {
    backgroundLimitBands_.clear();
    plotAreaNeedsDisplay();
}

// --- labels

const CPTAxis::Formatter& CPTAxis::labelFormatter() const {
    // Made when first asked for: most screens give their axes formatters of their own, and opening an
    // ICU formatter cost more than making the rest of the axis.
    if (defaultLabelFormatterPending_) {
        // The default shows at least one integer digit and exactly one fraction digit, e.g. 3
        // gives "3.0" and 0.5 gives "0.5". labelFormatter_ and the pending flag change inside a
        // const method, so both must be mutable.
        auto formatter = std::make_shared<foundation::NumberFormatter>();
        formatter->setMinimumIntegerDigits(1);
        formatter->setMaximumFractionDigits(1);
        formatter->setMinimumFractionDigits(1);
        labelFormatter_ = std::move(formatter);
        defaultLabelFormatterPending_ = false;
    }
    return labelFormatter_;
}

void CPTAxis::setLabelFormatter(const Formatter& formatter) {
    // While the default is still pending, any formatter is taken, even a null one. Clearing the
    // flag means the lazy default is never built after an explicit set.
    if (!defaultLabelFormatterPending_ && formatter == labelFormatter_)
        return;
    defaultLabelFormatterPending_ = false;
    labelFormatter_ = formatter;
    labelFormatterChanged_ = true;
    setNeedsRelabel();
}

void CPTAxis::setMinorTickLabelFormatter(const Formatter& formatter) {
    // The minor formatter has no lazy default; null stays null.
    if (formatter == minorTickLabelFormatter_)
        return;
    minorTickLabelFormatter_ = formatter;
    minorLabelFormatterChanged_ = true;
    setNeedsRelabel();
}

void CPTAxis::setLabelTextStyle(const std::shared_ptr<CPTTextStyle>& style) {
    if (style == labelTextStyle_)
        return;
    // Labels already shown take the new style at once, but only those whose content is a
    // CPTTextLayer. Other content layers keep their own look.
    labelTextStyle_ = copied(style);
    for (const auto& label : axisLabels_)
        if (auto* text = dynamic_cast<CPTTextLayer*>(label->contentLayer().get()))
            text->setTextStyle(labelTextStyle_);
    updateMajorTickLabels();
}

void CPTAxis::setMinorTickLabelTextStyle(const std::shared_ptr<CPTTextStyle>& style) {
    if (style == minorTickLabelTextStyle_)
        return;
    minorTickLabelTextStyle_ = copied(style);
    for (const auto& label : minorTickAxisLabels_)
        if (auto* text = dynamic_cast<CPTTextLayer*>(label->contentLayer().get()))
            text->setTextStyle(minorTickLabelTextStyle_);
    updateMinorTickLabels();
}

void CPTAxis::setLabelOffset(CGFloat offset) {
    // Only the major labels use this offset; minor labels read minorTickLabelOffset_ instead.
    if (offset == labelOffset_)
        return;
    labelOffset_ = offset;
    updateMajorTickLabelOffsets();
    updateMajorTickLabels();
}

void CPTAxis::setMinorTickLabelOffset(CGFloat offset) {
    if (offset == minorTickLabelOffset_)
        return;
    minorTickLabelOffset_ = offset;
    updateMinorTickLabelOffsets();
    updateMinorTickLabels();
}

void CPTAxis::setLabelRotation(CGFloat rotation) {
    if (rotation == labelRotation_)
        return;
    labelRotation_ = rotation;
    // Rotation goes straight onto the existing labels, so a changed rotation shows without waiting
    // for a relabel.
    for (const auto& label : axisLabels_)
        label->setRotation(rotation);
    updateMajorTickLabels();
}

void CPTAxis::setMinorTickLabelRotation(CGFloat rotation) {
    if (rotation == minorTickLabelRotation_)
        return;
    minorTickLabelRotation_ = rotation;
    for (const auto& label : minorTickAxisLabels_)
        label->setRotation(rotation);
    updateMinorTickLabels();
}

void CPTAxis::setLabelAlignment(CPTAlignment alignment) {
    if (alignment == labelAlignment_)
        return;
    labelAlignment_ = alignment;
    // A user who changes the alignment expects the labels on screen to follow, not the next relabel.
    for (const auto& label : axisLabels_)
        label->setAlignment(alignment);
    updateMajorTickLabels();
}

void CPTAxis::setMinorTickLabelAlignment(CPTAlignment alignment) {
    if (alignment == minorTickLabelAlignment_)
        return;
    minorTickLabelAlignment_ = alignment;
    for (const auto& label : minorTickAxisLabels_)
        label->setAlignment(alignment);
    updateMinorTickLabels();
}

void CPTAxis::setTickLabelDirection(CPTSign direction) {
    if (direction == tickLabelDirection_)
        return;
    // Affects the major label offsets only; minor labels have their own direction.
    tickLabelDirection_ = direction;
    updateMajorTickLabelOffsets();
    updateMajorTickLabels();
}

void CPTAxis::setMinorTickLabelDirection(CPTSign direction) {
    if (direction == minorTickLabelDirection_)
        return;
    minorTickLabelDirection_ = direction;
    updateMinorTickLabelOffsets();
    updateMinorTickLabels();
}

void CPTAxis::setLabelShadow(const std::shared_ptr<CPTShadow>& shadow) {
    if (shadow == labelShadow_)
        return;
    // Stored as given, not copied like the styles, and applied to every label's content layer
    // whatever its type.
    labelShadow_ = shadow;
    for (const auto& label : axisLabels_)
        if (label->contentLayer())
            label->contentLayer()->setShadow(shadow);
    updateMajorTickLabels();
}

void CPTAxis::setMinorTickLabelShadow(const std::shared_ptr<CPTShadow>& shadow) {
    if (shadow == minorTickLabelShadow_)
        return;
    minorTickLabelShadow_ = shadow;
    for (const auto& label : minorTickAxisLabels_)
        if (label->contentLayer())
            label->contentLayer()->setShadow(shadow);
    updateMinorTickLabels();
}

// --- label layers

void CPTAxis::removeLabelLayers(const AxisLabels& labels) {
    // Only the content layers leave the group; the label objects stay in the vector, so they can
    // be inserted again later.
    for (const auto& label : labels)
        if (label && label->contentLayer())
            label->contentLayer()->removeFromSuperlayer();
}

void CPTAxis::insertLabelLayers(const AxisLabels& labels) {
    if (!plotArea_ || labels.empty())
        return;
    const auto& group = plotArea_->axisLabelGroup();
    if (!group)
        return;
    // The first layer goes to this axis's index in the label group, and each following one
    // directly below the one before. The labels therefore stay a single block; for A, B, C the
    // order from the bottom is C, B, A.
    const layers::Layer* previous = nullptr;
    for (const auto& label : labels) {
        const auto& layer = label->contentLayer();
        if (!layer)
            continue;
        if (previous)
            group->insertSublayerBelow(layer, previous);
        else
            group->insertSublayerAtIndex(
                layer, plotArea_->sublayerIndexForAxis(this, CPTPlotAreaLayerTypeAxisLabels));
        previous = layer.get();
    }
}

void CPTAxis::storeLabels(AxisLabels& slot, const AxisLabels& labels, bool major) {
    // A relabel always hands over a new set, even of the same labels, and they are placed again.
    const bool same = labels.size() == slot.size() && std::equal(labels.begin(), labels.end(), slot.begin());
    if (same && !labelsUpdated_)
        return;
    // With labelsUpdated_ set, only the vector is replaced and the layers are not moved. Otherwise
    // the old layers come out, the plot area refreshes its label layers, and the new ones go in at
    // this axis's place.
    if (labelsUpdated_) {
        slot = labels;
    } else {
        removeLabelLayers(slot);
        slot = labels;
        if (plotArea_)
            plotArea_->updateAxisSetLayersForType(CPTPlotAreaLayerTypeAxisLabels);
        insertLabelLayers(slot);
    }
    // While placingAtLayout_ is set, positioning is left to the pending layout. Otherwise policy
    // None places labels with the custom update, and other policies update the major or minor set.
    if (placingAtLayout_)
        return;
    if (labelingPolicy_ == CPTAxisLabelingPolicyNone)
        updateCustomTickLabels();
    else if (major)
        updateMajorTickLabels();
    else
        updateMinorTickLabels();
}

void CPTAxis::setAxisLabels(const AxisLabels& labels) {
    storeLabels(axisLabels_, labels, true);
}

void CPTAxis::setMinorTickAxisLabels(const AxisLabels& labels) {
    storeLabels(minorTickAxisLabels_, labels, false);
}

void CPTAxis::setAxisLabelsPlacingAtLayout(const AxisLabels& labels) {
    // The relabel at the layout then places them with updateCustomTickLabels, as storing them would.
    if (!needsRelabel_ || !plotSpace_ || delegate() || labelingPolicy_ != CPTAxisLabelingPolicyNone)
        return setAxisLabels(labels);
    {
        PlacingAtLayout placing(*this);
        setAxisLabels(labels);
    }
    // Requested after the PlacingAtLayout scope has closed, so the next layoutSublayers runs the
    // pending relabel.
    setNeedsLayout();
}

// --- title

void CPTAxis::setTitle(const std::optional<std::string>& title) {
    // Optional compare: a title equal to the current one, or nullopt over nullopt, returns at
    // once.
    if (title == title_)
        return;
    title_ = title;
    // Set while another title setter is working, only the value is stored; the caller finishes the
    // work.
    if (inTitleUpdate_)
        return;
    {
        CPTFlagGuard updating(inTitleUpdate_, true);
        // Clears the attributed title with inTitleUpdate_ held by the guard. setAttributedTitle
        // then stores nullopt and returns before it can clear this title or its style in turn.
        setAttributedTitle(std::nullopt);
    }
    if (!title_) {
        // No text means no title layer: the axis title is removed from its group.
        setAxisTitle(nullptr);
        return;
    }
    // axisTitle() builds the title if none exists yet, so the first text set also creates the
    // layer and places it.
    const auto& axisTitle = this->axisTitle();
    if (axisTitle) {
        if (auto* text = dynamic_cast<CPTTextLayer*>(axisTitle->contentLayer().get()))
            text->setText(title_);
    }
    updateAxisTitle();
}

void CPTAxis::setTitleTextStyle(const std::shared_ptr<CPTTextStyle>& style) {
    if (style == titleTextStyle_)
        return;
    titleTextStyle_ = copied(style);
    // Same pattern as setTitle: stored only, when reached from inside another title update.
    if (inTitleUpdate_)
        return;
    {
        CPTFlagGuard updating(inTitleUpdate_, true);
        setAttributedTitle(std::nullopt);
    }
    const auto& axisTitle = this->axisTitle();
    // The style is applied and the title moved only when its content is a CPTTextLayer.
    if (axisTitle)
        if (auto* text = dynamic_cast<CPTTextLayer*>(axisTitle->contentLayer().get())) {
            text->setTextStyle(titleTextStyle_);
            updateAxisTitle();
        }
}

void CPTAxis::setAttributedTitle(const std::optional<gfx::RichText>& title) {
    // Nullopt over nullopt is a no-op, but any new rich text is stored even if equal to the old.
    if (!title && !attributedTitle_)
        return;
    attributedTitle_ = title;
    if (inTitleUpdate_)
        return;
    // The guard keeps inTitleUpdate_ set for the rest of the call. The nested setTitleTextStyle
    // and setTitle then only store their values and return, without clearing attributedTitle_
    // again.
    CPTFlagGuard updating(inTitleUpdate_, true);
    if (attributedTitle_) {
        // The plain style is taken from the first character's attributes, so mixed formatting
        // further on does not reach titleTextStyle_.
        setTitleTextStyle(
            CPTTextStyle::textStyleWithAttributes(attributesOfFirstCharacter(*attributedTitle_)));
        setTitle(attributedTitle_->plainText());
        const auto& axisTitle = this->axisTitle();
        if (axisTitle)
            if (auto* text = dynamic_cast<CPTTextLayer*>(axisTitle->contentLayer().get())) {
                text->setAttributedText(attributedTitle_);
                updateAxisTitle();
            }
    } else {
        // Clearing leaves the title style null, not the default it had after construction.
        setTitleTextStyle(nullptr);
        setTitle(std::nullopt);
        setAxisTitle(nullptr);
    }
}

void CPTAxis::setTitleOffset(CGFloat offset) {
    if (offset == titleOffset_)
        return;
    // The offset is pushed into the existing title too, since a title built later copies
    // titleOffset_ in setAxisTitle.
    titleOffset_ = offset;
    if (const auto& title = axisTitle())
        title->setOffset(offset);
    updateAxisTitle();
}

void CPTAxis::setTitleRotation(CGFloat rotation) {
    // NaN never equals itself, so the isnan test keeps setting NaN over NaN from repositioning the
    // title.
    if (rotation == titleRotation_ || (std::isnan(rotation) && std::isnan(titleRotation_)))
        return;
    titleRotation_ = rotation;
    if (const auto& title = axisTitle())
        title->setRotation(rotation);
    updateAxisTitle();
}

void CPTAxis::setTitleDirection(CPTSign direction) {
    if (direction == titleDirection_)
        return;
    titleDirection_ = direction;
    updateAxisTitle();
}

Value CPTAxis::titleLocation() const {
    // A stored NaN means no location was set, and the default location is used instead. Any other
    // value, a non-number included, is returned as is.
    if (titleLocation_.isNumber() && std::isnan(titleLocation_.toDouble()))
        return defaultTitleLocation();
    return titleLocation_;
}

void CPTAxis::setTitleLocation(const Value& location) {
    if (sameNumber(titleLocation_, location))
        return;
    titleLocation_ = location;
    updateAxisTitle();
}

const std::shared_ptr<CPTAxisTitle>& CPTAxis::axisTitle() const {
    // Built lazily. Rich text wins over the plain title, and with neither the null member is
    // returned.
    if (axisTitle_)
        return axisTitle_;
    std::shared_ptr<CPTAxisTitle> built;
    if (attributedTitle_)
        built = CPTAxisTitle::titleWithContentLayer(std::make_shared<CPTTextLayer>(*attributedTitle_));
    else if (title_)
        built = std::make_shared<CPTAxisTitle>(title_, titleTextStyle_);
    if (!built)
        return axisTitle_;
    // A new title takes the current rotation here and the current offset in setAxisTitle.
    built->setRotation(titleRotation_);
    // Building the title on first read is part of reading it.
    const_cast<CPTAxis*>(this)->setAxisTitle(built);
    return axisTitle_;
}

void CPTAxis::setAxisTitle(const std::shared_ptr<CPTAxisTitle>& title) {
    // Compared by pointer. The old content layer leaves its group before the new title is stored,
    // so the two are never both in the group.
    if (title == axisTitle_)
        return;
    if (axisTitle_ && axisTitle_->contentLayer())
        axisTitle_->contentLayer()->removeFromSuperlayer();
    axisTitle_ = title;
    // The plot area refreshes its title layers before the new one is inserted at this axis's
    // index.
    if (plotArea_)
        plotArea_->updateAxisSetLayersForType(CPTPlotAreaLayerTypeAxisTitles);
    if (!axisTitle_)
        return;
    axisTitle_->setOffset(titleOffset_);
    const auto& layer = axisTitle_->contentLayer();
    if (!layer)
        return;
    if (plotArea_ && plotArea_->axisTitleGroup())
        plotArea_->axisTitleGroup()->insertSublayerAtIndex(
            layer, plotArea_->sublayerIndexForAxis(this, CPTPlotAreaLayerTypeAxisTitles));
    // Positioned at once, so a newly set title shows in place without waiting for layout.
    updateAxisTitle();
}

void CPTAxis::updateAxisTitle() {
    const auto& title = axisTitle_;
    if (!title)
        return;
    // A title direction of none follows the tick direction. The title is placed at the view point
    // of titleLocation(), with the coordinate other than this axis's own passed in.
    const CPTSign direction = titleDirection_ == CPTSignNone ? tickDirection_ : titleDirection_;
    title->positionRelativeToViewPoint(viewPointForCoordinateValue(titleLocation()),
                                       CPTOtherCoordinate(coordinate_), direction);
}

// --- links

void CPTAxis::detachLayers() {
    // The layers leave their groups, but the axis keeps its references, so setPlotArea can put
    // them back later.
    for (const auto* own : {&minorGridLines_, &majorGridLines_})
        if (*own)
            (*own)->removeFromSuperlayer();
    removeLabelLayers(axisLabels_);
    removeLabelLayers(minorTickAxisLabels_);
    if (axisTitle_ && axisTitle_->contentLayer())
        axisTitle_->contentLayer()->removeFromSuperlayer();
}

void CPTAxis::setPlotArea(CPTPlotArea* plotArea) {
    if (plotArea == plotArea_)
        return;
    // plotArea_ is a raw pointer the axis does not own. Unlinking takes every layer of this axis
    // out of the old plot area's groups.
    plotArea_ = plotArea;
    if (!plotArea_) {
        detachLayers();
        return;
    }
    // For each kind the plot area first refreshes its layers of that type, then this axis's layer
    // goes in at its index: minor grid lines, major grid lines, labels, then title.
    plotArea_->updateAxisSetLayersForType(CPTPlotAreaLayerTypeMinorGridLines);
    if (minorGridLines_ && plotArea_->minorGridLineGroup())
        plotArea_->minorGridLineGroup()->insertSublayerAtIndex(
            minorGridLines_, plotArea_->sublayerIndexForAxis(this, CPTPlotAreaLayerTypeMinorGridLines));
    plotArea_->updateAxisSetLayersForType(CPTPlotAreaLayerTypeMajorGridLines);
    if (majorGridLines_ && plotArea_->majorGridLineGroup())
        plotArea_->majorGridLineGroup()->insertSublayerAtIndex(
            majorGridLines_, plotArea_->sublayerIndexForAxis(this, CPTPlotAreaLayerTypeMajorGridLines));
    plotArea_->updateAxisSetLayersForType(CPTPlotAreaLayerTypeAxisLabels);
    insertLabelLayers(axisLabels_);
    insertLabelLayers(minorTickAxisLabels_);
    plotArea_->updateAxisSetLayersForType(CPTPlotAreaLayerTypeAxisTitles);
    if (axisTitle_ && axisTitle_->contentLayer() && plotArea_->axisTitleGroup())
        plotArea_->axisTitleGroup()->insertSublayerAtIndex(
            axisTitle_->contentLayer(),
            plotArea_->sublayerIndexForAxis(this, CPTPlotAreaLayerTypeAxisTitles));
}

// --- relabel marking and layout

void CPTAxis::setNeedsRelabel(bool value) {
    // Only a change sets the flag. Asking again while a relabel is pending does nothing, and
    // clearing the flag marks nothing for redraw.
    if (value == needsRelabel_)
        return;
    needsRelabel_ = value;
    if (!value)
        return;
    // The axis and both grid-line kinds redraw, since ticks and lines both depend on the relabel.
    setNeedsDisplay();
    majorGridLinesNeedDisplay();
    minorGridLinesNeedDisplay();
}

void CPTAxis::layoutSublayers() {
    // A pending relabel is run in full. Otherwise the existing labels are only repositioned; the
    // title is placed in both cases.
    if (needsRelabel_) {
        relabel();
    } else {
        updateMajorTickLabels();
        updateMinorTickLabels();
    }
    updateAxisTitle();
}

void CPTAxis::setHidden(bool hidden) {
    // Hiding or showing the axis marks a relabel as well as the layer change.
    if (hidden == isHidden())
        return;
    CPTLayer::setHidden(hidden);
    setNeedsRelabel();
}

bool CPTAxis::needsDisplayForKey(std::string_view key) const {
    static constexpr std::array<std::string_view, 6> keys = {"titleOffset",   "titleRotation",
                                                             "labelOffset",   "minorTickLabelOffset",
                                                             "labelRotation", "minorTickLabelRotation"};
    // A change to any of these six keys makes the layer redisplay; all other keys go to the base
    // rule.
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
        return true;
    return CPTLayer::needsDisplayForKey(key);
}

Value CPTAxis::defaultTitleLocation() const {
    // The base default is NaN itself, so titleLocation() returns NaN unless this method is
    // overridden.
    return Value(std::numeric_limits<double>::quiet_NaN());
}

CGPoint CPTAxis::viewPointForCoordinateValue(const Value&) {
    // The base ignores its argument and returns the zero point, so a title positioned through the
    // base sits there.
    return CGPoint{};
}
