// The download and upload time cursors: read back with a 120 s overlap (and never in the
// future), and advanced so they never move back and every advance moves at least 1 µs.
#pragma once

#include <optional>

#include "core/time/date_time.h"

namespace kestrova::cloud_sync {

inline constexpr std::int64_t kCursorOverlapMicros = 120'000'000;

// Null stays null; otherwise the earlier of the cursor and `reference` (now without one), less
// 120 s, in UTC. A cursor outside years 1..9999 counts as the reference.
std::optional<DateTime> cursorWithOverlap(const std::optional<DateTime>& cursor,
                                          const std::optional<DateTime>& reference = std::nullopt);

// No candidate: the stored value (UTC). Otherwise the later of the two (the candidate on a tie)
// plus 1 µs.
std::optional<DateTime> advanceTimeCursor(const std::optional<DateTime>& stored,
                                          const std::optional<DateTime>& candidate);

}  // namespace kestrova::cloud_sync
