// The background sync's report on its channel, end to end through the engine's messenger.
#include "app/ui/sync_refresh_channel.h"

#include <gtest/gtest.h>

#include "app/startup/headless_sync.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"

namespace kestrova::app {
namespace {

// Drives the sync entry point with a scripted run and checks what its report sends through a real
// messenger, first with a handler on the channel and then with none. The run has a signed-in user,
// a finished first sync and a stored password, but cloud sync is off, so the expected outcome is
// false.
struct GateClosedRun final : HeadlessSyncRun {
    Task<void> startBackend() override { co_return; }
    bool hasSignedInUser() override { return true; }
    Task<bool> cloudSyncEnabled() override { co_return false; }
    Task<bool> hasCompletedInitialSync() override { co_return true; }
    Task<std::optional<std::string>> storedEncryptionPassword() override { co_return "pw"; }
    Task<HeadlessSyncResult> syncOnce(std::string) override { co_return HeadlessSyncResult{}; }
    bool databaseOpened() override { return false; }
    Task<void> closeDatabase() override { co_return; }
    void logSyncEvent(std::string_view, std::string_view) override {}
};

TEST(SyncRefreshChannel, ReportsFinishedWithTheOutcome) {
    bindMainContext();
    engine::Messenger messenger;
    std::vector<engine::MethodCall> calls;
    messenger.setHandler(kSyncRefreshChannel, [&](const engine::MethodCall& call,
                                                  std::shared_ptr<engine::MethodReply> reply) {
        calls.push_back(call);
        reply->success();
    });
    runUntilComplete(syncRefreshMain([] { return std::make_unique<GateClosedRun>(); },
                                     [&](bool ok) { return reportSyncRefresh(messenger, ok); }));
    // Must stop the test here on a mismatch, since the next lines index calls[0].
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "finished");
    // An unsuccessful run still arrives as "finished"; only the argument tells the outcome, here
    // ok = false sent as {"success": false}.
    EXPECT_EQ(calls[0].arguments, (nlohmann::json{{"success", false}}));
}

TEST(SyncRefreshChannel, NobodyListeningFailsTheReportAndTheEntryPointSwallowsIt) {
    bindMainContext();
    engine::Messenger messenger;
    // Run on its own, the report throws when no handler is set, which proves that the next check
    // has an exception to swallow.
    EXPECT_THROW(runUntilComplete(reportSyncRefresh(messenger, true)), std::runtime_error);
    EXPECT_NO_THROW(runUntilComplete(
        syncRefreshMain([] { return std::make_unique<GateClosedRun>(); },
                        [&](bool ok) { return reportSyncRefresh(messenger, ok); })));
}

}  // namespace
}  // namespace kestrova::app
