// The "xlsx" reader: package relationships, workbook, shared strings, styles and one worksheet, each
// read by a streaming expat pass on the calling thread, one after the other.
#include "import/QVXLSXParser.h"

#include "import/DateFormats.h"
#include "import/Digits.h"
#include "import/SSZipArchive.h"
#include "import/SerialDate.h"
#include "import/Streams.h"
#include "import/XmlScanner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Tr.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '|';
constexpr std::string_view kMainTransitional = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kMainStrict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr std::string_view kPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kOfficeRelsTransitional =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kOfficeRelsStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr std::string_view kWorksheetTransitional =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kWorksheetStrict =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet";

struct Name {
    std::string_view ns;
    std::string_view local;
};

Name split(std::string_view text) {
    const auto at = text.rfind(kSeparator);
    if (at == std::string_view::npos)
        return {{}, text};
    return {text.substr(0, at), text.substr(at + 1)};
}

// Whether a name is this one: asked for every element, with the length known when compiled.
template <std::size_t N> bool is(std::string_view name, const char (&wanted)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), wanted, N - 1) == 0;
}

// The local name of a spreadsheet element, or "" for elements of any other namespace.
std::string_view sheetLocal(const Name& name) {
    if (name.ns.data() == kMainTransitional.data() || name.ns.data() == kMainStrict.data())
        return name.local; // the constants themselves, as the lean scanner's names are given
    return name.ns == kMainTransitional || name.ns == kMainStrict ? name.local : std::string_view();
}

// An attribute without a namespace (the only kind the spreadsheet parts use for their own data).
using Atts = std::span<const XmlScanner::Attribute>;

std::optional<std::string_view> attribute(Atts atts, std::string_view wanted) {
    for (const auto& a : atts)
        if (a.name == wanted)
            return a.value;
    return std::nullopt;
}

