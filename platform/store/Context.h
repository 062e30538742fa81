// An object context: one SQLite connection to the coordinator's store. Its unsaved changes are its open
// write transaction, so its own fetches and counts see them; save() commits. Every change is also kept
// in a log until it is saved, so that a save that failed (and was rolled back) can be replayed later.
#pragma once

#include "platform/store/Connection.h"
#include "platform/store/Coordinator.h"
#include "platform/store/IdMap.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PackedTable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace store {

struct SortDescriptor {
    std::string key; // an attribute name of the fetched entity
    bool ascending = true;
};

// What to fetch: an entity, an SQL condition over its quoted column names with ? placeholders, and
// sort keys. A set of integers is best passed as one JSON array: "rowNum IN (SELECT value FROM
// json_each(?))".
struct FetchRequest {
    std::string entity;
    std::string predicate;
    std::vector<Value> arguments;
    std::vector<SortDescriptor> sortDescriptors;
    int64_t fetchLimit = 0; // 0: no limit
};

// A row of Context::scanRows: the asked-for columns by position, valid during the callback only.
class ScannedRow {
  public:
    explicit ScannedRow(sqlite3_stmt* statement) : statement_(statement) {}
    // An integer, or a double that is a whole number; nothing for other doubles, null or text.
    std::optional<int64_t> integer(int column) const;
    // A text or blob's bytes; nothing for null or a number.
    std::optional<std::string_view> text(int column) const;

  private:
    sqlite3_stmt* statement_;
};

class Context {
  public:
    explicit Context(std::shared_ptr<Coordinator> coordinator);
    ~Context(); // unsaved changes are dropped; held objects are detached
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::shared_ptr<Coordinator>& persistentStoreCoordinator() const { return coordinator_; }
    const Schema& schema() const { return coordinator_->managedObjectModel(); }
    bool hasStore();

    // Inserting. insertNewObject gives a live object; insertRow only writes the row (the bulk path of an
    // import, where nobody holds the new objects), with the given slots set and the others null.
    std::shared_ptr<ManagedObject> insertNewObject(std::string_view entity);
    template <class T> std::shared_ptr<T> insertNewObject() {
        return std::static_pointer_cast<T>(insertNewObject(T::entityName));
    }
    ObjectId insertRow(int entity, const std::vector<int>& slots, std::vector<Value> values);
    // The same for several rows at once, their values one row after another (values.size() a multiple
    // of slots.size()); the rows get consecutive ids. Fewer statements: for an import's rows of cells.
    void insertRows(int entity, const std::vector<int>& slots, std::vector<Value> values);
    // Objects of a packed entity (see PackedTable.h) at consecutive positions of one group from
    // firstPosition, with ids firstId, firstId + idStep, ... (reserved by reserveIds), their values
    // the texts: written as whole records, one change kept with the unsaved changes. The texts are taken
    // over (`texts` is left empty, in memory that earlier appends used).
    void appendPacked(int entity, int64_t group, int64_t firstPosition, int64_t firstId, int64_t idStep,
                      PackedTexts& texts);
    // Reserves the entity's next count ids for the caller's inserts, as that many inserts one after
    // another would take them; the first (0 when no workspace is open).
    int64_t reserveIds(int entity, int64_t count);

    // Deleting, with the delete rules of the relationships that point at the deleted rows.
    void deleteObject(ManagedObject& object);
    void deleteObjects(std::string_view entity, const std::string& predicate = {},
                       std::vector<Value> arguments = {});
    // A set-based change of the caller's (UPDATE ... / DELETE ...) on one entity's table, kept with
    // the unsaved changes; live objects of that entity are refreshed afterwards.
    void executeChange(std::string_view entity, const std::string& sql, std::vector<Value> arguments = {});

