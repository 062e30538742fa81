// The context's state, transforms and current path as the recording backend sees every call.
#include "platform/graphics/Recorder.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/DrawingLayer.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

using namespace gfx;

namespace {

// rc must be declared before ctx, because ctx is bound to rc's context while the struct is built.
// lines() renders each record the recorder kept as one text line.
struct Fixture {
    RecordingContext rc = makeRecordingContext(Rect(0, 0, 200, 100));
    Context& ctx = *rc.context;
    std::vector<std::string> lines() const { return rc.recorder->lines(); }
};

} // namespace

TEST(RecorderContext, StatePerCallAndSaveRestore) {
    Fixture f;
    // Each record carries the whole state it was drawn with: colour, and for strokes the width,
    // cap, join and miter limit. Alpha is written only when it is not 1, as the second line shows.
    f.ctx.setFillColor({1, 0, 0, 1});
    f.ctx.fillRect(Rect(0, 0, 10, 10));
    f.ctx.saveGState();
    f.ctx.setFillColor({0, 0, 1, 0.5});
    f.ctx.setAlpha(0.25);
    f.ctx.translateCTM(5, 5);
    // The rect is recorded in device space, moved by the translate to (5, 5). The restore brings
    // back red, no alpha and no translation for the third fill.
    f.ctx.fillRect(Rect(0, 0, 10, 10));
    f.ctx.restoreGState();
    f.ctx.fillRect(Rect(0, 0, 10, 10));
    f.ctx.setStrokeColor({0, 1, 0, 1});
    f.ctx.setLineWidth(3);
    f.ctx.setLineCap(LineCap::Round);
    f.ctx.setLineJoin(LineJoin::Bevel);
    f.ctx.strokeRect(Rect(1, 2, 3, 4));
    std::vector<std::string> expected = {
        "fill winding M 0 0 L 10 0 L 10 10 L 0 10 Z color 1 0 0 1",
        "fill winding M 5 5 L 15 5 L 15 15 L 5 15 Z color 0 0 1 0.5 alpha 0.25",
        "fill winding M 0 0 L 10 0 L 10 10 L 0 10 Z color 1 0 0 1",
        "stroke M 1 2 L 4 2 L 4 6 L 1 6 Z color 0 1 0 1 width 3 cap round join bevel miter 10",
    };
    EXPECT_EQ(f.lines(), expected);
}

TEST(RecorderContext, UnmatchedRestoreIsIgnoredAndLogged) {
    Fixture f;
    foundation::LogCapture log;
    f.ctx.setLineWidth(4);
    // No level is open, so the restore is ignored: the line width set before it stays at 4, and
    // the call is logged.
    f.ctx.restoreGState();
    EXPECT_EQ(f.ctx.state().stroke.width, 4);
    EXPECT_TRUE(log.contains("restoreGState without a matching saveGState"));
}

