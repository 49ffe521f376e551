// The engine over a fresh database and the daily service with the scheduler over the fake client:
// cooldown, sensitive sub-folders, the scheduled entry and payload, a failed schedule leaving the
// day open, the switches, and moving a pending recall to a new time.
#include <glib.h>

#include <filesystem>

#include "../notifications/notification_fixture.h"
#include "core/prefs/preferences_store.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/recall/services/daily_specific_recall_service.h"
#include "features/recall/services/recall_history_repository.h"
#include "features/recall/services/recall_recommendation_engine.h"
#include "zone_scope.h"

namespace kestrova::recall {
namespace {

using notifications::testing::wait;

// Wires the real engine, history and service to the scheduler, timers and client of the base
// fixture. Tests set `clock` and add notes first, then start the service or call the engine
// directly.
class DailyRecall : public notifications::testing::SchedulerFixture {
  protected:
    // The tests state their times with localFrom, so the zone has to be fixed. In early March
    // Berlin is one hour ahead of UTC: 11:30 local is 10:30 UTC.
    DailyRecall() : zone_("Europe/Berlin") {
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("recall-XXXXXX", nullptr),
                                                     &g_free);
        folder_ = dir.get();
        prefs = std::make_shared<PreferencesStore>(folder_);
        store = std::make_shared<RecallPreferencesStore>(prefs);
        history = std::make_shared<RecallHistoryRepository>(db);
        engine = std::make_shared<RecallRecommendationEngine>(db, history);
        make();
        // The service gets a function that reads `clock` at each call, not a copy, so a test can
        // move the time after the service was built.
        RecallServiceDependencies deps{
            store, history, engine, scheduler, settings, timers, [this] { return clock; }};
        service = std::make_shared<DailySpecificRecallService>(std::move(deps));
    }
    ~DailyRecall() override {
        // The service is stopped while everything it was given still exists, and the folder is
        // removed last because the preferences were opened on it.
        service->dispose();
        prefs.reset();
        std::filesystem::remove_all(folder_);
    }

    // A note worth recalling, last touched `quiet` ago.
    std::int64_t worthyNote(const std::string& title, std::chrono::hours quiet,
                            std::optional<std::int64_t> river = std::nullopt) {
        const auto id = addNote({.syncId = "s-" + title, .title = title});
        // The clock counts microseconds and these columns hold seconds. With days(40) the note is
        // dated 3456000 seconds before `clock`, so `clock` must be set before the note is added.
        const auto touched = (clock - quiet).epochMicros / 1'000'000;
        wait(db->customUpdate(
            "UPDATE thoughts SET updated_at = ?, created_at = ?, river_id = ? WHERE id = ?",
            {touched, touched, river ? db::SqlValue(*river) : db::SqlValue(nullptr), id},
            {{"thoughts", db::UpdateKind::update}}));
        // The last edit and the last opening get the same time as the note itself, so no date
        // makes it look more recent than `quiet`. The counts give it a history of use.
        wait(db->customInsert(
            "INSERT INTO thought_activities (thought_id, edit_count, open_count, "
            "total_written_chars, total_read_ms, last_edited_at, last_opened_at) "
            "VALUES (?, 6, 8, 2500, 300000, ?, ?)",
            {id, touched, touched}, {{"thought_activities", db::UpdateKind::insert}}));
        return id;
    }
    // Records an earlier pick of the note, dated `ago` before the fixture's clock, without running
    // the service.
    void surfaced(std::int64_t thoughtId, std::chrono::hours ago) {
        wait(history->insertEntry({thoughtId, std::nullopt, 1.0, 1, 1, clock - ago, clock}));
    }
    std::vector<db::RecallHistoryEntry> entries() {
        return wait(db->select(db->recallHistoryEntries()));
    }
    static constexpr std::chrono::hours days(int n) { return std::chrono::hours(24 * n); }

    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<RecallPreferencesStore> store;
    std::shared_ptr<RecallHistoryRepository> history;
    std::shared_ptr<RecallRecommendationEngine> engine;
    std::shared_ptr<DailySpecificRecallService> service;

