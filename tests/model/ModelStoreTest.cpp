// The workspace store through Model: life cycle, upgrade, contexts, locks, failures and fetches.
#include "StoreFixture.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"

#include <thread>

// One workspace goes through create, fill, save on close and reopen. After the reopen, the
// columns, their cells and both metadata keys read back, and no alert is raised.
TEST_F(StoreTest, CreateFillSaveCloseReopen) {
    std::string file = path("Survey.ov");
    {
        auto m = mainModel();
        EXPECT_FALSE(m->currentStore());
        m->openStore(file);
        ASSERT_EQ(m->currentStore(), file);
        fill(*m, 5);
        m->setMetadataValue(".", "decimalSeparator");
        // The raw reads below run after the model is gone, so they show only what reached the
        // file.
        m->closeStores();
        EXPECT_FALSE(m->currentStore());
    }
    EXPECT_EQ(rawInt(file, "PRAGMA user_version"), 3);
    // Five rows by three columns give 15 cells.
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\""), 15);

    auto m = mainModel();
    m->openStore(file);
    EXPECT_EQ(m->countColumns(), 3u);
    EXPECT_EQ(m->countRows(), 5u);
    auto columns = m->columns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1]->name(), "b");
    EXPECT_EQ(columns[1]->num(), 1);
    EXPECT_EQ(columns[1]->order(), 1);
    EXPECT_EQ(columns[1]->type(), 0);
    auto cells = m->cellsForColumn(*columns[1], {{"rowNum", true}});
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[4]->data(), "r5c1");
    EXPECT_EQ(cells[4]->rowNum(), 5);
    EXPECT_EQ(m->metadataValueForKey("decimalSeparator"), ".");
    // A newly created store is marked "hasCellIndices" = "YES" without any upgrade run.
    EXPECT_EQ(m->metadataValueForKey("hasCellIndices"), "YES");
    EXPECT_EQ(alerts, 0);
}

// A user_version 1 file has cells linked only by row and column ids. Opening it fills in each
// linked cell's colNum and rowNum, sets y's order to 1, its number, and records "hasCellIndices".
// The orphan cell keeps null indices.
TEST_F(StoreTest, OlderWorkspaceGetsCellIndicesOnceOnly) {
    std::string file = path("Old.ov");
    // A workspace of an earlier release: cells linked to rows and columns, no colNum/rowNum, columns
    // in a display order unrelated to their numbers, no "hasCellIndices".
    rawSql(file, R"(
        CREATE TABLE "Row" ("id" INTEGER PRIMARY KEY, "num" INTEGER);
        CREATE TABLE "Column" ("id" INTEGER PRIMARY KEY, "name" TEXT, "num" INTEGER, "order" INTEGER, "type" INTEGER);
        CREATE TABLE "Cell" ("id" INTEGER PRIMARY KEY, "data" TEXT, "row" INTEGER, "column" INTEGER);
        CREATE TABLE "Metadata" ("id" INTEGER PRIMARY KEY, "key" TEXT, "value" TEXT);
        INSERT INTO "Row" VALUES (10, 1), (11, 2);
        INSERT INTO "Column" VALUES (20, 'x', 0, 1, 3), (21, 'y', 1, 0, 1);
        INSERT INTO "Cell" VALUES (1, '1.5', 10, 20), (2, 'red', 10, 21), (3, '2.5', 11, 20), (4, 'blue', 11, 21),
                                  (5, 'orphan', NULL, NULL);
        INSERT INTO "Metadata" VALUES (1, 'dataSource', '/somewhere/old.csv');
        PRAGMA user_version = 1;)");
    {
        auto m = mainModel();
        m->openStore(file);
        ASSERT_EQ(m->currentStore(), file);
        EXPECT_EQ(m->metadataValueForKey("hasCellIndices"), "YES");
        auto y = m->columnNumber(1);
        ASSERT_TRUE(y);
        EXPECT_EQ(y->order(), 1);
        // y's cells follow their rows' numbers: row id 10 (num 1) gives "red" and row id 11 (num
        // 2) gives "blue".
        auto cells = m->cellsForColumn(*y, {{"rowNum", true}});
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0]->data(), "red");
        EXPECT_EQ(cells[1]->data(), "blue");
        EXPECT_EQ(cells[1]->rowNum(), 2);
        EXPECT_EQ(cells[1]->row()->num(), 2); // the old link still resolves
        auto row1 = m->rowNumber(1);
        ASSERT_TRUE(row1);
        EXPECT_EQ(m->cellsForRow(*row1).size(), 2u);
        m->closeStores();
    }
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\" WHERE \"colNum\" IS NULL AND \"rowNum\" IS NULL"),
              1)
        << "a cell without links keeps no indices";
    // Undo part of the upgrade behind the store's back: a second open must not repeat it.
    rawSql(file, "UPDATE \"Cell\" SET \"colNum\" = NULL WHERE \"id\" = 1; UPDATE \"Column\" SET \"order\" = "
                 "7 WHERE \"num\" = 0;");
    auto m = mainModel();
    m->openStore(file);
    EXPECT_EQ(m->columnNumber(0)->order(), 7);
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\" WHERE \"colNum\" IS NULL"), 2);
    auto entries =
        fetchedCount(*m->managedObjectContext(), {"Metadata", "\"key\" = 'hasCellIndices'", {}, {}, 0});
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(alerts, 0);
}

