// The "xlsx" reader: workbooks from independent writers against what openpyxl read from them, and
// hand-built packages that each carry one oddity or one fault.
#include "import/QVXLSXParser.h"

#include "import/SSZipArchive.h"
#include "import/SerialDate.h"
#include "platform/foundation/DateFormatter.h"
#include "tests/import/JsonFixture.h"
#include "tests/import/XlsxPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The files under a folder by their paths inside it, in order.
std::vector<std::string> filesIn(const fs::path& folder) {
    // Gathered relative to the folder and sorted, so the lists compare against fixed expectations
    // whatever order the file system lists entries in.
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads never throw: a folder that is missing or already removed yields
    // whatever was gathered before the error, usually nothing.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_directory())
            files.push_back(fs::relative(it->path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Records every callback; reads the first sheet (or a chosen one) from the inspection callback.
class Reader final : public QVXLSXParserDelegate {
  public:
    std::optional<std::string> sheetToRead = std::string(); // "" the first sheet; nullopt none
    std::vector<XLSXSheet> sheets;
    bool inspected = false;
    std::vector<std::vector<std::string>> lines;
    // One (n, consecutive) pair per delivered line, index-aligned with lines.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> numbers;
    bool completed = false;
    std::optional<ImportError> error;
    // Zero never cancels; otherwise the parser is cancelled from inside the callback that delivers
    // that many lines.
    std::uint64_t cancelAfter = 0;
    std::string folderSeen;
    std::vector<std::string> filesAtInspection; // what the private folder holds then
    // Taken before the first line is stored, so it shows what had been unpacked when the first row
    // arrived.
    std::vector<std::string> filesAtFirstLine;

    // With sheetToRead set, the sheet is requested from inside this callback, so the whole reading
    // happens within initWithXLSXFile; an empty id means the first sheet found.
    void parserDidInspectDocument(QVXLSXParser& parser, const std::string&,
                                  const std::vector<XLSXSheet>& found) override {
        inspected = true;
        sheets = found;
        folderSeen = parser.pathExtract();
        filesAtInspection = filesIn(folderSeen);
        if (sheetToRead)
            parser.parseSheet(sheetToRead->empty() ? found.front().relationshipId : *sheetToRead);
    }
    void parserDidCompleteLine(QVXLSXParser& parser, const std::vector<std::string>& line, std::uint64_t n,
                               std::uint64_t consecutive) override {
        if (lines.empty())
            filesAtFirstLine = filesIn(parser.pathExtract());
        lines.push_back(line);
        numbers.emplace_back(n, consecutive);
        // After the cancel, CancellingEndsTheDocumentNormally expects the completion callback and
        // no error.
        if (cancelAfter && lines.size() == cancelAfter)
            parser.cancelParsing();
    }
    void parserDidCompleteDocument(QVXLSXParser&, const std::string&) override {
        // Completion and failure are each expected at most once and never together; a second
        // ending of either kind fails here.
        EXPECT_FALSE(completed || error);
        completed = true;
    }
    void parserDidFailWithError(QVXLSXParser&, const ImportError& e) override {
        EXPECT_FALSE(completed || error);
        error = e;
    }
};

// A fresh private directory per test, removed with everything in it when the object goes out of
// scope.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, which needs the writable buffer that
        // std::string::data gives since C++17.
        std::string pattern = (fs::temp_directory_path() / "ovrida-xlsx-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The text the reader is expected to give for a date: timegm reads the fields as UTC and the
// formatter is given "UTC" too, so the local time zone cannot move the day; the time of day
// appears only when withTime is set.
std::string dayText(int y, int m, int d, int hh = 0, int mm = 0, bool withTime = false) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = hh;
    t.tm_min = mm;
    const double seconds = static_cast<double>(timegm(&t));
    const char* skeleton = withTime ? "MM/dd/yyyy HH:mm" : "MM/dd/yyyy";
    return foundation::DateFormatter::fromTemplate(skeleton, {}, "UTC").format(seconds);
}

// The text the reader should give for one cell that openpyxl read.
std::string expectedText(const testjson::Value& v) {
    // Numbers map to a marker that is never compared, since the fixture test compares numbers by
    // value before calling this; an object is either an error literal or a date.
    switch (v.kind) {
    case testjson::Value::Null:
        return "";
    case testjson::Value::Bool:
        return v.b ? "1" : "0";
    case testjson::Value::String:
        return v.s;
    case testjson::Value::Number:
        return "#number";
    case testjson::Value::Object: {
        if (v.o.count("error"))
            return v["error"].s;
        int y, mo, d, h, mi, s;
        // Seconds are read but not shown: the time is expected only when the hour or minute is
        // nonzero, so a midnight date-time is expected as the bare day.
        std::sscanf(v["date"].s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        return dayText(y, mo, d, h, mi, h != 0 || mi != 0);
    }
    default:
        return "?";
    }
}

// Style indices used by the worksheet cases: 0 and 1 use built-in format 14, 2 the custom
// "m/d/yyyy;@", 3 the custom "0.000", 4 built-in 22; the cases expect 1, 2 and 4 to read as dates,
// 3 as plain text, and 0 never as a date despite sharing 1's format.
const char* kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="m/d/yyyy;@"/><numFmt numFmtId="165" formatCode="0.000"/></numFmts>)"
    R"(<cellXfs count="5"><xf numFmtId="14"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/></cellXfs>)"
    R"(</styleSheet>)";
// Index 0 is "zero"; index 1 joins its two runs into "runs " with the preserved trailing space and
// leaves out the phonetic "PH"; any other index is out of range.
const char* kShared =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>zero</t></si><si><r><t>ru</t></r><r><t xml:space="preserve">ns </t></r><rPh><t>PH</t></rPh></si></sst>)";

using xlsxpackage::Parts;
using xlsxpackage::sheetXml;

// Adds the styles and shared strings above to the package that xlsxpackage::oneSheet builds around
// the given worksheet.
Parts basicParts(const std::string& sheet) {
    Parts parts = xlsxpackage::oneSheet(sheet);
    parts["xl/styles.xml"] = kStyles;
    parts["xl/sharedStrings.xml"] = kShared;
    return parts;
}

std::string writePackage(const fs::path& file, const Parts& parts) {
    return xlsxpackage::writePackage(file.string(), parts);
}

// Everything the tests inspect has happened by the time initWithXLSXFile returns; the parser is
// dropped on return, which the tests tie to the removal of its private folder.
Reader readFile(const std::string& path, std::optional<std::string> sheet = std::string()) {
    Reader reader;
    reader.sheetToRead = std::move(sheet);
    auto parser = QVXLSXParser::initWithXLSXFile(path, &reader);
    return reader;
}

class XLSXFixtures : public ::testing::TestWithParam<const char*> {};

// Sheet names are compared in order, then row count, then each row's width, then every cell, so a
// width mismatch stops before cells are indexed.
TEST_P(XLSXFixtures, CellsAsOpenpyxlReadThem) {
    const std::string base = std::string("tests/fixtures/xlsx/") + GetParam();
    const testjson::Value want = testjson::readFile(base + ".json");
    Reader reader = readFile(base + ".xlsx");
    // The message is streamed only when the assertion fails, that is when error is set, so
    // dereferencing it there is sound.
    ASSERT_FALSE(reader.error) << reader.error->description() << " " << reader.error->userInfo["reason"];
    ASSERT_TRUE(reader.completed);
    ASSERT_EQ(reader.sheets.size(), want["sheets"].a.size());
    for (std::size_t i = 0; i < reader.sheets.size(); ++i)
        EXPECT_EQ(reader.sheets[i].name, want["sheets"][i].s);
    ASSERT_EQ(reader.lines.size(), want["rows"].a.size());
    for (std::size_t r = 0; r < reader.lines.size(); ++r) {
        const auto& row = want["rows"][r];
        ASSERT_EQ(reader.lines[r].size(), row.a.size()) << "row " << r + 1;
        for (std::size_t c = 0; c < row.a.size(); ++c) {
            const std::string got = reader.lines[r][c];
            // Numeric cells are parsed back and compared by value, so only the value the reader
            // wrote counts, not its spelling.
            if (row[c].kind == testjson::Value::Number) {
                const auto number = workbook::SerialDateWriter::number(got);
                ASSERT_TRUE(number) << got;
                EXPECT_DOUBLE_EQ(*number, row[c].n) << "row " << r + 1 << " col " << c + 1;
            } else {
                EXPECT_EQ(got, expectedText(row[c])) << "row " << r + 1 << " col " << c + 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, XLSXFixtures,
                         ::testing::Values("openpyxl_basic", "openpyxl_1904", "xlsxwriter_basic",
                                           "xlsxwriter_constant_memory", "lo_formulas", "gnumeric_basic",
                                           "openpyxl_dates_formulas"));

TEST(XLSXReader, FixtureDetailsBeyondTheJson) {
    // The custom "0.000" cell is its number and the error cell its literal.
    Reader reader = readFile("tests/fixtures/xlsx/openpyxl_basic.xlsx");
    ASSERT_TRUE(reader.completed);
    // Row 3, column G: the cell in the custom "0.000" style comes out as its bare serial, not
    // reformatted.
    EXPECT_EQ(reader.lines[2][6], "43831");
    EXPECT_EQ(reader.lines[3][6], "#N/A");
    EXPECT_EQ(reader.sheets[0].num, 1);
    EXPECT_EQ(reader.sheets[1].relationshipId, "rId2");
    // The private folder is gone once the sheet has been read.
    EXPECT_FALSE(reader.folderSeen.empty());
    EXPECT_FALSE(fs::exists(reader.folderSeen));
}

TEST(XLSXReader, InspectionOnlyRemovesItsFolderWithTheParser) {
    Reader reader;
    // nullopt: the inspection callback asks for no sheet, so the parser stays open with its folder
    // still present.
    reader.sheetToRead.reset();
    {
        auto parser = QVXLSXParser::initWithXLSXFile("tests/fixtures/xlsx/xlsxwriter_basic.xlsx", &reader);
        ASSERT_TRUE(reader.inspected);
        EXPECT_TRUE(fs::exists(reader.folderSeen));
        EXPECT_EQ(reader.sheets.size(), 2u);
        EXPECT_TRUE(reader.lines.empty());
        // A second sheet read after the inspection callback returned.
        parser->parseSheetNumber(2);
        EXPECT_TRUE(reader.completed);
        ASSERT_EQ(reader.lines.size(), 1u);
        EXPECT_EQ(reader.lines[0], std::vector<std::string>{"other"});
    }
    // The folder goes only when the parser's scope ends.
    EXPECT_FALSE(fs::exists(reader.folderSeen));
}

struct SheetCase {
    const char* name;
    std::string sheet;
    std::vector<std::vector<std::string>> lines;
    // Empty leaves row numbers unchecked; otherwise each line's n is compared and its consecutive
    // count must be 1, 2, 3 in order.
    std::vector<std::uint64_t> rowNumbers = {};
};

TEST(XLSXReader, WorksheetCases) {
    const std::string day = dayText(2020, 1, 1);
    const std::string noon = dayText(2020, 1, 1, 12, 0, true);
    // Worked example for the first case: the dimension B2:D9 makes three columns B to D, so A2 and
    // F2 are dropped, C2 lands in the middle and D4 last, with row numbers 2 and 4 taken from r
    // and consecutive counts 1 and 2.
    const std::vector<SheetCase> cases = {
        {"dimension B2:D9 is trusted",
         sheetXml(R"(<row r="2"><c r="A2"><v>1</v></c><c r="C2"><v>2</v></c><c r="F2"><v>3</v></c></row>)"
                  R"(<row r="4"><c r="D4"><v>4</v></c></row>)",
                  R"(<dimension ref="B2:D9"/>)"),
         {{"", "2", ""}, {"", "", "4"}},
         {2, 4}},
        {"one-cell dimension counts as absent: the first row decides",
         sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c><c r="C1"><v>3</v></c></row>)"
                  R"(<row r="2"><c r="B2"><v>5</v></c><c r="E2"><v>9</v></c></row>)",
                  R"(<dimension ref="A1"/>)"),
         {{"1", "", "3"}, {"", "5", ""}}},
        {"cells without r are the next column, rows without r the next row",
         sheetXml(
             R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c r="B7"><v>3</v></c><c><v>4</v></c></row>)"
             R"(<row><c><v>5</v></c></row>)"),
         {{"1", "2"}, {"", "3"}, {"5", ""}},
         {1, 2, 3}},
        {"columns beyond ZZ convert numerically",
         sheetXml(R"(<row r="1"><c r="AAA1"><v>1</v></c></row><row r="2"><c r="ZZ2"><v>2</v></c></row>)"),
         {[] {
              std::vector<std::string> l(703);
              l[702] = "1";
              return l;
          }(),
          [] {
              std::vector<std::string> l(703);
              l[701] = "2";
              return l;
          }()}},
        {"shared strings, runs joined, phonetic runs skipped, index out of range",
         sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                  R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>-1</v></c></row>)"),
         {{"zero", "runs ", "parse error", "parse error"}}},
        {"inline strings, booleans, errors, formula strings",
         sheetXml(
             R"(<row r="1"><c r="A1" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r><rPh><t>x</t></rPh></is></c>)"
             R"(<c r="B1" t="b"><v>1</v></c><c r="C1" t="b"><v>0</v></c><c r="D1" t="e"><v>#DIV/0!</v></c>)"
             R"(<c r="E1" t="str"><f>A1</f><v>inline</v></c></row>)"),
         {{"inline", "1", "0", "#DIV/0!", "inline"}}},
        {"dates: only numeric cells in a date style, style 0 never, out-of-range serials keep their text",
         sheetXml(
             R"(<row r="1"><c r="A1" s="1"><v>43831</v></c><c r="B1" s="4" t="n"><v>43831.5</v></c>)"
             R"(<c r="C1" s="2"><v>43831</v></c><c r="D1" s="3"><v>43831</v></c><c r="E1" s="0"><v>43831</v></c>)"
             R"(<c r="F1" s="1" t="s"><v>0</v></c><c r="G1" s="1" t="str"><v>43831</v></c>)"
             R"(<c r="H1" s="1"><v>1e300</v></c><c r="I1" s="99"><v>43831</v></c><c r="J1" s="1"><v>abc</v></c></row>)"),
         {{day, noon, day, "43831", "43831", "zero", "43831", "1e300", "43831", "abc"}}},
        {"dates: each serial its own day, when serials repeat and when they are far apart",
         sheetXml(R"(<row r="1"><c r="A1" s="1"><v>43831</v></c><c r="B1" s="1"><v>44343</v></c>)"
                  R"(<c r="C1" s="1"><v>43831</v></c><c r="D1" s="1"><v>9999999</v></c></row>)"
                  R"(<row r="2"><c r="A2" s="1"><v>44343</v></c><c r="B2" s="1"><v> 43831</v></c>)"
                  R"(<c r="C2" s="1"><v>9999999</v></c><c r="D2" s="1"><v>44343</v></c></row>)"),
         {{day, dayText(2021, 5, 27), day, "9999999"},
          {dayText(2021, 5, 27), day, "9999999", dayText(2021, 5, 27)}}},
        {"a later cell of a column replaces an earlier one, one without a value leaves it (first row "
         "gathered)",
         sheetXml(
             R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>2</v></c><c r="B1"><v>3</v></c><c r="B1"/></row>)"
             R"(<row r="2"><c r="A2"><v>4</v></c><c r="A2" t="s"><v>0</v></c><c r="B2" s="1"><v>43831</v></c>)"
             R"(<c r="B2"><f>A1</f></c></row>)"),
         {{"2", "3"}, {"zero", day}}},
        {"a later cell of a column replaces an earlier one, one without a value leaves it (columns from the "
         "dimension)",
         sheetXml(
             R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>2</v></c><c r="B1"><v>3</v></c><c r="B1"/></row>)"
             R"(<row r="2"><c r="A2"><v>4</v></c><c r="A2" t="s"><v>0</v></c><c r="B2" s="1"><v>43831</v></c>)"
             R"(<c r="B2"><f>A1</f></c></row>)",
             R"(<dimension ref="A1:B2"/>)"),
         {{"2", "3"}, {"zero", day}}},
        {"a row started inside a cell ends that row: the cell's value is not delivered",
         sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)"
                  R"(<row r="2"><c r="A2"><row r="3"><v>5</v></row></c><c r="B2"><v>6</v></c></row>)"
                  R"(<row r="4"><c r="A4"><v>7</v><row r="5"/></c><c r="B4"><v>8</v></c></row>)"),
         {{"1", "2"}, {"", ""}, {"", ""}}},
        {"an inline string cell takes its inline text, a value inside its text cuts that text",
         sheetXml(
             R"(<row r="1"><c r="A1" t="inlineStr"><v>9</v></c><c r="B1" t="inlineStr"><is><t>a<v>x</v>b</t></is></c>)"
             R"(</row><row r="2"><c r="A2" t="inlineStr"><is><t>in</t></is><v>1</v></c>)"
             R"(<c r="B2"><v>12345678901234567890</v></c></row>)",
             R"(<dimension ref="A1:B2"/>)"),
         {{"", "b"}, {"in", "12345678901234567890"}}},
        {"an empty worksheet is an empty sheet", sheetXml(""), {}},
        {"elements of other namespaces are not cells",
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:o="urn:other">)"
         R"(<sheetData><row r="1"><c r="A1"><v>1</v></c><o:c r="B1"><o:v>2</o:v></o:c></row></sheetData></worksheet>)",
         {{"1"}}},
    };
    // Each case rewrites the same file; this is sound because each reading is over, its parser
    // gone, before the next write.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writePackage(dir.path / "case.xlsx", basicParts(c.sheet));
        Reader reader = readFile(path);
        ASSERT_FALSE(reader.error) << reader.error->userInfo["reason"];
        EXPECT_TRUE(reader.completed);
        EXPECT_EQ(reader.lines, c.lines);
        // Bounded by both sizes so a missing line shows up in the lines comparison above rather
        // than as an out-of-range index.
        for (std::size_t i = 0; i < c.rowNumbers.size() && i < reader.numbers.size(); ++i) {
            EXPECT_EQ(reader.numbers[i].first, c.rowNumbers[i]);
            EXPECT_EQ(reader.numbers[i].second, i + 1);
        }
    }
}

