// The one-time question after a first reminder: "Enable notifications?". Asked once per
// installation whatever the answer (the preference remembers it), and only while the view that
// set the reminder is still shown.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/async/task.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::home {

inline constexpr const char* kNotificationPromptedKey =
    "notification_prompted_after_first_reminder_v1";
inline constexpr const char* kNotificationPromptTitle = "Enable notifications?";
inline constexpr const char* kNotificationPromptText =
    "To alert you when reminders are due, allow local notifications on this device.";

struct NotificationPromptPorts {
    std::shared_ptr<PreferencesStore> prefs;
    // The dialog with "Not now" and "Enable": true for "Enable".
    std::function<Task<bool>()> ask;
    // The platform's permission: true when notifications may be shown.
    std::function<Task<bool>()> requestPermission;
    std::function<void(const std::string& message, bool error)> message;
    // Whether the asking view is still shown.
    std::function<bool()> mounted;
};

Task<void> maybePromptAfterFirstReminder(NotificationPromptPorts ports);

}  // namespace kestrova::home
