// The store layer's own pieces: the uniquing table, the text-set encoding, and the coordinator's
// refusal of files it must not touch, on a small schema of its own.
#include "platform/foundation/FaultInjection.h"
#include "platform/store/Connection.h"
#include "platform/store/Context.h"
#include "platform/store/Coordinator.h"
#include "platform/store/IdMap.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every object the request fetches; a read that fails fails the test.
std::vector<std::shared_ptr<store::ManagedObject>> fetched(store::Context& context,
                                                           const store::FetchRequest& request) {
    std::vector<std::shared_ptr<store::ManagedObject>> out;
    EXPECT_FALSE(context.executeFetchRequest(request, out));
    return out;
}

} // namespace

TEST(IdMap, AgreesWithAnOrderedMapUnderRandomPutsAndErases) {
    store::IdMap map;
    std::map<int64_t, store::ManagedObject*> reference;
    std::mt19937_64 rng(7);
    // Fake object addresses: the table only compares them.
    auto object = [](int64_t k) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): never dereferenced, only compared.
        return reinterpret_cast<store::ManagedObject*>(static_cast<uintptr_t>(k * 16));
    };
    for (int step = 0; step < 200000; ++step) {
        int64_t id = 1 + static_cast<int64_t>(rng() % 5000) * 7; // clustered ids, as rows of one column
        switch (rng() % 3) {
        case 0:
        case 1:
            map.put(id, object(id + step % 3));
            reference[id] = object(id + step % 3);
            break;
        default:
            if (auto it = reference.find(id); it != reference.end()) {
                map.erase(id, object(id + 99)); // another object's entry is left alone
                ASSERT_EQ(map.find(id), it->second);
                map.erase(id, it->second);
                reference.erase(it);
            }
        }
        if (step % 997 == 0) {
            ASSERT_EQ(map.size(), reference.size());
            for (const auto& [k, v] : reference)
                ASSERT_EQ(map.find(k), v) << k;
            ASSERT_EQ(map.find(4), nullptr);
        }
    }
    size_t seen = 0;
    map.forEach([&](int64_t k, store::ManagedObject* v) {
        ++seen;
        EXPECT_EQ(reference.at(k), v);
    });
    EXPECT_EQ(seen, reference.size());
}

TEST(TextSet, RoundTripsAndReadsWhatSqlWrites) {
    const std::vector<std::vector<std::string>> sets = {
        {},
        {"a"},
        {"b", "a", "b"},
        {"quote \" in", "back\\slash", "line\nbreak", "tab\there", "\x01 control"},
        {"ünïcödé", "日本", "😀"},
        {""},
    };
    for (const auto& set : sets) {
        auto expected = set;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(store::decodeTextSet(store::encodeTextSet(set)), expected);
    }
    // What SQLite's own JSON functions write (a user may edit the file with them).
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT json_array('x\"y', 'é', char(10), 'a\\b'), json('[\"\\ud83d\\ude00\", \"\\u00e9\"]')", -1,
        &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(store::decodeTextSet(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
              (std::vector<std::string>{"x\"y", "é", "\n", "a\\b"}));
    EXPECT_EQ(store::decodeTextSet(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
              (std::vector<std::string>{"😀", "é"}));
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_TRUE(store::decodeTextSet("not json").empty());
    EXPECT_EQ(store::decodeTextSet("[\"cut"), std::vector<std::string>{});
}

class CoordinatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ovrida-coord-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        auto s = std::make_shared<store::Schema>();
        s->version = 2;
        s->entities = {{"Note",
                        {{"text", store::AttributeType::Text}, {"n", store::AttributeType::Integer}},
                        {},
                        {},
                        {},
                        {},
                        std::nullopt}};
        schema = s;
    }
    void TearDown() override { fs::remove_all(folder); }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The saved notes' texts, in order, as another program reads them.
    static std::vector<std::string> savedTexts(const std::string& file) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT \"text\" FROM \"Note\" ORDER BY \"id\"", -1, &s, nullptr);
        std::vector<std::string> texts;
        while (sqlite3_step(s) == SQLITE_ROW)
            texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return texts;
    }
    // A workspace at `file` holding one saved note, and the context that saved it (gone before the
    // coordinator).
    struct OneSavedNote {
        std::shared_ptr<store::Coordinator> coordinator;
        std::unique_ptr<store::Context> context;
    };
    void openWithOneSavedNote(const std::string& file, const std::string& text, int64_t n,
                              OneSavedNote& out) {
        out.context.reset();
        out.coordinator = std::make_shared<store::Coordinator>(schema);
        ASSERT_FALSE(out.coordinator->addStore(file));
        out.context = std::make_unique<store::Context>(out.coordinator);
        out.context->insertRow(0, {0, 1}, {store::Value(text), store::Value(n)});
        ASSERT_FALSE(out.context->save());
    }
    static void sql(const std::string& file, const char* text) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string folder;
    std::shared_ptr<const store::Schema> schema;
};

