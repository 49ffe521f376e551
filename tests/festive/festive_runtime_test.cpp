// The festive runtime: the state follows the preferences and the day, the friendship bridge
// settles with the synced row, and an account change forgets the previous account's hearts.
#include "features/festive/festive_runtime.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "../core/async/async_test_support.h"
#include "../notes/notes_test_support.h"
#include "core/async/manual_timer_source.h"
#include "core/prefs/preferences_store.h"
#include "features/festive/companion_friendship_store.h"
#include "support/drain_tasks.h"

namespace kestrova::festive {
namespace {

using notes::testing::wait;

class Runtime : public ::testing::Test {
  protected:
    Runtime() {
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("festive-rt-XXXXXX", nullptr),
                                                     &g_free);
        folder = dir.get();
        prefs = std::make_shared<PreferencesStore>(folder);
    }
    ~Runtime() override {
        runtime.reset();
        // A push or pull still on the database worker ends here, with the database it holds:
        // left running, the worker would read the row while the process tears down.
        ::kestrova::testing::drainDetachedTasks();
        prefs.reset();
        std::filesystem::remove_all(folder);
    }
    void start(FestiveDateTime at) {
        FestiveRuntimeDeps deps;
        deps.prefs = prefs;
        deps.timers = timers;
        deps.clock = [this, at] {
            // The wall clock moves with the manual timers.
            FestiveDateTime t = at;
            const std::int64_t secs = timers->now().count() / 1000;
            const std::int64_t total = t.hour * 3600 + t.minute * 60 + t.second + secs;
            FestiveDateTime day = t;
            for (std::int64_t d = 0; d < total / 86400; ++d) {
                day = festiveNextMidnight(day);
            }
            day.hour = static_cast<int>(total % 86400 / 3600);
            day.minute = static_cast<int>(total % 3600 / 60);
            day.second = static_cast<int>(total % 60);
            return day;
        };
        deps.friendshipSources = {[] { return 1; }, [] { return 50; }};
        deps.publish = [this](const Festive& f) { published.push_back(f); };
        runtime = std::make_unique<FestiveRuntime>(std::move(deps));
    }

    std::filesystem::path folder;
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<FestiveRuntime> runtime;
    std::vector<Festive> published;
};

TEST_F(Runtime, FollowsThePreferencesAndTheDay) {
    start({2026, 10, 30, 23, 59});
    EXPECT_FALSE(runtime->festive().enabled);  // fun unset: off
    EXPECT_TRUE(published.empty());
    prefs->setBool(kFunKey, true);
    runtime->preferencesChanged();
    ASSERT_EQ(published.size(), 1U);
    EXPECT_TRUE(runtime->festive().isActive(kHalloween, FestivePhase::peak));
    EXPECT_FALSE(runtime->festive().isActive(kHalloween, FestivePhase::day));
    runtime->preferencesChanged();  // nothing changed: nothing published
    EXPECT_EQ(published.size(), 1U);
    timers->advance(std::chrono::seconds(61));
    EXPECT_TRUE(runtime->festive().isActive(kHalloween, FestivePhase::day));
    EXPECT_EQ(published.size(), 2U);
}

TEST_F(Runtime, TheBridgeSettlesWithTheRow) {
    prefs->setBool(kFunKey, true);
    start({2026, 5, 5, 12});
    auto database = std::shared_ptr<db::AppDatabase>(notes::testing::openTestDatabase());
    auto store = std::make_shared<CompanionFriendshipStore>(
        database, []() -> Task<std::string> { co_return std::string("me"); },
        [] { return std::int64_t{777}; });
    // Another device already wrote more cat hearts and an earlier skin.
    wait(store->saveLocal({0, 2, "curly", 10}));
    runtime->startSync(store, watchFriendshipChanges(*database));
    ASSERT_TRUE(testing::pumpUntil([&] { return runtime->friendship().value().cat == 2; }));
    EXPECT_EQ(runtime->friendship().value().wildCatSkin, CatSkin::curly);
    runtime->friendship().addHeart(FestiveCompanion::bat);
    ASSERT_TRUE(testing::pumpUntil([&] {
        const auto row = wait(store->read());
        return row && row->record.bat == 1;
    }));
    EXPECT_EQ(runtime->festive().wildCatCoat, catCoatOf(CatSkin::curly));
}

TEST_F(Runtime, AnAccountChangeStartsFromNoHearts) {
    prefs->setBool(kFunKey, true);
    prefs->setInt(kBatFriendshipKey, 3);
    start({2026, 5, 5, 12});
    EXPECT_TRUE(runtime->festive().batFriend);
    runtime->accountChanged();
    EXPECT_EQ(runtime->friendship().value().bat, 0);
    EXPECT_FALSE(runtime->festive().batFriend);
    EXPECT_EQ(prefs->getInt(kBatFriendshipKey), std::nullopt);
}

}  // namespace
}  // namespace kestrova::festive
