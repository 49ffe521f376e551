// The home screen on a fixture database, driven like a user would.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <fstream>

#include "design/motion/motion_clock.h"
#include "design/widgets/chrome_widgets.h"
#include "features/home_screen/logic/home_layout.h"
#include "features/home_screen/logic/pin_line.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/folder_dialog.h"
#include "features/home_screen/widgets/river_details_dialog.h"
#include "home_ui_support.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;
using testing::dataHome;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::pointAtEntry;
using testing::screenshot;

// The suite runs with animations off; a test of a timed motion turns them on for its length.
struct AnimationsOn {
    AnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
    ~AnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
};

class HomeScreenUi : public HomeUiTest {
  protected:
    std::vector<int> thoughtEntries(NoteListView& list, std::size_t count) {
        std::vector<int> out;
        const auto& entries = list.data()->model.entries;
        for (std::size_t i = 0; i < entries.size() && out.size() < count; ++i) {
            if (entries[i].kind == NoteListEntryKind::thought) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    // Presses on the row and moves sideways past the drag threshold until the drag holds the
    // pointer; the button stays down.
    static void liftRow(NoteListView& list, int row) {
        const Gdk::Rectangle r = list.rowRect(row);
        pointAtEntry(list, row);
        gtk_test::button(true);
        for (int step = 1; step <= 6; ++step) {
            gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 8,
                                r.get_y() + r.get_height() / 2);
        }
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return gdk_display_device_is_grabbed(display, pointer) != FALSE; }, 3000));
    }
    // A point's height in the window.
    static int windowY(Gtk::Widget& widget, int y) {
        int wx = 0;
        int wy = 0;
        widget.translate_coordinates(*widget.get_toplevel(), 0, y, wx, wy);
        return wy;
    }
    bool pinnedInDatabase(db::AppDatabase& database, std::int64_t id) {
        const auto rows = runUntilComplete(database.customSelect(
            "SELECT pinned_at FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
        return !std::holds_alternative<std::nullptr_t>(rows.at(0)["pinned_at"]);
    }
    std::optional<std::int64_t> riverOf(db::AppDatabase& database, std::int64_t id) {
        const auto rows = runUntilComplete(database.customSelect(
            "SELECT river_id FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
        const auto* value = std::get_if<std::int64_t>(&rows.at(0)["river_id"]);
        return value ? std::optional(*value) : std::nullopt;
    }
};

TEST_F(HomeScreenUi, WideAndNarrowLayoutsInBothThemes) {
    HomeRig rig(freshFile("layouts"), 1280, 720, true);
    HomeScreen& screen = rig.screen();
    ASSERT_EQ(screen.mainState(), "content");
    EXPECT_TRUE(screen.desktopLayout());
    EXPECT_TRUE(screen.wideDesktop());
    EXPECT_TRUE(screen.sidebar().get_visible());
    const auto& entries = screen.list().data()->model.entries;
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().kind, NoteListEntryKind::sectionHeader);
    EXPECT_EQ(entries.front().label, "Pinned");
    screenshot(rig.window(), "home-wide-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(rig.window(), "home-wide-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);

    rig.window().resize(600, 900);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.desktopLayout(); }, 5000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.sidebar().get_visible(); }, 5000));
    EXPECT_FALSE(screen.sidebar().get_visible());
    // Home on a phone-sized window lists notes only; the folders have their own page.
    for (const NoteListEntry& e : screen.list().data()->model.entries) {
        EXPECT_NE(e.kind, NoteListEntryKind::folder);
    }
    // The phone's header is the translucent app bar, as high as its toolbar: 56, 48 once the
    // shorter side is under 600; its actions end at its right edge, the folder menu last.
    auto* header = gtk_test::findNamed(screen, "home-list-header");
    ASSERT_NE(header, nullptr);
    EXPECT_NE(dynamic_cast<design::TranslucentAppBar*>(header), nullptr);
    EXPECT_EQ(header->get_allocated_height(), 56);
    auto* menu = gtk_test::findNamed(screen, "home-header-folder-menu");
    ASSERT_NE(menu, nullptr);
    int menuRight = 0, y = 0;
    ASSERT_TRUE(menu->translate_coordinates(*header, menu->get_allocated_width(), 0, menuRight, y));
    EXPECT_NEAR(menuRight, header->get_allocated_width(), 1);
    screenshot(rig.window(), "home-narrow-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(rig.window(), "home-narrow-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    rig.window().resize(500, 900);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return header->get_allocated_height() == 48; }, 5000));

    rig.window().resize(900, 700);  // desktop without room for the sidebar: the rail
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.desktopLayout(); }, 5000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.sidebar().get_visible(); }, 5000));
    EXPECT_FALSE(screen.wideDesktop());
    EXPECT_FALSE(screen.sidebar().get_visible());
}

