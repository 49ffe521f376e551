// Where the settings page's bat is at the edges of its visit.
#include "features/festive/settings_bat_frame.h"

#include <gtest/gtest.h>

namespace kestrova::festive {
namespace {

TEST(SettingsBatFrames, HangingThenFlyingOff) {
    // On a page 1000 wide the bat hangs at x 603 and keeps that x at take-off, so it does not jump
    // sideways when the flying frame takes over at 2 seconds.
    const BatFrame hanging = settingsBatFrame(0.5, 1000);
    EXPECT_FALSE(hanging.flying);
    EXPECT_DOUBLE_EQ(hanging.x, 603);
    EXPECT_DOUBLE_EQ(hanging.height, 46);
    EXPECT_TRUE(settingsBatFrame(1.0, 1000).eyesClosed);
    EXPECT_FALSE(settingsBatFrame(1.1, 1000).eyesClosed);
    const BatFrame takeOff = settingsBatFrame(2.0, 1000);
    EXPECT_TRUE(takeOff.flying);
    EXPECT_DOUBLE_EQ(takeOff.x, 603);
    EXPECT_DOUBLE_EQ(takeOff.y, 5);
    EXPECT_DOUBLE_EQ(takeOff.width, 34);
    EXPECT_DOUBLE_EQ(takeOff.height, 23.8);
    // The bat's centre ends 60 past the right edge at full transparency, so nothing is left to see
    // when the visit stops.
    const BatFrame gone = settingsBatFrame(kSettingsBatSeconds, 1000);
    EXPECT_DOUBLE_EQ(gone.x + gone.width / 2, 1060);
    EXPECT_DOUBLE_EQ(gone.y + gone.width / 2, -50);
    EXPECT_DOUBLE_EQ(gone.opacity, 0);
    EXPECT_EQ(settingsBatColor(true), 0xFF4A3D5Cu);
    EXPECT_EQ(settingsBatColor(false), 0xFF15111Cu);
}

}  // namespace
}  // namespace kestrova::festive
