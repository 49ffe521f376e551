// The notification feature's holders: the scheduler and its client, the preferences controller of
// the Notifications settings page, the AI-reply open request, and the permission prompt service.
#pragma once

#include <optional>
#include <string>

#include "core/state/future_provider.h"
#include "core/state/notifier.h"
#include "core/state/providers.h"
#include "features/notifications/models/notification_preferences.h"
#include "features/notifications/services/local_notifications_scheduler.h"

namespace kestrova::notifications {

// The chat whose AI-reply notification was tapped; the chat panel opens it.
class AiReplyNotificationOpenNotifier : public Notifier<std::optional<std::string>> {
  public:
    std::optional<std::string> build() override { return std::nullopt; }
    void open(std::string chatId) { setState(std::move(chatId)); }
    void consume() { setState(std::nullopt); }
};
extern const NotifierProvider<AiReplyNotificationOpenNotifier> aiReplyNotificationOpenProvider;

}  // namespace kestrova::notifications

namespace kestrova::notifications {

// The Notifications settings page's state: the stored preferences, replanned after each change.
class NotificationPreferencesController : public AsyncNotifier<NotificationPreferences> {
  public:
    Task<NotificationPreferences> build() override;
    // Only the given values change; the state goes loading, then data or the failure.
    Task<void> updatePreferences(PreferencesChange change);
};
extern const AsyncNotifierProvider<NotificationPreferencesController>
    notificationPreferencesControllerProvider;

}  // namespace kestrova::notifications
