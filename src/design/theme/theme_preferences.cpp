/*
 * Keeps the selected theme and the follow flag in step between memory, the preference store and
 * the settings row. A snapshot seeds ThemeState, loadPersisted settles a flag the snapshot left
 * open, and applyRow then takes over the row's name. Setters change memory and write outwards;
 * listeners run only when a value really changes.
 */
#include "design/theme/theme_preferences.h"

#include <exception>

#include "core/log/debug_log.h"
#include "core/prefs/preferences_store.h"

namespace kestrova::design {

ThemeStartupSnapshot loadThemeStartupSnapshot(PreferencesStore* store) {
    if (store == nullptr) {
        return {};
    }
    try {
        ThemeStartupSnapshot snapshot;
        // An empty result can mean a missing key or a value of another type; the containsKey
        // checks below tell them apart. One damaged key discards both values, even if the other
        // was readable.
        snapshot.themeName = store->getString(kThemeStartupSelectionKey);
        snapshot.followsSystem = store->getBool(kInkThemeFollowsSystemKey);
        // A key that holds another kind of value is a damaged store: start from the defaults.
        const bool wrongName = !snapshot.themeName && store->containsKey(kThemeStartupSelectionKey);
        const bool wrongFlag =
            !snapshot.followsSystem && store->containsKey(kInkThemeFollowsSystemKey);
        if (wrongName || wrongFlag) {
            return {};
        }
        return snapshot;
    } catch (const std::exception&) {
        return {};
    }
}

ThemeState::ThemeState(ThemeStartupSnapshot snapshot, std::shared_ptr<PreferencesStore> store,
                       ThemeSettingsPort& settings)
    : store_(std::move(store)),
      settings_(settings),
      theme_(themeModeFromStoredName(snapshot.themeName)),
      mirroredName_(snapshot.themeName) {
    // A stored flag counts only beside a recognised name or no name. A recognised name without a
    // flag starts as not following; no name, or an unrecognised one, starts as following. Whenever
    // the flag was not taken from the snapshot, loadPersisted still has work to do.
    legacySnapshot_ = snapshot.themeName && !isInkThemeName(*snapshot.themeName);
    if (snapshot.followsSystem && !legacySnapshot_) {
        followsSystem_ = *snapshot.followsSystem;
    } else {
        followLoadPending_ = true;
        followsSystem_ = legacySnapshot_ || !snapshot.themeName;
    }
}

// Computed on each call; the stored selection does not change with the system's brightness.
AppThemeMode ThemeState::shownMode(Brightness system) const {
    return followsSystem_ ? themeModeForFamily(familyOf(theme_), system) : theme_;
}

void ThemeState::loadPersisted() {
    if (!followLoadPending_) {
        return;
    }
    // Cleared before any work, so the load runs at most once even if the store throws.
    followLoadPending_ = false;
    if (!store_) {
        return;
    }
    try {
        if (legacySnapshot_) {
            // No notification is needed, as the constructor already turned following on for this
            // case.
            writeBool(kInkThemeFollowsSystemKey, true);
            return;
        }
        const std::optional<bool> stored = store_->getBool(kInkThemeFollowsSystemKey);
        if (stored) {
            if (*stored != followsSystem_) {
                followsSystem_ = *stored;
                notify();
            }
        } else if (!store_->containsKey(kInkThemeFollowsSystemKey) && followsSystem_) {
            // Records the default only when the key is absent; a value of another kind is left as
            // it is.
            writeBool(kInkThemeFollowsSystemKey, true);
        }
    } catch (const std::exception& e) {
        debugLog(std::string("Theme follow flag not loaded: ") + e.what(), "THEME");
    }
}

void ThemeState::applyRow(const std::optional<std::string>& rowThemeName, bool rowPresent) {
    if (!rowPresent) {
        return;
    }
    std::string resolved;
    if (rowThemeName && isInkThemeName(*rowThemeName)) {
        lastLegacyName_.reset();
        resolved = *rowThemeName;
    } else {
        resolved = "softDark";
        const std::string legacy = rowThemeName.value_or("");
        // Remembers the migrated name, so the same old row arriving again does not reset the flag
        // or write the row twice. A row without a name counts as an empty old name. A recognised
        // name clears the memory, and a later old name migrates again.
        if (lastLegacyName_ != legacy) {
            lastLegacyName_ = legacy;
            setFollowsSystem(true);
            settings_.setThemeName("softDark");
        }
    }
    // Seeded from the snapshot, so a row that matches the start-up name causes no store write.
    if (mirroredName_ != resolved) {
        mirroredName_ = resolved;
        writeString(kThemeStartupSelectionKey, resolved);
    }
    setThemeValue(themeModeFromStoredName(resolved));
}

// Changes memory only; the row and the mirrored start-up name keep their values.
void ThemeState::rowLoadFailed() {
    setThemeValue(AppThemeMode::softDark);
}

// The mirror is not written here but in applyRow, once the row change returns. That call then
// finds the mode already set and does not notify again.
void ThemeState::setTheme(AppThemeMode mode) {
    setThemeValue(mode);
    settings_.setThemeName(std::string(themeModeName(mode)));
}

void ThemeState::setFollowsSystem(bool follows) {
    // Written even when the flag is unchanged, so an explicit choice is stored although it equals
    // the default.
    writeBool(kInkThemeFollowsSystemKey, follows);
    if (follows != followsSystem_) {
        followsSystem_ = follows;
        notify();
    }
}

void ThemeState::pickFamily(BaseThemeFamily family, ProAppearance appearance,
                            std::optional<Brightness> platform) {
    // The flag changes before the theme, so listeners may run twice and see the new flag with the
    // old theme in between.
    setFollowsSystem(appearance == ProAppearance::system);
    Brightness brightness = Brightness::light;
    switch (appearance) {
        case ProAppearance::dark:
            brightness = Brightness::dark;
            break;
        case ProAppearance::light:
            brightness = Brightness::light;
            break;
        case ProAppearance::system:
            brightness = platform.value_or(Brightness::light);
            break;
    }
    setTheme(themeModeForFamily(family, brightness));
}

int ThemeState::addListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id removes nothing.
void ThemeState::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void ThemeState::setThemeValue(AppThemeMode mode) {
    if (mode != theme_) {
        theme_ = mode;
        notify();
    }
}

void ThemeState::notify() {
    // Iterates over a copy, so a listener may add or remove listeners while it runs. One removed
    // during a round is still called in that round.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        listener();
    }
}

// Preference writes are never waited for and their failures are ignored: the settings row
// stays the record of truth.
void ThemeState::writeString(const char* key, const std::string& value) {
    if (!store_) {
        return;
    }
    try {
        store_->setString(key, value);
    } catch (const std::exception& e) {
        debugLog(std::string("Theme preference not written: ") + e.what(), "THEME");
    }
}

void ThemeState::writeBool(const char* key, bool value) {
    if (!store_) {
        return;
    }
    try {
        store_->setBool(key, value);
    } catch (const std::exception& e) {
        debugLog(std::string("Theme preference not written: ") + e.what(), "THEME");
    }
}

}  // namespace kestrova::design
