/*
 * Saves a reply's provider items as versioned JSON text and puts them back into the history sent
 * with a later request. cloudHistoryMessages picks the newest messages that fit the budget, parses
 * the state stored with each assistant message and trims its items. State that is missing,
 * malformed, too long to trim or from another model is left out, and the message then goes as
 * plain text.
 */
#include "features/ai/cloud/bridge/cloud_provider_state.h"

#include "core/json/json_reader.h"
#include "features/ai/harness/tools/ai_token_estimator.h"
#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {

// Gives an empty string for anything without a text type, so callers can compare without checking
// the shape first.
std::string typeOf(const Json& item) {
    return item.is_object() && item.contains("type") && item["type"].is_string()
               ? item["type"].get<std::string>()
               : std::string();
}

}  // namespace

// Rounds up without floating point: 9 gives 3, 10 gives 4 and 0 gives 0.
int ceilThird(std::size_t characters) {
    return static_cast<int>((characters + 2) / 3);
}

std::optional<CloudProviderState> CloudProviderState::parse(const std::optional<std::string>& text,
                                                            const std::string& modelKey) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const auto decoded = tryReadJson<Json>(*text);
    if (!decoded || !decoded->is_object()) {
        return std::nullopt;
    }
    const Json& state = *decoded;
    // All or nothing: one wrong field, an empty item list or a single item that is not an object
    // discards the whole state.
    if (!state.contains("version") || !state["version"].is_number_integer() ||
        state["version"].get<std::int64_t>() != 2 || !state.contains("model_key") ||
        state["model_key"] != modelKey || !state.contains("request_content") ||
        !state["request_content"].is_string() || !state.contains("items") ||
        !state["items"].is_array() || state["items"].empty()) {
        return std::nullopt;
    }
    for (const auto& item : state["items"]) {
        if (!item.is_object()) {
            return std::nullopt;
        }
    }
    return CloudProviderState{state["request_content"].get<std::string>(), state["items"]};
}

std::string CloudProviderState::toJsonText(const std::string& modelKey) const {
    // The replace handler swaps invalid UTF-8 for a replacement character; the default handler
    // would throw.
    return Json{{"version", 2},
                {"model_key", modelKey},
                {"request_content", requestContent},
                {"items", items}}
        .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Removes the oldest function calls, each with the reasoning just before it and its outputs, so no
// half of a pair is left behind. With a maximum of 2, reasoning, call A, output A and a message
// shrink to the message alone, which is below the limit.
std::optional<Json> trimProviderItems(const Json& items, int maximum) {
    if (static_cast<int>(items.size()) <= maximum) {
        return items;
    }
    Json list = items;
    while (static_cast<int>(list.size()) > maximum) {
        std::size_t call = list.size();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (typeOf(list[i]) == "function_call") {
                call = i;
                break;
            }
        }
        // No call is left to remove and the list is still too long, so the caller gets nothing
        // instead of an arbitrary cut.
        if (call == list.size()) {
            return std::nullopt;
        }
        const Json callId = list[call].contains("call_id") ? list[call]["call_id"] : Json();
        std::size_t from = call;
        if (call > 0 && typeOf(list[call - 1]) == "reasoning") {
            from = call - 1;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(from),
                   list.begin() + static_cast<std::ptrdiff_t>(call + 1));
        Json kept = Json::array();
        for (auto& item : list) {
            if (!(typeOf(item) == "function_call_output" && item.contains("call_id") &&
                  item["call_id"] == callId)) {
                kept.push_back(std::move(item));
            }
        }
        list = std::move(kept);
    }
    return list;
}

Json cloudHistoryMessages(const std::vector<LocalAiChatMessage>& history, const std::string& prompt,
                          const CloudChatModel& model, int maxOutputTokens) {
    // Widened before subtracting. A context of 8192 with 2048 output tokens leaves 5120 for the
    // prompt and history.
    const std::int64_t budget = std::int64_t{model.capacity.contextTokens} - maxOutputTokens - 1024;
    std::int64_t used = AiTokenEstimator::countText(prompt);
    std::size_t first = history.size();
    // Walks from the newest message back and stops at the first that does not fit, so the kept
    // history has no gaps.
    while (first > 0) {
        const auto& message = history[first - 1];
        const std::int64_t next = used + AiTokenEstimator::countText(message.content) + 8;
        if (next > budget) {
            break;
        }
        used = next;
        --first;
    }
    Json out = Json::array();
    for (std::size_t i = first; i < history.size(); ++i) {
        const auto& message = history[i];
        if (trimmedText(message.content).empty()) {
            continue;
        }
        const bool user = message.role == "user";
        std::optional<Json> items;
        if (!user) {
            if (auto state = CloudProviderState::parse(message.providerStateJson, model.modelKey)) {
                if (auto cut = trimProviderItems(state->items, kMaxCarriedProviderItems)) {
                    items = std::move(*cut);
                    // The items belong to the exact request text saved with them, so that text
                    // replaces the user message before them. If that message was cut off or blank,
                    // one is inserted.
                    if (!out.empty() && out.back()["role"] == "user") {
                        out.back()["content"] = state->requestContent;
                    } else {
                        out.push_back({{"role", "user"}, {"content", state->requestContent}});
                    }
                }
            }
        }
        Json entry = {{"role", user ? "user" : "assistant"}, {"content", message.content}};
        if (items && !items->empty()) {
            entry["provider_items"] = std::move(*items);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace kestrova::ai
