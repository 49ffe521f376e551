#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ai_sync_test_db.h"
#include "db/tables/ai_retrieval_chunks.h"
#include "db/tables/ai_retrieval_embeddings.h"

namespace kestrova::db {
namespace {

using RetrievalTablesTest = testing::AiSyncDbTest;

TEST_F(RetrievalTablesTest, EmbeddingRoundTripsBitForBit) {
    std::vector<float> values(kRetrievalEmbeddingDimension);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = std::sin(static_cast<float>(i)) * 1e-3F;
    }
    values[0] = -0.0F;
    values[1] = std::numeric_limits<float>::denorm_min();
    values[2] = std::numeric_limits<float>::quiet_NaN();
    values[3] = -std::numeric_limits<float>::infinity();

    const AiRetrievalEmbeddingsTable& table = db.aiRetrievalEmbeddings();
    wait(db.insert(table, AiRetrievalEmbeddingsCompanion::insert(
                              "thought:1#0", embeddingToBlob(values), kRetrievalEmbeddingDimension,
                              {.embeddingSpaceId = std::string(kRetrievalEmbeddingSpaceId),
                               .embeddingVersion = kRetrievalEmbeddingVersion})));
    const AiRetrievalEmbedding row = wait(db.selectSingle(table));
    EXPECT_EQ(row.embedding.size(), 3072U);
    EXPECT_EQ(row.embeddingSpaceId, kRetrievalEmbeddingSpaceId);

    const auto read = embeddingFromBlob(row.embedding, row.dimension);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), values.size());
    EXPECT_EQ(std::memcmp(read->data(), values.data(), values.size() * sizeof(float)), 0);
}

TEST(EmbeddingBlobTest, RefusesABlobThatIsNotDimensionTimesFourBytes) {
    const Blob short3071(3071);
    EXPECT_FALSE(embeddingFromBlob(short3071, kRetrievalEmbeddingDimension));
    EXPECT_FALSE(embeddingFromBlob(Blob(3072), 767));
    EXPECT_FALSE(embeddingFromBlob(Blob(8), -2));
    EXPECT_FALSE(embeddingFromBlob(Blob(4), std::int64_t{1} << 62));  // wraps when multiplied
    // An unaligned view reads the same values.
    const std::vector<float> two = {1.5F, -2.25F};
    Blob padded(1);
    const Blob bytes = embeddingToBlob(two);
    padded.insert(padded.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(embeddingFromBlob(std::span(padded).subspan(1), 2), two);
    EXPECT_EQ(embeddingFromBlob(Blob(), 0), std::vector<float>());
}

TEST_F(RetrievalTablesTest, NextChunkIndexFollowsTheHighestIndexOfTheEntry) {
    EXPECT_EQ(wait(nextRetrievalChunkIndex(db, "thought:7")), 0);
    for (int index : {0, 1, 2, 4, 3}) {
        insertRaw(
            "INSERT INTO ai_retrieval_chunks (chunk_key, entry_key, chunk_index, chunk_text) "
            "VALUES (?, 'thought:7', ?, 't')",
            {retrievalChunkKey("thought:7", index), std::int64_t{index}});
    }
    insertRaw(
        "INSERT INTO ai_retrieval_chunks (chunk_key, entry_key, chunk_index, chunk_text) VALUES "
        "('thought:70#9', 'thought:70', 9, 't')");
    const std::int64_t next = wait(nextRetrievalChunkIndex(db, "thought:7"));
    EXPECT_EQ(next, 5);
    EXPECT_EQ(retrievalChunkKey("thought:7", next), "thought:7#5");
}

TEST_F(RetrievalTablesTest, EntryUpsertKeepsTheChunkBookkeepingItLeavesAbsent) {
    const AiRetrievalEntriesTable& entries = db.aiRetrievalEntries();
    const DateTime source = DateTime::fromSeconds(1700000000);
    const DateTime indexed = DateTime::fromSeconds(1700000100);
    wait(db.insert(entries, AiRetrievalEntriesCompanion::insert(
                                "thought:1", "thought", "1", "old", source,
                                {.indexedAt = indexed, .chunkingVersion = std::int64_t{2}})));
    wait(db.upsert(entries, AiRetrievalEntriesCompanion::insert(
                                "thought:1", "thought", "1", "new", source.add(Duration(1'000'000)),
                                {.title = std::nullopt, .deleted = false})));
    const AiRetrievalEntry row = wait(db.selectSingle(entries));
    EXPECT_EQ(row.content, "new");
    EXPECT_EQ(row.indexedAt, indexed.toLocal());
    EXPECT_EQ(row.chunkingVersion, 2);
    EXPECT_FALSE(row.title);
}

}  // namespace
}  // namespace kestrova::db
