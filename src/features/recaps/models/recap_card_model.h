// A recap card as the views hold it (one `recap_cards` row), its period type, and the counters
// and totals behind its statistics. The stats and highlights stay JSON objects: a card can
// arrive from another device, so readers go through the lenient readers of recap_values.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "db/query/result_row.h"
#include "features/recaps/models/recap_values.h"

namespace kestrova::recaps {

enum class RecapPeriodType { day, week, month, year };

inline constexpr std::array<RecapPeriodType, 4> kRecapPeriodTypes = {
    RecapPeriodType::day, RecapPeriodType::week, RecapPeriodType::month, RecapPeriodType::year};

// "day", "week", "month", "year".
std::string_view recapPeriodName(RecapPeriodType type);
// "Day", "Week", "Month", "Year".
std::string_view recapPeriodLabel(RecapPeriodType type);
// Trimmed and lower-cased; anything else (and none) reads as day.
RecapPeriodType recapPeriodTypeFromName(std::optional<std::string_view> name);

// "recap-card:<period>:<start day>".
std::string recapCardSyncIdFor(RecapPeriodType type, std::string_view periodStartDay);

// The eleven counters in their column (and stats key) order.
inline constexpr std::array<std::string_view, 11> kRecapCounterKeys = {"words_added",
                                                                       "words_deleted",
                                                                       "checkboxes_checked",
                                                                       "checkboxes_unchecked",
                                                                       "read_ms",
                                                                       "open_count",
                                                                       "edit_count",
                                                                       "thought_created_count",
                                                                       "thought_deleted_count",
                                                                       "thought_archived_count",
                                                                       "thought_unarchived_count"};

enum class RecapCounter : std::size_t {
    wordsAdded,
    wordsDeleted,
    checkboxesChecked,
    checkboxesUnchecked,
    readMs,
    openCount,
    editCount,
    thoughtCreatedCount,
    thoughtDeletedCount,
    thoughtArchivedCount,
    thoughtUnarchivedCount,
};

// One value per counter: the deltas of a report or the sums of a range.
struct RecapCounters {
    std::array<std::int64_t, 11> values{};

    std::int64_t& operator[](RecapCounter c) { return values[static_cast<std::size_t>(c)]; }
    std::int64_t operator[](RecapCounter c) const { return values[static_cast<std::size_t>(c)]; }
    std::int64_t get(std::string_view key) const;
    bool anyAboveZero() const;
    bool allZero() const;
    // {"words_added": .., ...} in counter order.
    RecapJson toJson() const;
    static RecapCounters fromJson(const RecapJson& totals);
    friend bool operator==(const RecapCounters&, const RecapCounters&) = default;
};

struct RecapCardModel {
    std::string syncId;
    RecapPeriodType periodType = RecapPeriodType::day;
    std::string periodStartDay;
    std::string periodEndDay;
    RecapJson stats = RecapJson::object();
    RecapJson highlights = RecapJson::object();
    std::string quality = "full";
    std::string sourceMode = "exact";
    std::optional<DateTime> viewedAt;
    bool deleted = false;

    // A `recap_cards` row; missing and malformed values take the defaults above.
    static RecapCardModel fromRow(const db::ResultRow& row);

    const RecapJson& totals() const { return recapObjectAt(stats, "totals"); }
    friend bool operator==(const RecapCardModel&, const RecapCardModel&) = default;
};

// Lenient readers of SQL values: an integer unchanged, a real truncated, integer text parsed,
// anything else `fallback`; a flag is true for a non-zero number or the text "1" / "true".
std::int64_t sqlInt(const db::SqlValue* value, std::int64_t fallback = 0);
bool sqlFlag(const db::SqlValue* value);

}  // namespace kestrova::recaps
