// The rows the Browse grid shows (every row of the workspace, or those a filter leaves) and the cells of
// one block of them, fetched again when another block is wanted: the grid holds the cells around the part
// in view, so its memory and each fetch stay the same whatever the size of the workspace.
#pragma once

#include "model/Entities.h"
#include "platform/store/Context.h"
#include "platform/store/Error.h"
#include "platform/store/FetchedResultsController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GridRows {
  public:
    // Rows and columns by their place in the grid, from 0, both ends included.
    struct Block {
        size_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
        bool contains(size_t row, size_t column) const {
            return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
        }
    };

    // The rows by number, ascending and without repeats, and the columns' numbers in the grid's order.
    // The block held goes.
    void setRows(std::vector<int64_t> rows, std::vector<int64_t> columns);
    size_t rowCount() const { return rows_.size(); }
    size_t columnCount() const { return columns_.size(); }
    int64_t rowNum(size_t row) const { return row < rows_.size() ? rows_[row] : 0; }
    // The block whose cells are held, if any.
    const std::optional<Block>& held() const { return held_; }
    bool holds(size_t row, size_t column) const { return held_ && held_->contains(row, column); }

    // Fetches the cells of the block (cut to the grid) in place of those held. The store's error, if
    // any: nothing is held then.
    std::optional<store::Error> fetch(const std::shared_ptr<store::Context>& context, Block block,
                                      store::FetchedResultsControllerDelegate* delegate);
    // The cell of a held row and column; null outside the held block or where the row has no cell in
    // that column.
    std::shared_ptr<Cell> cellAt(size_t row, size_t column) const;
    // What that cell holds ("" where there is none), as read, without making its object while nothing
    // may have changed it since.
    std::string textAt(size_t row, size_t column) const;
    // The fetch of the held block (null before the first one).
    store::FetchedResultsController* results() const { return results_.get(); }

  private:
    std::vector<int64_t> rows_, columns_;
    std::optional<Block> held_;
    std::unique_ptr<store::FetchedResultsController> results_;
    // For each held row, its section among the results (-1: the row has no cell there).
    std::vector<int64_t> sections_;
    // The numbers of every column the fetch reads (those within the held columns' range), ascending: a
    // row with a cell in each has them at these places.
    std::vector<int64_t> fetchedColumns_;
    // The cell's section among the results and its place in a row with a cell in every column fetched.
    struct Place {
        size_t section, item;
        bool full;
    };
    std::optional<Place> place(size_t row, size_t column) const;
};
