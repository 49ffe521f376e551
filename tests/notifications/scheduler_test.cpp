// LocalNotificationsScheduler with a manual clock and the fake client: passes and reruns, the
// master switch, quiet passes, reminder clearing and missed reminders, recall operations.
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "notification_fixture.h"

namespace kestrova::notifications {
namespace {

using ::kestrova::testing::pumpUntil;
using services::PendingNotification;
using testing::wait;

// Gives these tests a suite name of their own on the shared fixture.
class Scheduler : public testing::SchedulerFixture {};

// The event is at 11:00 and the default lead is 30 minutes, so it fires at 10:30, 90 minutes after
// the clock. The id is the hash of the key, and the payload is a prefix with that same key, so a
// pending entry can be traced back to its occurrence.
TEST_F(Scheduler, InitializeSchedulesTheWantedNotificationsOnce) {
    addNote({.start = clock + std::chrono::hours(2)});
    start();
    ASSERT_EQ(client->pending.size(), 1u);
    const auto& [id, entry] = *client->pending.begin();
    const std::string key = occurrenceKey("note-1", "event", clock + std::chrono::minutes(90));
    EXPECT_EQ(id, notificationIdFor(key));
    EXPECT_EQ(entry.notification.payload, "kestro-local-notification:" + key);
    EXPECT_EQ(entry.notification.title, "Plan");
    EXPECT_EQ(entry.notification.body, "Event starts in 30 minutes");
    EXPECT_EQ(entry.at, clock + std::chrono::minutes(90));
    EXPECT_EQ(entry.delivery, services::NotificationDelivery::exact);
    wait(scheduler->initialize());  // a second start does nothing
    EXPECT_EQ(client->initializeCalls, 1);
}

// The event, the deadline and the reminder give one notification each, which makes three calls in
// the first pass. A second pass over unchanged notes must find each pending entry equal to the
// wanted one and leave it alone.
TEST_F(Scheduler, QuietPassCancelsAndSchedulesNothing) {
    addNote({.start = clock + std::chrono::hours(2),
             .due = clock + std::chrono::days(3),
             .reminder = clock + std::chrono::hours(1)});
    start();
    const auto scheduled = client->scheduleCalls.size();
    EXPECT_EQ(scheduled, 3u);
    pass();
    EXPECT_EQ(client->scheduleCalls.size(), scheduled);
    EXPECT_TRUE(client->cancelCalls.empty());
}

// The event of b is at 12:00 and fires at 11:30, 150 minutes on. The title is not part of the key,
// so renaming keeps the id, and the entry is cancelled and scheduled anew with the new text. Note
// a loses its only date, so its entry is just cancelled.
TEST_F(Scheduler, ChangedTitleIsRescheduledUnderTheSameIdAndLostDateIsCancelled) {
    const auto a = addNote({.syncId = "a", .start = clock + std::chrono::hours(2)});
    addNote({.syncId = "b", .start = clock + std::chrono::hours(3)});
    start();
    const int idB =
        notificationIdFor(occurrenceKey("b", "event", clock + std::chrono::minutes(150)));
    // These statements change the rows directly; the pass below is what picks the changes up.
    wait(db->customStatement("UPDATE thoughts SET start_date = NULL WHERE sync_id = 'a'"));
    wait(db->customStatement("UPDATE thoughts SET title = 'Renamed' WHERE sync_id = 'b'"));
    (void)a;
    pass();
    ASSERT_EQ(client->pending.size(), 1u);
    EXPECT_EQ(client->pending.at(idB).notification.title, "Renamed");
    EXPECT_EQ(client->cancelCalls.size(), 2u);  // a dropped, b replaced
}

// Requests that come during a pass are not queued one by one: they only mark that another is
// needed. The running pass and a single rerun make two, so a change made in the middle of a pass
// is still read without three more passes.
TEST_F(Scheduler, ThreeRequestsDuringAPassGiveExactlyOneMorePass) {
    addNote({.start = clock + std::chrono::hours(2)});
    start();
    const int before = scheduler->passCount();
    // Not waited for, so the pass is still under way when the requests arrive.
    spawn(scheduler->rescheduleAll());
    ASSERT_TRUE(scheduler->running());
    for (int i = 0; i < 3; ++i) {
        wait(scheduler->rescheduleAll());  // returns at once: the pass is running
    }
    ASSERT_TRUE(pumpUntil([&] { return !scheduler->running(); }));
    EXPECT_EQ(scheduler->passCount(), before + 2);
}

// A change starts a pass only after 2,000 ms: nothing at 1,999, one pass at the next millisecond.
// The starting pass is already counted in "before".
TEST_F(Scheduler, DebounceAndPeriodicTimersStartPasses) {
    start();
    const int before = scheduler->passCount();
    addNote({.start = clock + std::chrono::hours(2)});  // an announced change of "thoughts"
    // The announcement arrives through the event loop. Advancing before the debounce timer exists
    // would leave it waiting from a later moment, and the 1,999 ms would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return timers->activeCount() == 2; }));  // periodic + debounce
    timers->advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(scheduler->passCount(), before);
    timers->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return !scheduler->running(); }));
    EXPECT_EQ(scheduler->passCount(), before + 1);
    EXPECT_EQ(client->pending.size(), 1u);

    // While paused, time passing starts no pass. The explicit refresh below runs one at once and
    // brings the periodic timer back, which the last step shows.
    scheduler->pause();
    timers->advance(std::chrono::minutes(5));
    EXPECT_EQ(scheduler->passCount(), before + 1);
    wait(scheduler->refresh());
    EXPECT_EQ(scheduler->passCount(), before + 2);
    timers->advance(LocalNotificationsScheduler::kPeriod);
    // Both conditions are needed: the count can already be raised while the pass is still running.
    ASSERT_TRUE(
        pumpUntil([&] { return scheduler->passCount() == before + 3 && !scheduler->running(); }));
}

