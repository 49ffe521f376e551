// A note carried with the real pointer: a card under the pointer names what goes; near the
// list's bottom edge the list scrolls by itself and stops when the pointer leaves the zone;
// rested on a collapsed folder of the sidebar, the folder opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/async/manual_timer_source.h"
#include "core/async/run_until_complete.h"
#include "core/text/whitespace.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "home_ui_support.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "support/held_loop.h"

namespace kestrova::home {
namespace {

using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::pointAtEntry;

class DragEdgesUi : public HomeUiTest {
  protected:
    // The first `count` note rows of the list.
    static std::vector<int> noteRows(const NoteListView& list, std::size_t count) {
        std::vector<int> rows;
        const auto& entries = list.data()->model.entries;
        for (std::size_t i = 0; i < entries.size() && rows.size() < count; ++i) {
            if (entries[i].kind == NoteListEntryKind::thought) {
                rows.push_back(static_cast<int>(i));
            }
        }
        return rows;
    }
    // The first note row wholly in sight, or -1.
    static int firstNoteInSight(NoteListView& list) {
        const int height = list.canvas().get_allocated_height();
        const auto& entries = list.data()->model.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Gdk::Rectangle r = list.rowRect(static_cast<int>(i));
            if (entries[i].kind == NoteListEntryKind::thought && r.get_y() >= 0 &&
                r.get_y() + r.get_height() <= height) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Presses on the first note row in sight and moves past the drag threshold, still held.
    void liftFirstNote(NoteListView& list) {
        const int row = firstNoteInSight(list);
        ASSERT_GE(row, 0) << "no note row in sight";
        pointAtEntry(list, row);
        gtk_test::button(true);
        const Gdk::Rectangle r = list.rowRect(row);
        for (int step = 1; step <= 6; ++step) {
            gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 8,
                                r.get_y() + r.get_height() / 2);
        }
        // The drag has begun once it holds the pointer: moves before that are not its own.
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return gdk_display_device_is_grabbed(display, pointer) != FALSE; }, 3000));
    }
    // Carries the held note to (x, y) of `widget` in a few moves, as a hand would.
    static void carryTo(GtkWidget* widget, int x, int y) {
        for (int step = 0; step < 3; ++step) {
            gtk_test::pointerTo(widget, x + step, y);
        }
    }
};

TEST_F(DragEdgesUi, TheCardUnderThePointerNamesTheNoteOrCountsTheGroup) {
    HomeRig rig(freshFile("drag-chip"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    const std::vector<int> rows = noteRows(list, 2);
    ASSERT_EQ(rows.size(), 2u);
    const db::Thought first = *list.data()->model.entries[rows[0]].thought;
    const db::Thought second = *list.data()->model.entries[rows[1]].thought;
    const auto endDrag = [&] {
        gtk_test::keyChord({GDK_KEY_Escape});
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.dragChip() == nullptr; }, 3000))
            << "the card goes with the drag";
    };

    ASSERT_NO_FATAL_FAILURE(liftFirstNote(list));
    ASSERT_NE(list.dragChip(), nullptr);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.dragChip()->get_visible(); }, 3000));
    EXPECT_EQ(list.dragChip()->badge().get_text(), "THOUGHT");
    const std::string label = list.dragChip()->label().get_text();
    EXPECT_FALSE(label.empty());
    EXPECT_TRUE(label == text::trim(first.preview.value_or("")) ||
                label == text::trim(first.title.value_or("")) || label == "Thought")
        << label;
    ASSERT_NO_FATAL_FAILURE(endDrag());

    // Dragged from a selected row, the selection goes along and the card counts it.
    auto selection = rig.container().notifier(thoughtMultiSelectionProvider);
    selection->toggle(first.id, {});
    selection->toggle(second.id, {});
    ASSERT_EQ(rig.container().read(thoughtMultiSelectionProvider).ids.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(liftFirstNote(list));
    ASSERT_NE(list.dragChip(), nullptr);
    EXPECT_EQ(list.dragChip()->label().get_text(), "2 notes");
    EXPECT_EQ(list.dragChip()->badge().get_text(), "THOUGHTS");
    ASSERT_NO_FATAL_FAILURE(endDrag());
}

