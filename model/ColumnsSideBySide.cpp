// Columns' statistics side by side: a Model and a connection per worker, the next column to whichever
// worker is free.
#include "model/ColumnsSideBySide.h"

#include "model/Model.h"
#include "platform/foundation/Dispatch.h"
#include "platform/store/Context.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

std::vector<std::optional<BasicStats>>
basicStatsSideBySide(const Model& model, const std::vector<std::int64_t>& nums, std::size_t workers) {
    std::vector<std::optional<BasicStats>> out(nums.size());
    const auto& coordinator = model.persistentStoreCoordinator();
    workers = std::min({workers, nums.size(), dispatch::threadCount()});
    if (!coordinator || workers == 0)
        return out;
    // Each worker takes the next column not yet taken: columns of numbers, dates and words take very
    // different times. A worker that no thread takes up is run by the caller, which works too.
    std::atomic<std::size_t> next{0};
    dispatch::apply(workers, [&](std::size_t) {
        try {
            Model reader;
            reader.setPersistentStoreCoordinator(coordinator);
            reader.setManagedObjectContext(std::make_shared<store::Context>(coordinator));
            // A column whose read fails is left absent: the caller reads it again on its own Model, which
            // tells of the failure.
            reader.setRaisesStoreErrors(false);
            // Each page is read once: a page cache per worker would only add to the import's memory (the
            // default cache does as well, only with more memory).
            static_cast<void>(reader.managedObjectContext()->execute("PRAGMA cache_size = -256"));
            std::size_t i = 0;
            uint64_t failedBefore = 0;
            reader.dictBasicStatsForColumns(
                [&]() -> std::optional<std::int64_t> {
                    i = next++;
                    failedBefore = reader.failedReads();
                    return i < nums.size() ? std::optional(nums[i]) : std::nullopt;
                },
                [&](BasicStats s) {
                    if (reader.failedReads() == failedBefore)
                        out[i] = std::move(s);
                });
        } catch (...) {
            // Nothing may leave a worker thread; its columns are read again one by one.
        }
    });
    return out;
}
