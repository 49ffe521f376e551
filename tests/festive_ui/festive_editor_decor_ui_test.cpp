// What the festive layer lays over the editor's page, as real widgets: the cobwebs read once
// when a note loads and swept at its first edit, and the perch strip.
#include "features/festive/widgets/festive_editor_decor.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "features/festive/widgets/festive_spots.h"
#include "support/gtk_pump.h"

namespace kestrova::festive {
namespace {

TEST(EditorCobwebsUi, ShownWhenTheNoteLoadsAndSweptAtTheFirstEdit) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Window window;
    window.set_default_size(700, 400);
    FestiveEditorDecor decor;
    Gtk::Label page("A page");
    decor.add(page);
    window.add(decor);
    window.show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return decor.cobwebs().get_mapped(); }, 3000));
    decor.cobwebs().setReducedMotion([] { return false; });

    decor.noteLoaded(41, 3);
    EXPECT_EQ(decor.cobwebs().shownLevel(), 3);
    decor.noteLoaded(41, 0);  // the same note again: read once, kept
    EXPECT_EQ(decor.cobwebs().shownLevel(), 3);
    gtk_test::pump(100);

    decor.edited();
    EXPECT_TRUE(decor.cobwebs().sweeping());
    EXPECT_EQ(decor.cobwebs().shownLevel(), 3);  // falling, then gone
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return decor.cobwebs().shownLevel() == 0; }, 3000));

    // Another note shows its own webs at once; with motion reduced they go without a fall.
    decor.noteLoaded(42, 1);
    EXPECT_EQ(decor.cobwebs().shownLevel(), 1);
    decor.cobwebs().setReducedMotion([] { return true; });
    decor.edited();
    EXPECT_FALSE(decor.cobwebs().sweeping());
    EXPECT_EQ(decor.cobwebs().shownLevel(), 0);
    // The perch strip along the top registers as a place to hang below.
    bool registered = false;
    for (const BatPerch& p : mappedBatPerches()) {
        registered =
            registered || (p.widget == &decor.perch() && p.kind == BatPerchKind::hangBelow);
    }
    EXPECT_TRUE(registered);
    EXPECT_EQ(decor.perch().get_allocated_width(), 700 - 48);
}

}  // namespace
}  // namespace kestrova::festive
