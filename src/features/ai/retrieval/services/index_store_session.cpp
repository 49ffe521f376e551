/*
 * Turns source snapshots into entry rows, chunks, carried-over vectors and embedding jobs, all
 * through the session the caller passes in. An upsert trims and hashes the snapshot, compares it
 * with the stored row, writes the row and cuts new chunks only when the stored ones are out of
 * date. Replacing chunks takes three steps in a fixed order that share one ChunkWrite: begin saves
 * reusable vectors and deletes the old rows, write inserts chunks and returns those without a
 * vector, finish stamps the entry. The returned chunks then become pending jobs. StoreContext
 * supplies the time, the switch for queueing and the list of changed chunk keys.
 */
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

// Expects the note's row under the alias t. A row without an insight_id is judged by its own
// flags, and includeSourceThoughts plays no part there; other rows go through the shared
// visibility filter, which takes all three flags. The outer parentheses let the result be joined
// to other conditions with AND.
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

// Each name is passed to rows::write() beside a statement that changes that table, so a new write
// has to pass the matching one.
constexpr std::string_view kEntries = "ai_retrieval_entries";
constexpr std::string_view kChunks = "ai_retrieval_chunks";
constexpr std::string_view kEmbeddings = "ai_retrieval_embeddings";
constexpr std::string_view kJobs = "ai_retrieval_jobs";

// A missing text and a blank one both become nullopt, so decide() sees no difference between a
// title of spaces and no title.
std::optional<std::string> trimmedOrNull(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view t = text::trim(*text);
    return t.empty() ? std::nullopt : std::optional<std::string>(t);
}

}  // namespace

// The CASE branches are tried in order, so a note both archived and sensitive gets -1, not 0. When
// t comes from an outer join without a match, no branch holds, the CASE yields NULL and COALESCE
// turns it into 1.
std::string tierPrioritySql() {
    return "COALESCE(CASE WHEN t.archived = 1 THEN -1 WHEN t.is_sensitive = 1 OR "
           "(t.river_id IS NOT NULL AND t.river_id IN " +
           db::sensitiveRiverScopeSql() + ") THEN 0 WHEN t.id IS NOT NULL THEN 1 END, 1)";
}

// False only when entry e carries the current hash, space and chunking version, has at least one
// chunk, and each chunk has a vector of the current space. The length test counts four bytes per
// component, so a dimension of 3 needs a 12-byte blob. The IS NOT NULL test makes a missing hash
// plain false, which NOT can turn into true; a bare comparison would stay NULL.
std::string entryNotUpToDateSql() {
    return "(NOT (e.embedded_content_hash IS NOT NULL AND e.embedded_content_hash = "
           "e.content_hash AND e.embedded_space_id = ? AND e.chunking_version = ?) "
           "OR NOT EXISTS (SELECT 1 FROM ai_retrieval_chunks c WHERE c.entry_key = e.entry_key) "
           "OR EXISTS (SELECT 1 FROM ai_retrieval_chunks c WHERE c.entry_key = e.entry_key AND "
           "NOT EXISTS (SELECT 1 FROM ai_retrieval_embeddings emb WHERE emb.chunk_key = "
           "c.chunk_key AND emb.embedding_space_id = ? AND emb.embedding_version = ? AND "
           "emb.dimension = ? AND length(emb.embedding) = emb.dimension * 4)))";
}

// The order follows the placeholders of entryNotUpToDateSql(): space and chunking version for the
// entry, then space, version and dimension for its vectors. The space id is therefore bound twice.
std::vector<db::SqlValue> statusArgs() {
    const auto& space = currentEmbeddingSpace();
    return {space.id, std::int64_t{kCurrentChunkingVersion}, space.id, std::int64_t{space.version},
            std::int64_t{space.dimension}};
}

// Works on the snapshot alone, without a session. Blank content leaves the hash at its default,
// which does no harm because decide() turns such an entry down before comparing hashes.
PreparedEntry prepareEntry(const AiRetrievalSourceSnapshot& snap) {
    PreparedEntry out;
    out.title = trimmedOrNull(snap.title);
    out.content = std::string(text::trim(snap.content));
    out.keywords = std::string(text::trim(snap.keywords));
    if (!out.content.empty()) {
        // The hash is built from the trimmed content and title, not the keywords. An edit that
        // touches only keywords therefore rewrites the row but keeps chunks that are up to date.
        out.hash = db::computeRetrievalContentHash(
            db::buildRetrievalEmbeddingText(out.content, out.title));
    }
    return out;
}

