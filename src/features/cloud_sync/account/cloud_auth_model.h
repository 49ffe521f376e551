// The sign-in screen's state and operations: sign in, create an account (with the terms and
// e-mail verification), reset and resend mails, drop an unconfirmed session, sign out. The view
// shows the state and calls the operations; each request clears both messages and ends with at
// most one of them. Results that arrive after the screen went away change nothing.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_account {

struct CloudAuthFields {
    std::string email;
    std::string password;
    std::string confirmPassword;
};

struct CloudAuthState {
    bool isLoading = false;
    bool isSignUp = false;
    bool showPassword = false;
    bool showVerificationHelp = false;
    bool verificationLinkExpired = false;
    std::optional<std::string> errorMessage;
    std::optional<std::string> successMessage;
    std::optional<std::string> pendingVerificationEmail;
    bool showSetupSync = false;
    bool acceptedLegal = false;
    bool isResetMode = false;
    std::optional<std::string> resetEmailSentTo;
    std::optional<std::chrono::steady_clock::time_point> resendAvailableAt;
};

// The field messages of one validation; all none: the form is valid.
struct CloudAuthFieldErrors {
    std::optional<std::string> email;
    std::optional<std::string> password;
    std::optional<std::string> confirmPassword;
    bool valid() const { return !email && !password && !confirmPassword; }
};

struct CloudAuthHooks {
    // Goes to the home route after a sign-in (or "Setup Sync").
    std::function<void()> goHome = [] {};
    std::function<void(std::string route)> pushRoute = [](std::string) {};
    // The notes export, where the sign-out's "Export notes" leads instead of signing out.
    std::function<void()> openNotesExport = [] {};
    // Opens an address; answers whether something opened it.
    std::function<bool(const std::string& address)> openUrl = [](const std::string&) {
        return false;
    };
    // The sign-out dialog; none when dismissed.
    std::function<Task<std::optional<cloud_sync::SignOutChoice>>()> confirmSignOut;
    // Removes the account's data from this device; throws LogoutException for failed steps.
    std::function<Task<void>()> runSignOut;
    // Makes the app forget what belonged to the signed-out account.
    std::function<void()> resetAccountScopedState = [] {};
    std::function<std::chrono::steady_clock::time_point()> now = [] {
        return std::chrono::steady_clock::now();
    };
    // The sync state the signed-in page tells in the card's words (unset: the account's alone),
    // and its changes for as long as the subscription is kept.
    std::function<cloud_sync::SyncIndicatorState()> indicator;
    std::function<ProviderSubscription(std::function<void()> changed)> watchIndicator;
};

inline constexpr std::chrono::seconds kResendCooldown{120};

class CloudAuthModel {
  public:
    CloudAuthModel(std::shared_ptr<CloudAccount> account, CloudAuthHooks hooks,
                   std::string routeUri, std::string passwordResetRedirect);
    ~CloudAuthModel();
    CloudAuthModel(const CloudAuthModel&) = delete;
    CloudAuthModel& operator=(const CloudAuthModel&) = delete;

    const CloudAuthState& state() const noexcept { return state_; }
    CloudAuthFields& fields() noexcept { return fields_; }
    const CloudAuthFieldErrors& fieldErrors() const noexcept { return fieldErrors_; }
    void setOnChanged(std::function<void()> listener) { onChanged_ = std::move(listener); }

    // Derived values of the view.
    std::optional<AccountUser> connectedUser() const;
    std::optional<AccountUser> unconfirmedSessionUser() const;
    std::optional<std::string> resendTargetEmail() const;
    std::optional<std::chrono::milliseconds> resendCooldownRemaining() const;
    std::string resendLabel() const;
    // Ends the cooldown once it ran out (the view's one-second ticker calls it).
    void tick();

    Task<void> handleAuth();
    Task<void> sendPasswordReset();
    Task<void> resendVerificationEmail(std::optional<std::string> email = std::nullopt);
    Task<void> clearUnconfirmedSession();
    Task<void> signOut();
    void toggleSignUp();
    void setResetMode(bool on);
    void setAcceptedLegal(bool accepted);
    void setShowPassword(bool show);
    void setupSync();
    // Opens a legal page: https only; "Unable to open <host>." when nothing opened it.
    void openLegalLink(const std::string& address);

  private:
    bool validate();
    Task<void> createAccount(std::string email, std::string password);
    Task<void> signInWith(std::string email, std::string password);
    void startResendCooldown();
    void beginRequest();
    void changed();

    std::shared_ptr<CloudAccount> account_;
    CloudAuthHooks hooks_;
    std::string passwordResetRedirect_;
    CloudAuthState state_;
    CloudAuthFields fields_;
    CloudAuthFieldErrors fieldErrors_;
    std::function<void()> onChanged_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// The sign-up metadata: the documents the user accepted while creating the account.
backend::Json signUpMetadata(const backend::Json& documents);

}  // namespace kestrova::cloud_account
