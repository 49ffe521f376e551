/*
 * Runs the passes that create and refresh recap cards. ensureRecentCards starts runPasses, which
 * repeats runPass for as long as new requests came in meanwhile; the state shared between calls is
 * passDone_, rerunRequested_ and stopping_. A pass first backfills from the notes, then computes
 * recent cards from the counters, then looks for older cards that no longer match their counters.
 * Queries and writes run as jobs on the database's derived-work worker, while the coroutines here
 * choose the periods and await one job after another.
 */
#include "features/recaps/services/recap_aggregation_service.h"

#include <map>
#include <utility>

#include "db/query/memory_map.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::recaps {

namespace {

Task<void> nothingToWait() {
    co_return;
}

// Backfilled cards are stored as partial and hybrid_backfill, so they fail this test and stay open
// to replacement by a card computed from the counters.
bool isFullExact(const RecapCardModel& card) {
    return card.quality == "full" && card.sourceMode == "exact";
}

}  // namespace

RecapAggregationService::RecapAggregationService(std::shared_ptr<db::AppDatabase> database,
                                                 std::shared_ptr<RecapRepository> repository,
                                                 std::shared_ptr<PreferencesStore> preferences)
    : database_(std::move(database)),
      repository_(std::move(repository)),
      preferences_(std::move(preferences)) {}

Task<void> RecapAggregationService::ensureRecentCards() {
    if (stopping_) {
        return nothingToWait();
    }
    if (passRunning()) {
        rerunRequested_ = true;
        return nothingToWait();
    }
    // The coroutine gets an owning pointer, so the service survives its awaits even if the caller
    // lets go. shared_from_this needs the object to be held by a shared_ptr already and throws
    // std::bad_weak_ptr otherwise.
    return runPasses(shared_from_this());
}

// stopping_ is not reset here, so later calls to ensureRecentCards start nothing. A running pass
// tests it between backfill cards, after the backfill and before a rerun. If that pass fails, this
// still completes normally: passDone_ is completed on both paths and the error goes to whoever
// awaits the pass.
Task<void> RecapAggregationService::stopForExit() {
    stopping_ = true;
    if (!passRunning()) {
        co_return;
    }
    auto waiting = passDone_->future();
    co_await std::move(waiting);
}

