/*
 * Looks notes up in two stages: SQL picks a bounded set of candidate rows, then memory-side
 * scoring orders them and cuts them to the caller's limit. lookupThoughts does both inside one
 * database callback, building the SQL text and its bound values side by side, so values have to be
 * appended in the order their question marks appear. The folders and insight parents of the rows
 * are then loaded in one query each and handed to the ranking through two small lookup functions.
 * The SQL calls unicode_lower, so that function has to exist on the connection before the
 * statement runs.
 */
#include "features/search/sheets/services/note_lookup.h"

#include <algorithm>
#include <cmath>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/unicode_lower_function.h"
#include "core/text/whitespace.h"
#include "db/tables/thought_visibility.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::search {
namespace {

// Cap on the rows read before ranking. The SQL order decides which notes get scored at all, and a
// larger `limit` still yields at most this many hits.
constexpr int kCandidateRows = 120;

// Question marks for an IN list: 3 gives "?, ?, ?". Zero gives an empty string, so callers leave
// the query or clause out when they have no ids.
std::string placeholders(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += i == 0 ? "?" : ", ?";
    }
    return out;
}

}  // namespace

void ensureUnicodeLower(db::Session& s) {
    // Calling the function is the probe: the statement throws while the name is unknown, and
    // registration happens only then.
    try {
        s.select("SELECT unicode_lower('')");
    } catch (...) {
        registerUnicodeLowerFunction(s.handle());
    }
}

