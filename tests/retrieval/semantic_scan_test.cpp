/*
 * Checks search by vectors, from the bare scan up to the combined search. The scan is compared
 * with dot products worked out in the test. The stage tests index notes in an in-memory database,
 * store hand-made vectors for their chunks and set the query vector on a fake embedding service,
 * so the expected scores can be read off the vectors. A note must be indexed before a vector is
 * stored for it, because the chunk key is built from the entry key that indexing returns.
 */
#include <gtest/gtest.h>

#include <random>

#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "retrieval_test_support.h"

namespace kestrova::retrieval {
namespace {

using namespace testing;

TEST(SemanticScan, KeepsTheBest400Of1200) {
    // A fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    AiSemanticScanRequest request;
    request.dimension = 768;
    request.queryVector.resize(768);
    for (auto& v : request.queryVector) {
        v = value(random);
    }
    // The vectors lie back to back in one array: the one with index i starts at i * 768.
    request.vectors.resize(1200 * 768);
    for (auto& v : request.vectors) {
        v = value(random);
    }
    std::vector<double> all;
    for (std::size_t i = 0; i < 1200; ++i) {
        double dot = 0;
        for (std::size_t j = 0; j < 768; ++j) {
            dot += double(request.queryVector[j]) * double(request.vectors[i * 768 + j]);
        }
        all.push_back(dot);
    }
    // Sorting through reverse iterators puts the largest value first, the order in which the scan
    // returns its matches.
    std::sort(all.rbegin(), all.rend());
    const auto matches = scoreSemanticCandidates(request);
    ASSERT_EQ(matches.size(), 400u);
    for (std::size_t i = 0; i < 400; ++i) {
        // Scores are expected with a floor of -1, so the plain dot product is raised to it before
        // comparing.
        EXPECT_DOUBLE_EQ(matches[i].score, std::max(all[i], -1.0)) << i;
    }
    // With 767 values the query no longer fits the stored dimension, and the scan has to return
    // nothing instead of comparing shifted numbers.
    request.queryVector.pop_back();
    EXPECT_TRUE(scoreSemanticCandidates(request).empty());
}

// Stands in for a model: it reports loaded and ready and answers a query with the vector the test
// has set, whatever the text. It makes no document vectors, so tests store those themselves.
class FixedQuery : public AiEmbeddingService {
  public:
    std::vector<float> query;
    const AiEmbeddingSpace& space() const override { return currentEmbeddingSpace(); }
    Task<AiEmbeddingSpace> resolveSpace() override { co_return currentEmbeddingSpace(); }
    bool isModelLoaded() const override { return true; }
    Task<bool> isReady() override { co_return true; }
    Task<std::vector<AiEmbeddingResult>> embedTexts(std::vector<std::string>,
                                                    AiEmbeddingTask) override {
        co_return std::vector<AiEmbeddingResult>{};
    }
    Task<std::vector<float>> embedQuery(std::string, AiEmbeddingTask) override { co_return query; }
};

// Points along one axis, which makes dot products easy to read: axis(0) with axis(0, 0.9) gives
// 0.9, and with axis(1) gives 0. The index must be below 768.
std::vector<float> axis(std::size_t i, float length = 1.0f) {
    std::vector<float> v(768, 0.0f);
    v[i] = length;
    return v;
}

// The fixture keeps its own pointer to the fake, so a test can set the query vector after the
// service has been created. The members depend on each other in declaration order.
class SemanticStageTest : public ::testing::Test {
  protected:
    std::unique_ptr<db::AppDatabase> db = openTestDatabase();
    std::shared_ptr<AiRetrievalIndexRepository> repo =
        std::make_shared<AiRetrievalIndexRepository>(*db, true);
    std::shared_ptr<FixedQuery> embedding = std::make_shared<FixedQuery>();
    std::shared_ptr<AiHybridRetrievalService> service =
        AiHybridRetrievalService::create(repo, embedding);

