// The "xls" reader against workbooks from independent writers (expected cells read by xlrd), hand-built
// records, and damaged files that must be refused without a crash.
#include "import/DHxlsReader.h"
#include "import/xls/Workbook.h"
#include "platform/foundation/Log.h"
#include "tests/ScratchFolder.h"
#include "tests/import/JsonFixture.h"
#include "tests/import/XlsWorkbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

namespace {

const std::string kXlsDir = "tests/fixtures/xls/";

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture workbooks, in the order of their names.
std::vector<std::string> fixtureWorkbooks() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kXlsDir))
        if (entry.path().extension() == ".xls")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<DHcell> allCells(DHxlsReader& reader, size_t sheet) {
    std::vector<DHcell> cells;
    reader.startIterator(sheet);
    for (;;) {
        auto cell = reader.nextCell();
        if (!cell || cell->type == cellBlank)
            break;
        cells.push_back(*cell);
    }
    return cells;
}

// Every workbook made by a writer other than ours, with the cells xlrd read from it.
TEST(DHxlsReader, ReadsWorkbooksAsXlrdDoes) {
    const char* names[] = {"xlwt_basic", "xlwt_1904",  "xlwt_sst_continue", "lo_formulas",      "hand_biff5",
                           "hand_biff8", "hand_difat", "gnumeric_basic",    "xlwt_custom_dates"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto expected = testjson::readFile(kXlsDir + name + ".json");
        std::string error;
        auto reader = DHxlsReader::xlsReaderFromFile(kXlsDir + name + ".xls", &error);
        ASSERT_TRUE(reader) << error;
        std::string wbError;
        auto workbook = xls::Workbook::open(kXlsDir + name + ".xls", wbError);
        ASSERT_TRUE(workbook);

        EXPECT_EQ(reader->is1904(), expected["datemode"].n == 1);
        for (const auto& [id, text] : expected["formats"].o)
            EXPECT_EQ(reader->numFmts().at(std::stoi(id)), text.s);

        const auto& sheets = expected["sheets"].a;
        ASSERT_EQ(reader->numberOfSheets(), sheets.size());
        EXPECT_FALSE(reader->sheetNameAtIndex(sheets.size()));
        for (size_t s = 0; s < sheets.size(); ++s) {
            SCOPED_TRACE(sheets[s]["name"].s);
            EXPECT_EQ(reader->sheetNameAtIndex(s), sheets[s]["name"].s);
            EXPECT_EQ(workbook->sheet(s).visibility, sheets[s]["visibility"].n);
            const auto cells = allCells(*reader, s);
            EXPECT_EQ(reader->sheetError(), "");
            const auto& want = sheets[s]["cells"].a;
            ASSERT_EQ(cells.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                const auto& w = want[i].a;
                const DHcell& c = cells[i];
                SCOPED_TRACE(c.dump());
                EXPECT_EQ(c.row, w[0].n + 1);
                EXPECT_EQ(c.col, w[1].n + 1);
                EXPECT_EQ(c.colStr, DHcell::columnName(c.col));
                ASSERT_LT(c.xf, reader->xfs().size());
                EXPECT_EQ(reader->xfs()[c.xf], w[4].n);
                const std::string& kind = w[2].s;
                if (kind == "number") {
                    EXPECT_EQ(c.type, cellFloat);
                    EXPECT_EQ(c.val, w[3].n);
                } else if (kind == "text") {
                    EXPECT_EQ(c.type, cellString);
                    EXPECT_EQ(c.str, w[3].s);
                } else if (kind == "bool") {
                    EXPECT_EQ(c.type, cellBool);
                    EXPECT_EQ(c.str, w[3].s);
                } else {
                    EXPECT_EQ(c.type, cellError);
                    EXPECT_EQ(c.str, w[3].s);
                }
            }
        }
    }
}

