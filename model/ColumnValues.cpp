// Reading a column once into numbers or codes, kept with the store's connection under a key that names the
// column and the readers used.
#include "model/ColumnValues.h"

#include "model/CellReading.h"
#include "model/Model.h"
#include "model/RowSetTexts.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PlainNumber.h"
#include "platform/store/PackedTable.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <unordered_map>

namespace columnvalues {

namespace {

template <class Cells> bool repeats(const Cells& rows) {
    return std::adjacent_find(rows.begin(), rows.end()) != rows.end();
}

// The rows 1 to n, one list for every column read from the same state of the workspace file that has a
// cell in each of them: one column's worth of memory for all of them (fresh memory costs page faults).
std::shared_ptr<const std::vector<int64_t>> firstRows(store::Context& context, int64_t n) {
    return context.derived<std::vector<int64_t>>("rows 1 to " + std::to_string(n), [n](size_t& bytes) {
        auto rows = std::make_shared<std::vector<int64_t>>(static_cast<size_t>(n));
        std::iota(rows->begin(), rows->end(), int64_t(1));
        bytes = rows->size() * sizeof(int64_t);
        return rows;
    });
}

// The rows of a column's cells as they are read: while they are 1, 2, 3, ... they are only counted.
class RowsRead {
  public:
    explicit RowsRead(size_t expected) : expected_(expected) {}
    void add(int64_t row) {
        if (!listed_ && row == counted_ + 1) {
            ++counted_;
            return;
        }
        if (!listed_) {
            listed_ = true;
            rows_.reserve(std::max(expected_, static_cast<size_t>(counted_) + 1));
            for (int64_t r = 1; r <= counted_; ++r)
                rows_.push_back(r);
        }
        rows_.push_back(row);
    }
    // The bytes of the list of its own that the column needed, 0 when it shares one.
    size_t ownBytes() const { return listed_ ? rows_.size() * sizeof(int64_t) : 0; }
    std::shared_ptr<const std::vector<int64_t>> take(store::Context& context) {
        if (!listed_)
            return firstRows(context, counted_);
        return std::make_shared<const std::vector<int64_t>>(std::move(rows_));
    }

  private:
    size_t expected_;
    int64_t counted_ = 0;
    bool listed_ = false;
    std::vector<int64_t> rows_;
};

// One column's numbers read in three steps: its records read from the store, on the Model's thread; their
// texts parsed, in parts that may run on any threads side by side; the column made whole, on the Model's
// thread again (a text not in the plain form waits for the locale's readers until then: a reader may read
// the workspace, which a pass over the records must not). Numbers are read from the column's records
// gathered at once, or parsed record by record as they come where one thread reads and parses the
// column (readAndParse); dates cell by cell as the records come, with nothing left to parse.
class NumbersRead {
  public:
    // `expected`: how many cells the column is recorded to hold (a hint: the count read is what counts).
    NumbersRead(Model& model, int64_t colNum, bool dates, uint64_t expected)
        : model_(model), colNum_(colNum), dates_(dates),
          reserved_(static_cast<size_t>(std::min(expected, kMostExpected))), rows_(reserved_),
          // The readers made now (the first reads the workspace's decimal separator), and their plain form
          // taken once for the whole pass.
          plain_(dates ? foundation::PlainNumberForm{} : model.plainNumberForm()) {
        out_.values.reserve(reserved_);
    }

