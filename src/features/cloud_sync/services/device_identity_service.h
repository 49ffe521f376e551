// This device's id for a database ("device-" and a version-4 UUID, kept in the sync_metadata
// row). Every synced row records its last writer with it, and the sync engine compares it with
// its own to recognise its own writes coming back. The lookup runs once per database instance
// and is shared by all callers; a failed lookup is not kept, so the next call reads again.
#pragma once

#include <memory>
#include <string>

#include "core/async/task.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

class DeviceIdentityService {
  public:
    // Main thread. Callers that arrive while the lookup runs share it. An entry lives no longer
    // than its database: a new instance (also one reopened on the same file) is read again.
    static Task<std::string> currentDeviceId(std::shared_ptr<db::AppDatabase> database);

    // The uncached read (creates the metadata row with a new id when there is none).
    static Task<std::string> deviceIdFor(std::shared_ptr<db::AppDatabase> database);
};

}  // namespace kestrova::cloud_sync
