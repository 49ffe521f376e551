// The row forms of the AI, sync and calendar tables where they differ from one another: which
// columns a row's column map names, the JSON of blobs and times, and rows that cannot be read.
#include <gtest/gtest.h>

#include "db/gen/tables.h"
#include "db/query/errors.h"

namespace kestrova::db {
namespace {

const DateTime kTime = DateTime::fromMillis(1700000000000);

TEST(RowMappingTest, ColumnMapsLeaveOutOnlyNullNullableColumns) {
    // The link has six fields and its thought_id is null, so five columns remain in the map.
    const ExternalEventLink link{1, 100, std::nullopt, "overlay", kTime, kTime};
    EXPECT_EQ(link.toColumnMap(true).size(), 5U);
    EXPECT_FALSE(link.toColumnMap(true).contains("thought_id"));

    // Neither the vector nor the embedding below has a null field, so their maps name every
    // column: five and six. The vector's index value 0 and similar zeros count as values and are
    // not left out.
    const SemanticVector vector{1, Blob{1, 2}, 0, 1, kTime};
    EXPECT_EQ(vector.toColumnMap(true).size(), 5U);
    const AiRetrievalEmbedding embedding{"k#0", Blob{0, 0, 128, 63}, 1, "s", 1, kTime};
    EXPECT_EQ(embedding.toColumnMap(true).size(), 6U);

    const ExternalSyncStateData state{1,
                                      "google",
                                      1,
                                      1,
                                      std::nullopt,
                                      "page",
                                      kTime,
                                      std::nullopt,
                                      std::nullopt,
                                      std::nullopt,
                                      0,
                                      std::nullopt,
                                      std::nullopt,
                                      kTime,
                                      kTime};
    // The two row forms treat null differently: the column map drops the window columns, while the
    // JSON shows them as null. Code that writes rows from the map therefore can't tell a null
    // column from one that was never named.
    EXPECT_FALSE(state.toColumnMap(true).contains("window_start"));
    EXPECT_FALSE(state.toColumnMap(true).contains("window_end"));
    const Json json = state.toJson();
    EXPECT_TRUE(json["windowStart"].is_null());
    EXPECT_TRUE(json["windowEnd"].is_null());
}

TEST(RowMappingTest, EmbeddingJsonKeepsTheBytesAndGivesMilliseconds) {
    const AiRetrievalEmbedding embedding{"k#0", Blob{0, 0, 128, 63}, 1, "s", 1, kTime};
    const Json json = embedding.toJson();
    // The keys are collected in iteration order, so comparing the vectors fixes the order in which
    // toJson writes the members as well as their names.
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"chunkKey", "embedding", "dimension", "embeddingSpaceId",
                                        "embeddingVersion", "updatedAt"}));
    // The blob becomes an array with one number per byte, not an encoded text.
    EXPECT_EQ(json["embedding"], Json::parse("[0, 0, 128, 63]"));
    // JSON carries milliseconds, whereas the table rows hold seconds: the same instant is
    // 1700000000 in the metadata row further down.
    EXPECT_EQ(json["updatedAt"], 1700000000000);
}

TEST(RowMappingTest, BlobRowsCompareByContent) {
    const AiRetrievalEmbedding a{"k#0", Blob{1, 2, 3, 4}, 1, "s", 1, kTime};
    AiRetrievalEmbedding b = a;
    // Gives b a separate buffer with the same bytes, so equality can't come from shared storage.
    // Rows that compare equal must also have equal hashes, or they would be lost in hashed
    // containers.
    b.embedding = Blob{1, 2, 3, 4};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Changing the last byte alone must make the rows differ, so the comparison has to cover the
    // whole blob.
    b.embedding[3] = 5;
    EXPECT_NE(a, b);

    const AiRetrievalChunk chunk{"k#0", "k",          0,     "", "",   "t", 0, 0,
                                 0,     std::nullopt, false, 2,  kTime};
    AiRetrievalChunk counted = chunk;
    // The chunk starts with a null token count. A count of 0 is a known value, so the two rows
    // must not be equal.
    counted.tokenCount = 0;
    EXPECT_NE(chunk, counted);
}

TEST(RowMappingTest, MetadataRowWithoutDeviceIdCannotBeRead) {
    // Mapping needs only the row handed to it, so the table works here without a database.
    const SyncMetadataTable table(nullptr);
    // Apart from device_id the rows are the same, so the outcome depends on that column alone. The
    // sync cursors are not in the row at all, and the first read still succeeds, since those
    // columns are nullable.
    const auto row = [](SqlValue deviceId) {
        return ResultRow::of({{"id", std::int64_t{1}},
                              {"device_id", std::move(deviceId)},
                              {"last_sync_status", std::string("never")},
                              {"updated_at", std::int64_t{1700000000}}});
    };
    EXPECT_EQ(table.map(row(std::string("device-x"))).deviceId, "device-x");
    EXPECT_THROW(table.map(row(nullptr)), RowMappingError);
    // A column missing from the result is treated like one that holds null: both end in
    // RowMappingError, and no row with an empty device id is returned.
    EXPECT_THROW(table.map(ResultRow::of({{"id", std::int64_t{1}},
                                          {"last_sync_status", std::string("never")},
                                          {"updated_at", std::int64_t{1700000000}}})),
                 RowMappingError);
}

}  // namespace
}  // namespace kestrova::db
