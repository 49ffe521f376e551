/*
 * Wires the reply engine to real database rows and the given checkpoint store, with a fake engine
 * in place of the model, and lets a test push that fake along by hand. A test may hold the
 * preparation at one step and release it, then signal that the prompt is ready, add events, and
 * end the stream. All of these functions act on the one rig that was returned with the replies.
 */
#include "engine_rig.h"

#include "core/async/timer_source.h"
#include "features/ai/chat/application/ai_chat_engine_replies.h"
#include "features/ai/chat/services/ai_chat_reply_rows.h"
#include "reply_fakes.h"

namespace kestrova::ai::testing {

// The notifiers handed to the replies come from this container, so keep the rig for as long as the
// replies are in use.
struct EngineRig {
    ProviderContainer container;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
};

EngineRigParts makeEngineRig(
    std::shared_ptr<db::AppDatabase> database, std::shared_ptr<AiTurnCheckpointStore> store,
    std::string executorId, std::function<AiTaskSessionNotifier*(const std::string&)> taskSession) {
    auto rig = std::make_shared<EngineRig>();
    AiChatEngineRepliesParts parts;
    parts.rows = std::make_shared<AiDatabaseReplyRows>(database);
    parts.engine = rig->engine;
    parts.store = std::move(store);
    parts.timers = mainLoopTimerSource();
    parts.clock = systemCheckpointClock();
    parts.executorId = std::move(executorId);
    parts.activeRuns = rig->container.notifier(aiActiveConversationRunsProvider);
    parts.streamingText = rig->container.notifier(aiStreamingReplyTextProvider);
    parts.runtimeBusy = rig->container.notifier(aiChatRuntimeBusyProvider);
    parts.taskSession = std::move(taskSession);
    return {rig, AiChatEngineReplies::create(std::move(parts))};
}

bool harnessRunning(const EngineRig& rig) {
    return rig.engine->harness->running;
}

void holdPreparation(EngineRig& rig, PreparationStep step) {
    rig.engine->hold = step == PreparationStep::model   ? HeldStep::model
                       : step == PreparationStep::scope ? HeldStep::scope
                                                        : HeldStep::assembly;
}

// Holding only asks for a stop; this turns true once the run has actually reached the held step,
// so wait for it before releasing.
bool preparationHeld(const EngineRig& rig) {
    return rig.engine->waitingIn != HeldStep::none;
}

void releasePreparation(EngineRig& rig) {
    rig.engine->released.complete();
}

bool runsRegistered(EngineRig& rig) {
    return !rig.container.read(aiActiveConversationRunsProvider).empty();
}

void harnessPrepared(EngineRig& rig) {
    // Called for its effect on the fake harness; the result is not needed.
    rig.engine->harness->snapshot();
}

void harnessText(EngineRig& rig, std::string text) {
    rig.engine->harness->events.add(LocalAiTextEvent{std::move(text)});
}

void harnessThinking(EngineRig& rig, std::string text) {
    rig.engine->harness->events.add(LocalAiThinkingEvent{std::move(text)});
}

void harnessComplete(EngineRig& rig) {
    // The completion must be added before the stream closes. A close alone is the unfinished
    // ending that harnessEnd plays.
    rig.engine->harness->events.add(LocalAiCompletionEvent{false, {}});
    rig.engine->harness->events.close();
}

// Title and text are taken by value so that the coroutine owns them. The turn must have been
// assembled first, since its draft callback is used without a check.
Task<void> harnessDraft(EngineRig& rig, std::string title, std::string text) {
    Task<void> drafting =
        rig.engine->assembled->onDraft(AiProposedNote{std::move(title), std::move(text)});
    co_await std::move(drafting);
}

void harnessEnd(EngineRig& rig) {
    rig.engine->harness->events.close();
}

}  // namespace kestrova::ai::testing
