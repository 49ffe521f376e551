// The note row in the real home list: hover actions, archive with Undo, the task checkbox, the
// context menus, and the context card's links and backlinks.
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/settings.h>

#include "design/motion/motion_clock.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/note_drag_chip.h"
#include "features/home_screen/widgets/note_row_paint.h"
#include "note_rows_ui_support.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::home {
namespace {

using testing::HomeRig;
using testing::NoteRowsUi;

// Works out where the row's parts lie when it is hovered, with the same flags and layout call the
// row itself would need, so a test can aim at a button without fixed pixel positions. The note
// must already be listed: thoughtIndex is negative for an absent note, and here it goes straight
// in as an index.
NoteRowGeometry hoveredGeometry(HomeRig& rig, std::int64_t id, bool beside) {
    NoteListView& list = rig.screen().list();
    NoteRowFlags flags;
    flags.hovered = true;
    flags.showOpenBeside = beside;
    // The rectangles hold for the canvas width at this moment and are in row coordinates;
    // pointAtRow adds the row's top.
    return noteRowGeometry(list.data()->model.entries[list.thoughtIndex(id)],
                           list.canvas().get_allocated_width(), flags);
}

// Looks one button up among the hovered row's quick actions. ASSERT macros need a void function,
// so a missing part is recorded with ADD_FAILURE and an empty rectangle is returned; the test goes
// on, but is already marked as failed.
RowRect quickAction(const NoteRowGeometry& g, NoteRowPart part) {
    for (const auto& [p, rect] : g.quickActions) {
        if (p == part) {
            return rect;
        }
    }
    ADD_FAILURE() << "no such quick action";
    return {};
}

// Archives a note with the real pointer, then undoes it through the snackbar's callback. After
// each step both the stored note and the list are checked, since the list catches up with the
// store a little later.
TEST_F(NoteRowsUi, HoverShowsQuickActionsAndArchiveHasUndo) {
    auto rig = start("hover-archive");
    const auto keep = note(*rig, "A note that stays");
    const auto task = note(*rig, "Call the plumber about the boiler");
    runUntilComplete(
        rig->container().read(notes::taskMetadataRepositoryProvider)->markOpenTask(task));
    runUntilComplete(
        rig->container()
            .read(notes::taskMetadataRepositoryProvider)
            ->updateSchedule(task, {.dueDate = DateTime::now().add(std::chrono::hours(26))}));
    const auto linked = note(*rig, "Reading list", "See [docs](https://example.org/docs)");
    const auto target = note(*rig, "Archive me");
    (void)keep;
    (void)linked;
    ASSERT_GE(entryOf(*rig, target), 0);

    const RowRect archive = quickAction(hoveredGeometry(*rig, target, false), NoteRowPart::archive);
    // A first stop on the row's body puts it in its hovered state, with the quick actions out for
    // the screenshot, before the pointer goes on to one of them.
    pointAtRow(*rig, target, 60, 20);
    screenshot(rig->window(), "note-rows-hover");
    pointAtRow(*rig, target, archive.x + archive.w / 2, archive.y + archive.h / 2);
    // The tooltip proves that the pointer is over Archive. It is asserted before the click,
    // because a click that missed could open the note or set off another action.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return rig->screen().list().canvas().get_tooltip_text() == "Archive"; }, 3000))
        << rig->screen().list().canvas().get_tooltip_text();
    click();
    // The wait's own result is dropped; the ASSERT after it stops the test before back() is called
    // on an empty list.
    gtk_test::pumpUntil([&] { return !rig->snackbars.empty(); }, 3000);
    ASSERT_FALSE(rig->snackbars.empty());
    EXPECT_EQ(rig->snackbars.back().message, "Note archived");
    EXPECT_EQ(rig->snackbars.back().actionLabel, "Undo");
    EXPECT_TRUE(stored(*rig, target)->archived);
    // The row leaves the list some time after the store has the note as archived, so its absence
    // is waited for. A negative index means the note is not listed.
    gtk_test::pumpUntil([&] { return rig->screen().list().thoughtIndex(target) < 0; }, 3000);
    EXPECT_LT(rig->screen().list().thoughtIndex(target), 0);

    rig->snackbars.back().onAction();
    // back() is read afresh on each look, because the undo reports itself with a newer message
    // than the one whose callback was just called.
    gtk_test::pumpUntil([&] { return rig->snackbars.back().message == "Archive undone"; }, 3000);
    EXPECT_EQ(rig->snackbars.back().message, "Archive undone");
    EXPECT_FALSE(stored(*rig, target)->archived);
    EXPECT_GE(entryOf(*rig, target), 0);
}

// Follows one tick through its stages: the local state shows at once, the store confirms it, then
// the pulse plays and the motion runs out. Unticking afterwards must draw the mark back without a
// pulse.
TEST_F(NoteRowsUi, TheTaskCheckboxTicksAtOnceAndTheStoreFollows) {
    auto rig = start("task-toggle");
    const auto task = note(*rig, "Water the plants");
    runUntilComplete(
        rig->container().read(notes::taskMetadataRepositoryProvider)->markOpenTask(task));
    ASSERT_GE(entryOf(*rig, task), 0);
    // The row can be listed before the list has read that the note is a task, and without that its
    // entry has no checkbox to find. The index is tested first because the entry is read with it.
    gtk_test::pumpUntil(
        [&] {
            const auto& e = rig->screen().list().data()->model.entries;
            const int i = rig->screen().list().thoughtIndex(task);
            return i >= 0 && e[i].thought->isTask;
        },
        3000);
    auto settings = Gtk::Settings::get_default();
    // The setting belongs to the whole process, so its old value is kept here and put back at the
    // end of the test.
    const bool animations = settings->property_gtk_enable_animations();
    settings->property_gtk_enable_animations() = true;
    NoteListView& list = rig->screen().list();
    // The marks' motion runs on the suite's manual clock, one 16 ms frame per look: a slow
    // machine sees the same frames as a fast one.
    design::ManualMotionClock clock;
    // Motion time passes by looks, not by the wall clock: ten looks move the marks on by 160 ms,
    // however long they really take.
    const auto frame = [&clock] { clock.advanceMs(16); };
    const auto geometry = hoveredGeometry(*rig, task, false);
    ASSERT_TRUE(geometry.checkbox);
    pointAtRow(*rig, task, geometry.checkbox->x + 10, geometry.checkbox->y + 10);
    // Pressed and released by hand rather than with click(), which pumps for 200 ms. The 20 ms
    // used here leave a chance to see the tick before the store has confirmed it.
    gtk_test::button(true);
    gtk_test::button(false);
    gtk_test::pump(20);
    // Ticked at once: by its local state until the store confirms it, then by the store.
    EXPECT_TRUE(list.optimisticDone(task).value_or(stored(*rig, task)->status == "done"));
    // The mark draws itself in; the pulse and sweep wait until the change is confirmed.
    bool flourished = false;
    // Set on the look that first sees the pulse, which is also the last look of the wait, so it
    // tells whether the local state was still unconfirmed when the pulse began.
    bool flourishedWhilePending = false;
    bool markDrawing = false;
    gtk_test::pumpUntil(
        [&] {
            const auto motion = list.checkboxMotion(task);
            frame();
            // Kept once true: the mark may be fully drawn (check at 1) by the time the pulse
            // starts, and the earlier frames must still count.
            markDrawing = markDrawing || (motion && motion->check < 1);
            if (motion && motion->pulse) {
                flourished = true;
                flourishedWhilePending = list.optimisticDone(task).has_value();
            }
            return flourished;
        },
        4000);
    EXPECT_TRUE(markDrawing);
    EXPECT_TRUE(flourished);
    EXPECT_FALSE(flourishedWhilePending);
    EXPECT_EQ(stored(*rig, task)->status, "done");
    // Once the store has confirmed the change the local state is dropped, and the row then shows
    // the stored status alone.
    gtk_test::pumpUntil([&] { return !list.optimisticDone(task); }, 3000);
    EXPECT_FALSE(list.optimisticDone(task).has_value());
    gtk_test::pumpUntil(
        [&] {
            // The clock has to be moved on here as well; with time standing still the motion would
            // not run out and the wait would end at its limit.
            frame();
            return !list.checkboxMotion(task);
        },
        3000);
    screenshot(rig->window(), "note-rows-done-task");

    // Unticked: the mark retracts.
    pointAtRow(*rig, task, geometry.checkbox->x + 10, geometry.checkbox->y + 10);
    gtk_test::button(true);
    gtk_test::button(false);
    bool retracting = false;
    gtk_test::pumpUntil(
        [&] {
            const auto motion = list.checkboxMotion(task);
            frame();
            // A check below 1 also occurs while a mark is being drawn in, so the absence of a
            // pulse is asked for too.
            retracting = motion && motion->check < 1 && !motion->pulse;
            return retracting;
        },
        3000);
    EXPECT_TRUE(retracting);
    gtk_test::pumpUntil([&] { return stored(*rig, task)->status != "done"; }, 3000);
    settings->property_gtk_enable_animations() = animations;
}

// The texts of a menu's items from top to bottom. Separators are menu items with an empty label
// and are left out, so the tests compare just the entries a user can read.
std::vector<std::string> menuLabels(Gtk::Menu& menu) {
    std::vector<std::string> labels;
    for (Gtk::Widget* child : menu.get_children()) {
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && !item->get_label().empty()) {
            labels.push_back(item->get_label());
        }
    }
    return labels;
}

