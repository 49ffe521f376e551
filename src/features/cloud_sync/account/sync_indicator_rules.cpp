/*
 * Derives the cloud icon's look, the settings card's texts and the data hub's line from the
 * account and the indicator state. The functions keep no state of their own; the hub line builds
 * on the card texts and on offersSyncNow. Both the icon and the card are decided by the first
 * condition that matches, so the order of the checks is their priority. An issue message equal to
 * the conflict notice counts as a kept notice, not as a failed sync.
 */
#include "features/cloud_sync/account/sync_indicator_rules.h"

namespace kestrova::cloud_account {

using cloud_sync::CloudSyncLegalGate;

CloudIconLook cloudIconLook(const CloudAccountState& account,
                            const cloud_sync::SyncIndicatorState& indicator, bool busy) {
    CloudIconLook look;
    look.route = account.signedIn() ? "data-management" : "cloud-auth";
    // Comes before the sign-in check, so an expired session is reported even when the account
    // already reads as signed out.
    if (indicator.requiresReauth) {
        return {CloudIconState::reauth, "dialog-password-symbolic",
                indicator.issueMessage.value_or("Session expired. Please sign in again."),
                "cloud-auth"};
    }
    if (!account.signedIn()) {
        look.state = CloudIconState::signedOut;
        look.iconName = "weather-overcast-symbolic";
        look.tooltip = "Sync is off";
        return look;
    }
    // An empty setting does not equal false, so a choice not known yet falls through instead of
    // showing sync as off. The card's value_or(true) treats it alike.
    if (account.cloudSyncEnabled == false) {
        look.state = CloudIconState::disabled;
        look.iconName = "network-offline-symbolic";
        look.tooltip = "Sync is off.";
        return look;
    }
    // A running pass wins over the wait: with busy set, the icon goes on to the syncing look
    // though the flag is still up.
    if (indicator.waitingForUser && !busy) {
        look.state = CloudIconState::paused;
        look.iconName = "media-playback-pause-symbolic";
        look.tooltip = kWaitingForUserText;
        look.route = kSyncNowRoute;
        return look;
    }
    if (busy) {
        look.state = CloudIconState::syncing;
        look.iconName = "emblem-synchronizing-symbolic";
        look.tooltip = "Syncing\u2026";
        return look;
    }
    if (indicator.issueMessage) {
        look.state = CloudIconState::issue;
        look.iconName = "dialog-warning-symbolic";
        look.tooltip = *indicator.issueMessage;
        // The issue's words promise a retry on a click: the click runs one (a kept conflict
        // notice is shown and marked seen instead).
        look.route = indicator.issueMessage == indicator.conflictNotice ? kConflictNoticeRoute
                                                                        : kSyncNowRoute;
        return look;
    }
    // Reached only without an issue message: a notice on its own still gets the warning look.
    if (indicator.conflictNotice) {
        look.state = CloudIconState::issue;
        look.iconName = "dialog-warning-symbolic";
        look.tooltip = *indicator.conflictNotice;
        look.route = kConflictNoticeRoute;
        return look;
    }
    // Signed in and not switched off, yet not allowed to sync; the legal gate decides between the
    // two tooltips.
    if (!account.cloudSyncAllowed()) {
        look.state = CloudIconState::paused;
        look.iconName = "media-playback-pause-symbolic";
        look.tooltip = account.legalGate() == CloudSyncLegalGate::acceptanceRequired
                           ? "Accept the terms to turn on sync."
                           : "Signed in, but sync is paused.";
        return look;
    }
    if (indicator.pendingLocalChanges > 0) {
        // Not synced yet: a check mark would claim these changes are in the cloud.
        look.state = CloudIconState::pending;
        look.iconName = "network-transmit-symbolic";
        look.tooltip = kChangesWaitingText;
        look.route = kSyncNowRoute;
        return look;
    }
    look.tooltip = "Your notes are syncing.";
    if (!indicator.lastSuccessAt) {
        // The plain cloud: a check mark before any pass went through would claim notes are in
        // the cloud that never reached it.
        look.state = CloudIconState::notSyncedYet;
        look.iconName = "weather-overcast-symbolic";
        return look;
    }
    look.state = CloudIconState::synced;
    look.iconName = "emblem-ok-symbolic";
    return look;
}

CloudSyncCardTexts cloudSyncCardTexts(const CloudAccountState& account,
                                      const cloud_sync::SyncIndicatorState& indicator) {
    const bool enabled = account.cloudSyncEnabled.value_or(true);
    const CloudSyncLegalGate gate = account.legalGate();
    const bool checking = gate == CloudSyncLegalGate::checking;
    const bool required = gate == CloudSyncLegalGate::acceptanceRequired;
    const bool unverifiable = gate == CloudSyncLegalGate::unavailable;
    CloudSyncCardTexts texts;
    // Here the legal gate comes first, unlike in the icon: a signed-out account whose terms are
    // still being checked reads "Checking", not "Offline".
    if (checking) {
        texts.pill = "Checking";
    } else if (required || unverifiable) {
        texts.pill = "Action required";
    } else if (!enabled) {
        texts.pill = "Disabled";
    } else if (!account.signedIn()) {
        texts.pill = "Offline";
    } else if (!account.cloudSyncAllowed() || indicator.waitingForUser) {
        texts.pill = "Paused";
    } else if (indicator.issueMessage && indicator.issueMessage != indicator.conflictNotice) {
        texts.pill = "Not synced";
    } else {
        // A mere conflict notice or waiting uploads keep this pill, and the status line tells of
        // them: three pending changes give "Connected" with the waiting text.
        texts.pill = "Connected";
    }
    if (checking) {
        texts.status = "Checking account...";
    } else if (unverifiable) {
        texts.status = "Could not verify legal terms. Sync stays paused.";
    } else if (required) {
        texts.status = "Accept the terms to turn on sync.";
    } else if (!enabled) {
        texts.status = "Sync is off.";
    } else if (!account.signedIn()) {
        texts.status = "Sign in to back up your notes.";
    } else if (!account.cloudSyncAllowed()) {
        texts.status = "Signed in, but sync is paused.";
    } else if (indicator.waitingForUser) {
        texts.status = kWaitingForUserCardText;
    } else if (indicator.issueMessage) {
        // Connected it is not: the last try failed, and what is queued waits.
        texts.status = *indicator.issueMessage;
    } else if (indicator.conflictNotice) {
        texts.status = *indicator.conflictNotice;
    } else if (indicator.pendingLocalChanges > 0) {
        texts.status = kChangesWaitingText;
    } else {
        texts.status = "Your notes are syncing.";
    }
    return texts;
}

SyncStatusLine dataHubSyncLine(const CloudAccountState& account,
                               const cloud_sync::SyncIndicatorState& indicator) {
    const bool unverified = account.legalGate() == CloudSyncLegalGate::unavailable;
    // Unverified terms count as syncing here, provided the user is signed in and has not switched
    // sync off.
    const bool syncing = account.signedIn() && account.cloudSyncEnabled.value_or(true) &&
                         (account.cloudSyncAllowed() || unverified);
    const bool failed =
        indicator.issueMessage && indicator.issueMessage != indicator.conflictNotice;
    // With the terms unavailable and a failed try, the card would say they could not be verified;
    // this returns the issue's words instead, with the offer set.
    if (syncing && failed && !indicator.waitingForUser) {
        return {*indicator.issueMessage, true};
    }
    // Without such a failure the card's words stand. Unverified terms still bring the offer, which
    // offersSyncNow alone may refuse because it asks for cloudSyncAllowed().
    return {cloudSyncCardTexts(account, indicator).status,
            offersSyncNow(account, indicator) || (syncing && unverified)};
}

bool offersSyncNow(const CloudAccountState& account,
                   const cloud_sync::SyncIndicatorState& indicator) {
    // Permission comes first: even a sync that waits for the user is not offered while the account
    // may not sync.
    return account.cloudSyncAllowed() &&
           (indicator.waitingForUser ||
            (indicator.issueMessage && indicator.issueMessage != indicator.conflictNotice));
}

}  // namespace kestrova::cloud_account
