#include "features/recall/providers/recall_providers.h"

#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "features/notifications/providers/notification_providers.h"
#include "features/notifications/services/notification_settings_repository.h"

namespace kestrova::recall {

const Provider<std::shared_ptr<RecallPreferencesStore>> recallPreferencesStoreProvider(
    [](Ref& ref) {
        return std::make_shared<RecallPreferencesStore>(ref.watch(preferencesStoreProvider));
    },
    {.name = "recallPreferencesStoreProvider"});

const Provider<std::shared_ptr<RecallHistoryRepository>> recallHistoryRepositoryProvider(
    [](Ref& ref) { return std::make_shared<RecallHistoryRepository>(ref.watch(databaseProvider)); },
    {.name = "recallHistoryRepositoryProvider"});

const Provider<std::shared_ptr<RecallRecommendationEngine>> recallRecommendationEngineProvider(
    [](Ref& ref) {
        return std::make_shared<RecallRecommendationEngine>(
            ref.watch(databaseProvider), ref.watch(recallHistoryRepositoryProvider));
    },
    {.name = "recallRecommendationEngineProvider"});

const Provider<std::shared_ptr<DailySpecificRecallService>> dailySpecificRecallServiceProvider(
    [](Ref& ref) {
        RecallServiceDependencies deps;
        deps.store = ref.watch(recallPreferencesStoreProvider);
        deps.history = ref.watch(recallHistoryRepositoryProvider);
        deps.engine = ref.watch(recallRecommendationEngineProvider);
        deps.scheduler = ref.watch(notifications::localNotificationsSchedulerProvider);
        deps.settings = ref.watch(notifications::notificationSettingsRepositoryProvider);
        auto service = std::make_shared<DailySpecificRecallService>(std::move(deps));
        ref.onDispose([service] { service->dispose(); });
        return service;
    },
    {.name = "dailySpecificRecallServiceProvider"});

const AsyncNotifierProvider<RecallPreferencesController> recallPreferencesProvider(
    {.name = "recallPreferencesProvider"});

Task<RecallPreferences> RecallPreferencesController::build() {
    co_return ref().read(recallPreferencesStoreProvider)->load();
}

RecallPreferences RecallPreferencesController::current() {
    if (const RecallPreferences* shown = state().valueOrNull()) {
        return *shown;
    }
    return ref().read(recallPreferencesStoreProvider)->load();
}

Task<void> RecallPreferencesController::setEnabled(bool value) {
    const RecallPreferences previous = current();
    co_await applyPreferences(previous, previous.copyWith(value, std::nullopt, std::nullopt));
}

Task<void> RecallPreferencesController::setTimeMinutes(std::int64_t minutes) {
    const RecallPreferences previous = current();
    co_await applyPreferences(previous, previous.copyWith(std::nullopt, minutes, std::nullopt));
}

Task<void> RecallPreferencesController::setIncludeArchived(bool value) {
    const RecallPreferences previous = current();
    co_await applyPreferences(previous, previous.copyWith(std::nullopt, std::nullopt, value));
}

Task<void> RecallPreferencesController::applyPreferences(RecallPreferences previous,
                                                         RecallPreferences next) {
    setState(AsyncValue<RecallPreferences>::data(next));
    const auto store = ref().read(recallPreferencesStoreProvider);
    const auto service = ref().read(dailySpecificRecallServiceProvider);
    store->save(next);
    co_await service->onPreferencesChanged(next, previous);
}

}  // namespace kestrova::recall
