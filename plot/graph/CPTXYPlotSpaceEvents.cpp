// Scrolling the XY plot space by dragging, with elastic resistance past the global ranges, the
// momentum and bounce animations after a fast release, pinch scaling, and the mapping of events.
#include "plot/graph/CPTXYPlotSpace.h"

#include "plot/foundation/CPTUtilities.h"
#include "plot/graph/CPTGraph.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"

#include <array>
#include <cmath>

using foundation::Value;

namespace {

// The doubling and halving loops of the hand-over give up after this many rounds.
constexpr int kMaxRounds = 64;

// Both coordinates must be finite, so a NaN component, such as an unset drag point, fails the
// check.
bool isFinitePoint(CGPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// NaN, infinite, zero and negative accelerations all fail, which keeps divisions by the
// acceleration finite and their signs positive.
bool isUsableAcceleration(double a) {
    return std::isfinite(a) && a > 0;
}

// The returned range starts `shift` further along and keeps the input's length; the input range is
// not altered here.
std::shared_ptr<CPTMutablePlotRange> shifted(const CPTPlotRange& range, NSDecimal shift) {
    auto r = range.mutableCopy();
    r->setLocationDecimal(CPTDecimalPlus(r->locationDecimal(), shift));
    return r;
}

} // namespace

// b² − 4ac comes from a single fma. A negative discriminant gives a NaN root, and so does a = 0,
// because one quotient becomes 0/0. Example: a=1, b=−3, c=2 gives a discriminant of 1 and roots 2
// and 1, so the result is 1.
double CPTSmallestNonNegativeQuadraticRoot(double a, double b, double c) {
    const double root = std::sqrt(std::fma(-4 * a, c, b * b));
    const double r1 = (root - b) / (2 * a);
    const double r2 = (-b - root) / (2 * a);
    // If either root is NaN the result is NaN, even when the other root is usable.
    if (std::isnan(r1) || std::isnan(r2))
        return CPTNaN;
    if (r1 >= 0 && r2 >= 0)
        return std::min(r1, r2);
    if (r1 >= 0)
        return r1;
    if (r2 >= 0)
        return r2;
    return CPTNaN;
}

// --- animation binding

std::optional<CPTAnimationProperty> CPTXYPlotSpace::animationPropertyNamed(std::string_view name) {
    using Range = std::shared_ptr<CPTPlotRange>;
    // Only "xRange" and "yRange" are animatable. Their setters go through changeRangeByAnimation,
    // so every animated step also updates lastDisplacement.
    if (name == "xRange")
        return CPTAnimationPropertyOf<Range>(
            [this] { return xRange(); },
            [this](const Range& r) { changeRangeByAnimation(CPTCoordinateX, r); });
    if (name == "yRange")
        return CPTAnimationPropertyOf<Range>(
            [this] { return yRange(); },
            [this](const Range& r) { changeRangeByAnimation(CPTCoordinateY, r); });
    // Any other name has no animatable property.
    return std::nullopt;
}

void CPTXYPlotSpace::changeRangeByAnimation(CPTCoordinate coordinate,
                                            const std::shared_ptr<CPTPlotRange>& range) {
    // A momentum or bounce step moves the view as a drag step does, so the displacement its notification
    // reports and the space keeps is the step's own, in view units with a drag's sign (content moving
    // towards higher view coordinates is positive), not the last drag step's.
    const bool isX = coordinate == CPTCoordinateX;
    const std::shared_ptr<CPTPlotRange>& current = isX ? xRange_ : yRange_;
    CGFloat step = 0;
    CPTPlotArea* area = plotArea();
    // A step is measured only when it is a pure shift, meaning equal, non-zero lengths. A step
    // that changes the length, or has no plot area, reports zero.
    if (range && current && area && !range->lengthDecimal().isZero() &&
        CPTDecimalIsEqual(range->lengthDecimal(), current->lengthDecimal())) {
        // This is the shift as a fraction of the range length, turned into view units. Example:
        // current location 10, new location 12, length 4 and a width of 200 give (10−12)/4 = −0.5,
        // so the step is −100.
        const NSDecimal shift = CPTDecimalDividedBy(
            CPTDecimalMinus(current->locationDecimal(), range->locationDecimal()), range->lengthDecimal());
        const CGRect b = area->bounds();
        step = (isX ? b.size.width : b.size.height) * CPTDecimalToCGFloat(shift);
        // A fraction that overflows CGFloat, or any other non-finite result, is reported as no
        // movement.
        if (!std::isfinite(step))
            step = 0;
    }
    (isX ? lastDisplacement_.x : lastDisplacement_.y) = step;
    // The displacement is stored before the range changes, so any notification changeRange sends
    // already sees this step's value.
    changeRange(coordinate, range);
}

std::string CPTXYPlotSpace::animationDescription() const {
    return CPTObjectDescription(className(), this);
}

// Removes the finished operation and also drops entries whose operations have expired, so the list
// never grows with dead references.
void CPTXYPlotSpace::animationDidFinish(CPTAnimationOperation& operation) {
    std::erase_if(animations_, [&operation](const auto& weak) {
        const auto op = weak.lock();
        return !op || op.get() == &operation;
    });
}

// Clears the dragging flag as well. Each operation that is still alive is removed from the shared
// engine before the list is emptied.
void CPTXYPlotSpace::cancelAnimations() {
    setIsDragging(false);
    for (const auto& operation : animations())
        CPTAnimation::sharedInstance().removeAnimationOperation(operation);
    animations_.clear();
}

// --- events

bool CPTXYPlotSpace::pointingDeviceDownEvent(const CPTEvent& event, CGPoint interactionPoint) {
    // Every press resets the flag, so a new drag has to pass minimumDisplacementToDrag again
    // before it moves anything.
    setIsDragging(false);
    // If the base class takes the press, the drag state below is left as it was, apart from the
    // reset flag.
    if (CPTPlotSpace::pointingDeviceDownEvent(event, interactionPoint))
        return true;
    CPTPlotArea* area = plotArea();
    if (!allowsUserInteraction() || !area)
        return false;
    // Converts from the graph's layer into the plot area, where containment and the mapping are
    // tested.
    const CGPoint point = area->convertPointFromLayer(interactionPoint, graph());
    if (!isFinitePoint(point) || !area->containsPoint(point)) {
        // A later drag has no press to measure from.
        lastDragPoint_ = CGPoint{CPTNaN, CPTNaN};
        return false;
    }
    // A press inside the area starts a fresh drag: it records place and time, clears the
    // displacement, and stops any momentum or bounce so the finger takes over.
    lastDragPoint_ = point;
    lastDisplacement_ = CGPoint{};
    lastDragTime_ = event.timestamp;
    lastDeltaTime_ = 0;
    for (const auto& operation : animations())
        CPTAnimation::sharedInstance().removeAnimationOperation(operation);
    animations_.clear();
    return true;
}

bool CPTXYPlotSpace::pointingDeviceDraggedEvent(const CPTEvent& event, CGPoint interactionPoint) {
    if (CPTPlotSpace::pointingDeviceDraggedEvent(event, interactionPoint))
        return true;
    CPTPlotArea* area = plotArea();
    if (!allowsUserInteraction() || !area)
        return false;
    const CGPoint point = area->convertPointFromLayer(interactionPoint, graph());
    // Without a recorded press (NaN point), drags are ignored.
    if (!isFinitePoint(point) || !isFinitePoint(lastDragPoint_))
        return false;
    CGPoint displacement{point.x - lastDragPoint_.x, point.y - lastDragPoint_.y};
    if (!isDragging()) {
        // The drag starts only when the straight-line distance exceeds the threshold. Example:
        // with the default 2, a move of (1,1) is about 1.41 and is ignored, while (2,1) is about
        // 2.24 and starts the drag. lastDragPoint_ is not advanced while below the threshold, so
        // small moves add up from the press point.
        setIsDragging(std::hypot(displacement.x, displacement.y) > minimumDisplacementToDrag_);
        if (!isDragging())
            return false;
    }
    CGPoint target = point;
    if (auto d = delegate()) {
        // The delegate may substitute the displacement. A non-finite substitute consumes the event
        // without moving anything or advancing the drag point.
        if (auto replaced = d->plotSpaceWillDisplaceBy(*this, displacement)) {
            if (!isFinitePoint(*replaced))
                return true;
            displacement = *replaced;
            target = CGPoint{lastDragPoint_.x + displacement.x, lastDragPoint_.y + displacement.y};
        }
    }
    std::array<NSDecimal, 2> start{}, end{};
    plotPoint(std::span<NSDecimal>(start), lastDragPoint_);
    plotPoint(std::span<NSDecimal>(end), target);
    // The shift is start minus end in plot values, so dragging content towards higher view
    // coordinates lowers the range's location.
    const NSDecimal shiftX = CPTDecimalMinus(start[CPTCoordinateX], end[CPTCoordinateX]);
    const NSDecimal shiftY = CPTDecimalMinus(start[CPTCoordinateY], end[CPTCoordinateY]);
    // shiftRange may damp displacement.x and displacement.y in place, so the stored displacement
    // reflects any elastic resistance.
    auto newX =
        xRange() ? shiftRange(xRange(), shiftX, allowsMomentumX_, globalXRange(), displacement.x) : nullptr;
    auto newY =
        yRange() ? shiftRange(yRange(), shiftY, allowsMomentumY_, globalYRange(), displacement.y) : nullptr;

    // Drag state advances even when a range is not applied below. lastDeltaTime_ is the gap
    // between this drag event and the previous one, which the release uses to compute speed.
    lastDragPoint_ = point;
    lastDisplacement_ = displacement;
    lastDeltaTime_ = event.timestamp - lastDragTime_;
    lastDragTime_ = event.timestamp;

    // A mapping that cannot place the finger (a range of length 0, say) moves nothing.
    if (newX && !newX->locationDecimal().isNaN())
        setXRange(newX);
    if (newY && !newY->locationDecimal().isNaN())
        setYRange(newY);
    return true;
}

std::shared_ptr<CPTPlotRange> CPTXYPlotSpace::shiftRange(const std::shared_ptr<CPTPlotRange>& range,
                                                         NSDecimal shift, bool usingMomentum,
                                                         const std::shared_ptr<CPTPlotRange>& globalRange,
                                                         CGFloat& displacement) const {
    // With no global range the shift is unrestricted. With a global range but no momentum, the
    // range is clamped inside it.
    auto r = shifted(*range, shift);
    if (!globalRange)
        return r;
    auto constrained = constrainRange(r, globalRange);
    if (!usingMomentum)
        return constrained;
    // With momentum, a range still inside the global range, or one of zero length, moves freely.
    if ((constrained && r->isEqualToRange(constrained.get())) || r->lengthDecimal().isZero())
        return r;
    const NSDecimal one = CPTDecimalFromInteger(1);
    // The damping grows with the overshoot: f = 2.5 × (constrained location − shifted location) /
    // length, limited to [−1, 1]. Example: with length 10, an overshoot of 2 gives |f| = 0.5, so
    // half of this step's shift is taken back and the displacement is halved. An overshoot of 4 or
    // more stops the step entirely.
    NSDecimal f = CPTDecimalDividedBy(
        CPTDecimalTimes(CPTDecimalFromDouble(2.5),
                        CPTDecimalMinus(constrained->locationDecimal(), r->locationDecimal())),
        r->lengthDecimal());
    f = CPTDecimalMaximum(CPTDecimalMinimum(f, one), CPTDecimalFromInteger(-1));
    const NSDecimal damping = CPTDecimalAbsolute(f);
    r->setLocationDecimal(CPTDecimalMinus(r->locationDecimal(), CPTDecimalTimes(shift, damping)));
    displacement *= 1 - CPTDecimalToCGFloat(damping);
    return r;
}

bool CPTXYPlotSpace::pointingDeviceUpEvent(const CPTEvent& event, CGPoint interactionPoint) {
    if (CPTPlotSpace::pointingDeviceUpEvent(event, interactionPoint))
        return true;
    CPTPlotArea* area = plotArea();
    if (!allowsUserInteraction() || !area)
        return false;
    // A press that never became a drag is not consumed here and starts no animation.
    if (!isDragging())
        return false;
    setIsDragging(false);

    NSDecimal shiftX, shiftY;
    double time = 0, speed = 0, acceleration = 0, angle = 0;
    const double sinceDrag = event.timestamp - lastDragTime_;
    const CGPoint point = area->convertPointFromLayer(interactionPoint, graph());
    // Momentum needs a release within 0.05 s of the last drag event, a positive gap between the
    // last two drag events, and a usable acceleration.
    if (allowsMomentum() && sinceDrag > 0 && sinceDrag < 0.05 && lastDeltaTime_ > 0 &&
        isUsableAcceleration(momentumAcceleration_) && isFinitePoint(point)) {
        acceleration = momentumAcceleration_;
        // Example: a last displacement of (30,40) over 0.01 s gives a speed of 5000. With an
        // acceleration of 2000, time is 1.25 s and distance is 6250 − 1562.5 = 4687.5, along
        // atan2(40,30).
        speed = std::hypot(lastDisplacement_.x, lastDisplacement_.y) / lastDeltaTime_;
        time = speed / (2 * acceleration);
        const double distance = std::max(speed * time - 0.5 * acceleration * time * time, 0.0);
        angle = std::atan2(lastDisplacement_.y, lastDisplacement_.x);
        const CGPoint endPoint{point.x + distance * std::cos(angle), point.y + distance * std::sin(angle)};
        if (std::isfinite(time) && isFinitePoint(endPoint)) {
            std::array<NSDecimal, 2> start{}, end{};
            plotPoint(std::span<NSDecimal>(start), point);
            plotPoint(std::span<NSDecimal>(end), endPoint);
            // Only coordinates that allow momentum get a shift. The other coordinate keeps its
            // unset decimal, which is dealt with below.
            if (allowsMomentumX_)
                shiftX = CPTDecimalMinus(start[CPTCoordinateX], end[CPTCoordinateX]);
            if (allowsMomentumY_)
                shiftY = CPTDecimalMinus(start[CPTCoordinateY], end[CPTCoordinateY]);
        } else {
            // An unmappable end point cancels momentum, but both coordinates are still animated
            // below, so a bounce can still happen.
            time = speed = acceleration = 0;
        }
    }
    // A NaN shift is replaced by a default decimal, so an unplaceable point never reaches the
    // range arithmetic.
    if (shiftX.isNaN())
        shiftX = NSDecimal();
    if (shiftY.isNaN())
        shiftY = NSDecimal();
    // Both coordinates are always passed on, even without momentum, so a range that was left
    // outside its global range by an elastic drag bounces back. The speed and acceleration are
    // split into components by the release angle.
    animateRangeForCoordinate(CPTCoordinateX, shiftX, time, speed * std::cos(angle),
                              acceleration * std::cos(angle));
    animateRangeForCoordinate(CPTCoordinateY, shiftY, time, speed * std::sin(angle),
                              acceleration * std::sin(angle));
    return true;
}

void CPTXYPlotSpace::animateRangeForCoordinate(CPTCoordinate coordinate, NSDecimal shift,
                                               CGFloat momentumTime, CGFloat speed, CGFloat acceleration) {
    std::shared_ptr<CPTPlotRange> old = CPTPlotRange::plotRangeWithLocationDecimal(NSDecimal(), NSDecimal());
    std::shared_ptr<CPTPlotRange> global;
    std::string property;
    if (coordinate == CPTCoordinateX) {
        old = xRange();
        global = globalXRange();
        property = "xRange";
    } else if (coordinate == CPTCoordinateY) {
        old = yRange();
        global = globalYRange();
        property = "yRange";
    }
    // A coordinate without a range animates nothing.
    if (!old)
        return;
    // The space must be owned by a shared pointer to animate. One on the stack returns here and
    // scrolls without momentum or bounce.
    auto self = weak_from_this().lock();
    if (!self)
        return;
    // The space is its own delegate, held weakly by its operations.
    const std::shared_ptr<CPTAnimationDelegate> delegate(self, static_cast<CPTAnimationDelegate*>(this));
    const std::shared_ptr<CPTAnimatable> object(self, static_cast<CPTAnimatable*>(this));
    auto animate = [&](const std::shared_ptr<CPTPlotRange>& from, const std::shared_ptr<CPTPlotRange>& to,
                       double duration, double delay, std::int64_t curve) {
        animations_.push_back(CPTAnimation::animate(object, property, from, to, duration, delay,
                                                    static_cast<CPTAnimationCurve>(curve), delegate));
    };

    // The momentum phase runs from the old range to the shifted range over momentumTime, and any
    // later phase waits for it to finish.
    const bool moving = !shift.isZero();
    std::shared_ptr<CPTMutablePlotRange> target = old->mutableCopy();
    double delay = 0;
    if (moving) {
        target = shifted(*old, shift);
        animate(old, target, momentumTime, 0, momentumAnimationCurve_);
        delay = momentumTime;
    }
    if (!global)
        return;
    const auto constrained = constrainRange(target, global);
    // A target that ends inside the global range needs no hand-over and no bounce.
    if ((constrained && target->isEqualToRange(constrained.get())) || global->containsRange(target.get()))
        return;
    // "forward" means the motion heads towards the range's maximum limit. This accounts for
    // negative lengths, where a negative shift moves towards the maximum.
    const bool forward = (moving && CPTDecimalIsGreater(shift, NSDecimal()) && old->lengthDouble() > 0) ||
                         (moving && CPTDecimalIsLess(shift, NSDecimal()) && old->lengthDouble() < 0);

    if (moving && global->containsRange(old.get())) {
        // The motion leaves the global range: hand over at the edge to a faster-decelerating second
        // phase that ends past the edge by what is left of the motion.
        const double edgeGlobal = viewCoordinateForRange(global, coordinate, forward);
        const double edgeOld = viewCoordinateForRange(old, coordinate, forward);
        // The crossing is the time at which the travelled distance reaches the gap between the old
        // range's edge and the global edge in view units. When that equation has no non-negative
        // root, no second phase is added.
        const double crossing =
            CPTSmallestNonNegativeQuadraticRoot(acceleration, speed, edgeGlobal - edgeOld);
        if (!std::isnan(crossing)) {
            const double speedAtEdge = speed - crossing * acceleration;
            double duration = momentumTime;
            double a = acceleration;
            // Doubling the deceleration until the phase lasts at most 0.1 s makes motion past the
            // edge short. Example: a duration of 0.4 s becomes 0.2 s, then 0.1 s, and then stops
            // because 0.1 is not greater than 0.1.
            for (int round = 0; duration > 0.1 && round < kMaxRounds; ++round) {
                a *= 2;
                duration = speedAtEdge / (2 * a);
            }
            const double overshoot = speedAtEdge * duration - 0.5 * a * duration * duration;
            const double w = edgeGlobal - overshoot;
            std::array<NSDecimal, 2> edgePoint{};
            // The overshoot is measured in view units from the global edge and mapped back to a
            // plot value. The offset is how far that value lies past the global edge.
            plotPoint(std::span<NSDecimal>(edgePoint),
                      coordinate == CPTCoordinateX ? CGPoint{w, 0} : CGPoint{0, w});
            const NSDecimal offset =
                CPTDecimalMinus(edgePoint[static_cast<std::size_t>(coordinate)],
                                forward ? global->endDecimal() : global->locationDecimal());
            // The target is first fitted inside the global range and then pushed past it by the
            // offset. The second phase starts from the clamped range at the crossing time.
            target->shiftEndToFitInRange(global.get());
            target->shiftLocationToFitInRange(global.get());
            target->setLocationDecimal(CPTDecimalPlus(target->locationDecimal(), offset));
            if (std::isfinite(duration) && duration >= 0 && !offset.isNaN()) {
                animate(constrained, target, duration, crossing, momentumAnimationCurve_);
                delay = crossing + duration;
            }
        }
    } else if (moving) {
        // Already outside: a short momentum, halved with its distance until it lasts at most 0.1 s.
        double time = momentumTime;
        NSDecimal s = shift;
        // Example: a momentumTime of 0.5 halves to 0.25, 0.125 and 0.0625, and the shift is
        // divided by 8 at the same time.
        for (int round = 0; time > 0.1 && round < kMaxRounds; ++round) {
            time /= 2;
            s = CPTDecimalDividedBy(s, CPTDecimalFromInteger(2));
        }
        target = shifted(*old, s);
        animate(constrained, target, time, 0, momentumAnimationCurve_);
        delay = time;
    }

    // Without a usable bounce acceleration, a range past the global range stays there.
    if (!isUsableAcceleration(bounceAcceleration_))
        return;
    const double from = viewCoordinateForRange(target, coordinate, !forward);
    const double to = viewCoordinateForRange(constrained, coordinate, !forward);
    // The bounce lasts sqrt(view distance / acceleration) and starts once the earlier phases end.
    // Example: 300 view units at the default 3000 take about 0.32 s.
    const double duration = std::sqrt(std::fabs(to - from) / bounceAcceleration_);
    if (!std::isfinite(duration))
        return;
    animate(target, constrained, duration, delay, bounceAnimationCurve_);
}

CGFloat CPTXYPlotSpace::viewCoordinateForRange(const std::shared_ptr<CPTPlotRange>& range,
                                               CPTCoordinate coordinate, bool direction) {
    // Only X and Y map to a view position. Any other coordinate gives NaN.
    if (coordinate != CPTCoordinateX && coordinate != CPTCoordinateY)
        return CPTNaN;
    std::array<NSDecimal, 2> point{};
    point[static_cast<std::size_t>(coordinate)] =
        range ? (direction ? range->maxLimitDecimal() : range->minLimitDecimal()) : NSDecimal();
    // The other coordinate is fixed at 1, since only this coordinate's view value is read.
    point[static_cast<std::size_t>(CPTOtherCoordinate(coordinate))] = CPTDecimalFromInteger(1);
    const CGPoint view = plotAreaViewPointForPlotPoint(std::span<const NSDecimal>(point));
    return coordinate == CPTCoordinateX ? view.x : view.y;
}

void CPTXYPlotSpace::scaleBy(CGFloat interactionScale, CGPoint interactionPoint) {
    CPTPlotArea* area = plotArea();
    // Rejects scales at or below 1e-6, non-finite input, and points outside the plot area; the
    // point is already in the plot area's coordinates.
    if (!(interactionScale > 1e-6) || !std::isfinite(interactionScale) || !area ||
        !isFinitePoint(interactionPoint) || !area->containsPoint(interactionPoint))
        return;
    if (auto d = delegate()) {
        // Only an explicit "no" from the delegate vetoes. No answer lets the scaling go ahead.
        if (auto answer = d->plotSpaceShouldScaleBy(*this, interactionScale, interactionPoint);
            answer && !*answer)
            return;
    }
    const NSDecimal factor = CPTDecimalFromCGFloat(interactionScale);
    std::array<NSDecimal, 2> point{};
    plotPoint(std::span<NSDecimal>(point), interactionPoint);

    auto scaled = [&factor](const std::shared_ptr<CPTPlotRange>& range,
                            NSDecimal at) -> std::shared_ptr<CPTPlotRange> {
        if (!range || at.isNaN())
            return nullptr;
        // The range length is divided by the factor while the point under the pinch keeps its
        // place within the range. Example: location 0, length 10, point 4 and factor 2 give [2,
        // 7], and 4 still sits 40% of the way in. Negative lengths are anchored at the maximum
        // limit.
        const NSDecimal length = CPTDecimalDividedBy(range->lengthDecimal(), factor);
        const NSDecimal location =
            range->lengthDouble() >= 0
                ? CPTDecimalMinus(at,
                                  CPTDecimalDividedBy(CPTDecimalMinus(at, range->minLimitDecimal()), factor))
                : CPTDecimalPlus(at,
                                 CPTDecimalDividedBy(CPTDecimalMinus(range->maxLimitDecimal(), at), factor));
        return CPTPlotRange::plotRangeWithLocationDecimal(location, length);
    };
    auto newX = scaled(xRange(), point[CPTCoordinateX]);
    auto newY = scaled(yRange(), point[CPTCoordinateY]);
    // Scaled ranges are clipped to the global ranges, never left to bounce back.
    if (newX) {
        // Momentum is turned off only around each set, and the flag is restored afterwards.
        const bool momentum = allowsMomentumX_;
        allowsMomentumX_ = false;
        setXRange(newX);
        allowsMomentumX_ = momentum;
    }
    if (newY) {
        const bool momentum = allowsMomentumY_;
        allowsMomentumY_ = false;
        setYRange(newY);
        allowsMomentumY_ = momentum;
    }
}

// --- events mapped into the plot area

CGPoint CPTXYPlotSpace::plotAreaViewPointForEvent(const CPTEvent& event) {
    CPTGraph* g = graph();
    CPTPlotArea* area = plotArea();
    // With no graph, hosting view or plot area, the result is the zero point.
    if (!g || !g->hostingView() || !area)
        return CGPoint{};
    CGPoint point = event.locationInHostingView;
    // A collapsing hosting view draws the graph itself (the graph has no superlayer there), over
    // the view's bounds with the same origin; otherwise the graph sits in the view's layer.
    if (!g->superlayer()) {
        // In that case the y value is flipped against the graph frame's height before converting
        // from the graph itself.
        point.y = g->frame().size.height - point.y;
        return area->convertPointFromLayer(point, g);
    }
    return area->convertPointFromLayer(point, g->superlayer());
}

// The event forms below only chain the event-to-plot-area mapping with the point mappings.
std::vector<Value> CPTXYPlotSpace::plotPointForEvent(const CPTEvent& event) {
    return plotPointForPlotAreaViewPoint(plotAreaViewPointForEvent(event));
}

void CPTXYPlotSpace::plotPoint(std::span<NSDecimal> out, const CPTEvent& event) {
    plotPoint(out, plotAreaViewPointForEvent(event));
}

void CPTXYPlotSpace::doublePrecisionPlotPoint(std::span<double> out, const CPTEvent& event) {
    doublePrecisionPlotPoint(out, plotAreaViewPointForEvent(event));
}
