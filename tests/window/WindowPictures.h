// Reading the window's picture against its view tree: a text's ink of its colour inside its frame and
// as wide as its laid-out text, colours at points, the background of a box. For the window tests.
#pragma once

#include "platform/graphics/Output.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

// --- reading a picture

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline Rgb at(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

inline Rgb rgbOf(const ui::Color& c) {
    return {int(std::lround(c.red * 255)), int(std::lround(c.green * 255)), int(std::lround(c.blue * 255))};
}

inline int distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

inline std::string describe(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A rectangle of whole pixels inside the picture.
struct Box {
    int x0, y0, x1, y1; // x1, y1 past the end
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

inline Box boxOf(const ui::Rect& r, const QImage& image) {
    return {std::max(0, int(std::floor(r.minX()))), std::max(0, int(std::floor(r.minY()))),
            std::min(image.width(), int(std::ceil(r.maxX()))),
            std::min(image.height(), int(std::ceil(r.maxY())))};
}

// The colour most pixels of the box have: what the text is drawn on.
inline Rgb backgroundOf(const QImage& image, Box box) {
    std::map<QRgb, int> counts;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            best = colour;
            most = n;
        }
    return {qRed(best), qGreen(best), qBlue(best)};
}

struct Ink {
    int pixels = 0;
    int minX = 1 << 30, maxX = -1;
    int nearTextColour = 0; // pixels within a small distance of the text's colour
    double width() const { return pixels ? double(maxX - minX + 1) : 0; }
};

// Pixels that stand off the background by at least a third of the way to the text's colour.
inline Ink inkIn(const QImage& image, Box box, Rgb background, Rgb text) {
    Ink ink;
    const int contrast = std::max(distance(background, text), 1);
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const Rgb p = at(image, x, y);
            if (distance(p, background) * 3 < contrast)
                continue;
            ++ink.pixels;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            if (distance(p, text) <= 40)
                ++ink.nearTextColour;
        }
    return ink;
}

// --- the view tree

inline bool shown(const ui::View& v) {
    for (const ui::View* p = &v; p; p = p->superview())
        if (p->isHidden() || p->alpha() < 0.01)
            return false;
    return true;
}

// The view's frame in the window's coordinates, or nothing when an ancestor that clips cuts it.
inline std::optional<ui::Rect> wholeInWindow(const ui::View& v) {
    const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
    for (const ui::View* p = v.superview(); p; p = p->superview()) {
        if (!p->clipsToBounds())
            continue;
        const ui::Rect clip = p->convertRectToView(p->bounds(), nullptr);
        if (r.minX() < clip.minX() - 0.5 || r.maxX() > clip.maxX() + 0.5 || r.minY() < clip.minY() - 0.5 ||
            r.maxY() > clip.maxY() + 0.5)
            return std::nullopt;
    }
    return r;
}

// A text the screen shows on one line, as the platform lays it out.
struct ShownText {
    const ui::View* view;
    std::string text;
    ui::Rect frame; // in the window: the line of text, as high as the layout, across the view
    Rgb colour;
    double width;    // laid out: the glyphs' advances, side bearings included
    double inkWidth; // of the same text drawn alone by our own drawing at one pixel a point
};

// The width of the ink of a text drawn black on white by our drawing, at one pixel a point. The laid-out
// width is the sum of the glyphs' advances: the ink leaves out the first glyph's left side bearing and
// the last one's right side bearing (a colon's is wide), so the ink is a few pixels narrower.
inline double ownInkWidth(const std::string& text, const gfx::Font& font, double laidOut) {
    const ui::Size size{std::ceil(laidOut) + 20, std::ceil(font.metrics().lineHeight) + 10};
    auto bitmap = gfx::BitmapContext::pointsContext(size, 1, ui::Color::white());
    ui::Label label;
    label.setFont(font);
    label.setText(text);
    label.drawTextInRect(bitmap->context(), {10, 5, laidOut + 1, size.height - 10});
    const gfx::Image image = bitmap->image();
    int minX = 1 << 30, maxX = -1;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (image.pixel(x, y).red * 3 < 2) { // a third of the way from white to black
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    return maxX < 0 ? 0 : double(maxX - minX + 1);
}

inline void collectTexts(const ui::View& v, std::vector<ShownText>& out) {
    if (!shown(v))
        return;
    std::string text;
    gfx::TextStyle style;
    bool wraps = false;
    if (auto* label = dynamic_cast<const ui::Label*>(&v); label && !label->attributedText()) {
        text = label->text();
        wraps = label->numberOfLines() != 1;
        style.font = label->font();
        style.color = label->isEnabled() ? label->textColor() : ui::Color::gray(0.6);
    } else if (auto* button = dynamic_cast<const ui::Button*>(&v);
               button && !button->imageForState(button->state())) {
        text = button->currentTitle();
        style.font = const_cast<ui::Button*>(button)->titleLabel().font();
        style.color = button->titleColorForState(button->state());
    }
    // A border drawn inside the frame (a round help button's ring) is not the text's ink.
    if (!text.empty() && v.layer().borderWidth() == 0) {
        if (auto frame = wholeInWindow(v)) {
            style.lineBreak = wraps ? gfx::LineBreakMode::WordWrap : gfx::LineBreakMode::TruncateTail;
            const gfx::TextLayout layout = gfx::TextLayout::plain(text, style, {frame->width(), 0});
            // Only text shown whole on one line has a width to compare.
            // The text is centred down the view; above and below it a cell's borders may run.
            const double height = layout.size().height;
            const ui::Rect line{frame->minX(), frame->minY() + std::max(0.0, (frame->height() - height) / 2),
                                frame->width(), std::min(height, frame->height())};
            if (layout.lines().size() == 1 && layout.lines()[0].text == text)
                out.push_back({&v, text, line, rgbOf(style.color.value_or(ui::Color::black())),
                               layout.size().width, ownInkWidth(text, style.font, layout.size().width)});
        }
    }
    if (dynamic_cast<const ui::Button*>(&v))
        return; // its title label is drawn by the button itself
    for (const auto& sub : v.subviews())
        collectTexts(*sub, out);
}

// The ink on the screen is as wide as the text's own, within two points, and that is the laid-out width
// less no more than the two side bearings (a wrong scale or another font fails this).
inline void expectWidthOfItsText(const Ink& ink, const ShownText& t) {
    EXPECT_NEAR(ink.width(), t.inkWidth, 2.0) << "ink from x " << ink.minX << " to " << ink.maxX;
    EXPECT_LE(t.inkWidth, t.width + 1);
    EXPECT_GE(t.inkWidth, t.width - 6);
}

// Every text under `root` has ink of its colour inside its frame, as wide as its layout within two
// points. Answers the texts checked.
inline std::vector<std::string> checkTexts(const QImage& image, const ui::View& root) {
    std::vector<ShownText> texts;
    collectTexts(root, texts);
    std::vector<std::string> checked;
    for (const auto& t : texts) {
        const Box box = boxOf(t.frame, image);
        if (box.empty())
            continue;
        const Rgb background = backgroundOf(image, box);
        if (distance(background, t.colour) < 60)
            continue; // drawn in a colour too near its background to be read apart: not a text a person reads
        const Ink ink = inkIn(image, box, background, t.colour);
        SCOPED_TRACE("\"" + t.text + "\" in (" + std::to_string(box.x0) + "," + std::to_string(box.y0) +
                     ")-(" + std::to_string(box.x1) + "," + std::to_string(box.y1) + ") on " +
                     describe(background) + " in " + describe(t.colour));
        EXPECT_GT(ink.nearTextColour, 0) << "no ink of the text's colour";
        expectWidthOfItsText(ink, t);
        checked.push_back(t.text);
    }
    return checked;
}

inline bool holds(const std::vector<std::string>& checked, const std::string& text) {
    return std::find(checked.begin(), checked.end(), text) != checked.end();
}

} // namespace window_test
