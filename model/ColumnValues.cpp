// Reading a column once into numbers or codes, kept with the store's connection under a key that names the
// column and the readers used.
#include "model/ColumnValues.h"

#include "model/CellReading.h"
#include "model/Model.h"
#include "model/RowSetTexts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace columnvalues {

namespace {

template <class Cells> bool repeats(const Cells& rows) {
    return std::adjacent_find(rows.begin(), rows.end()) != rows.end();
}

ColumnNumbers readNumbers(Model& model, int64_t colNum, bool dates) {
    ColumnNumbers out;
    const RowSetTextViews cells(*model.managedObjectContext(), colNum, std::nullopt);
    const auto& texts = cells.texts();
    out.rows.reserve(texts.size());
    out.values.reserve(texts.size());
    cellreading::NumberReader numbers(model);
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& text = texts[i];
        if (text.empty())
            continue;
        const std::optional<double> v = dates ? model.dateForString(text) : numbers.number(text);
        out.rows.push_back(cells.rows()[i]);
        // A reader never gives NaN for a number it found; were it to, the cell counts as having none.
        out.values.push_back(v.value_or(NAN));
    }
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

std::shared_ptr<const ColumnNumbers> numbers(Model& model, int64_t colNum, bool dates) {
    const auto& context = model.managedObjectContext();
    if (!context)
        return nullptr;
    // Readers set by hand (a test's) read differently from the workspace's own: nothing of theirs is kept.
    const std::optional<std::string> readers = model.readersName(dates);
    auto make = [&](size_t& bytes) {
        auto made = std::make_shared<const ColumnNumbers>(readNumbers(model, colNum, dates));
        bytes = made->rows.size() * (sizeof(int64_t) + sizeof(double));
        return made;
    };
    if (!readers) {
        size_t bytes = 0;
        return make(bytes);
    }
    return context->derived<ColumnNumbers>((dates ? "dates " : "numbers ") + std::to_string(colNum) + " " + *readers,
                                           make);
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

void valuesOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows,
                  std::vector<int64_t>& outRows, std::vector<double>& outValues) {
    outRows.clear();
    outValues.clear();
    const size_t n = column.rows.size();
    if (!rows) {
        outRows.reserve(n);
        outValues.reserve(n);
        for (size_t i = 0; i < n; ++i)
            if (!std::isnan(column.values[i])) {
                outRows.push_back(column.rows[i]);
                outValues.push_back(column.values[i]);
            }
        return;
    }
    std::vector<int64_t> wanted(*rows);
    if (!std::is_sorted(wanted.begin(), wanted.end()))
        std::sort(wanted.begin(), wanted.end());
    outRows.reserve(std::min(wanted.size(), n));
    outValues.reserve(outRows.capacity());
    // Both lists ascend: one merge.
    size_t w = 0;
    for (size_t i = 0; i < n && w < wanted.size(); ++i) {
        const int64_t row = column.rows[i];
        while (w < wanted.size() && wanted[w] < row)
            ++w;
        if (w < wanted.size() && wanted[w] == row && !std::isnan(column.values[i])) {
            outRows.push_back(row);
            outValues.push_back(column.values[i]);
        }
    }
}

std::vector<double> valuesOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows) {
    std::vector<int64_t> kept;
    std::vector<double> values;
    valuesOfRows(column, rows, kept, values);
    return values;
}

} // namespace columnvalues
