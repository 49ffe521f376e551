// Lifecycle reactions, account changes, the error hook and the deferred route.
#include <gtest/gtest.h>

#include "core/log/debug_log.h"
#include "db/query/errors.h"
#include "root_test_support.h"

namespace kestrova::app::testing {
namespace {

using State = AppLifecycleState;

// Each block builds its own harness, so the counters start at zero and the pause falls at 2 s,
// where makeRunning leaves the clock.
TEST(RootLifecycle, PauseFlushesAfter400msUnlessTheAppCameBack) {
    {
        RootHarness h;
        MainAppState& root = h.makeRunning();
        // Starting already recorded seedWelcomeNotes; clearing leaves just the calls made by the
        // pause.
        h.events.clear();
        root.didChangeLifecycle(State::paused);
        EXPECT_FALSE(root.autoSyncProbeArmed());  // triggers disarmed at once
        h.timers->advance(399ms);
        EXPECT_TRUE(h.events.empty());
        h.timers->advance(1ms);
        // The comparison pins the order as well: the relabels are flushed before the watcher.
        EXPECT_EQ(h.events, (std::vector<std::string>{"flushPendingRelabels", "flushWatcher"}));
        // Stopped keeping the tables that still wait for upload.
        EXPECT_EQ(h.sync.watcherStops, std::vector<bool>{false});
        EXPECT_FALSE(root.syncWatcherStarted());
    }
    {
        RootHarness h;
        MainAppState& root = h.makeRunning();
        root.didChangeLifecycle(State::paused);
        h.timers->advance(200ms);
        // The app returns halfway through the 400 ms. The next advance goes well past the
        // deadline, so zero flushes show that the resume dropped the pending one.
        root.didChangeLifecycle(State::resumed);
        h.timers->advance(1s);
        EXPECT_EQ(h.sync.watcherFlushes, 0);
        EXPECT_TRUE(h.sync.watcherStops.empty());
        EXPECT_TRUE(root.syncWatcherStarted());
    }
    {  // Watcher never started (signed out): only the triggers are disarmed.
        RootHarness h;
        MainAppState& root = h.makeRunning(AccountSnapshot{});
        root.didChangeLifecycle(State::paused);
        h.timers->advance(1s);
        EXPECT_EQ(h.sync.watcherFlushes, 0);
        EXPECT_TRUE(h.sync.watcherStops.empty());
    }
}

// The fake's power answer is unset at first, then true. Inactive without an answer leaves the
// triggers armed, while hidden with power saving takes the same 400 ms path as a pause.
TEST(RootLifecycle, PowerSavingWhileInactiveFlushesLikeAPause) {
    RootHarness h;
    MainAppState& root = h.makeRunning();
    root.didChangeLifecycle(State::inactive);  // no answer: not saving power
    h.timers->advance(1s);
    EXPECT_EQ(h.sync.watcherFlushes, 0);
    EXPECT_TRUE(root.autoSyncProbeArmed());
    h.sync.powerSaving = true;
    root.didChangeLifecycle(State::hidden);
    h.timers->advance(400ms);
    EXPECT_EQ(h.sync.watcherFlushes, 1);
    EXPECT_FALSE(root.syncWatcherStarted());
}

TEST(RootLifecycle, ResumeProbesOrRunsFullyWhenARetryWasPending) {
    RootHarness h;
    AutoSyncResult failed;
    failed.kind = AutoSyncResult::Kind::error;
    // The pass at 2 s takes this one failure from the queue. Later passes find the queue empty and
    // succeed, which is what clears the retry below.
    h.sync.results.push_back(failed);
    MainAppState& root = h.makeRunning();
    ASSERT_TRUE(root.autoSyncRetryPending());
    const int generation = root.lifecycleGeneration();
    root.didChangeLifecycle(State::resumed);
    EXPECT_EQ(root.lifecycleGeneration(), generation + 1);
    // Both times read 2 s because the manual clock has not moved between the startup pass and the
    // resume.
    EXPECT_EQ(h.sync.runTimes, (std::vector<Ms>{2s, 2s}));  // full run, no probe
    EXPECT_TRUE(h.sync.fetchExcluding.empty());
    EXPECT_FALSE(root.autoSyncRetryPending());

    // The clock goes to 7 s. The catch-up probe of the resume at 2 s would be due at 10 s; the
    // resume at 7 s moves it to 15 s, so 7999 ms later, at 14.999 s, it has still not run.
    h.timers->advance(5s);
    root.didChangeLifecycle(State::resumed);  // no retry pending: a probe
    EXPECT_EQ(h.sync.fetchExcluding.size(), 1U);
    // Two resumes within 8 s leave one catch-up probe, 8 s after the second.
    h.timers->advance(7999ms);
    EXPECT_EQ(h.sync.fetchExcluding.size(), 1U);
    h.timers->advance(1ms);
    EXPECT_EQ(h.sync.fetchExcluding.size(), 2U);
    // This ends at 35 s, well before the regular 300 s probe, so a further fetch here could come
    // just from a leftover catch-up.
    h.timers->advance(20s);
    EXPECT_EQ(h.sync.fetchExcluding.size(), 2U);
    EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "mediaPrefetch"), 2);
}

