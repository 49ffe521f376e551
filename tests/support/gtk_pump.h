// GTK under the virtual display for widget tests: one-time initialisation and bounded runs of
// the main loop.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include "support/wait_bound.h"

namespace kestrova::gtk_test {

// False when there is no display to draw on (the test then skips).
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
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(done ? ::kestrova::test_waits::waitBound(ms) : ms);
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

// Queues a draw of `widget` and runs the loop until it has drawn: a frame that is waited for,
// not a pause long enough for one. False if it never draws within `ms` (not shown, say).
inline bool drawNow(Gtk::Widget& widget, int ms = 5000) {
    bool drawn = false;
    sigc::connection watch = widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        false);
    widget.queue_draw();
    const bool ok = pumpUntil([&drawn] { return drawn; }, ms);
    watch.disconnect();
    return ok;
}

}  // namespace kestrova::gtk_test
