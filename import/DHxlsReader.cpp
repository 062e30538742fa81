// Reads the sheets of a legacy binary workbook ("xls") and hands out their cells one by one.
#include "import/DHxlsReader.h"

#include "import/xls/Workbook.h"
#include "platform/foundation/Log.h"

#include <charconv>

namespace {

// The letters of column n (from 1), written to the end of `name`; where they start.
char* columnLetters(unsigned n, char (&name)[8]) {
    // Fills `name` from its end backwards and returns where the letters begin; for 0 the loop
    // never runs and the empty range at the end is returned. Eight bytes hold the seven letters
    // that any 32-bit column needs.
    char* start = name + sizeof name;
    while (n > 0) {
        // Counting from 1 makes this base 26 without a zero digit. For 28: (27 % 26) = 1 gives
        // 'B', n becomes 1, then 0 gives 'A', so "AB". For 26, 25 gives 'Z' and n becomes 0, so
        // "Z".
        const unsigned digit = (n - 1) % 26;
        *--start = static_cast<char>('A' + digit);
        n = (n - 1) / 26;
    }
    return start;
}

// The column's name into `cell.colStr`, whose memory serves again.
void nameColumn(DHcell& cell) {
    char name[8];
    const char* letters = columnLetters(cell.col, name);
    // Cleared and appended rather than assigned a new string, so the capacity from earlier cells
    // is kept.
    cell.colStr.clear();
    cell.colStr.append(letters, static_cast<std::size_t>(name + sizeof name - letters));
}

} // namespace

std::string DHcell::columnName(unsigned n) {
    char name[8];
    return std::string(columnLetters(n, name), name + sizeof name);
}

std::string DHcell::dump() const {
    static const char* const names[] = {"cellBlank", "cellString", "cellInteger", "cellFloat",
                                        "cellBool",  "cellError",  "cellUnknown"};
    // Any value outside 0 to 5 prints as unknown, even though the table also has an entry at 6.
    const char* typeName = (type >= 0 && type <= 5) ? names[type] : "cellUnknown";
    std::string out = "====================\n";
    out += std::string("CellType: ") + typeName + " row=" + std::to_string(row) + " col=" + colStr + "/" +
           std::to_string(col) + "\n";
    out += "   string:    " + str + "\n";
    // Computed once for both the integer and the error branch; only those two branches print it.
    const auto asLong = static_cast<long>(val);
    switch (type) {
    case cellInteger:
        out += "     long:    " + std::to_string(asLong) + "\n";
        break;
    case cellFloat: {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, val, std::chars_format::fixed, 6);
        out += "    float:    " + std::string(buf, res.ptr) + "\n";
        break;
    }
    case cellBool:
        out += "     bool:    " + std::to_string(val != 0 ? 1 : 0) + "\n";
        break;
    case cellError:
        out += "    error:    " + std::to_string(asLong) + "\n";
        break;
    default:
        break;
    }
    return out;
}

void DHcell::show() const {
    foundation::log(dump());
}