TEST(XLSXReader, PackageVariants) {
    // A shared string reference and a plain number, read the same way by every variant whose
    // shared strings exist.
    const std::string row = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>7</v></c></row>)";
    TempDir dir;
    struct Case {
        const char* name;
        Parts parts;
        std::vector<std::vector<std::string>> lines;
    };
    // Without the shared strings part, the reference reads as "parse error" while the document
    // still completes.
    Parts noShared = basicParts(sheetXml(row));
    noShared.erase("xl/sharedStrings.xml");
    // A target starting with "/" is taken from the package root, and "./" and "x/.." fold away to
    // data/one.xml.
    Parts absolute = basicParts(sheetXml(row));
    absolute.erase("xl/worksheets/sheet1.xml");
    absolute["data/one.xml"] = sheetXml(row);
    absolute["xl/_rels/workbook.xml.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/data/./x/../one.xml"/>)"
        R"(</Relationships>)";
    // The Strict namespaces everywhere, with the 1904 date system and style 1 on built-in format
    // 14, so B1 should read as a date.
    Parts strict = basicParts("");
    strict["xl/_rels/workbook.xml.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(</Relationships>)";
    strict["xl/workbook.xml"] =
        R"(<workbook xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main" xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships">)"
        R"(<workbookPr date1904="true"/><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    strict["xl/sharedStrings.xml"] =
        R"(<sst xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><si><t>zero</t></si></sst>)";
    strict["xl/styles.xml"] = R"(<styleSheet xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main">)"
                              R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    strict["xl/worksheets/sheet1.xml"] =
        R"(<worksheet xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><sheetData>)"
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>43831</v></c></row></sheetData></worksheet>)";
    // The main namespace under an x: prefix; cells are expected to be found by namespace, not by
    // prefix.
    Parts prefixed = basicParts(
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
        R"(<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)");
    // The workbook and its relationships name the sheet "sheetA", so nothing may rely on the rIdN
    // pattern.
    Parts otherIds = basicParts(sheetXml(row));
    otherIds["xl/_rels/workbook.xml.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="sheetA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(</Relationships>)";
    otherIds["xl/workbook.xml"] =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="S" sheetId="1" r:id="sheetA"/></sheets></workbook>)";

    const std::vector<Case> cases = {
        {"no shared strings", noShared, {{"parse error", "7"}}},
        {"absolute target from the package root", absolute, {{"zero", "7"}}},
        // 1904 system: serial 43831 is 2024-01-02.
        {"strict types and namespaces", strict, {{"zero", dayText(2024, 1, 2)}}},
        {"prefixed spreadsheet namespace", prefixed, {{"zero", "7"}}},
        {"relationship ids not of the form rIdN", otherIds, {{"zero", "7"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader = readFile(writePackage(dir.path / "v.xlsx", c.parts));
        ASSERT_FALSE(reader.error) << reader.error->userInfo["reason"];
        EXPECT_TRUE(reader.completed);
        EXPECT_EQ(reader.lines, c.lines);
    }
}

// The two file-system cases expect code 4 and every fault of package or content code 2; inspected
// tells whether the sheet list had been delivered before the fault.
TEST(XLSXReader, EveryFailureEndsWithACode) {
    TempDir dir;
    const std::string row = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    const std::string good = writePackage(dir.path / "good.xlsx", basicParts(sheetXml(row)));
    // The good package's bytes, from which the truncated and the damaged copies are made.
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream is flushed and closed at the end of its full expression, before the
    // path is handed to the reader.
    auto writeBytes = [&](const char* name, const std::string& data) {
        std::ofstream(dir.path / name, std::ios::binary) << data;
        return (dir.path / name).string();
    };
    auto without = [&](const char* part) {
        Parts p = basicParts(sheetXml(row));
        p.erase(part);
        return p;
    };
    Parts escaping = basicParts(sheetXml(row));
    escaping["xl/_rels/workbook.xml.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="../../../etc/passwd"/>)"
        R"(</Relationships>)";
    // A document type declaration with an internal entity ahead of the worksheet; it is expected
    // to fail only when the sheet is read, after inspection.
    Parts doctype = basicParts(R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]>)" + sheetXml(row));
    // Row 2 never closes, so row 1 is delivered and the XML fault comes after it.
    Parts badXml = basicParts(sheetXml(row + "<row r=\"2\"><c r=\"A2\"><v>2</v></c>"));
    Parts noSheets = basicParts(sheetXml(row));
    noSheets["xl/workbook.xml"] =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)";
    std::string flipped = bytes;
    // A byte inside the worksheet's compressed data: its checksum no longer matches.
    const auto at = flipped.find("xl/worksheets/sheet1.xml");
    ASSERT_NE(at, std::string::npos);
    flipped[at + 24 + 10] = static_cast<char>(flipped[at + 24 + 10] ^ 0x55);

    struct Case {
        const char* name;
        std::string path;
        int code;
        bool inspected;
        // Lines expected before the fault; only the cut-off worksheet delivers one.
        std::size_t rows = 0;
    };
    const std::vector<Case> cases = {
        {"missing file", (dir.path / "none.xlsx").string(), 4, false},
        {"a folder", dir.path.string(), 4, false},
        {"not a zip", writeBytes("text.xlsx", "name,amount\n1,2\n"), 2, false},
        {"empty file", writeBytes("empty.xlsx", ""), 2, false},
        {"truncated zip", writeBytes("trunc.xlsx", bytes.substr(0, bytes.size() / 2)), 2, false},
        // The sheet list needs only the workbook and its relationships: the damaged worksheet is
        // found when the sheet is read.
        {"flipped byte in the worksheet", writeBytes("flip.xlsx", flipped), 2, true},
        {"no workbook relationships",
         writePackage(dir.path / "a.xlsx", without("xl/_rels/workbook.xml.rels")), 2, false},
        {"no workbook", writePackage(dir.path / "b.xlsx", without("xl/workbook.xml")), 2, false},
        {"no worksheet part", writePackage(dir.path / "c.xlsx", without("xl/worksheets/sheet1.xml")), 2,
         true},
        {"workbook without sheets", writePackage(dir.path / "d.xlsx", noSheets), 2, false},
        {"target leaving the package", writePackage(dir.path / "e.xlsx", escaping), 2, true},
        {"document type declaration", writePackage(dir.path / "f.xlsx", doctype), 2, true},
        {"worksheet cut off", writePackage(dir.path / "g.xlsx", badXml), 2, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader = readFile(c.path);
        ASSERT_TRUE(reader.error);
        EXPECT_EQ(reader.error->code, c.code);
        EXPECT_FALSE(reader.completed);
        EXPECT_EQ(reader.inspected, c.inspected);
        EXPECT_EQ(reader.lines.size(), c.rows);
        // Only readings that got as far as inspection ever had a folder to check.
        if (!reader.folderSeen.empty()) {
            EXPECT_FALSE(fs::exists(reader.folderSeen));
        }
    }
    // A relationship id that names no sheet.
    Reader reader = readFile(good, std::string("rId9"));
    ASSERT_TRUE(reader.error);
    EXPECT_EQ(reader.error->code, 2);
}

// Only the parts read are unpacked, the sheet's when it is read: other entries (pictures, a name too long
// for the file system, a bomb) are never written and fail nothing.
TEST(XLSXReader, OnlyThePartsReadAreUnpacked) {
    // Forty 100000-byte pictures, a 300-character name and 73400320 zero bytes (70 << 20) ride
    // along with a one-row sheet.
    TempDir dir;
    const std::string row =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>43831</v></c></row>)";
    Parts parts = basicParts(sheetXml(row));
    for (int i = 0; i < 40; ++i)
        parts["xl/media/image" + std::to_string(i) + ".png"] =
            std::string(100000, static_cast<char>('a' + i % 26));
    parts["xl/media/" + std::string(300, 'n') + ".png"] = "never read";
    parts["docProps/zeros.bin"] = std::string(70 << 20, '\0'); // beyond the size an entry may unpack to
    const Reader reader = readFile(writePackage(dir.path / "junk.xlsx", parts));
    ASSERT_FALSE(reader.error) << reader.error->userInfo.at("reason");
    EXPECT_TRUE(reader.completed);
    EXPECT_EQ(reader.lines, (std::vector<std::vector<std::string>>{{"zero", dayText(2020, 1, 1)}}));
    // At inspection only the workbook and its relationships are on disk; the shared strings,
    // styles and worksheet join them by the first line.
    EXPECT_EQ(reader.filesAtInspection,
              (std::vector<std::string>{"xl/_rels/workbook.xml.rels", "xl/workbook.xml"}));
    EXPECT_EQ(reader.filesAtFirstLine,
              (std::vector<std::string>{"xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));
    EXPECT_FALSE(fs::exists(reader.folderSeen));
}

TEST(XLSXReader, CancellingEndsTheDocumentNormally) {
    // Ten rows, each carrying its own number in column A.
    TempDir dir;
    std::string rows;
    for (int r = 1; r <= 10; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                std::to_string(r) + "</v></c></row>";
    Reader reader;
    reader.cancelAfter = 3;
    auto parser = QVXLSXParser::initWithXLSXFile(
        writePackage(dir.path / "c.xlsx", basicParts(sheetXml(rows))), &reader);
    // Three lines, then the document completes instead of failing.
    EXPECT_TRUE(reader.completed);
    EXPECT_FALSE(reader.error);
    EXPECT_EQ(reader.lines.size(), 3u);
}

// Everything a reading told its delegate, written out.
std::string outcome(const Reader& reader) {
    // userInfo.at makes any reported error without a "reason" throw, so each error compared here
    // must carry one.
    std::ostringstream out;
    out << "inspected " << reader.inspected << " sheets " << reader.sheets.size() << " completed "
        << reader.completed;
    if (reader.error)
        out << " error " << reader.error->domain << " " << reader.error->code << " " << reader.error->message
            << " / " << reader.error->userInfo.at("reason");
    for (std::size_t i = 0; i < reader.lines.size(); ++i) {
        out << "\n" << reader.numbers[i].first << "," << reader.numbers[i].second << ":";
        for (const auto& text : reader.lines[i])
            out << " [" << text << "]";
    }
    return out.str();
}

// The same file read with the lean scanner first and with expat alone.
std::pair<std::string, std::string> bothReadings(const std::string& path, std::uint64_t cancelAfter = 0) {
    // The lean switch is global to the parser class, so both readings run one after the other and
    // lean scanning is switched back on afterwards for later tests.
    std::pair<std::string, std::string> outcomes;
    for (const bool lean : {true, false}) {
        QVXLSXParser::setScansLean(lean);
        Reader reader;
        reader.cancelAfter = cancelAfter;
        auto parser = QVXLSXParser::initWithXLSXFile(path, &reader);
        (lean ? outcomes.first : outcomes.second) = outcome(reader);
    }
    QVXLSXParser::setScansLean(true);
    return outcomes;
}

// Over the writers' workbooks and the fuzz seeds of packages and of parts (packed as the fuzz target
// packs them), the two readings tell the delegate the same: cells, row numbers, endings and alerts.
TEST(XLSXReader, LeanAndFullReadingsAgree) {
    // Expected-value files and the scripts beside the seeds are skipped; every other file in the
    // two folders is read as a package.
    TempDir dir;
    std::vector<std::string> paths;
    for (const char* folder : {"tests/fixtures/xlsx", "fuzz/corpus/xlsx_package"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() != ".json" && entry.path().extension() != ".py" &&
                entry.path().extension() != ".sh")
                paths.push_back(entry.path().string());
    const char* const partNames[] = {"xl/_rels/workbook.xml.rels", "xl/workbook.xml", "xl/sharedStrings.xml",
                                     "xl/styles.xml", "xl/worksheets/sheet1.xml"};
    int n = 0;
    // Each part seed's first byte picks the part its remaining bytes replace, by that byte modulo
    // 5: a first byte of 7 gives index 2, the shared strings; an empty seed has no selector and is
    // skipped.
    for (const auto& entry : fs::directory_iterator("fuzz/corpus/xlsx_parts")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.empty())
            continue;
        Parts parts = basicParts(sheetXml(R"(<row r="1"><c r="A1" t="s"><v>1</v></c></row>)"));
        parts[partNames[static_cast<unsigned char>(bytes[0]) % 5]] = bytes.substr(1);
        paths.push_back(writePackage(dir.path / ("part" + std::to_string(n++) + ".xlsx"), parts));
    }
    // Sorted so the order in which paths are traced does not depend on directory listing order.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto [lean, full] = bothReadings(path);
        EXPECT_EQ(lean, full);
    }
}

// A cell of one value, which the lean reading takes whole, reads as expat's events read it wherever it
// stands: beyond the widest sheet, without a reference, outside a row, inside another cell's value, of each
// kind, before and after a cancel.
TEST(XLSXReader, ACellOfOneValueReadsAsItsEventsDo) {
    // XFE lies one column past XFD, the widest sheet; the dimension A1:G3 makes every line seven
    // cells wide.
    TempDir dir;
    const std::string sheet = sheetXml(
        R"(<row r="1"><c r="A1"><v>1</v></c><c r="XFE1"><v>2</v></c><c><v>3</v></c><c r="D1" s="1"><v>43831</v></c>)"
        R"(<c r="E1" t="s"><v>7</v></c><c r="F1" t="inlineStr"><v>4</v></c><c r="G1" t="e"><v>#N/A</v></c></row>)"
        R"(<c r="A2"><v>6</v></c><row r="2"><c r="A2"><v><c r="B2"><v>5</v></c></v></c><c r="C2" s="2"><v>43831.5</v></c>)"
        R"(<c r="D2"><v></v></c><c r="E2"><f>1+1</f><v>2</v></c><c r="F2" t="s"><v>0</v></c></row>)"
        R"(<row r="3"><c r="XFE3"><v>8</v></c><c><v>9</v></c><c r="b3"><v>10</v></c></row>)",
        R"(<dimension ref="A1:G3"/>)");
    const std::string path = writePackage(dir.path / "cells.xlsx", basicParts(sheet));
    for (const std::uint64_t cancelAfter : {0, 1, 2}) {
        SCOPED_TRACE("cancel after " + std::to_string(cancelAfter));
        const auto [lean, full] = bothReadings(path, cancelAfter);
        EXPECT_EQ(lean, full);
    }
    QVXLSXParser::setScansLean(true);
    // E1 refers to shared string 7, which the two-entry table lacks, hence "parse error".
    const Reader reader = readFile(path);
    ASSERT_FALSE(reader.error);
    ASSERT_EQ(reader.lines.size(), 3u);
    EXPECT_EQ(reader.lines[0][0], "1");
    EXPECT_EQ(reader.lines[0][4], "parse error");
}

// Where the scanner gives up part way through a sheet, expat reads it again from the start and delivers
// only the rows after those already delivered; a cancel made on a delivered row still stops at the next
// element, and a fault before that element is still told.
TEST(XLSXReader, ExpatTakesOverWhereTheScannerGivesUp) {
    // Every row has the same length, since r is a single digit, so cutting the text in half splits
    // it exactly after row 2.
    TempDir dir;
    std::string rows;
    for (int r = 1; r <= 4; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\" t=\"s\"><v>0</v></c><c><v>" + std::to_string(r) + "</v></c></row>";
    const std::string two = rows.substr(0, rows.size() / 2), rest = rows.substr(rows.size() / 2);
    struct Case {
        const char* name;
        std::string sheet;
        std::size_t rows; // delivered when nothing cancels
        bool fails;
    };
    const std::vector<Case> cases = {
        {"a comment after two rows", sheetXml(two + "<!-- c -->" + rest), 4, false},
        {"a comment inside a row", sheetXml(two.substr(0, two.size() - 6) + "<!-- c --></row>" + rest), 4,
         false},
        {"a processing instruction before the first row", sheetXml("<?p x?>" + rows), 4, false},
        {"an end tag that does not match after two rows", sheetXml(two + "</rows>" + rest), 2, true},
        {"an undefined entity in the third row",
         sheetXml(two + R"(<row r="3"><c r="A3" t="inlineStr"><is><t>&x;</t></is></c></row>)"), 2, true},
        {"a comment, then a fault", sheetXml(two + "<!-- c -->" + rest + "</x>"), 4, true},
    };
    for (const auto& c : cases) {
        for (const std::uint64_t cancelAfter : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", cancel after " + std::to_string(cancelAfter));
            // Rewritten for each cancel count with the same contents.
            const std::string path = writePackage(dir.path / "t.xlsx", basicParts(c.sheet));
            const auto [lean, full] = bothReadings(path, cancelAfter);
            EXPECT_EQ(lean, full);
            if (cancelAfter == 0) {
                QVXLSXParser::setScansLean(true);
                const Reader reader = readFile(path);
                EXPECT_EQ(reader.lines.size(), c.rows);
                EXPECT_EQ(reader.error.has_value(), c.fails);
                for (std::size_t i = 0; i < reader.lines.size(); ++i)
                    EXPECT_EQ(reader.lines[i], (std::vector<std::string>{"zero", std::to_string(i + 1)}));
            }
        }
    }
}

// A sheet of many scanning windows: texts cut at every kind of place a window may end, then a construct
// the scanner leaves to expat far into it; both readings deliver the same, and the lean one every row.
TEST(XLSXReader, ASheetLongerThanTheScanningWindowReadsAsExpatReadsIt) {
    // Each inline text holds an entity, two UTF-8 bytes, a CRLF, which XML line-end handling turns
    // into "\n", and r % 97 extra letters, so the rows differ in length and window ends fall at
    // many places.
    TempDir dir;
    std::string rows;
    for (int r = 1; r <= 12000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 2) +
                "</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>" + n + " &amp; \xC3\xA9\r\n" +
                std::string(r % 97, 'x') + "</t></is></c><c r=\"C" + n + "\"><v>" + n + ".5</v></c></row>";
    }
    // The second sheet adds a trailing comment, so the hand-over to expat comes only after all
    // 12000 rows.
    for (const std::string& sheet : {sheetXml(rows), sheetXml(rows + "<!-- c -->")}) {
        const std::string path = writePackage(dir.path / "long.xlsx", basicParts(sheet));
        const auto [lean, full] = bothReadings(path);
        EXPECT_EQ(lean, full);
        QVXLSXParser::setScansLean(true);
        const Reader reader = readFile(path);
        ASSERT_EQ(reader.lines.size(), 12000u);
        // Row 12000: 12000 % 2 is 0, giving "zero", and 12000 % 97 is 69, giving 69 x's.
        EXPECT_EQ(reader.lines[11999],
                  (std::vector<std::string>{"zero", "12000 & \xC3\xA9\n" + std::string(12000 % 97, 'x'),
                                            "12000.5"}));
    }
}

TEST(XLSXReader, ColumnNames) {
    // The letters count in base 26 with no zero digit: 27 is AA, 702 is ZZ, 703 is AAA, and 16384,
    // XFD, is the last column.
    for (const auto& [n, name] : std::vector<std::pair<int, std::string>>{
             {1, "A"}, {26, "Z"}, {27, "AA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}}) {
        EXPECT_EQ(QVXLSXParser::columnName(n), name);
        EXPECT_EQ(QVXLSXParser::columnNumber(name), n);
    }
    // Past XFD, too long, or carrying digits, a name gives 0.
    EXPECT_EQ(QVXLSXParser::columnNumber("XFE"), 0);
    EXPECT_EQ(QVXLSXParser::columnNumber("ZZZZZZZZZZZZ"), 0);
    EXPECT_EQ(QVXLSXParser::columnNumber("A1"), 0);
}

} // namespace
