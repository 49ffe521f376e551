// The recaps' holders in the app-wide container: the three services, the watched card lists,
// the chart series, the switches that decide whether recap views show, and the per-card flags
// that remember a dismissed header badge (with the controllers that write them).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/providers.h"
#include "features/recaps/services/recap_aggregation_service.h"
#include "features/recaps/services/recap_metrics_recorder.h"
#include "features/recaps/services/recap_repository.h"
#include "features/settings_screen/providers/preference_controllers.h"

namespace kestrova::recaps {

inline constexpr std::string_view kRecapDayIndicatorDismissedPrefix =
    "recap_day_indicator_dismissed:";
inline constexpr std::string_view kRecapMonthIndicatorDismissedPrefix =
    "recap_month_indicator_dismissed:";
std::string recapDayIndicatorDismissedKey(std::string_view periodStartDay);
std::string recapMonthIndicatorDismissedKey(std::string_view periodStartDay);

// Stores true under the day (month) key of a card's period start day.
class RecapDailyIndicatorDismissController {
  public:
    explicit RecapDailyIndicatorDismissController(std::shared_ptr<PreferencesStore> preferences)
        : preferences_(std::move(preferences)) {}
    void dismiss(std::string_view periodStartDay);

  private:
    std::shared_ptr<PreferencesStore> preferences_;
};

class RecapMonthlyIndicatorDismissController {
  public:
    explicit RecapMonthlyIndicatorDismissController(std::shared_ptr<PreferencesStore> preferences)
        : preferences_(std::move(preferences)) {}
    void dismiss(std::string_view periodStartDay);

  private:
    std::shared_ptr<PreferencesStore> preferences_;
};

// The clock and zone every recap date goes through (tests pin both).
extern const Provider<RecapClock> recapClockProvider;
extern const Provider<std::shared_ptr<RecapRepository>> recapRepositoryProvider;
// The notes data layer's recorder (the app puts it into notes::recapMetricsRecorderProvider).
std::shared_ptr<notes::RecapMetricsRecorder> makeRecapMetricsRecorder(Ref& ref);
extern const Provider<std::shared_ptr<RecapAggregationService>> recapAggregationServiceProvider;

extern const Family<StreamProvider<std::vector<RecapCardModel>>, std::optional<RecapPeriodType>>
    recapCardsProvider;
extern const StreamProvider<RecapPendingState> recapPendingStateProvider;
extern const Family<FutureProvider<std::vector<RecapDayWordPoint>>, RecapWordTrendRange>
    recapGraphSeriesProvider;
extern const Family<FutureProvider<std::vector<RecapThoughtStackPoint>>, RecapWordTrendRange>
    recapThoughtStackSeriesProvider;

// The recap views switch belongs to the settings' preference controllers (always true).
using settings::debugRecapViewsEnabledProvider;
extern const Provider<std::vector<RecapPeriodType>> enabledRecapPeriodsProvider;
extern const Provider<bool> recapViewsEnabledProvider;
extern const FutureProvider<std::optional<RecapCardModel>> recapDebugUpcomingMonthCardProvider;

// Read once and kept; the writer invalidates the key it wrote.
extern const Family<FutureProvider<bool>, std::string> recapDayIndicatorDismissedProvider;
extern const Family<FutureProvider<bool>, std::string> recapMonthIndicatorDismissedProvider;
extern const Provider<std::shared_ptr<RecapDailyIndicatorDismissController>>
    recapDailyIndicatorDismissControllerProvider;
extern const Provider<std::shared_ptr<RecapMonthlyIndicatorDismissController>>
    recapMonthlyIndicatorDismissControllerProvider;

// Everything bound to the signed-in account, for the account change to invalidate.
void invalidateRecapAccountValues(ProviderContainer& container);

}  // namespace kestrova::recaps
