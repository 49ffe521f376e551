/*
 * Holds the companion year in memory with the preferences store as its backup, and ends a visit
 * session after a long absence. load() and set() move the year between the two, isCompanion()
 * reads just the memory, and BatSession measures the gap between paused() and resumed().
 */
#include "features/festive/bat_companion.h"

#include <limits>

#include "core/prefs/preferences_store.h"

namespace kestrova::festive {

BatCompanionYear::BatCompanionYear(std::shared_ptr<PreferencesStore> prefs)
    : prefs_(std::move(prefs)) {}

bool BatCompanionYear::load() {
    if (!prefs_) {
        return false;
    }
    const auto stored = prefs_->getInt(kBatCompanionKey);
    // Checked before the cast, since a stored 64-bit value outside int would come out as a
    // different year.
    if (!stored || *stored < std::numeric_limits<int>::min() ||
        *stored > std::numeric_limits<int>::max()) {
        return false;
    }
    year_ = static_cast<int>(*stored);
    return true;
}

void BatCompanionYear::set(std::optional<int> year) {
    year_ = year;
    if (!prefs_) {
        return;
    }
    if (year) {
        prefs_->setInt(kBatCompanionKey, *year);
    } else {
        prefs_->remove(kBatCompanionKey);
    }
}

bool BatCompanionYear::isCompanion(const Festive& festive, int festiveYear) const {
    return year_ == festiveYear && festive.visitor() == FestiveVisitor::bat;
}

void BatSession::paused(std::int64_t nowMs) {
    // Repeated pauses keep the first time, so the absence counts from its true start.
    if (!pausedAt_) {
        pausedAt_ = nowMs;
    }
}

bool BatSession::resumed(std::int64_t nowMs) {
    // A return without a pause before it is never fresh.
    const bool fresh = pausedAt_ && nowMs - *pausedAt_ >= kBatSessionGapMs;
    pausedAt_.reset();
    if (fresh) {
        visited = false;
        visitRoll.reset();
    }
    return fresh;
}

BatCompanionAct batCompanionAct(bool userBusy, std::size_t otherPerches, double roll) {
    return userBusy || otherPerches == 0 || roll >= 0.3 ? BatCompanionAct::toggleSleep
                                                        : BatCompanionAct::move;
}

}  // namespace kestrova::festive
