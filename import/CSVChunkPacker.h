// Reads one chunk of whole records of delimited text (UTF-8, as the importer reads text: fields
// sanitised, no escapes, no comments) into each column's cell texts in the form of the workspace's
// records, so that chunks can be read side by side and stored in file order afterwards.
#pragma once

#include "import/CHCSVParser.h"
#include "platform/store/PackedTable.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CSVChunkPacker final : public CHCSVParserDelegate {
  public:
    // With `width` columns known, every record gives one text per column: its field at that position,
    // "" past its last field; fields past the last column are left out. With no width, the first
    // record gives the width (its number of fields, at most `fieldLimit`) and is kept as `firstRecord`
    // instead of going to the columns. `stop`, when given, ends the reading early once it is set.
    CSVChunkPacker(std::optional<std::size_t> width, std::size_t fieldLimit,
                   const std::atomic<bool>* stop = nullptr);

    // False when the chunk is not for reading apart (not well-formed UTF-8, or holding a NUL, both of
    // which the reader of the whole file treats from that byte on); nothing is read then.
    bool read(std::string chunk, char32_t delimiter);

    // The records read, with the texts of each column, in order.
    std::uint64_t records() const { return records_; }
    const std::vector<store::PackedTexts>& columns() const { return columns_; }
    // The first record's fields (at most the field limit) and whether it had more, when no width was
    // given.
    const std::optional<std::vector<std::string>>& firstRecord() const { return firstRecord_; }
    bool firstRecordOverflow() const { return firstRecordOverflow_; }
    // The records (from 0, in order) that had more fields than there are columns, fields past the field
    // limit not counted (those are the column limit's): their extra fields were left out.
    const std::vector<std::uint64_t>& recordsWithExtraFields() const { return extraFields_; }
    // The reader's error, which came after the last record read.
    const std::optional<ImportError>& error() const { return error_; }
    // The chunk's bytes once read, their memory to be used again for another chunk.
    std::string takeChunk() { return std::move(chunk_); }

    bool parserDidBeginLine(CHCSVParser& parser, std::uint64_t recordNumber) override;
    bool parserDidReadField(CHCSVParser& parser, std::string_view field, std::int64_t index) override;
    bool parserDidEndLine(CHCSVParser& parser, std::uint64_t recordNumber) override;
    bool parserDidFailWithError(CHCSVParser& parser, const ImportError& error) override;

  private:
    void startColumns(std::size_t width, std::size_t expectedBytes);

    std::optional<std::size_t> width_;
    std::size_t fieldLimit_;
    const std::atomic<bool>* stop_;
    std::vector<store::PackedTexts> columns_;
    std::size_t fields_ = 0; // of the record being read
    std::uint64_t records_ = 0;
    std::vector<std::uint64_t> extraFields_;
    std::optional<std::vector<std::string>> firstRecord_;
    bool firstRecordOverflow_ = false;
    std::size_t chunkBytes_ = 0;
    std::string chunk_;
    std::optional<ImportError> error_;
};
