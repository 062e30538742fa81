// Outlines shared by line caps and plot symbols.
#include "plot/foundation/CPTShapeOutlines.h"

namespace cptShapes {

namespace {

// The sine of 60 degrees: the x of a unit-circle point 30 degrees off the vertical, which places
// the hexagon's side corners and the snow's slanted arms.
constexpr double kSin60 = 0.86602540378;

// Points given as fractions of (W, H), joined into one closed figure or, unclosed, into separate segments
// of two points each.
gfx::Path through(CGSize size, std::initializer_list<CGPoint> unitPoints, bool closed) {
    // Half the size, so unit points from -1 to 1 span a box of the given size centred on the
    // origin; a size of 10 x 6 puts (1, -1) at (5, -3).
    const double W = size.width / 2, H = size.height / 2;
    gfx::Path path;
    std::size_t i = 0;
    for (CGPoint p : unitPoints) {
        const CGPoint at{p.x * W, p.y * H};
        // A closed figure moves only to its first point; an open one moves at every even index, so
        // points 0-1, 2-3 and so on become separate strokes.
        if (closed ? i == 0 : i % 2 == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
        ++i;
    }
    if (closed)
        path.closeSubpath();
    return path;
}

} // namespace

gfx::Path polygon(CGSize size, std::initializer_list<CGPoint> unitPoints) {
    return through(size, unitPoints, true);
}

gfx::Path segments(CGSize size, std::initializer_list<CGPoint> unitPoints) {
    return through(size, unitPoints, false);
}

gfx::Path rectangle(CGSize size) {
    gfx::Path path;
    path.addRect(CGRect(-size.width / 2, -size.height / 2, size.width, size.height));
    return path;
}

gfx::Path ellipse(CGSize size) {
    gfx::Path path;
    path.addEllipse(CGRect(-size.width / 2, -size.height / 2, size.width, size.height));
    return path;
}

gfx::Path diamond(CGSize size) {
    return polygon(size, {{0, 1}, {1, 0}, {0, -1}, {-1, 0}});
}

gfx::Path pentagon(CGSize size) {
    return polygon(size, {{0, 1},
                          {0.9510565163, 0.30901699437},
                          {0.58778525229, -0.80901699437},
                          {-0.58778525229, -0.80901699437},
                          {-0.9510565163, 0.30901699437}});
}

gfx::Path hexagon(CGSize size) {
    return polygon(size, {{0, 1}, {kSin60, 0.5}, {kSin60, -0.5}, {0, -1}, {-kSin60, -0.5}, {-kSin60, 0.5}});
}

gfx::Path cross(CGSize size) {
    // Two diagonals, each from corner to opposite corner.
    return segments(size, {{-1, 1}, {1, -1}, {1, 1}, {-1, -1}});
}

gfx::Path snow(CGSize size) {
    // Three strokes through the centre: one vertical and two at 60 degrees to it.
    return segments(size, {{0, 1}, {0, -1}, {kSin60, -0.5}, {-kSin60, 0.5}, {-kSin60, -0.5}, {kSin60, 0.5}});
}

gfx::Path custom(CGSize size, const std::optional<gfx::Path>& path) {
    if (!path)
        return {};
    const CGRect box = path->boundingBox();
    // No scale exists for a box without width or height.
    if (box.isNull() || !(box.size.width > 0) || !(box.size.height > 0) || !gfx::isFinite(box))
        return {};
    // Stretches the path so its bounding box takes the requested width and height, then shifts it
    // by half the size; a 20 x 10 box drawn at 5 x 5 scales by 0.25 and 0.5.
    const gfx::AffineTransform t =
        gfx::AffineTransform::scale(size.width / box.size.width, size.height / box.size.height)
            .concat(gfx::AffineTransform::translation(-size.width / 2, -size.height / 2));
    return path->transformed(t);
}

} // namespace cptShapes
