// What the settings screens need of the app around them, handed in by the app's wiring: routes,
// toasts, the account state, and the views of other features that the settings pages host
// (cloud AI row, festive bat, recaps, sensitive notes, feedback, friendship cards).
#pragma once

#include <gtkmm/widget.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "design/theme/theme_preferences.h"

namespace kestrova::cloud_sync {
struct SyncIndicatorState;
}

namespace kestrova::settings {

enum class AccountStatus { actionRequired, signedIn, offline, disabled };

// "Action required", "Signed in", "Offline", "Disabled".
std::string accountStatusText(AccountStatus status);
// The status from the account values: legal terms first, then sign-in, then the sync switch
// (on or still loading counts as on).
AccountStatus accountStatusFor(bool legalAcceptanceRequired, bool signedIn,
                               std::optional<bool> cloudSyncEnabled);

// The "Sync now" row's subtitle: while a sync runs, what the cloud icon's sweep is doing
// ("Downloading <n> items", "Applying <n> of <total>", "Applying changes", else "Syncing…");
// otherwise the offer.
std::string syncNowSubtitle(bool running, const cloud_sync::SyncIndicatorState& indicator);

using PageFactory = std::function<std::unique_ptr<Gtk::Widget>()>;

struct SettingsHost {
    ProviderContainer* container = nullptr;
    // Router moves: push a named route, go to one, pop the top page (closes the drawer).
    std::function<void(const std::string&)> pushRoute;
    std::function<void(const std::string&)> goRoute;
    std::function<void()> popRoute;
    std::function<void(Gtk::Widget& context, const std::string& message, bool isError)> toast;
    // A setting that could not be saved: the app shows the error toast and logs it.
    std::function<void(std::exception_ptr)> reportSaveFailure;

    // The account row and "Sync now".
    std::function<AccountStatus()> accountStatus;
    std::function<bool()> syncRunning;
    std::function<void(std::function<void()> done)> runFullSync;
    std::function<int()> mediaFileCount;
    // Calls `count` with the number of visible files once they are counted and again after every
    // change, until the held value is dropped; the "Files" action shows it (0 until then). When
    // set, it replaces mediaFileCount.
    std::function<std::shared_ptr<void>(std::function<void(int)> count)> watchMediaFileCount;
    // The star map's painted icon (a managed widget of a size) for its quick action; a stock
    // icon when unset.
    std::function<Gtk::Widget*(int size)> starMapIcon;

    // Views of other features; an empty factory leaves the row out (or the page a placeholder).
    std::function<std::unique_ptr<Gtk::Widget>()> cloudAiRow;
    std::function<std::unique_ptr<Gtk::Widget>()> settingsBat;
    std::function<std::unique_ptr<Gtk::Widget>()> appHeaderActions;
    // The day and month recap badges alone, for the desktop drawer's header (its title and close
    // button leave no room for the rest of the header actions).
    std::function<std::unique_ptr<Gtk::Widget>()> recapBadges;
    PageFactory accountPage;
    // "Files" and "Data & backups"; empty: their app routes open instead.
    PageFactory filesPage;
    PageFactory dataManagementPage;
    PageFactory sensitiveSettingsPage;
    PageFactory recapHistoryPage;
    PageFactory feedbackPage;
    PageFactory notificationsPage;
    PageFactory themePage;
    PageFactory searchPage;
    PageFactory legalPage;
    // The assistant's skills and memory view (its own dialog or page); empty: no row.
    std::function<void(Gtk::Widget& context)> openSkillsAndMemory;
    // The friendship card of a companion (bat or cat) at a level; empty: a plain text card.
    std::function<std::unique_ptr<Gtk::Widget>(bool bat, int level)> friendshipCard;
    // Friendship levels (bat, cat); absent counts as 0 and 0.
    std::function<std::pair<int, int>()> friendshipLevels;
    std::string versionText = "Kestrova";
    // Whether the pages write times on the 24-hour clock: the app frame's rule, which holds
    // whatever the desktop prefers. Unset counts as yes.
    std::function<bool()> use24HourClock;
    bool uses24HourClock() const { return !use24HourClock || use24HourClock(); }

    // The theme page: the shell's theme state, the desktop's brightness (none when it does not
    // say), and the sync file-size notice (true when the size may be taken in).
    std::function<design::ThemeState*()> themeState;
    std::function<std::optional<design::Brightness>()> platformBrightness;
    std::function<Task<bool>(Gtk::Widget& context, std::int64_t bytes)> confirmFileSize;
};

}  // namespace kestrova::settings
