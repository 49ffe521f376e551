// The black cat crossing as a real layer: once on a Friday the 13th, after its wait, marked for
// the day before it shows, and never on another date.
#include "features/festive/widgets/festive_black_cat_crossing.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <filesystem>

#include "core/async/manual_timer_source.h"
#include "core/prefs/preferences_store.h"
#include "features/festive/companion_rules.h"
#include "features/festive/widgets/festive_spots.h"
#include "support/gtk_pump.h"

namespace kestrova::festive {
namespace {

TEST(BlackCatCrossingUi, OnceOnAFridayThe13th) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("festive-bc-XXXXXX", nullptr),
                                                 &g_free);
    auto prefs = std::make_shared<PreferencesStore>(std::filesystem::path(dir.get()));
    auto timers = std::make_shared<ManualTimerSource>();
    FestiveDateTime today{2026, 2, 13, 10};
    BlackCatCrossingDeps deps{[] { return Festive{}; }, [&] { return today; }, prefs, timers,
                              [] { return false; },     [](int) { return 5; }, false};
    Gtk::Window window;
    window.set_default_size(1000, 400);
    auto layer = std::make_unique<FestiveBlackCatCrossing>(deps);
    window.add(*layer);
    window.show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return layer->get_width() == 1000; }, 3000));
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(layer->scheduled());
    timers->advance(std::chrono::seconds(24));
    EXPECT_FALSE(layer->crossing());
    layer->noteKeyPress();  // typing when it is due puts it off by 12 s
    timers->advance(std::chrono::seconds(1));
    EXPECT_FALSE(layer->crossing());
    EXPECT_EQ(prefs->getString(kBlackCatCrossedKey), std::nullopt);
    timers->advance(std::chrono::seconds(12));
    EXPECT_TRUE(layer->crossing());
    EXPECT_EQ(prefs->getString(kBlackCatCrossedKey), "2026-02-13");
    timers->advance(std::chrono::milliseconds(14756));
    EXPECT_FALSE(layer->crossing());

    // A second layer the same day (a restart) schedules nothing; another date neither.
    auto again = std::make_unique<FestiveBlackCatCrossing>(deps);
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(again->scheduled());
    today = {2026, 2, 12, 10};
    again->scheduleCrossing();
    EXPECT_FALSE(again->scheduled());

    // A frame sitting in the middle, for the screenshot.
    today = {2026, 2, 13, 10};
    layer->showAt(crossingTiming(1000).secondsToCentre + 1.0);
    gtk_test::pump(200);
    prefs.reset();
    std::filesystem::remove_all(dir.get());
}

// The cat walks on the nap spot the cat host would choose: the latest one that is at least 60 %
// inside the window, else the floor.
TEST(BlackCatCrossingUi, WalksOnTheVisibleNapSpot) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    auto timers = std::make_shared<ManualTimerSource>();
    BlackCatCrossingDeps deps{[] { return Festive{}; },
                              [] {
                                  return FestiveDateTime{2026, 2, 12, 10};
                              },
                              nullptr,
                              timers,
                              [] { return false; },
                              [](int) { return 5; },
                              false};
    Gtk::Window window;
    window.set_default_size(800, 400);
    Gtk::Overlay overlay;
    Gtk::Fixed area;
    Gtk::Label older("older"), latest("latest"), scratch("scratch");
    older.set_size_request(200, 100);
    latest.set_size_request(200, 100);
    scratch.set_size_request(100, 100);
    area.put(older, 20, 100);
    area.put(latest, 300, 200);
    area.put(scratch, 600, 40);
    registerCatSpot(older);
    registerCatSpot(latest);
    registerCatSpot(scratch, CatSpotKind::scratch);
    overlay.add(area);
    auto layer = std::make_unique<FestiveBlackCatCrossing>(deps);
    overlay.add_overlay(*layer);
    window.add(overlay);
    window.show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return latest.get_allocated_width() == 200; }, 3000));
    EXPECT_DOUBLE_EQ(layer->feetY(), 201) << "the latest visible nap spot";
    // Half of the latest one above the window: the older one counts.
    area.move(latest, 300, -50);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            int x = 0, y = 0;
            return latest.translate_coordinates(*layer, 0, 0, x, y) && y == -50;
        },
        3000));
    EXPECT_DOUBLE_EQ(layer->feetY(), 101);
    older.hide();
    latest.hide();
    gtk_test::pump(60);
    EXPECT_DOUBLE_EQ(layer->feetY(), layer->get_height() - 2) << "no nap spot: the floor";
}

}  // namespace
}  // namespace kestrova::festive
