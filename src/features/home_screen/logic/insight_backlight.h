// The rotating coloured glow around a note row that a dragged note hovers as a possible insight
// target: which colours it sweeps through (the note's folder, then its kinds) and where the sweep
// stands at a moment. Pure values; the list paints them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "design/color.h"
#include "design/color_scheme.h"
#include "design/theme/app_semantic_colors.h"

namespace kestrova::home {

// One turn of the sweep takes this long.
inline constexpr double kInsightBacklightTurnMs = 3600;

// The folder colour at 0.9 (the outline colour at Home, primary for a folder not in the list),
// then the tinted kind colours (text, task, due date, reminder, event, web link), without
// repeats; a single colour c gives c at 22 %, c, c at 22 %.
std::vector<design::Argb> insightBacklightColors(const db::Thought& note,
                                                 const std::vector<db::River>& folders,
                                                 const design::ColorScheme& scheme,
                                                 const design::AppSemanticColors& semantic);

// The sweep's phase (0..1) `elapsedMs` into the hover; under reduced motion it rests at 0.5.
double insightBacklightPhase(double elapsedMs, bool reducedMotion);

}  // namespace kestrova::home
