// The Halloween sky's rules: the pumpkin's shape, where ghosts float, when the pumpkin shows,
// the anchors of a small map, and which ghost a tap finds.
#include "features/festive/halloween_sky.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova::festive {
namespace {

TEST(HalloweenSky, PumpkinAndGhostPlaces) {
    EXPECT_EQ(pumpkinPoints().size(), 41U);
    EXPECT_EQ(pumpkinLines().back(), (std::pair<int, int>{39, 40}));
    EXPECT_NEAR(pumpkinPoints()[0].x, 1.18 * 1.07, 1e-9);
    const SkyPoint centre{0, 0};
    // Without a star to float by, a ghost's distance from the centre has to stay between 0.35 and
    // 0.8 of the last argument, so 350 to 800 for 1000; the 1e-6 absorbs rounding. Neighbouring
    // ids are compared too, because two ghosts with consecutive ids must not lie in the same
    // direction from the centre.
    for (std::int64_t id = 1; id < 40; ++id) {
        const SkyPoint p = ghostPosition(id, std::nullopt, centre, 1000);
        const double d = std::hypot(p.x, p.y);
        EXPECT_GE(d, 350 - 1e-6);
        EXPECT_LE(d, 800 + 1e-6);
        const SkyPoint q = ghostPosition(id + 1, std::nullopt, centre, 1000);
        EXPECT_GT(std::abs(std::atan2(p.y, p.x) - std::atan2(q.y, q.x)), 0.01);
    }
    // With a star given, the star takes the centre's place and 1000 no longer sets the distance:
    // this ghost has to stay 90 to 210 from (100, 100).
    const SkyPoint nearStar = ghostPosition(5, SkyPoint{100, 100}, centre, 1000);
    const double d = std::hypot(nearStar.x - 100, nearStar.y - 100);
    EXPECT_GE(d, 90);
    EXPECT_LE(d, 210);
}

TEST(HalloweenSky, PumpkinEnvelope) {
    EXPECT_EQ(pumpkinEnvelope(0), 0);
    EXPECT_EQ(pumpkinEnvelope(1), 0);
    // The argument is the share of the show that has passed: full strength at a third of it, half
    // strength at 0.8 / 6 on the way up.
    EXPECT_DOUBLE_EQ(pumpkinEnvelope(2.0 / 6), 1);
    EXPECT_NEAR(pumpkinEnvelope(0.8 / 6), 0.5, 1e-9);
}

TEST(HalloweenSky, WhenThePumpkinShows) {
    PumpkinShowRecord record;
    const FestiveDateTime early{2026, 10, 20, 17, 59};
    EXPECT_FALSE(decidePumpkin(record, early, true, false).launchNow);
    FestiveDateTime six{2026, 10, 20, 18, 0};
    const PumpkinDecision d = decidePumpkin(record, six, true, false);
    EXPECT_TRUE(d.launchNow);
    // 18:00 leaves six hours to midnight, so the wait is 6 * 3600 * 1000 = 21,600,000 ms.
    EXPECT_EQ(d.armForTomorrowMs, 6 * 3600 * 1000);
    // Deciding does not record the show; the record is filled in here, and the show at 18:00 then
    // holds back a second one at 22:00.
    record.lastShow = six;
    EXPECT_FALSE(decidePumpkin(record, {2026, 10, 20, 22, 0}, true, false).launchNow);
    // Across midnight into 1 November: no timer.
    EXPECT_FALSE(decidePumpkin(record, {2026, 10, 31, 23, 0}, true, false).armForTomorrowMs);
    EXPECT_FALSE(decidePumpkin({}, six, true, true).launchNow);  // reduced motion
    EXPECT_FALSE(decidePumpkin({}, six, false, false).launchNow);
}

TEST(HalloweenSky, AnchorsOfASmallMapRepeatWithinTheYear) {
    // By distance from the centre, node 2 (about 1.41) comes before node 3 (5) and node 1 (10), so
    // the anchors do not follow id order. Three nodes cannot fill 41 anchors; a[5] lies past them,
    // and that is where the year makes a difference.
    const std::map<std::int64_t, SkyPoint> nodes{{1, {10, 0}}, {2, {1, 1}}, {3, {-5, 0}}};
    const auto a = pumpkinAnchors(nodes, {0, 0}, 2026);
    ASSERT_EQ(a.size(), 41U);
    EXPECT_EQ(a[0], (SkyPoint{1, 1}));
    EXPECT_EQ(a[1], (SkyPoint{-5, 0}));
    EXPECT_EQ(a, pumpkinAnchors(nodes, {0, 0}, 2026));
    EXPECT_NE(a[5], pumpkinAnchors(nodes, {0, 0}, 2027)[5]);
}

TEST(HalloweenSky, TapsAndToast) {
    // The result is the ghost's index, 0, not its note id, 7. Reach is measured on the screen: 25
    // away at zoom 1 is a hit, 27 is a miss.
    const std::vector<PlacedGhost> ghosts{{{7, std::nullopt, "Old plan"}, {100, 100}}};
    EXPECT_EQ(ghostAtTap(ghosts, {125, 100}, 1), 0U);
    EXPECT_FALSE(ghostAtTap(ghosts, {127, 100}, 1).has_value());
    EXPECT_FALSE(ghostAtTap(ghosts, {100, 113}, 2).has_value());  // 26 screen points at zoom 2
    EXPECT_EQ(ghostToastText("Old plan"), "The ghost of \u201cOld plan\u201d \u00b7 archived");
    EXPECT_EQ(ghostToastText(""), "The ghost of an untitled note \u00b7 archived");
}

TEST(HalloweenSky, AFailedRestoreShowsAnError) {
    const std::vector<PlacedGhost> ghosts{{{7, std::nullopt, ""}, {0, 0}}};
    std::string toast, error;
    std::function<void()> action;
    bool restoreWorks = false;
    std::vector<std::int64_t> restored;
    GhostTapPorts ports;
    ports.showToast = [&](std::string text, std::string label, std::function<void()> onAction) {
        toast = text + " / " + label;
        // The action runs after handleGhostTap has returned, so whatever it captures must still be
        // valid then.
        action = std::move(onAction);
    };
    ports.restore = [&](std::int64_t id, std::function<void(bool)> done) {
        restored.push_back(id);
        done(restoreWorks);
    };
    ports.showError = [&](std::string text) { error = std::move(text); };
    EXPECT_FALSE(handleGhostTap(ghosts, {30, 0}, 1, ports));
    ASSERT_TRUE(handleGhostTap(ghosts, {10, 0}, 1, ports));
    EXPECT_EQ(toast, "The ghost of an untitled note \u00b7 archived / Restore");
    EXPECT_TRUE(restored.empty());  // nothing until "Restore" is pressed
    action();
    EXPECT_EQ(restored, std::vector<std::int64_t>{7});
    EXPECT_EQ(error, kGhostRestoreFailed);
    // Cleared so that the text left by the failed try cannot be taken for a new error when the
    // same action runs again.
    error.clear();
    restoreWorks = true;
    action();
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace kestrova::festive
