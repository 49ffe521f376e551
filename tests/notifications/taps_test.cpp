// Tap routing and AI-reply alerts: duplicates within 2 s, the calendar day of an event, the home
// editor for other occurrences, recall entries marked opened first, masked sensitive chats.
#include <cstdlib>

#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "notification_fixture.h"

namespace kestrova::notifications {
namespace {

using testing::wait;

class Taps : public testing::SchedulerFixture {
  protected:
    // The old zone is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. The new zone is set and read by tzset before start(), so the scheduler works with
    // Berlin days from its first pass on.
    Taps() {
        const char* zone = std::getenv("TZ");
        savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        start();
    }
    ~Taps() override {
        // An unset TZ and an empty one mean different things to the C library, so a zone that was
        // absent is removed again instead of being set to an empty string. Without the restore,
        // later tests in this process would run in Berlin time.
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Builds the payload a shown note notification carries. The type and time are part of the key,
    // so pass the same time that the note was given.
    std::string notePayload(const std::string& syncId, const char* type, const DateTime& at) {
        return std::string(kNotePayloadPrefix) + occurrenceKey(syncId, type, at);
    }
    // Returns the new row's id, which recallPayload takes. opened_at isn't given a value here, so
    // a non-null one later comes from the tap.
    std::int64_t recallEntry(std::int64_t thoughtId) {
        auto inserting = db->customInsert(
            "INSERT INTO recall_history_entries (engine_key, thought_id, score, "
            "candidate_pool_size, surfaced_at) VALUES ('daily_specific_recall_v1', ?, 1.0, 1, 0)",
            {thoughtId}, {{"recall_history_entries", db::UpdateKind::insert}});
        return wait(std::move(inserting));
    }
    // Returns the first value under the name, or nothing when the name is absent, so a missing
    // parameter can be told from an empty one.
    std::optional<std::string> query(const NotificationNavigation& go, const std::string& name) {
        for (const auto& [k, v] : go.query) {
            if (k == name) {
                return v;
            }
        }
        return std::nullopt;
    }

  private:
    std::optional<std::string> savedZone_;
};

TEST_F(Taps, SameTapWithinTwoSecondsIsHandledOnce) {
    const std::string payload = "kestro-ai-reply:chat-7";
    wait(scheduler->handlePayload(payload));
    // 1.5 s after the first tap falls within the two seconds, so the list keeps one entry. The
    // next step puts the third tap 4 s after the handled one and 2.5 s after the dropped one,
    // outside the window by either count.
    clock = clock + std::chrono::milliseconds(1500);
    wait(scheduler->handlePayload(payload));
    EXPECT_EQ(aiTaps, std::vector<std::string>{"chat-7"});
    clock = clock + std::chrono::milliseconds(2500);
    wait(scheduler->handlePayload(payload));
    EXPECT_EQ(aiTaps.size(), 2u);
    // A prefix without a chat id, an unknown text and no payload at all are dropped: neither the
    // AI callback nor a route sees them.
    wait(scheduler->handlePayload(std::string("kestro-ai-reply:")));
    wait(scheduler->handlePayload(std::string("something else")));
    wait(scheduler->handlePayload(std::nullopt));
    EXPECT_EQ(aiTaps.size(), 2u);
    EXPECT_TRUE(routes.empty());
}

TEST_F(Taps, EventOpensTheCalendarOnTheLocalDayOfItsFirstDate) {
    // 23:30 UTC on 5 March is 00:30 on 6 March in Berlin.
    const DateTime start = DateTime::utcFrom(2026, 3, 5, 23, 30);
    const auto id = addNote({.start = start});
    wait(scheduler->handlePayload(notePayload("note-1", "event", start)));
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].routeName, "calendar");
    // Local midnight of the day, written without a zone. Taking the UTC day would have given
    // 2026-03-05.
    EXPECT_EQ(query(routes[0], "focusDate"), "2026-03-06T00:00:00.000");
    EXPECT_EQ(query(routes[0], "thoughtId"), std::to_string(id));
    // The token is the clock's microseconds, so opening the same note later yields a different
    // one.
    EXPECT_EQ(query(routes[0], "openToken"), std::to_string(clock.epochMicros));

