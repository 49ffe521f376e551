#include "app/ui/header_environment.h"

#include "features/settings_screen/providers/preference_controllers.h"

namespace kestrova::app {

std::function<AppHeaderEnvironment()> sectionHeaderEnvironment(ProviderContainer& container,
                                                               std::function<bool()> signedIn) {
    return [&container, signedIn = std::move(signedIn)] {
        AppHeaderEnvironment env;
        const auto views = container.read(settings::advancedViewsSettingsProvider);
        if (const auto* v = views.valueOrNull()) {
            env.showTasks = v->showTasks;
            env.showCalendar = v->showCalendar;
        }
        env.signedIn = signedIn && signedIn();
        return env;
    };
}

}  // namespace kestrova::app
