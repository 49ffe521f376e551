// The sync engine alone over one device's database and gateway, composed as the sync benchmarks
// measure it: the importer with its database-only editor port, the exporter, tombstones and sync
// ids. Shared so the benchmarks that compare against the bare engine compose the same one.
#pragma once

#include <memory>

#include "db/app_database.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "features/cloud_sync/engine/tombstone_cleaner.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "features/cloud_sync/services/sync_import_decryptor.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova::cloud_sync::bench {

inline std::unique_ptr<SyncOrchestrator> bareOrchestrator(
    const std::shared_ptr<db::AppDatabase>& database,
    const std::shared_ptr<backend::SupabaseSyncService>& gateway,
    std::shared_ptr<services::EncryptionPasswordService> passwords, PreferencesStore* prefs) {
    auto deviceId = [database] { return db::getDeviceId(*database); };
    SyncImportDependencies imports;
    imports.database = database;
    imports.decrypt = syncImportDecryptor();
    imports.deviceId = deviceId;
    SyncOrchestratorDependencies deps;
    deps.database = database;
    deps.gateway = gateway;
    deps.importer = std::make_shared<SyncImportService>(imports);
    deps.exporter = std::make_shared<SyncExportService>(database);
    deps.passwords = std::move(passwords);
    deps.tombstones = std::make_shared<TombstoneCleaner>(database, gateway.get());
    deps.syncIds = std::make_shared<SyncIdService>(database, deviceId);
    deps.preferences = [prefs] { return prefs; };
    return std::make_unique<SyncOrchestrator>(deps);
}

}  // namespace kestrova::cloud_sync::bench
