// The router's view under the virtual display: pages built per route, kept under the top page,
// faded in and out, the not-found screen, and the settings overlay with its barrier.
#include "app/router/ui/router_view.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/router/ui/route_not_found_screen.h"
#include "design/widgets/page_back.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

// Returns a fresh reading of done(), not the loop's last one, so a condition that comes true right
// at the deadline still counts. The predicate runs on each turn and once more at the end, so it
// must bear repeated calls; some tests use it to sample an animation as it runs.
bool runUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < end) {
        // FALSE keeps the iteration from blocking when nothing is pending; a blocking one could
        // sleep past the deadline. The 1 ms sleep after it keeps the wait from spinning.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return done();
}

// The layer a screen is shown in (opaque pages sit in a background frame).
Gtk::Widget& layerOf(Gtk::Widget* screen) {
    // The cast gives null for a missing parent as well as for one of another type, and in both
    // cases the screen counts as its own layer. Opacity and child visibility must be read on this
    // widget, since that is where the view sets them.
    auto* frame = dynamic_cast<Gtk::EventBox*>(screen->get_parent());
    return frame != nullptr ? *frame : *screen;
}

// A stand-in for every screen, named after it; the settings overlay is a panel at the left edge,
// so clicks beside it reach the barrier.
void installStandIns(ScreenRegistry& screens) {
    // Stops short of routeNotFound, so that screen keeps the factory the registry brings itself,
    // and the not-found tests meet the real widget.
    for (int k = 0; k < static_cast<int>(ScreenKind::routeNotFound); ++k) {
        const auto kind = static_cast<ScreenKind>(k);
        screens.setFactory(kind, [kind](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            auto label = std::make_unique<Gtk::Label>(std::string(screenName(kind)));
            label->set_name(std::string(screenName(kind)));
            if (kind == ScreenKind::desktopSettingsOverlay) {
                label->set_halign(Gtk::ALIGN_START);
                // With the start alignment this leaves the panel 420 px wide in an 800 px window;
                // a filling label would cover the barrier. The height of -1 leaves that side to
                // the layout.
                label->set_size_request(420, -1);
            }
            return label;
        });
    }
}

// Runs the main loop for a fixed time, for work that has no condition to wait on. runUntil's
// default limit of 5 s caps it, so a longer ms would be cut short.
void settle(int ms = 50) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    runUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

// Each test gets a fresh router, registry, window and view, while the GTK settings and the theme
// are shared by the whole process and carry over from test to test.
class RouterViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here still runs TearDown, with window_ and view_ null.
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            GTEST_SKIP() << "no display";
        }
        // GTK was started through its C call, not through a Gtk::Main object, so the gtkmm wrapper
        // tables must be set up by hand before the first C++ widget is made.
        Gtk::Main::init_gtkmm_internals();
        // Some tests switch animations off in these shared settings, so they are switched on again
        // here rather than trusted to be on.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(800, 600);
        installStandIns(screens_);
        view_ = std::make_unique<RouterView>(router_, screens_);
        window_->add(*view_);
        window_->show_all();
        // Showing the window does not allocate it at once. The tests compare positions and sizes
        // with 800 by 600, so they may start only after the first layout.
        ASSERT_TRUE(runUntil([&] { return view_->get_allocated_width() == 800; }));
    }
    // Takes the view out of the window before deleting either one, and deletes it while router_
    // and screens_ still live. The short settle lets events left by the closing window run here
    // and not in the next test.
    void TearDown() override {
        if (window_) {
            window_->remove();
        }
        view_.reset();
        window_.reset();
        settle(10);
    }

    // Looks the page up by the key of the router's top entry. Right after a pop this is already
    // the page below, even while the closed page is still fading out.
    Gtk::Widget* top() { return view_->pageWidget(router_.top().pageKey); }
    bool settled() { return !view_->isAnimating(); }

    // Has the window draw itself into an image of its current size, so the picture shows the state
    // at this moment, and a later run overwrites the file of the same name. A missing file is
    // recorded but does not stop the test.
    void savePng(const std::string& name) {
        auto* widget = GTK_WIDGET(window_->gobj());
        const int w = gtk_widget_get_allocated_width(widget);
        const int h = gtk_widget_get_allocated_height(widget);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(widget, cr->cobj());
        const fs::path dir = KESTROVA_ARTIFACT_DIR;
        fs::create_directories(dir);
        surface->write_to_png((dir / (name + ".png")).string());
        EXPECT_TRUE(fs::exists(dir / (name + ".png")));
    }

    AppRouter router_{"/"};
    ScreenRegistry screens_;
    // Declared after router_ and screens_, as view_ is, so both are destroyed before the objects
    // that the view works on.
    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<RouterView> view_;
};

