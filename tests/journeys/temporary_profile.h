// A profile folder of a journey's own under /tmp, removed with everything in it when the journey
// ends: for runs that start the app more than once on one profile.
#pragma once

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace kestrova::journeys {

struct TemporaryProfile {
    std::filesystem::path path;
    TemporaryProfile() {
        char pattern[] = "/tmp/kestrova-journey-XXXXXX";
        if (g_mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~TemporaryProfile() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryProfile(const TemporaryProfile&) = delete;
    TemporaryProfile& operator=(const TemporaryProfile&) = delete;
};

}  // namespace kestrova::journeys
