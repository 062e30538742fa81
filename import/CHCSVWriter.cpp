// Delimited-text writer: quoting, encoding through ICU, and the first write failure kept for closing time.
#include "import/CHCSVWriter.h"
#include "platform/foundation/DelimitedText.h"
#include "platform/foundation/SignificantDigits.h"
#include "platform/foundation/Utf8.h"

#include "import/CHCSVParser.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>

namespace {

// Where the next newline character (LF, VT, FF, CR, U+0085, U+2028, U+2029) starts, with its length.
std::size_t findNewline(std::string_view s, std::size_t from, std::size_t* length) {
    // Bytes 0x0A to 0x0D are LF, VT, FF and CR, each one byte long; a multi-byte break is reported
    // only when all of its bytes lie inside the view.
    for (std::size_t i = from; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x0A && b <= 0x0D) {
            *length = 1;
            return i;
        }
        // U+0085 is C2 85 in UTF-8; the bound check keeps a lone C2 at the end from reading past
        // the view.
        if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
            *length = 2;
            return i;
        }
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            *length = 3;
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

// Owns the ICU converter and closes it on destruction; units is a UTF-16 buffer reused by every
// encode call.
struct CHCSVWriter::Converter {
    UConverter* converter = nullptr;
    std::u16string units;
    ~Converter() {
        if (converter)
            ucnv_close(converter);
    }
};

CHCSVWriter::Field::Field(double number) : text_(foundation::fifteenDigitText(number)) {}

CHCSVWriter::CHCSVWriter(const std::string& path)
    : CHCSVWriter(std::make_unique<FileOutputStream>(path), StringEncoding::UTF8, U',') {}

CHCSVWriter::CHCSVWriter(std::unique_ptr<OutputStream> stream, StringEncoding encoding, char32_t delimiter)
    : stream_(std::move(stream)), encoding_(encoding) {
    foundation::appendUtf8(delimiter_, delimiter);
    // Unknown is treated like UTF-8: no converter, so the text's bytes are written as given.
    if (encoding_ != StringEncoding::UTF8 && encoding_ != StringEncoding::Unknown) {
        auto converter = std::make_unique<Converter>();
        UErrorCode status = U_ZERO_ERROR;
        std::string name(icuConverterName(encoding_));
        converter->converter = ucnv_open(name.c_str(), &status);
        // On failure converter_ stays null and the recorded error makes every later write a no-op.
        if (U_SUCCESS(status) && converter->converter)
            converter_ = std::move(converter);
        else
            fail("The text encoding " + name + " is not available");
    }
    // fail reads stream_ only when it is set, so recording this error with no stream is allowed.
    if (!stream_) {
        fail("No output stream");
        return;
    }
    // An already open stream is used as it is; a failed open records the stream's message and
    // blocks all writes.
    if (!stream_->isOpen() && !stream_->open())
        fail(stream_->errorMessage());
    // The mark is what encoding "aa" saves over encoding "a" twice: the encoder writes it every time.
    std::string one, two;
    encode("a", one);
    encode("aa", two);
    // Example: an encoder putting a 2-byte mark before 2-byte units gives 4 bytes for "a" and 6
    // for "aa", so the mark is 2·4−6 = 2 bytes; UTF-8 gives 1 and 2, so no mark.
    if (2 * one.size() > two.size()) {
        markLength_ = 2 * one.size() - two.size();
        // The mark goes out once, at the start of the output, taken from the front of the encoded
        // "a".
        writeBytes(one.data(), markLength_);
    }
    // The delimiter is encoded once, mark included; writeField strips the mark each time it writes
    // it.
    encode(delimiter_, delimiterBytes_);
}

CHCSVWriter::~CHCSVWriter() {
    // The error closeStream returns is dropped here; callers who need it call closeStream before
    // destruction.
    closeStream();
}

void CHCSVWriter::fail(const std::string& message) {
    // Only the first failure is kept; later messages are ignored.
    if (error_)
        return;
    error_ = ImportError{errorDomain,
                         errorCodeWriteFailed,
                         message.empty() ? std::string("The CSV output could not be written") : message,
                         {}};
    // The stream's errno is attached only when there is a stream and the number is nonzero.
    if (const int number = stream_ ? stream_->errorNumber() : 0)
        error_->userInfo[errnoKey] = std::to_string(number);
}

int CHCSVWriter::errorNumberOf(const ImportError& error) {
    const auto found = error.userInfo.find(errnoKey);
    // Errors of another domain, or without the errno entry, give 0; atoi also gives 0 for text
    // that is not a number.
    if (error.domain != errorDomain || found == error.userInfo.end())
        return 0;
    return std::atoi(found->second.c_str());
}

// Whole encoded pieces, mark included; writeText drops the mark.
void CHCSVWriter::encode(std::string_view text, std::string& out) {
    // Cleared first, so a failed conversion leaves out empty.
    out.clear();
    if (!converter_) {
        out.assign(text);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    auto& units = converter_->units;
    // UTF-8 never needs more UTF-16 units than it has bytes, and invalid bytes become U+FFFD, one
    // unit for at least one byte; the extra unit leaves room for a terminator.
    units.resize(text.size() + 1);
    int32_t unitCount = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                         &unitCount, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    if (U_FAILURE(status))
        return;
    // Sized from ICU's worst-case macro with 4 bytes per character, plus 8 spare bytes.
    out.resize(static_cast<std::size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(unitCount, 4)) + 8);
    int32_t written = ucnv_fromUChars(converter_->converter, out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(units.data()), unitCount, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0);
}

void CHCSVWriter::writeBytes(const char* bytes, std::size_t length) {
    // Once any failure is recorded, every later write is skipped.
    if (length == 0 || error_)
        return;
    // After closeStream, stream_ is null, so a later write records this failure.
    if (!stream_) {
        fail("The CSV output is closed");
        return;
    }
    if (!stream_->write(bytes, length))
        fail(stream_->errorMessage());
}

void CHCSVWriter::writeText(std::string_view text) {
    if (!converter_) {
        writeBytes(text.data(), text.size());
        return;
    }
    encode(text, scratch_);
    // The min keeps an output shorter than the mark (empty text gives empty output) from
    // underflowing.
    std::size_t skip = std::min(markLength_, scratch_.size());
    writeBytes(scratch_.data() + skip, scratch_.size() - skip);
}

bool CHCSVWriter::needsQuotes(std::string_view text) const {
    // The importer also ends a line at VT, FF and the Unicode line breaks: those are quoted too.
    std::size_t length;
    // Text is quoted when the shared rule asks for it or when it holds any line break the importer
    // recognises.
    return foundation::fieldNeedsQuotes(text, delimiter_) ||
           findNewline(text, 0, &length) != std::string_view::npos;
}

void CHCSVWriter::writeField(const Field& field) {
    // A delimiter goes before every field of a line except the first; with a converter, its stored
    // bytes are written without their mark.
    if (fieldCount_ > 0) {
        if (converter_)
            writeBytes(delimiterBytes_.data() + std::min(markLength_, delimiterBytes_.size()),
                       delimiterBytes_.size() - std::min(markLength_, delimiterBytes_.size()));
        else
            writeBytes(delimiter_.data(), delimiter_.size());
    }
    const std::string& text = field.text();
    if (!needsQuotes(text)) {
        writeText(text);
        ++fieldCount_;
        return;
    }
    std::string quoted;
    foundation::appendQuotedField(quoted, text);
    writeText(quoted);
    ++fieldCount_;
}

void CHCSVWriter::finishLine() {
    // Always a single "\n", encoded like any other text, after which the next field starts a new
    // line.
    writeText("\n");
    fieldCount_ = 0;
}

template <typename Range> void CHCSVWriter::writeLine(const Range& fields) {
    // A line already begun with writeField is ended first, so these fields do not join it.
    if (fieldCount_ > 0)
        finishLine();
    for (const auto& field : fields)
        writeField(field);
    // An empty range still writes a line end, giving an empty line.
    finishLine();
}

void CHCSVWriter::writeLineOfFields(std::initializer_list<Field> fields) {
    writeLine(fields);
}
void CHCSVWriter::writeLineOfFields(const std::vector<Field>& fields) {
    writeLine(fields);
}
void CHCSVWriter::writeLineOfFields(const std::vector<std::string>& fields) {
    writeLine(fields);
}

void CHCSVWriter::writeComment(std::string_view comment) {
    if (fieldCount_ > 0)
        finishLine();
    std::size_t start = 0;
    for (;;) {
        std::size_t length = 0;
        // Each break ends one comment line, each line getting its own "#". Example: "a\r\nb" gives
        // "#a", "#" and "#b", because CR and LF are found as separate breaks.
        std::size_t end = findNewline(comment, start, &length);
        std::string line = "#";
        line.append(
            comment.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        line += '\n';
        writeText(line);
        if (end == std::string_view::npos)
            return;
        // Skips the whole break, 1 to 3 bytes.
        start = end + length;
    }
}

std::optional<ImportError> CHCSVWriter::closeStream() {
    // Closing happens once; a second call finds no stream and returns the same recorded error.
    if (stream_) {
        if (!stream_->close())
            fail(stream_->errorMessage());
        // Dropping the stream makes later writes fail with "closed" instead of reaching a closed
        // stream.
        stream_.reset();
    }
    return error_;
}

namespace {

// Collects the lines of a parse; an error drops them.
class Aggregator final : public CHCSVParserDelegate {
  public:
    bool parserDidBeginLine(CHCSVParser&, std::uint64_t) override {
        lines.emplace_back();
        return true;
    }
    bool parserDidReadField(CHCSVParser&, std::string_view field, std::int64_t) override {
        // Each field goes into the line opened by the last parserDidBeginLine.
        lines.back().emplace_back(field);
        return true;
    }
    bool parserDidFailWithError(CHCSVParser&, const ImportError&) override {
        failed = true;
        return true;
    }
    std::vector<std::vector<std::string>> lines;
    bool failed = false;
};

} // namespace

std::optional<std::vector<std::vector<std::string>>> CSVComponents(std::string_view text, unsigned options) {
    auto parser = CHCSVParser::withCSVString(text);
    // Option bits: 1 turns on backslash escapes, 2 field sanitising, 4 comments.
    parser->setRecognizesBackslashesAsEscapes(options & 1);
    parser->setSanitizesFields(options & 2);
    parser->setRecognizesComments(options & 4);
    Aggregator aggregator;
    parser->setDelegate(&aggregator);
    parser->parse();
    // Lines read before an error are dropped along with it.
    if (aggregator.failed)
        return std::nullopt;
    return std::move(aggregator.lines);
}

std::string CSVString(const std::vector<std::vector<std::string>>& lines) {
    std::string out;
    {
        // UTF-8 with a comma: there is no converter and no byte-order mark, so out receives the
        // text as given.
        CHCSVWriter writer(std::make_unique<StringOutputStream>(out), StringEncoding::UTF8, U',');
        for (const auto& line : lines)
            writer.writeLineOfFields(line);
    }
    return out;
}
