// Metadata, status line, demo detection, the fetches and the delete rules of a workspace.
#include "StoreFixture.h"

#include "platform/foundation/Log.h"

TEST_F(StoreTest, MetadataKeysAreExactAndKeptOnce) {
    auto m = mainModel();
    // Two writes to one key leave a single Metadata record that holds the later value. Lookups
    // match the key case-sensitively, so "DecimalSeparator" and "decimalseparator" find nothing
    // through either accessor.
    m->openStore(path("M.ov"));
    m->setMetadataValue(",", "decimalSeparator");
    m->setMetadataValue(".", "decimalSeparator");
    EXPECT_EQ(m->metadataValueForKey("decimalSeparator"), ".");
    EXPECT_FALSE(m->metadataValueForKey("DecimalSeparator"));
    EXPECT_FALSE(m->metadataForKey("decimalseparator"));
    // The raw fetch counts records instead of trusting the lookup, so a second record kept for the
    // same key would show here as 2.
    EXPECT_EQ(
        fetchedCount(*m->managedObjectContext(), {"Metadata", "\"key\" = 'decimalSeparator'", {}, {}, 0}), 1);
    EXPECT_FALSE(m->managedObjectContext()->hasChanges()) << "setMetadataValue saves";
}

TEST_F(StoreTest, StatusLineInBothForms) {
    auto m = mainModel();
    // With no store open, the default short form and the Pad long form both name "None" with zero
    // counts.
    EXPECT_EQ(m->statusLine(), "None, 0 Variables, 0 Observations");
    m->setUserInterfaceIdiom(Model::Idiom::Pad);
    EXPECT_EQ(m->statusLine(), "Open Workspace: None, Source File: N/A, Variables: 0, Observations: 0");

    m->openStore(path("Survey.ov"));
    // fill(*m, 4) gives three variables and four observations, the counts in the texts below.
    fill(*m, 4);
    // The "__EMPTY__" data source is shown as "Entered Manually" in the long form.
    m->setMetadataValue("__EMPTY__", "dataSource");
    EXPECT_EQ(m->statusLine(),
              "Open Workspace: Survey.ov, Source File: Entered Manually, Variables: 3, Observations: 4");
    // A full path is shown by its last component only, "survey.csv". The short Phone form leaves
    // the source out entirely.
    m->setMetadataValue("/home/u/data/survey.csv", "dataSource");
    m->setUserInterfaceIdiom(Model::Idiom::Phone);
    EXPECT_EQ(m->statusLine(), "Survey.ov, 3 Variables, 4 Observations");
    m->setUserInterfaceIdiom(Model::Idiom::Pad);
    EXPECT_EQ(m->statusLine(),
              "Open Workspace: Survey.ov, Source File: survey.csv, Variables: 3, Observations: 4");
}

