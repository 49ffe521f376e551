/*
 * Exercises posting to the main loop, hops between it and worker threads, and completers that hand
 * a result to waiting coroutines. Posted work stays queued until pumpUntil or runUntilComplete
 * turns the loop, so a test queues its work, pumps, and then checks what was recorded. The
 * callbacks refer to locals of the test, so it has to pump until they have run before those locals
 * go.
 */
#include "core/async/main_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "async_test_support.h"
#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "core/async/worker_pool.h"

namespace kestrova {
namespace {

TEST(MainLoopTest, PostsRunInOrderEvenFromTheMainThread) {
    std::vector<int> order;
    // The coroutine reaches its captures through this lambda object, so the lambda needs a name
    // and must outlive the suspended coroutine.
    auto resumer = [&]() -> Task<void> {
        co_await onMain();
        order.push_back(2);
    };
    runOnMain([&] { order.push_back(1); });
    spawn(resumer());  // runs up to its co_await, which queues behind the first post
    runOnMain([&] { order.push_back(3); });
    order.push_back(0);  // posting never runs anything inline
    ASSERT_TRUE(testing::pumpUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(MainLoopTest, PostsFromAWorkerKeepTheirOrder) {
    std::vector<int> seen;
    std::jthread producer([&] {
        for (int i = 0; i < 1000; ++i) {
            runOnMain([&seen, i] { seen.push_back(i); });
        }
    });
    // Joining before the pump means that all 1000 callbacks are queued by now, and `seen` is then
    // filled while this thread turns the loop.
    producer.join();
    ASSERT_TRUE(testing::pumpUntil([&] { return seen.size() == 1000; }));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(seen[i], i);
    }
}

TEST(MainLoopTest, WorkerHopsAndTheWayBack) {
    auto hop = []() -> Task<std::string> {
        co_await onWorker();
        // Taken between the two hops, while still on the worker. From here on the bool hides the
        // function onWorker(), so the hop has to come first.
        const bool onWorker = isWorkerThread() && !isMainThread();
        co_await onMain();
        co_return std::string(onWorker ? "worker" : "wrong") +
            (isMainThread() ? "+main" : "+wrong");
    };
    EXPECT_EQ(runUntilComplete(hop()), "worker+main");

    auto computed = []() -> Task<bool> {
        // The job gives 41 only on a worker; anywhere else it gives 0, and 0 + 1 fails the check
        // against 42.
        const int value = co_await runOnWorker([] { return isWorkerThread() ? 41 : 0; });
        co_return value + 1 == 42 && isMainThread();
    };
    EXPECT_TRUE(runUntilComplete(computed()));
}

TEST(MainLoopTest, WorkerExceptionsComeBackOnTheMainThread) {
    auto failing = []() -> Task<std::string> {
        try {
            // The return type is spelled out because a body that only throws would deduce void;
            // the void case is covered by runOnWorker below.
            co_await compute([]() -> int { throw std::invalid_argument("bad input"); });
        } catch (const std::invalid_argument& e) {
            co_return std::string(e.what()) + (isMainThread() ? " on main" : " elsewhere");
        }
        co_return "no error";
    };
    EXPECT_EQ(runUntilComplete(failing()), "bad input on main");
    EXPECT_THROW(runUntilComplete(runOnWorker([] { throw std::runtime_error("void job"); })),
                 std::runtime_error);
}

TEST(MainLoopTest, PostedCallbackFailureIsReportedAndTheLoopGoesOn) {
    testing::UncaughtErrors errors;
    bool after = false;
    runOnMain([] { throw std::runtime_error("callback failed"); });
    // Queued behind the throwing callback, so once `after` is true the failure has already been
    // dealt with and the loop has outlived it.
    runOnMain([&] { after = true; });
    ASSERT_TRUE(testing::pumpUntil([&] { return after; }));
    ASSERT_EQ(errors.entries().size(), 1u);
    EXPECT_EQ(errors.entries()[0].context, "main-loop callback");
}

TEST(MainLoopTest, CompleterWakesEveryWaiterOnTheMainLoop) {
    Completer<int> completer;
    std::vector<int> results;
    auto waiter = [&](int offset) -> Task<void> {
        const int value = co_await completer.future();
        results.push_back(value + offset);
    };
    spawn(waiter(0));
    spawn(waiter(100));
    // The temporary thread is joined within this statement, so the completion comes from another
    // thread yet is finished before the next line.
    std::jthread([&] { completer.complete(5); }).join();
    // A completer takes one result. The refused 6 must not replace the 5, as the waiters' 5 and
    // 105 show.
    EXPECT_THROW(completer.complete(6), std::logic_error);
    ASSERT_TRUE(testing::pumpUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<int>{5, 105}));
    EXPECT_EQ(runUntilComplete(completer.future()), 5);  // already completed

    Completer<void> failed;
    failed.completeError(std::make_exception_ptr(std::runtime_error("save failed")));
    EXPECT_THROW(runUntilComplete(failed.future()), std::runtime_error);
}

// A completer's single waiter takes the value itself: a long note's saved row came back as a copy
// of its megabytes, made on the main thread.
TEST(MainLoopTest, ACompletersSoleWaiterGetsTheValueMovedNotCopied) {
    // Copy construction bumps the test's counter through the pointer; moves and both assignments
    // are defaulted and leave it alone.
    struct Counted {
        int* copies;
        explicit Counted(int* c) : copies(c) {}
        Counted(const Counted& other) : copies(other.copies) { ++*copies; }
        Counted(Counted&&) noexcept = default;
        Counted& operator=(const Counted&) = default;
        Counted& operator=(Counted&&) noexcept = default;
    };
    int copies = 0;
    Completer<Counted> completer;
    auto taking = completer.soleFuture();
    completer.complete(Counted(&copies));
    (void)runUntilComplete(std::move(taking));
    EXPECT_EQ(copies, 0);

    // Here the completer has failed before soleFuture() is called, the reverse of the order above.
    Completer<int> failed;
    failed.completeError(std::make_exception_ptr(std::runtime_error("save failed")));
    EXPECT_THROW(runUntilComplete(failed.soleFuture()), std::runtime_error);
}

TEST(MainLoopTest, NestedRunUntilCompleteInsideAPostedCallback) {
    // A modal wait inside a callback must still let the posts behind it run.
    int inner = 0;
    bool outerDone = false;
    runOnMain([&] {
        auto nested = [&]() -> Task<int> {
            co_await onMain();
            co_return 9;
        };
        inner = runUntilComplete(nested());
        // Reached only after the inner wait has returned, so a true `outerDone` also means that
        // `inner` is set.
        outerDone = true;
    });
    ASSERT_TRUE(testing::pumpUntil([&] { return outerDone; }));
    EXPECT_EQ(inner, 9);
}

// A source that is ready on every turn (here an idle that never ends) cannot hold a pump, as
// the one at shutdown, forever; what is ready beside it still runs.
TEST(MainLoopTest, APumpEndsBesideASourceThatIsAlwaysReady) {
    int spins = 0;
    GSource* spinning = g_idle_source_new();
    g_source_set_callback(
        spinning,
        [](gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return G_SOURCE_CONTINUE;
        },
        &spins, nullptr);
    g_source_attach(spinning, mainContext());
    bool posted = false;
    runOnMain([&] { posted = true; });
    pumpMainLoop();  // gives up after two seconds of it
    // Attaching took a reference of its own, so the source is first removed from the context and
    // then the reference from g_idle_source_new is dropped. It must be removed before `spins`
    // goes, as its callback writes there.
    g_source_destroy(spinning);
    g_source_unref(spinning);
    EXPECT_TRUE(posted);
    EXPECT_GT(spins, 1);
}

}  // namespace
}  // namespace kestrova
