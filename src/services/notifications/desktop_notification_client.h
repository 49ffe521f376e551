// DesktopNotificationClient: NotificationClient over libnotify (org.freedesktop.Notifications).
// The desktop service shows notifications but cannot schedule them, so scheduling is ours: a
// pending table persisted atomically in the application-support folder (a recall planned for
// tomorrow survives a restart) and one GLib timer for the earliest entry, armed at most 60 s ahead
// because monotonic timers stop during suspend. A shown notification is kept until it is closed,
// so its "default" action reaches the tap handler. Notifications arrive only while the app runs:
// nothing can start it from a notification after it exited, so launch details are always none.
// Main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/notifications/notification_client.h"

namespace kestrova::services {

struct DesktopNotificationOptions {
    std::filesystem::path pendingFile;  // empty: <application support>/pending_notifications.json
    std::function<DateTime()> clock;    // null: the system clock
    std::string appName = "Kestrova";
    std::string desktopEntry = "app.kestrova";
};

class DesktopNotificationClient final : public NotificationClient {
  public:
    explicit DesktopNotificationClient(DesktopNotificationOptions options = {});
    ~DesktopNotificationClient() override;
    DesktopNotificationClient(const DesktopNotificationClient&) = delete;
    DesktopNotificationClient& operator=(const DesktopNotificationClient&) = delete;

    Task<void> initialize(TapHandler onTap) override;
    Task<NotificationLaunchDetails> launchDetails() override;
    Task<std::vector<PendingNotification>> pendingNotifications() override;
    Task<void> schedule(int id, std::string title, std::string body, DateTime at,
                        NotificationDelivery delivery, std::string payload) override;
    Task<void> show(int id, std::string title, std::string body, NotificationKind kind,
                    std::string payload) override;
    Task<void> cancel(int id) override;
    Task<std::optional<bool>> requestPermissions() override;

    // Shows what fell due and re-arms; the app calls it on resume (the timer slept with the
    // machine).
    void recheck();
    // Writes the pending table now (the app's exit, tests).
    void flush();
    std::size_t shownCount() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Whether a notification service owns its name on the session bus.
bool notificationServicePresent();

// The process's client: the desktop one, over the default pending file.
std::shared_ptr<NotificationClient> desktopNotificationClient();

}  // namespace kestrova::services
