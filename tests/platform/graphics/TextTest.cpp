// Plain text layout under each line-break mode, alignment, and rich text built structurally.
#include "platform/graphics/Text.h"
#include "platform/graphics/Output.h"
#include "platform/graphics/Recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

using namespace gfx;

namespace {

const std::string kWords =
    "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.";
const std::string kEllipsis = "\xE2\x80\xA6";

TextStyle style(LineBreakMode mode, TextAlignment alignment = TextAlignment::Left) {
    TextStyle s;
    s.font = *Font::named("Helvetica", 12);
    s.lineBreak = mode;
    s.alignment = alignment;
    return s;
}

bool startsWith(const std::string& s, const std::string& p) {
    return s.rfind(p, 0) == 0;
}
bool endsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// What a laid-out text shows: its lines, their rectangles and baselines, its size, and its picture drawn at
// (10, 10) on a white canvas of the size given.
struct Seen {
    std::vector<std::string> lines;
    std::vector<double> rects;
    Size size;
    Image picture;
};

Seen seenOf(const TextLayout& layout, Size canvas) {
    Seen seen;
    seen.size = layout.size();
    for (const auto& line : layout.lines()) {
        seen.lines.push_back(line.text);
        seen.rects.insert(seen.rects.end(), {line.rect.origin.x, line.rect.origin.y, line.rect.size.width,
                                             line.rect.size.height, line.baseline});
    }
    auto bitmap = BitmapContext::pointsContext(canvas, 1, Color::white());
    bitmap->context().drawTextLayout(layout, {10, 10});
    seen.picture = bitmap->takeImage();
    return seen;
}

// Each case seen first on a thread of its own, which keeps no layouts, then twice more on this thread,
// each case asked for after all the others: every time as that thread saw it, pixel for pixel.
template <class Case, size_t N>
void expectSeenAsFresh(const Case (&cases)[N], const std::function<Seen(const Case&)>& see) {
    std::vector<Seen> fresh(N);
    for (size_t i = 0; i < N; ++i)
        std::thread([&, i] { fresh[i] = see(cases[i]); }).join();
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < N; ++i) {
            SCOPED_TRACE(cases[i].name);
            const Seen again = see(cases[i]);
            EXPECT_EQ(again.lines, fresh[i].lines);
            EXPECT_EQ(again.rects, fresh[i].rects);
            EXPECT_EQ(again.size, fresh[i].size);
            ASSERT_EQ(again.picture.pixelWidth(), fresh[i].picture.pixelWidth());
            for (int y = 0; y < again.picture.pixelHeight(); ++y)
                for (int x = 0; x < again.picture.pixelWidth(); ++x)
                    ASSERT_EQ(again.picture.pixel(x, y), fresh[i].picture.pixel(x, y)) << x << "," << y;
        }
}

} // namespace

