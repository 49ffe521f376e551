/*
 * Returns a default result (resolvedCount 0) without looking at the row keys, the database or the
 * flag.
 */
#include "features/cloud_sync/services/sync_conflict_resolution_service.h"

namespace kestrova::cloud_sync {

Task<SyncConflictResolutionResult> SyncConflictResolutionService::resolve(
    std::vector<std::string>) {
    const SyncConflictResolutionResult none;
    co_return none;
}

}  // namespace kestrova::cloud_sync
