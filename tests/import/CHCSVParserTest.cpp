// The delimited-text reader: bytes in, callbacks out, for the grammar's edge cases, the limits and
// the failures; every case is also read one byte per chunk.
#include "CSVRecorder.h"

#include "platform/foundation/Log.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

// The error a quote inside an unquoted field gives when the delimiter is a comma; every expected
// error in these tables starts with "!", which is how the recorded events mark an error.
const std::string kStrayQuote = "!Unexpected delimiter. Expected ',' (0x2C), but got '\"' (0x22)";
const std::string kUnclosed = "!Unexpected end of input inside a quoted field.";

// One table row: the bytes fed in, the event string the recorder must end with, and the reader
// options, which default when a row leaves them out.
struct Case {
    const char* name;
    std::string input;
    std::string events;
    ParseOptions options = {};
};

// In the expected strings "[" and "]" bracket a record, "|" separates its fields, "." ends the
// document and "#" carries a comment line, so "a\n\n\nb" reading as "[a][b]." shows that blank
// lines are skipped.
const Case kCases[] = {
    {"two fields", "a,b", "[a|b]."},
    {"final line break opens no empty record", "a,b\n", "[a|b]."},
    {"final run of line breaks", "a,b\n\r\n\n", "[a|b]."},
    {"empty input is one empty field", "", "[]."},
    {"a lone line break is one empty field", "\n", "[]."},
    {"blank lines give no record", "a\n\n\nb", "[a][b]."},
    {"CR LF runs end one record", "a\r\n\r\nb\r\n", "[a][b]."},
    {"CR alone ends a record", "a\rb\r", "[a][b]."},
    {"vertical tab and form feed end a record", "a\vb\fc", "[a][b][c]."},
    {"U+0085 U+2028 U+2029 end a record",
     "a\xC2\x85"
     "b\xE2\x80\xA8"
     "c\xE2\x80\xA9"
     "d",
     "[a][b][c][d]."},
    {"a line of spaces is one empty field", "a\n   \nb", "[a][][b]."},
    {"leading blank line is an empty record", "\n\na", "[][a]."},
    {"empty fields", ",,", "[||]."},
    {"quoted empty field", "\"\",x", "[|x]."},
    {"doubled quote, sanitised", "\"x\"\"y\",z", "[x\"y|z]."},
    {"doubled quote, raw", "\"x\"\"y\",z", "[\"x\"\"y\"|z].", {.sanitize = false}},
    {"spaces trimmed", "  a  ,  b  ", "[a|b]."},
    {"spaces kept raw", "  a  ,  b  ", "[  a  |  b  ].", {.sanitize = false}},
    {"raw quoted field keeps its surroundings", " \"a\" ,b", "[ \"a\" |b].", {.sanitize = false}},
    {"inside quotes trimmed too", "\" a \"", "[a]."},
    {"quoted delimiter and line break", "\"a,b\nc\",d", "[a,b\nc|d]."},
    {"quoted CR LF", "\"a\r\nb\"\r\nc", "[a\r\nb][c]."},
    {"Unicode spaces trimmed",
     "\xC2\xA0"
     "a\xE3\x80\x80,b",
     "[a|b]."},
    {"other non-ASCII kept", "\xC2\xA9,\xE2\x82\xAC", "[\xC2\xA9|\xE2\x82\xAC]."},
    {"tab delimiter is never skipped", "\ta\t\tb", "[|a||b].", {.delimiter = U'\t'}},
    {"tab delimiter, spaces trimmed", " a \t b ", "[a|b].", {.delimiter = U'\t'}},
    {"semicolon delimiter", "a;b,c", "[a|b,c].", {.delimiter = U';'}},
    {"non-ASCII delimiter",
     "a\xC3\xA9"
     "b\xC3\xA9"
     "c",
     "[a|b|c].",
     {.delimiter = U'\u00E9'}},
    {"quote inside an unquoted field", "x\"y,z", "[x]" + kStrayQuote},
    {"quote at the end of an unquoted field", "a\"", "[a]" + kStrayQuote},
    {"text after a closing quote", "\"a\" b,c",
     "[a]!Unexpected delimiter. Expected ',' (0x2C), but got 'b' (0x62)"},
    {"error names a non-ASCII character",
     "\"a\"\xC3\xA9",
     "[a]!Unexpected delimiter. Expected ';' (0x3B), but got '\xC3\xA9' (0xE9)",
     {.delimiter = U';'}},
    {"rows before an error are kept", "a,b\nc,\"d\"e\nf",
     "[a|b][c|d]!Unexpected delimiter. Expected ',' (0x2C), "
     "but got 'e' (0x65)"},
    {"unclosed quote", "a,b\n\"cd", "[a|b]{}" + kUnclosed},
    {"unclosed quote after a field", "a,\"b", "[a]" + kUnclosed},
    {"unclosed quote after a doubled quote", "\"a\"\"", "{}" + kUnclosed},
    {"NUL characters dropped", "a\0b,\0c\0\n\0"s, "[ab|c]."},
    {"NUL inside quotes dropped", "\"a\0\",b"s, "[a|b]."},
    {"backslash escapes a delimiter", "a\\,b,c", "[a,b|c].", {.escapes = true}},
    {"backslash escapes a quote inside quotes", "\"a\\\"b\",c", "[a\"b|c].", {.escapes = true}},
    {"backslash escapes a line break", "a\\\nb", "[a\nb].", {.escapes = true}},
    {"backslash at the end", "a\\", "[a].", {.escapes = true}},
    {"backslash is plain text without escapes", "a\\b", "[a\\b]."},
    {"backslash delimiter that escapes",
     "x\na\\b,c\\\\d",
     "[x][ab,c\\d].",
     {.delimiter = U'\\', .escapes = true}},
    {"backslash delimiter without escapes", "x\na\\b,c", "[x][a|b,c].", {.delimiter = U'\\'}},
    {"raw escapes kept", "a\\,b", "[a\\,b].", {.sanitize = false, .escapes = true}},
    {"comments", "#c1\na,b\n#c2\nc", "#c1[a|b]#c2[c].", {.comments = true}},
    {"comment after the last record", "a\n#c\n", "[a]#c.", {.comments = true}},
    {"comment only", "#c", "#c[].", {.comments = true}},
    {"hash is text without comments", "#c,d", "[#c|d]."},
    {"hash inside a record is text", "a,#b", "[a|#b].", {.comments = true}},
    {"byte-order mark dropped",
     "\xEF\xBB\xBF"
     "a,b",
     "[a|b]."},
};

