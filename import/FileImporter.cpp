// The delimited-text road of the importer: reader callbacks to columns and rows, limits, progress,
// and the column analysis that ends every import.
#include "import/FileImporter.h"

#include "import/DHxlsReader.h"
#include "import/DateFormats.h"
#include "import/SerialDate.h"
#include "import/Streams.h"
#include "model/ColumnsSideBySide.h"
#include "model/Model.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Tr.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// "Var%d" and "%u" style texts with one number.
std::string withNumber(const std::string& format, std::uint64_t n) {
    for (const char* token : {"%d", "%u"}) {
        auto at = format.find(token);
        if (at != std::string::npos)
            return format.substr(0, at) + std::to_string(n) + format.substr(at + 2);
    }
    return format;
}

ImportError importError(int code) {
    return ImportError{FileImporter::errorDomain, code, {}, {}};
}

} // namespace

void FileImporter::createWorkspaceFromText(const std::string& path, bool withHeader, std::uint64_t sheet,
                                           char32_t delim, const std::string& decimalSeparator) {
    currentFile_ = path;
    importHasHeader_ = withHeader;
    importIndexSheet_ = sheet;
    decimalSeparator_ = decimalSeparator;
    ending_ = false;
    completed_ = false;
    rowsWithExtraFields_ = 0;
    formulasWithoutValue_ = 0;
    rowsWritten_ = false;
    // Compared exactly: a workbook extension in capitals is read as delimited text.
    const std::string extension = std::filesystem::path(path).extension().string();
    const bool workbook = extension == ".xlsx" || extension == ".xls";
    // Nothing a reader throws (a failed allocation, a stream error) may end the process or leave the
    // delegate waiting: the import ends as the reader's own failures do.
    try {
        if (model_) {
            // The workbook readers write numbers with ".", whatever separator the user chose for text.
            model_->setMetadataValue(workbook ? std::string(".") : decimalSeparator, "decimalSeparator");
            // Rebuilt on their next use, for the new separator.
            model_->setReadDecimal(nullptr);
            model_->setReadPercent(nullptr);
            model_->setReadCurrency(nullptr);
        }
        if (extension == ".xlsx")
            importXlsx(path);
        else if (extension == ".xls")
            importXls(path);
        else
            importTxt(path, delim);
    } catch (const std::exception& e) {
        endAfterException(workbook, e.what());
    } catch (...) {
        endAfterException(workbook, "an unknown exception");
    }
}

void FileImporter::endAfterException(bool workbook, const std::string& what) {
    foundation::log("Import stopped by an exception: " + what);
    if (completed_)
        return; // the delegate has had its answer
    ImportError error;
    if (workbook) {
        error = workbookError(codeUnsupportedFormat, what);
    } else {
        error = ImportError{CHCSVParser::errorDomain,
                            CHCSVParser::errorCodeUnreadable,
                            "The file \"" + currentFile_ + "\" could not be read: " + what,
                            {}};
    }
    if (!ending_) {
        try {
            finishedCsv(currentFile_, error);
            return;
        } catch (...) {
            foundation::log("The end of the import failed too.");
        }
    }
    // The column analysis or a callback of the end itself threw: only the last callback is left.
    if (completed_ || !delegate_)
        return;
    completed_ = true;
    try {
        delegate_->importerDidCompleteDocument(*this, currentFile_, error);
    } catch (...) {
        foundation::log("The import's last callback failed.");
    }
}

namespace {

// Answers an "xlsx" inspection: the sheet list, or nothing (and why) when the workbook cannot be read.
class XlsxInspection final : public QVXLSXParserDelegate {
  public:
    std::optional<std::vector<WorkbookSheet>> sheets;
    std::optional<ImportError> failure;
    void parserDidInspectDocument(QVXLSXParser&, const std::string&,
                                  const std::vector<XLSXSheet>& found) override {
        sheets.emplace();
        for (const auto& sheet : found)
            sheets->push_back({sheet.name, static_cast<std::uint64_t>(sheet.num)});
    }
    void parserDidFailWithError(QVXLSXParser&, const ImportError& error) override { failure = error; }
};

std::string reasonOf(const ImportError& error) {
    const auto reason = error.userInfo.find("reason");
    return reason != error.userInfo.end() ? reason->second : error.message;
}

} // namespace

void FileImporter::inspectURL(const std::string& path) {
    inspectionError_.reset();
    const std::string extension = std::filesystem::path(path).extension().string();
    std::optional<std::vector<WorkbookSheet>> sheets;
    if (extension == ".xlsx" || extension == ".xls") {
        // A workbook that cannot be read answers nothing, whatever the reason; inspectionError says it.
        try {
            sheets = inspectWorkbook(path, extension == ".xlsx");
        } catch (const std::exception& e) {
            sheets.reset();
            inspectionError_ = workbookError(codeUnsupportedFormat, e.what());
        } catch (...) {
            sheets.reset();
            inspectionError_ = workbookError(codeUnsupportedFormat, "an unknown exception");
        }
        isInspecting_ = false;
        if (inspectionError_)
            foundation::log("Could not inspect the workbook: " + inspectionError_->description() + " " +
                            reasonOf(*inspectionError_));
    }
    if (delegate_)
        delegate_->importerDidInspectURL(*this, path, sheets);
}

