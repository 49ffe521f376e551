/*
 * Runs the SQL for recap cards, and derives highlight names, the note stack series and the
 * backfill counts from the notes and folders tables. The card reads share one column list and one
 * helper that turns rows into models, and differ in filter and order. Cards are written in two
 * ways, by an upsert that replaces a period's content and by a separate stamp for the viewed time,
 * and both raise the row's version. The stack series and the backfill counts load their times in
 * one read, sort them, and answer for a day or period by binary search.
 */
#include <algorithm>
#include <cmath>

#include "core/text/whitespace.h"
#include "core/time/civil.h"
#include "features/recaps/services/recap_store.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::recaps::store {

namespace {

// Ends without a WHERE clause, so a caller appends its own, including the test on deleted. The
// column list has to cover what RecapCardModel::fromRow reads from a row.
constexpr std::string_view kCardColumns =
    "SELECT sync_id, period_type, period_start_day, period_end_day, stats_json, highlights_json, "
    "quality, source_mode, viewed_at, deleted FROM recap_cards";

// Models come back in the order of the rows, so a caller's ORDER BY decides which card is at the
// front. Values belong in args, where they are bound in the order of the question marks.
std::vector<RecapCardModel> cardsOf(db::Session& s, const std::string& sql,
                                    const std::vector<db::SqlValue>& args) {
    std::vector<RecapCardModel> cards;
    s.selectEach(sql, args,
                 [&](const db::ResultRow& row) { cards.push_back(RecapCardModel::fromRow(row)); });
    return cards;
}

// A missing column, a NULL and a value that is not text come out as the empty string, just like
// text made of whitespace alone, so the name functions need a single emptiness test per field.
std::string trimmed(const db::SqlValue* value) {
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? std::string(text::jsTrim(*text)) : std::string();
}

// Rounds down instead of towards zero: -1,500,000 microseconds becomes -2 seconds, where plain
// integer division would give -1. Times before 1970 therefore stay in the second they fall in.
std::int64_t seconds(const DateTime& t) {
    return time::floorDiv<std::int64_t>(t.epochMicros, 1'000'000);
}

}  // namespace

// The sync id is not in the SET list, so a row matched by its period keeps the sync id it already
// has. The insert supplies NULL as the viewed time, so the CASE leaves a stored time alone and a
// regenerated card does not turn unviewed again. Setting deleted to 0 brings a tombstone back to
// life. The version grows by one from the stored value: 4 becomes 5, and NULL counts as 1 and
// becomes 2.
void upsertCard(db::Session& s, const CardWrite& write) {
    // A card is one row per period: the same period stored under another sync id (written
    // before sync ids were deterministic) is updated in place rather than refused.
    static const std::string kUpdate =
        " DO UPDATE SET period_type = excluded.period_type, period_start_day = "
        "excluded.period_start_day, period_end_day = excluded.period_end_day, stats_json = "
        "excluded.stats_json, highlights_json = excluded.highlights_json, quality = "
        "excluded.quality, source_mode = excluded.source_mode, generated_at = "
        "excluded.generated_at, viewed_at = CASE WHEN recap_cards.viewed_at IS NULL THEN "
        "excluded.viewed_at WHEN excluded.viewed_at IS NULL THEN recap_cards.viewed_at ELSE "
        "MIN(recap_cards.viewed_at, excluded.viewed_at) END, updated_at = excluded.updated_at, "
        "deleted = 0, version = COALESCE(CAST(recap_cards.version AS INTEGER), 1) + 1, "
        "last_writer_device_id = excluded.last_writer_device_id";
    // Both conflict targets carry the same update text, so the outcome is the same whichever
    // unique key the new row collides with. Both strings are static and are put together on the
    // first call only.
    static const std::string kSql =
        "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day, "
        "stats_json, highlights_json, quality, source_mode, generated_at, viewed_at, updated_at, "
        "deleted, version, last_writer_device_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, 0, "
        "1, ?) ON CONFLICT(sync_id)" +
        kUpdate + " ON CONFLICT(period_type, period_start_day)" + kUpdate;
    s.customInsert(
        kSql,
        {write.syncId, std::string(recapPeriodName(write.periodType)), write.periodStartDay,
         write.periodEndDay, write.stats.dump(), write.highlights.dump(), write.quality,
         write.sourceMode, write.generatedAtMs, write.updatedAtMs, write.lastWriterDeviceId},
        {{std::string(kCardsTable)}});
}