// The format texts and the cell-format ids are copied into the reader's own tables before it takes
// the workbook.
std::unique_ptr<DHxlsReader> DHxlsReader::xlsReaderFromFile(const std::string& path, std::string* openError) {
    std::string error;
    auto workbook = xls::Workbook::open(path, error);
    if (!workbook) {
        if (openError)
            *openError = error;
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    auto reader = std::unique_ptr<DHxlsReader>(new DHxlsReader);
    for (const auto& [id, text] : workbook->formats())
        reader->numFmts_[id] = text;
    for (uint16_t id : workbook->xfFormats())
        reader->xfs_.push_back(id);
    reader->workbook_ = std::move(workbook);
    return reader;
}

// One entry is allocated here and refilled by every streamed read.
DHxlsReader::DHxlsReader() : scratch_(std::make_unique<xls::Cell>()) {}

DHxlsReader::~DHxlsReader() = default;

uint32_t DHxlsReader::numberOfSheets() const {
    return static_cast<uint32_t>(workbook_->sheetCount());
}

std::optional<std::string> DHxlsReader::sheetNameAtIndex(std::size_t index) const {
    if (index >= workbook_->sheetCount())
        return std::nullopt;
    return workbook_->sheet(index).name;
}

bool DHxlsReader::is1904() const {
    return workbook_->is1904();
}

void DHxlsReader::openSheet(std::size_t index) {
    if (index >= workbook_->sheetCount()) {
        // No sheet there: the iterator answers the end marker at once.
        worksheet_.reset();
        activeSheet_.reset();
        sheetError_ = "sheet index out of range";
        return;
    }
    // The same index keeps its parsed table and its earlier sheetError.
    if (activeSheet_ == index)
        return;
    // The old table is freed before the next one is parsed, so two are never held at once.
    worksheet_.reset();
    activeSheet_ = index;
    sheetError_.clear();
    worksheet_ = workbook_->parseWorksheet(index, sheetError_);
}

void DHxlsReader::startIterator(std::size_t sheetIndex) {
    stream_.reset();
    last_ = nullptr;
    if (sheetIndex == NotFound) {
        iterating_ = false;
        return;
    }
    // With NotFound, nextCell answers false until the next start.
    iterating_ = true;
    position_ = 0;
    // A sheet whose cells come in row and column order, each position once (as writers write them), is
    // read as it is handed out, without a table of its cells; it is walked through once first, so that
    // a damaged one is told before any cell, as when its table is made.
    if (sheetIndex < workbook_->sheetCount() && activeSheet_ != sheetIndex) {
        std::string error;
        if (auto check = workbook_->sheetCells(sheetIndex, error)) {
            if (check->inOrder(error)) {
                // A fresh cursor is opened because the check used up the first one.
                stream_ = workbook_->sheetCells(sheetIndex, error);
                sheetError_.clear();
                return;
            }
        }
    }
    // This runs for out-of-order or unreadable sheets and for an index out of range; openSheet
    // records the error in each case.
    openSheet(sheetIndex);
}

std::optional<DHcell> DHxlsReader::nextCell() {
    // Default-constructs the cell so the overload below can fill it in place.
    std::optional<DHcell> out(std::in_place);
    if (!nextCell(*out))
        return std::nullopt;
    return out;
}

bool DHxlsReader::nextCell(DHcell& cell) {
    if (!nextCellWithoutText(cell))
        return false;
    nameColumn(cell);
    lastCellText(cell.str);
    return true;
}

bool DHxlsReader::nextCellWithoutText(DHcell& cell) {
    if (!iterating_)
        return false;
    // Cleared first, so after the end lastCellText answers "".
    last_ = nullptr;
    if (stream_) {
        std::string error;
        // When a streamed read yields nothing, the walk ends with the blank cell. The error text
        // is not kept.
        if (stream_->next(*scratch_, error))
            last_ = scratch_.get();
    } else if (worksheet_ && position_ < worksheet_->cells().size()) {
        // This points into the worksheet's vector. It stays valid only until openSheet replaces
        // worksheet_.
        last_ = &worksheet_->cells()[position_++];
    }
    if (last_)
        fillCell(*last_, cell);
    else
        cell = DHcell::blankCell();
    // The end is still answered with true; callers recognise the blank cell by its row 0.
    return true;
}

void DHxlsReader::lastCellText(std::string& out) const {
    if (last_)
        textOf(*last_, out);
    else
        out.clear();
}

DHcell DHxlsReader::cellInWorkSheetIndex(std::size_t sheetIndex, uint32_t row, uint32_t col) {
    // Iteration is switched off because openSheet may replace the table that last_ and position_
    // point into.
    iterating_ = false;
    stream_.reset();
    last_ = nullptr;
    openSheet(sheetIndex);
    // Rows and columns count from 1 and go up to 65,536, so subtracting 1 fits in 16 bits.
    if (!worksheet_ || row == 0 || col == 0 || row > 0x10000 || col > 0x10000)
        return DHcell::blankCell();
    const xls::Cell* entry =
        worksheet_->cellAt(static_cast<uint16_t>(row - 1), static_cast<uint16_t>(col - 1));
    // With no entry at that position, the default cell is the blank cell.
    DHcell cell;
    if (entry) {
        fillCell(*entry, cell);
        nameColumn(cell);
        textOf(*entry, cell.str);
    }
    return cell;
}

DHcell DHxlsReader::cellInWorkSheetIndex(std::size_t sheetIndex, uint32_t row, std::string_view colStr) {
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    unsigned col = 0;
    // Only one or two capital letters are read. "AB" gives 26 × 1 + 2 = 28. Lower case or three
    // letters give the blank cell.
    if (colStr.size() == 1 && letter(colStr[0]))
        col = static_cast<unsigned>(colStr[0] - 'A' + 1);
    else if (colStr.size() == 2 && letter(colStr[0]) && letter(colStr[1]))
        col = 26 * static_cast<unsigned>(colStr[0] - 'A' + 1) + static_cast<unsigned>(colStr[1] - 'A' + 1);
    else
        return DHcell::blankCell();
    return cellInWorkSheetIndex(sheetIndex, row, col);
}

void DHxlsReader::fillCell(const xls::Cell& entry, DHcell& cell) const {
    // Entries count from 0, and the cell counts from 1.
    cell.row = uint32_t{entry.row} + 1;
    cell.col = uint32_t{entry.col} + 1;
    cell.xf = entry.xf;
    // Reset so a string or unknown type carries no value from an earlier cell.
    cell.val = 0;
    switch (entry.id) {
    case xls::kFormula:
    case xls::kBoolErr:
        // A formula's or boolean/error record's `l` tells the kind of result; the marked kind uses
        // `str` to tell a bool from an error.
        if (entry.l == xls::kNumberResult) {
            cell.type = cellFloat;
            cell.val = entry.d;
        } else if (entry.l == xls::kMarkedResult && entry.str == "bool") {
            cell.type = cellBool;
            cell.val = entry.d != 0 ? 1 : 0;
        } else if (entry.l == xls::kMarkedResult && entry.str == "error") {
            cell.type = cellError;
            cell.val = entry.d;
        } else {
            // Any other result is treated as text.
            cell.type = cellString;
        }
        break;
    case xls::kLabelSst:
    case xls::kLabel:
    case xls::kRString:
        cell.type = cellString;
        // For text cells, val holds the entry's `l`.
        cell.val = entry.l;
        break;
    case xls::kNumber:
    case xls::kRk:
        cell.type = cellFloat;
        cell.val = entry.d;
        break;
    // No branch here produces cellInteger.
    default:
        cell.type = cellUnknown;
        break;
    }
}

void DHxlsReader::textOf(const xls::Cell& entry, std::string& out) const {
    const bool marked =
        (entry.id == xls::kFormula || entry.id == xls::kBoolErr) && entry.l == xls::kMarkedResult;
    // A bool's text is "1" or "0", and an error's text is its literal from the code in `d`; all
    // other cells take the workbook's own text.
    if (marked && entry.str == "bool")
        out = entry.d != 0 ? "1" : "0";
    else if (marked && entry.str == "error")
        out = xls::errorLiteral(static_cast<int>(entry.d));
    else
        workbook_->cellText(entry, out);
}

// Each of the summary accessors below answers one field of the workbook's document summary.
std::string DHxlsReader::appName() const {
    return workbook_->summary().appName;
}
std::string DHxlsReader::author() const {
    return workbook_->summary().author;
}
std::string DHxlsReader::category() const {
    return workbook_->summary().category;
}
std::string DHxlsReader::comment() const {
    return workbook_->summary().comment;
}
std::string DHxlsReader::company() const {
    return workbook_->summary().company;
}
std::string DHxlsReader::keywords() const {
    return workbook_->summary().keywords;
}
std::string DHxlsReader::lastAuthor() const {
    return workbook_->summary().lastAuthor;
}
std::string DHxlsReader::manager() const {
    return workbook_->summary().manager;
}
std::string DHxlsReader::subject() const {
    return workbook_->summary().subject;
}
std::string DHxlsReader::title() const {
    return workbook_->summary().title;
}
std::string DHxlsReader::libaryVersion() const {
    // This is the version of the workbook reading code, not of the file being read.
    return xls::Workbook::version();
}
