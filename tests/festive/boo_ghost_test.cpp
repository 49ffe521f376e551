// When a paragraph calls the boo ghost, and where the ghost is as it rises.
#include "features/festive/boo_ghost.h"

#include <gtest/gtest.h>

namespace kestrova::festive {
namespace {

TEST(BooGhost, OncePerParagraphUntilItsTextChangesAndComesBack) {
    BooTrigger t;
    EXPECT_FALSE(t.feed(0, "bo", true));
    EXPECT_TRUE(t.feed(0, "  BoO ", true));
    EXPECT_FALSE(t.feed(0, "boo", true));   // the same paragraph, still "boo"
    EXPECT_FALSE(t.feed(0, "boo", false));  // caret moved inside it: nothing, and no reset
    EXPECT_FALSE(t.feed(0, "boo", true));
    EXPECT_FALSE(t.feed(0, "boot", true));
    EXPECT_TRUE(t.feed(0, "boo", true));  // changed and back
    EXPECT_TRUE(t.feed(3, "Boo", true));  // another paragraph
    EXPECT_FALSE(t.feed(4, "a boo", true));
    EXPECT_FALSE(t.feed(5, "bo\xC3\xB6", true));
}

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
