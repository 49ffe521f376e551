// CloudDataResetService: clears the user's cloud copy (keeping the account and the salt) so the
// next pass uploads the whole library again, and re-keys it under a new encryption password. A
// full sync runs first, so rows that exist only in the cloud reach this device before the cloud
// copy goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/async/task.h"
#include "features/cloud_sync/engine/sync_quota_block.h"
#include "features/cloud_sync/models/sync_result.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class SupabaseSyncService;
}
namespace kestrova::services {
class EncryptionPasswordService;
}

namespace kestrova::cloud_sync {

class SyncOrchestrator;
class SyncOutboxService;

struct CloudDataResetDependencies {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backend::SupabaseSyncService> gateway;
    SyncOrchestrator* orchestrator = nullptr;
    std::shared_ptr<SyncOutboxService> outbox;
    std::shared_ptr<services::EncryptionPasswordService> passwords;
    SyncQuotaBlock::StoreOpener preferences;
};

class CloudDataResetService {
  public:
    explicit CloudDataResetService(CloudDataResetDependencies dependencies);

    // A full sync with `password` first; when it fails nothing is cleared and its result is
    // thrown as SyncDownloadException. Then the local reset and the cloud rows.
    Task<void> clearCloudData(std::string password);
    // The same full sync, then everything under a new salt and password.
    Task<void> rekey(std::string currentPassword, std::string newPassword);
    Task<std::int64_t> countCloudOnlyFiles();
    // Empties the outbox, clears the quota blocks and asks for a whole-library upload.
    Task<void> resetLocalSyncState();
    Task<void> clearCloudRows();
    Task<void> replaceSalt(std::string saltBase64);

  private:
    Task<void> syncEverythingFirst(std::string password);

    CloudDataResetDependencies deps_;
    SyncQuotaBlock quota_;
};

}  // namespace kestrova::cloud_sync
