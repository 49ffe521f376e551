// The app's route table: the 18 top-level routes, what each reads from its location and
// navigation extra, and which screen and page a location resolves to. Pure and headless, so every
// location can be checked in a table test; the view layer only builds what this decides.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/router/location.h"
#include "core/time/date_time.h"

namespace kestrova {

// Anything handed along with a navigation (the router only recognises the two types below).
using NavigationExtra = std::any;

// The extra that other screens give "/" to open a note there.
struct HomeThoughtNavigationTarget {
    std::int64_t thoughtId = 0;
    std::optional<std::int64_t> folderId;
    bool openInEditor = true;
};

// A rectangle in window coordinates (logical pixels).
struct LaunchRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The extra of "/graph" when the star map is opened from its icon: the star map grows out of it.
struct StarMapLaunch {
    LaunchRect iconRect;
};

enum class ScreenKind {
    home,
    settingsPage,
    desktopSettingsOverlay,
    calendar,
    todoOverview,
    constellation,
    insightIngest,
    twinEditor,
    archive,
    cloudAuth,
    resetPassword,
    dataManagement,
    sensitiveSettings,
    editorSettings,
    userPreferences,
    fileBrowser,
    feedback,
    thoughtEditor,
    routeNotFound,
};

// The screen's type name ("HomeScreen", "RouteNotFoundScreen"...), used for placeholder pages.
std::string_view screenName(ScreenKind kind);

enum class PageKind { quickFade, desktopOverlay, editorOpen, starMapExpand, defaultPage };

struct HomeScreenArgs {
    std::optional<std::int64_t> thoughtId;
    std::optional<std::int64_t> folderId;
    bool openInEditor = true;
    std::optional<std::string> openToken;
    bool openAi = false;
    bool compose = false;
};
struct CalendarScreenArgs {
    std::optional<DateTime> focusDate;  // local midnight of the focused day
    std::optional<std::int64_t> thoughtId;
};
struct ConstellationArgs {
    std::optional<std::int64_t> focusThoughtId;
    std::optional<StarMapLaunch> launch;  // set when opened from the star-map icon
};
struct InsightIngestArgs {
    std::int64_t insightId = 0;
};
struct TwinEditorArgs {
    std::int64_t insightId = 0;
    std::int64_t sourceId = 0;
};
// Screens that read their own query (cloud sign-in, password reset).
struct WholeLocationArgs {
    std::string location;
};
struct ThoughtEditorArgs {
    std::int64_t thoughtId = 0;
    bool activateKeyboard = false;
};
struct RouteNotFoundArgs {
    std::string location;
    std::string path;  // without the query: what the screen names
};
// "/data-management?export=1" opens the hub with its notes export on top (the sign-out's
// "Export notes").
struct DataManagementArgs {
    bool openExport = false;
};
struct NoScreenArgs {};

using ScreenArgs = std::variant<NoScreenArgs, HomeScreenArgs, CalendarScreenArgs, ConstellationArgs,
                                InsightIngestArgs, TwinEditorArgs, WholeLocationArgs,
                                ThoughtEditorArgs, RouteNotFoundArgs, DataManagementArgs>;

struct RouteDefinition {
    std::string_view path;  // pattern: ":name" stands for one segment
    std::string_view name;
};

// The routes in declaration order; the first whose pattern matches the whole path wins.
const std::vector<RouteDefinition>& appRouteTable();

inline constexpr std::string_view kEditThoughtPathPattern = "^/edit-thought/\\d+$";

// What a location (with its extra) resolves to, before the window size is known.
struct ResolvedRoute {
    std::string location;                               // the location as navigated
    ParsedLocation parsed;                              // "/" when the text did not parse
    std::optional<std::string> routeName;               // none: nothing matched
    std::map<std::string, std::string> pathParameters;  // decoded
    ScreenKind screen = ScreenKind::routeNotFound;
    ScreenArgs args;
    PageKind page = PageKind::defaultPage;
};

ResolvedRoute resolveLocation(std::string_view location, const NavigationExtra& extra = {});

// Windows whose shortest side is at least this get the settings as an overlay over the page.
inline constexpr double kDesktopSettingsMinShortestSide = 600;

struct RoutePresentation {
    ScreenKind screen;
    PageKind page;
};

// The screen and page for a window whose shortest side is `shortestSide` logical pixels (only
// "/settings" depends on it).
RoutePresentation presentationFor(const ResolvedRoute& route, double shortestSide);

// The not-found screen's text naming `path`.
std::string routeNotFoundMessage(std::string_view path);

// The location of a named route: path parameters are filled in (encoded), the query appended.
// Throws std::invalid_argument for an unknown name or a missing path parameter.
std::string namedLocation(std::string_view name,
                          const std::map<std::string, std::string>& pathParameters = {},
                          const std::vector<std::pair<std::string, std::string>>& query = {});

}  // namespace kestrova
