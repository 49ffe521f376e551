// What the root prompts read and drive outside themselves: the account, sync and legal state
// (defaults describe nobody signed in and cloud sync off until the account subsystem lands),
// the window (navigator, dialogs, routes, snackbars) and time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error_report/error_reporter.h"

namespace kestrova::app {

// The signed-in user's standing towards the current terms and privacy documents.
struct LegalAcceptanceStatus {
    bool requiresAcceptance = false;
    std::string termsVersion;
    std::string privacyVersion;
};

// Asks once per application run and user for the same pair of documents.
std::string legalPromptKey(const std::string& userId, const LegalAcceptanceStatus& status);

struct LegalStatusResult {
    std::optional<LegalAcceptanceStatus> status;  // none: nobody to ask about
    std::optional<std::string> error;             // set when loading failed
};

// The local notes belong to another account than the signed-in one.
struct AccountMismatch {
    std::string ownerUserId;
    std::optional<std::string> ownerEmail;
    std::string signedInUserId;
    std::optional<std::string> signedInEmail;
    // "<owner>-><signed in>": a dismissed pair is not raised again by automatic checks.
    std::string key() const { return ownerUserId + "->" + signedInUserId; }
};

enum class AccountMismatchChoice { signInToOwner, exportThenRemove };
enum class AccountMismatchOutcome { switchingAccount, exportRequested, putOff };

class RootPromptAccountPort {
  public:
    virtual ~RootPromptAccountPort() = default;
    virtual std::optional<std::string> signedInUserId() { return std::nullopt; }
    // None while not known yet.
    virtual std::optional<bool> cloudSyncEnabled() { return false; }
    virtual bool syncSetupTriggerRaised() { return false; }
    virtual void raiseSyncSetupTrigger() {}
    virtual void loadLegalStatus(std::function<void(LegalStatusResult)> done) { done({}); }
    // The signed-in user's status when it has a value now.
    virtual std::optional<LegalAcceptanceStatus> loadedLegalStatus() { return std::nullopt; }
    virtual std::optional<AccountMismatch> currentMismatch() { return std::nullopt; }
    // Empties the dismissed pairs and the current mismatch.
    virtual void clearMismatch() {}
    // Puts the current pair off and clears the current mismatch.
    virtual void dismissMismatch() {}
    // Signs the current account out of the backend; `done` gets an error text on failure.
    virtual void signOut(std::function<void(std::optional<std::string>)> done) {
        done(std::nullopt);
    }
    // Removes the local notes so the new account can sync; `done` hears whether it worked.
    virtual void removeLocalNotes(const AccountMismatch&, std::function<void(bool)> done) {
        done(false);
    }
};

// The window side: every dialog is shown over the main window (the navigator).
class RootPromptUi {
  public:
    virtual ~RootPromptUi() = default;
    // False until the main window and its router exist.
    virtual bool hasNavigator() = 0;
    // The terms acceptance flow (source "in_app_modal", no success toast).
    virtual void runLegalAcceptance(const LegalAcceptanceStatus& status,
                                    std::function<void(bool accepted)> done) = 0;
    // None when the dialog was dismissed.
    virtual void showAccountMismatchDialog(
        const AccountMismatch& mismatch,
        std::function<void(std::optional<AccountMismatchChoice>)> done) = 0;
    // Dismissal counts as no.
    virtual void showRemoveLocalNotesDialog(const AccountMismatch& mismatch,
                                            std::function<void(bool remove)> done) = 0;
    // Pushes the named route; `closed` (may be empty) runs once it has been popped.
    virtual void openRoute(const std::string& name, std::function<void()> closed) = 0;
    // Not dismissable by a click outside; none when closed without a choice.
    virtual void showErrorReportConsentDialog(
        const std::shared_ptr<error_report::ErrorReporter>& reporter,
        std::function<void(std::optional<error_report::ErrorReportConsent>)> done) = 0;
    virtual void showSnackbar(const std::string& message, bool isError) = 0;
};

// Deferred calls, so the retry rules can be driven by a fake clock.
class PromptClock {
  public:
    // Destroying the handle cancels the call.
    struct Handle {
        virtual ~Handle() = default;
    };
    virtual ~PromptClock() = default;
    virtual std::unique_ptr<Handle> after(std::chrono::milliseconds delay,
                                          std::function<void()> fn) = 0;
    virtual void afterFrame(std::function<void()> fn) = 0;
};

// The main loop's timers and frames.
std::unique_ptr<PromptClock> mainLoopPromptClock();

// What the root state tells the prompts about itself.
struct RootPromptHost {
    std::function<bool()> startupChoresDone;  // empty: false
    std::function<bool()> inForeground;       // empty: true (no lifecycle state yet)
    // True while the user is in the middle of something (a key or a click came in the last
    // moments, a button is held, the pointer is on its way): a question that appeared now would
    // take keys meant for the note or a click meant for what lies under it. Empty: false.
    std::function<bool()> userIsActive;
    // True while a screen or question that waits for the user's answer is up (the copies an
    // earlier run kept, the damaged-database screen, a recovery question): a question of our own
    // must not cover it. Empty: false.
    std::function<bool()> screenNeedsUser;
};

}  // namespace kestrova::app
