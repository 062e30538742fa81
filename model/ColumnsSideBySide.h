// The cached statistics of many columns of a workspace computed side by side on the global queue's
// threads, as an import ends: each thread reads whole columns on a connection of its own.
#pragma once

#include "model/ColumnStatistics.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class Model;

// The statistics of the columns numbered nums, read side by side by at most `workers` threads of the
// global queue, each through a Model and a connection of its own on the model's coordinator: what the
// store holds is read, unsaved changes are not. One column's texts per worker are held at a time. A
// column that a worker could not compute (or read whole) is left absent.
std::vector<std::optional<BasicStats>>
basicStatsSideBySide(const Model& model, const std::vector<std::int64_t>& nums, std::size_t workers);
