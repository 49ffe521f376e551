/*
 * Takes apart stored custom theme names and answers which built-in modes bring a backdrop. The
 * name functions work on plain text and look up nothing, so an id they return may not belong to an
 * existing theme.
 */
#include "features/settings_screen/models/custom_theme_model.h"

#include <vector>

#include "core/text/whitespace.h"

namespace kestrova::settings {

bool isCustomThemeName(std::string_view name) {
    return name.starts_with("custom:");
}

std::optional<std::string> customThemeIdFromName(std::string_view name) {
    if (!isCustomThemeName(name)) {
        return std::nullopt;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (parts.size() < 3) {
        // Cuts at most three parts, the third ending at the next colon: "custom:midnight:ab:cd"
        // gives "ab", and "custom:midnight" stops at two parts and gives none.
        const auto colon = name.find(':', start);
        parts.push_back(
            name.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    // Trimming serves only the blank test; the id is returned with its spaces.
    if (parts.size() < 3 || text::trim(std::string(parts[2])).empty()) {
        return std::nullopt;
    }
    return std::string(parts[2]);
}

// Independent of the background slot: eclipse shares industrial's slot, yet has a backdrop while
// industrial has none.
bool themeHasBackdrop(StoredThemeMode mode) {
    switch (mode) {
        case StoredThemeMode::bamboo:
        case StoredThemeMode::creative:
        case StoredThemeMode::professional:
        case StoredThemeMode::ethereal:
        case StoredThemeMode::industrial:
        case StoredThemeMode::pro:
            return false;
        case StoredThemeMode::snowfall:
        case StoredThemeMode::midnight:
        case StoredThemeMode::eclipse:
        case StoredThemeMode::softWhite:
        case StoredThemeMode::softDark:
        case StoredThemeMode::aurora:
        case StoredThemeMode::softClassicLight:
        case StoredThemeMode::softClassicDark:
            break;
    }
    return true;
}

}  // namespace kestrova::settings
