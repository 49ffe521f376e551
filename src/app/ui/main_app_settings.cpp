// The settings screens' place in the app: the account's status and manual sync for their rows.
#include "app/frame/ui/app_frame.h"
#include "app/router/app_router.h"
#include "app/ui/account_wiring.h"
#include "app/ui/advanced_views_wiring.h"
#include "app/ui/ai_wiring.h"
#include "app/ui/cloud_ai_settings_row.h"
#include "app/ui/feedback_wiring.h"
#include "app/ui/main_app.h"
#include "app/ui/section_navigation.h"

#include "app/ui/festive_wiring.h"
#include "app/ui/recap_wiring.h"
#include "app/ui/settings_wiring.h"
#include "app/widgets/app_header_actions.h"
#include "app/widgets/app_header_layout.h"
#include "app/widgets/confirm_sync_file_size.h"
#include "core/prefs/preferences_provider.h"
#include "design/widgets/theme_session.h"
#include "engine/plugins/url_launcher.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/settings_screen/notification_pages/ui/notification_settings_screen.h"
#include "features/settings_screen/providers/preference_controllers.h"

namespace kestrova::app {

namespace {

// Connects the settings screens to the rest of the app through one struct of callbacks,
// SettingsWiringPorts. installSettings fills the struct and moves it into installSettingsScreens
// as its last step; the callbacks read the account, theme, frame and festive state only when a
// page asks. Parts that may be absent are checked on each call and answered with null, nullopt or
// a neutral value. runSync backs the manual sync row and reports its end on success and on failure
// alike.
Task<void> runSync(AccountWiring* account, std::function<void()> done) {
    try {
        // The two flags ask for a toast on success and for a forced full pass. The result is
        // dropped: runManualSync shows its own messages, and done also runs when it refuses to
        // start, for instance with sync switched off.
        auto running = account->runManualSync(true, true);
        co_await std::move(running);
    } catch (...) {
        // The caller hears of the end before the exception travels on to spawn; without this call
        // a failed sync would leave it waiting.
        done();
        throw;
    }
    done();
}

// A settings page's back when it is not inside a settings navigator.
void goToSettings() {
    appRouter().goNamed("settings");
}

}  // namespace

std::function<FeedbackAccountState()> MainApp::feedbackAccountState() {
    // The state is read on each call, so a sign-in after installation shows up the next time the
    // function is asked.
    return [this] {
        const auto& state = account_->account()->state();
        return FeedbackAccountState{state.signedIn(), state.cloudSyncAllowed()};
    };
}

void MainApp::installSettings(std::shared_ptr<platform::UrlLauncher> urls,
                              const std::filesystem::path& assets) {
    SettingsWiringPorts ports;
    ports.assets = assets;
    // The URL-launching plug-in opens web pages in the desktop's browser.
    ports.openUrl = [urls](const std::string& address, std::function<void(bool)> done) {
        // With no launcher, or an address it can't open, the answer is an immediate false, so the
        // caller still gets its callback.
        if (urls == nullptr || !urls->canLaunch(address)) {
            done(false);
            return;
        }
        urls->launchUrl(address, [done](platform::PlatformResult<bool> result) {
            // A platform failure and a plain false both count as not opened; ok() is tested first
            // so that value() is read only from a good result.
            done(result.ok() && result.value());
        });
    };
    // This copies openUrl into the lambda, so openUrl must be set above, and the copy stays valid
    // after ports is moved away.
    ports.cloudAiRow = [this, open = ports.openUrl] {
        return makeCloudAiSettingsRow(container_, open);
    };
    ports.frame = [this]() -> Gtk::Widget* { return frame_.get(); };
    ports.accountStatus = [this] {
        const auto& state = account_->account()->state();
        return settings::accountStatusFor(
            state.legalGate() == cloud_sync::CloudSyncLegalGate::acceptanceRequired,
            state.signedIn(), state.cloudSyncEnabled);
    };
    // A full pass, not the watcher's upload of the last edit: that one is no sync the "Sync now"
    // row could start or wait for.
    ports.syncRunning = [this] {
        return container_.notifier(cloud_sync::syncActivityProvider)->isFullPassActive();
    };
    ports.runFullSync = [this](std::function<void()> done) {
        spawn(runSync(account_.get(), std::move(done)), "settings sync now");
    };
    ports.themeState = [this]() -> design::ThemeState* {
        return theme_ ? &theme_->state() : nullptr;
    };
    ports.platformBrightness = [this]() -> std::optional<design::Brightness> {
        // Without a theme session, or before the desktop's appearance is known, the answer is
        // nullopt instead of a guessed brightness.
        if (theme_ && theme_->appearance().known()) {
            return theme_->appearance().brightness();
        }
        return std::nullopt;
    };
    ports.confirmFileSize = [this](Gtk::Widget& asking, std::int64_t bytes) {
        const auto& state = account_->account()->state();
        // A switch that was never set counts as off here, while runManualSync refuses only on an
        // explicit false.
        return confirmSyncFileSize(asking, bytes, state.cloudSyncEnabled.value_or(false));
    };
    // The main screens' header actions, with "settings" as the current screen.
    ports.headerActions = [this]() -> std::unique_ptr<Gtk::Widget> {
        // The header ports are filled completely before they are moved into the row below;
        // anything set after that move would not reach it.
        AppHeaderActionsPorts header;
        followAdvancedViews(container_, header);
        // The section the header reports as its origin is ignored: from this page it is always
        // settings.
        header.openSection = [this](AppSection, AppSection target, bool compact) {
            openSection(container_, AppSection::settings, target, compact);
        };
        header.openNamedRoute = [](const std::string& name) { appRouter().goNamed(name); };
        account_->fillHeaderPorts(header);
        header.recapBadges = recapBadgesPort(container_);
        auto row = std::make_unique<AppHeaderActions>(AppHeaderActionsConfig::settings(),
                                                      std::move(header));
        row->show();
        return row;
    };
    ports.recapBadges = [this]() -> std::unique_ptr<Gtk::Widget> {
        // recapBadgesPort returns a function, which is called at once for the day and month
        // badges.
        return recapBadgesPort(container_)({RecapPeriodKind::day, RecapPeriodKind::month});
    };
    ports.recapHistoryPage = [this] { return makeRecapHistoryPage(container_); };
    ports.accountPage = [this] { return account_->makeAccountPage(goToSettings); };
    ports.filesPage = [this] { return account_->makeFilesPage(goToSettings); };
    ports.dataManagementPage = [this] { return account_->makeDataManagementPage(goToSettings); };
    ports.feedbackPage = [this] { return makeFeedbackPage(feedbackAccountState(), goToSettings); };
    // The festive bat's visit over the top of the settings body.
    ports.settingsBat = [this]() -> std::unique_ptr<Gtk::Widget> {
        if (!festive_) {
            return nullptr;
        }
        // The bat is given a task that finishes once the user preferences have loaded, so it can
        // wait for them.
        return festive_->settingsBat([this]() -> Task<void> {
            auto loading = container_.future(settings::userPreferencesProvider);
            co_await std::move(loading);
        });
    };
    // The frame's time rule reaches the pages that write times.
    ports.use24HourClock = [this] { return !frame_ || frame_->mediaInfo().alwaysUse24HourFormat; };
    ports.friendshipLevels = [this]() -> std::pair<int, int> {
        // Without the festive wiring both levels read as 0, and the card below is null.
        return festive_ ? festive_->friendshipLevels() : std::pair<int, int>{0, 0};
    };
    ports.friendshipCard = [this](bool bat, int level) -> std::unique_ptr<Gtk::Widget> {
        return festive_ ? festive_->friendshipCard(bat, level) : nullptr;
    };
    ports.openSkillsAndMemory = [this](Gtk::Widget&) {
        // The frame is dereferenced for the overlay, so the request is dropped while there is
        // none.
        if (frame_) {
            showSkillsAndMemoryOver(container_, *frame_);
        }
    };
    ports.notificationsPage = [](std::shared_ptr<settings::SettingsHost> host) {
        return std::make_unique<settings::NotificationSettingsScreen>(
            std::move(host), [] { appRouter().goNamed("settings"); });
    };
    // Keep this last: ports is moved from here, and a callback assigned afterwards would never
    // reach the screens.
    installSettingsScreens(container_, std::move(ports));
}

}  // namespace kestrova::app