TEST_F(HomeScreenUi, CtrlAndShiftClickSelectThenDragTheGroupIntoAFolder) {
    HomeRig rig(freshFile("drag"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    const std::vector<int> rows = thoughtEntries(list, 4);
    ASSERT_EQ(rows.size(), 4u);
    const auto idOf = [&](int row) { return list.data()->model.entries[row].thought->id; };

    // Ctrl-click the first, Shift-click the third: three notes in list order.
    pointAtEntry(list, rows[0]);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      True, CurrentTime);
    gtk_test::button(true);
    gtk_test::button(false);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      False, CurrentTime);
    // The first click lands (and the list settles) before the pointer moves on: on a busy
    // machine the second press could otherwise reach rows laid out before the first one.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return rig.container().read(thoughtMultiSelectionProvider).ids ==
                   std::vector<std::int64_t>{idOf(rows[0])};
        },
        5000));
    pointAtEntry(list, rows[2]);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Shift_L),
                      True, CurrentTime);
    gtk_test::button(true);
    gtk_test::button(false);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Shift_L),
                      False, CurrentTime);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.container().read(thoughtMultiSelectionProvider).ids.size() == 3; }, 5000));
    const ThoughtMultiSelection selected = rig.container().read(thoughtMultiSelectionProvider);
    ASSERT_EQ(selected.ids,
              (std::vector<std::int64_t>{idOf(rows[0]), idOf(rows[1]), idOf(rows[2])}));
    screenshot(rig.window(), "home-selection");

    // Assistive technology hears the drawn rows: the section header as a heading, the notes as
    // selectable items, the selected ones selected, and a later selection as it changes.
    AtkObject* rowsAccessible = list.canvas().get_accessible()->gobj();
    ASSERT_EQ(atk_object_get_n_accessible_children(rowsAccessible),
              static_cast<int>(list.data()->model.entries.size()));
    const auto childState = [&](int index, AtkStateType state) {
        AtkObject* child = atk_object_ref_accessible_child(rowsAccessible, index);
        AtkStateSet* states = atk_object_ref_state_set(child);
        const bool has = atk_state_set_contains_state(states, state);
        g_object_unref(states);
        g_object_unref(child);
        return has;
    };
    {
        AtkObject* header = atk_object_ref_accessible_child(rowsAccessible, 0);
        EXPECT_EQ(atk_object_get_role(header), ATK_ROLE_HEADING);
        EXPECT_STREQ(atk_object_get_name(header), "Pinned");
        g_object_unref(header);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(childState(rows[i], ATK_STATE_SELECTED)) << i;
    }
    EXPECT_TRUE(childState(rows[3], ATK_STATE_SELECTABLE));
    EXPECT_FALSE(childState(rows[3], ATK_STATE_SELECTED));
    pointAtEntry(list, rows[3]);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      True, CurrentTime);
    gtk_test::button(true);
    gtk_test::button(false);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      False, CurrentTime);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return childState(rows[3], ATK_STATE_SELECTED); }, 3000));
    const std::int64_t fourth = idOf(rows[3]);

    // Drag the second one onto a folder of the sidebar: the whole group of four moves.
    const auto& folders = *list.data()->folders;
    ASSERT_FALSE(folders.empty());
    const std::int64_t target = folders.front().id;
    Gtk::Widget* row = rig.screen().sidebar().rowFor(target);
    ASSERT_NE(row, nullptr);
    pointAtEntry(list, rows[1]);
    gtk_test::button(true);
    const Gdk::Rectangle r = list.rowRect(rows[1]);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 6,
                            r.get_y() + r.get_height() / 2 + step * 3);
    }
    gtk_test::pointerTo(GTK_WIDGET(row->gobj()), 60, row->get_allocated_height() / 2);
    gtk_test::pointerTo(GTK_WIDGET(row->gobj()), 64, row->get_allocated_height() / 2);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return riverOf(rig.database(), selected.ids[0]) == target &&
                   riverOf(rig.database(), selected.ids[2]) == target &&
                   riverOf(rig.database(), fourth) == target;
        },
        5000));
    EXPECT_EQ(riverOf(rig.database(), selected.ids[1]), target);
    EXPECT_EQ(riverOf(rig.database(), fourth), target);
    EXPECT_TRUE(rig.container().read(thoughtMultiSelectionProvider).isEmpty());
    ASSERT_FALSE(rig.snackbars.empty());
    EXPECT_EQ(rig.snackbars.back().message, "4 notes moved to");
    EXPECT_EQ(rig.snackbars.back().actionLabel, "Undo");

    // The folder turned sensitive and sensitive notes hidden meanwhile: its name in the toast
    // asks to show them first.
    db::River folder;
    for (const db::River& r : *list.data()->folders) {
        if (r.id == target) {
            folder = r;
        }
    }
    runUntilComplete(rig.container()
                         .read(notes::riversRepositoryProvider)
                         ->updateRiverDetails(target, {folder.name,
                                                       static_cast<std::uint32_t>(
                                                           folder.colorValue.value_or(0xFF607D8B)),
                                                       folder.pinnedAt.has_value(), true}));
    rig.container().notifier(sensitive::sensitiveVaultProvider)->hide();
    ASSERT_TRUE(rig.container().read(sensitive::sensitiveAccessProvider).isHidden());
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            for (const db::River& r : *list.data()->folders) {
                if (r.id == target) {
                    return r.isSensitive;
                }
            }
            return true;  // hidden from the list
        },
        3000));
    ASSERT_TRUE(rig.snackbars.back().onTappableText);
    rig.snackbars.back().onTappableText();
    // No PIN is set: they show at once, then the folder opens.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.container().read(notes::selectedRiverIdProvider) == target; }, 3000));
    EXPECT_FALSE(rig.container().read(sensitive::sensitiveAccessProvider).isHidden())
        << "a sensitive folder was opened while sensitive notes stayed hidden";
}

TEST_F(HomeScreenUi, ANoteDraggedOntoThePinLineIsPinnedWithUndo) {
    HomeRig rig(freshFile("pin"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    int row = -1;
    for (const int i : thoughtEntries(list, 8)) {
        if (!list.data()->model.entries[i].thought->pinnedAt) {
            row = i;
            break;
        }
    }
    ASSERT_GE(row, 0);
    const std::int64_t id = list.data()->model.entries[row].thought->id;
    PinStrip& strip = rig.screen().pinStrip();
    EXPECT_FALSE(strip.get_visible());
    pointAtEntry(list, row);
    gtk_test::button(true);
    const Gdk::Rectangle r = list.rowRect(row);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60,
                            r.get_y() + r.get_height() / 2 - step * 4);
    }
    // The drag holds the pointer, and the line is in, before the note is carried there.
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return gdk_display_device_is_grabbed(display, pointer) != FALSE && strip.dragging() &&
                   strip.get_mapped() && strip.get_opacity() == 1 && strip.slide() == 1;
        },
        3000));
    gtk_test::pointerTo(GTK_WIDGET(strip.gobj()), 100, strip.get_allocated_height() / 2);
    gtk_test::pointerTo(GTK_WIDGET(strip.gobj()), 104, strip.get_allocated_height() / 2);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return strip.hoverShare() == 1; }, 3000))
        << "the line grows under the note it takes";
    gtk_test::button(false);
    const auto pinned = [&] { return pinnedInDatabase(rig.database(), id); };
    ASSERT_TRUE(gtk_test::pumpUntil(pinned, 5000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !strip.get_visible(); }, 3000))
        << "the line leaves after the drop";
    ASSERT_FALSE(rig.snackbars.empty());
    EXPECT_EQ(rig.snackbars.back().message, "Thought pinned.");
    rig.snackbars.back().onAction();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !pinned(); }, 5000));
}