    // Adds and indexes one entry and returns its key, to which tests append "#0" or "#1" for a
    // chunk. A thought gets a real row and takes its id; a chat message uses the fixed id 900, so
    // a second one in the same test would have the same key.
    std::string indexNote(const std::string& title, const std::string& markdown,
                          AiRetrievalSourceType type = AiRetrievalSourceType::thought) {
        AiRetrievalSourceSnapshot snap;
        if (type == AiRetrievalSourceType::thought) {
            const auto id = addNote(*db, {.title = title, .body = markdown});
            snap.sourceEntityId = std::to_string(id);
            snap.entryKey = "thought:" + snap.sourceEntityId;
        } else {
            snap.sourceEntityId = "900";
            snap.entryKey = "ai_chat_message:900";
            snap.conversationId = "c1";
            snap.role = "assistant";
        }
        snap.sourceType = type;
        snap.title = title;
        snap.content = markdown;
        snap.sourceUpdatedAt = DateTime::fromSeconds(100, true);
        snap.sourceFormat = AiRetrievalSourceFormat::markdown;
        wait(repo->upsertSnapshot(snap));
        return snap.entryKey;
    }
    // The values after the vector are the same on each call, so storing twice under one key
    // changes nothing but the vector. The cache test depends on that.
    void store(const std::string& chunkKey, std::vector<float> v) {
        wait(repo->storeEmbedding(chunkKey, std::move(v), currentEmbeddingSpace().id, 1, 5, false));
    }
};

// The two headings split the first note into two chunks. They score 0.5 and 0.9, and the note must
// appear once, with the better score and the passage it came from.
TEST_F(SemanticStageTest, BestChunkPerNoteAndNoChats) {
    const auto note = indexNote("Two parts", "# A\nfirst part\n# B\nsecond part\n");
    const auto other = indexNote("Other", "unrelated");
    const auto chat = indexNote("Chat", "chat text", AiRetrievalSourceType::aiChatMessage);
    store(note + "#0", axis(0, 0.5f));
    store(note + "#1", axis(0, 0.9f));
    store(other + "#0", axis(1));
    // At 2.0 the chat would lead the list if chats were let in, so its absence cannot be down to a
    // low score.
    store(chat + "#0", axis(0, 2.0f));
    embedding->query = axis(0);
    const auto hits = wait(service->semanticStage("parts", {}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].entryKey, note);
    // The stored 0.9 is a float and not exactly the double 0.9, hence the tolerance.
    EXPECT_NEAR(*hits[0].semanticScore, 0.9, 1e-6);
    ASSERT_TRUE(hits[0].passage.has_value());
    EXPECT_EQ(hits[0].passage->text, "second part");
    EXPECT_EQ(hits[0].title, "Two parts");
    EXPECT_EQ(hits[1].entryKey, other);
    EXPECT_TRUE(hits[0].sourceCreatedAt.has_value());
}

TEST_F(SemanticStageTest, MalformedBlobsAndCache) {
    const auto note = indexNote("Note", "text");
    const auto bad = indexNote("Bad", "text");
    const auto worse = indexNote("Worse", "text");
    store(note + "#0", axis(0));
    // 768 floats take 3072 bytes, so these blobs are one byte short and one byte long. They go in
    // through SQL because store takes whole floats and cannot produce such lengths. The dimension
    // column still says 768, which leaves the blob length as the only sign.
    for (auto [key, size] : {std::pair{bad, 3071}, std::pair{worse, 3073}}) {
        wait(db->customUpdate(
            "INSERT INTO ai_retrieval_embeddings (chunk_key, embedding, dimension, "
            "embedding_space_id, embedding_version, updated_at) VALUES (?, ?, 768, ?, 1, 0)",
            {key + "#0", db::Blob(static_cast<std::size_t>(size), 0), currentEmbeddingSpace().id},
            {{"ai_retrieval_embeddings", db::UpdateKind::insert}}));
    }
    auto candidates = wait(repo->semanticCandidates({}));
    EXPECT_EQ(candidates.entryKeys, std::vector<std::string>{note});
    EXPECT_EQ(candidates.vectors.size(), 768u);
    // Only the well-formed vector is cached; the two bad rows are skipped without failing the
    // whole load.
    EXPECT_EQ(repo->cachedVectorCount(), 1u);
    EXPECT_TRUE(repo->changedChunkKeys().empty());
    // A rewritten vector is reloaded even with the same stamp.
    store(note + "#0", axis(3));
    candidates = wait(repo->semanticCandidates({}));
    EXPECT_EQ(candidates.vectors[3], 1.0f);
    EXPECT_EQ(candidates.vectors[0], 0.0f);
    // A query vector of another length finds nothing.
    embedding->query = std::vector<float>(10, 1.0f);
    EXPECT_TRUE(wait(service->semanticStage("note", {})).empty());
}

// Each note can be reached one way only: the first has the words but no vector, the second has a
// vector but neither word. Both in the result means that both stages ran and were merged.
TEST_F(SemanticStageTest, HybridSearchFusesBothStages) {
    const auto byWords = indexNote("Budget planning", "numbers");
    const auto byMeaning = indexNote("Money matters", "spending");
    store(byMeaning + "#0", axis(0));
    embedding->query = axis(0);
    const auto hits = wait(service->search("budget planning", false, false, 5));
    ASSERT_TRUE(hits.has_value());
    ASSERT_EQ(hits->size(), 2u);
    std::vector<std::string> keys{(*hits)[0].entryKey, (*hits)[1].entryKey};
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> want{byWords, byMeaning};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(keys, want);
}

}  // namespace
}  // namespace kestrova::retrieval
