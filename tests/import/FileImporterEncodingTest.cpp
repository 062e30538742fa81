// Delimited files in every encoding the reader detects become the same workspace through the importer,
// read back from the store. Fixtures: tests/fixtures/csv/encodings/make.sh (iconv from source.csv).
#include "import/FileImporter.h"

#include "model/Model.h"
#include "tests/import/SavingDelegate.h"
#include "tests/model/StoreFixture.h"

namespace {

using Strings = std::vector<std::string>;
using CellTable = std::vector<Strings>;

class FileImporterEncodingTest : public StoreTest {
  protected:
    // The column names followed by every row, as stored.
    CellTable import(const std::string& file, bool header) {
        auto m = mainModel();
        // The counter gives each import its own store, W1.ov, W2.ov and so on, so no case reads
        // rows left by an earlier one.
        m->openStore(path("W" + std::to_string(++count) + ".ov"));
        m->setWritesWithoutSync(true);
        SavingDelegate delegate(*m);
        FileImporter importer;
        importer.setModel(m.get());
        importer.setDelegate(&delegate);
        importer.createWorkspaceFromText("tests/fixtures/csv/encodings/" + file, header, 0, U',', ".");
        // -1 is the code a finished import reports, as the other importer tests also expect.
        EXPECT_EQ(delegate.code, -1);
        // Row 0 of the result holds the column names, and each stored row follows it.
        CellTable out(1);
        for (const auto& column : m->columns())
            out[0].push_back(column->name());
        for (const auto& row : m->rows()) {
            // Sized to the column count, so any field the store holds no cell for stays an empty
            // string, as in the short rows of the split case.
            Strings cells(out[0].size());
            // Each cell is placed by its column number, and a cell without one lands in column 0;
            // at() throws if a stored column number exceeds the column count.
            for (const auto& cell : m->cellsForRow(*row))
                cells.at(static_cast<size_t>(cell->colNum().value_or(0))) = cell->data();
            out.push_back(cells);
        }
        return out;
    }
    int count = 0;
};

TEST_F(FileImporterEncodingTest, EveryEncodingGivesTheSameWorkspace) {
    const Strings names{"lang", "word", "note"};
    const Strings ascii{"ascii", "plain", "quoted, with comma"};
    const Strings latin1{"latin", "café", "Zürich naïve"};
    const Strings latin2{"latin", "crème \"brûlée\"", "Ærø"};
    const Strings korean1{"korean", "한국어", "서울, 부산"};
    const Strings korean2{"korean", "안녕하세요", "가"};
    // The MacRoman and ISO-2022-KR fixtures hold only the ASCII row plus their own script's rows,
    // so their expected tables are subsets of the full one.
    const CellTable all{names, ascii, latin1, latin2, korean1, korean2};
    const CellTable latin{names, ascii, latin1, latin2};
    const CellTable korean{names, ascii, korean1, korean2};
    const struct {
        const char* file;
        CellTable expected;
    } cases[] = {
        {"source.csv", all},      {"utf8-bom.csv", all},       {"utf16be-bom.csv", all},
        {"utf16le-bom.csv", all}, {"utf32be-bom.csv", all},    {"utf32le-bom.csv", all},
        {"macroman.csv", latin},  {"iso-2022-kr.csv", korean},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(import(c.file, true), c.expected);
    }
}

TEST_F(FileImporterEncodingTest, CharactersAcrossChunkBoundariesAndLateMacRoman) {
    // No header, so the importer names the columns Var1 and Var2. The long runs of a and b push
    // each é toward a chunk boundary.
    const CellTable split{{"Var1", "Var2"},
                          {std::string(511, 'a') + "é", ""},
                          {"x" + std::string(507, 'b') + "é", "é"},
                          {"end", ""}};
    EXPECT_EQ(import("split-e.csv", false), split);
    // The MacRoman-only character first appears after a 600-character row, so the encoding must
    // still be detected past the start of the file.
    const CellTable late{{"Var1"}, {"naïve"}, {std::string(600, 'c')}, {"café"}};
    EXPECT_EQ(import("late-macroman.csv", false), late);
}

} // namespace
