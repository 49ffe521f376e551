// The start-up order: which steps run before which, where start-up waits, and the fallbacks.
#include "app/startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/log/debug_log.h"

namespace kestrova::app {
namespace {

using db::DatabaseUpgradeFailure;

// Fake steps that record what ran; the waits that matter hang on completers the test holds.
struct FakeStartup {
    // Names are added in the order the steps run. Steps that wait add one when they begin, and the
    // AI step adds another when it ends, so a test can tell started from finished.
    std::vector<std::string> log;
    Completer<void> localAi;
    Completer<std::optional<DatabaseUpgradeFailure>> database;
    Completer<design::ThemeStartupSnapshot> theme;
    Completer<void> recovered;
    // These flags are read while the steps run, not when steps() is called, so set them before
    // start().
    bool routePlanThrows = false;
    bool themeThrows = false;
    bool localAiThrows = false;
    // Empty until the step that fills it has run, so a test can also tell that a step was never
    // reached.
    std::optional<AppRouteRestorePlan> configuredPlan;
    std::optional<design::ThemeStartupSnapshot> appSnapshot;
    std::optional<DatabaseUpgradeFailure> shownFailure;

    // The lambdas capture `this`, so the fake must outlive the start-up. A coroutine lambda reads
    // its captures through the closure object, so the returned steps also have to stay alive while
    // one of them is suspended on a completer.
    StartupSteps steps() {
        auto record = [this](std::string name) { log.push_back(std::move(name)); };
        return {
            .runSelfTest = [record]() -> Task<void> {
                record("self-test");
                co_return;
            },
            .bindUi = [record] { record("bind"); },
            .installErrorHandlers = [record] { record("error handlers"); },
            .showSplash = [record] { record("splash"); },
            .openDatabase = [this, record]() -> Task<std::optional<DatabaseUpgradeFailure>> {
                // Recorded before the wait, which lets a test see that opening began long before
                // it ended.
                record("database start");
                auto result = database.future();
                co_return co_await std::move(result);
            },
            .loadAppVersion = [record]() -> Task<void> {
                record("app version");
                // Thrown in every test here: a failed version lookup must never keep the app from
                // starting. The unreachable co_return makes the lambda a coroutine.
                throw std::runtime_error("no version");
                co_return;
            },
            .startLocalAi = [this, record]() -> Task<void> {
                record("local ai start");
                auto done = localAi.future();
                co_await std::move(done);
                // Checked after the wait, so a test that wants this failure must still complete
                // `localAi`. "local ai done" is then missing from the log.
                if (localAiThrows) {
                    throw std::runtime_error("no runtime");
                }
                record("local ai done");
            },
            .silenceFrameworkLogging = [record] { record("silence"); },
            .startBackend = [record]() -> Task<void> {
                record("backend");
                // The backend fails in every test too, so each start that reaches "app" also shows
                // that it can go on without one.
                throw std::runtime_error("not configured");
                co_return;
            },
            .loadThemeSnapshot = [this, record]() -> Task<design::ThemeStartupSnapshot> {
                record("theme start");
                auto value = theme.future();
                auto snapshot = co_await std::move(value);
                // The value given to the completer is dropped when this throws, so the app must
                // not receive it.
                if (themeThrows) {
                    throw std::runtime_error("unreadable");
                }
                co_return snapshot;
            },
            .loadRoutePlan = [this, record]() -> Task<AppRouteRestorePlan> {
                record("route plan");
                if (routePlanThrows) {
                    throw std::runtime_error("store unreadable");
                }
                co_return AppRouteRestorePlan{.baseLocation = "/calendar",
                                              .pendingLocation = "/edit-thought/42"};
            },
            .configureRouter =
                [this, record](const AppRouteRestorePlan& plan) {
                    record("router");
                    configuredPlan = plan;
                },
            .showDatabaseUpdateFailed = [this,
                                         record](DatabaseUpgradeFailure failure) -> Task<void> {
                record("failure screen");
                shownFailure = failure;
                // Stands for the user retrying until the database opens: the step stays pending
                // until the test completes `recovered`.
                auto done = recovered.future();
                co_await std::move(done);
            },
            .runApp =
                [this, record](const design::ThemeStartupSnapshot& snapshot) {
                    record("app");
                    appSnapshot = snapshot;
                },
        };
    }

    bool ran(const std::string& step) const {
        return std::find(log.begin(), log.end(), step) != log.end();
    }
};

// Runs the start-up as a detached task on the main loop, with the test in control of its pace.
// start() launches it, settle() lets it go as far as the completers allow, and completing one of
// them releases the step that hangs on it. A test can stop between two steps this way and check
// what has not run yet.
class StartupSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bindMainContext();
        // The sink captures the fixture, so TearDown has to put the previous one back before the
        // fixture is gone.
        previousSink =
            setDebugLogSink([this](const DebugLogEntry& e) { lines.push_back(e.message); });
    }
    void TearDown() override { setDebugLogSink(previousSink); }
    void start() { spawn(runStartup(fake.steps()), "test start-up"); }
    void settle() {
        // One completion can set off several tasks in turn, so a single pump may not be enough.
        // The count is fixed because a start-up held on a completer would keep a wait for the end
        // from returning.
        for (int i = 0; i < 20; ++i) {
            pumpMainLoop();
        }
    }

