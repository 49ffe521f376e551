// RecapAggregationService: turns the daily counters into recap cards. One pass backfills the
// past once from the notes table, then (from 07:00 local time) recomputes the day cards of today
// and the three days before, computes last month's card, and recomputes any card within the
// backfill horizon whose period gained metric rows since (rows that arrived late by sync).
//
// Passes are single-flight: a pass requested while one runs runs once afterwards, and a card
// whose recomputation equals what is stored is not written again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "features/recaps/services/recap_repository.h"

namespace kestrova::recaps {

inline constexpr std::string_view kRecapBackfillCompletedKey = "recap_backfill_completed_v1";
// How far back late metric rows still change a card.
inline constexpr int kRecapDayHorizon = 92;
inline constexpr int kRecapMonthHorizon = 12;

class RecapAggregationService : public std::enable_shared_from_this<RecapAggregationService> {
  public:
    // `preferences` may be null (the backfill then runs on every pass, writing nothing new).
    RecapAggregationService(std::shared_ptr<db::AppDatabase> database,
                            std::shared_ptr<RecapRepository> repository,
                            std::shared_ptr<PreferencesStore> preferences);

    // One pass; a call while a pass runs completes at once and has the pass run once more.
    Task<void> ensureRecentCards();

    // Computes the card unless a full, exact one of the same end exists (or always when forced).
    Task<void> ensureCard(CivilDay start, CivilDay end, RecapPeriodType type,
                          bool forceRecompute = false);
    // Computes and stores the card; false when the period had no activity (nothing written).
    Task<bool> computeCard(CivilDay start, CivilDay end, RecapPeriodType type);
    Task<void> backfillOnce();
    Task<void> backfillCard(CivilDay start, CivilDay end, RecapPeriodType type,
                            std::shared_ptr<const store::BackfillTimes> times);

    bool passRunning() const noexcept { return passDone_ != nullptr; }
    // The app is closing: the running pass stops after the card it is on (a backfill cut short
    // runs again at the next start) and this completes when it has, so no pass is left waiting
    // on the database as it closes.
    Task<void> stopForExit();

  private:
    static Task<void> runPasses(std::shared_ptr<RecapAggregationService> self);
    Task<void> runPass();
    Task<void> recomputeLateCards(CivilDay today);
    Task<std::string> deviceId();

    std::shared_ptr<db::AppDatabase> database_;
    std::shared_ptr<RecapRepository> repository_;
    std::shared_ptr<PreferencesStore> preferences_;
    bool rerunRequested_ = false;
    bool stopping_ = false;
    std::shared_ptr<Completer<void>> passDone_;  // set while a pass runs
};

// Worker side: computes the card of [start, end] and stores it unless an equal full card is
// stored; returns whether the period had activity.
bool computeCardOnWorker(db::Session& s, const CivilDay& start, const CivilDay& end,
                         RecapPeriodType type, std::int64_t nowMs, const std::string& deviceId);

}  // namespace kestrova::recaps
