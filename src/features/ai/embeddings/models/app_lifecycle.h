// The app's lifecycle as the search-model service and the indexer see it; absent until the
// shell first reports one.
#pragma once

#include <optional>

namespace kestrova::embeddings {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Alive: anything but detached. Foreground: absent, resumed or inactive.
inline bool isAlive(std::optional<AppLifecycleState> s) {
    return s != AppLifecycleState::detached;
}
inline bool isForeground(std::optional<AppLifecycleState> s) {
    return !s || *s == AppLifecycleState::resumed || *s == AppLifecycleState::inactive;
}
// The service unloads its model in these.
inline bool isBackground(std::optional<AppLifecycleState> s) {
    return s == AppLifecycleState::paused || s == AppLifecycleState::detached;
}

}  // namespace kestrova::embeddings
