// Text styles: their attribute sets, reading attributes back, copies, and drawing strings with them.
#include "plot/foundation/CPTTextStyle.h"

#include "platform/graphics/CurrentContext.h"
#include "platform/graphics/Recorder.h"

#include <gtest/gtest.h>

// The default style reads back as Helvetica at 12, black, left-aligned and word-wrapped. The plain
// and rich forms derived from those attributes must carry the same font and colour.
TEST(CPTTextStyle, DefaultAttributes) {
    const CPTTextAttributes a = CPTTextStyle::textStyle()->attributes();
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font->name(), "Helvetica");
    EXPECT_EQ(a.font->size(), 12);
    EXPECT_EQ(a.foregroundColor, gfx::Color::black());
    ASSERT_TRUE(a.paragraphStyle);
    EXPECT_EQ(a.paragraphStyle->alignment, gfx::TextAlignment::Left);
    EXPECT_EQ(a.paragraphStyle->lineBreak, gfx::LineBreakMode::WordWrap);

    // textStyle() flattens the attributes into a font and colour pair. textAttributes() spells the
    // font out as a family name and a size instead.
    const gfx::TextStyle plain = a.textStyle();
    EXPECT_EQ(plain.font, *a.font);
    EXPECT_EQ(plain.color, gfx::Color::black());
    const gfx::TextAttributes rich = a.textAttributes();
    EXPECT_EQ(rich.family, "Helvetica");
    EXPECT_EQ(rich.size, 12);
}

TEST(CPTTextStyle, FontsNamesAndColours) {
    // Each setter on the mutable style must show up in the attribute set built by attributes().
    auto style = CPTMutableTextStyle::textStyle();
    style->setFontName("Helvetica-Bold");
    style->setFontSize(20);
    style->setTextAlignment(gfx::TextAlignment::Right);
    style->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    CPTTextAttributes a = style->attributes();
    ASSERT_TRUE(a.font);
    // Only the name "Helvetica-Bold" was set, so boldness can come only from resolving that name
    // to a font.
    EXPECT_TRUE(a.font->isBold());
    EXPECT_EQ(a.font->size(), 20);
    EXPECT_EQ(a.paragraphStyle->alignment, gfx::TextAlignment::Right);
    EXPECT_EQ(a.paragraphStyle->lineBreak, gfx::LineBreakMode::TruncateTail);

    // A set font wins over the name and size, even when they disagree.
    style->setFont(gfx::Font::named("Helvetica-Oblique", 9));
    // Name and size are still "Helvetica-Bold" and 20 here, yet the attributes report the oblique
    // font at 9.
    a = style->attributes();
    EXPECT_EQ(a.font->name(), "Helvetica-Oblique");
    EXPECT_EQ(a.font->size(), 9);

    // A name the font table does not know gives no font; the text still measures with the default.
    style->setFont(std::nullopt);
    // Clearing the set font first is needed: while a font is set it wins, and the unknown name
    // would never be tried.
    style->setFontName("No Such Font");
    a = style->attributes();
    EXPECT_FALSE(a.font);
    // With no font in the attributes, measuring still gives a positive width, so the default font
    // stands in.
    EXPECT_GT(sizeWithTextStyle("Mean", style.get()).width, 0);

    // The colour is copied when set.
    const auto colour = CPTColor::colorWithComponentRed(0.1, 0.2, 0.3, 1);
    // Different pointers with equal colours show that setColor stored its own copy.
    style->setColor(colour);
    EXPECT_NE(style->color().get(), colour.get());
    EXPECT_TRUE(style->color()->isEqual(colour.get()));
    // A null colour leaves no foreground colour at all, rather than falling back to black.
    style->setColor(nullptr);
    EXPECT_FALSE(style->attributes().foregroundColor);
}

TEST(CPTTextStyle, AttributesReadBack) {
    // An empty attribute set gives no font object. fontName and fontSize still report Helvetica
    // and 12, and the colour still reads as black.
    const auto fromNothing = CPTTextStyle::textStyleWithAttributes(CPTTextAttributes{});
    EXPECT_STREQ(fromNothing->className(), "CPTTextStyle");
    EXPECT_FALSE(fromNothing->font());
    EXPECT_EQ(fromNothing->fontName(), "Helvetica");
    EXPECT_EQ(fromNothing->fontSize(), 12);
    EXPECT_TRUE(fromNothing->color()->isEqual(CPTColor::blackColor().get()));
    EXPECT_EQ(fromNothing->textAlignment(), gfx::TextAlignment::Left);
    EXPECT_EQ(fromNothing->lineBreakMode(), gfx::LineBreakMode::WordWrap);

    auto style = CPTMutableTextStyle::textStyle();
    style->setFontName("Helvetica-Bold");
    style->setFontSize(15);
    style->setColor(CPTColor::orangeColor());
    style->setTextAlignment(gfx::TextAlignment::Center);
    style->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    // Round trip: attributes taken from a mutable style and fed back to the factory restore every
    // property set above.
    const auto back = CPTTextStyle::textStyleWithAttributes(style->attributes());
    ASSERT_TRUE(back->font());
    EXPECT_EQ(back->font()->name(), "Helvetica-Bold");
    EXPECT_EQ(back->fontName(), "Helvetica-Bold");
    EXPECT_EQ(back->fontSize(), 15);
    EXPECT_TRUE(back->color()->isEqual(CPTColor::orangeColor().get()));
    EXPECT_EQ(back->textAlignment(), gfx::TextAlignment::Center);
    EXPECT_EQ(back->lineBreakMode(), gfx::LineBreakMode::TruncateMiddle);

    // The factory called on the mutable class returns the mutable class for the same attributes.
    const auto mutableBack = CPTMutableTextStyle::textStyleWithAttributes(style->attributes());
    EXPECT_STREQ(mutableBack->className(), "CPTMutableTextStyle");
}

