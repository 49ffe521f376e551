// The bat as the user's companion for the year's bat events: it comes back soon after it left,
// only perches (never flies by), dozes off and wakes, moves between perches, and follows its
// perch when that goes out of sight. Also the session a long absence ends.
#include <algorithm>

#include "features/festive/widgets/festive_bat_host.h"

namespace kestrova::festive {

namespace {

FestiveBatHost::Kind visitKindOf(BatPerchKind kind) {
    switch (kind) {
        case BatPerchKind::peekAbove:
            return FestiveBatHost::Kind::peek;
        case BatPerchKind::sleepBelow:
            return FestiveBatHost::Kind::sleep;
        case BatPerchKind::hangBelow:
            break;
    }
    return FestiveBatHost::Kind::hang;
}

}  // namespace

std::optional<int> FestiveBatHost::festiveYear() const {
    return deps_.today ? std::optional(deps_.today().year) : std::nullopt;
}

// Without a `today` callback there is no festive year, so the bat can never count as the
// companion. The `&&` also keeps `*year` from being read when it is empty.
bool FestiveBatHost::isCompanion() const {
    const auto year = festiveYear();
    return year && companion_.isCompanion(deps_.festive(), *year);
}

void FestiveBatHost::setCompanion(std::optional<int> year) {
    companion_.set(year);
}

void FestiveBatHost::scheduleDoSomething() {
    companionTimer_.start(
        deps_.timers->oneShot(std::chrono::seconds(15 + random_.nextInt(25)), [this] {
            companionTimer_.clear();
            doSomething();
        }));
}

std::vector<BatPerch> FestiveBatHost::companionPerches(bool exceptCurrent) const {
    std::vector<BatPerch> out;
    for (const BatPerch& p : mappedBatPerches()) {
        // Widget and key are compared together because one drawn view can offer several perches
        // under the same widget.
        const bool current = visit_ && p.widget == visit_->perch && p.key == visit_->perchKey;
        if (p.kind != BatPerchKind::peekAbove && !(exceptCurrent && current) &&
            perchRect(p.widget, p.key)) {
            out.push_back(p);
        }
    }
    return out;
}

void FestiveBatHost::doSomething() {
    // Returning here does not rearm the timer, so the chain of acts ends with the visit or the
    // companionship. An act skipped further down because the bat is flying, leaving or eating
    // still reaches the rescheduling at the end.
    if (!isCompanion() || !visit_) {
        return;
    }
    const std::int64_t now = nowMs();
    if (!arrive_.running(now) && !leave_.started() && !eat_.running(now)) {
        const auto others = companionPerches(true);
        const bool busy = userBusy();
        // A fixed roll of 1 stands in while the user is busy or there is nowhere to go. The move
        // branch indexes `others`, so `batCompanionAct` must not answer move for an empty list.
        const double roll = busy || others.empty() ? 1 : random_.nextDouble();
        if (batCompanionAct(busy, others.size(), roll) == BatCompanionAct::move) {
            moveTo(
                others[static_cast<std::size_t>(random_.nextInt(static_cast<int>(others.size())))]);
        } else {
            visit_->asleep = !visit_->asleep;
            if (!visit_->asleep) {
                // The flag has to be cleared first, since `stretchNow` refuses a sleeping bat.
                stretchNow();  // waking up
            }
            queue_draw();
        }
    }
    scheduleDoSomething();
}

void FestiveBatHost::stretchNow() {
    const std::int64_t now = nowMs();
    if (!visit_ || visit_->asleep || arrive_.running(now) || leave_.started() ||
        wake_.running(now) || eat_.running(now) || stretch_.running(now)) {
        return;
    }
    stretchRight_ = random_.nextBool();
    stretch_.start(now, 2400);
    ensureTicking();
}

void FestiveBatHost::moveTo(const BatPerch& perch) {
    // From wherever the bat is now, without a flight away (nowhere yet before a visit).
    std::optional<std::pair<double, double>> from;
    if (visit_) {
        // The centre is read before the visit is reset, and the reset has to come before
        // `startVisit`, which does nothing while a visit is on.
        from = std::pair{visit_->cx, visit_->cy};
        stayTimer_.cancel();
        arrive_.stop();
        stay_.stop();
        wake_.stop();
        visit_.reset();
    }
    startVisit(visitKindOf(perch.kind), perch.widget, perch.key, from);
}

void FestiveBatHost::perchLost() {
    if (!visit_ || leave_.started()) {
        return;
    }
    // A companion goes straight to another visible perch; with none left, or for an ordinary
    // visitor, the bat flies away.
    if (isCompanion()) {
        const auto others = companionPerches(true);
        if (!others.empty()) {
            moveTo(
                others[static_cast<std::size_t>(random_.nextInt(static_cast<int>(others.size())))]);
            return;
        }
    }
    flyAway();
}

void FestiveBatHost::paused() {
    // A repeated call is ignored, so the session keeps the time of the first one and the absence
    // is measured in full.
    if (hidden_) {
        return;
    }
    hidden_ = true;
    session_.paused(nowMs());
    visitTimer_.cancel();
    companionTimer_.cancel();
}

void FestiveBatHost::resumed() {
    if (!hidden_) {
        return;
    }
    hidden_ = false;
    session_.resumed(nowMs());
    scheduleVisit();
    // The act timer is rearmed only with a visit on, as `doSomething` would otherwise return at
    // once.
    if (isCompanion() && visit_) {
        scheduleDoSomething();
    }
}

}  // namespace kestrova::festive
