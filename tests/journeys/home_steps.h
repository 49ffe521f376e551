// Steps on the home screen and the command palette that several journeys take, read off the
// window as a user sees it.
#pragma once

#include <gdk/gdkkeysyms.h>

#include <gdk/gdk.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "journeys/journey_app.h"
#include "support/test_paths.h"

namespace kestrova::journeys {

// Now (and `offset` from now) in seconds since the epoch, as the database stores dates.
inline std::string nowSeconds(std::chrono::seconds offset = {}) {
    const auto at = std::chrono::system_clock::now() + offset;
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
}

// The titles of the editor tabs on screen.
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

// The home screen with its list is the page on top, and the palette is closed.
inline bool homeOnTop(const JourneyApp& app) {
    return app.findNamed("HomeScreen") != nullptr && app.findText("Go to Notes") == nullptr &&
           app.findNamed("home-note-list") != nullptr;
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

}  // namespace kestrova::journeys
