// The home screen's navigation driven with the real pointer: the narrow desktop's rail, the
// sidebar's optional views, the folder crumbs with their drops, and the database views.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "core/async/completer.h"
#include "design/widgets/marks.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/home_screen/providers/home_recommendations_provider.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/folder_dialog.h"
#include "features/home_screen/widgets/note_row_glyphs.h"
#include "features/home_screen/widgets/note_row_paint.h"
#include "home_ui_support.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/list_display_flags.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::pointAtEntry;
using testing::screenshot;

// The views the Labs switches add, as a settings store would tell them.
struct ViewsSwitch {
    // The answer the host gives when it is asked for the views. A test may set it directly before
    // the rig is built, when there is nobody to tell yet.
    HomeViews views;
    // The screen's callback, empty until the screen starts to watch. Only one is held: a second
    // call to watchAdvancedViews would replace it.
    std::function<void()> changed;
    // Stores the new values before calling back. The callback carries no arguments, so the
    // listener can learn of the change only by asking advancedViews again, and in the other order
    // it would read the old answer.
    void set(bool tasks, bool calendar) {
        views = {tasks, calendar};
        if (changed) {
            changed();
        }
    }
    // Both functions capture this object by its address, so it must outlive the screen that uses
    // them. The tests declare it before the rig, and C++ then destroys it after the rig.
    void install(HomeHost& host) {
        host.advancedViews = [this] { return views; };
        host.watchAdvancedViews = [this](std::function<void()> callback) {
            changed = std::move(callback);
            return ProviderSubscription();
        };
    }
};

// The rail's entries on screen, top to bottom.
std::vector<std::string> railEntries(Gtk::Widget& screen) {
    // The entries are read from where they lie and not from the order of the children, so a
    // wrongly packed rail is noticed. The rail must exist in the screen, as the pointer is used
    // without a check.
    auto* rail = gtk_test::findNamed<Gtk::Box>(screen, "desktop-rail");
    std::vector<std::pair<int, std::string>> shown;
    for (Gtk::Widget* child : rail->get_children()) {
        const std::string name = child->get_name();
        if (child->get_visible() && name.rfind("desktop-rail-", 0) == 0) {
            int x = 0;
            int y = 0;
            child->translate_coordinates(*rail, 0, 0, x, y);
            // The prefix "desktop-rail-" has 13 characters, so "desktop-rail-new-note" is listed
            // as "new-note". The y position goes first in the pair, which makes the sort below run
            // from top to bottom.
            shown.emplace_back(y, name.substr(13));
        }
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> out;
    for (auto& [y, name] : shown) {
        out.push_back(name);
    }
    return out;
}

// Reads the mark from the CSS class that draws it. The entry has to exist, hidden or not, because
// the lookup's result is used directly.
bool railSelected(Gtk::Widget& screen, const std::string& entry) {
    return gtk_test::findNamed(screen, "desktop-rail-" + entry)
        ->get_style_context()
        ->has_class("kv-rail-selected");
}

// Asks the database itself, so the answer does not depend on what the screen has already picked
// up. A NULL parent is not an integer, get_if returns null for it, and the result is nullopt: a
// top-level folder. An unknown id gives no row, and at(0) throws.
std::optional<std::int64_t> parentOf(db::AppDatabase& database, std::int64_t river) {
    const auto rows = runUntilComplete(database.customSelect(
        "SELECT parent_river_id FROM rivers WHERE id = ?", {db::SqlValue(river)}));
    const auto* value = std::get_if<std::int64_t>(&rows.at(0)["parent_river_id"]);
    return value ? std::optional(*value) : std::nullopt;
}

// The same reading for a note: nullopt means it lies in no folder. The drag test compares this
// directly with a folder's optional parent id.
std::optional<std::int64_t> riverOfNote(db::AppDatabase& database, std::int64_t id) {
    const auto rows = runUntilComplete(
        database.customSelect("SELECT river_id FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
    const auto* value = std::get_if<std::int64_t>(&rows.at(0)["river_id"]);
    return value ? std::optional(*value) : std::nullopt;
}

using HomeNavigationUi = HomeUiTest;

TEST_F(HomeNavigationUi, TheRailListsItsEntriesInOrderAndRunsThem) {
    ViewsSwitch views;
    HomeRig rig(freshFile("rail"), 900, 700, true, {},
                [&](HomeHost& host) { views.install(host); });
    HomeScreen& screen = rig.screen();
    // 900 px is in the band between the phone and the wide desktop. Only there does the rail stand
    // in for the sidebar, so both conditions are checked before its entries are read.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return screen.desktopLayout() && !screen.wideDesktop(); }, 5000));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return railEntries(screen) == std::vector<std::string>{"new-note", "new-folder",
                                                                   "home",     "recent-notes",
                                                                   "ai",       "settings"};
        },
        5000));
    // The order comes from allocated positions, so it is checked once more after a full drawing,
    // when late layout work would have moved the entries.
    ASSERT_TRUE(gtk_test::drawNow(screen));
    EXPECT_EQ(railEntries(screen), (std::vector<std::string>{"new-note", "new-folder", "home",
                                                             "recent-notes", "ai", "settings"}));
    // Settings stands alone at the foot of the rail.
    Gtk::Widget* settings = gtk_test::findNamed(screen, "desktop-rail-settings");
    int x = 0;
    int y = 0;
    settings->translate_coordinates(screen, 0, 0, x, y);
    // The lower edge of Settings must lie within the last 80 px of the screen. It is measured from
    // the entry's bottom, so the entry's own height does not matter.
    EXPECT_GT(y + settings->get_allocated_height(), screen.get_allocated_height() - 80);

    views.set(true, true);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return railEntries(screen) ==
                   std::vector<std::string>{"new-note", "new-folder", "home", "recent-notes",
                                            "tasks",    "calendar",   "ai",   "settings"};
        },
        5000));
    EXPECT_EQ(railEntries(screen),
              (std::vector<std::string>{"new-note", "new-folder", "home", "recent-notes", "tasks",
                                        "calendar", "ai", "settings"}));
    gtk_test::clickCentre(GTK_WIDGET(gtk_test::findNamed(screen, "desktop-rail-tasks")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.routes.empty(); }, 3000));
    EXPECT_EQ(rig.routes.back(), "todos");
    screenshot(rig.window(), "home-rail-views");

    // Home is marked while no folder is selected; "New folder" makes a sub-folder of the
    // folder in view.
    EXPECT_TRUE(railSelected(screen, "home"));
    const db::River parent = rig.screen().list().data()->folders->front();
    rig.container().notifier(notes::selectedRiverIdProvider)->select(parent.id);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !railSelected(screen, "home"); }, 3000));
    gtk_test::clickCentre(
        GTK_WIDGET(gtk_test::findNamed(screen, "desktop-rail-new-folder")->gobj()));
    // Declared outside the predicate and set inside it, so the dialog the wait found is the one
    // used afterwards. The wait is needed because the click only reaches the app when the main
    // loop runs.
    FolderDialog* dialog = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            dialog =
                dynamic_cast<FolderDialog*>(gtk_test::visibleToplevelNamed("new-folder-dialog"));
            return dialog != nullptr;
        },
        3000));
    dialog->nameEntry().set_text("Rail child");
    dialog->submit();
    std::optional<std::int64_t> made;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            for (const db::River& r : *rig.screen().list().data()->folders) {
                if (r.name == "Rail child") {
                    made = r.id;
                }
            }
            return made.has_value();
        },
        5000));
    // Checked in the database, since the list of folders would show a child and a top-level folder
    // of this name alike in the loop above.
    EXPECT_EQ(parentOf(rig.database(), *made), parent.id);

    gtk_test::clickCentre(GTK_WIDGET(gtk_test::findNamed(screen, "desktop-rail-home")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig.container().read(notes::selectedRiverIdProvider).has_value(); }, 3000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return railSelected(screen, "home"); }, 3000));

    // The chat entry names what a press does next and is marked while the column is open.
    Gtk::Widget* ai = gtk_test::findNamed(screen, "desktop-rail-ai");
    // The tooltip names the next action, so it has to change with the state: "AI chat" while the
    // column is closed, "Hide AI chat" once it is open.
    EXPECT_EQ(ai->get_tooltip_text(), "AI chat");
    gtk_test::clickCentre(GTK_WIDGET(ai->gobj()));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return ai->get_tooltip_text() == "Hide AI chat"; }, 3000));
    EXPECT_TRUE(railSelected(screen, "ai"));
}