TEST(RootLifecycle, SignInBeforeTheChoresWaitsForThem) {
    RootHarness h;
    AccountSnapshot out = RootHarness::signedInWithSync();
    // Everything sync needs is in place except the user, which makes the sign-in the one missing
    // condition.
    out.user.reset();
    MainAppState& root = h.make(out);
    h.firstFrame();
    root.setCurrentUser(SignedInUser{"user-2", "b@example.com"});
    EXPECT_EQ(h.sync.watcherStarts, 0);
    EXPECT_TRUE(h.sync.runTimes.empty());
    // The chores run at 2 s and pick up the user who signed in meanwhile, with one pass rather
    // than one for the sign-in and another for the chores.
    h.timers->advance(2s);
    EXPECT_EQ(h.sync.runTimes, std::vector<Ms>{2s});
    EXPECT_EQ(root.lastAutoSyncUserId(), "user-2");

    // An unforced schedule for the same user while the probe runs does nothing...
    root.scheduleAutoSync();
    EXPECT_EQ(h.sync.runTimes.size(), 1U);
    // ...another user re-arms and runs.
    root.scheduleAutoSync({.userId = "user-3"});
    EXPECT_EQ(h.sync.runTimes.size(), 2U);
    // The realtime subscription follows the id passed to scheduleAutoSync, even though the current
    // user is still user-2.
    EXPECT_EQ(h.subscribedUsers.back(), "user-3");

    // Signing out also forgets the last synced user. Without that, the next sign-in of user-2
    // would look like no change and start no pass.
    root.setCurrentUser(std::nullopt);
    EXPECT_FALSE(root.syncWatcherStarted());
    EXPECT_FALSE(root.lastAutoSyncUserId());
    EXPECT_FALSE(root.autoSyncProbeArmed());
    root.setCurrentUser(SignedInUser{"user-2", "b@example.com"});  // counts as a change again
    EXPECT_EQ(h.sync.runTimes.size(), 3U);
}

TEST(RootLifecycle, SyncSwitchesStartAndStopTheWatcherOnlyAfterTheChores) {
    RootHarness h;
    AccountSnapshot account = RootHarness::signedInWithSync();
    account.initialSyncCompleted = std::nullopt;  // loading: not completed
    MainAppState& root = h.make(account);
    // This completes the conditions for the watcher, yet it has to stay stopped: the first frame
    // and the 2 s delay are still to come.
    root.setHasCompletedInitialSync(true);
    EXPECT_EQ(h.sync.watcherStarts, 0);
    h.firstFrame();
    h.timers->advance(2s);
    EXPECT_EQ(h.sync.watcherStarts, 1);
    root.setCloudSyncEnabled(false);
    // Turning sync off stops the watcher with true, which clears its pending state; a pause passes
    // false and keeps it.
    EXPECT_EQ(h.sync.watcherStops, std::vector<bool>{true});
    root.setCloudSyncEnabled(std::nullopt);  // no value counts as on
    EXPECT_EQ(h.sync.watcherStarts, 2);
    root.setCloudSyncAllowed(false);
    EXPECT_EQ(h.sync.watcherStops.size(), 2U);
    EXPECT_FALSE(root.autoSyncProbeArmed());
}

TEST(RootLifecycle, DeferredLocationIsPushedOnceAndNotWhenAlreadyShown) {
    struct Case {
        std::optional<std::string> deferred, current;
        std::vector<std::string> pushed;
    };
    for (const Case& c : std::vector<Case>{{"/calendar", "/", {"/calendar"}},
                                           {"/calendar", "/calendar", {}},
                                           {std::nullopt, "/", {}}}) {
        RootHarness h;
        h.deferredLocation = c.deferred;
        h.currentLocation = c.current;
        h.make();
        h.firstFrame();
        EXPECT_EQ(h.pushed, c.pushed);
        // The location is taken even when it is not pushed, so it cannot come back later and move
        // the user away from where they are.
        EXPECT_FALSE(h.deferredLocation);
    }
}

