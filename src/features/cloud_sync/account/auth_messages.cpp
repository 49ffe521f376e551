/*
 * Turns authentication failures, form entries, a resend countdown and link addresses into the
 * texts and values a sign-in screen needs. Failures pass through readFailure, which folds case and
 * unwraps a JSON message, so the later checks compare lower-case phrases and codes; statusCodeOf
 * reads the status separately. A link is first split by linkParameters, and linkErrorOutcome then
 * reads the resulting map. The functions keep no state between calls and report "nothing to say"
 * as an empty optional.
 */
#include "features/cloud_sync/account/auth_messages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/json/json_reader.h"
#include "core/text/percent.h"

namespace kestrova::cloud_account {
namespace {

std::string trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    // Blank text has to leave here: begin is npos, and substr from npos would throw.
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool contains(const std::string& text, const char* needle) {
    return text.find(needle) != std::string::npos;
}

// A failure reduced to what the checks compare: both fields are trimmed and lower-case.
struct Reading {
    std::string code;
    std::string text;
};

// Starts from the failure's own code and message, then lets a JSON object inside the message
// override each of them separately. A message holding {"code":42} yields the code "42" and keeps
// the whole JSON text as the text, since it has no "message" entry.
Reading readFailure(const AuthFailure& failure) {
    const std::string message = trim(failure.message);
    Reading reading{lower(trim(failure.code)), lower(message)};
    // Only text wrapped in braces is tried as JSON; if parsing fails, the plain reading above
    // stands.
    if (message.size() >= 2 && message.front() == '{' && message.back() == '}') {
        const auto payload = tryReadJson<nlohmann::json>(message);
        if (payload && payload->is_object()) {
            if (payload->contains("code")) {
                const auto& code = (*payload)["code"];
                // get<std::string>() throws on a value that is not a string, so numbers and other
                // types are written out with dump().
                reading.code =
                    lower(trim(code.is_string() ? code.get<std::string>() : code.dump()));
            }
            if (payload->contains("message")) {
                const auto& text = (*payload)["message"];
                reading.text =
                    lower(trim(text.is_string() ? text.get<std::string>() : text.dump()));
            }
        }
    }
    return reading;
}

// Splits "a=1&&b" into a with "1" and b with an empty value; the empty part between the two
// ampersands is skipped.
std::map<std::string, std::string> parseQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    // start may equal the size: "a=1&" moves it to 4, where substr still gives an empty part and
    // the loop then ends.
    while (start <= query.size()) {
        const auto amp = query.find('&', start);
        const std::string part =
            query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!part.empty()) {
            // Splits at the first '=' only, so "t=ab==" keeps "ab==" as its value.
            const auto eq = part.find('=');
            const std::string key = part.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : part.substr(eq + 1);
            // Decoding comes after splitting, so an encoded & or = stays part of its value. A
            // piece that cannot be decoded is kept raw, and a repeated key takes its last value.
            out[text::percentDecode(key, text::PlusSign::AsSpace).value_or(key)] =
                text::percentDecode(value, text::PlusSign::AsSpace).value_or(value);
        }
        if (amp == std::string::npos) {
            break;
        }
        start = amp + 1;
    }
    return out;
}

}  // namespace

// For "HTTP 503" the run reaches 3 at index 7, so the result is the three characters from index 5.
// A longer run gives its first three digits.
std::optional<std::string> statusCodeOf(const AuthFailure& failure) {
    if (!failure.statusCode) {
        return std::nullopt;
    }
    const std::string text = trim(*failure.statusCode);
    int run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        run = std::isdigit(static_cast<unsigned char>(text[i])) ? run + 1 : 0;
        if (run == 3) {
            return text.substr(i - 2, 3);
        }
    }
    return std::nullopt;
}

// Uses the same phrase and code as the matching branch of friendlyAuthMessage; change both
// together, or the screen's behaviour and its text drift apart. During sign-up the answer is no,
// whatever the failure says.
bool isEmailNotConfirmed(const AuthFailure& failure, bool creating) {
    if (creating) {
        return false;
    }
    const Reading r = readFailure(failure);
    return contains(r.text, "email not confirmed") || r.code == "email_not_confirmed";
}