// GTK puts a popup menu in a toplevel window of its own, so the open menu is found as the child of
// a visible toplevel. Hidden ones are passed over, as a closed menu's window may still exist. It
// looks 20 times, 50 ms apart, so about a second, and then gives null, which callers must check.
Gtk::Menu* openMenu() {
    for (int i = 0; i < 20; ++i) {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            if (!w->get_visible()) {
                continue;
            }
            if (auto* menu = dynamic_cast<Gtk::Menu*>(w->get_child()); menu) {
                return menu;
            }
        }
        gtk_test::pump(50);
    }
    return nullptr;
}

// The same right click gives two menus: with nothing selected it offers actions for the row under
// the pointer, and on a row that belongs to a selection it offers actions for the whole group.
TEST_F(NoteRowsUi, RightClickOffersTheSingleOrTheGroupMenu) {
    auto rig = start("menus");
    const auto a = note(*rig, "Alpha");
    const auto b = note(*rig, "Beta");
    const auto c = note(*rig, "Gamma");
    runUntilComplete(repo(*rig).pinThought(c));
    ASSERT_GE(entryOf(*rig, a), 0);
    // The pinned note moves to the top: point at a row only once the list has settled.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The list's first entry is the section heading once the pinned note has its place.
            // Before that the rows can still shift under the pointer.
            const auto& entries = rig->screen().list().data()->model.entries;
            return !entries.empty() && entries.front().label == "Pinned";
        },
        2000));

    pointAtRow(*rig, a, 60, 20);
    gtk_test::button(true, 3);
    gtk_test::button(false, 3);
    gtk_test::pump(200);
    Gtk::Menu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuLabels(*menu), (std::vector<std::string>{"Process", "Pin note", "Archive"}));
    menu->popdown();
    gtk_test::pump(100);

    auto selection = rig->container().notifier(thoughtMultiSelectionProvider);
    selection->toggle(a, {});
    selection->toggle(b, {});
    selection->toggle(c, {});
    gtk_test::pump(100);
    // Beta is one of the three selected notes, so the menu must speak of all three and not of Beta
    // alone.
    pointAtRow(*rig, b, 60, 20);
    gtk_test::button(true, 3);
    gtk_test::button(false, 3);
    gtk_test::pump(200);
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuLabels(*menu), (std::vector<std::string>{
                                     "Process 3 notes...", "Pin 3 notes", "Unpin 3 notes",
                                     "Archive 3 notes", "Delete 3 notes...", "Clear selection"}));
    // Pin the group: one transaction, one toast with Undo.
    for (Gtk::Widget* child : menu->get_children()) {
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(child);
            item && item->get_label() == "Pin 3 notes") {
            item->activate();
        }
    }
    menu->popdown();
    gtk_test::pumpUntil([&] { return !rig->snackbars.empty(); }, 3000);
    ASSERT_FALSE(rig->snackbars.empty());
    // Gamma was pinned already: the toast counts the two the action pinned, under the pin.
    EXPECT_EQ(rig->snackbars.back().message, "2 notes pinned");
    EXPECT_EQ(rig->snackbars.back().icon, "push_pin");
    EXPECT_TRUE(stored(*rig, a)->pinnedAt && stored(*rig, b)->pinnedAt);
    rig->snackbars.back().onAction();
    // The wait looks at Alpha, and Beta is checked straight after it, so the undo has to clear
    // both pins together.
    gtk_test::pumpUntil([&] { return !stored(*rig, a)->pinnedAt; }, 3000);
    EXPECT_FALSE(stored(*rig, b)->pinnedAt.has_value());
    EXPECT_TRUE(stored(*rig, c)->pinnedAt.has_value());  // it was pinned before
}

