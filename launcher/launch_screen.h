// The look the window wears from its first map until the application library has put up its
// splash: the ink surface of the desktop's brightness with the application's mark, full, in the
// middle. The library is not loaded yet when this paints, so the launcher keeps its own copy of
// the splash's colours, mark and placement; the splash then takes the window over unchanged.
#pragma once

#include <cairo.h>
#include <glib.h>

#include <optional>
#include <string>

namespace kestrova::launcher {

// Colours as 0xAARRGGBB.
struct LaunchLook {
    guint32 background = 0;
    guint32 mark = 0;
    bool operator==(const LaunchLook&) const = default;
};

inline constexpr int kLaunchMarkSize = 64;

LaunchLook launchLookFor(bool dark);

// What the desktop says about its brightness, in the order the splash asks: GTK_THEME's variant,
// then GNOME's color-scheme setting (absent when that key does not exist), then GTK's own
// dark-theme settings.
struct DesktopBrightnessHints {
    std::optional<std::string> gtkTheme;
    std::optional<std::string> colorScheme;
    bool gtkPreferDark = false;
    std::string gtkThemeName;
};

bool launchPrefersDark(const DesktopBrightnessHints& hints);

// The hints of this process's desktop (needs GTK initialised).
DesktopBrightnessHints readDesktopBrightnessHints();

// Fills a width x height area with the look: the surface, and the mark where GTK places the
// splash's centred mark (whole pixels).
void paintLaunchScreen(cairo_t* cr, int width, int height, const LaunchLook& look);

}  // namespace kestrova::launcher
