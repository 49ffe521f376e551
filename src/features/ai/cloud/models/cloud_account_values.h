// The cloud AI account as the backend reports it: consent, the operator's pause, the credit
// snapshot with its used fractions, the price list, and how soon the snapshot is read again.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

struct AiConsentStatus {
    bool accepted = false;
    std::optional<std::string> documentVersion;
    bool serviceReady = true;  // false when the backend has no consent procedure
    bool operator==(const AiConsentStatus&) const = default;
};

// Whether the account's consent lets chats go to the cloud: accepted, for the current document
// (an older one is asked again). The send gate and the panel's consent row both decide by it.
bool isCloudAiConsentApproved(const std::optional<AiConsentStatus>& status);

struct CloudAiServiceStatus {
    bool enabled = true;
    std::optional<std::string> pausedMessage;
    bool operator==(const CloudAiServiceStatus&) const = default;
};

struct AiCreditSnapshot {
    std::int64_t grantedCredits = 0;
    std::int64_t consumedCredits = 0;
    std::int64_t remainingCredits = 0;
    bool exhausted = true;
    bool consentAccepted = false;
    std::optional<DateTime> periodEnd;
    std::int64_t todayConsumedCredits = 0;
    std::int64_t todayCapCredits = 0;
    std::int64_t todayAvailableCredits = 0;
    bool todayExhausted = false;

    static AiCreditSnapshot fromJson(const Json& map);
    double usedFraction() const;
    double todayUsedFraction() const;
};

struct CloudModelPricing {
    std::map<std::string, std::int64_t> creditWeights;  // only weights above 0
    std::set<std::string> inactiveModelKeys;

    static CloudModelPricing fromRows(const Json& rows);
    std::int64_t creditWeightOf(const std::string& modelKey, std::int64_t fallback) const;
};

// The snapshot's next read: 900 s, or 2, 4, 8, 16, then 30 s while at least one credit is held
// by running replies. One schedule serves the whole application.
class AiCreditRefreshSchedule {
  public:
    std::chrono::seconds afterRead(std::int64_t reservedNanoUsd);

  private:
    int quickAttempts_ = 0;
};

}  // namespace kestrova::ai