// The list refreshed while a row is held (a note arrives above it, as from a sync): the press
// stays on its note though its row moved, and moving on picks that note up.
TEST_F(DragEdgesUi, ARowHeldWhileTheListRefreshesIsStillPickedUp) {
    HomeRig rig(freshFile("drag-held-refresh"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    const std::vector<int> rows = noteRows(list, 2);
    ASSERT_EQ(rows.size(), 2u);
    const std::int64_t held = list.data()->model.entries[rows[0]].thought->id;
    pointAtEntry(list, rows[0]);
    gtk_test::button(true);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return list.pressScale(held) < 1 || list.pressOpacity(held) < 1; }, 3000))
        << "the press reached the row";
    const NoteListData* before = list.data();
    runUntilComplete(
        rig.container().read(notes::thoughtsRepositoryProvider)->create("Arrived while held"));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.data() != before; }, 3000))
        << "the list took the new note";
    const Gdk::Rectangle r = list.rowRect(rows[0]);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 8,
                            r.get_y() + r.get_height() / 2);
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return gdk_display_device_is_grabbed(display, pointer) != FALSE; }, 3000))
        << "the held row was picked up";
    ASSERT_NE(list.dragChip(), nullptr);
    EXPECT_EQ(list.dragNoteId(), held) << "the note that was pressed goes, not the row now there";
    gtk_test::keyChord({GDK_KEY_Escape});
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.dragChip() == nullptr; }, 3000));
}

TEST_F(DragEdgesUi, TheListScrollsNearItsBottomEdgeAndStopsInTheMiddle) {
    HomeRig rig(freshFile("drag-auto-scroll"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    auto* canvas = GTK_WIDGET(list.canvas().gobj());
    ASSERT_GT(list.adjustment()->get_upper(), list.adjustment()->get_page_size() * 2);
    ASSERT_NO_FATAL_FAILURE(liftFirstNote(list));
    const int height = gtk_widget_get_allocated_height(canvas);
    const double start = list.scrollOffset();

    carryTo(canvas, 120, height - 2);
    // Resting in the band, the list goes on down (its speed is the logic's and the benchmarks'
    // business: a loaded machine runs fewer steps, each longer).
    const double end = list.adjustment()->get_upper() - list.adjustment()->get_page_size();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.scrollOffset() > start + 40; }, 5000))
        << "near its bottom edge the list scrolls";
    // A step run late (the loop held between finding it due and running it, as a loaded machine
    // holds it) is due again at once, and that next one moves the list by next to nothing: the
    // list goes on all the same.
    int late = 0;
    for (int turns = 0; late < 3 && turns < 50; ++turns) {
        const double before = list.scrollOffset();
        ASSERT_TRUE(gtk_test::turnHeldBeforeRunning(std::chrono::milliseconds(40)));
        const double after = list.scrollOffset();
        if (after == before) {
            continue;  // that turn ran something else
        }
        ++late;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return list.scrollOffset() != after || list.dragAutoScrollSpeed() == 0; }, 3000));
        ASSERT_TRUE(list.dragAutoScrollSpeed() != 0 || list.scrollOffset() >= end - 0.5)
            << "the step after a late one stopped the list at " << after << " of " << end;
    }
    EXPECT_EQ(late, 3) << "no step ran late";
    // Carried along the band, nearer its inner edge: slower, still going.
    carryTo(canvas, 120, height - 20);
    const double moved = list.scrollOffset();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return list.scrollOffset() > moved + 200 || list.scrollOffset() >= end - 0.5; },
        5000))
        << "the list stopped at " << list.scrollOffset() << " of " << end
        << " under a pointer still in the band (speed " << list.dragAutoScrollSpeed()
        << (list.dragChip() != nullptr ? ", still carried)" : ", the drag ended)");

    carryTo(canvas, 120, height / 2);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.dragAutoScrollSpeed() == 0; }, 3000))
        << "in the middle the scrolling stops";
    const double rested = list.scrollOffset();
    // Cancelled, not dropped: a drop on the row under the pointer would change the list.
    gtk_test::keyChord({GDK_KEY_Escape});
    gtk_test::button(false);
    EXPECT_EQ(list.scrollOffset(), rested) << "out of the zone, the list stays";
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.dragChip() == nullptr; }, 3000));

    // The list left scrolled, a row in sight is picked up again at once.
    ASSERT_NO_FATAL_FAILURE(liftFirstNote(list));
    EXPECT_NE(list.dragChip(), nullptr);
    gtk_test::keyChord({GDK_KEY_Escape});
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.dragChip() == nullptr; }, 3000));
}

