// The star map reached from the composed app: the sidebar's launcher (shown only while the star
// map view is on) grows the page out of its icon and "Home" shrinks it back; the start pane's
// backdrop glows only in a dark theme with both switches on, and its "Star map" opens the map
// out of the pane; "Search thoughts" rests the sky while the sheet is open and flies to the pick.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <memory>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/widgets/constellation_backdrop.h"
#include "features/constellation_graph/widgets/constellation_page.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

// Runs a composed MainApp in a real window and checks how routes, settings and theme reach the
// star map. Each test makes its own app, hands it to showInWindow, which waits for the home
// screen's content, and calls closeWindow while that app is still alive. The router and the theme
// runtime are shared by the whole process, so SetUp starts from the home route and both SetUp and
// TearDown put the light theme back. Pages, settings and transitions settle on the main loop, so a
// check on their outcome usually follows a pump or a wait with a time limit.
class StarMapLaunchTest : public ::testing::Test {
  protected:
    // startAtHome gives a reason to skip, or null when the test can run. GTEST_SKIP returns from
    // SetUp, so the settings below it are left untouched on a skip.
    void SetUp() override {
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
            GTEST_SKIP() << skip;
        }
        // Set explicitly, so that the checks made while the router is animating do not depend on
        // the desktop's own preference.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        pump();
    }
    // The backdrop test leaves the runtime on softDark; without this the next user of the
    // singleton would inherit it.
    void TearDown() override {
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        drainDetachedTasks();
    }

    // Reads the bottom of the stack, not the top, so it still finds the home screen with the map
    // pushed above it. The result is null while that page has no widget or is of another type,
    // which showInWindow polls for.
    home::HomeScreen* homeScreen(MainApp& app) {
        return dynamic_cast<home::HomeScreen*>(
            app.routerView().pageWidget(appRouter().stack().front().pageKey));
    }
    // Returns void because the ASSERT macros need it; a failed one leaves this helper, not the
    // test that called it.
    void showInWindow(MainApp& app) {
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(1280, 720);
        // The launcher test uses the real pointer, so the window gets a fixed place on the screen
        // and is presented to the front.
        window_->move(0, 0);
        window_->add(*Glib::wrap(app.rootWidget()));
        window_->show_all();
        window_->present();
        // Being mapped is not enough: the entries and panes the tests reach for belong to the
        // loaded state, so the main area must report "content" as well.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto* screen = homeScreen(app);
                return screen != nullptr && screen->get_mapped() &&
                       screen->mainState() == "content";
            },
            10000));
        pump();
    }
    // The two switches are written one after the other, each to completion, and the final pump
    // lets listeners react. Callers can therefore check straight afterwards whether the backdrop
    // has a view.
    void switchStarMap(MainApp& app, bool view, bool home) {
        ProviderContainer& c = app.container();
        runUntilComplete(c.notifier(settings::advancedViewsSettingsProvider)->setShowStarMap(view));
        runUntilComplete(c.notifier(settings::userPreferencesProvider)->setShowHomeStarMap(home));
        pump();
    }
    // The order matters: the database answers a query first, then the root is taken out of the
    // window, then the window goes. GTK destroys a child still inside a destroyed window, and this
    // root belongs to a MainApp that is still in use.
    void closeWindow(MainApp& app) {
        runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
        window_->remove();
        window_.reset();
    }
    // The redraw is only queued, so the loop has to run before the window is captured, or the
    // picture could show an older state.
    void screenshot(const std::string& name) {
        window_->queue_draw();
        gtk_test::pump(60);
        auto shot = design::gallery::drawWindow(*window_);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }
    // Two entries mean the map lies on top of home, so popping has somewhere to go; a map that had
    // replaced home would leave one. The prefix match also accepts a location with more after
    // "/graph".
    bool onTheMap() {
        return appRouter().currentLocation().starts_with("/graph") &&
               appRouter().stack().size() == 2;
    }

    // Outlives the MainApp local to a test body, which is why closeWindow empties it before that
    // body ends.
    std::unique_ptr<Gtk::Window> window_;
};

