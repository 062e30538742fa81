// Tab-separated text as the Browse grid reads a paste: lines of fields as spreadsheets put them on the
// clipboard (a line break after the last line or not, Windows line ends, quoted fields holding tabs,
// line breaks and doubled quotes, empty fields kept in their places).
#include "app/BrowseViewController.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::vector<std::string>>;

struct Case {
    const char* name;
    std::string text;
    Lines lines;
};

TEST(TabSeparated, LinesAndFieldsAsSpreadsheetsCopyThem) {
    const Case cases[] = {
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
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowseViewController::parseTabSeparated(c.text), c.lines);
    }
}

} // namespace
