/*
 * Turns theme state, a platform error and an opacity into what the theme page shows. The functions
 * are independent of each other, keep no state and have a fallback for input they can't place.
 */
#include "features/settings_screen/models/theme_page_rules.h"

#include <algorithm>
#include <cmath>

#include "core/text/whitespace.h"

namespace kestrova::settings {

using design::AppThemeMode;
using design::BaseThemeFamily;
using design::ProAppearance;

FamilySelection familySelection(std::optional<AppThemeMode> mode, bool followsSystem,
                                bool customThemeActive) {
    FamilySelection s;
    // A custom theme hides the mode from all the checks below: softDark with a custom theme and no
    // system following gives no family and the default light appearance.
    const std::optional<AppThemeMode> shown = customThemeActive ? std::nullopt : mode;
    if (shown == AppThemeMode::softClassicLight || shown == AppThemeMode::softClassicDark) {
        s.family = BaseThemeFamily::soft;
    } else if (shown == AppThemeMode::softWhite || shown == AppThemeMode::softDark) {
        s.family = BaseThemeFamily::paper;
    }
    // Following the system wins over a dark mode, while the family chosen above stays as it is.
    if (followsSystem) {
        s.appearance = ProAppearance::system;
    } else if (shown == AppThemeMode::softDark || shown == AppThemeMode::softClassicDark) {
        s.appearance = ProAppearance::dark;
    }
    return s;
}

std::string builtInThemeTitle(StoredThemeMode mode) {
    switch (mode) {
        case StoredThemeMode::pro:
            return "Pro";
        case StoredThemeMode::softWhite:
            return "Paper";
        case StoredThemeMode::softDark:
            return "Night";
        case StoredThemeMode::softClassicLight:
            return "Soft light";
        case StoredThemeMode::softClassicDark:
            return "Soft dark";
        case StoredThemeMode::bamboo:
            return "Bamboo";
        case StoredThemeMode::snowfall:
            return "Snowfall";
        case StoredThemeMode::midnight:
            return "Winternight";
        case StoredThemeMode::industrial:
            return "Industrial";
        case StoredThemeMode::aurora:
            return "Aurora";
        case StoredThemeMode::creative:
            return "Creative";
        case StoredThemeMode::professional:
            return "Professional";
        case StoredThemeMode::ethereal:
            return "Ethereal";
        case StoredThemeMode::eclipse:
            // Eclipse shares the return below with any value outside the enum.
            break;
    }
    return "Eclipse";
}

std::string pickerErrorMessage(std::string_view platformMessage) {
    // The trimmed view may point into the caller's text, so the result is copied into a string of
    // its own.
    const std::string_view trimmed = text::trim(platformMessage);
    return trimmed.empty() ? "Could not open image picker" : std::string(trimmed);
}

std::string opacityPercent(double opacity) {
    // The finite check comes first because clamp passes NaN through and lround has no defined
    // result for it. NaN and both infinities become "0%", 1.7 becomes "100%".
    const double clamped = std::clamp(std::isfinite(opacity) ? opacity : 0.0, 0.0, 1.0);
    return std::to_string(static_cast<int>(std::lround(clamped * 100))) + "%";
}

}  // namespace kestrova::settings
