/*
 * Checks how a stored name becomes a theme mode and how ThemeState combines its sources. At
 * startup it takes a snapshot from the preferences store, later a settings row arrives through
 * applyRow, and a pick by the user changes both the store and the row. The fixture tests seed the
 * store or build a snapshot by hand, construct ThemeState from it, send it rows or picks, and then
 * look at the store, at the names written through the port and at the resulting mode.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/temp_folder.h"
#include "core/prefs/preferences_store.h"
#include "design/theme/theme_preferences.h"

namespace kestrova::design {
namespace {

// The settings row's owner: records writes and, like the real one, echoes the new row back.
class FakeSettings : public ThemeSettingsPort {
  public:
    // The name is just recorded; a test that needs the changed row to come back calls applyRow
    // itself.
    void setThemeName(const std::string& name) override { written.push_back(name); }
    std::vector<std::string> written;
};

class ThemePreferencesTest : public ::testing::Test {
  protected:
    test_support::TempFolder folder;  // first: the store lives inside it
    // Members are built in declaration order and destroyed in reverse, so the path is valid here
    // and the fixture lets go of the store before the folder. ThemeState is handed the same shared
    // pointer.
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(folder.path());
    FakeSettings settings;
};

TEST(ThemeNames, AcceptedSpellingsAndLegacyNames) {
    struct Case {
        std::optional<std::string> name;
        AppThemeMode mode;
        bool accepted;
    };
    // An all-lowercase spelling is accepted for softWhite and softDark but not for
    // softClassicDark. Refused, empty and missing names map to softDark too, so the mode alone
    // can't tell a stored "softDark" from a fallback; the accepted flag does.
    for (const Case& c : {Case{"softWhite", AppThemeMode::softWhite, true},
                          Case{"softwhite", AppThemeMode::softWhite, true},
                          Case{"softDark", AppThemeMode::softDark, true},
                          Case{"softdark", AppThemeMode::softDark, true},
                          Case{"softClassicLight", AppThemeMode::softClassicLight, true},
                          Case{"softClassicDark", AppThemeMode::softClassicDark, true},
                          Case{"softclassicdark", AppThemeMode::softDark, false},
                          Case{"midnight", AppThemeMode::softDark, false},
                          Case{"custom:softWhite:42", AppThemeMode::softDark, false},
                          Case{"", AppThemeMode::softDark, false},
                          Case{std::nullopt, AppThemeMode::softDark, false}}) {
        EXPECT_EQ(themeModeFromStoredName(c.name), c.mode) << c.name.value_or("<none>");
        if (c.name) {
            EXPECT_EQ(isInkThemeName(*c.name), c.accepted) << *c.name;
        }
    }
}

TEST_F(ThemePreferencesTest, SnapshotReadsBothKeysAndFallsBackOnWrongKinds) {
    EXPECT_EQ(loadThemeStartupSnapshot(store.get()), ThemeStartupSnapshot{});
    EXPECT_EQ(loadThemeStartupSnapshot(nullptr), ThemeStartupSnapshot{});
    store->setString(kThemeStartupSelectionKey, "softwhite");
    store->setBool(kInkThemeFollowsSystemKey, false);
    EXPECT_EQ(loadThemeStartupSnapshot(store.get()), (ThemeStartupSnapshot{"softwhite", false}));
    // An int under the flag's key is the wrong kind. The whole snapshot falls back, so the valid
    // "softwhite" is lost along with the flag.
    store->setInt(kInkThemeFollowsSystemKey, 1);
    EXPECT_EQ(loadThemeStartupSnapshot(store.get()), ThemeStartupSnapshot{});
}

TEST_F(ThemePreferencesTest, FirstStartIsSoftDarkFollowingTheSystem) {
    ThemeState state(loadThemeStartupSnapshot(store.get()), store, settings);
    EXPECT_EQ(state.theme(), AppThemeMode::softDark);
    EXPECT_TRUE(state.followsSystem());
    state.loadPersisted();
    EXPECT_EQ(store->getBool(kInkThemeFollowsSystemKey), true);
    // While the system is followed, its brightness picks the mode: light shows softWhite although
    // theme() was softDark.
    EXPECT_EQ(state.shownMode(Brightness::light), AppThemeMode::softWhite);
    EXPECT_EQ(state.shownMode(Brightness::dark), AppThemeMode::softDark);
    state.applyRow(std::nullopt, /*rowPresent=*/false);  // no row yet: nothing happens
    EXPECT_FALSE(store->getString(kThemeStartupSelectionKey).has_value());
    // An accepted row is mirrored into the store but not sent back through the port, which would
    // answer a row with another row change.
    state.applyRow("softDark");
    EXPECT_EQ(store->getString(kThemeStartupSelectionKey), "softDark");
    EXPECT_TRUE(settings.written.empty());
}

