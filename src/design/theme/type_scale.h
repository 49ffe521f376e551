// The application's type scale: fifteen text roles, each a size, letter spacing, line height
// (a multiple of the size) and weight, and the text theme a theme carries.
#pragma once

#include <array>
#include <optional>

#include "design/color.h"

namespace kestrova::design {

enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};
constexpr int kTextRoleCount = 15;

struct TextStyle {
    double size = 14;
    double letterSpacing = 0;
    double lineHeight = 1.4;
    int weight = 400;
    Argb color = 0;
    bool operator==(const TextStyle&) const = default;
};

struct TextTheme {
    std::array<std::optional<TextStyle>, kTextRoleCount> roles{};
    const std::optional<TextStyle>& operator[](TextRole r) const {
        return roles[static_cast<int>(r)];
    }
    std::optional<TextStyle>& operator[](TextRole r) { return roles[static_cast<int>(r)]; }
    bool operator==(const TextTheme&) const = default;
};

// Size, letter spacing, line height and weight of one role in the application's scale.
struct TypeScaleRole {
    double size;
    double letterSpacing;
    double lineHeight;
    int weight;
};
const TypeScaleRole& appTypeScaleRole(TextRole role);

// Scale applied to every role: a role with a style keeps its weight and colour and takes the
// scale's size, spacing and line height; a role without one gets the scale's values.
TextTheme applyAppTypeScale(const TextTheme& theme);

// The standard text theme of a brightness: every role in `onSurface` with the standard weights
// (regular for display, headline, title large and body; medium for the other titles and labels).
TextTheme standardTextTheme(Argb onSurface);

// Font families: Inter for the interface, a Debian monospace for code and tabular detail.
inline constexpr const char* kInterfaceFontFamily = "Inter";
inline constexpr const char* kMonospaceFontFamily = "DejaVu Sans Mono";

}  // namespace kestrova::design
