// A function the assistant's model may call, and one call it asked for. Chat formats render the
// definitions into prompts and parse calls out of model text; the tool loop validates and runs
// the calls. Both sides share these two values.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kestrova::ai {

// A call the model asked for: the function's name and its arguments map. `providerCallId` is the
// runtime's own id of the call when the runtime parsed it itself (its answer must carry it).
struct AiFunctionCall {
    std::string name;
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    std::optional<std::string> providerCallId{};
    bool operator==(const AiFunctionCall&) const = default;
};

// A function offered to the model: name, description and JSON-schema parameters, plus what the
// tool loop needs to show and run it.
struct AiFunctionDefinition {
    std::string name;
    std::string description;
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    // The running line shown to the user, ending in "…"; none falls back to the function's label.
    std::optional<std::string> activityLabel{};
    // Raises the loop's per-result character allowance for this function.
    std::optional<int> maxResultCharacters{};
    // One made-up call's arguments, returned with invalid-argument results.
    std::optional<nlohmann::ordered_json> example{};
    // Runs side generations of its own through the runtime (set by the registry).
    bool modelBacked = false;
};

}  // namespace kestrova::ai