TEST_F(StoreTest, UnsavedInsertsAreSeenOnlyByTheirOwnContext) {
    std::string file = path("W.ov");
    auto m = mainModel();
    m->openStore(file);
    // other dereferences columnNumber(0) below, so this column must already be in the file when
    // other opens it.
    m->addColumns({"a"});
    auto other = mainModel(); // another coordinator: another connection to the same file
    other->openStore(file);

    // The row stays unsaved, so only m's counts and fetches see it until saveContext.
    m->addRow(1, {"x"}, m->columns());
    EXPECT_EQ(m->countRows(), 1u);
    EXPECT_EQ(m->cellsForColumn(*m->columnNumber(0)).size(), 1u);
    EXPECT_EQ(other->countRows(), 0u);
    EXPECT_EQ(other->cellsForColumn(*other->columnNumber(0)).size(), 0u);

    m->saveContext();
    EXPECT_EQ(other->countRows(), 1u);
    EXPECT_EQ(alerts, 0);
}

TEST_F(StoreTest, WorkerSavesWhileMainHoldsUnsavedInserts) {
    std::string file = path("W.ov");
    auto shared = mainModel();
    shared->openStore(file);
    shared->addColumns({"a"});
    shared->addRow(1, {"main"}, shared->columns()); // unsaved: the main context holds the write lock

    // started lets main save only after the worker has fetched its columns. The worker's addRow
    // then contends with main's pending write.
    std::atomic<bool> started{false};
    std::thread worker([&] {
        auto w = backgroundModel(*shared);
        auto columns = w->columns();
        started = true;
        w->addRow(2, {"worker"}, columns); // waits for the main context's save
        w->saveContext();
    });
    while (!started)
        std::this_thread::yield();
    shared->saveContext();
    worker.join();

    // A fresh model reads the file to confirm that both rows arrived.
    auto check = mainModel();
    check->openStore(file);
    EXPECT_EQ(check->countRows(), 2u);
    auto data = check->distinctValuesForColumn(check->columnNumber(0).get());
    ASSERT_TRUE(data);
    std::sort(data->begin(), data->end());
    EXPECT_EQ(*data, (std::vector<std::string>{"main", "worker"}));
    EXPECT_EQ(alerts, 0);
}

TEST_F(StoreTest, ReadWaitsOutAnotherWritersLock) {
    std::string file = path("W.ov");
    auto m = mainModel();
    m->openStore(file);
    fill(*m, 1);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // The raw connection holds an exclusive transaction with one more row while the reader thread
    // starts. The reader must wait for the COMMIT and then count 1 + 1 = 2 rows.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE; INSERT INTO \"Row\" (\"num\") VALUES (2);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    std::atomic<uint64_t> counted{0};
    std::thread reader([&] {
        auto w = backgroundModel(*m);
        counted = w->countRows() + 100; // +100: distinguishes "not run" from a count of 0
    });
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    reader.join();
    sqlite3_close(raw);
    EXPECT_EQ(counted, 102u) << "a locked store is waited for, never read as empty";
    EXPECT_EQ(alerts, 0);
}

TEST_F(StoreTest, FailedSaveKeepsChangesUntilALaterSaveWritesThem) {
    std::string file = path("Full.ov");
    auto m = mainModel();
    m->openStore(file);
    fill(*m, 2);
    // The file may not grow past its present size: the next big save fails as on a full disk.
    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1"));
    auto columns = m->columns();
    std::string big(2000, 'x');
    // Rows 3 through 400 add 398 rows, each with a 2000-character cell, more than the capped file
    // can take.
    for (int r = 3; r <= 400; ++r)
        m->addRow(static_cast<uint64_t>(r), {big, std::to_string(r), ""}, columns);
    {
        foundation::LogCapture log;
        m->saveContext();
        // The failed save is logged with this prefix and raises exactly one alert.
        EXPECT_TRUE(log.contains("Unresolved error store error 13"));
    }
    EXPECT_EQ(alerts, 1);
    // The failed save keeps every change in the context, while the file still holds the first 2
    // rows.
    EXPECT_TRUE(m->managedObjectContext()->hasChanges());
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Row\""), 2);

    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1073741823"));
    // With the cap raised, a plain second save writes all 398 pending rows and raises no new
    // alert.
    m->saveContext();
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(m->managedObjectContext()->hasChanges());
    m->closeStores();

    auto again = mainModel();
    again->openStore(file);
    EXPECT_EQ(again->countRows(), 400u);
    auto cells = again->cellsForColumn(*again->columnNumber(1), {{"rowNum", true}});
    ASSERT_EQ(cells.size(), 400u);
    EXPECT_EQ(cells[399]->data(), "400");
    // Row 3's first cell holds the full 2000-character text after the reopen.
    EXPECT_EQ(again->cellsForColumn(*again->columnNumber(0), {}, std::vector<int64_t>{3})[0]->data(), big);
}

