// NotificationClient: what the notification scheduler, the tap routing and the permission prompt
// need of the desktop's notifications. Every operation may fail with NotificationClientAbsent when
// the platform has no notification service; callers treat that as notifications being unavailable,
// apart from every other failure.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"

namespace kestrova::services {

class NotificationClientAbsent : public std::runtime_error {
  public:
    NotificationClientAbsent() : std::runtime_error("No desktop notification service") {}
};

struct PendingNotification {
    int id = 0;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<std::string> payload;
    friend bool operator==(const PendingNotification&, const PendingNotification&) = default;
};

enum class NotificationDelivery { exact, inexact };

// How a notification presents itself; AI replies are messages, the rest reminders.
enum class NotificationKind { reminder, aiReply };

struct NotificationLaunchDetails {
    bool launchedByNotification = false;
    std::optional<std::string> payload;
};

class NotificationClient {
  public:
    using TapHandler = std::function<void(std::optional<std::string> payload)>;
    virtual ~NotificationClient() = default;

    virtual Task<void> initialize(TapHandler onTap) = 0;
    virtual Task<NotificationLaunchDetails> launchDetails() = 0;
    virtual Task<std::vector<PendingNotification>> pendingNotifications() = 0;
    // Delivers at `at` (UTC); pending until then.
    virtual Task<void> schedule(int id, std::string title, std::string body, DateTime at,
                                NotificationDelivery delivery, std::string payload) = 0;
    // Shows at once; an id already shown is replaced in place.
    virtual Task<void> show(int id, std::string title, std::string body, NotificationKind kind,
                            std::string payload) = 0;
    // Drops a pending entry or closes a shown notification.
    virtual Task<void> cancel(int id) = 0;
    // True or false when the platform answered, none when it has nothing to ask.
    virtual Task<std::optional<bool>> requestPermissions() = 0;
};

}  // namespace kestrova::services
