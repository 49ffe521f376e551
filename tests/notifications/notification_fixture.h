// A scheduler over a fresh database, a manual clock and timers, and the fake client; notes are
// inserted with raw statements so each test states exactly the columns it is about.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../core/async/async_test_support.h"
#include "core/async/manual_timer_source.h"
#include "features/notifications/services/local_notifications_scheduler.h"
#include "features/notifications/services/notification_settings_repository.h"
#include "notes/notes_test_support.h"
#include "services/notifications/fake_notification_client.h"
#include "support/drain_tasks.h"

namespace kestrova::notifications::testing {

using notes::testing::wait;

// The defaults describe an open, plain note with a title and no dates, so a test names only what
// differs. Tests fill it with designated initializers, which must follow the declaration order: a
// moved field stops them from compiling.
struct NoteSpec {
    std::string syncId = "note-1";
    std::optional<std::string> title = "Plan";
    std::optional<DateTime> start{};
    std::optional<DateTime> due{};
    std::optional<DateTime> reminder{};
    std::optional<std::string> context{};
    std::string status = "open";
    bool sensitive = false;
    bool archived = false;
};

class SchedulerFixture : public ::testing::Test {
  protected:
    // The members with initializers are built before this body runs, so db is ready here. The
    // lambda reads clock at each call, so a test that moves the clock moves it for the settings
    // too.
    SchedulerFixture() {
        settings = std::make_shared<NotificationSettingsRepository>(db, [this] { return clock; });
    }
    // The body of a destructor runs before the members go, so the drained tasks still find the
    // database, the client and the clock.
    ~SchedulerFixture() override {
        if (scheduler) {
            scheduler->dispose();
        }
        // Work the test left in flight ends with the objects it uses, not after them.
        ::kestrova::testing::drainDetachedTasks();
    }

    // Builds the scheduler without starting it. Tests that check what happens before the start, or
    // set it off by another call, use this instead of start().
    void make() {
        SchedulerDependencies deps;
        deps.database = db;
        deps.settings = settings;
        deps.client = client;
        deps.timers = timers;
        deps.clock = [this] { return clock; };
        deps.onAiReplyTap = [this](std::string chatId) { aiTaps.push_back(std::move(chatId)); };
        deps.navigate = [this](NotificationNavigation go) { routes.push_back(std::move(go)); };
        scheduler = std::make_shared<LocalNotificationsScheduler>(std::move(deps));
    }
    // The first pass runs within initialize(), so notes and settings it should see must be stored
    // before this call.
    void start() {
        make();
        wait(scheduler->initialize());
    }
    void pass() { wait(scheduler->rescheduleAll()); }

    // Whole seconds are stored, the fraction is cut off, and a missing date becomes NULL.
    static db::SqlValue seconds(const std::optional<DateTime>& t) {
        return t ? db::SqlValue(t->epochMicros / 1'000'000) : db::SqlValue(nullptr);
    }
    static db::SqlValue textOrNull(const std::optional<std::string>& s) {
        return s ? db::SqlValue(*s) : db::SqlValue(nullptr);
    }
    // Naming the table and the kind of change announces the insert, which a started scheduler
    // answers with a debounced pass. The returned row id is what noteRow() takes.
    std::int64_t addNote(const NoteSpec& n) {
        return wait(db->customInsert(
            "INSERT INTO thoughts (body, title, sync_id, start_date, due_date, reminder_at, "
            "reminder_context, status, is_sensitive, archived) VALUES ('', ?, ?, ?, ?, ?, ?, ?, ?, "
            "?)",
            {textOrNull(n.title), n.syncId, seconds(n.start), seconds(n.due), seconds(n.reminder),
             textOrNull(n.context), n.status, std::int64_t{n.sensitive}, std::int64_t{n.archived}},
            {{"thoughts", db::UpdateKind::insert}}));
    }
    db::ResultRow noteRow(std::int64_t id) {
        return wait(db->customSelect("SELECT * FROM thoughts WHERE id = ?", {id})).at(0);
    }
    // COUNT(*) gives one row even for an empty table, so row 0 exists here whatever the passes
    // have recorded.
    std::int64_t occurrenceCount() {
        return std::get<std::int64_t>(
            wait(db->customSelect("SELECT COUNT(*) AS n FROM notification_occurrences"))
                .at(0)["n"]);
    }

    // Members are destroyed in reverse order: the scheduler and the settings go before the client,
    // the timers and the database they were given. Keep the dependencies above their users.
    std::shared_ptr<db::AppDatabase> db = notes::testing::openTestDatabase();
    // This moment changes only when a test assigns it. Advancing the timers does not move it, nor
    // does moving it fire a timer.
    DateTime clock = DateTime::utcFrom(2026, 3, 5, 9, 0);
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::shared_ptr<services::FakeNotificationClient> client =
        std::make_shared<services::FakeNotificationClient>();
    std::shared_ptr<NotificationSettingsRepository> settings;
    std::shared_ptr<LocalNotificationsScheduler> scheduler;
    std::vector<std::string> aiTaps;
    std::vector<NotificationNavigation> routes;
};

}  // namespace kestrova::notifications::testing
