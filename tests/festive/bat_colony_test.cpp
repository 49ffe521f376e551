// The colony's flight without drawing: when it is due, what one seed draws and where the bats are.
#include "features/festive/bat_colony.h"

#include <gtest/gtest.h>

#include "features/festive/bat_sightings.h"

namespace kestrova::festive {
namespace {

Festive halloweenOn(FestivePhase phase) {
    Festive f;
    f.eventId = std::string(kHalloween);
    f.phase = phase;
    return f;
}

// The second argument turns the flight off when true, even on the day itself. A disabled festive
// and a default one with no event are refused as well.
TEST(BatColony, OnlyOnHalloweenItselfWithMotion) {
    EXPECT_TRUE(isColonyDay(halloweenOn(FestivePhase::day), false));
    EXPECT_FALSE(isColonyDay(halloweenOn(FestivePhase::peak), false));  // 1..30 October
    EXPECT_FALSE(isColonyDay(halloweenOn(FestivePhase::day), true));
    Festive off = halloweenOn(FestivePhase::day);
    off.enabled = false;
    EXPECT_FALSE(isColonyDay(off, false));
    EXPECT_FALSE(isColonyDay(Festive{}, false));
}

TEST(BatColony, FliesOnceAYearAfterDusk) {
    struct Case {
        FestiveDateTime now;
        // Holds the year of the last flight, not a timestamp: 2025 does not hold back a flight in
        // 2026, but 2026 does.
        std::optional<std::int64_t> flown;
        int extra;
        std::optional<std::int64_t> delayMs;
    };
    // The wait is the time left until 18:00, if any, plus 15 s and the extra seconds. At 17:59:59
    // with 45 extra that is 1 s + 15 s + 45 s = 61,000 ms.
    const Case cases[] = {
        // Before dusk it waits for 18:00, then 15 + n s.
        {{2026, 10, 31, 17, 0}, std::nullopt, 0, 3'600'000 + 15'000},
        {{2026, 10, 31, 17, 59, 59}, std::nullopt, 45, 1'000 + 60'000},
        {{2026, 10, 31, 18, 0}, std::nullopt, 0, 15'000},
        // After dusk it goes 15 to 60 s from now.
        {{2026, 10, 31, 23, 0}, std::nullopt, 0, 15'000},
        {{2026, 10, 31, 23, 0}, std::nullopt, 45, 60'000},
        {{2026, 10, 31, 23, 0}, 2025, 10, 25'000},
        // Not again in the same year, even after a restart.
        {{2026, 10, 31, 23, 0}, 2026, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colonyDelayMs(c.now, c.flown, c.extra), c.delayMs)
            << c.now.hour << ":" << c.now.minute << " flown " << c.flown.value_or(0);
    }
}

TEST(BatColony, OneSeedDrawsTheSameFourteenBatsNearestLast) {
    const auto bats = colonyBats(1234);
    ASSERT_EQ(bats.size(), 14u);
    const auto again = colonyBats(1234);
    const auto other = colonyBats(1235);
    bool differs = false;
    for (std::size_t i = 0; i < bats.size(); ++i) {
        EXPECT_EQ(bats[i].depth, again[i].depth);
        EXPECT_EQ(bats[i].start, again[i].start);
        EXPECT_EQ(bats[i].flaps, again[i].flaps);
        // One differing depth among the fourteen is enough; two seeds may still agree on some
        // bats.
        differs = differs || bats[i].depth != other[i].depth;
        if (i > 0) {
            // Depth grows with nearness, so ascending order draws the nearer bats later, over the
            // farther ones.
            EXPECT_LE(bats[i - 1].depth, bats[i].depth);
        }
        const ColonyBat& b = bats[i];
        EXPECT_GE(b.start, 0);
        // The bound is about 0.421 of the flight, so even the last bat sets off before the halfway
        // point.
        EXPECT_LT(b.start, 13 / 35.0 + 0.05);
        EXPECT_LE(b.start + b.length, 0.99 + 1e-12);  // every bat is through before the end
        EXPECT_GE(b.line, 0.14);
        EXPECT_LT(b.line, 0.5);
        EXPECT_GE(b.bob, 6);
        EXPECT_LT(b.bob, 22);
        EXPECT_GE(b.flaps, 16);
        EXPECT_LT(b.flaps, 26);
    }
    EXPECT_TRUE(differs);
}

TEST(BatColony, BatsCrossTheWindowAndTheNearerOneIsSighted) {
    const auto bats = colonyBats(77);
    // At progress 0 and 1 no bat is in view, so the flight begins and ends on an empty window.
    EXPECT_TRUE(colonyFlightFrame(bats, 0, 1000, 600, true).empty());
    EXPECT_TRUE(colonyFlightFrame(bats, 1, 1000, 600, true).empty());
    const auto mid = colonyFlightFrame(bats, 0.4, 1000, 600, true);
    ASSERT_FALSE(mid.empty());
    for (const ColonyBatPlace& p : mid) {
        // The margin of 50 matches the width of a bat at depth 1: 40 * (0.55 + 0.7) = 50. At depth
        // 0 the width is 22 and the opacity 0.45.
        EXPECT_GT(p.cx, -50);
        EXPECT_LT(p.cx, 1050);
        EXPECT_NEAR(p.width, 40 * (0.55 + 0.7 * p.depth), 1e-9);
        EXPECT_NEAR(p.opacity, 0.45 + 0.55 * p.depth, 1e-9);
    }
    // The other direction mirrors each bat about the middle of the run.
    const auto mirrored = colonyFlightFrame(bats, 0.4, 1000, 600, false);
    ASSERT_EQ(mirrored.size(), mid.size());
    for (std::size_t i = 0; i < mid.size(); ++i) {
        // A bat centred at 300 in one direction is at 700 in the other, at the same height.
        // Comparing by index relies on both frames keeping the bats in the same order.
        EXPECT_NEAR(mid[i].cx + mirrored[i].cx, 1000, 1e-9);
        EXPECT_NEAR(mid[i].cy, mirrored[i].cy, 1e-9);
    }
    const auto sighted = colonySightedBat(mid);
    for (const ColonyBatPlace& p : mid) {
        if (p.depth > 0.5) {
            ASSERT_TRUE(sighted);
            EXPECT_EQ(sighted->cx, p.cx);  // the first drawn of the nearer bats
            break;
        }
    }
    // The limit is exclusive: a bat at exactly 0.5 does not count as near.
    EXPECT_FALSE(colonySightedBat({ColonyBatPlace{.depth = 0.5}}));
}

TEST(BatColony, SightingsTellEveryListenerEvenOneThatLeavesWhileTold) {
    BatSightings& sightings = BatSightings::instance();
    EXPECT_FALSE(sightings.position);  // no bat on screen
    int heard = 0;
    int once = 0;
    // The id is captured by reference because it is not known until addListener returns; by the
    // time the listener runs, the variable holds it.
    once = sightings.addListener([&] {
        ++heard;
        sightings.removeListener(once);
    });
    const int always = sightings.addListener([&] { ++heard; });
    sightings.notifyListeners();
    // Both listeners hear the first round, although one removes itself during it. The second round
    // adds just one more, making 3.
    EXPECT_EQ(heard, 2);
    sightings.notifyListeners();
    EXPECT_EQ(heard, 3);
    // The sightings object is shared by the process and this listener refers to a local counter,
    // so it has to be removed before the test returns.
    sightings.removeListener(always);
    sightings.notifyListeners();
    EXPECT_EQ(heard, 3);
}

}  // namespace
}  // namespace kestrova::festive
