// Archiving of plot spaces: the base keys, then the XY plot space's ranges, scales and scrolling
// settings, with the resets decoding makes.
#include "plot/foundation/CPTArchiving.h"
#include "plot/graph/CPTGraph.h"
#include "plot/graph/CPTXYPlotSpace.h"

#include <string>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::Value;

namespace {

// Category names as a dictionary from the coordinate's number (as text) to the names in order.
Value categoriesValue(const std::map<CPTCoordinate, std::vector<std::string>>& categories) {
    // Each key is the coordinate's integer value written as decimal text, and each value is that
    // coordinate's names in their stored order.
    Value::Dictionary dictionary;
    for (const auto& [coordinate, names] : categories) {
        Value::Array list;
        for (const std::string& name : names)
            list.emplace_back(name);
        dictionary.emplace(std::to_string(static_cast<std::int64_t>(coordinate)), Value(std::move(list)));
    }
    return Value(std::move(dictionary));
}

std::optional<std::map<CPTCoordinate, std::vector<std::string>>> categoriesOf(const Value& value,
                                                                              KeyedUnarchiver& coder) {
    // A null value, as for a key that was never written, means no category names and is not an
    // error.
    if (value.isNull())
        return std::nullopt;
    const char* const bad = "\"CPTPlotSpace.categoryNames\" is not a dictionary of coordinates and names.";
    // Any malformed part fails the whole coder and discards every name read so far.
    if (value.kind() != Value::Kind::Dictionary) {
        coder.failWithError(bad);
        return std::nullopt;
    }
    std::map<CPTCoordinate, std::vector<std::string>> categories;
    for (const auto& [key, names] : value.dictionary()) {
        // Only the keys "0" and "1" are accepted, read back as x and y, and each must hold an
        // array.
        if ((key != "0" && key != "1") || names.kind() != Value::Kind::Array) {
            coder.failWithError(bad);
            return std::nullopt;
        }
        // operator[] creates the coordinate's list on first use, so an empty array still yields an
        // entry with no names.
        std::vector<std::string>& list = categories[key == "0" ? CPTCoordinateX : CPTCoordinateY];
        for (const Value& name : names.array()) {
            if (name.kind() != Value::Kind::String) {
                coder.failWithError(bad);
                return std::nullopt;
            }
            list.push_back(name.string());
        }
    }
    // An empty dictionary gives an engaged but empty map, unlike a null value.
    return categories;
}

} // namespace

void CPTPlotSpace::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(graph_), "CPTPlotSpace.graph");
    // A null identifier and absent category names write no key at all.
    if (!identifier_.isNull())
        coder.encodeValue(identifier_, "CPTPlotSpace.identifier");
    coder.encodeBool(allowsUserInteraction_, "CPTPlotSpace.allowsUserInteraction");
    if (categoryNames_)
        coder.encodeValue(categoriesValue(*categoryNames_), "CPTPlotSpace.categoryNames");
}

void CPTPlotSpace::decodeFields(KeyedUnarchiver& coder) {
    // A layer archived as any of the three graph classes is accepted. The dynamic_cast leaves
    // graph_ null for a layer that is not a CPTGraph.
    coder.decodeConditionalObject<CPTLayer>(
        "CPTPlotSpace.graph", {"CPTGraph", "CPTXYGraph", "CPTDerivedXYGraph"},
        [this](const std::shared_ptr<CPTLayer>& layer) { graph_ = dynamic_cast<CPTGraph*>(layer.get()); });
    identifier_ = coder.decodeValueForKey("CPTPlotSpace.identifier");
    allowsUserInteraction_ = coder.decodeBoolForKey("CPTPlotSpace.allowsUserInteraction");
    categoryNames_ = categoriesOf(coder.decodeValueForKey("CPTPlotSpace.categoryNames"), coder);
    // Drag state is not archived, so a decoded space never starts in the middle of a drag.
    isDragging_ = false;
}

std::shared_ptr<CPTPlotSpace> CPTPlotSpace::plotSpaceWithCoder(KeyedUnarchiver& coder) {
    std::shared_ptr<CPTPlotSpace> space;
    // The archived class name picks the concrete type before any field is read. An unknown name
    // fails the coder, and no fields are decoded.
    if (coder.className() == "CPTXYPlotSpace")
        space = std::make_shared<CPTXYPlotSpace>();
    else if (coder.className() == "CPTPlotSpace")
        space = std::make_shared<CPTPlotSpace>();
    else
        coder.failWithError("A plot space has the unexpected class \"" + coder.className() + "\".");
    if (space)
        space->decodeFields(coder);
    // Any failure during decoding, including one in a subclass's fields, yields nullptr rather
    // than a partly filled space.
    return coder.failed() ? nullptr : space;
}

// ---- the XY plot space