TEST(TextLayout, LineBreakModes) {
    double lineHeight = Font::named("Helvetica", 12)->metrics().lineHeight;
    // Word wrap: every line fits, words stay whole, nothing is lost.
    TextLayout wrapped = TextLayout::plain(kWords, style(LineBreakMode::WordWrap), {150, 0});
    ASSERT_GT(wrapped.lines().size(), 2u);
    std::string joined;
    for (const auto& line : wrapped.lines()) {
        EXPECT_LE(line.rect.size.width, 150 + 1e-6) << line.text;
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(joined, kWords);
    // Character wrap may split words but keeps every character.
    TextLayout chars =
        TextLayout::plain("abcdefghijklmnopqrstuvwxyz", style(LineBreakMode::CharWrap), {50, 0});
    ASSERT_GT(chars.lines().size(), 2u);
    std::string all;
    for (const auto& line : chars.lines()) {
        EXPECT_LE(line.rect.size.width, 50 + 1e-6);
        all += line.text;
    }
    EXPECT_EQ(all, "abcdefghijklmnopqrstuvwxyz");
    // The last line that fits the height shows the rest truncated at its end.
    TextLayout two = TextLayout::plain(kWords, style(LineBreakMode::WordWrap), {150, 2 * lineHeight + 1});
    ASSERT_EQ(two.lines().size(), 2u);
    EXPECT_TRUE(endsWith(two.lines()[1].text, kEllipsis)) << two.lines()[1].text;
    EXPECT_LE(two.lines()[1].rect.size.width, 150 + 1e-6);
    EXPECT_LE(two.size().height, 2 * lineHeight + 1);
    // Single-line modes.
    struct Case {
        LineBreakMode mode;
        std::string prefix, suffix;
        bool fits;
    };
    for (const Case& c : std::vector<Case>{{LineBreakMode::TruncateTail, "The quick", kEllipsis, true},
                                           {LineBreakMode::TruncateHead, kEllipsis, "liquor jugs.", true},
                                           {LineBreakMode::TruncateMiddle, "The", "jugs.", true},
                                           {LineBreakMode::Clip, "The quick", "jugs.", false}}) {
        SCOPED_TRACE(int(c.mode));
        TextLayout l = TextLayout::plain(kWords, style(c.mode), {150, 0});
        ASSERT_EQ(l.lines().size(), 1u);
        const std::string& text = l.lines()[0].text;
        EXPECT_TRUE(startsWith(text, c.prefix)) << text;
        EXPECT_TRUE(endsWith(text, c.suffix)) << text;
        EXPECT_EQ(l.lines()[0].rect.size.width <= 150, c.fits);
        if (c.mode == LineBreakMode::TruncateMiddle) {
            EXPECT_NE(text.find(kEllipsis), std::string::npos);
        }
    }
    // Each newline starts a paragraph, in every mode.
    EXPECT_EQ(TextLayout::plain("one\ntwo\r\nthree", style(LineBreakMode::TruncateTail)).lines().size(), 3u);
    EXPECT_EQ(TextLayout::plain("one\ntwo", style(LineBreakMode::WordWrap)).text(), "one\ntwo");
}

TEST(TextLayout, AlignmentWithinTheBoxAndDrawnGeometry) {
    for (auto [align, factor] : std::vector<std::pair<TextAlignment, double>>{
             {TextAlignment::Left, 0}, {TextAlignment::Center, 0.5}, {TextAlignment::Right, 1}}) {
        TextLayout l = TextLayout::plain("Short", style(LineBreakMode::WordWrap, align), {200, 0});
        const auto& line = l.lines().at(0);
        EXPECT_NEAR(line.rect.origin.x, (200 - line.rect.size.width) * factor, 1e-9);
    }
    // The recorder reports each line where it lands on the device.
    auto rc = makeRecordingContext();
    rc.context->scaleCTM(2, 2);
    rc.context->drawText("Hi", Rect(10, 20, 100, 30), style(LineBreakMode::WordWrap));
    Size size = TextLayout::plain("Hi", style(LineBreakMode::WordWrap)).size();
    ASSERT_EQ(rc.recorder->lines().size(), 1u);
    EXPECT_EQ(rc.recorder->lines()[0],
              "text \"Hi\" 20 40 " + formatNumber(2 * size.width) + " " + formatNumber(2 * size.height));
    // A style without colour measures but draws nothing.
    TextStyle none = style(LineBreakMode::WordWrap);
    none.color.reset();
    rc.context->drawText("Hi", Rect(10, 20, 100, 30), none);
    EXPECT_EQ(rc.recorder->lines().size(), 1u);
    EXPECT_GT(measureText("Hi", none).width, 0);
    // Measuring never reports more than the platform's 10000-point box.
    std::string wide(3000, 'W');
    Size measured = measureText(wide, style(LineBreakMode::Clip));
    EXPECT_LE(measured.width, 10000);
}

TEST(PlainText, MeasuringAgainAnswersAsTheLayoutForEveryStyleAndBox) {
    // Measured sizes are kept: a size asked for again, and one that differs by a single choice, must
    // each be the size of their own layout.
    TextStyle base;
    base.lineBreak = LineBreakMode::WordWrap;
    struct Case {
        const char* name;
        std::string text;
        TextStyle style;
        Size box;
    };
    TextStyle big = base;
    big.font = Font::system(24);
    TextStyle bold = base;
    bold.font = Font::boldSystem(12);
    TextStyle oneLine = base;
    oneLine.lineBreak = LineBreakMode::TruncateTail;
    const std::string sentence = "Some words that wrap within a narrow box";
    const Case cases[] = {
        {"plain", sentence, base, {}},
        {"larger", sentence, big, {}},
        {"bold", sentence, bold, {}},
        {"narrow", sentence, base, {60, 0}},
        {"narrow, one line", sentence, oneLine, {60, 0}},
        {"short", "Some", base, {}},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const Size laid = TextLayout::plain(c.text, c.style, c.box).size();
            EXPECT_EQ(measureText(c.text, c.style, c.box),
                      (Size{std::ceil(laid.width), std::ceil(laid.height)}));
        }
}

TEST(PlainText, ALayoutAskedForAgainIsTheLayoutOfItsOwnStyleAndBox) {
    // The main thread keeps laid-out texts: each case, asked for after all the others, must be laid out
    // and drawn as another thread, which keeps none, lays it out and draws it.
    TextStyle base;
    base.lineBreak = LineBreakMode::WordWrap;
    auto with = [&base](const std::function<void(TextStyle&)>& change) {
        TextStyle s = base;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        std::string text;
        TextStyle style;
        Size box;
    };
    const std::string sentence = "Some words that wrap within a narrow box";
    const std::string longText(400, 'x');
    const Case cases[] = {
        {"plain", sentence, base, {120, 60}},
        {"red",
         sentence,
         with([](TextStyle& s) {
             s.color = Color{1, 0, 0, 1};
         }),
         {120, 60}},
        {"blue",
         sentence,
         with([](TextStyle& s) {
             s.color = Color{0, 0, 1, 1};
         }),
         {120, 60}},
        {"see-through",
         sentence,
         with([](TextStyle& s) {
             s.color = Color{0, 0, 1, 0.3};
         }),
         {120, 60}},
        {"larger", sentence, with([](TextStyle& s) { s.font = Font::system(20); }), {120, 60}},
        {"bold", sentence, with([](TextStyle& s) { s.font = Font::boldSystem(12); }), {120, 60}},
        {"italic", sentence, with([](TextStyle& s) { s.font = Font::italicSystem(12); }), {120, 60}},
        {"another family",
         sentence,
         with([](TextStyle& s) { s.font = *Font::named("Courier", 12); }),
         {120, 60}},
        {"centred", sentence, with([](TextStyle& s) { s.alignment = TextAlignment::Center; }), {120, 60}},
        {"right", sentence, with([](TextStyle& s) { s.alignment = TextAlignment::Right; }), {120, 60}},
        {"one line",
         sentence,
         with([](TextStyle& s) { s.lineBreak = LineBreakMode::TruncateTail; }),
         {120, 60}},
        {"clipped", sentence, with([](TextStyle& s) { s.lineBreak = LineBreakMode::Clip; }), {120, 60}},
        {"narrower", sentence, base, {80, 60}},
        {"lower", sentence, base, {120, 20}},
        {"unbounded", sentence, base, {}},
        {"other words", "Other words", base, {120, 60}},
        {"empty", "", base, {120, 60}},
        {"long", longText, base, {120, 60}},
    };
    expectSeenAsFresh<Case>(cases, [](const Case& c) {
        return seenOf(TextLayout::plain(c.text, c.style, c.box), {140, 80});
    });
}

TEST(RichText, ALayoutAskedForAgainIsTheLayoutOfItsOwnTextAndBox) {
    // The main thread keeps the latest rich layouts: each case, asked for after all the others, must be
    // laid out and drawn as another thread, which keeps none, lays it out and draws it.
    struct Case {
        const char* name;
        std::string text;
        TextAttributes attributes;
        TextAlignment alignment;
        Size box;
    };
    auto with = [](const std::function<void(TextAttributes&)>& change) {
        TextAttributes a;
        change(a);
        return a;
    };
    const std::string lines = "Observations: 100,000\nUnique Values: 50\n\nMean: 3.5";
    const Case cases[] = {
        {"plain", lines, {}, TextAlignment::Left, {200, 0}},
        {"larger", lines, with([](TextAttributes& a) { a.size = 20; }), TextAlignment::Left, {200, 0}},
        {"bold", lines, with([](TextAttributes& a) { a.bold = true; }), TextAlignment::Left, {200, 0}},
        {"red",
         lines,
         with([](TextAttributes& a) {
             a.color = Color{1, 0, 0, 1};
         }),
         TextAlignment::Left,
         {200, 0}},
        {"centred", lines, {}, TextAlignment::Center, {200, 0}},
        {"narrower", lines, {}, TextAlignment::Left, {60, 0}},
        {"other words", "Observations: 99,999\nUnique Values: 50", {}, TextAlignment::Left, {200, 0}},
        {"blank lines", "\n\n\n", {}, TextAlignment::Left, {200, 0}},
        {"fewer blank lines", "\n\n", {}, TextAlignment::Left, {200, 0}},
    };
    auto textOf = [](const Case& c) {
        RichText rich;
        ParagraphStyle paragraph;
        paragraph.alignment = c.alignment;
        rich.setParagraphStyle(paragraph);
        rich.append(c.text, c.attributes);
        return rich;
    };
    expectSeenAsFresh<Case>(cases, [&textOf](const Case& c) {
        return seenOf(TextLayout::rich(textOf(c), c.box), {220, 120});
    });
}

TEST(RichText, UserTextIsNeverReadAsMarkup) {
    RichText rich;
    rich.append("<b>bold</b> &amp; <img src=x>");
    TextLayout l = TextLayout::rich(rich);
    EXPECT_EQ(l.text(), "<b>bold</b> &amp; <img src=x>");
    EXPECT_EQ(rich.plainText(), "<b>bold</b> &amp; <img src=x>");
}

TEST(RichText, ParagraphsIndentsSpacingAndTables) {
    RichText rich;
    ParagraphStyle p;
    p.firstLineHeadIndent = 10;
    p.headIndent = 30;
    p.spacingAfter = 12;
    rich.setParagraphStyle(p);
    rich.append("A paragraph long enough to need a second line within the width.\n");
    rich.setParagraphStyle({});
    rich.append("Next");
    TextLayout l = TextLayout::rich(rich, {200, 0});
    const auto& lines = l.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NEAR(lines[0].rect.origin.x, 10, 0.5);
    EXPECT_NEAR(lines[1].rect.origin.x, 30, 0.5);
    const auto& next = lines.back();
    EXPECT_EQ(next.text, "Next");
    const auto& last = lines[lines.size() - 2];
    EXPECT_NEAR(next.rect.origin.y, last.rect.origin.y + last.rect.size.height + 12, 0.5);
    EXPECT_NEAR(next.rect.origin.x, 0, 0.5);

    RichText table;
    TableBlock t;
    t.rows = {{"Variable", "N"}, {"Height", "120"}};
    t.width = 300;
    t.columnAlignments = {TextAlignment::Left, TextAlignment::Right};
    table.appendTable(t);
    TextLayout tl = TextLayout::rich(table);
    EXPECT_NEAR(tl.size().width, 300, 2);
    std::vector<std::string> cells;
    for (const auto& line : tl.lines())
        cells.push_back(line.text);
    EXPECT_EQ(cells, (std::vector<std::string>{"Variable", "N", "Height", "120"}));
    // The right-aligned column ends near the table's right edge.
    EXPECT_GT(tl.lines()[3].rect.origin.x + tl.lines()[3].rect.size.width, 290);
    EXPECT_EQ(table.plainText(), "Variable\tN\nHeight\t120\n");
}

// Header columns draw like header rows (bold, with the header background); header cells may have an
// alignment of their own.
TEST(TextLayout, TableHeaderColumnsAndHeaderAlignment) {
    auto layout = [](std::optional<TextAlignment> headerAlignment) {
        RichText text;
        TableBlock t;
        t.rows = {{"Sample", "Obs."}, {"Obs.", "5"}, {"Std Err", "0.7071068"}};
        t.headerColumns = 1;
        t.headerAlignment = headerAlignment;
        t.width = 300;
        t.columnAlignments = {TextAlignment::Right, TextAlignment::Right};
        t.attributes.bold = false;
        text.appendTable(t);
        return TextLayout::rich(text);
    };
    struct Cell {
        double minX, maxX;
    };
    auto cells = [](const TextLayout& l) {
        std::vector<Cell> out;
        for (const auto& line : l.lines())
            out.push_back({line.rect.origin.x, line.rect.origin.x + line.rect.size.width});
        return out;
    };
    const auto centred = cells(layout(TextAlignment::Center));
    const auto right = cells(layout(std::nullopt));
    ASSERT_EQ(centred.size(), 6u);
    ASSERT_EQ(right.size(), 6u);
    // Column 0 ("Sample", "Obs.", "Std Err") centred: the same middle; otherwise the same right edge.
    const double middle = (centred[0].minX + centred[0].maxX) / 2;
    EXPECT_NEAR((centred[2].minX + centred[2].maxX) / 2, middle, 1);
    EXPECT_NEAR((centred[4].minX + centred[4].maxX) / 2, middle, 1);
    EXPECT_NEAR(right[2].maxX, right[0].maxX, 1);
    EXPECT_GT(std::fabs(right[2].maxX - centred[2].maxX), 2);
    // Body cells keep their column's alignment: "5" ends at the table's right edge in both.
    EXPECT_GT(centred[3].maxX, 290);
    EXPECT_NEAR(centred[3].maxX, right[3].maxX, 0.5);
    // "Obs." of the header row and of the header column are both bold, so equally wide, and wider than
    // a plain "Obs.".
    EXPECT_NEAR(centred[1].maxX - centred[1].minX, centred[2].maxX - centred[2].minX, 0.5);
    RichText plainText;
    TableBlock plain;
    plain.rows = {{"Obs."}};
    plain.headerRows = 0;
    plainText.appendTable(plain);
    const auto plainWidth = TextLayout::rich(plainText).lines().at(0).rect.size.width;
    EXPECT_GT(centred[2].maxX - centred[2].minX, plainWidth + 0.5);
}

// A table keeps its own room in the text: what follows starts below its last border, a narrow table
// wraps its cells between words (never inside one), and it draws its header backgrounds and borders.
TEST(RichText, ATableKeepsItsRoomWrapsBetweenWordsAndDrawsItsGrid) {
    TableBlock t;
    t.rows = {{"", "Sample 2: no", "Sample 2: yes"}, {"Sample 1: no", "1", "12345678"}};
    t.headerColumns = 1;
    t.width = 150;
    t.borderWidth = 1;
    t.cellPadding = 3;
    t.headerBackground = Color{1, 1, 0, 1};
    RichText text;
    text.append("Before\n");
    text.appendTable(t);
    text.append("After");
    const TextLayout layout = TextLayout::rich(text, {400, 0});
    std::vector<std::string> texts;
    for (const auto& line : layout.lines())
        texts.push_back(line.text);
    // Headers wrap at their blanks; a number stays whole, and the table grows past its width rather
    // than break a word. The empty corner cell has its empty line.
    EXPECT_EQ(texts, (std::vector<std::string>{"Before", "", "Sample", "2: no", "Sample", "2: yes", "Sample",
                                               "1: no", "1", "12345678", "After"}));
    const double width = layout.size().width;
    EXPECT_GE(width, 150);
    const auto& lines = layout.lines();
    double tableBottom = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_GE(lines[i].rect.minY(), lines[0].rect.maxY()) << lines[i].text;
        EXPECT_LE(lines[i].rect.maxX(), layout.size().width) << lines[i].text;
        tableBottom = std::max(tableBottom, lines[i].rect.maxY());
    }
    // Below the last row: its padding and the border.
    EXPECT_GE(lines.back().rect.minY(), tableBottom + 3 + 1 - 0.01);
    EXPECT_NEAR(lines.back().rect.minY(), tableBottom + 3 + 1, 1.5);

    // Alone, the table takes its rows and no more: a row of one line is that line, the padding above
    // and below, and a border.
    TableBlock one;
    one.rows = {{"x"}};
    one.headerRows = 0;
    one.borderWidth = 1;
    one.cellPadding = 3;
    RichText alone;
    alone.appendTable(one);
    const TextLayout single = TextLayout::rich(alone);
    ASSERT_EQ(single.lines().size(), 1u);
    EXPECT_NEAR(single.size().height, single.lines()[0].rect.height() + 2 * 3 + 2 * 1, 0.5);

    // Drawn: the header cells' background, the outer border and the lines between cells.
    auto bitmap = BitmapContext::pointsContext({260, 120}, 1, Color::white());
    bitmap->context().drawTextLayout(layout, {10, 0});
    const Image picture = bitmap->takeImage();
    const double top = lines[1].rect.minY() - 3 - 1; // the first cell's text less padding and border
    const int y = int(std::floor(top + 2));
    auto isYellow = [](Color c) { return c.red > 0.9 && c.green > 0.9 && c.blue < 0.1; };
    auto isDark = [](Color c) { return c.red < 0.4 && c.green < 0.4 && c.blue < 0.4; };
    EXPECT_TRUE(isYellow(picture.pixel(10 + 3, y)));                       // the corner cell, a header
    EXPECT_TRUE(isDark(picture.pixel(10, y)));                             // the left border
    EXPECT_TRUE(isDark(picture.pixel(10 + int(std::ceil(width)) - 1, y))); // the right border
    EXPECT_EQ(picture.pixel(10 + int(std::ceil(width)) + 1, y), Color::white());
    bool lineBetween = false; // a column line inside the header row
    for (int x = 40; x < int(width) - 10 && !lineBetween; ++x)
        lineBetween = isDark(picture.pixel(10 + x, y)) && isDark(picture.pixel(10 + x, y + 4));
    EXPECT_TRUE(lineBetween);
    // The body cell right of the header column has no background.
    EXPECT_EQ(picture.pixel(10 + int(width) - 4, int(std::floor(lines[9].rect.maxY()))), Color::white());
}

