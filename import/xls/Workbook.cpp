// The project's reader of legacy binary workbooks: BIFF8 and BIFF5 records inside an OLE2 compound file.
// Every record length and every offset is checked against the stream before a byte is read.
#include "import/xls/Workbook.h"

#include "import/Streams.h"
#include "import/xls/CompoundFile.h"
#include "import/xls/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace xls {
namespace {

constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kFormat = 0x041E;
constexpr uint16_t kXf = 0x00E0;
constexpr uint16_t kDateMode = 0x0022;
constexpr uint16_t kCodePage = 0x0042;
constexpr uint16_t kFilePass = 0x002F;
constexpr uint16_t kMulRk = 0x00BD;
constexpr uint16_t kString = 0x0207;

double f64(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double rkValue(uint32_t rk) {
    double v = 0;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

struct Record {
    uint16_t id = 0;
    const uint8_t* data = nullptr;
    uint16_t size = 0;
};

// Walks the records of a stream; a header or body that would run past the end is an error.
class Records {
  public:
    Records(std::span<const uint8_t> s, size_t at) : s_(s), at_(at) {}
    // false at the end of the stream or (with `error` set) at a damaged record.
    bool next(Record& r, std::string& error) {
        if (at_ >= s_.size())
            return false;
        if (s_.size() - at_ < 4) {
            error = "record header runs past the end of the workbook";
            return false;
        }
        r.id = u16(s_.data() + at_);
        r.size = u16(s_.data() + at_ + 2);
        if (s_.size() - at_ - 4 < r.size) {
            error = "record runs past the end of the workbook";
            return false;
        }
        r.data = s_.data() + at_ + 4;
        at_ += 4 + size_t{r.size};
        return true;
    }
    size_t at() const { return at_; }
    bool peekId(uint16_t& id) const {
        if (s_.size() - std::min(at_, s_.size()) < 4)
            return false;
        id = u16(s_.data() + at_);
        return true;
    }

  private:
    std::span<const uint8_t> s_;
    size_t at_;
};

// Reads across a record and its CONTINUE records. Strings whose characters cross into the next
// record pick up a fresh option byte there (the characters may switch between 8 and 16 bits).
class Segments {
  public:
    void add(const uint8_t* p, size_t n) { segs_.push_back({p, n}); }
    bool atEnd() {
        skipEmpty();
        return seg_ >= segs_.size();
    }
    bool bytes(uint8_t* out, size_t n) {
        while (n > 0) {
            skipEmpty();
            if (seg_ >= segs_.size())
                return false;
            const size_t take = std::min(n, segs_[seg_].n - pos_);
            std::memcpy(out, segs_[seg_].p + pos_, take);
            out += take;
            n -= take;
            pos_ += take;
        }
        return true;
    }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u16v(uint16_t& v) {
        uint8_t b[2];
        if (!bytes(b, 2))
            return false;
        v = u16(b);
        return true;
    }
    bool u32v(uint32_t& v) {
        uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        v = u32(b);
        return true;
    }
    bool skip(uint64_t n) {
        while (n > 0) {
            skipEmpty();
            if (seg_ >= segs_.size())
                return false;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(n, segs_[seg_].n - pos_));
            pos_ += take;
            n -= take;
        }
        return true;
    }

    // A BIFF8 unicode string whose character count the caller has read.
    bool unicode(size_t count, std::string& out) {
        uint8_t flags = 0;
        if (!u8(flags))
            return false;
        uint16_t runs = 0;
        uint32_t extra = 0;
        if ((flags & 0x08) && !u16v(runs))
            return false;
        if ((flags & 0x04) && !u32v(extra))
            return false;
        std::u16string units;
        units.reserve(std::min<size_t>(count, 8224));
        bool wide = flags & 0x01;
        size_t left = count;
        while (left > 0) {
            if (seg_ >= segs_.size())
                return false;
            if (pos_ >= segs_[seg_].n) {
                ++seg_;
                pos_ = 0;
                if (seg_ >= segs_.size() || segs_[seg_].n == 0)
                    return false;
                wide = segs_[seg_].p[pos_++] & 0x01;
            }
            const size_t avail = segs_[seg_].n - pos_;
            const size_t n = std::min(left, wide ? avail / 2 : avail);
            if (n == 0)
                return false;
            const uint8_t* p = segs_[seg_].p + pos_;
            for (size_t i = 0; i < n; ++i)
                units += wide ? static_cast<char16_t>(u16(p + 2 * i)) : static_cast<char16_t>(p[i]);
            pos_ += wide ? 2 * n : n;
            left -= n;
        }
        out = utf16ToUtf8(units);
        return skip(uint64_t{runs} * 4 + extra);
    }

    // A string of single bytes in the workbook's code page (BIFF5).
    bool narrow(size_t count, uint16_t codePage, std::string& out) {
        std::string raw(count, '\0');
        if (!bytes(reinterpret_cast<uint8_t*>(raw.data()), count))
            return false;
        out = codePageToUtf8(raw, codePage);
        return true;
    }

  private:
    void skipEmpty() {
        while (seg_ < segs_.size() && pos_ >= segs_[seg_].n) {
            ++seg_;
            pos_ = 0;
        }
    }
    struct Seg {
        const uint8_t* p;
        size_t n;
    };
    std::vector<Seg> segs_;
    size_t seg_ = 0;
    size_t pos_ = 0;
};

Segments one(const Record& r, size_t from) {
    Segments s;
    if (from <= r.size)
        s.add(r.data + from, r.size - from);
    return s;
}

// A string with a 16-bit (BIFF8: 8- or 16-bit) character count, as in LABEL, STRING and FORMAT.
bool readString(Segments& s, bool biff8, bool shortCount, uint16_t codePage, std::string& out) {
    size_t count = 0;
    if (shortCount) {
        uint8_t c = 0;
        if (!s.u8(c))
            return false;
        count = c;
    } else {
        uint16_t c = 0;
        if (!s.u16v(c))
            return false;
        count = c;
    }
    return biff8 ? s.unicode(count, out) : s.narrow(count, codePage, out);
}

std::string summaryText(const std::vector<uint8_t>& s, size_t at, uint16_t codePage) {
    if (at + 8 > s.size())
        return {};
    const uint32_t type = u32(s.data() + at);
    const uint32_t size = u32(s.data() + at + 4);
    if (type == 0x1E) {
        if (size > s.size() - at - 8)
            return {};
        std::string raw(reinterpret_cast<const char*>(s.data() + at + 8), size);
        raw.resize(std::strlen(raw.c_str()));
        if (codePage == 65001)
            return isValidUtf8(raw) ? raw : codePageToUtf8(raw, 1252);
        if (codePage == 1200) {
            std::u16string units;
            for (size_t i = 0; i + 1 < raw.size(); i += 2)
                units += static_cast<char16_t>(u16(reinterpret_cast<const uint8_t*>(raw.data()) + i));
            return utf16ToUtf8(units);
        }
        return codePageToUtf8(raw, codePage);
    }
    if (type == 0x1F) {
        if (size > (s.size() - at - 8) / 2)
            return {};
        std::u16string units;
        for (size_t i = 0; i < size; ++i) {
            const char16_t c = u16(s.data() + at + 8 + 2 * i);
            if (c == 0)
                break;
            units += c;
        }
        return utf16ToUtf8(units);
    }
    return {};
}

// Reads the first section of a property-set stream: property id -> text.
std::map<uint32_t, std::string> propertyTexts(const std::vector<uint8_t>& s) {
    std::map<uint32_t, std::string> out;
    if (s.size() < 48 || u16(s.data()) != 0xFFFE || u32(s.data() + 24) == 0)
        return out;
    const size_t section = u32(s.data() + 44);
    if (section > s.size() || s.size() - section < 8)
        return out;
    const uint32_t count = u32(s.data() + section + 4);
    if (count > (s.size() - section - 8) / 8)
        return out;
    uint16_t codePage = 1252;
    std::vector<std::pair<uint32_t, size_t>> props;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = s.data() + section + 8 + size_t{8} * i;
        const size_t at = section + size_t{u32(p + 4)};
        if (at >= s.size())
            continue;
        if (u32(p) == 1 && at + 6 <= s.size() && u32(s.data() + at) == 0x02)
            codePage = u16(s.data() + at + 4);
        props.emplace_back(u32(p), at);
    }
    for (const auto& [id, at] : props)
        if (id != 1)
            out[id] = summaryText(s, at, codePage);
    return out;
}

} // namespace

