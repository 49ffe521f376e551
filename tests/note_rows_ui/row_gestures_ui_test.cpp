// Gestures on the note rows of the real home list: a sideways swipe opens the processing pane or
// archives (with Undo) and the row slides back; holding a row shows the grab hint; which files a
// drop from the desktop brings.
#include <gtkmm/settings.h>

#include "features/home_screen/widgets/list_file_drop.h"
#include "features/home_screen/widgets/note_row_paint.h"
#include "note_rows_ui_support.h"
#include "notes/providers/task_providers.h"

namespace kestrova::home {
namespace {

using testing::HomeRig;
using testing::NoteRowsUi;

// Touchpad scroll events over a row, as the display server sends them: sideways steps, then the
// stop that ends the gesture.
void swipeRow(HomeRig& rig, int entry, double totalDx) {
    // The row's rectangle is read afresh on each call, so the pointer lands on the row where the
    // list has it now. The entry must be a listed one, which is why the test below checks for an
    // index of at least 0 first.
    NoteListView& list = rig.screen().list();
    GtkWidget* canvas = GTK_WIDGET(list.canvas().gobj());
    const Gdk::Rectangle r = list.rowRect(entry);
    const auto send = [&](double dx, bool stop) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        // gdk_event_free drops a reference on the event's window, so the event needs one of its
        // own. Without it the canvas would lose a reference with every event sent.
        event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(canvas)));
        event->scroll.direction = GDK_SCROLL_SMOOTH;
        event->scroll.delta_x = dx;
        event->scroll.x = 200;
        // Half the height keeps the pointer off the neighbouring rows: a row at y 100 with height
        // 60 gets its events at y 130.
        event->scroll.y = r.get_y() + r.get_height() / 2.0;
        event->scroll.is_stop = stop;
        gdk_event_set_device(
            event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        // The event goes straight to the canvas and is handled before the call returns, so it can
        // be freed on the next line.
        gtk_widget_event(canvas, event);
        gdk_event_free(event);
    };
    for (int i = 0; i < 10; ++i) {
        // The ten steps add up to -totalDx / 12: for a totalDx of 360 each one carries -3. A
        // negative totalDx turns the sign round and swipes to the left.
        send(-totalDx / 10 / 12, false);  // fingers to the right scroll towards the left
    }
    send(0, true);
    gtk_test::pump(80);
}

TEST_F(NoteRowsUi, SwipingARowProcessesOrArchivesAndItSlidesBack) {
    auto rig = start("row-swipe");
    const auto first = note(*rig, "Plan the garden");
    const auto second = note(*rig, "Old receipts");
    const int width = rig->screen().list().canvas().get_allocated_width();
    ASSERT_GE(entryOf(*rig, first), 0);

    swipeRow(*rig, entryOf(*rig, first), width * 0.2);
    EXPECT_FALSE(rig->container().read(notes::processingThoughtIdProvider))
        << "short of the commit point nothing happens";
    // Together with the swipe before, this places the commit point between 20 % and 60 % of the
    // row's width.
    swipeRow(*rig, entryOf(*rig, first), width * 0.6);
    EXPECT_EQ(rig->container().read(notes::processingThoughtIdProvider), first);
    // Processing is ended by hand, so that the second swipe starts from the plain list.
    rig->container().notifier(notes::processingThoughtIdProvider)->set(std::nullopt);
    gtk_test::pump(150);

    swipeRow(*rig, entryOf(*rig, second), -width * 0.6);
    gtk_test::pumpUntil([&] { return !rig->snackbars.empty(); }, 3000);
    // The wait above may run out without a message, and back() on an empty list is undefined, so
    // the test stops here in that case.
    ASSERT_FALSE(rig->snackbars.empty());
    EXPECT_EQ(rig->snackbars.back().message, "Note archived");
    EXPECT_TRUE(stored(*rig, second)->archived);
    // The snackbar's action is the Undo. The stored note is polled afterwards because the change
    // reaches the database later.
    rig->snackbars.back().onAction();
    gtk_test::pumpUntil([&] { return !stored(*rig, second)->archived; }, 3000);
    EXPECT_FALSE(stored(*rig, second)->archived);
}

TEST_F(NoteRowsUi, HoldingARowShowsTheGrabHint) {
    auto rig = start("row-hold");
    const auto id = note(*rig, "Hold me");
    (void)note(*rig, "A neighbour");
    ASSERT_GE(entryOf(*rig, id), 0);
    NoteListView& list = rig->screen().list();
    const Gdk::Rectangle r = list.rowRect(entryOf(*rig, id));
    const auto pixelsOfRow = [&] {
        // The redraw has to run before the window is read, otherwise the picture could still show
        // the previous state.
        list.canvas().queue_draw();
        gtk_test::pump(60);
        auto window = list.canvas().get_window();
        return Gdk::Pixbuf::create(window, 0, r.get_y(), r.get_width(), r.get_height());
    };
    // The hint is motion: it shows only while animations are on.
    auto settings = Gtk::Settings::get_default();
    const bool animations = settings->property_gtk_enable_animations();
    settings->property_gtk_enable_animations() = true;
    // The pointer is over the row before the first picture, so hover paint is in both pictures and
    // only the press sets them apart.
    pointAtRow(*rig, id, r.get_width() / 2.0, r.get_height() / 2.0);
    const auto before = pixelsOfRow();
    gtk_test::button(true);
    gtk_test::pump(400);
    const auto held = pixelsOfRow();
    screenshot(rig->window(), "note-row-grab-hint");
    gtk_test::button(false);
    gtk_test::pump(300);
    // The setting is restored before the assertion below, which leaves the test at once when a
    // picture is null.
    settings->property_gtk_enable_animations() = animations;
    ASSERT_TRUE(before && held);
    EXPECT_GT(design::gallery::compare(before, held, 2).differingFraction, 0.2)
        << "the held row is washed and outlined";
}

TEST(ListFileDrops, OnlyLocalFilesOfADroppedListCount) {
    // Order is kept and %20 becomes a space. The comment line and the https address give no path,
    // so four lines yield two.
    EXPECT_EQ(localPathsOfUriList("file:///tmp/Trip%20photo.jpg\r\n"
                                  "# a comment line\r\n"
                                  "https://example.org/cat.png\r\n"
                                  "file:///home/me/notes.pdf\r\n"),
              (std::vector<std::string>{"/tmp/Trip photo.jpg", "/home/me/notes.pdf"}));
    EXPECT_TRUE(localPathsOfUriList("").empty());
    const auto formats = listFileDropFormats();
    EXPECT_EQ(formats.front(), "image/png");
    EXPECT_EQ(formats.back(), "text/uri-list");
    EXPECT_EQ(formats.size(), 10u);
}

}  // namespace
}  // namespace kestrova::home
