#include "db/tables/rivers.h"

#include <utility>

#include "db/tables/detail/ensure_sync_id.h"
#include "db/tables/detail/free_table.h"

namespace kestrova::db {

std::string ensureRiverSyncIdOnWorker(Session& session, std::int64_t riverId,
                                      const std::string& newSyncId, const DateTime& now,
                                      const std::string& deviceId) {
    return detail::ensureSyncIdOnWorker(session, detail::freeTable<RiversTable>(), riverId,
                                        newSyncId, now, deviceId);
}

Task<std::string> ensureRiverSyncId(Database& db, DeviceIdSource deviceId, UuidSource newUuid,
                                    std::int64_t riverId) {
    return detail::ensureSyncId(db, detail::freeTable<RiversTable>(), std::move(deviceId),
                                std::move(newUuid), riverId);
}

}  // namespace kestrova::db