// The first matching branch wins, so the order is part of the result: a 503 or 504 status beats
// whatever the text says, and a timeout beats the account-specific phrases.
std::string friendlyAuthMessage(const AuthFailure& failure, bool creating) {
    const Reading r = readFailure(failure);
    const auto status = statusCodeOf(failure);
    std::string message;
    if (status && (*status == "503" || *status == "504")) {
        message =
            "The authentication service is temporarily unavailable. Please try again in a moment.";
    } else if (contains(r.text, "timed out") || contains(r.text, "deadline exceeded")) {
        message = "The request took too long to complete. Please try again in a moment.";
    } else if (creating && contains(r.text, "error sending confirmation email")) {
        message =
            "We could not send the verification email right now. Please try again in a moment.";
    } else if (!creating &&
               (contains(r.text, "email not confirmed") || r.code == "email_not_confirmed")) {
        message =
            "Verify your email address before signing in. Check your inbox and spam folder, "
            "then try again.";
    } else if (contains(r.text, "invalid login credentials")) {
        message = "Incorrect email or password.";
    } else if (creating && contains(r.text, "user already registered")) {
        message = "An account with this email already exists. Try signing in instead.";
    } else if (contains(r.text, "signup is disabled")) {
        message = "New account creation is currently unavailable.";
    } else if (!contains(r.text, "rate limit") && !contains(r.text, "too many requests")) {
        // The general answer comes before the rate-limit one because its condition is negated: a
        // text with neither phrase ends here, and only a rate-limit text reaches the last branch.
        message = "We could not complete that request right now. Please try again.";
    } else {
        message = "Too many attempts were made recently. Please wait a bit and try again.";
    }
    // Added to whichever text was chosen, for example "Incorrect email or password. (Code: 400)".
    if (status) {
        message += " (Code: " + *status + ")";
    }
    return message;
}

std::optional<std::string> validateEmailField(const std::string& text) {
    // Emptiness is tested first so that a blank field asks for an entry instead of calling it
    // invalid.
    if (text.empty()) {
        return "Please enter your email";
    }
    if (text.find('@') == std::string::npos) {
        return "Please enter a valid email";
    }
    return std::nullopt;
}

std::optional<std::string> validatePasswordField(const std::string& text) {
    if (text.empty()) {
        return "Please enter your password";
    }
    if (text.size() < 6) {
        return "Password must be at least 6 characters";
    }
    return std::nullopt;
}

std::optional<std::string> validateConfirmField(const std::string& text,
                                                const std::string& password) {
    // Comes before the comparison, because two empty fields would otherwise count as a match.
    if (text.empty()) {
        return "Please confirm your password";
    }
    if (text != password) {
        return "Passwords do not match";
    }
    return std::nullopt;
}

std::string resendButtonLabel(std::optional<std::chrono::milliseconds> remaining) {
    if (!remaining || remaining->count() <= 0) {
        return "Resend Verification Email";
    }
    // The cast drops part seconds: 65400 ms becomes 65 s, shown as "1:05" with the padding zero.
    // Anything under a second but above zero still shows "0:00" rather than the resend text.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*remaining).count();
    const long long secondsPart = seconds % 60;
    return "Resend in " + std::to_string(seconds / 60) + ":" + (secondsPart < 10 ? "0" : "") +
           std::to_string(secondsPart);
}

// The fragment is cut off before looking for '?', so a question mark inside the fragment is not
// taken for the link's own query. When there is no '#', substr(0, npos) keeps the whole link.
std::map<std::string, std::string> linkParameters(const std::string& uri) {
    const auto hash = uri.find('#');
    const std::string beforeFragment = uri.substr(0, hash);
    std::map<std::string, std::string> params;
    if (const auto question = beforeFragment.find('?'); question != std::string::npos) {
        params = parseQuery(beforeFragment.substr(question + 1));
    }
    if (hash != std::string::npos) {
        std::string fragment = trim(uri.substr(hash + 1));
        if (!fragment.empty() && fragment.front() == '?') {
            fragment.erase(0, 1);
        } else if (const auto question = fragment.find('?');
                   question != std::string::npos && fragment.find('=') > question) {
            // A fragment route ("/reset-password?token_hash=...") carries its own query.
            fragment = fragment.substr(question + 1);
        }
        // Assignment rather than insert lets a fragment value replace one from the query.
        for (auto& [key, value] : parseQuery(fragment)) {
            params[key] = value;
        }
    }
    return params;
}

// A missing parameter reads as an empty string, which matches neither check; links without a known
// error therefore give no outcome.
std::optional<LinkErrorOutcome> linkErrorOutcome(const std::map<std::string, std::string>& params) {
    auto param = [&](const char* key) {
        const auto found = params.find(key);
        return found == params.end() ? std::string() : trim(found->second);
    };
    const std::string error = lower(param("error"));
    const std::string code = lower(param("error_code"));
    // Tested before the broader access_denied, so a link carrying both is reported as expired and
    // sets the flag.
    if (code == "otp_expired") {
        return LinkErrorOutcome{true,
                                "That verification link has expired. Sign in with the same "
                                "email below to request a new one."};
    }
    if (error == "access_denied") {
        return LinkErrorOutcome{false,
                                "That email confirmation link could not be used. Sign in "
                                "with the same email below to request a new one."};
    }
    return std::nullopt;
}

// Returns the bare host without any surrounding sentence. An address without "://" is read from
// its first character.
std::string hostOf(const std::string& address) {
    auto start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto end = address.find_first_of("/?#", start);
    std::string host =
        address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The user part goes before the port: in "me:pw@host:80" this leaves "host:80", then "host".
    // Cutting at a colon first could mistake the one in the user part for the port's when no port
    // follows.
    if (const auto at = host.rfind('@'); at != std::string::npos) {
        host.erase(0, at + 1);
    }
    if (const auto colon = host.rfind(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    return host;
}

}  // namespace kestrova::cloud_account
