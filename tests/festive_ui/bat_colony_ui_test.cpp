// The colony and the perches' visible areas as real widgets: the flight once a year after dusk,
// put off while the user types; perches that count only while mostly in the window and not under
// a dialog.
#include "features/festive/widgets/festive_bat_colony.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <gtkmm/fixed.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <filesystem>

#include "core/async/manual_timer_source.h"
#include "core/prefs/preferences_store.h"
#include "features/festive/bat_sightings.h"
#include "features/festive/widgets/festive_bat_host.h"
#include "support/gtk_pump.h"

namespace kestrova::festive {
namespace {

// Drives a real colony widget in a real window, but with a hand-moved clock and stored preferences
// in a temporary folder. Tests change festive, now or reduced and the colony reads the new value
// through its callbacks, without being rebuilt.
class ColonyUi : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here still leads to TearDown, with dir empty and no window made, which is why
        // TearDown checks dir before it removes the folder.
        if (!gtk_test::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        dir.reset(g_dir_make_tmp("festive-colony-XXXXXX", nullptr));
        prefs = std::make_shared<PreferencesStore>(std::filesystem::path(dir.get()));
        festive.eventId = std::string(kHalloween);
        festive.phase = FestivePhase::day;
        window = std::make_unique<Gtk::Window>();  // once GTK runs
        window->set_default_size(900, 500);
    }
    void TearDown() override {
        // The colony goes before the window that shows it, and the preferences go before their
        // folder is deleted.
        colony.reset();
        window.reset();
        prefs.reset();
        if (dir) {
            std::filesystem::remove_all(dir.get());
        }
    }
    // Can be called again after colony.reset(): destroying the widget takes it out of the window,
    // so get_child() is null and the new colony is added in its place. The preferences stay, which
    // is how a restart is imitated.
    void open() {
        BatColonyDeps deps;
        deps.festive = [this] { return festive; };
        deps.clock = [this] { return now; };
        deps.prefs = prefs;
        deps.timers = timers;
        deps.reducedMotion = [this] { return reduced; };
        // Fixed draws make the countdown repeatable: with 10 for the bound 46, a flight is in the
        // air 25 s after opening, as the last colony test relies on.
        deps.randomInt = [](int bound) { return bound == 46 ? 10 : bound / 3; };
        colony = std::make_unique<FestiveBatColony>(std::move(deps));
        if (!window->get_child()) {
            window->add(*colony);
            window->show_all();
            ASSERT_TRUE(gtk_test::pumpUntil([&] { return colony->get_width() == 900; }, 3000));
        }
        // Manual timers fire only when advanced, so work the colony queued for right after its
        // start gets its turn here.
        timers->advance(std::chrono::milliseconds(1));
    }

