// Line styles: applying the stroke parameters, the three ways of stroking, copies and archives.
#include "plot/foundation/CPTLineStyle.h"

#include "plot/foundation/CPTArchiving.h"
#include "plot/foundation/CPTDrawingUtilities.h"

#include <cmath>

namespace {
// A bound on the strokes of one gradient line: a huge device scale would otherwise narrow it by
// almost nothing each time.
constexpr int kMaxGradientStrokes = 4096;
} // namespace

// Every other field takes its in-class default. Only the colour needs an object, which is black.
CPTLineStyle::CPTLineStyle() : lineColor_(CPTColor::blackColor()) {}

std::shared_ptr<CPTLineStyle> CPTLineStyle::lineStyle() {
    return std::make_shared<CPTLineStyle>();
}

std::shared_ptr<CPTMutableLineStyle> CPTMutableLineStyle::lineStyle() {
    return std::make_shared<CPTMutableLineStyle>();
}

// Copies shallowly: the colour, fill and gradient pointers are shared with other, and the dash
// vector is copied. The caller creates the receiver, which is how copy and mutableCopy return
// their class whatever the source's class.
void CPTLineStyle::copyFieldsFrom(const CPTLineStyle& other) {
    lineCap_ = other.lineCap_;
    lineJoin_ = other.lineJoin_;
    miterLimit_ = other.miterLimit_;
    lineWidth_ = other.lineWidth_;
    dashPattern_ = other.dashPattern_;
    patternPhase_ = other.patternPhase_;
    lineColor_ = other.lineColor_;
    lineFill_ = other.lineFill_;
    lineGradient_ = other.lineGradient_;
}

std::shared_ptr<CPTLineStyle> CPTLineStyle::lineStyleWithStyle(const CPTLineStyle& style) {
    return style.copy();
}

std::shared_ptr<CPTMutableLineStyle> CPTMutableLineStyle::lineStyleWithStyle(const CPTLineStyle& style) {
    return style.mutableCopy();
}

std::shared_ptr<CPTLineStyle> CPTLineStyle::copy() const {
    auto style = std::make_shared<CPTLineStyle>();
    style->copyFieldsFrom(*this);
    return style;
}

std::shared_ptr<CPTMutableLineStyle> CPTLineStyle::mutableCopy() const {
    auto style = std::make_shared<CPTMutableLineStyle>();
    style->copyFieldsFrom(*this);
    return style;
}

void CPTLineStyle::setLineStyleInContext(gfx::Context& context) const {
    // Numbers the platform does not know leave the context's own setting.
    if (lineCap_ >= 0 && lineCap_ <= 2)
        context.setLineCap(static_cast<gfx::LineCap>(lineCap_));
    if (lineJoin_ >= 0 && lineJoin_ <= 2)
        context.setLineJoin(static_cast<gfx::LineJoin>(lineJoin_));
    context.setMiterLimit(miterLimit_);
    context.setLineWidth(lineWidth_);
    // An empty pattern explicitly resets the dash, so dashes applied to the same context by an
    // earlier style do not carry into a solid one.
    if (!dashPattern_.empty())
        context.setLineDash(patternPhase_, dashPattern_);
    else
        context.setLineDash(0, {});
    if (lineColor_)
        context.setStrokeColor(lineColor_->cgColor());
}

void CPTLineStyle::strokePathInContext(gfx::Context& context) const {
    // The gradient takes precedence over the fill, and the fill over the plain colour, when more
    // than one is set.
    if (lineGradient_) {
        strokePathWithGradient(lineGradient_.get(), context);
        return;
    }
    if (lineFill_) {
        // Replacing the path with its stroked outline turns the stroke's area into a fillable
        // shape, so the fill paints exactly where the line would be.
        context.replacePathWithStrokedPath();
        lineFill_->fillPathInContext(context);
        return;
    }
    context.strokePath();
}

