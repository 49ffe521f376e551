/*
 * Resolves the memory providers in a container whose database, ports and assets folder are
 * replaced by the fixture's database and ports and the assets in the source tree, then uses what
 * they return.
 */
#include "features/ai/harness/memory/ai_memory_providers.h"
#include "memory_fixture.h"
#include "support/test_paths.h"

namespace kestrova::ai::testing {
namespace {

// The container is local to the test body, so it is destroyed before TearDown closes the database.
TEST_F(MemoryTest, ProvidersGiveOneObjectPerSideOverTheAppDatabase) {
    ProviderContainer container({databaseProvider.overrideWithValue(db),
                                 aiStorePortsProvider.overrideWithValue(ports()),
                                 aiAssetsRootProvider.overrideWithValue(
                                     std::filesystem::path(KESTROVA_SOURCE_DIR) / "assets")});
    auto normal = container.read(aiAgentMemoryProvider(SensitiveSide::normal));
    auto sensitive = container.read(aiAgentMemoryProvider(SensitiveSide::sensitive));
    // The side is the key of the provider: two sides give two objects, and asking again for one
    // side gives the same object.
    EXPECT_NE(normal.get(), sensitive.get());
    EXPECT_EQ(normal.get(), container.read(aiAgentMemoryProvider(SensitiveSide::normal)).get());
    EXPECT_TRUE(wait(normal->apply(AiMemoryTarget::user, {op("add", "fact")})).ok);
    const auto skills =
        wait(container.read(aiSkillLibraryProvider(SensitiveSide::normal))->loadSkills());
    EXPECT_EQ(skills.size(), 2u);  // the shipped smart-tables and food-nutrition
    EXPECT_NE(container.read(aiTurnCheckpointStoreProvider), nullptr);
    EXPECT_NE(container.read(aiReviewTrackerProvider), nullptr);
}

}  // namespace
}  // namespace kestrova::ai::testing
