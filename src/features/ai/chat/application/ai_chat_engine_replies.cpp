/*
 * Runs chat replies on the shared runner and reports their progress to the chat that owns them.
 * create wires the state's callbacks, start prepares the shared state for one turn and returns a
 * handle, and the handle's run drives the runner. The handle, runner and checkpoint writer work on
 * the same state object, so turns must not overlap. The owner is held weakly in a shared slot, so
 * calls to it first check that it still exists.
 */
#include "features/ai/chat/application/ai_chat_engine_replies.h"

#include "features/ai/chat/services/ai_reply_progress.h"

namespace kestrova::ai {
namespace {

// The reply's rows, with the citations of a note draft written as stable labelled links within
// the turn's sensitive scope before the draft is stored (the controller labels them).
class LinkingReplyRows final : public AiChatReplyRows {
  public:
    // The owner is looked up for each draft through a function, because these rows are built
    // before start names an owner, and a later start may name another.
    LinkingReplyRows(std::shared_ptr<AiChatReplyRows> rows,
                     std::function<std::shared_ptr<AiChatReplyOwner>()> owner)
        : rows_(std::move(rows)), owner_(std::move(owner)) {}

    Task<std::int64_t> insertStreaming(std::string conversationId) override {
        return rows_->insertStreaming(std::move(conversationId));
    }
    Task<void> update(db::AiChatMessageUpdate update) override {
        return rows_->update(std::move(update));
    }
    Task<std::optional<Row>> read(std::int64_t id) override { return rows_->read(id); }
    Task<void> persistStreamingText(std::int64_t id, std::string text) override {
        return rows_->persistStreamingText(id, std::move(text));
    }
    Task<void> appendDraft(std::int64_t id, std::string title, std::string text) override {
        // The local pointer keeps the wrapped rows alive through the waits below, so nothing is
        // read from this object after the coroutine resumes.
        const std::shared_ptr<AiChatReplyRows> rows = rows_;
        // With no owner left, the draft is stored with its citations as they came.
        if (const std::shared_ptr<AiChatReplyOwner> owner = owner_()) {
            Task<std::string> linking = owner->linkifyCitations(std::move(text));
            text = co_await std::move(linking);
        }
        Task<void> appending = rows->appendDraft(id, std::move(title), std::move(text));
        co_await std::move(appending);
    }
    Task<void> saveCheckpoint(AiTurnCheckpointStore& store, AiTurnCheckpoint checkpoint,
                              std::vector<AiTurnJournalEvent> events,
                              std::vector<AiTurnOperationReceipt> receipts, std::string leaseOwner,
                              std::optional<db::AiChatMessageUpdate> reply) override {
        return rows_->saveCheckpoint(store, std::move(checkpoint), std::move(events),
                                     std::move(receipts), std::move(leaseOwner), std::move(reply));
    }

  private:
    std::shared_ptr<AiChatReplyRows> rows_;
    std::function<std::shared_ptr<AiChatReplyOwner>()> owner_;
};

}  // namespace

// One reply on the shared runner. The controller stops it through the shared state, which the
// run reads again after every wait, and the checkpoint writer, which keeps the lease.
class AiChatEngineReplies::Handle : public AiChatReplyRun {
  public:
    Handle(std::shared_ptr<AiChatEngineReplies> replies, AiChatReplyRequest request)
        : replies_(std::move(replies)), request_(std::move(request)) {}