    // Reading. A busy lock is waited out, and no store open answers nothing: an empty answer means no
    // match. A read that could not run or stopped part-way (a damaged record, an input/output error)
    // answers the store's error, is counted (failedReads) and handed to the read-failure handler; its
    // `out` is then left empty, never a part of the answer.
    [[nodiscard]] std::optional<Error> executeFetchRequest(const FetchRequest& request,
                                                           std::vector<std::shared_ptr<ManagedObject>>& out);
    template <class T>
    [[nodiscard]] std::optional<Error> fetch(FetchRequest request, std::vector<std::shared_ptr<T>>& out) {
        request.entity = T::entityName;
        out.clear();
        auto error = fetchEach(request, [&](std::shared_ptr<ManagedObject>&& o) {
            out.push_back(std::static_pointer_cast<T>(std::move(o)));
        });
        if (error)
            out.clear();
        return error;
    }
    // The same handing each object out as it is read: the objects met before a failure have been
    // handed out (drop them).
    [[nodiscard]] std::optional<Error>
    fetchEach(const FetchRequest& request, const std::function<void(std::shared_ptr<ManagedObject>&&)>& each);
    [[nodiscard]] std::optional<Error> countForFetchRequest(const FetchRequest& request, int64_t& count);
    // One column of the matching rows, without making objects (DISTINCT when asked).
    [[nodiscard]] std::optional<Error> fetchValues(const FetchRequest& request, std::string_view column,
                                                   bool distinct, std::vector<Value>& out);
    // Some columns of the matching rows in storage order, read in one pass over the table without an
    // index and without making objects or values: for reading much of a table at once, where an index
    // would cost a seek per row. The rows met before a failure have been handed out (drop them).
    [[nodiscard]] std::optional<Error> scanRows(const FetchRequest& request,
                                                const std::vector<std::string_view>& columns,
                                                const std::function<void(const ScannedRow&)>& each);

    // What a read straight from a packed entity's records gave: every object (`complete`); none, without
    // an error, when some are kept loose or no store is open (read them through a fetch then); or the
    // store's error, when a record could not be read (counted and handed on as for any read).
    struct [[nodiscard]] RecordsRead {
        bool complete = false;
        std::optional<Error> error;
    };
    // The objects of one group of a packed entity (see PackedTable.h) in position order, read straight
    // from its records: no SQL row, value or object per object; this context's unsaved changes are
    // seen. Nothing is handed out unless the read is complete.
    RecordsRead
    readPackedGroup(std::string_view entity, int64_t group,
                    const std::function<void(int64_t position, std::optional<std::string_view> text)>& each);
    // The same read gathered into `out` for a pass over the whole group (see PackedGroupTexts): the
    // texts in position order, their positions and null values too when asked; `out` empty unless the
    // read is complete.
    RecordsRead readPackedGroupTexts(std::string_view entity, int64_t group, bool withPositions,
                                     PackedGroupTexts& out);
    // The same read without a view of each object, for a pass a record at a time (see
    // readPackedGroupRecordTexts).
    RecordsRead readPackedGroupRecordTexts(std::string_view entity, int64_t group, PackedGroupTexts& out);
    // The same read handed out a record at a time (see readPackedGroupRecords): the positions and text
    // views of one record's objects, holding during the call only, which must not use this context. When
    // a record cannot be read, the records before it have been handed out (drop them).
    RecordsRead
    readPackedGroupRecords(std::string_view entity, int64_t group,
                           const std::function<void(const std::vector<int64_t>& positions,
                                                    const std::vector<std::string_view>& texts)>& each);
    // The objects of every group at the run of positions holding `position` (see PackedTable.h), group
    // by group in group order, each group's (position, text) in position order, texts nullopt for null;
    // the texts hold during the call only, which must not use this context. Nothing is handed out
    // unless the read is complete (objects kept loose at those positions are among the reasons).
    RecordsRead
    readPackedRun(std::string_view entity, int64_t position,
                  const std::function<void(int64_t group, const std::vector<PackedCell>& cells)>& each);
    // The objects of a packed entity in (position, group) order, every one or only those at the given
    // positions (sorted, without repeats), within `bounds`, at most `limit` (0: no limit): what a fetch
    // sorted by position then group reads, straight from the records (see store::readPackedRows), with no SQL
    // row, value or object per object. Not complete, `out` then empty, when objects kept loose could be
    // among them (fetch them then), or on a failure.
    RecordsRead readPackedRows(std::string_view entity, const std::vector<int64_t>* positions, size_t limit,
                               PackedRows& out, const PackedBounds& bounds = {});