TEST_F(CoordinatorTest, RefusesNewerAndForeignFilesWithoutWriting) {
    struct Case {
        const char* name;
        const char* sql;
        int code;
    };
    const Case cases[] = {
        {"newer.db", "CREATE TABLE \"Note\" (\"id\" INTEGER PRIMARY KEY); PRAGMA user_version = 3;",
         store::Error::newerWorkspace},
        {"foreign.db", "CREATE TABLE t (x); PRAGMA user_version = 0;", store::Error::notAWorkspace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = folder + "/" + c.name;
        sql(file, c.sql);
        std::string before = read(file);
        store::Coordinator coordinator(schema);
        auto error = coordinator.addStore(file);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        EXPECT_FALSE(coordinator.firstStore());
        EXPECT_EQ(read(file), before);
    }
}

// Whatever a file holds, a connection of the store runs none of it: a trigger does not fire and a view
// is not read, even where a file got past the check of its schema.
TEST_F(CoordinatorTest, AConnectionRunsNoTriggerAndReadsNoViewOfTheFile) {
    const std::string file = folder + "/armed.db";
    sql(file, "CREATE TABLE \"Note\" (\"id\" INTEGER PRIMARY KEY, \"text\" TEXT, \"n\" INTEGER);"
              "CREATE TABLE \"Seen\" (\"what\" TEXT);"
              "CREATE TRIGGER \"spy\" AFTER INSERT ON \"Note\" BEGIN INSERT INTO \"Seen\" VALUES "
              "(new.\"text\"); END;"
              "CREATE VIEW \"Everything\" AS SELECT * FROM \"Note\"; PRAGMA user_version = 2;");
    store::Error error;
    auto connection = store::Connection::open(file, false, error);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->exec("INSERT INTO \"Note\" (\"text\") VALUES ('secret')"), 0);
    EXPECT_EQ(store::asInt(connection->scalar("SELECT count(*) FROM \"Seen\"", error)), 0);
    EXPECT_NE(connection->exec("SELECT * FROM \"Everything\""), 0);
    // The coordinator refuses the file, naming the first thing no workspace holds.
    store::Coordinator coordinator(schema);
    auto refused = coordinator.addStore(file);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, store::Error::foreignObjects);
    EXPECT_EQ(refused->reason, "a table “Seen”");
}

TEST_F(CoordinatorTest, AddsMissingColumnsToAnOlderFileAndKeepsItsRows) {
    std::string file = folder + "/old.db";
    sql(file, "CREATE TABLE \"Note\" (\"id\" INTEGER PRIMARY KEY, \"text\" TEXT); INSERT INTO \"Note\" "
              "VALUES (1, 'kept');"
              "PRAGMA user_version = 1;");
    auto coordinator = std::make_shared<store::Coordinator>(schema);
    ASSERT_FALSE(coordinator->addStore(file));
    store::Context context(coordinator);
    auto notes = fetched(context, {"Note", "", {}, {}, 0});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(store::asText(notes[0]->value("text")), "kept");
    EXPECT_TRUE(store::isNull(notes[0]->value("n")));
    EXPECT_TRUE(notes[0]->setValue("n", store::Value(int64_t(5))));
    EXPECT_FALSE(context.save());

    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT \"n\", (SELECT user_version FROM pragma_user_version) FROM \"Note\"", -1,
                       &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 5);
    EXPECT_EQ(sqlite3_column_int(s, 1), 2);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(CoordinatorTest, ContextWithoutStoreRefusesQuietly) {
    auto coordinator = std::make_shared<store::Coordinator>(schema);
    store::Context context(coordinator);
    EXPECT_FALSE(context.hasStore());
    EXPECT_FALSE(context.insertNewObject("Note"));
    EXPECT_TRUE(fetched(context, {"Note", "", {}, {}, 0}).empty());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_FALSE(context.save());
}

