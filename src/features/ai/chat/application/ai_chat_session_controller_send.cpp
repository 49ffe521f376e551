// The road of one message: switching to its conversation, storing the user row and starting
// the reply run with the conversation's history.
#include <cctype>
#include <utility>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chat_watches.h"
#include "db/tables/ai_chats.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/services/ai_chat_turn_history.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {
// Each call takes a new epoch and compares it again after the callback and after the settings
// load, so of two overlapping switches only the latest installs its id and its watch. A request of
// nullopt, "" or "  " becomes an empty id and leaves no conversation open.
Task<void> AiChatSessionController::switchConversation(std::optional<std::string> requested) {
    // Keeps the controller alive across the suspensions below; the coroutine frame alone holds
    // just a raw `this`.
    auto self = shared_from_this();
    if (disposed_) {
        co_return;
    }
    const std::uint64_t epoch = ++epoch_;
    const std::string id = requested ? std::string(text::trim(*requested)) : std::string();
    // Reselecting the open conversation reports nothing. Going from "a" to "b", or to none,
    // reports "a" while the members still describe it.
    if (conversationId_ && *conversationId_ != id && ports_.conversationLeft) {
        ports_.conversationLeft(*conversationId_);
    }
    messagesSubscription_.reset();
    // The callback may dispose the controller or switch again; the newer call then owns the state
    // and this one must not touch it.
    if (disposed_ || epoch_ != epoch) {
        co_return;
    }
    if (id.empty()) {
        update([&] {
            attachmentCache_.clear();
            conversationId_.reset();
            messages_.clear();
        });
        co_return;
    }
    co_await loadConversationSettings(id);
    if (disposed_ || epoch_ != epoch) {
        co_return;
    }
    // Id, messages and cache change in one update, so the old rows are not shown under the new id.
    update([&] {
        attachmentCache_.clear();
        conversationId_ = id;
        messages_.clear();
    });
    // Without a database the conversation is still open, just with an empty message list.
    if (!ports_.database) {
        co_return;
    }
    // The controller owns this subscription, so a strong pointer in its listener would form a
    // cycle that keeps both alive.
    std::weak_ptr<AiChatSessionController> weak = weak_from_this();
    messagesSubscription_.emplace(
        db::watchAiChatMessages(*ports_.database, id)
            .listen(
                [weak, id](std::vector<db::AiChatMessage> rows) {
                    const auto controller = weak.lock();
                    // Rows delivered for a conversation that is no longer the open one are
                    // dropped, or they would appear under the wrong id.
                    if (!controller || controller->disposed_ || controller->conversationId_ != id) {
                        return;
                    }
                    // The cache is keyed by message id. With entries 4, 5 and 6 and rows 4 and 5,
                    // the entry for 6 goes.
                    std::erase_if(controller->attachmentCache_, [&](const auto& entry) {
                        return std::none_of(
                            rows.begin(), rows.end(),
                            [&](const db::AiChatMessage& row) { return row.id == entry.first; });
                    });
                    // Has to come before the move below: a reply whose stop is not saved yet is
                    // still "streaming" in these rows, and this call shows it as ended.
                    controller->showUnsavedStops(rows);
                    controller->update([&] { controller->messages_ = std::move(rows); });
                },
                [weak](const std::exception_ptr& error) {
                    if (const auto controller = weak.lock()) {
                        controller->diagnostic("Failed to watch AI chat messages: " +
                                               describeError(error));
                    }
                }));
}

// The stream is kept together with the filter it was built with, so callers share it until
// sensitive chats are hidden or shown, and the next call then builds a new one. An unset
// `sensitiveHidden` port counts as not hidden. The database port must be set.
Stream<std::vector<db::AiChat>> AiChatSessionController::watchActiveChats() {
    const bool includeSensitive = !(ports_.sensitiveHidden && ports_.sensitiveHidden());
    if (!activeChats_ || activeChats_->first != includeSensitive) {
        activeChats_.emplace(includeSensitive,
                             db::watchActiveAiChats(*ports_.database, includeSensitive));
    }
    return activeChats_->second;
}