std::optional<std::string_view> relationshipIdAttribute(Atts atts) {
    for (const auto& a : atts) {
        const Name n = split(a.name);
        if (n.local == "id" && (n.ns == kOfficeRelsTransitional || n.ns == kOfficeRelsStrict))
            return a.value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(std::string_view text) {
    // Most are a few digits (a shared string's index, a row's number): read here, the rest as from_chars
    // reads them.
    if (const auto digits = importdigits::plainDigits(text, 18))
        return digits;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

int intOr(std::optional<std::string_view> text, int fallback) {
    if (!text)
        return fallback;
    const auto v = integer(*text);
    return v && *v >= 0 && *v <= INT32_MAX ? static_cast<int>(*v) : fallback;
}

// The part a relationship target names: a leading "/" starts at the package root, anything else
// beside the workbook in "xl/"; "" when the target leaves the package or names nothing.
std::string resolveTarget(std::string_view target) {
    std::vector<std::string> parts;
    if (!target.empty() && target.front() == '/')
        target.remove_prefix(1);
    else
        parts.push_back("xl");
    while (!target.empty()) {
        const auto slash = target.find('/');
        const std::string_view segment = target.substr(0, slash);
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
            continue;
        }
        parts.emplace_back(segment);
    }
    std::string joined;
    for (const auto& part : parts)
        joined += (joined.empty() ? "" : "/") + part;
    return joined == "xl" && target.empty() && parts.size() == 1 ? std::string() : joined;
}

} // namespace

// What one pass keeps between expat's callbacks.
// The same handlers serve expat and the lean scanner.
struct QVXLSXParser::Pass final : XmlScanner::Handler {
    enum class Kind { Rels, Workbook, SharedStrings, Styles, Sheet };
    Pass(Kind kind, QVXLSXParser* reader) : kind(kind), reader(reader) {}
    Kind kind;
    QVXLSXParser* reader;
    XML_Parser xml = nullptr;
    XmlScanner* scanner = nullptr;                // the one of the two reading the part
    std::vector<XmlScanner::Attribute> expatAtts; // an expat element's attributes, as the scanner gives them
    bool refused = false;                         // a document type declaration: never part of a package
    bool stoppedByCancel = false;
    std::exception_ptr thrown; // what a callback threw; the pass stopped there
    std::string text;

    // Shared strings.
    bool inItem = false;
    int phonetic = 0;
    bool inText = false;
    // Styles.
    bool inNumFmts = false;
    bool inCellXfs = false;
    // Worksheet.
    const workbook::SerialDateWriter* dates = nullptr;
    int firstCol = 0, lastCol = 0; // the delivered columns, from the dimension or the first row
    bool haveCols = false;
    bool isFirstRow = true;
    bool inRow = false;
    std::int64_t rowNumber = 0;
    std::uint64_t rowInternal = 0;
    // Rows whose end was read; the first skipRows of them are not delivered (a second reading of the
    // part delivers only what the first did not).
    std::uint64_t rowsEnded = 0;
    std::uint64_t skipRows = 0;
    int cellCol = 0;
    int prevCol = 0;
    enum class CellKind { Number, SharedString, InlineString, Other }; // from the cell's "t"
    CellKind cellKind = CellKind::Number;
    bool cellIsDate = false;
    std::vector<std::int8_t> styleIsDate; // by style: unknown yet (-1), no (0), yes (1)
    bool cellHasFormula = false;
    // The columns of the row's formula cells whose file holds no computed value.
    std::vector<int> formulasWithoutValue;
    bool inValue = false;
    bool inInline = false;
    bool inInlineText = false;
    std::string value;
    // Where the cell's value is written: its place in the line (see `direct`), else `value`.
    std::string* target = &value;
    bool haveValue = false;
    std::string inlineText;
    // The texts of whole date serials written, each in the slot its serial falls in.
    struct KnownDate {
        std::int64_t serial = -1;
        std::string text;
    };
    static constexpr std::size_t kKnownDates = 512;
    std::vector<KnownDate> knownDates;
    // A row's values go straight to their place in the line once the delivered columns are known (from the
    // dimension, or from the first row); until then they are gathered, with their columns, in `cells`. A
    // later cell of the same column replaces an earlier one either way, and one without a value leaves it.
    bool direct = false;
    std::vector<std::pair<int, std::string>> cells;
    std::vector<std::string> line;

    void collect(const char* s, int len) {
        const bool wanted = kind == Kind::SharedStrings ? inText : (inValue || inInlineText);
        if (wanted)
            text.append(s, static_cast<std::size_t>(len));
    }
    template <typename F> void guarded(F&& handler) {
        if (thrown)
            return;
        try {
            handler();
        } catch (...) {
            thrown = std::current_exception();
            stopReading();
        }
    }
    void stopReading() {
        if (scanner)
            scanner->stop();
        else
            XML_StopParser(xml, XML_FALSE);
    }
    // The scanner keeps a namespace's text at one address through its run: what that address was found
    // to be is remembered, and a spreadsheet namespace is handed on as the constant.
    std::string_view lastNs, lastFound;
    std::string_view known(std::string_view ns) {
        if (ns.data() != lastNs.data() || ns.size() != lastNs.size()) [[unlikely]]
            learn(ns);
        return lastFound;
    }
    [[gnu::noinline]] void learn(std::string_view ns) {
        lastNs = ns;
        lastFound = ns == kMainTransitional ? kMainTransitional : ns == kMainStrict ? kMainStrict : ns;
    }
    void startElement(std::string_view ns, std::string_view local, Atts atts) override {
        guarded([&] { start({known(ns), local}, atts); });
    }
    void endElement(std::string_view ns, std::string_view local) override {
        guarded([&] { end({known(ns), local}); });
    }
    void characters(const char* s, std::size_t length) override {
        guarded([&] { collect(s, static_cast<int>(length)); });
    }
    // A cell's value taken whole, as its three events would have it.
    bool textElement(std::string_view ns, std::string_view local, Atts, std::string_view value) override {
        if (kind != Kind::Sheet || cellCol == 0 || thrown || (reader->cancelled_ && rowsEnded >= skipRows) ||
            !is(local, "v") || sheetLocal({known(ns), local}).empty())
            return false;
        guarded([&] { takeValue(value); });
        return true;
    }
    // A whole cell of one value, "<c r="B2" t="s"><v>3</v></c>", taken as its five events would have it.
    bool elementWithTextChild(std::string_view ns, std::string_view local, Atts atts, std::string_view child,
                              std::string_view value) override {
        if (kind != Kind::Sheet || !inRow || thrown || (reader->cancelled_ && rowsEnded >= skipRows) ||
            !is(local, "c") || !is(child, "v"))
            return false;
        const Name cell{known(ns), local};
        if (sheetLocal(cell).empty())
            return false;
        guarded([&] {
            startCell(atts);
            if (cellCol == 0) {
                // A cell beyond the widest sheet: its value's events, which leave it out.
                const Name valueName{cell.ns, child};
                start(valueName, {});
                collect(value.data(), static_cast<int>(value.size()));
                end(valueName);
                end(cell);
                return;
            }
            takeValue(value);
            endCell();
        });
        return true;
    }
    void start(const Name& name, Atts atts);
    void startRelationship(const Name& name, Atts atts);
    void startWorkbookElement(const Name& name, Atts atts);
    void startSharedString(const Name& name);
    void startStyleElement(const Name& name, Atts atts);
    void startSheetElement(const Name& name, Atts atts);
    void startRow(Atts atts);
    void startCell(Atts atts);
    int cellColumn(std::string_view ref) const;
    static CellKind cellKindOf(std::string_view type);
    bool hasDateStyle(std::string_view style);
    bool styleShowsDate(int style);
    void readDimension(Atts atts);
    void end(const Name& name);
    // The text of the cell's value, written where the cell's value goes.
    void storeValue(std::string_view value);
    // A value handed over whole, stored as the value's end event stores the text it collected, which
    // leaves nothing collected and the value closed.
    void takeValue(std::string_view value) {
        text.clear();
        storeValue(value);
        inValue = false;
    }
    void endCell();
    void endRow();
};

void QVXLSXParser::Pass::start(const Name& name, Atts atts) {
    switch (kind) {
    case Kind::Rels:
        startRelationship(name, atts);
        return;
    case Kind::Workbook:
        startWorkbookElement(name, atts);
        return;
    case Kind::SharedStrings:
        startSharedString(name);
        return;
    case Kind::Styles:
        startStyleElement(name, atts);
        return;
    case Kind::Sheet:
        startSheetElement(name, atts);
        return;
    }
}

// Only the workbook's worksheets are kept, and only those inside the package.
void QVXLSXParser::Pass::startRelationship(const Name& n, Atts atts) {
    if (n.ns != kPackageRels || n.local != "Relationship")
        return;
    const auto type = attribute(atts, "Type");
    const auto target = attribute(atts, "Target");
    const auto id = attribute(atts, "Id");
    const auto mode = attribute(atts, "TargetMode");
    if (!type || !target || !id || (mode && *mode == "External"))
        return;
    if (*type != kWorksheetTransitional && *type != kWorksheetStrict)
        return;
    std::string part = resolveTarget(*target);
    if (part.empty()) {
        foundation::log("xlsx: relationship target outside the package refused: " + std::string(*target));
        return;
    }
    reader->workbookRels_.emplace_back(std::string(*id), std::move(part));
}

void QVXLSXParser::Pass::startWorkbookElement(const Name& name, Atts atts) {
    const std::string_view local = sheetLocal(name);
    if (is(local, "sheet")) {
        const auto sheetName = attribute(atts, "name");
        const auto id = relationshipIdAttribute(atts);
        if (!id)
            return;
        XLSXSheet sheet{sheetName ? std::string(*sheetName) : std::string(), 0, std::string(*id)};
        const std::string_view idText = *id;
        if (idText.starts_with("rId"))
            sheet.num = integer(idText.substr(3)).value_or(0);
        reader->sheets_.push_back(std::move(sheet));
    } else if (is(local, "workbookPr")) {
        const auto flag = attribute(atts, "date1904");
        if (flag && (*flag == "1" || *flag == "true"))
            reader->is1904_ = true;
    }
}

// An item's text is that of its runs; the phonetic guides among them are no part of it.
void QVXLSXParser::Pass::startSharedString(const Name& name) {
    const std::string_view local = sheetLocal(name);
    if (is(local, "si")) {
        inItem = true;
        phonetic = 0;
        text.clear();
    } else if (is(local, "rPh")) {
        ++phonetic;
    } else if (is(local, "t") && inItem && phonetic == 0) {
        inText = true;
    }
}

// The number formats that show dates, and the number format of each cell style.
void QVXLSXParser::Pass::startStyleElement(const Name& name, Atts atts) {
    const std::string_view local = sheetLocal(name);
    if (is(local, "numFmts")) {
        inNumFmts = true;
    } else if (is(local, "numFmt") && inNumFmts) {
        const auto code = attribute(atts, "formatCode");
        const int id = intOr(attribute(atts, "numFmtId"), -1);
        if (code && id >= 0 && workbook::isDateFormatCode(*code))
            reader->dateFormats_.insert(id);
    } else if (is(local, "cellXfs")) {
        inCellXfs = true;
        reader->styles_.clear();
    } else if (is(local, "xf") && inCellXfs) {
        reader->styles_.push_back(intOr(attribute(atts, "numFmtId"), 0));
    }
}

void QVXLSXParser::Pass::startSheetElement(const Name& name, Atts atts) {
    // A cancel stops the reading at the first element after the row it came from.
    if (reader->cancelled_ && rowsEnded >= skipRows) {
        stoppedByCancel = true;
        stopReading();
        return;
    }
    const std::string_view local = sheetLocal(name);
    if (local.empty())
        return;
    if (is(local, "c") && inRow) {
        startCell(atts);
    } else if (is(local, "v") && cellCol != 0) {
        inValue = true;
        text.clear();
    } else if (is(local, "f") && cellCol != 0) {
        cellHasFormula = true;
    } else if (is(local, "is") && cellCol != 0) {
        inInline = true;
        phonetic = 0;
    } else if (is(local, "rPh") && inInline) {
        ++phonetic;
    } else if (is(local, "t") && inInline && phonetic == 0) {
        inInlineText = true;
        text.clear();
    } else if (is(local, "row")) {
        startRow(atts);
    } else if (is(local, "dimension") && rowInternal == 0) {
        readDimension(atts);
    }
}

void QVXLSXParser::Pass::startRow(Atts atts) {
    inRow = true;
    const auto r = integer(attribute(atts, "r").value_or(""));
    rowNumber = r && *r > 0 ? *r : rowNumber + 1;
    ++rowInternal;
    cells.clear();
    formulasWithoutValue.clear();
    prevCol = 0;
    // A row started inside a cell (no writer does that) is gathered: that cell's value then goes where it
    // always went, into `cells`.
    direct = haveCols && cellCol == 0;
    target = &value;
    if (direct) {
        // The line's texts are emptied in place: what they held is kept for this row's.
        line.resize(static_cast<std::size_t>(lastCol >= firstCol ? lastCol - firstCol + 1 : 0));
        for (auto& field : line)
            field.clear();
    }
}

void QVXLSXParser::Pass::startCell(Atts atts) {
    // One pass over the attributes: this runs for every cell. An attribute left out reads as an empty one
    // does (plain views: an optional copied into a call costs a stall on each cell).
    std::string_view ref, type, style;
    for (const auto& a : atts) {
        if (a.name.size() != 1)
            continue;
        if (a.name[0] == 'r')
            ref = a.value;
        else if (a.name[0] == 't')
            type = a.value;
        else if (a.name[0] == 's')
            style = a.value;
    }
    cellCol = cellColumn(ref);
    if (cellCol > 0)
        prevCol = cellCol;
    cellKind = cellKindOf(type);
    cellIsDate = cellKind == CellKind::Number && hasDateStyle(style);
    cellHasFormula = false;
    haveValue = false;
    value.clear();
    inlineText.clear();
    target = direct && cellCol >= firstCol && cellCol <= lastCol
                 ? &line[static_cast<std::size_t>(cellCol - firstCol)]
                 : &value;
}

// The column of a cell reference's letters ("B7" → 2, 0 beyond the widest sheet); a cell without them
// follows the one before.
int QVXLSXParser::Pass::cellColumn(std::string_view ref) const {
    // Most references have one letter, then the row's digits.
    if (ref.size() >= 2 && ref[0] >= 'A' && ref[0] <= 'Z' && ref[1] >= '0' && ref[1] <= '9')
        return ref[0] - 'A' + 1;
    int n = 0;
    std::size_t letters = 0;
    for (; letters < ref.size(); ++letters) {
        const char c = ref[letters];
        const int digit = c >= 'A' && c <= 'Z' ? c - 'A' + 1 : c >= 'a' && c <= 'z' ? c - 'a' + 1 : 0;
        if (digit == 0)
            break;
        // Past the widest sheet the value only grows: it stays beyond it, without overflowing.
        n = n > QVXLSXParser::maxColumn ? n : n * 26 + digit;
    }
    return letters == 0 ? prevCol + 1 : n > QVXLSXParser::maxColumn ? 0 : n;
}

QVXLSXParser::Pass::CellKind QVXLSXParser::Pass::cellKindOf(std::string_view t) {
    // Asked for every cell: the one-letter kinds told by their letter.
    if (t.size() == 1)
        return t[0] == 'n' ? CellKind::Number : t[0] == 's' ? CellKind::SharedString : CellKind::Other;
    return t.empty() ? CellKind::Number : is(t, "inlineStr") ? CellKind::InlineString : CellKind::Other;
}

// A number shows a date when its style's number format is a date format; found once per style.
bool QVXLSXParser::Pass::hasDateStyle(std::string_view style) {
    // Most cells have no style or one of a single digit.
    if (style.empty())
        return false;
    if (style.size() == 1 && style[0] >= '0' && style[0] <= '9')
        return styleShowsDate(style[0] - '0');
    return styleShowsDate(intOr(style, 0));
}

bool QVXLSXParser::Pass::styleShowsDate(int s) {
    if (s < 1 || static_cast<std::size_t>(s) >= reader->styles_.size())
        return false;
    if (styleIsDate.empty())
        styleIsDate.assign(reader->styles_.size(), -1);
    std::int8_t& known = styleIsDate[static_cast<std::size_t>(s)];
    if (known < 0) {
        const auto id = workbook::formatIdForStyle(static_cast<std::size_t>(s), reader->styles_);
        known = id && workbook::isDateFormatId(*id, reader->dateFormats_) ? 1 : 0;
    }
    return known == 1;
}

// The columns delivered, from the sheet's stated range: a range of one cell, or one whose ends are out of
// order, says nothing about the sheet's width.
void QVXLSXParser::Pass::readDimension(Atts atts) {
    const auto ref = attribute(atts, "ref");
    if (!ref)
        return;
    const std::string_view range = *ref;
    const auto colon = range.find(':');
    if (colon == std::string_view::npos)
        return;
    auto lettersOf = [](std::string_view cell) {
        std::size_t n = 0;
        while (n < cell.size() && cell[n] >= 'A' && cell[n] <= 'Z')
            ++n;
        return QVXLSXParser::columnNumber(cell.substr(0, n));
    };
    const int first = lettersOf(range.substr(0, colon));
    const int last = lettersOf(range.substr(colon + 1));
    if (first == 0 || last == 0 || first > last || range.substr(0, colon) == range.substr(colon + 1))
        return;
    firstCol = first;
    lastCol = last;
    haveCols = true;
}

void QVXLSXParser::Pass::end(const Name& name) {
    switch (kind) {
    case Kind::Rels:
    case Kind::Workbook:
        return;
    case Kind::SharedStrings: {
        const std::string_view local = sheetLocal(name);
        if (is(local, "t")) {
            inText = false;
        } else if (is(local, "rPh")) {
            --phonetic;
        } else if (is(local, "si") && inItem) {
            inItem = false;
            reader->sharedStrings_.push_back(std::move(text));
            text.clear();
        }
        return;
    }
    case Kind::Styles: {
        const std::string_view local = sheetLocal(name);
        if (is(local, "numFmts"))
            inNumFmts = false;
        else if (is(local, "cellXfs"))
            inCellXfs = false;
        return;
    }
    case Kind::Sheet:
        break;
    }

    const std::string_view local = sheetLocal(name);
    if (is(local, "v") && inValue) {
        inValue = false;
        storeValue(text);
        text.clear();
    } else if (is(local, "t") && inInlineText) {
        inInlineText = false;
        inlineText += text;
        text.clear();
    } else if (is(local, "rPh") && inInline) {
        --phonetic;
    } else if (is(local, "is")) {
        inInline = false;
    } else if (is(local, "c") && cellCol != 0) {
        endCell();
    } else if (is(local, "row") && inRow) {
        inRow = false;
        endRow();
    }
}

void QVXLSXParser::Pass::endCell() {
    if (cellKind == CellKind::InlineString) {
        *target = std::move(inlineText);
        haveValue = true;
    }
    // A formula saved by a writer that does not compute it has no value, or an empty number.
    if (cellHasFormula && (!haveValue || (target->empty() && cellKind == CellKind::Number)))
        formulasWithoutValue.push_back(cellCol);
    if (haveValue && !direct && cellCol > 0 && cellCol <= QVXLSXParser::maxColumn)
        cells.emplace_back(cellCol, std::move(value));
    cellCol = 0;
    cellKind = CellKind::Number;
    haveValue = false;
}

void QVXLSXParser::Pass::storeValue(std::string_view value) {
    std::string& out = *target;
    if (cellKind == CellKind::SharedString) {
        const auto index = integer(value);
        if (index && *index >= 0 && static_cast<std::uint64_t>(*index) < reader->sharedStrings_.size())
            out = reader->sharedStrings_[static_cast<std::size_t>(*index)];
        else
            out = "parse error";
        haveValue = true;
        return;
    }
    if (cellIsDate) {
        // Most dates are whole serials written plainly: the text last written for such a serial is kept
        // in its slot, and taken again while the slot holds it.
        if (const auto whole = importdigits::plainDigits(value, 7)) {
            if (knownDates.empty())
                knownDates.resize(kKnownDates);
            KnownDate& known = knownDates[static_cast<std::size_t>(*whole) % kKnownDates];
            if (known.serial == *whole || dates->write(static_cast<double>(*whole), known.text)) {
                known.serial = *whole;
                out = known.text;
                haveValue = true;
                return;
            }
        } else if (const auto serial = workbook::SerialDateWriter::number(value);
                   serial && dates->write(*serial, out)) {
            haveValue = true;
            return;
        }
    }
    // Emptied and appended to: what the place held keeps serving.
    out.clear();
    out.append(value);
    haveValue = true;
}

void QVXLSXParser::Pass::endRow() {
    if (isFirstRow) {
        isFirstRow = false;
        if (!haveCols) {
            int widest = 0;
            for (const auto& cell : cells)
                widest = std::max(widest, cell.first);
            firstCol = 1;
            lastCol = widest;
            haveCols = true;
        }
    }
    if (++rowsEnded <= skipRows) {
        cells.clear();
        return;
    }
    for (const int col : formulasWithoutValue)
        if (col >= firstCol && col <= lastCol)
            ++reader->formulasWithoutValue_;
    if (!direct) {
        // The line's texts are emptied in place: what they held is kept for the next row's.
        line.resize(static_cast<std::size_t>(lastCol >= firstCol ? lastCol - firstCol + 1 : 0));
        for (auto& field : line)
            field.clear();
        for (auto& [col, text] : cells)
            if (col >= firstCol && col <= lastCol)
                line[static_cast<std::size_t>(col - firstCol)] = std::move(text);
        cells.clear();
    }
    reader->delegate_->parserDidCompleteLine(*reader, line, static_cast<std::uint64_t>(rowNumber),
                                             rowInternal);
}

namespace {

enum class PassResult { Done, Cancelled, Failed, Unreadable };

// Streams one file through expat with the pass's handlers.
PassResult runPass(QVXLSXParser::Pass& pass, const std::string& file, std::string& message) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        message = "cannot open part " + fs::path(file).filename().string();
        return PassResult::Unreadable;
    }
    XML_Parser xml = XML_ParserCreateNS(nullptr, kSeparator);
    pass.xml = xml;
    XML_SetUserData(xml, &pass);
    // An exception must not unwind through the XML library: it stops the pass and is thrown again
    // once the parser and the file are released.
    XML_SetElementHandler(
        xml,
        [](void* data, const XML_Char* name, const XML_Char** atts) {
            auto* pass = static_cast<QVXLSXParser::Pass*>(data);
            pass->guarded([&] {
                pass->expatAtts.clear();
                for (; *atts; atts += 2)
                    pass->expatAtts.push_back({atts[0], atts[1]});
                pass->start(split(name), pass->expatAtts);
            });
        },
        [](void* data, const XML_Char* name) {
            auto* pass = static_cast<QVXLSXParser::Pass*>(data);
            pass->guarded([&] { pass->end(split(name)); });
        });
    XML_SetCharacterDataHandler(xml, [](void* data, const XML_Char* s, int len) {
        auto* pass = static_cast<QVXLSXParser::Pass*>(data);
        pass->guarded([&] { pass->collect(s, len); });
    });
    // Packages carry no document type; refusing one keeps entity expansion out entirely.
    XML_SetStartDoctypeDeclHandler(xml,
                                   [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                                       auto* pass = static_cast<QVXLSXParser::Pass*>(data);
                                       pass->refused = true;
                                       XML_StopParser(pass->xml, XML_FALSE);
                                   });
    PassResult result = PassResult::Done;
    for (;;) {
        constexpr int kChunk = 1 << 16;
        void* buffer = XML_GetBuffer(xml, kChunk);
        if (!buffer) {
            message = "out of memory";
            result = PassResult::Failed;
            break;
        }
        const std::size_t got = std::fread(buffer, 1, kChunk, in);
        if (std::ferror(in)) {
            message = "cannot read part " + fs::path(file).filename().string();
            result = PassResult::Unreadable;
            break;
        }
        const bool last = got < static_cast<std::size_t>(kChunk);
        if (XML_ParseBuffer(xml, static_cast<int>(got), last) == XML_STATUS_ERROR) {
            if (pass.stoppedByCancel) {
                result = PassResult::Cancelled;
            } else {
                message = pass.refused ? std::string("document type declaration in ")
                                       : std::string(XML_ErrorString(XML_GetErrorCode(xml))) + " at line " +
                                             std::to_string(XML_GetCurrentLineNumber(xml)) + " of ";
                message += fs::path(file).filename().string();
                result = PassResult::Failed;
            }
            break;
        }
        if (last)
            break;
    }
    XML_ParserFree(xml);
    pass.xml = nullptr;
    std::fclose(in);
    if (pass.thrown)
        std::rethrow_exception(pass.thrown);
    return result;
}