namespace {

// numberText's characters, written from `buf` on (64 bytes are enough); where they end.
char* numberChars(double value, char (&buf)[64]) {
    // Whole numbers and numbers of up to three decimal places, below 10^15 in their digits, as most cells
    // hold: k / 10^p with k whole is the double exactly when that one division gives it back, and then k's
    // digits are its shortest (any other decimal within half a unit of the double lies closer than 10^-p).
    // Fixed notation is then the shorter, or as short (the tie goes to fixed), except for whole numbers of
    // six digits or more that end in zeros ("1e+05"), which the general path writes. Zero keeps its sign
    // there too.
    static constexpr double kScale[] = {1, 10, 100, 1000};
    for (int p = 0; p < 4 && value != 0; ++p) {
        const double scaled = value * kScale[p];
        if (!(std::fabs(scaled) < 1e15))
            break;
        const auto k = static_cast<std::int64_t>(std::llround(scaled));
        if (static_cast<double>(k) / kScale[p] != value)
            continue;
        if (p == 0 && k % 10 == 0 && (k >= 100000 || k <= -100000))
            break;
        char* end = buf;
        std::uint64_t magnitude = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
        if (k < 0)
            *end++ = '-';
        const auto unit = static_cast<std::uint64_t>(kScale[p]);
        end = std::to_chars(end, buf + sizeof buf, magnitude / unit).ptr;
        if (p > 0) {
            *end++ = '.';
            std::uint64_t fraction = magnitude % unit;
            for (int digit = p - 1; digit >= 0; --digit) {
                end[digit] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            end += p;
        }
        return end;
    }
    return std::to_chars(buf, buf + sizeof buf, value).ptr;
}

} // namespace

std::string numberText(double value) {
    char buf[64];
    return std::string(buf, numberChars(value, buf));
}

std::string Workbook::cellText(const Cell& cell) const {
    std::string out;
    cellText(cell, out);
    return out;
}

void Workbook::cellText(const Cell& cell, std::string& out) const {
    const bool number =
        cell.id == kNumber || cell.id == kRk || (cell.id == kFormula && cell.l == kNumberResult);
    if (number) {
        char buf[64];
        // Cleared and appended to: the quicker way into a string that holds enough already.
        const char* end = numberChars(cell.d, buf);
        out.clear();
        out.append(buf, static_cast<size_t>(end - buf));
    } else if (cell.id == kLabelSst && cell.l >= 0 && static_cast<size_t>(cell.l) < sst_.size()) {
        out = sst_[static_cast<size_t>(cell.l)];
    } else {
        out = cell.str;
    }
}

std::string errorLiteral(int code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#N/A";
    }
}