TEST(DHxlsReader, IteratesRowByRowAndEndsWithTheBlankCell) {
    auto reader = DHxlsReader::xlsReaderFromFile(kXlsDir + "xlwt_basic.xls");
    ASSERT_TRUE(reader);
    // Before any start, iteration is off.
    EXPECT_FALSE(reader->nextCell());

    const auto cells = allCells(*reader, 0);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back().str, "col AA");
    EXPECT_EQ(cells.back().colStr, "AA");
    EXPECT_EQ(cells.back().col, 27);
    EXPECT_EQ(cells[cells.size() - 2].colStr, "J");
    // After the end the blank cell keeps coming.
    auto end = reader->nextCell();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->type, cellBlank);
    EXPECT_EQ(end->row, 0);
    EXPECT_EQ(end->col, 0);

    // A new start starts over.
    reader->startIterator(0);
    EXPECT_EQ(reader->nextCell()->str, "int");

    // The sheet named "Empty ü" has no cell: the blank cell at once.
    reader->startIterator(2);
    EXPECT_EQ(reader->nextCell()->type, cellBlank);
    // A position beyond the sheets, too.
    reader->startIterator(3);
    EXPECT_EQ(reader->nextCell()->type, cellBlank);
    // The not-found position switches iteration off.
    reader->startIterator(DHxlsReader::NotFound);
    EXPECT_FALSE(reader->nextCell());
}

// Numbers from 1 of the last row (65,536) and the last column (IV, 256): the end marker's row 0 is
// never what a real cell carries.
// Iteration hands out the cells of the sheet's table in row and column order, the later record of a
// position kept, whether the sheet is read as it goes (its cells in order, as writers write them) or
// through its table (cells out of order or repeated): the same cells as looking each one up.
TEST(DHxlsReader, IterationGivesTheCellsOfTheTableInOrder) {
    std::vector<std::string> files = fixtureWorkbooks();
    const std::string dir = scratchfolder::processFolder() + "/";
    using namespace xlsbook;
    files.push_back(
        writeWorkbook(dir + "ordered.xls", rkCell(0, 0, 1) + labelCell(0, 1, "a") + rkCell(1, 0, 2)));
    files.push_back(
        writeWorkbook(dir + "unordered.xls", rkCell(1, 0, 2) + labelCell(0, 1, "a") + rkCell(0, 0, 1)));
    files.push_back(writeWorkbook(dir + "repeated.xls",
                                  rkCell(0, 0, 1) + rkCell(0, 1, 5) + rkCell(0, 1, 6) + rkCell(1, 0, 2)));
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        std::string error;
        auto reader = DHxlsReader::xlsReaderFromFile(file, &error);
        if (!reader)
            continue; // a damaged file, refused as a test above expects
        auto workbook = xls::Workbook::open(file, error);
        ASSERT_TRUE(workbook);
        for (size_t s = 0; s < reader->numberOfSheets(); ++s) {
            SCOPED_TRACE(s);
            std::vector<std::string> iterated, looked;
            for (const auto& cell : allCells(*reader, s))
                iterated.push_back(cell.dump());
            const std::string iterationError = reader->sheetError();
            std::string tableError;
            if (auto sheet = workbook->parseWorksheet(s, tableError))
                for (const auto& cell : sheet->cells())
                    looked.push_back(reader->cellInWorkSheetIndex(s, cell.row + 1u, cell.col + 1u).dump());
            EXPECT_EQ(iterated, looked);
            EXPECT_EQ(iterationError, tableError);
        }
    }
    auto repeated = DHxlsReader::xlsReaderFromFile(dir + "repeated.xls");
    ASSERT_TRUE(repeated);
    const auto cells = allCells(*repeated, 0);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].val, 6); // the later record of the position
}

