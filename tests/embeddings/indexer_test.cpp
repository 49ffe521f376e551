// The background indexer on a real index store and a hand-made embedding service.
#include <gtest/gtest.h>

#include <atomic>

#include "core/async/manual_timer_source.h"
#include "embeddings/embedding_test_support.h"
#include "features/ai/embeddings/services/ai_retrieval_background_coordinator.h"
#include "features/ai/retrieval/services/ai_retrieval_source_sync_service.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "retrieval/retrieval_test_support.h"

namespace kestrova::testing {
namespace {

using embeddings::AiRetrievalBackgroundCoordinator;
using embeddings::AppLifecycleState;
using namespace retrieval;
using retrieval::testing::addNote;
using retrieval::testing::openTestDatabase;
using retrieval::testing::wait;

// Stands in for the model, with switches for one kind of bad answer each. The `...At` fields are
// positions within a batch, counted from 0, so -1 matches none. They apply to every batch until a
// test resets them.
struct FakeEmbedding final : AiEmbeddingService {
    bool ready = true;
    // How many results are left off the end of the answer.
    int dropResults = 0;
    int emptyAt = -1;
    int shortAt = -1;     // a vector of the wrong width
    int truncateAt = -1;  // cut after 5 characters
    // Counts calls, not texts, which lets a test prove that a pass embedded nothing.
    int batches = 0;
    const AiEmbeddingSpace& space() const override { return currentEmbeddingSpace(); }
    Task<AiEmbeddingSpace> resolveSpace() override { co_return currentEmbeddingSpace(); }
    bool isModelLoaded() const override { return ready; }
    Task<bool> isReady() override { co_return ready; }
    Task<std::vector<AiEmbeddingResult>> embedTexts(std::vector<std::string> texts,
                                                    AiEmbeddingTask) override {
        ++batches;
        std::vector<AiEmbeddingResult> out;
        // Adding on the left avoids an unsigned subtraction, which would wrap around if more
        // results were dropped than there are texts. With 64 texts and 1 dropped, the loop gives
        // 63.
        for (std::size_t i = 0; i + dropResults < texts.size(); ++i) {
            AiEmbeddingResult r;
            if (static_cast<int>(i) != emptyAt) {
                // 768 equal parts of 1/√768 have squares that sum to 1, so the normal answer is a
                // unit vector of the full width.
                r.vector.assign(static_cast<int>(i) == shortAt ? 10 : 768,
                                1.0f / std::sqrt(768.0f));
            }
            r.tokenCount = 5;
            if (static_cast<int>(i) == truncateAt) {
                r.truncated = true;
                r.keptCharacters = 5;
            }
            out.push_back(std::move(r));
        }
        co_return out;
    }
    Task<std::vector<float>> embedQuery(std::string, AiEmbeddingTask) override {
        co_return std::vector<float>{};
    }
};

struct IndexerTest : ::testing::Test {
    std::unique_ptr<db::AppDatabase> db = openTestDatabase();
    // Seconds since the epoch. The repository's clock reads this shared value on each call, so a
    // test moves time by adding to it and never has to wait.
    std::shared_ptr<std::atomic<std::int64_t>> now =
        std::make_shared<std::atomic<std::int64_t>>(1'800'000'000);
    std::shared_ptr<AiRetrievalIndexRepository> repo = std::make_shared<AiRetrievalIndexRepository>(
        *db, true, [clock = now] { return DateTime::fromSeconds(clock->load(), true); });
    AiRetrievalSourceSyncService sync{repo};
    std::shared_ptr<FakeEmbedding> embedding = std::make_shared<FakeEmbedding>();
    // Timers are only recorded here; the tests read the planned delays instead of letting them
    // pass.
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::optional<AppLifecycleState> lifecycle = AppLifecycleState::resumed;
    bool busy = false;
    int syncs = 0;
    AiRetrievalIndexRuntime runtime;

    // Busy state, lifecycle and runtime are read through callbacks, so a test can change them
    // after the indexer exists. `enabled` and the embedding service are fixed at this call.
    std::shared_ptr<AiRetrievalBackgroundCoordinator> make(bool enabled = true) {
        return std::make_shared<AiRetrievalBackgroundCoordinator>(
            AiRetrievalBackgroundCoordinator::Inputs{
                repo,
                [this]() -> Task<std::int64_t> {
                    ++syncs;
                    auto pass = sync.syncOnce();
                    co_return co_await std::move(pass);
                },
                embedding, enabled, timers, [this] { return busy; }, [this] { return lifecycle; },
                [this] { return runtime; },
                [this](const AiRetrievalIndexRuntime& r) { runtime = r; }});
    }
    // The numbers make the texts of one call differ. A later call counts from 0 again and adds new
    // notes with texts that already exist.
    void addNotes(int n) {
        for (int i = 0; i < n; ++i) {
            addNote(*db, {.title = "Note " + std::to_string(i),
                          .body = "Body of note number " + std::to_string(i)});
        }
    }
    std::int64_t count(const std::string& sql) {
        return rows::integer(wait(db->customSelect(sql)).front(), "n");
    }
    std::int64_t jobs(const std::string& status) {
        return count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE status = '" + status + "'");
    }
};

TEST_F(IndexerTest, DisabledIsInertAndABusyChatPausesAPass) {
    auto off = make(false);
    // A disabled indexer must not arm a timer even when started.
    off->start();
    wait(off->tick());
    EXPECT_EQ(timers->activeCount(), 0u);
    EXPECT_EQ(syncs, 0);
    EXPECT_EQ(runtime, AiRetrievalIndexRuntime{});

    busy = true;
    auto on = make();
    // The busy check comes ahead of both the sync and the embedding, as the two zero counters
    // show.
    wait(on->tick());
    EXPECT_EQ(runtime.activity, AiRetrievalIndexActivity::pausedAiBusy);
    EXPECT_EQ(syncs, 0);
    EXPECT_EQ(embedding->batches, 0);
    busy = false;
    lifecycle = AppLifecycleState::detached;
    wait(on->tick());
    EXPECT_EQ(runtime.activity, AiRetrievalIndexActivity::pausedAppClosing);
    EXPECT_EQ(syncs, 0);

    // Coming back from detached runs a pass at once; paused to resumed runs nothing extra.
    on->start();  // created while detached
    lifecycle = AppLifecycleState::resumed;
    on->lifecycleChanged();
    // lifecycleChanged() returns nothing to wait for, so the loop polls for at most 200 × 10 ms,
    // about 2 seconds. It ends once a sync was counted and the pass is over.
    for (int i = 0; i < 200 && (syncs < 1 || on->running()); ++i) {
        pumpFor(10);
    }
    EXPECT_EQ(syncs, 1);
    lifecycle = AppLifecycleState::paused;
    on->lifecycleChanged();
    lifecycle = AppLifecycleState::resumed;
    on->lifecycleChanged();
    // Gives an unwanted pass time to start, so that the unchanged sync count means something.
    pumpFor(50);
    EXPECT_FALSE(on->running());
    EXPECT_EQ(syncs, 1);
}

TEST_F(IndexerTest, ABacklogSkipsTheSyncForEightPassesAndTheNinthRunsIt) {
    addNotes(70);
    embedding->ready = false;  // jobs stay pending
    auto indexer = make();
    wait(indexer->tick());
    EXPECT_EQ(syncs, 1);
    EXPECT_GE(jobs("pending"), 64);
    EXPECT_EQ(runtime.modelState, AiRetrievalModelState::unavailable);
    // The first tick synced and left at least 64 jobs pending, which counts as a backlog. Ticks 2
    // to 9 skip the sync, and tick 10 runs it again so that new edits are not held back for good.
    for (int pass = 0; pass < 8; ++pass) {
        wait(indexer->tick());
    }
    EXPECT_EQ(syncs, 1);
    wait(indexer->tick());
    EXPECT_EQ(syncs, 2);
    EXPECT_TRUE(timers->pendingDelays().empty());  // a model that is not ready: no follow-up
}

TEST_F(IndexerTest, FollowUpsAfter250Or100Or0Milliseconds) {
    addNotes(3);
    auto indexer = make();
    indexer->start();
    wait(indexer->tick());
    EXPECT_EQ(jobs("complete"), 3);
    EXPECT_EQ(runtime.embeddedThisSession, 3);
    EXPECT_EQ(runtime.modelState, AiRetrievalModelState::loaded);
    EXPECT_EQ(runtime.activity, AiRetrievalIndexActivity::waiting);
    using std::chrono::milliseconds;
    // 250 ms is the follow-up after a pass that did work with the app in front; 300,000 ms is the
    // regular timer armed by start().
    EXPECT_EQ(timers->pendingDelays(),
              (std::vector<milliseconds>{milliseconds(250), milliseconds(300'000)}));

    lifecycle = AppLifecycleState::hidden;
    addNotes(2);
    wait(indexer->tick());
    // With the app hidden the follow-up comes sooner, after 100 ms instead of 250.
    EXPECT_EQ(timers->pendingDelays().front(), milliseconds(100));

    addNotes(70);
    wait(indexer->tick());  // the sync writes 70 entries, the batch embeds a full 64
    // A full batch means more is waiting: 70 jobs less 64 leaves 6, so the next pass follows
    // without a delay, whatever the lifecycle says.
    EXPECT_EQ(timers->pendingDelays().front(), milliseconds(0));
    indexer->dispose();
    // Disposal has to cancel the follow-up as well as the regular timer.
    EXPECT_EQ(timers->activeCount(), 0u);
}

TEST_F(IndexerTest, AShortBatchFailsEveryJobAndTheyComeBackAfter120Seconds) {
    addNotes(64);
    // 64 notes make one full batch, which gets 63 vectors back. With the counts apart no vector
    // can be trusted to belong to its text, so the whole batch fails and none is stored.
    embedding->dropResults = 1;
    auto indexer = make();
    wait(indexer->tick());
    EXPECT_EQ(jobs("failed"), 64);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE error_message = "
                    "'Embedding batch returned 63 vectors for 64 texts.'"),
              64);
    // Keeps jobs that come back in the pending state, where the last check can count them; a ready
    // model would embed them in the same pass.
    embedding->ready = false;
    *now += 119;
    // 119 seconds after the failure is still too early. The next step makes it 121.
    wait(indexer->tick());
    EXPECT_EQ(jobs("failed"), 64);
    *now += 2;  // past 120 s
    wait(indexer->tick());
    EXPECT_EQ(jobs("pending"), 64);
}

TEST_F(IndexerTest, AnEmptyVectorFailsOnlyItsJob) {
    addNotes(3);
    // The number of results still matches the number of texts, so the fault can be pinned to one
    // job and the other two are stored.
    embedding->emptyAt = 1;
    auto indexer = make();
    wait(indexer->tick());
    EXPECT_EQ(jobs("complete"), 2);
    EXPECT_EQ(jobs("failed"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE error_message LIKE "
                    "'Embedding runtime returned an empty vector for thought:%.'"),
              1);
    EXPECT_EQ(runtime.embeddedThisSession, 2);
}

TEST_F(IndexerTest, ADeletedNoteIsRemovedWithoutEmbeddingAndAForeignJobIsDiscarded) {
    const auto id = addNote(*db, {.title = "Gone", .body = "Soon deleted"});
    auto indexer = make();
    wait(indexer->tick());
    ASSERT_EQ(jobs("complete"), 1);
    // The row stays and is only marked as deleted. The next pass has to notice the mark and drop
    // the note's chunks from the index.
    wait(db->customUpdate("UPDATE thoughts SET deleted = 1 WHERE id = ?", {id},
                          {{"thoughts", db::UpdateKind::update}}));
    // A queued job of another model's space, claimed in the same batch.
    wait(db->customInsert(
        "INSERT INTO ai_retrieval_jobs (entry_key, chunk_key, operation, payload, priority, "
        "status, created_at, updated_at) VALUES ('thought:99', 'thought:99#0', 'upsert', "
        "'{\"text\":\"x\",\"embeddingSpaceId\":\"old-space\"}', 1, 'pending', 0, 0)",
        {}, {{"ai_retrieval_jobs", db::UpdateKind::insert}}));
    // Both jobs of the coming pass, the removal and the one from the other space, must finish
    // without a call to the model.
    const int batchesBefore = embedding->batches;
    wait(indexer->tick());
    EXPECT_EQ(embedding->batches, batchesBefore);  // nothing to embed
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_chunks"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE entry_key = 'thought:99'"),
              0);
    // Only the job from the other space counts as discarded; the removal is regular work.
    EXPECT_EQ(runtime.discardedThisSession, 1);
    EXPECT_FALSE(timers->pendingDelays().empty());  // it changed something: a follow-up
}

TEST_F(IndexerTest, AWrongVectorFailsOnlyItsJobAndATruncatedChunkIsSplit) {
    addNotes(3);
    // One batch with three outcomes: position 0 is refused for its width of 10, position 1 is
    // normal, and position 2 is cut after 5 characters.
    embedding->shortAt = 0;
    embedding->truncateAt = 2;
    auto indexer = make();
    wait(indexer->tick());
    EXPECT_EQ(jobs("failed"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_jobs WHERE error_message LIKE "
                    "'Refusing an incompatible vector for %'"),
              1);
    // The cut text still gets a vector for the part that was kept, so two of the three are stored.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_embeddings"), 2);
    EXPECT_EQ(runtime.embeddedThisSession, 2);
    EXPECT_EQ(runtime.truncatedThisSession, 1);
    // The tail of the cut chunk is a chunk of its own, queued for a vector.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ai_retrieval_chunks"), 4);
    // Three notes gave three chunks and the split adds a fourth. Its job waits for the next pass,
    // as this batch was already claimed.
    EXPECT_EQ(jobs("pending"), 1);
}

}  // namespace
}  // namespace kestrova::testing
