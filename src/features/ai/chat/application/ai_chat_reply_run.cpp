/*
 * Drives one assistant reply from request to teardown. runTurn claims the chat turn, obtains the
 * reply row, publishes the run in the shared state, then hands over to body, which picks the
 * model, assembles the harness turn and passes it to stream. Whatever body does once the run is
 * published (return early, finish or throw), control comes back to runTurn, which calls fail for
 * an exception and then cleanup. The Run record carries the data between these steps, while the
 * shared state is how a stop from outside is noticed: it is read again after waits, because it can
 * change during each one.
 */
#include "features/ai/chat/application/ai_chat_reply_run.h"

#include <charconv>
#include <stdexcept>

#include "core/text/whitespace.h"
#include "features/ai/chat/application/ai_chat_reply_run_record.h"
#include "features/ai/chat/application/ai_chat_turn_inputs_access.h"
#include "features/ai/chat/services/ai_failure_messages.h"

namespace kestrova::ai {

AiChatReplyRunner::AiChatReplyRunner(Dependencies dependencies) : deps_(std::move(dependencies)) {}

// Does nothing when the state carries no timeline, so callers need no check of their own.
void AiChatReplyRunner::mark(const char* label) {
    if (deps_.state->timeline) {
        deps_.state->timeline->mark(label);
    }
}

// The session is looked up on each call rather than kept, and without one the progress item is
// dropped.
void AiChatReplyRunner::recordProgress(std::string key, std::string message,
                                       AiProgressItemState state,
                                       std::optional<std::string> details,
                                       std::optional<AiActivityLine> line) {
    if (AiTaskSessionNotifier* session = deps_.host->taskSession()) {
        session->updateItem(std::move(key), std::move(message), state, std::move(details),
                            std::move(line));
    }
}

namespace {

// Accepts the whole text or nothing: "42" gives 42, while "42x" stops before the end and throws,
// as do an empty text, a leading space and a number too large for 64 bits.
std::int64_t parseReplyId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw AiCheckpointFormatError("Invalid AI recovery field: replyMessageId.");
    }
    return id;
}

}  // namespace

std::string AiChatReplyHost::cloudModelUnavailableText(const std::string& modelId) const {
    return cloudModelAccessMessage(modelId, {});
}

Task<void> AiChatReplyRunner::runTurn(AiChatReplyRequest request) {
    // Keeps the runner alive across the waits below, even if its owner lets go of it meanwhile.
    const auto self = shared_from_this();
    AiChatReplyState& s = *deps_.state;
    AiChatReplyHost& host = *deps_.host;
    if (s.stopped()) {
        co_return;
    }
    // An absent or blank conversation id, such as "  ", ends the request quietly; nothing has been
    // claimed yet, so there is nothing to undo.
    if (!s.conversationId || text::trim(*s.conversationId).empty()) {
        co_return;
    }
    if (!request.inputs) {
        throw std::invalid_argument("A reply needs its turn inputs.");
    }
    auto run = std::make_shared<Run>();
    // The request is moved into the record here; from now on it must be read through run->request.
    run->request = std::move(request);
    run->conversationId = *s.conversationId;
    run->turnId = host.turnId();
    mark("send");
    run->chatModelId = chatModelIdOf(*run->request.inputs);
    auto pending = host.beginChatTurn(isCloudChatModelId(run->chatModelId), run->conversationId,
                                      run->chatModelId, run->turnId);
    co_await std::move(pending);
    mark("review hand-off");
    // Stopped while the turn was being claimed: no row exists for a new reply, so handing the turn
    // back is enough. A detached state skips even that.
    if (s.stopped()) {
        if (!s.detached) {
            host.endChatTurn(run->turnId);
        }
        co_return;
    }
    run->startedAt = deps_.clock();
    run->startedAtMonotonic = deps_.timers->now();
    // A resumed reply takes over the row named in its checkpoint, so no second row is inserted.
    if (run->resuming()) {
        run->replyId = parseReplyId(run->request.restoredCheckpoint->replyMessageId());
    } else {
        auto pending1 = deps_.rows->insertStreaming(run->conversationId);
        run->replyId = co_await std::move(pending1);
    }
    // Only the insert above waits, so this catches a stop during it. The new row would otherwise
    // stay "streaming" with no run behind it, hence the update to "cancelled".
    if (s.stopped()) {
        if (!s.detached) {
            host.endChatTurn(run->turnId);
            auto pending2 = deps_.rows->update({.messageId = run->replyId,
                                                .content = kStoppedBeforeCompletion,
                                                .status = "cancelled",
                                                .touchConversation = true});
            co_await std::move(pending2);
        }
        co_return;
    }

    // One buffer shared by the run, the state and the stream handler. A resumed reply starts from
    // its saved partial answer, a new one from an empty string.
    run->replyBuffer = std::make_shared<std::string>(
        run->resuming() ? run->request.restoredCheckpoint->partialAnswer() : std::string());
    s.replyBuffer = run->replyBuffer;
    s.streamingReply.reset();
    s.update([&] {
        s.isGenerating = true;
        s.runConversationId = run->conversationId;
        s.streamingMessageId = run->replyId;
        s.usageEstimate.reset();
        s.runBudget.reset();
        s.runModel.reset();
    });
    // Paired with unregisterRun in cleanup, which every path below reaches.
    deps_.activeRuns->registerRun(run->conversationId, run->turnId);
    if (host.cloudAvailable()) {
        // An unknown cloud id leaves cloudModel empty, just as unavailable cloud AI does; body
        // turns both into the same error.
        if (const CloudChatModel* cloud = cloudChatModelForId(run->chatModelId)) {
            run->cloudModel = *cloud;
        }
    }

    // The exception is stored because C++ does not allow co_await inside a catch block, and fail
    // has to be awaited.
    std::exception_ptr failure;
    try {
        auto pending3 = body(run);
        co_await std::move(pending3);
    } catch (...) {
        failure = std::current_exception();
    }
    // An error thrown by fail itself is held back until cleanup has run, then passed to the
    // caller.
    std::exception_ptr escaped;
    if (failure) {
        try {
            auto pending4 = fail(run, failure);
            co_await std::move(pending4);
        } catch (...) {
            escaped = std::current_exception();
        }
    }
    auto pending5 = cleanup(run);
    co_await std::move(pending5);
    if (escaped) {
        std::rethrow_exception(escaped);
    }
}

