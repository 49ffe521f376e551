// LocalNotificationsScheduler: turns the dated notes into desktop notifications. Each pass builds
// the whole wanted set from the notes table, compares it with what the client holds, cancels and
// schedules the difference, records past occurrences, clears fired reminders and prunes once a
// day. It also carries the daily recall's notification, AI-reply alerts, tap routing and the
// permission request. Passes never overlap; requests during a pass fold into one more. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream_subscription.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "core/state/providers.h"
#include "core/time/date_time.h"
#include "features/notifications/logic/notification_plan.h"
#include "services/notifications/notification_client.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::notifications {

class NotificationSettingsRepository;

// Where a tap leads: a route by name (replacing the location), with its query and, for the home
// route, the note to open.
struct NotificationNavigation {
    struct HomeTarget {
        std::int64_t thoughtId = 0;
        std::optional<std::int64_t> folderId;
        bool openInEditor = true;
    };
    std::string routeName;
    std::map<std::string, std::string> pathParameters;
    std::vector<std::pair<std::string, std::string>> query;
    std::optional<HomeTarget> home;
};

struct SchedulerDependencies {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<NotificationSettingsRepository> settings;
    std::shared_ptr<services::NotificationClient> client;
    std::shared_ptr<TimerSource> timers;  // null: the main loop
    std::function<DateTime()> clock;      // null: the system clock (UTC)
    std::function<void(std::string chatId)> onAiReplyTap;
    std::function<void(NotificationNavigation)> navigate;
    // Whether the note chat's notes are sensitive (its reply text then stays hidden).
    std::function<bool(const std::string& chatId)> chatIsSensitive;
};

class LocalNotificationsScheduler
    : public std::enable_shared_from_this<LocalNotificationsScheduler> {
  public:
    static constexpr std::chrono::milliseconds kPeriod{60'000};
    static constexpr std::chrono::milliseconds kDebounce{2'000};

    explicit LocalNotificationsScheduler(SchedulerDependencies deps);
    ~LocalNotificationsScheduler();

    Task<void> initialize();
    Task<void> rescheduleAll();
    Task<void> refresh();
    void pause();
    void dispose();
    void scheduleDebouncedReschedule();

    // The daily recall's notification.
    Task<bool> scheduleRecallNotification(std::string body, DateTime fireAt, std::string payload);
    Task<bool> rescheduleRecallNotification(DateTime fireAt, std::string payload);
    Task<void> cancelRecallNotifications();

    // AI replies and taps.
    Task<bool> showAiReplyNotification(std::string chatId, std::string title, std::string body);
    Task<void> cancelAiReplyNotification(std::string chatId);
    Task<void> handlePayload(std::optional<std::string> payload);
    bool isDuplicateTap(const std::string& value);

    // True or false when asked, none when the platform has nothing to ask. No notification
    // service on the bus answers false: nothing could be shown.
    Task<std::optional<bool>> requestPermissions();

    bool started() const noexcept { return started_; }
    bool running() const noexcept { return running_; }
    int passCount() const noexcept { return passes_; }

  private:
    Task<void> initializePlugin();
    Task<void> handleLaunchDetails();
    void onNotificationResponse(std::optional<std::string> payload);
    void startWatching();
    void startPeriodicTimer();
    Task<void> reschedulePass();
    Task<std::vector<SchedulableThought>> loadSchedulableThoughts();
    Task<void> lookUpFiredInto(std::vector<std::string_view> keys,
                               Completer<std::shared_ptr<const std::set<std::string>>> done);
    Task<void> readSchedulableThoughtsInto(
        Completer<std::shared_ptr<const std::vector<SchedulableThought>>> done);
    Task<void> clearFiredReminders(DateTime now, std::int64_t reminderLeadMinutes,
                                   const std::vector<SchedulableThought>& notes);
    Task<void> cancelSensitiveRecallNotifications(
        std::vector<services::PendingNotification> pendingRecalls);
    Task<void> showMissedReminders(std::vector<NotificationCandidate> missed,
                                   std::vector<NotificationOccurrenceMarker>& markers);
    Task<bool> scheduleAt(std::string title, std::string body, DateTime fireAt, int id,
                          std::string payload);
    Task<void> openRecallNote(std::int64_t entryId);
    Task<void> openOccurrence(std::string key);
    DateTime now() const;

    SchedulerDependencies deps_;
    bool started_ = false;
    bool running_ = false;
    bool rerun_ = false;
    int passes_ = 0;
    std::unique_ptr<TimerHandle> periodic_;
    std::unique_ptr<TimerHandle> debounce_;
    std::vector<StreamSubscription> watching_;
    std::optional<DateTime> lastPrune_;
    std::size_t lastNoteCount_ = 0;
    bool clientWasAbsent_ = false;
    // Reminders due before this scheduler existed went by while the app was closed.
    DateTime createdAt_;
    std::optional<std::string> lastTapValue_;
    std::optional<DateTime> lastTapAt_;
};

// The one notes query of a pass (the benchmark runs it bare beside the pass).
const std::string& schedulableThoughtsSql();

// The process-wide notification client (the desktop's, or absent when it cannot be reached).
extern const Provider<std::shared_ptr<services::NotificationClient>> notificationClientProvider;
// Where taps lead; the app overrides it with its router.
extern const Provider<std::function<void(NotificationNavigation)>> notificationNavigatorProvider;
extern const Provider<std::shared_ptr<LocalNotificationsScheduler>>
    localNotificationsSchedulerProvider;

}  // namespace kestrova::notifications
