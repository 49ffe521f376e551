// The folder tools on a fixture database, as real widgets: the details dialog (pin, landing,
// delete), the destination picker's tree in the processing pane, the folder options menu of the
// narrow header, the arrival cue on the sidebar and the recent notes drawer.
#include <gtest/gtest.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>

#include "core/platform/error_hooks.h"
#include "core/prefs/preferences_store.h"
#include "design/motion/motion_clock.h"
#include "features/home_screen/widgets/folder_dialog.h"
#include "features/home_screen/widgets/river_destination_picker.h"
#include "features/home_screen/widgets/river_details_dialog.h"
#include "home_ui_support.h"
#include "notes/logic/river_colors.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/list_display_flags.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/task_providers.h"
#include "notes/repositories/thought_activity_repository.h"
#include "notes/sensitive/sensitive_providers.h"
#include "support/slow_frames.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;
using testing::dataHome;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::screenshot;

// Drives the folder tools through a real window on a fixture database: a test changes a provider
// or a widget, pumps the main loop until the result shows, then checks widgets, providers and the
// recorded routes or snackbars. Writes reach the screen later, through the database and its
// streams, so a check after a write sits behind a pumpUntil with a time limit. The two helpers
// read what the screen and its container hold at that moment. GTK's animation setting is shared by
// the whole process, so the tests that need it on set it themselves and put it back or turn it off
// at their end.
class FolderToolsUi : public HomeUiTest {
  protected:
    FolderToolsUi() : HomeUiTest(false) {}
    // Searches the folders the list holds now rather than the database, so a folder just written
    // is found only after the loop has run. It returns a copy, which stays usable when the list's
    // data is replaced. An id that is not listed gives nullopt, which the tests read as "deleted"
    // or "not yet there".
    static std::optional<db::River> folderById(HomeRig& rig, std::int64_t id) {
        for (const db::River& r : *rig.screen().list().data()->folders) {
            if (r.id == id) {
                return r;
            }
        }
        return std::nullopt;
    }
    // The provider's value is itself optional, inside an asynchronous value. No landing folder and
    // a value not yet loaded both come out as nullopt, so only a returned id shows that the value
    // has arrived.
    static std::optional<std::int64_t> landing(HomeRig& rig) {
        const auto value = rig.container().read(notes::landingRiverIdProvider);
        return value.hasValue() ? *value.valueOrNull() : std::nullopt;
    }
};

TEST_F(FolderToolsUi, DetailsPinAndLandAFolderThenDeleteIt) {
    HomeRig rig(freshFile("details"), 1280, 720, true);
    // A copy, because the list's folders change under the test: this one is pinned, made the
    // landing folder and at last deleted, while its id and first name are still needed for the
    // checks.
    const db::River river = rig.screen().list().data()->folders->front();
    rig.container().notifier(notes::selectedRiverIdProvider)->select(river.id);
    rig.screen().openFolderDetails(river.id);
    auto* details =
        dynamic_cast<RiverDetailsDialog*>(gtk_test::visibleToplevelNamed("folder-details-dialog"));
    ASSERT_NE(details, nullptr);
    // The statistics come from a query of their own, and the first line reads "Loading..." until
    // it answers. Checking the text without this wait would test the placeholder.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return details->statisticsLines()[0] != "Loading..."; }, 5000));
    EXPECT_NE(details->statisticsLines()[0].find("active thought"), std::string::npos);
    EXPECT_FALSE(details->fullScreen());  // a dialog on a wide window
    details->openPicker();
    EXPECT_TRUE(details->pickerOpen());
    screenshot(*details, "home-folder-details");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(*details, "home-folder-details-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    // The form is filled before submit() writes it. The wait then asks for the pin and the landing
    // folder together, because the one is read from the list's folders and the other from a
    // separate provider, and either may arrive first.
    details->pinSwitch().set_active(true);
    details->landingSwitch().set_active(true);
    details->nameEntry().set_text("");  // an emptied name keeps the old one
    details->submit();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto r = folderById(rig, river.id);
            return r && r->pinnedAt.has_value() && landing(rig) == river.id;
        },
        5000));
    EXPECT_EQ(folderById(rig, river.id)->name, river.name);
    EXPECT_EQ(gtk_test::visibleToplevelNamed("folder-details-dialog"), nullptr);

    rig.screen().openFolderDetails(river.id);
    // Looked up again, since the first dialog has closed and its pointer must not be used any
    // more. The new dialog has to fill its two switches from the saved values.
    details =
        dynamic_cast<RiverDetailsDialog*>(gtk_test::visibleToplevelNamed("folder-details-dialog"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->landingSwitch().get_active());
    EXPECT_TRUE(details->pinSwitch().get_active());
    // By now the folder is both the selected one and the landing one. Accepting the confirmation
    // has to remove the folder and also clear these two references to it, or the home would go on
    // pointing at a folder that is gone.
    details->requestDelete();
    ASSERT_NE(details->deleteConfirmation(), nullptr);
    details->deleteConfirmation()->response(Gtk::RESPONSE_ACCEPT);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !folderById(rig, river.id).has_value(); }, 5000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !landing(rig).has_value(); }, 3000));
    EXPECT_EQ(rig.container().read(notes::selectedRiverIdProvider), std::nullopt);
    EXPECT_EQ(gtk_test::visibleToplevelNamed("folder-details-dialog"), nullptr);
}

