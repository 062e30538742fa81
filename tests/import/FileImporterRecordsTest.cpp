// The import writes a column's cells of many rows as whole records. A file imported that way means what
// the same rows stored one object at a time mean: the same cells with the same ids, rows, records,
// column statistics and types, whatever the number of rows around the records' boundaries.
#include "import/FileImporter.h"

#include "model/Model.h"
#include "tests/import/SavingDelegate.h"
#include "tests/model/StoreFixture.h"

#include <fstream>
#include <functional>

namespace {

// Row r of the table (from 1): numbers, words with empty, quoted, accented and long texts (whose length
// takes two bytes in a record), and a third field that some lines leave out.
std::vector<std::string> line(int r) {
    std::vector<std::string> fields{std::to_string(r * 7 % 1000) + "." + std::to_string(r % 10),
                                    r % 5 == 0    ? ""
                                    : r % 5 == 1  ? "a, \"quoted\"\nword"
                                    : r % 5 == 2  ? "caf\xc3\xa9"
                                    : r % 13 == 6 ? std::string(127 + r % 9, 'l')
                                                  : "w" + std::to_string(r % 13)};
    if (r % 7 != 3)
        fields.push_back(r % 2 ? "yes" : "no");
    if (r % 11 == 4)
        fields.push_back("past the header");
    return fields;
}

std::string csvField(const std::string& f) {
    if (f.find_first_of(",\"\n") == std::string::npos)
        return f;
    std::string out = "\"";
    for (char c : f)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

using FileImporterRecordsTest = StoreTest;

TEST_F(FileImporterRecordsTest, RecordsWrittenWholeMeanWhatObjectsOneByOneMean) {
    struct Case {
        int rows;
        bool header;
    };
    const Case cases[] = {
        {1, true},     {99, true},   {100, false}, {4095, true},  {4096, true},
        {4097, false}, {4101, true}, {8191, true}, {8300, false},
    };
    const std::string queries[] = {
        "SELECT \"id\", \"colNum\", \"rowNum\", \"data\", \"row\", \"column\" FROM \"Cell\" ORDER BY \"id\"",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one long query wrapped over two lines
        "SELECT \"key\", \"first\", hex(\"ids\"), hex(\"texts\") FROM \"CellRecords\" ORDER BY \"key\", "
        "\"first\"",
        "SELECT * FROM \"CellLoose\"",
        "SELECT * FROM \"Row\" ORDER BY \"id\"",
        "SELECT * FROM \"Column\" ORDER BY \"id\"",
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.header ? " rows after a header" : " rows"));
        const std::string csv = path("t" + std::to_string(c.rows) + ".csv");
        {
            std::ofstream out(csv, std::ios::binary);
            if (c.header)
                out << "n,word,answer\n";
            for (int r = 1; r <= c.rows; ++r) {
                const auto fields = line(r);
                for (size_t i = 0; i < fields.size(); ++i)
                    out << (i ? "," : "") << csvField(fields[i]);
                out << "\n";
            }
        }
        const std::string imported = path("imported" + std::to_string(c.rows) + ".ov");
        {
            auto m = mainModel();
            m->openStore(imported);
            SavingDelegate delegate(*m);
            FileImporter importer;
            importer.setModel(m.get());
            importer.setDelegate(&delegate);
            importer.createWorkspaceFromText(csv, c.header, 0, U',', ".");
            EXPECT_EQ(delegate.code, -1);
            m->closeStores();
        }
        // The same rows one object at a time, saved every 100 rows, then each column's statistics.
        const std::string oneByOne = path("objects" + std::to_string(c.rows) + ".ov");
        {
            auto m = mainModel();
            m->openStore(oneByOne);
            m->addColumns(c.header ? std::vector<std::string>{"n", "word", "answer"}
                                   : std::vector<std::string>{"Var1", "Var2", "Var3"});
            for (int r = 1; r <= c.rows; ++r) {
                m->addRow(static_cast<uint64_t>(r), line(r), m->columns());
                if (r % 100 == 0) {
                    m->saveContext();
                    m->managedObjectContext()->reset();
                }
            }
            m->saveContext();
            for (const auto& column : m->columns()) {
                m->basicStatsForColumn(*column);
                column->setVariableType(Model::guessTypeOfColumn(*column));
                m->saveContext();
            }
            m->closeStores();
        }
        for (const auto& q : queries) {
            SCOPED_TRACE(q);
            const auto expected = rawRows(oneByOne, q, "", true);
            EXPECT_EQ(rawRows(imported, q, "", true), expected);
        }
        EXPECT_EQ(rawInt(imported, "SELECT count(*) FROM \"Cell\""), 3LL * c.rows);
        EXPECT_EQ(rawInt(imported, "SELECT count(*) FROM \"CellRecords\" WHERE \"first\" % 4096 <> 0"), 0);
    }
}

