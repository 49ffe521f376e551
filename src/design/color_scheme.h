// The colour roles of a theme (the Material 3 set). A few roles may be missing in a hand-made
// scheme; readers then use the fallback each of them names.
#pragma once

#include <optional>

#include "design/color.h"

namespace kestrova::design {

enum class Brightness { light, dark };

struct ColorScheme {
    Brightness brightness = Brightness::dark;
    Argb primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    Argb secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    std::optional<Argb> tertiary;
    Argb onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    Argb error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    Argb surface = 0, onSurface = 0;
    std::optional<Argb> onSurfaceVariant;
    Argb surfaceDim = 0, surfaceBright = 0, surfaceContainerLowest = 0;
    std::optional<Argb> surfaceContainerLow;
    Argb surfaceContainer = 0, surfaceContainerHigh = 0, surfaceContainerHighest = 0;
    Argb outline = 0, outlineVariant = 0;
    Argb shadow = kBlack, scrim = kBlack;
    Argb inverseSurface = 0, onInverseSurface = 0, inversePrimary = 0, surfaceTint = 0;
    // The legacy "background" role.
    Argb background = 0;

    bool isDark() const { return brightness == Brightness::dark; }
    Argb tertiaryOrSecondary() const { return tertiary.value_or(secondary); }
    Argb onSurfaceVariantOrOnSurface() const { return onSurfaceVariant.value_or(onSurface); }

    bool operator==(const ColorScheme&) const = default;
};

}  // namespace kestrova::design
