// The values the recap repository reads back: rankings, averages, week buckets and the day
// series behind the charts. Plain immutable records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/models/recap_card_model.h"

namespace kestrova::recaps {

// Selects the branch in barsOf. past90Days counts points rather than calendar days, so gaps in the
// data stretch it further back; the other two show a full calendar month or year.
enum class RecapWordTrendRange { past90Days, eachMonth, eachYear };

// "Past 90 days", "Month", "Year".
std::string_view recapWordTrendRangeLabel(RecapWordTrendRange range);

// The id is optional, so a default record means no thought was found, with a read time of 0.
struct RecapTopThought {
    std::int64_t readMs = 0;
    std::optional<std::string> thoughtSyncId;
    friend bool operator==(const RecapTopThought&, const RecapTopThought&) = default;
};

struct RecapTopRiver {
    std::int64_t readMs = 0;
    std::optional<std::string> riverSyncId;
    friend bool operator==(const RecapTopRiver&, const RecapTopRiver&) = default;
};

struct RecapRiverRaceEntry {
    std::int64_t editCount = 0;
    std::int64_t openCount = 0;
    std::int64_t readMs = 0;
    std::string riverSyncId;
    friend bool operator==(const RecapRiverRaceEntry&, const RecapRiverRaceEntry&) = default;
};

struct RecapDailyAverages {
    std::int64_t avgWordsAdded = 0;
    std::int64_t avgWordsDeleted = 0;
    std::int64_t avgCheckboxesChecked = 0;
    std::int64_t avgThoughtCreatedCount = 0;
    friend bool operator==(const RecapDailyAverages&, const RecapDailyAverages&) = default;
};

struct RecapWeekBucket {
    std::string weekStartDay;
    std::string weekEndDay;
    std::int64_t wordsAdded = 0;
    std::int64_t thoughtsCreated = 0;
    friend bool operator==(const RecapWeekBucket&, const RecapWeekBucket&) = default;
};

struct RecapDayLifecyclePoint {
    std::string dayKey;
    std::int64_t created = 0;
    std::int64_t archived = 0;
    std::int64_t deleted = 0;
    friend bool operator==(const RecapDayLifecyclePoint&, const RecapDayLifecyclePoint&) = default;
};

// dayKey is kept as text and parsed only when bars or bounds are built; a point whose key cannot
// be parsed is left out there.
struct RecapDayWordPoint {
    std::string dayKey;
    std::int64_t wordsAdded = 0;
    friend bool operator==(const RecapDayWordPoint&, const RecapDayWordPoint&) = default;
};

// The two counts are stacked into one bar, whose total is their sum.
struct RecapThoughtStackPoint {
    std::string dayKey;
    std::int64_t activeCount = 0;
    std::int64_t archivedCount = 0;
    friend bool operator==(const RecapThoughtStackPoint&, const RecapThoughtStackPoint&) = default;
};

struct RecapMetricDayBounds {
    CivilDay start;
    CivilDay end;
    friend bool operator==(const RecapMetricDayBounds&, const RecapMetricDayBounds&) = default;
};

// Either card can be absent without the other. Equality compares whole cards, including their
// stats and highlights JSON, so a change inside a card makes two states differ.
struct RecapPendingState {
    std::optional<RecapCardModel> dayCard;
    std::optional<RecapCardModel> monthCard;
    friend bool operator==(const RecapPendingState&, const RecapPendingState&) = default;
};

}  // namespace kestrova::recaps