// Entries are told apart by their payload. The note's event and the recall under 77 are the app's
// own and are cancelled, while 78 has a payload the scheduler does not know and must stay.
TEST_F(Scheduler, MasterSwitchOffCancelsNoteAndRecallNotifications) {
    addNote({.start = clock + std::chrono::hours(2)});
    start();
    client->pending[77] = {PendingNotification{77, "Daily Specific Recall", "x", recallPayload(5)},
                           clock + std::chrono::hours(20)};
    client->pending[78] = {PendingNotification{78, "Other app", "x", std::string("foreign")},
                           clock + std::chrono::hours(20)};
    // The stored settings are loaded and changed in one place, so that only the switch differs
    // from what the first pass used.
    NotificationPreferences off = wait(settings->load());
    off.notificationsEnabled = false;
    wait(settings->save(off));
    pass();
    ASSERT_EQ(client->pending.size(), 1u);
    EXPECT_TRUE(client->pending.contains(78));
}

// The reminder is due at 09:01. At 09:05 it is past the 120 s window, so it is recorded, but the
// note keeps it. At 09:06, five minutes after it was due, the time and its context are cleared and
// the version goes up by one. The limit itself counts as reached.
TEST_F(Scheduler, FiredReminderIsKeptAt4MinutesAndClearedAt5) {
    const DateTime at = clock + std::chrono::minutes(1);
    const auto id = addNote({.reminder = at, .context = "call"});
    start();
    ASSERT_EQ(client->pending.size(), 1u);
    const auto version = std::get<std::int64_t>(noteRow(id)["version"]);
    // Moving the clock delivers nothing by itself, so the test takes the entry away.
    client->pending.clear();  // delivered

    clock = at + std::chrono::minutes(4);
    pass();
    EXPECT_EQ(occurrenceCount(), 1);
    EXPECT_FALSE(db::isSqlNull(noteRow(id)["reminder_at"]));

    clock = at + std::chrono::minutes(5);
    pass();
    const auto row = noteRow(id);
    EXPECT_TRUE(db::isSqlNull(row["reminder_at"]));
    EXPECT_TRUE(db::isSqlNull(row["reminder_context"]));
    EXPECT_EQ(std::get<std::int64_t>(row["version"]), version + 1);
    EXPECT_EQ(client->showCalls, 0);  // it fell due while running: the client showed it
}