// One cell filled again and again, as the importer does, holds each time what a new cell would: nothing
// of the cell before (its text, value, type or format) stays behind.
TEST(DHxlsReader, ACellFilledAgainHoldsOnlyTheNextCell) {
    std::vector<std::string> files = fixtureWorkbooks();
    using namespace xlsbook;
    // Formulas whose text never comes in a STRING record: each comes out with an empty text once the next
    // cell or the end of the sheet comes.
    files.push_back(
        writeWorkbook(scratchfolder::path("unanswered.xls"), labelCell(0, 0, "text") + rkCell(0, 1, 5) +
                                                                 formulaTextCell(0, 2, std::nullopt) +
                                                                 formulaTextCell(1, 0, std::nullopt)));
    // Every field; of the text its start and length (a text of 9,000 characters would drown the message).
    auto fields = [](const DHcell& c) {
        return std::to_string(c.type) + " " + c.colStr + "/" + std::to_string(c.col) + " " +
               std::to_string(c.row) + " xf " + std::to_string(c.xf) + " val " + std::to_string(c.val) +
               " text " + c.str.substr(0, 20) + " (" + std::to_string(c.str.size()) + ")";
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        auto fresh = DHxlsReader::xlsReaderFromFile(file);
        auto reused = DHxlsReader::xlsReaderFromFile(file);
        if (!fresh)
            continue; // a damaged file, refused as a test above expects
        for (size_t s = 0; s < fresh->numberOfSheets(); ++s) {
            SCOPED_TRACE(s);
            fresh->startIterator(s);
            reused->startIterator(s);
            DHcell cell;
            for (;;) {
                const auto want = fresh->nextCell();
                ASSERT_TRUE(want);
                ASSERT_TRUE(reused->nextCell(cell));
                ASSERT_EQ(fields(cell), fields(*want));
                ASSERT_TRUE(cell.str == want->str) << fields(cell);
                if (want->type == cellBlank)
                    break;
            }
        }
    }
    auto unanswered = DHxlsReader::xlsReaderFromFile(scratchfolder::path("unanswered.xls"));
    ASSERT_TRUE(unanswered);
    std::vector<std::string> texts;
    for (const auto& cell : allCells(*unanswered, 0))
        texts.push_back(cell.colStr + std::to_string(cell.row) + "=" + cell.str);
    EXPECT_EQ(texts, (std::vector<std::string>{"A1=text", "B1=5", "C1=", "A2="}));
    unanswered->startIterator(DHxlsReader::NotFound);
    DHcell untouched;
    untouched.str = "kept";
    EXPECT_FALSE(unanswered->nextCell(untouched)) << "iteration is off";
    EXPECT_EQ(untouched.str, "kept");
}

TEST(DHxlsReader, TheLastRowAndColumnAreCellsNotTheEnd) {
    auto reader = DHxlsReader::xlsReaderFromFile(kXlsDir + "hand_last_row.xls");
    ASSERT_TRUE(reader);
    const auto cells = allCells(*reader, 0);
    struct Want {
        uint32_t row, col;
        const char* colStr;
        const char* str;
    };
    const Want want[] = {{1, 1, "A", "1"}, {65536, 1, "A", "65536"}, {65536, 256, "IV", "IV65536"}};
    ASSERT_EQ(cells.size(), std::size(want));
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(cells[i].dump());
        EXPECT_EQ(cells[i].row, want[i].row);
        EXPECT_EQ(cells[i].col, want[i].col);
        EXPECT_EQ(cells[i].colStr, want[i].colStr);
        EXPECT_EQ(cells[i].str, want[i].str);
    }
    const auto end = reader->nextCell();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->type, cellBlank);
    EXPECT_EQ(end->row, 0u);
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 65536, "IV").str, "IV65536");
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 65536, 1u).val, 65536);
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 65537, 1u).type, cellBlank);
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 1, 65537u).type, cellBlank);
}

