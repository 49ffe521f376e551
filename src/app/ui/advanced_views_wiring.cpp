/*
 * Carries the two Labs switches from the settings provider to the header row. One function turns
 * the provider's current value into a pair of flags or none, and the other hangs that reading and
 * a change listener on the row's ports.
 */
#include "app/ui/advanced_views_wiring.h"

#include "features/settings_screen/providers/preference_controllers.h"

namespace kestrova {

std::optional<search::AdvancedViews> advancedViewsNow(ProviderContainer& container) {
    const auto value = container.read(settings::advancedViewsSettingsProvider);
    const settings::AdvancedViewsSettings* views = value.valueOrNull();
    // A value marked with an error counts as none even if settings came with it.
    if (views == nullptr || value.hasError()) {
        return std::nullopt;
    }
    return search::AdvancedViews{.showCalendar = views->showCalendar,
                                 .showTasks = views->showTasks};
}

void followAdvancedViews(ProviderContainer& container, app::AppHeaderActionsPorts& ports) {
    // The earlier reader is copied in first, so what it filled stays and just the two flags are
    // overwritten.
    ports.readEnvironment = [&container, before = ports.readEnvironment] {
        app::AppHeaderEnvironment env = before ? before() : app::AppHeaderEnvironment{};
        const auto views = advancedViewsNow(container);
        env.showTasks = views && views->showTasks;
        env.showCalendar = views && views->showCalendar;
        return env;
    };
    ports.watchEnvironment = [&container](std::function<void()> rebuild) {
        return container.listen(
            settings::advancedViewsSettingsProvider,
            [rebuild = std::move(rebuild)](const auto&) { rebuild(); }, false);
    };
}

}  // namespace kestrova
