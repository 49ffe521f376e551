// The single settings row: created on first use, reduced to the newest row, relabelled with the
// singleton sync id, and the partial row the import builds from another device's settings.
#include <gtest/gtest.h>

#include "db/tables/user_settings.h"
#include "notes_test_db.h"

namespace kestrova::db {
namespace {

class UserSettingsTest : public testing::NotesDbTest {
  protected:
    UserSetting getOrCreate() {
        return onWorker([](Session& s) {
            return getOrCreateUserSettings(s, DateTime::fromSeconds(5000), "device-1");
        });
    }
};

TEST_F(UserSettingsTest, FirstUseCreatesTheSingletonRow) {
    const UserSetting row = getOrCreate();
    EXPECT_EQ(row.syncId, "__singleton__");
    EXPECT_EQ(row.themeName, "softDark");
    EXPECT_EQ(row.midnightBackgroundOpacity, 0.3);
    EXPECT_EQ(row.creativeBackground, std::nullopt);
    EXPECT_EQ(row.version, 1);
    EXPECT_EQ(row.lastWriterDeviceId, "device-1");
    EXPECT_EQ(getOrCreate(), row);
    EXPECT_EQ(count("user_settings"), 1);
}

TEST_F(UserSettingsTest, KeepsTheNewestRowAndRelabelsIt) {
    // Order: updated_at, then version, then id, all descending.
    exec(
        "INSERT INTO user_settings (sync_id, theme_name, updated_at, version) VALUES "
        "('a', 'old', 100, 9), ('b', 'tie-low', 200, 2), ('b', 'newest', 200, 3), "
        "(NULL, 'tie-id', 200, 3)");
    const UserSetting row = getOrCreate();
    EXPECT_EQ(row.themeName, "tie-id");
    EXPECT_EQ(row.syncId, "__singleton__");
    // Without a sync id the largest version of all rows counts; by then only the kept row is
    // left, so the version is its own + 1.
    EXPECT_EQ(row.version, 4);
    EXPECT_EQ(row.updatedAt, DateTime::fromSeconds(5000));
    EXPECT_EQ(count("user_settings"), 1);
}

TEST_F(UserSettingsTest, NextVersionLooksAtRowsSharingTheSyncId) {
    exec("INSERT INTO user_settings (sync_id, version) VALUES (' x ', 2), ('x', 7), ('y', 40)");
    const auto version = onWorker([](Session& s) {
        const auto rows = s.select(std::string_view("SELECT * FROM user_settings WHERE id = 1"));
        UserSettingsTable table(nullptr);
        return nextUserSettingsVersion(s, table.map(rows[0]));
    });
    EXPECT_EQ(version, 8);
}

// The sync offer is remembered per user on the settings row, as a stamped write.
TEST_F(UserSettingsTest, TheSyncOfferIsRememberedForOneUser) {
    const auto seen = [this](const char* user) {
        return onWorker([user](Session& s) { return hasSeenSyncPrompt(s, user); });
    };
    EXPECT_FALSE(seen("user-1"));  // also with no row at all
    const UserSetting before = getOrCreate();
    onWorker([](Session& s) {
        markSyncPromptSeen(s, "user-1", DateTime::fromSeconds(6000), "device-2");
        return 0;
    });
    EXPECT_TRUE(seen("user-1"));
    EXPECT_FALSE(seen("user-2"));
    const UserSetting after = getOrCreate();
    EXPECT_EQ(after.lastSyncPromptAt, DateTime::fromSeconds(6000));
    EXPECT_EQ(after.version, before.version + 1);
    EXPECT_EQ(after.lastWriterDeviceId, "device-2");
    EXPECT_EQ(count("user_settings"), 1);
}

TEST_F(UserSettingsTest, ZeroOpacityIsStoredAsZero) {
    getOrCreate();
    exec("UPDATE user_settings SET snowfall_background_opacity = 0");
    EXPECT_EQ(getOrCreate().snowfallBackgroundOpacity, 0.0);
}

TEST(UserSettingRowTest, ImagesCompareByContent) {
    UserSetting a;
    a.creativeBackground = Blob{1, 2, 3};
    UserSetting b = a;
    b.creativeBackground = Blob{1, 2, 3};
    EXPECT_EQ(a, b);
    b.creativeBackground = Blob{1, 2, 4};
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kestrova::db
