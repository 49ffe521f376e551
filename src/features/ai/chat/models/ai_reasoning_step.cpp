/*
 * Converts one step of a reply's work record to a JSON object and back. Reading has three
 * outcomes: a step, none when the label is unusable, or an exception for certain mistyped members.
 * The caller has to tell the last two apart, since none costs one step and the exception can cost
 * the whole record.
 */
#include "features/ai/chat/models/ai_reasoning_step.h"

#include <cmath>
#include <stdexcept>

namespace kestrova::ai {

using Json = nlohmann::ordered_json;

Json AiReasoningStep::toJson() const {
    Json json = Json::object();
    json["label"] = label;
    if (details) {
        json["details"] = *details;
    }
    if (failed) {
        json["failed"] = true;
    }
    if (tool) {
        json["tool"] = *tool;
    }
    if (verb) {
        json["verb"] = *verb;
    }
    // An empty preview is left out and reads back as none.
    if (preview && !preview->empty()) {
        json["preview"] = *preview;
    }
    if (ms) {
        json["ms"] = *ms;
    }
    if (error) {
        json["error"] = *error;
    }
    if (!notes.empty()) {
        json["notes"] = notes;
    }
    return json;
}

namespace {

// Missing and null both mean none, but an empty string is kept as a value.
std::optional<std::string> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw std::invalid_argument(std::string("Reasoning step member is not text: ") + key);
    }
    return it->get<std::string>();
}

}  // namespace

std::optional<AiReasoningStep> AiReasoningStep::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto label = json.find("label");
    if (label == json.end() || !label->is_string() ||
        label->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    AiReasoningStep step;
    step.label = label->get<std::string>();
    // Details are read leniently: a wrong type or an empty text becomes none, where tool, verb,
    // preview and error throw on a wrong type.
    if (const auto d = json.find("details");
        d != json.end() && d->is_string() && !d->get_ref<const std::string&>().empty()) {
        step.details = d->get<std::string>();
    }
    const auto failed = json.find("failed");
    step.failed = failed != json.end() && failed->is_boolean() && failed->get<bool>();
    step.tool = optionalText(json, "tool");
    step.verb = optionalText(json, "verb");
    step.preview = optionalText(json, "preview");
    step.error = optionalText(json, "error");
    if (const auto ms = json.find("ms"); ms != json.end() && !ms->is_null()) {
        if (!ms->is_number()) {
            throw std::invalid_argument("Reasoning step member is not a number: ms");
        }
        // Fractions are cut toward zero, so 12.7 gives 12. The range test must come before the
        // cast, which is undefined for a double that int64 cannot hold.
        const double value = ms->get<double>();
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
            throw std::invalid_argument("Reasoning step member is not a number: ms");
        }
        step.ms = static_cast<std::int64_t>(std::trunc(value));
    }
    if (const auto notes = json.find("notes"); notes != json.end() && notes->is_array()) {
        for (const auto& note : *notes) {
            // Entries that are not text are skipped one by one, without refusing the step.
            if (note.is_string()) {
                step.notes.push_back(note.get<std::string>());
            }
        }
    }
    return step;
}

}  // namespace kestrova::ai
