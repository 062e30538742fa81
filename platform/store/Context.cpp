// Object context over one connection: the write transaction, the replayable change log, uniquing by
// row id with non-owning entries, fetches, counts and deletes with their relationship rules.
#include "platform/store/Context.h"

#include "platform/foundation/Log.h"
#include "platform/store/FaultLayer.h"
#include "platform/store/PackedTable.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace store {

Context::Context(std::shared_ptr<Coordinator> coordinator) : coordinator_(std::move(coordinator)) {
    registry_.resize(schema().entities.size());
    changes_.resize(schema().entities.size());
}

Context::~Context() {
    detachAll();
    // What was not saved is rolled back; the connection stays open for the next context.
    coordinator_->keepIdleConnection(std::move(connection_), generation_);
}

bool Context::hasStore() {
    return connection() != nullptr;
}

Connection* Context::connection() {
    uint64_t g = coordinator_->generation();
    if (g == generation_ && (connection_ || !unreached_))
        return connection_.get();
    if (g != generation_) {
        // The coordinator's store changed: what this context held belongs to the old file.
        dropState();
        savedIds_.reset();
        connection_.reset();
        appliedSync_ = -1;
        generation_ = g;
    }
    unreached_ = false;
    auto path = coordinator_->firstStore();
    if (!path)
        return nullptr;
    connection_ = coordinator_->takeIdleConnection(g);
    if (connection_)
        return connection_.get();
    Error error;
    connection_ = Connection::open(*path, false, error);
    if (!connection_) {
        // The open workspace cannot be reached: each use tries again, and each failure is told.
        unreached_ = true;
        readFailed(std::move(error));
    }
    return connection_.get();
}

std::optional<Error> Context::unreachedError() const {
    if (!unreached_)
        return std::nullopt;
    return lastReadFailure_;
}

void Context::clearLog() {
    // Bounded: a batch of the widest table is some 15 MB of texts.
    constexpr size_t kSpareBytes = size_t(16) << 20;
    size_t kept = 0;
    for (const auto& spare : spareTexts_)
        kept += spare.capacity();
    for (auto& change : log_) {
        if (*change.sql != packedAppendSql)
            continue;
        if (auto* bytes = std::get_if<std::string>(&change.arguments.back());
            bytes && kept + bytes->capacity() <= kSpareBytes) {
            kept += bytes->capacity();
            spareTexts_.push_back(std::move(*bytes));
        }
    }
    log_.clear();
    idsExact_ = true;
}

void Context::dropState() {
    if (connection_ && connection_->inTransaction())
        connection_->exec("ROLLBACK");
    clearLog();
    needsReplay_ = false;
    nextIds_.clear();
    detachAll();
}

void Context::detachAll() {
    ++resets_;
    for (auto& map : registry_) {
        map.forEach([](int64_t, ManagedObject* object) { object->context_ = nullptr; });
        map.clear();
    }
}

void Context::reset() {
    connection();
    dropState();
}

size_t Context::registeredObjectCount() const {
    size_t n = 0;
    for (const auto& map : registry_)
        n += map.size();
    return n;
}

bool Context::beginWrite() {
    if (connection_->inTransaction())
        return true;
    // Writes that do not wait for the disk are an import's: its saves write new pages that are not read
    // again, and a cache larger than one save's pages would only take fresh memory, a page fault every
    // 4 KB. The smaller cache holds a save of a table of some 50 columns; a wider one's pages are written
    // out before its commit, as they would be at it. The file is no one else's until the import ends, so
    // its journal is kept in memory (a rollback still restores it): a journal file made, written and
    // removed at every save took some 12 ms of a 100,000-row import's 150 ms of storing.
    int sync = coordinator_->synchronous() ? 1 : 0;
    if (sync != appliedSync_ &&
        connection_->exec(std::string(sync ? "PRAGMA synchronous = FULL; PRAGMA journal_mode = DELETE"
                                           : "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY") +
                          "; PRAGMA cache_size = -" +
                          std::to_string(sync ? Connection::cacheKiB : Connection::writeAheadCacheKiB)) == 0)
        appliedSync_ = sync;
    // IMMEDIATE takes the write lock now (waiting for another writer to commit), so that a write can
    // never find itself in a lock cycle with a reader that wants to write too.
    if (connection_->exec("BEGIN IMMEDIATE") != 0)
        return false;
    takeSavedIds();
    return true;
}

void Context::takeSavedIds() {
    if (!savedIds_)
        return;
    const SavedIds saved = std::move(*savedIds_);
    savedIds_.reset();
    // Asked under the write lock: no other connection can commit until this transaction ends.
    Error error;
    const auto version = asInt(connection_->scalar("PRAGMA data_version", error));
    if (error.code != 0 || version != saved.dataVersion ||
        sqlite3_total_changes64(connection_->handle()) != saved.totalChanges)
        return;
    for (const auto& [entity, next] : saved.next)
        nextIds_.try_emplace(entity, next);
}

const std::string& Context::intern(const std::string& sql) {
    return *sqlTexts_.insert(sql).first;
}