TEST_F(StoreTest, WideRowsAreWholeAfterAFailedSaveIsWrittenLater) {
    std::string file = path("Wide.ov");
    auto m = mainModel();
    m->openStore(file);
    // Wide enough that a row's cells take several insert statements.
    constexpr int kCols = 150;
    std::vector<std::string> names;
    names.reserve(kCols);
    for (int c = 0; c < kCols; ++c)
        names.push_back("v" + std::to_string(c));
    m->addColumns(names);
    auto columns = m->columns();
    auto rowOf = [](int r, int width) {
        std::vector<std::string> data;
        data.reserve(static_cast<std::size_t>(width));
        for (int c = 0; c < width; ++c)
            data.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
        return data;
    };
    // Row 1 is saved before the cap, so the failed save later must leave the file at exactly 150
    // cells.
    m->addRow(1, rowOf(1, kCols), columns);
    m->saveContext();
    // The next save fails as on a full disk.
    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1"));
    for (int r = 2; r <= 40; ++r)
        m->addRow(static_cast<uint64_t>(r), rowOf(r, kCols), columns);
    // Row 41 has data for columns 0 to 69 only. Its other 80 cells are stored as "", which the
    // count at 508 checks.
    m->addRow(41, rowOf(41, 70), columns); // cells past the data's end are empty
    m->saveContext();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\""), kCols);

    ASSERT_FALSE(m->managedObjectContext()->execute("PRAGMA max_page_count = 1073741823"));
    // The extra cell has no data. It is counted among the distinct ids but not among the cells
    // with data.
    auto extra = m->managedObjectContext()->insertNewObject<Cell>();
    ASSERT_TRUE(extra);
    m->saveContext();
    EXPECT_EQ(alerts, 1);
    m->closeStores();

    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\" WHERE \"data\" IS NOT NULL"), 41 * kCols);
    // 41 × 150 = 6150 cells with data plus the extra one give 6151 ids. A span of 6150 between the
    // highest and lowest id means the ids have no gaps.
    EXPECT_EQ(rawInt(file, "SELECT count(DISTINCT \"id\") FROM \"Cell\""), 41 * kCols + 1);
    EXPECT_EQ(rawInt(file, "SELECT max(\"id\") - min(\"id\") FROM \"Cell\""), 41 * kCols)
        << "consecutive ids, the object inserted last after the rows";
    // Each cell of rows 1 to 40 holds its own "r<row>c<col>" text, so no row came back with
    // mixed-up cells.
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\" WHERE \"rowNum\" < 41 AND \"data\" != 'r' || "
                           "\"rowNum\" || 'c' || \"colNum\""),
              0);
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\" WHERE \"rowNum\" = 41 AND \"data\" = ''"),
              kCols - 70);
    EXPECT_EQ(rawInt(file, "SELECT count(*) FROM \"Cell\" WHERE \"rowNum\" = 41 AND \"colNum\" = 69 AND "
                           "\"data\" = 'r41c69'"),
              1);
}

TEST_F(StoreTest, ResetDetachesHeldObjects) {
    auto m = mainModel();
    m->openStore(path("R.ov"));
    fill(*m, 3);
    auto ctx = m->managedObjectContext();
    auto column = m->columnNumber(1);
    ASSERT_TRUE(column);
    // Two lookups of one record while it is held return the same object.
    EXPECT_EQ(m->columnNumber(1).get(), column.get()) << "one live object per row";

    m->addRow(4, {"", "", ""}, m->columns()); // unsaved, dropped by the reset
    // reset drops the unsaved row 4 and detaches held objects. A detached object still reads its
    // last values, refuses writes with a log line, and has no related objects.
    ctx->reset();
    EXPECT_TRUE(column->isDetached());
    EXPECT_EQ(column->name(), "b");
    {
        foundation::LogCapture log;
        column->setName("changed");
        EXPECT_TRUE(log.contains("no longer in its context"));
    }
    EXPECT_EQ(column->name(), "b");
    EXPECT_FALSE(column->toOne(0));
    EXPECT_TRUE(column->cells().empty());

    // Looking up the objectID again builds a new live object with the saved name.
    auto again = ctx->existingObject<Column>(column->objectID());
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), column.get());
    EXPECT_EQ(again->name(), "b");
    EXPECT_EQ(m->countRows(), 3u);
    EXPECT_FALSE(ctx->hasChanges());
}

