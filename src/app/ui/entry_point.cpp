// libmindcore's entry points, called by the engine: the interactive start-up, and the headless
// background sync that a host may start by name.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/launch_options.h"

#include "app/startup/deep_link.h"
#include "app/startup/headless_sync.h"
#include "app/ui/later_start_channel.h"
#include "app/ui/startup_shell.h"
#include "app/ui/sync_refresh_channel.h"
#include "core/async/main_loop.h"
#include "core/async/task.h"
#include "db/query/database.h"
#include "db/startup/clean_close.h"
#include "engine/engine_api.h"

extern "C" KESTROVA_EXPORT void kestrova_entry(kestrova::engine::EngineHandle* engine, int argc,
                                               const char* const* argv) {
    // Links the browser handed over ("kestrova://cloud-auth?...") wait for the router; the
    // launch options (--capture) are read below.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        arguments.emplace_back(argv[i]);
    }
    kestrova::app::rememberStartupLinks(arguments);
    // From here on a later start's arguments are taken (and wait for the application while it
    // is still starting): the launcher sends them once this entry point has run.
    kestrova::app::listenForLaterStarts(engine->messenger());
    // Lives as long as the process: it owns the root view and, later, the running application.
    // It is never destroyed: at exit its teardown would reach singletons already gone.
    static kestrova::app::StartupShell* const shell =
        std::make_unique<kestrova::app::StartupShell>(*engine,
                                                      kestrova::app::parseLaunchOptions(argc, argv))
            .release();
    kestrova::spawn(kestrova::app::runStartup(shell->steps()), "start-up");
}

extern "C" KESTROVA_EXPORT void kestrova_exit() {
    kestrova::app::stopListeningForLaterStarts(kestrova::engine::Messenger::instance());
    // The shell is never destroyed, so its pages' last writes (the reading time of the open note,
    // a first start's welcome notes, a save) are waited for here, and the database workers
    // joined, before the process tears down the objects they use. Index and recap work still
    // queued or running is ended instead: it is rebuilt from the notes on the next start.
    if (kestrova::db::closeDatabasesForExit(std::chrono::seconds(5))) {
        // Every connection closed (the last one checkpointed and removed the write-ahead file):
        // the next start may take a "-wal" it finds for one that is not this database's.
        kestrova::db::markStartedDatabaseClosedCleanly();
    }
}

extern "C" KESTROVA_EXPORT void kestrova_sync_refresh_entry(kestrova::engine::EngineHandle* engine,
                                                            int argc, const char* const* argv) {
    (void)engine;
    (void)argc;
    (void)argv;
    kestrova::bindMainContext();
    kestrova::spawn(kestrova::app::syncRefreshMain(kestrova::app::makeDefaultHeadlessSyncRun,
                                                   kestrova::app::reportSyncRefreshOnChannel),
                    "background sync");
}
