// The controller's reply-run port on the real reply runner: hands each turn's attachments,
// history and settings, and what the run must know of the turn, to the controller's engine-side
// replies (ai_chat_engine_replies.h), which the run coordinator makes per controller.
#pragma once

#include <memory>

#include "features/ai/chat/application/ai_chat_reply_starter.h"

namespace kestrova::ai {

class AiChatRunnerReplies : public AiChatReplyStarter {
  public:
    explicit AiChatRunnerReplies(std::shared_ptr<AiChatEngineReplies> replies)
        : replies_(std::move(replies)) {}
    std::shared_ptr<AiChatReplyRun> create(AiChatReplyTurn turn,
                                           std::shared_ptr<AiChatReplyOwner> owner) override;
    Task<bool> discard(AiTurnCheckpoint checkpoint, std::optional<std::int64_t> replyId,
                       std::string content) override;
    std::shared_ptr<const AiChatReplyState> replyState() const override;

  private:
    std::shared_ptr<AiChatEngineReplies> replies_;
};

}  // namespace kestrova::ai
