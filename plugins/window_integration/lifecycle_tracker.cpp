/*
 * Reduces the window facts to one state and lists the steps to it from the last one.
 */
#include "window_integration/lifecycle_tracker.h"

namespace kestrova::platform::plugin {

// The order of the tests is the priority: a closing window is paused even when it is focused, and
// destroyed outranks everything.
std::optional<AppLifecycleState> lifecycleStateFor(const WindowFacts& facts) {
    if (facts.destroyed)
        return AppLifecycleState::detached;
    if (facts.closing)
        return AppLifecycleState::paused;
    if (!facts.shownOnce)
        return std::nullopt;
    if (!facts.mapped || facts.iconified)
        return AppLifecycleState::hidden;
    return facts.focused ? AppLifecycleState::resumed : AppLifecycleState::inactive;
}

std::vector<AppLifecycleState> LifecycleTracker::update(const WindowFacts& facts) {
    const auto next = lifecycleStateFor(facts);
    if (!next || next == state_)
        return {};
    if (state_ == AppLifecycleState::detached)
        return {};
    std::vector<AppLifecycleState> steps;
    // The first state is announced alone, as there is nothing to step from.
    if (!state_) {
        steps.push_back(*next);
    } else {
        int at = static_cast<int>(*state_);
        const int to = static_cast<int>(*next);
        const int step = to > at ? 1 : -1;
        // Walks the enum values one by one, leaving out the start: from 1 to 3 gives 2, 3, and
        // back gives 2, 1.
        while (at != to) {
            at += step;
            steps.push_back(static_cast<AppLifecycleState>(at));
        }
    }
    state_ = next;
    return steps;
}

}  // namespace kestrova::platform::plugin
