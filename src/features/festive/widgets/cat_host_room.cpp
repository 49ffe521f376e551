// How the visiting cat keeps clear of controls and follows the spots views offer, and its
// answers to the festive state and the window's life.
#include <algorithm>
#include <cmath>

#include "features/festive/widgets/cat_host_state.h"

namespace kestrova::festive {

namespace {

template <class T>
bool isRestOf(const CatRest& rest) {
    return std::holds_alternative<T>(rest);
}

std::chrono::milliseconds roomMs(std::int64_t v) {
    return std::chrono::milliseconds(v);
}

}  // namespace

// Keeping clear of controls ------------------------------------------------------------------

void CatHostState::refreshObstacles() {
    // The stored list feeds isBlocked, freeX, resolve and treatLandingX, none of which rescan, so
    // call this first wherever the answer has to be current.
    obstacles_ = env_.scanObstacles();
}

// Runs once a second while the cat is visiting. It brings back a cat that had stepped out as soon
// as its home rest resolves to a free place, and moves a visible cat off a control that now covers
// it.
void CatHostState::roomCheck() {
    const std::int64_t now = nowMs();
    if (!present_ || move.running(now) || ride.running(now) || pendingSettle_) {
        return;
    }
    refreshObstacles();
    if (waitingAway_) {
        const CatRest rest = resolve(homeRest());
        if (!isRestOf<CatAway>(rest)) {
            rideIn(rest, [this] { next(); });
        }
        return;
    }
    if (isRestOf<CatAway>(rest_) || !isBlocked(spotOf(rest_))) {
        return;
    }
    // The pose and the activity clock stop before the trip, whose completion restarts the clock
    // through next().
    act.startMs = -1;
    actDone_.cancel();
    activityTimer_.cancel();
    const CatRest r = resolve(rest_);
    if (isRestOf<CatAway>(r)) {
        stepAway();
    } else {
        travelTo(r, [this] { next(); });
    }
}

void CatHostState::stepAway() {
    // The flag tells roomCheck to look for room again. goTo clears it for destinations inside the
    // window but leaves it for CatAway. The cat leaves by the nearer side: at x 150 of 400 it goes
    // left.
    waitingAway_ = true;
    act.startMs = -1;
    actDone_.cancel();
    activityTimer_.cancel();
    walkTo(pos_, CatAway{pos_.x < env_.width() / 2}, nullptr);
}

void CatHostState::spotsChanged() {
    // Further changes within the 50 ms keep the first position, which is where the cat was last
    // seen standing.
    if (pendingSettle_) {
        return;
    }
    pendingSettle_ = pos_;
    // Once the views that offered or withdrew a spot have been laid out.
    settleTimer_.start(env_.timers->oneShot(roomMs(50), [this] {
        settleTimer_.clear();
        const std::optional<CatPoint> from = pendingSettle_;
        // Released before settleAt, since frame() and roomCheck treat a set value as a settle
        // still in progress.
        pendingSettle_.reset();
        if (from) {
            settleAt(*from);
        }
    }));
}

// Fits the rest to the spots now on offer: a floor cat moves up to a nap spot that appeared, and a
// nap cat drops to the floor when its spot is gone, both keeping their x as far as possible. Other
// rests are left alone.
void CatHostState::settleAt(CatPoint from) {
    const std::int64_t now = nowMs();
    if (!present_ || move.running(now) || ride.running(now)) {
        return;
    }
    const auto nap = env_.napSpot();
    std::optional<CatRest> candidate;
    if (isRestOf<CatOnFloor>(rest_)) {
        candidate = nap ? restAt(from.x) : rest_;
    } else if (isRestOf<CatOnNap>(rest_)) {
        candidate = nap ? rest_ : CatRest{CatOnFloor{from.x}};
    }
    if (!candidate) {
        return;
    }
    refreshObstacles();
    const CatRest r = resolve(*candidate);
    if (isRestOf<CatAway>(r)) {
        stepAway();
        return;
    }
    const CatPoint target = spotOf(r);
    // A shift of 10 or less is simply adopted; a larger one is travelled from the old position.
    if (std::hypot(target.x - from.x, target.y - from.y) > 10) {
        travelFrom(from, r, [this] { next(); });
    } else {
        rest_ = r;
        env_.changed();
    }
}

// Lifecycle ------------------------------------------------------------------------------------

void CatHostState::festiveChanged(const Festive&, const Festive& next) {
    const bool wasPresent = present_;
    // A wild cat whose user now wants a companion is adopted on the spot: it stays and its planned
    // departure is dropped.
    if (present_ && wild_ && next.catCompanion) {
        wild_ = false;
        wanderTimer_.cancel();
    }
    if (present_) {
        const bool keep = next.enabled && !env_.reducedMotion() && (next.catCompanion || wild_);
        if (!keep) {
            leave();
            return;
        }
    }
    if (!wasPresent) {
        maybeVisit();
    }
}

void CatHostState::paused() {
    activityTimer_.cancel();
    obstacleTimer_.cancel();
}

void CatHostState::resumed() {
    // Rearms the 3 second arrival wait that paused() may have cancelled along with the activity
    // slot.
    maybeVisit();
    if (present_) {
        obstacleTimer_.start(env_.timers->periodic(roomMs(1000), [this] { roomCheck(); }));
    }
}

void CatHostState::insetChanged() {
    if (present_ && env_.bottomInset() > 0) {
        wake();
    }
}

void CatHostState::keyDown() {
    // Every key restarts the 6 seconds in which userBusy() holds, and with it the cat refrains
    // from crouching, falling asleep and zoomies.
    typingTimer_.start(env_.timers->oneShot(roomMs(6000), [this] { typingTimer_.clear(); }));
    wake();
}

}  // namespace kestrova::festive
