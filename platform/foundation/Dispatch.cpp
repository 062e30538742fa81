// Dispatch: one fixed thread pool behind every global and serial queue, a FIFO for the main queue,
// and one timer thread that hands due blocks to their queues.
#include "Dispatch.h"

#include "Log.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <map>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace dispatch {
namespace {

// The thread that runs static initialisation is the process's main thread.
std::thread::id& mainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
const std::thread::id initialMainThread = mainThreadId();

#ifdef __GLIBC__
// Memory a task frees stays with the process for the next task instead of going back to the system,
// which the next task (an analysis run of 100,000 rows) would take again page by page: workers allocate
// from the heap the main thread uses (a heap of their own was released as soon as it emptied), blocks of
// up to 32 MB come from that heap rather than from mappings of their own, and up to 128 MB of free memory
// stays at its top. Runs on a worker were a fifth slower than the same work on the main thread, and a
// screen's result showed up to a third later. The top keeps that much by its padding: the trim threshold
// alone gave back all the free memory at the top once it passed the threshold, as a run of 1,000,000 rows
// (some 100 MB of vectors) did every time, taking it all again page by page (a correlation spent four
// fifths of its time in page faults). Set as the process starts, so that it holds on every thread from the
// first allocation: set when the thread pool started, it left a process that worked on its main thread
// before that (the headless script's first steps, a tool of the Model's) giving its memory back after
// every analysis.
//
// The heap is made at once with that padding, and what it is made of is backed by huge pages where the
// system gives them. Memory taken for the first time costs a fault a page: on some machines 12 us a 4 KB
// page, 24 with six threads at it, against 0.1 to 3 ms for a 2 MB page. An import's storing takes some
// 15 MB, and its column analysis 20 MB more on every thread at once: a 100,000 x 50 import took 11% less
// time (medians of 12 alternated runs) and 16% less processor time, with 4 MB more resident at its peak.
void backHeapWithHugePages() {
    char* const before = static_cast<char*>(sbrk(0));
    // A block more than the heap has free makes it grow by the block and the padding; freed, it leaves
    // the padding mapped.
    void* volatile block = std::malloc(std::size_t(1) << 20);
    std::free(block);
    char* const after = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1))
        return;
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(huge - 1);
    // Where the system has no huge pages (or the allocator is not the one that grows the heap), nothing
    // changes.
    if (to <= from)
        return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The free memory below the first huge page would be carved first, a small page at a time (a fault
    // each: the first analysis after opening took some 400 of them). A block never written fills it: it
    // takes address space alone, and the allocator carves the next blocks from the huge pages.
    const std::uintptr_t topStart = reinterpret_cast<std::uintptr_t>(after) - mallinfo2().keepcost;
    constexpr std::size_t chunkHeader = 2 * sizeof(std::size_t);
    if (from > topStart + 2 * chunkHeader) {
        static void* spacer = std::malloc(from - topStart - chunkHeader);
        // Kept only where it came from the top; a free block elsewhere that took it is given back.
        if (spacer && reinterpret_cast<std::uintptr_t>(spacer) != topStart + chunkHeader) {
            std::free(spacer);
            spacer = nullptr;
        }
    }
}

const bool freedMemoryKept = [] {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 128 << 20);
    backHeapWithHugePages();
    return true;
}();
#endif

std::mutex mainThreadMutex;

thread_local const Queue* currentQueue = nullptr;

// A block that throws fails alone: what it threw is logged and its queue goes on with the next block.
void runGuarded(const Block& block, std::string_view where) noexcept {
    try {
        block();
    } catch (const std::exception& e) {
        foundation::log("A block on " + std::string(where) + " failed: " + e.what());
    } catch (...) {
        foundation::log("A block on " + std::string(where) + " failed with an exception of an unknown type");
    }
}

// Runs a block that another thread waits for; what it throws reaches the waiting thread.
void runForWaiter(const Block& block, std::promise<void>& done) noexcept {
    try {
        block();
        done.set_value();
    } catch (...) {
        done.set_exception(std::current_exception());
    }
}

