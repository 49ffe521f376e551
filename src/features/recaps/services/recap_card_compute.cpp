// The card computation on the database worker: every query of one card and its write in one
// transaction, so a card never mixes two states of the metrics.
#include "features/recaps/models/recap_stats.h"
#include "features/recaps/services/recap_aggregation_service.h"

namespace kestrova::recaps {

namespace {

// A missing id becomes JSON null, so the key is present in the highlights either way.
RecapJson topId(const std::optional<std::string>& id) {
    return id ? RecapJson(*id) : RecapJson(nullptr);
}

// The timestamps and the writing device are not compared: nowMs differs from pass to pass, and
// including it would rewrite an unchanged card each time.
bool sameFullCard(const std::optional<RecapCardModel>& stored, const store::CardWrite& write) {
    return stored && stored->quality == write.quality && stored->sourceMode == write.sourceMode &&
           stored->periodEndDay == write.periodEndDay && stored->stats == write.stats &&
           stored->highlights == write.highlights;
}

}  // namespace

// False leaves a card that is already stored untouched. True means the period had activity, even
// when an equal card made the write unnecessary.
bool computeCardOnWorker(db::Session& s, const CivilDay& start, const CivilDay& end,
                         RecapPeriodType type, std::int64_t nowMs, const std::string& deviceId) {
    return s.transaction([&](db::Session& t) {
        const std::string from = recapDayKey(start);
        const std::string to = recapDayKey(end);
        const RecapCounters totals = store::totals(t, from, to);
        if (!totals.anyAboveZero()) {
            return false;
        }
        const RecapTopThought top = store::topThought(t, from, to);
        const RecapTopRiver river = store::topRiver(t, from, to);
        RecapJson stats = RecapJson::object();
        stats["range"] = {{"start_day", from}, {"end_day", to}};
        stats["totals"] = totals.toJson();
        if (type == RecapPeriodType::day) {
            // The 30 days before this one, without the day itself: a card for 31 March is compared
            // with 1 to 30 March.
            const auto averages = store::dailyAverages(t, recapDayKey(start.addDays(-30)),
                                                       recapDayKey(start.addDays(-1)));
            stats["comparison"] = comparisonToAverages(averages, totals);
        }
        if (type == RecapPeriodType::month) {
            stats["weekly_development"] =
                weeklyDevelopmentJson(store::weeklyDevelopment(t, from, to));
            const CivilDay monthStart = start.firstOfMonth();
            const CivilDay last = monthStart.addMonths(-1);
            const RecapCounters lastMonth =
                store::totals(t, recapDayKey(last), recapDayKey(last.lastOfMonth()));
            // Newest first, with one entry per month even if nothing happened in it, so the list
            // holds six: for a July card, June back to January. Its first entry covers the same
            // month as lastMonth.
            std::vector<RecapCounters> sixMonths;
            for (int back = 1; back <= 6; ++back) {
                const CivilDay m = monthStart.addMonths(-back);
                sixMonths.push_back(store::totals(t, recapDayKey(m), recapDayKey(m.lastOfMonth())));
            }
            stats["monthly_comparison"] = monthlyComparison(totals, lastMonth, sixMonths);
        }
        if (type == RecapPeriodType::month || type == RecapPeriodType::year) {
            stats["day_patterns"] = dayPatterns(store::dayLifecycleSeries(t, from, to));
        }
        RecapJson highlights = RecapJson::object();
        highlights["top_thought_sync_id"] = topId(top.thoughtSyncId);
        highlights["top_thought_read_ms"] = top.readMs;
        highlights["top_river_sync_id"] = topId(river.riverSyncId);
        highlights["top_river_read_ms"] = river.readMs;
        if (type == RecapPeriodType::month) {
            // When the race has entries, its first river replaces the one from topRiver, so
            // winner, runner-up and gap come from one ranking. Read times of 5000 and 3200 ms give
            // a gap of 1800. With a single river the runner-up and gap keys are absent.
            const auto race = store::riverRace(t, from, to);
            if (!race.empty()) {
                highlights["top_river_sync_id"] = race[0].riverSyncId;
                highlights["top_river_read_ms"] = race[0].readMs;
            }
            if (race.size() >= 2) {
                highlights["runner_up_river_sync_id"] = race[1].riverSyncId;
                highlights["runner_up_river_read_ms"] = race[1].readMs;
                highlights["river_competition_gap_read_ms"] = race[0].readMs - race[1].readMs;
            }
        }
        store::CardWrite write;
        // Built from the type and start day, with no part for the device or the time, so computing
        // a period again addresses the same card.
        write.syncId = recapCardSyncIdFor(type, from);
        write.periodType = type;
        write.periodStartDay = from;
        write.periodEndDay = to;
        write.stats = std::move(stats);
        write.highlights = std::move(highlights);
        write.generatedAtMs = nowMs;
        write.updatedAtMs = nowMs;
        write.lastWriterDeviceId = deviceId;
        if (!sameFullCard(store::cardFor(t, type, from), write)) {
            store::upsertCard(t, write);
        }
        return true;
    });
}

}  // namespace kestrova::recaps
