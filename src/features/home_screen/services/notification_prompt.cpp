/*
 * Passes through up to two waits, the question and the permission request, and checks after each
 * that the view is still shown before going on.
 */
#include "features/home_screen/services/notification_prompt.h"

#include "core/prefs/preferences_store.h"

namespace kestrova::home {

Task<void> maybePromptAfterFirstReminder(NotificationPromptPorts ports) {
    const auto mounted = [&ports] { return !ports.mounted || ports.mounted(); };
    if (!ports.prefs || !ports.ask || !mounted() ||
        ports.prefs->getBool(kNotificationPromptedKey).value_or(false))
        co_return;
    const bool enable = co_await ports.ask();
    // Stored before the view is checked again, so an answer counts even if the view has gone
    // meanwhile.
    ports.prefs->setBool(kNotificationPromptedKey, true);
    if (!enable || !mounted())
        co_return;
    const bool granted = ports.requestPermission ? co_await ports.requestPermission() : true;
    if (!mounted() || !ports.message)
        co_return;
    if (granted)
        ports.message("Notifications enabled.", false);
    else
        ports.message("Notifications are disabled in system settings.", true);
}

}  // namespace kestrova::home
