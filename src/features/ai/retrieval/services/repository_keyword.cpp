// The keyword reads of the hybrid search: the exact title search, the bm25 full-text search and
// the recent titled notes of the fuzzy fallback. Each carries the visibility flags and the
// sensitive folder scope in its SQL; user text reaches SQLite only as bound match strings.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/thought_visibility.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/keyword_query.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {
namespace {

// The returned condition is pasted into SQL whose values are bound by position, and neither search
// below counts a placeholder for it, so it must not bring a question mark of its own.
std::string visibleFilter(const SearchVisibility& flags) {
    return visibleThoughtSql(flags);
}

// Takes the plain body when it is not empty, else the preview, and ends in an empty string, so the
// column is never NULL. It names the alias t, which a query using it must give to the thoughts
// table.
constexpr const char* kContentSql =
    "CASE WHEN COALESCE(t.body_plaintext, '') != '' THEN t.body_plaintext "
    "ELSE COALESCE(t.preview, '') END";

// Ranked candidates are first cut to this many before the per-note visibility test; when fewer
// than the wanted number survive, the query runs again over every match, so the result is the
// same as filtering all matches.
int prefilterCount(int limit) {
    // Four times the limit with a floor of 200: a limit of 40 gives 200, a limit of 120 gives 480.
    return std::max(4 * limit, 200);
}

// These aliases are the names hitFromRow reads back, so a rename has to be made in both places. A
// query that uses the list must provide thoughts twice, as t and as parent.
std::string hitColumns() {
    return std::string(
               "t.id AS source_id, t.title AS title, t.is_insight AS is_insight, "
               "t.insight_id AS insight_id, parent.title AS insight_title, ") +
           kContentSql +
           " AS content, t.created_at AS source_created_at, t.updated_at AS source_updated_at";
}

// Title and score come from the caller, because the title has to be settled before it can be
// scored. The score goes into both score fields; keywordScore is the one that the sorts and the
// merge in this part of the search compare.
AiRetrievalHit hitFromRow(const db::ResultRow& row, std::string title, double score,
                          std::string_view query) {
    AiRetrievalHit hit;
    const std::string id = rows::text(row, "source_id");
    // Note 42 becomes "thought:42", the same form the index entries use. keywordSearch relies on
    // it to recognise a note found by both searches.
    hit.entryKey = "thought:" + id;
    hit.sourceType = AiRetrievalSourceType::thought;
    hit.sourceEntityId = id;
    hit.title = std::move(title);
    hit.content = std::string(text::trim(rows::text(row, "content")));
    // The snippet is left to the search service, which builds it only for the hits it keeps.
    (void)query;
    hit.score = score;
    hit.keywordScore = score;
    hit.sourceCreatedAt = rows::optionalUtc(row, "source_created_at");
    hit.sourceUpdatedAt = rows::utc(row, "source_updated_at");
    hit.sourceLink = thoughtSourceLink(id);
    hit.isInsight = rows::flag(row, "is_insight");
    hit.insightId = rows::optionalInteger(row, "insight_id");
    hit.insightTitle = nonEmptyOrNull(rows::optionalText(row, "insight_title"));
    return hit;
}

// SQL proposes notes whose indexed text matches, shortest titles first, and titleMatchScore then
// decides which of them count and in what order. The result holds at most limit hits.
std::vector<AiRetrievalHit> titleSearch(db::Session& s, const SearchVisibility& flags, int limit,
                                        const std::string& query) {
    const std::string match = ftsTitleMatchQuery(query);
    // A limit below 1 has to stop here: fetch would raise it to 120, and a negative value cast to
    // size_t would switch off the final cut.
    if (match.empty() || limit < 1) {
        return {};
    }
    // The inner query orders and cuts on the match alone; the outer one joins the full row and
    // applies the visibility test. The order is stated twice because a join does not promise to
    // keep the order of its subquery. Values are bound as match, inner cut, outer limit.
    const std::string sql =
        "SELECT " + hitColumns() +
        " FROM (SELECT t.id AS cid, length(t.title) AS title_length, t.updated_at AS changed FROM "
        "thoughts_fts JOIN thoughts t ON t.id = thoughts_fts.rowid WHERE thoughts_fts MATCH ? "
        "ORDER BY title_length, changed DESC, cid DESC LIMIT ?) c JOIN thoughts t ON t.id = c.cid "
        "LEFT JOIN thoughts parent ON parent.id = t.insight_id WHERE " +
        visibleFilter(flags) + " ORDER BY c.title_length, c.changed DESC, c.cid DESC LIMIT ?";
    // At least 120 rows are fetched even for a small limit, since scoring below drops some rows
    // and reorders the rest. A limit of 20 fetches up to 120 rows from an inner cut of 480.
    const std::int64_t fetch = std::max(limit, 120);
    auto found =
        s.select(sql, {match, std::int64_t{prefilterCount(static_cast<int>(fetch))}, fetch});
    if (static_cast<std::int64_t>(found.size()) < fetch) {
        // SQLite reads LIMIT -1 as no limit. The second run also happens when there simply are few
        // matches: 30 visible matches give the same 30 rows again.
        found = s.select(sql, {match, std::int64_t{-1}, fetch});
    }
    std::vector<AiRetrievalHit> hits;
    for (const auto& row : found) {
        std::string title = rows::text(row, "title");
        const double score = titleMatchScore(query, title);
        // The full-text match is only a proposal; a title that scores exactly zero against the
        // query is no title hit.
        if (score == 0.0) {
            continue;
        }
        hits.push_back(hitFromRow(row, std::move(title), score, query));
    }
    // Being stable, the sort leaves equal scores in the SQL order: shorter title, then later
    // change, then higher id.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.keywordScore.value_or(0) > b.keywordScore.value_or(0);
    });
    if (hits.size() > static_cast<std::size_t>(limit)) {
        hits.resize(static_cast<std::size_t>(limit));
    }
    return hits;
}

