// Archiving of the plain, bordered and text layers: the platform layer's geometry and look, the
// framework layer's keys, then each class's own, with the resets decoding makes.
#include "plot/foundation/CPTArchiving.h"
#include "plot/foundation/CPTFill.h"
#include "plot/foundation/CPTLineStyle.h"
#include "plot/foundation/CPTShadow.h"
#include "plot/foundation/CPTTextStyle.h"
#include "plot/graph/CPTArchiveSupport.h"
#include "plot/graph/CPTAxis.h"
#include "plot/graph/CPTAxisLabelGroup.h"
#include "plot/graph/CPTAxisSet.h"
#include "plot/graph/CPTGraph.h"
#include "plot/graph/CPTGridLines.h"
#include "plot/graph/CPTLegend.h"
#include "plot/graph/CPTPlot.h"
#include "plot/graph/CPTPlotArea.h"
#include "plot/graph/CPTPlotAreaFrame.h"
#include "plot/graph/CPTTextLayer.h"

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>

using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::Value;

namespace {

// Layers whose sublayers are their user's, not made by their own keys.
bool archivesSublayers(std::string_view className) {
    // Names must match exactly, so a subclass of these three that inherits this encoder gets false
    // and neither writes nor reads "Layer.sublayers".
    return className == "CPTLayer" || className == "CPTBorderedLayer" || className == "CPTTextLayer";
}

// An absent colour becomes a null value, which colorOf reads back as no colour. A present colour
// becomes a four-element array in red, green, blue, alpha order.
Value colorValue(const std::optional<gfx::Color>& color) {
    if (!color)
        return Value();
    return Value(
        Value::Array{Value(color->red), Value(color->green), Value(color->blue), Value(color->alpha)});
}

// A null value, as for a key that was never written, gives no colour and no error. Anything else
// must be an array of exactly four elements of kind Double, or the coder is failed and no colour
// is returned.
std::optional<gfx::Color> colorOf(const Value& value, KeyedUnarchiver& coder, std::string_view key) {
    if (value.isNull())
        return std::nullopt;
    if (value.kind() == Value::Kind::Array && value.array().size() == 4) {
        double c[4];
        bool numbers = true;
        // Once one element is not a Double, numbers stays false and every later slot is filled
        // with 0 without being read.
        for (std::size_t k = 0; k < 4; ++k) {
            numbers = numbers && value.array()[k].kind() == Value::Kind::Double;
            c[k] = numbers ? value.array()[k].toDouble() : 0;
        }
        if (numbers)
            return gfx::Color{c[0], c[1], c[2], c[3]};
    }
    coder.failWithError("\"" + std::string(key) + "\" is not a colour.");
    return std::nullopt;
}

// A null style writes nothing, so the key is absent and the matching decodeSharedObject gives
// null. Otherwise the object goes through encodeSharedObject under className, and the closure
// writes its own fields.
template <class Style>
void encodeStyle(KeyedArchiver& coder, const std::shared_ptr<Style>& style, std::string_view className,
                 std::string_view key) {
    if (style)
        coder.encodeSharedObject(style.get(), className, key,
                                 [&style](KeyedArchiver& c) { style->encodeWithCoder(c); });
}

// Numbers a layer keeps finite: a damaged archive must not leave NaN geometry behind.
CGFloat finite(KeyedUnarchiver& coder, CGFloat value, std::string_view key) {
    // A NaN or infinite value fails the coder and is replaced by 0. The setters then never see it,
    // and the failed coder makes layerWithCoder return nullptr.
    if (!std::isfinite(value)) {
        coder.failWithError("\"" + std::string(key) + "\" is not a finite number.");
        return 0;
    }
    return value;
}

CGFloat decodeFinite(KeyedUnarchiver& coder, std::string_view key) {
    return finite(coder, decodeCGFloatForKey(coder, key), key);
}

// The components are read from suffixed keys, so "Layer.position" becomes "Layer.position.x" and
// "Layer.position.y".
CGPoint decodeFinitePoint(KeyedUnarchiver& coder, std::string_view key) {
    const std::string k(key);
    return {decodeFinite(coder, k + ".x"), decodeFinite(coder, k + ".y")};
}

} // namespace

// ---- the plain layer

