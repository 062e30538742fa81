// Line styles: the state they apply, the three ways of stroking (gradient strokes in detail), opacity,
// copies, and the pixel alignment a style chooses.
#include "plot/foundation/CPTLineStyle.h"

#include "platform/graphics/Recorder.h"
#include "tests/plot/SpecialNumbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Collects the Stroke records in the order they were recorded, as pointers into the recorder's
// list.
std::vector<const gfx::Recorder::Record*> strokes(const gfx::Recorder& recorder) {
    std::vector<const gfx::Recorder::Record*> out;
    for (const auto& r : recorder.records())
        if (r.op == gfx::Recorder::Op::Stroke)
            out.push_back(&r);
    return out;
}
} // namespace

TEST(CPTLineStyle, AppliesTheDefaultState) {
    auto rc = gfx::makeRecordingContext();
    gfx::Context& ctx = *rc.context;
    // Every property is set away from its default first, so each expectation below shows that the
    // style wrote the value rather than finding it already there.
    ctx.setLineCap(gfx::LineCap::Round);
    ctx.setLineJoin(gfx::LineJoin::Bevel);
    ctx.setMiterLimit(3);
    ctx.setLineWidth(7);
    ctx.setLineDash(2, {4, 4});
    ctx.setStrokeColor({0, 1, 0, 1});
    ctx.setFillColor({0, 0, 1, 1});
    CPTLineStyle::lineStyle()->setLineStyleInContext(ctx);
    const gfx::StrokeStyle& stroke = ctx.state().stroke;
    // A default style gives butt caps, miter joins, a miter limit of 10, width 1, no dash and
    // black; it leaves the fill colour alone.
    EXPECT_EQ(stroke.cap, gfx::LineCap::Butt);
    EXPECT_EQ(stroke.join, gfx::LineJoin::Miter);
    EXPECT_EQ(stroke.miterLimit, 10);
    EXPECT_EQ(stroke.width, 1);
    EXPECT_TRUE(stroke.dash.empty());
    EXPECT_EQ(stroke.dashPhase, 0);
    EXPECT_EQ(ctx.state().strokeColor, gfx::Color::black());
    EXPECT_EQ(ctx.state().fillColor, (gfx::Color{0, 0, 1, 1})); // not touched

    auto dashed = CPTMutableLineStyle::lineStyle();
    dashed->setDashPattern({5, 2});
    dashed->setPatternPhase(1);
    // The test expects cap value 2 to map to Square and join value 1 to map to Round.
    dashed->setLineCap(2);
    dashed->setLineJoin(1);
    dashed->setLineColor(CPTColor::redColor());
    dashed->setLineStyleInContext(ctx);
    EXPECT_EQ(ctx.state().stroke.dash, (std::vector<double>{5, 2}));
    EXPECT_EQ(ctx.state().stroke.dashPhase, 1);
    EXPECT_EQ(ctx.state().stroke.cap, gfx::LineCap::Square);
    EXPECT_EQ(ctx.state().stroke.join, gfx::LineJoin::Round);
    EXPECT_EQ(ctx.state().strokeColor, (gfx::Color{1, 0, 0, 1}));

    // An empty dash pattern resets the dash as no pattern does, phase included.
    dashed->setDashPattern({});
    // The previous call left the dash {5, 2} with phase 1, so the empty pattern has to clear both.
    dashed->setLineStyleInContext(ctx);
    EXPECT_TRUE(ctx.state().stroke.dash.empty());
    EXPECT_EQ(ctx.state().stroke.dashPhase, 0);

    // Without a colour the stroke colour stays as it was.
    dashed->setLineColor(nullptr);
    ctx.setStrokeColor({0.5, 0.5, 0.5, 1});
    dashed->setLineStyleInContext(ctx);
    EXPECT_EQ(ctx.state().strokeColor, (gfx::Color{0.5, 0.5, 0.5, 1}));
}

