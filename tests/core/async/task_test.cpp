/*
 * Exercises the coroutine task type: a task stays idle until it is started, then passes its value
 * or exception to whoever awaits it. Small coroutines are nested or looped, and runUntilComplete
 * drives the outermost one from a plain function. A spawned task has no awaiter, so its failure
 * goes to the uncaught-error handler, which the test replaces with a recorder.
 */
#include "core/async/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "async_test_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"

namespace kestrova {
namespace {

Task<int> failsWith(std::string message) {
    throw std::runtime_error(message);
    // Never reached, but its presence makes this a coroutine; without it the exception would leave
    // the call itself instead of the await.
    co_return 0;
}

Task<int> middle(std::string message) {
    const int value = co_await failsWith(std::move(message));
    co_return value + 1;  // never reached
}

Task<std::string> outer() {
    try {
        co_await middle("deep failure");
    } catch (const std::runtime_error& e) {
        co_return std::string("caught: ") + e.what();
    }
    co_return "not caught";
}

TEST(TaskTest, ExceptionsPropagateThroughNestedTasks) {
    EXPECT_EQ(runUntilComplete(outer()), "caught: deep failure");
    EXPECT_THROW(runUntilComplete(middle("to the top")), std::runtime_error);
}

Task<std::unique_ptr<int>> moveOnly(int value) {
    co_await onMain();
    co_return std::make_unique<int>(value);
}

TEST(TaskTest, MoveOnlyValuesAndLazyStart) {
    bool started = false;
    auto lazy = [&]() -> Task<void> {
        started = true;
        co_return;
    };
    Task<void> task = lazy();
    EXPECT_FALSE(started) << "a task runs only once awaited";
    runUntilComplete(std::move(task));
    EXPECT_TRUE(started);
    EXPECT_EQ(*runUntilComplete(moveOnly(7)), 7);
}

Task<int> leaf(int value) {
    co_return value;
}

Task<long long> longLoop(int count) {
    // For 100,000 rounds the sum is 100,000 * 99,999 / 2 = 4,999,950,000, too large for 32 bits.
    long long sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += co_await leaf(i);
    }
    co_return sum;
}

Task<int> deepNest(int depth) {
    if (depth == 0) {
        co_return 0;
    }
    // Unlike the loop above, this keeps all 100,001 coroutines alive at once when depth 0 is
    // reached. Each adds 1 on the way back, so depth 2 gives 1 + 1 + 0 = 2.
    co_return 1 + co_await deepNest(depth - 1);
}

// Awaits that finish at once must not grow the stack, in any build type.
TEST(TaskTest, LongAwaitChainsRunInConstantStack) {
    EXPECT_EQ(runUntilComplete(longLoop(100'000)), 4'999'950'000LL);
    EXPECT_EQ(runUntilComplete(deepNest(100'000)), 100'000);
}

TEST(TaskTest, SpawnedFailureReachesTheUncaughtErrorHandler) {
    testing::UncaughtErrors errors;
    bool finished = false;
    auto failing = [&]() -> Task<void> {
        co_await onMain();
        // Set before the throw, to tell a task that resumed and failed from one that never
        // resumed.
        finished = true;
        throw std::runtime_error("lost in the background");
    };
    spawn(failing(), "sync refresh");
    ASSERT_TRUE(testing::pumpUntil([&] { return !errors.entries().empty(); }));
    EXPECT_TRUE(finished);
    ASSERT_EQ(errors.entries().size(), 1u);
    EXPECT_EQ(errors.entries()[0].message, "lost in the background");
    EXPECT_EQ(errors.entries()[0].context, "sync refresh");

    leaf(3).detach("value dropped");  // a value-returning task may be detached too
    testing::pumpUntil([] { return false; }, std::chrono::milliseconds(5));
    EXPECT_EQ(errors.entries().size(), 1u);
}

TEST(TaskTest, AwaitingAnEmptyTaskFails) {
    EXPECT_THROW(runUntilComplete(Task<int>()), std::logic_error);
}

}  // namespace
}  // namespace kestrova
