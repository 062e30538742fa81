// Reads named streams out of an OLE2 compound file held in memory.
// Chains are followed with a visited mark per sector, so a loop in any table ends in an error, not a hang.
#include "import/xls/CompoundFile.h"

#include <algorithm>
#include <cstring>

namespace xls {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Folds only the 26 ASCII capitals, so non-ASCII letters must match exactly. For example, u'S'
// (0x53) becomes 0x73, u's'.
char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Names of different lengths never match, so the loop may index both strings with the same i.
bool sameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace

// Maps a sector number to its byte range. Sector n starts at (n + 1) << sectorShift_ because the
// first sector-sized block holds the header: with 512-byte sectors, sector 0 starts at 512 and
// sector 3 at 2048. The result is false for any number above kMaxRegularSector, and for a start at
// or past the file's end.
bool CompoundFile::sectorSpan(uint32_t sector, size_t& offset, size_t& length) const {
    if (sector > kMaxRegularSector)
        return false;
    // Both values are computed in 64 bits, so a sector number near kMaxRegularSector shifted by 12
    // cannot wrap around.
    const uint64_t size = uint64_t{1} << sectorShift_;
    const uint64_t start = (uint64_t{sector} + 1) << sectorShift_;
    if (start >= bytes_.size())
        return false;
    offset = static_cast<size_t>(start);
    // The last sector of a file may be cut short by its writer; only bytes that exist are handed out.
    length = static_cast<size_t>(std::min<uint64_t>(size, bytes_.size() - start));
    return true;
}

// Concatenates `size` bytes along the chain that `table` links from `start`. Mini sectors are
// 64-byte slices of miniStream_; other sectors are whole sectors of the file. Each step takes at
// most what is still missing, so the last sector may be read only in part.
bool CompoundFile::readChain(const std::vector<uint32_t>& table, uint32_t start, uint64_t size, bool mini,
                             std::vector<uint8_t>& out, std::string& error) const {
    out.clear();
    const uint64_t sectorSize = mini ? 64 : (uint64_t{1} << sectorShift_);
    const uint64_t limit = mini ? miniStream_.size() : bytes_.size();
    // A size above what the backing bytes could hold is refused before reserve allocates for it.
    if (size > limit) {
        error = "stream is larger than the file";
        return false;
    }
    out.reserve(static_cast<size_t>(size));
    // There is one mark per table slot: a sector met twice means the chain loops, so the walk
    // takes at most table.size() steps.
    std::vector<bool> seen(table.size(), false);
    uint32_t sector = start;
    // The walk stops as soon as `size` bytes are in, and the table entry after that sector is
    // never looked at. A size of 0 reads no sector at all.
    while (out.size() < size) {
        // It is an error if the chain ends or points past the table before `size` bytes have been
        // gathered.
        if (sector == kEndOfChain || sector >= table.size()) {
            error = "sector chain ends before the stream does";
            return false;
        }
        if (seen[sector]) {
            error = "sector chain loops";
            return false;
        }
        seen[sector] = true;
        // For example, a 1000-byte stream in 512-byte sectors takes 512 bytes from its first
        // sector, then 488 from its second.
        const uint64_t want = std::min<uint64_t>(sectorSize, size - out.size());
        if (mini) {
            // Mini sector n is the 64 bytes at n * 64 in the mini stream, and the whole slice
            // taken must lie inside it.
            const uint64_t offset = uint64_t{sector} * 64;
            if (offset + want > miniStream_.size()) {
                error = "mini sector outside the mini stream";
                return false;
            }
            out.insert(out.end(), miniStream_.begin() + static_cast<ptrdiff_t>(offset),
                       miniStream_.begin() + static_cast<ptrdiff_t>(offset + want));
        } else {
            size_t offset = 0, length = 0;
            // length < want catches a final file sector that is cut short when more bytes are
            // needed from it than exist.
            if (!sectorSpan(sector, offset, length) || length < want) {
                error = "sector outside the file";
                return false;
            }
            out.insert(out.end(), bytes_.begin() + static_cast<ptrdiff_t>(offset),
                       bytes_.begin() + static_cast<ptrdiff_t>(offset + want));
        }
        // A sector's table entry names the next sector in its chain.
        sector = table[sector];
    }
    return true;
}

// The fields of the header that locate the allocation tables and the directory.
struct CompoundFile::Header {
    // These counts are in sectors; readHeader checks each one against the number of sectors the
    // file can hold.
    uint32_t fatCount = 0;
    uint32_t firstDirectory = 0;
    uint32_t firstMiniFat = 0;
    uint32_t miniFatCount = 0;
    uint32_t firstDifat = 0;
    uint32_t difatCount = 0;
};

// Takes ownership of the bytes and runs the steps in order, each relying on the ones before it.
// The header gives the sector size and table locations, and the FAT sector list gives the FAT. The
// FAT gives the directory chain, and the directory's root entry locates the mini stream. The first
// failing step leaves its message in `error`.
std::optional<CompoundFile> CompoundFile::parse(std::vector<uint8_t> bytes, std::string& error) {
    // Anything shorter than a 512-byte header, or without the signature, is rejected before any
    // field is read.
    if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        error = "not a compound file";
        return std::nullopt;
    }
    CompoundFile cf;
    cf.bytes_ = std::move(bytes);
    Header header;
    std::vector<uint32_t> fatSectors;
    std::vector<uint8_t> directory;
    if (!cf.readHeader(header, error) || !cf.readFatSectorList(header, fatSectors, error) ||
        !cf.readFat(fatSectors, error) || !cf.readDirectoryChain(header.firstDirectory, directory, error) ||
        !cf.readEntries(directory, error) || !cf.readMiniStream(header, error))
        return std::nullopt;
    return cf;
}

