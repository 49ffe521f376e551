// The glass process button's cycle: stars at their phases, the glow's breath and the sheen.
#include "features/home_screen/logic/glass_button_cycle.h"

#include <gtest/gtest.h>

namespace kestrova::home {
namespace {

TEST(GlassButton, StarsGlowAndSheenAlongTheCycle) {
    EXPECT_NEAR(starIntensity(0.3, 0.3), 1.0, 0.005);
    EXPECT_NEAR(starIntensity(0.3, 0.8), 0.12, 0.005);
    EXPECT_NEAR(starIntensity(0.8, 0.8), 1.0, 0.005);
    EXPECT_NEAR(starIntensity(0.8, 0.3), 0.1386, 0.00005);
    EXPECT_NEAR(starIntensity(0.0, 0.3), 0.1208, 0.00005);
    EXPECT_NEAR(starIntensity(0.0, 0.8), 0.5947, 0.00005);
    EXPECT_DOUBLE_EQ(glassGlowGrowth(0.5), 4);
    EXPECT_DOUBLE_EQ(glassGlowGrowth(0), 2);
    EXPECT_LT(sheenProgress(0.42), 0);
    EXPECT_LT(sheenProgress(0.9), 0);
    EXPECT_DOUBLE_EQ(sheenProgress(0), 0);
    const double resting = sheenProgress(kGlassRestingValue);
    EXPECT_GT(resting, 0);  // frozen part way across under reduced motion
    EXPECT_LT(resting, 1);
}

}  // namespace
}  // namespace kestrova::home