TEST_F(RouterViewTest, NavigatesBetweenTwoPagesAndKeepsTheOneBelow) {
    Gtk::Widget* home = top();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->get_name(), "HomeScreen");

    router_.push("/archive");  // a default page: it fades in
    Gtk::Widget* archive = top();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->get_name(), "ArchiveScreen");
    EXPECT_TRUE(view_->isAnimating());
    // No loop iteration has run since the push, so this reads the start of the fade.
    EXPECT_LT(layerOf(archive).get_opacity(), 0.5);
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_DOUBLE_EQ(layerOf(archive).get_opacity(), 1.0);
    EXPECT_FALSE(layerOf(home).get_child_visible()) << "hidden under an opaque page";
    // The same pointer as before the push: the page was hidden, not rebuilt, and keeps its state.
    EXPECT_EQ(view_->pageWidget(router_.stack()[0].pageKey), home) << "and kept alive";
    savePng("router-archive");

    router_.pop();
    // Checked before the loop runs again: the page below must be back at once, because the closing
    // page becomes see-through above it.
    EXPECT_TRUE(layerOf(home).get_child_visible());
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(top(), home);
}

TEST_F(RouterViewTest, QuickFadeShowsAtOnceAndFadesOnlyWhenClosed) {
    router_.push("/todos");
    Gtk::Widget* todos = top();
    EXPECT_DOUBLE_EQ(layerOf(todos).get_opacity(), 1.0);
    ASSERT_TRUE(runUntil([&] { return settled(); }));

    // Taken before the pop, since router_.top() names the home page afterwards.
    const std::uint64_t key = router_.top().pageKey;
    router_.pop();
    double lowest = 1.0;
    ASSERT_TRUE(runUntil([&] {
        if (view_->isAnimating()) {
            lowest = std::min(lowest, layerOf(todos).get_opacity());
        }
        return settled();
    }));
    EXPECT_LT(lowest, 1.0);
    // A page that has left the stack is dropped from the view once its fade is over, unlike a page
    // that is merely covered.
    EXPECT_EQ(view_->pageWidget(key), nullptr);
}

TEST_F(RouterViewTest, ShowsTheNotFoundScreenAndLeadsBackHome) {
    router_.push("/settings");
    // go replaces the whole stack, so the settings entry disappears and one entry is left. The
    // path has letters where the editor route takes a number such as 7, so no route matches; the
    // message then shows the path without its query.
    router_.go("/edit-thought/abc?x=1");
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    auto* screen = dynamic_cast<RouteNotFoundScreen*>(top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title().get_text(), "Page not found");
    EXPECT_EQ(screen->message().get_text(),
              "The link \"/edit-thought/abc\" doesn't lead anywhere in Kestrova.");
    EXPECT_EQ(router_.stack().size(), 1u);
    settle();
    savePng("route-not-found");

    // The lone not-found page has nothing below it to return to, so the button must replace it
    // with home; the stack stays at one entry.
    screen->backButton().clicked();
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(router_.currentLocation(), "/");
    EXPECT_EQ(router_.stack().size(), 1u);
    EXPECT_EQ(top()->get_name(), "HomeScreen");
}

