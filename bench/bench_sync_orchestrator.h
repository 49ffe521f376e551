// What the sync benchmarks share: a device's library written in one transaction, and the sync
// engine alone over one device's database and gateway (the importer with its database-only editor
// port, the exporter, tombstones and sync ids), so the benchmarks that compare against the bare
// engine compose the same one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "core/time/date_time.h"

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

// `count` notes with the given bodies, version 1, written by this device, not yet synced.
inline void insertLibrary(db::AppDatabase& database, int count,
                          const std::function<std::string(int)>& body) {
    const std::string device = runUntilComplete(db::getDeviceId(database));
    runUntilComplete(database.run([&](db::Session& s) {
        s.transaction([&](db::Session& t) {
            const std::int64_t now = DateTime::nowUtc().epochMillis() / 1000;
            for (int i = 0; i < count; ++i) {
                const std::string text = body(i);
                t.runInsert(
                    "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, "
                    "version, last_writer_device_id) VALUES (?, ?, ?, ?, ?, 1, ?)",
                    {text, text, "note-" + std::to_string(i), now, now, device});
            }
        });
    }));
}

inline std::unique_ptr<SyncOrchestrator> bareOrchestrator(
    const std::shared_ptr<db::AppDatabase>& database,
    const std::shared_ptr<backend::SupabaseSyncService>& gateway,
    std::shared_ptr<services::EncryptionPasswordService> passwords, PreferencesStore* prefs) {
    auto deviceId = [database] { return db::getDeviceId(*database); };
    SyncImportDependencies imports;
    imports.database = database;
    imports.decrypt = syncImportDecryptor();
    imports.deviceId = deviceId;
    imports.deviceIdInJob = [database](db::Session& session) {
        return db::deviceId(session, *database);
    };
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
