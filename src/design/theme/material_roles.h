// Colour roles of the four themes that no theme sets itself, taken from the Material 3
// tonal-spot scheme (contrast 0) of each theme's seed. They were computed once at development
// time with the npm package @material/material-color-utilities (SchemeTonalSpot over
// Hct.fromInt(seed), MaterialDynamicColors.<role>.getArgb) and are kept here as constants so the
// application does not depend on a colour library.
#pragma once

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::design::material {

struct SeedRoles {
    Argb primaryContainer, onPrimaryContainer;
    Argb secondaryContainer, onSecondaryContainer;
    Argb tertiaryContainer, onTertiaryContainer;
    Argb error, onError, errorContainer, onErrorContainer;
    Argb surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow, surfaceContainer,
        surfaceContainerHigh;
    Argb inverseSurface, onInverseSurface, inversePrimary;
};

// Seed 0xFF93ABE0, dark.
inline constexpr SeedRoles kInkDark{0xFF2B4678, 0xFFD8E2FF, 0xFF3F4759, 0xFFDBE2F9, 0xFF583E5B,
                                    0xFFFBD7FC, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6,
                                    0xFF111318, 0xFF37393E, 0xFF0C0E13, 0xFF1A1B20, 0xFF1E1F25,
                                    0xFF282A2F, 0xFFE2E2E9, 0xFF2F3036, 0xFF445E91};
// Seed 0xFF3557A0, light.
inline constexpr SeedRoles kInkLight{0xFFD9E2FF, 0xFF2F4578, 0xFFDCE2F9, 0xFF404659, 0xFFFDD7FA,
                                     0xFF593D59, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A,
                                     0xFFDAD9E0, 0xFFFAF8FF, 0xFFFFFFFF, 0xFFF4F3FA, 0xFFEEEDF4,
                                     0xFFE8E7EF, 0xFF2F3036, 0xFFF1F0F7, 0xFFB0C6FF};
// Seed 0xFF1A48CE, light.
inline constexpr SeedRoles kClassicLight{0xFFDDE1FF, 0xFF364479, 0xFFDEE1F9, 0xFF424659, 0xFFFFD7F4,
                                         0xFF5C3D56, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A,
                                         0xFFDBD9E0, 0xFFFBF8FF, 0xFFFFFFFF, 0xFFF4F2FA, 0xFFEFEDF4,
                                         0xFFE9E7EF, 0xFF2F3036, 0xFFF2F0F7, 0xFFB7C4FF};
// Seed 0xFF3A6BD6, dark.
inline constexpr SeedRoles kClassicDark{0xFF304578, 0xFFDAE2FF, 0xFF404659, 0xFFDCE2F9, 0xFF5A3D59,
                                        0xFFFED7F9, 0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6,
                                        0xFF121318, 0xFF38393F, 0xFF0D0E13, 0xFF1A1B21, 0xFF1E1F25,
                                        0xFF282A2F, 0xFFE2E2E9, 0xFF2F3036, 0xFF485D92};

// A scheme holding the seed-derived roles; the builders then set the roles each theme names.
inline ColorScheme seededScheme(const SeedRoles& r, Brightness brightness) {
    ColorScheme s;
    s.brightness = brightness;
    s.primaryContainer = r.primaryContainer;
    s.onPrimaryContainer = r.onPrimaryContainer;
    s.secondaryContainer = r.secondaryContainer;
    s.onSecondaryContainer = r.onSecondaryContainer;
    s.tertiaryContainer = r.tertiaryContainer;
    s.onTertiaryContainer = r.onTertiaryContainer;
    s.error = r.error;
    s.onError = r.onError;
    s.errorContainer = r.errorContainer;
    s.onErrorContainer = r.onErrorContainer;
    s.surfaceDim = r.surfaceDim;
    s.surfaceBright = r.surfaceBright;
    s.surfaceContainerLowest = r.surfaceContainerLowest;
    s.surfaceContainerLow = r.surfaceContainerLow;
    s.surfaceContainer = r.surfaceContainer;
    s.surfaceContainerHigh = r.surfaceContainerHigh;
    s.inverseSurface = r.inverseSurface;
    s.onInverseSurface = r.onInverseSurface;
    s.inversePrimary = r.inversePrimary;
    return s;
}

}  // namespace kestrova::design::material
