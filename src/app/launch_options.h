// How the application was asked to start, read from the launcher's arguments.
#pragma once

namespace kestrova::app {

// A later start of the launcher hands "--capture" to the running app here (method "capture").
inline constexpr const char* kLaunchChannel = "app.kestrova/launch";

struct LaunchOptions {
    // Straight into the capture box (`runner --capture`, the desktop's quick-capture action).
    bool capture = false;
};

// The arguments after the program name; unknown ones are ignored.
LaunchOptions parseLaunchOptions(int argc, const char* const* argv);

}  // namespace kestrova::app