TEST_F(FolderToolsUi, AFolderInsideASensitiveOneShowsTheInheritedSwitch) {
    HomeRig rig(freshFile("inherited"), 1280, 720, true);
    // The first listed folder that has a parent serves as the child. The fixture must hold at
    // least one, and the parent must be listed too, since it is dereferenced straight from the
    // lookup below.
    std::optional<db::River> child;
    for (const db::River& r : *rig.screen().list().data()->folders) {
        if (r.parentRiverId && !child) {
            child = r;
        }
    }
    ASSERT_TRUE(child.has_value());
    const db::River parent = *folderById(rig, *child->parentRiverId);
    // Shown sensitive notes keep the marked folder and its child listed.
    runUntilComplete(rig.container().notifier(sensitive::sensitiveVaultProvider)->unlock());
    auto repo = rig.container().read(notes::riversRepositoryProvider);
    // The call takes the whole set of details, not only the changed one. The parent's present
    // name, colour and pin are handed back as they were, so the last value, the sensitive mark, is
    // the only thing that changes.
    runUntilComplete(repo->updateRiverDetails(
        parent.id, notes::RiverDetails{parent.name, riverDisplayColor(parent.id, parent.colorValue),
                                       parent.pinnedAt.has_value(), true}));
    // Both conditions are needed: the parent must carry its mark and the child must still be
    // listed, because the dialog is opened for the child next.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto p = folderById(rig, parent.id);
            return p && p->isSensitive && folderById(rig, child->id).has_value();
        },
        5000));
    rig.screen().openFolderDetails(child->id);
    auto* details =
        dynamic_cast<RiverDetailsDialog*>(gtk_test::visibleToplevelNamed("folder-details-dialog"));
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return details->form().inheritedSensitive(); }, 5000));
    EXPECT_TRUE(details->sensitiveSwitch().get_active());
    // get_sensitive() is GTK's word for a widget that takes input and has nothing to do with
    // sensitive notes. The switch is on, as the mark applies here, but greyed out, as it cannot be
    // changed from this folder.
    EXPECT_FALSE(details->sensitiveSwitch().get_sensitive());
    EXPECT_EQ(details->sensitiveSubtitle(),
              "Inherited from a folder it is in. Move it out, or unmark that folder, to change "
              "this.");
    // "See Archived Thoughts" closes without saving, selects the folder, then goes to the archive.
    details->archivedButton().clicked();
    // The whole list of routes is compared, so a second navigation, or one to another place before
    // the archive, would fail as well.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.routes == std::vector<std::string>{"archive"}; }, 3000));
    EXPECT_EQ(rig.container().read(notes::selectedRiverIdProvider), child->id);
    EXPECT_EQ(gtk_test::visibleToplevelNamed("folder-details-dialog"), nullptr);
}

