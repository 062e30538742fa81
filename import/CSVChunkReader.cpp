// Chunks of whole records: where a line break lies outside quotes is told by the number of quotes before
// it, since a quote either opens or closes a quoted field or comes doubled inside one (any other quote is
// a syntax error, after which nothing more is read anyway).
#include "import/CSVChunkReader.h"

#include "import/CHCSVParser.h"

#include "import/Utf8Prefix.h"

#include <algorithm>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kReadBytes = std::size_t{256} * 1024;

bool asciiBreak(unsigned char b) {
    return b >= 0x0A && b <= 0x0D;
}

// Where the run of line-break characters from `i` ends (LF, VT, FF, CR, U+0085, U+2028, U+2029), or
// nothing when the bytes end before that is known.
std::optional<std::size_t> breaksEnd(const unsigned char* s, std::size_t i, std::size_t n) {
    for (;;) {
        if (i >= n)
            return std::nullopt;
        if (asciiBreak(s[i])) {
            ++i;
            continue;
        }
        if (s[i] == 0xC2) {
            if (i + 1 >= n)
                return std::nullopt;
            if (s[i + 1] == 0x85) {
                i += 2;
                continue;
            }
            return i;
        }
        if (s[i] == 0xE2) {
            if (i + 1 >= n || (s[i + 1] == 0x80 && i + 2 >= n))
                return std::nullopt;
            if (s[i + 1] == 0x80 && (s[i + 2] == 0xA8 || s[i + 2] == 0xA9)) {
                i += 3;
                continue;
            }
            return i;
        }
        return i;
    }
}

} // namespace

CSVChunkReader::CSVChunkReader(const std::string& path, std::size_t chunkBytes)
    : path_(path), chunkBytes_(std::max<std::size_t>(chunkBytes, 1)) {}

bool CSVChunkReader::open() {
    file_ = std::make_unique<FileInputStream>(path_);
    if (!file_->open())
        return false;
    if (!fill(CHCSVParser::encodingDetectionBytes) || buffer_.empty())
        return false;
    const auto* s = reinterpret_cast<const unsigned char*>(buffer_.data());
    const std::size_t n = std::min(buffer_.size(), CHCSVParser::encodingDetectionBytes);
    const auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        return n >= mark.size() && std::equal(mark.begin(), mark.end(), s);
    };
    // The marks of other encodings, in the order the reader tries them.
    for (auto mark : {std::initializer_list<unsigned char>{0x00, 0x00, 0xFE, 0xFF},
                      {0xFF, 0xFE, 0x00, 0x00},
                      {0x1B, 0x24, 0x29, 0x43},
                      {0xFE, 0xFF},
                      {0xFF, 0xFE}})
        if (startsWith(mark))
            return false;
    if (startsWith({0xEF, 0xBB, 0xBF})) {
        buffer_.erase(0, 3);
        bufferOffset_ = 3;
        return true;
    }
    int status = 0;
    validUTF8Prefix(s, n, &status);
    return status >= 0;
}

bool CSVChunkReader::fill(std::size_t upTo) {
    while (buffer_.size() < upTo && !ended_) {
        const std::size_t have = buffer_.size();
        buffer_.resize(have + std::max(std::min(kReadBytes, chunkBytes_), upTo - have));
        const std::ptrdiff_t n = file_->read(buffer_.data() + have, buffer_.size() - have);
        buffer_.resize(have + static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0)));
        if (n <= 0) {
            ended_ = true;
            readFailed_ = n < 0;
        }
    }
    return !readFailed_;
}

// The last line break before `limit` that lies outside quotes (the buffer starts outside them).
std::optional<std::size_t> CSVChunkReader::lastBreak(std::size_t limit) const {
    const auto* s = reinterpret_cast<const unsigned char*>(buffer_.data());
    std::optional<std::size_t> found;
    bool quoted = false;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= limit; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        const auto breaks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        if (quotes == 0) {
            if (breaks != 0 && !quoted)
                found = i + 31 - static_cast<std::size_t>(__builtin_clz(breaks));
            continue;
        }
        for (unsigned bits = quotes | breaks; bits != 0; bits &= bits - 1) {
            const auto at = static_cast<unsigned>(__builtin_ctz(bits));
            if (quotes >> at & 1u)
                quoted = !quoted;
            else if (!quoted)
                found = i + at;
        }
    }
#endif
    for (; i < limit; ++i) {
        if (s[i] == '"')
            quoted = !quoted;
        else if ((s[i] == '\n' || s[i] == '\r') && !quoted)
            found = i;
    }
    return found;
}

// Where the buffer can be cut after its last whole record: past a line break outside quotes and every
// line break that follows it, with more text after them. 0 when there is no such place.
std::size_t CSVChunkReader::cut() const {
    const auto* s = reinterpret_cast<const unsigned char*>(buffer_.data());
    const std::size_t n = buffer_.size();
    std::size_t limit = n;
    while (auto at = lastBreak(limit)) {
        if (auto end = breaksEnd(s, *at, n))
            return *end;
        // The run of breaks reaches the end of what was read: the record before it is the last whole one.
        std::size_t start = *at;
        while (start > 0 && asciiBreak(s[start - 1]))
            --start;
        limit = start;
    }
    return 0;
}

std::optional<CSVChunkReader::Chunk> CSVChunkReader::next() {
    if (leftRest_ || !file_)
        return std::nullopt;
    std::size_t want = chunksGiven_ == 0 ? std::min(firstChunkBytes, chunkBytes_) : chunkBytes_;
    for (;;) {
        fill(want);
        if (readFailed_) {
            // What was read before the failure, and the failure itself, come from a reader in order;
            // with nothing read before it, only the failure is left.
            if (buffer_.empty())
                failure_ = file_->errorMessage();
            else
                leftRest_ = true;
            return std::nullopt;
        }
        if (buffer_.empty())
            return std::nullopt;
        std::size_t at = ended_ ? buffer_.size() : cut();
        if (at > 0) {
            // The buffer itself goes out as the chunk, and what follows the cut (a part of a record)
            // starts the next one: no copy of the chunk's bytes.
            std::string rest;
            if (!spare_.empty()) {
                rest = std::move(spare_.back());
                spare_.pop_back();
            } else {
                rest.reserve(chunkBytes_ + chunkBytes_ / 4);
            }
            rest.assign(buffer_, at);
            buffer_.resize(at);
            Chunk chunk{std::move(buffer_), bufferOffset_};
            buffer_ = std::move(rest);
            bufferOffset_ += at;
            ++chunksGiven_;
            return chunk;
        }
        if (buffer_.size() >= longestChunks * chunkBytes_) {
            leftRest_ = true;
            return std::nullopt;
        }
        want = buffer_.size() + chunkBytes_;
    }
}

void CSVChunkReader::reuse(std::string bytes) {
    // As many as are read ahead at most; a chunk that grew past the usual size is let go.
    if (spare_.size() < 64 && bytes.capacity() <= 2 * chunkBytes_) {
        bytes.clear();
        spare_.push_back(std::move(bytes));
    }
}

std::unique_ptr<InputStream> CSVChunkReader::rest(std::uint64_t offset) const {
    return std::make_unique<FileInputStream>(path_, offset);
}
