/*
 * Runs the cat's visit as a state machine driven by one-shot timers: it decides whether the cat
 * comes, brings it in on a ride, picks activities at random and sees it off. Where the cat belongs
 * is a CatRest, which resolve() checks against the stored obstacles and spotOf() turns into
 * coordinates. Trips, poses and rides run through runAnim, whose completions lead on to the next
 * step. The activity clock goes on only if each activity ends in next(), directly or through its
 * completion. leave() ends a visit by stopping the animations and the visit's timers.
 */
#include "features/festive/widgets/cat_host_state.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::festive {

namespace {

constexpr std::string_view kCatDayId = "cat-day";

template <class T>
bool isRest(const CatRest& rest) {
    return std::holds_alternative<T>(rest);
}

std::chrono::milliseconds catMs(std::int64_t v) {
    return std::chrono::milliseconds(v);
}

}  // namespace

// A negative start marks an animation that isn't running and gives 0. A repeating one wraps: 3000
// ms into a 2400 ms loop is 1.25, so 0.25. Others stay at 1 once finished, and the minimum of 1
// avoids dividing by a zero duration.
double CatAnim::value(std::int64_t now) const {
    if (startMs < 0) {
        return 0;
    }
    const double t = static_cast<double>(now - startMs) / std::max<std::int64_t>(1, durationMs);
    return repeat ? std::fmod(t, 1.0) : std::clamp(t, 0.0, 1.0);
}

// The seed is read from env_, not from the parameter, which has been moved from by then. Members
// initialise in declaration order, so env_ has to be declared before random_.
CatHostState::CatHostState(CatHostEnv env)
    : env_(std::move(env)), random_(static_cast<std::int64_t>(env_.seed)) {}

CatHostState::~CatHostState() = default;

std::int64_t CatHostState::nowMs() const {
    return env_.timers->now().count();
}

// A negative inset counts as none. At height 800 the floor is at 798, and with an inset of 300 it
// rises to 498.
double CatHostState::floorY() const {
    return env_.height() - std::max(0.0, env_.bottomInset()) - 2;
}

double CatHostState::treatShelfY() const {
    return env_.height() - std::max(0.0, env_.bottomInset()) - 140;
}

bool CatHostState::userBusy() const {
    return typingTimer_.isActive() || env_.bottomInset() > 0;
}

// Starts the animation from now and ties an optional completion to the given slot. Without one the
// slot is cancelled, so that a completion from an earlier run can't fire into the new one.
void CatHostState::runAnim(CatAnim& anim, TimerSlot& done, std::int64_t durationMs,
                           std::function<void()> then) {
    anim.startMs = nowMs();
    anim.durationMs = durationMs;
    anim.repeat = false;
    if (then) {
        done.start(env_.timers->oneShot(catMs(durationMs), [&done, then] {
            const auto fn = then;  // the slot lets go of this callback next
            // The slot is cleared before the callback runs because the callback may start the same
            // slot again, as the second leg of zoomies does; clearing afterwards would drop that
            // new timer.
            done.clear();
            fn();
        }));
    } else {
        done.cancel();
    }
    env_.changed();
}

// Start values and completion slots go together: a completion left armed would still run its
// follow-up after the animation was stopped.
void CatHostState::stopAll() {
    for (CatAnim* a : {&loop, &move, &act, &purr, &eat, &treatFall, &unlocked, &chatter, &mrrp,
                       &ride, &rideOff}) {
        a->startMs = -1;
    }
    for (TimerSlot* s : {&moveDone_, &actDone_, &rideDone_, &rideOffDone_, &eatDone_, &fallDone_}) {
        s->cancel();
    }
}

// Places -------------------------------------------------------------------------------------

CatPoint CatHostState::spotOf(const CatRest& rest) const {
    const double w = env_.width();
    const auto floorX = [&](double x) { return std::clamp(x, 28.0, std::max(28.0, w - 28)); };
    if (const auto* f = std::get_if<CatOnFloor>(&rest)) {
        return {floorX(f->x), floorY()};
    }
    if (const auto* n = std::get_if<CatOnNap>(&rest)) {
        if (const auto nap = env_.napSpot()) {
            return {nap->x + n->t * nap->w, nap->y + 1};
        }
        return {floorX(pos_.x), floorY()};
    }
    if (isRest<CatAtScratch>(rest)) {
        const auto [edge, rightSide] = scratchSide();
        const auto spot = env_.scratchSpot();
        // The cat stands 28 clear of the scratch edge on the side towards the middle of the
        // window, and no lower than the floor.
        return {rightSide ? edge - 28 : edge + 28,
                spot ? std::min(spot->bottom(), floorY()) : floorY()};
    }
    // Just outside the window at the cat's present height, so pos_ must hold a sensible y before
    // this is asked.
    return {std::get<CatAway>(rest).left ? -40 : w + 40, pos_.y};
}

// Returns the edge to scratch and whether it lies to the cat's right. A spot in the right half
// offers its left edge, one in the left half its right edge; without a spot the nearer window edge
// serves.
std::pair<double, bool> CatHostState::scratchSide() const {
    const double w = env_.width();
    if (const auto spot = env_.scratchSpot()) {
        return spot->x + spot->w / 2 >= w / 2 ? std::pair{spot->x, true}
                                              : std::pair{spot->right(), false};
    }
    return pos_.x >= w / 2 ? std::pair{w, true} : std::pair{0.0, false};
}

bool CatHostState::isBlocked(CatPoint p) const {
    // The body box is 50 wide and ends 3 above the feet, so something the cat merely stands on
    // doesn't count as blocking it.
    const CatBox body{p.x - 25, p.y - 41, 50, 38};
    return std::any_of(obstacles_.begin(), obstacles_.end(),
                       [&](const CatBox& o) { return body.overlaps(o); });
}

bool CatHostState::onObstacle(CatPoint p) const {
    return std::any_of(obstacles_.begin(), obstacles_.end(),
                       [&](const CatBox& o) { return o.contains(p); });
}

// Finds the free x nearest to a within lo to hi, trying left before right in steps of 6. An empty
// range, as on a window narrower than 56, gives nothing.
std::optional<double> CatHostState::freeX(double a, double lo, double hi, double y) const {
    if (hi < lo) {
        return std::nullopt;
    }
    const double d = std::max(a - lo, hi - a);
    // The extra step makes sure the clamped ends are tried. With a 100, lo 28 and hi 372, d is
    // 272: steps up to 270 would stop at 370, while 276 gives 376, clamped to 372.
    for (double g = 0; g <= d + 6; g += 6) {
        for (const double c : {a - g, a + g}) {
            const double x = std::clamp(c, lo, hi);
            if (!isBlocked({x, y})) {
                return x;
            }
        }
    }
    return std::nullopt;
}

// Keeps the rest if its place is free. Otherwise it tries the middle 80 percent of the nap spot
// for a nap rest, then the floor, and finally sends the cat out by the side it is nearer to. On a
// nap at 100 with width 200, a free x of 160 becomes 0.3.
CatRest CatHostState::resolve(const CatRest& rest) const {
    if (isRest<CatAway>(rest)) {
        return rest;
    }
    const CatPoint p = spotOf(rest);
    if (!isBlocked(p)) {
        return rest;
    }
    const double w = env_.width();
    if (isRest<CatOnNap>(rest)) {
        if (const auto nap = env_.napSpot(); nap && nap->w > 0) {
            if (const auto x =
                    freeX(p.x, nap->x + 0.1 * nap->w, nap->x + 0.9 * nap->w, nap->y + 1)) {
                return CatOnNap{(*x - nap->x) / nap->w};
            }
        }
    }
    if (const auto x = freeX(p.x, 28, w - 28, floorY())) {
        return CatOnFloor{*x};
    }
    return CatAway{p.x < w / 2};
}

CatRest CatHostState::homeRest() {
    if (env_.napSpot()) {
        return CatOnNap{0.72};
    }
    if (!prefersLeft_) {
        // Drawn once and kept until leave(), so the cat returns to the same corner throughout a
        // visit.
        prefersLeft_ = random_.nextBool();
    }
    return CatOnFloor{*prefersLeft_ ? 40 : env_.width() - 40};
}

CatRest CatHostState::restAt(double x) const {
    if (const auto nap = env_.napSpot(); nap && nap->w > 0) {
        // Kept between 0.1 and 0.9 so the cat doesn't hang over an end: on a nap at 100 with width
        // 200, x 400 gives 1.5 and becomes 0.9. A nap spot of zero width is passed over, which
        // avoids the division.
        return CatOnNap{std::clamp((x - nap->x) / nap->w, 0.1, 0.9)};
    }
    return CatOnFloor{x};
}

// Moving -------------------------------------------------------------------------------------

void CatHostState::goTo(CatPoint from, CatRest rest, bool leap, std::function<void()> then,
                        bool zoom) {
    // The destination may change here: what is stored in rest_ is the resolved place, not the one
    // asked for.
    rest = resolve(rest);
    if (!isRest<CatAway>(rest)) {
        waitingAway_ = false;
    }
    const CatPoint to = spotOf(rest);
    const int token = ++moveToken_;
    act.startMs = -1;
    actDone_.cancel();
    moveFrom_ = from;
    moveTo_ = to;
    leaping_ = leap;
    zooming_ = zoom;
    rest_ = rest;
    pose_ = leap ? CatPose::leap : CatPose::walk;
    if (std::abs(to.x - from.x) > 2) {
        facesRight_ = to.x > from.x;
    }
    // A walk covers 90 a second and a zoom 480, within limits, so a distance of 180 takes 2000 ms
    // or 375 ms. A leap takes 650 ms whatever the distance.
    const double distance = std::hypot(to.x - from.x, to.y - from.y);
    const double duration = leap   ? 650
                            : zoom ? std::clamp(distance / 480 * 1000, 250.0, 2500.0)
                                   : std::clamp(distance / 90 * 1000, 500.0, 7000.0);
    runAnim(move, moveDone_, std::llround(duration), [this, token, then] {
        // A completion counts only if the cat is still here and no newer trip has taken the token.
        if (!present_ || token != moveToken_) {
            return;
        }
        pose_ = CatPose::sit;
        zooming_ = false;
        // Taken from the rest rather than moveTo_, as the spot may have shifted on the way, and
        // set before then(), which may start the next trip from pos_.
        pos_ = spotOf(rest_);
        env_.changed();
        if (then) {
            then();
        }
    });
}

void CatHostState::travelTo(CatRest rest, std::function<void()> then) {
    travelFrom(pos_, std::move(rest), std::move(then));
}

void CatHostState::travelFrom(CatPoint from, CatRest rest, std::function<void()> then) {
    const CatPoint target = spotOf(resolve(rest));
    // A height difference above 10 is leapt, a smaller one walked. The rest is resolved first
    // because avoiding an obstacle can move it from a nap spot to the floor.
    goTo(from, std::move(rest), std::abs(target.y - from.y) > 10, std::move(then), false);
}

void CatHostState::perform(CatPose pose, std::int64_t durationMs, std::function<void()> then) {
    pose_ = pose;
    runAnim(act, actDone_, durationMs, [this, pose, then] {
        // If something else has changed the pose meanwhile, this completion gives way, and whoever
        // changed it has to keep the activity clock going.
        if (!present_ || pose_ != pose) {
            return;
        }
        if (then) {
            then();
        } else {
            // Without a follow-up the cat sits and the clock restarts here, so callers passing
            // none mustn't call next() themselves.
            pose_ = CatPose::sit;
            env_.changed();
            next();
        }
    });
}

// The activity clock ----------------------------------------------------------------------------

void CatHostState::next() {
    // Replaces whatever is waiting in the activity slot, so there is at most one pending activity.
    // Pauses start at 30 seconds for a sleeping cat and at 8 otherwise.
    activityTimer_.cancel();
    if (!present_) {
        return;
    }
    const int seconds =
        pose_ == CatPose::sleep ? 30 + random_.nextInt(40) : 8 + random_.nextInt(14);
    activityTimer_.start(env_.timers->oneShot(std::chrono::seconds(seconds), [this] {
        activityTimer_.clear();
        doSomething();
    }));
}

void CatHostState::doSomething() {
    if (!present_) {
        return;
    }
    const std::int64_t now = nowMs();
    // A busy or absent cat skips this turn, but the clock has to be restarted or it would do
    // nothing more.
    if (move.running(now) || act.running(now) || ride.running(now) || isRest<CatAway>(rest_)) {
        next();
        return;
    }
    switch (pickActivity()) {
        case CatActivity::sleep:
            if (pose_ != CatPose::sleep && !userBusy()) {
                curlUp();
            } else {
                next();
            }
            break;
        case CatActivity::stretch:
            perform(CatPose::stretch, 2200);
            break;
        case CatActivity::groom:
            perform(CatPose::groom, 3400);
            break;
        case CatActivity::play:
            perform(CatPose::play, 6000);
            break;
        case CatActivity::scratch:
            travelTo(CatAtScratch{}, [this] {
                // The side is asked for on arrival, when the cat stands next to the edge it should
                // face.
                facesRight_ = scratchSide().second;
                perform(CatPose::scratch, 3600);
            });
            break;
        case CatActivity::jump: {
            const double step = 30 + random_.nextInt(60);
            const double sign = random_.nextBool() ? 1 : -1;
            const double w = env_.width();
            const double x = std::clamp(pos_.x + sign * step, 40.0, std::max(40.0, w - 40));
            const CatRest target = isRest<CatOnNap>(rest_) ? restAt(x) : CatRest{CatOnFloor{x}};
            leapTo(pos_, target, [this] { next(); });
            break;
        }
        case CatActivity::zoomies:
            if (!userBusy()) {
                zoomies();
            } else {
                next();
            }
            break;
        case CatActivity::idle:
            next();
            break;
    }
}

CatActivity CatHostState::pickActivity() {
    if (pose_ == CatPose::sleep) {
        // A sleeping cat sleeps on in 7 of 10 draws and otherwise wakes with a stretch.
        return random_.nextDouble() < 0.7 ? CatActivity::sleep : CatActivity::stretch;
    }
    if (env_.festiveHour() < 4 && random_.nextDouble() < 0.12) {
        return CatActivity::zoomies;
    }
    const double r = random_.nextDouble();
    // The limits are cumulative, so each share is the gap to the one before: play has 0.82 - 0.68,
    // or 14 percent, and a draw of 0.70 lands there. What is left above 0.95 is idle.
    return r < 0.42   ? CatActivity::sleep
           : r < 0.56 ? CatActivity::stretch
           : r < 0.68 ? CatActivity::groom
           : r < 0.82 ? CatActivity::play
           : r < 0.92 ? CatActivity::scratch
           : r < 0.95 ? CatActivity::jump
                      : CatActivity::idle;
}

void CatHostState::curlUp() {
    const CatRest target = homeRest();
    const auto sleepNow = [this] {
        // Asked again on arrival, since the user may have begun typing while the cat was on its
        // way.
        if (!userBusy()) {
            pose_ = CatPose::sleep;
            env_.changed();
        }
        next();
    };
    // Only the kind of rest is compared, so a cat already on the nap spot or the floor sleeps
    // where it is instead of shuffling to the exact home place.
    if (target.index() == rest_.index() &&
        (isRest<CatOnNap>(target) || isRest<CatOnFloor>(target))) {
        sleepNow();
    } else {
        travelTo(target, sleepNow);
    }
}

void CatHostState::zoomies() {
    const double w = env_.width();
    std::optional<std::pair<CatRest, CatRest>> legs;
    if (const auto* n = std::get_if<CatOnNap>(&rest_)) {
        // The far end comes first: from 0.72 the cat runs to 0.08 and then back to 0.92.
        legs = n->t < 0.5 ? std::pair<CatRest, CatRest>{CatOnNap{0.92}, CatOnNap{0.08}}
                          : std::pair<CatRest, CatRest>{CatOnNap{0.08}, CatOnNap{0.92}};
    } else if (isRest<CatOnFloor>(rest_)) {
        legs = pos_.x < w / 2 ? std::pair<CatRest, CatRest>{CatOnFloor{w - 40}, CatOnFloor{40}}
                              : std::pair<CatRest, CatRest>{CatOnFloor{40}, CatOnFloor{w - 40}};
    }
    if (!legs) {
        next();
        return;
    }
    const CatRest back = legs->second;
    walkTo(
        pos_, legs->first,
        [this, back] {
            walkTo(
                pos_, back, [this] { next(); }, true);
        },
        true);
}

void CatHostState::wake() {
    if (present_ && pose_ == CatPose::sleep) {
        pose_ = CatPose::sit;
        env_.changed();
        next();
    }
}

// Visits ---------------------------------------------------------------------------------------

bool CatHostState::shouldVisit(const Festive& festive) {
    if (!festive.enabled || env_.reducedMotion()) {
        return false;
    }
    if (festive.catCompanion || summoned_) {
        return true;
    }
    if (visited_) {
        return false;
    }
    if (festive.isActive(kCatDayId)) {
        return true;
    }
    if (festive.catFriend) {
        return false;
    }
    // The one-in-four chance is drawn once and remembered; drawing at each call would make a visit
    // ever more likely the more often this is asked.
    if (!visitRoll_) {
        visitRoll_ = random_.nextDouble() < 0.25;
    }
    return *visitRoll_;
}

void CatHostState::maybeVisit() {
    activityTimer_.cancel();
    if (!shouldVisit(env_.festive())) {
        return;
    }
    if (present_) {
        next();
        return;
    }
    // arrive() asks shouldVisit again, because the settings can change during these 3 seconds.
    activityTimer_.start(env_.timers->oneShot(catMs(3000), [this] {
        activityTimer_.clear();
        arrive();
    }));
}

void CatHostState::arrive() {
    const Festive festive = env_.festive();
    if (present_ || !shouldVisit(festive)) {
        return;
    }
    wild_ = !festive.catCompanion;
    visited_ = true;
    summoned_ = false;
    if (!hatRolled_) {
        hatRolled_ = true;
        if (festive.isActive(kCatDayId) || random_.nextDouble() < 0.3) {
            hat_ = festive.isActive(kHalloween) ? CatHat::witch : CatHat::party;
        }
    }
    // Set before the rest is resolved: spotOf(CatAway) takes its height from pos_, so a cat that
    // has to wait outside does so at floor level.
    pos_ = {-40, floorY()};
    refreshObstacles();
    const CatRest rest = resolve(homeRest());
    present_ = true;
    waitingAway_ = isRest<CatAway>(rest);
    pose_ = CatPose::sit;
    rest_ = rest;
    loop.startMs = nowMs();
    loop.durationMs = 2400;
    loop.repeat = true;
    obstacleTimer_.start(env_.timers->periodic(catMs(1000), [this] { roomCheck(); }));
    // With no free place, the cat makes a short move outside the window instead of riding in;
    // roomCheck lets it in once there is room.
    if (waitingAway_) {
        const bool left = std::get<CatAway>(rest).left;
        walkTo({left ? -30 : env_.width() + 30, spotOf(rest).y}, rest, [this] { settled(); });
    } else {
        rideIn(rest, [this] { settled(); });
    }
    env_.changed();
}

void CatHostState::armWander(std::int64_t delayMs) {
    wanderTimer_.start(env_.timers->oneShot(catMs(delayMs), [this] {
        wanderTimer_.clear();
        wanderOff();
    }));
}

void CatHostState::armTreat(std::int64_t delayMs) {
    treatTimer_.start(env_.timers->oneShot(catMs(delayMs), [this] {
        treatTimer_.clear();
        dropTreat();
    }));
}

void CatHostState::settled() {
    next();
    // A companion stays at least 180 seconds and may get its treat after 60 or more, while a wild
    // cat gets 50 seconds and a treat after 2.
    if (!wild_) {
        armWander((180 + random_.nextInt(301)) * 1000LL);
        if (!treatGiven_) {
            armTreat((60 + random_.nextInt(90)) * 1000LL);
        }
    } else {
        armWander(50'000);
        armTreat(2'000);
    }
}

void CatHostState::rideIn(CatRest rest, std::function<void()> then) {
    act.startMs = -1;
    actDone_.cancel();
    activityTimer_.cancel();
    waitingAway_ = false;
    const CatPoint to = spotOf(rest);
    // The ride starts above the window, 90 nearer the middle than the target, and drifts outwards.
    // At width 400 a target of 360 starts from 270 and the cat faces right.
    const double dir = to.x > env_.width() / 2 ? -1 : 1;
    rideKind_ = env_.festive().isActive(kHalloween) ? CatRide::broom : CatRide::cloud;
    ridingAway_ = false;
    rest_ = rest;
    rideFrom_ = {to.x + 90 * dir, -74};
    pose_ = CatPose::sit;
    facesRight_ = dir < 0;
    runAnim(ride, rideDone_, 3200, [this, then] {
        if (!present_) {
            return;
        }
        pos_ = spotOf(rest_);
        dropOffAt_ = pos_;
        runAnim(rideOff, rideOffDone_, rideKind_ == CatRide::broom ? 1100 : 700);
        // Spots that changed during the ride were passed over by settleAt, so the landing place is
        // checked against them now.
        settleAt(pos_);
        if (then) {
            then();
        }
    });
}

void CatHostState::rideAway(std::function<void()> then) {
    act.startMs = -1;
    actDone_.cancel();
    activityTimer_.cancel();
    // The ride leaves outwards, to the side of the half the cat is in.
    const double dir = pos_.x > env_.width() / 2 ? 1 : -1;
    rideKind_ = env_.festive().isActive(kHalloween) ? CatRide::broom : CatRide::cloud;
    ridingAway_ = true;
    rideFrom_ = pos_;
    rideTo_ = {pos_.x + 110 * dir, -84};
    pose_ = CatPose::sit;
    facesRight_ = dir > 0;
    runAnim(ride, rideDone_, 3400, [this, then] {
        if (present_ && then) {
            then();
        }
    });
}

void CatHostState::wanderOff() {
    if (!present_) {
        return;
    }
    const std::int64_t now = nowMs();
    // A treat in play, a trip, a ride or a purr postpones the departure by 10 seconds, and this is
    // asked anew each time.
    if (treat_ || move.running(now) || ride.running(now) || purr.running(now)) {
        armWander(10'000);
        return;
    }
    activityTimer_.cancel();
    act.startMs = -1;
    actDone_.cancel();
    // A cat already out of sight has nothing to ride away from, so the visit ends at once.
    if (isRest<CatAway>(rest_)) {
        leave();
    } else {
        rideAway([this] { leave(); });
    }
}

// Ends the visit at once, without an animation. The pounce, bat and typing timers aren't
// cancelled, so their waits carry over into a later visit, while the preferred side is forgotten
// and drawn again.
void CatHostState::leave() {
    for (TimerSlot* t : {&activityTimer_, &wanderTimer_, &treatTimer_, &purrTicks_, &crouchTimer_,
                         &batDelay_, &obstacleTimer_, &settleTimer_}) {
        t->cancel();
    }
    pendingSettle_.reset();
    waitingAway_ = false;
    prefersLeft_.reset();
    stopAll();
    present_ = false;
    treat_.reset();
    env_.changed();
}

}  // namespace kestrova::festive