TEST_F(StoreTest, DemoIsTheExampleDataOfTheResourcesFolder) {
    std::string resources = path("res");
    fs::create_directories(resources);
    // The resources folder is a static setting shared by every Model, so it is set before the
    // model is made and reset at the end of the test.
    Model::setResourcesFolder(resources);
    auto m = mainModel();
    m->openStore(path("D.ov"));
    struct Case {
        std::string source;
        bool demo;
    };
    // The .txt and .csv names in the resources folder count as demo, even when written with a "./"
    // step. Another extension does not count, nor does the same name in another folder, a bare
    // relative name or "__EMPTY__".
    const Case cases[] = {
        {resources + "/example.txt", true},
        {resources + "/example.csv", true},
        {resources + "/./example.csv", true},
        {resources + "/example.xls", false},
        {path("example.csv"), false},
        {"example.csv", false},
        {"__EMPTY__", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Each case overwrites the one dataSource entry, so isDemo sees only the current case.
        m->setMetadataValue(c.source, "dataSource");
        EXPECT_EQ(m->isDemo(), c.demo);
    }
    // This restores the static folder so that later tests do not see this one.
    Model::setResourcesFolder("");
}

TEST_F(StoreTest, NumbersFindOneRecordAndReportDuplicates) {
    auto m = mainModel();
    m->openStore(path("N.ov"));
    fill(*m, 2);
    // The capture collects log lines from here on, so the empty check below proves that a lookup
    // of an absent number is silent.
    foundation::LogCapture log;
    EXPECT_FALSE(m->columnNumber(9));
    EXPECT_FALSE(m->rowNumber(9));
    EXPECT_TRUE(log.lines().empty());

    // The duplicate column and the extra row are inserted without a save. The duplicate messages
    // below show that the number lookups see these unsaved objects, and that they still return one
    // of the matches.
    auto dup = m->managedObjectContext()->insertNewObject<Column>();
    dup->setNum(1);
    dup->setName("b2");
    auto extra = m->managedObjectContext()->insertNewObject<Row>();
    extra->setNum(2);
    EXPECT_TRUE(m->columnNumber(1));
    EXPECT_TRUE(m->rowNumber(2));
    EXPECT_TRUE(log.contains("More than one column found with same number."));
    EXPECT_TRUE(log.contains("More than one row found with same number."));
}

TEST_F(StoreTest, CellFetchesByColumnRowsAndSort) {
    auto m = mainModel();
    m->openStore(path("C.ov"));
    m->addColumns({"v"});
    auto columns = m->columns();
    const char* values[] = {"b", "a", "", "b", "c"};
    for (int r = 0; r < 5; ++r)
        m->addRow(static_cast<uint64_t>(r) + 1, {values[r]}, columns);
    // A row with no data still gets a cell, stored as "", so the column holds six cells.
    m->addRow(6, {}, columns); // a short data line stores ""
    auto column = m->columnNumber(0);

    // Sorting by rowNum descending puts row 6, with its empty text, first.
    auto byRowDesc = m->cellsForColumn(*column, {{"rowNum", false}});
    ASSERT_EQ(byRowDesc.size(), 6u);
    EXPECT_EQ(byRowDesc[0]->rowNum(), 6);
    EXPECT_EQ(byRowDesc[0]->data(), "");
    // In data order then rowNum order, the cells run "" (row 3), "" (row 6), "a" (row 2), "b" (row
    // 1), "b" (row 4), "c" (row 5). So index 2 is "a" and index 3 is row 1.
    auto byData = m->cellsForColumn(*column, {{"data", true}, {"rowNum", true}});
    EXPECT_EQ(byData[2]->data(), "a");
    EXPECT_EQ(byData[3]->rowNum(), 1);

    // An empty row vector selects nothing, while an absent one selects every row.
    EXPECT_EQ(m->cellsForColumn(*column, {}, std::vector<int64_t>{}).size(), 0u)
        << "an empty row set is no row";
    // Row 99 has no cell, so rows 5 and 2 give two cells, sorted to row 2 "a" then row 5 "c".
    auto some = m->cellsForColumn(*column, {{"rowNum", true}}, std::vector<int64_t>{5, 2, 99});
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0]->data(), "a");
    EXPECT_EQ(some[1]->data(), "c");

    // With no row set every row counts and the empty text is dropped, leaving a, b, c after the
    // sort. A null column yields no result at all.
    auto distinct = m->distinctValuesForColumn(column.get());
    ASSERT_TRUE(distinct);
    std::sort(distinct->begin(), distinct->end());
    EXPECT_EQ(*distinct, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(m->distinctValuesForColumn(nullptr));
    using Texts = std::vector<std::string>;
    EXPECT_EQ(m->distinctValuesForColumn(column.get(), std::nullopt), (Texts{"b", "a", "c"}))
        << "in the order of their first rows, the empty text left out";
    // A repeated row number and the missing row 99 add nothing: row 2 gives "a" and row 5 gives
    // "c".
    EXPECT_EQ(m->distinctValuesForColumn(column.get(), std::vector<int64_t>{5, 2, 99, 2}), (Texts{"a", "c"}));
    // Rows 3 and 6 hold only "", so the result is present but empty, not absent.
    EXPECT_EQ(m->distinctValuesForColumn(column.get(), std::vector<int64_t>{3, 6}), Texts{});
    EXPECT_EQ(m->distinctValuesForColumn(column.get(), std::vector<int64_t>{}), Texts{});
    // A changed cell shows in the next read, saved or not.
    byData[2]->setData("d");
    // byData[2] is row 2's cell, now "d" though unsaved, so the first-row order reads b, d, c.
    EXPECT_EQ(m->distinctValuesForColumn(column.get()), (Texts{"b", "d", "c"}));
    m->saveContext();
    EXPECT_EQ(m->distinctValuesForColumn(column.get(), std::vector<int64_t>{1, 2}), (Texts{"b", "d"}));
    // byData[0] is row 3's empty cell, first in data order because ties go to the lower rowNum.
    // Once it reads "e", rows 3 and 4 give e then b.
    byData[0]->setData("e");
    EXPECT_EQ(m->distinctValuesForColumn(column.get(), std::vector<int64_t>{3, 4}), (Texts{"e", "b"}));

    auto row = m->rowNumber(2);
    // With a single column, row 2 holds exactly one cell, at colNum 0.
    auto rowCells = m->cellsForRow(*row);
    ASSERT_EQ(rowCells.size(), 1u);
    EXPECT_EQ(rowCells[0]->colNum(), 0);
}

