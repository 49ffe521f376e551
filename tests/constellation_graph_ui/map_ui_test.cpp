/*
 * Drives the whole star map in a real window with XTEST clicks, drags and keys, and checks what
 * the model, the canvas and the chrome widgets show afterwards. Input reaches the map through the
 * X server and the main loop, so a result is polled with pumpUntil before it is compared. Some
 * steps set the camera, the panel or the trail straight on the model, to start from a known state.
 * The fixture's fixed notes and links make ids such as 1 and 490 usable as landmarks.
 */
#include <gdk/gdkkeysyms.h>

#include "constellation_graph_ui/map_fixture.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/widgets/map_chrome.h"
#include "support/widget_lookup.h"

#include <array>
#include <string>

namespace kestrova::constellation::testing {
namespace {

// clickAt rounds to whole pixels, so a click meant for 23 px away lands at most about 23.5 px from
// the star, still inside the limit of 24.
TEST_F(MapUiTest, OverviewFramesAllStarsAndClicksSelectWithinTwentyFourPixels) {
    auto& map = show(1000, 700);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.canvas().fieldPaints() > 0; }, 3000));
    screenshot("overview");
    // The field is painted once and reused while nothing it shows changes.
    const int paints = map.canvas().fieldPaints();
    // Asking for a redraw forces a new frame without changing anything shown, so a higher count
    // would mean the kept field was not reused.
    map.canvas().queue_draw();
    gtk_test::pump(100);
    EXPECT_EQ(map.canvas().fieldPaints(), paints);

    // Zoomed in so that 23 px reach no other star.
    map.model().setCamera(cameraLookingAt(*map.model().layout().position(1), {500, 350}, 3));
    gtk_test::pump(50);
    const Point star = starOnScreen(1);
    clickAt({star.x + 23, star.y});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().selectedId() == 1; }, 2000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.selectionCard() != nullptr; }, 2000));
    // The cast is unchecked; it relies on selectionCard() handing out a SelectionCard, and on the
    // wait above having ruled out null.
    EXPECT_EQ(static_cast<SelectionCard*>(map.selectionCard())->titleText(), "Thought 1");
    screenshot("selection-card");
    // Empty sky 25 px away from every star clears it.
    const Point empty{map.model().viewSize().width - 5, map.model().viewSize().height / 2};
    // Uses the map's own hit test first: with a star in reach, the click would select it instead
    // of clearing, and the failure would point at the wrong thing.
    ASSERT_FALSE(starAt(*map.model().snapshot(), map.model().layout(),
                        map.model().camera().toWorld(empty), map.model().camera().scale));
    clickAt(empty);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !map.model().selectedId(); }, 2000));
    EXPECT_EQ(map.selectionCard(), nullptr);
}

// The outer side of the limit: even after rounding, the second click is at least 24.5 px above the
// star. Note 490 is selected first so that there is something to clear.
TEST_F(MapUiTest, ClickTwentyFivePixelsAwayClears) {
    auto& map = show(1000, 700);
    map.model().setCamera(cameraLookingAt(*map.model().layout().position(490), {500, 350}, 3));
    gtk_test::pump(50);
    const Point star = starOnScreen(490);
    clickAt(star);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().selectedId() == 490; }, 2000));
    // The last argument has to equal the scale given to the camera above, or the test would
    // measure a different reach from the one the click gets.
    const auto nearest = starAt(*map.model().snapshot(), map.model().layout(),
                                map.model().camera().toWorld({star.x, star.y - 25}), 3);
    ASSERT_FALSE(nearest);
    clickAt({star.x, star.y - 25});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !map.model().selectedId(); }, 2000));
}

