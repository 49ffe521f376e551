// NotificationSettingsRepository over a fresh database: the row's creation, repair and unchanged
// saves, the stored lead text, occurrence recording and the sliced lookups.
#include "features/notifications/logic/notification_texts.h"
#include "notification_fixture.h"

namespace kestrova::notifications {
namespace {

using testing::wait;

class SettingsRepository : public testing::SchedulerFixture {
  protected:
    // Counts how often writes to the preferences table are announced while act runs. The query
    // reads no table; the set of names is what ties the watch to notification_preferences. The
    // answer on listen lifts seen from -1 to 0, and the first pump waits for it so that it can't
    // be mistaken for a write. The second pump has a predicate that stays false, so it runs its
    // full 50 ms and collects announcements that arrive late.
    int announcements(const std::function<void()>& act) {
        int seen = -1;  // the watch answers once on listen
        auto sub = db->watchCustom("SELECT 0", {}, {"notification_preferences"})
                       .listen([&seen](std::vector<db::ResultRow>) { ++seen; });
        ::kestrova::testing::pumpUntil([&] { return seen >= 0; });
        act();
        ::kestrova::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        return seen;
    }
    // Needs a row to exist: at(0) throws on an empty table, so call it after a load or an insert.
    db::ResultRow stored() {
        return wait(db->customSelect("SELECT * FROM notification_preferences")).at(0);
    }
};

TEST_F(SettingsRepository, FirstLoadCreatesTheRowOnceAndLaterLoadsWriteNothing) {
    NotificationPreferences first;
    // The insert is the one announced write: seen goes from -1 to 0 on listen, then to 1.
    EXPECT_EQ(announcements([&] { first = wait(settings->load()); }), 1);
    EXPECT_EQ(first.syncId, "__singleton__");
    EXPECT_TRUE(first.notificationsEnabled);
    EXPECT_EQ(first.eventLeadMinutes, 30);
    EXPECT_EQ(first.duePrimaryLeadMinutes, 60);
    EXPECT_EQ(std::get<std::int64_t>(stored()["id"]), 1);
    EXPECT_EQ(std::get<std::int64_t>(stored()["updated_at"]), clock.epochMillis());

    // The second load runs at another time than the first, so a load that stamped the row again
    // would have a new value to write and would be announced.
    clock = clock + std::chrono::hours(1);
    NotificationPreferences second;
    EXPECT_EQ(announcements([&] { second = wait(settings->load()); }), 0);
    EXPECT_TRUE(NotificationPreferences::sameSettings(first, second));
    EXPECT_EQ(second.version, 1);
}

TEST_F(SettingsRepository, ForeignSyncIdIsRepairedOnceWithVersionPlusOne) {
    // The row is there before any load, so load takes the repair path instead of creating one.
    // Version 4 becomes 5, and the second load still reports 5, which shows that a repaired row
    // isn't repaired again.
    wait(db->customStatement(
        "INSERT INTO notification_preferences (id, sync_id, updated_at, version) "
        "VALUES (1, 'from-elsewhere', 5, 4)"));
    const NotificationPreferences repaired = wait(settings->load());
    EXPECT_EQ(repaired.syncId, "__singleton__");
    EXPECT_EQ(repaired.version, 5);
    EXPECT_EQ(std::get<std::string>(stored()["sync_id"]), "__singleton__");
    EXPECT_EQ(wait(settings->load()).version, 5);
}

TEST_F(SettingsRepository, OutOfRangeSyncedTimeDoesNotStopLoading) {
    // updated_at holds milliseconds; this is the largest 64-bit value, far beyond any calendar
    // date. The sync id is already the expected one, so the time is the odd part of this row.
    wait(db->customStatement(
        "INSERT INTO notification_preferences (id, sync_id, updated_at, version) "
        "VALUES (1, '__singleton__', 9223372036854775807, 2)"));
    EXPECT_NO_THROW(wait(settings->load()));
}

TEST_F(SettingsRepository, UnchangedSaveWritesNothingAndChangedSaveBumpsVersion) {
    NotificationPreferences current = wait(settings->load());
    NotificationPreferences same = current;
    // version and updatedAt don't count as settings. With just these two changed, save answers
    // with the stored version 1, not 77.
    same.version = 77;
    same.updatedAt = DateTime::fromMillis(3, true);
    EXPECT_EQ(wait(settings->save(same)).version, 1);
    EXPECT_EQ(std::get<std::int64_t>(stored()["version"]), 1);

    NotificationPreferences changed = current;
    // The list is normalised on save: the second 15 and the negative value go, and the rest is
    // sorted from largest to smallest, giving "1440,15". Load reads it back in that order.
    changed.dueAdditionalLeadMinutes = {15, 1440, 15, -5};
    changed.eventEnabled = false;
    const NotificationPreferences saved = wait(settings->save(changed));
    EXPECT_EQ(saved.version, 2);
    EXPECT_EQ(std::get<std::string>(stored()["due_additional_lead_minutes"]), "1440,15");
    EXPECT_EQ(std::get<std::int64_t>(stored()["event_enabled"]), 0);
    EXPECT_EQ(wait(settings->load()).dueAdditionalLeadMinutes,
              (std::vector<std::int64_t>{1440, 15}));
}

TEST_F(SettingsRepository, OccurrencesAreRecordedOnceAndLookedUpInSlicesOf500) {
    const DateTime at = clock - std::chrono::hours(1);
    // The key is built from the same note, type and time that fill the next three fields; the last
    // field is the firing time.
    NotificationOccurrenceMarker marker{occurrenceKey("n", "due", at), "n", "due", at, clock};
    wait(settings->recordOccurrences({marker}));
    // A changed firing time under an unchanged key: had the second call overwritten the row,
    // fired_at would read three hours past the clock.
    marker.firedAt = clock + std::chrono::hours(3);
    wait(settings->recordOccurrences({marker}));  // same key: the stored row stays
    const auto row = wait(db->customSelect("SELECT fired_at FROM notification_occurrences"));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(row[0]["fired_at"]), clock.epochMillis());

    std::set<std::string> keys{marker.key};
    // The set's size ends the loop, not i. The marker's key already counts as one, so 1200 filler
    // keys, k0 to k1199, bring it to 1201 = 500 + 500 + 201.
    for (int i = 0; keys.size() < 1201; ++i) {
        keys.insert("k" + std::to_string(i));
    }
    settings->lookupSlices.clear();
    EXPECT_EQ(wait(settings->firedOccurrenceKeys({keys.begin(), keys.end()})),
              std::set<std::string>{marker.key});
    EXPECT_EQ(settings->lookupSlices, (std::vector<std::size_t>{500, 500, 201}));
    EXPECT_TRUE(wait(settings->firedOccurrenceKeys({})).empty());

    // The cutoff is one second past the stored firing time and further past the occurrence's own
    // time, so the marker is old by either measure.
    wait(settings->pruneOccurrences(clock + std::chrono::seconds(1)));
    EXPECT_EQ(occurrenceCount(), 0);
}

}  // namespace
}  // namespace kestrova::notifications
