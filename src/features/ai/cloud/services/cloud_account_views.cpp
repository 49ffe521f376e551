/*
 * Turns account values into the words and numbers the cloud AI views show. Apart from
 * switchCloudAi, the functions hold no state and do no waiting: they map a snapshot, status or
 * model to text, and where several conditions hold at once the order of the checks decides which
 * one the user reads. switchCloudAi is a coroutine that works only through the ports it is given,
 * asking the user first and refreshing the account data after a change.
 */
#include "features/ai/cloud/services/cloud_account_views.h"

#include <cmath>
#include <cstdlib>

namespace kestrova::ai {
namespace {

// Rounds to the nearest whole percent without clamping: 0.256 gives 26, and a fraction above 1
// gives more than 100.
int percent(double fraction) {
    return static_cast<int>(std::lround(fraction * 100));
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A variable that is set but empty counts as unset, so it cannot blank out the built-in address.
std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::string cloudAiDataProcessingUrl() {
    return fromEnvironment("KESTROVA_CLOUD_AI_DATA_URL", KESTROVA_CLOUD_AI_DATA_URL_DEFAULT);
}

std::string privacyPolicyUrl() {
    return fromEnvironment("KESTROVA_PRIVACY_URL", KESTROVA_PRIVACY_URL_DEFAULT);
}

std::string groupedNumber(std::int64_t value) {
    // The sign is kept apart so that it never counts as a digit; otherwise -123456 would become
    // "-,123,456".
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right, so an inserted comma does not shift the places still to come. 1234567
    // has 7 digits: a comma at 4 gives "1234,567", then one at 1 gives "1,234,567". Stopping at 0
    // avoids a leading comma.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return value < 0 ? "-" + digits : digits;
}

CloudUsageSheetBody cloudUsageSheetBody(const AiCreditSnapshot& s) {
    CloudUsageSheetBody body;
    body.daily = s.todayUsedFraction();
    body.monthly = s.usedFraction();
    // The exhausted flags count on their own, so a spent limit shows as low even if its fraction
    // is below 0.8.
    body.dailyLow = s.todayExhausted || body.daily >= 0.8;
    body.monthlyLow = s.exhausted || body.monthly >= 0.8;
    // The monthly limit comes first: with both limits spent, tomorrow brings no credits back. The
    // footnote below keeps the same order, so headline and footnote speak of the same limit.
    body.headline = s.exhausted                        ? "Monthly limit reached"
                    : s.todayExhausted                 ? "Daily limit reached"
                    : body.dailyLow || body.monthlyLow ? "Running low"
                                                       : "Plenty left";
    if (s.exhausted) {
        body.footnote = "Chats continue on device until the monthly reset.";
    } else if (s.todayExhausted) {
        body.footnote = "Chats continue on device until tomorrow.";
    }
    // The centre shows what is left while the accessible text says what is used: a daily fraction
    // of 0.26 gives "74%" here and "26 percent used today" there.
    body.centre = std::to_string(static_cast<int>(std::lround(100 - 100 * body.daily))) + "%";
    body.accessibleValue = std::to_string(percent(body.daily)) + " percent used today, " +
                           std::to_string(percent(body.monthly)) + " percent used this month";
    body.todayLegend = groupedNumber(s.todayAvailableCredits) + " of " +
                       groupedNumber(s.todayCapCredits) + " left today";
    body.monthLegend = groupedNumber(s.remainingCredits) + " of " +
                       groupedNumber(s.grantedCredits) + " this month";
    // The day is taken in local time, so a period ending at 00:00 UTC on 1 January reads "Resets
    // Dec 31" west of UTC. Without a period end the line stays unset.
    if (s.periodEnd) {
        const auto local = s.periodEnd->toLocal();
        body.resets =
            std::string("Resets ") + kMonths[local.month() - 1] + " " + std::to_string(local.day());
    }
    body.consentAccepted = s.consentAccepted;
    return body;
}

// Uses the same two credit counts as the sheet's legends, so the tooltip and the sheet agree for
// one snapshot.
std::string cloudUsageTooltip(const AiCreditSnapshot& s) {
    return "Cloud AI usage\nToday: " + groupedNumber(s.todayAvailableCredits) +
           " credits left\nThis month: " + groupedNumber(s.remainingCredits) +
           " credits left\nClick for details";
}

// The first match wins. A service pause hides the account's own state, and missing consent hides
// the limits, which matter only once cloud chats are allowed.
std::string cloudAiSettingsStatus(const CloudAiServiceStatus& service, const AiCreditSnapshot& s) {
    if (!service.enabled) {
        return service.pausedMessage.value_or("Kestrova has paused cloud AI for everyone for now.");
    }
    if (!s.consentAccepted) {
        return "Off. Chats stay on this device.";
    }
    if (s.exhausted) {
        return "Monthly limit reached. Chats continue on device.";
    }
    if (s.todayExhausted) {
        return "Daily limit reached. Chats continue on device until tomorrow.";
    }
    return "On. Cloud chats leave this device.";
}

std::string consentRowSubtitle(bool approved) {
    return approved ? "Approved. Cloud chats leave this device."
                    : "Not approved. Cloud AI is unavailable until you agree.";
}

// Without a default case, a compiler that warns about switches can point out a newly added status.
// A value that matches no case gets the same text as unavailable.
std::string verificationBadgeText(const CloudResponseVerification& v) {
    switch (v.status) {
        case CloudVerificationStatus::idle:
            return "Checksum not checked yet. Send a message to verify a response.";
        case CloudVerificationStatus::pending:
            return "Checking the latest NEAR AI request and response…";
        case CloudVerificationStatus::verified: {
            // Two signers have their own sentence; any other value, an empty one included, gets
            // the general one.
            const std::string signer = v.signer == "gateway" ? "Signed by the NEAR gateway."
                                       : v.signer == "provider_tee"
                                           ? "Signed by the model provider."
                                           : "All model calls verified.";
            return "Checksum and signature verified for the latest NEAR AI request in this "
                   "session. " +
                   signer + " Hardware attestation is not independently verified by Kestrova.";
        }
        case CloudVerificationStatus::failed:
            return "Checksum or signature verification failed. This response is not verified.";
        case CloudVerificationStatus::unavailable:
            break;
    }
    return "Verification unavailable or interrupted. This response is not verified.";
}

// Only the model and provider names vary. The statements on retention, training, credits and
// sensitive notes are fixed text, so they have to hold for every model passed in; a provider with
// other terms needs other wording. Nothing here carries a consent version: requestCloudAiConsent
// checks the one the backend returns.
CloudConsentNoticeTexts cloudConsentNoticeTexts(const CloudChatModel& model) {
    const std::string& name = model.displayName;
    const std::string& shortName = model.shortName;
    const std::string& provider = model.providerName;
    CloudConsentNoticeTexts t;
    t.title = name + " runs in the cloud";
    t.sections = {
        {"", name + " runs on " + provider + "'s servers, not on your device. " + provider +
                 " is the one model provider, on its standard terms: it keeps requests for up to "
                 "30 days for abuse monitoring, and does not use them to train its models."},
        {"What leaves your device",
         "Your messages, the notes and folder names " + shortName +
             " reads for a reply, its memory of you, earlier chats it looks up, and a short "
             "review after each reply that updates that memory. Every note a reply reads shows "
             "in its activity line."},
        {"Reasoning", shortName +
                          "'s reasoning is stored encrypted with the chat and sent back with your "
                          "later messages, so a chat can carry on where it left off."},
        {"Credits",
         "Each reply spends credits from your account's monthly allowance. When the allowance "
         "runs out, chats continue on this device until it resets."},
        {"Sensitive notes",
         "Sensitive notes stay on your device unless you let them out. " + shortName +
             " gets sensitive text only after a warning, in two cases: sensitive notes are shown "
             "and the chat's \"Sensitive notes\" switch is on, or the chat is already marked "
             "sensitive, which includes its earlier messages. Sensitive memory and earlier "
             "sensitive chats go with them."},
        {"", "Kestrova does not send your account or IP address to " + provider +
                 ". Your words may still identify you. You are asked once per account, and again "
                 "when this notice changes."}};
    return t;
}

// Builds the text only. The promise not to ask again has to be kept by whoever shows the warning,
// since no answer is recorded here.
SensitiveNotesWarningTexts sensitiveNotesWarningTexts(const CloudChatModel& model) {
    return {"Sensitive notes will leave your device",
            model.displayName +
                " will read the sensitive notes this chat can see, with sensitive memory and "
                "earlier sensitive chats, and send them to " +
                model.providerName + ". This chat will not ask again."};
}

// Gives sign-in and backend problems their own messages, where switchCloudAi folds them into its
// general failure text.
std::optional<std::string> chatConsentOutcomeMessage(CloudAiConsentOutcome outcome,
                                                     const CloudChatModel& model) {
    switch (outcome) {
        case CloudAiConsentOutcome::notSignedIn:
            return "Sign in to use " + model.displayName + ".";
        case CloudAiConsentOutcome::backendUnavailable:
            return "Cloud AI is not set up on this account yet.";
        case CloudAiConsentOutcome::documentOutdated:
            return "Cloud AI is being updated on this account. Try again later.";
        case CloudAiConsentOutcome::failed:
            return "Could not save your approval. Check your connection and try again.";
        case CloudAiConsentOutcome::accepted:
        case CloudAiConsentOutcome::declined:
            break;
    }
    return std::nullopt;
}

// The ports are taken by value so that they live in the coroutine's frame across the waits; a
// reference could dangle by the time the user answers.
Task<void> switchCloudAi(bool on, CloudAiSwitchPorts ports) {
    if (on) {
        auto asking = ports.requestConsent();
        const auto outcome = co_await std::move(asking);
        // The view may have gone while the user was deciding; the outcome is then dropped without
        // a refresh or message.
        if (!ports.stillShown()) {
            co_return;
        }
        if (outcome == CloudAiConsentOutcome::accepted) {
            ports.refreshSnapshot();
        } else if (outcome == CloudAiConsentOutcome::documentOutdated) {
            ports.showError("Cloud AI is being updated on this account. Try again later.");
        } else if (outcome != CloudAiConsentOutcome::declined) {
            ports.showError("Could not save your approval. Try again later.");
        }
        co_return;
    }
    auto confirming = ports.confirmTurnOff();
    const bool yes = co_await std::move(confirming);
    // A yes that arrives after the view has gone revokes nothing.
    if (!yes || !ports.stillShown()) {
        co_return;
    }
    // The refreshes wait for the revoke to finish, so they do not read the old consent, and are
    // skipped if it throws. The view is not checked again here, so both refresh ports have to work
    // without it.
    auto revoking = ports.revoke();
    co_await std::move(revoking);
    ports.refreshConsent();
    ports.refreshSnapshot();
}

}  // namespace kestrova::ai