TEST_F(StarMapLaunchTest, TheSidebarLauncherGrowsTheMapOutOfItsIconAndHomeShrinksItBack) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    showInWindow(app);
    home::HomeScreen* screen = homeScreen(app);
    ASSERT_NE(screen, nullptr);
    // The same button is held through the whole test: hidden at first, then shown by the setting
    // and clicked.
    Gtk::Button& entry = screen->sidebar().starMapEntry();
    EXPECT_FALSE(entry.get_visible()) << "the star map view is off";

    switchStarMap(app, true, false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return entry.get_mapped(); }, 3000));
    // A GTK widget without an allocation yet reports a width of 1, so a larger value shows that
    // the entry has been laid out and the pointer has a real box to aim at.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return entry.get_allocated_width() > 1; }, 3000));
    ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(entry.gobj())));
    // The transition's time moves only when the test moves it: however slowly the page is
    // built and drawn, the test finds it midway.
    auto clock = std::make_unique<design::ManualMotionClock>();
    // A GTK button fires its click on release, so both halves are needed.
    gtk_test::button(true);
    gtk_test::button(false);

    ASSERT_TRUE(gtk_test::pumpUntil([&] { return onTheMap(); }, 5000)) << "the click was lost";
    // The route's arguments are a variant: get_if gives null when the top route carries another
    // kind, and the launch inside is itself optional.
    const auto* args = std::get_if<ConstellationArgs>(&appRouter().top().route.args);
    ASSERT_NE(args, nullptr);
    ASSERT_TRUE(args->launch);
    EXPECT_GT(args->launch->iconRect.width, 0);
    EXPECT_LE(args->launch->iconRect.width, 20) << "the icon's box, not the whole entry";
    // The page grows out of the icon: while it opens it is drawn by the expand layer.
    RouterView& router = app.routerView();
    auto* expand = gtk_test::findNamed<Gtk::DrawingArea>(router, "star-map-expand");
    ASSERT_NE(expand, nullptr);
    EXPECT_TRUE(router.isAnimating());
    EXPECT_TRUE(expand->get_visible());
    gtk_test::pump(8);
    // With the clock held by hand, 200 ms is all the time that passes here. The router must still
    // be animating after it, so the saved picture shows a page partly open.
    clock->advanceMs(200);
    gtk_test::pump(8);
    EXPECT_TRUE(router.isAnimating());
    design::gallery::saveArtifact(design::gallery::drawWindow(*window_), "star-map-expanding");
    // Lets go of the manual clock, so time runs by itself again and the wait below can see the
    // transition end.
    clock.reset();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !router.isAnimating(); }, 5000));
    EXPECT_FALSE(expand->get_visible()) << "settled: the page shows itself";
    ASSERT_TRUE(onTheMap());
    auto* page = dynamic_cast<constellation::ConstellationPage*>(
        router.pageWidget(appRouter().top().pageKey));
    ASSERT_NE(page, nullptr);
    // The page exists before its map does, so the picture has to wait for the map.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page->map() != nullptr; }, 10000));
    screenshot("star-map-launched");

    // Opened from the icon, "Home" pops back to the screen that held it.
    page->home();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return appRouter().stack().size() == 1 && !router.isAnimating(); }, 5000));
    EXPECT_EQ(appRouter().currentLocation(), "/");
    closeWindow(app);
}