// At the start, 09:00, the reminder of 08:30 and the event of 08:00 are both overdue. Only the
// reminder is shown, both are recorded, and the reminder is cleared in the same pass as it is more
// than five minutes old. The recording keeps the next pass from showing it again.
TEST_F(Scheduler, ReminderMissedWhileClosedIsShownExactlyOnce) {
    const auto id = addNote({.start = clock - std::chrono::hours(1),
                             .reminder = clock - std::chrono::minutes(30),
                             .context = "water the plants"});
    start();
    EXPECT_EQ(client->showCalls, 1);
    ASSERT_EQ(client->shown.size(), 1u);
    const auto& shown = client->shown.begin()->second.notification;
    EXPECT_EQ(shown.title, "Plan");
    EXPECT_EQ(shown.body, "water the plants");
    EXPECT_EQ(occurrenceCount(), 2);  // the missed event is recorded, not shown
    EXPECT_TRUE(db::isSqlNull(noteRow(id)["reminder_at"]));

    clock = clock + std::chrono::minutes(1);
    pass();
    EXPECT_EQ(client->showCalls, 1);
}

// A reminder is recorded and cleared only once it has been shown. The other order would lose it
// here: the failed attempt would leave a marker, and the next pass would take it as done.
TEST_F(Scheduler, MissedReminderThatCannotBeShownStaysForTheNextPass) {
    const auto id = addNote({.reminder = clock - std::chrono::minutes(30)});
    client->failShow = true;
    start();
    EXPECT_EQ(occurrenceCount(), 0);
    EXPECT_FALSE(db::isSqlNull(noteRow(id)["reminder_at"]));
    client->failShow = false;
    pass();
    EXPECT_EQ(client->showCalls, 1);
    EXPECT_EQ(occurrenceCount(), 1);
}

// The event at 10:30 has its lead at 10:00, the time of the recorded key. The key is still an hour
// ahead, so only the record can keep it from being scheduled. It must be stored before the first
// pass reads it.
TEST_F(Scheduler, RecordedOccurrenceIsNeverScheduledAgain) {
    const DateTime at = clock + std::chrono::hours(1);
    addNote({.start = at + std::chrono::minutes(30)});
    wait(settings->recordOccurrences(
        {{occurrenceKey("note-1", "event", at), "note-1", "event", at, clock}}));
    start();
    EXPECT_TRUE(client->pending.empty());
}

// More notes than one batch of keys: recorded occurrences in the first batch and in the last,
// partly filled one are both left out.
TEST_F(Scheduler, RecordedOccurrencesAreFoundInEveryBatchOfKeys) {
    // Two full batches of 2,000 and one of 101 make 4,101 notes, n0 to n4100. So n7 falls in the
    // first batch and n4050 in the last one. If the batch size changes, this count and the two
    // names must follow.
    const int count = 2 * 2000 + 101;
    const DateTime at = clock + std::chrono::hours(2);
    // One transaction for all rows spares a commit per note. The columns left out take the table's
    // defaults.
    wait(db->transaction([&](db::Session& s) {
        for (int i = 0; i < count; ++i) {
            s.runInsert(
                "INSERT INTO thoughts (body, title, sync_id, start_date) VALUES ('', ?, ?, ?)",
                {std::string("Note"), "n" + std::to_string(i), seconds(at)});
        }
    }));
    const DateTime fireAt = at - std::chrono::minutes(30);
    std::vector<NotificationOccurrenceMarker> recorded;
    for (const char* syncId : {"n7", "n4050"}) {
        recorded.push_back(
            {occurrenceKey(syncId, "event", fireAt), syncId, "event", fireAt, clock});
    }
    wait(settings->recordOccurrences(recorded));
    start();
    // 4,099 entries remain. The exact number also shows that no note at the edge of a batch was
    // dropped or taken for a recorded one.
    EXPECT_EQ(client->pending.size(), static_cast<std::size_t>(count - 2));
    for (const auto& m : recorded) {
        EXPECT_FALSE(client->pending.contains(notificationIdFor(m.key))) << m.thoughtSyncId;
    }
}