TEST_F(RouterViewTest, SettingsOverlayDimsThePageBelowAndClosesOnTheBarrier) {
    router_.push("/settings");  // the window's shortest side is 600: the overlay
    Gtk::Widget* overlay = top();
    EXPECT_EQ(overlay->get_name(), "DesktopSettingsOverlayScreen");
    int leftmost = 0;
    ASSERT_TRUE(runUntil([&] {
        // The slide is sampled on each turn of the loop. Starting from 0, the minimum records
        // positions left of the resting place: with a width of 800, 8 % gives the limit of -64.
        leftmost = std::min(leftmost, overlay->get_allocation().get_x());
        return settled();
    }));
    EXPECT_LT(leftmost, 0) << "slides in from the left";
    EXPECT_GE(leftmost, -64) << "by at most 8 % of the width";
    // The animation's end and the layout that follows it are separate steps, so the final position
    // is read a little later.
    settle();
    EXPECT_EQ(overlay->get_allocation().get_x(), 0);
    // The overlay leaves part of the window free, so unlike an opaque page it must not hide the
    // page below.
    EXPECT_TRUE(layerOf(view_->pageWidget(router_.stack()[0].pageKey)).get_child_visible());
    savePng("router-settings-overlay");

    // The panel takes only its own room; the barrier under it covers the whole window, so a
    // click beside the panel lands on the barrier, which closes the overlay.
    Gtk::DrawingArea* barrier = nullptr;
    for (Gtk::Widget* child : view_->get_children()) {
        if (auto* area = dynamic_cast<Gtk::DrawingArea*>(child)) {
            barrier = area;
        }
    }
    ASSERT_NE(barrier, nullptr);
    EXPECT_LT(overlay->get_allocated_width(), 800);
    EXPECT_EQ(barrier->get_allocated_width(), 800);
    EXPECT_EQ(barrier->get_allocated_height(), 600);
    ASSERT_TRUE(barrier->get_realized());
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the barrier would lose one it still counts on.
    press->button.window = GDK_WINDOW(g_object_ref(barrier->get_window()->gobj()));
    // 700 lies well to the right of the 420 px panel.
    press->button.x = 700;
    press->button.y = 300;
    press->button.button = 1;
    // GTK looks at the device of a pointer event while delivering it, and a newly made event has
    // none.
    gdk_event_set_device(
        press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(press);
    gdk_event_free(press);
    // The stack shrinks when the press is handled, but the overlay still has to finish its closing
    // animation, so both are awaited.
    ASSERT_TRUE(runUntil([&] { return router_.stack().size() == 1 && settled(); }));
    EXPECT_EQ(router_.currentLocation(), "/");
}

TEST_F(RouterViewTest, AStarMapFromItsIconIsDrawnGrowingOutOfItAndShrinkingBack) {
    // The page paints itself red: the painter must get a picture of it.
    screens_.setFactory(ScreenKind::constellation, [](const ScreenContext&) {
        auto area = std::make_unique<Gtk::DrawingArea>();
        // Returning true ends the drawing there, so nothing else is painted over the red.
        area->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgb(1, 0, 0);
            cr->paint();
            return true;
        });
        return std::unique_ptr<Gtk::Widget>(std::move(area));
    });
    std::vector<double> values;
    LaunchRect origin;
    std::array<double, 2> full{};
    bool pictureRed = true;
    // The painter records what it is given and draws nothing itself. The captured locals must
    // outlive the animations, which holds as the test waits for each one to settle.
    view_->setExpandPainter([&](const Cairo::RefPtr<Cairo::Context>&,
                                const Cairo::RefPtr<Cairo::Surface>& page, double w, double h,
                                LaunchRect from, double t) {
        values.push_back(t);
        origin = from;
        full = {w, h};
        auto image = Cairo::RefPtr<Cairo::ImageSurface>::cast_dynamic(page);
        // A failed assertion in a lambda leaves just the lambda; the test records the failure and
        // runs on.
        ASSERT_TRUE(image);
        // Cairo may hold back drawing, so the surface must be flushed before its bytes are read.
        image->flush();
        // Points at the middle pixel: half the rows times the stride, then half the columns times
        // 4 bytes. ARGB32 is stored in native byte order, so on a little-endian machine opaque red
        // reads 0, 0, 255, 255, with red at index 2 and alpha at index 3.
        const unsigned char* px = image->get_data() +
                                  (image->get_height() / 2) * image->get_stride() +
                                  (image->get_width() / 2) * 4;
        pictureRed = pictureRed && px[2] == 255 && px[1] == 0 && px[3] == 255;
    });

    // The launch rectangle is x, y, width and height of the icon; passing it is what selects the
    // expanding transition.
    router_.push("/graph", StarMapLaunch{{40, 30, 20, 18}});
    Gtk::Widget* map = top();
    EXPECT_DOUBLE_EQ(layerOf(map).get_opacity(), 0.0) << "drawn by the expand layer meanwhile";
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_DOUBLE_EQ(layerOf(map).get_opacity(), 1.0);
    // One value alone would count as sorted, so at least two are needed to show progress.
    ASSERT_GE(values.size(), 2u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "forward: 0 up to 1";
    EXPECT_LT(values.front(), 0.5);
    EXPECT_EQ(origin.x, 40);  // the view fills the window: the same coordinates
    EXPECT_EQ(origin.y, 30);
    EXPECT_EQ(origin.width, 20);
    EXPECT_EQ(origin.height, 18);
    EXPECT_EQ(full, (std::array<double, 2>{800, 600}));
    EXPECT_TRUE(pictureRed);

    values.clear();
    router_.pop();
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    ASSERT_GE(values.size(), 1u);
    // Sorted when read from the end means that the values never rise, for example 0.9, 0.5, 0.1.
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend())) << "reverse: back down to 0";
    EXPECT_LT(values.back(), 0.5);

    // Opened any other way: the quick fade, shown at once, never drawn by the painter.
    values.clear();
    // The same route without a launch rectangle. The values were cleared before it, so even a
    // single painter call would show below.
    router_.push("/graph");
    EXPECT_DOUBLE_EQ(layerOf(top()).get_opacity(), 1.0);
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_TRUE(values.empty());
}

