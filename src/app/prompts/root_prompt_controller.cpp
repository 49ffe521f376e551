/*
 * Decides when the legal, account-mismatch and error-report questions may appear, and carries each
 * answer to the account port or the reporter. A flow checks its conditions, takes the
 * coordinator's slot, sets its visible flag and opens a dialog; the dialog's callback clears the
 * flag and frees the slot. Callbacks that use the controller later first check that it still
 * lives, through guarded or, for the reporter's signal, by hand. The ui input gets no default, so
 * the caller must supply it.
 */
#include "app/prompts/root_prompt_controller.h"

#include <utility>

#include "core/log/debug_log.h"
#include "utils/legal_urls.h"

namespace kestrova::app {

using error_report::ErrorReportConsent;

// The same key the first-sync setup claims (they share what was last asked).
std::string legalPromptKey(const std::string& userId, const LegalAcceptanceStatus& status) {
    return utils::legalPromptKey(userId, status.termsVersion, status.privacyVersion);
}

// Pass an owner when the callback is responsible for a held slot, and nullopt for retries and
// other calls that hold none.
template <typename Fn>
auto RootPromptController::guarded(std::optional<RootPromptOwner> owner, Fn fn) {
    // The coordinator is captured as its own shared pointer because in_ is gone by the time the
    // dead branch needs it. The weak pointer is tested before fn runs, since fn usually captures a
    // bare this.
    return [alive = Alive(alive_), coordinator = in_.coordinator, owner,
            fn = std::move(fn)](auto&&... args) mutable {
        if (alive.expired()) {
            if (owner) {
                coordinator->release(*owner);
            }
            return;
        }
        fn(std::forward<decltype(args)>(args)...);
    };
}

RootPromptController::RootPromptController(Inputs inputs) : in_(std::move(inputs)) {
    if (!in_.coordinator) {
        in_.coordinator = std::make_shared<RootPromptCoordinator>();
    }
    if (!in_.account) {
        in_.account = std::make_shared<RootPromptAccountPort>();
    }
    if (!in_.clock) {
        in_.clock = mainLoopPromptClock();
    }
    if (!in_.legalAsked) {
        in_.legalAsked = std::make_shared<LegalPromptMemory>();
    }
    if (in_.reporter) {
        // Records the starting state, so a consent already needed now does not count as a rising
        // edge later. That case relies on a direct call to onErrorReportConsentNeeded.
        reporterNeededConsent_ = in_.reporter->consentNeeded();
        in_.reporter->setOnChange([alive = Alive(alive_), this] {
            if (!alive.expired()) {
                onReporterChanged();
            }
        });
    }
}

RootPromptController::~RootPromptController() {
    if (in_.reporter) {
        // The reporter is shared and may outlive this object, so the callback holding this is
        // taken out.
        in_.reporter->setOnChange({});
    }
}

void RootPromptController::cancelPending() {
    accountMismatchRetryTimer_.reset();
    consentPromptTimer_.reset();
}

bool RootPromptController::choresDone() const {
    // An empty function means the chores are not done, which holds the consent question back.
    // inForeground takes the opposite default.
    return in_.host.startupChoresDone && in_.host.startupChoresDone();
}

bool RootPromptController::inForeground() const {
    return !in_.host.inForeground || in_.host.inForeground();
}

void RootPromptController::onSignedInUserChanged() {
    in_.legalAsked->forget();
}

// --- Legal acceptance -------------------------------------------------------------------------

void RootPromptController::maybePromptLegalAcceptance() {
    // The flag covers the time the flow is on screen; while the status is still loading, the held
    // slot stops a second request.
    if (legalPromptVisible_) {
        return;
    }
    const auto user = in_.account->signedInUserId();
    if (!user) {
        // With nobody signed in the memory is emptied, so the next user starts fresh.
        in_.legalAsked->forget();
        return;
    }
    // Unknown counts as on; while the sync-setup trigger is raised the home screen asks.
    if (in_.account->cloudSyncEnabled() == false || in_.account->syncSetupTriggerRaised()) {
        return;
    }
    if (!in_.ui->hasNavigator()) {
        // The whole method runs again after the next frame, so user, sync state and trigger are
        // read anew instead of being carried over.
        in_.clock->afterFrame(guarded(std::nullopt, [this] { maybePromptLegalAcceptance(); }));
        return;
    }
    if (!in_.coordinator->tryAcquire(RootPromptOwner::legalAcceptance)) {
        // A busy slot ends this attempt without a timer; a later call starts over.
        return;
    }
    try {
        // The slot stays taken during the load, so no other prompt can slip in before the result.
        // The user id is copied because the result may arrive after this method has returned, and
        // the key must name the user the request was made for.
        in_.account->loadLegalStatus(
            guarded(RootPromptOwner::legalAcceptance,
                    [this, userId = *user](LegalStatusResult result) mutable {
                        onLegalStatus(userId, std::move(result));
                    }));
    } catch (...) {
        in_.coordinator->release(RootPromptOwner::legalAcceptance);
        throw;
    }
}

void RootPromptController::onLegalStatus(const std::string& userId, LegalStatusResult result) {
    const auto release = [this] { in_.coordinator->release(RootPromptOwner::legalAcceptance); };
    if (result.error) {
        debugLog("Unable to load legal acceptance status: ", {}, *result.error);
        release();
        return;
    }
    // A result with neither error nor status, as the default account port gives, ends here and
    // frees the slot.
    if (!result.status || !result.status->requiresAcceptance) {
        release();
        return;
    }
    const auto key = legalPromptKey(userId, *result.status);
    // The window is checked again because it may have gone while the status was loading.
    if (in_.legalAsked->asked(key) || !in_.ui->hasNavigator()) {
        release();
        return;
    }
    // Remembered before the answer is known, so declining does not bring the same question back
    // until the memory is emptied or holds another key.
    in_.legalAsked->remember(key);
    // Set before the flow starts, because a flow that answers at once would clear the flag first
    // and leave it stuck at true.
    legalPromptVisible_ = true;
    auto done = guarded(RootPromptOwner::legalAcceptance, [this, release](bool accepted) {
        legalPromptVisible_ = false;
        if (accepted) {
            // The slot is freed before the trigger is raised, so sync setup can take it straight
            // away.
            release();
            in_.account->raiseSyncSetupTrigger();
            return;
        }
        if (in_.ui->hasNavigator()) {
            in_.ui->showSnackbar(kTermsDeclinedMessage, /*isError=*/true);
        }
        release();
    });
    try {
        in_.ui->runLegalAcceptance(*result.status, std::move(done));
    } catch (...) {
        legalPromptVisible_ = false;
        release();
        throw;
    }
}

// --- Account mismatch -------------------------------------------------------------------------

void RootPromptController::showAccountMismatchPrompt() {
    // This timer is shared with offerLocalNotesRemoval, so whichever of the two schedules last
    // replaces the other's waiting retry.
    accountMismatchRetryTimer_.reset();
    if (accountMismatchPromptVisible_) {
        return;
    }
    // Read afresh on every retry, so a mismatch resolved in the meantime ends the retries.
    const auto mismatch = in_.account->currentMismatch();
    if (!mismatch) {
        return;
    }
    // The window is tested first, so the slot is not taken when there is nothing to show a dialog
    // on.
    if (!in_.ui->hasNavigator() || !in_.coordinator->tryAcquire(RootPromptOwner::accountMismatch)) {
        accountMismatchRetryTimer_ = in_.clock->after(
            kMismatchRetry, guarded(std::nullopt, [this] { showAccountMismatchPrompt(); }));
        return;
    }
    accountMismatchPromptVisible_ = true;
    auto finished = guarded(
        RootPromptOwner::accountMismatch, [this, m = *mismatch](AccountMismatchOutcome outcome) {
            accountMismatchPromptVisible_ = false;
            // Freed before the export route opens, so other prompts are not blocked while the user
            // is there. offerLocalNotesRemoval takes the slot again once the route closes.
            in_.coordinator->release(RootPromptOwner::accountMismatch);
            if (outcome == AccountMismatchOutcome::exportRequested) {
                in_.ui->openRoute("data-management",
                                  guarded(std::nullopt, [this, m] { offerLocalNotesRemoval(m); }));
            }
        });
    try {
        handleAccountMismatch(*mismatch, std::move(finished));
    } catch (...) {
        accountMismatchPromptVisible_ = false;
        in_.coordinator->release(RootPromptOwner::accountMismatch);
        throw;
    }
}

void RootPromptController::handleAccountMismatch(const AccountMismatch& mismatch,
                                                 std::function<void(AccountMismatchOutcome)> done) {
    // Held weakly: the window keeps this callback while its dialog is open, and must not keep
    // itself alive through it.
    std::weak_ptr<RootPromptAccountPort> weakAccount = in_.account;
    std::weak_ptr<RootPromptUi> weakUi = in_.ui;
    // Maps the dialog's answer to an outcome. A dismissal and an export both put the mismatch off
    // first; signing in to the owner's account signs out, clears the mismatch and opens the
    // sign-in route before reporting. The caller's slot is held until done runs, so it also spans
    // the sign-out.
    in_.ui->showAccountMismatchDialog(
        mismatch, [weakAccount, weakUi, done](std::optional<AccountMismatchChoice> choice) {
            auto account = weakAccount.lock();
            if (!account) {
                return;
            }
            if (!choice) {
                account->dismissMismatch();
                done(AccountMismatchOutcome::putOff);
            } else if (*choice == AccountMismatchChoice::exportThenRemove) {
                account->dismissMismatch();
                done(AccountMismatchOutcome::exportRequested);
            } else {
                // A failed sign-out must not keep the user from reaching the owner's account.
                account->signOut([weakAccount, weakUi, done](std::optional<std::string> error) {
                    if (error) {
                        debugLog("Sign-out for the other account failed: ", {}, *error);
                    }
                    if (auto a = weakAccount.lock()) {
                        a->clearMismatch();
                    }
                    if (auto ui = weakUi.lock()) {
                        ui->openRoute("cloud-auth", {});
                    }
                    done(AccountMismatchOutcome::switchingAccount);
                });
            }
        });
}

void RootPromptController::offerLocalNotesRemoval(const AccountMismatch& mismatch) {
    accountMismatchRetryTimer_.reset();
    // The user may have changed while the export route was open. If the mismatch was u1->u2 and u1
    // or nobody is signed in now, the offer no longer applies. The mismatch comes in as an
    // argument because the port's current one was already put off when the export was chosen.
    if (accountMismatchPromptVisible_ ||
        in_.account->signedInUserId() != std::optional(mismatch.signedInUserId)) {
        return;
    }
    if (!in_.ui->hasNavigator() || !in_.coordinator->tryAcquire(RootPromptOwner::accountMismatch)) {
        accountMismatchRetryTimer_ = in_.clock->after(
            kMismatchRetry,
            guarded(std::nullopt, [this, mismatch] { offerLocalNotesRemoval(mismatch); }));
        return;
    }
    accountMismatchPromptVisible_ = true;
    const auto finish = [this] {
        accountMismatchPromptVisible_ = false;
        in_.coordinator->release(RootPromptOwner::accountMismatch);
    };
    // The slot stays taken until the removal reports back. It is then freed before the sync
    // trigger is raised, and a failed removal raises none.
    auto removed = guarded(RootPromptOwner::accountMismatch, [this, finish](bool ok) {
        if (in_.ui->hasNavigator()) {
            in_.ui->showSnackbar(ok ? kNotesRemovedMessage : kNotesNotRemovedMessage, !ok);
        }
        finish();
        if (ok) {
            in_.account->raiseSyncSetupTrigger();
        }
    });
    auto answered = guarded(RootPromptOwner::accountMismatch,
                            [this, finish, mismatch, removed = std::move(removed)](bool yes) {
                                if (!yes) {
                                    finish();
                                    return;
                                }
                                in_.account->removeLocalNotes(mismatch, removed);
                            });
    try {
        in_.ui->showRemoveLocalNotesDialog(mismatch, std::move(answered));
    } catch (...) {
        finish();
        throw;
    }
}

// --- Error-report consent ---------------------------------------------------------------------

void RootPromptController::onReporterChanged() {
    // Only the rising edge is the signal: later status changes while a prompt waits must not
    // reset its retry count.
    const bool needed = in_.reporter->consentNeeded();
    // Reports of false, true, true give one rising edge, at the second; another needs a false in
    // between.
    const bool rising = needed && !reporterNeededConsent_;
    reporterNeededConsent_ = needed;
    if (rising) {
        onErrorReportConsentNeeded();
    }
}

void RootPromptController::onErrorReportConsentNeeded() {
    if (in_.reporter && in_.reporter->consentNeeded()) {
        consentPromptAttempts_ = 0;
        // Even a zero delay goes through the clock, so the prompt does not open inside the
        // reporter's callback.
        scheduleErrorReportConsentPrompt(std::chrono::milliseconds(0));
    }
}

void RootPromptController::scheduleErrorReportConsentPrompt(std::chrono::milliseconds delay) {
    // Replacing the handle cancels the earlier call, so at most one consent check is pending.
    consentPromptTimer_ =
        in_.clock->after(delay, guarded(std::nullopt, [this] { promptErrorReportConsent(); }));
}

bool RootPromptController::canPromptErrorReportConsent() {
    if (!choresDone() || legalPromptVisible_ || accountMismatchPromptVisible_ ||
        in_.account->syncSetupTriggerRaised()) {
        return false;
    }
    // Unknown sync compares unequal to false, so a signed-in user then falls through to the legal
    // check. With sync off or nobody signed in, no legal question can be due and consent may be
    // asked.
    if (in_.account->cloudSyncEnabled() == false || !in_.account->signedInUserId()) {
        return true;
    }
    const auto status = in_.account->loadedLegalStatus();
    // A status not loaded yet counts as no, because the legal prompt might still be coming.
    return status && !status->requiresAcceptance;
}

void RootPromptController::promptErrorReportConsent() {
    if (!in_.reporter || !in_.reporter->consentNeeded() || consentPromptVisible_ ||
        !inForeground()) {
        // No timer is set here, so in the background the question rests until
        // onErrorReportConsentNeeded is called again.
        return;
    }
    // Asked when the user pauses (not in the middle of a word or a click) and nothing else waits
    // for their answer; waiting counts as no try.
    if ((in_.host.screenNeedsUser && in_.host.screenNeedsUser()) ||
        (in_.host.userIsActive && in_.host.userIsActive())) {
        scheduleErrorReportConsentPrompt(kConsentWaitRetry);
        return;
    }
    // The conditions come first, so a refused check leaves the slot untouched.
    if (canPromptErrorReportConsent() &&
        in_.coordinator->tryAcquire(RootPromptOwner::errorReports)) {
        if (!in_.ui->hasNavigator()) {
            in_.coordinator->release(RootPromptOwner::errorReports);
            // A missing window is not counted as an attempt either.
            scheduleErrorReportConsentPrompt(kConsentNoNavigatorRetry);
            return;
        }
        consentPromptVisible_ = true;
        auto reporter = in_.reporter;
        auto done = guarded(RootPromptOwner::errorReports,
                            [this, reporter](std::optional<ErrorReportConsent> answer) {
                                // Flag and slot are cleared before the reporter hears the answer,
                                // so a change signal raised by that call finds this prompt
                                // finished.
                                consentPromptVisible_ = false;
                                in_.coordinator->release(RootPromptOwner::errorReports);
                                if (answer) {
                                    reporter->setConsent(*answer);
                                } else {
                                    reporter->dismissConsentPrompt();
                                }
                            });
        try {
            in_.ui->showErrorReportConsentDialog(reporter, std::move(done));
        } catch (...) {
            consentPromptVisible_ = false;
            in_.coordinator->release(RootPromptOwner::errorReports);
            throw;
        }
        return;
    }
    // Counts only tries refused by the conditions or a busy slot. Attempts 1 to 12 wait 5 seconds
    // each, about a minute in all; from the 13th on, 13 > 12 selects the 60-second wait.
    ++consentPromptAttempts_;
    scheduleErrorReportConsentPrompt(
        consentPromptAttempts_ > kConsentFastAttempts ? kConsentSlowRetry : kConsentRetry);
}

}  // namespace kestrova::app
