// Images: loading with the screen-scale variant, whole, tiled and nine-part drawing, equality, archives.
#include "plot/foundation/CPTImage.h"

#include "platform/graphics/Screen.h"
#include "plot/foundation/CPTArchiving.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool endsWithPNG(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// The whole part of a scale in decimal digits, whatever its size.
std::string wholeDigits(double scale) {
    char text[400];
    // The buffer is large enough for the whole part of any finite double printed with "%.0f",
    // which can run past 300 digits. For example, a scale of 2.7 is floored to 2 and gives "2".
    std::snprintf(text, sizeof text, "%.0f", std::floor(scale));
    return text;
}

// The test is exact, so any nonzero inset, even a negative one, sends drawInRect down the
// nine-part path instead of drawing the image whole.
bool allZero(const CPTEdgeInsets& i) {
    return i.top == 0 && i.left == 0 && i.bottom == 0 && i.right == 0;
}

// Two null images count as equal and a null against a non-null does not. A shared bitmap matches
// at once. Otherwise the sizes must agree and then every pixel is compared.
bool sameBitmap(const gfx::Image& a, const gfx::Image& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.sameBitmap(b))
        return true;
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
        return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// Turns user space upside down within `rect`, so that a bitmap whose first row goes to the smallest y
// shows upright in a y-up space.
void flipWithin(gfx::Context& context, const CGRect& rect) {
    // This maps y to (2·y0 + h) − y, so the rectangle maps onto itself mirrored. With y0 = 10 and
    // h = 20, y = 10 goes to 30 and y = 30 goes to 10.
    context.translateCTM(0, 2 * rect.origin.y + rect.size.height);
    context.scaleCTM(1, -1);
}

} // namespace

CPTImage::CPTImage() = default;

// lastDrawnScale_ starts at the given scale. A first drawInRect at that device scale therefore
// keeps this bitmap instead of rebuilding it from the native image.
CPTImage::CPTImage(const gfx::Image& image, CGFloat scale)
    : image_(image), scale_(scale), lastDrawnScale_(scale) {}

std::shared_ptr<CPTImage> CPTImage::imageWithCGImage(const gfx::Image& image, CGFloat scale) {
    return std::make_shared<CPTImage>(image, scale);
}

std::shared_ptr<CPTImage> CPTImage::imageWithNativeImage(const gfx::Image& nativeImage) {
    // The object starts with no bitmap and with the native image's scale, or 0 for a null native
    // image. setNativeImage then clears the bitmap, so drawInRect later derives it from the native
    // image.
    auto image = std::make_shared<CPTImage>(gfx::Image(), nativeImage.isNull() ? 0.0 : nativeImage.scale());
    image->setNativeImage(nativeImage);
    image->setEdgeInsets({});
    return image;
}

std::shared_ptr<CPTImage> CPTImage::imageWithContentsOfFile(const std::string& path) {
    // A file that fails to load still gives an object, one wrapping a null native image, not
    // nullptr.
    auto native = gfx::Image::loadPNG(path, gfx::largestScreenScale());
    return imageWithNativeImage(native ? *native : gfx::Image());
}

std::shared_ptr<CPTImage> CPTImage::imageNamed(const std::string& name) {
    // ".png" is added only when the last path component has no dot. "icons/app" and "v1.2/app"
    // both get it, while "app.jpg" is kept as it is.
    std::string path = gfx::resourcesFolder() + "/" + name;
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        path += ".png";
    return imageWithContentsOfFile(path);
}

std::shared_ptr<CPTImage> CPTImage::imageForPNGFile(const std::string& path) {
    const double largest = std::fmax(gfx::largestScreenScale(), 1.0);
    double scale = 1.0;
    std::optional<std::vector<std::uint8_t>> data;
    if (largest > 1.0 && endsWithPNG(path)) {
        const std::string variant = path.substr(0, path.size() - 4) + "@" + wholeDigits(largest) + "x.png";
        data = readFile(variant);
        if (data)
            scale = largest;
    }
    if (!data)
        data = readFile(path);
    if (!data)
        return nullptr;
    auto bitmap = gfx::Image::fromPNGData(*data, scale);
    if (!bitmap)
        return nullptr;
    return imageWithCGImage(*bitmap, scale);
}

gfx::Image CPTImage::nativeImage() const {
    // The native image is built lazily from the bitmap at scale_ and cached. This happens only
    // when scale_ is positive; otherwise the cached value, possibly null, is returned.
    if (nativeImage_.isNull() && !image_.isNull() && scale_ > 0)
        nativeImage_ = image_.withScale(scale_);
    return nativeImage_;
}

void CPTImage::setNativeImage(const gfx::Image& nativeImage) {
    // Passing the same bitmap at the same scale does nothing, which keeps the derived bitmap. Any
    // other value replaces the native image and empties the bitmap, so the next draw re-derives
    // it.
    if (nativeImage.sameBitmap(nativeImage_) && nativeImage.scale() == nativeImage_.scale())
        return;
    nativeImage_ = nativeImage;
    setImage(gfx::Image());
}