// Guards and frames one send: it refuses overlapping sends, fixes the turn's settings, leaves the
// work to `send`, and clears the snapshot and `isSending_` whether that succeeds or throws. While
// a reply is being generated the same call stops it instead; the text is not sent and neither
// callback runs.
Task<void> AiChatSessionController::submit(
    std::string text, std::function<void()> onStored,
    std::function<void(const std::string&)> onConversationStarted) {
    auto self = shared_from_this();
    if (isGenerating_) {
        co_await stop();
        co_return;
    }
    if (disposed_ || isSending_ || run_) {
        co_return;
    }
    if (pendingRecovery()) {
        co_await discardPendingRecovery();
        // The discard suspends, so everything checked above may have changed. A recovery that is
        // still pending was not ended, and a new message must not start over it.
        if (pendingRecovery() || disposed_ || isSending_ || isGenerating_ || run_) {
            co_return;
        }
    }
    beginTurn();
    update([&] { isSending_ = true; });
    std::exception_ptr failure;
    try {
        // The defaults must have arrived before `turnSettings_` is taken, or an early message
        // would run with the built-in values. `loadDefaultSettings` completes this even when its
        // load fails, so the wait ends either way.
        co_await defaultSettingsLoad_.future();
        if (!disposed_ && !stopRequested_) {
            turnSettings_ = currentSettings();
            co_await send(std::move(text), std::move(onStored), std::move(onConversationStarted));
        }
    } catch (...) {
        // Kept until the snapshot and the sending flag are cleared, then rethrown to the caller.
        failure = std::current_exception();
    }
    clearTurnSnapshot();
    update([&] { isSending_ = false; });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Steps run in the order readiness, conversation, stored row, history, run, with a check for
// disposal or a stop request between them. `onStored` runs only past the insert, so leaving
// earlier keeps the composer's text.
Task<void> AiChatSessionController::send(
    std::string text, std::function<void()> onStored,
    std::function<void(const std::string&)> onConversationStarted) {
    co_await defaultSettingsLoad_.future();
    if (disposed_ || stopRequested_) {
        co_return;
    }
    // A reply stopped on a full disk is stored as stopped before the next one starts.
    co_await settleUnsavedStops();
    if (disposed_ || stopRequested_) {
        co_return;
    }
    // The value fixed by `submit` wins, so a model picked while this message is on its way applies
    // from the next one.
    const AiChatModelSettings settings = turnSettings_ ? *turnSettings_ : currentSettings();
    if (!co_await checkReadiness(settings)) {
        co_return;
    }
    // Copied here, because the composer's own list is erased further down while the run still
    // needs these.
    const std::vector<AiIngestedAttachment> attachments =
        snapshot_ ? snapshot_->attachments : pendingAttachments();
    // Blank text with an attachment is sent with a fixed prompt; blank text with none ends the
    // send without a notice.
    if (text::trim(text).empty()) {
        if (attachments.empty()) {
            co_return;
        }
        text = kDescribeAttachedImage;
    }
    // A new chat gets its id here, before any row exists. What was gathered for the new chat moves
    // under that id, and `std::exchange` leaves those slots empty for the next one.
    const bool isNew = !activeConversation();
    const std::string id = isNew ? randomUuid() : *conversationId_;
    if (isNew) {
        // Must precede `switchConversation`: `loadConversationSettings` skips an id that is
        // already cached, so the adopted settings are not replaced by a load from the store.
        adoptDefaultSettings(id);
        if (!newChatThoughtContext_.empty()) {
            thoughtContextByConversation_[id] = std::exchange(newChatThoughtContext_, {});
        }
        if (!newChatAttachments_.empty()) {
            attachmentsByConversation_[id] = std::exchange(newChatAttachments_, {});
        }
        // Reports its own failures and does not throw them, so settings that cannot be saved do
        // not hold back the message.
        co_await saveConversationSettings(id, settingsByConversation_[id]);
    }
    update([&] { conversationViewOpen_ = true; });
    // Runs for an open conversation too, which renews its message watch.
    co_await switchConversation(id);
    if (disposed_ || stopRequested_) {
        co_return;
    }
    if (onConversationStarted) {
        onConversationStarted(id);
    }
    if (ports_.database) {
        db::NewAiChatMessage row{.conversationId = id,
                                 .role = "user",
                                 .content = text,
                                 .status = "complete",
                                 .attachmentsJson = encodeAttachmentList(attachments),
                                 .conversationTitleCandidate = text};
        // Values are built before awaiting: g++ 12 mishandles temporaries in co_await.
        Task<std::int64_t> insert = db::insertAiChatMessage(*ports_.database, std::move(row));
        std::exception_ptr failure;
        try {
            co_await std::move(insert);
        } catch (...) {
            failure = std::current_exception();
        }
        // A message that could not be stored (a full disk) stays in the composer, whose text
        // `onStored` would take away, with its attachments, for the next try.
        if (failure) {
            diagnostic("Failed to send AI chat message: " + describeError(failure));
            if (!disposed_) {
                notice(kCouldNotSend, true);
            }
            co_return;
        }
    }
    // Placed after the insert so that a message that could not be stored starts no task session.
    startTaskSession(text);
    if (onStored) {
        onStored();
    }
    // The stored row now carries the attachments, so the composer can let go of them.
    update([&] { attachmentsByConversation_.erase(id); });
    if (disposed_ || stopRequested_) {
        co_return;
    }
    co_await triggerChatSync(std::string("user-message-finished"));
    std::vector<LocalAiChatMessage> history = co_await loadTurnHistory(id, text);
    if (disposed_ || stopRequested_) {
        co_return;
    }
    co_await startRun(attachments, std::move(history), std::move(text));
}

// Asks first whether the model can answer, then whether it may read what this chat can reach; a
// refusal shows a notice and returns false. With no `downloadState` port the state reads
// `checking`, which blocks on-device models only, since `isModelReady` judges cloud and Ollama ids
// without it.
Task<bool> AiChatSessionController::checkReadiness(AiChatModelSettings settings) {
    const LocalModelDownloadState state =
        ports_.downloadState ? ports_.downloadState(settings.chatModelId)
                             : LocalModelDownloadState{LocalModelDownloadStatus::checking,
                                                       settings.chatModelId, 0, std::nullopt};
    if (!isModelReady(state, settings)) {
        notice(unavailableModelMessage(state));
        co_return false;
    }
    const std::optional<std::string> cloudModel =
        co_await cloudModelNeedingSensitiveConsent(settings);
    if (cloudModel) {
        notice(*cloudModel +
                   " has not been allowed to read this chat's sensitive notes. Send a new message "
                   "to be asked first.",
               true);
        co_return false;
    }
    co_return true;
}

// Read from the database each time. A conversation that has no row yet, such as one about to get
// its first message, counts as not sensitive.
Task<bool> AiChatSessionController::chatIsSensitive() {
    if (!activeConversation() || !ports_.database) {
        co_return false;
    }
    const std::optional<db::AiChat> chat =
        co_await db::getAiChatByConversationId(*ports_.database, *conversationId_);
    co_return chat && chat->isSensitive;
}

// Returns the display name of the cloud model that still lacks consent, or nullopt when there is
// nothing to ask. Example: with `includeSensitiveThoughts` off but the chat itself sensitive, the
// name is returned; once sensitive content is hidden, the same chat gives nullopt.
Task<std::optional<std::string>> AiChatSessionController::cloudModelNeedingSensitiveConsent(
    AiChatModelSettings settings) {
    const CloudChatModel* cloud = cloudChatModelForId(settings.chatModelId);
    if (settings.acceptedSensitiveCloudWarning || cloud == nullptr) {
        co_return std::nullopt;
    }
    const bool sensitiveChat = co_await chatIsSensitive();
    const bool hidden = ports_.sensitiveHidden && ports_.sensitiveHidden();
    const bool reachable = !hidden && (settings.includeSensitiveThoughts || sensitiveChat);
    if (!reachable) {
        co_return std::nullopt;
    }
    co_return cloud->displayName;
}

void AiChatSessionController::startTaskSession(const std::string& text) {
    if (!ports_.taskSession) {
        return;
    }
    if (AiTaskSessionNotifier* session = ports_.taskSession(taskSessionKey())) {
        session->start(taskSessionKey(), text);
    }
}

Task<std::vector<LocalAiChatMessage>> AiChatSessionController::loadTurnHistory(
    std::string conversationId, std::string text) {
    if (!ports_.database) {
        co_return std::vector<LocalAiChatMessage>{};
    }
    // The callback does not prolong the controller's life. If the controller is gone, the
    // attachments are decoded straight from the row, without its cache.
    std::weak_ptr<AiChatSessionController> weak = weak_from_this();
    AttachmentsOf attachments = [weak](const db::AiChatMessage& row) {
        const auto controller = weak.lock();
        return controller ? controller->attachmentsOf(row)
                          : decodeAttachmentList(row.attachmentsJson);
    };
    Task<std::vector<LocalAiChatMessage>> history = ai::loadTurnHistory(
        *ports_.database, std::move(conversationId), std::move(text), std::move(attachments));
    co_return co_await std::move(history);
}

// Gathers the turn into one request, publishes the run in `run_` and waits until it ends. It needs
// both a reply factory and an open conversation, and does nothing otherwise.
Task<void> AiChatSessionController::startRun(std::vector<AiIngestedAttachment> attachments,
                                             std::vector<LocalAiChatMessage> history,
                                             std::string text) {
    if (!ports_.replies || !conversationId_) {
        co_return;
    }
    // `resumeCheckpoint_` is taken out as the request is built, so a later run cannot resume the
    // same checkpoint again.
    AiChatReplyTurn request{
        .conversationId = *conversationId_,
        .turnId = turnId(),
        .sessionKey = sessionKey_,
        .executorId = executorId_,
        .settings = settings(),
        .attachments = std::move(attachments),
        .history = std::move(history),
        .text = std::move(text),
        .workspace = snapshot_ ? snapshot_->workspace : AiChatWorkspaceContext{},
        .thoughtContext = thoughtContextAttachments(),
        .contextThoughtIds = contextThoughtIds(),
        .selectedFolderId = snapshot_ ? snapshot_->selectedFolderId : std::nullopt,
        .restoredCheckpoint = std::exchange(resumeCheckpoint_, std::nullopt),
    };
    const std::shared_ptr<AiChatReplyRun> run =
        ports_.replies->create(std::move(request), shared_from_this());
    // Set before the await, because `stopWith` and `disposeHeld` reach the running reply through
    // this member.
    run_ = run;
    std::exception_ptr failure;
    try {
        co_await run->run();
    } catch (...) {
        failure = std::current_exception();
    }
    // Clears the member only while it still points to this run; another run stored meanwhile is
    // left alone.
    if (run_ == run) {
        run_.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Errors are logged and swallowed, because the chat rows are already written and a failed trigger
// must not fail the send or stop that wrote them. `reason` serves only that log line. An unset
// `cloudSyncAllowed` port counts as not allowed.
Task<void> AiChatSessionController::triggerChatSync(std::string reason) {
    if (detached_ || !ports_.markTableChanged || !ports_.cloudSyncAllowed ||
        !ports_.cloudSyncAllowed()) {
        co_return;
    }
    try {
        for (std::string table : {"ai_chats", "ai_chat_messages"}) {
            co_await ports_.markTableChanged(std::move(table));
        }
    } catch (...) {
        diagnostic("AI chat sync trigger failed (" + reason +
                   "): " + describeError(std::current_exception()));
    }
}

}  // namespace kestrova::ai
