#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "constellation_graph/graph_fixture.h"
#include "features/constellation_graph/logic/breadcrumb_fit.h"
#include "features/constellation_graph/logic/focus_controller.h"
#include "features/constellation_graph/logic/focus_model.h"
#include "features/constellation_graph/logic/focus_scene.h"
#include "features/constellation_graph/logic/text_cache.h"

namespace kestrova::constellation {
namespace {

using testing::snapshotOf;

// Note 1 linked with notes 2..n+1; each of those gets `outer` notes of its own.
notes::GraphSnapshot star(int n, int outer = 0) {
    std::vector<std::pair<std::int64_t, std::int64_t>> links;
    std::int64_t next = n + 2;
    for (std::int64_t i = 2; i <= n + 1; ++i) {
        links.emplace_back(1, i);
        for (int k = 0; k < outer; ++k) {
            links.emplace_back(i, next++);
        }
    }
    return snapshotOf(testing::nodes(next - 1), links);
}

ConstellationFocus focusOn(const notes::GraphSnapshot& snap, std::int64_t id, Size area,
                           PlaceLookup place = {}) {
    return ConstellationFocus::build(ConstellationSignals(snap), area, {1000, 1000}, place, id,
                                     snap);
}

TEST(FocusModel, LonelyNoteIsTheCentreAlone) {
    const auto snap = snapshotOf(testing::nodes(2), {});
    const auto f = focusOn(snap, 1, {600, 600});
    EXPECT_EQ(f.members.size(), 1u);
    EXPECT_TRUE(f.links.empty());
    EXPECT_EQ(f.innerShown(), 0);
    EXPECT_DOUBLE_EQ(f.fitScale, 1);
    EXPECT_FALSE(overflowSentence(f));
}

TEST(FocusModel, TwentyFiveLinksShowTheHeaviestTwenty) {
    auto snap = star(25);
    // Notes 2..6 are heavier; equal masses keep the smaller ids.
    for (std::int64_t id = 22; id <= 26; ++id) {
        snap.nodes[snap.indexById[id]].wordCount = 600;
    }
    const auto f = focusOn(snap, 1, {800, 600});
    EXPECT_EQ(f.neighbourCount, 25);
    EXPECT_EQ(f.innerShown(), 20);
    EXPECT_EQ(f.innerHidden(), 5);
    EXPECT_TRUE(f.hasHidden());
    for (std::int64_t id = 22; id <= 26; ++id) {
        EXPECT_TRUE(f.member(id)) << id;
    }
    for (std::int64_t id = 2; id <= 16; ++id) {
        EXPECT_TRUE(f.member(id)) << id;
    }
    EXPECT_FALSE(f.member(17));
    EXPECT_EQ(*overflowSentence(f), "5 more links — more than this ring holds.");
    EXPECT_EQ(f.linkedMembers(1).size(), 20u);
    EXPECT_TRUE(f.linkedMembers(999).empty());
}

TEST(FocusModel, SmallAreaScaleAndRotationWithoutPlaces) {
    const auto snap = star(3);
    const auto f = focusOn(snap, 1, {140, 140});
    // s = 0.72 and F = 1: the inner ring is a circle of 132 * 0.72.
    for (const auto& m : f.members) {
        if (m.ring == 1) {
            EXPECT_NEAR(distance(m.position, f.centre), 132 * 0.72, 1e-9);
        }
    }
    // No present places: id order, the ring turned by -pi/2.
    EXPECT_EQ(f.members[1].id, 2);
    EXPECT_NEAR(f.members[1].angle, -std::numbers::pi / 2 + std::numbers::pi / 3, 1e-12);
    EXPECT_GE(f.fitScale, 0.2);
    EXPECT_LE(f.fitScale, 1.4);
}

TEST(FocusModel, SingleMemberKeepsItsDirection) {
    const auto snap = star(1);
    const auto f = focusOn(snap, 1, {600, 600}, [](std::int64_t id) -> std::optional<Point> {
        return id == 2 ? std::optional<Point>(Point{1000, 1300}) : std::nullopt;
    });
    EXPECT_NEAR(f.member(2)->angle, std::numbers::pi / 2, 1e-12);
}

TEST(FocusModel, OuterRingIsBoundedAndClaimedByTheHeavier) {
    const auto big = star(20, 5);
    const auto f = focusOn(big, 1, {900, 700});
    EXPECT_EQ(f.outerShown(), 40);
    EXPECT_EQ(f.furtherCount, 100);
    EXPECT_EQ(*overflowSentence(f), "60 further out — more than this ring holds.");

    // 4 is linked to both 2 and 3; 2 is heavier and claims it; 4 also gets a cross link to 3.
    auto snap = snapshotOf(testing::nodes(4), {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 2}});
    snap.nodes[1].wordCount = 1200;
    const auto g = focusOn(snap, 1, {600, 600});
    ASSERT_TRUE(g.member(4));
    EXPECT_EQ(g.member(4)->parentId, std::optional<std::int64_t>(2));
    int cross = 0;
    for (const auto& l : g.links) {
        cross += l.ring == 0;
        if (l.ring == 0) {
            EXPECT_EQ(l.fromId, 3);
            EXPECT_EQ(l.toId, 4);
        }
    }
    EXPECT_EQ(cross, 1);
    EXPECT_EQ(g.links.size(), 4u);
    EXPECT_TRUE(g.sameShape(focusOn(snap, 1, {900, 300})));
    EXPECT_FALSE(g.sameShape(focusOn(snap, 2, {600, 600})));
}

FocusSceneInput enterFrom(const ConstellationFocus& f) {
    FocusSceneInput in;
    in.focus = f;
    in.layoutPosition = [](std::int64_t id) { return std::optional<Point>(Point{id * 50.0, 0}); };
    in.size = {800, 600};
    in.cameraTo = MapCamera{1, 10, 10};
    return in;
}

TEST(FocusScene, TimingsOfEnteringFocus) {
    const auto big = star(20, 2);
    const auto full = ConstellationFocusScene(enterFrom(focusOn(big, 1, {900, 700})));
    EXPECT_NEAR(*full.linkStart({1, 2}), 0.45, 1e-12);
    EXPECT_NEAR(full.duration(), 2.0, 1e-9);
    const auto lonely = ConstellationFocusScene(enterFrom(focusOn(star(0), 1, {600, 600})));
    EXPECT_NEAR(*lonely.arrival(1), 0.45, 1e-12);
    EXPECT_NEAR(lonely.duration(), 1.0, 1e-12);
    auto reduced = enterFrom(focusOn(big, 1, {900, 700}));
    reduced.reduceMotion = true;
    const ConstellationFocusScene still(reduced);
    EXPECT_NEAR(still.duration(), 0.22, 1e-12);
    EXPECT_EQ(still.cameraAt(0), (MapCamera{1, 10, 10}));

    // Sky fades over 0.4 s; the inner ring leaves 0.05 s after the centre.
    const auto seven = ConstellationFocusScene(enterFrom(focusOn(star(7), 1, {600, 600})));
    EXPECT_DOUBLE_EQ(seven.skyLevelAt(0), 1);
    EXPECT_DOUBLE_EQ(seven.skyLevelAt(0.4), 0);
    EXPECT_NEAR(*seven.linkStart({1, 3}) - *seven.linkStart({1, 2}), 0.045, 1e-12);
    EXPECT_NEAR(*seven.arrival(2), 0.87, 1e-12);
    EXPECT_DOUBLE_EQ(seven.spriteAt(2, 0.05).value().position.x, 100);
    EXPECT_GT(seven.spriteAt(1, 0.05)->position.x, 50);
    EXPECT_EQ(seven.cameraAt(0.66), (MapCamera{1, 10, 10}));
}

TEST(FocusScene, ReturningAndSwitchingFade) {
    const auto snap = star(3);
    const ConstellationFocusScene enter(enterFrom(focusOn(snap, 1, {600, 600})));
    FocusSceneInput back;
    back.previousPhases = enter.linkPhasesAt(enter.duration());
    back.previousSprites = enter.spritesAt(enter.duration());
    back.skyFrom = enter.skyLevelAt(enter.duration());
    back.fromSky = false;
    back.layoutPosition = enterFrom(focusOn(snap, 1, {600, 600})).layoutPosition;
    back.size = {800, 600};
    const ConstellationFocusScene home(back);
    EXPECT_DOUBLE_EQ(home.skyLevelAt(0.18), 0);
    EXPECT_DOUBLE_EQ(home.skyLevelAt(0.63), 1);
    EXPECT_NEAR(home.spriteAt(1, 0.4764)->scale, 0, 1e-12);
    EXPECT_EQ(home.spriteAt(3, 0.05 + 0.62)->position, (Point{150, 0}));
    EXPECT_TRUE(home.linkPhasesAt(0.22).empty());
    EXPECT_FALSE(home.linkPhasesAt(0.1).empty());
}

TEST(FocusController, TrailRules) {
    ConstellationFocusController c;
    int notified = 0;
    c.addListener([&] { ++notified; });
    c.push(1);
    c.push(2);
    c.push(3);
    c.push(2);
    EXPECT_EQ(c.ids(), (std::vector<std::int64_t>{1, 2}));
    const int before = notified;
    c.push(2);
    EXPECT_EQ(notified, before);
    for (std::int64_t id = 10; id < 50; ++id) {
        c.push(id);
    }
    EXPECT_EQ(c.length(), 32u);
    EXPECT_EQ(c.ids().front(), 18);
    EXPECT_FALSE(c.backTo(0));
    EXPECT_FALSE(c.backTo(32));
    EXPECT_TRUE(c.backTo(1));
    EXPECT_EQ(c.ids(), (std::vector<std::int64_t>{18}));
    EXPECT_TRUE(c.back());
    EXPECT_FALSE(c.hasTrail());

    c.start(7);
    EXPECT_FALSE(c.back());
    c.push(8);
    c.push(9);
    c.push(7);
    c.prune([](std::int64_t id) { return id == 7; });
    EXPECT_EQ(c.ids(), (std::vector<std::int64_t>{7}));
    const int quiet = notified;
    c.prune([](std::int64_t) { return true; });
    EXPECT_EQ(notified, quiet);
    c.prune([](std::int64_t) { return false; });
    EXPECT_FALSE(c.root());
    c.start(5);
    EXPECT_TRUE(c.clear());
    EXPECT_FALSE(c.clear());
    EXPECT_FALSE(c.root());
}

TEST(Breadcrumb, FittingTable) {
    BreadcrumbInput in{2000, 20, 10, 80, {100, 100, 100}};
    auto all = fitBreadcrumb(in);
    EXPECT_EQ(all.shown.size(), 3u);
    EXPECT_TRUE(all.hidden.empty());
    EXPECT_EQ(all.shown[0].maxWidth, 240);
    EXPECT_DOUBLE_EQ(all.rowWidth, 42 + 3 * 138 + 118);

    in.stepWidths = {200, 200};
    in.available = 42 + 2 * (150 + 38) + 102;
    auto capped = fitBreadcrumb(in);
    EXPECT_EQ(capped.shown.size(), 2u);
    EXPECT_EQ(capped.shown[0].maxWidth, 150);

    in.stepWidths = {100, 100, 100, 100};
    in.available = 42 + 48 + 102 + 2 * 138 + 10;
    auto folded = fitBreadcrumb(in);
    EXPECT_EQ(folded.hidden, (std::vector<int>{1, 2}));
    ASSERT_EQ(folded.shown.size(), 2u);
    EXPECT_EQ(folded.shown[0].step, 3);

    in.available = 42 + 48 + 102 + 38 + 63;
    auto none = fitBreadcrumb(in);
    EXPECT_TRUE(none.shown.empty());
    EXPECT_EQ(none.hidden.size(), 4u);
    in.available = 42 + 48 + 102 + 38 + 64;
    auto cut = fitBreadcrumb(in);
    ASSERT_EQ(cut.shown.size(), 1u);
    EXPECT_DOUBLE_EQ(cut.shown[0].maxWidth, 64);
}

TEST(TextCache, EvictsTheLeastRecentlyUsed) {
    ConstellationTextCache<std::shared_ptr<int>> cache(96);
    auto dropped = std::make_shared<int>(0);
    std::weak_ptr<int> first = dropped;
    cache.get("k0", [&] { return dropped; });
    dropped.reset();
    for (int i = 1; i < 96; ++i) {
        cache.get("k" + std::to_string(i), [i] { return std::make_shared<int>(i); });
    }
    cache.get("k1", [] { return std::make_shared<int>(-1); });
    cache.get("k96", [] { return std::make_shared<int>(96); });
    EXPECT_EQ(cache.size(), 96u);
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(cache.contains("k1"));
    cache.get("k97", [] { return std::make_shared<int>(97); });
    EXPECT_FALSE(cache.contains("k2"));
    EXPECT_TRUE(cache.contains("k1"));
}

}  // namespace
}  // namespace kestrova::constellation
