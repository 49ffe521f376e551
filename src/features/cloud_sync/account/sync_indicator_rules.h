// What the cloud icon shows, from the account and the sync state: its look, its tooltip and
// where a click leads.
#pragma once

#include <string>

#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"

namespace kestrova::cloud_account {

inline constexpr const char* kSyncNowRoute = "sync-now";
// A click shows the kept conflict notice once more and marks it seen.
inline constexpr const char* kConflictNoticeRoute = "conflict-notice";

// `notSyncedYet`: sync is on but no pass has gone through in this run, so nothing may be shown
// as in the cloud yet (a first computer at the offer to sync, a start before its first pass).
enum class CloudIconState {
    signedOut,
    syncing,
    issue,
    reauth,
    paused,
    disabled,
    pending,
    notSyncedYet,
    synced
};

struct CloudIconLook {
    CloudIconState state = CloudIconState::signedOut;
    std::string iconName;
    std::string tooltip;
    // The named route a click opens, or kSyncNowRoute: a click runs "Sync now".
    std::string route;
};

CloudIconLook cloudIconLook(const CloudAccountState& account,
                            const cloud_sync::SyncIndicatorState& indicator, bool busy);

// The card's status pill and line (the account card of the settings).
struct CloudSyncCardTexts {
    std::string pill;
    std::string status;
};
CloudSyncCardTexts cloudSyncCardTexts(const CloudAccountState& account,
                                      const cloud_sync::SyncIndicatorState& indicator = {});
// Whether the status asks for a "Sync now" beside it: sync waits for the user, or the last try
// failed (a kept conflict notice asks nothing of the user).
bool offersSyncNow(const CloudAccountState& account,
                   const cloud_sync::SyncIndicatorState& indicator);

// The data hub's sync line: the card's status, except that a failed try is told in the cloud
// icon's words even while the terms could not be checked (an unreachable server fails both),
// and "Sync now" is offered then too, since a manual sync checks the terms again first.
struct SyncStatusLine {
    std::string text;
    bool offersSyncNow = false;
};
SyncStatusLine dataHubSyncLine(const CloudAccountState& account,
                               const cloud_sync::SyncIndicatorState& indicator);

// Changes made here that the watcher has not uploaded yet (and no failure to tell).
inline constexpr const char* kChangesWaitingText =
    "Changes on this computer are waiting to upload.";

// What the icon and the card say while the first download waits for the user.
inline constexpr const char* kWaitingForUserText =
    "Sync is waiting for you. Click the cloud icon to start syncing.";
inline constexpr const char* kWaitingForUserCardText =
    "Sync is waiting for you. Click \u201cSync now\u201d to start syncing.";

}  // namespace kestrova::cloud_account
