// The data hub under the virtual display, signed out and signed in against the stand-in
// backend: the usage section's states, the health banner, the action pages and their back
// button, the clearing's confirmation with its offer to export first, and the export card's
// outcomes.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <map>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"
#include "design/widgets/theme_runtime.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/models/sync_result.h"
#include "features/settings_screen/data_hub/ui/clear_local_dialog.h"
#include "features/settings_screen/data_hub/ui/cloud_account_screens.h"
#include "features/settings_screen/data_hub/ui/cloud_usage_section.h"
#include "features/settings_screen/data_hub/ui/data_management_screen.h"
#include "features/settings_screen/data_hub/ui/export_notes_screen.h"
#include "features/settings_screen/data_hub/ui/hub_widgets.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "standin_backend.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::settings_data {
namespace {

// Runs the main loop until the task is done, so a test can use a coroutine's result in plain
// sequential code.
template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Signed out at the start. The hub reaches the outside through the ports, which record each call
// in the fixture's members. A test sets health, usage or exportOutcome, builds its hub from
// ports() and then reads the counters and toasts.
class DataHubUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk()) {
            // Skipping here keeps the test body from running, but TearDown still runs, which is
            // why it checks whether there is a window.
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        client = std::make_unique<backend::BackendClient>(
            backend::BackendSettings{server.baseUrl(), server.publicKey()},
            std::make_shared<backend::StalledRequestGuard>(
                std::make_shared<backend::SoupHttpClient>(), std::chrono::seconds(20)),
            sessionStore);
        // The account asks for the client through this plain pointer and does not own it. The
        // client therefore has to outlive the account, which the order of the members sees to.
        auto* raw = client.get();
        account = std::make_shared<cloud_account::CloudAccount>(
            cloud_account::makeClientAccountBackend([raw] { return raw; }, {}), switchStore);
        wait(account->start());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
    }
    void TearDown() override {
        if (window) {
            window->remove();
            window.reset();
            // Lets GTK work off what closing the window has queued, so that none of it runs into
            // the next test.
            gtk_test::pump(20);
        }
    }

    void signIn() {
        wait(client->auth().signUp("hub@example.com", "correct horse"));
        // The client has a session now, but the account learns of it only through this call. Its
        // state follows later from the main loop, hence the pumping.
        account->sessionChanged();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->state().signedIn(); }, 5000));
    }

    // Gives a fresh set on each call, so a test can replace single ports before it hands them to
    // the hub. The callbacks point back at the fixture.
    DataHubPorts ports() {
        DataHubPorts p;
        p.account = account;
        p.toast = [this](const std::string& message, bool isError) {
            // The prefix lets one list of strings check both the wording and whether the toast was
            // shown as an error.
            toasts.push_back((isError ? "error: " : "") + message);
        };
        p.health = [this]() -> Task<DatabaseHealth> { co_return health; };
        p.fetchUsage = [this]() -> Task<std::optional<cloud_sync::SyncUsageSnapshotSummary>> {
            ++usageFetches;
            co_return usage;
        };
        p.leave = [this] { ++left; };
        p.recoverDatabase = [this] { ++recovered; };
        // Nothing is cleared and no dialog opens: the callback for "export first" is only kept,
        // for a test to call as if the user had chosen it.
        p.clearLocalData = [this](std::function<void()> openExport) {
            exportInstead = std::move(openExport);
        };
        p.clearCloudData = [this] { ++cloudCleared; };
        p.deleteCloudAccount = [this] { ++accountsDeleted; };
        p.cloudAccountPage =
            [this](std::function<void()> back,
                   std::function<void()> openDestructive) -> std::unique_ptr<Gtk::Widget> {
            // The account page is a bare one with a title and a back button. The way to the
            // destructive actions is kept here, so a test can call it where the real page would
            // have a control.
            leavePermanently = std::move(openDestructive);
            return std::make_unique<HubPage>("Account", std::move(back));
        };
        p.exportNotes = [this](ExportOptions options) -> Task<std::size_t> {
            // Recorded before the outcome is decided, so the options are known even for a run that
            // throws.
            lastExport = options;
            if (exportOutcome == 1) {
                throw ExportCancelled();
            }
            if (exportOutcome == 2) {
                throw std::runtime_error("disk full");
            }
            co_return 3;
        };
        return p;
    }

    void show(Gtk::Widget& widget, int width = 900) {
        // A window holds a single child, so the previous widget has to go before the next one can
        // be added.
        window->remove();
        window->resize(width, 900);
        window->add(widget);
        window->show_all();
        gtk_test::pump(100);
    }

    void shot(const std::string& name) {
        for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
            design::ThemeRuntime::instance().apply(mode, false);
            window->queue_draw();
            // The new theme reaches the widgets through the main loop; drawing at once could still
            // show the old one.
            gtk_test::pump(120);
            const int w = window->get_allocated_width();
            const int h = window->get_allocated_height();
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
            auto cr = Cairo::Context::create(surface);
            // Draws the widget tree straight into the image, so nothing depends on what the screen
            // shows. The name gets "-light" or "-dark" added, so one call saves two pictures.
            gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
            surface->flush();
            auto pixbuf = Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h));
            ASSERT_TRUE(pixbuf);
            design::gallery::saveArtifact(
                pixbuf, name + (mode == design::AppThemeMode::softWhite ? "-light" : "-dark"));
        }
        // Back to the theme SetUp chose, so later steps of the test don't run in the dark one.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    // Members are destroyed in reverse order, so the server declared first outlives the client,
    // the account and the window that use it.
    standin::StandinBackend server;
    std::shared_ptr<services::MemorySecretStore> sessionStore =
        std::make_shared<services::MemorySecretStore>();
    std::shared_ptr<services::MemorySecretStore> switchStore =
        std::make_shared<services::MemorySecretStore>();
    std::unique_ptr<backend::BackendClient> client;
    std::shared_ptr<cloud_account::CloudAccount> account;
    std::unique_ptr<Gtk::Window> window;

    DatabaseHealth health{true, "ok"};
    std::optional<cloud_sync::SyncUsageSnapshotSummary> usage;
    std::vector<std::string> toasts;
    int usageFetches = 0;
    int left = 0;
    int recovered = 0;
    int cloudCleared = 0;
    int accountsDeleted = 0;
    std::function<void()> leavePermanently;
    std::function<void()> exportInstead;
    // Selects what the export port does: 0 succeeds with three notes, 1 throws the cancellation
    // and 2 throws an ordinary error.
    int exportOutcome = 0;
    std::optional<ExportOptions> lastExport;
};

