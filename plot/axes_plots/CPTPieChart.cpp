// The pie chart: settings, the slice values with their derived fractions, fills and offsets, the
// angles of the slices, drawing with the overlay, labels around the rim, legend entries and the hit
// tests by angle.
#include "plot/axes_plots/CPTPieChart.h"

#include "platform/foundation/NotificationCenter.h"
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTDrawingUtilities.h"
#include "plot/foundation/CPTUtilities.h"
#include "plot/graph/CPTDefinitions.h"
#include "plot/graph/CPTGuards.h"
#include "plot/graph/CPTLegend.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotLists.h"
#include "plot/graph/CPTPlotSpace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

using foundation::Value;

namespace {

// One full turn in radians; angles are wrapped by it and turned into fractions of a turn by
// dividing by it.
constexpr double kTwoPi = 2 * std::numbers::pi;

// A finite, non-negative value makes a slice; anything else is a missing one.
bool isSliceValue(double v) {
    // Zero passes, so a zero value still takes a place in the order with a fraction of 0, while
    // NaN, infinities and negatives are left out of the sum.
    return std::isfinite(v) && v >= 0;
}

// The decimal form applies the same rule: a NaN decimal or one below zero is no slice.
bool isSliceValue(NSDecimal v) {
    return !v.isNaN() && !CPTDecimalIsLess(v, NSDecimal::fromInt64(0));
}

} // namespace

// The start angle of pi/2 puts the first slice edge straight up; the NaN end angle means the
// slices share a full circle.
CPTPieChart::CPTPieChart(const CGRect& frame)
    : CPTPlot(frame), startAngle_(std::numbers::pi / 2), endAngle_(NAN) {
    // For a 200 by 100 frame this gives 0.8 * 100 / 2 = 40 points.
    pieRadius_ = 0.8 * std::min(frame.size.width, frame.size.height) / 2;
    // A NaN or infinite frame size would give a non-finite radius, so it falls back to 0 before
    // the absolute value is taken.
    if (!std::isfinite(pieRadius_))
        pieRadius_ = 0;
    pieRadius_ = std::fabs(pieRadius_);
    // Labels sit 10 points beyond the rim and show the raw slice value by default.
    setLabelOffset(10.0);
    setLabelField(CPTPieChartFieldSliceWidth);
}

std::shared_ptr<CPTColor> CPTPieChart::defaultPieSliceColorForIndex(std::uint64_t idx) {
    static constexpr std::array<std::array<double, 3>, 10> table{{{1.0, 0.0, 0.0},
                                                                  {0.0, 1.0, 0.0},
                                                                  {0.0, 0.0, 1.0},
                                                                  {1.0, 1.0, 0.0},
                                                                  {0.25, 0.5, 0.25},
                                                                  {1.0, 0.0, 1.0},
                                                                  {0.5, 0.5, 0.5},
                                                                  {0.25, 0.5, 0.0},
                                                                  {0.25, 0.25, 0.25},
                                                                  {0.0, 1.0, 1.0}}};
    // Index 23 picks row 3 in round 2, so each component is raised by 0.2 and clamped at 1.0; from
    // index 100 on, every component is 1.0.
    const auto& row = table[idx % 10];
    const auto round = idx / 10; // each further round of ten colours is a tenth lighter
    const double lift = 0.1 * double(round);
    auto component = [&](double c) { return std::min(1.0, c + lift); };
    return CPTColor::colorWithComponentRed(component(row[0]), component(row[1]), component(row[2]), 1.0);
}

std::shared_ptr<CPTPieChartDataSource> CPTPieChart::pieDataSource() const {
    // A data source of another type casts to null, so the pie-specific questions are skipped while
    // slice values still come through the base plot.
    return std::dynamic_pointer_cast<CPTPieChartDataSource>(dataSource());
}

void CPTPieChart::postLegendRedraw() {
    // The chart itself is the notification's object, so legends can tell which plot asks for the
    // redraw.
    foundation::NotificationCenter::defaultCenter().post(CPTLegendNeedsRedrawForPlotNotification,
                                                         static_cast<const void*>(this));
}

void CPTPieChart::postLegendReload() {
    foundation::NotificationCenter::defaultCenter().post(CPTLegendNeedsReloadEntriesForPlotNotification,
                                                         static_cast<const void*>(this));
}

// --- settings

