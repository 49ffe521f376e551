// The controller's engine-side replies over the real reply engine for a cloud model: the turn
// engine, the chat's turn service over a given runtime, and small note, memory and skill sources.
// Made in a file of its own: this header names none of the turn engine's types.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/async/task.h"
#include "features/ai/chat/application/ai_chat_model_facts.h"
#include "features/ai/chat/application/ai_chat_runtime_bridge.h"

#include "features/ai/chat/services/ai_failure_messages.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::ai {
class AiChatEngineReplies;
class AiTurnCheckpointStore;
}  // namespace kestrova::ai

namespace kestrova::ai::testing {

struct CloudEngineParts {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<AiTurnCheckpointStore> store;
    std::string executorId;
    AiChatRuntime runtime;
    std::function<Task<AiChatModelChoiceFacts>(std::string chatModelId)> chooseModel;
    // Unset: cloud AI is available.
    std::function<bool()> cloudAvailable{};
    std::function<CloudModelAccessState()> cloudAccessState{};
    std::function<void()> cloudRunEnded{};
};

// Also keeps the run holders the runner publishes to.
std::shared_ptr<AiChatEngineReplies> makeCloudEngineReplies(CloudEngineParts parts);

}  // namespace kestrova::ai::testing
