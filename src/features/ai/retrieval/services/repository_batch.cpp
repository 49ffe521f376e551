// The embedding batch of the background indexer, committed in one transaction.
#include <stdexcept>

#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "features/ai/retrieval/services/semantic_scan.h"

namespace kestrova::retrieval {

using store::StoreContext;

// Returns one slot per item, in the order given: empty when the item was stored, else the text of
// its failure. Vectors are checked and encoded here first, then one transaction writes the whole
// batch, so a bad item costs only itself and its neighbours still commit.
Task<std::vector<std::optional<std::string>>> AiRetrievalIndexRepository::commitEmbeddings(
    std::vector<AiEmbeddingCommitItem> items) {
    const auto& space = currentEmbeddingSpace();
    struct Prepared {
        AiEmbeddingCommitItem item;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Prepared> prepared;
    prepared.reserve(items.size());
    for (auto& item : items) {
        Prepared p{std::move(item), {}};
        // An item that arrives with a failure skips the check and the encoding; it goes along only
        // so that its job is marked failed and its slot is filled.
        if (!p.item.failure) {
            // Id, version and length must all match the current space, since vectors of different
            // spaces cannot be compared. In a space of dimension 4, for example, a vector of 3
            // numbers becomes a failure ending in "3D." and its bytes stay empty.
            if (p.item.spaceId != space.id || p.item.version != space.version ||
                p.item.vector.size() != static_cast<std::size_t>(space.dimension)) {
                p.item.failure = "Refusing an incompatible vector for " + space.id + ": " +
                                 p.item.spaceId + " r" + std::to_string(p.item.version) + ", " +
                                 std::to_string(p.item.vector.size()) + "D.";
            } else {
                p.bytes = encodeVector(p.item.vector);
                // Noted here because the lambda below runs on the database worker and captures no
                // repository members.
                changedChunks_.insert(p.item.chunkKey);
            }
        }
        prepared.push_back(std::move(p));
    }
    // The clock is read once, so the rows this function stamps carry the same second across the
    // batch.
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto pending = db_.derivedWork().transaction([ctx,
                                                  prepared = std::move(prepared)](db::Session& s) {
        std::vector<std::optional<std::string>> out;
        out.reserve(prepared.size());
        for (const Prepared& p : prepared) {
            const AiEmbeddingCommitItem& item = p.item;
            std::optional<std::string> failure = item.failure;
            if (!failure) {
                try {
                    // A nested transaction is a savepoint: one item's failure undoes only it.
                    s.transaction([&](db::Session& inner) {
                        // The vector, the finished job, the entry's stamp and any split share one
                        // savepoint. If a later step throws, the vector goes too, and no job reads
                        // as complete without its vector.
                        store::writeEmbedding(inner, item.chunkKey, p.bytes,
                                              static_cast<std::int64_t>(item.vector.size()),
                                              item.spaceId, item.version, item.tokenCount,
                                              item.truncated, ctx->now);
                        rows::write(inner,
                                    "UPDATE ai_retrieval_jobs SET status = 'complete', "
                                    "updated_at = ? WHERE id = ?",
                                    {ctx->now, item.jobId}, "ai_retrieval_jobs");
                        // The stamp is renewed with each chunk that commits, so a set indexed_at
                        // does not mean that the entry's other chunks have their vectors.
                        rows::write(inner,
                                    "UPDATE ai_retrieval_entries SET indexed_at = ?, updated_at "
                                    "= ? WHERE entry_key = ?",
                                    {ctx->now, ctx->now, item.entryKey}, "ai_retrieval_entries");
                        // The cut needs to know how much text fitted, so a truncated item without
                        // keptCharacters keeps its chunk whole. A false return only means that
                        // nothing was cut and is not a failure.
                        if (item.truncated && item.keptCharacters) {
                            store::splitTruncatedChunk(inner, *ctx, item.chunkKey,
                                                       *item.keptCharacters);
                        }
                    });
                } catch (const std::exception& e) {
                    // Caught inside the loop, so the outer transaction lives on and the next item
                    // gets its turn.
                    failure = e.what();
                }
            }
            // Written through the outer session, after the savepoint is undone; inside it, the
            // failed status would be rolled back with the rest.
            if (failure) {
                rows::write(s,
                            "UPDATE ai_retrieval_jobs SET status = 'failed', error_message = ?, "
                            "updated_at = ? WHERE id = ?",
                            {*failure, ctx->now, item.jobId}, "ai_retrieval_jobs");
            }
            out.push_back(std::move(failure));
        }
        return out;
    });
    co_return co_await std::move(pending);
}

// Settles jobs that need no embedding, with the same result slots as commitEmbeddings. A discard,
// a fail and a chunk deletion that all go through, in that order, give empty, the failure text,
// empty.
Task<std::vector<std::optional<std::string>>> AiRetrievalIndexRepository::applyJobPreparations(
    std::vector<AiJobPreparation> items) {
    const std::int64_t now = rows::seconds(clock_());
    auto pending = db_.derivedWork().transaction([now, items = std::move(items)](db::Session& s) {
        std::vector<std::optional<std::string>> out;
        out.reserve(items.size());
        for (const AiJobPreparation& item : items) {
            std::optional<std::string> failure;
            if (item.kind == AiJobPreparation::Kind::fail) {
                failure = item.failure;
            } else {
                try {
                    s.transaction([&](db::Session& inner) {
                        if (item.kind == AiJobPreparation::Kind::discard) {
                            rows::write(inner, "DELETE FROM ai_retrieval_jobs WHERE id = ?",
                                        {item.jobId}, "ai_retrieval_jobs", db::UpdateKind::remove);
                            // Leaves only the inner lambda: the savepoint ends normally, the slot
                            // stays empty, and the chunk deletion below is not reached.
                            return;
                        }
                        // Every kind other than fail and discard ends here. Deletion, job and
                        // entry stamp stand or fall together, so an error brings the chunks back
                        // and the job is marked failed below instead of complete.
                        store::deleteEntryChunks(inner, item.entryKey);
                        rows::write(inner,
                                    "UPDATE ai_retrieval_jobs SET status = 'complete', "
                                    "updated_at = ? WHERE id = ?",
                                    {now, item.jobId}, "ai_retrieval_jobs");
                        rows::write(inner,
                                    "UPDATE ai_retrieval_entries SET indexed_at = ?, updated_at "
                                    "= ? WHERE entry_key = ?",
                                    {now, now, item.entryKey}, "ai_retrieval_entries");
                    });
                } catch (const std::exception& e) {
                    failure = e.what();
                }
            }
            if (failure) {
                rows::write(s,
                            "UPDATE ai_retrieval_jobs SET status = 'failed', error_message = ?, "
                            "updated_at = ? WHERE id = ?",
                            {*failure, now, item.jobId}, "ai_retrieval_jobs");
            }
            out.push_back(std::move(failure));
        }
        return out;
    });
    co_return co_await std::move(pending);
}

}  // namespace kestrova::retrieval