TEST_F(MapUiTest, EnterFocusesEscapeLeavesAndTheBreadcrumbShows) {
    auto& map = show(1000, 700);
    // Taken before the click, as the camera that leaving the focus has to bring back exactly.
    const MapCamera before = map.model().camera();
    clickAt(starOnScreen(1));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().selectedId() == 1; }, 2000));
    gtk_test::keyChord({GDK_KEY_Return});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().focus().has_value(); }, 2000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().transitionDone(); }, 4000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.breadcrumb() != nullptr; }, 2000));
    // The test harness turns animations off, so the clock must rest here even with a focus shown.
    EXPECT_FALSE(map.canvas().clockRunning());
    screenshot("focus-breadcrumb");
    gtk_test::keyChord({GDK_KEY_Escape});
    // Waits for the scene to go as well as the focus, so the camera is compared only after the way
    // back has ended.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return !map.model().focus() && !map.model().scene(); }, 4000));
    EXPECT_EQ(map.model().camera(), before);
    // Escape leaves the focus but keeps the selection made before it.
    EXPECT_EQ(map.model().selectedId(), std::optional<std::int64_t>(1));
    EXPECT_EQ(map.breadcrumb(), nullptr);
}

TEST_F(MapUiTest, PanelOpensFromTheKeyButton) {
    ConstellationMapInputs in;
    in.onHopsChanged = [](int v) { return std::clamp(v, 1, 12); };
    auto& map = show(1000, 700, std::move(in));
    map.model().togglePanel();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.panel() != nullptr; }, 2000));
    auto* panel = static_cast<MapPanel*>(map.panel());
    ASSERT_NE(panel->slider(), nullptr);
    // No hop count is passed in, so 8 is the map's own default.
    EXPECT_DOUBLE_EQ(panel->slider()->get_value(), 8);
    screenshot("panel-open");

    // The key draws what it explains: the age colours from fresh (blue-white) at the left to old
    // (orange-red) at the right, three sample stars each for size and brightness, two hazes.
    auto* ramp = gtk_test::findNamed(*panel, "legend-spectral-ramp");
    ASSERT_NE(ramp, nullptr);
    // The samples below lie 8 px in from each end, so the ramp needs real width for them to show
    // its two extremes.
    ASSERT_GT(ramp->get_allocated_width(), 200);
    EXPECT_EQ(ramp->get_allocated_height(), 12);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, ramp->get_allocated_width(),
                                               ramp->get_allocated_height());
    // Draws the widget alone into a surface of its own size, so x and y count from the ramp's
    // corner and nothing else in the window can cover it.
    gtk_widget_draw(ramp->gobj(), Cairo::Context::create(surface)->cobj());
    surface->flush();
    // Reads the middle row, 6 of 12, and reorders the bytes so that index 0 is red and index 2 is
    // blue.
    const auto pixel = [&](int x) {
        const auto* row = surface->get_data() + 6 * surface->get_stride();
        const auto* p = row + x * 4;  // B, G, R, A on little-endian machines
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    const auto fresh = pixel(8);
    const auto old = pixel(ramp->get_allocated_width() - 8);
    EXPECT_GT(fresh[2], fresh[0]) << "today is blue-white";
    EXPECT_GT(old[0], old[2]) << "a year and more is orange-red";
    for (const char* row : {"legend-size-stars", "legend-brightness-stars", "legend-haze-row"}) {
        auto* box = gtk_test::findNamed<Gtk::Box>(*panel, row);
        ASSERT_NE(box, nullptr) << row;
        EXPECT_EQ(box->get_children().size(), std::string(row) == "legend-haze-row" ? 2U : 3U)
            << row;
    }
    map.model().togglePanel();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return map.panel() == nullptr; }, 2000));

    // Opened again, its own close button (a real click) takes it away, and the key button says
    // it would open it again.
    map.model().togglePanel();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.panel() != nullptr; }, 2000));
    // The first panel is gone by now, so the pointer must be fetched again before use.
    panel = static_cast<MapPanel*>(map.panel());
    Gtk::Button* close = nullptr;
    // Walks the widget tree for the button by its tooltip. It is a std::function because a plain
    // lambda cannot call itself by name.
    std::function<void(Gtk::Widget&)> look = [&](Gtk::Widget& w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_tooltip_text() == "Close") {
            close = b;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : c->get_children()) {
                look(*child);
            }
        }
    };
    look(*map.panel());
    ASSERT_NE(close, nullptr);
    gtk_test::pump(200);
    screenshot("panel-open-again");
    // Recording the click on its own tells a click that missed the button from a button that did
    // not close the panel.
    bool clicked = false;
    close->signal_clicked().connect([&] { clicked = true; });
    gtk_test::clickCentre(GTK_WIDGET(close->gobj()));
    gtk_test::pumpUntil([&] { return clicked; }, 1000);
    EXPECT_TRUE(clicked) << "the click reached the button";
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return map.panel() == nullptr; }, 2000));
    // The widget and the model's flag must agree, or the next toggle would go the wrong way.
    EXPECT_FALSE(map.model().panelOpen());
}