Worksheet::Worksheet(std::vector<Cell> cells) : cells_(std::move(cells)) {
    auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    auto samePlace = [](const Cell& a, const Cell& b) { return a.row == b.row && a.col == b.col; };
    // Writers store cells in order, so sorting and merging are usually skipped.
    if (!std::is_sorted(cells_.begin(), cells_.end(), before))
        std::stable_sort(cells_.begin(), cells_.end(), before);
    if (std::adjacent_find(cells_.begin(), cells_.end(), samePlace) != cells_.end()) {
        // Keep the last record written for a position.
        std::vector<Cell> unique;
        unique.reserve(cells_.size());
        for (auto& c : cells_) {
            if (!unique.empty() && samePlace(unique.back(), c))
                unique.back() = std::move(c);
            else
                unique.push_back(std::move(c));
        }
        cells_ = std::move(unique);
    }
    for (const auto& c : cells_) {
        lastRow_ = std::max(lastRow_, c.row);
        lastCol_ = std::max(lastCol_, c.col);
    }
}

const Cell* Worksheet::cellAt(uint16_t row, uint16_t col) const {
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(row, col),
                               [](const Cell& c, const std::pair<uint16_t, uint16_t>& key) {
                                   return c.row != key.first ? c.row < key.first : c.col < key.second;
                               });
    if (it == cells_.end() || it->row != row || it->col != col)
        return nullptr;
    return &*it;
}

const char* Workbook::version() {
    return "ovrida-xls 1.0";
}

std::unique_ptr<Workbook> Workbook::open(const std::string& path, std::string& error) {
    // Only a regular file: a device or pipe would be read without end, a folder fails only on reading.
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return nullptr;
    // Read straight into the bytes, made the file's size at once with room for the read that finds its
    // end; a file that grew meanwhile is read on a step at a time.
    constexpr size_t kStep = size_t{1} << 16;
    struct stat st {};
    const size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    std::vector<uint8_t> bytes;
    bytes.reserve(expected + kStep);
    bytes.resize(expected);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(used + kStep);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "The file \"" + path + "\" could not be read: " + std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return openMemory(std::move(bytes), error);
}

