/*
 * Registers factories that build the task board and the archive when the router asks for them.
 * Each factory fills a host struct with closures over the container, the router and the toast
 * layer, then hands it to the screen, so the feature code needs no knowledge of the shell. The
 * factories stay in the registry after the install call returns and hold the container by
 * reference, so the container must outlive them or the removal must run first.
 */
#include "app/ui/board_screens.h"
#include "app/ui/section_navigation.h"

#include "app/ui/sensitive_wiring.h"

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/advanced_views_wiring.h"
#include "app/ui/recap_wiring.h"
#include "app/widgets/app_header_actions.h"
#include "app/widgets/app_header_layout.h"
#include "design/widgets/sleek_task_checkbox.h"
#include "features/archive/widgets/archive_screen.h"
#include "features/todos/widgets/todo_overview_screen.h"

namespace kestrova {

using app::showCustomSnackbar;
using app::SnackbarOptions;

void installBoardScreens(ProviderContainer& container, BoardScreensPorts ports) {
    // Shared because the factory and the editor closure of each board it builds outlive this call
    // and need the same ports; a std::function must also be copyable, which a shared pointer is
    // whatever the ports hold.
    auto shared = std::make_shared<BoardScreensPorts>(std::move(ports));
    appScreenRegistry().setFactory(
        ScreenKind::todoOverview,
        [&container, shared](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            todos::TodoHost host;
            host.showToast = [](Gtk::Widget& context, todos::TodoToast t) {
                SnackbarOptions options;
                options.isError = t.isError;
                options.belowTopAppBar = true;
                options.fullWidth = true;
                // An empty icon leaves the snackbar's own default in place.
                if (!t.icon.empty()) {
                    options.icon = t.icon;
                }
                // The action button needs both a label and a callback; with only one of them the
                // toast is plain text.
                if (!t.actionLabel.empty() && t.onAction) {
                    options.actionLabel = t.actionLabel;
                    // The snackbar passes in its own completion callback. It is called after the
                    // action, so the action has already run when the snackbar is told it is
                    // finished.
                    options.onActionPressed = [action = t.onAction](std::function<void()> done) {
                        action();
                        done();
                    };
                }
                showCustomSnackbar(context, t.message, std::move(options));
            };
            // Without an editor port the board gets null instead of a widget. The second argument,
            // a callback from the board, is not used here.
            host.editorFactory = [shared](std::int64_t id, std::function<void()>) {
                return shared->embeddedEditor ? shared->embeddedEditor(id) : nullptr;
            };
            // The checkbox reports a change through the board's callback; the widget itself is new
            // for each call.
            host.checkboxFactory = [](bool checked, std::function<void(bool)> onChanged) {
                design::SleekTaskCheckboxSettings settings;
                settings.value = checked;
                settings.onChanged = std::move(onChanged);
                settings.size = 24;
                return std::unique_ptr<Gtk::Widget>(
                    std::make_unique<design::SleekTaskCheckbox>(std::move(settings)));
            };
            host.goHome = [&container] { app::goToHomeFolder(container); };
            host.headerActions = [&container]() -> std::unique_ptr<Gtk::Widget> {
                // These are the header row's own ports and hide the outer parameter of the same
                // name. They must be filled completely before they are moved into the row below.
                app::AppHeaderActionsPorts ports;
                followAdvancedViews(container, ports);
                ports.recapBadges = app::recapBadgesPort(container);
                ports.openSection = [&container](app::AppSection, app::AppSection target,
                                                 bool compact) {
                    app::openSection(container, app::AppSection::todos, target, compact);
                };
                ports.openNamedRoute = [](const std::string& name) { appRouter().goNamed(name); };
                ports.sensitiveIndicator = [&container](const app::HeaderButtonMetrics&) {
                    return sensitiveHeaderEye(container);
                };
                auto row = std::make_unique<app::AppHeaderActions>(
                    app::AppHeaderActionsConfig::taskBoard(), std::move(ports));
                row->show();
                return row;
            };
            auto screen = std::make_unique<todos::TodoOverviewScreen>(container, std::move(host));
            screen->show();
            return screen;
        });
    // The archive needs none of the shared ports, so its factory captures the container alone.
    appScreenRegistry().setFactory(
        ScreenKind::archive, [&container](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            archive::ArchiveHost host;
            host.showToast = [](Gtk::Widget& context, archive::ArchiveToast t) {
                SnackbarOptions options;
                options.isError = t.isError;
                if (!t.icon.empty()) {
                    options.icon = t.icon;
                }
                showCustomSnackbar(context, t.message, std::move(options));
            };
            // Opened alone (a palette command, a link), back is the notes.
            host.pop = [] {
                if (appRouter().canPop()) {
                    appRouter().pop();
                } else {
                    appRouter().go("/");
                }
            };
            auto screen = std::make_unique<archive::ArchiveScreen>(container, std::move(host));
            screen->show();
            return screen;
        });
}

// Puts empty factories in place of both, which drops the closures and with them the reference to
// the container and the shared ports. Screens already built are not touched here.
void removeBoardScreens() {
    appScreenRegistry().setFactory(ScreenKind::todoOverview, {});
    appScreenRegistry().setFactory(ScreenKind::archive, {});
}

}  // namespace kestrova
