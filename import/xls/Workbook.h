// The project's reader of legacy binary workbooks: BIFF8 and BIFF5 records inside an OLE2 compound file.
// Open parses the workbook globals; each worksheet is parsed on request into a table of its non-blank cells.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace xls {

// Record ids a cell can carry.
enum RecordId : uint16_t {
    kFormula = 0x0006,
    kRString = 0x00D6,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kRk = 0x027E,
};

// What `l` says of a FORMULA or BOOLERR cell's value: a number (0, in `d`); a boolean or an error value
// (`str` is "bool" or "error", the value in `d`); or a formula's text result (in `str`), told apart from
// those markers however it reads.
enum ResultKind : int32_t { kNumberResult = 0, kMarkedResult = 1, kTextResult = 2 };

// One cell as the file holds it. `row` and `col` count from 0. A FORMULA or BOOLERR cell's `l` is a
// ResultKind. A LABELSST cell keeps its shared-string index in `l`.
// `str` holds only the texts that the record itself carries (a LABEL's, a formula's string result, the
// markers above): a number's text and a shared string are made when asked, by Workbook::cellText, so
// that a sheet of numbers is read without a text per cell.
struct Cell {
    uint16_t id = kBlank;
    uint16_t row = 0;
    uint16_t col = 0;
    uint16_t xf = 0;
    double d = 0;
    int32_t l = 0;
    std::string str; // UTF-8
};

struct SheetInfo {
    std::string name;
    uint32_t offset = 0;    // of the sheet's BOF record in the workbook stream
    uint8_t visibility = 0; // 0 visible, 1 hidden, 2 very hidden
    uint8_t type = 0;       // 0 worksheet, 2 chart, 6 macro module
};

// The document summary strings; empty where the file has none.
struct Summary {
    std::string appName, author, category, comment, company, keywords, lastAuthor, manager, subject, title;
};

// A parsed worksheet: its non-blank cells ordered by row, then column; a position written twice keeps
// the later record, as a dense table filled in file order would.
class Worksheet {
  public:
    explicit Worksheet(std::vector<Cell> cells);
    const std::vector<Cell>& cells() const { return cells_; }
    const Cell* cellAt(uint16_t row, uint16_t col) const;
    uint16_t lastRow() const { return lastRow_; }
    uint16_t lastCol() const { return lastCol_; }

  private:
    std::vector<Cell> cells_;
    uint16_t lastRow_ = 0;
    uint16_t lastCol_ = 0;
};

class Workbook;

// The cells of a sheet one at a time, in the order of its records (parseWorksheet puts them in row and
// column order); the reading ends at the sheet's EOF. The workbook must outlive it.
class SheetCells {
  public:
    // The next cell; false at the end, or at a damaged record with `error` set (nothing comes after).
    bool next(Cell& out, std::string& error);
    // Reads the sheet through from its start without handing out a cell: true when its cells come in row
    // and column order, each position once, and no record is damaged (false with `error` set at one). It
    // stops at the first cell out of order; no cell is left to read after it either way.
    bool inOrder(std::string& error);

  private:
    friend class Workbook;
    SheetCells(const Workbook& workbook, size_t at) : workbook_(workbook), at_(at) {}
    // Reads one record, its cells handed to `take` in order; false (with `error` set) at a damaged one.
    template <class Take> bool step(Take& take, std::string& error);
    // As step, but the reading ends at a damaged record or the end: nothing is read after it.
    template <class Take> bool stepOrEnd(Take& take, std::string& error);
    // A whole NUMBER, RK or LABELSST record (handed to `plain`) or MULRK record (handed to `mulRk` with
    // its number of cells) with no formula waiting, as most records are, is passed over the short way:
    // true. False for any other record, left for step to read (and to tell a damaged one).
    template <class Plain, class MulRk> bool shortWay(Plain&& plain, MulRk&& mulRk, std::string& error);
    // Hands out the formula that waited for its string result.
    template <class Take> void releasePending(Take& take);

    const Workbook& workbook_;
    size_t at_;     // of the next record in the workbook stream
    int depth_ = 1; // embedded charts bring their own BOF ... EOF
    bool ended_ = false;
    std::vector<Cell> ready_; // read, not handed out yet (a MULRK record holds many)
    size_t readyAt_ = 0;
    std::unique_ptr<Cell> pending_; // a formula whose string result follows in a STRING record
};

class Workbook {
  public:
    // Opens a file and parses its globals; nullptr with `error` set when it is not a readable workbook
    // (not a compound file, no workbook stream, encrypted, damaged records, BIFF before version 5).
    static std::unique_ptr<Workbook> open(const std::string& path, std::string& error);
    static std::unique_ptr<Workbook> openMemory(std::vector<uint8_t> bytes, std::string& error);
    // Not copied: its stream may lie in its own bytes.
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool isBiff8() const { return biff8_; }
    size_t sheetCount() const { return sheets_.size(); }
    const SheetInfo& sheet(size_t index) const { return sheets_.at(index); }

    // Parses one sheet; nullptr with `error` set when its records are damaged or the index is out of range.
    std::unique_ptr<Worksheet> parseWorksheet(size_t index, std::string& error) const;
    // Reads one sheet's cells in the order of its records without keeping them; nullptr with `error` set
    // when the sheet does not start with a BOF record or the index is out of range.
    std::unique_ptr<SheetCells> sheetCells(size_t index, std::string& error) const;

    const std::map<int, std::string>& formats() const { return formats_; } // id -> format string (UTF-8)
    const std::vector<uint16_t>& xfFormats() const { return xfFormats_; }  // format id of each XF record
    bool is1904() const { return is1904_; }
    uint16_t codePage() const { return codePage_; }
    const Summary& summary() const { return summary_; }
    const std::vector<std::string>& sharedStrings() const { return sst_; }
    // A cell's text: a number (a NUMBER, RK or MULRK cell, a formula's number) in its shortest round-trip
    // form, a LABELSST cell's shared string, else its `str`.
    std::string cellText(const Cell& cell) const;
    // The same into `out`, whose memory serves again.
    void cellText(const Cell& cell, std::string& out) const;

    static const char* version();

  private:
    friend class SheetCells;
    Workbook() = default;
    bool parseGlobals(std::string& error);

    // The workbook stream: in place in the file's bytes, or a copy of it (then all of `bytes_`).
    std::vector<uint8_t> bytes_;
    std::span<const uint8_t> stream_;
    bool biff8_ = true;
    uint16_t codePage_ = 1252;
    bool is1904_ = false;
    std::vector<SheetInfo> sheets_;
    std::vector<std::string> sst_;
    std::map<int, std::string> formats_;
    std::vector<uint16_t> xfFormats_;
    Summary summary_;
};

// The text of an error value as a spreadsheet shows it ("#DIV/0!", "#N/A", ...).
std::string errorLiteral(int code);

// The shortest text that reads back as the same double, in the C locale.
std::string numberText(double value);

} // namespace xls
