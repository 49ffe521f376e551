// A note page in a narrow pane: the header gives up its shortcuts instead of asking for more
// width than the pane has, so the text wraps at the pane's edge rather than running past it.
#include <gtest/gtest.h>

#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

bool shown(Gtk::Widget& w) {
    return w.get_visible() && w.get_child_visible() && w.get_mapped();
}

TEST_F(PageFixture, ANarrowPageKeepsItsTextInsideAndTheShortcutsComeBackWhenWide) {
    const auto id = createNote(
        "Write anything here: a thought, a list, a plan for the week. It stays on this device, "
        "and there is nothing to set up first.\n\n## A note can do more\n\n"
        "- New notes start in the field at the bottom of the home screen.\n"
        "- Type \"Call Mum Friday at 6pm\" in that field and a reminder appears above it.\n\n"
        "Read [[Find anything]] and [[Your notes stay yours]].");
    auto& p = open(id);
    int minimum = 0, natural = 0;
    p.get_preferred_width(minimum, natural);
    EXPECT_LE(minimum, 300) << "the page asks a narrow pane for more than it has";

    // 280: narrow enough that the header keeps only what fits (the saving badge floats).
    for (int width : {280, 420}) {
        window->resize(width, 700);
        settle();
        gtk_test::pump(30);
        SCOPED_TRACE(width);
        EXPECT_LE(p.get_allocated_width(), width);
        EXPECT_LE(view().get_allocated_width(), width) << "the text runs past the page's edge";
        EXPECT_TRUE(shown(p.titleEntry()));
        EXPECT_TRUE(shown(p.actionsButton())) << "the note's menu is the way to what left";
        // Whatever stays in the header lies inside the page.
        for (Gtk::Widget* w : std::vector<Gtk::Widget*>{&p.titleEntry(), &p.actionsButton()}) {
            int x = 0, y = 0;
            ASSERT_TRUE(w->translate_coordinates(p, 0, 0, x, y));
            EXPECT_GE(x, 0);
            EXPECT_LE(x + w->get_allocated_width(), p.get_allocated_width());
        }
        // The title wraps inside the text's column, never past the page's edge.
        EXPECT_LE(p.titleEntry().get_allocated_width(), width);
    }

    window->resize(900, 700);
    settle();
    gtk_test::pump(30);
    EXPECT_TRUE(shown(p.undoButton()));
    EXPECT_TRUE(shown(p.redoButton()));
    EXPECT_TRUE(shown(p.linkNoteButton()));
    // In their packed order: the shortcuts, then the note's menu at the end of the row.
    auto left = [&](Gtk::Widget& w) {
        int x = 0, y = 0;
        w.translate_coordinates(p, 0, 0, x, y);
        return x;
    };
    EXPECT_LT(left(p.linkNoteButton()), left(p.undoButton()));
    EXPECT_LT(left(p.undoButton()), left(p.redoButton()));
    EXPECT_LT(left(p.redoButton()), left(p.actionsButton()));
    EXPECT_GT(p.titleEntry().get_allocated_width(), 200) << "the title takes the text's width";
    screenshot("narrow-page-wide");

    // Made narrow again after it was wide: the text follows (it kept its wide width before).
    window->resize(280, 700);
    settle();
    gtk_test::pump(30);
    EXPECT_LE(view().get_allocated_width(), 280) << "the text kept the width it had";
    int lastY = 0, lastHeight = 0;
    view().get_line_yrange(view().get_buffer()->end(), lastY, lastHeight);
    EXPECT_GE(view().get_allocated_height(), lastY + lastHeight)
        << "re-wrapped taller, the text's last lines are cut off";
    EXPECT_LE(p.titleEntry().get_allocated_width(), 280);
    screenshot("narrow-page-narrow-again");
}

}  // namespace
}  // namespace kestrova::thought_editor::view
