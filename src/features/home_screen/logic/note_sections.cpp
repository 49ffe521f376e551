#include "features/home_screen/logic/note_sections.h"

#include <glib.h>

#include <array>
#include <memory>

namespace kestrova::home {

namespace {

struct LocalDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

LocalDate localDate(const DateTime& t) {
    const DateTimeParts parts = t.toLocal().parts();
    return {parts.year, parts.month, parts.day};
}

// Days since a fixed epoch for a proleptic Gregorian date (no time zone involved).
std::int64_t dayNumber(const LocalDate& d) {
    const std::int64_t y = d.month <= 2 ? d.year - 1 : d.year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (d.month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// The locale's name of a month. A month's name needs no time zone, so the date is built in UTC:
// a local date made GLib read the zone again (a stat of the zone file) for every listed note,
// and the home list labels each of its rows on every refresh. The names are formatted once.
std::string monthName(const LocalDate& d) {
    static const std::array<std::string, 12> names = [] {
        std::array<std::string, 12> out;
        for (int month = 1; month <= 12; ++month) {
            std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> date(
                g_date_time_new_utc(2000, month, 1, 12, 0, 0), &g_date_time_unref);
            std::unique_ptr<char, decltype(&g_free)> text(
                date ? g_date_time_format(date.get(), "%B") : nullptr, &g_free);
            out[static_cast<std::size_t>(month - 1)] =
                text ? std::string(text.get()) : std::to_string(month);
        }
        return out;
    }();
    if (d.month < 1 || d.month > 12) {
        return std::to_string(d.month);
    }
    return names[static_cast<std::size_t>(d.month - 1)];
}

}  // namespace

std::int64_t localDayDistance(const DateTime& then, const DateTime& now) {
    return dayNumber(localDate(now)) - dayNumber(localDate(then));
}

std::string sectionLabel(const DateTime& createdAt, bool pinned, const DateTime& now) {
    if (pinned) {
        return "Pinned";
    }
    const std::int64_t days = localDayDistance(createdAt, now);
    if (days <= 0) {
        return "Today";
    }
    if (days == 1) {
        return "Yesterday";
    }
    if (days <= 6) {
        return "Previous 7 days";
    }
    if (days <= 29) {
        return "Previous 30 days";
    }
    const LocalDate created = localDate(createdAt);
    if (created.year != localDate(now).year) {
        return std::to_string(created.year);
    }
    return monthName(created);
}

}  // namespace kestrova::home
