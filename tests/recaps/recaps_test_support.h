// A fresh in-memory database per test, a clock pinned to a chosen local time in a named zone,
// and the raw inserts the recap tests seed with.
#pragma once

#include <memory>
#include <string>

#include "../notes/notes_test_support.h"
#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/services/recap_repository.h"

namespace kestrova::recaps::testing {

using notes::testing::openTestDatabase;
using notes::testing::wait;

// A clock whose time the test moves; the zone is Europe/Berlin unless given.
struct FakeClock {
    std::shared_ptr<DateTime> now = std::make_shared<DateTime>(DateTime::nowUtc());
    std::shared_ptr<const RecapTimeZone> zone = namedTimeZone("Europe/Berlin");

    RecapClock clock() const {
        return {zone, [now = now] { return *now; }};
    }
    // Sets the local wall time in the clock's zone.
    void setLocal(int year, int month, int day, int hour = 12, int minute = 0) {
        const std::int64_t wall =
            (CivilDay{year, month, day}.dayNumber() * 86'400 + hour * 3600 + minute * 60) *
            1'000'000LL;
        *now = DateTime{zone->epochMicrosOfWall(wall), true};
    }
};

inline void insertMetric(db::AppDatabase& db, const std::string& day, const std::string& thought,
                         const std::string& device, const std::string& columns,
                         const std::string& values, std::optional<std::string> river = {}) {
    wait(db.customInsert(
        "INSERT INTO recap_daily_thought_metrics (sync_id, day_key, device_id, thought_sync_id, "
        "river_sync_id, updated_at" +
            (columns.empty() ? "" : ", " + columns) + ") VALUES (?, ?, ?, ?, ?, 0" +
            (values.empty() ? "" : ", " + values) + ")",
        {"recap-metric:" + day + ":" + thought + ":" + device, day, device, thought,
         river ? db::SqlValue(*river) : db::SqlValue(nullptr)},
        {{"recap_daily_thought_metrics"}}));
}

inline std::int64_t scalar(db::AppDatabase& db, const std::string& sql,
                           std::vector<db::SqlValue> args = {}) {
    const auto rows = wait(db.customSelect(sql, std::move(args)));
    return rows.front().read<std::int64_t>(rows.front().label(0));
}

}  // namespace kestrova::recaps::testing
