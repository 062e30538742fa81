// Placing content at a plot point mapped through the plot space into the host layer.
#include "plot/graph/CPTPlotSpaceAnnotation.h"

#include "plot/foundation/CPTException.h"
#include "plot/graph/CPTAnnotationHostLayer.h"
#include "plot/graph/CPTGraph.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTPlotSpace.h"

#include <algorithm>

// Only this constructor rejects an empty plot space; the anchor is read before the mapping
// observer is installed.
CPTPlotSpaceAnnotation::CPTPlotSpaceAnnotation(const std::shared_ptr<CPTPlotSpace>& plotSpace,
                                               std::optional<std::vector<foundation::Value>> anchorPlotPoint)
    : plotSpace_(plotSpace) {
    if (!plotSpace_)
        throw CPTException(CPTExceptionName,
                           std::string(className()) + " must be initialized with a plot space.");
    // A nullopt anchor equals the still-empty member, so setAnchorPlotPoint returns at once and
    // requests no layout.
    setAnchorPlotPoint(std::move(anchorPlotPoint));
    observePlotSpace();
}

void CPTPlotSpaceAnnotation::observePlotSpace() {
    // The observer filters on the plot space's address as sender, which is the sender
    // CPTXYPlotSpace::postMappingChange uses, so each range or scale change of this space relays
    // out the content.
    mappingObservation_ = foundation::NotificationCenter::defaultCenter().observe(
        CPTPlotSpaceCoordinateMappingDidChangeNotification, static_cast<const void*>(plotSpace_.get()),
        [this](const foundation::Notification&) { setContentNeedsLayout(); });
}

CPTPlotSpaceAnnotation::~CPTPlotSpaceAnnotation() = default;

void CPTPlotSpaceAnnotation::setAnchorPlotPoint(std::optional<std::vector<foundation::Value>> point) {
    // An equal point skips the re-read and the relayout request.
    if (point == anchorPlotPoint_)
        return;
    anchorPlotPoint_ = std::move(point);
    readAnchor();
    setContentNeedsLayout();
}

void CPTPlotSpaceAnnotation::readAnchor() {
    decimalAnchor_.clear();
    doubleAnchor_.clear();
    // With no anchor both vectors stay empty. An empty vector also leaves doubleAnchor_ empty,
    // since all_of over no elements adds nothing.
    if (!anchorPlotPoint_)
        return;
    for (const auto& v : *anchorPlotPoint_)
        decimalAnchor_.push_back(v.isNumber() ? v.toDecimal() : NSDecimal());
    // A point given in doubles is mapped in doubles: decimal arithmetic adds no precision to it.
    if (std::all_of(anchorPlotPoint_->begin(), anchorPlotPoint_->end(),
                    [](const foundation::Value& v) { return v.kind() == foundation::Value::Kind::Double; }))
        for (const auto& v : *anchorPlotPoint_)
            doubleAnchor_.push_back(v.toDouble());
}

void CPTPlotSpaceAnnotation::setContentNeedsLayout() {
    contentSuperlayerNeedsLayout();
}

void CPTPlotSpaceAnnotation::positionContentLayer() {
    CPTAnnotationHostLayer* host = annotationHostLayer();
    // Any missing piece leaves the content where it is. plotSpace_ is checked too because the
    // private default constructor leaves it empty.
    if (!contentLayer() || !host || !anchorPlotPoint_ || !plotSpace_)
        return;
    // An empty doubleAnchor_ selects the decimal mapping, which then covers anchors with any
    // integer, decimal or non-number element.
    CGPoint point =
        doubleAnchor_.empty()
            ? plotSpace_->plotAreaViewPointForPlotPoint(std::span<const NSDecimal>(decimalAnchor_))
            : plotSpace_->plotAreaViewPointForDoublePrecisionPlotPoint(
                  std::span<const double>(doubleAnchor_));
    CPTGraph* graph = plotSpace_->graph();
    CPTPlotArea* plotArea =
        graph && graph->plotAreaFrame() ? graph->plotAreaFrame()->plotArea().get() : nullptr;
    // The mapped point is in plot-area coordinates, and the host layer places content in its own.
    // With no plot area the content goes to the host's origin.
    point = plotArea ? host->convertPointFromLayer(point, plotArea) : CGPoint{};
    placeContentLayer(point);
}
