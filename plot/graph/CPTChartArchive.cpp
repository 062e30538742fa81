// Archiving of the chart classes built on the layer: annotations and their host, the plot area frame,
// plot area and its groups, grid-line layers, axes with their labels and sets, plots, the legend and
// the graph. Each writes its keys after its base class's and reads them back with the resets
// decoding makes; the layer tree is rebuilt through the same setters that built it.
#include "plot/foundation/CPTColor.h"
#include "plot/foundation/CPTConstraints.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTGradient.h"
#include "plot/foundation/CPTImage.h"
#include "plot/foundation/CPTLineCap.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTPlotRange.h"
#include "plot/foundation/CPTShadow.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTArchiveSupport.h"
#include "plot/graph/CPTAxis.h"
#include "plot/graph/CPTAxisLabelGroup.h"
#include "plot/graph/CPTAxisSet.h"
#include "plot/graph/CPTFormatterArchive.h"
#include "plot/graph/CPTGraph.h"
#include "plot/graph/CPTGridLines.h"
#include "plot/graph/CPTLayerAnnotation.h"
#include "plot/graph/CPTLegend.h"
#include "plot/graph/CPTLimitBand.h"
#include "plot/graph/CPTPlot.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTPlotSpace.h"
#include "plot/graph/CPTPlotSpaceAnnotation.h"

#include <cmath>
#include <limits>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::Value;
using namespace cptarchive;

namespace {

// Writes nothing when the space is null, so the key is simply absent in the archive. Otherwise the
// space's address goes in as its identity next to its class name, and the space writes its own
// keys inside the callback. Axes, plots and the graph's space list all pass their spaces through
// here.
void encodePlotSpace(KeyedArchiver& coder, const std::shared_ptr<CPTPlotSpace>& space, std::string_view key) {
    if (space)
        coder.encodeSharedObject(static_cast<const void*>(space.get()), space->className(), key,
                                 [&space](KeyedArchiver& c) { space->encodeWithCoder(c); });
}

// Only the two listed class names are accepted for the key. Building the object is left to
// CPTPlotSpace::plotSpaceWithCoder, which sees the coder positioned on that object's keys.
std::shared_ptr<CPTPlotSpace> decodePlotSpace(KeyedUnarchiver& coder, std::string_view key) {
    return coder.decodeSharedObject<CPTPlotSpace>(key, {"CPTPlotSpace", "CPTXYPlotSpace"},
                                                  CPTPlotSpace::plotSpaceWithCoder);
}

// Null stays null; anything else is replaced by what its copy() returns. The decoders use this so
// a style, fill or range field holds that copy rather than the object that came out of the
// archive.
template <class T> std::shared_ptr<T> copied(const std::shared_ptr<T>& object) {
    return object ? object->copy() : nullptr;
}

// encodeList supplies the per-element key k. Each label is written as a shared object keyed by its
// address and its own className(), so a CPTAxisTitle keeps its class name. The label is
// dereferenced without a check, so every entry of the list must be non-null.
void encodeLabels(KeyedArchiver& coder, const CPTAxis::AxisLabels& labels, std::string_view key) {
    encodeList(coder, key, labels.size(), [&labels](KeyedArchiver& c, std::size_t i, const std::string& k) {
        const CPTAxisLabel* label = labels[i].get();
        c.encodeSharedObject(static_cast<const void*>(label), label->className(), k,
                             [label](KeyedArchiver& l) { label->encodeWithCoder(l); });
    });
}

// Both the plain label class and the title class are accepted here. labelWithCoder chooses which
// one to build, so a caller that needs a title must check the result's type itself, as
// CPTAxis::decodeFields does.
std::shared_ptr<CPTAxisLabel> decodeLabel(KeyedUnarchiver& coder, std::string_view key) {
    return coder.decodeSharedObject<CPTAxisLabel>(key, {"CPTAxisLabel", "CPTAxisTitle"},
                                                  CPTAxisLabel::labelWithCoder);
}

// The result starts empty, so an absent key yields an empty list. A null label is never stored.
CPTAxis::AxisLabels decodeLabels(KeyedUnarchiver& coder, std::string_view key) {
    CPTAxis::AxisLabels labels;
    decodeList(coder, key, [&labels](KeyedUnarchiver& c, const std::string& k) {
        // The callback's return value tells decodeList whether this element decoded; a null label
        // reports false.
        auto label = decodeLabel(c, k);
        if (label)
            labels.push_back(label);
        return label != nullptr;
    });
    return labels;
}

// The whole vector is written as one array value under the key, not as a keyed list. That is why
// decodeNumbers reads it back in a single call.
void encodeNumbers(KeyedArchiver& coder, const std::vector<Value>& numbers, std::string_view key) {
    coder.encodeValue(Value(Value::Array(numbers.begin(), numbers.end())), key);
}

} // namespace

// ---- annotations

void CPTAnnotation::encodeWithCoder(KeyedArchiver& coder) const {
    // The host is a raw pointer and is written only by reference through encodeConditionalObject,
    // never as an object this annotation owns.
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(annotationHostLayer_),
                                  "CPTAnnotation.annotationHostLayer");
    // The content layer, by contrast, is written in full through encodeLayer.
    encodeLayer(coder, contentLayer_.get(), "CPTAnnotation.contentLayer");
    encodeCPTPoint(coder, contentAnchorPoint_, "CPTAnnotation.contentAnchorPoint");
    encodeCPTPoint(coder, displacement_, "CPTAnnotation.displacement");
    // The rotation is written as a plain CGFloat. On decode it is read back through decodeFinite,
    // not decodeAngle.
    encodeCGFloat(coder, rotation_, "CPTAnnotation.rotation");
}

// The host comes back through a callback, not as a return value. dynamic_cast leaves
// annotationHostLayer_ null when the layer given is not an annotation host, and that case raises
// no error.
void CPTAnnotation::decodeFields(KeyedUnarchiver& coder) {
    coder.decodeConditionalObject<CPTLayer>("CPTAnnotation.annotationHostLayer", {CPT_ARCHIVED_LAYER_CLASSES},
                                            [this](const std::shared_ptr<CPTLayer>& layer) {
                                                annotationHostLayer_ =
                                                    dynamic_cast<CPTAnnotationHostLayer*>(layer.get());
                                            });
    // Any archived layer class may serve as the content.
    contentLayer_ = decodeAnyLayer(coder, "CPTAnnotation.contentLayer");
    // The anchor point, the displacement and the rotation all go through the finite checks, so a
    // NaN or infinite value reports a decoding failure instead of being stored.
    contentAnchorPoint_ = decodeFinitePoint(coder, "CPTAnnotation.contentAnchorPoint");
    displacement_ = decodeFinitePoint(coder, "CPTAnnotation.displacement");
    rotation_ = decodeFinite(coder, "CPTAnnotation.rotation");
}

// The subclass is chosen from the archived class name. For example, "CPTPlotSpaceAnnotation"
// builds a CPTPlotSpaceAnnotation, whose decodeFields reads the base keys first and then its own.
// Any other name fails the coder and leaves the pointer null.
std::shared_ptr<CPTAnnotation> CPTAnnotation::annotationWithCoder(KeyedUnarchiver& coder) {
    std::shared_ptr<CPTAnnotation> annotation;
    if (coder.className() == "CPTLayerAnnotation")
        annotation.reset(new CPTLayerAnnotation());
    else if (coder.className() == "CPTPlotSpaceAnnotation")
        annotation.reset(new CPTPlotSpaceAnnotation());
    else
        coder.failWithError("An annotation has the unexpected class \"" + coder.className() + "\".");
    // Fields are read only when a class matched; an unknown class skips straight to the result.
    if (annotation)
        annotation->decodeFields(coder);
    // failed() reports on the whole coder, so a failure in any field of this annotation also
    // returns null.
    return coder.failed() ? nullptr : annotation;
}