    // Reads beside this context's own, on other threads at once: a connection to its store lent by the
    // coordinator while the reader lives. A side reader reads what the file holds, not this context's
    // unsaved changes, so there is none while the context has some (or an open transaction, or no
    // store). Its reads tell nothing: sideRead tells of a failure as this context's own read would.
    class SideReader {
      public:
        SideReader(std::shared_ptr<Coordinator> coordinator, uint64_t generation);
        ~SideReader();
        SideReader(const SideReader&) = delete;
        SideReader& operator=(const SideReader&) = delete;
        // What readPackedGroupRecords gives, on this reader's connection (lent at the first read; one
        // thread at a time), with the store's error of a failure. Not complete, without an error, when no
        // connection could be lent (the store changed, say): the context reads it itself then.
        struct Read {
            PackedGroupRead read;
            std::optional<Error> error;
        };
        Read
        readPackedGroupRecords(std::string_view entity, int64_t group,
                               const std::function<void(const std::vector<int64_t>& positions,
                                                        const std::vector<std::string_view>& texts)>& each);

      private:
        std::shared_ptr<Coordinator> coordinator_;
        std::unique_ptr<Connection> connection_;
        uint64_t generation_;
    };
    std::unique_ptr<SideReader> sideReader();
    // A side reader's read as this context's own would end: a failure counted here and told.
    RecordsRead sideRead(const SideReader::Read& read);

    // How many reads of this context have failed: a computation over many reads compares the count
    // before and after, and uses nothing it read when it moved. The latest failure's error.
    uint64_t failedReads() const { return failedReads_; }
    const std::optional<Error>& lastReadFailure() const { return lastReadFailure_; }
    // Called with each read failure as it is met, on the context's thread (the Model that owns the
    // context tells the user); none by default.
    void setReadFailureHandler(std::function<void(const Error&)> handler) {
        readFailureHandler_ = std::move(handler);
    }

    // What this context's reads of an entity's objects may show: a mark taken after a read stays equal
    // while nothing could have changed them since (a change this context records to the entity, a
    // reset, a change of store, another connection's commit).
    // A value worked out from this context's reads of the store (a column's cells read as numbers, say), kept
    // on its connection under `key` for this context and those that use the connection after it, while the
    // file stays as it was when the value was made (see Connection::derived). `make` gives the value and its
    // size in bytes when none is kept. Nothing is kept while this context has unsaved changes (its reads then
    // show what no other context sees) or no store is open; a value made while one of this context's reads
    // failed is neither kept nor answered (null).
    template <class T>
    std::shared_ptr<const T> derived(const std::string& key,
                                     const std::function<std::shared_ptr<const T>(size_t&)>& make) {
        return std::static_pointer_cast<const T>(derivedValue(
            key, typeid(T), [&make](size_t& bytes) -> std::shared_ptr<const void> { return make(bytes); }));
    }
    std::shared_ptr<const void> derivedValue(const std::string& key, std::type_index type,
                                             const std::function<std::shared_ptr<const void>(size_t&)>& make);
    // derivedValue in two steps, for values made a part at a time beside one another's reads (the
    // numbers of many columns): `lookUpDerived` answers the value kept under `key`, else null and a
    // ticket taken before the reads; `keepDerived` then keeps the value made since (as derivedValue
    // would) and answers it, or null when one of this context's reads failed after the ticket was taken.
    struct DerivedTicket {
        bool keep = false; // a value may be kept (a store, no unsaved changes, no open transaction)
        Connection::DerivedStamp stamp;
        uint64_t failedBefore = 0;
    };
    std::shared_ptr<const void> lookUpDerived(const std::string& key, std::type_index type,
                                              DerivedTicket& ticket);
    std::shared_ptr<const void> keepDerived(const std::string& key, std::type_index type,
                                            const DerivedTicket& ticket, std::shared_ptr<const void> made,
                                            size_t bytes);
    struct ReadMark {
        uint64_t generation = 0, resets = 0, changes = 0;
        int64_t dataVersion = -1;
        // The commits of this process's connections when the mark was taken or last confirmed.
        uint64_t commits = 0;
        bool operator==(const ReadMark& o) const {
            return generation == o.generation && resets == o.resets && changes == o.changes &&
                   dataVersion == o.dataVersion;
        }
    };
    ReadMark readMark(int entity);
    // Whether `mark` still holds, as comparing it with a new mark tells; without asking the file while
    // no connection of this process has committed since the mark was taken or last confirmed (which
    // confirming then records in it).
    bool readMarkStands(int entity, ReadMark& mark);
    // The object of a row read with these values (slot by slot) while its mark still holds: the live
    // object, given these values, or a new one registered as live.
    std::shared_ptr<ManagedObject> objectWithValues(int entity, int64_t id, std::vector<Value> values);
    // An object in no context, its values kept for reading: one of a row that is gone from the store
    // (deleted), or one read from a store that is no longer open.
    std::shared_ptr<ManagedObject> detachedObject(int entity, int64_t id, std::vector<Value> values,
                                                  bool deleted) const;
    // The live object of the id, else the object read from the store; null when there is none (or its
    // read failed, which is counted and handed on as for any read).
    std::shared_ptr<ManagedObject> existingObjectWithID(ObjectId id);
    template <class T> std::shared_ptr<T> existingObject(ObjectId id) {
        if (id.entity != schema().entityIndex(T::entityName))
            return nullptr;
        return std::static_pointer_cast<T>(existingObjectWithID(id));
    }