std::unique_ptr<Workbook> Workbook::openMemory(std::vector<uint8_t> bytes, std::string& error) {
    auto cf = CompoundFile::parse(std::move(bytes), error);
    if (!cf)
        return nullptr;
    auto wb = std::unique_ptr<Workbook>(new Workbook);
    // A workbook stream whose sectors follow one another is read where it lies, without a copy.
    const std::vector<std::u16string> names = {u"Workbook", u"Book"};
    const auto inPlace = cf->streamInPlace(names);
    if (!inPlace) {
        auto stream = cf->stream(names, error);
        if (!stream) {
            if (error == "stream not found")
                error = "no workbook stream";
            return nullptr;
        }
        wb->bytes_ = std::move(*stream);
        wb->stream_ = wb->bytes_;
    }
    std::string ignored;
    if (auto s = cf->stream({u"\x05SummaryInformation"}, ignored)) {
        auto p = propertyTexts(*s);
        wb->summary_.title = p[2];
        wb->summary_.subject = p[3];
        wb->summary_.author = p[4];
        wb->summary_.keywords = p[5];
        wb->summary_.comment = p[6];
        wb->summary_.lastAuthor = p[8];
        wb->summary_.appName = p[18];
    }
    if (auto s = cf->stream({u"\x05DocumentSummaryInformation"}, ignored)) {
        auto p = propertyTexts(*s);
        wb->summary_.category = p[2];
        wb->summary_.manager = p[14];
        wb->summary_.company = p[15];
    }
    if (inPlace) {
        wb->bytes_ = cf->takeBytes();
        wb->stream_ = std::span<const uint8_t>(wb->bytes_).subspan(inPlace->first, inPlace->second);
    }
    if (!wb->parseGlobals(error))
        return nullptr;
    return wb;
}

bool Workbook::parseGlobals(std::string& error) {
    Records records(stream_, 0);
    Record r;
    if (!records.next(r, error)) {
        if (error.empty())
            error = "empty workbook stream";
        return false;
    }
    if (r.id != kBof || r.size < 4) {
        error = (r.id == 0x0009 || r.id == 0x0209 || r.id == 0x0409)
                    ? "workbook format older than BIFF5"
                    : "workbook stream does not start with BOF";
        return false;
    }
    const uint16_t version = u16(r.data);
    if (version == 0x0500)
        biff8_ = false;
    else if (version != 0x0600) {
        error = "unsupported BIFF version";
        return false;
    }
    for (;;) {
        if (!records.next(r, error)) {
            if (error.empty())
                error = "workbook globals end without EOF";
            return false;
        }
        switch (r.id) {
        case kEof:
            return true;
        case kFilePass:
            error = "workbook is encrypted";
            return false;
        case kCodePage:
            if (r.size >= 2)
                codePage_ = u16(r.data);
            break;
        case kDateMode:
            if (r.size >= 2)
                is1904_ = u16(r.data) != 0;
            break;
        case kXf:
            if (r.size < 4) {
                error = "short XF record";
                return false;
            }
            xfFormats_.push_back(u16(r.data + 2));
            break;
        case kFormat: {
            if (r.size < 2) {
                error = "short FORMAT record";
                return false;
            }
            Segments s = one(r, 2);
            std::string text;
            if (!readString(s, biff8_, !biff8_, codePage_, text)) {
                error = "damaged FORMAT record";
                return false;
            }
            formats_[u16(r.data)] = std::move(text);
            break;
        }
        case kBoundSheet: {
            if (r.size < 6) {
                error = "short BOUNDSHEET record";
                return false;
            }
            SheetInfo info;
            info.offset = u32(r.data);
            info.visibility = r.data[4];
            info.type = r.data[5];
            Segments s = one(r, 6);
            if (!readString(s, biff8_, true, codePage_, info.name)) {
                error = "damaged BOUNDSHEET record";
                return false;
            }
            sheets_.push_back(std::move(info));
            break;
        }
        case kSst: {
            if (r.size < 8) {
                error = "short SST record";
                return false;
            }
            const uint32_t unique = u32(r.data + 4);
            Segments s = one(r, 8);
            uint16_t next = 0;
            while (records.peekId(next) && next == kContinue) {
                Record c;
                if (!records.next(c, error))
                    return false;
                s.add(c.data, c.size);
            }
            // Each string takes at least three bytes, so the count cannot make us reserve much.
            for (uint32_t i = 0; i < unique; ++i) {
                if (s.atEnd())
                    break; // a table shorter than announced keeps the strings it has
                std::string text;
                if (!readString(s, true, false, codePage_, text)) {
                    error = "damaged shared-string table";
                    return false;
                }
                sst_.push_back(std::move(text));
            }
            break;
        }
        default:
            break;
        }
    }
}

