// The composed application driven with real pointer and keyboard input: nothing invisible lies
// over the page or the open note, and Escape leaves an overlay page.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <memory>

#include "app/frame/ui/app_frame.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/later_start_channel.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "engine/engine_api.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

class MainAppInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
            GTEST_SKIP() << skip;
        }
        pump();
    }
    void TearDown() override { drainDetachedTasks(); }

    home::HomeScreen* homeScreen(MainApp& app) {
        return dynamic_cast<home::HomeScreen*>(
            app.routerView().pageWidget(appRouter().top().pageKey));
    }
    void showInWindow(MainApp& app) {
        windowPtr = std::make_unique<Gtk::Window>();
        Gtk::Window& window = *windowPtr;
        window.set_default_size(1280, 720);
        window.move(0, 0);
        window.add(*Glib::wrap(app.rootWidget()));
        window.show_all();
        window.present();
        gtk_test::pumpUntil(
            [&] {
                auto* screen = homeScreen(app);
                return screen != nullptr && screen->get_mapped() &&
                       screen->mainState() == "content";
            },
            10000);
        pump();
    }
    void closeWindow(MainApp& app) {
        runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
        windowPtr->remove();
        windowPtr.reset();
    }

    std::unique_ptr<Gtk::Window> windowPtr;
};

TEST_F(MainAppInputTest, AClickReachesThePageThroughTheFramesLayers) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    showInWindow(app);
    home::HomeScreen* screen = homeScreen(app);
    ASSERT_NE(screen, nullptr);
    Gtk::Widget* cover = app.frame().layer(FrameLayer::privacyCover);
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->get_mapped()) << "the idle privacy cover must not lie over the page";

    // The home's own "New note" button, pressed with the real pointer, opens a new note.
    Gtk::Widget* newNote = gtk_test::findNamed(*screen, "home-new-note-button");
    ASSERT_NE(newNote, nullptr);
    ASSERT_TRUE(newNote->get_mapped());
    // Mapped comes before the first size allocation, and the layout may still settle after it:
    // the pointer needs the button's final place, and the press waits until the button knows the
    // pointer is over it (under a loaded machine the two can be far apart).
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return newNote->get_allocated_width() > 1; }, 5000));
    ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(newNote->gobj())));
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen->editorPane().thoughtId().has_value(); }, 15000));

    // A click into the new note's text reaches its editor: no highlight or outline layer of the
    // editor area lies over it.
    thought_editor::view::DocumentView* view = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            view = gtk_test::findOfType<thought_editor::view::DocumentView>(*screen);
            return view != nullptr && view->get_mapped() && view->get_allocated_height() > 20;
        },
        5000));
    newNote->grab_focus();
    ASSERT_FALSE(view->has_focus());
    gtk_test::pointerTo(GTK_WIDGET(view->gobj()), 40, 12);
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return view->has_focus(); }, 3000))
        << "the click never reached the note's text";
    closeWindow(app);
}

TEST_F(MainAppInputTest, EscapeClosesTheSettingsOverlayButNotTheHome) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    showInWindow(app);
    appRouter().pushNamed("settings");
    pump();
    ASSERT_EQ(appRouter().stack().size(), 2u);

    gtk_test::pointerTo(GTK_WIDGET(windowPtr->gobj()), 900, 300);
    gtk_test::keyChord({GDK_KEY_Escape});
    EXPECT_TRUE(gtk_test::pumpUntil([] { return appRouter().stack().size() == 1; }, 3000));
    gtk_test::keyChord({GDK_KEY_Escape});
    pump();
    EXPECT_EQ(appRouter().currentLocation(), "/");
    EXPECT_EQ(appRouter().stack().size(), 1u);
    closeWindow(app);
}

TEST_F(MainAppInputTest, ACaptureLaunchOpensWithTheCaptureFieldFocused) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr, LaunchOptions{.capture = true});
    showInWindow(app);
    home::HomeScreen* screen = homeScreen(app);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->composer(), nullptr);
    Gtk::Widget* field = gtk_test::findNamed(*screen, "composer-field");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return field->has_focus(); }, 3000));
    closeWindow(app);
}

TEST_F(MainAppInputTest, ALaterStartWithCaptureBringsTheCaptureFieldFromAnotherPage) {
    // The launcher's message as a second `runner --capture` makes it, on the real channel.
    engine::Messenger& messenger = engine::Messenger::instance();
    listenForLaterStarts(messenger);
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    showInWindow(app);
    appRouter().pushNamed("settings");
    pump();
    ASSERT_EQ(appRouter().stack().size(), 2u);
    bool answered = false;
    messenger.send(engine::kCommandLineChannel, {"handle", nlohmann::json::array({"--capture"})},
                   [&](const engine::MethodResponse& response) {
                       EXPECT_TRUE(response.isSuccess());
                       answered = true;
                   });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answered; }, 3000));
    EXPECT_TRUE(gtk_test::pumpUntil([] { return appRouter().currentLocation() == "/"; }, 3000));
    home::HomeScreen* screen = nullptr;
    Gtk::Widget* field = nullptr;
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            screen = homeScreen(app);
            field = screen != nullptr ? gtk_test::findNamed(*screen, "composer-field") : nullptr;
            return field != nullptr && field->has_focus();
        },
        5000))
        << "the capture field never took the keyboard";
    stopListeningForLaterStarts(messenger);
    closeWindow(app);
}

}  // namespace
}  // namespace kestrova::app
