// A first download of 10k notes of about 2 KB onto a fresh device, the way the app runs it: the
// app's engine holder (`AppSyncEngine`) over a database file, with the editor's sync port (drafts,
// undo history and the first history entry of every imported note), the app-wide sync indicator
// and activity notifiers, the watcher and the media service built as the app builds them. Beside
// it, in the same iteration and against the same stand-in, the bare orchestrator with the
// import's database-only editor port (what `bench_sync_engine` measures), so the app's own path
// is compared with the engine alone on the same load. Rows per second are the downloaded rows
// over the pass's whole time (download, decryption, import, links, metadata) and, for the app,
// until its list shows every note.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_sync_orchestrator.h"
#include "core/async/run_until_complete.h"
#include "core/platform/app_directories.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/engine/tombstone_cleaner.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "features/cloud_sync/services/sync_import_decryptor.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "features/thought_editor/sync_port/editor_sync_port.h"
#include "notes/providers/note_lists.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "standin_backend.h"

namespace {

using namespace kestrova;
using namespace kestrova::cloud_sync;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10'000;
const std::string kPassword = "bench password words";
const std::string kEmail = "first-download@example.com";
const std::string kAccountPassword = "correct horse";

services::EncryptionPasswordOptions cheapKeys() {
    services::EncryptionPasswordOptions options;
    options.params = {1, 1024, 1, 32};
    return options;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs the main loop until `done` holds or `bound` has passed; whether it held.
template <typename Done>
bool waitUntil(Done done, Clock::duration bound) {
    const auto until = Clock::now() + bound;
    while (!done() && Clock::now() < until) {
        g_main_context_iteration(mainContext(), FALSE);
        if (!done()) {
            g_usleep(200);
        }
    }
    return done();
}

// What every device has: a database file in its folder, a backend client, a secret store and
// preferences.
struct Stores {
    Stores(const standin::StandinBackend& server, const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        database = std::make_shared<db::AppDatabase>((dir / "kestrova_db.sqlite").string());
        db::installSchemaCreation(*database);
        client = std::make_shared<backend::BackendClient>(
            backend::BackendSettings{server.baseUrl(), server.publicKey()},
            std::make_shared<backend::StalledRequestGuard>(
                std::make_shared<backend::SoupHttpClient>(), std::chrono::seconds(60)),
            secrets);
        preferences = std::make_shared<PreferencesStore>(dir);
    }
    ~Stores() { runUntilComplete(database->close()); }

    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backend::BackendClient> client;
    std::shared_ptr<PreferencesStore> preferences;
};

// The engine alone, as `bench_sync_engine` composes it.
std::unique_ptr<SyncOrchestrator> bareOrchestrator(
    Stores& stores, std::shared_ptr<backend::SupabaseSyncService> gateway) {
    auto passwords = std::make_shared<services::EncryptionPasswordService>(
        stores.secrets, std::make_shared<services::KeyDerivationService>(), cheapKeys());
    return bench::bareOrchestrator(stores.database, gateway, passwords, stores.preferences.get());
}

std::string body(int i) {
    std::string text = "Note " + std::to_string(i) + ": ";
    while (text.size() < 2000) {
        text += "a line of ordinary note text with words, ";
    }
    return text;
}

// The first device's library, uploaded once (not timed).
bool uploadLibrary(const standin::StandinBackend& server, const std::filesystem::path& dir) {
    Stores a(server, dir);
    runUntilComplete(a.client->auth().signUp(kEmail, kAccountPassword));
    bench::insertLibrary(*a.database, kRows, body);
    auto gateway = std::make_shared<backend::SupabaseSyncService>(*a.client);
    const SyncResult up =
        runUntilComplete(bareOrchestrator(a, gateway)->sync(kPassword, SyncActivitySource::manual));
    return std::holds_alternative<SyncSuccess>(up);
}

struct AppDownload {
    double seconds = 0;
    int listRefreshes = 0;  // reads of the home list from the pass's start until it showed all
};

// A fresh device's first pass through the app's engine holder, with the home screen's list of
// every note watching the database as it does in the app, timed until the list shows every note;
// none when it failed or left notes out.
std::optional<AppDownload> appFirstDownload(const standin::StandinBackend& server,
                                            const std::filesystem::path& dir) {
    Stores b(server, dir);
    runUntilComplete(b.client->auth().signInWithPassword(kEmail, kAccountPassword));
    // The app's database is open (created) at start-up, long before a sync.
    runUntilComplete(db::getDeviceId(*b.database));
    AppDirectoryOverrides overrides;
    overrides.applicationSupport = dir / "support";
    ScopedAppDirectories folders(overrides);
    ProviderContainer container;
    AppSyncEngineInputs inputs;
    inputs.database = [database = b.database] { return database; };
    inputs.client = [client = b.client] { return client.get(); };
    inputs.secrets = b.secrets;
    inputs.preferences = b.preferences;
    inputs.indicator = std::make_shared<ContainerSyncIndicator>(container);
    inputs.editor = std::make_shared<thought_editor::EditorSyncPort>();
    inputs.onPassBegin = [&container](SyncActivitySource source) {
        container.notifier(syncActivityProvider)->begin(source);
    };
    inputs.onPassEnd = [&container](SyncActivitySource source) {
        container.notifier(syncActivityProvider)->end(source);
    };
    inputs.passwordOptions = cheapKeys();
    AppSyncEngine engine(std::move(inputs));
    int reads = 0;
    std::size_t listed = 0;
    Clock::time_point shownAll;
    StreamSubscription list =
        notes::watchNoteListRows(*b.database, std::nullopt, sensitive::SensitiveAccess::hidden())
            .listen([&](notes::ListedRows rows) {
                ++reads;
                listed = rows.notes.size();
                if (listed >= static_cast<std::size_t>(kRows) && shownAll == Clock::time_point{}) {
                    shownAll = Clock::now();
                }
            });
    // The app's list has long been shown (empty) when a first sync starts.
    const bool shown = waitUntil([&] { return reads > 0; }, std::chrono::seconds(30));
    const int readsBefore = reads;
    const auto start = Clock::now();
    const SyncResult down = runUntilComplete(engine.sync(kPassword, SyncActivitySource::manual));
    const auto passEnd = Clock::now();
    const bool settled =
        waitUntil([&] { return shownAll != Clock::time_point{}; }, std::chrono::seconds(30));
    const double taken = seconds(std::max(passEnd, shownAll) - start);
    const int refreshes = reads - readsBefore;
    list.cancel();
    const auto counted = runUntilComplete(
        b.database->customSelect("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"));
    const std::int64_t notes =
        counted.empty() ? 0 : std::get<std::int64_t>(counted.front().value(0));
    if (!shown || !settled || !std::holds_alternative<SyncSuccess>(down) || notes < kRows) {
        return std::nullopt;
    }
    return AppDownload{taken, refreshes};
}

std::optional<double> bareFirstDownload(const standin::StandinBackend& server,
                                        const std::filesystem::path& dir) {
    Stores c(server, dir);
    runUntilComplete(c.client->auth().signInWithPassword(kEmail, kAccountPassword));
    runUntilComplete(db::getDeviceId(*c.database));
    auto gateway = std::make_shared<backend::SupabaseSyncService>(*c.client);
    auto orchestrator = bareOrchestrator(c, gateway);
    const auto start = Clock::now();
    const SyncResult down =
        runUntilComplete(orchestrator->sync(kPassword, SyncActivitySource::manual));
    const double taken = seconds(Clock::now() - start);
    if (!std::holds_alternative<SyncSuccess>(down)) {
        return std::nullopt;
    }
    return taken;
}

void BM_FirstDownload10kNotesThroughTheAppsEngine(benchmark::State& state) {
    double appSeconds = 0, bareSeconds = 0;
    int listRefreshes = 0;
    int round = 0;
    for (auto _ : state) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("kestrova-bench-first-download-" + std::to_string(round++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        standin::StandinOptions serverOptions;
        serverOptions.databasePath = (dir / "cloud.sqlite").string();
        standin::StandinBackend server(serverOptions);
        if (!uploadLibrary(server, dir / "a")) {
            state.SkipWithError("upload pass failed");
            return;
        }
        const auto app = appFirstDownload(server, dir / "b");
        const auto bare = bareFirstDownload(server, dir / "c");
        std::filesystem::remove_all(dir);
        if (!app || !bare) {
            state.SkipWithError("a download pass failed");
            return;
        }
        appSeconds += app->seconds;
        listRefreshes += app->listRefreshes;
        bareSeconds += *bare;
    }
    const double n = static_cast<double>(state.iterations()) * kRows;
    state.counters["app_download_rows_per_s"] = n / appSeconds;
    state.counters["engine_download_rows_per_s"] = n / bareSeconds;
    state.counters["app_over_engine_time"] = appSeconds / bareSeconds;
    // Reads of the home list the pass caused, the one that showed every note among them.
    state.counters["list_refreshes"] =
        static_cast<double>(listRefreshes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstDownload10kNotesThroughTheAppsEngine)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