// The base keys are written first so the layout matches CPTLayerAnnotation::decodeFields, which
// reads the base before its own keys.
void CPTLayerAnnotation::encodeWithCoder(KeyedArchiver& coder) const {
    CPTAnnotation::encodeWithCoder(coder);
    // The anchor layer is taken through anchorLayer() and, like the host, written only as a
    // conditional reference.
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(anchorLayer().get()),
                                  "CPTLayerAnnotation.anchorLayer");
    // Each constraint is written only when set. An absent key is what CPTConstraints::decodeForKey
    // finds for an unset constraint.
    if (xConstraints_)
        xConstraints_->encodeForKey(coder, "CPTLayerAnnotation.xConstraints");
    if (yConstraints_)
        yConstraints_->encodeForKey(coder, "CPTLayerAnnotation.yConstraints");
    // The anchor is written as its integer value. Decoding accepts only 0 through 8.
    coder.encodeInteger(rectAnchor_, "CPTLayerAnnotation.rectAnchor");
}

void CPTLayerAnnotation::decodeFields(KeyedUnarchiver& coder) {
    CPTAnnotation::decodeFields(coder);
    // The anchor layer is not assigned directly. It goes through observeAnchorLayer when the
    // callback delivers it.
    coder.decodeConditionalObject<CPTLayer>(
        "CPTLayerAnnotation.anchorLayer", {CPT_ARCHIVED_LAYER_CLASSES},
        [this](const std::shared_ptr<CPTLayer>& layer) { observeAnchorLayer(layer); });
    xConstraints_ = CPTConstraints::decodeForKey(coder, "CPTLayerAnnotation.xConstraints");
    yConstraints_ = CPTConstraints::decodeForKey(coder, "CPTLayerAnnotation.yConstraints");
    // decodeEnum bounds the stored integer to 0 through 8 before it is cast to CPTRectAnchor.
    rectAnchor_ = static_cast<CPTRectAnchor>(decodeEnum(coder, "CPTLayerAnnotation.rectAnchor", 0, 8));
}

void CPTPlotSpaceAnnotation::encodeWithCoder(KeyedArchiver& coder) const {
    CPTAnnotation::encodeWithCoder(coder);
    // The anchor point is written only when it holds a value. An annotation without one leaves the
    // key out.
    if (anchorPlotPoint_)
        encodeNumbers(coder, *anchorPlotPoint_, "CPTPlotSpaceAnnotation.anchorPlotPoint");
    // The plot space is written by reference only. Its full keys come from whichever axis, plot or
    // graph encodes it with encodePlotSpace.
    coder.encodeConditionalObject(static_cast<const void*>(plotSpace_.get()),
                                  "CPTPlotSpaceAnnotation.plotSpace");
}

void CPTPlotSpaceAnnotation::decodeFields(KeyedUnarchiver& coder) {
    CPTAnnotation::decodeFields(coder);
    // Without the key, anchorPlotPoint_ keeps its value and readAnchor is not called.
    if (auto point = decodeNumbers(coder, "CPTPlotSpaceAnnotation.anchorPlotPoint")) {
        anchorPlotPoint_ = std::vector<Value>(point->begin(), point->end());
        // readAnchor runs as soon as the point is stored. This is before the plot space callback
        // below.
        readAnchor();
    }
    // Only the two plot space class names are accepted for the reference.
    coder.decodeConditionalObject<CPTPlotSpace>("CPTPlotSpaceAnnotation.plotSpace",
                                                {"CPTPlotSpace", "CPTXYPlotSpace"},
                                                [this](const std::shared_ptr<CPTPlotSpace>& space) {
                                                    plotSpace_ = space;
                                                    // observePlotSpace runs only after plotSpace_ has
                                                    // been assigned, so it sees the decoded space.
                                                    observePlotSpace();
                                                });
}

// ---- the annotation host

void CPTAnnotationHostLayer::encodeWithCoder(KeyedArchiver& coder) const {
    // The layer's own keys come first, then the annotations as a keyed list.
    CPTLayer::encodeWithCoder(coder);
    encodeList(coder, "CPTAnnotationHostLayer.mutableAnnotations", annotations_.size(),
               [this](KeyedArchiver& c, std::size_t i, const std::string& k) {
                   // encodeAnnotation is handed each element, one per list key.
                   encodeAnnotation(c, annotations_[i].get(), k);
               });
}

void CPTAnnotationHostLayer::decodeFields(KeyedUnarchiver& coder) {
    CPTLayer::decodeFields(coder);
    // Annotations already present are dropped, so the list holds exactly what the archive holds.
    annotations_.clear();
    decodeList(coder, "CPTAnnotationHostLayer.mutableAnnotations",
               [this](KeyedUnarchiver& c, const std::string& k) {
                   auto annotation = decodeAnnotation(c, k);
                   // A missing or failed annotation stops being stored and reports failure for
                   // that element.
                   if (!annotation)
                       return false;
                   annotations_.push_back(annotation);
                   // The content is shown by this layer, as addAnnotation shows it.
                   if (const auto& content = annotation->contentLayer())
                       addSublayer(content);
                   return true;
               });
}

// ---- the plot area frame, plot area and plot group

void CPTPlotAreaFrame::encodeWithCoder(KeyedArchiver& coder) const {
    // The bordered layer's keys come first, then the plot area as a full layer.
    CPTBorderedLayer::encodeWithCoder(coder);
    encodeLayer(coder, plotArea_.get(), "CPTPlotAreaFrame.plotArea");
}

void CPTPlotAreaFrame::decodeFields(KeyedUnarchiver& coder) {
    CPTBorderedLayer::decodeFields(coder);
    // setPlotArea runs only when a plot area decoded. Without the key the frame keeps the plot
    // area it already had.
    if (auto plotArea = decodeLayer<CPTPlotArea>(coder, "CPTPlotAreaFrame.plotArea", "a plot area"))
        setPlotArea(plotArea);
}

// The six child layers are written in a fixed order. decodeFields reads them back in its own
// order, which works because every value is looked up by its key.
void CPTPlotArea::encodeWithCoder(KeyedArchiver& coder) const {
    CPTAnnotationHostLayer::encodeWithCoder(coder);
    encodeLayer(coder, minorGridLineGroup_.get(), "CPTPlotArea.minorGridLineGroup");
    encodeLayer(coder, majorGridLineGroup_.get(), "CPTPlotArea.majorGridLineGroup");
    encodeLayer(coder, axisSet_.get(), "CPTPlotArea.axisSet");
    encodeLayer(coder, plotGroup_.get(), "CPTPlotArea.plotGroup");
    encodeLayer(coder, axisLabelGroup_.get(), "CPTPlotArea.axisLabelGroup");
    encodeLayer(coder, axisTitleGroup_.get(), "CPTPlotArea.axisTitleGroup");
    encodeFill(coder, fill_, "CPTPlotArea.fill");
    // The top-down order is optional and is written only when set, as an array of integers.
    if (topDownLayerOrder_) {
        Value::Array order;
        for (std::int64_t type : *topDownLayerOrder_)
            order.emplace_back(type);
        coder.encodeValue(Value(std::move(order)), "CPTPlotArea.topDownLayerOrder");
    }
}

