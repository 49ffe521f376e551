// The set-up most application UI tests share: a private data folder, GTK, the main context bound
// to this thread and the router at home.
#pragma once

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app::testing {

enum class NeedsXTest : bool { no, yes };

// Why the test cannot run on this display, or nullptr once the app's ground is laid.
inline const char* startAtHome(NeedsXTest xtest) {
    privateDataHome();
    if (!design::gallery::initGtk()) {
        return "no display";
    }
    if (xtest == NeedsXTest::yes && !gtk_test::hasXTest()) {
        return "the display has no XTEST";
    }
    bindMainContext();
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    appRouter().go("/");
    return nullptr;
}

}  // namespace kestrova::app::testing