// The sidebar's "New folder" makes a top-level folder: with a folder open, its dialog says the
// new one will not go in there.
TEST_F(HomeNavigationUi, TheSidebarsNewFolderSaysItGoesToTheTopLevel) {
    HomeRig rig(freshFile("sidebar-new-folder"), 1280, 720, true);
    Gtk::Widget& screen = rig.screen();
    const db::River open = rig.screen().list().data()->folders->front();
    rig.container().notifier(notes::selectedRiverIdProvider)->select(open.id);
    // Gives null when no such dialog is visible, so the same helper serves to wait for the dialog
    // to come and for it to go.
    const auto dialogShown = [] {
        return dynamic_cast<FolderDialog*>(gtk_test::visibleToplevelNamed("new-folder-dialog"));
    };
    FolderDialog* dialog = nullptr;
    gtk_test::clickCentre(
        GTK_WIDGET(gtk_test::findNamed(screen, "desktop-sidebar-new-folder")->gobj()));
    // The assignment inside the predicate is intended: it stores the dialog and tests it in one
    // step. The pointer is set anew for the second dialog further down.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return (dialog = dialogShown()) != nullptr; }, 3000));
    EXPECT_EQ(dialog->placementText(), "At the top level, not inside " + open.name);
    screenshot(*dialog, "new-folder-top-level");
    dialog->hide();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return dialogShown() == nullptr; }, 3000));

    // From Home it has nothing to point out.
    rig.container().notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
    // Lets the change back to Home reach the sidebar before the button is pressed, as the dialog's
    // text depends on the folder open at that moment.
    gtk_test::pump(100);
    gtk_test::clickCentre(
        GTK_WIDGET(gtk_test::findNamed(screen, "desktop-sidebar-new-folder")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return (dialog = dialogShown()) != nullptr; }, 3000));
    EXPECT_EQ(dialog->placementText(), "");
    dialog->hide();
    gtk_test::pumpUntil([&] { return dialogShown() == nullptr; }, 3000);
}

TEST_F(HomeNavigationUi, TheSidebarShowsTasksAndCalendarWhileTheirSwitchesAreOn) {
    ViewsSwitch views;
    HomeRig rig(freshFile("sidebar-views"), 1280, 720, false, {},
                [&](HomeHost& host) { views.install(host); });
    FolderSidebar& sidebar = rig.screen().sidebar();
    // Both entries are found although they are hidden: they are built with the sidebar, and the
    // switches only change their visibility. That is why the pointers can be kept across the
    // change.
    Gtk::Widget* tasks = gtk_test::findNamed(sidebar, "desktop-sidebar-tasks");
    Gtk::Widget* calendar = gtk_test::findNamed(sidebar, "desktop-sidebar-calendar");
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(calendar, nullptr);
    EXPECT_FALSE(tasks->get_visible());
    EXPECT_FALSE(calendar->get_visible());
    views.set(false, true);
    // Mapped is asked for instead of visible, because the steps below need the entry on screen:
    // its position is compared with the chat's and the pointer is sent to it.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return calendar->get_mapped(); }, 5000));
    EXPECT_FALSE(tasks->get_visible());
    ASSERT_TRUE(calendar->get_mapped());
    // Between the star map's place and the chat.
    int calendarY = 0;
    int aiY = 0;
    int x = 0;
    calendar->translate_coordinates(sidebar, 0, 0, x, calendarY);
    sidebar.aiChatEntry().translate_coordinates(sidebar, 0, 0, x, aiY);
    EXPECT_LT(calendarY, aiY);
    gtk_test::clickCentre(GTK_WIDGET(calendar->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.routes.empty(); }, 3000));
    EXPECT_EQ(rig.routes.back(), "calendar");
}

// A list that fits its column until the window is made lower shows its scrollbar as the window
// shrinks, while the rows are being placed: the scrollbar takes its own narrow strip, and a press
// on a row is the row's (the scrollbar once lay over the rows, unboundedly wide, and took it).
TEST_F(HomeNavigationUi, TheScrollbarAResizeBringsLeavesTheRowsTheirPresses) {
    const fs::path file = freshFile("scrollbar-resize");
    {
        // The file is filled and closed in this scope before the rig opens it. The count of notes
        // matters: they must fit at 720 px and overflow at 400 px, or no scrollbar would come and
        // go.
        db::AppDatabase database(file.string());
        db::installSchemaCreation(database);
        fixtures::fillHomeFixture(database, {6, 0});
        runUntilComplete(database.close());
    }
    HomeRig rig(file, 1280, 720, false);
    NoteListView& list = rig.screen().list();
    Gtk::Widget* bar = nullptr;
    for (Gtk::Widget* child : list.get_children()) {
        // The scrollbar is a direct child of the list view and is found by its type. It exists
        // while hidden, so the handler below can be connected before it is first shown.
        if (dynamic_cast<Gtk::Scrollbar*>(child) != nullptr) {
            bar = child;
        }
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.listFilled(); }, 5000));
    gtk_test::pump(200);
    ASSERT_FALSE(bar->get_visible()) << "six notes should fit a 720 px window";
    // Shown while the list's box was placing its children, the scrollbar was placed with a size
    // the box never measured for it (what lay on the stack), and a later pass did not always
    // put it right: every place it is given must be its strip.
    const Gtk::Allocation column = list.get_allocation();
    int misplaced = 0;
    bar->signal_size_allocate().connect([&](Gtk::Allocation& a) {
        // A place is right when its width is more than 0 and less than the column's and it lies
        // between the column's left and right edges. Heights are left out, because the column was
        // measured before the window changed its height and only its x and width still hold.
        const bool inStrip = a.get_width() > 0 && a.get_width() < column.get_width() &&
                             a.get_x() >= column.get_x() &&
                             a.get_x() + a.get_width() <= column.get_x() + column.get_width();
        misplaced += inStrip ? 0 : 1;
    });
    // Lowered and raised again a few times: each lowering shows the scrollbar.
    for (int round = 0; round < 3; ++round) {
        rig.window().resize(1280, 400);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return bar->get_mapped() && rig.window().get_allocated_height() <= 400; }, 5000));
        // The last round leaves the window low, so the scrollbar is still up when the press on a
        // row is examined below.
        if (round < 2) {
            rig.window().resize(1280, 720);
            ASSERT_TRUE(gtk_test::pumpUntil([&] { return !bar->get_visible(); }, 5000));
        }
    }
    gtk_test::pump(200);
    EXPECT_EQ(misplaced, 0);

    int row = -1;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size() && row < 0; ++i) {
        if (entries[i].kind == NoteListEntryKind::thought) {
            row = static_cast<int>(i);
        }
    }
    ASSERT_GE(row, 0);
    pointAtEntry(list, row);
    gtk_test::pump(100);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // Asks the windowing system which window lies under the pointer. GTK stores the owning widget
    // as a GdkWindow's user data, so comparing that with the canvas shows who would get a press
    // here.
    GdkWindow* under =
        gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), nullptr, nullptr);
    gpointer owner = nullptr;
    if (under != nullptr) {
        gdk_window_get_user_data(under, &owner);
    }
    EXPECT_EQ(owner, static_cast<gpointer>(list.canvas().gobj()));
}