void CPTLayer::encodeWithCoder(KeyedArchiver& coder) const {
    // The platform layer's state, with the visible bounds of this layer.
    encodeCPTRect(coder, bounds(), "Layer.bounds");
    encodeCPTPoint(coder, position(), "Layer.position");
    encodeCPTPoint(coder, anchorPoint(), "Layer.anchorPoint");
    coder.encodeBool(isHidden(), "Layer.hidden");
    encodeCGFloat(coder, opacity(), "Layer.opacity");
    coder.encodeBool(isOpaque(), "Layer.opaque");
    coder.encodeBool(masksToBounds(), "Layer.masksToBounds");
    encodeCGFloat(coder, cornerRadius(), "Layer.cornerRadius");
    encodeCGFloat(coder, contentsScale(), "Layer.contentsScale");
    coder.encodeBool(needsDisplayOnBoundsChange(), "Layer.needsDisplayOnBoundsChange");
    // The name key is written only when the name is non-empty.
    if (!name().empty())
        coder.encodeString(name(), "Layer.name");
    // The colour key is written only when the platform layer has a background colour.
    if (const auto color = layers::Layer::backgroundColor())
        coder.encodeValue(colorValue(color), "Layer.backgroundColor");

    encodeCGFloat(coder, paddingLeft_, "CPTLayer.paddingLeft");
    encodeCGFloat(coder, paddingTop_, "CPTLayer.paddingTop");
    encodeCGFloat(coder, paddingRight_, "CPTLayer.paddingRight");
    encodeCGFloat(coder, paddingBottom_, "CPTLayer.paddingBottom");
    coder.encodeBool(masksToBorder_, "CPTLayer.masksToBorder");
    // The empty class name for a missing shadow is never used, because encodeStyle writes nothing
    // for null.
    encodeStyle(coder, shadow_, shadow_ ? shadow_->className() : "", "CPTLayer.shadow");
    coder.encodeConditionalObject(static_cast<const CPTLayer*>(graph_), "CPTLayer.graph");
    if (!identifier_.isNull())
        coder.encodeValue(identifier_, "CPTLayer.identifier");
    // Only sublayers that fromLayer maps to a CPTLayer are written, and the list is omitted when
    // there are none.
    if (archivesSublayers(className())) {
        std::vector<const CPTLayer*> own;
        for (const auto& sublayer : sublayers())
            if (const CPTLayer* layer = CPTLayer::fromLayer(sublayer.get()))
                own.push_back(layer);
        if (!own.empty())
            cptarchive::encodeList(coder, "Layer.sublayers", own.size(),
                                   [&own](KeyedArchiver& c, std::size_t i, const std::string& k) {
                                       cptarchive::encodeLayer(c, own[i], k);
                                   });
    }
}

// Reads only the keys the plain layer writes; layerWithCoder calls this on a freshly made layer,
// and subclasses call it first from their own decodeFields.
void CPTLayer::decodeFields(KeyedUnarchiver& coder) {
    // The shadow first: the platform bounds leave room for it around the visible bounds.
    auto shadow = coder.decodeSharedObject<CPTShadow>("CPTLayer.shadow", {"CPTShadow", "CPTMutableShadow"},
                                                      CPTShadow::shadowWithCoder);
    // The decoded shadow may be shared with other objects in the archive, so the layer keeps its
    // own copy.
    shadow_ = shadow ? shadow->copy() : nullptr;
    const std::string bounds = "Layer.bounds";
    const CGPoint origin = decodeFinitePoint(coder, bounds + ".origin");
    const CGFloat width = decodeFinite(coder, bounds + ".size.width");
    const CGFloat height = decodeFinite(coder, bounds + ".size.height");
    // The bounds are rebuilt from four separate finite numbers: the origin's x and y, then the
    // width and height.
    setBounds(CGRect(origin, CGSize{width, height}));
    setPosition(decodeFinitePoint(coder, "Layer.position"));
    setAnchorPoint(decodeFinitePoint(coder, "Layer.anchorPoint"));
    setHidden(coder.decodeBoolForKey("Layer.hidden"));
    // A missing opacity key gives 1, not the 0 a plain decode would give.
    setOpacity(coder.containsValueForKey("Layer.opacity") ? decodeFinite(coder, "Layer.opacity") : 1.0);
    setOpaque(coder.decodeBoolForKey("Layer.opaque"));
    setMasksToBounds(coder.decodeBoolForKey("Layer.masksToBounds"));
    setCornerRadius(decodeFinite(coder, "Layer.cornerRadius"));
    const CGFloat scale =
        coder.containsValueForKey("Layer.contentsScale") ? decodeFinite(coder, "Layer.contentsScale") : 1.0;
    // A zero, negative or missing scale falls back to 1. For example, an archived 0 becomes 1 and
    // an archived 2 stays 2.
    setContentsScale(scale > 0 ? scale : 1.0);
    setNeedsDisplayOnBoundsChange(coder.decodeBoolForKey("Layer.needsDisplayOnBoundsChange"));
    setName(coder.decodeStringForKey("Layer.name"));
    setBackgroundColor(
        colorOf(coder.decodeValueForKey("Layer.backgroundColor"), coder, "Layer.backgroundColor"));

    paddingLeft_ = decodeFinite(coder, "CPTLayer.paddingLeft");
    paddingTop_ = decodeFinite(coder, "CPTLayer.paddingTop");
    paddingRight_ = decodeFinite(coder, "CPTLayer.paddingRight");
    paddingBottom_ = decodeFinite(coder, "CPTLayer.paddingBottom");
    masksToBorder_ = coder.decodeBoolForKey("CPTLayer.masksToBorder");
    // The graph arrives through the callback and is accepted only under the three listed graph
    // class names. The dynamic_cast turns any non-graph layer into a null graph.
    coder.decodeConditionalObject<CPTLayer>(
        "CPTLayer.graph", {"CPTGraph", "CPTXYGraph", "CPTDerivedXYGraph"},
        [this](const std::shared_ptr<CPTLayer>& layer) { setGraph(dynamic_cast<CPTGraph*>(layer.get())); });
    identifier_ = coder.decodeValueForKey("CPTLayer.identifier");
    // Transient state is not archived: the rendering flag is cleared and the cached border paths
    // are dropped, so nothing from before decoding remains.
    renderingRecursively_ = false;
    outerBorderPath_.reset();
    innerBorderPath_.reset();
}

