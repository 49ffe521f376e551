// One generation request between the turn engine's pipeline and a model runtime, as the chat's
// turn service hands it over: the chat's own messages and images, and the engine's profile and
// decisions as they are.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "features/ai/chat/application/ai_chat_turn_facts.h"
#include "features/ai/harness/common/ai_execution_profile.h"
#include "features/ai/harness/common/ai_turn_decisions.h"
#include "features/ai/harness/tools/ai_function_budget.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

struct AiChatGenerateFacts {
    std::string prompt;
    std::vector<AiChatFactMessage> history;
    std::optional<std::string> conversationId;
    std::optional<std::string> modelId;
    std::string systemInstruction;
    std::vector<AiChatFactImage> images;
    double temperature = 0.7;
    bool reasoning = false;
    std::optional<std::string> reasoningEffort;
    AiExecutionProfile executionProfile = AiExecutionProfile::grounded;
    std::optional<int> maxContextTokens;
    int maxOutputTokens = 0;
    int maxContinuationRounds = 0;
    std::shared_ptr<const AiFunctionSet> functionSet;
    std::shared_ptr<AiTurnDecisions> decisions;
    std::optional<Json> resumeState;
    std::function<Task<void>(std::string phase, Json state)> onCheckpoint;
};

// A model runtime's session as the chat's turn service reaches it.
struct AiChatRuntime {
    std::function<Stream<LocalAiStreamEvent>(AiChatGenerateFacts)> generate;
    std::function<bool()> supportsDurableRecovery;
    std::function<Task<void>()> stop;
};

}  // namespace kestrova::ai
