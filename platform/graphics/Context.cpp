// The drawing context: keeps the graphics state and current path and hands resolved calls to the
// backend, refusing calls that no backend can draw.
#include "platform/graphics/Context.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Recorder.h"
#include "platform/graphics/qt/QtConvert.h"

#include <cmath>
#include <initializer_list>

namespace gfx {

// One begun transparency layer. grouped tells whether a Recorder was pushed on devices_ for it.
// stackDepth is stack_'s size just after the layer's own save: the floor restoreGState will not go
// below while the layer is open. deviceBounds is the layer's rect in device space, and
// stateAtBegin holds the shadow and alpha the group is drawn with.
struct Context::Layer {
    bool grouped = false;
    size_t stackDepth = 0;
    Rect deviceBounds;
    GraphicsState stateAtBegin;
};

// The first device stays at the front of devices_ for the context's life, under any recorders that
// layers push; its bounds are the media box of a page begun without one.
Context::Context(std::unique_ptr<Device> device) {
    defaultMediaBox_ = device->bounds();
    devices_.push_back(std::move(device));
}

Context::~Context() = default;

// The scale always comes from the first device, also while a recorder is on top.
double Context::deviceScale() const {
    return devices_.front()->scale();
}

// The context's own state and the backend's are saved together, so the two stacks move in step;
// restoreGState pops both.
void Context::saveGState() {
    stack_.push_back(state_);
    current().save();
}

void Context::restoreGState() {
    // Inside a layer, only saves made after it began can be restored. A restore reaching the
    // layer's own save or an earlier one is logged and ignored; endTransparencyLayer pops those
    // itself.
    size_t floor = layers_.empty() ? 0 : layers_.back().stackDepth;
    if (stack_.size() <= floor) {
        foundation::log("gfx: restoreGState without a matching saveGState ignored");
        return;
    }
    state_ = stack_.back();
    stack_.pop_back();
    current().restore();
}

void Context::setLineDash(double phase, const std::vector<double>& lengths) {
    // The lengths are kept as given; strokeIsUsable judges them when a stroke is drawn.
    state_.stroke.dash = lengths;
    state_.stroke.dashPhase = phase;
}

void Context::setShadow(Size offset, double blur, std::optional<Color> color) {
    // A negative blur becomes 0, and so does a NaN one, since fmax returns the other argument when
    // one is NaN.
    state_.shadow = Shadow{offset, std::fmax(0, blur), color};
}

void Context::translateCTM(double tx, double ty) {
    // Changing the transform only changes state_.ctm. Points already in path_ keep the device
    // coordinates they got when added.
    state_.ctm = state_.ctm.translated(tx, ty);
}
void Context::scaleCTM(double sx, double sy) {
    state_.ctm = state_.ctm.scaled(sx, sy);
}
void Context::rotateCTM(double radians) {
    state_.ctm = state_.ctm.rotated(radians);
}
void Context::concatCTM(const AffineTransform& t) {
    state_.ctm = t.concat(state_.ctm);
}

Point Context::convertPointToDeviceSpace(Point p) const {
    return state_.ctm.apply(p);
}
Point Context::convertPointToUserSpace(Point p) const {
    // A singular transform has no inverse, and the point comes back unchanged.
    auto inv = state_.ctm.inverted();
    return inv ? inv->apply(p) : p;
}
Size Context::convertSizeToDeviceSpace(Size s) const {
    return state_.ctm.apply(s);
}
Size Context::convertSizeToUserSpace(Size s) const {
    auto inv = state_.ctm.inverted();
    return inv ? inv->apply(s) : s;
}
Rect Context::convertRectToDeviceSpace(const Rect& r) const {
    return state_.ctm.apply(r);
}
Rect Context::convertRectToUserSpace(const Rect& r) const {
    auto inv = state_.ctm.inverted();
    // Without an inverse the rect comes back unchanged but standardized, as a mapped rect would
    // be.
    return inv ? inv->apply(r) : r.standardized();
}

void Context::moveToPoint(double x, double y) {
    // path_ is kept in device space: each point is mapped through the ctm of the moment it is
    // added.
    path_.moveTo({x, y}, state_.ctm);
}
void Context::addLineToPoint(double x, double y) {
    path_.lineTo({x, y}, state_.ctm);
}
void Context::addQuadCurveToPoint(double cx, double cy, double x, double y) {
    path_.quadTo({cx, cy}, {x, y}, state_.ctm);
}
void Context::addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    path_.cubicTo({c1x, c1y}, {c2x, c2y}, {x, y}, state_.ctm);
}
void Context::addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise) {
    path_.addArc({x, y}, radius, startAngle, endAngle, clockwise, state_.ctm);
}
void Context::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
    path_.addArcToPoint({x1, y1}, {x2, y2}, radius, state_.ctm);
}
void Context::addRect(const Rect& r) {
    path_.addRect(r, state_.ctm);
}
void Context::addRects(const std::vector<Rect>& rects) {
    for (const Rect& r : rects)
        path_.addRect(r, state_.ctm);
}
void Context::addEllipseInRect(const Rect& r) {
    path_.addEllipse(r, state_.ctm);
}
void Context::addRoundedRect(const Rect& r, double cw, double ch) {
    path_.addRoundedRect(r, cw, ch, state_.ctm);
}
void Context::addLines(const std::vector<Point>& points) {
    path_.addLines(points, state_.ctm);
}
void Context::addPath(const Path& path) {
    path_.addPath(path, state_.ctm);
}