void CPTLineStyle::strokeRect(CGRect rect, gfx::Context& context) const {
    // The gradient and fill branches work on the current path, so the rectangle is first made the
    // only path. The plain branch strokes the rectangle directly.
    if (lineGradient_) {
        context.beginPath();
        context.addRect(rect);
        strokePathWithGradient(lineGradient_.get(), context);
        return;
    }
    if (lineFill_) {
        context.beginPath();
        context.addRect(rect);
        context.replacePathWithStrokedPath();
        lineFill_->fillPathInContext(context);
        return;
    }
    context.strokeRect(rect);
}

void CPTLineStyle::strokePathWithGradient(const CPTGradient* gradient, gfx::Context& context) const {
    if (!gradient)
        return;
    // The device height of a unit square gives device pixels per user unit. For a 2× context it is
    // 2.
    const double scale = context.convertRectToDeviceSpace(CGRect(0, 0, 1, 1)).height();
    const double width = lineWidth_;
    // The path is copied and then cleared because each stroke consumes the current path, and every
    // pass adds the copy back. The path is cleared even when the width is not positive, in which
    // case nothing is drawn.
    const gfx::Path path = context.copyPath();
    context.beginPath();
    if (!(width > 0))
        return;
    // Without a usable device scale there is no pixel to narrow by: one full-width stroke.
    const bool narrowing = std::isfinite(scale) && scale != 0;
    // The step is two device pixels in user units, one off each side. Width 4 at scale 2 gives
    // step 1 and strokes of widths 4, 3, 2 and 1 at gradient positions 0, 0.25, 0.5 and 0.75. The
    // next width, 0, ends the loop.
    const double step = narrowing ? 2 / std::fabs(scale) : 0;
    double w = width;
    for (int stroke = 0; stroke < kMaxGradientStrokes; ++stroke) {
        context.setLineWidth(w);
        context.setStrokeColor(gradient->newColorAtPosition(1 - w / width));
        context.addPath(path);
        context.strokePath();
        const double next = w - step;
        // The check next == w catches a step too small to change w in floating point, which would
        // otherwise repeat the same stroke up to the stroke limit.
        if (!narrowing || !(next > 0) || next == w)
            break;
        w = next;
    }
}

bool CPTLineStyle::isOpaque() const {
    // A dash pattern with more than one length leaves gaps, so such a line is reported as not
    // opaque whatever its paint.
    if (dashPattern_.size() > 1)
        return false;
    if (lineGradient_)
        return lineGradient_->isOpaque();
    if (lineFill_)
        return lineFill_->isOpaque();
    if (lineColor_)
        return lineColor_->isOpaque();
    return false;
}

gfx::Image CPTLineStyle::debugQuickLookObject() const {
    // Strokes a 100×100 rect, aligned the way CPTRectAlignedForLineStyle aligns it for this style.
    return CPTQuickLookImage(CGRect(0, 0, 100, 100), [this](gfx::Context& context, CGFloat, CGRect rect) {
        const CGRect aligned = CPTRectAlignedForLineStyle(context, this, rect);
        setLineStyleInContext(context);
        strokeRect(aligned, context);
    });
}

CGRect CPTRectAlignedForLineStyle(const gfx::Context& context, const CPTLineStyle* lineStyle, CGRect rect) {
    if (lineStyle && rect.size.height != 0) {
        const double deviceHeight = context.convertRectToDeviceSpace(rect).height();
        const double width = lineStyle->lineWidth();
        // In a 2× context, widths of 1 or 2 align the rect's edges to pixel edges, while 1.5 or
        // 0.5 fall through to centre alignment. The zero-height check guards the division.
        if (deviceHeight / rect.height() != 1.0 && width > 0 && width == std::round(width))
            return CPTRectAlignedToPixelEdge(context, rect);
    }
    return CPTRectAlignedToPixelCenter(context, rect);
}

// ---- archiving

