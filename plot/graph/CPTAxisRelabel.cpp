// Relabelling an axis: tick locations under the labeling policies (decimals for linear ticks, doubles
// for logarithmic ones), exclusion filtering, and the label sets built, reused and placed.
#include "plot/graph/CPTAxis.h"

#include "platform/foundation/Log.h"
#include "plot/foundation/CPTAttributedFormatting.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTShadow.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAxisLabelGroup.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotSpace.h"
#include "plot/graph/CPTTextLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

using foundation::Value;

namespace {

// A set of numbers kept in the order they were added.
class TickSet {
  public:
    void add(const Value& v) {
        if (seen_.insert(v).second)
            values_.push_back(v);
    }
    CPTAxis::TickLocations take() { return std::move(values_); }

  private:
    std::unordered_set<Value> seen_;
    CPTAxis::TickLocations values_;
};

NSDecimal roundedDecimal(NSDecimal value, int scale, foundation::RoundingMode mode) {
    NSDecimal result;
    foundation::decimalRound(result, value, scale, mode);
    return result;
}

NSDecimal powerOfTen(int exponent) {
    NSDecimal result;
    foundation::decimalMultiplyByPowerOf10(result, CPTDecimalFromInteger(1), exponent,
                                           foundation::RoundingMode::Bankers);
    return result;
}

// From `coord` up to `max`, a major tick every `interval`, each followed by up to `n` minor ticks
// `step` apart that stay at most `max`; at most `bound` major ticks.
void walkTicks(TickSet& major, TickSet& minor, NSDecimal coord, NSDecimal max, NSDecimal interval,
               NSDecimal step, std::uint64_t n, std::uint64_t bound) {
    for (std::uint64_t count = 0; count < bound && CPTDecimalIsLessOrEqual(coord, max); ++count) {
        major.add(Value(coord));
        for (std::uint64_t i = 1; i <= n; ++i) {
            const NSDecimal m =
                CPTDecimalPlus(coord, CPTDecimalTimes(step, CPTDecimalFromUnsignedInteger(i)));
            if (CPTDecimalIsGreater(m, max))
                break;
            minor.add(Value(m));
        }
        coord = CPTDecimalPlus(coord, interval);
    }
}

// The range's ends, or none when they are not both numbers.
bool finiteLimits(const CPTPlotRange& range, NSDecimal& min, NSDecimal& max) {
    if (range.isInfinite() || range.lengthDecimal().isNaN() || range.locationDecimal().isNaN() ||
        !std::isfinite(range.lengthDouble()))
        return false;
    min = range.minLimitDecimal();
    max = range.maxLimitDecimal();
    return !min.isNaN() && !max.isNaN() && std::isfinite(range.minLimitDouble()) &&
           std::isfinite(range.maxLimitDouble());
}

} // namespace

NSDecimal CPTAxisTruncatedInterval(NSDecimal x) {
    if (x.isZero() || x.isNaN())
        return x.isNaN() ? x : NSDecimal();
    const bool negative = CPTDecimalIsLess(x, NSDecimal());
    NSDecimal magnitude = CPTDecimalAbsolute(x);
    if (CPTDecimalIsGreater(magnitude, CPTDecimalFromInteger(10))) {
        magnitude = roundedDecimal(magnitude, 0, foundation::RoundingMode::Down);
    } else {
        const int digits = static_cast<int>(std::floor(std::log10(CPTDecimalToDouble(magnitude))));
        magnitude = roundedDecimal(magnitude, 1 - digits, foundation::RoundingMode::Down);
    }
    return negative ? CPTDecimalMinus(NSDecimal(), magnitude) : magnitude;
}

NSDecimal CPTAxisNiceInterval(NSDecimal x) {
    if (x.isZero() || x.isNaN())
        return x.isNaN() ? x : NSDecimal();
    const bool negative = CPTDecimalIsLess(x, NSDecimal());
    const NSDecimal magnitude = CPTDecimalAbsolute(x);
    const int exponent = static_cast<int>(std::floor(std::log10(CPTDecimalToDouble(magnitude))));
    NSDecimal fraction;
    foundation::decimalMultiplyByPowerOf10(fraction, magnitude, -exponent, foundation::RoundingMode::Bankers);
    std::int64_t figure = 10;
    if (CPTDecimalIsLess(fraction, CPTDecimalFromString("1.5")))
        figure = 1;
    else if (CPTDecimalIsLess(fraction, CPTDecimalFromInteger(3)))
        figure = 2;
    else if (CPTDecimalIsLess(fraction, CPTDecimalFromInteger(7)))
        figure = 5;
    NSDecimal result = CPTDecimalTimes(CPTDecimalFromInteger(figure), powerOfTen(exponent));
    return negative ? CPTDecimalMinus(NSDecimal(), result) : result;
}