std::optional<Point> Context::pathCurrentPoint() const {
    auto p = path_.currentPoint();
    if (!p)
        return std::nullopt;
    // The point is stored in device space and mapped back through the present transform, which may
    // differ from the one it was added under.
    return convertPointToUserSpace(*p);
}

Rect Context::pathBoundingBox() const {
    return copyPath().boundingBox();
}

Path Context::copyPath() const {
    auto inv = state_.ctm.inverted();
    // With scaleCTM(2, 2), moveToPoint(1, 1) sits at device (2, 2), and the copy holds it at (1,
    // 1) again. Under a singular ctm the copy stays in device coordinates.
    return inv ? path_.transformed(*inv) : path_;
}

void Context::replacePathWithStrokedPath() {
    if (path_.isEmpty() || !canDraw("replacePathWithStrokedPath"))
        return;
    // Stroke in user space so the width and dash follow the transform, then fix the outline again.
    Path outline = copyPath().strokedOutline(state_.stroke);
    path_ = outline.transformed(state_.ctm);
}

bool Context::pathContainsPoint(Point userPoint, PathDrawingMode mode) const {
    if (path_.isEmpty())
        return false;
    Path user = copyPath();
    // Stroke alone tests only the outline, Fill and EOFill only the inside, and FillStroke and
    // EOFillStroke both. The point is in user space, like the copy it is tested against.
    bool stroke = mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke ||
                  mode == PathDrawingMode::EOFillStroke;
    bool fill = mode != PathDrawingMode::Stroke;
    FillRule rule = (mode == PathDrawingMode::EOFill || mode == PathDrawingMode::EOFillStroke)
                        ? FillRule::EvenOdd
                        : FillRule::Winding;
    if (fill && user.contains(userPoint, rule))
        return true;
    return stroke && user.strokeContains(userPoint, state_.stroke);
}

bool Context::canDraw(const char* op) const {
    if (!state_.ctm.isInvertible()) {
        foundation::log(std::string("gfx: ") + op + " skipped: the transform is singular or not finite");
        return false;
    }
    return true;
}

bool Context::pathIsUsable(const char* op) const {
    // Coordinates are checked before the transform, and both reasons are logged under the caller's
    // op name.
    if (!path_.isFinite()) {
        foundation::log(std::string("gfx: ") + op + " skipped: the path has a non-finite coordinate");
        return false;
    }
    return canDraw(op);
}

void Context::fillPath(FillRule rule) {
    // path_ is cleared whether or not anything was drawn, so a refused fill still uses up the
    // path.
    if (!path_.isEmpty() && pathIsUsable("fill"))
        current().fillPath(path_, rule, state_);
    path_.clear();
}

bool Context::strokeIsUsable() const {
    // Written with ! so that a NaN width fails as well; a zero width passes.
    if (!(state_.stroke.width >= 0) || !std::isfinite(state_.stroke.width)) {
        foundation::log("gfx: stroke skipped: the line width is negative or not finite");
        return false;
    }
    if (!std::isfinite(state_.stroke.dashPhase) || !std::isfinite(state_.stroke.miterLimit)) {
        foundation::log("gfx: stroke skipped: the dash phase or miter limit is not finite");
        return false;
    }
    if (!qt::dashIsDrawable(state_.stroke.dash)) {
        foundation::log("gfx: stroke skipped: the dash pattern has no positive length");
        return false;
    }
    return true;
}

void Context::strokePath() {
    if (!path_.isEmpty() && pathIsUsable("stroke") && strokeIsUsable())
        current().strokePath(path_, state_);
    path_.clear();
}

