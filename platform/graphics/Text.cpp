// Fonts from our own table (DejaVu Sans in four faces), plain text layout with the platform's
// line-break modes, and rich text built through Qt's text document cursor, against a 72-dpi device.
#include "platform/graphics/Text.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/qt/QtConvert.h"
#include "platform/graphics/qt/QtImage.h"
#include "platform/graphics/qt/QtText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace gfx {

namespace {

constexpr double kUnbounded = 10000; // the platform's measuring box

// Values worked out once and kept per thread by what decides them: a bounded set, let go whole when it
// is full.
template <class Key, class Value, std::size_t Bound, class Map = std::unordered_map<Key, Value>>
class KeptValues {
  public:
    template <class Make> Value get(Key key, const Make& make) {
        if (auto it = values_.find(key); it != values_.end())
            return it->second;
        if (values_.size() >= Bound)
            values_.clear();
        Value value = make();
        values_.emplace(std::move(key), value);
        return value;
    }

  private:
    Map values_;
};

// What decides a plain layout besides its text: the font, the colour, the alignment, the line breaks and
// the box, appended to `key` (which holds the text).
void appendStyleKey(std::string& key, const TextStyle& style, Size maxSize, bool withColour) {
    auto append = [&key](const void* bytes, size_t size) {
        key.append(static_cast<const char*>(bytes), size);
    };
    const double numbers[] = {style.font.size(), maxSize.width, maxSize.height};
    const int choices[] = {int(style.font.isBold()), int(style.font.isItalic()), int(style.alignment),
                           int(style.lineBreak)};
    // Made for every look-up of a kept layout or size: grown once rather than at each part.
    key.reserve(key.size() + style.font.name().size() + style.font.familyName().size() + 3 + sizeof numbers +
                sizeof choices + (withColour ? 4 * sizeof(double) : 0));
    key += '\0';
    key += style.font.name();
    key += '\0';
    key += style.font.familyName();
    key += '\0';
    append(numbers, sizeof numbers);
    append(choices, sizeof choices);
    if (withColour) {
        const Color c = style.color.value_or(Color::black());
        const double colour[] = {c.red, c.green, c.blue, c.alpha};
        append(colour, sizeof colour);
    }
}

const char* const kFamily = "DejaVu Sans";

struct FontTable {
    bool loaded = false;
    QString family = kFamily;
};

FontTable& fontTable() {
    static FontTable table;
    static std::once_flag once;
    std::call_once(once, [] {
        qt::ensureGuiApplication();
        const char* dir = "/usr/share/fonts/truetype/dejavu/";
        int loaded = 0;
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                 "DejaVuSans-BoldOblique.ttf"}) {
            int id = QFontDatabase::addApplicationFont(QString::fromUtf8(dir) + QString::fromUtf8(file));
            if (id < 0) {
                foundation::log(std::string("gfx: font file not loaded: ") + dir + file);
                continue;
            }
            QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                table.family = families.front();
            ++loaded;
        }
        table.loaded = loaded == 4;
    });
    return table;
}

std::string lower(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool knownFamily(const std::string& f) {
    static const char* const families[] = {
        "helvetica", "helveticaneue", "arial",   "arialmt",      "systemfont",
        ".sfui",     ".sfuitext",     "sfui",    "sanfrancisco", "dejavusans",
        "sansserif", "sans",          "verdana", "lucidagrande", "trebuchetms",
        "geneva",    "tahoma",        "avenir",  "avenirnext",   "timesnewroman",
        "times",     "georgia",       "courier", "couriernew",   "menlo"};
    return std::find(std::begin(families), std::end(families), f) != std::end(families);
}

// Face suffixes of PostScript-style names: (bold, italic).
std::optional<std::pair<bool, bool>> faceOf(const std::string& suffix) {
    struct Face {
        const char* name;
        bool bold, italic;
    };
    static const Face faces[] = {
        {"", false, false},           {"regular", false, false},    {"roman", false, false},
        {"mt", false, false},         {"medium", false, false},     {"light", false, false},
        {"bold", true, false},        {"boldmt", true, false},      {"semibold", true, false},
        {"heavy", true, false},       {"black", true, false},       {"italic", false, true},
        {"oblique", false, true},     {"italicmt", false, true},    {"bolditalic", true, true},
        {"boldoblique", true, true},  {"bolditalicmt", true, true}, {"lightitalic", false, true},
        {"mediumitalic", false, true}};
    for (const Face& f : faces)
        if (suffix == f.name)
            return std::make_pair(f.bold, f.italic);
    return std::nullopt;
}

QTextOption::WrapMode wrapFor(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::WordWrap:
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    case LineBreakMode::CharWrap:
        return QTextOption::WrapAnywhere;
    default:
        return QTextOption::NoWrap;
    }
}

