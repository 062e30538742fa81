// The autocomplete fetch: asynchronous and synchronous data sources, cancellation while waiting.
#include "controls/MLPAutoCompleteFetchOperation.h"
#include "controls/MLPAutoCompleteTextField.h"
#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Each delivered result is appended in arrival order; the tests read this list only after runUntil
// or finish() has run the main queue.
struct Recorder : MLPAutoCompleteFetchOperationDelegate {
    std::vector<AutoCompleteFetchResult> results;
    void autoCompleteTermsDidFetch(const AutoCompleteFetchResult& result) override {
        results.push_back(result);
    }
};

// Each suggestion becomes its autocomplete string, and "(none)" stands in where
// autoCompleteStringOf gives no value, so entries without text still show up in a comparison.
std::vector<std::string> texts(const AutoCompleteSuggestions& list) {
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(autoCompleteStringOf(s).value_or("(none)"));
    return out;
}

// Answers through the handler from a thread of its own, or keeps the handler for the test to call.
struct HandlerSource : MLPAutoCompleteTextFieldDataSource {
    // When true, each call answers from a detached thread of its own; when false, the handler is
    // stored in kept for the test to call later.
    bool answerAtOnce = true;
    // Atomic because the fetch operation sets it on a queue thread while the test thread polls it
    // in runUntil.
    std::atomic<bool> asked{false};
    // Guards kept between the call that stores it on the queue thread and the test's later call.
    std::mutex mutex;
    CompletionHandler kept;
    bool autoCompleteTextFieldPossibleCompletionsForStringCompletionHandler(
        MLPAutoCompleteTextField&, const std::string& string, CompletionHandler handler) override {
        asked = true;
        if (!answerAtOnce) {
            std::lock_guard lock(mutex);
            kept = std::move(handler);
            return true;
        }
        // The handler is captured by copy, so the answer arrives from a thread that belongs to
        // neither the queue nor the test; asked with "ab", it gives {"ab1", "ab2"}.
        std::thread([handler, string] {
            handler(AutoCompleteSuggestions{string + "1", string + "2"});
        }).detach();
        return true;
    }
    // Never used while the handler form exists.
    bool
    autoCompleteTextFieldPossibleCompletionsForString(MLPAutoCompleteTextField&, const std::string&,
                                                      std::optional<AutoCompleteSuggestions>& out) override {
        // The first test expects "ab1" and "ab2", not this marker, which shows that the handler
        // form is preferred when both exist.
        out = AutoCompleteSuggestions{std::string("synchronous")};
        return true;
    }
};

struct SyncSource : MLPAutoCompleteTextFieldDataSource {
    std::optional<AutoCompleteSuggestions> answer;
    // While set, the call spins on the fetch queue's thread, so a test can cancel the operation
    // while the source is still inside it.
    std::atomic<bool> block{false};
    std::atomic<bool> asked{false};
    bool
    autoCompleteTextFieldPossibleCompletionsForString(MLPAutoCompleteTextField&, const std::string&,
                                                      std::optional<AutoCompleteSuggestions>& out) override {
        asked = true;
        while (block)
            std::this_thread::yield();
        // The answer can be nullopt; the third test expects that to arrive as a result with empty
        // terms, not as no result.
        out = answer;
        return true;
    }
};

struct Fixture : ::testing::Test {
    std::shared_ptr<MLPAutoCompleteTextField> field = ui::View::make<MLPAutoCompleteTextField>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    dispatch::OperationQueue queue;

    std::shared_ptr<MLPAutoCompleteFetchOperation>
    fetch(const std::weak_ptr<MLPAutoCompleteTextFieldDataSource>& source) {
        auto op = std::make_shared<MLPAutoCompleteFetchOperation>(recorder, source, field);
        queue.addOperation(op);
        return op;
    }
    // The queue is waited on first and the main queue drained after it, so any result the
    // operations posted reaches the recorder before the checks run.
    void finish() {
        queue.waitUntilAllOperationsAreFinished();
        dispatch::drainMainQueue();
    }
};

