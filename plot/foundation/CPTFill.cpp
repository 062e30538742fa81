// Fills: the three sources painting rectangles and paths, copies and archives.
#include "plot/foundation/CPTFill.h"

#include "plot/foundation/CPTArchiving.h"
#include "plot/foundation/CPTDrawingUtilities.h"

std::shared_ptr<CPTFill> CPTFill::fillWithColor(std::shared_ptr<CPTColor> color) {
    // Each factory sets only the member for its kind; the other two stay null, and every method
    // below switches on kind_.
    std::shared_ptr<CPTFill> fill(new CPTFill(Kind::Color));
    fill->color_ = std::move(color);
    return fill;
}

std::shared_ptr<CPTFill> CPTFill::fillWithGradient(std::shared_ptr<CPTGradient> gradient) {
    std::shared_ptr<CPTFill> fill(new CPTFill(Kind::Gradient));
    fill->gradient_ = std::move(gradient);
    return fill;
}

std::shared_ptr<CPTFill> CPTFill::fillWithImage(std::shared_ptr<CPTImage> image) {
    std::shared_ptr<CPTFill> fill(new CPTFill(Kind::Image));
    fill->image_ = std::move(image);
    return fill;
}

// The archive name depends on the kind, e.g. a gradient fill is archived as "_CPTFillGradient";
// the fallback is reached only for a kind_ value outside the three cases.
const char* CPTFill::className() const {
    switch (kind_) {
    case Kind::Color:
        return "_CPTFillColor";
    case Kind::Gradient:
        return "_CPTFillGradient";
    case Kind::Image:
        return "_CPTFillImage";
    }
    return "CPTFill";
}

void CPTFill::fillRect(CGRect rect, gfx::Context& context) const {
    switch (kind_) {
    case Kind::Color:
        // A colour fill without a colour draws nothing.
        if (!color_)
            return;
        // Saving and restoring keeps the fill colour from leaking into the caller's state.
        context.saveGState();
        context.setFillColor(color_->cgColor());
        context.fillRect(rect);
        context.restoreGState();
        return;
    case Kind::Gradient:
        if (gradient_)
            gradient_->fillRect(rect, context);
        return;
    case Kind::Image:
        if (image_)
            image_->drawInRect(rect, context);
        return;
    }
}

void CPTFill::fillPathInContext(gfx::Context& context) const {
    switch (kind_) {
    case Kind::Color:
        // The branches without a source call beginPath, dropping the current path just as a fill
        // would have consumed it.
        if (!color_) {
            context.beginPath();
            return;
        }
        context.saveGState();
        context.setFillColor(color_->cgColor());
        // Fills with the nonzero winding rule.
        context.fillPath(gfx::FillRule::Winding);
        context.restoreGState();
        return;
    case Kind::Gradient:
        if (gradient_)
            gradient_->fillPathInContext(context);
        else
            context.beginPath();
        return;
    case Kind::Image: {
        // An empty path has no bounding box to draw the image into.
        if (!image_ || context.isPathEmpty()) {
            context.beginPath();
            return;
        }
        context.saveGState();
        // The image is stretched over the path's bounding box and cut to the path by the clip; the
        // bounds are read before clipping.
        const CGRect bounds = context.pathBoundingBox();
        context.clip(gfx::FillRule::Winding);
        image_->drawInRect(bounds, context);
        context.restoreGState();
        return;
    }
    }
}

// True only when the source is present and reports itself opaque; a missing source gives false.
bool CPTFill::isOpaque() const {
    switch (kind_) {
    case Kind::Color:
        return color_ && color_->isOpaque();
    case Kind::Gradient:
        return gradient_ && gradient_->isOpaque();
    case Kind::Image:
        return image_ && image_->isOpaque();
    }
    return false;
}

// Only a colour fill has a single colour to report; the other kinds answer none.
std::optional<gfx::Color> CPTFill::cgColor() const {
    if (kind_ == Kind::Color && color_)
        return color_->cgColor();
    return std::nullopt;
}

// Each non-null source is copied, so the new fill shares no source object with this one.
std::shared_ptr<CPTFill> CPTFill::copy() const {
    std::shared_ptr<CPTFill> fill(new CPTFill(kind_));
    fill->color_ = color_ ? color_->copy() : nullptr;
    fill->gradient_ = gradient_ ? gradient_->copy() : nullptr;
    fill->image_ = image_ ? image_->copy() : nullptr;
    return fill;
}

gfx::Image CPTFill::debugQuickLookObject() const {
    return CPTQuickLookImage(CGRect(0, 0, 100, 100), [this](gfx::Context& context, CGFloat, CGRect rect) {
        fillRect(rect, context);
    });
}

// ---- archiving

void CPTFill::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    // Writes only the key for its own kind; a missing source writes nothing.
    switch (kind_) {
    case Kind::Color:
        if (color_)
            color_->encodeForKey(coder, "_CPTFillColor.fillColor");
        return;
    case Kind::Gradient:
        if (gradient_)
            gradient_->encodeForKey(coder, "_CPTFillGradient.fillGradient");
        return;
    case Kind::Image:
        if (image_)
            image_->encodeForKey(coder, "_CPTFillImage.fillImage");
        return;
    }
}

std::shared_ptr<CPTFill> CPTFill::fillWithCoder(foundation::KeyedUnarchiver& coder) {
    std::shared_ptr<CPTFill> fill;
    // Tries colour, then gradient, then image; the first key that decodes decides the kind, and an
    // archive with none of them leaves the fill null.
    if (auto color = CPTColor::decodeForKey(coder, "_CPTFillColor.fillColor"))
        fill = fillWithColor(std::move(color));
    else if (auto gradient = CPTGradient::decodeForKey(coder, "_CPTFillGradient.fillGradient"))
        fill = fillWithGradient(std::move(gradient));
    else if (auto image = CPTImage::decodeForKey(coder, "_CPTFillImage.fillImage"))
        fill = fillWithImage(std::move(image));
    // Any failure met while trying the keys gives nothing, even when a fill was made.
    return coder.failed() ? nullptr : fill;
}

void CPTFill::encodeForKey(foundation::KeyedArchiver& coder, std::string_view key) const {
    CPTEncodeObject(coder, *this, classForCoder(), key);
}

std::shared_ptr<CPTFill> CPTFill::decodeForKey(foundation::KeyedUnarchiver& coder, std::string_view key) {
    // Accepts only the name that classForCoder() gives, the same one encodeForKey writes under.
    return CPTDecodeObject(coder, key, {classForCoder()}, fillWithCoder);
}
