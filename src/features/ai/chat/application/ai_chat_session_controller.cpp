/*
 * Holds the controller's listeners, the composer's unsent attachments and notes, the frozen inputs
 * of a turn, and the state a running reply reports back. Changes made through `update` reach the
 * listeners, while a few fields are set quietly. `beginTurn` freezes what the turn works with, and
 * `clearTurnSnapshot` releases it and completes the turn's waiters. Composer lists are kept per
 * conversation, with a separate list for a chat that has no id yet.
 */
#include "features/ai/chat/application/ai_chat_session_controller.h"

#include <algorithm>

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {

std::shared_ptr<AiChatSessionController> AiChatSessionController::create(AiChatSessionPorts ports) {
    auto controller = std::make_shared<AiChatSessionController>(std::move(ports));
    // Started only after make_shared, since shared_from_this cannot work before a shared_ptr owns
    // the controller.
    spawn(controller->loadDefaultSettings(), "AI chat default settings");
    return controller;
}

// `ports` is already moved from when the executor id is chosen, so the id is read from `ports_`,
// which must stay declared before `executorId_`. An empty id gets a random one.
AiChatSessionController::AiChatSessionController(AiChatSessionPorts ports)
    : ports_(std::move(ports)),
      sessionKey_(randomUuid()),
      executorId_(ports_.executorId.empty() ? randomUuid() : ports_.executorId) {}

AiChatSessionController::~AiChatSessionController() = default;

int AiChatSessionController::addListener(std::function<void()> listener) {
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void AiChatSessionController::removeListener(int id) {
    listeners_.erase(id);
}

void AiChatSessionController::notify() {
    if (disposed_) {
        return;
    }
    // A listener may remove itself (or another) while being told.
    const auto listeners = listeners_;
    // Walks a copy, so a callback that removes itself is not destroyed while it runs. The lookup
    // skips a listener removed earlier in the same pass, and one added during the pass is first
    // told at the next change.
    for (const auto& [id, listener] : listeners) {
        if (listeners_.contains(id)) {
            listener();
        }
    }
}

// The change is applied even after disposal; only the notification is dropped then.
void AiChatSessionController::update(const std::function<void()>& change) {
    change();
    notify();
}

void AiChatSessionController::diagnostic(const std::string& message) const {
    if (ports_.logDiagnostic) {
        ports_.logDiagnostic(message);
    }
}

void AiChatSessionController::notice(const std::string& message, bool isError) const {
    if (ports_.showNotice) {
        ports_.showNotice(message, isError);
    }
}

// A resumed turn keeps its saved id. Otherwise the id is the session key and the turn counter, so
// the third turn begun here ends in ":3".
std::string AiChatSessionController::turnId() const {
    return resumedTurnId_ ? *resumedTurnId_ : sessionKey_ + ":" + std::to_string(turnCounter_);
}

std::string AiChatSessionController::taskSessionKey() const {
    return activeConversation() ? *conversationId_ : sessionKey_;
}

std::optional<AiTurnCheckpoint> AiChatSessionController::pendingRecovery() const {
    // A stop the disk refused ended its turn all the same: nothing waits to resume.
    if (!checkpoint_ || isGenerating_ || stopUnsaved(*checkpoint_)) {
        return std::nullopt;
    }
    // Only the three finished statuses rule out recovery. A status added to the enum later falls
    // under default and would be offered for resuming.
    switch (checkpoint_->status()) {
        case AiTurnCheckpointStatus::completed:
        case AiTurnCheckpointStatus::cancelled:
        case AiTurnCheckpointStatus::failed:
            return std::nullopt;
        default:
            return checkpoint_;
    }
}

void AiChatSessionController::adoptRecovery(AiTurnCheckpoint checkpoint,
                                            std::optional<std::string> reason) {
    update([&] {
        checkpoint_ = std::move(checkpoint);
        recoveryReason_ = std::move(reason);
    });
}

void AiChatSessionController::setConversationViewOpen(bool open) {
    if (conversationViewOpen_ != open) {
        update([&] { conversationViewOpen_ = open; });
    }
}

// --- turn snapshot ---

void AiChatSessionController::beginTurn() {
    ++turnCounter_;
    stopRequested_ = false;
    leaseLost_ = false;
    turnDone_.emplace();
    thinkingText_.clear();
    TurnSnapshot snapshot;
    snapshot.workspace =
        ports_.workspaceContext ? ports_.workspaceContext() : AiChatWorkspaceContext{};
    snapshot.thoughtContext = thoughtContextAttachments();
    snapshot.contextThoughtIds = contextThoughtIds();
    snapshot.selectedFolderId =
        ports_.selectedFolderId ? ports_.selectedFolderId() : std::optional<std::int64_t>();
    snapshot.attachments = pendingAttachments();
    snapshot_ = std::move(snapshot);
}

void AiChatSessionController::clearTurnSnapshot() {
    snapshot_.reset();
    turnSettings_.reset();
    // The check makes a second call harmless, and a call before any turn has begun finds no
    // completer to complete.
    if (turnDone_ && !turnDone_->isCompleted()) {
        turnDone_->complete();
    }
}

// --- attachments and context notes ---

std::vector<AiIngestedAttachment> AiChatSessionController::pendingAttachments() const {
    if (!activeConversation()) {
        return newChatAttachments_;
    }
    const auto it = attachmentsByConversation_.find(*conversationId_);
    return it == attachmentsByConversation_.end() ? std::vector<AiIngestedAttachment>{}
                                                  : it->second;
}

void AiChatSessionController::setPendingAttachments(std::vector<AiIngestedAttachment> list) {
    update([&] {
        if (!activeConversation()) {
            newChatAttachments_ = std::move(list);
        } else if (list.empty()) {
            // An empty list removes the entry, which reads back as an empty list all the same.
            attachmentsByConversation_.erase(*conversationId_);
        } else {
            attachmentsByConversation_[*conversationId_] = std::move(list);
        }
    });
}

void AiChatSessionController::removePendingAttachment(const std::string& id) {
    std::vector<AiIngestedAttachment> current = pendingAttachments();
    if (current.empty()) {
        return;
    }
    const std::size_t before = current.size();
    std::erase_if(current, [&](const AiIngestedAttachment& a) { return a.id == id; });
    // An unknown id changes nothing, so the listeners are not told.
    if (current.size() != before) {
        setPendingAttachments(std::move(current));
    }
}

std::vector<AiThoughtContextAttachment> AiChatSessionController::manualThoughtContext() const {
    if (!activeConversation()) {
        return newChatThoughtContext_;
    }
    const auto it = thoughtContextByConversation_.find(*conversationId_);
    return it == thoughtContextByConversation_.end() ? std::vector<AiThoughtContextAttachment>{}
                                                     : it->second;
}

void AiChatSessionController::setManualThoughtContext(
    std::vector<AiThoughtContextAttachment> context) {
    update([&] {
        if (!activeConversation()) {
            newChatThoughtContext_ = std::move(context);
        } else if (context.empty()) {
            thoughtContextByConversation_.erase(*conversationId_);
        } else {
            thoughtContextByConversation_[*conversationId_] = std::move(context);
        }
    });
}

// During a turn this is the frozen list, so notes opened or closed meanwhile do not alter it.
// Otherwise the manually added notes come first, followed on desktop by the open notes not yet
// listed.
std::vector<AiThoughtContextAttachment> AiChatSessionController::thoughtContextAttachments() const {
    if (snapshot_) {
        return snapshot_->thoughtContext;
    }
    std::vector<AiThoughtContextAttachment> list = manualThoughtContext();
    const AiChatWorkspaceContext workspace =
        ports_.workspaceContext ? ports_.workspaceContext() : AiChatWorkspaceContext{};
    if (!workspace.isDesktop) {
        return list;
    }
    for (const std::int64_t id : workspace.openThoughtIds) {
        // Searches the growing list, so a note appears once even if it was added by hand and is
        // open too: manual 4 with open 4 and 7 gives 4, 7, and note 4 keeps its own label and
        // excerpt.
        const bool listed = std::any_of(list.begin(), list.end(), [&](const auto& attachment) {
            return attachment.thoughtId == id;
        });
        if (listed) {
            continue;
        }
        const std::optional<AiThoughtLabelSource> note =
            ports_.thoughtLabelSource ? ports_.thoughtLabelSource(id) : std::nullopt;
        list.push_back({id, thoughtContextLabel(id, note), ""});
    }
    return list;
}

// Manually added notes are not part of this set. On desktop it holds the open notes, even when
// there are none; the hotbar's note counts only elsewhere.
std::set<std::int64_t> AiChatSessionController::contextThoughtIds() const {
    if (snapshot_) {
        return snapshot_->contextThoughtIds;
    }
    const AiChatWorkspaceContext workspace =
        ports_.workspaceContext ? ports_.workspaceContext() : AiChatWorkspaceContext{};
    if (workspace.isDesktop) {
        return {workspace.openThoughtIds.begin(), workspace.openThoughtIds.end()};
    }
    if (ports_.hotbarThoughtId) {
        if (const auto id = ports_.hotbarThoughtId()) {
            return {*id};
        }
    }
    return {};
}

Task<AiThoughtContextResolution> AiChatSessionController::resolveThoughtContext(
    std::string request) {
    const std::vector<AiThoughtContextAttachment> attachments = thoughtContextAttachments();
    // With no notes or no resolver the result is an empty resolution, not an error.
    if (attachments.empty() || !ports_.resolveThoughtContext) {
        co_return AiThoughtContextResolution{};
    }
    std::vector<AiThoughtContextEntry> entries;
    entries.reserve(attachments.size());
    for (const auto& attachment : attachments) {
        entries.push_back({attachment.thoughtId, attachment.label, attachment.excerpt});
    }
    Task<AiThoughtContextResolution> resolving =
        ports_.resolveThoughtContext(std::move(entries), std::move(request));
    co_return co_await std::move(resolving);
}

std::vector<AiIngestedAttachment> AiChatSessionController::attachmentsOf(
    const db::AiChatMessage& message) {
    const auto it = attachmentCache_.find(message.id);
    // The id alone is not enough: a row whose attachment text changed must be decoded again, and
    // the new result then replaces the old entry.
    if (it != attachmentCache_.end() && it->second.json == message.attachmentsJson) {
        return it->second.attachments;
    }
    std::vector<AiIngestedAttachment> decoded = decodeAttachmentList(message.attachmentsJson);
    attachmentCache_[message.id] = {message.attachmentsJson, decoded};
    return decoded;
}

// --- cloud warm-up ---

void AiChatSessionController::prewarmCloud() {
    // The port is checked for presence before it is called, and an unset one counts as cloud
    // unavailable.
    if (disposed_ || !ports_.cloudAiAvailable || !ports_.cloudAiAvailable()) {
        return;
    }
    const AiChatModelSettings settings = currentSettings();
    if (cloudChatModelForId(settings.chatModelId) != nullptr && ports_.prewarmCloud) {
        ports_.prewarmCloud(settings.chatModelId);
    }
}

// --- reply host ---

void AiChatSessionController::replyStreaming(std::int64_t messageId) {
    // Repeated reports for the same message end here, so they neither notify again nor move
    // `runConversationId_` to a conversation switched to since.
    if (isGenerating_ && streamingMessageId_ == messageId) {
        return;
    }
    update([&] {
        isGenerating_ = true;
        streamingMessageId_ = messageId;
        runConversationId_ = conversationId_;
    });
}

// `runConversationId_` stays set, so the conversation of the last run can still be read
// afterwards.
void AiChatSessionController::replyEnded() {
    if (!isGenerating_ && !streamingMessageId_) {
        return;
    }
    update([&] {
        isGenerating_ = false;
        streamingMessageId_.reset();
    });
}

// No message id clears the streamed text. Every call notifies, even with unchanged text, unlike
// `replyThinking`.
void AiChatSessionController::replyText(std::optional<std::int64_t> messageId,
                                        const std::string& text) {
    update([&] {
        if (messageId) {
            streamingReply_ = StreamingReply{*messageId, text};
        } else {
            streamingReply_.reset();
        }
    });
}

void AiChatSessionController::replyThinking(const std::string& text) {
    if (text != thinkingText_) {
        update([&] { thinkingText_ = text; });
    }
}

void AiChatSessionController::replyCheckpoint(std::optional<AiTurnCheckpoint> checkpoint,
                                              std::optional<std::string> recoveryReason) {
    // Taken over quietly: the run's own changes already notify.
    checkpoint_ = std::move(checkpoint);
    // Both values are replaced together, so passing no reason also clears the one kept from an
    // earlier checkpoint.
    recoveryReason_ = std::move(recoveryReason);
}

void AiChatSessionController::replyChatSync(std::string reason) {
    // Runs on its own, so the reply does not wait for the sync to finish.
    spawn(triggerChatSync(std::move(reason)), "AI chat sync trigger");
}

void AiChatSessionController::replyLeaseLost() {
    pauseDuplicateRun();
}

}  // namespace kestrova::ai