Task<void> AiChatReplyRunner::body(std::shared_ptr<Run> run) {
    AiChatReplyState& s = *deps_.state;
    AiChatReplyHost& host = *deps_.host;
    // Thrown from inside body, so it takes the same route through fail as any other reply error.
    if (isCloudChatModelId(run->chatModelId) && !run->cloudModel) {
        throw AiChatStateError(host.cloudModelUnavailableText(run->chatModelId));
    }
    auto pending6 = deps_.engine->chooseModel(run->request.inputs, run->cloudModel);
    run->model = co_await std::move(pending6);
    if (s.stopped()) {
        co_return;
    }
    if (run->model->fallbackMessage) {
        recordProgress("model_fallback", *run->model->fallbackMessage, AiProgressItemState::done,
                       run->model->fallbackDetails);
    }
    // True only when the reply uses neither a cloud model nor ollama; just these runs mark the
    // runtime busy.
    const bool onDevice = !run->isCloud() && !run->model->ollama;

    AiChatPreparedRun prepared =
        deps_.engine->prepare(*run->request.inputs, *run->model, run->request.text);
    s.update([&] {
        s.runBudget = prepared.prepared.budget;
        s.runModel = run->model->model;
    });
    run->pipeline = prepared.pipeline;
    s.pipeline = run->pipeline;
    if (onDevice) {
        deps_.runtimeBusy->add(run->turnId);
        // Remembers that the busy mark was set, so cleanup removes it only for a run that added
        // it.
        run->busy = true;
    }
    // From here the checks ask about this reply's id, not just whether a stop was requested.
    // Returning is enough, since runTurn still does the cleanup.
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    mark("model");

    auto pending7 = deps_.engine->sensitiveScope(run->conversationId, run->request.inputs);
    run->scope = co_await std::move(pending7);
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    const AiChatSensitiveScope scope = run->scope;
    auto pending8 =
        host.resolveTurnContext(scope.includesSensitive, run->request.text,
                                prepared.prepared.request, prepared.prepared.onDeviceThinking);
    std::vector<std::int64_t> openNoteIds = co_await std::move(pending8);
    mark("notes & privacy");
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }

    std::weak_ptr<AiChatReplyRunner> weak = weak_from_this();
    AiChatAssembly assembly;
    assembly.conversationId = run->conversationId;
    assembly.replyId = run->replyId;
    assembly.inputs = run->request.inputs;
    // Copied, not moved: cleanup and later steps still use the run's own model and pipeline.
    assembly.model = *run->model;
    assembly.prepared = prepared.prepared;
    assembly.pipeline = run->pipeline;
    assembly.scope = scope;
    assembly.text = run->request.text;
    assembly.restored = run->request.restoredCheckpoint;
    assembly.openNoteIds = std::move(openNoteIds);
    assembly.contextThoughtIds = host.contextThoughtIds();
    assembly.openFolderId = host.selectedFolderId();
    // The harness keeps these callbacks and the run keeps the harness: they hold the run weakly.
    const std::weak_ptr<Run> weakRun = run;
    assembly.onDraft = [weak, weakRun](AiProposedNote note) -> Task<void> {
        const auto self = weak.lock();
        const auto current = weakRun.lock();
        if (self && current) {
            return self->onDraft(current, std::move(note));
        }
        // With the run or runner gone, the harness still gets a task it can await; it finishes at
        // once and the draft is dropped.
        return []() -> Task<void> { co_return; }();
    };
    AiChatReplyHost* hostPtr = &host;
    assembly.onEdit = [hostPtr](AiProposedEdit edit) {
        return hostPtr->proposeEdit(std::move(edit));
    };
    assembly.onPlan = [weakRun](std::vector<AiPlanStep> steps) {
        const auto current = weakRun.lock();
        if (current && current->handler) {
            current->handler->recordPlan(steps);
        }
    };
    // The plan can arrive before the first event: the handler exists before the harness runs.
    run->handler = std::make_unique<AiChatStreamHandler>(
        AiChatStreamHandler::Dependencies{deps_.state, &host, deps_.rows, deps_.writer,
                                          deps_.timers, deps_.streamingText},
        run->replyId, run->replyBuffer);
    auto pending9 = deps_.engine->assemble(std::move(assembly));
    run->turn = co_await std::move(pending9);
    // Stopped while the turn was assembled: the stop wrote the row and the working card's
    // "Stopped"; going on would put "Generating reply" back on the card, with no run behind it,
    // and start the model for a reply nobody waits for.
    if (!s.isCurrent(run->replyId)) {
        co_return;
    }
    if (AiTaskSessionNotifier* session = host.taskSession()) {
        session->transition(AiTaskState::synthesizingDraft, "Generating reply",
                            AiProgressItemState::running);
    }
    s.update([&] { s.usageEstimate = run->turn.usage; });
    auto pending10 = stream(run);
    co_await std::move(pending10);
}

