/*
 * Keeps the focus trail as a plain list and tells the listeners after each change to it; calls
 * that leave the trail as it was stay silent. A root set by start() holds the first step in place
 * against back(), until clear() or an emptying prune() drops it.
 */
#include "features/constellation_graph/logic/focus_controller.h"

#include <algorithm>

namespace kestrova::constellation {

void ConstellationFocusController::start(std::int64_t id) {
    steps_ = {id};
    root_ = id;
    notify();
}

void ConstellationFocusController::push(std::int64_t id) {
    if (!steps_.empty() && steps_.back() == id) {
        return;
    }
    // Pushing the note before the current one counts as going back: 1, 2 then push(1) leaves 1,
    // not 1, 2, 1.
    if (steps_.size() >= 2 && steps_[steps_.size() - 2] == id) {
        back();
        return;
    }
    steps_.push_back(id);
    if (steps_.size() > kMaxSteps) {
        steps_.erase(steps_.begin(), steps_.end() - kMaxSteps);
    }
    notify();
}

bool ConstellationFocusController::back() {
    if (steps_.empty() || (steps_.size() == 1 && root_)) {
        return false;
    }
    steps_.pop_back();
    notify();
    return true;
}

bool ConstellationFocusController::backTo(std::size_t n) {
    // n is the length to keep, so 1, 2, 3 with n = 1 leaves 1. The check lets the trail only
    // shrink, never to empty.
    if (n == 0 || n >= steps_.size()) {
        return false;
    }
    steps_.resize(n);
    notify();
    return true;
}

bool ConstellationFocusController::clear() {
    root_.reset();
    if (steps_.empty()) {
        return false;
    }
    steps_.clear();
    notify();
    return true;
}

void ConstellationFocusController::prune(const std::function<bool(std::int64_t)>& keep) {
    std::vector<std::int64_t> kept;
    for (std::int64_t id : steps_) {
        // Dropping a note can bring two equal steps together: 1, 2, 1 without 2 becomes a single
        // 1.
        if (keep(id) && (kept.empty() || kept.back() != id)) {
            kept.push_back(id);
        }
    }
    if (kept.size() == steps_.size()) {
        return;
    }
    if (kept.empty()) {
        root_.reset();
    }
    steps_ = std::move(kept);
    notify();
}

int ConstellationFocusController::addListener(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void ConstellationFocusController::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void ConstellationFocusController::notify() {
    // A listener may remove itself while being told.
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        listener();
    }
}

}  // namespace kestrova::constellation
