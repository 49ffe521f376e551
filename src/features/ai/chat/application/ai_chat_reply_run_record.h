// What one reply run and the callbacks it hands to the harness share; lives until the run ends.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/chat/application/ai_chat_reply_run.h"
#include "features/ai/chat/services/ai_chat_stream_handler.h"

namespace kestrova::ai {

struct AiChatReplyRunner::Run {
    AiChatReplyRequest request;
    std::string conversationId;
    std::string turnId;
    std::string chatModelId;
    AiTimePoint startedAt{};
    std::chrono::milliseconds startedAtMonotonic{0};
    std::int64_t replyId = 0;
    std::shared_ptr<std::string> replyBuffer;
    std::optional<CloudChatModel> cloudModel;
    std::optional<AiChatRunModel> model;
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
    bool busy = false;
    AiChatSensitiveScope scope;
    AiChatAssembledTurn turn;
    std::unique_ptr<AiChatStreamHandler> handler;
    std::optional<std::int64_t> stoppedAtMs;

    bool isCloud() const { return cloudModel.has_value(); }
    bool resuming() const { return request.restoredCheckpoint.has_value(); }
};

}  // namespace kestrova::ai
