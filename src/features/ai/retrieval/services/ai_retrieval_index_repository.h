// AiRetrievalIndexRepository: the one owner of the four retrieval tables. It writes source
// snapshots as entries, cuts changed entries into chunks (carrying stored vectors over for
// unchanged chunk texts), keeps the embedding job queue, stores vectors, answers the search's
// reads and counts the index status. Every operation runs its SQL on the database worker; the
// vector cache and the changed-chunk set live on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/query/database.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/models/ai_embedding_index_status.h"
#include "features/ai/retrieval/models/ai_retrieval_snapshot.h"
#include "features/ai/retrieval/services/ai_retrieval_search_source.h"

namespace kestrova::retrieval {

struct AiRetrievalJob {
    std::int64_t id = 0;
    std::string entryKey;
    std::optional<std::string> chunkKey;
    std::string payload;
    std::string operation;
    std::int64_t priority = 0;
    std::string status;
    std::optional<std::string> errorMessage;
    DateTime createdAt;
    DateTime updatedAt;
};

using RemainingByTier = std::map<AiRetrievalIndexTier, std::int64_t>;

// What the indexer's prepare step does with one claimed job.
struct AiJobPreparation {
    enum class Kind { discard, deleteEntry, fail };
    Kind kind = Kind::discard;
    std::int64_t jobId = 0;
    std::string entryKey;
    std::string failure;  // for fail
};

// One embedded job of a batch. With `failure` set the job is only marked failed with it.
struct AiEmbeddingCommitItem {
    std::int64_t jobId = 0;
    std::string entryKey;
    std::string chunkKey;
    std::vector<float> vector;
    std::string spaceId;
    int version = 1;
    std::optional<std::int64_t> tokenCount;
    bool truncated = false;
    std::optional<int> keptCharacters;  // a truncated chunk is split there
    std::optional<std::string> failure;
};

class AiRetrievalIndexRepository : public AiRetrievalSearchSource {
  public:
    using Clock = std::function<DateTime()>;

    AiRetrievalIndexRepository(db::Database& database, bool semanticEmbeddingsEnabled,
                               Clock clock = &DateTime::nowUtc);
    ~AiRetrievalIndexRepository() override;

    bool semanticEmbeddingsEnabled() const { return enabled_; }

    // Search reads.
    Task<std::vector<AiRetrievalHit>> keywordSearch(SearchVisibility flags, std::string query,
                                                    int limit, bool relaxToOr) override;
    Task<std::vector<AiRetrievalSourceSnapshot>> titledThoughtSnapshots(SearchVisibility flags,
                                                                        int limit) override;
    Task<std::vector<std::optional<std::string>>> typoCorrections(
        std::vector<std::string> words) override;
    Task<AiSemanticCandidates> semanticCandidates(SearchVisibility flags) override;
    Task<std::vector<AiRetrievalHit>> semanticHits(std::vector<AiSemanticEntryScore> scores,
                                                   std::string query) override;

    // Entry writes. 1 when the entry row was written, 0 when unchanged or blank.
    Task<int> upsertSnapshot(AiRetrievalSourceSnapshot snapshot);
    // The number written. Short snapshots go in one transaction; a long one is measured and cut
    // into chunks away from the database worker and written in a transaction of its own.
    Task<std::int64_t> upsertSnapshots(std::vector<AiRetrievalSourceSnapshot> snapshots);
    Task<std::int64_t> markEntriesDeleted(std::vector<std::string> entryKeys);

    // Job queue.
    Task<std::optional<AiRetrievalJob>> nextPendingJob();
    Task<std::int64_t> countPendingJobs();
    Task<std::vector<AiRetrievalJob>> claimPendingJobs(int limit);
    Task<void> completeJob(std::int64_t jobId, std::string entryKey);
    Task<void> markJobFailed(std::int64_t jobId, std::string error);
    Task<void> deleteJob(std::int64_t jobId);
    Task<void> deleteEntryChunks(std::string entryKey);
    Task<std::int64_t> requeueFailedJobs(int limit);
    Task<std::int64_t> resetStuckJobs();
    Task<std::int64_t> purgeCompletedJobs();
    Task<std::int64_t> purgeForeignSpaceJobs();
    Task<std::int64_t> enqueueMissingEmbeddings(int limit, int queueCap);
    Task<std::int64_t> rechunkStaleEntries(int limit);
    // Throws std::logic_error "Refusing an incompatible vector for ..." for another space.
    Task<void> storeEmbedding(std::string chunkKey, std::vector<float> vector, std::string spaceId,
                              int version, std::optional<std::int64_t> tokenCount, bool truncated);
    Task<bool> splitTruncatedChunk(std::string chunkKey, int keptCharacters);
    // The prepare step in one transaction: discard deletes the job; deleteEntry removes the
    // entry's chunks and completes the job; fail marks it failed. Per item, in order: none when
    // done, else the failure of that item (its job is then marked failed).
    Task<std::vector<std::optional<std::string>>> applyJobPreparations(
        std::vector<AiJobPreparation> items);
    // A whole batch in one transaction: per item, store the vector, complete the job and split a
    // truncated chunk, each item all or nothing; an item that fails (or came failed) marks its
    // job failed in the same transaction. Per item, in order: none when done, else the failure.
    Task<std::vector<std::optional<std::string>>> commitEmbeddings(
        std::vector<AiEmbeddingCommitItem> items);

    // Source queries of the source sync.
    Task<std::vector<AiRetrievalSourceSnapshot>> staleThoughtSnapshots(int limit);
    Task<std::vector<AiRetrievalSourceSnapshot>> staleChatMessageSnapshots(int limit);
    Task<std::int64_t> removeOrphanedEntries(int limit);

    // Status.
    Stream<AiEmbeddingIndexStatus> watchEmbeddingIndexStatus();
    Task<RemainingByTier> remainingByTier();

    const std::set<std::string>& changedChunkKeys() const { return changedChunks_; }
    std::size_t cachedVectorCount() const { return vectorCache_.size(); }

  private:
    struct CachedVector {
        std::string stamp;
        std::vector<float> vector;
    };

    void noteChanged(const std::vector<std::string>& chunkKeys);
    Task<std::int64_t> upsertShortSnapshots(std::vector<AiRetrievalSourceSnapshot> snapshots);
    Task<int> upsertLongSnapshot(AiRetrievalSourceSnapshot snapshot);
    // An entry's new chunks, a few hundred per transaction (see store::beginChunkWrite).
    Task<void> writeChunksInSteps(std::string entryKey, std::string hash,
                                  std::shared_ptr<const std::vector<AiChunk>> chunks,
                                  bool reuseVectors, AiRetrievalIndexTier tier);
    static std::vector<AiRetrievalSourceSnapshot> thoughtSnapshotsFromRows(
        const std::vector<db::ResultRow>& found);

    db::Database& db_;
    bool enabled_;
    Clock clock_;
    std::unordered_map<std::string, CachedVector> vectorCache_;
    std::set<std::string> changedChunks_;
    // Entries whose chunks are being written in steps (main thread): a rechunk pass leaves them.
    std::set<std::string> entriesInSteps_;
};

// Distinct search words of the texts, in order of first appearance, space separated.
std::string retrievalKeywords(const std::vector<std::optional<std::string>>& texts);

}  // namespace kestrova::retrieval
