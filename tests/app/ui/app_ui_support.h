// Shared by the application-level UI tests: one private data folder per test process (set before
// anything reads the user data directory) and draining the main loop.
#pragma once

#include <glibmm/main.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/drain_tasks.h"
#include "support/temp_dir.h"

namespace kestrova::app::testing {

inline std::filesystem::path privateDataHome() {
    static const std::filesystem::path dir = [] {
        const auto d = kestrova::testing::processTempDir();
        setenv("XDG_DATA_HOME", d.c_str(), 1);
        return d;
    }();
    return dir;
}

inline void pump(int rounds = 50) {
    for (int i = 0; i < rounds; ++i) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
    }
}

using kestrova::testing::drainDetachedTasks;

}  // namespace kestrova::app::testing
