// Pull to search on the home list: a touchpad or touch scroll that goes on past the list's top
// pulls the ring down instead of scrolling; letting go once armed opens the search, once.
#include <glibmm/main.h>

#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::home {

namespace {

// Some touchpads send no "fingers left" event: a pull that hears nothing for this long ends.
constexpr int kQuietReleaseMs = 300;

}  // namespace

bool HomeScreen::onListTouchScroll(double dy, bool stop) {
    const bool pulling = pull_.pull() > 0;
    if (stop) {
        pullIdle_.disconnect();
        if (!pulling) {
            return false;
        }
        const bool open = pull_.release();
        pullIndicator_.setPull(0);
        if (open) {
            handleSearchTap();
        }
        return true;
    }
    if (!pulling && (dy >= 0 || list_.scrollOffset() > 0)) {
        return false;
    }
    pull_.drag(pull_.pull() - dy);  // no haptics on the desktop; the ring pops instead
    pullIndicator_.setPull(pull_.pull());
    pullIdle_.disconnect();
    if (pull_.pull() > 0) {
        pullIdle_ = Glib::signal_timeout().connect(
            [this] {
                onListTouchScroll(0, true);
                return false;
            },
            kQuietReleaseMs);
    }
    return true;
}

void HomeScreen::handleSearchTap() {
    searchButton_.pulse();
    if (host_.openSearch) {
        host_.openSearch();
    }
}

}  // namespace kestrova::home
