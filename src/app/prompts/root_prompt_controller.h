// Raises the root-level prompts of the running application: the acceptance of new legal
// documents, the warning that the local notes belong to another account (with the removal
// offer after an export) and the one-time question whether error reports may be sent. Each
// takes the single prompt slot and retries on its own schedule while the slot is busy.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/prompts/legal_prompt_memory.h"
#include "app/prompts/root_prompt_coordinator.h"
#include "app/prompts/root_prompt_ports.h"
#include "app/prompts/root_prompts.h"

namespace kestrova::app {

inline constexpr const char* kTermsDeclinedMessage =
    "Cloud sync stays disabled until you accept the Terms of Service and acknowledge the "
    "Privacy Policy.";
inline constexpr const char* kNotesRemovedMessage = "Removed the notes from this device.";
inline constexpr const char* kNotesNotRemovedMessage =
    "The notes could not be removed, so sync stays paused. Run Sync now in Settings to try "
    "again.";

class RootPromptController final : public RootPrompts {
  public:
    static constexpr std::chrono::milliseconds kMismatchRetry{500};
    static constexpr std::chrono::milliseconds kConsentRetry{5000};
    static constexpr std::chrono::milliseconds kConsentSlowRetry{60000};
    static constexpr std::chrono::milliseconds kConsentNoNavigatorRetry{2000};
    // While the user acts, or a screen waits for their answer, the consent waits: looked at
    // again this often until the user pauses and the screen is settled.
    static constexpr std::chrono::milliseconds kConsentWaitRetry{2000};
    static constexpr int kConsentFastAttempts = 12;

    struct Inputs {
        std::shared_ptr<RootPromptCoordinator> coordinator;
        std::shared_ptr<RootPromptAccountPort> account;  // null: the harmless defaults
        std::shared_ptr<RootPromptUi> ui;
        std::unique_ptr<PromptClock> clock;                     // null: the main loop
        std::shared_ptr<error_report::ErrorReporter> reporter;  // may be null
        RootPromptHost host;
        // Shared with the first-sync setup; null: the controller's own.
        std::shared_ptr<LegalPromptMemory> legalAsked;
    };
    // Listens to the reporter's consent-needed signal until destroyed (the controller owns the
    // reporter's change callback while it lives).
    explicit RootPromptController(Inputs inputs);
    ~RootPromptController() override;
    RootPromptController(const RootPromptController&) = delete;
    RootPromptController& operator=(const RootPromptController&) = delete;

    void maybePromptLegalAcceptance() override;
    void showAccountMismatchPrompt() override;
    void onErrorReportConsentNeeded() override;
    void onSignedInUserChanged() override;

    bool canPromptErrorReportConsent();
    // Drops the retry timers of the mismatch and consent prompts (the root goes away).
    void cancelPending();

    bool legalPromptVisible() const { return legalPromptVisible_; }
    bool accountMismatchPromptVisible() const { return accountMismatchPromptVisible_; }
    bool consentPromptVisible() const { return consentPromptVisible_; }
    int consentPromptAttempts() const { return consentPromptAttempts_; }
    const std::optional<std::string>& lastLegalPromptKey() const { return in_.legalAsked->key(); }

  private:
    using Alive = std::weak_ptr<char>;
    void onLegalStatus(const std::string& userId, LegalStatusResult result);
    void offerLocalNotesRemoval(const AccountMismatch& mismatch);
    void handleAccountMismatch(const AccountMismatch& mismatch,
                               std::function<void(AccountMismatchOutcome)> done);
    void scheduleErrorReportConsentPrompt(std::chrono::milliseconds delay);
    void promptErrorReportConsent();
    void onReporterChanged();
    bool choresDone() const;
    bool inForeground() const;
    // Runs `fn` on behalf of this controller only while it lives; a dead controller still
    // frees the slot `owner` so no prompt is left blocked.
    template <typename Fn>
    auto guarded(std::optional<RootPromptOwner> owner, Fn fn);

    Inputs in_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    bool legalPromptVisible_ = false;
    bool accountMismatchPromptVisible_ = false;
    std::unique_ptr<PromptClock::Handle> accountMismatchRetryTimer_;
    bool consentPromptVisible_ = false;
    int consentPromptAttempts_ = 0;
    std::unique_ptr<PromptClock::Handle> consentPromptTimer_;
    bool reporterNeededConsent_ = false;
};

}  // namespace kestrova::app
