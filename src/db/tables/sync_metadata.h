// Device identity and the single sync bookkeeping row. `sync_metadata` must hold exactly one
// row per database: ensureSyncMetadata creates it ("device-" + a version-4 UUID, status
// "never") or reduces duplicates to the one that has synced, and getDeviceId reads this
// device's id from it afresh on every call (nothing is cached, so a deleted row yields a new
// identity on the next call).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/sync_metadata.h"

namespace kestrova::db {

class AppDatabase;
class Session;

// "device-" followed by a new random version-4 UUID in lower-case hyphenated form.
std::string newDeviceId();

// Which of several rows (ordered by id ascending, not empty) the bookkeeping keeps: the first
// whose download or upload cursor is set, else the first.
std::size_t keptSyncMetadataIndex(const std::vector<SyncMetadataData>& rowsById);

// The single row, created or repaired, inside one transaction (a savepoint when the session is
// already in one). For members that run their own transaction on the worker.
SyncMetadataData ensureSyncMetadata(Session& session, const AppDatabase& db);
std::string deviceId(Session& session, const AppDatabase& db);

// The same on the database's worker. `db` must outlive the task. Failures propagate unchanged.
Task<SyncMetadataData> ensureSyncMetadata(AppDatabase& db);
Task<std::string> getDeviceId(AppDatabase& db);

// The same instant in UTC (a UTC time comes back as it is); nullopt for nullopt.
std::optional<DateTime> utcDateTimeOrNull(const std::optional<DateTime>& time);

}  // namespace kestrova::db
