/*
 * Drives the hybrid search service against an in-memory source and embedding service whose delays
 * and answers the tests set, so timers rather than real work decide whether keyword or semantic
 * results come first. Searches start as tasks or streams, the collect helpers drain the streams,
 * and wait runs the whole to its end. Most checks turn on how many lists a stream emitted: a
 * superseded search gives no list, a blank query gives one empty list, and a search that gains
 * semantic hits late gives two. The fakes are shared with the service, so a test can change them
 * between two searches.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/async/timer.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "retrieval_test_support.h"

namespace kestrova::retrieval {
namespace {

using namespace std::chrono_literals;
using testing::wait;

// Leaves semanticScore unset and gives both other scores the same value. The warm model test
// relies on this to tell a keyword-only list from a fused one.
AiRetrievalHit makeHit(std::string key, double keyword) {
    AiRetrievalHit h;
    h.entryKey = std::move(key);
    h.title = "Note " + h.entryKey;
    h.keywordScore = keyword;
    h.score = keyword;
    return h;
}

// Answers every keyword search after a delay with hits named after the query.
class FakeSource : public AiRetrievalSearchSource {
  public:
    // A delay of zero skips the timer altogether, so a test needs to set only the side that has to
    // be slow.
    std::chrono::milliseconds keywordDelay{0};
    std::chrono::milliseconds semanticDelay{0};
    int keywordCalls = 0;
    bool semanticFinds = true;

    // The query is taken by value because the coroutine may suspend in the delay before it reads
    // the text; a reference could dangle by then.
    Task<std::vector<AiRetrievalHit>> keywordSearch(SearchVisibility, std::string query, int,
                                                    bool relaxToOr) override {
        // Counted before the delay and before the relaxed branch, so a search that is superseded
        // while waiting still counts, and so does a relaxed retry.
        ++keywordCalls;
        if (keywordDelay.count() > 0) {
            co_await delay(keywordDelay);
        }
        // The relaxed pass finds nothing, so keyword hits in a result come from the strict pass.
        if (relaxToOr) {
            co_return std::vector<AiRetrievalHit>{};
        }
        // The first key carries the query, which lets a test see which search a list belongs to:
        // "second" gives "thought:second". The other key is fixed, so a keyword list has two
        // entries.
        co_return std::vector<AiRetrievalHit>{makeHit("thought:" + query, 0.9),
                                              makeHit("thought:2", 0.5)};
    }
    Task<std::vector<AiRetrievalSourceSnapshot>> titledThoughtSnapshots(SearchVisibility,
                                                                        int) override {
        co_return std::vector<AiRetrievalSourceSnapshot>{};
    }
    Task<AiSemanticCandidates> semanticCandidates(SearchVisibility) override {
        if (semanticDelay.count() > 0) {
            co_await delay(semanticDelay);
        }
        AiSemanticCandidates c;
        // One entry with one chunk: one key times dimension 2 makes the two floats. The vector
        // equals the one embedQuery returns, so the match is perfect, and key 77 is absent from
        // the keyword hits, so fusing gives 2 + 1 = 3 entries.
        if (semanticFinds) {
            c.entryKeys = {"thought:77"};
            c.chunkKeys = {"thought:77#0"};
            c.vectors = {1.0f, 0.0f};
            c.dimension = 2;
        }
        co_return c;
    }
    Task<std::vector<AiRetrievalHit>> semanticHits(std::vector<AiSemanticEntryScore> scores,
                                                   std::string) override {
        std::vector<AiRetrievalHit> out;
        for (const auto& s : scores) {
            AiRetrievalHit h;
            h.entryKey = s.entryKey;
            h.semanticScore = s.score;
            h.score = s.score;
            out.push_back(h);
        }
        co_return out;
    }
};

class FakeEmbedding : public AiEmbeddingService {
  public:
    bool loaded = false;
    std::optional<std::chrono::milliseconds> readyAfter;  // none: never answers
    const AiEmbeddingSpace& space() const override { return currentEmbeddingSpace(); }
    Task<AiEmbeddingSpace> resolveSpace() override { co_return currentEmbeddingSpace(); }
    bool isModelLoaded() const override { return loaded; }
    Task<bool> isReady() override {
        // An hour is far longer than a test may run, so the service's own time limit has to end
        // the wait.
        if (!readyAfter) {
            co_await delay(std::chrono::hours(1));
        }
        co_await delay(*readyAfter);
        co_return true;
    }
    Task<std::vector<AiEmbeddingResult>> embedTexts(std::vector<std::string>,
                                                    AiEmbeddingTask) override {
        co_return std::vector<AiEmbeddingResult>{};
    }
    Task<std::vector<float>> embedQuery(std::string, AiEmbeddingTask) override {
        co_return std::vector<float>{1.0f, 0.0f};
    }
};

// Returns only once the stream ends, so each use also checks that the stream does end. Taking the
// stream by value keeps it alive in the coroutine frame between suspensions.
Task<std::vector<HitList>> collect(Stream<HitList> stream) {
    std::vector<HitList> lists;
    auto it = stream.iterator();
    while (auto next = co_await it.next()) {
        lists.push_back(std::move(*next));
    }
    co_return lists;
}

// Both collections are created before either is awaited, so the two searches compete. The result
// follows the argument order, not the order of finishing.
Task<std::vector<std::vector<HitList>>> collectBoth(Stream<HitList> a, Stream<HitList> b) {
    auto first = collect(std::move(a));
    auto second = collect(std::move(b));
    std::vector<std::vector<HitList>> out;
    out.push_back(co_await std::move(first));
    out.push_back(co_await std::move(second));
    co_return out;
}

TEST(HybridService, BlankQueryOrNoLimit) {
    auto service = AiHybridRetrievalService::create(std::make_shared<FakeSource>());
    // One case is blank after trimming with a usable limit, the other a real query with limit 0.
    // Both must give a present but empty list, since a missing value is how a superseded search
    // reports itself.
    for (auto [query, limit] : {std::pair{"   ", 5}, std::pair{"abc", 0}}) {
        auto result = wait(service->search(query, false, false, limit));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->empty());
    }
    auto lists = wait(collect(service->searchProgressive(" ", false, false, true, 5)));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0].empty());
}

TEST(HybridService, SupersededBeforeItsTurnEmitsNothing) {
    auto source = std::make_shared<FakeSource>();
    auto service = AiHybridRetrievalService::create(source);
    auto a = service->searchProgressive("first", false, false, true, 5);
    auto b = service->searchProgressive("second", false, false, true, 5);
    auto both = wait(collectBoth(std::move(a), std::move(b)));
    EXPECT_TRUE(both[0].empty());
    ASSERT_EQ(both[1].size(), 1u);
    // Together with the call count of 1 below, this shows that the first search was dropped before
    // it reached the source.
    EXPECT_EQ(both[1][0][0].entryKey, "thought:second");
    EXPECT_EQ(source->keywordCalls, 1);
}

// Lets the first search get under way before the second starts. The first is drained in a spawned
// task, because awaiting it here would finish it before there was anything to overtake it.
Task<std::vector<std::vector<HitList>>> overtake(std::shared_ptr<AiHybridRetrievalService> s) {
    auto a = collect(s->searchProgressive("first", false, false, true, 5));
    auto runningA = std::make_shared<std::optional<std::vector<HitList>>>();
    // The lambda captures nothing and takes its state as parameters. Parameters are moved into the
    // coroutine frame, while captures would die with the temporary closure at the end of this
    // statement.
    spawn([](Task<std::vector<HitList>> t,
             std::shared_ptr<std::optional<std::vector<HitList>>> out) -> Task<void> {
        *out = co_await std::move(t);
    }(std::move(a), runningA));
    co_await delay(10ms);
    auto b = co_await collect(s->searchProgressive("second", false, false, true, 5));
    // The optional is filled even when the first search gave no lists, so a value here means
    // finished, not found.
    while (!runningA->has_value()) {
        co_await delay(1ms);
    }
    co_return std::vector<std::vector<HitList>>{**runningA, b};
}

TEST(HybridService, NewerSearchSuppressesTheRunningOnesList) {
    auto source = std::make_shared<FakeSource>();
    // Longer than the 10 ms pause in overtake, so the first search is still waiting for its
    // keyword hits when the second begins.
    source->keywordDelay = 40ms;
    auto service = AiHybridRetrievalService::create(source);
    auto both = wait(overtake(service));
    EXPECT_TRUE(both[0].empty());
    EXPECT_EQ(both[1].size(), 1u);
}

Task<std::pair<std::optional<HitList>, std::vector<HitList>>> libraryBehindProgressive(
    std::shared_ptr<AiHybridRetrievalService> s) {
    auto progressive = collect(s->searchProgressive("sheet", false, false, true, 5));
    // The final false makes this search uncancellable; it is requested while the progressive one
    // is still pending.
    auto library = s->search("library", false, false, 5, false);
    auto libraryResult = co_await std::move(library);
    auto lists = co_await std::move(progressive);
    co_return std::make_pair(libraryResult, lists);
}

TEST(HybridService, UncancellableSearchWaitsAndNeverReturnsNone) {
    auto source = std::make_shared<FakeSource>();
    source->keywordDelay = 20ms;
    auto service = AiHybridRetrievalService::create(source);
    auto [library, lists] = wait(libraryBehindProgressive(service));
    ASSERT_TRUE(library.has_value());
    EXPECT_EQ((*library)[0].entryKey, "thought:library");
    EXPECT_EQ(lists.size(), 1u);  // not superseded: the library search keeps the generation
    // A cancellable search started later supersedes an earlier one.
    auto run = [](std::shared_ptr<AiHybridRetrievalService> s)
        -> Task<std::pair<std::optional<HitList>, std::optional<HitList>>> {
        // The outer optional says whether the task has finished, the inner one whether the search
        // gave a result. A superseded search is finished with an empty inner value.
        auto slot = std::make_shared<std::optional<std::optional<HitList>>>();
        spawn([](Task<std::optional<HitList>> t,
                 std::shared_ptr<std::optional<std::optional<HitList>>> out) -> Task<void> {
            *out = co_await std::move(t);
        }(s->search("one", false, false, 5), slot));
        // Well inside the 20 ms keyword delay, so "one" cannot have its hits yet when "two"
        // starts.
        co_await delay(1ms);
        auto b = co_await s->search("two", false, false, 5);
        while (!slot->has_value()) {
            co_await delay(1ms);
        }
        co_return std::make_pair(**slot, b);
    };
    auto [one, two] = wait(run(service));
    EXPECT_TRUE(two.has_value());
    EXPECT_FALSE(one.has_value());
}

TEST(HybridService, WarmModelGivesInterimThenFusedList) {
    auto source = std::make_shared<FakeSource>();
    // Keyword hits come at once and semantic ones 30 ms later, which leaves a gap for the interim
    // list.
    source->semanticDelay = 30ms;
    auto embedding = std::make_shared<FakeEmbedding>();
    embedding->loaded = true;
    auto service = AiHybridRetrievalService::create(source, embedding);
    auto lists = wait(collect(service->searchProgressive("meaning", false, false, true, 5)));
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0][0].entryKey, "thought:meaning");
    EXPECT_FALSE(lists[0][0].semanticScore);
    EXPECT_EQ(lists[1].size(), 3u);
    // Semantic faster than keyword: only the final list.
    source->semanticDelay = 0ms;
    source->keywordDelay = 30ms;
    lists = wait(collect(service->searchProgressive("meaning", false, false, true, 5)));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].size(), 3u);
    // An empty semantic result gives exactly the keyword list.
    source->semanticFinds = false;
    lists = wait(collect(service->searchProgressive("meaning", false, false, true, 5)));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].size(), 2u);
}

TEST(HybridService, LatePassAndItsReadinessBound) {
    auto source = std::make_shared<FakeSource>();
    auto embedding = std::make_shared<FakeEmbedding>();
    embedding->readyAfter = 10ms;
    // The last argument bounds the wait for the model. It answers after 10 ms, within the 100 ms
    // allowed, so a fused list follows the keyword list although the model was not loaded at the
    // start.
    auto service = AiHybridRetrievalService::create(source, embedding, 100ms);
    auto lists = wait(collect(service->searchProgressive("meaning", false, false, true, 5)));
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1].size(), 3u);
    // Two letters: not eligible, no late pass.
    lists = wait(collect(service->searchProgressive("ab", false, false, true, 5)));
    EXPECT_EQ(lists.size(), 1u);
    // A runtime that never answers: the stream still ends after the keyword list.
    embedding->readyAfter.reset();
    const auto started = std::chrono::steady_clock::now();
    lists = wait(collect(service->searchProgressive("meaning", false, false, true, 5)));
    EXPECT_EQ(lists.size(), 1u);
    // Five seconds leaves room for a slow machine above the 100 ms bound, yet is far below the
    // fake's hour.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    auto oneShot = wait(service->search("meaning", false, false, 5));
    ASSERT_TRUE(oneShot.has_value());
    // Without a ready model the one-shot search falls back to the two keyword hits instead of
    // failing.
    EXPECT_EQ(oneShot->size(), 2u);
}

}  // namespace
}  // namespace kestrova::retrieval
