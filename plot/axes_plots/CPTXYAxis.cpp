// Mapping and drawing of the XY axis.
#include "plot/axes_plots/CPTXYAxis.h"

#include "platform/foundation/Log.h"
#include "plot/foundation/CPTConstraints.h"
#include "plot/foundation/CPTException.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineCap.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/graph/CPTGuards.h"
#include "plot/graph/CPTLimitBand.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>

using foundation::Value;

namespace {

// Builds the text of a value for the log message. Decimals and integers keep their exact digits,
// null prints as "(null)", and any other kind goes through CPTFormatGeneral as a double.
std::string numberText(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null:
        return "(null)";
    case Value::Kind::Decimal:
        return value.toDecimal().toString();
    case Value::Kind::Integer:
        return std::to_string(value.toInt64());
    case Value::Kind::Unsigned:
        return std::to_string(value.toUInt64());
    default:
        return CPTFormatGeneral(value.toDouble());
    }
}

// A null value becomes a default NSDecimal rather than being passed to toDecimal.
NSDecimal decimalOrZero(const Value& value) {
    return value.isNull() ? NSDecimal() : value.toDecimal();
}

// Normalises two corners given in any order into a rect with non-negative size. For example,
// (10,50) and (30,20) give origin (10,20) with width 20 and height 30.
gfx::Rect rectBetween(CGPoint a, CGPoint b) {
    return gfx::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// Treats a range as having no usable extent when its location or length decimal is NaN, or its
// location as a double is NaN. The band and grid drawing below rely on this check after
// intersecting ranges.
bool isEmptyRange(const CPTPlotRange& range) {
    return range.locationDecimal().isNaN() || range.lengthDecimal().isNaN() ||
           std::isnan(range.locationDouble());
}

} // namespace

CPTXYAxis::CPTXYAxis(const CGRect& frame) : CPTAxis(frame) {
    setTickDirection(CPTSignNone);
}

void CPTXYAxis::setOrthogonalPosition(const Value& position) {
    // Only an equal non-null position skips the update. Assigning null always stores it and
    // schedules display and layout, even when the current position is already null.
    if (!position.isNull() && !orthogonalPosition_.isNull() && position == orthogonalPosition_)
        return;
    orthogonalPosition_ = position;
    setNeedsDisplay();
    setNeedsLayout();
}

void CPTXYAxis::setAxisConstraints(const std::shared_ptr<CPTConstraints>& constraints) {
    // Skips when the new constraints equal the current ones, or when both are null. Clearing
    // existing constraints with null falls through, so it is stored and triggers a redraw.
    if (axisConstraints_ && axisConstraints_->isEqualToConstraint(constraints.get()))
        return;
    if (!axisConstraints_ && !constraints)
        return;
    axisConstraints_ = constraints;
    setNeedsDisplay();
    setNeedsLayout();
}

void CPTXYAxis::setCoordinate(CPTCoordinate coordinate) {
    // An unchanged coordinate returns before the alignment check, so a deliberately odd alignment
    // is left alone.
    if (coordinate == this->coordinate())
        return;
    // Checked before anything is stored, so a bad coordinate leaves the axis as it was.
    if (coordinate != CPTCoordinateX && coordinate != CPTCoordinateY)
        throw CPTException(NSInvalidArgumentException,
                           "Invalid coordinate: " + std::to_string(static_cast<std::uint64_t>(coordinate)));
    CPTAxis::setCoordinate(coordinate);
    // These range checks depend on the alignment enum's order. Along x, only values from Left to
    // Right are kept; along y, only values from Top to Bottom. Anything else is reset to Center or
    // Middle.
    const CPTAlignment alignment = labelAlignment();
    if (coordinate == CPTCoordinateX) {
        if (alignment > CPTAlignmentRight || alignment < CPTAlignmentLeft)
            setLabelAlignment(CPTAlignmentCenter);
    } else if (alignment < CPTAlignmentTop || alignment > CPTAlignmentBottom) {
        setLabelAlignment(CPTAlignmentMiddle);
    }
}

