// The pure rules of the header's action row: which items stand in it and in what order, which
// section button is current, the sizes of the compact and wide layouts, and how opening a
// section moves the router.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::app {

enum class AppSection { home, todos, calendar, settings };
// "home", "todos", "calendar", "settings".
std::string_view appSectionId(AppSection section);

enum class AppHeaderSignedOutTrailing { syncInvite, none };
// "AppHeaderSignedOutTrailing.syncInvite" / "AppHeaderSignedOutTrailing.none".
std::string toString(AppHeaderSignedOutTrailing trailing);

enum class RecapPeriodKind { day, month };

struct AppHeaderActionsConfig {
    AppSection activeSection = AppSection::home;
    bool showSections = true;
    bool hasExtraButton = false;
    AppHeaderSignedOutTrailing signedOutTrailing = AppHeaderSignedOutTrailing::syncInvite;
    bool showRecapBadges = false;
    std::set<RecapPeriodKind> recapPeriods{};

    // How each main screen configures the row.
    static AppHeaderActionsConfig home(bool desktopLayout, bool aiButton);
    static AppHeaderActionsConfig settings();
    static AppHeaderActionsConfig calendar();
    static AppHeaderActionsConfig taskBoard();
};

// What the row reads on every rebuild.
struct AppHeaderEnvironment {
    bool compact = false;  // the window's shortest side under 600
    bool showTasks = false;
    bool showCalendar = false;
    bool signedIn = false;
    bool homeShowsHomeFolder = true;  // only read for the home section
};

// The compact test: the window's shortest side under 600 logical pixels.
bool isCompactWindow(double width, double height);

enum class HeaderItemKind {
    syncProgress,
    modelDownloads,
    searchModelDownload,
    indexingActivity,
    recapBadges,
    homeButton,
    tasksButton,
    calendarButton,
    sensitiveIndicator,
    extraButton,
    settingsButton,
    syncInvite,
};

struct HeaderItem {
    HeaderItemKind kind;
    bool current = false;  // section buttons: dimmed and not pressable
    bool operator==(const HeaderItem&) const = default;
};

// The row, left to right.
std::vector<HeaderItem> headerActionItems(const AppHeaderActionsConfig& config,
                                          const AppHeaderEnvironment& env);

struct HeaderButtonMetrics {
    double iconSize = 24;
    std::optional<double> fixedSize;  // 40 x 40 in the compact layout
    bool zeroPadding = false;
    bool compactDensity = false;
};
HeaderButtonMetrics headerButtonMetrics(bool compact);

inline constexpr double kCurrentSectionOpacity = 0.45;
inline constexpr double kCurrentSectionIconAlpha = 0.35;
inline constexpr double kSectionOpacitySeconds = 0.14;
// Space right of the sync invitation.
inline double syncInviteTrailingSpace(bool compact) {
    return compact ? 2 : 6;
}

// Opening `target` from `current`: on a wide window settings is pushed over the current page;
// every other target, and settings in the compact layout, replaces the location. Leaving home on
// a wide window first remembers the selected folder as the desktop home folder.
struct SectionNavigation {
    bool push = false;
    bool rememberHomeFolderFirst = false;
    bool operator==(const SectionNavigation&) const = default;
};
SectionNavigation sectionNavigation(AppSection current, AppSection target, bool compact);

}  // namespace kestrova::app
