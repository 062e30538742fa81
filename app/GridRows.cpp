// One fetch per block: its rows by number and its columns by a range of numbers, cells found by place.
#include "app/GridRows.h"

#include <algorithm>

void GridRows::setRows(std::vector<int64_t> rows, std::vector<int64_t> columns) {
    rows_ = std::move(rows);
    columns_ = std::move(columns);
    held_.reset();
    sections_.clear();
    fetchedColumns_.clear();
}

std::optional<store::Error> GridRows::fetch(const std::shared_ptr<store::Context>& context, Block block,
                                            store::FetchedResultsControllerDelegate* delegate) {
    held_.reset();
    sections_.clear();
    fetchedColumns_.clear();
    if (rows_.empty() || !context)
        return std::nullopt;
    block.lastRow = std::min(block.lastRow, rows_.size() - 1);
    block.firstRow = std::min(block.firstRow, block.lastRow);
    const std::vector<int64_t> rows(rows_.begin() + std::ptrdiff_t(block.firstRow),
                                    rows_.begin() + std::ptrdiff_t(block.lastRow) + 1);
    store::FetchRequest request;
    request.entity = Cell::entityName;
    request.sortDescriptors = {{"rowNum", true}, {"colNum", true}};
    request.predicate = "\"rowNum\" IN (SELECT value FROM json_each(?))";
    request.arguments = {store::Value(store::jsonIntegers(rows))};
    if (!columns_.empty()) {
        block.lastColumn = std::min(block.lastColumn, columns_.size() - 1);
        block.firstColumn = std::min(block.firstColumn, block.lastColumn);
        const auto first = columns_.begin() + std::ptrdiff_t(block.firstColumn);
        const auto last = columns_.begin() + std::ptrdiff_t(block.lastColumn) + 1;
        const int64_t low = *std::min_element(first, last), high = *std::max_element(first, last);
        request.predicate += " AND \"colNum\" BETWEEN ? AND ?";
        request.arguments.push_back(store::Value(low));
        request.arguments.push_back(store::Value(high));
        for (int64_t num : columns_)
            if (num >= low && num <= high)
                fetchedColumns_.push_back(num);
        std::sort(fetchedColumns_.begin(), fetchedColumns_.end());
    }
    // The new results are made before the old ones go: a screen that tells fetches apart by their
    // address never sees the same one twice.
    auto results = std::make_unique<store::FetchedResultsController>(request, context, "rowNum");
    results->setDelegate(delegate);
    if (results_)
        results_->setDelegate(nullptr);
    results_ = std::move(results);
    if (auto error = results_->performFetch()) {
        fetchedColumns_.clear();
        return error;
    }
    // Both ascending: one walk pairs the rows with their sections.
    sections_.assign(rows.size(), -1);
    size_t section = 0;
    for (size_t i = 0; i < rows.size() && section < results_->sectionCount(); ++i) {
        while (section < results_->sectionCount() && results_->sectionRowNum(section) < rows[i])
            ++section;
        if (section < results_->sectionCount() && results_->sectionRowNum(section) == rows[i])
            sections_[i] = int64_t(section);
    }
    held_ = block;
    return std::nullopt;
}

std::shared_ptr<Cell> GridRows::cellAt(size_t row, size_t column) const {
    if (!holds(row, column) || column >= columns_.size())
        return nullptr;
    const int64_t section = sections_[row - held_->firstRow];
    if (section < 0)
        return nullptr;
    const int64_t num = columns_[column];
    const auto s = size_t(section);
    // A row with a cell in every column fetched has this one's at the column's place among them;
    // any other row is searched.
    if (results_->objectCount(s) == fetchedColumns_.size()) {
        const auto place =
            std::lower_bound(fetchedColumns_.begin(), fetchedColumns_.end(), num) - fetchedColumns_.begin();
        auto cell = results_->objectAt<Cell>(size_t(place), s);
        if (cell && cell->colNum() == num)
            return cell;
    }
    for (size_t item = 0; item < results_->objectCount(s); ++item)
        if (auto cell = results_->objectAt<Cell>(item, s); cell && cell->colNum() == num)
            return cell;
    return nullptr;
}
