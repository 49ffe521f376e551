// How the application was asked to start, read from the launcher's arguments.
#pragma once

#include <filesystem>
#include <vector>

#include "core/state/provider_container.h"

namespace kestrova::app {

struct LaunchOptions {
    // Straight into the capture box (`runner --capture`, the desktop's quick-capture action).
    bool capture = false;
    // The bundle's assets folder as the engine hands it over (empty: not known).
    std::filesystem::path assets{};
    // Put over the app's own providers, last (tests: a profile, a model hub, a catalogue).
    std::vector<ProviderOverride> containerOverrides{};
};

// The arguments after the program name; unknown ones are ignored.
LaunchOptions parseLaunchOptions(int argc, const char* const* argv);

}  // namespace kestrova::app
