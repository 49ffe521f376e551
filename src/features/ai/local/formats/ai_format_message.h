// The conversation as a GGUF chat format sees it (messages with roles, reasoning and function
// calls), the functions it may offer, and the split of raw model output into visible text,
// reasoning and calls.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestrova::ai {

// A call the model asked for: the function's name and its arguments map.
struct AiFunctionCall {
    std::string name;
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    bool operator==(const AiFunctionCall&) const = default;
};

// A function offered to the model: name, description and JSON-schema parameters.
struct AiFunctionDefinition {
    std::string name;
    std::string description;
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
};

enum class AiFormatRole { system, user, assistant, tool };

struct AiFormatMessage {
    AiFormatRole role = AiFormatRole::user;
    std::string content;
    std::optional<std::string> reasoning;   // an assistant turn's reasoning
    std::vector<AiFunctionCall> toolCalls;  // assistant turns only
};

// Raw model text split into what the user sees, the model's reasoning and its function calls.
struct AiFilteredOutput {
    std::string text;
    std::string reasoning;
    std::vector<AiFunctionCall> calls;

    // This output followed by `later`.
    AiFilteredOutput merge(const AiFilteredOutput& later) const;
    bool empty() const { return text.empty() && reasoning.empty() && calls.empty(); }
};

}  // namespace kestrova::ai
