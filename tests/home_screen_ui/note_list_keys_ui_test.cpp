// The note list and the panes driven with the real pointer and keyboard: empty room under the
// rows selects nothing, Up, Down and Enter walk and open the list with a visible focus ring, and
// a pane lets go of a note that is deleted, archived away or hidden by the lock.
#include <gtest/gtest.h>

#include "features/home_screen/providers/editor_workspace_provider.h"
#include "home_ui_support.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::pointAtEntry;
using testing::screenshot;

// The helpers read through the rig's own list, workspace and repository, so each test compares
// what the screen shows with what the store was told. Changes reach the list and the panes while
// the GTK loop runs, which is why the tests poll with pumpUntil instead of checking straight after
// an action.
class NoteListKeysUi : public HomeUiTest {
  protected:
    static std::vector<int> noteRows(NoteListView& list) {
        // Holds positions in the model's entries, not note ids. Entries of other kinds are skipped
        // but still counted: a header followed by two notes gives {1, 2}. The numbers can
        // therefore go straight to rowRect and pointAtEntry.
        std::vector<int> out;
        const auto& entries = list.data()->model.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].kind == NoteListEntryKind::thought) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    static std::set<std::int64_t> openIds(HomeRig& rig) {
        return rig.screen().workspace().workspace().state().openThoughtIds();
    }
    // Returns only once the repository has finished, so the id is usable at once, though the list
    // may not show the note yet.
    static std::int64_t create(HomeRig& rig, const std::string& text) {
        return runUntilComplete(
            rig.container().read(notes::thoughtsRepositoryProvider)->create(text));
    }
};

TEST_F(NoteListKeysUi, AClickBelowTheLastNoteOpensNothing) {
    HomeRig rig(freshFile("keys-empty-room"), 1280, 720, false);
    create(rig, "First");
    create(rig, "Second");
    NoteListView& list = rig.screen().list();
    // Both rows must be in the model before the last one is measured, or the point below would be
    // taken from a shorter list.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return noteRows(list).size() == 2; }, 5000));
    const Gdk::Rectangle last = list.rowRect(noteRows(list).back());
    const int below = last.get_y() + last.get_height() + 60;
    // Keeps the point inside the canvas. Further down, the click would miss the list and the test
    // would prove nothing.
    ASSERT_LT(below, list.canvas().get_allocated_height());
    EXPECT_EQ(list.entryAt(below), -1);
    gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), last.get_width() / 2, below);
    gtk_test::button(true);
    gtk_test::button(false);
    // Nothing is expected to happen, so there is no condition to wait for; the loop runs a fixed
    // time in which a wrongly opened note would show up.
    gtk_test::pump(300);
    EXPECT_TRUE(openIds(rig).empty()) << "the empty room opened a note";
    // The row itself still opens.
    pointAtEntry(list, noteRows(list).back());
    // The same press and release on a real row must open exactly one note, which shows that the
    // earlier click had no effect because of where it landed, not because input never arrived.
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return openIds(rig).size() == 1; }, 5000));
}