void CPTImage::setEdgeInsets(CPTEdgeInsets insets) {
    // Changing the insets empties the slices, so the next nine-part draw cuts them again.
    if (CPTInsetsEqual(insets, edgeInsets_))
        return;
    edgeInsets_ = insets;
    setSlices({});
}

// ---- drawing

void CPTImage::drawImage(const gfx::Image& image, gfx::Context& context, CGRect rect) const {
    // The negated comparisons also reject NaN sizes, not just zero or negative ones.
    if (image.isNull() || !(rect.size.width > 0) || !(rect.size.height > 0))
        return;
    context.saveGState();
    // The tile size in points is pixels divided by scale_, so a 64-pixel bitmap at scale 2 tiles
    // every 32 points. Without context anchoring, the pattern starts at the rectangle's corner
    // rather than at the context origin.
    if (tiled_) {
        context.clipToRect(rect);
        if (!tileAnchoredToContext_)
            context.translateCTM(rect.origin.x, rect.origin.y);
        const CGRect tile(0, 0, image.pixelWidth() / scale_, image.pixelHeight() / scale_);
        flipWithin(context, tile);
        context.drawTiledImage(tile, image);
    } else {
        flipWithin(context, rect);
        context.drawImage(rect, image);
    }
    context.restoreGState();
}

// Slices are cut in pixel space, with the insets multiplied by scale_ and row 0 of the bitmap as
// the top row. A 30×30 bitmap at scale 2 with insets of 5 gives 10-pixel borders and a 10×10
// centre. A part with no area stays null, for example the left column when the left inset is 0,
// and drawImage then skips it.
void CPTImage::makeImageSlices() {
    CPTImageSlices slices;
    if (!image_.isNull()) {
        const double W = image_.pixelWidth(), H = image_.pixelHeight();
        const double t = edgeInsets_.top * scale_, l = edgeInsets_.left * scale_;
        const double b = edgeInsets_.bottom * scale_, r = edgeInsets_.right * scale_;
        const double cw = W - l - r, ch = H - t - b;
        const CGRect parts[9] = {
            CGRect(0, 0, l, t),     CGRect(l, 0, cw, t),     CGRect(W - r, 0, r, t),
            CGRect(0, t, l, ch),    CGRect(l, t, cw, ch),    CGRect(W - r, t, r, ch),
            CGRect(0, H - b, l, b), CGRect(l, H - b, cw, b), CGRect(W - r, H - b, r, b),
        };
        for (std::size_t i = 0; i < 9; ++i)
            if (parts[i].size.width > 0 && parts[i].size.height > 0)
                slices[i] = image_.cropped(parts[i]);
    }
    setSlices(slices);
}

void CPTImage::drawInRect(CGRect rect, gfx::Context& context) {
    // Standardizing gives positive sizes, so the parts below are laid out left to right and bottom
    // to top.
    rect = rect.standardized();
    const double h = rect.size.height;
    // s is device pixels per point, taken from the height; a zero-height rectangle counts as 1. A
    // 10-point rectangle covering 20 device pixels gives 2.
    const double s = h == 0 ? 1.0 : context.convertRectToDeviceSpace(rect).height() / h;
    const double last = lastDrawnScale_;
    // When the bitmap is missing, or the device scale changed since the last draw, the bitmap and
    // scale_ are taken from the native image, if there is one.
    if (image_.isNull() || s != last) {
        const gfx::Image native = nativeImage();
        if (!native.isNull()) {
            image_ = native;
            scale_ = native.scale();
        }
    }
    if (image_.isNull())
        return;
    if (allZero(edgeInsets_)) {
        drawImage(image_, context, rect);
    } else {
        const bool noSlices =
            std::all_of(slices_.begin(), slices_.end(), [](const gfx::Image& i) { return i.isNull(); });
        // Slices are cut again when none exist or when the device scale changed.
        if (noSlices || s != last)
            makeImageSlices();
        const double x0 = rect.origin.x, y0 = rect.origin.y, w = rect.size.width;
        const double t = edgeInsets_.top, l = edgeInsets_.left, b = edgeInsets_.bottom, r = edgeInsets_.right;
        const double cw = w - l - r, ch = h - t - b;
        // The destination parts are placed in a y-up space: the top row sits at y0 + h − t and
        // matches slices 0–2, cut from the bitmap's first rows. Corners keep their inset size in
        // points and the centre stretches. A 100×40 rectangle with insets of 5 gets a 90×30 centre
        // at (x0 + 5, y0 + 5).
        const CGRect parts[9] = {
            CGRect(x0, y0 + h - t, l, t),
            CGRect(x0 + l, y0 + h - t, cw, t),
            CGRect(x0 + w - r, y0 + h - t, r, t),
            CGRect(x0, y0 + b, l, ch),
            CGRect(x0 + l, y0 + b, cw, ch),
            CGRect(x0 + w - r, y0 + b, r, ch),
            CGRect(x0, y0, l, b),
            CGRect(x0 + l, y0, cw, b),
            CGRect(x0 + w - r, y0, r, b),
        };
        for (std::size_t i = 0; i < 9; ++i)
            drawImage(slices_[i], context, parts[i]);
    }
    // The scale is recorded so that the next draw at the same scale reuses the bitmap and the
    // slices.
    lastDrawnScale_ = s;
}