TEST_F(FolderToolsUi, TheNarrowHeaderOffersFolderOptions) {
    HomeRig rig(freshFile("options"), 640, 720, true);
    // At 640 px the window is below the desktop layout, and the folder options sit in the narrow
    // header. The wait lets the layout settle before the button is looked at.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.screen().desktopLayout(); }, 3000));
    FolderOptionsMenuButton& menu = rig.screen().folderMenu();
    EXPECT_TRUE(menu.get_visible());
    // Reads the items afresh at each call, because the menu's content follows the selection: one
    // item at Home, two with a folder selected. Every child is cast to a menu item without a
    // check, so a child of another kind would break this helper.
    const auto labels = [&] {
        std::vector<std::string> out;
        for (Gtk::Widget* item : menu.menu().get_children()) {
            out.push_back(static_cast<Gtk::MenuItem*>(item)->get_label());
        }
        return out;
    };
    EXPECT_EQ(labels(), std::vector<std::string>{"New folder"});
    const std::int64_t id = rig.screen().list().data()->folders->front().id;
    rig.container().notifier(notes::selectedRiverIdProvider)->select(id);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return labels().size() == 2; }, 3000));
    EXPECT_EQ(labels(), (std::vector<std::string>{"New folder inside", "Folder settings"}));
    // Activates the first item directly, without popping the menu up. With a folder selected that
    // item is "New folder inside", so the dialog it opens must carry the selected folder as the
    // parent.
    static_cast<Gtk::MenuItem*>(menu.menu().get_children().front())->activate();
    auto* created =
        dynamic_cast<FolderDialog*>(gtk_test::visibleToplevelNamed("new-folder-dialog"));
    ASSERT_NE(created, nullptr);
    created->nameEntry().set_text("Inner");
    created->submit();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The first folder named "Inner" decides the answer: it counts only if its parent is
            // the folder selected above. Until the new folder reaches the list the predicate stays
            // false and the loop goes on.
            for (const db::River& r : *rig.screen().list().data()->folders) {
                if (r.name == "Inner") {
                    return r.parentRiverId == id;
                }
            }
            return false;
        },
        5000));
    // "Folder settings" on a window this narrow: the details as a page, left by its back arrow.
    rig.screen().openFolderDetails(id);
    auto* details =
        dynamic_cast<RiverDetailsDialog*>(gtk_test::visibleToplevelNamed("folder-details-dialog"));
    ASSERT_NE(details, nullptr);
    // The same call gave a plain dialog at 1280 px in the details test; at 640 px it fills the
    // window, which is why the back arrow must be there to leave it.
    EXPECT_TRUE(details->fullScreen());
    EXPECT_TRUE(details->backButton().get_visible());
    details->backButton().clicked();
    EXPECT_FALSE(details->get_visible());
    gtk_test::pump(50);
}

TEST_F(FolderToolsUi, EnterInTheNewFolderNameMakesOneFolder) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "the display has no XTEST";
    }
    HomeRig rig(freshFile("enter-folder"), 1280, 720, false);
    // Counts the folders of that name instead of looking for one, so that a second one made by the
    // same key press shows up as 2. While the list has no folders loaded the count is 0.
    const auto named = [&](const std::string& name) {
        int n = 0;
        const auto* data = rig.screen().list().data();
        if (data == nullptr || !data->folders) {
            return 0;
        }
        for (const db::River& r : *data->folders) {
            n += r.name == name ? 1 : 0;
        }
        return n;
    };
    rig.screen().promptNewFolder(std::nullopt);
    auto* dialog = dynamic_cast<FolderDialog*>(gtk_test::visibleToplevelNamed("new-folder-dialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->nameEntry().set_text("Reading list");
    // The key below goes to whatever has the keyboard focus, so the name entry must hold it before
    // Return is sent.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return dialog->nameEntry().has_focus(); }, 3000));
    // A person's key comes up well after the folder is written: Return is held until then.
    Display* x = gtk_test::xDisplay();
    const KeyCode enter = XKeysymToKeycode(x, GDK_KEY_Return);
    // XTestFakeKeyEvent only queues a request in Xlib's buffer; XFlush sends it to the server.
    // Press and release are sent apart, with the folder's arrival in the list between them, so the
    // release reaches the app after the write has been seen.
    XTestFakeKeyEvent(x, enter, True, CurrentTime);
    XFlush(x);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return named("Reading list") == 1; }, 5000));
    XTestFakeKeyEvent(x, enter, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return gtk_test::visibleToplevelNamed("new-folder-dialog") == nullptr; }, 3000));
    // A second folder would come from the default button's click finishing on the release.
    EXPECT_FALSE(gtk_test::pumpUntil([&] { return named("Reading list") > 1; }, 800));
    EXPECT_EQ(named("Reading list"), 1);
}