namespace {
// Maps a class name to a factory for an empty layer of that class. The mutex guards kinds for both
// registration and lookup.
struct LayerRegistry {
    std::mutex mutex;
    std::map<std::string, std::function<std::shared_ptr<CPTLayer>()>, std::less<>> kinds = {
        {"CPTLayer", [] { return std::make_shared<CPTLayer>(); }},
        {"CPTBorderedLayer", [] { return std::make_shared<CPTBorderedLayer>(); }},
        {"CPTBorderLayer", [] { return std::make_shared<CPTBorderLayer>(); }},
        {"CPTTextLayer", [] { return std::make_shared<CPTTextLayer>(); }},
        {"CPTAnnotationHostLayer", [] { return std::make_shared<CPTAnnotationHostLayer>(); }},
        {"CPTPlotAreaFrame", [] { return std::make_shared<CPTPlotAreaFrame>(); }},
        {"CPTPlotArea", [] { return std::make_shared<CPTPlotArea>(); }},
        {"CPTPlotGroup", [] { return std::make_shared<CPTPlotGroup>(); }},
        {"CPTAxisLabelGroup", [] { return std::make_shared<CPTAxisLabelGroup>(); }},
        {"CPTGridLineGroup", [] { return std::make_shared<CPTGridLineGroup>(); }},
        {"CPTGridLines", [] { return std::make_shared<CPTGridLines>(); }},
        {"CPTAxisSet", [] { return std::make_shared<CPTAxisSet>(); }},
        {"CPTAxis", [] { return std::make_shared<CPTAxis>(); }},
        {"CPTPlot", [] { return std::make_shared<CPTPlot>(); }},
        {"CPTLegend", [] { return std::make_shared<CPTLegend>(); }},
        {"CPTGraph", [] { return CPTGraph::makeForDecoding<CPTGraph>(); }},
    };
};

// A function-local static, built once on the first call with the default kinds.
LayerRegistry& layerRegistry() {
    static LayerRegistry registry;
    return registry;
}

} // namespace

void CPTLayer::registerLayerClass(const std::string& className,
                                  std::function<std::shared_ptr<CPTLayer>()> make) {
    LayerRegistry& r = layerRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // emplace keeps an existing entry, so registering a name that is already present, such as
    // "CPTLayer", leaves the first factory in place.
    r.kinds.emplace(className, std::move(make));
}

// Looks up the archive's class name, builds an empty layer, lets its decodeFields read the keys,
// then adds the archived sublayers for the three classes that own them.
std::shared_ptr<CPTLayer> CPTLayer::layerWithCoder(KeyedUnarchiver& coder) {
    std::function<std::shared_ptr<CPTLayer>()> make;
    {
        LayerRegistry& r = layerRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // The factory is copied out so that the lock is released before the layer is built and
        // decoded.
        const auto kind = r.kinds.find(coder.className());
        if (kind != r.kinds.end())
            make = kind->second;
    }
    if (!make) {
        coder.failWithError("A layer has the unexpected class \"" + coder.className() + "\".");
        return nullptr;
    }
    auto layer = make();
    layer->decodeFields(coder);
    // Sublayers are read only while the coder has not failed.
    if (!coder.failed() && archivesSublayers(coder.className()))
        cptarchive::decodeList(coder, "Layer.sublayers", [&layer](KeyedUnarchiver& c, const std::string& k) {
            auto sublayer = cptarchive::decodeAnyLayer(c, k);
            // A sublayer that already has a superlayer stays where it is. The callback reports
            // only whether one was decoded.
            if (sublayer && sublayer->superlayer() == nullptr)
                layer->addSublayer(sublayer);
            return sublayer != nullptr;
        });
    // A failure anywhere, including in a sublayer, discards the whole layer.
    return coder.failed() ? nullptr : layer;
}

