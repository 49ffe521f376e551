// The daily recall's notification through the scheduler, and the permission request.
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/services/local_notifications_scheduler.h"

namespace kestrova::notifications {

using services::NotificationClientAbsent;

namespace {
constexpr const char* kRecallTitle = "Daily Specific Recall";
constexpr const char* kRecallFallbackBody = "A thought is ready to revisit.";
}  // namespace

// The id is derived from the payload, so scheduling the same payload again first cancels the
// earlier notification and then takes its place. Gives false when there is no client, otherwise
// whatever scheduleAt answers.
Task<bool> LocalNotificationsScheduler::scheduleRecallNotification(std::string body,
                                                                   DateTime fireAt,
                                                                   std::string payload) {
    // Keeps the scheduler alive across the awaits, even if the caller lets go of it meanwhile.
    const auto self = shared_from_this();
    if (!started_) {
        co_await initialize();
    }
    const int id = notificationIdFor(payload);
    try {
        co_await deps_.client->cancel(id);
    } catch (const NotificationClientAbsent&) {
        co_return false;
    }
    co_return co_await scheduleAt(kRecallTitle, std::move(body), fireAt, id, std::move(payload));
}

// Moves a notification that is still pending to another time and keeps its title and body. When
// none carries this exact payload it gives false and schedules nothing.
Task<bool> LocalNotificationsScheduler::rescheduleRecallNotification(DateTime fireAt,
                                                                     std::string payload) {
    const auto self = shared_from_this();
    if (!started_) {
        co_await initialize();
    }
    std::vector<services::PendingNotification> pending;
    try {
        pending = co_await deps_.client->pendingNotifications();
    } catch (const NotificationClientAbsent&) {
        co_return false;
    }
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&payload](const auto& n) { return n.payload == payload; });
    if (it == pending.end()) {
        co_return false;
    }
    // Taken before the payload is moved away below. `it` points into the local list, so cancelling
    // does not invalidate it.
    const int id = notificationIdFor(payload);
    co_await deps_.client->cancel(id);
    co_return co_await scheduleAt(it->title.value_or(kRecallTitle),
                                  it->body.value_or(kRecallFallbackBody), fireAt, id,
                                  std::move(payload));
}

// Finds recalls by parsing the payload of each pending notification, so the caller needs no ids.
// Those of another engine key stay scheduled.
Task<void> LocalNotificationsScheduler::cancelRecallNotifications() {
    const auto self = shared_from_this();
    if (!started_) {
        co_await initialize();
    }
    std::vector<services::PendingNotification> pending;
    try {
        pending = co_await deps_.client->pendingNotifications();
    } catch (const NotificationClientAbsent&) {
        co_return;
    }
    for (const auto& n : pending) {
        const auto recall = parseRecallPayload(n.payload.value_or(""));
        if (recall && recall->engineKey == kRecallEngineKey) {
            co_await deps_.client->cancel(n.id);
        }
    }
}

// Has three outcomes: the client's own answer, false without a client, and no value when the
// request failed and the state is unknown. The handler for the absent client must stay ahead of
// the general one, which could otherwise catch it first.
Task<std::optional<bool>> LocalNotificationsScheduler::requestPermissions() {
    try {
        co_return co_await deps_.client->requestPermissions();
    } catch (const NotificationClientAbsent&) {
        // No service to show anything: saying "enabled" would be wrong.
        co_return false;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace kestrova::notifications
