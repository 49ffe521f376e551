// A turn of the main loop held the way a loaded machine holds it, for tests of what runs late.
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace kestrova::gtk_test {

// One turn of the default main loop held for `hold` after it found what is due and before it runs
// it, as a loaded machine deschedules the program there. GLib sets a repeating timer's next time
// from the turn's start, so one run late this way is due again at once. False when the loop
// belongs to another thread.
inline bool turnHeldBeforeRunning(std::chrono::milliseconds hold) {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        return false;
    }
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(16);
    gint timeout = 0;
    gint count = 0;
    while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                         static_cast<gint>(fds.size()))) >
           static_cast<gint>(fds.size())) {
        fds.resize(static_cast<std::size_t>(count));
    }
    // Bounded: a loop with nothing timed would wait for its descriptors alone.
    g_poll(fds.data(), static_cast<guint>(count), timeout < 0 ? 100 : std::min(timeout, 100));
    const bool due = g_main_context_check(context, priority, fds.data(), count) != FALSE;
    std::this_thread::sleep_for(hold);
    if (due) {
        g_main_context_dispatch(context);
    }
    g_main_context_release(context);
    return true;
}

}  // namespace kestrova::gtk_test
