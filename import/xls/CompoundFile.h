// Reads named streams out of an OLE2 compound file held in memory.
// Every sector number, chain and size is checked against the file, so a damaged file fails with a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xls {

// Little-endian reads, as every field of the container and of the workbook records is stored.
inline uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class CompoundFile {
  public:
    // Parses the header, the allocation tables and the directory; nullopt with `error` set when the
    // bytes are not a readable compound file.
    static std::optional<CompoundFile> parse(std::vector<uint8_t> bytes, std::string& error);

    // The contents of the first stream whose name matches one of `names` (compared without regard
    // to ASCII case), or nullopt with `error` set (missing stream, broken chain).
    std::optional<std::vector<uint8_t>> stream(const std::vector<std::u16string>& names,
                                               std::string& error) const;
    // Where that stream lies in the file's bytes, as an offset and a size, when its sectors follow one
    // another there (as writers store a large stream): it is read there without a copy. Nullopt when it
    // lies elsewhere (missing, in the mini stream, in sectors apart, damaged), for `stream` to read it.
    std::optional<std::pair<size_t, size_t>> streamInPlace(const std::vector<std::u16string>& names) const;
    // The file's bytes, taken out of the compound file: no stream is read from it afterwards.
    std::vector<uint8_t> takeBytes() { return std::move(bytes_); }

  private:
    struct Entry {
        std::u16string name;
        uint8_t type = 0;
        uint32_t start = 0;
        uint64_t size = 0;
    };

    struct Header;

    // The steps of parse, in order; each false with `error` set at the first damage it meets.
    bool readHeader(Header& header, std::string& error);
    bool readFatSectorList(const Header& header, std::vector<uint32_t>& fatSectors, std::string& error) const;
    bool readFat(const std::vector<uint32_t>& fatSectors, std::string& error);
    bool readDirectoryChain(uint32_t first, std::vector<uint8_t>& directory, std::string& error) const;
    bool readEntries(const std::vector<uint8_t>& directory, std::string& error);
    bool readMiniStream(const Header& header, std::string& error);

    size_t sectorLength() const { return size_t{1} << sectorShift_; }
    bool readChain(const std::vector<uint32_t>& table, uint32_t start, uint64_t size, bool mini,
                   std::vector<uint8_t>& out, std::string& error) const;
    bool sectorSpan(uint32_t sector, size_t& offset, size_t& length) const;
    // The stream entry the first of `names` that has one names, or null.
    const Entry* findStream(const std::vector<std::u16string>& names) const;

    std::vector<uint8_t> bytes_;
    uint32_t sectorShift_ = 9;
    uint32_t miniCutoff_ = 4096;
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<uint8_t> miniStream_;
    std::vector<Entry> entries_;
};

} // namespace xls
