/*
 * Drives the general and editor settings pages in a window and checks both directions: stored
 * values decide which rows show and which controls take input, and working a control writes its
 * key back to the store. Changes reach the widgets through the main loop, so the tests pump it
 * until a condition holds. Values that a page needs at its first load are stored before the page
 * is made.
 */
#include "document/formulas/inline_calculator_editor.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "features/settings_screen/ui/pages/editor_settings_screen.h"
#include "features/settings_screen/ui/pages/user_preferences_screen.h"
#include "features/settings_screen/ui/shell/segmented_choice.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "settings_ui_support.h"

namespace kestrova::settings::testing {
namespace {

class SettingsPagesTest : public SettingsUiTest {};

TEST_F(SettingsPagesTest, GeneralWithFunOffLocksTheCompanionsButNotTheLabs) {
    auto* page = Gtk::make_managed<UserPreferencesScreen>(host, [] {});
    show(*page, 500);
    // The switch does not exist until the preferences have loaded, so a null row means "not ready
    // yet".
    ASSERT_TRUE(pumpUntil([&] { return page->switchRow("Fun") != nullptr; }));
    ASSERT_NE(page->companions(), nullptr);
    EXPECT_EQ(page->companions()->selected(), 0);
    EXPECT_FALSE(page->companions()->get_sensitive());
    // Neither companion is befriended: their rows stay hidden.
    EXPECT_FALSE(page->showsRow("Bat colour"));
    EXPECT_FALSE(page->showsRow("Star map on the home screen"));
    EXPECT_TRUE(page->switchRow("Recaps")->control().get_sensitive());
    screenshot("general-500-fun-off");

    page->switchRow("Fun")->control().set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return page->companions()->get_sensitive(); }));
    EXPECT_EQ(store->getBool(kFunKey), true);
    // Locked segments take no input until the companion is befriended.
    EXPECT_FALSE(page->companions()->segment(1).get_sensitive());
    screenshot("general-500-fun-on");

    page->switchRow("Star map")->control().set_active(true);
    ASSERT_TRUE(pumpUntil([&] { return page->showsRow("Star map on the home screen"); }));
    page->switchRow("Star map on the home screen")->control().set_active(true);
    // Waits for the stored value before the row is hidden; the last check of the test would
    // otherwise have nothing to compare with.
    pumpUntil([&] { return store->getBool(kShowHomeStarMapKey) == true; });
    page->switchRow("Star map")->control().set_active(false);
    ASSERT_TRUE(pumpUntil([&] { return !page->showsRow("Star map on the home screen"); }));
    // Hidden, but its stored value stays.
    EXPECT_EQ(store->getBool(kShowHomeStarMapKey), true);
}

TEST_F(SettingsPagesTest, GeneralShowsBatColourOnceBefriendedWithCustomName) {
    store->setBool(kFunKey, true);
    store->setBool(kAlwaysShowBatKey, true);
    // Opaque, and none of the named colours, so batColourName gives "Custom" for it below.
    store->setInt(kBatColorKey, 0xFF123456);
    host->friendshipLevels = [] { return std::pair<int, int>{3, 2}; };
    auto* page = Gtk::make_managed<UserPreferencesScreen>(host, [] {});
    show(*page, 1280);
    ASSERT_TRUE(pumpUntil([&] { return page->showsRow("Bat colour"); }));
    EXPECT_FALSE(page->showsRow("Cat"));
    // Segment 1 is selected because kAlwaysShowBatKey was stored; with nothing stored the test
    // above finds segment 0.
    EXPECT_EQ(page->companions()->selected(), 1);
    EXPECT_EQ(batColourName(0xFF123456u), "Custom");
    EXPECT_EQ(batColourName(std::nullopt), "Classic");
    EXPECT_EQ(batColourName(0xFF5EA5E8u), "Sky");
    screenshot("general-1280-bat");
}

TEST_F(SettingsPagesTest, GeneralShowsTheErrorViewForAWrongKind) {
    // Text under a key that is read as a boolean makes the load fail instead of falling back to
    // the default.
    store->setString(kFunKey, "on");
    auto* page = Gtk::make_managed<UserPreferencesScreen>(host, [] {});
    show(*page, 500);
    EXPECT_TRUE(pumpUntil([&] { return container->read(userPreferencesProvider).hasError(); }));
    // The condition is never true, so this simply runs the loop for 50 ms and lets the page react.
    // A null row also describes a page still loading, which is why the provider's error is awaited
    // first.
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(page->switchRow("Fun"), nullptr);
}

TEST_F(SettingsPagesTest, EditorShowsDefaultsAndStoresChoices) {
    auto* page = Gtk::make_managed<EditorSettingsScreen>(host, [] {});
    show(*page, 1280);
    // While the first load runs every control is disabled and shows the defaults.
    EXPECT_FALSE(page->modeChoice().get_sensitive());
    // The selection is the same before and after the load, so a page with nothing stored does not
    // jump when its controls come alive.
    EXPECT_EQ(page->modeChoice().selected(), 1);
    ASSERT_TRUE(pumpUntil([&] { return page->modeChoice().get_sensitive(); }));
    EXPECT_EQ(page->modeChoice().selected(), 1);   // Suggest
    EXPECT_EQ(page->angleChoice().selected(), 0);  // Degrees
    EXPECT_EQ(page->shiftEnterChoice().selected(), 0);
    EXPECT_TRUE(page->unitConversion().control().get_active());
    EXPECT_TRUE(page->currencyConversion().control().get_active());
    screenshot("editor-1280-dark");

    page->modeChoice().segment(0).clicked();
    // Read without pumping: the value must be in the store when clicked() returns, while the
    // control's own selection may follow in a later turn.
    EXPECT_EQ(store->getString(calculator::kCalculatorModeKey), "off");
    ASSERT_TRUE(pumpUntil([&] { return page->modeChoice().selected() == 0; }));
    page->currencyConversion().control().set_active(false);
    EXPECT_EQ(store->getBool(calculator::kCalculatorCurrencyConversionKey), false);
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    screenshot("editor-1280-light");
}

}  // namespace
}  // namespace kestrova::settings::testing
