// Line caps: outlines by type, drawing turned to the line's direction, copies and archives.
#include "plot/foundation/CPTLineCap.h"

#include "plot/foundation/CPTArchiving.h"
#include "plot/foundation/CPTDrawingUtilities.h"
#include "plot/foundation/CPTShapeOutlines.h"

#include <cmath>
#include <numbers>

// The cap starts with a fresh default line style from CPTLineStyle::lineStyle, so stroked types
// draw with it until the style is replaced.
CPTLineCap::CPTLineCap() : lineStyle_(CPTLineStyle::lineStyle()) {}

// Every named factory below goes through here, setting the type with the setter so the outline is
// built only on first use.
std::shared_ptr<CPTLineCap> CPTLineCap::ofType(CPTLineCapType type) {
    auto cap = std::make_shared<CPTLineCap>();
    cap->setLineCapType(type);
    return cap;
}

std::shared_ptr<CPTLineCap> CPTLineCap::lineCap() {
    return ofType(CPTLineCapTypeNone);
}
std::shared_ptr<CPTLineCap> CPTLineCap::openArrowPlotLineCap() {
    return ofType(CPTLineCapTypeOpenArrow);
}
std::shared_ptr<CPTLineCap> CPTLineCap::solidArrowPlotLineCap() {
    return ofType(CPTLineCapTypeSolidArrow);
}
std::shared_ptr<CPTLineCap> CPTLineCap::sweptArrowPlotLineCap() {
    return ofType(CPTLineCapTypeSweptArrow);
}
std::shared_ptr<CPTLineCap> CPTLineCap::rectanglePlotLineCap() {
    return ofType(CPTLineCapTypeRectangle);
}
std::shared_ptr<CPTLineCap> CPTLineCap::ellipsePlotLineCap() {
    return ofType(CPTLineCapTypeEllipse);
}
std::shared_ptr<CPTLineCap> CPTLineCap::diamondPlotLineCap() {
    return ofType(CPTLineCapTypeDiamond);
}
std::shared_ptr<CPTLineCap> CPTLineCap::pentagonPlotLineCap() {
    return ofType(CPTLineCapTypePentagon);
}
std::shared_ptr<CPTLineCap> CPTLineCap::hexagonPlotLineCap() {
    return ofType(CPTLineCapTypeHexagon);
}
std::shared_ptr<CPTLineCap> CPTLineCap::barPlotLineCap() {
    return ofType(CPTLineCapTypeBar);
}
std::shared_ptr<CPTLineCap> CPTLineCap::crossPlotLineCap() {
    return ofType(CPTLineCapTypeCross);
}
std::shared_ptr<CPTLineCap> CPTLineCap::snowPlotLineCap() {
    return ofType(CPTLineCapTypeSnow);
}

// The path is stored as given and handed, with the cap's size, to cptShapes::custom when the
// outline is built.
std::shared_ptr<CPTLineCap> CPTLineCap::customLineCapWithPath(const gfx::Path& path) {
    auto cap = ofType(CPTLineCapTypeCustom);
    cap->setCustomLineCapPath(path);
    return cap;
}

// Each setter compares first, so assigning an unchanged value keeps the cached outline. Any real
// change drops it, and the next draw rebuilds it from the current type, size and custom path.
void CPTLineCap::setLineCapType(CPTLineCapType type) {
    if (type == lineCapType_)
        return;
    lineCapType_ = type;
    cachedLineCapPath_.reset();
}

void CPTLineCap::setSize(CGSize size) {
    if (size == size_)
        return;
    size_ = size;
    cachedLineCapPath_.reset();
}

// Passing nothing clears the custom path, and a later outline is then built from an empty
// optional.
void CPTLineCap::setCustomLineCapPath(std::optional<gfx::Path> path) {
    if (path == customLineCapPath_)
        return;
    customLineCapPath_ = std::move(path);
    cachedLineCapPath_.reset();
}

// Builds the outline lazily on first use and keeps it until a setter clears it. The returned
// reference stays valid only until the next change of type, size or custom path.
const gfx::Path& CPTLineCap::cachedLineCapPath() const {
    if (!cachedLineCapPath_)
        cachedLineCapPath_ = newLineCapPath();
    return *cachedLineCapPath_;
}

