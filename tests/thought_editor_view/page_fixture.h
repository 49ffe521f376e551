// The routed note page in a real window over a real database with a manual clock, with helpers
// that send keys through GTK's own path.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "../thought_editor_state/editor_state_support.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "support/key_events.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view {

using namespace std::chrono_literals;

// Puts one ThoughtEditorPage at a time into a real window on the services of EditorStateFixture. A
// test calls open, acts through the key and typing helpers, and reads the result from the page or
// the database. The helpers that change something end in settle, so their effects can be checked
// straight after the call. The reference open returns is good until close, which TearDown runs as
// well.
class PageFixture : public ::testing::Test, public thought_editor::testing::EditorStateFixture {
  protected:
    void SetUp() override {
        // Set before GTK starts, so key events don't pass through whichever input method the
        // desktop has configured.
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
    }
    void TearDown() override { close(); }

    ThoughtEditorPage& open(std::int64_t id, ThoughtEditorPageOptions options = {}) {
        page = std::make_unique<ThoughtEditorPage>(id, services(), std::move(options));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 700);
        window->add(*page);
        window->show_all();
        settle();
        gtk_test::pump(30);
        return *page;
    }
    void close() {
        // The page is taken out of the window while both still exist, then destroyed first. With
        // nothing open, as after a skipped SetUp, this does nothing.
        if (window && page) {
            window->remove();
        }
        page.reset();
        window.reset();
        settle();
    }
    DocumentView& view() { return *page->documentView(); }

    void key(Gtk::Widget& widget, guint keyval, guint state = 0) {
        gtk_test::sendKey(GTK_WIDGET(widget.gobj()), keyval, state);
        settle();
    }
    void typeAtEndOfFirstLine(const std::string& text) {
        auto buffer = view().get_buffer();
        auto at = buffer->get_iter_at_line(0);
        // From the end of a line this call moves on to the end of the next one, so the first line
        // must not be empty.
        at.forward_to_line_end();
        buffer->place_cursor(at);
        buffer->insert_interactive_at_cursor(text);
        settle();
    }

    // The window as it is on screen (popovers and overlay cards included), as a test artefact.
    void screenshot(const std::string& name) {
        gtk_test::pump(20);
        auto gdkWindow = window->get_window();
        ASSERT_TRUE(gdkWindow);
        auto image =
            Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
        ASSERT_TRUE(image);
        design::gallery::saveArtifact(image, name);
    }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<ThoughtEditorPage> page;
};

}  // namespace kestrova::thought_editor::view
