// The rules of the "Theme" page that need no widgets: which family and appearance the picker
// shows, the built-in theme titles of the background panel, the image picker's limits and
// error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "design/theme/app_theme_mode.h"
#include "features/settings_screen/models/background_slot.h"

namespace kestrova::settings {

// Images this large or larger are refused before they are read (the sync file-size limit).
inline constexpr std::int64_t kBackgroundImageLimitBytes = 52'428'800;
inline constexpr const char* kImageExtensions[] = {"png",  "jpg", "jpeg", "gif",  "webp", "heic",
                                                   "heif", "bmp", "tif",  "tiff", "avif"};

struct FamilySelection {
    std::optional<design::BaseThemeFamily> family;
    design::ProAppearance appearance = design::ProAppearance::light;
};

// None for the family when a custom theme is active or the mode belongs to neither family.
FamilySelection familySelection(std::optional<design::AppThemeMode> mode, bool followsSystem,
                                bool customThemeActive);
// "Pro", "Paper", "Night", ...; Eclipse's title for a mode missing from the list.
std::string builtInThemeTitle(StoredThemeMode mode);
// The text of a failed pick: the platform's message trimmed, or "Could not open image picker".
std::string pickerErrorMessage(std::string_view platformMessage);
// "35%" for 0.349.
std::string opacityPercent(double opacity);

}  // namespace kestrova::settings