// Each row is read twice, once as given and once with trickle set to one byte per read. CR LF
// pairs, multi-byte characters, doubled quotes and escapes can then fall across reads and must
// still give the same events.
TEST(CHCSVParser, CasesGiveTheirEvents) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseToEvents(c.input, c.options), c.events);
        // Taken as a copy so the shared table stays const.
        ParseOptions trickled = c.options;
        trickled.trickle = 1;
        EXPECT_EQ(parseToEvents(c.input, trickled), c.events) << "one byte per read";
    }
}

// A document long enough that records follow one another inside the reader's buffer, with the kinds
// of fields that leave its fast road, and the events it must give.
struct LongDocument {
    // The generated input bytes.
    std::string text;
    // The events a correct reader gives for text, built alongside it.
    std::string events;
    // Field count of each record in order; the cancel test uses it to find each record's last
    // field.
    std::vector<std::size_t> fieldsPerRecord;
};

// Builds 400 records of one to nine fields, each picked from kinds and joined by commas, with one
// of breaks after every record, the last one included.
LongDocument longDocument() {
    struct Field {
        const char* text;
        const char* value;
    };
    // Each pair holds the raw text written into the document and the value it must read back as: a
    // quoted delimiter, doubled quotes, padding and a trailing no-break space that are trimmed,
    // non-ASCII text, and a field longer than 64 bytes.
    const Field kinds[] = {
        {"plain", "plain"},
        {"", ""},
        {"\"a,b\"", "a,b"},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"  padded ", "padded"},
        {"Chlo\xC3\xA9", "Chlo\xC3\xA9"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"x\xC2\xA0", "x"},
        {"2026-01-31", "2026-01-31"},
        {"a somewhat longer text that spans more than one block of sixty-four bytes in the buffer",
         "a somewhat longer text that spans more than one block of sixty-four bytes in the buffer"},
    };
    // Plain "\n" is listed three times so it comes up most often. "\n\n" adds a blank line, which
    // gives no record, so the expected events do not change.
    const char* breaks[] = {"\n", "\n", "\n", "\r\n", "\n\n"};
    LongDocument d;
    // A fixed seed, so the same document is built on every run and a failure can be reproduced.
    unsigned state = 7;
    auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        // Takes the higher bits of the linear congruential state and reduces them to 0 .. range-1;
        // next(9) gives 0..8, so count runs from 1 to 9.
        return (state >> 16) % range;
    };
    for (int r = 0; r < 400; ++r) {
        std::size_t count = 1 + next(9);
        d.events += "[";
        for (std::size_t f = 0; f < count; ++f) {
            // A record of one empty field would be a blank line, which gives no record.
            const Field& field = kinds[count == 1 ? 0 : next(10)];
            // A comma goes before every field but the first, so a record of three fields gets two
            // commas and two "|" separators.
            if (f) {
                d.text += ",";
                d.events += "|";
            }
            d.text += field.text;
            d.events += field.value;
        }
        d.events += "]";
        d.fieldsPerRecord.push_back(count);
        // A break also follows the last record; the case table shows that a final break opens no
        // empty record.
        d.text += breaks[next(5)];
    }
    d.events += ".";
    return d;
}

