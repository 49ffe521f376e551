/*
 * Moves between sections by pushing a route or replacing the location, and ties the home section
 * to a remembered folder. Home on a wide window takes an asynchronous path that reads that folder,
 * selects it and then shows the home route; other moves reach the router directly.
 */
#include "app/ui/section_navigation.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/router/app_router.h"
#include "core/log/debug_log.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::app {

namespace {

Task<void> selectHomeFolderThenGo(ProviderContainer* container) {
    std::optional<std::int64_t> folder;
    try {
        auto reading = container->future(notes::desktopHomeRiverIdProvider);
        folder = co_await std::move(reading);
    } catch (...) {
        debugLog("Desktop home folder not read: ", {}, std::current_exception());
    }
    // Also reached after a failed read, with `folder` still empty, so going home works either way.
    // Selecting first means the folder is already set when the route changes.
    container->notifier(notes::selectedRiverIdProvider)->select(folder);
    if (appRouter().currentLocation() != "/") {
        appRouter().go("/");
    }
}

}  // namespace

void openSection(ProviderContainer& container, AppSection current, AppSection target,
                 bool compact) {
    if (target == AppSection::home && !compact) {
        goToHomeFolder(container);
        return;
    }
    const std::string name(appSectionId(target));
    if (sectionNavigation(current, target, compact).push) {
        appRouter().pushNamed(name);
    } else {
        appRouter().goNamed(name);
    }
}

void goToHomeFolder(ProviderContainer& container) {
    spawn(selectHomeFolderThenGo(&container), "desktop home folder");
}

void rememberDesktopHomeFolder(ProviderContainer& container) {
    container.notifier(notes::desktopHomeRiverIdProvider)
        ->set(container.read(notes::selectedRiverIdProvider));
}

bool homeInStack() {
    const auto& stack = appRouter().stack();
    // The whole stack is searched, not just its top, so home counts while other pages cover it.
    return std::any_of(stack.begin(), stack.end(),
                       [](const RouteEntry& e) { return e.route.screen == ScreenKind::home; });
}

}  // namespace kestrova::app
