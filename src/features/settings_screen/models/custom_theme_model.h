// A custom theme as it arrives by sync: a name over a built-in theme mode and 25 colours by
// role. Also the stored theme-name form "custom:<base theme name>:<custom theme id>" and which
// theme modes have a built-in backdrop.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "features/settings_screen/models/background_slot.h"

namespace kestrova::settings {

struct CustomThemeModel {
    std::int64_t id = -1;
    std::string syncId;
    std::string name;
    std::string baseThemeName;
    std::uint32_t noteColor = 0, taskColor = 0, newThoughtOutlineColor = 0, projectColor = 0,
                  eventColor = 0, checkboxColor = 0, linkColor = 0, primaryColor = 0,
                  secondaryColor = 0, accentColor = 0, backgroundColor = 0, editorSurfaceColor = 0,
                  surfaceColor = 0, textColor = 0, heading1Color = 0, heading2Color = 0,
                  heading3Color = 0, heading4Color = 0, heading5Color = 0, heading6Color = 0,
                  boldColor = 0, italicColor = 0, listColor = 0, bulletListColor = 0,
                  numberedListColor = 0;
    bool overrideAutoContrast = false;
    DateTime createdAt;
    DateTime updatedAt;
    bool deleted = false;
    std::int64_t version = 1;
    std::optional<std::string> lastWriterDeviceId;

    bool operator==(const CustomThemeModel&) const = default;
};

// A stored time that no date-time can hold (beyond ±8.64e15 ms).
class CustomThemeTimeRangeError : public std::range_error {
  public:
    explicit CustomThemeTimeRangeError(const std::string& column)
        : std::range_error("custom_themes." + column + " is out of the date-time range") {}
};

bool isCustomThemeName(std::string_view name);
// The third ":"-part of a custom theme name when it is not blank; none otherwise.
std::optional<std::string> customThemeIdFromName(std::string_view name);
// Whether the mode has a built-in background image or backdrop colour.
bool themeHasBackdrop(StoredThemeMode mode);

}  // namespace kestrova::settings