// The long document must read the same whether it arrives all at once or in chunks of 1 byte, just
// under, at or just over 64 bytes, or 1000 bytes.
TEST(CHCSVParser, LongDocumentReadsTheSameInAnyChunking) {
    const LongDocument d = longDocument();
    for (std::size_t trickle : {0, 1, 63, 64, 65, 1000}) {
        SCOPED_TRACE(trickle);
        EXPECT_EQ(parseToEvents(d.text, {.trickle = trickle}), d.events);
    }
}

TEST(CHCSVParser, CancelInAnyCallbackOfALongDocument) {
    // Cancels in the chosen callback of the chosen record; the records before it (and the record
    // itself when cancelled at its end) are all that is delivered.
    enum class At { beginLine, field, endLine };
    // Records events as CSVRecorder does and cancels as soon as the chosen callback fires. Any
    // callback that arrives after the cancel writes a marker into the output, so the comparison
    // fails.
    class Cancelling final : public CSVRecorder {
      public:
        Cancelling(At at, std::uint64_t record, std::int64_t field)
            : at_(at), record_(record), field_(field) {}
        bool parserDidBeginLine(CHCSVParser& parser, std::uint64_t n) override {
            // Checked before this callback's own event is recorded, so a late call shows up in the
            // output.
            noteLate();
            // The event is recorded before cancelling, because the callback that cancels still
            // runs to its end.
            CSVRecorder::parserDidBeginLine(parser, n);
            cancelIf(parser, at_ == At::beginLine && n == record_);
            // Always returns true, so the stop comes only from cancelParsing and never from the
            // return value.
            return true;
        }
        bool parserDidReadField(CHCSVParser& parser, std::string_view field, std::int64_t index) override {
            noteLate();
            CSVRecorder::parserDidReadField(parser, field, index);
            // For field events the current record is taken from the recorder's records counter,
            // since this callback gets only the field index.
            cancelIf(parser, at_ == At::field && records == record_ && index == field_);
            return true;
        }
        bool parserDidEndLine(CHCSVParser& parser, std::uint64_t n) override {
            noteLate();
            CSVRecorder::parserDidEndLine(parser, n);
            cancelIf(parser, at_ == At::endLine && n == record_);
            return true;
        }

      private:
        void noteLate() {
            if (cancelled_)
                out += "<callback after cancel>";
        }
        // Calls cancelParsing and sets the flag that makes every later callback show up as late.
        void cancelIf(CHCSVParser& parser, bool now) {
            if (!now)
                return;
            parser.cancelParsing();
            cancelled_ = true;
        }
        At at_;
        std::uint64_t record_;
        std::int64_t field_;
        bool cancelled_ = false;
    };
    const LongDocument d = longDocument();
    // Where record r's events end in the full list.
    std::vector<std::size_t> recordEnds{0};
    // Each "][" marks a record boundary, and ++at points just past the "]", which is also where
    // the next search starts. For "[a][b]." this pushes 3, the final push adds 6, and recordEnds
    // becomes {0, 3, 6}.
    for (std::size_t at = 0; (at = d.events.find("][", at)) != std::string::npos;)
        recordEnds.push_back(++at);
    // The last record ends just before the trailing ".".
    recordEnds.push_back(d.events.size() - 1);
    // The expected output keeps the first records records and then ".", because a cancelled parse
    // still ends the document; eventsThrough(0) is just ".".
    auto eventsThrough = [&](std::size_t records) { return d.events.substr(0, recordEnds[records]) + "."; };
    // Every record: which ones end on the reader's fast road depends on the text around them.
    for (std::uint64_t record = 1; record <= d.fieldsPerRecord.size(); ++record) {
        // Records are numbered from 1, matching the line numbers the callbacks receive.
        const std::size_t fields = d.fieldsPerRecord[record - 1];
        struct Case {
            At at;
            std::int64_t field;
            std::size_t delivered;
        };
        // Cancelling at the start of a line, at its first field or at its last field leaves only
        // the earlier records. Cancelling at the end of the line keeps the record itself.
        const Case cases[] = {
            {At::beginLine, 0, record - 1},
            {At::field, 0, record - 1},
            {At::field, static_cast<std::int64_t>(fields - 1), record - 1},
            {At::endLine, 0, record},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "record " << record << ", case " << static_cast<int>(c.at)
                                            << ", field " << c.field);
            Cancelling recorder(c.at, record, c.field);
            // Run with default options: whole reads and comma delimiter.
            EXPECT_EQ(parseToEvents(d.text, {}, &recorder), eventsThrough(c.delivered));
        }
    }
}

