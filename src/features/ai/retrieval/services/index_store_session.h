// The index store's writes as they run on the database worker, inside the caller's transaction.
// They collect the chunk keys whose vectors they wrote, which the repository then adds to its
// changed-chunk set on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/query/session.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/models/ai_retrieval_snapshot.h"

namespace kestrova::retrieval {

// The shared note visibility rule for the note alias "t", with a short cut for the common case:
// a note without an insight above it has a chain of one, so its own flags decide and the
// recursive walk is skipped.
std::string visibleThoughtSql(const SearchVisibility& flags);

}  // namespace kestrova::retrieval

namespace kestrova::retrieval::store {

struct StoreContext {
    std::int64_t now = 0;  // whole seconds, UTC
    bool enabled = false;  // semantic embeddings: jobs are queued only when set
    std::vector<std::string> changedChunks;
};

// COALESCE(<tier of note t>, 1): archived -1, sensitive or in a sensitive folder 0, else 1.
std::string tierPrioritySql();
// The entry `e` is not up to date for the current space (five parameters, see statusArgs).
std::string entryNotUpToDateSql();
std::vector<db::SqlValue> statusArgs();

int upsertSnapshot(db::Session& s, StoreContext& ctx, const AiRetrievalSourceSnapshot& snapshot);
std::vector<AiChunk> rechunkEntry(db::Session& s, StoreContext& ctx, const std::string& content,
                                  const std::string& hash, const std::string& entryKey,
                                  AiRetrievalSourceFormat format, bool reuseVectors,
                                  const std::optional<std::string>& title);
void enqueueChunkEmbeddings(db::Session& s, StoreContext& ctx, const std::vector<AiChunk>& chunks,
                            const std::string& entryKey, AiRetrievalIndexTier tier);
void enqueueChunkEmbedding(db::Session& s, StoreContext& ctx, const std::string& chunkKey,
                           const std::string& entryKey, const std::string& text,
                           AiRetrievalIndexTier tier);
void enqueueJob(db::Session& s, StoreContext& ctx, const std::optional<std::string>& chunkKey,
                const std::string& entryKey, const std::string& operation,
                const std::string& payload, int priority);
std::int64_t markEntriesDeleted(db::Session& s, StoreContext& ctx,
                                const std::vector<std::string>& entryKeys);
void deleteEntryChunks(db::Session& s, const std::string& entryKey);
// The vector of a chunk (upserted) and the chunk's token count and truncation flag.
void writeEmbedding(db::Session& s, const std::string& chunkKey,
                    const std::vector<std::uint8_t>& bytes, std::int64_t dimension,
                    const std::string& spaceId, int version, std::optional<std::int64_t> tokenCount,
                    bool truncated, std::int64_t now);
// Cuts a chunk where its embedded text stopped fitting; the tail becomes a new chunk with its
// own job. False when there is nothing sensible to cut.
bool splitTruncatedChunk(db::Session& s, StoreContext& ctx, const std::string& chunkKey,
                         int keptCharacters);

}  // namespace kestrova::retrieval::store