std::optional<std::vector<WorkbookSheet>> FileImporter::inspectWorkbook(const std::string& path, bool xlsx) {
    if (auto problem = regularFileProblem(path)) {
        inspectionError_ = workbookError(codeUnreadableFile, *problem);
        return std::nullopt;
    }
    if (xlsx) {
        isInspecting_ = true;
        XlsxInspection inspection;
        QVXLSXParser::initWithXLSXFile(path, &inspection);
        isInspecting_ = false;
        if (inspection.failure)
            inspectionError_ = workbookError(inspection.failure->code, reasonOf(*inspection.failure));
        return std::move(inspection.sheets);
    }
    std::string why;
    auto reader = DHxlsReader::xlsReaderFromFile(path, &why);
    if (!reader) {
        inspectionError_ =
            workbookError(codeUnsupportedFormat, why.empty() ? std::string("not a workbook") : why);
        return std::nullopt;
    }
    std::vector<WorkbookSheet> sheets;
    for (std::uint32_t i = 0; i < reader->numberOfSheets(); ++i)
        sheets.push_back({reader->sheetNameAtIndex(i).value_or(""), std::nullopt});
    return sheets;
}

ImportError FileImporter::workbookError(int code, const std::string& reason) {
    ImportError error = importError(code);
    // An unreadable file is told by the reason itself, which names the file.
    error.message =
        code == codeUnreadableFile ? reason : foundation::tr("The file is not a readable workbook.");
    error.userInfo["reason"] = reason;
    return error;
}

void FileImporter::failWorkbook(int code, const std::string& reason) {
    foundation::log("Workbook import failed: " + reason);
    finishedCsv(currentFile_, workbookError(code, reason));
}

void FileImporter::importXls(const std::string& path) {
    if (auto problem = regularFileProblem(path)) {
        failWorkbook(codeUnreadableFile, *problem);
        return;
    }
    std::string why;
    auto reader = DHxlsReader::xlsReaderFromFile(path, &why);
    if (!reader) {
        failWorkbook(codeUnsupportedFormat, why.empty() ? std::string("not a workbook") : why);
        return;
    }
    if (importIndexSheet_ >= reader->numberOfSheets()) {
        failWorkbook(codeUnsupportedFormat, "no sheet at position " + std::to_string(importIndexSheet_));
        return;
    }
    reader->startIterator(static_cast<std::size_t>(importIndexSheet_));
    if (!reader->sheetError().empty()) {
        failWorkbook(codeUnsupportedFormat, reader->sheetError());
        return;
    }
    const workbook::SerialDateWriter dates(reader->is1904());
    std::set<int> customDateIds;
    for (const auto& [id, format] : reader->numFmts())
        if (workbook::isDateFormatCode(format))
            customDateIds.insert(id);

    std::vector<std::int8_t> styleIsDate(std::size_t{UINT16_MAX} + 1, -1); // -1 not known yet

    foundation::trace("Parser started!");
    didBeginDocument();
    // The texts of the row being collected, by column from 1 (at index col - 1). Fields past the
    // column limit are never stored; one more still tells the limit was hit.
    const std::uint32_t mostKept = static_cast<std::uint32_t>(columnLimit) + 1;
    std::vector<std::string> line;
    std::optional<std::uint32_t> currentRowNumber; // none before the first cell
    std::uint64_t lines = 0;
    std::uint32_t widest = 0; // the largest column of the first line: later lines keep columns 1 to widest
    DHcell cell;              // one for all; its text is written only where it is kept
    while (!hitRowLimit_ && !storeFailed()) {
        if (!reader->nextCellWithoutText(cell))
            cell = DHcell::blankCell(); // none: the end
        if (cell.row != currentRowNumber) {
            const std::uint32_t width = std::min(widest, mostKept);
            if (lines > 0) {
                line.resize(width);
                currentRow_.swap(line);
                parserDidCompleteLineNumber(nullptr, lines);
                line.swap(currentRow_); // its memory serves the next line
            }
            ++lines;
            line.assign(lines == 1 ? 0 : width, std::string());
            currentRowNumber = cell.row;
        }
        if (lines == 1)
            widest = std::max(widest, cell.col);
        if (cell.type == cellBlank)
            break;
        const std::uint32_t keep = lines == 1 ? mostKept : static_cast<std::uint32_t>(line.size());
        if (cell.col < 1 || cell.col > keep)
            continue;
        if (lines == 1 && line.size() < cell.col)
            line.resize(cell.col);
        std::string& text = line[cell.col - 1];
        if (cell.type == cellFloat) {
            // Whether a style shows dates is found once per style.
            std::int8_t& known = styleIsDate[cell.xf];
            if (known < 0) {
                const auto id = workbook::formatIdForStyle(cell.xf, reader->xfs());
                known = id && workbook::isDateFormatId(*id, customDateIds) ? 1 : 0;
            }
            const bool isDate = known == 1;
            auto date = isDate ? dates.text(cell.val) : std::nullopt;
            // The reader gives a number's shortest round-trip digits as its text.
            if (date)
                text = std::move(*date);
            else
                reader->lastCellText(text);
        } else {
            reader->lastCellText(text);
        }
    }
    foundation::trace("Parser ended document: " + currentFile_);
    finishedCsv(currentFile_, importError(codeNormalEnd));
}