  private:
    testing::ZoneScope zone_;
    std::filesystem::path folder_;
};

// The note has been quiet for 40 days in both halves, so only the age of the earlier pick differs:
// 29 days is inside the cooldown, 31 is past it.
TEST_F(DailyRecall, CooldownSkipsARecentPickAndLetsItBackAfterThirtyDays) {
    const auto id = worthyNote("Garden", days(40));
    surfaced(id, days(29));
    EXPECT_TRUE(wait(engine->recommend(clock, RecallPreferences{})).selected.empty());
    // The 29-day entry has to go, as it would still hold the note back in the second half.
    wait(db->customStatement("DELETE FROM recall_history_entries"));
    surfaced(id, days(31));
    const auto result = wait(engine->recommend(clock, RecallPreferences{}));
    ASSERT_EQ(result.selected.size(), 1u);
    EXPECT_EQ(result.selected[0].snapshot.thought.id, id);
}

// Only the parent carries the sensitive flag, so the note is kept out only if the flag is followed
// down to the sub-folder. The check is on the candidates, not the selection: the note must not
// even be considered.
TEST_F(DailyRecall, NotesInASensitiveFoldersSubFolderAreNeverPicked) {
    const auto parent =
        wait(db->customInsert("INSERT INTO rivers (name, is_sensitive) VALUES ('Health', 1)", {},
                              {{"rivers", db::UpdateKind::insert}}));
    const auto child =
        wait(db->customInsert("INSERT INTO rivers (name, parent_river_id) VALUES ('Visits', ?)",
                              {parent}, {{"rivers", db::UpdateKind::insert}}));
    worthyNote("Diagnosis", days(40), child);
    EXPECT_TRUE(wait(engine->recommend(clock, RecallPreferences{})).candidates.empty());
}

TEST_F(DailyRecall, ARunSchedulesTomorrowsRecallAndRecordsTheDay) {
    // One minute before midnight, today's 11:30 is long past, so the recall falls on the 6th while
    // the run is recorded for the 5th.
    clock = DateTime::localFrom(2026, 3, 5, 23, 59).toUtc();
    const auto id = worthyNote("Garden plan", days(40));
    wait(service->start());
    // start only plans the run. Advancing the fake timers sets it off, and its work finishes on
    // the main loop, so the test pumps until the day is stored.
    EXPECT_TRUE(service->runPending());
    timers->advance(std::chrono::seconds(10));
    ASSERT_TRUE(::kestrova::testing::pumpUntil([&] { return store->lastRunDay().has_value(); }));
    EXPECT_EQ(store->lastRunDay(), "2026-03-05");
    const auto rows = entries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].thoughtId, id);
    EXPECT_EQ(rows[0].selectedRank, 1);
    // The payload is made from the row's id and the notification id from the payload. That chain
    // lets the test find the pending notification that belongs to the row.
    EXPECT_EQ(rows[0].notificationPayload, notifications::recallPayload(rows[0].id));
    const DateTime fireAt = DateTime::localFrom(2026, 3, 6, 11, 30);
    EXPECT_EQ(rows[0].scheduledFor->epochMicros, fireAt.epochMicros);
    const int nid = notifications::notificationIdFor(*rows[0].notificationPayload);
    ASSERT_TRUE(client->pending.contains(nid));
    EXPECT_EQ(client->pending.at(nid).notification.title, "Daily Specific Recall");
    EXPECT_EQ(client->pending.at(nid).notification.body, "Garden plan");
    EXPECT_EQ(client->pending.at(nid).at.epochMicros, fireAt.epochMicros);

    wait(service->start());  // the same day: no second run
    EXPECT_FALSE(service->runPending());
}

TEST_F(DailyRecall, AFailedScheduleDeletesTheEntryAndLeavesTheDayOpen) {
    worthyNote("Garden plan", days(40));
    // Both ways of scheduling are made to fail, so falling back from the exact to the inexact one
    // cannot save the run.
    client->failExact = true;
    client->failInexact = true;
    wait(service->start());
    wait(service->runIfDue());
    EXPECT_TRUE(entries().empty());
    // With no day recorded, a later run on the same day can try again.
    EXPECT_FALSE(store->lastRunDay());
}

