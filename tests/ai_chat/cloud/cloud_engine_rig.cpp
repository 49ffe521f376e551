#include "ai_chat/cloud/cloud_engine_rig.h"

#include "core/async/timer_source.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/application/ai_chat_cloud_turn_model.h"
#include "features/ai/chat/application/ai_chat_engine_replies.h"
#include "features/ai/chat/application/ai_chat_turn_engine.h"
#include "features/ai/chat/services/ai_chat_reply_rows.h"
#include "features/ai/chat/services/ai_chat_turn_service.h"

namespace kestrova::ai::testing {
namespace {

class NoNotes final : public AiHarnessNotes {
  public:
    Task<AiHarnessIndex> loadIndex() override { co_return AiHarnessIndex{}; }
    Task<std::string> openNotesText(std::vector<std::int64_t>) override { co_return ""; }
    Json registryJson() const override { return Json::object(); }
    Json libraryJson() const override { return Json::object(); }
    std::optional<std::string> pathOf(std::int64_t) const override { return std::nullopt; }
    Task<std::vector<std::string>> lines(std::int64_t) override {
        co_return std::vector<std::string>{};
    }
    Task<std::vector<std::string>> window(std::int64_t, int, int, int) override {
        co_return std::vector<std::string>{};
    }
    Task<std::vector<AiSearchMatch>> search(std::string, DateTime) override {
        co_return std::vector<AiSearchMatch>{};
    }
    int sourceNumber(std::int64_t id) override { return static_cast<int>(id); }
};

class NoMemory final : public AiHarnessMemorySource {
  public:
    Task<AiHarnessMemory> snapshot(std::optional<std::string>) override {
        co_return AiHarnessMemory{};
    }
};

class NoSkills final : public AiHarnessSkillSource {
  public:
    Task<std::vector<AiHarnessSteps::CatalogueSkill>> loadSkills() override {
        co_return std::vector<AiHarnessSteps::CatalogueSkill>{};
    }
};

}  // namespace

std::shared_ptr<AiChatEngineReplies> makeCloudEngineReplies(CloudEngineParts given) {
    static ProviderContainer holders;  // the run holders of this test program
    AiChatTurnEngineParts engine;
    engine.chooseModel = given.chooseModel;
    engine.cloudTurnModel = cloudTurnModelFor;
    engine.turnService = [runtime = given.runtime](const std::string&) {
        return std::make_shared<AiChatTurnService>(runtime);
    };
    engine.database = given.database;
    engine.sensitiveNotesShown = [] { return false; };
    engine.harness = [](AiChatHarnessRequest) -> Task<AiChatHarnessParts> {
        AiChatHarnessParts harness;
        harness.dependencies.notes = std::make_shared<NoNotes>();
        harness.dependencies.memory = std::make_shared<NoMemory>();
        harness.dependencies.skills = std::make_shared<NoSkills>();
        co_return harness;
    };
    AiChatEngineRepliesParts parts;
    parts.rows = std::make_shared<AiDatabaseReplyRows>(given.database);
    parts.engine = std::make_shared<AiChatTurnEngine>(std::move(engine));
    parts.store = given.store;
    parts.timers = mainLoopTimerSource();
    parts.clock = systemCheckpointClock();
    parts.activeRuns = holders.notifier(aiActiveConversationRunsProvider);
    parts.streamingText = holders.notifier(aiStreamingReplyTextProvider);
    parts.runtimeBusy = holders.notifier(aiChatRuntimeBusyProvider);
    parts.cloudAvailable = [] { return true; };
    parts.executorId = given.executorId;
    return AiChatEngineReplies::create(std::move(parts));
}

}  // namespace kestrova::ai::testing
