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

// Each text's plain number (NaN for none) into `values`, as many as the texts: parts of a column's
// cells on the workers at once, where there are enough of them for it to pay.
void parsedSideBySide(const std::vector<std::string_view>& texts, const foundation::PlainNumberForm& plain,
                      std::vector<double>& values) {
    constexpr size_t kLeastPart = size_t(1) << 14;
    const size_t parts = std::max<size_t>(1, std::min(texts.size() / kLeastPart, dispatch::threadCount()));
    auto parse = [&](size_t part) {
        const size_t begin = texts.size() * part / parts, end = texts.size() * (part + 1) / parts;
        for (size_t i = begin; i < end; ++i)
            values[i] = foundation::plainNumberOrNaN(texts[i], plain);
    };
    if (parts == 1)
        parse(0);
    else
        dispatch::apply(parts, parse);
}

// `expected`: how many cells the column is recorded to hold (a hint: the count read is what counts).
// `ownBytes`: the memory of the rows' list that the column does not share with others.
ColumnNumbers readNumbers(Model& model, int64_t colNum, bool dates, uint64_t expected, size_t& ownBytes) {
    ColumnNumbers out;
    // A workspace from elsewhere may record any count: past this the vectors grow as they fill.
    constexpr uint64_t kMostExpected = uint64_t(1) << 24;
    const auto reserved = static_cast<size_t>(std::min(expected, kMostExpected));
    out.values.reserve(reserved);
    RowsRead rows(reserved);
    store::Context& context = *model.managedObjectContext();
    cellreading::NumberReader numbers(model);
    // The readers made now (the first reads the workspace's decimal separator), and their plain form
    // taken once for the whole pass.
    const foundation::PlainNumberForm plain = dates ? foundation::PlainNumberForm{} : model.plainNumberForm();
    // Straight from the column's records as they are read. A text not in the plain form waits for the
    // locale's readers until the records are read: a reader may read the workspace, which a pass over
    // the records must not.
    std::vector<std::pair<size_t, std::string>> later;
    auto add = [&](int64_t row, std::string_view text) {
        if (text.empty())
            return;
        rows.add(row);
        double v;
        // A reader never gives NaN for a number it found; were it to, the cell counts as having none.
        if (dates)
            v = model.dateForString(text).value_or(NAN);
        else if (std::isnan(v = foundation::plainNumberOrNaN(text, plain)) &&
                 !cellreading::cannotBeNumber(text))
            later.emplace_back(out.values.size(), text);
        out.values.push_back(v);
    };
    // Numbers are read from the column's records gathered at once, their texts parsed side by side on
    // the workers (the reading of the store stays on this thread); dates cell by cell as the records
    // come.
    store::PackedGroupTexts gathered;
    store::Context::RecordsRead read;
    if (dates)
        read = context.readPackedGroupRecords(
            Cell::entityName, colNum,
            [&](const std::vector<int64_t>& rows, const std::vector<std::string_view>& texts) {
                for (size_t i = 0; i < texts.size(); ++i)
                    add(rows[i], texts[i]);
            });
    else
        read = context.readPackedGroupTexts(Cell::entityName, colNum, true, gathered);
    if (read.error)
        return {}; // counted by the context: what is made of it is not answered (see Context::derived)
    if (!dates && read.complete) {
        const std::vector<std::string_view>& texts = gathered.texts;
        out.values.resize(texts.size());
        parsedSideBySide(texts, plain, out.values);
        // In place: a cell without a text takes no place.
        size_t kept = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].empty())
                continue;
            rows.add(gathered.positions[i]);
            const double v = out.values[i];
            if (std::isnan(v) && !cellreading::cannotBeNumber(texts[i]))
                later.emplace_back(kept, texts[i]);
            out.values[kept++] = v;
        }
        out.values.resize(kept);
    }
    if (!read.complete) {
        // Cells kept outside the records: through SQL.
        out = ColumnNumbers();
        rows = RowsRead(reserved);
        later.clear();
        const CellTexts cells = fetchedColumnCellTexts(context, colNum);
        for (size_t i = 0; i < cells.texts.size(); ++i)
            add(cells.rows[i], cells.texts[i]);
    }
    for (const auto& [at, text] : later)
        out.values[at] = numbers.number(text).value_or(NAN);
    ownBytes = rows.ownBytes();
    out.rowList = rows.take(context);
    out.repeatedRows = repeats(out.rows());
    return out;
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
    std::vector<double> values;
    values.reserve(mostOfRows(column, rows));
    cellsOfRows(column, rows, [&](size_t i) { values.push_back(column.values[i]); });
    return values;
}

} // namespace columnvalues
