// The calendar's writes over a fresh database: quick create, moves of ranges and deadlines,
// renames that write only title and preview, refiles, deletes, and refusals of external rows.
#include <gtest/gtest.h>

#include "calendar_test_support.h"
#include "features/calendar/services/calendar_operations.h"
#include "notes/provider_fixture.h"

namespace kestrova::calendar {
namespace {

using notes::testing::wait;
using testing::at;

// Builds the operations over the fixture's container and replaces the user-facing ports with
// recorders, so a test can check both the stored row and what the user would have been told.
class CalendarOps : public notes::testing::Providers {
  protected:
    void SetUp() override {
        start();
        CalendarOperationsPorts ports;
        // The suffix puts the error flag into the recorded text, so comparing strings also checks
        // which kind of toast was shown.
        ports.toast = [this](const std::string& m, bool isError) {
            toasts.push_back(m + (isError ? " (error)" : ""));
        };
        ports.showCorruptionNotice = [this] { ++notices; };
        ops = std::make_unique<CalendarOperations>(*container, testing::berlin(), ports,
                                                   page.token());
    }
    // Releases the operations while the fixture that owns the container they refer to still
    // exists.
    void TearDown() override { ops.reset(); }

    // Reads the row again on each call, so an operation is given the current state and not one
    // from before the last write. The id must exist, since the result is dereferenced unchecked.
    // The folder is left empty even if the note has one.
    CalendarCommitmentEntry entryOf(std::int64_t id) {
        return CalendarCommitmentEntry::ofThought(*wait(notes().getThoughtById(id)), std::nullopt);
    }
    // Also returns rows marked as deleted, which the delete test relies on.
    db::Thought row(std::int64_t id) { return *wait(notes().getThoughtById(id)); }

    // Stands for the page that owns the operations, which receive its token. Disposing it is how a
    // test closes the page.
    LifetimeGuard page;
    std::unique_ptr<CalendarOperations> ops;
    std::vector<std::string> toasts;
    int notices = 0;
};

TEST_F(CalendarOps, QuickCreateMakesAnHourLongNewEvent) {
    wait(ops->createEvent(at(2025, 3, 3, 9)));
    const auto id =
        wait(ops->createEventDetailed(at(2025, 3, 4, 9), at(2025, 3, 4, 9, 30), {}, "Standup"));
    ASSERT_TRUE(id);
    EXPECT_EQ(row(*id).title, "Standup");
    // The first event is looked up by its default title. Exactly one match also shows that the
    // event with a title of its own did not take the default.
    const auto rows = wait(db->select(
        db->thoughts(), {.where = db->thoughts().title.equals(std::string("New event"))}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].startDate, at(2025, 3, 3, 9));
    EXPECT_EQ(rows[0].endDate, at(2025, 3, 3, 10));
}

TEST_F(CalendarOps, MovingADeadlineKeepsItsTimeOfDayAndRangesTakeTheNewTimes) {
    notes::NewThoughtFields f;
    f.dueDate = at(2025, 3, 3, 17);
    const auto deadline = wait(notes().create("Report", f));
    // Only the day of the new start counts for a deadline: dropped on 5 March at 10:00, a note due
    // at 17:00 on the 3rd becomes due at 17:00 on the 5th.
    wait(ops->resizeEvent(entryOf(deadline), at(2025, 3, 5, 10), at(2025, 3, 5, 11)));
    EXPECT_EQ(row(deadline).dueDate, at(2025, 3, 5, 17));
    // The version serves as the trace of a write, because the due date alone could not tell a
    // skipped write from one that stored the same value.
    const auto version = row(deadline).version;
    // A move back onto the same day writes nothing.
    wait(ops->resizeEvent(entryOf(deadline), at(2025, 3, 5, 0), at(2025, 3, 5, 0)));
    EXPECT_EQ(row(deadline).version, version);

    notes::NewThoughtFields r;
    r.startDate = at(2025, 3, 3, 9);
    r.endDate = at(2025, 3, 3, 10);
    const auto meeting = wait(notes().create("Meeting", r));
    wait(ops->resizeEvent(entryOf(meeting), at(2025, 3, 3, 10), at(2025, 3, 3, 11)));
    EXPECT_EQ(row(meeting).startDate, at(2025, 3, 3, 10));
    EXPECT_EQ(row(meeting).endDate, at(2025, 3, 3, 11));
}

TEST_F(CalendarOps, RenameWritesTitleAndFirstLineOnlyAndKeepsAFolderChangeMadeMeanwhile) {
    notes::NewThoughtFields f;
    f.dueDate = at(2025, 3, 3, 17);
    const auto id = wait(notes().create("Old", f));
    const auto river = wait(rivers().createRiver("Work", 0xFF3366CCu));
    // The folder changes after the note was created and before the rename. A rename that wrote
    // back the whole row from an older copy would lose it.
    wait(ops->updateRiver(id, river));
    // The title keeps its line break, while the preview takes only the text before it.
    wait(ops->updateTitle(id, "Line one\nLine two"));
    const auto saved = row(id);
    EXPECT_EQ(saved.title, "Line one\nLine two");
    EXPECT_EQ(saved.preview, "Line one");
    EXPECT_EQ(saved.riverId, river);
    // An empty folder id clears the folder; it does not mean leave unchanged.
    wait(ops->updateRiver(id, std::nullopt));
    EXPECT_EQ(row(id).riverId, std::nullopt);
}

TEST_F(CalendarOps, ExternalEntriesAreRefusedAndDeletesReportTheirOutcome) {
    // The view exists only in memory and this test stores no row 42, so the refusals below cannot
    // depend on finding one. Its entry carries the id -42.
    ExternalCalendarEventView v;
    v.id = 42;
    v.startAt = at(2025, 3, 3, 9);
    const auto external = CalendarCommitmentEntry::ofExternal(v);
    wait(ops->updateTitle(-42, "x"));
    wait(ops->updateRiver(-42, 1));
    wait(ops->resizeEvent(external, at(2025, 3, 4, 9), at(2025, 3, 4, 10)));
    EXPECT_FALSE(wait(ops->deleteEvent(-42)));
    // One toast for each of the four refused calls, all without the error suffix. The delete also
    // reports the refusal by returning false.
    EXPECT_EQ(toasts, std::vector<std::string>(4, "External events are read-only"));

    // Drops the refusals so that the last comparison sees only the toast of the delete.
    toasts.clear();
    notes::NewThoughtFields f;
    f.dueDate = at(2025, 3, 3, 17);
    const auto id = wait(notes().create("Bye", f));
    EXPECT_TRUE(wait(ops->deleteEvent(id)));
    // Deleting only marks the row, which can still be read by its id.
    EXPECT_TRUE(row(id).deleted);
    EXPECT_EQ(toasts, std::vector<std::string>{"Event deleted"});
}

TEST_F(CalendarOps, AClosedPageHearsNothing) {
    // Closing comes before the delete. The same call on an open page leaves the toast "Event
    // deleted", so an empty list here is due to the closed page.
    page.dispose();
    notes::NewThoughtFields f;
    f.dueDate = at(2025, 3, 3, 17);
    const auto id = wait(notes().create("Bye", f));
    wait(ops->deleteEvent(id));
    EXPECT_TRUE(toasts.empty());
}

}  // namespace
}  // namespace kestrova::calendar