TEST_F(StoreTest, ContextKeepsOnlyObjectsThatSomeoneHolds) {
    auto m = mainModel();
    m->openStore(path("U.ov"));
    fill(*m, 200);
    auto ctx = m->managedObjectContext();
    {
        // The cells are registered only while this vector holds them. After the block the count
        // falls to 0. GE leaves room for other registered objects.
        auto cells = m->cellsForColumn(*m->columnNumber(0));
        EXPECT_EQ(cells.size(), 200u);
        EXPECT_GE(ctx->registeredObjectCount(), 200u);
    }
    EXPECT_EQ(ctx->registeredObjectCount(), 0u);
    // While first holds the cell, a second fetch returns that same object, and it is the only one
    // registered.
    auto first = m->cellsForColumn(*m->columnNumber(0), {{"rowNum", true}})[0];
    EXPECT_EQ(m->cellsForColumn(*m->columnNumber(0), {{"rowNum", true}})[0].get(), first.get());
    EXPECT_EQ(ctx->registeredObjectCount(), 1u);
}

TEST_F(StoreTest, FilesThatAreNotWorkspacesRaiseOneAlertAndStayUnchanged) {
    std::string garbage = path("Garbage.ov");
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 300; ++i)
            out << "this is a text file, not a database " << i << "\n";
    }
    std::string truncated = path("Cut.ov");
    {
        auto m = mainModel();
        m->openStore(truncated);
        fill(*m, 300);
        m->closeStores();
    }
    auto size = fs::file_size(truncated);
    // Halving a 300-row workspace leaves the start of a database file with the rest missing.
    fs::resize_file(truncated, size / 2);
    std::string foreign = path("Other.ov");
    rawSql(foreign,
           "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x');");

    for (const auto& file : {garbage, truncated, foreign}) {
        SCOPED_TRACE(file);
        std::string before = readFile(file);
        std::string stem = fs::path(file).stem().string();
        // A file beside it whose name differs by a "~" is the user's: it stays.
        std::ofstream(path(stem + "~.ov")) << "the user's";
        // alerts is reset for each file so that every iteration counts only its own.
        alerts = 0;
        auto m = mainModel();
        foundation::LogCapture log;
        m->openStore(file);
        EXPECT_EQ(alerts, 1);
        EXPECT_TRUE(log.contains("Unresolved error store error"));
        EXPECT_FALSE(m->currentStore());
        EXPECT_EQ(m->countRows(), 0u);
        EXPECT_EQ(m->statusLine(), "None, 0 Variables, 0 Observations");
        // Saving and closing with no store open must raise no further alert and write nothing. The
        // original bytes, the "~" file and the absence of a journal check this.
        m->saveContext();
        m->closeStores();
        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(readFile(path(stem + "~.ov")), "the user's");
        EXPECT_FALSE(fs::exists(file + "-journal"));
    }
}

TEST_F(StoreTest, WorkerSavesAndHopsToMainWhichRefetches) {
    // mainQueue().sync from the worker runs its block on this thread, which runUntil keeps serving
    // until done is set.
    dispatch::setMainThread();
    auto shared = mainModel();
    shared->openStore(path("Hop.ov"));
    fill(*shared, 2);
    auto held = shared->columnNumber(0);
    store::ObjectId columnId = held->objectID();

    std::atomic<bool> done{false};
    uint64_t rowsSeenOnMain = 0;
    std::string nameSeenOnMain;
    dispatch::globalQueue().async([&] {
        auto w = backgroundModel(*shared);
        // The objectID gives the worker its own object for the column that main holds.
        auto column = w->managedObjectContext()->existingObject<Column>(columnId);
        column->setName("renamed");
        w->addRow(3, {"x", "y", "z"}, w->columns());
        w->saveContext(); // before the hop: no lock is held across it
        dispatch::mainQueue().sync([&] {
            rowsSeenOnMain = shared->countRows();
            auto again = shared->managedObjectContext()->existingObject<Column>(columnId);
            nameSeenOnMain = shared->columnNumber(0)->name();
            // Within shared's context, the re-fetch yields the very object main held, not a second
            // one.
            EXPECT_EQ(again.get(), held.get());
        });
        done = true;
    });
    ASSERT_TRUE(dispatch::runUntil([&] { return done.load(); }, 20));
    // These values were copied inside the hop and are read only after done is set.
    EXPECT_EQ(rowsSeenOnMain, 3u);
    EXPECT_EQ(nameSeenOnMain, "renamed");
    EXPECT_EQ(held->name(), "renamed") << "a re-fetch refreshes the object the main thread holds";
    EXPECT_EQ(alerts, 0);
}
