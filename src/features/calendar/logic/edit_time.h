// The save rule of the "Edit time" dialog: both texts are times of day on the calendar date of
// the shown start, and the end must come after the start.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

inline constexpr std::string_view kEnterTimesMessage = "Enter times like 14:00";
inline constexpr std::string_view kEndAfterStartMessage = "End time must be after start";

struct EditedTimes {
    DateTime start, end;
};
struct EditTimeError {
    std::string message;
};

std::variant<EditedTimes, EditTimeError> readEditedTimes(const CalendarZone& zone,
                                                         const DateTime& shownStart,
                                                         std::string_view startText,
                                                         std::string_view endText);

// The card's time line: "05 Mar 2025  09:00 – 10:30", or "No time set".
std::string cardTimeLabel(const CalendarZone& zone, const std::optional<DateTime>& start,
                          const std::optional<DateTime>& end);
// The sheets' time text: "09:00 – 10:30", or "No time set" without both times.
std::string sheetTimeText(const CalendarZone& zone, const std::optional<DateTime>& start,
                          const std::optional<DateTime>& end);
// "Name (mail)" when the trimmed name is not empty, else the address.
std::string attendeeTitle(const ExternalAttendee& attendee);

}  // namespace kestrova::calendar