TEST_F(HomeNavigationUi, CrumbsWrapCapTheirWidthAndTakeOnlyTheDropsTheyMayTake) {
    HomeRig rig(freshFile("crumb-drops"), 1280, 720, true);
    // A nested folder with notes of its own, its parent on the top level.
    std::optional<db::River> nested;
    for (const db::River& r : *rig.screen().list().data()->folders) {
        // The folder wanted has a parent that is itself at the top level, which gives a path of
        // three chips: Home, the parent and the folder. It also needs a note that is not archived,
        // to be dragged later.
        if (r.parentRiverId && !nested) {
            const auto rows = runUntilComplete(rig.database().customSelect(
                "SELECT COUNT(*) AS n FROM thoughts WHERE river_id = ? AND archived_at IS NULL",
                {db::SqlValue(r.id)}));
            if (std::get<std::int64_t>(rows.at(0)["n"]) > 0 &&
                !parentOf(rig.database(), *r.parentRiverId)) {
                nested = r;
            }
        }
    }
    ASSERT_TRUE(nested.has_value());
    // A long name is cut to the chip's 220 px, not to a count of characters.
    const std::string longName(80, 'w');
    // The update names the rivers table as changed. The SQL is written by hand, so without that
    // hint the streams would have no reason to query the folders again and the chip would keep its
    // old name.
    runUntilComplete(rig.database().customUpdate("UPDATE rivers SET name = ? WHERE id = ?",
                                                 {db::SqlValue(longName), db::SqlValue(nested->id)},
                                                 {{"rivers"}}));
    rig.container().notifier(notes::selectedRiverIdProvider)->select(nested->id);
    CrumbBar& crumbs = rig.screen().crumbs();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            CrumbChip* chip = crumbs.chipFor(nested->id);
            return chip != nullptr && chip->get_mapped() && rig.listFilled();
        },
        5000));
    gtk_test::pump(200);
    CrumbChip* current = crumbs.chipFor(nested->id);
    CrumbChip* parentChip = crumbs.chipFor(nested->parentRiverId);
    CrumbChip* home = crumbs.chipFor(std::nullopt);
    ASSERT_NE(parentChip, nullptr);
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(current->current());
    // The long name must reach the limit exactly, while Home stays below it. The second check
    // shows that the width is a cap and not a fixed size.
    EXPECT_EQ(current->get_allocated_width(), CrumbBar::kMaxChipWidth);
    EXPECT_LT(home->get_allocated_width(), CrumbBar::kMaxChipWidth);
    screenshot(rig.window(), "home-crumbs-long");

    // A right click on a folder chip opens its details.
    gtk_test::pointerTo(GTK_WIDGET(parentChip->gobj()), 20, parentChip->get_allocated_height() / 2);
    gtk_test::button(true, 3);
    gtk_test::button(false, 3);
    Gtk::Window* details = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            details = gtk_test::visibleToplevelNamed("folder-details-dialog");
            return details != nullptr;
        },
        3000));
    details->hide();
    gtk_test::pump(100);
    // So does holding the pointer on the current chip; letting go then does not tap it again.
    current = crumbs.chipFor(nested->id);
    gtk_test::pointerTo(GTK_WIDGET(current->gobj()), 20, current->get_allocated_height() / 2);
    gtk_test::button(true);
    // The button is still down while this waits, so the dialog must open from the hold itself and
    // not from the release that follows.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            details = gtk_test::visibleToplevelNamed("folder-details-dialog");
            return details != nullptr;
        },
        3000));
    gtk_test::button(false);
    gtk_test::pump(200);
    // The release after a long press must not count as a tap. The selection is unchanged, so the
    // folder is still open for the drag that follows.
    EXPECT_EQ(rig.container().read(notes::selectedRiverIdProvider), nested->id);
    details->hide();
    // Gone from the screen before the list is pressed: a press over its window would be its own.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !details->get_mapped(); }, 3000));
    // Waits until the X server has handled the requests sent so far, including the hiding of the
    // dialog. A press sent before that could still land on the dialog's window.
    gdk_display_sync(gdk_display_get_default());
    gtk_test::pump(100);

    // A note of this folder dragged over its own chip is refused, over the parent's it moves.
    NoteListView& list = rig.screen().list();
    int row = -1;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == NoteListEntryKind::thought &&
            entries[i].thought->riverId == nested->id) {
            row = static_cast<int>(i);
            break;
        }
    }
    ASSERT_GE(row, 0);
    // The id is taken before the drag, because a move changes the list and the row number would
    // then name another entry.
    const std::int64_t noteId = entries[static_cast<std::size_t>(row)].thought->id;
    pointAtEntry(list, row);
    gtk_test::button(true);
    const Gdk::Rectangle r = list.rowRect(row);
    // Six small moves carry the pointer from 66 to 96 px along the row and from 4 to 24 px above
    // its middle. A single jump would give GTK no path from which to recognise a drag.
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 6,
                            r.get_y() + r.get_height() / 2 - step * 4);
    }
    // The drag has begun before the chips are reached.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.dragNoteId().has_value(); }, 5000))
        << "the note's drag never began";
    current = crumbs.chipFor(nested->id);
    // Two positions 4 px apart put a movement inside the chip as well as the arrival on it, as a
    // hand would.
    gtk_test::pointerTo(GTK_WIDGET(current->gobj()), 30, current->get_allocated_height() / 2);
    gtk_test::pointerTo(GTK_WIDGET(current->gobj()), 34, current->get_allocated_height() / 2);
    // A refusal shows itself by nothing happening, so there is no event to wait for. The fixed 400
    // ms give a wrong highlight time to appear before the check.
    gtk_test::pump(400);
    EXPECT_FALSE(current->highlighted());
    parentChip = crumbs.chipFor(nested->parentRiverId);
    gtk_test::pointerTo(GTK_WIDGET(parentChip->gobj()), 20, parentChip->get_allocated_height() / 2);
    gtk_test::pointerTo(GTK_WIDGET(parentChip->gobj()), 24, parentChip->get_allocated_height() / 2);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return parentChip->highlighted(); }, 5000));
    gtk_test::pump(150);
    gtk_test::button(false);
    // The new place is read from the database and compared as an optional: the note's folder must
    // now be the nested folder's parent.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return riverOfNote(rig.database(), noteId) == nested->parentRiverId; }, 5000));
}

TEST_F(HomeNavigationUi, ARecoveryShowsItsStepsAndItsFailureWithDetailsToCopy) {
    bool copied = false;
    int again = 0;
    // Only the two callbacks this test looks at are given. The other actions are left empty, and
    // their buttons are not pressed here.
    DatabaseLoadingView view(RecoveryActions{.recover = {},
                                             .retry = {},
                                             .dataSettings = {},
                                             .replaceWithCloud = {},
                                             .recoverAgain = [&] { ++again; },
                                             .detailsCopied = [&] { copied = true; }},
                             true);
    Gtk::Window window;
    window.set_default_size(600, 600);
    window.move(0, 0);
    window.add(view);
    window.show_all();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return view.page() == "loader"; }, 5000));
    EXPECT_EQ(view.page(), "loader");

    RecoveryView running;
    running.phase = RecoveryView::Phase::running;
    // The index counts from 0 and the line shown counts from 1, so index 1 reads "Step 2 of 4".
    // With no message set, the view falls back to "Recovering…".
    running.stepIndex = 1;
    view.setRecovery(running);
    EXPECT_EQ(view.page(), "progress");
    EXPECT_EQ(view.stepLine(), "Step 2 of 4");
    EXPECT_EQ(view.progressMessage(), "Recovering…");
    running.stepIndex.reset();  // the re-sync has no numbered step
    running.message = "Re-syncing from the cloud";
    view.setRecovery(running);
    EXPECT_EQ(view.stepLine(), "");
    EXPECT_EQ(view.progressMessage(), "Re-syncing from the cloud");

    RecoveryView failed;
    failed.phase = RecoveryView::Phase::failed;
    // The failure carries no error text, and the view must still have something to show and to
    // copy. The same fallback line is later expected on the clipboard.
    view.setRecovery(failed);
    EXPECT_EQ(view.page(), "failed");
    EXPECT_EQ(view.failureDetails(), "No additional details.");
    view.setSlow(true);  // the loading going slow does not hide a failure
    EXPECT_EQ(view.page(), "failed");
    gtk_test::pump(200);
    // The pump before this click gives the page just switched to time to be laid out, since the
    // pointer is aimed at the button's allocated centre.
    gtk_test::clickCentre(GTK_WIDGET(view.copyDetailsButton().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return copied; }, 3000));
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "No additional details.");
    gtk_test::clickCentre(GTK_WIDGET(view.tryAgainButton().gobj()));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return again == 1; }, 3000));
    window.remove();
}

