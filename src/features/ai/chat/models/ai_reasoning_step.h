// One line of the work record a finished reply keeps: a step of the turn with its outcome, and
// the JSON object it is stored as inside the reply's reasoning record.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ai {

struct AiReasoningStep {
    std::string label{};
    std::optional<std::string> details{};
    bool failed = false;
    std::optional<std::string> tool{};
    std::optional<std::string> verb{};
    std::optional<std::string> preview{};
    std::optional<std::int64_t> ms{};
    std::optional<std::string> error{};
    std::vector<std::string> notes{};

    // Members in a fixed order, each only when it carries something.
    nlohmann::ordered_json toJson() const;
    // None for an object without a non-empty "label"; std::invalid_argument for a member of the
    // wrong type (the whole record is then unreadable).
    static std::optional<AiReasoningStep> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const AiReasoningStep&, const AiReasoningStep&) = default;
};

}  // namespace kestrova::ai