std::shared_ptr<CPTMutablePlotRange> CPTAxis::workingRange() const {
    if (!plotSpace_)
        return nullptr;
    auto range = plotSpace_->plotRangeForCoordinate(coordinate_);
    if (!range)
        return nullptr;
    auto working = range->mutableCopy();
    if (visibleRange_)
        working->intersectionPlotRange(visibleRange_.get());
    return working;
}

void CPTAxis::logTickLimit(const char* kind, double count) const {
    foundation::log(std::string(className()) + " (" + (coordinate_ == CPTCoordinateX ? "x" : "y") +
                    " axis): " + CPTFormatGeneral(count) + " " + kind +
                    " ticks are too many to draw; the axis shows no ticks");
}

bool CPTAxis::tickCountsWithinLimits(double majors, double minors) const {
    if (majors > kMaximumMajorTicks) {
        logTickLimit("major", majors);
        return false;
    }
    if (minors > kMaximumMinorTicks) {
        logTickLimit("minor", minors);
        return false;
    }
    return true;
}

// --- policy 2

void CPTAxis::generateFixedIntervalMajorTickLocations(TickLocations& majorOut, TickLocations& minorOut) {
    majorOut.clear();
    minorOut.clear();
    const NSDecimal interval = majorIntervalLength_.isNull() ? NSDecimal() : majorIntervalLength_.toDecimal();
    auto range = workingRange();
    if (!range || interval.isNaN() || !CPTDecimalIsGreater(interval, NSDecimal()))
        return;
    NSDecimal min, max;
    if (!finiteLimits(*range, min, max))
        return;
    const std::uint64_t n = minorTicksPerInterval_;
    const NSDecimal step =
        n > 0 ? CPTDecimalDividedBy(interval, CPTDecimalFromUnsignedInteger(n + 1)) : NSDecimal();
    const NSDecimal origin = labelingOrigin_.isNull() ? NSDecimal() : labelingOrigin_.toDecimal();
    if (origin.isNaN())
        return;

    const double majors =
        std::floor((CPTDecimalToDouble(max) - CPTDecimalToDouble(min)) / CPTDecimalToDouble(interval)) + 1;
    if (!std::isfinite(majors))
        return;
    if (!tickCountsWithinLimits(majors, (majors + 1) * static_cast<double>(n)))
        return;

    NSDecimal coord =
        CPTDecimalTimes(interval, roundedDecimal(CPTDecimalDividedBy(CPTDecimalMinus(min, origin), interval),
                                                 0, foundation::RoundingMode::Up));
    coord = CPTDecimalPlus(origin, coord);
    TickSet major, minor;
    if (n > 0) {
        for (std::uint64_t i = 1; i <= n; ++i) {
            const NSDecimal below =
                CPTDecimalMinus(coord, CPTDecimalTimes(step, CPTDecimalFromUnsignedInteger(i)));
            if (CPTDecimalIsLess(below, min))
                break;
            minor.add(Value(below));
        }
    }
    // Counted above; the bound also ends a walk whose steps vanish in the decimal's precision.
    walkTicks(major, minor, coord, max, interval, step, n, static_cast<std::uint64_t>(majors) + 2);
    majorOut = major.take();
    minorOut = minor.take();
}

// --- policy 3

