// The festive bat's visit as a real widget: it plays once for a bat event, then is gone.
#include <gtest/gtest.h>

#include <gtkmm/overlay.h>

#include "features/home_screen/widgets/settings_bat.h"
#include "home_ui_support.h"

namespace kestrova::home {
namespace {

TEST(SettingsBatUi, TheBatVisitsOnceAndLeaves) {
    testing::dataHome();
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    const auto dir = testing::dataHome() / "bat-prefs";
    std::filesystem::remove_all(dir);
    auto prefs = std::make_shared<PreferencesStore>(dir);
    const auto makePorts = [&] {
        SettingsBatPorts ports;
        ports.currentEvent = [] { return FestiveEvent{"halloween", FestiveVisitor::bat}; };
        ports.reducedMotion = [] { return false; };
        ports.currentYear = [] { return 2026; };
        ports.preferences = prefs;
        return ports;
    };
    Gtk::Window window;
    window.set_default_size(600, 400);
    Gtk::Overlay overlay;
    Gtk::Label body("Settings");
    overlay.add(body);
    SettingsBat bat(makePorts());
    overlay.add_overlay(bat);
    overlay.set_overlay_pass_through(bat, true);
    window.add(overlay);
    window.show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return bat.visiting(); }, 3000));
    EXPECT_EQ(prefs->getInt("festive_announced_halloween_v1"), 2026);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !bat.visiting(); }, 6000));

    // Another settings screen in the same year: no second visit.
    SettingsBat again(makePorts());
    overlay.remove();
    overlay.add(again);
    again.show();
    gtk_test::pump(400);
    EXPECT_FALSE(again.visiting());
}

}  // namespace
}  // namespace kestrova::home
