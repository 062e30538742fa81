// Line caps: the outline of every type, drawing turned to the line's direction, which parts draw, the
// cached outline, copies, and numbers that cannot be drawn.
#include "plot/foundation/CPTLineCap.h"

#include "platform/graphics/Output.h"
#include "platform/graphics/Recorder.h"
#include "tests/plot/SpecialNumbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Keeps the first point of each Move and Line element and skips every other kind, Close included,
// so a closed outline and an open one with the same corners give the same vertex list.
std::vector<CGPoint> points(const gfx::Path& path) {
    std::vector<CGPoint> out;
    for (const auto& e : path.elements())
        if (e.kind == gfx::Path::Kind::Move || e.kind == gfx::Path::Kind::Line)
            out.push_back(e.points[0]);
    return out;
}

// Keeps every element kind in order, Close included, so the tests can tell an open outline from a
// closed one with the same vertices.
std::vector<gfx::Path::Kind> kinds(const gfx::Path& path) {
    std::vector<gfx::Path::Kind> out;
    for (const auto& e : path.elements())
        out.push_back(e.kind);
    return out;
}

// Drops Save and Restore so the expected lists hold only the painting operations in the order they
// happened, whatever state bracketing the cap does around them.
std::vector<gfx::Recorder::Op> drawingOps(const gfx::Recorder& recorder) {
    std::vector<gfx::Recorder::Op> out;
    for (const auto& r : recorder.records())
        if (r.op != gfx::Recorder::Op::Save && r.op != gfx::Recorder::Op::Restore)
            out.push_back(r.op);
    return out;
}

// Returns the first record with the given operation, or nullptr when there is none; the callers
// compare against nullptr to learn whether anything was stroked at all.
const gfx::Recorder::Record* firstOf(const gfx::Recorder& recorder, gfx::Recorder::Op op) {
    for (const auto& r : recorder.records())
        if (r.op == op)
            return &r;
    return nullptr;
}

// A size mismatch ends only this helper, before it can index past the shorter list; the test
// itself goes on. The index streamed after each check names the failing vertex.
void expectPoints(const std::vector<CGPoint>& actual, const std::vector<CGPoint>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << i;
    }
}

} // namespace

