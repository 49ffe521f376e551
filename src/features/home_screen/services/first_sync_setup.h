// The first-sync setup a signed-in user goes through on the home screen: accept the current
// terms, have an encryption password with its key, and answer the one-time "Sync your data?"
// offer. It holds the root prompt slot while it runs (retrying every 500 ms while another prompt
// has it) and leaves a hold in the first-sync state when it stops before the first download.
//
// Everything outside (the account, the legal service, the password store and dialogs, settings,
// the sync runner, toasts, timers) is a port, so the sequence runs and is tested headless.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/async_mutex.h"
#include "core/async/task.h"
#include "core/state/providers.h"
#include "features/home_screen/logic/first_sync_state.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"

namespace kestrova::home {

using notes::FirstSyncNotifier;
using notes::firstSyncStateProvider;

struct FirstSyncPorts {
    std::function<std::optional<std::string>()> signedInUserId;
    std::function<bool()> tryAcquireSlot;
    std::function<void()> releaseSlot;
    std::function<void()> resetTrigger;
    std::function<void()> raiseTrigger;
    // The legal status: true when acceptance is required; none when it could not be read.
    std::function<Task<std::optional<bool>>()> loadLegalRequiresAcceptance;
    std::function<Task<bool>()> promptLegalAcceptance;
    // Before the terms are shown: false when the documents the status asks for were already put
    // to this user in this run (they are not asked again; the setup stops at the terms), else
    // true, and they count as asked from now on. Unset: always asked.
    std::function<bool()> claimLegalPrompt;
    // The app's one turn to put the password question (a sync the user started may be asking
    // already): held while the setup reads the store, asks, saves and derives. Unset: no wait.
    std::function<Task<AsyncMutex::Lock>()> passwordTurn;
    std::function<Task<bool>()> hasPassword;
    std::function<Task<bool>()> cloudHasSyncedData;  // throws when the check fails
    // What the sync pass last said, when it gave up on the stored password (another device
    // changed it): the dialog asks in those words. Unset or none: the usual question.
    std::function<std::optional<std::string>()> passwordIssue;
    // The password dialog: in create mode it asks twice and gives a password only when both
    // entries match; none when dismissed.
    std::function<Task<std::optional<std::string>>(bool create, std::string message)> askPassword;
    std::function<Task<void>(std::string password)> savePassword;
    std::function<Task<void>()> forgetPassword;
    std::function<Task<bool>(std::string password)> deriveKey;
    std::function<Task<bool>(std::string userId)> hasSeenSyncPrompt;
    std::function<Task<void>(std::string userId)> markSyncPromptSeen;
    std::function<bool()> syncRunActive;
    std::function<Task<bool>()> askSyncNow;  // "Sync your data?": true for "Sync now"
    std::function<Task<void>()> runManualSync;
    std::function<void(std::string message, bool isError)> toast;
    std::function<Task<void>(std::chrono::milliseconds)> wait;
    std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule;
    std::function<void(std::string reason)> report;
};

inline constexpr std::chrono::milliseconds kSyncSetupRetry{500};
inline constexpr std::chrono::milliseconds kLegalRetry{350};

class FirstSyncSetup : public std::enable_shared_from_this<FirstSyncSetup> {
  public:
    FirstSyncSetup(FirstSyncPorts ports, FirstSyncNotifier& state)
        : ports_(std::move(ports)), state_(state) {}

    // The setup sequence; see the file comment.
    Task<void> maybeStart(bool announceLegalStatusFailure = true);
    // After a sign-in without a stored password: starts the setup once per user.
    Task<void> checkPasswordAfterSignIn(std::string userId);
    void signedOut() { lastPasswordCheckUserId_.reset(); }
    // The home screen is going: nothing more is shown or scheduled.
    void dispose() { disposed_ = true; }

    bool inProgress() const { return inProgress_; }
    // Told when a run that held the slot has ended (with its `announceLegalStatusFailure`).
    std::function<void(bool announce)> finished;

  private:
    Task<bool> ensureLegalAcceptance(bool announce);
    Task<bool> ensureEncryptionPassword();
    Task<void> offerFirstSync(std::string userId);
    void reason(const char* code) {
        if (ports_.report) {
            ports_.report(code);
        }
    }

    FirstSyncPorts ports_;
    FirstSyncNotifier& state_;
    bool inProgress_ = false;
    bool disposed_ = false;
    bool passwordPromptVisible_ = false;
    bool syncPromptVisible_ = false;
    std::optional<std::string> lastPasswordCheckUserId_;
};

}  // namespace kestrova::home
