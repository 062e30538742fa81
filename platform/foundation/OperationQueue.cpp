// Operation queue over worker threads of its own.
#include "OperationQueue.h"

#include "Log.h"

#include <algorithm>
#include <exception>
#include <string>

namespace dispatch {

namespace {

// An operation (or its completion) that throws has failed; the queue and its other operations go on.
void runGuarded(const std::function<void()>& work, const char* what) noexcept {
    // Runs shared Operations on worker threads that the queue starts itself, at most
    // maxConcurrent_ at a time. addOperation appends to waiting_, and startMore spawns workers as
    // needed. Each worker waits on work_, moves the front operation into running_, runs it and its
    // completion without the lock, then removes it. When both lists empty, a worker signals idle_,
    // which waitUntilAllOperationsAreFinished waits on. Every list and counter is shared under
    // mutex_.
    try {
        work();
    } catch (const std::exception& e) {
        foundation::log(std::string(what) + " failed: " + e.what());
    } catch (...) {
        foundation::log(std::string(what) + " failed with an exception of an unknown type");
    }
}

} // namespace

OperationQueue::OperationQueue(int maxConcurrent) : maxConcurrent_(maxConcurrent < 1 ? 1 : maxConcurrent) {}

// Cancelling first lets waiting operations pass through the workers without running main, so the
// wait can finish. Only then are the workers told to stop and joined.
OperationQueue::~OperationQueue() {
    cancelAllOperations();
    waitUntilAllOperationsAreFinished();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(operation));
    startMore();
}

std::shared_ptr<Operation> OperationQueue::addOperationWithBlock(Block block) {
    auto op = std::make_shared<BlockOperation>(std::move(block));
    addOperation(op);
    return op;
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(mutex_);
    for (auto& op : waiting_)
        op->cancel();
    for (auto& op : running_)
        op->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return waiting_.empty() && running_.empty(); });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size() + running_.size();
}

void OperationQueue::setMaxConcurrentOperationCount(int n) {
    std::lock_guard lock(mutex_);
    maxConcurrent_ = n < 1 ? 1 : n;
    startMore();
}

void OperationQueue::startMore() {
    // A worker for each operation that may start now and finds no idle worker, within the cap.
    const size_t startable =
        std::min(waiting_.size(), size_t(std::max(0, maxConcurrent_ - int(running_.size()))));
    // waitingWorkers_ counts workers free to take an operation. With a cap of 4, one running, five
    // waiting, one free worker and two workers in all, startable is 3. Two more workers are
    // spawned, ending with three free and four in all.
    while (size_t(waitingWorkers_) < startable && workers_.size() < size_t(maxConcurrent_)) {
        workers_.emplace_back([this] { work(); });
        ++waitingWorkers_;
    }
    work_.notify_all();
}

void OperationQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock,
                   [&] { return stopping_ || (!waiting_.empty() && int(running_.size()) < maxConcurrent_); });
        if (stopping_)
            return;
        // This worker is now busy. It becomes free again once its operation and completion are
        // done.
        --waitingWorkers_;
        auto op = std::move(waiting_.front());
        waiting_.pop_front();
        running_.push_back(op);
        lock.unlock();
        if (!op->isCancelled())
            runGuarded([&] { op->main(); }, "An operation");
        // The operation is marked finished before its completion runs, and also when it was
        // cancelled and main was skipped.
        op->finished_.store(true);
        if (op->completion_)
            runGuarded(op->completion_, "An operation's completion");
        lock.lock();
        std::erase(running_, op);
        ++waitingWorkers_;
        // When the queue drains, the idle waiters are woken. Otherwise other workers are woken,
        // since a freed slot may let another operation start.
        if (waiting_.empty() && running_.empty())
            idle_.notify_all();
        else
            work_.notify_all();
    }
}

} // namespace dispatch