// Without a notification service the start does not throw and schedules nothing. The direct
// requests answer false, so a caller learns of it without catching anything.
TEST_F(Scheduler, AbsentClientEndsThePassQuietly) {
    addNote({.start = clock + std::chrono::hours(2)});
    client->absent = true;
    EXPECT_NO_THROW(start());
    EXPECT_TRUE(client->scheduleCalls.empty());
    // The notes read the pass started has ended with it: nothing is left on the worker.
    EXPECT_EQ(runningDetachedTasks(), 0);
    EXPECT_EQ(wait(scheduler->requestPermissions()), std::optional<bool>(false));
    EXPECT_FALSE(wait(scheduler->scheduleRecallNotification("b", clock, recallPayload(1))));
}

// The absence found by one pass is not remembered: the next one asks the client again and plans
// the note it could not plan before.
TEST_F(Scheduler, APassAfterAnAbsentClientPlansAsUsual) {
    addNote({.start = clock + std::chrono::hours(2)});
    client->absent = true;
    start();
    client->absent = false;
    pass();
    EXPECT_EQ(client->pending.size(), 1u);
}

// Start times in each stored form the notes table has held (12:00 UTC, an event lead of 30):
// the planned time, or none for a date that does not read.
TEST_F(Scheduler, EveryStoredDateFormIsReadByThePass) {
    const DateTime noon = DateTime::utcFrom(2026, 3, 5, 12, 0);
    const std::int64_t s = noon.epochMicros / 1'000'000;
    // Each row states how a start time is stored and whether it must be planned. The real has a
    // fraction of 0.6 s that must be cut off: the key holds milliseconds, so a rounded or kept
    // fraction would give another id and the entry would not be found. The ISO text has blanks
    // around it that must be trimmed.
    const struct {
        const char* syncId;
        db::SqlValue start;
        bool planned;
    } cases[] = {
        {"seconds", s, true},
        {"millis", s * 1000, true},
        {"micros", s * 1'000'000, true},
        {"real", static_cast<double>(s) + 0.6, true},
        {"text-millis", std::to_string(s * 1000), true},
        {"iso", std::string(" 2026-03-05T12:00:00Z "), true},
        {"words", std::string("tomorrow"), false},
        {"past-the-range", std::int64_t{9'000'000'000'000'000'000}, false},
        {"blob", db::Blob{1, 2}, false},
    };
    for (const auto& c : cases) {
        // Inserted here rather than with addNote, which would turn each date into whole seconds.
        // The sync id names the case and keeps the keys apart.
        wait(db->customInsert(
            "INSERT INTO thoughts (body, title, sync_id, start_date) VALUES ('', ?, ?, ?)",
            {std::string(c.syncId), std::string(c.syncId), c.start},
            {{"thoughts", db::UpdateKind::insert}}));
    }
    start();
    for (const auto& c : cases) {
        // The readable forms must all lead to exactly 11:30 UTC.
        const auto id =
            notificationIdFor(occurrenceKey(c.syncId, "event", noon - std::chrono::minutes(30)));
        EXPECT_EQ(client->pending.contains(id), c.planned) << c.syncId;
    }
    // Six of the nine are planned. The total shows that an unreadable date gave no entry under
    // some other id either, and that one such row does not stop the pass for the rest.
    EXPECT_EQ(client->pending.size(), 6u);
}