TEST_F(RouterViewTest, UsesInstalledFactoriesAndSwitchesAtOnceWithoutAnimations) {
    // The view asks the registry when it builds a page, so a factory replaced after SetUp still
    // applies to pages opened later.
    screens_.setFactory(ScreenKind::archive, [](const ScreenContext& context) {
        auto label = std::make_unique<Gtk::Label>("archive of " + context.entry.route.location);
        label->set_name("RealArchive");
        return label;
    });
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    router_.push("/archive");
    // No loop iteration has run since the push: without animations the new page and the hidden one
    // below must be in their final state when push returns.
    EXPECT_FALSE(view_->isAnimating());
    EXPECT_EQ(top()->get_name(), "RealArchive");
    EXPECT_FALSE(layerOf(view_->pageWidget(router_.stack()[0].pageKey)).get_child_visible());
    router_.pop();
    EXPECT_FALSE(view_->isAnimating());
    EXPECT_EQ(top()->get_name(), "HomeScreen");
}

// A key press as the window would get it from the display.
void pressKey(Gtk::Window& window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    // The window must be realized, or there is no GdkWindow to address. Delivery is synchronous,
    // so callers can check the router right after the call.
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// A click (press and release, as a mouse sends them) of `button`.
void pressButton(Gtk::Window& window, guint button) {
    // Both events go to the window's own GdkWindow at (400, 300), the middle of the 800 by 600
    // window, and not to a child's window.
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        event->button.button = button;
        event->button.x = 400;
        event->button.y = 300;
        event->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(
            event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Leaves through its own close, as a page that asks first does.
struct AskingPage : Gtk::Label, design::LeavesOnItsOwn {
    explicit AskingPage(int& asked) : Gtk::Label("asking"), asked_(asked) {}
    // Only counts the request and stays open, so a test can tell being asked from being popped.
    void leavePage() override { ++asked_; }
    int& asked_;
};

TEST_F(RouterViewTest, BackKeysAndTheMouseBackButtonLeaveEveryPageButHome) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    struct Way {
        const char* name;
        std::function<void()> press;
    };
    // Each way runs through the same steps, and the trace names the one that failed. The presses
    // capture the fixture and are run while the test is active.
    const std::vector<Way> ways = {
        {"Escape", [&] { pressKey(*window_, GDK_KEY_Escape); }},
        {"Alt+Left", [&] { pressKey(*window_, GDK_KEY_Left, GDK_MOD1_MASK); }},
        {"mouse back", [&] { pressButton(*window_, 8); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        router_.push("/archive");
        way.press();
        EXPECT_EQ(router_.stack().size(), 1u) << "a pushed page goes back to the one below";
        // Replaces the stack with a single page, so there is nothing to pop and back has to go to
        // home.
        router_.go("/todos");
        way.press();
        EXPECT_EQ(router_.currentLocation(), "/") << "a page alone goes home";
        way.press();
        EXPECT_EQ(router_.currentLocation(), "/") << "home stays";
    }
    // Other chords are not back.
    router_.push("/archive");
    pressKey(*window_, GDK_KEY_Left);
    pressKey(*window_, GDK_KEY_Escape, GDK_CONTROL_MASK);
    pressButton(*window_, 1);
    // Home and the archive are both still there, so none of the three inputs above counted as
    // back.
    EXPECT_EQ(router_.stack().size(), 2u);

    int asked = 0;
    screens_.setFactory(ScreenKind::twinEditor, [&asked](const ScreenContext&) {
        return std::make_unique<AskingPage>(asked);
    });
    router_.push("/insight/1/ingest/2");
    pressKey(*window_, GDK_KEY_Escape);
    EXPECT_EQ(asked, 1);
    // Home, archive and the editor: the key reached leavePage and the router popped nothing.
    EXPECT_EQ(router_.stack().size(), 3u) << "the page decides when it goes";
}

// The full-screen editor's text takes every press it gets: the back button still goes back.
TEST_F(RouterViewTest, TheMouseBackButtonOverAnEditorsTextGoesBack) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    Gtk::TextView* text = nullptr;
    screens_.setFactory(ScreenKind::thoughtEditor, [&text](const ScreenContext&) {
        auto view = std::make_unique<Gtk::TextView>();
        view->get_buffer()->set_text("a note");
        // A borrowed pointer; the view that hosts the page owns the widget.
        text = view.get();
        return view;
    });
    router_.push("/edit-thought/7");
    // A text view has its inner text window only once it is realized, so the lookup below would
    // give null without this wait.
    settle();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(router_.stack().size(), 2u);
    GdkWindow* textWindow = gtk_text_view_get_window(text->gobj(), GTK_TEXT_WINDOW_TEXT);
    ASSERT_NE(textWindow, nullptr);
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // Addressed to the text window, as a real click on the text would be, so the text view is the
    // first widget to see it. Only a press is sent: back must act without waiting for the release.
    event->button.window = GDK_WINDOW(g_object_ref(textWindow));
    event->button.button = 8;
    event->button.x = 5;
    event->button.y = 5;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
    EXPECT_EQ(router_.stack().size(), 1u) << "the back button reached the router";
}

TEST(ScreenRegistryTest, AScreenWithoutAFactoryIsAFaultNotAnEmptyPage) {
    AppRouter router{"/"};
    ScreenRegistry screens;
    EXPECT_FALSE(screens.hasFactory(ScreenKind::feedback));
    EXPECT_TRUE(screens.hasFactory(ScreenKind::routeNotFound));
    router.push("/feedback");
    try {
        screens.build({router, router.top(), ScreenKind::feedback});
        // Reached only if build returns. The error must also name the screen, so that the missing
        // factory can be found from the message.
        ADD_FAILURE() << "built a page for a screen nobody installed";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("FeedbackScreen"), std::string::npos);
    }
}

TEST_F(RouterViewTest, AScreenThatNavigatesWhileBuiltKeepsTheLayersInStackOrder) {
    // The editor screen redirects to the archive as it opens (as a missing note might).
    screens_.setFactory(ScreenKind::thoughtEditor, [](const ScreenContext& context) {
        // This push runs inside the factory, before the editor's widget has been returned, so the
        // view is asked for the archive while it is still building the page below it.
        context.router.push("/archive");
        auto label = std::make_unique<Gtk::Label>("editor");
        label->set_name("Editor");
        return label;
    });
    router_.push("/edit-thought/3");
    // Home, editor, archive. The router adds the editor first even though its widget is finished
    // last, and the layers must follow the router's order or the editor would cover the archive.
    ASSERT_EQ(router_.stack().size(), 3u);
    EXPECT_EQ(top()->get_name(), "ArchiveScreen");
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(view_->pageWidget(router_.stack()[1].pageKey)->get_name(), "Editor");
    router_.pop();
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    EXPECT_EQ(top()->get_name(), "Editor");
    // The editor was covered from the start, so this shows that it is revealed like a page that
    // was once on top.
    EXPECT_TRUE(layerOf(top()).get_child_visible());
}

// The not-found icon is a compass struck through, in the text colour at 30 %: one alpha over the
// whole glyph (where the strike crosses the ring it is no darker), and the strike stands apart
// from the needle. Walked in both themes, narrow and wide.
TEST_F(RouterViewTest, TheNotFoundIconIsACompassStruckThroughInBothThemes) {
    router_.go("/nowhere");
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    auto* screen = dynamic_cast<RouteNotFoundScreen*>(top());
    ASSERT_NE(screen, nullptr);
    const ExploreOffGlyph& icon = screen->icon();
    struct Walk {
        design::AppThemeMode mode;
        int width;
        const char* name;
    };
    for (const Walk& walk : {Walk{design::AppThemeMode::softWhite, 500, "light-500"},
                             Walk{design::AppThemeMode::softDark, 500, "dark-500"},
                             Walk{design::AppThemeMode::softWhite, 1600, "light-1600"},
                             Walk{design::AppThemeMode::softDark, 1600, "dark-1600"}}) {
        SCOPED_TRACE(walk.name);
        design::ThemeRuntime::instance().apply(walk.mode, false);
        window_->resize(walk.width, 700);
        // A resize is only a request to the window system; the new width arrives with a later
        // layout.
        ASSERT_TRUE(runUntil([&] { return view_->get_allocated_width() == walk.width; }));
        settle(400);  // past the button's CSS colour transition into the new theme
        EXPECT_EQ(icon.get_allocated_width(), 48);
        EXPECT_EQ(icon.get_allocated_height(), 48);
        // Drawing the icon alone on a clear surface leaves the page's background out, so the alpha
        // read is the glyph's own.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 48, 48);
        gtk_widget_draw(const_cast<GtkWidget*>(GTK_WIDGET(icon.gobj())),
                        Cairo::Context::create(surface)->cobj());
        surface->flush();
        // Reads the fourth byte of a pixel, its alpha on a little-endian machine, as a share of
        // 255: a byte of 77 gives about 0.30.
        const auto alphaAt = [&](int x, int y) {
            return surface->get_data()[y * surface->get_stride() + x * 4 + 3] / 255.0;
        };
        double highest = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                highest = std::max(highest, alphaAt(x, y));
            }
        }
        // The maximum over all pixels catches overlaps: two strokes painted one over the other at
        // 30 % would give 0.3 + 0.7 * 0.3 = 0.51 where they cross.
        EXPECT_NEAR(highest, 0.30, 0.02);
        EXPECT_NEAR(alphaAt(24, 5), 0.30, 0.02) << "the ring's top";
        EXPECT_NEAR(alphaAt(29, 19), 0.30, 0.02) << "the needle's upper half";
        EXPECT_NEAR(alphaAt(24, 24), 0.30, 0.02) << "the strike through the middle";
        // Two pixels right of and two above the middle, to the side of the strike, where the
        // needle must be cut away.
        EXPECT_LT(alphaAt(26, 22), 0.02) << "the gap beside the strike";
        savePng("route-not-found-" + std::string(walk.name));
    }
    // The theme belongs to the process, so it is set back to the light one for the tests that
    // follow.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova
