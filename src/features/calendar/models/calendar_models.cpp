/*
 * Derives the timing that calendar views work from and gives notes and external events one common
 * shape. An entry holds either a note or an external event; commitment turns the latter into a
 * note-like row through externalEventToThought, and CalendarEventTiming::of then reads both kinds
 * alike. Labels and folder keys are chosen by the same distinction. The last two functions stand
 * apart, formatting lengths and reading typed times.
 */
#include "features/calendar/models/calendar_models.h"

#include <chrono>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "utils/date_time_input.h"

namespace kestrova::calendar {
namespace {

constexpr Duration kMinimumRange = std::chrono::minutes(15);

}  // namespace

// Converts the moments to local time and then sets the flags, which build on each other: hasRange
// first, then isDueOnly, then isAllDay. A note with a start and a due moment but no end has no
// range and counts as due-only.
CalendarEventTiming CalendarEventTiming::of(const db::Thought& thought, const CalendarZone& zone) {
    CalendarEventTiming t;
    const auto local = [](const std::optional<DateTime>& d) -> std::optional<DateTime> {
        return d ? std::optional<DateTime>(d->toLocal()) : std::nullopt;
    };
    t.start = local(thought.startDate);
    t.end = local(thought.endDate);
    t.due = local(thought.dueDate);
    t.hasRange = t.start && t.end;
    // An end at or before the start becomes start plus 15 minutes, so later code can rely on a
    // range of positive length. This runs before the same-day test: a 23:50 start then ends at
    // 00:05 the next day and counts as all-day.
    if (t.hasRange && !t.end->isAfter(*t.start)) {
        t.end = *t.start + kMinimumRange;
    }
    t.isDueOnly = !t.hasRange && t.due;
    t.isAllDay = t.isDueOnly || (t.hasRange && !zone.isSameDay(*t.start, *t.end));
    return t;
}

// A range that ends exactly at `from` is outside, but a due moment standing in for a missing end
// is a point and still counts there.
bool CalendarEventTiming::overlaps(const DateTime& from, const DateTime& to) const {
    const std::optional<DateTime> s = start ? start : due;
    const bool endIsDue = !end && due;
    const std::optional<DateTime> e = end ? end : (due ? due : start);
    if (!s || !e) {
        return false;
    }
    if (!s->isBefore(to)) {
        return false;
    }
    return e->isAfter(from) || (endIsDue && e->isAtSameMomentAs(from));
}

db::Thought externalEventToThought(const ExternalCalendarEventView& event, const CalendarZone& zone,
                                   const DateTime& now) {
    db::Thought t;
    t.id = -event.id;
    t.body = event.description.value_or("");
    t.bodyPlaintext = t.body;
    t.bodyFormat = "markdown";
    t.title = event.title;
    t.preview = event.description;
    t.status = event.isCancelled ? "cancelled" : "open";
    t.version = 1;
    t.createdAt = now;
    t.updatedAt = now;
    const auto& s = event.startAt;
    const auto& e = event.endAt;
    if (!event.isAllDay) {
        t.startDate = s;
        // A timed event without an end is given one hour, so that it has a range and can be drawn
        // as a tile.
        t.endDate =
            e ? e : (s ? std::optional<DateTime>(*s + std::chrono::hours(1)) : std::nullopt);
        return t;
    }
    // One calendar day, counted in the zone: a 23- or 25-hour day of a clock change is still
    // one day and the event stays a deadline on its date.
    const bool oneDay = s && e && !e->isAfter(zone.addCalendarDays(s->toLocal(), 1));
    if (oneDay) {
        t.dueDate = s;
    } else {
        t.startDate = s;
        // The end of an all-day event is exclusive. One from 6 May 00:00 to 8 May 00:00 ends here
        // at 7 May 23:59:59; without the second taken off, it would touch 8 May too.
        t.endDate = e ? std::optional<DateTime>(*e - std::chrono::seconds(1)) : std::nullopt;
    }
    return t;
}

CalendarCommitmentEntry CalendarCommitmentEntry::ofThought(db::Thought t,
                                                           std::optional<db::River> r) {
    return {std::move(t), std::move(r), std::nullopt};
}

CalendarCommitmentEntry CalendarCommitmentEntry::ofExternal(ExternalCalendarEventView e) {
    return {std::nullopt, std::nullopt, std::move(e)};
}

// Needs either thought or external to be set, as the two factories above ensure. A row built from
// an external event is stamped with the current time on each call, so two calls can differ in
// createdAt and updatedAt.
db::Thought CalendarCommitmentEntry::commitment(const CalendarZone& zone) const {
    if (thought) {
        return *thought;
    }
    return externalEventToThought(*external, zone, DateTime::now());
}

std::string CalendarCommitmentEntry::displayTitle() const {
    if (external) {
        return external->title;
    }
    // A missing title and one of only whitespace both fall back to kUntitled, while an external
    // title is returned as it stands.
    const std::string_view trimmed =
        thought && thought->title ? text::trim(*thought->title) : std::string_view();
    return std::string(trimmed.empty() ? kUntitled : trimmed);
}

std::string_view providerLabel(CalendarProvider provider) {
    switch (provider) {
        case CalendarProvider::google:
            return "Google";
        case CalendarProvider::microsoft:
            return "Outlook";
        case CalendarProvider::appleEventKit:
        case CalendarProvider::appleCaldav:
            return "Apple";
    }
    return "Google";
}

std::string CalendarCommitmentEntry::sourceLabel() const {
    return std::string(external ? providerLabel(external->provider) : "Kestrova");
}

// The attached river wins over the note's own riverId, which serves only when no river was passed
// in. External events have no folder and share the empty key with unfiled notes.
std::optional<std::int64_t> CalendarCommitmentEntry::riverKey() const {
    if (external) {
        return std::nullopt;
    }
    if (river) {
        return river->id;
    }
    return thought ? thought->riverId : std::nullopt;
}

std::string durationLabel(Duration duration) {
    const auto totalMinutes =
        duration.count() <= 0 ? 0
                              : std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    const auto h = totalMinutes / 60;
    const auto m = totalMinutes % 60;
    // Tested before the minutes so that a zero length reads "0m" rather than "0h".
    if (h == 0) {
        return std::to_string(m) + "m";
    }
    if (m == 0) {
        return std::to_string(h) + "h";
    }
    return std::to_string(h) + "h " + std::to_string(m) + "m";
}

// Lower-casing first lets the marker test look for 'p' alone. 12am becomes 0, 12pm stays 12 and
// 2pm becomes 14. A bare 24 means midnight, and an hour still above 23 at the end, such as 25 from
// 13 with pm, gives nullopt.
std::optional<TimeOfDay> parseTimeOfDay(std::string_view input) {
    const std::string text = text::toLower(text::trim(input));
    const auto parts = utils::matchTypedTime(text);
    if (!parts) {
        return std::nullopt;
    }
    int hour = parts->hour;
    const int minute = parts->minutes ? std::stoi(*parts->minutes) : 0;
    if (minute > 59) {
        return std::nullopt;
    }
    if (parts->marker) {
        const bool pm = parts->marker->front() == 'p';
        if (hour == 12) {
            hour = pm ? 12 : 0;
        } else if (pm) {
            hour += 12;
        }
    } else if (hour == 24) {
        hour = 0;
    }
    if (hour > 23) {
        return std::nullopt;
    }
    return TimeOfDay{hour, minute};
}

}  // namespace kestrova::calendar
