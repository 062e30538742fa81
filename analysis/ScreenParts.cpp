// The analysis screens' label and border makers.
#include "analysis/ScreenParts.h"

#include <cmath>

namespace screenparts {

std::shared_ptr<ui::Label> makeLabel(const char* identifier, double size, bool bold) {
    auto label = std::make_shared<ui::Label>(ui::Rect{0, 0, 10, 10});
    label->setIdentifier(identifier);
    label->setFont(bold ? gfx::Font::boldSystem(size) : gfx::Font::system(size));
    return label;
}

std::shared_ptr<ui::Label> makeFlexibleLabel(const char* identifier, double size, bool bold) {
    auto label = makeLabel(identifier, size, bold);
    // Only the width follows the parent; the height stays as the layout sets it.
    label->setAutoresizingMask(ui::FlexibleWidth);
    return label;
}

std::shared_ptr<ui::Label> makeWrappingLabel(const char* identifier, double size, bool bold) {
    auto label = makeFlexibleLabel(identifier, size, bold);
    // Zero lines lifts the limit on lines, so sizeThatFits answers the full height of the wrapped
    // text.
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    return label;
}

void setBorder(ui::View& view, double width) {
    // Only the width varies between calls; every border is in kDarkGray.
    view.layer().setBorderWidth(width);
    view.layer().setBorderColor(kDarkGray);
}

double valueAt(const std::vector<double>& values, size_t i) {
    // An index at or past the end gives NaN and is never read: with 3 values, i = 3 answers NaN.
    return i < values.size() ? values[i] : NAN;
}

} // namespace screenparts