Qt::Alignment alignFor(TextAlignment a) {
    switch (a) {
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Right:
        return Qt::AlignRight;
    case TextAlignment::Justified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// Whether a line's natural width (the advances of its shaped glyphs) is the width the elision of its
// text measures: not with tabs (set by tab stops on a line), a line separator or the marks that separate
// variants of a text to elide between.
bool measuresAsShaped(const QString& text) {
    for (QChar c : text)
        if (c == QChar('\t') || c == QChar(0x9c) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    return true;
}

std::unique_ptr<QTextLayout> singleLine(const QString& text, const QFont& font, QTextLine* out = nullptr) {
    auto layout = std::make_unique<QTextLayout>(text, font, qt::referenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // The shaped glyphs stay with the layout: drawing it does not shape the text again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(kUnbounded * 10);
        line.setPosition({0, 0});
    }
    layout->endLayout();
    if (out)
        *out = line;
    return layout;
}

} // namespace

namespace qt {

void ensureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "ovrida";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Lives for the process: the one shared application object.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

QPaintDevice* referenceDevice() {
    static QImage* device = [] {
        ensureGuiApplication();
        auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image->setDotsPerMeterX(2835); // 72 dpi
        image->setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

QFont toQFont(const Font& font) {
    QFont f(fontTable().family);
    f.setPointSizeF(font.size());
    f.setBold(font.isBold());
    f.setItalic(font.isItalic());
    // Unhinted outlines: the same advances on every device and resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return QFont(f, referenceDevice());
}

QFont toQFont(const TextAttributes& a) {
    std::optional<Font> font = Font::named(a.family, a.size > 0 ? a.size : 12);
    Font base = font ? *font : Font::system(a.size > 0 ? a.size : 12);
    return toQFont(base.withTraits(base.isBold() || a.bold, base.isItalic() || a.italic));
}

} // namespace qt

std::optional<Font> Font::named(std::string_view name, double size) {
    if (!(size > 0) || !std::isfinite(size))
        return std::nullopt;
    // What a name says: its family as asked for and its face, or nothing for a name the table does not
    // know. Chart text asks for its font by name at every measuring (about a hundred times as a page
    // shows its charts): the reading of each name is kept per thread.
    struct Reading {
        bool known = false;
        std::string familyName;
        bool bold = false, italic = false;
    };
    thread_local KeptValues<std::string, Reading, 256> readings;
    const Reading reading = readings.get(std::string(name), [name] {
        std::string key = lower(name);
        std::string family = key, suffix;
        size_t dash = key.find('-');
        if (dash != std::string::npos && dash > 0) {
            family = key.substr(0, dash);
            suffix = key.substr(dash + 1);
        }
        auto face = faceOf(suffix);
        if (!face && dash == std::string::npos) {
            // "Helvetica Bold" style names: a known family followed by a face word.
            for (const char* fam : {"helveticaneue", "helvetica", "arial", "systemfont", "dejavusans"}) {
                std::string f(fam);
                if (key.rfind(f, 0) == 0 && faceOf(key.substr(f.size()))) {
                    family = f;
                    face = faceOf(key.substr(f.size()));
                    break;
                }
            }
        }
        if (!face || !knownFamily(family))
            return Reading{};
        return Reading{true, std::string(name.substr(0, dash == std::string::npos ? name.size() : dash)),
                       face->first, face->second};
    });
    if (!reading.known)
        return std::nullopt;
    return Font(std::string(name), reading.familyName, size, reading.bold, reading.italic);
}

Font Font::system(double size) {
    return Font("system font", "system font", size, false, false);
}
Font Font::boldSystem(double size) {
    return Font("system font-Bold", "system font", size, true, false);
}
Font Font::italicSystem(double size) {
    return Font("system font-Italic", "system font", size, false, true);
}

Font Font::withSize(double size) const {
    Font f = *this;
    f.size_ = size;
    return f;
}

Font Font::withTraits(bool bold, bool italic) const {
    Font f = *this;
    f.bold_ = bold;
    f.italic_ = italic;
    if (bold != bold_ || italic != italic_)
        f.name_ = family_ + (bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "");
    return f;
}

FontMetrics Font::metrics() const {
    // Asked for at every drawing of a label of limited lines: kept per thread by what decides them.
    using Key = std::tuple<std::string, double, bool, bool>;
    thread_local KeptValues<Key, FontMetrics, 256, std::map<Key, FontMetrics>> known;
    return known.get(Key{name_, size_, bold_, italic_}, [&] {
        QFontMetricsF m(qt::toQFont(*this), qt::referenceDevice());
        FontMetrics out;
        out.ascent = m.ascent();
        out.descent = m.descent();
        out.leading = m.leading();
        out.lineHeight = m.ascent() + m.descent() + std::fmax(0.0, m.leading());
        out.capHeight = m.capHeight();
        out.xHeight = m.xHeight();
        return out;
    });
}

double Font::widthOf(std::string_view text) const {
    // The same texts are measured again and again (a result table's columns whenever it shows): the
    // widths are kept per thread by font and text, a bounded set.
    std::string key(text);
    appendStyleKey(key, TextStyle{*this}, {}, false);
    thread_local KeptValues<std::string, double, 4096> measured;
    return measured.get(std::move(key), [&] {
        QTextLine line;
        auto layout =
            singleLine(QString::fromUtf8(text.data(), qsizetype(text.size())), qt::toQFont(*this), &line);
        return line.isValid() ? line.naturalTextWidth() : 0.0;
    });
}

bool fontsAvailable() {
    return fontTable().loaded;
}

// --- rich text

RichText& RichText::append(std::string_view text, const TextAttributes& attributes) {
    Item item{Item::Kind::Run, {std::string(text), attributes, paragraph_}, {}, {}};
    items_.push_back(std::move(item));
    return *this;
}

RichText& RichText::appendImage(const Image& image, const Rect& bounds) {
    Item item{Item::Kind::Image, {}, {image, bounds, paragraph_}, {}};
    items_.push_back(std::move(item));
    return *this;
}

RichText& RichText::appendTable(const TableBlock& table) {
    Item item{Item::Kind::Table, {}, {}, {table, paragraph_}};
    items_.push_back(std::move(item));
    return *this;
}

RichText& RichText::setParagraphStyle(const ParagraphStyle& style) {
    paragraph_ = style;
    return *this;
}

std::string RichText::plainText() const {
    std::string s;
    for (const Item& item : items_) {
        if (item.kind == Item::Kind::Run)
            s += item.run.text;
        else if (item.kind == Item::Kind::Table) {
            for (const auto& row : item.table.table.rows) {
                for (size_t i = 0; i < row.size(); ++i)
                    s += (i ? "\t" : "") + row[i];
                s += "\n";
            }
        }
    }
    return s;
}

// --- layouts

void TextLayout::Impl::drawTable(QPainter& painter, const Table& table, const QRectF& clip) const {
    const QPointF at =
        document->documentLayout()->blockBoundingRect(document->findBlockByNumber(table.block)).topLeft();
    const QRectF box(at, QSizeF(table.size.width, table.size.height));
    if (!clip.isNull() && !clip.intersects(box))
        return;
    const bool clipped = !clip.isNull() && !clip.contains(box);
    if (clipped) {
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
    }
    if (table.headerBackground.isValid())
        for (const Rect& r : table.headerBoxes)
            painter.fillRect(QRectF(at.x() + r.minX(), at.y() + r.minY(), r.width(), r.height()),
                             table.headerBackground);
    for (const Table::Cell& cell : table.cells)
        if (const Impl* text = cell.text.impl())
            text->draw(painter, at + QPointF(cell.box.origin.x, cell.box.origin.y));
    if (table.borderWidth > 0) {
        // Square ends: the outer lines meet at full corners.
        QPen pen(table.borderColor, table.borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter.setPen(pen);
        const double top = at.y() + table.rowLines.front(), bottom = at.y() + table.rowLines.back();
        const double left = at.x() + table.columnLines.front(), right = at.x() + table.columnLines.back();
        for (double x : table.columnLines)
            painter.drawLine(QPointF(at.x() + x, top), QPointF(at.x() + x, bottom));
        for (double y : table.rowLines)
            painter.drawLine(QPointF(left, at.y() + y), QPointF(right, at.y() + y));
    }
    if (clipped)
        painter.restore();
}

void TextLayout::Impl::draw(QPainter& painter, QPointF origin) const {
    if (document) {
        painter.save();
        painter.translate(origin);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        if (maxSize.height > 0)
            context.clip = QRectF(0, 0, maxSize.width > 0 ? maxSize.width : kUnbounded, maxSize.height);
        document->documentLayout()->draw(&painter, context);
        for (const Table& table : tables)
            drawTable(painter, table, context.clip);
        // Strike-throughs with a colour of their own are drawn over the text.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            QPointF blockPos = document->documentLayout()->blockBoundingRect(block).topLeft();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextFragment fragment = it.fragment();
                QVariant colour = fragment.charFormat().property(QTextFormat::UserProperty + 1);
                if (!fragment.isValid() || !colour.isValid())
                    continue;
                QFontMetricsF metrics(fragment.charFormat().font(), qt::referenceDevice());
                int start = fragment.position() - block.position();
                int end = start + fragment.length();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    QTextLine line = layout->lineAt(i);
                    int from = std::max(start, line.textStart());
                    int to = std::min(end, line.textStart() + line.textLength());
                    if (from >= to)
                        continue;
                    double y = blockPos.y() + line.y() + line.ascent() - metrics.strikeOutPos();
                    QPen pen(colour.value<QColor>());
                    pen.setWidthF(std::max(0.5, metrics.lineWidth()));
                    painter.setPen(pen);
                    painter.drawLine(QPointF(blockPos.x() + line.cursorToX(from), y),
                                     QPointF(blockPos.x() + line.cursorToX(to), y));
                }
            }
        }
        painter.restore();
        return;
    }
    // The pen is all plain lines need of the painter, and every drawing operation sets its own: only a
    // clip has to be undone afterwards (saving the painter's whole state costs more than drawing a
    // short line).
    const bool clips = clip && maxSize.width > 0 && maxSize.height > 0;
    if (clips) {
        painter.save();
        painter.setClipRect(QRectF(origin, QSizeF(maxSize.width, maxSize.height)), Qt::IntersectClip);
    }
    painter.setPen(color);
    for (const PlainLine& line : plain)
        line.layout->draw(&painter, origin + line.position);
    if (clips)
        painter.restore();
}

namespace {

// The laid-out texts the main thread keeps, and the application they were laid out under: they hold
// Qt's fonts, so they go before the application does.
struct KeptLayouts {
    std::unordered_map<std::string, TextLayout> byKey;
    const void* application = nullptr;
};

KeptLayouts& keptLayouts() {
    static KeptLayouts kept;
    return kept;
}

void forgetKeptLayouts() {
    keptLayouts().byKey.clear();
    keptLayouts().application = nullptr;
}

} // namespace

TextLayout TextLayout::plain(std::string_view text, const TextStyle& style, Size maxSize) {
    // The same short texts are laid out again by every new label, cell and axis showing them (a page
    // made again, a table's rows): the main thread keeps a bounded set of short laid-out texts.
    if (text.size() > kKeptTextBytes || !dispatch::isMainThread())
        return layOutPlain(text, style, maxSize);
    qt::ensureGuiApplication();
    KeptLayouts& kept = keptLayouts();
    if (kept.application != QCoreApplication::instance()) {
        kept.byKey.clear();
        kept.application = QCoreApplication::instance();
        qAddPostRoutine(forgetKeptLayouts);
    }
    std::string key(text);
    appendStyleKey(key, style, maxSize, true);
    if (auto it = kept.byKey.find(key); it != kept.byKey.end())
        return it->second;
    if (kept.byKey.size() >= kKeptLayouts)
        kept.byKey.clear();
    TextLayout out = layOutPlain(text, style, maxSize);
    kept.byKey.emplace(std::move(key), out);
    return out;
}

namespace {

// What a plain text is laid out with besides its text: the font and its metrics, the room and how lines
// break.
struct PlainFrame {
    QFont font;
    QFontMetricsF metrics;
    double maxW, maxH;
    LineBreakMode lineBreak;
    bool wraps; // lines break within a paragraph (by word or by character)
};

// The lines of a plain text that show, top down: each one's text and, for a line shown as it was shaped
// to be measured, that shaping (null: shaped again). `full`: a line did not fit below them.
struct VisibleLines {
    std::vector<QString> texts;
    std::vector<std::unique_ptr<QTextLayout>> shaped;
    double height = 0;
    bool full = false;

    // Whether a line of this height still fits below the lines there are (the first always does).
    bool roomFor(double lineHeight, const PlainFrame& frame) const {
        return texts.empty() || height + lineHeight <= frame.maxH + 1e-6;
    }
    void add(QString text, double lineHeight, std::unique_ptr<QTextLayout> shaping = nullptr) {
        height += lineHeight;
        texts.push_back(std::move(text));
        shaped.push_back(std::move(shaping));
    }
};

Qt::TextElideMode elisionFor(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::TruncateHead:
        return Qt::ElideLeft;
    case LineBreakMode::TruncateMiddle:
        return Qt::ElideMiddle;
    case LineBreakMode::TruncateTail:
        return Qt::ElideRight;
    default:
        return Qt::ElideNone;
    }
}

// A paragraph that does not wrap: one line, truncated as the mode says when it is wider than the room.
void addUnwrapped(VisibleLines& lines, const QString& para, const PlainFrame& frame) {
    QTextLine probe;
    auto one = singleLine(para, frame.font, &probe);
    const double lineHeight = probe.isValid() ? probe.height() : frame.metrics.height();
    if (!lines.roomFor(lineHeight, frame)) {
        lines.full = true;
        return;
    }
    const Qt::TextElideMode mode = elisionFor(frame.lineBreak);
    // A line that fits is shown whole; asking to elide it would only shape it once more.
    const bool fits = mode == Qt::ElideNone ||
                      (probe.isValid() && measuresAsShaped(para) && probe.naturalTextWidth() <= frame.maxW);
    QString shown = fits ? para : frame.metrics.elidedText(para, mode, frame.maxW);
    const bool whole = shown == para;
    lines.add(std::move(shown), lineHeight, whole ? std::move(one) : nullptr);
}

// Where a paragraph breaks into lines within the room: each line's start, length and height.
struct BrokenLine {
    int start = 0, length = 0;
    double height = 0;
};

std::vector<BrokenLine> breakParagraph(const QString& para, const PlainFrame& frame) {
    QTextLayout layout(para, frame.font, qt::referenceDevice());
    QTextOption option;
    option.setWrapMode(wrapFor(frame.lineBreak));
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<BrokenLine> broken;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(frame.maxW);
        broken.push_back({line.textStart(), line.textLength(), line.height()});
    }
    layout.endLayout();
    if (broken.empty())
        broken.push_back({0, 0, frame.metrics.height()});
    return broken;
}

// A paragraph that wraps: its lines while they fit; the first that does not fit ends the last visible
// line with the rest of the text, truncated at its end.
void addWrapped(VisibleLines& lines, const QString& para, const PlainFrame& frame) {
    const std::vector<BrokenLine> broken = breakParagraph(para, frame);
    for (size_t i = 0; i < broken.size(); ++i) {
        if (!lines.roomFor(broken[i].height, frame)) {
            lines.full = true;
            lines.texts.back() =
                frame.metrics.elidedText(lines.texts.back() + QStringLiteral(" ") + para.mid(broken[i].start),
                                         Qt::ElideRight, frame.maxW);
            return;
        }
        QString part = para.mid(broken[i].start, broken[i].length);
        // Trailing spaces of a wrapped line do not show.
        while (i + 1 < broken.size() && part.endsWith(QChar(' ')))
            part.chop(1);
        lines.add(std::move(part), broken[i].height);
    }
}

// The text broken into the lines that show: paragraph by paragraph until the room is full.
VisibleLines breakIntoLines(std::string_view text, const PlainFrame& frame) {
    QString all = QString::fromUtf8(text.data(), qsizetype(text.size()));
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList paragraphs = all.split(QChar('\n'));
    VisibleLines lines;
    for (qsizetype p = 0; p < paragraphs.size() && !lines.full; ++p) {
        if (frame.wraps)
            addWrapped(lines, paragraphs[p], frame);
        else
            addUnwrapped(lines, paragraphs[p], frame);
    }
    if (lines.full && !lines.texts.empty() && frame.wraps) {
        // A later paragraph that did not fit also truncates the last line.
        const QString last = lines.texts.back();
        if (!last.endsWith(QChar(0x2026)) &&
            frame.metrics.horizontalAdvance(last + QChar(0x2026)) > frame.maxW)
            lines.texts.back() =
                frame.metrics.elidedText(last + QStringLiteral(" …"), Qt::ElideRight, frame.maxW);
    }
    return lines;
}

// The visible lines shaped and placed one below the other at the left; answers the widest line's width
// and the height of them all.
Size placeLines(TextLayout::Impl& impl, VisibleLines& visible, const PlainFrame& frame) {
    double y = 0, width = 0;
    for (size_t i = 0; i < visible.texts.size(); ++i) {
        const QString& s = visible.texts[i];
        QTextLine line;
        // Truncating a paragraph's last line changes its text: it is shaped again then.
        std::unique_ptr<QTextLayout> layout;
        if (visible.shaped[i] && visible.shaped[i]->text() == s) {
            layout = std::move(visible.shaped[i]);
            line = layout->lineAt(0);
        } else {
            layout = singleLine(s, frame.font, &line);
        }
        const double w = line.isValid() ? line.naturalTextWidth() : 0;
        const double h = line.isValid() ? line.height() : frame.metrics.height();
        width = std::max(width, w);
        impl.plain.push_back({std::move(layout), QPointF(0, y)});
        impl.lines.push_back({s.toStdString(), Rect(0, y, w, h), y + (line.isValid() ? line.ascent() : 0)});
        y += h;
    }
    return {width, y};
}

// Each line moved across to its place within a box `box` wide.
void alignLines(TextLayout::Impl& impl, TextAlignment alignment, double box) {
    for (size_t i = 0; i < impl.plain.size(); ++i) {
        const double w = impl.lines[i].rect.size.width;
        const double dx = alignment == TextAlignment::Center  ? (box - w) / 2
                          : alignment == TextAlignment::Right ? box - w
                                                              : 0;
        impl.plain[i].position.setX(dx);
        impl.lines[i].rect.origin.x = dx;
    }
}

} // namespace

