/*
 * Stands in for the desktop by keeping scheduled and shown notifications in maps and counting or
 * listing the calls it accepts. Each client operation first passes checkPresent(), so an absent
 * client throws before it records anything. No clock runs here: a scheduled entry stays pending
 * until it is replaced or cancelled.
 */
#include "services/notifications/fake_notification_client.h"

namespace kestrova::services {

void FakeNotificationClient::checkPresent() const {
    if (absent) {
        throw NotificationClientAbsent();
    }
}

Task<void> FakeNotificationClient::initialize(TapHandler onTap) {
    checkPresent();
    ++initializeCalls;
    onTap_ = std::move(onTap);
    co_return;
}

Task<NotificationLaunchDetails> FakeNotificationClient::launchDetails() {
    checkPresent();
    co_return launch;
}

Task<std::vector<PendingNotification>> FakeNotificationClient::pendingNotifications() {
    checkPresent();
    ++listCalls;
    std::vector<PendingNotification> out;
    out.reserve(pending.size());
    for (const auto& [id, entry] : pending) {
        out.push_back(entry.notification);
    }
    co_return out;
}

// A refusal is a plain runtime_error, distinct from the absent case, and leaves no trace in
// scheduleCalls. Scheduling id 7 twice leaves one pending entry but two recorded calls.
Task<void> FakeNotificationClient::schedule(int id, std::string title, std::string body,
                                            DateTime at, NotificationDelivery delivery,
                                            std::string payload) {
    checkPresent();
    if ((delivery == NotificationDelivery::exact && failExact) ||
        (delivery == NotificationDelivery::inexact && failInexact)) {
        throw std::runtime_error("scheduling refused");
    }
    Scheduled entry{{id, std::move(title), std::move(body), std::move(payload)}, at, delivery};
    scheduleCalls.push_back(entry);
    pending[id] = std::move(entry);
    co_return;
}

Task<void> FakeNotificationClient::show(int id, std::string title, std::string body,
                                        NotificationKind kind, std::string payload) {
    checkPresent();
    if (failShow) {
        throw std::runtime_error("showing refused");
    }
    ++showCalls;
    shown[id] = Shown{{id, std::move(title), std::move(body), std::move(payload)}, kind};
    co_return;
}

// The id is recorded even if nothing is pending or shown under it.
Task<void> FakeNotificationClient::cancel(int id) {
    checkPresent();
    cancelCalls.push_back(id);
    pending.erase(id);
    shown.erase(id);
    co_return;
}

Task<std::optional<bool>> FakeNotificationClient::requestPermissions() {
    checkPresent();
    co_return permissionAnswer;
}

// Ignored before initialize() has stored a handler. The payload is passed on as given, without
// looking for a shown notification that carries it.
void FakeNotificationClient::tap(std::optional<std::string> payload) {
    if (onTap_) {
        onTap_(std::move(payload));
    }
}

}  // namespace kestrova::services
