// What a key and its save repaint in the composed app: the window's draws are recorded (each
// frame's clip rectangles) from a key typed into a note open beside the home list until its save
// is stored and the frames go quiet. Only the typed note's text, the saving badge, that note's
// row in the list and its own tab may be drawn; the rest of the window shows what it showed, and
// the note's tab strip keeps its tabs (a save that rebuilt them laid out and drew the strip).
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/router/ui/router_view.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/home_screen/widgets/editor_tab_strip.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/note_list_view.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "home_window_support.h"
#include "notes/welcome/welcome_notes.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"

namespace kestrova::app {
namespace {

using namespace std::chrono_literals;
using thought_editor::view::DocumentView;
using thought_editor::view::ThoughtEditorPage;

template <typename W>
W* findShown(GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget)) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<W*>(Glib::wrap(widget))) {
        return found;
    }
    W* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c != nullptr && found == nullptr; c = c->next) {
            found = findShown<W>(GTK_WIDGET(c->data));
        }
        g_list_free(children);
    }
    return found;
}

Gdk::Rectangle areaIn(Gtk::Widget& widget, Gtk::Window& window) {
    int x = 0;
    int y = 0;
    widget.translate_coordinates(window, 0, 0, x, y);
    return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
}

// The tabs in the strip's row, in order.
std::vector<GtkWidget*> tabsOf(home::EditorTabStrip& strip) {
    std::vector<GtkWidget*> tabs;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(strip.scroller().gobj()));
    if (GTK_IS_VIEWPORT(child)) {
        child = gtk_bin_get_child(GTK_BIN(child));
    }
    if (GTK_IS_CONTAINER(child)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* c = children; c != nullptr; c = c->next) {
            tabs.push_back(GTK_WIDGET(c->data));
        }
        g_list_free(children);
    }
    return tabs;
}

bool inside(const Gdk::Rectangle& inner, const Gdk::Rectangle& outer) {
    return inner.get_x() >= outer.get_x() && inner.get_y() >= outer.get_y() &&
           inner.get_x() + inner.get_width() <= outer.get_x() + outer.get_width() &&
           inner.get_y() + inner.get_height() <= outer.get_y() + outer.get_height();
}

