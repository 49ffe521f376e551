/*
 * Holds the recall settings and keeps them in the shared preferences store, together with the day
 * of the last run. Times are minutes after midnight, clamped both when a copy is changed and when
 * settings are loaded.
 */
#include "features/recall/models/recall_preferences.h"

#include <algorithm>

#include "core/prefs/preferences_store.h"

namespace kestrova::recall {

// 1439 is 23:59. Values outside the day stop at its edge and do not wrap: 1500 becomes 1439, not
// 60.
std::int64_t clampRecallTimeMinutes(std::int64_t minutes) {
    return std::clamp<std::int64_t>(minutes, 0, 1439);
}

// An argument without a value keeps the current setting; the time is clamped even when it is kept.
RecallPreferences RecallPreferences::copyWith(std::optional<bool> enabled,
                                              std::optional<std::int64_t> minutes,
                                              std::optional<bool> includeArchived) const {
    RecallPreferences next = *this;
    next.dailySpecificRecallEnabled = enabled.value_or(dailySpecificRecallEnabled);
    next.dailySpecificRecallTimeMinutes =
        clampRecallTimeMinutes(minutes.value_or(dailySpecificRecallTimeMinutes));
    next.includeArchivedThoughts = includeArchived.value_or(includeArchivedThoughts);
    return next;
}

RecallTimeOfDay RecallPreferences::timeOfDay() const {
    const auto m = dailySpecificRecallTimeMinutes;
    // The added 60 keeps the minute within 0 to 59 even for a negative field, since % keeps the
    // sign in C++. For 690 the result is 11:30.
    return {static_cast<int>(m / 60), static_cast<int>(((m % 60) + 60) % 60)};
}

RecallPreferencesStore::RecallPreferencesStore(std::shared_ptr<PreferencesStore> prefs)
    : prefs_(std::move(prefs)) {}

RecallPreferences RecallPreferencesStore::load() {
    // Loading can therefore also write: it deletes the retired key if it is still stored.
    if (prefs_->containsKey(kRetiredIncludeSensitiveKey)) {
        prefs_->remove(kRetiredIncludeSensitiveKey);
    }
    RecallPreferences p;
    p.dailySpecificRecallEnabled = prefs_->getBool(kRecallEnabledKey).value_or(true);
    p.dailySpecificRecallTimeMinutes =
        clampRecallTimeMinutes(prefs_->getInt(kRecallTimeKey).value_or(690));
    p.includeArchivedThoughts = prefs_->getBool(kRecallIncludeArchivedKey).value_or(false);
    return p;
}

// Writes the time as given; load() does the clamping. The last run day is left alone, so saving
// settings does not reset it.
void RecallPreferencesStore::save(const RecallPreferences& p) {
    prefs_->setBool(kRecallEnabledKey, p.dailySpecificRecallEnabled);
    prefs_->setInt(kRecallTimeKey, p.dailySpecificRecallTimeMinutes);
    prefs_->setBool(kRecallIncludeArchivedKey, p.includeArchivedThoughts);
}

std::optional<std::string> RecallPreferencesStore::lastRunDay() const {
    return prefs_->getString(kRecallLastRunDayKey);
}

void RecallPreferencesStore::setLastRunDay(const std::string& dayKey) {
    prefs_->setString(kRecallLastRunDayKey, dayKey);
}

}  // namespace kestrova::recall
