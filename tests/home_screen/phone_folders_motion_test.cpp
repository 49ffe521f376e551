/*
 * Checks the arithmetic that moves a folders page by a share between 0 (closed) and 1 (open). A
 * drag changes the share, the release picks an end by speed or place, and an eased animation runs
 * from the current share to that end. The page's offset and the scrim's strength are both worked
 * out from the same share.
 */
#include "features/home_screen/logic/phone_folders_motion.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrova::home {
namespace {

// 150 of 600 adds 0.25 to the share. 0.9 + 300/600 would be 1.4 and is held at 1.
TEST(PhoneFoldersMotion, DragsByTheShareOfTheWidthWithinZeroToOne) {
    EXPECT_DOUBLE_EQ(phoneFoldersDragged(0, 150, 600), 0.25);
    EXPECT_DOUBLE_EQ(phoneFoldersDragged(0.5, -150, 600), 0.25);
    EXPECT_DOUBLE_EQ(phoneFoldersDragged(0.9, 300, 600), 1.0);
    EXPECT_DOUBLE_EQ(phoneFoldersDragged(0.1, -300, 600), 0.0);
    // No width (not laid out yet) or a broken delta leaves the page where it is.
    EXPECT_DOUBLE_EQ(phoneFoldersDragged(0.3, 50, 0), 0.3);
    EXPECT_DOUBLE_EQ(phoneFoldersDragged(0.3, std::numeric_limits<double>::quiet_NaN(), 600), 0.3);
}

TEST(PhoneFoldersMotion, SettlesBySpeedAboveFourHundredElseByDistance) {
    struct Case {
        double value, velocity;
        bool open;
    };
    // Both limits are exclusive: a speed of exactly 400 leaves the choice to distance, and a share
    // of exactly 0.4 closes. An infinite speed is ignored, so 0.2 closes by distance.
    for (const Case c : {Case{0.1, 401, true}, Case{0.9, -401, false}, Case{0.1, 400, false},
                         Case{0.41, 0, true}, Case{0.4, 0, false}, Case{0.9, -399, true},
                         Case{0.2, std::numeric_limits<double>::infinity(), false}}) {
        EXPECT_EQ(phoneFoldersSettlesOpen(c.value, c.velocity), c.open)
            << c.value << " at " << c.velocity;
    }
}

TEST(PhoneFoldersMotion, AnimatesEasedOutOver320Ms) {
    EXPECT_DOUBLE_EQ(phoneFoldersAnimated(0, 1, 0), 0);
    EXPECT_DOUBLE_EQ(phoneFoldersAnimated(0, 1, 160), 0.875);  // ease-out: 1 - 0.5^3
    EXPECT_DOUBLE_EQ(phoneFoldersAnimated(0.6, 0, 320), 0);
    EXPECT_DOUBLE_EQ(phoneFoldersAnimated(0.6, 0, 5000), 0);
    // 600 × (0.25 - 1) = -450: closed, the page lies one full width to the left.
    EXPECT_DOUBLE_EQ(phoneFoldersOffset(600, 0.25), -450);
    EXPECT_DOUBLE_EQ(phoneFoldersScrim(0.5), 0.09);
}

}  // namespace
}  // namespace kestrova::home
