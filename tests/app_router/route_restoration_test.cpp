/*
 * Covers how the last location is saved, filtered and turned into a start-up plan. Navigation on
 * an AppRouter passes through RouteStatePersistence, which normalises the location and writes a
 * visited and a base value to the preferences. At the next start these two become a plan with a
 * base location and possibly a pending one to open over it. Configuring a router starts it at the
 * base and hands the pending location back to the caller.
 */
#include "app/router/route_restoration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "core/async/run_until_complete.h"
#include "core/platform/app_directories.h"
#include "core/prefs/preferences_store.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

TEST(RouteRestoration, NormalisesOnlyKnownLocations) {
    struct Case {
        std::optional<std::string_view> in;
        std::optional<std::string> out;
    };
    // Only listed screens can be restored; others give nullopt even though the router may know
    // them. One-time parameters such as openToken and openAi are removed while compose and
    // activateKeyboard stay, and the query is written again in form encoding, so a%20b becomes
    // a+b.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"/", "/"},
        {"/?openToken=abc&openAi=1&compose=1", "/?compose=1"},
        {"/calendar?focusDate=2024-03-05", "/calendar?focusDate=2024-03-05"},
        {"/todos/", "/todos"},
        {"/edit-thought/42", "/edit-thought/42"},
        {"/edit-thought/42?activateKeyboard=1&openAi=1", "/edit-thought/42?activateKeyboard=1"},
        {"/edit-thought/0x2A", std::nullopt},  // the router takes it, restoration does not
        {"/edit-thought/abc", std::nullopt},
        {"/edit-thought/\u0663", std::nullopt},  // a digit of another script
        {"/changelog", "/changelog"},
        {"/settings?tab=a%20b", "/settings?tab=a+b"},
        {"/graph", std::nullopt},
        {"/feedback", std::nullopt},
        {"/insight/1/ingest", std::nullopt},
        {"/sensitive-settings", std::nullopt},
        {"/reset-password?code=1", std::nullopt},
        {"/debug-performance", std::nullopt},
        {"/%zz", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeRestorableLocation(c.in), c.out) << c.in.value_or("<none>");
    }
}

TEST(RouteRestoration, LocationSets) {
    // Only the path decides, so a focusDate that is no date does not matter.
    EXPECT_TRUE(isBaseLocation("/calendar?focusDate=x"));
    EXPECT_TRUE(isBaseLocation("/%zz"));  // unparsable text counts as "/"
    EXPECT_FALSE(isBaseLocation("/settings"));
    EXPECT_TRUE(isOverlayLocation("/edit-thought/7?activateKeyboard=1"));
    EXPECT_FALSE(isOverlayLocation("/graph"));
    EXPECT_EQ(locationPath("/calendar?x=1"), "/calendar");
    // A location that is no base itself falls back to the root.
    EXPECT_EQ(baseLocationFor("/archive"), "/");
}

TEST(RouteRestoration, PlansFromTheStoredLocations) {
    struct Case {
        std::optional<std::string> visited;
        std::optional<std::string> base;
        std::string planBase;
        std::optional<std::string> pending;
    };
    const Case cases[] = {
        {"/edit-thought/42", "/calendar?focusDate=2024-03-05", "/calendar?focusDate=2024-03-05",
         "/edit-thought/42"},
        {"/settings", std::nullopt, "/", "/settings"},
        {"/settings", "/archive", "/", "/settings"},  // a stored base that is no base
        {"/settings", "/graph", "/", "/settings"},
        {"/todos", "/calendar", "/todos", std::nullopt},
        {"/graph", "/calendar", "/", std::nullopt},
        {"/changelog", std::nullopt, "/", "/changelog"},
        {"/?openToken=abc&compose=1", std::nullopt, "/?compose=1", std::nullopt},
        {std::nullopt, "/calendar", "/", std::nullopt},
        {"not a location%", "/todos", "/", std::nullopt},
    };
    for (const Case& c : cases) {
        const AppRouteRestorePlan plan = routeRestorePlanFrom(c.visited, c.base);
        EXPECT_EQ(plan.baseLocation, c.planBase) << c.visited.value_or("<none>");
        EXPECT_EQ(plan.pendingLocation, c.pending) << c.visited.value_or("<none>");
    }
}

class RouteStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time apart. The
        // directory is still emptied first, since a process id can come round again.
        dir_ = fs::temp_directory_path() /
               ("kestrova-router-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        store_ = std::make_shared<PreferencesStore>(dir_);
    }
    void TearDown() override {
        // Gives up the fixture's reference to the store before its directory is deleted.
        store_.reset();
        fs::remove_all(dir_);
    }
    PreferencesOpener opener() {
        // Captures the shared pointer by value, so the opener keeps the store alive. Each call
        // returns the same store, which makes writes by the tested code visible to visited() and
        // base().
        return [store = store_] { return store; };
    }
    std::optional<std::string> visited() const {
        return store_->getString(kLastVisitedLocationKey);
    }
    std::optional<std::string> base() const { return store_->getString(kLastBaseLocationKey); }

    fs::path dir_;
    std::shared_ptr<PreferencesStore> store_;
};

TEST_F(RouteStoreTest, LoadsThePlanFromTheStore) {
    store_->setString(kLastVisitedLocationKey, "/edit-thought/42");
    store_->setString(kLastBaseLocationKey, "/calendar?focusDate=2024-03-05");
    const AppRouteRestorePlan plan = runUntilComplete(loadRouteRestorePlan(opener()));
    EXPECT_EQ(plan.baseLocation, "/calendar?focusDate=2024-03-05");
    EXPECT_EQ(plan.pendingLocation, "/edit-thought/42");

    PreferencesOpener broken = []() -> std::shared_ptr<PreferencesStore> {
        throw std::runtime_error("unreadable");
    };
    // Loading passes an open failure on to the caller, unlike the saving side, which swallows it.
    EXPECT_THROW(runUntilComplete(loadRouteRestorePlan(broken)), std::runtime_error);
}

TEST_F(RouteStoreTest, RecordsVisitedAndBaseLocations) {
    AppRouter router("/");
    RouteStatePersistence persistence(router, opener());
    // Starting records the current location at once, without waiting for the first navigation.
    persistence.start();
    EXPECT_EQ(visited(), "/");
    EXPECT_EQ(base(), "/");

    // openAi is stripped before saving. The editor is an overlay, so only the visited value
    // changes and the base stays "/".
    router.push("/edit-thought/42?openAi=1");
    EXPECT_EQ(visited(), "/edit-thought/42");
    EXPECT_EQ(base(), "/");

    // The calendar is a base location, so both values move together.
    router.go("/calendar?focusDate=2024-03-05");
    EXPECT_EQ(visited(), "/calendar?focusDate=2024-03-05");
    EXPECT_EQ(base(), "/calendar?focusDate=2024-03-05");

    // Screens that are never restored leave the record alone.
    router.push("/graph");
    router.push("/feedback");
    EXPECT_EQ(visited(), "/calendar?focusDate=2024-03-05");

    router.go("/?openToken=abc&openAi=1&compose=1");
    EXPECT_EQ(visited(), "/?compose=1");
    EXPECT_EQ(base(), "/?compose=1");
}

TEST_F(RouteStoreTest, SameLocationAgainWritesNothing) {
    AppRouter router("/todos");
    RouteStatePersistence persistence(router, opener());
    persistence.start();
    router.push("/settings");
    // Marks the stored values: any write would replace them.
    store_->setString(kLastVisitedLocationKey, "marker");
    store_->setString(kLastBaseLocationKey, "marker");
    router.push("/settings");
    router.push("/settings?openToken=t");  // the same location once normalised
    EXPECT_EQ(visited(), "marker");
    EXPECT_EQ(base(), "marker");

    // Back on the task board: the visited location changed, the base did not.
    router.pop();
    router.pop();
    router.pop();
    EXPECT_EQ(visited(), "/todos");
    EXPECT_EQ(base(), "marker");
}

TEST_F(RouteStoreTest, StartsFromTheKeptValues) {
    store_->setString(kLastVisitedLocationKey, "/todos");
    store_->setString(kLastBaseLocationKey, "/todos");
    AppRouter router("/todos");
    store_->setString("unrelated", "x");
    RouteStatePersistence persistence(router, opener());
    persistence.start();
    EXPECT_EQ(persistence.lastVisited(), "/todos");
    EXPECT_EQ(persistence.lastBase(), "/todos");
}

// The opener throws on each call, so nothing can be saved, yet the router must still move and the
// persistence must still remember the latest location.
TEST(RouteStatePersistence, StoreFailuresNeverStopNavigation) {
    int opens = 0;
    PreferencesOpener broken = [&opens]() -> std::shared_ptr<PreferencesStore> {
        ++opens;
        throw std::runtime_error("disk gone");
    };
    AppRouter router("/");
    RouteStatePersistence persistence(router, broken);
    EXPECT_NO_THROW(persistence.start());
    EXPECT_NO_THROW(router.push("/settings"));
    EXPECT_EQ(router.currentLocation(), "/settings");
    EXPECT_EQ(persistence.lastVisited(), "/settings");
    EXPECT_GE(opens, 2);  // each save tries the store again
}

TEST_F(RouteStoreTest, ConfigureDropsAPendingLocationEqualToTheBase) {
    // Opening the pending location would only put a second copy of the same screen on top, so it
    // is dropped.
    ConfiguredRouter same = configureRouter({"/todos", "/todos"}, opener());
    EXPECT_EQ(same.router->currentLocation(), "/todos");
    EXPECT_FALSE(same.pendingLocation);

    // The pending location is normalised as well, which removes openToken. It is returned and not
    // pushed, so the stack holds just the base.
    ConfiguredRouter over = configureRouter({"/", "/edit-thought/7?openToken=x"}, opener());
    EXPECT_EQ(over.pendingLocation, "/edit-thought/7");
    EXPECT_EQ(over.router->stack().size(), 1u);
    // A pending location that cannot be restored is dropped.
    EXPECT_FALSE(configureRouter({"/", "/graph"}, opener()).pendingLocation);
}

// The process router can be set only once, so the steps that depend on it share one test and run
// in this order.
TEST(RouteRestoration, ConfiguresTheProcessRouterOnce) {
    const fs::path dir =
        fs::temp_directory_path() / ("kestrova-router-app-" + std::to_string(getpid()));
    AppDirectoryOverrides overrides;
    overrides.applicationSupport = dir;
    // The override must be in force before the process-wide calls below, so that they see the
    // temporary support directory.
    ScopedAppDirectories scope(overrides);
    configureAppRouter({"/calendar", "/edit-thought/42"});
    EXPECT_EQ(appRouter().currentLocation(), "/calendar");
    EXPECT_EQ(pendingRestoredLocation(), "/edit-thought/42");
    // Reading the pending location leaves it in place; taking it also clears it, so a second take
    // finds nothing and it cannot be opened twice.
    EXPECT_EQ(takePendingRestoredLocation(), "/edit-thought/42");
    EXPECT_FALSE(takePendingRestoredLocation());

    // Uses try and catch because the message is checked as well as the type.
    try {
        setAppRouter(createAppRouter("/"));
        FAIL() << "a second router was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Field 'appRouter' has already been initialized.");
    }
    EXPECT_THROW(configureAppRouter({}), std::logic_error);
    // Flushes the store before its directory is removed, so that no outstanding write is left for
    // later.
    openPreferencesStore()->flush();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova
