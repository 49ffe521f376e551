// What the user does with the visiting cat, and where it stands each frame.
#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "features/festive/widgets/cat_host_state.h"
#include "features/festive/widgets/festive_bat_motion.h"

namespace kestrova::festive {

namespace {

std::chrono::milliseconds catDelay(std::int64_t v) {
    return std::chrono::milliseconds(v);
}

double catDistance(CatPoint a, CatPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

constexpr design::CubicCurve kCatRideEase{0.445, 0.05, 0.55, 0.95};

}  // namespace

// Besides having no trip, ride or pending settle under way, the cat must be on a visible rest in a
// calm pose. dropTreat waits for this, so a treat doesn't fall while the cat is walking, crouched
// or out of the window.
bool CatHostState::isSettled() const {
    const std::int64_t now = nowMs();
    return present_ && !ride.running(now) && !move.running(now) && !pendingSettle_ &&
           !std::holds_alternative<CatAway>(rest_) &&
           (pose_ == CatPose::sit || pose_ == CatPose::sleep || pose_ == CatPose::groom);
}

// Watching the pointer --------------------------------------------------------------------------

void CatHostState::pointerHover(CatPoint p) {
    pointer_ = p;
    watchPointer();
}

void CatHostState::pointerDown(CatPoint p) {
    // A press records the position but calls off the pending crouch without going through
    // watchPointer, so stalking resumes with the next hover.
    pointer_ = p;
    crouchTimer_.cancel();
}

void CatHostState::pointerRemoved() {
    pointer_.reset();
    crouchTimer_.cancel();
}

// Near means within 170 of the head yet more than 50 to one side of the body. A pointer straight
// above the cat doesn't count, since a pounce needs some horizontal distance to cover.
bool CatHostState::pointerNear() const {
    return pointer_ && catDistance(*pointer_, headPoint()) < 170 &&
           std::abs(pointer_->x - pos_.x) > 50;
}

void CatHostState::watchPointer() {
    // Each hover cancels and restarts the 900 ms wait, so the pointer has to rest near the cat
    // that long before it crouches.
    crouchTimer_.cancel();
    if (!present_ || !pointer_) {
        return;
    }
    if (pointerNear()) {
        if (!pounceCooldown_.isActive()) {
            crouchTimer_.start(env_.timers->oneShot(catDelay(900), [this] {
                crouchTimer_.clear();
                crouch();
            }));
        }
    } else if (pose_ == CatPose::crouch) {
        // The pointer moved out of range during a crouch. The pose clock and its completion are
        // stopped together, otherwise the crouch would still be timed towards a pounce.
        act.startMs = -1;
        actDone_.cancel();
        pose_ = CatPose::sit;
        env_.changed();
        next();
    }
}

void CatHostState::crouch() {
    const std::int64_t now = nowMs();
    // Conditions are checked again because 900 ms have passed since the timer was armed. The cat
    // has to be sitting: a crouch doesn't interrupt another pose, a purr, a trip or a user who is
    // typing.
    if (!present_ || !pointerNear() || pose_ != CatPose::sit || ride.running(now) ||
        move.running(now) || act.running(now) || purr.running(now) || userBusy()) {
        return;
    }
    // The next random activity must not fire during the 1500 ms crouch. Both ways out of pounce
    // call next() to start that clock again.
    activityTimer_.cancel();
    facesRight_ = pointer_->x > pos_.x;
    perform(CatPose::crouch, 1500, [this] { pounce(); });
}

void CatHostState::pounce() {
    // The 40 second cooldown starts before the target is known, so a crouch that ends without a
    // leap uses it up too.
    pounceCooldown_.start(
        env_.timers->oneShot(catDelay(40'000), [this] { pounceCooldown_.clear(); }));
    std::optional<CatRest> target;
    if (pointer_) {
        // The cat lands 46 short of the pointer on its own side: from x 100 with the pointer at
        // 200 it aims for 154. On a nap spot restAt turns that into a fraction of the width; at a
        // scratch place there is no target and it just sits up.
        const double x = pointer_->x > pos_.x ? pointer_->x - 46 : pointer_->x + 46;
        if (std::holds_alternative<CatOnNap>(rest_)) {
            target = restAt(x);
        } else if (std::holds_alternative<CatOnFloor>(rest_)) {
            target = CatOnFloor{x};
        }
    }
    if (target && pointerNear()) {
        leapTo(pos_, *target, [this] { next(); });
        return;
    }
    pose_ = CatPose::sit;
    env_.changed();
    next();
}

// Stroking and purring ----------------------------------------------------------------------

void CatHostState::strokeBy(double length) {
    strokeDistance_ += length;
    // Stroke lengths add up across calls and the surplus is dropped: one stroke of 50 gives one
    // purr and the count restarts at 0, not 14.
    if (strokeDistance_ >= 36) {
        strokeDistance_ = 0;
        purrNow();
    }
}

void CatHostState::purrNow() {
    const std::int64_t now = nowMs();
    if (!present_ || move.running(now) || ride.running(now)) {
        return;
    }
    if (purr.running(now) && purr.value(now) < 0.5) {
        return;  // a purr cannot start over in its first half
    }
    // Stroking wakes a sleeping cat and ends a crouch, whose completion must be cancelled so that
    // it doesn't lead to a pounce.
    if (pose_ == CatPose::sleep || pose_ == CatPose::crouch) {
        act.startMs = -1;
        actDone_.cancel();
        pose_ = CatPose::sit;
    }
    purr.startMs = now;
    purr.durationMs = 1800;
    purr.repeat = false;
    // The desktop has no haptics: the ticks only keep the purr's rhythm for the platforms that do.
    purrTickCount_ = 0;
    purrTicks_.start(env_.timers->periodic(catDelay(130), [this] {
        // Ten ticks of 130 ms end after 1300 ms, inside the 1800 ms purr.
        if (++purrTickCount_ >= 10) {
            purrTicks_.cancel();
        }
    }));
    env_.changed();
    next();
}

// Treats ----------------------------------------------------------------------------------------

void CatHostState::dropTreat() {
    if (!present_ || treat_) {
        return;
    }
    // An unsettled cat puts the treat off by 3 seconds, and this repeats until isSettled() holds.
    if (!isSettled()) {
        armTreat(3000);
        return;
    }
    refreshObstacles();
    // The first guess lies in the middle half of the window, 100 to 300 for a width of 400;
    // treatLandingX then shifts it off the controls. The obstacles are scanned just before, since
    // that search reads the stored list.
    const double x = treatLandingX(env_.width() * (0.25 + 0.5 * random_.nextDouble()));
    // A wild cat's treat isn't recorded, so it doesn't use up the one that settled() arms for a
    // companion.
    if (!wild_) {
        treatGiven_ = true;
    }
    treat_ = CatTreat{{x, -20}, {x, -20}, x, false, {0, 0}};
    // frame() moves the treat and treatDragStart accepts it only while eat hasn't started, so a
    // leftover start value would leave the new treat stuck.
    eat.startMs = -1;
    runAnim(treatFall, fallDone_, 750);
}

// Searches outwards from x in steps of 6, left before right, for a place where a 50 by 39 box at
// shelf height touches no obstacle. With x 200 and a control from 190 to 230, the first free place
// is 164, whose box ends at 189. If nothing fits, x comes back unchanged and frame() still clamps
// it into the window.
double CatHostState::treatLandingX(double x) const {
    const double y = treatShelfY(), w = env_.width();
    for (double c = 0; c <= w; c += 6) {
        for (const double candidate : {x - c, x + c}) {
            if (candidate < 30 || candidate > w - 30) {
                continue;
            }
            const CatBox r{candidate - 25, y - 19.5, 50, 39};
            if (std::none_of(obstacles_.begin(), obstacles_.end(),
                             [&](const CatBox& o) { return r.overlaps(o); })) {
                return candidate;
            }
        }
    }
    return x;
}

bool CatHostState::treatDragStart(CatPoint pointer) {
    if (!treat_ || eat.started()) {
        return false;
    }
    // Stopping the fall and setting held hands the position to the pointer; frame() leaves a held
    // treat alone.
    treatFall.startMs = -1;
    treat_->held = true;
    // The offset keeps the treat from jumping under the pointer. With the treat at (100, 50) and
    // the pointer at (110, 55), grab is (-10, -5), and a drag to (200, 80) puts the treat at (190,
    // 75).
    treat_->grab = {treat_->position.x - pointer.x, treat_->position.y - pointer.y};
    return true;
}

void CatHostState::treatDragTo(CatPoint pointer) {
    if (!treat_ || !treat_->held) {
        return;
    }
    treat_->position = {pointer.x + treat_->grab.x, pointer.y + treat_->grab.y};
    const std::int64_t now = nowMs();
    // Within 150 of its head a treat first wakes a sleeping cat; from the next drag event on, the
    // sitting cat turns to follow it.
    if (catDistance(treat_->position, headPoint()) < 150 && !move.running(now) &&
        !act.running(now)) {
        if (pose_ == CatPose::sleep) {
            pose_ = CatPose::sit;
        } else if (pose_ == CatPose::sit) {
            facesRight_ = treat_->position.x > pos_.x;
        }
    }
    env_.changed();
}

void CatHostState::treatLetGo() {
    if (!treat_) {
        return;
    }
    treat_->held = false;
    // Released within 52 of the head of a cat that isn't travelling, the treat is eaten. Otherwise
    // it falls again from where it was let go, with obstacles scanned anew.
    if (!move.running(nowMs()) && catDistance(treat_->position, headPoint()) <= 52) {
        eatTreat();
        return;
    }
    refreshObstacles();
    treat_->start = treat_->position;
    treat_->landingX = treatLandingX(treat_->position.x);
    runAnim(treatFall, fallDone_, 750);
}

void CatHostState::eatTreat() {
    treat_->start = treat_->position;
    // Whatever pose was playing is cut off with its completion, so that it can't change the pose
    // or start a pounce while the cat eats.
    act.startMs = -1;
    actDone_.cancel();
    pose_ = CatPose::sit;
    befriend();
    if (wild_) {
        // Eating resets a wild cat's departure to 25 seconds from now, whatever was left of its
        // earlier wait.
        armWander(25'000);
    }
    runAnim(eat, eatDone_, 600, [this] {
        treat_.reset();
        eat.startMs = -1;
        purrNow();
    });
}

void CatHostState::befriend() {
    if (!env_.addHeart) {
        return;
    }
    // The count is read before addHeart, because the unlock animation belongs to the crossing
    // itself: 2 to 3 starts it, 3 to 4 does not.
    const int before = env_.catHearts();
    const int after = env_.addHeart();
    if (before < 3 && after >= 3) {
        unlocked.startMs = nowMs();
        unlocked.durationMs = 2600;
        unlocked.repeat = false;
    }
}

// Calling and bats ----------------------------------------------------------------------------

void CatHostState::call(CatPoint point) {
    if (!env_.festive().enabled || env_.reducedMotion()) {
        return;
    }
    if (present_) {
        answerCall(point);
        return;
    }
    if (callUsed_) {
        return;  // one summons a layer life
    }
    callUsed_ = true;
    // Makes shouldVisit pass in arrive() even without a companion setting or after an earlier
    // visit. arrive() clears it again, so the summons covers a single visit.
    summoned_ = true;
    activityTimer_.cancel();
    arrive();
}

void CatHostState::answerCall(CatPoint point) {
    const std::int64_t now = nowMs();
    if (move.running(now) || ride.running(now)) {
        return;
    }
    act.startMs = -1;
    actDone_.cancel();
    activityTimer_.cancel();
    pose_ = CatPose::sit;
    // Within 4 of the cat's own x the direction means little, so it keeps facing as it was.
    if (std::abs(point.x - pos_.x) > 4) {
        facesRight_ = point.x > pos_.x;
    }
    mrrp.startMs = now;
    mrrp.durationMs = 1300;
    mrrp.repeat = false;
    // The cat stops 30 short of the point, on the side it comes from. From any rest other than
    // floor or nap it goes to its home rest instead.
    const double x = point.x > pos_.x ? point.x - 30 : point.x + 30;
    const CatRest target = std::holds_alternative<CatOnFloor>(rest_) ? CatRest{CatOnFloor{x}}
                           : std::holds_alternative<CatOnNap>(rest_) ? restAt(x)
                                                                     : homeRest();
    env_.changed();
    if (catDistance(spotOf(target), pos_) < 24) {
        next();
        return;
    }
    // The 650 ms pause before setting off uses the activity slot, so a random activity can't start
    // in between. It also means that a call to next() during the pause, such as from a stroke,
    // replaces the trip.
    activityTimer_.start(env_.timers->oneShot(catDelay(650), [this, target] {
        activityTimer_.clear();
        if (present_ && !move.running(nowMs())) {
            travelTo(target, [this] { purrNow(); });
        }
    }));
}

void CatHostState::batArrived() {
    if (!present_ || batCooldown_.isActive()) {
        return;
    }
    batDelay_.start(env_.timers->oneShot(catDelay(900), [this] {
        batDelay_.clear();
        reactToBat();
    }));
}

void CatHostState::reactToBat() {
    const std::int64_t now = nowMs();
    const auto bat = env_.batInView();
    // The bat is asked for again after the 900 ms delay, as it may have gone. The cooldown starts
    // below this check, so a bat that got no reaction doesn't block the next one.
    if (!present_ || !bat || move.running(now) || act.running(now) || ride.running(now)) {
        return;
    }
    batCooldown_.start(env_.timers->oneShot(catDelay(45'000), [this] { batCooldown_.clear(); }));
    activityTimer_.cancel();
    pose_ = CatPose::sit;
    facesRight_ = bat->x > pos_.x;
    if (env_.festive().isActive(kHalloween)) {
        // perform without a callback sits the cat up and calls next() itself; the chatter path
        // below has to do both by hand.
        perform(CatPose::arch, 2600);
        return;
    }
    chatter.startMs = now;
    chatter.durationMs = 2200;
    chatter.repeat = false;
    env_.changed();
    next();
}

// The frame -------------------------------------------------------------------------------------

void CatHostState::frame() {
    const std::int64_t now = nowMs();
    // Two bobs per loop: with the 2400 ms loop set in arrive(), one bob takes 1200 ms.
    const double bob = std::sin(4 * M_PI * loop.value(now));
    tilt_ = 0;
    CatPoint p;
    if (ride.running(now) && ridingAway_) {
        // The first fifth of the ride away holds still, 680 ms of 3400, and the rest maps to 0 to
        // 1. The bob is scaled by u, so it grows from nothing and the cat doesn't twitch at the
        // start.
        const double u =
            design::curves::easeInCubic(std::clamp((ride.value(now) - 0.2) / 0.8, 0.0, 1.0));
        p = {rideFrom_.x + (rideTo_.x - rideFrom_.x) * u,
             rideFrom_.y + (rideTo_.y - rideFrom_.y) * u + u * 2.5 * bob};
    } else if (ride.running(now)) {
        const double t = ride.value(now);
        const CatPoint goal = spotOf(rest_);
        const double e = design::curves::easeOutCubic(t);
        // The sway and the bob both fade to zero by the end, so the cat arrives exactly on its
        // spot without a jump.
        p = {rideFrom_.x + (goal.x - rideFrom_.x) * kCatRideEase(t) +
                 10 * std::sin(2 * M_PI * t) * (1 - t),
             rideFrom_.y + (goal.y - rideFrom_.y) * e + (1 - e) * 2.5 * bob};
    } else if (!move.running(now)) {
        // While spots are changing, the cat is held where it stood; otherwise it would snap to the
        // new place before settleAt can walk it there.
        p = pendingSettle_ ? *pendingSettle_ : spotOf(rest_);
    } else if (leaping_) {
        const double e = design::curves::easeInOut(move.value(now));
        const CatPoint to = spotOf(rest_);
        const double cx = (moveFrom_.x + moveTo_.x) / 2;
        // The arc's control point lies above the higher end by 34 plus 0.4 of the height
        // difference. From y 798 to 600 that is 600 - (79.2 + 34) = 486.8.
        const double cy =
            std::min(moveFrom_.y, moveTo_.y) - (0.4 * std::abs(moveTo_.y - moveFrom_.y) + 34);
        const auto [x, y] = motion::bezier(moveFrom_.x, moveFrom_.y, cx, cy, to.x, to.y, e);
        p = {x, y};
        // The tilt runs from 0.35 at take-off through 0 halfway to -0.35 on landing.
        tilt_ = (0.5 - e) * 0.7;
    } else {
        const double v = move.value(now);
        const CatPoint to = spotOf(rest_);
        p = {moveFrom_.x + (to.x - moveFrom_.x) * v, moveFrom_.y + (to.y - moveFrom_.y) * v};
    }
    if (present_) {
        pos_ = p;
    }
    if (treat_ && !treat_->held && !eat.started()) {
        const double w = env_.width();
        // When the fall isn't running the factor is 1, so a landed treat rests on the shelf and
        // follows it when the bottom inset changes. Only y is animated; x is at the landing place
        // from the first frame.
        const double f = treatFall.running(now) ? treatFall.value(now) : 1;
        treat_->position = {
            std::clamp(treat_->landingX, 26.0, std::max(26.0, w - 26)),
            treat_->start.y + (treatShelfY() - treat_->start.y) * motion::bounceOut(f)};
    }
}

}  // namespace kestrova::festive