// Widths are kept by font and text: the same text in another family, face or size is measured for
// itself, and a kept width is the one a fresh layout gives.
TEST(TextLayout, AWidthMeasuredAgainIsTheWidthOfThatFontAndText) {
    const std::vector<Font> fonts{*Font::named("Helvetica", 12), *Font::named("Helvetica-Bold", 12),
                                  Font::system(12).withTraits(false, true), *Font::named("Helvetica", 13),
                                  *Font::named("Courier", 12)};
    for (const std::string text : {"Std Err", "0.7071068", "Sample 1 - Sample 2"}) {
        std::vector<double> first;
        first.reserve(fonts.size());
        for (const Font& font : fonts)
            first.push_back(font.widthOf(text));
        for (size_t i = 0; i < fonts.size(); ++i) {
            SCOPED_TRACE(text + " in " + fonts[i].name() + " " + std::to_string(fonts[i].size()));
            TextStyle st;
            st.font = fonts[i];
            EXPECT_NEAR(fonts[i].widthOf(text), first[i], 1e-12);
            EXPECT_NEAR(first[i], TextLayout::plain(text, st).lines().at(0).rect.width(), 0.01);
        }
        EXPECT_GT(first[1], first[0]); // bold is wider
        EXPECT_GT(first[3], first[0]); // so is a larger size
    }
}

