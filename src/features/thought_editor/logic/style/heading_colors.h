// The colour of a heading level from a palette's heading map, with the scheme's fallbacks.
// Table cells share it with the note editor.
#pragma once

#include <map>

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::thought_editor {

// Level 1: map[1], else on-surface; 2: map[2], else the level 1 colour; 3 and 4: primary;
// 5: secondary; 6: the error colour at 90 %; any other level as level 1.
design::Argb headingColor(const std::map<int, design::Argb>& headingColors, int level,
                          const design::ColorScheme& scheme);

}  // namespace kestrova::thought_editor
