/*
 * Builds one SettingsHost out of the ports and the router's calls, and shares it among the
 * factories of four settings routes. Those factories own the host, while the functions stored
 * inside it that need it back, and the handler for failed preference saves, hold it weakly. A
 * failed save travels from the store's handler to the main loop, then to the host's
 * reportSaveFailure, which logs it and shows a toast. removeSettingsScreens takes back the
 * factories and the handler.
 */
#include "app/ui/settings_wiring.h"

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/data_hub_wiring.h"
#include "core/async/main_loop.h"
#include "core/error_report/error_reporting.h"
#include "core/platform/stack_trace.h"
#include "core/prefs/preferences_save_failures.h"
#include "features/constellation_graph/widgets/star_map_icon.h"
#include "features/feedback/models/app_build_version.h"
#include "features/settings_screen/ui/pages/custom_theme_screen.h"
#include "features/settings_screen/ui/pages/editor_settings_screen.h"
#include "features/settings_screen/ui/pages/legal_information_screen.h"
#include "features/settings_screen/ui/pages/search_settings_screen.h"
#include "features/settings_screen/ui/pages/user_preferences_screen.h"
#include "features/settings_screen/ui/shell/settings_screens.h"
#include "features/settings_screen/ui/shell/settings_state_views.h"

namespace kestrova::app {

namespace {

constexpr const char* kSaveFailedMessage = "Couldn't save this setting. Please try again.";

// A sub-page opened on its own route: back pops the router, or goes to the settings.
void goBackOrSettings() {
    if (appRouter().canPop()) {
        appRouter().pop();
    } else {
        appRouter().goNamed("settings");
    }
}

// The same label as the feedback mail's "App:" line, so the two never disagree.
std::string versionText() {
    return feedback::versionFooterText(feedback::builtAppVersion());
}

}  // namespace

// The host keeps the container's address and watchMediaFileCount captures it by reference, so the
// container must outlive the host and the screens that use it.
void installSettingsScreens(ProviderContainer& container, SettingsWiringPorts ports) {
    auto host = std::make_shared<settings::SettingsHost>();
    host->container = &container;
    host->pushRoute = [](const std::string& name) { appRouter().pushNamed(name); };
    host->goRoute = [](const std::string& name) { appRouter().goNamed(name); };
    // Closing the drawer: the page below it, or the notes when the settings were opened alone.
    host->popRoute = [] {
        if (appRouter().canPop()) {
            appRouter().pop();
        } else {
            appRouter().go("/");
        }
    };
    host->toast = [](Gtk::Widget& context, const std::string& message, bool isError) {
        SnackbarOptions options;
        options.isError = isError;
        showCustomSnackbar(context, message, std::move(options));
    };
    // The error is logged before the frame is looked up, so a save that fails while there is no
    // toast layer still leaves a record. Both an unset `frame` and one that returns null skip the
    // toast.
    host->reportSaveFailure = [frame = ports.frame](std::exception_ptr error) {
        error_report::appErrorLog()->record(error, captureStackTrace(), "settings",
                                            "saving a setting");
        if (Gtk::Widget* f = frame ? frame() : nullptr) {
            SnackbarOptions options;
            options.isError = true;
            showCustomSnackbar(*f, kSaveFailedMessage, std::move(options));
        }
    };
    host->watchMediaFileCount = [&container](std::function<void(int)> count) {
        return watchVisibleMediaFileCount(container, std::move(count));
    };
    host->accountStatus = ports.accountStatus;
    host->syncRunning = ports.syncRunning;
    host->runFullSync = ports.runFullSync;
    host->appHeaderActions = ports.headerActions;
    host->recapBadges = ports.recapBadges;
    host->settingsBat = ports.settingsBat;
    // The icon is a managed widget: the raw pointer is not the caller's to delete, since the
    // container it is added to takes it over.
    host->starMapIcon = [](int size) -> Gtk::Widget* {
        auto* icon = Gtk::make_managed<constellation::StarMapIcon>(size);
        icon->followTextColour();
        icon->show();
        return icon;
    };
    host->cloudAiRow = ports.cloudAiRow;
    host->recapHistoryPage = ports.recapHistoryPage;
    host->accountPage = ports.accountPage;
    host->filesPage = ports.filesPage;
    host->dataManagementPage = ports.dataManagementPage;
    host->feedbackPage = ports.feedbackPage;
    host->friendshipCard = ports.friendshipCard;
    host->friendshipLevels = ports.friendshipLevels;
    host->use24HourClock = ports.use24HourClock;
    host->openSkillsAndMemory = ports.openSkillsAndMemory;
    // Worked out once at install, unlike the ports above, which are functions the host can call
    // again for the current state.
    host->versionText = versionText();
    host->themeState = ports.themeState;
    host->platformBrightness = ports.platformBrightness;
    host->confirmFileSize = ports.confirmFileSize;
    // This function is stored in the host, so a shared pointer captured here would make the host
    // own itself and never be freed. The weak one is locked for each call, and the page built from
    // it gets a strong reference; with the host gone the answer is null.
    host->themePage = [weakTheme = std::weak_ptr<settings::SettingsHost>(
                           host)]() -> std::unique_ptr<Gtk::Widget> {
        auto h = weakTheme.lock();
        if (!h) {
            return nullptr;
        }
        // Back goes straight to the settings route here, without first trying to pop as
        // goBackOrSettings does.
        return std::make_unique<settings::CustomThemeScreen>(
            h, [] { appRouter().goNamed("settings"); });
    };
    host->searchPage = [weakSearch = std::weak_ptr<settings::SettingsHost>(
                            host)]() -> std::unique_ptr<Gtk::Widget> {
        auto h = weakSearch.lock();
        if (!h) {
            return nullptr;
        }
        return std::make_unique<settings::SearchSettingsScreen>(
            h, [] { appRouter().goNamed("settings"); });
    };
    // The cache is captured by legalPage, so the legal pages opened from this host share one
    // cache, which lives at least as long as that function does.
    auto texts = std::make_shared<settings::LegalTextCache>(ports.assets);
    std::weak_ptr<settings::SettingsHost> weakHost = host;
    host->legalPage = [weakHost, texts, opener = ports.openUrl]() -> std::unique_ptr<Gtk::Widget> {
        auto h = weakHost.lock();
        if (!h) {
            return nullptr;
        }
        return std::make_unique<settings::LegalInformationScreen>(
            h, texts, opener, [] { appRouter().goNamed("settings"); });
    };
    // Wrapped only when the port is set. A lambda around an empty function would itself count as
    // set, hide that there is no page, and throw std::bad_function_call when called.
    if (ports.notificationsPage) {
        host->notificationsPage = [weakHost, make = ports.notificationsPage] {
            auto h = weakHost.lock();
            return h ? make(h) : nullptr;
        };
    }

    // The store saves in the background: a save that fails is reported on the main loop.
    std::weak_ptr<settings::SettingsHost> weak = host;
    // The weak pointer is locked inside the main-loop task and not in the handler. The background
    // save therefore never holds a strong reference, and can't be the one to drop the last one and
    // destroy the host off the main thread.
    setPreferencesSaveFailureHandler([weak](std::exception_ptr error) {
        runOnMain([weak, error] {
            if (auto h = weak.lock(); h && h->reportSaveFailure) {
                h->reportSaveFailure(error);
            }
        });
    });

    // The four factories below capture the host strongly. They keep it alive between visits, when
    // no settings screen is open, so the weak pointers above can still be locked.
    appScreenRegistry().setFactory(ScreenKind::settingsPage,
                                   [host](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
                                       return std::make_unique<settings::SettingsPage>(host);
                                   });
    appScreenRegistry().setFactory(
        ScreenKind::desktopSettingsOverlay,
        [host](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            return std::make_unique<settings::DesktopSettingsOverlayScreen>(host);
        });
    appScreenRegistry().setFactory(
        ScreenKind::editorSettings, [host](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            // This page and the user preferences can be the first thing on the router's stack, so
            // their back action needs the fallback to the settings.
            return std::make_unique<settings::EditorSettingsScreen>(host, goBackOrSettings);
        });
    appScreenRegistry().setFactory(
        ScreenKind::userPreferences, [host](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            return std::make_unique<settings::UserPreferencesScreen>(host, goBackOrSettings);
        });
}

void removeSettingsScreens() {
    // The list has to match the kinds registered in installSettingsScreens: a kind missing here
    // would keep its factory, and through it the host.
    for (ScreenKind kind : {ScreenKind::settingsPage, ScreenKind::desktopSettingsOverlay,
                            ScreenKind::editorSettings, ScreenKind::userPreferences}) {
        appScreenRegistry().setFactory(kind, {});
    }
    // A failure already queued on the main loop may still run after this. It locks its own weak
    // pointer, so it does nothing if the host has gone by then.
    setPreferencesSaveFailureHandler({});
}

}  // namespace kestrova::app