// The line lies over the list's top: a note lifted there sees no row move as it comes in on the
// motion clock, and once the drag is cancelled the rows beneath it take clicks again at once.
TEST_F(HomeScreenUi, ThePinLineLiesOverTheListWithoutMovingARowAndLetsClicksThroughAfter) {
    const AnimationsOn animations;
    HomeRig rig(freshFile("pin-over"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    PinStrip& strip = rig.screen().pinStrip();
    const std::vector<int> rows = thoughtEntries(list, 3);
    ASSERT_EQ(rows.size(), 3u);
    // The first note row at the list's very top, under where the line comes.
    list.adjustment()->set_value(list.rowRect(rows[0]).get_y() + list.scrollOffset());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.rowRect(rows[0]).get_y() == 0; }, 3000));
    Gtk::Widget& canvas = list.canvas();
    std::vector<int> before;
    for (const int row : rows) {
        before.push_back(windowY(canvas, list.rowRect(row).get_y()));
    }

    auto clock = std::make_unique<design::ManualMotionClock>();
    ASSERT_NO_FATAL_FAILURE(liftRow(list, rows[1]));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return strip.get_mapped(); }, 3000));
    EXPECT_EQ(strip.get_opacity(), 0) << "the clock stands still: not faded in yet";
    EXPECT_EQ(strip.slide(), 0);
    clock->advanceMs(65);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return strip.get_opacity() > 0.5; }, 3000));
    EXPECT_LT(strip.get_opacity(), 1);
    EXPECT_GT(strip.slide(), 0.5);
    EXPECT_LT(strip.slide(), 1);
    clock->advanceMs(120);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return strip.get_opacity() == 1 && strip.slide() == 1; }, 3000));

    // Across the list's full width at its top, 32 high on the desktop; the rows stay put.
    EXPECT_EQ(strip.get_allocated_width(), list.get_allocated_width());
    EXPECT_EQ(strip.get_allocated_height(), kDesktopPinLineHeight);
    EXPECT_EQ(windowY(strip, 0), windowY(list, 0));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(windowY(canvas, list.rowRect(rows[i]).get_y()), before[i]) << "row " << i;
    }
    screenshot(rig.window(), "home-pin-line");

    gtk_test::keyChord({GDK_KEY_Escape});
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !strip.dragging(); }, 3000));
    // The clock held, the leaving line still shows in full over the first row: the row takes
    // the click all the same.
    EXPECT_EQ(strip.get_opacity(), 1);
    const std::int64_t first = list.data()->model.entries[rows[0]].thought->id;
    gtk_test::pointerTo(GTK_WIDGET(canvas.gobj()), 120, kDesktopPinLineHeight / 2);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      True, CurrentTime);
    gtk_test::button(true);
    gtk_test::button(false);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      False, CurrentTime);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto ids = rig.container().read(thoughtMultiSelectionProvider).ids;
            return std::find(ids.begin(), ids.end(), first) != ids.end();
        },
        3000))
        << "the list is deaf under the leaving line";
    clock->advanceMs(170);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !strip.get_visible(); }, 3000));
}

// On the phone the line, 42 high, lies over the foot of the app bar (which lies over the list),
// above it, and takes the note there; the rows below stay put.
TEST_F(HomeScreenUi, OnThePhoneThePinLineLiesOverTheBarsFootAndTakesTheDrop) {
    HomeRig rig(freshFile("pin-phone"), 600, 900, true);
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.desktopLayout(); }, 5000));
    NoteListView& list = screen.list();
    PinStrip& strip = screen.pinStrip();
    Gtk::Widget* header = gtk_test::findNamed(screen, "home-list-header");
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return header->get_allocated_height() == 56; }, 5000));
    int row = -1;
    for (const int i : thoughtEntries(list, 8)) {
        const Gdk::Rectangle r = list.rowRect(i);
        if (!list.data()->model.entries[i].thought->pinnedAt && r.get_y() >= 80 &&
            r.get_y() + r.get_height() < 600) {
            row = i;
            break;
        }
    }
    ASSERT_GE(row, 0) << "no unpinned note in sight below the bar";
    const std::int64_t id = list.data()->model.entries[row].thought->id;
    const int rowY = windowY(list.canvas(), list.rowRect(row).get_y());

    ASSERT_NO_FATAL_FAILURE(liftRow(list, row));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return strip.get_mapped() && strip.get_opacity() == 1 && strip.slide() == 1; },
        3000));
    EXPECT_EQ(strip.get_allocated_width(), list.get_allocated_width());
    EXPECT_EQ(strip.get_allocated_height(), kPinLineHeight);
    EXPECT_EQ(windowY(strip, kPinLineHeight), windowY(*header, 56)) << "its foot at the bar's";
    EXPECT_EQ(windowY(list.canvas(), list.rowRect(row).get_y()), rowY);

    gtk_test::pointerTo(GTK_WIDGET(strip.gobj()), 100, kPinLineHeight / 2);
    gtk_test::pointerTo(GTK_WIDGET(strip.gobj()), 104, kPinLineHeight / 2);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return strip.hovered(); }, 3000))
        << "the bar under the line took the note";
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return pinnedInDatabase(rig.database(), id); }, 5000));
}

TEST_F(HomeScreenUi, ANestedFolderShowsItsCrumbsAndHomeLeadsBack) {
    HomeRig rig(freshFile("crumbs"), 1280, 720, true);
    std::optional<std::int64_t> nested;
    for (const db::River& r : *rig.screen().list().data()->folders) {
        if (r.parentRiverId && !nested) {
            nested = r.id;
        }
    }
    ASSERT_TRUE(nested.has_value());
    rig.container().notifier(notes::selectedRiverIdProvider)->select(*nested);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.screen().crumbs().get_visible(); }, 3000));
    EXPECT_GE(rig.screen().crumbs().chipCount(), 3u);  // Home › parent › folder
    screenshot(rig.window(), "home-folder-crumbs");
    Gtk::Widget* home = rig.screen().crumbs().chipFor(std::nullopt);
    ASSERT_NE(home, nullptr);
    gtk_test::clickCentre(GTK_WIDGET(home->gobj()));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig.container().read(notes::selectedRiverIdProvider).has_value(); }, 3000));
}

