// The graph: construction, plots and plot spaces with their notifications, title and legend, and
// what a render does first.
#include "plot/graph/CPTGraph.h"

#include "plot/foundation/CPTException.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTAxisSet.h"
#include "plot/graph/CPTGuards.h"
#include "plot/graph/CPTLayerAnnotation.h"
#include "plot/graph/CPTLegend.h"
#include "plot/graph/CPTPlot.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTPlotSpace.h"
#include "plot/graph/CPTTextLayer.h"

#include <algorithm>
#include <cstdint>

using foundation::Value;

// The plot space and axis set wait for finishConstruction, because virtual calls made inside a
// constructor do not reach the subclass's factories.
CPTGraph::CPTGraph(ConstructionKey, const CGRect& frame) : CPTBorderedLayer(frame) {
    // The graph is a layer of its own chart: its own redraw requests reach the hosting view too.
    setGraph(this);
    // setPaddingLeft dispatches to CPTGraph's override during construction, but plotAreaFrame_ is
    // still null here, so axisSet() is null and axesNeedDisplay does nothing.
    setPaddingLeft(20);
    setPaddingTop(20);
    setPaddingRight(20);
    setPaddingBottom(20);
    // The frame has to exist before finishConstruction, because setAxisSet drops the axis set when
    // there is no frame.
    setPlotAreaFrame(std::make_shared<CPTPlotAreaFrame>(bounds()));
}

// make() runs this after the object is fully built, so newPlotSpace and newAxisSet resolve to the
// subclass. The base versions return null, and then no space is added.
void CPTGraph::finishConstruction() {
    if (auto space = newPlotSpace())
        addPlotSpace(space);
    setAxisSet(newAxisSet());
    // The style is assigned directly rather than through setTitleTextStyle, so it is not copied
    // and no annotation is touched. No title exists yet.
    titleTextStyle_ = CPTTextStyle::textStyle();
    setNeedsDisplayOnBoundsChange(true);
}

CPTGraph::~CPTGraph() {
    detachFromEverything();
}

// The observation tokens are cleared first, because their callbacks capture this.
void CPTGraph::detachFromEverything() {
    spaceObservations_.clear();
    // Plots, plot spaces and layers held elsewhere must not point at a graph that has gone.
    for (const auto& plot : plots_)
        if (plot->graph() == this)
            plot->setGraph(nullptr);
    for (const auto& space : plotSpaces_)
        if (space->graph() == this)
            space->setGraph(nullptr);
    // This is a depth-first walk over the whole layer tree with an explicit stack. The graph
    // itself is skipped. Only framework layers that point at this graph are reset, and the
    // qualified call sets the base field without going through any override.
    std::vector<layers::Layer*> pending{this};
    while (!pending.empty()) {
        layers::Layer* layer = pending.back();
        pending.pop_back();
        if (CPTLayer* c = CPTLayer::fromLayer(layer); c && c != this && c->graph() == this)
            c->CPTLayer::setGraph(nullptr);
        for (const auto& sub : layer->sublayers())
            pending.push_back(sub.get());
    }
}

// --- frame, axis set, order

void CPTGraph::setPlotAreaFrame(const std::shared_ptr<CPTPlotAreaFrame>& frame) {
    // Setting the same frame is a no-op, so it is not removed and re-added.
    if (frame == plotAreaFrame_)
        return;
    // The old frame stops pointing at the graph and leaves the layer tree before the new one is
    // added.
    if (plotAreaFrame_) {
        plotAreaFrame_->setGraph(nullptr);
        plotAreaFrame_->removeFromSuperlayer();
    }
    plotAreaFrame_ = frame;
    if (plotAreaFrame_) {
        addSublayer(plotAreaFrame_);
        plotAreaFrame_->setGraph(this);
    }
    // After any frame change, every plot space is pointed at this graph again.
    for (const auto& space : plotSpaces_)
        space->setGraph(this);
}

std::shared_ptr<CPTAxisSet> CPTGraph::axisSet() const {
    return plotAreaFrame_ ? plotAreaFrame_->axisSet() : nullptr;
}