std::vector<AiChunk> chunkEntry(const std::string& content, AiRetrievalSourceFormat format,
                                const std::optional<std::string>& title) {
    const StructuredDocument doc = format == AiRetrievalSourceFormat::markdown
                                       ? StructuredDocument::fromMarkdown(content)
                                       : StructuredDocument::fromPlainText(content);
    // The title reaches the chunker only when the content is blank. Otherwise
    // enqueueChunkEmbedding() puts a head made from the title before each chunk's text.
    return AiChunker().chunk(doc,
                             text::trim(content).empty() ? title : std::optional<std::string>());
}

namespace {

// What an upsert of the snapshot would do with the stored row.
struct UpsertDecision {
    // False for blank content and for a live row that already matches; the other two flags are
    // then false as well.
    bool write = false;
    // Set when the row is new or deleted, or its chunks were cut for another hash, space or
    // chunking version.
    bool rechunk = false;
    // Stored vectors may be carried over. This needs an unchanged title, because the title is part
    // of the text each chunk is embedded with.
    bool reuse = false;
};

// `row` is null when nothing is stored under the key. A row flagged deleted is treated like a
// missing one, so even an identical snapshot brings it back with a full write and new chunks,
// without reusing vectors.
UpsertDecision decide(const db::ResultRow* row, const AiRetrievalSourceSnapshot& snap,
                      const PreparedEntry& entry) {
    if (entry.content.empty()) {
        return {};
    }
    const bool live = row != nullptr && !rows::flag(*row, "deleted");
    // The source time is part of the match: a snapshot that differs only in sourceUpdatedAt still
    // gets its row written, while the check below can spare the chunks.
    if (live && trimmedOrNull(rows::optionalText(*row, "title")) == entry.title &&
        rows::text(*row, "content") == entry.content &&
        rows::text(*row, "keywords") == entry.keywords &&
        rows::optionalText(*row, "conversation_id") == snap.conversationId &&
        rows::optionalText(*row, "role") == snap.role &&
        rows::integer(*row, "source_updated_at") == rows::seconds(snap.sourceUpdatedAt)) {
        return {};
    }
    // embedded_content_hash tells which text the chunks were cut from, and finishChunkWrite() sets
    // it. If a row got new text but its chunks were never finished, the two hashes differ and the
    // entry is cut again. A NULL column compares unequal to a value, so an entry never stamped is
    // cut too.
    const bool upToDate =
        live && rows::optionalText(*row, "embedded_content_hash") == entry.hash &&
        rows::optionalText(*row, "embedded_space_id") == currentEmbeddingSpace().id &&
        rows::optionalInteger(*row, "chunking_version") == kCurrentChunkingVersion;
    return {.write = true,
            .rechunk = !upToDate,
            .reuse = live && trimmedOrNull(rows::optionalText(*row, "title")) == entry.title};
}

// Does not filter on the deleted flag, which decide() checks itself. entry_key is the conflict
// target of the upsert and so unique: the result holds one row or none.
std::vector<db::ResultRow> storedEntry(db::Session& s, const std::string& entryKey) {
    return s.select("SELECT * FROM ai_retrieval_entries WHERE entry_key = ?", {entryKey});
}

}  // namespace

// Only reads, and asks the same decide() as writeEntryRow(), so chunks can be cut before the write
// begins. The answer holds only while the stored row stays as it is; the write decides afresh.
bool entryNeedsChunks(db::Session& s, const AiRetrievalSourceSnapshot& snap,
                      const PreparedEntry& entry) {
    const auto existing = storedEntry(s, snap.entryKey);
    return decide(existing.empty() ? nullptr : &existing.front(), snap, entry).rechunk;
}

// `prepared`, when given, must come from this same snapshot, since its title, content, keywords
// and hash are what gets stored. The row, the chunks and the jobs are separate writes with no
// transaction around them here; a caller that wants all or none supplies one.
int upsertSnapshot(db::Session& s, StoreContext& ctx, const AiRetrievalSourceSnapshot& snap,
                   const PreparedEntry* prepared) {
    const PreparedEntry own = prepared != nullptr ? PreparedEntry{} : prepareEntry(snap);
    // Refers to the caller's entry or to `own` without copying, so `own` has to live until the end
    // of the method.
    const PreparedEntry& entry = prepared != nullptr ? *prepared : own;
    const EntryWrite written = writeEntryRow(s, ctx, snap, entry);
    if (written.rechunk) {
        const auto chunks = rechunkEntry(s, ctx, entry.content, entry.hash, snap.entryKey,
                                         snap.sourceFormat, written.reuseVectors, entry.title,
                                         entry.chunks ? &*entry.chunks : nullptr);
        // Only chunks left without a vector are queued: if two of three chunks had theirs carried
        // over, one job follows.
        enqueueChunkEmbeddings(s, ctx, chunks, snap.entryKey, snap.tier);
    }
    return written.written ? 1 : 0;
}