TEST(DHxlsReader, FindsCellsByPosition) {
    auto reader = DHxlsReader::xlsReaderFromFile(kXlsDir + "xlwt_basic.xls");
    ASSERT_TRUE(reader);
    reader->startIterator(0);
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 8, uint16_t{10}).str, "far");
    EXPECT_FALSE(reader->nextCell()) << "a look-up switches iteration off";
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 8, "J").str, "far");
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 9, "AA").str, "col AA");
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 2, "C").str, "alpha");
    EXPECT_EQ(reader->cellInWorkSheetIndex(1, 1, "A").str, "secret");
    struct Miss {
        size_t sheet;
        uint16_t row;
        const char* col;
    };
    for (const Miss& m : {Miss{0, 4, "C"}, Miss{0, 1, "a"}, Miss{0, 1, "AAA"}, Miss{0, 1, ""},
                          Miss{0, 0, "A"}, Miss{9, 1, "A"}}) {
        SCOPED_TRACE(m.col);
        EXPECT_EQ(reader->cellInWorkSheetIndex(m.sheet, m.row, m.col).type, cellBlank);
    }
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 1, uint16_t{0}).type, cellBlank);
}

TEST(DHxlsReader, ColumnNames) {
    const std::pair<unsigned, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},  {52, "AZ"},
                                                      {53, "BA"}, {256, "IV"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [n, name] : cases)
        EXPECT_EQ(DHcell::columnName(n), name);
}

TEST(DHxlsReader, TypesAndTextsOfCells) {
    auto reader = DHxlsReader::xlsReaderFromFile(kXlsDir + "lo_formulas.xls");
    ASSERT_TRUE(reader);
    struct Case {
        uint16_t row, col;
        CellType type;
        const char* str;
        double val;
    };
    const Case cases[] = {
        {2, 1, cellFloat, "2", 2},       // a formula with a number result
        {2, 2, cellString, "abcd", 0},   // a formula with a string result from its STRING record
        {2, 3, cellBool, "1", 1},        // a formula whose result is TRUE
        {4, 3, cellBool, "0", 0},        // ... FALSE
        {2, 4, cellError, "#DIV/0!", 7}, // an error result keeps its literal
        {4, 4, cellError, "#N/A", 42},   {3, 2, cellFloat, "20", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.col));
        DHcell cell = reader->cellInWorkSheetIndex(0, c.row, c.col);
        EXPECT_EQ(cell.type, c.type);
        EXPECT_EQ(cell.str, c.str);
        EXPECT_EQ(cell.val, c.val);
    }
    // A 9000-character result runs over into CONTINUE records.
    EXPECT_EQ(reader->cellInWorkSheetIndex(0, 4, "B").str.size(), 9000u * 2);

    auto hand = DHxlsReader::xlsReaderFromFile(kXlsDir + "hand_biff8.xls");
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->cellInWorkSheetIndex(0, 5, "B").str, ""); // empty-text formula
    EXPECT_EQ(hand->cellInWorkSheetIndex(0, 5, "B").type, cellString);
    EXPECT_EQ(hand->cellInWorkSheetIndex(0, 5, "C").val, -0.5);
    EXPECT_EQ(hand->cellInWorkSheetIndex(0, 3, "C").val, 1);          // LABELSST keeps its index
    EXPECT_EQ(hand->cellInWorkSheetIndex(0, 4, "A").type, cellBlank); // MULBLANK gives no cell
    EXPECT_EQ(hand->cellInWorkSheetIndex(0, 6, "B").val, 2);          // the later record wins
}