// The sidebar's "Home" is the notes outside every folder: it looks selected only there, also
// when home was last left at a folder, and leads there (forgetting that folder).
TEST_F(HomeScreenUi, TheSidebarsHomeLooksSelectedOnlyAtHomeAndLeadsThere) {
    HomeRig rig(freshFile("home-entry"), 1280, 720, true);
    FolderSidebar& sidebar = rig.screen().sidebar();
    // The rows are made again whenever the selection changes: looked up each time.
    const auto looksSelected = [&] {
        Gtk::Widget* home = sidebar.rowFor(std::nullopt);
        return home != nullptr && home->get_style_context()->has_class("kv-selected-look");
    };
    EXPECT_TRUE(looksSelected()) << "no folder shown";
    std::optional<std::int64_t> folder;
    for (const db::River& r : *rig.screen().list().data()->folders) {
        if (!r.parentRiverId && !folder) {
            folder = r.id;
        }
    }
    ASSERT_TRUE(folder.has_value());
    auto* row = dynamic_cast<Gtk::ListBoxRow*>(sidebar.rowFor(folder));
    ASSERT_NE(row, nullptr);
    gtk_test::clickCentre(GTK_WIDGET(row->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.container().read(notes::selectedRiverIdProvider) == folder; }, 3000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !looksSelected(); }, 3000));
    row = dynamic_cast<Gtk::ListBoxRow*>(sidebar.rowFor(folder));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->is_selected());

    // Home left at this folder: the folder is what shows, not Home.
    rig.container().notifier(notes::desktopHomeRiverIdProvider)->set(*folder);
    gtk_test::pump(200);
    EXPECT_FALSE(looksSelected());
    screenshot(rig.window(), "home-sidebar-folder-not-home");

    Gtk::Widget* home = sidebar.rowFor(std::nullopt);
    ASSERT_NE(home, nullptr);
    gtk_test::clickCentre(GTK_WIDGET(home->gobj()));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig.container().read(notes::selectedRiverIdProvider).has_value(); }, 3000));
    EXPECT_TRUE(gtk_test::pumpUntil(looksSelected, 3000));
    const auto remembered = rig.container().read(notes::desktopHomeRiverIdProvider);
    ASSERT_NE(remembered.valueOrNull(), nullptr);
    EXPECT_FALSE(remembered.valueOrNull()->has_value());

    // The rail's "Home" on a narrower desktop follows the same rule.
    rig.window().resize(900, 700);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.screen().wideDesktop(); }, 5000));
    auto* railHome = gtk_test::findNamed(rig.screen(), "desktop-rail-home");
    ASSERT_NE(railHome, nullptr);
    const auto railMarked = [&] {
        return railHome->get_style_context()->has_class("kv-rail-selected");
    };
    EXPECT_TRUE(railMarked());
    rig.container().notifier(notes::desktopHomeRiverIdProvider)->set(*folder);
    rig.container().notifier(notes::selectedRiverIdProvider)->select(*folder);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !railMarked(); }, 3000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return railHome->get_allocated_width() > 1; }, 3000));
    gtk_test::clickCentre(GTK_WIDGET(railHome->gobj()));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig.container().read(notes::selectedRiverIdProvider).has_value(); }, 3000));
    EXPECT_TRUE(gtk_test::pumpUntil(railMarked, 3000));
}

TEST_F(HomeScreenUi, AFolderDraggedOntoAnotherNestsThereWithUndo) {
    HomeRig rig(freshFile("folder-drag"), 1280, 720, true);
    // The first two top-level folders in the sidebar's order (by name), both on screen.
    std::vector<const db::River*> top;
    for (const db::River& r : *rig.screen().list().data()->folders) {
        if (!r.parentRiverId) {
            top.push_back(&r);
        }
    }
    ASSERT_GE(top.size(), 2u);
    std::sort(top.begin(), top.end(), [](const db::River* a, const db::River* b) {
        return g_ascii_strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    const std::int64_t moved = top[0]->id;
    const std::int64_t target = top[1]->id;
    Gtk::Widget* first = rig.screen().sidebar().rowFor(moved);
    Gtk::Widget* second = rig.screen().sidebar().rowFor(target);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    gtk_test::pointerTo(GTK_WIDGET(first->gobj()), 120, first->get_allocated_height() / 2);
    gtk_test::button(true);
    for (int step = 1; step <= 5; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(first->gobj()), 120 + step * 4,
                            first->get_allocated_height() / 2 + step * 3);
    }
    gtk_test::pointerTo(GTK_WIDGET(second->gobj()), 120, second->get_allocated_height() / 2);
    gtk_test::pointerTo(GTK_WIDGET(second->gobj()), 124, second->get_allocated_height() / 2);
    // The drop counts only once the target has answered the drag's motion (the exchange goes
    // through the X server, slowly on a loaded machine): release after the row lights up.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return (second->get_state_flags() & Gtk::STATE_FLAG_DROP_ACTIVE) != 0; }, 5000));
    gtk_test::pump(150);
    gtk_test::button(false);
    const auto parentOf = [&](std::int64_t id) -> std::optional<std::int64_t> {
        const auto rows = runUntilComplete(rig.database().customSelect(
            "SELECT parent_river_id FROM rivers WHERE id = ?", {db::SqlValue(id)}));
        const auto* value = std::get_if<std::int64_t>(&rows.at(0)["parent_river_id"]);
        return value ? std::optional(*value) : std::nullopt;
    };
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return parentOf(moved) == target; }, 5000));
    ASSERT_FALSE(rig.snackbars.empty());
    EXPECT_EQ(rig.snackbars.back().message, "River moved to");
    ASSERT_TRUE(rig.snackbars.back().onAction);
    rig.snackbars.back().onAction();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !parentOf(moved).has_value(); }, 5000));
    // Into itself: refused with a message, nothing written.
    rig.screen().moveFolder(moved, moved);
    EXPECT_TRUE(rig.snackbars.back().isError);
    EXPECT_FALSE(parentOf(moved).has_value());
}

TEST_F(HomeScreenUi, ANoteThatBecomesHiddenLeavesTheSelection) {
    HomeRig rig(freshFile("hidden"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    const std::vector<int> rows = thoughtEntries(list, 2);
    ASSERT_EQ(rows.size(), 2u);
    const std::int64_t keep = list.data()->model.entries[rows[0]].thought->id;
    const std::int64_t hide = list.data()->model.entries[rows[1]].thought->id;
    auto selection = rig.container().notifier(thoughtMultiSelectionProvider);
    selection->toggle(keep, {});
    selection->toggle(hide, {});
    ASSERT_EQ(rig.container().read(thoughtMultiSelectionProvider).ids.size(), 2u);
    // Sensitive notes are hidden while the vault is locked: it must not ride along in a drag.
    runUntilComplete(
        rig.container().read(notes::thoughtsRepositoryProvider)->setThoughtSensitive(hide, true));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return rig.container().read(thoughtMultiSelectionProvider).ids ==
                   std::vector<std::int64_t>{keep};
        },
        5000));
}

