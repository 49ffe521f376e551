/*
 * Turns sync and account state into the words the settings rows show. The functions keep no state:
 * the result depends on the arguments alone, and accountStatusFor picks the value that
 * accountStatusText then words.
 */
#include "features/settings_screen/ui/shell/settings_host.h"

#include "features/cloud_sync/engine/sync_state_notifiers.h"

namespace kestrova::settings {

std::string syncNowSubtitle(bool running, const cloud_sync::SyncIndicatorState& indicator) {
    if (!running) {
        return "Run a full cloud sync";
    }
    if (indicator.sweepPhase == cloud_sync::SyncSweepPhase::downloading) {
        return "Downloading " + std::to_string(indicator.sweepRows) + " items";
    }
    if (indicator.sweepPhase == cloud_sync::SyncSweepPhase::importing) {
        // With 12 rows of a total of 40 this reads "Applying 12 of 40". A total that is absent or
        // 0 falls through to the text without numbers.
        if (indicator.sweepTotalRows && *indicator.sweepTotalRows != 0) {
            return "Applying " + std::to_string(indicator.sweepRows) + " of " +
                   std::to_string(*indicator.sweepTotalRows);
        }
        return "Applying changes";
    }
    return "Syncing\u2026";
}

std::string accountStatusText(AccountStatus status) {
    switch (status) {
        case AccountStatus::actionRequired:
            return "Action required";
        case AccountStatus::signedIn:
            return "Signed in";
        case AccountStatus::offline:
            return "Offline";
        // Leaves the switch for the shared return below, which also ends the function for a value
        // outside the enum.
        case AccountStatus::disabled:
            break;
    }
    return "Disabled";
}

AccountStatus accountStatusFor(bool legalAcceptanceRequired, bool signedIn,
                               std::optional<bool> cloudSyncEnabled) {
    if (legalAcceptanceRequired) {
        return AccountStatus::actionRequired;
    }
    if (signedIn) {
        return AccountStatus::signedIn;
    }
    // Only an explicit false gives disabled.
    if (cloudSyncEnabled.value_or(true)) {
        return AccountStatus::offline;
    }
    return AccountStatus::disabled;
}

}  // namespace kestrova::settings
