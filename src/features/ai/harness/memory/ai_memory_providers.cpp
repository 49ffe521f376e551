#include "features/ai/harness/memory/ai_memory_providers.h"

#include "features/ai/harness/skills/ai_built_in_skills.h"

namespace kestrova::ai {

const Provider<AiStorePorts> aiStorePortsProvider([](Ref&) { return withDefaults(AiStorePorts{}); },
                                                  {.name = "aiStorePortsProvider"});

const Provider<std::filesystem::path> aiAssetsRootProvider(
    [](Ref&) { return std::filesystem::path("assets"); }, {.name = "aiAssetsRootProvider"});

const Provider<std::shared_ptr<AiTurnCheckpointStore>> aiTurnCheckpointStoreProvider(
    [](Ref& ref) -> std::shared_ptr<AiTurnCheckpointStore> {
        return std::make_shared<AiDatabaseTurnCheckpointStore>(ref.watch(databaseProvider));
    },
    {.name = "aiTurnCheckpointStoreProvider"});

const Provider<std::shared_ptr<AiReviewTracker>> aiReviewTrackerProvider(
    [](Ref&) { return std::make_shared<AiReviewTracker>(); }, {.name = "aiReviewTrackerProvider"});

const Family<Provider<std::shared_ptr<AiAgentMemory>>, SensitiveSide> aiAgentMemoryProvider =
    Provider<std::shared_ptr<AiAgentMemory>>::family<SensitiveSide>(
        [](Ref& ref, const SensitiveSide& side) {
            auto store = std::make_shared<AiDatabaseMemoryStore>(ref.watch(databaseProvider), side,
                                                                 ref.watch(aiStorePortsProvider));
            return std::make_shared<AiAgentMemory>(std::move(store));
        },
        {.name = "aiAgentMemoryProvider"});

const Family<Provider<std::shared_ptr<AiSkillLibrary>>, SensitiveSide> aiSkillLibraryProvider =
    Provider<std::shared_ptr<AiSkillLibrary>>::family<SensitiveSide>(
        [](Ref& ref, const SensitiveSide& side) {
            AiStorePorts ports = ref.watch(aiStorePortsProvider);
            auto store =
                std::make_shared<AiDatabaseSkillStore>(ref.watch(databaseProvider), side, ports);
            auto loader = [root = ref.watch(aiAssetsRootProvider), log = ports.logDiagnostic] {
                return AiBuiltInSkills::load(AiAssetBundle::fromDirectory(root), log);
            };
            return std::make_shared<AiSkillLibrary>(loader, std::move(store));
        },
        {.name = "aiSkillLibraryProvider"});

}  // namespace kestrova::ai