void CPTPlotArea::decodeFields(KeyedUnarchiver& coder) {
    CPTAnnotationHostLayer::decodeFields(coder);
    // Reset first so that an archive without the key leaves no order behind from before.
    topDownLayerOrder_.reset();
    if (auto order = decodeNumbers(coder, "CPTPlotArea.topDownLayerOrder")) {
        topDownLayerOrder_.emplace();
        for (const Value& type : *order)
            topDownLayerOrder_->push_back(type.toInt64());
    }
    // bottomUpLayerOrder_ is never archived. It restarts from the six values 0 through 5 before
    // updateLayerOrder runs with the decoded top-down order in place.
    bottomUpLayerOrder_ = {0, 1, 2, 3, 4, 5};
    updateLayerOrder();
    // The fill is stored as a copy of the decoded fill.
    fill_ = copied(decodeFill(coder, "CPTPlotArea.fill"));
    // All six child layers are decoded before any setter runs, so that the failure check below can
    // stop the rebuild before any of them is attached.
    auto minor = decodeLayer<CPTGridLineGroup>(coder, "CPTPlotArea.minorGridLineGroup", "a grid-line group");
    auto major = decodeLayer<CPTGridLineGroup>(coder, "CPTPlotArea.majorGridLineGroup", "a grid-line group");
    auto axisSet = decodeLayer<CPTAxisSet>(coder, "CPTPlotArea.axisSet", "an axis set");
    auto plotGroup = decodeLayer<CPTPlotGroup>(coder, "CPTPlotArea.plotGroup", "a plot group");
    auto labels = decodeLayer<CPTAxisLabelGroup>(coder, "CPTPlotArea.axisLabelGroup", "an axis label group");
    auto titles = decodeLayer<CPTAxisLabelGroup>(coder, "CPTPlotArea.axisTitleGroup", "an axis label group");
    // On any failure none of the setters run, and the plot area keeps the children it had before
    // decoding.
    if (coder.failed())
        return;
    // The layer tree is rebuilt through the same setters that built it, with the axis set attached
    // last.
    setMinorGridLineGroup(minor);
    setMajorGridLineGroup(major);
    setPlotGroup(plotGroup);
    setAxisLabelGroup(labels);
    setAxisTitleGroup(titles);
    setAxisSet(axisSet);
    // The touched point starts as NaN in both coordinates rather than carrying over from before.
    touchedPoint_ =
        CGPoint{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    // The decimal width and height are derived from bounds(), which the base decodeFields has
    // already restored.
    const CGRect b = bounds();
    widthDecimal_ = CPTDecimalFromCGFloat(b.size.width);
    heightDecimal_ = CPTDecimalFromCGFloat(b.size.height);
}

void CPTPlotGroup::decodeFields(KeyedUnarchiver& coder) {
    CPTLayer::decodeFields(coder);
    // The identifier is set only when the key is present. Otherwise the group keeps the identifier
    // it had.
    if (coder.containsValueForKey("CPTPlotGroup.identifier"))
        setIdentifier(coder.decodeValueForKey("CPTPlotGroup.identifier"));
}

// ---- grid lines

void CPTGridLineGroup::encodeWithCoder(KeyedArchiver& coder) const {
    CPTLayer::encodeWithCoder(coder);
    // The plot area is a raw pointer and is written only as a conditional reference.
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(plotArea_), "CPTGridLineGroup.plotArea");
    coder.encodeBool(major_, "CPTGridLineGroup.major");
}

void CPTGridLineGroup::decodeFields(KeyedUnarchiver& coder) {
    CPTLayer::decodeFields(coder);
    // Only a CPTPlotArea is accepted for the reference. It reaches setPlotArea through the
    // callback as a raw pointer.
    coder.decodeConditionalObject<CPTLayer>("CPTGridLineGroup.plotArea", {"CPTPlotArea"},
                                            [this](const std::shared_ptr<CPTLayer>& layer) {
                                                setPlotArea(dynamic_cast<CPTPlotArea*>(layer.get()));
                                            });
    // Reading the major flag does not depend on whether the plot area reference arrived.
    major_ = coder.decodeBoolForKey("CPTGridLineGroup.major");
}

void CPTGridLines::encodeWithCoder(KeyedArchiver& coder) const {
    CPTLayer::encodeWithCoder(coder);
    // The axis is taken through axis() and written only by reference.
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(axis().get()), "CPTGridLines.axis");
    coder.encodeBool(major_, "CPTGridLines.major");
}

void CPTGridLines::decodeFields(KeyedUnarchiver& coder) {
    CPTLayer::decodeFields(coder);
    // Any archived layer class passes the class check, but dynamic_pointer_cast gives setAxis a
    // null pointer when the layer is not an axis.
    coder.decodeConditionalObject<CPTLayer>("CPTGridLines.axis", {CPT_ARCHIVED_LAYER_CLASSES},
                                            [this](const std::shared_ptr<CPTLayer>& layer) {
                                                setAxis(std::dynamic_pointer_cast<CPTAxis>(layer));
                                            });
    major_ = coder.decodeBoolForKey("CPTGridLines.major");
}

// ---- axis labels and titles

void CPTAxisLabel::encodeWithCoder(KeyedArchiver& coder) const {
    // A label has no base-class keys. It writes only its content and placement, starting with the
    // content layer in full.
    encodeLayer(coder, contentLayer_.get(), "CPTAxisLabel.contentLayer");
    encodeCGFloat(coder, offset_, "CPTAxisLabel.offset");
    encodeCGFloat(coder, rotation_, "CPTAxisLabel.rotation");
    coder.encodeInteger(alignment_, "CPTAxisLabel.alignment");
    // The tick location is written only when it is non-null, so a null location leaves the key
    // absent.
    if (!tickLocation_.isNull())
        coder.encodeValue(tickLocation_, "CPTAxisLabel.tickLocation");
}

// The content is decoded first because both label classes take it in their constructor.
std::shared_ptr<CPTAxisLabel> CPTAxisLabel::labelWithCoder(KeyedUnarchiver& coder) {
    auto content = decodeAnyLayer(coder, "CPTAxisLabel.contentLayer");
    std::shared_ptr<CPTAxisLabel> label;
    // The archived class name picks the subclass: "CPTAxisTitle" builds a title, and any other
    // accepted name builds a plain label.
    if (coder.className() == "CPTAxisTitle")
        label = std::make_shared<CPTAxisTitle>(content);
    else
        label = std::make_shared<CPTAxisLabel>(content);
    label->offset_ = decodeFinite(coder, "CPTAxisLabel.offset");
    // The rotation goes through decodeAngle while the offset goes through decodeFinite.
    label->rotation_ = decodeAngle(coder, "CPTAxisLabel.rotation");
    // The alignment is limited to 0 through 5.
    label->alignment_ = static_cast<CPTAlignment>(decodeEnum(coder, "CPTAxisLabel.alignment", 0, 5));
    // A missing tick location decodes as the number 0.0 rather than as a null value.
    label->tickLocation_ = decodeNumber(coder, "CPTAxisLabel.tickLocation", Value(0.0));
    // Any failure in the coder, including one from decoding the content layer, yields null instead
    // of a half-filled label.
    return coder.failed() ? nullptr : label;
}

// ---- the axis set

void CPTAxisSet::encodeWithCoder(KeyedArchiver& coder) const {
    CPTLayer::encodeWithCoder(coder);
    // The axes go first as a list of full layers, then the border style.
    encodeLayers(coder, axes_, "CPTAxisSet.axes");
    encodeLineStyle(coder, borderLineStyle_, "CPTAxisSet.borderLineStyle");
}

void CPTAxisSet::decodeFields(KeyedUnarchiver& coder) {
    CPTLayer::decodeFields(coder);
    // The border style is stored as a copy.
    borderLineStyle_ = copied(decodeLineStyle(coder, "CPTAxisSet.borderLineStyle"));
    // setAxes runs only when the list decoded. Otherwise the axis set keeps its current axes.
    if (auto axes = decodeLayers<CPTAxis>(coder, "CPTAxisSet.axes", "an axis"))
        setAxes(*axes);
}

// ---- the axis

