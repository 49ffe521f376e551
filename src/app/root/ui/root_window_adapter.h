// Maps the main window's GTK signals onto the root state, in one place: focus-in is "resumed",
// focus-out "inactive", iconified "hidden", and closing the window is "paused", then a flush of
// pending note writes and uploads (bounded: see kFlushBound), then quit; Ctrl+Q does the same.
// (The desktop's light or dark preference is followed by the theme session itself.) A close
// guard, when set, runs after the flush and may keep the window open (it answers false).
// Where the platform's window integration is present it hears the window's close first; the
// adapter takes every close over from it, so the quit key, the window manager's close and a
// close the app asks for all go through this one flush and this one guard; so does SIGTERM
// (termination_watch.h).
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/root/main_app_state.h"
#include "app/root/ui/system_close_request.h"
#include "app/root/ui/termination_watch.h"
#include "core/async/lifetime_guard.h"
#include "engine/plugins/window_integration.h"

namespace kestrova::app {

class RootWindowAdapter {
  public:
    // How long a close waits for the flush before it goes on without it.
    static constexpr std::chrono::milliseconds kFlushBound{1000};

    // `quit` ends the application once the close has flushed; the window and the root must
    // outlive the adapter.
    // `integration` (may be null) is the platform's view of the same window.
    RootWindowAdapter(Gtk::Window& window, MainAppState& root, std::function<void()> quit,
                      std::shared_ptr<platform::WindowIntegration> integration = nullptr);
    ~RootWindowAdapter();
    RootWindowAdapter(const RootWindowAdapter&) = delete;
    RootWindowAdapter& operator=(const RootWindowAdapter&) = delete;

    bool closing() const noexcept { return closing_; }
    void setCloseGuard(std::function<Task<bool>()> guard) { closeGuard_ = std::move(guard); }
    // Set once the system asked for the close (SIGTERM); the close guard reads it.
    const std::shared_ptr<SystemCloseRequest>& systemClose() const { return systemClose_; }

  private:
    void report(AppLifecycleState state);
    void onDelete();
    Task<void> flushThenQuit();

    MainAppState& root_;
    std::function<void()> quit_;
    std::function<Task<bool>()> closeGuard_;
    std::optional<AppLifecycleState> last_;
    bool closing_ = false;
    std::vector<sigc::connection> connections_;
    std::shared_ptr<platform::WindowIntegration> integration_;
    platform::Subscription closeHandler_;
    LifetimeGuard alive_;
    std::shared_ptr<SystemCloseRequest> systemClose_ = std::make_shared<SystemCloseRequest>();
    std::unique_ptr<TerminationWatch> termination_;
};

}  // namespace kestrova::app
