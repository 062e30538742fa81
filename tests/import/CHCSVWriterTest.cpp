// The delimited-text writer: bytes against hand-written files, encodings and their marks, failures
// kept for closing time, and text written then read back.
#include "CSVRecorder.h"

#include "import/CHCSVWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <random>
#include <unistd.h>

namespace {

// Reads in binary mode so line endings come back exactly as written. A file that cannot be opened
// gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process id in the name keeps test processes running side by side from sharing or deleting
// each other's files.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("ovrida-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Writes every quoting case through a writer that opens its own file, then compares the file byte
// for byte with the hand-written fixture.
TEST(CHCSVWriter, QuotingMatchesTheHandWrittenFile) {
    const std::string path = tempPath("quoting.csv");
    {
        // A file already there is replaced, not appended to.
        std::ofstream(path) << "old content that must go\n";
        CHCSVWriter writer(path);
        writer.writeLineOfFields({"a", "b"});
        // Each of these fields holds a delimiter, a line break or a quote. The fixture fixes how
        // each one is quoted.
        for (const char* field :
             {"plain", "with,comma", "line\nfeed", "carriage\rreturn", "crlf\r\nend", "say \"hi\""})
            writer.writeField(field);
        // An absent field and a field of only spaces end this line. Their written form is whatever
        // the fixture holds.
        writer.writeField(std::nullopt);
        writer.writeField("   ");
        writer.finishLine();
        writer.writeLineOfFields({"\u2028", "x", "\v", "é"});
        // Three default-constructed fields make a line of three empty fields.
        writer.writeLineOfFields({CHCSVWriter::Field(), CHCSVWriter::Field(), CHCSVWriter::Field()});
        // An empty line of fields followed by finishLine. The fixture records what, if anything,
        // this pair writes.
        writer.writeLineOfFields(std::vector<std::string>{});
        writer.finishLine();
        // Doubles, an int, a bool and a 64-bit integer all convert to Field here. The doubles take
        // the 15-digit form checked in the next test.
        writer.writeLineOfFields({0.1, 1.0 / 3, 1e21, 100.0, -0.0, 5, true, std::int64_t{-7}});
        // Left unfinished on purpose, so the comment must first end this line.
        writer.writeField("pending");
        writer.writeComment("comment line\nsecond");
        writer.writeLineOfFields({"tail"});
        // The inner scope then destroys the writer before the file is read back.
        EXPECT_EQ(writer.closeStream(), std::nullopt);
    }
    // A relative path, so the test must run from the repository root.
    const std::string expected = readFile("tests/fixtures/csv/writer/quoting.csv");
    std::string written = readFile(path);
    // The pending field ends its line before the comment.
    const std::string pendingLine = "pending\n";
    // Only the first occurrence is erased, so the fixture is the written text without that one
    // line.
    auto at = written.find(pendingLine);
    ASSERT_NE(at, std::string::npos);
    written.erase(at, pendingLine.size());
    EXPECT_EQ(written, expected);
    std::filesystem::remove(path);
}

// Numbers at 15 significant digits, as R's write.csv writes them: the last bits of the arithmetic go (R
// writes PlantGrowth's median of trt1 as 4.55 where the double is 4.550000000000001), whole numbers stay
// integers, and the smallest p-values keep their digits and read back as themselves.
TEST(CHCSVWriter, NumbersAtFifteenSignificantDigits) {
    // One double and the exact text the writer must give it.
    struct Case {
        double value;
        const char* text;
    };
    // Worked examples: 4.550000000000001 rounded to 15 significant digits is 4.55000000000000,
    // whose trailing zeros go, giving "4.55". 999999999999999 has 15 digits and stays plain, while
    // 1e15 needs 16 and switches to exponent form "1e+15". Exponents keep at least two digits, as
    // in "1e-07".
    const Case cases[] = {{0.1, "0.1"},
                          {2.5, "2.5"},
                          {4.550000000000001, "4.55"},
                          {5.154999999999999, "5.155"},
                          {0.30000000000000004, "0.3"},
                          {29.999999999999996, "30"},
                          {1e-7, "1e-07"},
                          {0.0001234, "0.0001234"},
                          {123456789012.0, "123456789012"},
                          {100000.0, "100000"},
                          {-0.0, "0"},
                          {999999999999999.0, "999999999999999"},
                          {1e15, "1e+15"},
                          {0.1234567890123456, "0.123456789012346"},
                          {-1.5e300, "-1.5e+300"},
                          {3.7089903643527536e-18, "3.70899036435275e-18"},
                          {2.2250738585072014e-308, "2.2250738585072e-308"},
                          {std::numeric_limits<double>::denorm_min(), "5e-324"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CHCSVWriter::Field(c.value).text(), c.text);
        // Rounding to 15 significant digits moves a value by at most 5e-15 of its size, hence this
        // tolerance. For denorm_min the tolerance underflows to zero, so this check already
        // demands the exact value.
        EXPECT_NEAR(std::strtod(CHCSVWriter::Field(c.value).text().c_str(), nullptr), c.value,
                    5e-15 * std::fabs(c.value));
    }
    // The smallest positive double, which stands for a p-value too small to compute, stays itself.
    EXPECT_EQ(
        std::strtod(CHCSVWriter::Field(std::numeric_limits<double>::denorm_min()).text().c_str(), nullptr),
        std::numeric_limits<double>::denorm_min());
}

TEST(CHCSVWriter, NotANumberAndInfinitiesReadTheSameWhateverTheirSign) {
    struct Case {
        double value;
        const char* text;
    };
    // Volatile makes the division happen at run time, so this NaN comes from arithmetic rather
    // than from std::nan.
    volatile double zero = 0;
    // A NaN with its sign bit set must still read "nan", while the two infinities keep their
    // signs.
    const Case cases[] = {{std::nan(""), "nan"},
                          {std::copysign(std::nan(""), -1.0), "nan"},
                          {zero / zero, "nan"},
                          {HUGE_VAL, "inf"},
                          {-HUGE_VAL, "-inf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CHCSVWriter::Field(c.value).text(), c.text);
    }
}

TEST(CHCSVWriter, EncodingsAndTheirMarks) {
    using namespace std::string_literals;
    struct Case {
        StringEncoding encoding;
        char32_t delimiter;
        std::string bytes;
    };
    // Each expected string is the whole output for the line "a","é" with that case's delimiter. It
    // has no quoting, and a single line-feed unit ends it. Only the plain UTF16 case writes a
    // mark. UTF-8 and the encodings that name their byte order write none. The s suffix keeps the
    // embedded NUL bytes, which would otherwise end the literal.
    const Case cases[] = {
        {StringEncoding::UTF8, U',', "a,\xC3\xA9\n"},
        // ICU's UTF-16 with a mark is in the platform's byte order.
        {StringEncoding::UTF16, U',',
         "\xFF\xFE"
         "a\0,\0\xE9\0\n\0"s},
        {StringEncoding::UTF16LittleEndian, U',', "a\0,\0\xE9\0\n\0"s},
        {StringEncoding::UTF32BigEndian, U';', "\0\0\0a\0\0\0;\0\0\0\xE9\0\0\0\n"s},
        {StringEncoding::MacOSRoman, U'\t', "a\t\x8E\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(encodingName(c.encoding));
        std::string out;
        // The writer fills out through the stream. closeStream comes before the comparison so
        // every byte has reached the string.
        CHCSVWriter writer(std::make_unique<StringOutputStream>(out), c.encoding, c.delimiter);
        writer.writeLineOfFields({"a", "é"});
        EXPECT_EQ(writer.closeStream(), std::nullopt);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(CHCSVWriter, FirstWriteFailureIsReportedWhenClosed) {
    // /dev/full takes the bytes into the stream's buffer and refuses them on the way to the disk.
    CHCSVWriter full("/dev/full");
    // Each write is accepted; the failure is only held until closing.
    for (int i = 0; i < 10000; ++i)
        full.writeLineOfFields({"row", i, 0.5});
    auto error = full.closeStream();
    ASSERT_TRUE(error.has_value());
    // The error carries the writer's domain and names the path that failed.
    EXPECT_EQ(error->domain, CHCSVWriter::errorDomain);
    EXPECT_NE(error->message.find("/dev/full"), std::string::npos) << error->message;
    // The held error is not cleared by reporting it: a second close returns the same value.
    EXPECT_EQ(full.closeStream(), error) << "closing again still reports it";

    const std::string missingFolder = tempPath("no-such-folder") + "/out.csv";
    // A file that cannot be opened does not stop the writes. The open failure comes out of
    // closeStream, naming the full path.
    CHCSVWriter nowhere(missingFolder);
    nowhere.writeLineOfFields({"a"});
    auto openError = nowhere.closeStream();
    ASSERT_TRUE(openError.has_value());
    EXPECT_NE(openError->message.find(missingFolder), std::string::npos) << openError->message;
}

TEST(CHCSVWriter, WrittenTextReadsBack) {
    // Fields without whitespace at their ends (the reader trims it) and lines that are not one empty
    // field (the reader skips blank lines).
    std::mt19937 random(20261210);
    const std::vector<std::string> pieces = {"a",    "Z",  "0", "é",  "한",  "😀",      ",", ";",  "\"", "\n",
                                             "\r\n", "\r", " ", "\t", "x y", "\u2028", "#", "\\", "''"};
    std::vector<std::vector<std::string>> lines;
    for (int l = 0; l < 300; ++l) {
        // Each line gets 1 to 6 fields, and each field 0 to 4 random pieces.
        std::vector<std::string> line(1 + random() % 6);
        for (auto& field : line) {
            std::size_t n = random() % 5;
            for (std::size_t k = 0; k < n; ++k)
                field += pieces[random() % pieces.size()];
            // Passes repeat until none trims, because one kind can hide another. For "\t x" the
            // space test fails first and "\t" is then removed, leaving " x", whose space only a
            // second pass strips.
            for (bool trimmed = true; trimmed;) {
                trimmed = false;
                for (const std::string ws : {" ", "\t", "\n", "\r", "\u2028"}) {
                    while (field.starts_with(ws)) {
                        field.erase(0, ws.size());
                        trimmed = true;
                    }
                    while (field.ends_with(ws)) {
                        field.erase(field.size() - ws.size());
                        trimmed = true;
                    }
                }
            }
        }
        // A line made of one empty field would read back as a blank line and be skipped, so it
        // gets text.
        if (line.size() == 1 && line[0].empty())
            line[0] = "single";
        lines.push_back(line);
    }
    const std::string text = CSVString(lines);
    auto back = CSVComponents(text, 2);
    ASSERT_TRUE(back.has_value());
    // Sizes are compared first so the loop below can index both safely.
    ASSERT_EQ(back->size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ((*back)[i], lines[i]) << "line " << i << " of\n" << text;

    // The same through a file, in UTF-16 with a mark, read back with the encoding detected.
    const std::string path = tempPath("roundtrip.csv");
    {
        // Plain UTF16 writes its mark and the platform byte order, as the previous test shows,
        // with ';' between fields.
        CHCSVWriter writer(std::make_unique<FileOutputStream>(path), StringEncoding::UTF16, U';');
        for (const auto& line : lines)
            writer.writeLineOfFields(line);
        ASSERT_EQ(writer.closeStream(), std::nullopt);
    }
    StringEncoding detected = StringEncoding::Unknown;
    CHCSVParser parser(std::make_unique<FileInputStream>(path), &detected, U';');
    parser.setSanitizesFields(true);
    class Collect final : public CHCSVParserDelegate {
      public:
        // Each new line opens a record, and each field is appended to the latest one.
        bool parserDidBeginLine(CHCSVParser&, std::uint64_t) override {
            lines.emplace_back();
            return true;
        }
        bool parserDidReadField(CHCSVParser&, std::string_view f, std::int64_t) override {
            lines.back().emplace_back(f);
            return true;
        }
        std::vector<std::vector<std::string>> lines;
    } collect;
    parser.setDelegate(&collect);
    parser.parse();
    // The mark written by plain UTF16 is detected as the little-endian encoding, not as plain
    // UTF16.
    EXPECT_EQ(detected, StringEncoding::UTF16LittleEndian);
    EXPECT_EQ(collect.lines, lines);
    std::filesystem::remove(path);
}

} // namespace