bool CompoundFile::readHeader(Header& header, std::string& error) {
    const uint8_t* h = bytes_.data();
    // The fields at 0x1E and 0x20 are shifts: only 512- or 4096-byte sectors (9 or 12) and 64-byte
    // mini sectors (6) pass. readChain's fixed 64 relies on this. The field at 0x1C must read
    // 0xFFFE.
    sectorShift_ = u16(h + 0x1E);
    const uint32_t miniShift = u16(h + 0x20);
    if ((sectorShift_ != 9 && sectorShift_ != 12) || miniShift != 6 || u16(h + 0x1C) != 0xFFFE) {
        error = "unsupported compound file header";
        return false;
    }
    // Streams smaller than this live in the mini stream; stream and streamInPlace compare each
    // entry's size against it.
    miniCutoff_ = u32(h + 0x38);
    header.fatCount = u32(h + 0x2C);
    header.firstDirectory = u32(h + 0x30);
    header.firstMiniFat = u32(h + 0x3C);
    header.miniFatCount = u32(h + 0x40);
    header.firstDifat = u32(h + 0x44);
    header.difatCount = u32(h + 0x48);
    // No table may claim more sectors than the file could hold, plus one for rounding, which
    // bounds the loops that follow. For example, a 5120-byte file with 512-byte sectors allows
    // counts up to 11.
    const size_t sectorsInFile = bytes_.size() / sectorLength() + 1;
    if (header.fatCount > sectorsInFile || header.difatCount > sectorsInFile ||
        header.miniFatCount > sectorsInFile) {
        error = "allocation table counts exceed the file";
        return false;
    }
    return true;
}