// ---- the bordered layer

void CPTBorderedLayer::encodeWithCoder(KeyedArchiver& coder) const {
    // The host layer's keys come first, and decodeFields reads them in the same order.
    CPTAnnotationHostLayer::encodeWithCoder(coder);
    encodeStyle(coder, borderLineStyle_, borderLineStyle_ ? borderLineStyle_->className() : "",
                "CPTBorderedLayer.borderLineStyle");
    // The fill is written under CPTFill's classForCoder name, which is the one name the decoder
    // accepts.
    encodeStyle(coder, fill_, CPTFill::classForCoder(), "CPTBorderedLayer.fill");
}

void CPTBorderedLayer::decodeFields(KeyedUnarchiver& coder) {
    CPTAnnotationHostLayer::decodeFields(coder);
    auto line = coder.decodeSharedObject<CPTLineStyle>("CPTBorderedLayer.borderLineStyle",
                                                       {"CPTLineStyle", "CPTMutableLineStyle"},
                                                       CPTLineStyle::lineStyleWithCoder);
    // The decoded line style and fill are copied, so shared archive objects are not mutated
    // through this layer.
    borderLineStyle_ = line ? line->copy() : nullptr;
    auto fill =
        coder.decodeSharedObject<CPTFill>("CPTBorderedLayer.fill", {"CPTFill"}, CPTFill::fillWithCoder);
    fill_ = fill ? fill->copy() : nullptr;
    // Cleared so that a freshly decoded layer is not treated as mid-layout.
    inLayout_ = false;
}

// ---- the border layer that stands in the tree for a clipping bordered layer

void CPTBorderLayer::encodeWithCoder(KeyedArchiver& coder) const {
    CPTLayer::encodeWithCoder(coder);
    // The masked layer is written in full under its own key, and decodeFields adds it back as a
    // sublayer.
    if (maskedLayer_)
        cptarchive::encodeLayer(coder, maskedLayer_.get(), "CPTBorderLayer.maskedLayer");
}

void CPTBorderLayer::decodeFields(KeyedUnarchiver& coder) {
    CPTLayer::decodeFields(coder);
    // Cleared first, so a missing or failed masked layer leaves none.
    maskedLayer_.reset();
    auto masked =
        cptarchive::decodeLayer<CPTBorderedLayer>(coder, "CPTBorderLayer.maskedLayer", "a bordered layer");
    // Nothing is kept from a decode that failed, even when a layer came back.
    if (!masked || coder.failed())
        return;
    maskedLayer_ = masked;
    // Its one sublayer; a layer an archive already placed elsewhere stays where it is.
    if (masked->superlayer() == nullptr)
        addSublayer(masked);
}

// ---- the text layer

void CPTTextLayer::encodeWithCoder(KeyedArchiver& coder) const {
    CPTBorderedLayer::encodeWithCoder(coder);
    encodeStyle(coder, textStyle_, textStyle_ ? textStyle_->className() : "", "CPTTextLayer.textStyle");
    if (text_)
        coder.encodeString(*text_, "CPTTextLayer.text");
}

void CPTTextLayer::decodeFields(KeyedUnarchiver& coder) {
    CPTBorderedLayer::decodeFields(coder);
    // The style is shared with whoever else holds it in the archive, as it was when written.
    textStyle_ = coder.decodeSharedObject<CPTTextStyle>(
        "CPTTextLayer.textStyle", {"CPTTextStyle", "CPTMutableTextStyle"}, CPTTextStyle::textStyleWithCoder);
    text_.reset();
    // The text is set only when its key exists, so an archive without text gives nullopt rather
    // than an empty string.
    if (coder.containsValueForKey("CPTTextLayer.text"))
        text_ = coder.decodeStringForKey("CPTTextLayer.text");
    // The maximum size is reset to an empty size and the update flag is cleared; neither is
    // archived.
    maximumSize_ = CGSize();
    inTextUpdate_ = false;
}