void FileImporter::importXlsx(const std::string& path) {
    // The reader answers through the callbacks below before it returns: inspection, then the sheet.
    QVXLSXParser::initWithXLSXFile(path, this);
}

void FileImporter::parserDidInspectDocument(QVXLSXParser& parser, const std::string&,
                                            const std::vector<XLSXSheet>& sheets) {
    didBeginDocument();
    if (importIndexSheet_ >= sheets.size()) {
        failWorkbook(codeUnsupportedFormat, "no sheet at position " + std::to_string(importIndexSheet_));
        return;
    }
    parser.parseSheet(sheets[static_cast<std::size_t>(importIndexSheet_)].relationshipId);
}

void FileImporter::parserDidCompleteLine(QVXLSXParser& parser, const std::vector<std::string>& line,
                                         std::uint64_t, std::uint64_t consecutiveNumber) {
    completeLine(nullptr, consecutiveNumber, line);
    if (hitRowLimit_ || storeFailed())
        parser.cancelParsing();
}

void FileImporter::parserDidCompleteDocument(QVXLSXParser& parser, const std::string&) {
    formulasWithoutValue_ = parser.formulasWithoutValue();
    foundation::trace("Parser ended document: " + currentFile_);
    finishedCsv(currentFile_, importError(codeNormalEnd));
}

void FileImporter::parserDidFailWithError(QVXLSXParser&, const ImportError& error) {
    failWorkbook(error.code, reasonOf(error));
}

void FileImporter::importTxt(const std::string& path, char32_t delim) {
    linesStored_ = 0;
    linesRead_ = 0;
    CSVChunkReader chunks(path, textChunkBytes_);
    if (model_ && readsTextInChunks_ && dispatch::threadCount() > 1 && chunks.open()) {
        std::error_code sizeError;
        // An import takes about its file's size or more (its chunks, the rows it holds, the columns it
        // analyses), which the threads reading and storing then find backed (the import's own peak mostly
        // holds that much anyway).
        if (const auto bytes = std::filesystem::file_size(path, sizeError); !sizeError)
            dispatch::backHeapTopAhead(bytes);
        importTxtInChunks(chunks, delim);
        return;
    }
    StringEncoding encoding = StringEncoding::Unknown;
    CHCSVParser parser(std::make_unique<FileInputStream>(path), &encoding, delim);
    parser.setSanitizesFields(true);
    parser.setRecognizesBackslashesAsEscapes(false);
    parser.setRecognizesComments(false);
    parser.setDelegate(this);
    parser.parse();
}

// The reader in one go taking over from a chunk on: its records are the lines after linesBefore, and the
// document has already begun.
class FileImporter::InOrderRest final : public CHCSVParserDelegate {
  public:
    InOrderRest(FileImporter& importer, std::uint64_t linesBefore)
        : importer_(importer), before_(linesBefore) {}
    bool parserDidBeginLine(CHCSVParser& parser, std::uint64_t n) override {
        return importer_.parserDidBeginLine(parser, n);
    }
    bool parserDidReadField(CHCSVParser& parser, std::string_view field, std::int64_t index) override {
        return importer_.parserDidReadField(parser, field, index);
    }
    bool parserDidEndLine(CHCSVParser& parser, std::uint64_t n) override {
        importer_.parserDidCompleteLineNumber(&parser, before_ + n);
        return true;
    }
    bool parserDidEndDocument(CHCSVParser& parser) override { return importer_.parserDidEndDocument(parser); }
    bool parserDidFailWithError(CHCSVParser& parser, const ImportError& error) override {
        return importer_.parserDidFailWithError(parser, error);
    }

  private:
    FileImporter& importer_;
    std::uint64_t before_;
};

