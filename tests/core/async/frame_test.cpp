/*
 * Checks how callbacks and coroutines wait for a frame, and how a lifetime token ends waits once
 * its guard is gone. Both tests queue work and then turn the main loop with pumpUntil. The frame
 * scheduler is shared by the whole process, so a test that installs one must not leave it behind.
 */
#include "core/async/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "async_test_support.h"
#include "core/async/lifetime_guard.h"
#include "core/async/run_until_complete.h"
#include "core/async/task.h"
#include "core/async/timer.h"

namespace kestrova {
namespace {

TEST(FrameTest, DefaultRunsAfterPendingWorkAndAnInstalledSchedulerTakesOver) {
    std::vector<int> order;
    afterFrame([&] { order.push_back(2); });
    runOnMain([&] { order.push_back(1); });
    ASSERT_TRUE(testing::pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2})) << "after-frame work yields to normal work";

    std::vector<UniqueFunction<void()>> frames;
    setFrameScheduler(
        [&](UniqueFunction<void()> callback) { frames.push_back(std::move(callback)); });
    bool resumed = false;
    auto awaitsFrame = [&]() -> Task<void> {
        co_await nextFrame();
        resumed = true;
    };
    spawn(awaitsFrame());
    testing::pumpUntil([] { return false; }, std::chrono::milliseconds(10));
    EXPECT_FALSE(resumed) << "waits for the frame clock, not for idle";
    ASSERT_EQ(frames.size(), 1u);
    frames[0]();
    EXPECT_TRUE(resumed);
    // The installed lambda refers to the local `frames`, so it must not stay installed past this
    // test.
    setFrameScheduler({});
}

TEST(LifetimeGuardTest, TokenSeesTheEndAndItsWaitsStop) {
    auto guard = std::make_unique<LifetimeGuard>();
    const LifetimeToken token = guard->token();
    EXPECT_TRUE(token.isAlive());

    bool cancelled = false;
    auto viewWork = [&](LifetimeToken view) -> Task<void> {
        try {
            co_await delay(std::chrono::seconds(30), view.cancellation());
        } catch (const OperationCancelled&) {
            // The token must already read dead when the wait throws; in the other order
            // `cancelled` stays false and the pump below runs out of time.
            cancelled = !view.isAlive();
        }
    };
    spawn(viewWork(token));
    runOnMain([&] { guard.reset(); });
    ASSERT_TRUE(testing::pumpUntil([&] { return cancelled; }));
    EXPECT_FALSE(token.isAlive());
    EXPECT_FALSE(LifetimeToken().isAlive());
}

}  // namespace
}  // namespace kestrova
