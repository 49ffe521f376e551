/*
 * Picks the notes recommended on Home. One database run loads up to 96 candidates, their
 * activities and the live rivers; the sensitive scope then filters the candidates and the ranking
 * turns them into a summary. The provider around it decides whether to compute at all, giving an
 * empty summary when the switch is off, nobody is signed in or a folder is selected, and restarts
 * itself by a timer.
 */
#include "features/home_screen/providers/home_recommendations_provider.h"

#include <chrono>

#include "core/async/timer.h"

#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "db/database_provider.h"
#include "db/query/session.h"
#include "notes/providers/folder_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::home {

namespace {

constexpr unsigned kRefreshSeconds = 900;

// The activity's `deleted` test sits in the ON clause, so notes without activity stay in. The NULL
// test on `river_id` is needed because NULL NOT IN a non-empty list is not true and would drop
// notes without a river. The recursion adds all live descendants of a sensitive river, and its
// UNION drops repeats, so a parent cycle still ends. `pinned_at IS NULL` is 0 for pinned notes,
// which puts them first. The CASE takes the later of edit and opening: edited at 10 and opened at
// 12 sorts as 12; without either, `updated_at` counts.
constexpr const char* kCandidateSql = R"(SELECT
t.id,
t.body_format,
substr(COALESCE(NULLIF(t.preview, ''), t.body_plaintext, ''), 1, 360) AS card_body,
t.title,
t.preview,
t.due_date,
t.start_date,
t.end_date,
t.status,
t.is_task,
t.completed_at,
t.reminder_at,
t.reminder_context,
t.created_at,
t.updated_at,
t.river_id,
t.is_insight,
t.archived,
t.archived_at,
t.pinned_at,
t.is_sensitive,
t.sync_id,
t.deleted,
t.version,
t.last_writer_device_id
FROM thoughts t
LEFT JOIN thought_activities ta
ON ta.thought_id = t.id
AND ta.deleted = 0
WHERE t.archived = 0
AND t.deleted = 0
AND t.is_sensitive = 0
AND (t.river_id IS NULL OR t.river_id NOT IN (
WITH RECURSIVE sensitive_river_scope(id) AS (
SELECT id FROM rivers WHERE deleted = 0 AND is_sensitive = 1
UNION
SELECT child.id
FROM rivers child
JOIN sensitive_river_scope ancestor
ON child.parent_river_id = ancestor.id
WHERE child.deleted = 0
)
SELECT id FROM sensitive_river_scope
))
ORDER BY
t.pinned_at IS NULL ASC,
t.pinned_at DESC,
CASE
WHEN ta.last_edited_at IS NOT NULL
AND (ta.last_opened_at IS NULL OR ta.last_edited_at >= ta.last_opened_at)
THEN ta.last_edited_at
WHEN ta.last_opened_at IS NOT NULL THEN ta.last_opened_at
ELSE t.updated_at
END DESC,
t.created_at DESC
LIMIT 96)";

// Only 1 is true; NULL and any other number read as false.
bool flag(const db::ResultRow& row, std::string_view column) {
    return row.readNullable<std::int64_t>(column) == 1;
}

db::Thought thoughtFromRow(const db::ResultRow& row) {
    db::Thought t;
    t.id = row.read<std::int64_t>("id");
    // Both body fields get the card text of at most 360 characters, so these notes are for ranking
    // and display and must not be saved back as whole notes.
    const std::string card = row.readNullable<std::string>("card_body").value_or("");
    t.body = card;
    t.bodyPlaintext = card;
    t.bodyFormat = row.readNullable<std::string>("body_format").value_or("");
    t.title = row.readNullable<std::string>("title");
    t.preview = row.readNullable<std::string>("preview");
    t.dueDate = row.readNullable<DateTime>("due_date");
    t.startDate = row.readNullable<DateTime>("start_date");
    t.endDate = row.readNullable<DateTime>("end_date");
    t.status = row.readNullable<std::string>("status").value_or("");
    t.isTask = flag(row, "is_task");
    t.completedAt = row.readNullable<DateTime>("completed_at");
    t.reminderAt = row.readNullable<DateTime>("reminder_at");
    t.reminderContext = row.readNullable<std::string>("reminder_context");
    // A NULL time becomes a default DateTime here, because these two fields are not optional.
    t.createdAt = row.readNullable<DateTime>("created_at").value_or(DateTime{});
    t.updatedAt = row.readNullable<DateTime>("updated_at").value_or(DateTime{});
    t.riverId = row.readNullable<std::int64_t>("river_id");
    t.isInsight = flag(row, "is_insight");
    t.archived = flag(row, "archived");
    t.archivedAt = row.readNullable<DateTime>("archived_at");
    t.pinnedAt = row.readNullable<DateTime>("pinned_at");
    t.isSensitive = flag(row, "is_sensitive");
    t.syncId = row.readNullable<std::string>("sync_id");
    t.deleted = flag(row, "deleted");
    t.version = row.readNullable<std::int64_t>("version").value_or(0);
    t.lastWriterDeviceId = row.readNullable<std::string>("last_writer_device_id");
    return t;
}