bool Context::strokePathCopiesAtPoints(const Path& path, std::span<const Point> points) {
    // Returns false, drawing and logging nothing, when the path, the transform or an offset cannot
    // be used. path_ is never touched, because the path to copy comes as an argument in user
    // space.
    if (path.isEmpty() || !path.isFinite() || !state_.ctm.isInvertible())
        return false;
    const AffineTransform& t = state_.ctm;
    std::vector<Point> offsets;
    offsets.reserve(points.size());
    for (const Point& p : points) {
        // Only the linear part of the ctm moves each copy. The path carries the translation once
        // through path.transformed(t), so an offset is a device vector: with a scale of 2 and a
        // translation of (10, 0), point (3, 4) gives (6, 8).
        const Point o{t.a * p.x + t.c * p.y, t.b * p.x + t.d * p.y};
        if (!std::isfinite(o.x) || !std::isfinite(o.y))
            return false;
        offsets.push_back(o);
    }
    // Line parameters that strokePath refuses are refused here alike (logged, nothing drawn).
    if (!strokeIsUsable())
        return true;
    return current().strokeCopies(path.transformed(t), offsets, state_);
}

void Context::drawPath(PathDrawingMode mode) {
    if (mode == PathDrawingMode::Stroke) {
        strokePath();
        return;
    }
    FillRule rule = (mode == PathDrawingMode::EOFill || mode == PathDrawingMode::EOFillStroke)
                        ? FillRule::EvenOdd
                        : FillRule::Winding;
    if (mode == PathDrawingMode::Fill || mode == PathDrawingMode::EOFill) {
        fillPath(rule);
        return;
    }
    // fillPath clears path_, so a copy is kept and put back for strokePath, which then uses it up.
    Path keep = path_;
    fillPath(rule);
    path_ = keep;
    strokePath();
}

void Context::clip(FillRule rule) {
    // A clip uses up the current path just as a fill does.
    Path clipPath = path_;
    path_.clear();
    if (!clipPath.isFinite() || !state_.ctm.isInvertible()) {
        // Nothing sensible can be shown inside a broken clip: clip everything.
        foundation::log("gfx: clip to an unusable path clips everything");
        clipPath.clear();
    }
    // clipBox is a device-space rect, narrowed by each clip path's bounding box, so it may be
    // larger than the area really shown. A null clipBox means no clip yet. An empty path gives a
    // zero box, and an empty intersection is set to a zero rect so that it does not read as "no
    // clip".
    Rect box = clipPath.isEmpty() ? Rect(0, 0, 0, 0) : clipPath.pathBoundingBox();
    state_.clipBox = state_.clipBox.isNull() ? box : state_.clipBox.intersection(box);
    if (state_.clipBox.isNull())
        state_.clipBox = Rect(0, 0, 0, 0);
    current().clip(clipPath, rule);
}

void Context::clipToRect(const Rect& r) {
    // The path is moved out, and then cleared, because a moved-from path has no known contents.
    // The rect is clipped, and the caller's path is moved back. A non-finite rect adds nothing, so
    // clip() gets an empty path and the clip box shrinks to zero.
    Path keep = std::move(path_);
    path_.clear();
    if (isFinite(r))
        path_.addRect(r, state_.ctm);
    clip();
    path_ = std::move(keep);
}

void Context::clipToRects(const std::vector<Rect>& rects) {
    Path keep = std::move(path_);
    path_.clear();
    for (const Rect& r : rects)
        if (isFinite(r))
            path_.addRect(r, state_.ctm);
    clip();
    path_ = std::move(keep);
}

Rect Context::clipBoundingBox() const {
    // Before any clip, the first device's bounds stand in, mapped back to user space.
    Rect device = state_.clipBox.isNull() ? devices_.front()->bounds() : state_.clipBox;
    return convertRectToUserSpace(device);
}

void Context::fillRect(const Rect& r) {
    fillRects({r});
}

void Context::fillRects(const std::vector<Rect>& rects) {
    // Filling rects, like the other shapes below, uses a path of its own and leaves the caller's
    // path as it was.
    Path keep = std::move(path_);
    path_.clear();
    addRects(rects);
    fillPath();
    path_ = std::move(keep);
}

void Context::strokeRect(const Rect& r) {
    Path keep = std::move(path_);
    path_.clear();
    addRect(r);
    strokePath();
    path_ = std::move(keep);
}

void Context::strokeRectWithWidth(const Rect& r, double width) {
    // The width is set inside a save and restore, so the caller's line width is back afterwards.
    saveGState();
    setLineWidth(width);
    strokeRect(r);
    restoreGState();
}