    FakeStartup fake;
    std::vector<std::string> lines;
    DebugLogSink previousSink;
};

TEST_F(StartupSequenceTest, RunsInOrderAndJoinsTheStartedStepsLate) {
    start();
    settle();
    // Held on the AI runtime: the database and version lookup were started before it.
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"self-test", "bind", "error handlers", "splash",
                                        "database start", "app version", "local ai start"}));
    fake.localAi.complete();
    settle();
    // The route plan and the router are done although the theme is still being read, so they must
    // not wait for it.
    EXPECT_EQ(fake.log.back(), "router");
    EXPECT_FALSE(fake.ran("app"));  // the theme snapshot is still being read

    const design::ThemeStartupSnapshot snapshot{.themeName = "softWhite", .followsSystem = false};
    fake.theme.complete(snapshot);
    settle();
    EXPECT_FALSE(fake.ran("app"));  // the database is still opening

    // An empty result means that the database opened without an upgrade failure.
    fake.database.complete(std::nullopt);
    settle();
    // The full order. Reading the theme begins before the route plan, and "app" comes last, after
    // both the theme and the database have been waited for.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"self-test", "bind", "error handlers", "splash",
                                                  "database start", "app version", "local ai start",
                                                  "local ai done", "silence", "backend",
                                                  "theme start", "route plan", "router", "app"}));
    EXPECT_EQ(fake.appSnapshot, snapshot);
    ASSERT_TRUE(fake.configuredPlan);
    EXPECT_EQ(fake.configuredPlan->baseLocation, "/calendar");
    EXPECT_FALSE(fake.ran("failure screen"));
}

TEST_F(StartupSequenceTest, FailuresOfTheOptionalStepsFallBack) {
    fake.routePlanThrows = true;
    fake.themeThrows = true;
    fake.localAiThrows = true;
    start();
    // All three are completed without a settle() in between; a step that reaches its completer
    // later finds the result waiting there.
    fake.localAi.complete();
    fake.theme.complete({.themeName = "softWhite", .followsSystem = std::nullopt});
    fake.database.complete(std::nullopt);
    settle();

    ASSERT_TRUE(fake.ran("app"));
    ASSERT_TRUE(fake.configuredPlan);
    // The plan falls back to the root with nothing pending, not to the "/calendar" that the step
    // returns when it works.
    EXPECT_EQ(fake.configuredPlan->baseLocation, "/");
    EXPECT_EQ(fake.configuredPlan->pendingLocation, std::nullopt);
    // A default snapshot, not the "softWhite" given to the completer above.
    EXPECT_EQ(fake.appSnapshot, design::ThemeStartupSnapshot{});
    // Lines reach the sink only when debug logging is on, so they are not checked otherwise.
    if (debugLogEnabled()) {
        auto logged = [&](const std::string& line) {
            // Compares whole messages. Those expected end in ": ", so the text of the error must
            // not be part of the message itself.
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(logged("Local AI runtime did not start: "));
        EXPECT_TRUE(logged("Failed to restore navigation state: "));
    }
}

TEST_F(StartupSequenceTest, AFailedUpgradeHoldsStartUpOnItsScreenUntilARetryWorks) {
    start();
    fake.localAi.complete();
    fake.theme.complete({});
    // The step returns this failure as its value; the next test has it thrown instead.
    fake.database.complete(DatabaseUpgradeFailure::migrationFailed(
        std::make_exception_ptr(std::runtime_error("step failed")), 91, 92, std::nullopt));
    settle();
    ASSERT_TRUE(fake.shownFailure);
    EXPECT_EQ(fake.shownFailure->kind(), DatabaseUpgradeFailure::Kind::databaseMigrationFailed);
    // The other steps have finished, so the failure screen alone is holding the app back.
    EXPECT_FALSE(fake.ran("app"));

    // When the screen's task ends, the start-up takes the database as recovered and goes on to the
    // app.
    fake.recovered.complete();
    settle();
    EXPECT_EQ(fake.log.back(), "app");
}

TEST_F(StartupSequenceTest, AnOpenThatThrowsAnUpgradeFailureStillReachesItsScreen) {
    start();
    fake.localAi.complete();
    fake.theme.complete({});
    // Completing with an error makes the open step throw the failure. It must reach the same
    // screen as a returned one and not end the start-up.
    fake.database.completeError(std::make_exception_ptr(DatabaseUpgradeFailure::copyFailed(
        std::make_exception_ptr(std::runtime_error("copy failed")))));
    settle();
    ASSERT_TRUE(fake.shownFailure);
    EXPECT_EQ(fake.shownFailure->kind(), DatabaseUpgradeFailure::Kind::databaseCopyFailed);
    fake.recovered.complete();
    settle();
    EXPECT_EQ(fake.log.back(), "app");
}

}  // namespace
}  // namespace kestrova::app
