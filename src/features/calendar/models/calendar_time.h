// Calendar dates for the calendar views: every "n days later" is counted in calendar days at
// the same wall-clock time of one zone, never as multiples of 24 hours, so a daylight-saving
// change never repeats or skips a date. The zone is a value the views and tests hand in (the
// process's local zone by default), so a test can pin Europe/Berlin without touching TZ.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/time/date_time.h"

typedef struct _GTimeZone GTimeZone;

namespace kestrova::calendar {

// A time of day as the time fields read it.
struct TimeOfDay {
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

class CalendarZone {
  public:
    // The process's local zone.
    static CalendarZone local();
    // A zone by its identifier ("Europe/Berlin"); nullopt when the system does not know it.
    static std::optional<CalendarZone> named(const std::string& identifier);

    // Calendar fields of the instant in this zone (weekday 1 = Monday ... 7 = Sunday).
    DateTimeParts parts(const DateTime& t) const;
    // The instant of a wall-clock time; day and month carry over (day 0 is the last day of the
    // previous month, month 13 January of the next year). A wall time that a spring change
    // skips moves forward; one that occurs twice means the earlier instant.
    DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                int microsecond = 0) const;

    // Local midnight of the calendar date of d.
    DateTime dateOnly(const DateTime& d) const;
    // Monday 00:00 of the week holding d.
    DateTime startOfWeek(const DateTime& d) const;
    bool isSameDay(const DateTime& a, const DateTime& b) const;
    bool isSameMonth(const DateTime& a, const DateTime& b) const;
    // The date of d at the hour and minute of t, seconds 0.
    DateTime atTimeOfDay(const DateTime& d, TimeOfDay t) const;
    // The same wall-clock time n calendar days later (n may be negative); a UTC value moves
    // by n times 24 hours.
    DateTime addCalendarDays(const DateTime& d, int n) const;
    // Whole calendar days from the date of a to the date of b.
    std::int64_t daysBetween(const DateTime& a, const DateTime& b) const;

  private:
    explicit CalendarZone(std::shared_ptr<GTimeZone> zone) : zone_(std::move(zone)) {}
    std::shared_ptr<GTimeZone> zone_;
};

// "HH:mm" of t in the zone.
std::string formatHourMinute(const CalendarZone& zone, const DateTime& t);

// Page numbers of the calendar's pagers, counted from 1 January 2020 (week pages from Monday
// 30 December 2019). Dates before the base have negative numbers; the pagers clamp to page 0.
class CalendarPages {
  public:
    explicit CalendarPages(CalendarZone zone);
    const CalendarZone& zone() const { return zone_; }

    std::int64_t dayPageOf(const DateTime& d) const;
    DateTime dateForDayPage(std::int64_t n) const;
    std::int64_t weekPageOf(const DateTime& d) const;
    DateTime weekStartForPage(std::int64_t n) const;
    std::int64_t monthPageOf(const DateTime& d) const;
    DateTime monthForPage(std::int64_t n) const;

  private:
    CalendarZone zone_;
    DateTime dayBase_;
    DateTime weekBase_;
};

}  // namespace kestrova::calendar
