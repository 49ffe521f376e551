/*
 * Turns the prepared state of a turn into one JSON document, and throws while the prompt or the
 * system instruction is still unset.
 */
#include "features/ai/harness/run/ai_harness_checkpoint.h"

namespace kestrova::ai {

namespace {

using Json = nlohmann::ordered_json;

// Copies the shared part, so the document does not depend on it afterwards. An unset part gives
// the fallback, so its key is still written, with the array or object kind a reader expects.
Json partOrEmpty(const std::shared_ptr<const Json>& part, Json fallback) {
    return part ? *part : std::move(fallback);
}

}  // namespace

AiHarnessCheckpoint harnessSnapshot(const AiHarnessPreparedState& state) {
    if (!state.preparedPrompt || !state.systemInstruction) {
        throw AiHarnessStateError("The AI turn has not been prepared.");
    }
    auto document = std::make_shared<Json>(Json{
        {"version", 1},
        {"preparedPrompt", *state.preparedPrompt},
        {"systemInstruction", *state.systemInstruction},
        {"registry", state.registry},
        {"library", state.library},
        {"loadedSkills", state.loadedSkills},
        {"skillCatalog", partOrEmpty(state.frozen.skillCatalog, Json::array())},
        {"memorySnapshot", partOrEmpty(state.frozen.memorySnapshot, Json::object())},
        {"trace", state.trace.toJson()},
        {"toolNames", partOrEmpty(state.frozen.toolNames, Json::array())},
        {"toolContract", state.toolContract},
    });
    return {std::move(document)};
}

}  // namespace kestrova::ai
