/*
 * Builds the sync engine on first need and passes calls on to its parts. ensureBuilt() wires
 * gateway, importer, exporter, outbox, media, owner guard, watcher and orchestrator around a
 * single client and database; passes then run in the orchestrator, and their end pokes the media
 * prefetcher and refreshes the plan figures. reset() retires that set, after which the next call
 * that needs the engine builds a new one. Coroutines here can be suspended across a reset, so they
 * hold copies of the shared parts they still need.
 */
#include "features/cloud_sync/engine/app_sync_engine.h"

#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "db/app_database.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/account_presence.h"
#include "features/cloud_sync/engine/local_data_owner.h"
#include "features/cloud_sync/engine/sync_environment.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "features/cloud_sync/engine/sync_outbox_service.h"
#include "features/cloud_sync/engine/sync_watcher.h"
#include "features/cloud_sync/engine/tombstone_cleaner.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/media/media_download_wiring.h"
#include "features/cloud_sync/media/media_sync_service.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "features/cloud_sync/services/sync_import_decryptor.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {

// The password service needs neither client nor database, so hasPassword() and getPassword() work
// without building the engine. It also survives reset().
AppSyncEngine::AppSyncEngine(AppSyncEngineInputs inputs) : inputs_(std::move(inputs)) {
    passwords_ = std::make_shared<services::EncryptionPasswordService>(
        inputs_.secrets, std::make_shared<services::KeyDerivationService>(),
        inputs_.passwordOptions);
}

// The flag is cleared first, so a coroutine that shares it and resumes later leaves the members
// alone. The disposals are explicit because others may still hold these objects.
AppSyncEngine::~AppSyncEngine() {
    *alive_ = false;
    if (prefetcher_) {
        prefetcher_->dispose();
    }
    if (downloads_) {
        downloads_->dispose();
    }
}