TEST_F(HomeScreenUi, ASavedNoteChangesItsOwnRowAndTheListKeepsItsRows) {
    HomeRig rig(freshFile("saved-row"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.listFilled(); }, 5000));
    const std::vector<int> rows = thoughtEntries(list, 3);
    ASSERT_EQ(rows.size(), 3u);
    const std::int64_t saved = list.data()->model.entries[rows[2]].thought->id;
    const NoteListData* before = list.data();
    const std::size_t entries = before->model.entries.size();
    auto repository = rig.container().read(notes::thoughtsRepositoryProvider);
    auto row = runUntilComplete(repository->getThoughtById(saved));
    ASSERT_TRUE(row);
    row->title = "Saved just now";
    row->body = "Saved just now\nwith new words";
    runUntilComplete(repository->updateThought(*row));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto* e = &list.data()->model.entries[rows[2]];
            return e->thought->id == saved &&
                   e->thought->title == std::optional<std::string>("Saved just now");
        },
        5000));
    // The same rows, each pointing into the notes the list now holds (the ones it was composed
    // from are gone once the patched list replaced them).
    const NoteListData& now = *list.data();
    EXPECT_NE(&now, before);
    ASSERT_EQ(now.model.entries.size(), entries);
    const db::Thought* first = now.notes->data();
    for (const NoteListEntry& e : now.model.entries) {
        if (e.kind == NoteListEntryKind::thought && e.riverId == std::nullopt) {
            EXPECT_TRUE(e.thought >= first && e.thought < first + now.notes->size());
        }
    }
    screenshot(rig.window(), "home-saved-row");
}

// The first label under `root` that reads `text`.
Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&root);
        label != nullptr && label->get_text() == text) {
        return label;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Label* found = findLabel(*child, text)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Notes that leave the list keep their rows for their exit (the welcome notes a first download
// retires, a note deleted elsewhere), but the count over the list is of the notes listed.
TEST_F(HomeScreenUi, TheCountLeavesOutTheRowsPlayingTheirExit) {
    design::ManualMotionClock clock;  // the exits stand still
    HomeRig rig(freshFile("exit-count"), 1280, 720, true);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.listFilled(); }, 5000));
    const auto atHome = [&] {
        return std::get<std::int64_t>(
            runUntilComplete(rig.database().customSelect(
                                 "SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND archived = 0 "
                                 "AND insight_id IS NULL AND river_id IS NULL"))
                .front()
                .value(0));
    };
    const auto countText = [](std::int64_t n) { return std::to_string(n) + " notes"; };
    auto* count = findLabel(rig.screen(), countText(atHome()));
    ASSERT_NE(count, nullptr);
    const std::size_t rowsBefore = rig.screen().list().data()->notes->size();
    runUntilComplete(rig.database().customUpdate(
        "UPDATE thoughts SET deleted = 1 WHERE id IN (SELECT id FROM thoughts WHERE deleted = 0 "
        "AND archived = 0 AND insight_id IS NULL AND river_id IS NULL ORDER BY id LIMIT 2)",
        {}, {db::TableUpdate{"thoughts", db::UpdateKind::update}}));
    const std::string left = countText(atHome());
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return count->get_text() == left; }, 5000))
        << "shown: " << count->get_text();
    // The two rows are still there, sliding away.
    EXPECT_EQ(rig.screen().list().data()->notes->size(), rowsBefore);
}

TEST_F(HomeScreenUi, CreateRenameAndRecolourAFolderWithUndo) {
    HomeRig rig(freshFile("folders"), 1280, 720, false);
    EXPECT_TRUE(rig.screen().list().data()->model.entries.empty());
    screenshot(rig.window(), "home-empty");  // "No notes yet"
    rig.screen().promptNewFolder(std::nullopt);
    auto* created =
        dynamic_cast<FolderDialog*>(gtk_test::visibleToplevelNamed("new-folder-dialog"));
    ASSERT_NE(created, nullptr);
    created->nameEntry().set_text("   ");
    created->submit();  // blank: nothing happens, the dialog stays
    EXPECT_TRUE(created->get_visible());
    created->nameEntry().set_text("  Reading list ");
    created->submit();
    const auto folderNamed = [&](const std::string& name) -> std::optional<db::River> {
        for (const db::River& r : *rig.screen().list().data()->folders) {
            if (r.name == name) {
                return r;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return folderNamed("Reading list").has_value(); }, 5000));
    EXPECT_EQ(gtk_test::visibleToplevelNamed("new-folder-dialog"), nullptr);
    const std::int64_t id = folderNamed("Reading list")->id;

    rig.screen().openFolderDetails(id);
    auto* details =
        dynamic_cast<RiverDetailsDialog*>(gtk_test::visibleToplevelNamed("folder-details-dialog"));
    ASSERT_NE(details, nullptr);
    details->nameEntry().set_text("Books");
    details->selectColor(0xFF3366CCu);
    details->submit();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return folderNamed("Books").has_value(); }, 5000));
    EXPECT_EQ(folderNamed("Books")->colorValue, static_cast<std::int64_t>(0xFF3366CCu));
    ASSERT_FALSE(rig.snackbars.empty());
    ASSERT_TRUE(rig.snackbars.back().onAction);
    rig.snackbars.back().onAction();  // Undo
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return folderNamed("Reading list").has_value(); }, 5000));
}

TEST_F(HomeScreenUi, ANoteMadeWithCtrlNIsThereAfterARestartWhereTheListWasLeft) {
    const fs::path file = freshFile("restart");
    {
        HomeRig rig(file, 1280, 720, true);
        gtk_test::pointerTo(GTK_WIDGET(rig.window().gobj()), 700, 300);
        gtk_test::keyChord({XK_Control_L, XK_n});
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return rig.screen().editorPane().thoughtId().has_value(); }, 5000));
        gtk_test::pump(200);
        for (const unsigned int key : {XK_p, XK_a, XK_r, XK_s, XK_n, XK_i, XK_p, XK_s}) {
            gtk_test::keyChord({key});
        }
        // The editor saves shortly after typing stops; the list shows the saved title.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                for (const db::Thought& note : *rig.screen().list().data()->notes)
                    if (note.title == "parsnips")
                        return true;
                return false;
            },
            5000));
        rig.screen().list().scrollTo(1500);
        gtk_test::pump(400);  // the offset is kept shortly after scrolling stops
    }
    HomeRig again(file, 1280, 720, false);
    EXPECT_NEAR(again.screen().list().scrollOffset(), 1500, 1);
    bool found = false;
    for (const db::Thought& note : *again.screen().list().data()->notes) {
        found = found || note.title == "parsnips";
    }
    EXPECT_TRUE(found);
}

