/*
 * Splits a turn into the inputs the engine works on and the facts that identify it, then starts,
 * discards or reads replies through the one shared engine object. The turn is taken by value and
 * emptied by moves, so each of its fields can go to one place only.
 */
#include "features/ai/chat/application/ai_chat_runner_replies.h"

#include "features/ai/chat/application/ai_chat_turn_inputs.h"

namespace kestrova::ai {

std::shared_ptr<AiChatReplyRun> AiChatRunnerReplies::create(
    AiChatReplyTurn turn, std::shared_ptr<AiChatReplyOwner> owner) {
    auto inputs = std::make_shared<AiChatTurnInputs>();
    inputs->attachments = std::move(turn.attachments);
    inputs->history = std::move(turn.history);
    inputs->settings = std::move(turn.settings);
    AiChatReplyFacts facts{.conversationId = std::move(turn.conversationId),
                           .turnId = std::move(turn.turnId),
                           .contextThoughtIds = std::move(turn.contextThoughtIds),
                           .thoughtContext = std::move(turn.thoughtContext),
                           .selectedFolderId = turn.selectedFolderId,
                           .isDesktop = turn.workspace.isDesktop,
                           .restoredCheckpoint = std::move(turn.restoredCheckpoint)};
    return startEngineReply(*replies_, std::move(inputs), std::move(turn.text), std::move(facts),
                            std::move(owner));
}

Task<bool> AiChatRunnerReplies::discard(AiTurnCheckpoint checkpoint,
                                        std::optional<std::int64_t> replyId, std::string content) {
    // The coroutine's own reference keeps the engine replies alive across the wait, even if this
    // object is destroyed meanwhile.
    const std::shared_ptr<AiChatEngineReplies> replies = replies_;
    Task<void> discarding =
        discardEngineReply(*replies, std::move(checkpoint), replyId, std::move(content));
    co_await std::move(discarding);
    // True means only that the discard ended without throwing; an exception passes on to the
    // caller instead.
    co_return true;
}

std::shared_ptr<const AiChatReplyState> AiChatRunnerReplies::replyState() const {
    return engineReplyState(*replies_);
}

}  // namespace kestrova::ai
