// The interactive start-up of the application inside the engine view: the real steps of the
// start-up order, and the root views it shows in turn (splash, the database failure screen when
// an upgrade failed, then the main application), each replacing the one before.
#pragma once

#include <gtkmm/widget.h>

#include <memory>

#include "app/launch_options.h"
#include "app/startup/startup_sequence.h"
#include "db/startup/wal_guard.h"
#include "engine/engine_api.h"

namespace kestrova::design {
class SystemAppearance;
}

namespace kestrova::app {

class MainApp;

class StartupShell {
  public:
    explicit StartupShell(engine::EngineHandle& engine, LaunchOptions launch = {});
    ~StartupShell();
    StartupShell(const StartupShell&) = delete;
    StartupShell& operator=(const StartupShell&) = delete;

    // The steps over this engine view (tests may replace single steps before running them).
    StartupSteps steps();

    MainApp* mainApp() { return app_.get(); }

  private:
    // Shows `view` as the engine view's content and lets the previous root view go.
    void showRoot(std::unique_ptr<Gtk::Widget> view);
    Task<void> showDatabaseUpdateFailed(db::DatabaseUpgradeFailure failure);
    void runApp(const design::ThemeStartupSnapshot& snapshot);

    engine::EngineHandle& engine_;
    LaunchOptions launch_;
    // The desktop's brightness for the splash. Kept for the shell's life: its portal read answers
    // later, and must find it still there.
    std::unique_ptr<design::SystemAppearance> appearance_;
    std::unique_ptr<Gtk::Widget> root_;
    std::unique_ptr<MainApp> app_;
    // What the start-up open found beside the database file (the worker writes it before the
    // open; read once the open was joined).
    std::shared_ptr<db::WalGuardOutcome> walGuard_ = std::make_shared<db::WalGuardOutcome>();
};

// The start-up open of the default database and then, while only the splash is up and nothing
// else writes, the space reclaim that may rewrite the whole file: on the live database a large
// rewrite would hold up saves, so the root state leaves large files to this moment. What the
// open's check of a write-ahead file found goes to `walGuard` when given.
Task<std::optional<db::DatabaseUpgradeFailure>> openAndTidyDatabase(
    std::shared_ptr<db::WalGuardOutcome> walGuard = nullptr);

// Replaces the framework's and the libraries' diagnostic printing with nothing: from this point
// only our own error hooks hear of problems.
void silenceFrameworkLogging();

}  // namespace kestrova::app