struct SteadyClock : Clock {
    double now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

SteadyClock steadyClock;
std::atomic<Clock*> activeClock{&steadyClock};

// ---- thread pool ---------------------------------------------------------------------------

class ThreadPool {
  public:
    // A thread takes a millisecond or more to start on a busy or virtual machine: the first worker is
    // started here and each worker starts up to two more before it takes blocks, so that the thread
    // that first hands out work does not wait for them all (its blocks wait in the queues meanwhile).
    explicit ThreadPool(std::size_t n) {
        workers_.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            workers_.push_back(std::make_unique<Worker>());
        size_ = n;
        start(0);
    }
    void submit(Priority p, Block b) {
        Worker* wake = nullptr;
        {
            std::lock_guard lock(mutex_);
            queues_[static_cast<int>(p)].push_back(std::move(b));
            // The worker that went idle last takes it: its core still holds what it read and wrote, and
            // the blocks of one screen's runs, one after another, keep to one thread.
            if (!idle_.empty()) {
                wake = idle_.back();
                idle_.pop_back();
                wake->woken = true;
            }
        }
        if (wake)
            wake->cv.notify_one();
    }
    std::size_t size() const { return size_; }

  private:
    struct Worker {
        std::condition_variable cv;
        bool woken = false; // taken off the idle list by a submit
    };

    void start(std::size_t i) {
        std::thread([this, i] {
            for (std::size_t next : {2 * i + 1, 2 * i + 2})
                if (next < workers_.size()) {
                    try {
                        start(next);
                    } catch (const std::system_error&) {
                        // A thread the system refuses (a limit on threads or memory): the others serve.
                    }
                }
            work(*workers_[i]);
        }).detach();
    }
    void work(Worker& self) {
        for (;;) {
            Block b;
            {
                std::unique_lock lock(mutex_);
                while (!hasWork()) {
                    self.woken = false;
                    idle_.push_back(&self);
                    self.cv.wait(lock, [&] { return self.woken; });
                }
                for (auto& q : queues_) {
                    if (q.empty())
                        continue;
                    b = std::move(q.front());
                    q.pop_front();
                    break;
                }
            }
            runGuarded(b, "a global queue");
        }
    }
    bool hasWork() const {
        return std::any_of(std::begin(queues_), std::end(queues_), [](auto& q) { return !q.empty(); });
    }
    std::mutex mutex_;
    std::deque<Block> queues_[4];
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_; // most recently idle last
    std::size_t size_ = 0;
};

ThreadPool& pool() {
    // Never destroyed: workers may still run while the process exits.
    static ThreadPool* p = new ThreadPool(std::max(4u, std::thread::hardware_concurrency()));
    return *p;
}

// ---- queues --------------------------------------------------------------------------------

class MainQueue : public Queue {
  public:
    void async(Block block) override {
        std::function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
            wake = wakeup_;
        }
        cv_.notify_all();
        if (wake)
            wake();
    }
    void sync(Block block) override {
        if (isMainThread()) {
            block();
            return;
        }
        std::promise<void> done;
        auto finished = done.get_future();
        async([&] { runForWaiter(block, done); });
        finished.get();
    }
    std::string label() const override { return "main"; }

    std::size_t drain() {
        std::size_t ran = 0;
        // Blocks posted while draining wait for the next drain, so a block that re-posts itself
        // cannot starve the caller.
        std::deque<Block> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(blocks_);
        }
        const Queue* previous = currentQueue;
        currentQueue = this;
        for (auto& b : batch) {
            runGuarded(b, "the main queue");
            ++ran;
        }
        currentQueue = previous;
        return ran;
    }
    // Waits for a posted block or the deadline (real seconds), whichever comes first.
    void waitForWork(double seconds) {
        std::unique_lock lock(mutex_);
        const auto wakes = wakes_;
        cv_.wait_for(lock, std::chrono::duration<double>(seconds),
                     [&] { return !blocks_.empty() || wakes_ != wakes; });
    }
    // Wakes a waiting runUntil and the host without posting anything.
    void wake() {
        std::function<void()> w;
        {
            std::lock_guard lock(mutex_);
            ++wakes_;
            w = wakeup_;
        }
        cv_.notify_all();
        if (w)
            w();
    }
    void setWakeup(std::function<void()> w) {
        std::lock_guard lock(mutex_);
        wakeup_ = std::move(w);
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Block> blocks_;
    std::function<void()> wakeup_;
    std::uint64_t wakes_ = 0;
};

MainQueue& theMainQueue() {
    static MainQueue* q = new MainQueue;
    return *q;
}