// With no frame, the axis set is not stored anywhere.
void CPTGraph::setAxisSet(const std::shared_ptr<CPTAxisSet>& axisSet) {
    if (plotAreaFrame_)
        plotAreaFrame_->setAxisSet(axisSet);
}

// The result is nullopt when there is no frame or no plot area, which is distinct from an empty
// order.
std::optional<std::vector<std::int64_t>> CPTGraph::topDownLayerOrder() const {
    if (!plotAreaFrame_ || !plotAreaFrame_->plotArea())
        return std::nullopt;
    return plotAreaFrame_->plotArea()->topDownLayerOrder();
}

void CPTGraph::setTopDownLayerOrder(const std::optional<std::vector<std::int64_t>>& order) {
    if (plotAreaFrame_ && plotAreaFrame_->plotArea())
        plotAreaFrame_->plotArea()->setTopDownLayerOrder(order);
}

// --- plots

std::shared_ptr<CPTPlot> CPTGraph::plotAtIndex(std::size_t index) const {
    // An out-of-range index gives null, whereas insertPlot throws.
    return index < plots_.size() ? plots_[index] : nullptr;
}

// This is a linear search. When several plots share an identifier, the earliest one wins.
std::shared_ptr<CPTPlot> CPTGraph::plotWithIdentifier(const Value& identifier) const {
    for (const auto& plot : plots_)
        if (plot->identifier() == identifier)
            return plot;
    return nullptr;
}

void CPTGraph::addPlot(const std::shared_ptr<CPTPlot>& plot) {
    // The default space is the first plot space. With none, the plot gets a null space.
    addPlot(plot, defaultPlotSpace());
}

void CPTGraph::addPlot(const std::shared_ptr<CPTPlot>& plot, const std::shared_ptr<CPTPlotSpace>& plotSpace) {
    // A null plot is ignored. Nothing checks for duplicates, so adding the same plot twice puts it
    // in plots_ twice.
    if (!plot)
        return;
    plots_.push_back(plot);
    plot->setPlotSpace(plotSpace);
    plot->setGraph(this);
    // The plot group receives the plot only when both the frame and its group exist.
    if (auto group = plotAreaFrame_ ? plotAreaFrame_->plotGroup() : nullptr)
        group->addPlot(plot);
}

void CPTGraph::insertPlot(const std::shared_ptr<CPTPlot>& plot, std::size_t index) {
    insertPlot(plot, index, defaultPlotSpace());
}

void CPTGraph::insertPlot(const std::shared_ptr<CPTPlot>& plot, std::size_t index,
                          const std::shared_ptr<CPTPlotSpace>& plotSpace) {
    if (!plot)
        return;
    // An index equal to the count appends. For example, with 3 plots, index 3 appends, while index
    // 4 throws "Plot index 4 beyond bounds [0 .. 3]".
    if (index > plots_.size())
        throw CPTException(NSRangeException, "Plot index " + std::to_string(index) + " beyond bounds [0 .. " +
                                                 std::to_string(plots_.size()) + "]");
    plots_.insert(plots_.begin() + std::ptrdiff_t(index), plot);
    plot->setPlotSpace(plotSpace);
    plot->setGraph(this);
    if (auto group = plotAreaFrame_ ? plotAreaFrame_->plotGroup() : nullptr)
        group->insertPlot(plot, index);
}

void CPTGraph::removePlot(const std::shared_ptr<CPTPlot>& plot) {
    if (!plot)
        return;
    // The plot is found by pointer identity, not by identifier.
    auto it = std::find(plots_.begin(), plots_.end(), plot);
    if (it == plots_.end())
        throw CPTException(CPTExceptionName, "Tried to remove CPTPlot which did not exist.");
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): `plot` may be the erased element itself.
    auto keep = plot;
    plots_.erase(it);
    // A legend would otherwise keep the plot alive and go on drawing its entries.
    if (legend_ && legend_->holdsPlot(keep.get()))
        legend_->removePlot(keep);
    // The plot is detached from its space and from the graph before the group lets go of it. keep
    // holds it alive throughout.
    keep->setPlotSpace(nullptr);
    keep->setGraph(nullptr);
    if (auto group = plotAreaFrame_ ? plotAreaFrame_->plotGroup() : nullptr)
        group->removePlot(keep);
}

