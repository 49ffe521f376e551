// A note's text that an earlier run kept in a copy (the database refused it) is offered at the
// next start in a card over the page, and restoring it stores it in the note.
#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include <filesystem>
#include <fstream>

#include "app/frame/ui/app_frame.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;
using testing::drainDetachedTasks;
using testing::privateDataHome;
using testing::pump;

// Runs two MainApp instances one after the other in a single process over the same private data
// home, the first standing for the earlier run. That one supplies a real note id and the folder
// for copies; the test then writes the copy by hand, and the second app must find it while
// starting. The button lookup walks the widget tree depth first and returns the first exact label
// match, or null, so the buttons are found through their visible text.
Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& label) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_label() == label) {
        return button;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = buttonLabelled(*child, label)) {
                return found;
            }
        }
    }
    return nullptr;
}

class KeptNoteCopiesUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        privateDataHome();
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        // The router outlives a single test, so it is configured only once; going to "/" then
        // drops whatever route was left open.
        if (!hasAppRouter()) {
            configureAppRouter(AppRouteRestorePlan{});
        }
        appRouter().go("/");
    }
    // Also runs when SetUp skipped the test. The folder is then still an empty path, and the error
    // code overload keeps a failed removal from throwing.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        drainDetachedTasks();
    }
    static void settle(MainApp& app) {
        runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
    }
    fs::path folder;
};

TEST_F(KeptNoteCopiesUiTest, ACopyFromAnEarlierRunIsOfferedAtTheNextStartAndRestored) {
    std::int64_t id = 0;
    {
        // The inner scope destroys this app before the copy is written and the next one starts;
        // the id and the folder are kept outside it.
        MainApp earlier(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        id = runUntilComplete(earlier.container()
                                  .read(notes::thoughtsRepositoryProvider)
                                  ->create("Plans", {.body = "old text"}));
        folder =
            earlier.container().read(thought_editor::pendingNoteWritesProvider)->unsaved().folder();
        pump();
        settle(earlier);
    }
    drainDetachedTasks();
    fs::create_directories(folder);
    const fs::path copy = folder / ("note-" + std::to_string(id) + ".md");
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the second app looks. With id 7 the file is note-7.md.
    std::ofstream(copy) << "# Plans\n\nthe words the full disk refused\n";

    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    // The root is never put in a window: the lookups walk its widget tree directly, and clicked()
    // emits the signal without a pointer.
    Gtk::Widget* host = Glib::wrap(app.rootWidget());
    Gtk::Widget* card = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (card = gtk_test::findNamed(*host, "kept-note-copy-card")) != nullptr; },
        10000));
    Gtk::Button* restore = buttonLabelled(*card, "Restore");
    ASSERT_NE(restore, nullptr);
    EXPECT_FALSE(restore->get_can_focus()) << "the card would take the keyboard";
    EXPECT_NE(buttonLabelled(*card, "Open beside the note"), nullptr);
    EXPECT_NE(buttonLabelled(*card, "Dismiss"), nullptr);
    restore->clicked();
    // Restoring finishes in the main loop, and the copy's disappearance is the sign to read the
    // note.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !fs::exists(copy); }, 10000));
    const auto note = runUntilComplete(
        app.container().read(notes::thoughtsRepositoryProvider)->getThoughtById(id));
    ASSERT_TRUE(note);
    // The note was created with "old text", so this phrase can only have come from the copy.
    EXPECT_NE(note->body.find("the words the full disk refused"), std::string::npos) << note->body;
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return gtk_test::findNamed(*host, "kept-note-copy-card") == nullptr; }, 5000));
    pump();
    settle(app);
}

}  // namespace
}  // namespace kestrova::app
