// The store stack of a Model: opening (with the one-time cell-index upgrade), saving, metadata,
// the status line, the fetches, and the import's bulk writes.
#include "model/Model.h"
#include "model/ColumnValues.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextFormat.h"
#include "platform/foundation/Tr.h"
#include "stats/QVStatistics.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Guards the single store-error handler that setStoreErrorHandler replaces and raiseStoreErrorHook
// reads. The handler lives in a function-local static that is built on first use.
std::mutex hookMutex;
std::function<void(const StoreFailure&)>& storeErrorHandler() {
    static std::function<void(const StoreFailure&)> handler;
    return handler;
}

// The handler is copied under the lock and called only after the lock is released. This lets a
// handler call setStoreErrorHandler itself without deadlocking on the non-recursive mutex. A
// replacement made meanwhile does not destroy the copy that is running.
void raiseStoreErrorHook(const StoreFailure& failure) {
    std::function<void(const StoreFailure&)> handler;
    {
        std::lock_guard lock(hookMutex);
        handler = storeErrorHandler();
    }
    if (handler)
        handler(failure);
}

// setResourcesFolder and resourcesFolder are static, so any thread or Model may reach the folder
// path; every read and write goes through this mutex.
std::mutex resourcesMutex;
std::string& resourcesFolderPath() {
    static std::string folder;
    return folder;
}

// Writes the row numbers as one JSON array, for json_each in cellsForColumn's predicate. For
// example, {3, 7, 12} gives "[3,7,12]" and an empty list gives "[]".
std::string jsonIntegers(const std::vector<int64_t>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out + "]";
}

} // namespace

Model& Model::sharedModel() {
    // Initialised once, on the first call; the coordinator is made first because the context is
    // built from it.
    static Model* shared = [] {
        auto* m = new Model(); // lives for the process
        m->coordinator_ = std::make_shared<store::Coordinator>(workspaceSchema());
        m->setManagedObjectContext(std::make_shared<store::Context>(m->coordinator_));
        return m;
    }();
    return *shared;
}

Model::Model() = default;

Model::~Model() {
    // The context may outlive this Model (a controller of fetched results holds it).
    if (context_)
        context_->setReadFailureHandler(nullptr);
}

// The read-failure handler captures this, so it is cleared on the outgoing context before the
// swap. That context may still be held elsewhere and would otherwise call into this Model.
void Model::setManagedObjectContext(std::shared_ptr<store::Context> context) {
    if (context_)
        context_->setReadFailureHandler(nullptr);
    context_ = std::move(context);
    if (context_)
        context_->setReadFailureHandler(
            [this](const store::Error& error) { reportStoreError(error, StoreFailure::When::reading); });
}

// Compares the counter a caller took before its work. For example, with 2 taken before and still 2
// after, nothing failed. With 3 after, the context's last read failure is returned, only the last
// even when several reads failed.
std::optional<store::Error> Model::readFailureSince(uint64_t failedReadsBefore) const {
    if (failedReads() == failedReadsBefore)
        return std::nullopt;
    return context_->lastReadFailure();
}

// Built on first use and kept until the Model goes.
QVStatistics& Model::functions() {
    if (!functions_)
        functions_ = std::make_unique<QVStatistics>();
    return *functions_;
}

void Model::setStoreErrorHandler(std::function<void(const StoreFailure&)> handler) {
    std::lock_guard lock(hookMutex);
    storeErrorHandler() = std::move(handler);
}

// An empty handler clears the hook instead of wrapping it. Calling a wrapped empty std::function
// would throw bad_function_call when the hook is raised.
void Model::setStoreErrorHandler(std::function<void()> handler) {
    if (!handler) {
        setStoreErrorHandler(std::function<void(const StoreFailure&)>());
        return;
    }
    setStoreErrorHandler([handler = std::move(handler)](const StoreFailure&) { handler(); });
}

void Model::showCoreDataError() {
    // The failure is default-constructed: no store error, no detail.
    raiseStoreErrorHook({});
}

