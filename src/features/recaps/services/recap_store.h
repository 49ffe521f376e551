// The recap tables' SQL, worker side: every statement the repository, the recorder and the
// aggregation run, as functions of the database worker's Session. Only these read or write
// `recap_daily_thought_metrics` and `recap_cards`; reads skip tombstones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/query/session.h"
#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/models/recap_card_model.h"
#include "features/recaps/models/recap_series_types.h"

namespace kestrova::recaps::store {

inline constexpr std::string_view kMetricsTable = "recap_daily_thought_metrics";
inline constexpr std::string_view kCardsTable = "recap_cards";

struct MetricWrite {
    std::string dayKey;
    std::string thoughtSyncId;
    std::string deviceId;
    std::optional<std::string> riverSyncId;
    RecapCounters deltas;
    int tzOffsetMinutes = 0;
    std::int64_t writeTimeMs = 0;
};

struct CardWrite {
    std::string syncId;
    RecapPeriodType periodType = RecapPeriodType::day;
    std::string periodStartDay;
    std::string periodEndDay;
    RecapJson stats = RecapJson::object();
    RecapJson highlights = RecapJson::object();
    std::string quality = "full";
    std::string sourceMode = "exact";
    std::int64_t generatedAtMs = 0;
    std::int64_t updatedAtMs = 0;
    std::string lastWriterDeviceId;
};

// One statement that adds the deltas to the (day, note, device) row or inserts it; nothing at
// all when every delta is 0. Announces the metrics table.
void upsertDailyMetric(db::Session& s, const MetricWrite& write);
// Inserts the card or updates the one with its sync id (or its period), keeping the earliest
// non-null viewed time. Announces the cards table.
void upsertCard(db::Session& s, const CardWrite& write);
// Stamps an unviewed card as viewed now by `deviceId`; false when missing or already viewed.
bool markViewed(db::Session& s, std::string_view syncId, std::int64_t nowMs,
                std::string_view deviceId);

RecapCounters totals(db::Session& s, std::string_view start, std::string_view end);
RecapTopThought topThought(db::Session& s, std::string_view start, std::string_view end);
RecapTopRiver topRiver(db::Session& s, std::string_view start, std::string_view end);
std::vector<RecapRiverRaceEntry> riverRace(db::Session& s, std::string_view start,
                                           std::string_view end);
RecapDailyAverages dailyAverages(db::Session& s, std::string_view start, std::string_view end);
std::vector<RecapWeekBucket> weeklyDevelopment(db::Session& s, std::string_view start,
                                               std::string_view end);
std::vector<RecapDayLifecyclePoint> dayLifecycleSeries(db::Session& s, std::string_view start,
                                                       std::string_view end);
std::vector<RecapDayWordPoint> wordSeriesBetween(db::Session& s, const CivilDay& start,
                                                 const CivilDay& end);
std::optional<CivilDay> earliestThoughtDay(db::Session& s, const RecapClock& clock);
std::vector<RecapThoughtStackPoint> thoughtStackBetween(db::Session& s, std::string_view start,
                                                        std::string_view end,
                                                        const RecapClock& clock);
// The metrics' totals per day key of a range (days without live rows left out).
std::vector<std::pair<std::string, RecapCounters>> totalsByDay(db::Session& s,
                                                               std::string_view start,
                                                               std::string_view end);

std::optional<RecapCardModel> cardFor(db::Session& s, RecapPeriodType type, std::string_view start);
std::vector<RecapCardModel> listCards(db::Session& s, std::optional<RecapPeriodType> type);
// Live cards of a type whose start day lies in [start, end].
std::vector<RecapCardModel> cardsBetween(db::Session& s, RecapPeriodType type,
                                         std::string_view start, std::string_view end);
std::optional<RecapCardModel> latestUnviewedMonthCard(db::Session& s);
RecapPendingState pendingState(db::Session& s, const RecapClock& clock);

// The display name of a highlighted note or folder (see RecapRepository).
std::optional<std::string> thoughtHighlightName(db::Session& s, std::string_view syncId,
                                                bool revealSensitive);
std::optional<std::string> riverHighlightName(db::Session& s, std::string_view syncId,
                                              bool revealSensitive);

// Backfill counts of notes created, archived and deleted in [from, to) (instants).
struct BackfillCounts {
    std::int64_t created = 0;
    std::int64_t archived = 0;
    std::int64_t deleted = 0;
};
// The times the backfill counts by, read in one pass over the notes (every row's created_at and
// archived_at, and the updated_at of deleted notes, each sorted), so a period's counts are a few
// searches instead of three scans of the table per period.
class BackfillTimes {
  public:
    static BackfillTimes read(db::Session& s);
    BackfillCounts counts(const DateTime& from, const DateTime& to) const;

  private:
    std::vector<std::int64_t> created_;
    std::vector<std::int64_t> archived_;
    std::vector<std::int64_t> deleted_;
};

}  // namespace kestrova::recaps::store