    Task<void> run() override {
        // Keeps the replies alive while the turn runs.
        const std::shared_ptr<AiChatEngineReplies> replies = replies_;
        // The error is held back so that the last checkpoint is published after a failed turn too;
        // the caller still receives it afterwards.
        std::exception_ptr failure;
        try {
            Task<void> turn = replies->runner_->runTurn(request_);
            co_await std::move(turn);
        } catch (...) {
            failure = std::current_exception();
        }
        // Checkpoint writes change the state without a notification: hand over the last one.
        replies->publishCheckpoint();
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    // Queues a write with default fields, whereas stop sets the cancelled status and the partial
    // answer itself.
    Task<void> checkpointForExit() override {
        const std::shared_ptr<AiChatEngineReplies> replies = replies_;
        Task<void> queued = replies->writer_->queue(std::string("app_closed"), AiCheckpointWrite{});
        co_await std::move(queued);
    }
    // The flag lives in the shared state, not in this handle, and start sets it afresh from the
    // owner for the next turn.
    void detach() override { replies_->state_->detached = true; }
    std::optional<std::int64_t> messageId() const override { return messageId_; }
    std::string partialText() const override {
        const auto& buffer = replies_->state_->replyBuffer;
        return buffer ? *buffer : std::string();
    }
    // Stops in a fixed order: copy the text, flag the state, stop the pipeline, write the
    // cancelled checkpoint, publish it. The flag comes before the first wait, so a run that
    // resumes in between already sees the request.
    Task<void> stop(std::string reason) override {
        const std::shared_ptr<AiChatEngineReplies> replies = replies_;
        AiChatReplyState& state = *replies->state_;
        // A copy, taken before the state changes and before any wait, so the saved answer is the
        // text as it stood when the stop was asked for.
        const std::string partial = partialText();
        state.update([&] {
            state.stopRequested = true;
            state.isGenerating = false;
            state.streamingMessageId.reset();
            state.usageEstimate.reset();
            state.runBudget.reset();
            state.runModel.reset();
        });
        // The local pointer keeps the pipeline alive until its stop has finished, even if the
        // state lets go of it meanwhile.
        if (const std::shared_ptr<AiTurnGenerationPipeline> pipeline = state.pipeline) {
            Task<void> stopping = pipeline->stop();
            co_await std::move(stopping);
        }
        AiCheckpointWrite write;
        write.partialAnswer = partial;
        write.status = AiTurnCheckpointStatus::cancelled;
        try {
            Task<void> queued = replies->writer_->queue(std::move(reason), std::move(write));
            co_await std::move(queued);
        } catch (const std::exception& e) {
            // A refused write (lease gone, no checkpoint yet) leaves the row to the controller.
            replies->logDiagnostic(std::string("Could not save the stopped reply: ") + e.what());
        }
        // Reached after a refused write as well, so the owner gets whatever checkpoint the state
        // now holds.
        replies->publishCheckpoint();
    }
    // False while there is no checkpoint, as in a new turn that has not saved one yet.
    bool completed() const override {
        const auto& checkpoint = replies_->state_->checkpoint;
        return checkpoint && checkpoint->status() == AiTurnCheckpointStatus::completed;
    }
    Task<void> releaseLease() override {
        const std::shared_ptr<AiChatEngineReplies> replies = replies_;
        Task<void> release = replies->writer_->releaseRunLease();
        co_await std::move(release);
    }

    void seen(std::optional<std::int64_t> id) {
        // An empty id is ignored, so the last known one survives the end of streaming: after 42
        // and then none, messageId still returns 42. stop relies on this, since it clears the id
        // in the state.
        if (id) {
            messageId_ = id;
        }
    }

  private:
    std::shared_ptr<AiChatEngineReplies> replies_;
    AiChatReplyRequest request_;
    std::optional<std::int64_t> messageId_;
};

// The callbacks need a weak pointer to the finished object, which a constructor cannot obtain, so
// they are attached here; an instance built directly would have a state that notifies nobody. Weak
// capture also avoids a cycle, because the object holds the state and the state holds the
// callbacks.
std::shared_ptr<AiChatEngineReplies> AiChatEngineReplies::create(AiChatEngineRepliesParts parts) {
    auto replies = std::make_shared<AiChatEngineReplies>(std::move(parts));
    std::weak_ptr<AiChatEngineReplies> weak = replies;
    replies->state_->onChanged = [weak] {
        if (const auto self = weak.lock()) {
            self->stateChanged();
        }
    };
    replies->state_->onStreamingReply = [weak](const std::optional<AiStreamingReply>& reply) {
        const auto self = weak.lock();
        // Both the replies object and the owner may be gone by the time text arrives; in either
        // case the update is dropped.
        const auto owner = self ? self->owner_->lock() : nullptr;
        if (!owner) {
            return;
        }
        if (reply) {
            owner->replyText(reply->messageId, reply->text);
        } else {
            // No streaming reply is passed on as an empty id with empty text, so the owner can
            // tell it from a reply that has no text yet.
            owner->replyText(std::nullopt, "");
        }
    };
    return replies;
}

AiChatEngineReplies::AiChatEngineReplies(AiChatEngineRepliesParts parts)
    : parts_(std::move(parts)) {
    // The rows are wrapped before the writer and runner are built, so both store drafts through
    // the linking version. The lambda captures the slot rather than this object, so it finds
    // whichever owner start last set.
    parts_.rows =
        std::make_shared<LinkingReplyRows>(parts_.rows, [slot = owner_] { return slot->lock(); });
    // The writer comes before the runner, which takes it as a dependency. Both receive this object
    // as a plain pointer, which does not keep it alive; the handle's coroutines hold a strong
    // reference for that reason.
    writer_ = std::make_shared<AiChatCheckpointWriter>(
        AiChatCheckpointWriter::Dependencies{.state = state_,
                                             .host = this,
                                             .store = parts_.store,
                                             .rows = parts_.rows,
                                             .timers = parts_.timers,
                                             .clock = parts_.clock,
                                             .executorId = parts_.executorId});
    runner_ = std::make_shared<AiChatReplyRunner>(
        AiChatReplyRunner::Dependencies{.state = state_,
                                        .host = this,
                                        .rows = parts_.rows,
                                        .writer = writer_,
                                        .engine = parts_.engine,
                                        .store = parts_.store,
                                        .timers = parts_.timers,
                                        .clock = parts_.clock,
                                        .activeRuns = parts_.activeRuns,
                                        .streamingText = parts_.streamingText,
                                        .runtimeBusy = parts_.runtimeBusy});
}

// Call this only when the previous turn is over: handles share one state, and the resets below
// would, for example, clear a stop request that an earlier run has yet to read. The object must be
// owned by a shared pointer, as create arranges, because the handle takes a reference to it.
std::shared_ptr<AiChatReplyRun> AiChatEngineReplies::start(
    std::shared_ptr<const AiChatTurnInputs> inputs, std::string text, AiChatReplyFacts facts,
    const std::shared_ptr<AiChatReplyOwner>& owner) {
    facts_ = std::move(facts);
    *owner_ = owner;
    AiChatReplyState& state = *state_;
    // An owner that is already detached starts the turn detached; a null owner counts as attached.
    state.detached = owner && owner->detached();
    state.stopRequested = false;
    state.leaseLost = false;
    state.conversationId = facts_.conversationId;
    // The last turn's reasoning is not this one's.
    state.thinkingText.clear();
    state.pendingThinking.reset();
    // A fresh timeline per turn; the run sets its marks, "send" first.
    state.timeline = std::make_shared<AiTurnTimeline>(parts_.timers);
    // The checkpoint is read from the stored facts because the parameter has been moved from by
    // now.
    auto handle = std::make_shared<Handle>(
        shared_from_this(), AiChatReplyRequest{.inputs = std::move(inputs),
                                               .text = std::move(text),
                                               .restoredCheckpoint = facts_.restoredCheckpoint});
    if (facts_.restoredCheckpoint) {
        // The resume path holds the lease: the writer renews it from here on.
        state.checkpoint = facts_.restoredCheckpoint;
        // The expiry is extended before the renewal is scheduled, so the timer starts from a fresh
        // lease.
        writer_->extendLeaseExpiry();
        writer_->scheduleLeaseRenewal();
    } else {
        // A new turn saves a checkpoint of its own: one left by an earlier turn (a discarded
        // or stopped one) would take its writes, and a finished one refuses them all, so the
        // reply would never be stored as ended.
        state.checkpoint.reset();
        state.recoveryReason.reset();
    }
    // Held weakly, so the caller keeps the run alive. From here on, state changes report message
    // ids to this handle and no longer to the previous one.
    current_ = handle;
    return handle;
}

// Translates one state change into calls on the owner. It runs on each notification, so the owner
// can be told more than once that a reply is streaming or has ended.
void AiChatEngineReplies::stateChanged() {
    const auto owner = owner_->lock();
    if (!owner) {
        return;
    }
    // The id is recorded before the owner is called, so an owner that asks the handle for
    // messageId in response already gets it.
    if (const auto handle = current_.lock()) {
        handle->seen(state_->streamingMessageId);
    }
    // While a reply is being generated but has no message row yet, neither call is made: it is not
    // streaming into anything, and it has not ended.
    if (state_->isGenerating && state_->streamingMessageId) {
        owner->replyStreaming(*state_->streamingMessageId);
    } else if (!state_->isGenerating) {
        owner->replyEnded();
    }
    owner->replyThinking(state_->thinkingText);
    owner->replyCheckpoint(state_->checkpoint, state_->recoveryReason);
}

// Passes on the checkpoint alone, without the streaming or ended calls that stateChanged would
// add.
void AiChatEngineReplies::publishCheckpoint() {
    if (const auto owner = owner_->lock()) {
        owner->replyCheckpoint(state_->checkpoint, state_->recoveryReason);
    }
}

std::optional<std::string> AiChatEngineReplies::checkpointAccountId() {
    return parts_.checkpointAccountId ? parts_.checkpointAccountId() : std::nullopt;
}

// Looks up the session for the conversation of the turn started last, so it is meaningful only
// after start; null when no lookup was supplied.
AiTaskSessionNotifier* AiChatEngineReplies::taskSession() {
    return parts_.taskSession ? parts_.taskSession(facts_.conversationId) : nullptr;
}

// Hands an edit proposed by the model to the owner as a command name plus its text. The local
// owner pointer is strong, so the owner stays alive until its answer arrives. If it is already
// gone, the message below is the result.
Task<std::optional<std::string>> AiChatEngineReplies::proposeEdit(AiProposedEdit edit) {
    const auto owner = owner_->lock();
    if (!owner) {
        co_return std::string("That note is no longer available.");
    }
    AiProposedThoughtEdit proposal;
    proposal.thoughtId = edit.thoughtId;
    // Without a kind the command is not set here and keeps its initial value.
    if (edit.kind) {
        switch (*edit.kind) {
            case AiProposedEditKind::append:
                proposal.command = "append";
                break;
            case AiProposedEditKind::insertAfter:
                proposal.command = "insertAfter";
                break;
            case AiProposedEditKind::replace:
                proposal.command = "replace";
                break;
            case AiProposedEditKind::replaceTable:
                proposal.command = "replaceTable";
                break;
        }
    }
    proposal.newTitle = edit.title;
    proposal.anchor = edit.anchor;
    proposal.text = edit.text;
    proposal.summary = edit.summary;
    Task<std::optional<std::string>> proposing = owner->proposeEdit(std::move(proposal));
    co_return co_await std::move(proposing);
}

// Gives the ids of the notes the turn may use. With no resolver configured the result is an empty
// list, so the turn goes on without note context.
Task<std::vector<std::int64_t>> AiChatEngineReplies::resolveTurnContext(bool includeSensitive,
                                                                        std::string requestText,
                                                                        AiTurnRequest request,
                                                                        bool thinking) {
    if (!parts_.resolveTurnContext) {
        co_return std::vector<std::int64_t>{};
    }
    // The candidates were gathered when the turn began (the open notes already merged in), so
    // a pane changed while the reply prepares does not change its subject.
    AiTurnContextStep step;
    // These come from the facts stored by start, not from the owner's present state.
    for (const auto& attachment : facts_.thoughtContext) {
        step.manual.push_back({attachment.thoughtId, attachment.label, attachment.excerpt});
    }
    step.session = taskSession();
    step.requestSummary = ai::requestSummary(requestText, request.needsNotes, thinking);
    // The slot is captured instead of the owner, so a resolver that keeps this callback does not
    // keep a closed chat alive; notices after that are dropped.
    step.notice = [owner = owner_](const std::string& message) {
        if (const auto current = owner->lock()) {
            current->replyNotice(message);
        }
    };
    Task<std::vector<std::int64_t>> resolving =
        parts_.resolveTurnContext(std::move(step), includeSensitive);
    co_return co_await std::move(resolving);
}

Task<void> AiChatEngineReplies::beginChatTurn(bool isCloud, std::string conversationId,
                                              std::string modelId, std::string turnId) {
    // The turn hooks here and below are optional, and leaving one out makes its step do nothing.
    if (parts_.beginChatTurn) {
        Task<void> beginning = parts_.beginChatTurn(isCloud, std::move(conversationId),
                                                    std::move(modelId), std::move(turnId));
        co_await std::move(beginning);
    }
}

void AiChatEngineReplies::endChatTurn(const std::string& turnId) {
    if (parts_.endChatTurn) {
        parts_.endChatTurn(turnId);
    }
}

void AiChatEngineReplies::recordFinishedTurn(const AiChatFinishedTurn& turn) {
    if (parts_.recordFinishedTurn) {
        parts_.recordFinishedTurn(turn);
    }
}

// Only tells the owner that the lease is lost; no state is changed here.
void AiChatEngineReplies::pauseDuplicateRun() {
    if (const auto owner = owner_->lock()) {
        owner->replyLeaseLost();
    }
}

void AiChatEngineReplies::replyUnsaved(std::int64_t messageId, const std::string& partial,
                                       std::int64_t durationMs,
                                       const std::optional<AiTurnCheckpoint>& turn,
                                       const std::string& reason) {
    if (const auto owner = owner_->lock()) {
        owner->replyUnsaved(messageId, partial, durationMs, turn, reason);
    }
}

void AiChatEngineReplies::triggerChatSync(const std::string& reason) {
    if (const auto owner = owner_->lock()) {
        owner->replyChatSync(reason);
    }
}

// A missing callback counts as no cloud access, the opposite of the local runtime below.
bool AiChatEngineReplies::cloudAvailable() const {
    return parts_.cloudAvailable && parts_.cloudAvailable();
}

// Enabled unless a callback says otherwise, so a setup without the check can still use local
// models.
bool AiChatEngineReplies::localRuntimeEnabled() const {
    return !parts_.localRuntimeEnabled || parts_.localRuntimeEnabled();
}

// Without an access callback the message is built from a default access state.
std::string AiChatEngineReplies::cloudModelUnavailableText(const std::string& modelId) const {
    return cloudModelAccessMessage(
        modelId, parts_.cloudAccessState ? parts_.cloudAccessState() : CloudModelAccessState{});
}

void AiChatEngineReplies::cloudServicePaused() {
    if (parts_.cloudServicePaused)
        parts_.cloudServicePaused();
}

void AiChatEngineReplies::cloudRunEnded() {
    if (parts_.cloudRunEnded)
        parts_.cloudRunEnded();
}

void AiChatEngineReplies::logDiagnostic(const std::string& message) {
    if (const auto owner = owner_->lock()) {
        owner->replyDiagnostic(message);
    }
}

// Ends a stored turn that will not be resumed: marks its checkpoint cancelled, updates its reply
// row if there is one, and releases the lease. It sets up the shared state itself, so no start is
// needed before it, and no other turn may be running on that state.
Task<void> AiChatEngineReplies::discard(AiTurnCheckpoint checkpoint,
                                        std::optional<std::int64_t> replyId, std::string content) {
    // Keeps this object alive through the two waits below.
    const auto self = shared_from_this();
    AiChatReplyState& state = *state_;
    // The writer works on the checkpoint in the shared state, so the discarded one has to be put
    // there before anything is queued.
    state.checkpoint = checkpoint;
    state.leaseLost = false;
    // Text from another reply must not pass for this one's; the partial answer saved below comes
    // from the checkpoint.
    state.replyBuffer.reset();
    writer_->extendLeaseExpiry();
    AiCheckpointWrite write;
    write.partialAnswer = checkpoint.partialAnswer();
    write.status = AiTurnCheckpointStatus::cancelled;
    // With an id, the row update travels in the same write as the cancelled checkpoint. Without
    // one, only the checkpoint is written and the given content is not used.
    if (replyId) {
        db::AiChatMessageUpdate update;
        update.messageId = *replyId;
        update.content = std::move(content);
        update.status = "cancelled";
        write.updateReply = std::move(update);
    }
    // The error is stored because C++ does not allow co_await inside a catch block, and the lease
    // has to be released after a failed write too.
    std::exception_ptr failure;
    try {
        Task<void> queued = writer_->queue(std::string("discarded"), std::move(write));
        co_await std::move(queued);
    } catch (...) {
        failure = std::current_exception();
    }
    Task<void> release = writer_->releaseRunLease();
    co_await std::move(release);
    // After a failed write the checkpoint stays in the state, so the publish below shows the owner
    // that the turn is still there instead of reporting it gone.
    if (!failure) {
        // Discarded: nothing of that run waits any more.
        state.checkpoint.reset();
        state.recoveryReason.reset();
    }
    publishCheckpoint();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The reference must still be valid when this coroutine first runs; once discard has begun, it
// holds the object itself.
Task<void> discardEngineReply(AiChatEngineReplies& replies, AiTurnCheckpoint checkpoint,
                              std::optional<std::int64_t> replyId, std::string content) {
    Task<void> discarding = replies.discard(std::move(checkpoint), replyId, std::move(content));
    co_await std::move(discarding);
}

std::shared_ptr<AiChatReplyRun> startEngineReply(AiChatEngineReplies& replies,
                                                 std::shared_ptr<const AiChatTurnInputs> inputs,
                                                 std::string text, AiChatReplyFacts facts,
                                                 const std::shared_ptr<AiChatReplyOwner>& owner) {
    return replies.start(std::move(inputs), std::move(text), std::move(facts), owner);
}

// Callers get the state through a const pointer: they can follow a turn but not steer it from
// here.
std::shared_ptr<const AiChatReplyState> engineReplyState(const AiChatEngineReplies& replies) {
    return replies.state();
}

}  // namespace kestrova::ai
