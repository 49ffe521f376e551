// What a turn did: its function calls in order, the decisions it read, and whether the model
// wrote memory or managed a skill. Kept in recovery records and read by the background review.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "features/ai/harness/common/ai_turn_decisions.h"

namespace kestrova::ai {

struct AiToolCallTrace {
    std::string name;
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    bool operator==(const AiToolCallTrace&) const = default;
};

struct AiTurnTrace {
    std::vector<AiToolCallTrace> calls;
    std::vector<std::pair<AiDecision, std::string>> decisions;  // not stored
    bool wroteMemory = false;
    bool wroteSkill = false;

    nlohmann::ordered_json toJson() const;
    // Throws AiRecoveryFieldError naming "trace.<field>".
    static AiTurnTrace fromJson(const nlohmann::ordered_json& json);
};

}  // namespace kestrova::ai