// Rows that the import adds beside cells already stored (a second import into the same workspace, an
// empty table filled in) keep the stored cells; a row already at a position goes beside it, as an
// object inserted there would. The same in a file that lacks the index of records by first position,
// through which the write asks whether a record is there.
TEST_F(FileImporterRecordsTest, RowsAddedOverStoredCellsKeepThem) {
    for (const bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with the index" : "without the index");
        const std::string file = path(withIndex ? "W.ov" : "WithoutIndex.ov");
        auto m = mainModel();
        m->openStore(file);
        m->addColumns({"a", "b"});
        const auto columns = m->columns();
        for (int r : {2, 5000})
            m->addRow(static_cast<uint64_t>(r), {"old" + std::to_string(r), "x"}, columns);
        m->saveContext();
        if (!withIndex)
            rawSql(file, "DROP INDEX \"CellRecordsByFirst\"");
        Model::RowBatch batch;
        batch.start(4090, columns);
        for (int r = 4090; r <= 5001; ++r)
            batch.add({"new" + std::to_string(r), "y"});
        m->addRows(batch);
        m->saveContext();
        m->managedObjectContext()->reset();
        const auto cells = m->cellsForColumn(*m->columnNumber(0), {{"rowNum", true}, {"id", true}});
        std::vector<std::string> texts;
        for (const auto& cell : cells)
            if (cell->rowNum() == 2 || cell->rowNum() == 4095 || cell->rowNum() == 4096 ||
                cell->rowNum() == 5000 || cell->rowNum() == 5001)
                texts.push_back(std::to_string(cell->rowNum().value_or(-1)) + "=" + cell->data());
        EXPECT_EQ(texts, (std::vector<std::string>{"2=old2", "4095=new4095", "4096=new4096", "5000=old5000",
                                                   "5000=new5000", "5001=new5001"}));
        EXPECT_EQ(cells.size(), 2u + (5001 - 4090 + 1));
        EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"CellLoose\""), 2);
        m->closeStores();
    }
}

// The rows of a batch take the ids that rows added one at a time would take: after rows deleted before
// the save (their ids are not given again before it) and after a save (the next id then follows the
// largest kept).
TEST_F(FileImporterRecordsTest, ABatchsRowsTakeTheIdsOfRowsAddedOneByOne) {
    const std::string file = path("Ids.ov");
    auto m = mainModel();
    m->openStore(file);
    m->addColumns({"a"});
    const auto columns = m->columns();
    auto addBatch = [&](uint64_t first, int rows) {
        Model::RowBatch batch;
        batch.start(first, columns);
        for (int r = 0; r < rows; ++r)
            batch.add({"x"});
        m->addRows(batch);
    };
    auto deleteRows = [&](const std::string& predicate) {
        m->managedObjectContext()->deleteObjects("Row", predicate);
    };
    addBatch(1, 70);
    deleteRows("\"num\" > 68");
    addBatch(71, 2); // not 69 and 70, given before
    m->saveContext();
    deleteRows("\"num\" = 72");
    m->saveContext();
    addBatch(73, 1); // after the largest kept
    m->saveContext();
    m->closeStores();
    EXPECT_EQ(rawRows(file, "SELECT \"id\", \"num\" FROM \"Row\" WHERE \"id\" > 66 ORDER BY \"id\""),
              (std::vector<std::string>{"67|67", "68|68", "71|71", "72|73"}));
}

