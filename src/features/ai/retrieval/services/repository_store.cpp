// The repository's entry writes and vector storage as asynchronous operations: each builds a
// context with the current time, runs the worker-side writes in one transaction and then
// records the rewritten vectors on the main thread.
#include <stdexcept>

#include "core/text/graphemes.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"

namespace kestrova::retrieval {

using store::StoreContext;

Task<int> AiRetrievalIndexRepository::upsertSnapshot(AiRetrievalSourceSnapshot snapshot) {
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto pending = db_.transaction(
        [ctx, snapshot](db::Session& s) { return store::upsertSnapshot(s, *ctx, snapshot); });
    const int written = co_await std::move(pending);
    noteChanged(ctx->changedChunks);
    co_return written;
}

Task<std::int64_t> AiRetrievalIndexRepository::upsertSnapshots(
    std::vector<AiRetrievalSourceSnapshot> snapshots) {
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto pending = db_.transaction([ctx, snapshots = std::move(snapshots)](db::Session& s) {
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

Task<std::int64_t> AiRetrievalIndexRepository::markEntriesDeleted(
    std::vector<std::string> entryKeys) {
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto pending = db_.run([ctx, entryKeys = std::move(entryKeys)](db::Session& s) {
        return store::markEntriesDeleted(s, *ctx, entryKeys);
    });
    co_return co_await std::move(pending);
}

Task<std::int64_t> AiRetrievalIndexRepository::rechunkStaleEntries(int limit) {
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    auto pending = db_.transaction([ctx, limit](db::Session& s) {
        std::vector<db::SqlValue> args = store::statusArgs();
        args.resize(2);  // the first two: current space id and chunking version
        args.emplace_back(std::int64_t{limit});
        const auto found = s.select(
            "SELECT e.entry_key, e.title, e.content, e.content_hash, e.source_format, " +
                store::tierPrioritySql() +
                " AS tier_priority FROM ai_retrieval_entries e LEFT JOIN thoughts t ON "
                "e.source_type = 'thought' AND t.id = CAST(e.source_entity_id AS INTEGER) "
                "WHERE e.deleted = 0 AND NOT (e.embedded_content_hash IS NOT NULL AND "
                "e.embedded_content_hash = e.content_hash AND e.embedded_space_id = ? AND "
                "e.chunking_version = ?) ORDER BY tier_priority DESC, e.source_updated_at DESC "
                "LIMIT ?",
            args);
        for (const auto& row : found) {
            const std::string key = rows::text(row, "entry_key");
            std::optional<std::string> title = rows::optionalText(row, "title");
            if (title && text::trim(*title).empty()) {
                title.reset();
            } else if (title) {
                title = std::string(text::trim(*title));
            }
            const auto chunks = store::rechunkEntry(
                s, *ctx, rows::text(row, "content"), rows::text(row, "content_hash"), key,
                sourceFormatFromStored(rows::text(row, "source_format")), true, title);
            store::enqueueChunkEmbeddings(s, *ctx, chunks, key,
                                          tierFromPriority(rows::integer(row, "tier_priority")));
        }
        return static_cast<std::int64_t>(found.size());
    });
    const std::int64_t count = co_await std::move(pending);
    noteChanged(ctx->changedChunks);
    co_return count;
}

Task<std::int64_t> AiRetrievalIndexRepository::enqueueMissingEmbeddings(int limit, int queueCap) {
    if (!enabled_) {
        co_return 0;
    }
    const std::int64_t room = queueCap - co_await countPendingJobs();
    if (room <= 0) {
        co_return 0;
    }
    auto ctx = std::make_shared<StoreContext>(StoreContext{rows::seconds(clock_()), enabled_, {}});
    const std::int64_t take = std::min<std::int64_t>(limit, room);
    auto pending = db_.transaction([ctx, take](db::Session& s) {
        const auto& space = currentEmbeddingSpace();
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
    if (spaceId != space.id || version != space.version ||
        vector.size() != static_cast<std::size_t>(space.dimension)) {
        throw std::logic_error("Refusing an incompatible vector for " + space.id + ": " + spaceId +
                               " r" + std::to_string(version) + ", " +
                               std::to_string(vector.size()) + "D.");
    }
    changedChunks_.insert(chunkKey);
    const std::int64_t now = rows::seconds(clock_());
    auto pending = db_.transaction([=, bytes = encodeVector(vector)](db::Session& s) {
        store::writeEmbedding(s, chunkKey, bytes, static_cast<std::int64_t>(vector.size()), spaceId,
                              version, tokenCount, truncated, now);
    });
    co_await std::move(pending);
}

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
    for (const auto& g : search::graphemes(embedding)) {
        if (taken++ >= keptCharacters) {
            break;
        }
        fitted += text::utf16Length(g);
    }
    const long cut = static_cast<long>(fitted) -
                     (prefix.empty() ? 0 : static_cast<long>(text::utf16Length(prefix)) + 2);
    const auto length = static_cast<long>(text::utf16Length(chunkText));
    if (cut < 1 || cut > length - 1) {
        rows::write(s, "UPDATE ai_retrieval_chunks SET was_truncated = 0 WHERE chunk_key = ?",
                    {chunkKey}, "ai_retrieval_chunks");
        return false;
    }
    const std::u16string units = text::toUtf16(chunkText);
    long split = -1;
    for (long i = cut; i >= 0; --i) {
        const char16_t u = units[static_cast<std::size_t>(i)];
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == 0x00A0 || u == 0x3000) {
            split = i;
            break;
        }
    }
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
    auto pending = db_.transaction([ctx, chunkKey, keptCharacters](db::Session& s) {
        return store::splitTruncatedChunk(s, *ctx, chunkKey, keptCharacters);
    });
    co_return co_await std::move(pending);
}

}  // namespace kestrova::retrieval