// A stray quote carries the syntax error code; an unclosed quote must carry code 1.
TEST(CHCSVParser, ErrorsCarryDomainAndCode) {
    CSVRecorder recorder;
    parseToEvents("a\"b", {}, &recorder);
    EXPECT_EQ(recorder.code, CHCSVParser::errorCodeSyntax);
    CSVRecorder unclosed;
    parseToEvents("\"a", {}, &unclosed);
    EXPECT_EQ(unclosed.code, 1);
}

// The limit counts characters, not bytes: limit two-byte characters pass, and one more character
// fails.
TEST(CHCSVParser, FieldLengthLimitCountsCharacters) {
    const std::size_t limit = CHCSVParser::maxFieldLength;
    struct LengthCase {
        const char* name;
        std::string input;
        std::string events;
    };
    // U+00E9 in UTF-8, two bytes per character, so manyE is twice limit bytes long but only limit
    // characters.
    const std::string e = "\xC3\xA9";
    std::string manyE;
    for (std::size_t i = 0; i < limit; ++i)
        manyE += e;
    // A doubled quote counts as one character, so limit-1 x's plus one quote sits exactly at the
    // limit. In "one over", the record "a" before the long field is still delivered.
    const LengthCase cases[] = {
        {"at the limit", std::string(limit, 'x') + ",y", "[" + std::string(limit, 'x') + "|y]."},
        {"one over", "a\n" + std::string(limit + 1, 'x') + ",y", "[a]{}!Field too long."},
        {"one over without line breaks, quoted", "\"" + std::string(limit + 1, 'x') + "\"",
         "{}!Field too long."},
        {"two-byte characters at the limit", manyE, "[" + manyE + "]."},
        {"two-byte characters one over", manyE + e + "\n", "{}!Field too long."},
        {"quoted with a doubled quote at the limit", "\"" + std::string(limit - 1, 'x') + "\"\"\"",
         "[" + std::string(limit - 1, 'x') + "\"]."},
        {"quoted with a doubled quote one over", "\"" + std::string(limit, 'x') + "\"\"\"",
         "{}!Field too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseToEvents(c.input), c.events);
    }
}

TEST(CHCSVParser, EndlessFieldStopsWithoutHoldingTheInput) {
    // 64 MB without a line break: the limit ends the parse long before that much is buffered.
    class Endless final : public InputStream {
      public:
        bool open() override { return true; }
        std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
            // Serving stops only after 64 MiB (64u << 20 bytes).
            if (served > (64u << 20))
                return 0;
            // Every byte is 'x', never a delimiter, quote or line break, so the whole stream would
            // be one ever-growing field.
            std::memset(buffer, 'x', capacity);
            served += capacity;
            return static_cast<std::ptrdiff_t>(capacity);
        }
        std::size_t served = 0;
    };
    auto stream = std::make_unique<Endless>();
    Endless* raw = stream.get();
    CHCSVParser parser(std::move(stream), nullptr, U',');
    CSVRecorder recorder;
    parser.setDelegate(&recorder);
    parser.parse();
    EXPECT_EQ(recorder.out, "{}!Field too long.");
    // Less than 4 MiB read shows that the parse stopped soon after the limit was hit instead of
    // draining the stream.
    EXPECT_LT(raw->served, 4u << 20);
}

