// What the cloud AI account views show, computed without GTK: the usage sheet body, the rings'
// colours, the settings row's status line, the usage circle's tooltip, the verification badge,
// the consent notice and the sensitive-notes warning, and the cloud AI switch's flows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/cloud/models/cloud_account_values.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/cloud/services/cloud_ai_account.h"
#include "features/ai/cloud/services/cloud_response_verification.h"

namespace kestrova::ai {

// The legal pages the consent notice links to (settings of the build, environment overrides;
// empty when not set).
std::string cloudAiDataProcessingUrl();
std::string privacyPolicyUrl();

// Whole numbers with digit grouping: 12345 → "12,345".
std::string groupedNumber(std::int64_t value);

struct CloudUsageSheetBody {
    double daily = 0;    // today's used fraction
    double monthly = 0;  // this month's used fraction
    bool dailyLow = false;
    bool monthlyLow = false;
    std::string headline;
    std::optional<std::string> footnote;
    std::string centre;           // "74%"
    std::string accessibleValue;  // "26 percent used today, 10 percent used this month"
    std::string todayLegend;
    std::string monthLegend;
    std::optional<std::string> resets;  // "Resets Jan 1"
    bool consentAccepted = false;
};
CloudUsageSheetBody cloudUsageSheetBody(const AiCreditSnapshot& snapshot);

std::string cloudUsageTooltip(const AiCreditSnapshot& snapshot);
std::string cloudAiSettingsStatus(const CloudAiServiceStatus& service,
                                  const AiCreditSnapshot& snapshot);
std::string consentRowSubtitle(bool approved);
std::string verificationBadgeText(const CloudResponseVerification& verification);

struct CloudConsentNoticeTexts {
    std::string title;
    std::vector<std::pair<std::string, std::string>> sections;  // heading (may be empty), text
};
// For the chosen model and its own provider, so the user approves the provider the data goes to.
CloudConsentNoticeTexts cloudConsentNoticeTexts(const CloudChatModel& model);

struct SensitiveNotesWarningTexts {
    std::string title;
    std::string body;
};
SensitiveNotesWarningTexts sensitiveNotesWarningTexts(const CloudChatModel& model);

// The chat panel's message for a consent outcome (none for accepted and declined).
std::optional<std::string> chatConsentOutcomeMessage(CloudAiConsentOutcome outcome,
                                                     const CloudChatModel& model);

// What the cloud AI switch (settings row, usage sheet) needs around it.
struct CloudAiSwitchPorts {
    std::function<Task<CloudAiConsentOutcome>()> requestConsent;
    std::function<Task<bool>()> confirmTurnOff;  // "Turn off cloud AI?"
    std::function<Task<void>()> revoke;
    std::function<void()> refreshConsent;
    std::function<void()> refreshSnapshot;
    std::function<void(std::string)> showError;
    std::function<bool()> stillShown;
};
// On: consent, then refresh or a message. Off: confirm, revoke, refresh; a failed revoke
// propagates without a message.
Task<void> switchCloudAi(bool on, CloudAiSwitchPorts ports);

}  // namespace kestrova::ai