// Writes the row alone; when rechunk comes back true the caller still has to replace the chunks.
// The statement leaves the embedded_* columns out, so after an update they go on describing the
// old chunks until finishChunkWrite() runs.
EntryWrite writeEntryRow(db::Session& s, StoreContext& ctx, const AiRetrievalSourceSnapshot& snap,
                         const PreparedEntry& entry) {
    const auto existing = storedEntry(s, snap.entryKey);
    const UpsertDecision decision =
        decide(existing.empty() ? nullptr : &existing.front(), snap, entry);
    if (!decision.write) {
        return {};
    }
    const std::int64_t updatedAt = rows::seconds(snap.sourceUpdatedAt);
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
                 db::toSqlValue(entry.title), entry.content, entry.keywords, updatedAt, ctx.now,
                 ctx.now, entry.hash, std::string(storedName(snap.sourceFormat))},
                kEntries, db::UpdateKind::insert);
    return {.written = true, .rechunk = decision.rechunk, .reuseVectors = decision.reuse};
}

void deleteEntryChunks(db::Session& s, const std::string& entryKey) {
    // Foreign keys stay off on this connection: the embeddings go explicitly.
    rows::write(s,
                "DELETE FROM ai_retrieval_embeddings WHERE chunk_key IN (SELECT chunk_key FROM "
                "ai_retrieval_chunks WHERE entry_key = ?)",
                {entryKey}, kEmbeddings, db::UpdateKind::remove);
    // Has to come second: the statement above finds the vectors through these rows, and with the
    // chunks gone first it would match nothing and leave the vectors behind. Jobs of the entry are
    // not touched.
    rows::write(s, "DELETE FROM ai_retrieval_chunks WHERE entry_key = ?", {entryKey}, kChunks,
                db::UpdateKind::remove);
}

// Runs the three chunk steps in one transaction, so the old chunks give way to the new ones
// together. A given `cut` must stem from the same content; content, format and title are then not
// read. The result lists the chunks that still need an embedding.
std::vector<AiChunk> rechunkEntry(db::Session& s, StoreContext& ctx, const std::string& content,
                                  const std::string& hash, const std::string& entryKey,
                                  AiRetrievalSourceFormat format, bool reuseVectors,
                                  const std::optional<std::string>& title,
                                  const std::vector<AiChunk>* cut) {
    const std::vector<AiChunk> own =
        cut != nullptr ? std::vector<AiChunk>{} : chunkEntry(content, format, title);
    const std::vector<AiChunk>& chunks = cut != nullptr ? *cut : own;
    return s.transaction([&](db::Session& tx) {
        ChunkWrite write;
        write.entryKey = entryKey;
        write.hash = hash;
        beginChunkWrite(tx, write, reuseVectors);
        std::vector<AiChunk> pending = writeChunks(tx, ctx, write, chunks, 0, chunks.size());
        finishChunkWrite(tx, ctx, write);
        return pending;
    });
}

// Needs write.entryKey to be set, and runs once, before the first writeChunks(). Without
// reuseVectors the map stays empty and each new chunk ends up pending.
void beginChunkWrite(db::Session& s, ChunkWrite& write, bool reuseVectors) {
    const auto& space = currentEmbeddingSpace();
    if (reuseVectors) {
        // Takes only vectors that can stand for the whole chunk text: not truncated, and of the
        // current space, version and dimension. An unfinished job on the chunk, or one on the
        // whole entry with a NULL chunk_key, rules the vector out as well.
        s.selectEach(
            "SELECT c.prefix, c.chunk_text, e.dimension, e.embedding, c.token_count FROM "
            "ai_retrieval_chunks c JOIN ai_retrieval_embeddings e ON e.chunk_key = "
            "c.chunk_key WHERE c.entry_key = ? AND c.was_truncated = 0 AND "
            "e.embedding_space_id = ? AND e.embedding_version = ? AND e.dimension = ? AND "
            "NOT EXISTS (SELECT 1 FROM ai_retrieval_jobs j WHERE j.entry_key = c.entry_key "
            "AND j.status != 'complete' AND (j.chunk_key = c.chunk_key OR j.chunk_key IS "
            "NULL)) ORDER BY c.chunk_index",
            {write.entryKey, space.id, std::int64_t{space.version}, std::int64_t{space.dimension}},
            [&](const db::ResultRow& r) {
                const auto* blob = std::get_if<db::Blob>(&r["embedding"]);
                // Keyed by prefix and text rather than by index, so a paragraph that moves from
                // chunk 2 to chunk 3 keeps its vector. The key must equal what embeddingText()
                // gives for a new chunk. Where two old chunks share a text, the one with the
                // higher index wins.
                write.reusable[prefixedText(rows::text(r, "prefix"), rows::text(r, "chunk_text"))] =
                    ReusableVector{rows::integer(r, "dimension"), blob ? *blob : db::Blob{},
                                   rows::optionalInteger(r, "token_count")};
            });
    }
    // Running jobs matter only when there is a vector to carry over, so the query is skipped
    // otherwise.
    if (!write.reusable.empty()) {
        for (const auto& r :
             s.select("SELECT chunk_key FROM ai_retrieval_jobs WHERE entry_key = ? AND "
                      "status = 'running' AND chunk_key IS NOT NULL",
                      {write.entryKey})) {
            write.running.insert(rows::text(r, "chunk_key"));
        }
    }
    // Comes last because the vectors above are read from these rows. It must also precede the
    // inserts, since new chunks take the same keys again, counted by index.
    deleteEntryChunks(s, write.entryKey);
}