TEST_F(StarMapLaunchTest, TheStartPaneBackdropGlowsOnlyInADarkThemeAndTheMapOpensOutOfThePane) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    showInWindow(app);
    runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
    home::EditorPaneView& pane = homeScreen(app)->editorPane();
    ASSERT_NE(pane.backdrop(), nullptr);
    auto* backdrop =
        dynamic_cast<constellation::ConstellationBackdrop*>(&pane.backdrop()->widget());
    ASSERT_NE(backdrop, nullptr);

    // Both switches are on here, so the missing view can only come from the light theme.
    switchStarMap(app, true, true);
    EXPECT_EQ(backdrop->view(), nullptr) << "nothing is drawn in a light theme";
    screenshot("star-map-start-pane-light");

    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    pump();
    ASSERT_NE(backdrop->view(), nullptr);
    // The view appears with the theme change, but its map is filled later, hence the longer wait.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return backdrop->view()->mapShown(); }, 10000))
        << "the welcome notes glow behind the start pane";
    EXPECT_TRUE(backdrop->view()->get_mapped());
    screenshot("star-map-start-pane-dark");

    // The backdrop widget stays while its view comes and goes, so the view is asked for afresh
    // after each change and not kept in a variable.
    switchStarMap(app, true, false);
    EXPECT_EQ(backdrop->view(), nullptr) << "the home star map is switched off";
    switchStarMap(app, true, true);
    ASSERT_NE(backdrop->view(), nullptr);

    // "Star map" on the pane: its content fades, and the map opens out of the pane's box.
    Gtk::Button& open = pane.starMapButton();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return open.get_mapped(); }, 3000));
    open.clicked();
    // Checked without running the loop: the click itself must already have marked the content as
    // hidden.
    EXPECT_FALSE(pane.startContentVisible());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return onTheMap(); }, 3000));
    const auto* args = std::get_if<ConstellationArgs>(&appRouter().top().route.args);
    ASSERT_NE(args, nullptr);
    ASSERT_TRUE(args->launch);
    // The sidebar icon's rectangle is at most 20 wide, so more than 200 tells the two launch
    // origins apart.
    EXPECT_GT(args->launch->iconRect.width, 200) << "the whole pane is the launch rectangle";
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !app.routerView().isAnimating(); }, 5000));
    // Leaving the map must bring the faded content back, or the pane would stay blank.
    appRouter().pop();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return pane.startContentVisible(); }, 5000));
    closeWindow(app);
}

TEST_F(StarMapLaunchTest, FindingRestsTheClockAndTheChosenNoteIsFlownToAndSelected) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    showInWindow(app);
    runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
    appRouter().pushNamed("graph");
    constellation::ConstellationPage* page = nullptr;
    // The page, its map and the first snapshot arrive in that order; the short-circuiting && keeps
    // each step from being read through a null pointer.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            page = dynamic_cast<constellation::ConstellationPage*>(
                app.routerView().pageWidget(appRouter().top().pageKey));
            return page != nullptr && page->map() != nullptr &&
                   page->map()->model().snapshot() != nullptr;
        },
        10000));
    constellation::ConstellationMap& map = *page->map();
    std::optional<std::int64_t> wanted;
    // The id is looked up by title, so the test does not rely on the order in which the notes were
    // inserted.
    for (const auto& node : map.model().snapshot()->nodes) {
        if (node.title == "Your notes stay yours") {
            wanted = node.id;
        }
    }
    ASSERT_TRUE(wanted) << "a welcome note";
    // The map fits its notes once it has a size: the camera to compare with is the fitted one.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return !map.model().viewSize().isEmpty() && map.canvas().clockRunning(); }, 3000));

    // Dismissed without a pick: nothing changes, and the sky moves again.
    search::PaletteHost& sheets = app.finder().host();
    // A copy, so later movement of the camera cannot change the value compared with.
    const constellation::MapCamera before = map.model().camera();
    map.find();
    ASSERT_TRUE(sheets.sheetOpen());
    sheets.closeSheet();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !sheets.sheetOpen(); }, 3000));
    EXPECT_FALSE(map.model().selectedId());
    EXPECT_EQ(map.model().camera().scale, before.scale);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return map.canvas().clockRunning(); }, 3000));

    map.find();
    ASSERT_TRUE(sheets.sheetOpen());
    EXPECT_FALSE(map.canvas().clockRunning()) << "the sky rests while the sheet is open";
    auto* sheet = dynamic_cast<search::SearchSheet*>(sheets.sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->field().get_placeholder_text(), "Find a thought in the stars");
    sheet->field().set_text("notes stay yours");
    // Results come in after the text is set, and openHit(0) needs a first row to open.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return !sheet->results().get_children().empty(); }, 5000));
    screenshot("star-map-find-sheet");
    sheet->openHit(0);

    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !sheets.sheetOpen(); }, 3000));
    // Matching the id found earlier also shows that the first hit was the intended note.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.model().selectedId() == wanted; }, 3000))
        << "the chosen note is selected on the map, not opened";
    // Still home and map: opening the note as a page would have added a third entry.
    EXPECT_EQ(appRouter().stack().size(), 2u);
    EXPECT_EQ(map.model().camera().scale, 3);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return map.canvas().clockRunning(); }, 3000));
    screenshot("star-map-found");
    appRouter().pop();
    gtk_test::pumpUntil([&] { return !app.routerView().isAnimating(); }, 3000);
    closeWindow(app);
}

}  // namespace
}  // namespace kestrova::app
