// Lets work that a test left in flight (a last write on the database worker, a load whose answer
// is on its way to the main loop) finish before the test ends, so no coroutine frame outlives
// the objects of the test or is reported as leaked.
#pragma once

#include <glib.h>

#include <chrono>

#include "core/async/task.h"

namespace kestrova::testing {

inline void drainDetachedTasks(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (runningDetachedTasks() > 0 && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        g_usleep(1000);
    }
}

}  // namespace kestrova::testing
