// The bulk pane's group edits on a real database: all notes change in one transaction or none
// does, and the Undo restores exactly the snapshot; plus the selection's summaries.
#include "features/home_screen/services/bulk_task_edits.h"

#include "notes/repositories/thoughts_repository.h"

#include <gtest/gtest.h>

#include "notes/notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

TEST(BulkEdits, TaskEditIsOneTransactionAndUndoRestoresTheSnapshot) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    TaskMetadataRepository tasks(*db);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(wait(repo.create("n" + std::to_string(i))));
    }
    // The first note starts as a done task and the other four as plain notes, so the undo has two
    // different earlier states to bring back.
    wait(tasks.markOpenTask(ids[0]));
    wait(tasks.setStatus(ids[0], "done"));
    std::vector<db::Thought> snapshot;
    for (const auto id : ids) {
        // Read after the status change, so the snapshot holds the done state and its completion
        // time.
        snapshot.push_back(*wait(repo.getThoughtById(id)));
    }
    const auto doneAt = snapshot[0].completedAt;
    // A missing note in the middle fails the whole edit: nothing changes.
    std::vector<db::Thought> broken = snapshot;
    // Index 2 puts two valid notes, ids[0] and ids[1], ahead of the missing one, so there is
    // earlier work to roll back when the edit fails.
    broken.insert(broken.begin() + 2, db::Thought{});
    broken[2].id = 9999;
    // The callback writes one note through the session it is handed; a write outside that session
    // would not be rolled back with the group.
    const GroupWrite makeTask = [](TaskMetadataRepository& t, db::Session& s,
                                   const db::Thought& n) { t.markOpenTaskIn(s, n.id); };
    EXPECT_ANY_THROW(wait(applyGroupEdit(tasks, broken, makeTask)));
    EXPECT_FALSE(wait(repo.getThoughtById(ids[1]))->isTask);

    // This also reopens ids[0], which was done, so the loop expects "open" for all five.
    wait(applyGroupEdit(tasks, snapshot, makeTask));
    for (const auto id : ids) {
        const auto n = wait(repo.getThoughtById(id));
        EXPECT_TRUE(n->isTask);
        EXPECT_EQ(n->status, "open");
    }
    wait(undoGroupEdit(tasks, GroupTrait::task, snapshot));
    const auto first = wait(repo.getThoughtById(ids[0]));
    EXPECT_TRUE(first->isTask);
    EXPECT_EQ(first->status, "done");
    // The undo must bring back the original completion time, not stamp a new one.
    EXPECT_EQ(first->completedAt, doneAt);
    EXPECT_FALSE(wait(repo.getThoughtById(ids[4]))->isTask);

    // An undo over a note that is gone restores nothing.
    const DateTime due = DateTime::localFrom(2030, 1, 2, 3, 4);
    wait(applyGroupEdit(tasks, snapshot,
                        [due](TaskMetadataRepository& t, db::Session& s, const db::Thought& n) {
                            t.updateScheduleIn(s, n.id, {.dueDate = due});
                        }));
    // Removes the row itself between the edit and its undo, so the undo meets a missing note at
    // index 3.
    wait(db->customUpdate("DELETE FROM thoughts WHERE id = ?", {ids[3]}, {{"thoughts"}}));
    EXPECT_ANY_THROW(wait(undoGroupEdit(tasks, GroupTrait::due, snapshot)));
    // ids[1] comes before the missing note in the snapshot; its due date surviving shows that the
    // undo's earlier writes were rolled back too.
    EXPECT_TRUE(wait(repo.getThoughtById(ids[1]))->dueDate.has_value());
}

TEST(BulkEdits, SelectionSummaries) {
    const DateTime now = DateTime::localFrom(2026, 6, 10, 12, 0);
    std::vector<db::Thought> notes(5);
    notes[0].title = "Alpha";
    notes[1].title = "";
    notes[1].preview = "ignored";  // an empty title does not fall back
    // The title is left unset here, unlike the empty one above, so the preview supplies the name.
    notes[2].preview = "Pear";
    notes[0].isTask = notes[1].isTask = true;
    notes[1].status = "done";
    // At most three names are listed and the rest are counted: 5 - 3 = 2 more.
    EXPECT_EQ(selectionNames(notes), "Alpha, Untitled, Pear and 2 more");
    notes.resize(3);
    EXPECT_EQ(selectionNames(notes), "Alpha, Untitled, Pear");
    notes.resize(5);
    auto s = summarizeSelection(notes, now);
    EXPECT_EQ(s.tasksPill, "2 of 5 tasks, 1 done");
    EXPECT_FALSE(s.allTasks);
    EXPECT_FALSE(s.duePill.has_value());
    const DateTime due = DateTime::localFrom(2026, 6, 10, 14, 0);
    for (auto& n : notes) {
        n.dueDate = due;
    }
    // All five share one due time, so the pill can give the distance from now: 14:00 - 12:00 is
    // 2h.
    EXPECT_EQ(summarizeSelection(notes, now).duePill, "Due in 2h");
    // One minute's difference is enough to lose the shared time, and the pill falls back to the
    // general wording.
    notes[3].dueDate = DateTime::localFrom(2026, 6, 10, 14, 1);
    EXPECT_EQ(summarizeSelection(notes, now).duePill, "All have due dates");
    notes[4].reminderAt = due;
    EXPECT_EQ(summarizeSelection(notes, now).remindersPill, "1 of 5 have reminders");
    EXPECT_EQ(summarizeSelection({}, now).tasksPill, std::nullopt);
}

}  // namespace
}  // namespace kestrova::notes
