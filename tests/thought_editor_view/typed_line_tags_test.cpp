// A key typed into a line retags that line only: the buffer then carries, character for character,
// the tags a view opened afresh on the same document gives it, and the text view redraws the typed
// line, not the line after it (a retag that reached past the line's break laid out and drew the
// next line again on every key).
#include <gdk/gdkkeysyms.h>
#include <gtkmm/settings.h>

#include <set>
#include <string>
#include <vector>

#include "document/conversions.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view::testing {
namespace {

class TypedLineTags : public ViewFixture {};

TEST_F(TypedLineTags, AKeyRetagsItsLineAsAFreshViewTagsItAndRedrawsNoOtherLine) {
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    struct Case {
        const char* name;
        const char* markdown;
        bool atStart;  // typed at the first block's start, else at its end
        const char* typed;
        bool sameHeight;  // the typed line keeps its height: nothing below it moves
    };
    const Case cases[] = {
        {"paragraph before a paragraph", "first line\n\nsecond line", false, "yz", true},
        {"bold run to the line's end", "some **bold**\n\nsecond line", false, "yz", true},
        {"list item before a list item", "- one\n- two", false, "yz", true},
        {"done task before a paragraph", "- [x] done\n\nafter", false, "yz", true},
        {"heading before a paragraph", "# Heading\n\nafter", false, "yz", true},
        {"code before a paragraph", "```\ncode\n```\n\nafter", false, "yz", true},
        {"paragraph made a heading", "first line\n\nsecond line", true, "# ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(markdownToDocument(c.markdown));
        const auto& first = *editor->document().blocks().front();
        caret(first.id, c.atStart ? 0 : first.text.text.size());
        type("x");  // the first key of a note differs from the steady ones
        gtk_test::pump(100);

        double bottom = 0;
        auto watch = view->signal_draw().connect(
            [&](const Cairo::RefPtr<Cairo::Context>& cr) {
                double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                cr->get_clip_extents(x1, y1, x2, y2);
                bottom = std::max(bottom, y2);
                return false;
            },
            false);
        type(c.typed);
        gtk_test::pump(150);
        watch.disconnect();
        expectInSync();

        int lineTop = 0;
        int lineHeight = 0;
        view->get_line_yrange(view->get_buffer()->get_iter_at_line(0), lineTop, lineHeight);
        int x = 0;
        int lineBottom = 0;
        view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, 0, lineTop + lineHeight, x,
                                      lineBottom);
        if (c.sameHeight) {
            EXPECT_GT(bottom, 0) << "the key was drawn";
            // A pixel or two more: the caret and GTK's rounding of the line's area.
            EXPECT_LE(bottom, lineBottom + 2) << "drawn below the typed line";
        }

        const auto typed = tagRunsPerLine(view->get_buffer());
        const Document document = editor->document();
        window->remove();
        view.reset();
        window.reset();
        editor.reset();
        open(document);
        EXPECT_EQ(typed, tagRunsPerLine(view->get_buffer()));
        window->remove();
        view.reset();
        window.reset();
        editor.reset();
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