TEST(CPTLineStyle, Opacity) {
    const auto translucentGradient = CPTGradient::gradientWithBeginningColor(
        *CPTColor::redColor(), *CPTColor::blueColor()->colorWithAlphaComponent(0.5));
    const auto opaqueGradient =
        CPTGradient::gradientWithBeginningColor(*CPTColor::redColor(), *CPTColor::blueColor());
    struct Case {
        const char* name;
        std::vector<CGFloat> dash;
        std::shared_ptr<CPTColor> color;
        std::shared_ptr<CPTFill> fill;
        std::shared_ptr<CPTGradient> gradient;
        bool opaque;
    };
    const auto clearFill = CPTFill::fillWithColor(CPTColor::clearColor());
    // A single dash length counts as solid, and two lengths do not. A translucent gradient
    // outweighs an opaque colour, and an opaque gradient outweighs a clear one. A clear fill is
    // consulted before the black colour, and nothing set counts as not opaque.
    const Case cases[] = {
        {"opaque colour", {}, CPTColor::blackColor(), nullptr, nullptr, true},
        {"translucent colour",
         {},
         CPTColor::blackColor()->colorWithAlphaComponent(0.5),
         nullptr,
         nullptr,
         false},
        {"one dash length", {3}, CPTColor::blackColor(), nullptr, nullptr, true},
        {"two dash lengths", {3, 3}, CPTColor::blackColor(), nullptr, nullptr, false},
        {"translucent gradient wins", {}, CPTColor::blackColor(), nullptr, translucentGradient, false},
        {"opaque gradient", {}, CPTColor::clearColor(), nullptr, opaqueGradient, true},
        {"fill before colour", {}, CPTColor::blackColor(), clearFill, nullptr, false},
        {"nothing set", {}, nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto style = CPTMutableLineStyle::lineStyle();
        style->setDashPattern(c.dash);
        style->setLineColor(c.color);
        style->setLineFill(c.fill);
        style->setLineGradient(c.gradient);
        EXPECT_EQ(style->isOpaque(), c.opaque);
    }
}

// The strokes narrow by two device pixels each time, which at scale 2 is one user unit: widths 4,
// 3, 2, 1. Each stroke's colour position is (4 - width) / 4, so width 3 gives position 0.25 and
// colour (0.75, 0, 0.25, 1).
TEST(CPTLineStyle, GradientStrokesNarrowByTwoDevicePixels) {
    // Red at the edges (position 0) to blue at the centre line (position 1).
    auto style = CPTMutableLineStyle::lineStyle();
    style->setLineWidth(4);
    style->setLineGradient(
        CPTGradient::gradientWithBeginningColor(*CPTColor::redColor(), *CPTColor::blueColor()));
    auto rc = gfx::makeRecordingContext();
    rc.context->scaleCTM(2, 2);
    rc.context->moveToPoint(0, 10);
    rc.context->addLineToPoint(50, 10);
    style->strokePathInContext(*rc.context);
    const auto drawn = strokes(*rc.recorder);
    ASSERT_EQ(drawn.size(), 4u);
    // The loop stops before width 0, so four strokes are drawn, all with the same path.
    const double widths[] = {4, 3, 2, 1};
    const double positions[] = {0, 0.25, 0.5, 0.75};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i]->state.stroke.width, widths[i]);
        EXPECT_EQ(drawn[i]->state.strokeColor, (gfx::Color{1 - positions[i], 0, positions[i], 1}));
        EXPECT_EQ(drawn[i]->path, drawn[0]->path);
    }
    // Stroking uses up the current path, just as a plain stroke does.
    EXPECT_TRUE(rc.context->isPathEmpty());
    // The loop leaves the last width and colour in the context.
    EXPECT_EQ(rc.context->state().stroke.width, 1);

    // The rectangle form strokes the rectangle the same way.
    rc.recorder->clear();
    // The same scale 2 and width 4 give the same four strokes for a rectangle.
    style->strokeRect(CGRect(1, 1, 20, 10), *rc.context);
    EXPECT_EQ(strokes(*rc.recorder).size(), 4u);

    // Width 0: nothing, and the path is gone.
    rc.recorder->clear();
    // At width 0 there is no stroke to narrow, yet the rectangle added below still has to be
    // cleared from the path.
    style->setLineWidth(0);
    rc.context->addRect(CGRect(0, 0, 5, 5));
    style->strokePathInContext(*rc.context);
    EXPECT_TRUE(rc.recorder->records().empty());
    EXPECT_TRUE(rc.context->isPathEmpty());
}

TEST(CPTLineStyle, GradientStrokesEndOnEveryScale) {
    auto style = CPTMutableLineStyle::lineStyle();
    style->setLineWidth(4);
    style->setLineGradient(
        CPTGradient::gradientWithBeginningColor(*CPTColor::redColor(), *CPTColor::blueColor()));
    struct Case {
        double scale;
        std::size_t attempts; // strokes tried, drawn or refused
    };
    // Scales 0 and infinity leave no pixel to narrow by; 1e308 narrows by less than the width can show;
    // 1e6 would need two million strokes and stops at the bound.
    for (const Case c : {Case{0, 1}, Case{kInf, 1}, Case{kNaN, 1}, Case{1e308, 1}, Case{1e6, 4096}}) {
        SCOPED_TRACE(c.scale);
        auto rc = gfx::makeRecordingContext();
        rc.context->saveGState();
        rc.context->scaleCTM(c.scale, c.scale);
        rc.context->moveToPoint(0, 0);
        rc.context->addLineToPoint(1e-6, 0);
        // The path is only 1e-6 long, so at scale 1e6 it spans a single device pixel. The stroke
        // count depends on the width alone, not on the length.
        style->strokePathWithGradient(style->lineGradient().get(), *rc.context);
        // Only the bounded case has an exact count, 4096. The others may draw one stroke or refuse
        // it.
        if (c.attempts > 1)
            EXPECT_EQ(strokes(*rc.recorder).size(), c.attempts);
        else
            EXPECT_LE(strokes(*rc.recorder).size(), 1u);
        // Restoring the state saved before the scale and then filling must record exactly one
        // line. This shows the gradient stroke left no stray operation and did not break the
        // context.
        rc.context->restoreGState();
        rc.recorder->clear();
        rc.context->fillRect(CGRect(0, 0, 3, 3));
        EXPECT_EQ(rc.recorder->lines().size(), 1u);
    }
    // Without a gradient nothing is drawn.
    auto rc = gfx::makeRecordingContext();
    rc.context->addRect(CGRect(0, 0, 3, 3));
    // A null gradient records nothing, even with a rectangle waiting in the path.
    style->strokePathWithGradient(nullptr, *rc.context);
    EXPECT_TRUE(rc.recorder->records().empty());
}

