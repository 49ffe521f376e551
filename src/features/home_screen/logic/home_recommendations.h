// The home recommendations: from up to 96 candidate notes with their activity rows, the newest
// pinned notes, the most active unpinned ones with a reason text, and the folders whose notes are
// most active. The ranking is pure; the holder that reads the database is in providers/.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/rivers.h"
#include "db/gen/thought_activities.h"
#include "db/gen/thoughts.h"

namespace kestrova::home {

struct HomeSectionItem {
    db::Thought thought;
    std::string label;
    std::optional<double> score;
    std::optional<double> activity;  // the score's writing share
};

struct HomeRiverRecommendation {
    db::River river;
    double scoreSum = 0;
    double bestScore = 0;
    int count = 0;
    db::Thought bestThought;
};

struct HomeRecommendationsSummary {
    std::vector<HomeSectionItem> pinnedItems;         // up to 4
    std::vector<HomeSectionItem> activeItems;         // up to 16
    std::vector<HomeRiverRecommendation> riverItems;  // up to 5
    bool empty() const { return pinnedItems.empty() && activeItems.empty() && riverItems.empty(); }
};

// Ranks the candidates (in query order). `sensitiveRiverIds`: folders whose notes never count.
HomeRecommendationsSummary rankRecommendations(
    const std::vector<db::Thought>& candidates,
    const std::map<std::int64_t, db::ThoughtActivity>& activities,
    const std::map<std::int64_t, db::River>& liveRivers,
    const std::set<std::int64_t>& sensitiveRiverIds, const DateTime& now);

}  // namespace kestrova::home
