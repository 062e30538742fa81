// What the analysis screens share in their look: the margin around their content, the colours of their
// tables' cells, the room under a chart's legend, and the makers of their labels and cell borders.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/Label.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace screenparts {

// The room between a screen's edges and its content.
inline constexpr double kMargin = 20;
// The room between a chart's legend and its plot area.
inline constexpr double kLegendGap = 8;
// A table's header cells.
inline constexpr gfx::Color kHeaderColor{1.0, 0.8, 0.4, 1.0};
// A table's level names (the headers of its rows).
inline constexpr gfx::Color kLevelColor{0.9, 0.9, 0.9, 1.0};
// The borders of cells and legends.
inline constexpr gfx::Color kDarkGray{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0};
// The bars of a residuals histogram.
inline constexpr gfx::Color kHistogramColor{0.8588235294117647, 0.5450980392156862, 0.4549019607843137, 1.0};

// A label in the system font (bold if asked) of this size, under the identifier; its layout sets its frame.
std::shared_ptr<ui::Label> makeLabel(const char* identifier, double size, bool bold = false);
// The same label, its width following its parent's.
std::shared_ptr<ui::Label> makeFlexibleLabel(const char* identifier, double size, bool bold = false);
// The same label, its text wrapping at words onto as many lines as it needs.
std::shared_ptr<ui::Label> makeWrappingLabel(const char* identifier, double size, bool bold = false);
// A dark-grey border of this width, as the tables' cells have.
void setBorder(ui::View& view, double width = 0.5);
// The value at i, NaN past the end.
double valueAt(const std::vector<double>& values, size_t i);

} // namespace screenparts
