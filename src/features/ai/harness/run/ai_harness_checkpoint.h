// The harness part of a recovery record: everything a resumed turn needs to send the model
// exactly what the interrupted one prepared. The document is built once and kept as written.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/ai/harness/common/ai_turn_trace.h"
#include "features/ai/harness/models/ai_harness_checkpoint.h"

namespace kestrova::ai {

// Asked for a snapshot before the turn was prepared.
class AiHarnessStateError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The parts that do not change during a turn; their JSON is made once and shared by every
// snapshot of the turn.
struct AiHarnessFrozenParts {
    std::shared_ptr<const nlohmann::ordered_json> skillCatalog;
    std::shared_ptr<const nlohmann::ordered_json> memorySnapshot;
    std::shared_ptr<const nlohmann::ordered_json> toolNames;
};

struct AiHarnessPreparedState {
    std::optional<std::string> preparedPrompt;
    std::optional<std::string> systemInstruction;
    nlohmann::ordered_json registry = nlohmann::ordered_json::object();
    nlohmann::ordered_json library = nlohmann::ordered_json::object();
    std::vector<std::string> loadedSkills;
    AiHarnessFrozenParts frozen;
    AiTurnTrace trace;
    std::string toolContract;
};

// Throws AiHarnessStateError "The AI turn has not been prepared." without a prepared prompt
// and system instruction.
AiHarnessCheckpoint harnessSnapshot(const AiHarnessPreparedState& state);

}  // namespace kestrova::ai