void FileImporter::importTxtInOrder(std::unique_ptr<InputStream> stream, StringEncoding* encoding,
                                    char32_t delim, std::uint64_t linesBefore) {
    CHCSVParser parser(std::move(stream), encoding, delim);
    parser.setSanitizesFields(true);
    parser.setRecognizesBackslashesAsEscapes(false);
    parser.setRecognizesComments(false);
    InOrderRest rest(*this, linesBefore);
    parser.setDelegate(&rest);
    parser.parse();
}

namespace {

// One chunk on its way through the global queue: read by whichever comes first, a worker or the importer
// when it needs the chunk next (so the import goes on when no worker is free).
class ChunkJob {
  public:
    ChunkJob(CSVChunkReader::Chunk chunk, std::size_t width, char32_t delim,
             std::shared_ptr<const std::atomic<bool>> stop)
        : chunk_(std::move(chunk)), width_(width), delim_(delim), stop_(std::move(stop)) {}

    // Reads the chunk unless someone else has taken it.
    void run() {
        int waiting = kWaiting;
        if (!state_.compare_exchange_strong(waiting, kTaken))
            return;
        try {
            if (!stop_->load()) {
                packer_.emplace(width_, FileImporter::columnLimit, stop_.get());
                // Only the chunk's offset is needed once it has been read.
                fit_ = packer_->read(std::move(chunk_.bytes), delim_);
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
        chunk_.bytes = std::string();
        std::lock_guard lock(mutex_);
        state_ = kDone;
        done_.notify_all();
    }
    // Reads the chunk here when no worker has taken it, else waits for the worker.
    void finish() {
        run();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return state_.load() == kDone; });
    }
    // For a chunk no longer wanted: it is not read unless a worker is at it already, which is waited for.
    void drop() {
        int waiting = kWaiting;
        if (state_.compare_exchange_strong(waiting, kDone))
            return;
        finish();
    }

    std::uint64_t offset() const { return chunk_.offset; }
    bool fit() const { return fit_; }
    const std::optional<CSVChunkPacker>& packer() const { return packer_; }
    std::exception_ptr failure() const { return failure_; }
    // Lets the chunk go, and answers its bytes' memory (empty when it was not read).
    std::string release() {
        std::string bytes = packer_ ? packer_->takeChunk() : std::string();
        packer_.reset();
        return bytes;
    }

  private:
    enum : int { kWaiting, kTaken, kDone };
    CSVChunkReader::Chunk chunk_;
    std::size_t width_;
    char32_t delim_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    std::atomic<int> state_{kWaiting};
    std::mutex mutex_;
    std::condition_variable done_;
    std::optional<CSVChunkPacker> packer_;
    bool fit_ = false;
    std::exception_ptr failure_;
};

// The chunks after the first, read from the file ahead of the importer and each handed to the global
// queue for reading apart as soon as it is cut, so that the importer only stores. At most `ahead` wait
// to be stored. One thread at a time reads the file: a task of the queue, or the importer itself when it
// needs a chunk that nobody is reading (so the import goes on when no worker is free).
// On a machine whose cores are all busy, a worker that the importer wakes (for the room a stored chunk
// leaves, or for a flush) is often put on the importer's own core and takes it over for a while: at load
// 20, some 40 times in an import of 100,000 x 50, about 60 ms of its 0.40 s. Leaving the room to the
// worker that next ends reading a chunk apart, when one is at it, saves most of those wake-ups but was no
// faster: in interleaved pairs on six cores, 0.94 of this way's time with ten busy loops beside it at
// load 10-16 (faster in 23 pairs of 40), and 1.09 at load 8-10 with none (faster in 19 of 50).
class ChunksAhead {
  public:
    ChunksAhead(CSVChunkReader& reader, std::size_t ahead, std::size_t width, char32_t delim,
                std::shared_ptr<const std::atomic<bool>> stop)
        : state_(std::make_shared<State>(reader, ahead, width, delim, std::move(stop))) {
        std::unique_lock lock(state_->mutex);
        schedule(state_, lock);
    }
    ChunksAhead(const ChunksAhead&) = delete;
    ChunksAhead& operator=(const ChunksAhead&) = delete;
    ~ChunksAhead() { finish(); }

    // The next chunk in file order; null once the reader has given its last (the reader tells why, once
    // finish() has returned). What the reading threw is thrown here.
    std::shared_ptr<ChunkJob> next() {
        State& s = *state_;
        std::unique_lock lock(s.mutex);
        for (;;) {
            if (s.failure)
                std::rethrow_exception(std::exchange(s.failure, nullptr));
            if (!s.ready.empty()) {
                auto job = std::move(s.ready.front());
                s.ready.pop_front();
                schedule(state_, lock);
                return job;
            }
            if (s.ended || s.finished)
                return nullptr;
            if (!s.reading) {
                readOne(s, lock);
                continue;
            }
            s.changed.wait(lock);
        }
    }
    // A stored chunk's bytes, for the reader to fill again.
    void giveBack(std::string bytes) {
        std::lock_guard lock(state_->mutex);
        state_->spare.push_back(std::move(bytes));
    }
    // Stops the reading ahead and waits until the reader is left alone: it may be asked after this.
    void finish() {
        std::unique_lock lock(state_->mutex);
        state_->finished = true;
        state_->changed.wait(lock, [&] { return !state_->reading; });
    }
    // The chunks read and not taken.
    std::deque<std::shared_ptr<ChunkJob>> takeWaiting() {
        std::lock_guard lock(state_->mutex);
        return std::exchange(state_->ready, {});
    }

