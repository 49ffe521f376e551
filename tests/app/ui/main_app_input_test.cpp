// The composed application driven with real pointer and keyboard input: nothing invisible lies
// over the page or the open note, Escape leaves an overlay page, and a note link in the text
// shows the linked note's peek card with Control held.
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
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/hover_peek/widgets/thought_peek_card.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"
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

// The mapped peek card window, if any.
peek::ThoughtPeekCard* shownPeekCard() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_name() == "thought-peek-window" && window->get_mapped()) {
            return gtk_test::findOfType<peek::ThoughtPeekCard>(*window);
        }
    }
    return nullptr;
}

// A point on the first character of the first link in `view`'s text (widget coordinates).
std::optional<std::pair<int, int>> linkPlace(thought_editor::view::DocumentView& view) {
    auto buffer = view.get_buffer();
    for (auto it = buffer->begin(); it != buffer->end(); it.forward_char()) {
        Gdk::Rectangle box;
        view.get_iter_location(it, box);
        int wx = 0, wy = 0;
        view.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, box.get_x() + 2,
                                     box.get_y() + box.get_height() / 2, wx, wy);
        if (view.linkAtPoint(wx, wy, 0)) {
            return std::pair{wx, wy};
        }
    }
    return std::nullopt;
}

void xkey(unsigned int keysym, bool down) {
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), keysym),
                      down ? True : False, CurrentTime);
    XFlush(gtk_test::xDisplay());
    gtk_test::settleInput();
}

TEST_F(MainAppInputTest, ControlOverANoteLinkInTheTextShowsThatNotesCardNotItsAddress) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto thoughts = app.container().read(notes::thoughtsRepositoryProvider);
    const std::int64_t ferry = runUntilComplete(thoughts->create("Ferry plans\nBook the tickets"));
    const std::int64_t trip = runUntilComplete(thoughts->create(
        "Trip\nRead [Ferry plans](kestrova://thought/" + std::to_string(ferry) + ") first"));
    showInWindow(app);
    home::HomeScreen* screen = homeScreen(app);
    ASSERT_NE(screen, nullptr);
    app.container().read(notes::editorWorkspaceProvider)->openInNewPane(trip);

    // The link's first character, where the text view last drew it. GtkTextView measures its
    // lines lazily: a line it has not laid out yet lacks its height, so a place read before a frame
    // has drawn the note can lie a line above where the link then shows. The place two drawn
    // frames agree on is where the pointer goes.
    thought_editor::view::DocumentView* view = nullptr;
    thought_editor::view::DocumentView* drawnIn = nullptr;
    std::optional<std::pair<int, int>> onLink;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            view = gtk_test::findOfType<thought_editor::view::DocumentView>(*screen);
            if (view == nullptr || !view->get_mapped() || view->get_allocated_height() < 20 ||
                !gtk_test::drawNow(*view, 1000)) {
                return false;
            }
            const std::optional<std::pair<int, int>> drawn = linkPlace(*view);
            const bool settled = drawn && drawn == onLink && view == drawnIn;
            onLink = drawn;
            drawnIn = view;
            return settled;
        },
        10000));
    GtkWidget* text = GTK_WIDGET(view->gobj());
    gtk_test::pointerTo(text, onLink->first, onLink->second);
    EXPECT_EQ(shownPeekCard(), nullptr) << "no card without Control";
    xkey(GDK_KEY_Control_L, true);
    gtk_test::pointerTo(text, onLink->first + 3, onLink->second);
    peek::ThoughtPeekCard* card = nullptr;
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            card = shownPeekCard();
            return card != nullptr && card->titleText() == "Ferry plans";
        },
        5000))
        << "Control over the link shows the linked note's card";
    xkey(GDK_KEY_Escape, true);
    xkey(GDK_KEY_Escape, false);
    xkey(GDK_KEY_Control_L, false);
    EXPECT_TRUE(gtk_test::pumpUntil([] { return shownPeekCard() == nullptr; }, 3000))
        << "Escape closes the card";
    closeWindow(app);
}

// A note open in a tab leaves it as soon as the lock hides it (marked while sensitive notes are
// hidden, or marked while shown and hidden afterwards):
// no tab keeps the note's title over an editor that says "Note not found".
TEST_F(MainAppInputTest, ANoteTheLockHidesLeavesItsTabWhetherMarkedWhileHiddenOrHiddenAfter) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto thoughts = app.container().read(notes::thoughtsRepositoryProvider);
    const std::int64_t diary = runUntilComplete(thoughts->create("Diary\nPrivate lines"));
    showInWindow(app);
    auto workspace = app.container().read(notes::editorWorkspaceProvider);
    workspace->openInNewPane(diary);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return workspace->state().openThoughtIds().contains(diary); }, 5000));
    app.container().notifier(sensitive::sensitiveVaultProvider)->hide();
    ASSERT_TRUE(app.container().read(sensitive::sensitiveAccessProvider).isHidden());
    runUntilComplete(thoughts->setThoughtSensitive(diary, true));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !workspace->state().openThoughtIds().contains(diary); }, 5000))
        << "the hidden note's tab stays open";

    // Marked while shown (no PIN set), the note keeps its tab until the lock hides it again.
    const std::int64_t letters = runUntilComplete(thoughts->create("Letters\nTo send"));
    ASSERT_TRUE(std::holds_alternative<sensitive::SensitiveUnlocked>(
        runUntilComplete(app.container().notifier(sensitive::sensitiveVaultProvider)->unlock())));
    ASSERT_FALSE(app.container().read(sensitive::sensitiveAccessProvider).isHidden());
    workspace->openInNewPane(letters);
    runUntilComplete(thoughts->setThoughtSensitive(letters, true));
    pump();
    EXPECT_TRUE(workspace->state().openThoughtIds().contains(letters));
    app.container().notifier(sensitive::sensitiveVaultProvider)->hide();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !workspace->state().openThoughtIds().contains(letters); }, 5000))
        << "hiding sensitive notes leaves the marked note's tab open";
    closeWindow(app);
}

}  // namespace
}  // namespace kestrova::app
