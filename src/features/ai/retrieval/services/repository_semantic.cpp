// The semantic reads: candidate chunks of the current space (vectors cached by chunk key and
// stamp, reloaded in batches only when new or rewritten) and the hits of the best entries.
#include <unordered_map>
#include <unordered_set>

#include "core/text/whitespace.h"
#include "db/tables/thought_visibility.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {
namespace {

// A candidate without its vector, so that listing candidates carries no blobs. The stamp is the
// embedding's update time as text and is compared only for equality with the cached one.
struct CandidateRow {
    std::string entryKey;
    std::string chunkKey;
    std::string stamp;
};

// Carries a decoded vector from the database worker back to the coroutine, which alone writes it
// into the cache.
struct LoadedVector {
    std::string chunkKey;
    std::string stamp;
    std::vector<float> vector;
};

// Only the newest entries (the last parameter, -1 for all) are joined to their chunks and
// vectors (the CROSS JOINs fix the loop order), so a search reads the pages of the newest
// candidates instead of every stored vector. When that yields fewer rows than wanted, the
// caller asks again over all entries, so the result is the same as without the cut.
std::string candidateSql(const SearchVisibility& flags) {
    // The ten placeholders are, in order: entry cut, space id, version, dimension, chat flag,
    // conversation id twice, archived flag, sensitive flag, row limit. A vector takes four bytes
    // per dimension, so 384 dimensions need 1536 bytes; other lengths are left out. Thought
    // entries need a live, visible note, while chat entries skip those tests because t is NULL for
    // them.
    return "SELECT e.entry_key AS entry_key, c.chunk_key AS chunk_key, "
           "CAST(emb.updated_at AS TEXT) AS stamp FROM (SELECT entry_key, source_type, "
           "source_entity_id, conversation_id, source_updated_at FROM ai_retrieval_entries "
           "WHERE deleted = 0 ORDER BY source_updated_at DESC LIMIT ?) e "
           "CROSS JOIN ai_retrieval_chunks c ON c.entry_key = e.entry_key "
           "CROSS JOIN ai_retrieval_embeddings emb ON emb.chunk_key = c.chunk_key "
           "LEFT JOIN thoughts t ON e.source_type = 'thought' "
           "AND t.id = CAST(e.source_entity_id AS INTEGER) "
           "WHERE emb.embedding_space_id = ? AND emb.embedding_version = ? "
           "AND emb.dimension = ? AND length(emb.embedding) = emb.dimension * 4 "
           "AND (? = 1 OR e.source_type != 'ai_chat_message') "
           "AND (? = '' OR e.conversation_id IS NULL OR e.conversation_id != ?) "
           "AND (e.source_type != 'thought' OR (t.id IS NOT NULL AND " +
           visibleThoughtSql(flags) +
           " AND t.deleted = 0 AND (? = 1 OR t.archived = 0) AND (? = 1 OR (t.is_sensitive = 0 "
           "AND " +
           db::nonSensitiveRiverSql("t.river_id") +
           ")))) ORDER BY e.source_updated_at DESC LIMIT ?";
}

}  // namespace