// The FAT's own sector list: 109 entries in the header, then the DIFAT chain.
bool CompoundFile::readFatSectorList(const Header& header, std::vector<uint32_t>& fatSectors,
                                     std::string& error) const {
    const uint8_t* h = bytes_.data();
    const size_t sectorBytes = sectorLength();
    // The header holds up to 109 FAT sector numbers from 0x4C on; those beyond fatCount are
    // ignored.
    for (uint32_t i = 0; i < 109 && fatSectors.size() < header.fatCount; ++i)
        fatSectors.push_back(u32(h + 0x4C + std::size_t{4} * i));
    std::vector<uint32_t> difatSeen;
    uint32_t difatSector = header.firstDifat;
    // Each DIFAT sector holds sectorBytes / 4 - 1 FAT sector numbers, followed in its last four
    // bytes by the next DIFAT sector. With 512-byte sectors that is 127 numbers and a link at byte
    // 508.
    while (fatSectors.size() < header.fatCount) {
        // The walk ends with an error after difatCount sectors or on revisiting a sector, so
        // neither a loop nor a short count can make it run on.
        if (difatSeen.size() >= header.difatCount ||
            std::find(difatSeen.begin(), difatSeen.end(), difatSector) != difatSeen.end()) {
            error = "broken DIFAT chain";
            return false;
        }
        difatSeen.push_back(difatSector);
        size_t offset = 0, length = 0;
        if (!sectorSpan(difatSector, offset, length) || length < sectorBytes) {
            error = "DIFAT sector outside the file";
            return false;
        }
        const size_t perSector = sectorBytes / 4 - 1;
        for (size_t i = 0; i < perSector && fatSectors.size() < header.fatCount; ++i)
            fatSectors.push_back(u32(bytes_.data() + offset + 4 * i));
        difatSector = u32(bytes_.data() + offset + 4 * perSector);
    }
    return true;
}

bool CompoundFile::readFat(const std::vector<uint32_t>& fatSectors, std::string& error) {
    const size_t sectorBytes = sectorLength();
    // Each FAT sector adds sectorBytes / 4 entries (128 at 512-byte sectors), and entry n names
    // the successor of sector n.
    fat_.reserve(fatSectors.size() * (sectorBytes / 4));
    for (uint32_t s : fatSectors) {
        size_t offset = 0, length = 0;
        if (!sectorSpan(s, offset, length) || length < sectorBytes) {
            error = "FAT sector outside the file";
            return false;
        }
        for (size_t i = 0; i < sectorBytes / 4; ++i)
            fat_.push_back(u32(bytes_.data() + offset + 4 * i));
    }
    return true;
}

// The directory has no recorded size: its chain is read to its end (bounded by the FAT's length).
bool CompoundFile::readDirectoryChain(uint32_t first, std::vector<uint8_t>& directory,
                                      std::string& error) const {
    const size_t sectorBytes = sectorLength();
    std::vector<bool> seen(fat_.size(), false);
    uint32_t s = first;
    // Only kEndOfChain ends the walk. A number outside fat_ or a revisited sector is an error, so
    // at most fat_.size() sectors are read.
    while (s != kEndOfChain) {
        if (s >= fat_.size() || seen[s]) {
            error = "broken directory chain";
            return false;
        }
        seen[s] = true;
        size_t offset = 0, length = 0;
        if (!sectorSpan(s, offset, length) || length < sectorBytes) {
            error = "directory sector outside the file";
            return false;
        }
        // Whole sectors are copied, since length was just checked to cover one.
        directory.insert(directory.end(), bytes_.begin() + static_cast<ptrdiff_t>(offset),
                         bytes_.begin() + static_cast<ptrdiff_t>(offset + sectorBytes));
        s = fat_[s];
    }
    return true;
}

// The directory's entries of 128 bytes, unused ones left out; the first must be the root.
bool CompoundFile::readEntries(const std::vector<uint8_t>& directory, std::string& error) {
    // Version 3 files (512-byte sectors) use only the low half of the size; with 4096-byte sectors
    // the 64-bit size spans 0x78 and 0x7C.
    const bool version3 = sectorShift_ == 9;
    // A trailing piece shorter than 128 bytes is ignored; a 512-byte sector holds four entries.
    for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
        const uint8_t* e = directory.data() + at;
        Entry entry;
        entry.type = e[0x42];
        const uint16_t nameBytes = u16(e + 0x40);
        // Unused entries (type 0) are skipped before their name is checked, so whatever bytes they
        // hold cannot fail the parse.
        if (entry.type == 0)
            continue;
        // The name length is in bytes: even and at most 64, so 32 UTF-16 units. The name is read
        // up to its first zero unit.
        if (nameBytes > 64 || nameBytes % 2 != 0) {
            error = "bad directory entry name";
            return false;
        }
        for (uint16_t i = 0; i + 2 <= nameBytes; i += 2) {
            const char16_t c = u16(e + i);
            if (c == 0)
                break;
            entry.name += c;
        }
        entry.start = u32(e + 0x74);
        entry.size = version3 ? u32(e + 0x78) : (uint64_t{u32(e + 0x78)} | (uint64_t{u32(e + 0x7C)} << 32));
        entries_.push_back(std::move(entry));
    }
    // The root entry (type 5) must be the first entry kept, because readMiniStream takes the mini
    // stream's location from entries_.front().
    if (entries_.empty() || entries_.front().type != 5) {
        error = "compound file without a root entry";
        return false;
    }
    return true;
}

