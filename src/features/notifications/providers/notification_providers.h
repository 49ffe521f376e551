// The notification feature's holders: the scheduler and its client, the preferences controller of
// the Notifications settings page, the AI-reply open request, and the permission prompt service.
#pragma once

#include <functional>
#include <string>

#include <optional>
#include <string>

#include "core/state/future_provider.h"
#include "core/state/notifier.h"
#include "core/state/providers.h"
#include "features/notifications/models/notification_preferences.h"
#include "features/notifications/services/local_notifications_scheduler.h"

namespace kestrova::notifications {

// The chat whose AI-reply notification was tapped; the chat panel opens it.
// What a tap on an AI-reply notification does with its chat id: the app hands it to the chat
// panel (which owns the "open this conversation" request); nothing by default.
extern const Provider<std::function<void(std::string chatId)>> aiReplyTapHandlerProvider;

}  // namespace kestrova::notifications

namespace kestrova::notifications {

// The Notifications settings page's state: the stored preferences, replanned after each change.
class NotificationPreferencesController : public AsyncNotifier<NotificationPreferences> {
  public:
    Task<NotificationPreferences> build() override;
    // Only the given values change; the state goes loading, then data or the failure.
    Task<void> updatePreferences(PreferencesChange change);

  private:
    // The newest value being saved: a change made before the previous save finished builds on
    // it, so a quick second change never undoes the first.
    std::optional<NotificationPreferences> pending_;
    int saving_ = 0;
};
extern const AsyncNotifierProvider<NotificationPreferencesController>
    notificationPreferencesControllerProvider;

}  // namespace kestrova::notifications