// ---- queries

bool CPTImage::isEqual(const CPTImage* other) const {
    if (other == this)
        return true;
    // The native image and the last drawn scale are not compared.
    if (!other || scale_ != other->scale_ || tiled_ != other->tiled_ ||
        tileAnchoredToContext_ != other->tileAnchoredToContext_ ||
        !CPTInsetsEqual(edgeInsets_, other->edgeInsets_))
        return false;
    return sameBitmap(image_, other->image_);
}

std::uint64_t CPTImage::hash() const {
    // A null bitmap hashes to 0. Otherwise the value is built from the pixel width w and height h,
    // as h·w + 4·w plus constants, so images of the same size get the same hash.
    if (image_.isNull())
        return 0;
    // Bits per component 8, bits per pixel 32, four bytes a row per pixel, bitmap info 0, interpolated,
    // the default rendering intent (0).
    const auto w = static_cast<std::uint64_t>(image_.pixelWidth());
    const auto h = static_cast<std::uint64_t>(image_.pixelHeight());
    return 8 + h * w + 32 + 4 * w + 0 + 1 + CPTIntegerFromDouble<std::uint64_t>(scale_ * 0);
}

std::shared_ptr<CPTImage> CPTImage::copy() const {
    auto image = std::make_shared<CPTImage>();
    // A copy of the native image is preferred, so the copy derives its own bitmap. Because scale_
    // is assigned after the setters, the copy keeps the receiver's scale.
    const gfx::Image native = nativeImage();
    if (!native.isNull())
        image->setNativeImage(native);
    else
        image->setImage(image_);
    image->scale_ = scale_;
    image->lastDrawnScale_ = lastDrawnScale_;
    image->tiled_ = tiled_;
    image->tileAnchoredToContext_ = tileAnchoredToContext_;
    // The insets go through the setter, so the copy's slices are empty and are cut on its first
    // draw.
    image->setEdgeInsets(edgeInsets_);
    return image;
}

// ---- archiving

void CPTImage::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    // The bitmap is archived; when none has been derived yet, the native image is archived in its
    // place.
    encodeCGImage(coder, image_.isNull() ? nativeImage() : image_, "CPTImage.image");
    encodeCGFloat(coder, scale_, "CPTImage.scale");
    coder.encodeBool(tiled_, "CPTImage.tiled");
    coder.encodeBool(tileAnchoredToContext_, "CPTImage.tileAnchoredToContext");
    encodeCGFloat(coder, edgeInsets_.top, "CPTImage.edgeInsets.top");
    encodeCGFloat(coder, edgeInsets_.left, "CPTImage.edgeInsets.left");
    encodeCGFloat(coder, edgeInsets_.bottom, "CPTImage.edgeInsets.bottom");
    encodeCGFloat(coder, edgeInsets_.right, "CPTImage.edgeInsets.right");
}

std::shared_ptr<CPTImage> CPTImage::imageWithCoder(foundation::KeyedUnarchiver& coder) {
    const auto bitmap = newCGImageDecodeForKey(coder, "CPTImage.image");
    const CGFloat scale = decodeCGFloatForKey(coder, "CPTImage.scale");
    auto image = std::make_shared<CPTImage>(bitmap ? *bitmap : gfx::Image(), scale);
    image->tiled_ = coder.decodeBoolForKey("CPTImage.tiled");
    image->tileAnchoredToContext_ = coder.decodeBoolForKey("CPTImage.tileAnchoredToContext");
    image->edgeInsets_ = {decodeCGFloatForKey(coder, "CPTImage.edgeInsets.top"),
                          decodeCGFloatForKey(coder, "CPTImage.edgeInsets.left"),
                          decodeCGFloatForKey(coder, "CPTImage.edgeInsets.bottom"),
                          decodeCGFloatForKey(coder, "CPTImage.edgeInsets.right")};
    // A coder that failed during any decode above gives nullptr, not a partly filled image.
    return coder.failed() ? nullptr : image;
}

void CPTImage::encodeForKey(foundation::KeyedArchiver& coder, std::string_view key) const {
    CPTEncodeObject(coder, *this, className(), key);
}

std::shared_ptr<CPTImage> CPTImage::decodeForKey(foundation::KeyedUnarchiver& coder, std::string_view key) {
    // Only objects archived under this class's name are accepted.
    return CPTDecodeObject(coder, key, {className()}, imageWithCoder);
}
