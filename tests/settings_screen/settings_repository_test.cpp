/*
 * Tests the repository that keeps the user settings in one row, which it creates, repairs and
 * relabels when needed. The device id and the clock come from the fixture, so the tests know what
 * a write is stamped with. A stamped write raises the version by one and a skipped write leaves it
 * alone, so the version serves as a count of writes. Most tests read the table through only(),
 * which also checks that a single row is left.
 */
#include "features/settings_screen/providers/settings_repository.h"

#include <gtest/gtest.h>

#include <vector>

#include "../notes/notes_test_support.h"
#include "core/async/main_loop.h"
#include "db/tables/user_settings.h"

namespace kestrova::settings {
namespace {

using notes::testing::openTestDatabase;
using notes::testing::wait;

class SettingsRepositoryTest : public ::testing::Test {
  protected:
    std::shared_ptr<db::AppDatabase> database{openTestDatabase()};
    // Counted in microseconds. The repository's clock reads this member when it is called, so
    // assigning a new time moves the clock without building a new repository.
    DateTime now{1'700'000'000'000'000, true};
    SettingsRepository repository{database, []() -> Task<std::string> { co_return "dev-a"; },
                                  [this] { return now; }};

    std::vector<db::UserSetting> rows() {
        const auto& t = database->userSettings();
        return wait(database->select(t, {.orderBy = {t.id.asc()}}));
    }
    // A failed EXPECT does not stop the function, so the row is taken with at(): on an empty table
    // it throws instead of reading past the end.
    db::UserSetting only() {
        auto all = rows();
        EXPECT_EQ(all.size(), 1u);
        return all.at(0);
    }
    // Writes past the repository, which makes duplicate rows and other sync ids possible. Seconds
    // are turned into microseconds, so 10 becomes 10,000,000.
    void insertRow(std::int64_t updatedAtSeconds, std::int64_t version,
                   std::optional<std::string> syncId = db::kUserSettingsSingletonSyncId) {
        db::UserSettingsCompanion c;
        c.updatedAt = DateTime{updatedAtSeconds * 1'000'000, true};
        c.version = version;
        c.syncId = std::move(syncId);
        wait(database->insert(database->userSettings(), c));
    }
};

TEST_F(SettingsRepositoryTest, FirstCallCreatesTheDefaultRowAndAnswersFalse) {
    // Even this question creates the row when the table is empty, so asking is not free of writes.
    EXPECT_FALSE(wait(repository.hasSeenSyncPrompt("user-1")));
    const auto row = only();
    EXPECT_EQ(row.themeName, "softDark");
    EXPECT_EQ(row.syncId, db::kUserSettingsSingletonSyncId);
    EXPECT_EQ(row.version, 1);
    EXPECT_EQ(row.lastWriterDeviceId, "dev-a");
    EXPECT_DOUBLE_EQ(row.midnightBackgroundOpacity, 0.3);
}

TEST_F(SettingsRepositoryTest, ThemeNameIsAnUnstampedWriteOnlyWhenItDiffers) {
    wait(repository.getOrCreate());
    // The clock moves on after the row was created. A stamped write would leave this later time in
    // updatedAt, but the check below still finds the earlier one.
    now = DateTime{1'800'000'000'000'000, true};
    wait(repository.setThemeName("softDark"));
    wait(repository.setThemeName("softWhite"));
    const auto row = only();
    EXPECT_EQ(row.themeName, "softWhite");
    EXPECT_EQ(row.version, 1);
    EXPECT_EQ(row.updatedAt.epochMicros, 1'700'000'000'000'000);
}

TEST_F(SettingsRepositoryTest, BackgroundWritesFollowTheSlotTable) {
    const db::Blob image{1, 2, 3};
    // Every ink mode shares the industrial slot.
    wait(repository.setBackgroundImage(StoredThemeMode::aurora, image));
    EXPECT_EQ(only().industrialBackground, image);
    EXPECT_EQ(backgroundImageOf(only(), StoredThemeMode::softDark), image);
    EXPECT_EQ(backgroundImageOf(only(), StoredThemeMode::eclipse), image);
    EXPECT_EQ(only().version, 2);
    // The same bytes, or clearing an empty slot, write nothing.
    wait(repository.setBackgroundImage(StoredThemeMode::softDark, image));
    // Midnight has a slot of its own, still empty, so clearing it changes nothing. Clearing
    // through softDark below does empty the slot that aurora filled.
    wait(repository.setBackgroundImage(StoredThemeMode::midnight, std::nullopt));
    EXPECT_EQ(only().version, 2);
    wait(repository.setBackgroundImage(StoredThemeMode::softDark, std::nullopt));
    EXPECT_FALSE(only().industrialBackground.has_value());
    EXPECT_EQ(only().version, 3);
}

TEST_F(SettingsRepositoryTest, OpacityWithinTheToleranceAndProWriteNothing) {
    wait(repository.getOrCreate());
    struct Case {
        StoredThemeMode mode;
        double opacity;
        std::int64_t versionAfter;
    };
    // The cases run in order on the same row, so the expected versions add up. 0.30005 is only
    // 0.00005 away from the starting value and is skipped. Bamboo's 0.35 is a real change and
    // gives version 2; creative then finds 0.35 already in the shared slot.
    const Case cases[] = {
        {StoredThemeMode::creative, 0.30005, 1},
        {StoredThemeMode::pro, 0.9, 1},
        {StoredThemeMode::bamboo, 0.35, 2},  // bamboo shares the creative slot
        {StoredThemeMode::creative, 0.35, 2},
    };
    for (const Case& c : cases) {
        wait(repository.setBackgroundOpacity(c.mode, c.opacity));
        EXPECT_EQ(only().version, c.versionAfter) << c.opacity;
    }
    EXPECT_DOUBLE_EQ(only().creativeBackgroundOpacity, 0.35);
    wait(repository.setBackgroundImage(StoredThemeMode::pro, db::Blob{9}));
    EXPECT_EQ(only().version, 2);
    // Pro has no slot of its own: the 0.9 and the image were both ignored, and its opacity still
    // reads as 0.3.
    EXPECT_DOUBLE_EQ(backgroundOpacityOf(only(), StoredThemeMode::pro), 0.3);
}

TEST_F(SettingsRepositoryTest, RepairKeepsTheNewestRowAndDeletesTheOthers) {
    insertRow(10, 1);
    insertRow(20, 4);
    insertRow(20, 5);
    const auto kept = wait(repository.getOrCreate());
    // Time decides first, which rules out the row from 10. The other two tie at 20, so the higher
    // version wins. The repair does not raise that version: it stays 5.
    EXPECT_EQ(kept.version, 5);
    EXPECT_EQ(only().version, 5);
}

TEST_F(SettingsRepositoryTest, AnotherSyncIdIsRelabelledWithTheNextVersion) {
    // The row is kept with its settings and gets the shared id. That counts as a change, so the
    // version goes from 3 to 4.
    insertRow(10, 3, "legacy-id");
    const auto row = wait(repository.getOrCreate());
    EXPECT_EQ(row.syncId, db::kUserSettingsSingletonSyncId);
    EXPECT_EQ(row.version, 4);
}

TEST_F(SettingsRepositoryTest, SyncPromptIsWrittenOncePerUser) {
    wait(repository.markSyncPromptSeen("user-1"));
    // The call first created the row with version 1 and then stamped the mark as version 2. The
    // repeat below finds the same user and writes nothing.
    EXPECT_EQ(only().version, 2);
    wait(repository.markSyncPromptSeen("user-1"));
    EXPECT_EQ(only().version, 2);
    EXPECT_TRUE(wait(repository.hasSeenSyncPrompt("user-1")));
    wait(repository.markSyncPromptSeen("user-2"));
    EXPECT_EQ(only().lastSyncPromptUserId, "user-2");
    EXPECT_EQ(only().version, 3);
    // Only the last user is remembered, so marking user-2 makes user-1 count as not having seen
    // the prompt.
    EXPECT_FALSE(wait(repository.hasSeenSyncPrompt("user-1")));
}

// Two first calls at once used to both find the table empty and insert; the loser's write went
// with its deleted row. One job per operation keeps both writes on one row.
TEST_F(SettingsRepositoryTest, ConcurrentFirstCallsLeaveOneRowWithBothWrites) {
    int done = 0;
    // The captured reference lives in the lambda object and not in the coroutine, so finish and
    // done must outlive both tasks. The wait below makes sure of that. The write is taken by value
    // so that the coroutine owns it until it has finished.
    auto finish = [&done](Task<void> write) -> Task<void> {
        co_await std::move(write);
        ++done;
    };
    spawn(finish(repository.setBackgroundImage(StoredThemeMode::midnight, db::Blob{7})));
    spawn(finish(repository.setBackgroundOpacity(StoredThemeMode::snowfall, 0.8)));
    // Both are in flight before either reaches the database.
    wait([](int& count) -> Task<void> {
        // Awaiting onMain gives the main loop a turn on each pass. A plain loop would block the
        // very writes it is waiting for.
        while (count < 2) {
            co_await onMain();
        }
    }(done));
    const auto row = only();
    EXPECT_EQ(row.midnightBackground, db::Blob{7});
    EXPECT_DOUBLE_EQ(row.snowfallBackgroundOpacity, 0.8);
    // Two stamped writes took two versions.
    EXPECT_EQ(row.version, 3);
}

}  // namespace
}  // namespace kestrova::settings