namespace {

// Whether the automatic policy ticks this scale over this range: a linear or log-modulus scale
// whatever the signs of its ends, a logarithmic one only above zero; never a range of no length or
// one whose ends are not finite.
bool takesAutomaticTicks(CPTScaleType scale, const CPTPlotRange& range) {
    const double min = range.minLimitDouble();
    const double max = range.maxLimitDouble();
    const bool handled = scale == CPTScaleTypeLinear || scale == CPTScaleTypeLogModulus ||
                         (scale == CPTScaleTypeLog && min > 0 && max > 0);
    const double length = range.lengthDouble();
    return handled && length != 0 && std::isfinite(length) && std::isfinite(min) && std::isfinite(max);
}

// The number of major ticks aimed at: five when the axis prefers none, and never fewer than two.
std::uint64_t aimedMajorTickCount(std::uint64_t preferred) {
    if (preferred == 0)
        return 5;
    return preferred == 1 ? 2 : preferred;
}

// The major interval for a range of `length` aimed at `k` ticks: for two, the length truncated to its
// leading figures; for more, a nice number near length / (k - 1). Its magnitude either way, so a
// reversed range ticks upwards as its forward twin does.
NSDecimal automaticInterval(NSDecimal length, std::uint64_t k) {
    const NSDecimal interval =
        k == 2 ? CPTAxisTruncatedInterval(length)
               : CPTAxisNiceInterval(CPTDecimalDividedBy(length, CPTDecimalFromUnsignedInteger(k - 1)));
    return CPTDecimalIsLess(interval, NSDecimal()) ? CPTDecimalMinus(NSDecimal(), interval) : interval;
}

// Linear ticks: the multiples `first` to `last` of the interval that cover [min, max], `majors` of
// them (a double, so that an absurd count is caught before anything is walked).
struct LinearSpan {
    NSDecimal min, max, interval, first, last;
    double majors = 0;
};

// None when the range's ends are not numbers, the interval vanishes or the count is not finite.
std::optional<LinearSpan> linearSpan(const CPTPlotRange& range, std::uint64_t preferred) {
    LinearSpan span;
    if (!finiteLimits(range, span.min, span.max))
        return std::nullopt;
    span.interval = automaticInterval(range.lengthDecimal(), aimedMajorTickCount(preferred));
    if (span.interval.isNaN() || span.interval.isZero())
        return std::nullopt;
    span.first =
        roundedDecimal(CPTDecimalDividedBy(span.min, span.interval), 0, foundation::RoundingMode::Down);
    span.last = roundedDecimal(CPTDecimalDividedBy(span.max, span.interval), 0, foundation::RoundingMode::Up);
    span.majors = CPTDecimalToDouble(span.last) - CPTDecimalToDouble(span.first) + 1;
    if (!std::isfinite(span.majors))
        return std::nullopt;
    return span;
}

// Every multiple of the interval inside the range is a major tick, and `n` minor ticks divide each
// interval evenly, kept where they fall inside the range.
void walkLinearTicks(const LinearSpan& span, std::uint64_t n, TickSet& major, TickSet& minor) {
    const NSDecimal step =
        n >= 1 ? CPTDecimalDividedBy(span.interval, CPTDecimalFromUnsignedInteger(n + 1)) : NSDecimal();
    NSDecimal j = span.first;
    for (std::int64_t count = 0;
         count < static_cast<std::int64_t>(span.majors) && CPTDecimalIsLessOrEqual(j, span.last); ++count) {
        const NSDecimal value = CPTDecimalTimes(span.interval, j);
        if (CPTDecimalIsLessOrEqual(span.min, value) && CPTDecimalIsLessOrEqual(value, span.max))
            major.add(Value(value));
        for (std::uint64_t i = 1; i <= n; ++i) {
            const NSDecimal m =
                CPTDecimalPlus(value, CPTDecimalTimes(step, CPTDecimalFromUnsignedInteger(i)));
            if (CPTDecimalIsLessOrEqual(span.min, m) && CPTDecimalIsLessOrEqual(m, span.max))
                minor.add(Value(m));
        }
        j = CPTDecimalPlus(j, CPTDecimalFromInteger(1));
    }
}

// The ticks of a walk over doubles, kept where they fall inside [min, max].
struct DoubleTicks {
    double min, max;
    std::uint64_t n; // minor ticks per decade
    TickSet& major;
    TickSet& minor;

    void addMajor(double v) const { keep(major, v); }
    void addMinor(double v) const { keep(minor, v); }

