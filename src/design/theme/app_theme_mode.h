// The four built-in themes, their two families and the reading of stored theme names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "design/color_scheme.h"

namespace kestrova::design {

enum class AppThemeMode { softWhite, softDark, softClassicLight, softClassicDark };
enum class BaseThemeFamily { soft, paper };
// The appearance the family picker passes.
enum class ProAppearance { dark, light, system };

// "softWhite", ... : the stored name of a mode.
std::string_view themeModeName(AppThemeMode mode);
// "AppThemeMode.softDark", "BaseThemeFamily.soft", "ProAppearance.dark".
std::string toString(AppThemeMode mode);
std::string toString(BaseThemeFamily family);
std::string toString(ProAppearance appearance);

Brightness brightnessOf(AppThemeMode mode);
BaseThemeFamily familyOf(AppThemeMode mode);
AppThemeMode themeModeForFamily(BaseThemeFamily family, Brightness brightness);

// The six accepted spellings of a stored name; anything else is a legacy name.
bool isInkThemeName(std::string_view name);
// A stored name read as a mode: an accepted spelling gives its mode, anything else (a retired
// or custom theme's name, or nothing at all) gives softDark.
AppThemeMode themeModeFromStoredName(const std::optional<std::string>& name);

}  // namespace kestrova::design