TextLayout TextLayout::layOutPlain(std::string_view text, const TextStyle& style, Size maxSize) {
    qt::ensureGuiApplication();
    auto impl = std::make_shared<Impl>();
    impl->maxSize = maxSize;
    impl->color = qt::toQt(style.color.value_or(Color::black()));
    impl->clip = style.lineBreak == LineBreakMode::Clip;
    const QFont font = qt::toQFont(style.font);
    const PlainFrame frame{font,
                           QFontMetricsF(font, qt::referenceDevice()),
                           maxSize.width > 0 ? maxSize.width : kUnbounded,
                           maxSize.height > 0 ? maxSize.height : kUnbounded,
                           style.lineBreak,
                           style.lineBreak == LineBreakMode::WordWrap ||
                               style.lineBreak == LineBreakMode::CharWrap};
    VisibleLines visible = breakIntoLines(text, frame);
    const Size used = placeLines(*impl, visible, frame);
    // Alignment within the box (or within the widest line when unbounded).
    alignLines(*impl, style.alignment, maxSize.width > 0 ? maxSize.width : used.width);
    impl->size = Size{std::min(used.width, frame.maxW), used.height};
    TextLayout out;
    out.impl_ = impl;
    return out;
}

namespace {

// Qt's document layout reads format lengths (margins, indents, tabs, widths) as pixels of its default
// resolution and rescales them to the layout device; this factor turns our points into those units.
double formatUnit() {
    static const double unit = [] {
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(qt::referenceDevice());
        doc.setDocumentMargin(0);
        QTextCursor cursor(&doc);
        QTextBlockFormat f;
        f.setTabPositions({QTextOption::Tab(100, QTextOption::LeftTab)});
        cursor.setBlockFormat(f);
        cursor.insertText(QStringLiteral("\tx"));
        doc.size();
        double x = doc.begin().layout()->lineAt(0).cursorToX(1);
        return x > 0 ? 100 / x : 1.0;
    }();
    return unit;
}

QTextBlockFormat blockFormat(const ParagraphStyle& p) {
    const double u = formatUnit();
    QTextBlockFormat f;
    f.setAlignment(alignFor(p.alignment));
    // Qt rescales vertical block margins and tab positions but takes indents as they are.
    f.setTextIndent(p.firstLineHeadIndent - p.headIndent);
    f.setLeftMargin(p.headIndent);
    f.setTopMargin(p.spacingBefore * u);
    f.setBottomMargin(p.spacingAfter * u);
    if (!p.tabStops.empty()) {
        QList<QTextOption::Tab> tabs;
        for (const TabStop& t : p.tabStops) {
            QTextOption::TabType type = t.alignment == TextAlignment::Right    ? QTextOption::RightTab
                                        : t.alignment == TextAlignment::Center ? QTextOption::CenterTab
                                                                               : QTextOption::LeftTab;
            tabs.append(QTextOption::Tab(t.location * u, type));
        }
        f.setTabPositions(tabs);
    }
    if (p.lineBreak != LineBreakMode::WordWrap && p.lineBreak != LineBreakMode::CharWrap)
        f.setNonBreakableLines(true);
    return f;
}

QTextCharFormat charFormat(const TextAttributes& a) {
    QTextCharFormat f;
    f.setFont(qt::toQFont(a));
    f.setForeground(qt::toQt(a.color));
    if (a.underline)
        f.setFontUnderline(true);
    if (a.strikethrough) {
        if (a.strikethroughColor && *a.strikethroughColor != a.color)
            f.setProperty(QTextFormat::UserProperty + 1, qt::toQt(*a.strikethroughColor));
        else
            f.setFontStrikeOut(true);
    }
    if (a.backgroundColor)
        f.setBackground(qt::toQt(*a.backgroundColor));
    if (!a.link.empty()) {
        f.setAnchor(true);
        f.setAnchorHref(QString::fromStdString(a.link));
    }
    return f;
}

// A table block laid out by itself: columns as wide as their widest cell, where a fixed width shares
// out what is left over in proportion (or takes it back from the cells that can wrap between words,
// never below their longest word); rows as tall as their tallest cell. Borders are collapsed: one line
// between two cells, the outer lines inside the table's box.
TextLayout::Impl::Table layOutTable(const TableBlock& t) {
    TextLayout::Impl::Table out;
    size_t columns = 0;
    for (const auto& row : t.rows)
        columns = std::max(columns, row.size());
    if (t.rows.empty() || columns == 0)
        return out;
    const double border = std::isfinite(t.borderWidth) ? std::max(0.0, t.borderWidth) : 0;
    const double padding = std::isfinite(t.cellPadding) ? std::max(0.0, t.cellPadding) : 0;
    auto isHeader = [&](size_t r, size_t c) { return int(r) < t.headerRows || int(c) < t.headerColumns; };
    auto styleOf = [&](size_t r, size_t c) {
        const bool header = isHeader(r, c);
        const TextAttributes& a = header ? t.headerAttributes : t.attributes;
        const double size = a.size > 0 && std::isfinite(a.size) ? a.size : 12;
        const std::optional<Font> named = Font::named(a.family, size);
        const Font base = named ? *named : Font::system(size);
        TextStyle style;
        style.font = base.withTraits(base.isBold() || a.bold, base.isItalic() || a.italic);
        style.color = a.color;
        style.alignment = c < t.columnAlignments.size() ? t.columnAlignments[c] : TextAlignment::Left;
        if (header && t.headerAlignment)
            style.alignment = *t.headerAlignment;
        style.lineBreak = LineBreakMode::WordWrap;
        return style;
    };
    static const std::string none;
    auto textOf = [&](size_t r, size_t c) -> const std::string& {
        return c < t.rows[r].size() ? t.rows[r][c] : none;
    };
    // Each cell's style, row by row: measured, then laid out.
    std::vector<TextStyle> styles;
    styles.reserve(t.rows.size() * columns);
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (size_t c = 0; c < columns; ++c)
            styles.push_back(styleOf(r, c));
    std::vector<double> widest(columns, 0), narrowest(columns, 0);
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (size_t c = 0; c < columns; ++c) {
            const std::string& text = textOf(r, c);
            if (text.empty())
                continue;
            const Font& font = styles[r * columns + c].font;
            size_t start = 0;
            while (start <= text.size()) {
                const size_t lineEnd = std::min(text.find('\n', start), text.size());
                const std::string_view line = std::string_view(text).substr(start, lineEnd - start);
                widest[c] = std::max(widest[c], font.widthOf(line));
                size_t word = 0;
                while (word <= line.size()) {
                    const size_t wordEnd = std::min(line.find(' ', word), line.size());
                    narrowest[c] = std::max(narrowest[c], font.widthOf(line.substr(word, wordEnd - word)));
                    word = wordEnd + 1;
                }
                start = lineEnd + 1;
            }
        }
    double most = 0, least = 0;
    for (size_t c = 0; c < columns; ++c) {
        // A hair more than measured, so that a text laid out in its own width never wraps.
        widest[c] = std::ceil(widest[c] + 0.5);
        narrowest[c] = std::ceil(narrowest[c] + 0.5);
        most += widest[c];
        least += narrowest[c];
    }
    const double frame = border + double(columns) * (2 * padding + border);
    const double room = t.width && std::isfinite(*t.width) ? std::max(0.0, *t.width - frame) : most;
    std::vector<double> widths(columns);
    for (size_t c = 0; c < columns; ++c) {
        if (most <= room)
            widths[c] = most > 0 ? widest[c] + (room - most) * widest[c] / most : room / double(columns);
        else if (least <= room)
            widths[c] = narrowest[c] + (room - least) * (widest[c] - narrowest[c]) / (most - least);
        else
            widths[c] = narrowest[c];
    }
    out.columnLines.push_back(border / 2);
    for (size_t c = 0; c < columns; ++c)
        out.columnLines.push_back(out.columnLines.back() + widths[c] + 2 * padding + border);
    out.rowLines.push_back(border / 2);
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const size_t first = out.cells.size();
        double tallest = 0;
        for (size_t c = 0; c < columns; ++c) {
            TextLayout text = TextLayout::plain(textOf(r, c), styles[r * columns + c], {widths[c], 0});
            tallest = std::max(tallest, text.size().height);
            out.cells.push_back({Rect(out.columnLines[c] + border / 2 + padding,
                                      out.rowLines.back() + border / 2 + padding, widths[c], 0),
                                 std::move(text), isHeader(r, c)});
        }
        for (size_t k = first; k < out.cells.size(); ++k)
            out.cells[k].box.size.height = tallest;
        out.rowLines.push_back(out.rowLines.back() + tallest + 2 * padding + border);
        for (size_t c = 0; c < columns; ++c)
            if (isHeader(r, c))
                out.headerBoxes.push_back(Rect(out.columnLines[c], out.rowLines[r],
                                               out.columnLines[c + 1] - out.columnLines[c],
                                               out.rowLines[r + 1] - out.rowLines[r]));
    }
    out.size = {out.columnLines.back() + border / 2, out.rowLines.back() + border / 2};
    out.borderWidth = border;
    out.borderColor = qt::toQt(t.borderColor);
    if (t.headerBackground)
        out.headerBackground = qt::toQt(*t.headerBackground);
    return out;
}