TEST_F(DataHubUi, SignedOutShowsSignInRowsAndFetchesNoUsage) {
    DataManagementScreen hub(ports());
    show(hub, 500);
    EXPECT_EQ(hub.currentTitle(), "Data & backups");
    EXPECT_EQ(hub.usage().headline(), "Sign in required");
    EXPECT_EQ(usageFetches, 0);
    EXPECT_FALSE(hub.healthBannerShown());
    // Both rows can be clicked while signed out, but they only explain themselves in a toast. The
    // title stays the same because no page was opened.
    hub.usage().singleRow()->clicked();
    hub.row("Cloud account").clicked();
    EXPECT_EQ(hub.currentTitle(), "Data & backups");
    EXPECT_EQ(toasts,
              (std::vector<std::string>{"error: Sign in to cloud sync to view usage details.",
                                        "error: Sign in to manage your cloud account."}));
    shot("hub-signed-out-500");
    // The hub opened as the first page leaves to the settings instead of closing.
    hub.currentPage().backButton().clicked();
    EXPECT_EQ(left, 1);
}

TEST_F(DataHubUi, SignedInShowsUsageAndOpensTheAccountPage) {
    signIn();
    // Rows use 5 of 10 MiB and files 30,000,000 of 26,214,400 bytes. Only the files are over their
    // quota, so the notice must name them alone.
    usage = cloud_sync::SyncUsageSnapshotSummary{.rowsCount = 42,
                                                 .rowBytes = 5 * 1048576,
                                                 .rowQuotaBytes = 10485760,
                                                 .fileBytes = 30000000,
                                                 .fileQuotaBytes = 26214400};
    DataManagementScreen hub(ports());
    show(hub, 1280);
    // The figures arrive from a task after the hub is built, so the headline is waited for.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return hub.usage().headline() == "CLOUD USAGE"; }, 3000));
    EXPECT_EQ(usageFetches, 1);
    EXPECT_EQ(hub.usage().fullNotice(),
              "Your files storage is full. New files stay on this device until you free space.");
    shot("hub-signed-in-1280");
    hub.row("Cloud account").clicked();
    EXPECT_EQ(hub.currentTitle(), "Account");
    hub.currentPage().backButton().clicked();
    EXPECT_EQ(hub.currentTitle(), "Data & backups");
    // Going back from an inner page stays within the hub; leave is called only from its first
    // page.
    EXPECT_EQ(left, 0);
    // Signing out while the hub is open swaps the panel for the sign-in row.
    wait(client->auth().signOut());
    account->sessionChanged();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return hub.usage().headline() == "Sign in required"; }, 3000));
}