// The steps of the app's one recovery state, while the notes are still loading: a recovery
// started elsewhere shows here, and one started here reports each step of the wipe, then the
// re-sync without a step line, then gives the loader back.
TEST_F(HomeNavigationUi, TheLoadingViewFollowsTheAppsRecoveryStepByStep) {
    using cloud_sync::DbRecoveryPhase;
    // Lets the test stop the fake recovery between its steps. The first three completers hold back
    // the wipe and the last one the re-sync; completing one lets the coroutine run on to its next
    // stop.
    struct Gates {
        ProviderContainer* container = nullptr;
        std::vector<Completer<>> steps = std::vector<Completer<>>(4);
        int wipes = 0;
    } gates;
    HomeRig rig(
        freshFile("recovery-steps"), 1000, 700, false, {},
        [&](HomeHost& host) {
            host.cloudSyncAllowed = [] { return true; };
            // Stands in for the wipe and moves the shared recovery state as it goes. It suspends
            // after setting a phase, so the view can be read in that phase. The reset at the start
            // clears the failure left by the recovery shown before it.
            host.wipeDatabase = [&gates]() -> Task<void> {
                ++gates.wipes;
                auto recovery = gates.container->notifier(cloud_sync::dbRecoveryStateProvider);
                recovery->reset();
                recovery->setPhase(DbRecoveryPhase::closing);
                co_await gates.steps[0].future();
                recovery->setPhase(DbRecoveryPhase::deletingStorage,
                                   "Removing the local database file");
                co_await gates.steps[1].future();
                recovery->setPhase(DbRecoveryPhase::reopening);
                co_await gates.steps[2].future();
                // The wipe reports success here, but the view must not go back to the loader yet:
                // the re-sync still has to run, and the test checks that it is shown as progress.
                recovery->succeed("Local data cleared");
            };
            host.resyncAfterWipe = [&gates]() -> Task<bool> {
                co_await gates.steps[3].future();
                co_return true;
            };
        },
        {notes::activeThoughtsProvider.overrideWithValue(
            AsyncValue<notes::ListedThoughts>::loading())},
        false);
    // The host's functions were built before the container existed, so the pointer is filled in
    // now. This must come before the press that starts the wipe, which dereferences it.
    gates.container = &rig.container();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.screen().loadingView() != nullptr; }, 5000));
    DatabaseLoadingView& view = *rig.screen().loadingView();
    EXPECT_EQ(rig.screen().mainState(), "loading");
    EXPECT_EQ(view.page(), "loader");

    // The slow view's note says what sync can bring back, by whether anyone is signed in.
    EXPECT_EQ(view.slowNote(), "Recovery clears local data. Sign in to sync cloud data afterward.");
    // Signing in changes only the promise made in the note: the first text asks the user to sign
    // in, the second says that a sync can bring the cloud data back.
    rig.container().notifier(homeSignedInUserIdProvider)->set("user-1");
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return view.slowNote() ==
                   "Recovery clears local data. Cloud data can be restored by syncing.";
        },
        3000));

    // Started on the data management screen: its steps and its failure show here.
    auto recovery = rig.container().notifier(cloud_sync::dbRecoveryStateProvider);
    // Set directly on the provider, with no button pressed on this screen. The view must show its
    // own wording for the phase, "Deleting local storage", and not the detail text passed along
    // here.
    recovery->setPhase(DbRecoveryPhase::deletingStorage, "Removing the local database file");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.page() == "progress"; }, 3000));
    EXPECT_EQ(view.stepLine(), "Step 2 of 4");
    EXPECT_EQ(view.progressMessage(), "Deleting local storage");
    recovery->fail("database is locked");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.page() == "failed"; }, 3000));
    EXPECT_EQ(view.failureDetails(), "database is locked");

    // "Try recovery again", pressed: each step of the wipe as it comes.
    gtk_test::pump(200);
    gtk_test::clickCentre(GTK_WIDGET(view.tryAgainButton().gobj()));
    // The wipe is now waiting at its first gate with the phase "closing", which is step 1. It
    // cannot run ahead, so the texts below can be read without a race.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.stepLine() == "Step 1 of 4"; }, 3000));
    EXPECT_EQ(view.page(), "progress");
    EXPECT_EQ(view.progressMessage(), "Closing the database");
    gates.steps[0].complete();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.stepLine() == "Step 2 of 4"; }, 3000));
    gates.steps[1].complete();
    // The line goes from 2 to 4, because the phase for reopening is the fourth step and this wipe
    // sets no phase that would show the third.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.stepLine() == "Step 4 of 4"; }, 3000));
    EXPECT_EQ(view.progressMessage(), "Reopening a fresh database");
    gates.steps[2].complete();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return view.progressMessage() == "Re-syncing from the cloud"; }, 3000));
    EXPECT_EQ(view.stepLine(), "");
    EXPECT_EQ(view.page(), "progress");
    gates.steps[3].complete();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.snackbars.empty(); }, 3000));
    EXPECT_EQ(rig.snackbars.back().message, "Local database cleared and re-synced from cloud.");
    EXPECT_FALSE(rig.snackbars.back().isError);
    EXPECT_EQ(recovery->state().phase, DbRecoveryPhase::success);
    // The detail has been replaced: the wipe had left "Local data cleared", and the finished
    // re-sync puts its own text there.
    EXPECT_EQ(recovery->state().detail, "Re-synced from the cloud.");
    EXPECT_EQ(view.page(), "loader");  // success belongs to the progress dialog
    // A single press must start a single wipe. The recovery that was set by hand earlier must not
    // have started one either.
    EXPECT_EQ(gates.wipes, 1);
}

TEST_F(HomeNavigationUi, AnUnreadableDatabaseOffersTheCloudCopyOnlyWithSync) {
    const fs::path corrupt = freshFile("corrupt-cloud");
    {
        std::ofstream out(corrupt, std::ios::binary);
        // An SQLite file begins with a fixed header text. 8192 bytes of "x" do not match it, so
        // SQLite refuses the file as not a database and the home ends in its error view.
        out << std::string(8192, 'x');
    }
    {
        // The first rig has its own scope, so the file is closed again before the second rig opens
        // it with sync allowed.
        HomeRig offline(corrupt, 1280, 720, false, {},
                        [](HomeHost& host) { host.cloudSyncAllowed = [] { return false; }; });
        ASSERT_EQ(offline.screen().mainState(), "error");
        NotesLoadErrorView& view = *offline.screen().errorView();
        EXPECT_FALSE(view.replaceButton().get_visible());
        EXPECT_TRUE(view.dataButton().get_mapped());  // the way on without a cloud copy
    }
    int recoveries = 0;
    HomeRig rig(corrupt, 1280, 720, false, {}, [&](HomeHost& host) {
        host.cloudSyncAllowed = [] { return true; };
        // The co_return makes this lambda a coroutine even though it throws. The exception
        // therefore travels inside the returned task and comes out where the screen awaits it, as
        // a real failed wipe would.
        host.wipeDatabase = [&]() -> Task<void> {
            ++recoveries;
            if (recoveries > 0) {
                throw std::runtime_error("disk full");
            }
            co_return;
        };
    });
    ASSERT_EQ(rig.screen().mainState(), "error");
    NotesLoadErrorView& view = *rig.screen().errorView();
    ASSERT_TRUE(view.replaceButton().get_mapped());
    EXPECT_FALSE(view.dataButton().get_visible());
    // The confirmation answers with "Delete and download again".
    std::string asked;
    // The dialog does not exist yet when this is set up, so a timer looks for it every 50 ms and
    // accepts it. Returning true keeps the timer going, and it has to be disconnected once the
    // result is in.
    auto answer = Glib::signal_timeout().connect(
        [&] {
            if (auto* d = gtk_test::visibleToplevelNamed<Gtk::Dialog>("database-replace-confirm")) {
                asked = d->get_title();
                d->response(Gtk::RESPONSE_ACCEPT);
            }
            return true;
        },
        50);
    gtk_test::clickCentre(GTK_WIDGET(view.replaceButton().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.snackbars.empty(); }, 5000));
    answer.disconnect();
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(rig.snackbars.back().message, "Recovery didn't finish. Please try again.");
    EXPECT_TRUE(rig.snackbars.back().isError);
    // The failure is the app's recovery state, its text first and then where it happened.
    const cloud_sync::DbRecoveryState failed =
        rig.container().read(cloud_sync::dbRecoveryStateProvider);
    EXPECT_EQ(failed.phase, cloud_sync::DbRecoveryPhase::failed);
    EXPECT_EQ(failed.message, "Recovery failed");
    ASSERT_TRUE(failed.error.has_value());
    // rfind with position 0 tests for a prefix: it returns 0 only if the text starts with the
    // message and a blank line. What follows, the place of the failure, is not fixed here.
    EXPECT_EQ(failed.error->rfind("disk full\n\n", 0), 0u) << *failed.error;
}

