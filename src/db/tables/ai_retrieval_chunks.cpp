/*
 * Builds chunk keys and asks the database for an entry's next chunk number.
 */
#include "db/tables/ai_retrieval_chunks.h"

#include "db/app_database.h"
#include "db/query/session.h"

namespace kestrova::db {

std::string retrievalChunkKey(std::string_view entryKey, std::int64_t chunkIndex) {
    return std::string(entryKey) + "#" + std::to_string(chunkIndex);
}

// Indexes 0, 1 and 5 give 6, so gaps are not filled. Without chunks MAX is NULL and -1 + 1 gives
// 0.
std::int64_t nextRetrievalChunkIndex(Session& session, const std::string& entryKey) {
    const auto rows = session.select(
        "SELECT COALESCE(MAX(chunk_index), -1) + 1 AS next FROM ai_retrieval_chunks WHERE "
        "entry_key = ?",
        {entryKey});
    // An aggregate without GROUP BY yields exactly one row, so front() exists.
    return rows.front().read<std::int64_t>("next");
}

Task<std::int64_t> nextRetrievalChunkIndex(AppDatabase& db, std::string entryKey) {
    return db.run([entryKey = std::move(entryKey)](Session& s) {
        return nextRetrievalChunkIndex(s, entryKey);
    });
}

}  // namespace kestrova::db
