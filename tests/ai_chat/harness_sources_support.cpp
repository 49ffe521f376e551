/*
 * Sets up an in-memory database and a provider container over it, reads the normal side's memory
 * and skill library from that container, and returns them with a pointer that keeps both alive.
 */
#include "harness_sources_support.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/harness/memory/ai_memory_providers.h"

namespace kestrova::ai::testing {

namespace {
struct Kept {
    std::shared_ptr<db::AppDatabase> database = std::make_shared<db::AppDatabase>(":memory:");
    std::unique_ptr<ProviderContainer> container;
    // The container goes first, because its providers were given the database and must not outlast
    // its closing.
    ~Kept() {
        container.reset();
        runUntilComplete(database->close());
    }
};
}  // namespace

SideObjects normalSideObjects() {
    auto kept = std::make_shared<Kept>();
    db::installSchemaCreation(*kept->database);
    kept->container = std::make_unique<ProviderContainer>(std::vector{
        databaseProvider.overrideWithValue(kept->database),
        aiAssetsRootProvider.overrideWithValue(std::filesystem::path(KESTROVA_SOURCE_DIR) /
                                               "assets")});
    SideObjects side;
    side.memory = kept->container->read(aiAgentMemoryProvider(SensitiveSide::normal));
    side.skills = kept->container->read(aiSkillLibraryProvider(SensitiveSide::normal));
    // Callers must hold on to this: when the last copy goes, the database behind the memory and
    // skills is closed.
    side.keep = kept;
    return side;
}

void rememberUserFact(AiAgentMemory& memory, const char* fact) {
    // A failed assertion leaves only this helper; the test is marked as failed but carries on
    // after the call.
    ASSERT_TRUE(runUntilComplete(memory.apply(AiMemoryTarget::user, {{"add", fact, {}}})).ok);
}

}  // namespace kestrova::ai::testing