// Returns false while the client or the database is missing. No member is set before that check,
// so a later call can simply try again. orchestrator_ is assigned last, so it being set means the
// parts built below exist.
bool AppSyncEngine::ensureBuilt() {
    if (orchestrator_) {
        return true;
    }
    backend::BackendClient* client = inputs_.client ? inputs_.client() : nullptr;
    std::shared_ptr<db::AppDatabase> database = inputs_.database ? inputs_.database() : nullptr;
    if (client == nullptr || !database) {
        return false;
    }
    gateway_ = std::make_shared<backend::SupabaseSyncService>(*client);
    auto deviceId = [database] { return db::getDeviceId(*database); };
    SyncImportDependencies imports;
    imports.database = database;
    imports.decrypt = syncImportDecryptor();
    imports.deviceId = deviceId;
    imports.deviceIdInJob = [database](db::Session& session) {
        return db::deviceId(session, *database);
    };
    if (inputs_.editor) {
        imports.editor = inputs_.editor;
    }
    auto importer = std::make_shared<SyncImportService>(imports);
    auto exporter = std::make_shared<SyncExportService>(database);
    auto outbox = std::make_shared<SyncOutboxService>(database);
    outbox_ = outbox;
    database_ = database;
    std::shared_ptr<PreferencesStore> prefs = inputs_.preferences;
    SyncWatcherDependencies watching;
    watching.database = database;
    watching.gateway = gateway_;
    watching.exporter = exporter;
    watching.importer = importer;
    watching.passwords = passwords_;
    watching.outbox = outbox;
    watching.indicator = inputs_.indicator;
    // The lambda holds the shared pointer, so the raw pointer it returns stays valid as long as
    // the watcher keeps the lambda.
    watching.preferences = [prefs] { return prefs.get(); };
    media_ = std::make_shared<MediaSyncService>(
        database, *client,
        // The one media folder the editor's local media store also reads and cleans.
        std::make_shared<MediaFileStore>(applicationSupportDirectory() / "media_assets",
                                         inputs_.extensionForMime));
    media_->setProgressClientFactory([] { return std::make_shared<backend::SoupHttpClient>(); });
    watching.media = media_;
    watching.onUploadFailure = inputs_.onFailure;
    watching.appVersion = [] { return syncAppVersion(); };
    // backfillSyncIds() may already have made the service before anyone signed in; it is then
    // reused, not doubled.
    if (!syncIds_) {
        syncIds_ = std::make_shared<SyncIdService>(database, deviceId);
    }
    watching.syncIds = syncIds_;
    std::shared_ptr<PreferencesStore> ownerPrefs = inputs_.preferences;
    backend::BackendClient* sessionClient = client;
    // One guard for the passes and the watcher: neither sends notes of another account.
    ownerGuard_ = std::make_shared<LocalDataOwnerGuard>(
        std::make_shared<LocalDataOwnerService>([ownerPrefs] { return ownerPrefs.get(); }),
        database, inputs_.mismatches, [sessionClient]() -> std::optional<std::string> {
            // The session is read at the time of the call, so the guard sees a change of account.
            // The captured client is a bare pointer and must outlive the guard.
            const auto& session = sessionClient->auth().currentSession();
            return session ? std::optional(session->user.email) : std::nullopt;
        });
    const LocalDataOwnerCheck ownerCheck = ownerCheckOf(ownerGuard_);
    watching.ownerCheck = ownerCheck;
    watching.accountCheck = [this, alive = std::weak_ptr<bool>(alive_)]() -> Task<bool> {
        // With the engine gone nobody can be asked, so the account counts as present.
        if (alive.expired()) {
            return []() -> Task<bool> { co_return true; }();
        }
        return confirmAccount();
    };
    watcher_ = std::make_shared<SyncWatcher>(std::move(watching));
    SyncOrchestratorDependencies deps;
    deps.watcher = watcher_;
    deps.outbox = outbox;
    deps.media = media_;
    // Needs media_ and gateway_, both set above.
    buildMediaDownloads(database);
    deps.database = database;
    deps.gateway = gateway_;
    deps.importer = importer;
    deps.exporter = exporter;
    deps.passwords = passwords_;
    deps.tombstones = std::make_shared<TombstoneCleaner>(database, gateway_.get());
    deps.syncIds = syncIds_;
    deps.indicator = inputs_.indicator;
    std::shared_ptr<PreferencesStore> preferences = inputs_.preferences;
    deps.preferences = [preferences] { return preferences.get(); };
    deps.appVersion = [] { return syncAppVersion(); };
    deps.ownerCheck = ownerCheck;
    deps.onPassBegin = inputs_.onPassBegin;
    deps.onPassFailure = inputs_.onFailure;
    deps.beforeListsRead = inputs_.beforeListsRead;
    deps.onAccountDeleted = inputs_.onAccountDeleted;
    // A finished pass may have brought rows whose files are not here yet.
    deps.onPassEnd = [this, end = inputs_.onPassEnd](SyncActivitySource source) {
        end(source);
        // A pass on a retired orchestrator can end here after reset(), when there may be no
        // prefetcher. The usage refresh checks gateway_ for the same reason and is spawned, so the
        // end of the pass does not wait for the request.
        if (prefetcher_) {
            prefetcher_->poke();
        }
        spawn(refreshUsageSnapshot(), "plan snapshot");
    };
    orchestrator_ = std::make_unique<SyncOrchestrator>(std::move(deps));
    return true;
}

// True means carry on; false means the account was gone and has been let go. Without an engine or
// a session the answer is true, with no request made.
Task<bool> AppSyncEngine::confirmAccount() {
    if (!ensureBuilt()) {
        co_return true;
    }
    // reset() may clear gateway_ during the waits below; the copy keeps the gateway alive until
    // this coroutine ends.
    const std::shared_ptr<backend::SupabaseSyncService> gateway = gateway_;
    const std::weak_ptr<bool> alive = alive_;
    if (!gateway->client().auth().currentSession()) {
        co_return true;  // nobody signed in: nothing to let go of
    }
    auto asking = accountStillExists(gateway->client().auth());
    // The await comes first in the condition, so alive is tested after the wait; inputs_ below is
    // read only once that test has passed.
    if (co_await std::move(asking) || alive.expired()) {
        co_return true;
    }
    debugLog("SYNC_UPLOAD the signed-in account no longer exists; letting it go");
    if (inputs_.onAccountDeleted) {
        auto lettingGo = inputs_.onAccountDeleted();
        co_await std::move(lettingGo);
    } else {
        auto leaving = gateway->client().auth().signOut();
        co_await std::move(leaving);
        // The engine may have gone during the sign-out, and inputs_ with it.
        if (!alive.expired()) {
            inputs_.indicator->requireReauth(kAccountDeletedText);
        }
    }
    co_return false;
}

