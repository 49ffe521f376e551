/*
 * Builds quick open's result lists and the note picker's choices on top of the shared note search.
 * A quick open request first reads and ranks folders, then lets the note search finish while its
 * snapshots are collected, and finally turns each snapshot into one joined list for the listener.
 * Cancellation is checked before the note search starts and again before each delivery. The picker
 * takes the same search without folders and keeps only the last snapshot.
 */
#include "features/search/sheets/services/quick_open_search.h"

#include <map>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "db/tables/thought_visibility.h"

namespace kestrova::search {

QuickOpenSearch::QuickOpenSearch(std::shared_ptr<db::AppDatabase> database,
                                 std::shared_ptr<ThoughtSearch> thoughts)
    : database_(std::move(database)), thoughts_(std::move(thoughts)) {}

std::vector<db::River> QuickOpenSearch::readFolders(db::Session& s, const db::AppDatabase& database,
                                                    const std::string& trimmedQuery,
                                                    bool includeSensitive) {
    ensureUnicodeLower(s);
    // The always-true condition keeps the " AND " that follows valid when nothing has to be
    // hidden.
    const std::string visible =
        includeSensitive ? "1 = 1" : "r.id NOT IN " + db::sensitiveRiverScopeSql();
    std::vector<db::River> out;
    // The first bound value switches the name filter: an empty query binds 0 and lets every
    // visible live folder through, while "Work" binds 1 and the pattern "%work%".
    for (const auto& row :
         s.select("SELECT r.* FROM rivers r WHERE r.deleted = 0 AND " + visible +
                      " AND (? = 0 OR unicode_lower(r.name) LIKE ?) ORDER BY r.name ASC LIMIT 40",
                  {std::int64_t{trimmedQuery.empty() ? 0 : 1},
                   "%" + text::toLower(trimmedQuery) + "%"})) {
        out.push_back(database.rivers().map(row));
    }
    return out;
}

Task<void> QuickOpenSearch::results(QuickOpenRequest request,
                                    std::function<void(std::vector<QuickOpenResult>)> emit,
                                    CancellationToken token) {
    // Copied into a string of its own, as the database callback and the note search both take it.
    const std::string trimmed(text::trim(request.text));
    std::vector<QuickOpenResult> folders;
    if (request.includeRivers) {
        db::AppDatabase& database = *database_;
        // Members are used again after this read, so the object has to stay alive while the
        // coroutine is suspended here.
        auto reading = database_->run(
            [&database, trimmed, sensitive = request.includeSensitive](db::Session& s) {
                return readFolders(s, database, trimmed, sensitive);
            });
        auto rivers = co_await std::move(reading);
        folders = rankFolderResults(rivers, trimmed);
    }
    // A query cancelled during the folder read ends here, without starting a note search or
    // emitting anything.
    if (token.isCancelled()) {
        co_return;
    }
    // Insight titles are read after each snapshot, so the emit happens from this coroutine.
    std::vector<ThoughtSearchSnapshot> pending;
    ThoughtSearchRequest search{.query = trimmed,
                                .includeSensitive = request.includeSensitive,
                                .includeSources = request.includeSources,
                                .limit = 40,
                                .includeArchived = request.includeArchived};
    auto database = database_;
    // Captures the coroutine's locals by reference. That holds because every call is awaited
    // before results() returns.
    const auto emitSnapshot = [&](ThoughtSearchSnapshot snapshot) -> Task<void> {
        // Each parent is read once per snapshot, however many of its sources are in it; with no
        // ids the query is skipped.
        std::set<std::int64_t> insightIds;
        for (const auto& hit : snapshot) {
            if (hit.thought.insightId) {
                insightIds.insert(*hit.thought.insightId);
            }
        }
        std::map<std::int64_t, std::pair<std::optional<std::string>, std::optional<std::string>>>
            insights;
        if (!insightIds.empty()) {
            auto reading = database->run([&, insightIds](db::Session& s) {
                std::vector<db::SqlValue> args;
                std::string sql = "SELECT * FROM thoughts WHERE thoughts.id IN (";
                for (const std::int64_t id : insightIds) {
                    // `args` is still empty for the first id, so ids 4 and 9 give "?, ?". The test
                    // has to come before the id is appended.
                    sql += args.empty() ? "?" : ", ?";
                    args.emplace_back(id);
                }
                // A parent rejected by the visibility filter stays out of the map, and its note is
                // then built without the parent's title and preview.
                sql += ") AND " +
                       db::visibleThoughtsSqlFilter(request.includeSensitive,
                                                    {.includeArchived = request.includeArchived,
                                                     .thoughtAlias = "thoughts"});
                std::map<std::int64_t,
                         std::pair<std::optional<std::string>, std::optional<std::string>>>
                    out;
                for (const auto& row : s.select(sql, args)) {
                    const db::Thought note = database->thoughts().map(row);
                    out[note.id] = {note.title, note.preview};
                }
                return out;
            });
            insights = co_await std::move(reading);
        }
        std::vector<QuickOpenResult> notes;
        for (const auto& hit : snapshot) {
            const auto insight =
                hit.thought.insightId ? insights.find(*hit.thought.insightId) : insights.end();
            notes.push_back(noteResult(
                hit, insight == insights.end() ? std::nullopt : std::optional(insight->second)));
        }
        // Checked again because the token may have been cancelled while the insight read was
        // awaited. `folders` is not moved, since the next snapshot is joined with the same list.
        if (!token.isCancelled()) {
            emit(joinQuickOpenResults(folders, std::move(notes), !trimmed.empty()));
        }
    };
    // The callback only stores the snapshots; folders reach the listener joined to one of them.
    // `pending` is held by reference and has to live until the search has been awaited.
    auto searching = thoughts_->search(
        search, [&pending](ThoughtSearchSnapshot s) { pending.push_back(std::move(s)); }, token);
    co_await std::move(searching);
    // The keyword-only search delivers its lists as it finishes; the last one is the most
    // refined, but each is shown in turn so a listener sees the same progression.
    for (auto& snapshot : pending) {
        // Awaited one at a time, so lists arrive in the order the search produced them and the
        // last one stands.
        co_await emitSnapshot(std::move(snapshot));
    }
}

QuickOpenNotePicker::QuickOpenNotePicker(std::shared_ptr<ThoughtSearch> thoughts,
                                         std::function<bool()> includeSensitive)
    : thoughts_(std::move(thoughts)), includeSensitive_(std::move(includeSensitive)) {}

Task<std::vector<PickedNote>> QuickOpenNotePicker::findNotes(std::string query,
                                                             std::set<std::int64_t> excludeIds,
                                                             int limit) {
    // Each delivery overwrites the one before; if the search delivers nothing, the result is an
    // empty list.
    ThoughtSearchSnapshot last;
    auto searching =
        thoughts_->search({.query = std::move(query),
                           .includeSensitive = includeSensitive_ && includeSensitive_(),
                           .includeSources = true,
                           .limit = limit,
                           .excludeThoughtIds = std::move(excludeIds)},
                          [&last](ThoughtSearchSnapshot s) { last = std::move(s); });
    co_await std::move(searching);
    std::vector<PickedNote> out;
    for (const auto& hit : last) {
        // No insight data is loaded here: a picked note carries only id, title, folder name and
        // archived flag.
        const QuickOpenResult r = noteResult(hit, std::nullopt);
        out.push_back({r.id, r.title, r.riverName, r.archived});
    }
    co_return out;
}

}  // namespace kestrova::search