// Builds a small chain, Sunday notes to Weekly review to Gardening plan, and opens the middle
// note, so that the card has one link in each direction to show.
TEST_F(NoteRowsUi, TheContextCardListsLinksAndBacklinks) {
    auto rig = start("context-card");
    const auto c = note(*rig, "Gardening plan");
    const auto a =
        note(*rig, "Weekly review", "Next: [[Gardening plan|" + std::to_string(c) + "]]");
    // This link is written as a Markdown link with the app's own scheme, the other one in double
    // brackets; the card must understand both.
    const auto b = note(*rig, "Sunday notes",
                        "Came from [review](kestrova://thought/" + std::to_string(a) + ")");
    // A link to a longer id is no backlink.
    note(*rig, "Elsewhere", "[[x|" + std::to_string(a) + "0]]");
    DesktopContextCard& card = rig->screen().contextCard();
    EXPECT_FALSE(card.shown());  // no note open
    rig->screen().openThought(a);
    // If Weekly review has id 2, the note Elsewhere links to 20. A search for the leading digits
    // alone would count two backlinks here instead of one.
    gtk_test::pumpUntil([&] { return card.shown() && card.backlinkCount() == "1"; }, 5000);
    ASSERT_TRUE(card.shown());
    EXPECT_EQ(card.linkedCount(), "1");
    EXPECT_EQ(card.backlinkCount(), "1");
    // Opening a row fills its list later, hence the wait. listedLabels(true) reads the backlinks
    // and listedLabels(false) the linked notes.
    card.backlinksRow().clicked();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return card.listedLabels(true) == std::vector<std::string>{"Sunday notes"}; }, 5000));
    EXPECT_EQ(card.listedLabels(true), (std::vector<std::string>{"Sunday notes"}));
    card.linkedRow().clicked();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return card.listedLabels(false) == std::vector<std::string>{"Gardening plan"}; },
        5000));
    EXPECT_EQ(card.listedLabels(false), (std::vector<std::string>{"Gardening plan"}));
    screenshot(rig->window(), "note-rows-context-card");

    card.activateListed(false, 0);
    gtk_test::pumpUntil(
        [&] {
            // Focused pane and active tab are both tested for null, as either may be missing while
            // the workspace changes.
            const auto* pane = rig->screen().workspace().workspace().state().focusedPane();
            return pane && pane->activeTab() && pane->activeTab()->thoughtId == c;
        },
        3000);
    // The card follows the note now open, with both lists closed.
    gtk_test::pumpUntil([&] { return card.backlinkCount() == "1" && card.linkedCount() == "0"; },
                        3000);
    EXPECT_EQ(card.linkedCount(), "0");
    EXPECT_TRUE(card.listedLabels(true).empty());
    (void)b;

    gtk_test::clickCentre(GTK_WIDGET(card.header().gobj()));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return card.minimized(); }, 5000));
    EXPECT_TRUE(card.minimized());
    EXPECT_EQ(card.header().get_tooltip_text(), "Show Connections");
}