TEST_F(HomeScreenUi, ADatabaseThatCannotBeReadGetsAClearScreen) {
    const fs::path corrupt = freshFile("corrupt");
    {
        std::ofstream out(corrupt, std::ios::binary);
        out << std::string(8192, 'x');
    }
    HomeRig broken(corrupt, 1280, 720, false);
    EXPECT_EQ(broken.screen().mainState(), "error");
    ASSERT_NE(broken.screen().errorView(), nullptr);
    NotesLoadErrorView& view = *broken.screen().errorView();
    EXPECT_TRUE(view.get_mapped());
    // A sentence for the user; SQLite's text and the statement wait under "Details".
    EXPECT_NE(view.message().find("damaged"), std::string::npos) << view.message();
    EXPECT_EQ(view.message().find("Sqlite"), std::string::npos) << view.message();
    // In words, with the result code; no statement and no exception text.
    EXPECT_NE(view.details().find("(26)"), std::string::npos) << view.details();
    EXPECT_EQ(view.details().find("SqliteException"), std::string::npos) << view.details();
    EXPECT_TRUE(view.detailsExpander().get_mapped());
    EXPECT_FALSE(view.detailsExpander().get_expanded());
    screenshot(broken.window(), "home-database-error");
}

}  // namespace
TEST_F(HomeScreenUi, NotesOpenInPanesAndTheWorkspaceComesBackAfterARestart) {
    const fs::path file = freshFile("workspace");
    EditorWorkspace before;
    {
        HomeRig rig(file, 1920, 900, true);
        NoteListView& list = rig.screen().list();
        EditorWorkspaceView& area = rig.screen().workspace();
        const std::vector<int> rows = thoughtEntries(list, 8);
        ASSERT_EQ(rows.size(), 8u);
        const auto idOf = [&](int row) { return list.data()->model.entries[row].thought->id; };

        // A click shows a note; notes dropped beside it fill panes up to what fits (at most 6).
        pointAtEntry(list, rows[0]);
        gtk_test::button(true);
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 1; }, 5000));
        const int limit = area.paneLimit();
        ASSERT_GE(limit, 2);
        // A window manager's frame takes its share: the window keeps whatever width it has.
        const int width = rig.window().get_allocated_width();
        for (int i = 1; i < 8; ++i) {
            area.dropNote(idOf(rows[static_cast<std::size_t>(i)]), std::nullopt);
        }
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return area.paneCount() == std::min(limit, kMaxEditorPanes); }, 5000));
        EXPECT_EQ(rig.window().get_allocated_width(), width);  // the panes share the room
        const auto& w = area.workspace().state();
        EXPECT_EQ(w.openThoughtIds().size(), 8u);  // the rest became tabs of the first pane

        // The first pane holds several tabs: drag one onto the right edge of the first pane.
        area.workspace().apply([](const EditorWorkspace& ws) { return ws.collapsePane(1); });
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 1; }, 5000));
        ASSERT_EQ(area.paneCount(), 1);
        const EditorPane& first = area.workspace().state().panes()[0];
        ASSERT_GE(first.tabs.size(), 2u);
        area.dropTab(first.id, first.tabs[1].id, first.id, 0.9);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 2; }, 5000));
        ASSERT_EQ(area.paneCount(), 2);
        EXPECT_EQ(area.workspace().state().panes()[1].tabs.size(), 1u);
        screenshot(rig.window(), "home-editor-workspace");
        before = area.workspace().state();
    }
    HomeRig again(file, 1920, 900, false);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return again.screen().workspace().paneCount() == 2; }, 5000));
    const auto& after = again.screen().workspace().workspace().state();
    EXPECT_EQ(after.panes(), before.panes());
    EXPECT_EQ(after.focusedPaneId(), before.focusedPaneId());
    EXPECT_EQ(again.screen().workspace().paneCount(), 2);
}

}  // namespace kestrova::home

namespace kestrova::home {
namespace {

Gtk::Button* buttonNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        return dynamic_cast<Gtk::Button*>(&root);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* hit = buttonNamed(*child, name)) {
                return hit;
            }
        }
    }
    return nullptr;
}

// The chat panel's content expands (as the real panel does): the column stays as wide as the
// columns' rules say, at the window's right edge, and the spare width goes to the editor.
TEST_F(HomeScreenUi, AnExpandingChatPanelKeepsItsColumnWidthAtTheRightEdge) {
    HomeRig rig(freshFile("chat-expand"), 1400, 800, false, {}, [](HomeHost& host) {
        host.chatPanel = [] {
            auto panel = std::make_unique<Gtk::Label>("chat");
            panel->set_hexpand(true);
            return std::unique_ptr<Gtk::Widget>(std::move(panel));
        };
    });
    HomeScreen& screen = rig.screen();
    screen.sidebar().aiChatEntry().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.chatColumn().get_visible(); }, 5000));
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return screen.chatColumn().get_allocated_width() == 420; }, 5000));
    EXPECT_EQ(screen.chatColumn().get_allocated_width(), 420);
    int x = 0, y = 0;
    ASSERT_TRUE(screen.chatColumn().translate_coordinates(screen, 0, 0, x, y));
    EXPECT_GE(x + screen.chatColumn().get_allocated_width(), screen.get_allocated_width() - 12)
        << "the column stands apart from the window's edge, the editor short of its width";
}

// Ctrl+J opens the docked chat in place of the card, the list hides by its button, and both
// flags come back after a restart; "Show thought list" then closes the chat where there is no
// room for everything.
// A fresh profile (no width dragged yet): the list takes its share of the middle, never under
// 280, so a window of exactly 1280 has room for the card beside it; at 1279 the card is not
// wanted. A width the user drags to is kept across starts.
TEST_F(HomeScreenUi, AFreshWindowOf1280ShowsTheCardBesideAListOfItsShare) {
    for (const int width : {1280, 1279}) {
        HomeRig rig(freshFile("share-" + std::to_string(width)), width, 720, false);
        HomeScreen& screen = rig.screen();
        ASSERT_TRUE(screen.desktopLayout());
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return screen.cardColumn().get_visible() == (width == 1280); }, 3000))
            << width;
        Gtk::Widget* list = &screen.listColumn();
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return list->get_allocated_width() >= 280; }, 3000))
            << width << ": " << list->get_allocated_width();
        EXPECT_LE(list->get_allocated_width(), 300) << width;
    }
}

