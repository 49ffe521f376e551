// The finders' reach into the screens of the running app: notes and folders chosen in quick
// open or search open in the home's workspace, and the palette runs the home screen's, the open
// note's and the theme's own actions.
#pragma once

#include "app/ui/finder_wiring.h"

namespace kestrova {
class RouterView;
}

namespace kestrova::design {
class ThemeSession;
}

namespace kestrova::app {

// `theme` may be null (no theme command).
FinderScreenPorts makeFinderScreenPorts(ProviderContainer& container, RouterView& routerView,
                                        design::ThemeSession* theme);

}  // namespace kestrova::app
