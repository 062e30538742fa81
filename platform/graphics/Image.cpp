// Bitmaps: PNG reading with the high-resolution variant, cutting, pixels and PNG writing.
#include "platform/graphics/Image.h"

#include "platform/graphics/qt/QtImage.h"
#include "platform/graphics/qt/QtText.h"

#include <QBuffer>
#include <QFile>
#include <cmath>

namespace gfx {

namespace qt {
// A null QImage gives an empty Image. Every other image is stored as premultiplied ARGB32, and a
// scale of zero or below is replaced by 1.
Image fromQImage(QImage image, double scale) {
    if (image.isNull())
        return Image();
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto impl = std::make_shared<Image::Impl>();
    impl->image = std::move(image);
    return Image(std::move(impl), scale > 0 ? scale : 1);
}
} // namespace qt

Image Image::blank(int w, int h, double scale) {
    // Each side is clamped to at least one pixel, and the pixels start fully transparent.
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return qt::fromQImage(std::move(image), scale);
}

Image Image::fromRGBA(int w, int h, const std::vector<uint8_t>& rgba, double scale) {
    // The buffer must hold at least w*h*4 bytes in RGBA order; if it is too short, or a side is
    // not positive, the result is an empty Image.
    if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4)
        return Image();
    // This QImage only wraps the caller's bytes with w*4 bytes per row. copy() then gives the
    // Image pixels of its own that no longer depend on rgba.
    QImage image(rgba.data(), w, h, qsizetype{w} * 4, QImage::Format_RGBA8888);
    return qt::fromQImage(image.copy(), scale);
}

std::optional<Image> Image::fromPNGData(const std::vector<uint8_t>& data, double scale) {
    QImage image;
    // Data that does not decode as PNG gives nullopt.
    if (!image.loadFromData(data.data(), int(data.size()), "PNG"))
        return std::nullopt;
    return qt::fromQImage(std::move(image), scale);
}

std::optional<Image> Image::loadPNG(const std::string& path, double deviceScale) {
    // The variant's number is the whole part of the device scale, at least 1. For example, 2.5
    // gives 2 and 0.8 gives 1, in which case no variant is tried.
    int whole = static_cast<int>(std::floor(std::fmax(1, deviceScale)));
    if (whole > 1 && path.size() >= 4) {
        std::string ext = path.substr(path.size() - 4);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".png") {
            std::string variant = path.substr(0, path.size() - 4) + "@" + std::to_string(whole) + "x.png";
            QImage image;
            if (QFile::exists(QString::fromStdString(variant)) &&
                image.load(QString::fromStdString(variant), "PNG"))
                return qt::fromQImage(std::move(image), whole);
        }
    }
    QImage image;
    if (!image.load(QString::fromStdString(path), "PNG"))
        return std::nullopt;
    return qt::fromQImage(std::move(image), 1);
}

int Image::pixelWidth() const {
    return impl_ ? impl_->image.width() : 0;
}
int Image::pixelHeight() const {
    return impl_ ? impl_->image.height() : 0;
}

Image Image::withScale(double scale) const {
    // Shares the same pixel storage and changes only the scale; a non-positive scale becomes 1.
    return Image(impl_, scale > 0 ? scale : 1);
}

Size Image::size() const {
    // Size in points is pixels divided by scale, so 200 pixels at scale 2 are 100 points.
    return {pixelWidth() / scale_, pixelHeight() / scale_};
}

Image Image::cropped(const Rect& pixelRect) const {
    if (!impl_ || !isFinite(pixelRect))
        return Image();
    // The rect is in pixels. It is first widened to whole pixels, then cut to the image. An empty
    // result gives an empty Image, and the crop keeps this image's scale.
    Rect r = pixelRect.integral().intersection(Rect(0, 0, pixelWidth(), pixelHeight()));
    if (r.isEmpty())
        return Image();
    QImage part = impl_->image.copy(int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height));
    return qt::fromQImage(std::move(part), scale_);
}

Color Image::pixel(int x, int y) const {
    // Coordinates outside the image, or an empty image, give a clear color.
    if (!impl_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return Color::clear();
    QColor c = impl_->image.pixelColor(x, y);
    return {c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

std::vector<uint8_t> Image::pngData() const {
    if (!impl_)
        return {};
    // Encodes the PNG into memory through a QBuffer; an empty image gives no bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    impl_->image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool Image::writePNG(const std::string& path) const {
    return impl_ && impl_->image.save(QString::fromStdString(path), "PNG");
}

} // namespace gfx
