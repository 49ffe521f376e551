/*
 * Exercises timers, delays that a token can cut short, and the cancellation source behind such
 * tokens. Timer callbacks run from the main loop, so the tests pump until a count is reached and
 * then a little longer to show that nothing more fires. Cancelling needs no turn of the loop and
 * may happen on another thread, so unregistering a callback has to wait for one that is still
 * running.
 */
#include "core/async/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "async_test_support.h"
#include "core/async/cancellation.h"
#include "core/async/run_until_complete.h"
#include "core/async/task.h"

namespace kestrova {
namespace {

using std::chrono::milliseconds;

TEST(TimerTest, OneShotFiresOnceAndCancelStopsIt) {
    int fired = 0;
    Timer timer = Timer::oneShot(milliseconds(1), [&] { ++fired; });
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(testing::pumpUntil([&] { return fired == 1; }));
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.tick(), 1);

    int cancelled = 0;
    {
        // Never cancelled by hand: its destruction at the end of the block must stop it. The loop
        // does not turn inside the block, so neither timer can fire before that.
        Timer dropped = Timer::oneShot(milliseconds(1), [&] { ++cancelled; });
        Timer stopped = Timer::oneShot(milliseconds(1), [&] { ++cancelled; });
        stopped.cancel();
        EXPECT_FALSE(stopped.isActive());
    }
    testing::pumpUntil([] { return false; }, milliseconds(20));
    EXPECT_EQ(cancelled, 0);
}

TEST(TimerTest, PeriodicTimerCancelledFromItsOwnCallback) {
    int ticks = 0;
    Timer timer;
    timer = Timer::periodic(milliseconds(1), [&] {
        if (++ticks == 3) {
            timer.cancel();
        }
    });
    ASSERT_TRUE(testing::pumpUntil([&] { return ticks == 3; }));
    testing::pumpUntil([] { return false; }, milliseconds(20));
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isActive());

    // Dropping the last owner from inside the callback is just as safe.
    std::optional<Timer> owner;
    int runs = 0;
    owner = Timer::periodic(milliseconds(1), [&] {
        ++runs;
        // Destroys the Timer while its own callback is still running. `owner` is a local of the
        // test, so only the Timer inside it goes.
        owner.reset();
    });
    ASSERT_TRUE(testing::pumpUntil([&] { return runs == 1; }));
    testing::pumpUntil([] { return false; }, milliseconds(20));
    EXPECT_EQ(runs, 1);
}

TEST(TimerTest, FailingPeriodicCallbackIsReportedAndKeepsTicking) {
    testing::UncaughtErrors errors;
    int ticks = 0;
    Timer timer = Timer::periodic(milliseconds(1), [&] {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    // Every tick throws, so reaching a second one shows that the first failure did not stop the
    // timer.
    ASSERT_TRUE(testing::pumpUntil([&] { return ticks >= 2; }));
    timer.cancel();
    EXPECT_GE(errors.entries().size(), 2u);
    EXPECT_EQ(errors.entries()[0].context, "timer callback");
}

TEST(DelayTest, CompletesOrThrowsOnCancellation) {
    // The token is taken by value so that the coroutine frame owns it during the wait. The {}
    // passed below is a token that can never be cancelled.
    auto waits = [](milliseconds duration, CancellationToken token) -> Task<bool> {
        co_await delay(duration, token);
        co_return true;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(runUntilComplete(waits(milliseconds(20), {})));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(20));

    CancellationSource already;
    already.cancel();
    // No cancel arrives during this wait, so the delay has to notice a token that was cancelled
    // beforehand.
    EXPECT_THROW(runUntilComplete(waits(milliseconds(10'000), already.token())),
                 OperationCancelled);

    // Cancelled from another thread while waiting: wakes well before the delay.
    CancellationSource later;
    // Declared after `later`, so on leaving the test the thread is joined before the source it
    // uses is destroyed.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(milliseconds(20));
        later.cancel();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_THROW(runUntilComplete(waits(milliseconds(10'000), later.token())), OperationCancelled);
    // The bound lies far above the 20 ms cancel and far below the 10 s delay, so a slow machine
    // passes but a delay that runs its course does not.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST(CancellationTest, CallbacksRunOnceAndRegistrationsUnregister) {
    CancellationSource source;
    const CancellationToken token = source.token();
    int first = 0;
    int dropped = 0;
    // The registration must be kept, because destroying it unregisters the callback, as happens to
    // `gone` before the cancel.
    CancellationRegistration keep = token.onCancel([&] { ++first; });
    {
        CancellationRegistration gone = token.onCancel([&] { ++dropped; });
    }
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    source.cancel();
    source.cancel();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_THROW(token.throwIfCancelled(), OperationCancelled);

    int late = 0;
    CancellationRegistration after = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1) << "registering on a cancelled token runs the callback at once";

    EXPECT_FALSE(CancellationToken().canBeCancelled());
    EXPECT_FALSE(CancellationToken().isCancelled());
}

TEST(CancellationTest, UnregisteringWaitsForACallbackRunningElsewhere) {
    CancellationSource source;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    CancellationRegistration registration = source.token().onCancel([&] {
        entered = true;
        std::this_thread::sleep_for(milliseconds(50));
        finished = true;
    });
    std::jthread canceller([&] { source.cancel(); });
    // Makes sure that reset() meets the callback in the middle of its 50 ms sleep; an earlier
    // reset() could simply unregister it and `finished` would stay false.
    while (!entered) {
        std::this_thread::yield();
    }
    registration.reset();
    EXPECT_TRUE(finished) << "what the callback captured may be freed right after reset()";
}

}  // namespace
}  // namespace kestrova
