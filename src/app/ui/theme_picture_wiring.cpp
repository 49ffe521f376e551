/*
 * Hands the stored picture and opacity to the shared theme picture, with a folder under the
 * application's support directory.
 */
#include "app/ui/theme_picture_wiring.h"

#include <filesystem>
#include <system_error>

#include "core/platform/app_directories.h"
#include "design/widgets/theme_picture.h"
#include "features/settings_screen/providers/settings_repository.h"

namespace kestrova::app {

void showThemePicture(const std::optional<db::UserSetting>& row) {
    const std::filesystem::path folder = applicationSupportDirectory();
    // With an error code passed in, a folder that cannot be created does not throw, and the
    // picture is still set.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Every display mode shares the one picture and opacity.
    const auto mode = settings::StoredThemeMode::industrial;
    design::ThemePicture::instance().set(
        row ? settings::backgroundImageOf(*row, mode) : std::nullopt,
        row ? settings::backgroundOpacityOf(*row, mode) : 0.3, folder / "theme-picture");
}

}  // namespace kestrova::app
