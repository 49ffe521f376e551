#include "features/ai/retrieval/services/index_store_session.h"

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "core/text/whitespace.h"
#include "db/migration/retrieval_content_hash.h"
#include "db/tables/thought_visibility.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/retrieval_rows.h"

namespace kestrova::retrieval {

std::string visibleThoughtSql(const SearchVisibility& flags) {
    std::string own = "t.deleted = 0";
    if (!flags.includeArchived) {
        own += " AND t.archived = 0";
    }
    if (!flags.includeSensitive) {
        own += " AND t.is_sensitive = 0 AND " + db::nonSensitiveRiverSql("t.river_id");
    }
    return "(CASE WHEN t.insight_id IS NULL THEN (" + own + ") ELSE (" +
           db::visibleThoughtsSqlFilter(flags.includeSensitive,
                                        {.includeArchived = flags.includeArchived,
                                         .includeSources = flags.includeSourceThoughts}) +
           ") END)";
}

}  // namespace kestrova::retrieval

namespace kestrova::retrieval::store {
namespace {

constexpr std::string_view kEntries = "ai_retrieval_entries";
constexpr std::string_view kChunks = "ai_retrieval_chunks";
constexpr std::string_view kEmbeddings = "ai_retrieval_embeddings";
constexpr std::string_view kJobs = "ai_retrieval_jobs";

std::optional<std::string> trimmedOrNull(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view t = text::trim(*text);
    return t.empty() ? std::nullopt : std::optional<std::string>(t);
}

struct Reusable {
    std::int64_t dimension = 0;
    db::Blob bytes;
    std::optional<std::int64_t> tokenCount;
};

}  // namespace

std::string tierPrioritySql() {
    return "COALESCE(CASE WHEN t.archived = 1 THEN -1 WHEN t.is_sensitive = 1 OR "
           "(t.river_id IS NOT NULL AND t.river_id IN " +
           db::sensitiveRiverScopeSql() + ") THEN 0 WHEN t.id IS NOT NULL THEN 1 END, 1)";
}

std::string entryNotUpToDateSql() {
    return "(NOT (e.embedded_content_hash IS NOT NULL AND e.embedded_content_hash = "
           "e.content_hash AND e.embedded_space_id = ? AND e.chunking_version = ?) "
           "OR NOT EXISTS (SELECT 1 FROM ai_retrieval_chunks c WHERE c.entry_key = e.entry_key) "
           "OR EXISTS (SELECT 1 FROM ai_retrieval_chunks c WHERE c.entry_key = e.entry_key AND "
           "NOT EXISTS (SELECT 1 FROM ai_retrieval_embeddings emb WHERE emb.chunk_key = "
           "c.chunk_key AND emb.embedding_space_id = ? AND emb.embedding_version = ? AND "
           "emb.dimension = ? AND length(emb.embedding) = emb.dimension * 4)))";
}

std::vector<db::SqlValue> statusArgs() {
    const auto& space = currentEmbeddingSpace();
    return {space.id, std::int64_t{kCurrentChunkingVersion}, space.id, std::int64_t{space.version},
            std::int64_t{space.dimension}};
}

int upsertSnapshot(db::Session& s, StoreContext& ctx, const AiRetrievalSourceSnapshot& snap) {
    const auto existing =
        s.select("SELECT * FROM ai_retrieval_entries WHERE entry_key = ?", {snap.entryKey});
    const db::ResultRow* row = existing.empty() ? nullptr : &existing.front();
    const auto title = trimmedOrNull(snap.title);
    const std::string content(text::trim(snap.content));
    const std::string keywords(text::trim(snap.keywords));
    if (content.empty()) {
        return 0;
    }
    const std::string hash =
        db::computeRetrievalContentHash(db::buildRetrievalEmbeddingText(content, title));
    const bool live = row != nullptr && !rows::flag(*row, "deleted");
    const std::int64_t updatedAt = rows::seconds(snap.sourceUpdatedAt);
    if (live && trimmedOrNull(rows::optionalText(*row, "title")) == title &&
        rows::text(*row, "content") == content && rows::text(*row, "keywords") == keywords &&
        rows::optionalText(*row, "conversation_id") == snap.conversationId &&
        rows::optionalText(*row, "role") == snap.role &&
        rows::integer(*row, "source_updated_at") == updatedAt) {
        return 0;
    }
    const bool upToDate =
        live && rows::optionalText(*row, "embedded_content_hash") == hash &&
        rows::optionalText(*row, "embedded_space_id") == currentEmbeddingSpace().id &&
        rows::optionalInteger(*row, "chunking_version") == kCurrentChunkingVersion;
    // created_at is written once: a later write of the same entry sets only updated_at.
    rows::write(s,
                "INSERT INTO ai_retrieval_entries (entry_key, source_type, source_entity_id, "
                "conversation_id, role, title, content, keywords, source_updated_at, created_at, "
                "updated_at, deleted, content_hash, source_format) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, "
                "0, ?, ?) ON CONFLICT(entry_key) DO UPDATE SET source_type = excluded.source_type, "
                "source_entity_id = excluded.source_entity_id, conversation_id = "
                "excluded.conversation_id, role = excluded.role, title = excluded.title, content = "
                "excluded.content, keywords = excluded.keywords, source_updated_at = "
                "excluded.source_updated_at, updated_at = excluded.updated_at, deleted = 0, "
                "content_hash = excluded.content_hash, source_format = excluded.source_format",
                {snap.entryKey, std::string(storedName(snap.sourceType)), snap.sourceEntityId,
                 db::toSqlValue(snap.conversationId), db::toSqlValue(snap.role),
                 db::toSqlValue(title), content, keywords, updatedAt, ctx.now, ctx.now, hash,
                 std::string(storedName(snap.sourceFormat))},
                kEntries, db::UpdateKind::insert);
    if (!upToDate) {
        const bool reuse = live && trimmedOrNull(rows::optionalText(*row, "title")) == title;
        const auto chunks =
            rechunkEntry(s, ctx, content, hash, snap.entryKey, snap.sourceFormat, reuse, title);
        enqueueChunkEmbeddings(s, ctx, chunks, snap.entryKey, snap.tier);
    }
    return 1;
}

void deleteEntryChunks(db::Session& s, const std::string& entryKey) {
    // Foreign keys stay off on this connection: the embeddings go explicitly.
    rows::write(s,
                "DELETE FROM ai_retrieval_embeddings WHERE chunk_key IN (SELECT chunk_key FROM "
                "ai_retrieval_chunks WHERE entry_key = ?)",
                {entryKey}, kEmbeddings, db::UpdateKind::remove);
    rows::write(s, "DELETE FROM ai_retrieval_chunks WHERE entry_key = ?", {entryKey}, kChunks,
                db::UpdateKind::remove);
}

std::vector<AiChunk> rechunkEntry(db::Session& s, StoreContext& ctx, const std::string& content,
                                  const std::string& hash, const std::string& entryKey,
                                  AiRetrievalSourceFormat format, bool reuseVectors,
                                  const std::optional<std::string>& title) {
    const StructuredDocument doc = format == AiRetrievalSourceFormat::markdown
                                       ? StructuredDocument::fromMarkdown(content)
                                       : StructuredDocument::fromPlainText(content);
    const auto chunks =
        AiChunker().chunk(doc, text::trim(content).empty() ? title : std::optional<std::string>());
    const auto& space = currentEmbeddingSpace();
    return s.transaction([&](db::Session& tx) {
        std::map<std::string, Reusable> reusable;
        if (reuseVectors) {
            tx.selectEach(
                "SELECT c.prefix, c.chunk_text, e.dimension, e.embedding, c.token_count FROM "
                "ai_retrieval_chunks c JOIN ai_retrieval_embeddings e ON e.chunk_key = "
                "c.chunk_key WHERE c.entry_key = ? AND c.was_truncated = 0 AND "
                "e.embedding_space_id = ? AND e.embedding_version = ? AND e.dimension = ? AND "
                "NOT EXISTS (SELECT 1 FROM ai_retrieval_jobs j WHERE j.entry_key = c.entry_key "
                "AND j.status != 'complete' AND (j.chunk_key = c.chunk_key OR j.chunk_key IS "
                "NULL)) ORDER BY c.chunk_index",
                {entryKey, space.id, std::int64_t{space.version}, std::int64_t{space.dimension}},
                [&](const db::ResultRow& r) {
                    const auto* blob = std::get_if<db::Blob>(&r["embedding"]);
                    reusable[prefixedText(rows::text(r, "prefix"), rows::text(r, "chunk_text"))] =
                        Reusable{rows::integer(r, "dimension"), blob ? *blob : db::Blob{},
                                 rows::optionalInteger(r, "token_count")};
                });
        }
        std::set<std::string> running;
        if (!reusable.empty()) {
            for (const auto& r :
                 tx.select("SELECT chunk_key FROM ai_retrieval_jobs WHERE entry_key = ? AND "
                           "status = 'running' AND chunk_key IS NOT NULL",
                           {entryKey})) {
                running.insert(rows::text(r, "chunk_key"));
            }
        }
        deleteEntryChunks(tx, entryKey);
        std::vector<AiChunk> pending;
        int reused = 0;
        for (const AiChunk& chunk : chunks) {
            const std::string key = entryKey + "#" + std::to_string(chunk.index);
            const Reusable* vector = nullptr;
            if (!running.contains(key)) {
                if (auto it = reusable.find(chunk.embeddingText()); it != reusable.end()) {
                    vector = &it->second;
                }
            }
            rows::write(
                tx,
                "INSERT INTO ai_retrieval_chunks (chunk_key, entry_key, chunk_index, "
                "heading_path, prefix, chunk_text, overlap_characters, start_offset, end_offset, "
                "token_count, chunking_version, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?)",
                {key, entryKey, std::int64_t{chunk.index}, chunk.headingPathText(), chunk.prefix,
                 chunk.text, static_cast<std::int64_t>(chunk.overlapCharacters),
                 static_cast<std::int64_t>(chunk.startOffset),
                 static_cast<std::int64_t>(chunk.endOffset),
                 vector ? db::toSqlValue(vector->tokenCount) : db::SqlValue(nullptr),
                 std::int64_t{kCurrentChunkingVersion}, ctx.now},
                kChunks, db::UpdateKind::insert);
            if (vector == nullptr) {
                pending.push_back(chunk);
                continue;
            }
            ctx.changedChunks.push_back(key);
            rows::write(tx,
                        "INSERT INTO ai_retrieval_embeddings (chunk_key, embedding, dimension, "
                        "embedding_space_id, embedding_version, updated_at) VALUES (?, ?, ?, ?, ?, "
                        "?) ON CONFLICT(chunk_key) DO UPDATE SET embedding = excluded.embedding, "
                        "dimension = excluded.dimension, embedding_space_id = "
                        "excluded.embedding_space_id, embedding_version = "
                        "excluded.embedding_version, updated_at = excluded.updated_at",
                        {key, vector->bytes, vector->dimension, space.id,
                         std::int64_t{space.version}, ctx.now},
                        kEmbeddings, db::UpdateKind::insert);
            rows::write(tx,
                        "DELETE FROM ai_retrieval_jobs WHERE entry_key = ? AND chunk_key = ? AND "
                        "status IN ('pending', 'failed')",
                        {entryKey, key}, kJobs, db::UpdateKind::remove);
            ++reused;
        }
        rows::write(tx,
                    "UPDATE ai_retrieval_entries SET embedded_content_hash = ?, embedded_space_id "
                    "= ?, chunking_version = ?, updated_at = ?, indexed_at = CASE WHEN ? = 1 THEN "
                    "? ELSE indexed_at END WHERE entry_key = ?",
                    {hash, space.id, std::int64_t{kCurrentChunkingVersion}, ctx.now,
                     std::int64_t{reused > 0 && pending.empty() ? 1 : 0}, ctx.now, entryKey},
                    kEntries);
        return pending;
    });
}

void enqueueChunkEmbeddings(db::Session& s, StoreContext& ctx, const std::vector<AiChunk>& chunks,
                            const std::string& entryKey, AiRetrievalIndexTier tier) {
    if (!ctx.enabled) {
        return;
    }
    s.transaction([&](db::Session& tx) {
        for (const AiChunk& chunk : chunks) {
            enqueueChunkEmbedding(tx, ctx, entryKey + "#" + std::to_string(chunk.index), entryKey,
                                  chunk.embeddingText(), tier);
        }
    });
}

void enqueueChunkEmbedding(db::Session& s, StoreContext& ctx, const std::string& chunkKey,
                           const std::string& entryKey, const std::string& text,
                           AiRetrievalIndexTier tier) {
    const auto found =
        s.select("SELECT title FROM ai_retrieval_entries WHERE entry_key = ?", {entryKey});
    const std::optional<std::string> title =
        found.empty() ? std::nullopt : rows::optionalText(found.front(), "title");
    nlohmann::ordered_json payload;
    payload["text"] = documentHead(title) + text;
    payload["chunkKey"] = chunkKey;
    payload["embeddingSpaceId"] = currentEmbeddingSpace().id;
    payload["embeddingVersion"] = currentEmbeddingSpace().version;
    payload["operation"] = "upsert";
    enqueueJob(s, ctx, chunkKey, entryKey, "upsert", payload.dump(), tierPriority(tier));
}

void enqueueJob(db::Session& s, StoreContext& ctx, const std::optional<std::string>& chunkKey,
                const std::string& entryKey, const std::string& operation,
                const std::string& payload, int priority) {
    const auto found = s.select(
        "SELECT id FROM ai_retrieval_jobs WHERE entry_key = ? AND status = 'pending' AND "
        "chunk_key IS ? ORDER BY id DESC LIMIT 1",
        {entryKey, db::toSqlValue(chunkKey)});
    if (found.empty()) {
        rows::write(s,
                    "INSERT INTO ai_retrieval_jobs (entry_key, chunk_key, operation, payload, "
                    "priority, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {entryKey, db::toSqlValue(chunkKey), operation, payload, std::int64_t{priority},
                     ctx.now, ctx.now},
                    kJobs, db::UpdateKind::insert);
        return;
    }
    // The refreshed job keeps its creation time, so it keeps its place in the queue.
    rows::write(
        s,
        "UPDATE ai_retrieval_jobs SET payload = ?, operation = ?, priority = ?, "
        "error_message = NULL, updated_at = ? WHERE id = ?",
        {payload, operation, std::int64_t{priority}, ctx.now, rows::integer(found.front(), "id")},
        kJobs);
}

std::int64_t markEntriesDeleted(db::Session& s, StoreContext& ctx,
                                const std::vector<std::string>& entryKeys) {
    return s.transaction([&](db::Session& tx) {
        std::int64_t count = 0;
        for (const auto& key : entryKeys) {
            const auto changed = rows::write(
                tx,
                "UPDATE ai_retrieval_entries SET deleted = 1, updated_at = ? WHERE entry_key = ?",
                {ctx.now, key}, kEntries);
            if (changed == 0) {
                continue;
            }
            count += changed;
            if (ctx.enabled) {
                nlohmann::ordered_json payload;
                payload["text"] = "";
                payload["embeddingSpaceId"] = "delete";
                payload["embeddingVersion"] = 1;
                payload["operation"] = "delete";
                enqueueJob(tx, ctx, std::nullopt, key, "delete", payload.dump(), 2);
            }
        }
        return count;
    });
}

}  // namespace kestrova::retrieval::store