    // Without a start date any more, the due date's day.
    wait(db->customStatement(
        "UPDATE thoughts SET start_date = NULL, due_date = " +
        std::to_string(DateTime::utcFrom(2026, 3, 9, 12).epochMicros / 1000000)));
    // The next tap repeats the same payload, so the clock has to leave the two-second window
    // first.
    clock = clock + std::chrono::seconds(3);
    // The payload still names the old start, yet the day comes from the note's current row: 12:00
    // UTC on 9 March is 13:00 in Berlin, the same day.
    wait(scheduler->handlePayload(notePayload("note-1", "event", start)));
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(query(routes[1], "focusDate"), "2026-03-09T00:00:00.000");
}

TEST_F(Taps, ReminderOpensTheNoteInTheHomeEditorAndArchivedNotesNothing) {
    const DateTime at = clock + std::chrono::hours(1);
    const auto id = addNote({.reminder = at});
    wait(scheduler->handlePayload(notePayload("note-1", "reminder", at)));
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].routeName, "home");
    // A fatal check, because the next lines dereference home.
    ASSERT_TRUE(routes[0].home);
    EXPECT_EQ(routes[0].home->thoughtId, id);
    EXPECT_TRUE(routes[0].home->openInEditor);
    EXPECT_TRUE(query(routes[0], "openToken"));

    // The payload matches this note's id and due time, so being archived is what keeps it from
    // opening. The payload after it has the right form but names a note that doesn't exist. The
    // route count stays at the one from the reminder.
    addNote({.syncId = "gone", .due = at, .archived = true});
    wait(scheduler->handlePayload(notePayload("gone", "due", at)));
    wait(scheduler->handlePayload(std::string("kestro-local-notification:notif-occurrence:x|y|1")));
    EXPECT_EQ(routes.size(), 1u);
}

TEST_F(Taps, RecallMarksTheEntryOpenedThenOpensTheNote) {
    const auto live = addNote({.syncId = "live"});
    const auto archived = addNote({.syncId = "old", .archived = true});
    const auto liveEntry = recallEntry(live);
    const auto archivedEntry = recallEntry(archived);
    wait(scheduler->handlePayload(recallPayload(liveEntry)));
    // Both taps come at the same clock time, but their payloads differ, so the second isn't taken
    // for a duplicate. The live note opens in the home editor, while the archived one goes to its
    // own edit route with the id in the path.
    wait(scheduler->handlePayload(recallPayload(archivedEntry)));
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].routeName, "home");
    EXPECT_EQ(routes[0].home->thoughtId, live);
    EXPECT_EQ(routes[1].routeName, "edit-thought");
    EXPECT_EQ(routes[1].pathParameters.at("id"), std::to_string(archived));
    const auto rows = wait(db->customSelect(
        "SELECT opened_at FROM recall_history_entries WHERE opened_at IS NOT NULL"));
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(Taps, AiReplyAlertsReplaceTheirChatsNotificationAndMaskSensitiveChats) {
    EXPECT_TRUE(wait(scheduler->showAiReplyNotification("c1", "Kestro", "Done: 3 ideas")));
    // The id derives from the chat, so the second alert takes the first one's place in the
    // client's map and a single entry with the newer text remains.
    EXPECT_TRUE(wait(scheduler->showAiReplyNotification("c1", "Kestro", "Done: 4 ideas")));
    ASSERT_EQ(client->shown.size(), 1u);
    const auto& shown = client->shown.begin()->second;
    EXPECT_EQ(shown.notification.body, "Done: 4 ideas");
    EXPECT_EQ(shown.kind, services::NotificationKind::aiReply);
    EXPECT_EQ(shown.notification.id, notificationIdFor("kestro-ai-reply:c1"));

    // c1 had no row in ai_chats and was shown in clear, so a chat without a row counts as not
    // sensitive. For c2 both the title and the body are replaced.
    wait(db->customStatement(
        "INSERT INTO ai_chats (conversation_id, is_sensitive) VALUES ('c2', 1)"));
    EXPECT_TRUE(wait(scheduler->showAiReplyNotification("c2", "Diagnosis", "Your results")));
    const auto& masked = client->shown.at(notificationIdFor("kestro-ai-reply:c2")).notification;
    EXPECT_EQ(masked.title, "Kestrova");
    EXPECT_EQ(masked.body, "Open Kestrova to see it");

    // Removes c1's alert alone; the masked one for c2 is the entry left.
    wait(scheduler->cancelAiReplyNotification("c1"));
    EXPECT_EQ(client->shown.size(), 1u);

    // With notifications switched off the call answers false instead of showing the alert.
    NotificationPreferences off = wait(settings->load());
    off.notificationsEnabled = false;
    wait(settings->save(off));
    EXPECT_FALSE(wait(scheduler->showAiReplyNotification("c3", "t", "b")));
}

TEST_F(Taps, ClientTapsRouteAndScheduleAPassTwoSecondsLater) {
    // Passes have already been counted by now, so the check below compares against this number
    // instead of a fixed one.
    const int passes = scheduler->passCount();
    // This tap enters through the client's callback, not through handlePayload. Nothing here can
    // be awaited, so the test pumps until the chat id shows up.
    client->tap(std::string("kestro-ai-reply:c9"));
    ASSERT_TRUE(::kestrova::testing::pumpUntil([&] { return aiTaps.size() == 1; }));
    // The fixture's timers are moved by hand: advancing by exactly the debounce fires the pending
    // pass without a real two-second wait.
    timers->advance(LocalNotificationsScheduler::kDebounce);
    // Until the pass has finished: one still waiting on the database when the fixture closes
    // it would never resume.
    ASSERT_TRUE(::kestrova::testing::pumpUntil(
        [&] { return scheduler->passCount() == passes + 1 && !scheduler->running(); }));
}

}  // namespace
}  // namespace kestrova::notifications