// Without a plot space, the result is the zero point.
CGPoint CPTXYAxis::plotAreaPoint(NSDecimal value, NSDecimal orthogonal) const {
    const auto& space = plotSpace();
    if (!space)
        return CGPoint{};
    // The two-slot plot point is indexed by coordinate(), so the coordinate must be X or Y. The
    // axis value fills that slot and the orthogonal value fills the other. The result is in the
    // plot area's coordinates.
    NSDecimal point[2];
    point[coordinate()] = value;
    point[CPTOtherCoordinate(coordinate())] = orthogonal;
    return space->plotAreaViewPointForPlotPoint(std::span<const NSDecimal>(point, 2));
}

CGPoint CPTXYAxis::viewPointForOrthogonalCoordinate(const Value& orthogonal, const Value& value) {
    // Guards the array indexing in plotAreaPoint against any coordinate other than X or Y.
    if (coordinate() != CPTCoordinateX && coordinate() != CPTCoordinateY)
        return CGPoint{};
    CGPoint point = plotAreaPoint(decimalOrZero(value), decimalOrZero(orthogonal));
    // Converts from the plot area layer into this axis layer. When there is no plot area, the
    // point stays in plot-area coordinates.
    if (plotArea())
        point = convertPointFromLayer(point, plotArea());
    return point;
}

