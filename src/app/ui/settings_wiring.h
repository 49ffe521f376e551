// Installs the settings screens on their routes ("settings" as the full page or the drawer,
// "editor-settings", "advanced-views") with the shell's toasts, the account's state and sync,
// and reports preference saves that fail.
#pragma once

#include <gtkmm/widget.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "core/state/provider_container.h"
#include "features/settings_screen/services/external_link.h"
#include "features/settings_screen/ui/shell/settings_host.h"

namespace kestrova::app {

struct SettingsWiringPorts {
    // The toast layer (the frame); null before it exists.
    std::function<Gtk::Widget*()> frame;
    std::function<settings::AccountStatus()> accountStatus;
    std::function<bool()> syncRunning;
    // Runs a user-started full sync; `done` when it has ended, also after a failure.
    std::function<void(std::function<void()> done)> runFullSync;
    std::function<std::unique_ptr<Gtk::Widget>()> headerActions;
    std::function<std::unique_ptr<Gtk::Widget>()> recapBadges;
    std::function<std::unique_ptr<Gtk::Widget>()> settingsBat;
    std::function<std::unique_ptr<Gtk::Widget>()> cloudAiRow;
    settings::PageFactory recapHistoryPage;
    // "Account" (the cloud sync card) and "Send feedback": pages pushed inside the settings.
    settings::PageFactory accountPage;
    settings::PageFactory feedbackPage;
    // "Files" and "Data & backups": pages pushed inside the settings (their routes stay for the
    // other ways in).
    settings::PageFactory filesPage;
    settings::PageFactory dataManagementPage;
    std::function<std::unique_ptr<Gtk::Widget>(bool bat, int level)> friendshipCard;
    std::function<std::pair<int, int>()> friendshipLevels;
    std::function<bool()> use24HourClock;
    std::function<void(Gtk::Widget&)> openSkillsAndMemory;
    settings::UrlOpener openUrl;
    std::function<design::ThemeState*()> themeState;
    std::function<std::optional<design::Brightness>()> platformBrightness;
    std::function<Task<bool>(Gtk::Widget&, std::int64_t)> confirmFileSize;
    std::filesystem::path assets;  // the bundle's assets folder
    // The Notifications page over the settings' host; empty: the named placeholder.
    std::function<std::unique_ptr<Gtk::Widget>(std::shared_ptr<settings::SettingsHost>)>
        notificationsPage;
};

void installSettingsScreens(ProviderContainer& container, SettingsWiringPorts ports);
void removeSettingsScreens();

}  // namespace kestrova::app
