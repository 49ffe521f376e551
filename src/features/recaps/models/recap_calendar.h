// Local calendar dates of the recaps: day keys ("yyyy-MM-dd"), steps of whole days and months,
// Monday-first weekdays, and the one time zone every recap date goes through. Steps are counted
// on the calendar, never as multiples of 86,400 s, so a daylight-saving change neither repeats
// nor skips a day. The zone is injected, so tests pin one (and its transitions) without TZ.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"

namespace kestrova::recaps {

struct CivilDay {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31

    // Days since 1970-01-01.
    std::int64_t dayNumber() const;
    static CivilDay fromDayNumber(std::int64_t days);
    // Fields out of range carry over (month 13 is January of the next year, day 0 the last day
    // of the month before).
    static CivilDay normalized(std::int64_t year, std::int64_t month, std::int64_t day);

    CivilDay addDays(std::int64_t days) const { return fromDayNumber(dayNumber() + days); }
    CivilDay firstOfMonth() const { return {year, month, 1}; }
    CivilDay lastOfMonth() const;
    // The first day of the month `months` away.
    CivilDay addMonths(int months) const { return normalized(year, month + months, 1); }
    // 1 = Monday ... 7 = Sunday.
    int weekday() const;
    // The Monday on or before this day.
    CivilDay mondayOnOrBefore() const { return addDays(1 - weekday()); }
    int daysInMonth() const;

    friend bool operator==(const CivilDay&, const CivilDay&) = default;
    friend std::strong_ordering operator<=>(const CivilDay& a, const CivilDay& b) {
        return a.dayNumber() <=> b.dayNumber();
    }
};

// "yyyy-MM-dd": the year padded to four digits, month and day to two.
std::string recapDayKey(const CivilDay& day);
// Three "-"-separated integers (single digits allowed: "2025-3-7" is 7 March 2025), carried
// over like CivilDay::normalized; anything else gives none.
std::optional<CivilDay> parseDayKey(std::string_view key);

// A time zone: its offset at an instant and the instant of a wall-clock time.
class RecapTimeZone {
  public:
    virtual ~RecapTimeZone() = default;
    // Seconds east of UTC at the instant.
    virtual int offsetSecondsAt(std::int64_t epochMicros) const = 0;
    // The instant of a wall time given as microseconds read as if in UTC: a wall time that
    // occurs twice gives the earlier instant, one inside a gap moves forward by the gap.
    virtual std::int64_t epochMicrosOfWall(std::int64_t wallMicros) const = 0;
};

// The process's zone (TZ), the one the rest of the app shows times in.
std::shared_ptr<const RecapTimeZone> processTimeZone();
// A named zone ("Europe/Berlin") from the system's zone data; std::invalid_argument when unknown.
std::shared_ptr<const RecapTimeZone> namedTimeZone(std::string_view zoneId);

// The clock and zone of every recap date.
struct RecapClock {
    std::shared_ptr<const RecapTimeZone> zone = processTimeZone();
    std::function<DateTime()> now = &DateTime::nowUtc;

    CivilDay dayOf(const DateTime& instant) const;
    CivilDay today() const { return dayOf(now()); }
    int hourOf(const DateTime& instant) const;
    // Whole minutes east of UTC at the instant (60 for UTC+1), truncated toward zero.
    int offsetMinutesAt(const DateTime& instant) const;
    // The first instant of the day (its local midnight), as a UTC DateTime.
    DateTime startOfDay(const CivilDay& day) const;
};

}  // namespace kestrova::recaps