  private:
    void keep(TickSet& set, double v) const {
        if (min <= v && v <= max)
            set.add(Value(v));
    }
};

// Whole decades `lo` to `hi` that cover the range: powers of ten on a logarithmic scale, steps of
// `u` on a log-modulus one.
struct Decades {
    double lo = 0, hi = 0;
    double count() const { return hi - lo + 1; }
};

// None when the count is not finite.
std::optional<Decades> logDecades(double min, double max) {
    const Decades decades{std::floor(std::log10(min)), std::ceil(std::log10(max))};
    if (!std::isfinite(decades.count()))
        return std::nullopt;
    return decades;
}

// Every power of ten inside the range is a major tick; the minor ticks divide the nine tenths of the
// next power above it into n + 1 even steps.
void walkLogTicks(const Decades& decades, const DoubleTicks& ticks) {
    double step = std::pow(10.0, decades.lo) * 9.0 / static_cast<double>(ticks.n + 1);
    for (double e = decades.lo; e <= decades.hi; e += 1) {
        const double value = std::pow(10.0, e);
        ticks.addMajor(value);
        for (std::uint64_t m = 1; m <= ticks.n; ++m)
            ticks.addMinor(value + static_cast<double>(m) * step);
        step *= 10;
    }
}

// On a log-modulus scale a decade is a step of u = min(p, 1), p the power of ten at or below the
// range's length; decade i lies |i| decades from zero on the side of i's sign.
struct ModulusDecades {
    double p = 1, u = 1;
    Decades decades;

    // The distance of decade i from zero (when p < 1 the first decade is u itself).
    double magnitude(double i) const {
        return p < 1 ? u * std::pow(10.0, std::fabs(i) - 1) : u * std::pow(10.0, std::fabs(i));
    }
};

// None when the count is not finite.
std::optional<ModulusDecades> logModulusDecades(double min, double max, double length) {
    ModulusDecades d;
    d.p = std::pow(10.0, std::floor(std::log10(std::fabs(length))));
    d.u = std::min(d.p, 1.0);
    d.decades = {std::floor(CPTLogModulus(min) / d.u), std::ceil(CPTLogModulus(max) / d.u)};
    if (!std::isfinite(d.decades.count()))
        return std::nullopt;
    return d;
}

// One side of zero (`sign` -1 or +1), from the decade nearest zero outwards: each decade's major
// tick (zero itself for decade 0) and its minor ticks beyond it, their steps growing tenfold a decade.
void walkLogModulusSide(const ModulusDecades& d, double sign, const DoubleTicks& ticks) {
    const double nearest = sign < 0 ? std::min(d.decades.hi, 0.0) : std::max(d.decades.lo, 0.0);
    const double farthest = sign < 0 ? d.decades.lo : d.decades.hi;
    double t = d.u * 9.0 / static_cast<double>(ticks.n + 1);
    for (double i = nearest; sign < 0 ? i >= farthest : i <= farthest; i += sign) {
        const double a = d.magnitude(i);
        ticks.addMajor(i == 0 ? 0.0 : sign * a);
        for (std::uint64_t m = 1; m <= ticks.n; ++m)
            ticks.addMinor(sign * (a + static_cast<double>(m) * d.u * t));
        t *= 10;
    }
}

// The side below zero, then the side above it, each where the decades reach it.
void walkLogModulusTicks(const ModulusDecades& d, const DoubleTicks& ticks) {
    if (d.decades.lo < 0)
        walkLogModulusSide(d, -1, ticks);
    if (d.decades.hi >= 0)
        walkLogModulusSide(d, 1, ticks);
}

} // namespace

void CPTAxis::autoGenerateMajorTickLocations(TickLocations& majorOut, TickLocations& minorOut) {
    majorOut.clear();
    minorOut.clear();
    auto range = workingRange();
    if (!range || !plotSpace_)
        return;
    const CPTScaleType scale = plotSpace_->scaleTypeForCoordinate(coordinate_);
    if (!takesAutomaticTicks(scale, *range))
        return;
    const std::uint64_t n = minorTicksPerInterval_;
    const auto withinLimits = [&](double majors) {
        return tickCountsWithinLimits(majors, majors * static_cast<double>(n));
    };
    TickSet major, minor;
    const DoubleTicks ticks{range->minLimitDouble(), range->maxLimitDouble(), n, major, minor};
    if (scale == CPTScaleTypeLinear) {
        const auto span = linearSpan(*range, preferredNumberOfMajorTicks_);
        if (!span || !withinLimits(span->majors))
            return;
        walkLinearTicks(*span, n, major, minor);
    } else if (scale == CPTScaleTypeLog) {
        const auto decades = logDecades(ticks.min, ticks.max);
        if (!decades || !withinLimits(decades->count()))
            return;
        walkLogTicks(*decades, ticks);
    } else {
        const auto decades = logModulusDecades(ticks.min, ticks.max, range->lengthDouble());
        if (!decades || !withinLimits(decades->decades.count()))
            return;
        walkLogModulusTicks(*decades, ticks);
    }
    majorOut = major.take();
    minorOut = minor.take();
}

