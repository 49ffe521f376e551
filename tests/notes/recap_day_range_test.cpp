// The span of days with live recap metrics.
#include "notes/services/recap_day_range.h"

#include <gtest/gtest.h>

#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Runs recapDayRange against one database that gains a raw row at each step, so every expectation
// rests on the rows added before it. The closing lines test parseRecapDayKey by itself.
TEST(RecapDayRange, LiveRowsOnlyAndDayKeysMustBeDates) {
    auto db = openTestDatabase();
    EXPECT_FALSE(wait(recapDayRange(*db)).has_value());
    const auto add = [&](const std::string& id, const std::string& day, int deleted) {
        wait(db->customInsert(
            "INSERT INTO recap_daily_thought_metrics (sync_id, day_key, device_id, "
            "thought_sync_id, updated_at, deleted) VALUES (?, ?, 'd', 't', 0, ?)",
            {id, day, std::int64_t{deleted}}, {{"recap_daily_thought_metrics"}}));
    };
    add("gone", "2020-01-01", 1);
    // The only row is marked deleted, so the result is empty, just as for an empty table.
    EXPECT_FALSE(wait(recapDayRange(*db)).has_value());
    add("a", "2026-03-04", 0);
    EXPECT_EQ(wait(recapDayRange(*db)),
              (RecapDayRange{DateTime::localFrom(2026, 3, 4), DateTime::localFrom(2026, 3, 4)}));
    add("b", "2026-12-31", 0);
    EXPECT_EQ(wait(recapDayRange(*db))->end, DateTime::localFrom(2026, 12, 31));
    // As text, 'x' sorts above every digit, so this key becomes the upper bound. One unreadable
    // bound empties the whole range, although the two valid days remain.
    add("c", "2026-xx-01", 0);  // sorts last and is no date
    EXPECT_FALSE(wait(recapDayRange(*db)).has_value());

    // Two parts are too few and four are too many.
    EXPECT_FALSE(parseRecapDayKey("2026-03").has_value());
    EXPECT_FALSE(parseRecapDayKey("2026-03-04-1").has_value());
}

}  // namespace
}  // namespace kestrova::notes
