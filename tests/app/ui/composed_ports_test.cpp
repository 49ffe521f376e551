// The ports of the composed application reach their real work: every root port is set, quitting
// runs the pending backlink relabels, a wipe forgets the editor workspace, and the home section
// keeps its folder across the other sections. (A pass's end retiring the untouched welcome notes
// is seen through a real download: FirstSyncSetupTest.AFirstDownloadNeverCounts….)
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "app/root/main_app_state.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/account_wiring.h"
#include "app/ui/database_recovery_prompt.h"
#include "app/ui/main_app.h"
#include "app/ui/section_navigation.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/database.h"
#include "design/widgets/app_state_views.h"
#include "design/widgets/kestrova_loader.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/services/editor_workspace_notifier.h"
#include "features/settings_screen/ui/shell/settings_state_views.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::privateDataHome;
using testing::pump;

// Runs a trivial query on the app's own database and spins the main loop until it answers, so the
// database has been opened and has replied before the app is destroyed. The database is looked up
// through the container at call time, so after a recovery the query runs on whichever one the
// provider hands out then. It is the last statement of a test, while the app is still alive.
void settleComposedApp(MainApp& app) {
    runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
}

// Prepares the state that tests share within the process: display, main context and router. The
// app itself is built inside the tests that need one, because the two dialog tests at the end work
// without it.
class ComposedPortsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the display check and before a test body builds an app, so the data home is
        // already set when the database is first read.
        privateDataHome();
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        // The router outlives a single test. The first test to get here configures it and later
        // ones reuse it, which is why the location is then put back to "/": an earlier test may
        // have left it on another section.
        if (!hasAppRouter()) {
            configureAppRouter(AppRouteRestorePlan{});
        }
        appRouter().go("/");
        pump();
    }
    // GoogleTest calls this after a skipped SetUp too. By then the locals of the test body, the
    // app among them, are already destroyed, so only detached work is left to drain.
    void TearDown() override { drainDetachedTasks(); }
};

TEST_F(ComposedPortsTest, TheComposedRootHasEveryPortSet) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the entries of the ports that were left unset.
    EXPECT_EQ(app.root().unsetPorts(), std::vector<std::string>{});
    settleComposedApp(app);
}

// The settings pages wait and fail as every other page: with the app's loader, and its error
// view whose "Try again" loads again.
TEST_F(ComposedPortsTest, TheSettingsPagesLoadAndFailWithTheAppsSharedViews) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    // Both settings views are built on their own, outside a window. The lookup goes by widget
    // type, so the check does not depend on how deep the shared view is nested.
    settings::SettingsLoadingView loading;
    EXPECT_NE(gtk_test::findOfType<design::KestrovaLoader>(loading), nullptr);
    int retries = 0;
    // The callback holds a reference to the counter, so the counter is declared first and outlives
    // the view.
    settings::SettingsErrorView failed("Couldn't load settings", [&] { ++retries; });
    auto* shared = gtk_test::findOfType<design::AppErrorState>(failed);
    ASSERT_NE(shared, nullptr);
    auto* retry = gtk_test::findOfType<Gtk::Button>(*shared);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->get_label(), "Try again");
    // Emits the button's signal directly, which works without the view being shown. One click must
    // give exactly one retry.
    retry->clicked();
    EXPECT_EQ(retries, 1);
    settleComposedApp(app);
}

// Creates a note, renames it through the repository and checks that the rename waits as a pending
// relabel until the root's quit flush has run.
TEST_F(ComposedPortsTest, QuittingRunsTheBacklinkRelabelsARenameLeftPending) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto thoughts = app.container().read(notes::thoughtsRepositoryProvider);
    const std::int64_t id = runUntilComplete(thoughts->create("Old title"));
    auto note = runUntilComplete(thoughts->getThoughtById(id));
    ASSERT_TRUE(note);
    note->title = "New title";
    runUntilComplete(thoughts->updateThought(*note));
    // Proves that there is something to flush. If the rename had left nothing pending, the empty
    // list expected after the flush would hold without the flush doing any work.
    ASSERT_EQ(thoughts->pendingRelabelIds(), std::vector<std::int64_t>{id});
    runUntilComplete(app.root().flushBeforeQuit());
    EXPECT_TRUE(thoughts->pendingRelabelIds().empty());
    settleComposedApp(app);
}