// A new folder that cannot be made keeps the dialog and its name; only a parent gone meanwhile is
// told as that, any other failure goes to the app's error handling.
TEST_F(FolderToolsUi, AFailedNewFolderSaysWhatWentWrongAndKeepsTheDialog) {
    HomeRig rig(freshFile("folder-fails"), 1280, 720, true);
    const std::int64_t parent = rig.screen().list().data()->folders->front().id;
    std::vector<std::string> reported;
    // The replaced handler is kept and put back at the end. The new one writes to a local vector
    // through a reference, so it must not stay installed once this test has returned.
    auto previous =
        setUncaughtErrorHandler([&reported](std::exception_ptr, std::string_view context) {
            reported.emplace_back(context);
        });
    struct Case {
        const char* name;
        std::int64_t parent;
        const char* refuse;  // a trigger that makes the write fail
        bool toldGone;
    };
    // The first case names a parent id that is not in the database; the second uses a real parent
    // and lets a trigger abort the insert. The trigger stays in the database once it is made, so
    // the refused case has to come last.
    for (const Case& c :
         {Case{"gone", 987654, nullptr, true}, Case{"refused", parent,
                                                    "CREATE TRIGGER refuse BEFORE INSERT ON rivers "
                                                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                                                    false}}) {
        SCOPED_TRACE(c.name);
        if (c.refuse != nullptr) {
            runUntilComplete(rig.database().customStatement(c.refuse));
        }
        rig.snackbars.clear();
        reported.clear();
        rig.screen().promptNewFolder(c.parent);
        auto* dialog =
            dynamic_cast<FolderDialog*>(gtk_test::visibleToplevelNamed("new-folder-dialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->nameEntry().set_text("Seeds");
        dialog->nameEntry().activate();
        // The loop ends on either outcome, a snackbar or a reported error. The short pump that
        // follows gives a wrongly sent second message time to arrive, so that the checks for an
        // empty list mean something.
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return !rig.snackbars.empty() || !reported.empty(); }, 5000));
        gtk_test::pump(100);
        if (c.toldGone) {
            ASSERT_EQ(rig.snackbars.size(), 1U);
            EXPECT_EQ(rig.snackbars.back().message,
                      "That folder no longer exists. Try again from where you are now.");
            EXPECT_TRUE(reported.empty());
        } else {
            EXPECT_TRUE(rig.snackbars.empty()) << rig.snackbars.front().message;
            EXPECT_EQ(reported, std::vector<std::string>{"create folder"});
        }
        // Compares the pointer itself: the dialog still open must be the very one that was filled
        // in, not a new one with the name copied over.
        EXPECT_EQ(gtk_test::visibleToplevelNamed("new-folder-dialog"), dialog);
        EXPECT_EQ(dialog->nameEntry().get_text(), "Seeds");
        dialog->hide();
        gtk_test::pump(50);
    }
    setUncaughtErrorHandler(std::move(previous));
}

