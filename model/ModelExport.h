// The workspace's cells line by line for an export, read on the Model of the task that runs it, one run
// of rows at a time so that memory stays flat however large the workspace.
#pragma once

#include "model/Model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// One line's fields, valid during the call; `line` is 0 for the header (when `total` is not known yet, 0)
// and counts the data lines from 1 to `total`.
using WorkspaceLine =
    std::function<void(std::span<const std::string_view> fields, int64_t line, int64_t total)>;

// Hands `onLine` a header of the column names in display order, then one line per row: rows nothing hands
// every row (1 to countRows), otherwise the given row numbers in ascending order, whatever order they
// came in. Each field is the text of the row's cell whose colNum is the num of that line's column (""
// where the row has none). Stops at the first read that fails, so that what was handed over is nothing
// but what was read whole, and answers it.
std::optional<store::Error> readWorkspaceLines(Model& model, std::optional<std::vector<int64_t>> rows,
                                               const WorkspaceLine& onLine);