    // Observers of the changes this context records (inserts, updates, deletes, cascades), by entity,
    // called on the context's thread right after each change; a reset or a save records none.
    using ChangeObserver = std::function<void()>;
    int addChangeObserver(std::string_view entity, ChangeObserver observer);
    void removeChangeObserver(int id);

    // A change that holds only while its rows are as the caller last read them, which its own
    // conditions say ("... AND "data" IS ?"): made at once, after the unsaved changes (put back first
    // when a failed save left them out), and kept with them when it changed rows. The rows it changed
    // (none: another connection changed them first), or the store's error with nothing kept, but for a
    // file moved or deleted while open: no save can then make the change, and a copy of the file (see
    // writeCopy) holds the rows as they were read, so it is kept for the copy. Live objects are not read
    // again: the caller fetches the rows it changed.
    struct GuardedChange {
        int64_t rows = 0;
        std::optional<Error> error;
    };
    [[nodiscard]] GuardedChange applyGuardedChange(std::string_view entity, const std::string& sql,
                                                   std::vector<Value> arguments);
    // Drops the unsaved changes; live objects keep the values they were given, so what is shown is
    // fetched again.
    void discardChanges();

    bool hasChanges() const { return !log_.empty(); }
    // Whether the connection still reads the open workspace's file, which may have been moved or deleted
    // since it was opened (a read of its schema succeeds).
    bool readsItsFile();
    // Writes the open workspace as this context's connection reads it, with the unsaved changes, into a
    // new file at `path` (SQLite's backup of the connection's database, then the changes, each step
    // flushed to disk): for a workspace whose file was moved or deleted while open. The unsaved changes
    // stay unsaved here. The store's error when it cannot, a file begun at `path` removed then.
    [[nodiscard]] std::optional<Error> writeCopy(const std::string& path);
    [[nodiscard]] std::optional<Error> save();
    // Drops the unsaved changes and forgets every object; objects still held elsewhere are detached.
    void reset();
    // Runs a statement outside the change log (a PRAGMA of this connection, say); for tests and tools.
    [[nodiscard]] std::optional<Error> execute(std::string_view sql);
    size_t registeredObjectCount() const;

  private:
    friend class ManagedObject;
    struct Change {
        const std::string* sql;
        std::vector<Value> arguments;
    };

