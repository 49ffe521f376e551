// The kept places of lines' first characters against what the text view gives when asked afresh,
// after each kind of change that may move a line's start: the places are asked for every line
// before the change (so each is kept), and after it every line's kept place must be the box
// `get_iter_location` gives.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <vector>

#include "features/thought_editor/view/ui/line_start_places.h"
#include "gallery_support.h"
#include "support/gtk_pump.h"
#include "support/key_events.h"

namespace kestrova::thought_editor::view::testing {
namespace {

struct Scene {
    Gtk::Window window;
    Gtk::TextView view;
    Glib::RefPtr<Gtk::TextBuffer> buffer = view.get_buffer();

    Gtk::TextIter at(int line, int offset = 0) {
        return buffer->get_iter_at_line_offset(line, offset);
    }
    void caret(int line, int offset = 0) { buffer->place_cursor(at(line, offset)); }
    std::vector<Gdk::Rectangle> fresh() {
        std::vector<Gdk::Rectangle> out;
        for (int line = 0; line < buffer->get_line_count(); ++line) {
            Gdk::Rectangle box;
            view.get_iter_location(at(line), box);
            out.push_back(box);
        }
        return out;
    }
    // A key through the view's own event path, so the input method sees it.
    void key(guint keyval, guint state = 0) {
        gtk_test::sendKey(GTK_WIDGET(view.gobj()), keyval, state);
    }
};

std::string boxText(const Gdk::Rectangle& r) {
    return std::to_string(r.get_x()) + "," + std::to_string(r.get_y()) + " " +
           std::to_string(r.get_width()) + "x" + std::to_string(r.get_height());
}

TEST(LineStartPlaces, EveryKeptPlaceIsWhereTheTextViewPutsTheLineAfterEachChange) {
    // The built-in input method: Ctrl+Shift+U shows a preedit.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD";
    struct Case {
        const char* name;
        std::string text;
        std::function<void(Scene&)> before;  // after the places are first asked for
        std::function<void(Scene&)> change;
    };
    const std::string plain = "42\nfirst line of words\nsecond\nthird line\n\nlast";
    const Case cases[] = {
        {"text typed at a line's start", plain, nullptr,
         [](Scene& s) { s.buffer->insert(s.at(2), "typed "); }},
        {"a line inserted above", plain, nullptr,
         [](Scene& s) { s.buffer->insert(s.at(1), "a new line\nand another\n"); }},
        {"a line deleted above", plain, nullptr,
         [](Scene& s) { s.buffer->erase(s.at(1), s.at(2)); }},
        {"two lines joined", plain, nullptr,
         [](Scene& s) { s.buffer->erase(s.at(2, 6), s.at(3)); }},
        {"a narrower view rewraps a centred line",
         "a\n" + std::string(8, ' ') + "words " + "that wrap once the view is narrow\nb",
         [](Scene& s) {
             auto centred = s.buffer->create_tag();
             centred->property_justification() = Gtk::JUSTIFY_CENTER;
             s.buffer->apply_tag(centred, s.at(1), s.at(2));
         },
         [](Scene& s) { s.window.resize(180, 300); }},
        {"a margin tag applied to a line", plain, nullptr,
         [](Scene& s) {
             auto margin = s.buffer->create_tag();
             margin->property_left_margin() = 40;
             s.buffer->apply_tag(margin, s.at(3), s.at(3, 3));
         }},
        {"a margin tag's size changed", plain,
         [](Scene& s) {
             auto margin = s.buffer->create_tag("margin");
             margin->property_left_margin() = 10;
             s.buffer->apply_tag(margin, s.at(3), s.at(4));
         },
         [](Scene& s) {
             s.buffer->get_tag_table()->lookup("margin")->property_left_margin() = 50;
         }},
        {"a margin tag taken out of the table", plain,
         [](Scene& s) {
             auto margin = s.buffer->create_tag("margin");
             margin->property_indent() = 30;
             s.buffer->apply_tag(margin, s.at(3), s.at(4));
         },
         [](Scene& s) {
             s.buffer->get_tag_table()->remove(s.buffer->get_tag_table()->lookup("margin"));
         }},
        {"a larger font from the style", plain, nullptr,
         [](Scene& s) {
             auto css = Gtk::CssProvider::create();
             css->load_from_data("textview { font-size: 24px; }");
             s.view.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_USER);
         }},
        // Its font in points, which the resolution scales: a style another test left on the
        // screen may size the text in pixels, which it does not.
        {"the text scaled up (the screen's resolution)", plain,
         [](Scene& s) {
             auto css = Gtk::CssProvider::create();
             css->load_from_data("textview { font-size: 11pt; }");
             s.view.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_USER);
         },
         [](Scene&) { Gtk::Settings::get_default()->property_gtk_xft_dpi() = 144 * 1024; }},
        {"the view's margin and right-to-left direction", plain, nullptr,
         [](Scene& s) {
             s.view.set_left_margin(30);
             s.view.set_direction(Gtk::TEXT_DIR_RTL);
         }},
        // The top lines have no strong direction: they take the first strong line's below them.
        {"right-to-left text typed below a neutral top line", plain, nullptr,
         [&](Scene& s) { s.buffer->insert(s.at(1), hebrew + " "); }},
        {"the last strong text deleted below a neutral top line", "42\n\n" + hebrew + "\n12",
         nullptr, [](Scene& s) { s.buffer->erase(s.at(2), s.at(2, 4)); }},
        // An empty line after right-to-left text takes its direction, except under the caret,
        // where it takes the keyboard's.
        {"the caret left an empty line after right-to-left text", hebrew + "\n\nend",
         [](Scene& s) { s.caret(1); }, [](Scene& s) { s.caret(2, 1); }},
        {"the caret came onto an empty line after right-to-left text", hebrew + "\n\nend",
         [](Scene& s) { s.caret(2, 1); }, [](Scene& s) { s.caret(1); }},
        {"a preedit at a line's start", plain, [](Scene& s) { s.caret(2); },
         [](Scene& s) {
             s.key(GDK_KEY_U, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
             s.key(GDK_KEY_2);
             s.key(GDK_KEY_0);
         }},
        // Its size changes with no word to the buffer; the line's height stays the text's, and
        // the centred line's start moves left.
        {"an embedded widget at a centred line's start grown", "one\n two\nthree",
         [](Scene& s) {
             auto anchor = s.buffer->create_child_anchor(s.at(1));
             auto* box = Gtk::make_managed<Gtk::Label>();
             box->set_size_request(6, 4);
             box->show();
             s.view.add_child_at_anchor(*box, anchor);
             // A line's alignment is its first character's.
             auto centred = s.buffer->create_tag();
             centred->property_justification() = Gtk::JUSTIFY_CENTER;
             s.buffer->apply_tag(centred, s.at(1), s.at(2));
         },
         [](Scene& s) {
             for (auto* child : s.view.get_children()) {
                 child->set_size_request(30, 9);
             }
         }},
    };
    // The text's scale is the screen's for every case and test after its own.
    struct KeepDpi {
        int dpi = Gtk::Settings::get_default()->property_gtk_xft_dpi();
        ~KeepDpi() { Gtk::Settings::get_default()->property_gtk_xft_dpi() = dpi; }
    } keepDpi;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        s.buffer->set_text(c.text);
        s.window.set_default_size(420, 300);
        s.window.add(s.view);
        s.window.show_all();
        s.view.grab_focus();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return s.view.get_allocated_width() > 100; }, 5000));
        LineStartPlaces places(s.view);
        if (c.before) {
            c.before(s);
        }
        gtk_test::pump(30);
        const auto was = s.fresh();
        for (int line = 0; line < s.buffer->get_line_count(); ++line) {
            ASSERT_EQ(boxText(places.at(line)), boxText(was[static_cast<std::size_t>(line)]));
        }
        c.change(s);
        gtk_test::pump(50);
        const auto want = s.fresh();
        // The change must move some line's start, else the case shows nothing.
        const bool moved = want.size() != was.size() || [&] {
            for (std::size_t i = 0; i < want.size(); ++i) {
                if (boxText(want[i]) != boxText(was[i])) {
                    return true;
                }
            }
            return false;
        }();
        EXPECT_TRUE(moved);
        // The kept direction and start are a fresh ask's too; a line whose layout shows no
        // direction (an empty one) takes GTK's: its caret stands on the side it starts.
        LineStartPlaces asked(s.view);
        for (int line = 0; line < s.buffer->get_line_count(); ++line) {
            EXPECT_EQ(boxText(places.at(line)), boxText(want[static_cast<std::size_t>(line)]))
                << "line " << line;
            const auto kept = places.startOf(line);
            const auto fresh = asked.startOf(line);
            EXPECT_EQ(kept.rightToLeft, fresh.rightToLeft) << "line " << line;
            EXPECT_EQ(kept.edge, fresh.edge) << "line " << line;
            if (s.at(line).ends_line() && s.view.get_justification() == Gtk::JUSTIFY_LEFT &&
                s.view.get_direction() != Gtk::TEXT_DIR_RTL) {
                EXPECT_EQ(fresh.rightToLeft, fresh.box.get_x() > s.view.get_allocated_width() / 2)
                    << "empty line " << line;
            }
        }
        s.window.remove();
        Gtk::Settings::get_default()->property_gtk_xft_dpi() = keepDpi.dpi;
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
