// What the chart picture tests share: the screen scale held for a test, a graph drawn upright into a
// page, the pixel under a graph point, colours compared within a tolerance, and the files and SVG
// colours of their PDFs.
#pragma once

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "plot/graph/CPTGraph.h"
#include "tests/RenderChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace chartpictures {

// The largest screen scale set for as long as this lives, then the one before.
struct ScreenScale {
    explicit ScreenScale(double s) : old(gfx::largestScreenScale()) { gfx::setLargestScreenScale(s); }
    ~ScreenScale() { gfx::setLargestScreenScale(old); }
    ScreenScale(const ScreenScale&) = delete;
    ScreenScale& operator=(const ScreenScale&) = delete;
    double old;
};

// The pixel under a graph point (y up, points) in an image at scale 2 of a drawing this high.
inline gfx::Color pixelAt(const gfx::Image& image, double height, CGPoint p) {
    return image.pixel(int(std::floor(p.x * 2)), int(std::floor((height - p.y) * 2)));
}

// The graph drawn into a page context (y down) of this height, the right way up.
inline void drawUpright(CPTGraph& graph, double height, gfx::Context& ctx) {
    ctx.saveGState();
    ctx.translateCTM(0, height);
    ctx.scaleCTM(1, -1);
    graph.layoutAndRenderInContext(ctx);
    ctx.restoreGState();
}

// Whether every channel, alpha included, is within the tolerance.
inline bool close(const gfx::Color& a, const gfx::Color& b, double tolerance) {
    return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
           std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
}

inline ::testing::AssertionResult near(const gfx::Color& actual, const gfx::Color& expected,
                                       double tolerance = 3.0 / 255) {
    if (close(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << actual.red << ", " << actual.green << ", " << actual.blue << ", " << actual.alpha
           << ") instead of (" << expected.red << ", " << expected.green << ", " << expected.blue << ")";
}

// The bytes written to a file of this name in the scratch folder; returns its path.
inline std::string writePDF(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    std::string path = renderChecks::scratchPath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Whether an SVG colour ("rgb(79.998779%,10.00061%,10.00061%)") is the colour, to a percent.
inline bool svgColorIs(const std::string& text, const gfx::Color& color) {
    double r, g, b;
    if (std::sscanf(text.c_str(), "rgb(%lf%%,%lf%%,%lf%%)", &r, &g, &b) != 3)
        return false;
    return std::fabs(r - color.red * 100) <= 1 && std::fabs(g - color.green * 100) <= 1 &&
           std::fabs(b - color.blue * 100) <= 1;
}

} // namespace chartpictures
