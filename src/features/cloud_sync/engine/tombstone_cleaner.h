// TombstoneCleaner: removes deleted notes, folders, chats and messages once every device has had
// time to receive the deletion: locally after 30 days, on the backend after 180. A local
// tombstone goes only once it has reached the cloud (written before the last completed upload
// and not waiting to be sent), so a deletion made offline can never be purged unsent and the
// note come back from another device.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class SupabaseSyncService;
}

namespace kestrova::cloud_sync {

inline constexpr std::int64_t kLocalTombstoneAgeSeconds = 2'592'000;     // 30 days
inline constexpr std::int64_t kBackendTombstoneAgeSeconds = 15'552'000;  // 180 days

struct TombstoneCleanupResult {
    std::int64_t localDeleted = 0;
    std::int64_t backendDeleted = 0;
};

class TombstoneCleaner {
  public:
    using Clock = std::function<DateTime()>;
    TombstoneCleaner(std::shared_ptr<db::AppDatabase> database,
                     backend::SupabaseSyncService* gateway, Clock clock = {});

    // `uploadedThrough`: the stored upload cursor (none: nothing of this device has reached the
    // cloud yet); `localDeviceId`: tombstones another device wrote came from the cloud;
    // `unsentKeys`: row keys still waiting to be uploaded. A failed local delete escapes; an
    // expired session on the backend step escapes as SessionExpiredException.
    Task<TombstoneCleanupResult> cleanUp(std::optional<DateTime> uploadedThrough,
                                         std::string localDeviceId,
                                         std::set<std::string> unsentKeys = {});
    // The two steps of cleanUp on their own: a pass purges the local tombstones before the lists
    // read what it wrote, and the backend's (a request, with nothing of the lists in it) after.
    // Each answers how many rows it removed.
    Task<std::int64_t> cleanUpLocal(std::optional<DateTime> uploadedThrough,
                                    std::string localDeviceId, std::set<std::string> unsentKeys);
    Task<std::int64_t> cleanUpBackend();

  private:
    std::shared_ptr<db::AppDatabase> database_;
    backend::SupabaseSyncService* gateway_;
    Clock clock_;
};

}  // namespace kestrova::cloud_sync