// The sync state reads on the hub as on the account card: a failed try in its own words with
// "Sync now" beside it, success once a pass went through, a kept conflict notice without the
// button, and nothing of it while signed out.
TEST_F(DataHubUi, SyncStatusTellsTheFailureAndOffersSyncNow) {
    ProviderContainer container;
    auto indicator = container.notifier(cloud_sync::syncIndicatorProvider);
    int syncs = 0;
    auto withSync = [&] {
        DataHubPorts p = ports();
        p.syncIndicator = [&] { return container.read(cloud_sync::syncIndicatorProvider); };
        p.watchSyncIndicator = [&](std::function<void()> changed) {
            // The state handed to the listener is ignored: the hub is only told that something
            // changed and reads the current value through syncIndicator.
            return container.listen(cloud_sync::syncIndicatorProvider,
                                    [changed = std::move(changed)](
                                        const cloud_sync::SyncIndicatorState&) { changed(); });
        };
        p.syncNow = [&] { ++syncs; };
        return p;
    };
    const std::string unreachable =
        "Can't reach the sync server. Check your internet connection; sync tries again by itself.";
    // Reported before either hub exists, so each of them has to pick up the present state when it
    // is built and not just later changes.
    indicator->reportIssue(unreachable, false);
    {
        // The block destroys this hub, and with it its watching, before the sign-in below changes
        // the account.
        DataManagementScreen signedOut(withSync());
        show(signedOut, 500);
        EXPECT_FALSE(signedOut.syncStatusShown());
    }

    signIn();
    // Being signed in is not enough for syncing: the account allows it only once the legal
    // documents are accepted.
    wait(account->acceptLegalDocuments("settings_screen"));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return account->state().cloudSyncAllowed(); }, 5000));
    DataManagementScreen hub(withSync());
    show(hub, 900);
    ASSERT_TRUE(hub.syncStatusShown());
    EXPECT_EQ(hub.syncStatusText().get_text(), unreachable);
    ASSERT_TRUE(hub.syncNowButton().get_visible());
    shot("hub-sync-failed-900");
    hub.syncNowButton().clicked();
    EXPECT_EQ(syncs, 1);

    indicator->markSuccess();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return hub.syncStatusText().get_text() == "Your notes are syncing."; }, 3000));
    // The button belongs to the failure and has to go as soon as a pass succeeds.
    EXPECT_FALSE(hub.syncNowButton().get_visible());

    const std::string notice = cloud_sync::receivedConflictCopiesMessage(1);
    indicator->keepConflictNotice(notice);
    gtk_test::pump(20);
    EXPECT_EQ(hub.syncStatusText().get_text(), notice);
    EXPECT_FALSE(hub.syncNowButton().get_visible());  // nothing to retry

    wait(client->auth().signOut());
    account->sessionChanged();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !hub.syncStatusShown(); }, 3000));
}