void CPTPieChart::setPieRadius(CGFloat radius) {
    // The absolute value is taken before the comparison, so setting -40 after 40 changes nothing
    // and triggers no redraw.
    radius = std::fabs(radius);
    if (radius == pieRadius_)
        return;
    pieRadius_ = radius;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

// Labels are placed from the outer radius only, so a change here redraws without moving them.
void CPTPieChart::setPieInnerRadius(CGFloat radius) {
    radius = std::fabs(radius);
    if (radius == pieInnerRadius_)
        return;
    pieInnerRadius_ = radius;
    setNeedsDisplay();
}

void CPTPieChart::setStartAngle(CGFloat angle) {
    if (angle == startAngle_)
        return;
    startAngle_ = angle;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CPTPieChart::setEndAngle(CGFloat angle) {
    // NaN never equals itself, so without the second test setting NaN over NaN would redraw and
    // relabel each time.
    if (angle == endAngle_ || (std::isnan(angle) && std::isnan(endAngle_)))
        return;
    endAngle_ = angle;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CPTPieChart::setSliceDirection(CPTPieDirection direction) {
    if (direction == sliceDirection_)
        return;
    sliceDirection_ = direction;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CPTPieChart::setCenterAnchor(CGPoint anchor) {
    if (anchor == centerAnchor_)
        return;
    centerAnchor_ = anchor;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CPTPieChart::setBorderLineStyle(const std::shared_ptr<CPTLineStyle>& style) {
    if (style == borderLineStyle_)
        return;
    // The stored style is a copy, so later edits to the caller's object do not reach the chart;
    // the legend redraws because its swatches are stroked with this style.
    borderLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CPTPieChart::setLabelRotationRelativeToRadius(bool value) {
    if (value == labelRotationRelativeToRadius_)
        return;
    labelRotationRelativeToRadius_ = value;
    repositionAllLabelAnnotations();
}

void CPTPieChart::setLabelRotation(CGFloat rotation) {
    // The stored rotation lives in the base plot, which is asked for the old value.
    if (rotation == labelRotation())
        return;
    CPTPlot::setLabelRotation(rotation);
    // Only labels that follow the radius use the rotation in positionLabelAnnotation, so other
    // labels need no new placement here.
    if (labelRotationRelativeToRadius_)
        repositionAllLabelAnnotations();
}

// --- whole arrays

Value::Array CPTPieChart::sliceWidths() const {
    auto data = cachedNumbersForField(CPTPieChartFieldSliceWidth);
    // With nothing cached the answer is an empty array rather than null.
    return data ? data->sampleArray() : Value::Array();
}

void CPTPieChart::setSliceWidths(const std::optional<Value::Array>& widths) {
    // A nullopt clears the field with an empty Value; either way the derived fractions are rebuilt
    // from the new values.
    cacheNumbers(widths ? CPTPlotNumbers(Value(*widths)) : CPTPlotNumbers(Value()),
                 CPTPieChartFieldSliceWidth);
    updateNormalizedData();
}

CPTPlotObjectList CPTPieChart::sliceFills() const {
    const CPTPlotObjectList* list = cachedArrayForKey(CPTPieChartBindingPieSliceFills);
    // An uncached list reads as empty.
    return list ? *list : CPTPlotObjectList();
}

void CPTPieChart::setSliceFills(const CPTPlotObjectList& fills) {
    cacheArray(fills, CPTPieChartBindingPieSliceFills);
    setNeedsDisplay();
}

CPTPlotObjectList CPTPieChart::sliceRadialOffsets() const {
    const CPTPlotObjectList* list = cachedArrayForKey(CPTPieChartBindingPieSliceRadialOffsets);
    return list ? *list : CPTPlotObjectList();
}

void CPTPieChart::setSliceRadialOffsets(const CPTPlotObjectList& offsets) {
    cacheArray(offsets, CPTPieChartBindingPieSliceRadialOffsets);
    setNeedsDisplay();
    setNeedsLayout();
}

// --- reloading

void CPTPieChart::reloadData() {
    // The record count may have changed, so the legend rebuilds its entries rather than only
    // redrawing.
    CPTPlot::reloadData();
    postLegendReload();
}

void CPTPieChart::reloadDataInIndexRange(NSRange indexRange) {
    CPTPlot::reloadDataInIndexRange(indexRange);
    // Fills and offsets are reloaded for the same range as the values so the three stay aligned by
    // record.
    reloadSliceFillsInIndexRange(indexRange);
    reloadRadialOffsetsInIndexRange(indexRange);
    auto source = pieDataSource();
    // The range's first record serves as a probe: when the source gives it a legend title, the
    // legend redraws.
    if (source && indexRange.length > 0 && source->legendTitleForPieChart(*this, indexRange.location))
        postLegendRedraw();
}

void CPTPieChart::insertDataAtIndex(std::uint64_t idx, std::uint64_t numberOfRecords) {
    CPTPlot::insertDataAtIndex(idx, numberOfRecords);
    postLegendReload();
}

void CPTPieChart::deleteDataInIndexRange(NSRange indexRange) {
    CPTPlot::deleteDataInIndexRange(indexRange);
    // Deleting shifts every later fraction, so the normalised and cumulative fields are rebuilt
    // after the base plot drops the records.
    updateNormalizedData();
    postLegendReload();
}

void CPTPieChart::reloadPlotDataInIndexRange(NSRange indexRange) {
    // When the bulk load for all fields does not answer, the slice values are asked of the data
    // source alone and written at the range's start; with no data source the field is cleared.
    if (!loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(indexRange)) {
        if (dataSource())
            cacheNumbers(numbersFromDataSourceForField(CPTPieChartFieldSliceWidth, indexRange),
                         CPTPieChartFieldSliceWidth, indexRange.location);
        else
            cacheNumbers(Value(), CPTPieChartFieldSliceWidth);
    }
    // Runs on every path, so the derived fields never lag behind the values.
    updateNormalizedData();
}

void CPTPieChart::reloadSliceFills() {
    // Covers every cached record.
    reloadSliceFillsInIndexRange(NSMakeRange(0, cachedDataCount()));
}

void CPTPieChart::reloadSliceFillsInIndexRange(NSRange indexRange) {
    auto source = pieDataSource();
    // answered is false without a pie data source, and then the legend is left alone; the chart
    // redraws in every case.
    const bool answered =
        source && CPTReloadPlotObjectList(
                      *this, indexRange, CPTPieChartBindingPieSliceFills,
                      [&](NSRange r) { return source->sliceFillsForPieChart(*this, r); },
                      [&](std::uint64_t i) { return source->sliceFillForPieChart(*this, i); });
    if (answered)
        postLegendRedraw();
    setNeedsDisplay();
}

void CPTPieChart::reloadRadialOffsets() {
    reloadRadialOffsetsInIndexRange(NSMakeRange(0, cachedDataCount()));
}

void CPTPieChart::reloadRadialOffsetsInIndexRange(NSRange indexRange) {
    if (auto source = pieDataSource())
        CPTReloadPlotList(
            *this, indexRange, CPTPieChartBindingPieSliceRadialOffsets,
            [&](NSRange r) -> std::optional<CPTPlotObjectList> {
                auto offsets = source->radialOffsetsForPieChart(*this, r);
                if (!offsets)
                    return std::nullopt;
                CPTPlotObjectList list;
                for (CGFloat d : *offsets)
                    list.emplace_back(Value(d));
                return list;
            },
            [&](std::uint64_t i) -> std::optional<CPTPlotObject> {
                auto offset = source->radialOffsetForPieChart(*this, i);
                return offset ? std::optional(CPTPlotObject(Value(*offset))) : std::nullopt;
            });
    setNeedsDisplay();
}

void CPTPieChart::updateNormalizedData() {
    // The stored count: reading it must not start a reload in the middle of one.
    auto values = cachedNumbersForField(CPTPieChartFieldSliceWidth);
    const std::uint64_t n = values ? values->numberOfSamples() : 0;
    // No records clears both derived fields, and later reads of a fraction come back missing.
    if (n == 0) {
        cacheNumbers(Value(), CPTPieChartFieldSliceWidthNormalized);
        cacheNumbers(Value(), CPTPieChartFieldSliceWidthSum);
    } else if (doublePrecisionCache()) {
        // For values 1, NaN and 3 the sum is 4, giving fractions 0.25, NaN, 0.75 and cumulative
        // values 0.25, 0.25, 1.0: a skipped record keeps the running total it reached.
        double sum = 0;
        for (std::uint64_t i = 0; i < n; ++i)
            if (const double v = cachedDoubleForField(CPTPieChartFieldSliceWidth, i); isSliceValue(v))
                sum += v;
        // The raw buffers hold n doubles each; value i is copied into the byte offset i *
        // sizeof(double).
        CPTNumericData::Bytes normalized(n * sizeof(double)), cumulative(n * sizeof(double));
        double running = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            const double v = cachedDoubleForField(CPTPieChartFieldSliceWidth, i);
            double fraction = NAN, upTo = NAN;
            // A zero sum, from all-zero or all-missing values, leaves both fractions NaN for every
            // record, so no slice is drawn.
            if (sum > 0) {
                if (isSliceValue(v)) {
                    fraction = v / sum;
                    running += v;
                }
                upTo = running / sum;
            }
            std::memcpy(normalized.data() + i * sizeof(double), &fraction, sizeof(double));
            std::memcpy(cumulative.data() + i * sizeof(double), &upTo, sizeof(double));
        }
        cacheNumbers(CPTMutableNumericData::numericDataWithData(std::move(normalized), doubleDataType()),
                     CPTPieChartFieldSliceWidthNormalized);
        cacheNumbers(CPTMutableNumericData::numericDataWithData(std::move(cumulative), doubleDataType()),
                     CPTPieChartFieldSliceWidthSum);
    } else {
        // The decimal path repeats the double path with decimal arithmetic and builds the fields
        // from Value arrays instead of raw bytes.
        const NSDecimal zero = NSDecimal::fromInt64(0);
        NSDecimal sum = zero;
        for (std::uint64_t i = 0; i < n; ++i)
            if (const NSDecimal v = cachedDecimalForField(CPTPieChartFieldSliceWidth, i); isSliceValue(v))
                sum = CPTDecimalPlus(sum, v);
        // The decimal form of sum > 0, which guards every division below.
        const bool anything = CPTDecimalIsLess(zero, sum);
        Value::Array normalized, cumulative;
        normalized.reserve(n);
        cumulative.reserve(n);
        NSDecimal running = zero;
        for (std::uint64_t i = 0; i < n; ++i) {
            const NSDecimal v = cachedDecimalForField(CPTPieChartFieldSliceWidth, i);
            NSDecimal fraction = CPTDecimalNotANumber(), upTo = CPTDecimalNotANumber();
            if (anything) {
                if (isSliceValue(v)) {
                    fraction = CPTDecimalDividedBy(v, sum);
                    running = CPTDecimalPlus(running, v);
                }
                upTo = CPTDecimalDividedBy(running, sum);
            }
            normalized.emplace_back(fraction);
            cumulative.emplace_back(upTo);
        }
        cacheNumbers(CPTMutableNumericData::numericDataWithArray(normalized, decimalDataType()),
                     CPTPieChartFieldSliceWidthNormalized);
        cacheNumbers(CPTMutableNumericData::numericDataWithArray(cumulative, decimalDataType()),
                     CPTPieChartFieldSliceWidthSum);
    }
    auto source = dataSource();
    // The relabelled range comes from the data source's record count, not the cache, and is empty
    // without a source.
    relabelIndexRange(NSMakeRange(0, source ? source->numberOfRecordsForPlot(*this) : 0));
}

CGFloat CPTPieChart::normalizedValue(std::uint64_t idx) const {
    // The fraction is read as a double whichever precision the cache holds; NaN marks a missing
    // slice.
    return cachedDoubleForField(CPTPieChartFieldSliceWidthNormalized, idx);
}

// --- geometry

CGFloat CPTPieChart::radiansForPieSliceValue(CGFloat pieSliceValue) const {
    // The span is a full turn when no end angle is set; counter-clockwise it is |e - s|, clockwise
    // the remainder 2pi - |e - s|.
    const CGFloat s = startAngle_, e = endAngle_;
    CGFloat a;
    switch (sliceDirection_) {
    case CPTPieDirectionCounterClockwise:
        // Start pi/2 with no end angle and cumulative 0.25: pi/2 + 0.25 * 2pi = pi.
        a = s + pieSliceValue * (std::isnan(e) ? kTwoPi : std::fabs(e - s));
        break;
    case CPTPieDirectionClockwise:
        // Clockwise with s = pi/2 and e = 0 the span is 3pi/2, so cumulative 0.5 gives pi/2 -
        // 3pi/4 = -pi/4.
        a = s - pieSliceValue * (std::isnan(e) ? kTwoPi : kTwoPi - std::fabs(e - s));
        break;
    default:
        // Any other direction puts every edge at the start angle, so all slices have zero width.
        a = s;
        break;
    }
    // Wrapping happens only when an end angle is set; fmod keeps the sign, so the result can be
    // negative.
    return std::isnan(e) ? a : std::fmod(a, kTwoPi);
}

bool CPTPieChart::centerPoint(CGPoint& center) const {
    CPTPlotArea* area = plotArea();
    if (!area)
        return false;
    const CGRect b = area->bounds();
    // Bounds (0, 0, 300, 200) with anchor (0.5, 0.5) give (150, 100) in the plot area's
    // coordinates.
    const CGPoint p{b.origin.x + b.size.width * centerAnchor_.x,
                    b.origin.y + b.size.height * centerAnchor_.y};
    center = convertPointFromLayer(p, area);
    return true;
}

void CPTPieChart::addSliceToPath(gfx::Path& path, CGPoint center, CGFloat startingAngle,
                                 CGFloat finishingAngle, CGFloat width) const {
    const CGFloat R = pieRadius_, r = pieInnerRadius_;
    const bool clockwise = sliceDirection_ == CPTPieDirectionClockwise;
    // For a ring the outer arc runs in the slice direction and the inner arc returns the opposite
    // way, so closing the subpath gives a band segment.
    if (r > 0) {
        // A lone slice of fraction 1 or more becomes a full ring, since arcs from an angle to the
        // same angle would draw nothing.
        if (width >= 1.0)
            finishingAngle = startingAngle + kTwoPi;
        path.addArc(center, R, startingAngle, finishingAngle, clockwise);
        path.addArc(center, r, finishingAngle, startingAngle, !clockwise);
    } else if (width >= 1.0) {
        // A lone full slice without a hole is the whole disc, with no edge line from the centre.
        path.addEllipse(CGRect(center.x - R, center.y - R, 2 * R, 2 * R));
    } else {
        // A wedge starts at the centre, so closing the subpath draws its second straight edge.
        path.moveTo(center);
        path.addArc(center, R, startingAngle, finishingAngle, clockwise);
    }
    path.closeSubpath();
}

std::shared_ptr<CPTFill> CPTPieChart::sliceFillForIndex(std::uint64_t idx) const {
    auto entry = cachedValueForKey(CPTPieChartBindingPieSliceFills, idx);
    // A nil marker, or an entry that is not a fill, falls through to the default colour for the
    // index.
    if (entry && !entry->isNilData())
        if (auto fill = entry->object<CPTFill>())
            return fill;
    return CPTFill::fillWithColor(defaultPieSliceColorForIndex(idx));
}

CGFloat CPTPieChart::radialOffsetForIndex(std::uint64_t idx) const {
    auto entry = cachedValueForKey(CPTPieChartBindingPieSliceRadialOffsets, idx);
    // A missing, non-numeric or non-finite offset counts as 0, which leaves the slice at the
    // centre.
    if (!entry || !entry->value() || !entry->value()->isNumber())
        return 0;
    const double d = entry->value()->toDouble();
    return std::isfinite(d) ? d : 0;
}

CGFloat CPTPieChart::normalizedPosition(CGFloat rawPosition) {
    // Radians become turns: 5pi gives 0.5, and -pi/2 gives -0.25, which is raised to 0.75.
    CGFloat t = std::fmod(rawPosition / kTwoPi, 1.0);
    if (t < 0)
        t += 1.0;
    // A tiny negative fraction rounds up to a whole turn.
    return t >= 1.0 ? 0.0 : t;
}

bool CPTPieChart::angleBetween(CGFloat touchedAngle, CGFloat startingAngle, CGFloat endingAngle) const {
    switch (sliceDirection_) {
    case CPTPieDirectionCounterClockwise:
        // The second test covers a span that runs past a whole turn: from 0.9 to 1.1, the position
        // 0.05 counts because 1.05 <= 1.1.
        return (touchedAngle >= startingAngle && touchedAngle <= endingAngle) ||
               (endingAngle > 1.0 && touchedAngle + 1.0 <= endingAngle);
    case CPTPieDirectionClockwise:
        // Clockwise mirrors it: from 0.1 down to -0.1, the position 0.95 counts because 0.95 - 1
        // >= -0.1.
        return (touchedAngle <= startingAngle && touchedAngle >= endingAngle) ||
               (endingAngle < 0 && touchedAngle - 1.0 >= endingAngle);
    default:
        return false;
    }
}

// Spans here are the plain fractions of a full turn; the end angle does not scale them as it does
// in the hit test.
std::uint64_t CPTPieChart::pieSliceIndexAtAngle(CGFloat angle) {
    const std::uint64_t n = cachedDataCount();
    const CGFloat theta = normalizedPosition(angle);
    if (std::isnan(theta))
        return foundation::notFound;
    // Walks in turns from the start angle, skipping missing slices, and returns the first span
    // holding the angle.
    CGFloat t = normalizedPosition(startAngle_);
    for (std::uint64_t i = 0; i < n; ++i) {
        const CGFloat v = normalizedValue(i);
        if (std::isnan(v))
            continue;
        const CGFloat t1 = sliceDirection_ == CPTPieDirectionClockwise ? t - v : t + v;
        if (angleBetween(theta, t, t1))
            return i;
        t = t1;
    }
    return foundation::notFound;
}

CGFloat CPTPieChart::medianAngleForPieSliceIndex(std::uint64_t idx) {
    const std::uint64_t n = cachedDataCount();
    CGFloat f = 0;
    // Earlier valid fractions add up to the slice's start; a missing slice, or an index at or past
    // the count, ends with NaN.
    for (std::uint64_t i = 0; i < n && i <= idx; ++i) {
        const CGFloat v = normalizedValue(i);
        if (std::isnan(v))
            continue;
        if (i == idx)
            return (radiansForPieSliceValue(f) + radiansForPieSliceValue(f + v)) / 2;
        f += v;
    }
    return NAN;
}

// --- labels

void CPTPieChart::positionLabelAnnotation(CPTPlotSpaceAnnotation& label, std::uint64_t idx) {
    const std::shared_ptr<CPTLayer>& content = label.contentLayer();
    CPTPlotArea* area = plotArea();
    auto space = plotSpace();
    // Without content, plot area or plot space, the label loses its anchor and offset.
    if (!content || !area || !space) {
        label.setAnchorPlotPoint(std::nullopt);
        label.setDisplacement({0, 0});
        return;
    }
    const CGRect b = area->bounds();
    const CGPoint centerInArea{b.origin.x + b.size.width * centerAnchor_.x,
                               b.origin.y + b.size.height * centerAnchor_.y};
    std::array<double, 2> anchor{};
    // The centre is converted to plot coordinates, so the anchor follows the pie's centre in data
    // space.
    space->doublePrecisionPlotPoint(std::span<double>(anchor), centerInArea);
    label.setAnchorPlotPoint(std::vector<Value>{Value(anchor[0]), Value(anchor[1])});

    const CGFloat v = normalizedValue(idx);
    // The label hides for a missing slice, a hidden chart or a non-finite radius; its anchor is
    // still set above.
    const bool shown = !std::isnan(v) && !isHidden() && std::isfinite(pieRadius_);
    content->setHidden(!shown);
    if (!shown)
        return;
    // The previous record's cumulative value is where this slice begins; for fractions 0.25 and
    // 0.75, slice 1 starts at 0.25 and its label sits at 0.25 + 0.375 = 0.625.
    const CGFloat previous = idx > 0 ? cachedDoubleForField(CPTPieChartFieldSliceWidthSum, idx - 1) : 0;
    const CGFloat p = std::isnan(previous) ? 0 : previous;
    // An exploded slice pushes its label out by the same offset.
    const CGFloat distance = radialOffsetForIndex(idx) + pieRadius_ + labelOffset();
    const CGFloat angle = radiansForPieSliceValue(p + v / 2);
    label.setDisplacement({distance * std::cos(angle), distance * std::sin(angle)});
    if (labelRotationRelativeToRadius_) {
        CGFloat t = normalizedPosition(angle + labelRotation());
        // A label on the left half is turned half a turn back, so at angle pi (0.5 of a turn) the
        // rotation becomes 0 and the text is not upside down.
        if (t > 0.25 && t < 0.75)
            t -= 0.5;
        label.setRotation(t * kTwoPi);
    }
}

// --- legend

std::uint64_t CPTPieChart::numberOfLegendEntries() {
    // The data are reloaded first when needed, so the count is current; each cached record gets an
    // entry, missing slices included.
    reloadDataIfNeeded();
    return cachedDataCount();
}

std::optional<std::string> CPTPieChart::titleForLegendEntryAtIndex(std::uint64_t idx) {
    if (auto source = pieDataSource())
        if (auto title = source->legendTitleForPieChart(*this, idx))
            return title;
    return CPTPlot::titleForLegendEntryAtIndex(idx);
}

std::optional<gfx::RichText> CPTPieChart::attributedTitleForLegendEntryAtIndex(std::uint64_t idx) {
    if (auto source = pieDataSource())
        if (auto title = source->attributedLegendTitleForPieChart(*this, idx))
            return title;
    return CPTPlot::attributedTitleForLegendEntryAtIndex(idx);
}

void CPTPieChart::drawSwatchForLegend(CPTLegend& legend, std::uint64_t idx, CGRect rect,
                                      gfx::Context& context) {
    CPTPlot::drawSwatchForLegend(legend, idx, rect, context);
    // The base plot's swatch is drawn first; the slice fill and border are added only when
    // decoration is enabled.
    if (!drawLegendSwatchDecoration())
        return;
    auto fill = sliceFillForIndex(idx);
    const CGFloat radius = legend.swatchCornerRadius();
    if (fill) {
        context.beginPath();
        CPTContextAddRoundedRect(context, CPTRectAlignedToPixelEdge(context, rect), radius);
        fill->fillPathInContext(context);
    }
    if (borderLineStyle_) {
        borderLineStyle_->setLineStyleInContext(context);
        context.beginPath();
        // The border rect is aligned for the line's width, not for pixel edges as the fill's rect
        // is.
        CPTContextAddRoundedRect(context, CPTRectAlignedForLineStyle(context, borderLineStyle_.get(), rect),
                                 radius);
        borderLineStyle_->strokePathInContext(context);
    }
}

// --- hit test

std::uint64_t CPTPieChart::dataIndexFromInteractionPoint(CGPoint point) {
    CPTPlotArea* area = plotArea();
    if (!graph() || !area)
        return foundation::notFound;
    const std::uint64_t n = cachedDataCount();
    if (n == 0)
        return foundation::notFound;
    // The point arrives in the plot area's coordinates; the slices are measured in the chart's.
    const CGPoint p = convertPointFromLayer(point, area);
    CGPoint c;
    if (!centerPoint(c))
        return foundation::notFound;
    const CGFloat dx = p.x - c.x, dy = p.y - c.y;
    // Squared distances avoid a square root; they are compared with the squared radii below.
    const CGFloat d2 = dx * dx + dy * dy;
    const CGFloat theta = normalizedPosition(std::atan2(dy, dx));
    const CGFloat s = startAngle_, e = endAngle_;
    CGFloat k;
    switch (sliceDirection_) {
    case CPTPieDirectionCounterClockwise:
        // k stretches fractions to the partial span; counter-clockwise from 0 to pi, k is 2, so a
        // half-value slice covers a quarter turn.
        k = !std::isnan(e) && e != s ? kTwoPi / std::fabs(e - s) : 1.0;
        break;
    case CPTPieDirectionClockwise:
        // Clockwise the span is the remainder of the circle; a gap of exactly a full turn is
        // treated as the full circle.
        k = !std::isnan(e) && std::fabs(e - s) != kTwoPi ? kTwoPi / (kTwoPi - std::fabs(e - s)) : 1.0;
        break;
    default:
        // Any other direction has no slices to hit.
        return foundation::notFound;
    }
    if (!std::isfinite(k) || std::isnan(theta))
        return foundation::notFound;
    const CGFloat R2 = pieRadius_ * pieRadius_, r2 = pieInnerRadius_ * pieInnerRadius_;
    CGFloat t = normalizedPosition(s);
    for (std::uint64_t i = 0; i < n; ++i) {
        const CGFloat v = normalizedValue(i);
        if (std::isnan(v))
            continue;
        // The slice's span in turns, scaled by k to the part of the circle in use.
        const CGFloat t1 = sliceDirection_ == CPTPieDirectionCounterClockwise ? t + v / k : t - v / k;
        CGFloat thetaHere = theta, d2Here = d2;
        if (const CGFloat offset = radialOffsetForIndex(i); offset != 0) {
            // The middle of the span, in turns, times pi is its middle angle in radians, the
            // direction in which the slice is offset.
            const CGFloat m = (t + t1) * std::numbers::pi;
            const CGFloat ox = p.x - (c.x + offset * std::cos(m)), oy = p.y - (c.y + offset * std::sin(m));
            thetaHere = normalizedPosition(std::atan2(oy, ox));
            d2Here = ox * ox + oy * oy;
        }
        // The slice is picked by its angle about the real centre; if the point is not also within
        // that angle about the offset centre, the search ends with no slice rather than trying
        // later ones.
        if (angleBetween(theta, t, t1)) {
            if (!angleBetween(thetaHere, t, t1))
                return foundation::notFound;
            // Both radius bounds are inclusive; with no inner radius, any point up to the rim
            // counts.
            if (d2Here >= r2 && d2Here <= R2)
                return i;
        }
        t = t1;
    }
    return foundation::notFound;
}

// --- drawing

void CPTPieChart::renderAsVectorInContext(gfx::Context& ctx) {
    // Nothing is drawn for a hidden chart, one without a plot area, or one with no records.
    if (isHidden() || !plotArea())
        return;
    const std::uint64_t n = cachedDataCount();
    if (n == 0)
        return;
    CPTPlot::renderAsVectorInContext(ctx);
    // A NaN end angle is allowed, since it means a full circle; only an infinite one stops
    // drawing.
    if (!std::isfinite(pieRadius_) || !std::isfinite(pieInnerRadius_) || !std::isfinite(startAngle_) ||
        std::isinf(endAngle_))
        return;

    // The slices are drawn in one transparency layer; it is optional so it can end before the
    // whole-pie overlay.
    std::optional<CPTTransparencyLayerGuard> layer(std::in_place, ctx);
    CGPoint center;
    // The result is not checked: the plot area was checked above, and only its absence makes
    // centerPoint fail.
    centerPoint(center);
    if (alignsPointsToPixels())
        center = CPTPointAlignedToPixelCenter(ctx, center);
    const std::shared_ptr<CPTLineStyle> border = borderLineStyle_;
    const std::shared_ptr<CPTFill> overlay = overlayFill_;
    bool hasOffsets = false;
    // The scan stops at the first non-zero offset.
    for (std::uint64_t i = 0; i < n && !hasOffsets; ++i)
        hasOffsets = radialOffsetForIndex(i) != 0;
    // Offset slices no longer form one disc, so the overlay is clipped to each slice instead.
    const bool overlayPerSlice = overlay && hasOffsets;
    // The overlay square reaches half the border width past the radius, so it also covers the
    // stroke.
    const CGFloat halfSide = pieRadius_ + (border ? 0.5 * border->lineWidth() : 0);

    // The line style is set before the loop, so each slice's saved state already holds it.
    if (border)
        border->setLineStyleInContext(ctx);
    CGFloat f = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const CGFloat v = normalizedValue(i);
        if (std::isnan(v))
            continue;
        // The per-slice state guard undoes the clip set for the overlay before the next slice.
        CPTGStateGuard state(ctx);
        const CGFloat a0 = radiansForPieSliceValue(f);
        f += v;
        const CGFloat a1 = radiansForPieSliceValue(f);
        CGPoint sliceCenter = center;
        const CGFloat d = radialOffsetForIndex(i);
        if (d != 0) {
            const CGFloat m = (a0 + a1) / 2;
            // With offset 10 and a middle angle of 0, the slice's centre moves 10 points to the
            // right.
            sliceCenter = {center.x + d * std::cos(m), center.y + d * std::sin(m)};
            if (alignsPointsToPixels())
                sliceCenter = CPTPointAlignedToPixelCenter(ctx, sliceCenter);
        }
        gfx::Path slice;
        // A single slice of fraction 1 passes width 1, so it is drawn as a full disc or ring.
        addSliceToPath(slice, sliceCenter, a0, a1, v);
        if (auto fill = sliceFillForIndex(i)) {
            ctx.beginPath();
            ctx.addPath(slice);
            fill->fillPathInContext(ctx);
        }
        if (border) {
            ctx.beginPath();
            ctx.addPath(slice);
            border->strokePathInContext(ctx);
        }
        if (overlayPerSlice) {
            ctx.beginPath();
            ctx.addPath(slice);
            ctx.clip();
            overlay->fillRect(
                CGRect(sliceCenter.x - halfSide, sliceCenter.y - halfSide, 2 * halfSide, 2 * halfSide), ctx);
        }
    }
    // The layer ends here, so the overlay is painted over the finished group.
    layer.reset();

    if (overlay && !hasOffsets) {
        CPTGStateGuard state(ctx);
        // The overlay casts no shadow.
        ctx.setShadow({0, 0}, 0, std::nullopt);
        ctx.beginPath();
        // For a ring the inner circle runs the other way, leaving the hole unpainted.
        if (pieInnerRadius_ > 0) {
            ctx.addArc(center.x, center.y, pieRadius_, 0, kTwoPi, false);
            ctx.addArc(center.x, center.y, pieInnerRadius_, kTwoPi, 0, true);
            ctx.closePath();
        } else {
            ctx.moveToPoint(center.x, center.y);
            ctx.addEllipseInRect(
                CGRect(center.x - pieRadius_, center.y - pieRadius_, 2 * pieRadius_, 2 * pieRadius_));
        }
        overlay->fillPathInContext(ctx);
    }
}

bool CPTPieChart::needsDisplayForKey(std::string_view key) const {
    // Changes to these geometry keys ask for a redraw; every other key is left to the base plot.
    if (key == "pieRadius" || key == "pieInnerRadius" || key == "startAngle" || key == "endAngle" ||
        key == "centerAnchor")
        return true;
    return CPTPlot::needsDisplayForKey(key);
}
