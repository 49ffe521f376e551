// The app-wide holders of the turn checkpoint store, the review tracker, and the memory and
// skill library of each side. The stores reach the rest of the app through
// aiStorePortsProvider, which the app overrides once it can read the sensitive-notes access,
// the device id, the preferences and the sync watcher (until then: hidden, no legacy, no sync).
#pragma once

#include <filesystem>
#include <memory>

#include "core/state/providers.h"
#include "db/database_provider.h"
#include "features/ai/harness/memory/ai_agent_memory.h"
#include "features/ai/harness/memory/ai_review_tracker.h"
#include "features/ai/harness/skills/ai_skill_library.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace kestrova::ai {

extern const Provider<AiStorePorts> aiStorePortsProvider;
// The bundle's asset folder the built-in skills are read from.
extern const Provider<std::filesystem::path> aiAssetsRootProvider;
extern const Provider<std::shared_ptr<AiTurnCheckpointStore>> aiTurnCheckpointStoreProvider;
extern const Provider<std::shared_ptr<AiReviewTracker>> aiReviewTrackerProvider;
extern const Family<Provider<std::shared_ptr<AiAgentMemory>>, SensitiveSide> aiAgentMemoryProvider;
extern const Family<Provider<std::shared_ptr<AiSkillLibrary>>, SensitiveSide>
    aiSkillLibraryProvider;

}  // namespace kestrova::ai
