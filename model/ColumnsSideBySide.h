// The cached statistics of many columns of a workspace computed side by side on the global queue's
// threads, as an import ends: each thread reads whole columns on a connection of its own.
#pragma once

#include "model/ColumnStatistics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Model;

// The statistics of the columns numbered nums, read side by side by at most `workers` threads of the
// global queue, each through a Model and a connection of its own on the model's coordinator: what the
// store holds is read, unsaved changes are not. One column's texts per worker are held at a time. A
// column that a worker could not compute (or read whole) is left absent.
std::vector<std::optional<BasicStats>>
basicStatsSideBySide(const Model& model, const std::vector<std::int64_t>& nums, std::size_t workers);

// Readies on workers, as an import begins, what its statistics side by side take at its end: connections
// to its file opened for as many workers (each opening reads the file's schema: on many threads at once
// that took each some milliseconds) and the locale's number and date readers made once in the process
// (each worker's own are then quickly made). No connection is opened once the import writes rows
// (stopOpening): a read under way would hold up its commits. Neither changes what the statistics read or
// give.
class SideBySideReadiness {
  public:
    SideBySideReadiness(const Model& model, std::size_t workers, std::string decimalSeparator);
    ~SideBySideReadiness(); // stops the opening
    SideBySideReadiness(const SideBySideReadiness&) = delete;
    SideBySideReadiness& operator=(const SideBySideReadiness&) = delete;
    // Opens no more connections: returns once none is being opened.
    void stopOpening();

  private:
    struct State;
    std::shared_ptr<State> state_;
};