TEST_F(FolderToolsUi, TheSidebarPlaysTheArrivalCueOnlyForTheAnnouncedFolder) {
    HomeRig rig(freshFile("arrival"), 1280, 720, true);
    std::vector<std::int64_t> top;
    for (const db::River& r : *rig.screen().list().data()->folders) {
        if (!r.parentRiverId) {
            top.push_back(r.id);
        }
    }
    // Two top-level folders are needed: one is announced and the other shows that the cue stays
    // off elsewhere.
    ASSERT_GE(top.size(), 2u);
    // Animations on (the test display may ask for none): the title settles as well.
    auto settings = Gtk::Settings::get_default();
    // The setting belongs to the display's GTK settings and outlives this test, so its old value
    // is remembered here and restored on the last line.
    const bool animations = settings->property_gtk_enable_animations();
    settings->property_gtk_enable_animations() = true;
    rig.container().notifier(notes::folderArrivalProvider)->announce(top[0]);
    // Checked with no pump in between, so announce() has to start the icon's cue and the title's
    // settling before it returns. Only their end is waited for, further down.
    EXPECT_TRUE(rig.screen().sidebar().arrivalPlaying(top[0]));
    EXPECT_FALSE(rig.screen().sidebar().arrivalPlaying(top[1]));
    EXPECT_TRUE(rig.screen().sidebar().titleSettling(top[0]));
    EXPECT_FALSE(rig.screen().sidebar().titleSettling(top[1]));
    gtk_test::pump(300);
    screenshot(rig.window(), "home-folder-arrival");
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return !rig.screen().sidebar().arrivalPlaying(top[0]); }, 3000));
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return !rig.screen().sidebar().titleSettling(top[0]); }, 3000));
    settings->property_gtk_enable_animations() = animations;
}

TEST_F(FolderToolsUi, ThePickerShowsTheTreeAndKeepsClosedFoldersClosed) {
    HomeRig rig(freshFile("picker"), 1280, 720, true);
    std::optional<db::River> deep;
    for (const db::River& r : *rig.screen().list().data()->folders) {
        if (r.parentRiverId && !deep) {
            deep = r;
        }
    }
    ASSERT_TRUE(deep.has_value());
    // Filled by the callback whenever the picker reports a pick. The picker is used here without a
    // window, so its rows appear and go at once and need no pumping.
    std::optional<std::int64_t> picked;
    RiverDestinationPicker picker([&](std::optional<std::int64_t> id) { picked = id; });
    picker.setFolders(*rig.screen().list().data()->folders);
    picker.setCurrent(deep->id);
    // The current folder's parent is open, so its row shows.
    ASSERT_NE(picker.rowFor(deep->id), nullptr);
    const std::int64_t parent = *deep->parentRiverId;
    // The folder was opened because it leads to the current one. Closing it by hand must count for
    // more: picking Home afterwards must not open it again, while a tap on the folder itself does.
    EXPECT_TRUE(picker.toggle(parent));  // closed by the user
    EXPECT_EQ(picker.rowFor(deep->id), nullptr);
    EXPECT_TRUE(picker.tap(std::nullopt));
    EXPECT_EQ(picked, std::nullopt);
    EXPECT_EQ(picker.rowFor(deep->id), nullptr);  // still closed after another pick
    EXPECT_TRUE(picker.tap(parent));              // a tap opens it and picks it
    EXPECT_EQ(picked, parent);
    EXPECT_NE(picker.rowFor(deep->id), nullptr);
    // No folder has this id, so the tap is refused and returns false.
    EXPECT_FALSE(picker.tap(123456));
    gtk_test::pump(50);
}

// Shown in a window, the rows a folder opens slide in over 220 ms; the others stay put.
TEST_F(FolderToolsUi, AFolderOpenedInThePickerSlidesItsRowsIn) {
    HomeRig rig(freshFile("picker-slide"), 1280, 720, true);
    // With animations off the rows would arrive at once and there would be no half-open state to
    // look at.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    const auto& folders = *rig.screen().list().data()->folders;
    std::optional<db::River> child;
    for (const db::River& r : folders) {
        if (r.parentRiverId && !child) {
            child = r;
        }
    }
    ASSERT_TRUE(child.has_value());
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    RiverDestinationPicker picker([](std::optional<std::int64_t>) {});
    picker.setScroller(&scroller);
    picker.setFolders(folders);
    // No folder has the id -1, so the picker has no path to open and the tree starts with its
    // parents closed. That makes the child's row missing until the toggle below.
    picker.setCurrent(-1);
    scroller.add(picker);
    window.add(scroller);
    window.set_default_size(320, 400);
    window.show_all();
    gtk_test::pump(100);
    ASSERT_EQ(picker.rowFor(child->id), nullptr);
    ASSERT_TRUE(picker.toggle(*child->parentRiverId));
    // A row sits inside a Gtk::Revealer. get_child_revealed() turns true only when the transition
    // has ended, not when it starts, so false straight after the toggle means the row is still
    // sliding. The parent's row was there before and must stay fully revealed.
    auto* shell = dynamic_cast<Gtk::Revealer*>(picker.rowFor(child->id)->get_parent());
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->get_child_revealed());  // still sliding in
    auto* parentShell =
        dynamic_cast<Gtk::Revealer*>(picker.rowFor(*child->parentRiverId)->get_parent());
    EXPECT_TRUE(parentShell->get_child_revealed());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return shell->get_child_revealed(); }, 2000));
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    // The widgets are locals and die in reverse order, the picker first. Taking the scroller out
    // of the window beforehand means the window is not still holding it at that point.
    window.remove();
}