TEST(RootLifecycle, LockedDatabaseErrorsReachTheLockRecovery) {
    RootHarness h;
    int reopened = 0;
    auto recovery = std::make_shared<db::DatabaseLockRecovery>([&]() -> Task<void> {
        ++reopened;
        return done();
    });
    std::vector<std::string> previous;
    // Installed before the root exists, so the root's hook sits on top of this handler and passes
    // errors down to it. The handler it replaced is kept for the end of the test.
    const UncaughtErrorHandler before = setUncaughtErrorHandler(
        [&](std::exception_ptr e, std::string_view) { previous.push_back(describeError(e)); });
    {
        RootDependencies deps = h.dependencies();
        deps.installErrorHook = true;
        deps.lockRecovery = recovery;
        // The root lives in an inner scope so that its destructor gives the hook back before the
        // last error is reported.
        MainAppState root(std::move(deps), AccountSnapshot{});
        const auto locked =
            std::make_exception_ptr(db::SqliteException(5, "database is locked", "BEGIN"));
        reportUncaughtError(std::make_exception_ptr(std::runtime_error("other")), "test");
        // Three reports of the same lock lead to a single reopen, not one for each report.
        for (int i = 0; i < 3; ++i) {
            reportUncaughtError(locked, "test");
        }
        // Work that held a database closed on purpose (a wipe) is no fault to report.
        reportUncaughtError(std::make_exception_ptr(db::DatabaseClosedError()), "test");
        // Turns the main loop so that a reopen started by the reports can finish before it is
        // counted.
        h.settle();
        EXPECT_EQ(reopened, 1);
        // One unrelated error and three locked ones make 4; the closed-database error is the one
        // held back.
        EXPECT_EQ(previous.size(), 4U);  // every other error still reaches the handler before
    }
    // Disposal hands the hook back.
    reportUncaughtError(std::make_exception_ptr(std::runtime_error("after")), "test");
    EXPECT_EQ(previous.size(), 5U);
    // The handler captures a local vector by reference, so it has to be replaced before this test
    // returns.
    setUncaughtErrorHandler(before);
}

TEST(RootLifecycle, ReporterAccountWaitsWhileTheAccountLoads) {
    struct Reporter final : RootErrorReporter {
        // Keeps the source and the listener it is given, so the test can ask for the account and
        // signal a consent change itself.
        AccountSource source;
        int consentCalls = 0;
        std::function<void()> listener;
        void setAccountSource(AccountSource s) override { source = std::move(s); }
        void setConsentListener(std::function<void()> l) override { listener = std::move(l); }
        void onAppResumed() override {}
    };
    RootHarness h;
    auto owned = std::make_unique<Reporter>();
    // Ownership moves into the dependencies and then the root. This pointer stays valid until
    // h.root is destroyed, and dispose() alone does not destroy it.
    Reporter* reporter = owned.get();
    RootDependencies deps = h.dependencies();
    deps.errorReporter = std::move(owned);
    int consentChecks = 0;
    deps.prompts.onErrorReportConsentNeeded = [&] { ++consentChecks; };
    AccountSnapshot account = RootHarness::signedInWithSync();
    account.legalGate = cloud_sync::CloudSyncLegalGate::checking;
    h.root = std::make_unique<MainAppState>(std::move(deps), account);
    EXPECT_EQ(consentChecks, 1);  // asked once at creation
    // No answer means the account is not known yet, which differs from an answer saying signed
    // out.
    EXPECT_FALSE(reporter->source());
    h.root->setLegalGate(cloud_sync::CloudSyncLegalGate::accepted);
    const auto answer = reporter->source();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->signedIn);
    EXPECT_TRUE(answer->syncing);
    h.root->setSyncUsageLoading(true);
    EXPECT_FALSE(reporter->source());
    h.root->setCurrentUser(std::nullopt);
    // Usage is still marked as loading here, but without a user there is nothing to wait for, so
    // the answer comes at once.
    EXPECT_FALSE(reporter->source()->signedIn);
    reporter->listener();
    EXPECT_EQ(consentChecks, 2);
    h.root->dispose();
    // This checks the stored function itself, not its result: disposal takes the source back,
    // leaving the reporter no call into a disposed root.
    EXPECT_FALSE(reporter->source);
}

}  // namespace
}  // namespace kestrova::app::testing
