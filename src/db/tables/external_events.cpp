/*
 * Builds the calendar event views in memory from up to four queries rather than one join. The
 * events come first and fix the order of the result; calendar names, account emails and attendees
 * are then matched to them by id through hash maps. The row reads take columns by position, so
 * each SELECT list and the code that reads it must change together. The watch function reruns the
 * whole read for each emission.
 */
#include "db/tables/external_events.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/query/row_cursor.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

constexpr std::string_view kMissingCalendarName = "External calendar";
constexpr std::string_view kUntitled = "Untitled";

// A missing title and one of white space only both end as "Untitled"; "  Lunch " becomes "Lunch".
std::string displayTitle(const std::optional<std::string>& title) {
    const std::string_view trimmed = title ? text::trim(*title) : std::string_view();
    return std::string(trimmed.empty() ? kUntitled : trimmed);
}

// Used for the attendees query only. The calendars and accounts queries spell out the same deleted
// = 0 filter themselves, so a change to what counts as live must be made in all of them.
constexpr std::string_view kLiveEvents = "SELECT id FROM external_events WHERE deleted = 0";

// The cursor moves one column per call, so these reads must stay in the order of the SELECT list.
// The calendar and account ids are not part of the view and go out through the two references,
// account first as in the query.
ExternalCalendarEventView readEvent(ColumnCursor& c, std::int64_t& calendarId,
                                    std::int64_t& accountId) {
    ExternalCalendarEventView v;
    v.id = c.required<std::int64_t>();
    v.provider = calendarProviderFromText(c.required<std::string>());
    accountId = c.required<std::int64_t>();
    calendarId = c.required<std::int64_t>();
    v.title = displayTitle(c.nullable<std::string>());
    v.description = c.nullable<std::string>();
    v.location = c.nullable<std::string>();
    v.startAt = c.nullable<DateTime>();
    v.endAt = c.nullable<DateTime>();
    v.isAllDay = c.required<bool>();
    v.isCancelled = c.required<bool>();
    return v;
}

// id to text from a two-column read.
std::unordered_map<std::int64_t, std::string> namesById(Session& session, std::string_view sql) {
    std::unordered_map<std::int64_t, std::string> out;
    RowQuery query(session, sql);
    while (auto c = query.next()) {
        // The id is read in a statement of its own: as two arguments of one call, the reads could
        // run in either order and swap the columns.
        const auto id = c->required<std::int64_t>();
        out.emplace(id, c->required<std::string>());
    }
    return out;
}

}  // namespace

// The match is exact and case-sensitive, so "Microsoft" also falls through to google.
CalendarProvider calendarProviderFromText(std::string_view text) noexcept {
    if (text == "microsoft") {
        return CalendarProvider::microsoft;
    }
    if (text == "apple_eventkit") {
        return CalendarProvider::appleEventKit;
    }
    if (text == "apple_caldav") {
        return CalendarProvider::appleCaldav;
    }
    return CalendarProvider::google;
}

const std::array<std::string_view, 4>& externalCalendarEventViewsSql() {
    static const std::string events =
        "SELECT id, provider, account_ref_id, calendar_ref_id, title, description, location, "
        "start_at, end_at, is_all_day, is_cancelled FROM external_events WHERE deleted = 0 "
        "ORDER BY start_at ASC, id ASC";
    static const std::string calendars =
        "SELECT id, name FROM external_calendars WHERE id IN (SELECT calendar_ref_id FROM "
        "external_events WHERE deleted = 0)";
    static const std::string accounts =
        "SELECT id, email FROM external_calendar_accounts WHERE id IN (SELECT account_ref_id "
        "FROM external_events WHERE deleted = 0)";
    static const std::string attendees =
        "SELECT external_event_id, email, display_name, response_status, is_self FROM "
        "external_event_attendees WHERE external_event_id IN (" +
        std::string(kLiveEvents) + ")";
    // The array holds views into the strings above, which are static for that reason: local
    // strings would be gone once the function returns. The positions 0 to 3 are what the reader
    // below indexes by.
    static const std::array<std::string_view, 4> sql = {events, calendars, accounts, attendees};
    return sql;
}

std::vector<ExternalCalendarEventView> readExternalCalendarEventViews(Session& session) {
    const auto& sql = externalCalendarEventViewsSql();
    std::vector<ExternalCalendarEventView> views;
    // Grows in step with the views, so refs[i] always belongs to views[i]; sorting or filtering
    // one without the other would give events the wrong calendar and account.
    std::vector<std::pair<std::int64_t, std::int64_t>> refs;  // calendar, account per view
    {
        // The inner scope ends the events query before the next reads start.
        RowQuery query(session, sql[0]);
        while (auto c = query.next()) {
            // The reference is used up within this pass; the next emplace_back may move the
            // elements and leave it dangling.
            auto& ref = refs.emplace_back();
            views.push_back(readEvent(*c, ref.first, ref.second));
        }
    }
    if (views.empty()) {
        return views;
    }
    // The three later reads select by the same live events as the first; they run in the same
    // job on the one connection, so no write lands between them.
    const auto calendars = namesById(session, sql[1]);
    const auto accounts = namesById(session, sql[2]);
    for (std::size_t i = 0; i < views.size(); ++i) {
        const auto calendar = calendars.find(refs[i].first);
        views[i].calendarName =
            calendar == calendars.end() ? std::string(kMissingCalendarName) : calendar->second;
        const auto account = accounts.find(refs[i].second);
        if (account != accounts.end()) {
            views[i].accountEmail = account->second;
        }
    }
    // Maps an event id to its index in the views, so each attendee row finds its event without a
    // scan. With events 7 and 9 read in that order, an attendee of event 9 goes to index 1.
    std::unordered_map<std::int64_t, std::size_t> positionById;
    positionById.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        positionById.emplace(views[i].id, i);
    }
    RowQuery query(session, sql[3]);
    while (auto c = query.next()) {
        const auto eventId = c->required<std::int64_t>();
        ExternalAttendee a;
        a.email = c->required<std::string>();
        a.displayName = c->nullable<std::string>();
        a.responseStatus = c->nullable<std::string>();
        a.isSelf = c->required<bool>();
        if (const auto at = positionById.find(eventId); at != positionById.end()) {
            views[at->second].attendees.push_back(std::move(a));
        }
    }
    return views;
}

Stream<std::vector<ExternalCalendarEventView>> watchExternalCalendarEventViews(AppDatabase& db) {
    return db.watchQuery<std::vector<ExternalCalendarEventView>>(
        [](Session& s) { return readExternalCalendarEventViews(s); },
        {db.externalEvents().sqlName()});
}

}  // namespace kestrova::db
