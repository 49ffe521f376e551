// Everything one harness turn needs, stored with the turn's checkpoint so an interrupted reply
// resumes with exactly the same inputs; its version-1 JSON form is strict on reading.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/harness/common/ai_model_rating.h"
#include "features/ai/harness/common/ai_runtime_budget.h"

namespace kestrova::ai {

struct AiTurnImage {
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> mimeType;
    bool operator==(const AiTurnImage&) const = default;
};

// One earlier message of the conversation, with the runtime's own opaque state of it.
struct AiTurnMessage {
    std::string role;
    std::string content;
    std::optional<std::string> providerStateJson;
    std::vector<AiTurnImage> images;
    bool operator==(const AiTurnMessage&) const = default;
};

// Image bytes that are a string but not Base64.
class AiBase64FormatError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Seconds east of UTC written in an ISO 8601 date-time ("+01:00"); none for "Z" or no zone.
std::optional<int> parseUtcOffset(std::string_view text);

struct AiHarnessTurn {
    std::string prompt;
    std::string attachmentContext;
    std::vector<AiTurnImage> images;
    std::vector<AiTurnMessage> history;
    AiRuntimeBudget runtimeBudget;
    AiExecutionProfile executionProfile = AiExecutionProfile::grounded;
    double temperature = 0.7;
    bool reasoning = false;
    std::optional<std::string> reasoningEffort;
    DateTime now;
    // The local UTC offset the turn started with; none for records written in UTC ("Z") or
    // without a zone, which keep the zone they were read in.
    std::optional<int> nowUtcOffsetSeconds;
    AiSummaryLimits summaryLimits;
    std::optional<std::string> conversationId;
    std::optional<std::string> preferredName;
    std::optional<std::string> customInstruction;
    std::vector<std::int64_t> openNoteIds;
    std::vector<std::int64_t> editableNoteIds;
    std::optional<std::int64_t> openFolderId;
    AiHarnessTier harnessTier = AiHarnessTier::full;

    // A turn started at `now` in the local zone, remembering that zone's offset.
    void startAt(DateTime local);
    // The clock value whose calendar fields are the wall clock where the turn started, so a
    // resumed turn computes "today" with the day it began.
    DateTime calculatorNow() const;
    // "2025-03-03T00:30:00+01:00", or the UTC form when no offset is known.
    std::string nowText() const;

    nlohmann::ordered_json toJson() const;
    // Throws AiRecoveryFieldError naming the first field that fails.
    static AiHarnessTurn fromJson(const nlohmann::ordered_json& json);
    bool operator==(const AiHarnessTurn&) const = default;
};

}  // namespace kestrova::ai
