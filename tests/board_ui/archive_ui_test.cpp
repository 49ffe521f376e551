// The archive on a fixture of archived notes, driven with the real pointer and keyboard: the list
// in both themes at two widths, a mouse swipe with its 3-2-1 countdown, "UNDO" and the recover
// it leads to, and a Shift-click range in selection mode.
#include <gtkmm/button.h>
#include <gtkmm/menuitem.h>

#include <set>

#include "board_ui_support.h"
#include "features/archive/providers/archive_providers.h"
#include "features/archive/widgets/archive_screen.h"

namespace kestrova::board::testing {
namespace {

using archive::ArchiveScreen;
using archive::PendingAction;

class ArchiveUi : public BoardUiTest {
  protected:
    std::vector<std::int64_t> fill(ScreenRig& rig) {
        std::vector<std::int64_t> ids;
        for (const char* text : {"Old shopping list", "Trip ideas for the autumn", "Meeting notes",
                                 "Recipe: lentil soup", "Gift ideas"}) {
            ids.push_back(wait(rig.notes().create(text)));
            wait(rig.notes().archiveThought(ids.back()));
        }
        return ids;
    }

    ArchiveScreen& open(ScreenRig& rig, std::size_t expected) {
        archive::ArchiveHost host;
        host.showToast = [this](Gtk::Widget&, archive::ArchiveToast t) { toasts.push_back(t); };
        auto screen = std::make_unique<ArchiveScreen>(rig.container(), std::move(host));
        auto& ref = *screen;
        rig.show(std::move(screen));
        EXPECT_TRUE(
            gtk_test::pumpUntil([&] { return ref.displayedIds().size() == expected; }, 10000));
        gtk_test::pump(200);
        return ref;
    }

    // A press, a sideways drag of `dx` in steps and a release over `widget`.
    static void dragAcross(Gtk::Widget& widget, int dx) {
        GtkWidget* w = GTK_WIDGET(widget.gobj());
        const int x = gtk_widget_get_allocated_width(w) / 2;
        const int y = gtk_widget_get_allocated_height(w) / 2;
        gtk_test::pointerTo(w, x, y);
        gtk_test::button(true);
        for (int step = 1; step <= 8; ++step) {
            gtk_test::pointerTo(w, x + dx * step / 8, y);
        }
        gtk_test::button(false);
    }

    // Clicks "UNDO" once it is laid out where it shows: it appears with the pending state, and
    // its place comes with the next frame's layout.
    static void clickUndo(archive::ArchivedThoughtItem& item) {
        GtkWidget* undo = GTK_WIDGET(item.undoButton().gobj());
        ASSERT_TRUE(gtk_test::pointerOver(undo));
        gtk_test::button(true);
        gtk_test::button(false);
    }

    std::vector<archive::ArchiveToast> toasts;
};

TEST_F(ArchiveUi, ListInBothThemesAtTwoWidths) {
    for (const auto& [width, tag] : {std::pair{1600, "wide"}, std::pair{500, "narrow"}}) {
        ScreenRig rig(std::string("archive-") + tag, width, 720);
        fill(rig);
        auto& screen = open(rig, 5);
        EXPECT_EQ(screen.title().get_text(), "Archive");
        screenshot(rig.window(), std::string("archive-light-") + tag);
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        gtk_test::pump(200);
        screenshot(rig.window(), std::string("archive-dark-") + tag);
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
}

TEST_F(ArchiveUi, MouseSwipeCountsDownWithUndoThenRecovers) {
    ScreenRig rig("archive-swipe", 1280, 720);
    const auto ids = fill(rig);
    auto& screen = open(rig, ids.size());
    const std::int64_t id = ids[1];
    auto* item = screen.item(id);
    ASSERT_NE(item, nullptr);

    // Towards the end: recover, pending with the countdown and "UNDO".
    dragAcross(*item, 160);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return item->pending() == PendingAction::recover; }, 3000));
    EXPECT_EQ(item->countdown(), 3);
    EXPECT_TRUE(item->undoButton().get_visible());
    EXPECT_EQ(item->undoButton().get_label(), "UNDO");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return item->countdown() == 2; }, 3000));
    screenshot(rig.window(), "archive-swipe-countdown");
    clickUndo(*item);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return item->pending() == PendingAction::none; }, 3000));
    EXPECT_TRUE(rig.thought(id)->archivedAt.has_value());

    // Swiped again and left alone, the note comes back out of the archive.
    dragAcross(*item, 160);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return item->pending() == PendingAction::recover; }, 3000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.thought(id)->archivedAt; }, 8000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return screen.displayedIds().size() == 4; }, 5000));
    EXPECT_EQ(screen.item(id), nullptr);

    // Towards the start: delete, the same countdown.
    auto* other = screen.item(ids[3]);
    ASSERT_NE(other, nullptr);
    dragAcross(*other, -160);
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return other->pending() == PendingAction::remove; }, 3000));
    clickUndo(*other);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return other->pending() == PendingAction::none; }, 3000));
    EXPECT_FALSE(rig.thought(ids[3])->deleted);
}

