// Every write of the single user-settings row (theme name, background images and opacities, the
// first-sync prompt record) and the watched row itself. Each operation is one job on the
// database's worker: it finds or creates the row and writes in the same transaction, so two
// first calls cannot both insert and two stamped writes cannot take the same version.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/providers.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "db/query/sql_value.h"
#include "db/tables/device_id_source.h"
#include "features/settings_screen/models/background_slot.h"

namespace kestrova::settings {

class SettingsRepository {
  public:
    using Clock = std::function<DateTime()>;

    // `database` is held, not owned; `clock` defaults to the system clock.
    SettingsRepository(std::shared_ptr<db::AppDatabase> database, db::DeviceIdSource deviceId,
                       Clock clock = {});

    // The row, created with the defaults when there is none; older duplicates are deleted and
    // the kept row is relabelled "__singleton__".
    Task<db::UserSetting> getOrCreate();
    // Not stamped: only `theme_name` changes, and only when it differs.
    Task<void> setThemeName(std::string name);
    // Stamped; nothing when the bytes are equal, and nothing ever for `pro`.
    Task<void> setBackgroundImage(StoredThemeMode mode, std::optional<db::Blob> bytes);
    // Stamped; nothing when within 0.0001 of the stored opacity, and nothing for `pro`.
    Task<void> setBackgroundOpacity(StoredThemeMode mode, double opacity);
    Task<bool> hasSeenSyncPrompt(std::string userId);
    Task<void> markSyncPromptSeen(std::string userId);

  private:
    std::shared_ptr<db::AppDatabase> database_;
    db::DeviceIdSource deviceId_;
    Clock clock_;
};

// The slot's image and opacity on a row (none and 0.3 for `pro`).
std::optional<db::Blob> backgroundImageOf(const db::UserSetting& row, StoredThemeMode mode);
double backgroundOpacityOf(const db::UserSetting& row, StoredThemeMode mode);

extern const Provider<std::shared_ptr<SettingsRepository>> settingsRepositoryProvider;
// The newest row (by `updated_at`, `version`, `id`, all descending), none while the table is
// empty; never creates the row.
extern const StreamProvider<std::optional<db::UserSetting>> userSettingsProvider;

}  // namespace kestrova::settings