TEST(CPTLineStyle, FillsPaintTheStrokedOutlineAndPlainStylesStroke) {
    auto style = CPTMutableLineStyle::lineStyle();
    style->setLineWidth(2);
    style->setLineFill(CPTFill::fillWithColor(CPTColor::greenColor()));
    auto rc = gfx::makeRecordingContext();
    style->setLineStyleInContext(*rc.context);
    style->strokeRect(CGRect(10, 10, 20, 20), *rc.context);
    // With a fill, the rectangle is not stroked. Its stroked outline is filled inside a save and
    // restore.
    ASSERT_EQ(rc.recorder->records().size(), 3u); // save, fill, restore
    const auto& fill = rc.recorder->records()[1];
    EXPECT_EQ(fill.op, gfx::Recorder::Op::Fill);
    EXPECT_EQ(fill.state.fillColor, (gfx::Color{0, 1, 0, 1}));
    // Width 2 widens the rectangle by half the width on each side: (10,10,20,20) becomes
    // (9,9,22,22).
    EXPECT_EQ(fill.path.boundingBox(), CGRect(9, 9, 22, 22));

    rc.recorder->clear();
    auto plain = CPTLineStyle::lineStyle();
    plain->setLineStyleInContext(*rc.context);
    rc.context->moveToPoint(0, 0);
    rc.context->addLineToPoint(10, 0);
    plain->strokePathInContext(*rc.context);
    plain->strokeRect(CGRect(0, 0, 4, 4), *rc.context);
    // Without a fill or a gradient, both the path form and the rectangle form are plain strokes
    // that carry the style set before them. The rectangle is traced from its origin and closed.
    EXPECT_EQ(rc.recorder->lines(),
              (std::vector<std::string>{
                  "stroke M 0 0 L 10 0 color 0 0 0 1 width 1 cap butt join miter miter 10",
                  "stroke M 0 0 L 4 0 L 4 4 L 0 4 Z color 0 0 0 1 width 1 cap butt join miter miter 10"}));
}

