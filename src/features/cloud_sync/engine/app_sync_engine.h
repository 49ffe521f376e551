// AppSyncEngine: the sync engine as the application holds it, built on first use over the app's
// database, backend client, secret store and preferences: the pass, the password, and the
// realtime signal. Without a backend every pass ends as "User not authenticated".
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/prefs/preferences_store.h"
#include "db/tables/row_import_helpers.h"
#include "features/cloud_sync/engine/local_data_owner.h"
#include "features/cloud_sync/engine/sync_engine_ports.h"
#include "features/cloud_sync/engine/sync_realtime_signal.h"
#include "features/cloud_sync/import/sync_editor_port.h"
#include "features/cloud_sync/media/media_download_coordinator.h"
#include "features/cloud_sync/models/sync_result.h"
#include "features/cloud_sync/models/sync_usage_snapshot.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class BackendClient;
class SupabaseSyncService;
}  // namespace kestrova::backend
namespace kestrova::services {
class SecretStore;
}  // namespace kestrova::services

namespace kestrova::cloud_sync {

class SyncOrchestrator;
class MediaSyncService;
class MediaDownloadCoordinator;
class MediaPrefetcher;
class AccountMismatchNotifier;
class SyncWatcher;
class SyncOutboxService;
class SyncIdService;

struct AppSyncEngineInputs {
    std::function<std::shared_ptr<db::AppDatabase>()> database;
    std::function<backend::BackendClient*()> client;  // null answer: no backend
    std::shared_ptr<services::SecretStore> secrets;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<SyncIndicatorPort> indicator = std::make_shared<SyncIndicatorPort>();
    // How the import protects notes open in an editor (drafts, history); null: the import's own
    // database-only default.
    std::shared_ptr<SyncEditorPort> editor;
    // Where an account mismatch goes for the shell's prompt.
    std::shared_ptr<AccountMismatchNotifier> mismatches =
        std::make_shared<AccountMismatchNotifier>();
    std::function<void(SyncActivitySource)> onPassBegin = [](SyncActivitySource) {};
    std::function<void(SyncActivitySource)> onPassEnd = [](SyncActivitySource) {};
    // The app's own work after each pass, read by the lists together with the pass's writes
    // (SyncOrchestratorDependencies::beforeListsRead).
    std::function<Task<void>()> beforeListsRead;
    // Every failure that ended a pass or a watcher upload.
    std::function<void(std::exception_ptr)> onFailure = [](std::exception_ptr) {};
    // Whether a file may be fetched now, with the key (the account's switch, sign-in and
    // password); none: every download is refused until the app connects its account.
    std::function<Task<MediaDownloadAccess>()> mediaAccess;
    // Whether a background sweep for missing files may run now (download policy and network);
    // closed until the app connects its policy.
    std::function<bool()> mediaSweepAllowed = [] { return false; };
    // The extension a downloaded file is stored under when its row names only a MIME type (the
    // media store's table); none: no extension then.
    db::MimeExtensionLookup extensionForMime;
    // The signed-in account was found deleted (on another device): what this device lets go of
    // (the app: its sync bookkeeping, secrets and session, as a deletion here does). Unset: the
    // session is signed out.
    std::function<Task<void>()> onAccountDeleted;
    // The key derivation's settings (tests make it cheap).
    services::EncryptionPasswordOptions passwordOptions;
};

class AppSyncEngine {
  public:
    explicit AppSyncEngine(AppSyncEngineInputs inputs);
    ~AppSyncEngine();

    Task<SyncResult> sync(std::string password, SyncActivitySource source,
                          bool forceFullSync = false);
    Task<bool> hasPassword();
    Task<std::optional<std::string>> getPassword();
    // The local-change watcher (each a no-op without a backend).
    void startWatcher();
    void stopWatcher(bool clearPendingState);
    Task<void> flushWatcher();
    // The server answered again: the watcher's backed-off rows are due now.
    Task<void> serverAnswered();
    // Asks the auth server whether the signed-in account still exists (a sign that it may not:
    // an empty probe, a refused write, the realtime channel ended); when it is gone, says so and
    // lets go of it (onAccountDeleted). False then; true otherwise, also when the server is out
    // of reach.
    Task<bool> confirmAccount();
    // Gives rows without a sync id theirs (the service the passes and the watcher share; needs
    // no backend). Throws the error of a failed step.
    Task<void> backfillSyncIds();
    // The pieces the account flows drive (reset, re-key, deletion); each null without a backend.
    bool build() { return ensureBuilt(); }
    std::shared_ptr<services::EncryptionPasswordService> passwords() const { return passwords_; }
    std::shared_ptr<backend::SupabaseSyncService> gateway() const { return gateway_; }
    SyncOrchestrator* orchestrator() const { return orchestrator_.get(); }
    std::shared_ptr<SyncOutboxService> outbox() const { return outbox_; }
    std::shared_ptr<db::AppDatabase> database() const { return database_; }
    // Forgets the engine built over the current database and client (after a reopen or
    // sign-out), so the next use builds it over the new ones.
    void reset();
    // The signed-in account changed: notes from before ownership was recorded get their owner
    // first (LocalDataOwnerGuard::rememberLastAccount). Nothing without a backend.
    void rememberLastAccount();

    // Null without a backend.
    std::unique_ptr<SyncRealtimeSignalService> makeRealtimeSignal(std::function<void()> trigger,
                                                                  std::chrono::milliseconds window);

    // Fetches files that notes from other devices refer to; null without a backend.
    std::shared_ptr<MediaDownloadCoordinator> mediaDownloads();
    // Asks for a background sweep (after a pass, when the gate opens, on return to the app).
    void pokeMediaPrefetch();
    // The plan snapshot as last read after a pass (none signed out, or before the first read).
    const std::optional<SyncUsageSnapshotSummary>& usageSnapshot() const { return usage_; }
    Task<void> refreshUsageSnapshot();
    // The last refresh could not get an answer (the usage shown, if any, is an older one).
    bool usageRefreshFailed() const { return usageRefreshFailed_; }

  private:
    bool ensureBuilt();
    void buildMediaDownloads(std::shared_ptr<db::AppDatabase> database);

    AppSyncEngineInputs inputs_;
    std::shared_ptr<services::EncryptionPasswordService> passwords_;
    std::shared_ptr<backend::SupabaseSyncService> gateway_;
    std::shared_ptr<SyncWatcher> watcher_;
    std::shared_ptr<LocalDataOwnerGuard> ownerGuard_;
    std::unique_ptr<SyncOrchestrator> orchestrator_;
    std::shared_ptr<MediaSyncService> media_;
    std::shared_ptr<MediaDownloadCoordinator> downloads_;
    std::shared_ptr<MediaPrefetcher> prefetcher_;
    std::optional<SyncUsageSnapshotSummary> usage_;
    bool usageRefreshFailed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::unique_ptr<SyncOrchestrator>> retired_;
    std::shared_ptr<SyncOutboxService> outbox_;
    std::shared_ptr<db::AppDatabase> database_;
    std::shared_ptr<SyncIdService> syncIds_;
};

}  // namespace kestrova::cloud_sync