TEST(CPTTextStyle, CopiesHaveAFixedClass) {
    auto style = CPTMutableTextStyle::textStyle();
    style->setFont(gfx::Font::named("Helvetica", 30));
    // The font was set at 30 and the size then set to 8. The copy must keep both as they are,
    // without merging them.
    style->setFontSize(8);
    style->setTextAlignment(gfx::TextAlignment::Right);
    // copy() always yields the immutable class, and mutableCopy() the mutable one.
    // textStyleWithStyle follows the class it is called on, not the class of its argument.
    const auto copy = style->copy();
    EXPECT_STREQ(copy->className(), "CPTTextStyle");
    EXPECT_EQ(dynamic_cast<const CPTMutableTextStyle*>(copy.get()), nullptr);
    EXPECT_EQ(copy->font(), style->font());
    EXPECT_EQ(copy->fontSize(), 8);
    EXPECT_EQ(copy->textAlignment(), gfx::TextAlignment::Right);
    EXPECT_STREQ(copy->mutableCopy()->className(), "CPTMutableTextStyle");
    EXPECT_STREQ(CPTTextStyle::textStyleWithStyle(*style)->className(), "CPTTextStyle");
    EXPECT_STREQ(CPTMutableTextStyle::textStyleWithStyle(*copy)->className(), "CPTMutableTextStyle");
}

TEST(CPTTextStyle, DrawsOnlyWithAColour) {
    auto rc = gfx::makeRecordingContext();
    auto style = CPTMutableTextStyle::textStyle();
    style->setColor(CPTColor::blueColor());
    // The context is filled green before drawing, so the text record can show the style's blue
    // replacing it only for the text.
    rc.context->setFillColor({0, 1, 0, 1});
    drawInRect("Median", CGRect(5, 6, 100, 30), style.get(), *rc.context);
    // Drawing is bracketed by a state save and restore. That is why the style's colour does not
    // leak into the caller's state.
    ASSERT_EQ(rc.recorder->records().size(), 3u); // save, text, restore
    const auto& text = rc.recorder->records()[1];
    EXPECT_EQ(text.op, gfx::Recorder::Op::Text);
    // The text is placed at the rectangle's origin, (5, 6).
    EXPECT_EQ(text.origin, (CGPoint{5, 6}));
    EXPECT_EQ(text.state.fillColor, (gfx::Color{0, 0, 1, 1}));
    EXPECT_EQ(text.text->text(), "Median");
    // The state and the current context are as they were.
    EXPECT_EQ(rc.context->state().fillColor, (gfx::Color{0, 1, 0, 1}));
    EXPECT_EQ(gfx::currentContext(), nullptr);

    // After clearing, a style without a colour and a null style must both draw nothing.
    rc.recorder->clear();
    style->setColor(nullptr);
    drawInRect("Median", CGRect(5, 6, 100, 30), style.get(), *rc.context);
    drawInRect("Median", CGRect(5, 6, 100, 30), nullptr, *rc.context);
    EXPECT_TRUE(rc.recorder->records().empty());
    // Measuring ignores colour: a colourless style measures the same as the default style.
    EXPECT_EQ(sizeWithTextStyle("Median", style.get()),
              sizeWithTextStyle("Median", CPTTextStyle::textStyle().get()));
}

TEST(CPTTextStyle, PreviewIsAFillerParagraphInTheStyle) {
    auto style = CPTMutableTextStyle::textStyle();
    style->setFontSize(18);
    // The preview is a filler paragraph set in the style. Its first run carries the style's font
    // size, 18.
    const gfx::RichText preview = style->debugQuickLookObject();
    // rfind with a start position of 0 tests for a prefix.
    EXPECT_EQ(preview.plainText().rfind("Lorem ipsum dolor sit amet", 0), 0u);
    ASSERT_FALSE(preview.items().empty());
    EXPECT_EQ(preview.items()[0].run.attributes.size, 18);
}
