// The one settings row of `user_settings`: its fixed sync id, the row made on first use, and
// getting that row while keeping the table down to one row with the sync id "__singleton__".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/date_time.h"
#include "db/gen/user_settings.h"
#include "db/query/session.h"
#include "db/query/sql_value.h"

namespace kestrova::db {

inline constexpr const char* kUserSettingsSingletonSyncId = "__singleton__";
inline constexpr const char* kDefaultThemeName = "softDark";
inline constexpr double kDefaultBackgroundOpacity = 0.3;

// The row of first use: theme "softDark", sync id "__singleton__", the six opacities 0.3,
// `updated_at` now, version 1, this device as last writer; no images.
UserSettingsCompanion firstUseUserSettings(const DateTime& now, const std::string& deviceId);

// The newest row (by `updated_at`, then `version`, then `id`, all descending); the other rows are
// deleted outright in one statement. Null when the table is empty.
std::optional<UserSetting> loadNewestUserSettings(Session& session);

// The version a stamped write of `row` gets: one more than the largest version among the rows
// that share its trimmed sync id (all rows when it has none), and at least its own plus one.
std::int64_t nextUserSettingsVersion(Session& session, const UserSetting& row);

// The settings row: the newest one (duplicates deleted), relabelled "__singleton__" with a
// stamped write when it carries another sync id; created as firstUseUserSettings when there is
// none. One transaction.
UserSetting getOrCreateUserSettings(Session& session, const DateTime& now,
                                    const std::string& deviceId);

// Whether the one-time "Sync your data?" offer was shown to `userId` (the settings row remembers
// the last user it was shown to, synced with the row).
bool hasSeenSyncPrompt(Session& session, const std::string& userId);
// Remembers that the offer was shown to `userId` now: a stamped write of the settings row.
void markSyncPromptSeen(Session& session, const std::string& userId, const DateTime& now,
                        const std::string& deviceId);

}  // namespace kestrova::db
