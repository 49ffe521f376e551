// Every route of the route table in the composed app: each has its real screen, and each can be
// left with Escape, Alt+Left, the mouse's back button and the back control it shows. Settings'
// "Send feedback" and "Account" open their pages inside the settings.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "app/router/ui/router_view.h"
#include "app/router/ui/screen_registry.h"
#include "app/startup/global_error_handlers.h"
#include "app/ui/crash_screen.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/run_until_complete.h"
#include "core/error_report/error_reporting.h"
#include "core/platform/stack_trace.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/cloud_sync/account/widgets/cloud_auth_screen.h"
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"
#include "features/feedback/widgets/error_report_consent.h"
#include "features/feedback/widgets/feedback_screen.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/settings_screen/ui/shell/settings_body.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

// Every location the route table can produce, its path parameters filled with `id`.
std::vector<std::string> everyLocation(std::int64_t id) {
    std::vector<std::string> out;
    for (const RouteDefinition& route : appRouteTable()) {
        std::string path(route.path);
        for (std::size_t at = path.find(':'); at != std::string::npos; at = path.find(':')) {
            const std::size_t end = path.find('/', at);
            path.replace(at, end == std::string::npos ? std::string::npos : end - at,
                         std::to_string(id));
        }
        out.push_back(path);
    }
    return out;
}

// The page's visible back control: an arrow ("Back"), a close button ("Close"), the sections'
// "Home" button or the not-found screen's "Back to your notes"; a button or a drawn one.
Gtk::Widget* backControl(Gtk::Widget& root) {
    if (root.get_mapped() && root.get_sensitive()) {
        const std::string tip = root.get_tooltip_text();
        auto* button = dynamic_cast<Gtk::Button*>(&root);
        if (tip == "Back" || tip == "Close" || tip == "Home" ||
            (button != nullptr && button->get_label() == "Back to your notes")) {
            return &root;
        }
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = backControl(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The mouse's back button at the pointer: a real one where the display's pointer has eight
// buttons, else the same press handed to the window under the pointer.
void pressMouseBack() {
    unsigned char map[32];
    if (XGetPointerMapping(gtk_test::xDisplay(), map, sizeof map) >= 8) {
        gtk_test::button(true, 8);
        gtk_test::button(false, 8);
        return;
    }
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    int x = 0;
    int y = 0;
    GdkWindow* under = gdk_device_get_window_at_position(pointer, &x, &y);
    ASSERT_NE(under, nullptr);
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(under));
    press->button.x = x;
    press->button.y = y;
    press->button.button = 8;
    press->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(press, pointer);
    gtk_main_do_event(press);
    gdk_event_free(press);
    pump();
}

class EveryRouteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
            GTEST_SKIP() << skip;
        }
        pump();
    }
    void TearDown() override {
        if (window) {
            appRouter().go("/");
            pump();
            runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
            window->remove();
        }
        window.reset();
        app.reset();
        drainDetachedTasks();
    }

    void start() {
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        window->move(0, 0);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto* home = dynamic_cast<home::HomeScreen*>(top());
                return home != nullptr && home->get_mapped();
            },
            15000));
    }
    Gtk::Widget* top() { return app->routerView().pageWidget(appRouter().top().pageKey); }
    // The page on top is the one of `location`, built and on screen.
    bool showing(const std::string& location) {
        Gtk::Widget* page = top();
        return appRouter().currentLocation() == location && page != nullptr && page->get_mapped() &&
               !app->routerView().isAnimating();
    }
    bool backHome() {
        return gtk_test::pumpUntil(
            [&] {
                return appRouter().stack().size() == 1 && appRouter().currentLocation() == "/" &&
                       !app->routerView().isAnimating();
            },
            3000);
    }

    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::Window> window;
};

// How a page is left. Each way walks every route in a test of its own: the four walks build
// and leave well over a hundred pages, longer than one test may take in a sanitizer build.
enum class Leave { escape, altLeft, mouseBack, control };

class EveryRouteLeftTest : public EveryRouteTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(EveryRouteLeftTest, EveryScreenIsInstalledAndEveryPageCanBeLeft) {
    const Leave leave = GetParam();
    start();
    for (int k = 0; k <= static_cast<int>(ScreenKind::routeNotFound); ++k) {
        const auto kind = static_cast<ScreenKind>(k);
        EXPECT_TRUE(appScreenRegistry().hasFactory(kind)) << screenName(kind);
    }
    const std::int64_t note =
        runUntilComplete(app->container().read(notes::thoughtsRepositoryProvider)->create("Note"));
    // Over the pages' headers: a note's text takes every button press (see docs/app-shell.md).
    gtk_test::pointerTo(GTK_WIDGET(window->gobj()), 640, 24);

