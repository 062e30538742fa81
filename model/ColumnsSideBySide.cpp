// Columns' statistics side by side: a Model and a connection per worker, the next column to whichever
// worker is free.
#include "model/ColumnsSideBySide.h"

#include "model/Model.h"
#include "platform/foundation/DateReader.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/store/Context.h"
#include "platform/store/Coordinator.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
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

struct SideBySideReadiness::State {
    std::shared_ptr<store::Coordinator> coordinator;
    uint64_t generation = 0;
    std::size_t workers = 0;
    std::mutex mutex;
    std::condition_variable idle;
    bool stop = false, opening = false;
    // Opens one connection after another until there are as many as workers or it is told to stop.
    void open() {
        for (std::size_t k = 0; k < workers; ++k) {
            {
                std::lock_guard lock(mutex);
                if (stop)
                    return;
                opening = true;
            }
            bool more = false;
            try {
                more = coordinator && coordinator->openConnectionAhead(generation);
            } catch (...) {
                // Nothing may leave a worker thread: the workers open their own.
            }
            {
                std::lock_guard lock(mutex);
                opening = false;
            }
            idle.notify_all();
            if (!more)
                return;
        }
    }
};

namespace {

// The readers a Model makes for this decimal separator (see ModelText), made and let go: the locale's
// data is then at hand for every Model that makes its own.
void makeReadersOnce(const std::string& separator) {
    using Style = foundation::NumberFormatter::Style;
    const std::string locale = Model::localeForDecimalPoint(separator).value_or(foundation::currentLocale());
    for (const Style style : {Style::Decimal, Style::Percent, Style::Currency}) {
        foundation::NumberFormatter reader(style, locale);
        static_cast<void>(reader.plainForm());
    }
    static_cast<void>(foundation::DateReader().firstDate("1"));
}

} // namespace

SideBySideReadiness::SideBySideReadiness(const Model& model, std::size_t workers,
                                         std::string decimalSeparator)
    : state_(std::make_shared<State>()) {
    state_->coordinator = model.persistentStoreCoordinator();
    state_->generation = state_->coordinator ? state_->coordinator->generation() : 0;
    state_->workers = std::min(workers, dispatch::threadCount());
    dispatch::globalQueue().async([state = state_] { state->open(); });
    dispatch::globalQueue().async([separator = std::move(decimalSeparator)] {
        try {
            makeReadersOnce(separator);
        } catch (...) {
            // Nothing may leave a worker thread: each worker makes its own readers all the same.
        }
    });
}

SideBySideReadiness::~SideBySideReadiness() {
    stopOpening();
}

void SideBySideReadiness::stopOpening() {
    std::unique_lock lock(state_->mutex);
    state_->stop = true;
    state_->idle.wait(lock, [&] { return !state_->opening; });
}
