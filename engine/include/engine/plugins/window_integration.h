// The application window's events as the app sees them: the lifecycle state (mapped once from
// focus, iconify, visibility and close), the window size, full screen, and a close that waits for
// the app to finish its work (close = paused, flush, then quit).
#pragma once

#include "engine/plugins/platform_types.h"

#include <functional>
#include <optional>

namespace kestrova::platform {

// In this order from the most to the least present. A change that skips states (resumed to
// hidden) is reported as every step in between, one after the other.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

inline const char* lifecycleStateName(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            return "resumed";
        case AppLifecycleState::inactive:
            return "inactive";
        case AppLifecycleState::hidden:
            return "hidden";
        case AppLifecycleState::paused:
            return "paused";
        case AppLifecycleState::detached:
            return "detached";
    }
    return "unknown";
}

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

class WindowIntegration {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.window_integration";

    using LifecycleListener = std::function<void(AppLifecycleState)>;
    using SizeListener = std::function<void(WindowSize)>;
    using FullscreenListener = std::function<void(bool)>;
    // Called with `done` when the user asks to close the window. The window closes once every
    // close handler has called its `done` (once, on the main loop), or when the service's
    // time limit for closing has passed.
    using CloseHandler = std::function<void(std::function<void()> done)>;

    virtual ~WindowIntegration() = default;

    // None until the window has been shown for the first time.
    virtual std::optional<AppLifecycleState> lifecycleState() const = 0;
    virtual Subscription onLifecycleChanged(LifecycleListener listener) = 0;

    // The window's size in logical pixels.
    virtual WindowSize windowSize() const = 0;
    virtual Subscription onWindowSizeChanged(SizeListener listener) = 0;

    virtual bool isFullscreen() const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void toggleFullscreen() = 0;
    virtual Subscription onFullscreenChanged(FullscreenListener listener) = 0;

    virtual Subscription addCloseHandler(CloseHandler handler) = 0;
    // Closes the window as if the user had asked (the close handlers run first).
    virtual void requestClose() = 0;
    // Ends the close under way without closing: the window stays, no time limit runs out on it,
    // and the next request asks the handlers again. For a handler that decides itself whether
    // and when the application ends (it may ask the user first, for as long as they take).
    virtual void keepOpen() = 0;
};

}  // namespace kestrova::platform