TEST_F(HomeNavigationUi, ThePhoneFoldersPageListsTheTreeRecentNotesAndDestinations) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    ViewsSwitch views;
    // Set directly and before the rig exists, so the page is built with Tasks on and Calendar off.
    // There is no listener yet that would need telling.
    views.views = {true, false};
    HomeRig rig(freshFile("phone-page"), 600, 900, true, {},
                [&](HomeHost& host) { views.install(host); });
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.desktopLayout(); }, 5000));
    gtk_test::pump(200);
    PhoneFoldersPage& page = screen.phoneFolders();
    EXPECT_FALSE(page.get_visible());
    gtk_test::clickCentre(
        GTK_WIDGET(gtk_test::findNamed(screen, "home-header-folders-button")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.get_mapped(); }, 3000));
    // The row without a folder id is Home. The page can be on screen before its tree is filled, so
    // the row is waited for separately.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.rowFor(std::nullopt) != nullptr; }, 5000));
    EXPECT_NE(page.destination("Tasks"), nullptr);
    EXPECT_EQ(page.destination("Calendar"), nullptr);
    ASSERT_NE(page.destination("Settings"), nullptr);
    ASSERT_NE(page.rowFor(std::nullopt), nullptr);  // Home first
    // Notes opened before, or the quiet line in their place.
    EXPECT_TRUE(!page.recentIds().empty() ||
                page.recentLine() == "Notes you open will show up here.");
    screenshot(rig.window(), "home-phone-folders");

    // A folder with sub-folders opens a level; its button says what it does next.
    std::optional<db::River> parent;
    for (const db::River& r : *screen.list().data()->folders) {
        // Only a folder with sub-folders has an expand button, so a button that exists marks a
        // usable parent. The check that it has no parent itself keeps to the rows shown before
        // anything is opened.
        if (!r.parentRiverId && !parent && page.expandButtonFor(r.id) != nullptr) {
            parent = r;
        }
    }
    ASSERT_TRUE(parent.has_value());
    Gtk::Button* expand = page.expandButtonFor(parent->id);
    EXPECT_EQ(expand->get_tooltip_text(), "Show folders in " + parent->name);
    std::optional<std::int64_t> child;
    for (const db::River& r : *screen.list().data()->folders) {
        if (r.parentRiverId == parent->id) {
            child = r.id;
        }
    }
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(page.rowFor(*child), nullptr);
    gtk_test::clickCentre(GTK_WIDGET(expand->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.rowFor(*child) != nullptr; }, 3000));
    // The button is looked up again after the click, as opening a level may rebuild the rows. Its
    // text now names the opposite action.
    EXPECT_EQ(page.expandButtonFor(parent->id)->get_tooltip_text(),
              "Hide folders in " + parent->name);

    // Choosing the sub-folder selects it and leaves the page.
    gtk_test::pump(100);
    gtk_test::clickCentre(GTK_WIDGET(page.rowFor(*child)->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.container().read(notes::selectedRiverIdProvider) == child; }, 3000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !page.get_visible(); }, 3000));

    // Opened again, the way to the selection is open and a destination leaves home.
    gtk_test::clickCentre(
        GTK_WIDGET(gtk_test::findNamed(screen, "home-header-folders-button")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.get_mapped(); }, 3000));
    // The child was selected when the page closed. When it opens again its row must be there
    // without a press on the expand button, so the page has to open the folders leading to the
    // selection.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return page.rowFor(*child) != nullptr; }, 5000));
    EXPECT_NE(page.rowFor(*child), nullptr);
    gtk_test::clickCentre(GTK_WIDGET(page.destination("Tasks")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.routes.empty(); }, 3000));
    EXPECT_EQ(rig.routes.back(), "todos");
}

// The page's rows are the shared folder row: a folder's note count at its end, the sensitive dot
// after a sensitive folder's name while sensitive items are shown, and the arrival cue when notes
// have just moved into a folder while the page is up.
TEST_F(HomeNavigationUi, ThePhoneFolderRowsCarryCountsTheSensitiveDotAndTheArrivalCue) {
    HomeRig rig(freshFile("phone-rows"), 600, 900, true, {}, {},
                {sensitive::sensitiveAccessProvider.overrideWithValue(
                    sensitive::SensitiveAccess::shown())});
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.desktopLayout(); }, 5000));
    gtk_test::pump(200);
    PhoneFoldersPage& page = screen.phoneFolders();
    gtk_test::clickCentre(
        GTK_WIDGET(gtk_test::findNamed(screen, "home-header-folders-button")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page.get_mapped(); }, 3000));
    std::vector<db::River> topLevel;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The predicate may run several times, so the vector is emptied first; otherwise a
            // folder found in two passes would be counted twice and satisfy the size check alone.
            topLevel.clear();
            for (const db::River& r : *screen.list().data()->folders) {
                if (!r.parentRiverId && page.riverRowFor(r.id) != nullptr) {
                    topLevel.push_back(r);
                }
            }
            return topLevel.size() >= 2;
        },
        5000));
    // References into the vector filled above. They stay valid because nothing is added to it or
    // cleared from it after the wait.
    const db::River& marked = topLevel[0];
    const db::River& other = topLevel[1];
    RiverListRow* home = page.riverRowFor(std::nullopt);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->spec().icon, RiverListRowSpec::Icon::home);
    EXPECT_EQ(home->countText(), "");  // Home counts nothing
    // Counts arrive from their own query.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The row is asked for in every pass, because the tree may be rebuilt while the counts
            // come in. Home is left out of this wait, as its count text is empty by design.
            RiverListRow* row = page.riverRowFor(other.id);
            return row != nullptr && !row->countText().empty();
        },
        5000));

    EXPECT_FALSE(page.riverRowFor(marked.id)->sensitiveDotVisible());
    auto rivers = rig.container().read(notes::riversRepositoryProvider);
    // The sensitive mark is the last of the details. Name, colour and pin are passed along with
    // it, since the call takes them all; a folder without a stored colour is given 0.
    runUntilComplete(rivers->updateRiverDetails(
        marked.id, {marked.name, static_cast<std::uint32_t>(marked.colorValue.value_or(0)),
                    marked.pinnedAt.has_value(), true}));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            RiverListRow* row = page.riverRowFor(marked.id);
            return row != nullptr && row->sensitiveDotVisible();
        },
        5000));
    EXPECT_FALSE(page.riverRowFor(other.id)->sensitiveDotVisible());

    // Notes moved into the other folder: its name settles in, and its icon plays the cue where
    // the theme draws the arrival icon.
    gtk_test::pump(300);  // the counts and the scope have settled: the tree stays as it is
    // Animations on (the test display may ask for none): the title settles as well.
    auto settings = Gtk::Settings::get_default();
    const bool animations = settings->property_gtk_enable_animations();
    // Without animations the title would have no settling phase to observe. The old setting is put
    // back at the end, as it is shared with the other tests in the process.
    settings->property_gtk_enable_animations() = true;
    rig.container().notifier(notes::folderArrivalProvider)->announce(other.id);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            RiverListRow* row = page.riverRowFor(other.id);
            return row != nullptr && row->settlingTitle();
        },
        3000));
    // The icon exists only where the theme draws one, so a null pointer is allowed here. The
    // settling title, checked above, is required in either case.
    if (FolderArrivalIcon* icon = page.riverRowFor(other.id)->arrivalIcon()) {
        EXPECT_TRUE(icon->playing());
    }
    EXPECT_FALSE(page.riverRowFor(marked.id)->settlingTitle());
    // The note that arrived raises the count in place: the row (and its settle) stays.
    RiverListRow* arrived = page.riverRowFor(other.id);
    const std::string before = arrived->countText();
    std::optional<std::int64_t> outside;
    for (const NoteListEntry& e : screen.list().data()->model.entries) {
        // Takes the first listed note that is not in the target folder already. Moving one that is
        // would leave the count as it was, and the wait for a change would fail.
        if (e.kind == NoteListEntryKind::thought && e.thought->riverId != other.id && !outside) {
            outside = e.thought->id;
        }
    }
    ASSERT_TRUE(outside.has_value());
    runUntilComplete(
        rig.container().read(notes::thoughtsRepositoryProvider)->moveThought(*outside, other.id));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return arrived->countText() != before; }, 3000));
    // Exactly one note was moved, so a row that read "3" must now read "4". The text has to be a
    // plain number for stoi to parse it.
    EXPECT_EQ(arrived->countText(), std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(page.riverRowFor(other.id), arrived);
    settings->property_gtk_enable_animations() = animations;
}

