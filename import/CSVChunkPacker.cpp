// One chunk of records to column texts, through the same reader as a whole file, so that a record means
// the same cells whichever way the file is read.
#include "import/CSVChunkPacker.h"

#include "import/Utf8Prefix.h"

#include <algorithm>
#include <cstring>
#include <memory>

CSVChunkPacker::CSVChunkPacker(std::optional<std::size_t> width, std::size_t fieldLimit,
                               const std::atomic<bool>* stop)
    : width_(width), fieldLimit_(fieldLimit), stop_(stop) {}

void CSVChunkPacker::startColumns(std::size_t width, std::size_t expectedBytes) {
    columns_.assign(width, {});
    if (width == 0)
        return;
    // Each column's share of the chunk, and a little more: a record's texts take about its bytes.
    const std::size_t each = expectedBytes / width + expectedBytes / (8 * width) + 16;
    for (auto& column : columns_)
        column.reserve(each);
}

bool CSVChunkPacker::read(std::string chunk, char32_t delimiter) {
    chunk_ = std::move(chunk);
    int status = 0;
    validUTF8Prefix(reinterpret_cast<const unsigned char*>(chunk_.data()), chunk_.size(), &status);
    // The chunk is read only when validUTF8Prefix reports a status of 1 and it holds no NUL byte.
    if (status != 1 || std::memchr(chunk_.data(), 0, chunk_.size()))
        return false;
    chunkBytes_ = chunk_.size();
    // With the width known, the columns are ready before parsing; otherwise they are made once the
    // first record ends.
    if (width_)
        startColumns(*width_, chunkBytes_);
    StringEncoding encoding = StringEncoding::UTF8;
    CHCSVParser parser(std::make_unique<DataInputStream>(chunk_.data(), chunk_.size()), &encoding, delimiter);
    parser.setSanitizesFields(true);
    parser.setRecognizesBackslashesAsEscapes(false);
    parser.setRecognizesComments(false);
    parser.setDelegate(this);
    parser.parse();
    return true;
}

bool CSVChunkPacker::parserDidBeginLine(CHCSVParser&, std::uint64_t) {
    fields_ = 0;
    // Only while the width is unknown, which means only for the first record.
    if (!width_)
        firstRecord_.emplace();
    return true;
}

bool CSVChunkPacker::parserDidReadField(CHCSVParser&, std::string_view field, std::int64_t) {
    if (!width_) {
        // Fields past fieldLimit are counted but not kept; the flag records that there were some.
        if (firstRecord_->size() < fieldLimit_)
            firstRecord_->emplace_back(field);
        else
            firstRecordOverflow_ = true;
    } else if (fields_ < columns_.size()) {
        columns_[fields_].add(field);
    }
    ++fields_;
    return true;
}

bool CSVChunkPacker::parserDidEndLine(CHCSVParser& parser, std::uint64_t) {
    if (!width_) {
        // The first record sets the width and returns before records_ is incremented, so it is
        // neither stored in the columns nor counted.
        width_ = firstRecord_->size();
        startColumns(*width_, chunkBytes_);
        return true;
    }
    // A short record is padded with empty texts, so every column has one text per record.
    for (std::size_t k = fields_; k < columns_.size(); ++k)
        columns_[k].add({});
    // Example: with 4 columns and a limit of 10, a 12-field record counts as min(12,10) = 10 > 4
    // and is listed; with a limit of 3 it counts as 3 and is not.
    if (std::min(fields_, fieldLimit_) > columns_.size())
        extraFields_.push_back(records_);
    ++records_;
    // Checked once per record; a relaxed load is enough for a flag that only ends the parse early.
    if (stop_ && stop_->load(std::memory_order_relaxed))
        parser.cancelParsing();
    return true;
}

bool CSVChunkPacker::parserDidFailWithError(CHCSVParser&, const ImportError& error) {
    error_ = error;
    return true;
}