using LaidOutTable = TextLayout::Impl::Table;

const ParagraphStyle& paragraphOf(const RichText::Item& item) {
    return item.kind == RichText::Item::Kind::Run     ? item.run.paragraph
           : item.kind == RichText::Item::Kind::Image ? item.image.paragraph
                                                      : item.table.paragraph;
}

// An empty document laid out against the reference device, `width` wide (-1: unbounded). The width,
// and the tab interval (the last paragraph's that sets one), are the document's before its text: a
// change of either lays the whole document out again.
std::unique_ptr<QTextDocument> richDocument(const RichText& text, double width) {
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(qt::referenceDevice());
    doc->setDocumentMargin(0);
    doc->setDefaultFont(qt::toQFont(Font::system(12)));
    doc->setUndoRedoEnabled(false);
    double tabInterval = 0;
    for (const RichText::Item& item : text.items())
        if (paragraphOf(item).defaultTabInterval > 0)
            tabInterval = paragraphOf(item).defaultTabInterval;
    if (tabInterval > 0) {
        QTextOption option = doc->defaultTextOption();
        option.setTabStopDistance(tabInterval * formatUnit());
        doc->setDefaultTextOption(option);
    }
    doc->setTextWidth(width);
    return doc;
}

// A run's text: each "\n" starts a new block of the paragraph's style.
void insertRun(QTextCursor& cursor, const RichText::Run& run, const ParagraphStyle& para) {
    const QString s = QString::fromUtf8(run.text.data(), qsizetype(run.text.size()));
    const QStringList parts = s.split(QChar('\n'));
    const QTextCharFormat cf = charFormat(run.attributes);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(blockFormat(para), cf);
        else
            cursor.setBlockFormat(blockFormat(para));
        if (!parts[i].isEmpty())
            cursor.insertText(parts[i], cf);
    }
}