    void readRecords() {
        store::Context& context = *model_.managedObjectContext();
        if (dates_)
            read_ = context.readPackedGroupRecords(
                Cell::entityName, colNum_,
                [&](const std::vector<int64_t>& rows, const std::vector<std::string_view>& texts) {
                    for (size_t i = 0; i < texts.size(); ++i)
                        add(rows[i], texts[i]);
                });
        else
            read_ = context.readPackedGroupTexts(Cell::entityName, colNum_, true, gathered_);
        told_ = true;
        cutIntoParts();
    }
    // Numbers read and parsed on one thread a record at a time, as the records come: on the Model's
    // thread, or on a reader beside its context on any thread (whose failure is told as the column is
    // made whole). No view of each cell's text is kept, and the records' bytes are not gathered.
    void readAndParse(store::Context::SideReader* reader) {
        auto each = [this](const std::vector<int64_t>& rows, const std::vector<std::string_view>& texts) {
            for (size_t i = 0; i < texts.size(); ++i)
                add(rows[i], texts[i]);
        };
        if (reader) {
            side_ = reader->readPackedGroupRecords(Cell::entityName, colNum_, each);
            read_.complete = side_.read.complete;
            read_.error = side_.error;
        } else {
            read_ = model_.managedObjectContext()->readPackedGroupRecords(Cell::entityName, colNum_, each);
            told_ = true;
        }
        compacted_ = true;
    }

    // Into how many parts the parse is cut (none for dates, or when the records were not read whole): as
    // many as there are workers for a long column.
    size_t parts() const { return parts_; }
    // Each text's plain number (NaN for none) in one part of the column's cells.
    void parsePart(size_t part) {
        const std::vector<std::string_view>& texts = gathered_.texts;
        const size_t begin = texts.size() * part / parts_, end = texts.size() * (part + 1) / parts_;
        for (size_t i = begin; i < end; ++i)
            out_.values[i] = foundation::plainNumberOrNaN(texts[i], plain_);
    }
    // Every part parsed on this thread and the workers.
    void parse() {
        if (parts_ == 1)
            parsePart(0);
        else if (parts_ > 1)
            dispatch::apply(parts_, [this](size_t part) { parsePart(part); });
    }

    // `ownBytes`: the memory of the rows' list that the column does not share with others. Nothing when the
    // read failed (counted by the context: what is made of it is not answered, see Context::derived).
    ColumnNumbers finish(size_t& ownBytes) {
        store::Context& context = *model_.managedObjectContext();
        if (!told_)
            read_ = context.sideRead(side_);
        if (read_.error)
            return {};
        if (parses() && !compacted_)
            compact();
        if (!read_.complete) {
            // Cells kept outside the records: through SQL.
            out_ = ColumnNumbers();
            rows_ = RowsRead(reserved_);
            later_.clear();
            const CellTexts cells = fetchedColumnCellTexts(context, colNum_);
            for (size_t i = 0; i < cells.texts.size(); ++i)
                add(cells.rows[i], cells.texts[i]);
        }
        cellreading::NumberReader numbers(model_);
        for (const auto& [at, text] : later_)
            out_.values[at] = numbers.number(text).value_or(NAN);
        ownBytes = rows_.ownBytes();
        out_.rowList = rows_.take(context);
        out_.repeatedRows = repeats(out_.rows());
        return std::move(out_);
    }

  private:
    // A workspace from elsewhere may record any count: past this the vectors grow as they fill.
    static constexpr uint64_t kMostExpected = uint64_t(1) << 24;
    // The fewest texts worth a part of their own.
    static constexpr size_t kLeastPart = size_t(1) << 14;

    bool parses() const { return !dates_ && read_.complete && !read_.error; }
    // Once parsed, on any thread: the values of the cells with a text put together in place (a cell
    // without one takes no place), the texts the plain form does not take kept for the readers, and the
    // records let go of.
    void compact() {
        const std::vector<std::string_view>& texts = gathered_.texts;
        size_t kept = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].empty())
                continue;
            rows_.add(gathered_.positions[i]);
            const double v = out_.values[i];
            if (std::isnan(v) && !cellreading::cannotBeNumber(texts[i]))
                later_.emplace_back(kept, texts[i]);
            out_.values[kept++] = v;
        }
        out_.values.resize(kept);
        gathered_ = store::PackedGroupTexts();
        compacted_ = true;
    }
    void cutIntoParts() {
        if (!parses())
            return;
        const size_t n = gathered_.texts.size();
        out_.values.resize(n);
        parts_ = std::max<size_t>(1, std::min(n / kLeastPart, dispatch::threadCount()));
    }

    void add(int64_t row, std::string_view text) {
        if (text.empty())
            return;
        rows_.add(row);
        double v;
        // A reader never gives NaN for a number it found; were it to, the cell counts as having none.
        if (dates_)
            v = model_.dateForString(text).value_or(NAN);
        else if (std::isnan(v = foundation::plainNumberOrNaN(text, plain_)) &&
                 !cellreading::cannotBeNumber(text))
            later_.emplace_back(out_.values.size(), text);
        out_.values.push_back(v);
    }

    Model& model_;
    int64_t colNum_;
    bool dates_;
    size_t reserved_;
    RowsRead rows_;
    foundation::PlainNumberForm plain_;
    ColumnNumbers out_;
    std::vector<std::pair<size_t, std::string>> later_;
    store::PackedGroupTexts gathered_;
    store::Context::RecordsRead read_;
    store::Context::SideReader::Read side_;
    bool compacted_ = false;
    bool told_ = false; // read_ is the context's (a side reader's failure is told as the column is made)
    size_t parts_ = 0;
};