// --- policy 4

void CPTAxis::generateEqualMajorTickLocations(TickLocations& majorOut, TickLocations& minorOut) {
    majorOut.clear();
    minorOut.clear();
    auto range = workingRange();
    if (!range)
        return;
    const double lengthD = range->lengthDouble();
    NSDecimal min, max;
    if (lengthD == 0 || !std::isfinite(lengthD) || !finiteLimits(*range, min, max))
        return;
    std::uint64_t k = preferredNumberOfMajorTicks_;
    if (k < 3)
        k = 2;
    const std::uint64_t n = minorTicksPerInterval_;
    if (!tickCountsWithinLimits(static_cast<double>(k), static_cast<double>(k - 1) * static_cast<double>(n)))
        return;
    NSDecimal interval = CPTDecimalDividedBy(range->lengthDecimal(), CPTDecimalFromUnsignedInteger(k - 1));
    if (CPTDecimalIsLess(interval, NSDecimal()))
        interval = CPTDecimalMinus(NSDecimal(), interval);
    const NSDecimal step =
        n > 0 ? CPTDecimalDividedBy(interval, CPTDecimalFromUnsignedInteger(n + 1)) : NSDecimal();
    TickSet major, minor;
    walkTicks(major, minor, min, max, interval, step, n, k + 1);
    majorOut = major.take();
    minorOut = minor.take();
}

CPTAxis::TickLocations CPTAxis::filteredTickLocations(const TickLocations& locations) const {
    if (labelExclusionRanges_.empty())
        return locations;
    TickLocations kept;
    for (const auto& location : locations) {
        bool excluded = false;
        for (const auto& range : labelExclusionRanges_)
            if (range && range->containsNumber(location)) {
                excluded = true;
                break;
            }
        if (!excluded)
            kept.push_back(location);
    }
    return kept;
}

// --- relabel

void CPTAxis::relabel() {
    if (!needsRelabel_ || !plotSpace_)
        return;
    auto delegate = this->delegate();
    if (delegate && delegate->axisShouldRelabel(*this) == false) {
        needsRelabel_ = false;
        return;
    }
    TickLocations major, minor;
    bool generated = true;
    switch (labelingPolicy_) {
    case CPTAxisLabelingPolicyFixedInterval:
        generateFixedIntervalMajorTickLocations(major, minor);
        break;
    case CPTAxisLabelingPolicyAutomatic:
        autoGenerateMajorTickLocations(major, minor);
        break;
    case CPTAxisLabelingPolicyEqualDivisions:
        generateEqualMajorTickLocations(major, minor);
        break;
    default:
        generated = labelingPolicy_ > CPTAxisLabelingPolicyEqualDivisions;
        break;
    }
    if (generated) {
        setMajorTickLocations(filteredMajorTickLocations(major));
        setMinorTickLocations(filteredMinorTickLocations(minor));
    }
    if (labelingPolicy_ == CPTAxisLabelingPolicyLocationsProvided) {
        auto range = workingRange();
        updateAxisLabelsAtLocations(majorTickLocations_, range.get(), true);
        updateAxisLabelsAtLocations(minorTickLocations_, range.get(), false);
    } else if (labelingPolicy_ == CPTAxisLabelingPolicyNone) {
        updateCustomTickLabels();
    } else {
        updateAxisLabelsAtLocations(majorTickLocations_, nullptr, true);
        updateAxisLabelsAtLocations(minorTickLocations_, nullptr, false);
    }
    needsRelabel_ = false;
    if (!alternatingBandFills_.empty())
        plotAreaNeedsDisplay();
    if (delegate)
        delegate->axisDidRelabel(*this);
}