// The mini stream and its table are small; reading them here keeps stream() const and simple.
bool CompoundFile::readMiniStream(const Header& header, std::string& error) {
    // Without a mini table, miniFat_ and miniStream_ stay empty, so readChain then refuses any
    // non-empty stream below miniCutoff_.
    if (header.miniFatCount == 0 || header.firstMiniFat == kEndOfChain || header.firstMiniFat == kFreeSector)
        return true;
    std::vector<uint8_t> raw;
    // The mini table is miniFatCount whole sectors read through the FAT, with every four bytes
    // becoming one entry.
    if (!readChain(fat_, header.firstMiniFat, uint64_t{header.miniFatCount} * sectorLength(), false, raw,
                   error))
        return false;
    miniFat_.resize(raw.size() / 4);
    for (size_t i = 0; i < miniFat_.size(); ++i)
        miniFat_[i] = u32(raw.data() + 4 * i);
    const Entry& root = entries_.front();
    // The root entry's FAT chain holds the mini stream itself, root.size bytes long; a root of
    // size 0 leaves it empty.
    return root.size == 0 || readChain(fat_, root.start, root.size, false, miniStream_, error);
}

// Precedence follows the order of `names`: every entry is tried against the first name before the
// second is looked at. Only stream entries (type 2) can match.
const CompoundFile::Entry* CompoundFile::findStream(const std::vector<std::u16string>& names) const {
    for (const auto& wanted : names)
        for (const auto& entry : entries_)
            if (entry.type == 2 && sameName(entry.name, wanted))
                return &entry;
    return nullptr;
}

std::optional<std::vector<uint8_t>> CompoundFile::stream(const std::vector<std::u16string>& names,
                                                         std::string& error) const {
    const Entry* entry = findStream(names);
    if (!entry) {
        error = "stream not found";
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    // A stream below the cutoff is read through the mini table in 64-byte mini sectors; any other
    // is read through the FAT.
    const bool mini = entry->size < miniCutoff_;
    if (!readChain(mini ? miniFat_ : fat_, entry->start, entry->size, mini, out, error))
        return std::nullopt;
    return out;
}

std::optional<std::pair<size_t, size_t>>
CompoundFile::streamInPlace(const std::vector<std::u16string>& names) const {
    const Entry* entry = findStream(names);
    // Mini streams and sizes beyond the file are answered with nullopt before the FAT is examined.
    if (!entry || entry->size < miniCutoff_ || entry->size > bytes_.size())
        return std::nullopt;
    // Each sector but the last must lead to the one after it, and all must lie in the file whole, as
    // readChain asks; a chain that goes up one sector at a time cannot loop.
    const uint64_t sectorSize = sectorLength();
    // The sector count is rounded up: 5000 bytes in 512-byte sectors is 10 sectors, first through
    // first + 9.
    const uint64_t sectors = (entry->size + sectorSize - 1) / sectorSize;
    const uint32_t first = entry->start;
    // An empty stream has no sector to point at. The other two checks keep every sector of the run
    // regular and inside fat_ before the loop indexes it.
    if (sectors == 0 || uint64_t{first} + sectors - 1 > kMaxRegularSector ||
        uint64_t{first} + sectors > fat_.size())
        return std::nullopt;
    for (uint64_t i = 0; i + 1 < sectors; ++i)
        if (fat_[first + i] != first + i + 1)
            return std::nullopt;
    size_t offset = 0, length = 0;
    // All size bytes must exist from the first sector's offset on; this is the same range
    // readChain would gather from consecutive sectors.
    if (!sectorSpan(first, offset, length) || offset + entry->size > bytes_.size())
        return std::nullopt;
    return std::make_pair(offset, static_cast<size_t>(entry->size));
}

} // namespace xls
