// The texts of the sign-in screen: what an authentication failure tells the user, the form
// checks, the resend countdown and the error parameters a confirmation link brings back.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace kestrova::cloud_account {

// One failure of the account service as the screen reads it.
struct AuthFailure {
    std::string message;
    std::optional<std::string> statusCode;  // e.g. "400"
    std::string code;                       // the service's own code, may be empty
};

// The first run of three digits in the status text, or none.
std::optional<std::string> statusCodeOf(const AuthFailure& failure);
std::string friendlyAuthMessage(const AuthFailure& failure, bool creating);
bool isEmailNotConfirmed(const AuthFailure& failure, bool creating);

// Field checks; none when the text passes.
std::optional<std::string> validateEmailField(const std::string& text);
std::optional<std::string> validatePasswordField(const std::string& text);
std::optional<std::string> validateConfirmField(const std::string& text,
                                                const std::string& password);

// "Resend Verification Email", or "Resend in M:SS" while `remaining` runs.
std::string resendButtonLabel(std::optional<std::chrono::milliseconds> remaining);

// The query parameters of a link and those of its fragment (the fragment's win).
std::map<std::string, std::string> linkParameters(const std::string& uri);

// What a confirmation link's error parameters make of the screen.
struct LinkErrorOutcome {
    bool verificationLinkExpired = false;
    std::string errorMessage;
};
std::optional<LinkErrorOutcome> linkErrorOutcome(const std::map<std::string, std::string>& params);

// "Unable to open <host>." for a page that would not open.
std::string hostOf(const std::string& address);

}  // namespace kestrova::cloud_account
