// The provider state a cloud reply leaves behind (version 2: the model key, the request text the
// provider saw, and its items), how it is read back from the history, how carried items are cut
// by whole function-call exchanges, and how the chat history becomes relay messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/tools/ai_json_text.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

inline constexpr int kMaxCarriedProviderItems = 256;
inline constexpr int kStrippedProviderItems = 64;

struct CloudProviderState {
    std::string requestContent;
    Json items = Json::array();  // at least one object

    // None for anything but a version-2 state of this model key with a non-empty list of objects.
    static std::optional<CloudProviderState> parse(const std::optional<std::string>& text,
                                                   const std::string& modelKey);
    std::string toJsonText(const std::string& modelKey) const;
};

// Cuts the oldest function-call exchanges (the call, the reasoning item just before it and its
// outputs) until at most `maximum` items remain; none when no call is left to cut.
std::optional<Json> trimProviderItems(const Json& items, int maximum);

// The history that fits the budget (window − output − 1024), newest kept first, as relay
// messages in order; an assistant message with a state of this model carries its items and
// puts back the request text the provider saw.
Json cloudHistoryMessages(const std::vector<LocalAiChatMessage>& history, const std::string& prompt,
                          const CloudChatModel& model, int maxOutputTokens);

int ceilThird(std::size_t characters);

}  // namespace kestrova::ai