Task<void> AppSyncEngine::backfillSyncIds() {
    // Needs the database only: a device that never signed in gets its ids too.
    if (!syncIds_) {
        std::shared_ptr<db::AppDatabase> database = inputs_.database ? inputs_.database() : nullptr;
        if (!database) {
            co_return;
        }
        syncIds_ = std::make_shared<SyncIdService>(
            database, [database] { return db::getDeviceId(*database); });
    }
    // This copy keeps the service alive if reset() drops syncIds_ while the backfill runs.
    const std::shared_ptr<SyncIdService> ids = syncIds_;
    auto backfilling = ids->backfillMissingSyncIds();
    co_await std::move(backfilling);
}

namespace {
// Takes the shared pointers by value: they live in the coroutine's frame, so the database and the
// target string last until the read ends.
Task<void> readDeviceIdInto(std::shared_ptr<db::AppDatabase> database,
                            std::shared_ptr<std::string> out) {
    auto reading = db::getDeviceId(*database);
    *out = co_await std::move(reading);
}
}  // namespace

void AppSyncEngine::buildMediaDownloads(std::shared_ptr<db::AppDatabase> database) {
    std::function<Task<MediaDownloadAccess>()> access = inputs_.mediaAccess;
    if (!access) {
        access = []() -> Task<MediaDownloadAccess> {
            co_return MediaDownloadAccess{std::nullopt,
                                          "Sign in to cloud sync to download this file."};
        };
    }
    // Starts empty and is filled once the spawned read ends; until then the coordinator's device
    // id lookup returns an empty string.
    auto ids = std::make_shared<std::string>();
    spawn(readDeviceIdInto(database, ids), "device id for media downloads");
    downloads_ = std::make_shared<MediaDownloadCoordinator>(
        mediaDownloadDeps(database, media_, access, [ids] { return *ids; }));
    prefetcher_ = std::make_shared<MediaPrefetcher>(
        mediaPrefetcherDeps(media_, downloads_, inputs_.mediaSweepAllowed,
                            prefetchUsageRecorder(gateway_, [] { return syncAppVersion(); })));
}

Task<void> AppSyncEngine::refreshUsageSnapshot() {
    const auto gateway = gateway_;
    // Shared rather than weak, so the flag still exists after the engine and its value tells
    // whether the engine lives.
    const auto alive = alive_;
    if (!gateway) {
        co_return;
    }
    const bool signedIn = gateway->client().auth().currentSession().has_value();
    std::optional<SyncUsageSnapshotSummary> next;
    bool failed = false;
    try {
        auto fetching = fetchSyncUsageSnapshot(*gateway, signedIn);
        // An answer without data leaves next empty and failed false, so usage_ is cleared below.
        if (const auto answer = co_await std::move(fetching)) {
            next = SyncUsageSnapshotSummary::fromJson(*answer);
        }
    } catch (const std::exception& e) {
        debugLog("plan snapshot unavailable", "SYNC", e.what());
        failed = true;
    }
    if (!*alive) {
        co_return;
    }
    usageRefreshFailed_ = failed;
    // An outage says nothing about the usage: the last figures the server gave stay (signed
    // out, the server's empty answer still clears them).
    if (!failed || !signedIn) {
        usage_ = next;
    }
}

std::shared_ptr<MediaDownloadCoordinator> AppSyncEngine::mediaDownloads() {
    return ensureBuilt() ? downloads_ : nullptr;
}

void AppSyncEngine::pokeMediaPrefetch() {
    if (ensureBuilt()) {
        // prefetcher_ is set by the same build and cleared by the same reset as orchestrator_, so
        // it exists here.
        prefetcher_->poke();
    }
}