// How many cells the records of a sheet from the one after its BOF hold (its embedded charts left out),
// as far as they can be walked: the table is made that size at once instead of growing cell by cell,
// which moved every cell read so far at each step.
namespace {
size_t cellCount(Records records) {
    size_t n = 0;
    int depth = 1;
    Record r;
    std::string ignored;
    while (depth > 0 && records.next(r, ignored)) {
        if (r.id == kBof)
            ++depth;
        else if (r.id == kEof)
            --depth;
        else if (depth == 1 && r.id == kMulRk)
            n += r.size >= 6 ? (r.size - 6) / 6 : 0;
        else if (depth == 1 && (r.id == kNumber || r.id == kRk || r.id == kLabel || r.id == kRString ||
                                r.id == kLabelSst || r.id == kBoolErr || r.id == kFormula))
            ++n;
    }
    return n;
}
} // namespace

std::unique_ptr<SheetCells> Workbook::sheetCells(size_t index, std::string& error) const {
    if (index >= sheets_.size()) {
        error = "sheet index out of range";
        return nullptr;
    }
    const size_t offset = sheets_[index].offset;
    if (offset >= stream_.size()) {
        error = "sheet offset outside the workbook";
        return nullptr;
    }
    Records records(stream_, offset);
    Record r;
    if (!records.next(r, error) || r.id != kBof) {
        if (error.empty())
            error = "sheet does not start with BOF";
        return nullptr;
    }
    return std::unique_ptr<SheetCells>(new SheetCells(*this, records.at()));
}

namespace {

bool hasBytes(const Record& r, size_t n, const char* what, std::string& error) {
    if (r.size >= n)
        return true;
    error = std::string("short ") + what + " record";
    return false;
}

// The row, column and format that every cell record but MULRK starts with, into a new cell.
void readHead(const Record& r, Cell& c) {
    c.id = r.id;
    c.row = u16(r.data);
    c.col = u16(r.data + 2);
    c.xf = u16(r.data + 4);
}

// The records most cells come in: NUMBER, RK and LABELSST, one cell each.
bool isPlainCell(uint16_t id) {
    return id == kNumber || id == kRk || id == kLabelSst;
}

// Why a NUMBER, RK or LABELSST record is damaged, or null when it is whole.
const char* plainDamage(const Record& r, size_t sharedStrings) {
    switch (r.id) {
    case kNumber:
        return r.size >= 14 ? nullptr : "short NUMBER record";
    case kRk:
        return r.size >= 10 ? nullptr : "short RK record";
    default:
        if (r.size < 10)
            return "short LABELSST record";
        return u32(r.data + 6) < sharedStrings ? nullptr : "shared-string index out of range";
    }
}

// The cell of a whole NUMBER, RK or LABELSST record into `c`: its head and its value (a LABELSST cell's
// shared-string index in `l`), the rest left as it was.
void readPlain(const Record& r, Cell& c) {
    readHead(r, c);
    if (r.id == kNumber)
        c.d = f64(r.data + 6);
    else if (r.id == kRk)
        c.d = rkValue(u32(r.data + 6));
    else
        c.l = static_cast<int32_t>(u32(r.data + 6));
}

// Why a MULRK record is damaged, or null when it is whole (its number of cells then in `n`).
const char* mulRkDamage(const Record& r, size_t& n) {
    if (r.size < 6)
        return "short MULRK record";
    if ((r.size - 6) % 6 != 0)
        return "damaged MULRK record";
    n = (r.size - 6) / 6;
    if (u16(r.data + 2) + n - 1 > 0xFFFF)
        return "MULRK columns out of range";
    return nullptr;
}

// One RK value per column from the first one on, each with its own format.
template <class Add> bool mulRkCells(const Record& r, Add&& add, std::string& error) {
    size_t n = 0;
    if (const char* damage = mulRkDamage(r, n)) {
        error = damage;
        return false;
    }
    const uint16_t row = u16(r.data);
    const uint16_t first = u16(r.data + 2);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = r.data + 4 + 6 * i;
        Cell c;
        c.id = kRk;
        c.row = row;
        c.col = static_cast<uint16_t>(first + i);
        c.xf = u16(p);
        c.d = rkValue(u32(p + 2));
        add(std::move(c));
    }
    return true;
}

