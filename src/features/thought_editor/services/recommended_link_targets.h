// The notes worth linking before anything is typed after "[[": the visible notes ranked by how
// alive they are now (the hot score of their pin and activity), at most five, none excluded.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"

namespace kestrova::thought_editor {

inline constexpr std::size_t kRecommendedLinkTargets = 5;

Task<std::vector<db::Thought>> recommendedLinkTargets(db::AppDatabase& database,
                                                      std::set<std::int64_t> excludedIds,
                                                      bool includeSensitive, bool includeSources,
                                                      DateTime now);

// The ranking alone: a finite score above 0 only, highest first, then the newer edit first.
std::vector<db::Thought> rankLinkTargets(
    std::vector<db::Thought> notes, const std::map<std::int64_t, db::ThoughtActivity>& activity,
    const std::set<std::int64_t>& excludedIds, const DateTime& now);

}  // namespace kestrova::thought_editor
