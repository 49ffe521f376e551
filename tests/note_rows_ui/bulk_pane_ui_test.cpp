// The bulk processing pane over five selected notes: one Task tap makes the three that were not
// tasks into tasks in one step, Undo turns exactly those back, a shared due date is set for all,
// and Move takes all five to a folder.
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "note_rows_ui_support.h"
#include "notes/providers/task_providers.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::home {
namespace {

using testing::NoteRowsUi;

// Takes one window through a whole bulk edit: five notes are stored and selected, the glass button
// opens the pane, and the pane's buttons then change the notes. Each step starts from what the
// previous one left in the database, so their order matters. Clicks only start work, so the test
// pumps the main loop until the stored notes or the widgets show the result, and then compares
// them. The two pickers are replaced by fixed answers, so no dialog waits for input.
TEST_F(NoteRowsUi, TheBulkPaneEditsFiveNotes) {
    auto rig = start("bulk");
    const auto folder = runUntilComplete(
        rig->container().read(notes::riversRepositoryProvider)->createRiver("Errands", 0xFF2196F3));
    std::vector<std::int64_t> ids;
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}) {
        ids.push_back(note(*rig, title));
    }
    auto tasks = rig->container().read(notes::taskMetadataRepositoryProvider);
    runUntilComplete(tasks->markOpenTask(ids[0]));
    // Beta becomes an open task and then a done one, which gives the mix the pane must count: two
    // tasks of five, one of them done.
    runUntilComplete(tasks->markOpenTask(ids[1]));
    runUntilComplete(tasks->setStatus(ids[1], "done"));
    ASSERT_GE(entryOf(*rig, ids[4]), 0);
    const DateTime due = DateTime::localFrom(2031, 5, 6, 8, 15);
    const DateTime remind = DateTime::localFrom(2031, 5, 5, 18, 0);
    // Filled in by the reminder picker below, so the test can see which text the editor was opened
    // with.
    std::optional<std::string> reminderOpenedWith;
    // Both pickers are coroutine lambdas. Their captures live in the lambda object, not in the
    // coroutine frame, so the stored callable must outlive a pick that is still running.
    rig->screen().setProcessingPickers(
        [due](std::optional<DateTime>) -> Task<std::optional<DateTime>> { co_return due; },
        [&reminderOpenedWith, remind](std::optional<std::string> text, std::optional<DateTime>)
            -> Task<std::optional<notes::ReminderEdit>> {
            reminderOpenedWith = text;
            co_return notes::ReminderEdit{false, remind, std::string("  Bring the list  ")};
        });

    auto selection = rig->container().notifier(thoughtMultiSelectionProvider);
    for (const auto id : ids) {
        selection->toggle(id, {});
    }
    // The glass button shows over the list for the selection and asks for the pane.
    gtk_test::pumpUntil([&] { return rig->screen().processButton().get_visible(); }, 2000);
    GlassProcessButton& glass = rig->screen().processButton();
    ASSERT_TRUE(glass.get_visible());
    EXPECT_EQ(glass.get_tooltip_text(), "Process 5 notes");
    screenshot(rig->window(), "note-rows-glass-button");
    gtk_test::clickCentre(GTK_WIDGET(glass.gobj()));
    // The pointer is only borrowed from the screen: after the move at the end bulkPane() is null
    // again, so pane must not be used past that point.
    gtk_test::pumpUntil([&] { return rig->screen().bulkPane() != nullptr; }, 3000);
    MultiProcessingPane* pane = rig->screen().bulkPane();
    ASSERT_NE(pane, nullptr);
    // The pane fills after it appears. A tap before all five notes are in would not test the whole
    // selection.
    gtk_test::pumpUntil([&] { return pane->notes().size() == 5; }, 3000);
    EXPECT_EQ(pane->pillTexts(), (std::vector<std::string>{"2 of 5 tasks, 1 done"}));
    EXPECT_EQ(pane->trait(0).get_tooltip_text(), "Task");
    screenshot(rig->window(), "note-rows-bulk-pane");

    gtk_test::clickCentre(GTK_WIDGET(pane->trait(0).gobj()));
    gtk_test::pumpUntil([&] { return !rig->snackbars.empty(); }, 3000);
    ASSERT_FALSE(rig->snackbars.empty());
    EXPECT_EQ(rig->snackbars.back().message, "3 notes turned into tasks");
    EXPECT_EQ(rig->snackbars.back().icon, "check_box");
    for (const auto id : ids) {
        EXPECT_TRUE(stored(*rig, id)->isTask);
    }
    // Beta was a task already, so the tap must not reopen it.
    EXPECT_EQ(stored(*rig, ids[1])->status, "done");
    // The same button works both ways: it offers Task while some note is not one, and Untask once
    // all are.
    gtk_test::pumpUntil([&] { return pane->trait(0).get_tooltip_text() == "Untask"; }, 3000);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return pane->trait(0).ringValue() == 1; }, 3000))
        << "every chosen note is a task: the ring fills";
    // The undo is started here without waiting for its result. Alpha and Beta must stay tasks,
    // which a plain untask of all five would not give.
    rig->snackbars.back().onAction();
    gtk_test::pumpUntil([&] { return !stored(*rig, ids[4])->isTask; }, 3000);
    EXPECT_TRUE(stored(*rig, ids[0])->isTask);
    EXPECT_TRUE(stored(*rig, ids[1])->isTask);
    EXPECT_FALSE(stored(*rig, ids[2])->isTask);

    // The notes can be back in the database before the pane has finished, so the next tap waits
    // until it is no longer busy.
    gtk_test::pumpUntil([&] { return !pane->busy(); }, 3000);
    gtk_test::clickCentre(GTK_WIDGET(pane->trait(1).gobj()));
    gtk_test::pumpUntil([&] { return stored(*rig, ids[4])->dueDate.has_value(); }, 3000);
    for (const auto id : ids) {
        // ASSERT rather than EXPECT, because the next line reads through the optional and must not
        // run when it is empty.
        ASSERT_TRUE(stored(*rig, id)->dueDate.has_value());
        EXPECT_EQ(stored(*rig, id)->dueDate->epochMicros, due.epochMicros);
    }
    EXPECT_EQ(rig->snackbars.back().message, "5 notes due " + weekdayTimeLabel(due));
    EXPECT_EQ(rig->snackbars.back().icon, "flag");

    // A reminder all five share, with its text: the editor opens with that text, and the text
    // typed there is stored trimmed.
    for (const auto id : ids) {
        // Written through the repository and not through the pane, so the pane knows nothing of it
        // until the reload below.
        runUntilComplete(tasks->updateSchedule(
            id, {.reminderAt = remind, .reminderContext = std::string("Buy milk")}));
    }
    pane->reload();
    // All five were written before the reload, so a reminder on the first note shows that the new
    // values have arrived.
    gtk_test::pumpUntil([&] { return pane->notes().front().reminderAt.has_value(); }, 3000);
    gtk_test::pumpUntil([&] { return !pane->busy(); }, 3000);
    gtk_test::clickCentre(GTK_WIDGET(pane->trait(2).gobj()));
    // The picker answered with spaces around the text, so an exact match also proves the trimming.
    // If the wait runs out, the stored text is printed.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return stored(*rig, ids[4])->reminderContext == "Bring the list"; }, 3000))
        << "stored: " << stored(*rig, ids[4])->reminderContext.value_or("none");
    // The picker was handed the text all five notes had in common, not an empty one.
    EXPECT_EQ(reminderOpenedWith, "Buy milk");
    EXPECT_EQ(rig->snackbars.back().message, "5 notes set to remind you");
    EXPECT_EQ(rig->snackbars.back().icon, "notifications_outlined");

    // Asked again on each pass until the pane accepts the folder, so the move is not pressed
    // without a destination.
    gtk_test::pumpUntil([&] { return pane->chooseDestination(folder); }, 3000);
    pane->moveButton().clicked();
    gtk_test::pumpUntil([&] { return stored(*rig, ids[4])->riverId == folder; }, 3000);
    for (const auto id : ids) {
        EXPECT_EQ(stored(*rig, id)->riverId, folder);
    }
    // The pane closes itself after the move, which may come later than the stored change, so it
    // gets a wait of its own.
    gtk_test::pumpUntil([&] { return rig->screen().bulkPane() == nullptr; }, 3000);
    EXPECT_EQ(rig->screen().bulkPane(), nullptr);
}

}  // namespace
}  // namespace kestrova::home
