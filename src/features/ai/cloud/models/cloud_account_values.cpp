/*
 * Turns the backend's account JSON into plain values that views and the send gate can use
 * directly. The small readers at the top replace missing or mistyped fields with 0 or false, so
 * parsing a snapshot or price list goes on past them. Only the refresh schedule keeps state
 * between calls.
 */
#include "features/ai/cloud/models/cloud_account_values.h"
#include "features/ai/harness/tools/ai_json_text.h"

#include <algorithm>

#include "features/ai/cloud/models/cloud_chat_model.h"

namespace kestrova::ai {
namespace {

// The contains check must come first: reading a missing key of a const Json is undefined.
std::int64_t integerOf(const Json& map, const char* key) {
    return map.contains(key) ? wholeNumberIn(map[key]).value_or(0) : 0;
}

// Only a JSON true counts; the number 1 or the text "true" gives false.
bool flagOf(const Json& map, const char* key) {
    return map.contains(key) && map[key].is_boolean() && map[key].get<bool>();
}

// A whole below 1 gives 0 and avoids the division; 150 of 100 is held at 1.0.
double fraction(std::int64_t part, std::int64_t whole) {
    if (whole < 1) {
        return 0;
    }
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0);
}

}  // namespace

AiCreditSnapshot AiCreditSnapshot::fromJson(const Json& map) {
    AiCreditSnapshot s;
    s.grantedCredits = integerOf(map, "granted_credits");
    s.consumedCredits = integerOf(map, "consumed_credits");
    // Derived here, not read: 100 granted and 130 consumed leave 0, not -30. A grant of 0 counts
    // as exhausted although usedFraction is then 0.
    s.remainingCredits = std::max<std::int64_t>(0, s.grantedCredits - s.consumedCredits);
    s.exhausted = s.grantedCredits <= 0 || s.consumedCredits >= s.grantedCredits;
    s.consentAccepted = flagOf(map, "consent_accepted");
    if (map.contains("period_end") && map["period_end"].is_string()) {
        s.periodEnd = parseIso8601(map["period_end"].get<std::string>());
    }
    s.todayConsumedCredits = integerOf(map, "today_consumed_credits");
    s.todayCapCredits = integerOf(map, "today_cap_credits");
    s.todayAvailableCredits = integerOf(map, "today_available_credits");
    s.todayExhausted = flagOf(map, "today_exhausted");
    return s;
}

// A missing status or document version means not approved.
bool isCloudAiConsentApproved(const std::optional<AiConsentStatus>& status) {
    return status && status->accepted && isCurrentCloudAiConsentVersion(status->documentVersion);
}

double AiCreditSnapshot::usedFraction() const {
    return fraction(consumedCredits, grantedCredits);
}

double AiCreditSnapshot::todayUsedFraction() const {
    return fraction(todayConsumedCredits, todayCapCredits);
}

CloudModelPricing CloudModelPricing::fromRows(const Json& rows) {
    CloudModelPricing pricing;
    if (!rows.is_array()) {
        return pricing;
    }
    for (const auto& row : rows) {
        if (!row.is_object() || !row.contains("model_key") || !row["model_key"].is_string()) {
            continue;
        }
        const std::string key = row["model_key"].get<std::string>();
        // A weight of 0 or less is not stored, so creditWeightOf answers with the caller's
        // fallback. For a repeated key the last positive weight wins.
        if (const auto weight = integerOf(row, "credit_weight_bps"); weight > 0) {
            pricing.creditWeights[key] = weight;
        }
        // Only an explicit false marks a model inactive; a missing or null flag does not.
        if (row.contains("is_active") && row["is_active"] == false) {
            pricing.inactiveModelKeys.insert(key);
        }
    }
    return pricing;
}

std::int64_t CloudModelPricing::creditWeightOf(const std::string& modelKey,
                                               std::int64_t fallback) const {
    const auto found = creditWeights.find(modelKey);
    return found == creditWeights.end() ? fallback : found->second;
}

std::chrono::seconds AiCreditRefreshSchedule::afterRead(std::int64_t reservedNanoUsd) {
    if (reservedNanoUsd < kNanoUsdPerCredit) {
        quickAttempts_ = 0;
        return std::chrono::seconds(900);
    }
    // The clamp keeps the shift small however long credits stay held: the fifth read gives 2 << 4
    // = 32, cut to 30. A read below one credit restarts the series at 2.
    const int attempt = std::clamp(quickAttempts_, 0, 4);
    ++quickAttempts_;
    return std::chrono::seconds(std::clamp(2 << attempt, 2, 30));
}

}  // namespace kestrova::ai