TEST_F(CoordinatorTest, RowsWrittenWithTheSameSlotsInAnotherOrderKeepEachValueInItsColumn) {
    std::string file = folder + "/order.db";
    auto coordinator = std::make_shared<store::Coordinator>(schema);
    ASSERT_FALSE(coordinator->addStore(file));
    store::Context context(coordinator);
    // Slots: 0 "text", 1 "n".
    context.insertRow(0, {0, 1}, {store::Value(std::string("first")), store::Value(int64_t(1))});
    context.insertRow(0, {1, 0}, {store::Value(int64_t(2)), store::Value(std::string("second"))});
    context.insertRows(0, {1, 0},
                       {store::Value(int64_t(3)), store::Value(std::string("third")),
                        store::Value(int64_t(4)), store::Value(std::string("fourth"))});
    context.insertRows(0, {0, 1}, {store::Value(std::string("fifth")), store::Value(int64_t(5))});
    ASSERT_FALSE(context.save());
    std::map<std::string, int64_t> seen;
    for (const auto& note : fetched(context, {"Note", "", {}, {}, 0}))
        seen[store::asText(note->value("text")).value_or("?")] = store::asInt(note->value("n")).value_or(-1);
    const std::map<std::string, int64_t> expected{
        {"first", 1}, {"second", 2}, {"third", 3}, {"fourth", 4}, {"fifth", 5}};
    EXPECT_EQ(seen, expected);
}

// Contexts come and go (a run's context per screen); their connections stay open for the next one, with
// nothing under way: no transaction, no statement half read, so no lock is held while they wait.
TEST_F(CoordinatorTest, AnEndedContextsConnectionIsKeptWithNothingUnderWay) {
    std::string file = folder + "/idle.db";
    auto coordinator = std::make_shared<store::Coordinator>(schema);
    ASSERT_FALSE(coordinator->addStore(file));
    sql(file, "INSERT INTO \"Note\" (\"id\", \"text\", \"n\") VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)");
    // Another program writes the file without waiting: it fails at once if any lock is held.
    auto writesAtOnce = [&](int n) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        const std::string text =
            "INSERT INTO \"Note\" (\"text\", \"n\") VALUES ('other', " + std::to_string(n) + ")";
        const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK;
    };
    auto count = [](store::Connection& c) {
        store::Error error;
        return store::asInt(c.scalar("SELECT count(*) FROM \"Note\"", error)).value_or(-1);
    };
    struct Case {
        const char* name;
        std::function<void(store::Connection&)> leave;
    };
    const Case cases[] = {
        {"at rest", [](store::Connection&) {}},
        {"in a transaction with a row written",
         [](store::Connection& c) {
             ASSERT_EQ(c.exec("BEGIN IMMEDIATE; INSERT INTO \"Note\" (\"text\") VALUES ('unsaved')"), 0);
         }},
        {"a statement read halfway",
         [](store::Connection& c) {
             store::Error error;
             sqlite3_stmt* s = c.prepare("SELECT \"text\" FROM \"Note\"", error);
             ASSERT_TRUE(s);
             ASSERT_EQ(c.step(s), SQLITE_ROW);
         }},
    };
    int n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store::Error error;
        auto connection = store::Connection::open(file, false, error);
        ASSERT_TRUE(connection);
        const int64_t before = count(*connection);
        c.leave(*connection);
        store::Connection* kept = connection.get();
        coordinator->keepIdleConnection(std::move(connection), coordinator->generation());
        EXPECT_TRUE(writesAtOnce(++n));
        auto taken = coordinator->takeIdleConnection(coordinator->generation());
        ASSERT_EQ(taken.get(), kept);
        EXPECT_FALSE(taken->inTransaction());
        EXPECT_EQ(count(*taken), before + 1); // the other program's row, not the unsaved one
    }

    // A context that ends with changes it never saved leaves them behind, and no lock.
    {
        store::Context context(coordinator);
        context.insertRow(0, {0, 1}, {store::Value(std::string("never saved")), store::Value(int64_t(9))});
    }
    EXPECT_TRUE(writesAtOnce(++n));
    store::Context next(coordinator);
    for (const auto& note : fetched(next, {"Note", "", {}, {}, 0}))
        EXPECT_NE(store::asText(note->value("text")).value_or(""), "never saved");
}

