// The lean XML scanner against expat: the constructs the package parts are written with are read whole,
// with expat's events; anything else is given up on, after sending only what expat sends too. Over hand-
// made texts, every part of the workbook fixtures, and the fuzz seeds of the workbook reader.
#include "import/SSZipArchive.h"
#include "tests/import/XmlEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The default namespace of the worksheet roots below; expat and the scanner both report a name in
// it as this namespace, the separator '|' and the local name.
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Binary mode keeps carriage returns and NUL bytes as they are in the file, so the scanner and
// expat see the same bytes.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each text here must be read to Done by the scanner itself, and disagreement must find nothing:
// the same events as expat's, also when read in pieces and for a handler that takes text elements
// whole.
TEST(XmlScanner, ReadsThePlainConstructsAsExpatDoes) {
    // Most cases open with this root and close it with "</worksheet>", so their names carry the
    // namespace.
    const std::string root = R"(<worksheet xmlns=")" + kMain + R"(">)";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"declaration, byte order mark, empty elements, spaces in tags",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes' ?>\n" + root +
             "<row r=\"1\" ><c r = 'A1' /><c\nr=\"B1\"><v>2</v ></c></row></worksheet >\n"},
        {"entity and character references in text and attributes",
         root +
             R"(<c r="A&amp;1" t='&quot;&apos;&lt;&gt;&#65;&#x1F600;'><v>1 &lt; 2 &amp;&#x41;&#66;&#xe9;</v></c></worksheet>)"},
        {"CDATA sections keep markup as text",
         root + "<v><![CDATA[<b>&amp; ]] ]>]]>after</v><v><![CDATA[]]></v></worksheet>"},
        {"line ends become \\n in text and CDATA, white space a space in attributes",
         root + "<v a=\"x\ty\r\nz\rw\n\">1\r\n2\r3\n</v><v><![CDATA[a\r\nb\rc]]></v></worksheet>\r\n"},
        {"character references keep what they name, line ends included",
         root + "<v a=\"&#9;&#10;&#13;\">&#13;&#10;</v></worksheet>"},
        {"prefixed namespaces, the xml prefix, redeclared and undeclared defaults",
         "<x:worksheet xmlns:x=\"" + kMain +
             "\" xmlns:o=\"urn:other\" xml:space=\"preserve\"><x:row o:a=\"1\" b=\"2\">"
             "<c xmlns=\"urn:d\"><d xmlns=\"\"/></c><o:c/></x:row><x:row xmlns:x=\"urn:y\"/></x:worksheet>"},
        {"characters beyond ASCII",
         root + "<v t=\"\xC3\xA9\">\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD</v></worksheet>"},
        {"quotes of the other kind inside values", root + R"(<c a="it's" b='say "x"'/></worksheet>)"},
        {"a lone bracket and greater-than in text", root + "<v>a]b]]c&gt;></v></worksheet>"},
        {"a root without namespace", "<a><b c=\"d\">e</b></a>"},
        {"long texts and values with what ends a plain run at each place",
         [&] {
             // For each of the 9 stops and each offset 0, 3, ..., 36 (13 offsets), one element is
             // added, giving 117; at 3, for example, the run is "xxx", the stop, then 34 'y's,
             // once in an attribute value and once in the text.
             std::string text = root;
             for (const std::string stop : {"\t", "\n", "\r", "&amp;", "]", "\xC3\xA9", "'", "\"", "<w/>"})
                 for (std::size_t at = 0; at < 37; at += 3) {
                     const std::string before(at, 'x'), after(37 - at, 'y');
                     // A '<' can't stand in an attribute value and a '"' would end this
                     // double-quoted one, so those two stops go into the value as references; the
                     // others go in as they are.
                     const std::string inValue = stop == "<w/>" ? "&lt;" : stop == "\"" ? "&quot;" : stop;
                     text += "<v a=\"" + before + inValue + after + "\">" + before + stop + after + "</v>";
                 }
             return text + "</worksheet>";
         }()},
        {"elements of text only, whole or not",
         root + "<v></v><v>1</v ><v t=\"s\">2</v><row><v>3</v>4</row><v>5<w/></v><vv>6</vv><v>\t7\n</v>"
                "<v>\xC3\xA9</v></worksheet>"},
        {"elements holding one element of text, whole or not",
         root +
             "<row><c r=\"A1\" t=\"s\"><v>1</v></c><c><v></v></c><c r=\"C1\"><v>3</v> </c><c><v>4</v></c >"
             "<c><v a=\"1\">5</v></c><c><v >6</v></c><c><vv>7</vv></c><c><v>8</v><cc/></c><c><v>9</v><v/></c>"
             "<c><v>&amp;</v></c><c><v>1\r\n</v></c><c><w>11</w></c><cc><v>12</v></cc></row>"
             "<c><c><v>13</v></c></c><a><b>14</b></a></worksheet>"},
        {"a root holding one element of text", "<a x=\"1\"><b>2</b></a>"},
        {"many attributes with references on the first element",
         "<a p=\"&amp;1\" q=\"&lt;2\" r=\"3\" s=\"&#52;\" t=\"5&gt;\" u=\"6\" v=\"&quot;7\" w=\"8\tx\" "
         "x=\"9\"/>"},
    };
    // The case's name goes into every failure message, so a failing case can be told from the
    // others.
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Done means the scanner read the whole text without giving up on any of it.
        EXPECT_EQ(xmlevents::scanEvents(text).result, XmlScanner::Result::Done);
        EXPECT_EQ(xmlevents::disagreement(text), "");
    }
}

