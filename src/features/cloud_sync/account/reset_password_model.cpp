/*
 * Checks the token of a password reset link with the backend, then lets the user set a new
 * password. checkRecoveryLink has to succeed first: it sets verified_, without which savePassword
 * returns at once. Both are coroutines that may outlive the model, so each takes a weak_ptr to
 * alive_ at its start and looks at it after waiting, before touching a member. Results reach the
 * screen through phase_, the error fields and the changed() callback.
 */
#include "features/cloud_sync/account/reset_password_model.h"

#include <algorithm>
#include <cctype>

#include "features/cloud_sync/account/auth_messages.h"
#include "services/backend/backend_errors.h"

namespace kestrova::cloud_account {
namespace {

// Text made only of blanks, tabs and line breaks gives an empty string; the early return keeps
// npos out of the substr arithmetic.
std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

std::string lowered(std::string text) {
    // tolower is undefined for negative values other than EOF, so each byte goes through unsigned
    // char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::map<std::string, std::string> recoveryLinkParameters(const std::string& uri) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : linkParameters(uri)) {
        // A parameter that is present but blank is dropped, so callers see it just like one that
        // is absent.
        if (!value.empty()) {
            out[key] = value;
        }
    }
    return out;
}

std::string resetErrorMessage(const std::string& failureMessage, const std::string& code) {
    const std::string text = lowered(trimmed(failureMessage));
    if (code == "session_not_found" || text.find("session missing") != std::string::npos ||
        text.find("session_not_found") != std::string::npos) {
        return "Your reset link has expired. Request a new one from the sign-in screen.";
    }
    // Tested before the general "password should" case: "New password should be different"
    // contains both phrases and would otherwise be passed on as the backend worded it.
    if (text.find("should be different") != std::string::npos) {
        return "Choose a password you have not used for this account before.";
    }
    if (text.find("password should") != std::string::npos ||
        text.find("weak_password") != std::string::npos || code == "weak_password") {
        // The backend's text is shown here, trimmed but with its original case; the lowered copy
        // serves matching only.
        return trimmed(failureMessage);
    }
    if (text.find("rate limit") == std::string::npos &&
        text.find("too many requests") == std::string::npos) {
        return "We could not set the new password right now. Please try again.";
    }
    return "Too many attempts were made recently. Please wait a bit and try again.";
}

ResetPasswordModel::ResetPasswordModel(std::shared_ptr<CloudAccount> account, std::string routeUri)
    : account_(std::move(account)), routeUri_(std::move(routeUri)) {}

void ResetPasswordModel::changed() {
    if (onChanged_) {
        onChanged_();
    }
}

void ResetPasswordModel::markMissing(std::optional<std::string> message) {
    phase_ = cloud_sync::RecoveryPhase::missing;
    error_ = std::move(message);
    changed();
}

Task<void> ResetPasswordModel::checkRecoveryLink() {
    std::weak_ptr<char> alive = alive_;
    const auto params = recoveryLinkParameters(routeUri_);
    auto param = [&](const char* key) {
        const auto found = params.find(key);
        return found == params.end() ? std::string() : trimmed(found->second);
    };
    const std::string code = lowered(param("error_code"));
    // An error in the link wins over a token it also carries. The code was lowered, so OTP_EXPIRED
    // is recognised as well.
    if (!code.empty() || !param("error_description").empty()) {
        markMissing(code == "otp_expired"
                        ? "That reset link has expired. Request a new one from the sign-in screen."
                        : "That reset link could not be used. Request a new one from the sign-in "
                          "screen.");
        co_return;
    }
    const std::string token = param("token_hash");
    if (token.empty()) {
        // Without a recovery token nothing proves the user owns the address: a session that is
        // merely open on this device does not allow a password change.
        markMissing(std::nullopt);
        co_return;
    }
    try {
        auto verifying = account_->backend().verifyRecoveryToken(token);
        co_await std::move(verifying);
        if (alive.expired()) {
            co_return;
        }
        // Set before changed() runs, so a listener that reacts by calling savePassword finds the
        // model ready.
        verified_ = true;
        phase_ = cloud_sync::RecoveryPhase::ready;
        error_.reset();
        account_->sessionChanged();
        changed();
    } catch (const backend::AuthException&) {
        if (!alive.expired()) {
            markMissing(
                "That reset link has expired or was already used. Request a new one "
                "from the sign-in screen.");
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            markMissing("We could not check that reset link right now. Please try again.");
        }
    }
}

Task<void> ResetPasswordModel::savePassword(std::string password, std::string confirmation) {
    std::weak_ptr<char> alive = alive_;
    // A second call during a running save is ignored; nothing is validated or reported.
    if (!verified_ || saving_) {
        co_return;
    }
    passwordError_ = password.empty() ? std::optional<std::string>("Please enter a new password")
                     : password.size() < 6
                         ? std::optional<std::string>("Password must be at least 6 characters")
                         : std::nullopt;
    confirmError_ =
        confirmation.empty()       ? std::optional<std::string>("Please confirm your new password")
        : confirmation != password ? std::optional<std::string>("Passwords do not match")
                                   : std::nullopt;
    // Both fields are judged on each attempt, which also clears old messages: "abc" with "abd"
    // reports the short password and the mismatch together.
    if (passwordError_ || confirmError_) {
        changed();
        co_return;
    }
    // Raised and announced before the wait, so the screen can show the running save and a repeated
    // call is turned away.
    saving_ = true;
    error_.reset();
    changed();
    try {
        auto updating = account_->backend().updatePassword(password);
        co_await std::move(updating);
        if (!alive.expired()) {
            phase_ = cloud_sync::RecoveryPhase::done;
        }
    } catch (const backend::AuthException& failure) {
        // A failure leaves phase_ and verified_ alone, so savePassword can be called again.
        if (!alive.expired()) {
            error_ = resetErrorMessage(failure.what(), failure.code());
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            error_ =
                "Something went wrong while contacting the authentication service. Please try "
                "again.";
        }
    }
    if (alive.expired()) {
        co_return;
    }
    saving_ = false;
    changed();
}

}  // namespace kestrova::cloud_account
