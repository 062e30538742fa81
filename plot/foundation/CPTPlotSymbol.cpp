// Plot symbols: outlines by type, vector drawing, the per-scale cached drawing, copies and archives.
#include "plot/foundation/CPTPlotSymbol.h"

#include "platform/foundation/Rounding.h"
#include "plot/foundation/CPTArchiving.h"
#include "plot/foundation/CPTDrawingUtilities.h"
#include "plot/foundation/CPTShapeOutlines.h"

#include <cmath>

namespace {

// Symbols stroked together: a rasterizer handles a few dozen small outlines in one stroke faster than one
// at a time, and far faster than tens of thousands in one huge path.
constexpr std::size_t kSymbolsPerStroke = 64;

} // namespace

// The default symbol starts with the line style from CPTLineStyle::lineStyle(), so it can be
// stroked as soon as a type gives it an outline.
CPTPlotSymbol::CPTPlotSymbol() : lineStyle_(CPTLineStyle::lineStyle()) {}

// Every named factory below comes through here. The type is set through setSymbolType rather than
// the field, so the rule for dropping caches stays in the setters.
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::ofType(CPTPlotSymbolType type) {
    auto symbol = std::make_shared<CPTPlotSymbol>();
    symbol->setSymbolType(type);
    return symbol;
}