// The chip a drag carries, as drawn: a group's count whole, in both themes; a long preview cut
// at two lines within the chip's 320 pixels.
TEST_F(NoteRowsUi, TheDragChipShowsAGroupsCountWhole) {
    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        db::Thought note;
        note.preview = std::string(200, 'w');
        // Each pair is a number of dragged notes and whether the text must fit uncut. Groups of 2
        // and 148 show a count; a single note shows its preview, here 200 letters without a space,
        // which has to be cut.
        for (const auto& [count, whole] :
             {std::pair{std::size_t{2}, true}, std::pair{std::size_t{148}, true},
              std::pair{std::size_t{1}, false}}) {
            NoteDragChip chip(noteDragChipContent(note, count));
            chip.show();
            // A label that has had no layout yet reports a width of 1, and whether its text is cut
            // can be told only after it has its real width.
            ASSERT_TRUE(gtk_test::pumpUntil(
                [&] { return chip.get_mapped() && chip.label().get_allocated_width() > 1; }, 5000));
            gtk_test::drawNow(chip);
            PangoLayout* layout = const_cast<Gtk::Label&>(chip.label()).get_layout()->gobj();
            EXPECT_EQ(pango_layout_is_ellipsized(layout), !whole)
                << chip.label().get_text() << " drawn as " << pango_layout_get_text(layout);
            EXPECT_LE(chip.get_allocated_width(), 320 + 16)
                << chip.label().get_text() << " label " << chip.label().get_allocated_width();
            if (count == 2) {
                screenshot(chip, std::string("note-drag-chip-group-") +
                                     (mode == design::AppThemeMode::softDark ? "dark" : "light"));
            }
        }
    }
    // The theme is shared by the whole process, so the tests that follow get the light one back.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::home
