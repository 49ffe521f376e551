/*
 * Drives an AppRouter without any window, checking the page stack after each navigation along with
 * what callers and listeners hear of it. Results travel back as std::any, either to the callback
 * given with a push or through the task from pushAndWait, and a page removed without a result
 * hands over an empty one. Only the last test needs the main loop; the others see their effects as
 * soon as the call returns.
 */
#include "app/router/app_router.h"

#include <gtest/gtest.h>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"

namespace kestrova {
namespace {

// Bottom page first, so the last element is the current location.
std::vector<std::string> locations(const AppRouter& router) {
    std::vector<std::string> out;
    for (const RouteEntry& e : router.stack()) {
        out.push_back(e.route.location);
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(AppRouter, PushPopAndGoShapeTheStack) {
    AppRouter router("/calendar");
    EXPECT_EQ(router.currentLocation(), "/calendar");
    EXPECT_FALSE(router.canPop());
    EXPECT_FALSE(router.pop());  // the last page stays

    std::vector<std::string> popped;
    // any_cast needs the exact type stored, which is why the pop below passes a std::string and
    // not a literal; a const char* would throw here.
    router.push("/edit-thought/4", {}, [&](std::any result) {
        popped.push_back(result.has_value() ? std::any_cast<std::string>(result) : "<none>");
    });
    router.pushNamed("settings");
    EXPECT_EQ(locations(router), (Strings{"/calendar", "/edit-thought/4", "/settings"}));
    EXPECT_TRUE(router.stack()[1].pushed);
    EXPECT_FALSE(router.stack()[0].pushed);

    // Closes /settings, which has no callback. That popped holds just "saved" afterwards shows
    // this pop didn't reach the callback of the page beneath.
    EXPECT_TRUE(router.pop());
    EXPECT_TRUE(router.pop(std::string("saved")));
    EXPECT_EQ(popped, (Strings{"saved"}));
    EXPECT_EQ(router.currentLocation(), "/calendar");

    // go replaces everything; pages it removes learn that they closed without a result.
    router.push("/archive", {}, [&](std::any result) {
        popped.push_back(result.has_value() ? "value" : "<none>");
    });
    // An unknown path still becomes a page and keeps its location; only its screen turns into
    // routeNotFound.
    router.go("/unknown");
    EXPECT_EQ(locations(router), (Strings{"/unknown"}));
    EXPECT_EQ(router.top().route.screen, ScreenKind::routeNotFound);
    EXPECT_EQ(popped, (Strings{"saved", "<none>"}));

    router.goNamed("edit-thought", {{"id", "9"}});
    EXPECT_EQ(router.currentLocation(), "/edit-thought/9");
}

TEST(AppRouter, PageKeysAreUniqueAndExtrasTravelWithThePage) {
    AppRouter router("/");
    const auto first = router.top().pageKey;
    router.push("/graph", StarMapLaunch{{1, 2, 3, 4}});
    EXPECT_NE(router.top().pageKey, first);
    EXPECT_EQ(router.top().route.page, PageKind::starMapExpand);
    // The pointer form of any_cast gives null on a type mismatch where the value form would throw.
    EXPECT_TRUE(std::any_cast<StarMapLaunch>(&router.top().extra));
}

TEST(AppRouter, ListenersHearEveryChangeUntilTheyLetGo) {
    AppRouter router("/");
    std::vector<NavigationKind> heard;
    RouterListener listener =
        router.addListener([&](const NavigationChange& c) { heard.push_back(c.kind); });
    router.push("/settings");
    router.pop();
    router.go("/todos");
    EXPECT_EQ(heard, (std::vector<NavigationKind>{NavigationKind::push, NavigationKind::pop,
                                                  NavigationKind::replaceAll}));
    listener.reset();
    // The count stays at three because the handle was reset before this push.
    router.push("/archive");
    EXPECT_EQ(heard.size(), 3u);

    // A handle may outlive its router.
    RouterListener late;
    {
        AppRouter shortLived("/");
        late = shortLived.addListener([](const NavigationChange&) {});
    }
    // The router was destroyed at the end of the block, so letting go here must not touch it.
    late.reset();
}

TEST(AppRouter, PushAndWaitCompletesWhenThePageCloses) {
    AppRouter router("/");
    auto waiting = router.pushAndWait("/data-management");
    // The pop has to be arranged before runUntilComplete, which returns only once the page has
    // closed.
    runOnMain([&] {
        EXPECT_EQ(router.currentLocation(), "/data-management");
        router.pop(std::string("exported"));
    });
    const std::any result = runUntilComplete(std::move(waiting));
    EXPECT_EQ(std::any_cast<std::string>(result), "exported");
    EXPECT_EQ(router.currentLocation(), "/");
}

}  // namespace
}  // namespace kestrova