// "Leave cloud sync permanently" leads to the destructive actions; each cloud action has its
// own page, and signing out while one is shown takes away what would reach the cloud.
TEST_F(DataHubUi, DestructiveActionsOpenTheirOwnPagesAndFollowTheSignIn) {
    signIn();
    DataManagementScreen hub(ports());
    show(hub, 500);
    hub.row("Cloud account").clicked();
    // Set when the account page was built, so this also shows that the row really opened it.
    ASSERT_TRUE(leavePermanently);
    leavePermanently();
    ASSERT_EQ(hub.currentTitle(), "Destructive actions");
    // The cast throws if another page is shown. The reference is used again after pages were
    // opened on top and closed, so the hub has to keep this screen alive beneath them.
    auto& actions = dynamic_cast<DestructiveActionsScreen&>(hub.currentPage());
    EXPECT_EQ(actions.row("Sign in required"), nullptr);
    ASSERT_NE(actions.row("Clear Cloud Data"), nullptr);
    actions.row("Clear Cloud Data")->clicked();
    ASSERT_EQ(hub.currentTitle(), "Clear Cloud Data");
    shot("clear-cloud-data-500");
    dynamic_cast<ActionDetailScreen&>(hub.currentPage()).actionButton().clicked();
    EXPECT_EQ(cloudCleared, 1);
    // Pressing the action calls its port but leaves the page open, so the test goes back itself.
    hub.back();

    actions.row("Delete Cloud Account")->clicked();
    ASSERT_EQ(hub.currentTitle(), "Delete Cloud Account");
    auto& remove = dynamic_cast<DeleteCloudAccountDetailScreen&>(hub.currentPage());
    shot("delete-cloud-account-500");
    ASSERT_NE(remove.deleteButton(), nullptr);
    EXPECT_FALSE(remove.signedOutTextShown());
    remove.deleteButton()->clicked();
    EXPECT_EQ(accountsDeleted, 1);

    wait(client->auth().signOut());
    account->sessionChanged();
    // The page that is open follows the sign-out by itself: its text changes and its button is
    // gone, without being opened again.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return remove.signedOutTextShown(); }, 3000));
    EXPECT_EQ(remove.deleteButton(), nullptr);
    hub.back();
    // The list beneath has changed as well, although it was covered when the sign-out happened.
    ASSERT_NE(actions.row("Sign in required"), nullptr);
    EXPECT_EQ(actions.row("Clear Cloud Data"), nullptr);
    actions.row("Sign in required")->clicked();
    EXPECT_EQ(toasts.back(), "error: Sign in to manage your cloud account.");
    // Neither count has moved since the sign-out, so the sign-in row reached no cloud action.
    EXPECT_EQ(cloudCleared, 1);
    EXPECT_EQ(accountsDeleted, 1);
}

TEST_F(DataHubUi, UsageFailureOffersRetry) {
    signIn();
    DataHubPorts p = ports();
    bool fail = true;
    // Replaces the port with one that can fail. The flag is captured by reference and declared
    // before the hub, so it outlives the hub and can be flipped between two loads.
    p.fetchUsage = [&]() -> Task<std::optional<cloud_sync::SyncUsageSnapshotSummary>> {
        ++usageFetches;
        if (fail) {
            throw std::runtime_error("offline");
        }
        co_return std::nullopt;
    };
    DataManagementScreen hub(std::move(p));
    show(hub);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return hub.usage().headline() == "Unable to load usage"; }, 3000));
    fail = false;
    // The row that reports the failure is also the retry.
    hub.usage().singleRow()->clicked();
    // No snapshot is an answer and not a failure, so it has a headline of its own.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return hub.usage().headline() == "No usage data"; }, 3000));
    // One fetch when the hub opened and one for the click; a failure does not retry by itself.
    EXPECT_EQ(usageFetches, 2);
}

TEST_F(DataHubUi, UnhealthyDatabaseShowsTheBannerAndRecoveryPage) {
    // Set before the hub is built, because it asks for the health on its own and the answer
    // arrives through the main loop.
    health = {false, "row 3 missing from index t_idx"};
    DataManagementScreen hub(ports());
    show(hub);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return hub.healthBannerShown(); }, 3000));
    EXPECT_EQ(hub.healthBannerText(), "Integrity check failed: row 3 missing from index t_idx");
    shot("hub-unhealthy-900");
    // Opens the recovery page directly, through the hub's own method and not through a row.
    hub.openRecover();
    EXPECT_EQ(hub.currentTitle(), "Recover Database");
    shot("recover-page-900");
    auto& page = dynamic_cast<ActionDetailScreen&>(hub.currentPage());
    page.actionButton().clicked();
    EXPECT_EQ(recovered, 1);
    hub.back();
    EXPECT_EQ(hub.currentTitle(), "Data & backups");
}

