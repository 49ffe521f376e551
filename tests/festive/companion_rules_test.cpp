// The companions' rules: the key sequence, the fig, the bat's visits and the black cat crossing.
#include "features/festive/companion_rules.h"
#include "features/festive/figure_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova::festive {
namespace {

using K = SequenceKey;

// Feeds the companions' rules with keys, rolls, times and dates, and checks what they decide. Two
// of the rules depend on earlier calls: the key sequence remembers its progress from key to key,
// and the visit rule stores its roll in an optional that the caller owns and must reset for a new
// session. This helper plays a list into a new sequence and reports whether any key completed it,
// not just the last.
bool completes(const std::vector<K>& keys) {
    BatKeySequence seq;
    bool flew = false;
    for (K k : keys) {
        // feed() stands to the left of the ||, so it runs for each key even after a hit. The other
        // way round, the rest of the list would be skipped.
        flew = seq.feed(k) || flew;
    }
    return flew;
}

TEST(CompanionRules, KeySequence) {
    const std::vector<K> tail{K::down, K::down, K::left, K::right, K::left, K::right, K::b, K::a};
    std::vector<K> two{K::up, K::up};
    two.insert(two.end(), tail.begin(), tail.end());
    EXPECT_TRUE(completes(two));
    // The results fit a third up that starts the sequence over as its first key: down then finds
    // one up where two are due. A fourth up makes the pair whole again.
    std::vector<K> three{K::up, K::up, K::up};
    three.insert(three.end(), tail.begin(), tail.end());
    EXPECT_FALSE(completes(three));
    std::vector<K> four{K::up, K::up, K::up, K::up};
    four.insert(four.end(), tail.begin(), tail.end());
    EXPECT_TRUE(completes(four));
    std::vector<K> stray = two;
    // Index 5 lies behind up, up, down, down, left, so the foreign key breaks a sequence already
    // half done.
    stray.insert(stray.begin() + 5, K::other);
    EXPECT_FALSE(completes(stray));
}

TEST(CompanionRules, AFigLetGoAt47IsEatenAt48ItFalls) {
    EXPECT_TRUE(figIsEaten(47));
    EXPECT_FALSE(figIsEaten(48));
    EXPECT_EQ(treatShelfY(800, 10), 650);
}

TEST(CompanionRules, BatVisits) {
    Festive plain;  // enabled, no event, the bat a friend
    std::optional<bool> roll;
    // Even the lowest roll brings no visit, and the optional stays empty: the rule refuses before
    // it rolls, so the session's one roll is not used up.
    EXPECT_FALSE(batVisitAllowed(plain, false, roll, 0.0));
    EXPECT_FALSE(roll.has_value());
    Festive wild = plain;
    wild.batFriend = false;
    EXPECT_TRUE(batVisitAllowed(wild, false, roll, 0.1));   // 15 % of sessions
    EXPECT_TRUE(batVisitAllowed(wild, false, roll, 0.99));  // the session's roll is kept
    roll.reset();
    EXPECT_FALSE(batVisitAllowed(wild, false, roll, 0.2));
    Festive halloween = plain;
    halloween.eventId = "halloween";
    halloween.phase = FestivePhase::peak;
    roll.reset();
    EXPECT_TRUE(batVisitAllowed(halloween, false, roll, 0.44));
    roll.reset();
    EXPECT_FALSE(batVisitAllowed(halloween, false, roll, 0.45));
    Festive batDay = plain;
    batDay.eventId = "bat-day";
    batDay.phase = FestivePhase::peak;
    roll.reset();
    EXPECT_TRUE(batVisitAllowed(batDay, false, roll, 0.99));
    EXPECT_TRUE(batVisitAllowed(plain, true, roll, 0.99));  // the companion always comes
    // The companion flag, the kept roll and 0.0 all speak for a visit, but a disabled layer
    // overrules them.
    EXPECT_FALSE(batVisitAllowed(disabledFestive(), true, roll, 0.0));
}

TEST(CompanionRules, BlackCatCrossing) {
    // The figures agree with a walk of 90 px per second around a rest of 2.4 s. From -28 to 528
    // are 556 px, or 6.178 s, and the way out is as long: 6.178 + 2.4 + 6.178 = 14.756 s. At 3.4 s
    // past the centre the cat has therefore walked for one second again, 90 px.
    EXPECT_EQ(crossingTiming(1000).durationMs, 14756);
    const double c = crossingTiming(1000).secondsToCentre;
    EXPECT_DOUBLE_EQ(crossingFrame(0, 1000).feetX, -28);
    EXPECT_TRUE(crossingFrame(c - 0.01, 1000).walking);
    const CrossingFrame sitting = crossingFrame(c + 1.0, 1000);
    EXPECT_FALSE(sitting.walking);
    EXPECT_TRUE(sitting.blink);
    EXPECT_DOUBLE_EQ(sitting.feetX, 528);
    EXPECT_DOUBLE_EQ(sitting.gazeX, -0.3);
    EXPECT_FALSE(crossingFrame(c + 2.0, 1000).blink);
    EXPECT_DOUBLE_EQ(crossingFrame(c + 3.4, 1000).feetX, 528 + 90);
    const FestiveDateTime friday{2026, 2, 13};
    // Each refusal below changes a single input of this eligible case, so it shows that input to
    // be enough on its own.
    EXPECT_TRUE(crossingEligible(Festive{}, false, friday));
    EXPECT_FALSE(crossingEligible(Festive{}, true, friday));
    EXPECT_FALSE(crossingEligible(disabledFestive(), false, friday));
    EXPECT_FALSE(crossingEligible(Festive{}, false, {2026, 2, 12}));
}

TEST(CompanionRules, BatWingTipsAndEyes) {
    EXPECT_DOUBLE_EQ(flyingBatWings(1).tip, -0.34);
    EXPECT_DOUBLE_EQ(flyingBatWings(1).trailing, -0.06);
    EXPECT_DOUBLE_EQ(flyingBatWings(-1).tip, 0.1);
    EXPECT_DOUBLE_EQ(flyingBatWings(-1).trailing, 0.14);
    EXPECT_EQ(batEyeColor(std::nullopt), 0xFFFFC46BU);
    // Black is not used as it is but lifted to a grey: 0x59 is 89 of 255, about 35 % of the way to
    // white.
    EXPECT_EQ(batEyeColor(0xFF000000), 0xFF595959U);
}

}  // namespace
}  // namespace kestrova::festive
