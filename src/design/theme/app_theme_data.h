// The complete data of one built-in theme: colour scheme, page colours, text theme, the
// component settings the GTK CSS is generated from, and the theme's extensions.
#pragma once

#include <optional>

#include "design/color_scheme.h"
#include "design/ink_tokens.h"
#include "design/theme/app_semantic_colors.h"
#include "design/theme/app_theme_mode.h"
#include "design/theme/markdown_palette.h"
#include "design/theme/type_scale.h"

namespace kestrova::design {

// Settings a theme leaves unset are missing; the CSS then derives them from the scheme.
struct AppBarStyle {
    Argb background = 0;
    Argb icons = 0;
    Argb title = 0;
    double titleSize = 20;
    int titleWeight = 600;
    bool operator==(const AppBarStyle&) const = default;
};

struct CardStyle {
    Argb color = 0;
    OptColor shadow;
    double elevation = 0;
    double radius = 12;
    OptColor border;
    bool operator==(const CardStyle&) const = default;
};

struct ButtonStyle {
    OptColor background;
    OptColor foreground;
    OptColor border;
    double borderWidth = 1;
    double radius = 10;
    double paddingH = 0, paddingV = 0;
    bool operator==(const ButtonStyle&) const = default;
};

struct InputStyle {
    Argb fill = 0;
    Argb label = 0;
    Argb hint = 0;
    double radius = 10;
    OptColor idleBorder;  // missing: no border line
    Argb focusedBorder = 0;
    double focusedWidth = 1.5;
    bool operator==(const InputStyle&) const = default;
};

struct ListTileStyle {
    double radius = 10;
    Argb icon = 0;
    Argb text = 0;
    OptColor tile;
    bool operator==(const ListTileStyle&) const = default;
};

struct CheckboxStyle {
    Argb fillSelected = 0;
    Argb check = 0;
    Argb border = 0;
    double borderWidth = 1.5;
    bool operator==(const CheckboxStyle&) const = default;
};

struct SegmentedStyle {
    Argb backgroundSelected = 0, background = kTransparent;
    Argb foregroundSelected = 0, foreground = 0;
    Argb borderSelected = 0, border = 0;
    bool operator==(const SegmentedStyle&) const = default;
};

struct SurfaceStyle {  // popup menus, bottom sheets, dialogs
    Argb background = 0;
    double radius = 10;
    OptColor border;
    Argb text = 0;
    Argb secondaryText = 0;
    bool operator==(const SurfaceStyle&) const = default;
};

struct AppThemeData {
    AppThemeMode mode = AppThemeMode::softDark;
    ColorScheme scheme;
    Argb scaffold = 0;
    OptColor canvas;
    Argb divider = 0;
    Argb icon = 0;
    TextTheme text;
    AppBarStyle appBar;
    CardStyle card;
    ButtonStyle elevatedButton, filledButton, textButton, outlinedButton, fab;
    InputStyle input;
    ListTileStyle listTile;
    std::optional<CheckboxStyle> checkbox;
    std::optional<SegmentedStyle> segmented;
    std::optional<SurfaceStyle> popupMenu, bottomSheet, dialog;
    std::optional<Argb> sheetDragHandle;
    // Extensions.
    MarkdownPalette markdown;
    AppSemanticColors semantic;
    std::optional<InkTokens> ink;

    bool isDark() const { return scheme.isDark(); }
    // The ink tokens of the theme, or a set derived from its scheme.
    InkTokens inkTokens() const { return ink ? *ink : InkTokens::fromColorScheme(scheme); }

    bool operator==(const AppThemeData&) const = default;
};

// The theme of a mode with the application's type scale applied; a new value each call.
AppThemeData buildAppThemeData(AppThemeMode mode);

AppThemeData buildInkDarkTheme();
AppThemeData buildInkLightTheme();
AppThemeData buildSoftClassicLightTheme();
AppThemeData buildSoftClassicDarkTheme();

// The drawn colours of a theme change, interpolated from `from` to `to` at t (scheme roles,
// page colours and extensions; sizes and the rest are taken from `to`).
AppThemeData lerpThemeColors(const AppThemeData& from, const AppThemeData& to, double t);

}  // namespace kestrova::design