void CPTAxis::encodeWithCoder(KeyedArchiver& coder) const {
    CPTLayer::encodeWithCoder(coder);
    // The plot space is written as a shared object, so an axis and a plot that use one space both
    // point at the same archived space.
    encodePlotSpace(coder, plotSpace_, "CPTAxis.plotSpace");
    coder.encodeInteger(coordinate_, "CPTAxis.coordinate");
    encodeRange(coder, visibleRange_, "CPTAxis.visibleRange");
    encodeRange(coder, visibleAxisRange_, "CPTAxis.visibleAxisRange");
    coder.encodeInteger(labelingPolicy_, "CPTAxis.labelingPolicy");
    coder.encodeValue(labelingOrigin_, "CPTAxis.labelingOrigin");
    // majorIntervalLength_ is written as it stands, even when null. Decoding reads it with no
    // default.
    coder.encodeValue(majorIntervalLength_, "CPTAxis.majorIntervalLength");
    // The two counts are widened to int64 for the integer encoding. decodeUnsigned reads them
    // back.
    coder.encodeInteger(static_cast<std::int64_t>(minorTicksPerInterval_), "CPTAxis.minorTicksPerInterval");
    coder.encodeInteger(static_cast<std::int64_t>(preferredNumberOfMajorTicks_),
                        "CPTAxis.preferredNumberOfMajorTicks");
    // The tick locations are written as plain number arrays, one value per tick.
    encodeNumbers(coder, majorTickLocations_, "CPTAxis.majorTickLocations");
    encodeNumbers(coder, minorTickLocations_, "CPTAxis.minorTickLocations");
    encodeCGFloat(coder, majorTickLength_, "CPTAxis.majorTickLength");
    encodeCGFloat(coder, minorTickLength_, "CPTAxis.minorTickLength");
    coder.encodeInteger(tickDirection_, "CPTAxis.tickDirection");
    // The exclusion ranges are written one range per list key, in order.
    encodeList(coder, "CPTAxis.labelExclusionRanges", labelExclusionRanges_.size(),
               [this](KeyedArchiver& c, std::size_t i, const std::string& k) {
                   encodeRange(c, labelExclusionRanges_[i], k);
               });
    encodeLineStyle(coder, axisLineStyle_, "CPTAxis.axisLineStyle");
    encodeLineStyle(coder, majorTickLineStyle_, "CPTAxis.majorTickLineStyle");
    encodeLineStyle(coder, minorTickLineStyle_, "CPTAxis.minorTickLineStyle");
    // Each line cap is written only when set.
    if (axisLineCapMin_)
        axisLineCapMin_->encodeForKey(coder, "CPTAxis.axisLineCapMin");
    if (axisLineCapMax_)
        axisLineCapMax_->encodeForKey(coder, "CPTAxis.axisLineCapMax");
    encodeLineStyle(coder, majorGridLineStyle_, "CPTAxis.majorGridLineStyle");
    encodeLineStyle(coder, minorGridLineStyle_, "CPTAxis.minorGridLineStyle");
    encodeRange(coder, gridLinesRange_, "CPTAxis.gridLinesRange");
    coder.encodeBool(separateLayers_, "CPTAxis.separateLayers");
    // The grid-line layers are referenced conditionally, not written in full from here.
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(majorGridLines_.get()),
                                  "CPTAxis.majorGridLines");
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(minorGridLines_.get()),
                                  "CPTAxis.minorGridLines");
    // The band list keeps its length and positions by writing a null value where no fill is set.
    // Decoding turns that null back into a null entry.
    encodeList(coder, "CPTAxis.alternatingBandFills", alternatingBandFills_.size(),
               [this](KeyedArchiver& c, std::size_t i, const std::string& k) {
                   // An unfilled band is [NSNull null]: nil in the list.
                   if (alternatingBandFills_[i])
                       encodeFill(c, alternatingBandFills_[i], k);
                   else
                       c.encodeValue(Value(), k);
               });
    // The band anchor is written only when it is non-null.
    if (!alternatingBandAnchor_.isNull())
        coder.encodeValue(alternatingBandAnchor_, "CPTAxis.alternatingBandAnchor");
    encodeLimitBands(coder, backgroundLimitBands_, "CPTAxis.mutableBackgroundLimitBands");
    // The formatter is taken through labelFormatter() rather than from labelFormatter_ directly.
    CPTEncodeFormatter(coder, labelFormatter().get(), "CPTAxis.labelFormatter");
    CPTEncodeFormatter(coder, minorTickLabelFormatter_.get(), "CPTAxis.minorTickLabelFormatter");
    encodeTextStyle(coder, labelTextStyle_, "CPTAxis.labelTextStyle");
    encodeTextStyle(coder, minorTickLabelTextStyle_, "CPTAxis.minorTickLabelTextStyle");
    encodeCGFloat(coder, labelOffset_, "CPTAxis.labelOffset");
    encodeCGFloat(coder, minorTickLabelOffset_, "CPTAxis.minorTickLabelOffset");
    encodeCGFloat(coder, labelRotation_, "CPTAxis.labelRotation");
    encodeCGFloat(coder, minorTickLabelRotation_, "CPTAxis.minorTickLabelRotation");
    coder.encodeInteger(labelAlignment_, "CPTAxis.labelAlignment");
    coder.encodeInteger(minorTickLabelAlignment_, "CPTAxis.minorTickLabelAlignment");
    coder.encodeInteger(tickLabelDirection_, "CPTAxis.tickLabelDirection");
    coder.encodeInteger(minorTickLabelDirection_, "CPTAxis.minorTickLabelDirection");
    encodeShadow(coder, labelShadow_, "CPTAxis.labelShadow");
    encodeShadow(coder, minorTickLabelShadow_, "CPTAxis.minorTickLabelShadow");
    // Major and minor labels are written through encodeLabels, so each label is a shared object.
    encodeLabels(coder, axisLabels_, "CPTAxis.axisLabels");
    encodeLabels(coder, minorTickAxisLabels_, "CPTAxis.minorTickAxisLabels");
    encodeOptionalString(coder, title_, "CPTAxis.title");
    encodeRichText(coder, attributedTitle_, "CPTAxis.attributedTitle");
    encodeTextStyle(coder, titleTextStyle_, "CPTAxis.titleTextStyle");
    encodeCGFloat(coder, titleOffset_, "CPTAxis.titleOffset");
    encodeCGFloat(coder, titleRotation_, "CPTAxis.titleRotation");
    coder.encodeInteger(titleDirection_, "CPTAxis.titleDirection");
    if (!titleLocation_.isNull())
        coder.encodeValue(titleLocation_, "CPTAxis.titleLocation");
    // The axis title is written in full only when present, as a shared object under its own class
    // name.
    if (axisTitle_)
        coder.encodeSharedObject(static_cast<const void*>(axisTitle_.get()), axisTitle_->className(),
                                 "CPTAxis.axisTitle",
                                 [this](KeyedArchiver& c) { axisTitle_->encodeWithCoder(c); });
    // The plot area is written by reference, the same way the grid-line group writes it.
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(plotArea_), "CPTAxis.plotArea");
    // The three relabel flags are archived. The touch and update state is not, and is reset on
    // decode.
    coder.encodeBool(needsRelabel_, "CPTAxis.needsRelabel");
    coder.encodeBool(labelFormatterChanged_, "CPTAxis.labelFormatterChanged");
    coder.encodeBool(minorLabelFormatterChanged_, "CPTAxis.minorLabelFormatterChanged");
}

