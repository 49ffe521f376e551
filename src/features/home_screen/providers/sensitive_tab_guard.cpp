/*
 * Works out, from values handed in and without state of its own, which open notes and which
 * selected folder count as hidden, and what the first-sync card shows.
 */
#include "features/home_screen/providers/sensitive_tab_guard.h"

#include <algorithm>

#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::notes {

std::string hiddenOpenNoteIdsSql(std::size_t count) {
    // A count of 3 gives "IN (?, ?, ?)", so the caller must bind exactly `count` ids.
    std::string sql = "SELECT id FROM thoughts WHERE id IN (";
    for (std::size_t i = 0; i < count; ++i) {
        sql += i ? ", ?" : "?";
    }
    return sql + ") AND (is_sensitive = 1 OR (river_id IS NOT NULL AND river_id IN " +
           sensitive::sensitiveRiverScopeSql() + "))";
}

std::optional<std::int64_t> hiddenSelectedRiverId(
    const sensitive::SensitiveAccess& access, std::optional<std::int64_t> selectedRiverId,
    const std::optional<std::set<std::int64_t>>& sensitiveRiverIds) {
    if (!access.isHidden() || !selectedRiverId || !sensitiveRiverIds ||
        !sensitiveRiverIds->contains(*selectedRiverId)) {
        return std::nullopt;
    }
    return selectedRiverId;
}

bool isDownloadingNotes(bool signedIn, const Loadable<bool>& cloudSyncEnabled,
                        const Loadable<bool>& hasCompletedInitialSync) {
    // Only a known false stops here: an empty optional does not equal false, so a setting that is
    // still loading or has failed goes on to the sync check.
    if (!signedIn || cloudSyncEnabled.value == false) {
        return false;
    }
    if (hasCompletedInitialSync.loading()) {
        return true;
    }
    // A failed lookup has no value and so ends as not downloading.
    return hasCompletedInitialSync.value ? !*hasCompletedInitialSync.value : false;
}

FirstSyncState firstSyncStateAfterCardRun(bool passRan, const Loadable<bool>& hasPassword) {
    if (passRan) {
        return {};
    }
    const bool stored = hasPassword.failed || hasPassword.value.value_or(false);
    return {stored ? FirstSyncHold::paused : FirstSyncHold::needsPassword};
}

}  // namespace kestrova::notes
