// The container's wiring where llama.cpp does not load (no library beside this test program):
// keyword-only search, the no-op embedding service, an inert indexer, an unsupported install; and
// the download policy setting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "embeddings/embedding_test_support.h"
#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"
#include "retrieval/retrieval_test_support.h"
#include "support/temp_dir.h"

namespace kestrova::testing {
namespace {

using namespace embeddings;

// Builds a provider container from a test database, a preferences store in a temporary directory
// and the embedding overrides, then reads the wiring a build without a loadable llama.cpp ends up
// with. Support, service, install state and indexer have to agree that only keyword search is
// available. The same container then has its download policy changed, which is checked both
// through the provider and in the store behind it.
TEST(EmbeddingProviders, WithoutLlamaCppEverythingStaysKeywordOnly) {
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    ProviderContainer app([&] {
        std::vector<ProviderOverride> all{
            databaseProvider.overrideWith([](Ref&) {
                return std::shared_ptr<db::AppDatabase>(retrieval::testing::openTestDatabase());
            }),
            preferencesStoreProvider.overrideWith(
                [path = dir.path()](Ref&) { return std::make_shared<PreferencesStore>(path); })};
        // The feature's own overrides join the test's database and preferences in one list,
        // because the container takes them all at construction.
        for (auto& o : embeddingOverrides()) {
            all.push_back(std::move(o));
        }
        return all;
    }());
    EXPECT_FALSE(app.read(retrieval::searchEmbeddingsSupportedProvider));
    EXPECT_NE(std::dynamic_pointer_cast<retrieval::NoopAiEmbeddingService>(
                  app.read(retrieval::aiRetrievalEmbeddingServiceProvider)),
              nullptr);
    EXPECT_EQ(app.read(searchModelInstallProvider).status, SearchModelInstallStatus::unsupported);
    // Holding the subscription keeps the coordinator in use while its timers are checked.
    auto keepIndexer = app.listen(aiRetrievalBackgroundCoordinatorProvider, [](const auto&) {});
    EXPECT_FALSE(app.read(aiRetrievalBackgroundCoordinatorProvider)->hasTimers());
    EXPECT_FALSE(app.read(searchModelDownloadedProvider));
    // The user's setting stays on although nothing is downloaded: it records a wish, not what is
    // available.
    EXPECT_TRUE(app.read(searchByMeaningProvider));

    EXPECT_EQ(app.read(searchModelDownloadPolicyProvider), SearchModelDownloadPolicy::wifiOnly);
    app.notifier(searchModelDownloadPolicyProvider)->set(SearchModelDownloadPolicy::always);
    EXPECT_EQ(app.read(searchModelDownloadPolicyProvider), SearchModelDownloadPolicy::always);
    // The policy is stored as text under its key, so a changed spelling would no longer match
    // values already saved.
    EXPECT_EQ(app.read(preferencesStoreProvider)->getString(kSearchModelDownloadPolicyKey),
              "always");
}

}  // namespace
}  // namespace kestrova::testing
