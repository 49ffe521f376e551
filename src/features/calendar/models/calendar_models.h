// The one value in which every calendar view receives a dated note or an external event, the
// timing every view derives from it, and the note-like row an external event is shown as.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "db/tables/external_events.h"
#include "features/calendar/models/calendar_time.h"

namespace kestrova::calendar {

using db::CalendarProvider;
using db::ExternalAttendee;
using db::ExternalCalendarEventView;

inline constexpr std::string_view kUntitled = "Untitled";
inline constexpr std::string_view kReadOnlyMessage = "External events are read-only";

struct CalendarEventTiming {
    std::optional<DateTime> start;
    std::optional<DateTime> end;
    std::optional<DateTime> due;
    bool hasRange = false;
    bool isDueOnly = false;
    bool isAllDay = false;

    static CalendarEventTiming of(const db::Thought& thought, const CalendarZone& zone);
    // For the half-open range [from, to); a due moment at exactly `from` belongs to it.
    bool overlaps(const DateTime& from, const DateTime& to) const;
    // start, else due; end, else due, else start (the shown times of the sheets).
    std::optional<DateTime> first() const { return start ? start : due; }
    std::optional<DateTime> last() const { return end ? end : (due ? due : start); }
};

// The note-like row of an external event: id is minus the event id; never stored. An all-day
// event that covers one calendar date becomes a due-only row on that date, a longer one a range
// ending one second before its exclusive end.
db::Thought externalEventToThought(const ExternalCalendarEventView& event, const CalendarZone& zone,
                                   const DateTime& now);

struct CalendarCommitmentEntry {
    std::optional<db::Thought> thought;
    std::optional<db::River> river;
    std::optional<ExternalCalendarEventView> external;

    static CalendarCommitmentEntry ofThought(db::Thought t, std::optional<db::River> r);
    static CalendarCommitmentEntry ofExternal(ExternalCalendarEventView e);

    bool isExternal() const { return external.has_value(); }
    // The row every view reads dates, title and id through.
    db::Thought commitment(const CalendarZone& zone) const;
    std::int64_t id() const { return thought ? thought->id : -(external ? external->id : 0); }
    std::string displayTitle() const;
    std::string sourceLabel() const;
    std::optional<std::int64_t> riverKey() const;
    // A note's timing reads its row in place; an external one builds its note-like row.
    CalendarEventTiming timing(const CalendarZone& zone) const {
        return thought ? CalendarEventTiming::of(*thought, zone)
                       : CalendarEventTiming::of(commitment(zone), zone);
    }

    friend bool operator==(const CalendarCommitmentEntry&,
                           const CalendarCommitmentEntry&) = default;
};

std::string_view providerLabel(CalendarProvider provider);

// "45m", "2h", "1h 30m"; seconds are dropped and a negative length reads as no time.
std::string durationLabel(Duration duration);
// Typed times of day: "9:30", "9.30", "930", "11", "2pm", "12am", "24"; nullopt otherwise.
std::optional<TimeOfDay> parseTimeOfDay(std::string_view text);

}  // namespace kestrova::calendar