Task<void> RecapAggregationService::runPasses(std::shared_ptr<RecapAggregationService> self) {
    self->passDone_ = std::make_shared<Completer<void>>();
    // Clears passDone_ before completing it, so code resumed by the completion already sees
    // passRunning() return false. A rerun requested during a failed pass is dropped here.
    auto finish = [&self] {
        self->rerunRequested_ = false;
        std::exchange(self->passDone_, nullptr)->complete();
    };
    try {
        do {
            // Reset before the pass and not after it, so a request that arrives while the pass is
            // suspended survives until the loop test. Several such requests make one extra pass.
            self->rerunRequested_ = false;
            co_await self->runPass();
        } while (self->rerunRequested_ && !self->stopping_);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

Task<std::string> RecapAggregationService::deviceId() {
    return db::getDeviceId(*database_);
}

Task<void> RecapAggregationService::runPass() {
    co_await backfillOnce();
    if (stopping_) {
        co_return;
    }
    const RecapClock& clock = repository_->clock();
    const DateTime now = clock.now();
    // Before 07:00 the pass ends with the backfill above: at 06:59 the hour is 6 and nothing below
    // runs.
    if (clock.hourOf(now) < 7) {
        co_return;
    }
    const CivilDay today = clock.dayOf(now);
    // Forced, because the counters of these days may still grow after a full card was stored. On
    // the 10th this covers the 10th back to the 7th, and recomputeLateCards takes over from the
    // 6th.
    for (int back = 0; back <= 3; ++back) {
        const CivilDay day = today.addDays(-back);
        co_await ensureCard(day, day, RecapPeriodType::day, true);
    }
    // Going to the first of the month before stepping back avoids days the shorter month lacks: 31
    // March becomes 1 March, then 1 February. Rows that reach last month after its card is full
    // are found by recomputeLateCards.
    const CivilDay lastMonth = today.firstOfMonth().addMonths(-1);
    co_await ensureCard(lastMonth, lastMonth.lastOfMonth(), RecapPeriodType::month);
    co_await recomputeLateCards(today);
}

Task<void> RecapAggregationService::ensureCard(CivilDay start, CivilDay end, RecapPeriodType type,
                                               bool forceRecompute) {
    if (!forceRecompute) {
        auto looking = repository_->cardFor(type, recapDayKey(start));
        const auto card = co_await std::move(looking);
        if (card && isFullExact(*card) && card->periodEndDay == recapDayKey(end)) {
            co_return;
        }
    }
    co_await computeCard(start, end, type);
}

Task<bool> RecapAggregationService::computeCard(CivilDay start, CivilDay end,
                                                RecapPeriodType type) {
    auto reading = deviceId();
    const std::string device = co_await std::move(reading);
    const std::int64_t nowMs = repository_->clock().now().epochMillis();
    auto computing =
        database_->derivedWork().run([start, end, type, nowMs, device](db::Session& s) {
            return computeCardOnWorker(s, start, end, type, nowMs, device);
        });
    co_return co_await std::move(computing);
}

// Cards are compared with the metrics as they are now: counters only grow, so a period whose
// totals differ from its card's gained rows after it was computed (another device's, synced
// late) and is computed again. A period with activity but no full card gets one.
Task<void> RecapAggregationService::recomputeLateCards(CivilDay today) {
    // The horizon counts today, so 92 days reach back to today minus 91. The newest four days are
    // left out because runPass has just recomputed them.
    const CivilDay first = today.addDays(-(kRecapDayHorizon - 1));
    const CivilDay last = today.addDays(-4);
    auto reading = database_->derivedWork().run([first, last](db::Session& s) {
        return std::make_pair(
            store::totalsByDay(s, recapDayKey(first), recapDayKey(last)),
            store::cardsBetween(s, RecapPeriodType::day, recapDayKey(first), recapDayKey(last)));
    });
    const auto [days, cards] = co_await std::move(reading);
    // Holds pointers into cards, which stays in this coroutine's frame across the awaits below.
    std::map<std::string, const RecapCardModel*> byStart;
    for (const RecapCardModel& card : cards) {
        byStart.emplace(card.periodStartDay, &card);
    }
    const auto stale = [](const RecapCardModel* card, const RecapCounters& totals) {
        return card == nullptr || !isFullExact(*card) ||
               RecapCounters::fromJson(card->totals()) != totals;
    };
    for (const auto& [key, totals] : days) {
        const auto day = parseDayKey(key);
        const auto found = byStart.find(key);
        if (day && totals.anyAboveZero() &&
            stale(found == byStart.end() ? nullptr : found->second, totals)) {
            co_await computeCard(*day, *day, RecapPeriodType::day);
        }
    }
    for (int back = 1; back <= kRecapMonthHorizon; ++back) {
        const CivilDay start = today.firstOfMonth().addMonths(-back);
        const CivilDay end = start.lastOfMonth();
        auto checking = database_->derivedWork().run([start, end](db::Session& s) {
            return std::make_pair(store::totals(s, recapDayKey(start), recapDayKey(end)),
                                  store::cardFor(s, RecapPeriodType::month, recapDayKey(start)));
        });
        const auto [totals, card] = co_await std::move(checking);
        if (totals.anyAboveZero() && stale(card ? &*card : nullptr, totals)) {
            co_await computeCard(start, end, RecapPeriodType::month);
        }
    }
}

Task<void> RecapAggregationService::backfillOnce() {
    if (preferences_ && preferences_->getBool(kRecapBackfillCompletedKey).value_or(false)) {
        co_return;
    }
    // One pass over the notes for all the periods; it touches every page of the table, which is
    // let go after it.
    auto reading = database_->derivedWork().run([](db::Session& s) {
        const db::MappedPagesRelease release(s);
        return std::make_shared<const store::BackfillTimes>(store::BackfillTimes::read(s));
    });
    const std::shared_ptr<const store::BackfillTimes> times = co_await std::move(reading);
    const CivilDay today = repository_->clock().today();
    // Starts two days back, so today and yesterday get no backfill card, and ends at 91, the
    // oldest day recomputeLateCards looks at.
    for (int back = 2; back <= 91 && !stopping_; ++back) {
        const CivilDay day = today.addDays(-back);
        co_await backfillCard(day, day, RecapPeriodType::day, times);
    }
    for (int back = 1; back <= 12 && !stopping_; ++back) {
        const CivilDay start = today.firstOfMonth().addMonths(-back);
        co_await backfillCard(start, start.lastOfMonth(), RecapPeriodType::month, times);
    }
    if (stopping_) {
        co_return;  // not complete: the next start backfills again
    }
    if (preferences_) {
        preferences_->setBool(kRecapBackfillCompletedKey, true);
    }
}

Task<void> RecapAggregationService::backfillCard(
    CivilDay start, CivilDay end, RecapPeriodType type,
    std::shared_ptr<const store::BackfillTimes> times) {
    auto reading = deviceId();
    const std::string device = co_await std::move(reading);
    const RecapClock clock = repository_->clock();
    const std::int64_t nowMs = clock.now().epochMillis();
    // The upper bound is the start of the day after end, so the whole last day lies before it.
    // Both bounds come from the clock, not from adding 24 hours, which would be off on a day when
    // the clocks change.
    const DateTime from = clock.startOfDay(start);
    const DateTime to = clock.startOfDay(end.addDays(1));
    auto writing = database_->derivedWork().run([=](db::Session& s) {
        s.transaction([&](db::Session& t) {
            const store::BackfillCounts counts = times->counts(from, to);
            if (counts.created <= 0 && counts.archived <= 0 && counts.deleted <= 0) {
                return;
            }
            const auto stored = store::cardFor(t, type, recapDayKey(start));
            // A card computed from the counters holds more than these three totals, so the
            // backfill must not replace it. The lookup shares the transaction with the write, so
            // both see the same stored card.
            if (stored && isFullExact(*stored)) {
                return;
            }
            RecapCounters totals;
            totals[RecapCounter::thoughtCreatedCount] = counts.created;
            totals[RecapCounter::thoughtDeletedCount] = counts.deleted;
            totals[RecapCounter::thoughtArchivedCount] = counts.archived;
            store::CardWrite write;
            write.syncId = recapCardSyncIdFor(type, recapDayKey(start));
            write.periodType = type;
            write.periodStartDay = recapDayKey(start);
            write.periodEndDay = recapDayKey(end);
            write.stats = {
                {"range", {{"start_day", write.periodStartDay}, {"end_day", write.periodEndDay}}},
                {"totals", totals.toJson()},
                {"comparison", RecapJson::object()}};
            write.highlights = RecapJson::object();
            write.quality = "partial";
            write.sourceMode = "hybrid_backfill";
            write.generatedAtMs = nowMs;
            write.updatedAtMs = nowMs;
            write.lastWriterDeviceId = device;
            // A backfill that runs again (it failed before its end) rewrites nothing unchanged.
            if (stored && stored->stats == write.stats && stored->quality == write.quality) {
                return;
            }
            store::upsertCard(t, write);
        });
    });
    co_await std::move(writing);
}

}  // namespace kestrova::recaps
