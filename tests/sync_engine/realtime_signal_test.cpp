// Another device's upload reaches this one through the realtime signal: one pass within 750 ms,
// none for this device's own uploads.
#include <chrono>

#include "core/async/timer.h"
#include "features/cloud_sync/engine/sync_realtime_signal.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using RealtimeSignal = SyncEngineTest;

// Real time, stretched in slow builds so a pass between two signals still fits the window.
Task<void> pause(std::chrono::milliseconds duration) {
    auto waiting = delay(duration * kSlowdown);
    co_await std::move(waiting);
}

TEST_F(RealtimeSignal, AnotherDevicesUploadStartsOnePassWithinTheWindow) {
    auto a = addDevice();
    auto b = addDevice();
    std::shared_ptr<db::AppDatabase> bDatabase = b->database;
    int triggers = 0;
    std::vector<std::chrono::steady_clock::time_point> at;
    SyncRealtimeSignalService signal(
        b->client->realtime(), [bDatabase] { return db::getDeviceId(*bDatabase); },
        [&] {
            ++triggers;
            at.push_back(std::chrono::steady_clock::now());
        },
        std::chrono::milliseconds(750) * kSlowdown);
    const std::string user = b->client->auth().currentSession()->user.id;
    signal.subscribe(user);
    signal.subscribe(user);  // the same user keeps the one channel
    wait(pause(std::chrono::milliseconds(300)));
    ASSERT_EQ(triggers, 1);  // joining triggers once at once

    // b's own upload: heard, ignored.
    b->createNote("from b");
    ASSERT_TRUE(isSuccess(b->sync()));
    wait(pause(std::chrono::milliseconds(900)));
    EXPECT_EQ(triggers, 1);

    // a's two uploads in a burst: one trigger, 750 ms after the first signal.
    a->createNote("from a");
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(isSuccess(a->sync()));
    a->createNote("again from a");
    ASSERT_TRUE(isSuccess(a->sync()));
    wait(pause(std::chrono::milliseconds(1200)));
    ASSERT_EQ(triggers, 2);
    const auto waited = at.back() - sent;
    EXPECT_GE(waited, std::chrono::milliseconds(700) * kSlowdown);
    EXPECT_LE(waited, std::chrono::milliseconds(1100) * kSlowdown);
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts"), 3);

    // Stopped: a pending burst does not fire.
    a->createNote("after stop");
    ASSERT_TRUE(isSuccess(a->sync()));
    signal.stop();
    wait(pause(std::chrono::milliseconds(900)));
    EXPECT_EQ(triggers, 2);
}

// The server ends the account's channel as it deletes the account (from another device): the
// service says so once, and nothing else is triggered by it.
TEST_F(RealtimeSignal, AChannelTheServerEndsIsTold) {
    auto b = addDevice();
    std::shared_ptr<db::AppDatabase> bDatabase = b->database;
    int triggers = 0;
    int ends = 0;
    SyncRealtimeSignalService signal(
        b->client->realtime(), [bDatabase] { return db::getDeviceId(*bDatabase); },
        [&] { ++triggers; }, std::chrono::milliseconds(750) * kSlowdown);
    signal.setEndTrigger([&] { ++ends; });
    signal.subscribe(b->client->auth().currentSession()->user.id);
    for (int i = 0; i < 100 * kSlowdown && triggers == 0; ++i) {
        wait(pause(std::chrono::milliseconds(20)));
    }
    ASSERT_EQ(triggers, 1);
    EXPECT_EQ(ends, 0);
    server->deleteAccountOf(email);
    for (int i = 0; i < 100 * kSlowdown && ends == 0; ++i) {
        wait(pause(std::chrono::milliseconds(20)));
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(triggers, 1);
    signal.stop();
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
