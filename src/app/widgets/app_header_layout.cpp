/*
 * Decides what the header row contains and how it behaves, as plain functions over values with no
 * widgets and no stored state. A screen's preset config and the current environment go into
 * headerActionItems, which returns the ordered items; headerButtonMetrics sizes them.
 * sectionNavigation works out separately what a press on a section button does to the router.
 */
#include "app/widgets/app_header_layout.h"

#include <algorithm>

namespace kestrova::app {

std::string_view appSectionId(AppSection section) {
    switch (section) {
        case AppSection::home:
            return "home";
        case AppSection::todos:
            return "todos";
        case AppSection::calendar:
            return "calendar";
        case AppSection::settings:
            return "settings";
    }
    // Reached only by a value outside the enumerators; it is treated as home.
    return "home";
}

std::string toString(AppHeaderSignedOutTrailing trailing) {
    return trailing == AppHeaderSignedOutTrailing::syncInvite
               ? "AppHeaderSignedOutTrailing.syncInvite"
               : "AppHeaderSignedOutTrailing.none";
}

// The presets fill the struct by position, so reordering its fields changes their meaning. Here
// badges are off, which leaves the month period without effect until they are turned on.
// AppHeaderActions replaces the `aiButton` value with whether it was given a widget.
AppHeaderActionsConfig AppHeaderActionsConfig::home(bool desktopLayout, bool aiButton) {
    return {AppSection::home,
            desktopLayout,
            aiButton,
            AppHeaderSignedOutTrailing::syncInvite,
            false,
            {RecapPeriodKind::month}};
}

AppHeaderActionsConfig AppHeaderActionsConfig::settings() {
    return {AppSection::settings,
            true,
            false,
            AppHeaderSignedOutTrailing::syncInvite,
            true,
            {RecapPeriodKind::day, RecapPeriodKind::month}};
}

// Unlike home and settings, this screen and the task board show no sync invitation to a signed-out
// user.
AppHeaderActionsConfig AppHeaderActionsConfig::calendar() {
    return {AppSection::calendar,
            true,
            false,
            AppHeaderSignedOutTrailing::none,
            true,
            {RecapPeriodKind::day, RecapPeriodKind::month}};
}

AppHeaderActionsConfig AppHeaderActionsConfig::taskBoard() {
    return {AppSection::todos,
            true,
            false,
            AppHeaderSignedOutTrailing::none,
            true,
            {RecapPeriodKind::day, RecapPeriodKind::month}};
}

// The limit itself is wide: 1200 x 599 is compact, 600 x 600 is not.
bool isCompactWindow(double width, double height) {
    return std::min(width, height) < 600;
}

// The order of the pushes is the order on screen. For example, home in the desktop layout on a
// wide window, signed out, with tasks on and calendar off, gives the four status kinds, home,
// tasks, the sensitive indicator, settings and the sync invitation: nine items.
std::vector<HeaderItem> headerActionItems(const AppHeaderActionsConfig& config,
                                          const AppHeaderEnvironment& env) {
    // These are listed whether or not there is anything to report; the row leaves out those for
    // which no widget is made.
    std::vector<HeaderItem> items = {{HeaderItemKind::syncProgress},
                                     {HeaderItemKind::modelDownloads},
                                     {HeaderItemKind::searchModelDownload},
                                     {HeaderItemKind::indexingActivity}};
    if (config.showRecapBadges && !env.compact) {
        items.push_back({HeaderItemKind::recapBadges});
    }
    // At most one section matches, and none does when home is active but shows another folder: the
    // Home button then stays pressable.
    auto isCurrent = [&](AppSection section) {
        if (config.activeSection != section) {
            return false;
        }
        // From another folder the Home button takes the user back to the home folder.
        return section != AppSection::home || env.homeShowsHomeFolder;
    };
    if (config.showSections) {
        items.push_back({HeaderItemKind::homeButton, isCurrent(AppSection::home)});
        if (env.showTasks) {
            items.push_back({HeaderItemKind::tasksButton, isCurrent(AppSection::todos)});
        }
        if (env.showCalendar) {
            items.push_back({HeaderItemKind::calendarButton, isCurrent(AppSection::calendar)});
        }
    }
    // Listed even when the section buttons are hidden.
    items.push_back({HeaderItemKind::sensitiveIndicator});
    if (config.hasExtraButton) {
        items.push_back({HeaderItemKind::extraButton});
    }
    if (config.showSections) {
        items.push_back({HeaderItemKind::settingsButton, isCurrent(AppSection::settings)});
    }
    if (!env.signedIn && config.signedOutTrailing == AppHeaderSignedOutTrailing::syncInvite) {
        items.push_back({HeaderItemKind::syncInvite});
    }
    return items;
}

// In the compact layout a 20 pixel icon sits in a fixed 40 pixel square, leaving 10 on each side;
// in the wide one the button finds its own size around a 24 pixel icon.
HeaderButtonMetrics headerButtonMetrics(bool compact) {
    if (compact) {
        return {20, 40.0, true, true};
    }
    return {24, std::nullopt, false, false};
}

// The two flags are independent. On a wide window, home to settings sets both, home to calendar
// only remembers the folder, and calendar to settings only pushes. In the compact layout both are
// false.
SectionNavigation sectionNavigation(AppSection current, AppSection target, bool compact) {
    SectionNavigation nav;
    nav.push = target == AppSection::settings && !compact;
    nav.rememberHomeFolderFirst =
        current == AppSection::home && target != AppSection::home && !compact;
    return nav;
}

}  // namespace kestrova::app
