// Main-loop helpers for tests that drive GLib and GTK directly.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace kestrova::testing {

// Iterates the default main context until `done` holds or `timeout` passes; returns `done()`.
inline bool runMainLoopUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Wakes the blocking iteration regularly so the deadline is noticed.
    const guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return done();
}

// Runs the default main context for `duration`.
inline void runMainLoopFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    runMainLoopUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration * 2);
}

// Initialises GTK once for the process; false when no display is reachable.
inline bool gtkAvailable() {
    static const bool available = gtk_init_check(nullptr, nullptr);
    return available;
}

}  // namespace kestrova::testing
