// The theme choice read before the first frame, as the app-wide state holder that the theme
// state starts from. Its own value is the empty snapshot; start-up puts in the one it read.
#pragma once

#include "core/state/provider.h"
#include "design/theme/theme_preferences.h"

namespace kestrova::app {

inline const auto themeStartupSnapshotProvider = Provider<design::ThemeStartupSnapshot>(
    [](Ref&) { return design::ThemeStartupSnapshot{}; }, {.name = "themeStartupSnapshotProvider"});

}  // namespace kestrova::app