void CPTAxis::relabelPlacingAtLayout() {
    // The layout then places both sets with updateMajorTickLabels and updateMinorTickLabels, as storing
    // them in the relabel would; custom labels are placed by updateCustomTickLabels instead.
    if (!needsRelabel_ || !plotSpace_ || delegate() || labelingPolicy_ == CPTAxisLabelingPolicyNone)
        return relabel();
    {
        PlacingAtLayout placing(*this);
        relabel();
    }
    setNeedsLayout();
}

// --- labels

struct CPTAxis::LabelSet {
    AxisLabels& labels;
    CPTAlignment alignment;
    CPTSign direction;
    CGFloat offset;
    CGFloat rotation;
    std::shared_ptr<CPTTextStyle> textStyle;
    Formatter formatter;
    bool& formatterChanged;
    std::shared_ptr<CPTShadow> shadow;
};

CPTAxis::LabelSet CPTAxis::labelSet(bool major) {
    if (major)
        return {axisLabels_,     labelAlignment_,  tickLabelDirection_,    labelOffset_, labelRotation_,
                labelTextStyle_, labelFormatter(), labelFormatterChanged_, labelShadow_};
    return {minorTickAxisLabels_,     minorTickLabelAlignment_,    minorTickLabelDirection_,
            minorTickLabelOffset_,    minorTickLabelRotation_,     minorTickLabelTextStyle_,
            minorTickLabelFormatter_, minorLabelFormatterChanged_, minorTickLabelShadow_};
}

std::shared_ptr<CPTLayer> CPTAxis::newLabelLayer(const Value& location, const LabelSet& set,
                                                 bool attributed) {
    if (plotSpace_ && plotSpace_->scaleTypeForCoordinate(coordinate_) == CPTScaleTypeCategory) {
        // Only ticks that fall on a category get its name; one before the first or past the last
        // gets no label.
        const double v = location.toDouble();
        if (std::isnan(v))
            return nullptr;
        auto category = plotSpace_->categoryForCoordinate(coordinate_, location.toInt64());
        if (!category)
            return nullptr;
        return std::make_shared<CPTTextLayer>(*category, set.textStyle);
    }
    if (attributed) {
        const auto* rich = dynamic_cast<const CPTAttributedFormatting*>(set.formatter.get());
        if (auto text = rich->attributedStringForObjectValue(location, set.textStyle->attributes()))
            return std::make_shared<CPTTextLayer>(*text);
        return std::make_shared<CPTTextLayer>(std::nullopt, set.textStyle);
    }
    return std::make_shared<CPTTextLayer>(set.formatter->stringForObjectValue(location), set.textStyle);
}