    // g_free releases the path string only; the folder itself is removed in TearDown.
    std::unique_ptr<char, decltype(&g_free)> dir{nullptr, &g_free};
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    Festive festive;
    FestiveDateTime now{2026, 10, 31, 23, 0};
    bool reduced = false;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<FestiveBatColony> colony;
};

TEST_F(ColonyUi, FliesOnceAfterDuskAndWaitsWhileTheUserTypes) {
    open();
    EXPECT_TRUE(colony->scheduled());
    int told = 0;
    // BatSightings is shared by the whole process and the listener holds a reference to the local
    // told, so it has to be removed before the test ends.
    const int listener = BatSightings::instance().addListener([&] { ++told; });
    timers->advance(std::chrono::seconds(20));
    colony->noteKeyPress();  // typing when it is due puts it off by 12 s
    timers->advance(std::chrono::seconds(5));
    EXPECT_FALSE(colony->flying());
    // The year is not written while the flight is merely put off; otherwise a postponed flight
    // would be lost until the next year.
    EXPECT_EQ(prefs->getInt(kBatColonyYearKey), std::nullopt);
    timers->advance(std::chrono::seconds(12));
    ASSERT_TRUE(colony->flying());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(prefs->getInt(kBatColonyYearKey), 2026);
    // Midway through, a nearer bat is on screen for the cat to watch.
    timers->advance(std::chrono::milliseconds(2600));
    // Advancing the manual timers draws nothing by itself. The sighting's position comes with a
    // drawn frame, so one is requested and the real main loop is pumped until it arrives.
    colony->queue_draw();
    ASSERT_TRUE(
        gtk_test::pumpUntil([] { return BatSightings::instance().position.has_value(); }, 3000));
    timers->advance(std::chrono::milliseconds(4000));
    EXPECT_FALSE(colony->flying());
    // Left set, the position would keep a cat watching a bat that has gone.
    EXPECT_FALSE(BatSightings::instance().position);
    BatSightings::instance().removeListener(listener);

    // Not again that year, even after a restart.
    colony.reset();
    open();
    EXPECT_FALSE(colony->scheduled());
}

TEST_F(ColonyUi, StaysAwayOnOtherDaysWithMotionReducedOrAStrangeStoredValue) {
    // A countdown still running at midnight ends without a flight.
    now = {2026, 10, 31, 23, 59, 50};
    open();
    ASSERT_TRUE(colony->scheduled());
    // The day ends without a festiveChanged() call, so the colony has to look at the festive state
    // again when the countdown runs out, not just when it was set.
    festive.phase.reset();
    festive.eventId.reset();
    timers->advance(std::chrono::seconds(30));
    EXPECT_FALSE(colony->flying());
    EXPECT_FALSE(prefs->containsKey(kBatColonyYearKey));

    festive.eventId = std::string(kHalloween);
    festive.phase = FestivePhase::day;
    reduced = true;
    colony->festiveChanged();
    EXPECT_FALSE(colony->scheduled());
    // Motion is allowed again so that the stored value alone can hold the flight back below.
    reduced = false;

    // The key normally holds an integer. Text under it counts as a reason to stay away, even when
    // fly() is called directly, and the text is kept.
    prefs->setString(kBatColonyYearKey, "2025");
    colony->festiveChanged();
    EXPECT_FALSE(colony->scheduled());
    colony->fly();
    EXPECT_FALSE(colony->flying());
    EXPECT_EQ(prefs->getString(kBatColonyYearKey), "2025");  // nothing written over it
}

TEST_F(ColonyUi, SwitchingTheLayerOffEndsTheFlight) {
    now = {2026, 10, 31, 18, 30};
    open();
    timers->advance(std::chrono::seconds(25));
    ASSERT_TRUE(colony->flying());
    festive.enabled = false;
    colony->festiveChanged();
    EXPECT_FALSE(colony->flying());
    EXPECT_FALSE(colony->scheduled());
}

TEST(PerchAreas, CountWhileMostlyInTheWindow) {
    struct Case {
        BatHostRect r;
        bool counts;
    };
    // A perch counts with at least 60 % of its area inside the 800 by 500 window: at y -16, 24 of
    // 40 px show, exactly 60 %, and it counts; at y -17, 23 of 40 is 57.5 % and it does not. A
    // perch without width has no area to measure and gives no result.
    const Case cases[] = {
        {{100, 100, 200, 40}, true},
        {{-60, 100, 200, 40}, true},    // 30 % out to the left
        {{-100, 100, 200, 40}, false},  // 50 % out
        {{100, -16, 200, 40}, true},    // 40 % above the top
        {{100, -17, 200, 40}, false},
        {{500, 480, 200, 40}, false},  // the bottom half under the window's edge
        {{100, 100, 0, 40}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visiblePerchRect(c.r, 800, 500).has_value(), c.counts)
            << c.r.x << "," << c.r.y << " " << c.r.w << "x" << c.r.h;
    }
}

TEST(PerchAreas, AModalDialogCoversTheWindowsPerches) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Window window;
    window.show();
    EXPECT_FALSE(windowCoveredByDialog(GTK_WIDGET(window.gobj())));
    // The dialog is modal and has the window as its parent. It covers the perches only while it is
    // shown, so hiding it is enough to free them.
    Gtk::Dialog dialog("A question", window, true);
    dialog.show();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return dialog.get_mapped(); }, 3000));
    EXPECT_TRUE(windowCoveredByDialog(GTK_WIDGET(window.gobj())));
    dialog.hide();
    EXPECT_FALSE(windowCoveredByDialog(GTK_WIDGET(window.gobj())));
}

}  // namespace
}  // namespace kestrova::festive
