// RecallRecommendationEngine: scores every live note once a day and picks the note to recall
// (eligible, important enough, quiet for a while, not recalled within the cooldown).
#pragma once

#include <memory>

#include "core/async/task.h"
#include "features/recall/logic/recall_rules.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::recall {

class RecallHistoryRepository;

class RecallRecommendationEngine {
  public:
    RecallRecommendationEngine(std::shared_ptr<db::AppDatabase> database,
                               std::shared_ptr<RecallHistoryRepository> history,
                               RecallRecommendationProfile profile = {})
        : db_(std::move(database)), history_(std::move(history)), profile_(std::move(profile)) {}

    Task<RecallRecommendationResult> recommend(DateTime now, RecallPreferences preferences);
    const RecallRecommendationProfile& profile() const noexcept { return profile_; }

  private:
    std::shared_ptr<db::AppDatabase> db_;
    std::shared_ptr<RecallHistoryRepository> history_;
    RecallRecommendationProfile profile_;
};

}  // namespace kestrova::recall
