// Delimited text read from memory: lines of fields as spreadsheets put them on the clipboard or write
// them to a file (a line break after the last line or not, Windows line ends, quoted fields holding the
// delimiter, line breaks and doubled quotes, empty fields kept in their places), and fields written so
// that they read back whole.
#include "platform/foundation/DelimitedText.h"

#include <gtest/gtest.h>

namespace {

using DelimitedLines = std::vector<std::vector<std::string>>;

struct DelimitedCase {
    const char* name;
    std::string text;
    DelimitedLines lines;
};

TEST(DelimitedText, TabSeparatedLinesAndFieldsAsSpreadsheetsCopyThem) {
    const DelimitedCase cases[] = {
        {"one value", "21", {{"21"}}},
        {"one value and its line break", "21\n", {{"21"}}},
        {"a block", "21\t60\n35\t72\n", {{"21", "60"}, {"35", "72"}}},
        {"Windows line ends", "21\t60\r\n35\t72\r\n", {{"21", "60"}, {"35", "72"}}},
        {"empty fields keep their places", "\t60\n35\t\n", {{"", "60"}, {"35", ""}}},
        {"an empty line is a row of one empty field", "1\n\n2\n", {{"1"}, {""}, {"2"}}},
        {"quoted fields hold tabs, line breaks and quotes",
         "\"a\tb\"\t\"two\nlines\"\t\"say \"\"hi\"\"\"\n",
         {{"a\tb", "two\nlines", "say \"hi\""}}},
        {"a quote inside a field is kept", "5\" wide\t3\n", {{"5\" wide", "3"}}},
        {"text after the closing quote belongs to the field", "\"a\"b\t\"\"c\n", {{"ab", "c"}}},
        {"a quote left open runs to the end", "1\t\"a\tb\nc", {{"1", "a\tb\nc"}}},
        {"a doubled quote at the very end", "\"a\"\"", {{"a\""}}},
        {"nothing", "", {}},
    };
    for (const DelimitedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foundation::readDelimitedText(c.text, '\t'), c.lines);
    }
}

TEST(DelimitedText, CommaSeparatedAsTheReportsWriteThem) {
    const DelimitedCase cases[] = {
        {"a header and a line", "Variable,Mean\nx,1.5\n", {{"Variable", "Mean"}, {"x", "1.5"}}},
        {"quoted fields hold commas and quotes",
         "\"Smith, J.\",\"5\"\" wide\"\n",
         {{"Smith, J.", "5\" wide"}}},
        {"a tab is a character of its field", "a\tb,c\n", {{"a\tb", "c"}}},
        {"an empty last field", "x,\n", {{"x", ""}}},
    };
    for (const DelimitedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foundation::readDelimitedText(c.text, ','), c.lines);
    }
}

// A field written as the copy and the CSV files write it reads back as itself: quoted where it holds
// the delimiter, a quote or a line break, each quote doubled.
TEST(DelimitedText, WrittenFieldsReadBackWhole) {
    const std::string fields[] = {"plain",        "",     "a\tb",     "two\nlines", "cr\rend", "\"",
                                  "say \"\"hi\"", "\"\"", "5\" wide", "end\""};
    for (const char delimiter : {'\t', ','}) {
        std::string text;
        for (const std::string& field : fields) {
            if (!text.empty())
                text += delimiter;
            if (foundation::fieldNeedsQuotes(field, std::string_view(&delimiter, 1)))
                foundation::appendQuotedField(text, field);
            else
                text += field;
        }
        EXPECT_EQ(foundation::readDelimitedText(text, delimiter),
                  DelimitedLines{std::vector(std::begin(fields), std::end(fields))})
            << text;
    }
    std::string quoted = "x";
    foundation::appendQuotedField(quoted, "a\"\"b");
    EXPECT_EQ(quoted, "x\"a\"\"\"\"b\"");
}

} // namespace