// Always logs. storeFailure_ keeps only the first error since openStore reset it, so later
// failures do not overwrite it. The hook is raised only while raisesStoreErrors_ is on.
void Model::reportStoreError(const store::Error& error, StoreFailure::When when, const std::string& detail) {
    foundation::log("Unresolved error " + error.description() + ", " + error.userInfo());
    if (!storeFailure_)
        storeFailure_ = error;
    if (raisesStoreErrors_)
        raiseStoreErrorHook({error, when, detail});
}

void Model::openStore(const std::string& path, bool create) {
    // The previous path is taken before closeStores, which empties currentStore.
    const auto previous = currentStore();
    closeStores();
    // Cleared here so storeFailure describes this open and what follows it, including a failed
    // attempt.
    storeFailure_.reset();
    if (!coordinator_) {
        foundation::log("Cannot open a workspace on a Model without a store coordinator");
        return;
    }
    // The re-open of the previous file passes false for create, and a failure of it is only
    // logged. It is neither stored in storeFailure_ nor raised.
    auto error = coordinator_->addStore(path, create);
    if (error) {
        reportStoreError(*error, StoreFailure::When::opening);
        // The app goes on with the workspace it had (not one made anew: it may have gone meanwhile).
        if (previous && *previous != path)
            if (auto again = coordinator_->addStore(*previous, false))
                foundation::log("Unresolved error " + again->description() + ", " + again->userInfo());
    }
    // A file that did not open is neither upgraded nor saved: one alert, and the file stays as it was.
    if (!error) {
        // Runs before saveContext so the save commits whatever the upgrade left pending.
        upgradeCellIndices();
        saveContext();
    }
    // The next read builds readers for this workspace's decimal separator.
    text_.setReadDecimal(nullptr);
    text_.setReadPercent(nullptr);
    text_.setReadCurrency(nullptr);
    // Posted whether or not the open succeeded, since the old store was closed either way.
    postStoreChanged();
}

void Model::closeStores() {
    if (!coordinator_)
        return;
    // Taken before the removal so that the notification is posted only when a store was actually
    // closed.
    const bool wasOpen = currentStore().has_value();
    for (const auto& error : coordinator_->removeStores())
        reportStoreError(error);
    if (wasOpen)
        postStoreChanged();
}

void Model::postStoreChanged() {
    // Workers' Models open files of their own, which no screen shows.
    if (dispatch::isMainThread())
        foundation::NotificationCenter::defaultCenter().post(StoreChangedNotification, this);
}

void Model::upgradeCellIndices() {
    // Runs once per workspace, gated by the "hasCellIndices" entry being exactly "YES". A missing
    // entry, or any other value, runs it again.
    if (metadataValueForKey("hasCellIndices") == std::optional<std::string>("YES"))
        return;
    if (!context_)
        return;
    // Cells of older workspaces name their row and column only through the links.
    context_->executeChange(
        "Cell", "UPDATE \"Cell\" SET "
                "\"colNum\" = CASE WHEN \"column\" IS NOT NULL THEN coalesce((SELECT \"num\" FROM \"Column\" "
                "WHERE \"Column\".\"id\" = \"Cell\".\"column\"), \"colNum\") ELSE \"colNum\" END, "
                "\"rowNum\" = CASE WHEN \"row\" IS NOT NULL THEN coalesce((SELECT \"num\" FROM \"Row\" "
                "WHERE \"Row\".\"id\" = \"Cell\".\"row\"), \"rowNum\") ELSE \"rowNum\" END "
                "WHERE \"colNum\" IS NULL OR \"rowNum\" IS NULL");
    // Every column's order is reset to its num, so columns(), sorted by order, lists them in
    // number order after the upgrade.
    context_->executeChange("Column", "UPDATE \"Column\" SET \"order\" = CAST(\"num\" AS INTEGER)");
    setMetadataValue("YES", "hasCellIndices");
}

void Model::saveContext() {
    // Without changes nothing is written. After a failed save the changes stay in the context.
    if (!context_ || !context_->hasChanges())
        return;
    if (auto error = context_->save())
        reportStoreError(*error, StoreFailure::When::saving);
}

