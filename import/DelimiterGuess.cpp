// Each candidate reads the file's first bytes; the field counts of its records decide.
#include "import/DelimiterGuess.h"

#include "import/CHCSVParser.h"
#include "import/Streams.h"

#include <unistd.h>

namespace {

constexpr std::size_t kSampleBytes = std::size_t{64} * 1024;
constexpr std::size_t kLines = 20;

// The field count of each record the reader delivers, up to kLines of them.
class FieldCounter final : public CHCSVParserDelegate {
  public:
    std::vector<std::size_t> counts;
    bool failed = false;
    // Whether the record's single field was empty (a record of nothing, as after a final line break).
    bool lastWasEmpty = false;

    bool parserDidBeginLine(CHCSVParser&, std::uint64_t) override {
        fields_ = 0;
        empty_ = true;
        return true;
    }
    bool parserDidReadField(CHCSVParser&, std::string_view field, std::int64_t) override {
        ++fields_;
        empty_ = empty_ && field.empty();
        return true;
    }
    bool parserDidEndLine(CHCSVParser& parser, std::uint64_t) override {
        counts.push_back(fields_);
        lastWasEmpty = fields_ == 1 && empty_;
        if (counts.size() > kLines)
            parser.cancelParsing();
        return true;
    }
    bool parserDidFailWithError(CHCSVParser&, const ImportError&) override {
        failed = true;
        return true;
    }

  private:
    std::size_t fields_ = 0;
    bool empty_ = true;
};

// The file's first bytes; `whole` tells whether that is all of it.
std::optional<std::string> sample(const std::string& path, bool& whole) {
    std::string error;
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return std::nullopt;
    std::string bytes(kSampleBytes + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    whole = got <= kSampleBytes;
    bytes.resize(std::min(got, kSampleBytes));
    return bytes;
}

} // namespace

std::optional<char32_t> proposeDelimiter(const std::string& path, const std::vector<char32_t>& candidates) {
    bool whole = true;
    const auto bytes = sample(path, whole);
    if (!bytes || bytes->empty())
        return std::nullopt;
    for (const char32_t delimiter : candidates) {
        FieldCounter counter;
        StringEncoding encoding = StringEncoding::Unknown;
        CHCSVParser parser(std::make_unique<DataInputStream>(*bytes), &encoding, delimiter);
        parser.setSanitizesFields(true);
        parser.setDelegate(&counter);
        parser.parse();
        std::vector<std::size_t>& counts = counter.counts;
        // The record after a final line break holds nothing; a record cut by the end of the sample, or
        // one past the lines looked at, may be short.
        if (!counts.empty() && (counts.size() > kLines || !whole || counter.lastWasEmpty))
            counts.pop_back();
        if (counter.failed || counts.empty() || counts.front() < 2)
            continue;
        bool same = true;
        for (const std::size_t n : counts)
            same = same && n == counts.front();
        if (same)
            return delimiter;
    }
    return std::nullopt;
}