// "UNDO" appears where a swipe to the end left the pointer: the first press takes it back.
TEST_F(ArchiveUi, UndoTakesThePressWhereTheSwipeEnded) {
    ScreenRig rig("archive-undo-first", 1280, 720);
    const auto ids = fill(rig);
    auto& screen = open(rig, ids.size());
    auto* item = screen.item(ids[0]);
    ASSERT_NE(item, nullptr);
    // Where UNDO will show: found by one pending state, undone at once.
    item->swipe(PendingAction::recover);
    gtk_test::pump(100);
    int ux = 0, uy = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(item->undoButton().gobj()),
                                     GTK_WIDGET(item->gobj()),
                                     item->undoButton().get_allocated_width() / 2,
                                     item->undoButton().get_allocated_height() / 2, &ux, &uy);
    item->undo();
    gtk_test::pump(100);

    GtkWidget* w = GTK_WIDGET(item->gobj());
    const int startX = ux - 160;
    gtk_test::pointerTo(w, startX, uy);
    gtk_test::button(true);
    for (int step = 1; step <= 8; ++step) {
        gtk_test::pointerTo(w, startX + 160 * step / 8, uy);
    }
    gtk_test::button(false);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return item->pending() == PendingAction::recover; }, 3000));
    gtk_test::button(true);  // the pointer has not moved
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return item->pending() == PendingAction::none; }, 2000));
    gtk_test::pump(3500);
    EXPECT_TRUE(rig.thought(ids[0])->archivedAt.has_value());
}

// The whole archive holds notes archived in folders too; the right-click menu recovers one.
TEST_F(ArchiveUi, WholeArchiveListsFolderNotesAndTheMenuRecovers) {
    ScreenRig rig("archive-menu", 1280, 720);
    const auto ids = fill(rig);
    const auto travel = wait(rig.rivers().createRiver("Travel", 0xFF3F7FBF));
    notes::NewThoughtFields fields;
    fields.riverId = travel;
    const auto inFolder = wait(rig.notes().create("Ferry times", fields));
    wait(rig.notes().archiveThought(inFolder));
    auto& screen = open(rig, ids.size() + 1);
    EXPECT_EQ(screen.title().get_text(), "Archive");
    auto* item = screen.item(inFolder);
    ASSERT_NE(item, nullptr);
    gtk_test::pointerTo(GTK_WIDGET(item->gobj()), 40, item->get_allocated_height() / 2);
    gtk_test::button(true, 3);
    gtk_test::button(false, 3);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return item->menu().get_visible(); }, 2000));
    auto children = item->menu().get_children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(children[0])->get_label(), "Recover");
    gtk_test::clickCentre(GTK_WIDGET(children[0]->gobj()));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return item->pending() == PendingAction::recover; }, 3000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.thought(inFolder)->archivedAt; }, 8000));
    EXPECT_EQ(rig.thought(inFolder)->riverId, travel) << "back in its folder";
}

TEST_F(ArchiveUi, ShiftClickSelectsTheRangeBetweenTwoItems) {
    ScreenRig rig("archive-range", 1280, 720);
    const auto ids = fill(rig);
    auto& screen = open(rig, ids.size());
    const std::vector<std::int64_t> shown = screen.displayedIds();
    const auto selected = [&] { return rig.container().read(archive::multiSelectProvider); };

    // Into selection mode by its button, one item by a click, then Shift-click two further.
    gtk_test::clickCentre(GTK_WIDGET(screen.multiSelectButton().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return selected().isActive; }, 3000));
    gtk_test::clickCentre(GTK_WIDGET(screen.item(shown[1])->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return selected().selectedIds.size() == 1; }, 3000));
    key(GDK_KEY_Shift_L, true);
    gtk_test::clickCentre(GTK_WIDGET(screen.item(shown[3])->gobj()));
    key(GDK_KEY_Shift_L, false);
    const std::set<std::int64_t> range(shown.begin() + 1, shown.begin() + 4);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return selected().selectedIds == range; }, 3000));
    EXPECT_EQ(screen.title().get_text(), "3 selected");
    EXPECT_TRUE(screen.recoverSelectedButton().get_visible());
    screenshot(rig.window(), "archive-range-selected");

    // A plain click toggles one item; the keys reach the screen after clicks (the multi-select
    // button that had the focus is hidden): Escape leaves selection mode.
    gtk_test::clickCentre(GTK_WIDGET(screen.item(shown[2])->gobj()));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return !selected().selectedIds.contains(shown[2]); }, 3000));
    gtk_test::keyChord({GDK_KEY_Escape});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !selected().isActive; }, 3000));
}

}  // namespace
}  // namespace kestrova::board::testing