// An inline image, kept by the document as a resource named by its number among the text's images.
void insertImage(QTextDocument& doc, QTextCursor& cursor, const RichText::InlineImage& image,
                 const ParagraphStyle& para, int number) {
    const QString name = QStringLiteral("ovrida-image:%1").arg(number);
    doc.addResource(QTextDocument::ImageResource, QUrl(name), qt::toQImage(image.image));
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(image.bounds.width() * formatUnit());
    f.setHeight(image.bounds.height() * formatUnit());
    cursor.setBlockFormat(blockFormat(para));
    cursor.insertImage(f);
}

// A table block laid out by itself, with its room in the document: an empty block of its height, on a
// line of its own. An empty table takes none.
void insertTable(QTextCursor& cursor, const TableBlock& block, const ParagraphStyle& para,
                 std::vector<LaidOutTable>& tables) {
    LaidOutTable table = layOutTable(block);
    if (table.cells.empty())
        return;
    if (cursor.block().length() > 1)
        cursor.insertBlock();
    QTextBlockFormat room;
    // Qt scales a fixed line height to the layout device as it does block margins.
    room.setLineHeight(table.size.height * formatUnit(), QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(room);
    table.block = cursor.block().blockNumber();
    tables.push_back(std::move(table));
    cursor.insertBlock(blockFormat(para));
}

// Every item of the text at the cursor, in order; the first sets the first block's paragraph style.
void insertItems(QTextDocument& doc, QTextCursor& cursor, const RichText& text,
                 std::vector<LaidOutTable>& tables) {
    bool first = true;
    int imageCount = 0;
    for (const RichText::Item& item : text.items()) {
        const ParagraphStyle& para = paragraphOf(item);
        if (first) {
            cursor.setBlockFormat(blockFormat(para));
            first = false;
        }
        switch (item.kind) {
        case RichText::Item::Kind::Run:
            insertRun(cursor, item.run, para);
            break;
        case RichText::Item::Kind::Image:
            if (!item.image.image.isNull() && item.image.image.impl())
                insertImage(doc, cursor, item.image, para, imageCount++);
            break;
        case RichText::Item::Kind::Table:
            insertTable(cursor, item.table.table, para, tables);
            break;
        }
    }
}

const LaidOutTable* tableAt(const std::vector<LaidOutTable>& tables, int blockNumber) {
    for (const auto& table : tables)
        if (table.block == blockNumber)
            return &table;
    return nullptr;
}

// The block that follows a table at the very end stays empty: it takes no room.
void emptyEndAfterTable(QTextCursor& cursor, const std::vector<LaidOutTable>& tables) {
    if (cursor.block().length() > 1 || !tableAt(tables, cursor.block().blockNumber() - 1))
        return;
    QTextBlockFormat spacer = cursor.blockFormat();
    spacer.setLineHeight(0, QTextBlockFormat::FixedHeight);
    spacer.setTopMargin(0);
    spacer.setBottomMargin(0);
    cursor.setBlockFormat(spacer);
}

// The size the document and its tables take, within the room where it is bounded.
Size usedSize(QTextDocument& doc, const std::vector<LaidOutTable>& tables, Size maxSize) {
    double ideal = doc.idealWidth();
    for (const auto& table : tables)
        ideal = std::max(ideal, table.size.width);
    const double width = maxSize.width > 0 ? std::min(ideal, maxSize.width) : ideal;
    const double height = doc.size().height();
    return Size{width, maxSize.height > 0 ? std::min(height, maxSize.height) : height};
}

// A table's cells' lines, placed where the table's room in the document is; those below a bounded
// height do not show.
void addTableLines(std::vector<TextLayout::Line>& lines, const LaidOutTable& table, QPointF at,
                   double maxHeight) {
    for (const auto& cell : table.cells)
        for (const TextLayout::Line& line : cell.text.lines()) {
            Rect r = line.rect;
            r.origin.x += at.x() + cell.box.origin.x;
            r.origin.y += at.y() + cell.box.origin.y;
            if (maxHeight > 0 && r.origin.y >= maxHeight)
                continue;
            lines.push_back({line.text, r, line.baseline + at.y() + cell.box.origin.y});
        }
}

// A text block's lines, placed where the block is; those below a bounded height do not show.
void addBlockLines(std::vector<TextLayout::Line>& lines, const QTextBlock& block, QPointF at,
                   double maxHeight) {
    QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        QRectF r = line.naturalTextRect().translated(at);
        if (maxHeight > 0 && r.top() >= maxHeight)
            continue;
        lines.push_back({block.text().mid(line.textStart(), line.textLength()).toStdString(),
                         Rect(r.x(), r.y(), r.width(), r.height()), r.y() + line.ascent()});
    }
}