// Each text here must be given up on (Unsure); disagreement then checks that the events sent
// before that, a trailing text run aside, begin expat's events and that no piece size or handler
// changes them.
TEST(XmlScanner, LeavesTheRestToExpat) {
    const std::string root = R"(<worksheet xmlns=")" + kMain + R"(">)";
    const std::string row = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty text", ""},
        {"white space only", "  \n"},
        {"a comment", root + row + "<!-- note --></worksheet>"},
        {"a processing instruction", root + row + "<?app data?></worksheet>"},
        {"a document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + root + "&a;</worksheet>"},
        {"an entity no document defines", root + row + "<v>&nbsp;</v></worksheet>"},
        {"an end tag that does not match", root + row + "<row></rows></worksheet>"},
        {"an end tag that does not match after one element of text",
         root + "<row><c><v>1</v></cc></row></worksheet>"},
        {"an element of text whose end tag does not match", root + "<row><c><v>1</w></c></row></worksheet>"},
        {"the root left open", root + row},
        {"cut off inside a tag", root + "<row r=\"1"},
        {"text after the root", root + "</worksheet>x"},
        {"a second root", root + "</worksheet><worksheet/>"},
        {"text before the root", "x" + root + "</worksheet>"},
        {"an attribute twice", root + "<c r=\"A1\" r=\"B1\"/></worksheet>"},
        {"one attribute through two prefixes",
         "<a xmlns:p=\"urn:x\" xmlns:q=\"urn:x\"><b p:n=\"1\" q:n=\"2\"/></a>"},
        {"an unbound prefix", root + row + "<o:c/></worksheet>"},
        {"an unbound attribute prefix", root + "<c o:a=\"1\"/></worksheet>"},
        {"a prefix bound to nothing", "<a xmlns:p=\"\"/>"},
        {"a namespace holding the separator of names", "<p:a xmlns:p=\"urn:x|y\"/>"},
        {"a default namespace holding the separator of names", "<a xmlns=\"urn:x|y\"><b/></a>"},
        {"the xml prefix declared", "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>"},
        {"a name with two colons", "<a:b:c xmlns:a=\"urn:a\"/>"},
        {"a name beyond ASCII", root + "<c\xC3\xA9/></worksheet>"},
        {"an overlong encoding", root + "<v>\xC0\x80</v></worksheet>"},
        {"a surrogate", root + "<v>\xED\xA0\x80</v></worksheet>"},
        {"U+FFFE", root + "<v>\xEF\xBF\xBE</v></worksheet>"},
        {"a cut multi-byte character", root + "<v>\xE2\x82</v></worksheet>"},
        {"a C1 control character", root + "<v>\xC2\x85</v></worksheet>"},
        {"a control character", root + row + "<v>\x01</v></worksheet>"},
        {"a null character", root + std::string("<v>\0</v></worksheet>", 20)},
        {"a reference to character 0", root + "<v>&#0;</v></worksheet>"},
        {"a reference beyond Unicode", root + "<v>&#x110000;</v></worksheet>"},
        {"an empty character reference", root + "<v>&#;</v></worksheet>"},
        {"CDATA's end in text", root + row + "<v>]]></v></worksheet>"},
        {"a CDATA section left open", root + "<v><![CDATA[abc</v></worksheet>"},
        {"markup in an attribute value", root + "<c a=\"<\"/></worksheet>"},
        {"attributes without space between them", root + "<c a=\"1\"b=\"2\"/></worksheet>"},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + root + "</worksheet>"},
        {"another version", "<?xml version=\"1.1\"?>" + root + "</worksheet>"},
        {"a declaration after white space", " <?xml version=\"1.0\"?>" + root + "</worksheet>"},
        {"UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0", 10)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Unsure, not Done: the scanner gives up even on texts expat reads fine, such as a comment
        // or a processing instruction.
        EXPECT_EQ(xmlevents::scanEvents(text).result, XmlScanner::Result::Unsure);
        EXPECT_EQ(xmlevents::disagreement(text), "");
    }
}