TEST_F(ThemePreferencesTest, LegacyNameIsMigratedOnce) {
    store->setString(kThemeStartupSelectionKey, "midnight");
    store->setBool(kInkThemeFollowsSystemKey, false);
    ThemeState state(loadThemeStartupSnapshot(store.get()), store, settings);
    EXPECT_EQ(state.theme(), AppThemeMode::softDark);
    EXPECT_TRUE(state.followsSystem());  // a legacy snapshot ignores its stored flag
    state.loadPersisted();
    EXPECT_EQ(store->getBool(kInkThemeFollowsSystemKey), true);

    state.applyRow("midnight");
    state.applyRow("midnight");  // the same legacy name again does not migrate twice
    EXPECT_EQ(settings.written, std::vector<std::string>{"softDark"});
    EXPECT_EQ(store->getString(kThemeStartupSelectionKey), "softDark");
    state.applyRow("softDark");  // the row change coming back
    // A different unaccepted name is migrated in its own right, hence the second "softDark" write.
    state.applyRow("custom:softWhite:7");
    EXPECT_EQ(settings.written, (std::vector<std::string>{"softDark", "softDark"}));
    EXPECT_EQ(state.theme(), AppThemeMode::softDark);
}

TEST_F(ThemePreferencesTest, SettledSnapshotIsNotReadAgainAndMirrorKeepsSpelling) {
    // An accepted name makes the snapshot settled, so loadPersisted leaves its false flag alone
    // even after the store says true.
    ThemeState state(ThemeStartupSnapshot{"softClassicDark", false}, store, settings);
    EXPECT_FALSE(state.followsSystem());
    store->setBool(kInkThemeFollowsSystemKey, true);
    state.loadPersisted();
    EXPECT_FALSE(state.followsSystem());
    EXPECT_EQ(state.shownMode(Brightness::light), AppThemeMode::softClassicDark);

    int changes = 0;
    state.addListener([&] { ++changes; });
    state.applyRow("softwhite");
    EXPECT_EQ(state.theme(), AppThemeMode::softWhite);
    EXPECT_EQ(store->getString(kThemeStartupSelectionKey), "softwhite");
    // With the key removed, a repeated write would show up as the key coming back.
    store->remove(kThemeStartupSelectionKey);
    state.applyRow("softwhite");  // same as the mirror: nothing written
    EXPECT_FALSE(store->containsKey(kThemeStartupSelectionKey));
    EXPECT_EQ(changes, 1);
    state.rowLoadFailed();
    EXPECT_EQ(state.theme(), AppThemeMode::softDark);
}

TEST_F(ThemePreferencesTest, FamilyPicker) {
    ThemeState state(ThemeStartupSnapshot{"softWhite", false}, store, settings);
    state.pickFamily(BaseThemeFamily::paper, ProAppearance::system, Brightness::dark);
    EXPECT_TRUE(state.followsSystem());
    EXPECT_EQ(state.theme(), AppThemeMode::softDark);
    EXPECT_EQ(settings.written.back(), "softDark");
    // An explicit appearance beats the dark platform brightness and turns following off, in the
    // store as well.
    state.pickFamily(BaseThemeFamily::soft, ProAppearance::light, Brightness::dark);
    EXPECT_FALSE(state.followsSystem());
    EXPECT_EQ(state.theme(), AppThemeMode::softClassicLight);
    EXPECT_EQ(store->getBool(kInkThemeFollowsSystemKey), false);
    state.pickFamily(BaseThemeFamily::soft, ProAppearance::system, std::nullopt);
    EXPECT_EQ(state.theme(), AppThemeMode::softClassicLight);  // no platform answer: light
}

}  // namespace
}  // namespace kestrova::design