TEST(RiverListRowColors, ALightIconOnALightPageAndADarkOneOnADarkPageLeanTowardsTheText) {
    const design::Argb nearWhite = 0xFFF4F4F0;
    const design::Argb nearBlack = 0xFF101014;
    const design::Argb grey = 0xFF9E9E9E;  // stands out on either page
    // Only two pairs are adjusted: a near-white icon with the page light, and a near-black one
    // with the page dark. They move 42 % of the way to the text colour. In the other pairings, and
    // for the grey, the colour must come back unchanged.
    EXPECT_EQ(riverRowIconColor(nearWhite, 0xFF202020, false),
              design::lerpColor(nearWhite, 0xFF202020, 0.42));
    EXPECT_EQ(riverRowIconColor(nearWhite, 0xFFF0F0F0, true), nearWhite);
    EXPECT_EQ(riverRowIconColor(nearBlack, 0xFFF0F0F0, true),
              design::lerpColor(nearBlack, 0xFFF0F0F0, 0.42));
    EXPECT_EQ(riverRowIconColor(nearBlack, 0xFF202020, false), nearBlack);
    EXPECT_EQ(riverRowIconColor(grey, 0xFF202020, false), grey);
    EXPECT_EQ(riverRowIconColor(grey, 0xFFF0F0F0, true), grey);
}

TEST_F(HomeNavigationUi, OpenBesideHidesTheListWhenThatMakesRoomElseSaysHowManyFit) {
    HomeRig rig(freshFile("open-beside"), 1920, 900, true);
    HomeScreen& screen = rig.screen();
    NoteListView& list = screen.list();
    EditorWorkspaceView& area = screen.workspace();
    // Holds indexes into the model's entries, not ids, since entries that are not notes lie
    // between them. They are good only as long as the list keeps its order.
    std::vector<int> rows;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size() && rows.size() < 8; ++i) {
        if (entries[i].kind == NoteListEntryKind::thought) {
            rows.push_back(static_cast<int>(i));
        }
    }
    ASSERT_EQ(rows.size(), 8u);
    const auto idOf = [&](int row) { return list.data()->model.entries[row].thought->id; };
    // Panes up to what fits beside the list.
    const int limit = area.paneLimit();
    ASSERT_GE(limit, 2);
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(idOf(rows[0])); });
    for (int i = 1; i < limit; ++i) {
        area.workspace().apply([&](const EditorWorkspace& w) {
            // openBeside() gives no workspace when it has no room. value_or(w) then keeps the
            // current one, and the pane count below would show that a pane is missing.
            return w.openBeside(idOf(rows[static_cast<std::size_t>(i)]), limit).value_or(w);
        });
    }
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == limit; }, 5000));
    ASSERT_EQ(area.paneCount(), limit);
    // "Open beside" on the next row, with the real pointer on its quick action.
    const auto clickOpenBeside = [&](int row) {
        pointAtEntry(list, row);
        gtk_test::pump(150);
        const NoteListEntry& e = list.data()->model.entries[static_cast<std::size_t>(row)];
        NoteRowFlags flags;
        flags.hovered = true;
        flags.showOpenBeside = true;
        const NoteRowGeometry g = noteRowGeometry(e, list.canvas().get_allocated_width(), flags);
        const Gdk::Rectangle r = list.rowRect(row);
        for (const auto& [part, rect] : g.quickActions) {
            if (part == NoteRowPart::openBeside) {
                gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()),
                                    r.get_x() + static_cast<int>(rect.x + rect.w / 2),
                                    r.get_y() + static_cast<int>(rect.y + rect.h / 2));
                gtk_test::pump(50);
                gtk_test::button(true);
                gtk_test::button(false);
                return true;
            }
        }
        return false;
    };
    // rows[0] up to rows[limit - 1] are open already, so rows[limit] is the first note not yet in
    // a pane. With a limit of 3, for instance, that is the fourth note, and it makes a fourth
    // pane.
    ASSERT_TRUE(clickOpenBeside(rows[static_cast<std::size_t>(limit)]));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == limit + 1; }, 3000));
    EXPECT_FALSE(screen.thoughtListShown());  // it stepped aside for the pane
    // Back to one pane: the list comes back.
    area.workspace().apply([](const EditorWorkspace& w) { return w.collapsePane(1); });
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return screen.thoughtListShown(); }, 3000));
}

// An editor with room for one pane beside the list but two without it still offers "Open beside":
// pressed, the list steps aside and the note opens in a second pane.
TEST_F(HomeNavigationUi, OpenBesideIsOfferedWhenOnlyHidingTheListMakesRoom) {
    HomeRig rig(freshFile("open-beside-narrow"), 1100, 800, true);
    HomeScreen& screen = rig.screen();
    NoteListView& list = screen.list();
    EditorWorkspaceView& area = screen.workspace();
    ASSERT_TRUE(screen.desktopLayout());
    ASSERT_TRUE(screen.thoughtListShown());
    ASSERT_EQ(area.paneLimit(), 1);
    // Checks the situation the test is about: the editor's and the list's widths together hold at
    // least two panes of the minimum width, although the limit with the list in place is 1. The
    // division is between integers, so a part of a pane does not count.
    ASSERT_GE((area.get_allocated_width() + screen.listColumn().get_allocated_width()) /
                  kMinEditorPaneWidth,
              2);
    std::vector<int> rows;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size() && rows.size() < 2; ++i) {
        if (entries[i].kind == NoteListEntryKind::thought) {
            rows.push_back(static_cast<int>(i));
        }
    }
    ASSERT_EQ(rows.size(), 2u);
    const auto idOf = [&](int row) { return list.data()->model.entries[row].thought->id; };
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(idOf(rows[0])); });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 1; }, 5000));

    pointAtEntry(list, rows[1]);
    gtk_test::pump(150);
    NoteRowFlags flags;
    flags.hovered = true;
    flags.showOpenBeside = true;
    const NoteRowGeometry g = noteRowGeometry(list.data()->model.entries[rows[1]],
                                              list.canvas().get_allocated_width(), flags);
    const Gdk::Rectangle r = list.rowRect(rows[1]);
    // Stays empty if the row's geometry has no "Open beside" area, and the assertion below then
    // stops the test before the pointer is sent anywhere.
    std::optional<std::pair<int, int>> at;
    for (const auto& [part, rect] : g.quickActions) {
        if (part == NoteRowPart::openBeside) {
            at = {r.get_x() + static_cast<int>(rect.x + rect.w / 2),
                  r.get_y() + static_cast<int>(rect.y + rect.h / 2)};
        }
    }
    ASSERT_TRUE(at.has_value());
    gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), at->first, at->second);
    // The quick action is there: the list names it under the pointer.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.tooltipShown() == "Open beside"; }, 3000));
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 2; }, 3000));
    EXPECT_FALSE(screen.thoughtListShown());
}

// A quick action's tooltip ("Process", "Open beside") is the list's only while the pointer is on
// it: once the pointer leaves the list (an overlay opened over it, the pointer went elsewhere)
// the list offers none, so GTK never shows it again wherever the pointer comes back.
TEST_F(HomeNavigationUi, AQuickActionsTooltipLeavesWithThePointer) {
    HomeRig rig(freshFile("quick-action-tip"), 1920, 900, true);
    HomeScreen& screen = rig.screen();
    NoteListView& list = screen.list();
    int row = -1;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size() && row < 0; ++i) {
        if (entries[i].kind == NoteListEntryKind::thought) {
            row = static_cast<int>(i);
        }
    }
    ASSERT_GE(row, 0);
    pointAtEntry(list, row);
    gtk_test::pump(150);
    NoteRowFlags flags;
    flags.hovered = true;
    const NoteRowGeometry g = noteRowGeometry(entries[static_cast<std::size_t>(row)],
                                              list.canvas().get_allocated_width(), flags);
    ASSERT_FALSE(g.quickActions.empty());
    // Any quick action will do for this test, so the first one is taken. The two names are bound
    // to the geometry object, which has to live as long as they are used.
    const auto& [part, rect] = g.quickActions.front();
    const std::string tip = noteRowTooltip(entries[static_cast<std::size_t>(row)], part);
    ASSERT_FALSE(tip.empty());
    const Gdk::Rectangle r = list.rowRect(row);
    gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()),
                        r.get_x() + static_cast<int>(rect.x + rect.w / 2),
                        r.get_y() + static_cast<int>(rect.y + rect.h / 2));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.canvas().get_tooltip_text() == tip; }, 3000));
    // Off the list, onto the workspace beside it.
    Gtk::Widget& area = screen.workspace();
    gtk_test::pointerTo(GTK_WIDGET(area.gobj()), area.get_allocated_width() / 2,
                        area.get_allocated_height() / 2);
    // An empty text alone would not be enough: while has-tooltip is set, GTK goes on asking the
    // widget for a tooltip. Both the flag and the text must be cleared.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !list.canvas().get_has_tooltip(); }, 3000));
    EXPECT_EQ(list.canvas().get_tooltip_text(), "");
}