TEST_F(DailyRecall, SwitchesOffCancelPendingRecallsAndPlanNothing) {
    worthyNote("Garden plan", days(40));
    // The notification is planted by hand and its payload names entry 8, which the history does
    // not hold, so cancelling it cannot depend on a history row.
    client->pending[4] = {{4, "Daily Specific Recall", "x", notifications::recallPayload(8)},
                          clock};
    RecallPreferences off;
    off.dailySpecificRecallEnabled = false;
    store->save(off);
    wait(service->start());
    EXPECT_TRUE(client->pending.empty());
    EXPECT_FALSE(service->runPending());
    // Calling the run directly shows that the switch also stops a run that did not come from the
    // timer.
    wait(service->runIfDue());
    EXPECT_TRUE(entries().empty());
}

// A morning run shows today's pick today; the next morning's run leaves today to the recall
// already planned and plans tomorrow's.
TEST_F(DailyRecall, AMorningRunSchedulesTodayAndOneRecallADay) {
    // At 09:00 today's 11:30 is still ahead, so the first recall belongs to the same day.
    clock = DateTime::localFrom(2026, 3, 5, 9, 0).toUtc();
    worthyNote("Garden plan", days(40));
    // The second run needs a second note, because the first one picked is in its cooldown by then.
    worthyNote("Reading list", days(40));
    wait(service->start());
    wait(service->runIfDue());
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].scheduledFor->epochMicros,
              DateTime::localFrom(2026, 3, 5, 11, 30).epochMicros);

    // Planned on the evening of the 5th for the 6th; the morning of the 6th plans the 7th.
    wait(db->customStatement(
        "UPDATE recall_history_entries SET scheduled_for = " +
        std::to_string(DateTime::localFrom(2026, 3, 6, 11, 30).epochMicros / 1'000'000)));
    // At 08:00 on the 6th, 11:30 is still to come, but the moved row already takes that day. The
    // new recall therefore goes to the 7th, which keeps it at one a day.
    clock = DateTime::localFrom(2026, 3, 6, 8, 0).toUtc();
    wait(service->runIfDue());
    const auto rows = entries();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].scheduledFor->epochMicros,
              DateTime::localFrom(2026, 3, 7, 11, 30).epochMicros);
}

TEST_F(DailyRecall, ANewTimeMovesTomorrowsRecallButNotOneWhoseNewTimePassed) {
    // At noon 11:30 has passed, so the run plans the 6th.
    clock = DateTime::localFrom(2026, 3, 5, 12, 0).toUtc();
    worthyNote("Garden plan", days(40));
    wait(service->start());
    wait(service->runIfDue());
    ASSERT_EQ(entries().size(), 1u);
    // The time is given in minutes after midnight: 8 * 60 = 480 is 08:00. The empty arguments
    // leave the other settings as they are.
    RecallPreferences next = store->load().copyWith(std::nullopt, 8 * 60, std::nullopt);
    store->save(next);
    // The new preferences come first, the old ones second. Nothing was saved before, so the
    // defaults stand for the old ones.
    wait(service->onPreferencesChanged(next, RecallPreferences{}));
    auto row = entries().at(0);
    EXPECT_EQ(row.scheduledFor->epochMicros, DateTime::localFrom(2026, 3, 6, 8, 0).epochMicros);
    const int nid = notifications::notificationIdFor(*row.notificationPayload);
    // The row keeps its id, and so its payload and notification id: the pending notification is
    // found under the same id with a new time and the same text.
    EXPECT_EQ(client->pending.at(nid).at.epochMicros,
              DateTime::localFrom(2026, 3, 6, 8, 0).epochMicros);
    EXPECT_EQ(client->pending.at(nid).notification.body, "Garden plan");

    // On the day itself at 10:00, 08:00 has passed: left as it was.
    clock = DateTime::localFrom(2026, 3, 6, 10, 0).toUtc();
    wait(db->customStatement(
        "UPDATE recall_history_entries SET scheduled_for = " +
        std::to_string(DateTime::localFrom(2026, 3, 6, 11, 30).epochMicros / 1'000'000)));
    // 7 * 60 = 420 is 07:00, already past at 10:00, while the row's own 11:30 is still ahead.
    // Moving it would put the recall in the past, so the row must keep 11:30.
    RecallPreferences early = next.copyWith(std::nullopt, 7 * 60, std::nullopt);
    wait(service->onPreferencesChanged(early, next));
    row = entries().at(0);
    EXPECT_EQ(row.scheduledFor->epochMicros, DateTime::localFrom(2026, 3, 6, 11, 30).epochMicros);
}

}  // namespace
}  // namespace kestrova::recall