void CPTAxis::updateAxisLabelsAtLocations(const TickLocations& locations, const CPTPlotRange* range,
                                          bool major) {
    auto delegate = this->delegate();
    if (delegate && !locations.empty()) {
        const auto answer = major ? delegate->axisShouldUpdateAxisLabelsAtLocations(*this, locations)
                                  : delegate->axisShouldUpdateMinorAxisLabelsAtLocations(*this, locations);
        if (answer == false)
            return;
    }
    auto noLabels = [&] {
        if (major)
            setAxisLabels({});
        else
            setMinorTickAxisLabels({});
    };
    // Without locations the set, and with it the default formatter, is not asked for.
    if (locations.empty())
        return noLabels();
    LabelSet set = labelSet(major);
    if (!set.textStyle || !set.formatter)
        return noLabels();
    bool attributed = false;
    if (const auto* rich = dynamic_cast<const CPTAttributedFormatting*>(set.formatter.get()))
        attributed =
            rich->attributedStringForObjectValue(Value(NSDecimal()), set.textStyle->attributes()).has_value();

    CGFloat offset = set.offset;
    if (tickDirection_ == CPTSignNone || set.direction == CPTSignNone || set.direction == tickDirection_)
        offset += tickOffset();
    if (plotArea_)
        plotArea_->setAxisSetLayersForType(CPTPlotAreaLayerTypeAxisLabels);
    CPTAxisLabelGroup* group = plotArea_ ? plotArea_->axisLabelGroup().get() : nullptr;

    AxisLabels old = set.labels;
    AxisLabels fresh;
    fresh.reserve(locations.size());
    const layers::Layer* previous = nullptr;
    CPTAxisLabel probe(nullptr);
    for (const auto& location : locations) {
        if (range && !range->containsNumber(location))
            continue;
        probe.setTickLocation(location);
        std::shared_ptr<CPTAxisLabel> label;
        bool needsContent = true;
        auto found = std::find_if(old.begin(), old.end(), [&](const auto& l) { return probe.isEqual(*l); });
        if (found != old.end()) {
            label = *found;
            // A label that got no layer before (a tick with no category yet) gets one when it can.
            needsContent = set.formatterChanged || !label->contentLayer();
        } else {
            label = std::make_shared<CPTAxisLabel>(nullptr);
            label->setTickLocation(location);
        }
        label->setRotation(set.rotation);
        label->setOffset(offset);
        label->setAlignment(set.alignment);
        if (needsContent) {
            auto layer = newLabelLayer(location, set, attributed);
            if (label->contentLayer())
                label->contentLayer()->removeFromSuperlayer();
            label->setContentLayer(layer);
            if (layer && group) {
                if (previous)
                    group->insertSublayerBelow(layer, previous);
                else
                    group->insertSublayerAtIndex(
                        layer, plotArea_->sublayerIndexForAxis(this, CPTPlotAreaLayerTypeAxisLabels));
            }
        }
        if (label->contentLayer())
            label->contentLayer()->setShadow(set.shadow);
        fresh.push_back(label);
        previous = label->contentLayer().get();
    }
    for (const auto& label : old) {
        const bool kept = std::find(fresh.begin(), fresh.end(), label) != fresh.end();
        if (!kept && label->contentLayer())
            label->contentLayer()->removeFromSuperlayer();
    }
    labelsUpdated_ = true;
    if (major)
        setAxisLabels(fresh);
    else
        setMinorTickAxisLabels(fresh);
    set.formatterChanged = false;
    labelsUpdated_ = false;
}

void CPTAxis::updateMajorTickLabelOffsets() {
    CGFloat offset = labelOffset_;
    if (tickDirection_ == CPTSignNone || tickLabelDirection_ == CPTSignNone ||
        tickLabelDirection_ == tickDirection_)
        offset += tickOffset();
    for (const auto& label : axisLabels_)
        label->setOffset(offset);
}

void CPTAxis::updateMinorTickLabelOffsets() {
    CGFloat offset = minorTickLabelOffset_;
    if (tickDirection_ == CPTSignNone || minorTickLabelDirection_ == CPTSignNone ||
        minorTickLabelDirection_ == tickDirection_)
        offset += tickOffset();
    for (const auto& label : minorTickAxisLabels_)
        label->setOffset(offset);
}

void CPTAxis::placeLabels(const AxisLabels& labels, CPTSign direction) {
    const CPTCoordinate other = CPTOtherCoordinate(coordinate_);
    for (const auto& label : labels)
        label->positionRelativeToViewPoint(viewPointForCoordinateValue(label->tickLocation()), other,
                                           direction);
}

void CPTAxis::updateMajorTickLabels() {
    placeLabels(axisLabels_, tickLabelDirection_ == CPTSignNone ? tickDirection_ : tickLabelDirection_);
}

void CPTAxis::updateMinorTickLabels() {
    placeLabels(minorTickAxisLabels_,
                minorTickLabelDirection_ == CPTSignNone ? tickDirection_ : minorTickLabelDirection_);
}

void CPTAxis::updateCustomTickLabels() {
    auto range = workingRange();
    if (!range || range->lengthDouble() == 0)
        return;
    const CPTSign direction = tickLabelDirection_ == CPTSignNone ? tickDirection_ : tickLabelDirection_;
    const CPTCoordinate other = CPTOtherCoordinate(coordinate_);
    for (const auto* labels : {&axisLabels_, &minorTickAxisLabels_}) {
        for (const auto& label : *labels) {
            const auto& layer = label->contentLayer();
            if (!layer)
                continue;
            if (!range->containsNumber(label->tickLocation())) {
                layer->setHidden(true);
                continue;
            }
            layer->setHidden(false);
            label->positionRelativeToViewPoint(viewPointForCoordinateValue(label->tickLocation()), other,
                                               direction);
        }
    }
}