bool Model::canSaveAgain() {
    const auto path = currentStore();
    if (!path || !context_)
        return false;
    struct stat st {};
    // lstat does not follow links. ENOENT therefore means nothing at all, not even a dangling
    // link, now holds the name. Any other error, such as a denied permission, answers false.
    return ::lstat(path->c_str(), &st) != 0 && errno == ENOENT && context_->readsItsFile();
}

std::optional<store::Error> Model::writeCopy(const std::string& path) {
    if (!context_)
        return store::Error{store::Error::noStore, "No workspace is open", path, {}};
    return context_->writeCopy(path);
}

std::optional<std::string> Model::currentStore() const {
    if (!coordinator_)
        return std::nullopt;
    return coordinator_->firstStore();
}

void Model::setWritesWithoutSync(bool on) {
    if (!coordinator_)
        return;
    // Synchronous writing is the inverse of the flag. A failure here counts as a saving failure.
    if (auto error = coordinator_->setSynchronous(!on))
        reportStoreError(*error, StoreFailure::When::saving);
}

void Model::flushWritesAhead() {
    if (coordinator_)
        coordinator_->flushAhead();
}

// A failed read has been reported (see setManagedObjectContext) and answers nothing.
template <class T> std::vector<std::shared_ptr<T>> Model::fetch(store::FetchRequest request) {
    std::vector<std::shared_ptr<T>> out;
    // The context's fetch answers true on failure, which its read-failure handler has already
    // reported. Anything it put into out is discarded, so a failed fetch looks like an empty one
    // and callers check failedReads.
    if (!context_ || context_->fetch<T>(std::move(request), out))
        return {};
    return out;
}

int64_t Model::count(const char* entity) {
    store::FetchRequest r;
    r.entity = entity;
    int64_t n = 0;
    // As with fetch, a failed count answers 0, the same as an empty entity.
    if (!context_ || context_->countForFetchRequest(r, n))
        return 0;
    return n;
}

std::shared_ptr<Metadata> Model::metadataForKey(const std::string& key) {
    // = in SQLite compares bytes: case- and diacritic-sensitive.
    auto found = fetch<Metadata>({"", "\"key\" = ?", {store::Value(key)}, {{"id", true}}, 1});
    // The fetch is sorted by ascending id with a limit of 1, so with duplicate keys the
    // earliest-made entry wins.
    return found.empty() ? nullptr : found.front();
}

std::optional<std::string> Model::metadataValueForKey(const std::string& key) {
    auto m = metadataForKey(key);
    if (!m)
        return std::nullopt;
    return m->value();
}

void Model::setMetadataValue(const std::string& value, const std::string& key) {
    if (!context_)
        return;
    const uint64_t failedBefore = failedReads();
    auto m = metadataForKey(key);
    // An entry that could not be read is not made a second time.
    if (failedReads() != failedBefore)
        return;
    // A missing entry is inserted. If insertNewObject gives null, nothing is stored and nothing is
    // saved.
    if (!m) {
        m = context_->insertNewObject<Metadata>();
        if (!m)
            return;
        m->setKey(key);
    }
    m->setValue(value);
    // Saves every pending change of the context, not only this entry.
    saveContext();
}

void Model::setResourcesFolder(const std::string& folder) {
    std::lock_guard lock(resourcesMutex);
    resourcesFolderPath() = folder;
}

std::string Model::resourcesFolder() {
    std::lock_guard lock(resourcesMutex);
    return resourcesFolderPath();
}

bool Model::isDemo() {
    auto source = metadataValueForKey("dataSource");
    std::string folder = resourcesFolder();
    if (!source || folder.empty())
        return false;
    // Only the file name is matched. For example, with dataSource "/res/sub/../example.csv" and
    // the folder "/res", both parents canonicalise to "/res" and the answer is true. An error from
    // either canonicalisation answers false.
    fs::path p(*source);
    auto name = p.filename().string();
    if (name != "example.txt" && name != "example.csv")
        return false;
    std::error_code ec1, ec2;
    auto a = fs::weakly_canonical(p.parent_path(), ec1);
    auto b = fs::weakly_canonical(fs::path(folder), ec2);
    return !ec1 && !ec2 && a == b;
}

