/*
 * Converts between instants, held as microseconds since the epoch, and the wall-clock fields of
 * one zone, and numbers the pages of the calendar's pagers. parts() splits an instant into fields
 * and at() builds an instant from fields. The local date functions split a value, change a field
 * and rebuild it, so the offset is looked up again for the resulting date. parts() applies the
 * zone's offset only when utc is false, and at() returns such values.
 */
#include "features/calendar/models/calendar_time.h"

#include <glib.h>

#include <cstdio>

#include "core/time/civil.h"

namespace kestrova::calendar {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Takes over the single reference a g_time_zone_new call returns. Copies of a CalendarZone share
// it, and the last one gives it back.
std::shared_ptr<GTimeZone> own(GTimeZone* zone) {
    return std::shared_ptr<GTimeZone>(zone, [](GTimeZone* z) { g_time_zone_unref(z); });
}

// Local days since the epoch of the date of d.
std::int64_t localDayNumber(const CalendarZone& zone, const DateTime& d) {
    const DateTimeParts p = zone.parts(d);
    return time::daysFromCivil(p.year, static_cast<unsigned>(p.month),
                               static_cast<unsigned>(p.day));
}

}  // namespace

CalendarZone CalendarZone::local() {
    return CalendarZone(own(g_time_zone_new_local()));
}

std::optional<CalendarZone> CalendarZone::named(const std::string& identifier) {
    // This constructor returns null for an unknown identifier, where g_time_zone_new would fall
    // back to UTC.
    GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str());
    if (zone == nullptr) {
        return std::nullopt;
    }
    return CalendarZone(own(zone));
}

DateTimeParts CalendarZone::parts(const DateTime& t) const {
    // Rounding down keeps times before 1970 right: -1 microsecond becomes second -1 with 999,999
    // microseconds, not second 0 with -1.
    const std::int64_t seconds = time::floorDiv(t.epochMicros, kMicrosPerSecond);
    const auto micros = static_cast<int>(time::floorMod(t.epochMicros, kMicrosPerSecond));
    int offset = 0;
    if (!t.utc) {
        const int interval = g_time_zone_find_interval(zone_.get(), G_TIME_TYPE_UNIVERSAL, seconds);
        offset = interval < 0 ? 0 : g_time_zone_get_offset(zone_.get(), interval);
    }
    const std::int64_t local = seconds + offset;
    const std::int64_t days = time::floorDiv(local, kSecondsPerDay);
    // Since days was rounded down, this lies in 0..86,399 even for negative local times.
    const auto secondOfDay = static_cast<int>(local - days * kSecondsPerDay);
    const time::Civil civil = time::civilFromDays(days);
    DateTimeParts p;
    p.year = static_cast<int>(civil.year);
    p.month = static_cast<int>(civil.month);
    p.day = static_cast<int>(civil.day);
    p.hour = secondOfDay / 3600;
    p.minute = secondOfDay / 60 % 60;
    p.second = secondOfDay % 60;
    p.millisecond = micros / 1000;
    p.microsecond = micros % 1000;
    // 1970-01-01 was a Thursday (4).
    p.weekday = static_cast<int>(time::floorMod<std::int64_t>(days + 3, 7)) + 1;
    p.utcOffsetSeconds = offset;
    return p;
}

DateTime CalendarZone::at(int year, int month, int day, int hour, int minute, int second,
                          int microsecond) const {
    // Counting months from zero lets any month carry into the year: month 13 of 2024 gives 24,300,
    // which is January 2025, and month 0 gives 24,287, which is December 2023.
    const std::int64_t monthIndex = static_cast<std::int64_t>(year) * 12 + (month - 1);
    const std::int64_t y = time::floorDiv<std::int64_t>(monthIndex, 12);
    const auto m = static_cast<unsigned>(time::floorMod<std::int64_t>(monthIndex, 12) + 1);
    const std::int64_t days = time::daysFromCivil(y, m, 1) + (day - 1);
    // Wall-clock seconds counted as if the zone had no offset. Not const, because
    // g_time_zone_adjust_time rewrites a skipped time: 02:30 on 31 March 2024 in Berlin becomes
    // 03:00, which is 01:00 UTC.
    gint64 local = days * kSecondsPerDay + static_cast<std::int64_t>(hour) * 3600 +
                   static_cast<std::int64_t>(minute) * 60 + second;
    // The daylight type picks the earlier of two equal wall times; a skipped one moves forward.
    const int interval = g_time_zone_adjust_time(zone_.get(), G_TIME_TYPE_DAYLIGHT, &local);
    const int offset = interval < 0 ? 0 : g_time_zone_get_offset(zone_.get(), interval);
    return DateTime{(local - offset) * kMicrosPerSecond + microsecond, false};
}