void CPTGraph::removePlotWithIdentifier(const Value& identifier) {
    // An unknown identifier is silently ignored, whereas removePlot throws for a plot it does not
    // hold.
    if (auto plot = plotWithIdentifier(identifier))
        removePlot(plot);
}

void CPTGraph::reloadData() {
    for (const auto& space : plotSpaces_)
        space->removeAllCategories();
    // The loop runs over a copy of plots_, so a plot's reload may add or remove plots without
    // invalidating the iteration.
    for (const auto& plot : std::vector<std::shared_ptr<CPTPlot>>(plots_))
        plot->reloadData();
}

void CPTGraph::reloadDataIfNeeded() {
    // A copy is used here for the same reason as in reloadData.
    for (const auto& plot : std::vector<std::shared_ptr<CPTPlot>>(plots_))
        plot->reloadDataIfNeeded();
}

// --- plot spaces

std::shared_ptr<CPTPlotSpace> CPTGraph::defaultPlotSpace() const {
    return plotSpaces_.empty() ? nullptr : plotSpaces_.front();
}

std::shared_ptr<CPTPlotSpace> CPTGraph::plotSpaceAtIndex(std::size_t index) const {
    return index < plotSpaces_.size() ? plotSpaces_[index] : nullptr;
}

std::shared_ptr<CPTPlotSpace> CPTGraph::plotSpaceWithIdentifier(const Value& identifier) const {
    for (const auto& space : plotSpaces_)
        if (space->identifier() == identifier)
            return space;
    return nullptr;
}

namespace {

// The space's address is packed as an unsigned 64-bit integer under the notification key.
// Observers can match the space by identity without owning it.
Value plotSpaceUserInfo(const CPTPlotSpace* space) {
    return Value(
        Value::Dictionary{{CPTGraphPlotSpaceNotificationKey,
                           Value(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(space)))}});
}

} // namespace

void CPTGraph::addPlotSpace(const std::shared_ptr<CPTPlotSpace>& space) {
    if (!space)
        return;
    // The space is made to point at the graph before observation starts.
    plotSpaces_.push_back(space);
    space->setGraph(this);
    CPTPlotSpace* observed = space.get();
    // Passing the space as the sender means only that space's mapping changes call back. The raw
    // pointer key lets removePlotSpace find the token, and the lambda's captures are used only
    // while the token is held.
    spaceObservations_.emplace_back(
        observed,
        foundation::NotificationCenter::defaultCenter().observe(
            CPTPlotSpaceCoordinateMappingDidChangeNotification, static_cast<const void*>(observed),
            [this, observed](const foundation::Notification&) { plotSpaceMappingDidChange(*observed); }));
    // The add notification is posted only after the space is stored and observed. Its sender is
    // the graph.
    foundation::NotificationCenter::defaultCenter().post(
        CPTGraphDidAddPlotSpaceNotification, static_cast<const void*>(this), plotSpaceUserInfo(observed));
}

void CPTGraph::removePlotSpace(const std::shared_ptr<CPTPlotSpace>& space) {
    if (!space)
        return;
    auto it = std::find(plotSpaces_.begin(), plotSpaces_.end(), space);
    // Removing a space this graph does not hold throws. A null space was already ignored above.
    if (it == plotSpaces_.end())
        throw CPTException(CPTExceptionName, "Tried to remove CPTPlotSpace which did not exist.");
    // keep holds the space alive after the erase below, because the parameter may be a reference
    // to the erased element.
    auto keep = space;
    // The observation of this space is erased first, while keep still names it.
    std::erase_if(spaceObservations_, [&](const auto& o) { return o.first == keep.get(); });
    keep->setGraph(nullptr);
    plotSpaces_.erase(it);
    // Every axis bound to the removed space is left with a null plot space.
    if (auto axes = axisSet())
        for (const auto& axis : axes->axes())
            if (axis->plotSpace() == keep)
                axis->setPlotSpace(nullptr);
    // The user info carries only the address, which identifies the space even after keep releases
    // it.
    foundation::NotificationCenter::defaultCenter().post(CPTGraphDidRemovePlotSpaceNotification,
                                                         static_cast<const void*>(this),
                                                         plotSpaceUserInfo(keep.get()));
}

