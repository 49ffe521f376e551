// RecallPreferences: whether the daily recall runs, its time of day and whether archived notes
// may be recalled; RecallPreferencesStore keeps them (and the day of the last run) in the
// key-value preferences, never synchronised.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::recall {

inline constexpr const char* kRecallEnabledKey = "daily_specific_recall_enabled_v1";
inline constexpr const char* kRecallTimeKey = "daily_specific_recall_time_minutes_v1";
inline constexpr const char* kRecallIncludeArchivedKey =
    "daily_specific_recall_include_archived_v1";
inline constexpr const char* kRecallLastRunDayKey =
    "recall_last_run_local_day_daily_specific_recall_v1_v1";
inline constexpr const char* kRetiredIncludeSensitiveKey =
    "daily_specific_recall_include_sensitive_v1";

std::int64_t clampRecallTimeMinutes(std::int64_t minutes);

struct RecallTimeOfDay {
    int hour = 0;
    int minute = 0;
    friend bool operator==(const RecallTimeOfDay&, const RecallTimeOfDay&) = default;
};

struct RecallPreferences {
    bool dailySpecificRecallEnabled = true;
    std::int64_t dailySpecificRecallTimeMinutes = 690;
    bool includeArchivedThoughts = false;

    RecallPreferences copyWith(std::optional<bool> enabled, std::optional<std::int64_t> minutes,
                               std::optional<bool> includeArchived) const;
    RecallTimeOfDay timeOfDay() const;
    friend bool operator==(const RecallPreferences&, const RecallPreferences&) = default;
};

class RecallPreferencesStore {
  public:
    explicit RecallPreferencesStore(std::shared_ptr<PreferencesStore> prefs);

    // A stored time outside the day is clamped as it is read: it is never used as stored.
    RecallPreferences load();
    void save(const RecallPreferences& preferences);
    std::optional<std::string> lastRunDay() const;
    void setLastRunDay(const std::string& dayKey);

  private:
    std::shared_ptr<PreferencesStore> prefs_;
};

}  // namespace kestrova::recall
