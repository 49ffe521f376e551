// Helpers of the folders table (`rivers`): giving a folder a sync id on demand.
#pragma once

#include <cstdint>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/rivers.h"
#include "db/query/database.h"
#include "db/query/session.h"
#include "db/tables/device_id_source.h"

namespace kestrova::db {

// Worker side: the folder's sync id when it has a non-empty one; otherwise writes `newSyncId`
// with `updated_at` = now, `version` + 1 and the device as last writer, and returns it. Throws
// RowCountError when no folder has the id (nothing is written).
std::string ensureRiverSyncIdOnWorker(Session& session, std::int64_t riverId,
                                      const std::string& newSyncId, const DateTime& now,
                                      const std::string& deviceId);

// The folder's sync id, given one first when it has none; the device id is read only then.
Task<std::string> ensureRiverSyncId(Database& db, DeviceIdSource deviceId, UuidSource newUuid,
                                    std::int64_t riverId);

}  // namespace kestrova::db