// A part's file, open to read.
class PartFile {
  public:
    explicit PartFile(const std::string& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~PartFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    bool opened() const { return fd_ >= 0; }
    std::ptrdiff_t read(char* to, std::size_t size) const {
        for (;;) {
            const ssize_t got = ::read(fd_, to, size);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

  private:
    int fd_;
};

// The lean scanner reads a part through a window of this size: small enough to stay in the processor's
// cache while it is read, whatever the part's size.
constexpr std::size_t kScanWindow = std::size_t{1} << 18;

// Reads one part with the lean scanner; nothing when the scanner gave up on it (or the file could not be
// read), for expat to read it again.
std::optional<PassResult> scanPass(QVXLSXParser::Pass& pass, const std::string& file) {
    const PartFile part(file);
    if (!part.opened())
        return std::nullopt;
    XmlScanner scanner([&](char* to, std::size_t size) { return part.read(to, size); }, kScanWindow, pass,
                       kSeparator);
    pass.scanner = &scanner;
    const XmlScanner::Result result = scanner.run();
    pass.scanner = nullptr;
    if (pass.thrown)
        std::rethrow_exception(pass.thrown);
    switch (result) {
    case XmlScanner::Result::Done:
        return PassResult::Done;
    case XmlScanner::Result::Stopped:
        return PassResult::Cancelled; // what does not throw stops only at a cancel
    case XmlScanner::Result::Unsure:
        break;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<QVXLSXParser> QVXLSXParser::initWithXLSXFile(const std::string& path,
                                                             QVXLSXParserDelegate* delegate) {
    std::unique_ptr<QVXLSXParser> parser(new QVXLSXParser(path, delegate));
    parser->run();
    return parser;
}

namespace {
std::atomic<bool> leanScanning{true};
} // namespace

bool QVXLSXParser::scansLean() {
    return leanScanning.load();
}

void QVXLSXParser::setScansLean(bool on) {
    leanScanning.store(on);
}

QVXLSXParser::QVXLSXParser(std::string path, QVXLSXParserDelegate* delegate)
    : pathXLSX_(std::move(path)), delegate_(delegate), scansLean_(leanScanning.load()) {}

QVXLSXParser::~QVXLSXParser() {
    removeFolder();
}

std::string QVXLSXParser::columnName(int n) {
    std::string name;
    while (n > 0) {
        const int rest = (n - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + rest));
        n = (n - 1) / 26;
    }
    return name;
}

int QVXLSXParser::columnNumber(std::string_view letters) {
    int n = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return 0;
        n = n * 26 + (c - 'A' + 1);
        if (n > maxColumn)
            return 0;
    }
    return n;
}

void QVXLSXParser::fail(int code, const std::string& message) {
    foundation::log("xlsx: " + message + " (" + pathXLSX_ + ")");
    removeFolder();
    if (finished_)
        return;
    finished_ = true;
    // An unreadable file is told by the message itself, which names the file.
    const std::string text =
        code == codeUnreadableFile ? message : foundation::tr("The file is not a readable workbook.");
    delegate_->parserDidFailWithError(*this, ImportError{errorDomain, code, text, {{"reason", message}}});
}

void QVXLSXParser::removeFolder() {
    if (pathExtract_.empty())
        return;
    std::error_code ec;
    fs::remove_all(pathExtract_, ec);
    if (ec)
        foundation::log("xlsx: " + ec.message() + ", " + pathExtract_);
    pathExtract_.clear();
}

std::string QVXLSXParser::partFile(const std::string& partName) const {
    return pathExtract_ + "/" + partName;
}

void QVXLSXParser::run() {
    if (auto problem = regularFileProblem(pathXLSX_)) {
        fail(codeUnreadableFile, *problem);
        return;
    }
    if (!unpack())
        return;
    if (!parseRelsFile() || !inspect())
        return;
    if (sheets_.empty()) {
        fail(codeNotAWorkbook, "the workbook lists no worksheet");
        return;
    }
    inspected_ = true;
    delegate_->parserDidInspectDocument(*this, pathXLSX_, sheets_);
}

bool QVXLSXParser::unpack() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "org.ovrida.xlsx.XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        const std::string why = ec ? ec.message() : std::string(std::strerror(errno));
        fail(codeUnreadableFile,
             "The file \"" + pathXLSX_ + "\" could not be unpacked: no temporary folder (" + why + ")");
        return false;
    }
    pathExtract_ = pattern;
    // The sheet list needs these two; the parts of a sheet are unpacked when it is read.
    return extract({"xl/_rels/workbook.xml.rels", "xl/workbook.xml"});
}

bool QVXLSXParser::extract(std::set<std::string> parts) {
    for (const auto& part : extracted_)
        parts.erase(part);
    if (parts.empty())
        return true;
    // Only the parts read are written: other entries of the package cost nothing and cannot fail it.
    ImportError error;
    if (!SSZipArchive::unzipEntriesAtPath(pathXLSX_, pathExtract_, parts, &error)) {
        fail(codeNotAWorkbook, "cannot unpack: " + error.description());
        return false;
    }
    extracted_.insert(parts.begin(), parts.end());
    return true;
}

bool QVXLSXParser::parseRelsFile() {
    workbookRels_.clear();
    Pass pass(Pass::Kind::Rels, this);
    std::string message;
    if (runPass(pass, partFile("xl/_rels/workbook.xml.rels"), message) != PassResult::Done) {
        fail(codeNotAWorkbook, message);
        return false;
    }
    return true;
}

bool QVXLSXParser::inspect() {
    sheets_.clear();
    Pass pass(Pass::Kind::Workbook, this);
    std::string message;
    if (runPass(pass, partFile("xl/workbook.xml"), message) != PassResult::Done) {
        fail(codeNotAWorkbook, message);
        return false;
    }
    return true;
}

bool QVXLSXParser::parseSharedStrings() {
    sharedStrings_.clear();
    const std::string file = partFile("xl/sharedStrings.xml");
    std::error_code ec;
    if (!fs::exists(file, ec))
        return true; // no shared strings: a workbook of numbers only
    std::string message;
    std::optional<PassResult> result;
    if (scansLean_) {
        Pass pass(Pass::Kind::SharedStrings, this);
        result = scanPass(pass, file);
    }
    if (!result) {
        sharedStrings_.clear();
        Pass pass(Pass::Kind::SharedStrings, this);
        result = runPass(pass, file, message);
    }
    if (*result != PassResult::Done) {
        fail(codeNotAWorkbook, message);
        return false;
    }
    return true;
}

bool QVXLSXParser::parseStyleFile() {
    dateFormats_.clear();
    styles_.clear();
    const std::string file = partFile("xl/styles.xml");
    std::error_code ec;
    if (!fs::exists(file, ec))
        return true; // no styles: no cell is a date
    Pass pass(Pass::Kind::Styles, this);
    std::string message;
    if (runPass(pass, file, message) != PassResult::Done) {
        fail(codeNotAWorkbook, message);
        return false;
    }
    return true;
}

bool QVXLSXParser::parseData(const std::string& partPath) {
    const workbook::SerialDateWriter dates(is1904_);
    formulasWithoutValue_ = 0;
    const std::string file = partFile(partPath);
    std::string message;
    std::optional<PassResult> result;
    std::uint64_t delivered = 0;
    if (scansLean_) {
        Pass pass(Pass::Kind::Sheet, this);
        pass.dates = &dates;
        result = scanPass(pass, file);
        delivered = pass.rowsEnded;
    }
    if (!result) {
        // Read again from the start; the rows already delivered are the same, and not delivered twice.
        Pass pass(Pass::Kind::Sheet, this);
        pass.dates = &dates;
        pass.skipRows = delivered;
        result = runPass(pass, file, message);
    }
    if (result == PassResult::Failed || result == PassResult::Unreadable) {
        fail(codeNotAWorkbook, message);
        return false;
    }
    return true;
}

void QVXLSXParser::parseSheetNumber(std::uint64_t num) {
    for (const auto& sheet : sheets_)
        if (sheet.num > 0 && static_cast<std::uint64_t>(sheet.num) == num) {
            parseSheet(sheet.relationshipId);
            return;
        }
    fail(codeNotAWorkbook, "no sheet numbered " + std::to_string(num));
}

void QVXLSXParser::parseSheet(const std::string& relationshipId) {
    if (finished_)
        return;
    if (!inspected_) {
        fail(codeNotAWorkbook, "the workbook was not inspected");
        return;
    }
    std::string part;
    for (const auto& [id, target] : workbookRels_)
        if (id == relationshipId) {
            part = target;
            break;
        }
    if (part.empty()) {
        fail(codeNotAWorkbook, "no worksheet for the relationship \"" + relationshipId + "\"");
        return;
    }
    if (!extract({"xl/sharedStrings.xml", "xl/styles.xml", part}))
        return;
    std::error_code ec;
    if (!fs::is_regular_file(partFile(part), ec)) {
        fail(codeNotAWorkbook, "the worksheet part " + part + " is missing");
        return;
    }
    if (!parseSharedStrings() || !parseStyleFile() || !parseData(part))
        return;
    removeFolder();
    finished_ = true;
    delegate_->parserDidCompleteDocument(*this, pathXLSX_);
}