TEST_F(HomeScreenUi, PaneFlagsHideTheListOpenTheChatAndComeBackAfterARestart) {
    const fs::path file = freshFile("columns");
    {
        HomeRig rig(file, 1400, 800, false);
        HomeScreen& screen = rig.screen();
        ASSERT_TRUE(screen.desktopLayout());
        EXPECT_TRUE(screen.cardColumn().get_visible());  // 1400 wide: the card by itself
        EXPECT_FALSE(screen.chatColumn().get_visible());
        // The sidebar's entry opens and closes the column too.
        ASSERT_TRUE(screen.sidebar().aiChatEntry().get_visible());
        screen.sidebar().aiChatEntry().clicked();
        EXPECT_TRUE(screen.chatColumn().get_visible());
        screen.sidebar().aiChatEntry().clicked();
        EXPECT_FALSE(screen.chatColumn().get_visible());
        gtk_test::pointerTo(GTK_WIDGET(rig.window().gobj()), 700, 300);
        gtk_test::keyChord({XK_Control_L, XK_j});
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.chatColumn().get_visible(); }, 5000));
        EXPECT_FALSE(screen.cardColumn().get_visible());
        // Laid out at the next frame: waited for.
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return screen.chatColumn().get_allocated_width() == 420; }, 3000))
            << screen.chatColumn().get_allocated_width();
        // The chat handle: dragged left it widens; let go under 216 it closes.
        screen.dragChat(-100);
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return screen.chatColumn().get_allocated_width() == 520; }, 5000));
        EXPECT_EQ(screen.chatColumn().get_allocated_width(), 520);
        screen.releaseChat();
        EXPECT_EQ(screen.columnState().chatWidth, 520);
        screen.dragChat(320);  // 200
        screen.releaseChat();
        EXPECT_FALSE(screen.chatColumn().get_visible());
        gtk_test::keyChord({XK_Control_L, XK_j});  // opens again at 420
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.chatColumn().get_visible(); }, 5000));
        EXPECT_EQ(screen.columnState().chatWidth, 420);
        Gtk::Button* hide = buttonNamed(screen, "home-hide-list");
        ASSERT_NE(hide, nullptr);
        hide->clicked();
        gtk_test::pump(400);  // saved 180 ms after the last change
        EXPECT_FALSE(screen.listColumn().get_visible());
        screenshot(rig.window(), "home-columns-chat");
    }
    {
        // The list's handle dragged by the pointer: narrower than 236 the list hides on release.
        HomeRig rig(file, 1400, 800, false);
        HomeScreen& screen = rig.screen();
        screen.updatePaneFlags([](DesktopColumnState& s) {
            s.flags.listHidden = false;
            return false;
        });
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.listColumn().get_visible(); }, 5000));
        ASSERT_TRUE(screen.listColumn().get_visible());
        Gtk::Paned& split = screen.split();
        // Let go between 236 and 280 it snaps to 280 and stays.
        int handleX = split.get_position() + 1;
        gtk_test::pointerTo(GTK_WIDGET(split.gobj()), handleX, 300);
        gtk_test::pump(50);
        gtk_test::button(true);
        for (int x = handleX; x > 256; x -= 20) {
            gtk_test::pointerTo(GTK_WIDGET(split.gobj()), x, 300);
            gtk_test::pump(20);
        }
        gtk_test::pointerTo(GTK_WIDGET(split.gobj()), 256, 300);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return split.get_position() < 270; }, 3000));
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return split.get_position() == 280; }, 3000));
        EXPECT_TRUE(screen.listColumn().get_visible());
        EXPECT_FALSE(screen.columnState().flags.listHidden);

        handleX = split.get_position() + 1;
        gtk_test::pointerTo(GTK_WIDGET(split.gobj()), handleX, 300);
        gtk_test::pump(50);
        gtk_test::button(true);
        for (int x = handleX; x > 150; x -= 20) {
            gtk_test::pointerTo(GTK_WIDGET(split.gobj()), x, 300);
            gtk_test::pump(20);
        }
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.listColumn().get_visible(); }, 3000));
        EXPECT_TRUE(screen.columnState().flags.listHidden);
        screen.updatePaneFlags([](DesktopColumnState& s) {
            hideThoughtList(s);
            return false;
        });
        gtk_test::pump(300);
    }
    HomeRig again(file, 1000, 800, false);
    HomeScreen& screen = again.screen();
    EXPECT_TRUE(screen.columnState().flags.chatOpen);
    EXPECT_TRUE(screen.columnState().flags.listHidden);
    EXPECT_TRUE(screen.chatColumn().get_visible());
    EXPECT_FALSE(screen.listColumn().get_visible());
    Gtk::Button* show = buttonNamed(screen, "home-show-list");
    ASSERT_NE(show, nullptr);
    ASSERT_TRUE(show->get_visible());
    show->clicked();  // 1000 has no room for list, editor and chat: the chat gives way
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return screen.listColumn().get_visible() && !screen.chatColumn().get_visible(); },
        5000));
    EXPECT_TRUE(screen.listColumn().get_visible());
    EXPECT_FALSE(screen.chatColumn().get_visible());
    EXPECT_FALSE(screen.columnState().flags.chatOpen);
}

// A click in the list ends no drag of its handle: a list left between 236 and 280 wide stays at
// its width, where a release bubbling up from the click once snapped it to 280 (or hid it).
TEST_F(HomeScreenUi, AClickInTheListLeavesItsWidthAsItIs) {
    const fs::path file = freshFile("click-width");
    HomeRig rig(file, 1400, 800, false);
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(screen.desktopLayout());
    screen.updatePaneFlags([](DesktopColumnState& s) {
        s.flags.listHidden = false;
        return false;
    });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.listColumn().get_visible(); }, 5000));
    Gtk::Paned& split = screen.split();
    split.set_position(250);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return split.get_position() == 250; }, 3000));
    gtk_test::pointerTo(GTK_WIDGET(screen.listColumn().gobj()), 120, 400);
    gtk_test::pump(50);
    gtk_test::button(true);
    gtk_test::pump(50);
    gtk_test::button(false);
    gtk_test::pump(300);
    EXPECT_EQ(split.get_position(), 250);
    EXPECT_TRUE(screen.listColumn().get_visible());
    EXPECT_FALSE(screen.columnState().flags.listHidden);
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