void CPTLineStyle::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    coder.encodeInt32(lineCap_, "CPTLineStyle.lineCap");
    coder.encodeInt32(lineJoin_, "CPTLineStyle.lineJoin");
    encodeCGFloat(coder, miterLimit_, "CPTLineStyle.miterLimit");
    encodeCGFloat(coder, lineWidth_, "CPTLineStyle.lineWidth");
    // The dash key is written only for a non-empty pattern, and decodeFields reads its absence as
    // a solid line.
    if (!dashPattern_.empty()) {
        foundation::Value::Array lengths;
        for (CGFloat length : dashPattern_)
            lengths.emplace_back(length);
        coder.encodeValue(foundation::Value(std::move(lengths)), "CPTLineStyle.dashPattern");
    }
    encodeCGFloat(coder, patternPhase_, "CPTLineStyle.patternPhase");
    if (lineColor_)
        lineColor_->encodeForKey(coder, "CPTLineStyle.lineColor");
    if (lineFill_)
        lineFill_->encodeForKey(coder, "CPTLineStyle.lineFill");
    if (lineGradient_)
        lineGradient_->encodeForKey(coder, "CPTLineStyle.lineGradient");
}

bool CPTLineStyle::decodeFields(foundation::KeyedUnarchiver& coder) {
    lineCap_ = coder.decodeInt32ForKey("CPTLineStyle.lineCap");
    lineJoin_ = coder.decodeInt32ForKey("CPTLineStyle.lineJoin");
    miterLimit_ = decodeCGFloatForKey(coder, "CPTLineStyle.miterLimit");
    lineWidth_ = decodeCGFloatForKey(coder, "CPTLineStyle.lineWidth");
    // The old pattern is cleared first, so a decode never keeps stale dashes.
    dashPattern_.clear();
    const foundation::Value dashes = coder.decodeValueForKey("CPTLineStyle.dashPattern");
    if (!dashes.isNull()) {
        // Anything other than an array of numbers fails the whole decode, and lineStyleWithCoder
        // then returns nothing, so a partial pattern is never used.
        if (dashes.kind() != foundation::Value::Kind::Array) {
            coder.failWithError("\"CPTLineStyle.dashPattern\" is not an array of numbers.");
            return false;
        }
        for (const foundation::Value& length : dashes.array()) {
            if (!length.isNumber()) {
                coder.failWithError("\"CPTLineStyle.dashPattern\" is not an array of numbers.");
                return false;
            }
            dashPattern_.push_back(length.toDouble());
        }
    }
    patternPhase_ = decodeCGFloatForKey(coder, "CPTLineStyle.patternPhase");
    lineColor_ = CPTColor::decodeForKey(coder, "CPTLineStyle.lineColor");
    lineFill_ = CPTFill::decodeForKey(coder, "CPTLineStyle.lineFill");
    lineGradient_ = CPTGradient::decodeForKey(coder, "CPTLineStyle.lineGradient");
    // A failure raised while decoding the colour, fill or gradient also makes this false.
    return !coder.failed();
}

std::shared_ptr<CPTLineStyle> CPTLineStyle::lineStyleWithCoder(foundation::KeyedUnarchiver& coder) {
    std::shared_ptr<CPTLineStyle> style;
    // The archived class name picks the class, so a mutable style comes back mutable.
    if (coder.className() == "CPTMutableLineStyle")
        style = std::make_shared<CPTMutableLineStyle>();
    else
        style = std::make_shared<CPTLineStyle>();
    return style->decodeFields(coder) ? style : nullptr;
}

void CPTLineStyle::encodeForKey(foundation::KeyedArchiver& coder, std::string_view key) const {
    CPTEncodeObject(coder, *this, className(), key);
}

std::shared_ptr<CPTLineStyle> CPTLineStyle::decodeForKey(foundation::KeyedUnarchiver& coder,
                                                         std::string_view key) {
    // Both class names are accepted under key, and lineStyleWithCoder picks the class from them.
    return CPTDecodeObject(coder, key, {"CPTLineStyle", "CPTMutableLineStyle"}, lineStyleWithCoder);
}