TEST_F(NoteListKeysUi, UpDownAndEnterWalkTheListBehindAVisibleFocusRing) {
    HomeRig rig(freshFile("keys-walk"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    const std::vector<int> rows = noteRows(list);
    ASSERT_GE(rows.size(), 3u);
    // Tab carries the keyboard from the list and Shift+Tab back, as through any control.
    list.canvas().grab_focus();
    gtk_test::pointerTo(GTK_WIDGET(rig.window().gobj()), 640, 360);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.canvas().has_focus(); }, 3000));
    gtk_test::keyChord({GDK_KEY_Tab});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !list.canvas().has_focus(); }, 3000));
    gtk_test::keyChord({GDK_KEY_Shift_L, GDK_KEY_Tab});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.canvas().has_focus(); }, 3000));
    // The control before the list wears the ring in the scheme's colour, not a faint dash.
    gtk_test::keyChord({GDK_KEY_Shift_L, GDK_KEY_Tab});
    Gtk::Widget* button = rig.window().get_focus();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button, &list.canvas());
    EXPECT_TRUE(button->has_visible_focus());
    GtkStyleContext* style = button->get_style_context()->gobj();
    gint outline = 0;
    GtkBorderStyle outlineStyle = GTK_BORDER_STYLE_NONE;
    // Asks for the style in the button's current state, so the values are those that apply while
    // it holds the focus.
    gtk_style_context_get(style, gtk_style_context_get_state(style), "outline-width", &outline,
                          "outline-style", &outlineStyle, nullptr);
    EXPECT_GE(outline, 2);
    EXPECT_EQ(outlineStyle, GTK_BORDER_STYLE_SOLID);
    gtk_test::keyChord({GDK_KEY_Tab});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.canvas().has_focus(); }, 3000));

    const auto& entries = list.data()->model.entries;
    ASSERT_GE(list.keyboardRow(), 0) << "reached by Tab, the list marks no row";
    const int first = list.keyboardRow();
    gtk_test::keyChord({GDK_KEY_Down});
    gtk_test::keyChord({GDK_KEY_Down});
    gtk_test::keyChord({GDK_KEY_Down});
    gtk_test::keyChord({GDK_KEY_Up});
    const int marked = list.keyboardRow();
    // Three steps down and one up must end below the start. The exact row is left open, so the
    // check holds however many entries a key press passes.
    EXPECT_GT(marked, first);
    EXPECT_TRUE(list.canvas().has_visible_focus());
    screenshot(rig.window(), "home-list-keyboard-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(rig.window(), "home-list-keyboard-dark");
    // The theme runtime is shared by the whole process, so the light theme is put back for
    // whatever runs next.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);

    // Down to a note row, then Enter opens that very note.
    while (entries[static_cast<std::size_t>(list.keyboardRow())].kind !=
           NoteListEntryKind::thought) {
        const int before = list.keyboardRow();
        gtk_test::keyChord({GDK_KEY_Down});
        // Ends the test if Down no longer moves the mark, as at the end of the list, where this
        // loop would otherwise never finish.
        ASSERT_NE(list.keyboardRow(), before);
    }
    const std::int64_t id = entries[static_cast<std::size_t>(list.keyboardRow())].thought->id;
    gtk_test::keyChord({GDK_KEY_Return});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return openIds(rig).contains(id); }, 5000));
}

TEST_F(NoteListKeysUi, APaneLetsGoOfANoteThatIsDeletedOrArchivedWhileOpen) {
    HomeRig rig(freshFile("keys-gone"), 1600, 800, false);
    const auto deleted = create(rig, "Deleted elsewhere");
    const auto archived = create(rig, "Archived elsewhere");
    auto workspace = rig.container().read(notes::editorWorkspaceProvider);
    workspace->apply(
        [&](const EditorWorkspace& w) { return w.openThought(deleted).openThought(archived); });
    // Both notes have to be open first, or the checks that they are gone would pass without a pane
    // having let go of anything.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return openIds(rig).size() == 2; }, 3000));
    auto repository = rig.container().read(notes::thoughtsRepositoryProvider);
    runUntilComplete(repository->deleteThought(deleted));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !openIds(rig).contains(deleted); }, 5000));
    runUntilComplete(repository->archiveThought(archived));
    // Empty covers both notes: the archived one has closed and the deleted one has not come back.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return openIds(rig).empty(); }, 5000));
}

TEST_F(NoteListKeysUi, ASensitiveNoteOpenAtQuitHasNoTabAfterTheRestart) {
    const fs::path file = freshFile("keys-sensitive");
    // Declared outside the block because the id must outlive the first rig, whose destruction at
    // the closing brace stands for quitting.
    std::int64_t id = 0;
    {
        HomeRig rig(file, 1600, 800, false);
        id = create(rig, "Salary talk");
        rig.container().read(notes::editorWorkspaceProvider)->apply([&](const EditorWorkspace& w) {
            return w.openThought(id);
        });
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return openIds(rig).contains(id); }, 3000));
        // The note turns sensitive while its tab is open, so the open tab and the mark both
        // precede the quit.
        runUntilComplete(
            rig.container().read(notes::thoughtsRepositoryProvider)->setThoughtSensitive(id, true));
        gtk_test::pump(200);
    }
    HomeRig again(file, 1600, 800, false);
    // A precondition: only while sensitive notes are hidden does the missing tab say anything
    // about the lock.
    ASSERT_TRUE(again.container().read(sensitive::sensitiveAccessProvider).isHidden());
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !openIds(again).contains(id); }, 5000))
        << "the locked note kept its tab and title";
}

}  // namespace
}  // namespace kestrova::home