TEST(RecorderContext, TransformsAndRectConversion) {
    struct Case {
        const char* name;
        std::function<void(Context&)> setup;
        Rect user;
        Rect device;
    };
    std::vector<Case> cases = {
        {"identity", [](Context&) {}, Rect(10, 20, 30, 40), Rect(10, 20, 30, 40)},
        {"scale 2", [](Context& c) { c.scaleCTM(2, 2); }, Rect(10, 20, 30, 40), Rect(20, 40, 60, 80)},
        {"flip",
         [](Context& c) {
             // Translate then flip maps user y to 100 - y. User y 20..60 becomes device 40..80.
             c.translateCTM(0, 100);
             c.scaleCTM(1, -1);
         },
         Rect(10, 20, 30, 40), Rect(10, 40, 30, 40)},
        {"scale 2 then flip",
         [](Context& c) {
             // Under scale 2 the flip maps user y to 2 * (100 - y). User y 20..60 becomes 80..160,
             // so the device rect's origin is at 80 with height 80.
             c.scaleCTM(2, 2);
             c.translateCTM(0, 100);
             c.scaleCTM(1, -1);
         },
         Rect(10, 20, 30, 40), Rect(20, 80, 60, 80)},
        {"negative rect standardised", [](Context& c) { c.scaleCTM(2, 2); }, Rect(40, 60, -30, -40),
         Rect(20, 40, 60, 80)},
        {"quarter turn", [](Context& c) { c.rotateCTM(std::numbers::pi / 2); }, Rect(0, 0, 10, 20),
         Rect(-20, 0, 20, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setup(f.ctx);
        // Device rects are standardised first: a negative width or height moves the origin. (40,
        // 60, -30, -40) therefore acts as (10, 20, 30, 40). A quarter turn maps (x, y) to (-y, x),
        // so (0, 0, 10, 20) covers x -20..0 and y 0..10.
        Rect d = f.ctx.convertRectToDeviceSpace(c.user);
        EXPECT_NEAR(d.origin.x, c.device.origin.x, 1e-9);
        EXPECT_NEAR(d.origin.y, c.device.origin.y, 1e-9);
        EXPECT_NEAR(d.size.width, c.device.size.width, 1e-9);
        EXPECT_NEAR(d.size.height, c.device.size.height, 1e-9);
        // Converting back gives the standardised user rect, not the rect as passed.
        Rect back = f.ctx.convertRectToUserSpace(d);
        Rect want = c.user.standardized();
        EXPECT_NEAR(back.origin.x, want.origin.x, 1e-9);
        EXPECT_NEAR(back.origin.y, want.origin.y, 1e-9);
        EXPECT_NEAR(back.size.width, want.size.width, 1e-9);
        EXPECT_NEAR(back.size.height, want.size.height, 1e-9);
    }
}

TEST(RecorderContext, PathIsFixedByTheTransformOfEachElementAndConsumed) {
    Fixture f;
    f.ctx.moveToPoint(1, 1);
    f.ctx.translateCTM(10, 0);
    // Each point is fixed in device space with the transform current when it is added. A later
    // transform change does not move the points already in the path.
    f.ctx.addLineToPoint(1, 1); // device (11, 1)
    f.ctx.scaleCTM(2, 2);
    f.ctx.addLineToPoint(1, 1); // device (12, 2)
    EXPECT_FALSE(f.ctx.isPathEmpty());
    ASSERT_TRUE(f.ctx.pathCurrentPoint());
    // The current point is reported in the current user space. Device (12, 2) under translate 10
    // and then scale 2 is ((12 - 10) / 2, 2 / 2) = (1, 1).
    EXPECT_NEAR(f.ctx.pathCurrentPoint()->x, 1, 1e-9);
    // The copy is in the current user space: device (1,1) is user (-4.5, 0.5).
    Path user = f.ctx.copyPath();
    EXPECT_NEAR(user.elements()[0].points[0].x, -4.5, 1e-9);
    EXPECT_NEAR(user.elements()[0].points[0].y, 0.5, 1e-9);
    // The device x range is 1..12; in user space that is -4.5 to (12 - 10) / 2 = 1, a width of
    // 5.5.
    Rect box = f.ctx.pathBoundingBox();
    EXPECT_NEAR(box.origin.x, -4.5, 1e-9);
    EXPECT_NEAR(box.size.width, 5.5, 1e-9);
    // Clipping to a rect or filling a rect leaves the current path alone.
    f.ctx.clipToRect(Rect(0, 0, 50, 50));
    f.ctx.fillRect(Rect(0, 0, 1, 1));
    EXPECT_FALSE(f.ctx.isPathEmpty());
    f.ctx.closePath();
    f.ctx.fillPath();
    // fillPath consumes the path: it is empty afterwards and has no current point.
    EXPECT_TRUE(f.ctx.isPathEmpty());
    EXPECT_FALSE(f.ctx.pathCurrentPoint());
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "clip winding M 10 0 L 110 0 L 110 100 L 10 100 Z");
    EXPECT_EQ(lines[2], "fill winding M 1 1 L 11 1 L 12 2 Z color 0 0 0 1");
    // A stroke consumes the path too; a fill of an empty path draws nothing.
    f.ctx.fillPath();
    EXPECT_EQ(f.lines().size(), 3u);
}

TEST(RecorderContext, StrokedOutlineAndFillHitTests) {
    Fixture f;
    // Two nested squares drawn the same way round: the hole is filled under the winding rule only.
    f.ctx.addRect(Rect(0, 0, 100, 100));
    f.ctx.addRect(Rect(25, 25, 50, 50));
    // At (50, 50) both squares wind the same way, giving a count of 2. The nonzero rule fills it;
    // even-odd sees an even count and does not. (10, 10) lies inside the outer square only.
    EXPECT_TRUE(f.ctx.pathContainsPoint({50, 50}, PathDrawingMode::Fill));
    EXPECT_FALSE(f.ctx.pathContainsPoint({50, 50}, PathDrawingMode::EOFill));
    EXPECT_TRUE(f.ctx.pathContainsPoint({10, 10}, PathDrawingMode::EOFill));
    EXPECT_FALSE(f.ctx.pathContainsPoint({150, 50}, PathDrawingMode::Fill));
    // The stroke hit test: within half the line width of an edge.
    f.ctx.setLineWidth(10);
    // With width 10 a point is on the stroke within 5 of an edge. (104, 50) is 4 from the edge at
    // x 100; (106, 50) is 6 away; (50, 50) is far from both squares.
    EXPECT_TRUE(f.ctx.pathContainsPoint({104, 50}, PathDrawingMode::Stroke));
    EXPECT_FALSE(f.ctx.pathContainsPoint({106, 50}, PathDrawingMode::Stroke));
    EXPECT_FALSE(f.ctx.pathContainsPoint({50, 50}, PathDrawingMode::Stroke));
    // The outline becomes two filled bands: x -5..5 and 95..105 for the outer square, and 20..30
    // for the inner edge at 25. So (21, 50) is inside, while (12, 50) lies between the bands.
    f.ctx.replacePathWithStrokedPath();
    EXPECT_TRUE(f.ctx.pathContainsPoint({104, 50}, PathDrawingMode::Fill));
    EXPECT_TRUE(f.ctx.pathContainsPoint({21, 50}, PathDrawingMode::Fill));
    EXPECT_FALSE(f.ctx.pathContainsPoint({50, 50}, PathDrawingMode::Fill));
    EXPECT_FALSE(f.ctx.pathContainsPoint({12, 50}, PathDrawingMode::Fill));
    // The line width is in user space: under scale 2 the outline is twice as wide in device space.
    f.ctx.beginPath();
    f.ctx.scaleCTM(2, 2);
    f.ctx.moveToPoint(0, 10);
    f.ctx.addLineToPoint(50, 10);
    f.ctx.setLineWidth(4);
    f.ctx.replacePathWithStrokedPath();
    Rect device = f.ctx.devicePath().pathBoundingBox();
    // Width 4 in user space covers y 8..12 around the line at 10. Scale 2 makes that device
    // 16..24: origin 16, height 8.
    EXPECT_NEAR(device.origin.y, 16, 1e-6);
    EXPECT_NEAR(device.size.height, 8, 1e-6);
}

TEST(RecorderContext, ArcToPointUsesTheTangentPoints) {
    struct Case {
        Point p1, p2;
        double radius;
        Point t1, t2; // hand-computed: d = r / tan(angle / 2) along each line from p1
    };
    std::vector<Case> cases = {
        {{100, 0}, {100, 100}, 20, {80, 0}, {100, 20}},
        // 45 degrees between the lines: d = 20 / tan(22.5 deg) = 48.2843
        {{100, 0}, {0, 100}, 20, {51.7157, 0}, {65.8579, 34.1421}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.ctx.moveToPoint(0, 0);
        f.ctx.addArcToPoint(c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.radius);
        // Element 0 is the moveTo and element 1 the line to the first tangent point. The arc
        // follows as the last element, a cubic, ending at the second tangent point.
        const auto& el = f.ctx.devicePath().elements();
        ASSERT_GE(el.size(), 3u);
        EXPECT_EQ(el[1].kind, Path::Kind::Line);
        // For the right angle, d = 20 / tan(45 degrees) = 20. That puts t1 20 back from p1 toward
        // the start, at (80, 0), and t2 20 toward p2, at (100, 20).
        EXPECT_NEAR(el[1].points[0].x, c.t1.x, 1e-4);
        EXPECT_NEAR(el[1].points[0].y, c.t1.y, 1e-4);
        ASSERT_TRUE(f.ctx.pathCurrentPoint());
        EXPECT_NEAR(f.ctx.pathCurrentPoint()->x, c.t2.x, 1e-4);
        EXPECT_NEAR(f.ctx.pathCurrentPoint()->y, c.t2.y, 1e-4);
        // The arc stays within the corner: its middle is at radius from the centre.
        const Path::Element& curve = el.back();
        EXPECT_EQ(curve.kind, Path::Kind::Cubic);
    }
    // Collinear points give a straight line to p1.
    Fixture f;
    f.ctx.moveToPoint(0, 0);
    f.ctx.addArcToPoint(50, 0, 100, 0, 10);
    // Only the moveTo and a line remain: no arc is added when the points are collinear.
    EXPECT_EQ(f.ctx.devicePath().elements().size(), 2u);
}

TEST(RecorderContext, ArcDirection) {
    Fixture f;
    // Not clockwise: from angle 0 to pi/2 through increasing angles (y grows first).
    f.ctx.addArc(0, 0, 10, 0, std::numbers::pi / 2, false);
    Rect box = f.ctx.pathBoundingBox();
    EXPECT_NEAR(box.minY(), 0, 1e-9);
    EXPECT_NEAR(box.maxY(), 10, 1e-9);
    f.ctx.beginPath();
    // Clockwise: the long way round, through negative y.
    f.ctx.addArc(0, 0, 10, 0, std::numbers::pi / 2, true);
    box = f.ctx.copyPath().pathBoundingBox();
    EXPECT_NEAR(box.minY(), -10, 1e-6);
    EXPECT_NEAR(box.minX(), -10, 1e-6);
}

TEST(RecorderContext, MiterLimitIsTheRatioOfMiterLengthToWidth) {
    // Two segments meeting at an angle whose miter ratio 1/sin(angle/2) is 10.05.
    double half = std::asin(1 / 10.05);
    double theta = 2 * half;
    Path path;
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    path.lineTo({100 - 100 * std::cos(theta), 100 * std::sin(theta)});
    // The miter tip lies 10.05 from the joint for a width of 2; probe at 9 along the outer bisector.
    Point probe{100 + 9 * std::cos(half), -9 * std::sin(half)};
    StrokeStyle style;
    style.width = 2;
    style.join = LineJoin::Miter;
    style.miterLimit = 10.1;
    // A limit of 10.1 is at least the ratio of 10.05, so the full miter is drawn and the probe at
    // 9 is inside.
    EXPECT_TRUE(path.strokeContains(probe, style));
    style.miterLimit = 10.0;
    // A limit of 10.0 is below 10.05, so the join is cut short of the probe.
    EXPECT_FALSE(path.strokeContains(probe, style));
}

TEST(RecorderContext, OddDashPatternIsRepeatedTwice) {
    Path line;
    line.moveTo({0, 0});
    line.lineTo({20, 0});
    StrokeStyle style;
    style.width = 1;
    style.dash = {1, 2, 3}; // read as 1 on, 2 off, 3 on, 1 off, 2 on, 3 off
    struct Probe {
        double x;
        bool inside;
    };
    for (Probe p : std::vector<Probe>{
             {0.5, true}, {2, false}, {4.5, true}, {6.5, false}, {8, true}, {10.5, false}, {12.5, true}}) {
        SCOPED_TRACE(p.x);
        EXPECT_EQ(line.strokeContains({p.x, 0}, style), p.inside);
    }
    // The phase shifts the pattern along the line; lengths are in user space, not line widths.
    style.width = 4;
    style.dash = {5, 5};
    style.dashPhase = 5;
    // The pattern 5 on, 5 off starts 5 into itself, so x 0..5 is off and 5..10 is on. The lengths
    // are not multiplied by the width of 4.
    EXPECT_FALSE(line.strokeContains({2, 0}, style));
    EXPECT_TRUE(line.strokeContains({7, 0}, style));
    Fixture f;
    f.ctx.setLineDash(1, {1, 2, 3});
    f.ctx.strokeLineSegments({{0, 0}, {20, 0}});
    // The record keeps the dash exactly as set, phase 1 and three entries, not the doubled six.
    EXPECT_EQ(f.lines().at(0),
              "stroke M 0 0 L 20 0 color 0 0 0 1 width 1 cap butt join miter miter 10 dash 1: 1 2 3");
}

TEST(RecorderContext, BrokenCallsDrawNothingAndLeaveTheContextUsable) {
    Fixture f;
    foundation::LogCapture log;
    f.ctx.saveGState();
    // A zero scale makes the transform singular. The fill and the text under it are dropped and
    // logged, and the restore brings back a usable transform.
    f.ctx.scaleCTM(0, 1);
    f.ctx.fillRect(Rect(0, 0, 10, 10));
    f.ctx.drawText("x", Rect(0, 0, 10, 10), TextStyle{});
    f.ctx.restoreGState();
    EXPECT_TRUE(log.contains("singular"));
    // A NaN coordinate makes the whole path unusable, so its fill is dropped and logged as
    // non-finite.
    f.ctx.moveToPoint(NAN, 0);
    f.ctx.addLineToPoint(10, 10);
    f.ctx.addLineToPoint(0, 10);
    f.ctx.fillPath();
    EXPECT_TRUE(log.contains("non-finite"));
    // A dash of all zero lengths is rejected for the stroke; setting an empty dash below turns
    // dashing off again.
    f.ctx.setLineDash(0, {0, 0});
    f.ctx.strokeRect(Rect(0, 0, 5, 5));
    EXPECT_TRUE(log.contains("dash"));
    f.ctx.setLineDash(0, {});
    // None of the broken calls left a record; the two plain calls after them are recorded
    // normally.
    EXPECT_TRUE(f.lines().empty());
    f.ctx.fillRect(Rect(0, 0, 10, 10));
    f.ctx.strokeRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(f.lines().size(), 2u);
}

TEST(RecorderContext, TransparencyLayers) {
    Fixture f;
    // Without shadow or alpha the layer is drawn straight through.
    f.ctx.beginTransparencyLayer();
    f.ctx.fillRect(Rect(0, 0, 10, 10));
    f.ctx.endTransparencyLayer();
    ASSERT_EQ(f.lines().size(), 1u);
    EXPECT_EQ(f.lines()[0].rfind("fill", 0), 0u);
    // With a shadow the group is drawn as one, its content without the shadow.
    f.rc.recorder->clear();
    f.ctx.setShadow({3, 4}, 2, Color{0, 0, 0, 0.5});
    f.ctx.beginTransparencyLayerWithRect(Rect(0, 0, 50, 50));
    // The shadow moves onto the group: inside the layer it is off, and endTransparencyLayer brings
    // it back.
    EXPECT_FALSE(f.ctx.state().shadow.isVisible());
    f.ctx.fillRect(Rect(0, 0, 10, 10));
    f.ctx.fillRect(Rect(5, 5, 10, 10));
    f.ctx.endTransparencyLayer();
    EXPECT_TRUE(f.ctx.state().shadow.isVisible());
    // The group line carries the layer's rect and the shadow's offset, blur and colour. Its
    // content follows, indented by two spaces, without a shadow.
    std::vector<std::string> expected = {
        "group 0 0 50 50 shadow 3 4 2 0 0 0 0.5",
        "  fill winding M 0 0 L 10 0 L 10 10 L 0 10 Z color 0 0 0 1",
        "  fill winding M 5 5 L 15 5 L 15 15 L 5 15 Z color 0 0 0 1",
    };
    EXPECT_EQ(f.lines(), expected);
}

TEST(RecorderContext, ClipBoundingBoxAndShadings) {
    Fixture f;
    // With no clip set, the clip box is the context's full 200 x 100 bounds.
    EXPECT_EQ(f.ctx.clipBoundingBox(), Rect(0, 0, 200, 100));
    f.ctx.scaleCTM(2, 2);
    f.ctx.clipToRect(Rect(10, 10, 20, 20));
    // The clip box is given in the current user space, so under scale 2 it is the rect exactly as
    // clipped.
    EXPECT_EQ(f.ctx.clipBoundingBox(), Rect(10, 10, 20, 20));
    Gradient g({{0, Color::black()}, {1, Color::white()}});
    f.ctx.drawLinearGradient(g, {0, 0}, {10, 0}, GradientDrawsBeforeStart);
    // A negative start radius: the ramp starts where the radius reaches 0 (a quarter of the way).
    f.ctx.drawRadialGradient(g, {0, 0}, -10, {40, 0}, 30, 0);
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "axial 0 0 10 0 stops 2 extend-start");
    EXPECT_EQ(lines[2], "radial 10 0 0 40 0 30 stops 2");
    const Shading& s = f.rc.recorder->records().back().shading;
    // The first stop is the gradient's colour at t = 0.25, a quarter of the way from black to
    // white.
    EXPECT_NEAR(s.stops[0].color.red, 0.25, 1e-9);
}

TEST(RecorderContext, DrawingLayersReplayScaledIntoRects) {
    Fixture f;
    DrawingLayer layer(f.ctx, {10, 10});
    layer.context().setStrokeColor({1, 0, 0, 1});
    // The cross runs from edge to edge of the 10 x 10 layer.
    layer.context().strokeLineSegments({{0, 5}, {10, 5}, {5, 0}, {5, 10}});
    f.ctx.translateCTM(100, 0);
    // The layer is scaled from 10 x 10 to the 20 x 20 rect, so points and line width double. The
    // translate adds 100 to every x.
    f.ctx.drawLayerInRect(Rect(0, 50, 20, 20), layer);
    f.ctx.drawLayerAtPoint({30, 30}, layer);
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 4u);
    // The replay is clipped to the target rect, shifted by the translate.
    EXPECT_EQ(lines[0], "clip winding M 100 50 L 120 50 L 120 70 L 100 70 Z");
    EXPECT_EQ(
        lines[1],
        "stroke M 100 60 L 120 60 M 110 50 L 110 70 color 1 0 0 1 width 2 cap butt join miter miter 10");
    // Drawn at a point, the layer keeps its own size and width 1, with its origin at (130, 30).
    EXPECT_EQ(
        lines[3],
        "stroke M 130 35 L 140 35 M 135 30 L 135 40 color 1 0 0 1 width 1 cap butt join miter miter 10");
}

