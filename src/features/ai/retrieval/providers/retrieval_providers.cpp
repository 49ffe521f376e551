/*
 * Builds the retrieval objects as a chain of providers. One support flag feeds the enabled flag,
 * and the embedding service, repository, hybrid search and index status read that flag through
 * ref.watch. The repository is shared by the sync service, the search and the tier counts, so they
 * work on the same index object.
 */
#include "features/ai/retrieval/providers/retrieval_providers.h"

#include "db/database_provider.h"
#include "features/ai/retrieval/providers/index_status_source.h"

namespace kestrova::retrieval {

const Provider<bool> searchEmbeddingsSupportedProvider(
    [](Ref&) { return false; }, {.name = "searchEmbeddingsSupportedProvider"});

const Provider<bool> aiSemanticEmbeddingsEnabledProvider(
    [](Ref& ref) { return ref.watch(searchEmbeddingsSupportedProvider); },
    {.name = "aiSemanticEmbeddingsEnabledProvider"});

const Provider<std::shared_ptr<AiEmbeddingService>> aiRetrievalEmbeddingServiceProvider(
    [](Ref& ref) -> std::shared_ptr<AiEmbeddingService> {
        (void)ref.watch(aiSemanticEmbeddingsEnabledProvider);
        // The search-model runtime has no handler on this platform.
        static const auto noop = std::make_shared<NoopAiEmbeddingService>();
        // The function-local static hands out the same instance however often the provider is
        // built.
        return noop;
    },
    {.name = "aiRetrievalEmbeddingServiceProvider"});

const Provider<std::shared_ptr<AiRetrievalIndexRepository>> aiRetrievalIndexRepositoryProvider(
    [](Ref& ref) {
        const std::shared_ptr<db::AppDatabase> database = ref.watch(databaseProvider);
        const bool enabled = ref.watch(aiSemanticEmbeddingsEnabledProvider);
        (void)ref.watch(aiRetrievalEmbeddingServiceProvider);
        auto repository = std::make_shared<AiRetrievalIndexRepository>(*database, enabled);
        // The callback body is empty on purpose: its captured shared_ptr is what keeps the
        // database alive, because the repository was given only a reference.
        ref.onDispose([database] {});  // the repository borrows the database
        return repository;
    },
    {.name = "aiRetrievalIndexRepositoryProvider"});

const Provider<std::shared_ptr<AiRetrievalSourceSyncService>> aiRetrievalSourceSyncServiceProvider(
    [](Ref& ref) {
        return std::make_shared<AiRetrievalSourceSyncService>(
            ref.watch(aiRetrievalIndexRepositoryProvider));
    },
    {.name = "aiRetrievalSourceSyncServiceProvider"});

const Provider<std::shared_ptr<AiTextSearchServiceBase>> aiHybridRetrievalServiceProvider(
    [](Ref& ref) -> std::shared_ptr<AiTextSearchServiceBase> {
        auto repository = ref.watch(aiRetrievalIndexRepositoryProvider);
        std::shared_ptr<AiEmbeddingService> embedding;
        // Leaves the pointer null when disabled rather than passing the no-op service, since the
        // search tests the pointer to decide on readiness waits and candidate counts.
        if (ref.watch(aiSemanticEmbeddingsEnabledProvider)) {
            embedding = ref.watch(aiRetrievalEmbeddingServiceProvider);
        }
        return AiHybridRetrievalService::create(std::move(repository), std::move(embedding));
    },
    {.name = "aiHybridRetrievalServiceProvider"});

const StreamProvider<AiEmbeddingIndexStatus> aiEmbeddingIndexStatusProvider(
    [](Ref& ref) {
        const bool enabled = ref.watch(aiSemanticEmbeddingsEnabledProvider);
        // The repository is watched only when enabled, so the disabled status does not depend on
        // it or on the database.
        auto repository = enabled ? ref.watch(aiRetrievalIndexRepositoryProvider) : nullptr;
        return embeddingIndexStatusStream(repository, enabled);
    },
    {.name = "aiEmbeddingIndexStatusProvider"});

// The status value itself is discarded; watching it ties the tier counts to index progress. Ref
// comes by value because the coroutine uses it in its own frame, and the local repository pointer
// keeps the object alive across the await.
const FutureProvider<RemainingByTier> aiEmbeddingRemainingByTierProvider(
    [](Ref ref) -> Task<RemainingByTier> {
        (void)ref.watch(aiEmbeddingIndexStatusProvider);
        auto repository = ref.watch(aiRetrievalIndexRepositoryProvider);
        co_return co_await repository->remainingByTier();
    },
    {.name = "aiEmbeddingRemainingByTierProvider"});

}  // namespace kestrova::retrieval