TEST(CPTLineCap, OutlinesOfEveryType) {
    using K = gfx::Path::Kind;
    // W and H are half of the 4 x 6 size set in the loop, so every expected outline is centred on
    // the origin, e.g. the rectangle runs from (-2,-3) to (2,3).
    const double W = 2, H = 3; // size 4 x 6
    // The sine of 60 degrees, for hexagon and snow points 60 degrees round from the top; the
    // pentagon's factors are the sines and cosines of 72 and 144 degrees.
    const double s60 = 0.86602540378;
    struct Case {
        CPTLineCapType type;
        std::vector<CGPoint> vertices;
        std::vector<K> kinds;
    };
    // None and the out-of-range value 13 expect an empty path. The solid arrow is the open arrow
    // plus a Close. Bar, cross and snow start each stroke with a new Move. The swept arrow's
    // fourth point is 0.375 x 6 = 2.25 below the tip.
    const Case cases[] = {
        {CPTLineCapTypeNone, {}, {}},
        {CPTLineCapTypeOpenArrow, {{-W, -H}, {0, 0}, {W, -H}}, {K::Move, K::Line, K::Line}},
        {CPTLineCapTypeSolidArrow, {{-W, -H}, {0, 0}, {W, -H}}, {K::Move, K::Line, K::Line, K::Close}},
        {CPTLineCapTypeSweptArrow,
         {{-W, -H}, {0, 0}, {W, -H}, {0, -0.375 * 6}},
         {K::Move, K::Line, K::Line, K::Line, K::Close}},
        {CPTLineCapTypeRectangle,
         {{-W, -H}, {W, -H}, {W, H}, {-W, H}},
         {K::Move, K::Line, K::Line, K::Line, K::Close}},
        {CPTLineCapTypeDiamond,
         {{0, H}, {W, 0}, {0, -H}, {-W, 0}},
         {K::Move, K::Line, K::Line, K::Line, K::Close}},
        {CPTLineCapTypePentagon,
         {{0, H},
          {0.9510565163 * W, 0.30901699437 * H},
          {0.58778525229 * W, -0.80901699437 * H},
          {-0.58778525229 * W, -0.80901699437 * H},
          {-0.9510565163 * W, 0.30901699437 * H}},
         {K::Move, K::Line, K::Line, K::Line, K::Line, K::Close}},
        {CPTLineCapTypeHexagon,
         {{0, H},
          {s60 * W, 0.5 * H},
          {s60 * W, -0.5 * H},
          {0, -H},
          {-s60 * W, -0.5 * H},
          {-s60 * W, 0.5 * H}},
         {K::Move, K::Line, K::Line, K::Line, K::Line, K::Line, K::Close}},
        {CPTLineCapTypeBar, {{W, 0}, {-W, 0}}, {K::Move, K::Line}},
        {CPTLineCapTypeCross, {{-W, H}, {W, -H}, {W, H}, {-W, -H}}, {K::Move, K::Line, K::Move, K::Line}},
        {CPTLineCapTypeSnow,
         {{0, H},
          {0, -H},
          {s60 * W, -0.5 * H},
          {-s60 * W, 0.5 * H},
          {-s60 * W, -0.5 * H},
          {s60 * W, 0.5 * H}},
         {K::Move, K::Line, K::Move, K::Line, K::Move, K::Line}},
        {static_cast<CPTLineCapType>(13), {}, {}},
    };
    // Each case builds a fresh cap, so no outline cached for one type carries into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto cap = std::make_shared<CPTLineCap>();
        cap->setLineCapType(c.type);
        cap->setSize({4, 6});
        const gfx::Path path = cap->newLineCapPath();
        EXPECT_EQ(kinds(path), c.kinds);
        expectPoints(points(path), c.vertices);
        // Drawn pointing up at the origin, the stroke follows the outline exactly.
        auto rc = gfx::makeRecordingContext();
        // Pointing up at the origin, the stroked path has to match the unturned outline point for
        // point; the types with an empty outline must record no stroke at all.
        cap->renderAsVectorInContext(*rc.context, {0, 0}, {0, 1});
        const auto* stroke = firstOf(*rc.recorder, gfx::Recorder::Op::Stroke);
        EXPECT_EQ(stroke != nullptr, !c.vertices.empty());
        if (stroke)
            expectPoints(points(stroke->path), c.vertices);
    }
    auto ellipse = CPTLineCap::ellipsePlotLineCap();
    ellipse->setSize({4, 6});
    // The ellipse's box is the size centred on the origin: 4 x 6 gives (-2,-3) to (2,3).
    EXPECT_EQ(ellipse->newLineCapPath().boundingBox(), CGRect(-2, -3, 4, 6));
    // A custom path is scaled to the size and moved by half of it; its box's origin is kept.
    gfx::Path triangle;
    triangle.addLines({{0, 0}, {10, 0}, {5, 20}});
    triangle.closeSubpath();
    auto custom = CPTLineCap::customLineCapWithPath(triangle);
    custom->setSize({4, 6});
    // The triangle's box is 10 x 20 from the origin. Scaling by 0.4 and 0.3 gives (0,0), (4,0),
    // (2,6), and moving by (-2,-3) gives the expected points.
    expectPoints(points(custom->newLineCapPath()), {{-2, -3}, {2, -3}, {0, 3}});
    gfx::Path offset;
    offset.addRect(CGRect(10, 10, 10, 10));
    custom->setCustomLineCapPath(offset);
    // The box (10,10,10,10) scales to (4,6,4,6) and moves by (-2,-3) to (2,3,4,6). The scaled
    // origin survives instead of being centred.
    EXPECT_EQ(custom->newLineCapPath().boundingBox(), CGRect(2, 3, 4, 6));
}