gfx::Path CPTLineCap::newLineCapPath() const {
    const CGSize s = size_;
    switch (lineCapType_) {
    // The open arrow is two open segments, not a closed shape: the tip is at the origin and each
    // wing sits half the width to the side and half the height back. For size 10×6 the points are
    // (-5,-3), (0,0) and (5,-3).
    case CPTLineCapTypeOpenArrow: {
        gfx::Path path;
        path.addLines({{-s.width / 2, -s.height / 2}, {0, 0}, {s.width / 2, -s.height / 2}});
        return path;
    }
    case CPTLineCapTypeSolidArrow:
        return cptShapes::polygon(s, {{-1, -1}, {0, 0}, {1, -1}});
    case CPTLineCapTypeSweptArrow:
        // The notch sits 0.375 of the full height behind the tip: 0.75 of the half height.
        return cptShapes::polygon(s, {{-1, -1}, {0, 0}, {1, -1}, {0, -0.75}});
    case CPTLineCapTypeRectangle:
        return cptShapes::rectangle(s);
    case CPTLineCapTypeEllipse:
        return cptShapes::ellipse(s);
    case CPTLineCapTypeDiamond:
        return cptShapes::diamond(s);
    case CPTLineCapTypePentagon:
        return cptShapes::pentagon(s);
    case CPTLineCapTypeHexagon:
        return cptShapes::hexagon(s);
    case CPTLineCapTypeBar:
        return cptShapes::segments(s, {{1, 0}, {-1, 0}});
    case CPTLineCapTypeCross:
        return cptShapes::cross(s);
    case CPTLineCapTypeSnow:
        return cptShapes::snow(s);
    case CPTLineCapTypeCustom:
        return cptShapes::custom(s, customLineCapPath_);
    // No cap, and any value the switch does not list, yields an empty path, which
    // renderAsVectorInContext treats as nothing to draw.
    case CPTLineCapTypeNone:
        break;
    }
    return {};
}

void CPTLineCap::renderAsVectorInContext(gfx::Context& context, CGPoint point, CGPoint direction) const {
    const gfx::Path& outline = cachedLineCapPath();
    if (outline.isEmpty())
        return;
    // Closed shapes are both filled and stroked. The open arrow, bar, cross and snow are line-only
    // and are never filled.
    bool stroked = false, filled = false;
    switch (lineCapType_) {
    case CPTLineCapTypeSolidArrow:
    case CPTLineCapTypeSweptArrow:
    case CPTLineCapTypeRectangle:
    case CPTLineCapTypeEllipse:
    case CPTLineCapTypeDiamond:
    case CPTLineCapTypePentagon:
    case CPTLineCapTypeHexagon:
    case CPTLineCapTypeCustom:
        stroked = filled = true;
        break;
    case CPTLineCapTypeOpenArrow:
    case CPTLineCapTypeBar:
    case CPTLineCapTypeCross:
    case CPTLineCapTypeSnow:
        stroked = true;
        break;
    case CPTLineCapTypeNone:
        break;
    }
    const CPTLineStyle* style = stroked ? lineStyle_.get() : nullptr;
    const CPTFill* fill = filled ? fill_.get() : nullptr;
    // Nothing is drawn when a stroked type has no line style and, for filled types, no fill
    // either.
    if (!style && !fill)
        return;
    // The outer save and restore undo the translate, the rotation and the stroke settings, so the
    // caller's context is unchanged afterwards.
    context.saveGState();
    context.translateCTM(point.x, point.y);
    // The outlines point along +y, so the turn is the direction's angle less a quarter turn. For
    // direction (1,0) the angle is 0 and the rotation of −π/2 takes +y onto +x. For (0,1) the
    // rotation is 0.
    context.rotateCTM(std::atan2(direction.y, direction.x) - std::numbers::pi / 2);
    if (fill) {
        context.saveGState();
        context.beginPath();
        context.addPath(outline);
        // The fill is clipped to the outline and then painted over the cap's whole size box
        // centred on the point. The even-odd rule lets outlines with inner loops leave holes. The
        // inner save and restore drop the clip before stroking.
        context.clip(usesEvenOddClipRule_ ? gfx::FillRule::EvenOdd : gfx::FillRule::Winding);
        fill->fillRect(CGRect(-size_.width / 2, -size_.height / 2, size_.width, size_.height), context);
        context.restoreGState();
    }
    if (style) {
        style->setLineStyleInContext(context);
        context.beginPath();
        context.addPath(outline);
        style->strokePathInContext(context);
    }
    context.restoreGState();
}

