// A root state over a manual clock, an in-memory database and recording fakes of every port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/root/main_app_state.h"
#include "app/root/manual_timer_source.h"
#include "app/root/root_services.h"
#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"

namespace kestrova::app::testing {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Wraps a value as a finished answer of an asynchronous port. The value is a by-value parameter,
// so the coroutine's frame owns it and no caller's temporary is left dangling.
template <typename T>
Task<T> ready(T value) {
    co_return value;
}
inline Task<void> done() {
    co_return;
}
// Throws inside the coroutine body, so the error travels in the task like a real asynchronous
// failure. The co_return after it is never reached, but it is what makes this a coroutine; without
// it the call itself would throw. T needs a default constructor.
template <typename T>
Task<T> failing(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return T{};
}

// Holds both what the sync ports answer and what they were asked. The ports read it at each call,
// so a test can change an answer while the root is running and the next call sees it.
struct FakeSync {
    int watcherStarts = 0;
    std::vector<bool> watcherStops;  // clearPendingState of each stop
    int watcherFlushes = 0;
    std::vector<Ms> runTimes;                       // clock time of each pass
    std::vector<int> accountRecordsAtRun;           // the notes' owner records made before each
    std::deque<AutoSyncResult> results;             // next results; empty: success
    std::exception_ptr runFailure;                  // thrown by every pass while set
    std::optional<Completer<AutoSyncResult>> gate;  // holds the next pass open
    std::optional<LocalSyncMark> mark = LocalSyncMark{"device-a", 41};
    // Equal to the sequence in the mark, so by default a probe finds nothing newer and starts no
    // pass; 42 would start one. Reset, it makes the backend answer without a row.
    std::optional<std::int64_t> remoteSeq = 41;
    std::exception_ptr fetchFailure;
    std::vector<std::string> fetchExcluding;
    int clearedIssues = 0;
    int serverAnswers = 0;  // back-off restarts asked of the watcher
    std::vector<std::pair<std::string, bool>> issues;
    std::vector<std::string> reauth;
    std::optional<bool> powerSaving;
    bool userPassRunning = false;  // a pass the root did not start ("Sync now")
    int accountChecks = 0;         // asked whether the account still exists
};

// Records through pointers into the harness, so the records outlast this object, which the root
// owns and may destroy. The harness members must therefore outlive it.
struct FakeRealtime final : RealtimeSignals {
    std::vector<std::string>* subscribed;
    int* stops;
    std::function<void()>* rejoin;
    FakeRealtime(std::vector<std::string>* s, int* st, std::function<void()>* r)
        : subscribed(s), stops(st), rejoin(r) {}
    void subscribe(const std::string& userId) override { subscribed->push_back(userId); }
    void stop() override { ++*stops; }
    void setRejoinTrigger(std::function<void()> rejoined) override {
        *rejoin = std::move(rejoined);
    }
    // Set after construction, unlike the other pointers; while it is null, the end trigger is
    // dropped.
    std::function<void()>* end = nullptr;
    void setEndTrigger(std::function<void()> ended) override {
        if (end != nullptr) {
            *end = std::move(ended);
        }
    }
};

// Owns the clock, the database, the fakes and the root under test. The ports capture this harness
// by address, so it must stay in place for as long as a root uses them.
class RootHarness {
  public:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::shared_ptr<db::AppDatabase> database = std::make_shared<db::AppDatabase>(":memory:");
    FakeSync sync;
    // Holds calls from several ports in one list, which lets a test check their order across
    // ports.
    std::vector<std::string> events;  // named calls in order
    std::vector<Ms> recapTimes, migrationTimes;
    int syncUsageInvalidations = 0, legalStatusInvalidations = 0;
    int accountRecords = 0;  // rememberLastAccount calls
    std::vector<std::string> subscribedUsers;
    int realtimeStops = 0;
    std::function<void()> realtimeTrigger;
    std::function<void()> realtimeRejoin;
    std::function<void()> realtimeEnd;
    Ms realtimeWindow{0};
    std::optional<std::string> deferredLocation, currentLocation;
    std::vector<std::string> pushed;
    // Filled when the root registers its callback. A test calls it to play the first frame, so
    // nothing that waits for that frame happens by itself.
    UniqueFunction<void()> firstFrame;
    // Whether the notes read soundly; while false, what waits for that is held here.
    bool notesReadable = true;
    std::vector<UniqueFunction<void()>> waitingForNotes;
    std::unique_ptr<MainAppState> root;

