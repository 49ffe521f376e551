/*
 * Condenses, stores and summarises the record of how a reply was made. capture builds a record
 * from a finished turn, and withReview adds the later review to a copy, leaving the first record
 * untouched. toJson omits what is empty, and tryParse reads an omitted member as absent. The
 * reading helpers report a wrong type by throwing, which tryParse turns into "no record". The
 * display texts are computed from the fields on each call and are not stored.
 */
#include "features/ai/chat/models/ai_message_reasoning.h"

#include <cmath>

#include "core/json/json_reader.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

using Json = nlohmann::ordered_json;

// Head and tail add up to the whole-text limit, so they cannot overlap once it is exceeded. Of
// 30,000 units, 0 to 6,000 and 12,000 to 30,000 stay, and the 6,000 between give way to the
// marker.
std::string keptThinkingText(const std::string& thinking) {
    const std::size_t length = text::utf16Length(thinking);
    if (length <= AiMessageReasoning::kWholeThinkingLimit) {
        return thinking;
    }
    return text::utf16Substring(thinking, 0, AiMessageReasoning::kThinkingHead) + "\n\n…\n\n" +
           text::utf16Substring(thinking, length - AiMessageReasoning::kThinkingTail, length);
}

AiMessageReasoning AiMessageReasoning::capture(std::int64_t durationMs,
                                               std::vector<AiReasoningStep> steps,
                                               const std::string& thinking,
                                               std::optional<std::int64_t> thinkingMs) {
    AiMessageReasoning reasoning;
    reasoning.thinking = keptThinkingText(thinking);
    reasoning.steps = std::move(steps);
    reasoning.durationMs = durationMs;
    // A thinking time below 1 ms counts as not measured, so the headline is then plain "Reasoned".
    if (thinkingMs && *thinkingMs >= 1) {
        reasoning.thinkingMs = thinkingMs;
    }
    return reasoning;
}

std::string AiMessageReasoning::toJson() const {
    Json json = Json::object();
    json["v"] = 1;
    if (!thinking.empty()) {
        json["thinking"] = thinking;
    }
    if (!steps.empty()) {
        Json array = Json::array();
        for (const auto& step : steps) {
            array.push_back(step.toJson());
        }
        json["steps"] = std::move(array);
    }
    if (durationMs) {
        json["durationMs"] = *durationMs;
    }
    if (thinkingMs) {
        json["thinkingMs"] = *thinkingMs;
    }
    // Details are written only beside a non-empty note; details without one do not survive
    // storage.
    if (review && !review->empty()) {
        json["review"] = *review;
        if (!reviewDetails.empty()) {
            json["reviewDetails"] = reviewDetails;
        }
    }
    // The replace handler turns invalid UTF-8 into replacement characters; the default handler
    // would throw and the record could not be written.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Accepts fractions and cuts them toward zero, so 1500.9 gives 1500. The bound lies just under the
// int64 maximum of about 9.22e18, because converting a double outside that range is undefined
// behaviour.
std::optional<std::int64_t> wholeNumber(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number()) {
        throw std::invalid_argument(key);
    }
    const double value = it->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        throw std::invalid_argument(key);
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<std::string> text(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw std::invalid_argument(key);
    }
    return it->get<std::string>();
}

}  // namespace

std::optional<AiMessageReasoning> AiMessageReasoning::tryParse(
    const std::optional<std::string>& source) {
    if (!source || text::trim(*source).empty()) {
        return std::nullopt;
    }
    const auto json = tryReadJson<Json>(*source);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    // A mistyped member, here or inside a step, discards the whole record, while "steps" or
    // "reviewDetails" that is not an array is merely passed over.
    try {
        AiMessageReasoning reasoning;
        reasoning.thinking = text(*json, "thinking").value_or("");
        if (const auto steps = json->find("steps"); steps != json->end() && steps->is_array()) {
            for (const auto& element : *steps) {
                if (!element.is_object()) {
                    continue;
                }
                // A step without a usable label is dropped alone and the others stay.
                if (auto step = AiReasoningStep::fromJson(element)) {
                    reasoning.steps.push_back(std::move(*step));
                }
            }
        }
        reasoning.durationMs = wholeNumber(*json, "durationMs");
        reasoning.thinkingMs = wholeNumber(*json, "thinkingMs");
        reasoning.review = text(*json, "review");
        if (const auto details = json->find("reviewDetails");
            details != json->end() && details->is_array()) {
            for (const auto& detail : *details) {
                if (detail.is_string()) {
                    reasoning.reviewDetails.push_back(detail.get<std::string>());
                }
            }
        }
        // Durations alone do not make a record: {"v":1,"durationMs":900} reads as none.
        if (!reasoning.thinking.empty() || !reasoning.steps.empty() ||
            (reasoning.review && !reasoning.review->empty())) {
            return reasoning;
        }
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

AiMessageReasoning AiMessageReasoning::withReview(std::optional<std::string> note,
                                                  std::vector<std::string> details) const {
    AiMessageReasoning copy = *this;
    copy.review = std::move(note);
    copy.reviewDetails = std::move(details);
    return copy;
}

// Rounding happens before the split into minutes, so the seconds part stays below 60: 59,499 ms
// gives "59 s" and 59,500 ms gives "1 min 0 s". The first test uses the unrounded value, so 999 ms
// is still "<1 s".
std::string formatReasoningDuration(std::int64_t milliseconds) {
    if (milliseconds < 1000) {
        return "<1 s";
    }
    const std::int64_t seconds = (milliseconds + 500) / 1000;
    if (seconds < 60) {
        return std::to_string(seconds) + " s";
    }
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

std::string AiMessageReasoning::headline() const {
    return thinkingMs ? "Reasoned for " + formatReasoningDuration(*thinkingMs) : "Reasoned";
}

std::vector<AiReasoningStep> AiMessageReasoning::visibleSteps() const {
    std::vector<AiReasoningStep> out;
    for (const auto& step : steps) {
        // A step that names no tool is not plumbing and stays visible.
        const bool plumbing =
            step.tool && (*step.tool == "start" || *step.tool == "model" || *step.tool == "answer");
        if (step.failed || !plumbing) {
            out.push_back(step);
        }
    }
    return out;
}

// With thinking of 4,200 ms and two visible steps this gives "Reasoned for 4 s · 2 steps". With no
// thinking, one visible step and a 900 ms reply it gives "1 step · <1 s". It is empty when no part
// applies.
std::string AiMessageReasoning::summaryParts() const {
    std::vector<std::string> parts;
    if (!thinking.empty()) {
        parts.push_back(headline());
    }
    const std::size_t visible = visibleSteps().size();
    if (visible > 0) {
        parts.push_back(std::to_string(visible) + (visible == 1 ? " step" : " steps"));
    }
    if (thinking.empty() && durationMs) {
        parts.push_back(formatReasoningDuration(*durationMs));
    }
    std::string out;
    for (const auto& part : parts) {
        out += (out.empty() ? "" : " · ") + part;
    }
    return out;
}

}  // namespace kestrova::ai