// Opens a note in a pane, rebuilds the database through the account wiring and expects the
// workspace to have let go of the note's id.
TEST_F(ComposedPortsTest, RecoveringTheDatabaseForgetsTheOpenTabs) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto thoughts = app.container().read(notes::thoughtsRepositoryProvider);
    const std::int64_t id = runUntilComplete(thoughts->create("Open in a tab"));
    auto workspace = app.container().read(notes::editorWorkspaceProvider);
    ASSERT_TRUE(workspace);
    workspace->openInNewPane(id);
    // Without this check the empty set at the end could also mean that the pane had never opened.
    ASSERT_TRUE(workspace->state().openThoughtIds().contains(id));
    EXPECT_TRUE(runUntilComplete(app.account().recoverDatabase()));
    // Read through the workspace object obtained before the recovery, so the tabs must be cleared
    // on that very object; a fresh one from the provider would not satisfy this.
    EXPECT_TRUE(workspace->state().openThoughtIds().empty());
    pump();
    settleComposedApp(app);
}

// The home's recovery goes through the account's wipe, whose steps land in the app's one
// recovery state: the state the home's loading view and the progress dialog both follow.
TEST_F(ComposedPortsTest, TheHomesRecoveryReportsEachStepToTheAppsRecoveryState) {
    using cloud_sync::DbRecoveryPhase;
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    std::vector<DbRecoveryPhase> phases;
    // Listening starts before the wipe so that its first phase is not missed. The state held
    // before the wipe must stay out of the list, since the expected sequence begins with closing.
    ProviderSubscription watching = app.container().listen(
        cloud_sync::dbRecoveryStateProvider,
        [&](const cloud_sync::DbRecoveryState& state) { phases.push_back(state.phase); }, false);
    runUntilComplete(app.account().wipeForRecovery());
    // The whole sequence is compared, so a skipped, repeated or reordered phase fails the test,
    // not only a wrong final one.
    EXPECT_EQ(phases, (std::vector<DbRecoveryPhase>{
                          DbRecoveryPhase::closing, DbRecoveryPhase::deletingStorage,
                          DbRecoveryPhase::reopening, DbRecoveryPhase::success}));
    // Drops the listener before the loop runs again, so a later state change cannot add to the
    // list.
    watching = {};
    pump();
    settleComposedApp(app);
}

// Selects a folder, leaves for the calendar and comes back. The folder has to survive twice: as a
// stored preference, and as the selection once home is shown again.
TEST_F(ComposedPortsTest, HomeRemembersItsFolderAcrossTheOtherSections) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    // Declared after the app, so it is destroyed before it. The app's root widget is also taken
    // out of the window explicitly at the end, while both still exist.
    Gtk::Window window;
    window.set_default_size(1280, 720);
    window.add(*Glib::wrap(app.rootWidget()));
    window.show_all();
    pump();
    auto& container = app.container();
    // No folder with this id is created; only the remembered number matters here.
    container.notifier(notes::selectedRiverIdProvider)->select(42);
    appRouter().goNamed("calendar");
    pump();
    const auto prefs = container.read(preferencesStoreProvider);
    EXPECT_EQ(prefs->getInt(notes::DesktopHomeRiverNotifier::kKey), 42);

    // Clears the live selection, so the 42 awaited next has to be brought back by going to the
    // home folder and cannot be a leftover.
    container.notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
    goToHomeFolder(container);
    // Location and selection must both be right at the same moment; arriving at "/" without the
    // folder keeps the wait going.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return appRouter().currentLocation() == "/" &&
                   container.read(notes::selectedRiverIdProvider) == 42;
        },
        5000));
    container.notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
    pump();
    window.remove();
    settleComposedApp(app);
}