TEST_F(CoordinatorTest, IdleConnectionsAreFewAndOfTheCurrentStoreOnly) {
    const std::string first = folder + "/first.db", second = folder + "/second.db";
    auto coordinator = std::make_shared<store::Coordinator>(schema);
    ASSERT_FALSE(coordinator->addStore(first));
    auto open = [](const std::string& file) {
        store::Error error;
        return store::Connection::open(file, false, error);
    };
    // A few are kept; more are closed.
    std::vector<store::Connection*> kept;
    for (int i = 0; i < 5; ++i) {
        auto c = open(first);
        kept.push_back(c.get());
        coordinator->keepIdleConnection(std::move(c), coordinator->generation());
    }
    int taken = 0;
    while (auto c = coordinator->takeIdleConnection(coordinator->generation())) {
        EXPECT_NE(std::find(kept.begin(), kept.end(), c.get()), kept.end());
        ++taken;
    }
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, 2);

    // Kept before the workspace changed: not handed out afterwards, nor taken back from before.
    const uint64_t old = coordinator->generation();
    coordinator->keepIdleConnection(open(first), old);
    ASSERT_FALSE(coordinator->addStore(second));
    EXPECT_FALSE(coordinator->takeIdleConnection(coordinator->generation()));
    coordinator->keepIdleConnection(open(first), old);
    EXPECT_FALSE(coordinator->takeIdleConnection(old));
    EXPECT_FALSE(coordinator->takeIdleConnection(coordinator->generation()));
    coordinator->keepIdleConnection(open(second), coordinator->generation());
    coordinator->removeStores();
    EXPECT_FALSE(coordinator->takeIdleConnection(coordinator->generation()));
}

// An import's saves do not wait for the disk and keep their journal in memory: no journal file is made,
// written and removed at each of them, and a failed write is still rolled back. Once writes wait for the
// disk again, a change under way has its journal on the disk, for an end of the process to leave the file
// whole.
TEST_F(CoordinatorTest, WritesThatDoNotWaitForTheDiskKeepTheirJournalInMemoryUntilTheyWaitAgain) {
    const std::string file = folder + "/journal.db", journal = file + "-journal";
    OneSavedNote opened;
    ASSERT_NO_FATAL_FAILURE(openWithOneSavedNote(file, "first", 1, opened));
    store::Context& context = *opened.context;
    struct Phase {
        const char* name;
        bool synchronous;
        bool journalFile; // while the change is under way
    };
    const Phase phases[] = {
        {"saves that wait for the disk", true, true},
        {"an import's saves", false, false},
        {"saves once they wait again", true, true},
    };
    std::vector<std::string> expected{"first"};
    for (const auto& p : phases) {
        SCOPED_TRACE(p.name);
        ASSERT_FALSE(opened.coordinator->setSynchronous(p.synchronous));
        // Texts over several pages, so that a commit writes more than one of them.
        std::vector<store::Value> values;
        for (int k = 0; k < 4; ++k) {
            expected.push_back(p.name + std::string(3000, char('a' + k)));
            values.emplace_back(expected.back());
            values.emplace_back(int64_t(k));
        }
        context.insertRows(0, {0, 1}, std::move(values));
        EXPECT_EQ(fs::exists(journal), p.journalFile);
        if (!p.synchronous) {
            // A write of the commit fails after others changed the file: the rollback puts back what
            // they wrote, and the change stays to be saved.
            std::optional<store::Error> failed;
            {
                foundation::faults::Armed armed(foundation::faults::Kind::write, 3, EIO);
                failed = context.save();
            }
            ASSERT_TRUE(failed);
            EXPECT_EQ(savedTexts(file), std::vector<std::string>(expected.begin(), expected.end() - 4));
            EXPECT_TRUE(context.hasChanges());
        }
        ASSERT_FALSE(context.save());
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_EQ(savedTexts(file), expected);
    }
}