namespace {
void encodeRange(KeyedArchiver& coder, const std::shared_ptr<CPTPlotRange>& range, std::string_view key) {
    // A null range writes no key.
    if (range)
        range->encodeForKey(coder, key);
}

CPTScaleType decodeScaleType(KeyedUnarchiver& coder, std::string_view key) {
    const std::int64_t type = coder.decodeInt64ForKey(key);
    // Only integers from CPTScaleTypeLinear through CPTScaleTypeLogModulus, by numeric value, are
    // accepted. Anything else fails the coder and reads as linear so decoding can continue.
    if (type < CPTScaleTypeLinear || type > CPTScaleTypeLogModulus) {
        coder.failWithError("\"" + std::string(key) + "\" is not a scale type.");
        return CPTScaleTypeLinear;
    }
    return static_cast<CPTScaleType>(type);
}
} // namespace

void CPTXYPlotSpace::encodeWithCoder(KeyedArchiver& coder) const {
    // The base keys are written through CPTPlotSpace::encodeWithCoder first. The CGFloat fields
    // use encodeCGFloat, which pairs with decodeCGFloatForKey in decodeFields.
    CPTPlotSpace::encodeWithCoder(coder);
    encodeRange(coder, xRange_, "CPTXYPlotSpace.xRange");
    encodeRange(coder, yRange_, "CPTXYPlotSpace.yRange");
    encodeRange(coder, globalXRange_, "CPTXYPlotSpace.globalXRange");
    encodeRange(coder, globalYRange_, "CPTXYPlotSpace.globalYRange");
    coder.encodeInteger(xScaleType_, "CPTXYPlotSpace.xScaleType");
    coder.encodeInteger(yScaleType_, "CPTXYPlotSpace.yScaleType");
    coder.encodeBool(allowsMomentumX_, "CPTXYPlotSpace.allowsMomentumX");
    coder.encodeBool(allowsMomentumY_, "CPTXYPlotSpace.allowsMomentumY");
    coder.encodeInteger(momentumAnimationCurve_, "CPTXYPlotSpace.momentumAnimationCurve");
    coder.encodeInteger(bounceAnimationCurve_, "CPTXYPlotSpace.bounceAnimationCurve");
    encodeCGFloat(coder, momentumAcceleration_, "CPTXYPlotSpace.momentumAcceleration");
    encodeCGFloat(coder, bounceAcceleration_, "CPTXYPlotSpace.bounceAcceleration");
    encodeCGFloat(coder, minimumDisplacementToDrag_, "CPTXYPlotSpace.minimumDisplacementToDrag");
}

void CPTXYPlotSpace::decodeFields(KeyedUnarchiver& coder) {
    CPTPlotSpace::decodeFields(coder);
    // Stored as read: the defaults of the constructor are not applied to a missing range.
    xRange_ = CPTPlotRange::decodeForKey(coder, "CPTXYPlotSpace.xRange");
    yRange_ = CPTPlotRange::decodeForKey(coder, "CPTXYPlotSpace.yRange");
    globalXRange_ = CPTPlotRange::decodeForKey(coder, "CPTXYPlotSpace.globalXRange");
    globalYRange_ = CPTPlotRange::decodeForKey(coder, "CPTXYPlotSpace.globalYRange");
    xScaleType_ = decodeScaleType(coder, "CPTXYPlotSpace.xScaleType");
    yScaleType_ = decodeScaleType(coder, "CPTXYPlotSpace.yScaleType");
    // A single allowsMomentum key, when present, sets both axes, and the per-axis keys are then
    // ignored. encodeWithCoder writes only the per-axis keys.
    if (coder.containsValueForKey("CPTXYPlotSpace.allowsMomentum")) {
        allowsMomentumX_ = allowsMomentumY_ = coder.decodeBoolForKey("CPTXYPlotSpace.allowsMomentum");
    } else {
        allowsMomentumX_ = coder.decodeBoolForKey("CPTXYPlotSpace.allowsMomentumX");
        allowsMomentumY_ = coder.decodeBoolForKey("CPTXYPlotSpace.allowsMomentumY");
    }
    // Animation curves are read as raw integers with no range check, unlike the scale types.
    momentumAnimationCurve_ = coder.decodeInt64ForKey("CPTXYPlotSpace.momentumAnimationCurve");
    bounceAnimationCurve_ = coder.decodeInt64ForKey("CPTXYPlotSpace.bounceAnimationCurve");
    momentumAcceleration_ = decodeCGFloatForKey(coder, "CPTXYPlotSpace.momentumAcceleration");
    bounceAcceleration_ = decodeCGFloatForKey(coder, "CPTXYPlotSpace.bounceAcceleration");
    minimumDisplacementToDrag_ = decodeCGFloatForKey(coder, "CPTXYPlotSpace.minimumDisplacementToDrag");
    // A zero displacement lets changeRange derive one from the shift of the range.
    lastDisplacement_ = CGPoint();
}
