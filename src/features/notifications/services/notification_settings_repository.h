// NotificationSettingsRepository: the one row of `notification_preferences` (created on first
// read, its sync id repaired, saved only when a setting changed) and the occurrence bookkeeping of
// `notification_occurrences` (recorded once, looked up in slices of 500, pruned). Raw statements
// that announce their tables; main thread.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/state/providers.h"
#include "core/time/date_time.h"
#include "features/notifications/logic/notification_plan.h"
#include "features/notifications/models/notification_preferences.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::notifications {

class NotificationSettingsRepository {
  public:
    using Clock = std::function<DateTime()>;
    explicit NotificationSettingsRepository(
        std::shared_ptr<db::AppDatabase> database, Clock clock = [] { return DateTime::nowUtc(); });

    Task<NotificationPreferences> load();
    Task<NotificationPreferences> save(NotificationPreferences next);
    Task<void> recordOccurrences(std::vector<NotificationOccurrenceMarker> markers);
    // The keys already recorded, looked up kKeySlice at a time in one visit to the database. The
    // texts the keys view must outlive the call.
    Task<std::set<std::string>> firedOccurrenceKeys(std::vector<std::string_view> keys);
    Task<void> pruneOccurrences(DateTime before);

    // How many lookups firedOccurrenceKeys ran and with how many keys each (tests).
    std::vector<std::size_t> lookupSlices;

  private:
    std::shared_ptr<db::AppDatabase> db_;
    Clock clock_;
};

inline constexpr std::size_t kKeySlice = 500;

extern const Provider<std::shared_ptr<NotificationSettingsRepository>>
    notificationSettingsRepositoryProvider;

}  // namespace kestrova::notifications
