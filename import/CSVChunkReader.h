// Cuts a UTF-8 delimited-text file into chunks of whole records, so that they can be read side by side:
// a chunk ends after a line break outside quotes and the run of line breaks that follows it, which is
// where a reader going through the whole file would begin its next record.
#pragma once

#include "import/Streams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSVChunkReader {
  public:
    // The size of the chunks it aims at; the first is smaller (it is read at once, to name the columns).
    static constexpr std::size_t defaultChunkBytes = std::size_t{256} * 1024;
    static constexpr std::size_t firstChunkBytes = std::size_t{64} * 1024;
    // A record longer than this many chunks (a huge field, or a quote left open) leaves the rest to a
    // reader going through it in order, which holds only one field at a time.
    static constexpr std::size_t longestChunks = 32;

    explicit CSVChunkReader(const std::string& path, std::size_t chunkBytes = defaultChunkBytes);
    std::size_t chunkBytes() const { return chunkBytes_; }

    // Opens the file and looks at its start as the delimited-text reader does to find the encoding.
    // False when the file is not for chunks: it cannot be opened or read, is empty, carries a mark of
    // another encoding or does not start as UTF-8. Nothing has been taken from it then.
    bool open();

    struct Chunk {
        std::string bytes;
        std::uint64_t offset = 0; // of its first byte in the file
    };
    // The next chunk (the first one smaller; the rest of the file when it is shorter), or nothing once
    // the file is used up or once what is left has to be read in order (see rest()).
    std::optional<Chunk> next();

    // A chunk's bytes once read: their memory holds a later chunk, instead of memory that the system
    // must first hand over page by page.
    void reuse(std::string bytes);

    // The file from `offset` on, for a reader that takes over in order at the start of a chunk: one that
    // next() could not cut (restOffset()) or one found unfit for reading apart.
    std::unique_ptr<InputStream> rest(std::uint64_t offset) const;
    // Whether next() stopped before the end of the file, and where what it left begins.
    bool leftRest() const { return leftRest_; }
    std::uint64_t restOffset() const { return bufferOffset_; }
    // Set when the file failed to read after the last chunk, with nothing left before the failure: the
    // message names the file.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    bool fill(std::size_t upTo);
    std::size_t cut() const;
    std::optional<std::size_t> lastBreak(std::size_t limit) const;

    std::string path_;
    std::size_t chunkBytes_;
    std::unique_ptr<FileInputStream> file_;
    std::string buffer_;             // read, not handed out yet; starts at a record
    std::vector<std::string> spare_; // memory of chunks read, for the next ones
    std::uint64_t bufferOffset_ = 0;
    std::uint64_t chunksGiven_ = 0;
    bool ended_ = false;
    bool readFailed_ = false;
    bool leftRest_ = false;
    std::optional<std::string> failure_;
};