// The processing pane's folder picker follows the app's tree-motion switch: off, its rows and
// scrolls arrive at once even with animations on.
TEST_F(FolderToolsUi, TheProcessingPickerFollowsTheTreeMotionSwitch) {
    HomeRig rig(freshFile("picker-motion"), 1280, 720, true);
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    const std::int64_t note = rig.screen().list().data()->notes->front().id;
    auto processing = rig.container().notifier(notes::processingThoughtIdProvider);
    for (const bool motion : {false, true}) {
        SCOPED_TRACE(motion);
        // The switch is set before the note is chosen, so the pane is built with it in place. The
        // pane is closed at the end of the round, and the next round gets a new one for the other
        // setting.
        rig.container().notifier(riverTreeMotionEnabledProvider)->setState(motion);
        processing->set(note);
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return rig.screen().processingPane() != nullptr; }, 3000));
        EXPECT_EQ(rig.screen().processingPane()->destinationPicker().animates(), motion);
        processing->set(std::nullopt);
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return rig.screen().processingPane() == nullptr; }, 3000));
    }
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
}

TEST_F(FolderToolsUi, TheRecentNotesDrawerOpensANoteAndClosesFirst) {
    HomeRig rig(freshFile("recent"), 1280, 720, true);
    RecentNotesDrawer& drawer = rig.screen().recentNotes();
    EXPECT_FALSE(drawer.get_visible());
    rig.screen().openRecentNotes();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return drawer.message() == "Notes you open will show up here."; }, 5000));
    auto activity = rig.container().read(notes::thoughtActivityRepositoryProvider);
    const auto& notes = *rig.screen().list().data()->notes;
    // The two notes are opened in the order 3, then 1, against their order in the list. The drawer
    // must put notes[1] first, which tells "newest first" from the list's own order.
    runUntilComplete(activity->recordOpened(notes[3].id));
    runUntilComplete(activity->recordOpened(notes[1].id));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return drawer.listedIds().size() == 2; }, 5000));
    EXPECT_EQ(drawer.listedIds().front(), notes[1].id);  // newest first
    gtk_test::pump(300);
    screenshot(rig.window(), "home-recent-notes");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(rig.window(), "home-recent-notes-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    // isOpen() turns false as soon as a note is chosen, while the widget stays visible until it
    // has slid out. That is why the first is checked at once and the second is waited for.
    EXPECT_TRUE(drawer.choose(notes[3].id));
    EXPECT_FALSE(drawer.isOpen());
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.screen().editorPane().thoughtId() == notes[3].id; }, 5000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !drawer.get_visible(); }, 2000));
    // Escape closes an open drawer before anything else steps back.
    rig.screen().openRecentNotes();
    EXPECT_TRUE(rig.screen().stepBack());
    EXPECT_FALSE(drawer.isOpen());
}

