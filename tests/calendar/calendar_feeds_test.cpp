// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The feeds over a fixture database: dated notes with their folder (sensitive ones hidden while
// locked) and external rows seeded directly, since nothing in the app writes them.
#include <gtest/gtest.h>

#include <set>

#include "../core/async/async_test_support.h"
#include "calendar_test_support.h"
#include "features/calendar/providers/calendar_integration_providers.h"
#include "notes/provider_fixture.h"

namespace kestrova::calendar {
namespace {

using kestrova::testing::pumpUntil;
using notes::testing::wait;
using testing::at;

// Adds two helpers to the notes fixture: one waits for a feed to reach an expected state, the
// other writes raw SQL for rows the app has no call for.
class CalendarFeeds : public notes::testing::Providers {
  protected:
    // Listens to the provider and pumps until a value satisfies ready, then returns a copy of the
    // last one that did. The callback writes to out by reference, so sub is declared after it and
    // is destroyed first. Callers test the optional before they read it.
    template <typename P, typename T>
    std::optional<T> latest(const P& provider, std::function<bool(const T&)> ready) {
        std::optional<T> out;
        auto sub = container->listen(provider, [&](const AsyncValue<T>& v) {
            // A value still marked as loading is passed over, even when ready would accept it.
            if (const T* value = v.valueOrNull(); value && !v.isLoading() && ready(*value)) {
                out = *value;
            }
        });
        pumpUntil([&] { return out.has_value(); });
        return out;
    }
    // Runs any SQL statement, UPDATE as well as INSERT, and waits for it. The table argument names
    // what the write touched. It defaults to external_events, so a write to another table has to
    // pass its own name.
    void exec(const std::string& sql, std::vector<db::SqlValue> args = {},
              const std::string& table = "external_events") {
        wait(db->customInsert(sql, std::move(args), {db::TableUpdate{table}}));
    }
};

TEST_F(CalendarFeeds, DatedNotesWithFoldersArchivedKeptDeletedAndHiddenLeftOut) {
    start();
    const auto river = wait(rivers().createRiver("Work", 0xFF3366CCu));
    notes::NewThoughtFields dated;
    dated.dueDate = at(2025, 3, 3, 17);
    dated.riverId = river;
    const auto inFolder = wait(notes().create("Deadline", dated));
    dated.riverId = 9999;  // a folder row that does not exist
    const auto orphan = wait(notes().create("Orphan", dated));
    // From here on the notes carry no folder at all, unlike the orphan, which keeps an id without
    // a row.
    dated.riverId.reset();
    const auto archived = wait(notes().create("Archived", dated));
    wait(notes().archiveThought(archived));
    const auto deleted = wait(notes().create("Deleted", dated));
    wait(notes().deleteThought(deleted));
    const auto secret = wait(notes().create("Secret", dated));
    wait(notes().setThoughtSensitive(secret, true));
    wait(notes().create("Undated"));

    // Six notes exist by now and three may appear: Deadline, Orphan and Archived. Deleted, Secret
    // and Undated are left out for three different reasons, so waiting for a size of 3 covers all
    // of them.
    const auto entries = latest<decltype(commitmentsWithDatesProvider), Entries>(
        commitmentsWithDatesProvider, [](const Entries& e) { return e.size() == 3; });
    ASSERT_TRUE(entries);
    std::map<std::int64_t, const CalendarCommitmentEntry*> byId;
    for (const auto& e : *entries) {
        // The map points into entries, which must stay unchanged while byId is in use.
        byId[e.id()] = &e;
    }
    // This has to come before the lookups below, because operator[] would insert a null pointer
    // for a missing id and the next lines would dereference it.
    ASSERT_TRUE(byId.contains(inFolder) && byId.contains(orphan) && byId.contains(archived));
    EXPECT_EQ(byId[inFolder]->river->name, "Work");
    EXPECT_FALSE(byId[orphan]->river);
    // With no folder row to join, river stays empty, yet the key still falls back to the id stored
    // in the note.
    EXPECT_EQ(byId[orphan]->riverKey(), 9999);

    wait(vault().unlock());
    // Unlocking adds Secret to the three notes from before, which makes 4. The extra parentheses
    // keep the macro from splitting its argument at the comma between the template arguments.
    EXPECT_TRUE((latest<decltype(commitmentsWithDatesProvider), Entries>(
        commitmentsWithDatesProvider, [](const Entries& e) { return e.size() == 4; })));
}

// The feed maps columns by position: every member must come out as the table's own mapping
// reads it, so a note and folder with no member left at its default catch a column out of place.
TEST_F(CalendarFeeds, DatedNoteRowsMatchTheTablesOwnMapping) {
    start();
    const auto river = wait(rivers().createRiver("Work", 0xFF3366CCu));
    notes::NewThoughtFields fields;
    fields.dueDate = at(2025, 3, 3, 17);
    fields.riverId = river;
    const auto id = wait(notes().create("Full", fields));
    // There is no WHERE clause, so this relies on the note above being the only row in the table.
    // The due date and folder id are missing from the list because create has already set them. A
    // new column belongs here too, with a value other than its default, or a swap involving it
    // could go unnoticed.
    exec(
        "UPDATE thoughts SET body = 'b', body_json = '[]', body_format = 'markdown', "
        "body_plaintext = 'p', preview = 'pv', start_date = 100, end_date = 200, "
        "status = 'done', is_task = 1, completed_at = 300, reminder_at = 400, "
        "reminder_context = 'rc', is_insight = 1, insight_id = 5, source_quote = 'q', "
        "source_citation_number = 6, source_quick_absorbed = 1, absorbed_at = 500, "
        "ingested_at = 600, archived = 1, archived_at = 700, pinned_at = 800, "
        "is_sensitive = 1, sensitive_changed_at = 9, sync_id = 's', version = 7, "
        "last_writer_device_id = 'd'",
        {}, "thoughts");
    // The folder gets values that differ from the note's in the columns both tables have, such as
    // version 4 against 7 and sync_id 'rs' against 's'. Reading one table's column into the
    // other's member therefore shows up.
    exec(
        "UPDATE rivers SET parent_river_id = 3, pinned_at = 10, show_in_home = 1, is_sensitive = "
        "1, "
        "sensitive_changed_at = 11, deleted = 1, sync_id = 'rs', version = 4, "
        "last_writer_device_id = 'rd'",
        {}, "rivers");
    // The joined read and the two plain reads run in the same session over the same rows. The
    // reader is called directly here rather than through the provider, and it is expected to
    // return the note although it is sensitive and its folder is marked deleted.
    wait(db->run([&](db::Session& s) {
        const auto entries = readDatedNotes(s, *db);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].thought, s.selectSingle(db->thoughts()));
        EXPECT_EQ(entries[0].river, s.selectSingle(db->rivers()));
        EXPECT_EQ(entries[0].id(), id);
    }));
}

