#include "features/recaps/services/recap_repository.h"

#include "db/tables/sync_metadata.h"
#include "features/recaps/services/recap_pending_watch.h"
#include "notes/services/recap_day_range.h"

namespace kestrova::recaps {

std::string_view recapWordTrendRangeLabel(RecapWordTrendRange range) {
    switch (range) {
        case RecapWordTrendRange::past90Days:
            return "Past 90 days";
        case RecapWordTrendRange::eachMonth:
            return "Month";
        case RecapWordTrendRange::eachYear:
            return "Year";
    }
    return "Past 90 days";
}

RecapRepository::RecapRepository(std::shared_ptr<db::AppDatabase> database, RecapClock clock,
                                 std::shared_ptr<TimerSource> timers)
    : database_(std::move(database)),
      clock_(std::move(clock)),
      timers_(timers ? std::move(timers) : mainLoopTimerSource()) {}

Task<void> RecapRepository::upsertDailyMetric(store::MetricWrite write) {
    return database_->run(
        [write = std::move(write)](db::Session& s) { store::upsertDailyMetric(s, write); });
}

Task<void> RecapRepository::upsertCard(store::CardWrite write) {
    return database_->run(
        [write = std::move(write)](db::Session& s) { store::upsertCard(s, write); });
}

Task<void> RecapRepository::markViewed(std::string syncId) {
    const std::int64_t nowMs = clock_.now().epochMillis();
    return database_->run(
        [database = database_.get(), syncId = std::move(syncId), nowMs](db::Session& s) {
            s.transaction([&](db::Session& inner) {
                store::markViewed(inner, syncId, nowMs, db::deviceId(inner, *database));
            });
        });
}

Task<RecapCounters> RecapRepository::totals(std::string start, std::string end) {
    return database_->run([start = std::move(start), end = std::move(end)](db::Session& s) {
        return store::totals(s, start, end);
    });
}

Task<RecapTopThought> RecapRepository::topThought(std::string start, std::string end) {
    return database_->run([start = std::move(start), end = std::move(end)](db::Session& s) {
        return store::topThought(s, start, end);
    });
}

Task<RecapTopRiver> RecapRepository::topRiver(std::string start, std::string end) {
    return database_->run([start = std::move(start), end = std::move(end)](db::Session& s) {
        return store::topRiver(s, start, end);
    });
}

Task<std::vector<RecapRiverRaceEntry>> RecapRepository::riverRace(std::string start,
                                                                  std::string end) {
    return database_->run([start = std::move(start), end = std::move(end)](db::Session& s) {
        return store::riverRace(s, start, end);
    });
}

Task<RecapDailyAverages> RecapRepository::dailyAverages(std::string start, std::string end) {
    return database_->run([start = std::move(start), end = std::move(end)](db::Session& s) {
        return store::dailyAverages(s, start, end);
    });
}

Task<std::vector<RecapWeekBucket>> RecapRepository::weeklyDevelopment(std::string start,
                                                                      std::string end) {
    return database_->run([start = std::move(start), end = std::move(end)](db::Session& s) {
        return store::weeklyDevelopment(s, start, end);
    });
}

Task<std::vector<RecapDayLifecyclePoint>> RecapRepository::dayLifecycleSeries(std::string start,
                                                                              std::string end) {
    return database_->run([start = std::move(start), end = std::move(end)](db::Session& s) {
        return store::dayLifecycleSeries(s, start, end);
    });
}

Task<std::optional<RecapMetricDayBounds>> RecapRepository::metricDayBounds() {
    auto reading = notes::recapDayRange(*database_);
    const auto range = co_await std::move(reading);
    if (!range) {
        co_return std::nullopt;
    }
    // The data layer reads the keys as local midnights; their fields are the stored dates.
    const auto civil = [](const DateTime& t) {
        const DateTimeParts p = t.toLocal().parts();
        return CivilDay{p.year, p.month, p.day};
    };
    co_return RecapMetricDayBounds{civil(range->start), civil(range->end)};
}

Task<std::vector<RecapDayWordPoint>> RecapRepository::wordSeriesBetween(CivilDay start,
                                                                        CivilDay end) {
    return database_->run(
        [start, end](db::Session& s) { return store::wordSeriesBetween(s, start, end); });
}

Task<std::vector<RecapDayWordPoint>> RecapRepository::wordSeriesForRange(
    RecapWordTrendRange range) {
    const CivilDay today = clock_.today();
    if (range == RecapWordTrendRange::past90Days) {
        co_return co_await wordSeriesBetween(today.addDays(-89), today);
    }
    auto bounding = metricDayBounds();
    const auto bounds = co_await std::move(bounding);
    if (!bounds) {
        co_return std::vector<RecapDayWordPoint>{};
    }
    co_return co_await wordSeriesBetween(bounds->start, std::max(today, bounds->end));
}

Task<std::optional<CivilDay>> RecapRepository::earliestThoughtDay() {
    return database_->run(
        [clock = clock_](db::Session& s) { return store::earliestThoughtDay(s, clock); });
}

Task<std::vector<RecapThoughtStackPoint>> RecapRepository::thoughtStackBetween(std::string start,
                                                                               std::string end) {
    return database_->run(
        [start = std::move(start), end = std::move(end), clock = clock_](db::Session& s) {
            return store::thoughtStackBetween(s, start, end, clock);
        });
}

Task<std::vector<RecapThoughtStackPoint>> RecapRepository::thoughtStackForRange(
    RecapWordTrendRange range) {
    return database_->run([range, clock = clock_](db::Session& s) {
        const CivilDay today = clock.today();
        std::optional<CivilDay> first = today.addDays(-89);
        if (range != RecapWordTrendRange::past90Days) {
            first = store::earliestThoughtDay(s, clock);
        }
        if (!first) {
            return std::vector<RecapThoughtStackPoint>{};
        }
        return store::thoughtStackBetween(s, recapDayKey(*first), recapDayKey(today), clock);
    });
}

Task<std::optional<RecapCardModel>> RecapRepository::cardFor(RecapPeriodType type,
                                                             std::string start) {
    return database_->run([type, start = std::move(start)](db::Session& s) {
        return store::cardFor(s, type, start);
    });
}

Task<std::vector<RecapCardModel>> RecapRepository::listCards(std::optional<RecapPeriodType> type) {
    return database_->run([type](db::Session& s) { return store::listCards(s, type); });
}

Stream<std::vector<RecapCardModel>> RecapRepository::watchCards(
    std::optional<RecapPeriodType> type) {
    return database_->watchQuery<std::vector<RecapCardModel>>(
        [type](db::Session& s) { return store::listCards(s, type); },
        {std::string(store::kCardsTable)});
}

Task<std::optional<RecapCardModel>> RecapRepository::latestUnviewedMonthCard() {
    return database_->run([](db::Session& s) { return store::latestUnviewedMonthCard(s); });
}

Task<RecapPendingState> RecapRepository::pendingState() {
    return database_->run(
        [clock = clock_](db::Session& s) { return store::pendingState(s, clock); });
}

Stream<RecapPendingState> RecapRepository::watchPendingState() {
    auto writes = database_->watchQuery<RecapPendingState>(
        [clock = clock_](db::Session& s) { return store::pendingState(s, clock); },
        {std::string(store::kCardsTable)});
    // The re-read holds the database, not the repository, which may go before the watch ends.
    auto read = [database = database_, clock = clock_] {
        return database->run([clock](db::Session& s) { return store::pendingState(s, clock); });
    };
    return pendingStateWithTicks(std::move(writes), std::move(read), timers_);
}

Task<std::optional<std::string>> RecapRepository::thoughtHighlightName(std::string syncId,
                                                                       bool revealSensitive) {
    return database_->run([syncId = std::move(syncId), revealSensitive](db::Session& s) {
        return store::thoughtHighlightName(s, syncId, revealSensitive);
    });
}

Task<std::optional<std::string>> RecapRepository::riverHighlightName(std::string syncId,
                                                                     bool revealSensitive) {
    return database_->run([syncId = std::move(syncId), revealSensitive](db::Session& s) {
        return store::riverHighlightName(s, syncId, revealSensitive);
    });
}

}  // namespace kestrova::recaps
