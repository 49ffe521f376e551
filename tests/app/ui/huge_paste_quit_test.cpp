// A paste long enough to be read on a thread, followed at once by Ctrl+Q or by closing the note:
// the stored note holds all of it. The flush on quitting ran before the paste had landed, and the
// app ended with the note as it was before the paste.
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/thought_editor/services/thought_draft_repository.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/paste_preparer.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"
#include "support/slow_frames.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;
using thought_editor::view::DocumentView;
using thought_editor::view::ThoughtEditorPage;

// 6.9 MB; 1.4 MB in the sanitizers' build, which reads, lands and stores it many times slower:
// still well over what is read on a thread, and it fits the time one test may take there.
constexpr int kPastedLines = gtk_test::kSanitizerBuild ? 40000 : 200000;

std::string pastedLine(int i) {
    return "pasted line " + std::to_string(i) + " with some words";
}

const std::string& hugePaste() {
    static const std::string text = [] {
        std::string out;
        for (int i = 0; i < kPastedLines; ++i) {
            out += pastedLine(i);
            out += '\n';
        }
        return out;
    }();
    return text;
}

// Presses and releases a chord without running the main loop: what it does happens in the
// loop the caller runs next.
void sendChord(unsigned int modifier, unsigned int key) {
    Display* display = gtk_test::xDisplay();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, CurrentTime);
    XFlush(display);
}

class HugePasteQuitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
            GTEST_SKIP() << skip;
        }
        pump();
    }
    void TearDown() override { drainDetachedTasks(); }

    // The app in a shown window, with a short note open in its editor, the caret at its end and
    // the huge paste on the clipboard.
    void openNote() {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        window->move(0, 0);
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, window->gobj(), nullptr);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto* home = dynamic_cast<home::HomeScreen*>(
                    app->routerView().pageWidget(appRouter().top().pageKey));
                return home != nullptr && home->get_mapped() && home->mainState() == "content";
            },
            15000));
        noteId = runUntilComplete(
            app->container().read(notes::thoughtsRepositoryProvider)->create("A pasted note"));
        appRouter().push("/edit-thought/" + std::to_string(noteId));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto* page = dynamic_cast<ThoughtEditorPage*>(
                    app->routerView().pageWidget(appRouter().top().pageKey));
                view = page != nullptr ? page->documentView() : nullptr;
                return view != nullptr && view->get_mapped() && view->get_allocated_height() > 20 &&
                       page->state().currentThought() && !view->editor().document().empty();
            },
            15000));
        gtk_test::clickCentre(GTK_WIDGET(view->gobj()));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->has_focus(); }, 3000));
        gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_End});
        Gtk::Clipboard::get()->set_text(hugePaste());
        pump();
    }

    // Ctrl+V, and the main loop run only until the paste is taken to be read.
    void pasteWithTheKeyboard() {
        ASSERT_GE(hugePaste().size(), thought_editor::view::PastePreparer::kPreparedBytes);
        sendChord(GDK_KEY_Control_L, GDK_KEY_v);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!view->pastePending() && std::chrono::steady_clock::now() < until) {
            Glib::MainContext::get_default()->iteration(false);
        }
        ASSERT_TRUE(view->pastePending()) << "the paste was not read off the main loop";
    }

    // The note's latest stored text: its dirty draft, or else its row.
    std::string storedText() {
        auto database = app->container().read(databaseProvider);
        thought_editor::ThoughtDraftRepository drafts(*database);
        const auto draft = runUntilComplete(drafts.draftFor(noteId));
        if (draft && draft->dirty) {
            return draft->draftBodyPlaintext;
        }
        const auto rows = runUntilComplete(database->customSelect(
            "SELECT body_plaintext FROM thoughts WHERE id = " + std::to_string(noteId)));
        return rows.empty() ? std::string() : rows[0].read<std::string>("body_plaintext");
    }

    static void expectWholePaste(const std::string& stored) {
        EXPECT_NE(stored.find(pastedLine(0)), std::string::npos) << stored.substr(0, 80);
        const std::string last = pastedLine(kPastedLines - 1);
        EXPECT_NE(stored.find(last), std::string::npos)
            << stored.size() << " bytes stored, ending "
            << stored.substr(stored.size() - std::min<std::size_t>(80, stored.size()));
        EXPECT_GT(stored.size(), hugePaste().size() - 100);
    }

    void closeApp() {
        runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
        appRouter().go("/");
        pump();
        window->remove();
        app.reset();
        window.reset();
    }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<MainApp> app;
    DocumentView* view = nullptr;
    std::int64_t noteId = 0;
};

// The sanitizers' build reads, lands and stores the paste many times slower.
constexpr bool kSlowBuild = gtk_test::kSanitizerBuild;

// Ctrl+Q as the launcher runs it: the window's flush, then the application's quit, which ends
// its main loop; nothing the loop would have done after that counts.
TEST_F(HugePasteQuitTest, QuittingAtOnceStoresTheWholePaste) {
    ASSERT_NO_FATAL_FAILURE(openNote());
    GApplication* application = g_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    ASSERT_EQ(g_application_get_default(), application);
    g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication*, gpointer) {}), nullptr);
    bool timedOut = false;
    const guint watchdog = g_timeout_add_seconds(
        kSlowBuild ? 200 : 60,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            g_application_quit(g_application_get_default());
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    ASSERT_NO_FATAL_FAILURE(pasteWithTheKeyboard());
    sendChord(GDK_KEY_Control_L, GDK_KEY_q);
    g_application_hold(application);
    g_application_run(application, 0, nullptr);
    g_application_release(application);
    if (!timedOut) {
        g_source_remove(watchdog);
    }
    ASSERT_FALSE(timedOut) << "Ctrl+Q never quit";
    expectWholePaste(storedText());
    g_object_unref(application);
    closeApp();
}

// Closing the note while its paste is read: the page that goes lands it, and its edits are saved
// after it is gone.
TEST_F(HugePasteQuitTest, ClosingTheNoteAtOnceStoresTheWholePaste) {
    ASSERT_NO_FATAL_FAILURE(openNote());
    ASSERT_NO_FATAL_FAILURE(pasteWithTheKeyboard());
    appRouter().pop();
    view = nullptr;
    std::string stored;
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            stored = storedText();
            return stored.find(pastedLine(kPastedLines - 1)) != std::string::npos;
        },
        kSlowBuild ? 150000 : 20000));
    expectWholePaste(stored);
    closeApp();
}

}  // namespace
}  // namespace kestrova::app
