// The index store's writes as they run on the database worker, inside the caller's transaction.
// They collect the chunk keys whose vectors they wrote, which the repository then adds to its
// changed-chunk set on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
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

// What an entry write takes from its snapshot alone (trimmed texts, content hash and, when made
// ahead, the chunks), so a long note's share can be worked out away from the database worker.
struct PreparedEntry {
    std::optional<std::string> title;
    std::string content;
    std::string keywords;
    std::string hash;  // empty for blank content
    std::optional<std::vector<AiChunk>> chunks;
};
PreparedEntry prepareEntry(const AiRetrievalSourceSnapshot& snapshot);
// The chunks of an entry's content (the title stands in for blank content).
std::vector<AiChunk> chunkEntry(const std::string& content, AiRetrievalSourceFormat format,
                                const std::optional<std::string>& title);
// Whether upsertSnapshot would cut the entry's chunks anew.
bool entryNeedsChunks(db::Session& s, const AiRetrievalSourceSnapshot& snapshot,
                      const PreparedEntry& entry);

struct EntryWrite {
    bool written = false;       // the row was new or changed
    bool rechunk = false;       // its chunks must be cut anew
    bool reuseVectors = false;  // vectors of unchanged chunk texts may be kept
};
// The entry's row alone, when the snapshot changes it.
EntryWrite writeEntryRow(db::Session& s, StoreContext& ctx,
                         const AiRetrievalSourceSnapshot& snapshot, const PreparedEntry& entry);

// `prepared`, when given, is prepareEntry(snapshot), perhaps with the chunks made ahead.
int upsertSnapshot(db::Session& s, StoreContext& ctx, const AiRetrievalSourceSnapshot& snapshot,
                   const PreparedEntry* prepared = nullptr);
// `cut`, when given, is chunkEntry of the same content, format and title.
std::vector<AiChunk> rechunkEntry(db::Session& s, StoreContext& ctx, const std::string& content,
                                  const std::string& hash, const std::string& entryKey,
                                  AiRetrievalSourceFormat format, bool reuseVectors,
                                  const std::optional<std::string>& title,
                                  const std::vector<AiChunk>* cut = nullptr);
// An entry's chunks written anew in steps, each its own transaction if the caller likes, so a
// long note's thousands of chunks never hold the database worker at once: begin (reads the
// vectors worth keeping, deletes the old chunks), writeChunks over consecutive ranges (returns
// the chunks that need a vector), finish (marks the entry chunked). rechunkEntry is the three
// in one transaction.
struct ReusableVector {
    std::int64_t dimension = 0;
    db::Blob bytes;
    std::optional<std::int64_t> tokenCount;
};
struct ChunkWrite {
    std::string entryKey;
    std::string hash;
    std::map<std::string, ReusableVector> reusable;  // by embedded text
    std::set<std::string> running;                   // chunk keys with a running job
    int reused = 0;
    bool anyPending = false;
};
void beginChunkWrite(db::Session& s, ChunkWrite& write, bool reuseVectors);
std::vector<AiChunk> writeChunks(db::Session& s, StoreContext& ctx, ChunkWrite& write,
                                 const std::vector<AiChunk>& chunks, std::size_t from,
                                 std::size_t to);
void finishChunkWrite(db::Session& s, StoreContext& ctx, const ChunkWrite& write);
// Whether the entry is live and still holds the content of `hash`.
bool entryStillHolds(db::Session& s, const std::string& entryKey, const std::string& hash);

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
