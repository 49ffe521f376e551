// DailySpecificRecallService: once per local day, 10 s after start or resume, picks one earlier
// note and schedules its notification for tomorrow at the chosen time; keeps pending recalls in
// step with the settings. A run whose notification could not be scheduled leaves the day open.
// Main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "core/time/date_time.h"
#include "features/recall/logic/recall_rules.h"

namespace kestrova::notifications {
class LocalNotificationsScheduler;
class NotificationSettingsRepository;
}  // namespace kestrova::notifications

namespace kestrova::recall {

class RecallHistoryRepository;
class RecallRecommendationEngine;

struct RecallServiceDependencies {
    std::shared_ptr<RecallPreferencesStore> store;
    std::shared_ptr<RecallHistoryRepository> history;
    std::shared_ptr<RecallRecommendationEngine> engine;
    std::shared_ptr<notifications::LocalNotificationsScheduler> scheduler;
    std::shared_ptr<notifications::NotificationSettingsRepository> settings;
    std::shared_ptr<TimerSource> timers;  // null: the main loop
    std::function<DateTime()> clock;      // null: the system clock
    std::chrono::milliseconds runDelay{10'000};
};

class DailySpecificRecallService : public std::enable_shared_from_this<DailySpecificRecallService> {
  public:
    explicit DailySpecificRecallService(RecallServiceDependencies deps);

    Task<void> start();
    void stop();
    void dispose();
    Task<void> onPreferencesChanged(RecallPreferences next, RecallPreferences previous);

    Task<void> runIfDue();
    bool started() const noexcept { return started_; }
    bool runPending() const noexcept { return timer_ != nullptr && timer_->isActive(); }

  private:
    Task<void> reconcile(std::optional<RecallPreferences> preferences);
    Task<void> kick();
    Task<void> movePendingToTime(RecallPreferences preferences);
    Task<bool> masterSwitchOn();
    DateTime now() const;

    RecallServiceDependencies deps_;
    bool started_ = false;
    bool disposed_ = false;
    std::unique_ptr<TimerHandle> timer_;
};

}  // namespace kestrova::recall
