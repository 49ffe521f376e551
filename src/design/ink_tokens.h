// The ten ink colours that the "Paper" and "Night" themes are built from; every other theme
// derives an equivalent set from its colour scheme, so ink-drawn views work under all themes.
#pragma once

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::design {

struct InkTokens {
    Argb surface = 0;
    Argb surfaceSunken = 0;
    Argb textPrimary = 0;
    Argb textSecondary = 0;
    Argb textTertiary = 0;
    Argb hairline = 0;
    Argb hoverFill = 0;
    Argb fieldFill = 0;
    Argb accent = 0;
    Argb onAccent = 0;

    static const InkTokens& dark();
    static const InkTokens& light();

    // Tokens derived from any colour scheme.
    static InkTokens fromColorScheme(const ColorScheme& scheme);

    // Every colour interpolated channel-wise at t.
    InkTokens lerp(const InkTokens& other, double t) const;

    bool operator==(const InkTokens&) const = default;
};

}  // namespace kestrova::design