void CPTAxis::decodeFields(KeyedUnarchiver& coder) {
    CPTLayer::decodeFields(coder);
    // The plot space is read through decodePlotSpace, so only the two plot space classes are
    // accepted.
    plotSpace_ = decodePlotSpace(coder, "CPTAxis.plotSpace");
    // The coordinate is bounded to 0 through 1 and the labeling policy to 0 through 4.
    coordinate_ = static_cast<CPTCoordinate>(decodeEnum(coder, "CPTAxis.coordinate", 0, 1));
    visibleRange_ = decodeRange(coder, "CPTAxis.visibleRange");
    visibleAxisRange_ = decodeRange(coder, "CPTAxis.visibleAxisRange");
    labelingPolicy_ = static_cast<CPTAxisLabelingPolicy>(decodeEnum(coder, "CPTAxis.labelingPolicy", 0, 4));
    // A missing labeling origin decodes as 0.0. The interval length on the next line has no such
    // default.
    labelingOrigin_ = decodeNumber(coder, "CPTAxis.labelingOrigin", Value(0.0));
    majorIntervalLength_ = decodeNumber(coder, "CPTAxis.majorIntervalLength");
    minorTicksPerInterval_ = decodeUnsigned(coder, "CPTAxis.minorTicksPerInterval");
    preferredNumberOfMajorTicks_ = decodeUnsigned(coder, "CPTAxis.preferredNumberOfMajorTicks");
    const auto major = decodeNumbers(coder, "CPTAxis.majorTickLocations");
    // A missing tick-location array leaves an empty list rather than the previous locations.
    majorTickLocations_ = major ? TickLocations(major->begin(), major->end()) : TickLocations();
    const auto minor = decodeNumbers(coder, "CPTAxis.minorTickLocations");
    minorTickLocations_ = minor ? TickLocations(minor->begin(), minor->end()) : TickLocations();
    majorTickLength_ = decodeFinite(coder, "CPTAxis.majorTickLength");
    minorTickLength_ = decodeFinite(coder, "CPTAxis.minorTickLength");
    // The tick direction is a sign, so only -1, 0 and 1 are accepted.
    tickDirection_ = static_cast<CPTSign>(decodeEnum(coder, "CPTAxis.tickDirection", -1, 1));
    // The old ranges are cleared so that only archived ranges remain. A null range reports failure
    // for its element.
    labelExclusionRanges_.clear();
    decodeList(coder, "CPTAxis.labelExclusionRanges", [this](KeyedUnarchiver& c, const std::string& k) {
        auto range = decodeRange(c, k);
        if (range)
            labelExclusionRanges_.push_back(range);
        return range != nullptr;
    });
    // Every decoded line style, text style and the grid-lines range is stored as a copy.
    axisLineStyle_ = copied(decodeLineStyle(coder, "CPTAxis.axisLineStyle"));
    majorTickLineStyle_ = copied(decodeLineStyle(coder, "CPTAxis.majorTickLineStyle"));
    minorTickLineStyle_ = copied(decodeLineStyle(coder, "CPTAxis.minorTickLineStyle"));
    // The caps are read through CPTLineCap::decodeForKey.
    axisLineCapMin_ = CPTLineCap::decodeForKey(coder, "CPTAxis.axisLineCapMin");
    axisLineCapMax_ = CPTLineCap::decodeForKey(coder, "CPTAxis.axisLineCapMax");
    majorGridLineStyle_ = copied(decodeLineStyle(coder, "CPTAxis.majorGridLineStyle"));
    minorGridLineStyle_ = copied(decodeLineStyle(coder, "CPTAxis.minorGridLineStyle"));
    gridLinesRange_ = copied(decodeRange(coder, "CPTAxis.gridLinesRange"));
    separateLayers_ = coder.decodeBoolForKey("CPTAxis.separateLayers");
    // Each grid-lines reference accepts only the CPTGridLines class. It is assigned through a
    // callback, like the other conditional references.
    coder.decodeConditionalObject<CPTLayer>(
        "CPTAxis.majorGridLines", {"CPTGridLines"}, [this](const std::shared_ptr<CPTLayer>& layer) {
            majorGridLines_ = std::dynamic_pointer_cast<CPTGridLines>(layer);
        });
    coder.decodeConditionalObject<CPTLayer>(
        "CPTAxis.minorGridLines", {"CPTGridLines"}, [this](const std::shared_ptr<CPTLayer>& layer) {
            minorGridLines_ = std::dynamic_pointer_cast<CPTGridLines>(layer);
        });
    // The band list is cleared and then rebuilt element by element, null entries included.
    alternatingBandFills_.clear();
    decodeList(coder, "CPTAxis.alternatingBandFills", [this](KeyedUnarchiver& c, const std::string& k) {
        // Checked by class first, so any other kind fails with the text callers know.
        const auto kind = c.classNameForKey(k);
        // An entry with a class that is not CPTFill fails here before decodeFill sees it.
        if (kind && *kind != "CPTFill") {
            c.failWithError("Alternating band fills must be one or more of the following: CPTFill, CPTColor, "
                            "CPTGradient, CPTImage, or [NSNull null].");
            return false;
        }
        // With no class, the entry must be the null value that encode writes for an unfilled band.
        // Any other plain value fails the element.
        if (!kind && !c.decodeValueForKey(k).isNull()) {
            c.failWithError("Alternating band fills must be one or more of the following: CPTFill, CPTColor, "
                            "CPTGradient, CPTImage, or [NSNull null].");
            return false;
        }
        // Example: for a list of [fill, null], the first entry has class "CPTFill" and its copy is
        // pushed, while the second has no class and a null value, so nullptr is pushed. Both
        // positions survive.
        alternatingBandFills_.push_back(kind ? copied(decodeFill(c, k)) : nullptr);
        return !c.failed();
    });
    // The band anchor is decoded with no default, matching an encode that leaves out a null
    // anchor.
    alternatingBandAnchor_ = decodeNumber(coder, "CPTAxis.alternatingBandAnchor");
    backgroundLimitBands_ = decodeLimitBands(coder, "CPTAxis.mutableBackgroundLimitBands");
    // The decoded formatter, null included, is stored directly, and the pending-default flag is
    // cleared next to it.
    labelFormatter_ = CPTDecodeFormatter(coder, "CPTAxis.labelFormatter");
    defaultLabelFormatterPending_ = false;
    minorTickLabelFormatter_ = CPTDecodeFormatter(coder, "CPTAxis.minorTickLabelFormatter");
    // The text styles are stored as copies.
    labelTextStyle_ = copied(decodeTextStyle(coder, "CPTAxis.labelTextStyle"));
    minorTickLabelTextStyle_ = copied(decodeTextStyle(coder, "CPTAxis.minorTickLabelTextStyle"));
    labelOffset_ = decodeFinite(coder, "CPTAxis.labelOffset");
    minorTickLabelOffset_ = decodeFinite(coder, "CPTAxis.minorTickLabelOffset");
    labelRotation_ = decodeFinite(coder, "CPTAxis.labelRotation");
    minorTickLabelRotation_ = decodeFinite(coder, "CPTAxis.minorTickLabelRotation");
    // The alignments are limited to 0 through 5 and the directions to -1 through 1, as for the
    // major tick settings above.
    labelAlignment_ = static_cast<CPTAlignment>(decodeEnum(coder, "CPTAxis.labelAlignment", 0, 5));
    minorTickLabelAlignment_ =
        static_cast<CPTAlignment>(decodeEnum(coder, "CPTAxis.minorTickLabelAlignment", 0, 5));
    tickLabelDirection_ = static_cast<CPTSign>(decodeEnum(coder, "CPTAxis.tickLabelDirection", -1, 1));
    minorTickLabelDirection_ =
        static_cast<CPTSign>(decodeEnum(coder, "CPTAxis.minorTickLabelDirection", -1, 1));
    labelShadow_ = decodeShadow(coder, "CPTAxis.labelShadow");
    minorTickLabelShadow_ = decodeShadow(coder, "CPTAxis.minorTickLabelShadow");
    // The label lists are decoded through decodeLabels. A missing key gives an empty list.
    axisLabels_ = decodeLabels(coder, "CPTAxis.axisLabels");
    minorTickAxisLabels_ = decodeLabels(coder, "CPTAxis.minorTickAxisLabels");
    title_ = decodeOptionalString(coder, "CPTAxis.title");
    attributedTitle_ = decodeRichText(coder, "CPTAxis.attributedTitle");
    titleTextStyle_ = copied(decodeTextStyle(coder, "CPTAxis.titleTextStyle"));
    titleOffset_ = decodeFinite(coder, "CPTAxis.titleOffset");
    // The title rotation defaults to NaN rather than 0 when the key is absent.
    titleRotation_ = decodeAngle(coder, "CPTAxis.titleRotation", std::numeric_limits<double>::quiet_NaN());
    titleDirection_ = static_cast<CPTSign>(decodeEnum(coder, "CPTAxis.titleDirection", -1, 1));
    titleLocation_ = decodeNumber(coder, "CPTAxis.titleLocation");
    // decodeLabel also accepts a plain label, so the cast checks that the result is a title. A
    // plain label fails the coder, while an absent key leaves both values null without error.
    auto title = decodeLabel(coder, "CPTAxis.axisTitle");
    axisTitle_ = std::dynamic_pointer_cast<CPTAxisTitle>(title);
    if (title && !axisTitle_)
        coder.failWithError("\"CPTAxis.axisTitle\" is not an axis title.");
    // Only a CPTPlotArea is accepted for the reference. It is set through setPlotArea as a raw
    // pointer.
    coder.decodeConditionalObject<CPTLayer>("CPTAxis.plotArea", {"CPTPlotArea"},
                                            [this](const std::shared_ptr<CPTLayer>& layer) {
                                                setPlotArea(dynamic_cast<CPTPlotArea*>(layer.get()));
                                            });
    needsRelabel_ = coder.decodeBoolForKey("CPTAxis.needsRelabel");
    labelFormatterChanged_ = coder.decodeBoolForKey("CPTAxis.labelFormatterChanged");
    minorLabelFormatterChanged_ = coder.decodeBoolForKey("CPTAxis.minorLabelFormatterChanged");
    // The touch and update state of a live axis.
    pointingDeviceDownLabel_.reset();
    // The touch and update state is reset so that nothing from before decoding survives.
    pointingDeviceDownTickLabel_.reset();
    labelsUpdated_ = false;
    inTitleUpdate_ = false;
}