ColumnNumbers readNumbers(Model& model, int64_t colNum, bool dates, uint64_t expected, size_t& ownBytes) {
    NumbersRead read(model, colNum, dates, expected);
    read.readRecords();
    read.parse();
    return read.finish(ownBytes);
}

ColumnLevels readLevels(Model& model, int64_t colNum) {
    ColumnLevels out;
    const RowSetTextViews cells(*model.managedObjectContext(), colNum, std::nullopt);
    const auto& texts = cells.texts();
    out.rows.assign(cells.rows().begin(), cells.rows().end());
    out.codes.reserve(texts.size());
    std::unordered_map<std::string_view, uint32_t> codes;
    for (const auto& text : texts) {
        auto [at, added] = codes.try_emplace(text, static_cast<uint32_t>(out.texts.size()));
        if (added)
            out.texts.emplace_back(text);
        out.codes.push_back(at->second);
    }
    out.repeatedRows = repeats(out.rows);
    return out;
}

} // namespace

namespace {

std::shared_ptr<const ColumnNumbers> numbers(Model& model, int64_t colNum, bool dates, uint64_t expected) {
    const auto& context = model.managedObjectContext();
    if (!context)
        return nullptr;
    // Readers set by hand (a test's) read differently from the workspace's own: nothing of theirs is kept.
    const std::optional<std::string> readers = model.readersName(dates);
    auto make = [&](size_t& bytes) {
        size_t rowBytes = 0;
        auto made =
            std::make_shared<const ColumnNumbers>(readNumbers(model, colNum, dates, expected, rowBytes));
        bytes = rowBytes + made->values.size() * sizeof(double);
        return made;
    };
    if (!readers) {
        size_t bytes = 0;
        const uint64_t failedBefore = model.failedReads();
        auto made = make(bytes);
        return model.failedReads() == failedBefore ? made : nullptr;
    }
    return context->derived<ColumnNumbers>(
        (dates ? "dates " : "numbers ") + std::to_string(colNum) + " " + *readers, make);
}

} // namespace

std::shared_ptr<const ColumnNumbers> numbers(Model& model, int64_t colNum, bool dates) {
    return numbers(model, colNum, dates, 0);
}

std::shared_ptr<const ColumnNumbers> numbers(Model& model, const Column& column, bool dates) {
    return numbers(model, column.num(), dates,
                   static_cast<uint64_t>(std::max<int64_t>(column.obs().value_or(0), 0)));
}

