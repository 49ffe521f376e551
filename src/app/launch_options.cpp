/*
 * Scans the arguments for an exact `--capture`; a null array or entry ends the scan, and other
 * fields keep their defaults.
 */
#include "app/launch_options.h"

#include <string_view>

namespace kestrova::app {

LaunchOptions parseLaunchOptions(int argc, const char* const* argv) {
    LaunchOptions options;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        if (std::string_view(argv[i]) == "--capture") {
            options.capture = true;
        }
    }
    return options;
}

}  // namespace kestrova::app