TEST_F(CalendarFeeds, ExternalRowsReadOnlyWithDefaultsAndAttendeesInReadOrder) {
    start();
    // Account 1 and calendar 10 are the parents that events 1, 2 and 4 refer to. Event 3
    // deliberately points elsewhere.
    exec(
        "INSERT INTO external_calendar_accounts (id, provider, account_id, email)"
        " VALUES (1, 'google', 'a', 'me@example.org')",
        {}, "external_calendar_accounts");
    exec(
        "INSERT INTO external_calendars (id, account_ref_id, provider, provider_calendar_id,"
        " name) VALUES (10, 1, 'google', 'c1', 'Work')",
        {}, "external_calendars");
    const std::string insert =
        "INSERT INTO external_events (id, provider, account_ref_id, calendar_ref_id,"
        " provider_event_id, title, start_at, end_at, is_all_day, is_cancelled, deleted)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Binds its values in the column order of the statement above, so the two must change
    // together. The provider's event id is made from the row id, for example e3 for 3, and the
    // flags are widened to integers for SQL.
    const auto event = [&](std::int64_t id, const char* provider, std::int64_t account,
                           std::int64_t calendar, const char* title, DateTime s, DateTime e,
                           bool allDay, bool cancelled, bool deleted) {
        exec(insert, {id, std::string(provider), account, calendar, "e" + std::to_string(id),
                      std::string(title), db::toSqlValue(s), db::toSqlValue(e),
                      std::int64_t{allDay}, std::int64_t{cancelled}, std::int64_t{deleted}});
    };
    // 25 October 2026 lasts 25 hours in Berlin, the zone the views use here.
    event(1, "google", 1, 10, "Long day", at(2026, 10, 25), at(2026, 10, 26), true, false, false);
    event(2, "microsoft", 1, 10, "Off", at(2026, 10, 20, 9), at(2026, 10, 20, 10), false, true,
          false);
    // Each odd value here triggers a fallback checked below: an unknown provider, an account and
    // calendar that were never inserted, and a title of blanks only.
    event(3, "yahoo", 5, 50, "  ", at(2026, 10, 21, 9), at(2026, 10, 21, 10), false, false, false);
    // The row is marked deleted, so neither it nor its attendee, number 6 below, may reach the
    // views.
    event(4, "google", 1, 10, "Gone", at(2026, 10, 22, 9), at(2026, 10, 22, 10), false, false,
          true);
    // Attendee 7 is inserted before 5, and two of the three have no name or response, so the NULL
    // columns are read as well.
    exec(
        "INSERT INTO external_event_attendees (id, external_event_id, email, display_name,"
        " response_status) VALUES (7, 3, 'b@example.org', 'Bea', 'accepted'),"
        " (5, 3, 'a@example.org', NULL, NULL), (6, 4, 'gone@example.org', NULL, NULL)",
        {}, "external_event_attendees");
    // The row keeps its values, but the write names external_events as touched once more, now that
    // the attendees are in place.
    exec("UPDATE external_events SET updated_at = updated_at WHERE id = 1");

    // The size is tested first so that v[1] exists when its attendees are looked at. Waiting for
    // them avoids settling on a list that has the events but not yet their attendees.
    const auto views =
        latest<decltype(externalCalendarEventsProvider), std::vector<ExternalCalendarEventView>>(
            externalCalendarEventsProvider,
            [](const auto& v) { return v.size() == 3 && !v[1].attendees.empty(); });
    ASSERT_TRUE(views);
    // By start: the cancelled one (20th), the one without calendar (21st), the long day.
    const auto& v = *views;
    EXPECT_EQ(v[2].calendarName, "Work");
    EXPECT_EQ(v[2].accountEmail, "me@example.org");
    EXPECT_EQ(v[1].calendarName, "External calendar");
    EXPECT_EQ(v[1].accountEmail, "");
    EXPECT_EQ(v[1].title, "Untitled");
    EXPECT_EQ(v[1].provider, CalendarProvider::google);
    ASSERT_EQ(v[1].attendees.size(), 2u);
    // Compared as a set, so the test does not depend on the order in which the two attendees are
    // read.
    const std::set<std::string> emails = {v[1].attendees[0].email, v[1].attendees[1].email};
    EXPECT_EQ(emails, (std::set<std::string>{"a@example.org", "b@example.org"}));

    const auto& zone = testing::berlin();
    const auto longDay = CalendarCommitmentEntry::ofExternal(v[2]);
    // Midnight on the 25th to midnight on the 26th is one calendar day, so the event becomes a
    // deadline even though 25 hours pass. Dividing the elapsed time by 24 hours would not give
    // exactly one day.
    EXPECT_TRUE(longDay.timing(zone).isDueOnly);
    EXPECT_EQ(longDay.commitment(zone).dueDate, at(2026, 10, 25));
    const auto cancelled = CalendarCommitmentEntry::ofExternal(v[0]);
    EXPECT_EQ(cancelled.commitment(zone).status, "cancelled");
    EXPECT_EQ(cancelled.sourceLabel(), "Outlook");

    // Unlike latest, read does not wait: the derived feed is expected to have its value at this
    // point.
    const auto entries = container->read(externalCalendarCommitmentsProvider);
    ASSERT_TRUE(entries.hasValue());
    EXPECT_EQ(entries.value().size(), 3u);
    // External entries carry the negated row id, so event 1 appears as -1. It is last here because
    // the order by start is kept.
    EXPECT_EQ(entries.value()[2].id(), -1);
}

}  // namespace
}  // namespace kestrova::calendar
