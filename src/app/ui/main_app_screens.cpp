// The routes' screens in the app: the note page, the sensitive notes' pages, the home, the boards,
// the insights, settings and feedback, the star map and the calendar, each over the account and
// the frame; and the theme, which follows the settings row.
#include "app/frame/ui/app_frame.h"
#include "app/router/route_table.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/account_wiring.h"
#include "app/ui/board_screens.h"
#include "app/ui/calendar_wiring.h"
#include "app/ui/feedback_wiring.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/insight_screens.h"
#include "app/ui/main_app.h"
#include "app/ui/sensitive_wiring.h"
#include "app/ui/star_map_screens.h"
#include "app/ui/theme_picture_wiring.h"
#include "design/widgets/theme_session.h"
#include "features/settings_screen/providers/settings_repository.h"

namespace kestrova::app {

// Registers the factories that build the app's pages, and ties the theme to the settings row. The
// lambdas capture this and look up the frame, the finder or the account when they are called, so a
// page gets whatever is current then, and MainApp has to outlive every use of them. installScreens
// is stricter about the account: it reads account_ at once, so the wiring must exist before the
// call. Theme changes run in a circle: themeNameStore writes the name to the row, and
// followThemeRow applies what the row then reports.
void MainApp::installScreens(const db::DatabaseSlot& slot, engine::PluginRegistry* plugins,
                             const LaunchOptions& launch) {
    installSensitiveScreens(container_, account_->account(), syncEngine_,
                            [this]() -> Gtk::Widget* { return frame_.get(); });

    appScreenRegistry().setFactory(
        ScreenKind::thoughtEditor,
        [this](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            // A route that carries no ThoughtEditorArgs gives null here; the page is then made
            // with id 0 and without raising the keyboard.
            const auto* args = std::get_if<ThoughtEditorArgs>(&context.entry.route.args);
            return makeThoughtEditorPage(args ? args->thoughtId : 0,
                                         args && args->activateKeyboard);
        });

    installHomeScreen(slot, plugins, launch);
    installBoardScreens(
        container_, {[this]() -> Gtk::Widget* { return frame_.get(); },
                     [this](std::int64_t id) { return makeThoughtEditorPage(id, true, true); }});
    installInsightScreens(
        container_, {[this]() -> Gtk::Widget* { return frame_.get(); },
                     [this](std::int64_t id, thought_editor::ThoughtEditorController* controller,
                            bool sourcePane) {
                         return makeThoughtEditorPage(id, false, true, controller, false, false,
                                                      sourcePane);
                     },
                     urls_});
    installSettings(urls_, launch.assets);
    installFeedbackScreen(feedbackAccountState());
}

// A picked theme is stored in the settings row, whose change the theme state follows.
std::function<void(const std::string&)> MainApp::themeNameStore() {
    // The write is spawned and not awaited: the caller goes on before the name is stored, and no
    // theme is applied here.
    return [this](const std::string& name) {
        spawn(container_.read(settings::settingsRepositoryProvider)->setThemeName(name),
              "theme name");
    };
}

ProviderSubscription MainApp::followThemeRow() {
    return container_.listen(
        settings::userSettingsProvider,
        [this](const AsyncValue<std::optional<db::UserSetting>>& row) {
            // Three cases: an error, a loaded value, or neither. While the row is still loading
            // neither branch runs, so the present theme and picture stay.
            if (row.hasError()) {
                theme_->state().rowLoadFailed();
                showThemePicture(std::nullopt);
            } else if (const auto* value = row.valueOrNull()) {
                // The loaded value is itself optional. A row naming "x" is applied as ("x", true);
                // a missing row as (nullopt, false), which tells it apart from a failed load.
                theme_->state().applyRow(*value ? std::optional((*value)->themeName) : std::nullopt,
                                         value->has_value());
                showThemePicture(*value);
            }
        },
        true);
}

void MainApp::installSectionScreens() {
    installStarMapScreens(
        container_, [this]() -> Gtk::Widget* { return frame_.get(); },
        [this] { return finder_.get(); });
    // Both account callbacks dereference account_ without a check, so it must be there whenever
    // the calendar calls them.
    installCalendarScreen(
        container_, {[this](std::int64_t id) { return makeThoughtEditorPage(id, true, true); },
                     [this] { return account_->recoverDatabase(); },
                     [this] { return account_->account()->state().cloudSyncAllowed(); }});
}

}  // namespace kestrova::app
