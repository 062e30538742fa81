// The store coordinator: the schema and the workspace file that its contexts read and write.
// Adding a store checks, creates or upgrades the file's tables; each context opens its own connection.
#pragma once

#include "platform/store/Error.h"
#include "platform/store/Schema.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace store {

class Connection;

class Coordinator {
  public:
    explicit Coordinator(std::shared_ptr<const Schema> schema);
    ~Coordinator();

    const Schema& managedObjectModel() const { return *schema_; }
    const std::shared_ptr<const Schema>& schemaPointer() const { return schema_; }

    // Opens the file as this coordinator's store, creating it when it does not exist and `create` is
    // set (else that is refused). A file that is not a database, is truncated, belongs to another
    // program or to a newer release, or holds what no workspace holds (a trigger, a view) is refused and
    // left exactly as it was: nothing is written to a file before its schema is known to be a
    // workspace's. Missing tables, columns and indexes are added (an older workspace).
    std::optional<Error> addStore(const std::string& path, bool create = true);
    // Forgets every store; contexts drop their connections, unsaved changes and objects.
    std::vector<Error> removeStores();
    std::vector<std::string> stores() const;
    std::optional<std::string> firstStore() const;

    // Bumped whenever the set of stores changes; contexts compare it before every operation.
    uint64_t generation() const { return generation_.load(); }

    // A connection to the store of this generation that a context let go of, or nothing: opening the
    // file and reading its schema again is the larger part of a short read.
    std::unique_ptr<Connection> takeIdleConnection(uint64_t generation);
    // Keeps a context's connection for the next context, when it belongs to the current store, holds
    // nothing under way and few are kept already; otherwise it is closed.
    void keepIdleConnection(std::unique_ptr<Connection> connection, uint64_t generation);
    // Connections lent for reads beside a context's own (see Context::SideReader), kept apart from the
    // idle ones (which carry what their contexts kept) and given back for the next while the store stays
    // open. A connection of the current store: one given back, else one opened now; null when none opens.
    std::unique_ptr<Connection> lendReader(uint64_t generation);
    void takeBackReader(std::unique_ptr<Connection> connection, uint64_t generation);
    // Opens a connection to the store of this generation now, on the calling thread, for a context made
    // soon after to take (takeIdleConnection gives those once no idle one is left): contexts made at once
    // on many threads (the statistics an import computes side by side as it ends) each spent milliseconds
    // opening the file and reading its schema. Kept until taken or the store changes; false when none
    // opened, or enough are kept already.
    bool openConnectionAhead(uint64_t generation);

    // Commits without waiting for the disk (PRAGMA synchronous=OFF), their journal kept in memory, while
    // false: for a file that is no one else's until it is whole (an import's), since a commit cut short
    // by the end of the process may leave it unreadable. Turning it back on flushes the store files to
    // disk once, and answers the failure of that flush: what the commits wrote may then not be on the
    // disk.
    std::optional<Error> setSynchronous(bool on);
    // While commits do not wait for the disk: begins writing the store files out on a worker (an
    // import's rows, say, as they are stored and while its columns are analysed), so that turning
    // synchronous back on has less left to wait for. Asked while one is under way, the worker flushes
    // again after it. Its failure is told by setSynchronous.
    void flushAhead();
    bool synchronous() const { return synchronous_.load(); }

  private:
    std::shared_ptr<const Schema> schema_;
    mutable std::mutex mutex_;
    std::vector<std::string> stores_;
    std::atomic<uint64_t> generation_{1};
    void dropIdleConnections();
    std::mutex idleMutex_;
    std::vector<std::pair<uint64_t, std::unique_ptr<Connection>>> idle_;
    std::vector<std::pair<uint64_t, std::unique_ptr<Connection>>> readers_;
    std::vector<std::pair<uint64_t, std::unique_ptr<Connection>>> ahead_;
    std::atomic<bool> synchronous_{true};
    struct FlushAhead;
    std::mutex flushMutex_;
    std::shared_ptr<FlushAhead> flushAhead_;
};

// The CREATE TABLE and CREATE INDEX statements of a schema, for tests and for tools.
std::vector<std::string> createStatements(const Schema& schema);

} // namespace store