// A row archived from its own button leaves the list, and its "Archive" tooltip goes with it
// while the pointer stays where the row was.
TEST_F(HomeNavigationUi, TheArchiveTooltipLeavesWithItsRow) {
    HomeRig rig(freshFile("archive-tip"), 1920, 900, true);
    NoteListView& list = rig.screen().list();
    int row = -1;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size() && row < 0; ++i) {
        if (entries[i].kind == NoteListEntryKind::thought) {
            row = static_cast<int>(i);
        }
    }
    ASSERT_GE(row, 0);
    // Kept before the click, because the row leaves the list when it is archived and the index
    // would then mean another note.
    const std::int64_t id = entries[static_cast<std::size_t>(row)].thought->id;
    pointAtEntry(list, row);
    gtk_test::pump(150);
    NoteRowFlags flags;
    flags.hovered = true;
    const NoteRowGeometry g = noteRowGeometry(entries[static_cast<std::size_t>(row)],
                                              list.canvas().get_allocated_width(), flags);
    const auto archive =
        std::find_if(g.quickActions.begin(), g.quickActions.end(),
                     [](const auto& a) { return a.first == NoteRowPart::archive; });
    ASSERT_NE(archive, g.quickActions.end());
    const Gdk::Rectangle r = list.rowRect(row);
    GtkWidget* canvas = GTK_WIDGET(list.canvas().gobj());
    // The middle of the button in canvas coordinates: the row's left edge, plus the button's
    // offset in the row, plus half its width. The pointer stays at this point until the test ends.
    const int x = r.get_x() + static_cast<int>(archive->second.x + archive->second.w / 2);
    const int y = r.get_y() + static_cast<int>(archive->second.y + archive->second.h / 2);
    gtk_test::pointerTo(canvas, x, y);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return list.canvas().get_tooltip_text() == "Archive"; }, 3000));
    gtk_test::button(true);
    gtk_test::button(false);
    // Reads the flag from the database, so the click is known to have worked before the tooltip is
    // judged. A value other than the integer 1 counts as not archived.
    const auto archived = [&] {
        const auto rows = runUntilComplete(rig.database().customSelect(
            "SELECT archived FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
        const auto* value = std::get_if<std::int64_t>(&rows.at(0)["archived"]);
        return value != nullptr && *value == 1;
    };
    ASSERT_TRUE(gtk_test::pumpUntil(archived, 5000));
    // The pointer has not moved since the click, so no movement tells the list to drop the
    // tooltip. It has to do so because the row under the pointer has gone.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !list.canvas().get_has_tooltip(); }, 3000))
        << "tooltip kept: " << list.canvas().get_tooltip_text();
}

TEST_F(HomeNavigationUi, PanesThatNoLongerFitFoldIntoTheLastOneThatDoes) {
    HomeRig rig(freshFile("pane-fold"), 1920, 900, true);
    HomeScreen& screen = rig.screen();
    NoteListView& list = screen.list();
    EditorWorkspaceView& area = screen.workspace();
    std::vector<std::int64_t> ids;
    for (const NoteListEntry& e : list.data()->model.entries) {
        if (e.kind == NoteListEntryKind::thought && ids.size() < 3) {
            ids.push_back(e.thought->id);
        }
    }
    ASSERT_EQ(ids.size(), 3u);
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(ids[0]); });
    for (std::size_t i = 1; i < ids.size(); ++i) {
        // The limit of 6 is passed in by hand and is above the three panes wanted, so opening them
        // does not depend on what the area itself would allow.
        area.workspace().apply(
            [&](const EditorWorkspace& w) { return w.openBeside(ids[i], 6).value_or(w); });
    }
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 3; }, 3000));

    // A narrow desktop window: the editor beside the rail and the list fits one pane.
    rig.window().resize(900, 700);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 1; }, 3000));
    // Folding must not close notes: the two panes that go hand their notes to the one that stays,
    // so three open notes are still counted.
    EXPECT_EQ(area.workspace().state().openThoughtIds().size(), 3u);  // all kept, as tabs
    // The window must really get down to 900 px. If the panes still asked for their old minimum
    // widths, GTK would keep the window wider than it was told to be.
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return rig.window().get_allocated_width() == 900; }, 3000));
    EXPECT_LE(area.get_allocated_width(), 900);
}

TEST_F(HomeNavigationUi, APressedRowShrinksOrDimsAndAGroupFadesWhileDragged) {
    HomeRig rig(freshFile("row-press"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    std::vector<int> rows;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size() && rows.size() < 2; ++i) {
        if (entries[i].kind == NoteListEntryKind::thought) {
            rows.push_back(static_cast<int>(i));
        }
    }
    ASSERT_EQ(rows.size(), 2u);
    const auto idOf = [&](int row) { return list.data()->model.entries[row].thought->id; };
    const std::int64_t first = idOf(rows[0]);
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;

    pointAtEntry(list, rows[0]);
    gtk_test::button(true);
    // The press is held while this waits. The scale has to fall below 0.986 while the opacity
    // stays at 1, and the other row must not move: only the pressed row shows the effect, and only
    // one of the two effects is used.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.pressScale(first) < 0.986; }, 3000));
    EXPECT_DOUBLE_EQ(list.pressOpacity(first), 1.0);
    EXPECT_DOUBLE_EQ(list.pressScale(idOf(rows[1])), 1.0);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.pressScale(first) > 0.9999; }, 3000));

    // Under reduced motion the row dims instead of moving.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    gtk_test::pump(100);
    pointAtEntry(list, rows[1]);
    gtk_test::button(true);
    // With animations off the roles are swapped: the opacity drops below 0.73 and the scale stays
    // at exactly 1.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.pressOpacity(idOf(rows[1])) < 0.73; }, 3000));
    EXPECT_DOUBLE_EQ(list.pressScale(idOf(rows[1])), 1.0);
    gtk_test::button(false);
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    gtk_test::pump(200);

    // Two notes selected (the open one and a Ctrl-clicked one) and one dragged: the selected
    // rows fade while the drag lasts.
    pointAtEntry(list, rows[0]);
    // Control goes down before the click and comes up after it, so the click carries the modifier.
    // The release has to be sent as well, or the key would stay held for the following steps and
    // tests.
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      True, CurrentTime);
    gtk_test::button(true);
    gtk_test::button(false);
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), XK_Control_L),
                      False, CurrentTime);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.container().read(thoughtMultiSelectionProvider).ids.size() == 2; }, 5000));
    ASSERT_EQ(rig.container().read(thoughtMultiSelectionProvider).ids.size(), 2u);
    // Selecting alone must not fade the rows; the fade belongs to the drag. This gives the value
    // from which the change below is measured.
    EXPECT_DOUBLE_EQ(list.groupFade(), 0.0);
    pointAtEntry(list, rows[0]);
    gtk_test::button(true);
    const Gdk::Rectangle r = list.rowRect(rows[0]);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 6,
                            r.get_y() + r.get_height() / 2 + step * 3);
    }
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.groupFade() == 1.0; }, 3000));
    // Escape comes before the button is let go. In the other order the release would be a drop,
    // and the notes could be moved instead of the drag being called off.
    gtk_test::keyChord({XK_Escape});  // the drag is called off
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.groupFade() == 0.0; }, 3000));
}

