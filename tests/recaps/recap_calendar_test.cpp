// Day keys and calendar steps through an injected zone: never multiples of 86,400 s.
#include "features/recaps/models/recap_calendar.h"

#include <gtest/gtest.h>

#include "recaps_test_support.h"

namespace kestrova::recaps {
namespace {

TEST(RecapCalendar, DayKeysFollowTheLocalDateOfTheZone) {
    testing::FakeClock fake;
    const RecapClock clock = fake.clock();
    // 23:59 and 00:01 local are on either side of midnight, whatever the UTC date.
    fake.setLocal(2025, 6, 30, 23, 59);
    EXPECT_EQ(recapDayKey(clock.today()), "2025-06-30");
    EXPECT_EQ(clock.dayOf(fake.now->toUtc()).day, 30);
    EXPECT_EQ(fake.now->toUtc().parts().day, 30);  // 21:59 UTC
    fake.setLocal(2025, 7, 1, 0, 1);
    EXPECT_EQ(recapDayKey(clock.today()), "2025-07-01");
    EXPECT_EQ(fake.now->toUtc().parts().day, 30);  // still 22:01 UTC on the 30th
    EXPECT_EQ(clock.offsetMinutesAt(*fake.now), 120);
    EXPECT_EQ(clock.hourOf(*fake.now), 0);
}

TEST(RecapCalendar, DaylightSavingDaysAreWholeCalendarDays) {
    testing::FakeClock fake;
    const RecapClock clock = fake.clock();
    // 30 March 2025 has 23 hours in Berlin, 26 October 25.
    const CivilDay spring{2025, 3, 30};
    EXPECT_EQ(clock.startOfDay(spring.addDays(1)).difference(clock.startOfDay(spring)),
              std::chrono::hours(23));
    const CivilDay autumn{2025, 10, 26};
    EXPECT_EQ(clock.startOfDay(autumn.addDays(1)).difference(clock.startOfDay(autumn)),
              std::chrono::hours(25));
    EXPECT_EQ(clock.dayOf(clock.startOfDay(autumn.addDays(1))), autumn.addDays(1));
    // Steps, weeks and months are calendar facts.
    EXPECT_EQ((CivilDay{2025, 3, 1}.addDays(-1)), (CivilDay{2025, 2, 28}));
    EXPECT_EQ((CivilDay{2025, 1, 15}.addMonths(-1)), (CivilDay{2024, 12, 1}));
    EXPECT_EQ((CivilDay{2024, 2, 10}.lastOfMonth()), (CivilDay{2024, 2, 29}));
    EXPECT_EQ((CivilDay{2025, 7, 1}.weekday()), 2);
    EXPECT_EQ((CivilDay{2025, 7, 1}.mondayOnOrBefore()), (CivilDay{2025, 6, 30}));
    EXPECT_THROW(namedTimeZone("Mars/Olympus"), std::invalid_argument);
}

}  // namespace
}  // namespace kestrova::recaps