  private:
    struct State {
        State(CSVChunkReader& r, std::size_t a, std::size_t w, char32_t d,
              std::shared_ptr<const std::atomic<bool>> st)
            : reader(r), ahead(a), width(w), delim(d), stop(std::move(st)) {}
        CSVChunkReader& reader; // used only while `reading` is held and the reading is not finished
        const std::size_t ahead, width;
        const char32_t delim;
        const std::shared_ptr<const std::atomic<bool>> stop;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::shared_ptr<ChunkJob>> ready;
        std::vector<std::string> spare;
        bool reading = false, queued = false, ended = false, finished = false;
        std::exception_ptr failure;
    };

    static bool wantsMore(const State& s) {
        return !s.reading && !s.ended && !s.finished && !s.failure && s.ready.size() < s.ahead;
    }
    // Reads one chunk with the lock held on entry and on return (released while reading).
    static void readOne(State& s, std::unique_lock<std::mutex>& lock) {
        s.reading = true;
        std::vector<std::string> spare = std::exchange(s.spare, {});
        lock.unlock();
        std::shared_ptr<ChunkJob> job;
        std::exception_ptr failure;
        bool ended = false;
        try {
            for (auto& bytes : spare)
                s.reader.reuse(std::move(bytes));
            if (auto chunk = s.reader.next()) {
                job = std::make_shared<ChunkJob>(std::move(*chunk), s.width, s.delim, s.stop);
                dispatch::globalQueue().async([job] { job->run(); });
            } else {
                ended = true;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (job)
            s.ready.push_back(std::move(job));
        s.ended = s.ended || ended;
        if (failure)
            s.failure = failure;
        s.reading = false;
        s.changed.notify_all();
    }
    // Asks the queue to read while there is room; the lock is held.
    static void schedule(const std::shared_ptr<State>& state, std::unique_lock<std::mutex>& lock) {
        if (state->queued || !wantsMore(*state))
            return;
        state->queued = true;
        lock.unlock();
        dispatch::globalQueue().async([state] {
            std::unique_lock taskLock(state->mutex);
            state->queued = false;
            while (wantsMore(*state))
                readOne(*state, taskLock);
        });
        lock.lock();
    }

    std::shared_ptr<State> state_;
};

} // namespace

void FileImporter::importTxtInChunks(CSVChunkReader& reader, char32_t delim) {
    foundation::trace("Parser started!");
    didBeginDocument();
    StringEncoding utf8 = StringEncoding::UTF8;
    // Where the chunks end, the reader in one go goes on, or the failure to read is told.
    const auto leftOver = [&](std::optional<std::uint64_t> unfitChunk) {
        if (unfitChunk || reader.leftRest()) {
            importTxtInOrder(reader.rest(unfitChunk ? *unfitChunk : reader.restOffset()), &utf8, delim,
                             linesStored_);
            return;
        }
        if (reader.failure()) {
            failDocument(ImportError{
                CHCSVParser::errorDomain, CHCSVParser::errorCodeUnreadable, *reader.failure(), {}});
            return;
        }
        endDocument();
    };

    // Meanwhile the statistics at the end are readied (their connections opened until rows are stored).
    std::optional<SideBySideReadiness> readiness;
    if (model_)
        readiness.emplace(*model_, dispatch::threadCount(), decimalSeparator_);
    // The first chunk here, for the columns that its first record makes.
    auto first = reader.next();
    if (!first)
        return leftOver(std::nullopt);
    CSVChunkPacker head(std::nullopt, columnLimit);
    const std::uint64_t firstOffset = first->offset;
    if (!head.read(std::move(first->bytes), delim) || !head.firstRecord())
        return leftOver(firstOffset);
    const std::size_t width = head.firstRecord()->size();
    // The others side by side, a few more at a time than there are threads, stored in file order; their
    // reading begins while the first chunk is stored. A chunk after one with an error is never stored.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::optional<ChunksAhead> ahead;
    if (!head.error())
        ahead.emplace(reader, dispatch::threadCount(), width, delim, stop);
    // No chunk is read or being read once the import leaves this function.
    const auto dropAll = [&] {
        stop->store(true);
        if (!ahead)
            return;
        ahead->finish();
        for (auto& job : ahead->takeWaiting())
            job->drop();
    };
    try {
        if (readiness)
            readiness->stopOpening();
        currentRow_ = *head.firstRecord();
        lineOverflow_ = head.firstRecordOverflow();
        parserDidCompleteLineNumber(nullptr, 1);
        linesStored_ = 1;
        if (!storeChunk(head)) {
            dropAll();
            return endDocument();
        }
        if (head.error())
            return failDocument(*head.error());
        ChunksAhead& chunks = *ahead;
        while (auto job = chunks.next()) {
            job->finish();
            if (job->failure())
                std::rethrow_exception(job->failure());
            if (!job->fit()) {
                dropAll();
                return leftOver(job->offset());
            }
            const bool more = storeChunk(*job->packer());
            const auto error = job->packer()->error();
            chunks.giveBack(job->release());
            if (!more) {
                dropAll();
                return endDocument();
            }
            if (error) {
                dropAll();
                return failDocument(*error);
            }
        }
    } catch (...) {
        dropAll();
        throw;
    }
    ahead->finish();
    leftOver(std::nullopt);
}

bool FileImporter::storeChunk(const CSVChunkPacker& chunk) {
    static const std::uint64_t perRecord = Model::rowsPerCellRecord();
    const auto& columns = chunk.columns();
    std::vector<std::size_t> at(columns.size(), 0);
    std::vector<std::string_view> texts(columns.size());
    std::uint64_t done = 0;
    const auto& extra = chunk.recordsWithExtraFields();
    auto nextExtra = extra.begin();
    while (done < chunk.records()) {
        // What could not be written stays unwritten: reading further would only fail again.
        if (storeFailed())
            return false;
        const std::uint64_t line = linesStored_ + 1;
        const std::uint64_t r = importHasHeader_ ? line - 1 : line;
        if (r > rowLimit) {
            // As the reader in one go is stopped at the record past the limit.
            hitRowLimit_ = true;
            return false;
        }
        // As many rows as reach the limit or the report at which the rows held are written (the first in
        // the next record of cells): a save then stores the rows reported, as the reader in one go does.
        const bool holds = !pendingRows_.empty() && pendingRows_.endRowNum() == r;
        const std::uint64_t nextRecord =
            ((holds ? pendingRows_.firstRowNum() : r) / perRecord + 1) * perRecord;
        const std::uint64_t writtenAt =
            (std::max(r, nextRecord) + progressStep - 1) / progressStep * progressStep;
        std::uint64_t take = chunk.records() - done;
        take = std::min(take, writtenAt - r + 1);
        take = std::min(take, rowLimit - r + 1);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const std::string_view bytes = columns[k].bytes();
            const std::size_t end =
                done + take == chunk.records() ? bytes.size() : store::skipPackedTexts(bytes, at[k], take);
            texts[k] = bytes.substr(at[k], end - at[k]);
            at[k] = end;
        }
        startPendingRows(r);
        pendingRows_.addPacked(texts, take);
        done += take;
        for (; nextExtra != extra.end() && *nextExtra < done; ++nextExtra)
            ++rowsWithExtraFields_;
        linesStored_ += take;
        // Every hundredth row among them reported, as the reader in one go reports it.
        const std::uint64_t last = r + take - 1;
        for (std::uint64_t m = (r + progressStep - 1) / progressStep * progressStep; m <= last;
             m += progressStep) {
            reportProgress(m);
            if (storeFailed())
                return false;
        }
    }
    return !storeFailed();
}

void FileImporter::didBeginDocument() {
    if (delegate_)
        delegate_->importerDidStartDocument(*this, currentFile_);
}

bool FileImporter::parserDidBeginDocument(CHCSVParser&) {
    foundation::trace("Parser started!");
    didBeginDocument();
    return true;
}

bool FileImporter::parserDidBeginLine(CHCSVParser&, std::uint64_t) {
    currentRow_.clear();
    lineOverflow_ = false;
    return true;
}

bool FileImporter::parserDidReadField(CHCSVParser&, std::string_view field, std::int64_t) {
    if (currentRow_.size() < columnLimit)
        currentRow_.emplace_back(field);
    else
        lineOverflow_ = true;
    return true;
}

bool FileImporter::parserDidEndLine(CHCSVParser& parser, std::uint64_t recordNumber) {
    parserDidCompleteLineNumber(&parser, recordNumber);
    return true;
}

bool FileImporter::parserDidEndDocument(CHCSVParser&) {
    endDocument();
    return true;
}

bool FileImporter::parserDidFailWithError(CHCSVParser&, const ImportError& error) {
    failDocument(error);
    return true;
}

void FileImporter::endDocument() {
    foundation::trace("Parser ended document: " + currentFile_);
    finishedCsv(currentFile_, importError(codeNormalEnd));
}

void FileImporter::failDocument(ImportError error) {
    // The line the reader stopped at, whichever way it was read: the reader hands over the line of its
    // error with the fields it read before the error, as the last line.
    if (error.domain == CHCSVParser::errorDomain && error.code == CHCSVParser::errorCodeSyntax)
        error.userInfo["line"] = std::to_string(std::max<std::uint64_t>({linesRead_, linesStored_, 1}));
    std::string info = "{";
    for (const auto& [key, value] : error.userInfo)
        info += key + " = " + value + "; ";
    info += "NSLocalizedDescription = " + error.message + "}";
    foundation::log("Parser failed with error: " + error.description() + " " + info);
    finishedCsv(currentFile_, error);
}

void FileImporter::parserDidCompleteLineNumber(CHCSVParser* sender, std::uint64_t lineNumber) {
    completeLine(sender, lineNumber, currentRow_);
}

void FileImporter::completeLine(CHCSVParser* sender, std::uint64_t lineNumber,
                                const std::vector<std::string>& line) {
    linesRead_ = lineNumber;
    if (!model_)
        return;
    std::uint64_t r = 0;
    if (lineNumber != 1) {
        r = importHasHeader_ ? lineNumber - 1 : lineNumber;
        // The limit is reached by a record beyond the last one allowed, so a file of exactly that many
        // rows ends normally.
        if (r > rowLimit) {
            hitRowLimit_ = true;
            if (sender)
                sender->cancelParsing();
            currentRow_.clear();
            return;
        }
        if (line.size() > columnsForImport_.size())
            ++rowsWithExtraFields_;
        addPendingRow(r, line);
    } else {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i == columnLimit) {
                hitColLimit_ = true;
                break;
            }
            const std::string& field = line[i];
            names.push_back(importHasHeader_ && !field.empty() ? field
                                                               : withNumber(foundation::tr("Var%d"), i + 1));
        }
        if (lineOverflow_)
            hitColLimit_ = true;
        model_->addColumns(names);
        fetchColumnsForImport();
        if (!importHasHeader_)
            addPendingRow(1, line);
        if (storeFailed()) {
            if (sender)
                sender->cancelParsing();
            currentRow_.clear();
            return;
        }
    }
    if (r != 0 && r % progressStep == 0) {
        reportProgress(r);
        // What could not be written stays unwritten: reading further would only fail again, and the
        // workspace would lack rows without a word.
        if (storeFailed() && sender)
            sender->cancelParsing();
    }
    currentRow_.clear();
}

