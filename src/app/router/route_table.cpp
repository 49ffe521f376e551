/*
 * Turns location text into a screen decision and builds location text from a route name, both
 * driven by one static table. resolveLocation parses the text, tries the patterns in table order
 * and hands the first match to fillRoute, which reads path parameters, query values and the extra
 * into typed arguments. Failures don't throw on that path: they end in notFound, so a caller gets
 * a ResolvedRoute to show either way. namedLocation walks the same patterns in the other direction
 * and does throw. Window size enters only afterwards, in presentationFor.
 */
#include "app/router/route_table.h"

#include <stdexcept>

#include "core/text/percent.h"

namespace kestrova {

namespace {

// The names tie three places together: fillRoute branches on them, namedLocation looks them up,
// and the table supplies them. A name added here without a branch in fillRoute keeps the default
// routeNotFound screen with NoScreenArgs.
const std::vector<RouteDefinition> kRoutes = {
    {"/", "home"},
    {"/settings", "settings"},
    {"/calendar", "calendar"},
    {"/todos", "todos"},
    {"/graph", "graph"},
    {"/insight/:insightId/ingest", "insight-ingest"},
    {"/insight/:insightId/ingest/:sourceId", "insight-ingest-twin"},
    {"/archive", "archive"},
    {"/cloud-auth", "cloud-auth"},
    {"/reset-password", "reset-password"},
    {"/data-management", "data-management"},
    {"/sensitive-settings", "sensitive-settings"},
    {"/editor-settings", "editor-settings"},
    {"/advanced-views", "advanced-views"},
    {"/file-browser", "file-browser"},
    {"/feedback", "feedback"},
    {"/debug-performance", "debug-performance"},
    {"/edit-thought/:id", "edit-thought"},
};

// Splits a pattern at its slashes into views of the caller's text, so that text must outlive the
// result. "/edit-thought/:id" gives "edit-thought" and ":id", while "/" gives no segments at all.
std::vector<std::string_view> patternSegments(std::string_view pattern) {
    std::vector<std::string_view> out;
    while (!pattern.empty()) {
        pattern.remove_prefix(pattern.front() == '/' ? 1 : 0);
        const std::size_t end = pattern.find('/');
        if (!pattern.empty()) {
            out.push_back(pattern.substr(0, end));
        }
        // The rest keeps its leading slash, which the next round strips. A single trailing slash
        // therefore leaves nothing to push and adds no empty segment.
        pattern = end == std::string_view::npos ? std::string_view{} : pattern.substr(end);
    }
    return out;
}

// Matches `path` against one pattern; fills the decoded parameters on success.
bool matchPattern(std::string_view pattern, const ParsedLocation& location,
                  std::map<std::string, std::string>& params) {
    const auto want = patternSegments(pattern);
    const auto have = location.segments();
    // A path like "//x" has empty segments that no pattern has.
    if (want.size() != have.size()) {
        return false;
    }
    // Collected aside so that a mismatch in a later segment leaves the caller's map untouched.
    std::map<std::string, std::string> found;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i].starts_with(':')) {
            auto decoded = text::percentDecode(have[i]);
            // A segment that can't be decoded counts as no match, so the search goes on with the
            // next pattern instead of failing outright.
            if (!decoded) {
                return false;
            }
            found.emplace(std::string(want[i].substr(1)), std::move(*decoded));
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    params = std::move(found);
    return true;
}

// A parameter that isn't in the map is read like an empty one, which leaves the verdict on both to
// parseLenientInt.
std::optional<std::int64_t> intParam(const std::map<std::string, std::string>& params,
                                     const std::string& name) {
    const auto it = params.find(name);
    return parseLenientInt(it == params.end() ? std::string_view{} : std::string_view(it->second));
}

// The temporary string from value_or lives until the full expression ends, so the parser may read
// it through a view; keeping that view in a variable would leave it dangling.
std::optional<std::int64_t> intQuery(const ParsedLocation& location, std::string_view name) {
    return parseLenientInt(location.queryValue(name).value_or(""));
}

// Flags count as set for exactly "1": an absent key, "true" or "01" all give false.
bool queryIsOne(const ParsedLocation& location, std::string_view name) {
    return location.queryValue(name) == std::optional<std::string>("1");
}

// The local calendar day of the instant, at local midnight.
std::optional<DateTime> focusDay(const ParsedLocation& location) {
    const auto text = location.queryValue("focusDate");
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const auto parsed = parseIso8601(*text);
    if (!parsed) {
        return std::nullopt;
    }
    // Converted to local time before the day is taken, because the two can differ:
    // 2024-03-10T23:30:00Z is already 01:30 on 11 March in a zone two hours ahead, so the 11th
    // gets the focus.
    const DateTimeParts p = parsed->toLocal().parts();
    try {
        // A day that localFrom rejects as out of range only costs the focus date; the calendar
        // still opens.
        return DateTime::localFrom(p.year, p.month, p.day);
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// Reads r.location and r.parsed.path, so both must be set first. It leaves routeName alone: a
// matched route with an unusable id still reports its name, and only an unmatched location has
// none.
void notFound(ResolvedRoute& r) {
    r.screen = ScreenKind::routeNotFound;
    r.args = RouteNotFoundArgs{r.location, r.parsed.path};
    r.page = PageKind::defaultPage;
}

// Needs routeName, parsed and pathParameters in place, since it dereferences the name without a
// check. Page and arguments are reset first, so a branch sets only what differs from the defaults.
void fillRoute(ResolvedRoute& r, const NavigationExtra& extra) {
    const std::string& name = *r.routeName;
    const ParsedLocation& loc = r.parsed;
    r.page = PageKind::defaultPage;
    r.args = NoScreenArgs{};
    if (name == "home") {
        HomeScreenArgs a;
        // The pointer form of any_cast yields null for an empty extra or one of another type, so a
        // foreign extra is ignored and the defaults stand.
        if (const auto* target = std::any_cast<HomeThoughtNavigationTarget>(&extra)) {
            a.thoughtId = target->thoughtId;
            a.folderId = target->folderId;
            a.openInEditor = target->openInEditor;
        }
        a.openToken = loc.queryValue("openToken");
        a.openAi = queryIsOne(loc, "openAi");
        a.compose = queryIsOne(loc, "compose");
        r.screen = ScreenKind::home;
        r.args = a;
        r.page = PageKind::quickFade;
    } else if (name == "settings") {
        // Stays the full page here even for large windows; presentationFor swaps in the overlay.
        r.screen = ScreenKind::settingsPage;
        r.page = PageKind::quickFade;
    } else if (name == "calendar") {
        r.screen = ScreenKind::calendar;
        r.args = CalendarScreenArgs{focusDay(loc), intQuery(loc, "thoughtId")};
        r.page = PageKind::quickFade;
    } else if (name == "todos") {
        r.screen = ScreenKind::todoOverview;
        r.page = PageKind::quickFade;
    } else if (name == "graph") {
        ConstellationArgs a;
        a.focusThoughtId = intQuery(loc, "focus");
        if (const auto* launch = std::any_cast<StarMapLaunch>(&extra)) {
            a.launch = *launch;
        }
        r.screen = ScreenKind::constellation;
        // Growing out of the icon needs its rectangle, so a plain link to the graph, which carries
        // no launch, fades in instead.
        r.page = a.launch ? PageKind::starMapExpand : PageKind::quickFade;
        r.args = a;
    } else if (name == "insight-ingest") {
        const auto id = intParam(r.pathParameters, "insightId");
        if (!id) {
            return notFound(r);
        }
        r.screen = ScreenKind::insightIngest;
        r.args = InsightIngestArgs{*id};
    } else if (name == "insight-ingest-twin") {
        const auto id = intParam(r.pathParameters, "insightId");
        const auto source = intParam(r.pathParameters, "sourceId");
        // Both ids are required: one good id isn't enough to open the editor.
        if (!id || !source) {
            return notFound(r);
        }
        r.screen = ScreenKind::twinEditor;
        r.args = TwinEditorArgs{*id, *source};
    } else if (name == "archive") {
        r.screen = ScreenKind::archive;
    } else if (name == "cloud-auth" || name == "reset-password") {
        r.screen = name == "cloud-auth" ? ScreenKind::cloudAuth : ScreenKind::resetPassword;
        r.args = WholeLocationArgs{r.location};
    } else if (name == "data-management") {
        r.screen = ScreenKind::dataManagement;
        r.args = DataManagementArgs{queryIsOne(loc, "export")};
    } else if (name == "sensitive-settings") {
        r.screen = ScreenKind::sensitiveSettings;
    } else if (name == "editor-settings") {
        r.screen = ScreenKind::editorSettings;
    } else if (name == "advanced-views") {
        r.screen = ScreenKind::userPreferences;
    } else if (name == "file-browser") {
        r.screen = ScreenKind::fileBrowser;
    } else if (name == "feedback") {
        r.screen = ScreenKind::feedback;
    } else if (name == "debug-performance") {
        // The profiler is off in this build: the route exists but leads nowhere.
        notFound(r);
    } else if (name == "edit-thought") {
        const auto id = intParam(r.pathParameters, "id");
        if (!id) {
            return notFound(r);
        }
        r.screen = ScreenKind::thoughtEditor;
        r.args = ThoughtEditorArgs{*id, queryIsOne(loc, "activateKeyboard")};
        r.page = PageKind::editorOpen;
    }
}

}  // namespace

// The switch has no default, which lets compilers that check enum switches point out a new
// ScreenKind left without a name. The return after it covers values outside the enumerators.
std::string_view screenName(ScreenKind kind) {
    switch (kind) {
        case ScreenKind::home:
            return "HomeScreen";
        case ScreenKind::settingsPage:
            return "SettingsPage";
        case ScreenKind::desktopSettingsOverlay:
            return "DesktopSettingsOverlayScreen";
        case ScreenKind::calendar:
            return "CalendarScreen";
        case ScreenKind::todoOverview:
            return "TodoOverviewScreen";
        case ScreenKind::constellation:
            return "ConstellationPage";
        case ScreenKind::insightIngest:
            return "InsightIngestScreen";
        case ScreenKind::twinEditor:
            return "TwinEditorScreen";
        case ScreenKind::archive:
            return "ArchiveScreen";
        case ScreenKind::cloudAuth:
            return "CloudAuthScreen";
        case ScreenKind::resetPassword:
            return "ResetPasswordScreen";
        case ScreenKind::dataManagement:
            return "DataManagementScreen";
        case ScreenKind::sensitiveSettings:
            return "SensitiveSettingsScreen";
        case ScreenKind::editorSettings:
            return "EditorSettingsScreen";
        case ScreenKind::userPreferences:
            return "UserPreferencesScreen";
        case ScreenKind::fileBrowser:
            return "FileBrowserScreen";
        case ScreenKind::feedback:
            return "FeedbackScreen";
        case ScreenKind::thoughtEditor:
            return "ThoughtEditorScreen";
        case ScreenKind::routeNotFound:
            return "RouteNotFoundScreen";
    }
    return "RouteNotFoundScreen";
}

const std::vector<RouteDefinition>& appRouteTable() {
    return kRoutes;
}

ResolvedRoute resolveLocation(std::string_view location, const NavigationExtra& extra) {
    ResolvedRoute r;
    r.location = std::string(location);
    auto parsed = parseLocation(location);
    if (!parsed) {
        // notFound copies this placeholder into its arguments as the failed path, which is why
        // they are replaced right after the call.
        r.parsed.path = "/";
        notFound(r);
        // An unparsable location names itself, as written.
        r.args = RouteNotFoundArgs{r.location, r.location};
        return r;
    }
    r.parsed = std::move(*parsed);
    for (const RouteDefinition& def : kRoutes) {
        std::map<std::string, std::string> params;
        // The segment count alone tells the two insight routes apart: "/insight/7/ingest" has
        // three segments and "/insight/7/ingest/9" has four.
        if (matchPattern(def.path, r.parsed, params)) {
            r.routeName = std::string(def.name);
            r.pathParameters = std::move(params);
            // Runs after the name and parameters are stored, because it reads both from r. The
            // match is final even if fillRoute ends in notFound; no later pattern is tried.
            fillRoute(r, extra);
            return r;
        }
    }
    notFound(r);
    return r;
}

RoutePresentation presentationFor(const ResolvedRoute& route, double shortestSide) {
    // The limit is inclusive: a 1280 by 600 window gets the overlay, a 1280 by 599 one the page.
    // RouterView asks when it adds a page, and the route itself stays unchanged.
    if (route.screen == ScreenKind::settingsPage &&
        shortestSide >= kDesktopSettingsMinShortestSide) {
        return {ScreenKind::desktopSettingsOverlay, PageKind::desktopOverlay};
    }
    return {route.screen, route.page};
}

std::string routeNotFoundMessage(std::string_view path) {
    return "The link \"" + std::string(path) + "\" doesn't lead anywhere in Kestrova.";
}

// Parameters the pattern doesn't name are ignored. With id "7", "edit-thought" gives the path
// "/edit-thought/7".
std::string namedLocation(std::string_view name,
                          const std::map<std::string, std::string>& pathParameters,
                          const std::vector<std::pair<std::string, std::string>>& query) {
    for (const RouteDefinition& def : kRoutes) {
        if (def.name != name) {
            continue;
        }
        ParsedLocation out;
        // The loop only appends, so the path has to start out empty whatever ParsedLocation sets
        // by default.
        out.path.clear();
        for (std::string_view segment : patternSegments(def.path)) {
            out.path += '/';
            if (segment.starts_with(':')) {
                const auto it = pathParameters.find(std::string(segment.substr(1)));
                if (it == pathParameters.end()) {
                    throw std::invalid_argument("missing parameter \"" +
                                                std::string(segment.substr(1)) + "\" for route \"" +
                                                std::string(name) + "\"");
                }
                // Encoded to mirror the decoding in matchPattern, so the value comes back as it
                // was when the location is resolved.
                out.path += text::percentEncodeComponent(it->second);
            } else {
                out.path += segment;
            }
        }
        // The home pattern has no segments, so the loop adds nothing and the root slash is put in
        // here.
        if (out.path.empty()) {
            out.path = "/";
        }
        out.query = query;
        return locationText(out);
    }
    throw std::invalid_argument("unknown route name \"" + std::string(name) + "\"");
}

}  // namespace kestrova
