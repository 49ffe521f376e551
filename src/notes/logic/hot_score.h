// How alive a note is right now, from its pin and its activity row: recent edits (3-day decay),
// recent opens (5-day decay) and the characters written in the last seven days.
#pragma once

#include <optional>
#include <string>

#include "core/time/date_time.h"
#include "db/gen/thought_activities.h"
#include "db/gen/thoughts.h"

namespace kestrova::notes {

struct HotScoreResult {
    double score = 0.0;     // 0 .. 1.5; minus infinity for archived or deleted notes
    double activity = 0.0;  // writing share: chars in 7 days / 2000, clamped to 0 .. 1
    std::string label;      // the reason text
};

HotScoreResult computeHotScore(const db::Thought& note,
                               const std::optional<db::ThoughtActivity>& activity,
                               const DateTime& now);

}  // namespace kestrova::notes
