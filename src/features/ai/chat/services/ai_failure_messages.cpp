/*
 * Chooses the sentence a user reads for a failed reply or an unusable cloud model. Errors are
 * judged partly by their exception type and partly by searching their lowercased text, which also
 * covers failures that arrive as plain text. The tests form one ordered chain where the first
 * match wins: own server, local engine and model trouble, refusals by the relay, then rejections
 * by the provider. The paused test and the paused sentence can also be used on their own, and the
 * access message reuses that sentence.
 */
#include "features/ai/chat/services/ai_failure_messages.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/runtime/ollama/ollama_model_info.h"

namespace kestrova::ai {

namespace {

// A null pointer gives an empty text, which matches none of the searches. The message is copied
// into a string before the exception goes out of scope.
std::string errorText(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string lower(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Case-sensitive, so the text must already be lowercased and the parts must be written in lower
// case.
bool has(const std::string& t, std::string_view part) {
    return t.find(part) != std::string::npos;
}
bool hasAny(const std::string& t, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return has(t, p); });
}

constexpr const char* kImageText =
    "Image input is not supported by this on-device AI option yet. Remove the image or choose a "
    "compatible option.";

// Needs a non-null error, as rethrowing null is undefined. The caller gets here only after finding
// a marker in the error's text, and a null error has no text. Another exception type or an
// unlisted code gives no reason, which leads to the generic sentence.
std::optional<std::string> providerReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CloudAiProviderException& e) {
        const std::string code = e.providerCode.value_or("");
        if (code == "credit_balance_exhausted") {
            return "its prepaid credit balance is exhausted";
        }
        if (code == "project_spend_limit_exceeded") {
            return "its project spending limit was reached";
        }
        if (code == "organization_spend_limit_exceeded") {
            return "its organization spending limit was reached";
        }
        if (code == "organization_usage_limit_exceeded") {
            return "its organization usage limit was reached";
        }
        // Comes after the more exact codes, and also accepts the error's type, so a quota failure
        // with no code still gets a reason.
        if (code == "insufficient_quota" || code == "billing_hard_limit_reached" ||
            code == "billing_not_active" || e.providerType == "insufficient_quota") {
            return "a billing or usage limit was reached";
        }
    } catch (...) {
    }
    return std::nullopt;
}

// The own server's failures are already said for the user ("Ollama is not running at …").
std::optional<std::string> ownServerText(const std::exception_ptr& error) {
    // Unlike the provider lookup, this runs for every error, null included, so it has to test
    // before rethrowing.
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const OllamaException& e) {
        return std::string(e.what());
    } catch (...) {
    }
    return std::nullopt;
}

// The relay's address answered with a server error and no refusal of the relay's own (a
// gateway's or a server's error page): the service is away for now, which approval and plan
// have nothing to do with.
bool serverErrorPage(const std::exception_ptr& error, const std::string& t) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CloudAiDeniedException& e) {
        // Matches "HTTP_5" plus exactly two more characters: "HTTP_503" passes, while "HTTP_5" or
        // "HTTP_5030" does not.
        return e.code.size() == 8 && e.code.starts_with("HTTP_5");
    } catch (...) {
    }
    // Reached for errors of other types, which may still carry the denial as text; the part is in
    // lower case because the text is.
    return has(t, "cloudaideniedexception(http_5");
}

