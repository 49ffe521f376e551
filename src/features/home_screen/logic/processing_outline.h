// The colours that travel round the processing pane: the chosen folder's colour first, then one
// for each thing the note is (text, task, due date, reminder, event, web link), no colour twice;
// a single colour fades out to both sides.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "design/theme/app_theme_data.h"
#include "features/home_screen/services/processing_pane_controller.h"

namespace kestrova::home {

std::vector<design::Argb> paneOutlineColors(const design::AppThemeData& theme,
                                            const db::Thought& note,
                                            const notes::ProcessingValues& values,
                                            const std::optional<std::vector<db::River>>& folders);

// The outline's turn (0..1) at a moment: one round every 3.6 s; still at half a turn under
// reduced motion.
double paneOutlineTurn(std::int64_t monotonicMicros, bool reducedMotion);

}  // namespace kestrova::home
