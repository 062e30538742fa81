// Each candidate reads the file's first bytes; the field counts of its records decide, and the numbers
// among the fields of the one chosen tell their decimal separator.
#include "import/DelimiterGuess.h"

#include "import/CHCSVParser.h"
#include "import/Streams.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// How a field writes a number with a fraction: 1,5 or 1.234,5 (a decimal comma), 1.5 or 1,234.5 (a
// decimal point), or neither (a whole number, a text).
enum class Fraction { None, Comma, Point };

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits from `at`, in groups of three after a separator when `grouping` is given: the position
// after them, or nothing when they are not well formed.
std::optional<std::size_t> wholePart(std::string_view text, std::size_t at, char grouping) {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    if (at == start)
        return std::nullopt;
    if (at - start > 3)
        return text.size() > at && text[at] == grouping ? std::nullopt : std::optional(at);
    while (at < text.size() && text[at] == grouping) {
        std::size_t digits = 0;
        while (at + 1 + digits < text.size() && isDigit(text[at + 1 + digits]))
            ++digits;
        if (digits != 3)
            return std::nullopt;
        at += 4;
    }
    return at;
}

Fraction fractionOf(std::string_view field) {
    std::size_t at = !field.empty() && (field[0] == '-' || field[0] == '+') ? 1 : 0;
    for (const auto& [decimal, grouping] : {std::pair{',', '.'}, std::pair{'.', ','}}) {
        const auto whole = wholePart(field, at, grouping);
        if (!whole || *whole + 1 >= field.size() || field[*whole] != decimal)
            continue;
        std::size_t end = *whole + 1;
        while (end < field.size() && isDigit(field[end]))
            ++end;
        if (end == field.size())
            return decimal == ',' ? Fraction::Comma : Fraction::Point;
    }
    return Fraction::None;
}

constexpr std::size_t kSampleBytes = std::size_t{64} * 1024;
constexpr std::size_t kLines = 20;

// The field count of each record the reader delivers, up to kLines of them.
class FieldCounter final : public CHCSVParserDelegate {
  public:
    std::vector<std::size_t> counts;
    bool failed = false;
    // Whether the record's single field was empty (a record of nothing, as after a final line break).
    bool lastWasEmpty = false;
    // Fields written as numbers with a decimal comma, and with a decimal point.
    std::size_t commaNumbers = 0, pointNumbers = 0;

    bool parserDidBeginLine(CHCSVParser&, std::uint64_t) override {
        fields_ = 0;
        empty_ = true;
        return true;
    }
    bool parserDidReadField(CHCSVParser&, std::string_view field, std::int64_t) override {
        ++fields_;
        empty_ = empty_ && field.empty();
        const Fraction fraction = fractionOf(field);
        commaNumbers += fraction == Fraction::Comma;
        pointNumbers += fraction == Fraction::Point;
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

TextProposal proposeTextOptions(const std::string& path, const std::vector<char32_t>& candidates) {
    bool whole = true;
    const auto bytes = sample(path, whole);
    if (!bytes || bytes->empty())
        return {};
    TextProposal proposal;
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
        const bool even =
            !counter.failed && !counts.empty() && counts.front() >= 2 &&
            std::all_of(counts.begin(), counts.end(), [&](std::size_t n) { return n == counts.front(); });
        // The first candidate judges the numbers until another splits the lines evenly.
        if (even || delimiter == candidates.front())
            proposal.decimalComma = delimiter != U',' && counter.commaNumbers > counter.pointNumbers;
        if (even) {
            proposal.delimiter = delimiter;
            return proposal;
        }
    }
    return proposal;
}