TEST_F(DragEdgesUi, ACollapsedFolderADraggedNoteRestsOnOpens) {
    HomeRig rig(freshFile("drag-hover-expand"), 1700, 900, true);
    FolderSidebar& sidebar = rig.screen().sidebar();
    // A top-level folder with a sub-folder, collapsed (its child has no row), in sight.
    const auto pairs = runUntilComplete(rig.database().customSelect(
        "SELECT p.id AS parent, MIN(c.id) AS child FROM rivers p JOIN rivers c "
        "ON c.parent_river_id = p.id WHERE p.parent_river_id IS NULL AND p.deleted = 0 "
        "AND c.deleted = 0 GROUP BY p.id"));
    ASSERT_FALSE(pairs.empty());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sidebar.pendingRows() == 0; }, 5000));
    std::int64_t parent = 0;
    std::int64_t child = 0;
    for (const auto& pair : pairs) {
        Gtk::Widget* row = sidebar.rowFor(pair.read<std::int64_t>("parent"));
        int x = 0;
        int y = 0;
        if (row != nullptr && row->translate_coordinates(sidebar, 0, 0, x, y) && y >= 0 &&
            y + row->get_allocated_height() <= sidebar.get_allocated_height() &&
            sidebar.rowFor(pair.read<std::int64_t>("child")) == nullptr) {
            parent = pair.read<std::int64_t>("parent");
            child = pair.read<std::int64_t>("child");
            break;
        }
    }
    ASSERT_NE(parent, 0) << "no collapsed folder with a sub-folder in sight";
    auto clock = std::make_shared<ManualTimerSource>();
    sidebar.setTimers(clock);

    ASSERT_NO_FATAL_FAILURE(liftFirstNote(rig.screen().list()));
    GtkWidget* folder = GTK_WIDGET(sidebar.rowFor(parent)->gobj());
    const int w = gtk_widget_get_allocated_width(folder);
    const int h = gtk_widget_get_allocated_height(folder);
    carryTo(folder, w / 2, h / 2);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return (gtk_widget_get_state_flags(folder) & GTK_STATE_FLAG_DROP_ACTIVE) != 0; },
        3000))
        << "the folder takes the note";
    // The carried note rests there: the folder waits 700 ms, then opens.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return clock->activeCount() == 1; }, 3000))
        << "the rest is timed";
    clock->advance(std::chrono::milliseconds(699));
    gtk_test::pump(50);
    EXPECT_EQ(sidebar.rowFor(child), nullptr) << "it opened before its time";
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return sidebar.rowFor(child) != nullptr; }, 5000))
        << "the folder opened under the resting note";
    gtk_test::keyChord({GDK_KEY_Escape});  // the drag ends where it began
    gtk_test::button(false);
}

// Without the sidebar (a narrow desktop window) the folders sit in the list. One a carried note
// rests on opens after 700 ms, and the note drops into the sub-folder that came to show; carried
// onto the folder it already lives in, the note is not taken (its selection stays).
TEST_F(DragEdgesUi, AnInlineFolderACarriedNoteRestsOnOpensAndItsOwnFolderDoesNotTakeIt) {
    HomeRig rig(freshFile("drag-inline-expand"), 900, 800, false);
    auto rivers = rig.container().read(notes::riversRepositoryProvider);
    // First in the list, under the pin line a drag shows over the list's top.
    runUntilComplete(rivers->createRiver("Apples", 0xFFE53935));
    const std::int64_t garden = runUntilComplete(rivers->createRiver("Garden", 0xFF4CAF50));
    const std::int64_t herbs = runUntilComplete(rivers->createRiver("Herbs", 0xFF8BC34A, garden));
    const std::int64_t note =
        runUntilComplete(rig.container().read(notes::thoughtsRepositoryProvider)->create("Seed"));
    NoteListView& list = rig.screen().list();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return list.data() && list.folderIndex(garden) >= 0 && list.thoughtIndex(note) >= 0;
        },
        5000));
    ASSERT_LT(list.folderIndex(herbs), 0) << "the folder starts open";
    auto clock = std::make_shared<ManualTimerSource>();
    list.setTimers(clock);
    GtkWidget* canvas = GTK_WIDGET(list.canvas().gobj());
    const auto carryOnto = [&](int index) {
        const Gdk::Rectangle r = list.rowRect(index);
        carryTo(canvas, r.get_x() + r.get_width() / 2, r.get_y() + r.get_height() / 2);
    };
    const auto riverOf = [&](std::int64_t id) {
        const auto rows = runUntilComplete(rig.database().customSelect(
            "SELECT river_id FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
        const auto* value = std::get_if<std::int64_t>(&rows.at(0)["river_id"]);
        return value ? std::optional(*value) : std::nullopt;
    };

    ASSERT_NO_FATAL_FAILURE(liftFirstNote(list));
    carryOnto(list.folderIndex(garden));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return clock->activeCount() == 1; }, 3000))
        << "the rest on the folder is timed";
    clock->advance(std::chrono::milliseconds(699));
    gtk_test::pump(50);
    EXPECT_LT(list.folderIndex(herbs), 0) << "it opened before its time";
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.folderIndex(herbs) >= 0; }, 5000))
        << "the folder opened under the resting note";
    carryOnto(list.folderIndex(herbs));
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return riverOf(note) == herbs; }, 5000))
        << "the note went into the sub-folder";

    // In its folder now (opened to show it), the note carried onto that folder stays selected.
    rig.container().notifier(notes::expandedRiverIdsProvider)->expand(herbs);
    // Listed once, under its folder (the copy leaving Home has gone).
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto& entries = list.data()->model.entries;
            return list.dragChip() == nullptr &&
                   std::count_if(entries.begin(), entries.end(),
                                 [&](const NoteListEntry& e) {
                                     return e.kind == NoteListEntryKind::thought &&
                                            e.thought->id == note;
                                 }) == 1 &&
                   entries[list.thoughtIndex(note)].riverId == herbs;
        },
        5000));
    auto selection = rig.container().notifier(thoughtMultiSelectionProvider);
    selection->toggle(note, {});
    ASSERT_EQ(rig.container().read(thoughtMultiSelectionProvider).ids.size(), 1u);
    pointAtEntry(list, list.thoughtIndex(note));
    gtk_test::button(true);
    const Gdk::Rectangle held = list.rowRect(list.thoughtIndex(note));
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(canvas, held.get_x() + 60 + step * 8,
                            held.get_y() + held.get_height() / 2);
    }
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.dragChip() != nullptr; }, 3000));
    carryOnto(list.folderIndex(herbs));
    gtk_test::pump(100);
    EXPECT_EQ(clock->activeCount(), 0u) << "an open folder waits for nothing";
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.dragChip() == nullptr; }, 3000));
    gtk_test::pump(200);
    EXPECT_EQ(rig.container().read(thoughtMultiSelectionProvider).ids.size(), 1u)
        << "the folder took a note that was already in it";
    EXPECT_EQ(riverOf(note), herbs);
}

