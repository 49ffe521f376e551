// Search by meaning end to end with the tiny embedding model: the indexer embeds the notes, a
// progressive search gives the keyword list and then one fused list; without the model file the
// search is keyword-only and the indexer reports the model unavailable.
#include <gtest/gtest.h>

#include "core/async/manual_timer_source.h"
#include "core/async/stream_iterator.h"
#include "embeddings/embedding_test_support.h"
#include "features/ai/embeddings/services/ai_retrieval_background_coordinator.h"
#include "features/ai/embeddings/services/llama_embedding_service.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/ai/retrieval/services/ai_retrieval_source_sync_service.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "retrieval/retrieval_test_support.h"
#include "support/drain_tasks.h"
#include "support/temp_dir.h"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;
using namespace retrieval;
using embeddings::AiRetrievalBackgroundCoordinator;
using embeddings::LlamaEmbeddingService;

// Reads the stream to its end and keeps the lists in the order they came, so the size of the
// result tells how many stages a search went through: two with a model, one without.
Task<std::vector<HitList>> collectLists(Stream<HitList> stream) {
    std::vector<HitList> lists;
    auto it = stream.iterator();
    while (co_await it.moveNext()) {
        lists.push_back(it.current());
    }
    co_return lists;
}

struct EndToEnd : ::testing::Test {
    TempDir dir;
    // A private copy of the shared tiny model, so that a test can delete it without breaking the
    // others in the same program.
    fs::path model = dir.path() / "search.gguf";
    std::unique_ptr<db::AppDatabase> db = retrieval::testing::openTestDatabase();
    // Built from `*db`, so it has to stay declared after the database. Members are destroyed in
    // reverse order, which also releases this pointer before the database goes.
    std::shared_ptr<AiRetrievalIndexRepository> repo =
        std::make_shared<AiRetrievalIndexRepository>(*db, true);
    AiRetrievalSourceSyncService sync{repo};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    // The indexer reads and replaces this through two callbacks, and the test looks here for the
    // outcome of a pass.
    AiRetrievalIndexRuntime runtime;

    void SetUp() override { fs::copy_file(tinyEmbeddingModel(), model); }

    // Each call gives a separate service with its own runtime object, so a test can hold a warm
    // and a cold one at once. The path is looked up when the resolver runs, not here: deleting the
    // file afterwards turns the answer into no path.
    std::shared_ptr<LlamaEmbeddingService> service() {
        LlamaEmbeddingService::Options options;
        options.modelName = "Tiny Embed";
        options.resolveModelPath = [path = model]() -> Task<std::optional<std::string>> {
            if (!fs::exists(path)) {
                co_return std::nullopt;
            }
            co_return path.string();
        };
        return std::make_shared<LlamaEmbeddingService>(
            std::make_unique<embeddings::LlamaEmbeddingRuntime>(
                embeddingBundleRuntime(),
                embeddings::LlamaEmbeddingRuntimeOptions{
                    .modelName = "Tiny Embed", .batchTokens = 2048, .gpuLayers = 0}),
            std::move(options));
    }
    std::shared_ptr<AiRetrievalBackgroundCoordinator> indexer(
        std::shared_ptr<AiEmbeddingService> embedding) {
        // The callbacks hold the fixture's `this`, so a pass must not outlive the test. Never busy
        // and without a lifecycle state, the indexer has no reason to pause here.
        return std::make_shared<AiRetrievalBackgroundCoordinator>(
            AiRetrievalBackgroundCoordinator::Inputs{
                repo,
                [this]() -> Task<std::int64_t> {
                    auto pass = sync.syncOnce();
                    co_return co_await std::move(pass);
                },
                std::move(embedding), true, timers, [] { return false; },
                [] { return std::optional<embeddings::AppLifecycleState>(); },
                [this] { return runtime; },
                [this](const AiRetrievalIndexRuntime& r) { runtime = r; }});
    }
    // The query has to name its column `n` and return at least one row, because the first row is
    // read without a check.
    std::int64_t count(const std::string& sql) {
        return rows::integer(retrieval::testing::wait(db->customSelect(sql)).front(), "n");
    }
};

TEST_F(EndToEnd, IndexedNotesGiveAFusedListAndAMissingModelKeywordsOnly) {
    const char* bodies[] = {"The cat sat on the mat today", "A plan for the week of work",
                            "Read the book about water", "Meet people at home"};
    for (const char* body : bodies) {
        retrieval::testing::addNote(*db, {.title = "Note", .body = body});
    }
    auto embedding = service();
    auto pass = indexer(embedding);
    // Nothing calls start(), so passes happen only through these ticks. Each is awaited before the
    // next, and four leave room for work that does not finish in the first.
    for (int i = 0; i < 4; ++i) {
        await(pass->tick());
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE status <> 'complete'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_embeddings"), 4);
    EXPECT_EQ(runtime.embeddedThisSession, 4);
    EXPECT_EQ(runtime.modelState, AiRetrievalModelState::loaded);

    // A cold model: the keyword list first, then the one fused list.
    auto cold = service();
    auto search = AiHybridRetrievalService::create(repo, cold, std::chrono::seconds(20));
    auto lists = await(collectLists(search->searchProgressive("cat mat", false, false, true, 5)));
    // An assert, since both lists are indexed below.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_FALSE(lists[0].empty());
    // One hit with a semantic score is enough to show that vectors took part; the other hits are
    // not held to it.
    bool fused = false;
    for (const auto& hit : lists[1]) {
        fused = fused || hit.semanticScore.has_value();
    }
    EXPECT_TRUE(fused);

    // Has to happen before the new service first looks for its model. The four vectors stay in the
    // index, so the missing scores below come from the query side and not from an empty index.
    fs::remove(model);
    auto missing = service();
    auto keywordOnly = AiHybridRetrievalService::create(repo, missing, std::chrono::seconds(20));
    lists = await(collectLists(keywordOnly->searchProgressive("cat mat", false, false, true, 5)));
    ASSERT_EQ(lists.size(), 1u);
    for (const auto& hit : lists[0]) {
        EXPECT_FALSE(hit.semanticScore.has_value());
    }
    // All earlier jobs are complete, so without a new note the pass would have nothing to leave
    // pending.
    retrieval::testing::addNote(*db, {.title = "Later", .body = "One more note"});
    // Clears the `loaded` state of the earlier passes, so that `unavailable` can only come from
    // the next tick.
    runtime = {};
    await(indexer(missing)->tick());
    EXPECT_EQ(runtime.modelState, AiRetrievalModelState::unavailable);
    // Without a model the job waits as pending, ready for a later pass.
    EXPECT_GT(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE status = 'pending'"), 0);

    // Disposal unloads the loaded models on the main loop.
    embedding->dispose();
    cold->dispose();
    // The unloads are detached work: a loaded machine may need more than a few frames for them.
    drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::testing
