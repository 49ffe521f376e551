// Shows a widget in an offscreen window under the virtual display, pumps the main loop and
// saves screenshots.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace kestrova::app::testing {

inline bool initGtk() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        return true;
    }();
    return ok;
}

// Runs the main loop until `done` or `ms` have passed; true when `done` became true.
inline bool pumpUntil(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // Bounded: running animations keep the loop busy forever.
        for (int i = 0; i < 50 && Glib::MainContext::get_default()->iteration(false); ++i) {
        }
        if (done && done()) {
            return true;
        }
        g_usleep(2000);
    }
    return done && done();
}

inline void pump(int ms) {
    pumpUntil({}, ms);
}

// Saves the window's pixels as <artifact dir>/<name>.png; returns the path.
inline std::filesystem::path savePng(Gtk::OffscreenWindow& window, const std::string& name) {
    auto pixbuf = window.get_pixbuf();
    if (!pixbuf) {
        return {};
    }
    std::filesystem::create_directories(KESTROVA_ARTIFACT_DIR);
    const auto path = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / (name + ".png");
    pixbuf->save(path.string(), "png");
    return path;
}

}  // namespace kestrova::app::testing
