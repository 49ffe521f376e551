#include "features/home_screen/services/first_sync_setup.h"

#include "core/log/debug_log.h"

namespace kestrova::home {

namespace {

// A retry runs from a timer, after whoever asked for the setup may have let it go (the home
// screen went and disposed of it): the task holds the setup until its sequence has ended, so the
// sequence's waits resume on a live object and see that it was disposed.
Task<void> runRetry(std::shared_ptr<FirstSyncSetup> setup, bool announce) {
    auto running = setup->maybeStart(announce);
    co_await std::move(running);
}

}  // namespace

Task<void> FirstSyncSetup::maybeStart(bool announce) {
    if (disposed_) {
        co_return;
    }
    const std::optional<std::string> user = ports_.signedInUserId();
    if (!user) {
        reason("no_user");
        co_return;
    }
    if (inProgress_ || passwordPromptVisible_ || syncPromptVisible_) {
        reason("setup_or_prompt_already_visible");
        co_return;
    }
    if (!ports_.tryAcquireSlot()) {
        reason("another_root_prompt_is_active");
        std::weak_ptr<FirstSyncSetup> self = weak_from_this();
        ports_.schedule(kSyncSetupRetry, [self, announce] {
            if (auto setup = self.lock(); setup && !setup->disposed_) {
                spawn(runRetry(setup, announce), "first sync setup retry");
            }
        });
        co_return;
    }
    inProgress_ = true;
    ports_.resetTrigger();
    try {
        auto legal = ensureLegalAcceptance(announce);
        if (!co_await std::move(legal) || disposed_) {
            reason(disposed_ ? "home_unmounted" : "legal_not_accepted");
            if (!disposed_ && ports_.signedInUserId() == user) {
                state_.hold(FirstSyncHold::needsTerms);
            }
        } else {
            auto password = ensureEncryptionPassword();
            if (!co_await std::move(password) || disposed_) {
                reason(disposed_ ? "home_unmounted" : "encryption_not_ready");
                // Signed out meanwhile (the account let go of): nothing waits for that user.
                if (!disposed_ && ports_.signedInUserId() == user) {
                    state_.hold(FirstSyncHold::needsPassword);
                }
            } else {
                auto offer = offerFirstSync(*user);
                co_await std::move(offer);
            }
        }
    } catch (...) {
        ports_.releaseSlot();
        inProgress_ = false;
        throw;
    }
    ports_.releaseSlot();
    inProgress_ = false;
    if (finished && !disposed_) {
        finished(announce);
    }
}

Task<bool> FirstSyncSetup::ensureLegalAcceptance(bool announce) {
    std::optional<bool> needsAcceptance;
    for (int attempt = 1; attempt <= 3 && !needsAcceptance && !disposed_; ++attempt) {
        if (attempt > 1) {
            auto waiting = ports_.wait(kLegalRetry);
            co_await std::move(waiting);
        }
        try {
            auto loading = ports_.loadLegalRequiresAcceptance();
            needsAcceptance = co_await std::move(loading);
        } catch (...) {
            needsAcceptance.reset();  // counts as no status
            debugLog("Legal acceptance check failed (attempt " + std::to_string(attempt) + ")", {},
                     std::current_exception());
        }
    }
    if (disposed_) {
        co_return false;
    }
    if (!needsAcceptance) {
        if (announce) {
            ports_.toast(
                "Unable to verify the current cloud sync terms. Sync stays paused until that check "
                "succeeds.",
                true);
        }
        co_return false;
    }
    if (!*needsAcceptance) {
        co_return true;
    }
    if (ports_.claimLegalPrompt && !ports_.claimLegalPrompt()) {
        // Already put off in this run (by the shell's prompt or an earlier setup): the user has
        // answered and heard why; a sync they start themselves asks again.
        co_return false;
    }
    auto prompting = ports_.promptLegalAcceptance();
    const bool accepted = co_await std::move(prompting);
    if (disposed_) {
        co_return false;
    }
    if (!accepted) {
        ports_.toast(
            "Cloud sync stays disabled until you accept the Terms of Service and acknowledge the "
            "Privacy Policy.",
            true);
    }
    co_return accepted;
}

Task<bool> FirstSyncSetup::ensureEncryptionPassword() {
    // Another question for the password may be open (a sync's): the store is read once it has
    // ended, so a password given there is taken, not asked for a second time.
    AsyncMutex::Lock turn;
    if (ports_.passwordTurn) {
        auto waiting = ports_.passwordTurn();
        turn = co_await std::move(waiting);
        if (disposed_) {
            co_return false;
        }
    }
    auto checking = ports_.hasPassword();
    if (co_await std::move(checking) || disposed_) {
        co_return true;
    }
    bool cloudHasRows = true;
    try {
        auto asking = ports_.cloudHasSyncedData();
        cloudHasRows = co_await std::move(asking);
    } catch (...) {
        cloudHasRows = true;  // unknown: ask for the existing password rather than a new one
        debugLog("HomeScreen sync metadata fetch failed", {}, std::current_exception());
    }
    if (disposed_) {
        co_return false;
    }
    passwordPromptVisible_ = true;
    // A new account (nothing in the cloud yet) creates its password, typed twice; a password
    // changed on another device is asked for as that, not as on a first device.
    const std::optional<std::string> issue =
        ports_.passwordIssue ? ports_.passwordIssue() : std::nullopt;
    auto dialog = ports_.askPassword(
        !cloudHasRows && !issue,
        issue          ? *issue
        : cloudHasRows ? "Enter the encryption password you created on your first device to "
                         "decrypt your cloud data."
                       : "Create a password to encrypt your data before uploading to the cloud. "
                         "This is separate from your login password.");
    const std::optional<std::string> password = co_await std::move(dialog);
    passwordPromptVisible_ = false;
    if (!password || disposed_) {
        co_return false;
    }
    auto saving = ports_.savePassword(*password);
    co_await std::move(saving);
    bool derived = false;
    try {
        auto deriving = ports_.deriveKey(*password);
        derived = co_await std::move(deriving);
    } catch (...) {
        derived = false;
    }
    if (!derived) {
        // A password that gives no key must not stay stored: the next start would use it.
        auto forgetting = ports_.forgetPassword();
        co_await std::move(forgetting);
        if (!disposed_) {
            ports_.toast("Unable to derive encryption key. Check your password and try again.",
                         true);
        }
        co_return false;
    }
    if (!disposed_) {
        ports_.toast("Encryption key derived successfully.", false);
    }
    co_return true;
}

Task<void> FirstSyncSetup::offerFirstSync(std::string userId) {
    auto seen = ports_.hasSeenSyncPrompt(userId);
    if (co_await std::move(seen)) {
        reason("already_seen");
        co_return;
    }
    if (ports_.syncRunActive()) {
        reason("sync_already_active");
        auto marking = ports_.markSyncPromptSeen(userId);
        co_await std::move(marking);
        co_return;
    }
    if (syncPromptVisible_ || disposed_) {
        co_return;
    }
    syncPromptVisible_ = true;
    auto asking = ports_.askSyncNow();
    const bool syncNow = co_await std::move(asking);
    syncPromptVisible_ = false;
    auto marking = ports_.markSyncPromptSeen(userId);
    co_await std::move(marking);
    if (disposed_) {
        co_return;
    }
    if (!syncNow) {
        state_.hold(FirstSyncHold::paused);
        co_return;
    }
    state_.clear();
    auto running = ports_.runManualSync();
    co_await std::move(running);
}

Task<void> FirstSyncSetup::checkPasswordAfterSignIn(std::string userId) {
    if (lastPasswordCheckUserId_ == userId || inProgress_ || passwordPromptVisible_ ||
        syncPromptVisible_) {
        co_return;
    }
    lastPasswordCheckUserId_ = userId;
    auto checking = ports_.hasPassword();
    if (co_await std::move(checking) || disposed_) {
        co_return;
    }
    reason("signed_in_without_encryption_password");
    auto starting = maybeStart(false);
    co_await std::move(starting);
}

}  // namespace kestrova::home
