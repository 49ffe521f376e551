// The fixed start-up order of the application. Every step is a function the caller supplies, so
// the order, the points where start-up waits and the fallbacks can be driven without a display.
//
// "Started" steps begin and start-up goes on at once; "awaited" steps hold it until they end:
//   1 self-test (awaited; does not return when it runs)   2 bind the UI   3 error handlers
//   4 splash   5 database open (started, joined at 14)   6 app version (started, never joined)
//   7 on-device AI runtime (awaited; a failure is logged)   8 silence framework logging
//   9 backend client (started, never joined)   10 theme snapshot (started, joined at 13)
//   11 route plan (awaited; a failure means "/")   12 router   13 join the theme snapshot
//   14 join the database open; an upgrade failure holds start-up on its screen until a retry
//      works   15 run the main application with the snapshot.
#pragma once

#include <functional>
#include <optional>

#include "app/router/route_restoration.h"
#include "core/async/task.h"
#include "db/startup/upgrade_failure.h"
#include "design/theme/theme_preferences.h"

namespace kestrova::app {

struct StartupSteps {
    std::function<Task<void>()> runSelfTest;
    std::function<void()> bindUi;
    std::function<void()> installErrorHandlers;
    std::function<void()> showSplash;
    std::function<Task<std::optional<db::DatabaseUpgradeFailure>>()> openDatabase;
    std::function<Task<void>()> loadAppVersion;
    std::function<Task<void>()> startLocalAi;
    std::function<void()> silenceFrameworkLogging;
    std::function<Task<void>()> startBackend;
    std::function<Task<design::ThemeStartupSnapshot>()> loadThemeSnapshot;
    std::function<Task<AppRouteRestorePlan>()> loadRoutePlan;
    std::function<void(const AppRouteRestorePlan&)> configureRouter;
    // Completes once a retry on the failure screen opened the database.
    std::function<Task<void>(db::DatabaseUpgradeFailure)> showDatabaseUpdateFailed;
    std::function<void(const design::ThemeStartupSnapshot&)> runApp;
};

// Runs the steps in order. Failures of the started-only steps and of the AI runtime are written
// to the debug log and start-up goes on; a failed theme read gives the default snapshot; a
// failed route plan gives "/" with nothing pending. A failure of any other step ends start-up
// with that failure.
Task<void> runStartup(StartupSteps steps);

}  // namespace kestrova::app
