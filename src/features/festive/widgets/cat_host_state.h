// The visiting cat's life, without any drawing: when it comes and goes, where it rests (the floor
// line, a nap spot's top, beside a scratch spot, or just off-screen), what it does and for how
// long, how it keeps clear of controls, and what the user does with it (watching the pointer,
// stroking, the fish treat, calling it, a bat in view). Every delay and animation runs on the
// injected timer source and its clock, so a manual clock drives it all in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/async/timer_source.h"
#include "features/festive/cobweb_pieces.h"
#include "features/festive/festive_state.h"
#include "features/festive/widgets/cat_figure.h"
#include "features/festive/widgets/cat_props.h"

namespace kestrova::festive {

enum class CatActivity { sleep, stretch, groom, play, scratch, jump, zoomies, idle };

struct CatPoint {
    double x = 0, y = 0;
    friend bool operator==(const CatPoint&, const CatPoint&) = default;
};
struct CatBox {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool contains(CatPoint p) const {
        return p.x >= x && p.y >= y && p.x < right() && p.y < bottom();
    }
    bool overlaps(const CatBox& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
};

// Where the cat rests or is heading.
struct CatOnFloor {
    double x = 0;
};
struct CatOnNap {
    double t = 0;  // fraction of the nap spot's width
};
struct CatAtScratch {};
struct CatAway {
    bool left = true;
};
using CatRest = std::variant<CatOnFloor, CatOnNap, CatAtScratch, CatAway>;

// What the state needs of the window around it.
struct CatHostEnv {
    std::function<double()> width, height;
    std::function<double()> bottomInset = [] { return 0.0; };
    std::function<std::optional<CatBox>()> napSpot = [] { return std::nullopt; };
    std::function<std::optional<CatBox>()> scratchSpot = [] { return std::nullopt; };
    std::function<std::vector<CatBox>()> scanObstacles = [] { return std::vector<CatBox>{}; };
    std::function<Festive()> festive;
    std::function<int()> festiveHour = [] { return 12; };
    std::function<bool()> reducedMotion = [] { return false; };
    // One more heart for the cat, stored; the new count. Unset: treats earn nothing.
    std::function<int()> addHeart;
    std::function<int()> catHearts = [] { return 0; };
    // The bat now in view (window coordinates), if any.
    std::function<std::optional<CatPoint>()> batInView = [] { return std::nullopt; };
    std::shared_ptr<TimerSource> timers;
    std::uint64_t seed = 0;
    // Something visible changed: the layer repaints and keeps its frame clock going.
    std::function<void()> changed = [] {};
};

// One controller driven by the clock: a value from 0 to 1 over its duration.
struct CatAnim {
    std::int64_t startMs = -1, durationMs = 1;
    bool repeat = false;
    bool running(std::int64_t now) const {
        return startMs >= 0 && (repeat || now < startMs + durationMs);
    }
    double value(std::int64_t now) const;  // 0 before it ran, 1 once it ended
    bool started() const { return startMs >= 0; }
};

struct CatTreat {
    CatPoint position, start;
    double landingX = 0;
    bool held = false;
    CatPoint grab;
};

class CatHostState {
  public:
    explicit CatHostState(CatHostEnv env);
    ~CatHostState();
    CatHostState(const CatHostState&) = delete;
    CatHostState& operator=(const CatHostState&) = delete;

    // After the layer's first frame.
    void start() { maybeVisit(); }
    void festiveChanged(const Festive& previous, const Festive& next);
    void paused();
    void resumed();
    void insetChanged();
    void keyDown();
    void spotsChanged();
    // The pointer over the window (never consumed): hover, a button going down, leaving.
    void pointerHover(CatPoint p);
    void pointerDown(CatPoint p);
    void pointerRemoved();
    // On the figure: a tap, and a stroke's start and movement.
    void tapped() { purrNow(); }
    void strokeStart() { strokeDistance_ = 0; }
    void strokeBy(double length);
    // Dragging the treat.
    bool treatDragStart(CatPoint pointer);
    void treatDragTo(CatPoint pointer);
    void treatLetGo();
    void call(CatPoint point);
    void batArrived();
    // Drops a treat now (the visit does so by itself after its delay).
    void dropTreat();

    // Works out the frame's feet point (and the treat's place) at the clock's time.
    void frame();

