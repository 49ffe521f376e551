#include "features/notifications/providers/notification_providers.h"

#include "db/database_provider.h"
#include "features/notifications/services/notification_settings_repository.h"
#include "services/notifications/desktop_notification_client.h"

namespace kestrova::notifications {

const Provider<std::function<void(std::string chatId)>> aiReplyTapHandlerProvider(
    [](Ref&) { return std::function<void(std::string)>([](std::string) {}); },
    {.name = "aiReplyTapHandlerProvider"});

const Provider<std::shared_ptr<services::NotificationClient>> notificationClientProvider(
    [](Ref&) { return services::desktopNotificationClient(); },
    {.name = "notificationClientProvider"});

const Provider<std::function<void(NotificationNavigation)>> notificationNavigatorProvider(
    [](Ref&) { return std::function<void(NotificationNavigation)>([](NotificationNavigation) {}); },
    {.name = "notificationNavigatorProvider"});

const Provider<std::shared_ptr<LocalNotificationsScheduler>> localNotificationsSchedulerProvider(
    [](Ref& ref) {
        SchedulerDependencies deps;
        deps.database = ref.watch(databaseProvider);
        deps.settings = ref.watch(notificationSettingsRepositoryProvider);
        deps.client = ref.watch(notificationClientProvider);
        deps.navigate = ref.watch(notificationNavigatorProvider);
        deps.onAiReplyTap = ref.watch(aiReplyTapHandlerProvider);
        auto scheduler = std::make_shared<LocalNotificationsScheduler>(std::move(deps));
        ref.onDispose([scheduler] { scheduler->dispose(); });
        return scheduler;
    },
    {.name = "localNotificationsSchedulerProvider"});

Task<NotificationPreferences> NotificationPreferencesController::build() {
    const auto repository = ref().read(notificationSettingsRepositoryProvider);
    co_return co_await repository->load();
}

Task<void> NotificationPreferencesController::updatePreferences(PreferencesChange change) {
    const auto repository = ref().read(notificationSettingsRepositoryProvider);
    const auto scheduler = ref().read(localNotificationsSchedulerProvider);
    NotificationPreferences current;
    if (pending_) {
        current = *pending_;
    } else if (const NotificationPreferences* shown = state().valueOrNull()) {
        current = *shown;
    } else {
        current = co_await repository->load();
    }
    const NotificationPreferences next = applyChange(std::move(current), change);
    pending_ = next;
    ++saving_;
    setState(AsyncValue<NotificationPreferences>::loading());
    try {
        NotificationPreferences stored = co_await repository->save(next);
        co_await scheduler->rescheduleAll();
        // An older save that ends after a newer one started leaves the state loading.
        if (--saving_ == 0) {
            pending_.reset();
            setState(AsyncValue<NotificationPreferences>::data(std::move(stored)));
        }
    } catch (...) {
        if (--saving_ == 0) {
            pending_.reset();
        }
        setState(AsyncValue<NotificationPreferences>::error(std::current_exception()));
    }
}

const AsyncNotifierProvider<NotificationPreferencesController>
    notificationPreferencesControllerProvider(
        {.name = "notificationPreferencesControllerProvider"});

}  // namespace kestrova::notifications
