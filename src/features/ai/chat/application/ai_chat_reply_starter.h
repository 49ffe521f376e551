// The session controller's view of one reply run: what it hands the run, what the run tells it
// back, and how it stops the run from outside. The run itself (streaming, checkpoints, the run
// lease) lives behind this port, so the controller is tested with a scripted run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/application/ai_chat_reply_run_port.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

struct AiChatReplyState;

// The turn as the controller took it when the request started.
struct AiChatReplyTurn {
    std::string conversationId;
    std::string turnId;
    std::string sessionKey;
    std::string executorId;
    AiChatModelSettings settings;
    std::vector<AiIngestedAttachment> attachments;
    std::vector<LocalAiChatMessage> history;
    std::string text;
    AiChatWorkspaceContext workspace;
    std::vector<AiThoughtContextAttachment> thoughtContext;
    std::set<std::int64_t> contextThoughtIds;
    std::optional<std::int64_t> selectedFolderId;
    // Present when a saved run resumes (its lease is already held).
    std::optional<AiTurnCheckpoint> restoredCheckpoint{};
};

class AiChatReplyStarter {
  public:
    virtual ~AiChatReplyStarter() = default;
    virtual std::shared_ptr<AiChatReplyRun> create(AiChatReplyTurn request,
                                                   std::shared_ptr<AiChatReplyOwner> host) = 0;
    // Cancels a saved reply whose lease the controller holds (checkpoint "discarded" and the
    // row together); false when this starter leaves that to the controller.
    virtual Task<bool> discard(AiTurnCheckpoint /*checkpoint*/,
                               std::optional<std::int64_t> /*replyId*/, std::string /*content*/) {
        co_return false;
    }
    // What this starter's runs share with the views (the running reply's budget and estimate,
    // the measured context usage); none when it keeps no such state.
    virtual std::shared_ptr<const AiChatReplyState> replyState() const { return nullptr; }
};

}  // namespace kestrova::ai