// ---- the plot

void CPTPlot::encodeWithCoder(KeyedArchiver& coder) const {
    // The annotation host's keys come first, which also covers this plot's own annotations list.
    CPTAnnotationHostLayer::encodeWithCoder(coder);
    encodeOptionalString(coder, title_, "CPTPlot.title");
    encodeRichText(coder, attributedTitle_, "CPTPlot.attributedTitle");
    // The plot space is written as a shared object, keyed by its address.
    encodePlotSpace(coder, plotSpace_, "CPTPlot.plotSpace");
    coder.encodeInteger(cachePrecision_, "CPTPlot.cachePrecision");
    coder.encodeBool(needsRelabel_, "CPTPlot.needsRelabel");
    coder.encodeBool(adjustLabelAnchors_, "CPTPlot.adjustLabelAnchors");
    coder.encodeBool(showLabels_, "CPTPlot.showLabels");
    encodeCGFloat(coder, labelOffset_, "CPTPlot.labelOffset");
    encodeCGFloat(coder, labelRotation_, "CPTPlot.labelRotation");
    // The label field is widened to int64 for the integer encoding and read back as unsigned.
    coder.encodeInteger(static_cast<std::int64_t>(labelField_), "CPTPlot.labelField");
    encodeTextStyle(coder, labelTextStyle_, "CPTPlot.labelTextStyle");
    CPTEncodeFormatter(coder, labelFormatter_.get(), "CPTPlot.labelFormatter");
    encodeShadow(coder, labelShadow_, "CPTPlot.labelShadow");
    // The index range is written as the two-element array [location, length].
    coder.encodeValue(Value(Value::Array{Value(static_cast<std::int64_t>(labelIndexRange_.location)),
                                         Value(static_cast<std::int64_t>(labelIndexRange_.length))}),
                      "CPTPlot.labelIndexRange");
    // Label annotations are written only when the optional list is set.
    if (labelAnnotations_)
        encodeList(coder, "CPTPlot.labelAnnotations", labelAnnotations_->size(),
                   [this](KeyedArchiver& c, std::size_t i, const std::string& k) {
                       encodeAnnotation(c, (*labelAnnotations_)[i].get(), k);
                   });
    coder.encodeBool(alignsPointsToPixels_, "CPTPlot.alignsPointsToPixels");
    coder.encodeBool(drawLegendSwatchDecoration_, "CPTPlot.drawLegendSwatchDecoration");
}

void CPTPlot::decodeFields(KeyedUnarchiver& coder) {
    // The annotation host's decodeFields restores the annotations and their content sublayers
    // before the plot's own keys are read.
    CPTAnnotationHostLayer::decodeFields(coder);
    title_ = decodeOptionalString(coder, "CPTPlot.title");
    attributedTitle_ = decodeRichText(coder, "CPTPlot.attributedTitle");
    plotSpace_ = decodePlotSpace(coder, "CPTPlot.plotSpace");
    // The cache precision is limited to 0 through 2.
    cachePrecision_ = static_cast<CPTPlotCachePrecision>(decodeEnum(coder, "CPTPlot.cachePrecision", 0, 2));
    needsRelabel_ = coder.decodeBoolForKey("CPTPlot.needsRelabel");
    adjustLabelAnchors_ = coder.decodeBoolForKey("CPTPlot.adjustLabelAnchors");
    showLabels_ = coder.decodeBoolForKey("CPTPlot.showLabels");
    labelOffset_ = decodeFinite(coder, "CPTPlot.labelOffset");
    labelRotation_ = decodeFinite(coder, "CPTPlot.labelRotation");
    labelField_ = decodeUnsigned(coder, "CPTPlot.labelField");
    labelTextStyle_ = copied(decodeTextStyle(coder, "CPTPlot.labelTextStyle"));
    labelFormatter_ = CPTDecodeFormatter(coder, "CPTPlot.labelFormatter");
    labelShadow_ = decodeShadow(coder, "CPTPlot.labelShadow");
    // The range starts empty, so a missing key leaves {0, 0}.
    labelIndexRange_ = NSRange();
    if (auto range = decodeNumbers(coder, "CPTPlot.labelIndexRange")) {
        // Example: [3, 5] becomes location 3, length 5. [-1, 2] or a three-element array fails the
        // coder and leaves the range empty.
        if (range->size() == 2 && (*range)[0].toInt64() >= 0 && (*range)[1].toInt64() >= 0)
            labelIndexRange_ = NSRange{static_cast<std::uint64_t>((*range)[0].toInt64()),
                                       static_cast<std::uint64_t>((*range)[1].toInt64())};
        else
            coder.failWithError("\"CPTPlot.labelIndexRange\" is not an index range.");
    }
    // The list stays unset unless decodeList reports success.
    labelAnnotations_.reset();
    LabelAnnotations labels;
    if (decodeList(coder, "CPTPlot.labelAnnotations", [&labels](KeyedUnarchiver& c, const std::string& k) {
            // An element that is not a plot space annotation casts to null and reports failure for
            // that element.
            auto annotation = std::dynamic_pointer_cast<CPTPlotSpaceAnnotation>(decodeAnnotation(c, k));
            labels.push_back(annotation);
            return annotation != nullptr;
        }))
        labelAnnotations_ = std::move(labels);
    // The two drawing flags are read directly with decodeBoolForKey.
    alignsPointsToPixels_ = coder.decodeBoolForKey("CPTPlot.alignsPointsToPixels");
    drawLegendSwatchDecoration_ = coder.decodeBoolForKey("CPTPlot.drawLegendSwatchDecoration");
    // The identifier is set only when the key is present.
    if (coder.containsValueForKey("CPTPlot.identifier"))
        setIdentifier(coder.decodeValueForKey("CPTPlot.identifier"));
    // The cache is never archived: a decoded plot starts empty and reloads.
    fieldExtents_.clear();
    // Cached data and the data count are cleared, and dataNeedsReloading_ is set so the data is
    // fetched again.
    cachedNumbers_.clear();
    cachedArrays_.clear();
    cachedDataCount_ = 0;
    dataNeedsReloading_ = true;
    inTitleUpdate_ = false;
    // No label is under the pointer after decoding.
    pointingDeviceDownLabelIndex_ = foundation::notFound;
}

// ---- the legend