bool labelCell(const Record& r, bool biff8, uint16_t codePage, Cell& c, std::string& error) {
    if (!hasBytes(r, 8, "LABEL", error))
        return false;
    readHead(r, c);
    Segments s = one(r, 6);
    if (!readString(s, biff8, false, codePage, c.str)) {
        error = "damaged LABEL record";
        return false;
    }
    return true;
}

// A formula's cached result: a number, or (marked by 0xFFFF in its last two bytes) a bool, an error, an
// empty text, or a text that comes in the STRING record after it (`awaitsString`).
bool formulaCell(const Record& r, Cell& c, bool& awaitsString, std::string& error) {
    if (!hasBytes(r, 16, "FORMULA", error))
        return false;
    readHead(r, c);
    const uint8_t* v = r.data + 6;
    if (u16(v + 6) != 0xFFFF) {
        c.d = f64(v);
        return true;
    }
    switch (v[0]) {
    case 0:
        c.l = kTextResult;
        awaitsString = true;
        break;
    case 1:
        c.l = kMarkedResult;
        c.d = v[2];
        c.str = "bool";
        break;
    case 2:
        c.l = kMarkedResult;
        c.d = v[2];
        c.str = "error";
        break;
    default: // an empty string result
        c.l = kTextResult;
        break;
    }
    return true;
}

// The cells of one record of the sheet's own, each handed to `add`, but for a formula whose string result
// follows in a STRING record, handed to `hold`; false with `error` set at a damaged record, before any of
// its cells is handed out. Records that hold no cell are passed over.
template <class Add, class Hold>
bool recordCells(const Record& r, bool biff8, uint16_t codePage, size_t sharedStrings, Add&& add, Hold&& hold,
                 std::string& error) {
    Cell c;
    switch (r.id) {
    case kNumber:
    case kRk:
    case kLabelSst:
        if (const char* damage = plainDamage(r, sharedStrings)) {
            error = damage;
            return false;
        }
        readPlain(r, c);
        break;
    case kMulRk:
        return mulRkCells(r, add, error);
    case kLabel:
    case kRString:
        if (!labelCell(r, biff8, codePage, c, error))
            return false;
        break;
    case kBoolErr:
        if (!hasBytes(r, 8, "BOOLERR", error))
            return false;
        readHead(r, c);
        c.l = kMarkedResult;
        c.d = r.data[6];
        c.str = r.data[7] ? "error" : "bool";
        break;
    case kFormula: {
        bool awaitsString = false;
        if (!formulaCell(r, c, awaitsString, error))
            return false;
        if (awaitsString) {
            hold(std::move(c));
            return true;
        }
        break;
    }
    default:
        return true;
    }
    add(std::move(c));
    return true;
}

// A formula's string result: the STRING record's text with that of the CONTINUE records after it.
bool stringResult(Records& records, const Record& r, bool biff8, uint16_t codePage, std::string& text,
                  std::string& error) {
    Segments s = one(r, 0);
    uint16_t next = 0;
    while (records.peekId(next) && next == kContinue) {
        Record c;
        if (!records.next(c, error))
            return false;
        s.add(c.data, c.size);
    }
    if (!readString(s, biff8, false, codePage, text)) {
        error = "damaged STRING record";
        return false;
    }
    return true;
}

} // namespace

template <class Take> void SheetCells::releasePending(Take& take) {
    if (pending_) {
        take(std::move(*pending_));
        pending_.reset();
    }
}

