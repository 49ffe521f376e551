// The colours that mark what kind of item a note is and how urgent it is; carried by every theme.
#pragma once

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::design {

struct AppSemanticColors {
    Argb noteColor = 0;
    Argb taskColor = 0;
    Argb projectColor = 0;
    Argb eventColor = 0;
    Argb linkColor = 0;
    Argb dueLaterColor = 0;
    Argb dueSoonColor = 0;
    Argb overdueColor = 0;
    Argb insightColor = 0;

    static const AppSemanticColors& classicLight();
    static const AppSemanticColors& classicDark();

    // For a theme that carries no semantic colours: derived from its colour scheme.
    static AppSemanticColors fallback(const ColorScheme& scheme);

    AppSemanticColors lerp(const AppSemanticColors& other, double t) const;

    bool operator==(const AppSemanticColors&) const = default;
};

}  // namespace kestrova::design