// The visible lines of the laid-out document, block by block (for the recorder and tests).
std::vector<TextLayout::Line> visibleLines(QTextDocument& doc, const std::vector<LaidOutTable>& tables,
                                           double maxHeight) {
    std::vector<TextLayout::Line> lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const LaidOutTable* table = tableAt(tables, block.blockNumber());
        if (!table && block.blockFormat().lineHeightType() == QTextBlockFormat::FixedHeight &&
            block.length() <= 1)
            continue; // the empty block after a table at the end
        const QPointF at = doc.documentLayout()->blockBoundingRect(block).topLeft();
        if (table)
            addTableLines(lines, *table, at, maxHeight);
        else
            addBlockLines(lines, block, at, maxHeight);
    }
    return lines;
}

// Short rich texts laid out on the main thread, the latest last: how many, and their most bytes.
constexpr size_t kKeptRichLayouts = 64;
constexpr size_t kKeptRichTextBytes = 2048;

struct KeptRichLayout {
    RichText text;
    Size maxSize;
    TextLayout layout;
};

struct KeptRichLayouts {
    std::deque<KeptRichLayout> latest;
    const void* application = nullptr;
};

KeptRichLayouts& keptRichLayouts() {
    static KeptRichLayouts kept;
    return kept;
}

void forgetKeptRichLayouts() {
    keptRichLayouts().latest.clear();
    keptRichLayouts().application = nullptr;
}