// A number cell's text is the shortest text that reads back as the same double, as std::to_chars writes
// it; whole numbers and short decimals take a quicker way there, which must land on the same text.
TEST(DHxlsReader, NumberTextsAreTheShortestRoundTripDigits) {
    auto reference = [](double v) {
        char buf[64];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    using limits = std::numeric_limits<double>;
    const double cases[] = {0.0,
                            -0.0,
                            1,
                            -1,
                            7,
                            0.5,
                            -0.5,
                            0.1,
                            0.25,
                            0.125,
                            0.001,
                            -0.001,
                            0.0001,
                            0.0005,
                            1.5,
                            123.4,
                            -123.45,
                            999.999,
                            0.1 + 0.2,
                            1.0 / 3,
                            43831,
                            99999,
                            -99990,
                            100000,
                            -100000,
                            120000,
                            123456,
                            1234560,
                            123456789012345,
                            999999999999999,
                            1e15,
                            1e15 + 1,
                            123456789012.345,
                            12345678901234.5,
                            1e-7,
                            1e21,
                            5e-324,
                            limits::max(),
                            limits::infinity(),
                            -limits::infinity(),
                            limits::quiet_NaN()};
    for (double v : cases)
        EXPECT_EQ(xls::numberText(v), reference(v)) << v;
    // Every whole number and short decimal of a few digits, and random doubles of every size.
    for (int k = -200000; k <= 200000; k += 7)
        for (double scale : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
            const double v = k / scale;
            ASSERT_EQ(xls::numberText(v), reference(v)) << k << " / " << scale;
        }
    std::mt19937_64 rng(5);
    for (int i = 0; i < 100000; ++i) {
        const auto bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        ASSERT_EQ(xls::numberText(v), reference(v)) << i;
        const double digits =
            static_cast<double>(static_cast<std::int64_t>(rng() % 2000000000000000) - 1000000000000000);
        ASSERT_EQ(xls::numberText(digits / 1000), reference(digits / 1000)) << digits;
    }
}

TEST(DHxlsReader, StyleTablesAndDateSystem) {
    auto basic = DHxlsReader::xlsReaderFromFile(kXlsDir + "xlwt_basic.xls");
    ASSERT_TRUE(basic);
    EXPECT_FALSE(basic->is1904());
    bool euro = false;
    for (const auto& [id, text] : basic->numFmts())
        euro = euro || text == "#,##0.00 \u20ac";
    EXPECT_TRUE(euro) << "a format string with a currency sign keeps its text";
    auto d1904 = DHxlsReader::xlsReaderFromFile(kXlsDir + "xlwt_1904.xls");
    ASSERT_TRUE(d1904);
    EXPECT_TRUE(d1904->is1904());
    EXPECT_EQ(d1904->libaryVersion(), xls::Workbook::version());
    EXPECT_EQ(d1904->title(), "");
}

// lo_summary.xls: LibreOffice saved lo_summary.fods, whose document properties are the expectations.
TEST(DHxlsReader, SummaryStrings) {
    auto reader = DHxlsReader::xlsReaderFromFile(kXlsDir + "lo_summary.xls");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->title(), "R\u00e9sum\u00e9 title");
    EXPECT_EQ(reader->subject(), "The subject");
    EXPECT_EQ(reader->author(), "Ana Author");
    EXPECT_EQ(reader->lastAuthor(), "Last Editor");
    EXPECT_EQ(reader->keywords(), "alpha");
    EXPECT_EQ(reader->comment(), "A comment");
    for (const std::string& absent : {reader->company(), reader->manager(), reader->category()})
        EXPECT_EQ(absent, "");
}

TEST(DHxlsReader, DumpDescribesACell) {
    DHcell cell;
    cell.type = cellFloat;
    cell.row = 3;
    cell.col = 28;
    cell.colStr = "AB";
    cell.str = "1.5";
    cell.val = 1.5;
    EXPECT_EQ(cell.dump(), "====================\nCellType: cellFloat row=3 col=AB/28\n   string:    1.5\n"
                           "    float:    1.500000\n");
    cell.type = cellError;
    cell.val = 7;
    cell.str = "#DIV/0!";
    EXPECT_EQ(cell.dump(),
              "====================\nCellType: cellError row=3 col=AB/28\n   string:    #DIV/0!\n"
              "    error:    7\n");
    foundation::LogCapture capture;
    cell.show();
    EXPECT_TRUE(capture.contains("CellType: cellError"));
    EXPECT_EQ(DHcell::blankCell().dump(),
              "====================\nCellType: cellBlank row=0 col=/0\n   string:    \n");
}

