/*
 * Checks how a location becomes a route name, a screen, a page kind and typed arguments, and how
 * named routes are turned back into locations. resolveLocation matches the path against the table,
 * reads path and query parameters leniently, and may take an extra object that the location text
 * cannot carry. The arguments are a variant, so a test names the type it expects and std::get
 * throws if the route produced another. presentationFor then adapts the resolved route to the
 * window width.
 */
#include "app/router/route_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kestrova {
namespace {

TEST(RouteTable, DeclaresTheEighteenRoutesInOrder) {
    const auto& table = appRouteTable();
    // Stops the test on a wrong size, since front() and back() on an empty table would be
    // undefined.
    ASSERT_EQ(table.size(), 18u);
    EXPECT_EQ(table.front().name, "home");
    EXPECT_EQ(table.back().path, "/edit-thought/:id");
}

TEST(RouteTable, ResolvesEveryLocationToItsScreenAndPage) {
    // The route tells two kinds of failure apart: nullopt means that no pattern matched, while a
    // name together with routeNotFound means that a pattern matched but a parameter did not parse.
    struct Case {
        const char* location;
        std::optional<std::string> route;
        ScreenKind screen;
        PageKind page;
    };
    using S = ScreenKind;
    using P = PageKind;
    // Matching is case-sensitive and covers the whole path, so "/Settings" and
    // "/edit-thought/12/more" find nothing. A failed parameter also resets the page:
    // "/edit-thought/12" uses editorOpen but "/edit-thought/abc" uses defaultPage.
    const Case cases[] = {
        {"/", "home", S::home, P::quickFade},
        {"/settings", "settings", S::settingsPage, P::quickFade},
        {"/settings/", "settings", S::settingsPage, P::quickFade},
        {"/calendar", "calendar", S::calendar, P::quickFade},
        {"/todos", "todos", S::todoOverview, P::quickFade},
        {"/graph", "graph", S::constellation, P::quickFade},
        {"/insight/7/ingest", "insight-ingest", S::insightIngest, P::defaultPage},
        {"/insight/7/ingest/0x9", "insight-ingest-twin", S::twinEditor, P::defaultPage},
        {"/archive", "archive", S::archive, P::defaultPage},
        {"/cloud-auth?mode=signup", "cloud-auth", S::cloudAuth, P::defaultPage},
        {"/reset-password?code=x", "reset-password", S::resetPassword, P::defaultPage},
        {"/data-management", "data-management", S::dataManagement, P::defaultPage},
        {"/sensitive-settings", "sensitive-settings", S::sensitiveSettings, P::defaultPage},
        {"/editor-settings", "editor-settings", S::editorSettings, P::defaultPage},
        {"/advanced-views", "advanced-views", S::userPreferences, P::defaultPage},
        {"/file-browser", "file-browser", S::fileBrowser, P::defaultPage},
        {"/feedback", "feedback", S::feedback, P::defaultPage},
        {"/edit-thought/12", "edit-thought", S::thoughtEditor, P::editorOpen},
        // Matched routes whose parameters do not parse, and the profiler route of this build.
        {"/debug-performance", "debug-performance", S::routeNotFound, P::defaultPage},
        {"/edit-thought/abc", "edit-thought", S::routeNotFound, P::defaultPage},
        {"/insight/x/ingest", "insight-ingest", S::routeNotFound, P::defaultPage},
        {"/insight/1/ingest/1.5", "insight-ingest-twin", S::routeNotFound, P::defaultPage},
        // Nothing matches.
        {"/unknown?x=1", std::nullopt, S::routeNotFound, P::defaultPage},
        {"/changelog", std::nullopt, S::routeNotFound, P::defaultPage},
        {"/edit-thought/12/more", std::nullopt, S::routeNotFound, P::defaultPage},
        {"/edit-thought", std::nullopt, S::routeNotFound, P::defaultPage},
        {"/Settings", std::nullopt, S::routeNotFound, P::defaultPage},
        {"/%zz", std::nullopt, S::routeNotFound, P::defaultPage},
    };
    for (const Case& c : cases) {
        const ResolvedRoute r = resolveLocation(c.location);
        EXPECT_EQ(r.routeName, c.route) << c.location;
        EXPECT_EQ(r.screen, c.screen) << c.location;
        EXPECT_EQ(r.page, c.page) << c.location;
        // The location is kept exactly as given, so "/settings/" keeps its trailing slash although
        // it matched "/settings".
        EXPECT_EQ(r.location, c.location);
    }
}

TEST(RouteTable, ReadsPathParametersLeniently) {
    // The result needs a name because the next line takes a reference into its args, which would
    // dangle if it pointed into a temporary.
    const auto editor = resolveLocation("/edit-thought/12?activateKeyboard=1");
    const auto& e = std::get<ThoughtEditorArgs>(editor.args);
    EXPECT_EQ(e.thoughtId, 12);
    EXPECT_TRUE(e.activateKeyboard);
    EXPECT_FALSE(
        std::get<ThoughtEditorArgs>(resolveLocation("/edit-thought/0x2A").args).activateKeyboard);
    // Path parameters accept hexadecimal: 0x2A is 42.
    EXPECT_EQ(std::get<ThoughtEditorArgs>(resolveLocation("/edit-thought/0x2A").args).thoughtId,
              42);
    // An escaped space around the digits is white space once decoded.
    EXPECT_EQ(std::get<ThoughtEditorArgs>(resolveLocation("/edit-thought/%2012").args).thoughtId,
              12);
    EXPECT_EQ(std::get<ThoughtEditorArgs>(resolveLocation("/edit-thought/-3").args).thoughtId, -3);
    // The flag is compared with "1", so "true" leaves it off.
    EXPECT_FALSE(
        std::get<ThoughtEditorArgs>(resolveLocation("/edit-thought/1?activateKeyboard=true").args)
            .activateKeyboard);

    // Takes a copy, since the resolved route is a temporary that is gone after this statement.
    const auto twin = std::get<TwinEditorArgs>(resolveLocation("/insight/0x10/ingest/3").args);
    EXPECT_EQ(twin.insightId, 16);
    EXPECT_EQ(twin.sourceId, 3);
}

// The data hub opens on its notes export only when asked to.
TEST(RouteTable, DataManagementOpensTheExportOnRequest) {
    // Goes through namedLocation first, so the test also shows that a built link is read back with
    // the same meaning.
    EXPECT_TRUE(std::get<DataManagementArgs>(
                    resolveLocation(namedLocation("data-management", {}, {{"export", "1"}})).args)
                    .openExport);
    EXPECT_FALSE(std::get<DataManagementArgs>(resolveLocation("/data-management").args).openExport);
    EXPECT_FALSE(std::get<DataManagementArgs>(resolveLocation("/data-management?export=yes").args)
                     .openExport);
}

TEST(RouteTable, NotFoundNamesThePathWithoutItsQuery) {
    const auto r = resolveLocation("/unknown?x=1");
    const auto& args = std::get<RouteNotFoundArgs>(r.args);
    // The path is what the message shows to the user, while the full location with its query is
    // kept beside it.
    EXPECT_EQ(args.path, "/unknown");
    EXPECT_EQ(args.location, "/unknown?x=1");
    EXPECT_EQ(routeNotFoundMessage(args.path),
              "The link \"/unknown\" doesn't lead anywhere in Kestrova.");
    // A matched route with a bad parameter reports its path in the same way as an unknown one.
    EXPECT_EQ(std::get<RouteNotFoundArgs>(resolveLocation("/edit-thought/abc").args).path,
              "/edit-thought/abc");
}

TEST(RouteTable, HomeReadsItsExtraAndQuery) {
    const auto plain = std::get<HomeScreenArgs>(resolveLocation("/").args);
    EXPECT_FALSE(plain.thoughtId);
    // Without an extra, openInEditor defaults to true, while the query flags default to false.
    EXPECT_TRUE(plain.openInEditor);
    EXPECT_FALSE(plain.openToken);
    EXPECT_FALSE(plain.openAi);
    EXPECT_FALSE(plain.compose);

    // The two sources are merged: the extra supplies thought 5, folder 3 and openInEditor, and the
    // query supplies the token and the two flags.
    const auto full =
        std::get<HomeScreenArgs>(resolveLocation("/?openToken=abc&openAi=1&compose=1",
                                                 HomeThoughtNavigationTarget{5, 3, false})
                                     .args);
    EXPECT_EQ(full.thoughtId, 5);
    EXPECT_EQ(full.folderId, 3);
    EXPECT_FALSE(full.openInEditor);
    EXPECT_EQ(full.openToken, "abc");
    EXPECT_TRUE(full.openAi);
    EXPECT_TRUE(full.compose);

    // Only "1" switches a flag on; an extra of another type is ignored.
    const auto other =
        std::get<HomeScreenArgs>(resolveLocation("/?openAi=true&compose=0", std::string("x")).args);
    EXPECT_FALSE(other.openAi);
    EXPECT_FALSE(other.compose);
    EXPECT_FALSE(other.thoughtId);
}

TEST(RouteTable, GraphExpandsOnlyFromTheStarMapIcon) {
    const auto byPath = resolveLocation("/graph?focus=0x10");
    // Without a launch extra the graph fades like other quick pages, even when it has a thought to
    // focus.
    EXPECT_EQ(byPath.page, PageKind::quickFade);
    EXPECT_EQ(std::get<ConstellationArgs>(byPath.args).focusThoughtId, 16);
    EXPECT_FALSE(std::get<ConstellationArgs>(byPath.args).launch);

    // The extra alone selects the expanding page. The focus value does not parse and is left empty
    // without turning the route into not found.
    const auto launched = resolveLocation("/graph?focus=abc", StarMapLaunch{{10, 20, 32, 32}});
    EXPECT_EQ(launched.page, PageKind::starMapExpand);
    const auto& args = std::get<ConstellationArgs>(launched.args);
    EXPECT_FALSE(args.focusThoughtId);
    // Stops here if there is no launch, because the next line dereferences it.
    ASSERT_TRUE(args.launch);
    EXPECT_EQ(args.launch->iconRect.x, 10);
}

// Runs the body with TZ set to `zone`, restoring the zone afterwards.
template <typename Fn>
void inZone(const char* zone, Fn fn) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, because changing the variable can invalidate the pointer that getenv
    // returned. Afterwards old is only compared with null.
    const std::string saved = old != nullptr ? old : "";
    setenv("TZ", zone, 1);
    // Makes the C library read TZ again; setting the variable alone need not change local time
    // conversions.
    tzset();
    fn();
    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        // A variable that was unset must be removed again, because an empty TZ is not the same as
        // none.
        unsetenv("TZ");
    }
    tzset();
}

