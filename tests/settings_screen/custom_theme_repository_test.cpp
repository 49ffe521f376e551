/*
 * Checks how custom themes are found by name, cleaned of duplicates, read from loosely typed rows
 * and upgraded from an older table. Test rows are written with plain SQL, so duplicates and bad
 * values get in without passing through the repository. A call to ensureTable or listThemes then
 * repairs the table, and the tests look at which rows remain and which defaults fill the gaps.
 */
#include "features/settings_screen/providers/custom_theme_repository.h"

#include <gtest/gtest.h>

#include "../notes/notes_test_support.h"

namespace kestrova::settings {
namespace {

using notes::testing::openTestDatabase;
using notes::testing::wait;

class CustomThemeRepositoryTest : public ::testing::Test {
  protected:
    // Declared before the repository, which is built from it; members are initialised in the order
    // of their declaration.
    std::shared_ptr<db::AppDatabase> database{openTestDatabase()};
    CustomThemeRepository repository{database};

    // The id is pasted between quotes, except that the text NULL becomes a real SQL NULL. The
    // colours are numbered 1 to 23 in column order, and created_at is 0. Extra columns and values
    // are appended directly after the last one, so both texts must begin with a comma.
    void insert(const std::string& syncId, std::int64_t updatedAt, std::int64_t version,
                const std::string& extraColumns = "", const std::string& extraValues = "",
                int deleted = 0) {
        wait(database->customStatement(
            "INSERT INTO custom_themes (sync_id, name, base_theme_name, note_color, "
            "new_thought_outline_color, project_color, event_color, checkbox_color, "
            "primary_color, secondary_color, accent_color, background_color, "
            "editor_surface_color, surface_color, text_color, heading_1_color, heading_2_color, "
            "heading_3_color, heading_4_color, heading_5_color, heading_6_color, bold_color, "
            "italic_color, list_color, bullet_list_color, numbered_list_color, created_at, "
            "updated_at, version, deleted" +
            extraColumns + ") VALUES (" + (syncId == "NULL" ? "NULL" : "'" + syncId + "'") +
            ", 'T', 'eclipse', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, "
            "20, 21, 22, 23, 0, " +
            std::to_string(updatedAt) + ", " + std::to_string(version) + ", " +
            std::to_string(deleted) + extraValues + ")"));
    }
};

TEST(CustomThemeNameTest, IdFromName) {
    struct Case {
        const char* name;
        std::optional<std::string> id;
    };
    // The id is what stands between the second colon and a third, if there is one:
    // "custom:softDark:abc:more" gives "abc". The prefix must match in case. An id of blanks alone
    // counts as none, but one with other text keeps its spaces, so " x " is not trimmed.
    const Case cases[] = {
        {"custom:softDark:abc-1", "abc-1"},    {"custom:softDark:", std::nullopt},
        {"custom:softDark:  ", std::nullopt},  {"custom:softDark", std::nullopt},
        {"Custom:softDark:abc", std::nullopt}, {"custom:softDark:abc:more", "abc"},
        {"custom:softDark: x ", " x "},        {"softDark", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(customThemeIdFromName(c.name), c.id) << c.name;
    }
    EXPECT_TRUE(themeHasBackdrop(StoredThemeMode::eclipse));
    EXPECT_FALSE(themeHasBackdrop(StoredThemeMode::bamboo));
    EXPECT_FALSE(themeHasBackdrop(StoredThemeMode::pro));
}

TEST_F(CustomThemeRepositoryTest, DedupeKeepsTheNewestPerSyncIdAndSparesBlankIds) {
    insert("a", 1000, 1);
    insert("a", 2000, 1);  // newer time wins
    insert("b", 500, 2);
    insert("b", 500, 3);  // equal time: higher version
    insert("c", 500, 1);
    insert("c", 500, 1);  // all equal: higher id
    insert("NULL", 1, 1);
    insert("NULL", 1, 1);
    insert("", 1, 1);
    insert("", 1, 1);
    insert("d", 100, 1);
    // The deleted row from time 900 beats the live one from time 100, so the theme stays deleted.
    // Preferring live rows here would bring a deleted theme back.
    insert("d", 900, 1, "", "", 1);  // a tombstone still shadows
    wait(repository.ensureTable());
    // Read with plain SQL because listThemes leaves out deleted rows, which must be counted here.
    const auto rows = wait(database->customSelect(
        "SELECT sync_id, updated_at, version, deleted FROM custom_themes ORDER BY id"));
    // Twelve rows went in. "a", "b", "c" and "d" lose one each, which leaves 8: those four and the
    // four with a null or empty id, which are not treated as duplicates of one another.
    ASSERT_EQ(rows.size(), 8u);
    const auto themes = wait(repository.listThemes());
    // "d" is tombstoned: seven live rows.
    EXPECT_EQ(themes.size(), 7u);
    for (const auto& t : themes) {
        EXPECT_NE(t.syncId, "d");
    }
    EXPECT_EQ(themes.front().syncId, "a");
}

TEST_F(CustomThemeRepositoryTest, FallbacksForUnusableValues) {
    wait(repository.ensureTable());
    // Columns missing from this row must fall back just as unusable ones do. Text holding a number
    // is accepted, so "12" gives 12, while "oops" gives the default colour. 4.9 is cut to 4, not
    // rounded to 5. "TRUE" counts as true, but "yes" does not.
    const auto row =
        db::ResultRow::of({{"id", db::SqlValue(std::string("12"))},
                           {"name", db::SqlValue(nullptr)},
                           {"primary_color", db::SqlValue(std::string("oops"))},
                           {"note_color", db::SqlValue(4.9)},
                           {"override_auto_contrast", db::SqlValue(std::string("TRUE"))},
                           {"deleted", db::SqlValue(std::string("yes"))},
                           {"updated_at", db::SqlValue(std::int64_t{1000})}});
    const CustomThemeModel m = CustomThemeRepository::fromRow(row, 5000);
    EXPECT_EQ(m.id, 12);
    EXPECT_EQ(m.name, "Custom Theme");
    EXPECT_EQ(m.baseThemeName, "eclipse");
    EXPECT_EQ(m.syncId, "");
    EXPECT_EQ(m.primaryColor, 0xFF2196F3u);
    // With no outline colour of its own the theme takes the primary colour. Here that is itself
    // the default; in the last check below it is 77.
    EXPECT_EQ(m.newThoughtOutlineColor, 0xFF2196F3u);
    EXPECT_EQ(m.noteColor, 4u);
    EXPECT_EQ(m.taskColor, 0xFFF0D27Au);
    EXPECT_EQ(m.linkColor, 0xFF8F63F4u);
    EXPECT_EQ(m.textColor, 0xFFFFFFFFu);
    EXPECT_TRUE(m.overrideAutoContrast);
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(m.version, 1);
    // The second argument of fromRow stands in for a missing time: created_at is absent and
    // becomes 5000, while updated_at keeps its own 1000.
    EXPECT_EQ(m.createdAt, DateTime::fromMillis(5000, true));
    EXPECT_EQ(m.updatedAt, DateTime::fromMillis(1000, true));
    const auto outline = db::ResultRow::of({{"primary_color", db::SqlValue(std::int64_t{77})}});
    EXPECT_EQ(CustomThemeRepository::fromRow(outline, 0).newThoughtOutlineColor, 77u);
}

// One bad synced row used to fail the whole read and blank the theme page.
TEST_F(CustomThemeRepositoryTest, ARowWithAnOutOfRangeTimeIsSkipped) {
    insert("good", 1000, 1);
    insert("bad", 9'000'000'000'000'000, 1);
    const auto themes = wait(repository.listThemes());
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0].syncId, "good");
    const auto row =
        db::ResultRow::of({{"created_at", db::SqlValue(std::int64_t{-8'640'000'000'000'001})}});
    // Called directly, fromRow throws for a time outside the range, even one step below
    // -8,640,000,000,000,000. listThemes instead drops such a row and returns the rest, so one bad
    // row does not cost the user the other themes.
    EXPECT_THROW(CustomThemeRepository::fromRow(row, 0), CustomThemeTimeRangeError);
}

TEST_F(CustomThemeRepositoryTest, AnOldTableGainsTheLateColumns) {
    wait(database->customStatement("DROP TABLE custom_themes"));
    wait(database->customStatement(
        "CREATE TABLE custom_themes (id INTEGER PRIMARY KEY AUTOINCREMENT, sync_id TEXT, name TEXT "
        "NOT NULL, base_theme_name TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at "
        "INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, version INTEGER NOT NULL DEFAULT "
        "1)"));
    wait(database->customStatement(
        "INSERT INTO custom_themes (sync_id, name, base_theme_name, created_at, updated_at) "
        "VALUES ('x', 'Old', 'softDark', 1, 2)"));
    // Asking for a column does not upgrade the table. The columns appear only through the
    // listThemes call that follows, so this check has to come before it.
    EXPECT_FALSE(wait(repository.hasColumn("link_color")));
    const auto themes = wait(repository.listThemes());
    EXPECT_TRUE(wait(repository.hasColumn("task_color")));
    ASSERT_EQ(themes.size(), 1u);
    // The row is older than the column and has no colour in it, so the model gets the default.
    EXPECT_EQ(themes[0].taskColor, 0xFFF0D27Au);
    EXPECT_EQ(themes[0].linkColor, 0xFF8F63F4u);
}

}  // namespace
}  // namespace kestrova::settings
