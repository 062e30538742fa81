// One fetch per block: its rows by number and its columns by a range of numbers, cells found by place.
#include "app/GridRows.h"

#include <algorithm>

// Replacing the rows drops the held block, its section map and its column list, because their
// places were counted in the old rows. With `held_` empty, `holds()` and `place()` turn every cell
// away until the next fetch; `results_` itself stays until then.
void GridRows::setRows(std::vector<int64_t> rows, std::vector<int64_t> columns) {
    rows_ = std::move(rows);
    columns_ = std::move(columns);
    held_.reset();
    sections_.clear();
    fetchedColumns_.clear();
}

std::optional<store::Error> GridRows::fetch(const std::shared_ptr<store::Context>& context, Block block,
                                            store::FetchedResultsControllerDelegate* delegate) {
    // The held state goes first, so an empty grid, a missing context or a failed fetch all leave
    // nothing held.
    held_.reset();
    sections_.clear();
    fetchedColumns_.clear();
    // Neither case is an error; the previous controller stays in `results_` while no block is
    // held.
    if (rows_.empty() || !context)
        return std::nullopt;
    // The block is cut to the grid. With 10 rows, rows 8..15 become 8..9, and rows 12..15 become
    // 9..9, because `firstRow` is pulled down to `lastRow`. `rows_` is non-empty here, so `size()
    // - 1` cannot wrap.
    block.lastRow = std::min(block.lastRow, rows_.size() - 1);
    block.firstRow = std::min(block.firstRow, block.lastRow);
    // These are the block's row numbers, ascending because `rows_` is; the walk below depends on
    // that order.
    const std::vector<int64_t> rows(rows_.begin() + std::ptrdiff_t(block.firstRow),
                                    rows_.begin() + std::ptrdiff_t(block.lastRow) + 1);
    store::FetchRequest request;
    request.entity = Cell::entityName;
    // Sorting by row and then by column gives one section per row, in row order, with its cells in
    // ascending column order. This is the order `place()` counts on.
    request.sortDescriptors = {{"rowNum", true}, {"colNum", true}};
    // The row numbers go in as one JSON array that SQLite's `json_each` unpacks, so one
    // placeholder serves a block of any height.
    request.predicate = "\"rowNum\" IN (SELECT value FROM json_each(?))";
    request.arguments = {store::Value(store::jsonIntegers(rows))};
    if (!columns_.empty()) {
        block.lastColumn = std::min(block.lastColumn, columns_.size() - 1);
        block.firstColumn = std::min(block.firstColumn, block.lastColumn);
        const auto first = columns_.begin() + std::ptrdiff_t(block.firstColumn);
        const auto last = columns_.begin() + std::ptrdiff_t(block.lastColumn) + 1;
        // Columns in grid order need not be ascending, so the fetch reads the whole numeric range
        // of the block's columns. For numbers 7, 3 and 5 it asks for BETWEEN 3 AND 7, which also
        // brings in any grid column numbered 4 or 6.
        const int64_t low = *std::min_element(first, last), high = *std::max_element(first, last);
        request.predicate += " AND \"colNum\" BETWEEN ? AND ?";
        request.arguments.push_back(store::Value(low));
        request.arguments.push_back(store::Value(high));
        // The loop keeps every grid column whose number falls in the range, not only the block's,
        // because the fetch returns their cells too. Sorting makes the list match the cells'
        // colNum order.
        for (int64_t num : columns_)
            if (num >= low && num <= high)
                fetchedColumns_.push_back(num);
        std::sort(fetchedColumns_.begin(), fetchedColumns_.end());
    }
    // The new results are made before the old ones go: a screen that tells fetches apart by their
    // address never sees the same one twice.
    auto results = std::make_unique<store::FetchedResultsController>(request, context, "rowNum");
    // The new controller takes the delegate before the old one lets it go.
    results->setDelegate(delegate);
    if (results_)
        results_->setDelegate(nullptr);
    results_ = std::move(results);
    // On failure `results_` keeps the failed controller and `held_` stays empty, so no cell is
    // read from it.
    if (auto error = results_->performFetch()) {
        fetchedColumns_.clear();
        return error;
    }
    // Both ascending: one walk pairs the rows with their sections.
    sections_.assign(rows.size(), -1);
    size_t section = 0;
    // The walk matches rows to sections. For rows 4, 6, 9 and sections for rows 4 and 9: row 4
    // takes section 0; at row 6, section 1 is row 9, so row 6 keeps -1; row 9 then takes section
    // 1.
    for (size_t i = 0; i < rows.size() && section < results_->sectionCount(); ++i) {
        while (section < results_->sectionCount() && results_->sectionRowNum(section) < rows[i])
            ++section;
        if (section < results_->sectionCount() && results_->sectionRowNum(section) == rows[i])
            sections_[i] = int64_t(section);
    }
    // The block is recorded only after a successful fetch and the section map are complete.
    held_ = block;
    return std::nullopt;
}

std::optional<GridRows::Place> GridRows::place(size_t row, size_t column) const {
    if (!holds(row, column) || column >= columns_.size())
        return std::nullopt;
    // `holds()` puts the row inside the held block, and `sections_` has one entry per held row, so
    // this index is in range.
    const int64_t section = sections_[row - held_->firstRow];
    if (section < 0)
        return std::nullopt;
    const auto s = size_t(section);
    // A row with a cell in every column fetched has this one's at the column's place among them.
    const bool full = results_->objectCount(s) == fetchedColumns_.size();
    const auto at = std::lower_bound(fetchedColumns_.begin(), fetchedColumns_.end(), columns_[column]);
    return Place{s, full ? size_t(at - fetchedColumns_.begin()) : 0, full};
}

std::shared_ptr<Cell> GridRows::cellAt(size_t row, size_t column) const {
    const auto at = place(row, column);
    if (!at)
        return nullptr;
    const int64_t num = columns_[column];
    // Even a full row's guessed cell is checked against the column number; on a mismatch the
    // section is searched.
    if (at->full)
        if (auto cell = results_->objectAt<Cell>(at->item, at->section); cell && cell->colNum() == num)
            return cell;
    // Any other row is searched.
    for (size_t item = 0; item < results_->objectCount(at->section); ++item)
        if (auto cell = results_->objectAt<Cell>(item, at->section); cell && cell->colNum() == num)
            return cell;
    return nullptr;
}

std::string GridRows::textAt(size_t row, size_t column) const {
    const auto at = place(row, column);
    if (!at)
        return {};
    // The packed item is trusted only when its group equals the column's number; otherwise
    // `cellAt()` makes the object.
    if (at->full)
        if (auto item = results_->packedItemAt(at->item, at->section);
            item && item->group == columns_[column])
            return std::string(item->text.value_or(std::string_view()));
    const auto cell = cellAt(row, column);
    return cell ? cell->data() : std::string();
}