void Context::fillEllipseInRect(const Rect& r) {
    Path keep = std::move(path_);
    path_.clear();
    addEllipseInRect(r);
    fillPath();
    path_ = std::move(keep);
}

void Context::strokeEllipseInRect(const Rect& r) {
    Path keep = std::move(path_);
    path_.clear();
    addEllipseInRect(r);
    strokePath();
    path_ = std::move(keep);
}

void Context::strokeLineSegments(const std::vector<Point>& points) {
    Path keep = std::move(path_);
    path_.clear();
    // The points pair up as separate segments, 0 to 1, 2 to 3 and so on; an odd last point is
    // ignored.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        moveToPoint(points[i].x, points[i].y);
        addLineToPoint(points[i + 1].x, points[i + 1].y);
    }
    strokePath();
    path_ = std::move(keep);
}

void Context::clearRect(const Rect& r) {
    saveGState();
    // The fill goes out with the clears flag set and no shadow; the restore undoes both.
    state_.clears = true;
    state_.shadow = {};
    fillRect(r);
    restoreGState();
}

namespace {
// Shadings are evaluated per pixel from their geometry in device space; Qt's raster squares those
// distances in single precision and indexes its colour table with the result, so geometry beyond this
// many device units would overflow into an index out of the table. No page or bitmap comes near it.
constexpr double kShadingLimit = 1e8;

bool shadingFits(const AffineTransform& ctm, std::initializer_list<Point> points,
                 std::initializer_list<double> radii) {
    // The points are checked after mapping to device space, with ! so that NaN fails too.
    for (Point p : points) {
        const Point d = ctm.apply(p);
        if (!(std::fabs(d.x) <= kShadingLimit) || !(std::fabs(d.y) <= kShadingLimit))
            return false;
    }
    // The radii are scaled by the square root of the determinant's magnitude: a scale of (2, 8)
    // gives 4.
    const double scale = std::sqrt(std::fabs(ctm.determinant()));
    for (double r : radii)
        if (!(std::fabs(r) * scale <= kShadingLimit))
            return false;
    return true;
}
} // namespace

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
    if (!canDraw("drawLinearGradient") || !isFinite(start) || !isFinite(end))
        return;
    if (!shadingFits(state_.ctm, {start, end}, {})) {
        foundation::log("gfx: drawLinearGradient skipped: its ends lie too far away to draw");
        return;
    }
    Shading s;
    s.kind = Shading::Kind::Axial;
    s.start = start;
    s.end = end;
    // An axial shading takes the gradient's whole range; with no stops nothing is drawn.
    s.stops = gradient.stopsBetween(0, 1);
    s.extendStart = options & GradientDrawsBeforeStart;
    s.extendEnd = options & GradientDrawsAfterEnd;
    if (!s.stops.empty())
        current().drawShading(s, state_);
}