// What one database run brings back, with the activities keyed by thought id and the rivers by
// their own id.
struct Read {
    std::vector<db::Thought> candidates;
    std::map<std::int64_t, db::ThoughtActivity> activities;
    std::map<std::int64_t, db::River> rivers;
};

}  // namespace

const Provider<bool> homeRecommendationsEnabledProvider(
    [](Ref& ref) {
        const auto prefs = ref.watch(preferencesStoreProvider);
        // A missing store counts as switched on, like a missing preference.
        return !prefs || prefs->getBool(kRecommendationsEnabledKey).value_or(true);
    },
    {.name = "homeRecommendationsEnabledProvider"});

// `database` is taken by reference and used inside the run, so the caller must keep it alive until
// the task completes.
Task<HomeRecommendationsSummary> computeHomeRecommendations(db::AppDatabase& database,
                                                            sensitive::SensitiveScope scope,
                                                            DateTime now) {
    auto reading = database.run([&database](db::Session& s) {
        Read read;
        for (const db::ResultRow& row : s.select(kCandidateSql)) {
            read.candidates.push_back(thoughtFromRow(row));
        }
        // Without candidates there is nothing to rank, and the IN list below would be empty.
        if (read.candidates.empty()) {
            return read;
        }
        std::string ids;
        std::vector<db::SqlValue> args;
        for (const db::Thought& t : read.candidates) {
            // One placeholder for each candidate, so three give "?,?,?"; the query's LIMIT keeps
            // this at 96 or fewer.
            ids += ids.empty() ? "?" : ",?";
            args.emplace_back(t.id);
        }
        for (const db::ResultRow& row :
             s.select("SELECT * FROM thought_activities WHERE deleted = 0 AND thought_id IN (" +
                          ids + ")",
                      args)) {
            const db::ThoughtActivity a = database.thoughtActivities().map(row);
            // emplace keeps the first row should a thought have several.
            read.activities.emplace(a.thoughtId, a);
        }
        // All live rivers are loaded, not just those of the candidates.
        for (const db::ResultRow& row : s.select("SELECT * FROM rivers WHERE deleted = 0")) {
            const db::River r = database.rivers().map(row);
            read.rivers.emplace(r.id, r);
        }
        return read;
    });
    Read read = co_await std::move(reading);
    // Runs after the LIMIT, so the ranking can get fewer notes than were read: 96 with 5 hidden
    // leaves 91.
    std::erase_if(read.candidates,
                  [&scope](const db::Thought& t) { return scope.hidesThought(t); });
    co_return rankRecommendations(read.candidates, read.activities, read.rivers, scope.riverIds,
                                  now);
}

const FutureProvider<HomeRecommendationsSummary> homeTopRecommendationsProvider(
    [](Ref ref) -> Task<HomeRecommendationsSummary> {
        // Tested before the timer is made, so a switched-off feature does not wake up; the watch
        // starts it again when the switch changes.
        if (!ref.watch(homeRecommendationsEnabledProvider)) {
            co_return HomeRecommendationsSummary{};
        }
        // Recomputed every 900 s while anything holds it; the timer goes with this computation.
        auto timer = std::make_shared<Timer>(
            Timer::oneShot(std::chrono::seconds(kRefreshSeconds), [ref] { ref.invalidateSelf(); }));
        // Without the cancel, the timer of a replaced computation would still fire and invalidate
        // the newer one.
        ref.onDispose([timer] { timer->cancel(); });
        if (!ref.watch(homeSignedInUserIdProvider)) {
            co_return HomeRecommendationsSummary{};
        }
        const auto database = ref.watch(databaseProvider);
        // Recommendations belong to Home, so a selected folder gives an empty summary. The watch
        // brings them back when the selection is cleared.
        if (ref.watch(notes::selectedRiverIdProvider)) {
            co_return HomeRecommendationsSummary{};
        }
        // Until the scope has a value a default one stands in; the query's own sensitive
        // conditions apply regardless, and the watch recomputes when the scope arrives.
        const auto scopeValue = ref.watch(sensitive::sensitiveScopeProvider);
        const sensitive::SensitiveScope scope = scopeValue.valueOrNull() != nullptr
                                                    ? *scopeValue.valueOrNull()
                                                    : sensitive::SensitiveScope{};
        // The local shared pointer keeps the database alive across this wait, since the
        // computation holds only a reference.
        auto computing = computeHomeRecommendations(*database, scope, DateTime::now());
        co_return co_await std::move(computing);
    },
    {.name = "homeTopRecommendationsProvider"});

}  // namespace kestrova::home