template <class Take> bool SheetCells::step(Take& take, std::string& error) {
    Records records(workbook_.stream_, at_);
    Record r;
    const bool read = records.next(r, error);
    at_ = records.at();
    if (!read) {
        if (error.empty())
            error = "sheet ends without EOF";
        return false;
    }
    if (r.id == kBof) {
        ++depth_;
        return true;
    }
    if (r.id == kEof) {
        if (--depth_ == 0) {
            ended_ = true;
            releasePending(take);
        }
        return true;
    }
    if (depth_ > 1)
        return true;
    if (r.id == kString) {
        if (!pending_)
            return true;
        std::string text;
        const bool ok = stringResult(records, r, workbook_.biff8_, workbook_.codePage_, text, error);
        at_ = records.at();
        if (!ok)
            return false;
        pending_->str = std::move(text);
        releasePending(take);
        return true;
    }
    // A formula whose string result was to follow comes out as it is once another cell or the end comes.
    auto add = [&](Cell&& c) {
        releasePending(take);
        take(std::move(c));
    };
    auto hold = [&](Cell&& c) {
        releasePending(take);
        pending_ = std::make_unique<Cell>(std::move(c));
    };
    return recordCells(r, workbook_.biff8_, workbook_.codePage_, workbook_.sst_.size(), add, hold, error);
}

template <class Take> bool SheetCells::stepOrEnd(Take& take, std::string& error) {
    if (step(take, error))
        return true;
    ended_ = true;
    pending_.reset();
    return false;
}

template <class Plain, class MulRk>
bool SheetCells::shortWay(Plain&& plain, MulRk&& mulRk, std::string& error) {
    if (pending_ || depth_ != 1)
        return false;
    Records records(workbook_.stream_, at_);
    Record r;
    size_t n = 0;
    if (!records.next(r, error))
        return false;
    if (isPlainCell(r.id) && !plainDamage(r, workbook_.sst_.size())) {
        at_ = records.at();
        plain(r);
        return true;
    }
    if (r.id == kMulRk && !mulRkDamage(r, n)) {
        at_ = records.at();
        mulRk(r, n);
        return true;
    }
    return false;
}

bool SheetCells::next(Cell& out, std::string& error) {
    for (;;) {
        if (readyAt_ < ready_.size()) {
            out = std::move(ready_[readyAt_++]);
            return true;
        }
        ready_.clear();
        readyAt_ = 0;
        if (ended_)
            return false;
        // The first cell of a record straight out, the others (a MULRK record holds many) kept for later.
        bool given = false;
        auto take = [&](Cell&& c) {
            if (given) {
                ready_.push_back(std::move(c));
                return;
            }
            out = std::move(c);
            given = true;
        };
        // A plain record's cell goes straight into `out`.
        bool plain = false;
        auto readInto = [&](const Record& r) {
            out.d = 0;
            out.l = 0;
            out.str.clear();
            readPlain(r, out);
            plain = true;
        };
        auto cells = [&](const Record& r, size_t) { mulRkCells(r, take, error); };
        if (shortWay(readInto, cells, error)) {
            if (plain || given)
                return true;
            continue;
        }
        if (!stepOrEnd(take, error))
            return false;
        if (given)
            return true;
    }
}

bool SheetCells::inOrder(std::string& error) {
    bool first = true, ordered = true;
    uint16_t row = 0, col = 0;
    // Cells from column `from` to column `to` of a row, in turn.
    auto see = [&](uint16_t inRow, uint16_t from, uint16_t to) {
        ordered = ordered && (first || row < inRow || (row == inRow && col < from));
        first = false;
        row = inRow;
        col = to;
    };
    auto take = [&](Cell&& c) { see(c.row, c.col, c.col); };
    while (ordered && !ended_) {
        // Whole NUMBER, RK, LABELSST and MULRK records are checked without making their cells.
        auto plain = [&](const Record& r) { see(u16(r.data), u16(r.data + 2), u16(r.data + 2)); };
        auto cells = [&](const Record& r, size_t n) {
            if (n > 0)
                see(u16(r.data), u16(r.data + 2), static_cast<uint16_t>(u16(r.data + 2) + n - 1));
        };
        if (shortWay(plain, cells, error))
            continue;
        if (!stepOrEnd(take, error))
            return false;
    }
    ended_ = true;
    return ordered;
}

std::unique_ptr<Worksheet> Workbook::parseWorksheet(size_t index, std::string& error) const {
    auto sheet = sheetCells(index, error);
    if (!sheet)
        return nullptr;
    std::vector<Cell> cells;
    cells.reserve(cellCount(Records(stream_, sheet->at_)));
    Cell c;
    while (sheet->next(c, error))
        cells.push_back(std::move(c));
    if (!error.empty())
        return nullptr;
    return std::make_unique<Worksheet>(std::move(cells));
}

} // namespace xls
