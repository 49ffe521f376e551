// Task status and schedule writes.
#include "notes/repositories/task_metadata_repository.h"

#include <gtest/gtest.h>

#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Checks the status and schedule writes of TaskMetadataRepository on real rows. The repository
// reports status changes to a recorder, and this one counts the steps into and out of done. Each
// test walks a single note through a chain of writes, so every expectation depends on the state
// left by the calls before it.
class CountingRecorder : public testing::QuietRecapRecorder {
  public:
    void recordTaskStatusChange(db::Session&, const db::Thought& after,
                                const db::Thought& before) override {
        // Done requires the task flag as well as the status, so a done row that stops being a task
        // counts as unchecked.
        const bool doneAfter = after.isTask && after.status == "done";
        const bool doneBefore = before.isTask && before.status == "done";
        // The bool adds 0 or 1. A write that leaves the done state as it was moves neither
        // counter.
        checked += doneAfter && !doneBefore;
        unchecked += doneBefore && !doneAfter;
    }
    int checked = 0;
    int unchecked = 0;
};

TEST(TaskMetadata, StatusChanges) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    CountingRecorder recap;
    TaskMetadataRepository tasks(*db, &recap);
    const auto id = wait(notes.create("t", {.isTask = true}));
    // Reads the row afresh on each call, so an expectation sees the latest write.
    auto row = [&] { return *wait(notes.getThoughtById(id)); };
    wait(tasks.toggleStatus(id, "open"));
    EXPECT_EQ(row().status, "done");
    EXPECT_TRUE(row().completedAt.has_value());
    EXPECT_EQ(recap.checked, 1);
    wait(tasks.markOpenTask(id));  // done task becomes open, completion kept
    EXPECT_EQ(row().status, "open");
    EXPECT_TRUE(row().completedAt.has_value());
    // Unmarking drops the completion time that markOpenTask had left in place.
    wait(tasks.unmarkTask(id));
    EXPECT_FALSE(row().completedAt.has_value());
    const auto version = row().version;
    wait(tasks.unmarkTask(id));  // plain open note: nothing
    EXPECT_EQ(row().version, version);
    wait(tasks.setStatus(id, "open"));  // unchanged status still writes
    EXPECT_EQ(row().version, version + 1);
    // The status passed in decides, not the stored one. The row is open here, and toggling from
    // "open" would have made it done.
    wait(tasks.toggleStatus(id, "cancelled"));
    EXPECT_EQ(row().status, "open");
    // An id without a row must raise an error and not pass as an update of nothing.
    EXPECT_THROW(wait(tasks.setStatus(9999, "done")), db::RowCountError);
}

TEST(TaskMetadata, ScheduleRepairAndNoOpWrites) {
    auto db = openTestDatabase();
    ThoughtsRepository notes(*db);
    TaskMetadataRepository tasks(*db);
    const auto id = wait(notes.create("event"));
    auto row = [&] { return *wait(notes.getThoughtById(id)); };
    const DateTime ten = DateTime::utcFrom(2026, 4, 1, 10);
    wait(tasks.updateSchedule(id, {.startDate = ten, .endDate = ten.add(std::chrono::hours(1))}));
    // Moving the start past the end keeps the event's one-hour span.
    const DateTime noon = DateTime::utcFrom(2026, 4, 1, 12);
    wait(tasks.updateSchedule(id, {.startDate = noon}));
    // The event ran from 10:00 to 11:00. With only a new start of 12:00 given, the old end would
    // come first, so it moves to 13:00.
    EXPECT_EQ(row().endDate->epochMicros, noon.add(std::chrono::hours(1)).epochMicros);
    const auto version = row().version;
    // The same instants again (given in UTC, stored and read back as local) change nothing.
    wait(tasks.updateSchedule(id, {.startDate = noon}));
    EXPECT_EQ(row().version, version);
    wait(tasks.updateSchedule(id,
                              {.reminderAt = noon, .reminderContext = std::string("  bring  ")}));
    // The reminder text is stored without its surrounding spaces.
    EXPECT_EQ(row().reminderContext, "bring");
    // Clearing the reminder time also removes its text, though only the time was named.
    wait(tasks.updateSchedule(id, {.clearReminderAt = true}));
    EXPECT_FALSE(row().reminderContext.has_value());
    EXPECT_FALSE(row().reminderAt.has_value());
}

}  // namespace
}  // namespace kestrova::notes
