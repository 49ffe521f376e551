// Steps on the home screen and the command palette that several journeys take, read off the
// window as a user sees it.
#pragma once

#include <gdk/gdkkeysyms.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "journeys/journey_app.h"
#include "support/test_paths.h"

namespace kestrova::journeys {

// A click with a modifier held (Control toggles a row into the group, Shift takes a range).
inline void clickWith(JourneyApp& app, unsigned modifier, GtkWidget* widget, int x, int y) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    app.pointerTo(widget, x, y);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    XFlush(display);
    app.pump(std::chrono::milliseconds(40));
    app.clickAt(widget, x, y);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, CurrentTime);
    XFlush(display);
    app.pump(std::chrono::milliseconds(60));
}

// Now (and `offset` from now) in seconds since the epoch, as the database stores dates.
inline std::string nowSeconds(std::chrono::seconds offset = {}) {
    const auto at = std::chrono::system_clock::now() + offset;
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
}

// The open note's text view (the first one shown).
inline GtkWidget* noteTextView(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return GTK_IS_TEXT_VIEW(w) &&
               gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-document-view");
    });
}

// The titles of the editor tabs on screen.
// Whether some text view has the keyboard (a new note's page is ready for typing).
inline bool textHasKeyboard(const JourneyApp& app) {
    return app.find([](GtkWidget* w) { return GTK_IS_TEXT_VIEW(w) && gtk_widget_has_focus(w); }) !=
           nullptr;
}

// Ctrl+N, and on into the new note's text: a blank note starts at its title, whose Enter goes on
// into the text. False when either never took the keyboard.
inline bool newNoteAtItsText(JourneyApp& app) {
    app.keys({GDK_KEY_Control_L, GDK_KEY_n});
    const auto hasKeyboard = [&](const char* name) {
        return app.find([&](GtkWidget* w) {
            return GTK_IS_TEXT_VIEW(w) && gtk_widget_has_focus(w) &&
                   (name == nullptr ? gtk_style_context_has_class(gtk_widget_get_style_context(w),
                                                                  "kv-document-view")
                                    : std::string(gtk_widget_get_name(w)) == name);
        }) != nullptr;
    };
    if (!app.waitFor([&] { return hasKeyboard("thought-editor-title"); })) {
        return false;
    }
    app.keys({GDK_KEY_Return});
    return app.waitFor([&] { return hasKeyboard(nullptr); });
}

inline std::vector<std::string> openTabTitles(const JourneyApp& app) {
    std::vector<std::string> titles;
    for (GtkWidget* w : app.findAll([](GtkWidget* w) {
             return GTK_IS_LABEL(w) && std::string(gtk_widget_get_name(w)) == "editor-tab-title";
         })) {
        titles.emplace_back(gtk_label_get_text(GTK_LABEL(w)));
    }
    return titles;
}

inline bool showsOpenNote(const JourneyApp& app, const std::string& title) {
    for (const std::string& t : openTabTitles(app)) {
        if (t == title) {
            return true;
        }
    }
    return false;
}