class GlobalQueue : public Queue {
  public:
    explicit GlobalQueue(Priority p) : priority_(p) {}
    void async(Block block) override {
        pool().submit(priority_, [this, b = std::move(block)] {
            const Queue* previous = currentQueue;
            currentQueue = this;
            runGuarded(b, "a global queue");
            currentQueue = previous;
        });
    }
    // A concurrent queue may run a synchronous block on the caller's thread.
    void sync(Block block) override { block(); }
    std::string label() const override { return "global"; }

  private:
    Priority priority_;
};

class SerialQueue : public Queue, public std::enable_shared_from_this<SerialQueue> {
  public:
    explicit SerialQueue(std::string label) : label_(std::move(label)) {}
    void async(Block block) override {
        bool start = false;
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
            if (!running_) {
                running_ = true;
                start = true;
            }
        }
        if (start)
            pool().submit(Priority::normal, [self = shared_from_this()] { self->run(); });
    }
    void sync(Block block) override {
        if (currentQueue == this) {
            block();
            return;
        }
        std::promise<void> done;
        auto finished = done.get_future();
        async([&] { runForWaiter(block, done); });
        finished.get();
    }
    std::string label() const override { return label_; }

  private:
    void run() {
        const Queue* previous = currentQueue;
        currentQueue = this;
        for (;;) {
            Block b;
            {
                std::lock_guard lock(mutex_);
                if (blocks_.empty()) {
                    running_ = false;
                    break;
                }
                b = std::move(blocks_.front());
                blocks_.pop_front();
            }
            runGuarded(b, "the serial queue " + label_);
        }
        currentQueue = previous;
    }
    std::string label_;
    std::mutex mutex_;
    std::deque<Block> blocks_;
    bool running_ = false;
};

// ---- timers --------------------------------------------------------------------------------

struct TimerEntry {
    Queue* queue;
    Block block;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

class TimerService {
  public:
    TimerService() {
        std::thread([this] { loop(); }).detach();
    }
    void schedule(double deadline, Queue& queue, Block block, std::shared_ptr<std::atomic<bool>> cancelled) {
        const bool onMain = &queue == &theMainQueue();
        {
            std::lock_guard lock(mutex_);
            (onMain ? mainEntries_ : entries_)
                .emplace(deadline, TimerEntry{&queue, std::move(block), std::move(cancelled)});
        }
        if (onMain)
            theMainQueue().wake();
        else
            cv_.notify_all();
    }
    double nextMainDeadline() {
        std::lock_guard lock(mutex_);
        return mainEntries_.empty() ? std::numeric_limits<double>::infinity() : mainEntries_.begin()->first;
    }
    void poke() { cv_.notify_all(); }

    // Main-queue timers fire only here, on the main thread, inside a drain: a test that advanced a
    // manual clock sees them in its next drain, and their order with posted blocks is fixed.
    std::size_t fireDueOnMain() {
        std::vector<TimerEntry> due;
        {
            std::lock_guard lock(mutex_);
            const double t = now();
            for (auto it = mainEntries_.begin(); it != mainEntries_.end() && it->first <= t;) {
                due.push_back(std::move(it->second));
                it = mainEntries_.erase(it);
            }
        }
        std::size_t ran = 0;
        for (auto& e : due) {
            if (e.cancelled->load())
                continue;
            runGuarded(e.block, "the main queue's timers");
            ++ran;
        }
        return ran;
    }

  private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (entries_.empty()) {
                cv_.wait(lock);
                continue;
            }
            const double t = now();
            auto first = entries_.begin();
            if (first->first > t) {
                double wait = first->first - t;
                // A clock other than the steady one may jump; look again soon.
                if (activeClock.load() != &steadyClock)
                    wait = std::min(wait, 0.02);
                cv_.wait_for(lock, std::chrono::duration<double>(wait));
                continue;
            }
            TimerEntry e = std::move(first->second);
            entries_.erase(first);
            lock.unlock();
            if (!e.cancelled->load()) {
                auto cancelled = e.cancelled;
                e.queue->async([b = std::move(e.block), cancelled] {
                    if (!cancelled->load())
                        b();
                });
            }
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::multimap<double, TimerEntry> entries_;     // worker queues: fired by the timer thread
    std::multimap<double, TimerEntry> mainEntries_; // main queue: fired by drainMainQueue
};

TimerService& timers() {
    static TimerService* t = new TimerService;
    return *t;
}

class DelayedBlock : public Cancellable {
  public:
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
    void cancel() override { flag->store(true); }
    bool isCancelled() const override { return flag->load(); }
};

} // namespace