// Fills both bounds, not only the lower one. It maps the start and end of the other coordinate's
// whole range, with the axis value held at 0. For an X axis with a y range from location 0 to end
// 10, lower is the view y of 0 and upper is the view y of 10.
void CPTXYAxis::orthogonalCoordinateViewLowerBound(CGFloat& lower, CGFloat& upper) {
    const CPTCoordinate other = CPTOtherCoordinate(coordinate());
    auto range = plotSpace() ? plotSpace()->plotRangeForCoordinate(other) : nullptr;
    if (!range) {
        lower = upper = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const CGPoint start = viewPointForOrthogonalCoordinate(range->location(), Value(0.0));
    const CGPoint end = viewPointForOrthogonalCoordinate(range->end(), Value(0.0));
    // An X axis lies across y, so the y components are taken; a Y axis takes the x components.
    if (coordinate() == CPTCoordinateX) {
        lower = start.y;
        upper = end.y;
    } else {
        lower = start.x;
        upper = end.x;
    }
}

CGPoint CPTXYAxis::viewPointForCoordinateValue(const Value& value) {
    CGPoint point = viewPointForOrthogonalCoordinate(orthogonalPosition_, value);
    // With constraints set, the across component no longer comes from orthogonalPosition_. It is
    // placed by the constraint between the other coordinate's view bounds, and only the along-axis
    // component is kept from the mapped point.
    if (axisConstraints_) {
        CGFloat lower = 0, upper = 0;
        orthogonalCoordinateViewLowerBound(lower, upper);
        const double across = axisConstraints_->positionForLowerBound(lower, upper);
        if (coordinate() == CPTCoordinateX)
            point.y = across;
        else
            point.x = across;
    }
    // A NaN component, for example from a missing plot space range, is logged and replaced by 0 so
    // that drawing gets finite points.
    if (std::isnan(point.x) || std::isnan(point.y)) {
        foundation::log("[CPTXYAxis viewPointForCoordinateValue:" + numberText(value) + "] was " +
                        CPTStringFromPoint(point));
        if (std::isnan(point.x))
            point.x = 0;
        if (std::isnan(point.y))
            point.y = 0;
    }
    return point;
}

Value CPTXYAxis::defaultTitleLocation() const {
    auto range = plotSpace() ? plotSpace()->plotRangeForCoordinate(coordinate()) : nullptr;
    // Without a range, the title location is a default decimal.
    if (!range)
        return Value(NSDecimal());
    const double location = range->locationDouble();
    const double end = range->endDouble();
    switch (plotSpace()->scaleTypeForCoordinate(coordinate())) {
    // On a log scale, the middle is the geometric mean. For location 1 and end 100, the logs are 0
    // and 2, their mean is 1, and the result is 10. A location of 0 or less falls through to the
    // plain midpoint.
    case CPTScaleTypeLog:
        if (location > 0 && end >= 0)
            return Value(std::pow(10.0, (std::log10(location) + std::log10(end)) / 2));
        break;
    case CPTScaleTypeLogModulus:
        // The two ends are averaged in log-modulus space and then mapped back, whatever their
        // signs.
        return Value(CPTInverseLogModulus((CPTLogModulus(location) + CPTLogModulus(end)) / 2));
    default:
        break;
    }
    return range->midPoint();
}

CGPoint CPTXYAxis::alignedPoint(const gfx::Context& ctx, CGPoint point, CGFloat lineWidth) const {
    // A whole-number line width on a display with a scale above 1 snaps to pixel edges; any other
    // case snaps to pixel centres. For example, width 1.0 at scale 2 uses edges, and width 1.5
    // uses centres.
    if (std::floor(lineWidth) == lineWidth && contentsScale() > 1.0)
        return CPTPointAlignedToPixelEdge(ctx, point);
    return CPTPointAlignedToPixelCenter(ctx, point);
}

// --- drawing

void CPTXYAxis::drawTicksInContext(gfx::Context& ctx, const TickLocations& locations, CGFloat length,
                                   const CPTPlotRange* range, bool major) {
    const auto& style = major ? majorTickLineStyle() : minorTickLineStyle();
    if (!style)
        return;
    // The factors place each tick relative to the axis line. Negative runs from 0 to -length,
    // positive from 0 to +length, and none is centred. With length 7 and no direction, a tick
    // spans -3.5 to +3.5.
    double startFactor = 0, endFactor = 0;
    switch (tickDirection()) {
    case CPTSignNegative:
        endFactor = -1;
        break;
    case CPTSignNone:
        startFactor = -0.5;
        endFactor = 0.5;
        break;
    case CPTSignPositive:
        endFactor = 1;
        break;
    }
    const CGFloat width = style->lineWidth();
    // Every tick is added to one path, which is stroked once with the style after the loop.
    ctx.beginPath();
    for (const auto& location : locations) {
        if (range && !range->containsNumber(location))
            continue;
        // Ticks are placed through viewPointForCoordinateValue, so they follow orthogonalPosition_
        // or the axis constraints.
        const CGPoint base = viewPointForCoordinateValue(location);
        CGPoint start = base, end = base;
        if (coordinate() == CPTCoordinateX) {
            start.y += length * startFactor;
            end.y += length * endFactor;
        } else if (coordinate() == CPTCoordinateY) {
            start.x += length * startFactor;
            end.x += length * endFactor;
        } else {
            // An invalid coordinate is only logged; the tick is still added with zero length at
            // its base point.
            foundation::log("Invalid coordinate in [CPTXYAxis drawTicksInContext:]");
        }
        start = alignedPoint(ctx, start, width);
        end = alignedPoint(ctx, end, width);
        ctx.moveToPoint(start.x, start.y);
        ctx.addLineToPoint(end.x, end.y);
    }
    style->setLineStyleInContext(ctx);
    style->strokePathInContext(ctx);
}

void CPTXYAxis::renderAsVectorInContext(gfx::Context& ctx) {
    if (isHidden())
        return;
    CPTAxis::renderAsVectorInContext(ctx);
    // relabel() runs after the base rendering and before the tick locations are read.
    relabel();
    auto range = workingRange();
    if (!range)
        return;
    // Ticks are clipped to the working range only under the None and LocationsProvided labeling
    // policies. Under other policies a null range is passed and every location is drawn.
    const bool limited = labelingPolicy() == CPTAxisLabelingPolicyNone ||
                         labelingPolicy() == CPTAxisLabelingPolicyLocationsProvided;
    const CPTPlotRange* labeled = limited ? range.get() : nullptr;
    {
        // Each tick set draws inside its own state guard, so the line settings of the minor style
        // do not carry into the major ticks.
        CPTGStateGuard state(ctx);
        drawTicksInContext(ctx, minorTickLocations(), minorTickLength(), labeled, false);
    }
    {
        CPTGStateGuard state(ctx);
        drawTicksInContext(ctx, majorTickLocations(), majorTickLength(), labeled, true);
    }
    const auto& lineStyle = axisLineStyle();
    // With no line style and no caps there is nothing more to draw.
    if (!lineStyle && !axisLineCapMin() && !axisLineCapMax())
        return;
    std::shared_ptr<CPTPlotRange> lineRange = range;
    // When a visible axis range is set, a copy of it replaces the working range for both the line
    // and its caps.
    if (visibleAxisRange())
        lineRange = visibleAxisRange()->copy();
    // Caps are pixel-aligned with the line's width, or with 1.0 when there is no line style.
    const CGFloat width = lineStyle ? lineStyle->lineWidth() : 1.0;
    if (lineStyle) {
        CPTGStateGuard state(ctx);
        const CGPoint start = alignedPoint(ctx, viewPointForCoordinateValue(lineRange->location()), width);
        const CGPoint end = alignedPoint(ctx, viewPointForCoordinateValue(lineRange->end()), width);
        lineStyle->setLineStyleInContext(ctx);
        ctx.beginPath();
        ctx.moveToPoint(start.x, start.y);
        ctx.addLineToPoint(end.x, end.y);
        lineStyle->strokePathInContext(ctx);
    }
    // The direction runs along the axis and is flipped when the range's length is negative. The
    // min-limit cap is drawn with the reverse of this direction and the max-limit cap with the
    // direction itself.
    CGPoint direction = coordinate() == CPTCoordinateX ? CGPoint{1, 0} : CGPoint{0, 1};
    if (lineRange->lengthDouble() < 0)
        direction = CGPoint{-direction.x, -direction.y};
    if (const auto& cap = axisLineCapMin()) {
        CPTGStateGuard state(ctx);
        const CGPoint at = alignedPoint(ctx, viewPointForCoordinateValue(lineRange->minLimit()), width);
        cap->renderAsVectorInContext(ctx, at, CGPoint{-direction.x, -direction.y});
    }
    if (const auto& cap = axisLineCapMax()) {
        CPTGStateGuard state(ctx);
        const CGPoint at = alignedPoint(ctx, viewPointForCoordinateValue(lineRange->maxLimit()), width);
        cap->renderAsVectorInContext(ctx, at, direction);
    }
}

std::shared_ptr<CPTMutablePlotRange> CPTXYAxis::orthogonalRange() const {
    // Returns null without a plot space or range for the other coordinate.
    auto range =
        plotSpace() ? plotSpace()->plotRangeForCoordinate(CPTOtherCoordinate(coordinate())) : nullptr;
    if (!range)
        return nullptr;
    // Works on a mutable copy so that narrowing it to gridLinesRange does not change the plot
    // space's own range.
    auto orthogonal = range->mutableCopy();
    if (gridLinesRange())
        orthogonal->intersectionPlotRange(gridLinesRange().get());
    return orthogonal;
}

void CPTXYAxis::drawGridLinesInContext(gfx::Context& ctx, bool major) {
    const auto& style = major ? majorGridLineStyle() : minorGridLineStyle();
    if (!style)
        return;
    // The same prelude as renderAsVectorInContext: base rendering and relabel() come before the
    // tick locations are read.
    CPTAxis::renderAsVectorInContext(ctx);
    relabel();
    auto orthogonal = orthogonalRange();
    if (!orthogonal || isEmptyRange(*orthogonal))
        return;
    // The limit follows the same rule as the ticks: it applies only under the None and
    // LocationsProvided policies.
    std::shared_ptr<CPTMutablePlotRange> limit;
    if (labelingPolicy() == CPTAxisLabelingPolicyNone ||
        labelingPolicy() == CPTAxisLabelingPolicyLocationsProvided)
        limit = workingRange();
    const NSDecimal start = orthogonal->locationDecimal();
    const NSDecimal end = orthogonal->endDecimal();
    const CGFloat width = style->lineWidth();
    CPTGStateGuard state(ctx);
    ctx.beginPath();
    for (const auto& location : major ? majorTickLocations() : minorTickLocations()) {
        if (limit && !limit->containsNumber(location))
            continue;
        // Each grid line runs across the whole orthogonal range at the tick's value. It is
        // converted into this layer and aligned like the ticks.
        const NSDecimal value = location.toDecimal();
        CGPoint a = plotAreaPoint(value, start);
        CGPoint b = plotAreaPoint(value, end);
        if (plotArea()) {
            a = convertPointFromLayer(a, plotArea());
            b = convertPointFromLayer(b, plotArea());
        }
        a = alignedPoint(ctx, a, width);
        b = alignedPoint(ctx, b, width);
        ctx.moveToPoint(a.x, a.y);
        ctx.addLineToPoint(b.x, b.y);
    }
    style->setLineStyleInContext(ctx);
    style->strokePathInContext(ctx);
}

// Chooses which fill the first band uses, so that the alternation lines up with
// alternatingBandAnchor.
std::size_t CPTXYAxis::initialBandIndexForSortedLocations(const std::vector<double>& sorted,
                                                          const CPTPlotRange& range) const {
    const auto& fills = alternatingBandFills();
    const Value& anchor = alternatingBandAnchor();
    // Without an anchor or any fills, the first band uses fill 0.
    if (anchor.isNull() || fills.empty())
        return 0;
    const double count = static_cast<double>(fills.size());
    // The start is taken from the range narrowed to visibleRange, at its first edge in drawing
    // direction.
    auto visible = range.mutableCopy();
    if (visibleRange())
        visible->intersectionPlotRange(visibleRange().get());
    const bool ascending = visible->lengthDouble() >= 0;
    const double start = ascending ? visible->minLimitDouble() : visible->maxLimitDouble();
    const double anchorValue = anchor.toDouble();
    const double origin = labelingOrigin().isNull() ? 0.0 : labelingOrigin().toDouble();
    // The offset counts the whole units from the labeling origin to the anchor.
    const double offset = std::floor(anchorValue - origin);
    double interval = 0;
    switch (labelingPolicy()) {
    case CPTAxisLabelingPolicyAutomatic:
    case CPTAxisLabelingPolicyEqualDivisions:
        // Automatic and equal-division policies take the interval from the first two sorted ticks,
        // signed so that it is positive in the range's direction.
        if (sorted.size() >= 2)
            interval = ascending ? sorted[1] - sorted[0] : sorted[0] - sorted[1];
        break;
    case CPTAxisLabelingPolicyFixedInterval:
        interval = majorIntervalLength().isNull() ? 0.0 : majorIntervalLength().toDouble();
        break;
    // Other policies count the ticks that come before the anchor in drawing order. For example,
    // with ascending ticks 1, 2, 3, anchor 2.5 and 2 fills, the count is 2 and the result is 2 % 2
    // = 0.
    default: {
        std::size_t below = 0;
        for (double location : sorted) {
            if (ascending ? anchorValue < location : anchorValue >= location)
                break;
            ++below;
        }
        return below % fills.size();
    }
    }
    // A zero or non-finite interval, start or offset gives 0 rather than dividing by zero or
    // casting a non-finite value to an index.
    if (interval == 0 || !std::isfinite(interval) || !std::isfinite(start) || !std::isfinite(offset))
        return 0;
    // Example: a fixed interval of 0.5, origin 0, anchor 0, ascending start -1 and 2 fills. The
    // steps are ceil(-1/0.5)+0+1 = -1, so the result is |-1| mod 2 = 1.
    const double steps = std::ceil((start - origin) / interval) + offset + 1;
    if (!std::isfinite(steps))
        return 0;
    // fabs keeps the fmod result in [0, count), so the cast yields a valid fill index.
    return static_cast<std::size_t>(std::fmod(std::fabs(steps), count));
}

void CPTXYAxis::drawBackgroundBandsInContext(gfx::Context& ctx) {
    const auto& fills = alternatingBandFills();
    // Bands need at least one fill and at least one major tick.
    if (fills.empty() || majorTickLocations().empty())
        return;
    auto range = workingRange();
    auto orthogonal = orthogonalRange();
    if (!range || !orthogonal || isEmptyRange(*range) || isEmptyRange(*orthogonal))
        return;
    // For a descending range, the sorted ticks are reversed so that the edges run in the range's
    // location-to-end direction.
    const bool ascending = range->lengthDouble() >= 0;
    std::vector<double> sorted;
    for (const auto& location : majorTickLocations())
        sorted.push_back(location.toDouble());
    std::sort(sorted.begin(), sorted.end());
    if (!ascending)
        std::reverse(sorted.begin(), sorted.end());
    // The edges are the range start, every tick, and the range end. For range 0..10 with ticks 2,
    // 5 and 8, the edges are 0, 2, 5, 8, 10, which gives four bands.
    std::vector<double> edges;
    edges.push_back(ascending ? range->minLimitDouble() : range->maxLimitDouble());
    edges.insert(edges.end(), sorted.begin(), sorted.end());
    edges.push_back(ascending ? range->maxLimitDouble() : range->minLimitDouble());
    std::size_t index = initialBandIndexForSortedLocations(sorted, *range);
    const NSDecimal across0 = orthogonal->locationDecimal();
    const NSDecimal across1 = orthogonal->endDecimal();
    CPTGStateGuard state(ctx);
    // The index advances for every band, including those with a null fill, so a missing fill
    // leaves a gap without shifting the alternation.
    for (std::size_t i = 0; i + 1 < edges.size(); ++i, ++index) {
        const auto& fill = fills[index % fills.size()];
        if (!fill)
            continue;
        // Each band spans from one edge to the next along the axis and across the full orthogonal
        // range. rectBetween orders the corners.
        const CGPoint a = plotAreaPoint(CPTDecimalFromDouble(edges[i]), across0);
        const CGPoint b = plotAreaPoint(CPTDecimalFromDouble(edges[i + 1]), across1);
        fill->fillRect(rectBetween(a, b), ctx);
    }
}

void CPTXYAxis::drawBackgroundLimitsInContext(gfx::Context& ctx) {
    const auto& bands = backgroundLimitBands();
    if (bands.empty())
        return;
    auto range = workingRange();
    auto orthogonal = orthogonalRange();
    // The band's own range is checked for emptiness only after it is cut down to the working
    // range.
    if (!range || !orthogonal || isEmptyRange(*orthogonal))
        return;
    CPTGStateGuard state(ctx);
    for (const auto& band : bands) {
        if (!band || !band->range() || !band->fill())
            continue;
        // Each band's range is clipped to the working range on a copy. A band that is empty after
        // clipping is skipped, and the rest fill the full orthogonal extent.
        auto cut = band->range()->mutableCopy();
        cut->intersectionPlotRange(range.get());
        if (isEmptyRange(*cut))
            continue;
        const CGPoint a = plotAreaPoint(cut->locationDecimal(), orthogonal->locationDecimal());
        const CGPoint b = plotAreaPoint(cut->endDecimal(), orthogonal->endDecimal());
        band->fill()->fillRect(rectBetween(a, b), ctx);
    }
}

std::string CPTXYAxis::description() const {
    // The const_cast is there because viewPointForCoordinateValue is not const.
    auto* self = const_cast<CPTXYAxis*>(this);
    auto range = plotSpace() ? plotSpace()->plotRangeForCoordinate(coordinate()) : nullptr;
    if (!range)
        return "<" + CPTAxis::description() + " with range: (null) viewCoordinates: {0, 0} to {0, 0}>";
    return "<" + CPTAxis::description() + " with range: " + range->description() +
           " viewCoordinates: " + CPTStringFromPoint(self->viewPointForCoordinateValue(range->location())) +
           " to " + CPTStringFromPoint(self->viewPointForCoordinateValue(range->end())) + ">";
}