TEST_F(FolderToolsUi, PullingTheListPastItsTopOpensTheSearchOnce) {
    HomeRig rig(freshFile("pull"), 1280, 720, true);
    HomeScreen& screen = rig.screen();
    // Scrolled down, a pull first scrolls the list back.
    screen.list().scrollTo(200);
    // The returned flag says whether the pull took the movement. At scroll position 200 the answer
    // is false, so the list keeps it; at position 0 the same -60 is taken and brings up the
    // indicator.
    EXPECT_FALSE(screen.onListTouchScroll(-60, false));
    screen.list().scrollTo(0);
    EXPECT_FALSE(screen.onListTouchScroll(30, false));  // downwards: the list scrolls
    EXPECT_TRUE(screen.onListTouchScroll(-60, false));
    EXPECT_TRUE(screen.pullIndicator().get_visible());
    EXPECT_TRUE(screen.onListTouchScroll(-60, false));  // 120: armed
    gtk_test::pump(50);
    screenshot(rig.window(), "home-pull-to-search");
    // The second argument ends the gesture. The two pulls of 60 have added up to 120, past the
    // distance needed, so the release opens the search and hides the indicator. A lone 50 further
    // down is too short for that.
    EXPECT_TRUE(screen.onListTouchScroll(0, true));
    EXPECT_EQ(rig.searchesOpened, 1);
    EXPECT_FALSE(screen.pullIndicator().get_visible());
    // A pull under the distance, ended by silence, opens nothing.
    EXPECT_TRUE(screen.onListTouchScroll(-50, false));
    gtk_test::pump(500);
    EXPECT_FALSE(screen.pullIndicator().get_visible());
    EXPECT_EQ(rig.searchesOpened, 1);
}

TEST_F(FolderToolsUi, AMovedNotePlaysItsExitInPlaceThenLeaves) {
    HomeRig rig(freshFile("exit"), 1280, 720, true);
    // The exit stands still between the test's steps, however slowly the frames come.
    design::ManualMotionClock clock;
    NoteListView& list = rig.screen().list();
    std::int64_t id = 0;
    for (const NoteListEntry& e : list.data()->model.entries) {
        // A note in no folder is chosen, so that moving it into one takes it out of the list
        // shown. The id 0 stands for "none found yet", which keeps the first match.
        if (e.kind == NoteListEntryKind::thought && !e.thought->riverId && id == 0) {
            id = e.thought->id;
        }
    }
    ASSERT_NE(id, 0);
    const std::int64_t folder = list.data()->folders->front().id;
    const int before = list.thoughtIndex(id);
    rig.screen().moveNotes({id}, folder);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rig.screen().rowLeaving(id); }, 15000));
    // Still drawn at its old place, dispersing.
    EXPECT_EQ(list.thoughtIndex(id), before);
    const auto motion = rig.screen().rowMotion(id);
    ASSERT_TRUE(motion.has_value());
    // The row must carry the dispersing effect and let the pointer through: a click during the
    // exit must not act on a note that is already in another folder.
    EXPECT_TRUE(motion->dispersion.has_value());
    EXPECT_TRUE(motion->ignoresPointer);
    clock.advanceMs(120);
    gtk_test::pump(100);
    EXPECT_TRUE(rig.screen().rowLeaving(id)) << "the exit ended halfway";
    screenshot(rig.window(), "home-row-move-exit");
    // Together with the first step the clock now stands at 2120 ms, well beyond the end of the
    // exit. Only then may the row leave the model and its motion be dropped.
    clock.advanceMs(2000);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.thoughtIndex(id) < 0; }, 3000));
    EXPECT_FALSE(rig.screen().rowMotion(id).has_value());
}

TEST_F(FolderToolsUi, TheLandingFolderOpensAtStartAndAGoneOneIsForgotten) {
    const fs::path file = freshFile("landing");
    std::int64_t id = 0;
    {
        // Three rigs use the same file one after the other, like three starts of the app. The
        // inner scopes close a rig before the next one opens the database, so what is checked
        // later must have come from the file.
        HomeRig rig(file, 1280, 720, true);
        id = rig.screen().list().data()->folders->back().id;
        rig.container().notifier(notes::landingRiverIdProvider)->set(id);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return landing(rig) == id; }, 3000));
    }
    {
        HomeRig rig(file, 1280, 720, false);
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return rig.container().read(notes::selectedRiverIdProvider) == id; }, 5000));
        // The folder goes; the next start stays at Home and forgets it.
        runUntilComplete(rig.container().read(notes::riversRepositoryProvider)->deleteRiver(id));
    }
    HomeRig rig(file, 1280, 720, false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !landing(rig).has_value(); }, 5000));
    // The deleted folder must not be selected from the remembered id: the start forgets the
    // landing folder and leaves the selection empty, which is Home.
    EXPECT_EQ(rig.container().read(notes::selectedRiverIdProvider), std::nullopt);
}

}  // namespace
}  // namespace kestrova::home
