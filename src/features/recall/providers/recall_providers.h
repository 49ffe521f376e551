// The daily recall's holders: its preferences store and the controller of the Specific recall
// settings page, the history, the engine and the service the shell starts.
#pragma once

#include <memory>

#include "core/state/future_provider.h"
#include "core/state/providers.h"
#include "features/recall/models/recall_preferences.h"
#include "features/recall/services/daily_specific_recall_service.h"
#include "features/recall/services/recall_history_repository.h"
#include "features/recall/services/recall_recommendation_engine.h"

namespace kestrova::recall {

// The Specific recall page's state. Each setter shows the new value at once, stores it, then
// lets the service follow (cancel, move the pending notification, plan the next run).
class RecallPreferencesController : public AsyncNotifier<RecallPreferences> {
  public:
    Task<RecallPreferences> build() override;
    Task<void> setEnabled(bool value);
    Task<void> setTimeMinutes(std::int64_t minutes);
    Task<void> setIncludeArchived(bool value);
    Task<void> applyPreferences(RecallPreferences previous, RecallPreferences next);

  private:
    RecallPreferences current();
};

extern const Provider<std::shared_ptr<RecallPreferencesStore>> recallPreferencesStoreProvider;
extern const AsyncNotifierProvider<RecallPreferencesController> recallPreferencesProvider;
extern const Provider<std::shared_ptr<RecallHistoryRepository>> recallHistoryRepositoryProvider;
extern const Provider<std::shared_ptr<RecallRecommendationEngine>>
    recallRecommendationEngineProvider;
extern const Provider<std::shared_ptr<DailySpecificRecallService>>
    dailySpecificRecallServiceProvider;

}  // namespace kestrova::recall