// The whole text of a text view's buffer; empty when there is no view.
inline std::string textOfView(GtkWidget* view) {
    if (view == nullptr) {
        return "";
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return text;
}

// Scrolls the page holding `widget` until it is in view, as the wheel would.
inline void scrollIntoView(GtkWidget* widget) {
    GtkWidget* scroller = gtk_widget_get_ancestor(widget, GTK_TYPE_SCROLLED_WINDOW);
    GtkWidget* content = scroller != nullptr ? gtk_bin_get_child(GTK_BIN(scroller)) : nullptr;
    int x = 0;
    int y = 0;
    if (content != nullptr && gtk_widget_translate_coordinates(widget, content, 0, 0, &x, &y)) {
        GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
        gtk_adjustment_set_value(v, std::max(0, y - 120));
    }
}

// A note row to seed, with a sync id of its own.
inline std::string noteSeed(int id, const std::string& title, const std::string& t) {
    return "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
           "created_at, updated_at, sync_id) VALUES (" +
           std::to_string(id) + ", '" + title + "', 'Some words.', 'markdown', 'Some words.', '" +
           title + "', " + t + ", " + t + ", 'b7a1c0de-0000-4000-8000-" +
           std::string(12 - std::to_string(id).size(), '0') + std::to_string(id) + "')";
}

// The list's rows are drawn, not widgets: the row of a note is where a click opens it. Clicks
// down the list until each title has opened once (whether a click opens a tab of its own or
// takes over the one there).
inline std::map<std::string, int> rowsOfNotes(JourneyApp& app, GtkWidget* list,
                                              const std::vector<std::string>& titles) {
    std::map<std::string, int> rows;
    const int height = gtk_widget_get_allocated_height(list);
    for (int y = 12; y < height && y < 500 && rows.size() < titles.size(); y += 16) {
        std::set<std::string> before;
        for (const std::string& t : openTabTitles(app)) {
            before.insert(t);
        }
        app.clickAt(list, 120, y);
        app.waitFor(
            [&] {
                for (const std::string& title : titles) {
                    if (!rows.contains(title) && showsOpenNote(app, title) &&
                        !before.contains(title)) {
                        rows[title] = y;
                        return true;
                    }
                }
                return false;
            },
            400ms);
    }
    return rows;
}

// Whether a routed page (or its dimmed barrier) lies over the home: the home stays shown under
// a page that does not cover the window, such as the settings drawer.
inline bool pageOverHome(const JourneyApp& app) {
    GtkWidget* home = app.findNamed("HomeScreen");
    GtkWidget* router = home != nullptr ? gtk_widget_get_ancestor(home, GTK_TYPE_OVERLAY) : nullptr;
    while (router != nullptr && std::string(gtk_widget_get_name(router)) != "RouterView") {
        router = gtk_widget_get_ancestor(gtk_widget_get_parent(router), GTK_TYPE_OVERLAY);
    }
    if (router == nullptr) {
        return false;
    }
    bool aboveHome = false;
    bool covered = false;
    GList* layers = gtk_container_get_children(GTK_CONTAINER(router));
    for (GList* l = layers; l != nullptr; l = l->next) {
        GtkWidget* layer = GTK_WIDGET(l->data);
        if (layer == home || gtk_widget_is_ancestor(home, layer)) {
            aboveHome = true;
        } else if (aboveHome && gtk_widget_get_mapped(layer)) {
            covered = true;
        }
    }
    g_list_free(layers);
    return covered;
}

// The home screen with its list is the page on top, and the palette is closed.
inline bool homeOnTop(const JourneyApp& app) {
    return app.findNamed("HomeScreen") != nullptr && app.findText("Go to Notes") == nullptr &&
           app.findNamed("home-note-list") != nullptr && !pageOverHome(app);
}

// Opens the command palette with Ctrl+K, types the query and clicks the command titled `title`.
// False when the palette or the command never showed.
inline bool runPaletteCommand(JourneyApp& app, const std::string& query, const std::string& title) {
    app.keys({GDK_KEY_Control_L, GDK_KEY_k});
    if (app.waitForNamed("palette-title", 5s) == nullptr) {
        return false;
    }
    app.type(query);
    GtkWidget* row = nullptr;
    app.waitFor(
        [&] {
            row = app.find([&](GtkWidget* w) {
                return GTK_IS_LABEL(w) && std::string(gtk_widget_get_name(w)) == "palette-title" &&
                       title == gtk_label_get_text(GTK_LABEL(w));
            });
            return row != nullptr;
        },
        5s);
    if (row == nullptr) {
        return false;
    }
    app.click(row);
    return true;
}

// Where the first start of a journey across a quit makes its profile; set only in that start.
inline constexpr const char* kFirstStartProfile = "KESTROVA_JOURNEY_FIRST_START_PROFILE";

// The running test again in a process of its own (the profile's lock goes with the process that
// took it), with kFirstStartProfile set to `profile`; true when it passed. Its output goes where
// this one's goes.
inline bool runFirstStart(const std::filesystem::path& profile) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    gchar* argv[] = {const_cast<gchar*>(self.c_str()), const_cast<gchar*>(filter.c_str()), nullptr};
    g_auto(GStrv) env = g_get_environ();
    env = g_environ_setenv(env, kFirstStartProfile, profile.c_str(), TRUE);
    gint status = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_sync(nullptr, argv, env, G_SPAWN_CHILD_INHERITS_STDIN, nullptr, nullptr, nullptr,
                      nullptr, &status, &error)) {
        ADD_FAILURE() << "the first start did not run: " << error->message;
        return false;
    }
    return g_spawn_check_wait_status(status, nullptr);
}

// What the X server shows of the window now, saved as a test artefact (`name`.png).
inline void saveScreenshot(JourneyApp& app, const std::string& name) {
    app.pump(std::chrono::milliseconds(200));
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(app.window()));
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    if (shot == nullptr) {
        return;
    }
    const std::filesystem::path dir(KESTROVA_ARTIFACT_DIR);
    std::filesystem::create_directories(dir);
    gdk_pixbuf_save(shot, (dir / (name + ".png")).c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
}

// Ctrl+Q, and the window gone from the screen (the close asks nothing here).
inline void quitWithCtrlQ(JourneyApp& app) {
    app.keys({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(app.waitFor(
        [&] {
            GtkWindow* window = app.window();
            return window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window));
        },
        20s))
        << "the window stayed";
}

}  // namespace kestrova::journeys