// Lists candidate keys with stamps, loads the vectors the cache lacks, then packs all of them into
// one flat array. vectorCache_ and changedChunks_ are used only in the coroutine itself; the
// lambdas sent to the database worker do not capture this.
Task<AiSemanticCandidates> AiRetrievalIndexRepository::semanticCandidates(SearchVisibility flags) {
    const AiEmbeddingSpace& space = currentEmbeddingSpace();
    const auto dimension = static_cast<std::size_t>(space.dimension);
    const auto rowLimit = static_cast<std::int64_t>(kSemanticCandidateRows);
    auto pending = db_.run([sql = candidateSql(flags), flags, rowLimit](db::Session& s) {
        const auto& space = currentEmbeddingSpace();
        auto run = [&](std::int64_t entries) {
            // The fixed 0 is the chat flag: it makes its first test false, so chat messages are
            // left out of these candidates.
            return s.select(sql, {entries, space.id, std::int64_t{space.version},
                                  std::int64_t{space.dimension}, std::int64_t{0}, std::string(),
                                  std::string(), std::int64_t{flags.includeArchived ? 1 : 0},
                                  std::int64_t{flags.includeSensitive ? 1 : 0}, rowLimit});
        };
        // The same number serves as entry cut and row limit. An index holding fewer matching rows
        // than that goes through the second run on each search.
        auto rows = run(rowLimit);
        if (static_cast<std::int64_t>(rows.size()) < rowLimit) {
            rows = run(-1);
        }
        return rows;
    });
    const auto found = co_await std::move(pending);
    if (found.empty()) {
        co_return AiSemanticCandidates{};
    }
    std::vector<CandidateRow> candidates;
    candidates.reserve(found.size());
    for (const auto& row : found) {
        candidates.push_back(
            {rows::text(row, "entry_key"), rows::text(row, "chunk_key"), rows::text(row, "stamp")});
    }
    // Keeps the cache in proportion to the candidates: with 300 of them it is emptied once it
    // holds more than 1600 vectors. This has to come before the search for missing vectors, or the
    // emptied ones would not be loaded again.
    if (vectorCache_.size() > 2 * candidates.size() + 1000) {
        vectorCache_.clear();
    }
    std::vector<std::string> missing;
    for (const auto& c : candidates) {
        const auto it = vectorCache_.find(c.chunkKey);
        // A chunk marked as changed is reloaded even if its stamp looks the same. The end test
        // must stay ahead of the stamp test, which dereferences the iterator.
        if (changedChunks_.contains(c.chunkKey) || it == vectorCache_.end() ||
            it->second.stamp != c.stamp) {
            missing.push_back(c.chunkKey);
        }
    }
    // Batches keep the number of bound values small, at most 503 with the three for the space. For
    // 1200 missing chunks the batches are 500, 500 and 200.
    for (std::size_t from = 0; from < missing.size(); from += 500) {
        const std::size_t to = std::min(missing.size(), from + 500);
        // The space values come first because their placeholders precede the key list in the
        // statement below.
        std::vector<db::SqlValue> args{space.id, std::int64_t{space.version},
                                       std::int64_t{space.dimension}};
        for (std::size_t i = from; i < to; ++i) {
            args.emplace_back(missing[i]);
        }
        const std::string sql =
            "SELECT chunk_key, embedding, CAST(updated_at AS TEXT) AS stamp FROM "
            "ai_retrieval_embeddings WHERE embedding_space_id = ? AND embedding_version = ? AND "
            "dimension = ? AND chunk_key IN (" +
            rows::placeholders(to - from) + ")";
        // Decoding happens on the database worker; only finished vectors come back.
        auto load = db_.run([sql, args = std::move(args), dimension](db::Session& s) {
            std::vector<LoadedVector> loaded;
            s.selectEach(sql, args, [&](const db::ResultRow& row) {
                const auto* blob = std::get_if<db::Blob>(&row["embedding"]);
                // The copy into the flat array relies on each vector filling exactly one slot, so
                // a blob of another size is skipped. The return leaves only this row's callback.
                if (blob == nullptr || blob->size() != dimension * 4) {
                    return;
                }
                loaded.push_back(
                    {rows::text(row, "chunk_key"), rows::text(row, "stamp"), decodeVector(*blob)});
            });
            return loaded;
        });
        auto loaded = co_await std::move(load);
        for (auto& v : loaded) {
            // The mark is cleared only for a vector that arrived. A marked chunk without a usable
            // row stays marked and is requested again by the next search.
            changedChunks_.erase(v.chunkKey);
            // The stamp stored is the one read together with the vector, not the candidate's. If
            // the embedding was rewritten between the two reads, vector and stamp still belong
            // together.
            vectorCache_[v.chunkKey] = CachedVector{std::move(v.stamp), std::move(v.vector)};
        }
    }
    AiSemanticCandidates out;
    out.dimension = space.dimension;
    // Sized for every candidate first and cut to the number placed after the loop, so the array is
    // not regrown while copying.
    out.vectors.resize(candidates.size() * dimension);
    std::size_t placed = 0;
    for (const auto& c : candidates) {
        const auto it = vectorCache_.find(c.chunkKey);
        // A candidate whose vector did not load is passed over without leaving a gap: if the
        // second of three is absent, the third is written at offset 1 * dimension.
        if (it == vectorCache_.end()) {
            continue;
        }
        std::copy(it->second.vector.begin(), it->second.vector.end(),
                  out.vectors.begin() + static_cast<std::ptrdiff_t>(placed * dimension));
        // Position i in entryKeys, in chunkKeys and in the vector slots describes the same chunk,
        // so all three must advance together.
        out.entryKeys.push_back(c.entryKey);
        out.chunkKeys.push_back(c.chunkKey);
        ++placed;
    }
    out.vectors.resize(placed * dimension);
    co_return out;
}

