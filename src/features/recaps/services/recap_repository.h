// RecapRepository: the recap tables as the views and the aggregation reach them from the main
// loop. Each operation is one job on the database worker (the SQL is recap_store.h); writes
// announce their table, so the watched card lists follow without a refresh.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "db/app_database.h"
#include "features/recaps/services/recap_store.h"

namespace kestrova::recaps {

class RecapRepository {
  public:
    // `timers` drives the pending state's re-check (the main loop unless given).
    RecapRepository(std::shared_ptr<db::AppDatabase> database, RecapClock clock = {},
                    std::shared_ptr<TimerSource> timers = nullptr);

    db::AppDatabase& database() const { return *database_; }
    const RecapClock& clock() const { return clock_; }

    Task<void> upsertDailyMetric(store::MetricWrite write);
    Task<void> upsertCard(store::CardWrite write);
    // Stamps the card viewed now, by this device; nothing when it is missing or already viewed.
    Task<void> markViewed(std::string syncId);

    Task<RecapCounters> totals(std::string start, std::string end);
    Task<RecapTopThought> topThought(std::string start, std::string end);
    Task<RecapTopRiver> topRiver(std::string start, std::string end);
    Task<std::vector<RecapRiverRaceEntry>> riverRace(std::string start, std::string end);
    Task<RecapDailyAverages> dailyAverages(std::string start, std::string end);
    Task<std::vector<RecapWeekBucket>> weeklyDevelopment(std::string start, std::string end);
    Task<std::vector<RecapDayLifecyclePoint>> dayLifecycleSeries(std::string start,
                                                                 std::string end);
    Task<std::optional<RecapMetricDayBounds>> metricDayBounds();
    Task<std::vector<RecapDayWordPoint>> wordSeriesBetween(CivilDay start, CivilDay end);
    Task<std::vector<RecapDayWordPoint>> wordSeriesForRange(RecapWordTrendRange range);
    Task<std::optional<CivilDay>> earliestThoughtDay();
    Task<std::vector<RecapThoughtStackPoint>> thoughtStackBetween(std::string start,
                                                                  std::string end);
    Task<std::vector<RecapThoughtStackPoint>> thoughtStackForRange(RecapWordTrendRange range);

    Task<std::optional<RecapCardModel>> cardFor(RecapPeriodType type, std::string start);
    Task<std::vector<RecapCardModel>> listCards(std::optional<RecapPeriodType> type);
    Stream<std::vector<RecapCardModel>> watchCards(std::optional<RecapPeriodType> type);
    Task<std::optional<RecapCardModel>> latestUnviewedMonthCard();
    Task<RecapPendingState> pendingState();
    // Re-read after every write to the cards table, and every 60 s while listened to.
    Stream<RecapPendingState> watchPendingState();

    // The name a highlight shows: none for a missing row or a sensitive one not revealed;
    // a deleted note reads "Untitled thought", a deleted folder "No river highlight".
    Task<std::optional<std::string>> thoughtHighlightName(std::string syncId, bool revealSensitive);
    Task<std::optional<std::string>> riverHighlightName(std::string syncId, bool revealSensitive);

  private:
    std::shared_ptr<db::AppDatabase> database_;
    RecapClock clock_;
    std::shared_ptr<TimerSource> timers_;
};

}  // namespace kestrova::recaps