std::vector<std::shared_ptr<const ColumnNumbers>>
numbersOfColumns(Model& model, const std::vector<const Column*>& columns, const std::vector<bool>& dates) {
    std::vector<std::shared_ptr<const ColumnNumbers>> out(columns.size());
    const auto& context = model.managedObjectContext();
    if (!context)
        return out;
    auto expected = [](const Column& column) {
        return static_cast<uint64_t>(std::max<int64_t>(column.obs().value_or(0), 0));
    };
    // A column read but not yet made whole: its own read failures (a failure of the context's reads while
    // another column was under way is that column's).
    struct Pending {
        size_t i = 0;
        std::vector<size_t> alsoAt; // the same column asked again
        std::string key;
        store::Context::DerivedTicket ticket;
        std::unique_ptr<NumbersRead> read;
        uint64_t ownFailures = 0;
    };
    auto counted = [&](Pending& p, const std::function<void()>& step) {
        const uint64_t before = context->failedReads();
        try {
            step();
        } catch (...) {
            p.ownFailures += context->failedReads() - before;
            throw;
        }
        p.ownFailures += context->failedReads() - before;
    };
    auto finish = [&](Pending& p) {
        size_t rowBytes = 0;
        std::shared_ptr<const ColumnNumbers> made;
        counted(p, [&] { made = std::make_shared<const ColumnNumbers>(p.read->finish(rowBytes)); });
        p.read.reset();
        p.ticket.failedBefore = context->failedReads() - p.ownFailures;
        out[p.i] = std::static_pointer_cast<const ColumnNumbers>(context->keepDerived(
            p.key, typeid(ColumnNumbers), p.ticket, made, rowBytes + made->values.size() * sizeof(double)));
        for (const size_t i : p.alsoAt)
            out[i] = out[p.i];
    };
    // Every column looked up first (each ticket taken before any read).
    std::vector<Pending> missing;
    bool anyDates = false, keepAll = true;
    uint64_t cells = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const bool date = i < dates.size() && dates[i];
        const std::optional<std::string> readers = model.readersName(date);
        if (!readers) {
            // Readers set by hand: nothing of theirs is kept (see numbers).
            out[i] = numbers(model, *columns[i], date);
            continue;
        }
        Pending p;
        p.i = i;
        p.key = (date ? "dates " : "numbers ") + std::to_string(columns[i]->num()) + " " + *readers;
        if (auto same = std::find_if(missing.begin(), missing.end(),
                                     [&](const Pending& other) { return other.key == p.key; });
            same != missing.end()) {
            same->alsoAt.push_back(i);
            continue;
        }
        if (auto kept = context->lookUpDerived(p.key, typeid(ColumnNumbers), p.ticket)) {
            out[i] = std::static_pointer_cast<const ColumnNumbers>(kept);
            continue;
        }
        p.read = std::make_unique<NumbersRead>(model, columns[i]->num(), date, expected(*columns[i]));
        anyDates = anyDates || date;
        keepAll = keepAll && p.ticket.keep;
        cells += expected(*columns[i]);
        missing.push_back(std::move(p));
    }
    // Long columns of numbers of a workspace without unsaved changes: read side by side, on the context's
    // connection and on readers beside it, each column read and parsed on one thread as it is read.
    constexpr uint64_t kWorthReadersBeside = uint64_t(1) << 16;
    constexpr size_t kMostReadersBeside = 3;
    if (missing.size() > 1 && !anyDates && keepAll && cells >= kWorthReadersBeside) {
        std::vector<std::unique_ptr<store::Context::SideReader>> readers(1); // none for this thread's reads
        while (readers.size() <=
               std::min({missing.size() - 1, kMostReadersBeside, dispatch::threadCount()})) {
            auto reader = context->sideReader();
            if (!reader)
                break;
            readers.push_back(std::move(reader));
        }
        // Once a read or a making whole has failed here, this thread reads no more.
        bool failedHere = false;
        auto here = [&](const std::function<void()>& step) {
            try {
                step();
            } catch (...) {
                failedHere = true;
                throw;
            }
        };
        dispatch::apply(missing.size(),
                        {readers.size() - 1, {}, [&](size_t j) { here([&] { finish(missing[j]); }); }},
                        [&](size_t j, size_t taker) {
                            Pending& p = missing[j];
                            if (taker == 0) {
                                if (!failedHere)
                                    here([&] { counted(p, [&] { p.read->readAndParse(nullptr); }); });
                                return;
                            }
                            // Nothing may leave a worker: the column, not read whole, is read again as it
                            // is made.
                            try {
                                p.read->readAndParse(readers[taker].get());
                            } catch (...) {
                            }
                        });
        return out;
    }
    // Otherwise on the context's connection, the texts of the column before parsed on the workers while
    // the next one's records are read.
    for (size_t j = 0; j < missing.size(); ++j) {
        if (j > 0) {
            NumbersRead& before = *missing[j - 1].read;
            dispatch::apply(
                before.parts(),
                {before.parts(), [&] { counted(missing[j], [&] { missing[j].read->readRecords(); }); }, {}},
                [&before](size_t part, size_t) { before.parsePart(part); });
            finish(missing[j - 1]);
        } else {
            counted(missing[j], [&] { missing[j].read->readRecords(); });
        }
    }
    if (!missing.empty()) {
        missing.back().read->parse();
        finish(missing.back());
    }
    return out;
}