Task<SyncResult> AppSyncEngine::sync(std::string password, SyncActivitySource source,
                                     bool forceFullSync) {
    // A missing engine comes back as a SyncError with sessionExpired, not as an exception.
    if (!ensureBuilt()) {
        SyncError error;
        error.message = "User not authenticated";
        error.code = SyncErrorCode::sessionExpired;
        co_return error;
    }
    auto pass = orchestrator_->sync(std::move(password), source, forceFullSync);
    co_return co_await std::move(pass);
}

void AppSyncEngine::rememberLastAccount() {
    if (ensureBuilt() && ownerGuard_) {
        ownerGuard_->rememberLastAccount();
    }
}

void AppSyncEngine::reset() {
    if (watcher_) {
        // Stopped before it is let go: the retired orchestrator was given this watcher too, so
        // dropping the pointer here would not be enough to end it.
        watcher_->stop(true);
    }
    // A pass may still be running on the old engine: it is kept until this object goes, never
    // destroyed under its own feet.
    if (orchestrator_) {
        // Moving it out leaves orchestrator_ null, which makes ensureBuilt() build afresh with the
        // client and database the inputs then return.
        retired_.push_back(std::move(orchestrator_));
    }
    watcher_.reset();
    ownerGuard_.reset();
    gateway_.reset();
    outbox_.reset();
    database_.reset();
    syncIds_.reset();
    // Another account's files are fetched by a coordinator of its own.
    if (prefetcher_) {
        // The prefetcher goes before the coordinator it was built with.
        prefetcher_->dispose();
        prefetcher_.reset();
    }
    if (downloads_) {
        downloads_->dispose();
        downloads_.reset();
    }
    media_.reset();
}

Task<bool> AppSyncEngine::hasPassword() {
    return passwords_->hasPassword();
}

Task<std::optional<std::string>> AppSyncEngine::getPassword() {
    return passwords_->getPassword();
}

// Builds if needed, unlike stopWatcher(), flushWatcher() and serverAnswered(), which do nothing
// when there is no watcher.
void AppSyncEngine::startWatcher() {
    if (ensureBuilt()) {
        watcher_->start();
    }
}

void AppSyncEngine::stopWatcher(bool clearPendingState) {
    if (watcher_) {
        watcher_->stop(clearPendingState);
    }
}

Task<void> AppSyncEngine::flushWatcher() {
    if (watcher_) {
        auto flushing = watcher_->flushNow();
        co_await std::move(flushing);
    }
}

Task<void> AppSyncEngine::serverAnswered() {
    if (watcher_) {
        auto restarting = watcher_->serverAnswered();
        co_await std::move(restarting);
    }
}

// Takes client and database straight from the inputs, so it works without a built engine and keeps
// nothing in it. Returns null if either is missing; otherwise the caller owns the service.
std::unique_ptr<SyncRealtimeSignalService> AppSyncEngine::makeRealtimeSignal(
    std::function<void()> trigger, std::chrono::milliseconds window) {
    backend::BackendClient* client = inputs_.client ? inputs_.client() : nullptr;
    std::shared_ptr<db::AppDatabase> database = inputs_.database ? inputs_.database() : nullptr;
    if (client == nullptr || !database) {
        return nullptr;
    }
    auto service = std::make_unique<SyncRealtimeSignalService>(
        client->realtime(), [database] { return db::getDeviceId(*database); }, std::move(trigger),
        window);
    // Between passes nothing else notices the server gone: said quietly on the icon, unless a
    // weightier issue (a session to renew, a password to give) is showing.
    service->setUnreachable([indicator = inputs_.indicator] {
        if (!indicator) {
            return;
        }
        // No issue, or one that is itself a server failure, gives way to the unreachable text; a
        // different issue stays as it is.
        const std::optional<std::string> current = indicator->issue();
        if (!current || isServerFailureMessage(*current)) {
            indicator->reportIssue(kServerUnreachableText, false);
        }
    });
    return service;
}

}  // namespace kestrova::cloud_sync