Model::WorkspaceSummary Model::workspaceSummary() {
    WorkspaceSummary summary;
    auto store = currentStore();
    // With no store, the summary keeps its defaults: no names and zero counts.
    if (!store)
        return summary;
    summary.fileName = fs::path(*store).filename().string();
    if (auto dataSource = metadataValueForKey("dataSource")) {
        std::string source = fs::path(*dataSource).filename().string();
        // The importer records this name for data typed into a new workspace.
        if (source == "__EMPTY__")
            summary.enteredManually = true;
        else
            summary.sourceName = std::move(source);
    }
    // The counts go through count, so a failed read shows 0.
    summary.variables = countColumns();
    summary.observations = countRows();
    return summary;
}

std::vector<std::shared_ptr<Analysis>> Model::analyses() {
    // lastOpened descending: newest first.
    return fetch<Analysis>({"", "", {}, {{"lastOpened", false}}, 0});
}

std::vector<std::shared_ptr<Column>> Model::columns() {
    return fetch<Column>({"", "", {}, {{"order", true}}, 0});
}

std::vector<std::shared_ptr<Row>> Model::rows() {
    return fetch<Row>({"", "", {}, {{"num", true}}, 0});
}

uint64_t Model::countColumns() {
    return static_cast<uint64_t>(count("Column"));
}

uint64_t Model::countRows() {
    return static_cast<uint64_t>(count("Row"));
}

std::shared_ptr<Column> Model::columnNumber(uint64_t n) {
    // No sort is given, so which duplicate comes first is up to the store.
    auto found = fetch<Column>({"", "\"num\" = ?", {store::Value(static_cast<int64_t>(n))}, {}, 0});
    if (found.empty())
        return nullptr;
    if (found.size() > 1)
        foundation::log("More than one column found with same number.");
    return found.front();
}

std::shared_ptr<Row> Model::rowNumber(uint64_t n) {
    auto found = fetch<Row>({"", "\"num\" = ?", {store::Value(static_cast<int64_t>(n))}, {}, 0});
    if (found.empty())
        return nullptr;
    if (found.size() > 1)
        foundation::log("More than one row found with same number.");
    return found.front();
}

std::vector<std::shared_ptr<Cell>> Model::cellsForRow(const Row& row,
                                                      const std::vector<store::SortDescriptor>& sort) {
    // Matches on the rowNum index, not the row link. Older workspaces have rowNum filled only once
    // upgradeCellIndices has run at opening.
    return fetch<Cell>({"", "\"rowNum\" = ?", {store::Value(row.num())}, sort, 0});
}

std::vector<std::shared_ptr<Cell>> Model::cellsForColumn(const Column& column,
                                                         const std::vector<store::SortDescriptor>& sort,
                                                         const std::optional<std::vector<int64_t>>& rows) {
    store::FetchRequest r{"", "\"colNum\" = ?", {store::Value(column.num())}, sort, 0};
    // An empty list answers at once without a fetch. Any list is passed as one JSON argument, so
    // the statement has two parameters however many rows there are. For example, rows {2,5} add
    // rowNum IN (SELECT value FROM json_each('[2,5]')).
    if (rows) {
        if (rows->empty())
            return {};
        r.predicate += " AND \"rowNum\" IN (SELECT value FROM json_each(?))";
        r.arguments.emplace_back(jsonIntegers(*rows));
    }
    return fetch<Cell>(std::move(r));
}

std::optional<std::vector<std::string>> Model::distinctValuesForColumn(const Column* column) {
    return distinctValuesForColumn(column, std::nullopt);
}