// Asks the same question three times and answers it differently. Cancel and closing the dialog
// must both give false, and only the accept response gives true.
TEST_F(ComposedPortsTest, ADamagedDatabaseIsRebuiltOnlyWhenTheUserSaysRecover) {
    for (const int response :
         {Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_DELETE_EVENT, Gtk::RESPONSE_ACCEPT}) {
        // Empty until the coroutine has finished, which keeps "not answered yet" apart from the
        // answer false.
        std::optional<bool> answer;
        // The result pointer is a parameter, not a capture: parameters are copied into the
        // coroutine's frame, while captures would live in the lambda object and could be gone when
        // the coroutine resumes.
        auto run = [](std::optional<bool>* out) -> Task<void> {
            *out = co_await askDatabaseRecovery(nullptr);
        };
        spawn(run(&answer), "recovery question");
        Gtk::MessageDialog* dialog = nullptr;
        // The call hands back only the answer, so the dialog is found among the application's
        // top-level windows by its widget name. The visibility test keeps hidden ones out.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                    if (top->get_name() == "database-recovery-question" && top->get_visible()) {
                        dialog = dynamic_cast<Gtk::MessageDialog*>(top);
                    }
                }
                return dialog != nullptr;
            },
            5000));
        EXPECT_EQ(std::string(dialog->property_text().get_value()), kDatabaseRecoveryTitle);
        EXPECT_EQ(std::string(dialog->property_secondary_text().get_value()),
                  kDatabaseRecoveryText);
        dialog->response(response);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 5000));
        EXPECT_EQ(*answer, response == Gtk::RESPONSE_ACCEPT);
    }
}

// The recovery's own dialogs: the spinner cannot be closed while the rebuild runs, and the
// outcome says whether the cloud's copy came down, closing with "OK".
TEST_F(ComposedPortsTest, TheRecoveryShowsItsSpinnerAndThenWhatItDid) {
    const std::shared_ptr<Gtk::Window> progress = showRecoveringDatabase(nullptr);
    // The window must be mapped first: the delete event below needs its GdkWindow, which does not
    // exist before the window is realized.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return progress->get_mapped(); }, 5000));
    EXPECT_EQ(std::string(progress->get_title()), kRecoveringDatabaseTitle);
    EXPECT_FALSE(progress->get_deletable());
    // A window that is not deletable can still receive a delete event, and GTK destroys a window
    // whose delete event nobody handles. Sending one by hand checks that the spinner handles it
    // and stays.
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    // Freeing the event releases its window, so the event needs a reference of its own.
    close->any.window = GDK_WINDOW(g_object_ref(progress->get_window()->gobj()));
    gtk_main_do_event(close);
    gdk_event_free(close);
    gtk_test::pump(10);
    EXPECT_TRUE(progress->get_visible());
    progress->hide();

    for (const bool synced : {true, false}) {
        bool closed = false;
        auto run = [](bool synced, bool* out) -> Task<void> {
            co_await showRecoveryComplete(nullptr, synced);
            *out = true;
        };
        spawn(run(synced, &closed), "recovery outcome");
        Gtk::MessageDialog* dialog = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                    if (top->get_name() == "database-recovery-complete" && top->get_visible()) {
                        dialog = dynamic_cast<Gtk::MessageDialog*>(top);
                    }
                }
                return dialog != nullptr;
            },
            5000));
        EXPECT_EQ(std::string(dialog->property_text().get_value()), kRecoveryCompleteTitle);
        const std::string text = dialog->property_secondary_text().get_value();
        EXPECT_EQ(text, recoveryCompleteText(synced));
        // Each phrase must appear for one outcome and be absent for the other: with synced true
        // the first is found and the second is not, and with false it is the reverse.
        EXPECT_EQ(text.find("completed a full cloud sync") != std::string::npos, synced);
        EXPECT_EQ(text.find("Please run sync when online/signed in.") != std::string::npos,
                  !synced);
        // Gives the loop a chance to run, so that closed being false shows the coroutine really
        // waits for OK and has not merely had no turn yet.
        gtk_test::pump(5);
        EXPECT_FALSE(closed);
        dialog->response(Gtk::RESPONSE_OK);
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return closed; }, 5000));
    }
}

}  // namespace
}  // namespace kestrova::app