TEST(CHCSVParser, CancelStopsAfterTheCurrentCallbackAndStillEndsTheDocument) {
    CSVRecorder recorder;
    // Cancels after the second line ends, so "c" and "d" never arrive, yet "." still closes the
    // document.
    recorder.cancelAfterLine = 2;
    EXPECT_EQ(parseToEvents("a\nb\nc\nd", {}, &recorder), "[a][b].");
    // A cancelled parse reports no error, even one that arose in the same record.
    CSVRecorder onError;
    onError.cancelAfterLine = 1;
    // The stray quote is in the first record itself, and its error is dropped because the parse
    // was cancelled.
    EXPECT_EQ(parseToEvents("a\"b\nc", {}, &onError), "[a].");
}

// The base delegate's field callback answers "not implemented". After that one answer the parser
// stops calling it, while the end-of-line callback is still called for every line.
TEST(CHCSVParser, DelegateWithoutCallbacksIsAskedOnce) {
    class Counting final : public CHCSVParserDelegate {
      public:
        bool parserDidReadField(CHCSVParser& p, std::string_view f, std::int64_t i) override {
            ++fields;
            return CHCSVParserDelegate::parserDidReadField(p, f, i); // "not implemented"
        }
        bool parserDidEndLine(CHCSVParser&, std::uint64_t) override {
            ++lines;
            return true;
        }
        int fields = 0;
        int lines = 0;
    };
    Counting delegate;
    auto parser = CHCSVParser::withCSVString("a,b\nc,d\ne");
    parser->setDelegate(&delegate);
    parser->parse();
    // Five fields in the input, but only one call.
    EXPECT_EQ(delegate.fields, 1);
    // Three lines: "a,b", "c,d" and "e".
    EXPECT_EQ(delegate.lines, 3);
}

TEST(CHCSVParser, NoDelegateIsFine) {
    // Without a delegate the parse still runs to the end of the input, unclosed quote included.
    auto parser = CHCSVParser::withCSVString("a,b\n\"c");
    parser->parse();
    // Six bytes, the whole of "a,b\n\"c".
    EXPECT_EQ(parser->totalBytesRead(), 6u);
}

TEST(CHCSVParser, ReadErrorIsReportedAfterTheRowsBeforeIt) {
    CSVRecorder recorder;
    // Serves "a,b\nc" and then fails to read.
    CHCSVParser parser(std::make_unique<FailingInputStream>("a,b\nc"), nullptr, U',');
    parser.setDelegate(&recorder);
    parser.parse();
    // The finished record is delivered before the read error; the partial "c" is not.
    EXPECT_EQ(recorder.out, "[a|b]{}!The file \"x.csv\" could not be read: I/O error");
    EXPECT_EQ(recorder.code, CHCSVParser::errorCodeUnreadable);
}

TEST(CHCSVParser, UnreadableFilesFailInsteadOfLookingEmpty) {
    // The folder name includes the process id, so runs in parallel do not share a folder.
    const auto folder = std::filesystem::temp_directory_path() / ("ovrida-csv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string missing = (folder / "no-such-file.csv").string();
    struct PathCase {
        std::string path;
        std::string fragment;
    };
    // One path that is missing and one that is a directory. Both must report unreadable rather
    // than parse as empty input, which per the case table would give "[].".
    for (const PathCase& c :
         {PathCase{missing, "no-such-file.csv"}, PathCase{folder.string(), folder.string()}}) {
        SCOPED_TRACE(c.path);
        auto parser = CHCSVParser::withContentsOfCSVFile(c.path);
        CSVRecorder recorder;
        parser->setDelegate(&recorder);
        parser->parse();
        EXPECT_EQ(recorder.code, CHCSVParser::errorCodeUnreadable);
        // No records are delivered from either path.
        EXPECT_EQ(recorder.records, 0u);
        EXPECT_NE(recorder.out.find(c.fragment), std::string::npos) << recorder.out;
        // No end-of-document event follows the failure.
        EXPECT_FALSE(recorder.ended);
    }
    std::filesystem::remove_all(folder);
}

TEST(CHCSVParser, InvalidDelimiterFallsBackToComma) {
    // A zero delimiter and a line-break delimiter both fall back to comma.
    EXPECT_EQ(parseToEvents("a,b", {.delimiter = 0}), "[a|b].");
    EXPECT_EQ(parseToEvents("a,b", {.delimiter = U'\n'}), "[a|b].");
}

} // namespace
