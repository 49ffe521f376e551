#include "features/notifications/services/local_notifications_scheduler.h"

#include <unordered_map>

#include "db/app_database.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/services/notification_settings_repository.h"

namespace kestrova::notifications {

using services::NotificationClientAbsent;
using services::PendingNotification;

namespace {

constexpr std::chrono::seconds kPruneEvery{86'400};
constexpr std::chrono::seconds kKeepOccurrences{15'552'000};  // 180 days

}  // namespace

LocalNotificationsScheduler::LocalNotificationsScheduler(SchedulerDependencies deps)
    : deps_(std::move(deps)) {
    if (!deps_.timers) {
        deps_.timers = mainLoopTimerSource();
    }
    if (!deps_.clock) {
        deps_.clock = [] { return DateTime::nowUtc(); };
    }
    createdAt_ = deps_.clock();
}

LocalNotificationsScheduler::~LocalNotificationsScheduler() {
    dispose();
}

DateTime LocalNotificationsScheduler::now() const {
    return deps_.clock();
}

Task<void> LocalNotificationsScheduler::initialize() {
    if (started_) {
        co_return;
    }
    started_ = true;
    const auto self = shared_from_this();
    co_await initializePlugin();
    startWatching();
    co_await rescheduleAll();
    startPeriodicTimer();
}

void LocalNotificationsScheduler::startWatching() {
    watching_.clear();
    const std::weak_ptr<LocalNotificationsScheduler> weak = weak_from_this();
    auto first = std::make_shared<bool>(true);
    watching_.push_back(deps_.database->watchCustom("SELECT 0", {}, {"thoughts", "rivers"})
                            .listen([weak, first](std::vector<db::ResultRow>) {
                                // The first answer comes on listen; it is not a change.
                                if (std::exchange(*first, false)) {
                                    return;
                                }
                                if (const auto self = weak.lock()) {
                                    self->scheduleDebouncedReschedule();
                                }
                            }));
}

void LocalNotificationsScheduler::startPeriodicTimer() {
    const std::weak_ptr<LocalNotificationsScheduler> weak = weak_from_this();
    periodic_ = deps_.timers->periodic(kPeriod, [weak] {
        if (const auto self = weak.lock()) {
            spawn(self->rescheduleAll(), "notification pass");
        }
    });
}

void LocalNotificationsScheduler::scheduleDebouncedReschedule() {
    if (!started_) {
        return;
    }
    const std::weak_ptr<LocalNotificationsScheduler> weak = weak_from_this();
    debounce_ = deps_.timers->oneShot(kDebounce, [weak] {
        if (const auto self = weak.lock()) {
            spawn(self->rescheduleAll(), "notification pass");
        }
    });
}

Task<void> LocalNotificationsScheduler::refresh() {
    if (!started_) {
        co_return;
    }
    const auto self = shared_from_this();
    startPeriodicTimer();
    co_await rescheduleAll();
}

void LocalNotificationsScheduler::pause() {
    periodic_.reset();
}

void LocalNotificationsScheduler::dispose() {
    periodic_.reset();
    debounce_.reset();
    watching_.clear();
    started_ = false;
}

Task<void> LocalNotificationsScheduler::rescheduleAll() {
    if (!started_) {
        co_return;
    }
    if (running_) {
        rerun_ = true;
        co_return;
    }
    const auto self = shared_from_this();
    running_ = true;
    try {
        do {
            rerun_ = false;
            co_await reschedulePass();
        } while (rerun_);
    } catch (...) {
        running_ = false;
        rerun_ = false;
        throw;
    }
    running_ = false;
}

Task<void> LocalNotificationsScheduler::reschedulePass() {
    ++passes_;
    const DateTime current = now();
    const NotificationPreferences preferences = co_await deps_.settings->load();
    std::vector<PendingNotification> pending;
    try {
        pending = co_await deps_.client->pendingNotifications();
    } catch (const NotificationClientAbsent&) {
        co_return;
    }
    std::unordered_map<int, PendingNotification> ours;
    std::vector<PendingNotification> pendingRecalls;
    std::set<std::string> pendingKeys;
    ours.reserve(pending.size());
    for (PendingNotification& n : pending) {
        const std::string_view payload = n.payload ? *n.payload : std::string_view();
        if (payload.starts_with(kNotePayloadPrefix)) {
            pendingKeys.insert(std::string(payload.substr(kNotePayloadPrefix.size())));
            const int id = n.id;
            ours.emplace(id, std::move(n));
        } else if (parseRecallPayload(payload)) {
            pendingRecalls.push_back(std::move(n));
        }
    }
    const std::vector<SchedulableThought> notes = co_await loadSchedulableThoughts();
    if (!preferences.notificationsEnabled) {
        for (const auto& [id, n] : ours) {
            co_await deps_.client->cancel(id);
        }
        for (const PendingNotification& n : pendingRecalls) {
            co_await deps_.client->cancel(n.id);
        }
        co_await clearFiredReminders(current, preferences.reminderLeadMinutes, notes);
        co_return;
    }
    co_await cancelSensitiveRecallNotifications(pendingRecalls);

    CandidatePlan plan = buildCandidates(notes, preferences, current, pendingKeys, createdAt_);
    if (!plan.missedReminders.empty()) {
        co_await showMissedReminders(std::move(plan.missedReminders), plan.markers);
    }
    if (!plan.markers.empty()) {
        co_await deps_.settings->recordOccurrences(plan.markers);
    }
    co_await clearFiredReminders(current, preferences.reminderLeadMinutes, notes);

    std::set<std::string> keys;
    for (const NotificationCandidate& c : plan.candidates) {
        keys.insert(c.key);
    }
    const std::set<std::string> fired =
        co_await deps_.settings->firedOccurrenceKeys(std::move(keys));
    std::erase_if(plan.candidates,
                  [&fired](const NotificationCandidate& c) { return fired.contains(c.key); });
    const auto assigned = assignIds(std::move(plan.candidates));

    std::set<int> given;
    for (const auto& [id, candidate] : assigned) {
        given.insert(id);
    }
    for (const auto& [id, n] : ours) {
        if (!given.contains(id)) {
            co_await deps_.client->cancel(id);
        }
    }
    std::vector<const std::pair<int, NotificationCandidate>*> toSchedule;
    for (const auto& entry : assigned) {
        const auto& [id, candidate] = entry;
        const std::string payload = std::string(kNotePayloadPrefix) + candidate.key;
        const auto it = ours.find(id);
        if (it != ours.end()) {
            const PendingNotification& n = it->second;
            if (n.payload == payload && n.title == candidate.title && n.body == candidate.body) {
                continue;
            }
            co_await deps_.client->cancel(id);
        }
        toSchedule.push_back(&entry);
    }
    for (const auto* entry : toSchedule) {
        const auto& [id, candidate] = *entry;
        co_await scheduleAt(candidate.title, candidate.body, candidate.fireAt, id,
                            std::string(kNotePayloadPrefix) + candidate.key);
    }
    if (!lastPrune_ || current.difference(*lastPrune_) > kPruneEvery) {
        co_await deps_.settings->pruneOccurrences(current - kKeepOccurrences);
        lastPrune_ = current;
    }
}

Task<void> LocalNotificationsScheduler::showMissedReminders(
    std::vector<NotificationCandidate> missed, std::vector<NotificationOccurrenceMarker>& markers) {
    std::set<std::string> keys;
    for (const NotificationCandidate& c : missed) {
        keys.insert(c.key);
    }
    const std::set<std::string> recorded = co_await deps_.settings->firedOccurrenceKeys(keys);
    std::set<std::string> unshown;
    for (const NotificationCandidate& c : missed) {
        if (recorded.contains(c.key)) {
            continue;
        }
        try {
            co_await deps_.client->show(notificationIdFor(c.key), c.title, c.body,
                                        services::NotificationKind::reminder,
                                        std::string(kNotePayloadPrefix) + c.key);
        } catch (const std::exception&) {
            // Not shown: left unrecorded, so the next pass tries again.
            unshown.insert(c.key);
        }
    }
    std::erase_if(markers, [&unshown](const NotificationOccurrenceMarker& m) {
        return unshown.contains(m.key);
    });
}

Task<bool> LocalNotificationsScheduler::scheduleAt(std::string title, std::string body,
                                                   DateTime fireAt, int id, std::string payload) {
    const DateTime at = fireAt.toUtc();
    try {
        co_await deps_.client->schedule(id, title, body, at, services::NotificationDelivery::exact,
                                        payload);
        co_return true;
    } catch (const std::exception&) {
        // Exact delivery refused: inexact is next.
    }
    try {
        co_await deps_.client->schedule(id, title, body, at,
                                        services::NotificationDelivery::inexact, payload);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace kestrova::notifications