double ManualClock::now() const {
    return now_;
}

void ManualClock::advance(double seconds) {
    set(now_.load() + seconds);
}

void ManualClock::set(double seconds) {
    now_.store(seconds);
    timers().poke();
    theMainQueue().wake();
}

void setClock(Clock* clock) {
    activeClock.store(clock ? clock : &steadyClock);
    timers().poke();
}

double now() {
    return activeClock.load()->now();
}

Queue& mainQueue() {
    return theMainQueue();
}

Queue& globalQueue(Priority priority) {
    static GlobalQueue* queues[4] = {new GlobalQueue(Priority::high), new GlobalQueue(Priority::normal),
                                     new GlobalQueue(Priority::low), new GlobalQueue(Priority::background)};
    return *queues[static_cast<int>(priority)];
}

std::shared_ptr<Queue> makeSerialQueue(std::string label) {
    return std::make_shared<SerialQueue>(std::move(label));
}

bool isMainThread() {
    std::lock_guard lock(mainThreadMutex);
    return std::this_thread::get_id() == mainThreadId();
}

void setMainThread() {
    std::lock_guard lock(mainThreadMutex);
    mainThreadId() = std::this_thread::get_id();
}

std::size_t drainMainQueue() {
    std::size_t ran = timers().fireDueOnMain();
    return ran + theMainQueue().drain();
}

bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    using namespace std::chrono;
    const auto deadline =
        steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds));
    for (;;) {
        drainMainQueue();
        if (predicate())
            return true;
        const auto left = steady_clock::now();
        if (left >= deadline)
            return predicate();
        // Wake for posted blocks at once; look at timers and the predicate every few milliseconds.
        theMainQueue().waitForWork(std::min(0.005, duration<double>(deadline - left).count()));
    }
}

void setMainQueueWakeup(std::function<void()> wakeup) {
    theMainQueue().setWakeup(std::move(wakeup));
}

double nextMainTimerDeadline() {
    return timers().nextMainDeadline();
}

std::shared_ptr<Cancellable> after(double delay, Queue& queue, Block block) {
    auto handle = std::make_shared<DelayedBlock>();
    timers().schedule(now() + std::max(0.0, delay), queue, std::move(block), handle->flag);
    return handle;
}

struct TimerSource::State : std::enable_shared_from_this<State> {
    Queue* queue;
    double interval;
    Block handler;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    bool resumed = false;

    void scheduleNext(double deadline) {
        std::weak_ptr<State> weak = weak_from_this();
        timers().schedule(
            deadline, *queue,
            [weak, deadline] {
                auto self = weak.lock();
                if (!self || self->cancelled->load())
                    return;
                // A tick that fails is one tick: the timer keeps its cadence.
                runGuarded(self->handler, "a timer");
                // Keep the cadence of the first deadline, but never fall behind by more than one beat.
                double next = deadline + self->interval;
                if (next < now())
                    next = now() + self->interval;
                self->scheduleNext(next);
            },
            cancelled);
    }
};

TimerSource::TimerSource(Queue& queue, double interval, Block handler) : state_(std::make_shared<State>()) {
    state_->queue = &queue;
    state_->interval = std::max(interval, 1e-4);
    state_->handler = std::move(handler);
}

TimerSource::~TimerSource() {
    cancel();
}

void TimerSource::resume() {
    if (state_->resumed || state_->cancelled->load())
        return;
    state_->resumed = true;
    state_->scheduleNext(now() + state_->interval);
}

void TimerSource::cancel() {
    state_->cancelled->store(true);
}

bool TimerSource::isCancelled() const {
    return state_->cancelled->load();
}

void apply(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0)
        return;
    apply(count, Sharing{std::min(count, pool().size()) - 1, {}, {}},
          [&body](std::size_t i, std::size_t) { body(i); });
}

namespace {

// The indexes of one apply, shared by the calling thread and its helpers (a helper may start after the
// call has returned: it then finds nothing left to take).
class Shares {
  public:
    Shares(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body, bool followed)
        : count_(count), body_(&body),
          ended_(followed ? std::make_unique<std::atomic<bool>[]>(count) : nullptr) {}

