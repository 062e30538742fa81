// Delimited text read in chunks side by side stores what reading it in one go stores: the same cells
// with the same ids, the same records, rows, columns, statistics and types, the same callbacks in the
// same order and the same completion, for every file of the fixtures and the reader's fuzz corpus and
// for tables made to put chunk boundaries at the awkward places (quoted line breaks, runs of blank lines,
// other line breaks, a stray quote, a late byte that is not UTF-8, a NUL, a record longer than a chunk
// may grow, the row and column limits).
#include "import/FileImporter.h"

#include "model/Model.h"
#include "platform/foundation/FaultInjection.h"
#include "tests/import/SavingDelegate.h"
#include "tests/model/StoreFixture.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>

namespace {

// Every callback with what it carried, and the completion.
class Transcript final : public SavingDelegate {
  public:
    using SavingDelegate::SavingDelegate;
    void importerDidStartDocument(FileImporter&, const std::string& file) override {
        lines.push_back("start " + file);
    }
    void importerDidCompleteLineNumber(FileImporter& importer, std::uint64_t row,
                                       std::uint64_t same) override {
        lines.push_back("row " + std::to_string(row) + " " + std::to_string(same));
        SavingDelegate::importerDidCompleteLineNumber(importer, row, same);
    }
    void importerDidCompleteParsing(FileImporter&, const std::string& path) override {
        lines.push_back("parsed " + path);
    }
    void importerWillAnalyzeColumnNamed(FileImporter& importer, const std::string& name) override {
        lines.push_back("column " + name);
        SavingDelegate::importerWillAnalyzeColumnNamed(importer, name);
    }
    void importerDidCompleteDocument(FileImporter& importer, const std::string& file,
                                     const ImportError& e) override {
        std::string info;
        for (const auto& [key, value] : e.userInfo)
            info += " " + key + "=" + value;
        lines.push_back("done " + file + " " + e.domain + " " + std::to_string(e.code) + " " + e.message +
                        info);
        SavingDelegate::importerDidCompleteDocument(importer, file, e);
    }
    std::vector<std::string> lines;
};

// What a workspace holds, table by table, a line of text per row.
std::vector<std::string> contents(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<std::string> lines;
    for (const char* sql : {
             "SELECT \"id\", \"colNum\", \"rowNum\", \"data\" FROM \"Cell\" ORDER BY \"id\"",
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one long query wrapped over two lines
             "SELECT \"key\", \"first\", hex(\"ids\"), hex(\"texts\") FROM \"CellRecords\" ORDER BY \"key\", "
             "\"first\"",
             "SELECT * FROM \"CellLoose\" ORDER BY \"id\"",
             "SELECT * FROM \"Row\" ORDER BY \"id\"",
             "SELECT * FROM \"Column\" ORDER BY \"id\"",
             "SELECT \"key\", \"value\" FROM \"Metadata\" ORDER BY \"key\"",
         }) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
            lines.push_back(std::string("cannot read: ") + sql);
            continue;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* text = sqlite3_column_text(s, c);
                line += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            lines.push_back(std::move(line));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return lines;
}

// Tables too large to print whole: the first line that differs, and the numbers of lines.
void expectSameLines(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    EXPECT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        if (got[i] != expected[i]) {
            ADD_FAILURE() << "line " << i << " differs:\n  " << got[i].substr(0, 300) << "\nexpected\n  "
                          << expected[i].substr(0, 300);
            return;
        }
}

class FileImporterChunksTest : public StoreTest {
  protected:
    struct Outcome {
        std::vector<std::string> transcript;
        std::vector<std::string> contents;
        int alerts = 0;
    };

