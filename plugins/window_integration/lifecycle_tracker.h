// The one mapping from what the window reports (shown, iconified, focused, closing, destroyed)
// to the app's lifecycle state, with the steps a change passes through.
#pragma once

#include "engine/plugins/window_integration.h"

#include <optional>
#include <vector>

namespace kestrova::platform::plugin {

struct WindowFacts {
    bool shownOnce = false;  // nothing is known before the window was first shown
    bool mapped = false;
    bool iconified = false;
    bool focused = false;
    bool closing = false;
    bool destroyed = false;
};

// The state the facts stand for; none before the window was first shown.
std::optional<AppLifecycleState> lifecycleStateFor(const WindowFacts& facts);

class LifecycleTracker {
  public:
    std::optional<AppLifecycleState> state() const { return state_; }

    // Takes new facts and answers the states to announce, in order: every step between the old
    // state and the new one (resumed to hidden passes through inactive). Nothing leaves detached.
    std::vector<AppLifecycleState> update(const WindowFacts& facts);

  private:
    std::optional<AppLifecycleState> state_;
};

}  // namespace kestrova::platform::plugin
