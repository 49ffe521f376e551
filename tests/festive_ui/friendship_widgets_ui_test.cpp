// The settings page's festive widgets as real widgets: the friendship card's label and look by
// hearts, and the settings bat's once-a-year flight.
#include "features/festive/widgets/friendship_widgets.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/overlay.h>

#include <filesystem>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/prefs/preferences_store.h"
#include "design/theme/app_theme_data.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"

namespace kestrova::festive {
namespace {

TEST(FriendshipWidgetsUi, CardsAndTheSettingsBat) {
    // GTEST_SKIP returns from the test body, so without a display no widget below is ever
    // constructed.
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
    // The card starts at 0 hearts with another coat and is then changed in place, so the label
    // checked next has to come from update() and not from the constructor.
    cat.update(3, std::nullopt, catCoatOf(CatSkin::ginger));
    EXPECT_EQ(cat.accessibleLabel(),
              "Cat friendship: 3 of 3 hearts. Your cat, for good. Choose it above.");

    // The unique_ptr frees only the path string that GLib allocated. The folder itself stays on
    // disk until remove_all at the end of the test.
    std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("festive-sb-XXXXXX", nullptr),
                                                 &g_free);
    auto prefs = std::make_shared<PreferencesStore>(std::filesystem::path(dir.get()));
    Festive halloween;
    halloween.eventId = "halloween";
    halloween.phase = FestivePhase::day;
    // The members are filled by position: the event, the clock, the store, the reduced-motion
    // query, a flag and the wait for preferences. With that last one left empty, the flight below
    // starts without anything to wait for.
    SettingsBatDeps deps{[&] { return halloween; },
                         [] {
                             return FestiveDateTime{2026, 10, 31};
                         },
                         prefs,
                         [] { return false; },
                         true,
                         {}};
    {
        // The bat appears only while the main loop turns, so the test pumps until shown() holds.
        // ASSERT stops here on failure, because the later blocks rely on this flight having been
        // recorded.
        SettingsBat first(deps);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return first.shown(); }, 2000));
        // What is stored is the year of the flight, 2026 from the clock above, under a key made
        // from the event id. This value is what keeps the next bat away.
        EXPECT_EQ(prefs->getInt(settingsBatKey("halloween")), 2026);
    }
    {
        SettingsBat again(deps);  // the same year: no flight
        // An absence cannot be waited for, so the loop runs for a fixed time to give an unwanted
        // flight the chance to start.
        gtk_test::pump(100);
        EXPECT_FALSE(again.shown());
    }
    // The string replaces the number 2026, and the clock moves on to 2027. The year alone would
    // now allow a flight, so only the kind of the stored value can hold the bat back.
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

// The visit waits for the user's preferences, plays for its 4.2 s and leaves; reduced motion or
// an event whose visitor is not the bat keeps it away and writes nothing.
TEST(FriendshipWidgetsUi, SettingsBatWaitsForPreferencesPlaysAndLeaves) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    bindMainContext();
    std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("festive-sb2-XXXXXX", nullptr),
                                                 &g_free);
    auto prefs = std::make_shared<PreferencesStore>(std::filesystem::path(dir.get()));
    Festive halloween;
    halloween.eventId = "halloween";
    halloween.phase = FestivePhase::day;
    // The copy keeps the phase and differs only in its event id, so a bat that stays away does so
    // because of the event.
    Festive other = halloween;
    other.eventId = "new-year";
    // The reduced-motion lambda captures this by reference, so assigning it later changes the
    // answer for deps and for each copy of deps.
    bool reduced = true;
    auto loaded = std::make_shared<Completer<bool>>();
    SettingsBatDeps deps{[&] { return halloween; },
                         [] {
                             return FestiveDateTime{2026, 10, 31};
                         },
                         prefs,
                         [&] { return reduced; },
                         false,
                         {}};
    struct Away {
        const Festive* festive;
        bool reduced;
    };
    // Each case breaks one condition only: the right event with reduced motion, then another event
    // with motion allowed.
    for (const Away& away : {Away{&halloween, true}, Away{&other, false}}) {
        auto d = deps;
        // The event is captured by value, so the function carries its own Festive and does not
        // depend on the loop's variable.
        d.festive = [f = *away.festive] { return f; };
        reduced = away.reduced;
        SettingsBat bat(d);
        gtk_test::pump(100);
        EXPECT_FALSE(bat.shown());
    }
    // A year written without a flight would use up the visit unseen, and it would also stop the
    // real flight tested below.
    EXPECT_FALSE(prefs->containsKey(settingsBatKey("halloween")));
    EXPECT_FALSE(prefs->containsKey(settingsBatKey("new-year")));

    reduced = false;
    // The coroutine reads loaded through the lambda object, so that object must outlive the
    // suspended task. The shared pointer keeps the completer itself alive.
    deps.preferencesLoaded = [loaded]() -> Task<void> { co_await loaded->future(); };
    Gtk::OffscreenWindow window;
    window.set_default_size(600, 300);
    SettingsBat bat(deps);
    window.add(bat);
    window.show_all();
    gtk_test::pump(150);
    EXPECT_FALSE(bat.shown());  // the preferences have not loaded yet
    loaded->complete(true);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return bat.shown(); }, 2000));
    // This is read while the bat is still on show, so the year has to be written by the time it
    // appears and not when it leaves.
    EXPECT_EQ(prefs->getInt(settingsBatKey("halloween")), 2026);
    // The limit has to stay above the 4.2 s of the flight, or the wait would end with the bat
    // still in the air.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !bat.shown(); }, 6000));
    // The bat is declared after the window and so is destroyed first. Taking it out beforehand
    // leaves the window without a child by then.
    window.remove();
    prefs.reset();
    std::filesystem::remove_all(dir.get());
}

// The bat's band lies over the top of the settings page: a real click there reaches the row
// beneath it.
TEST(FriendshipWidgetsUi, SettingsBatLetsClicksThrough) {
    // The click has to travel through the X server to test which window receives it. An event
    // handed straight to the button would pass even with the band in the way.
    if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
        GTEST_SKIP() << "no display";
    }
    // Reduced motion keeps the bat from flying, so what is tested is the widget at rest over the
    // page.
    SettingsBatDeps deps{[] { return Festive{}; },
                         [] {
                             return FestiveDateTime{2026, 10, 31};
                         },
                         nullptr,
                         [] { return true; },
                         false,
                         {}};
    Gtk::Window window;
    window.set_default_size(400, 300);
    Gtk::Overlay overlay;
    Gtk::Button below("Files");
    below.set_valign(Gtk::ALIGN_START);
    below.set_halign(Gtk::ALIGN_START);
    below.set_margin_top(40);
    below.set_margin_start(40);
    int clicks = 0;
    below.signal_clicked().connect([&] { ++clicks; });
    overlay.add(below);
    SettingsBat bat(deps);
    bat.set_valign(Gtk::ALIGN_START);
    overlay.add_overlay(bat);
    // Pass-through is a property of the overlay's child, so it can be set only after add_overlay
    // has made the bat one.
    overlay.set_overlay_pass_through(bat, true);
    window.add(overlay);
    window.show_all();
    ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(below.gobj())));
    gtk_test::clickCentre(GTK_WIDGET(below.gobj()));
    // The click comes back as an event from the X server, so the counter changes only once the
    // loop has handled it.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return clicks == 1; }, 2000));
    window.remove();
}

}  // namespace
}  // namespace kestrova::festive
