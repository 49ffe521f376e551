/*
 * Maps theme modes in two steps that can be chained: the app's theme mode to its stored
 * counterpart, and a stored mode to the background slot it uses. Both switches list each
 * enumerator and have no default, so a compiler that warns about unhandled enumerators will point
 * here when a mode is added.
 */
#include "features/settings_screen/models/background_slot.h"

namespace kestrova::settings {

std::optional<BackgroundSlot> backgroundSlotFor(StoredThemeMode mode) {
    switch (mode) {
        // Bamboo has no slot of its own and shares creative's, so a background set for one shows
        // for the other.
        case StoredThemeMode::bamboo:
        case StoredThemeMode::creative:
            return BackgroundSlot::creative;
        case StoredThemeMode::professional:
            return BackgroundSlot::professional;
        case StoredThemeMode::ethereal:
            return BackgroundSlot::ethereal;
        case StoredThemeMode::snowfall:
            return BackgroundSlot::snowfall;
        case StoredThemeMode::midnight:
            return BackgroundSlot::midnight;
        case StoredThemeMode::pro:
            return std::nullopt;
        // These modes leave the switch and get the industrial slot, as would a number outside the
        // enum.
        case StoredThemeMode::industrial:
        case StoredThemeMode::eclipse:
        case StoredThemeMode::softWhite:
        case StoredThemeMode::softDark:
        case StoredThemeMode::aurora:
        case StoredThemeMode::softClassicLight:
        case StoredThemeMode::softClassicDark:
            break;
    }
    return BackgroundSlot::industrial;
}

// Matches by name because the two enums are numbered independently; a cast would pick the wrong
// mode.
StoredThemeMode storedThemeModeOf(design::AppThemeMode mode) {
    switch (mode) {
        case design::AppThemeMode::softWhite:
            return StoredThemeMode::softWhite;
        case design::AppThemeMode::softDark:
            return StoredThemeMode::softDark;
        case design::AppThemeMode::softClassicLight:
            return StoredThemeMode::softClassicLight;
        case design::AppThemeMode::softClassicDark:
            break;
    }
    return StoredThemeMode::softClassicDark;
}

}  // namespace kestrova::settings