// Takes both the error and its lowercased text, since some steps need the type and others the
// words. The order of the steps is part of the behaviour: moving a broad test up changes which
// sentence wins.
std::string body(const std::exception_ptr& error, const std::string& t, const std::string& label,
                 bool isCloud, bool onDevice) {
    // Must come first: an own server's message with "model" and "not found" in it would otherwise
    // be answered with advice about a download on this device.
    if (auto own = ownServerText(error)) {
        return *own;
    }
    if (has(t, "vision encoder")) {
        return kImageText;
    }
    // The first group of words is enough alone. "image input" and "vision input" are not, and need
    // a word of refusal too: "image input is not supported" matches, "image input received" does
    // not.
    if (hasAny(t, {"supportimage", "image modality", "multimodal input"}) ||
        (hasAny(t, {"image input", "vision input"}) &&
         hasAny(t, {"unsupported", "not supported", "unavailable"}))) {
        return kImageText;
    }
    // "image not found" is here a loader's wording for a missing library. It is tested before the
    // model check below, whose "not found" would also match when the text mentions a model.
    if (hasAny(t, {"dynamic library", "dlopen", "library not loaded", "image not found"})) {
        return "The local AI engine could not start. Restart Kestrova. If this continues, update "
               "or reinstall the app.";
    }
    if (hasAny(t, {"out of memory", "memory allocation", "cannot allocate memory"})) {
        return "On-device AI needs more available memory. Close other apps or choose a smaller "
               "option, then try again.";
    }
    if (hasAny(t, {"incomplete download", "integrity check", "corrupt", "truncated"})) {
        return "The selected AI download is incomplete or damaged, and no verified fallback is "
               "available. Retry the download in AI settings.";
    }
    if (has(t, "model") && hasAny(t, {"not found", "no such file", "missing"})) {
        return "The selected on-device AI option is unavailable. Check its download in AI "
               "settings, then try again.";
    }
    if (has(t, "unsupported") && hasAny(t, {"architecture", "platform", "backend"})) {
        return "This on-device AI option is not supported by the current device configuration. "
               "Choose a compatible option in AI settings.";
    }
    const std::string generic =
        label + " could not finish this reply. Try again, or switch to an on-device option.";
    // Text with neither provider marker is a relay denial or something unknown. Text with a
    // provider marker skips the denial codes, even if it also contains a denial.
    if (!has(t, "cloudaiprovider") && !has(t, "provider_http_")) {
        // With no cloud marker at all, the caller's isCloud flag decides the wording, because the
        // text does not tell where the reply was running.
        if (!has(t, "cloudaidenied")) {
            return isCloud ? generic
                           : "Local AI could not finish this reply. Try again or choose a "
                             "different on-device option.";
        }
        if (has(t, "ai_cloud_paused")) {
            return cloudAiPausedMessage(label, onDevice);
        }
        if (has(t, "ai_consent_required")) {
            return "Cloud AI processing is turned off. Turn it back on in AI settings to use " +
                   label + ".";
        }
        if (has(t, "ai_auth_required")) {
            return "Sign in to use " + label + ".";
        }
        if (has(t, "ai_daily_limit")) {
            return "Today's Kestrova cloud AI allowance is used up. It resets at midnight UTC. "
                   "Choose an on-device option to continue now.";
        }
        if (has(t, "ai_quota_exhausted")) {
            return "This month's Kestrova cloud AI allowance is used up. Wait for the monthly "
                   "reset, or choose an on-device option.";
        }
        if (has(t, "bad_request")) {
            return label +
                   " could not take this request. Try again, or switch to an on-device option.";
        }
        // Tested after the named codes, so a known refusal keeps its own sentence, and before the
        // last one, which would send the user to check approval and plan during an outage.
        if (serverErrorPage(error, t)) {
            return onDevice
                       ? label + " is unavailable right now. Pick on-device AI to keep chatting."
                       : label + " is unavailable right now.";
        }
        return label +
               " is not available right now. Check cloud AI approval and your plan in AI settings.";
    }
    if (const auto reason = providerReason(error)) {
        return "The provider for " + label + " rejected this request because " + *reason +
               ". This is separate from your Kestrova credits. Choose another AI option.";
    }
    return generic;
}

}  // namespace

std::string friendlyAiErrorMessage(const std::exception_ptr& error,
                                   const std::optional<std::string>& modelLabel, bool isCloud,
                                   bool includeDiagnostics, std::optional<bool> onDeviceAvailable) {
    const std::string raw = errorText(error);
    // Without a label the sentences say "Cloud AI", and an unknown on-device state counts as
    // available, so they may suggest switching to it.
    std::string text = body(error, lower(raw), modelLabel.value_or("Cloud AI"), isCloud,
                            onDeviceAvailable.value_or(true));
    if (includeDiagnostics) {
        // The raw text goes in with its original case, inside a markdown code fence below the
        // sentence.
        text += "\n\n```\n" + raw + "\n```";
    }
    return text;
}

bool isCloudAiPausedError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CloudAiDeniedException& e) {
        // For a real denial the code alone decides, whatever its text says; the text search below
        // serves other exception types.
        return e.code == "AI_CLOUD_PAUSED";
    } catch (...) {
    }
    const std::string t = lower(errorText(error));
    // Both markers are required, so a text that merely mentions the paused code does not count.
    return has(t, "cloudaidenied") && has(t, "ai_cloud_paused");
}

std::string cloudAiPausedMessage(const std::string& label, bool canUseOnDevice,
                                 const std::optional<std::string>& ownerMessage) {
    const std::string suffix =
        canUseOnDevice ? "Choose an on-device option to keep chatting." : "Try again later.";
    // The owner's message replaces the standard explanation, label included, but the advice at the
    // end stays.
    if (ownerMessage) {
        return *ownerMessage + " " + suffix;
    }
    return "Kestrova has paused cloud AI for everyone for now, so " + label + " can't answer. " +
           suffix;
}

// The checks run from the broadest obstacle to the narrowest, and the first one that applies is
// reported. State that is not loaded yet is passed over: signed in, with service and consent both
// unknown, ends at "is unavailable right now".
std::string cloudModelAccessMessage(const std::optional<std::string>& cloudModelId,
                                    const CloudModelAccessState& state) {
    const std::string label = cloudChatModelOrDefault(cloudModelId).modelLabel;
    if (!state.signedIn) {
        return label + " needs a signed-in account.";
    }
    // An unknown service state is not treated as a pause; only an explicit false is.
    if (state.serviceEnabled && !*state.serviceEnabled) {
        return cloudAiPausedMessage(label, state.localRuntimeEnabled, state.pauseMessage);
    }
    // Comes before the approval check, so users are not asked for an approval that their account's
    // backend does not provide.
    if (state.consent && !state.consent->backendProvidesConsent) {
        return label + " is not set up on this account yet.";
    }
    // Approval of an outdated consent version counts the same as no approval.
    if (state.consent &&
        (!state.consent->accepted || !isCurrentCloudAiConsentVersion(state.consent->version))) {
        return label + " needs your approval to process chats in the cloud.";
    }
    return label + " is unavailable right now.";
}

}  // namespace kestrova::ai
