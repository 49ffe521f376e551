// The read-only layer of outside calendar events: each live row of `external_events` with the
// name of its calendar, the address of its account and its attendees, gathered in three
// set-based reads per emission. Only `external_events` is watched, so a change to calendars,
// accounts or attendees alone shows at the next change of the events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/external_calendar_accounts.h"
#include "db/gen/external_calendars.h"
#include "db/gen/external_event_attendees.h"
#include "db/gen/external_events.h"

namespace kestrova::db {

class AppDatabase;
class Session;

enum class CalendarProvider { google, microsoft, appleEventKit, appleCaldav };

// "microsoft", "apple_eventkit" and "apple_caldav" by name; any other text is google.
CalendarProvider calendarProviderFromText(std::string_view text) noexcept;

struct ExternalAttendee {
    std::string email;
    std::optional<std::string> displayName;
    std::optional<std::string> responseStatus;
    bool isSelf = false;

    friend bool operator==(const ExternalAttendee&, const ExternalAttendee&) = default;
};

struct ExternalCalendarEventView {
    std::int64_t id = 0;
    CalendarProvider provider = CalendarProvider::google;
    std::string calendarName;  // "External calendar" when the calendar row is missing
    std::string accountEmail;  // empty when the account row is missing
    std::string title;         // trimmed; "Untitled" when missing or blank
    std::optional<std::string> description;
    std::optional<std::string> location;
    std::optional<DateTime> startAt;
    std::optional<DateTime> endAt;
    bool isAllDay = false;
    bool isCancelled = false;
    std::vector<ExternalAttendee> attendees;  // in the order read

    friend bool operator==(const ExternalCalendarEventView&,
                           const ExternalCalendarEventView&) = default;
};

// The four reads of the views, in order: the live events (not deleted) by start then id, then the
// calendars, accounts and attendees of those events, each one set-based query over the same live
// events. Only the columns the views show are read.
const std::array<std::string_view, 4>& externalCalendarEventViewsSql();

// The views of the live events: nothing more is read when there are none.
std::vector<ExternalCalendarEventView> readExternalCalendarEventViews(Session& session);

// The views of the live events, emitted on listen and after every write to `external_events`.
// `db` must outlive the stream.
Stream<std::vector<ExternalCalendarEventView>> watchExternalCalendarEventViews(AppDatabase& db);

}  // namespace kestrova::db
