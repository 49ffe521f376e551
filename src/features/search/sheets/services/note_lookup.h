// Note lookup: one read of notes by title and body text, ranked by how well the titles match.
// It answers short queries (and the empty one: the newest notes) and stands in when the hybrid
// retrieval fails. Also the read helpers the note search shares: visibility, folders, insights.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/app_database.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "db/query/session.h"

namespace kestrova::search {

struct ThoughtLookupHit {
    db::Thought thought{};
    std::optional<db::River> river{};
    std::optional<std::string> insightTitle{};
    std::int64_t score = 0;
};

struct LookupFlags {
    bool includeArchived = false;
    bool includeSensitive = false;
    bool includeSources = true;
};

Task<std::vector<ThoughtLookupHit>> lookupThoughts(db::AppDatabase& database, std::string query,
                                                   int limit,
                                                   std::set<std::int64_t> excludeThoughtIds,
                                                   LookupFlags flags);

// " AND <visibility>" (+ " AND id NOT IN (…)") over the table "thoughts"; ids are bound.
std::string thoughtSearchFilterSql(const std::set<std::int64_t>& excludeThoughtIds,
                                   const LookupFlags& flags, std::vector<db::SqlValue>& args);

// Worker side: the live folders and the live insight parents of the notes.
std::map<std::int64_t, db::River> loadRiversById(db::Session& s, const db::AppDatabase& database,
                                                 const std::vector<db::Thought>& notes);
std::map<std::int64_t, db::Thought> loadInsightParents(db::Session& s,
                                                       const db::AppDatabase& database,
                                                       const std::vector<db::Thought>& notes);

// Backslash doubled, then "%" and "_" escaped, for LIKE … ESCAPE '\'.
std::string escapeLikePattern(std::string_view text);

// Title score (1000 × title match + fuzzy; sources of insights that miss the title sink), sorted
// stably by score, cut to `limit`.
std::vector<ThoughtLookupHit> rankLookupCandidates(
    const std::vector<db::Thought>& candidates, std::string_view query, int limit,
    const std::function<std::optional<db::River>(const db::Thought&)>& riverOf,
    const std::function<std::optional<std::string>(const db::Thought&)>& insightTitleOf);

// Registers unicode_lower() on the session's connection when it is missing.
void ensureUnicodeLower(db::Session& s);

}  // namespace kestrova::search