    // Takes the next index and runs its body until none is left, calling `each` after every one.
    template <class Each> void takeAll(std::size_t taker, const Each& each) {
        for (std::size_t i; (i = next_.fetch_add(1)) < count_;) {
            // Every index is counted as ended, thrown or not: the caller waits for all of them while they
            // use its body.
            try {
                (*body_)(i, taker);
            } catch (...) {
                fail(std::current_exception());
            }
            if (ended_)
                ended_[i].store(true, std::memory_order_release);
            const bool last = done_.fetch_add(1) + 1 == count_;
            if (last || ended_) {
                std::lock_guard lock(mutex_);
                // Only what the caller waits for wakes it.
                if (last || awaited_ == i)
                    cv_.notify_all();
            }
            each();
        }
    }
    void takeAll(std::size_t taker) {
        takeAll(taker, [] {});
    }
    bool ended(std::size_t i) const { return ended_[i].load(std::memory_order_acquire); }
    // Waits until index i has ended, or every index when i is the count.
    void await(std::size_t i) {
        std::unique_lock lock(mutex_);
        awaited_ = i;
        cv_.wait(lock, [&] { return i == count_ ? done_.load() == count_ : ended(i); });
    }
    void fail(std::exception_ptr e) {
        std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::move(e);
        failed_.store(true);
    }
    bool failed() const { return failed_.load(); }
    void rethrow() {
        std::exception_ptr failure;
        {
            std::lock_guard lock(mutex_);
            failure = failure_;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

  private:
    const std::size_t count_;
    const std::function<void(std::size_t, std::size_t)>* const body_;
    const std::unique_ptr<std::atomic<bool>[]> ended_; // by index, where the caller follows them in order
    std::atomic<std::size_t> next_{0}, done_{0};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::size_t awaited_ = 0;    // under the mutex
    std::exception_ptr failure_; // the first thrown, under the mutex
};

} // namespace

void apply(std::size_t count, const Sharing& sharing,
           const std::function<void(std::size_t index, std::size_t taker)>& body) {
    auto shares = std::make_shared<Shares>(count, body, static_cast<bool>(sharing.then));
    const std::size_t helpers = std::min({sharing.helpers, count, pool().size()});
    for (std::size_t h = 1; h <= helpers; ++h)
        pool().submit(Priority::high, [shares, h] { shares->takeAll(h); });
    auto guarded = [&](const auto& step) {
        try {
            step();
        } catch (...) {
            shares->fail(std::current_exception());
        }
    };
    if (sharing.first)
        guarded(sharing.first);
    // Each ended body followed as soon as this thread is free for it, in order.
    std::size_t followed = 0;
    auto follow = [&] {
        while (sharing.then && followed < count && !shares->failed() && shares->ended(followed))
            guarded([&] { sharing.then(followed++); });
    };
    // The caller takes indexes too, so an apply inside a worker task always finishes.
    shares->takeAll(0, follow);
    while (sharing.then && followed < count && !shares->failed()) {
        shares->await(followed);
        follow();
    }
    shares->await(count);
    shares->rethrow();
}

std::size_t threadCount() {
    return pool().size();
}

void backHeapTopAhead(std::uint64_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    globalQueue().async([bytes] {
        // The free block at the top of the heap (see freedMemoryKept), from its first whole page.
        const auto top = static_cast<std::uint64_t>(mallinfo2().keepcost);
        auto* const end = static_cast<char*>(sbrk(0));
        if (end == reinterpret_cast<char*>(-1) || top == 0)
            return;
        const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(end) - top + page - 1) & ~(page - 1);
        const std::uintptr_t to =
            std::min<std::uintptr_t>(from + bytes, reinterpret_cast<std::uintptr_t>(end)) & ~(page - 1);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
#else
    static_cast<void>(bytes);
#endif
}

bool waitForIdleWorkers(const std::function<bool(const std::function<bool()>&, double)>& pump,
                        double timeoutSeconds, Priority priority) {
    const std::size_t threads = threadCount();
    auto running = std::make_shared<std::atomic<std::size_t>>(0);
    auto release = std::make_shared<std::atomic<bool>>(false);
    for (std::size_t i = 0; i < threads; ++i)
        globalQueue(priority).async([running, release, threads] {
            ++*running;
            while (!*release && *running < threads)
                std::this_thread::yield();
        });
    const bool idle = pump([&] { return running->load() == threads; }, timeoutSeconds);
    *release = true;
    // What the tasks queued for the main thread without waiting for it, on their way to idle, runs too.
    pump([] { return true; }, 0);
    return idle;
}

} // namespace dispatch
