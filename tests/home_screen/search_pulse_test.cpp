// The search icon's pulse: up to 1.12 for 320 ms, 180 ms eases, a restart from the current size.
#include "features/home_screen/logic/search_pulse.h"

#include <gtest/gtest.h>

namespace kestrova::home {
namespace {

TEST(SearchIconPulseTest, GrowsHoldsAndSettlesBack) {
    SearchIconPulse pulse;
    EXPECT_EQ(pulse.scale(0), 1.0);
    EXPECT_FALSE(pulse.animating(0));
    pulse.start(1000);
    const struct {
        double at;
        double scale;
        bool on;
    } cases[] = {
        {1000, 1.0, true},   {1180, 1.12, true}, {1319, 1.12, true},
        {1320, 1.12, false}, {1500, 1.0, false}, {2000, 1.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(pulse.scale(c.at), c.scale, 1e-9) << c.at;
        EXPECT_EQ(pulse.on(c.at), c.on) << c.at;
    }
    EXPECT_GT(pulse.scale(1090), 1.06);  // eased out: past half way at half the time
    EXPECT_TRUE(pulse.animating(1499));
    EXPECT_FALSE(pulse.animating(1500));
    // Restarted while settling: it grows again from where it was, and holds for another 320 ms.
    const double mid = pulse.scale(1400);
    pulse.start(1400);
    EXPECT_NEAR(pulse.scale(1400), mid, 1e-9);
    EXPECT_NEAR(pulse.scale(1600), 1.12, 1e-9);
    EXPECT_TRUE(pulse.on(1719));
}

}  // namespace
}  // namespace kestrova::home
