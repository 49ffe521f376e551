#include "utils/sync_file_size_limits.h"

namespace kestrova::utils {

SyncFileSizeDecision syncFileSizeDecision(std::int64_t bytes, bool cloudSyncOn) {
    // The limit is the sync plan's: a file that never leaves this computer is not refused.
    if (!cloudSyncOn) {
        return SyncFileSizeDecision::accept;
    }
    if (bytes >= 0 && bytes < kSyncFileSizeLimitBytes) {
        return SyncFileSizeDecision::accept;
    }
    return SyncFileSizeDecision::warnThenRefuse;
}

}  // namespace kestrova::utils
