// The parts of a reply's turn assembly that are plain rules: the turn engine's inputs from the
// turn's facts, the summary limits and harness tier of the model, and the harness turn itself,
// new or restored from a saved checkpoint with its history scoped again.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/chat/application/ai_chat_turn_facts.h"
#include "features/ai/harness/common/ai_harness_turn.h"
#include "features/ai/harness/common/ai_turn_engine.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"

namespace kestrova::ai {

std::vector<AiTurnMessage> turnMessagesOf(const std::vector<AiChatFactMessage>& history);
std::vector<AiTurnImage> turnImagesOf(const std::vector<AiChatFactImage>& images);

AiTurnInputs turnInputsOf(const AiChatTurnFacts& facts, const std::string& text,
                          std::optional<AiCloudTurnModel> cloudModel, const AiTurnModel& model,
                          std::optional<int> deviceContextSize);

// Large for a cloud run; else by the model's size: below 1.5 billion parameters small, 9 or more
// large, unknown or between medium.
AiSummaryLimits chatSummaryLimits(bool cloud, const AiTurnModel& model);
// Full for a cloud run; else the tier of the model's thinking option that matches the prepared
// thinking flag, standard when that rating has no score.
AiHarnessTier chatHarnessTier(bool cloud, const AiTurnModel& model, bool thinking);

struct AiChatNewTurnParts {
    std::string text;
    const AiChatTurnFacts* facts = nullptr;
    PreparedAiTurn prepared;
    bool cloud = false;
    AiTurnModel model;
    std::string conversationId;
    std::vector<AiTurnMessage> scopedHistory;
    std::vector<std::int64_t> openNoteIds;
    std::set<std::int64_t> contextThoughtIds;
    std::optional<std::int64_t> openFolderId;
    DateTime now;
};
AiHarnessTurn newHarnessTurn(const AiChatNewTurnParts& parts);

// The saved request with only its history replaced; AiRecoveryFieldError when it does not read.
AiHarnessTurn restoredHarnessTurn(const AiTurnCheckpoint& checkpoint,
                                  std::vector<AiTurnMessage> scopedHistory);
// The saved history of a checkpoint's request (to be scoped again).
std::vector<AiTurnMessage> savedHistoryOf(const AiTurnCheckpoint& checkpoint);
// The saved execution state, none when it is empty.
std::optional<Json> restartExecutionOf(const AiTurnCheckpoint& checkpoint);

}  // namespace kestrova::ai