// Between an import's saves, whatever else wrote to the file moves the next ids past its objects: the
// next batch after a save and a reset never gives an id that is taken.
TEST_F(FileImporterRecordsTest, ABatchAfterASaveTakesIdsPastWhatOthersWroteMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(Model& importing, const std::string& file)> between;
        std::vector<std::string> expected; // the cells' "id|rowNum|data" from the fourth row on
    };
    const Case cases[] = {
        {"nothing", [](Model&, const std::string&) {}, {"4|4|x", "5|5|x"}},
        {"another connection adds a row",
         [](Model& importing, const std::string&) {
             auto other = backgroundModel(importing);
             other->addRow(100, {"other"}, other->columns());
             other->saveContext();
         },
         {"4|100|other", "5|4|x", "6|5|x"}},
        {"another program deletes the last row",
         [](Model&, const std::string& file) {
             rawSql(file, "DELETE FROM \"Row\" WHERE \"num\" = 3; DELETE FROM \"Cell\" WHERE \"rowNum\" = 3");
         },
         {"3|4|x", "4|5|x"}},
        {"the importing context deletes the last row and saves",
         [](Model& importing, const std::string&) {
             importing.managedObjectContext()->deleteObjects("Cell", "\"rowNum\" = 3");
             importing.managedObjectContext()->deleteObjects("Row", "\"num\" = 3");
             importing.saveContext();
         },
         {"3|4|x", "4|5|x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ov");
        auto m = mainModel();
        m->openStore(file);
        m->addColumns({"a"});
        auto addBatch = [&](uint64_t first, int rows) {
            Model::RowBatch batch;
            batch.start(first, m->columns());
            for (int r = 0; r < rows; ++r)
                batch.add({"x"});
            m->addRows(batch);
            m->saveContext();
            m->managedObjectContext()->reset();
        };
        addBatch(1, 3);
        c.between(*m, file);
        addBatch(4, 2);
        m->closeStores();
        EXPECT_EQ(
            rawRows(file,
                    "SELECT \"id\", \"rowNum\", \"data\" FROM \"Cell\" WHERE \"id\" > 3 OR \"rowNum\" > "
                    "3 ORDER BY \"id\""),
            c.expected);
    }
}

// Cells written whole are found by their ids alone (an edit or a delete looks a cell up that way), in
// the first and later records, in their runs of ids and at their ends; an edit lands on its cell only.
TEST_F(FileImporterRecordsTest, CellsWrittenWholeAreFoundAndEditedByTheirIds) {
    auto m = mainModel();
    const std::string file = path("W.ov");
    m->openStore(file);
    m->addColumns({"a", "b", "c"});
    const auto columns = m->columns();
    Model::RowBatch batch;
    batch.start(1, columns);
    for (int r = 1; r <= 5000; ++r)
        batch.add({"a" + std::to_string(r), "b" + std::to_string(r), "c" + std::to_string(r)});
    m->addRows(batch);
    m->saveContext();
    // A cell kept loose beside them: a second object at a taken place.
    m->addRow(7, {"again"}, {columns[0]});
    m->saveContext();
    const int64_t firstId = rawInt(file, "SELECT min(\"id\") FROM \"Cell\"");
    struct Case {
        const char* name;
        int64_t id;
        std::string expected; // colNum:rowNum:data, or "" for no cell
    };
    const Case cases[] = {
        {"the first cell", firstId, "0:1:a1"},
        {"the next column of the first row", firstId + 1, "1:1:b1"},
        {"the second row", firstId + 3, "0:2:a2"},
        {"the last row of the first record", firstId + int64_t{3} * 4094 + 2, "2:4095:c4095"},
        {"the first row of the second record", firstId + int64_t{3} * 4095, "0:4096:a4096"},
        {"the last cell", firstId + int64_t{3} * 4999 + 2, "2:5000:c5000"},
        {"the loose cell", firstId + int64_t{3} * 5000, "0:7:again"},
        {"past the last", firstId + int64_t{3} * 5000 + 1, ""},
        {"before the first", firstId - 1, ""},
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT \"colNum\", \"rowNum\", \"data\" FROM \"Cell\" WHERE \"id\" = ?",
                                 -1, &s, nullptr),
              SQLITE_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, c.id);
        std::string found;
        if (sqlite3_step(s) == SQLITE_ROW)
            found = std::to_string(sqlite3_column_int64(s, 0)) + ":" +
                    std::to_string(sqlite3_column_int64(s, 1)) + ":" +
                    reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        EXPECT_EQ(found, c.expected);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);

    for (int r : {1, 4095, 4096, 5000})
        m->cellsForColumn(*columns[1], {}, std::vector<int64_t>{r})[0]->setData("edited");
    m->saveContext();
    m->managedObjectContext()->reset();
    int edited = 0;
    for (const auto& column : m->columns())
        for (const auto& cell : m->cellsForColumn(*column, {{"rowNum", true}, {"id", true}})) {
            const int64_t r = cell->rowNum().value_or(0);
            const bool wasEdited = column->num() == 1 && (r == 1 || r == 4095 || r == 4096 || r == 5000);
            edited += wasEdited;
            if (!wasEdited && !(column->num() == 0 && r == 7 && cell->data() == "again")) {
                ASSERT_EQ(cell->data(),
                          std::string(1, static_cast<char>('a' + column->num())) + std::to_string(r));
            } else if (wasEdited) {
                EXPECT_EQ(cell->data(), "edited");
            }
        }
    EXPECT_EQ(edited, 4);
}

} // namespace