TEST_F(HomeNavigationUi, AFolderViewWithoutItsFoldersSaysSoWhileHomeListsItsNotes) {
    using Folders = AsyncValue<std::vector<db::River>>;
    // The folder stream is replaced by a fixed error, while the notes load as usual. This
    // separates the two: Home needs only the notes, a folder view needs the folders too.
    HomeRig rig(freshFile("folders-error"), 1280, 720, true, {}, {},
                {notes::riversStreamProvider.overrideWithValue(
                    Folders::error(std::make_exception_ptr(std::runtime_error("disk I/O"))))});
    HomeScreen& screen = rig.screen();
    EXPECT_FALSE(screen.foldersError().get_visible());
    EXPECT_TRUE(screen.list().get_visible());
    // The id need not belong to a folder: with the folders unavailable the screen cannot tell, and
    // any selected folder leads to the same message.
    rig.container().notifier(notes::selectedRiverIdProvider)->select(7);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.foldersError().get_mapped(); }, 3000));
    EXPECT_EQ(screen.foldersError().message(), "Couldn't load your rivers");
    EXPECT_EQ(screen.foldersError().retryButton().get_label(), "Try again");
    EXPECT_FALSE(screen.list().get_visible());
    screenshot(rig.window(), "home-folders-error");
    rig.container().notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !screen.foldersError().get_visible(); }, 3000));
    EXPECT_TRUE(screen.list().get_visible());
}

TEST_F(HomeNavigationUi, ThePhoneOpensTheChatAsADrawerFromTheHeaderOrTheRightEdge) {
    // A plain pointer for looking only; the label itself is handed over to the screen through the
    // unique_ptr. It is null until the screen asks for the panel, which is why the wait below
    // tests it first.
    Gtk::Label* panel = nullptr;
    HomeRig rig(freshFile("phone-ai"), 600, 900, false, {}, [&](HomeHost& host) {
        host.chatPanel = [&]() -> std::unique_ptr<Gtk::Widget> {
            auto label = std::make_unique<Gtk::Label>("the chat");
            panel = label.get();
            return label;
        };
    });
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !screen.desktopLayout(); }, 5000));
    Gtk::Button& button = screen.phoneAiButton();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return button.get_mapped(); }, 5000));
    ASSERT_TRUE(button.get_mapped());
    EXPECT_EQ(button.get_tooltip_text(), "AI chat — drag in from the right edge");
    gtk_test::clickCentre(GTK_WIDGET(button.gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return panel != nullptr && panel->get_mapped(); }, 3000));
    EXPECT_TRUE(screen.phoneAiOpen());
    gtk_test::keyChord({XK_Escape});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !panel->get_mapped(); }, 3000));
    EXPECT_FALSE(screen.phoneAiOpen());

    // A drag in from the right edge opens it too.
    Gtk::Widget& edge = screen.phoneAiEdge();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return edge.get_mapped(); }, 3000));
    const int y = edge.get_allocated_height() / 2;
    gtk_test::pointerTo(GTK_WIDGET(edge.gobj()), 8, y);
    gtk_test::button(true);
    // The pointer starts 8 px inside the edge strip and moves 12 px to the left at a time, from -4
    // to -88, so it soon leaves the strip while the button is held. The short pump after each move
    // lets the app see a drag and not one jump.
    for (int step = 1; step <= 8; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(edge.gobj()), 8 - step * 12, y);
        gtk_test::pump(16);
    }
    gtk_test::button(false);
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return screen.phoneAiOpen() && panel->get_mapped(); }, 3000));
}

// The phone's AI button is the chat bubble filled with glass: light glass on a dark theme, dark
// glass on a light one; on a phone-sized window it is a bare 40 × 40 box. The desktop has no
// such button (the chat has its column).
TEST_F(HomeNavigationUi, ThePhoneAiButtonShowsTheGlassChatBubble) {
    HomeRig rig(freshFile("phone-ai-glyph"), 500, 900, false, {}, [&](HomeHost& host) {
        host.chatPanel = [] { return std::make_unique<Gtk::Label>("the chat"); };
    });
    HomeScreen& screen = rig.screen();
    Gtk::Button& button = screen.phoneAiButton();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return button.get_mapped(); }, 5000));
    // The button must not contain an ordinary image: the bubble is drawn by the icon widget looked
    // up next, which is also what the pixel checks below work on.
    EXPECT_EQ(gtk_test::findOfType<Gtk::Image>(button), nullptr);
    auto* glyph = gtk_test::findOfType<design::RurorIcon>(button);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(button.get_allocated_width(), 40);
    EXPECT_EQ(button.get_allocated_height(), 40);

    // The mean brightness and the spread of the glyph's opaque pixels.
    const auto glass = [&] {
        glyph->queue_draw();
        gtk_test::pump(60);
        auto image = design::gallery::drawWidget(*glyph);
        double sum = 0, low = 255, high = 0;
        int count = 0;
        for (int y = 0; image && y < image->get_height(); ++y) {
            for (int x = 0; x < image->get_width(); ++x) {
                const unsigned p = design::gallery::pixelAt(image, x, y);
                // The top byte is the pixel's alpha. Pixels under 200 are left out, so the soft
                // edges and the clear background do not pull the mean towards black.
                if ((p >> 24) < 200) {
                    continue;
                }
                // The usual luma weights for red, green and blue. They add up to 1, so the result
                // runs from 0 for black to 255 for white, the scale the limits of 140 and 200
                // below are given in.
                const double luma =
                    0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff);
                sum += luma;
                low = std::min(low, luma);
                high = std::max(high, luma);
                ++count;
            }
        }
        return std::tuple{count, count ? sum / count : 0.0, high - low};
    };
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    // Measured right after the theme is applied; the helper redraws the glyph itself, so the
    // colours read are those of the theme just set.
    const auto [lightCount, lightLuma, lightSpread] = glass();
    screenshot(rig.window(), "home-ai-glyph-light-500");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    const auto [darkCount, darkLuma, darkSpread] = glass();
    screenshot(rig.window(), "home-ai-glyph-dark-500");
    EXPECT_GT(lightCount, 20) << "the bubble's outline is drawn";
    EXPECT_GT(darkCount, 20);
    EXPECT_LT(lightLuma, 140) << "dark glass on a light theme";
    EXPECT_GT(darkLuma, 200) << "light glass on a dark theme";
    EXPECT_GT(lightSpread, 4) << "a gradient, not one flat colour";

    rig.window().resize(1600, 900);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.desktopLayout(); }, 5000));
    // Widening the same window to 1600 px must take the button off the screen. It is not
    // destroyed, as the reference taken at the start is still used.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !button.get_mapped(); }, 3000));
    screenshot(rig.window(), "home-ai-glyph-dark-1600");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    screenshot(rig.window(), "home-ai-glyph-light-1600");
}

// The list's accent switch reaches the list the home screen shows, both ways.
TEST_F(HomeNavigationUi, TheListFollowsTheAccentSwitch) {
    HomeRig rig(freshFile("accent-switch"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    EXPECT_TRUE(list.accent());
    auto flag = rig.container().notifier(thoughtListAccentEnabledProvider);
    // Switched off and on again, because the list starts with the accent: a list that ignored the
    // provider would pass a check for "on" alone.
    flag->setState(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !list.accent(); }, 3000));
    flag->setState(true);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.accent(); }, 3000));
}

// An event row's clock starts on a path of its own: the point a header's text left does not
// draw a line to it.
TEST(NoteRowGlyphs, AGlyphNeverJoinsThePointLeftBeforeIt) {
    for (const auto glyph : {notes::ThoughtGlyph::schedule, notes::ThoughtGlyph::micNoneRounded}) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 120, 120);
        auto cr = Cairo::Context::create(surface);
        // Leaves a current point behind, as text drawing does. In cairo an arc added to a path
        // with a current point is first joined to it by a straight line, so a glyph that did not
        // begin a path of its own would draw a stroke from here.
        cr->move_to(2, 2);  // where a section header's text ended
        paintThoughtGlyph(cr, glyph, 90, 90, 24, 0xFF000000u);
        // Cairo may still hold back drawing; the surface has to be flushed before its memory is
        // read directly.
        surface->flush();
        const unsigned char* data = surface->get_data();
        int marked = 0;  // anything drawn outside the glyph's square
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 120; ++x) {
                // The glyph is painted from 90, 90 with a size of 24. The square tested starts 2
                // px earlier to allow for soft edges, so a line coming from 2, 2 would cross many
                // pixels outside it.
                const bool inGlyph = x >= 88 && y >= 88;
                // A pixel takes 4 bytes and rows are a stride apart, which may be more than 120 *
                // 4. On a little-endian machine byte 3 of an ARGB32 pixel is its alpha, and a
                // value other than 0 means something was drawn there.
                marked += !inGlyph && data[y * surface->get_stride() + x * 4 + 3] != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(marked, 0) << static_cast<int>(glyph);
    }
}

}  // namespace
}  // namespace kestrova::home