TEST(CPTLineCap, TurnsToTheLinesDirection) {
    auto arrow = CPTLineCap::openArrowPlotLineCap();
    struct Case {
        CGPoint direction;
        std::vector<CGPoint> stroke; // arm, tip, arm
    };
    // The default arrow reaches 2.5 either side and 2.5 behind the tip. Pointing right puts the
    // arms to the left of (10,10), and pointing down puts them above it. The length-3 vector gives
    // the same result as a unit vector, so only the direction counts.
    const Case cases[] = {
        {{0, 1}, {{7.5, 7.5}, {10, 10}, {12.5, 7.5}}},
        {{1, 0}, {{7.5, 12.5}, {10, 10}, {7.5, 7.5}}},
        {{0, -3}, {{12.5, 12.5}, {10, 10}, {7.5, 12.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y);
        auto rc = gfx::makeRecordingContext();
        arrow->renderAsVectorInContext(*rc.context, {10, 10}, c.direction);
        ASSERT_EQ(drawingOps(*rc.recorder), (std::vector<gfx::Recorder::Op>{gfx::Recorder::Op::Stroke}));
        expectPoints(points(firstOf(*rc.recorder, gfx::Recorder::Op::Stroke)->path), c.stroke);
        // The turn used for drawing has been undone afterwards, so the context's transform is
        // identity again.
        EXPECT_EQ(rc.context->state().ctm, gfx::AffineTransform());
    }
    // A bar lies across the line.
    auto rc = gfx::makeRecordingContext();
    // The bar's outline lies along x; turned to a line running along x it stands upright from
    // (10,7.5) to (10,12.5).
    CPTLineCap::barPlotLineCap()->renderAsVectorInContext(*rc.context, {10, 10}, {1, 0});
    expectPoints(points(firstOf(*rc.recorder, gfx::Recorder::Op::Stroke)->path), {{10, 7.5}, {10, 12.5}});
    // The swept arrow's notch sits 0.75 of the half height behind the tip.
    auto swept = CPTLineCap::sweptArrowPlotLineCap();
    swept->setSize({8, 8});
    // At size 8 the half height is 4, so the notch point, the fourth vertex, lies at -0.75 x 4 =
    // -3.
    EXPECT_NEAR(points(swept->cachedLineCapPath())[3].y, -3, 1e-12);
}

TEST(CPTLineCap, WhichPartsDraw) {
    auto rc = gfx::makeRecordingContext();
    auto none = CPTLineCap::lineCap();
    none->setFill(CPTFill::fillWithColor(CPTColor::redColor()));
    none->renderAsVectorInContext(*rc.context, {5, 5}, {0, 1});
    // A None cap records nothing at all, not even a save and restore, even though it has a fill.
    EXPECT_TRUE(rc.recorder->records().empty());

    auto solid = CPTLineCap::solidArrowPlotLineCap();
    solid->setFill(CPTFill::fillWithColor(CPTColor::redColor()));
    solid->renderAsVectorInContext(*rc.context, {5, 5}, {0, 1});
    // The recorder was not cleared, but the None cap left it empty, so these are the solid arrow's
    // operations only. The fill comes after the clip and before the stroke.
    EXPECT_EQ(drawingOps(*rc.recorder),
              (std::vector<gfx::Recorder::Op>{gfx::Recorder::Op::Clip, gfx::Recorder::Op::Fill,
                                              gfx::Recorder::Op::Stroke}));
    // The fill paints the cap's box, clipped to the outline.
    EXPECT_EQ(firstOf(*rc.recorder, gfx::Recorder::Op::Fill)->path.boundingBox(), CGRect(2.5, 2.5, 5, 5));
    // The fill covers the full default 5 x 5 box around (5,5). The clip is only the arrow, which
    // spans from its arms at y 2.5 to the tip at y 5.
    EXPECT_EQ(firstOf(*rc.recorder, gfx::Recorder::Op::Clip)->path.boundingBox(),
              CGRect(2.5, 2.5, 2.5 * 2, 2.5));

    rc.recorder->clear();
    // Without a line style only the clip and the fill remain; with neither a line style nor a
    // fill, nothing is recorded.
    solid->setLineStyle(nullptr);
    solid->renderAsVectorInContext(*rc.context, {5, 5}, {0, 1});
    EXPECT_EQ(drawingOps(*rc.recorder),
              (std::vector<gfx::Recorder::Op>{gfx::Recorder::Op::Clip, gfx::Recorder::Op::Fill}));
    rc.recorder->clear();
    solid->setFill(nullptr);
    solid->renderAsVectorInContext(*rc.context, {5, 5}, {0, 1});
    EXPECT_TRUE(rc.recorder->records().empty());

    // An open arrow is never filled, and an even-odd clip rule reaches the clip.
    auto open = CPTLineCap::openArrowPlotLineCap();
    open->setFill(CPTFill::fillWithColor(CPTColor::redColor()));
    // The recorder is still empty from the last solid arrow, so the single stroke here is the open
    // arrow's, and its fill is ignored.
    open->renderAsVectorInContext(*rc.context, {5, 5}, {0, 1});
    EXPECT_EQ(drawingOps(*rc.recorder), (std::vector<gfx::Recorder::Op>{gfx::Recorder::Op::Stroke}));
    rc.recorder->clear();
    auto diamond = CPTLineCap::diamondPlotLineCap();
    diamond->setFill(CPTFill::fillWithColor(CPTColor::redColor()));
    diamond->setUsesEvenOddClipRule(true);
    diamond->renderAsVectorInContext(*rc.context, {5, 5}, {0, 1});
    EXPECT_EQ(firstOf(*rc.recorder, gfx::Recorder::Op::Clip)->rule, gfx::FillRule::EvenOdd);
}

TEST(CPTLineCap, TheOutlineIsRebuiltOnlyWhenItChanges) {
    auto cap = CPTLineCap::rectanglePlotLineCap();
    // The outline is built on demand: absent before the first read, and present after it.
    EXPECT_FALSE(cap->hasCachedLineCapPath());
    EXPECT_EQ(cap->cachedLineCapPath().boundingBox(), CGRect(-2.5, -2.5, 5, 5));
    // The default size is already 5 x 5, so setting the same size keeps the cache. Line style,
    // fill and clip rule do not touch it either.
    cap->setSize({5, 5});
    EXPECT_TRUE(cap->hasCachedLineCapPath());
    cap->setLineStyle(nullptr);
    cap->setFill(nullptr);
    cap->setUsesEvenOddClipRule(true);
    EXPECT_TRUE(cap->hasCachedLineCapPath());
    cap->setSize({10, 4});
    EXPECT_FALSE(cap->hasCachedLineCapPath());
    EXPECT_EQ(cap->cachedLineCapPath().boundingBox(), CGRect(-5, -2, 10, 4));
    // Setting the type it already has keeps the outline; a different type or a different size
    // drops it.
    cap->setLineCapType(CPTLineCapTypeRectangle);
    EXPECT_TRUE(cap->hasCachedLineCapPath());
    cap->setLineCapType(CPTLineCapTypeDiamond);
    EXPECT_FALSE(cap->hasCachedLineCapPath());
    gfx::Path square;
    square.addRect(CGRect(0, 0, 1, 1));
    // The first setting of the square may drop the cache. Reading rebuilds it, so the second,
    // equal setting is the one that the following check judges.
    cap->setCustomLineCapPath(square);
    (void)cap->cachedLineCapPath();
    cap->setCustomLineCapPath(square);
    EXPECT_TRUE(cap->hasCachedLineCapPath());
}

TEST(CPTLineCap, CopiesHoldCopies) {
    gfx::Path triangle;
    triangle.addLines({{0, 0}, {1, 0}, {0, 1}});
    auto cap = CPTLineCap::customLineCapWithPath(triangle);
    cap->setSize({7, 9});
    cap->setUsesEvenOddClipRule(true);
    cap->setFill(CPTFill::fillWithColor(CPTColor::greenColor()));
    // The copy holds its own line style and fill objects, which still describe the same colour,
    // and an equal custom path.
    const auto copy = cap->copy();
    EXPECT_EQ(copy->lineCapType(), CPTLineCapTypeCustom);
    EXPECT_EQ(copy->size(), (CGSize{7, 9}));
    EXPECT_TRUE(copy->usesEvenOddClipRule());
    EXPECT_EQ(copy->customLineCapPath(), triangle);
    EXPECT_NE(copy->lineStyle().get(), cap->lineStyle().get());
    EXPECT_NE(copy->fill().get(), cap->fill().get());
    EXPECT_TRUE(copy->fill()->fillColor()->isEqual(CPTColor::greenColor().get()));
    const gfx::Image preview = copy->debugQuickLookObject();
    // The preview image is as many pixels wide as the cap is wide.
    EXPECT_EQ(preview.pixelWidth(), 7);
}

TEST(CPTLineCap, UnusableNumbersDrawNothingWrong) {
    gfx::Path line;
    line.addLines({{0, 0}, {10, 0}}); // a box without height
    gfx::Path huge;
    huge.addRect(CGRect(-1e300, -1e300, 2e300, 2e300));
    struct Case {
        const char* name;
        CGSize size;
        double lineWidth;
        std::optional<gfx::Path> custom;
    };
    // Every case breaks one input: the size, the line width, or the custom path. That path may
    // have no height, have bounds near the limit of a double, or be missing.
    const Case cases[] = {
        {"NaN size", {kNaN, 5}, 1, std::nullopt},
        {"infinite size", {kInf, 5}, 1, std::nullopt},
        {"negative size", {-5, -5}, 1, std::nullopt},
        {"zero size", {0, 0}, 1, std::nullopt},
        {"NaN width", {5, 5}, kNaN, std::nullopt},
        {"infinite width", {5, 5}, kInf, std::nullopt},
        {"flat custom path", {5, 5}, 1, line},
        {"huge custom path", {5, 5}, 1, huge},
        {"custom without a path", {5, 5}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The custom cases start from a plain cap switched to Custom. The rest start from a solid
        // arrow, which has both a fill and an outline to stroke.
        auto cap = c.custom || std::string(c.name) == "custom without a path"
                       ? std::make_shared<CPTLineCap>()
                       : CPTLineCap::solidArrowPlotLineCap();
        if (c.custom || std::string(c.name) == "custom without a path") {
            cap->setLineCapType(CPTLineCapTypeCustom);
            // The "custom without a path" case passes nullopt, leaving a Custom cap with no path.
            cap->setCustomLineCapPath(c.custom);
        }
        cap->setSize(c.size);
        auto style = CPTMutableLineStyle::lineStyle();
        style->setLineWidth(c.lineWidth);
        cap->setLineStyle(style);
        cap->setFill(CPTFill::fillWithColor(CPTColor::redColor()));
        gfx::BitmapContext bitmap(20, 20, 1, gfx::Color::white());
        cap->renderAsVectorInContext(bitmap.context(), {10, 10}, {0, 1});
        // After the cap has drawn with bad numbers, a plain blue fill must still reach pixel
        // (1,1). This shows the context still paints normally.
        bitmap.context().setFillColor({0, 0, 1, 1});
        bitmap.context().fillRect(CGRect(0, 0, 4, 4));
        EXPECT_EQ(bitmap.image().pixel(1, 1), (gfx::Color{0, 0, 1, 1}));
        // A flat or missing custom path must draw nothing, checked on a recorder. The huge path is
        // left out of this check, so it may draw.
        if (std::string(c.name).find("custom") != std::string::npos &&
            std::string(c.name) != "huge custom path") {
            auto rc = gfx::makeRecordingContext();
            cap->renderAsVectorInContext(*rc.context, {10, 10}, {0, 1});
            EXPECT_TRUE(rc.recorder->records().empty());
        }
    }
}