void CPTGraph::plotSpaceMappingDidChange(CPTPlotSpace& space) {
    bool backgroundChanged = false;
    // The loop walks a copy of the axis list, so relabeling does not depend on the set's list
    // staying fixed.
    if (auto axes = axisSet()) {
        for (const auto& axis : CPTAxisSet::Axes(axes->axes())) {
            // Axes are matched to the space by raw address.
            if (axis->plotSpace().get() != &space)
                continue;
            axis->setNeedsRelabel();
            axis->updateAxisTitle();
            // Only an axis that has band fills or background limit bands makes the plot area
            // redraw. For example, two matching axes where one has bands give a single plot area
            // redraw.
            if (!axis->alternatingBandFills().empty() || !axis->backgroundLimitBands().empty())
                backgroundChanged = true;
        }
    }
    // Plots are matched by address as well. Here plots_ is walked directly, not through a copy.
    for (const auto& plot : plots_)
        if (plot->plotSpace().get() == &space)
            plot->setNeedsDisplay();
    if (backgroundChanged && plotAreaFrame_ && plotAreaFrame_->plotArea())
        plotAreaFrame_->plotArea()->setNeedsDisplay();
}

// --- paddings

void CPTGraph::axesNeedDisplay() {
    // Without an axis set, nothing is redrawn.
    if (auto axes = axisSet())
        for (const auto& axis : axes->axes())
            axis->setNeedsDisplay();
}

void CPTGraph::setPaddingLeft(CGFloat value) {
    // The comparison is exact floating-point equality. An equal value skips both the store and the
    // axis redraw.
    if (value == paddingLeft())
        return;
    CPTBorderedLayer::setPaddingLeft(value);
    axesNeedDisplay();
}

void CPTGraph::setPaddingTop(CGFloat value) {
    if (value == paddingTop())
        return;
    CPTBorderedLayer::setPaddingTop(value);
    axesNeedDisplay();
}

void CPTGraph::setPaddingRight(CGFloat value) {
    if (value == paddingRight())
        return;
    CPTBorderedLayer::setPaddingRight(value);
    axesNeedDisplay();
}

void CPTGraph::setPaddingBottom(CGFloat value) {
    if (value == paddingBottom())
        return;
    CPTBorderedLayer::setPaddingBottom(value);
    axesNeedDisplay();
}

// --- title

CGPoint CPTGraph::contentAnchorForRectAnchor(CPTRectAnchor anchor) {
    // Each anchor maps to the point of the content that is placed on it. For example, BottomRight
    // gives (1, 0). The default branch covers BottomLeft and any other value, giving (0, 0).
    switch (anchor) {
    case CPTRectAnchorBottom:
        return {0.5, 0};
    case CPTRectAnchorBottomRight:
        return {1, 0};
    case CPTRectAnchorLeft:
        return {0, 0.5};
    case CPTRectAnchorRight:
        return {1, 0.5};
    case CPTRectAnchorTopLeft:
        return {0, 1};
    case CPTRectAnchorTop:
        return {0.5, 1};
    case CPTRectAnchorTopRight:
        return {1, 1};
    case CPTRectAnchorCenter:
        return {0.5, 0.5};
    default:
        return {0, 0};
    }
}

namespace {

// Puts the content's matching point on the rect anchor.
void anchorAt(CPTLayerAnnotation& annotation, CPTRectAnchor anchor) {
    // The rect anchor and the content anchor come from the same enum value. With CPTRectAnchorTop,
    // the content's point (0.5, 1) is the one placed at the anchor.
    annotation.setRectAnchor(anchor);
    annotation.setContentAnchorPoint(CPTGraph::contentAnchorForRectAnchor(anchor));
}

} // namespace