// Turns scored entries into full hits: one database call reads entries, chunks, notes and parent
// titles, and the rest joins them in memory. An entry deleted since it was scored is not found and
// yields no hit, so there can be fewer hits than scores.
Task<std::vector<AiRetrievalHit>> AiRetrievalIndexRepository::semanticHits(
    std::vector<AiSemanticEntryScore> scores, std::string query) {
    if (scores.empty()) {
        co_return std::vector<AiRetrievalHit>{};
    }
    // The scores are copied into the lambda because the originals are needed again after the wait.
    auto pending = db_.run([scores](db::Session& s) {
        struct Result {
            std::vector<db::ResultRow> entries, chunks, notes, parents;
        } r;
        std::vector<db::SqlValue> keys;
        std::vector<db::SqlValue> chunkKeys;
        for (const auto& e : scores) {
            keys.emplace_back(e.entryKey);
            // An entry without a best chunk adds no chunk key; its hit later falls back to the
            // whole content.
            if (!e.chunkKey.empty()) {
                chunkKeys.emplace_back(e.chunkKey);
            }
        }
        r.entries = s.select(
            "SELECT * FROM ai_retrieval_entries WHERE deleted = 0 AND "
            "entry_key IN (" +
                rows::placeholders(keys.size()) + ")",
            keys);
        if (!chunkKeys.empty()) {
            r.chunks = s.select(
                "SELECT chunk_key, entry_key, chunk_text FROM ai_retrieval_chunks "
                "WHERE chunk_key IN (" +
                    rows::placeholders(chunkKeys.size()) + ")",
                chunkKeys);
        }
        std::vector<db::SqlValue> noteIds;
        // The insight flag, insight id and parent title are taken from the thoughts table, so they
        // show its present state. Each query depends on ids from the one before it, which fixes
        // their order.
        for (const auto& e : r.entries) {
            if (rows::text(e, "source_type") == "thought") {
                noteIds.emplace_back(rows::integer(e, "source_entity_id"));
            }
        }
        if (!noteIds.empty()) {
            r.notes =
                s.select("SELECT id, title, is_insight, insight_id FROM thoughts WHERE id IN (" +
                             rows::placeholders(noteIds.size()) + ")",
                         noteIds);
        }
        std::vector<db::SqlValue> parentIds;
        for (const auto& n : r.notes) {
            if (auto id = rows::optionalInteger(n, "insight_id")) {
                // Two notes of one insight add the same id twice; an IN list still returns that
                // row once.
                parentIds.emplace_back(*id);
            }
        }
        if (!parentIds.empty()) {
            r.parents = s.select("SELECT id, title FROM thoughts WHERE id IN (" +
                                     rows::placeholders(parentIds.size()) + ")",
                                 parentIds);
        }
        return r;
    });
    const auto r = co_await std::move(pending);
    // These maps hold pointers into scores and r, so neither may be changed or moved from until
    // the hits are built. If a key occurs twice, emplace keeps the first.
    std::unordered_map<std::string, const AiSemanticEntryScore*> scoreByKey;
    for (const auto& e : scores) {
        scoreByKey.emplace(e.entryKey, &e);
    }
    std::unordered_map<std::string, const db::ResultRow*> chunkByKey;
    for (const auto& c : r.chunks) {
        chunkByKey.emplace(rows::text(c, "chunk_key"), &c);
    }
    std::unordered_map<std::int64_t, const db::ResultRow*> noteById;
    for (const auto& n : r.notes) {
        noteById.emplace(rows::integer(n, "id"), &n);
    }
    std::unordered_map<std::int64_t, std::string> parentTitle;
    for (const auto& p : r.parents) {
        parentTitle.emplace(rows::integer(p, "id"), rows::text(p, "title"));
    }
    std::vector<AiRetrievalHit> hits;
    for (const auto& e : r.entries) {
        const std::string key = rows::text(e, "entry_key");
        const auto score = scoreByKey.find(key);
        if (score == scoreByKey.end()) {
            continue;
        }
        AiRetrievalHit hit;
        hit.entryKey = key;
        hit.sourceType = sourceTypeFromStored(rows::text(e, "source_type"));
        hit.sourceEntityId = rows::text(e, "source_entity_id");
        hit.conversationId = rows::optionalText(e, "conversation_id");
        hit.role = rows::optionalText(e, "role");
        hit.title = std::string(text::trim(rows::text(e, "title")));
        if (hit.title.empty()) {
            hit.title = "Thought";
        }
        hit.content = std::string(text::trim(rows::text(e, "content")));
        // The chunk is used as the passage only if its row still belongs to this entry; otherwise
        // the hit has no passage and the snippet comes from the content.
        if (const auto chunk = chunkByKey.find(score->second->chunkKey);
            chunk != chunkByKey.end() && rows::text(*chunk->second, "entry_key") == key) {
            hit.passage = AiRetrievalPassage{rows::text(*chunk->second, "chunk_text")};
        }
        const std::string& source = hit.passage ? hit.passage->text : hit.content;
        // Blank text gives an empty snippet without calling the builder.
        hit.snippet =
            text::trim(source).empty() ? std::string() : buildSearchSnippet(source, query);
        hit.sourceCreatedAt = rows::optionalUtc(e, "created_at");
        hit.sourceUpdatedAt = rows::utc(e, "source_updated_at");
        hit.score = score->second->score;
        hit.semanticScore = score->second->score;
        if (hit.sourceType == AiRetrievalSourceType::thought) {
            hit.sourceLink = thoughtSourceLink(hit.sourceEntityId);
            // If the note row is gone, the insight fields keep their defaults. If only the parent
            // is gone, insightId is set but insightTitle stays empty.
            if (const auto note = noteById.find(rows::integer(e, "source_entity_id"));
                note != noteById.end()) {
                hit.isInsight = rows::flag(*note->second, "is_insight");
                hit.insightId = rows::optionalInteger(*note->second, "insight_id");
                if (hit.insightId) {
                    if (const auto p = parentTitle.find(*hit.insightId); p != parentTitle.end()) {
                        hit.insightTitle = nonEmptyOrNull(p->second);
                    }
                }
            }
        }
        hits.push_back(std::move(hit));
    }
    // The IN query returns rows in no promised order, so the ranking by score is restored here.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.semanticScore.value_or(0) > b.semanticScore.value_or(0);
    });
    co_return hits;
}

}  // namespace kestrova::retrieval
