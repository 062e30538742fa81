// The shared date-format rule of both workbook readers, and the date texts they write.
#include "import/DateFormats.h"
#include "import/SerialDate.h"

#include <gtest/gtest.h>

TEST(DateFormats, BuiltInIds) {
    const std::pair<int, bool> cases[] = {{0, false},  {13, false}, {14, true},  {22, true},  {23, false},
                                          {26, false}, {27, true},  {36, true},  {37, false}, {49, false},
                                          {50, true},  {58, true},  {59, false}, {164, false}};
    for (const auto& [id, date] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(workbook::isBuiltInDateFormatId(id), date);
        EXPECT_EQ(workbook::isDateFormatId(id, {}), date);
    }
    EXPECT_TRUE(workbook::isDateFormatId(164, {164, 170}));
}

// A workbook's own format is a date by its codes, whatever its writer spelled around them. The answers are
// those of openpyxl 3.0.9's openpyxl.styles.numbers.is_date_format, but for the last four, which it
// takes for dates: "_m" is a space as wide as an m, "*d" fills the cell with d's, and the letters of an
// unclosed quote or bracket are no codes.
TEST(DateFormats, CustomCodesAreDatesByTheirCodes) {
    const std::pair<const char*, bool> cases[] = {
        {"yyyy-mm-dd h:mm:ss", true}, // a common Python writer's format of date and time values
        {"mmm d, yyyy", true},
        {"m/d/yyyy", true},
        {"M/D/YYYY", true},
        {"dd.mm.yyyy", true},
        {"hh:mm:ss", true},
        {"h:mm AM/PM", true},
        {"mm:ss.0", true},
        {"[h]:mm:ss", true},
        {"[ss]", true},
        {"m/d;@", true},
        {"[$-409]d-mmm-yyyy;@", true},
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", true},
        {"yyyy\"年\"m\"月\"d\"日\"", true},
        {"0.00", false},
        {"General", false},
        {"0%", false},
        {"@", false},
        {"0.00E+00", false},
        {"#,##0;[Red]-#,##0", false},
        {"[Red]0.00", false},
        {"#,##0.00 [$€-407]", false},
        {"_(\"$\"* #,##0.00_)", false},
        {"\"Week \"0", false},
        {"0.00 \"days\"", false},
        {"\"d\"0", false},
        {"\\d0", false},
        {"", false},
        {"0.0_m", false},
        {"*d0", false},
        {"\"unclosed", false},
        {"[unclosed", false},
    };
    for (const auto& [code, date] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(workbook::isDateFormatCode(code), date);
    }
}

TEST(DateFormats, StyleIndexOutsideTheTableIsNotADate) {
    const std::vector<int> styles = {0, 14};
    EXPECT_EQ(workbook::formatIdForStyle(1, styles), 14);
    EXPECT_EQ(workbook::formatIdForStyle(2, styles), std::nullopt);
    EXPECT_EQ(workbook::formatIdForStyle(SIZE_MAX, styles), std::nullopt);
}

// A writer keeps the texts it wrote: asked again, after many other days, or with a time of the same day,
// it answers what a fresh writer does.
TEST(SerialDateWriter, TextsWrittenAgainAreTheSame) {
    const workbook::SerialDateWriter writer(false, "en_US");
    struct Case {
        double serial;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {43831, "01/01/2020"},   {43831.5, "01/01/2020, 12:00"}, {43831, "01/01/2020"},
        {1, "12/31/1899"},       {43831.5, "01/01/2020, 12:00"}, {2958465, "12/31/9999"},
        {2958466, std::nullopt}, {-693594, std::nullopt},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.serial);
            EXPECT_EQ(writer.text(c.serial), c.text);
        }
        // More days than the writer keeps: it forgets them and writes them again.
        for (int day = 0; day < 10000; ++day)
            ASSERT_TRUE(writer.text(30000 + day));
    }
    const workbook::SerialDateWriter fresh(false, "en_US");
    for (int day = 0; day < 10000; day += 997)
        EXPECT_EQ(writer.text(30000 + day), fresh.text(30000 + day));
}

// A cell's text as a serial: whole numbers of any length, fractions, signs and padding as the general
// number reading takes them.
TEST(SerialDateWriter, NumbersReadFromCellTexts) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"43831", 43831.0},
        {"0", 0.0},
        {"000123", 123.0},
        {"999999999999999", 999999999999999.0},
        {"9007199254740993", 9007199254740992.0},
        {"12345678901234567890", 12345678901234567890.0},
        {" 42\n", 42.0},
        {"+42", 42.0},
        {"-42", -42.0},
        {"42.5", 42.5},
        {"4e2", 400.0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"42a", std::nullopt},
        {"4 2", std::nullopt},
    };
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(workbook::SerialDateWriter::number(text), number);
    }
}