TEST_F(MapUiTest, DragPansAndTheCameraSurvivesARestart) {
    auto prefs = std::make_shared<MemoryPreferences>();
    // The preferences and timers are made outside the block so that they outlive the first map and
    // serve the second.
    auto timers = mainLoopTimerSource();
    MapCamera panned;
    {
        ConstellationMapInputs in;
        in.cameraStore = std::make_shared<ConstellationCameraStore>(prefs, timers);
        auto& map = show(900, 600, std::move(in));
        const MapCamera start = map.model().camera();
        GtkWidget* canvas = GTK_WIDGET(map.canvas().gobj());
        gtk_test::pointerTo(canvas, 400, 300);
        gtk_test::button(true);
        // Ten steps of 12 and 6 px end at 520, 360, a drag of 120 by 60 px, which is the camera
        // shift expected below.
        for (int i = 1; i <= 10; ++i) {
            gtk_test::pointerTo(canvas, 400 + i * 12, 300 + i * 6);
        }
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return std::abs(map.model().camera().tx - start.tx - 120) < 1.5; }, 2000));
        EXPECT_NEAR(map.model().camera().ty - start.ty, 60, 1.5);
        // The release at the end of a drag must not count as a click on a star.
        EXPECT_FALSE(map.model().selectedId());
        panned = map.model().camera();
        // The store may write later than the pan, so the first map is kept until the value has
        // arrived; closing earlier could leave nothing to restore.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return prefs->value.has_value(); }, 2000));
        window_->remove();
        map_.reset();
        window_.reset();
    }
    ConstellationMapInputs again;
    again.cameraStore = std::make_shared<ConstellationCameraStore>(prefs, timers);
    auto& map = show(900, 600, std::move(again));
    // The camera has been through a string, hence a tiny tolerance in place of equality.
    EXPECT_NEAR(map.model().camera().tx, panned.tx, 1e-9);
    EXPECT_NEAR(map.model().camera().ty, panned.ty, 1e-9);
    EXPECT_NEAR(map.model().camera().scale, panned.scale, 1e-12);
}

}  // namespace
}  // namespace kestrova::constellation::testing

namespace kestrova::constellation::testing {
namespace {

TEST_F(MapUiTest, NarrowAndWideWindowsInBothThemes) {
    // The dark theme comes last, which is also the one SetUp applies.
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        for (auto [w, h] : {std::pair{420, 800}, std::pair{500, 800}, std::pair{1600, 900}}) {
            auto& map = show(w, h);
            // Pushing on the trail enters a focus without a click, so the test does not depend on
            // where the star falls at each size.
            map.model().trail().push(1);
            ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().transitionDone(); }, 4000));
            ASSERT_TRUE(gtk_test::pumpUntil(
                [&] {
                    // A breadcrumb that exists may not be laid out yet; its position means
                    // something only once it is mapped and has its height.
                    auto* crumb = map.breadcrumb();
                    return crumb && crumb->get_mapped() && crumb->get_allocated_height() >= 44;
                },
                2000));
            // With a leading inset of 52 the breadcrumb fits the top row from 438 px on.
            EXPECT_EQ(chromeIsWide(map.model().viewSize(), 52), w >= 438);
            // The breadcrumb sits on its own line below the buttons in a narrow window.
            int bx = 0;
            int by = 0;
            map.breadcrumb()->translate_coordinates(*map_, 0, 0, bx, by);
            // Comparing two conditions checks both directions: at 420 px the breadcrumb must start
            // at 52 or lower, at 500 and 1600 px it must start above that.
            EXPECT_EQ(by >= 52, w < 438);
            screenshot("focus-" + std::to_string(w) + "-" +
                       std::string(design::themeModeName(mode)));
            window_->remove();
            map_.reset();
            window_.reset();
        }
    }
}