// Read from a source, the window grows for one construct up to its bound and no further: a longer text
// is given up on (the window, which ends before a '<', never reached the element before it), as is one
// whose source fails part way, after the events before the failure.
TEST(XmlScanner, ReadingInPiecesGivesUpBeyondItsBoundOrAtAFailedRead) {
    // The run of 'x's is one byte longer than the largest window, so no window can hold it; only
    // "<a" is sent before the scanner gives up.
    const std::string longText = "<a><b/>" + std::string(XmlScanner::kMaxWindow + 1, 'x') + "</a>";
    // A quarter of the largest window fits, so this text is read to the end.
    const std::string shortText = "<a><b/>" + std::string(XmlScanner::kMaxWindow / 4, 'x') + "</a>";
    // The source hands out up to 65536 bytes a read, so the window must grow to reach the end of
    // the long run.
    const auto longRun = xmlevents::scanEventsInPieces(longText, 1 << 16);
    EXPECT_EQ(longRun.result, XmlScanner::Result::Unsure);
    EXPECT_EQ(longRun.events, (std::vector<std::string>{"<a"}));
    const auto shortRun = xmlevents::scanEventsInPieces(shortText, 1 << 16);
    EXPECT_EQ(shortRun.result, XmlScanner::Result::Done);
    // Reading from a source must send exactly what reading the same text from memory sends.
    EXPECT_EQ(shortRun.events, xmlevents::scanEvents(shortText).events);
    // Sources that fail once and would then go on: the run never reads past the gap.
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        const std::vector<std::string> pieces = {"<a><b/><c", "/></a>"};
        xmlevents::Recorder recorder;
        int reads = 0;
        std::size_t next = 0;
        // The lambda ignores the room the scanner offers and copies each piece whole; the
        // scanner's first window is 64 bytes.
        XmlScanner scanner(
            [&](char* to, std::size_t) -> std::ptrdiff_t {
                // A negative count is the failed read; reads == failing is checked afterwards to
                // show the scanner called no more.
                if (++reads == failing)
                    return -1;
                // A count of 0 marks the end of the source.
                if (next == pieces.size())
                    return 0;
                const std::string& piece = pieces[next++];
                std::memcpy(to, piece.data(), piece.size());
                return static_cast<std::ptrdiff_t>(piece.size());
            },
            64, recorder, '|');
        EXPECT_EQ(scanner.run(), XmlScanner::Result::Unsure);
        EXPECT_EQ(reads, failing);
        const std::vector<std::string> before =
            failing == 1 ? std::vector<std::string>() : std::vector<std::string>{"<a", "<b", ">b"};
        EXPECT_EQ(recorder.events, before);
    }
}