// Full-text search whose score mixes the bm25 rank, scaled against the best row of this result,
// with how well query and title cover each other. Scores are therefore relative to one result set.
std::vector<AiRetrievalHit> ftsSearch(db::Session& s, const SearchVisibility& flags, int limit,
                                      const std::string& query, bool relaxToOr) {
    const std::string match = ftsMatchQuery(query, relaxToOr);
    if (match.empty()) {
        return {};
    }
    // The bm25 weights apply to the columns of thoughts_fts from left to right, so reordering
    // those columns changes the ranking. FTS5 gives better matches lower values, hence the
    // ascending order. A flag bound as 1 makes its OR true and turns that restriction off. Binding
    // order: match, archived flag, sensitive flag, limit.
    const std::string sql = "SELECT " + hitColumns() +
                            ", bm25(thoughts_fts, 10.0, 1.0, 2.0) AS raw_rank"
                            " FROM thoughts_fts JOIN thoughts t ON t.id = thoughts_fts.rowid "
                            "LEFT JOIN thoughts parent ON parent.id = t.insight_id "
                            "WHERE thoughts_fts MATCH ? AND " +
                            visibleFilter(flags) +
                            " AND t.deleted = 0 AND (? = 1 OR t.archived = 0)"
                            " AND (? = 1 OR (t.is_sensitive = 0 AND " +
                            db::nonSensitiveRiverSql("t.river_id") + ")) ORDER BY raw_rank LIMIT ?";
    const auto found =
        s.select(sql, {match, std::int64_t{flags.includeArchived ? 1 : 0},
                       std::int64_t{flags.includeSensitive ? 1 : 0}, std::int64_t{limit}});
    std::vector<double> relevance;
    double best = 0.0;
    for (const auto& row : found) {
        double r = 0.0;
        const db::SqlValue& raw = row["raw_rank"];
        // The sign is flipped so that larger means better: -8.0 becomes 8.0. Zero, positive and
        // non-finite ranks count as 0. SQLite may hand the value over as a real or an integer, so
        // both are read.
        if (const auto* d = std::get_if<double>(&raw)) {
            r = std::isfinite(*d) && -*d > 0.0 ? -*d : 0.0;
        } else if (const auto* i = std::get_if<std::int64_t>(&raw)) {
            r = -*i > 0 ? static_cast<double>(-*i) : 0.0;
        }
        relevance.push_back(r);
        best = std::max(best, r);
    }
    std::vector<AiRetrievalHit> hits;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // With a best of 8.0, a row at 2.0 gets 0.25. When no row has a usable rank, best stays 0
        // and the test avoids dividing by it.
        const double normalised = best > 0.0 ? std::clamp(relevance[i] / best, 0.0, 1.0) : 0.0;
        std::string title(text::trim(rows::text(found[i], "title")));
        if (title.empty()) {
            title = "Thought";
        }
        // The weights add up to 1. Normalised 0.25, query coverage 1.0 and title coverage 0.5 give
        // 0.15 + 0.25 + 0.075 = 0.475. This must be computed before the title is moved into the
        // hit.
        const double score = 0.6 * normalised + 0.25 * queryTokenCoverage(query, title) +
                             0.15 * titleTokenCoverage(query, title);
        hits.push_back(hitFromRow(found[i], std::move(title), score, query));
    }
    // SQL ordered by bm25 alone, so the mixed score needs its own sort; equal scores put the more
    // recently updated note first.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        if (a.keywordScore.value_or(0) != b.keywordScore.value_or(0)) {
            return a.keywordScore.value_or(0) > b.keywordScore.value_or(0);
        }
        return a.sourceUpdatedAt.epochMicros > b.sourceUpdatedAt.epochMicros;
    });
    return hits;
}

}  // namespace