std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::plotSymbol() {
    return ofType(CPTPlotSymbolTypeNone);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::rectanglePlotSymbol() {
    return ofType(CPTPlotSymbolTypeRectangle);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::ellipsePlotSymbol() {
    return ofType(CPTPlotSymbolTypeEllipse);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::diamondPlotSymbol() {
    return ofType(CPTPlotSymbolTypeDiamond);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::trianglePlotSymbol() {
    return ofType(CPTPlotSymbolTypeTriangle);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::starPlotSymbol() {
    return ofType(CPTPlotSymbolTypeStar);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::pentagonPlotSymbol() {
    return ofType(CPTPlotSymbolTypePentagon);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::hexagonPlotSymbol() {
    return ofType(CPTPlotSymbolTypeHexagon);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::crossPlotSymbol() {
    return ofType(CPTPlotSymbolTypeCross);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::plusPlotSymbol() {
    return ofType(CPTPlotSymbolTypePlus);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::dashPlotSymbol() {
    return ofType(CPTPlotSymbolTypeDash);
}
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::snowPlotSymbol() {
    return ofType(CPTPlotSymbolTypeSnow);
}

// The type is set before the path. Each setter drops any cached outline, so the outline built
// later reflects both.
std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::customPlotSymbolWithPath(const gfx::Path& path) {
    auto symbol = ofType(CPTPlotSymbolTypeCustom);
    symbol->setCustomSymbolPath(path);
    return symbol;
}

// ---- fields and caches

void CPTPlotSymbol::dropLayer() {
    // A cachedScale_ of 0 never equals a scale that drawableAtScale accepts, because that test
    // needs scale > 0. The next renderInContext therefore always rebuilds the drawing.
    cachedLayer_.reset();
    cachedScale_ = 0;
}

void CPTPlotSymbol::dropPath() {
    // The drawing is made from the outline, so a new outline makes it stale.
    // renderAsVectorInContext fills the outline cache before any layer is made, so with no cached
    // outline there is no layer to drop.
    if (cachedSymbolPath_)
        dropLayer();
    cachedSymbolPath_.reset();
}

void CPTPlotSymbol::setSymbolType(CPTPlotSymbolType type) {
    // Every setter returns early on an equal value, so setting the same value again keeps both
    // caches.
    if (type == symbolType_)
        return;
    symbolType_ = type;
    dropPath();
}

void CPTPlotSymbol::setSize(CGSize size) {
    if (size == size_)
        return;
    size_ = size;
    dropPath();
}

void CPTPlotSymbol::setCustomSymbolPath(std::optional<gfx::Path> path) {
    if (path == customSymbolPath_)
        return;
    customSymbolPath_ = std::move(path);
    dropPath();
}

void CPTPlotSymbol::setShadow(const std::shared_ptr<CPTShadow>& shadow) {
    if (shadow == shadow_)
        return;
    // The stored shadow is the result of shadow->copy(), not the caller's pointer. The shadow's
    // blur and offset change the layer size, so going through dropPath discards the drawing as
    // well as the outline.
    shadow_ = shadow ? shadow->copy() : nullptr;
    dropPath();
}

void CPTPlotSymbol::setLineStyle(std::shared_ptr<CPTLineStyle> style) {
    // Line style, fill and the clip rule change only how the outline is painted, not its shape, so
    // only the drawing is dropped. A line width change still resizes the layer on the next
    // rebuild.
    if (style == lineStyle_)
        return;
    lineStyle_ = std::move(style);
    dropLayer();
}

void CPTPlotSymbol::setFill(std::shared_ptr<CPTFill> fill) {
    if (fill == fill_)
        return;
    fill_ = std::move(fill);
    dropLayer();
}

void CPTPlotSymbol::setUsesEvenOddClipRule(bool evenOdd) {
    if (evenOdd == usesEvenOddClipRule_)
        return;
    usesEvenOddClipRule_ = evenOdd;
    dropLayer();
}

// Built lazily on first use. The returned reference stays valid until the next dropPath resets the
// cache.
const gfx::Path& CPTPlotSymbol::cachedSymbolPath() const {
    if (!cachedSymbolPath_)
        cachedSymbolPath_ = newSymbolPath();
    return *cachedSymbolPath_;
}

// Each shape is scaled from size_ by the cptShapes helpers. None falls through to an empty path,
// which the drawing methods treat as nothing to draw.
gfx::Path CPTPlotSymbol::newSymbolPath() const {
    const CGSize s = size_;
    switch (symbolType_) {
    case CPTPlotSymbolTypeRectangle:
        return cptShapes::rectangle(s);
    case CPTPlotSymbolTypeEllipse:
        return cptShapes::ellipse(s);
    case CPTPlotSymbolTypeDiamond:
        return cptShapes::diamond(s);
    case CPTPlotSymbolTypeTriangle:
        return cptShapes::polygon(s, {{0, 1}, {0.86602540378, -0.5}, {-0.86602540378, -0.5}});
    case CPTPlotSymbolTypeStar:
        // Inner vertices at 0.38196601125 of the outer radius.
        return cptShapes::polygon(s, {{0, 1},
                                      {0.22451398829, 0.30901699437},
                                      {0.9510565163, 0.30901699437},
                                      {0.363271264, -0.11803398875},
                                      {0.58778525229, -0.80901699437},
                                      {0, -0.38196601125},
                                      {-0.58778525229, -0.80901699437},
                                      {-0.363271264, -0.11803398875},
                                      {-0.9510565163, 0.30901699437},
                                      {-0.22451398829, 0.30901699437}});
    case CPTPlotSymbolTypePentagon:
        return cptShapes::pentagon(s);
    case CPTPlotSymbolTypeHexagon:
        return cptShapes::hexagon(s);
    case CPTPlotSymbolTypeCross:
        return cptShapes::cross(s);
    case CPTPlotSymbolTypePlus:
        return cptShapes::segments(s, {{0, 1}, {0, -1}, {-1, 0}, {1, 0}});
    case CPTPlotSymbolTypeDash:
        return cptShapes::segments(s, {{1, 0}, {-1, 0}});
    case CPTPlotSymbolTypeSnow:
        return cptShapes::snow(s);
    case CPTPlotSymbolTypeCustom:
        return cptShapes::custom(s, customSymbolPath_);
    case CPTPlotSymbolTypeNone:
        break;
    }
    return {};
}

// Worked example: size 10×10, blur 2, offset (3, −1), line width 1, scale 2 gives width (10 +
// 2·(2+3) + 1)·2 + 2 = 44 and height (10 + 2·(2+1) + 1)·2 + 2 = 36. The final +2 adds one pixel on
// each side after scaling.
CGSize CPTPlotSymbol::layerSizeForScale(CGFloat scale) const {
    double blur = 0, ox = 0, oy = 0, lineWidth = 0;
    if (shadow_) {
        blur = shadow_->shadowBlurRadius();
        ox = std::fabs(shadow_->shadowOffset().width);
        oy = std::fabs(shadow_->shadowOffset().height);
    }
    if (lineStyle_)
        lineWidth = lineStyle_->lineWidth();
    return {(size_.width + 2 * (blur + ox) + lineWidth) * scale + 2,
            (size_.height + 2 * (blur + oy) + lineWidth) * scale + 2};
}

// ---- drawing

void CPTPlotSymbol::renderAsVectorInContext(gfx::Context& context, CGPoint point, CGFloat scale) const {
    // The outline is fetched before any early return, so the path cache is always filled by a
    // vector draw.
    const gfx::Path& outline = cachedSymbolPath();
    if (outline.isEmpty())
        return;
    // Cross, plus, dash and snow are only stroked, so a fill set on them is ignored. None paints
    // nothing.
    bool stroked = false, filled = false;
    switch (symbolType_) {
    case CPTPlotSymbolTypeRectangle:
    case CPTPlotSymbolTypeEllipse:
    case CPTPlotSymbolTypeDiamond:
    case CPTPlotSymbolTypeTriangle:
    case CPTPlotSymbolTypeStar:
    case CPTPlotSymbolTypePentagon:
    case CPTPlotSymbolTypeHexagon:
    case CPTPlotSymbolTypeCustom:
        stroked = filled = true;
        break;
    case CPTPlotSymbolTypeCross:
    case CPTPlotSymbolTypePlus:
    case CPTPlotSymbolTypeDash:
    case CPTPlotSymbolTypeSnow:
        stroked = true;
        break;
    case CPTPlotSymbolTypeNone:
        break;
    }
    const CPTLineStyle* style = stroked ? lineStyle_.get() : nullptr;
    const CPTFill* fill = filled ? fill_.get() : nullptr;
    if (!style && !fill)
        return;
    const double w = size_.width, h = size_.height;
    context.saveGState();
    // The anchor point of the box lies on the point, as in the cached drawing.
    context.translateCTM(point.x - (anchorPoint_.x - 0.5) * w, point.y - (anchorPoint_.y - 0.5) * h);
    // Scaling comes after the translation, so the point is in the caller's units while the outline
    // is in symbol units.
    context.scaleCTM(scale, scale);
    // The clip starts as the symbol box and is widened by blur plus offset and by a full line
    // width on each side, so the shadow and the outer half of the stroke are not cut off.
    CGRect clip(-w / 2, -h / 2, w, h);
    if (shadow_) {
        shadow_->setShadowInContext(context);
        const double blur = std::fabs(shadow_->shadowBlurRadius());
        clip = clip.insetBy(-(blur + std::fabs(shadow_->shadowOffset().width)),
                            -(blur + std::fabs(shadow_->shadowOffset().height)));
    }
    if (style) {
        const double lineWidth = std::fabs(style->lineWidth());
        clip = clip.insetBy(-lineWidth, -lineWidth);
    }
    context.clipToRect(clip);
    context.beginTransparencyLayer();
    if (fill) {
        // The fill's own save and restore removes the outline clip before stroking. Without it the
        // stroke would be clipped to the inside of the outline and lose half its width.
        context.saveGState();
        context.beginPath();
        context.addPath(outline);
        context.clip(usesEvenOddClipRule_ ? gfx::FillRule::EvenOdd : gfx::FillRule::Winding);
        // The fill covers the whole box and the outline clip shapes it. The even-odd rule decides
        // whether overlapping regions, such as in a custom path, are left as holes.
        fill->fillRect(CGRect(-w / 2, -h / 2, w, h), context);
        context.restoreGState();
    }
    // The stroke is drawn after the fill, so it sits on top of it.
    if (style) {
        style->setLineStyleInContext(context);
        context.beginPath();
        context.addPath(outline);
        style->strokePathInContext(context);
    }
    context.endTransparencyLayer();
    context.restoreGState();
}

// NaN fails scale > 0, and infinities are rejected explicitly. The size test catches outlines too
// small or too large to make a layer. Example: width −5, line width 1, scale 1 gives −5 + 1 + 2 =
// −2, which is rejected.
bool CPTPlotSymbol::drawableAtScale(CGFloat scale) const {
    const CGSize layerSize = layerSizeForScale(scale);
    return scale > 0 && std::isfinite(scale) && layerSize.width > 0 && layerSize.height > 0 &&
           std::isfinite(layerSize.width) && std::isfinite(layerSize.height);
}

// Without alignment each centre becomes point minus the anchor shift, matching
// renderAsVectorInContext. Aligned example: drawn width 22, centred anchor, x 100.3. At scale 1,
// round(89.3) + 11 = 100. At scale 2, round(178.6)/2 + 11 = 100.5, so the corner lands on a device
// pixel.
void CPTPlotSymbol::placeCentres(std::span<CGPoint> points, CGSize drawn, CGFloat scale,
                                 bool alignToPixels) const {
    // The drawing's corner is placed by the anchor, on the pixel grid when aligned, and its middle taken.
    // What every point shares is worked out once, and the loop has the rounding it needs alone: a call
    // a point that chose it each time cost a chart of 100,000 points more than the stroking of them.
    const double halfWidth = drawn.width / 2, halfHeight = drawn.height / 2;
    const double shiftX = size_.width * (anchorPoint_.x - 0.5),
                 shiftY = size_.height * (anchorPoint_.y - 0.5);
    auto place = [&](auto round) {
        for (CGPoint& point : points)
            point = {round(point.x - halfWidth - shiftX) + halfWidth,
                     round(point.y - halfHeight - shiftY) + halfHeight};
    };
    if (!alignToPixels)
        place([](double v) { return v; });
    else if (scale == 1.0)
        place([](double v) { return foundation::roundHalfAway(v); });
    else
        place([scale](double v) { return foundation::roundHalfAway(v * scale) / scale; });
}

void CPTPlotSymbol::renderInContext(gfx::Context& context, CGPoint point, CGFloat scale, bool alignToPixels) {
    // The drawing is cached for one scale only. Other property changes reach it through the
    // setters dropping it.
    if (!cachedLayer_ || cachedScale_ != scale) {
        // The layer is dropped before the drawable test, so an unusable scale leaves no stale
        // drawing and draws nothing.
        dropLayer();
        // Without a usable scale and size there is nothing to make a drawing of.
        if (!drawableAtScale(scale))
            return;
        const CGSize layerSize = layerSizeForScale(scale);
        const CGPoint anchor = anchorPoint_;
        // The anchor is forced to the centre while drawing into the layer, so the symbol sits in
        // the middle of it. The real anchor is restored right after and applied later by
        // placeCentres.
        anchorPoint_ = {0.5, 0.5};
        auto layer = std::make_unique<gfx::DrawingLayer>(context, layerSize);
        renderAsVectorInContext(layer->context(), {layerSize.width / 2, layerSize.height / 2}, scale);
        anchorPoint_ = anchor;
        cachedLayer_ = std::move(layer);
        cachedScale_ = scale;
        // Counts every rebuild of the cached drawing.
        ++cachedLayersMade_;
    }
    // The layer size is in device pixels and is divided back to user space. Example: 44×36 at
    // scale 2 becomes 22×18.
    CGSize drawn = cachedLayer_->size();
    if (scale != 1.0)
        drawn = {drawn.width / scale, drawn.height / scale};
    CGPoint centre = point;
    // A one-element span sends a single point through the same rounding as strokeAtPoints, so
    // single and batched symbols line up.
    placeCentres(std::span<CGPoint>(&centre, 1), drawn, scale, alignToPixels);
    context.drawLayerInRect(
        CGRect(centre.x - drawn.width / 2, centre.y - drawn.height / 2, drawn.width, drawn.height),
        *cachedLayer_);
}

// Only stroke-only types qualify. A shadow, a missing style, a line fill or gradient, a dash
// pattern, a square cap or a colour with alpha below 1 each force drawing symbol by symbol. With
// one joined path, overlaps are painted once, so translucent crossings would not darken as
// separate layers do. A style with no line colour passes the colour test.
bool CPTPlotSymbol::drawsAsOnePath() const {
    switch (symbolType_) {
    case CPTPlotSymbolTypeCross:
    case CPTPlotSymbolTypePlus:
    case CPTPlotSymbolTypeDash:
    case CPTPlotSymbolTypeSnow:
        break;
    default:
        return false;
    }
    const CPTLineStyle* style = lineStyle_.get();
    if (shadow_ || !style || style->lineFill() || style->lineGradient() || !style->dashPattern().empty() ||
        style->lineCap() == static_cast<CGLineCap>(gfx::LineCap::Square))
        return false;
    return !style->lineColor() || style->lineColor()->cgColor().alpha >= 1;
}

void CPTPlotSymbol::renderAtPointsInContext(gfx::Context& context, std::span<const CGPoint> points,
                                            CGFloat scale, bool alignToPixels) {
    if (!drawsAsOnePath()) {
        for (const CGPoint& point : points)
            renderInContext(context, point, scale, alignToPixels);
        return;
    }
    // placeCentres rewrites the points in place, so this overload copies the caller's const span
    // first. The rvalue overload below reuses the caller's vector instead.
    std::vector<CGPoint> centres(points.begin(), points.end());
    strokeAtPoints(context, centres, scale, alignToPixels);
}

void CPTPlotSymbol::renderAtPointsInContext(gfx::Context& context, std::vector<CGPoint>&& points,
                                            CGFloat scale, bool alignToPixels) {
    if (!drawsAsOnePath()) {
        // Falls back to the span overload, which repeats the drawsAsOnePath test before drawing
        // each point.
        renderAtPointsInContext(context, std::span<const CGPoint>(points), scale, alignToPixels);
        return;
    }
    strokeAtPoints(context, points, scale, alignToPixels);
}

void CPTPlotSymbol::strokeAtPoints(gfx::Context& context, std::span<CGPoint> points, CGFloat scale,
                                   bool alignToPixels) {
    // Reached from the overloads only after drawsAsOnePath has confirmed a line style, which the
    // dereference of lineStyle_ below relies on.
    const gfx::Path& outline = cachedSymbolPath();
    if (points.empty() || outline.isEmpty() || !drawableAtScale(scale))
        return;
    // The cached drawing's size in user space, which placing by renderInContext rounds against.
    const CGSize layerSize = layerSizeForScale(scale);
    // Uses the same drawn size as the cached drawing, so rounded centres match those
    // renderInContext would give.
    const CGSize drawn{layerSize.width / scale, layerSize.height / scale};
    context.saveGState();
    // The state a symbol's own drawing starts from, then its line style.
    context.setAlpha(1);
    context.setShouldAntialias(true);
    context.setShadow({0, 0}, 0, std::nullopt);
    context.setStrokeColor(gfx::Color::black());
    context.setLineCap(gfx::LineCap::Butt);
    context.setLineJoin(gfx::LineJoin::Miter);
    lineStyle_->setLineStyleInContext(context);
    // After this call the points hold the final centres.
    placeCentres(points, drawn, scale, alignToPixels);
    const std::span<const CGPoint> centres(points);
    // A device that paints the copies at once does; else the outlines are joined a few dozen at a time.
    if (!context.strokePathCopiesAtPoints(outline, centres)) {
        gfx::Path some;
        auto stroke = [&] {
            context.beginPath();
            context.addPath(some);
            context.strokePath();
            some.clear();
        };
        std::size_t gathered = 0;
        for (const CGPoint& centre : centres) {
            // The outline is centred on the origin, so a translation by the centre places each
            // copy.
            some.addPath(outline, gfx::AffineTransform::translation(centre.x, centre.y));
            // Example: 150 points are stroked in batches after the 64th and 128th, and the last 22
            // are stroked by the check after the loop.
            if (++gathered % kSymbolsPerStroke == 0)
                stroke();
        }
        if (!some.isEmpty())
            stroke();
    }
    context.restoreGState();
}

std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::copy() const {
    // Only settings are copied, never the cached outline or drawing, so the copy builds its own
    // caches on its first draw. Line style, fill and shadow each get copy() results.
    auto symbol = std::make_shared<CPTPlotSymbol>();
    symbol->anchorPoint_ = anchorPoint_;
    symbol->size_ = size_;
    symbol->symbolType_ = symbolType_;
    symbol->usesEvenOddClipRule_ = usesEvenOddClipRule_;
    symbol->lineStyle_ = lineStyle_ ? lineStyle_->copy() : nullptr;
    symbol->fill_ = fill_ ? fill_->copy() : nullptr;
    symbol->shadow_ = shadow_ ? shadow_->copy() : nullptr;
    symbol->customSymbolPath_ = customSymbolPath_;
    return symbol;
}

gfx::Image CPTPlotSymbol::debugQuickLookObject() const {
    // Sized as the layer at scale 1. The added anchor offset cancels the shift in
    // renderAsVectorInContext, so the symbol appears centred whatever its anchor.
    const CGSize preview = layerSizeForScale(1.0);
    return CPTQuickLookImage(
        CGRect(0, 0, preview.width, preview.height), [this](gfx::Context& context, CGFloat, CGRect rect) {
            // Centred whatever the anchor: the point given is where the anchor would put the centre.
            renderAsVectorInContext(context,
                                    {rect.midX() + (anchorPoint_.x - 0.5) * size_.width,
                                     rect.midY() + (anchorPoint_.y - 0.5) * size_.height},
                                    1.0);
        });
}

// ---- archiving

void CPTPlotSymbol::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    encodeCPTPoint(coder, anchorPoint_, "CPTPlotSymbol.anchorPoint");
    encodeCPTSize(coder, size_, "CPTPlotSymbol.size");
    coder.encodeInteger(symbolType_, "CPTPlotSymbol.symbolType");
    // Optional members are written only when set. The decoder reads an absent key as a missing
    // value.
    if (lineStyle_)
        lineStyle_->encodeForKey(coder, "CPTPlotSymbol.lineStyle");
    if (fill_)
        fill_->encodeForKey(coder, "CPTPlotSymbol.fill");
    if (shadow_)
        shadow_->encodeForKey(coder, "CPTPlotSymbol.shadow");
    if (customSymbolPath_)
        encodeCGPath(coder, *customSymbolPath_, "CPTPlotSymbol.customSymbolPath");
    coder.encodeBool(usesEvenOddClipRule_, "CPTPlotSymbol.usesEvenOddClipRule");
}

std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::plotSymbolWithCoder(foundation::KeyedUnarchiver& coder) {
    // Fields are assigned directly, bypassing the setters, so the fresh symbol starts with no
    // caches. Any decode failure recorded by the coder makes the whole result null.
    auto symbol = std::make_shared<CPTPlotSymbol>();
    symbol->anchorPoint_ = decodeCPTPointForKey(coder, "CPTPlotSymbol.anchorPoint");
    symbol->size_ = decodeCPTSizeForKey(coder, "CPTPlotSymbol.size");
    symbol->symbolType_ =
        static_cast<CPTPlotSymbolType>(coder.decodeIntegerForKey("CPTPlotSymbol.symbolType"));
    symbol->lineStyle_ = CPTLineStyle::decodeForKey(coder, "CPTPlotSymbol.lineStyle");
    symbol->fill_ = CPTFill::decodeForKey(coder, "CPTPlotSymbol.fill");
    if (auto shadow = CPTShadow::decodeForKey(coder, "CPTPlotSymbol.shadow"))
        symbol->shadow_ = shadow->copy();
    // The custom path is decoded only when its key with the .count suffix is present.
    if (coder.containsValueForKey("CPTPlotSymbol.customSymbolPath.count"))
        symbol->customSymbolPath_ = newCGPathDecodeForKey(coder, "CPTPlotSymbol.customSymbolPath");
    symbol->usesEvenOddClipRule_ = coder.decodeBoolForKey("CPTPlotSymbol.usesEvenOddClipRule");
    return coder.failed() ? nullptr : symbol;
}

void CPTPlotSymbol::encodeForKey(foundation::KeyedArchiver& coder, std::string_view key) const {
    // Encoding and decoding use the same className(), so decodeForKey accepts only objects
    // archived under this class name.
    CPTEncodeObject(coder, *this, className(), key);
}

std::shared_ptr<CPTPlotSymbol> CPTPlotSymbol::decodeForKey(foundation::KeyedUnarchiver& coder,
                                                           std::string_view key) {
    return CPTDecodeObject(coder, key, {className()}, plotSymbolWithCoder);
}
