#include "features/recall/services/daily_specific_recall_service.h"

#include <algorithm>

#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/services/local_notifications_scheduler.h"
#include "features/notifications/services/notification_settings_repository.h"
#include "features/recall/services/recall_history_repository.h"
#include "features/recall/services/recall_recommendation_engine.h"

namespace kestrova::recall {

DailySpecificRecallService::DailySpecificRecallService(RecallServiceDependencies deps)
    : deps_(std::move(deps)) {
    if (!deps_.timers) {
        deps_.timers = mainLoopTimerSource();
    }
    if (!deps_.clock) {
        deps_.clock = [] { return DateTime::nowUtc(); };
    }
}

DateTime DailySpecificRecallService::now() const {
    return deps_.clock();
}

Task<bool> DailySpecificRecallService::masterSwitchOn() {
    co_return (co_await deps_.settings->load()).notificationsEnabled;
}

Task<void> DailySpecificRecallService::start() {
    if (disposed_) {
        co_return;
    }
    const auto self = shared_from_this();
    started_ = true;
    co_await reconcile(std::nullopt);
    co_await kick();
}

void DailySpecificRecallService::stop() {
    started_ = false;
    timer_.reset();
}

void DailySpecificRecallService::dispose() {
    disposed_ = true;
    stop();
}

Task<void> DailySpecificRecallService::reconcile(std::optional<RecallPreferences> preferences) {
    const RecallPreferences p = preferences ? *preferences : deps_.store->load();
    if (p.dailySpecificRecallEnabled && co_await masterSwitchOn()) {
        co_return;
    }
    co_await deps_.scheduler->cancelRecallNotifications();
}

Task<void> DailySpecificRecallService::kick() {
    timer_.reset();
    if (!started_ || disposed_) {
        co_return;
    }
    const RecallPreferences p = deps_.store->load();
    if (p.dailySpecificRecallEnabled && deps_.store->lastRunDay() != localDayKey(now())) {
        const std::weak_ptr<DailySpecificRecallService> weak = weak_from_this();
        timer_ = deps_.timers->oneShot(deps_.runDelay, [weak] {
            if (const auto self = weak.lock()) {
                spawn(self->runIfDue(), "daily recall");
            }
        });
    }
}

Task<void> DailySpecificRecallService::runIfDue() {
    if (disposed_ || !started_) {
        co_return;
    }
    const auto self = shared_from_this();
    const RecallPreferences p = deps_.store->load();
    if (!p.dailySpecificRecallEnabled || !co_await masterSwitchOn()) {
        co_return;
    }
    const DateTime current = now().toUtc();
    const std::string dayKey = localDayKey(current);
    if (deps_.store->lastRunDay() == dayKey) {
        co_return;
    }
    const RecallRecommendationResult result = co_await deps_.engine->recommend(current, p);
    if (!result.selected.empty()) {
        const RecallCandidate& pick = result.selected.front();
        // Yesterday's run may already have planned today's recall: one a day.
        const auto pending = co_await deps_.history->pendingScheduledEntries(current);
        const bool todayPlanned =
            std::any_of(pending.begin(), pending.end(), [&](const db::RecallHistoryEntry& e) {
                return e.scheduledFor && localDayKey(*e.scheduledFor) == dayKey;
            });
        const DateTime fireAt =
            recallFireAt(current, p.dailySpecificRecallTimeMinutes, todayPlanned);
        std::optional<std::int64_t> rank;
        const auto it = std::find_if(result.candidates.begin(), result.candidates.end(),
                                     [&pick](const RecallCandidate& c) {
                                         return c.snapshot.thought.id == pick.snapshot.thought.id;
                                     });
        if (it != result.candidates.end()) {
            rank = (it - result.candidates.begin()) + 1;
        }
        RecallEntryInsert entry{pick.snapshot.thought.id,
                                pick.snapshot.thought.syncId,
                                pick.breakdown.score,
                                rank,
                                static_cast<std::int64_t>(result.candidates.size()),
                                current,
                                fireAt};
        auto inserting = deps_.history->insertEntry(std::move(entry));
        const std::int64_t entryId = co_await std::move(inserting);
        const std::string payload = notifications::recallPayload(entryId);
        co_await deps_.history->setSchedule(entryId, payload, fireAt);
        const bool ok = co_await deps_.scheduler->scheduleRecallNotification(
            notificationBody(pick.snapshot), fireAt, payload);
        if (!ok) {
            co_await deps_.history->deleteEntry(entryId);
            co_return;
        }
    }
    deps_.store->setLastRunDay(dayKey);
}

Task<void> DailySpecificRecallService::onPreferencesChanged(RecallPreferences next,
                                                            RecallPreferences previous) {
    if (disposed_) {
        co_return;
    }
    const auto self = shared_from_this();
    co_await reconcile(next);
    if (next.dailySpecificRecallTimeMinutes != previous.dailySpecificRecallTimeMinutes &&
        next.dailySpecificRecallEnabled) {
        co_await movePendingToTime(next);
    }
    if (!next.dailySpecificRecallEnabled) {
        timer_.reset();
        co_return;
    }
    if (started_) {
        co_await kick();
    }
}

Task<void> DailySpecificRecallService::movePendingToTime(RecallPreferences p) {
    if (!co_await masterSwitchOn()) {
        co_return;
    }
    const auto entries = co_await deps_.history->pendingScheduledEntries(now());
    for (const db::RecallHistoryEntry& entry : entries) {
        if (!entry.scheduledFor || !entry.notificationPayload ||
            entry.notificationPayload->empty()) {
            continue;
        }
        const DateTime moved = atTimeOnDayOf(*entry.scheduledFor, p.dailySpecificRecallTimeMinutes);
        if (!moved.isAfter(now()) || moved.isAtSameMomentAs(*entry.scheduledFor)) {
            continue;
        }
        if (co_await deps_.scheduler->rescheduleRecallNotification(moved,
                                                                   *entry.notificationPayload)) {
            co_await deps_.history->setSchedule(entry.id, *entry.notificationPayload, moved);
        }
    }
}

}  // namespace kestrova::recall
