/*
 * Checks how external calendar events become views, how provider texts are read, and how a delete
 * spreads over the table references. A view joins an event with its calendar, account and
 * attendees, and falls back to default texts where a partner row or title is missing. The last
 * test changes no rows: it collects the references declared by the schema and hands them to
 * propagateUpdates.
 */
#include "db/tables/external_events.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai_sync_test_db.h"
#include "db/query/table_update.h"

namespace kestrova::db {
namespace {

class ExternalEventsTest : public testing::AiSyncDbTest {
  protected:
    // Takes the first result of the watch, so a test sees one snapshot of the rows inserted up to
    // that point.
    std::vector<ExternalCalendarEventView> views() {
        return wait(watchExternalCalendarEventViews(db).first());
    }
    // The provider's event id is derived from the row id, for example "pe3" for id 3, so it
    // differs between events. Title and start are SqlValue so that a test can pass null.
    void event(std::int64_t id, const char* provider, std::int64_t account, std::int64_t calendar,
               SqlValue title, SqlValue startAt, int deleted = 0) {
        insertRaw(
            "INSERT INTO external_events (id, provider, account_ref_id, calendar_ref_id, "
            "provider_event_id, title, start_at, deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, std::string(provider), account, calendar, "pe" + std::to_string(id),
             std::move(title), std::move(startAt), std::int64_t{deleted}});
    }
};

TEST_F(ExternalEventsTest, EmptyTableGivesNoViewsWithoutReadingTheOtherTables) {
    // A query that touched one of these tables would now fail, so an empty result shows that the
    // code returns before it reads them.
    exec(
        "DROP TABLE external_calendars; DROP TABLE external_calendar_accounts; "
        "DROP TABLE external_event_attendees");
    EXPECT_TRUE(views().empty());
}

TEST_F(ExternalEventsTest, LiveEventsJoinTheirCalendarAccountAndAttendees) {
    exec(
        "INSERT INTO external_calendar_accounts (id, provider, account_id, email) VALUES (1, "
        "'microsoft', 'a', 'me@example.org')");
    exec(
        "INSERT INTO external_calendars (id, account_ref_id, provider, provider_calendar_id, "
        "name) VALUES (10, 1, 'microsoft', 'c', 'Work')");
    event(1, "microsoft", 1, 10, "  Standup  ", std::int64_t{2000});
    event(2, "outlook", 2, 11, "   ", std::int64_t{1000});  // missing account and calendar
    // Events 2 and 3 share the start 1000, so the id decides between them. Event 1 starts at 2000
    // and comes last, which gives the order 2, 3, 1.
    event(3, "apple_caldav", 1, 10, nullptr, std::int64_t{1000});
    event(4, "google", 1, 10, "Gone", std::int64_t{500}, 1);
    exec(
        "INSERT INTO external_event_attendees (external_event_id, email, display_name, "
        "response_status, is_self) VALUES (1, 'b@example.org', 'Bea', 'accepted', 0), "
        "(1, 'me@example.org', NULL, NULL, 1)");

    const auto list = views();
    ASSERT_EQ(list.size(), 3U);  // the deleted event is left out
    // By start, then id.
    EXPECT_EQ(list[0].id, 2);
    EXPECT_EQ(list[1].id, 3);
    EXPECT_EQ(list[2].id, 1);

    // "outlook" is not a recognised provider text, so it reads as google.
    EXPECT_EQ(list[0].provider, CalendarProvider::google);
    EXPECT_EQ(list[0].calendarName, "External calendar");
    EXPECT_EQ(list[0].accountEmail, "");
    // A title of blanks alone is empty after trimming and gets the same fallback as the null title
    // of event 3.
    EXPECT_EQ(list[0].title, "Untitled");
    EXPECT_TRUE(list[0].attendees.empty());

    EXPECT_EQ(list[1].provider, CalendarProvider::appleCaldav);
    EXPECT_EQ(list[1].title, "Untitled");

    EXPECT_EQ(list[2].provider, CalendarProvider::microsoft);
    EXPECT_EQ(list[2].calendarName, "Work");
    EXPECT_EQ(list[2].accountEmail, "me@example.org");
    EXPECT_EQ(list[2].title, "Standup");
    EXPECT_EQ(list[2].startAt, DateTime::fromSeconds(2000));
    // A missing display name or response status stays nullopt, unlike the e-mail of a missing
    // account, which becomes an empty text.
    EXPECT_EQ(list[2].attendees, (std::vector<ExternalAttendee>{
                                     {"b@example.org", "Bea", "accepted", false},
                                     {"me@example.org", std::nullopt, std::nullopt, true}}));
}

TEST(CalendarProviderTest, UnknownTextsReadAsGoogle) {
    EXPECT_EQ(calendarProviderFromText("apple_eventkit"), CalendarProvider::appleEventKit);
    // The match is case-sensitive: "microsoft" is recognised in the view test, but the capital
    // letter here leads to the fallback.
    EXPECT_EQ(calendarProviderFromText("Microsoft"), CalendarProvider::google);
    EXPECT_EQ(calendarProviderFromText(""), CalendarProvider::google);
}

TEST_F(ExternalEventsTest, DeletingAnAccountAnnouncesAllFiveDependents) {
    // Building the list from the schema itself means that a reference dropped from a table, or
    // given another delete rule, shows up in the expectations below.
    std::vector<TableReference> references;
    for (const TableInfo* table : db.schemaTables()) {
        for (const ReferenceSpec& ref : table->spec().references) {
            references.push_back({table->sqlName(), ref.table, ref.onDelete == OnDelete::cascade,
                                  ref.onDelete == OnDelete::setNull});
        }
    }
    const auto updates =
        propagateUpdates({{"external_calendar_accounts", UpdateKind::remove}}, references);
    std::vector<std::string> tables;
    for (const TableUpdate& u : updates) {
        tables.push_back(u.table);
        EXPECT_EQ(u.kind, UpdateKind::remove) << u.table;
    }
    // Sorting makes the comparison independent of the order in which the updates are propagated.
    // The starting table is part of the result, so five dependents give six names.
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"external_calendar_accounts", "external_calendars",
                                                "external_event_attendees", "external_event_links",
                                                "external_events", "external_sync_state"}));

    // A note row's delete only nulls the link's note: an update there, not a delete.
    const auto fromNote = propagateUpdates({{"thoughts", UpdateKind::remove}}, references);
    EXPECT_NE(std::find(fromNote.begin(), fromNote.end(),
                        TableUpdate{"external_event_links", UpdateKind::update}),
              fromNote.end());
}

}  // namespace
}  // namespace kestrova::db