// Where a zone's clock change skips midnight, the result is the first valid time after it.
DateTime CalendarZone::dateOnly(const DateTime& d) const {
    const DateTimeParts p = parts(d);
    return at(p.year, p.month, p.day);
}

DateTime CalendarZone::startOfWeek(const DateTime& d) const {
    const DateTimeParts p = parts(d);
    // Wednesday 1 January 2020 has weekday 3, so the day becomes -1, which at() carries back to
    // Monday 30 December 2019.
    return at(p.year, p.month, p.day - (p.weekday - 1));
}

bool CalendarZone::isSameDay(const DateTime& a, const DateTime& b) const {
    const DateTimeParts pa = parts(a);
    const DateTimeParts pb = parts(b);
    return pa.year == pb.year && pa.month == pb.month && pa.day == pb.day;
}

bool CalendarZone::isSameMonth(const DateTime& a, const DateTime& b) const {
    const DateTimeParts pa = parts(a);
    const DateTimeParts pb = parts(b);
    return pa.year == pb.year && pa.month == pb.month;
}

DateTime CalendarZone::atTimeOfDay(const DateTime& d, TimeOfDay t) const {
    const DateTimeParts p = parts(d);
    return at(p.year, p.month, p.day, t.hour, t.minute);
}

DateTime CalendarZone::addCalendarDays(const DateTime& d, int n) const {
    if (d.utc) {
        return DateTime{d.epochMicros + n * kSecondsPerDay * kMicrosPerSecond, true};
    }
    // Noon in Berlin on 30 March 2024 plus one day is noon on the 31st, only 23 hours later.
    const DateTimeParts p = parts(d);
    return at(p.year, p.month, p.day + n, p.hour, p.minute, p.second,
              p.millisecond * 1000 + p.microsecond);
}

// Counts dates, not elapsed time: from 23:59 to 00:01 the next day is 1. The result is negative
// when b falls on an earlier date.
std::int64_t CalendarZone::daysBetween(const DateTime& a, const DateTime& b) const {
    return localDayNumber(*this, b) - localDayNumber(*this, a);
}

std::string formatHourMinute(const CalendarZone& zone, const DateTime& t) {
    const DateTimeParts p = zone.parts(t);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", p.hour, p.minute);
    return text;
}

// The bases read the member zone_, as the parameter has been moved from. This relies on zone_
// being declared before them.
CalendarPages::CalendarPages(CalendarZone zone)
    : zone_(std::move(zone)), dayBase_(zone_.at(2020, 1, 1)), weekBase_(zone_.at(2019, 12, 30)) {}

std::int64_t CalendarPages::dayPageOf(const DateTime& d) const {
    return zone_.daysBetween(dayBase_, d);
}

DateTime CalendarPages::dateForDayPage(std::int64_t n) const {
    // The day carries over in at(): page 31 is 32 January, so 1 February 2020.
    return zone_.at(2020, 1, 1 + static_cast<int>(n));
}

std::int64_t CalendarPages::weekPageOf(const DateTime& d) const {
    // Both dates are Mondays, so the difference is a multiple of 7. Sunday 29 December 2019 starts
    // its week on the 23rd, giving -7 and page -1.
    return time::floorDiv<std::int64_t>(zone_.daysBetween(weekBase_, zone_.startOfWeek(d)), 7);
}

DateTime CalendarPages::weekStartForPage(std::int64_t n) const {
    return zone_.at(2019, 12, 30 + static_cast<int>(7 * n));
}

std::int64_t CalendarPages::monthPageOf(const DateTime& d) const {
    const DateTimeParts p = zone_.parts(d);
    // February 2021 gives 24,254 - 24,241 = 13, and monthForPage(13) turns month 14 of 2020 back
    // into it.
    return (static_cast<std::int64_t>(p.year) * 12 + p.month) - (2020 * 12 + 1);
}

DateTime CalendarPages::monthForPage(std::int64_t n) const {
    return zone_.at(2020, 1 + static_cast<int>(n), 1);
}

}  // namespace kestrova::calendar
