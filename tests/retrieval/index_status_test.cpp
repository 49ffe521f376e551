/*
 * Checks index status at three stages: the counts read from the database tables, the throttle that
 * thins out a burst of updates, and the functions that turn counts into display text. The text and
 * throttle tests need no database. The table test builds its state through the repository's own
 * calls and reads the first status that the watch stream gives.
 */
#include <gtest/gtest.h>

#include "core/async/timer.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/models/index_status_texts.h"
#include "features/ai/retrieval/providers/index_status_source.h"
#include "features/ai/retrieval/services/status_throttle.h"
#include "retrieval_test_support.h"

namespace kestrova::retrieval {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Suits only streams that end, since it reads until the end. The table test therefore takes a
// single value from its stream instead.
Task<std::vector<AiEmbeddingIndexStatus>> collect(Stream<AiEmbeddingIndexStatus> stream) {
    std::vector<AiEmbeddingIndexStatus> out;
    auto it = stream.iterator();
    while (auto next = co_await it.next()) {
        out.push_back(*next);
    }
    co_return out;
}

TEST(IndexStatus, EmptyWhileEmbeddingsAreOff) {
    // With embeddings off, a null repository is accepted and the stream ends after one default
    // status.
    auto statuses = wait(collect(embeddingIndexStatusStream(nullptr, false)));
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], AiEmbeddingIndexStatus{});
    EXPECT_EQ(statusHeadline(statuses[0]), "Preparing local memory");
    EXPECT_EQ(statusPercent(statuses[0]), "0%");
    EXPECT_EQ(statusProgressLine(statuses[0]),
              "Waiting for notes and chat history to be queued for indexing.");
}

TEST(IndexStatus, Texts) {
    // The fields are set by position: 3 of 4 indexed gives 75%, the fourth and fifth values are
    // the waiting and running jobs, and the sixth is failedJobs.
    AiEmbeddingIndexStatus s{4, 3, 1, 2, 1, 0, std::nullopt};
    EXPECT_EQ(statusHeadline(s), "Embedding local notes and chats");
    EXPECT_EQ(statusPercent(s), "75%");
    EXPECT_EQ(statusProgressLine(s), "3/4 indexed");
    EXPECT_EQ(queueValue(s), "2 waiting \xC2\xB7 1 running");
    s.failedJobs = 2;
    EXPECT_EQ(statusProgressLine(s), "3/4 indexed \xE2\x80\xA2 2 failed");
    EXPECT_EQ(queueValue({4, 4, 0, 0, 0, 0, std::nullopt}), "0 waiting");
    EXPECT_EQ(statusHeadline({4, 4, 0, 0, 0, 0, std::nullopt}), "Local memory is ready");
    // An unknown count shows a placeholder, which must stay distinct from zero, shown as done.
    EXPECT_EQ(tierValue(std::nullopt), "\xE2\x80\x94");
    EXPECT_EQ(tierValue(0), "done");
    EXPECT_EQ(tierValue(7), "7 left");
}

TEST(IndexStatus, ThrottleDeliversFirstAtOnceThenTheLatest) {
    // The throttle measures its interval on this hand-moved clock. The four values are emitted at
    // 0, 50, 100 and 150 ms, all inside one 300 ms interval.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    StatusThrottle<int> throttle(300ms, [now] { return *now; });
    std::vector<int> delivered;
    throttle.setDeliver([&](int v) { delivered.push_back(v); });
    for (int i = 0; i < 4; ++i) {
        throttle.emit(i);
        *now += 50ms;
    }
    EXPECT_EQ(delivered, std::vector<int>{0});
    // The held value is delivered by a real timer, which the hand-moved clock does not drive, so
    // the test has to wait in real time. Values 1 and 2 were replaced by 3 before it fired.
    wait([]() -> Task<void> { co_await delay(400ms); }());
    EXPECT_EQ(delivered, (std::vector<int>{0, 3}));
}

TEST(IndexStatus, WatchedCountsFromTheTables) {
    auto db = openTestDatabase();
    auto repo = std::make_shared<AiRetrievalIndexRepository>(*db, true);
    for (int i = 1; i <= 4; ++i) {
        AiRetrievalSourceSnapshot snap;
        snap.entryKey = "thought:" + std::to_string(i);
        snap.sourceEntityId = std::to_string(i);
        snap.content = "text " + std::to_string(i);
        snap.sourceUpdatedAt = DateTime::fromSeconds(10, true);
        wait(repo->upsertSnapshot(snap));
    }
    for (int i = 1; i <= 3; ++i) {
        // Storing a vector directly leaves the entry's job pending, so four jobs are still queued
        // after three vectors. One is then claimed and failed, which leaves 3 waiting, 0 running
        // and 1 failed.
        wait(repo->storeEmbedding("thought:" + std::to_string(i) + "#0",
                                  std::vector<float>(768, 0.1f), currentEmbeddingSpace().id, 1, 3,
                                  false));
    }
    auto jobs = wait(repo->claimPendingJobs(1));
    wait(repo->markJobFailed(jobs[0].id, "  model crashed "));
    auto statuses = wait([](std::shared_ptr<AiRetrievalIndexRepository> r)
                             -> Task<std::vector<AiEmbeddingIndexStatus>> {
        auto it = r->watchEmbeddingIndexStatus().iterator();
        std::vector<AiEmbeddingIndexStatus> out;
        if (auto first = co_await it.next()) {
            out.push_back(*first);
        }
        co_return out;
    }(repo));
    ASSERT_EQ(statuses.size(), 1u);
    // The error text comes back with its outer spaces trimmed.
    EXPECT_EQ(statuses[0], (AiEmbeddingIndexStatus{4, 3, 1, 3, 0, 1, "model crashed"}));
    auto remaining = wait(repo->remainingByTier());
    // Counts entries without a vector, 4 - 3 = 1, not the three jobs still waiting.
    EXPECT_EQ(remaining[AiRetrievalIndexTier::normal], 1);
}

}  // namespace
}  // namespace kestrova::retrieval