// A handler that stops the scanner at its second element: nothing more is sent.
TEST(XmlScanner, StopsWhenAHandlerSaysSo) {
    // Counts starts and ends, and stops the scanner from inside its second startElement.
    struct Stopper final : XmlScanner::Handler {
        XmlScanner* scanner = nullptr;
        int starts = 0, ends = 0;
        void startElement(std::string_view, std::string_view,
                          std::span<const XmlScanner::Attribute>) override {
            // In both texts the second element is b; for "<b/>" its end is not sent either, which
            // is why ends stays 0.
            if (++starts == 2)
                scanner->stop();
        }
        void endElement(std::string_view, std::string_view) override { ++ends; }
        void characters(const char*, std::size_t) override {}
    };
    for (const std::string text : {"<a><b/><c/></a>", "<a><b>x</b></a>"}) {
        SCOPED_TRACE(text);
        Stopper stopper;
        XmlScanner scanner(text, stopper, '|');
        // The scanner pointer is set after construction because the stopper has to exist before
        // the scanner that it is handed to.
        stopper.scanner = &scanner;
        EXPECT_EQ(scanner.run(), XmlScanner::Result::Stopped);
        EXPECT_EQ(stopper.starts, 2);
        EXPECT_EQ(stopper.ends, 0);
    }
}

// Every XML part of the workbooks that independent writers made, and the fuzz seeds of the reader's parts
// and packages (a part's text follows the seed's first byte).
TEST(XmlScanner, AgreesWithExpatOnFixturesAndSeeds) {
    // Pairs of a name for the trace and the text to compare.
    std::vector<std::pair<std::string, std::string>> texts;
    std::string pattern = (fs::temp_directory_path() / "ovrida-xml-scan-XXXXXX").string();
    // mkdtemp replaces the "XXXXXX" in place, so pattern becomes the directory's real path; a null
    // result fails the test at once.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path scratch = pattern;
    std::vector<fs::path> packages;
    // The folders are relative to the working directory; scripts and .json files kept next to the
    // packages are skipped.
    for (const char* folder : {"tests/fixtures/xlsx", "fuzz/corpus/xlsx_package"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() != ".json" && entry.path().extension() != ".py" &&
                entry.path().extension() != ".sh")
                packages.push_back(entry.path());
    // Sorted so the texts, and any failures, come in the same order on every run, as directory
    // iteration gives no set order.
    std::sort(packages.begin(), packages.end());
    for (const auto& package : packages) {
        // Each package is extracted into its own folder named after it, so parts of the same name
        // don't overwrite each other.
        const fs::path out = scratch / package.filename();
        // The parts a reader of workbooks reads (other entries are pictures and padding).
        const std::set<std::string> parts = {"[Content_Types].xml",        "_rels/.rels",
                                             "xl/_rels/workbook.xml.rels", "xl/workbook.xml",
                                             "xl/sharedStrings.xml",       "xl/styles.xml",
                                             "xl/worksheets/sheet1.xml",   "xl/worksheets/sheet2.xml",
                                             "xl/worksheets/sheet3.xml",   "docProps/app.xml",
                                             "docProps/core.xml",          "xl/theme/theme1.xml"};
        ImportError error;
        // A seed that isn't a package fails to unzip and is skipped; it still counts nowhere.
        if (!SSZipArchive::unzipEntriesAtPath(package.string(), out.string(), parts, &error))
            continue; // a seed that is no package
        // Only the .xml and .rels files extracted are compared; any other entry is left out.
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file() &&
                (entry.path().extension() == ".xml" || entry.path().extension() == ".rels"))
                texts.emplace_back(entry.path().string(), readBytes(entry.path()));
    }
    // Each seed of the parts fuzzer is compared without its first byte; an empty seed is skipped,
    // having no first byte to drop.
    for (const auto& entry : fs::directory_iterator("fuzz/corpus/xlsx_parts")) {
        const std::string bytes = readBytes(entry.path());
        if (!bytes.empty())
            texts.emplace_back(entry.path().string(), bytes.substr(1));
    }
    // The texts are already in memory, so the scratch folder is removed before the comparisons.
    fs::remove_all(scratch);
    // More than 20 texts are required, so the test cannot pass by finding almost nothing to
    // compare.
    ASSERT_GT(texts.size(), 20u);
    std::size_t whole = 0;
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(xmlevents::disagreement(text), "");
        // Counts the texts the scanner read to Done by itself; the rest were given up on.
        whole += xmlevents::scanEvents(text).result == XmlScanner::Result::Done;
    }
    // The writers' parts are plain: the scanner reads nearly all of them itself.
    EXPECT_GT(whole, texts.size() / 2);
}

} // namespace
