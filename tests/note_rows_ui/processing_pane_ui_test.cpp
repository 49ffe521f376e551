// The processing pane opened from a row's "Process" quick action: it changes the note's due date
// and moves it into a folder, with Undo.
#include <X11/keysym.h>
#include <gtkmm/settings.h>

#include "features/home_screen/widgets/note_row_paint.h"
#include "note_rows_ui_support.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/task_providers.h"

namespace kestrova::home {
namespace {

using testing::NoteRowsUi;

// Takes a note through the pane from start to end: due date, folder, Undo, then a second note that
// replaces the first in the pane, and last the keyboard. Each change is checked in the store as
// well as on screen.
TEST_F(NoteRowsUi, TheProcessingPaneChangesTheDueDateAndTheFolder) {
    auto rig = start("processing");
    const auto folder = runUntilComplete(
        rig->container().read(notes::riversRepositoryProvider)->createRiver("Garden", 0xFF4CAF50));
    const auto id = note(*rig, "Plant the tulips");
    ASSERT_GE(entryOf(*rig, id), 0);
    // A fixed local time far ahead, so that the stored value can be compared to the microsecond
    // and the chip reads as due in the future.
    const DateTime due = DateTime::localFrom(2031, 4, 2, 9, 30);
    // Stands in for the date dialog: the coroutine answers at once with the fixed date, so no
    // window has to be operated.
    rig->screen().setProcessingPickers(
        [due](std::optional<DateTime>) -> Task<std::optional<DateTime>> { co_return due; }, {});

    // "Process" from the row's quick actions.
    NoteListView& list = rig->screen().list();
    NoteRowFlags flags;
    // The quick actions belong to a hovered row, so the geometry is asked for with that flag,
    // although the pointer is not there yet.
    flags.hovered = true;
    const NoteRowGeometry g = noteRowGeometry(list.data()->model.entries[list.thoughtIndex(id)],
                                              list.canvas().get_allocated_width(), flags);
    RowRect process;
    for (const auto& [part, rect] : g.quickActions) {
        if (part == NoteRowPart::process) {
            process = rect;
        }
    }
    pointAtRow(*rig, id, 60, 20);
    pointAtRow(*rig, id, process.x + process.w / 2, process.y + process.h / 2);
    click();
    gtk_test::pumpUntil([&] { return rig->screen().processingPane() != nullptr; }, 3000);
    ProcessingPaneView* pane = rig->screen().processingPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(rig->container().read(notes::processingThoughtIdProvider), id);
    EXPECT_FALSE(pane->moveButton().get_sensitive());  // the note's own place is chosen
    EXPECT_TRUE(rig->screen().processingScrimShown()) << "the screen dims behind the popover";

    // Due: a round button whose ring fills once the note has its due date.
    EXPECT_EQ(pane->toggle(1).ringValue(), 0);
    gtk_test::clickCentre(GTK_WIDGET(pane->toggle(1).gobj()));
    // The store is waited for first and the ring after it, as the ring fills in answer to the
    // stored date.
    gtk_test::pumpUntil([&] { return stored(*rig, id)->dueDate.has_value(); }, 3000);
    ASSERT_TRUE(stored(*rig, id)->dueDate.has_value());
    EXPECT_EQ(stored(*rig, id)->dueDate->epochMicros, due.epochMicros);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return pane->toggle(1).ringValue() == 1; }, 3000));
    ASSERT_FALSE(pane->chipTexts().empty());
    // rfind with position 0 can match only at the start, so this is a test for the prefix; the
    // rest of the text depends on today's date.
    EXPECT_EQ(pane->chipTexts().front().rfind("Due in ", 0), 0U);

    // The choice itself is tried on every look: it gives false until the pane offers the new
    // folder, and the first success ends the wait.
    gtk_test::pumpUntil([&] { return pane->chooseDestination(folder); }, 3000);
    EXPECT_TRUE(pane->moveButton().get_sensitive());
    screenshot(rig->window(), "note-rows-processing-pane");
    pane->moveButton().clicked();
    gtk_test::pumpUntil([&] { return stored(*rig, id)->riverId == folder; }, 3000);
    EXPECT_EQ(stored(*rig, id)->riverId, folder);
    // The pane closes after the move and the message may come later still, so each has its own
    // wait.
    gtk_test::pumpUntil([&] { return rig->screen().processingPane() == nullptr; }, 3000);
    EXPECT_EQ(rig->screen().processingPane(), nullptr);
    gtk_test::pumpUntil([&] { return !rig->snackbars.empty(); }, 3000);
    ASSERT_FALSE(rig->snackbars.empty());
    EXPECT_EQ(rig->snackbars.back().message, "Thought moved to");
    EXPECT_EQ(rig->snackbars.back().tappableText, "Garden");
    // The folder's name opens it; Undo still acts after that.
    ASSERT_TRUE(rig->snackbars.back().onTappableText);
    // A copy, because later messages change what back() gives, and both callbacks of this one are
    // still needed.
    const auto moved = rig->snackbars.back();
    moved.onTappableText();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return rig->container().read(notes::selectedRiverIdProvider) == folder; }, 3000));
    // Leaves the folder again, so that the Undo is tried from the full list.
    rig->container().notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
    moved.onAction();
    gtk_test::pumpUntil([&] { return !stored(*rig, id)->riverId; }, 3000);
    EXPECT_FALSE(stored(*rig, id)->riverId.has_value());
    EXPECT_EQ(rig->snackbars.back().message, "Move undone");

    // One pane at a time: asking for another note's pane replaces this one and stays open.
    const auto other = note(*rig, "Water the roses");
    ASSERT_GE(entryOf(*rig, other), 0);
    rig->container().notifier(notes::processingThoughtIdProvider)->set(id);
    gtk_test::pumpUntil([&] { return rig->screen().processingPane() != nullptr; }, 3000);
    rig->container().notifier(notes::processingThoughtIdProvider)->set(other);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The pane is fetched again on each look: the second note gets a pane of its own, and
            // a pointer kept from the first would be left dangling.
            auto* pane = rig->screen().processingPane();
            return pane && pane->controller().thought().id == other;
        },
        5000));
    ASSERT_NE(rig->screen().processingPane(), nullptr);
    EXPECT_EQ(rig->screen().processingPane()->controller().thought().id, other);
    // The closing of the first pane must not clear the id that the second one has already set.
    EXPECT_EQ(rig->container().read(notes::processingThoughtIdProvider), other);

    // From the keyboard: the focused Pin button pins the note with Return.
    rig->screen().processingPane()->toggle(4).grab_focus();
    // A key goes to the widget that has the focus, so Return is sent only once the button really
    // has it.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* pane = rig->screen().processingPane();
            return pane && pane->toggle(4).has_focus();
        },
        3000));
    gtk_test::keyChord({XK_Return});
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return stored(*rig, other)->pinnedAt.has_value(); }, 3000));
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