std::shared_ptr<CPTLayerAnnotation> CPTGraph::addLayerAnnotation(const std::shared_ptr<CPTLayer>& anchorLayer,
                                                                 const std::shared_ptr<CPTLayer>& content,
                                                                 CPTRectAnchor anchor, CGPoint displacement) {
    // The annotation is added to this graph's annotations and returned so the caller can keep it
    // for later anchor, displacement and content changes.
    auto annotation = std::make_shared<CPTLayerAnnotation>(anchorLayer);
    annotation->setContentLayer(content);
    annotation->setDisplacement(displacement);
    anchorAt(*annotation, anchor);
    addAnnotation(annotation);
    return annotation;
}

void CPTGraph::makeTitleAnnotation(const std::shared_ptr<CPTLayer>& content) {
    // This overwrites titleAnnotation_ without removing the old one, so callers call it only when
    // titleAnnotation_ is null.
    titleAnnotation_ =
        addLayerAnnotation(plotAreaFrame_, content, titlePlotAreaFrameAnchor_, titleDisplacement_);
}

void CPTGraph::removeTitleAnnotation() {
    // When there is no title annotation, this is a no-op.
    if (!titleAnnotation_)
        return;
    removeAnnotation(titleAnnotation_);
    titleAnnotation_.reset();
}

namespace {

CPTTextLayer* textLayerOf(const std::shared_ptr<CPTLayerAnnotation>& annotation) {
    // The result is null when there is no annotation or when its content is not a CPTTextLayer.
    return annotation ? dynamic_cast<CPTTextLayer*>(annotation->contentLayer().get()) : nullptr;
}

} // namespace

void CPTGraph::setTitle(const std::optional<std::string>& title) {
    if (title == title_)
        return;
    title_ = title;
    // Inside setAttributedTitle, only title_ is stored. The caller does the annotation work.
    if (inTitleUpdate_)
        return;
    {
        CPTFlagGuard updating(inTitleUpdate_, true);
        // A plain title replaces any attributed one.
        attributedTitle_.reset();
    }
    // A title of nullopt removes the annotation.
    if (!title_) {
        removeTitleAnnotation();
        return;
    }
    // An existing title layer receives the new text in place instead of being rebuilt.
    if (titleAnnotation_) {
        if (CPTTextLayer* text = textLayerOf(titleAnnotation_))
            text->setText(*title_);
        return;
    }
    // Without a frame, no annotation is made, but title_ is still stored.
    if (plotAreaFrame_)
        makeTitleAnnotation(std::make_shared<CPTTextLayer>(*title_, titleTextStyle_));
}

void CPTGraph::setAttributedTitle(const std::optional<gfx::RichText>& title) {
    // An empty attributed title has no attributes to read a style from: it counts as none.
    std::optional<gfx::RichText> value = title && !title->plainText().empty() ? title : std::nullopt;
    // Going from none to none changes nothing.
    if (!value && !attributedTitle_)
        return;
    attributedTitle_ = value;
    if (inTitleUpdate_)
        return;
    // The flag stays set for the rest of this call. The nested setTitleTextStyle and setTitle then
    // store their values but skip clearing attributedTitle_ and updating the annotation.
    CPTFlagGuard updating(inTitleUpdate_, true);
    if (!attributedTitle_) {
        setTitleTextStyle(nullptr);
        setTitle(std::nullopt);
        removeTitleAnnotation();
        return;
    }
    // The style is read from the first character's attributes, which is why an empty text counts
    // as none.
    setTitleTextStyle(CPTTextStyle::textStyleWithAttributes(attributesOfFirstCharacter(*attributedTitle_)));
    // The plain text is kept as title_, so title() matches the attributed title.
    setTitle(attributedTitle_->plainText());
    if (titleAnnotation_) {
        if (CPTTextLayer* text = textLayerOf(titleAnnotation_))
            text->setAttributedText(*attributedTitle_);
        return;
    }
    // A new title layer is built from the attributed text, not from title_ and the style.
    if (plotAreaFrame_)
        makeTitleAnnotation(std::make_shared<CPTTextLayer>(*attributedTitle_));
}

