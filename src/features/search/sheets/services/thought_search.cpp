/*
 * Answers a note query with snapshots of visible notes, each passed to the caller's callback.
 * search() picks the path: a very short query or a missing retrieval goes to the note lookup, and
 * other queries stream lists from the retrieval, each turned into notes by toSearchHits(). A
 * retrieval that throws midway is followed by one lookup snapshot, which replaces what was emitted
 * before it. The token is checked after the awaits and before a snapshot is emitted, so a
 * cancelled search does not overwrite the results of a newer one.
 */
#include "features/search/sheets/services/thought_search.h"

#include <charconv>
#include <map>

#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::search {
namespace {

// The whole text must be one number: "42" gives 42, while "42a" stops before the end and gives
// nothing, as do "", " 42" and a number too large for 64 bits.
std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

ThoughtSearch::ThoughtSearch(std::shared_ptr<db::AppDatabase> database,
                             std::shared_ptr<retrieval::AiTextSearchServiceBase> retrieval)
    : database_(std::move(database)), retrieval_(std::move(retrieval)) {}

Task<void> ThoughtSearch::search(ThoughtSearchRequest request,
                                 std::function<void(ThoughtSearchSnapshot)> emit,
                                 CancellationToken token) {
    request.query = std::string(text::trim(request.query));
    if (request.limit <= 0) {
        emit({});
        co_return;
    }
    // Holds request by reference, which works because search() keeps its own copy alive in its
    // coroutine frame until the awaited lookup is done.
    const auto lookup = [this, &request]() -> Task<ThoughtSearchSnapshot> {
        const LookupFlags flags{request.includeArchived, request.includeSensitive,
                                request.includeSources};
        auto looking = lookupThoughts(*database_, request.query, request.limit,
                                      request.excludeThoughtIds, flags);
        auto hits = co_await std::move(looking);
        ThoughtSearchSnapshot out;
        for (auto& hit : hits) {
            out.push_back({std::move(hit.thought), std::move(hit.river),
                           std::move(hit.insightTitle), std::nullopt});
        }
        co_return out;
    };
    // The length counts UTF-16 units after trimming: "a" is 1 and goes to the lookup, while a
    // single emoji outside the basic plane is 2 and goes to the retrieval.
    if (text::utf16Length(request.query) < 2 || !retrieval_) {
        auto snapshot = co_await lookup();
        if (!token.isCancelled()) {
            emit(std::move(snapshot));
        }
        co_return;
    }
    // A co_await is not allowed inside a catch handler, so the handler only sets this flag and the
    // lookup runs after it.
    bool failed = false;
    try {
        // The excluded notes are dropped later, in toSearchHits(), so as many extra hits are asked
        // for: limit 40 with 3 exclusions asks for 43.
        auto it = retrieval_
                      ->searchProgressive(
                          request.query, request.includeArchived, request.includeSensitive,
                          request.includeSources,
                          request.limit + static_cast<int>(request.excludeThoughtIds.size()))
                      .iterator();
        while (auto list = co_await it.next(token)) {
            auto snapshot = co_await toSearchHits(std::move(*list), request);
            if (token.isCancelled()) {
                co_return;
            }
            emit(std::move(snapshot));
        }
    } catch (const OperationCancelled&) {
        co_return;
    } catch (...) {
        failed = true;  // the lookup answers instead; the user sees results, not an error
    }
    if (failed) {
        auto snapshot = co_await lookup();
        if (!token.isCancelled()) {
            emit(std::move(snapshot));
        }
    }
}

Task<ThoughtSearchSnapshot> ThoughtSearch::toSearchHits(retrieval::HitList hits,
                                                        ThoughtSearchRequest request) {
    // A note can be hit more than once. For hits on 7, 9, 7, order holds 7, 9, 7 and lastHit[7]
    // the third hit, so the result is 7 with that hit's passage, then 9.
    std::map<std::int64_t, retrieval::AiRetrievalHit> lastHit;
    std::vector<std::int64_t> order;
    for (auto& hit : hits) {
        if (hit.sourceType != retrieval::AiRetrievalSourceType::thought) {
            continue;
        }
        if (const auto id = parseId(hit.sourceEntityId)) {
            order.push_back(*id);
            lastHit[*id] = std::move(hit);
        }
    }
    if (order.empty()) {
        co_return ThoughtSearchSnapshot{};
    }
    db::AppDatabase& database = *database_;
    auto reading = database_->run([&database, order, lastHit,
                                   request](db::Session& s) -> ThoughtSearchSnapshot {
        std::vector<db::SqlValue> args;
        std::string sql = "SELECT * FROM thoughts WHERE thoughts.id IN (";
        // The map's keys give one placeholder per note, and order was not empty, so the IN list
        // has at least one. The ids must enter args before the filter's values, as the
        // placeholders are bound by position.
        for (const auto& [id, hit] : lastHit) {
            sql += args.empty() ? "?" : ", ?";
            args.emplace_back(id);
        }
        sql +=
            ") AND thoughts.deleted = 0" +
            thoughtSearchFilterSql(
                request.excludeThoughtIds,
                {request.includeArchived, request.includeSensitive, request.includeSources}, args);
        std::map<std::int64_t, db::Thought> rows;
        for (const auto& row : s.select(sql, args)) {
            db::Thought note = database.thoughts().map(row);
            rows.emplace(note.id, std::move(note));
        }
        std::vector<db::Thought> taken;
        std::set<std::int64_t> seen;
        // The select promises no order, so the retrieval's ranking is restored here. Hidden or
        // excluded notes have no row and use up no place in the limit.
        for (const std::int64_t id : order) {
            if (taken.size() >= static_cast<std::size_t>(request.limit)) {
                break;
            }
            const auto row = rows.find(id);
            if (row != rows.end() && seen.insert(id).second) {
                taken.push_back(row->second);
            }
        }
        const auto rivers = loadRiversById(s, database, taken);
        const auto parents = loadInsightParents(s, database, taken);
        const auto keywords = searchKeywords(request.query);
        ThoughtSearchSnapshot out;
        for (const db::Thought& note : taken) {
            const auto& hit = lastHit.at(note.id);
            const auto river = note.riverId ? rivers.find(*note.riverId) : rivers.end();
            const auto parent = note.insightId ? parents.find(*note.insightId) : parents.end();
            out.push_back({
                note,
                river == rivers.end() ? std::nullopt : std::optional(river->second),
                parent == parents.end() ? std::nullopt : parent->second.title,
                buildSearchMatchTarget(
                    note.bodyPlaintext,
                    hit.passage ? std::optional(hit.passage->text) : std::nullopt,
                    hit.keywordScore || hit.semanticScore, keywords),
            });
        }
        return out;
    });
    co_return co_await std::move(reading);
}

}  // namespace kestrova::search