// Text runs alone (no image or table), of few bytes in all.
bool keepsRichLayout(const RichText& text) {
    size_t bytes = 0;
    for (const RichText::Item& item : text.items()) {
        if (item.kind != RichText::Item::Kind::Run)
            return false;
        bytes += item.run.text.size();
        if (bytes > kKeptRichTextBytes)
            return false;
    }
    return true;
}

// The text laid out anew.
std::shared_ptr<const TextLayout::Impl> layOutRich(const RichText& text, Size maxSize) {
    qt::ensureGuiApplication();
    auto impl = std::make_shared<TextLayout::Impl>();
    impl->maxSize = maxSize;
    auto doc = richDocument(text, maxSize.width > 0 ? maxSize.width : -1);
    QTextCursor cursor(doc.get());
    // One edit block: the document is laid out once, when it is whole, not after every insertion.
    cursor.beginEditBlock();
    insertItems(*doc, cursor, text, impl->tables);
    // Each block keeps the glyphs its layout shaped, so drawing does not shape its lines again.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    cursor.endEditBlock();
    emptyEndAfterTable(cursor, impl->tables);
    impl->size = usedSize(*doc, impl->tables, maxSize);
    impl->lines = visibleLines(*doc, impl->tables, maxSize.height);
    impl->document = std::move(doc);
    return impl;
}

} // namespace

