/*
 * Converts between an entry's instants and the text people read or type, with the calendar zone
 * deciding dates and hours. Input that cannot be used comes back as a message in the variant
 * instead of an exception.
 */
#include "features/calendar/logic/edit_time.h"

#include <cstdio>

#include "core/text/whitespace.h"
#include "features/calendar/logic/week_layout.h"

namespace kestrova::calendar {

std::variant<EditedTimes, EditTimeError> readEditedTimes(const CalendarZone& zone,
                                                         const DateTime& shownStart,
                                                         std::string_view startText,
                                                         std::string_view endText) {
    const auto t1 = parseTimeOfDay(startText);
    const auto t2 = parseTimeOfDay(endText);
    if (!t1 || !t2) {
        return EditTimeError{std::string(kEnterTimesMessage)};
    }
    // Both times are placed on the shown start's date in the zone. An entry therefore cannot be
    // edited to run past midnight: "23:00" to "01:00" puts the end before the start and is
    // refused, as are two equal times.
    const DateTime day = zone.dateOnly(shownStart);
    const DateTime s = zone.atTimeOfDay(day, *t1);
    const DateTime e = zone.atTimeOfDay(day, *t2);
    if (!e.isAfter(s)) {
        return EditTimeError{std::string(kEndAfterStartMessage)};
    }
    return EditedTimes{s, e};
}

std::string sheetTimeText(const CalendarZone& zone, const std::optional<DateTime>& start,
                          const std::optional<DateTime>& end) {
    if (!start || !end) {
        return "No time set";
    }
    return formatHourMinute(zone, *start) + " \u2013 " + formatHourMinute(zone, *end);
}

std::string cardTimeLabel(const CalendarZone& zone, const std::optional<DateTime>& start,
                          const std::optional<DateTime>& end) {
    if (!start || !end) {
        return "No time set";
    }
    const DateTimeParts p = zone.parts(*start);
    // Room for two digits and the terminator, with the day of the month padded so that 5 reads
    // "05".
    char day[4];
    std::snprintf(day, sizeof day, "%02d", p.day);
    return std::string(day) + " " + std::string(shortMonthName(p.month)) + " " +
           std::to_string(p.year) + "  " + sheetTimeText(zone, start, end);
}

std::string attendeeTitle(const ExternalAttendee& attendee) {
    // The view points into the attendee's own string, so nothing is copied until the title is
    // built. A name of only spaces gives the address alone.
    const std::string_view name =
        attendee.displayName ? text::trim(*attendee.displayName) : std::string_view();
    if (name.empty()) {
        return attendee.email;
    }
    return std::string(name) + " (" + attendee.email + ")";
}

}  // namespace kestrova::calendar