// Hand-damaged files: each is refused, at opening or when its sheet is read, with a reason.
TEST(DHxlsReader, RefusesDamagedFiles) {
    struct Case {
        const char* file;
        bool opens;
        const char* reason;
    };
    const Case cases[] = {
        {"broken_fat_loop.xls", false, "loops"},
        {"broken_dir_loop.xls", false, "directory chain"},
        {"broken_fat_sector_outside.xls", false, "FAT sector outside"},
        {"broken_fat_count.xls", false, "counts exceed"},
        {"broken_chain_short.xls", false, "chain ends"},
        {"broken_encrypted.xls", false, "encrypted"},
        {"broken_biff4.xls", false, "older than BIFF5"},
        {"broken_no_workbook.xls", false, "no workbook stream"},
        {"broken_record_overrun.xls", true, "past the end"},
        {"broken_sheet_offset.xls", true, "offset outside"},
        {"broken_sheet_not_bof.xls", true, "BOF"},
        {"broken_sst_index.xls", true, "index out of range"},
        {"broken_short_number.xls", true, "short NUMBER"},
        {"missing.xls", false, "could not be opened: No such file or directory"},
        {"", false, "is not a regular file."}, // the fixtures' folder
        {"xlwt_basic.json", false, "not a compound file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto reader = DHxlsReader::xlsReaderFromFile(kXlsDir + c.file, &error);
        if (!c.opens) {
            EXPECT_FALSE(reader);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(reader) << error;
        reader->startIterator(0);
        EXPECT_EQ(reader->nextCell()->type, cellBlank) << "a damaged sheet gives no cells";
        EXPECT_NE(reader->sheetError().find(c.reason), std::string::npos) << reader->sheetError();
    }
}

// Allocation chains bent in memory: a loop in the mini-stream table and in the DIFAT chain.
TEST(DHxlsReader, RefusesLoopsInTheMiniTableAndTheDifatChain) {
    auto u32At = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::string error;

    // hand_biff5.xls keeps its workbook in the mini stream: point its third mini sector back to the first.
    auto mini = fileBytes(kXlsDir + "hand_biff5.xls");
    ASSERT_TRUE(xls::Workbook::openMemory(mini, error)) << error;
    const size_t miniFat = (size_t{u32At(mini, 0x3C)} + 1) * 512;
    ASSERT_EQ(u32At(mini, miniFat + 8), 3u);
    put32(mini, miniFat + 8, 0);
    EXPECT_FALSE(xls::Workbook::openMemory(mini, error));
    EXPECT_EQ(error, "sector chain loops");

    // hand_difat.xls needs one DIFAT sector; claim more FAT sectors than it lists and let it point to itself.
    auto difat = fileBytes(kXlsDir + "hand_difat.xls");
    ASSERT_TRUE(xls::Workbook::openMemory(difat, error)) << error;
    const uint32_t difatSector = u32At(difat, 0x44);
    put32(difat, 0x2C, 109 + 127 + 5); // FAT sectors: beyond one DIFAT sector's 127
    put32(difat, 0x48, 2);             // DIFAT sectors
    put32(difat, (difatSector + 1) * 512 + 127 * 4, difatSector);
    difat.resize(difat.size() + std::size_t{300} * 512, 0); // room, so the counts themselves are plausible
    EXPECT_FALSE(xls::Workbook::openMemory(difat, error));
    EXPECT_EQ(error, "broken DIFAT chain");
}

// Every prefix and every single flipped byte of small workbooks: refused or read, never a crash.
TEST(DHxlsReader, SurvivesTruncationAndFlippedBytes) {
    for (const char* name : {"xlwt_basic.xls", "hand_biff5.xls"}) {
        SCOPED_TRACE(name);
        const auto good = fileBytes(kXlsDir + name);
        ASSERT_FALSE(good.empty());
        auto exercise = [](std::vector<uint8_t> bytes) {
            std::string error;
            auto wb = xls::Workbook::openMemory(std::move(bytes), error);
            if (!wb)
                return 0;
            size_t cells = 0;
            for (size_t s = 0; s < wb->sheetCount(); ++s)
                if (auto ws = wb->parseWorksheet(s, error))
                    cells += ws->cells().size();
            return 1 + static_cast<int>(cells > 0);
        };
        int refused = 0;
        for (size_t n = 0; n < good.size(); n += 97)
            refused += exercise({good.begin(), good.begin() + static_cast<ptrdiff_t>(n)}) == 0;
        EXPECT_GT(refused, 0);
        for (size_t i = 0; i < good.size(); ++i) {
            auto bytes = good;
            bytes[i] ^= 0xFF;
            exercise(std::move(bytes));
        }
        auto flipped = good;
        flipped[0] ^= 0x01;
        EXPECT_EQ(exercise(flipped), 0) << "a flipped signature byte is not a compound file";
    }
}

// The workbook stream, in regular sectors, is read where it lies when they follow one another and
// gathered along its chain when they do not: the same cells either way. A file cut short anywhere in
// the stream is refused.
TEST(DHxlsReader, ReadsTheWorkbookStreamWhereverItsSectorsLie) {
    using namespace xlsbook;
    std::string records;
    for (uint16_t r = 0; r < 400; ++r)
        records += rkCell(r, 0, r) + labelCell(r, 1, "row " + std::to_string(r));
    const std::string inOrder = compoundFile(workbookStream(records, "Sheet1"));
    auto sectorAt = [](uint32_t sector) { return (size_t{sector} + 1) * 512; };
    auto u32At = [](const std::string& b, size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
        return v;
    };
    auto setU32 = [](std::string& b, size_t at, uint32_t v) {
        std::string bytes;
        put32(bytes, v);
        b.replace(at, 4, bytes);
    };
    // The stream's second and third sectors change places; its chain follows them.
    const uint32_t directory = u32At(inOrder, 0x30), first = directory + 1;
    ASSERT_EQ(u32At(inOrder, 0x2C), 1u) << "one FAT sector, the first";
    std::string apart = inOrder;
    std::swap_ranges(apart.begin() + static_cast<ptrdiff_t>(sectorAt(first + 1)),
                     apart.begin() + static_cast<ptrdiff_t>(sectorAt(first + 2)),
                     apart.begin() + static_cast<ptrdiff_t>(sectorAt(first + 2)));
    setU32(apart, sectorAt(0) + 4 * size_t{first}, first + 2);
    setU32(apart, sectorAt(0) + 4 * size_t{first + 2}, first + 1);
    setU32(apart, sectorAt(0) + 4 * size_t{first + 1}, first + 3);

    auto cellsOf = [&](const std::string& bytes) {
        std::string error;
        auto workbook = xls::Workbook::openMemory({bytes.begin(), bytes.end()}, error);
        EXPECT_TRUE(workbook) << error;
        std::vector<std::string> texts;
        if (!workbook)
            return texts;
        if (auto sheet = workbook->parseWorksheet(0, error))
            for (const auto& cell : sheet->cells())
                texts.push_back(workbook->cellText(cell));
        return texts;
    };
    const auto cells = cellsOf(inOrder);
    ASSERT_EQ(cells.size(), 800u);
    EXPECT_EQ(cells[1], "row 0");
    EXPECT_EQ(cells.back(), "row 399");
    EXPECT_EQ(cellsOf(apart), cells);

    // Cut before the stream's last byte, the file is refused; cut right after it (the rest of its last
    // sector gone), it is read whole.
    const size_t streamEnd = sectorAt(first) + u32At(inOrder, sectorAt(directory) + 128 + 0x78);
    for (size_t cut : {sectorAt(first) + 1, sectorAt(first + 3), streamEnd - 1}) {
        SCOPED_TRACE(cut);
        std::string error;
        EXPECT_FALSE(xls::Workbook::openMemory(
            {inOrder.begin(), inOrder.begin() + static_cast<ptrdiff_t>(cut)}, error));
        EXPECT_NE(error, "");
    }
    ASSERT_LT(streamEnd, inOrder.size());
    EXPECT_EQ(cellsOf(inOrder.substr(0, streamEnd)), cells);
}

} // namespace