std::shared_ptr<const ColumnLevels> levels(Model& model, int64_t colNum) {
    const auto& context = model.managedObjectContext();
    if (!context)
        return nullptr;
    return context->derived<ColumnLevels>("levels " + std::to_string(colNum), [&](size_t& bytes) {
        auto made = std::make_shared<const ColumnLevels>(readLevels(model, colNum));
        bytes = made->rows.size() * (sizeof(int64_t) + sizeof(uint32_t));
        for (const auto& text : made->texts)
            bytes += sizeof(std::string) + text.capacity();
        return made;
    });
}

namespace {

// The cells of valuesOfRows handed to `keep` by their index, in ascending row order.
template <class Keep>
void cellsOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows,
                 const Keep& keep) {
    const size_t n = column.rows().size();
    if (!rows) {
        for (size_t i = 0; i < n; ++i)
            if (!std::isnan(column.values[i]))
                keep(i);
        return;
    }
    // Row sets come ascending; others are sorted in a copy.
    std::vector<int64_t> sorted;
    if (!std::is_sorted(rows->begin(), rows->end())) {
        sorted = *rows;
        std::sort(sorted.begin(), sorted.end());
    }
    const std::vector<int64_t>& wanted = sorted.empty() ? *rows : sorted;
    const std::vector<int64_t>& own = column.rows();
    // A cell in each of the rows 1 to n, once (most columns): a row's cell is at its place.
    if (!column.repeatedRows && n > 0 && own.front() == 1 && own.back() == static_cast<int64_t>(n)) {
        int64_t previous = 0;
        for (const int64_t row : wanted) {
            if (row <= previous || row > static_cast<int64_t>(n))
                continue;
            previous = row;
            if (!std::isnan(column.values[static_cast<size_t>(row - 1)]))
                keep(static_cast<size_t>(row - 1));
        }
        return;
    }
    // Both lists ascend: one merge.
    size_t w = 0;
    for (size_t i = 0; i < n && w < wanted.size(); ++i) {
        const int64_t row = own[i];
        while (w < wanted.size() && wanted[w] < row)
            ++w;
        if (w < wanted.size() && wanted[w] == row && !std::isnan(column.values[i]))
            keep(i);
    }
}

size_t mostOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows) {
    return rows ? std::min(rows->size(), column.rows().size()) : column.rows().size();
}

} // namespace

void valuesOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows,
                  std::vector<int64_t>& outRows, std::vector<double>& outValues) {
    outRows.clear();
    outValues.clear();
    outRows.reserve(mostOfRows(column, rows));
    outValues.reserve(outRows.capacity());
    const std::vector<int64_t>& own = column.rows();
    cellsOfRows(column, rows, [&](size_t i) {
        outRows.push_back(own[i]);
        outValues.push_back(column.values[i]);
    });
}

std::vector<double> valuesOfRows(const ColumnNumbers& column,
                                 const std::optional<std::vector<int64_t>>& rows) {
    // Each cell is kept at most once: room for all of them, written without a check of the room each
    // (a column with repeated rows can give a row listed once two cells).
    std::vector<double> values(column.repeatedRows ? column.rows().size() : mostOfRows(column, rows));
    size_t kept = 0;
    cellsOfRows(column, rows, [&](size_t i) { values[kept++] = column.values[i]; });
    values.resize(kept);
    return values;
}

} // namespace columnvalues