// The line style and the fill are duplicated through their own copy methods. The cached outline is
// not carried over and is rebuilt on the first draw.
std::shared_ptr<CPTLineCap> CPTLineCap::copy() const {
    auto cap = std::make_shared<CPTLineCap>();
    cap->size_ = size_;
    cap->lineCapType_ = lineCapType_;
    cap->usesEvenOddClipRule_ = usesEvenOddClipRule_;
    cap->lineStyle_ = lineStyle_ ? lineStyle_->copy() : nullptr;
    cap->fill_ = fill_ ? fill_->copy() : nullptr;
    cap->customLineCapPath_ = customLineCapPath_;
    return cap;
}

// Renders into an image of the cap's size, with the cap at the centre pointing right.
gfx::Image CPTLineCap::debugQuickLookObject() const {
    return CPTQuickLookImage(CGRect(0, 0, size_.width, size_.height),
                             [this](gfx::Context& context, CGFloat, CGRect rect) {
                                 renderAsVectorInContext(context, {rect.midX(), rect.midY()}, {1, 0});
                             });
}

// ---- archiving

void CPTLineCap::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    // The line style, fill and custom path are written only when present, so otherwise their keys
    // are absent from the archive.
    encodeCPTSize(coder, size_, "CPTLineCap.size");
    coder.encodeInteger(lineCapType_, "CPTLineCap.lineCapType");
    if (lineStyle_)
        lineStyle_->encodeForKey(coder, "CPTLineCap.lineStyle");
    if (fill_)
        fill_->encodeForKey(coder, "CPTLineCap.fill");
    if (customLineCapPath_)
        encodeCGPath(coder, *customLineCapPath_, "CPTLineCap.customLineCapPath");
    coder.encodeBool(usesEvenOddClipRule_, "CPTLineCap.usesEvenOddClipRule");
}

// A cap archived without a line style comes back without one and so draws no stroke. The custom
// path is read only when its count key exists. Any decoding failure yields nullptr rather than a
// partly read cap.
std::shared_ptr<CPTLineCap> CPTLineCap::lineCapWithCoder(foundation::KeyedUnarchiver& coder) {
    auto cap = std::make_shared<CPTLineCap>();
    cap->size_ = decodeCPTSizeForKey(coder, "CPTLineCap.size");
    cap->lineCapType_ = static_cast<CPTLineCapType>(coder.decodeIntegerForKey("CPTLineCap.lineCapType"));
    cap->lineStyle_ = CPTLineStyle::decodeForKey(coder, "CPTLineCap.lineStyle");
    cap->fill_ = CPTFill::decodeForKey(coder, "CPTLineCap.fill");
    if (coder.containsValueForKey("CPTLineCap.customLineCapPath.count"))
        cap->customLineCapPath_ = newCGPathDecodeForKey(coder, "CPTLineCap.customLineCapPath");
    cap->usesEvenOddClipRule_ = coder.decodeBoolForKey("CPTLineCap.usesEvenOddClipRule");
    return coder.failed() ? nullptr : cap;
}

void CPTLineCap::encodeForKey(foundation::KeyedArchiver& coder, std::string_view key) const {
    CPTEncodeObject(coder, *this, className(), key);
}

std::shared_ptr<CPTLineCap> CPTLineCap::decodeForKey(foundation::KeyedUnarchiver& coder,
                                                     std::string_view key) {
    // Only the CPTLineCap class name is accepted for the object stored under key.
    return CPTDecodeObject(coder, key, {className()}, lineCapWithCoder);
}
