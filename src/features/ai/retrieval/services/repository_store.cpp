// The repository's entry writes and vector storage as asynchronous operations: each builds a
// context with the current time, runs the worker-side writes in one transaction and then
// records the rewritten vectors on the main thread.
#include <stdexcept>

#include "core/async/worker_pool.h"

#include "core/text/graphemes.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"

namespace kestrova::retrieval {

using store::StoreContext;

namespace {

// A text this long is measured and cut into chunks on the shared pool, and written in a
// transaction of its own: cutting a pasted log of megabytes takes seconds, and the database
// worker must stay free for the user's reads meanwhile.
constexpr std::size_t kPreparedAheadBytes = 32 * 1024;

// Measures bytes, not characters: 32768 bytes take the long route, 32767 do not.
bool preparedAhead(const std::string& content) {
    return content.size() >= kPreparedAheadBytes;
}

}  // namespace

// Goes through the list version so that a single snapshot gets the same choice between the short
// and the long route.
Task<int> AiRetrievalIndexRepository::upsertSnapshot(AiRetrievalSourceSnapshot snapshot) {
    std::vector<AiRetrievalSourceSnapshot> one;
    one.push_back(std::move(snapshot));
    auto pending = upsertSnapshots(std::move(one));
    co_return static_cast<int>(co_await std::move(pending));
}

// Works through the list in order: each run of short texts shares one transaction, and each long
// text goes alone. Short, short, long, short becomes a transaction of two, the long write, then a
// transaction of one. Each part is awaited before the next starts, so two snapshots of one entry
// apply in list order. Parts already committed stay if a later one throws.
Task<std::int64_t> AiRetrievalIndexRepository::upsertSnapshots(
    std::vector<AiRetrievalSourceSnapshot> snapshots) {
    std::int64_t written = 0;
    std::size_t next = 0;
    while (next < snapshots.size()) {
        std::vector<AiRetrievalSourceSnapshot> shortOnes;
        while (next < snapshots.size() && !preparedAhead(snapshots[next].content)) {
            shortOnes.push_back(std::move(snapshots[next++]));
        }
        if (!shortOnes.empty()) {
            auto pending = upsertShortSnapshots(std::move(shortOnes));
            written += co_await std::move(pending);
        }
        // The run above stops only at the end or at a long text, so an index still inside the list
        // points at a long one.
        if (next < snapshots.size()) {
            auto pending = upsertLongSnapshot(std::move(snapshots[next++]));
            written += co_await std::move(pending);
        }
    }
    co_return written;
}

Task<std::int64_t> AiRetrievalIndexRepository::upsertShortSnapshots(
    std::vector<AiRetrievalSourceSnapshot> snapshots) {
    // Shared between both threads: the worker fills changedChunks during the transaction, and this
    // coroutine reads it only after the co_await. If the transaction throws, noteChanged is not
    // reached.
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto pending =
        db_.derivedWork().transaction([ctx, snapshots = std::move(snapshots)](db::Session& s) {
            std::int64_t written = 0;
            for (const auto& snapshot : snapshots) {
                written += store::upsertSnapshot(s, *ctx, snapshot);
            }
            return written;
        });
    const std::int64_t written = co_await std::move(pending);
    noteChanged(ctx->changedChunks);
    co_return written;
}

// Alternates between the shared pool, which does the slow text work, and the database worker,
// which does short reads and writes. source is const because several threads read it. entry is
// changed along the way, but each stage is awaited before the next one touches it.
Task<int> AiRetrievalIndexRepository::upsertLongSnapshot(AiRetrievalSourceSnapshot snapshot) {
    auto source = std::make_shared<const AiRetrievalSourceSnapshot>(std::move(snapshot));
    auto preparing = runOnWorker([source] { return store::prepareEntry(*source); });
    auto entry = std::make_shared<store::PreparedEntry>(co_await std::move(preparing));
    // A read ahead of the write, so that text which needs no new chunks is not cut at all. The
    // answer can be outdated by the time the row is written, so writeEntryRow decides again inside
    // its transaction.
    auto checking = db_.derivedWork().run(
        [source, entry](db::Session& s) { return store::entryNeedsChunks(s, *source, *entry); });
    const bool needsChunks = co_await std::move(checking);
    // Kept as a named lambda because it may run at either of two points. It captures shared
    // pointers, so a copy on the pool keeps its input alive.
    auto cutChunks = [source, entry] {
        return store::chunkEntry(entry->content, source->sourceFormat, entry->title);
    };
    if (needsChunks) {
        auto cutting = runOnWorker(cutChunks);
        entry->chunks = co_await std::move(cutting);
    }
    // The clock is read after the cutting, so the stored time is that of the write and not of the
    // request.
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto writing = db_.derivedWork().transaction([ctx, source, entry](db::Session& s) {
        return store::writeEntryRow(s, *ctx, *source, *entry);
    });
    const store::EntryWrite written = co_await std::move(writing);
    // Chunks cut ahead are simply dropped when the row write finds that no rechunk is needed.
    if (written.rechunk) {
        if (!entry->chunks) {  // the row changed since the check
            auto cutting = runOnWorker(cutChunks);
            entry->chunks = co_await std::move(cutting);
        }
        auto chunks = std::make_shared<const std::vector<AiChunk>>(std::move(*entry->chunks));
        auto steps = writeChunksInSteps(source->entryKey, entry->hash, std::move(chunks),
                                        written.reuseVectors, source->tier);
        co_await std::move(steps);
    }
    // Counts the entry row only: the result is 1 even if the chunk steps stopped early because
    // newer content arrived.
    co_return written.written ? 1 : 0;
}

// Spreads one entry's chunks over several transactions so that other database work can run between
// them. With 450 chunks there is one transaction to begin, steps from 0, 200 and 400, and one to
// finish. The last step is given the range 400 to 600, so the end of a range may lie past the last
// chunk.
Task<void> AiRetrievalIndexRepository::writeChunksInSteps(
    std::string entryKey, std::string hash, std::shared_ptr<const std::vector<AiChunk>> chunks,
    bool reuseVectors, AiRetrievalIndexTier tier) {
    // A few hundred chunks with their jobs take some tens of milliseconds to write.
    constexpr std::size_t kChunksPerStep = 200;
    // While the key is in this set, rechunkStaleEntries passes over the entry. Without that, it
    // could cut and write the same entry between two steps.
    entriesInSteps_.insert(entryKey);
    // The same ChunkWrite goes to the beginning, each step and the finish, so whatever one of them
    // records in it is there for the next.
    auto write = std::make_shared<store::ChunkWrite>();
    write->entryKey = entryKey;
    write->hash = std::move(hash);
    // One context for the whole write: all steps share one timestamp, and changedChunks collects
    // over all of them.
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    // Each step first checks that the entry still holds this content: a newer write leaves it
    // stale, and the next pass cuts it again.
    auto beginning = db_.derivedWork().transaction([write, reuseVectors](db::Session& s) {
        if (!store::entryStillHolds(s, write->entryKey, write->hash)) {
            return false;
        }
        store::beginChunkWrite(s, *write, reuseVectors);
        return true;
    });
    bool going = co_await std::move(beginning);
    // A step that finds other content returns false, which ends the loop and skips the finish. An
    // empty chunk list goes straight from the beginning to the finish.
    for (std::size_t from = 0; going && from < chunks->size(); from += kChunksPerStep) {
        auto step = db_.derivedWork().transaction([ctx, write, chunks, from, tier](db::Session& s) {
            if (!store::entryStillHolds(s, write->entryKey, write->hash)) {
                return false;
            }
            const auto pending =
                store::writeChunks(s, *ctx, *write, *chunks, from, from + kChunksPerStep);
            // Queued in the same transaction as the chunks, so a failure cannot commit a step's
            // chunks while losing their jobs.
            store::enqueueChunkEmbeddings(s, *ctx, pending, write->entryKey, tier);
            return true;
        });
        going = co_await std::move(step);
    }
    if (going) {
        auto finishing = db_.derivedWork().transaction([ctx, write](db::Session& s) {
            // Checked once more because a newer write can arrive between the last step's commit
            // and this transaction.
            if (store::entryStillHolds(s, write->entryKey, write->hash)) {
                store::finishChunkWrite(s, *ctx, *write);
            }
        });
        co_await std::move(finishing);
    }
    entriesInSteps_.erase(entryKey);
    // Reached after an abandoned write too, since the steps that did commit have changed chunks.
    noteChanged(ctx->changedChunks);
}

Task<std::int64_t> AiRetrievalIndexRepository::markEntriesDeleted(
    std::vector<std::string> entryKeys) {
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto pending = db_.derivedWork().run([ctx, entryKeys = std::move(entryKeys)](db::Session& s) {
        return store::markEntriesDeleted(s, *ctx, entryKeys);
    });
    co_return co_await std::move(pending);
}

namespace {

// A copy of one row, so that the text can be cut away from the database. The hash identifies the
// content that was read and is compared again before anything is written.
struct StaleEntry {
    std::string key;
    std::optional<std::string> title;
    std::string content;
    std::string hash;
    AiRetrievalSourceFormat format = AiRetrievalSourceFormat::plainText;
    AiRetrievalIndexTier tier = AiRetrievalIndexTier::normal;
};

// Returns at most limit entries, highest tier priority first and then the most recently changed
// source. An entry is stale if its embedded hash differs from its content hash, or if it was
// embedded for another space or chunking version.
std::vector<StaleEntry> readStaleEntries(db::Session& s, int limit) {
    std::vector<db::SqlValue> args = store::statusArgs();
    args.resize(2);  // the first two: current space id and chunking version
    // Values bind in the order of the text: space id, chunking version, limit.
    // store::tierPrioritySql() stands before all three, so a placeholder added to it would shift
    // them.
    args.emplace_back(std::int64_t{limit});
    std::vector<StaleEntry> out;
    // The IS NOT NULL test matters for an entry without an embedded hash. The comparison alone
    // would give NULL, NOT would keep it NULL, and WHERE would drop the very rows that need work.
    s.selectEach(
        "SELECT e.entry_key, e.title, e.content, e.content_hash, e.source_format, " +
            store::tierPrioritySql() +
            " AS tier_priority FROM ai_retrieval_entries e LEFT JOIN thoughts t ON "
            "e.source_type = 'thought' AND t.id = CAST(e.source_entity_id AS INTEGER) "
            "WHERE e.deleted = 0 AND NOT (e.embedded_content_hash IS NOT NULL AND "
            "e.embedded_content_hash = e.content_hash AND e.embedded_space_id = ? AND "
            "e.chunking_version = ?) ORDER BY tier_priority DESC, e.source_updated_at DESC "
            "LIMIT ?",
        args, [&](const db::ResultRow& row) {
            StaleEntry entry;
            entry.key = rows::text(row, "entry_key");
            entry.title = rows::optionalText(row, "title");
            // A title of nothing but whitespace counts as no title, so it cannot reach the chunker
            // as a blank heading.
            if (entry.title && text::trim(*entry.title).empty()) {
                entry.title.reset();
            } else if (entry.title) {
                entry.title = std::string(text::trim(*entry.title));
            }
            entry.content = rows::text(row, "content");
            entry.hash = rows::text(row, "content_hash");
            entry.format = sourceFormatFromStored(rows::text(row, "source_format"));
            entry.tier = tierFromPriority(rows::integer(row, "tier_priority"));
            out.push_back(std::move(entry));
        });
    return out;
}

// Rechunks the entries that still hold the content they were read with (a write in between
// leaves the entry stale, for the next pass).
void rechunkEntries(db::Session& s, StoreContext& ctx, const std::vector<StaleEntry>& entries) {
    for (const StaleEntry& entry : entries) {
        // Check and rewrite run in the caller's single transaction, so no other write can come
        // between them.
        if (!store::entryStillHolds(s, entry.key, entry.hash)) {
            continue;
        }
        const auto chunks = store::rechunkEntry(s, ctx, entry.content, entry.hash, entry.key,
                                                entry.format, true, entry.title);
        store::enqueueChunkEmbeddings(s, ctx, chunks, entry.key, entry.tier);
    }
}

}  // namespace

// Groups the work as upsertSnapshots does: short entries in shared transactions, long ones cut on
// the pool and written in steps. The result is the number of stale entries read, including those
// then skipped.
Task<std::int64_t> AiRetrievalIndexRepository::rechunkStaleEntries(int limit) {
    auto reading =
        db_.derivedWork().run([limit](db::Session& s) { return readStaleEntries(s, limit); });
    std::vector<StaleEntry> found = co_await std::move(reading);
    const auto count = static_cast<std::int64_t>(found.size());
    std::size_t next = 0;
    while (next < found.size()) {
        auto batch = std::make_shared<std::vector<StaleEntry>>();
        while (next < found.size() && !preparedAhead(found[next].content)) {
            // Looked up here and not when the entries were read, because a stepwise write can
            // begin during any of the co_awaits in this loop.
            if (!entriesInSteps_.contains(found[next].key)) {
                batch->push_back(std::move(found[next]));
            }
            ++next;
        }
        // The batch is empty when the next entry is long or when all the short ones were skipped.
        if (!batch->empty()) {
            auto ctx =
                std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
            auto writing = db_.derivedWork().transaction(
                [ctx, batch](db::Session& s) { rechunkEntries(s, *ctx, *batch); });
            co_await std::move(writing);
            noteChanged(ctx->changedChunks);
        }
        if (next < found.size()) {
            StaleEntry entry = std::move(found[next++]);
            if (entriesInSteps_.contains(entry.key)) {
                continue;
            }
            // The content moves to the pool, as it is not needed here again. From now on the hash
            // alone tells whether the row still holds it.
            auto cutting = runOnWorker(
                [content = std::move(entry.content), format = entry.format, title = entry.title] {
                    return store::chunkEntry(content, format, title);
                });
            auto chunks = std::make_shared<const std::vector<AiChunk>>(co_await std::move(cutting));
            // The true is reuseVectors.
            auto steps =
                writeChunksInSteps(entry.key, entry.hash, std::move(chunks), true, entry.tier);
            co_await std::move(steps);
        }
    }
    co_return count;
}

// Tops up the job queue without passing queueCap. With a cap of 500, 480 pending jobs and a limit
// of 50, room is 20 and at most 20 chunks are queued.
Task<std::int64_t> AiRetrievalIndexRepository::enqueueMissingEmbeddings(int limit, int queueCap) {
    if (!enabled_) {
        co_return 0;
    }
    const std::int64_t room = queueCap - co_await countPendingJobs();
    // SQLite takes a negative LIMIT as no limit, so a queue already over its cap must not get as
    // far as the query.
    if (room <= 0) {
        co_return 0;
    }
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    const std::int64_t take = std::min<std::int64_t>(limit, room);
    auto pending = db_.derivedWork().transaction([ctx, take](db::Session& s) {
        const auto& space = currentEmbeddingSpace();
        // A chunk lacks a vector unless one exists with the current space, version and dimension
        // and with exactly 4 bytes per dimension, so a vector of another space or a shortened blob
        // counts as missing. Only pending and running jobs hold a chunk back; one whose job failed
        // is picked up again.
        const auto found = s.select(
            "SELECT c.chunk_key, c.entry_key, c.prefix, c.chunk_text, " + store::tierPrioritySql() +
                " AS tier_priority FROM ai_retrieval_chunks c JOIN ai_retrieval_entries e ON "
                "e.entry_key = c.entry_key LEFT JOIN thoughts t ON e.source_type = 'thought' AND "
                "t.id = CAST(e.source_entity_id AS INTEGER) WHERE e.deleted = 0 AND NOT EXISTS "
                "(SELECT 1 FROM ai_retrieval_embeddings emb WHERE emb.chunk_key = c.chunk_key "
                "AND emb.embedding_space_id = ? AND emb.embedding_version = ? AND emb.dimension "
                "= ? AND length(emb.embedding) = emb.dimension * 4) AND NOT EXISTS (SELECT 1 "
                "FROM ai_retrieval_jobs j WHERE j.chunk_key = c.chunk_key AND j.status IN "
                "('pending', 'running')) ORDER BY tier_priority DESC, e.source_updated_at DESC, "
                "c.chunk_index LIMIT ?",
            {space.id, std::int64_t{space.version}, std::int64_t{space.dimension}, take});
        for (const auto& row : found) {
            store::enqueueChunkEmbedding(
                s, *ctx, rows::text(row, "chunk_key"), rows::text(row, "entry_key"),
                prefixedText(rows::text(row, "prefix"), rows::text(row, "chunk_text")),
                tierFromPriority(rows::integer(row, "tier_priority")));
        }
        return static_cast<std::int64_t>(found.size());
    });
    co_return co_await std::move(pending);
}

// Makes two writes that belong together, so the caller must run it inside a transaction. There is
// one vector row per chunk_key: a vector from another space or version is overwritten, not kept
// beside the new one.
void store::writeEmbedding(db::Session& s, const std::string& chunkKey,
                           const std::vector<std::uint8_t>& bytes, std::int64_t dimension,
                           const std::string& spaceId, int version,
                           std::optional<std::int64_t> tokenCount, bool truncated,
                           std::int64_t now) {
    rows::write(s,
                "INSERT INTO ai_retrieval_embeddings (chunk_key, embedding, dimension, "
                "embedding_space_id, embedding_version, updated_at) VALUES (?, ?, ?, ?, ?, ?) "
                "ON CONFLICT(chunk_key) DO UPDATE SET embedding = excluded.embedding, "
                "dimension = excluded.dimension, embedding_space_id = "
                "excluded.embedding_space_id, embedding_version = excluded.embedding_version, "
                "updated_at = excluded.updated_at",
                {chunkKey, bytes, dimension, spaceId, std::int64_t{version}, now},
                "ai_retrieval_embeddings", db::UpdateKind::insert);
    rows::write(s,
                "UPDATE ai_retrieval_chunks SET token_count = ?, was_truncated = ?, "
                "updated_at = ? WHERE chunk_key = ?",
                {db::toSqlValue(tokenCount), std::int64_t{truncated ? 1 : 0}, now, chunkKey},
                "ai_retrieval_chunks");
}

Task<void> AiRetrievalIndexRepository::storeEmbedding(std::string chunkKey,
                                                      std::vector<float> vector,
                                                      std::string spaceId, int version,
                                                      std::optional<std::int64_t> tokenCount,
                                                      bool truncated) {
    const auto& space = currentEmbeddingSpace();
    // Checked before anything is marked or written, so a vector made for an earlier space cannot
    // replace a current one.
    if (spaceId != space.id || version != space.version ||
        vector.size() != static_cast<std::size_t>(space.dimension)) {
        throw std::logic_error("Refusing an incompatible vector for " + space.id + ": " + spaceId +
                               " r" + std::to_string(version) + ", " +
                               std::to_string(vector.size()) + "D.");
    }
    // Marked before the write is sent, so the key is already in the set whenever the new vector
    // becomes visible.
    changedChunks_.insert(chunkKey);
    const std::int64_t now = rows::seconds(clock_());
    auto pending = db_.derivedWork().transaction([=, bytes = encodeVector(vector)](db::Session& s) {
        store::writeEmbedding(s, chunkKey, bytes, static_cast<std::int64_t>(vector.size()), spaceId,
                              version, tokenCount, truncated, now);
    });
    co_await std::move(pending);
}

// Splits a chunk of which only the first keptCharacters characters were embedded. The head stays
// in the existing row, and the tail becomes a new chunk with its own job. Returns true only if a
// split was written.
bool store::splitTruncatedChunk(db::Session& s, StoreContext& ctx, const std::string& chunkKey,
                                int keptCharacters) {
    const auto found =
        s.select("SELECT * FROM ai_retrieval_chunks WHERE chunk_key = ?", {chunkKey});
    if (found.empty()) {
        return false;
    }
    const db::ResultRow& row = found.front();
    const std::string prefix = rows::text(row, "prefix");
    const std::string chunkText = rows::text(row, "chunk_text");
    const std::string embedding = prefixedText(prefix, chunkText);
    std::size_t fitted = 0;
    int taken = 0;
    // keptCharacters counts graphemes while the cut is made in UTF-16 units. Ten graphemes, one of
    // them an emoji of two units, give a fitted length of 11.
    for (const auto& g : search::graphemes(embedding)) {
        if (taken++ >= keptCharacters) {
            break;
        }
        fitted += text::utf16Length(g);
    }
    // The embedded text starts with the prefix, so its length and 2 units between prefix and text
    // come off. A fitted length of 500 with a prefix of 20 gives a cut of 478. The arithmetic is
    // signed because a fit that ends inside the prefix gives a negative cut.
    const long cut = static_cast<long>(fitted) -
                     (prefix.empty() ? 0 : static_cast<long>(text::utf16Length(prefix)) + 2);
    const auto length = static_cast<long>(text::utf16Length(chunkText));
    // Either none of the chunk's own text fitted or all of it did. There is nothing to split, so
    // the truncation mark is cleared.
    if (cut < 1 || cut > length - 1) {
        rows::write(s, "UPDATE ai_retrieval_chunks SET was_truncated = 0 WHERE chunk_key = ?",
                    {chunkKey}, "ai_retrieval_chunks");
        return false;
    }
    const std::u16string units = text::toUtf16(chunkText);
    long split = -1;
    // Looks back from the cut for whitespace, including the no-break and the ideographic space. In
    // "alpha beta gamma" a cut of 8 falls inside "beta" and moves back to 5, giving "alpha" and
    // "beta gamma".
    for (long i = cut; i >= 0; --i) {
        const char16_t u = units[static_cast<std::size_t>(i)];
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == 0x00A0 || u == 0x3000) {
            split = i;
            break;
        }
    }
    // Without whitespace, or with it only at position 0, the text is split at the cut itself. That
    // point lies between graphemes, so no surrogate pair is torn apart.
    if (split < 1) {
        split = cut;
    }
    const auto at = static_cast<std::size_t>(split);
    const std::string head(text::trimRight(text::fromUtf16(units.substr(0, at))));
    const std::string tail(text::trimLeft(text::fromUtf16(units.substr(at))));
    if (head.empty() || tail.empty()) {
        return false;
    }
    const std::string entryKey = rows::text(row, "entry_key");
    // The tail takes the first free index of the entry: with a highest index of 4 it becomes 5,
    // and its key ends in "#5". Index order therefore no longer follows text order after a split.
    const auto next = rows::integer(
        s.select("SELECT COALESCE(MAX(chunk_index), -1) + 1 AS next FROM ai_retrieval_chunks "
                 "WHERE entry_key = ?",
                 {entryKey})
            .front(),
        "next");
    const std::string newKey = entryKey + "#" + std::to_string(next);
    rows::write(s,
                "UPDATE ai_retrieval_chunks SET chunk_text = ?, was_truncated = 0, updated_at "
                "= ? WHERE chunk_key = ?",
                {head, ctx.now, chunkKey}, "ai_retrieval_chunks");
    rows::write(s,
                "INSERT INTO ai_retrieval_chunks (chunk_key, entry_key, chunk_index, "
                "heading_path, prefix, chunk_text, start_offset, end_offset, "
                "chunking_version, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {newKey, entryKey, next, rows::text(row, "heading_path"), prefix, tail,
                 rows::integer(row, "start_offset") + split, rows::integer(row, "end_offset"),
                 std::int64_t{kCurrentChunkingVersion}, ctx.now},
                "ai_retrieval_chunks", db::UpdateKind::insert);
    store::enqueueChunkEmbedding(s, ctx, newKey, entryKey, prefixedText(prefix, tail),
                                 AiRetrievalIndexTier::normal);
    return true;
}

Task<bool> AiRetrievalIndexRepository::splitTruncatedChunk(std::string chunkKey,
                                                           int keptCharacters) {
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    // One transaction covers the shortened head, the new tail and its job. A failure between them
    // would otherwise lose the tail's text.
    auto pending = db_.derivedWork().transaction([ctx, chunkKey, keptCharacters](db::Session& s) {
        return store::splitTruncatedChunk(s, *ctx, chunkKey, keptCharacters);
    });
    co_return co_await std::move(pending);
}

}  // namespace kestrova::retrieval
