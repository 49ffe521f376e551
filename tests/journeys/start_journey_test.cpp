// The first thing every user does: start the app on a fresh profile and see the home screen.
#include <gtest/gtest.h>

#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

TEST(StartJourney, AFreshProfileOpensOnTheHomeListWithItsDatabaseCreated) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    EXPECT_NE(app.findNamed("HomeScreen"), nullptr);
    EXPECT_NE(app.findNamed("desktop-sidebar"), nullptr) << app.describeShown();
    // The database is the profile's, with the app's schema in it.
    EXPECT_TRUE(app.waitFor([&] { return std::filesystem::exists(app.databaseFile()); }));
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM sqlite_master WHERE name = 'thoughts'"), "1");
}

}  // namespace
}  // namespace kestrova::journeys
