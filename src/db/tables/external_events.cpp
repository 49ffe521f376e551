#include "db/tables/external_events.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <unordered_map>

#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

constexpr std::string_view kMissingCalendarName = "External calendar";
constexpr std::string_view kUntitled = "Untitled";

std::string displayTitle(const std::optional<std::string>& title) {
    const std::string_view trimmed = title ? text::trim(*title) : std::string_view();
    return std::string(trimmed.empty() ? kUntitled : trimmed);
}

// The distinct values in order of first appearance.
template <typename F>
std::vector<std::int64_t> distinctIds(const std::vector<ExternalEvent>& events, F idOf) {
    std::vector<std::int64_t> ids;
    std::set<std::int64_t> seen;
    for (const ExternalEvent& event : events) {
        if (seen.insert(idOf(event)).second) {
            ids.push_back(idOf(event));
        }
    }
    return ids;
}

// The rows whose `column` is among `ids`, in batches so that a large mirror stays below
// SQLite's limit on bound parameters.
template <typename Table, typename ColumnT>
std::vector<typename Table::Row> selectIn(Session& session, const Table& table,
                                          const ColumnT& column,
                                          const std::vector<std::int64_t>& ids) {
    constexpr std::size_t kBatch = 500;
    std::vector<typename Table::Row> rows;
    for (std::size_t start = 0; start < ids.size(); start += kBatch) {
        const std::vector<std::int64_t> batch(
            ids.begin() + static_cast<std::ptrdiff_t>(start),
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + kBatch)));
        for (auto& row : session.select(table, {.where = column.isIn(batch)})) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace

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

std::vector<ExternalCalendarEventView> assembleExternalCalendarEventViews(
    const std::vector<ExternalEvent>& events, const std::vector<ExternalCalendar>& calendars,
    const std::vector<ExternalCalendarAccount>& accounts,
    const std::vector<ExternalEventAttendee>& attendees) {
    std::unordered_map<std::int64_t, const ExternalCalendar*> calendarById;
    for (const ExternalCalendar& calendar : calendars) {
        calendarById.emplace(calendar.id, &calendar);
    }
    std::unordered_map<std::int64_t, const ExternalCalendarAccount*> accountById;
    for (const ExternalCalendarAccount& account : accounts) {
        accountById.emplace(account.id, &account);
    }
    std::unordered_map<std::int64_t, std::vector<ExternalAttendee>> attendeesByEvent;
    for (const ExternalEventAttendee& a : attendees) {
        attendeesByEvent[a.externalEventId].push_back(
            {a.email, a.displayName, a.responseStatus, a.isSelf});
    }

    std::vector<ExternalCalendarEventView> views;
    views.reserve(events.size());
    for (const ExternalEvent& event : events) {
        const auto calendar = calendarById.find(event.calendarRefId);
        const auto account = accountById.find(event.accountRefId);
        auto eventAttendees = attendeesByEvent.find(event.id);
        views.push_back({
            .id = event.id,
            .provider = calendarProviderFromText(event.provider),
            .calendarName = calendar == calendarById.end() ? std::string(kMissingCalendarName)
                                                           : calendar->second->name,
            .accountEmail = account == accountById.end() ? std::string() : account->second->email,
            .title = displayTitle(event.title),
            .description = event.description,
            .location = event.location,
            .startAt = event.startAt,
            .endAt = event.endAt,
            .isAllDay = event.isAllDay,
            .isCancelled = event.isCancelled,
            .attendees = eventAttendees == attendeesByEvent.end()
                             ? std::vector<ExternalAttendee>()
                             : std::move(eventAttendees->second),
        });
    }
    return views;
}

std::vector<ExternalEvent> liveExternalEvents(Session& session, const AppDatabase& db) {
    const ExternalEventsTable& events = db.externalEvents();
    return session.select(events, {.where = events.deleted.equals(false),
                                   .orderBy = {events.startAt.asc(), events.id.asc()}});
}

std::vector<ExternalCalendarEventView> loadExternalCalendarEventViews(
    Session& session, const AppDatabase& db, const std::vector<ExternalEvent>& events) {
    if (events.empty()) {
        return {};
    }
    std::vector<std::int64_t> eventIds;
    eventIds.reserve(events.size());
    for (const ExternalEvent& event : events) {
        eventIds.push_back(event.id);
    }
    const auto calendarIds = distinctIds(events, [](const auto& e) { return e.calendarRefId; });
    const auto accountIds = distinctIds(events, [](const auto& e) { return e.accountRefId; });

    const ExternalCalendarsTable& calendarTable = db.externalCalendars();
    const ExternalCalendarAccountsTable& accountTable = db.externalCalendarAccounts();
    const ExternalEventAttendeesTable& attendeeTable = db.externalEventAttendees();
    const auto calendars = selectIn(session, calendarTable, calendarTable.id, calendarIds);
    const auto accounts = selectIn(session, accountTable, accountTable.id, accountIds);
    const auto attendees =
        selectIn(session, attendeeTable, attendeeTable.externalEventId, eventIds);
    return assembleExternalCalendarEventViews(events, calendars, accounts, attendees);
}

Stream<std::vector<ExternalCalendarEventView>> watchExternalCalendarEventViews(AppDatabase& db) {
    return db.watchQuery<std::vector<ExternalCalendarEventView>>(
        [&db](Session& s) {
            return loadExternalCalendarEventViews(s, db, liveExternalEvents(s, db));
        },
        {db.externalEvents().sqlName()});
}

}  // namespace kestrova::db