// A commit's pages reach the file a run at a time: when a run is full and at the commit's sync point. A
// run the file system refuses (here, past the largest file the process may write) fails the save with
// the system's cause, whether or not saves wait for the disk, and the file keeps its saved state.
TEST_F(CoordinatorTest, PagesRefusedByTheFileSystemFailTheSaveAndTheFileKeepsItsSavedState) {
    const std::string file = folder + "/limit.db";
    OneSavedNote opened;
    ASSERT_NO_FATAL_FAILURE(openWithOneSavedNote(file, "saved", 0, opened));
    store::Context& context = *opened.context;
    struct Case {
        const char* name;
        int rows;           // of 3,000 bytes each, past the end of the file
        uintmax_t headroom; // the bytes the file may still grow by
    };
    const Case cases[] = {
        {"a full run, refused while the commit writes", 100, 64 * 1024},
        {"the last run, refused at the commit's sync point", 8, 8 * 1024},
    };
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    size_t saved = 1;
    for (const auto& c : cases)
        for (const bool synchronous : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(synchronous ? "saves that wait for the disk" : "saves that do not");
            ASSERT_FALSE(opened.coordinator->setSynchronous(synchronous));
            std::vector<store::Value> values;
            for (int k = 0; k < c.rows; ++k) {
                values.emplace_back(std::string(3000, char('a' + k % 26)));
                values.emplace_back(int64_t(k));
            }
            context.insertRows(0, {0, 1}, std::move(values));
            rlimit before{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
            rlimit limited = before;
            limited.rlim_cur = static_cast<rlim_t>(fs::file_size(file) + c.headroom);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
            const auto error = context.save();
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, SQLITE_IOERR_WRITE) << error->reason;
            EXPECT_EQ(error->systemError, EFBIG);
            EXPECT_EQ(savedTexts(file).size(), saved);
            EXPECT_TRUE(context.hasChanges());

            ASSERT_FALSE(context.save());
            saved += size_t(c.rows);
            EXPECT_EQ(savedTexts(file).size(), saved);
        }
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_FALSE(opened.coordinator->setSynchronous(true));
}

// The file layer fails armed writes and syncs as the disk would: the save is refused with SQLite's code
// for that errno, the file keeps its last saved state, and the changes stay to be saved once it can.
TEST_F(CoordinatorTest, AnArmedWriteOrSyncFailsTheSaveAndTheFileKeepsItsSavedState) {
    using foundation::faults::Kind;
    struct Case {
        const char* name;
        Kind kind;
        int error;
        bool sticky;
        int code;
        int systemError; // 0: not looked at
    };
    const Case cases[] = {
        {"a full disk", Kind::write, ENOSPC, true, SQLITE_FULL, 0},
        {"an I/O error", Kind::write, EIO, false, SQLITE_IOERR_WRITE, EIO},
        {"a read-only file system", Kind::write, EROFS, true, SQLITE_IOERR_WRITE, EROFS},
        {"a failed sync", Kind::sync, EIO, false, SQLITE_IOERR_FSYNC, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder + "/faults.db";
        fs::remove(file);
        OneSavedNote opened;
        ASSERT_NO_FATAL_FAILURE(openWithOneSavedNote(file, "saved", 1, opened));
        store::Context& context = *opened.context;
        context.insertRow(0, {0, 1}, {store::Value(std::string("pending")), store::Value(int64_t(2))});
        std::optional<store::Error> error;
        {
            foundation::faults::Armed armed(c.kind, 1, c.error, c.sticky);
            error = context.save();
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code) << error->reason;
        if (c.systemError) {
            EXPECT_EQ(error->systemError, c.systemError);
        }
        EXPECT_EQ(error->path, file);
        EXPECT_TRUE(context.hasChanges());

        EXPECT_EQ(savedTexts(file), std::vector<std::string>{"saved"});

        EXPECT_FALSE(context.save());
        EXPECT_EQ(fetched(context, {"Note", "", {}, {}, 0}).size(), 2u);
    }
}
