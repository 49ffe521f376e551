/*
 * Registers the factory that builds the calendar screen from a route. The factory wires a host
 * struct to the router, the snackbar and the caller's ports, then reads the date, note and open
 * token from the route entry and passes them to the screen. The ports are optional one by one, and
 * each has its own answer when it is empty. The factory holds the container by reference, so the
 * container must outlive the registration.
 */
#include "app/ui/calendar_wiring.h"
#include "app/ui/section_navigation.h"

#include <stdexcept>

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/advanced_views_wiring.h"
#include "app/ui/recap_wiring.h"
#include "app/widgets/app_header_actions.h"
#include "app/widgets/app_header_layout.h"
#include "features/calendar/widgets/calendar_screen.h"
#include "features/festive/widgets/cat_obstacles.h"

namespace kestrova {

void installCalendarScreen(ProviderContainer& container, CalendarScreenPorts ports) {
    // The factory and the screen's closures use the ports long after this call has returned, so
    // they share ownership of one copy.
    auto shared = std::make_shared<CalendarScreenPorts>(std::move(ports));
    appScreenRegistry().setFactory(
        ScreenKind::calendar,
        [&container, shared](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            calendar::CalendarHost host;
            host.showToast = [](Gtk::Widget& on, const std::string& message, bool isError) {
                app::SnackbarOptions options;
                options.isError = isError;
                app::showCustomSnackbar(on, message, std::move(options));
            };
            host.headerActions = [&container]() -> std::unique_ptr<Gtk::Widget> {
                app::AppHeaderActionsPorts p;
                followAdvancedViews(container, p);
                p.recapBadges = app::recapBadgesPort(container);
                // The reported origin is ignored and calendar is passed instead, since this row is
                // shown only on the calendar.
                p.openSection = [&container](app::AppSection, app::AppSection target,
                                             bool compact) {
                    app::openSection(container, app::AppSection::calendar, target, compact);
                };
                p.openNamedRoute = [](const std::string& name) { appRouter().goNamed(name); };
                auto row = std::make_unique<app::AppHeaderActions>(
                    app::AppHeaderActionsConfig::calendar(), std::move(p));
                row->show();
                return row;
            };
            // Finishes only when the pushed editor route does, so the calendar can await it and
            // then go on. Note 42 opens "/edit-thought/42".
            host.openThought = [](std::int64_t id) -> Task<void> {
                co_await appRouter().pushAndWait("/edit-thought/" + std::to_string(id));
            };
            host.embeddedEditor = [shared](std::int64_t id, std::function<void()>) {
                return shared->embeddedEditor ? shared->embeddedEditor(id) : nullptr;
            };
            host.openDataManagement = [] { appRouter().pushNamed("data-management"); };
            // A missing port and a recovery that answers false both end in the exception, so a
            // normal return means the recovery reported success. The check for the port comes
            // first because calling an empty std::function would throw a different error.
            host.recoverDatabase = [shared]() -> Task<void> {
                if (!shared->recoverDatabase || !co_await shared->recoverDatabase()) {
                    throw std::runtime_error("The database recovery did not finish");
                }
            };
            // With no port, sync counts as off.
            host.cloudSyncOn = [shared] { return shared->cloudSyncOn && shared->cloudSyncOn(); };
            // The cat steps around the grid's tiles as around any button.
            host.publishClickableAreas = [](Gtk::Widget& view,
                                            std::function<std::vector<Gdk::Rectangle>()> areas) {
                // The wrapper keeps the calendar's callback and asks it again on each call, so the
                // rectangles follow the grid as it changes. Each tile is passed on in the same
                // coordinates, widened to double and marked as a button.
                festive::publishClickableRects(view, [areas = std::move(areas)] {
                    std::vector<festive::CatObstacle> out;
                    for (const Gdk::Rectangle& r : areas()) {
                        out.push_back(
                            {static_cast<double>(r.get_x()), static_cast<double>(r.get_y()),
                             static_cast<double>(r.get_width()),
                             static_cast<double>(r.get_height()), festive::CatControl::button});
                    }
                    return out;
                });
            };
            calendar::CalendarScreenInputs inputs;
            // A route opened without calendar arguments leaves the inputs at their defaults. The
            // open token is read only together with the arguments, even when the address carries
            // one.
            if (const auto* args = std::get_if<CalendarScreenArgs>(&context.entry.route.args)) {
                inputs.focusDate = args->focusDate;
                inputs.thoughtId = args->thoughtId;
                inputs.openToken = context.entry.route.parsed.queryValue("openToken");
            }
            auto screen =
                std::make_unique<calendar::CalendarScreen>(container, std::move(host), inputs);
            screen->show();
            return screen;
        });
}

}  // namespace kestrova