// Without the sidebar a folder row of the list is carried as a folder: its own sub-folder does
// not light under it nor take it, another folder does and takes it in; the pin line stays away.
TEST_F(DragEdgesUi, AnInlineFolderCarriedLightsAnotherFolderButNeverItsOwnSubFolder) {
    HomeRig rig(freshFile("drag-inline-folder"), 900, 800, false);
    auto rivers = rig.container().read(notes::riversRepositoryProvider);
    const std::int64_t garden = runUntilComplete(rivers->createRiver("Garden", 0xFF4CAF50));
    const std::int64_t herbs = runUntilComplete(rivers->createRiver("Herbs", 0xFF8BC34A, garden));
    const std::int64_t kitchen = runUntilComplete(rivers->createRiver("Kitchen", 0xFFE53935));
    rig.container().notifier(notes::expandedRiverIdsProvider)->expand(garden);
    NoteListView& list = rig.screen().list();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return list.data() && list.folderIndex(herbs) >= 0 && list.folderIndex(kitchen) >= 0;
        },
        5000));
    GtkWidget* canvas = GTK_WIDGET(list.canvas().gobj());
    const auto carryOnto = [&](int index) {
        const Gdk::Rectangle r = list.rowRect(index);
        carryTo(canvas, r.get_x() + r.get_width() / 2, r.get_y() + r.get_height() / 2);
    };
    const auto parentOf = [&](std::int64_t id) {
        const auto rows = runUntilComplete(rig.database().customSelect(
            "SELECT parent_river_id FROM rivers WHERE id = ?", {db::SqlValue(id)}));
        const auto* value = std::get_if<std::int64_t>(&rows.at(0)["parent_river_id"]);
        return value ? std::optional(*value) : std::nullopt;
    };

    pointAtEntry(list, list.folderIndex(garden));
    gtk_test::button(true);
    const Gdk::Rectangle held = list.rowRect(list.folderIndex(garden));
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(canvas, held.get_x() + 60 + step * 8,
                            held.get_y() + held.get_height() / 2);
    }
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.dragFolderId() == garden; }, 3000))
        << "the folder's row was not picked up";
    EXPECT_EQ(list.dragChip(), nullptr) << "a folder carries no note card";
    carryOnto(list.folderIndex(herbs));
    gtk_test::pump(150);  // a row that took it would light in this time
    EXPECT_EQ(list.dropHoverIndex(), -1) << "its own sub-folder lit up under it";
    carryOnto(list.folderIndex(kitchen));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return list.dropHoverIndex() == list.folderIndex(kitchen); }, 3000))
        << "another folder did not light";
    EXPECT_FALSE(rig.screen().pinStrip().dragging()) << "the pin line came for a folder";
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return parentOf(garden) == kitchen; }, 5000))
        << "the folder did not go in";
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !list.dragFolderId(); }, 3000));
}

}  // namespace
}  // namespace kestrova::home