bool Context::apply(Connection& connection, const Change& change) {
    Error error;
    sqlite3_stmt* s = connection.prepare(*change.sql, error);
    if (!s)
        return false;
    for (size_t i = 0; i < change.arguments.size(); ++i)
        Connection::bindInPlace(s, static_cast<int>(i + 1), change.arguments[i]);
    int rc = connection.step(s);
    sqlite3_reset(s);
    // The change's texts (a batch's cells run to megabytes) are bound where they lie in the log.
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool Context::replay() {
    if (connection_->inTransaction())
        connection_->exec("ROLLBACK");
    if (!beginWrite())
        return false;
    for (const auto& c : log_)
        if (!apply(c))
            return false;
    needsReplay_ = false;
    return true;
}

int64_t Context::record(const std::string& sql, std::vector<Value> arguments) {
    // Updates and deletes: the largest ids may be gone.
    idsExact_ = false;
    log_.push_back({&intern(sql), std::move(arguments)});
    if (needsReplay_)
        return -1;
    // A failed statement (disk full, I/O error) stays in the log; the save replays it and reports.
    if (!beginWrite() || !apply(log_.back())) {
        needsReplay_ = true;
        return -1;
    }
    return sqlite3_changes64(connection_->handle());
}

int64_t Context::nextId(int entity) {
    auto it = nextIds_.find(entity);
    if (it != nextIds_.end())
        return it->second++;
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    int64_t next = 1;
    if (int64_t max = 0; e.packed && packedMaxId(connection_->handle(), e, max) == SQLITE_OK) {
        // Read from the records' runs of ids: a scan of the table would decode every object.
        next = max + 1;
    } else {
        Error error;
        next = asInt(connection_->scalar("SELECT max(\"id\") FROM " + quotedIdentifier(e.name), error))
                   .value_or(0) +
               1;
        if (error.code != 0)
            readFailed(std::move(error));
    }
    nextIds_[entity] = next + 1;
    return next;
}

const std::string& Context::insertSql(int entity, const std::vector<int>& slots, size_t rows, bool withIds) {
    // The mask stands for the slots only when they come in increasing order, each below 64; other lists
    // (none today) get their text made again each time rather than another list's text.
    uint64_t mask = 0;
    bool exact = true;
    int previous = -1;
    for (int s : slots) {
        if (s <= previous || s >= 64)
            exact = false;
        else
            mask |= uint64_t(1) << s;
        previous = s;
    }
    const auto key = std::make_tuple(entity, mask, rows, withIds);
    if (exact)
        if (auto it = insertSql_.find(key); it != insertSql_.end())
            return *it->second;
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    std::string cols = withIds ? "\"id\"" : "", marks = withIds ? "(?" : "(";
    for (int s : slots) {
        cols += (cols.empty() ? "" : ", ") + quotedIdentifier(e.slotName(s));
        marks += marks.size() > 1 ? ", ?" : "?";
    }
    marks += ")";
    // OR FAIL: a statement of several rows that may stop at a taken id would otherwise keep a journal of
    // its own to undo its earlier rows. A failure is handled like any other (the save replays the log
    // from the start and reports), so keeping those rows in the open transaction changes nothing.
    std::string sql = std::string(rows == 1 ? "INSERT" : "INSERT OR FAIL") + " INTO " +
                      quotedIdentifier(e.name) + " (" + cols + ") VALUES " + marks;
    for (size_t r = 1; r < rows; ++r)
        sql += ", " + marks;
    const std::string& text = intern(sql);
    if (exact)
        insertSql_.emplace(key, &text);
    return text;
}

bool Context::beginInsert(const char* noWorkspace) {
    if (!connection()) {
        foundation::log(noWorkspace);
        return false;
    }
    if (!needsReplay_ && !beginWrite())
        needsReplay_ = true;
    return true;
}

ObjectId Context::insertRow(int entity, const std::vector<int>& slots, std::vector<Value> values) {
    if (!beginInsert("No workspace is open: the new object is not stored"))
        return {};
    const std::string& sql = insertSql(entity, slots, 1);
    int64_t id = nextId(entity);
    std::vector<Value> arguments;
    arguments.reserve(values.size() + 1);
    arguments.emplace_back(std::in_place_type<int64_t>, id);
    for (auto& v : values)
        arguments.push_back(std::move(v));
    log_.push_back({&sql, std::move(arguments)});
    if (!needsReplay_ && !apply(log_.back()))
        needsReplay_ = true;
    changed(entity);
    return {entity, id};
}

void Context::insertRows(int entity, const std::vector<int>& slots, std::vector<Value> values) {
    const size_t width = slots.size();
    if (width == 0 || values.empty() || values.size() % width != 0)
        return;
    if (!beginInsert("No workspace is open: the new objects are not stored"))
        return;
    // Bounded statements: few bound values each, and few distinct texts to prepare.
    constexpr size_t rowsPerStatement = 64;
    const size_t rows = values.size() / width;
    const bool idsFollow = idsFollowLargest(entity);
    for (size_t first = 0; first < rows; first += rowsPerStatement) {
        const size_t n = std::min(rowsPerStatement, rows - first);
        const std::string& sql = insertSql(entity, slots, n, !idsFollow);
        std::vector<Value> arguments;
        arguments.reserve(n * (width + 1));
        for (size_t r = first; r < first + n; ++r) {
            const int64_t id = nextId(entity);
            if (!idsFollow)
                arguments.emplace_back(std::in_place_type<int64_t>, id);
            for (size_t k = 0; k < width; ++k)
                arguments.push_back(std::move(values[r * width + k]));
        }
        log_.push_back({&sql, std::move(arguments)});
        if (!needsReplay_ && !apply(log_.back()))
            needsReplay_ = true;
    }
    changed(entity);
}

bool Context::idsFollowLargest(int entity) {
    if (needsReplay_ || schema().entities[static_cast<size_t>(entity)].packed)
        return false;
    const int64_t next = nextId(entity);
    nextIds_[entity] = next;
    Error error;
    const auto largest = asInt(connection_->scalar(
        "SELECT max(\"id\") FROM " + quotedIdentifier(schema().entities[static_cast<size_t>(entity)].name),
        error));
    return error.code == 0 && largest.value_or(0) + 1 == next;
}

int64_t Context::reserveIds(int entity, int64_t count) {
    if (!connection())
        return 0;
    const int64_t first = nextId(entity);
    nextIds_[entity] = first + std::max<int64_t>(count, 1);
    return first;
}

void Context::appendPacked(int entity, int64_t group, int64_t firstPosition, int64_t firstId, int64_t idStep,
                           PackedTexts& texts) {
    if (texts.size() == 0)
        return;
    if (!beginInsert("No workspace is open: the new objects are not stored"))
        return;
    // The texts go into the log that keeps them for a replay, as they are; the caller gathers its next
    // ones in memory that earlier appends used when there is some (fresh memory costs a page fault
    // every 4 KB).
    std::vector<Value> arguments;
    arguments.reserve(6);
    arguments.emplace_back(schema().entities[static_cast<size_t>(entity)].name);
    for (const int64_t v : {group, firstPosition, firstId, idStep})
        arguments.emplace_back(v);
    std::string memory;
    if (!spareTexts_.empty()) {
        memory = std::move(spareTexts_.back());
        spareTexts_.pop_back();
    }
    const size_t count = texts.size();
    const auto mark = texts.mark();
    arguments.emplace_back(texts.take(std::move(memory)));
    log_.push_back({&intern(packedAppendSql), std::move(arguments)});
    // Made by a PackedTexts: the function need not walk through them to count and check them.
    const DeclaredPackedTexts declared(std::get<std::string>(log_.back().arguments.back()), count, mark);
    if (!needsReplay_ && !apply(log_.back()))
        needsReplay_ = true;
    changed(entity);
}

std::shared_ptr<ManagedObject> Context::insertNewObject(std::string_view entityName) {
    int entity = schema().entityIndex(entityName);
    if (entity < 0)
        return nullptr;
    ObjectId id = insertRow(entity, {}, {});
    if (!id)
        return nullptr;
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    auto object = e.make ? e.make() : std::make_shared<ManagedObject>();
    object->entity_ = &e;
    object->entityIndex_ = entity;
    object->id_ = id.id;
    object->context_ = this;
    object->ensureSlots(static_cast<size_t>(e.slotCount()));
    registry_[static_cast<size_t>(entity)].put(id.id, object.get());
    return object;
}

bool Context::writable(const ManagedObject& object) {
    return connection() && object.context_ == this;
}

void Context::updateSlot(ManagedObject& object, int slot) {
    const Entity& e = object.entity();
    const std::string sql = "UPDATE " + quotedIdentifier(e.name) + " SET " +
                            quotedIdentifier(e.slotName(slot)) + " = ? WHERE \"id\" = ?";
    std::vector<Value> arguments{object.values_[static_cast<size_t>(slot)], Value(object.id_)};
    switch (e.packed && !needsReplay_ ? updatePackedInPlace(object, slot, sql, arguments)
                                      : InPlace::kNotTried) {
    case InPlace::kDone:
        log_.push_back({&intern(sql), std::move(arguments)});
        break;
    case InPlace::kFailed:
        // As for any failed statement: the log keeps it and the save replays the log and reports.
        log_.push_back({&intern(sql), std::move(arguments)});
        needsReplay_ = true;
        break;
    case InPlace::kNotTried:
        record(sql, std::move(arguments));
        break;
    }
    changed(object.entityIndex_);
}

Context::InPlace Context::updatePackedInPlace(const ManagedObject& object, int slot, const std::string& sql,
                                              const std::vector<Value>& arguments) {
    // A packed object is found from its id alone only by searching its group's records one by one; the
    // group and position it holds name its record at once. They may be out of date (another context
    // moved it): the update then changes nothing and the caller makes it by id (kNotTried). The log keeps the
    // update by id, which a replay can always make.
    const Entity& e = object.entity();
    const int group = e.slot(e.packed->group), position = e.slot(e.packed->position);
    if (slot == group || slot == position || group < 0 || position < 0)
        return InPlace::kNotTried;
    const auto key = asInt(object.values_[static_cast<size_t>(group)]);
    const auto at = asInt(object.values_[static_cast<size_t>(position)]);
    if (!key || !at)
        return InPlace::kNotTried;
    if (!beginWrite())
        return InPlace::kFailed;
    const std::string& narrowed = intern(sql + " AND " + quotedIdentifier(e.packed->group) + " = ? AND " +
                                         quotedIdentifier(e.packed->position) + " = ?");
    std::vector<Value> narrowedArguments = arguments;
    narrowedArguments.emplace_back(*key);
    narrowedArguments.emplace_back(*at);
    if (!apply({&narrowed, std::move(narrowedArguments)}))
        return InPlace::kFailed;
    return sqlite3_changes64(connection_->handle()) == 1 ? InPlace::kDone : InPlace::kNotTried;
}

void Context::unregister(ManagedObject* object) {
    registry_[static_cast<size_t>(object->entityIndex_)].erase(object->id_, object);
}

std::string Context::selectColumns(const Entity& e) const {
    std::string cols = "\"id\"";
    for (int s = 0; s < e.slotCount(); ++s)
        cols += ", " + quotedIdentifier(e.slotName(s));
    return cols;
}

std::string Context::whereOrder(const FetchRequest& request, const Entity& e) const {
    std::string sql;
    if (!request.predicate.empty())
        sql += " WHERE " + request.predicate;
    std::string order;
    for (const auto& d : request.sortDescriptors) {
        if (d.key != "id" && e.slot(d.key) < 0) {
            foundation::log("Unknown sort key " + d.key + " of " + e.name);
            continue;
        }
        order += (order.empty() ? " ORDER BY " : ", ") + quotedIdentifier(d.key) +
                 (d.ascending ? " ASC" : " DESC");
    }
    sql += order;
    if (request.fetchLimit > 0)
        sql += " LIMIT " + std::to_string(request.fetchLimit);
    return sql;
}

std::shared_ptr<ManagedObject> Context::liveObject(int entity, int64_t id) {
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    auto& map = registry_[static_cast<size_t>(entity)];
    std::shared_ptr<ManagedObject> object;
    if (ManagedObject* live = map.find(id))
        object = live->weak_from_this().lock(); // empty while that object is being destroyed
    if (!object) {
        object = e.make ? e.make() : std::make_shared<ManagedObject>();
        object->entity_ = &e;
        object->entityIndex_ = entity;
        object->id_ = id;
        object->context_ = this;
        object->ensureSlots(static_cast<size_t>(e.slotCount()));
        map.put(id, object.get());
    }
    return object;
}

std::shared_ptr<ManagedObject> Context::objectWithValues(int entity, int64_t id, std::vector<Value> values) {
    auto object = liveObject(entity, id);
    for (size_t s = 0; s < values.size() && s < object->values_.size(); ++s)
        object->values_[s] = std::move(values[s]);
    return object;
}

std::shared_ptr<ManagedObject> Context::detachedObject(int entity, int64_t id, std::vector<Value> values,
                                                       bool deleted) const {
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    auto object = e.make ? e.make() : std::make_shared<ManagedObject>();
    object->entity_ = &e;
    object->entityIndex_ = entity;
    object->id_ = id;
    object->deleted_ = deleted;
    object->ensureSlots(static_cast<size_t>(e.slotCount()));
    for (size_t s = 0; s < values.size() && s < object->values_.size(); ++s)
        object->values_[s] = std::move(values[s]);
    return object;
}

std::shared_ptr<const void>
Context::derivedValue(const std::string& key, std::type_index type,
                      const std::function<std::shared_ptr<const void>(size_t&)>& make) {
    DerivedTicket ticket;
    if (auto kept = lookUpDerived(key, type, ticket))
        return kept;
    size_t bytes = 0;
    auto made = make(bytes);
    return keepDerived(key, type, ticket, std::move(made), bytes);
}

std::shared_ptr<const void> Context::lookUpDerived(const std::string& key, std::type_index type,
                                                   DerivedTicket& ticket) {
    Connection* c = connection();
    ticket = DerivedTicket();
    // A value made while a read failed was made from part of what it stands for: it is neither kept nor
    // answered.
    ticket.failedBefore = failedReads_;
    if (!c || hasChanges() || c->inTransaction())
        return nullptr;
    ticket.keep = true;
    // Taken before the reads: a commit while the value is made leaves it kept under a stamp that no longer
    // holds.
    ticket.stamp = c->derivedStamp();
    return c->derived(key, type, ticket.stamp);
}

std::shared_ptr<const void> Context::keepDerived(const std::string& key, std::type_index type,
                                                 const DerivedTicket& ticket,
                                                 std::shared_ptr<const void> made, size_t bytes) {
    if (failedReads_ != ticket.failedBefore)
        return nullptr;
    if (ticket.keep)
        if (Connection* c = connection())
            c->keepDerived(key, type, made, bytes, ticket.stamp);
    return made;
}

Context::ReadMark Context::readMark(int entity) {
    ReadMark mark;
    // Taken before the file is asked: a commit in between makes the next check ask again.
    mark.commits = Connection::commitsInProcess();
    Connection* c = connection();
    mark.generation = generation_;
    mark.resets = resets_;
    if (entity >= 0 && static_cast<size_t>(entity) < changes_.size())
        mark.changes = changes_[static_cast<size_t>(entity)];
    if (c) {
        Error error;
        mark.dataVersion = asInt(c->scalar("PRAGMA data_version", error)).value_or(-1);
    }
    return mark;
}

bool Context::readMarkStands(int entity, ReadMark& mark) {
    const uint64_t changes = entity >= 0 && static_cast<size_t>(entity) < changes_.size()
                                 ? changes_[static_cast<size_t>(entity)]
                                 : 0;
    if (mark.commits == Connection::commitsInProcess() && mark.generation == generation_ &&
        mark.resets == resets_ && mark.changes == changes)
        return true;
    const ReadMark now = readMark(entity);
    if (!(now == mark))
        return false;
    mark.commits = now.commits;
    return true;
}

std::shared_ptr<ManagedObject> Context::materialize(int entity, sqlite3_stmt* statement) {
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    auto object = liveObject(entity, sqlite3_column_int64(statement, 0));
    // The row is at least as new as the object: this context's own changes are already in it.
    for (int s = 0; s < e.slotCount(); ++s)
        Connection::columnInto(statement, s + 1, object->values_[static_cast<size_t>(s)]);
    return object;
}

Error Context::readFailed(Error error) {
    foundation::log("Fetch failed: " + error.description() + ", " + error.userInfo());
    ++failedReads_;
    lastReadFailure_ = error;
    if (readFailureHandler_)
        readFailureHandler_(error);
    return error;
}

std::optional<Error> Context::executeFetchRequest(const FetchRequest& request,
                                                  std::vector<std::shared_ptr<ManagedObject>>& out) {
    out.clear();
    auto error = fetchEach(request, [&](std::shared_ptr<ManagedObject>&& o) { out.push_back(std::move(o)); });
    if (error)
        out.clear();
    return error;
}

std::optional<Error> Context::fetchEach(const FetchRequest& request,
                                        const std::function<void(std::shared_ptr<ManagedObject>&&)>& each) {
    int entity = schema().entityIndex(request.entity);
    if (entity < 0)
        return Error{
            SQLITE_ERROR, "No entity named " + request.entity, coordinator_->firstStore().value_or(""), {}};
    if (!connection())
        return unreachedError();
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    Error error;
    sqlite3_stmt* s = connection_->prepare(
        "SELECT " + selectColumns(e) + " FROM " + quotedIdentifier(e.name) + whereOrder(request, e), error);
    if (!s)
        return readFailed(std::move(error));
    for (size_t i = 0; i < request.arguments.size(); ++i)
        Connection::bind(s, static_cast<int>(i + 1), request.arguments[i]);
    int rc;
    while ((rc = connection_->step(s)) == SQLITE_ROW)
        each(materialize(entity, s));
    std::optional<Error> failed;
    if (rc != SQLITE_DONE)
        failed = readFailed(connection_->error("Fetch failed"));
    sqlite3_reset(s);
    return failed;
}

std::optional<Error> Context::countForFetchRequest(const FetchRequest& request, int64_t& count) {
    std::vector<Value> values;
    auto error = fetchValues(request, "count(*)", false, values);
    count = values.empty() ? 0 : asInt(values.front()).value_or(0);
    return error;
}

std::optional<Error> Context::fetchValues(const FetchRequest& request, std::string_view column, bool distinct,
                                          std::vector<Value>& out) {
    out.clear();
    const Entity* e = schema().entity(request.entity);
    if (!e)
        return Error{
            SQLITE_ERROR, "No entity named " + request.entity, coordinator_->firstStore().value_or(""), {}};
    if (!connection())
        return unreachedError();
    std::string col = column == "count(*)" ? std::string(column) : quotedIdentifier(column);
    Error error;
    sqlite3_stmt* s = connection_->prepare(std::string("SELECT ") + (distinct ? "DISTINCT " : "") + col +
                                               " FROM " + quotedIdentifier(e->name) + whereOrder(request, *e),
                                           error);
    if (!s)
        return readFailed(std::move(error));
    for (size_t i = 0; i < request.arguments.size(); ++i)
        Connection::bind(s, static_cast<int>(i + 1), request.arguments[i]);
    int rc;
    while ((rc = connection_->step(s)) == SQLITE_ROW)
        out.push_back(Connection::column(s, 0));
    std::optional<Error> failed;
    if (rc != SQLITE_DONE) {
        failed = readFailed(connection_->error("Fetch failed"));
        out.clear();
    }
    sqlite3_reset(s);
    return failed;
}

std::optional<int64_t> ScannedRow::integer(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement_, column);
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(statement_, column);
        // Whole numbers only, and within range (the cast would be undefined beyond it).
        if (d >= -9.2e18 && d <= 9.2e18 && d == static_cast<double>(static_cast<int64_t>(d)))
            return static_cast<int64_t>(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> ScannedRow::text(int column) const {
    const int type = sqlite3_column_type(statement_, column);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return std::nullopt;
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    auto n = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
    return p ? std::string_view(p, n) : std::string_view();
}

std::optional<Error> Context::scanRows(const FetchRequest& request,
                                       const std::vector<std::string_view>& columns,
                                       const std::function<void(const ScannedRow&)>& each) {
    const Entity* e = schema().entity(request.entity);
    if (!e || columns.empty())
        return Error{SQLITE_ERROR,
                     "No entity named " + request.entity + ", or no columns to read",
                     coordinator_->firstStore().value_or(""),
                     {}};
    if (!connection())
        return unreachedError();
    std::string cols;
    for (auto column : columns)
        cols += (cols.empty() ? "" : ", ") + quotedIdentifier(column);
    Error error;
    sqlite3_stmt* s = connection_->prepare("SELECT " + cols + " FROM " + quotedIdentifier(e->name) +
                                               " NOT INDEXED" + whereOrder(request, *e),
                                           error);
    if (!s)
        return readFailed(std::move(error));
    for (size_t i = 0; i < request.arguments.size(); ++i)
        Connection::bind(s, static_cast<int>(i + 1), request.arguments[i]);
    const ScannedRow row(s);
    int rc;
    while ((rc = connection_->step(s)) == SQLITE_ROW)
        each(row);
    std::optional<Error> failed;
    if (rc != SQLITE_DONE)
        failed = readFailed(connection_->error("Fetch failed"));
    sqlite3_reset(s);
    return failed;
}

namespace {

// The store's error of a read of records that failed on the connection.
Error recordsError(const Connection& connection, const Entity& e, const PackedGroupRead& read) {
    Error error = connection.error("Fetch failed: the records of " + e.name + " cannot be read");
    // The records' own checks find damage without SQLite knowing of it.
    if (error.code == SQLITE_OK || (error.code & 0xff) != (read.rc & 0xff)) {
        error.code = read.rc;
        error.reason = sqlite3_errstr(read.rc);
    }
    return error;
}

} // namespace

Context::RecordsRead Context::recordsRead(const Entity& e, const PackedGroupRead& read) {
    RecordsRead out;
    out.complete = read.complete;
    if (read.rc != SQLITE_OK) {
        out.complete = false;
        out.error = readFailed(recordsError(*connection_, e, read));
    }
    return out;
}

Context::SideReader::SideReader(std::shared_ptr<Coordinator> coordinator, uint64_t generation)
    : coordinator_(std::move(coordinator)), generation_(generation) {}

Context::SideReader::~SideReader() {
    coordinator_->takeBackReader(std::move(connection_), generation_);
}

Context::SideReader::Read Context::SideReader::readPackedGroupRecords(
    std::string_view entityName, int64_t group,
    const std::function<void(const std::vector<int64_t>&, const std::vector<std::string_view>&)>& each) {
    Read done;
    const Entity* e = coordinator_->managedObjectModel().entity(entityName);
    if (!e || !e->packed)
        return done;
    if (!connection_ && !(connection_ = coordinator_->lendReader(generation_)))
        return done;
    done.read = store::readPackedGroupRecords(connection_->handle(), *e, group, each);
    if (done.read.rc != SQLITE_OK) {
        done.read.complete = false;
        done.error = recordsError(*connection_, *e, done.read);
    }
    return done;
}

std::unique_ptr<Context::SideReader> Context::sideReader() {
    Connection* c = connection();
    if (!c || hasChanges() || c->inTransaction())
        return nullptr;
    return std::make_unique<SideReader>(coordinator_, generation_);
}

Context::RecordsRead Context::sideRead(const SideReader::Read& read) {
    RecordsRead out;
    out.complete = read.read.complete;
    if (read.error)
        out.error = readFailed(*read.error);
    return out;
}

Context::RecordsRead
Context::readPackedGroup(std::string_view entityName, int64_t group,
                         const std::function<void(int64_t, std::optional<std::string_view>)>& each) {
    const Entity* e = schema().entity(entityName);
    if (!e || !e->packed || !connection())
        return {false, unreachedError()};
    return recordsRead(*e, store::readPackedGroup(connection_->handle(), *e, group, each));
}

Context::RecordsRead Context::readPackedGroupTexts(std::string_view entityName, int64_t group,
                                                   bool withPositions, PackedGroupTexts& out) {
    out.clear();
    const Entity* e = schema().entity(entityName);
    if (!e || !e->packed || !connection())
        return {false, unreachedError()};
    return recordsRead(*e, store::readPackedGroupTexts(connection_->handle(), *e, group, withPositions, out));
}

Context::RecordsRead Context::readPackedGroupRecordTexts(std::string_view entityName, int64_t group,
                                                         PackedGroupTexts& out) {
    out.clear();
    const Entity* e = schema().entity(entityName);
    if (!e || !e->packed || !connection())
        return {false, unreachedError()};
    return recordsRead(*e, store::readPackedGroupRecordTexts(connection_->handle(), *e, group, out));
}

Context::RecordsRead Context::readPackedGroupRecords(
    std::string_view entityName, int64_t group,
    const std::function<void(const std::vector<int64_t>&, const std::vector<std::string_view>&)>& each) {
    const Entity* e = schema().entity(entityName);
    if (!e || !e->packed || !connection())
        return {false, unreachedError()};
    return recordsRead(*e, store::readPackedGroupRecords(connection_->handle(), *e, group, each));
}

Context::RecordsRead
Context::readPackedRun(std::string_view entityName, int64_t position,
                       const std::function<void(int64_t, const std::vector<PackedCell>&)>& each) {
    const Entity* e = schema().entity(entityName);
    if (!e || !e->packed || !connection())
        return {false, unreachedError()};
    return recordsRead(*e, store::readPackedRun(connection_->handle(), *e, position, each));
}

Context::RecordsRead Context::readPackedRows(std::string_view entityName,
                                             const std::vector<int64_t>* positions, size_t limit,
                                             PackedRows& out, const PackedBounds& bounds) {
    out.clear();
    const Entity* e = schema().entity(entityName);
    if (!e || !e->packed || !connection())
        return {false, unreachedError()};
    return recordsRead(*e, store::readPackedRows(connection_->handle(), *e, positions, limit, out, bounds));
}

std::shared_ptr<ManagedObject> Context::existingObjectWithID(ObjectId id) {
    if (!id || static_cast<size_t>(id.entity) >= schema().entities.size())
        return nullptr;
    if (ManagedObject* live = registry_[static_cast<size_t>(id.entity)].find(id.id))
        if (auto object = live->weak_from_this().lock())
            return object;
    FetchRequest r;
    r.entity = schema().entities[static_cast<size_t>(id.entity)].name;
    r.predicate = "\"id\" = ?";
    r.arguments = {Value(id.id)};
    std::vector<std::shared_ptr<ManagedObject>> found;
    if (executeFetchRequest(r, found) || found.empty())
        return nullptr;
    return found.front();
}

void Context::refreshLive(int entity) {
    auto& map = registry_[static_cast<size_t>(entity)];
    if (map.empty())
        return;
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    Error error;
    sqlite3_stmt* s = connection_->prepare(
        "SELECT " + selectColumns(e) + " FROM " + quotedIdentifier(e.name) + " WHERE \"id\" = ?", error);
    if (!s) {
        readFailed(std::move(error));
        return;
    }
    std::vector<ManagedObject*> gone;
    std::optional<Error> failed;
    map.forEach([&](int64_t id, ManagedObject* object) {
        if (failed)
            return;
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, id);
        const int rc = connection_->step(s);
        if (rc == SQLITE_ROW) {
            for (int k = 0; k < e.slotCount(); ++k)
                Connection::columnInto(s, k + 1, object->values_[static_cast<size_t>(k)]);
        } else if (rc == SQLITE_DONE) {
            gone.push_back(object);
        } else {
            // An object whose row could not be read is not taken for deleted.
            failed = connection_->error("Fetch failed");
        }
    });
    sqlite3_reset(s);
    if (failed)
        readFailed(std::move(*failed));
    for (auto* object : gone) {
        map.erase(object->id_, object);
        object->deleted_ = true;
        object->context_ = nullptr;
    }
}

void Context::cascadeFrom(const Entity& deleted, std::vector<int>& touched) {
    const auto& entities = schema().entities;
    std::string orphan = " NOT IN (SELECT \"id\" FROM " + quotedIdentifier(deleted.name) + ")";
    for (size_t k = 0; k < entities.size(); ++k) {
        const Entity& other = entities[k];
        for (const auto& r : other.toOne) {
            if (r.target != deleted.name)
                continue;
            std::string cond = " WHERE " + quotedIdentifier(r.name) + " IS NOT NULL AND " +
                               quotedIdentifier(r.name) + orphan;
            // Live objects are re-read only where a rule changed rows: deleting cells one by one
            // must not re-read every cell that a caller holds.
            if (r.onTargetDelete == DeleteRule::Cascade) {
                if (record("DELETE FROM " + quotedIdentifier(other.name) + cond, {}) != 0) {
                    touched.push_back(static_cast<int>(k));
                    cascadeFrom(other, touched);
                }
            } else if (record("UPDATE " + quotedIdentifier(other.name) + " SET " + quotedIdentifier(r.name) +
                                  " = NULL" + cond,
                              {}) != 0) {
                touched.push_back(static_cast<int>(k));
            }
        }
    }
    for (const auto& r : deleted.toMany)
        if (!r.linkTable.empty())
            record("DELETE FROM " + quotedIdentifier(r.linkTable) + " WHERE " +
                       quotedIdentifier(deleted.name) + orphan,
                   {});
}

void Context::deleteObjects(std::string_view entityName, const std::string& predicate,
                            std::vector<Value> arguments) {
    int entity = schema().entityIndex(entityName);
    if (entity < 0 || !connection())
        return;
    const Entity& e = schema().entities[static_cast<size_t>(entity)];
    std::vector<int> touched;
    if (record("DELETE FROM " + quotedIdentifier(e.name) + (predicate.empty() ? "" : " WHERE " + predicate),
               std::move(arguments)) != 0) {
        touched.push_back(entity);
        cascadeFrom(e, touched);
    }
    refreshTouched(std::move(touched));
}

int Context::addChangeObserver(std::string_view entity, ChangeObserver observer) {
    const int index = schema().entityIndex(entity);
    if (index < 0 || !observer)
        return 0;
    observers_.push_back({nextObserverId_, index, std::move(observer)});
    return nextObserverId_++;
}

void Context::removeChangeObserver(int id) {
    std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

void Context::changed(int entity) {
    if (entity >= 0 && static_cast<size_t>(entity) < changes_.size())
        ++changes_[static_cast<size_t>(entity)];
    if (observers_.empty())
        return;
    // A copy: an observer may remove itself or add another.
    auto observers = observers_;
    for (const auto& o : observers)
        if (o.entity == entity)
            o.observer();
}

void Context::deleteObject(ManagedObject& object) {
    if (object.context_ != this || !writable(object))
        return;
    const Entity& e = object.entity();
    record("DELETE FROM " + quotedIdentifier(e.name) + " WHERE \"id\" = ?", {Value(object.id_)});
    const int entity = object.entityIndex_;
    registry_[static_cast<size_t>(entity)].erase(object.id_, &object);
    object.deleted_ = true;
    object.context_ = nullptr;
    changed(entity);
    std::vector<int> touched;
    cascadeFrom(e, touched);
    refreshTouched(std::move(touched));
}

void Context::refreshTouched(std::vector<int> touched) {
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int k : touched)
        refreshLive(k);
    for (int k : touched)
        changed(k);
}

void Context::executeChange(std::string_view entityName, const std::string& sql,
                            std::vector<Value> arguments) {
    int entity = schema().entityIndex(entityName);
    if (entity < 0 || !connection())
        return;
    record(sql, std::move(arguments));
    refreshLive(entity);
    changed(entity);
}

Context::GuardedChange Context::applyGuardedChange(std::string_view entityName, const std::string& sql,
                                                   std::vector<Value> arguments) {
    GuardedChange out;
    const int entity = schema().entityIndex(entityName);
    if (entity < 0 || !connection()) {
        out.error = Error{Error::noStore, "No workspace is open", {}, {}};
        return out;
    }
    Change change{&intern(sql), std::move(arguments)};
    auto failed = [&] {
        out.error = connection_->error("Cannot save the workspace");
        // The file was moved or deleted: the change is kept for a copy of it (see writeCopy).
        // What the failed write left in the connection goes, so that reads find the file as it was read.
        if (out.error->cause() == Error::Cause::moved) {
            idsExact_ = false;
            log_.push_back(std::move(change));
            needsReplay_ = true;
            if (connection_->inTransaction())
                connection_->exec("ROLLBACK");
        }
        return out;
    };
    if (needsReplay_ && !replay()) {
        out = failed();
        if (connection_->inTransaction())
            connection_->exec("ROLLBACK");
        needsReplay_ = true;
        return out;
    }
    if (!beginWrite())
        return failed();
    idsExact_ = false;
    if (!apply(change))
        return failed();
    out.rows = sqlite3_changes64(connection_->handle());
    // Live objects are not read again here (a grid holds thousands of cells): the caller fetches the
    // rows it changed.
    if (out.rows > 0) {
        log_.push_back(std::move(change));
        changed(entity);
    }
    return out;
}

void Context::discardChanges() {
    if (!connection())
        return;
    if (connection_->inTransaction())
        connection_->exec("ROLLBACK");
    clearLog();
    needsReplay_ = false;
    nextIds_.clear();
}

std::optional<Error> Context::save() {
    if (!connection()) {
        if (log_.empty())
            return std::nullopt;
        return Error{Error::noStore, "No workspace is open", {}, {}};
    }
    if (log_.empty())
        return std::nullopt;
    if (needsReplay_ && !replay()) {
        Error e = connection_->error("Cannot save the workspace");
        if (connection_->inTransaction())
            connection_->exec("ROLLBACK");
        needsReplay_ = true;
        return e;
    }
    // Taken before the commit, while no other connection can commit: afterwards one could slip in before
    // the question.
    std::optional<SavedIds> saved;
    if (idsExact_ && !nextIds_.empty()) {
        Error error;
        if (auto version = asInt(connection_->scalar("PRAGMA data_version", error));
            version && error.code == 0)
            saved = SavedIds{nextIds_, *version, -1};
    }
    if (connection_->exec("COMMIT") != 0) {
        Error e = connection_->error("Cannot save the workspace");
        if (connection_->inTransaction())
            connection_->exec("ROLLBACK");
        needsReplay_ = true;
        // Put the unsaved changes back in the transaction, so this context keeps seeing them; not while
        // another process keeps the lock, which would only be waited for again, nor in a file moved or
        // deleted while open, which takes no write (the changes wait for a copy of it, see writeCopy, and
        // reads find the file as it was read).
        const auto cause = e.cause();
        if (cause != Error::Cause::busy && cause != Error::Cause::moved && !replay() &&
            connection_->inTransaction())
            connection_->exec("ROLLBACK");
        return e;
    }
    clearLog();
    nextIds_.clear();
    if (saved)
        saved->totalChanges = sqlite3_total_changes64(connection_->handle());
    savedIds_ = std::move(saved);
    return std::nullopt;
}

bool Context::readsItsFile() {
    return connection() && connection_->exec("SELECT count(*) FROM sqlite_schema") == 0;
}

std::optional<Error> Context::writeCopy(const std::string& path) {
    if (!connection())
        return unreachedError().value_or(Error{Error::noStore, "No workspace is open", {}, {}});
    // A backup reads a database that its connection is not writing: the unsaved changes go, to be put
    // into the copy from the log (and back into this connection's transaction at its next write).
    if (connection_->inTransaction())
        connection_->exec("ROLLBACK");
    needsReplay_ = !log_.empty();
    // A new file, never one that is there, with the permission bits of the file it copies.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error{SQLITE_CANTOPEN, "Cannot make the copy of the workspace", path, std::strerror(errno),
                     errno};
    const bool moded = ::fchmod(fd, connection_->mode()) == 0;
    ::close(fd);
    if (!moded)
        foundation::log("Cannot give the copy of the workspace its permission bits: " + path);
    Error error;
    auto copy = Connection::open(path, false, error);
    if (!copy) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return error;
    }
    auto failed = [&](Error e) {
        e.path = path;
        copy.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path + "-journal", ec);
        return e;
    };
    sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", connection_->handle(), "main");
    if (!backup)
        return failed(copy->error("Cannot copy the workspace"));
    clearFailedErrno();
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        return failed(
            Error{stepped, "Cannot copy the workspace", path, sqlite3_errstr(stepped), lastFailedErrno()});
    if (log_.empty())
        return std::nullopt;
    if (copy->exec("BEGIN IMMEDIATE") != 0)
        return failed(copy->error("Cannot save the workspace"));
    for (const auto& change : log_)
        if (!apply(*copy, change))
            return failed(copy->error("Cannot save the workspace"));
    if (copy->exec("COMMIT") != 0)
        return failed(copy->error("Cannot save the workspace"));
    return std::nullopt;
}

std::optional<Error> Context::execute(std::string_view sql) {
    if (!connection())
        return Error{Error::noStore, "No workspace is open", {}, {}};
    if (connection_->exec(sql) != 0)
        return connection_->error("Statement failed");
    return std::nullopt;
}

} // namespace store
