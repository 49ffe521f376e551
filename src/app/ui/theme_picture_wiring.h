// The theme picture of the settings row, shown behind every full screen (design::ThemePicture).
#pragma once

#include <optional>

#include "db/app_database.h"

namespace kestrova::app {

// None (no row yet, or a failed read) shows no picture.
void showThemePicture(const std::optional<db::UserSetting>& row);

}  // namespace kestrova::app
