/*
 * Wires the reply runner and the checkpoint writer to the fakes and drives a run by hand. The
 * constructor builds both over one shared state, store, rows and clock. A test then calls start(),
 * feeds pieces with text() and moves time with advance(), and each of these pumps the main loop so
 * that the run goes as far as it can. Time moves only through the manual timer source, so the run
 * never waits for real time.
 */
#include "reply_fakes.h"

namespace kestrova::ai::testing {

namespace {
constexpr std::int64_t kStartMillis = 1'700'000'000'000;
}

ReplyRig::ReplyRig() {
    // Set before the writer and the runner, which copy it. It holds its own pointer to the timers;
    // after 250 ms of test time it reads 1'700'000'000'250.
    clock = [t = timers] { return aiTimeFromMillis(kStartMillis + t->now().count()); };
    state->conversationId = "conv-1";
    state->timeline = std::make_shared<AiTurnTimeline>(timers);
    state->onChanged = [this] { ++notifications; };
    writer = std::make_shared<AiChatCheckpointWriter>(writerDeps());
    runner = std::make_shared<AiChatReplyRunner>(AiChatReplyRunner::Dependencies{
        .state = state,
        .host = &host,
        .rows = rows,
        .writer = writer,
        .engine = engine,
        .store = store,
        .timers = timers,
        .clock = clock,
        .activeRuns = container.notifier(aiActiveConversationRunsProvider),
        .streamingText = container.notifier(aiStreamingReplyTextProvider),
        .runtimeBusy = container.notifier(aiChatRuntimeBusyProvider)});
}

AiChatCheckpointWriter::Dependencies ReplyRig::writerDeps() {
    return {.state = state,
            .host = &host,
            .store = store,
            .rows = rows,
            .timers = timers,
            .clock = clock,
            .executorId = "executor-A"};
}

AiChatStreamHandler::Dependencies ReplyRig::handlerDeps() {
    return {.state = state,
            .host = &host,
            .rows = rows,
            .writer = writer,
            .timers = timers,
            .streamingText = container.notifier(aiStreamingReplyTextProvider)};
}

void ReplyRig::pump() {
    // One round can queue work for the next, so several are run. The fixed number keeps work that
    // requeues itself from looping for ever.
    for (int i = 0; i < 50; ++i) {
        pumpMainLoop();
    }
}

void ReplyRig::start(std::string text, std::optional<AiTurnCheckpoint> restored) {
    auto inputs = makeTurnInputs(modelId);
    // The rig and the request are parameters, not captures: parameters are kept in the coroutine's
    // frame, while captures would be gone once start() returns and `body` is destroyed.
    auto body = [](ReplyRig* rig, AiChatReplyRequest request) -> Task<void> {
        try {
            auto pending = rig->runner->runTurn(std::move(request));
            co_await std::move(pending);
        } catch (...) {
            rig->escaped = std::current_exception();
        }
        rig->finished = true;
    };
    spawn(body(this, AiChatReplyRequest{inputs, std::move(text), std::move(restored)}));
    pump();
}

void ReplyRig::text(std::string piece) {
    engine->harness->events.add(LocalAiTextEvent{std::move(piece)});
    pump();
}

void ReplyRig::advance(std::chrono::milliseconds by) {
    timers->advance(by);
    pump();
}

void ReplyRig::stop() {
    // What the controller's stop does to the shared state.
    state->stopRequested = true;
    state->streamingMessageId.reset();
    state->isGenerating = false;
}

// The conversation and turn ids match the rig's state and FakeHost::turnId(), so the checkpoint
// belongs to the run that start() begins.
AiTurnCheckpoint ReplyRig::runningCheckpoint(std::string replyId) const {
    AiTurnCheckpointFields f;
    f.conversationId = "conv-1";
    f.turnId = "s:1";
    f.replyMessageId = std::move(replyId);
    f.createdAt = clock();
    f.updatedAt = clock();
    f.partialAnswer = "Saved part";
    return AiTurnCheckpoint(f);
}

}  // namespace kestrova::ai::testing