void Context::drawRadialGradient(const Gradient& gradient, Point c0, double r0, Point c1, double r1,
                                 unsigned options) {
    // When both radii are negative, no circle of the ramp is visible and nothing is drawn.
    if (!canDraw("drawRadialGradient") || !isFinite(c0) || !isFinite(c1) || !std::isfinite(r0) ||
        !std::isfinite(r1) || (r0 < 0 && r1 < 0))
        return;
    if (!shadingFits(state_.ctm, {c0, c1}, {r0, r1})) {
        foundation::log("gfx: drawRadialGradient skipped: its circles lie too far away to draw");
        return;
    }
    double from = 0, to = 1;
    bool extendStart = options & GradientDrawsBeforeStart;
    bool extendEnd = options & GradientDrawsAfterEnd;
    // Circles of negative radius are not drawn: the visible ramp begins (or ends) where r reaches 0.
    auto lerp = [](Point a, Point b, double t) {
        return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    Point origC0 = c0, origC1 = c1;
    // r0 = -2 and r1 = 6 give from = 2 / 8 = 0.25. The start circle moves a quarter of the way
    // towards c1 with radius 0, and the stops are cut to [0.25, 1]. The divisor is positive in
    // both branches, since exactly one radius is negative.
    if (r0 < 0) {
        from = -r0 / (r1 - r0);
        c0 = lerp(origC0, origC1, from);
        r0 = 0;
        // Circles before the clipped start would have negative radii, so the start never extends.
        extendStart = false;
    } else if (r1 < 0) {
        to = r0 / (r0 - r1);
        c1 = lerp(origC0, origC1, to);
        r1 = 0;
        extendEnd = false;
    }
    Shading s;
    s.kind = Shading::Kind::Radial;
    s.start = c0;
    s.end = c1;
    s.startRadius = r0;
    s.endRadius = r1;
    s.stops = gradient.stopsBetween(from, to);
    s.extendStart = extendStart;
    s.extendEnd = extendEnd;
    if (!s.stops.empty())
        current().drawShading(s, state_);
}

void Context::drawImage(const Rect& rect, const Image& image) {
    if (image.isNull() || !isFinite(rect) || !canDraw("drawImage"))
        return;
    // The rect is standardized first, so a rect given with a negative width or height draws the
    // same image.
    current().drawImage(image, rect.standardized(), state_);
}

void Context::drawTiledImage(const Rect& tile, const Image& image) {
    // An empty tile is refused along with a null image or a non-finite tile.
    if (image.isNull() || !isFinite(tile) || tile.isEmpty() || !canDraw("drawTiledImage"))
        return;
    current().drawTiledImage(image, tile.standardized(), state_);
}

void Context::beginTransparencyLayer() {
    // Without a rect of its own, the layer covers the present clip's bounding box.
    beginTransparencyLayerWithRect(clipBoundingBox());
}

void Context::beginTransparencyLayerWithRect(const Rect& rect) {
    Layer layer;
    layer.stateAtBegin = state_;
    // Only a visible shadow or an alpha below 1 makes the layer a group recorded on its own
    // device. Otherwise drawing goes on to the same device, and the layer only brackets the state.
    // Under a singular transform the bounds become a zero rect.
    layer.grouped = state_.shadow.isVisible() || state_.alpha < 1;
    layer.deviceBounds = state_.ctm.isInvertible() ? state_.ctm.apply(rect) : Rect(0, 0, 0, 0);
    saveGState();
    // The depth is taken after the layer's own save, so restores made inside the layer stop there.
    layer.stackDepth = stack_.size();
    // Inside the group, drawing starts without shadow and alpha: the group as a whole gets them.
    state_.shadow = {};
    state_.alpha = 1;
    if (layer.grouped)
        devices_.push_back(std::make_unique<Recorder>(devices_.front()->bounds(), deviceScale()));
    layers_.push_back(layer);
}

void Context::endTransparencyLayer() {
    if (layers_.empty()) {
        foundation::log("gfx: endTransparencyLayer without a layer ignored");
        return;
    }
    // The layer is copied because layers_ is popped below. Saves left open inside it are restored
    // first, while its floor still holds.
    Layer layer = layers_.back();
    while (stack_.size() > layer.stackDepth)
        restoreGState();
    layers_.pop_back();
    if (layer.grouped) {
        std::unique_ptr<Device> group = std::move(devices_.back());
        devices_.pop_back();
        // The cast holds because only a grouped layer pushes a device, and it is always a
        // Recorder. The group is drawn with the shadow and alpha from stateAtBegin.
        current().drawGroup(static_cast<const Recorder&>(*group), layer.deviceBounds, layer.stateAtBegin);
    }
    // The layer is already off layers_, so the floor has dropped and this pops the layer's own
    // save.
    restoreGState();
}

void Context::drawText(std::string_view text, const Rect& rect, const TextStyle& style) {
    // A style without a colour draws nothing.
    if (!style.color || text.empty() || !isFinite(rect))
        return;
    // The layout is sized to the standardized rect and drawn at its origin.
    TextLayout layout = TextLayout::plain(text, style, rect.standardized().size);
    drawTextLayout(layout, rect.standardized().origin);
}

void Context::drawText(const RichText& text, const Rect& rect) {
    if (text.isEmpty() || !isFinite(rect))
        return;
    drawTextLayout(TextLayout::rich(text, rect.standardized().size), rect.standardized().origin);
}

void Context::drawTextLayout(const TextLayout& layout, Point origin) {
    if (!isFinite(origin) || !canDraw("drawText"))
        return;
    current().drawText(layout, origin, state_);
}

void Context::beginPage(const std::optional<Rect>& mediaBox) {
    // Open layers are closed and saves unwound, so each page starts from the default state, an
    // empty path and no clip.
    while (!layers_.empty())
        endTransparencyLayer();
    while (!stack_.empty())
        restoreGState();
    state_ = GraphicsState{};
    path_.clear();
    current().beginPage(mediaBox ? mediaBox->standardized() : defaultMediaBox_);
}

void Context::endPage() {
    while (!layers_.empty())
        endTransparencyLayer();
    while (!stack_.empty())
        restoreGState();
    current().endPage();
}

bool Context::finish() {
    // Open layers are closed but saves are not unwound; the answer is the first device's finish().
    while (!layers_.empty())
        endTransparencyLayer();
    return devices_.front()->finish();
}

} // namespace gfx
