/*
 * Turns a search service and a database into the two callables the link panel takes. Each factory
 * returns a lambda that holds its source by shared pointer and, when called, starts a coroutine
 * that yields the results. A null source gives an empty callable, so the lambdas never meet a null
 * pointer.
 */
#include "app/ui/editor_link_search.h"

#include "features/thought_editor/services/recommended_link_targets.h"

namespace kestrova::app {
namespace {

// Parameters by value: the coroutine outlives the call that started it.
Task<std::vector<thought_editor::view::WikiLinkSearchHit>> searchNotes(
    std::shared_ptr<search::ThoughtSearch> search, search::ThoughtSearchRequest request) {
    // Each snapshot replaces the one before, so after the await this holds the last one delivered.
    // It is shared with the callback, so neither depends on the other's lifetime.
    auto latest = std::make_shared<search::ThoughtSearchSnapshot>();
    auto running = search->search(
        std::move(request), [latest](search::ThoughtSearchSnapshot s) { *latest = std::move(s); });
    co_await std::move(running);
    std::vector<thought_editor::view::WikiLinkSearchHit> hits;
    for (auto& hit : *latest) {
        hits.push_back({std::move(hit.thought), std::move(hit.insightTitle)});
    }
    co_return hits;
}

// The ranking gets the database by reference; the shared pointer in this coroutine's frame keeps
// it alive until the ranking is done.
Task<std::vector<db::Thought>> recommend(std::shared_ptr<db::AppDatabase> database,
                                         std::set<std::int64_t> excluded, bool includeSensitive,
                                         bool includeSources) {
    auto ranking = thought_editor::recommendedLinkTargets(
        *database, std::move(excluded), includeSensitive, includeSources, DateTime::now());
    co_return co_await std::move(ranking);
}

}  // namespace

thought_editor::view::WikiLinkSearch wikiLinkSearchOver(
    std::shared_ptr<search::ThoughtSearch> search) {
    if (!search) {
        return {};
    }
    return [search](std::string query, bool includeSensitive, bool includeSources,
                    std::int64_t excludedId) {
        search::ThoughtSearchRequest request;
        request.query = std::move(query);
        request.includeSensitive = includeSensitive;
        request.includeSources = includeSources;
        // Asks for at most 8 hits and leaves out the one given note: an `excludedId` of 12 becomes
        // the set {12}.
        request.limit = 8;
        request.excludeThoughtIds = {excludedId};
        return searchNotes(search, std::move(request));
    };
}

thought_editor::view::RecommendedLinks recommendedLinksOver(
    std::shared_ptr<db::AppDatabase> database) {
    if (!database) {
        return {};
    }
    return [database](std::set<std::int64_t> excluded, bool includeSensitive, bool includeSources) {
        return recommend(database, std::move(excluded), includeSensitive, includeSources);
    };
}

}  // namespace kestrova::app
