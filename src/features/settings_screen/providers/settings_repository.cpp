/*
 * Reads and writes the theme, background and sync-prompt fields of the one settings row. The
 * methods that write first await the device id, then take the time once, and then hand a single
 * job to the database, because that job runs straight through and has no way to await. Inside the
 * job the row is fetched, compared with the wanted value and updated in one transaction, so an
 * unchanged value costs no write. Background fields are reached through a slot derived from the
 * theme mode, and the same mapping serves the free functions that the theme page reads with.
 */
#include "features/settings_screen/providers/settings_repository.h"

#include <cmath>
#include <utility>

#include "db/database_provider.h"
#include "db/tables/user_settings.h"
#include "features/cloud_sync/services/device_identity_service.h"

namespace kestrova::settings {

namespace {

// Far smaller than the 0.05 steps of the theme page's slider, so it only swallows floating-point
// noise and repeated values.
constexpr double kOpacityEpsilon = 0.0001;

// The stamp of a write: now, the next version and this device.
void stamp(db::Session& s, db::UserSettingsCompanion& c, const db::UserSetting& row,
           const DateTime& now, const std::string& deviceId) {
    c.updatedAt = now;
    // Worked out on the session that also performs the update, so callers must pass the
    // transaction's session and the row they read through it.
    c.version = db::nextUserSettingsVersion(s, row);
    c.lastWriterDeviceId = deviceId;
}

// Fills the one image column that belongs to the slot and leaves the rest of the companion
// untouched, so an update cannot disturb another theme's picture. An empty optional is a real
// input here: it is how the theme page removes an image.
void setSlotImage(db::UserSettingsCompanion& c, BackgroundSlot slot, std::optional<db::Blob> b) {
    switch (slot) {
        case BackgroundSlot::creative:
            c.creativeBackground = std::move(b);
            return;
        case BackgroundSlot::professional:
            c.professionalBackground = std::move(b);
            return;
        case BackgroundSlot::ethereal:
            c.etherealBackground = std::move(b);
            return;
        case BackgroundSlot::industrial:
            c.industrialBackground = std::move(b);
            return;
        case BackgroundSlot::snowfall:
            c.snowfallBackground = std::move(b);
            return;
        case BackgroundSlot::midnight:
            c.midnightBackground = std::move(b);
            return;
    }
}

// The counterpart for opacity. The value is stored as given, without clamping; the theme page
// clamps when it draws.
void setSlotOpacity(db::UserSettingsCompanion& c, BackgroundSlot slot, double opacity) {
    switch (slot) {
        case BackgroundSlot::creative:
            c.creativeBackgroundOpacity = opacity;
            return;
        case BackgroundSlot::professional:
            c.professionalBackgroundOpacity = opacity;
            return;
        case BackgroundSlot::ethereal:
            c.etherealBackgroundOpacity = opacity;
            return;
        case BackgroundSlot::industrial:
            c.industrialBackgroundOpacity = opacity;
            return;
        case BackgroundSlot::snowfall:
            c.snowfallBackgroundOpacity = opacity;
            return;
        case BackgroundSlot::midnight:
            c.midnightBackgroundOpacity = opacity;
            return;
    }
}

}  // namespace

// Returns a copy of the picture's bytes, or none both for a mode without a slot and for a slot
// with no picture. A caller that must tell the two apart has to ask backgroundSlotFor itself, as
// setBackgroundImage does.
std::optional<db::Blob> backgroundImageOf(const db::UserSetting& row, StoredThemeMode mode) {
    const auto slot = backgroundSlotFor(mode);
    if (!slot) {
        return std::nullopt;
    }
    switch (*slot) {
        case BackgroundSlot::creative:
            return row.creativeBackground;
        case BackgroundSlot::professional:
            return row.professionalBackground;
        case BackgroundSlot::ethereal:
            return row.etherealBackground;
        case BackgroundSlot::industrial:
            return row.industrialBackground;
        case BackgroundSlot::snowfall:
            return row.snowfallBackground;
        case BackgroundSlot::midnight:
            return row.midnightBackground;
    }
    // Reached only by a value outside the six enumerators, since each case above returns.
    return std::nullopt;
}

// Unlike the image, an opacity always has a value: a mode without a slot gets the default, so
// callers need no empty case.
double backgroundOpacityOf(const db::UserSetting& row, StoredThemeMode mode) {
    const auto slot = backgroundSlotFor(mode);
    if (!slot) {
        return db::kDefaultBackgroundOpacity;
    }
    switch (*slot) {
        case BackgroundSlot::creative:
            return row.creativeBackgroundOpacity;
        case BackgroundSlot::professional:
            return row.professionalBackgroundOpacity;
        case BackgroundSlot::ethereal:
            return row.etherealBackgroundOpacity;
        case BackgroundSlot::industrial:
            return row.industrialBackgroundOpacity;
        case BackgroundSlot::snowfall:
            return row.snowfallBackgroundOpacity;
        case BackgroundSlot::midnight:
            return row.midnightBackgroundOpacity;
    }
    return db::kDefaultBackgroundOpacity;
}

SettingsRepository::SettingsRepository(std::shared_ptr<db::AppDatabase> database,
                                       db::DeviceIdSource deviceId, Clock clock)
    : database_(std::move(database)), deviceId_(std::move(deviceId)), clock_(std::move(clock)) {
    // An empty std::function would throw when called, so the default is put in place here and the
    // methods can call the clock unchecked.
    if (!clock_) {
        clock_ = [] { return DateTime::nowUtc(); };
    }
}

Task<db::UserSetting> SettingsRepository::getOrCreate() {
    auto lookingUp = deviceId_();
    const std::string deviceId = co_await std::move(lookingUp);
    // Taken after the device id has arrived, so the time is that of the database work and not of
    // the wait before it.
    const DateTime now = clock_();
    auto running = database_->run(
        [now, deviceId](db::Session& s) { return db::getOrCreateUserSettings(s, now, deviceId); });
    co_return co_await std::move(running);
}

Task<void> SettingsRepository::setThemeName(std::string name) {
    auto lookingUp = deviceId_();
    const std::string deviceId = co_await std::move(lookingUp);
    const DateTime now = clock_();
    // A plain pointer is enough for the job, because it is used only to name the table; database_
    // holds the database itself.
    db::AppDatabase* database = database_.get();
    auto running = database_->run([database, now, deviceId, name](db::Session& s) {
        return s.transaction([&](db::Session& t) {
            const db::UserSetting row = db::getOrCreateUserSettings(t, now, deviceId);
            // Compared inside the transaction, against the row as it is now and not as some view
            // last saw it. The 0 and 1 returned by the job only tell skipped from written and are
            // dropped by the await below.
            if (row.themeName == name) {
                return 0;
            }
            db::UserSettingsCompanion c;
            c.themeName = name;
            const auto& table = database->userSettings();
            t.update(table, c, table.id.equals(row.id));
            return 1;
        });
    });
    co_await std::move(running);
}

Task<void> SettingsRepository::setBackgroundImage(StoredThemeMode mode,
                                                  std::optional<db::Blob> bytes) {
    auto lookingUp = deviceId_();
    const std::string deviceId = co_await std::move(lookingUp);
    const DateTime now = clock_();
    db::AppDatabase* database = database_.get();
    auto running =
        database_->run([database, now, deviceId, mode, bytes = std::move(bytes)](db::Session& s) {
            return s.transaction([&](db::Session& t) {
                const db::UserSetting row = db::getOrCreateUserSettings(t, now, deviceId);
                const auto slot = backgroundSlotFor(mode);
                // The slot is tested first because backgroundImageOf gives none for a mode without
                // one. Equality covers the empty case too: removing a picture that is not there
                // compares none with none and writes nothing, so the version does not move.
                if (!slot || backgroundImageOf(row, mode) == bytes) {
                    return 0;
                }
                db::UserSettingsCompanion c;
                setSlotImage(c, *slot, bytes);
                // The stamp goes into the same companion as the picture, so value, time, version
                // and device id reach the row in one update.
                stamp(t, c, row, now, deviceId);
                const auto& table = database->userSettings();
                t.update(table, c, table.id.equals(row.id));
                return 1;
            });
        });
    co_await std::move(running);
}

Task<void> SettingsRepository::setBackgroundOpacity(StoredThemeMode mode, double opacity) {
    auto lookingUp = deviceId_();
    const std::string deviceId = co_await std::move(lookingUp);
    const DateTime now = clock_();
    db::AppDatabase* database = database_.get();
    auto running = database_->run([database, now, deviceId, mode, opacity](db::Session& s) {
        return s.transaction([&](db::Session& t) {
            const db::UserSetting row = db::getOrCreateUserSettings(t, now, deviceId);
            const auto slot = backgroundSlotFor(mode);
            // A difference that is not a number counts as a change.
            const double difference = std::abs(backgroundOpacityOf(row, mode) - opacity);
            // With 0.3 stored, a request for 0.30005 differs by 0.00005 and is skipped, while 0.35
            // differs by 0.05 and is written.
            if (!slot || difference < kOpacityEpsilon) {
                return 0;
            }
            db::UserSettingsCompanion c;
            setSlotOpacity(c, *slot, opacity);
            stamp(t, c, row, now, deviceId);
            const auto& table = database->userSettings();
            t.update(table, c, table.id.equals(row.id));
            return 1;
        });
    });
    co_await std::move(running);
}

// Asking can itself write, since the row is created when there is none. Only one user id is kept,
// so after a second account has been marked, the first one is reported as not having seen the
// prompt.
Task<bool> SettingsRepository::hasSeenSyncPrompt(std::string userId) {
    auto getting = getOrCreate();
    const db::UserSetting row = co_await std::move(getting);
    co_return row.lastSyncPromptUserId == userId;
}

Task<void> SettingsRepository::markSyncPromptSeen(std::string userId) {
    auto lookingUp = deviceId_();
    const std::string deviceId = co_await std::move(lookingUp);
    const DateTime now = clock_();
    auto running = database_->run([now, deviceId, userId](db::Session& s) {
        return s.transaction([&](db::Session& t) {
            const db::UserSetting row = db::getOrCreateUserSettings(t, now, deviceId);
            // Marking the same user again leaves the row alone, so repeated calls do not produce
            // new writes.
            if (row.lastSyncPromptUserId == userId) {
                return 0;
            }
            db::markSyncPromptSeen(t, userId, now, deviceId);
            return 1;
        });
    });
    co_await std::move(running);
}

const Provider<std::shared_ptr<SettingsRepository>> settingsRepositoryProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        // The id source holds its own reference to the database, so it can still look the id up
        // whenever a method asks. No clock is passed, which selects the system clock.
        return std::make_shared<SettingsRepository>(database, [database] {
            return cloud_sync::DeviceIdentityService::currentDeviceId(database);
        });
    },
    {.name = "settingsRepositoryProvider"});

}  // namespace kestrova::settings