TEST_F(DataHubUi, ExportCardReportsEachOutcome) {
    DataManagementScreen hub(ports());
    show(hub);
    hub.row("Export Notes").clicked();
    EXPECT_EQ(hub.currentTitle(), "Export Notes");
    auto& card = dynamic_cast<ExportNotesScreen&>(hub.currentPage());
    EXPECT_FALSE(card.sensitiveOptionShown());  // hidden access: the note instead of the box
    shot("export-card-900");
    // Only this box is changed, so the options checked at the end show both a choice carried over
    // and a default left alone.
    card.includeNameIds().set_active(false);
    // A cancel is reported without the error prefix. A failure gets a general text, so the
    // exception's "disk full" does not reach the user.
    const std::pair<int, std::string> outcomes[] = {
        {0, "Exported 3 notes."},
        {1, "Export cancelled."},
        {2, "error: Couldn't export notes. Please try again."}};
    for (const auto& [outcome, toast] : outcomes) {
        exportOutcome = outcome;
        // Emptied each time, so that the wait below ends with this run's toast and not with the
        // one before.
        toasts.clear();
        card.downloadButton().clicked();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 3000)) << toast;
        EXPECT_EQ(toasts.back(), toast);
        // The same card is used for all three outcomes, so it has to be ready again after a cancel
        // and after an exception too.
        EXPECT_FALSE(card.running());
    }
    ASSERT_TRUE(lastExport);
    EXPECT_TRUE(lastExport->includeMetadata);
    EXPECT_FALSE(lastExport->includeNameIds);
    EXPECT_TRUE(lastExport->access.isHidden());
}

// Sensitive notes hidden while the card is open (by hand or by the vault's timer): the box
// goes with them and the choice ends, so showing them again does not put them in unasked.
TEST_F(DataHubUi, ExportCardFollowsTheSensitiveAccess) {
    bool shown = true;
    std::function<void()> accessChanged;
    DataHubPorts p = ports();
    p.sensitiveAccess = [&shown] {
        return shown ? sensitive::SensitiveAccess::shown() : sensitive::SensitiveAccess::hidden();
    };
    // Keeps the hub's callback so that the test can announce a change itself. There is nothing to
    // unsubscribe from, so an empty subscription is returned.
    p.watchSensitiveAccess = [&accessChanged](std::function<void()> changed) {
        accessChanged = std::move(changed);
        return ProviderSubscription();
    };
    DataManagementScreen hub(std::move(p));
    show(hub);
    hub.row("Export Notes").clicked();
    auto& card = dynamic_cast<ExportNotesScreen&>(hub.currentPage());
    ASSERT_TRUE(card.sensitiveOptionShown());
    card.includeSensitive().set_active(true);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return card.includeSensitive().get_active(); }, 3000));
    ASSERT_TRUE(accessChanged);

    shown = false;
    // The callback carries no value: the flag is changed first, and the card then reads the access
    // again. The checks follow without pumping, so it has to update within the call.
    accessChanged();
    EXPECT_FALSE(card.sensitiveOptionShown());
    EXPECT_FALSE(card.includeSensitive().get_active());
    shown = true;
    accessChanged();
    EXPECT_TRUE(card.sensitiveOptionShown());
    EXPECT_FALSE(card.includeSensitive().get_active()) << "shown again, included without asking";

    exportOutcome = 0;
    toasts.clear();
    card.downloadButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 3000));
    ASSERT_TRUE(lastExport);
    // The notes are visible again at this point, yet the export runs with hidden access, because
    // the box and not the visibility decides.
    EXPECT_TRUE(lastExport->access.isHidden());
}

