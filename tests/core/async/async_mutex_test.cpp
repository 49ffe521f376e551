#include "core/async/async_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "async_test_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"

namespace kestrova {
namespace {

using testing::pumpUntil;

// Takes the turn, notes it, holds it until `gate` opens, notes the end and lets go.
Task<void> holdUntil(AsyncMutex* mutex, Completer<> gate, std::vector<std::string>* log,
                     std::string name) {
    auto taking = mutex->lock();
    AsyncMutex::Lock turn = co_await std::move(taking);
    log->push_back(name + " starts");
    auto waiting = gate.future();
    co_await std::move(waiting);
    log->push_back(name + " ends");
}

TEST(AsyncMutexTest, TurnsGoInArrivalOrderEachOnceTheOneBeforeLetsGo) {
    AsyncMutex mutex;
    std::vector<std::string> log;
    Completer<> first, second, third;
    spawn(holdUntil(&mutex, first, &log, "first"));
    spawn(holdUntil(&mutex, second, &log, "second"));
    spawn(holdUntil(&mutex, third, &log, "third"));
    ASSERT_TRUE(pumpUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"first starts"});

    // A later holder's own wait ending first changes nothing: its turn has not come.
    third.complete();
    first.complete();
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log.back(), "second starts");
    second.complete();
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 6; }));
    EXPECT_EQ(log, (std::vector<std::string>{"first starts", "first ends", "second starts",
                                             "second ends", "third starts", "third ends"}));
    // Free again: the next turn is handed out at once.
    EXPECT_TRUE(runUntilComplete(mutex.lock()).holds());
}

Task<void> failsHolding(AsyncMutex* mutex) {
    auto taking = mutex->lock();
    AsyncMutex::Lock turn = co_await std::move(taking);
    AsyncMutex::Lock moved = std::move(turn);  // the moved-from lock lets go of nothing
    EXPECT_FALSE(turn.holds());
    throw std::runtime_error("gave up");
}

Task<bool> tookTurnAfterFailure(AsyncMutex* mutex) {
    try {
        co_await failsHolding(mutex);
    } catch (const std::runtime_error&) {
    }
    auto taking = mutex->lock();
    AsyncMutex::Lock turn = co_await std::move(taking);
    co_return turn.holds();
}

TEST(AsyncMutexTest, AHolderThatFailsLetsGoOnceAndTheNextGoesOn) {
    AsyncMutex mutex;
    EXPECT_TRUE(runUntilComplete(tookTurnAfterFailure(&mutex)));
    AsyncMutex::Lock turn = runUntilComplete(mutex.lock());
    turn.release();
    EXPECT_FALSE(turn.holds());
    EXPECT_TRUE(runUntilComplete(mutex.lock()).holds());
}

}  // namespace
}  // namespace kestrova