// Writes the half-open range from `from` to `to`, cut off at the end of the list, so a long entry
// can be spread over several calls: with 700 chunks, a call for 600 to 900 stops after chunk 699.
// `write` adds up the outcome across calls, while the returned list covers this call only.
std::vector<AiChunk> writeChunks(db::Session& tx, StoreContext& ctx, ChunkWrite& write,
                                 const std::vector<AiChunk>& chunks, std::size_t from,
                                 std::size_t to) {
    const auto& space = currentEmbeddingSpace();
    const std::string& entryKey = write.entryKey;
    std::vector<AiChunk> pending;
    for (std::size_t i = from; i < to && i < chunks.size(); ++i) {
        const AiChunk& chunk = chunks[i];
        // Built from the chunk's own index, not the loop position: index 2 of entry "n1" gives
        // "n1#2". enqueueChunkEmbeddings() builds the same key, and the two must stay alike for a
        // job to find its chunk.
        const std::string key = entryKey + "#" + std::to_string(chunk.index);
        const ReusableVector* vector = nullptr;
        // A running job under this key was started for the old chunk and may still store its
        // result, and the delete further down spares running jobs. Such a chunk is left pending,
        // so that a new job embeds its present text.
        if (!write.running.contains(key)) {
            // The vector stays in the map, so several new chunks with the same text can each take
            // it.
            if (auto it = write.reusable.find(chunk.embeddingText()); it != write.reusable.end()) {
                vector = &it->second;
            }
        }
        // The token count travels with a carried-over vector; a chunk without one gets NULL.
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
            write.anyPending = true;
            continue;
        }
        // Only keys that receive a vector here are reported as changed; a pending chunk has
        // already left the loop.
        ctx.changedChunks.push_back(key);
        rows::write(
            tx,
            "INSERT INTO ai_retrieval_embeddings (chunk_key, embedding, dimension, "
            "embedding_space_id, embedding_version, updated_at) VALUES (?, ?, ?, ?, ?, "
            "?) ON CONFLICT(chunk_key) DO UPDATE SET embedding = excluded.embedding, "
            "dimension = excluded.dimension, embedding_space_id = "
            "excluded.embedding_space_id, embedding_version = "
            "excluded.embedding_version, updated_at = excluded.updated_at",
            {key, vector->bytes, vector->dimension, space.id, std::int64_t{space.version}, ctx.now},
            kEmbeddings, db::UpdateKind::insert);
        // The vector may come from another index, so this key can still have a queued job of the
        // chunk that held it before. If the text of chunk 2 moves to chunk 3, the old job of chunk
        // 3 would later embed outdated text over the vector just stored.
        rows::write(tx,
                    "DELETE FROM ai_retrieval_jobs WHERE entry_key = ? AND chunk_key = ? AND "
                    "status IN ('pending', 'failed')",
                    {entryKey, key}, kJobs, db::UpdateKind::remove);
        ++write.reused;
    }
    return pending;
}