bool FileImporter::storeFailed() {
    return model_ && model_->storeFailure().has_value();
}

void FileImporter::reportProgress(std::uint64_t r) {
    // The rows held reach into the next record of cells: what is held is written now, and the delegate
    // may save it.
    static const std::uint64_t perRecord = Model::rowsPerCellRecord();
    if (!pendingRows_.empty() && pendingRows_.firstRowNum() / perRecord != r / perRecord)
        writePendingRows();
    foundation::trace(withNumber("Row: %u", r));
    if (delegate_)
        delegate_->importerDidCompleteLineNumber(*this, r, r);
    // The delegate may have reset the context: no stored object is kept across the callback.
    columnsStale_ = true;
    // Rows it saved go out to the disk while the next ones are read, rather than all of them at the end.
    if (std::exchange(rowsWritten_, false) && model_ && !storeFailed())
        model_->flushWritesAhead();
}

void FileImporter::startPendingRows(std::uint64_t rowNum) {
    if (!pendingRows_.empty() && pendingRows_.endRowNum() != rowNum)
        writePendingRows();
    if (!pendingRows_.empty())
        return;
    if (columnsStale_ && !columnsStandAsFetched())
        fetchColumnsForImport();
    columnsStale_ = false;
    pendingRows_.start(rowNum, columnsForImport_);
}

