// Which image-and-opacity column pair of the settings row a theme mode uses. Six modes have a
// pair of their own, the ink modes share the industrial pair and `pro` has none.
#pragma once

#include <optional>

#include "design/theme/app_theme_mode.h"

namespace kestrova::settings {

// Every theme mode a stored settings row can name, in the stored order.
enum class StoredThemeMode {
    bamboo,
    creative,
    professional,
    ethereal,
    industrial,
    snowfall,
    midnight,
    eclipse,
    softWhite,
    softDark,
    aurora,
    pro,
    softClassicLight,
    softClassicDark,
};

enum class BackgroundSlot { creative, professional, ethereal, industrial, snowfall, midnight };

// None for `pro`: its image reads as none, its opacity as 0.3, and writes for it change nothing.
std::optional<BackgroundSlot> backgroundSlotFor(StoredThemeMode mode);
StoredThemeMode storedThemeModeOf(design::AppThemeMode mode);

}  // namespace kestrova::settings
