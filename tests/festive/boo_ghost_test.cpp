// Where the boo ghost is as it rises.
#include "features/festive/boo_ghost.h"

#include <gtest/gtest.h>

namespace kestrova::festive {
namespace {

TEST(BooGhost, RisesFadingInThenOut) {
    const BooGhostFrame start = booGhostFrame(0, 100, 200);
    EXPECT_DOUBLE_EQ(start.x, 104);
    EXPECT_DOUBLE_EQ(start.y, 170);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_DOUBLE_EQ(booGhostFrame(0.15, 100, 200).opacity, 1);
    const BooGhostFrame end = booGhostFrame(1, 100, 200);
    EXPECT_DOUBLE_EQ(end.y, 200 - 30 - 38);
    EXPECT_NEAR(end.x, 104 + 6 * std::sin(8.0), 1e-12);  // the shake is over after a quarter
    EXPECT_DOUBLE_EQ(end.opacity, 0);
}

}  // namespace
}  // namespace kestrova::festive