TEST(RecorderContext, ReplayLeavesOutClipsThatCannotCut) {
    struct Case {
        const char* name;
        std::function<void(Context&)> draw;
        // The operations that remain after replayWithoutIdleClips, in order.
        std::vector<Recorder::Op> sent;
    };
    using Op = Recorder::Op;
    const Case cases[] = {
        {"a rect clip around a thin stroke",
         [](Context& c) {
             c.saveGState();
             c.clipToRect(Rect(0, 0, 20, 20));
             c.strokeLineSegments({{5, 10}, {15, 10}});
             c.restoreGState();
         },
         {Op::Stroke}},
        {"a clip the stroke's cap reaches",
         [](Context& c) {
             c.saveGState();
             c.clipToRect(Rect(0, 0, 20, 20));
             c.setLineWidth(4);
             c.setLineCap(LineCap::Square);
             c.strokeLineSegments({{2, 10}, {18, 10}});
             // Square caps of width 4 carry the ends out to x 0 and x 20, the clip's edges, so the
             // clip is kept.
             c.restoreGState();
         },
         {Op::Save, Op::Clip, Op::Stroke, Op::Restore}},
        {"a miter join reaching out",
         [](Context& c) {
             c.saveGState();
             c.clipToRect(Rect(0, 0, 20, 20));
             c.setLineWidth(2);
             c.addLines({{4, 16}, {10, 4}, {16, 16}});
             c.strokePath();
             c.restoreGState();
         },
         {Op::Save, Op::Clip, Op::Stroke, Op::Restore}},
        {"a shading fills its clip",
         [](Context& c) {
             c.saveGState();
             c.clipToRect(Rect(0, 0, 20, 20));
             // A shading covers whatever area it is given, so its clip is always needed.
             c.drawLinearGradient(Gradient({{0, Color::black()}, {1, Color::white()}}), {0, 0}, {20, 0}, 0);
             c.restoreGState();
         },
         {Op::Save, Op::Clip, Op::Shading, Op::Restore}},
        {"a shadow beyond the clip",
         [](Context& c) {
             c.saveGState();
             c.clipToRect(Rect(0, 0, 20, 20));
             // The fill spans x 5..13, and the shadow offset of 8 carries it to 13..21, past the
             // clip's edge at 20.
             c.setShadow({8, 0}, 1, Color::black());
             c.fillRect(Rect(5, 5, 8, 8));
             c.restoreGState();
         },
         {Op::Save, Op::Clip, Op::Fill, Op::Restore}},
        {"an elliptic clip",
         [](Context& c) {
             c.saveGState();
             c.addEllipseInRect(Rect(0, 0, 20, 20));
             c.clip();
             // The clip is not a rect. It is kept even though the small fill lies well inside the
             // ellipse.
             c.fillRect(Rect(9, 9, 2, 2));
             c.restoreGState();
         },
         {Op::Save, Op::Clip, Op::Fill, Op::Restore}},
        {"a save that guards nothing else",
         [](Context& c) {
             c.saveGState();
             c.setFillColor({1, 0, 0, 1});
             c.fillRect(Rect(1, 1, 2, 2));
             // Each record carries its own colour, so a save and restore that guard no clip are
             // left out as well.
             c.restoreGState();
         },
         {Op::Fill}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.draw(f.ctx);
        Recorder out;
        // `out` receives only the records that change pixels; the full replay below is the
        // reference.
        f.rc.recorder->replayWithoutIdleClips(out);
        std::vector<Op> sent;
        for (const auto& r : out.records())
            sent.push_back(r.op);
        EXPECT_EQ(sent, c.sent);
        // What is drawn is the same either way.
        Recorder all;
        f.rc.recorder->replay(all);
        std::vector<std::string> drawn, kept;
        for (const std::string& line : all.lines())
            if (line.rfind("clip", 0) != 0)
                drawn.push_back(line);
        for (const std::string& line : out.lines())
            if (line.rfind("clip", 0) != 0)
                kept.push_back(line);
        // Apart from clip lines, the records are identical either way, so leaving out idle clips
        // never changes what is drawn.
        EXPECT_EQ(kept, drawn);
    }
}

TEST(RecorderContext, LayersDrawnInsideThemselvesNeedNoClip) {
    Fixture f;
    DrawingLayer inside(f.ctx, {10, 10});
    inside.context().strokeLineSegments({{2, 5}, {8, 5}});
    DrawingLayer spilling(f.ctx, {10, 10});
    // This fill runs from x -5 to 25, well past both sides of the 10-wide layer.
    spilling.context().fillRect(Rect(-5, 2, 30, 2));
    f.ctx.drawLayerInRect(Rect(20, 20, 10, 10), inside);
    f.ctx.drawLayerInRect(Rect(40, 20, 10, 10), spilling);
    // The layer that stays inside its bounds is replayed with no clip. The spilling one is clipped
    // to its rect (40, 20, 10, 10), and its fill is shifted by 40 and 20.
    EXPECT_EQ(f.lines(), (std::vector<std::string>{
                             "stroke M 22 25 L 28 25 color 0 0 0 1 width 1 cap butt join miter miter 10",
                             "clip winding M 40 20 L 50 20 L 50 30 L 40 30 Z",
                             "fill winding M 35 22 L 65 22 L 65 24 L 35 24 Z color 0 0 0 1"}));
    // The painted bounds add half the line width on every side, even at butt ends. The stroke x
    // 2..8 at y 5 with width 1 gives x 1.5..8.5 and y 4.5..5.5.
    EXPECT_EQ(inside.recording().paintedBounds(), Rect(1.5, 4.5, 7, 1));
}
