// The first and last day that have recap metrics, for the recap day charts.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"

namespace kestrova::notes {

struct RecapDayRange {
    DateTime start;  // local midnight
    DateTime end;
    friend bool operator==(const RecapDayRange&, const RecapDayRange&) = default;
};

// "yyyy-mm-dd" (three integer parts) as a local date; anything else gives none.
std::optional<DateTime> parseRecapDayKey(std::string_view key);

// None when there are no live metrics rows or a stored key is not a date.
Task<std::optional<RecapDayRange>> recapDayRange(db::AppDatabase& database);

}  // namespace kestrova::notes