// Belongs after the last writeChunks(): once the hash is stamped, decide() takes the chunks as
// current and asks for no new ones.
void finishChunkWrite(db::Session& s, StoreContext& ctx, const ChunkWrite& write) {
    const auto& space = currentEmbeddingSpace();
    // indexed_at moves only when vectors were carried over and no chunk is pending. Three reused
    // and none pending sets it; three reused and one pending, or no chunks at all, keep the old
    // value.
    rows::write(
        s,
        "UPDATE ai_retrieval_entries SET embedded_content_hash = ?, embedded_space_id "
        "= ?, chunking_version = ?, updated_at = ?, indexed_at = CASE WHEN ? = 1 THEN "
        "? ELSE indexed_at END WHERE entry_key = ?",
        {write.hash, space.id, std::int64_t{kCurrentChunkingVersion}, ctx.now,
         std::int64_t{write.reused > 0 && !write.anyPending ? 1 : 0}, ctx.now, write.entryKey},
        kEntries);
}

// False when the entry is missing, deleted or holds another text by now. It looks at content_hash,
// which changes with the row, so a write spread over several transactions can notice between steps
// that a newer snapshot took over.
bool entryStillHolds(db::Session& s, const std::string& entryKey, const std::string& hash) {
    const auto current = s.select(
        "SELECT content_hash FROM ai_retrieval_entries WHERE entry_key = ? AND deleted = 0",
        {entryKey});
    return !current.empty() && rows::text(current.front(), "content_hash") == hash;
}

// With ctx.enabled off nothing is queued, and the chunks already written simply stay without a
// vector.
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

// The title is read from the entry row, so that row has to be written before its chunks are
// queued. A missing row counts as no title.
void enqueueChunkEmbedding(db::Session& s, StoreContext& ctx, const std::string& chunkKey,
                           const std::string& entryKey, const std::string& text,
                           AiRetrievalIndexTier tier) {
    const auto found =
        s.select("SELECT title FROM ai_retrieval_entries WHERE entry_key = ?", {entryKey});
    const std::optional<std::string> title =
        found.empty() ? std::nullopt : rows::optionalText(found.front(), "title");
    // ordered_json keeps the fields in the order they are set, where plain nlohmann::json would
    // sort them by name.
    nlohmann::ordered_json payload;
    // The title's head precedes the chunk text in each payload, so a new title changes what every
    // chunk is embedded from. That is why decide() allows no reuse across a title change.
    payload["text"] = documentHead(title) + text;
    payload["chunkKey"] = chunkKey;
    payload["embeddingSpaceId"] = currentEmbeddingSpace().id;
    payload["embeddingVersion"] = currentEmbeddingSpace().version;
    payload["operation"] = "upsert";
    enqueueJob(s, ctx, chunkKey, entryKey, "upsert", payload.dump(), tierPriority(tier));
}

// Refreshes the newest pending job of the same chunk, or adds one if there is none. Running and
// failed jobs do not count, so text that changes while it is being embedded gets a further job. An
// entry-wide job needs its own IS NULL query, because in SQL chunk_key = NULL matches no row.
void enqueueJob(db::Session& s, StoreContext& ctx, const std::optional<std::string>& chunkKey,
                const std::string& entryKey, const std::string& operation,
                const std::string& payload, int priority) {
    // A chunk's job is found through the chunk's index ("+" keeps the planner off the entry's,
    // which would walk every pending job of the entry for each of its chunks).
    const auto found =
        chunkKey ? s.select(
                       "SELECT id FROM ai_retrieval_jobs WHERE chunk_key = ? AND status = "
                       "'pending' AND +entry_key = ? ORDER BY id DESC LIMIT 1",
                       {*chunkKey, entryKey})
                 : s.select(
                       "SELECT id FROM ai_retrieval_jobs WHERE entry_key = ? AND status = "
                       "'pending' AND chunk_key IS NULL ORDER BY id DESC LIMIT 1",
                       {entryKey});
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

// The entry row stays, flagged deleted, and a later upsert can revive it. Chunks and vectors are
// not removed here; with embeddings enabled a delete job is queued for them.
std::int64_t markEntriesDeleted(db::Session& s, StoreContext& ctx,
                                const std::vector<std::string>& entryKeys) {
    return s.transaction([&](db::Session& tx) {
        std::int64_t count = 0;
        for (const auto& key : entryKeys) {
            const auto changed = rows::write(
                tx,
                "UPDATE ai_retrieval_entries SET deleted = 1, updated_at = ? WHERE entry_key = ?",
                {ctx.now, key}, kEntries);
            // An unknown key is neither counted nor given a job. A row already flagged deleted
            // still matches the UPDATE and counts again.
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
                // Without a chunk key the job stands for the whole entry, and a repeated delete
                // refreshes the pending one. Until it completes, beginChunkWrite() reuses none of
                // the entry's vectors.
                enqueueJob(tx, ctx, std::nullopt, key, "delete", payload.dump(), 2);
            }
        }
        return count;
    });
}

}  // namespace kestrova::retrieval::store