void CPTLegend::encodeWithCoder(KeyedArchiver& coder) const {
    // The bordered layer's keys come first, then the plots as full layers.
    CPTBorderedLayer::encodeWithCoder(coder);
    encodeLayers(coder, plots_, "CPTLegend.plots");
    // Entries have no encodeWithCoder of their own. Each is written inline as a shared object
    // named "CPTLegendEntry", keyed by its address.
    encodeList(coder, "CPTLegend.legendEntries", legendEntries_.size(),
               [this](KeyedArchiver& c, std::size_t i, const std::string& k) {
                   const CPTLegendEntry* entry = legendEntries_[i].get();
                   c.encodeSharedObject(
                       static_cast<const void*>(entry), "CPTLegendEntry", k, [entry](KeyedArchiver& e) {
                           // The entry's plot is written only by reference.
                           e.encodeConditionalObject(static_cast<const CPTLayer*>(entry->plot().get()),
                                                     "CPTLegendEntry.plot");
                           // The index, row and column are widened to int64 and read back with
                           // decodeUnsigned.
                           e.encodeInteger(static_cast<std::int64_t>(entry->index_), "CPTLegendEntry.index");
                           e.encodeInteger(static_cast<std::int64_t>(entry->row_), "CPTLegendEntry.row");
                           e.encodeInteger(static_cast<std::int64_t>(entry->column_),
                                           "CPTLegendEntry.column");
                           encodeTextStyle(e, entry->textStyle_, "CPTLegendEntry.textStyle");
                       });
               });
    coder.encodeBool(layoutChanged_, "CPTLegend.layoutChanged");
    encodeTextStyle(coder, textStyle_, "CPTLegend.textStyle");
    encodeCPTSize(coder, swatchSize_, "CPTLegend.swatchSize");
    encodeLineStyle(coder, swatchBorderLineStyle_, "CPTLegend.swatchBorderLineStyle");
    encodeCGFloat(coder, swatchCornerRadius_, "CPTLegend.swatchCornerRadius");
    encodeFill(coder, swatchFill_, "CPTLegend.swatchFill");
    encodeLineStyle(coder, entryBorderLineStyle_, "CPTLegend.entryBorderLineStyle");
    encodeCGFloat(coder, entryCornerRadius_, "CPTLegend.entryCornerRadius");
    encodeFill(coder, entryFill_, "CPTLegend.entryFill");
    encodeCGFloat(coder, entryPaddingLeft_, "CPTLegend.entryPaddingLeft");
    encodeCGFloat(coder, entryPaddingTop_, "CPTLegend.entryPaddingTop");
    encodeCGFloat(coder, entryPaddingRight_, "CPTLegend.entryPaddingRight");
    encodeCGFloat(coder, entryPaddingBottom_, "CPTLegend.entryPaddingBottom");
    coder.encodeInteger(static_cast<std::int64_t>(numberOfRows_), "CPTLegend.numberOfRows");
    coder.encodeInteger(static_cast<std::int64_t>(numberOfColumns_), "CPTLegend.numberOfColumns");
    coder.encodeBool(equalRows_, "CPTLegend.equalRows");
    coder.encodeBool(equalColumns_, "CPTLegend.equalColumns");
    // rowHeights_ and columnWidths_ are already values and are written as they are. The two "that
    // fit" lists are copied into value arrays.
    if (rowHeights_)
        coder.encodeValue(Value(*rowHeights_), "CPTLegend.rowHeights");
    if (rowHeightsThatFit_)
        coder.encodeValue(Value(Value::Array(rowHeightsThatFit_->begin(), rowHeightsThatFit_->end())),
                          "CPTLegend.rowHeightsThatFit");
    if (columnWidths_)
        coder.encodeValue(Value(*columnWidths_), "CPTLegend.columnWidths");
    if (columnWidthsThatFit_)
        coder.encodeValue(Value(Value::Array(columnWidthsThatFit_->begin(), columnWidthsThatFit_->end())),
                          "CPTLegend.columnWidthsThatFit");
    // The margins and the title offset are written as plain CGFloats, and the swatch layout as an
    // integer.
    encodeCGFloat(coder, columnMargin_, "CPTLegend.columnMargin");
    encodeCGFloat(coder, rowMargin_, "CPTLegend.rowMargin");
    encodeCGFloat(coder, titleOffset_, "CPTLegend.titleOffset");
    coder.encodeInteger(swatchLayout_, "CPTLegend.swatchLayout");
}

namespace {
// An absent key returns nullopt without error. Example: [10, NaN] fails the coder at the NaN and
// also returns nullopt, so no partial list is stored.
std::optional<std::vector<CGFloat>> decodeFiniteList(KeyedUnarchiver& coder, std::string_view key) {
    auto numbers = decodeNumbers(coder, key);
    if (!numbers)
        return std::nullopt;
    std::vector<CGFloat> list;
    for (const Value& v : *numbers) {
        if (!std::isfinite(v.toDouble())) {
            coder.failWithError("\"" + std::string(key) + "\" holds a number that is not finite.");
            return std::nullopt;
        }
        list.push_back(v.toDouble());
    }
    return list;
}
} // namespace

// The bordered layer's keys are decoded first.
void CPTLegend::decodeFields(KeyedUnarchiver& coder) {
    CPTBorderedLayer::decodeFields(coder);
    // No observers: a decoded legend keeps the entries it was archived with.
    observations_.clear();
    // A plot list that is missing or fails to decode leaves the legend with no plots.
    plots_ = decodeLayers<CPTPlot>(coder, "CPTLegend.plots", "a plot").value_or(Plots());
    // Entries are cleared and then rebuilt from the archive only.
    legendEntries_.clear();
    decodeList(coder, "CPTLegend.legendEntries", [this](KeyedUnarchiver& c, const std::string& k) {
        auto entry = c.decodeSharedObject<CPTLegendEntry>(k, {"CPTLegendEntry"}, [](KeyedUnarchiver& e) {
            // Each entry is built fresh inside the factory that decodeSharedObject calls.
            auto made = std::make_shared<CPTLegendEntry>();
            // The plot callback holds only a weak pointer, so it does not keep the entry alive,
            // and it does nothing if the entry is gone when it runs.
            std::weak_ptr<CPTLegendEntry> weak = made;
            e.decodeConditionalObject<CPTLayer>("CPTLegendEntry.plot", {CPT_ARCHIVED_LAYER_CLASSES},
                                                [weak](const std::shared_ptr<CPTLayer>& layer) {
                                                    if (auto entry = weak.lock())
                                                        entry->plot_ =
                                                            std::dynamic_pointer_cast<CPTPlot>(layer);
                                                });
            made->index_ = decodeUnsigned(e, "CPTLegendEntry.index");
            made->row_ = decodeUnsigned(e, "CPTLegendEntry.row");
            made->column_ = decodeUnsigned(e, "CPTLegendEntry.column");
            // This text style is stored as decoded, without a copy.
            made->textStyle_ = decodeTextStyle(e, "CPTLegendEntry.textStyle");
            // Any coder failure discards the entry.
            return e.failed() ? nullptr : made;
        });
        if (entry)
            legendEntries_.push_back(entry);
        return entry != nullptr;
    });
    // No entry is under the pointer after decoding.
    pointingDeviceDownEntry_.reset();
    layoutChanged_ = coder.decodeBoolForKey("CPTLegend.layoutChanged");
    // The text style, swatch border style, swatch fill, entry border style and entry fill are each
    // stored as a copy.
    textStyle_ = copied(decodeTextStyle(coder, "CPTLegend.textStyle"));
    // The swatch size goes through the finite size check, and every corner radius and padding
    // through decodeFinite.
    swatchSize_ = decodeFiniteSize(coder, "CPTLegend.swatchSize");
    swatchBorderLineStyle_ = copied(decodeLineStyle(coder, "CPTLegend.swatchBorderLineStyle"));
    swatchCornerRadius_ = decodeFinite(coder, "CPTLegend.swatchCornerRadius");
    swatchFill_ = copied(decodeFill(coder, "CPTLegend.swatchFill"));
    entryBorderLineStyle_ = copied(decodeLineStyle(coder, "CPTLegend.entryBorderLineStyle"));
    entryCornerRadius_ = decodeFinite(coder, "CPTLegend.entryCornerRadius");
    entryFill_ = copied(decodeFill(coder, "CPTLegend.entryFill"));
    entryPaddingLeft_ = decodeFinite(coder, "CPTLegend.entryPaddingLeft");
    entryPaddingTop_ = decodeFinite(coder, "CPTLegend.entryPaddingTop");
    entryPaddingRight_ = decodeFinite(coder, "CPTLegend.entryPaddingRight");
    entryPaddingBottom_ = decodeFinite(coder, "CPTLegend.entryPaddingBottom");
    numberOfRows_ = decodeUnsigned(coder, "CPTLegend.numberOfRows");
    numberOfColumns_ = decodeUnsigned(coder, "CPTLegend.numberOfColumns");
    // The layout sizes a list by each: far more than any legend shows is a damaged archive.
    constexpr std::uint64_t kMostCells = 100000;
    // Example: 200000 rows fails the coder, while 100000 is still accepted. The counts are kept
    // and decoding goes on, but the coder reports failure.
    if (numberOfRows_ > kMostCells || numberOfColumns_ > kMostCells)
        coder.failWithError(
            "\"CPTLegend.numberOfRows\" or \"CPTLegend.numberOfColumns\" asks for more cells than a "
            "legend lays out.");
    equalRows_ = coder.decodeBoolForKey("CPTLegend.equalRows");
    equalColumns_ = coder.decodeBoolForKey("CPTLegend.equalColumns");
    // The plain row and column lists are read with decodeNumbers. The "that fit" lists go through
    // decodeFiniteList, which rejects NaN and infinity.
    rowHeights_ = decodeNumbers(coder, "CPTLegend.rowHeights");
    rowHeightsThatFit_ = decodeFiniteList(coder, "CPTLegend.rowHeightsThatFit");
    columnWidths_ = decodeNumbers(coder, "CPTLegend.columnWidths");
    columnWidthsThatFit_ = decodeFiniteList(coder, "CPTLegend.columnWidthsThatFit");
    // The margins and title offset are checked to be finite.
    columnMargin_ = decodeFinite(coder, "CPTLegend.columnMargin");
    rowMargin_ = decodeFinite(coder, "CPTLegend.rowMargin");
    titleOffset_ = decodeFinite(coder, "CPTLegend.titleOffset");
    // An entry is drawn in its cell of the archived layout only when that layout has the cell.
    for (const auto& entry : legendEntries_)
        entry->placed_ = rowHeightsThatFit_ && columnWidthsThatFit_ &&
                         entry->row_ < rowHeightsThatFit_->size() &&
                         entry->column_ < columnWidthsThatFit_->size();
    // The swatch layout is limited to 0 through 3.
    swatchLayout_ = static_cast<CPTLegendSwatchLayout>(decodeEnum(coder, "CPTLegend.swatchLayout", 0, 3));
}