// For example "50%_a" becomes "50\%\_a", so the signs match themselves. Every statement using the
// result needs ESCAPE '\'.
std::string escapeLikePattern(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Only the excluded ids are bound, in ascending order. The fragment has to be added to the SQL
// before any later text that binds values of its own.
std::string thoughtSearchFilterSql(const std::set<std::int64_t>& excludeThoughtIds,
                                   const LookupFlags& flags, std::vector<db::SqlValue>& args) {
    std::string sql =
        " AND " + db::visibleThoughtsSqlFilter(flags.includeSensitive,
                                               {.includeArchived = flags.includeArchived,
                                                .includeSources = flags.includeSources,
                                                .thoughtAlias = "thoughts"});
    if (!excludeThoughtIds.empty()) {
        sql += " AND thoughts.id NOT IN (" + placeholders(excludeThoughtIds.size()) + ")";
        for (const std::int64_t id : excludeThoughtIds) {
            args.emplace_back(id);
        }
    }
    return sql;
}

std::map<std::int64_t, db::River> loadRiversById(db::Session& s, const db::AppDatabase& database,
                                                 const std::vector<db::Thought>& notes) {
    // A set, so notes sharing a folder cost one placeholder. A deleted folder is simply absent
    // from the result.
    std::set<std::int64_t> ids;
    for (const auto& note : notes) {
        if (note.riverId) {
            ids.insert(*note.riverId);
        }
    }
    std::map<std::int64_t, db::River> out;
    if (ids.empty()) {
        return out;
    }
    const std::vector<db::SqlValue> args(ids.begin(), ids.end());
    for (const auto& row : s.select(
             "SELECT * FROM rivers WHERE id IN (" + placeholders(ids.size()) + ") AND deleted = 0",
             args)) {
        db::River river = database.rivers().map(row);
        out.emplace(river.id, std::move(river));
    }
    return out;
}

std::map<std::int64_t, db::Thought> loadInsightParents(db::Session& s,
                                                       const db::AppDatabase& database,
                                                       const std::vector<db::Thought>& notes) {
    // Sources of the same insight share one entry here, and a deleted parent is absent from the
    // result.
    std::set<std::int64_t> ids;
    for (const auto& note : notes) {
        if (note.insightId) {
            ids.insert(*note.insightId);
        }
    }
    std::map<std::int64_t, db::Thought> out;
    if (ids.empty()) {
        return out;
    }
    const std::vector<db::SqlValue> args(ids.begin(), ids.end());
    for (const auto& row : s.select("SELECT * FROM thoughts WHERE id IN (" +
                                        placeholders(ids.size()) + ") AND deleted = 0",
                                    args)) {
        db::Thought note = database.thoughts().map(row);
        out.emplace(note.id, std::move(note));
    }
    return out;
}

std::vector<ThoughtLookupHit> rankLookupCandidates(
    const std::vector<db::Thought>& candidates, std::string_view query, int limit,
    const std::function<std::optional<db::River>(const db::Thought&)>& riverOf,
    const std::function<std::optional<std::string>(const db::Thought&)>& insightTitleOf) {
    std::vector<ThoughtLookupHit> hits;
    for (const db::Thought& note : candidates) {
        // An untitled note is scored against an empty title instead of being dropped, since it may
        // have matched by its body.
        const std::string title(note.title ? text::trim(*note.title) : std::string_view());
        const double t = retrieval::titleMatchScore(query, title);
        const double f = fuzzyMatchScore(query, title).value_or(0);
        // A source of an insight whose title misses the query ranks below an equally fuzzy plain
        // note. With a fuzzy score of 50 it gets 50 × 0.92 = 46, minus 1 = 45. With 0 it gets -1,
        // so the subtraction still separates it where the factor cannot.
        const bool sinks = note.insightId.has_value() && t == 0;
        const double raw = (f + 1000 * t) * (sinks ? 0.92 : 1.0);
        const auto score = static_cast<std::int64_t>(std::round(raw)) - (sinks ? 1 : 0);
        hits.push_back({note, riverOf(note), insightTitleOf(note), score});
    }
    // Equal scores keep the order of the candidates, which for lookupThoughts is the ORDER BY of
    // its query.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    // A negative limit counts as 0; cast directly to size_t it would become a huge number and cut
    // nothing.
    if (hits.size() > static_cast<std::size_t>(std::max(limit, 0))) {
        hits.resize(static_cast<std::size_t>(std::max(limit, 0)));
    }
    return hits;
}

Task<std::vector<ThoughtLookupHit>> lookupThoughts(db::AppDatabase& database, std::string query,
                                                   int limit,
                                                   std::set<std::int64_t> excludeThoughtIds,
                                                   LookupFlags flags) {
    std::string trimmed(text::trim(query));
    if (limit <= 0) {
        co_return std::vector<ThoughtLookupHit>{};
    }
    // Held in a named task: a lambda temporary inside a co_await expression is not safe here.
    auto reading =
        database.run([&database, trimmed, limit, excludeThoughtIds, flags](db::Session& s) {
            ensureUnicodeLower(s);
            const auto keywords = searchKeywords(trimmed);
            std::vector<db::SqlValue> args;
            // The leading condition lets each later part start with " AND".
            std::string sql = "SELECT * FROM thoughts WHERE thoughts.deleted = 0" +
                              thoughtSearchFilterSql(excludeThoughtIds, flags, args);
            // Unicode-aware lower-casing on both sides, so "Øst" is found as "øst".
            const std::string pattern = "%" + escapeLikePattern(text::toLower(trimmed)) + "%";
            // A note matches when its title holds every keyword, in any order, or its body holds
            // the whole trimmed text in one run. With keywords "red" and "boat", the title "Boat,
            // red" matches, but a body needs "red boat". Without keywords the title is tested
            // against the whole text too.
            if (!trimmed.empty()) {
                std::string title;
                if (keywords.empty()) {
                    title = "unicode_lower(thoughts.title) LIKE ? ESCAPE '\\'";
                    args.emplace_back(pattern);
                } else {
                    for (const std::string& keyword : keywords) {
                        title += (title.empty() ? "" : " AND ") +
                                 std::string("unicode_lower(thoughts.title) LIKE ? ESCAPE '\\'");
                        args.emplace_back("%" + escapeLikePattern(keyword) + "%");
                    }
                }
                sql += " AND ((" + title +
                       ") OR unicode_lower(thoughts.body_plaintext) LIKE ? ESCAPE '\\')";
                // Bound after the title patterns, because the body condition follows them in the
                // SQL.
                args.emplace_back(pattern);
            }
            sql += " ORDER BY ";
            // Titles starting with the first keyword come first, then other titled notes, then
            // untitled ones, so the best title matches survive the row cap. The pattern has no
            // leading "%", and its value is bound last because ORDER BY follows WHERE.
            if (!keywords.empty()) {
                sql +=
                    "(thoughts.title IS NOT NULL AND unicode_lower(thoughts.title) LIKE ? ESCAPE "
                    "'\\') DESC, (thoughts.title IS NULL) ASC, ";
                args.emplace_back(escapeLikePattern(keywords.front()) + "%");
            }
            // The id settles equal update times, which keeps the cut at the row cap repeatable.
            sql += "thoughts.archived ASC, thoughts.updated_at DESC, thoughts.id DESC LIMIT " +
                   std::to_string(kCandidateRows);
            std::vector<db::Thought> rows;
            for (const auto& row : s.select(sql, args)) {
                rows.push_back(database.thoughts().map(row));
            }
            if (rows.empty()) {
                return std::vector<ThoughtLookupHit>{};
            }
            const auto rivers = loadRiversById(s, database, rows);
            const auto parents = loadInsightParents(s, database, rows);
            return rankLookupCandidates(
                rows, trimmed, limit,
                [&rivers](const db::Thought& n) -> std::optional<db::River> {
                    const auto it = n.riverId ? rivers.find(*n.riverId) : rivers.end();
                    return it == rivers.end() ? std::nullopt : std::optional(it->second);
                },
                [&parents](const db::Thought& n) -> std::optional<std::string> {
                    // A missing parent and a parent without a title both give no insight title.
                    const auto it = n.insightId ? parents.find(*n.insightId) : parents.end();
                    return it == parents.end() ? std::nullopt : it->second.title;
                });
        });
    co_return co_await std::move(reading);
}

}  // namespace kestrova::search
