// What a keystroke repaints, through the real page under the virtual display: every widget's
// draws are recorded (in window coordinates) from the key through its draft and save until the
// frames go quiet, and only the typed line may have been drawn.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

struct Draw {
    std::string widget;
    Gdk::Rectangle area;  // in the window's coordinates
    // It holds the text or the badge (so draws with the union of both as its clip), or it is
    // the text view; taken as it draws (a widget may be gone by the end).
    bool holder = false;
    bool text = false;
};

class TypingDamage : public PageFixture {
  protected:
    // Records every draw of every widget now in the window (internal children included).
    void recordDraws() {
        connections.clear();
        watch(*window);
    }
    void watch(Gtk::Widget& widget) {
        connections.push_back(widget.signal_draw().connect(
            [this, &widget](const Cairo::RefPtr<Cairo::Context>& cr) {
                double x1 = 0;
                double y1 = 0;
                double x2 = 0;
                double y2 = 0;
                cr->get_clip_extents(x1, y1, x2, y2);
                int wx = 0;
                int wy = 0;
                widget.translate_coordinates(*window, static_cast<int>(x1), static_cast<int>(y1),
                                             wx, wy);
                draws.push_back(
                    {G_OBJECT_TYPE_NAME(widget.gobj()),
                     Gdk::Rectangle(wx, wy, static_cast<int>(x2 - x1), static_cast<int>(y2 - y1)),
                     view().is_ancestor(widget) || page->savingBadge().is_ancestor(widget),
                     &widget == &view()});
                return false;
            },
            false));
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            gtk_container_forall(
                container->gobj(),
                [](GtkWidget* child, gpointer self) {
                    static_cast<TypingDamage*>(self)->watch(*Glib::wrap(child));
                },
                this);
        }
    }
    // Runs the loop until no widget drew for a quarter of a second (bounded).
    bool untilQuiet() {
        std::size_t seen = draws.size();
        auto quietSince = std::chrono::steady_clock::now();
        return gtk_test::pumpUntil(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (draws.size() != seen) {
                    seen = draws.size();
                    quietSince = now;
                }
                return now - quietSince > 250ms;
            },
            5000);
    }

    std::vector<sigc::connection> connections;
    std::vector<Draw> draws;
};

TEST_F(TypingDamage, AKeyWithItsDraftAndSaveRepaintsOnlyItsLine) {
    // A blinking caret would draw on its own.
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    open(createNote("Groceries\nmilk and bread\n\nsecond line"));
    view().grab_focus();
    auto buffer = view().get_buffer();
    auto end = buffer->get_iter_at_line(0);
    end.forward_to_line_end();
    buffer->place_cursor(end);
    ASSERT_TRUE(untilQuiet());
    // The first key turns the undo button on; the one recorded below is a steady key.
    key(view(), GDK_KEY_x);
    advance(300ms);
    ASSERT_TRUE(untilQuiet());

    const int titleWidth = page->titleEntry().get_allocated_width();
    recordDraws();
    draws.clear();
    key(view(), GDK_KEY_y);
    advance(300ms);
    ASSERT_TRUE(untilQuiet());
    ASSERT_FALSE(draws.empty()) << "the key was drawn";
    // Allowed: the text view's own area (the typed line and what it moves below) and the saving
    // badge fading in and out in its place while the key is not stored yet.
    const auto areaOf = [&](Gtk::Widget& widget) {
        int x = 0;
        int y = 0;
        widget.translate_coordinates(*window, 0, 0, x, y);
        return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
    };
    const Gdk::Rectangle text = areaOf(view());
    const Gdk::Rectangle badge = areaOf(page->savingBadge());
    const auto inside = [](const Gdk::Rectangle& inner, const Gdk::Rectangle& outer) {
        return inner.get_x() >= outer.get_x() && inner.get_y() >= outer.get_y() &&
               inner.get_x() + inner.get_width() <= outer.get_x() + outer.get_width() &&
               inner.get_y() + inner.get_height() <= outer.get_y() + outer.get_height();
    };
    bool sawText = false;
    for (const Draw& d : draws) {
        if (d.holder) {
            continue;
        }
        sawText = sawText || d.text;
        EXPECT_TRUE(inside(d.area, text) || inside(d.area, badge))
            << d.widget << " drew " << d.area.get_x() << "," << d.area.get_y() << " "
            << d.area.get_width() << "x" << d.area.get_height()
            << " outside the text and the badge";
    }
    EXPECT_TRUE(sawText);
    EXPECT_EQ(page->titleEntry().get_allocated_width(), titleWidth)
        << "the header was laid out again";
}

}  // namespace
}  // namespace kestrova::thought_editor::view