void FileImporter::fetchColumnsForImport() {
    const std::uint64_t failedBefore = model_->failedReads();
    columnsForImport_ = model_->columns();
    columnsStale_ = false;
    columnsContext_.reset();
    // What the context shows is what its file holds only without unsaved changes: a reset could drop
    // those, and the columns would then be fetched again. A fetch that failed (and answered none) is
    // made again next time.
    const auto& context = model_->managedObjectContext();
    if (context && !context->hasChanges() && model_->failedReads() == failedBefore) {
        columnsContext_ = context;
        columnsMark_ = context->readMark(context->schema().entityIndex(Column::entityName));
    }
}

bool FileImporter::columnsStandAsFetched() {
    // The same context on the same file, no change to a column recorded in it since, and no other
    // connection's commit: the columns are those fetched, whatever resets came between (a reset only
    // drops unsaved changes, and there were none).
    const auto& context = model_->managedObjectContext();
    if (!context || context != columnsContext_.lock())
        return false;
    const auto now = context->readMark(context->schema().entityIndex(Column::entityName));
    return now.generation == columnsMark_.generation && now.changes == columnsMark_.changes &&
           now.dataVersion == columnsMark_.dataVersion && now.dataVersion >= 0;
}

void FileImporter::addPendingRow(std::uint64_t rowNum, const std::vector<std::string>& line) {
    startPendingRows(rowNum);
    pendingRows_.add(line);
}