    bool present() const { return present_; }
    bool wild() const { return wild_; }
    bool waitingAway() const { return waitingAway_; }
    CatPose pose() const { return pose_; }
    const CatRest& rest() const { return rest_; }
    CatPoint pos() const { return pos_; }
    bool facesRight() const { return facesRight_; }
    double tilt() const { return tilt_; }
    bool leaping() const { return leaping_; }
    bool zooming() const { return zooming_; }
    const std::optional<CatTreat>& treat() const { return treat_; }
    const std::vector<CatBox>& obstacles() const { return obstacles_; }
    bool onObstacle(CatPoint p) const;
    bool isSettled() const;
    bool userBusy() const;
    bool reducedMotion() const { return env_.reducedMotion(); }
    std::optional<CatHat> hat() const { return hat_; }
    CatRide rideKind() const { return rideKind_; }
    bool ridingAway() const { return ridingAway_; }
    CatPoint rideFrom() const { return rideFrom_; }
    CatPoint rideTo() const { return rideTo_; }
    CatPoint dropOffAt() const { return dropOffAt_; }
    std::optional<CatPoint> pointer() const { return pointer_; }
    std::int64_t nowMs() const;
    double width() const { return env_.width(); }
    double floorY() const;
    double treatShelfY() const;
    CatPoint headPoint() const { return {pos_.x, pos_.y - 22}; }
    CatPoint mouthPoint() const { return {pos_.x + (facesRight_ ? 8 : -8), pos_.y - 26.4}; }
    CatPoint spotOf(const CatRest& rest) const;
    const Festive festive() const { return env_.festive(); }

    // The controllers the scene reads.
    CatAnim loop, move, act, purr, eat, treatFall, unlocked, chatter, mrrp, ride, rideOff;

  private:
    friend struct CatHostStateTestAccess;
    friend struct CatHostUiAccess;

    bool isBlocked(CatPoint p) const;
    std::optional<double> freeX(double a, double lo, double hi, double y) const;
    CatRest resolve(const CatRest& rest) const;
    CatRest homeRest();
    CatRest restAt(double x) const;
    void goTo(CatPoint from, CatRest rest, bool leap, std::function<void()> then, bool zoom);
    void walkTo(CatPoint from, CatRest rest, std::function<void()> then, bool zoom = false) {
        goTo(from, std::move(rest), false, std::move(then), zoom);
    }
    void leapTo(CatPoint from, CatRest rest, std::function<void()> then) {
        goTo(from, std::move(rest), true, std::move(then), false);
    }
    void travelTo(CatRest rest, std::function<void()> then);
    void travelFrom(CatPoint from, CatRest rest, std::function<void()> then);
    void perform(CatPose pose, std::int64_t durationMs, std::function<void()> then = nullptr);
    void next();
    void doSomething();
    CatActivity pickActivity();
    void curlUp();
    void zoomies();
    void wake();
    void refreshObstacles();
    void maybeVisit();
    bool shouldVisit(const Festive& festive);
    void arrive();
    void settled();
    void rideIn(CatRest rest, std::function<void()> then);
    void rideAway(std::function<void()> then);
    void wanderOff();
    void leave();
    void roomCheck();
    void stepAway();
    void settleAt(CatPoint from);
    std::optional<std::pair<double, bool>> scratchSpotSide() const;
    std::pair<double, bool> scratchSide() const;
    void armWander(std::int64_t ms);
    void armTreat(std::int64_t ms);

    void watchPointer();
    bool pointerNear() const;
    void crouch();
    void pounce();
    void purrNow();
    double treatLandingX(double x) const;
    void eatTreat();
    void befriend();
    void answerCall(CatPoint point);
    void reactToBat();
    void runAnim(CatAnim& anim, TimerSlot& done, std::int64_t durationMs,
                 std::function<void()> then = nullptr);
    void stopAll();

    CatHostEnv env_;
    FestiveRandom random_;
    bool present_ = false, wild_ = false, visited_ = false;
    std::optional<bool> visitRoll_;
    bool summoned_ = false, callUsed_ = false, treatGiven_ = false, waitingAway_ = false;
    std::optional<bool> prefersLeft_;
    CatPose pose_ = CatPose::sit;
    CatRest rest_ = CatOnFloor{0};
    CatPoint pos_;
    bool facesRight_ = true;
    CatPoint moveFrom_, moveTo_;
    bool leaping_ = false, zooming_ = false;
    int moveToken_ = 0;
    CatRide rideKind_ = CatRide::cloud;
    bool ridingAway_ = false;
    CatPoint rideFrom_, rideTo_, dropOffAt_;
    bool hatRolled_ = false;
    std::optional<CatHat> hat_;
    std::vector<CatBox> obstacles_;
    std::optional<CatPoint> pendingSettle_;
    std::optional<CatPoint> pointer_;
    double strokeDistance_ = 0;
    std::optional<CatTreat> treat_;
    double tilt_ = 0;
    int purrTickCount_ = 0;
    TimerSlot activityTimer_, wanderTimer_, treatTimer_, typingTimer_, purrTicks_, crouchTimer_,
        pounceCooldown_, batDelay_, batCooldown_, obstacleTimer_, settleTimer_;
    TimerSlot moveDone_, actDone_, rideDone_, rideOffDone_, eatDone_, fallDone_;
};

}  // namespace kestrova::festive
