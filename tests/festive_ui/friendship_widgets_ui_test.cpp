// The settings page's festive widgets as real widgets: the friendship card's label and look by
// hearts, and the settings bat's once-a-year flight.
#include "features/festive/widgets/friendship_widgets.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>

#include <filesystem>

#include "core/prefs/preferences_store.h"
#include "design/theme/app_theme_data.h"
#include "support/gtk_pump.h"

namespace kestrova::festive {
namespace {

TEST(FriendshipWidgetsUi, CardsAndTheSettingsBat) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    const design::AppThemeData theme = design::buildAppThemeData(design::AppThemeMode::softDark);
    CompanionFriendshipCard bat(FestiveCompanion::bat, 2, 0xFFFF8A3D, catCoatOf(CatSkin::black),
                                theme);
    EXPECT_EQ(bat.accessibleLabel(),
              "Bat friendship: 2 of 3 hearts. Lingers when you are near. Almost yours.");
    CompanionFriendshipCard cat(FestiveCompanion::cat, 0, std::nullopt, catCoatOf(CatSkin::black),
                                theme);
    cat.update(3, std::nullopt, catCoatOf(CatSkin::ginger));
    EXPECT_EQ(cat.accessibleLabel(),
              "Cat friendship: 3 of 3 hearts. Your cat, for good. Choose it above.");

    std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("festive-sb-XXXXXX", nullptr),
                                                 &g_free);
    auto prefs = std::make_shared<PreferencesStore>(std::filesystem::path(dir.get()));
    Festive halloween;
    halloween.eventId = "halloween";
    halloween.phase = FestivePhase::day;
    SettingsBatDeps deps{[&] { return halloween; },
                         [] {
                             return FestiveDateTime{2026, 10, 31};
                         },
                         prefs, [] { return false; }, true};
    {
        SettingsBat first(deps);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return first.shown(); }, 2000));
        EXPECT_EQ(prefs->getInt(settingsBatKey("halloween")), 2026);
    }
    {
        SettingsBat again(deps);  // the same year: no flight
        gtk_test::pump(100);
        EXPECT_FALSE(again.shown());
    }
    prefs->setString(settingsBatKey("halloween"), "odd");
    deps.now = [] { return FestiveDateTime{2027, 10, 31}; };
    {
        SettingsBat odd(deps);  // another kind of value: no flight and nothing written
        gtk_test::pump(100);
        EXPECT_FALSE(odd.shown());
        EXPECT_EQ(prefs->getString(settingsBatKey("halloween")), "odd");
    }
    prefs.reset();
    std::filesystem::remove_all(dir.get());
}

}  // namespace
}  // namespace kestrova::festive
