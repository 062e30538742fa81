#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace dispatch;

TEST(Dispatch, TheTestBodyIsTheMainThread) {
    EXPECT_TRUE(isMainThread());
    std::atomic<bool> onMain{true};
    std::atomic<bool> done{false};
    globalQueue().async([&] {
        onMain = isMainThread();
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain.load());
}

TEST(Dispatch, WorkerSyncHopsToMainWhileTheTestPumps) {
    std::vector<int> order;
    std::atomic<bool> finished{false};
    globalQueue(Priority::high).async([&] {
        int fromMain = 0;
        mainQueue().sync([&] {
            EXPECT_TRUE(isMainThread());
            order.push_back(1);
            fromMain = 42;
        });
        // The worker resumes only after the main thread ran its block.
        EXPECT_EQ(fromMain, 42);
        mainQueue().async([&] { order.push_back(2); });
        finished = true;
    });
    ASSERT_TRUE(runUntil([&] { return finished.load() && order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Dispatch, SyncOnMainFromMainRunsAtOnce) {
    bool ran = false;
    mainQueue().sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Dispatch, SerialQueueRunsOneAtATimeInOrder) {
    auto q = makeSerialQueue("xmlParserSafeQueue");
    EXPECT_EQ(q->label(), "xmlParserSafeQueue");
    std::vector<int> seen;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    for (int i = 0; i < 200; ++i)
        q->async([&, i] {
            if (inside.fetch_add(1) != 0)
                overlap = true;
            seen.push_back(i);
            inside.fetch_sub(1);
        });
    // An empty synchronous block waits for everything submitted before it.
    q->sync([] {});
    EXPECT_FALSE(overlap.load());
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
    bool nested = false;
    q->sync([&] { q->sync([&] { nested = true; }); });
    EXPECT_TRUE(nested);
}

TEST(Dispatch, DelayedBlocksFollowTheManualClockAndCanBeCancelled) {
    ManualClock clock(100);
    setClock(&clock);
    std::vector<std::string> fired;
    after(2.0, mainQueue(), [&] { fired.push_back("two"); });
    after(1.0, mainQueue(), [&] { fired.push_back("one"); });
    auto cancelled = after(1.5, mainQueue(), [&] { fired.push_back("cancelled"); });
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());

    drainMainQueue();
    EXPECT_TRUE(fired.empty());
    clock.advance(1.0);
    drainMainQueue();
    EXPECT_EQ(fired, std::vector<std::string>{"one"});
    clock.advance(5.0);
    ASSERT_TRUE(runUntil([&] { return fired.size() == 2; }, 2));
    EXPECT_EQ(fired, (std::vector<std::string>{"one", "two"}));
    setClock(nullptr);
}

TEST(Dispatch, DelayedBlockOnAWorkerQueueFiresWhenTheClockMoves) {
    ManualClock clock(0);
    setClock(&clock);
    std::atomic<bool> fired{false};
    after(10, globalQueue(), [&] { fired = true; });
    EXPECT_FALSE(runUntil([&] { return fired.load(); }, 0.05));
    clock.advance(10);
    EXPECT_TRUE(runUntil([&] { return fired.load(); }, 2));
    setClock(nullptr);
}

TEST(Dispatch, TimerSourceRepeatsUntilCancelled) {
    ManualClock clock(0);
    setClock(&clock);
    int ticks = 0;
    {
        TimerSource timer(mainQueue(), 1.0 / 60, [&] { ++ticks; });
        timer.resume();
        for (int i = 0; i < 10; ++i) {
            clock.advance(1.0 / 60);
            drainMainQueue();
        }
        EXPECT_EQ(ticks, 10);
        timer.cancel();
        clock.advance(1);
        drainMainQueue();
        EXPECT_EQ(ticks, 10);
    }
    // A destroyed timer never fires either.
    {
        TimerSource timer(mainQueue(), 0.5, [&] { ++ticks; });
        timer.resume();
    }
    clock.advance(2);
    drainMainQueue();
    EXPECT_EQ(ticks, 10);
    setClock(nullptr);
}

TEST(Dispatch, ApplyVisitsEveryIndexOnceAndNestsInsideWorkers) {
    std::vector<std::atomic<int>> hits(10000);
    apply(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
    for (auto& h : hits)
        ASSERT_EQ(h.load(), 1);

    // Every pool thread busy with an apply of its own must still finish.
    std::atomic<int> total{0};
    apply(threadCount() * 2, [&](std::size_t) { apply(100, [&](std::size_t) { total.fetch_add(1); }); });
    EXPECT_EQ(total.load(), static_cast<int>(threadCount() * 2 * 100));
    apply(0, [](std::size_t) { FAIL(); });
}

// An apply whose caller does something first and follows each index as it ends, as a reader of columns
// does: read one while others are read beside, and make each whole in order on the caller's thread.
TEST(Dispatch, ApplyWithSharingFollowsEachIndexInOrderOnTheCallersThread) {
    struct Case {
        const char* name;
        std::size_t count, helpers;
        std::size_t throwingIndex;   // a body that throws (count for none)
        std::size_t throwingFollows; // a `then` that throws (count for none)
        bool firstThrows;
    };
    const Case cases[] = {
        {"more indexes than helpers", 40, 3, 40, 40, false},
        {"a helper for every index", 4, 4, 4, 4, false},
        {"no helper", 5, 0, 5, 5, false},
        {"more helpers than workers", 3, 1000, 3, 3, false},
        {"nothing to share: the first step alone", 0, 2, 0, 0, false},
        {"a body throws", 30, 3, 11, 30, false},
        {"a following step throws", 30, 3, 30, 7, false},
        {"the first step throws", 30, 3, 30, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> ran(c.count);
        std::mutex mutex;
        std::vector<std::size_t> followed;
        std::vector<std::set<std::thread::id>> threadsOfTaker(c.count + 1001);
        std::atomic<bool> firstRan{false}, takenBeforeFirst{false}, bodyBeforeItsEnd{false};
        auto run = [&] {
            apply(c.count,
                  Sharing{c.helpers,
                          [&] {
                              firstRan = true;
                              if (c.firstThrows)
                                  throw std::runtime_error("first");
                          },
                          [&](std::size_t i) {
                              EXPECT_EQ(std::this_thread::get_id(), caller);
                              if (ran[i].load() != 1)
                                  bodyBeforeItsEnd = true;
                              followed.push_back(i);
                              if (i == c.throwingFollows)
                                  throw std::runtime_error("then");
                          }},
                  [&](std::size_t i, std::size_t taker) {
                      {
                          std::lock_guard lock(mutex);
                          threadsOfTaker[taker].insert(std::this_thread::get_id());
                      }
                      if (taker == 0 && !firstRan)
                          takenBeforeFirst = true;
                      std::this_thread::sleep_for(std::chrono::microseconds(i % 3 * 200));
                      ++ran[i];
                      if (i == c.throwingIndex)
                          throw std::runtime_error("body");
                  });
        };
        const bool throws = c.throwingIndex < c.count || c.throwingFollows < c.count || c.firstThrows;
        if (throws)
            EXPECT_THROW(run(), std::runtime_error);
        else
            EXPECT_NO_THROW(run());
        EXPECT_TRUE(firstRan);
        EXPECT_FALSE(takenBeforeFirst) << "this thread took an index before its first step";
        EXPECT_FALSE(bodyBeforeItsEnd) << "an index followed before its body ended";
        // Every body runs, failure or not, once.
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(ran[i].load(), 1) << "index " << i;
        // Followed in order; after a failure, nothing more.
        const std::size_t stop = std::min({c.count, c.throwingIndex, c.throwingFollows + 1});
        if (!c.firstThrows && c.throwingIndex == c.count) {
            ASSERT_EQ(followed.size(), stop);
        }
        ASSERT_LE(followed.size(), stop);
        for (std::size_t k = 0; k < followed.size(); ++k)
            EXPECT_EQ(followed[k], k);
        // Taker 0 is this thread; each helper's number is one thread's, and there are no more numbers
        // than helpers.
        EXPECT_TRUE(threadsOfTaker[0].empty() || *threadsOfTaker[0].begin() == caller);
        for (std::size_t t = 1; t < threadsOfTaker.size(); ++t) {
            EXPECT_LE(threadsOfTaker[t].size(), 1u) << "taker " << t;
            if (t > std::min({c.count, c.helpers, threadCount()})) {
                EXPECT_TRUE(threadsOfTaker[t].empty()) << "taker " << t;
            }
            EXPECT_EQ(threadsOfTaker[t].count(caller), 0u) << "taker " << t;
        }
    }

    // Every worker busy with an apply of its own that follows its indexes still finishes.
    std::atomic<int> total{0};
    apply(threadCount() * 2, [&](std::size_t) {
        std::atomic<int> followedHere{0};
        apply(50, Sharing{threadCount(), [] {}, [&](std::size_t) { ++followedHere; }},
              [&](std::size_t, std::size_t) { total.fetch_add(1); });
        EXPECT_EQ(followedHere.load(), 50);
    });
    EXPECT_EQ(total.load(), static_cast<int>(threadCount() * 2 * 50));
}

// Backing the heap's free top ahead leaves that much of it resident, the blocks held below it as they
// were; where the allocator keeps no top of its own (the sanitizers'), nothing is asked of the system.
TEST(Dispatch, BackingTheHeapTopAheadMakesItResidentAndChangesNoContents) {
    constexpr std::size_t kBlock = std::size_t(3) << 20;
    auto fill = [](std::vector<unsigned char>& block, unsigned char seed) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<unsigned char>(seed + i * 7);
    };
    auto holds = [](const std::vector<unsigned char>& block, unsigned char seed) {
        for (std::size_t i = 0; i < block.size(); ++i)
            if (block[i] != static_cast<unsigned char>(seed + i * 7))
                return false;
        return true;
    };
    std::vector<std::vector<unsigned char>> held(4, std::vector<unsigned char>(kBlock));
    for (std::size_t b = 0; b < held.size(); ++b)
        fill(held[b], static_cast<unsigned char>(b));
    held.pop_back(); // freed: the heap's top grows by it
    auto pump = [](const std::function<bool()>& done, double seconds) { return runUntil(done, seconds); };
    ASSERT_TRUE(waitForIdleWorkers(pump, 10));
    constexpr std::size_t kAhead = std::size_t(64) << 20;
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    // Where the top starts now, nothing else allocating: the worker finds it there.
    const auto top = static_cast<std::size_t>(mallinfo2().keepcost);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(sbrk(0)) - top + page - 1) & ~(page - 1);
#endif
    backHeapTopAhead(kAhead);
    // Waiters of the backing's own priority come after it: it has begun, and ended, once they all run.
    ASSERT_TRUE(waitForIdleWorkers(pump, 10, Priority::normal));
    for (std::size_t b = 0; b < held.size(); ++b)
        EXPECT_TRUE(holds(held[b], static_cast<unsigned char>(b))) << "block " << b;
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (top < kAhead)
        GTEST_SKIP() << "no heap top of the allocator's own to back";
    // 16 MB from the middle of the 64: blocks that the pumping took from the top or gave back to it meanwhile
    // move where the worker found the top by a few MB.
    constexpr std::size_t kChecked = std::size_t(16) << 20, kCheckedFrom = std::size_t(24) << 20;
    std::vector<unsigned char> resident(kChecked / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(from + kCheckedFrom), kChecked, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; }),
              0)
        << "pages of the top left unbacked";
#endif
}

// Blocks that come one at a time, each after the last has ended and its thread gone idle, keep to
// one pool thread, whose core still holds what the last block read; blocks that come together still
// spread over the pool.
TEST(Dispatch, TheThreadThatWentIdleLastTakesTheNextBlock) {
    // The threads that ran twelve blocks, one at a time, with a pause after each for its thread to be
    // back among the idle ones; answers how often the thread changed.
    auto switchesInARow = [] {
        std::vector<std::thread::id> threads;
        for (int i = 0; i < 12; ++i) {
            std::atomic<bool> done{false};
            std::thread::id ran;
            globalQueue(i % 2 ? Priority::high : Priority::normal).async([&] {
                ran = std::this_thread::get_id();
                done = true;
            });
            if (!runUntil([&] { return done.load(); }))
                return -1;
            threads.push_back(ran);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        int switches = 0;
        for (size_t i = 1; i < threads.size(); ++i)
            switches += threads[i] != threads[i - 1];
        return switches;
    };
    // A block left over by an earlier test may take a thread once in between, and on a busy machine a
    // thread may not be idle again within the pause: a few tries, of which one must keep to one thread
    // (a switch at most). Taking turns through the pool switches every time, in every try.
    int fewest = -1;
    for (int attempt = 0; attempt < 3 && (fewest < 0 || fewest > 1); ++attempt) {
        const int switches = switchesInARow();
        ASSERT_GE(switches, 0) << "a block did not run";
        fewest = fewest < 0 ? switches : std::min(fewest, switches);
    }
    EXPECT_LE(fewest, 1);

    std::mutex mutex;
    std::set<std::thread::id> together;
    std::atomic<std::size_t> waiting{0}, ended{0};
    const std::size_t count = threadCount();
    for (std::size_t i = 0; i < count; ++i)
        globalQueue().async([&] {
            {
                std::lock_guard lock(mutex);
                together.insert(std::this_thread::get_id());
            }
            // Each block holds its thread until all have started.
            ++waiting;
            while (waiting.load() < count)
                std::this_thread::yield();
            ++ended;
        });
    // Every block is past its last read of this frame's variables before they go.
    ASSERT_TRUE(runUntil([&] { return ended.load() == count; }, 20));
    EXPECT_EQ(together.size(), count);
}

TEST(Dispatch, MainQueueWakeupIsCalledFromPostingThreads) {
    std::atomic<int> wakeups{0};
    setMainQueueWakeup([&] { wakeups.fetch_add(1); });
    std::thread([] { mainQueue().async([] {}); }).join();
    setMainQueueWakeup(nullptr);
    EXPECT_GE(wakeups.load(), 1);
    drainMainQueue();
}

TEST(OperationQueue, CancelledOperationsDoNotRunAndConcurrencyIsCapped) {
    OperationQueue queue(2);
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::vector<std::shared_ptr<Operation>> ops;
    ops.reserve(6);
    for (int i = 0; i < 6; ++i)
        ops.push_back(queue.addOperationWithBlock([&] {
            int now = running.fetch_add(1) + 1;
            int seen = maxRunning.load();
            while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
            }
            while (!release.load())
                std::this_thread::yield();
            running.fetch_sub(1);
            ran.fetch_add(1);
        }));
    // Two run; the four that wait are cancelled and never start.
    while (running.load() < 2)
        std::this_thread::yield();
    queue.cancelAllOperations();
    release = true;
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(maxRunning.load(), 2);
    EXPECT_EQ(queue.operationCount(), 0u);
    for (auto& op : ops)
        EXPECT_TRUE(op->isFinished());
}

TEST(OperationQueue, RunningOperationSeesItsCancellation) {
    struct Loop : Operation {
        std::atomic<bool> started{false};
        std::atomic<bool> sawCancel{false};
        void main() override {
            started = true;
            while (!isCancelled())
                std::this_thread::yield();
            sawCancel = true;
        }
    };
    OperationQueue queue(1);
    auto op = std::make_shared<Loop>();
    std::atomic<bool> completed{false};
    op->setCompletionBlock([&] { completed = true; });
    queue.addOperation(op);
    while (!op->started.load())
        std::this_thread::yield();
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(op->sawCancel.load());
    EXPECT_TRUE(completed.load());
}

TEST(OperationQueue, RunsOnThreadsOfItsOwnWhileTheGlobalQueuesAreFull) {
    // Every global thread waits for the operation: an operation queued on those threads could never run.
    const size_t threads = threadCount();
    std::atomic<bool> operationRan{false};
    std::atomic<size_t> busy{0}, done{0};
    for (size_t i = 0; i < threads; ++i)
        globalQueue().async([&] {
            ++busy;
            while (!operationRan.load())
                std::this_thread::yield();
            ++done;
        });
    while (busy.load() < threads)
        std::this_thread::yield();
    OperationQueue queue;
    queue.addOperationWithBlock([&] { operationRan = true; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(operationRan.load());
    while (done.load() < threads)
        std::this_thread::yield();
}

// A block that throws fails alone, wherever it runs: what it threw is logged, and its queue (or timer,
// or operation queue) goes on with what comes next. A hop to the main queue that throws fails the task
// that waited for it, which the worker's queue then logs; a parallel loop finishes every index and
// throws to its caller.
TEST(Dispatch, AThrowingBlockFailsAloneWithALoggedMessage) {
    auto serial = makeSerialQueue("serial-for-throwing");
    OperationQueue operations(2);
    struct Case {
        const char* name;
        // Posts a block that throws `what`, then one that sets `after` where the first ran.
        std::function<void(const std::string& what, std::atomic<bool>& after)> post;
    };
    const Case cases[] = {
        {"global queue",
         [](const std::string& what, std::atomic<bool>& after) {
             globalQueue().async([what] { throw std::runtime_error(what); });
             globalQueue().async([&after] { after = true; });
         }},
        {"serial queue",
         [&](const std::string& what, std::atomic<bool>& after) {
             serial->async([what] { throw std::runtime_error(what); });
             serial->async([&after] { after = true; });
         }},
        {"main queue",
         [](const std::string& what, std::atomic<bool>& after) {
             mainQueue().async([what] { throw std::runtime_error(what); });
             mainQueue().async([&after] { after = true; });
         }},
        {"main queue, delayed",
         [](const std::string& what, std::atomic<bool>& after) {
             dispatch::after(0, mainQueue(), [what] { throw std::logic_error(what); });
             dispatch::after(0.001, mainQueue(), [&after] { after = true; });
         }},
        {"worker queue, delayed",
         [](const std::string& what, std::atomic<bool>& after) {
             dispatch::after(0, globalQueue(), [what] { throw std::runtime_error(what); });
             dispatch::after(0.001, globalQueue(), [&after] { after = true; });
         }},
        {"hop to the main queue",
         [](const std::string& what, std::atomic<bool>& after) {
             globalQueue().async([what, &after] {
                 try {
                     mainQueue().sync([what] { throw std::runtime_error(what); });
                 } catch (const std::runtime_error&) {
                     after = true; // the waiting worker gets what the hop threw
                     throw;
                 }
             });
         }},
        {"operation queue",
         [&](const std::string& what, std::atomic<bool>& after) {
             operations.addOperationWithBlock([what] { throw std::runtime_error(what); });
             operations.addOperationWithBlock([&after] { after = true; });
         }},
        {"something that is not an exception",
         [](const std::string&, std::atomic<bool>& after) {
             globalQueue().async([] { throw 42; });
             globalQueue().async([&after] { after = true; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::LogCapture log;
        const std::string what = std::string("thrown on purpose: ") + c.name;
        std::atomic<bool> after{false};
        c.post(what, after);
        ASSERT_TRUE(runUntil([&] { return after.load(); }));
        const std::string expected = c.name == std::string("something that is not an exception")
                                         ? "failed with an exception of an unknown type"
                                         : what;
        EXPECT_TRUE(runUntil([&] { return log.contains(expected); }, 5)) << "nothing logged";
    }

    // A timer whose tick throws keeps its cadence.
    ManualClock clock(0);
    setClock(&clock);
    int ticks = 0;
    {
        foundation::LogCapture log;
        TimerSource timer(mainQueue(), 1, [&] {
            if (++ticks == 1)
                throw std::runtime_error("the first tick fails");
        });
        timer.resume();
        for (int i = 0; i < 3; ++i) {
            clock.advance(1);
            drainMainQueue();
        }
        timer.cancel();
        EXPECT_EQ(ticks, 3);
        EXPECT_TRUE(log.contains("the first tick fails"));
    }
    setClock(nullptr);

    // A parallel loop runs every index and then throws the first failure to its caller.
    std::atomic<int> ran{0};
    EXPECT_THROW(apply(1000,
                       [&](std::size_t i) {
                           ++ran;
                           if (i % 100 == 7)
                               throw std::runtime_error("index failed");
                       }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 1000);
}