TextLayout TextLayout::rich(const RichText& text, Size maxSize) {
    // A page made again lays out the same texts as last time (its provisional texts, its result's), and
    // laying out a rich text costs a document: the main thread keeps the latest few short ones.
    if (!dispatch::isMainThread() || !keepsRichLayout(text)) {
        TextLayout out;
        out.impl_ = layOutRich(text, maxSize);
        return out;
    }
    qt::ensureGuiApplication();
    KeptRichLayouts& kept = keptRichLayouts();
    if (kept.application != QCoreApplication::instance()) {
        kept.latest.clear();
        kept.application = QCoreApplication::instance();
        qAddPostRoutine(forgetKeptRichLayouts);
    }
    for (const KeptRichLayout& k : kept.latest)
        if (k.maxSize == maxSize && k.text == text)
            return k.layout;
    if (kept.latest.size() >= kKeptRichLayouts)
        kept.latest.pop_front();
    TextLayout out;
    out.impl_ = layOutRich(text, maxSize);
    kept.latest.push_back({text, maxSize, out});
    return out;
}

Size TextLayout::size() const {
    return impl_ ? impl_->size : Size{};
}

const std::vector<TextLayout::Line>& TextLayout::lines() const {
    static const std::vector<Line> none;
    return impl_ ? impl_->lines : none;
}

std::string TextLayout::text() const {
    std::string s;
    for (const Line& l : lines()) {
        if (!s.empty())
            s += '\n';
        s += l.text;
    }
    return s;
}

Size measureText(std::string_view text, const TextStyle& style, Size maxSize) {
    // The same texts are measured again and again (the cells of a grid every time it is shown): the
    // sizes are kept per thread by everything that decides them (the colour does not), a bounded set.
    std::string key(text);
    appendStyleKey(key, style, maxSize, false);
    thread_local KeptValues<std::string, Size, 4096> measured;
    return measured.get(std::move(key), [&] {
        const Size s = TextLayout::plain(text, style, maxSize).size();
        return Size{std::ceil(s.width), std::ceil(s.height)};
    });
}

Size measureRichText(const RichText& text, Size maxSize) {
    Size s = TextLayout::rich(text, maxSize).size();
    return {std::ceil(s.width), std::ceil(s.height)};
}

} // namespace gfx
