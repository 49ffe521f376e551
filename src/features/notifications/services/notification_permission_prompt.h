// NotificationPermissionPromptService: asks once per installation, right after the first
// reminder, whether notifications may be shown, then asks the platform through the scheduler.
// The answer "false" (no notification service on the bus) says so rather than "enabled".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/state/providers.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::notifications {

class LocalNotificationsScheduler;

inline constexpr const char* kPromptedAfterFirstReminderKey =
    "notification_prompted_after_first_reminder_v1";

// What the asking view offers: the dialog, whether it is still shown, and its snack bar.
struct PermissionPromptView {
    // "Enable" true, "Not now" false, closed otherwise none.
    std::function<Task<std::optional<bool>>()> ask;
    std::function<bool()> mounted;
    std::function<void(const std::string& message, bool error)> message;
};

class NotificationPermissionPromptService {
  public:
    // The platform's answer: true or false when asked, none when there is nothing to ask.
    using PermissionRequest = std::function<Task<std::optional<bool>>()>;

    NotificationPermissionPromptService(std::shared_ptr<PreferencesStore> prefs,
                                        std::shared_ptr<LocalNotificationsScheduler> scheduler);
    NotificationPermissionPromptService(std::shared_ptr<PreferencesStore> prefs,
                                        PermissionRequest request);

    bool hasPrompted() const;
    Task<void> maybePromptAfterFirstReminder(PermissionPromptView view);
    // The Notifications page's master switch turned on: asks the platform at once (no question
    // first); false when nothing can show notifications.
    Task<bool> requestPermission();

  private:
    std::shared_ptr<PreferencesStore> prefs_;
    PermissionRequest request_;
};

// The service's one-time question, keeping the service alive until it is answered.
Task<void> promptAfterFirstReminder(std::shared_ptr<NotificationPermissionPromptService> service,
                                    PermissionPromptView view);

// The platform's answer as a yes or no: none (nothing to ask) counts as granted, an absent
// notification service as refused.
Task<bool> permissionGranted(std::shared_ptr<LocalNotificationsScheduler> scheduler);

extern const Provider<std::shared_ptr<NotificationPermissionPromptService>>
    notificationPermissionPromptServiceProvider;

}  // namespace kestrova::notifications
