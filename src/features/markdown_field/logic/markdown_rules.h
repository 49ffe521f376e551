// How the plain markdown fields (the composer, the chat input) style headings: the colour and
// size factor of each level.
#pragma once

#include <map>

#include "design/color.h"

namespace kestrova::home {

// The palette's colour for the level when it has one; else levels 1–2 the first heading colour,
// 3 the second, 4–5 the third, and any other level the first at 85 % opacity.
design::Argb markdownHeadingColor(const std::map<int, design::Argb>& perLevel, design::Argb first,
                                  design::Argb second, design::Argb third, int level);
// 1.9, 1.6, 1.35, 1.18 (levels 4 and 5), 1.05 for any other level.
double headingSizeFactor(int level);

}  // namespace kestrova::home