// The SQL function that writes whole records, called as any SQL may call it: runs of cells across a
// record's end, over cells already there (those go beside them), in lengths not in their shortest form,
// in a group no record can hold, and the inputs it refuses with the cause.
TEST_F(FileImporterRecordsTest, AppendedRunsOfCellsLandInTheirRecordsOrBesideThem) {
    const std::string file = path("W.ov");
    {
        auto m = mainModel();
        m->openStore(file);
        m->addColumns({"a"});
        m->saveContext();
        m->closeStores();
    }
    // The answer of one call, or its error message.
    auto call = [&](const std::string& arguments, const std::string& entity = "'Cell'") {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, ("SELECT packed_append(" + entity + ", " + arguments + ")").c_str(), -1,
                               &s, nullptr) == SQLITE_OK) {
            out = sqlite3_step(s) == SQLITE_ROW ? std::to_string(sqlite3_column_int64(s, 0))
                                                : sqlite3_errmsg(db);
        } else {
            out = sqlite3_errmsg(db);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    };
    struct Case {
        const char* arguments;
        const char* answer;
    };
    const Case cases[] = {
        {"7, 4094, 100, 1, X'026102620263'", "3"}, // a, b, c at 4094..4096: two records
        {"7, 4095, 200, 1, X'027800027A'", "3"},   // x and null where b and c are, z after them
        {"8, 4096, 300, 2, X'820061820062'", "2"}, // lengths of two bytes: merged one by one
        {"-1, 5, 400, 1, X'0271'", "1"},           // no record holds a negative group
        {"9, 0, 500, 1, X'0561'", "packed_append: damaged texts"},
        {"9, 0, 500, 1, X'026180'", "packed_append: damaged texts"}, // a length cut short after a cell
        {"9, 0, 500, 1, X'0261FFFFFFFFFFFFFFFFFFFF01'", "packed_append: damaged texts"}, // past 64 bits
        {"9, 0, 0, 1, X'0261'", "packed_append: an id out of range"},
        {"9, 0, 9223372036854775807, 1, X'02610262'", "packed_append: a position or id out of range"},
        {"9, 9223372036854775806, 500, 1, X'026102620263'", "packed_append: a position or id out of range"},
        {"9, 0, 500, 4611686018427387904, X'026102620263'", "packed_append: a position or id out of range"},
        {"9, 0, 2, -1, X'026102620263'", "packed_append: an id out of range"},
        {"9, '0', 500, 1, X'0261'", "packed_append: a key, position or id that is not an integer"},
        {"9, 0, 500, 1.5, X'0261'", "packed_append: a key, position or id that is not an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(call(c.arguments), c.answer);
    }
    // A text of 200 bytes, whose length takes two bytes in its shortest form, across a record's end.
    EXPECT_EQ(call("10, 4095, 600, 1, X'C901" + std::string(400, '6') + "0262'"), "2");
    // Many texts are walked in bigger steps until their last bytes: one cut short there is still found,
    // and nothing of them is kept.
    std::string manyTexts;
    for (int k = 0; k < 100; ++k)
        manyTexts += "0261";
    EXPECT_EQ(call("11, 0, 700, 1, X'" + manyTexts + "0561'"), "packed_append: damaged texts");
    for (const char* entity : {"'Row'", "NULL"}) {
        SCOPED_TRACE(entity);
        EXPECT_EQ(call("9, 0, 500, 1, X'0261'", entity), "packed_append: no packed entity of that name");
    }
    EXPECT_EQ(
        rawRows(file, "SELECT \"colNum\", \"rowNum\", \"id\", \"data\" FROM \"Cell\" WHERE \"colNum\" <> 0 "
                      "ORDER BY \"colNum\", \"rowNum\", \"id\""),
        (std::vector<std::string>{"-1|5|400|q", "7|4094|100|a", "7|4095|101|b", "7|4095|200|x",
                                  "7|4096|102|c", "7|4096|201|∅", "7|4097|202|z", "8|4096|300|a",
                                  "8|4097|302|b", "10|4095|600|" + std::string(200, 'f'), "10|4096|601|b"}));
    EXPECT_EQ(
        rawRows(file, "SELECT \"key\", \"first\" FROM \"CellRecords\" WHERE \"key\" <> 0 ORDER BY 1, 2"),
        (std::vector<std::string>{"7|0", "7|4096", "8|4096", "10|0", "10|4096"}));
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"CellLoose\""), 3);
}