TEST(RouteTable, CalendarFocusesTheLocalDayOfTheInstant) {
    struct Case {
        const char* zone;
        int day;
    };
    // The instant is 23:30 UTC on 5 March. In New York, five hours behind, it is 18:30 on the same
    // day; in Tokyo, nine hours ahead, it is 08:30 on the 6th.
    for (const Case c : {Case{"America/New_York", 5}, Case{"Asia/Tokyo", 6}, Case{"UTC", 5}}) {
        inZone(c.zone, [&] {
            const auto r = resolveLocation("/calendar?focusDate=2024-03-05T23:30:00Z&thoughtId=7");
            const auto& args = std::get<CalendarScreenArgs>(r.args);
            // On failure this returns from the lambda only, so inZone still restores the time
            // zone.
            ASSERT_TRUE(args.focusDate) << c.zone;
            const DateTimeParts p = args.focusDate->parts();
            // The focus date is local midnight of that day; the time of the instant is dropped.
            EXPECT_FALSE(args.focusDate->utc);
            EXPECT_EQ(p.year, 2024);
            EXPECT_EQ(p.month, 3);
            EXPECT_EQ(p.day, c.day) << c.zone;
            EXPECT_EQ(p.hour, 0);
            EXPECT_EQ(p.minute, 0);
            EXPECT_EQ(args.thoughtId, 7);
        });
    }
    // A missing, empty or impossible date, such as month 13, leaves the focus empty, and so does a
    // thoughtId that is no number. The calendar itself still opens, as its argument type shows.
    for (const char* bad : {"/calendar", "/calendar?focusDate=", "/calendar?focusDate=tomorrow",
                            "/calendar?focusDate=2024-13-01&thoughtId=x"}) {
        const ResolvedRoute route = resolveLocation(bad);
        const auto& args = std::get<CalendarScreenArgs>(route.args);
        EXPECT_FALSE(args.focusDate) << bad;
        EXPECT_FALSE(args.thoughtId) << bad;
    }
}

