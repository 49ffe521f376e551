#include "app/ui/startup_shell.h"

#include <glib.h>

#include <cstdlib>
#include <exception>
#include <utility>

#include "app/root/database_upkeep.h"
#include "app/router/route_restoration.h"
#include "app/startup/global_error_handlers.h"
#include "app/ui/crash_screen.h"
#include "app/ui/database_update_failed_screen.h"
#include "app/ui/main_app.h"
#include "app/ui/set_aside_wal_notice.h"
#include "app/ui/startup_splash.h"
#include "app/ui/ui_binding.h"
#include "core/async/completer.h"
#include "core/log/debug_log.h"
#include "core/platform/error_hooks.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "db/startup/startup_open.h"
#include "design/widgets/system_appearance.h"
#include "design/widgets/theme_session.h"
#include "features/cloud_sync/engine/sync_environment.h"
#include "kestro_llama/self_test.h"
#include "services/backend/error_report_transport.h"
#include "services/backend/supabase_startup.h"

namespace kestrova::app {

namespace {

void dropLogLine(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

Task<std::optional<db::DatabaseUpgradeFailure>> openAndTidyDatabase(
    std::shared_ptr<db::WalGuardOutcome> walGuard) {
    auto opening =
        db::openDatabaseBeforeStartup([walGuard] { return db::openStartupAppDatabase(walGuard); });
    std::optional<db::DatabaseUpgradeFailure> failure = co_await std::move(opening);
    if (failure) {
        co_return failure;
    }
    std::shared_ptr<db::AppDatabase> database = db::openDefaultAppDatabase();
    auto reclaim = reclaimDatabaseSpace(database, UpkeepMoment::startup);
    co_await std::move(reclaim);
    try {
        auto closing = database->close();
        co_await std::move(closing);
    } catch (...) {
        debugLog("Start-up database not closed after upkeep", "DB_STARTUP",
                 std::current_exception());
    }
    co_return std::nullopt;
}

void silenceFrameworkLogging() {
    // Messages of our own domain keep their handler (they feed the error log); everything else
    // that GLib, GTK or a library would print is dropped. Fatal errors still abort.
    g_log_set_default_handler(dropLogLine, nullptr);
    constexpr auto kLevels =
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                    G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango",
                               "GdkPixbuf", "Atk", "glibmm", "gtkmm"}) {
        g_log_set_handler(domain, kLevels, dropLogLine, nullptr);
    }
}

StartupShell::StartupShell(engine::EngineHandle& engine, LaunchOptions launch)
    : engine_(engine), launch_(std::move(launch)) {
    if (launch_.assets.empty() && !engine_.assetsPath().empty()) {
        launch_.assets = engine_.assetsPath();
    }
}

StartupShell::~StartupShell() {
    app_.reset();
}

void StartupShell::showRoot(std::unique_ptr<Gtk::Widget> view) {
    view->show_all();
    engine_.setRootWidget(GTK_WIDGET(view->gobj()));
    root_ = std::move(view);
}

StartupSteps StartupShell::steps() {
    return {
        .runSelfTest = []() -> Task<void> {
            // A diagnostic run of the on-device model prints its report and ends the process
            // before any of the interface exists.
            if (const auto status = llama::runLlamaSelfTest()) {
                std::exit(*status);
            }
            co_return;
        },
        .bindUi =
            [this] {
                bindUi(engine_.view());
                // Before anything looks an icon up (the launcher's window icon does while the
                // database opens): a search path added after the theme's first load makes the
                // next look-up read the whole theme again, in the middle of the first screen.
                design::addAppIconsToTheme();
            },
        .installErrorHandlers =
            [] { installGlobalErrorHandlers(backend::makeAppErrorReportTransport()); },
        .showSplash =
            [this] {
                appearance_ = std::make_unique<design::SystemAppearance>();
                std::optional<design::Brightness> brightness;
                if (appearance_->known()) {
                    brightness = appearance_->brightness();
                }
                showRoot(std::make_unique<StartupSplash>(brightness));
            },
        .openDatabase = [this] { return openAndTidyDatabase(walGuard_); },
        // The version text of sync usage events.
        .loadAppVersion = [] { return cloud_sync::loadSyncAppVersion(); },
        // The on-device runtime binds its libraries on first use; nothing to wait for here.
        .startLocalAi = []() -> Task<void> { co_return; },
        .silenceFrameworkLogging = [] { silenceFrameworkLogging(); },
        .startBackend = [] { return backend::ensureSupabaseInitialized(); },
        .loadThemeSnapshot = []() -> Task<design::ThemeStartupSnapshot> {
            co_return design::loadThemeStartupSnapshot(openPreferencesStore().get());
        },
        .loadRoutePlan = [] { return loadRouteRestorePlan(); },
        .configureRouter = [](const AppRouteRestorePlan& plan) { configureAppRouter(plan); },
        .showDatabaseUpdateFailed =
            [this](db::DatabaseUpgradeFailure failure) {
                return showDatabaseUpdateFailed(std::move(failure));
            },
        .runApp = [this](const design::ThemeStartupSnapshot& snapshot) { runApp(snapshot); },
    };
}

namespace {

// Ctrl+Q on a start-up screen closes the window as its × does (the launcher keeps its size and
// ends the app): the main application's own quit key is not there yet. Escape does the same:
// the failure screen has nothing behind it to go back to.
gboolean quitKey(GtkWidget* window, GdkEventKey* event, gpointer) {
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool quit = mods == GDK_CONTROL_MASK && gdk_keyval_to_lower(event->keyval) == GDK_KEY_q;
    const bool escape = mods == 0 && event->keyval == GDK_KEY_Escape;
    if (!quit && !escape) {
        return FALSE;
    }
    gtk_window_close(GTK_WINDOW(window));
    return TRUE;
}

}  // namespace

Task<void> StartupShell::showDatabaseUpdateFailed(db::DatabaseUpgradeFailure failure) {
    Completer<void> recovered;
    showRoot(std::make_unique<DatabaseUpdateFailedScreen>(
        std::move(failure), [recovered]() mutable { recovered.complete(); },
        [] { return db::openDatabaseBeforeStartup(); }));
    GtkWindow* window = engine_.window();
    const gulong quit = window != nullptr ? g_signal_connect(window, "key-press-event",
                                                             G_CALLBACK(quitKey), nullptr)
                                          : 0;
    auto done = recovered.future();
    co_await std::move(done);
    if (quit != 0 && window == engine_.window()) {
        g_signal_handler_disconnect(window, quit);
    }
}

void StartupShell::runApp(const design::ThemeStartupSnapshot& snapshot) {
    try {
        app_ = std::make_unique<MainApp>(snapshot, engine_.window(), &engine_.registry(), launch_);
    } catch (...) {
        // The application could not be built: the crash view takes its place, and the error
        // goes to the error log like any other.
        const std::exception_ptr error = std::current_exception();
        reportUncaughtError(error, "main application");
        showRoot(makeCrashScreen(error, "app shell"));
        return;
    }
    engine_.setRootWidget(app_->rootWidget());
    gtk_widget_show_all(app_->rootWidget());
    root_.reset();
    if (walGuard_->kind == db::WalGuardOutcome::Kind::setAside) {
        showSetAsideWalNotice(engine_.window(), walGuard_->setAsidePath);
    }
}

}  // namespace kestrova::app
