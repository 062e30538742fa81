// A column's cells as the filters and the analyses read them, worked out once for a state of the
// workspace file and kept with the store's connection (see store::Context::derived), so that the next
// filter or analysis over the same column runs over values in memory: its numbers (or dates in seconds),
// or its distinct texts with each cell's code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Column;
class Model;

// The non-empty cells of a column read as numbers, or as dates in seconds since 1970.
struct ColumnNumbers {
    // The cells' rows, ascending; a row can come twice where a damaged store holds two cells. Columns with
    // a cell in each of the rows 1 to n (most columns) share one list of them.
    std::shared_ptr<const std::vector<int64_t>> rowList;
    std::vector<double> values; // each cell's value; NaN where its text gives none
    bool repeatedRows = false;
    const std::vector<int64_t>& rows() const {
        static const std::vector<int64_t> none;
        return rowList ? *rowList : none;
    }
};

// Every cell of a column by its text: the distinct texts in the order met, and each cell's code into them.
struct ColumnLevels {
    std::vector<int64_t> rows; // ascending, as above
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
    bool repeatedRows = false;
};

namespace columnvalues {

// The column's numbers (dates when asked), as the Model's readers read its texts; null without a store,
// and when a read of the column failed (see Model::failedReads).
std::shared_ptr<const ColumnNumbers> numbers(Model& model, int64_t colNum, bool dates);
// The same, with the column's recorded count of cells as the size its values are first given (a read of
// many columns then takes no more memory than they fill: read anew, that is all fresh memory).
std::shared_ptr<const ColumnNumbers> numbers(Model& model, const Column& column, bool dates);
// The numbers of several columns, dates where `dates` says, each as numbers(model, column, dates) gives it:
// the store is read for one column (on this thread) while the texts of the one before are parsed on the
// workers.
std::vector<std::shared_ptr<const ColumnNumbers>>
numbersOfColumns(Model& model, const std::vector<const Column*>& columns, const std::vector<bool>& dates);
std::shared_ptr<const ColumnLevels> levels(Model& model, int64_t colNum);

// The values of the cells whose rows are listed (in any order; nothing for every row), in ascending row
// order, leaving out cells without a value.
std::vector<double> valuesOfRows(const ColumnNumbers& column,
                                 const std::optional<std::vector<int64_t>>& rows);
// The same with the cells' rows beside the values.
void valuesOfRows(const ColumnNumbers& column, const std::optional<std::vector<int64_t>>& rows,
                  std::vector<int64_t>& outRows, std::vector<double>& outValues);

} // namespace columnvalues
