// The app-wide container's overrides: the start-up theme snapshot, the app's database, and each
// subsystem's own (search by meaning, the on-device and cloud AI, recaps, notifications, the
// sensitive vault, the chat); the launch's own come last and win.
#pragma once

#include <vector>

#include "app/launch_options.h"
#include "core/state/providers.h"
#include "design/theme/theme_preferences.h"

namespace kestrova::app {

std::vector<ProviderOverride> appContainerOverrides(design::ThemeStartupSnapshot snapshot,
                                                    const LaunchOptions& launch);

}  // namespace kestrova::app
