// Giving one synced row a sync id on demand, shared by the notes and folders tables: return the
// stored id when it is present and not empty, else write a new one with the write bookkeeping.
// The check and the write share a transaction, so two callers never hand out different ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/query/database.h"
#include "db/query/session.h"
#include "db/tables/device_id_source.h"

namespace kestrova::db::detail {

template <typename Row>
std::optional<std::string> usableSyncId(const Row& row) {
    if (row.syncId && !row.syncId->empty()) {
        return row.syncId;
    }
    return std::nullopt;
}

// Throws RowCountError when no row has the id; then nothing is written.
template <typename Table>
std::string ensureSyncIdOnWorker(Session& session, const Table& table, std::int64_t id,
                                 const std::string& newSyncId, const DateTime& now,
                                 const std::string& deviceId) {
    return session.transaction([&](Session& s) {
        const auto row = s.selectSingle(table, {.where = table.id.equals(id)});
        if (auto existing = usableSyncId(row)) {
            return *existing;
        }
        ColumnMap changes;
        changes.add("updated_at", toSqlValue(now));
        changes.add("sync_id", newSyncId);
        changes.addExpression("version", sqlExpression("\"version\" + 1"));
        changes.add("last_writer_device_id", deviceId);
        s.update(table, changes, table.id.equals(id));
        return newSyncId;
    });
}

// The device id is read only when a write is needed.
template <typename Table>
Task<std::string> ensureSyncId(Database& db, const Table& table, DeviceIdSource deviceId,
                               UuidSource newUuid, std::int64_t id) {
    const auto row = co_await db.run(
        [&table, id](Session& s) { return s.selectSingle(table, {.where = table.id.equals(id)}); });
    if (auto existing = usableSyncId(row)) {
        co_return *existing;
    }
    const std::string device = co_await deviceId();
    // Named, not a temporary inside co_await: g++ 12 destroys such a temporary twice.
    auto write = [&table, id, syncId = newUuid(), now = DateTime::now(), device](Session& s) {
        return ensureSyncIdOnWorker(s, table, id, syncId, now, device);
    };
    co_return co_await db.run(std::move(write));
}

}  // namespace kestrova::db::detail