// The texts in the order of their first rows, from the column's distinct texts as the filters keep them:
// a list of the column's levels, or a pass over the kept rows' codes.
std::optional<std::vector<std::string>>
Model::distinctValuesForColumn(const Column* column, const std::optional<std::vector<int64_t>>& rows) {
    if (!column)
        return std::nullopt;
    std::vector<std::string> out;
    // Without a context, or when no levels come back, the answer is an empty list; only a null
    // column gives nothing.
    const auto levels = context_ ? columnvalues::levels(*this, column->num()) : nullptr;
    if (!levels)
        return out;
    auto nonEmpty = [](const std::string& text) { return !text.empty(); };
    if (!rows) {
        // All rows: the level texts as they stand, with the empty text dropped.
        std::copy_if(levels->texts.begin(), levels->texts.end(), std::back_inserter(out), nonEmpty);
        return out;
    }
    // Copied, and sorted only when the rows are not already ascending, because the merge needs
    // both lists ascending.
    std::vector<int64_t> wanted(*rows);
    if (!std::is_sorted(wanted.begin(), wanted.end()))
        std::sort(wanted.begin(), wanted.end());
    // One flag per code, so each text is added once, at its first kept row.
    std::vector<uint8_t> met(levels->texts.size());
    // Both lists ascend: one merge.
    size_t w = 0;
    // Example: wanted {2,4}, level rows {1,2,3,4}, codes {0,1,0,2}. Row 1 is passed over. Row 2
    // adds text 1. At row 3, w moves to 4 and there is no match. Row 4 adds text 2. The loop stops
    // once the wanted rows run out.
    for (size_t i = 0; i < levels->rows.size() && w < wanted.size(); ++i) {
        while (w < wanted.size() && wanted[w] < levels->rows[i])
            ++w;
        const uint32_t code = levels->codes[i];
        if (w < wanted.size() && wanted[w] == levels->rows[i] && !met[code]) {
            met[code] = 1;
            if (nonEmpty(levels->texts[code]))
                out.push_back(levels->texts[code]);
        }
    }
    return out;
}

// Deletes every object of the entity, then saves all pending changes.
void Model::dropAll(const std::string& entityName) {
    if (!context_)
        return;
    context_->deleteObjects(entityName);
    saveContext();
}

void Model::dropAll() {
    // Filters go too: a filter left behind would test a column of the next data that happens to
    // reuse its number.
    for (const char* entity : {"Cell", "Row", "Column", "Analysis", "WhereClause"})
        dropAll(entity);
}

void Model::addColumns(const std::vector<std::string>& names) {
    if (!context_)
        return;
    // num and order both follow the name's position. A failed insert stops the loop and returns
    // before the save.
    for (size_t i = 0; i < names.size(); ++i) {
        auto c = context_->insertNewObject<Column>();
        if (!c)
            return;
        c->setName(names[i]);
        c->setNum(static_cast<int64_t>(i));
        c->setOrder(static_cast<int64_t>(i));
        c->setVariableType(VariableType::Unknown);
    }
    saveContext();
}

void Model::RowBatch::start(uint64_t firstRowNum, const std::vector<std::shared_ptr<Column>>& columns) {
    firstRowNum_ = firstRowNum;
    rows_ = 0;
    nums_.clear();
    // Null columns are skipped, so texts_[k] belongs to nums_[k] and not to the k-th given column.
    for (const auto& column : columns)
        if (column)
            nums_.push_back(column->num());
    // Each column's texts keep the memory they grew to in the batches before.
    texts_.resize(nums_.size());
    // Where the next record of cells begins among them, for the store.
    static const uint64_t perRecord = rowsPerCellRecord();
    for (auto& t : texts_) {
        t.clear();
        // Example: with 100 rows per record and a first row of 250, 250 % 100 = 50 and the mark is
        // at 50. The batch's 51st text, row 300, begins a new record. With a first row of 200, the
        // mark is at 100.
        t.markAt(static_cast<size_t>(perRecord - firstRowNum % perRecord));
    }
}

void Model::RowBatch::add(const std::vector<std::string>& data) {
    for (size_t k = 0; k < nums_.size(); ++k) {
        const int64_t num = nums_[k];
        // A negative num, or one past the end of data, adds an empty text, so every column grows
        // by one text per row.
        texts_[k].add(num >= 0 && static_cast<size_t>(num) < data.size()
                          ? std::string_view(data[static_cast<size_t>(num)])
                          : std::string_view());
    }
    ++rows_;
}

