/*
 * Builds the SQL for the cursed note, the cobweb levels and the ghosts, and turns the result rows
 * into plain values. The one-shot tasks and the watched streams share the same SQL and row
 * mapping, so both give the same answer for the same data. Stored times are in seconds while ages
 * are counted in microseconds, and the conversions happen here.
 */
#include "features/festive/festive_queries.h"

#include "core/text/whitespace.h"
#include "db/query/database.h"
#include "db/tables/thought_visibility.h"

namespace kestrova::festive {

namespace {

// 24 * 60 * 60 * 1,000,000, too large for 32 bits, so the day thresholds built from it are
// computed in 64 bits.
constexpr std::int64_t kDayMicros = 86'400'000'000;

// Skipping 12 rows and taking one yields the 13th note. Stored times are whole seconds, so several
// notes can tie, and the id as second sort key keeps the choice stable. The end bound is
// exclusive: a note created exactly at midnight counts for the new day only.
std::string cursedSql() {
    return "SELECT t.id AS id FROM thoughts t WHERE t.deleted = 0 AND t.is_sensitive = 0 AND " +
           db::nonSensitiveRiverSql("t.river_id") +
           " AND t.created_at >= ? AND t.created_at < ? ORDER BY t.created_at, t.id "
           "LIMIT 1 OFFSET 12";
}

// A day with 12 notes or fewer gives no row, and so no cursed note.
std::optional<std::int64_t> cursedOf(const std::vector<db::ResultRow>& rows) {
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front().read<std::int64_t>("id");
}

// The greatest of the creation and of the live activity rows' opening and editing times.
constexpr const char* kTouchedSql =
    "SELECT t.id AS id, MAX(t.created_at, "
    "COALESCE((SELECT MAX(a.last_opened_at) FROM thought_activities a "
    "WHERE a.thought_id = t.id AND a.deleted = 0), 0), "
    "COALESCE((SELECT MAX(a.last_edited_at) FROM thought_activities a "
    "WHERE a.thought_id = t.id AND a.deleted = 0), 0)) AS touched "
    "FROM thoughts t WHERE t.deleted = 0";

// Notes at level 0 are left out of the map, which FestiveRowMarks::cobwebLevel reads back as 0.
// The COALESCE calls in kTouchedSql matter here: without them a note that has no activity rows
// would get a null `touched`, not its creation time.
std::map<std::int64_t, int> levelsOf(const std::vector<db::ResultRow>& rows,
                                     std::int64_t midnightMicros) {
    std::map<std::int64_t, int> out;
    for (const db::ResultRow& r : rows) {
        const std::int64_t touched = r.read<std::int64_t>("touched") * 1'000'000;
        // A note touched after midnight has a negative age and gets no web. One touched 45 days
        // before midnight gets level 1.
        if (const int level = cobwebLevelForAge(midnightMicros - touched); level > 0) {
            out.emplace(r.read<std::int64_t>("id"), level);
        }
    }
    return out;
}

std::string ghostsSql() {
    return "SELECT t.id AS id, t.river_id AS river_id, t.title AS title FROM thoughts t "
           "WHERE t.archived = 1 AND t.deleted = 0 AND t.is_sensitive = 0 AND "
           "t.insight_id IS NULL AND " +
           db::nonSensitiveRiverSql("t.river_id") + " ORDER BY t.archived_at DESC LIMIT 12";
}

std::vector<HalloweenGhost> ghostsOf(const std::vector<db::ResultRow>& rows) {
    std::vector<HalloweenGhost> out;
    for (const db::ResultRow& r : rows) {
        const auto title = r.readNullable<std::string>("title");
        // A null title and a blank one both end up empty, the case ghostToastText words as an
        // untitled note.
        out.push_back({r.read<std::int64_t>("id"), r.readNullable<std::int64_t>("river_id"),
                       title ? std::string(text::trim(*title)) : std::string()});
    }
    return out;
}

}  // namespace

FestiveDayBounds festiveDayBounds(const FestiveDateTime& day) {
    return {festiveEpochMicros(festiveMidnight(day)) / 1'000'000,
            festiveEpochMicros(festiveNextMidnight(day)) / 1'000'000};
}

Task<std::optional<std::int64_t>> cursedThoughtId(db::Database& database, FestiveDayBounds bounds) {
    // The order must match the two placeholders in cursedSql: start first, then end.
    std::vector<db::SqlValue> args{bounds.startSeconds, bounds.endSeconds};
    const auto rows = co_await database.customSelect(cursedSql(), std::move(args));
    co_return cursedOf(rows);
}

Stream<std::optional<std::int64_t>> watchCursedThoughtId(db::Database& database,
                                                         FestiveDayBounds bounds) {
    // The bounds are captured once, so the stream stays on that day and a new day needs a new
    // watch. "rivers" is listed because the query also depends on the note's river.
    return database.watchQuery<std::optional<std::int64_t>>(
        [bounds](db::Session& s) {
            return cursedOf(s.select(cursedSql(), {bounds.startSeconds, bounds.endSeconds}));
        },
        {"thoughts", "rivers"});
}

// Each threshold belongs to the higher level: exactly 30 days gives 1, exactly 90 gives 3.
int cobwebLevelForAge(std::int64_t ageMicros) {
    if (ageMicros < 30 * kDayMicros) {
        return 0;
    }
    if (ageMicros < 60 * kDayMicros) {
        return 1;
    }
    return ageMicros < 90 * kDayMicros ? 2 : 3;
}

Task<std::map<std::int64_t, int>> cobwebLevels(db::Database& database,
                                               std::int64_t midnightMicros) {
    const auto rows = co_await database.customSelect(std::string(kTouchedSql));
    co_return levelsOf(rows, midnightMicros);
}

Stream<std::map<std::int64_t, int>> watchCobwebLevels(db::Database& database,
                                                      std::int64_t midnightMicros) {
    // Activity rows feed `touched`, so opening or editing a note must rerun the query for its web
    // to go.
    return database.watchQuery<std::map<std::int64_t, int>>(
        [midnightMicros](db::Session& s) {
            return levelsOf(s.select(kTouchedSql), midnightMicros);
        },
        {"thoughts", "thought_activities"});
}

Stream<std::vector<HalloweenGhost>> watchHalloweenGhosts(db::Database& database) {
    return database.watchQuery<std::vector<HalloweenGhost>>(
        [](db::Session& s) { return ghostsOf(s.select(ghostsSql())); }, {"thoughts", "rivers"});
}

}  // namespace kestrova::festive