    // Imports the file into a workspace of its own, in chunks of about chunkBytes, or in one go; with
    // failingWrites (an errno), the failingFrom-th write to the workspace after its opening and every later
    // one fail so.
    Outcome import(const std::string& csv, bool header, std::optional<std::size_t> chunkBytes,
                   char32_t delim = U',', int failingWrites = 0, std::uint64_t failingFrom = 1) {
        const std::string file = path("w" + std::to_string(++imports_) + ".ov");
        const int alertsBefore = alerts;
        Outcome out;
        {
            auto m = mainModel();
            m->openStore(file);
            Transcript delegate(*m);
            FileImporter importer;
            importer.setModel(m.get());
            importer.setDelegate(&delegate);
            importer.setReadsTextInChunks(chunkBytes.has_value());
            if (chunkBytes)
                importer.setTextChunkBytes(*chunkBytes);
            std::optional<foundation::faults::Armed> armed;
            if (failingWrites)
                armed.emplace(foundation::faults::Kind::write, failingFrom, failingWrites, true);
            importer.createWorkspaceFromText(csv, header, 0, delim, ".");
            out.transcript = delegate.lines;
        }
        out.contents = contents(file);
        out.alerts = alerts - alertsBefore;
        return out;
    }

    // The file read in one go against chunks of each size, with and without a header line.
    void expectSameEitherWay(const std::string& csv, std::initializer_list<std::size_t> chunkSizes,
                             char32_t delim = U',') {
        for (bool header : {true, false}) {
            SCOPED_TRACE(header ? "with a header" : "without a header");
            const Outcome inOrder = import(csv, header, std::nullopt, delim);
            ASSERT_FALSE(inOrder.transcript.empty());
            for (std::size_t bytes : chunkSizes) {
                SCOPED_TRACE("chunks of " + std::to_string(bytes) + " bytes");
                const Outcome chunks = import(csv, header, bytes, delim);
                expectSameLines(chunks.transcript, inOrder.transcript);
                expectSameLines(chunks.contents, inOrder.contents);
                EXPECT_EQ(chunks.alerts, inOrder.alerts);
            }
        }
    }

    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

  private:
    int imports_ = 0;
};

TEST_F(FileImporterChunksTest, EveryFixtureAndCorpusFileStoresTheSame) {
    std::vector<fs::path> files;
    for (const char* folder :
         {"tests/fixtures/csv/encodings", "tests/fixtures/csv/differential/corpus", "fuzz/corpus/csv_reader"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() != ".sh")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 60u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // Copied under a name of its own: the path is part of what is stored and told.
        const std::string copy = write("in.csv", readFile(file.string()));
        expectSameEitherWay(copy, {1, 64});
    }
}

// A table whose records hold what makes cutting them hard, many times over.
std::string awkwardTable(int rows) {
    std::string out = "id,text,\"quoted, head\",last\n";
    for (int r = 1; r <= rows; ++r) {
        out += std::to_string(r) + ",";
        switch (r % 9) {
        case 0:
            out += "\"two\nlines, and \"\"quotes\"\"\"";
            break;
        case 1:
            out += "  spaced  ";
            break;
        case 2:
            out += "\"\r\n\"";
            break;
        case 3:
            out += "caf\xc3\xa9 \xe2\x80\xa8 after a line separator";
            break;
        case 4:
            out += "\"\"";
            break;
        default:
            out += "w" + std::to_string(r % 13);
        }
        if (r % 4 != 0)
            out += ",x" + std::to_string(r % 5);
        if (r % 6 == 0)
            out += ",y,past the header,and more";
        switch (r % 7) {
        case 0:
            out += "\r\n";
            break;
        case 1:
            out += "\n\n\n";
            break;
        case 2:
            out += "\n   \n";
            break;
        case 3:
            out += "\xc2\x85";
            break;
        default:
            out += "\n";
        }
    }
    return out;
}

TEST_F(FileImporterChunksTest, TablesCutAtAwkwardPlacesStoreTheSame) {
    const std::string awkward = awkwardTable(9000);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"awkward records over two records of cells", awkward},
        {"a stray quote late in the file", awkward.substr(0, 30000) + "a\"b,c\n" + awkward.substr(30000)},
        {"a byte that is not UTF-8 late in the file",
         awkward.substr(0, 40000) + "\xff" + awkward.substr(40000)},
        {"a NUL late in the file", awkward.substr(0, 50000) + std::string(1, '\0') + awkward.substr(50000)},
        {"a quote left open late in the file", awkward.substr(0, 60000) + "\"open," + awkward.substr(60000)},
        {"a field longer than a chunk may grow",
         awkward.substr(0, 20000) + "\"" + std::string(200000, 'z') + "\"\n" + awkward.substr(20000)},
        {"a byte order mark", "\xef\xbb\xbf" + awkward},
        {"no line break at the end", awkward + "last,line"},
        {"line breaks only at the end", awkward + "\n\n\r\n"},
        {"blank lines at the start", "\n\n\r\n" + awkward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameEitherWay(write("t.csv", c.bytes), {300, 4096, 65536});
    }
}