bool markViewed(db::Session& s, std::string_view syncId, std::int64_t nowMs,
                std::string_view deviceId) {
    const auto rows =
        s.select("SELECT viewed_at, version FROM recap_cards WHERE sync_id = ? LIMIT 1",
                 {std::string(syncId)});
    // The first view wins: a stored time is not overwritten, and returning here also avoids
    // raising the version and announcing a change when nothing changed.
    if (rows.empty() || !db::isSqlNull(rows.front()["viewed_at"])) {
        return false;
    }
    const std::int64_t version = sqlInt(rows.front().find("version"), 1);
    // One instant goes into both viewed_at and updated_at, and the version and writer move along
    // with them, so the view is recorded like any other change to the row.
    s.customUpdate(
        "UPDATE recap_cards SET viewed_at = ?, version = ?, updated_at = ?, "
        "last_writer_device_id = ? WHERE sync_id = ?",
        {nowMs, version + 1, nowMs, std::string(deviceId), std::string(syncId)},
        {{std::string(kCardsTable)}});
    return true;
}

std::optional<RecapCardModel> cardFor(db::Session& s, RecapPeriodType type,
                                      std::string_view start) {
    // If several live rows match the period, the most recently updated one is taken, and the
    // higher version breaks a tie.
    auto cards = cardsOf(s,
                         std::string(kCardColumns) +
                             " WHERE deleted = 0 AND period_type = ? AND period_start_day = ? "
                             "ORDER BY updated_at DESC, version DESC LIMIT 1",
                         {std::string(recapPeriodName(type)), std::string(start)});
    return cards.empty() ? std::nullopt : std::optional<RecapCardModel>(std::move(cards.front()));
}

// Without a type, cards of all period types are returned in one list, newest start day first. The
// filter and its argument are added together so that the question marks and the bound values stay
// matched.
std::vector<RecapCardModel> listCards(db::Session& s, std::optional<RecapPeriodType> type) {
    std::string sql = std::string(kCardColumns) + " WHERE deleted = 0";
    std::vector<db::SqlValue> args;
    if (type) {
        sql += " AND period_type = ?";
        args.emplace_back(std::string(recapPeriodName(*type)));
    }
    sql += " ORDER BY period_start_day DESC, updated_at DESC, version DESC";
    return cardsOf(s, sql, args);
}

std::vector<RecapCardModel> cardsBetween(db::Session& s, RecapPeriodType type,
                                         std::string_view start, std::string_view end) {
    // Both ends are inclusive and are compared as text, so the range relies on day keys sorting in
    // calendar order.
    return cardsOf(s,
                   std::string(kCardColumns) +
                       " WHERE deleted = 0 AND period_type = ? AND period_start_day >= ? AND "
                       "period_start_day <= ? ORDER BY period_start_day, updated_at DESC",
                   {std::string(recapPeriodName(type)), std::string(start), std::string(end)});
}

std::optional<RecapCardModel> latestUnviewedMonthCard(db::Session& s) {
    auto cards =
        cardsOf(s,
                std::string(kCardColumns) +
                    " WHERE deleted = 0 AND period_type = 'month' AND viewed_at IS NULL "
                    "ORDER BY period_start_day DESC, updated_at DESC, version DESC LIMIT 1",
                {});
    return cards.empty() ? std::nullopt : std::optional<RecapCardModel>(std::move(cards.front()));
}

