// The few facts a reply run reads of its turn inputs (see ai_chat_turn_inputs.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kestrova::ai {

struct AiChatTurnInputs;

std::string chatModelIdOf(const AiChatTurnInputs& inputs);
nlohmann::ordered_json settingsJsonOf(const AiChatTurnInputs& inputs);
bool hasAttachments(const AiChatTurnInputs& inputs);
// The turn is its conversation's first exchange: no earlier messages.
bool hasNoHistory(const AiChatTurnInputs& inputs);

}  // namespace kestrova::ai