// A reader's error names the line of the file it stopped at (the header counted), whichever way the file
// is read; a field longer than the reader takes says so apart.
TEST_F(FileImporterChunksTest, AReadersErrorNamesItsLineEitherWay) {
    struct Case {
        const char* name;
        std::string line; // line 3001 of the file
        const char* ending;
    };
    const Case cases[] = {
        {"a field too long", "x," + std::string(CHCSVParser::maxFieldLength + 1, 'z'),
         " line=3001 maxFieldLength=1048576"},
        {"a line's first field too long", std::string(CHCSVParser::maxFieldLength + 1, 'z') + ",x",
         " line=3001 maxFieldLength=1048576"},
        {"a quote left open", "\"open,", " line=3001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (int r = 1; r <= 5000; ++r)
            bytes += r == 3001 ? c.line + "\n" : std::to_string(r) + "," + std::to_string(r * 2) + "\n";
        const std::string csv = write("t.csv", bytes);
        for (std::optional<std::size_t> chunks :
             {std::optional<std::size_t>(), std::optional<std::size_t>(4096)}) {
            SCOPED_TRACE(chunks ? "in chunks" : "in one go");
            const Outcome out = import(csv, true, chunks);
            ASSERT_FALSE(out.transcript.empty());
            EXPECT_TRUE(out.transcript.back().ends_with(c.ending)) << out.transcript.back();
        }
    }
}

// A write to the workspace that fails (a full disk), from the start or some saves into the import, ends
// it either way at the next save as a failure, without the column analysis, and stops the reading there
// instead of going on to the end.
TEST_F(FileImporterChunksTest, AFailedWriteEndsEitherWayAsAFailureAndStopsTheReading) {
    const std::string csv = write("t.csv", awkwardTable(9000));
    for (std::uint64_t nth : {1, 40}) {
        SCOPED_TRACE("from write " + std::to_string(nth));
        const Outcome inOrder = import(csv, true, std::nullopt, U',', ENOSPC, nth);
        const Outcome chunks = import(csv, true, 4096, U',', ENOSPC, nth);
        for (const Outcome* out : {&inOrder, &chunks}) {
            SCOPED_TRACE(out == &inOrder ? "in one go" : "in chunks");
            ASSERT_FALSE(out->transcript.empty());
            EXPECT_NE(out->transcript.back().find(" " + std::to_string(FileImporter::codeStoreFailure) +
                                                  " The workspace file could not be written."),
                      std::string::npos)
                << out->transcript.back();
            std::size_t rows = 0;
            for (const auto& line : out->transcript) {
                EXPECT_FALSE(line.starts_with("column ")) << line;
                rows += line.starts_with("row ");
            }
            // 90 reports of 100 rows each when the reading goes on to the end.
            EXPECT_LT(rows, 90u) << "the reading stops at the save that failed";
        }
        expectSameLines(chunks.transcript, inOrder.transcript);
    }
}

TEST_F(FileImporterChunksTest, TheLimitsEndBothWaysAlike) {
    struct Case {
        const char* name;
        int rows;
        int columns;
    };
    const Case cases[] = {
        {"one row past the row limit", 100001, 1},
        {"the row limit exactly after a header line", 100000, 2},
        {"more fields than the column limit", 30, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (int r = 0; r <= c.rows; ++r) {
            for (int k = 0; k < c.columns; ++k)
                bytes += (k ? "," : "") + std::to_string((r * 31 + k) % 97);
            bytes += "\n";
        }
        expectSameEitherWay(write("t.csv", bytes), {65536});
    }
}

TEST_F(FileImporterChunksTest, OtherDelimitersStoreTheSame) {
    std::string bytes;
    for (int r = 0; r < 5000; ++r)
        bytes += std::to_string(r) + "\t\"a\tb\"\t \xe2\x80\x83spaced\t" + std::to_string(r % 7) + "\n";
    for (char32_t delim : {U'\t', U';', U'\u00a7'}) {
        SCOPED_TRACE(static_cast<unsigned>(delim));
        expectSameEitherWay(write("t.csv", bytes), {500, 8192}, delim);
    }
}

// A column removed while the import runs, at a progress report, gets no cells in the rows stored after
// those held then, whoever removed it: the Model being imported into, another context on the same file,
// or another connection to the file altogether. The rows held are those up to the first report in the
// next record of cells; the other columns keep every cell.
TEST_F(FileImporterChunksTest, AColumnRemovedMidImportGetsNoLaterCells) {
    // Removes the column numbered 1 at the report of row 200, after the usual save and reset.
    class Removing final : public SavingDelegate {
      public:
        Removing(Model& model, std::function<void(Model&)> remove)
            : SavingDelegate(model), remove_(std::move(remove)) {}
        void importerDidCompleteLineNumber(FileImporter& importer, std::uint64_t row,
                                           std::uint64_t same) override {
            SavingDelegate::importerDidCompleteLineNumber(importer, row, same);
            if (row == 200)
                remove_(model);
        }

      private:
        std::function<void(Model&)> remove_;
    };
    struct Case {
        const char* name;
        std::function<void(Model&, const std::string&)> remove;
    };
    const Case cases[] = {
        {"by the Model imported into",
         [](Model& m, const std::string&) {
             if (auto column = m.columnNumber(1))
                 m.removeColumn(*column);
         }},
        {"by another context of the same file",
         [](Model& m, const std::string&) {
             auto other = backgroundModel(m);
             if (auto column = other->columnNumber(1))
                 other->removeColumn(*column);
         }},
        {"by another connection to the file",
         [](Model&, const std::string& file) { rawSql(file, "DELETE FROM \"Column\" WHERE \"num\" = 1"); }},
    };
    std::string bytes = "a,b,c\n";
    for (int r = 1; r <= 5000; ++r)
        bytes += std::to_string(r) + ",b" + std::to_string(r) + ",c" + std::to_string(r) + "\n";
    const std::string csv = write("t.csv", bytes);
    ASSERT_LT(Model::rowsPerCellRecord() + FileImporter::progressStep, 5000u);
    int n = 0;
    for (const auto& c : cases)
        for (bool chunks : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (chunks ? ", in chunks" : ", in one go"));
            const std::string file = path("removed" + std::to_string(++n) + ".ov");
            {
                auto m = mainModel();
                m->openStore(file);
                Removing delegate(*m, [&](Model& model) { c.remove(model, file); });
                FileImporter importer;
                importer.setModel(m.get());
                importer.setDelegate(&delegate);
                importer.setReadsTextInChunks(chunks);
                importer.setTextChunkBytes(4096);
                importer.createWorkspaceFromText(csv, true, 0, U',', ".");
                EXPECT_EQ(delegate.code, FileImporter::codeNormalEnd);
            }
            const auto cells = [&](const std::string& where) {
                return rawInt(file, "SELECT count(*) FROM \"Cell\" WHERE " + where);
            };
            const auto held =
                (Model::rowsPerCellRecord() / FileImporter::progressStep + 1) * FileImporter::progressStep;
            EXPECT_EQ(cells("\"colNum\" = 1 AND \"rowNum\" > " + std::to_string(held)), 0);
            EXPECT_EQ(cells("\"colNum\" = 0"), 5000);
            EXPECT_EQ(cells("\"colNum\" = 2"), 5000);
            EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Column\""), 2);
        }
}

} // namespace