TEST_F(StoreTest, AnalysesSortAndRelationshipsFollowTheirRules) {
    auto m = mainModel();
    m->openStore(path("A.ov"));
    fill(*m, 2);
    auto ctx = m->managedObjectContext();
    auto a = m->columnNumber(0), b = m->columnNumber(1);
    // lastOpened 1000 against 2000 makes analyses() list "newer" first.
    auto older = ctx->insertNewObject<Analysis>();
    older->setName("older");
    older->setLastOpened(1000);
    auto newer = ctx->insertNewObject<Analysis>();
    newer->setName("newer");
    newer->setLastOpened(2000);
    newer->setLeft(a.get());
    newer->setRight(b.get());
    newer->addColumnsObject(*a);
    newer->addColumnsObject(*b);
    newer->setExpected("0.50");
    auto w = ctx->insertNewObject<WhereClause>();
    w->setX(b.get());
    w->setOp(10);
    // The levels are kept as a set. The repeated "r1c1" is dropped, and the rest read back in byte
    // order: "quote…" before "r1c1" before the non-ASCII "ünï".
    w->setLevels({"r1c1", "quote \" and \\ slash", "r1c1", "ünï"});
    newer->addWheresObject(*w);
    m->saveContext();

    auto analyses = m->analyses();
    ASSERT_EQ(analyses.size(), 2u);
    EXPECT_EQ(analyses[0]->name(), "newer");
    EXPECT_EQ(analyses[0]->left()->name(), "a");
    EXPECT_EQ(analyses[0]->columns().size(), 2u);
    // Each relationship is readable from both sides: a lists the analysis that names it among its
    // columns, and b lists the analysis it is the right side of.
    EXPECT_EQ(a->analyses().size(), 1u);
    EXPECT_EQ(b->rightOf().size(), 1u);
    EXPECT_EQ(analyses[0]->expected(), "0.50");
    ASSERT_EQ(analyses[0]->wheres().size(), 1u);
    EXPECT_EQ(analyses[0]->wheres()[0]->levels(),
              (std::vector<std::string>{"quote \" and \\ slash", "r1c1", "ünï"}));
    // The inverse link resolves to the same live object that was inserted, not a copy.
    EXPECT_EQ(analyses[0]->wheres()[0]->whereOfAnalysis().get(), newer.get());
    // The JSON length of 3 confirms that the duplicate level was dropped in the file too.
    EXPECT_EQ(rawInt(path("A.ov"), "SELECT json_array_length(\"levels\") FROM \"WhereClause\""), 3)
        << "the level set is plain JSON for outside tools";

    // Removing a column clears the slots that named it and drops the filter conditions on it.
    ctx->deleteObject(*b);
    // These effects are checked before any save, so the delete rules act in the context at once.
    EXPECT_TRUE(b->isDeleted());
    EXPECT_FALSE(newer->right());
    EXPECT_EQ(newer->columns().size(), 1u);
    EXPECT_TRUE(w->isDeleted());
    EXPECT_TRUE(newer->wheres().empty());
    // Removing an analysis takes its filters with it.
    auto w2 = ctx->insertNewObject<WhereClause>();
    w2->setX(a.get());
    // w2 hangs off the analysis through the second wheres relationship. Deleting the analysis
    // deletes w2 along with it.
    older->addWheres2Object(*w2);
    ctx->deleteObject(*older);
    EXPECT_TRUE(w2->isDeleted());
    m->saveContext();
    // After the save no filter remains: w went with column b, w2 with the older analysis.
    EXPECT_EQ(fetchedCount(*ctx, {"WhereClause", "", {}, {}, 0}), 0);
    // Only the link between "newer" and column a is left in the join table.
    EXPECT_EQ(rawInt(path("A.ov"), "SELECT count(*) FROM \"AnalysisColumns\""), 1);
}

