// The bookkeeping of a local write to a synced row: the time, the new version and this device
// as the last writer. The version is raised by the UPDATE statement itself ("version" + 1), so
// a write that races another one between its read and its update still counts both.
#pragma once

#include <string>

#include "core/time/date_time.h"
#include "db/query/expression.h"

namespace kestrova::db {

struct WriteStamp {
    DateTime now;          // taken once per member call, in UTC
    std::string deviceId;  // AppDatabase's device id, read afresh per member call
};

// `columns` plus updated_at = now, version = version + 1 and last_writer_device_id.
ColumnMap withUpdateBookkeeping(ColumnMap columns, const WriteStamp& stamp);

}  // namespace kestrova::db