// Runs both searches in one database call, merges their hits by entry key, then orders them with
// an extra boost for title matches. The boost affects only the order; the scores stored in the
// hits stay as they were.
Task<std::vector<AiRetrievalHit>> AiRetrievalIndexRepository::keywordSearch(SearchVisibility flags,
                                                                            std::string query,
                                                                            int limit,
                                                                            bool relaxToOr) {
    auto pending = db_.run([flags, query, limit, relaxToOr](db::Session& s) {
        // The full-text query runs first while its index pages are warm; the title hits still
        // come first in the list.
        auto fts = ftsSearch(s, flags, limit, query, relaxToOr);
        std::vector<AiRetrievalHit> all;
        // A relaxed query skips the title search, so its hits come from the full-text search
        // alone.
        if (!relaxToOr) {
            all = titleSearch(s, flags, limit, query);
        }
        all.insert(all.end(), std::make_move_iterator(fts.begin()),
                   std::make_move_iterator(fts.end()));
        return all;
    });
    std::vector<AiRetrievalHit> all = co_await std::move(pending);
    std::vector<AiRetrievalHit> kept;
    std::unordered_map<std::string, std::size_t> index;
    for (auto& hit : all) {
        // Maps an entry key to its place in kept. The size is read before the push, so it is the
        // position the new hit is about to take.
        auto [it, inserted] = index.try_emplace(hit.entryKey, kept.size());
        if (inserted) {
            kept.push_back(std::move(hit));
        } else if (hit.keywordScore.value_or(0) > kept[it->second].keywordScore.value_or(0)) {
            // The better hit replaces the whole earlier one but keeps its place. On equal scores
            // the earlier hit stays, which is the title hit when both searches found the note.
            kept[it->second] = std::move(hit);
        }
    }
    auto sortKey = [&query](const AiRetrievalHit& hit) {
        const double match = hit.sourceType == AiRetrievalSourceType::thought
                                 ? titleMatchScore(query, hit.title)
                                 : 0.0;
        // A note scoring 0.5 with a title match of 1.0 gets 6.5 and passes a note scoring 0.9
        // without one. The match is computed again here because a kept hit may come from the
        // full-text search.
        double key = hit.keywordScore.value_or(0) + 6.0 * match;
        if (hit.insightId && match == 0.0) {
            // A note belonging to an insight is held back slightly unless its own title matches:
            // 0.9 becomes 0.828.
            key *= 0.92;
        }
        return key;
    };
    // Keys are computed once per hit and sorted with their index, so the title is not scored again
    // in every comparison. Only the key is compared; ties keep the merge order.
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        order.emplace_back(sortKey(kept[i]), i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<AiRetrievalHit> out;
    out.reserve(kept.size());
    for (const auto& [key, i] : order) {
        // Each index occurs once in order, so no hit is moved from twice.
        out.push_back(std::move(kept[i]));
    }
    co_return out;
}

// Lists the most recently updated notes that have a title, as snapshots with shortened content.
// Keywords, tier and source format are not filled in.
Task<std::vector<AiRetrievalSourceSnapshot>> AiRetrievalIndexRepository::titledThoughtSnapshots(
    SearchVisibility flags, int limit) {
    // Without this check a negative limit would reach SQLite, which takes it as no limit.
    if (limit < 1) {
        co_return std::vector<AiRetrievalSourceSnapshot>{};
    }
    // For text, substr counts characters, not bytes, so the cut at 1200 never splits a multi-byte
    // character.
    std::string sql =
        "SELECT 'thought:' || t.id AS entry_key, 'thought' AS source_type, "
        "CAST(t.id AS TEXT) AS source_entity_id, t.title AS title, t.is_insight AS is_insight, "
        "t.insight_id AS insight_id, parent.title AS insight_title, substr(" +
        std::string(kContentSql) +
        ", 1, 1200) AS content, t.created_at AS source_created_at, "
        "t.updated_at AS source_updated_at FROM thoughts t "
        "LEFT JOIN thoughts parent ON parent.id = t.insight_id "
        "WHERE t.deleted = 0 AND " +
        visibleFilter(flags) + " AND TRIM(COALESCE(t.title, '')) != ''";
    // These conditions are appended as text and start with AND, so they must stay after the WHERE
    // clause and before the ORDER BY. The only bound value is the final limit.
    if (!flags.includeArchived) {
        sql += " AND t.archived = 0";
    }
    if (!flags.includeSensitive) {
        sql += " AND t.is_sensitive = 0 AND " + db::nonSensitiveRiverSql("t.river_id");
    }
    sql += " ORDER BY t.updated_at DESC LIMIT ?";
    auto pending = db_.customSelect(sql, {std::int64_t{limit}});
    const auto found = co_await std::move(pending);
    std::vector<AiRetrievalSourceSnapshot> out;
    for (const auto& row : found) {
        AiRetrievalSourceSnapshot snap;
        snap.entryKey = rows::text(row, "entry_key");
        snap.sourceType = sourceTypeFromStored(rows::text(row, "source_type"));
        snap.sourceEntityId = rows::text(row, "source_entity_id");
        snap.title = rows::optionalText(row, "title");
        snap.content = rows::text(row, "content");
        snap.isInsight = rows::flag(row, "is_insight");
        snap.insightId = rows::optionalInteger(row, "insight_id");
        snap.insightTitle = nonEmptyOrNull(rows::optionalText(row, "insight_title"));
        snap.sourceCreatedAt = rows::optionalUtc(row, "source_created_at");
        snap.sourceUpdatedAt = rows::utc(row, "source_updated_at");
        snap.sourceLink = thoughtSourceLink(snap.sourceEntityId);
        out.push_back(std::move(snap));
    }
    co_return out;
}

}  // namespace kestrova::retrieval
