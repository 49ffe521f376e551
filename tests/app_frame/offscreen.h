// Shows a widget in an offscreen window under the virtual display, pumps the main loop and
// saves screenshots.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>
#include "support/test_paths.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/gtk_pump.h"

namespace kestrova::app::testing {

using gtk_test::initGtk;
using gtk_test::pump;
using gtk_test::pumpUntil;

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
