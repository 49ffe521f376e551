/*
 * Puts the notification question to the user once, stores that it was put, and after a yes asks
 * the platform through a stored callable. The view's callbacks are checked again after each wait,
 * as the view may have closed meanwhile. The settings page path skips the question and the stored
 * flag.
 */
#include "features/notifications/services/notification_permission_prompt.h"

#include "core/prefs/preferences_provider.h"
#include "features/notifications/services/local_notifications_scheduler.h"

namespace kestrova::notifications {

// The callable owns the scheduler, so it lives at least as long as the service's request does.
NotificationPermissionPromptService::NotificationPermissionPromptService(
    std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<LocalNotificationsScheduler> scheduler)
    : NotificationPermissionPromptService(std::move(prefs), [scheduler = std::move(scheduler)] {
          return scheduler->requestPermissions();
      }) {}

NotificationPermissionPromptService::NotificationPermissionPromptService(
    std::shared_ptr<PreferencesStore> prefs, PermissionRequest request)
    : prefs_(std::move(prefs)), request_(std::move(request)) {}

bool NotificationPermissionPromptService::hasPrompted() const {
    return prefs_->getBool(kPromptedAfterFirstReminderKey).value_or(false);
}

Task<void> NotificationPermissionPromptService::maybePromptAfterFirstReminder(
    PermissionPromptView view) {
    // Refers to the by-value parameter, which stays in the coroutine's frame across the waits. A
    // view without a mounted callback counts as shown.
    const auto mounted = [&view] { return !view.mounted || view.mounted(); };
    if (hasPrompted() || !mounted() || !view.ask) {
        co_return;
    }
    const std::optional<bool> answer = co_await view.ask();
    // Stored whatever the answer, so "Not now" and a closed dialog also count. If ask throws,
    // nothing is stored and the question can come again.
    prefs_->setBool(kPromptedAfterFirstReminderKey, true);
    // An empty optional differs from true, so a closed dialog stops here just as a no does.
    if (answer != true || !mounted()) {
        co_return;
    }
    const std::optional<bool> granted = co_await request_();
    if (!mounted() || !view.message) {
        co_return;
    }
    // Only an explicit false reports disabled; none, where there is nothing to ask, takes the
    // enabled branch.
    if (granted == false) {
        view.message("Notifications are disabled in system settings.", true);
    } else {
        view.message("Notifications enabled.", false);
    }
}

Task<bool> NotificationPermissionPromptService::requestPermission() {
    // The copy keeps the callable and what it captured alive in this frame, even if the service
    // goes away during the wait.
    const PermissionRequest request = request_;
    const std::optional<bool> granted = co_await request();
    co_return granted.value_or(true);
}

Task<void> promptAfterFirstReminder(std::shared_ptr<NotificationPermissionPromptService> service,
                                    PermissionPromptView view) {
    if (service) {
        co_await service->maybePromptAfterFirstReminder(std::move(view));
    }
}

Task<bool> permissionGranted(std::shared_ptr<LocalNotificationsScheduler> scheduler) {
    const std::optional<bool> granted = co_await scheduler->requestPermissions();
    co_return granted.value_or(true);
}

const Provider<std::shared_ptr<NotificationPermissionPromptService>>
    notificationPermissionPromptServiceProvider(
        [](Ref& ref) {
            return std::make_shared<NotificationPermissionPromptService>(
                ref.watch(preferencesStoreProvider),
                ref.watch(localNotificationsSchedulerProvider));
        },
        {.name = "notificationPermissionPromptServiceProvider"});

}  // namespace kestrova::notifications