void FileImporter::writePendingRows() {
    if (model_ && !pendingRows_.empty()) {
        model_->addRows(pendingRows_);
        rowsWritten_ = true;
    }
    pendingRows_.clear();
}

void FileImporter::finishedCsv(const std::string& path, ImportError error) {
    if (!storeFailed())
        writePendingRows();
    ending_ = true;
    if (error.domain == errorDomain && error.code == codeNormalEnd && (hitRowLimit_ || hitColLimit_)) {
        error = importError(codeLimitReached);
        error.userInfo["limit"] = hitColLimit_ && hitRowLimit_ ? "columns,rows"
                                  : hitRowLimit_               ? "rows"
                                                               : "columns";
    }
    if (rowsWithExtraFields_ > 0)
        error.userInfo["extraFields"] = std::to_string(rowsWithExtraFields_);
    if (formulasWithoutValue_ > 0)
        error.userInfo["formulasWithoutValue"] = std::to_string(formulasWithoutValue_);
    columnsForImport_.clear();
    columnsContext_.reset();
    columnsStale_ = false;
    if (delegate_)
        delegate_->importerDidCompleteParsing(*this, path);
    if (model_ && !storeFailed()) {
        model_->setMetadataValue(path, "dataSource");
        // The rows are stored: while their columns are analysed, they are written out to the disk.
        model_->flushWritesAhead();
        analyzeColumns(model_->countColumns(), true);
    }
    // Whatever the reader said, a workspace that lacks what was read is a failed import.
    if (storeFailed()) {
        foundation::log("The import stopped: the workspace file could not be written");
        error = importError(codeStoreFailure);
        error.message = foundation::tr("The workspace file could not be written.");
    }
    completed_ = true;
    if (delegate_)
        delegate_->importerDidCompleteDocument(*this, currentFile_, error);
}

void FileImporter::analyzeColumns(std::uint64_t count, bool withCallbacks) {
    // The columns are read and summed up side by side on the global queue's threads first, each
    // thread on a connection of its own: only what is saved can be read there. The callbacks save and
    // reset; they do not edit cells, so what is read ahead is what each column holds when its turn
    // comes. Each worker holds one column's texts, so the number of workers follows the rows.
    std::vector<std::optional<BasicStats>> stats(count);
    const auto& context = model_->managedObjectContext();
    if (count > 0 && context && !context->hasChanges()) {
        const std::uint64_t rows = std::max<std::uint64_t>(model_->countRows(), 1);
        const std::uint64_t workers = std::max<std::uint64_t>(cellsPerPass_ / rows, 1);
        std::vector<std::int64_t> nums;
        for (std::uint64_t k = 0; k < count; ++k)
            nums.push_back(static_cast<std::int64_t>(k));
        stats = basicStatsSideBySide(*model_, nums, static_cast<std::size_t>(workers));
    }
    // Stored one column after another, in order, as they would be one at a time.
    for (std::uint64_t i = 0; i < count && !storeFailed(); ++i) {
        foundation::trace("Column " + std::to_string(i + 1) + " out of " + std::to_string(count));
        auto column = model_->columnNumber(i);
        if (withCallbacks && delegate_) {
            delegate_->importerWillAnalyzeColumnNamed(*this, column ? column->name() : std::string());
            // Fetched again: the delegate may have reset the context.
            column = model_->columnNumber(i);
        }
        if (!column)
            continue;
        if (const auto& read = stats[static_cast<std::size_t>(i)])
            Model::applyBasicStats(*read, *column);
        else
            model_->basicStatsForColumn(*column);
        column->setVariableType(Model::guessTypeOfColumn(*column));
        // Saved column by column: a delegate that resets before the next column without saving must not
        // drop this one's statistics.
        model_->saveContext();
    }
}

void FileImporter::createEmptyWorkspaceWithRows(std::uint64_t rows, std::uint64_t columns) {
    if (!model_)
        return;
    std::vector<std::string> names;
    for (std::uint64_t i = 1; i <= columns; ++i)
        names.push_back(withNumber(foundation::tr("Var%u"), i));
    model_->addColumns(names);
    const std::vector<std::string> data(columns);
    const auto all = model_->columns();
    Model::RowBatch batch;
    const std::uint64_t perRecord = Model::rowsPerCellRecord();
    for (std::uint64_t r = 1; r <= rows; ++r) {
        if (batch.empty())
            batch.start(r, all);
        batch.add(data);
        if ((r + 1) % perRecord == 0 || r == rows) {
            model_->addRows(batch);
            batch.clear();
        }
    }
    model_->setMetadataValue("__EMPTY__", "dataSource");
    analyzeColumns(columns, false);
}