    // The connection to the open workspace: null when none is open, or when the file cannot be opened
    // (`unreached_`: counted and handed on as a failed read, and tried again at the next use).
    Connection* connection();
    // The failure that left the workspace unreached, if it is.
    std::optional<Error> unreachedError() const;
    void dropState();
    // Empties the log, keeping the memory of appended texts in spareTexts_.
    void clearLog();
    void detachAll();
    bool beginWrite();
    // At the start of a write transaction: the counters a save left, when they still hold (savedIds_).
    void takeSavedIds();
    // False, saying why in the log, when no workspace is open; else the write is begun, or left to the
    // replay when it cannot begin.
    bool beginInsert(const char* noWorkspace);
    bool apply(const Change& change) { return apply(*connection_, change); }
    static bool apply(Connection& connection, const Change& change);
    bool replay();
    // Logs and applies one change; the number of rows it changed (-1 when it could not be applied now).
    int64_t record(const std::string& sql, std::vector<Value> arguments);
    // Makes an attribute change of a packed object through its group and position: done, failed (an
    // error, as a failed statement of the log), or not made (nothing was changed).
    enum class InPlace { kDone, kFailed, kNotTried };
    InPlace updatePackedInPlace(const ManagedObject& object, int slot, const std::string& sql,
                                const std::vector<Value>& arguments);
    const std::string& intern(const std::string& sql);
    int64_t nextId(int entity);
    // The cached INSERT text of the given slots for that many rows.
    // With ids, or without (then SQLite gives each row the largest id in its table plus one).
    const std::string& insertSql(int entity, const std::vector<int>& slots, size_t rows, bool withIds = true);
    // Whether rows inserted without ids would get the ids nextId gives: the entity's table holds none
    // past the one before the next (objects inserted and then deleted leave gaps that SQLite would fill).
    // Such rows need no look for a taken id, much of an insert's work in a table of many.
    bool idsFollowLargest(int entity);
    // Counts and hands on a failed read; its error.
    Error readFailed(Error error);
    RecordsRead recordsRead(const Entity& e, const PackedGroupRead& read);
    std::string selectColumns(const Entity& e) const;
    std::string whereOrder(const FetchRequest& request, const Entity& e) const;
    std::shared_ptr<ManagedObject> materialize(int entity, sqlite3_stmt* statement);
    // The live object of the row, or a new one registered; its values are the caller's to set.
    std::shared_ptr<ManagedObject> liveObject(int entity, int64_t id);
    void refreshLive(int entity);
    void cascadeFrom(const Entity& deleted, std::vector<int>& touched);
    void refreshTouched(std::vector<int> touched);
    void changed(int entity);

    // Whether the object may be written now: its context still has its store (a store change detaches it).
    bool writable(const ManagedObject& object);
    void updateSlot(ManagedObject& object, int slot);
    void unregister(ManagedObject* object);

    std::shared_ptr<Coordinator> coordinator_;
    std::unique_ptr<Connection> connection_;
    uint64_t generation_ = 0;
    int appliedSync_ = -1;
    std::vector<Change> log_;
    // The memory of appended records' texts whose changes were saved or dropped, for the next appends:
    // an import appends records of the same size batch after batch.
    std::vector<std::string> spareTexts_;
    bool needsReplay_ = false; // the log holds changes that the open transaction does not
    std::unordered_set<std::string> sqlTexts_;
    std::unordered_map<int, int64_t> nextIds_;
    // Whether every counter of nextIds_ is one past the largest id of its entity as the open transaction
    // holds it: only inserts were made since the log was last emptied (a delete could have taken the
    // largest id, which an id found anew would give again).
    bool idsExact_ = true;
    // The counters as a save left them, and the file as it was then: the next write transaction takes
    // them over while neither another connection nor a write outside this context's log has changed the
    // file since. Finding a packed entity's largest id anew reads every record's ids, and an import that
    // saves and resets batch after batch would do so for each batch.
    struct SavedIds {
        std::unordered_map<int, int64_t> next;
        int64_t dataVersion = -1, totalChanges = -1;
    };
    std::optional<SavedIds> savedIds_;
    // By entity, the mask of the slots set, the row count and whether the ids are given.
    std::map<std::tuple<int, uint64_t, size_t, bool>, const std::string*> insertSql_;
    std::vector<IdMap> registry_;
    std::vector<uint64_t> changes_; // by entity, the changes recorded
    uint64_t resets_ = 0;
    bool unreached_ = false;
    uint64_t failedReads_ = 0;
    std::optional<Error> lastReadFailure_;
    std::function<void(const Error&)> readFailureHandler_;
    struct Observer {
        int id;
        int entity;
        ChangeObserver observer;
    };
    std::vector<Observer> observers_;
    int nextObserverId_ = 1;
};

} // namespace store