TEST(RouteTable, SettingsBecomeAnOverlayOnWideWindows) {
    const auto settings = resolveLocation("/settings");
    // The limit is inclusive: 599 still gives the full page, while 600 already gives the overlay.
    const RoutePresentation narrow = presentationFor(settings, 599);
    EXPECT_EQ(narrow.screen, ScreenKind::settingsPage);
    EXPECT_EQ(narrow.page, PageKind::quickFade);
    const RoutePresentation wide = presentationFor(settings, 600);
    EXPECT_EQ(wide.screen, ScreenKind::desktopSettingsOverlay);
    EXPECT_EQ(wide.page, PageKind::desktopOverlay);
    // Other routes do not depend on the window.
    EXPECT_EQ(presentationFor(resolveLocation("/archive"), 2000).page, PageKind::defaultPage);
}

TEST(RouteTable, BuildsNamedLocations) {
    EXPECT_EQ(namedLocation("home"), "/");
    EXPECT_EQ(namedLocation("data-management"), "/data-management");
    EXPECT_EQ(namedLocation("edit-thought", {{"id", "42"}}, {{"activateKeyboard", "1"}}),
              "/edit-thought/42?activateKeyboard=1");
    // The slash inside the value is escaped so that it stays one path segment. Left as it is, it
    // would add a fifth segment, and the route would no longer match.
    EXPECT_EQ(namedLocation("insight-ingest-twin", {{"insightId", "1"}, {"sourceId", "a/b"}}),
              "/insight/1/ingest/a%2Fb");
    // The table has no route of this name, although route restoration accepts "/changelog" as a
    // location.
    EXPECT_THROW(namedLocation("changelog"), std::invalid_argument);
    // The pattern needs an id, and leaving it out throws instead of building a path with a gap.
    EXPECT_THROW(namedLocation("edit-thought"), std::invalid_argument);
}

}  // namespace
}  // namespace kestrova