// The button row and the breadcrumb's place enter together after the map: hidden at first, then
// fading in while they drop from 0.12 of their height above into place over 280 ms (read on the
// suite's manual clock). The breadcrumb's place is the top row on a wide map and its own line on
// a narrow one.
TEST_F(MapUiTest, TheButtonRowEntersAfterTheMapFadingInAsItDrops) {
    for (const auto& [width, place] : {std::pair<int, const char*>{1000, "MapBreadcrumbEntrance"},
                                       {340, "MapBreadcrumbLineEntrance"}}) {
        SCOPED_TRACE(place);
        // Made before the map so that the entrance runs on it: the motion then moves only by
        // advanceMs, however slow the machine is.
        design::ManualMotionClock clock;
        auto& map = show(width, 700);
        auto* buttons =
            dynamic_cast<ChromeEntrance*>(gtk_test::findNamed(map, "MapButtonsEntrance"));
        auto* crumbs = dynamic_cast<ChromeEntrance*>(gtk_test::findNamed(map, place));
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(crumbs, nullptr);
        ASSERT_TRUE(crumbs->get_mapped());
        ASSERT_GT(buttons->get_allocated_height(), 10);
        // With reduced motion there is no entrance to follow, so both must be in place at once and
        // the rest of the round is skipped.
        if (design::ThemeRuntime::reducedMotion()) {
            EXPECT_TRUE(buttons->shown() && crumbs->shown());
            EXPECT_EQ(buttons->opacity(), 1);
            EXPECT_EQ(crumbs->opacity(), 1);
            continue;
        }
        // Negative is upwards: a row 50 px high starts 6 px above its place.
        const double lift = -0.12 * buttons->get_allocated_height();
        // show() lets real time pass, so the delay before the entrance may already be over; the
        // hidden state is checked only if it is not.
        if (!buttons->shown()) {
            EXPECT_EQ(buttons->opacity(), 0);
            EXPECT_DOUBLE_EQ(buttons->offset(), lift);
        }
        // The motion has started but the manual clock has not moved, so the opacity is still 0 and
        // the offset still the full lift.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return buttons->shown() && crumbs->shown(); }, 3000));
        for (ChromeEntrance* entrance : {buttons, crumbs}) {
            EXPECT_EQ(entrance->opacity(), 0);
        }
        EXPECT_DOUBLE_EQ(buttons->offset(), lift);
        // Half of the 280 ms. Ease-out cubic has then covered 1 - 0.5^3 = 0.875 of the way, so a
        // lift of -6 has shrunk to -0.75, well past the halfway mark of -3.
        clock.advanceMs(140);
        for (ChromeEntrance* entrance : {buttons, crumbs}) {
            EXPECT_GT(entrance->opacity(), 0.5);
            EXPECT_LT(entrance->opacity(), 1);
        }
        EXPECT_LT(buttons->offset(), 0);
        EXPECT_GT(buttons->offset(), lift / 2) << "ease-out cubic: most of the drop is done";
        clock.advanceMs(140);
        for (ChromeEntrance* entrance : {buttons, crumbs}) {
            EXPECT_EQ(entrance->opacity(), 1);
            EXPECT_EQ(entrance->offset(), 0);
        }

        // The breadcrumb of a focus shows inside that place.
        clickAt(starOnScreen(1));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().selectedId() == 1; }, 2000));
        gtk_test::keyChord({GDK_KEY_Return});
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.breadcrumb() != nullptr; }, 4000));
        EXPECT_TRUE(map.breadcrumb()->is_ancestor(*crumbs));
        gtk_test::keyChord({GDK_KEY_Escape});
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.breadcrumb() == nullptr; }, 4000));
    }
}

}  // namespace
}  // namespace kestrova::constellation::testing