TEST(CPTLineStyle, UnusableNumbersDrawNothingWrong) {
    struct Case {
        const char* name;
        double width;
        std::vector<CGFloat> dash;
        double phase;
    };
    const Case cases[] = {
        {"NaN width", kNaN, {}, 0},      {"infinite width", kInf, {}, 0}, {"NaN dash", 1, {kNaN, 2}, 0},
        {"infinite dash", 1, {kInf}, 0}, {"NaN phase", 1, {2, 2}, kNaN},  {"infinite phase", 1, {2, 2}, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Way 0 strokes with the colour, way 1 with a fill and way 2 with a gradient. Each uses
        // both the path form and the rectangle form.
        for (int way = 0; way < 3; ++way) {
            auto style = CPTMutableLineStyle::lineStyle();
            style->setLineWidth(c.width);
            style->setDashPattern(c.dash);
            style->setPatternPhase(c.phase);
            if (way == 1)
                style->setLineFill(CPTFill::fillWithColor(CPTColor::redColor()));
            if (way == 2)
                style->setLineGradient(
                    CPTGradient::gradientWithBeginningColor(*CPTColor::redColor(), *CPTColor::blueColor()));
            auto rc = gfx::makeRecordingContext();
            rc.context->saveGState();
            style->setLineStyleInContext(*rc.context);
            rc.context->moveToPoint(0, 0);
            rc.context->addLineToPoint(10, 10);
            style->strokePathInContext(*rc.context);
            style->strokeRect(CGRect(0, 0, 10, 10), *rc.context);
            rc.context->restoreGState();
            rc.recorder->clear();
            // After the restore, a fill must record exactly one line whichever way stroked.
            rc.context->fillRect(CGRect(0, 0, 3, 3));
            EXPECT_EQ(rc.recorder->lines().size(), 1u) << way;
        }
    }
}

TEST(CPTLineStyle, CopiesHaveAFixedClassAndTheirOwnDashes) {
    auto style = CPTMutableLineStyle::lineStyle();
    style->setDashPattern({4, 2});
    style->setLineWidth(3);
    style->setLineColor(CPTColor::redColor());
    style->setLineFill(CPTFill::fillWithColor(CPTColor::blueColor()));

    const auto copy = style->copy();
    EXPECT_STREQ(copy->className(), "CPTLineStyle");
    // A copy of a mutable style is the plain class, not a mutable one that merely reports another
    // name.
    EXPECT_EQ(dynamic_cast<const CPTMutableLineStyle*>(copy.get()), nullptr);
    EXPECT_EQ(copy->dashPattern(), (std::vector<CGFloat>{4, 2}));
    // The copy's dash pattern is equal but has its own storage, so changing the original's pattern
    // cannot reach it.
    EXPECT_NE(copy->dashPattern().data(), style->dashPattern().data());
    EXPECT_EQ(copy->lineWidth(), 3);
    // The colour and fill are shared by pointer, not duplicated. The test also relies on redColor
    // returning the same object each time.
    EXPECT_EQ(copy->lineColor().get(), CPTColor::redColor().get());
    EXPECT_EQ(copy->lineFill().get(), style->lineFill().get());

    // A mutable copy is its own object: setting its dashes leaves the copy's {4, 2} alone.
    const auto mutableCopy = copy->mutableCopy();
    EXPECT_STREQ(mutableCopy->className(), "CPTMutableLineStyle");
    mutableCopy->setDashPattern({1});
    EXPECT_EQ(copy->dashPattern(), (std::vector<CGFloat>{4, 2}));
    // lineStyleWithStyle builds the class it is called on, whatever the class of its argument.
    EXPECT_STREQ(CPTMutableLineStyle::lineStyleWithStyle(*copy)->className(), "CPTMutableLineStyle");
    EXPECT_STREQ(CPTLineStyle::lineStyleWithStyle(*style)->className(), "CPTLineStyle");
}

TEST(CPTLineStyle, RectsAlignForTheirStyle) {
    struct Case {
        const char* name;
        double scale;
        double width; // 0: no style
        CGRect rect;
        bool edge;
    };
    // Device width decides the alignment. Width 1 x scale 2 = 2 and width 2 x scale 3 = 6 go to
    // pixel edges. Widths of 1 and 3 device pixels, a near-zero width, a zero height and no style
    // go to pixel centres.
    const Case cases[] = {
        {"unscaled whole width", 1, 1, CGRect(1.2, 3.7, 10, 5), false},
        {"width 1.5 at scale 2", 2, 1.5, CGRect(1.2, 3.7, 10, 5), false},
        {"width 1 at scale 2", 2, 1, CGRect(1.2, 3.7, 10, 5), true},
        {"width 2 at scale 3", 3, 2, CGRect(1.2, 3.7, 10, 5), true},
        {"height 0", 2, 1, CGRect(1.2, 3.7, 10, 0), false},
        {"width 0", 2, 0.0000001, CGRect(1.2, 3.7, 10, 5), false},
        {"no style", 2, 0, CGRect(1.2, 3.7, 10, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rc = gfx::makeRecordingContext();
        rc.context->scaleCTM(c.scale, c.scale);
        auto style = CPTMutableLineStyle::lineStyle();
        style->setLineWidth(c.width);
        // A width of 0 stands for "no style" and passes nullptr; the 1e-7 case passes a real but
        // nearly empty style.
        const CGRect aligned =
            CPTRectAlignedForLineStyle(*rc.context, c.width > 0 ? style.get() : nullptr, c.rect);
        EXPECT_EQ(aligned, c.edge ? CPTRectAlignedToPixelEdge(*rc.context, c.rect)
                                  : CPTRectAlignedToPixelCenter(*rc.context, c.rect));
    }
}

TEST(CPTLineStyle, PreviewStrokesTheAlignedRect) {
    auto style = CPTMutableLineStyle::lineStyle();
    style->setLineWidth(4);
    style->setLineColor(CPTColor::redColor());
    const gfx::Image preview = style->debugQuickLookObject();
    ASSERT_EQ(preview.pixelWidth(), 100);
    // The edge pixel at (0,50) is red and the middle one is not, so the aligned rectangle is
    // stroked, not filled.
    EXPECT_EQ(preview.pixel(0, 50), (gfx::Color{1, 0, 0, 1}));
    EXPECT_NE(preview.pixel(50, 50), (gfx::Color{1, 0, 0, 1}));
}