// Two notes under one sync id (a sync gone wrong) name the same occurrence: one notification,
// with the texts of the note read last.
TEST_F(Scheduler, ARepeatedSyncIdGivesOneNotification) {
    // Both notes have the same sync id, type and time, hence the same key. Were they taken as two
    // candidates, the second would get a suffix and the user two notifications.
    addNote({.syncId = "twin", .title = "First", .start = clock + std::chrono::hours(2)});
    addNote({.syncId = "twin", .title = "Second", .start = clock + std::chrono::hours(2)});
    start();
    ASSERT_EQ(client->pending.size(), 1u);
    EXPECT_EQ(client->pending.begin()->second.notification.title, "Second");
    // The same note must win in the next pass too, or the entry would be replaced each time. One
    // schedule call in all shows that it does.
    pass();
    EXPECT_EQ(client->scheduleCalls.size(), 1u);
}

// The refused exact request is followed by one for inexact delivery, so the notification comes a
// little less punctually instead of not at all.
TEST_F(Scheduler, ExactRefusalFallsBackToInexact) {
    addNote({.start = clock + std::chrono::hours(2)});
    client->failExact = true;
    start();
    ASSERT_EQ(client->pending.size(), 1u);
    EXPECT_EQ(client->pending.begin()->second.delivery, services::NotificationDelivery::inexact);
}

// The recall's payload holds only the number of its history entry. The pass has to go from there
// to the note to learn that it is sensitive, and cancels the recall, whose text was written
// before. The note's own reminder stays, masked.
TEST_F(Scheduler, SensitiveNotesAreMaskedAndTheirRecallsCancelled) {
    const auto id = addNote({.title = "Diagnosis",
                             .reminder = clock + std::chrono::hours(1),
                             .context = "secret",
                             .sensitive = true});
    auto inserting = db->customInsert(
        "INSERT INTO recall_history_entries (engine_key, thought_id, score, candidate_pool_size, "
        "surfaced_at) VALUES ('daily_specific_recall_v1', ?, 1.0, 1, 0)",
        {id}, {{"recall_history_entries", db::UpdateKind::insert}});
    const std::int64_t entry = wait(std::move(inserting));
    // Placed before the start, so the first pass already finds it pending.
    client->pending[5] = {
        PendingNotification{5, "Daily Specific Recall", "x", recallPayload(entry)},
        clock + std::chrono::hours(20)};
    start();
    ASSERT_EQ(client->pending.size(), 1u);
    EXPECT_EQ(client->pending.begin()->second.notification.title, "Reminder");
    EXPECT_EQ(client->pending.begin()->second.notification.body, "Open Kestrova to see it");
}

// Only make() is called: the first recall request starts the scheduler by itself, as started()
// shows.
TEST_F(Scheduler, RecallOperations) {
    make();
    const std::string payload = recallPayload(9);
    EXPECT_TRUE(wait(
        scheduler->scheduleRecallNotification("Body", clock + std::chrono::hours(3), payload)));
    EXPECT_TRUE(scheduler->started());
    // The id comes from the payload, so the later calls find the same entry without being told its
    // number.
    const int id = notificationIdFor(payload);
    ASSERT_TRUE(client->pending.contains(id));
    EXPECT_EQ(client->pending.at(id).notification.title, "Daily Specific Recall");

    // Only the time is given here. The body stays the one that was scheduled, so an entry must be
    // pending: payload 10 has none, and its request answers false.
    EXPECT_TRUE(
        wait(scheduler->rescheduleRecallNotification(clock + std::chrono::hours(1), payload)));
    EXPECT_EQ(client->pending.at(id).at, clock + std::chrono::hours(1));
    EXPECT_EQ(client->pending.at(id).notification.body, "Body");
    EXPECT_FALSE(wait(scheduler->rescheduleRecallNotification(clock, recallPayload(10))));

    client->pending[3] = {
        PendingNotification{3, "t", "b", std::string("kestro-local-recall:other|1")}, clock};
    wait(scheduler->cancelRecallNotifications());
    EXPECT_FALSE(client->pending.contains(id));
    EXPECT_TRUE(client->pending.contains(3));  // another engine's recall stays
}

}  // namespace
}  // namespace kestrova::notifications