// dropAll removes the columns, rows, cells and analyses but leaves Metadata. It saves, and it
// marks an object held from before as deleted.
TEST_F(StoreTest, DropAllKeepsFiltersAndMetadata) {
    auto m = mainModel();
    m->openStore(path("Drop.ov"));
    fill(*m, 3);
    m->setMetadataValue(".", "decimalSeparator");
    auto held = m->columnNumber(0);
    // This analysis is unsaved, yet dropAll removes it too.
    m->managedObjectContext()->insertNewObject<Analysis>()->setName("x");
    m->dropAll();
    EXPECT_EQ(m->countColumns(), 0u);
    EXPECT_EQ(m->countRows(), 0u);
    EXPECT_TRUE(m->analyses().empty());
    EXPECT_TRUE(held->isDeleted());
    EXPECT_EQ(m->metadataValueForKey("decimalSeparator"), ".");
    EXPECT_FALSE(m->managedObjectContext()->hasChanges());
    // The raw count shows that the cells are gone from the file, not just from the context.
    EXPECT_EQ(rawInt(path("Drop.ov"), "SELECT count(*) FROM \"Cell\""), 0);
}

TEST_F(StoreTest, OpeningAnotherWorkspaceDetachesTheFirstOnesObjects) {
    auto m = mainModel();
    m->openStore(path("One.ov"));
    fill(*m, 1);
    auto column = m->columnNumber(0);
    m->openStore(path("Two.ov"));
    // Opening a second file detaches objects fetched from the first and raises no alert.
    EXPECT_TRUE(column->isDetached());
    EXPECT_EQ(m->currentStore(), path("Two.ov"));
    EXPECT_EQ(m->countColumns(), 0u);
    EXPECT_EQ(alerts, 0);
}

TEST_F(StoreTest, ObjectOfAContextWhoseStoreChangedRefusesWrites) {
    auto shared = mainModel();
    shared->openStore(path("One.ov"));
    fill(*shared, 1);
    // The worker's context reads the same store as shared. Once shared switches files, a write
    // through the worker's column is refused with a log line, the object becomes detached and the
    // worker keeps no changes. Neither file is touched.
    auto worker = backgroundModel(*shared);
    auto column = worker->columnNumber(0);
    ASSERT_TRUE(column);
    shared->openStore(path("Two.ov")); // the worker's context has not looked since
    foundation::LogCapture log;
    column->setName("written to the wrong file?");
    EXPECT_TRUE(log.contains("no longer in its context"));
    EXPECT_TRUE(column->isDetached());
    EXPECT_FALSE(worker->managedObjectContext()->hasChanges());
    EXPECT_EQ(rawInt(path("One.ov"), "SELECT count(*) FROM \"Column\" WHERE \"name\" = 'a'"), 1);
    EXPECT_EQ(rawInt(path("Two.ov"), "SELECT count(*) FROM \"Column\""), 0);
}

TEST_F(StoreTest, DeletingHeldCellsOneByOne) {
    auto m = mainModel();
    m->openStore(path("Del.ov"));
    fill(*m, 50);
    auto ctx = m->managedObjectContext();
    auto cells = m->cellsForColumn(*m->columnNumber(2), {{"rowNum", true}});
    auto others = m->cellsForColumn(*m->columnNumber(0), {{"rowNum", true}});
    // Indices 0, 2, …, 48 delete 25 of column 2's 50 cells. Their neighbours and the cells of
    // other columns stay attached.
    for (size_t i = 0; i < cells.size(); i += 2)
        ctx->deleteObject(*cells[i]);
    EXPECT_TRUE(cells[0]->isDeleted());
    EXPECT_FALSE(cells[1]->isDetached());
    // cells[1] is row 2's cell, and fill writes "r<row>c<col>" into each cell.
    EXPECT_EQ(cells[1]->data(), "r2c2");
    EXPECT_FALSE(others[0]->isDetached());
    // A fetch after the deletions but before the save already leaves the deleted cells out.
    EXPECT_EQ(m->cellsForColumn(*m->columnNumber(2)).size(), 25u);
    m->saveContext();
    EXPECT_EQ(rawInt(path("Del.ov"), "SELECT count(*) FROM \"Cell\" WHERE \"colNum\" = 2"), 25);

    // A row deleted under a held cell of an older workspace clears that cell's link.
    auto row = m->rowNumber(1);
    // The cell is linked to row 1 and then the row is deleted. Both the link and the stored kRow
    // value become null.
    others[0]->setRow(row.get());
    ctx->deleteObject(*row);
    EXPECT_FALSE(others[0]->row());
    EXPECT_TRUE(store::isNull(others[0]->value(Cell::kRow)));
}
