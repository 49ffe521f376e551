// The launcher's launch look: which brightness the desktop asks for.
#include "launch_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kestrova::launcher::DesktopBrightnessHints;
using kestrova::launcher::launchPrefersDark;

// Feeds launchPrefersDark a table of desktop hints and checks which one decides. A ":dark" variant
// in GTK_THEME beats a light color-scheme, a GTK_THEME without a variant leaves the color-scheme
// to answer, and GTK's own preference and theme name bring a dark result in the rows where both
// optionals are empty.
TEST(LaunchScreen, BrightnessFollowsTheSplashsOrderOfAsking) {
    constexpr auto none = std::nullopt;
    struct Case {
        const char* what;
        std::optional<std::string> gtkTheme;
        std::optional<std::string> colorScheme;
        bool gtkPreferDark;
        std::string gtkThemeName;
        bool dark;
    };
    // The theme name "Adwaita-Dark" counts as dark despite its capital D, while a GTK_THEME of
    // just "dark" does not, as it has no variant after a colon.
    const Case cases[] = {
        {"nothing said", none, none, false, "", false},
        {"GTK_THEME dark variant wins", "Adwaita:dark", "prefer-light", false, "", true},
        {"GTK_THEME without a variant asks on", "Adwaita", "prefer-dark", false, "", true},
        {"GTK_THEME other variant", "Adwaita:light", none, false, "", false},
        {"GTK_THEME dark only in the name", "dark", none, false, "", false},
        {"color-scheme prefer-dark", none, "prefer-dark", false, "", true},
        // The setting exists and says no preference: GTK's own settings are not asked.
        {"color-scheme default", none, "default", true, "Adwaita-dark", false},
        {"color-scheme prefer-light", none, "prefer-light", false, "", false},
        {"no setting, GTK prefers dark", none, none, true, "Adwaita", true},
        {"no setting, dark theme name", none, none, false, "Adwaita-Dark", true},
        {"no setting, light theme name", none, none, false, "Adwaita", false},
    };
    for (const Case& c : cases) {
        // Fresh hints for each row keep one case's values out of the next.
        DesktopBrightnessHints hints;
        hints.gtkTheme = c.gtkTheme;
        hints.colorScheme = c.colorScheme;
        hints.gtkPreferDark = c.gtkPreferDark;
        hints.gtkThemeName = c.gtkThemeName;
        EXPECT_EQ(launchPrefersDark(hints), c.dark) << c.what;
    }
}

}  // namespace
