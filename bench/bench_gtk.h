// GTK for the benchmarks that draw real widgets (run under a display, e.g. xvfb-run): one-time
// initialisation with animations off, the main context bound and the light theme applied.
#pragma once

#include <gtkmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/widget.h>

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

// False when there is no display (the benchmark then skips). With `animations` the widgets ease
// as in the app (a benchmark of what a key repaints counts those frames); the caret never blinks
// then, so its blink is not counted with them.
inline bool initThemedGtk(bool animations = false) {
    static const bool ok = [animations] {
        if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
            return false;
        }
        Gtk::Main::init_gtkmm_internals();
        auto settings = Gtk::Settings::get_default();
        settings->property_gtk_enable_animations() = animations;
        if (animations) {
            settings->property_gtk_cursor_blink() = false;
        }
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        return true;
    }();
    return ok;
}

// A key pressed and released on `target`'s window, with the keyboard's code for it (as the
// display would send it), delivered at once.
inline void sendKey(Gtk::Widget& target, guint keyval) {
    GdkDisplay* display = gdk_display_get_default();
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(target.gobj())));
        e->key.keyval = keyval;
        e->key.time = GDK_CURRENT_TIME;
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                              &n) &&
            n > 0) {
            e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        }
        g_free(keys);
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_widget_event(target.gobj(), e);
        gdk_event_free(e);
    }
}

// The note page's packing of its view: a centred column of the page's reading width, the view
// scrolling itself in it. Managed: the scroller it is added to owns it (take the view out first
// when the view is the caller's).
inline Gtk::Bin& pageColumn() {
    return *design::makeCentredScrollColumn(thought_editor::view::readingColumnFor(false).maxWidth);
}

}  // namespace kestrova::bench
