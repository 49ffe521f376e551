// GTK for the benchmarks that draw real widgets (run under a display, e.g. xvfb-run): one-time
// initialisation with animations off, the main context bound and the light theme applied.
#pragma once

#include <gtkmm/main.h>
#include <gtkmm/settings.h>

#include <cstdlib>

#include "core/async/main_loop.h"
#include "design/widgets/centred_scroll_column.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/view/caret_follow.h"

namespace kestrova::bench {

// False when there is no display (the benchmark then skips). Animations off, no theme: for the
// benchmarks that measure a bare view beside ours.
inline bool initPlainGtk() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        return true;
    }();
    return ok;
}

// Runs every event that is ready, without waiting.
inline void drainMainLoop() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

// False when there is no display (the benchmark then skips).
inline bool initThemedGtk() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        return true;
    }();
    return ok;
}

// The note page's packing of its view: a centred column of the page's reading width, the view
// scrolling itself in it. Managed: the scroller it is added to owns it (take the view out first
// when the view is the caller's).
inline Gtk::Bin& pageColumn() {
    return *design::makeCentredScrollColumn(thought_editor::view::readingColumnFor(false).maxWidth);
}

}  // namespace kestrova::bench