// Covers the ways a sheet closes or stays: a short drag, a flick, a press on the scrim, and a
// close with motion on. The provider's note id is what opens it, and each close has to clear that
// id.
TEST_F(NoteRowsUi, OnANarrowWindowThePaneIsASheetThatADragDismisses) {
    auto rig = start("processing-sheet", 600, 900);
    const auto id = note(*rig, "Buy seeds");
    ASSERT_GE(entryOf(*rig, id), 0);
    gtk_test::pumpUntil([&] { return !rig->screen().desktopLayout(); }, 3000);
    ASSERT_FALSE(rig->screen().desktopLayout());
    rig->container().notifier(notes::processingThoughtIdProvider)->set(id);
    gtk_test::pumpUntil([&] { return rig->screen().processingSheet() != nullptr; }, 3000);
    ProcessingSheet* sheet = rig->screen().processingSheet();
    ASSERT_NE(sheet, nullptr);
    // Entrance runs from 0 to 1; the drags below start from a sheet that has fully arrived.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return sheet->entrance() >= 1; }, 2000))
        << "the sheet comes in over 210 ms";
    screenshot(rig->window(), "note-rows-processing-sheet");
    EXPECT_TRUE(rig->screen().processingScrimShown());
    // A drag counts from 10 px on. The first 9 leave the sheet where it is; one more makes 10, and
    // the offset is then the whole 10, not just the 1 beyond.
    sheet->dragBy(0, 9);
    EXPECT_EQ(sheet->drag().offsetY(), 0);
    sheet->dragBy(0, 1);
    EXPECT_EQ(sheet->drag().offsetY(), 10);
    sheet->release(0, 0);  // at rest short of 130 px: back in place
    EXPECT_EQ(sheet->drag().offsetY(), 0);
    {
        // With motion on, the sheet springs back from where it was let go.
        auto settings = Gtk::Settings::get_default();
        const bool animations = settings->property_gtk_enable_animations();
        settings->property_gtk_enable_animations() = true;
        sheet->dragBy(0, 10);
        // 10 and 110 make 120 px, just short of the 130 that would close the sheet, so a release
        // at rest must bring it back.
        sheet->dragBy(0, 110);
        sheet->release(0, 0);
        EXPECT_TRUE(sheet->springingBack());
        // The shown offset starts its way back near 120, whereas the drag's own offset is done
        // with at the release.
        EXPECT_GT(sheet->shownOffsetY(), 100);
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return !sheet->springingBack(); }, 3000));
        EXPECT_NEAR(sheet->shownOffsetY(), 0, 1);
        settings->property_gtk_enable_animations() = animations;
    }
    // 40 px alone is far from 130, so it is the speed of the release that closes the sheet here.
    sheet->dragBy(0, 40);
    sheet->release(0, 400);  // a flick that projects past 130 px closes it
    gtk_test::pumpUntil([&] { return rig->screen().processingSheet() == nullptr; }, 3000);
    EXPECT_EQ(rig->screen().processingSheet(), nullptr);
    EXPECT_FALSE(rig->container().read(notes::processingThoughtIdProvider).has_value());
    EXPECT_FALSE(rig->screen().processingScrimShown());

    // A press on the scrim closes the sheet too.
    rig->container().notifier(notes::processingThoughtIdProvider)->set(id);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig->screen().processingScrim() != nullptr; }, 3000));
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.button = 1;
    // gdk_event_free gives up a reference to the event's window. The event therefore takes one of
    // its own; otherwise the free would use up a reference that GTK holds.
    press->button.window =
        GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(rig->window().gobj()))));
    // The event is handed straight to the scrim widget, so the real pointer's place does not
    // matter.
    gtk_widget_event(GTK_WIDGET(rig->screen().processingScrim()->gobj()), press);
    gdk_event_free(press);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig->container().read(notes::processingThoughtIdProvider).has_value(); },
        3000));

    // With motion on, a close goes out over 170 ms before the pane is gone.
    auto settings = Gtk::Settings::get_default();
    const bool animations = settings->property_gtk_enable_animations();
    settings->property_gtk_enable_animations() = true;
    rig->container().notifier(notes::processingThoughtIdProvider)->set(id);
    // With motion on the sheet takes time to come in, so it must have arrived before it is
    // dragged.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return rig->screen().processingSheet() != nullptr &&
                   rig->screen().processingSheet()->entrance() >= 1;
        },
        3000));
    ProcessingSheet* leaving = rig->screen().processingSheet();
    leaving->dragBy(0, 10);
    leaving->dragBy(0, 30);
    leaving->release(0, 2000);
    EXPECT_TRUE(leaving->closing());
    // The id is cleared at the end of the way out, not at the release. This has to be read before
    // the loop runs again.
    EXPECT_TRUE(rig->container().read(notes::processingThoughtIdProvider).has_value())
        << "still there while it goes out";
    leaving->dragBy(0, 50);  // ignored while closing
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig->container().read(notes::processingThoughtIdProvider).has_value(); },
        3000));
    settings->property_gtk_enable_animations() = animations;
}

}  // namespace
}  // namespace kestrova::home