Task<void> AiChatReplyRunner::stream(std::shared_ptr<Run> run) {
    std::weak_ptr<AiChatReplyRunner> weak = weak_from_this();
    const std::shared_ptr<AiChatCheckpointWriter> writer = deps_.writer;
    const std::weak_ptr<Run> weakRun = run;
    run->handler->startStopwatch();
    Stream<LocalAiStreamEvent> events = run->turn.harness->run(
        run->turn.turn,
        [writer](AiHarnessCheckpoint checkpoint, Json execution) {
            // Holds the writer strongly but not the run, so it adds no ownership cycle between the
            // run and its harness.
            return writer->queue("execution_boundary",
                                 {.execution = std::move(execution), .harness = checkpoint});
        },
        [weak, weakRun](AiHarnessCheckpoint checkpoint) -> Task<void> {
            const auto self = weak.lock();
            const auto current = weakRun.lock();
            if (self && current) {
                return self->onSnapshot(current, std::move(checkpoint));
            }
            return []() -> Task<void> { co_return; }();
        },
        run->turn.restartCheckpoint, run->turn.restartExecution);
    auto reading = run->handler->consume(std::move(events));
    // A false result skips finish; the lease and registrations are still released by cleanup.
    if (!co_await std::move(reading)) {
        co_return;
    }
    auto pending11 = finish(run);
    co_await std::move(pending11);
}

Task<void> AiChatReplyRunner::cleanup(std::shared_ptr<Run> run) {
    AiChatReplyState& s = *deps_.state;
    co_await deps_.writer->releaseRunLease();
    // A checkpoint in one of these three final states is dropped; one in any other state stays in
    // the shared state after the run ends.
    if (s.checkpoint && (s.checkpoint->status() == AiTurnCheckpointStatus::completed ||
                         s.checkpoint->status() == AiTurnCheckpointStatus::cancelled ||
                         s.checkpoint->status() == AiTurnCheckpointStatus::failed)) {
        s.checkpoint.reset();
    }
    // Cleared only if it is still this run's buffer, so one that has since been put in its place
    // survives. The pipeline below is guarded the same way.
    if (s.replyBuffer == run->replyBuffer) {
        s.replyBuffer.reset();
    }
    // Once detached, the run leaves the shared registrations, the streamed text and the host's
    // turn untouched.
    if (!s.detached) {
        deps_.activeRuns->unregisterRun(run->conversationId, run->turnId);
        deps_.streamingText->clear(run->conversationId);
        deps_.host->endChatTurn(run->turnId);
    }
    if (run->pipeline && s.pipeline == run->pipeline) {
        s.pipeline.reset();
    }
    if (run->busy && !s.detached) {
        deps_.runtimeBusy->remove(run->turnId);
    }
    // Tests the run's resolved cloud model, not the id: a cloud id that failed for lack of a model
    // does not report a cloud run as ended.
    if (run->isCloud() && !s.detached) {
        deps_.host->cloudRunEnded();
    }
}

}  // namespace kestrova::ai