// A long folder tree shows a screenful (and the selected folder) at once and the rest of its
// rows right after, so the first frame does not wait for hundreds of rows.
TEST_F(HomeScreenUi, ALongFolderTreeBuildsItsRowsInSteps) {
    HomeRig rig(freshFile("sidebar-steps"), 1280, 720, false);
    FolderSidebar& sidebar = rig.screen().sidebar();
    std::vector<db::River> folders(150);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folders[i].id = static_cast<std::int64_t>(1000 + i);
        folders[i].name = "Folder " + std::to_string(100 + i);  // sorted as made
    }
    sidebar.setFolders(folders, {}, 1120);
    EXPECT_GT(sidebar.pendingRows(), 0u);
    ASSERT_NE(sidebar.rowFor(1120), nullptr);  // the selected one, though far down
    EXPECT_EQ(sidebar.rowFor(1149), nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sidebar.pendingRows() == 0; }, 5000));
    EXPECT_NE(sidebar.rowFor(1149), nullptr);
    // A rebuild while rows are pending starts over from the new tree, with what the 720 px
    // window's tree can show at once, not a fixed batch of 30.
    sidebar.setFolders(folders, {}, std::nullopt);
    EXPECT_NE(sidebar.rowFor(1000), nullptr);
    EXPECT_EQ(sidebar.rowFor(1026), nullptr);
    folders.resize(3);
    sidebar.setFolders(folders, {}, std::nullopt);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return sidebar.pendingRows() == 0; }, 5000));
    EXPECT_EQ(sidebar.pendingRows(), 0u);
    EXPECT_EQ(sidebar.rowFor(1100), nullptr);
    EXPECT_NE(sidebar.rowFor(1002), nullptr);
}

// Before its first layout the sidebar guesses its tree's height from the window's: the first
// frame has every row the tree shows, and not all of a long tree's.
TEST_F(HomeScreenUi, TheSidebarsRowsMadeBeforeItsFirstLayoutFillItsTree) {
    Gtk::Window window;
    window.set_default_size(1280, 720);
    FolderSidebar sidebar(FolderSidebarActions{}, "New note", "Ctrl+O");
    window.add(sidebar);
    sidebar.show();  // in the window, which is not shown yet: nothing is laid out
    std::vector<db::River> folders(150);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folders[i].id = static_cast<std::int64_t>(3000 + i);
        folders[i].name = "Folder " + std::to_string(100 + i);
    }
    sidebar.setFolders(folders, {}, std::nullopt);
    const std::size_t atOnce = folders.size() - sidebar.pendingRows();
    EXPECT_LT(atOnce, 26u);
    window.show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sidebar.pendingRows() == 0; }, 5000));
    gtk_test::pump(100);
    Gtk::Widget* first = sidebar.rowFor(3000);
    ASSERT_NE(first, nullptr);
    Gtk::Widget* tree = first->get_ancestor(GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(first->get_allocated_height(), 1);
    EXPECT_GE(static_cast<int>(atOnce) * first->get_allocated_height(),
              tree->get_allocated_height())
        << atOnce << " rows made at once for a tree " << tree->get_allocated_height() << " px high";
}

// The phone layout hides the sidebar: the list's first frame makes none of its rows but the
// selected one, and the others follow right after.
TEST_F(HomeScreenUi, AHiddenSidebarMakesItsRowsAfterTheFrame) {
    HomeRig rig(freshFile("sidebar-hidden"), 420, 800, false);
    FolderSidebar& sidebar = rig.screen().sidebar();
    ASSERT_FALSE(sidebar.get_visible());
    std::vector<db::River> folders(40);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folders[i].id = static_cast<std::int64_t>(2000 + i);
        folders[i].name = "Folder " + std::to_string(100 + i);
    }
    sidebar.setFolders(folders, {}, 2005);
    EXPECT_NE(sidebar.rowFor(2005), nullptr);
    EXPECT_EQ(sidebar.rowFor(2010), nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sidebar.pendingRows() == 0; }, 5000));
    EXPECT_NE(sidebar.rowFor(2039), nullptr);
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

// In the rail layout the header carries the search button; Ctrl+F opens the search and the
// button's glyph pulses for a moment.
TEST_F(HomeScreenUi, ASearchPulsesTheHeaderSearchIcon) {
    HomeRig rig(freshFile("search-pulse"), 900, 700, false);
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.wideDesktop(); }, 5000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.searchButton().get_visible(); }, 5000));
    ASSERT_TRUE(screen.searchButton().get_visible());
    EXPECT_EQ(screen.searchButton().iconScale(), 1.0);
    // An ink theme's plain glyph in its text colour; the glass glyph without ink tokens.
    auto* glass = gtk_test::findOfType<design::RurorIcon>(screen.searchButton());
    ASSERT_NE(glass, nullptr);
    EXPECT_FALSE(glass->get_visible());
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicLight, false);
    EXPECT_TRUE(glass->get_visible());
    screenshot(rig.window(), "home-search-glass-glyph");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    EXPECT_FALSE(glass->get_visible());
    {
        // The pulse's time moves only when the test moves it, however slowly the search opens.
        design::ManualMotionClock clock;
        gtk_test::pointerTo(GTK_WIDGET(rig.window().gobj()), 600, 300);
        gtk_test::keyChord({XK_Control_L, XK_f});
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.searchesOpened == 1; }, 5000));
        clock.advanceMs(200);
        EXPECT_GT(screen.searchButton().iconScale(), 1.05);
        clock.advanceMs(600);
        EXPECT_EQ(screen.searchButton().iconScale(), 1.0);
    }
    rig.window().resize(1280, 720);  // the sidebar's search field instead
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.wideDesktop(); }, 5000));
    EXPECT_FALSE(screen.searchButton().get_visible());
}

// Ctrl+Shift+T brings a closed tab back only where the tabs show: on a phone-sized window it
// leaves the hidden workspace alone, back on the desktop it reopens the tab.
TEST_F(HomeScreenUi, ReopeningAClosedTabWaitsForTheDesktopLayout) {
    HomeRig rig(freshFile("reopen-tab"), 1280, 720, true);
    EditorWorkspaceView& area = rig.screen().workspace();
    NoteListView& list = rig.screen().list();
    const auto rows = thoughtEntries(list, 1);
    ASSERT_FALSE(rows.empty());
    const std::int64_t id = list.data()->model.entries[rows.front()].thought->id;
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(id); });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 1; }, 3000));
    area.workspace().closeActiveTab();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return area.workspace().state().openThoughtIds().empty(); }, 3000));
    const auto reopened = [&] {
        const auto open = area.workspace().state().openThoughtIds();
        return std::find(open.begin(), open.end(), id) != open.end();
    };

    rig.window().resize(500, 800);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.screen().desktopLayout(); }, 3000));
    gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_t});
    gtk_test::pump(300);  // a reopen must not come
    EXPECT_FALSE(reopened()) << "a tab was reopened where no tab shows";

    rig.window().resize(1280, 720);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.screen().desktopLayout(); }, 3000));
    gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_t});
    EXPECT_TRUE(gtk_test::pumpUntil(reopened, 3000)) << "Ctrl+Shift+T reopened nothing";
}

}  // namespace
}  // namespace kestrova::home
