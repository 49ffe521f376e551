// A later start of the app (`runner --capture`, the desktop's Quick Capture, a "kestrova://" link
// the browser opens) while one is running: the launcher hands its arguments to the running
// instance instead of starting a second process on the same database, and they arrive here.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrova::app {

struct LaterStart {
    // Open the capture box.
    bool capture = false;
    // The app links among the arguments (others are ignored), in their order.
    std::vector<std::string> links;
};

// What the arguments after the program name ask for.
LaterStart readLaterStart(const std::vector<std::string>& arguments);

// Process-wide, main thread only: a later start may arrive while only the splash is up, before
// the application object exists. Arguments that arrive without a handler wait for one; setting a
// handler hands it those first. An empty handler lets go of the last.
void receiveLaterStart(const std::vector<std::string>& arguments);
void setLaterStartHandler(std::function<void(const LaterStart&)> handler);

}  // namespace kestrova::app
