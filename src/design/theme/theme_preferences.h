// The user's theme choice: the start-up snapshot read from the preference store before the first
// frame, and the runtime state that follows the settings row (the record of truth), mirrors its
// theme name into the preference store, migrates legacy names and keeps the follow-the-system
// flag.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/theme/app_theme_mode.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::design {

inline constexpr const char* kThemeStartupSelectionKey = "theme_startup_selection_v1";
inline constexpr const char* kInkThemeFollowsSystemKey = "ink_theme_follows_system_v1";

struct ThemeStartupSnapshot {
    std::optional<std::string> themeName;
    std::optional<bool> followsSystem;
    bool operator==(const ThemeStartupSnapshot&) const = default;
};

// Never fails: a missing store, an unreadable one or a value of the wrong kind gives the default
// (empty) snapshot.
ThemeStartupSnapshot loadThemeStartupSnapshot(PreferencesStore* store);

// What the theme state needs of the settings row's owner.
class ThemeSettingsPort {
  public:
    virtual ~ThemeSettingsPort() = default;
    // Writes the row's theme name; the row change comes back through applyRow.
    virtual void setThemeName(const std::string& name) = 0;
};

class ThemeState {
  public:
    using Listener = std::function<void()>;

    // `store` may be null (no preference store): writes are then skipped.
    ThemeState(ThemeStartupSnapshot snapshot, std::shared_ptr<PreferencesStore> store,
               ThemeSettingsPort& settings);

    AppThemeMode theme() const noexcept { return theme_; }
    bool followsSystem() const noexcept { return followsSystem_; }
    // The mode in force: always one of the four built-in modes.
    AppThemeMode effectiveMode() const noexcept { return theme_; }
    // The mode shown for the system's brightness: with the follow flag the family's member of
    // that brightness, else the selected mode whatever the system says.
    AppThemeMode shownMode(Brightness system) const;

    // The loads that run on the next turn of the event loop after creation: the follow flag
    // from the store (only when the snapshot did not settle it).
    void loadPersisted();
    // A settings row arrived (or changed); an absent row does nothing.
    void applyRow(const std::optional<std::string>& rowThemeName, bool rowPresent = true);
    // The first load of the settings row failed.
    void rowLoadFailed();

    void setTheme(AppThemeMode mode);
    void setFollowsSystem(bool follows);
    // The family picker: `system` follows the platform brightness (light when unknown).
    void pickFamily(BaseThemeFamily family, ProAppearance appearance,
                    std::optional<Brightness> platform);

    // Called after any change of theme() or followsSystem().
    int addListener(Listener listener);
    void removeListener(int id);

  private:
    void setThemeValue(AppThemeMode mode);
    void notify();
    void writeString(const char* key, const std::string& value);
    void writeBool(const char* key, bool value);

    std::shared_ptr<PreferencesStore> store_;
    ThemeSettingsPort& settings_;
    AppThemeMode theme_;
    bool followsSystem_ = true;
    bool followLoadPending_ = false;
    bool legacySnapshot_ = false;
    std::optional<std::string> mirroredName_;
    std::optional<std::string> lastLegacyName_;
    int nextId_ = 1;
    std::vector<std::pair<int, Listener>> listeners_;
};

}  // namespace kestrova::design