void collectTexts(Gtk::Widget& root, std::vector<std::string>& labels,
                  std::map<std::string, Gtk::Button*>& buttons) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root)) {
        buttons[button->get_label()] = button;
        // Stops at a button, so the label inside it does not end up among the dialog's texts.
        // Buttons are keyed by their caption, and two with the same caption would count as one.
        return;
    }
    if (auto* label = dynamic_cast<Gtk::Label*>(&root)) {
        labels.push_back(label->get_text());
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            collectTexts(*child, labels, buttons);
        }
    }
}

// "Clear local data?" says what the cloud cannot give back, and its "Export notes first" leads
// to the hub's export page instead of clearing.
TEST_F(DataHubUi, ClearLocalDataWarnsAndOffersTheExportFirst) {
    const std::string countWarning =
        "At least 2 changes on this device haven't synced yet. Clearing local data now loses "
        "them.";
    const std::string localOnly =
        "Your notes are only on this device: nothing can be downloaded again. Export them first "
        "to keep a copy.";
    struct Case {
        ClearLocalDataSummary summary;
        const char* press;
        std::optional<ClearLocalDataChoice> answer;
        bool countShown;
        bool localOnlyShown;
    };
    // Each case presses a different button, so the three together cover every answer. The last one
    // has two changes waiting but is signed out: it shows the text about notes on this device
    // only, and no count.
    const Case cases[] = {
        {{true, true, 2}, kExportNotesFirst, ClearLocalDataChoice::exportFirst, true, false},
        {{true, true, 0}, "Clear Local Data", ClearLocalDataChoice::clear, false, false},
        {{false, std::nullopt, 2}, "Cancel", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        // The outer optional says whether the dialog has answered, the inner one what was chosen.
        // A cancel is thus a set outer value holding nullopt, which a single optional could not
        // tell from "still open".
        std::optional<std::optional<ClearLocalDataChoice>> answer;
        // The lambda captures nothing and takes what it needs as parameters. They are copied into
        // the coroutine and last until it ends, while captures would be gone with the temporary
        // lambda once this statement is over.
        spawn(
            [](Gtk::Window* parent, ClearLocalDataSummary summary,
               std::optional<std::optional<ClearLocalDataChoice>>* out) -> Task<void> {
                auto asking = askClearLocalDataChoice(parent, summary);
                *out = co_await std::move(asking);
            }(window.get(), c.summary, &answer),
            "clear local data dialog");
        Gtk::Dialog* dialog = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                dialog = gtk_test::visibleToplevelNamed<Gtk::Dialog>("clear-local-data-dialog");
                return dialog != nullptr;
            },
            3000));
        EXPECT_EQ(dialog->get_title(), "Clear local data?");
        std::vector<std::string> labels;
        std::map<std::string, Gtk::Button*> buttons;
        collectTexts(*dialog, labels, buttons);
        const auto shows = [&](const std::string& text) {
            return std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
                return label.find(text) != std::string::npos;
            });
        };
        EXPECT_EQ(shows(countWarning), c.countShown);
        EXPECT_EQ(shows(localOnly), c.localOnlyShown);
        // The two closing sentences exclude each other: exactly one of them is shown in each case.
        EXPECT_EQ(shows("you can download it again by syncing."), !c.localOnlyShown);
        ASSERT_EQ(buttons.size(), 3u);
        ASSERT_TRUE(buttons.count(c.press));
        buttons.at(c.press)->clicked();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 3000));
        EXPECT_EQ(*answer, c.answer);
    }

    // The second half checks the way through the hub. The port opens no dialog here, so calling
    // the kept callback plays the user's choice to export first.
    DataManagementScreen hub(ports());
    show(hub);
    hub.row("Clear Local Data").clicked();
    ASSERT_EQ(hub.currentTitle(), "Clear Local Data");
    dynamic_cast<ActionDetailScreen&>(hub.currentPage()).actionButton().clicked();
    ASSERT_TRUE(exportInstead);
    exportInstead();
    EXPECT_EQ(hub.currentTitle(), "Export Notes");
    // The export page was put on top of the clearing's page, so going back returns to the decision
    // and not to the hub's first page.
    hub.back();
    EXPECT_EQ(hub.currentTitle(), "Clear Local Data");
}

}  // namespace
}  // namespace kestrova::settings_data
