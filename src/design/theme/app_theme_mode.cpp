/*
 * Converts between theme modes, their stored names, and the pair of family and brightness that
 * identifies a mode. One table of accepted spellings serves both the name check and the parser, so
 * the two agree on what counts as known.
 */
#include "design/theme/app_theme_mode.h"

#include <array>
#include <utility>

namespace kestrova::design {

namespace {

// Matching is exact and case-sensitive. Only the two paper modes also have an all-lowercase
// spelling: "softdark" is found here, while "softclassicdark" is not and reads as softDark.
constexpr std::array<std::pair<std::string_view, AppThemeMode>, 6> kAccepted{{
    {"softWhite", AppThemeMode::softWhite},
    {"softwhite", AppThemeMode::softWhite},
    {"softDark", AppThemeMode::softDark},
    {"softdark", AppThemeMode::softDark},
    {"softClassicLight", AppThemeMode::softClassicLight},
    {"softClassicDark", AppThemeMode::softClassicDark},
}};

}  // namespace

std::string_view themeModeName(AppThemeMode mode) {
    switch (mode) {
        case AppThemeMode::softWhite:
            return "softWhite";
        case AppThemeMode::softDark:
            return "softDark";
        case AppThemeMode::softClassicLight:
            return "softClassicLight";
        case AppThemeMode::softClassicDark:
            return "softClassicDark";
    }
    // Reached only by a value outside the four enumerators; it names the same mode that unknown
    // stored names fall back to.
    return "softDark";
}

std::string toString(AppThemeMode mode) {
    return "AppThemeMode." + std::string(themeModeName(mode));
}

std::string toString(BaseThemeFamily family) {
    return family == BaseThemeFamily::soft ? "BaseThemeFamily.soft" : "BaseThemeFamily.paper";
}

std::string toString(ProAppearance appearance) {
    switch (appearance) {
        case ProAppearance::dark:
            return "ProAppearance.dark";
        case ProAppearance::light:
            return "ProAppearance.light";
        case ProAppearance::system:
            return "ProAppearance.system";
    }
    return {};
}

Brightness brightnessOf(AppThemeMode mode) {
    return mode == AppThemeMode::softWhite || mode == AppThemeMode::softClassicLight
               ? Brightness::light
               : Brightness::dark;
}

// The mode names mislead here: softWhite and softDark are the paper family, and only the two
// softClassic modes are the soft family.
BaseThemeFamily familyOf(AppThemeMode mode) {
    return mode == AppThemeMode::softWhite || mode == AppThemeMode::softDark
               ? BaseThemeFamily::paper
               : BaseThemeFamily::soft;
}

// Inverse of familyOf and brightnessOf taken together: softDark splits into paper and dark, and
// that pair gives softDark again. A new mode must keep this round trip.
AppThemeMode themeModeForFamily(BaseThemeFamily family, Brightness brightness) {
    const bool light = brightness == Brightness::light;
    if (family == BaseThemeFamily::soft) {
        return light ? AppThemeMode::softClassicLight : AppThemeMode::softClassicDark;
    }
    return light ? AppThemeMode::softWhite : AppThemeMode::softDark;
}

// Despite the name, the softClassic spellings return true as well.
bool isInkThemeName(std::string_view name) {
    for (const auto& [spelling, mode] : kAccepted) {
        if (spelling == name) {
            return true;
        }
    }
    return false;
}

AppThemeMode themeModeFromStoredName(const std::optional<std::string>& name) {
    if (name) {
        for (const auto& [spelling, mode] : kAccepted) {
            if (spelling == *name) {
                return mode;
            }
        }
    }
    return AppThemeMode::softDark;
}

}  // namespace kestrova::design
