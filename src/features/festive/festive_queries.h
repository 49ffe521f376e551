// The festive layer's reads of the notes: the cursed note of the day (the 13th note created
// between two local midnights), the cobweb level of every note (by how long it lies untouched)
// and the archived notes that haunt the star map as ghosts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "db/query/result_row.h"
#include "features/festive/festive_calendar.h"

namespace kestrova::db {
class Database;
}

namespace kestrova::festive {

// The day's bounds as stored date-times (seconds since 1970): from local midnight of `day` to
// the next local midnight, so a day of a daylight-saving change is 23 or 25 hours long.
struct FestiveDayBounds {
    std::int64_t startSeconds = 0;
    std::int64_t endSeconds = 0;
};
FestiveDayBounds festiveDayBounds(const FestiveDateTime& day);

// The id of the 13th live, non-sensitive note created within `bounds`, by creation time then id.
Task<std::optional<std::int64_t>> cursedThoughtId(db::Database& database, FestiveDayBounds bounds);
Stream<std::optional<std::int64_t>> watchCursedThoughtId(db::Database& database,
                                                         FestiveDayBounds bounds);

// 0 under 30 days, 1 under 60, 2 under 90, else 3.
int cobwebLevelForAge(std::int64_t ageMicros);
// Note id to level (1..3) at the day's local midnight `midnightMicros`.
Task<std::map<std::int64_t, int>> cobwebLevels(db::Database& database, std::int64_t midnightMicros);
Stream<std::map<std::int64_t, int>> watchCobwebLevels(db::Database& database,
                                                      std::int64_t midnightMicros);

struct HalloweenGhost {
    std::int64_t id = 0;
    std::optional<std::int64_t> riverId;
    std::string title;
    friend bool operator==(const HalloweenGhost&, const HalloweenGhost&) = default;
};
// The 12 most recently archived live notes that are neither sensitive nor insight sources, again
// whenever notes or folders change.
Stream<std::vector<HalloweenGhost>> watchHalloweenGhosts(db::Database& database);

}  // namespace kestrova::festive
