// FakeNotificationClient: an in-memory NotificationClient for tests. It keeps the pending entries,
// records every call, can act absent or fail, and can play a tap.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/notifications/notification_client.h"

namespace kestrova::services {

class FakeNotificationClient final : public NotificationClient {
  public:
    struct Scheduled {
        PendingNotification notification;
        DateTime at;
        NotificationDelivery delivery = NotificationDelivery::exact;
    };
    struct Shown {
        PendingNotification notification;
        NotificationKind kind = NotificationKind::reminder;
    };

    Task<void> initialize(TapHandler onTap) override;
    Task<NotificationLaunchDetails> launchDetails() override;
    Task<std::vector<PendingNotification>> pendingNotifications() override;
    Task<void> schedule(int id, std::string title, std::string body, DateTime at,
                        NotificationDelivery delivery, std::string payload) override;
    Task<void> show(int id, std::string title, std::string body, NotificationKind kind,
                    std::string payload) override;
    Task<void> cancel(int id) override;
    Task<std::optional<bool>> requestPermissions() override;

    // Plays a tap on a notification with this payload.
    void tap(std::optional<std::string> payload);

    bool absent = false;
    // Exact scheduling fails (the fallback to inexact is taken); both fail when `failInexact`.
    bool failExact = false;
    bool failInexact = false;
    bool failShow = false;
    std::optional<bool> permissionAnswer;
    NotificationLaunchDetails launch;

    std::map<int, Scheduled> pending;
    std::map<int, Shown> shown;
    std::vector<Scheduled> scheduleCalls;
    std::vector<int> cancelCalls;
    int listCalls = 0;
    int showCalls = 0;
    int initializeCalls = 0;

  private:
    void checkPresent() const;
    TapHandler onTap_;
};

}  // namespace kestrova::services