// A single line is shown whole exactly when it fits its room, in each truncating mode.
TEST(TextLayout, ASingleLineIsShownWholeJustWhenItFits) {
    for (LineBreakMode mode :
         {LineBreakMode::TruncateTail, LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
        for (const std::string text : {"Weight, Height, Age", "Filters: Weight > 70 & Age < 70",
                                       "Type: Unknown", "Weight, Height   "}) {
            SCOPED_TRACE(text + " " + std::to_string(int(mode)));
            const double width =
                TextLayout::plain(text, style(LineBreakMode::Clip)).lines()[0].rect.size.width;
            EXPECT_EQ(TextLayout::plain(text, style(mode), {width, 0}).text(), text);
            const std::string cut = TextLayout::plain(text, style(mode), {width - 0.5, 0}).text();
            EXPECT_NE(cut.find(kEllipsis), std::string::npos) << cut;
        }
    }
}

// Font metrics answer for the size and face asked, however often and in whatever order they are asked.
TEST(Font, MetricsFollowTheSizeAndFace) {
    const FontMetrics small = Font::system(12).metrics();
    const FontMetrics large = Font::system(24).metrics();
    EXPECT_NEAR(large.lineHeight, 2 * small.lineHeight, 1);
    EXPECT_EQ(Font::system(12).metrics().lineHeight, small.lineHeight);
    EXPECT_EQ(Font::system(24).metrics().ascent, large.ascent);
    EXPECT_EQ(Font::named("Helvetica", 12)->metrics().lineHeight, small.lineHeight);
    EXPECT_GT(Font::system(12.5).metrics().lineHeight, small.lineHeight);
    EXPECT_EQ(Font::boldSystem(24).metrics().lineHeight, Font::boldSystem(24).metrics().lineHeight);
    EXPECT_GT(Font::boldSystem(24).metrics().lineHeight, small.lineHeight);
}
