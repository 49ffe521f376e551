/*
 * Converts a turn trace to JSON and reads it back strictly: a missing or wrongly typed field
 * throws an error naming its path instead of falling back to a default. Decisions are neither
 * written nor read, so they are empty after a round trip.
 */
#include "features/ai/harness/common/ai_turn_trace.h"

#include "features/ai/harness/common/ai_recovery_field_error.h"

namespace kestrova::ai {

using Json = nlohmann::ordered_json;

Json AiTurnTrace::toJson() const {
    Json list = Json::array();
    for (const auto& c : calls) {
        list.push_back(Json{{"name", c.name}, {"arguments", c.arguments}, {"result", c.result}});
    }
    return Json{
        {"calls", std::move(list)}, {"wroteMemory", wroteMemory}, {"wroteSkill", wroteSkill}};
}

AiTurnTrace AiTurnTrace::fromJson(const Json& json) {
    if (!json.is_object())
        throw AiRecoveryFieldError("trace");
    AiTurnTrace trace;
    for (const auto* key : {"wroteMemory", "wroteSkill"}) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_boolean()) {
            throw AiRecoveryFieldError(std::string("trace.") + key);
        }
    }
    // Indexing a const JSON object requires the key to exist; the loop above has established that
    // for both flags, so it must stay ahead of these reads.
    trace.wroteMemory = json["wroteMemory"].get<bool>();
    trace.wroteSkill = json["wroteSkill"].get<bool>();
    const auto calls = json.find("calls");
    if (calls == json.end() || !calls->is_array())
        throw AiRecoveryFieldError("trace.calls");
    for (const auto& c : *calls) {
        if (!c.is_object())
            throw AiRecoveryFieldError("trace.call");
        const auto name = c.find("name");
        if (name == c.end() || !name->is_string())
            throw AiRecoveryFieldError("trace.call.name");
        const auto arguments = c.find("arguments");
        if (arguments == c.end() || !arguments->is_object()) {
            throw AiRecoveryFieldError("trace.call.arguments");
        }
        const auto result = c.find("result");
        if (result == c.end() || !result->is_object()) {
            throw AiRecoveryFieldError("trace.call.result");
        }
        // Reached once all three fields have passed. One bad call rejects the whole trace, since
        // the throw leaves before anything is returned.
        trace.calls.push_back({name->get<std::string>(), *arguments, *result});
    }
    return trace;
}

}  // namespace kestrova::ai
