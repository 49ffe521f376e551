// The device-local preference records the settings pages change and the rest of the app reads:
// the user preferences (fun, companions, labs), the advanced views and their stored keys.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "features/festive/cat_coat.h"

namespace kestrova::settings {

// 32-bit ARGB, as the preferences store keeps a colour.
using ArgbColor = std::uint32_t;

// The cat's coats are the festive layer's: their stored names ("black", "ginger", ...) and their
// shown names ("Black", "Ginger", ...).
using festive::CatSkin;
using festive::catSkinFromName;
using festive::catSkinName;
inline std::string_view catSkinLabel(CatSkin skin) {
    return festive::catSkinTitle(skin);
}

struct UserPreferences {
    bool showHomeStarMap = false;
    bool fun = false;
    bool alwaysShowBat = false;
    std::optional<ArgbColor> batColor;
    bool showCat = false;
    std::optional<ArgbColor> catColor;
    std::optional<CatSkin> catSkin;
    bool labsFoodNutrition = false;
    bool labsRecaps = false;

    bool operator==(const UserPreferences&) const = default;
};

struct AdvancedViewsSettings {
    bool showTasks = false;
    bool showCalendar = false;
    bool showStarMap = false;

    bool operator==(const AdvancedViewsSettings&) const = default;
};

inline constexpr const char* kShowHomeStarMapKey = "user_preferences_show_home_star_map_v1";
inline constexpr const char* kFunKey = "user_preferences_fun_v1";
inline constexpr const char* kAlwaysShowBatKey = "user_preferences_always_show_bat_v1";
inline constexpr const char* kBatColorKey = "user_preferences_bat_color_v1";
inline constexpr const char* kShowCatKey = "user_preferences_show_cat_v1";
inline constexpr const char* kCatColorKey = "user_preferences_cat_color_v1";
inline constexpr const char* kCatSkinKey = "user_preferences_cat_skin_v1";
inline constexpr const char* kLabsFoodNutritionKey = "user_preferences_labs_food_nutrition_v1";
inline constexpr const char* kLabsRecapsKey = "user_preferences_labs_recaps_v1";
inline constexpr const char* kShowTasksKey = "advanced_views_show_tasks_v1";
inline constexpr const char* kShowCalendarKey = "advanced_views_show_calendar_v1";
inline constexpr const char* kShowStarMapKey = "advanced_views_show_star_map_v1";

// A companion counts as befriended from this friendship level.
inline constexpr int kBefriendedLevel = 3;

}  // namespace kestrova::settings
