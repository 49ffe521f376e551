// The root's timers on a manual clock: chores, probes, retries, recaps, migration, upkeep.
#include <gtest/gtest.h>

#include "app/root/realtime_coalescer.h"
#include "app/root/server_sequence_query.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "root_test_support.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::app::testing {
namespace {

using Code = cloud_sync::SyncErrorCode;

AutoSyncResult failedWith(Code code) {
    AutoSyncResult r;
    r.kind = AutoSyncResult::Kind::error;
    r.code = code;
    return r;
}

TEST(RootSchedule, ChoresRunTwoSecondsAfterTheFirstFrameWithOneForcedRun) {
    RootHarness h;
    MainAppState& root = h.make();
    h.firstFrame();
    EXPECT_EQ(h.events, std::vector<std::string>{"seedWelcomeNotes"});
    h.timers->advance(1999ms);
    EXPECT_FALSE(root.startupChoresDone());
    EXPECT_EQ(h.sync.watcherStarts, 0);
    h.timers->advance(1ms);
    EXPECT_TRUE(root.startupChoresDone());
    EXPECT_EQ(h.sync.watcherStarts, 1);
    // The forced schedule runs a pass; the unforced one after it finds the probe armed.
    EXPECT_EQ(h.sync.runTimes, std::vector<Ms>{2s});
    EXPECT_TRUE(root.autoSyncProbeArmed());
    EXPECT_EQ(h.subscribedUsers, std::vector<std::string>{"user-1"});
    EXPECT_EQ(h.realtimeWindow, 750ms);
    EXPECT_EQ(root.lastAutoSyncUserId(), "user-1");
}

// A database whose notes cannot be read (damaged) gets none of the root's writes: the welcome
// notes and the chores wait until a load works, and then run once.
TEST(RootSchedule, NothingIsWrittenBeforeTheNotesHaveBeenRead) {
    RootHarness h;
    h.notesReadable = false;
    MainAppState& root = h.make();
    h.firstFrame();
    h.timers->advance(60s);
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(root.startupChoresDone());
    EXPECT_EQ(h.sync.watcherStarts, 0);
    EXPECT_TRUE(h.sync.runTimes.empty());

    h.notesBecomeReadable();
    EXPECT_EQ(h.events, std::vector<std::string>{"seedWelcomeNotes"});
    EXPECT_TRUE(root.startupChoresDone());
    EXPECT_EQ(h.sync.watcherStarts, 1);
}

TEST(RootSchedule, ProbeEveryFiveMinutesRunsAPassOnlyForNewerRemoteRows) {
    RootHarness h;
    h.makeRunning();
    h.timers->advance(300s);  // local 41, remote 41
    EXPECT_EQ(h.sync.fetchExcluding, std::vector<std::string>{"device-a"});
    EXPECT_EQ(h.sync.runTimes.size(), 1U);
    h.sync.remoteSeq = 42;
    h.timers->advance(300s);
    EXPECT_EQ(h.sync.runTimes.back(), 602s);
    EXPECT_EQ(h.sync.fetchExcluding.size(), 2U);

    // No bookkeeping row (or no cursor yet): a full pass without asking the backend.
    h.sync.mark.reset();
    h.timers->advance(300s);
    EXPECT_EQ(h.sync.runTimes.back(), 902s);
    EXPECT_EQ(h.sync.fetchExcluding.size(), 2U);
}

TEST(RootSchedule, GenericFailuresRetryAfter30_60_120ThenEvery300Seconds) {
    RootHarness h;
    h.sync.results.assign(6, failedWith(Code::syncFailed));
    MainAppState& root = h.makeRunning();
    // Probes at 300 s and 600 s find a retry pending and stay quiet.
    h.timers->advance(1000s);
    EXPECT_EQ(h.sync.runTimes, (std::vector<Ms>{2s, 32s, 92s, 212s, 512s, 812s}));
    EXPECT_EQ(h.sync.fetchExcluding.size(), 0U);
    EXPECT_EQ(root.autoSyncRetryCount(), 6);
    // The next retry (at 1112 s) succeeds and resets the ladder.
    h.timers->advance(200s);
    EXPECT_EQ(h.sync.runTimes.back(), 1112s);
    EXPECT_EQ(root.autoSyncRetryCount(), 0);
    EXPECT_FALSE(root.autoSyncRetryPending());

    // Another device's signal while a retry waits: the server answered it, so a pass runs at
    // once instead of at the retry's time. A pass it starts that fails leaves the waiting retry
    // where it was (no reset, no shorter wait), so a failing server is still backed off.
    RootHarness r;
    r.sync.results.assign(4, failedWith(Code::syncFailed));
    MainAppState& again = r.makeRunning();  // fails at 2 s; the retry waits until 32 s
    ASSERT_TRUE(again.autoSyncRetryPending());
    for (const Ms at : {10s, 20s}) {
        r.timers->advance(at - r.timers->now());
        r.realtimeTrigger();
        pumpMainLoop();
        EXPECT_EQ(r.sync.runTimes.back(), at);
        EXPECT_EQ(again.autoSyncRetryCount(), 1);
        EXPECT_TRUE(again.autoSyncRetryPending());
    }
    r.timers->advance(12s);  // the retry at 32 s, failing too: the ladder goes on (60 s)
    EXPECT_EQ(r.sync.runTimes, (std::vector<Ms>{2s, 10s, 20s, 32s}));
    EXPECT_EQ(again.autoSyncRetryCount(), 2);
    r.timers->advance(8s);
    r.realtimeTrigger();  // at 40 s, and this pass gets through
    pumpMainLoop();
    EXPECT_EQ(r.sync.runTimes.back(), 40s);
    EXPECT_FALSE(again.autoSyncRetryPending());
    EXPECT_EQ(again.autoSyncRetryCount(), 0);
    r.timers->advance(200s);  // nothing left over: no retry at 92 s
    EXPECT_EQ(r.sync.runTimes.size(), 5U);
}

TEST(RootSchedule, OnlyGenericFailuresAreRetried) {
    struct Case {
        std::exception_ptr error;
        Code code;
        std::vector<std::pair<std::string, bool>> issues;
        std::vector<std::string> reauth;
        bool retried;
    };
    const auto expired = std::make_exception_ptr(
        cloud_sync::SessionExpiredException("Your session expired. Please sign in again."));
    const auto generic = std::make_exception_ptr(std::runtime_error("boom"));
    const std::vector<Case> cases = {
        {generic, Code::syncFailed, {{cloud_sync::kSyncUnfinishedText, false}}, {}, true},
        {generic, Code::quotaExceeded, {{MainAppState::kStorageFull, true}}, {}, false},
        {generic,
         Code::storageNotConfigured,
         {{cloud_sync::kSyncUnfinishedText, false}},
         {},
         false},
        {expired, Code::sessionExpired, {}, {MainAppState::kSessionExpired}, false},
    };
    for (const Case& c : cases) {
        RootHarness h;
        h.sync.runFailure = c.error;
        RootDependencies deps = h.dependencies();
        deps.sync.errorCodeOf = [code = c.code](const std::exception_ptr&) { return code; };
        h.firstFrame = {};
        h.root = std::make_unique<MainAppState>(std::move(deps), RootHarness::signedInWithSync());
        h.firstFrame();
        h.timers->advance(2s);
        EXPECT_EQ(h.sync.issues, c.issues) << static_cast<int>(c.code);
        EXPECT_EQ(h.sync.reauth, c.reauth);
        EXPECT_EQ(h.root->autoSyncRetryPending(), c.retried);
        EXPECT_FALSE(h.root->autoSyncRunning());
    }
}

TEST(RootSchedule, AFailedProbeQueryIsAFailureNotAnAnswer) {
    RootHarness h;
    MainAppState& root = h.makeRunning();
    h.sync.fetchFailure =
        std::make_exception_ptr(ServerSequenceQueryError("Couldn't check the cloud: offline"));
    h.timers->advance(300s);
    // The issue stays, and the probe comes back after 30 s instead of waiting 5 minutes.
    EXPECT_EQ(h.sync.clearedIssues, 0);
    EXPECT_EQ(h.sync.issues.size(), 1U);
    EXPECT_TRUE(root.autoSyncRetryPending());
    EXPECT_EQ(root.autoSyncRetryCount(), 1);
    h.timers->advance(30s);
    EXPECT_EQ(h.sync.fetchExcluding.size(), 2U);
    EXPECT_EQ(root.autoSyncRetryCount(), 2);
    // A real answer clears the generic issue and the back-off.
    h.sync.fetchFailure = nullptr;
    h.timers->advance(60s);
    EXPECT_EQ(h.sync.clearedIssues, 1);
    EXPECT_EQ(root.autoSyncRetryCount(), 0);
    EXPECT_EQ(h.sync.runTimes.size(), 1U);
}

TEST(RootSchedule, RealtimeSignalsProbeAndCoalesceInWindows) {
    RootHarness h;
    h.makeRunning();
    h.realtimeTrigger();
    EXPECT_EQ(h.sync.fetchExcluding.size(), 1U);

    int triggers = 0;
    SignalCoalescer coalescer(h.timers, MainAppState::kRealtimeWindow, [&] { ++triggers; });
    coalescer.signal();
    h.timers->advance(500ms);
    coalescer.signal();  // inside the window: absorbed
    h.timers->advance(250ms);
    EXPECT_EQ(triggers, 1);
    coalescer.signal();
    h.timers->advance(100ms);
    coalescer.subscriptionConfirmed();  // at once, and the open window is dropped
    EXPECT_EQ(triggers, 2);
    h.timers->advance(1s);
    EXPECT_EQ(triggers, 2);
}

// A signal while a pass runs may name rows that pass read the cloud too early for: they are
// probed for once it ends (once for any number of signals), not left to the next 300 s probe.
TEST(RootSchedule, SignalsDuringAPassProbeOnceItEnds) {
    RootHarness h;
    h.sync.gate.emplace();
    MainAppState& root = h.makeRunning();
    ASSERT_TRUE(root.autoSyncRunning());
    h.sync.remoteSeq = 42;
    h.realtimeTrigger();
    h.realtimeTrigger();
    pumpMainLoop();
    EXPECT_TRUE(h.sync.fetchExcluding.empty());
    h.sync.gate->complete(AutoSyncResult{});
    h.sync.gate.reset();
    pumpMainLoop();
    EXPECT_EQ(h.sync.fetchExcluding.size(), 1U);
    EXPECT_EQ(h.sync.runTimes.size(), 2U);
    EXPECT_FALSE(root.autoSyncRunning());
}

// Two minutes without the server (failed passes, a retry waiting), then the realtime channel
// joins again: a pass at once, not at the retry's time or the next probe, and the watcher's
// backed-off rows are due again; the retry ladder starts over.
TEST(RootSchedule, ARejoinAfterAnOutageRunsAPassAtOnce) {
    RootHarness h;
    h.sync.results.assign(3, failedWith(Code::syncFailed));
    MainAppState& root = h.makeRunning();
    h.timers->advance(120s);  // failures at 2 s, 32 s and 92 s; the next retry waits until 212 s
    ASSERT_EQ(h.sync.runTimes, (std::vector<Ms>{2s, 32s, 92s}));
    ASSERT_TRUE(root.autoSyncRetryPending());
    ASSERT_TRUE(h.realtimeRejoin);
    const int answersBefore = h.sync.serverAnswers;
    h.realtimeRejoin();
    pumpMainLoop();
    EXPECT_EQ(h.sync.runTimes.back(), 122s);
    EXPECT_GT(h.sync.serverAnswers, answersBefore);
    EXPECT_FALSE(root.autoSyncRetryPending());
    EXPECT_EQ(root.autoSyncRetryCount(), 0);
    h.timers->advance(200s);  // no retry left over from the outage
    EXPECT_EQ(h.sync.runTimes.size(), 4U);

    // A probe that reaches the server restarts the watcher's back-off too.
    const int answersAtProbe = h.sync.serverAnswers;
    h.timers->advance(300s);
    EXPECT_GT(h.sync.serverAnswers, answersAtProbe);
}

// Signs that the account may have been deleted on another device make the root ask about it:
// a probe of a device that has synced finding no row at all, and the server ending the realtime
// channel. A probe that finds rows asks nothing.
TEST(RootSchedule, AnEmptyCloudOrAnEndedChannelAsksWhetherTheAccountStillExists) {
    RootHarness h;
    MainAppState& root = h.makeRunning();
    h.timers->advance(300s);  // rows: nothing asked
    EXPECT_EQ(h.sync.accountChecks, 0);
    h.sync.remoteSeq.reset();
    h.timers->advance(300s);
    pumpMainLoop();
    EXPECT_EQ(h.sync.accountChecks, 1);
    EXPECT_EQ(h.sync.runTimes.size(), 1U) << "no pass for an empty cloud";
    ASSERT_TRUE(h.realtimeEnd);
    h.realtimeEnd();
    pumpMainLoop();
    EXPECT_EQ(h.sync.accountChecks, 2);

    // Signed out, an ended channel asks nothing.
    root.setCurrentUser(std::nullopt);
    h.realtimeEnd();
    pumpMainLoop();
    EXPECT_EQ(h.sync.accountChecks, 2);
}

TEST(RootSchedule, RecapRunsOnceAtTheEarlierOfSyncEndAnd15Seconds) {
    {  // No sync ends: the 15 s mark.
        RootHarness h;
        h.makeRunning();
        h.timers->advance(30s);
        EXPECT_EQ(h.recapTimes, std::vector<Ms>{17s});
    }
    {  // A sync running from the chores ends at 7 s: the recap follows it, once.
        RootHarness h;
        h.sync.gate.emplace();
        MainAppState& root = h.makeRunning();
        EXPECT_TRUE(root.autoSyncRunning());
        h.timers->advance(5s);
        h.sync.gate->complete(AutoSyncResult{});
        pumpMainLoop();
        EXPECT_FALSE(root.autoSyncRunning());
        EXPECT_EQ(h.recapTimes, std::vector<Ms>{7s});
        h.timers->advance(30s);
        EXPECT_EQ(h.recapTimes.size(), 1U);
    }
    {  // Signed out: at once.
        RootHarness h;
        h.makeRunning(AccountSnapshot{});
        EXPECT_EQ(h.recapTimes, std::vector<Ms>{2s});
    }
}

TEST(RootSchedule, BodyMigrationWaitsIn15SecondStepsWhileSyncRuns) {
    RootHarness h;
    h.sync.gate.emplace();
    h.makeRunning();
    h.timers->advance(8s + 15s);  // 10 s and 25 s: a sync runs
    EXPECT_TRUE(h.migrationTimes.empty());
    h.sync.gate->complete(AutoSyncResult{});
    pumpMainLoop();
    h.timers->advance(15s);
    EXPECT_EQ(h.migrationTimes, std::vector<Ms>{40s});
    h.timers->advance(100s);
    EXPECT_EQ(h.migrationTimes.size(), 1U);
}

TEST(RootSchedule, BodyMigrationWaitsForAPassTheUserStartedToo) {
    RootHarness h;
    h.makeRunning();
    pumpMainLoop();
    ASSERT_FALSE(h.root->autoSyncRunning());
    h.sync.userPassRunning = true;  // "Sync now", still downloading
    h.timers->advance(8s + 15s);
    EXPECT_TRUE(h.migrationTimes.empty());
    h.sync.userPassRunning = false;
    h.timers->advance(15s);
    EXPECT_EQ(h.migrationTimes, std::vector<Ms>{40s});
}

TEST(RootSchedule, LegalAndUsageRefreshEveryFiveMinutesWhileSyncIsNotAllowed) {
    RootHarness h;
    AccountSnapshot account = RootHarness::signedInWithSync();
    account.cloudSyncAllowed = false;
    account.legalGate = cloud_sync::CloudSyncLegalGate::unavailable;
    MainAppState& root = h.makeRunning(account);
    const int usage = h.syncUsageInvalidations;
    h.timers->advance(300s);
    EXPECT_EQ(h.legalStatusInvalidations, 1);
    EXPECT_EQ(h.syncUsageInvalidations, usage + 1);
    root.setLegalGate(cloud_sync::CloudSyncLegalGate::acceptanceRequired);
    h.timers->advance(300s);
    EXPECT_EQ(h.legalStatusInvalidations, 1);  // only an unavailable gate is asked again
    EXPECT_EQ(h.syncUsageInvalidations, usage + 2);
    root.setCurrentUser(std::nullopt);
    const int signedOut = h.syncUsageInvalidations;
    h.timers->advance(600s);
    EXPECT_EQ(h.syncUsageInvalidations, signedOut);
}

TEST(RootSchedule, UpkeepAfterAMinuteThenOptimiseEverySixHours) {
    RootHarness h;
    h.makeRunning(AccountSnapshot{});
    h.timers->advance(59s);
    h.settle();
    EXPECT_FALSE(h.database->queryPlannerOptimized());
    h.timers->advance(1s);
    h.settle();
    EXPECT_TRUE(h.database->queryPlannerOptimized());
    EXPECT_EQ(h.timers->pendingDelays().back(), MainAppState::kOptimizeInterval);
}

}  // namespace
}  // namespace kestrova::app::testing