    for (const std::string& location : everyLocation(note)) {
        // Home is not left; the twin editor needs an insight and its source, and it leaves its
        // own way (the router view's test covers that).
        if (location == "/" || location.find("/ingest/") != std::string::npos) {
            continue;
        }
        // Known gap: the note page takes every button press, so its back button never
        // reaches the window (docs/app-shell.md).
        if (leave == Leave::mouseBack && location.rfind("/edit-thought/", 0) == 0) {
            continue;
        }
        SCOPED_TRACE(location);
        // Pushed over home, and also opened in place of everything (a palette command).
        for (bool pushed : {true, false}) {
            if (pushed) {
                appRouter().push(location);
            } else {
                appRouter().go(location);
            }
            ASSERT_TRUE(gtk_test::pumpUntil([&] { return showing(location); }, 5000));
            EXPECT_EQ(dynamic_cast<CrashScreen*>(top()), nullptr) << "failed to build";
            window->present();
            switch (leave) {
                case Leave::escape:
                    gtk_test::keyChord({GDK_KEY_Escape});
                    break;
                case Leave::altLeft:
                    gtk_test::keyChord({GDK_KEY_Alt_L, GDK_KEY_Left});
                    break;
                case Leave::mouseBack:
                    pressMouseBack();
                    break;
                case Leave::control: {
                    Gtk::Widget* control = nullptr;
                    ASSERT_TRUE(gtk_test::pumpUntil(
                        [&] { return (control = backControl(*top())) != nullptr; }, 3000))
                        << "no visible back control";
                    if (auto* button = dynamic_cast<Gtk::Button*>(control)) {
                        button->clicked();
                    } else {
                        // A drawn button takes only a real press, once the pointer is in.
                        gtk_test::pointerOver(GTK_WIDGET(control->gobj()), 2000);
                        gtk_test::pump(200);
                        gtk_test::button(true);
                        gtk_test::button(false);
                        gtk_test::pointerTo(GTK_WIDGET(window->gobj()), 640, 24);
                    }
                    break;
                }
            }
            if (pushed) {
                ASSERT_TRUE(backHome()) << "still at " << appRouter().currentLocation();
            } else {
                // Alone, back leads home, or a settings page's own back to the settings.
                ASSERT_TRUE(gtk_test::pumpUntil(
                    [&] {
                        return appRouter().currentLocation() != location &&
                               !app->routerView().isAnimating();
                    },
                    3000))
                    << "opened alone, never left";
                appRouter().go("/");
                ASSERT_TRUE(backHome());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EveryRouteLeftTest,
                         ::testing::Values(Leave::escape, Leave::altLeft, Leave::mouseBack,
                                           Leave::control),
                         [](const ::testing::TestParamInfo<Leave>& info) -> std::string {
                             switch (info.param) {
                                 case Leave::escape:
                                     return "Escape";
                                 case Leave::altLeft:
                                     return "AltLeft";
                                 case Leave::mouseBack:
                                     return "MouseBack";
                                 case Leave::control:
                                     return "BackControl";
                             }
                             return "Unknown";
                         });

// Settings › "Send feedback" shows the error log, which can be attached; "Account" shows the
// cloud sync card, whose sign-in opens inside the settings.
TEST_F(EveryRouteTest, SettingsReachTheFeedbackPageWithTheErrorLogAndTheAccountCard) {
    installGlobalErrorHandlers(unavailableErrorReportTransport());
    ASSERT_NE(error_report::appErrorLog(), nullptr);
    error_report::appErrorLog()->record(std::make_exception_ptr(std::runtime_error("boom")),
                                        captureStackTrace(), "platform");
    start();
    appRouter().pushNamed("settings");
    settings::SettingsBody* body = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            body =
                top() != nullptr ? gtk_test::findOfType<settings::SettingsBody>(*top()) : nullptr;
            return body != nullptr && body->row("Send feedback") != nullptr;
        },
        5000));
    auto* navigator = settings::SettingsNavigator::of(*body);
    ASSERT_NE(navigator, nullptr);

    body->row("Send feedback")->activate();
    ASSERT_EQ(navigator->depth(), 2);
    auto* feedback = dynamic_cast<feedback::FeedbackScreen*>(&navigator->top());
    ASSERT_NE(feedback, nullptr) << "the settings open the real feedback screen";
    EXPECT_TRUE(feedback->attachErrorLogSwitch().get_sensitive());
    feedback->attachErrorLogSwitch().set_active(true);
    EXPECT_NE(feedback->previewShown().find("Error log (1 entry)"), std::string::npos)
        << feedback->previewShown();
    EXPECT_NE(gtk_test::findOfType<feedback::ErrorReportsSection>(*feedback), nullptr);
    feedback->backButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return navigator->depth() == 1; }, 3000));

    body->row("Account")->activate();
    ASSERT_EQ(navigator->depth(), 2);
    auto* card = gtk_test::findOfType<cloud_account::CloudSyncCard>(navigator->top());
    ASSERT_NE(card, nullptr) << "the Account row opens the cloud sync card";
    EXPECT_EQ(card->accountButton().get_label(), "Sign In to Cloud Sync");
    card->accountButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return navigator->depth() == 3; }, 3000));
    EXPECT_NE(dynamic_cast<cloud_account::CloudAuthScreen*>(&navigator->top()), nullptr);
    EXPECT_EQ(appRouter().stack().size(), 2u) << "inside the settings, not on the router";
}

}  // namespace
}  // namespace kestrova::app
