// The composition check: an unset port is named, stops a strict start, and is made inert
// otherwise; the ports that only the app sets are reached.
#include <gtest/gtest.h>

#include <functional>

#include "app/root/root_composition.h"
#include "root_test_support.h"

namespace kestrova::app::testing {
namespace {

TEST(RootComposition, UnsetPortsAreNamedAndAStrictStartRefusesThem) {
    const std::vector<std::pair<std::string, std::function<void(RootDependencies&)>>> cases{
        {"sync.fetchLatestServerSequence",
         [](RootDependencies& d) { d.sync.fetchLatestServerSequence = nullptr; }},
        {"services.flushPendingRelabels",
         [](RootDependencies& d) { d.services.flushPendingRelabels = nullptr; }},
        {"account.invalidateSyncUsage",
         [](RootDependencies& d) { d.account.invalidateSyncUsage = nullptr; }},
        {"prompts.cancelPending", [](RootDependencies& d) { d.prompts.cancelPending = nullptr; }},
    };
    RootHarness h;
    EXPECT_TRUE(unsetRootPorts(h.dependencies()).empty());
    for (const auto& [name, unset] : cases) {
        SCOPED_TRACE(name);
        RootDependencies deps = h.dependencies();
        unset(deps);
        EXPECT_EQ(unsetRootPorts(deps), std::vector<std::string>{name});
        deps.strictComposition = true;
        try {
            MainAppState root(std::move(deps), {});
            ADD_FAILURE() << "a strict start accepted an unset port";
        } catch (const RootCompositionError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

TEST(RootComposition, ALenientStartLogsTheUnsetPortsAndRunsWithoutThem) {
    RootHarness h;
    RootDependencies deps = h.dependencies();
    deps.strictComposition = false;
    deps.services.flushPendingRelabels = nullptr;
    deps.account.invalidateSyncUsage = nullptr;
    h.root = std::make_unique<MainAppState>(std::move(deps), RootHarness::signedInWithSync());
    EXPECT_EQ(h.root->unsetPorts(), (std::vector<std::string>{"services.flushPendingRelabels",
                                                              "account.invalidateSyncUsage"}));
    h.firstFrame();
    h.timers->advance(MainAppState::kStartupChoresDelay);
    // The stand-ins answer: the quit flush still reaches the watcher.
    runUntilComplete(h.root->flushBeforeQuit());
    EXPECT_EQ(h.sync.watcherFlushes, 1);
}

// The notes' last account is recorded before any pass or prompt of a new account can run: for
// the user restored at start, and for each change of user.
TEST(RootComposition, AChangeOfUserDropsTheMismatchAndDisposalCancelsThePrompts) {
    RootHarness h;
    MainAppState& root = h.makeRunning();
    ASSERT_FALSE(h.sync.accountRecordsAtRun.empty());
    EXPECT_EQ(h.sync.accountRecordsAtRun.front(), 1);
    h.events.clear();
    root.setCurrentUser(SignedInUser{"user-2", "b@example.com"});
    EXPECT_EQ(h.events, std::vector<std::string>{"clearAccountMismatch"});
    EXPECT_EQ(h.accountRecords, 2);
    root.setCurrentUser(SignedInUser{"user-2", "b@example.com"});  // the same user again
    EXPECT_EQ(h.accountRecords, 2);
    root.dispose();
    EXPECT_EQ(h.events.back(), "cancelPrompts");
}

}  // namespace
}  // namespace kestrova::app::testing