// Before 07:00 on the given clock nothing is pending, not even a month card: 06:59 gives an empty
// state, 07:00 looks for yesterday's card. The hour and the day come from the same reading of the
// clock, so they cannot fall on different sides of midnight.
RecapPendingState pendingState(db::Session& s, const RecapClock& clock) {
    const DateTime now = clock.now();
    if (clock.hourOf(now) < 7) {
        return {};
    }
    RecapPendingState state;
    auto yesterday = cardFor(s, RecapPeriodType::day, recapDayKey(clock.dayOf(now).addDays(-1)));
    if (yesterday && !yesterday->viewedAt) {
        state.dayCard = std::move(yesterday);
    }
    // Unlike the day card, the month card is not tied to a date: the latest unviewed one is
    // offered however old it is.
    state.monthCard = latestUnviewedMonthCard(s);
    return state;
}

std::optional<std::string> thoughtHighlightName(db::Session& s, std::string_view syncId,
                                                bool revealSensitive) {
    const auto rows = s.select("SELECT t.title, t.preview, t.deleted, t.is_sensitive, " +
                                   sensitive::sensitiveRiverMembershipSql("t.river_id") +
                                   " AS in_scope FROM thoughts t WHERE t.sync_id = ? "
                                   "ORDER BY t.updated_at DESC LIMIT 1",
                               {std::string(syncId)});
    if (rows.empty()) {
        return std::nullopt;
    }
    const db::ResultRow& row = rows.front();
    // A note is sensitive by its own flag or through the folder it lies in. This test has to come
    // before the one for deleted notes, or a hidden note would show up as a placeholder instead of
    // not at all.
    const bool sensitive = sqlFlag(row.find("is_sensitive")) || sqlFlag(row.find("in_scope"));
    if (sensitive && !revealSensitive) {
        return std::nullopt;
    }
    // A note the user deleted keeps its name out of the recap.
    if (sqlFlag(row.find("deleted"))) {
        return "Untitled thought";
    }
    if (std::string title = trimmed(row.find("title")); !title.empty()) {
        return title;
    }
    if (std::string preview = trimmed(row.find("preview")); !preview.empty()) {
        return preview;
    }
    return "Untitled thought";
}

std::optional<std::string> riverHighlightName(db::Session& s, std::string_view syncId,
                                              bool revealSensitive) {
    const auto rows =
        s.select("SELECT r.name, r.deleted, (r.id IN " + sensitive::sensitiveRiverScopeSql() +
                     ") AS in_scope FROM rivers r WHERE r.sync_id = ? "
                     "ORDER BY r.updated_at DESC LIMIT 1",
                 {std::string(syncId)});
    if (rows.empty()) {
        return std::nullopt;
    }
    // The same order as for notes: hidden folders give no name, deleted ones a fixed text, and
    // blank names a placeholder.
    const db::ResultRow& row = rows.front();
    if (sqlFlag(row.find("in_scope")) && !revealSensitive) {
        return std::nullopt;
    }
    if (sqlFlag(row.find("deleted"))) {
        return "No river highlight";
    }
    std::string name = trimmed(row.find("name"));
    return name.empty() ? "Untitled river" : name;
}

std::optional<CivilDay> earliestThoughtDay(db::Session& s, const RecapClock& clock) {
    const auto rows = s.select("SELECT MIN(created_at) AS first FROM thoughts WHERE deleted = 0");
    // MIN without GROUP BY yields one row even when no live note exists, with NULL in it, so
    // testing for an empty result alone would not be enough.
    if (rows.empty() || db::isSqlNull(rows.front()["first"])) {
        return std::nullopt;
    }
    return clock.dayOf(DateTime::fromSeconds(sqlInt(rows.front().find("first")), true));
}

std::vector<RecapThoughtStackPoint> thoughtStackBetween(db::Session& s, std::string_view start,
                                                        std::string_view end,
                                                        const RecapClock& clock) {
    const auto first = parseDayKey(start);
    const auto last = parseDayKey(end);
    if (!first || !last || *first > *last) {
        return {};
    }
    // One read of the notes, then a sweep over the sorted times: a note is in a day's stack
    // once created before the day's end, and archived from the later of its creation and its
    // archive time (from its creation when that time is missing).
    std::vector<std::int64_t> created;
    std::vector<std::int64_t> archivedFrom;
    // There is no lower bound on created_at because the stack is cumulative: notes older than the
    // first day count from the start. Only the present archived flag is known, so a note that was
    // archived and later restored counts as active on all its days.
    s.selectEach(
        "SELECT created_at, archived, archived_at FROM thoughts WHERE deleted = 0 AND "
        "created_at < ?",
        {seconds(clock.startOfDay(last->addDays(1)))}, [&](const db::ResultRow& row) {
            const std::int64_t at = sqlInt(row.find("created_at"));
            created.push_back(at);
            if (sqlFlag(row.find("archived"))) {
                const auto* archivedAt = row.find("archived_at");
                // Taking the later of the two times keeps a note from counting as archived before
                // it counts as created, so the active number below cannot go negative.
                archivedFrom.push_back(archivedAt == nullptr || db::isSqlNull(*archivedAt)
                                           ? at
                                           : std::max(at, sqlInt(archivedAt)));
            }
        });
    std::sort(created.begin(), created.end());
    std::sort(archivedFrom.begin(), archivedFrom.end());
    std::vector<RecapThoughtStackPoint> points;
    for (CivilDay day = *first; day <= *last; day = day.addDays(1)) {
        const std::int64_t dayEnd = seconds(clock.startOfDay(day.addDays(1)));
        // Counts times strictly before the day's end, so a note made exactly at midnight belongs
        // to the new day. With a note created at 100 and archived at 250, a day ending at 200
        // gives 1 active and 0 archived, and one ending at 300 gives 0 and 1.
        const auto total =
            std::lower_bound(created.begin(), created.end(), dayEnd) - created.begin();
        const auto archived = std::lower_bound(archivedFrom.begin(), archivedFrom.end(), dayEnd) -
                              archivedFrom.begin();
        points.push_back({recapDayKey(day), total - archived, archived});
    }
    return points;
}

namespace {

// A stored time as the range test `at >= from AND at < to` (whole seconds) sees it: an integer
// as it is, a real by its floor; text, blobs and NULL are never inside a range of numbers.
std::optional<std::int64_t> countedSeconds(const db::SqlValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        return *i;
    }
    // Flooring does not change the answer against whole bounds: 10.5 and 10 both lie in [10, 11)
    // and both lie outside [11, 12).
    if (const auto* d = std::get_if<double>(value)) {
        return static_cast<std::int64_t>(std::floor(*d));
    }
    return std::nullopt;
}

// Needs a sorted vector and from no later than to. For {5, 10, 10, 20} and the range [10, 20) the
// two positions are 3 and 1, giving 2: the start counts, the end does not.
std::int64_t countIn(const std::vector<std::int64_t>& sorted, std::int64_t from, std::int64_t to) {
    return std::lower_bound(sorted.begin(), sorted.end(), to) -
           std::lower_bound(sorted.begin(), sorted.end(), from);
}

}  // namespace

BackfillTimes BackfillTimes::read(db::Session& s) {
    BackfillTimes times;
    // Tombstones are read on purpose. A note created and deleted within one period counts as
    // created and as deleted there.
    s.selectEach("SELECT created_at, archived_at, deleted, updated_at FROM thoughts", {},
                 [&](const db::ResultRow& row) {
                     if (const auto at = countedSeconds(row.find("created_at"))) {
                         times.created_.push_back(*at);
                     }
                     if (const auto at = countedSeconds(row.find("archived_at"))) {
                         times.archived_.push_back(*at);
                     }
                     if (sqlInt(row.find("deleted")) == 1) {
                         if (const auto at = countedSeconds(row.find("updated_at"))) {
                             times.deleted_.push_back(*at);
                         }
                     }
                 });
    // The binary searches in counts depend on this order. The object is a snapshot, so notes
    // changed after the read do not affect it.
    std::sort(times.created_.begin(), times.created_.end());
    std::sort(times.archived_.begin(), times.archived_.end());
    std::sort(times.deleted_.begin(), times.deleted_.end());
    return times;
}

BackfillCounts BackfillTimes::counts(const DateTime& from, const DateTime& to) const {
    const std::int64_t a = seconds(from);
    const std::int64_t b = seconds(to);
    return {countIn(created_, a, b), countIn(archived_, a, b), countIn(deleted_, a, b)};
}

}  // namespace kestrova::recaps::store