    void notesBecomeReadable() {
        notesReadable = true;
        // The flag is already true and the list is swapped out before the calls, so a callback
        // that registers again runs at once and does not change the vector being walked.
        for (UniqueFunction<void()>& then : std::exchange(waitingForNotes, {})) {
            then();
        }
    }

    ~RootHarness() {
        // The root goes first, while the fakes its ports point to still exist; settling then lets
        // database work it had begun finish before the database is released.
        root.reset();
        settle();
    }

    // Meets the conditions for sync to run, so a test can switch off one of them and see the
    // effect of that one alone.
    static AccountSnapshot signedInWithSync(std::string user = "user-1") {
        AccountSnapshot s;
        s.user = SignedInUser{std::move(user), "a@example.com"};
        s.cloudSyncEnabled = true;
        s.cloudSyncAllowed = true;
        s.initialSyncCompleted = true;
        s.legalGate = cloud_sync::CloudSyncLegalGate::accepted;
        return s;
    }

    RootDependencies dependencies() {
        RootDependencies d;
        // Captures the shared pointer rather than the harness, so the port itself keeps the
        // database alive.
        d.database = [db = database] { return db; };
        d.timers = timers;
        // The error handler is global, so the hook stays off unless a test is about it and
        // restores the handler afterwards.
        d.installErrorHook = false;
        d.afterFirstFrame = [this](UniqueFunction<void()> fn) { firstFrame = std::move(fn); };
        SyncPorts& s = d.sync;
        s.startWatcher = [this] { ++sync.watcherStarts; };
        s.stopWatcher = [this](bool clear) { sync.watcherStops.push_back(clear); };
        s.flushWatcher = [this] {
            events.push_back("flushWatcher");
            ++sync.watcherFlushes;
            return done();
        };
        // Reports just passes started by the user. The root has to keep track of its own passes,
        // which this answer leaves out.
        s.passRunning = [this] { return sync.userPassRunning; };
        s.hasPassword = [] { return ready(true); };
        s.getPassword = [] { return ready(std::optional<std::string>("pw")); };
        s.runSync = [this](std::string) -> Task<AutoSyncResult> {
            // Recorded before the outcome is chosen, so failed and held passes count too. A set
            // failure wins over the gate, and the gate wins over the queued results.
            sync.accountRecordsAtRun.push_back(accountRecords);
            sync.runTimes.push_back(timers->now());
            if (sync.runFailure) {
                return failing<AutoSyncResult>(sync.runFailure);
            }
            // The gate is not used up here. A test completes it and then resets it; left in place,
            // it would hand its finished result to later passes as well.
            if (sync.gate) {
                auto future = sync.gate->future();
                return future;
            }
            AutoSyncResult r;
            if (!sync.results.empty()) {
                r = sync.results.front();
                sync.results.pop_front();
            }
            return ready(r);
        };
        s.readSyncMark = [this] { return ready(sync.mark); };
        s.fetchLatestServerSequence = [this](std::string excluding) {
            // Noted before the failure check, so a probe that fails is still counted as asked.
            sync.fetchExcluding.push_back(excluding);
            if (sync.fetchFailure) {
                return failing<SyncMetadataQueryResult>(sync.fetchFailure);
            }
            SyncMetadataQueryResult r;
            // Without a sequence the result has no row but still succeeds, which is how an empty
            // cloud differs from a failed query.
            if (sync.remoteSeq) {
                r.row = backend::Json{{"server_seq", *sync.remoteSeq}, {"updated_at", "x"}};
            }
            return ready(r);
        };
        s.makeRealtimeSignals = [this](std::function<void()> trigger, Ms window) {
            // The trigger is handed out directly with no window applied, so each call a test makes
            // reaches the root at once; the window is merely noted.
            realtimeTrigger = std::move(trigger);
            realtimeWindow = window;
            auto realtime =
                std::make_unique<FakeRealtime>(&subscribedUsers, &realtimeStops, &realtimeRejoin);
            realtime->end = &realtimeEnd;
            return realtime;
        };
        s.confirmAccount = [this] {
            ++sync.accountChecks;
            return done();
        };
        s.isPowerSaving = [this] { return ready(sync.powerSaving); };
        s.requireReauth = [this](std::string m) { sync.reauth.push_back(m); };
        s.reportIssue = [this](std::string m, bool visible) {
            sync.issues.emplace_back(m, visible);
        };
        s.clearGenericIssue = [this] { ++sync.clearedIssues; };
        s.serverAnswered = [this] {
            ++sync.serverAnswers;
            return done();
        };
        RootServices& v = d.services;
        v.seedWelcomeNotes = [this] {
            events.push_back("seedWelcomeNotes");
            return ready(false);
        };
        v.runRecapAggregation = [this] {
            recapTimes.push_back(timers->now());
            return done();
        };
        v.runMarkdownMigration = [this] {
            migrationTimes.push_back(timers->now());
            return done();
        };
        v.flushPendingRelabels = [this] {
            events.push_back("flushPendingRelabels");
            return done();
        };
        v.requestMediaPrefetch = [this] { events.push_back("mediaPrefetch"); };
        v.reportLifecycleToVault = [](AppLifecycleState) {};
        v.bringUpAiRunCoordinator = [] {};
        v.bringUpCompanionSync = [] {};
        // An empty pointer stands for a service that is not there, and the root has to run without
        // it.
        v.startNotificationScheduler = [] { return std::shared_ptr<NotificationScheduler>(); };
        v.dailyRecall = [] { return std::shared_ptr<DailyRecall>(); };
        v.prepareModelFolders = [] {};
        // Runs the callback during the call itself when the notes are readable; otherwise it waits
        // for notesBecomeReadable.
        v.whenNotesReadable = [this](UniqueFunction<void()> then) {
            if (notesReadable) {
                then();
            } else {
                waitingForNotes.push_back(std::move(then));
            }
        };
        // Uses the real classification, so errors thrown by the fakes are sorted as in the app; a
        // test that needs a certain code replaces this port.
        d.sync.errorCodeOf = [](const std::exception_ptr& error) {
            return sessionOrGenericFailure(error);
        };
        d.account.invalidateSyncUsage = [this] { ++syncUsageInvalidations; };
        d.account.invalidateLegalStatus = [this] { ++legalStatusInvalidations; };
        d.account.clearAccountMismatch = [this] { events.push_back("clearAccountMismatch"); };
        d.account.rememberLastAccount = [this] { ++accountRecords; };
        d.prompts.maybePromptLegalAcceptance = [] {};
        d.prompts.showAccountMismatchPrompt = [] {};
        d.prompts.onErrorReportConsentNeeded = [] {};
        d.prompts.forgetLegalPromptKey = [] {};
        d.prompts.cancelPending = [this] { events.push_back("cancelPrompts"); };
        // Taking empties the stored location, so a second call gets nothing.
        d.navigation.takeDeferredLocation = [this] { return std::exchange(deferredLocation, {}); };
        d.navigation.currentLocation = [this] { return currentLocation; };
        d.navigation.push = [this](std::string l) { pushed.push_back(std::move(l)); };
        return d;
    }

    // Builds the root without playing the first frame, for tests that look at what happens before
    // the startup chores. Dependencies changed by a test need their own MainAppState instead.
    MainAppState& make(AccountSnapshot account = signedInWithSync()) {
        root = std::make_unique<MainAppState>(dependencies(), std::move(account));
        return *root;
    }
    // Brings the root past its startup chores, with the clock at 2 s. The first frame must come
    // before the advance, since the chores' delay counts from it. For an account that can sync,
    // the first pass has then already started.
    MainAppState& makeRunning(AccountSnapshot account = signedInWithSync()) {
        make(std::move(account));
        firstFrame();
        timers->advance(MainAppState::kStartupChoresDelay);
        return *root;
    }

    // Lets database work started by the root finish (it resumes on the main loop).
    void settle() {
        // Each query is waited for on the main loop, which gives earlier database work a turn to
        // resume. Several rounds are needed because one resumed step may start another statement;
        // work with a longer chain than these eight rounds cover may need more calls.
        for (int i = 0; i < 8; ++i) {
            runUntilComplete(database->customSelect("SELECT 1"));
        }
    }
};

}  // namespace kestrova::app::testing