TEST(SaveRepaintTest, AKeyAndItsSaveRepaintOnlyTheNoteItsBadgeAndItsRow) {
    if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
        GTEST_SKIP() << skip;
    }
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    auto app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = testing::showAtHome(*app, 1280, 720);
    ASSERT_NE(window, nullptr);
    auto database = app->container().read(databaseProvider);
    const std::string title = notes::welcomeNotes().back().title;
    std::int64_t id = 0;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto rows = runUntilComplete(database->customSelect(
                "SELECT id FROM thoughts WHERE title = ?", {db::SqlValue(title)}));
            id = rows.empty() ? 0 : rows.front().read<std::int64_t>("id");
            return id != 0;
        },
        10000));
    testing::homeOnTop(*app)->openThought(id, true);
    ThoughtEditorPage* page = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            page = findShown<ThoughtEditorPage>(GTK_WIDGET(window->gobj()));
            return page != nullptr && page->documentView() != nullptr &&
                   page->documentView()->get_mapped() && !page->documentView()->binding().loading();
        },
        10000));
    DocumentView& text = *page->documentView();
    auto buffer = text.get_buffer();
    auto end = buffer->get_iter_at_line(buffer->get_line_count() - 1);
    end.forward_to_line_end();
    buffer->place_cursor(end);
    text.grab_focus();
    const auto stored = [&](const std::string& typed) {
        return gtk_test::pumpUntil(
            [&] {
                const auto rows = runUntilComplete(
                    database->customSelect("SELECT id FROM thoughts WHERE id = ? AND body LIKE ?",
                                           {db::SqlValue(id), db::SqlValue("%" + typed + "%")}));
                return !rows.empty();
            },
            10000);
    };
    // The list's row carries the stored save: the save's refresh of the list reaches the window
    // through the database worker and may come well after the frames of the key went quiet.
    auto* list = findShown<home::NoteListView>(GTK_WIDGET(window->gobj()));
    ASSERT_NE(list, nullptr);
    const auto listed = [&] {
        const auto rows = runUntilComplete(database->customSelect(
            "SELECT updated_at FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
        const std::int64_t saved = rows.front().read<DateTime>("updated_at").epochMicros;
        return gtk_test::pumpUntil(
            [&] {
                const home::NoteListData* data = list->data();
                if (data == nullptr) {
                    return false;
                }
                for (const db::Thought& note : *data->notes) {
                    if (note.id == id) {
                        return note.updatedAt.epochMicros == saved;
                    }
                }
                return false;
            },
            10000);
    };
    // Quiet: no frame for a quarter of a second (bounded).
    std::vector<Gdk::Rectangle> drawn;
    const auto quiet = [&] {
        std::size_t seen = drawn.size();
        auto since = std::chrono::steady_clock::now();
        return gtk_test::pumpUntil(
            [&] {
                if (drawn.size() != seen) {
                    seen = drawn.size();
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since > 250ms;
            },
            10000);
    };
    auto recording = window->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>& cr) {
            cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr->cobj());
            for (int i = 0; list->status == CAIRO_STATUS_SUCCESS && i < list->num_rectangles; ++i) {
                const cairo_rectangle_t& r = list->rectangles[i];
                drawn.emplace_back(static_cast<int>(r.x), static_cast<int>(r.y),
                                   static_cast<int>(r.width), static_cast<int>(r.height));
            }
            cairo_rectangle_list_destroy(list);
            return false;
        },
        false);
    // The list lays itself out again, and repaints whole, at the first change of each minute
    // (its rows' times follow the clock): both keys go in one minute, so near its end this
    // waits for the next one (the first key's save takes that relayout, unrecorded).
    if (DateTime::now().epochMillis() % 60'000 > 45'000) {
        const std::int64_t minute = DateTime::now().epochMillis() / 60'000;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return DateTime::now().epochMillis() / 60'000 != minute; }, 20000));
    }
    // The first key starts the note's history and turns its undo on; the second is a steady one.
    gtk_test::keyChord({GDK_KEY_q});
    ASSERT_TRUE(stored("q"));
    ASSERT_TRUE(listed());
    ASSERT_TRUE(quiet());
    auto* tabs = findShown<home::EditorTabStrip>(GTK_WIDGET(window->gobj()));
    ASSERT_NE(tabs, nullptr);
    const std::vector<GtkWidget*> tabsBefore = tabsOf(*tabs);
    ASSERT_EQ(tabsBefore.size(), 1u);
    drawn.clear();
    gtk_test::keyChord({GDK_KEY_z});
    ASSERT_TRUE(stored("qz"));
    ASSERT_TRUE(listed());
    ASSERT_TRUE(quiet());
    recording.disconnect();

    ASSERT_FALSE(drawn.empty()) << "the key was drawn";
    const Gdk::Rectangle canvas = areaIn(list->canvas(), *window);
    Gdk::Rectangle row = list->rowRect(list->thoughtIndex(id));
    row = {row.get_x() + canvas.get_x(), row.get_y() + canvas.get_y(), row.get_width(),
           row.get_height()};
    const Gdk::Rectangle note = areaIn(text, *window);
    const Gdk::Rectangle badge = areaIn(page->savingBadge(), *window);
    // The saved note's new label reaches its tab, which keeps its widget and may redraw only
    // itself (its glyph, its title); the strip around it is neither rebuilt nor drawn.
    EXPECT_EQ(tabsOf(*tabs), tabsBefore) << "the save rebuilt the note's tabs";
    const Gdk::Rectangle tab = areaIn(*Glib::wrap(tabsBefore.front()), *window);
    for (const Gdk::Rectangle& r : drawn) {
        EXPECT_TRUE(inside(r, note) || inside(r, badge) || inside(r, row) || inside(r, tab))
            << "drew " << r.get_width() << "x" << r.get_height() << " at " << r.get_x() << ","
            << r.get_y() << " (the window is " << window->get_allocated_width() << "x"
            << window->get_allocated_height() << ")";
    }
    window->remove();
    app.reset();
    testing::pump();
}

}  // namespace
}  // namespace kestrova::app
