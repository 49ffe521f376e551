// Devices for sync engine tests: each has its own in-memory database, secret store, preferences
// folder and backend client, all signed in to one account on a stand-in backend, with the engine
// wired as the app wires it (cheap Argon2 settings).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/local_data_owner.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "features/cloud_sync/engine/sync_outbox_service.h"
#include "features/cloud_sync/engine/sync_watcher.h"
#include "features/cloud_sync/engine/tombstone_cleaner.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/media/media_sync_service.h"
#include "features/cloud_sync/services/device_identity_service.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "features/cloud_sync/services/sync_import_decryptor.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "standin_backend.h"

namespace kestrova::cloud_sync::testing {

template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

inline services::Argon2Params cheapArgon2() {
    return {1, 1024, 1, 32};
}

struct RecordingIndicator : SyncIndicatorPort {
    void requireReauth(const std::string& message) override { reauth.push_back(message); }
    void reportIssue(const std::string& message, bool visible) override {
        issues.emplace_back(message, visible);
    }
    std::optional<std::string> issue() const override {
        return issues.empty() ? std::nullopt : std::optional(issues.back().first);
    }
    void reportConflictCopies(const std::string& message) override {
        conflictNotices.push_back(message);
        reportIssue(message, true);
    }
    void markSuccess() override {
        ++successes;
        if (onSuccess) {
            onSuccess();
        }
    }
    void showImportProgress(std::int64_t done, std::int64_t total) override {
        ++progressUpdates;
        if (onImportProgress) {
            onImportProgress(done, total);
        }
    }
    void setPendingLocalChanges(std::int64_t count) override { pendingCounts.push_back(count); }
    void watcherUploading(bool active) override { uploading.push_back(active); }
    std::function<void(std::int64_t done, std::int64_t total)> onImportProgress;
    // Runs inside the upload that reports the success (a watcher's flush, before it settles).
    std::function<void()> onSuccess;
    std::vector<std::string> reauth;
    std::vector<std::pair<std::string, bool>> issues;
    std::vector<std::string> conflictNotices;  // kept until the user has seen them
    std::vector<std::int64_t> pendingCounts;   // each published count of waiting tables
    std::vector<bool> uploading;               // the watcher's upload began / ended
    int successes = 0;
    int progressUpdates = 0;
};

class SyncDevice {
  public:
    // `inFile`: the database lives in the device's folder, as the app's does (memory-mapped).
    SyncDevice(const standin::StandinBackend& server, const std::filesystem::path& folder,
               std::chrono::milliseconds stall = std::chrono::seconds(20), bool inFile = false);
    ~SyncDevice();

    SyncResult sync(SyncActivitySource source = SyncActivitySource::manual, bool full = false) {
        return wait(orchestrator->sync(password, source, full));
    }

    // Notes through raw SQL as the editor would write them: this device as writer, version + 1.
    std::string createNote(const std::string& body, std::optional<std::int64_t> folderId = {});
    void editNote(const std::string& syncId, const std::string& body,
                  std::optional<DateTime> at = std::nullopt);
    void deleteNote(const std::string& syncId, std::optional<DateTime> at = std::nullopt);
    std::optional<std::string> noteBody(const std::string& syncId);
    bool noteDeleted(const std::string& syncId);
    std::int64_t count(const std::string& sql, std::vector<db::SqlValue> args = {});
    std::string deviceId() { return wait(db::getDeviceId(*database)); }
    // A new password service and orchestrator over the same stores, as after an app restart:
    // only what was persisted survives (the watcher, started by few tests, keeps the old one).
    void restartEngine();
    // The orchestrator rebuilt around another export service (one that acts mid-pass, say).
    void replaceExporter(std::shared_ptr<SyncExportService> replacement);

    std::string password = "river stone lantern";
    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    std::shared_ptr<backend::BackendClient> client;
    std::shared_ptr<backend::SupabaseSyncService> gateway;
    std::shared_ptr<db::AppDatabase> database = std::make_shared<db::AppDatabase>(":memory:");
    std::unique_ptr<PreferencesStore> preferences;
    std::shared_ptr<services::EncryptionPasswordService> passwords;
    std::shared_ptr<SyncImportService> importer;
    std::shared_ptr<SyncExportService> exporter;
    std::shared_ptr<SyncIdService> syncIds;
    std::shared_ptr<TombstoneCleaner> tombstones;
    std::shared_ptr<RecordingIndicator> indicator = std::make_shared<RecordingIndicator>();
    std::shared_ptr<SyncOutboxService> outbox;
    std::shared_ptr<MediaFileStore> mediaStore;
    // A local file as the editor stores it; its path.
    std::string storeFile(const std::string& assetId, const std::string& extension,
                          const std::vector<std::uint8_t>& bytes) {
        db::MediaAsset asset;
        asset.assetId = assetId;
        asset.fileExtension = extension;
        return mediaStore->write(asset, bytes);
    }
    std::shared_ptr<MediaSyncService> media;
    std::shared_ptr<SyncWatcher> watcher;  // not started unless a test starts it
    SyncWatcherDependencies watchingDeps;  // what it was made with (a test makes its own)
    std::shared_ptr<AccountMismatchNotifier> mismatches =
        std::make_shared<AccountMismatchNotifier>();
    std::shared_ptr<LocalDataOwnerGuard> ownerGuard;
    // How often the orchestrator has run its hook before the lists read a pass.
    std::shared_ptr<int> beforeListsReadRuns = std::make_shared<int>(0);
    std::unique_ptr<SyncOrchestrator> orchestrator;

  private:
    SyncOrchestratorDependencies engine_;
};

class SyncEngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A device signed in to the test account (the first one signs up).
    std::unique_ptr<SyncDevice> addDevice(bool inFile = false);
    std::string lastSyncStatus(SyncDevice& device);

    std::unique_ptr<standin::StandinBackend> server = std::make_unique<standin::StandinBackend>();
    std::filesystem::path folder;
    int devices_ = 0;
    // The stall guard of devices made afterwards while the backend behaves (while it stalls
    // requests on purpose the guard gives up after 200 ms).
    std::chrono::milliseconds stallLimit = std::chrono::seconds(20);
    std::string email = "sync@example.com";
};

// Real waits in these tests stretch in sanitizer builds, which run several times slower.
inline constexpr int kSlowdown =
#if defined(__SANITIZE_ADDRESS__)
    5;
#else
    1;
#endif

inline bool isSuccess(const SyncResult& result) {
    return std::holds_alternative<SyncSuccess>(result);
}
std::string describe(const SyncResult& result);

}  // namespace kestrova::cloud_sync::testing
