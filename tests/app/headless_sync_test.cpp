// The background sync entry point: gates, outcome, clean-up and the report.
#include "app/startup/headless_sync.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"

namespace kestrova::app {
namespace {

// Drives syncRefreshMain with a scripted run and checks which gate stops it, what it reports and
// whether the database gets closed. The helper `run` hands it a factory for FakeRun and a report
// callback, then blocks until the coroutine has finished. The fake writes what happened into a
// RunLog that belongs to the caller, because the run is destroyed before the result is reported
// and its observations must outlive it.
struct RunLog {
    std::vector<std::pair<std::string, std::string>> events;
    bool databaseOpened = false;
    bool closed = false;
    bool destroyed = false;
    int passes = 0;
};

struct FakeRun final : HeadlessSyncRun {
    // The defaults describe a run that passes the gates and syncs, so a test names just what it
    // changes: {.user = false} leaves the other fields as they are. Designated initializers must
    // follow declaration order, so reordering these fields breaks the cases that set two of them.
    struct Setup {
        bool user = true;
        bool enabled = true;
        bool initialDone = true;
        std::optional<std::string> password = "pw";
        HeadlessSyncResult result{"SyncSuccess", false};
        bool passThrows = false;
        bool closeThrows = false;
    };
    FakeRun(Setup s, RunLog& l) : setup(std::move(s)), log(l) {}
    ~FakeRun() override { log.destroyed = true; }

    Task<void> startBackend() override { co_return; }
    bool hasSignedInUser() override { return setup.user; }
    Task<bool> cloudSyncEnabled() override { co_return setup.enabled; }
    Task<bool> hasCompletedInitialSync() override { co_return setup.initialDone; }
    Task<std::optional<std::string>> storedEncryptionPassword() override {
        co_return setup.password;
    }
    Task<HeadlessSyncResult> syncOnce(std::string password) override {
        // The stored password has to arrive unchanged. The expected value is fixed, so a case that
        // syncs with another password fails here.
        EXPECT_EQ(password, "pw");
        ++log.passes;
        // Set before the possible throw, so a failing pass also leaves a database that needs
        // closing.
        log.databaseOpened = true;
        if (setup.passThrows) {
            throw std::runtime_error("network gone");
        }
        co_return setup.result;
    }
    bool databaseOpened() override { return log.databaseOpened; }
    Task<void> closeDatabase() override {
        // Recorded before the possible throw: `closed` means that closing was attempted, not that
        // it worked.
        log.closed = true;
        if (setup.closeThrows) {
            throw std::runtime_error("close failed");
        }
        co_return;
    }
    void logSyncEvent(std::string_view key, std::string_view value) override {
        log.events.emplace_back(key, value);
    }

    Setup setup;
    // A reference, so the log must outlive the run; the destructor still writes to it.
    RunLog& log;
};

struct Outcome {
    bool success;
    RunLog log;
};

Outcome run(FakeRun::Setup setup) {
    bindMainContext();
    Outcome out{false, {}};
    std::vector<bool> reported;
    runUntilComplete(syncRefreshMain(
        [&] { return std::make_unique<FakeRun>(setup, out.log); },
        [&](bool success) -> Task<void> {
            EXPECT_TRUE(out.log.destroyed);  // the run is gone before the result is reported
            reported.push_back(success);
            co_return;
        }));
    // EXPECT does not stop the test, so the next line checks for an empty list before it calls
    // front().
    EXPECT_EQ(reported.size(), 1u);
    out.success = !reported.empty() && reported.front();
    return out;
}

TEST(HeadlessSync, EachGateStopsTheRunWithItsReasonAndOpensNoDatabase) {
    const struct {
        FakeRun::Setup setup;
        const char* reason;
    } cases[] = {
        {{.user = false}, "no_user"},
        {{.enabled = false}, "cloud_sync_disabled"},
        {{.initialDone = false}, "initial_sync_not_completed"},
        {{.password = std::nullopt}, "password_unavailable"},
    };
    for (const auto& c : cases) {
        const Outcome out = run(c.setup);
        EXPECT_FALSE(out.success) << c.reason;
        // Comparing the whole list proves that a gate logs its reason and nothing else before or
        // after it.
        EXPECT_EQ(out.log.events,
                  (std::vector<std::pair<std::string, std::string>>{{"reason", c.reason}}));
        EXPECT_EQ(out.log.passes, 0);
        EXPECT_FALSE(out.log.closed);
    }
}

TEST(HeadlessSync, AConflictCountsAsSuccessAndAnErrorResultAsFailure) {
    // The name of the result does not make it a failure: {"SyncConflict", false} succeeds and
    // {"SyncError", true} below does not. Both close the database.
    const Outcome conflict = run({.result = {"SyncConflict", false}});
    EXPECT_TRUE(conflict.success);
    EXPECT_EQ(conflict.log.events.back(),
              (std::pair<std::string, std::string>{"resultType", "SyncConflict"}));
    EXPECT_TRUE(conflict.log.closed);

    const Outcome error = run({.result = {"SyncError", true}});
    EXPECT_FALSE(error.success);
    EXPECT_TRUE(error.log.closed);
}

TEST(HeadlessSync, APassThatThrowsReportsFailureAndStillClosesTheDatabase) {
    // Both the pass and the close throw. The last event must still carry "network gone", so the
    // failure to close may not replace the error that came first.
    const Outcome out = run({.passThrows = true, .closeThrows = true});
    EXPECT_FALSE(out.success);
    EXPECT_TRUE(out.log.closed);
    ASSERT_FALSE(out.log.events.empty());
    EXPECT_EQ(out.log.events.back().first, "error");
    EXPECT_NE(out.log.events.back().second.find("network gone"), std::string::npos);
}

TEST(HeadlessSync, AFailedReportIsSwallowed) {
    bindMainContext();
    RunLog log;
    EXPECT_NO_THROW(runUntilComplete(
        syncRefreshMain([&] { return std::make_unique<FakeRun>(FakeRun::Setup{}, log); },
                        [](bool) -> Task<void> {
                            // The co_return below is never reached, but it makes the lambda a
                            // coroutine, so the exception comes out of awaiting the report and not
                            // out of calling it.
                            throw std::runtime_error("missing handler");
                            co_return;
                        })));
}

}  // namespace
}  // namespace kestrova::app