using AutoCompleteFetch = Fixture;

TEST_F(AutoCompleteFetch, AHandlerAnsweringFromAnotherThreadIsDelivered) {
    field->setText("ab");
    auto source = std::make_shared<HandlerSource>();
    auto op = fetch(source);
    // Read right after queueing, before any answer arrives, it already holds the field's text.
    EXPECT_EQ(op->incompleteString(), "ab");
    ASSERT_TRUE(dispatch::runUntil([&] { return !recorder->results.empty(); }));
    finish();
    ASSERT_EQ(recorder->results.size(), 1u);
    EXPECT_EQ(texts(recorder->results[0].terms), (std::vector<std::string>{"ab1", "ab2"}));
    // fetchInputString records the string the source was asked about, alongside the terms it
    // answered.
    EXPECT_EQ(recorder->results[0].fetchInputString, "ab");
}

TEST_F(AutoCompleteFetch, CancellingDuringTheWaitEndsItWithoutDelivery) {
    auto source = std::make_shared<HandlerSource>();
    source->answerAtOnce = false;
    auto op = fetch(source);
    // Waiting until the source holds the handler means the cancel lands while the operation is
    // still waiting for an answer.
    ASSERT_TRUE(dispatch::runUntil([&] { return source->asked.load(); }));
    EXPECT_FALSE(op->isFinished());
    op->cancel();
    // The wait ends on the cancellation itself, with no answer ever given.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(op->isFinished());
    // A late answer finds the operation cancelled (or gone) and delivers nothing.
    {
        std::lock_guard lock(source->mutex);
        // The answer comes only after the operation has finished, and the final check expects it
        // to be ignored.
        source->kept(AutoCompleteSuggestions{std::string("late")});
    }
    // The test's own reference is dropped before the drain, which covers the case where the
    // operation is gone when the late answer arrives.
    op.reset();
    finish();
    EXPECT_TRUE(recorder->results.empty());
}

// Both fetches use one source: the first answers a list, the second nullopt, and each yields
// exactly one result.
TEST_F(AutoCompleteFetch, ASynchronousSourceAnswersAndNothingCountsAsEmpty) {
    field->setText("x");
    auto source = std::make_shared<SyncSource>();
    source->answer = AutoCompleteSuggestions{std::string("xa"), std::string("xb")};
    fetch(source);
    finish();
    source->answer.reset();
    fetch(source);
    finish();
    ASSERT_EQ(recorder->results.size(), 2u);
    EXPECT_EQ(texts(recorder->results[0].terms), (std::vector<std::string>{"xa", "xb"}));
    EXPECT_TRUE(recorder->results[1].terms.empty());
}

TEST_F(AutoCompleteFetch, ASynchronousAnswerAfterCancellationIsDropped) {
    auto source = std::make_shared<SyncSource>();
    source->answer = AutoCompleteSuggestions{std::string("late")};
    source->block = true;
    // block keeps the source inside its call, so the cancel below comes before the answer is
    // returned.
    auto op = fetch(source);
    ASSERT_TRUE(dispatch::runUntil([&] { return source->asked.load(); }));
    op->cancel();
    source->block = false;
    finish();
    EXPECT_TRUE(recorder->results.empty());
}

TEST_F(AutoCompleteFetch, WithoutASourceItEndsWithNoResult) {
    // Silent implements neither form of the question; together with the empty weak pointer,
    // neither fetch may deliver anything.
    struct Silent : MLPAutoCompleteTextFieldDataSource {};
    auto silent = std::make_shared<Silent>();
    fetch(silent);
    fetch(std::weak_ptr<MLPAutoCompleteTextFieldDataSource>());
    finish();
    EXPECT_TRUE(recorder->results.empty());
}

} // namespace
