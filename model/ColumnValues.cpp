// Reading a column once into numbers or codes, kept with the store's connection under a key that names the
// column and the readers used.
#include "model/ColumnValues.h"

#include "model/CellReading.h"
#include "model/Model.h"
#include "model/RowSetTexts.h"
#include "platform/foundation/PlainNumber.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace columnvalues {

namespace {

template <class Cells> bool repeats(const Cells& rows) {
    return std::adjacent_find(rows.begin(), rows.end()) != rows.end();
}

// `expected`: how many cells the column is recorded to hold (a hint: the count read is what counts).
ColumnNumbers readNumbers(Model& model, int64_t colNum, bool dates, uint64_t expected) {
    ColumnNumbers out;
    // A workspace from elsewhere may record any count: past this the vectors grow as they fill.
    constexpr uint64_t kMostExpected = uint64_t(1) << 24;
    out.rows.reserve(static_cast<size_t>(std::min(expected, kMostExpected)));
    out.values.reserve(out.rows.capacity());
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
        out.rows.push_back(row);
        double v;
        // A reader never gives NaN for a number it found; were it to, the cell counts as having none.
        if (dates)
            v = model.dateForString(text).value_or(NAN);
        else if (std::isnan(v = foundation::plainNumberOrNaN(text, plain)) &&
                 !cellreading::cannotBeNumber(text))
            later.emplace_back(out.values.size(), text);
        out.values.push_back(v);
    };
    const auto read = context.readPackedGroupRecords(
        Cell::entityName, colNum,
        [&](const std::vector<int64_t>& rows, const std::vector<std::string_view>& texts) {
            for (size_t i = 0; i < texts.size(); ++i)
                add(rows[i], texts[i]);
        });
    if (read.error)
        return {}; // counted by the context: what is made of it is not answered (see Context::derived)
    if (!read.complete) {
        // Cells kept outside the records: through SQL.
        out = ColumnNumbers();
        later.clear();
        const CellTexts cells = fetchedColumnCellTexts(context, colNum);
        for (size_t i = 0; i < cells.texts.size(); ++i)
            add(cells.rows[i], cells.texts[i]);
    }
    for (const auto& [at, text] : later)
        out.values[at] = numbers.number(text).value_or(NAN);
    out.repeatedRows = repeats(out.rows);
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
        auto made = std::make_shared<const ColumnNumbers>(readNumbers(model, colNum, dates, expected));
        bytes = made->rows.size() * (sizeof(int64_t) + sizeof(double));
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
    const size_t n = column.rows.size();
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
    // Both lists ascend: one merge.
    size_t w = 0;
    for (size_t i = 0; i < n && w < wanted.size(); ++i) {
        const int64_t row = column.rows[i];
        while (w < wanted.size() && wanted[w] < row)
            ++w;
        if (w < wanted.size() && wanted[w] == row && !std::isnan(column.values[i]))
            keep(i);
    }
}

size_t mostOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows) {
    return rows ? std::min(rows->size(), column.rows.size()) : column.rows.size();
}

} // namespace

void valuesOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows,
                  std::vector<int64_t>& outRows, std::vector<double>& outValues) {
    outRows.clear();
    outValues.clear();
    outRows.reserve(mostOfRows(column, rows));
    outValues.reserve(outRows.capacity());
    cellsOfRows(column, rows, [&](size_t i) {
        outRows.push_back(column.rows[i]);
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