void CPTGraph::setTitleTextStyle(const std::shared_ptr<CPTTextStyle>& style) {
    // The comparison is by pointer against the stored copy. Passing the same object twice copies
    // it twice: the first call stores copy c1, and on the second call the object is not equal to
    // c1.
    if (style == titleTextStyle_)
        return;
    // The graph keeps a copy, not the caller's object.
    titleTextStyle_ = style ? style->copy() : nullptr;
    if (inTitleUpdate_)
        return;
    {
        CPTFlagGuard updating(inTitleUpdate_, true);
        attributedTitle_.reset();
    }
    // Only an existing text layer is updated. With no annotation, the style waits for the next
    // title.
    if (CPTTextLayer* text = textLayerOf(titleAnnotation_))
        text->setTextStyle(titleTextStyle_);
}

void CPTGraph::setTitlePlotAreaFrameAnchor(CPTRectAnchor anchor) {
    // The new anchor is stored, then applied to any existing title annotation.
    if (anchor == titlePlotAreaFrameAnchor_)
        return;
    titlePlotAreaFrameAnchor_ = anchor;
    if (titleAnnotation_)
        anchorAt(*titleAnnotation_, anchor);
}

void CPTGraph::setTitleDisplacement(CGPoint displacement) {
    // The new displacement is stored, then applied to any existing title annotation.
    if (displacement == titleDisplacement_)
        return;
    titleDisplacement_ = displacement;
    if (titleAnnotation_)
        titleAnnotation_->setDisplacement(displacement);
}

// --- legend

void CPTGraph::setLegend(const std::shared_ptr<CPTLegend>& legend) {
    // Setting the same legend is a no-op.
    if (legend == legend_)
        return;
    legend_ = legend;
    // A null legend removes its annotation.
    if (!legend_) {
        if (legendAnnotation_) {
            removeAnnotation(legendAnnotation_);
            legendAnnotation_.reset();
        }
        return;
    }
    // An existing legend annotation only swaps its content layer.
    if (legendAnnotation_) {
        legendAnnotation_->setContentLayer(legend_);
        return;
    }
    // The legend is anchored on the graph itself. shared_from_this needs the graph to be held by a
    // shared_ptr, as make and makeForDecoding do.
    legendAnnotation_ = addLayerAnnotation(std::static_pointer_cast<CPTLayer>(shared_from_this()), legend_,
                                           legendAnchor_, legendDisplacement_);
}

void CPTGraph::setLegendAnchor(CPTRectAnchor anchor) {
    // The new anchor is stored, then applied to any existing legend annotation.
    if (anchor == legendAnchor_)
        return;
    legendAnchor_ = anchor;
    if (legendAnnotation_)
        anchorAt(*legendAnnotation_, anchor);
}

void CPTGraph::setLegendDisplacement(CGPoint displacement) {
    // The new displacement is stored, then applied to any existing legend annotation.
    if (displacement == legendDisplacement_)
        return;
    legendDisplacement_ = displacement;
    if (legendAnnotation_)
        legendAnnotation_->setDisplacement(displacement);
}

bool CPTGraph::needsDisplayForKey(std::string_view key) const {
    // A change to either displacement redraws the graph. Every other key is left to the base
    // class.
    if (key == "titleDisplacement" || key == "legendDisplacement")
        return true;
    return CPTBorderedLayer::needsDisplayForKey(key);
}

void CPTGraph::prepareForRendering() {
    // Data is reloaded first so that relabeling sees fresh values. The axes are walked as a copy
    // of the set's list.
    reloadDataIfNeeded();
    if (auto axes = axisSet())
        for (const auto& axis : CPTAxisSet::Axes(axes->axes()))
            axis->relabel();
}
