// Ending replies from outside: stop, discarding an interrupted reply, restarting from an earlier
// message, and disposal.
#include <algorithm>
#include <charconv>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chat_watches.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace kestrova::ai {
namespace {

std::optional<std::int64_t> messageIdOf(const std::string& text) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Task<void> AiChatSessionController::stop() {
    Task<void> stopping = stopWith(std::string("stopped"));
    co_await std::move(stopping);
}

Task<void> AiChatSessionController::stopWith(std::string reason) {
    auto self = shared_from_this();
    stopRequested_ = true;
    if (runConversationId_ && ports_.activeRuns) {
        ports_.activeRuns->unregisterRun(*runConversationId_, turnId());
    }
    const std::shared_ptr<AiChatReplyRun> run = run_;
    const std::optional<std::int64_t> messageId =
        streamingMessageId_ ? streamingMessageId_ : (run ? run->messageId() : std::nullopt);
    const std::string partial = run ? run->partialText() : std::string();
    update([&] {
        isGenerating_ = false;
        streamingMessageId_.reset();
    });
    if (ports_.taskSession) {
        if (AiTaskSessionNotifier* session = ports_.taskSession(taskSessionKey())) {
            session->cancel();
        }
    }
    if (run) {
        co_await run->stop(std::move(reason));
    }
    if (detached_ || (run && run->completed())) {
        co_return;
    }
    if (run) {
        co_await run->releaseLease();
    }
    if (!messageId || !ports_.database) {
        co_return;
    }
    const std::optional<db::AiChatMessage> row =
        co_await db::getAiChatMessageById(*ports_.database, *messageId);
    // A stop that meets the reply just as it ended (Enter pressed for the next question while
    // the run still read as generating) is too late: the run's end may already have cleared its
    // checkpoint, so the stored row is what says the reply finished or failed, and it stays so.
    if (!row || row->deleted || row->status == "complete" || row->status == "error") {
        co_return;
    }
    std::string content = partial;
    if (content.empty()) {
        content = row->content.empty() ? std::string(kStoppedBeforeCompletion) : row->content;
    }
    const std::int64_t elapsedMs =
        (DateTime::now().epochMicros - row->createdAt.epochMicros) / 1000;
    db::AiChatMessageUpdate cancelled{.messageId = *messageId,
                                      .content = std::move(content),
                                      .status = "cancelled",
                                      .generationDurationMs = elapsedMs,
                                      .touchConversation = true};
    // Values are built before awaiting: g++ 12 mishandles temporaries in co_await.
    Task<void> write = db::updateAiChatMessage(*ports_.database, std::move(cancelled));
    co_await std::move(write);
    co_await triggerChatSync(std::string("assistant-message-stopped"));
}

Task<std::optional<AiTurnCheckpoint>> AiChatSessionController::acquireRunLease(
    AiTurnCheckpoint checkpoint) {
    if (!ports_.checkpointStore) {
        co_return std::nullopt;
    }
    const bool acquired = co_await ports_.checkpointStore->acquireLease(
        checkpoint.conversationId(), checkpoint.turnId(), executorId_);
    if (!acquired) {
        co_await onRunLeaseBusy(checkpoint);
        co_return std::nullopt;
    }
    std::optional<AiTurnCheckpoint> reloaded;
    std::exception_ptr failure;
    try {
        reloaded =
            co_await ports_.checkpointStore->load(checkpoint.conversationId(), checkpoint.turnId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await ports_.checkpointStore->releaseLease(checkpoint.conversationId(),
                                                      checkpoint.turnId(), executorId_);
        std::rethrow_exception(failure);
    }
    if (!disposed_ && !stopRequested_ && reloaded && !isTerminal(reloaded->status())) {
        checkpoint_ = reloaded;
        leaseLost_ = false;
        awaitingLease_ = false;
        co_return reloaded;
    }
    co_await ports_.checkpointStore->releaseLease(checkpoint.conversationId(), checkpoint.turnId(),
                                                  executorId_);
    co_return std::nullopt;
}

Task<void> AiChatSessionController::onRunLeaseBusy(AiTurnCheckpoint checkpoint,
                                                   std::string busyNotice) {
    auto self = shared_from_this();
    const std::optional<AiTurnCheckpoint> reloaded =
        co_await ports_.checkpointStore->load(checkpoint.conversationId(), checkpoint.turnId());
    if (disposed_) {
        co_return;
    }
    if (reloaded && !isTerminal(reloaded->status())) {
        update([&] {
            checkpoint_ = reloaded;
            awaitingLease_ = true;
            recoveryReason_ = "This reply is waiting for its previous session to end.";
        });
        notice(busyNotice);
        if (ports_.leaseWaiter) {
            co_await ports_.leaseWaiter(*reloaded);
        }
    } else {
        update([&] {
            checkpoint_.reset();
            recoveryReason_.reset();
            awaitingLease_ = false;
        });
    }
}

Task<void> AiChatSessionController::releaseRunLease() {
    if (!ports_.checkpointStore || !checkpoint_ || detached_) {
        co_return;
    }
    co_await ports_.checkpointStore->releaseLease(checkpoint_->conversationId(),
                                                  checkpoint_->turnId(), executorId_);
}

Task<void> AiChatSessionController::discardPendingRecovery() {
    auto self = shared_from_this();
    const std::optional<AiTurnCheckpoint> pending = pendingRecovery();
    if (!pending || !isIdle()) {
        co_return;
    }
    beginTurn();
    update([&] { isSending_ = true; });
    std::exception_ptr failure;
    try {
        const std::optional<AiTurnCheckpoint> reloaded = co_await acquireRunLease(*pending);
        const std::optional<std::int64_t> replyId =
            reloaded ? messageIdOf(reloaded->replyMessageId()) : std::nullopt;
        const std::string content = reloaded && !reloaded->partialAnswer().empty()
                                        ? reloaded->partialAnswer()
                                        : std::string(kStoppedBeforeCompletion);
        bool handled = false;
        if (reloaded && ports_.replies) {
            Task<bool> discarding = ports_.replies->discard(*reloaded, replyId, content);
            handled = co_await std::move(discarding);
            if (handled) {
                update([&] {
                    checkpoint_.reset();
                    recoveryReason_.reset();
                });
            }
        }
        if (reloaded && !handled) {
            AiTurnCheckpointChanges changes;
            changes.status = AiTurnCheckpointStatus::cancelled;
            changes.revision = reloaded->revision() + 1;
            changes.updatedAt = std::chrono::time_point_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now());
            const AiTurnCheckpoint cancelled = reloaded->copyWith(changes);
            Task<void> save = ports_.checkpointStore->save(
                cancelled, std::vector<AiTurnJournalEvent>{}, std::vector<AiTurnOperationReceipt>{},
                std::optional<std::string>(executorId_));
            co_await std::move(save);
            checkpoint_ = cancelled;
            if (replyId && ports_.database) {
                db::AiChatMessageUpdate reply{
                    .messageId = *replyId, .content = content, .status = "cancelled"};
                Task<void> write = db::updateAiChatMessage(*ports_.database, std::move(reply));
                co_await std::move(write);
            }
            co_await releaseRunLease();
            update([&] {
                checkpoint_.reset();
                recoveryReason_.reset();
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await releaseRunLease();
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    clearTurnSnapshot();
    // The restored working line belonged to the discarded run: it stops with it.
    if (!checkpoint_ && ports_.taskSession) {
        if (AiTaskSessionNotifier* session = ports_.taskSession(taskSessionKey())) {
            session->cancel();
        }
    }
    update([&] { isSending_ = false; });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Task<void> AiChatSessionController::restartFrom(std::int64_t messageId,
                                                std::optional<std::string> editedContent,
                                                std::function<void()> onAccepted) {
    auto self = shared_from_this();
    if (!isIdle() || !activeConversation()) {
        co_return;
    }
    if (const auto pending = pendingRecovery()) {
        const auto& state = pending->executionState();
        const bool toolRunning = state && state->is_object() && state->contains("phase") &&
                                 state->at("phase") == "tool_running";
        if (toolRunning) {
            notice("Check the interrupted action before starting a new request.");
            co_return;
        }
        co_await discardPendingRecovery();
        if (pendingRecovery() || !isIdle()) {
            co_return;
        }
    }
    const std::uint64_t epoch = epoch_;
    beginTurn();
    update([&] { isSending_ = true; });
    bool ran = false;
    try {
        co_await restartBody(messageId, std::move(editedContent), std::move(onAccepted), epoch,
                             ran);
    } catch (...) {
        diagnostic("Failed to restart AI chat turn: " + describeError(std::current_exception()));
        if (!disposed_) {
            notice("Could not resend this message. Please try again.", true);
        }
        if (!ran && ports_.releaseChatTurn && !detached_) {
            ports_.releaseChatTurn(turnId());
        }
    }
    clearTurnSnapshot();
    update([&] { isSending_ = false; });
}

Task<void> AiChatSessionController::restartBody(std::int64_t messageId,
                                                std::optional<std::string> editedContent,
                                                std::function<void()> onAccepted,
                                                std::uint64_t epoch, bool& ran) {
    const auto abandoned = [&] { return disposed_ || stopRequested_ || epoch_ != epoch; };
    co_await defaultSettingsLoad_.future();
    if (abandoned()) {
        co_return;
    }
    turnSettings_ = currentSettings();
    if (!co_await checkReadiness(*turnSettings_) || !ports_.database) {
        co_return;
    }
    const std::string conversation = *conversationId_;
    // Named, not a temporary of the co_await: g++ 12 can destroy such temporaries twice.
    Task<std::vector<db::AiChatMessage>> read =
        db::watchAiChatMessages(*ports_.database, conversation, 0).first();
    const std::vector<db::AiChatMessage> rows = co_await std::move(read);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const db::AiChatMessage& m) { return m.id == messageId; });
    if (row == rows.end() || row->status == "streaming") {
        co_return;
    }
    const db::AiChatMessage* userMessage = nullptr;
    if (!editedContent) {
        if (row->role != "assistant") {
            co_return;
        }
        for (auto it = std::make_reverse_iterator(row); it != rows.rend(); ++it) {
            if (it->role == "user") {
                userMessage = &*it;
                break;
            }
        }
    } else if (row->role == "user") {
        userMessage = &*row;
    }
    if (userMessage == nullptr) {
        co_return;
    }
    const std::vector<AiIngestedAttachment> attachments = attachmentsOf(*userMessage);
    std::string text = editedContent ? *editedContent : userMessage->content;
    if (text::trim(text).empty()) {
        if (attachments.empty()) {
            co_return;
        }
        text = kDescribeAttachedImage;
    }
    const std::string modelId = turnSettings_->chatModelId;
    if (ports_.beginChatTurn) {
        ports_.beginChatTurn(isCloudChatModelId(modelId), conversation, modelId, turnId());
    }
    const auto releaseHold = [&] {
        if (ports_.releaseChatTurn && !detached_) {
            ports_.releaseChatTurn(turnId());
        }
    };
    if (abandoned()) {
        releaseHold();
        co_return;
    }
    const std::optional<db::AiChatMessage> restarted = co_await db::restartAiChatFromUserMessage(
        *ports_.database, conversation, editedContent, userMessage->id);
    if (!restarted) {
        releaseHold();
        co_return;
    }
    if (ports_.forgetQueuedReviews) {
        ports_.forgetQueuedReviews(conversation);
    }
    co_await triggerChatSync(std::string("chat-turn-restarted"));
    if (abandoned()) {
        releaseHold();
        co_return;
    }
    if (onAccepted) {
        onAccepted();
    }
    startTaskSession(text);
    std::vector<LocalAiChatMessage> history = co_await loadTurnHistory(conversation, text);
    if (abandoned()) {
        releaseHold();
        co_return;
    }
    ran = true;
    co_await startRun(attachments, std::move(history), std::move(text));
}

Task<void> AiChatSessionController::dispose() {
    // Held before the task starts: a caller may let go of the controller right after asking
    // (the coordinator empties its table as it disposes), and the task runs later.
    return disposeHeld(shared_from_this());
}

Task<void> AiChatSessionController::disposeHeld(std::shared_ptr<AiChatSessionController> self) {
    if (self->disposed_) {
        co_return;
    }
    const bool generating = self->isGenerating_ || self->run_ != nullptr;
    if (generating) {
        co_await self->stopWith(std::string("disposed"));
    }
    self->disposed_ = true;
    ++self->epoch_;
    // Leaving the conversation lets its background review run (not at exit: nothing may start).
    if (!self->detached_ && self->conversationId_ && self->ports_.conversationLeft) {
        self->ports_.conversationLeft(*self->conversationId_);
    }
    self->messagesSubscription_.reset();
    self->listeners_.clear();
}

}  // namespace kestrova::ai
