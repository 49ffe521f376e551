// The failure screen's retry over a real database file written at schema 91.
#include "app/startup/database_update_retry.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/startup/startup_screen_rules.h"
#include "app/startup/startup_sequence.h"
#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/db_test_support.h"
#include "db/migration/migration_test_support.h"
#include "db/query/session.h"
#include "db/startup/startup_open.h"

namespace kestrova::app {
namespace {

using db::DatabaseUpgradeFailure;
namespace dbt = db::testing;

// A v91 file whose upgrade to 92 fails while `fault` holds.
struct FaultyUpgrade {
    // The folder is declared before the path because the path's initializer reads it.
    dbt::TempDir dir;
    std::string path = (dir / "kestrova_db.sqlite").string();
    // Held by shared pointer so that operations already handed out see a later change: setting it
    // to false repairs the next attempt of each one.
    std::shared_ptr<bool> fault = std::make_shared<bool>(true);
    std::shared_ptr<int> opens = std::make_shared<int>(0);

    FaultyUpgrade() { dbt::buildFixture("v91", path); }

    // The operation copies the path and the two shared pointers and keeps no reference to this
    // struct. Start-up and the retry screen get separate operations that share one fault and one
    // counter.
    DatabaseRetryOperation open() const {
        return [path = path, fault = fault, opens = opens] {
            // Counted on entry, so attempts that fail later are included.
            ++*opens;
            return db::openDatabaseBeforeStartup([path, fault] {
                auto database = std::make_unique<db::AppDatabase>(path);
                // The hook runs ahead of each upgrade step and throws for step 92 alone. A file at
                // 91 therefore fails on its first step for as long as the fault is set.
                db::installMigrationStrategy(
                    *database, {.steps = {.beforeStep = [fault](int step, db::Session&) {
                                    if (*fault && step == 92) {
                                        throw std::runtime_error("injected fault");
                                    }
                                }}});
                return database;
            });
        };
    }
};

TEST(DatabaseUpdateRetryTest, AFailedUpgradeIsShownAndARetryAfterTheFaultReachesTheApp) {
    bindMainContext();
    FaultyUpgrade upgrade;
    std::vector<std::string> log;
    // Stays null until start-up reports the failure, which is what the first wait below looks for.
    std::unique_ptr<DatabaseUpdateRetry> screen;
    LifetimeGuard shown;

    // Steps that have nothing to do with the database do nothing. The splash, the failure screen
    // and the app write to the log, so its order shows how far start-up came.
    StartupSteps steps{
        .runSelfTest = []() -> Task<void> { co_return; },
        .bindUi = [] {},
        .installErrorHandlers = [] {},
        .showSplash = [&] { log.push_back("splash"); },
        .openDatabase = upgrade.open(),
        .loadAppVersion = []() -> Task<void> { co_return; },
        .startLocalAi = []() -> Task<void> { co_return; },
        .silenceFrameworkLogging = [] {},
        .startBackend = []() -> Task<void> { co_return; },
        .loadThemeSnapshot = []() -> Task<design::ThemeStartupSnapshot> {
            co_return design::ThemeStartupSnapshot{};
        },
        .loadRoutePlan = []() -> Task<AppRouteRestorePlan> { co_return AppRouteRestorePlan{}; },
        .configureRouter = [](const AppRouteRestorePlan&) {},
        .showDatabaseUpdateFailed = [&](DatabaseUpgradeFailure failure) -> Task<void> {
            // Start-up is suspended in this step until the screen recovers. The screen's callback
            // holds a copy of the completer, and completing that copy ends the wait below, after
            // which start-up can go on to the app.
            Completer<void> recovered;
            screen = std::make_unique<DatabaseUpdateRetry>(
                failure, upgrade.open(), [recovered]() mutable { recovered.complete(); });
            // Nothing suspends between creating the screen and this entry, so whoever sees the
            // screen from the main loop also finds its title in the log.
            log.push_back(databaseUpdateFailedText(screen->failure()).title);
            auto done = recovered.future();
            co_await std::move(done);
        },
        .runApp = [&](const design::ThemeStartupSnapshot&) { log.push_back("app"); },
    };
    // Spawned and not run to completion: start-up can't end until the retry further down succeeds,
    // so waiting for it here would block the test.
    spawn(runStartup(std::move(steps)), "test start-up");
    ASSERT_TRUE(dbt::pumpUntil([&] { return screen != nullptr; }));
    EXPECT_EQ(log, (std::vector<std::string>{"splash", "Kestrova couldn't finish updating"}));
    // The failed step left the file at its old version, so a retry starts from the same point.
    EXPECT_EQ(dbt::userVersion(upgrade.path), 91);

    // Still failing: the screen shows the new failure and can be tried again.
    runUntilComplete(screen->tryAgain(shown.token()));
    EXPECT_FALSE(screen->trying());
    EXPECT_FALSE(screen->recovered());
    EXPECT_EQ(screen->failure().kind(), DatabaseUpgradeFailure::Kind::databaseMigrationFailed);

    *upgrade.fault = false;
    bool sawTrying = false;
    // Several notifications may arrive during an attempt, so the flag latches: one notification
    // with the attempt running is enough to keep it true.
    screen->setOnChange([&] { sawTrying = sawTrying || screen->trying(); });
    runUntilComplete(screen->tryAgain(shown.token()));
    EXPECT_TRUE(sawTrying);
    EXPECT_TRUE(screen->recovered());
    // The recovery only completes a future; start-up resumes from the main loop, which has to be
    // pumped before the app entry appears.
    ASSERT_TRUE(dbt::pumpUntil([&] { return log.back() == "app"; }));
    // Compared with the current schema and not with 92, because the upgrade runs through to the
    // newest version.
    EXPECT_EQ(dbt::userVersion(upgrade.path), db::AppDatabase::schemaVersion);
    // Three opens: start-up's own, the retry that still failed and the retry that succeeded.
    EXPECT_EQ(*upgrade.opens, 3);
}

TEST(DatabaseUpdateRetryTest, ARetryIsIgnoredWhileOneRunsAndAfterRecovery) {
    bindMainContext();
    // Keeps the first attempt pending until the test answers, so that the second call falls inside
    // it.
    Completer<std::optional<DatabaseUpgradeFailure>> answer;
    int retries = 0;
    int recoveries = 0;
    DatabaseUpdateRetry retry(
        DatabaseUpgradeFailure::copyFailed(std::make_exception_ptr(std::runtime_error("x"))),
        [&]() -> Task<std::optional<DatabaseUpgradeFailure>> {
            // Counted before the wait, so a second attempt would show up even if it never
            // finished.
            ++retries;
            auto value = answer.future();
            co_return co_await std::move(value);
        },
        [&] { ++recoveries; });
    LifetimeGuard shown;
    spawn(retry.tryAgain(shown.token()));
    spawn(retry.tryAgain(shown.token()));
    // An empty optional means that the open gave no failure, which counts as recovery.
    answer.complete(std::nullopt);
    ASSERT_TRUE(dbt::pumpUntil([&] { return retry.recovered(); }));
    // This call comes after recovery and must return without starting the operation, so the count
    // stays at 1.
    runUntilComplete(retry.tryAgain(shown.token()));
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(recoveries, 1);
    EXPECT_TRUE(retry.trying());  // the button stays disabled until the screen is replaced
}

TEST(DatabaseUpdateRetryTest, AScreenGoneBeforeTheRetryEndsIsLeftAlone) {
    bindMainContext();
    Completer<std::optional<DatabaseUpgradeFailure>> answer;
    int recoveries = 0;
    DatabaseUpdateRetry retry(
        DatabaseUpgradeFailure::copyFailed(std::make_exception_ptr(std::runtime_error("x"))),
        [&]() -> Task<std::optional<DatabaseUpgradeFailure>> {
            auto value = answer.future();
            co_return co_await std::move(value);
        },
        [&] { ++recoveries; });
    auto shown = std::make_unique<LifetimeGuard>();
    bool ended = false;
    // The attempt is wrapped so that its end can be seen: with the screen gone, neither the
    // recovery callback nor the recovered state would signal it. The retry and the flag are passed
    // by reference and outlive the coroutine, since the test waits for the flag.
    auto run = [](DatabaseUpdateRetry& r, LifetimeToken token, bool& done) -> Task<void> {
        auto attempt = r.tryAgain(std::move(token));
        co_await std::move(attempt);
        done = true;
    };
    spawn(run(retry, shown->token(), ended));
    // Ends the lifetime behind the token before the answer arrives. The answer is a success, yet
    // it must neither call back nor change the recovered state.
    shown.reset();
    answer.complete(std::nullopt);
    ASSERT_TRUE(dbt::pumpUntil([&] { return ended; }));
    EXPECT_EQ(recoveries, 0);
    EXPECT_FALSE(retry.recovered());
}

TEST(DatabaseUpdateRetryTest, AnErrorThatIsNotAnUpgradeFailureCountsAsAnOpen) {
    bindMainContext();
    bool recovered = false;
    DatabaseUpdateRetry retry(
        DatabaseUpgradeFailure::copyFailed(std::make_exception_ptr(std::runtime_error("x"))),
        []() -> Task<std::optional<DatabaseUpgradeFailure>> {
            throw std::runtime_error("disk I/O error");
            // Never reached, but it makes the lambda a coroutine. The exception is therefore kept
            // in the task and comes out where the task is awaited, not from the call that creates
            // it.
            co_return std::nullopt;
        },
        [&] { recovered = true; });
    LifetimeGuard shown;
    runUntilComplete(retry.tryAgain(shown.token()));
    EXPECT_TRUE(recovered);
}

}  // namespace
}  // namespace kestrova::app
