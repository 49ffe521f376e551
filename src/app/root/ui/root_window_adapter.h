// Maps the main window's GTK signals onto the root state, in one place: focus-in is "resumed",
// focus-out "inactive", iconified "hidden", and closing the window is "paused", then a flush of
// pending note writes and uploads (bounded: see kFlushBound), then quit; Ctrl+Q does the same.
// (The desktop's light or dark preference is followed by the theme session itself.) A close
// guard, when set, runs after the flush and may keep the window open (it answers false).
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "app/root/main_app_state.h"
#include "core/async/lifetime_guard.h"

namespace kestrova::app {

class RootWindowAdapter {
  public:
    // How long a close waits for the flush before it goes on without it.
    static constexpr std::chrono::milliseconds kFlushBound{1000};

    // `quit` ends the application once the close has flushed; the window and the root must
    // outlive the adapter.
    RootWindowAdapter(Gtk::Window& window, MainAppState& root, std::function<void()> quit);
    ~RootWindowAdapter();
    RootWindowAdapter(const RootWindowAdapter&) = delete;
    RootWindowAdapter& operator=(const RootWindowAdapter&) = delete;

    bool closing() const noexcept { return closing_; }
    void setCloseGuard(std::function<Task<bool>()> guard) { closeGuard_ = std::move(guard); }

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
    LifetimeGuard alive_;
};

}  // namespace kestrova::app
