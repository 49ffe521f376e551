// Turns a theme into GTK 3 CSS: named colours for every scheme role and ink token, and the
// component settings of the theme as style rules. The runtime loads the text into one provider
// per theme and swaps providers when the theme changes.
#pragma once

#include <string>

#include "design/theme/app_theme_data.h"

namespace kestrova::design {

// "rgba(r,g,b,a)" with alpha as a fraction.
std::string cssColor(Argb c);
// "#RRGGBB" (alpha left out), as Pango markup takes a colour.
std::string hexColor(Argb c);

std::string themeCss(const AppThemeData& theme);

}  // namespace kestrova::design