void Model::RowBatch::addPacked(const std::vector<std::string_view>& texts, uint64_t rows) {
    for (size_t k = 0; k < nums_.size(); ++k) {
        const int64_t num = nums_[k];
        if (num >= 0 && static_cast<size_t>(num) < texts.size()) {
            // That column's run of `rows` texts is appended whole. Columns without a text get
            // `rows` empty texts, keeping every column at the batch's row count.
            texts_[k].append(texts[static_cast<size_t>(num)], rows);
            continue;
        }
        for (uint64_t r = 0; r < rows; ++r)
            texts_[k].add({});
    }
    rows_ += rows;
}

void Model::RowBatch::clear() {
    // nums_ and firstRowNum_ stay. Rows added without a new start would be numbered again from the
    // same first row.
    rows_ = 0;
    for (auto& t : texts_)
        t.clear();
}

uint64_t Model::rowsPerCellRecord() {
    const auto schema = workspaceSchema();
    const int cell = schema->entityIndex(Cell::entityName);
    const auto& packed = schema->entities[static_cast<size_t>(cell)].packed;
    // A packed run length below 1 counts as 1, and an unpacked Cell entity also gives 1.
    return packed ? static_cast<uint64_t>(std::max(1, packed->runLength)) : 1;
}

void Model::addRows(RowBatch& batch) {
    // The batch is cleared even when nothing was stored, for example without a context.
    if (context_ && !batch.empty())
        storeRows(batch);
    batch.clear();
}

void Model::storeRows(RowBatch& batch) {
    const auto& schema = context_->schema();
    const int rowEntity = schema.entityIndex(Row::entityName),
              cellEntity = schema.entityIndex(Cell::entityName);
    static const std::vector<int> rowSlots{Row::kNum};
    std::vector<store::Value> rowValues;
    rowValues.reserve(batch.rows_);
    // Rows are numbered firstRowNum_ through firstRowNum_ + rows_ - 1.
    for (uint64_t i = 0; i < batch.rows_; ++i)
        rowValues.emplace_back(static_cast<int64_t>(batch.firstRowNum_ + i));
    context_->insertRows(rowEntity, rowSlots, std::move(rowValues));
    // With no columns, only the rows are written and no ids are reserved.
    if (batch.nums_.empty())
        return;
    // The ids addRow would give: row after row, the columns in order within a row.
    const auto width = static_cast<int64_t>(batch.nums_.size());
    // Column k's cell in batch row r gets firstId + r*width + k, hence a start of firstId + k and
    // a stride of width. For example, with width 3, 2 rows and firstId 100, column 1 gets 101 and
    // 104.
    const int64_t firstId = context_->reserveIds(cellEntity, width * static_cast<int64_t>(batch.rows_));
    for (size_t k = 0; k < batch.nums_.size(); ++k)
        context_->appendPacked(cellEntity, batch.nums_[k], static_cast<int64_t>(batch.firstRowNum_),
                               firstId + static_cast<int64_t>(k), width, batch.texts_[k]);
}

void Model::addRow(uint64_t rowNum, const std::vector<std::string>& data,
                   const std::vector<std::shared_ptr<Column>>& columns) {
    if (!context_)
        return;
    static const std::vector<int> rowSlots{Row::kNum};
    static const std::vector<int> cellSlots{Cell::kData, Cell::kColNum, Cell::kRowNum};
    const auto& schema = context_->schema();
    const int rowEntity = schema.entityIndex(Row::entityName),
              cellEntity = schema.entityIndex(Cell::entityName);
    auto n = static_cast<int64_t>(rowNum);
    context_->insertRow(rowEntity, rowSlots, {store::Value(n)});
    std::vector<store::Value> values;
    // Each cell is three values, in cellSlots' order: text, colNum, rowNum. Null columns add none.
    values.reserve(3 * columns.size());
    for (const auto& column : columns) {
        if (!column)
            continue;
        int64_t num = column->num();
        values.emplace_back(num >= 0 && static_cast<size_t>(num) < data.size()
                                ? data[static_cast<size_t>(num)]
                                : std::string());
        values.emplace_back(num);
        values.emplace_back(n);
    }
    context_->insertRows(cellEntity, cellSlots, std::move(values));
}
