// The visiting cat's life on a manual clock, with a fake window around it: when it comes, where
// it rests, how it keeps clear of controls, and what it does with the pointer, strokes, treats,
// calls and bats.
#include "features/festive/widgets/cat_host_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "core/async/manual_timer_source.h"

namespace kestrova::festive {

// Lets the tests reach members of CatHostState that are not public. It stands outside the unnamed
// namespace so that CatHostState can name it as a friend.
struct CatHostStateTestAccess {
    static double landingX(CatHostState& s, double x) { return s.treatLandingX(x); }
    static CatActivity pick(CatHostState& s) { return s.pickActivity(); }
    static void curlUp(CatHostState& s) { s.curlUp(); }
};

namespace {

using std::chrono::milliseconds;

// A whole fake window for one cat. The callbacks capture this and read the fields at the moment
// they are called, so a test changes the surroundings by assigning a field, and a Rig must not be
// moved once built. state is declared last and so destroyed first, while the fields its callbacks
// read still exist.
struct Rig {
    explicit Rig(std::uint64_t seed = 1, bool companion = true) {
        festive.catCompanion = companion;
        CatHostEnv env;
        env.width = [this] { return width; };
        env.height = [this] { return height; };
        env.napSpot = [this] { return nap; };
        env.scratchSpot = [this] { return scratch; };
        env.scanObstacles = [this] { return obstacles; };
        env.festive = [this] { return festive; };
        env.festiveHour = [this] { return hour; };
        env.reducedMotion = [this] { return reduced; };
        // Returns the new count and stops at 3, the number at which the cat becomes a friend for
        // good.
        env.addHeart = [this] { return hearts = std::min(3, hearts + 1); };
        env.catHearts = [this] { return hearts; };
        env.batInView = [this] { return bat; };
        env.timers = timers;
        env.seed = seed;
        state = std::make_unique<CatHostState>(std::move(env));
    }
    // Moves the timers in steps of at most 16 ms and calls frame() after each, so per-frame work
    // runs as well as timers; 750 ms is 46 full steps and one of 14 ms. Tests that call
    // timers->advance directly run the timers without any frame.
    void advance(std::int64_t ms) {
        // In frames, as the layer's clock would show them.
        for (std::int64_t done = 0; done < ms;) {
            const std::int64_t step = std::min<std::int64_t>(16, ms - done);
            timers->advance(milliseconds(step));
            state->frame();
            done += step;
        }
    }
    // Starts the layer and waits out the 3 s before the arrival and the ride in.
    void arrive() {
        // A failed ASSERT in here leaves arrive() but not the test that called it.
        state->start();
        advance(3000 + 3200);
        ASSERT_TRUE(state->present());
        ASSERT_TRUE(state->isSettled());
    }
    // Where the feet stand on the floor: 2 px above the bottom, 698 for a height of 700.
    double floorY() const { return height - 2; }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    double width = 1000, height = 700;
    std::optional<CatBox> nap, scratch;
    std::vector<CatBox> obstacles;
    Festive festive;
    int hour = 12;
    bool reduced = false;
    int hearts = 0;
    std::optional<CatPoint> bat;
    std::unique_ptr<CatHostState> state;
};

TEST(CatHostState, WhenTheCatVisits) {
    struct Case {
        const char* name;
        bool enabled, companion, friendForGood, catDay, reduced;
        bool visits;
    };
    const Case cases[] = {
        {"the companion", true, true, true, false, false, true},
        {"the layer switched off", false, true, true, false, false, false},
        {"reduced motion", true, true, true, false, true, false},
        {"a friend for good without the companion", true, false, true, false, false, false},
        {"Cat Day, even for a friend for good", true, false, true, true, false, true},
    };
    // 2.9 s is just short of the 3 s wait and 3.1 s just past it, so the first check catches a cat
    // that comes early and the second tells whether it comes at all.
    for (const Case& c : cases) {
        Rig rig(3, c.companion);
        rig.festive.enabled = c.enabled;
        rig.festive.catFriend = c.friendForGood;
        rig.reduced = c.reduced;
        if (c.catDay) {
            rig.festive.eventId = "cat-day";
            rig.festive.phase = FestivePhase::day;
        }
        rig.state->start();
        rig.advance(2900);
        EXPECT_FALSE(rig.state->present()) << c.name << ": not before 3 s";
        rig.advance(200);
        EXPECT_EQ(rig.state->present(), c.visits) << c.name;
    }
}

// The first seed from 1 on whose layer life draws a wild visit.
std::uint64_t wildSeed() {
    // Tries seeds 1 to 199 and gives 0 if none draws a visit. The draws depend on the seed, so a
    // new Rig built the same way with the returned seed gets the same visit.
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        Rig rig(seed, false);
        // A friend for good does not come without the companion, so the friendship has to be
        // cleared before a wild visit can be drawn at all.
        rig.festive.catFriend = false;
        rig.state->start();
        rig.timers->advance(milliseconds(3000));
        if (rig.state->present()) {
            return seed;
        }
    }
    return 0;
}

TEST(CatHostState, AWildCatVisitsAboutOneLayerLifeInFour) {
    int visits = 0;
    constexpr int kLives = 400;
    for (int seed = 1; seed <= kLives; ++seed) {
        Rig rig(static_cast<std::uint64_t>(seed), false);
        rig.festive.catFriend = false;
        rig.state->start();
        rig.timers->advance(milliseconds(3000));
        visits += rig.state->present();
        // With neither companion nor friendship, a cat that is present can only be a wild one, and
        // wild() must not be true without a cat.
        EXPECT_EQ(rig.state->wild(), rig.state->present());
    }
    // One in four of 400 lives is 100; the limits allow 73 to 127. The seeds are fixed, so the
    // count is the same on every run and a failure is not bad luck.
    EXPECT_GT(visits, kLives * 0.18);
    EXPECT_LT(visits, kLives * 0.32);
}

TEST(CatHostState, AWildVisitorStaysForItsTreatThenLeavesForTheLayerLife) {
    Rig rig(wildSeed(), false);
    rig.festive.catFriend = false;
    rig.arrive();
    rig.advance(2000);
    ASSERT_TRUE(rig.state->treat());  // a wild visitor gets its treat after 2 s
    rig.advance(60'000);
    EXPECT_TRUE(rig.state->present()) << "a treat out keeps it; it asks again every 10 s";
    ASSERT_TRUE(rig.state->treatDragStart(rig.state->treat()->position));
    // Let go right at the head, the treat is within reach and gets eaten, which starts the 25 s.
    rig.state->treatDragTo(rig.state->headPoint());
    rig.state->treatLetGo();
    rig.advance(24'000);
    EXPECT_TRUE(rig.state->present()) << "it stays 25 s from eating";
    // Together with the 24 s before, this is 28.4 s after eating: past the 25 s, with time left
    // for the cat to get out of the window.
    rig.advance(1000 + 3400);
    EXPECT_FALSE(rig.state->present());
    // A festive change is a moment when the cat could be considered again; the wild visit already
    // used must still count.
    rig.state->festiveChanged(rig.festive, rig.festive);
    rig.timers->advance(milliseconds(10'000));
    EXPECT_FALSE(rig.state->present()) << "one wild visit a layer life";
}

TEST(CatHostState, TheRideInLandsOnTheHomeRest) {
    {
        Rig rig;
        rig.arrive();
        const CatPoint p = rig.state->pos();
        // Without a nap spot the cat rests on the floor, 40 px in from either side of the 1000 px
        // width; the side depends on the draw, so both are accepted.
        EXPECT_TRUE(p.x == 40 || p.x == 960) << p.x;
        EXPECT_EQ(p.y, rig.floorY());
        EXPECT_EQ(rig.state->rideKind(), CatRide::cloud);
    }
    {
        Rig rig;
        rig.nap = CatBox{300, 400, 400, 120};
        rig.festive.eventId = std::string(kHalloween);
        rig.festive.phase = FestivePhase::peak;
        rig.arrive();
        EXPECT_TRUE(std::holds_alternative<CatOnNap>(rig.state->rest()));
        // A nap spot is preferred to the floor. The feet go 72 % along its width, 300 + 288 = 588,
        // and 1 px below its top edge at 400.
        EXPECT_DOUBLE_EQ(rig.state->pos().x, 300 + 0.72 * 400);
        EXPECT_DOUBLE_EQ(rig.state->pos().y, 401);
        EXPECT_EQ(rig.state->rideKind(), CatRide::broom);  // the Halloween season
    }
}

TEST(CatHostState, AButtonUnderTheRestingCatSendsItToTheNearestFreePoint) {
    Rig rig;
    rig.arrive();
    const double x0 = rig.state->pos().x;
    // 80 × 36, reaching from 10 left of the cat's feet: the body (25 each side) must clear it,
    // and the search steps 6 px at a time.
    rig.obstacles = {CatBox{x0 - 10, rig.floorY() - 40, 80, 36}};
    // From x0 = 40 the button covers 30 to 110, so the body needs x of at least 135, and 16 steps
    // of 6 give 136. From x0 = 960 it begins at 950, so x may be at most 925, and 6 steps give
    // 924.
    const double expected = x0 < 500 ? 136 : 924;
    // The cat does not notice a new control at once: the check for room comes within a second, and
    // then it walks rather than jumps.
    rig.advance(1000);
    EXPECT_EQ(rig.state->pose(), CatPose::walk);
    rig.advance(2000);
    EXPECT_DOUBLE_EQ(rig.state->pos().x, expected);
    // Touching edges do not count: a control whose left edge meets the body's right one.
    rig.obstacles.push_back(CatBox{expected + 25, rig.floorY() - 40, 80, 36});
    rig.advance(1000);
    EXPECT_DOUBLE_EQ(rig.state->pos().x, expected);
}

TEST(CatHostState, WithNoRoomTheCatWaitsOffScreenAndRidesBackOnceThereIs) {
    Rig rig;
    rig.arrive();
    rig.obstacles = {CatBox{0, rig.floorY() - 60, 1000, 50}};  // a wide field along the floor
    // One second for the check to find no free point, then 7 s to leave the window. It waits 40 px
    // beyond an edge, with the visit not ended.
    rig.advance(1000 + 7000);
    EXPECT_TRUE(rig.state->waitingAway());
    EXPECT_TRUE(std::holds_alternative<CatAway>(rig.state->rest()));
    const double x = rig.state->pos().x;
    EXPECT_TRUE(x == -40 || x == 1040) << x;
    EXPECT_FALSE(rig.state->isSettled());
    rig.obstacles.clear();
    // The room check goes on while the cat is away, which is how it learns that the field has
    // gone.
    rig.advance(1000);
    EXPECT_TRUE(rig.state->ride.running(rig.state->nowMs()));
    rig.advance(3200);
    EXPECT_FALSE(rig.state->waitingAway());
    EXPECT_EQ(rig.state->pos().y, rig.floorY());
}

TEST(CatHostState, AKeyPressWakesTheCatAndKeepsItAwakeForSixSeconds) {
    Rig rig;
    rig.arrive();
    // Called directly, because left to itself the cat would curl up only when its drawn activity
    // says so.
    CatHostStateTestAccess::curlUp(*rig.state);
    ASSERT_EQ(rig.state->pose(), CatPose::sleep);
    rig.state->keyDown();
    EXPECT_EQ(rig.state->pose(), CatPose::sit);
    EXPECT_TRUE(rig.state->userBusy());
    // While the user counts as busy the request is dropped, not kept for later: the cat stays
    // seated until curlUp is called again.
    CatHostStateTestAccess::curlUp(*rig.state);
    EXPECT_EQ(rig.state->pose(), CatPose::sit);
    // Busy ends at exactly 6000 ms, not one step later.
    rig.timers->advance(milliseconds(6000));
    EXPECT_FALSE(rig.state->userBusy());
    CatHostStateTestAccess::curlUp(*rig.state);
    EXPECT_EQ(rig.state->pose(), CatPose::sleep);
}

TEST(CatHostState, ZoomiesComeOnlyBeforeFourOnTheFestiveClock) {
    Rig rig;
    rig.arrive();
    // The share of zoomies in 4000 draws. For 0.12 that is about 480, and the tolerance of 0.025
    // allows roughly 380 to 580. The hour is read at each draw, so changing it needs no new Rig.
    const auto share = [&](int hour) {
        rig.hour = hour;
        int zoomies = 0;
        for (int i = 0; i < 4000; ++i) {
            zoomies += CatHostStateTestAccess::pick(*rig.state) == CatActivity::zoomies;
        }
        return zoomies / 4000.0;
    };
    EXPECT_NEAR(share(0), 0.12, 0.025);
    EXPECT_NEAR(share(3), 0.12, 0.025);
    EXPECT_EQ(share(4), 0);
    EXPECT_EQ(share(23), 0);
}

TEST(CatHostState, AHoveringPointerMakesItCrouchAndPounce) {
    Rig rig;
    rig.arrive();
    const CatPoint p = rig.state->pos();
    // Towards the middle of the window, so the pointer stays inside it whichever side the cat
    // rests on.
    const double side = p.x < 500 ? 60 : -60;
    const CatPoint pointer{p.x + side, p.y - 22};  // 60 px beside the head
    // A click never starts a crouch.
    rig.state->pointerDown(pointer);
    rig.advance(1000);
    EXPECT_EQ(rig.state->pose(), CatPose::sit);
    // Moving the pointer away during the crouch makes it sit again.
    rig.state->pointerHover(pointer);
    rig.advance(900);
    EXPECT_EQ(rig.state->pose(), CatPose::crouch);
    // Four times the side is 240 px from the cat, too far to stalk, and the crouch ends at once
    // without waiting for a timer.
    rig.state->pointerHover({p.x + 4 * side, p.y - 22});
    EXPECT_EQ(rig.state->pose(), CatPose::sit);
    rig.state->pointerHover(pointer);
    // About 0.9 s until the crouch, then 1.5 s of crouching before the leap.
    rig.advance(900 + 1500);
    EXPECT_EQ(rig.state->pose(), CatPose::leap);
    rig.advance(650);
    // The feet land 46 px short of the pointer on the side the cat came from: from 40 with the
    // pointer at 100 it lands at 54, from 960 with the pointer at 900 at 946.
    EXPECT_DOUBLE_EQ(rig.state->pos().x, pointer.x - (side > 0 ? 46 : -46));
    // No second crouch for 40 s after a pounce.
    rig.state->pointerHover({rig.state->pos().x + side, p.y - 22});
    rig.advance(1000);
    EXPECT_NE(rig.state->pose(), CatPose::crouch);
    rig.state->pointerRemoved();
    EXPECT_FALSE(rig.state->pointer());
}

TEST(CatHostState, StrokingPurrsAndCannotRestartThePurrInItsFirstHalf) {
    Rig rig;
    rig.arrive();
    rig.state->strokeStart();
    // Stroke distance adds up: 20 is too little, and the second 20 makes the 40 that starts a
    // purr.
    rig.state->strokeBy(20);
    EXPECT_FALSE(rig.state->purr.started());
    rig.state->strokeBy(20);
    ASSERT_TRUE(rig.state->purr.started());
    const std::int64_t first = rig.state->purr.startMs;
    // At 850 ms another 40 leaves the running purr alone; at 950 ms the same distance starts it
    // afresh, which shows as a later startMs.
    rig.timers->advance(milliseconds(850));
    rig.state->strokeBy(40);
    EXPECT_EQ(rig.state->purr.startMs, first);
    rig.timers->advance(milliseconds(100));
    rig.state->strokeBy(40);
    EXPECT_GT(rig.state->purr.startMs, first);
}

TEST(CatHostState, ATreatLetGoNearTheHeadIsEatenAndFarAwayFallsBack) {
    Rig rig;
    // One heart short of three, so that the treat eaten below completes the friendship.
    rig.hearts = 2;
    rig.arrive();
    rig.state->dropTreat();
    rig.advance(750);
    ASSERT_TRUE(rig.state->treat());
    EXPECT_DOUBLE_EQ(rig.state->treat()->position.y, rig.height - 140);  // on the shelf
    const CatPoint head = rig.state->headPoint();
    const auto dragTo = [&](CatPoint to) {
        ASSERT_TRUE(rig.state->treatDragStart(rig.state->treat()->position));
        rig.state->treatDragTo(to);
        rig.state->treatLetGo();
    };
    // Drags go towards the middle of the window. The reach ends between 52 and 60 px from the
    // head, so the first drop falls back to the shelf at 560 and the second is eaten.
    const double side = head.x < 500 ? 1 : -1;
    dragTo({head.x + 60 * side, head.y});
    EXPECT_FALSE(rig.state->eat.started());
    rig.advance(750);
    EXPECT_DOUBLE_EQ(rig.state->treat()->position.y, rig.height - 140);
    dragTo({head.x + 52 * side, head.y});
    EXPECT_TRUE(rig.state->eat.started());
    // The heart counts as soon as eating starts; the treat itself disappears and the purr begins
    // only by 600 ms later.
    EXPECT_EQ(rig.hearts, 3);
    EXPECT_TRUE(rig.state->unlocked.running(rig.state->nowMs()));  // friends for good
    EXPECT_FALSE(rig.state->treatDragStart(head));                 // not while it is eaten
    rig.advance(600);
    EXPECT_FALSE(rig.state->treat());
    EXPECT_TRUE(rig.state->purr.running(rig.state->nowMs()));
}

TEST(CatHostState, ATreatLandsAtAFreeSpotAwayFromTheEdges) {
    Rig rig;
    const double shelf = rig.height - 140;
    rig.obstacles = {CatBox{400, shelf - 10, 200, 20}};
    rig.arrive();
    rig.obstacles = {CatBox{400, shelf - 10, 200, 20}};
    rig.state->dropTreat();  // refreshes the obstacles
    // The control covers 400 to 600 on the shelf. 374 and 626 are equally far from 500, and the
    // left one is taken.
    EXPECT_DOUBLE_EQ(CatHostStateTestAccess::landingX(*rig.state, 500), 374);
    // Near an edge the treat also moves in whole steps of 6: 10 + 24 = 34 and 995 - 30 = 965, so
    // the gaps to the edges come out as 34 and 35.
    EXPECT_DOUBLE_EQ(CatHostStateTestAccess::landingX(*rig.state, 10), 34);
    EXPECT_DOUBLE_EQ(CatHostStateTestAccess::landingX(*rig.state, 995), 965);
    rig.obstacles = {CatBox{0, shelf - 30, 1000, 60}};
    rig.advance(1000);  // the room check scans again
    // With the whole shelf covered there is no free spot, and the wanted x comes back unchanged
    // instead of the treat being withheld.
    EXPECT_DOUBLE_EQ(CatHostStateTestAccess::landingX(*rig.state, 512), 512);
}

TEST(CatHostState, CallingTheCat) {
    Rig rig(5, false);  // a friend for good, no companion: it would not come by itself
    rig.state->start();
    rig.timers->advance(milliseconds(4000));
    ASSERT_FALSE(rig.state->present());
    rig.state->call({500, 300});
    EXPECT_TRUE(rig.state->present());
    rig.advance(3200);
    // The present cat answers, turns and comes to 30 px beside the call point, then purrs.
    const CatPoint p = rig.state->pos();
    // 200 px towards the middle, so the cat has to turn and walk and the point stays inside the
    // window.
    const CatPoint point{p.x < 500 ? p.x + 200 : p.x - 200, 300};
    rig.state->call(point);
    EXPECT_TRUE(rig.state->mrrp.running(rig.state->nowMs()));
    EXPECT_EQ(rig.state->facesRight(), point.x > p.x);
    rig.advance(650 + 2500);
    // It stops on its own side of the point: called from 40 to 240, it stands at 210.
    EXPECT_DOUBLE_EQ(rig.state->pos().x, point.x > p.x ? point.x - 30 : point.x + 30);
    EXPECT_TRUE(rig.state->purr.started());
    // Away again, a second call in the same layer life does nothing.
    rig.festive.enabled = false;
    rig.state->festiveChanged(rig.festive, rig.festive);
    ASSERT_FALSE(rig.state->present());
    rig.festive.enabled = true;
    rig.state->call({500, 300});
    EXPECT_FALSE(rig.state->present());
}

TEST(CatHostState, ABatInViewMakesTheCatChatterOrArchOnceIn45Seconds) {
    for (const bool halloween : {false, true}) {
        Rig rig;
        if (halloween) {
            rig.festive.eventId = std::string(kHalloween);
            // The season phase is enough for the arched back; it does not need Halloween day
            // itself.
            rig.festive.phase = FestivePhase::season;
        }
        rig.arrive();
        // Placed to the right of the cat, so the cat has to face right to watch it, wherever it
        // rests.
        rig.bat = CatPoint{rig.state->pos().x + 300, 100};
        rig.state->batArrived();
        rig.advance(900);
        if (halloween) {
            EXPECT_EQ(rig.state->pose(), CatPose::arch);
        } else {
            EXPECT_TRUE(rig.state->chatter.running(rig.state->nowMs()));
        }
        EXPECT_TRUE(rig.state->facesRight());
        rig.advance(3000);
        // The second bat comes about 4 s after the first, well inside the 45 s. An unchanged start
        // time shows that no new chatter began.
        const std::int64_t chatterStart = rig.state->chatter.startMs;
        rig.state->batArrived();
        rig.advance(1000);
        EXPECT_EQ(rig.state->chatter.startMs, chatterStart);
        EXPECT_NE(rig.state->pose(), CatPose::arch);
    }
}

TEST(CatHostState, TheCompanionSwitchKeepsOrSendsAwayTheCat) {
    {
        Rig rig(wildSeed(), false);
        rig.festive.catFriend = false;
        rig.arrive();
        // The wild visitor becomes the companion and stays past its 50 s.
        Festive before = rig.festive;
        // The field is changed before festiveChanged is called, so the state sees the same new
        // value through its callback as in the second argument; the old value has to be copied
        // beforehand.
        rig.festive.catCompanion = true;
        rig.state->festiveChanged(before, rig.festive);
        EXPECT_FALSE(rig.state->wild());
        rig.timers->advance(milliseconds(60'000));
        EXPECT_TRUE(rig.state->present());
        // Switching it off sends it away at once.
        before = rig.festive;
        rig.festive.catCompanion = false;
        rig.state->festiveChanged(before, rig.festive);
        EXPECT_FALSE(rig.state->present());
        // A treat still lying out goes with the cat.
        EXPECT_FALSE(rig.state->treat());
    }
}

}  // namespace
}  // namespace kestrova::festive
