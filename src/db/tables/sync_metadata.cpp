#include "db/tables/sync_metadata.h"

#include "db/app_database.h"
#include "db/query/session.h"

namespace kestrova::db {

std::string newDeviceId() {
    return "device-" + AppDatabase::generateUuid();
}

std::size_t keptSyncMetadataIndex(const std::vector<SyncMetadataData>& rowsById) {
    for (std::size_t i = 0; i < rowsById.size(); ++i) {
        if (rowsById[i].lastSyncAt || rowsById[i].lastUploadAt) {
            return i;
        }
    }
    return 0;
}

SyncMetadataData ensureSyncMetadata(Session& session, const AppDatabase& db) {
    const SyncMetadataTable& table = db.syncMetadata();
    return session.transaction([&](Session& s) {
        std::vector<SyncMetadataData> rows = s.select(table, {.orderBy = {table.id.asc()}});
        if (rows.size() == 1) {
            return std::move(rows.front());
        }
        if (!rows.empty()) {
            SyncMetadataData kept = std::move(rows[keptSyncMetadataIndex(rows)]);
            s.deleteWhere(table, table.id.notEquals(kept.id));
            return kept;
        }
        const std::int64_t id = s.insert(
            table, SyncMetadataCompanion::insert(newDeviceId(), {.lastSyncStatus = "never"}));
        return s.selectSingle(table, {.where = table.id.equals(id)});
    });
}

std::string deviceId(Session& session, const AppDatabase& db) {
    // The one row's id read alone: every note save asks twice (the row and its activity), and
    // the savepoint and whole row of the repair below were most of its cost.
    const std::vector<ResultRow> rows = session.select(
        "SELECT device_id FROM " + std::string(db.syncMetadata().sqlName()) + " LIMIT 2", {});
    if (rows.size() == 1) {
        return rows.front().read<std::string>("device_id");
    }
    return ensureSyncMetadata(session, db).deviceId;
}

Task<SyncMetadataData> ensureSyncMetadata(AppDatabase& db) {
    return db.run([&db](Session& s) { return ensureSyncMetadata(s, db); });
}

Task<std::string> getDeviceId(AppDatabase& db) {
    return db.run([&db](Session& s) { return deviceId(s, db); });
}

std::optional<DateTime> utcDateTimeOrNull(const std::optional<DateTime>& time) {
    if (!time) {
        return std::nullopt;
    }
    return time->toUtc();
}

}  // namespace kestrova::db
