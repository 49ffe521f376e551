/*
 * Builds a reply controller for cloud tests from the real turn engine, turn service and database
 * rows, around the runtime, store and callbacks that the caller gives. The engine is put together
 * first and then moved into the parts of the controller. Run state lives in one container shared
 * by all controllers made here, so what one test leaves there is still present for the next.
 */
#include "ai_chat/cloud/cloud_engine_rig.h"

#include "ai_chat/empty_harness_sources.h"
#include "core/async/timer_source.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/application/ai_chat_cloud_turn_model.h"
#include "features/ai/chat/application/ai_chat_engine_replies.h"
#include "features/ai/chat/application/ai_chat_turn_engine.h"
#include "features/ai/chat/services/ai_chat_reply_rows.h"
#include "features/ai/chat/services/ai_chat_turn_service.h"

namespace kestrova::ai::testing {

std::shared_ptr<AiChatEngineReplies> makeCloudEngineReplies(CloudEngineParts given) {
    // Static because the controllers receive notifiers from it, which must stay valid after this
    // function returns.
    static ProviderContainer holders;  // the run holders of this test program
    AiChatTurnEngineParts engine;
    engine.chooseModel = given.chooseModel;
    engine.cloudTurnModel = cloudTurnModelFor;
    // Each call makes a new service on the same runtime, whatever string it is given.
    engine.turnService = [runtime = given.runtime](const std::string&) {
        return std::make_shared<AiChatTurnService>(runtime);
    };
    engine.database = given.database;
    engine.sensitiveNotesShown = [] { return false; };
    // The harness sources are empty, so a turn finds no notes, memory or skills of a user.
    engine.harness = [](AiChatHarnessRequest) -> Task<AiChatHarnessParts> {
        AiChatHarnessParts harness;
        harness.dependencies.notes = std::make_shared<EmptyHarnessNotes>();
        harness.dependencies.memory = std::make_shared<EmptyHarnessMemory>();
        harness.dependencies.skills = std::make_shared<EmptyHarnessSkills>();
        co_return harness;
    };
    AiChatEngineRepliesParts parts;
    parts.rows = std::make_shared<AiDatabaseReplyRows>(given.database);
    parts.engine = std::make_shared<AiChatTurnEngine>(std::move(engine));
    parts.store = given.store;
    // Timers and clock are the real ones, so waits in these tests take real time.
    parts.timers = mainLoopTimerSource();
    parts.clock = systemCheckpointClock();
    parts.activeRuns = holders.notifier(aiActiveConversationRunsProvider);
    parts.streamingText = holders.notifier(aiStreamingReplyTextProvider);
    parts.runtimeBusy = holders.notifier(aiChatRuntimeBusyProvider);
    // Without a callback from the caller, the cloud counts as available.
    parts.cloudAvailable = given.cloudAvailable ? given.cloudAvailable : [] { return true; };
    parts.cloudAccessState = given.cloudAccessState;
    parts.cloudRunEnded = given.cloudRunEnded;
    parts.executorId = given.executorId;
    return AiChatEngineReplies::create(std::move(parts));
}

}  // namespace kestrova::ai::testing