// ---- the graph

void CPTGraph::encodeWithCoder(KeyedArchiver& coder) const {
    // The bordered layer's keys are written before the graph's own.
    CPTBorderedLayer::encodeWithCoder(coder);
    // The hosting view is written only as a conditional reference. decodeFields never reads this
    // key.
    coder.encodeConditionalObject(static_cast<const void*>(hostingView_), "CPTGraph.hostingView");
    // The frame goes in full, then the plots as full layers, then each plot space as a shared
    // object under its list key.
    encodeLayer(coder, plotAreaFrame_.get(), "CPTGraph.plotAreaFrame");
    encodeLayers(coder, plots_, "CPTGraph.plots");
    encodeList(coder, "CPTGraph.plotSpaces", plotSpaces_.size(),
               [this](KeyedArchiver& c, std::size_t i, const std::string& k) {
                   encodePlotSpace(c, plotSpaces_[i], k);
               });
    encodeOptionalString(coder, title_, "CPTGraph.title");
    encodeRichText(coder, attributedTitle_, "CPTGraph.attributedTitle");
    encodeTextStyle(coder, titleTextStyle_, "CPTGraph.titleTextStyle");
    coder.encodeInteger(titlePlotAreaFrameAnchor_, "CPTGraph.titlePlotAreaFrameAnchor");
    encodeCPTPoint(coder, titleDisplacement_, "CPTGraph.titleDisplacement");
    // The title and legend annotations are written through encodeAnnotation, and the legend in
    // full between them.
    encodeAnnotation(coder, titleAnnotation_.get(), "CPTGraph.titleAnnotation");
    encodeLayer(coder, legend_.get(), "CPTGraph.legend");
    encodeAnnotation(coder, legendAnnotation_.get(), "CPTGraph.legendAnnotation");
    coder.encodeInteger(legendAnchor_, "CPTGraph.legendAnchor");
    encodeCPTPoint(coder, legendDisplacement_, "CPTGraph.legendDisplacement");
}

void CPTGraph::decodeFields(KeyedUnarchiver& coder) {
    CPTBorderedLayer::decodeFields(coder);
    // The hosting view attaches itself when it decodes (its own archive holds the graph).
    // Without one in the archive the graph keeps the frame its constructor made.
    auto frame = decodeLayer<CPTPlotAreaFrame>(coder, "CPTGraph.plotAreaFrame", "a plot area frame");
    // On failure the graph returns before touching its frame, plots or plot spaces.
    if (coder.failed())
        return;
    if (frame)
        setPlotAreaFrame(frame);
    // From here on the current frame is used, whether it was just decoded or kept from
    // construction.
    frame = plotAreaFrame_;
    // Below the annotations' content, where the constructor put it.
    if (frame)
        insertSublayerAtIndex(frame, 0);
    // The plots become the graph's list, and an empty list stands in for a missing or failed one.
    plots_ = decodeLayers<CPTPlot>(coder, "CPTGraph.plots", "a plot")
                 .value_or(std::vector<std::shared_ptr<CPTPlot>>());
    // The plots are added to the plot group only when both a frame and its plot group exist.
    // Otherwise the list is kept but nothing is attached.
    if (auto group = frame ? frame->plotGroup() : nullptr)
        for (const auto& plot : plots_)
            group->addPlot(plot);
    // Spaces are added through addPlotSpace rather than assigned, and each null space reports
    // failure for its element.
    decodeList(coder, "CPTGraph.plotSpaces", [this](KeyedUnarchiver& c, const std::string& k) {
        auto space = decodePlotSpace(c, k);
        if (space)
            addPlotSpace(space);
        return space != nullptr;
    });
    title_ = decodeOptionalString(coder, "CPTGraph.title");
    attributedTitle_ = decodeRichText(coder, "CPTGraph.attributedTitle");
    // The title text style is stored as a copy.
    titleTextStyle_ = copied(decodeTextStyle(coder, "CPTGraph.titleTextStyle"));
    // The title anchor is limited to 0 through 8, and the displacement is checked to be finite.
    titlePlotAreaFrameAnchor_ =
        static_cast<CPTRectAnchor>(decodeEnum(coder, "CPTGraph.titlePlotAreaFrameAnchor", 0, 8));
    titleDisplacement_ = decodeFinitePoint(coder, "CPTGraph.titleDisplacement");
    // An annotation that is not a layer annotation casts to null, and that raises no error.
    titleAnnotation_ =
        std::dynamic_pointer_cast<CPTLayerAnnotation>(decodeAnnotation(coder, "CPTGraph.titleAnnotation"));
    // The legend and its annotation are assigned directly, without a setter.
    legend_ = decodeLayer<CPTLegend>(coder, "CPTGraph.legend", "a legend");
    legendAnnotation_ =
        std::dynamic_pointer_cast<CPTLayerAnnotation>(decodeAnnotation(coder, "CPTGraph.legendAnnotation"));
    // The legend anchor is limited to 0 through 8, the same range as the title anchor.
    legendAnchor_ = static_cast<CPTRectAnchor>(decodeEnum(coder, "CPTGraph.legendAnchor", 0, 8));
    legendDisplacement_ = decodeFinitePoint(coder, "CPTGraph.legendDisplacement");
    // The title update flag is cleared so that no update from before decoding is treated as still
    // running.
    inTitleUpdate_ = false;
}
